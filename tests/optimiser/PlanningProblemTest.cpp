#include "optimiser/PlanningProblem.h"

#include "OptimiserFixture.h"
#include "model/WareHouses.h"
#include "optimiser/CapacityCheck.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {
std::vector<std::pair<int32_t, int32_t>> Spans(std::span<const CTimeWindow> windows)
{
    std::vector<std::pair<int32_t, int32_t>> spans;
    for (const CTimeWindow& window : windows)
        spans.emplace_back(window.start, window.end);
    return spans;
}
} // namespace

// Orders, their windows and lines, pairs and warehouses land in flat arrays by index; an order
// without windows or lines has empty ranges that still point inside the arrays.
TEST(PlanningProblemTest, TheModelIsPicturedInFlatArraysByIndex)
{
    COptimiserFixture fixture;
    const int row = fixture.AddPair();
    const int waiting = fixture.AddPair(false, true); // a lorry without its driver
    const int plain = fixture.AddOrder(3, 4, row, 7);
    const int windowed = fixture.AddOrder(6, 8, row, 12);
    COrder& order = OrderAt(windowed);
    order.customer.location.openingHours.InsertWindow(840, 960);
    order.customer.location.openingHours.InsertWindow(480, 600);
    for (const float quantity : {5.0f, 7.0f}) {
        auto line = std::make_unique<COrderLine>();
        line->quantity = quantity;
        line->customer.location.nodeIndex = 2;
        order.lines.Add(line.release());
    }
    CWareHouse& warehouse = *ModelContext().wareHouses.AddWareHouse();
    warehouse.location.nodeIndex = fixture.depot;
    warehouse.location.openingHours.InsertWindow(360, 1200);
    Resources().pairs[row]->GetTrailer()->capacity[0] = 900;
    // What the legs read: the pair's costs summed as the legs sum them, its speed, and the
    // order's travel extras.
    Resources().pairs[row]->GetTruck()->kmCost = 0.75f;
    Resources().pairs[row]->GetTrailer()->kmCost = 0.5f;
    Resources().pairs[row]->GetTruck()->ability = 0.8f;
    order.plan.extraKm = 3.5f;
    order.plan.tollZoneIndex = 2;
    order.plan.loadUnloadSameDay = 1;
    order.plan.assignedPairRow = row;
    // What the nights and the waits read of the driver.
    Resources().pairs[row]->driver->nightCost = 45.0f;
    Resources().pairs[row]->driver->maximumMinutesToConsiderRest = 90;
    Resources().pairs[row]->driver->lunchWindow = CTimeWindow();
    fixture.Finish();

    const TPlanningProblem& problem = PlanningProblem();
    ASSERT_EQ(problem.orders.size(), 2u);
    const TProblemOrder& first = problem.orders[static_cast<std::size_t>(plain)];
    const TProblemOrder& second = problem.orders[static_cast<std::size_t>(windowed)];
    EXPECT_EQ(first.node, 1);
    EXPECT_EQ(first.quantity, 7.0f);
    EXPECT_EQ(first.serviceMinutes, 10);
    EXPECT_TRUE(problem.Windows(first.windows).empty());
    EXPECT_TRUE(problem.Lines(first).empty());
    EXPECT_EQ(Spans(problem.Windows(second.windows)),
              (std::vector<std::pair<int32_t, int32_t>>{{480, 600}, {840, 960}}));
    ASSERT_EQ(problem.Lines(second).size(), 2u);
    EXPECT_EQ(problem.Lines(second)[1].quantity, 7.0f);
    EXPECT_EQ(problem.Lines(second)[1].node, 2);
    EXPECT_EQ(second.extraKm, 3.5f);
    EXPECT_EQ(second.tollZoneIndex, 2);
    EXPECT_EQ(first.tollZoneIndex, -1);
    EXPECT_TRUE(second.loadUnloadSameDay);
    EXPECT_FALSE(first.loadUnloadSameDay);
    EXPECT_EQ(second.assignedPairRow, row) << "the pair that serves it when its block allows";
    EXPECT_EQ(first.assignedPairRow, -1);
    EXPECT_EQ(second.servedNode, second.node) << "the customer's, without customers per line";

    ASSERT_EQ(problem.pairs.size(), 2u);
    const TProblemPair& driven = problem.pairs[static_cast<std::size_t>(row)];
    EXPECT_TRUE(driven.hasDriver);
    EXPECT_EQ(driven.capacity[0], 900.0f);
    EXPECT_EQ(driven.workingWindow.startMinute, 480);
    EXPECT_EQ(driven.workingWindow.endMinute, 1200);
    EXPECT_EQ(driven.baseNode, fixture.depot);
    EXPECT_EQ(driven.kmCost, 1.25f);
    EXPECT_EQ(driven.speedRatio, 0.8f);
    EXPECT_EQ(driven.nightCost, 45.0f);
    EXPECT_EQ(driven.maximumMinutesToConsiderRest, 90);
    EXPECT_TRUE(driven.lunchWindow.IsUnset());
    EXPECT_FALSE(driven.workingWindow.IsUnset());
    EXPECT_FALSE(driven.lunch) << "no lunch without its window";
    EXPECT_FALSE(driven.breakfast);
    EXPECT_TRUE(driven.mustRest);
    const TProblemPair& lorryOnly = problem.pairs[static_cast<std::size_t>(waiting)];
    EXPECT_FALSE(lorryOnly.hasDriver);
    EXPECT_TRUE(lorryOnly.lunch && lorryOnly.breakfast) << "its home row's driver may eat";

    ASSERT_EQ(problem.warehouses.size(), 1u);
    EXPECT_EQ(Spans(problem.Windows(problem.warehouses[0].windows)),
              (std::vector<std::pair<int32_t, int32_t>>{{360, 1200}}));
}

