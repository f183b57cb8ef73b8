/*
 * Keeps one plan per lorry-driver pair, made of trips, a load state and totals, and prepares,
 * edits, copies and writes these plans. ResetTruckTrips builds the rows from the resource pairs,
 * and InitPair gives each a first trip that opens with a depot stop. Placing a trip by time takes
 * two calls, NewPendingTrip and, once it is filled, InsertTripByStart; the escoba and twin copies
 * go this way. Trips taken out are parked as spares and reused. The program-wide copy receives
 * load states and shared totals, and needs its rows created before the copying.
 */
#include "model/TruckTrips.h"

#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/Resources.h"
#include "model/WeekDay.h"
#include "params/Parameters.h"
#include "params/TrevantorVariables.h"

#include <algorithm>

// ---- CTruckTrips
// ---------------------------------------------------------------------------------

CTruckTrips::CTruckTrips() = default;
CTruckTrips::~CTruckTrips() = default;

// Callers set pairRow after this call, since the fresh load state assigned here would wipe an
// earlier value.
void CTruckTrips::ConstructPlanningPart(const TLoadStateSizes& sizes)
{
    loadState = TVehicleLoadState();
    ResetPlanningPart(sizes);
}

// Figures and flags go back to their defaults, hasCopies included. The held texts are moved out
// and back around the assignment, which would otherwise replace them too.
void CTruckTrips::ClearTotals()
{
    CHeldApart<TTripTotalsTexts> texts = std::move(totals.texts);
    totals = TTripTotals();
    totals.texts = std::move(texts);
}

TPairTripsView CTruckTrips::GetTripsView() const
{
    TPairTripsView view;
    view.hasCopies = totals.hasCopies != 0;
    view.accumulatedMinutes = loadState.accumulatedMinutes;
    view.currentTripUnloads = loadState.tripUnloads;
    view.stateFlags = totals.stateFlags;
    return view;
}

// The plan keeps ownership. The pointer survives the adding of further trips, but a removed trip
// is recycled, so the same object may later turn up as another trip.
CTrip* CTruckTrips::GetTrip(int index) const
{
    if (index < 0 || index >= GetTripCount())
        return nullptr;
    return m_trips[static_cast<size_t>(index)].get();
}

std::unique_ptr<CTrip> CTruckTrips::TakeSpareTrip()
{
    if (m_spareTrips.empty())
        return std::make_unique<CTrip>();
    std::unique_ptr<CTrip> trip = std::move(m_spareTrips.back());
    m_spareTrips.pop_back();
    return trip;
}

CTrip& CTruckTrips::AddTrip()
{
    m_trips.push_back(TakeSpareTrip());
    return *m_trips.back();
}

// There is one pending slot: a second call before InsertTripByStart empties the trip prepared so
// far and returns the same object.
CTrip& CTruckTrips::NewPendingTrip()
{
    if (m_pending) {
        m_pending->Clear();
        return *m_pending;
    }
    m_pending = TakeSpareTrip();
    return *m_pending;
}

