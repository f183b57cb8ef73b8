// Dates that an import gives the orders it repeats over the planning horizon, and the plan's
// date taken from the orders.

#include "model/OrderPeriods.h"

#include "model/Orders.h"
#include "params/Parameters.h"

#include <algorithm>
#include <cmath>

namespace {

// A valid date of value 0 or below also counts as not given.
bool IsGivenDate(const trv::OleDate& date)
{
    return date.IsValid() && date.GetValue() > 0;
}

} // namespace

void SetPeriodDates(COrder& order, int frequency, int copy, const trv::OleDate& planningDate,
                    const TPeriodRecord& record)
{
    const CUserParameters& parameters = UserParameters();
    TOrderPlanFields& plan = order.plan;
    // A record without a frequency is one period.
    frequency = std::max(frequency, 1);
    int days = parameters.AvailableDays;
    // Both end days count, so days 10 to 14 span 5; a shorter span of the order's own replaces the
    // available days.
    if (IsGivenDate(plan.fromDay) && IsGivenDate(plan.toDay)) {
        const int spanned = static_cast<int>(std::trunc(plan.toDay - plan.fromDay)) + 1;
        if (days >= spanned)
            days = spanned;
    }
    // Whole days only: 30 days at frequency 4 give periods of 7.
    days /= frequency;

    if (record.margin != 0) {
        plan.minimumDaysBetweenRelated = std::max(days - record.margin, 1);
        plan.maximumDaysBetweenRelated = days + record.margin;
    } else {
        // The minimum is cut down and the maximum rounded to nearest: 20 percent on 7 days gives 5
        // and 8.
        const double share = parameters.PorcentajeMargenDiasFrecuencia / 100.0;
        plan.minimumDaysBetweenRelated = static_cast<int>((1 - share) * days);
        plan.maximumDaysBetweenRelated = static_cast<int>((1 + share) * days + 0.5);
    }
    // Each limit of the record replaces the computed one on its own, whichever margin was used.
    if (record.minimumDays > 0)
        plan.minimumDaysBetweenRelated = record.minimumDays;
    if (record.maximumDays >= 1 && record.maximumDays <= 9999)
        plan.maximumDaysBetweenRelated = record.maximumDays;

    if (!plan.fromDay.IsValid() || plan.fromDay.GetValue() <= 0)
        plan.fromDay = planningDate;
    // With periods of 7 days and frequency 4, copy 4 starts on the base day and copy 1 starts 21
    // days later.
    plan.fromDay = plan.fromDay + static_cast<double>(days) * (frequency - copy);
    const trv::OleDate periodEnd = plan.fromDay + static_cast<double>(days);
    // An earlier to day of the order is kept; the period end only caps it.
    if (!IsGivenDate(plan.toDay) || plan.toDay >= periodEnd)
        plan.toDay = periodEnd;

    // Applied last, so the record's dates replace the shifted ones and are the same for every
    // copy.
    if (IsGivenDate(record.fromDay))
        plan.fromDay = record.fromDay;
    if (IsGivenDate(record.toDay))
        plan.toDay = record.toDay;
}

void SetPlanningDateFromOrders(const COrders& orders,
                               const std::function<void(const trv::OleDate&)>& setPlanningDate)
{
    if (UserParameters().SchedulingTime != 1 || orders.GetSize() == 0 || !setPlanningDate)
        return;
    trv::OleDate earliest = orders[0]->plan.fromDay;
    if (!earliest.IsValid())
        return;
    for (const COrder* order : orders)
        if (order->plan.fromDay.IsValid() && order->plan.fromDay < earliest)
            earliest = order->plan.fromDay;
    // An earliest day of value 0 leaves the planning date unchanged.
    if (earliest.GetValue() != 0)
        setPlanningDate(earliest);
}
