/*
 * Serves a published plan to its viewers by pair row, trip and stop position: entity references,
 * texts, colours and record columns. It joins the snapshot's flat arrays, the trips decoded from
 * that snapshot and the pairs of Resources(), with one row number addressing all three. PairTrips
 * and StopAt hold the range checks that the lookups by position rest on, while DecodedStop goes
 * the other way, from a snapshot stop to its position. The free functions at the end fill the
 * snapshot's look arrays and write whole entities through the variables catalogue.
 */
#include "document/PlanCatalogue.h"

#include "document/PlanDecoding.h"
#include "document/PlanSnapshot.h"
#include "model/Orders.h"
#include "model/Resources.h"
#include "model/StopPoint.h"
#include "model/Trailer.h"
#include "model/Trip.h"
#include "model/TruckTrips.h"
#include "params/TrevantorVariables.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace {

// The fleet is read at the time of the call and not from the snapshot, so a row of the plan may
// have no pair here; callers must handle null.
const CLorryDriver* FleetPair(int row)
{
    const CLorriesDrivers& pairs = Resources().pairs;
    return row >= 0 && row < pairs.GetSize() ? pairs[row] : nullptr;
}

// The plan a pair row past the published ones shows: no trips.
const CTruckTrips& NoTrips()
{
    static const CTruckTrips none;
    return none;
}

template <class Entity> TEntityRef ReadOnly(const Entity* entity)
{
    return entity != nullptr ? TEntityRef(*entity) : TEntityRef();
}

// The order of the members matters: truck, trailer and driver are constructed before the lorry and
// the pair that take their addresses. A copy would still be built around the original's parts, so
// one shared instance is used.
struct TPrototypes
{
    CTruck truck;
    CTrailer trailer;
    CDriver driver;
    CLorry lorry{&truck, &trailer};
    CLorryDriver pair{&lorry, &driver};
    CTruckTrips trips;
    COrder order;
    CStopPoint stop;
    TLocationData location;
};

const TPrototypes& Prototypes()
{
    // Built at the first call and kept until the program ends, so references handed out to it stay
    // valid.
    static const TPrototypes prototypes;
    return prototypes;
}

} // namespace

TPairEntities EmptyPairEntities()
{
    return {TEntityRef(Prototypes().pair), TEntityRef(Prototypes().trips)};
}

// These refer to real, default-built objects, unlike the empty references that Stop returns for a
// position it does not find.
TStopEntities EmptyStopEntities()
{
    const TPrototypes& empty = Prototypes();
    return {TEntityRef(empty.stop), TEntityRef(empty.location), TEntityRef(empty.order),
            TEntityRef(empty.pair)};
}

CPlanCatalogue::CPlanCatalogue(const TPlanSnapshot& snapshot)
    : m_snapshot(snapshot), m_decoded(DecodedTrips(snapshot))
{
}

// No decoded trips, a row out of range and a pair without a plan all end in the same empty trips,
// so callers can loop over the result without a null check.
const CTruckTrips& CPlanCatalogue::PairTrips(int row) const
{
    if (m_decoded == nullptr || row < 0 || row >= m_decoded->GetPairCount())
        return NoTrips();
    const CTruckTrips* trips = m_decoded->GetPairPlan(row);
    return trips != nullptr ? *trips : NoTrips();
}

// The pointer leads into the decoded trips and is valid no longer than they are. A result other
// than null also proves that `m_decoded` is set.
const CStopPoint* CPlanCatalogue::StopAt(int row, int trip, int stop) const
{
    const CTruckTrips& trips = PairTrips(row);
    if (trip < 0 || trip >= trips.GetTripCount())
        return nullptr;
    const std::vector<CStopPoint>& stops = std::as_const(*trips.GetTrip(trip)).stops;
    return stop >= 0 && stop < static_cast<int>(stops.size()) ? &stops[static_cast<size_t>(stop)]
                                                              : nullptr;
}

TPairEntities CPlanCatalogue::Pair(int row) const
{
    const CLorryDriver* pair = FleetPair(row);
    if (pair == nullptr)
        return {};
    // A fleet pair without published trips still gets a reference to the empty trips; a row
    // without a pair gets two empty references.
    return {ReadOnly(pair), ReadOnly(&PairTrips(row))};
}

