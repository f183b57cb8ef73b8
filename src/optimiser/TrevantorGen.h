#pragma once

#include "KLV/Gen.h"
#include "model/TimeWindow.h"
#include "optimiser/CostTotals.h"
#include "optimiser/EstructurasOptimizacionTrevantor.h"
#include "optimiser/TravelMinutes.h"
#include "optimiser/VehicleDay.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

class CDateTable;
class CDlgCheapest;
class COrder;
class CTimeTable;
class CTruckTrips;
struct TLocationData;
struct TInsertionGenes;

// The planning gene. An item below the pair count L names a pair row (a vehicle separator);
// an item from L on names order item - L, an index from the order count N on naming a split
// piece of the workspace. Evaluate decodes the items into vehicles and trips in the gene's
// workspace and weighs the totals into the cost.
// The minutes of a driver's day the costs weigh; negative extras are none.
struct TWorkingTimes
{
    int32_t work = 0;
    int32_t breaks = 0;
    int32_t pastEnd = 0; // beyond the end of the driver's working window
    int32_t extraWork = 0;
    int32_t extraDriving = 0;
    int32_t extraWorkWithBreaks = 0;
};

// How CTrevantorGen::TravelTo drives a leg. An untimed leg to a service takes no driving
// minutes; fixedMinutes (from 0) time it instead of the matrix; noRules keeps the multi-day
// driving rules out; order is the order served (or returned from) at the destination, at the
// problem's place servicePlace when the leg ends at its customer (-1 otherwise).
struct TLegOptions
{
    bool untimed = false;
    int fixedMinutes = -1;
    bool noRules = false;
    const COrder* order = nullptr;
    int32_t servicePlace = -1;
};

// How CTrevantorGen::CloseTrip closes a trip. The vehicle's last close of the plan counts its
// end minutes over several days; noRules keeps the driving rules off the way home; the truck
// is freed for another driver from the return unless the trip served nobody; toEndBase drives
// home to the truck's end base.
struct TTripClose
{
    bool lastOfPlan = false;
    bool noRules = true;
    bool freesTruck = true;
    bool toEndBase = false;
};

// How CTrevantorGen::VisitWarehouse visits. dayCheck lets the order change the driver's day
// first (not with noRules); untimed and noRules pass to the leg; load stops to load even for a
// collection; unloadOnly only unloads: no loading minutes or dock, the day's capacity left as
// it is, and never skipped as a preloaded first load.
struct TWarehouseVisit
{
    bool dayCheck = false;
    bool untimed = false;
    bool noRules = false;
    bool load = false;
    bool unloadOnly = false;
};

// How CTrevantorGen::ServeOrder serves. forced (the baseline's fixed orders only) puts the order
// where the planner did, joining the open trip even against the decision; newTrip opens a new
// trip for it instead of asking the decision.
struct TServe
{
    bool forced = false;
    bool newTrip = false;
};

// How CTrevantorGen::SleepUntilDay sleeps: beforeLastStop places the night before the trip's
// last stop; outOfHome is a night away from home: the driver's night cost is charged, the night
// counts as out of home and the trip stays open.
struct TSleep
{
    bool beforeLastStop = false;
    bool outOfHome = false;
};

// Where the wait for a window stands: the gap the vehicle waits before serving, the wait and
// slack the window's service start found and its status (a ServiceStartResult), the days the
// service may fall on (UnsetDay: any) and the week's day.
struct TWindowTiming
{
    int32_t gap = 0;
    int32_t wait = 0;
    int32_t slack = 0;
    int status = 0;
    int32_t firstDay = UnsetDay;
    int32_t lastDay = UnsetDay;
    int weekDay = 1;
};

class CTrevantorGen : public TGen
{
  public:
    // A gene with a workspace of its own, outside any engine.
    CTrevantorGen();
    // A gene of engine: a new workspace when given one, else the engine's first thread's.
    CTrevantorGen(IGenEngine* engine, int length,
                  std::shared_ptr<TEstructurasOptimizacion> workspace);

    std::shared_ptr<TEstructurasOptimizacion> NuevaEstructura() override;