// What a vehicle block, its trips and its days read of a pair comes from its picture: the
// pair's flags and days, the towing of its trailer and truck, its lorry's last start and its
// driver's own row and limit; a pair without a lorry or driver pictures them as absent.
TEST(PlanningProblemTest, AVehiclesBlockReadsItsPairFromThePicture)
{
    COptimiserFixture fixture;
    const int towing = fixture.AddPair();
    const int towed = fixture.AddPair(false, true);
    const int walking = fixture.AddPair(true, false);
    CLorryDriver& pair = *Resources().pairs[towing];
    pair.flags = 4;
    pair.availableDays = 3;
    pair.lorry->lastStart = 420;
    pair.GetTruck()->trailerHitch = 2;
    pair.GetTrailer()->publicTransportWhenEmpty = 1;
    pair.driver->maximumWorkingMinutesWithCuts = 600;
    pair.driver->pairRow = walking; // a driver whose own pair is another row
    Resources().pairs[towed]->GetTrailer()->towedClass = 2;
    fixture.Finish();

    const TPlanningProblem& problem = PlanningProblem();
    ASSERT_EQ(problem.pairs.size(), 3u);
    const TProblemPair& lead = problem.Pair(towing);
    EXPECT_TRUE(lead.hasTruck);
    EXPECT_EQ(lead.flags, 4);
    EXPECT_EQ(lead.availableDays, 3);
    EXPECT_EQ(lead.lorryLastStart, 420);
    EXPECT_EQ(lead.trailerHitch, 2);
    EXPECT_EQ(lead.towedClass, 0);
    EXPECT_TRUE(lead.publicTransportWhenEmpty);
    EXPECT_EQ(lead.maximumWorkingMinutesWithCuts, 600);
    EXPECT_EQ(lead.driverPairRow, walking);
    const TProblemPair& trailer = problem.Pair(towed);
    EXPECT_EQ(trailer.towedClass, 2);
    EXPECT_EQ(trailer.driverPairRow, -1) << "no driver";
    EXPECT_FALSE(trailer.publicTransportWhenEmpty);
    const TProblemPair& driverOnly = problem.Pair(walking);
    EXPECT_FALSE(driverOnly.hasTruck);
    EXPECT_EQ(driverOnly.lorryLastStart, kUnsetTime) << "no lorry";
    EXPECT_EQ(driverOnly.driverPairRow, walking);
}

