#include "optimiser/TripChecks.h"

#include "OptimiserFixture.h"
#include "TestPaths.h"
#include "optimiser/EstructurasOptimizacionTrevantor.h"
#include "optimiser/ServedOrderChecks.h"
#include "platform/Profile.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// One vehicle of a gene's workspace standing at the depot, with a trip record of its own.
struct TCheckBench
{
    explicit TCheckBench(int row)
        : workspace(gene.Workspace()), trips(workspace.Trips(row)),
          scope{PlanningProblem(), workspace, trips, trip, day, row, true}
    {
        workspace.costTotals.Clear();
        trips.loadState.indexes[VEHICLE_NODE] = 0;
        trips.loadState.currentTime = 480;
        trip.Reset(0, static_cast<std::size_t>(ModelContext().groupOrders.GetSize()));
    }
    float Total(int total) const { return workspace.costTotals.Float(total); }

    CTrevantorGen gene;
    TEstructurasOptimizacionTrevantor& workspace;
    CTruckTrips& trips;
    TTripAdmission trip;
    TVehicleDay day;
    TCheckScope scope;
};

// Orders on the x axis; every order its own customer and no fixed position in the day.
int OrderOnAxis(COptimiserFixture& fixture, double x, int row)
{
    const int index = fixture.AddOrder(x, 0, row);
    OrderAt(index).customer.location.codeIndex = index;
    OrderAt(index).plan.predeterminedSequence = 0;
    return index;
}

// One pair, its last delivery 10 km east of the depot and the order asked about 10 km west.
struct TDetourPlan
{
    int row;
    int last;
    int order;
};

TDetourPlan DetourPlan(COptimiserFixture& fixture)
{
    const int row = fixture.AddPair();
    const int last = OrderOnAxis(fixture, 10, row);
    const int order = OrderOnAxis(fixture, -10, row);
    fixture.Finish();
    return {row, last, order};
}

void AddSequenceGroup()
{
    ModelContext().groupOrders.FindOrAdd("");
    ModelContext().groupOrders.FindOrAdd("G");
}

// Products of groups A, B and C, of which only A and B may not travel together; the table is
// laid out in the order of tableGroups (a lone group is incompatible with itself).
void IncompatibleGroups(const std::vector<std::string>& tableGroups)
{
    CModelContext& context = ModelContext();
    for (const char* group : {"A", "B", "C"})
        context.incompatibilityGroups.FindOrAdd(group);
    COrders& orders = context.orders;
    orders.productGroups = tableGroups;
    const int size = static_cast<int>(tableGroups.size());
    orders.groupMatrix.Create(size, size);
    for (int a = 0; a < size; ++a)
        for (int b = 0; b < size; ++b) {
            const std::string pair =
                tableGroups[static_cast<std::size_t>(a)] + tableGroups[static_cast<std::size_t>(b)];
            if (pair == "AB" || pair == "BA" || size == 1)
                orders.groupMatrix.SetBit(a, b);
        }
}

// A line of one unit of the group, added to the order; the line.
const COrderLine* AddGroupLine(int order, const char* group)
{
    auto made = std::make_unique<COrderLine>();
    made->incompatibilityGroupIndex = ModelContext().incompatibilityGroups.Find(group);
    made->volume = 1;
    COrderLines& lines = OrderAt(order).lines;
    lines.InsertLine(std::move(made));
    return lines[lines.GetSize() - 1];
}
} // namespace

