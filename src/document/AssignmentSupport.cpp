/*
 * Lets assignment commands read the incumbent's trips as one steady plan while they change
 * assignments. A CIncumbentPlan locks the engine's readers, fetches the incumbent and decodes it
 * if no other reader is open on the thread; its queries then go from workspace to pair plan to
 * trip, and yield null, false or an empty list where a link is missing. The free functions look
 * pairs and orders up by index with a range check and gather relation groups and trip orders
 * without repeats.
 */
#include "document/AssignmentSupport.h"

#include "KLV/Gen.h"
#include "document/IncumbentTrips.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/Resources.h"
#include "model/Trailer.h"
#include "optimiser/EstructurasOptimizacionTrevantor.h"
#include "optimiser/TrevantorEngine.h"

#include <algorithm>

namespace {

// Readers of the incumbent open on this (the GUI) thread: only the outermost decodes.
thread_local int t_openPlans = 0;

// Keeps the first appearance and its position: 4, 7, 4 gives 4, 7.
void AppendOnce(std::vector<int>& list, int order)
{
    if (std::find(list.begin(), list.end(), order) == list.end())
        list.push_back(order);
}

} // namespace

// ---- The incumbent's plan -----------------------------------------------------------------------

CIncumbentPlan::CIncumbentPlan(CTrevantorEngine* engine, const char* caller) : m_engine(engine)
{
    // Without an engine nothing is locked or counted; the destructor makes the same test, so the
    // count of open plans stays balanced.
    if (m_engine == nullptr)
        return;
    // Taken before the incumbent is fetched. The mutex is recursive, so a nested reader on the
    // same thread does not block itself.
    m_readers = std::unique_lock<std::recursive_mutex>(m_engine->GetReadersLock());
    m_gene = m_engine->Incumbente(caller, true, false);
    // Another decoding would follow what the command wrote meanwhile: the outermost reader
    // decodes, the building blocks it calls read the same trips.
    if (t_openPlans == 0)
        Decode();
    ++t_openPlans;
}

CIncumbentPlan::~CIncumbentPlan()
{
    // The members are destroyed after this body, so the count drops while the readers' lock is
    // still held.
    if (m_engine != nullptr)
        --t_openPlans;
}

void CIncumbentPlan::DecodeAgain()
{
    // Decodes at any nesting depth, unlike the constructor.
    if (m_gene != nullptr)
        Decode();
}

void CIncumbentPlan::Decode()
{
    DecodeInDetail(*m_engine, *m_gene);
}

const CWorkspaceTrips* CIncumbentPlan::Trips() const
{
    if (m_gene == nullptr || !m_gene->GetWorkspace())
        return nullptr;
    return &static_cast<const TEstructurasOptimizacionTrevantor&>(*m_gene->GetWorkspace()).trips;
}

const CTruckTrips* CIncumbentPlan::PairTrips(int row) const
{
    const CWorkspaceTrips* trips = Trips();
    if (trips == nullptr || row < 0 || row >= trips->GetPairCount())
        return nullptr;
    return trips->GetPairPlan(row);
}

bool CIncumbentPlan::TripInfo(int row, int trip, COrdersTripInfo& info) const
{
    const CTruckTrips* plan = PairTrips(row);
    const CTrip* current = plan && trip >= 0 ? plan->GetTrip(trip) : nullptr;
    // Trips() cannot be null here, because the plan was reached through it. `info` may have been
    // filled even when the answer is false.
    return current && current->GetTripInfo(info, Trips()->scope) && !info.rows.empty();
}

std::vector<COrdersTripInfo> CIncumbentPlan::TripsWithOrders(int row) const
{
    std::vector<COrdersTripInfo> trips;
    const CTruckTrips* plan = PairTrips(row);
    // Trips without orders are left out, so a position in the result is not a trip index: if trip
    // 1 of three is empty, the second entry is trip 2.
    for (int t = 0; plan && t < plan->GetTripCount(); ++t) {
        COrdersTripInfo info;
        if (TripInfo(row, t, info))
            trips.push_back(std::move(info));
    }
    return trips;
}

std::vector<int> CIncumbentPlan::PairOrders(int row, int trip, bool withCopies) const
{
    std::vector<int> orders;
    const CTruckTrips* plan = PairTrips(row);
    if (plan == nullptr)
        return orders;
    const int count = ModelContext().orders.GetSize();
    std::vector<int> references;
    for (int t = trip < 0 ? 0 : trip; t < plan->GetTripCount(); ++t) {
        references.clear();
        if (CTrip* current = plan->GetTrip(t))
            current->GetTripOrders(references, Trips()->scope);
        for (int reference : references) {
            // References from `count` up to twice `count` stand for partition copies: with 50
            // orders, 53 is the copy of order 3, and 100 or more is dropped.
            if (reference >= 0 && reference < count)
                AppendOnce(orders, reference);
            else if (withCopies && reference >= count && reference - count < count)
                AppendOnce(orders, reference - count);
        }
        // A single trip was asked for, so the loop ends after its first pass.
        if (trip >= 0)
            break;
    }
    return orders;
}

// ---- Pairs, orders and relation groups ----------------------------------------------------------

namespace assignment {

CLorryDriver* PairAt(int row)
{
    const CLorriesDrivers& pairs = Resources().pairs;
    return row >= 0 && row < pairs.GetSize() ? pairs[row] : nullptr;
}

COrder* OrderAt(int index)
{
    const COrders& orders = ModelContext().orders;
    return index >= 0 && index < orders.GetSize() ? orders[index] : nullptr;
}

bool IsServedOrLoadedInReality(const COrder& order)
{
    return order.plan.realTimeServed != 0 || order.plan.realTimeLoaded != 0;
}

void DeleteRealLoad(CLorryDriver& pair)
{
    CTrailer* trailer = pair.GetTrailer();
    if (trailer == nullptr)
        return;
    trailer->tanks.ClearInitialLines();
    trailer->tanks.GetWorkingLines().SetSize(0);
    trailer->realLoad = 0;
}

std::vector<int> RelationGroup(int order)
{
    std::vector<int> members;
    const COrder* member = OrderAt(order);
    const COrder* head = member ? OrderAt(member->plan.relatedOrderIndex) : nullptr;
    if (head == nullptr)
        return members;
    // The head's list is kept in the group's order, by relation position.
    for (unsigned listed : head->relatedOrders)
        if (OrderAt(static_cast<int>(listed)))
            AppendOnce(members, static_cast<int>(listed));
    // A list that does not name the order itself counts as no group, so a non-empty result holds
    // the order asked for and at least one other.
    if (members.size() < 2 || std::find(members.begin(), members.end(), order) == members.end())
        members.clear();
    return members;
}

std::vector<int> OrdersOfTrip(const COrdersTripInfo& info)
{
    std::vector<int> orders;
    for (const TOrderTripRow& row : info.rows)
        AppendOnce(orders, row.orderIndex);
    return orders;
}

} // namespace assignment