    // ---- The framework's operations (GeneFramework.cpp) ------------------------------------
    // The usable separators, the plannable orders and their split pieces in a random order
    // drawn from the stream in use, then repaired and costed.
    void Azar() override;
    // Separators, plannable orders and the split pieces of the random pool, none twice.
    bool EsValido() const override;
    void Repara() override { RecolocaPedidos(3); }
    // The decoding tables again, sized to the current orders and pairs.
    void Reinicia() override;
    // The local search's move filters: with "ApuraHorarioFactoriaHastaElFinal" an order only
    // lands beside an order whose time table overlaps its own; over several days ("SchedulingTime"
    // 1) an interchange must keep the dates in order.
    bool AceptaInsercion(int from, int to) const override;
    bool AceptaIntercambio(int i, int j) const override;
    // Makes the sequence admissible: orders a block may not serve go to the block of their
    // pair, groups bound to one truck are kept together, and with shifts blocks move to the
    // front or the back. passes more passes are run while a group's pair rejects a member.
    void RecolocaPedidos(int passes);

    // Set when the fictitious pairs' trips are to be sorted (SortTripsByStartTime).
    bool tripsToSort = false;

    // ---- Construction by cheapest insertion (CCheapestInsertion) -----------------------------
    // Random in drip mode or when the population asks for random first genes, else by
    // cheapest insertion.
    void FabricaGenMejor() override;
    void CheapestInsertion() override;
    // Set while the gene is built: the pairs' fixed cost weighs 0 (or a hundredth of itself
    // with "UsarCosteForResourceUsedComoMinimo"), so that the first orders spread over the
    // fleet.
    int constructionMark = 0;

    // ---- Decoding tables, rebuilt by Reinicia and filled by RecolocaPedidos ----------------
    struct TMovedOrder
    {
        int order = -1;    // order index
        int position = -1; // its position in the sequence
    };
    std::vector<TMovedOrder> movedOrders;
    std::vector<int> groupRows;   // per group head order: the pair row holding it, -1 none
    std::vector<int> blockStarts; // per pair row: its separator's position, -1 absent
    std::vector<int> blockEnds;   // per pair row: its block's last position, then its follower
    std::vector<int> rowsInOrder; // pair rows in the order their separators appear
    // Frees the decoding tables above and empties the workspace's tables, sizes kept.
    void ResetGeneWorkspace();
    // Mode 0 is the detail evaluation that leaves trips, stops and the unassigned list for the
    // views; any other mode only costs.
    float Evaluate(int mode) override;
    // Evaluate in its three steps, so that a decoding may go on from another gene's state:
    // the workspace at its start; the items on from where the decoding stands, reading none
    // from stop on (it may stop a little before, inside a vehicle's block or ahead of a driver
    // waiting for a lorry), to the end and the last block's close when stop lies past the
    // items; the close of every vehicle and the cost.
    static constexpr int kToTheEnd = std::numeric_limits<int>::max();
    void BeginDecoding(int mode);
    void DecodeUntil(int stop = kToTheEnd);
    float FinishDecoding();
    // Takes over the state of source's cost-only decoding, stopped by DecodeUntil where the
    // items it read are this gene's too; false (nothing taken) when it cannot be copied or when
    // source looked at items from its stop on.
    bool ResumeDecodingFrom(const CTrevantorGen& source);
    // A cost-only evaluation that goes on from where source's decoding stands (as
    // ResumeDecodingFrom), or from the start when that state cannot be taken over.
    float EvaluateCostFrom(const CTrevantorGen& source);