// Each check's switch turns it off in a layout where it would otherwise refuse the order: the
// last delivery at 10 km east, the order 10 km west, both loading at the depot.
TEST(TripChecksTest, SwitchesTurnTheChecksOff)
{
    struct Case
    {
        const char* name;
        std::function<void(CLorryDriver&)> set;
        std::function<bool(TCheckScope&, const COrder&, const COrder&)> check;
        bool refused;
    };
    auto rodeoTime = [](TCheckScope& s, const COrder& o, const COrder&) {
        return CheckRodeoTime(s, o);
    };
    auto rodeoDistance = [](TCheckScope& s, const COrder& o, const COrder&) {
        return CheckRodeoDistance(s, o);
    };
    auto patras = [](TCheckScope& s, const COrder& o, const COrder& a) {
        return CheckPatras(s, &a, o);
    };
    const Case cases[] = {
        {"detour minutes", [](CLorryDriver&) {}, rodeoTime, true},
        {"detour factor 1000000",
         [](CLorryDriver&) { UserParameters().TiempoRodeoFactor = 1000000; }, rodeoTime, false},
        {"detour minimum 0", [](CLorryDriver&) { UserParameters().RodeoTiempoMinimo = 0; },
         rodeoTime, false},
        {"detour km", [](CLorryDriver&) {}, rodeoDistance, true},
        {"pair's detour factor 100000", [](CLorryDriver& pair) { pair.detourFactor = 100000; },
         rodeoDistance, false},
        {"backwards", [](CLorryDriver&) {}, patras, true},
        {"backwards factor 100000", [](CLorryDriver&) { UserParameters().PatrasFactor = 100000; },
         patras, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COptimiserFixture fixture;
        const auto [row, last, order] = DetourPlan(fixture);
        CUserParameters& p = UserParameters();
        p.TiempoRodeoFactor = 50;
        p.RodeoTiempoMinimo = 5;
        p.RodeoDistanciaMinima = 5;
        p.PatrasFactor = 50;
        RebuildPlanningProblem();
        Resources().pairs[row]->detourFactor = 50;
        c.set(*Resources().pairs[row]);
        RebuildPlanningProblem();

        TCheckBench bench(row);
        bench.trip.lastDelivery = bench.trip.lastOrder = last;
        bench.trip.orders = {last};
        const bool refused = c.check(bench.scope, OrderAt(order), OrderAt(last));
        EXPECT_EQ(refused, c.refused);
        EXPECT_EQ(bench.trip.pending.flags != 0, c.refused);
        EXPECT_EQ(!bench.trip.pending.text.Read().empty(), c.refused);
        if (!c.refused) {
            EXPECT_EQ(bench.Total(COST_DETOUR_PENALTY), 0.0f);
        }
    }
}

// Inside a decision with unadjusted legs a detour is measured on the legs as they stand: a
// table built again in place with longer legs (the problem not rebuilt) refuses, so no bound on
// the legs may be kept from the problem's build. The last delivery 10 km east (or 100 km after
// the move), the order 10 km west, both loading at the depot; the legs are 20 minutes at most
// when the problem is built.
TEST(TripChecksTest, DetourMinutesReadTheLegsAsTheyStand)
{
    struct Case
    {
        const char* name;
        int shortest;
        bool lastMovedAway; // to 100 km, the table built again in place after the problem
        bool refused;
    };
    const Case cases[] = {
        {"detour 30 over direct 10 plus 19", 19, false, true},
        {"detour 30 within direct 10 plus 20", 20, false, false},
        {"shortest 60, legs of 20 minutes at most", 60, false, false},
        {"shortest 60, a longer leg in place since", 60, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COptimiserFixture fixture;
        const auto [row, last, order] = DetourPlan(fixture);
        CUserParameters& p = UserParameters();
        p.TiempoRodeoFactor = 50;
        p.RodeoTiempoMinimo = c.shortest;
        RebuildPlanningProblem();
        if (c.lastMovedAway) {
            fixture.distances
                .nodes[static_cast<std::size_t>(OrderAt(last).customer.location.nodeIndex)] = {100,
                                                                                               0};
            fixture.distances.BuildTable();
        }

        TCheckBench bench(row);
        bench.scope.memo.active = true;
        bench.scope.memo.travelAdjusted = false;
        bench.trip.lastDelivery = bench.trip.lastOrder = last;
        bench.trip.orders = {last};
        EXPECT_EQ(CheckRodeoTime(bench.scope, OrderAt(order)), c.refused);
        EXPECT_EQ(bench.trip.pending.flags != 0, c.refused);
    }
}

// With a 5 km threshold the planned tail is weighed against the alternatives: within it only
// the detour total grows, beyond it the order is refused unless the shorter alternative would
// break the sequence groups.
TEST(TripChecksTest, BackwardsTravelAgainstItsThreshold)
{
    struct Case
    {
        const char* name;
        double orderX; // the last order is at 10 km, the loading site at the depot
        bool withReference;
        bool sequenceForbidsAlternative;
        bool refused;
        float detour; // with "PenaKmPatras" 2
    };
    const Case cases[] = {
        // The tail depot..10..x against depot..x..10: 10 - 2x longer.
        {"4.9 km longer", 2.55, false, false, false, 2 * 4.9f},
        {"5.1 km longer", 2.45, false, false, true, 0.0f},
        // From a reference at 1 km the tail 1..10..x is 10 - x longer than 1..x..10.
        {"5.1 km longer, alternative out of sequence", 4.9, true, true, false, -1.0f},
        {"5.1 km longer, alternative in sequence", 4.9, true, false, true, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COptimiserFixture fixture;
        const int row = fixture.AddPair();
        const int reference = OrderOnAxis(fixture, 1, row);
        const int last = OrderOnAxis(fixture, 10, row);
        const int order = OrderOnAxis(fixture, c.orderX, row);
        if (c.sequenceForbidsAlternative) {
            AddSequenceGroup();
            // The order is later in the group than the last one: the last may not follow it.
            OrderAt(order).plan.groupOrderIndex = OrderAt(last).plan.groupOrderIndex = 1;
            OrderAt(order).plan.predeterminedSequenceGroup = 5;
            OrderAt(last).plan.predeterminedSequenceGroup = 3;
        }
        fixture.Finish();
        UserParameters().PatrasFactor = 50;
        UserParameters().PenaKmPatras = 2;
        RebuildPlanningProblem();

        TCheckBench bench(row);
        bench.trips.loadState.tripKm = 1000;
        bench.trip.lastDelivery = bench.trip.lastOrder = last;
        bench.trip.orders = {last};
        if (c.withReference) {
            bench.trip.segmentReference = reference;
            bench.trip.orders = {reference, last};
        }
        EXPECT_EQ(CheckPatras(bench.scope, &OrderAt(last), OrderAt(order)), c.refused);
        if (c.detour >= 0) {
            EXPECT_NEAR(bench.Total(COST_DETOUR_PENALTY), c.detour, 1e-3f);
        }
        EXPECT_EQ(bench.trip.pending.text.Read().find("\r\n") != std::string::npos, c.refused);
    }
}

// The detours, the backwards travel and the trip's span asked together share the legs they read:
// each answer, detour total and warning is the one the checks give in turn, whichever family the
// trip's last order and the order are of and wherever the vehicle stands. A reference at 1 km
// unless said, the last order at 10 km, the depot at 0.
TEST(TripChecksTest, TripLegsAnswerAsTheChecksInTurn)
{
    struct Case
    {
        const char* name;
        double orderX;
        bool lastCollects;
        bool orderCollects;
        bool withReference;
        bool vehicleAtLast;  // else at the depot
        bool strictDetours;  // detours of 5 minutes and 5 km refuse; else none does
        int spanLimit = 600; // the trip's smallest span limit, from a first service at 400
        double referenceX = 1;
    };
    const Case cases[] = {
        {"a detour west", -10, false, false, false, true, true},
        {"a detour west, measured", -10, false, false, false, true, false},
        {"between depot and last", 4, false, false, true, true, false},
        {"beyond the last", 20, false, false, true, true, false},
        {"after a collection", 4, true, false, true, true, false},
        {"a collection after a delivery", 4, false, true, true, true, false},
        {"collections both", -3, true, true, false, true, false},
        {"collections both, beyond", 20, true, true, true, true, false},
        {"the vehicle at the depot", 20, false, false, true, false, false},
        {"a little back", 8, false, false, true, true, false},
        {"a little back, no reference", 8, false, false, false, true, false},
        {"behind the reference, within the threshold", 7, false, false, true, true, false, 600, 9},
        {"the span refuses", 20, false, false, true, true, false, 15},
        {"the span at 93", 25, false, false, true, true, false, 93},
        {"the span at 97", 25, false, false, true, true, false, 97},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COptimiserFixture fixture;
        const int row = fixture.AddPair();
        const int reference = OrderOnAxis(fixture, c.referenceX, row);
        const int last = OrderOnAxis(fixture, 10, row);
        const int order = OrderOnAxis(fixture, c.orderX, row);
        if (c.lastCollects)
            OrderAt(last).plan.kind = ORDER_COLLECTION;
        if (c.orderCollects)
            OrderAt(order).plan.kind = ORDER_COLLECTION;
        OrderAt(order).plan.maximumMinutesFirstToLast = 600;
        fixture.Finish();
        CUserParameters& p = UserParameters();
        p.TiempoRodeoFactor = c.strictDetours ? 50 : 999999;
        p.RodeoTiempoMinimo = c.strictDetours ? 5 : 100000;
        p.RodeoDistanciaMinima = c.strictDetours ? 5 : 99999;
        p.PatrasFactor = 50;
        Resources().pairs[row]->detourFactor = c.strictDetours ? 50 : 99999;
        RebuildPlanningProblem();

        struct Answer
        {
            bool refused;
            float detour;
            uint32_t flags;
            std::string text;
        };
        auto answer = [&](const std::function<bool(TCheckScope&)>& check) {
            TCheckBench bench(row);
            bench.scope.memo.active = true;
            bench.scope.memo.travelAdjusted = false;
            bench.trips.loadState.tripKm = 1000;
            if (c.vehicleAtLast)
                bench.trips.loadState.indexes[VEHICLE_NODE] =
                    OrderAt(last).customer.location.nodeIndex;
            (c.lastCollects ? bench.trip.lastCollection : bench.trip.lastDelivery) = last;
            bench.trip.lastOrder = last;
            bench.trip.orders = {last};
            if (c.withReference) {
                bench.trip.segmentReference = reference;
                bench.trip.orders = {reference, last};
            }
            bench.trip.firstServiceMinute = 400;
            bench.trip.smallestMaxFirstLast = c.spanLimit;
            const bool refused = check(bench.scope);
            return Answer{refused, bench.Total(COST_DETOUR_PENALTY), bench.trip.pending.flags,
                          bench.trip.pending.text.Read()};
        };
        const Answer together = answer(
            [&](TCheckScope& s) { return CheckTripLegs(s, &OrderAt(last), OrderAt(order)); });
        const Answer inTurn = answer([&](TCheckScope& s) {
            return CheckRodeo(s, OrderAt(order), &OrderAt(last)) ||
                   CheckPatras(s, &OrderAt(last), OrderAt(order)) ||
                   CheckTiempoViaje(s, OrderAt(order));
        });
        EXPECT_EQ(together.refused, inTurn.refused);
        EXPECT_EQ(together.detour, inTurn.detour);
        EXPECT_EQ(together.flags, inTurn.flags);
        EXPECT_EQ(together.text, inTurn.text);
    }
}

// A sequence group that has reached 5 refuses an order at 3; only a day-order order counts the
// broken rule. The text is built only in a detail evaluation.
TEST(TripChecksTest, SequenceGroupsKeepTheDaysOrder)
{
    struct Case
    {
        int reached;
        int position;
        int applyPerDay;
        bool detail;
        bool refused;
        float broken;
    };
    const Case cases[] = {
        {5, 3, 0, true, true, 0.0f},  {5, 3, 1, true, true, 1.0f},  {5, 3, 1, false, true, 1.0f},
        {3, 5, 1, true, false, 0.0f}, {0, 3, 1, true, false, 0.0f}, {5, -5, 1, true, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.reached << " then " << c.position << " apply "
                                        << c.applyPerDay << " detail " << c.detail);
        COptimiserFixture fixture;
        const int row = fixture.AddPair();
        const int last = OrderOnAxis(fixture, 10, row);
        const int order = OrderOnAxis(fixture, 10, row);
        AddSequenceGroup();
        OrderAt(order).plan.groupOrderIndex = 1;
        OrderAt(order).plan.predeterminedSequenceGroup = c.position;
        OrderAt(order).plan.applyOrderPerDay = c.applyPerDay;
        OrderAt(order).EditText(GROUP_ORDER) = "G";
        fixture.Finish();

        TCheckBench bench(row);
        bench.scope.detail = c.detail;
        bench.trip.lastOrder = last;
        bench.trip.sequenceValues[1] = c.reached;
        EXPECT_EQ(CheckOrdenDiaLast(bench.scope, OrderAt(order)), c.refused);
        EXPECT_FLOAT_EQ(bench.Total(COST_BROKEN_RULES), c.broken);
        EXPECT_EQ(bench.trip.pending.reason, c.refused ? 7 : 0);
        EXPECT_EQ(!bench.trip.pending.text.Read().empty(), c.refused && c.detail);
    }
}

// Lines name their group in the list of every group the lines use; the incompatible pairs lay
// the table out in their own order. A line on board of another order refuses the new one.
TEST(TripChecksTest, IncompatibleProductsOnBoard)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> tableGroups; // the pairs' groups, in the table's order
        const char* onBoardGroup;             // the order's own line is of group "A"
        bool dayRecord;                       // with "IncompatibilidadesPorDia"
        bool refused;
    };
    const Case cases[] = {
        {"A and B", {"C", "B", "A"}, "B", false, true},
        {"A and C are compatible", {"C", "B", "A"}, "C", false, false},
        {"the day's lines", {"C", "B", "A"}, "B", true, true},
        {"one group is never tested", {"A"}, "A", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COptimiserFixture fixture;
        const int row = fixture.AddPair();
        const int other = OrderOnAxis(fixture, 10, row);
        const int order = OrderOnAxis(fixture, 20, row);
        IncompatibleGroups(c.tableGroups);
        const COrderLine* onBoard = AddGroupLine(other, c.onBoardGroup);
        AddGroupLine(order, "A");
        fixture.Finish();
        UserParameters().IncompatibilidadesPorDia = c.dayRecord ? 1 : 0;
        RebuildPlanningProblem();

        TCheckBench bench(row);
        bench.workspace.productGroupColumns = ProductGroupColumns();
        if (c.dayRecord)
            bench.trip.dayLines.Edit().AddLine(onBoard, 1);
        else
            bench.trips.loadState.onBoardLines.AddLine(onBoard, 1);
        EXPECT_EQ(CheckProductos(bench.scope, OrderAt(order)), c.refused);
        EXPECT_FLOAT_EQ(bench.Total(COST_BROKEN_RULES), c.refused ? 1.0f : 0.0f);
        EXPECT_EQ(bench.trip.pending.reason, c.refused ? 6 : 0);
    }
}

// With incompatibilities per day, the lines of the vehicle's day refuse an incompatible order
// until the vehicle sleeps into the next day or starts a new one at its depot.
TEST(TripChecksTest, TheDaysLinesEndWithTheDay)
{
    enum EDayEnd
    {
        SAME_DAY,
        NIGHT,
        NEW_DAY_AT_DEPOT
    };
    for (const EDayEnd end : {SAME_DAY, NIGHT, NEW_DAY_AT_DEPOT}) {
        SCOPED_TRACE(end);
        COptimiserFixture fixture;
        const int row = fixture.AddPair();
        const int served = OrderOnAxis(fixture, 10, row);
        const int order = OrderOnAxis(fixture, 20, row);
        IncompatibleGroups({"A", "B"});
        AddGroupLine(served, "B");
        AddGroupLine(order, "A");
        fixture.Finish();
        UserParameters().IncompatibilidadesPorDia = 1;
        UserParameters().SchedulingTime = 1;
        RebuildPlanningProblem();
        CTrevantorGen gene;
        TEstructurasOptimizacionTrevantor& workspace = gene.Workspace();
        workspace.productGroupColumns = ProductGroupColumns();
        CTruckTrips& trips = workspace.Trips(row);
        TCheckScope scope{PlanningProblem(), workspace, trips, AdmissionOf(workspace, trips),
                          gene.Day(trips),   row,       false};
        RecordAdmissionService(scope, OrderAt(served));
        CGeneSteps steps{gene};
        if (end == NIGHT)
            SleepUntilDay(scope, steps, 1);
        if (end == NEW_DAY_AT_DEPOT)
            StartDay(scope);
        EXPECT_EQ(CheckProductos(scope, OrderAt(order)), end == SAME_DAY);
    }
}

// The trip may last as long as its orders' smallest limit from its first service.
TEST(TripChecksTest, TheTripsSpanAgainstItsOrdersLimits)
{
    struct Case
    {
        int tripLimit;
        int orderLimit;
        bool refused;
    };
    // First service at 400, the clock at 480 and the order 30 minutes away: a span of 110.
    const Case cases[] = {{120, 120, false}, {100, 120, true}, {120, 100, true}, {0, 10, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tripLimit << " " << c.orderLimit);
        COptimiserFixture fixture;
        const int row = fixture.AddPair();
        const int order = OrderOnAxis(fixture, 30, row);
        OrderAt(order).plan.maximumMinutesFirstToLast = c.orderLimit;
        fixture.Finish();

        TCheckBench bench(row);
        bench.trip.firstServiceMinute = 400;
        bench.trip.smallestMaxFirstLast = c.tripLimit;
        EXPECT_EQ(CheckTiempoViaje(bench.scope, OrderAt(order)), c.refused);
    }
}

// An order that its relation holds until the group's minute, or its first allowed day, reaches
// its customer then: the span runs to that minute. Asking records nothing.
TEST(TripChecksTest, TheTripsSpanWaitsForTheOrdersRelation)
{
    struct Case
    {
        const char* name;
        int schedulingTime;
        int32_t groupTime; // the group's minute, or its day by days; -1 not served yet
        bool refused;
    };
    // First service at 400, the clock at 480 and the order 30 minutes away; limits of 120.
    const Case cases[] = {{"no member served yet", 0, -1, false},
                          {"held until 600", 0, 600, true},
                          {"by days, from day 1", 1, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COptimiserFixture fixture;
        const int row = fixture.AddPair();
        const int served = OrderOnAxis(fixture, 5, row);
        const int order = OrderOnAxis(fixture, 30, row);
        for (int index : {served, order}) {
            OrderAt(index).plan.relatedOrderIndex = served;
            OrderAt(index).plan.sameVehicleType = 1;
            OrderAt(index).plan.maximumMinutesFirstToLast = 120;
        }
        OrderAt(served).relatedOrders.Add(static_cast<unsigned>(order));
        fixture.Finish();
        UserParameters().SchedulingTime = c.schedulingTime;
        UserParameters().AvailableDays = 3;
        RebuildPlanningProblem();

        TCheckBench bench(row);
        bench.workspace.ordersData.Rebuild();
        COrderData& group = *RelationGroupOf(bench.workspace, OrderAt(order));
        group.referenceMinute = c.groupTime;
        bench.trip.firstServiceMinute = 400;
        bench.trip.smallestMaxFirstLast = 120;
        EXPECT_EQ(CheckTiempoViaje(bench.scope, OrderAt(order)), c.refused);
        EXPECT_EQ(group.referenceMinute, c.groupTime);
        EXPECT_FLOAT_EQ(bench.Total(COST_BROKEN_RULES), 0);
    }
}

// Every warning text of the checks is in both languages.
TEST(TripChecksTest, WarningTextsAreInBothLanguages)
{
    for (const char* file : {"English/Trevantor.eng", "Español/Trevantor.esp"}) {
        SCOPED_TRACE(file);
        const std::string path = trv::test::ProgramDir() + "/Languages/" + file;
        for (const char* key :
             {"IncompatOrdenDia", "IncompatOrdenDiaGruposOrdenados",
              "WarningIncompatCheckRodeoTime", "WarningIncompatCheckRodeoDst",
              "WarningIncompatCheckPatras", "WarningIncompatTiempoViaje", "IncompatProductos"}) {
            SCOPED_TRACE(key);
            EXPECT_FALSE(trv::GetProfileString("Strings", key, "", path).empty());
        }
    }
}
