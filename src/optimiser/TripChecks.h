#pragma once

#include "model/Orders.h"
#include "optimiser/PlanningProblem.h"
#include "optimiser/TravelMinutes.h"
#include "optimiser/TripAdmission.h"

#include <cstdint>
#include <span>

class COrder;
class COrderLines;
class CTruckOrderLines;
class CTruckTrips;
class TEstructurasOptimizacionTrevantor;
struct TLocationData;
struct TPlanningProblem;
struct TVehicleDay;

// What one admission decision works out once: the places that serve the orders it asks about
// (the order, the trip's last and reference orders), the vehicle staying where it is while the
// decision is taken, and how its travel minutes are adjusted; outside a decision nothing is
// kept.
struct TDecisionMemo
{
    static constexpr int kPlaces = 3;
    // Only the counts are set: no other entry is read before it is written.
    TDecisionMemo() noexcept {}
    bool active = false;
    bool travelAdjusted = true; // the time adjustments may change the legs' minutes
    int placeCount = 0;
    const COrder* placeOrders[kPlaces];
    int32_t places[kPlaces]; // sites of the problem, -1 none
};

// What every trip check reads: the run's problem, the workspace whose totals it adds to, the
// vehicle being decoded (its clock, node and lines), what is known of its trip, and the pair
// serving it.
// Texts are built only in a detail evaluation.
struct TCheckScope
{
    TCheckScope(const TPlanningProblem& runProblem,
                TEstructurasOptimizacionTrevantor& workspaceInUse, CTruckTrips& vehicleTrips,
                TTripAdmission& admission, TVehicleDay& vehicleDay, int row, bool inDetail)
        : problem(runProblem), workspace(workspaceInUse), trips(vehicleTrips), trip(admission),
          day(vehicleDay), pairRow(row), detail(inDetail)
    {
    }

    const TPlanningProblem& problem;
    TEstructurasOptimizacionTrevantor& workspace;
    CTruckTrips& trips;
    TTripAdmission& trip;
    TVehicleDay& day; // the relation rules charge lateness and freeze the delays
    int pairRow;
    bool detail;
    TDecisionMemo memo;
    // The order being served and its index: the decoding knows the index from its items, so
    // the checks need not read it from the order's object, several KB away from the last one.
    const COrder* servedObject = nullptr;
    int32_t servedIndex = -1;
};

// The index of an order of the decoding (a split piece's is its order's).
inline int32_t OrderIndexOf(const TCheckScope& scope, const COrder& order)
{
    return &order == scope.servedObject ? scope.servedIndex : order.plan.index;
}
// The problem's picture of an order of the decoding (of its order, for a split piece).
inline const TProblemOrder& PictureOf(const TCheckScope& scope, const COrder& order)
{
    return scope.problem.Order(OrderIndexOf(scope, order));
}

// The site of the warehouse that serves the order from the vehicle's node; -1 when none does.
int32_t ServingPlace(TCheckScope& scope, const COrder& order);
// The same with the order's picture at hand.
int32_t ServingPlace(TCheckScope& scope, const COrder& order, const TProblemOrder& picture);

// Each check answers true when the order must not join the vehicle's trip; a true answer leaves
// its warning pending on the trip (text only in detail), and some checks count a broken rule or
// add to the detour total even when they answer false.

// The day's sequence groups: an order whose sequence value falls behind what the trip has
// served breaks the order. previous may be null.
bool CheckOrdenDia(TCheckScope& scope, const COrder* previous, const COrder& order);
// The same with the trip's last order as the previous one.
bool CheckOrdenDiaLast(TCheckScope& scope, const COrder& order);
// Whether `later` may follow `earlier` by their own sequence values; nothing is counted or
// written.
bool SequenceAllows(const COrder& earlier, const COrder& later);

// Detours in minutes and then in kilometres, against the loading site of the order.
bool CheckRodeo(TCheckScope& scope, const COrder& order, const COrder* previous);
bool CheckRodeoTime(TCheckScope& scope, const COrder& order);
bool CheckRodeoDistance(TCheckScope& scope, const COrder& order);
// Travelling backwards: the planned tail of the trip against its alternative orderings.
bool CheckPatras(TCheckScope& scope, const COrder* previous, const COrder& order);
// A hint, while an order at servedNode is being served on the trip, for the legs the detour and
// backwards checks will read first when the order at comingNode is asked about next (the leg
// from servedNode to it is the serving's own hint): from it to servedNode, to the segment's
// first order, to the truck's bases, and from the order served before. Nothing is read or counted;
// only the legs of the enabled kilometre and backwards checks.
void PrefetchCheckLegs(const TTripAdmission& trip, int pairRow, int servedNode, int comingNode);
// False when neither the kilometre detours nor the backwards travel are checked for any pair:
// then PrefetchCheckLegs would never ask for a leg.
bool CheckLegsWorthFetching();
// The span from the trip's first service to this order's arrival against the orders' limits.
bool CheckTiempoViaje(TCheckScope& scope, const COrder& order);
// The detours, the backwards travel and the trip's span in that order, as CheckRodeo,
// CheckPatras and CheckTiempoViaje one after the other, the legs they share read once.
bool CheckTripLegs(TCheckScope& scope, const COrder* previous, const COrder& order);
// Incompatible product groups among the lines on board and the order's lines.
bool CheckProductos(TCheckScope& scope, const COrder& order);
// columns turns a line's incompatibility group into its place in the incompatibility table.
bool LinesShareIncompatibleGroup(const CTruckOrderLines& lines, const COrder& order,
                                 const std::vector<int32_t>& columns);