    // ---- Decoding steps ---------------------------------------------------------------------
    // A vehicle's block from its separator at position: opened, then its items up to stop;
    // false while it is still open.
    void OpenVehicleBlock();
    bool ContinueVehicleBlock(int stop);
    // While the order at position is served, the caches fetch the leg from it to the next
    // item's order and the legs the trip checks will read for that order (read below stop
    // only); only on plans whose matrix leaves the caches, where it saves more than it costs.
    void PrefetchAhead(const COrder& order, int stop, const CTruckTrips& trips, int vehicle) const;
    // When a vehicle's block opens, the caches fetch its orders' first lines, the legs between
    // them and the next vehicle's load state and pair all at once (read below stop only), so
    // that their misses overlap instead of coming one per order.
    void PrefetchBlockOrders() const;
    // The driver of trips takes (or resumes) the vehicle of pair row vehicle.
    void StartVehicle(CTruckTrips& trips, int vehicle, int count);
    void HandleLooseOrder(int item, int vehicle);
    // Slots name an order, or from the order count on a split piece (OrderAtSlot).
    void ServeOnDefaultPair(int slot, int vehicle);
    // 1 when the order is left unserved here.
    int DeferRelatedOrder(int order);
    // Serves the order on vehicle; 1 when it opened a new trip. A served order is one leg from
    // the vehicle's node and a stop there.
    int ServeOrder(int slot, int homeRow, CTruckTrips& trips, int& vehicle, TServe how = {})
    {
        // Only the baseline forces its orders: the decoding's serving carries none of it.
        const int newTrip = how.newTrip ? 1 : 0;
        return how.forced ? ServeOrderSteps<true>(slot, homeRow, trips, vehicle, newTrip)
                          : ServeOrderSteps<false>(slot, homeRow, trips, vehicle, newTrip);
    }
    // ServeOrder's result for an order left unserved, after it opened a trip or not.
    int NotServed(CTruckTrips& trips, bool opened);
    // The new-trip decision's code for an order forced into the open trip unless newTrip.
    int ForcedDecisionCode(CTruckTrips& trips, int vehicle, const COrder& order, int newTrip);
    // In detail, a fixed order forced into a trip the decision would not let it join marks the
    // vehicle and its stop as badly assigned, with a line saying why when nothing else does.
    void WarnForcedJoin(CTruckTrips& trips, int homeRow, const COrder& order);
    // With stocks controlled: the served order's lines leave the stock of the warehouse its
    // trip loaded at; without one holding them, in detail, an order without a warehouse of
    // its own marks the vehicle and its stop as badly assigned.
    void TakeOrderStock(CTruckTrips& trips, const COrder& order);
    // Closes the open trip with its return leg to the base.
    void CloseTrip(CTruckTrips& trips, int vehicle, const TTripClose& how = {});
    // The collection still on board is unloaded at the warehouse that serves it (the truck's
    // base without one), late when it had to be unloaded the day it was collected, and a round
    // trip drives back to its customer. closing (a trip's close or a night's) makes the unload
    // the point a later vehicle change starts from.
    void UnloadLastCollection(CTruckTrips& trips, int vehicle, bool closing);
    void CloseAllVehicles();
    // What becomes of the baseline's workspace: with store it becomes the program-wide plan
    // state (the problem is pictured again first), with resetWorkspace it is emptied afterwards.
    struct TBaseline
    {
        bool store = false;
        bool resetWorkspace = false;
    };
    // The baseline of every evaluation: the workspace reset, the pre-assigned orders served as
    // fixed trips on their pairs (their places renumbered 1, 2, 3 ... per trip), real-time
    // loaded pools fixed and taken out of the search.
    void CalculateAssigned(const TBaseline& how);
    void CalculateAssigned() { CalculateAssigned(TBaseline{}); }
    // What a detail evaluation leaves for the views once decoded.
    void FinishPlanState();
    // The workspace's totals weighed into grossCost and bonus; the cost.
    float ComputeCost();

    TEstructurasOptimizacionTrevantor& Workspace() const
    {
        return *static_cast<TEstructurasOptimizacionTrevantor*>(GetWorkspaceInUse());
    }

    // ---- Travel, days and driving rules (Travel.cpp) ------------------------------------------
    // The vehicle of trips is driven by the pair at row vehicle. Times are minutes from the
    // planning day's 00:00.
    // Inline: every step of a leg asks for it.
    [[gnu::always_inline]] TVehicleDay& Day(const CTruckTrips& trips) const
    {
        std::vector<TVehicleDay>& days = Workspace().vehicleDays;
        const auto row = static_cast<std::size_t>(std::max(trips.loadState.pairRow, 0));
        if (row >= days.size()) [[unlikely]]
            return GrowVehicleDays(row);
        return days[row];
    }
    // Out of line, so that Day's usual path stays small enough to inline.
    [[gnu::cold, gnu::noinline]] TVehicleDay& GrowVehicleDays(std::size_t row) const
    {
        std::vector<TVehicleDay>& days = Workspace().vehicleDays;
        days.resize(row + 1);
        return days[row];
    }
    // Appends a stop of that type at the clock (or at time when set) to the last trip, in a
    // detail evaluation; its index, -1 in cost-only mode.
    int AddStopPoint(CTruckTrips& trips, int vehicle, int order, int type, int32_t time);
    // One leg to destination: walks or parks, applies the driving rules, charges km and money.
    // The km and minutes driven.
    TTravel TravelTo(const TLocationData& destination, CTruckTrips& trips, int vehicle,
                     const TLegOptions& options = {});
    // The leg's minutes on the driver's clock: its driving, the rest it needs and, to a later
    // line's customer, the gap to its window.
    // Inline, as ChargeLegKm: steps of every leg.
    [[gnu::always_inline]] inline void DriveLegMinutes(CTruckTrips& trips, int vehicle,
                                                       const TLegOptions& options, int lines,
                                                       bool flies, int& minutes);
    // The money of km driven; the first km of the vehicle's plan cost more.
    [[gnu::always_inline]] inline void ChargeLegKm(CTruckTrips& trips, int vehicle, float km,
                                                   bool firstKm);
    void StartDay(CTruckTrips& trips, int vehicle);
    // Sleeps until the driver's start on day (from the planning day); the minutes slept.
    int SleepUntilDay(CTruckTrips& trips, int vehicle, int day, TSleep how = {});
    // Cuts a leg to destinationNode that does not fit in today's driving and working limits
    // over several days; legMinutes keeps what is driven on the day of arrival.
    void ApplyDrivingRules(CTruckTrips& trips, int vehicle, int& legMinutes, int destinationNode,
                           const COrder* order);
    void CountDrivingRest(CTruckTrips& trips, int minutes);
    void ReturnToDepot(CTruckTrips& trips, int vehicle);