TStopEntities CPlanCatalogue::Stop(int row, int trip, int stop) const
{
    const CStopPoint* found = StopAt(row, trip, stop);
    if (found == nullptr)
        return {};
    // No null check on `m_decoded` is needed, because StopAt found a stop in it. The decoded scope
    // resolves the index, as it belongs to the trips the stop came from.
    const COrder* order = found->HasOrder() ? m_decoded->scope.Resolve(found->order) : nullptr;
    return {ReadOnly(found), ReadOnly(found->place), ReadOnly(order), ReadOnly(FleetPair(row))};
}

void CPlanCatalogue::FinishStopText(int row, int trip, int stop, const std::string& key,
                                    std::string& text) const
{
    const CStopPoint* found = StopAt(row, trip, stop);
    const CLorryDriver* pair = FleetPair(row);
    // When the stop or the pair is missing, `text` stays as the caller passed it.
    if (found != nullptr && pair != nullptr)
        found->GetFieldText(text, key, pair->driver, m_decoded->scope);
}

TStopRowLook CPlanCatalogue::StopLook(int row, int trip, int stop, const TStateColors& colors) const
{
    TStopRowLook look;
    const CStopPoint* found = StopAt(row, trip, stop);
    const CLorryDriver* pair = FleetPair(row);
    if (found == nullptr || pair == nullptr)
        return look;
    // The call also fills `look.reasons` through the pointer, next to the two colours it returns.
    const auto [text, back] =
        found->GetColors(pair->driver, m_decoded->scope, colors, &look.reasons);
    look.textColor = static_cast<std::uint32_t>(text);
    look.backColor = back;
    // For a stop without an order, or with one the scope cannot resolve, the order fields keep
    // their defaults.
    if (const COrder* order =
            found->HasOrder() ? m_decoded->scope.Resolve(found->order) : nullptr) {
        look.orderIndex = order->plan.index;
        look.orderLines = order->plan.numberOfLines;
        look.assignedTrip = order->plan.assignedTrip;
        look.orderAssigned = order->plan.assigned != 0;
        look.servedInRealTime = order->plan.realTimeServed != 0 || order->plan.realTimeLoaded != 0;
    }
    return look;
}

std::uint32_t CPlanCatalogue::PairStateColor(int row, const TStateColors& colors) const
{
    const CLorryDriver* pair = FleetPair(row);
    return pair != nullptr ? pair->GetStateColor(PairTrips(row).GetTripsView(), colors) : 0;
}

bool CPlanCatalogue::HoldsUnprefixedOrder(int row) const
{
    const CTruckTrips& trips = PairTrips(row);
    // Stops that are no order stops, or whose order does not resolve, are passed over; the first
    // order with an empty PREFIXED_RESOURCE text settles the answer.
    for (int t = 0; t < trips.GetTripCount(); ++t)
        for (const CStopPoint& stop : std::as_const(*trips.GetTrip(t)).stops)
            if (IsOrderStopType(stop.type) && stop.HasOrder())
                if (const COrder* order = m_decoded->scope.Resolve(stop.order);
                    order && order->Text(PREFIXED_RESOURCE).empty())
                    return true;
    return false;
}

// Unlike PairTrips this tells a missing plan apart by null, so the totals writers leave the record
// untouched instead of writing the totals of an empty plan.
const CTruckTrips* CPlanCatalogue::PublishedPair(int row) const
{
    return m_decoded != nullptr && row >= 0 && row < m_decoded->GetPairCount()
               ? m_decoded->GetPairPlan(row)
               : nullptr;
}