// The parameters are resolved once: the loading problem into its kind, and a rule that takes
// two parameters on only when both are set.
TEST(PlanningProblemTest, ParametersAreResolvedIntoRules)
{
    CUserParameters parameters;
    for (const auto& [value, kind] :
         {std::pair{0, ELoadingProblem::NoLoading}, std::pair{1, ELoadingProblem::VehicleDepot},
          std::pair{3, ELoadingProblem::WarehouseFromList},
          std::pair{5, ELoadingProblem::OrderWarehouseWithoutLoadingVisit}}) {
        parameters.LoadingProblem = value;
        EXPECT_EQ(ResolveDecodeRules(parameters).loadingProblem, kind) << value;
    }
    parameters.DistanceToFly = 300.0f;
    EXPECT_FALSE(ResolveDecodeRules(parameters).flights);
    parameters.TimeForDistanceToFly = 60;
    const TDecodeRules rules = ResolveDecodeRules(parameters);
    EXPECT_TRUE(rules.flights);
    EXPECT_TRUE(rules.travelAdjusted);
    EXPECT_EQ(rules.flightMinutes, 60);
}

TEST(PlanningProblemTest, OrdersChangeDaysOnlyPlannedByDaysWithARestRule)
{
    struct Case
    {
        int schedulingTime;
        int weeklyRestMinutes;
        int restDaysWithinWeek;
        int dayOff;
        bool expected;
    };
    const Case cases[] = {
        {0, 2700, 1, 1, false}, {1, 0, 0, 0, false}, {1, 2700, 0, 0, true},
        {1, 0, 1, 0, true},     {1, 0, 0, 1, true},
    };
    for (const Case& c : cases) {
        CUserParameters parameters;
        parameters.SchedulingTime = c.schedulingTime;
        parameters.HorasDescansoSemanal = c.weeklyRestMinutes;
        parameters.DiasDescansoIntraSemanal = c.restDaysWithinWeek;
        parameters.DayOff = c.dayOff;
        EXPECT_EQ(ResolveDecodeRules(parameters).dayChangesForOrders, c.expected)
            << c.schedulingTime << c.weeklyRestMinutes << c.restDaysWithinWeek << c.dayOff;
    }
}

// What the decoding asks of an order follows the rules it was given, not the parameters as they
// stand: the node it is served at, where it loads, and whether it may be left out.
TEST(PlanningProblemTest, AnOrdersNodesFollowTheRulesNotTheParameters)
{
    COptimiserFixture fixture;
    const int row = fixture.AddPair();
    const int index = fixture.AddOrder(3, 4, row);
    fixture.Finish();
    COrder& order = OrderAt(index);
    auto line = std::make_unique<COrderLine>();
    line->customer.location.nodeIndex = 7;
    order.lines.Add(line.release());
    order.wareHouse.Edit().location.nodeIndex = 5;
    ModelContext().planningDate = trv::OleDate(2026, 12, 7);
    order.plan.toDay = trv::OleDate(2026, 12, 5);
    order.plan.mayStayUnserved = 0;
    // The parameters say the opposite of every rule below.
    UserParameters().CustomerInOrderLines = 0;
    UserParameters().LoadingProblem = 0;
    UserParameters().AllowToNoServeNonTodayOrders = 0;

    TDecodeRules rules;
    rules.customersPerLine = true;
    rules.loadingProblem = ELoadingProblem::OrderWarehouse;
    rules.futureOrdersMayWait = true;
    EXPECT_EQ(ServedNode(rules, order), 7);
    EXPECT_EQ(LoadingNode(rules, order), 5);
    EXPECT_TRUE(MayBeLeftOut(rules, order)) << "due before the plan's day";

    UserParameters().CustomerInOrderLines = 1;
    UserParameters().LoadingProblem = 2;
    UserParameters().AllowToNoServeNonTodayOrders = 1;
    const TDecodeRules plain;
    EXPECT_EQ(ServedNode(plain, order), order.customer.location.nodeIndex);
    EXPECT_NE(LoadingNode(plain, order), 5) << "loads at the vehicle's base, not the copy";
    EXPECT_FALSE(MayBeLeftOut(plain, order));

    // The problem holds the loading node its own rules give.
    RebuildPlanningProblem();
    EXPECT_EQ(PlanningProblem().Order(index).loadingNode, 5);
    UserParameters().LoadingProblem = 0;
    RebuildPlanningProblem();
    EXPECT_EQ(PlanningProblem().Order(index).loadingNode, LoadingNode(plain, order));
}