    // ---- Serving at the customer and scoring (ServeAtCustomer.cpp) ---------------------------
    // The order's stop: the leg, the wait, the service and its scores; with returning, the
    // leg back to where the goods came from. reference is the minute a fixed leg is timed from
    // (-1 none) and becomes the stop's last window end. 1 when served.
    // With a line (customers per line) the stop is that line's: its customer, its quantities.
    int ServeAtCustomer(CTruckTrips& trips, int vehicle, const COrder& order, int& reference,
                        bool returning, const COrderLine* line = nullptr);
    int ServiceMinutes(const CTruckTrips& trips, int vehicle, const COrder& order,
                       const TLocationData& location, const COrderLine* line = nullptr);
    void ServeQuantities(CTruckTrips& trips, int vehicle, const COrder& order,
                         const TLocationData& location, bool returning,
                         const COrderLine* line = nullptr);
    // A leg driven empty: a fictitious pair's km are taken back unless they count, any other's
    // count as empty km.
    void AccountEmptyLeg(CTruckTrips& trips, int vehicle, float km);
    // Sizes and zeroes the special-code counters when their penalty is on.
    void ResetSpecialCodeCounts();

    // ---- Orders whose lines name their own customers (LineRoute.cpp) ------------------------
    // The stops of an order served line by line: every line's customer in turn, or in a
    // cost-only evaluation outside plans by days the first line and then the order's measured
    // line route at once. 0 when the first line could not be served.
    int ServeOrderLines(CTruckTrips& trips, int vehicle, int homeRow, const COrder& order,
                        int& reference);
    // The figures of the order's measured line route, added as if its later lines were served.
    void AddLineRouteFigures(CTruckTrips& trips, int vehicle, int homeRow, const COrder& order);
    // On the pair at row, from start, outside any engine's plan: lines placed one by one after
    // the first, up to the first without a node; figures takes what they added.
    void MeasureLineRoute(const COrder& order, const COrderLines& lines, int row, int32_t start,
                          TLineRouteFigures& figures);

