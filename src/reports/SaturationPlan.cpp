// What a saturation computation reads of the model, taken once into flat arrays: slots, warehouses,
// pairs with their trips and stops, and the orders' customers.

#include "KLV/Trace.h"
#include "KLV/Utils.h"
#include "document/PlanSnapshot.h"
#include "model/Locations.h"
#include "model/ModelContext.h"
#include "model/Resources.h"
#include "model/TruckTrips.h"
#include "platform/Text.h"
#include "reports/SaturationIndex.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>

namespace {

// Slot minutes beyond this many days either side of the planning day are no minutes of a plan;
// within it every sum of the computation stays far from overflowing.
constexpr int kSlotMinuteLimit = 60 * 1440;

// Keeps one value per item, so starts and ends can be matched by position: "480,,720" gives 480,
// 0, 720, and a trailing comma adds a final 0. anyBad is only ever set, which lets one flag serve
// several calls.
std::vector<int> SlotMinutes(const std::string& text, bool& anyBad)
{
    std::vector<int> minutes;
    // Without this an empty text would yield one item of 0, and so a slot, instead of none.
    if (text.empty())
        return minutes;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t comma = text.find(',', begin);
        const std::string_view item = std::string_view(text).substr(
            begin, comma == std::string::npos ? std::string::npos : comma - begin);
        int value = 0;
        // A blank item is accepted as 0 without raising the flag; only text that does not parse or
        // lies out of range does.
        if (!trv::Trim(item).empty() && (!trv::TryParseInt(item, value) ||
                                         value < -kSlotMinuteLimit || value > kSlotMinuteLimit)) {
            // The parsed value may be a valid number beyond the limit, so it has to be cleared
            // before it is stored.
            value = 0;
            anyBad = true;
        }
        minutes.push_back(value);
        if (comma == std::string::npos)
            return minutes;
        begin = comma + 1;
    }
}

// Location codes as indices, so that the computation compares integers.
class CSaturationCodes
{
  public:
    // The size is taken before the insertion, so a new code gets the next number and a known one
    // keeps its own: A, B, A give 0, 1, 0. Indices compare only within one instance, so warehouses
    // and stops must share it.
    int Of(const std::string& code)
    {
        // Keeps places without a code from all being matched with each other under one index.
        if (code.empty())
            return -1;
        return m_codes.try_emplace(code, static_cast<int>(m_codes.size())).first->second;
    }

  private:
    std::unordered_map<std::string, int> m_codes;
};

TSaturationOrder SaturationOrder(const COrder& order)
{
    const TLocationData& place = order.customer.location;
    const CTimeWindow& window = place.deliveryWindow;
    TSaturationOrder result;
    result.node = place.nodeIndex;
    // Each end falls back on its own: a window with only a start of 540 keeps it and takes its end
    // from the opening hours.
    result.windowStart =
        window.start != kUnsetTime ? window.start : place.openingHours.GetFirstStart();
    result.windowEnd = window.end != kUnsetTime ? window.end : place.openingHours.GetLastEnd();
    return result;
}

// Pairs that share a driver share the driver object; its identity is numbered as met.
class CSaturationDrivers
{
  public:
    // Drivers are told apart by address, not by content; two objects with equal data count as two
    // drivers.
    int Of(const CDriver* driver)
    {
        return m_drivers.try_emplace(driver, static_cast<int>(m_drivers.size())).first->second;
    }

  private:
    std::unordered_map<const CDriver*, int> m_drivers;
};

void ReadPairFigures(const CLorryDriver& source, CSaturationDrivers& drivers, TSaturationPair& pair)
{
    // Without a driver the identity stays -1, and CSaturationIndex::Compute then leaves the pair's
    // cells at zero.
    if (source.driver != nullptr) {
        pair.driver = drivers.Of(source.driver);
        pair.driverStart = source.driver->workingWindow.start;
        pair.driverEnd = source.driver->workingWindow.end;
    }
    // Without a truck the node stays -1 and the speed ratio 1, so no journeys from a base are
    // deducted for the pair.
    if (const CTruck* truck = source.GetTruck()) {
        pair.truckNode = truck->base.nodeIndex;
        pair.speedRatio = truck->ability;
        pair.truckPlate = truck->plate;
    }
    if (const CTrailer* trailer = source.GetTrailer())
        pair.trailerPlate = trailer->plate;
    pair.flags = source.flags;
    pair.gpsId = source.gpsId;
}

// Appends the row's trips and stops to the shared arrays and records where they begin and how many
// there are. A row must be read in one go, since its range has to be contiguous.
void ReadPairTrips(const TPlanSnapshot& published, int row, int orderCount, CSaturationCodes& codes,
                   TSaturationPlan& plan, TSaturationPair& pair)
{
    pair.firstTrip = static_cast<int>(plan.trips.size());
    for (const TSnapshotTrip& trip : published.PairTrips(row)) {
        // This reference stays valid through the inner loop because only plan.stops grows there;
        // adding trips inside it could leave it dangling.
        TSaturationTrip& flat = plan.trips.emplace_back();
        flat.firstStop = static_cast<int>(plan.stops.size());
        for (const TSnapshotStop& stop : published.TripStops(trip)) {
            TSaturationStop& copy = plan.stops.emplace_back();
            copy.type = stop.kind;
            copy.start = stop.startMinute;
            copy.end = stop.endMinute;
            // Orders that live only in the workspace have no moved flag and no customer here.
            copy.order = stop.order < orderCount ? stop.order : -1;
            // Uses the numbering given to the warehouses, so a Load's code can be compared
            // directly with a warehouse's.
            copy.code = stop.place != nullptr ? codes.Of(stop.place->code) : -1;
        }
        flat.stopCount = static_cast<int>(plan.stops.size()) - flat.firstStop;
    }
    pair.tripCount = static_cast<int>(plan.trips.size()) - pair.firstTrip;
}

