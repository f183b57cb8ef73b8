/*
 * Turns a gene's evaluated plan into texts about one order and the late ones, and puts the trips
 * of fictitious pairs in order of time. FillLateOrders makes one pass over the stops in the gene's
 * workspace, so an evaluation must have filled that workspace first. Minutes count from midnight
 * of the planning day and may be negative, which the day arithmetic allows for.
 * SortTripsByStartTime is the part that changes the plan: it reorders trips, reports where each
 * one went and clears the mark that asked for it.
 */
#include "optimiser/LateOrders.h"

#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/Resources.h"
#include "optimiser/TrevantorGen.h"
#include "platform/Text.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Half a second, in days: closer dates are the same day.
constexpr double kSameDayDays = 5.787037037037037e-06;

// Rounds down for negative minutes too, where plain division would round towards zero: with a
// divisor of 1440, minute -1 gives day -1, -1440 still gives -1 and -1441 gives -2. The divisor
// must be positive.
int FloorDiv(int minute, int divisor)
{
    return minute >= 0 ? minute / divisor : -((-minute + divisor - 1) / divisor);
}

std::string DateText(const trv::OleDate& date)
{
    return trv::FormatC("%02d/%02d/%04d", date.GetDay(), date.GetMonth(), date.GetYear());
}

// The day an order's windows are counted from: the first day of its time table, the planning
// day when that has none.
int OwnDay(const COrder& order)
{
    const int32_t first = order.customer.location.openingHours.firstDay;
    return first == UnsetDay ? 0 : first;
}

bool SameDay(const trv::OleDate& a, const trv::OleDate& b)
{
    // Values are compared only between two valid dates; two dates that share the same other status
    // count as the same day.
    if (a.GetStatus() != b.GetStatus())
        return false;
    return !a.IsValid() || std::fabs(a.GetValue() - b.GetValue()) < kSameDayDays;
}

void AppendDayPieces(std::string& text, const trv::OleDate& day, const CTimeTable& windows)
{
    const std::string date = DateText(day);
    if (windows.GetSize() == 0) {
        text += date + "|#";
        return;
    }
    for (const CTimeWindow& window : windows)
        text += date + "|" + window.ToText("%H:%M", "-") + "#";
}

std::string LorryText(const CLorryDriver& pair)
{
    if (pair.lorry == nullptr)
        return {};
    const std::string trailer = pair.GetTrailerCode();
    return trailer.empty() ? pair.GetTruckCode() : pair.GetTruckCode() + " / " + trailer;
}

} // namespace

std::string LateArrivalText(int minute)
{
    // A stop the decoding left without a time (the unset mark, maybe moved by a few minutes)
    // has no arrival to show.
    constexpr int kLatestMinute = 1000 * 366 * MinutesPerDay;
    // Testing both bounds, instead of negating the minute, holds for the smallest int as well, and
    // keeps the sums in FloorDiv from overflowing.
    if (minute < -kLatestMinute || minute > kLatestMinute)
        return {};
    const int day = FloorDiv(minute, MinutesPerDay);
    // Stays between 0 and 1439 because the day was rounded down: minute -30 is day -1 and 1410,
    // shown as 23:30 of the day before.
    const int ofDay = minute - day * MinutesPerDay;
    // The floor drops a time of day in the planning date, so whole days are added to its midnight.
    const trv::OleDate date(std::floor(ModelContext().planningDate.GetValue()) + day);
    return DateText(date) + "-" + trv::FormatC("%02d:%02d", ofDay / 60, ofDay % 60);
}

std::string ServiceDayPieces(int order)
{
    const COrder& record = *ModelContext().orders[order];
    const CTimeTable& windows = record.customer.location.openingHours;
    std::string text;
    AppendDayPieces(text, record.plan.fromDay, windows);
    if (!SameDay(record.plan.fromDay, record.plan.toDay))
        AppendDayPieces(text, record.plan.toDay, windows);
    return text;
}