    // ---- Waiting for time windows (WaitForWindow.cpp) ----------------------------------------
    // How the gap before place's window is spent: a later departure, a lunch, a later day or a
    // plain wait; then the lateness. fixedTime is the order's fixed window there (unset: none);
    // the bounds narrow the windows (-1 none); with dayChanged a night slept here is not
    // charged.
    void WaitForWindow(CTruckTrips& trips, int vehicle, const COrder& order,
                       const TLocationData& place, const CTimeWindow& fixedTime, bool atWarehouse,
                       bool dayChanged, int32_t lowerBound, int32_t upperBound);
    void WaitForWindowDays(CTruckTrips& trips, int vehicle, const COrder& order,
                           const TLocationData& place, const CTimeWindow& fixedTime,
                           bool atWarehouse, bool dayChanged, int32_t lowerBound,
                           int32_t upperBound);
    // The order's relation group before its window: the minutes it moves the service (negative:
    // the group's minute passed, that much late), taken from the slacks, and the days it allows.
    // Inline, as the other steps of WaitForWindow: every stop asks for them.
    [[gnu::always_inline]] inline int32_t RelationBeforeWindow(CTruckTrips& trips, int vehicle,
                                                               const COrder& order,
                                                               bool atWarehouse,
                                                               TWindowTiming& timing);
    // The table's service start after the gap; a window on a later day is slept to, a few
    // days at most.
    [[gnu::always_inline]] inline void FindServiceStart(CTruckTrips& trips, int vehicle,
                                                        const CTimeTable& table, int32_t lowerBound,
                                                        int32_t upperBound, bool dayChanged,
                                                        TWindowTiming& timing);
    // A lorry-driver without a place on the clock's day: gap reaches the order's first opening
    // on the first day booked.
    void BookAvailableDay(CTruckTrips& trips, int vehicle, const COrder& order, int32_t& gap);
    // A wait of gap minutes at the place: a lunch inside it, a later departure that absorbs
    // it, lateness for what nothing absorbs, and the stops that show it.
    [[gnu::always_inline]] inline void
    SpendWait(CTruckTrips& trips, int vehicle, const COrder& order, bool atWarehouse, int32_t& gap);
    // The departure (or the stops within the trip) moves later by what the slacks absorb of
    // the gap; the minutes absorbed. restaged takes the minutes a scheduled loading moved back.
    [[gnu::always_inline]] inline int32_t DelayForWait(CTruckTrips& trips, int vehicle,
                                                       const COrder& order, bool atWarehouse,
                                                       int32_t gap, int32_t& restaged);
    // The least time any order stop of trip from position may still move before its window
    // closes, at most limit.
    static int32_t MinimumSlack(const CTrip& trip, int from, int32_t limit);
    // Shifts the stops of trip from position on by minutes, except lunches and the stop being
    // served (the last).
    static void DelayStops(CTrip& trip, int from, int32_t minutes);
    // The same from after the trip's last night.
    void DelayStopsFrom(CTruckTrips& trips, int32_t minutes);
    // A WaitingForOpen stop at position from minute, or the night just before it lengthened; 1
    // when either happened.
    int AddWaitingStop(CTruckTrips& trips, int position, int32_t minute, int32_t minutes);

    // ---- Trip segments and fares (SegmentClosing.cpp) ----------------------------------------
    // What a served order adds to the segment the next warehouse (or the trip's close) ends:
    // its quantity, the first leg's km, the fare's inputs.
    void RecordSegmentService(CTruckTrips& trips, const COrder& order, float legKm);
    // The costs of the segment: its fare, the weight by tonne, efficiency, fill and different
    // products; returning when the vehicle heads home. Starts the next segment.
    void CloseTripSegment(CTruckTrips& trips, int vehicle, const COrder* order, bool returning,
                          int warehouse);

    // ---- Closing a trip (TripClosing.cpp) -----------------------------------------------------
    // The leg home of a vehicle that served customers, when vehicles return to their base: to
    // the end base with toEndBase, driven empty.
    void DriveHome(CTruckTrips& trips, int vehicle, const TTripClose& how);
    // Two nights out in a row are penalised; the night's mark moves to the previous night.
    void CountNightsOut(CTruckTrips& trips);

    // ---- Driver working time and day costs (DriverDay.cpp) -----------------------------------
    // The working, break and extra minutes of the vehicle's day as it stands at the clock.
    TWorkingTimes ComputeWorkingTimes(const CTruckTrips& trips, int vehicle) const;
    // Pay, penalties and equalisation of the day being closed; final marks the vehicle's last
    // close, which also weighs its trip count and its whole plan.
    void DriverDayCosts(CTruckTrips& trips, int vehicle, bool final);
    // Resource use, breakfast, lunch, dinner and nights of the vehicle's last day.
    void MealAndNightCosts(CTruckTrips& trips, int vehicle);
    // Charges cost for a meal gap gapStart..gapEnd (minutes of day) the day spanned without a
    // break inside it; true when charged.
    bool ChargeMeal(CTruckTrips& trips, int vehicle, int gapStart, int gapEnd, float cost);
    // The compulsory rest of a leg of minutes: the leg grows by the rest, which is returned.
    // minimumRest asks at least "MinMinutesToBeRest".
    int InsertRest(CTruckTrips& trips, int vehicle, int& minutes, bool minimumRest);
    // Before an order whose lines name their own customers: the rest the legs to them need.
    void RestBeforeLineCustomers(CTruckTrips& trips, int vehicle, const COrder& order);
    // The vehicle's day closed for good: its empty last trip dropped, its day costs, then
    // meals, nights and resource use.
    void CloseVehicleDay(CTruckTrips& trips, int vehicle);
    // At the final close: a vehicle change that served nobody is undone (clock and truck) and
    // a last trip counted but unused is uncounted (detail: a trip of depot stops only removed).
    void DropEmptyLastTrip(CTruckTrips& trips, int vehicle);

