/*
 * Edits the default times, dates and automatic-append setting for orders, and can hand a single
 * value to all orders at once. Opening copies the user parameters and the planning date into
 * members, and each button or OK first reads the controls back through UpdateData(true). An assign
 * button acts on the document immediately and also updates the matching load or unload parameter,
 * while OK stores the service times and applies the append setting. Because parameters can change
 * before OK, the opening load and unload times are kept for OnCancel.
 */
#include "dialogs/DlgOrderOptions.h"

#include "KLV/Translate.h"
#include "controls/ControlView.h"
#include "controls/DataExchange.h"
#include "controls/FormPlacement.h"
#include "document/AssignToAll.h"
#include "document/TrevantorDoc.h"
#include "params/Parameters.h"
#include "platform/UserPrompt.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace {

using OrderOptions = CDlgOrderOptions;

constexpr int kOrderOptionsMaxMinutes = 1440;
constexpr int kOrderOptionsMaxPull = 100;

// Returned without a parent; the form builder passes it on to Placed.
QSpinBox* OrderOptionsMinutes(int maximum)
{
    auto* spin = new QSpinBox;
    spin->setRange(0, maximum);
    return spin;
}

void BuildOrderOptionsForm(QDialog& dialog)
{
    dialog.setWindowTitle("OrderOptions");
    auto* heading = new CControlView;
    heading->setText("DefaultValues");
    Placed(dialog, CDlgOrderOptions::kHeaderId, QRect(10, 8, 480, 22), heading);
    struct TRow
    {
        const char* caption;
        int valueId;
        int buttonId;
    };
    const TRow rows[] = {
        {"TimeInFactoryMin:", OrderOptions::kLoadTimeId, OrderOptions::kAssignLoadId},
        {"TimeInCustomerMin:", OrderOptions::kUnloadTimeId, OrderOptions::kAssignUnloadId},
        {"ParkingTimeInCustomerMin:", OrderOptions::kParkingTimeId, OrderOptions::kAssignParkingId},
        {"From:", OrderOptions::kFromId, OrderOptions::kAssignFromId},
        {"To:", OrderOptions::kToId, OrderOptions::kAssignToId},
    };
    // The captions' column is as wide as the longest caption of the shipped languages.
    int top = 40;
    // Each row pairs a value control with the button that assigns it. The captions all take id 0,
    // since the dialog does not look them up.
    for (const TRow& row : rows) {
        Placed(dialog, 0, QRect(10, top, 270, 22), new QLabel(row.caption));
        QWidget* value = nullptr;
        if (row.valueId == OrderOptions::kFromId || row.valueId == OrderOptions::kToId) {
            auto* date = new QDateEdit;
            date->setCalendarPopup(true);
            value = date;
        } else {
            value = OrderOptionsMinutes(kOrderOptionsMaxMinutes);
        }
        Placed(dialog, row.valueId, QRect(285, top, 90, 22), value);
        Placed(dialog, row.buttonId, QRect(380, top, 110, 22), new QPushButton("AssignToAll"));
        top += 30;
    }
    Placed(dialog, OrderOptions::kPullId, QRect(10, top, 270, 22),
           new QCheckBox("AutomaticOrdersAppend"));
    Placed(dialog, OrderOptions::kPullMinutesId, QRect(285, top, 90, 22),
           OrderOptionsMinutes(kOrderOptionsMaxPull));
    top += 40;
    auto* ok = new QPushButton("ButtonOK");
    ok->setDefault(true);
    Placed(dialog, IDOK, QRect(290, top, 95, 25), ok);
    Placed(dialog, IDCANCEL, QRect(395, top, 95, 25), new QPushButton("ButtonCancel"));
    // The height follows the rows: 40 + 5 × 30 puts the append row at 190, the buttons at 230 and
    // the lower edge at 265.
    dialog.resize(500, top + 35);
}

// Only the five assign ids arrive here, filtered by OnCommand, so default stands for the "To"
// button. A new button needs its own case, or it would assign the end date.
TAssignField OrderOptionsField(int buttonId)
{
    switch (buttonId) {
    case OrderOptions::kAssignLoadId:
        return TAssignField::loadTime;
    case OrderOptions::kAssignUnloadId:
        return TAssignField::unloadTime;
    case OrderOptions::kAssignParkingId:
        return TAssignField::parkingTime;
    case OrderOptions::kAssignFromId:
        return TAssignField::fromDate;
    default:
        return TAssignField::toDate;
    }
}

// Passed to AssignToAll as its way to ask the user. Anything but Yes counts as a refusal.
bool AskOrderOptionsQuestion(const std::string& key)
{
    return trv::GetUserPrompt().AskQuestion(key, Translate(key), false, trv::PromptAnswer::No) ==
           trv::PromptAnswer::Yes;
}

} // namespace

// The constructor gives the same kTemplateId to the base, which ties the dialog to this form.
void RegisterOrderOptionsForm()
{
    RegisterDialogForm(OrderOptions::kTemplateId, BuildOrderOptionsForm);
}

CDlgOrderOptions::CDlgOrderOptions(CTrevantorDoc& document, QWidget* parent)
    : CGeneralDlg(kTemplateId, parent), m_document(document)
{
}

