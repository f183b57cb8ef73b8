/*
 * Edits the time limits of a lorry and driver pair, turning stored minutes, which may lie on
 * another day, into a time of day plus a tick box and back. Load splits each time into its day
 * offset and minute of day, and DoDataExchange joins them again when the controls are read. The
 * offsets and unset marks kept by Load are needed for that, so a read only makes sense after a
 * Load. Save reads the controls once more and then writes to the driver, the truck and the pair,
 * skipping a driver or truck that is absent.
 */
#include "dialogs/TrucksTabTimes.h"

#include "KLV/Utils.h"
#include "controls/DataExchange.h"
#include "controls/FormPlacement.h"
#include "controls/FormatEdit.h"
#include "model/Resources.h"
#include "params/Parameters.h"
#include "params/TrevantorVariables.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <QTimeEdit>

namespace {

// Durations use the same pickers as times of day: a limit of 540 minutes shows as 09:00.
constexpr int kTimesPickerIds[] = {CTrucksTabTimes::kMaxDrivingId,   CTrucksTabTimes::kStartId,
                                   CTrucksTabTimes::kEndId,          CTrucksTabTimes::kMaxWorkingId,
                                   CTrucksTabTimes::kLunchStartId,   CTrucksTabTimes::kLunchEndId,
                                   CTrucksTabTimes::kLunchDurationId};
// The order start, end, lunch is shared with kTimesTickedOffsets, m_loadedOffsets, m_dayBoxes and
// the offsets in Load. They are all read by the same index, so a change of order has to be made in
// all of them.
constexpr int kTimesDayBoxIds[3] = {CTrucksTabTimes::kStartBeforeId, CTrucksTabTimes::kEndAfterId,
                                    CTrucksTabTimes::kLunchBeforeId};
// The day a newly ticked box gives: the start and the lunch the day before, the end the next.
constexpr int kTimesTickedOffsets[3] = {-1, 1, -1};
constexpr int kMaxAvailableDays = 100;

bool MultiDayPlanning()
{
    return UserParameters().SchedulingTime == 1;
}

} // namespace

CTrucksTabTimes::CTrucksTabTimes() : CTrucksTab(kTemplateId) {}

bool CTrucksTabTimes::OnInitDialog()
{
    CTrucksTab::OnInitDialog();
    for (int id : kTimesPickerIds)
        if (auto* picker = qobject_cast<QTimeEdit*>(GetDlgItem(id)))
            picker->setDisplayFormat("HH:mm");
    // Without multi-day planning the available days are hidden and disabled, yet DoDataExchange
    // still passes the value through the control and Save still writes it.
    const bool days = MultiDayPlanning();
    for (int id : {kAvailableDaysId, kAvailableDaysLabelId})
        if (QWidget* control = GetDlgItem(id)) {
            control->setVisible(days);
            control->setEnabled(days);
        }
    if (auto* spin = qobject_cast<QSpinBox*>(GetDlgItem(kAvailableDaysId)))
        spin->setRange(0, kMaxAvailableDays);
    for (int id : {kAbilityId, kMaxDistanceId})
        ApplyNumberFormat(qobject_cast<CFormatEdit*>(GetDlgItem(id)),
                          TrevantorVariables().m_numberFormat1);
    for (int id : kTimesDayBoxIds)
        if (auto* box = qobject_cast<QCheckBox*>(GetDlgItem(id)))
            connect(box, &QCheckBox::clicked, this, [this] { SetModified(true); });
    return true;
}

// ---- Loading, checking, saving -------------------------------------------------------------

void CTrucksTabTimes::LoadDefaults()
{
    // Lunch and ability are not set here and keep what Load gives them. The times are stored as
    // they come from the parameters, so this has to run before Load turns them into minutes of the
    // day.
    const CUserParameters& parameters = UserParameters();
    m_maxDriving = parameters.MaxDrivingTime;
    m_start = parameters.WTFrom;
    m_end = parameters.WTTo;
    m_maxWorking = parameters.MaxWorkingTime;
    m_availableDays = parameters.AvailableDays;
    m_maxDistance = -1.0;
}