// Puts the pending trip before the first trip found to start later, or at the end when there is
// none. Equal starts do not count as later, so the new trip goes behind. A pending trip without
// stops is parked as a spare.
void CTruckTrips::InsertTripByStart()
{
    if (!m_pending)
        return;
    if (m_pending->IsEmpty()) {
        m_spareTrips.push_back(std::move(m_pending));
        return;
    }
    const int32_t start = m_pending->stops.front().start;
    size_t position = m_trips.size();
    for (size_t i = 0; i < m_trips.size(); ++i) {
        const CTrip& trip = *m_trips[i];
        if (trip.IsEmpty())
            continue;
        const bool startsLater = trip.stops.front().start > start;
        // The first trip opens with the depot stop, which may start early, so its second stop
        // counts too. With the depot at 480, the next stop at 540 and a pending start of 500, the
        // new trip gets position 0.
        const bool secondLater = i == 0 && trip.GetStopCount() > 1 && trip.stops[1].start > start;
        if (startsLater || secondLater) {
            position = i;
            break;
        }
    }
    m_trips.insert(m_trips.begin() + static_cast<std::ptrdiff_t>(position), std::move(m_pending));
    if (position != 0 || m_trips.size() < 2)
        return;
    // The new first trip opens with the pair's depot stop.
    CTrip& newFirst = *m_trips[0];
    CTrip& oldFirst = *m_trips[1];
    if (oldFirst.IsEmpty())
        return;
    // The stop is copied before it is erased from its old place. A new trip A in front of a trip
    // with depot and B becomes depot and A, followed by a trip with B alone.
    newFirst.stops.insert(newFirst.stops.begin(), oldFirst.stops.front());
    oldFirst.stops.erase(oldFirst.stops.begin());
    // An old first trip that held nothing but the depot stop is now empty and gives up its place.
    if (!oldFirst.IsEmpty())
        return;
    oldFirst.Clear();
    m_spareTrips.push_back(std::move(m_trips[1]));
    m_trips.erase(m_trips.begin() + 1);
}

void CTruckTrips::ClearTrips()
{
    for (std::unique_ptr<CTrip>& trip : m_trips) {
        trip->Clear();
        m_spareTrips.push_back(std::move(trip));
    }
    m_trips.clear();
}

void CTruckTrips::RemoveLastTrip()
{
    if (m_trips.empty())
        return;
    m_trips.back()->Clear();
    m_spareTrips.push_back(std::move(m_trips.back()));
    m_trips.pop_back();
}

// order[i] is the present index of the trip that ends up at i: {2, 0, 1} brings the third trip to
// the front. The whole list is checked before anything moves, so false leaves the trips as they
// were.
bool CTruckTrips::ReorderTrips(const std::vector<int>& order)
{
    if (order.size() != m_trips.size())
        return false;
    // An index named twice would move from an already emptied pointer and leave a null trip. Equal
    // size, valid range and no repeats together make `order` a permutation.
    std::vector<char> taken(m_trips.size(), 0);
    for (const int trip : order) {
        if (trip < 0 || static_cast<std::size_t>(trip) >= m_trips.size() ||
            taken[static_cast<std::size_t>(trip)])
            return false;
        taken[static_cast<std::size_t>(trip)] = 1;
    }
    std::vector<std::unique_ptr<CTrip>> reordered;
    reordered.reserve(m_trips.size());
    for (const int trip : order)
        reordered.push_back(std::move(m_trips[static_cast<std::size_t>(trip)]));
    m_trips = std::move(reordered);
    return true;
}

// A single trip needs a third stop to count, so the lone depot stop left by InitPair is not work,
// nor is the depot with one more stop.
bool CTruckTrips::HasWork() const
{
    return GetTripCount() > 1 || (GetTripCount() == 1 && m_trips[0]->GetStopCount() > 2);
}

// Joins three entities in one record. The summary comes first because the totals are written from
// stored values. The first part that fails ends the writing and makes the result false.
bool CTruckTrips::WriteRecord(CFieldRecord& record, CLorryDriver& pair)
{
    CalculateSummary();
    CTrevantorVariables& catalogue = TrevantorVariables();
    return catalogue.WriteEntity(ENTITY_RESOURCE, pair, record, 0) &&
           catalogue.WriteEntity(ENTITY_LORRY_TOTALS, *this, record, 0) &&
           catalogue.WriteEntity(ENTITY_TRIP_TOTALS, totals, record, 0);
}

// ---- CWorkspaceTrips
// -------------------------------------------------------------------------------

CTruckTrips* CWorkspaceTrips::GetPairPlan(int row) const
{
    if (row < 0 || row >= GetPairCount())
        return nullptr;
    return m_pairPlans[static_cast<size_t>(row)].get();
}

