/*
 * Applies the result of a date dialog to the document according to the dialog's mode, then
 * restarts the real-time date check. Picking a date only returns early and leaves both document
 * and timer untouched.
 */
#include "document/DateChoice.h"

#include "KLV/Translate.h"
#include "document/TrevantorDoc.h"
#include "params/ParameterTimers.h"
#include "params/Parameters.h"
#include "platform/UserPrompt.h"

namespace {

constexpr int kDateCheckRestartMs = 1000;

void WarnIfBeforePlanningDay(const trv::OleDate& day, const trv::OleDate& planningDay)
{
    // An invalid date on either side gives no warning, and neither does a starting day equal to
    // the planning day.
    if (!day.IsValid() || !planningDay.IsValid() || !(day < planningDay))
        return;
    trv::GetUserPrompt().ShowMessage("StartingDateMustBeGreaterThanSchedulingDate",
                                     Translate("StartingDateMustBeGreaterThanSchedulingDate"),
                                     trv::MessageKind::Warning);
}

} // namespace

void StoreDateChoice(CTrevantorDoc& document, CDlgSetDate::EMode mode,
                     const CDlgSetDate::TChoice& choice)
{
    using EMode = CDlgSetDate::EMode;
    switch (mode) {
    case EMode::pickOnly:
        return;
    case EMode::schedulingDate: {
        document.set_SchedulingDate(choice.date, choice.periodDays);
        CUserParameters& parameters = UserParameters();
        parameters.AvailableDays = choice.periodDays;
        parameters.Save();
        break;
    }
    case EMode::reportDate:
        document.SetSchedulingPeriodDates(choice.date, choice.date);
        break;
    case EMode::startingDay:
        // Told, yet taken: the planner may mean a pair that starts late.
        WarnIfBeforePlanningDay(choice.date, document.PlanningDate());
        break;
    }
    // The running timer is stopped first, so the wait starts afresh from the new day. With
    // ScheduleDayRealTime below 1 it stays stopped.
    document.KillTimer(kTimerRealTimeDate);
    if (UserParameters().ScheduleDayRealTime >= 1)
        document.SetTimer(kTimerRealTimeDate, kDateCheckRestartMs);
}