// Every new baseline of the engine pictures the model again; a reset empties it.
TEST(PlanningProblemTest, ANewBaselineRebuildsItAndAResetEmptiesIt)
{
    COptimiserFixture fixture;
    const int row = fixture.AddPair();
    const int order = fixture.AddOrder(3, 4, row);
    fixture.Finish();
    OrderAt(order).customer.location.serviceMinutes = 25;
    UserParameters().SchedulingTime = 1;
    EXPECT_EQ(PlanningProblem().orders[0].serviceMinutes, 10);
    EXPECT_FALSE(PlanningProblem().rules.multiDay);

    CTrevantorGen baseline;
    baseline.CalculateAssigned({.store = true});
    EXPECT_EQ(PlanningProblem().orders[0].serviceMinutes, 25);
    EXPECT_TRUE(PlanningProblem().rules.multiDay);

    fixture.Clear();
    EXPECT_TRUE(PlanningProblem().orders.empty());
}

// The decoding compares a customer with the last one served by the numbers its places get here:
// one customer is one node, id and name; ids and cities compare alone; the opening hours'
// extent travels with the place. A split piece's lines are its order's last ones.
TEST(PlanningProblemTest, PlacesNumberTheirCustomersIdsAndCities)
{
    COptimiserFixture fixture;
    const int row = fixture.AddPair();
    struct Case
    {
        int sharesNodeWith; // -1: a node of its own
        const char* id;
        const char* name;
        const char* city;
    };
    const std::vector<Case> cases = {
        {-1, "C1", "North", "Leon"},
        {0, "C1", "North", "Soria"}, // the same customer in another city
        {0, "C1", "South", "Leon"},  // another name: another customer, the same id
        {-1, "C1", "North", "Leon"}, // another node: another customer
        {0, "", "North", "Leon"},    // no id
    };
    std::vector<int> orders;
    for (const Case& c : cases) {
        const int index = fixture.AddOrder(static_cast<double>(orders.size()), 1, row);
        TLocationData& place = OrderAt(index).customer.location;
        if (c.sharesNodeWith >= 0)
            place.nodeIndex = OrderAt(orders[static_cast<std::size_t>(c.sharesNodeWith)])
                                  .customer.location.nodeIndex;
        place.id = c.id;
        place.name = c.name;
        place.city = c.city;
        orders.push_back(index);
    }
    OrderAt(orders[1]).customer.location.openingHours.InsertWindow(480, 600);
    COrder& multi = OrderAt(orders[4]);
    for (const char* name : {"First", "Second", "Third"}) {
        auto line = std::make_unique<COrderLine>();
        line->customer.location.nodeIndex = 0;
        line->customer.location.name = name;
        multi.lines.Add(line.release());
    }
    fixture.Finish();

    const TPlanningProblem& problem = PlanningProblem();
    auto place = [&](int i) -> const TProblemPlace& {
        return problem.Place(
            PlaceOf(problem, OrderAt(orders[static_cast<std::size_t>(i)]), nullptr));
    };
    EXPECT_EQ(place(0).customer, place(1).customer);
    EXPECT_NE(place(0).city, place(1).city);
    EXPECT_NE(place(0).customer, place(2).customer);
    EXPECT_EQ(place(0).id, place(2).id);
    EXPECT_EQ(place(0).city, place(2).city);
    EXPECT_NE(place(0).customer, place(3).customer);
    EXPECT_EQ(place(4).id, -1);
    EXPECT_EQ(place(1).windowCount, 1);
    EXPECT_EQ(place(1).firstStart, 480);
    EXPECT_EQ(place(1).lastEnd, 600);
    EXPECT_EQ(place(0).windowCount, 0);
    EXPECT_EQ(place(0).firstStart, CTimeTable().GetFirstStart());

    // Each line is a place of its own; a piece that kept the last two lines finds them.
    const int32_t second = PlaceOf(problem, multi, multi.lines[1]);
    EXPECT_NE(second, PlaceOf(problem, multi, multi.lines[0]));
    EXPECT_NE(problem.Place(second).customer, place(4).customer);
    COrder piece;
    piece = multi;
    piece.lines.RemoveAt(0, 1);
    EXPECT_EQ(PlaceOf(problem, piece, piece.lines[0]), second);
    EXPECT_EQ(PlaceOf(problem, piece, piece.lines[1]), PlaceOf(problem, multi, multi.lines[2]));
    EXPECT_EQ(PlaceOf(problem, piece, nullptr), PlaceOf(problem, multi, nullptr));
}

