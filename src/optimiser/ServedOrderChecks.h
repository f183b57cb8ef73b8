#pragma once

#include "optimiser/TripChecks.h"

class CLorryDriver;
class TEstructurasOptimizacionTrevantor;
struct COrderData;
struct TLocationData;

// The soft rules weighed once an order is served: relations between orders, the trip an order
// was planned for, customers that should not share a trip, far customers and the warehouses'
// minimum loads. Each adds to the workspace's totals and, in detail, explains itself on the
// stop where it happened.

// Reason codes a detail evaluation leaves on the vehicle.
inline constexpr int kReasonPlannedTrip = 11;
inline constexpr int kReasonRelation = 12;
inline constexpr int kReasonMinimumLoad = 13;

// The workspace's record of the order's relation group; null when it has none.
COrderData* RelationGroupOf(TEstructurasOptimizacionTrevantor& workspace, const COrder& order);

// The days a relation lets an order be served on, when planning by days; UnsetDay both when it
// sets none.
struct TRelationDays
{
    int32_t first;
    int32_t last;
};

// Before the order is served at clock: its relation group may hold it until the group's minute
// (clock moved), give it days to be served on, or, when it shares a place and time with another
// vehicle's member, count a broken rule or charge the minutes it comes late. An order of an
// indivisible group takes its group number.
void RelationGroupTiming(TCheckScope& scope, const COrder& order, int32_t& clock,
                         TRelationDays& days);
// The number of the order's indivisible group in this evaluation (0 none): found for its
// index, taken from the trip, or made when the trip's last order of its family belongs to
// another indivisible group, which the number then joins with the orders on board.
int32_t IndivisibleGroupNumber(TCheckScope& scope, const COrder& order);

// The relation group of the order served by pair (null: served by nobody) on vehicle (null: no
// vehicle) learns who serves it; a broken obligation is counted, a kept preference rewarded.
// The number of relations broken.
int RecordRelatedOrder(TEstructurasOptimizacionTrevantor& workspace, TCheckScope* vehicle,
                       const COrder& order, const CLorryDriver* pair);
// The relation bookkeeping of a served order: RecordRelatedOrder, then the group's time (the
// day when planning by days, else the clock) and one more order served.
void RecordServedRelation(TCheckScope& scope, const COrder& order);
// One broken relation: counted, the closeness the vehicle's last service earned taken back,
// and in detail written on the vehicle's last stop.
void BreakRelation(TEstructurasOptimizacionTrevantor& workspace, const COrder& order,
                   TCheckScope* vehicle);
// After a service: customers that should not share a trip with the reference or the previous
// order, a customer farther than the margin by amount, and an order served outside the trip it
// was planned for.
void ScoreServiceNeighbours(TCheckScope& scope, const COrder& order, bool served, float amount);
// With one warehouse per trip, each line on board below the warehouse's minimum product load.
void CheckWarehouseMinimumLoad(TCheckScope& scope, int warehouseIndex);
// True when the order can no longer be served in its date range, reaching location from where
// the vehicle stands; such an order is recorded as unserved in its relation group.
bool OrderPastDateRange(TCheckScope& scope, const COrder& order, const TLocationData& location);
// The trip number the relations and planned trips compare: the trips the vehicle opened.
int VehicleTripNumber(const TCheckScope& scope);