bool CDlgOrderOptions::OnInitDialog()
{
    CGeneralDlg::OnInitDialog();
    if (auto* heading = qobject_cast<CControlView*>(GetDlgItem(kHeaderId)))
        SetOptionHeadingStyle(*heading);
    const CUserParameters& parameters = UserParameters();
    m_loadTime = m_openedLoadTime = parameters.LoadTime;
    m_unloadTime = m_openedUnloadTime = parameters.UnloadTime;
    m_from = m_to = m_document.PlanningDate();
    // One parameter holds both the switch and the minutes: 15 opens as checked with 15, while 0
    // opens as unchecked with 0.
    m_pull = parameters.PullOrdersTime >= 1 ? 1 : 0;
    m_pullMinutes = m_pull ? parameters.PullOrdersTime : 0;
    if (auto* pull = qobject_cast<QCheckBox*>(GetDlgItem(kPullId)))
        connect(pull, &QCheckBox::toggled, this, [this] { UpdateControls(); });
    UpdateData(false);
    // Needed besides the connection, because toggled fires only when the state changes: a box that
    // stays unchecked would leave the minutes edit visible.
    UpdateControls();
    return true;
}

void CDlgOrderOptions::DoDataExchange(CDataExchange& exchange)
{
    CGeneralDlg::DoDataExchange(exchange);
    DDX_Text(exchange, kUnloadTimeId, m_unloadTime);
    DDX_Text(exchange, kLoadTimeId, m_loadTime);
    DDX_Text(exchange, kParkingTimeId, m_parkingTime);
    DDX_DateTime(exchange, kFromId, m_from);
    DDX_DateTime(exchange, kToId, m_to);
    DDX_Check(exchange, kPullId, m_pull);
    DDX_Text(exchange, kPullMinutesId, m_pullMinutes);
}

void CDlgOrderOptions::UpdateControls()
{
    // The time at the warehouse matters only where the plan loads at one.
    const int problem = UserParameters().LoadingProblem;
    const bool loads = problem == 2 || problem == 3;
    for (int id : {kLoadTimeId, kAssignLoadId})
        if (QWidget* control = GetDlgItem(id))
            control->setEnabled(loads);
    const auto* pull = qobject_cast<const QCheckBox*>(GetDlgItem(kPullId));
    if (QWidget* minutes = GetDlgItem(kPullMinutesId))
        minutes->setVisible(pull != nullptr && pull->isChecked());
}

bool CDlgOrderOptions::OnCommand(int id)
{
    switch (id) {
    case kAssignLoadId:
    case kAssignUnloadId:
    case kAssignParkingId:
    case kAssignFromId:
    case kAssignToId:
        Assign(id);
        return true;
    default:
        return CGeneralDlg::OnCommand(id);
    }
}

void CDlgOrderOptions::Assign(int buttonId)
{
    // A value its check refuses is shown and given to nobody.
    if (!UpdateData(true))
        return;
    const TAssignField field = OrderOptionsField(buttonId);
    CUserParameters& parameters = UserParameters();
    const TAssignOperation operation = AssignOperation(field, parameters.LoadingProblem);
    // Starts with the parking time, the one field that has no branch below.
    TAssignValue value = m_parkingTime;
    if (field == TAssignField::loadTime)
        value = m_loadTime;
    else if (field == TAssignField::unloadTime)
        value = m_unloadTime;
    else if (field == TAssignField::fromDate)
        value = m_from;
    else if (field == TAssignField::toDate)
        value = m_to;
    // On false the parameters stay as they were, so a default does not move without its
    // assignment.
    if (!AssignToAll(m_document, operation, value, AskOrderOptionsQuestion))
        return;
    if (field == TAssignField::loadTime)
        parameters.LoadTime = m_loadTime;
    else if (field == TAssignField::unloadTime)
        parameters.UnloadTime = m_unloadTime;
}

void CDlgOrderOptions::OnOK()
{
    if (!UpdateData(true))
        return;
    // Every value is checked before anything is written.
    const std::optional<int> pull = PullOrdersSetting(m_pull != 0, m_pullMinutes);
    // No value means that the switch and the minutes do not go together; the dialog then stays
    // open with nothing saved.
    if (!pull) {
        trv::GetUserPrompt().ShowMessage("FillPullOrderMinutes", Translate("FillPullOrderMinutes"),
                                         trv::MessageKind::Warning);
        return;
    }
    CUserParameters& parameters = UserParameters();
    // Both times must be in the parameters before SaveServiceTimes is called, as it takes no
    // values of its own.
    parameters.UnloadTime = m_unloadTime;
    parameters.LoadTime = m_loadTime;
    parameters.SaveServiceTimes();
    ApplyPullOrders(m_document, *pull);
    CGeneralDlg::OnOK();
}

// Puts back the load and unload times that Assign may have changed since opening. Values already
// assigned through the document are not touched here.
void CDlgOrderOptions::OnCancel()
{
    CUserParameters& parameters = UserParameters();
    parameters.LoadTime = m_openedLoadTime;
    parameters.UnloadTime = m_openedUnloadTime;
    CGeneralDlg::OnCancel();
}

// Takes over the size alone; the position of the area is not used.
void CDlgOrderOptions::FitToRect(const QRect& area)
{
    resize(area.size());
}