    // ---- Day changes, lunch and cleaning (DayChanges.cpp) ------------------------------------
    // The order's customer closed on the clock's day: the clock moves to its next open day at
    // the order's first window; true when it moved.
    bool CustomerDayOff(CTruckTrips& trips, int vehicle, const COrder& order);
    // The driver off on the clock's day: another driver of the lorry takes the day, else the
    // vehicle sleeps until the driver's next working day; true when the day changed.
    bool DriverDayOff(CTruckTrips& trips, int vehicle);
    // Before an order is served, with planning by days: the day the customer and the rests
    // allow. NextDayStart's result, with bit 1 set when the day changed. A changed day ends the
    // trip and the order goes on in one opened the new morning, which, with mayLoad, loads
    // again when the new-trip decision asks for it.
    int DayChangeForOrder(CTruckTrips& trips, int vehicle, const COrder* order,
                          bool mayLoad = false);
    // The customer's day off of order moves the clock to another day: the trip then ends and
    // the driver sleeps until that day (true); a move within the day is undone.
    bool CustomerDayOffEndsDay(CTruckTrips& trips, int vehicle, const COrder& order);
    // After the trip closed for a night or a lunch at the base, the order being served goes on
    // in a new trip opened at the clock, whose close drives the vehicle home.
    void OpenTripAfterBreak(CTruckTrips& trips, int vehicle, const COrder& order);
    // A break at the base: the open trip closes there and the order goes on in a new one.
    // Returns the leg from there to place; the km beyond directKm go to kmOut when given,
    // else they are charged.
    TTravel RestartFromBase(CTruckTrips& trips, int vehicle, const COrder* order,
                            const TLocationData& place, float directKm, float* kmOut);
    // A wait too long for the slacks is spent at the base when it counts as a rest there:
    // the leg to place is driven again from the base. Returns the wait left at place.
    int32_t CutWaitAtBase(CTruckTrips& trips, int vehicle, const COrder& order,
                          const TLocationData& place, int32_t rest, int32_t wait);
    // Breakfast, then lunch on the way of minutes ahead (a leg, or a wait with inWait) at place
    // (null: where the vehicle is). kmOut, when given, takes the km a lunch at the base adds
    // instead of charging them. 1 when the lunch was taken.
    int TakeLunch(CTruckTrips& trips, int vehicle, int& minutes, bool forced = false,
                  const TLocationData* place = nullptr, float* kmOut = nullptr, bool inWait = false,
                  const COrder* order = nullptr);
    bool LunchApplies(const CTruckTrips& trips, int vehicle, int minutes, bool forced) const;
    // Where to eat: 1 on the way to place, 2 at the truck's base; stayAwayCost is what eating
    // away costs beyond the legs (0 always eats at the base).
    int LunchPlaceChoice(int currentNode, const TLocationData& place, int vehicle, int32_t clock,
                         float stayAwayCost) const;
    void ChargeCleaning(CTruckTrips& trips);
    // The plan's fixed start minute; the lunch counts as taken when the driver has one.
    void SetClockAndStop(CTruckTrips& trips, int vehicle, int32_t minute);

    // ---- Driver time slots and sweeper crews (DriverSlots.cpp) -------------------------------
    // After a served order or a trip's close: with sweepers the driver and the crew are busy
    // from tripStart to the clock; planning by days with days off, the pair driving the driver
    // on the clock's day is recorded.
    void MarkDriverOccupancy(CTruckTrips& trips, int vehicle, int32_t tripStart);
    // The crew of a sweeper trip before an order: it may send the driver back to his own
    // vehicle, make the order open a trip (decision 1) and move the clock past busy slots. True
    // when it placed a crew member.
    bool SweeperCrewStep(const COrder& order, int homeRow, CTruckTrips& trips, int& vehicle,
                         int& decision, int decisionCode);
    // A driver for the sweeper's crew from the candidates; -1 none.
    int FindCrewDriver(CTruckTrips& trips, int vehicle);
    // Empty crews and the candidate drivers, when the plan has sweepers.
    void ResetSweeperCrews();
    TSweeperCrew& CrewOf(const CTruckTrips& trips) const;