// Where an order loads is chosen once per rule: its own warehouse copy, the listed warehouse it
// names (its copy instead when the copy has windows and a node), nothing for loose kinds, and a
// choice by rank left to the vehicle's node and stocks (none without stocks). Each place object
// is one site, its node and windows' extent pictured; sites 0 is nowhere.
TEST(PlanningProblemTest, AnOrdersLoadingSiteFollowsTheLoadingRules)
{
    COptimiserFixture fixture;
    const int row = fixture.AddPair();
    CWareHouse& listed = *ModelContext().wareHouses.AddWareHouse();
    listed.location.nodeIndex = fixture.depot;
    listed.location.openingHours.InsertWindow(360, 1200);
    auto addOrder = [&](int warehouseIndex, int ownNode, bool ownWindows, int kind) {
        const int index = fixture.AddOrder(3, 4, row);
        COrder& order = OrderAt(index);
        order.plan.warehouseIndex = warehouseIndex;
        order.plan.kind = kind;
        order.wareHouse.Edit().location.nodeIndex = ownNode;
        if (ownWindows)
            order.wareHouse.Edit().location.openingHours.InsertWindow(300, 900);
        return index;
    };
    const int namesListed = addOrder(0, 1, false, ORDER_DELIVERY);
    const int ownCopy = addOrder(0, 1, true, ORDER_DELIVERY);
    const int offNetwork = addOrder(-1, -1, false, ORDER_DELIVERY);
    const int loose = addOrder(0, 1, true, ORDER_DELIVERY_LOOSE);
    fixture.Finish();

    enum EExpected
    {
        None,
        Own,
        Listed,
        Ranked
    };
    struct TCase
    {
        int loadingProblem;
        int order;
        EExpected expected;
    };
    const TCase cases[] = {
        {0, ownCopy, None},    {1, ownCopy, None},      {2, namesListed, Own},
        {2, offNetwork, Own},  {2, loose, None},        {3, namesListed, Listed},
        {3, ownCopy, Own},     {3, offNetwork, Ranked}, {3, loose, None},
        {4, namesListed, Own}, {4, offNetwork, None},   {5, ownCopy, Own},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "loading problem " << c.loadingProblem << ", order " << c.order);
        UserParameters().LoadingProblem = c.loadingProblem;
        RebuildPlanningProblem();
        const TPlanningProblem& problem = PlanningProblem();
        const TProblemOrder& order = problem.Order(c.order);
        EXPECT_EQ(order.rankedLoading, c.expected == Ranked);
        const int32_t expected = c.expected == Own      ? order.ownSite
                                 : c.expected == Listed ? problem.warehouses[0].site
                                                        : -1;
        EXPECT_EQ(LoadingSite(problem, OrderAt(c.order), row, nullptr, -1), expected);
    }

    const TPlanningProblem& problem = PlanningProblem();
    EXPECT_EQ(problem.Site(TPlanningProblem::kNowhereSite).node, -1);
    const TProblemSite& own = problem.Site(problem.Order(ownCopy).ownSite);
    EXPECT_EQ(own.location, &OrderAt(ownCopy).wareHouse->location);
    EXPECT_EQ(own.windowCount, 1);
    EXPECT_EQ(own.firstStart, 300);
    EXPECT_EQ(own.lastEnd, 900);
    const CTruck& truck = *Resources().pairs[row]->GetTruck();
    EXPECT_EQ(problem.Site(problem.Pair(row).baseSite).location, &truck.base);
    EXPECT_EQ(problem.Site(problem.Pair(row).endBaseSite).location, &truck.endBase);
    EXPECT_EQ(problem.Site(problem.warehouses[0].site).location, &listed.location);
}

