/*
 * Fits the date window into a wizard page: the plan's day and period are proposed before the
 * window initialises, and the choice is stored in the document before the page closes.
 */
#include "app/WizardPages.h"

#include "document/DateChoice.h"
#include "document/TrevantorDoc.h"
#include "model/ModelContext.h"

void RegisterWizardPageForms()
{
    RegisterSetDateForms();
}

// ---- The planning date ----------------------------------------------------------------------

CWizardDatePage::CWizardDatePage(CTrevantorDoc& document, QWidget* parent)
    : CSetDateWindow(CDlgSetDate::EMode::schedulingDate, parent), m_doc(document)
{
}

bool CWizardDatePage::OnInitDialog()
{
    const CModelContext& model = ModelContext();
    Propose({model.planningDate, model.planningPeriod});
    return CSetDateWindow::OnInitDialog();
}

void CWizardDatePage::OnOK()
{
    // Without a readable choice nothing is stored and the page stays.
    if (!ReadChoice())
        return;
    StoreDateChoice(m_doc, CDlgSetDate::EMode::schedulingDate, Choice());
    CGeneralDlg::OnOK();
}