const CStopPoint* CPlanCatalogue::DecodedStop(const TSnapshotStop& stop) const
{
    const std::vector<TSnapshotStop>& stops = m_snapshot.stops;
    // A total order: the stop may lie anywhere, outside the snapshot too.
    const std::less<const TSnapshotStop*> before;
    if (stops.empty() || before(&stop, stops.data()) || !before(&stop, stops.data() + stops.size()))
        return nullptr;
    // With trips starting at stops 0, 4 and 9, index 6 stops the search at the third trip, so the
    // holder is trip 1 and the stop is its number 2. With pairs starting at trips 0 and 1, the
    // holder is row 1 and the trip its number 0: StopAt(1, 0, 2). Both arrays must be sorted by
    // their starts. An empty trip or pair shares its start with the next one, and taking the last
    // of equal starts skips it.
    const int index = m_snapshot.StopIndex(stop);
    // The trip holding it is the last to start at or before it, and likewise its pair.
    const auto trip = std::upper_bound(
        m_snapshot.trips.begin(), m_snapshot.trips.end(), index,
        [](int value, const TSnapshotTrip& candidate) { return value < candidate.firstStop; });
    if (trip == m_snapshot.trips.begin())
        return nullptr;
    const int tripIndex = static_cast<int>(trip - m_snapshot.trips.begin()) - 1;
    const auto pair = std::upper_bound(
        m_snapshot.pairs.begin(), m_snapshot.pairs.end(), tripIndex,
        [](int value, const TSnapshotPair& candidate) { return value < candidate.firstTrip; });
    const int row = static_cast<int>(pair - m_snapshot.pairs.begin()) - 1;
    if (row < 0)
        return nullptr;
    const TSnapshotPair& holder = m_snapshot.pairs[static_cast<std::size_t>(row)];
    // StopAt checks the position again, against the decoded trips, so a mismatch with the snapshot
    // yields null.
    return StopAt(row, tripIndex - holder.firstTrip,
                  index - m_snapshot.trips[static_cast<std::size_t>(tripIndex)].firstStop);
}

const COrder* CPlanCatalogue::StopOrder(const TSnapshotStop& stop) const
{
    if (stop.order < 0)
        return nullptr;
    return m_decoded != nullptr ? m_decoded->scope.Resolve(stop.order)
                                : TOrderScope{}.Resolve(stop.order);
}

namespace {

// A stop made of a snapshot stop's own figures, for a row that is no stop of the plan.
CStopPoint StopOfFigures(const TSnapshotStop& stop)
{
    // Fields not set here, such as the place, keep the defaults of a new stop.
    CStopPoint made;
    made.type = stop.kind;
    made.order = stop.order;
    made.start = stop.startMinute;
    made.end = stop.endMinute;
    made.km = stop.km;
    made.quantity = stop.quantity;
    made.volume = stop.volume;
    made.surface = stop.surface;
    return made;
}

} // namespace

void CPlanCatalogue::WriteStopColumns(const TSnapshotStop& stop, float km,
                                      CFieldRecord& record) const
{
    const CStopPoint* decoded = DecodedStop(stop);
    // Unchanged kilometres let the decoded stop be written without a copy. The `::` below is
    // needed because the member of the same name hides the free function.
    if (decoded != nullptr && km == decoded->km) {
        ::WriteStopColumns(*decoded, record);
        return;
    }
    // A later stop of one visit shows the visit's kilometres: a copy, so the plan stays as is.
    CStopPoint shown = decoded != nullptr ? *decoded : StopOfFigures(stop);
    shown.km = km;
    ::WriteStopColumns(shown, record);
}

void CPlanCatalogue::WriteLorryTotalsColumns(int row, CFieldRecord& record) const
{
    if (const CTruckTrips* trips = PublishedPair(row))
        ::WriteLorryTotalsColumns(*trips, record);
}

void CPlanCatalogue::WriteTripTotalsColumns(int row, CFieldRecord& record) const
{
    if (const CTruckTrips* trips = PublishedPair(row))
        ::WriteTripTotalsColumns(*trips, record);
}

namespace {

TPlanSnapshot::TPairLook PairLook(const CLorryDriver& pair)
{
    TPlanSnapshot::TPairLook look;
    // The mask keeps the low 24 bits: 0xFF123456 becomes 0x123456.
    look.lineColour = pair.GetColor() & 0xFFFFFFu;
    look.ownMarkerColour = pair.customColorSet != 0;
    look.markerColour = static_cast<std::uint32_t>(pair.customColor) & 0xFFFFFFu;
    look.fictitious = pair.fictitious != 0;
    const CTruck* truck = pair.GetTruck();
    // One coordinate equal to the marker value is enough to make the pair not drawable, as is a
    // missing truck.
    look.drawable = truck != nullptr &&
                    truck->base.coordinates.longitude != kNotLocatedCoordinate &&
                    truck->base.coordinates.latitude != kNotLocatedCoordinate;
    return look;
}

// Either real-time mark, loaded or served, ends the pending state; stops other than deliveries and
// collections are not pending at all.
bool StillToDo(const CStopPoint& stop, const TOrderScope& scope)
{
    if (stop.type != STOP_DELIVERY && stop.type != STOP_COLLECTION)
        return false;
    const COrder* order = scope.Resolve(stop.order);
    return order != nullptr && !order->plan.realTimeLoaded && !order->plan.realTimeServed;
}

} // namespace

