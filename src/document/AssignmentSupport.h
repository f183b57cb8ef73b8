#pragma once

// What the planner's assignment commands share: the incumbent's plan as one command reads it,
// the pairs and orders by index, and relation groups.

#include "model/Trip.h"
#include "model/TruckTrips.h"

#include <mutex>
#include <string>
#include <vector>

class CLorryDriver;
class COrder;
class CTrevantorEngine;
class TGen;

// The incumbent of the running search as one assignment command reads it: the engine's readers'
// lock held for the object's life, the incumbent decoded in detail by the outermost reader only,
// so that a command reads one plan from start to end while it writes assignments (which a new
// decoding would follow). Without an engine there is no plan.
class CIncumbentPlan
{
  public:
    CIncumbentPlan(CTrevantorEngine* engine, const char* caller);
    ~CIncumbentPlan();
    CIncumbentPlan(const CIncumbentPlan&) = delete;
    CIncumbentPlan& operator=(const CIncumbentPlan&) = delete;

    // Decodes the incumbent in detail again (its trips follow the assignments written so far).
    void DecodeAgain();

    // Null without an engine.
    TGen* Gene() const { return m_gene; }
    // The trips of the pair at `row`; null without an engine or for no pair.
    const CTruckTrips* PairTrips(int row) const;
    // Trip `trip` of the pair as trip information; false when it has none or no order stops.
    bool TripInfo(int row, int trip, COrdersTripInfo& info) const;
    // Every trip of the pair that serves orders, in trip order.
    std::vector<COrdersTripInfo> TripsWithOrders(int row) const;
    // The orders of the pair's trips (`trip` < 0: every trip) in trip order, each once. A
    // partition copy stands for its order when `withCopies`, else it is left out.
    std::vector<int> PairOrders(int row, int trip, bool withCopies) const;

  private:
    void Decode();
    const CWorkspaceTrips* Trips() const;

    CTrevantorEngine* m_engine;
    std::unique_lock<std::recursive_mutex> m_readers;
    TGen* m_gene = nullptr;
};

namespace assignment {

// The pair at `row`, null outside the list.
CLorryDriver* PairAt(int row);
// The order at `index`, null outside the list.
COrder* OrderAt(int index);

bool IsServedOrLoadedInReality(const COrder& order);

// The vehicle forgets what it carried in reality: its trailer's real-time load entries.
void DeleteRealLoad(CLorryDriver& pair);

// The members of the order's relation group, its first member first; empty when the order
// belongs to no group of two or more.
std::vector<int> RelationGroup(int order);

// The orders of the trip information in trip order, each once.
std::vector<int> OrdersOfTrip(const COrdersTripInfo& info);

} // namespace assignment
