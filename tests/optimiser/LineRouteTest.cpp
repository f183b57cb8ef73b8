#include "optimiser/LineRoute.h"

#include "OptimiserFixture.h"
#include "model/ModelContext.h"
#include "model/OrderServices.h"
#include "optimiser/TrevantorGen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace {
using TPoint = std::pair<double, double>;

// An order whose lines name their own customers at points, the first at the order's own place;
// a point equal to the one before is the same customer again.
int AddLineOrder(COptimiserFixture& fixture, int row, const std::vector<TPoint>& points,
                 float lineQuantity = 5)
{
    const int index = fixture.AddOrder(points[0].first, points[0].second, row,
                                       lineQuantity * static_cast<float>(points.size()));
    COrder& order = OrderAt(index);
    for (std::size_t i = 0; i < points.size(); ++i) {
        auto line = std::make_unique<COrderLine>();
        line->customer.location = i > 0 && points[i] == points[i - 1]
                                      ? order.lines[static_cast<int>(i) - 1]->customer.location
                                      : order.customer.location;
        if (i > 0 && points[i] != points[i - 1])
            line->customer.location.nodeIndex =
                fixture.distances.AddNode(points[i].first, points[i].second);
        line->quantity = lineQuantity;
        order.lines.Add(line.release());
    }
    order.plan.numberOfLines = static_cast<int32_t>(points.size());
    return index;
}

// Pairs, then orders of random lines within +-reach km, dealt to the pairs in turn.
struct TRandomLineOrders
{
    int pairs;
    int orders;
    double reach;
    int fewestLines;
    int mostLines;
};

void AddRandomLineOrders(COptimiserFixture& fixture, unsigned seed, const TRandomLineOrders& shape)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> coordinate(-shape.reach, shape.reach);
    std::uniform_int_distribution<int> lineCount(shape.fewestLines, shape.mostLines);
    for (int row = 0; row < shape.pairs; ++row)
        fixture.AddPair();
    for (int i = 0; i < shape.orders; ++i) {
        std::vector<TPoint> points(static_cast<std::size_t>(lineCount(random)));
        for (TPoint& point : points)
            point = {coordinate(random), coordinate(random)};
        AddLineOrder(fixture, i % shape.pairs, points);
    }
}

double Distance(const TPoint& a, const TPoint& b)
{
    return std::hypot(b.first - a.first, b.second - a.second);
}

double StopKm(CTrevantorGen& gene, int pairs)
{
    double km = 0;
    for (int row = 0; row < pairs; ++row) {
        CTruckTrips& trips = gene.Workspace().Trips(row);
        for (int t = 0; t < trips.GetTripCount(); ++t)
            for (const CStopPoint& stop : trips.GetTrip(t)->stops)
                km += stop.km;
    }
    return km;
}
} // namespace

class LineRouteTest : public ::testing::Test
{
  protected:
    COptimiserFixture fixture;
};