    // ---- Warehouse visits and loading (WarehouseVisit.cpp) -----------------------------------
    // The new-trip decision for order: 0 it joins the current trip, 1 a new trip with a
    // warehouse visit, 3 the same on a sweeper platform that does not fit it, 2 and 4 from the
    // capacity check.
    int NeedsWarehouseVisit(CTruckTrips& trips, int vehicle, const COrder& order);
    // The same decision asked again, once the trip closed for a night: it counts, charges and
    // warns of nothing and puts nothing on board (the quantities alone answer for the load).
    int NewTripDecision(CTruckTrips& trips, int vehicle, const COrder& order);
    // Unloads a pending collection, then loads for order at its warehouse; the problem's site
    // visited, -1 when stocks leave the order unserved.
    int32_t GoToWarehouseAndLoad(CTruckTrips& trips, int vehicle, const COrder& order);
    // The visit to the problem's site: a trip start, the leg, a Load or Unload stop, the wait and
    // the loading time.
    void VisitWarehouse(CTruckTrips& trips, int vehicle, int32_t site, const COrder& order,
                        const TWarehouseVisit& how);
    // The minutes of the load (or unload) at the site, added to the clock.
    int LoadingMinutes(CTruckTrips& trips, int vehicle, int32_t site, const COrder& order,
                       bool unload, bool skip);
    // The first order of a day that is a collection, or a pre-assigned order opening early,
    // lets the vehicle leave earlier by up to the parameter's minutes.
    void AdvanceFirstDeparture(CTruckTrips& trips, int vehicle, const COrder& order);
    // A load that fits only without the lead-compartment preference breaks a rule once per
    // vehicle; the mark goes when the vehicle's next order does not.
    void MarkLeadCompartmentRule(CTruckTrips& trips, bool broken);
    // Closes the segment before a new trip; a fictitious vehicle restarts from its base.
    void StartTrip(CTruckTrips& trips, int vehicle, const COrder* order);
    // Books a dock of the order's warehouse for a loading of duration from start plus wait;
    // wait grows by the delay until one is free, which is returned.
    int BookDock(int32_t start, int32_t& wait, const COrder& order, float quantity, int duration);
    // Closes the trip, sleeps until day and loads for order then; false when the visit found
    // no warehouse with stock for it.
    bool SleepThenLoad(CTruckTrips& trips, int vehicle, const COrder& order, int dayNumber);
    // Once the trip closed for a night or a lunch at the base: the order's warehouse visit, when
    // a warehouse of its own or the new-trip decision asked again asks for one; false when the
    // visit found no warehouse with stock for it.
    bool LoadAgain(CTruckTrips& trips, int vehicle, const COrder& order);
    // A collection loaded and carried on like a delivery, without an unload in between.
    bool CarryCollection(CTruckTrips& trips, const COrder& order);
    // The orders after the current item on this vehicle can all be served the order's day and
    // load where it does.
    bool CollectionLookAhead(CTruckTrips& trips, const COrder& order);

    // ---- The end of a working day before an order (DayEnd.cpp) -------------------------------
    // Planning by days: ends the day first (the trip closed, the night slept until the next day
    // the driver and the customer both allow) when serving order today would pass the driver's
    // window, his working or driving maximum, the week's rest, the order's last day or its
    // customer's closing. 1 when the day ended.
    int NextDayStart(CTruckTrips& trips, int vehicle, const COrder* order);

