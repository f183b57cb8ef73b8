#pragma once

#include "model/TimeWindow.h"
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
// The same for an order of the decoding, read from its picture.
COrderData* RelationGroupOf(const TCheckScope& scope, const COrder& order);

// The days a relation lets an order be served on, when planning by days; UnsetDay both when it
// sets none.
struct TRelationDays
{
    int32_t first;
    int32_t last;
};

// What the order's relation group says of serving it at a clock, found without changing
// anything, so that a check may ask as often as it likes; RecordRelationTiming applies it once.
struct TRelationTiming
{
    int32_t clock = 0; // the group's minute the order waits for, else the clock
    TRelationDays days{UnsetDay, UnsetDay}; // planning by days, the days allowed
    int32_t lateMinutes = 0;  // an indivisible group's meeting minute already passed by this much
    bool placeTaken = false;  // another vehicle's member holds the place at that time
    bool takesNumber = false; // the order takes its indivisible group's number when recorded
};

// Before the order is served at clock: its relation group may hold it until the group's minute
// (clock moved), give it days to be served on, or, when it shares a place and time with another
// vehicle's member, count a broken rule or charge the minutes it comes late. An order of an
// indivisible group takes its group number. RelationTimingAt, then RecordRelationTiming.
void RelationGroupTiming(TCheckScope& scope, const COrder& order, int32_t& clock,
                         TRelationDays& days);
TRelationTiming RelationTimingAt(TCheckScope& scope, const COrder& order, int32_t clock);
void RecordRelationTiming(TCheckScope& scope, const COrder& order, const TRelationTiming& timing);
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
// With relations kept apart at their places ("RelacionadosNoCoincidentesEnCliente" 2, 3 or 5
// for a collection, 4 or 5 for a delivery), whether the served orders' minutes follow the
// waits of this order.
bool ServedMinutesMove(const COrder& order);
// A departure from minute `from` moved later by delay, for a wait at order's customer, moves
// the minutes the vehicle's orders were served at since.
void DelayServedMinutes(TCheckScope& scope, const COrder& order, int32_t from, int32_t delay);
// A wait at the warehouse of order: every order the vehicle served blocks its relation group's
// slots again, as its service did, at its minute moved by the wait; with
// "MismoPedidoMismaHora" a piece of a split order records that minute for its order.
void BlockServedRelationsAfterWait(TCheckScope& scope, const COrder& order, int32_t wait);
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