void ReadPlanLooks(const CWorkspaceTrips& decoded, TPlanSnapshot& snapshot)
{
    // The three arrays run parallel to pairs, trips and stops. They are sized and reset first, so
    // rows skipped below keep default entries that can still be indexed.
    snapshot.pairLooks.assign(snapshot.pairs.size(), {});
    snapshot.tripMixesOrderKinds.assign(snapshot.trips.size(), 0);
    snapshot.stopPending.assign(snapshot.stops.size(), 0);
    for (int row = 0; row < snapshot.PairCount(); ++row) {
        if (const CLorryDriver* pair = FleetPair(row))
            snapshot.pairLooks[static_cast<size_t>(row)] = PairLook(*pair);
        // The decoded plan may have fewer rows than the snapshot; such a row keeps the look of its
        // fleet pair but gets no trip or stop marks.
        const CTruckTrips* trips =
            row < decoded.GetPairCount() ? decoded.GetPairPlan(row) : nullptr;
        if (trips == nullptr)
            continue;
        int t = 0;
        // `t` counts along with the snapshot's trips. Neither it nor the stop number is checked
        // against the decoded trips, so `decoded` must have the same trips and stops as
        // `snapshot`.
        for (const TSnapshotTrip& trip : snapshot.PairTrips(row)) {
            const bool mixes = trips->TripMixesOrderKinds(t, decoded.scope);
            snapshot.tripMixesOrderKinds[static_cast<size_t>(snapshot.TripIndex(trip))] = mixes;
            const std::vector<CStopPoint>& stops = std::as_const(*trips->GetTrip(t)).stops;
            // `mixes` in the condition skips the loop for other trips, whose stops stay 0 even
            // when work is left. In a trip with firstStop 4, stop 2 is entry 6 of the flat array.
            for (int s = 0; mixes && s < trip.stopCount; ++s)
                snapshot.stopPending[static_cast<size_t>(trip.firstStop + s)] =
                    StillToDo(stops[static_cast<size_t>(s)], decoded.scope);
            ++t;
        }
    }
}

bool WriteStopColumns(const CStopPoint& stop, CFieldRecord& record)
{
    return TrevantorVariables().WriteEntity(ENTITY_STOP_POINT, stop, record, 0);
}

bool WriteLorryTotalsColumns(const CTruckTrips& trips, CFieldRecord& record)
{
    return TrevantorVariables().WriteEntity(ENTITY_LORRY_TOTALS, trips, record, 0);
}

bool WriteTripTotalsColumns(const CTruckTrips& trips, CFieldRecord& record)
{
    // This entity is described by the `totals` member, whereas the lorry totals above take the
    // whole CTruckTrips.
    return TrevantorVariables().WriteEntity(ENTITY_TRIP_TOTALS, trips.totals, record, 0);
}

// The pair's own columns come first, then those of the parts it has; for a missing trailer, truck
// or driver nothing is written, so the record keeps what it held there.
void WritePairColumns(const CLorryDriver& pair, CFieldRecord& record)
{
    CTrevantorVariables& catalogue = TrevantorVariables();
    catalogue.WriteEntity(ENTITY_RESOURCE, pair, record, 0);
    if (const CTrailer* trailer = pair.GetTrailer())
        catalogue.WriteEntity(ENTITY_TRAILER, *trailer, record, 0);
    if (const CTruck* truck = pair.GetTruck())
        catalogue.WriteEntity(ENTITY_TRUCK, *truck, record, 0);
    if (pair.driver)
        catalogue.WriteEntity(ENTITY_DRIVER, *pair.driver, record, 0);
}