void CTrucksTabTimes::Load(void* record)
{
    const auto* pair = static_cast<const CLorryDriver*>(record);
    if (pair == nullptr)
        return;
    const CTruck* truck = pair->GetTruck();
    m_ability = truck != nullptr ? truck->ability : 1.0;
    // A new record starts from the blank driver it is shown with, never from the record before.
    static const CDriver kBlankDriver;
    // The blank driver stands in both for a new record and for a pair without a driver, so the
    // code below can read driver without a null test.
    const CDriver& driver =
        pair->driver != nullptr && !IsNewRecord() ? *pair->driver : kBlankDriver;
    m_maxDriving = driver.maximumDrivingMinutes;
    m_start = driver.workingWindow.start;
    m_end = driver.workingWindow.end;
    m_maxWorking = driver.maximumWorkingMinutes;
    m_availableDays = pair->availableDays;
    m_maxDistance = pair->maximumDistanceWithoutDriving;
    // The defaults replace the values just read, including the pair's available days and distance.
    // Only the lunch times and the ability remain from the steps above.
    if (IsNewRecord() || pair->driver == nullptr)
        LoadDefaults();
    m_lunchStart = driver.lunchWindow.start;
    m_lunchEnd = driver.lunchWindow.end;
    m_lunchDuration = driver.lunchMinutes;
    // An unset time shows as 00:00 and stays unset while it is left so.
    int* times[4] = {&m_start, &m_end, &m_lunchStart, &m_lunchEnd};
    // Unset times become 0 before the split below, which would otherwise work out a day offset
    // from the kUnsetTime marker. m_unset remembers which they were, so that a real 00:00 can be
    // told apart when reading back.
    for (int k = 0; k < 4; ++k) {
        m_unset[k] = *times[k] == kUnsetTime;
        if (m_unset[k])
            *times[k] = 0;
    }
    const TDayTime start = SplitDayOffset(m_start);
    const TDayTime end = SplitDayOffset(m_end);
    const TDayTime lunch = SplitDayOffset(m_lunchStart);
    m_start = start.minuteOfDay;
    m_end = end.minuteOfDay;
    // The lunch's end lies on its start's day.
    m_lunchStart = lunch.minuteOfDay;
    // The end is moved by the start's offset rather than split by itself, which keeps the length
    // of the lunch. With an offset of 1 and a day of 1440 minutes, an end of 1560 becomes 120,
    // shown as 02:00.
    m_lunchEnd -= lunch.dayOffset * kTruckDayMinutes;
    const int offsets[3] = {start.dayOffset, end.dayOffset, lunch.dayOffset};
    // A box can only tell zero from non-zero: offsets of 1 and 2 both show as a tick. The loaded
    // offset is kept beside it so that the exact number of days is still known when reading.
    for (int k = 0; k < 3; ++k) {
        m_loadedOffsets[k] = offsets[k];
        m_dayBoxes[k] = offsets[k] != 0 ? 1 : 0;
    }
    if (auto* ability = qobject_cast<CFormatEdit*>(GetDlgItem(kAbilityId)))
        ability->SetValueAndRemember(m_ability);
    if (auto* distance = qobject_cast<CFormatEdit*>(GetDlgItem(kMaxDistanceId)))
        distance->SetValueAndRemember(m_maxDistance);
    UpdateData(false);
    ClearFlags();
}

void CTrucksTabTimes::DoDataExchange(CDataExchange& exchange)
{
    CTrucksTab::DoDataExchange(exchange);
    for (int k = 0; k < 3; ++k)
        DDX_Check(exchange, kTimesDayBoxIds[k], m_dayBoxes[k]);
    DDX_TimeMinutes(exchange, kMaxDrivingId, m_maxDriving);
    DDX_TimeMinutes(exchange, kStartId, m_start);
    DDX_TimeMinutes(exchange, kEndId, m_end);
    DDX_TimeMinutes(exchange, kMaxWorkingId, m_maxWorking);
    DDX_TimeMinutes(exchange, kLunchStartId, m_lunchStart);
    DDX_TimeMinutes(exchange, kLunchEndId, m_lunchEnd);
    DDX_TimeMinutes(exchange, kLunchDurationId, m_lunchDuration);
    DDX_Text(exchange, kAvailableDaysId, m_availableDays);
    if (!exchange.saveAndValidate)
        return;
    // From here on the members hold joined times, no longer what the pickers show. A second read
    // is harmless because the exchanges above refill them first, but showing them again needs the
    // split done in Load.
    m_start = JoinDayOffset(m_start, m_loadedOffsets[0], m_dayBoxes[0], kTimesTickedOffsets[0]);
    m_end = JoinDayOffset(m_end, m_loadedOffsets[1], m_dayBoxes[1], kTimesTickedOffsets[1]);
    // Joining to 0 gives the lunch's day offset alone, in minutes. The same amount is then added
    // to both ends, undoing the shift made in Load.
    const int lunchOffset =
        JoinDayOffset(0, m_loadedOffsets[2], m_dayBoxes[2], kTimesTickedOffsets[2]);
    m_lunchStart += lunchOffset;
    m_lunchEnd += lunchOffset;
    int* times[4] = {&m_start, &m_end, &m_lunchStart, &m_lunchEnd};
    // This comes after the joining, so a time that was loaded unset but moved to another day is no
    // longer 0 and counts as set. A time loaded as a real 00:00 has no mark and stays 0.
    for (int k = 0; k < 4; ++k)
        if (m_unset[k] && *times[k] == 0)
            *times[k] = kUnsetTime;
    // The windows are checked on joined times, so one that begins the evening before is in order.
    // With a day of 1440 minutes, 22:00 the day before until 06:00 is -120 to 360, although 22:00
    // alone is the larger number.
    DDV_FromToTime(exchange, kEndId, m_start, m_end);
    DDV_FromToTime(exchange, kLunchEndId, m_lunchStart, m_lunchEnd);
    if (auto* ability = qobject_cast<CFormatEdit*>(GetDlgItem(kAbilityId)))
        m_ability = ability->GetValue();
    if (auto* distance = qobject_cast<CFormatEdit*>(GetDlgItem(kMaxDistanceId)))
        m_maxDistance = distance->GetValue();
}