// The admission skips a check whose model gives it nothing: each one stands until the picture
// is built, and then once the model holds what it checks. The pair's trailer and driver limits
// and detour factor, and an order's planned trip, are read with it.
TEST(PlanningProblemTest, TheAdmissionsChecksStandOnlyWithWhatTheyCheck)
{
    EXPECT_TRUE(ResolveDecodeRules(CUserParameters()).sequenceGroups)
        << "until the picture is built, the checks ask the model";
    COptimiserFixture fixture;
    const int row = fixture.AddPair();
    const int driverless = fixture.AddPair(false, true);
    const int order = fixture.AddOrder(3, 4, row);
    fixture.Finish();
    auto checks = [] {
        const TDecodeRules& rules = PlanningProblem().rules;
        return std::vector<bool>{rules.sequenceGroups, rules.nonCombinableCustomers,
                                 rules.productIncompatibilities, rules.tripIncompatibilities};
    };
    EXPECT_EQ(checks(), std::vector<bool>(4, false));
    EXPECT_EQ(PlanningProblem().Pair(row).productLimit, 0x7FFFFFFF);
    EXPECT_FALSE(PlanningProblem().Pair(row).sameTripGroupsExcluded);
    EXPECT_EQ(PlanningProblem().Order(order).assignedTrip, -1);

    CModelContext& model = ModelContext();
    model.groupOrders.FindOrAdd("");
    model.groupOrders.FindOrAdd("G");
    model.noCombinable.AddRule({0, 40}, {1, 40}, 1, 1, 0);
    model.orders.productGroups = {"A", "B"};
    model.orders.conditionedTables.LastTrip().Resize(1);
    model.orders.conditionedTables.LastTrip().Cell(0, 0);
    Resources().pairs[row]->driver->maximumProducts = 5;
    Resources().pairs[row]->GetTrailer()->excludedSameTrip = 1;
    Resources().pairs[row]->detourFactor = 50;
    OrderAt(order).plan.assignedTrip = 2;
    RebuildPlanningProblem();
    EXPECT_EQ(checks(), std::vector<bool>(4, true));
    EXPECT_EQ(PlanningProblem().Pair(row).productLimit, 5);
    EXPECT_EQ(PlanningProblem().Pair(driverless).productLimit, INT64_MAX);
    EXPECT_TRUE(PlanningProblem().Pair(row).sameTripGroupsExcluded);
    EXPECT_EQ(PlanningProblem().Pair(row).detourFactor, 50);
    EXPECT_EQ(PlanningProblem().Order(order).assignedTrip, 2);
}

// The serving reads a listed order's planner state and amounts from the problem; a split piece,
// a copy of its order that keeps its order's index, is told apart and read from its own object.
TEST(PlanningProblemTest, AListedOrderIsReadFromTheProblemAPieceFromItself)
{
    COptimiserFixture fixture;
    const int row = fixture.AddPair();
    const int index = fixture.AddOrder(3, 4, row, 30);
    COrder& order = OrderAt(index);
    order.plan.assigned = 1;
    order.plan.mayStayUnserved = 1;
    order.lines.header.totalVolume = 6;
    order.lines.header.totalSurface = 2;
    order.customer.location.parkingMinutes = 4;
    fixture.Finish();

    COrder piece;
    piece = order;
    piece.plan.assigned = 0;
    piece.lines.header.totalQuantity = 12;
    piece.lines.header.totalVolume = 1;
    piece.lines.header.totalSurface = 0.5f;
    const TPlanningProblem& problem = PlanningProblem();
    const TProblemOrder& picture = problem.Order(index);
    EXPECT_EQ(picture.assigned, 1);
    EXPECT_EQ(problem.Place(picture.place).parkingMinutes, 4);
    EXPECT_TRUE(IsListed(picture, order));
    EXPECT_FALSE(IsListed(picture, piece)) << "a piece keeps its order's index";

    struct TCase
    {
        const char* name;
        const COrder& served;
        bool mayBeLeftOut;
        float amounts[3];
    };
    const TCase cases[] = {
        {"listed and assigned", order, false, {30, 6, 2}},
        {"its free piece", piece, true, {12, 1, 0.5f}},
    };
    TVehicleDay day;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MayBeLeftOut(problem.rules, picture, c.served), c.mayBeLeftOut);
        EXPECT_EQ(MayBeLeftOut(problem.rules, c.served), c.mayBeLeftOut) << "as the object says";
        float amounts[3];
        ServedAmounts(day, c.served, picture, amounts);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(amounts[i], c.amounts[i]) << i;
    }
}
