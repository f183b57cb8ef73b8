#include "app/StartWizard.h"

#include "app/WizardPages.h"

#include <memory>

namespace {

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
        return std::make_unique<CWizardGridPage>(*document, CWizardGridPage::EKind::orders);
    case TWizardPageId::resources:
        return std::make_unique<CWizardGridPage>(*document, CWizardGridPage::EKind::resources);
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
    m_running = &wizard;
    wizard.DoModal();
    m_running = nullptr;
}

int CStartWizardDialogs::WizardStep() const
{
    return m_running != nullptr ? m_running->GetCurrentStep() : -1;
}
