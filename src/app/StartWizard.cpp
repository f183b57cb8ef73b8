/*
 * Turns the document's list of page records into the steps of a wizard and runs it modally. Date
 * and grid pages come from DocumentPage, which needs a document; the others are welcome pages.
 * While RunWizard waits in DoModal, m_running points to the wizard on its stack, so calls arriving
 * from the modal loop can ask for the step or refill the grid. Outside a run those calls answer -1
 * or do nothing.
 */
#include "app/StartWizard.h"

#include "app/ConfigurationFiles.h"
#include "app/WizardPages.h"
#include "dialogs/DlgOrdersGrid.h"
#include "dialogs/DlgTrucksGrid.h"
#include "params/TrevantorVariables.h"
#include "platform/ProgramFolder.h"

#include <memory>

namespace {

std::unique_ptr<CGeneralDlg> GridPage(std::unique_ptr<CDlgGrid> grid)
{
    grid->SetNoCompanyFile(CompanyFilePath(trv::GetProgramFolder()).empty());
    return grid;
}

// The page of a date or grid step; none without the document.
std::unique_ptr<CGeneralDlg> DocumentPage(TWizardPageId page, CTrevantorDoc* document)
{
    if (document == nullptr)
        return nullptr;
    RegisterWizardPageForms();
    switch (page) {
    case TWizardPageId::schedulingDate:
        return std::make_unique<CWizardDatePage>(*document);
    case TWizardPageId::orders:
        return GridPage(std::make_unique<CDlgOrdersGrid>(document, DIALOG_ORDERS_WIZARD));
    case TWizardPageId::resources:
        return GridPage(std::make_unique<CDlgTrucksGrid>(document, DIALOG_RESOURCES_WIZARD));
    default:
        return nullptr;
    }
}

} // namespace

void AddStartWizardSteps(CDlgWizard& wizard, const std::vector<TWizardPage>& pages,
                         const CommandPoster& post, CTrevantorDoc* document)
{
    for (const TWizardPage& page : pages) {
        switch (page.page) {
        case TWizardPageId::welcome:
            // A welcome page draws its own title and text, so the step's caption and text stay
            // empty; command 0 means there is nothing to launch.
            wizard.AddStep(
                std::make_unique<CDlgWelcome>(page.caption, page.text, std::string(), 0, post), {},
                {}, 0);
            break;
        case TWizardPageId::finish:
            // The record's caption is the box's text; its text and note the page's.
            wizard.AddStep(std::make_unique<CDlgWelcome>(page.text, page.note, page.caption,
                                                         page.launchCommand, post),
                           {}, {}, 0);
            break;
        default:
            // A record without a document page still gets a plain page, so each record adds one
            // step and the step order follows the list.
            if (std::unique_ptr<CGeneralDlg> shown = DocumentPage(page.page, document))
                wizard.AddStep(std::move(shown), page.caption, page.text, 0);
            else
                wizard.AddStep(std::make_unique<CDlgWelcome>(page.caption, std::string(),
                                                             std::string(), 0, post),
                               page.caption, page.text, 0);
            break;
        }
    }
}

CStartWizardDialogs::CStartWizardDialogs(QWidget* parent, CommandPoster post,
                                         CTrevantorDoc* document)
    : m_parent(parent), m_post(std::move(post)), m_document(document)
{
}

void CStartWizardDialogs::RunWizard(const std::vector<TWizardPage>& pages)
{
    CDlgWizard wizard(m_parent);
    AddStartWizardSteps(wizard, pages, m_post, m_document);
    // The wizard is a local object, so the pointer is cleared as soon as DoModal returns.
    m_running = &wizard;
    wizard.DoModal();
    m_running = nullptr;
}

int CStartWizardDialogs::WizardStep() const
{
    return m_running != nullptr ? m_running->GetCurrentStep() : -1;
}

void CStartWizardDialogs::RefreshShownGridPage()
{
    if (m_running == nullptr)
        return;
    // The cast gives null for pages that are no grid, such as the date page, and these are left
    // alone. The refill keeps the grid's current view mode.
    if (auto* grid = dynamic_cast<CDlgGrid*>(m_running->GetPage(m_running->GetCurrentStep()))) {
        grid->FillGrid(grid->GetViewMode());
        m_running->UpdateControls();
    }
}