// The sizes are stored first, because InitPair and AddPairPlan use them until the next reset.
void CWorkspaceTrips::ResetTruckTrips()
{
    m_sizes = CurrentLoadStateSizes();
    m_pairPlans.clear();
    planTotals.fill(0);
    const int pairs = Resources().pairs.GetSize();
    for (int row = 0; row < pairs; ++row) {
        auto plan = std::make_unique<CTruckTrips>();
        plan->ConstructPlanningPart(m_sizes);
        plan->loadState.pairRow = row;
        m_pairPlans.push_back(std::move(plan));
    }
    InitTruckTrips(-1);
}

void CWorkspaceTrips::InitTruckTrips(int pair)
{
    planTotals.fill(0);
    const trv::OleDate& date = ModelContext().planningDate;
    const int dayOfWeek = trv::WeekDayNumber(trv::DayOfWeekOfOleDay(date.GetValue()),
                                             trv::WeekDayNumbering::MondayIsOne);
    if (pair >= 0 && pair < GetPairCount()) {
        InitPair(pair, dayOfWeek);
        return;
    }
    for (int row = 0; row < GetPairCount(); ++row)
        InitPair(row, dayOfWeek);
}

void CWorkspaceTrips::InitPair(int row, int dayOfWeek)
{
    CTruckTrips& plan = *m_pairPlans[static_cast<size_t>(row)];
    const CLorriesDrivers& pairs = Resources().pairs;
    const CLorryDriver* pair = row < pairs.GetSize() ? pairs[row] : nullptr;
    const CLorry* lorry = pair ? pair->lorry : nullptr;
    const CDriver* driver = pair ? pair->driver : nullptr;
    const CTruck* truck = lorry ? lorry->truck : nullptr;
    const CTrailer* trailer = lorry ? lorry->trailer : nullptr;

    plan.SetLorryCapacities(lorry, m_sizes);
    plan.ClearTotals();
    plan.ResetPlanningPart(m_sizes);
    TVehicleLoadState& state = plan.loadState;
    for (int i = 0; i < 3; ++i) {
        state.capacities[i] = trailer ? trailer->overloadedCapacity[i] : 0.0f;
        state.capacityCopies[i] = state.capacities[i];
    }
    // A lorry decides even when it has no truck, giving -1; the driver's base counts only without
    // a lorry.
    if (lorry)
        state.baseNode = truck ? truck->base.nodeIndex : -1;
    else if (driver)
        state.baseNode = driver->base.nodeIndex;

    // A pair starts working on its starting day, whole days after the planning date.
    state.dayIndex = pair ? std::max(pair->StartingDay, 0) : 0;
    // With a starting day of 2 the offset is 2880, so a driver start at 480 becomes minute 3360. A
    // negative starting day counts as 0.
    const int32_t dayOffset = state.dayIndex * 1440;
    const int32_t driverStart = driver ? driver->workingWindow.start : kUnsetTime;
    const bool startKnown = driverStart != kUnsetTime;
    // The offset is added to a known start only; added to kUnsetTime it could yield a number that
    // no longer reads as unset.
    state.currentTime = startKnown ? driverStart + dayOffset : kUnsetTime;
    state.earliestTime = state.currentTime;
    state.latestTime = driver ? driverStart : kLoadStateNoLimit;
    state.notInBulkCapacity = trailer ? trailer->notInBulkCapacity1 : 0.0f;
    state.driverAccumulatedMinutes = driver ? driver->accumulatedWorkingMinutes : 0;
    state.dayOfWeek = dayOfWeek;
    state.offDayWindow = driver ? driver->currentOffDayWindow : -1;

    plan.ClearTrips();
    CTrip& first = plan.AddTrip();
    CStopPoint& depot = first.AddStop();
    depot.type = STOP_DEPOT;
    depot.createdType = STOP_DEPOT;
    depot.place = truck ? &truck->base : nullptr;
    depot.start = state.currentTime;
    depot.end = state.currentTime;
    // The depot trip is made for each pair but counted only when there is a driver.
    if (driver) {
        ++state.numberOfTrips;
        ++planTotals[kPlanTripCountTotal];
    }
}

