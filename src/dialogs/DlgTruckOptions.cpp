/*
 * Edits the default working limits of trucks and can assign a single value to all. Opening copies
 * the user parameters into members and UpdateData moves these to and from the controls; both
 * saving and assigning first read and check the controls. One table of rows drives the form, the
 * button lookup and the field to assign. Working windows are converted on the way in and back on
 * the way out.
 */
#include "dialogs/DlgTruckOptions.h"

#include "KLV/Translate.h"
#include "controls/ControlView.h"
#include "controls/DataExchange.h"
#include "controls/FormPlacement.h"
#include "document/AssignToAll.h"
#include "document/TrevantorDoc.h"
#include "params/Parameters.h"
#include "platform/UserPrompt.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>

namespace {

using TruckOptions = CDlgTruckOptions;

// The value of multi-day planning, where the available days matter.
constexpr int kTruckOptionsMultiDay = 1;

// One line of the form. A buttonId of 0 means the line has no assign button of its own.
struct TTruckOptionsRow
{
    const char* caption;
    int valueId;
    int buttonId;
    TAssignField field;
};

// The "to" line has no button because the button on the "from" line assigns both ends of the
// window together.
constexpr TTruckOptionsRow kTruckOptionsRows[] = {
    {"MaxDrivingTime:", TruckOptions::kDrivingTimeId, TruckOptions::kAssignDrivingId,
     TAssignField::drivingTime},
    {"WorkingTimeFrom:", TruckOptions::kWindowFromId, TruckOptions::kAssignWindowId,
     TAssignField::workingWindow},
    {"WorkingTimeTo:", TruckOptions::kWindowToId, 0, TAssignField::workingWindow},
    {"MaxWorkingTime:", TruckOptions::kWorkingTimeId, TruckOptions::kAssignWorkingId,
     TAssignField::workingTime},
    {"AvailableDays:", TruckOptions::kAvailableDaysId, TruckOptions::kAssignDaysId,
     TAssignField::availableDays},
    {"RadioTarjetaLocal:", TruckOptions::kLocalRadiusId, TruckOptions::kAssignRadiusId,
     TAssignField::localRadius},
    {"MaxDistanceNoDrive:", TruckOptions::kDistanceNoDriveId, TruckOptions::kAssignDistanceId,
     TAssignField::distanceNoDrive},
};

// The control type has to suit the exchange of the same id in DoDataExchange: a spin box for the
// days, text for the radius and the distance, and a time editor for the remaining ids.
QWidget* TruckOptionsValue(int id)
{
    if (id == TruckOptions::kAvailableDaysId) {
        auto* spin = new QSpinBox;
        spin->setRange(0, 100);
        return spin;
    }
    if (id == TruckOptions::kLocalRadiusId || id == TruckOptions::kDistanceNoDriveId)
        return new QLineEdit;
    auto* time = new QTimeEdit;
    time->setDisplayFormat("HH:mm");
    return time;
}

void BuildTruckOptionsForm(QDialog& dialog)
{
    dialog.setWindowTitle("TruckOptions");
    auto* heading = new CControlView;
    heading->setText("DefaultValues");
    Placed(dialog, TruckOptions::kHeaderId, QRect(10, 8, 460, 22), heading);
    // The captions' column is as wide as the longest caption of the shipped languages.
    int top = 40;
    for (const TTruckOptionsRow& row : kTruckOptionsRows) {
        // Only the days label gets an id, since UpdateControls has to hide it together with its
        // value and button.
        const int labelId =
            row.valueId == TruckOptions::kAvailableDaysId ? TruckOptions::kAvailableDaysLabelId : 0;
        Placed(dialog, labelId, QRect(10, top, 250, 22), new QLabel(row.caption));
        Placed(dialog, row.valueId, QRect(265, top, 90, 22), TruckOptionsValue(row.valueId));
        if (row.buttonId != 0)
            Placed(dialog, row.buttonId, QRect(360, top, 110, 22), new QPushButton("AssignToAll"));
        top += 30;
    }
    top += 10;
    auto* ok = new QPushButton("ButtonOK");
    ok->setDefault(true);
    Placed(dialog, IDOK, QRect(270, top, 95, 25), ok);
    Placed(dialog, IDCANCEL, QRect(375, top, 95, 25), new QPushButton("ButtonCancel"));
    // The height follows the table: seven lines of 30 from 40 reach 250, the gap makes it 260, and
    // the buttons with their margin give 295. Another line makes the form 30 higher.
    dialog.resize(480, top + 35);
}

// Handed to AssignToAll as its way to ask. No is the default, and only an explicit Yes counts as
// agreement.
bool AskTruckOptionsQuestion(const std::string& key)
{
    return trv::GetUserPrompt().AskQuestion(key, Translate(key), false, trv::PromptAnswer::No) ==
           trv::PromptAnswer::Yes;
}

} // namespace

void RegisterTruckOptionsForm()
{
    RegisterDialogForm(TruckOptions::kTemplateId, BuildTruckOptionsForm);
}

CDlgTruckOptions::CDlgTruckOptions(CTrevantorDoc& document)
    : CTab(kTemplateId), m_document(document)
{
}