// Columns are warehouses and rows are pairs; a position beyond the table's size counts as not
// rejected.
bool IsWarehouseRejected(const CBoolTable& table, int warehouse, int row)
{
    return warehouse < table.GetColumns() && row < table.GetRows() &&
           table.GetBit(warehouse, row) != 0;
}

} // namespace

std::vector<TSaturationSlot> ReadSaturationSlots(const std::string& starts, const std::string& ends)
{
    bool anyBad = false;
    const std::vector<int> startMinutes = SlotMinutes(starts, anyBad);
    const std::vector<int> endMinutes = SlotMinutes(ends, anyBad);
    // Both texts share the flag, so several bad values still give one trace.
    if (anyBad)
        TRV_TRACE(
            1, "CReports::CalculaIndiceSaturacion",
            "TramosHorarios: un valor no es un minuto del dia y se toma como 0 (Inicio=%s Fin=%s)",
            starts.c_str(), ends.c_str());
    std::size_t count = startMinutes.size();
    // Three starts and two ends give two slots. Surplus ends are dropped without a trace, as the
    // count never exceeds the starts.
    if (endMinutes.size() < count) {
        TRV_TRACE(1, "CReports::CalculaIndiceSaturacion",
                  "TramosHorarios: Fin tiene %d valores y Inicio %d; se ignoran los tramos sin fin",
                  static_cast<int>(endMinutes.size()), static_cast<int>(count));
        count = endMinutes.size();
    }
    std::vector<TSaturationSlot> slots(count);
    for (std::size_t k = 0; k < count; ++k)
        slots[k] = {startMinutes[k], endMinutes[k]};
    return slots;
}

TSaturationPlan ReadSaturationPlan(std::vector<TSaturationSlot> slots,
                                   const TPlanSnapshot& published)
{
    const CModelContext& context = ModelContext();
    const CLorriesDrivers& pairs = Resources().pairs;
    TSaturationPlan plan;
    plan.slots = std::move(slots);
    // One numbering for warehouses and stops alike, and below one for the drivers of all pairs;
    // separate instances per row would make their indices meaningless to compare.
    CSaturationCodes codes;
    CSaturationDrivers drivers;
    for (int w = 0; w < context.wareHouses.GetSize(); ++w) {
        const TLocationData& place = context.wareHouses[w]->location;
        plan.warehouses.push_back({codes.Of(place.code), place.nodeIndex, place.code});
    }
    // Also the bound for a stop's order index: ReadPairTrips turns anything at or above it into
    // -1, so the computation can index plan.orders with any value that is not negative.
    const int orderCount = context.orders.GetSize();
    plan.orders.reserve(static_cast<std::size_t>(orderCount));
    for (int o = 0; o < orderCount; ++o)
        plan.orders.push_back(SaturationOrder(*context.orders[o]));
    const CBoolTable& rejections = context.rejectionModel.GetWareHouseRejections();
    // Sized before the loop, so the reference to each pair stays valid while its trips are read.
    plan.pairs.resize(static_cast<std::size_t>(pairs.GetSize()));
    plan.rejected.assign(plan.pairs.size() * plan.warehouses.size(), 0);
    // The same row number selects the pair, its published trips and its line of the rejection
    // table, so the three must agree in order.
    for (int row = 0; row < pairs.GetSize(); ++row) {
        TSaturationPair& pair = plan.pairs[static_cast<std::size_t>(row)];
        ReadPairFigures(*pairs[row], drivers, pair);
        ReadPairTrips(published, row, orderCount, codes, plan, pair);
        for (std::size_t w = 0; w < plan.warehouses.size(); ++w)
            plan.rejected[static_cast<std::size_t>(row) * plan.warehouses.size() + w] =
                IsWarehouseRejected(rejections, static_cast<int>(w), row) ? 1 : 0;
    }
    return plan;
}

// Stops and order windows keep their minutes, so the same plan is measured against another day:
// one day turns a slot of 480 to 840 into 1920 to 2280. The shift adds to earlier ones, so a
// second call moves on from there.
void MoveSaturationPlanByDays(TSaturationPlan& plan, int days)
{
    const int minutes = days * 1440;
    for (TSaturationSlot& slot : plan.slots) {
        slot.start += minutes;
        slot.end += minutes;
    }
    for (TSaturationPair& pair : plan.pairs) {
        pair.driverStart += minutes;
        pair.driverEnd += minutes;
    }
}

int SaturationPeriodDays(int planningPeriod, const TSaturationPlan& plan)
{
    // A year of days at most: an end minute that far is no plan's.
    constexpr int kMostDays = 366;
    // At least one day is measured, even for a period of zero or less.
    int days = std::clamp(planningPeriod, 1, kMostDays);
    for (const TSaturationStop& stop : plan.stops)
        if (stop.end != kUnsetTime && stop.end >= 0)
            days = std::max(days, std::min(stop.end / 1440 + 1, kMostDays));
    return days;
}