// The pair has to stand in the resources at the same row already; otherwise InitPair finds none
// and leaves a plan without lorry and driver.
void CWorkspaceTrips::AddPairPlan()
{
    auto plan = std::make_unique<CTruckTrips>();
    plan->ConstructPlanningPart(m_sizes);
    plan->loadState.pairRow = GetPairCount();
    m_pairPlans.push_back(std::move(plan));
    InitTruckTrips(GetPairCount() - 1);
}

void CWorkspaceTrips::RemovePairPlan(int row)
{
    if (row < 0 || row >= GetPairCount())
        return;
    m_pairPlans.erase(m_pairPlans.begin() + row);
    // Rows behind the removed one move up, and pairRow has to follow: after row 1 of four goes,
    // rows 2 and 3 become 1 and 2.
    for (int i = row; i < GetPairCount(); ++i)
        m_pairPlans[static_cast<size_t>(i)]->loadState.pairRow = i;
}

void CWorkspaceTrips::CopyEscobaStops()
{
    const CDrivers& drivers = Resources().drivers;
    for (int row = 0; row < GetPairCount(); ++row) {
        CTruckTrips& plan = *m_pairPlans[static_cast<size_t>(row)];
        // Copies land in other pairs only, so this pair's trips stay as they are.
        for (int t = 0; t < plan.GetTripCount(); ++t) {
            for (const CStopPoint& stop : plan.GetTrip(t)->stops) {
                const std::string& escobaDrivers = stop.texts.Read().escobaDrivers;
                // Copies made earlier in this loop may sit in rows still to come; the mark keeps
                // them from being taken for originals.
                if (escobaDrivers.empty() || stop.escobaCopy)
                    continue;
                const CDriver* driver = drivers.FindDriver(escobaDrivers);
                if (!driver || driver->pairRow == row || IsPauseStopType(stop.type))
                    continue;
                CTruckTrips* target = GetPairPlan(driver->pairRow);
                if (!target)
                    continue;
                // Each copied stop becomes a trip of its own, so it can be placed by its start
                // among the target's trips.
                CTrip& copy = target->NewPendingTrip();
                copy.stops.push_back(stop);
                copy.stops.back().escobaCopy = 1;
                target->InsertTripByStart();
            }
        }
    }
}

// Does nothing when HayEscobas is set. Otherwise a pair with a stop whose truck has a highestRow
// above the pair's own row passes its stops to the row found for the same trailer and driver,
// searching from the next row.
void CWorkspaceTrips::CopyTwinStops()
{
    if (UserParameters().HayEscobas != 0)
        return;
    const CLorriesDrivers& pairs = Resources().pairs;
    for (int row = 0; row < GetPairCount() && row < pairs.GetSize(); ++row) {
        CTruckTrips& plan = *m_pairPlans[static_cast<size_t>(row)];
        bool sharedTruck = false;
        for (int t = 0; t < plan.GetTripCount() && !sharedTruck; ++t)
            for (const CStopPoint& stop : plan.GetTrip(t)->stops)
                if (stop.lorry && stop.lorry->truck && stop.lorry->truck->highestRow > row) {
                    sharedTruck = true;
                    break;
                }
        if (!sharedTruck)
            continue;
        const CLorryDriver& pair = *pairs[row];
        const int twinRow =
            pairs.FindByTrailerAndDriver(pair.GetTrailerCode(), pair.GetDriverCode(), row + 1);
        CTruckTrips* twin = GetPairPlan(twinRow);
        // A twin takes copies only while it has no more than InitPair gave it, one trip of one
        // stop; a twin with more is left as it is.
        if (!twin || twin->GetTripCount() > 1 ||
            (twin->GetTripCount() == 1 && twin->GetTrip(0)->GetStopCount() > 1))
            continue;
        for (int t = 0; t < plan.GetTripCount(); ++t) {
            const CTrip& trip = *plan.GetTrip(t);
            for (size_t s = 0; s < trip.stops.size(); ++s) {
                // InitPair gave the twin a depot stop of its own, so the one opening a trip is not
                // copied.
                if (s == 0 && trip.stops[s].type == STOP_DEPOT)
                    continue;
                CTrip& copy = twin->NewPendingTrip();
                copy.stops.push_back(trip.stops[s]);
                copy.stops.back().escobaCopy = 1;
                twin->InsertTripByStart();
            }
        }
        twin->totals.hasCopies = 1;
    }
}

