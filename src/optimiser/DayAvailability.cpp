/*
 * Counts how many lorry-drivers may work each day of the plan and hands those places out.
 * BuildDayAvailability sizes the program-wide table and fills in the counts, which rest on the
 * planning date, resources and parameters already set. BookFrom then draws them down, recording
 * who holds each place.
 */
#include "optimiser/DayAvailability.h"

#include "model/ModelContext.h"
#include "model/Resources.h"
#include "model/WeekDay.h"
#include "optimiser/PlanState.h"
#include "optimiser/TrevantorGen.h"
#include "params/Parameters.h"

#include <algorithm>

namespace {
constexpr int32_t kDayMinutes = 1440;
constexpr int kWeekDays = 7;

std::size_t Cell(int row, int day, int days)
{
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(days) +
           static_cast<std::size_t>(day);
}

// The weekday, 1 Monday .. 7 Sunday, of a day of the plan.
int WeekDayOf(int day)
{
    const int first =
        trv::WeekDayNumber(trv::DayOfWeekOfOleDay(ModelContext().planningDate.GetValue()),
                           trv::WeekDayNumbering::MondayIsOne);
    // The second wrap keeps a negative day in range. With first 6 and day 3, (5 + 3) % 7 = 1 gives
    // 2, Tuesday.
    const int offset = ((first - 1 + day) % kWeekDays + kWeekDays) % kWeekDays;
    return offset + 1;
}

// The weekly rest, in whole days (rounded up), closes the week's last days up to Sunday.
bool RestDay(int day)
{
    const int rest = UserParameters().HorasDescansoSemanal;
    if (rest <= 0)
        return false;
    // A rest of 2160 minutes rounds up to 2 days and closes weekdays 6 and 7.
    const int restDays = std::min((rest + kDayMinutes - 1) / kDayMinutes, kWeekDays);
    return WeekDayOf(day) > kWeekDays - restDays;
}

bool Usable(const CLorryDriver& pair)
{
    return pair.lorry && pair.driver && !pair.fictitious && pair.flags == 0;
}
} // namespace

void TDayAvailability::Clear()
{
    days = pairs = 0;
    places.clear();
    holders.clear();
}

void TDayAvailability::Reset(int pairCount, int dayCount)
{
    pairs = std::max(pairCount, 0);
    days = std::max(dayCount, 0);
    places.assign(static_cast<std::size_t>(days), 0);
    holders.assign(static_cast<std::size_t>(pairs) * static_cast<std::size_t>(days), -1);
}

int32_t TDayAvailability::Holder(int row, int day) const
{
    if (row < 0 || row >= pairs || day < 0 || day >= days)
        return -1;
    return holders[Cell(row, day, days)];
}

int TDayAvailability::BookFrom(int row, int day, int32_t driver)
{
    if (row < 0 || row >= pairs || day < 0 || day >= days)
        return day;
    for (int d = day; d < days; ++d) {
        int32_t& holder = holders[Cell(row, d, days)];
        // A pair already holding the day gets it back without using up a second place.
        if (holder >= 0)
            return d;
        int32_t& free = places[static_cast<std::size_t>(d)];
        if (free > 0) {
            --free;
            // A negative driver is stored as 0, since -1 would read as nobody holding the place
            // just taken.
            holder = std::max(driver, 0);
            return d;
        }
    }
    return -1;
}

int ComputeDayAvailability(int day)
{
    if (RestDay(day))
        return 0;
    // NextOpenDay returns the minute it was given when that day is open, so equality means the
    // driver works.
    int count = 0;
    for (const CLorryDriver* pair : Resources().pairs)
        if (pair && Usable(*pair) &&
            NextOpenDay(pair->driver->daysOff, day * kDayMinutes) == day * kDayMinutes)
            ++count;
    return count;
}

void BuildDayAvailability()
{
    TDayAvailability& table = OptimiserPlanState().dayAvailability;
    const CUserParameters& p = UserParameters();
    if (p.SchedulingTime != 1 || !p.DayOff || p.AvailableDays <= 0) {
        // With days at 0 BookFrom returns the day asked for, so booking restricts nothing.
        table.Clear();
        return;
    }
    table.Reset(Resources().pairs.GetSize(), p.AvailableDays);
    for (int day = 0; day < table.days; ++day)
        table.places[static_cast<std::size_t>(day)] = ComputeDayAvailability(day);
}