// The number of product-incompatibility groups; product checks need at least two.
int ProductIncompatibilityGroupCount();
// The lines name their incompatibility group in the list of every group the lines use, while
// the incompatibility table is laid out by the groups of the incompatible pairs: per line group,
// its place in the table (-1 for a group no pair names).
std::vector<int32_t> ProductGroupColumns();

// ---- Admission to the trip -------------------------------------------------------------------
// 1 when the order must start a new trip, 0 when it may join the vehicle's current one. The
// checks run in a fixed order and the first that fails decides.
int CanJoinTrip(TCheckScope& scope, const COrder& order);
// False when the non-combinable customers forbid second in a trip holding first (or any order
// on board); first may be null.
bool CanCombine(TCheckScope& scope, const COrder* first, const COrder& second);
// The trip's delivery and collection windows take the span of the place that serves the order:
// set at the trip's first customer (or with one order per customer), narrowed afterwards.
void SetTripWarehouseWindow(TCheckScope& scope, const COrder& order);
// What the trip learns from an order just served: its groups, class, last orders, customers,
// products, special codes, sequence values, windows and the day's lines.
void RecordAdmissionService(TCheckScope& scope, const COrder& order);

// How the last-trip rules look at lines: a warning pass marks the vehicle without counting
// broken rules; markLoaded counts the lines' groups as loaded for the next trip.
struct TLastTripCheck
{
    bool warningPass = false;
    bool markLoaded = false;
};
// Groups of the last trip that may not be followed by the lines (below the rule's minimum
// quantity, or at all): each hit marks the vehicle and, unless a warning pass, counts a broken
// rule. The hits.
int CheckLastTripIncompatibility(TCheckScope& scope, const CTruckOrderLines& lines,
                                 const TLastTripCheck& how);
int CheckLastTripIncompatibility(TCheckScope& scope, const COrderLines& lines,
                                 const TLastTripCheck& how);
// Lines whose last-unload group no hose of the trailer may take after the group it last
// unloaded (below the rule's minimum quantity, or at all): each hit marks the vehicle and
// counts a broken rule. The hits.
int CheckLastUnloadIncompatibility(TCheckScope& scope, const CTruckOrderLines& lines);
int CheckLastUnloadIncompatibility(TCheckScope& scope, const COrderLines& lines);
// The load warnings of a trip closing or loading again: with lines on board the last-trip
// rules are looked at without counting, and when they find nothing a detail evaluation notes
// the trip's load stops; without lines the last-unload rules and the last-trip rules count,
// and the last-trip groups on board become loaded.
void TripLoadWarnings(TCheckScope& scope, const CTruckOrderLines& lines);

// ---- The decoding's side of the admission ---------------------------------------------------
// The admission record of the vehicle of trips (by its pair row); the table grows to hold it.
TTripAdmission& AdmissionOf(TEstructurasOptimizacionTrevantor& workspace, const CTruckTrips& trips);
// Every vehicle's record back to an empty trip without warnings, and the legs forgotten: at
// the start of an evaluation.
void ResetAdmissions(TEstructurasOptimizacionTrevantor& workspace);
// The same for the vehicles of rows (valid rows) alone.
void ResetAdmissions(TEstructurasOptimizacionTrevantor& workspace, std::span<const int> rows);
// The admission record of a trip the vehicle opens, before its first order is served.
void StartAdmissionTrip(TCheckScope& scope);
// What becomes of the warnings of an order refused for the open trip: forgotten, as it opens a
// trip of its own, or kept for its stop when it is forced into this one anyway.
enum class ERefusedJoin
{
    ForgetWarnings,
    KeepWarnings
};
// 1 when the order must close the vehicle's open trip and start a new one, 0 when it may join
// it; an accepted order's detour penalty joins the extra penalties.
int DecideTripJoin(TCheckScope& scope, const COrder& order, ERefusedJoin refused);
// Whether the admission checks refuse the order, leaving totals and warnings as they were.
bool AdmissionRefuses(TCheckScope& scope, const COrder& order);
// Whether the order being served opened the vehicle's trip.
enum class ETripOpened
{
    No,
    Yes
};
// After the order was served: the trip's admission record learns from it and, in detail, the
// pending warning goes on its stop.
void RecordAdmission(TCheckScope& scope, const COrder& order, ETripOpened opened);
// Detail only: the last stop of the last trip becomes a stop of that type. A stop that serves
// an order names it; a warehouse stop names it only point to point or with one warehouse per
// trip (which it then names too); any other stop names none.
void SetLastStopPoint(CTruckTrips& trips, int type, const COrder* order);
// The served order's lines against what the trailer last unloaded and the last trip carried;
// each hit counts a broken rule.
void CheckTripIncompatibilities(TCheckScope& scope, const COrder& order);
// An order that may stay unserved and would reach its place only after its last day.
bool PastDateRange(TCheckScope& scope, const COrder& order);

// A broken rule counts in every evaluation; its text only in detail.
void CountBrokenRule(TCheckScope& scope);
// Appends the text and "\r\n" to the pending warning with the kind bits and, when not 0, the
// reason code. Callers build the text only in detail.
void AddPendingWarning(TCheckScope& scope, const std::string& text, uint32_t flags, int reason);