// The measurement gives what the lines after the first add: the legs between them and their
// services. A cost-only evaluation adds those figures where a detail one drives to every line,
// and with km, money, time, customers and closeness all weighed both cost the same.
TEST_F(LineRouteTest, BothModesCostAnOrderServedLineByLineAlike)
{
    struct Case
    {
        const char* name;
        std::vector<TPoint> points;
        int customers; // counted by the lines after the first
        int sameNode;
    };
    const Case cases[] = {
        {"three customers", {{10, 0}, {20, 0}, {20, 10}}, 2, 0},
        {"the last two at one place", {{10, 0}, {20, 0}, {20, 0}}, 1, 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        fixture.Clear();
        UserParameters().CustomerInOrderLines = 1;
        RebuildPlanningProblem();
        const int row = fixture.AddPair();
        const int order = AddLineOrder(fixture, row, test.points);
        fixture.Finish();
        CUserParameters& p = UserParameters();
        p.QuantitiesControl = 1;
        p.WorkingFactor = 1;
        p.TotalNumberOfCustomersBonusFactor = 7;
        p.ClosePointsFactor = 1;
        p.SameNodeFactor = 3;
        p.SameLocationFactor = 2;
        p.SameCPFactor = 1;
        RebuildPlanningProblem();
        Resources().pairs[row]->GetTruck()->kmCost = 0.5f;

        InstallLineRouteMeasurement();
        OrderAt(order).lines.MeasureLineRoute(order);
        const TLineRouteFigures& figures = OrderAt(order).lines.header.lineRoute;
        const double chain =
            Distance(test.points[0], test.points[1]) + Distance(test.points[1], test.points[2]);
        EXPECT_NEAR(figures.firstFloat, chain, 1e-4);
        // The legs' minutes (1 km a minute) and the two later services of 10 minutes.
        EXPECT_EQ(figures.firstInt, static_cast<int>(std::lround(chain)) + 20);
        EXPECT_EQ(figures.ints[1], 20);
        EXPECT_EQ(figures.ints[2], test.customers);
        EXPECT_EQ(figures.ints[3], test.sameNode);
        EXPECT_FLOAT_EQ(figures.floats[0], 10.0f);

        CTrevantorGen gene;
        fixture.SetBlock(gene, row, {order});
        const float costOnly = gene.Evaluate(1);
        const int32_t costOnlyEnd = gene.Workspace().Trips(row).loadState.currentTime;
        const float detail = gene.Evaluate(0);
        EXPECT_FLOAT_EQ(costOnly, detail);
        EXPECT_EQ(costOnlyEnd, gene.Workspace().Trips(row).loadState.currentTime);
        const CTrip& trip = *gene.Workspace().Trips(row).GetTrip(0);
        EXPECT_EQ(StopTypes(trip), (std::vector<int>{STOP_DEPOT, STOP_DELIVERY, STOP_DELIVERY,
                                                     STOP_DELIVERY, STOP_DEPOT}));
        EXPECT_EQ(gene.Workspace().costTotals.Int(COST_CUSTOMERS1), 1 + test.customers);
        const double home = Distance(test.points[2], {0, 0});
        EXPECT_NEAR(StopKm(gene, 1), Distance({0, 0}, test.points[0]) + chain + home, 1e-3);
    }
}

// An order in a toll zone pays its toll once, at its first line: its later lines stay in the
// zone. The cost-only evaluation adds those lines at once, so both modes cost the plan alike.
TEST_F(LineRouteTest, AnOrderInATollZonePaysItsTollOnceInBothModes)
{
    UserParameters().CustomerInOrderLines = 1;
    RebuildPlanningProblem();
    const int row = fixture.AddPair();
    const int order = AddLineOrder(fixture, row, {{10, 0}, {20, 0}, {20, 10}});
    fixture.Finish();
    UserParameters().CostFactor = 1;
    UserParameters().CostFactorCorrection = 1.0f;
    RebuildPlanningProblem();
    InstallLineRouteMeasurement();
    OrderAt(order).lines.MeasureLineRoute(order);

    CTrevantorGen gene;
    fixture.SetBlock(gene, row, {order});
    auto money = [&](int mode) {
        gene.Evaluate(mode);
        return gene.Workspace().costTotals.Float(COST_MONEY);
    };
    const float free = money(1);
    OrderAt(order).plan.tollZoneIndex = 0;
    OrderAt(order).plan.tollPrice = 5;
    RebuildPlanningProblem(); // as the engine's refresh does on changed orders
    const float costOnly = gene.Evaluate(1);
    EXPECT_FLOAT_EQ(gene.Workspace().costTotals.Float(COST_MONEY), free + 5);
    const float detail = gene.Evaluate(0);
    EXPECT_FLOAT_EQ(gene.Workspace().costTotals.Float(COST_MONEY), free + 5);
    EXPECT_FLOAT_EQ(costOnly, detail);
}

// Plans of random line orders, with only the km weighed, cost the matrix km of every leg with
// the returns, line by line in detail and by the measured figures in cost-only.
TEST_F(LineRouteTest, KmWeightsAloneCostTheMatrixKmOfEveryLineLeg)
{
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        fixture.Clear();
        UserParameters().CustomerInOrderLines = 1;
        RebuildPlanningProblem();
        const int pairs = 5;
        const int orders = 20;
        AddRandomLineOrders(fixture, seed, {pairs, orders, 50.0, 1, 3});
        fixture.Finish();
        InstallLineRouteMeasurement();
        for (int i = 0; i < orders; ++i)
            OrderAt(i).lines.MeasureLineRoute(i);

        std::vector<unsigned short> items;
        for (int i = 0; i < pairs + orders; ++i)
            items.push_back(static_cast<unsigned short>(i));
        CTrevantorGen gene;
        gene.SetItems(items.data(), static_cast<int>(items.size()));
        const float costOnly = gene.Evaluate(1);
        const float detail = gene.Evaluate(0);
        const double km = StopKm(gene, pairs);
        EXPECT_NEAR(costOnly, detail, 1e-5 * km);
        EXPECT_NEAR(detail, km, 1e-3 * km);
    }
}

// A pass measures order after order on one workspace, making only the vehicle's rows again
// between them: each order's figures are those of a measurement on a new workspace. Long legs
// make whatever one order's driving left behind show in the next one's clock.
TEST_F(LineRouteTest, APassMeasuresEachOrderAsAMeasurementOfItsOwn)
{
    UserParameters().CustomerInOrderLines = 1;
    RebuildPlanningProblem();
    const int pairs = 3;
    const int orders = 12;
    AddRandomLineOrders(fixture, 11, {pairs, orders, 300.0, 2, 4});
    fixture.Finish();
    InstallLineRouteMeasurement();
    auto figuresOf = [](int order) {
        const TLineRouteFigures& figures = OrderAt(order).lines.header.lineRoute;
        return std::vector<float>{figures.firstFloat,
                                  static_cast<float>(figures.firstInt),
                                  figures.floats[0],
                                  figures.floats[3],
                                  static_cast<float>(figures.ints[0]),
                                  static_cast<float>(figures.ints[1]),
                                  static_cast<float>(figures.ints[2])};
    };
    std::vector<std::vector<float>> alone;
    for (int i = 0; i < orders; ++i) {
        OrderAt(i).lines.MeasureLineRoute(i);
        alone.push_back(figuresOf(i));
    }
    {
        const CLineRoutePass pass(ModelContext().lineRouteMeasurement);
        for (int i = 0; i < orders; ++i)
            OrderAt(i).lines.MeasureLineRoute(i);
    }
    for (int i = 0; i < orders; ++i)
        EXPECT_EQ(figuresOf(i), alone[static_cast<std::size_t>(i)]) << "order " << i;
}