    // ---- Admission to the trip (TripAdmissionChecks.cpp) ---------------------------------------
    // 1 when the order must close the vehicle's open trip and start a new one, 0 when it may
    // join it; an accepted order's detour penalty joins the extra penalties.
    int CanJoinTrip(CTruckTrips& trips, int vehicle, const COrder& order);
    // Whether the admission checks refuse the order, leaving totals and warnings as they were.
    bool AdmissionRefuses(CTruckTrips& trips, int vehicle, const COrder& order);
    // After the order was served: the trip's admission record learns from it and, in detail,
    // the pending warning goes on its stop.
    void RecordAdmission(CTruckTrips& trips, int vehicle, const COrder& order, bool opened);
    // The admission record of a trip the vehicle opens, before its first order is served.
    void StartAdmissionTrip(CTruckTrips& trips, int vehicle);
    // In detail, the last stop of the last trip becomes a stop of that type: a stop that serves
    // an order names it; a warehouse stop names it only point to point or with one warehouse
    // per trip (which it then names too); any other stop names none.
    void SetLastStopPoint(CTruckTrips& trips, int type, const COrder* order);
    // RelationGroupTiming for the order about to be served at clock: the minutes the clock
    // moved, and, planning by days, the days the relation allows (UnsetDay when none).
    int32_t RelationTiming(CTruckTrips& trips, int vehicle, const COrder& order, int32_t& clock,
                           int32_t& firstDay, int32_t& lastDay);
    // The days the order's relation allows when served at clock, asked without recording
    // anything (UnsetDay when none).
    void RelationDays(CTruckTrips& trips, int vehicle, const COrder& order, int32_t clock,
                      int32_t& firstDay, int32_t& lastDay);
    TTripAdmission& Admission(const CTruckTrips& trips) const;
    // The served order's lines against what the trailer last unloaded and the last trip
    // carried; each hit counts a broken rule.
    void CheckTripIncompatibilities(CTruckTrips& trips, int vehicle, const COrder& order);
    // The load warnings of the lines on board (TripLoadWarnings).
    void CheckTripLoad(CTruckTrips& trips, int vehicle);
    // An order that may stay unserved and would reach its place only after its last day.
    bool PastDateRange(CTruckTrips& trips, int vehicle, const COrder& order);
    void ResetAdmissions();

    int evaluated = 0;
    int position = 0;
    float grossCost = 0;
    float bonus = 0;
    int evaluationMode = 1;

  private:
    // ServeOrder's steps; a Forced order's decision is newTrip where the vehicle has a trip open.
    template <bool Forced>
    int ServeOrderSteps(int slot, int homeRow, CTruckTrips& trips, int& vehicle, int newTrip);
    int WarehouseDecision(CTruckTrips& trips, int vehicle, const COrder& order, bool query);
    void ResetWorkspaceForBaseline();
    // Each vehicle's day begins at its clock, and the special-code counters are zeroed.
    void BeginVehicleDays();
    // Sizes the decoding tables to the current orders and pairs when they differ.
    void EnsureDecodingTables();
    // The order of the list at that position of the sequence; null for a separator, a split
    // piece or a position outside the sequence.
    const COrder* ListedOrderAt(int position) const;
    std::vector<unsigned short> m_pool;
    std::vector<int> m_followerRows;
    // Set by EvaluateCostFrom for the one evaluation it runs.
    const CTrevantorGen* m_resumeFrom = nullptr;
    // While ServeOrder asks the decision for an order it will force into the open trip: a
    // refusal keeps its warnings for the order's stop.
    bool m_forcingJoin = false;
    // Whether the same-vehicle premium weighs in this evaluation (its factor is not 0).
    bool m_premiumWeighed = false;
    // The vehicle block a decoding is inside: its driver's and home rows, the vehicle driven
    // and the first one, the orders counted, and the clock and node it started from.
    struct TOpenBlock
    {
        bool open = false;
        int driverRow = -1;
        int homeRow = -1;
        int vehicle = -1;
        int firstVehicle = -1;
        int count = 0;
        int32_t startClock = 0;
        int32_t startNode = -1;
        int32_t vehicleClock = 0;
    };
    TOpenBlock m_block;
    // Where the decoding was last asked to stop, and the furthest position a collection's look
    // at the orders after it has read (the sequence's end counting as read): a decoding that read
    // at or past its stop depends on items a gene going on from it need not share.
    int m_stop = kToTheEnd;
    int m_readAheadTo = -1;
    // Set by a decoding whose matrix is too large to stay in the caches (PrefetchAhead).
    bool m_prefetchLegs = false;
    // Set with it when a trip check reads legs worth fetching early (PrefetchCheckLegs).
    bool m_prefetchCheckLegs = false;
    // Set by a decoding of a plan whose orders do not stay in the caches: the orders are asked
    // for a vehicle's block at a time (PrefetchBlockOrders).
    bool m_prefetchOrders = false;

    // The order an item names (an order of the list or a split piece); null for none.
    const COrder* OrderOfItem(int item) const;
    // The order of a slot: an order of the list below its count, a split piece from there on.
    const COrder* OrderAtSlot(int slot) const;
    int HomeRowOf(int pairRow) const;
};

// The first minute of the first day from minute's on that the calendar leaves open.
int32_t NextOpenDay(const CDateTable& calendar, int32_t minute);

// The program-wide order list: the items' first N orders.
int OptimiserOrderCount();
