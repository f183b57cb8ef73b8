/*
 * Shows six driving and rest settings on an options page and hands them over for storing. The form
 * is built from a table of lines, and one exchange method moves the values between the controls
 * and m_rules in both directions. Opening the page loads the current rules and shows them; Check
 * and SaveOptions read the controls back. The container calls Check on its stored pages before it
 * lets the first one save, so a refused time stops the whole OK.
 */
#include "dialogs/DlgResourcesOptionsDriving.h"

#include "controls/ControlView.h"
#include "controls/DataExchange.h"
#include "controls/FormPlacement.h"
#include "params/Parameters.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>

namespace {

using Driving = CDlgResourcesOptionsDriving;

// One line of the form: a group heading (no caption), a time picker, or the two checks.
struct TDrivingFormLine
{
    // Tested first: a nonzero id makes the line a heading, whatever the other fields hold.
    int headerId;
    const char* header;
    const char* caption;
    // Zero together with a zero headerId selects the line with the two checks.
    int timeId;
};

// The order here is the order on the form, and each entry takes one row.
constexpr TDrivingFormLine kDrivingFormLines[] = {
    {Driving::kDrivingHeaderId, "Driving", nullptr, 0},
    {0, nullptr, "MaxDrivingTimeWithoutStops:", Driving::kMaxDrivingId},
    {Driving::kStopHeaderId, "StopAsDrivingTime", nullptr, 0},
    {0, nullptr, "RestTime:", Driving::kRestTimeId},
    {0, nullptr, "MinimumToBeRest:", Driving::kMinimumRestId},
    {0, nullptr, nullptr, 0}, // the rest places
    {Driving::kSleepingHeaderId, "Sleeping", nullptr, 0},
    {0, nullptr, "MinimumSleep:", Driving::kMinimumSleepId},
};

void PlaceDrivingFormLine(QDialog& dialog, const TDrivingFormLine& line, int top)
{
    if (line.headerId != 0) {
        auto* heading = new CControlView;
        heading->setText(line.header);
        Placed(dialog, line.headerId, QRect(10, top, 380, 22), heading);
    } else if (line.timeId != 0) {
        // The label gets id 0, as the page never looks it up; only the picker needs its own id.
        Placed(dialog, 0, QRect(20, top, 240, 22), new QLabel(line.caption));
        auto* time = Placed(dialog, line.timeId, QRect(265, top, 90, 22), new QTimeEdit);
        time->setDisplayFormat("HH:mm");
    } else {
        Placed(dialog, Driving::kRestAtCustomerId, QRect(20, top, 160, 22),
               new QCheckBox("Customer"));
        Placed(dialog, Driving::kRestAtWarehouseId, QRect(190, top, 160, 22),
               new QCheckBox("Factory"));
    }
}

void BuildResourcesOptionsDrivingForm(QDialog& dialog)
{
    dialog.setWindowTitle("RestingOptions");
    int top = 8;
    for (const TDrivingFormLine& line : kDrivingFormLines) {
        PlaceDrivingFormLine(dialog, line, top);
        top += 30;
    }
    // Eight lines of 30 starting at 8 end at 248, so the buttons stand at 258 and the dialog
    // becomes 293 high. A new table line moves both down by itself.
    top += 10;
    auto* ok = new QPushButton("ButtonOK");
    ok->setDefault(true);
    Placed(dialog, IDOK, QRect(190, top, 95, 25), ok);
    Placed(dialog, IDCANCEL, QRect(295, top, 95, 25), new QPushButton("ButtonCancel"));
    dialog.resize(400, top + 35);
}

} // namespace

void RegisterResourcesOptionsDrivingForm()
{
    RegisterDialogForm(Driving::kTemplateId, BuildResourcesOptionsDrivingForm);
}

CDlgResourcesOptionsDriving::CDlgResourcesOptionsDriving(CTrevantorDoc& document)
    : CTab(kTemplateId), m_document(document)
{
}

bool CDlgResourcesOptionsDriving::OnInitDialog()
{
    CTab::OnInitDialog();
    for (int id : {kDrivingHeaderId, kStopHeaderId, kSleepingHeaderId})
        if (auto* heading = qobject_cast<CControlView*>(GetDlgItem(id)))
            SetOptionHeadingStyle(*heading);
    // Must precede UpdateData(false), which copies m_rules into the controls.
    m_rules = CurrentDrivingRules();
    UpdateData(false);
    UpdateControls();
    return true;
}

// UpdateData(false) fills the controls from m_rules and UpdateData(true) reads them back, so a new
// rule needs just one line here for both directions. The times are kept as whole minutes: 04:30 in
// a picker is 270.
void CDlgResourcesOptionsDriving::DoDataExchange(CDataExchange& exchange)
{
    CTab::DoDataExchange(exchange);
    DDX_Check(exchange, kRestAtCustomerId, m_rules.restAtCustomer);
    DDX_Check(exchange, kRestAtWarehouseId, m_rules.restAtWarehouse);
    DDX_TimeMinutes(exchange, kMaxDrivingId, m_rules.maxDrivingNoStopsMinutes);
    DDX_TimeMinutes(exchange, kRestTimeId, m_rules.minutesToRest);
    DDX_TimeMinutes(exchange, kMinimumRestId, m_rules.minMinutesToBeRest);
    DDX_TimeMinutes(exchange, kMinimumSleepId, m_rules.minimumSleepMinutes);
}

// Only the enabling changes. The disabled check still takes part in the exchange, so its rule is
// not cleared here.
void CDlgResourcesOptionsDriving::UpdateControls()
{
    // Only a plan that loads at warehouses has warehouses to rest at.
    if (QWidget* warehouse = GetDlgItem(kRestAtWarehouseId))
        warehouse->setEnabled(UserParameters().LoadingProblem != 0);
}

bool CDlgResourcesOptionsDriving::Check()
{
    // Also refreshes m_rules from the controls, but hands nothing to the document.
    return UpdateData(true);
}

bool CDlgResourcesOptionsDriving::SaveOptions()
{
    // Reads the controls again, so saving does not depend on an earlier Check.
    if (!UpdateData(true))
        return false;
    StoreDrivingRules(m_document, m_rules);
    return true;
}
