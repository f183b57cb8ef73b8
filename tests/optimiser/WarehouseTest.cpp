/*
 * Tests the rules for a vehicle's visits to a warehouse: when it goes there to load or unload, how
 * long that takes, what docks, stocks, opening hours and the night change, and what it costs. The
 * usual path is Start, AddOrder, Finish, user parameters, then Evaluate, which decodes the plan in
 * mode 1 for the cost alone or in mode 0 with the stops in detail. The tests then read trips, day
 * state and cost totals from the gene's workspace, or call a single rule on the trips the decoding
 * left. Parameters, model and plan state outlive a loop's case, so a case that needs a new plan
 * clears the fixture first, and a parameter change is followed by RebuildPlanningProblem before
 * the next decoding.
 */
#include "NetPeers.h"
#include "OptimiserFixture.h"
#include "optimiser/PlanState.h"
#include "optimiser/PlanningProblem.h"
#include "optimiser/TrevantorGen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

// The depot is at the origin, the warehouse 30 km north and the customers 80 km north. Orders
// load at their own warehouse (loading problem 2).
class WarehouseTest : public ::testing::Test
{
  protected:
    // Needs Start first, since it reads row and warehouseNode. The order joins the model but no
    // gene: it is decoded only if its index is later given to the gene, which lets a test keep one
    // aside and put it to a rule by hand.
    int AddOrder(int kind)
    {
        // The expected clocks count one minute per kilometre: 80 minutes from the depot to the
        // customer, or 30 to the warehouse and 50 more from there.
        const int order = fixture.AddOrder(0, 80, row);
        COrder& o = OrderAt(order);
        o.plan.kind = kind;
        // The warehouse is written into the order's own data. Tests that need fixed times, product
        // speeds or stocks also add a warehouse to the model and link it by index or by ranking.
        o.wareHouse.Edit().location.nodeIndex = warehouseNode;
        o.wareHouse.Edit().location.serviceMinutes = 20;
        return order;
    }
    // Comes after any fixture.Clear, because the row and the node it stores belong to the model as
    // it stands then.
    void Start()
    {
        row = fixture.AddPair();
        warehouseNode = fixture.distances.AddNode(0, 30);
    }
    // Turns the model into something a gene can decode. The listed orders become the block of the
    // fixture's row, in the order they are served; orders added but not listed stay out of the
    // decoding.
    void Finish(const std::vector<int>& orders)
    {
        fixture.Finish();
        // A test wanting another loading problem has to set it after Finish, which would overwrite
        // an earlier value, and then rebuild the problem again.
        UserParameters().LoadingProblem = 2;
        RebuildPlanningProblem();
        // A new gene for each plan, so that no workspace from an earlier case is carried over. It
        // is made after the problem is rebuilt.
        gene = std::make_unique<CTrevantorGen>();
        fixture.SetBlock(*gene, row, orders);
    }
    // Requires Finish or a gene made by the test. The reference leads into the gene's workspace,
    // so a later Evaluate changes what it shows.
    CTruckTrips& Trips() const { return gene->Workspace().Trips(row); }
    // The warehouse rules on the pair's vehicle as the gene's decoding left it.
    int32_t GoAndLoad(CTruckTrips& trips, const COrder& order) const
    {
        // Scope and steps are made inside the call, after the test has set the day state or the
        // clock by hand. The tests take a result of zero or more as a visit that succeeded.
        TCheckScope scope = gene->RuleScope(trips, row);
        CGeneSteps steps = gene->Steps();
        return GoToWarehouseAndLoad(scope, steps, order);
    }
    // Returns the code of the decision: in the table below 0 joins the current trip, 1 opens a new
    // one and 3 means the order does not fit the sweeper.
    int Decision(CTruckTrips& trips, const COrder& order) const
    {
        TCheckScope scope = gene->RuleScope(trips, row);
        CGeneSteps steps = gene->Steps();
        return NeedsWarehouseVisit(scope, steps, order);
    }
    // Gives the minutes of the stop and also leaves traces in the vehicle's day, such as
    // loadingStart and dockShift, which the tests read afterwards. It works from the current clock
    // of the trips, so tests set that first.
    int Loading(CTruckTrips& trips, const COrder& order, bool unload) const
    {
        TCheckScope scope = gene->RuleScope(trips, row);
        // The site comes from the planning problem, found by the order's plan index, while the
        // order itself is the live one. The problem therefore has to be rebuilt after the last
        // change to the site.
        return LoadingMinutes(scope, PlanningProblem().Order(order.plan.index).ownSite, order,
                              {.unload = unload});
    }

    // Declared before the gene, so it is constructed first and destroyed last: the gene is gone
    // before the fixture is.
    COptimiserFixture fixture;
    std::unique_ptr<CTrevantorGen> gene;
    int row = 0;
    // Stays -1 until Start adds the node.
    int warehouseNode = -1;
};

TEST_F(WarehouseTest, ADeliveryLoadsFirstUnlessTheFirstTripIsPreloaded)
{
    struct Case
    {
        int preloaded;
        std::vector<int> expectTypes;
        int expectDeliveryStart;
    };
    // Loading opens at 540: a vehicle arriving at 510 leaves 30 minutes later instead, loads
    // 20 minutes and drives 50. Preloaded it drives the 80 km to the customer at once.
    const Case cases[] = {
        {0, {STOP_DEPOT, STOP_LOAD, STOP_DELIVERY, STOP_DEPOT}, 610},
        {1, {STOP_DEPOT, STOP_DELIVERY, STOP_DEPOT}, 560},
    };
    // Not preloaded: depot 480, warehouse opening 540, loaded at 560, customer at 610. Preloaded:
    // 480 plus 80 minutes gives 560, and the warehouse's opening hours play no part.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preloaded);
        fixture.Clear();
        Start();
        const int order = AddOrder(ORDER_DELIVERY);
        // Set before Finish, so that the problem built there already knows the opening hours.
        OrderAt(order).wareHouse.Edit().location.openingHours.InsertWindow(540, 900);
        Finish({order});
        UserParameters().PrimerViajePrecargado = c.preloaded;
        RebuildPlanningProblem();
        const float costOnly = gene->Evaluate(1);
        // Both modes have to price the plan alike, since a plan is compared by its cost whichever
        // mode produced it. The detail pass runs last, so the stops read below are its own.
        EXPECT_FLOAT_EQ(gene->Evaluate(0), costOnly);
        const CTrip& trip = *Trips().GetTrip(0);
        EXPECT_EQ(StopTypes(trip), c.expectTypes);
        // The delivery is the last stop but one in both expected lists, at index 2 with the load
        // and at index 1 without it.
        EXPECT_EQ(trip.stops[c.expectTypes.size() - 2].start, c.expectDeliveryStart);
    }
}