void FillLateOrders(const CTrevantorGen& gene, int order, CLateOrdersList& list)
{
    const COrders& orders = ModelContext().orders;
    TEstructurasOptimizacionTrevantor& workspace = gene.Workspace();
    auto record = std::make_unique<TRetrasados>();
    record->cost = gene.GetCoste();
    record->orderCode = orders[order]->Text(ORDER_CODE);
    record->km = workspace.costTotals.Float(COST_KM);
    record->money = workspace.costTotals.Float(COST_MONEY);
    record->minutesOutOfWindows = workspace.costTotals.Int(COST_MINUTES_OUT_OF_WINDOWS);
    record->serviceDays = ServiceDayPieces(order);

    // Indexed by order, so that an order with several late stops gets one entry, taken from the
    // first of them.
    std::vector<char> listed(static_cast<std::size_t>(orders.GetSize()), 0);
    const CLorriesDrivers& pairs = Resources().pairs;
    for (int row = 0; row < workspace.trips.GetPairCount(); ++row) {
        const CTruckTrips& plan = workspace.Trips(row);
        for (int trip = 0; trip < plan.GetTripCount(); ++trip) {
            const std::vector<CStopPoint>& stops = plan.GetTrip(trip)->stops;
            for (int stop = 0; stop < static_cast<int>(stops.size()); ++stop) {
                const CStopPoint& point = stops[static_cast<std::size_t>(stop)];
                if (!IsOrderStopType(point.type) || point.order < 0 ||
                    point.order >= orders.GetSize())
                    continue;
                // The first stop of the order in row, trip and stop sequence is the one reported.
                // An order found nowhere keeps -1 in the three positions, and its record is still
                // added.
                if (point.order == order && record->pairRow < 0) {
                    record->pairRow = row;
                    record->trip = trip;
                    record->stop = stop;
                    record->arrival = LateArrivalText(point.start);
                    if (row < pairs.GetSize())
                        record->lorryText = LorryText(*pairs[row]);
                }
                char& seen = listed[static_cast<std::size_t>(point.order)];
                // The mark is set only at a late stop, so an earlier stop of the same order that
                // is on time does not hide a late one.
                if ((point.validFlags & STOP_LATE) == 0 || seen)
                    continue;
                seen = 1;
                const COrder& late = *orders[point.order];
                TLateOrder entry;
                entry.orderCode = late.Text(ORDER_CODE);
                entry.name = late.customer.location.name;
                // For an order whose own day is 1 and whose last window ends at 1080, a start at
                // minute 2600 is 2600 - 1440 - 1080 = 80 minutes late.
                entry.lateMinutes = point.start - OwnDay(late) * MinutesPerDay -
                                    late.customer.location.openingHours.GetLastEnd();
                entry.arrival = LateArrivalText(point.start);
                entry.serviceDays = ServiceDayPieces(point.order);
                record->lateOrders.push_back(std::move(entry));
            }
        }
    }
    list.Add(record.release());
}

namespace {

// The minute a trip starts from its warehouse: the first warehouse stop after the first serving
// stop, else the last one before it; false when the trip has none.
bool TripStartMinute(const CTrip& trip, int& minute)
{
    if (trip.GetStopCount() < 2)
        return false;
    const auto serving =
        std::find_if(trip.stops.begin(), trip.stops.end(),
                     [](const CStopPoint& stop) { return IsOrderStopType(stop.type); });
    if (serving == trip.stops.end())
        return false;
    const auto isWarehouse = [](const CStopPoint& stop) {
        return stop.type == STOP_LOAD || stop.type == STOP_UNLOAD;
    };
    const auto after = std::find_if(serving, trip.stops.end(), isWarehouse);
    if (after != trip.stops.end()) {
        minute = after->start;
        return true;
    }
    // A reverse iterator made from the serving stop points at the stop before it, so this search
    // runs backwards and meets the nearest warehouse stop first.
    const auto before =
        std::find_if(std::make_reverse_iterator(serving), trip.stops.rend(), isWarehouse);
    if (before == trip.stops.rend())
        return false;
    minute = before->start;
    return true;
}

} // namespace

void SortTripsByStartTime(CTrevantorGen& gene, std::vector<std::vector<unsigned>>& permutations)
{
    if (!gene.tripsToSort)
        return;
    const CLorriesDrivers& pairs = Resources().pairs;
    TEstructurasOptimizacionTrevantor& workspace = gene.Workspace();
    const int rows = std::min(pairs.GetSize(), workspace.trips.GetPairCount());
    // The table only grows here; rows of pairs that are not fictitious keep what they held.
    if (static_cast<int>(permutations.size()) < rows)
        permutations.resize(static_cast<std::size_t>(rows));
    for (int row = 0; row < rows; ++row) {
        if (!pairs[row]->fictitious)
            continue;
        CTruckTrips& plan = workspace.Trips(row);
        const int count = plan.GetTripCount();
        std::vector<std::pair<std::string, int>> keys;
        // A trip without a start minute of its own takes the one before it, so it stays behind
        // that trip; before the first minute it sorts ahead of every minute.
        std::string minuteKey;
        for (int trip = 0; trip < count; ++trip) {
            int minute = 0;
            // Keys are compared as text, so zero padding makes them sort as numbers. For minutes
            // -1439 to -1 the shift keeps the key negative: -1000 becomes -440 and -60 becomes
            // -1380. The minus sign sorts before digits and the larger figure comes later, so both
            // stand in time order ahead of minute 0.
            if (TripStartMinute(*plan.GetTrip(trip), minute))
                minuteKey = trv::FormatC("%010d", minute < 0 ? -minute - MinutesPerDay : minute);
            // The old index ends the key, so trips with equal minutes keep their present sequence.
            keys.emplace_back(minuteKey + trv::FormatC("-%010d", trip), trip);
        }
        std::sort(keys.begin(), keys.end());
        std::vector<int> order(static_cast<std::size_t>(count));
        std::vector<unsigned>& positions = permutations[static_cast<std::size_t>(row)];
        positions.assign(static_cast<std::size_t>(count), 0);
        for (int position = 0; position < count; ++position) {
            const int trip = keys[static_cast<std::size_t>(position)].second;
            // The two arrays are inverses: trips starting at 900, 480 and 600 give order {1, 2, 0}
            // for the reordering and positions {2, 0, 1} for the caller.
            order[static_cast<std::size_t>(position)] = trip;
            positions[static_cast<std::size_t>(trip)] = static_cast<unsigned>(position);
        }
        plan.ReorderTrips(order);
    }
    gene.tripsToSort = false;
}