bool CDlgTruckOptions::OnInitDialog()
{
    CTab::OnInitDialog();
    if (auto* heading = qobject_cast<CControlView*>(GetDlgItem(kHeaderId)))
        SetOptionHeadingStyle(*heading);
    const CUserParameters& parameters = UserParameters();
    m_drivingTime = parameters.MaxDrivingTime;
    // The stored window is converted for display; StoredWorkingWindow turns it back before it is
    // saved or assigned, so the members hold the shown form.
    const TMinuteWindow shown = ShownWorkingWindow(parameters.WTFrom, parameters.WTTo);
    m_windowFrom = shown.start;
    m_windowTo = shown.end;
    m_workingTime = parameters.MaxWorkingTime;
    m_availableDays = parameters.AvailableDays;
    // These two are not read from the parameters and SaveOptions does not write them: they start
    // at zero and serve only their assign buttons.
    m_localRadius = 0;
    m_distanceNoDrive = 0.0;
    UpdateData(false);
    UpdateControls();
    return true;
}

void CDlgTruckOptions::DoDataExchange(CDataExchange& exchange)
{
    CTab::DoDataExchange(exchange);
    DDX_Text(exchange, kAvailableDaysId, m_availableDays);
    DDX_Text(exchange, kLocalRadiusId, m_localRadius);
    DDX_Text(exchange, kDistanceNoDriveId, m_distanceNoDrive);
    DDX_TimeMinutes(exchange, kDrivingTimeId, m_drivingTime);
    DDX_TimeMinutes(exchange, kWindowFromId, m_windowFrom);
    DDX_TimeMinutes(exchange, kWindowToId, m_windowTo);
    // Checks the pair, so it has to come after both ends have been exchanged; earlier it would
    // compare a new time with an old one.
    DDV_FromToTime(exchange, kWindowFromId, m_windowFrom, m_windowTo);
    DDX_TimeMinutes(exchange, kWorkingTimeId, m_workingTime);
}

// The available days are shown only for multi-day planning. Hiding them does not take them out of
// the exchange, so their value is still read and saved.
void CDlgTruckOptions::UpdateControls()
{
    const bool multiDay = UserParameters().SchedulingTime == kTruckOptionsMultiDay;
    for (int id : {kAvailableDaysLabelId, kAvailableDaysId, kAssignDaysId})
        if (QWidget* control = GetDlgItem(id)) {
            control->setVisible(multiDay);
            control->setEnabled(multiDay);
        }
}

bool CDlgTruckOptions::OnCommand(int id)
{
    // Lines without a button are skipped explicitly, otherwise a command with id 0 would match the
    // "to" line.
    for (const TTruckOptionsRow& row : kTruckOptionsRows)
        if (row.buttonId != 0 && row.buttonId == id) {
            Assign(id);
            return true;
        }
    return CTab::OnCommand(id);
}

void CDlgTruckOptions::Assign(int buttonId)
{
    // A value its check refuses is shown and given to nobody.
    if (!UpdateData(true))
        return;
    // The search has no end test, so Assign may only be called with a button id from the table, as
    // OnCommand makes sure.
    const TTruckOptionsRow* row = kTruckOptionsRows;
    while (row->buttonId != buttonId)
        ++row;
    // Driving time is the starting value and has no case of its own; the default branch leaves it
    // in place.
    TAssignValue value = m_drivingTime;
    switch (row->field) {
    case TAssignField::workingWindow:
        // Both ends go out as one value in the stored form, the same conversion SaveOptions uses.
        value = StoredWorkingWindow(m_windowFrom, m_windowTo);
        break;
    case TAssignField::workingTime:
        value = m_workingTime;
        break;
    case TAssignField::availableDays:
        value = m_availableDays;
        break;
    case TAssignField::localRadius:
        value = m_localRadius;
        break;
    case TAssignField::distanceNoDrive:
        value = static_cast<float>(m_distanceNoDrive);
        break;
    default:
        break;
    }
    // The operation depends on the loading problem as well as on the field. The user parameters
    // are not changed here; only SaveOptions does that.
    AssignToAll(m_document, AssignOperation(row->field, UserParameters().LoadingProblem), value,
                AskTruckOptionsQuestion);
}

bool CDlgTruckOptions::Check()
{
    return UpdateData(true);
}

bool CDlgTruckOptions::SaveOptions()
{
    // Nothing is written until the controls have passed their checks, so a refused value leaves
    // the parameters as they were.
    if (!UpdateData(true))
        return false;
    CUserParameters& parameters = UserParameters();
    const TMinuteWindow stored = StoredWorkingWindow(m_windowFrom, m_windowTo);
    parameters.MaxDrivingTime = m_drivingTime;
    parameters.WTFrom = stored.start;
    parameters.WTTo = stored.end;
    parameters.MaxWorkingTime = m_workingTime;
    parameters.AvailableDays = m_availableDays;
    // Comes last, after the new values have been put into the parameters it is called on.
    parameters.SaveWorkingTime();
    return true;
}

// In a window of its own, OK saves first, and a refused value keeps the window open. When
// embedded, saving is skipped here.
void CDlgTruckOptions::OnOK()
{
    // As a page its host decides, after checking every page.
    if (IsEmbedded() || SaveOptions())
        CTab::OnOK();
}

// Only the size of the area is used; its position is ignored.
void CDlgTruckOptions::FitToRect(const QRect& area)
{
    resize(area.size());
}
