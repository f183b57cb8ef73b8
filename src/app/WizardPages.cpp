#include "app/WizardPages.h"

#include "KLV/Trace.h"
#include "app/ConfigurationFiles.h"
#include "controls/FormPlacement.h"
#include "controls/GeneralListCtrl.h"
#include "document/DateChoice.h"
#include "document/TrevantorDoc.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/Resources.h"
#include "params/Parameters.h"
#include "platform/ProgramFolder.h"

#include <QPushButton>
#include <QShowEvent>
#include <QTimer>

namespace {

// The document's import commands the grid pages run: the company's orders without a second date
// question (the date page asked it), and the company's resources.
constexpr unsigned kImportOrdersCommand = 33043;
constexpr unsigned kImportResourcesCommand = 32776;

void BuildGridPageForm(QDialog& dialog)
{
    dialog.resize(460, 284);
    Placed(dialog, CWizardGridPage::kGridId, QRect(0, 0, 460, 248), new CGeneralListCtrl);
    Placed(dialog, CWizardGridPage::kLoadId, QRect(0, 256, 120, 26),
           new QPushButton("ButtonLoad..."));
}

bool NoCompanyFile()
{
    return CompanyFilePath(trv::GetProgramFolder()).empty();
}

} // namespace

void RegisterWizardPageForms()
{
    RegisterSetDateForms();
    RegisterDialogForm(CWizardGridPage::kTemplateId, BuildGridPageForm);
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
    if (!ReadChoice())
        return;
    StoreDateChoice(m_doc, CDlgSetDate::EMode::schedulingDate, Choice());
    CGeneralDlg::OnOK();
}

// ---- The orders and the pairs ---------------------------------------------------------------

CWizardGridPage::CWizardGridPage(CTrevantorDoc& document, EKind kind, QWidget* parent)
    : CGeneralDlg(kTemplateId, parent), m_doc(document), m_kind(kind)
{
}

bool CWizardGridPage::OnInitDialog()
{
    CGeneralDlg::OnInitDialog();
    if (auto* grid = qobject_cast<CGeneralListCtrl*>(GetDlgItem(kGridId))) {
        if (m_kind == EKind::orders)
            grid->SetColumns({{120, 0, 0, "Code"}, {200, 0, 0, "Customer"}, {120, 0, 0, "City"}});
        else
            grid->SetColumns({{120, 0, 0, "Truck"}, {120, 0, 0, "Trailer"}, {200, 0, 0, "Driver"}});
    }
    return true;
}

void CWizardGridPage::showEvent(QShowEvent* event)
{
    CGeneralDlg::showEvent(event);
    Refill();
    if (event->spontaneous())
        return;
    // The import may ask or list errors: it runs once the page is on the screen.
    if (UserParameters().AutomaticLoad != 0 || NoCompanyFile())
        QTimer::singleShot(0, this, [this] { Load(); });
}

bool CWizardGridPage::OnCommand(int id)
{
    if (id != kLoadId)
        return CGeneralDlg::OnCommand(id);
    Load();
    return true;
}

void CWizardGridPage::Load()
{
    TRV_TRACE(2, "CWizardGridPage::Load", "Importación desde el asistente");
    m_doc.OnCmdMsg(m_kind == EKind::orders ? kImportOrdersCommand : kImportResourcesCommand);
    Refill();
    // The wizard's Next follows the page's completeness.
    if (auto* wizard = dynamic_cast<CGeneralDlg*>(window()))
        wizard->UpdateControls();
}

void CWizardGridPage::Refill()
{
    auto* grid = qobject_cast<CGeneralListCtrl*>(GetDlgItem(kGridId));
    if (grid == nullptr)
        return;
    grid->DeleteAllRows();
    if (m_kind == EKind::orders) {
        const COrders& orders = ModelContext().orders;
        for (int index = 0; index < orders.GetSize(); ++index) {
            const COrder& order = *orders[index];
            grid->AddRow({order.Text(ORDER_CODE), order.customer.location.name,
                          order.customer.location.city});
        }
        return;
    }
    const CLorriesDrivers& pairs = Resources().pairs;
    for (int index = 0; index < pairs.GetSize(); ++index) {
        const CLorryDriver& pair = *pairs[index];
        grid->AddRow({pair.GetTruckCode(), pair.GetTrailerCode(), pair.GetDriverName()});
    }
}

int CWizardGridPage::GetItemCount() const
{
    const auto* grid = qobject_cast<CGeneralListCtrl*>(GetDlgItem(kGridId));
    return grid != nullptr ? grid->GetItemCount() : 0;
}

bool CWizardGridPage::CanProceed()
{
    return m_kind == EKind::orders || Resources().pairs.GetSize() > 0;
}