bool CTrucksTabTimes::Check()
{
    return UpdateData(true);
}

bool CTrucksTabTimes::Save(void* record)
{
    auto* pair = static_cast<CLorryDriver*>(record);
    if (pair == nullptr)
        return false;
    CDriver* driver = pair->driver;
    // Limits that were equal stay equal.
    const bool sameLimits =
        driver != nullptr && driver->maximumWorkingMinutes == driver->maximumWorkingMinutesWithCuts;
    // A refused read leaves the record untouched, since all the writing comes below.
    if (!UpdateData(true))
        return false;
    ClearFlags();
    if (driver != nullptr) {
        driver->workingWindow.start = m_start;
        driver->workingWindow.end = m_end;
        driver->maximumWorkingMinutes = m_maxWorking;
        driver->maximumDrivingMinutes = m_maxDriving;
        // The equality was tested at the top, before the working limit was overwritten. Limits of
        // 480 and 480 with a new value of 540 both become 540; with 480 and 600 the second stays
        // 600.
        if (sameLimits)
            driver->maximumWorkingMinutesWithCuts = m_maxWorking;
    }
    // Days, ability and distance belong to the pair and its truck, so they are saved even when
    // there is no driver.
    pair->availableDays = m_availableDays;
    if (CTruck* truck = pair->GetTruck())
        truck->ability = static_cast<float>(m_ability);
    pair->maximumDistanceWithoutDriving = static_cast<float>(m_maxDistance);
    if (driver != nullptr) {
        driver->lunchWindow.start = m_lunchStart;
        driver->lunchWindow.end = m_lunchEnd;
        driver->lunchMinutes = m_lunchDuration;
    }
    return true;
}

// ---- The form ------------------------------------------------------------------------------

void BuildTrucksTabTimesForm(QDialog& dialog)
{
    using Page = CTrucksTabTimes;
    dialog.resize(576, 400);
    Placed(dialog, Page::kWorkTimesHeadingId, QRect(4, 2, 568, 200), new QGroupBox("WorkTimes"));
    const struct
    {
        const char* caption;
        int picker;
        int dayBox;
        const char* dayCaption;
        int top;
    } rows[] = {
        {"WorkingTimeFrom:", Page::kStartId, Page::kStartBeforeId, "DiaAntes", 22},
        {"WorkingTimeTo:", Page::kEndId, Page::kEndAfterId, "DiaDespues", 48},
        {"MaxWorkingTime:", Page::kMaxWorkingId, -1, nullptr, 74},
        {"MaxDrivingTime:", Page::kMaxDrivingId, -1, nullptr, 100},
        {"LunchTime:", Page::kLunchStartId, Page::kLunchBeforeId, "DiaAntes", 126},
        {"LunchDuration:", Page::kLunchDurationId, -1, nullptr, 152},
    };
    // The captions' column is as wide as the longest caption of the shipped languages.
    int label = 9240;
    // A dayBox of -1 marks a row without a tick box. The label ids count up from 9240, and the
    // captions placed below carry on from there, so a new row shifts the ids after it.
    for (const auto& row : rows) {
        Placed(dialog, label++, QRect(12, row.top, 220, 20), new QLabel(row.caption));
        Placed(dialog, row.picker, QRect(236, row.top, 70, 22), new QTimeEdit);
        if (row.dayBox != -1)
            Placed(dialog, row.dayBox, QRect(400, row.top, 150, 22), new QCheckBox(row.dayCaption));
    }
    // The table holds one picker a row, so the lunch's end is placed by hand. Its top of 126 has
    // to match the lunch row, and it fits between that row's first picker and its tick box at 400.
    Placed(dialog, Page::kLunchEndId, QRect(314, 126, 70, 22), new QTimeEdit);
    Placed(dialog, Page::kAbilityHeadingId, QRect(4, 206, 568, 80), new QGroupBox("Hability"));
    Placed(dialog, label++, QRect(12, 226, 220, 20), new QLabel("ResourceHability:"));
    Placed(dialog, Page::kAbilityId, QRect(236, 226, 90, 22), new CFormatEdit);
    Placed(dialog, label++, QRect(12, 252, 220, 20), new QLabel("MaxDistanceNoDrive:"));
    Placed(dialog, Page::kMaxDistanceId, QRect(236, 252, 90, 22), new CFormatEdit);
    Placed(dialog, Page::kAvailabilityHeadingId, QRect(4, 290, 568, 52),
           new QGroupBox("Availability"));
    Placed(dialog, Page::kAvailableDaysLabelId, QRect(12, 310, 220, 20),
           new QLabel("AvailableDays:"));
    Placed(dialog, Page::kAvailableDaysId, QRect(236, 310, 70, 22), new QSpinBox);
}