// ---- Program-wide copy
// ---------------------------------------------------------------------------

CTruckTrips* CPlanTripsCopy::GetPairPlan(int row) const
{
    if (row < 0 || row >= GetPairCount())
        return nullptr;
    return m_pairPlans[static_cast<size_t>(row)].get();
}

void CPlanTripsCopy::CreateTruckTripsArray()
{
    const TLoadStateSizes sizes = CurrentLoadStateSizes();
    m_pairPlans.clear();
    sharedTotals.fill(0);
    for (int row = 0; row < Resources().pairs.GetSize(); ++row) {
        auto plan = std::make_unique<CTruckTrips>();
        plan->ConstructPlanningPart(sizes);
        plan->loadState.pairRow = row;
        m_pairPlans.push_back(std::move(plan));
    }
}

// Trips and totals of the pairs stay behind in the workspace. Rows that exist on one side only are
// skipped.
void CPlanTripsCopy::CopyTruckTripsToGlobal(const CWorkspaceTrips& workspace)
{
    // planTotals[kPlanTripCountTotal] lands at index 0 of sharedTotals, so indices there are lower
    // by that constant.
    std::copy(workspace.planTotals.begin() + kPlanTripCountTotal, workspace.planTotals.end(),
              sharedTotals.begin());
    const int rows = std::min(GetPairCount(), workspace.GetPairCount());
    for (int row = 0; row < rows; ++row)
        m_pairPlans[static_cast<size_t>(row)]->loadState = workspace.GetPairPlan(row)->loadState;
}

namespace {
std::unique_ptr<CPlanTripsCopy> g_planTripsCopy;
}

CPlanTripsCopy& PlanTripsCopy()
{
    if (!g_planTripsCopy)
        g_planTripsCopy = std::make_unique<CPlanTripsCopy>();
    return *g_planTripsCopy;
}

// References taken from PlanTripsCopy before this call dangle afterwards, and the rows have to be
// created again.
void ResetPlanTripsCopy()
{
    g_planTripsCopy = std::make_unique<CPlanTripsCopy>();
}

// ---- Running plan
// --------------------------------------------------------------------------------

bool CWorkspaceRunningPlan::FindOrderStop(int orderIndex, TPlannedStop& planned) const
{
    // Rows are searched upwards and the first with the order wins; without a match `planned` stays
    // untouched.
    const CLorriesDrivers& pairs = Resources().pairs;
    for (int row = 0; row < m_workspace.GetPairCount() && row < pairs.GetSize(); ++row) {
        int trip = 0;
        int stop = 0;
        const CStopPoint* found =
            m_workspace.GetPairPlan(row)->FindOrderStopIndex(orderIndex, trip, stop);
        if (!found)
            continue;
        const CLorryDriver& pair = *pairs[row];
        // A stop's own lorry goes before the pair's, so a stop made with another vehicle reports
        // that one. A missing truck or trailer gives an empty code.
        const CLorry* lorry = found->lorry ? found->lorry : pair.lorry;
        planned.truckCode = lorry && lorry->truck ? lorry->truck->code : std::string();
        planned.trailerCode = lorry && lorry->trailer ? lorry->trailer->code : std::string();
        planned.driverCode = pair.GetDriverCode();
        planned.stopPosition = stop;
        planned.trip = trip + 1; // assignments number trips from 1
        planned.stopType = found->type;
        return true;
    }
    return false;
}