// A pair starts working on its starting day, whole days after the planning date: its day and
// everything it serves move with it.
TEST_F(WarehouseTest, APairStartsWorkingOnItsStartingDay)
{
    for (const int startingDay : {0, 2}) {
        SCOPED_TRACE(startingDay);
        fixture.Clear();
        Start();
        const int order = AddOrder(ORDER_DELIVERY);
        CLorryDriver& pair = *Resources().pairs[row];
        pair.StartingDay = startingDay;
        // Three available days leave room for a start on day 2, which is the third day counted
        // from 0.
        pair.availableDays = 3;
        Finish({order});
        // Preloading takes the warehouse out of the trip, so the delivery start is simply 480 plus
        // 80 minutes plus whole days: 560 for day 0 and 3440 for day 2.
        UserParameters().PrimerViajePrecargado = 1;
        RebuildPlanningProblem();
        gene->Evaluate(0);
        const CTrip& trip = *Trips().GetTrip(0);
        ASSERT_EQ(StopTypes(trip), (std::vector<int>{STOP_DEPOT, STOP_DELIVERY, STOP_DEPOT}));
        EXPECT_EQ(trip.stops[1].start, 560 + startingDay * 1440);
    }
}

// The decoding stops with a collection still on board, then the visit for a further order is made
// by hand. Only the stops that visit adds are compared, so the stops already there do not matter.
TEST_F(WarehouseTest, APendingCollectionIsUnloadedUnlessTheNextIsCarriedOn)
{
    struct Case
    {
        const char* name;
        int alwaysLoaded;
        int nextKind;
        std::vector<int> expectTail;
    };
    const Case cases[] = {
        {"unloaded and back to the round trip's customer",
         0,
         ORDER_DELIVERY,
         {STOP_UNLOAD, STOP_RETURN, STOP_LOAD}},
        {"a carried collection takes it along", 1, ORDER_COLLECTION, {STOP_LOAD}},
        {"a collection not carried starts at the depot",
         0,
         ORDER_COLLECTION,
         {STOP_UNLOAD, STOP_RETURN}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.Clear();
        Start();
        const int collected = AddOrder(ORDER_COLLECTION);
        OrderAt(collected).plan.roundTrip = 1;
        const int next = AddOrder(c.nextKind);
        // The next order is left out of the block on purpose: the decoding must end with the
        // collection pending, and the next order is put to the warehouse rule afterwards.
        Finish({collected});
        UserParameters().SalirSiempreCargado = c.alwaysLoaded;
        RebuildPlanningProblem();
        // The plan's close leaves the collection on board for the visit to unload.
        UserParameters().EvitarDescargasUltimoViaje = 1;
        RebuildPlanningProblem();
        gene->Evaluate(0);
        CTruckTrips& trips = Trips();
        // Checks the starting point of the test: without a pending collection the visit would have
        // nothing to unload and the expected tails would mean nothing.
        ASSERT_EQ(gene->Day(trips).pendingCollection, &OrderAt(collected));
        const int before = trips.GetTripCount();
        // Both counts are taken before the visit, because it may append stops to the last trip as
        // well as open new trips.
        const std::size_t stopsBefore = trips.GetTrip(before - 1)->stops.size();
        ASSERT_GE(GoAndLoad(trips, OrderAt(next)), 0);
        std::vector<int> tail;
        // The walk starts at the trip that was last before the visit. There it skips the stops
        // already present, and in later trips it takes them from the first one, so the tail holds
        // just what the visit added, in driving order.
        for (int t = before - 1; t < trips.GetTripCount(); ++t) {
            const std::vector<int> types = StopTypes(*trips.GetTrip(t));
            tail.insert(tail.end(),
                        types.begin() + static_cast<long>(t == before - 1 ? stopsBefore : 0),
                        types.end());
        }
        // Compulsory rests on the way are the driving rules' business.
        std::erase(tail, STOP_DRIVING_REST);
        EXPECT_EQ(tail, c.expectTail);
        // Whether unloaded or carried on, the collection has been dealt with and must not be met
        // as pending by a later visit.
        EXPECT_EQ(gene->Day(trips).pendingCollection, nullptr);
        // Tails longer than one stop begin with the unloading, followed by the return. Comparing
        // addresses shows that the return goes to the collected order's own customer and not
        // merely to a place with the same coordinates.
        if (c.expectTail.size() > 1) {
            const CTrip& trip = *trips.GetTrip(before - 1);
            EXPECT_EQ(trip.stops[stopsBefore + 1].place, &OrderAt(collected).customer.location);
        }
    }
}

// Loading compartments is extra work, so a cost-only pass leaves it out unless the table of
// incompatibilities between trips exists. The day's counter tells whether it was done, and the
// expected 1 also rules out doing it twice for one load.
TEST_F(WarehouseTest, CompartmentsAreLoadedWhenTheTripsIncompatibilitiesOrTheViewsNeedThem)
{
    struct Case
    {
        const char* name;
        int mode;
        bool table;
        int expectLoadings;
    };
    const Case cases[] = {
        {"cost-only without the table", 1, false, 0},
        {"detail", 0, false, 1},
        {"cost-only with the table", 1, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.Clear();
        Start();
        const int order = AddOrder(ORDER_DELIVERY);
        Finish({order});
        UserParameters().QuantitiesControl = 1;
        UserParameters().Tanks = 1;
        RebuildPlanningProblem();
        // Created after the last rebuild and just before the decoding, so the table is in place
        // when the gene runs.
        if (c.table)
            ModelContext().tripsIncompatibilities.table.Create(1, 1);
        gene->Evaluate(c.mode);
        EXPECT_EQ(gene->Day(Trips()).compartmentLoadings, c.expectLoadings);
    }
}

// With incompatibilities per day, what a trip loads joins the day's lines at the warehouse, and
// serving the order adds it no second time.
TEST_F(WarehouseTest, TheLoadJoinsTheDaysLinesOnce)
{
    Start();
    const int order = AddOrder(ORDER_DELIVERY);
    auto line = std::make_unique<COrderLine>();
    line->quantity = line->volume = 5;
    // The list takes over the line from the raw pointer, which is why the unique pointer releases
    // it here. The line must not be used through it afterwards.
    OrderAt(order).lines.Add(line.release());
    Finish({order});
    UserParameters().QuantitiesControl = 1;
    UserParameters().Tanks = 1;
    UserParameters().IncompatibilidadesPorDia = 1;
    RebuildPlanningProblem();
    gene->Evaluate(1);
    CTruckTrips& trips = Trips();
    // A reference to the live admission state, so the checks below see the day being emptied and
    // filled again without fetching it anew.
    const TTripAdmission& admission = AdmissionOf(gene->Workspace(), trips);
    // After a whole decoding the line has passed both the loading and the serving, and is still
    // there once.
    EXPECT_EQ(admission.dayLines.Read().GetSize(), 1);
    TCheckScope scope = gene->RuleScope(trips, row);
    // Starting the day empties its lines. The visit that follows runs without serving the order,
    // so the single line found afterwards can only come from the loading.
    StartDay(scope);
    ASSERT_EQ(admission.dayLines.Read().GetSize(), 0);
    ASSERT_GE(GoAndLoad(trips, OrderAt(order)), 0);
    EXPECT_EQ(admission.dayLines.Read().GetSize(), 1);
}

// Each case decodes one delivery to get a valid vehicle, then overwrites the parts of the day the
// decision reads and asks about a second order that the gene does not hold. This reaches states
// directly that would otherwise need a longer plan.
TEST_F(WarehouseTest, TheNewTripDecision)
{
    struct Case
    {
        const char* name;
        int loadingProblem;
        int kind;
        bool delivered; // the trip already delivered to a customer
        int preloaded;
        int expectCode;
        bool sweeperNoFit = false; // a sweeper with a lower platform the order does not fit
    };
    // Codes 2 and 4 come from the capacity check (CapacityCheckTest's compartment table).
    const Case cases[] = {
        {"no loading problem: joins", 0, ORDER_DELIVERY, false, 0, 0},
        {"the first delivery loads", 2, ORDER_DELIVERY, false, 0, 1},
        {"a later delivery joins", 2, ORDER_DELIVERY, true, 0, 0},
        {"an exclusive collection opens", 2, ORDER_COLLECTION_EXCLUSIVE, true, 0, 1},
        {"without a fixed warehouse it joins", 4, ORDER_DELIVERY, false, 0, 0},
        {"a preloaded vehicle that served today joins", 2, ORDER_DELIVERY, false, 1, 0},
        {"on a sweeper the order does not fit", 2, ORDER_COLLECTION_EXCLUSIVE, true, 0, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.Clear();
        Start();
        const int first = AddOrder(ORDER_DELIVERY);
        const int order = AddOrder(c.kind);
        CTrailer& trailer = *Resources().pairs[row]->GetTrailer();
        trailer.sweeper = 1;
        // A positive lower deck length makes the sweeper one with a lower platform; the other
        // cases keep it at 0.
        trailer.lowerDeckLength = c.sweeperNoFit ? 6 : 0;
        Finish({first});
        gene->Evaluate(1);
        if (c.sweeperNoFit) {
            // The rejection pass finds the order too light for the trailer's minimum load.
            trailer.minimumCapacity[0] = 1e6f;
            UserParameters().QuantitiesControl = 1;
            RebuildPlanningProblem();
            fixture.LocateAll();
            CRejections& rejections = ModelContext().rejectionModel;
            // The masks are sized for all orders and pairs before they are filled, and quantities
            // control is on by then, since the rejection wanted here is one of quantity.
            rejections.InitRejections(ModelContext().orders.GetSize(), Resources().pairs.GetSize(),
                                      0, true, false, false);
            rejections.SetRejections(false, -1, -1, false);
            // Makes sure the rejection is really recorded. Otherwise the expected code 3 would
            // fail below with no hint that the setup was the cause.
            ASSERT_NE(rejections.GetRejectionMask(order, row, false, false) & REJECT_NO_FIT, 0u);
            // Off again, so the decision runs under the same parameters as in the other cases,
            // with the rejection already stored in the mask.
            UserParameters().QuantitiesControl = 0;
            RebuildPlanningProblem();
        }
        UserParameters().LoadingProblem = c.loadingProblem;
        UserParameters().PrimerViajePrecargado = c.preloaded;
        RebuildPlanningProblem();
        CTruckTrips& trips = Trips();
        TVehicleDay& day = gene->Day(trips);
        // Both fields are set together, because a last delivery without a customer in the trip, or
        // the reverse, would be a state of the day that contradicts itself.
        day.lastDelivery = c.delivered ? &OrderAt(first) : nullptr;
        day.tripCustomers = c.delivered ? 1 : 0;
        // The day counts as begun in each case. For the preloaded one this matters: the vehicle
        // has served today and has no delivery in the current trip, yet the order joins.
        day.servedInDay = 1;
        EXPECT_EQ(Decision(trips, OrderAt(order)), c.expectCode);
    }
}

TEST_F(WarehouseTest, ALeadCompartmentBreakCountsOncePerVehicle)
{
    Start();
    const int order = AddOrder(ORDER_DELIVERY);
    Finish({order});
    // The detail pass is used because the mark is also looked for on the last stop of the last
    // trip.
    gene->Evaluate(0);
    CTruckTrips& trips = Trips();
    const TCostTotals& totals = gene->Workspace().costTotals;
    const float before = totals.Float(COST_BROKEN_RULES);
    // The rule is reported broken twice in a row, and the total has to stay 1 above its start both
    // times: the flag of the day remembers that the vehicle has already been charged.
    for (bool broken : {true, true}) {
        gene->MarkLeadCompartmentRule(trips, broken);
        EXPECT_FLOAT_EQ(totals.Float(COST_BROKEN_RULES) - before, 1.0f);
    }
    EXPECT_NE(trips.GetLastTrip()->GetLastStopPoint()->validFlags & STOP_BAD_ASSIGNED_4, 0);
    // Taking the mark back must undo all three traces together, the cost, the day's flag and the
    // stop's flag. If the flag stayed, a later break would go uncharged.
    gene->MarkLeadCompartmentRule(trips, false);
    EXPECT_FLOAT_EQ(totals.Float(COST_BROKEN_RULES), before);
    EXPECT_EQ(gene->Day(trips).flags & STOP_BAD_ASSIGNED_4, 0u);
    EXPECT_EQ(trips.GetLastTrip()->GetLastStopPoint()->validFlags & STOP_BAD_ASSIGNED_4, 0);
}

TEST_F(WarehouseTest, AFirstCollectionMayLeaveEarlier)
{
    struct Case
    {
        int kind;
        int expectDeparture;
    };
    // With 30 minutes allowed, the collection leaves at 480 - 30 = 450, while the delivery keeps
    // 480 although the parameter is the same.
    for (const Case& c : {Case{ORDER_COLLECTION, 450}, Case{ORDER_DELIVERY, 480}}) {
        SCOPED_TRACE(c.kind);
        fixture.Clear();
        Start();
        const int order = AddOrder(c.kind);
        Finish({order});
        // Without a loading problem the vehicle drives straight to the customer, so no warehouse
        // visit influences the departure.
        UserParameters().LoadingProblem = 0;
        UserParameters().TiempoMaximoAnticiparSalidaEnCollections = 30;
        RebuildPlanningProblem();
        gene->Evaluate(0);
        EXPECT_EQ(Trips().GetTrip(0)->stops.front().start, c.expectDeparture);
    }
}

TEST_F(WarehouseTest, ADeliveryLoadedAfterItsWarehouseClosedIsLate)
{
    struct Case
    {
        int warehouseClosing; // the vehicle reaches the warehouse at 510
        float expectLateness;
    };
    // Late at the warehouse, and the delivery late by the same loading start.
    for (const Case& c : {Case{500, 2 * 10.0f}, Case{600, 0}}) {
        SCOPED_TRACE(c.warehouseClosing);
        fixture.Clear();
        // A linear penalty of 1 per minute lets the cost be read as minutes of lateness. It is set
        // after Clear and before the plan is built.
        COptimiserFixture::SetLinearPenaltyRows(1, 1.0f);
        Start();
        const int order = AddOrder(ORDER_DELIVERY);
        // The window begins at 0, so arriving at 510 never means waiting. With a closing at 500
        // the vehicle is 10 minutes late, counted at the warehouse and again at the delivery, 20
        // in all; with 600 it is in time.
        OrderAt(order).wareHouse.Edit().location.openingHours.InsertWindow(0, c.warehouseClosing);
        Finish({order});
        RebuildPlanningProblem();
        gene->Evaluate(1);
        EXPECT_FLOAT_EQ(gene->Workspace().costTotals.Float(COST_LATENESS_PENALTY),
                        c.expectLateness);
    }
}

TEST_F(WarehouseTest, LoadingTheEveningBeforeMovesANewTripToTheNextDay)
{
    struct Case
    {
        int loadingProblem;
        int expectDay;
    };
    for (const Case& c : {Case{5, 1}, Case{2, 0}}) {
        SCOPED_TRACE(c.loadingProblem);
        fixture.Clear();
        Start();
        const int first = AddOrder(ORDER_DELIVERY);
        const int second = AddOrder(ORDER_DELIVERY);
        // Only the first order is decoded. The second is served by hand as a new trip, starting
        // from the clock that the decoding left.
        Finish({first});
        UserParameters().LoadingProblem = c.loadingProblem;
        RebuildPlanningProblem();
        gene->Evaluate(1);
        CTruckTrips& trips = Trips();
        int vehicle = row;
        EXPECT_EQ(gene->ServeOrder(second, row, trips, vehicle, {.newTrip = true}), 1);
        // The clock counts minutes from the plan's day, so its day number shows whether a night
        // was passed: 1 when loading the evening before, 0 when the trip follows on the same day.
        EXPECT_EQ(DayOf(trips.loadState.currentTime), c.expectDay);
    }
}

TEST_F(WarehouseTest, ASecondLoadingWaitsForTheOnlyDock)
{
    for (int docks : {0, 1}) {
        SCOPED_TRACE(docks);
        fixture.Clear();
        UserParameters().LoadingProblem = 2;
        UserParameters().ControlDocks = docks;
        RebuildPlanningProblem();
        Start();
        const int other = fixture.AddPair();
        const int first = AddOrder(ORDER_DELIVERY);
        const int second = AddOrder(ORDER_DELIVERY);
        // Both orders name the same warehouse with a single dock, so their loadings compete for it
        // even though they belong to different vehicles.
        for (int order : {first, second}) {
            COrder& o = OrderAt(order);
            o.plan.considerDocks = 1;
            o.wareHouse.Edit().location.code = "W1";
            o.wareHouse.Edit().docksPerSlot.Add(1);
        }
        // AddOrder assigns its orders to the first pair, so the second order is moved to the other
        // pair before the model is finished.
        OrderAt(second).plan.possibleRow = OrderAt(second).plan.possibleDriverRow = other;
        fixture.Finish();
        UserParameters().LoadingProblem = 2;
        UserParameters().ControlDocks = docks;
        RebuildPlanningProblem();
        gene = std::make_unique<CTrevantorGen>();
        // Two blocks, each the row of its pair followed by its order. The first pair comes first
        // in the gene, so it books the dock and the other pair has to wait.
        const std::vector<unsigned short> items{
            static_cast<unsigned short>(row), fixture.OrderItem(first),
            static_cast<unsigned short>(other), fixture.OrderItem(second)};
        gene->SetItems(items.data(), static_cast<int>(items.size()));
        gene->Evaluate(0);
        // Both reach the warehouse at 510 and load 20 minutes; in 15-minute dock slots the first
        // holds the dock until 540.
        const CTrip& trip = *gene->Workspace().Trips(other).GetTrip(0);
        ASSERT_GE(trip.GetStopCount(), 2);
        EXPECT_EQ(trip.stops[1].type, STOP_LOAD);
        // From 510 the first loading needs two slots, 510 to 525 and 525 to 540. The second then
        // starts at 540 and ends at 560; without dock control both load side by side and end at
        // 530.
        EXPECT_EQ(trip.stops[1].end, docks ? 560 : 530);
    }
}

// The dock slots are one day's: a loading on a later day, or before the plan's day, books the
// slots of its minute of the day, and a second loading then waits for the dock there.
TEST_F(WarehouseTest, ALoadingOnAnotherDayBooksTheDockAtItsMinuteOfTheDay)
{
    Start();
    const int order = AddOrder(ORDER_DELIVERY);
    COrder& o = OrderAt(order);
    o.plan.considerDocks = 1;
    o.wareHouse.Edit().location.code = "W1";
    o.wareHouse.Edit().docksPerSlot.Add(1);
    UserParameters().LoadingProblem = 2;
    UserParameters().ControlDocks = 1;
    RebuildPlanningProblem();
    Finish({order});
    UserParameters().ControlDocks = 1;
    RebuildPlanningProblem();
    // Decoding readies the gene's workspace for the calls below. Its own loading is at 510, well
    // before minute 600 where the cases book.
    gene->Evaluate(1);
    struct Case
    {
        int32_t start;
        int expectShift; // 20 minutes take two 15-minute slots
    };
    // The cases build on each other and their order matters, as nothing is cleared between them.
    // The first books 600 to 630. The second finds that taken, shifts 30 minutes and books 630 to
    // 660. The third, at -840, is minute -840 + 1440 = 600 of its day and has to shift 60.
    for (const Case& c : {Case{1440 + 600, 0}, Case{1440 + 600, 30}, Case{-840, 60}}) {
        SCOPED_TRACE(c.start);
        int32_t wait = 5;
        TCheckScope scope = gene->RuleScope(Trips(), row);
        // The arrival is passed 5 minutes before the wanted start, with those 5 minutes as the
        // wait. The dock is thus sought at arrival plus wait, and the shift is added to the wait
        // instead of replacing it.
        EXPECT_EQ(BookDock(scope, c.start - 5, wait, o, 1, 20), c.expectShift);
        EXPECT_EQ(wait, 5 + c.expectShift);
    }
}

TEST_F(WarehouseTest, AVehicleThatLoadedBeforeIsCleanedAtAWarehouseWithACleaningTime)
{
    // Two trips from the same warehouse; returns the cleaning stops and the final clock.
    auto run = [&](int deliveryProblem, int cleaningMinutes) {
        fixture.Clear();
        Start();
        const int first = AddOrder(ORDER_DELIVERY);
        const int second = AddOrder(ORDER_DELIVERY);
        for (int order : {first, second})
            OrderAt(order).wareHouse.Edit().location.cleaningMinutes = cleaningMinutes;
        Finish({first});
        UserParameters().DeliveryProblem = deliveryProblem;
        RebuildPlanningProblem();
        // The detail mode is needed, because cleanings are counted from the stops of the trips.
        gene->Evaluate(0);
        CTruckTrips& trips = Trips();
        int vehicle = row;
        EXPECT_EQ(gene->ServeOrder(second, row, trips, vehicle, {.newTrip = true}), 1);
        int cleaning = 0;
        for (int t = 0; t < trips.GetTripCount(); ++t)
            for (const CStopPoint& stop : trips.GetTrip(t)->stops)
                if (stop.type == STOP_CLEANING) {
                    ++cleaning;
                    EXPECT_EQ(stop.end - stop.start, cleaningMinutes);
                }
        // The clock is returned besides the count, so a cleaning that is shown as a stop but takes
        // no time, or takes time without being shown, is noticed.
        return std::pair{cleaning, trips.loadState.currentTime};
    };
    struct Case
    {
        const char* name;
        int deliveryProblem;
        int cleaningMinutes;
        int expectCleaningStops; // only the second load is cleaned
        int expectExtraMinutes;
    };
    const Case cases[] = {
        {"the second load is cleaned first", 0, 15, 1, 15},
        {"no cleaning time", 0, 0, 0, 0},
        {"another delivery problem is not cleaned", 2, 15, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same plan without a cleaning time is the measure, so the expected extra is just the
        // cleaning: 15 minutes for one cleaned load, not 30 for two.
        const int32_t plain = run(c.deliveryProblem, 0).second;
        const auto [stops, end] = run(c.deliveryProblem, c.cleaningMinutes);
        EXPECT_EQ(stops, c.expectCleaningStops);
        EXPECT_EQ(end - plain, c.expectExtraMinutes);
    }
}

TEST_F(WarehouseTest, TheQuantityPartOfALoadingOrAnUnloading)
{
    struct Case
    {
        const char* name;
        int kind;
        bool unload;
        int group;             // the order's unload speed index
        float unloadSpeed;     // the trailer's own
        float loadSpeed;       // the trailer's own
        int fullTruck;         // ConsiderFullTruckToLoadingTime
        float capacity2;       // the trailer's second capacity (the first is 100)
        float factor;          // the line's
        int expectMinutes;     // 20 at the warehouse, 10 units, 7 minutes in the lines
        int expectLoadingFrom; // after the 510 arrival
    };
    const Case cases[] = {
        {"at the collection's group speed", ORDER_COLLECTION, true, 0, 1, 0, 0, 0, 0, 22, 0},
        {"a zero group speed takes the lines' minutes", ORDER_COLLECTION, true, 1, 1, 0, 0, 0, 0,
         27, 0},
        {"a group past the list takes the trailer's speed", ORDER_COLLECTION, true, 3, 2, 0, 0, 0,
         0, 25, 0},
        {"no unload speed at all: the lines' minutes", ORDER_COLLECTION, true, -1, 0, 0, 0, 0, 0,
         27, 0},
        {"a delivery loads at the trailer's speed", ORDER_DELIVERY, false, 0, 1, 10, 0, 0, 0, 21,
         0},
        {"a full truck at the warehouse's speed, timed from its end", ORDER_DELIVERY, false, 0, 1,
         0, 1, 0, 0, 20 + 25, 45},
        {"without a factor a full truck is the second capacity", ORDER_DELIVERY, false, 0, 1, 0, 1,
         200, 0, 20 + 50, 70},
        {"with one, the first over the factor when less", ORDER_DELIVERY, false, 0, 1, 0, 1, 200, 2,
         20 + 12, 32},
        {"otherwise the lines' minutes at the warehouse", ORDER_DELIVERY, false, 0, 1, 0, 0, 0, 0,
         20 + 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.Clear();
        Start();
        CWareHouse& wareHouse = *ModelContext().wareHouses.AddWareHouse();
        // A full truck is timed with this speed: 100 / 4 = 25 minutes. A second capacity of 200
        // gives 50, and with a factor of 2 the truck holds 100 / 2 = 50, which is less than 200
        // and takes 12.5 minutes, counted as 12.
        wareHouse.products.AddProduct()->loadingSpeed = 4;
        const int order = AddOrder(c.kind);
        COrder& o = OrderAt(order);
        auto line = std::make_unique<COrderLine>();
        line->productIndex = 0;
        // Loaded at the warehouse's speed of 4, these 8 take the 2 minutes expected in the last
        // case.
        line->volume = 8;
        line->factor = c.factor;
        o.lines.InsertLine(std::move(line));
        // Quantity and minutes differ on purpose: 10 units at speed 5 give 2 minutes, at speed 2
        // give 5 and at speed 10 give 1, so a 7 in the result can only be the lines' own minutes.
        o.lines.header.totalQuantity = 10;
        o.lines.header.minutesAtWarehouse = 7;
        o.plan.warehouseIndex = 0;
        o.plan.unloadSpeedIndex = c.group;
        CTrailer& trailer = *Resources().pairs[row]->lorry->trailer;
        // Group 0 has speed 5 and group 1 has speed 0. Index 3 lies past the end and -1 names no
        // group; both fall back to the trailer's own speed, and if that is 0 as well, to the
        // lines' minutes.
        trailer.unloadSpeeds.Add(5);
        trailer.unloadSpeeds.Add(0);
        trailer.unloadSpeed = c.unloadSpeed;
        trailer.loadSpeed = c.loadSpeed;
        trailer.capacity[0] = 100;
        trailer.capacity[1] = c.capacity2;
        Finish({order});
        UserParameters().ConsiderFullTruckToLoadingTime = c.fullTruck;
        RebuildPlanningProblem();
        gene->Evaluate(1);
        CTruckTrips& trips = Trips();
        // The decoding has moved the clock on, so it is put back to the arrival at the warehouse
        // to give the loading start a known base.
        trips.loadState.currentTime = 510;
        EXPECT_EQ(Loading(trips, o, c.unload), c.expectMinutes);
        // A full truck is timed from the end of its loading, so the start moves by the whole 45,
        // 70 or 32 minutes. In the other cases it stays at 510.
        EXPECT_EQ(gene->Day(trips).loadingStart, 510 + c.expectLoadingFrom);
    }
}

// Without the warehouse's speed for the product a full truck takes the lines' own minutes, and the
// plan says so once however often the decoding asks.
TEST_F(WarehouseTest, AFullTruckWithoutTheProductsSpeedTakesTheLinesMinutesSaidOnce)
{
    // Made before anything is decoded, so it catches the message at whichever evaluation writes it
    // first.
    TraceCapture trace;
    Start();
    CWareHouse& wareHouse = *ModelContext().wareHouses.AddWareHouse();
    wareHouse.location.code = "W1";
    // The product is added without a loading speed, which is the case under test. The order's line
    // points at it by index 0.
    wareHouse.products.AddProduct();
    const int order = AddOrder(ORDER_DELIVERY);
    COrder& o = OrderAt(order);
    auto line = std::make_unique<COrderLine>();
    line->productIndex = 0;
    line->productName = "P1";
    line->volume = 8;
    o.lines.InsertLine(std::move(line));
    o.lines.header.totalQuantity = 10;
    o.lines.header.minutesAtWarehouse = 7;
    o.plan.warehouseIndex = 0;
    Resources().pairs[row]->lorry->trailer->capacity[0] = 100;
    Finish({order});
    UserParameters().ConsiderFullTruckToLoadingTime = 1;
    RebuildPlanningProblem();
    gene->Evaluate(1);
    // The second evaluation asks for the same speed again, and the direct call below asks a third
    // time, yet one line is expected in the trace.
    gene->Evaluate(1);
    CTruckTrips& trips = Trips();
    trips.loadState.currentTime = 510;
    EXPECT_EQ(Loading(trips, o, false), 20 + 7);
    const std::vector<std::string> said = trace.LinesWith("no loading speed for product P1");
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("Warehouse W1"), std::string::npos);
}

TEST_F(WarehouseTest, ResettingTheGenesWorkspaceFreesItsTablesAndTheNextEvaluationRebuildsThem)
{
    Start();
    const int order = AddOrder(ORDER_DELIVERY);
    Finish({order});
    const float cost = gene->Evaluate(0);
    // This reference and the workspace's totals are read again after the reset, so the reset has
    // to empty the workspace in place and not exchange it for another object.
    const TRepairTables& repair = gene->Workspace().repair;
    // Shows that there is something to free, so the checks after the reset cannot pass on tables
    // that were empty from the start.
    ASSERT_FALSE(repair.blockStarts.empty());
    ASSERT_GT(gene->Workspace().costTotals.Float(COST_KM), 0.0f);
    gene->ResetGeneWorkspace();
    // Capacity is checked and not size, because clearing a vector keeps its memory and the reset
    // is meant to give it back.
    for (const std::vector<int>* table : {&repair.groupRows, &repair.blockStarts, &repair.blockEnds,
                                          &repair.rowsInOrder, &repair.followerRows})
        EXPECT_EQ(table->capacity(), 0u);
    EXPECT_EQ(repair.movedOrders.capacity(), 0u);
    EXPECT_FLOAT_EQ(gene->Workspace().costTotals.Float(COST_KM), 0.0f);
    // The same cost shows that the tables were rebuilt completely and that nothing the decoding
    // needs was lost with the workspace.
    EXPECT_FLOAT_EQ(gene->Evaluate(0), cost);
}

TEST_F(WarehouseTest, AWarehouseWithFixedLoadingTimesFinishesAtItsOwnMinute)
{
    struct Case
    {
        const char* name;
        int loadingProblem;
        int32_t clock;
        int expectMinutes; // 35 fixed or 20 at the warehouse, and 1 for the quantity
        int expectShift;
    };
    const Case cases[] = {
        {"fixed times", 3, 510, 36, 35},
        {"a clock before the plan's day reads the table from its end", 3, -30, 36, 35},
        {"another loading problem keeps the warehouse time", 2, 510, 21, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.Clear();
        Start();
        CWareHouse& wareHouse = *ModelContext().wareHouses.AddWareHouse();
        wareHouse.fixedTimes.SetSize(CWareHouse::FixedTimeHours);
        // Every hour gets the same 35 minutes, so the expected result is the same for the clock at
        // 510 and for the one at -30.
        for (int h = 0; h < CWareHouse::FixedTimeHours; ++h)
            wareHouse.fixedTimes[h] = 35;
        // Has to follow the filling of the hours, since the tables are derived from them.
        wareHouse.BuildFixedTimeTables();
        const int order = AddOrder(ORDER_DELIVERY);
        COrder& o = OrderAt(order);
        o.plan.warehouseIndex = 0;
        Resources().pairs[row]->lorry->trailer->loadSpeed = 10;
        Finish({order});
        UserParameters().LoadingProblem = c.loadingProblem;
        RebuildPlanningProblem();
        gene->Evaluate(1);
        CTruckTrips& trips = Trips();
        // The decoding has left a shift of its own. Starting from zero, the value read below
        // belongs to this one loading: the whole 35 minutes when the time is fixed, nothing
        // otherwise.
        gene->Day(trips).dockShift = 0;
        trips.loadState.currentTime = c.clock;
        EXPECT_EQ(Loading(trips, o, false), c.expectMinutes);
        EXPECT_EQ(gene->Day(trips).dockShift, c.expectShift);
    }
}

// Fixed loading times of 20 minutes until 10:00 and 50 after. The vehicle reaches the warehouse
// at 510 and the customer, 50 minutes on, opens at 720: a departure moved 140 minutes later
// loads at 650, which takes 50 minutes, not 20; the departure and the load start 30 minutes
// earlier, so that the vehicle still arrives at the opening.
TEST_F(WarehouseTest, ALaterDepartureLoadsForTheFixedTimeOfItsNewMinute)
{
    struct Case
    {
        const char* name;
        int loadingProblem;
        int preloaded; // the first load already on board: no loading to move
        int32_t expectDeparture;
        std::vector<int> expectTypes;
    };
    const std::vector<int> loaded{STOP_DEPOT, STOP_LOAD, STOP_DELIVERY, STOP_DEPOT};
    const Case cases[] = {
        {"fixed times", 3, 0, 590, loaded},
        {"another loading problem keeps the warehouse time", 2, 0, 620, loaded},
        // 80 minutes to the customer from 480: the departure moves 160 minutes.
        {"a preloaded first trip", 3, 1, 640, {STOP_DEPOT, STOP_DELIVERY, STOP_DEPOT}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.Clear();
        Start();
        CWareHouse& wareHouse = *ModelContext().wareHouses.AddWareHouse();
        // The warehouse of the model is put on the same node as the one in the order's own data,
        // so the route is the same whichever of the two is read.
        wareHouse.location.nodeIndex = warehouseNode;
        wareHouse.fixedTimes.SetSize(CWareHouse::FixedTimeHours);
        // The index is the hour of the day. The arrival at 510 falls in hour 8 and takes 20
        // minutes, while 620 and 650 both fall in hour 10 and take 50, so moving the load 30
        // minutes earlier does not change its duration again.
        for (int h = 0; h < CWareHouse::FixedTimeHours; ++h)
            wareHouse.fixedTimes[h] = h < 10 ? 20 : 50;
        wareHouse.BuildFixedTimeTables();
        const int order = AddOrder(ORDER_DELIVERY);
        OrderAt(order).plan.warehouseIndex = 0;
        OrderAt(order).customer.location.openingHours.InsertWindow(720, 900);
        Finish({order});
        UserParameters().LoadingProblem = c.loadingProblem;
        UserParameters().PuedeRetrasarSalida = 1;
        UserParameters().PrimerViajePrecargado = c.preloaded;
        RebuildPlanningProblem();
        const float costOnly = gene->Evaluate(1);
        // The departure is noted after the cost-only pass and compared after the detail pass: both
        // have to move it by the same amount, or the cost would belong to a different plan than
        // the one shown.
        const int32_t departure = gene->Day(Trips()).departureMinute;
        EXPECT_FLOAT_EQ(gene->Evaluate(0), costOnly);
        EXPECT_EQ(gene->Day(Trips()).departureMinute, departure);
        const CTrip& trip = *Trips().GetTrip(0);
        ASSERT_EQ(StopTypes(trip), c.expectTypes);
        EXPECT_EQ(trip.stops[0].start, c.expectDeparture);
        if (c.expectTypes == loaded) {
            // 30 minutes to the warehouse; the load ends in time for the 50 to the customer.
            EXPECT_EQ(trip.stops[1].start, c.expectDeparture + 30);
            // Both loaded cases end at 670, one loading from 620 for 50 minutes and the other from
            // 650 for 20. The 50 minutes of driving then bring the vehicle to the opening at 720.
            EXPECT_EQ(trip.stops[1].end, 670);
        }
        EXPECT_EQ(trip.stops[c.expectTypes.size() - 2].start, 720);
    }
}

TEST_F(WarehouseTest, TheVisitForALoadAlreadyOnBoardIsShownApart)
{
    struct Case
    {
        int realTimeLoaded;
        float expectKm; // the warehouse is 30 km away and loads in 20 minutes
        int expectDriving;
        int expectWorking;
    };
    // The case with 0 also loads at the warehouse, but that visit is part of the ordinary trip, so
    // nothing may appear in the separate real time totals.
    for (const Case& c : {Case{1, 30.0f, 30, 20}, Case{0, 0.0f, 0, 0}}) {
        SCOPED_TRACE(c.realTimeLoaded);
        fixture.Clear();
        Start();
        const int order = AddOrder(ORDER_DELIVERY);
        OrderAt(order).plan.realTimeLoaded = c.realTimeLoaded;
        Finish({order});
        const float costOnly = gene->Evaluate(1);
        EXPECT_FLOAT_EQ(gene->Evaluate(0), costOnly);
        const TTripTotals& totals = Trips().totals;
        EXPECT_FLOAT_EQ(totals.realTimeKm, c.expectKm);
        EXPECT_EQ(totals.realTimeDrivingMinutes, c.expectDriving);
        EXPECT_EQ(totals.realTimeWorkingMinutes, c.expectWorking);
    }
}

// With stocks controlled, deliveries load at the first ranked warehouse that still holds their
// lines and take them from its stock; one that finds none stays unserved.
TEST_F(WarehouseTest, DeliveriesTakeTheirLinesFromTheStockOfTheWarehouseTheyLoadAt)
{
    struct Case
    {
        const char* name;
        int controlStocks;
        float stocks[2]; // of the first and the second ranked warehouse
        int expectCustomers;
        float expectStocks[2];
    };
    // Three deliveries of 6 each.
    const Case cases[] = {
        {"the first, then the second, then none", 1, {10, 10}, 2, {4, 4}},
        {"one warehouse holds them all", 1, {20, 0}, 3, {2, 0}},
        {"stocks not controlled", 0, {10, 10}, 3, {10, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.Clear();
        row = fixture.AddPair();
        ModelContext().products.FindOrAddProduct("P0", "Zero", "");
        for (int w = 0; w < 2; ++w) {
            CWareHouse& wareHouse = *ModelContext().wareHouses.AddWareHouse();
            // The warehouses lie 10 and 20 km out on the way to the customers, who are 40 km away.
            wareHouse.location.nodeIndex = fixture.distances.AddNode(0, 10.0 * (w + 1));
            TProductWareHouse& product = *wareHouse.products.AddProduct();
            product.productIndex = 0;
            product.stock = c.stocks[w];
        }
        std::vector<int> orders;
        for (int i = 0; i < 3; ++i) {
            const int order = fixture.AddOrder(0, 40, row);
            auto line = std::make_unique<COrderLine>();
            line->productIndex = 0;
            line->volume = 6;
            OrderAt(order).lines.InsertLine(std::move(line));
            orders.push_back(order);
        }
        fixture.Finish();
        CUserParameters& p = UserParameters();
        p.LoadingProblem = 3;
        p.ControlStocks = c.controlStocks;
        RebuildPlanningProblem();
        // Every trip its own, each loading where the ranking says.
        p.PointToPoint = 1;
        RebuildPlanningProblem();
        // Counted after depot, warehouses and customers have been added, so the ranking covers
        // each node a vehicle can come from.
        const int nodes = static_cast<int>(fixture.distances.nodes.size());
        CWareHouseNearnessTable& table = ModelContext().wareHouses.GetNearnessTable();
        table.Create(nodes, std::vector<int32_t>(orders.size(), 0), 1, {0}, 1, 2);
        const int32_t ranked[] = {0, 1};
        for (int node = 0; node < nodes; ++node)
            table.SetRanked(node, 0, 0, ranked);
        gene = std::make_unique<CTrevantorGen>();
        fixture.SetBlock(*gene, row, orders);
        // Both modes must find the full stocks. If the first pass left its withdrawals behind, the
        // second would start with 4 and 4 and could serve no delivery of 6.
        for (int mode : {1, 0}) {
            SCOPED_TRACE(mode);
            gene->Evaluate(mode);
            // With 10 and 10, the first delivery leaves 4 at the first warehouse, the second finds
            // 4 too few and leaves 4 at the other, and the third finds neither enough. With 20 at
            // one warehouse, three times 6 leaves 2.
            EXPECT_EQ(Trips().loadState.numberOfCustomers, c.expectCustomers);
            const CWareHousesData& entries = gene->Workspace().wareHouses;
            // The remaining stocks are compared only when they are controlled; in the other case
            // nothing is taken from them.
            for (int w = 0; w < 2 && c.controlStocks; ++w)
                EXPECT_FLOAT_EQ(entries[w]->stocks[0], c.expectStocks[w]) << w;
        }
        const std::vector<int>& unassigned = OptimiserPlanState().unassignedOrders;
        // A delivery without stock must turn up among the unassigned orders and not just be
        // missing from the trips.
        EXPECT_EQ(unassigned.size(), static_cast<std::size_t>(3 - c.expectCustomers));
    }
}

// Loading the evening before, a vehicle that already served today sleeps before its next
// trip and asks again whether the order needs a visit: what the admission checks charge for
// the order (here an order of an earlier planner trip after a later one costs the same-vehicle
// bonus) counts once, as without the night.
TEST_F(WarehouseTest, TheDecisionAskedAgainAfterTheNightCountsNothingTwice)
{
    // Loading problem 0 passes no night and gives the measure; with 5 the decision is asked a
    // second time after the sleep, and the result has to be the same.
    for (int loadingProblem : {0, 5}) {
        SCOPED_TRACE(loadingProblem);
        fixture.Clear();
        row = fixture.AddPair();
        const int later = fixture.AddOrder(0, 20, row);
        const int earlier = fixture.AddOrder(0, 40, row);
        OrderAt(later).plan.assignedTrip = 2;
        OrderAt(earlier).plan.assignedTrip = 1;
        fixture.Finish();
        UserParameters().LoadingProblem = loadingProblem;
        RebuildPlanningProblem();
        gene = std::make_unique<CTrevantorGen>();
        // The block goes against the planner's trips on purpose: the order of trip 2 is served
        // before the order of trip 1, which is what brings in the bonus.
        fixture.SetBlock(*gene, row, {later, earlier});
        for (int mode : {1, 0}) {
            SCOPED_TRACE(mode);
            gene->Evaluate(mode);
            EXPECT_EQ(Trips().loadState.numberOfCustomers, 2);
            // The bonus lowers the cost, hence the minus sign. Charging it again after the night
            // would give -2.
            EXPECT_FLOAT_EQ(gene->Workspace().costTotals.Float(COST_SAME_VEHICLE_PREMIUM), -1.0f);
        }
    }
}

// A plan that follows the real clock: a load is not made before the plan's start, unless the
// order was already loaded or served; a start outside the first day is none.
TEST_F(WarehouseTest, NoLoadBeforeThePlansStart)
{
    struct Case
    {
        const char* name;
        int32_t startMinute;
        bool realTimeServed;
        bool moved;
    };
    const Case cases[] = {
        {"no start", 0, false, false},
        {"a start later than the clock", 700, false, true},
        {"an order already served", 700, true, false},
        {"a start past the first day", 1500, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.Clear();
        Start();
        const int order = AddOrder(ORDER_DELIVERY);
        OrderAt(order).plan.realTimeServed = c.realTimeServed ? 1 : 0;
        Finish({order});
        gene->Evaluate(0);
        const int32_t plain = Trips().GetTrip(0)->stops[1].start;
        // The plan without a start has to load before 700, or a start at 700 would move nothing
        // and the moved case would prove nothing.
        ASSERT_LT(plain, 700);
        OptimiserPlanState().startMinute = c.startMinute;
        const float costOnly = gene->Evaluate(1);
        EXPECT_FLOAT_EQ(gene->Evaluate(0), costOnly);
        // The plan state is shared, so the start is put back before the next assertion, which
        // leaves the test at once when it fails.
        OptimiserPlanState().startMinute = 0;
        const CTrip& trip = *Trips().GetTrip(0);
        ASSERT_EQ(trip.stops[1].type, STOP_LOAD);
        // The warehouse is 30 minutes away.
        EXPECT_EQ(trip.stops[1].start, c.moved ? 730 : plain);
    }
}

// With mixed loads a collection that opens the trip is loaded and carried on only when every
// order after it on the vehicle loads where it does; the first order that loads elsewhere
// refuses, and orders of the next vehicle's block are not asked.
TEST_F(WarehouseTest, ACollectionIsCarriedOnlyWhenTheOrdersAfterItLoadAlike)
{
    struct Case
    {
        const char* name;
        bool nextElsewhere;      // the next order loads at another warehouse
        bool nextOnOtherVehicle; // the next order sits in the next vehicle's block
        bool expectLoadStop;
    };
    const Case cases[] = {
        {"the next loads at the same warehouse", false, false, true},
        {"the next loads elsewhere", true, false, false},
        {"an order of the next vehicle is not asked", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.Clear();
        Start();
        const int other = fixture.AddPair();
        const int collected = AddOrder(ORDER_COLLECTION);
        const int next = AddOrder(ORDER_COLLECTION);
        if (c.nextElsewhere)
            OrderAt(next).wareHouse.Edit().location.nodeIndex = fixture.distances.AddNode(50, 30);
        fixture.Finish();
        UserParameters().LoadingProblem = 2;
        UserParameters().DeliveryProblem = 3;
        RebuildPlanningProblem();
        gene = std::make_unique<CTrevantorGen>();
        if (c.nextOnOtherVehicle) {
            // The second order is in the block of the other pair, directly after the first block
            // in the gene. The search for following orders therefore has to stop at the vehicle's
            // boundary, or it would meet the order that loads elsewhere.
            const unsigned short items[] = {
                static_cast<unsigned short>(row), fixture.OrderItem(collected),
                static_cast<unsigned short>(other), fixture.OrderItem(next)};
            gene->SetItems(items, 4);
        } else {
            fixture.SetBlock(*gene, row, {collected, next});
        }
        gene->Evaluate(0);
        const std::vector<int> stops = StopTypes(*Trips().GetTrip(0));
        const bool loaded = std::find(stops.begin(), stops.end(), STOP_LOAD) != stops.end();
        // A load stop in the first trip is the sign that the collection was carried on; without it
        // the collection was refused.
        EXPECT_EQ(loaded, c.expectLoadStop);
    }
}
