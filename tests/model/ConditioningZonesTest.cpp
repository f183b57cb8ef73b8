// Conditioning zones: shapes, their stored polygon text, copies, and the requirement values
// they give and take back from the orders inside them.

#include "model/ConditioningZones.h"

#include "CleanModelTest.h"
#include "KLV/CriticalSection.h"
#include "KLV/Utils.h"
#include "model/ModelContext.h"
#include "params/Parameters.h"

#include <gtest/gtest.h>

#include <clocale>
#include <numbers>
#include <string>
#include <vector>

namespace {

// A point `km` north of the given one on the 6378 km sphere.
CDoublePoint North(const CDoublePoint& from, double km)
{
    // Turns the distance into an angle on the sphere, then into degrees: 1 km adds about 0.00898
    // to y, the latitude, and x is unchanged.
    return {from.x, from.y + km / 6378.0 * 180.0 / std::numbers::pi};
}

TEST(ConditioningZoneShapes, ACircleHoldsItsBound)
{
    const CDoublePoint centre{-3.7, 40.4};
    const CCirculo circle(centre.x, centre.y, 1.0);
    EXPECT_TRUE(circle.Contains(North(centre, 0.99)));
    EXPECT_FALSE(circle.Contains(North(centre, 1.01)));
    // A point exactly at the radius, as the distance measures it.
    const CDoublePoint edge = North(centre, 1.0);
    // The radius comes from the distance function itself, so no other rounding enters and the
    // check is whether the bound counts as inside.
    const CCirculo bound(centre.x, centre.y, GreatCircleDistanceKm(centre, edge));
    EXPECT_TRUE(bound.Contains(edge));
    // A circle of radius 0 still holds its own centre, where the law of cosines may round it
    // a few centimetres away.
    EXPECT_TRUE(CCirculo(-3.70312, 40.41678, 0).Contains({-3.70312, 40.41678}));
}

TEST(ConditioningZoneShapes, APolygonByTheEvenOddRuleWithinItsReach)
{
    // The reach is a user parameter shared beyond this test, so it starts from its default here
    // and is put back at the end.
    ResetUserParameters();
    CPoligono square;
    for (const CDoublePoint& vertex : {CDoublePoint{0, 0}, {1, 0}, {1, 1}, {0, 1}})
        square.vertices.Add(vertex);
    struct Case
    {
        // How far from the first vertex a point may lie. The point (0.05, 0.05) is about 7.9 km
        // away, within the 10, so the even-odd rule decides.
        double reachKm;
        CDoublePoint point;
        bool inside;
    };
    for (const Case& c : std::vector<Case>{
             {100000.0, {0.5, 0.5}, true},
             {100000.0, {1.5, 0.5}, false},
             {100000.0, {0.5, -0.5}, false},
             // About 79 km from the first vertex: beyond a reach of 10 km.
             {10.0, {0.5, 0.5}, false},
             {10.0, {0.05, 0.05}, true},
         }) {
        // One square serves all cases, so Contains has to read this parameter at the moment of the
        // call.
        UserParameters().DistanciaMaximaTenerEnCuentaZonaCondicionantes = c.reachKm;
        EXPECT_EQ(square.Contains(c.point), c.inside)
            << c.reachKm << " km, (" << c.point.x << ", " << c.point.y << ")";
    }
    EXPECT_FALSE(CPoligono().Contains({0, 0}));
    ResetUserParameters();
}

std::vector<std::pair<double, double>> Vertices(const CVectorNodos& vertices)
{
    // Pairs of doubles compare with == and are printed by the test library when they differ, which
    // is why vertices are turned into them.
    std::vector<std::pair<double, double>> points;
    for (const CDoublePoint& vertex : vertices.Copy())
        points.emplace_back(vertex.x, vertex.y);
    return points;
}

TEST(ConditioningZoneShapes, PolygonTextsReadPieceByPiece)
{
    using Points = std::vector<std::pair<double, double>>;
    struct Case
    {
        const char* text;
        Points vertices;
    };
    // The malformed text loses four pieces: an empty one, "x,4" whose x is no number, "5" without
    // a second number, and "6,7,8", which is dropped whole and not cut down to its first two.
    for (const Case& c : std::vector<Case>{
             {"1.0,2.0|3.0,4.0|5.0,6.0|", {{1, 2}, {3, 4}, {5, 6}}},
             {"", {}},
             // The last piece without its bar still holds a vertex.
             {"1,2|3,4", {{1, 2}, {3, 4}}},
             // Malformed pieces are skipped, the rest read.
             {"1,2||x,4|5|6,7,8|-3.5,40.25|", {{1, 2}, {-3.5, 40.25}}},
             {"|||", {}},
         }) {
        CVectorNodos vertices;
        ParsePolygonText(c.text, vertices);
        EXPECT_EQ(Vertices(vertices), c.vertices) << c.text;
    }
}

TEST(ConditioningZoneShapes, PolygonTextsAreWrittenInTheCLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // setlocale returns a pointer to storage that a later call may overwrite, so the name is
    // copied before the locale changes.
    const std::string saved = previous ? previous : "C";
    // German writes decimals with a comma, the mark that separates x from y in these texts, so
    // reading and writing must not follow the locale.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8"); // made by tools/install-deps.sh
    CVectorNodos vertices;
    ParsePolygonText("1.0,2.0|3.0,4.0|5.0,6.0|", vertices);
    const std::string text = FormatPolygonText(vertices);
    // The locale belongs to the whole process, so it is restored before the check.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(text, "1.000000,2.000000|3.000000,4.000000|5.000000,6.000000|");
}

TEST(ConditioningZoneShapes, ACircleMeasuresItsRadiusOnTheScreen)
{
    // A map of 1000 pixels a degree, y growing southwards.
    const TPointToScreen toScreen = [](const CDoublePoint& point) {
        return CDoublePoint{point.x * 1000, -point.y * 1000};
    };
    EXPECT_NEAR(CCirculo(-3.7, 40.4, 2.0).GetScreenRadius(toScreen), 18.0, 1e-6);
}

// ---- Zones and orders ---------------------------------------------------------------------------

class ConditioningZonesTest : public CleanModelTest
{
  protected:
    void SetUp() override
    {
        // The base class sets up first and the definitions are added after it. Their order gives
        // the slots the tests use: 0 for SMALL_TRUCK and 1 for CRANE.
        CleanModelTest::SetUp();
        for (const char* name : {"SMALL_TRUCK", "CRANE"}) {
            CCondicionante* definition = context().requirementDefinitions.NewElement();
            definition->name = name;
            definition->type = REQ_TYPE_EQUAL;
        }
    }
    void TearDown() override
    {
        // An installed engine may live on a test's own stack; clearing the pointer here also
        // covers a test that ends early.
        trv::SetCurrentStepEngine(nullptr);
        CleanModelTest::TearDown();
    }
    static CModelContext& context() { return ModelContext(); }

    COrder& AddOrder(double longitude, double latitude)
    {
        // Tests keep the returned reference while adding further orders, so the list must not move
        // its orders.
        COrder* order = context().orders.AddOrder();
        order->plan.index = context().orders.GetSize() - 1;
        order->customer.location.coordinates.longitude = longitude;
        order->customer.location.coordinates.latitude = latitude;
        // The vector is sized from the definitions, which therefore have to be in place before an
        // order is added.
        order->requirements.Init(context().requirementDefinitions.GetSize());
        return *order;
    }
    TZonaCondicionante CircleZone(double longitude, double latitude, double radiusKm,
                                  const std::string& requirement, int value)
    {
        // The centre is stored in the zone and again in its shape. The active flag keeps its
        // default, which CompruebaZonaCondicionante treats as on.
        TZonaCondicionante zone;
        zone.kind = ZONE_CIRCLE;
        zone.longitude = longitude;
        zone.latitude = latitude;
        zone.shape = std::make_unique<CCirculo>(longitude, latitude, radiusKm);
        zone.requirementName = requirement;
        zone.values.Init(context().requirementDefinitions.GetSize());
        // A name without a definition leaves the values open and the given value unused; the
        // NO_SUCH zone relies on this.
        const int slot = context().requirementDefinitions.FindByName(requirement);
        if (slot >= 0)
            zone.values.SetValue(slot, value);
        return zone;
    }
};

TEST_F(ConditioningZonesTest, CopiesKeepShapeValuesAndFlags)
{
    TZonaCondicionante circle = CircleZone(-3.7, 40.4, 2.5, "CRANE", 1);
    circle.id = 17;
    circle.stored = 1;
    circle.active = 0;
    circle.requirementText = "1";
    // The shape is held by a unique_ptr, so the copy has to make its own. The cast checks that it
    // is still a circle and not just a base shape.
    const TZonaCondicionante circleCopy = circle;
    const auto* copied = dynamic_cast<const CCirculo*>(circleCopy.shape.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, circle.shape.get());
    EXPECT_DOUBLE_EQ(copied->longitude, -3.7);
    EXPECT_DOUBLE_EQ(copied->latitude, 40.4);
    EXPECT_DOUBLE_EQ(copied->radiusKm, 2.5);
    EXPECT_EQ(circleCopy.id, 17);
    EXPECT_EQ(circleCopy.stored, 1);
    EXPECT_EQ(circleCopy.active, 0);
    EXPECT_EQ(circleCopy.requirementText, "1");
    EXPECT_EQ(circleCopy.values.GetInt(1), 1);
    EXPECT_EQ(circleCopy.values.GetInt(0), kAnyRequirementValue);

    TZonaCondicionante polygon;
    polygon.kind = 2;
    auto shape = std::make_unique<CPoligono>();
    ParsePolygonText("1,2|3,4|5,6|", shape->vertices);
    polygon.shape = std::move(shape);
    CZonaCondicionante list;
    list.AppendZone(polygon);
    const auto* listed = dynamic_cast<const CPoligono*>(list.GetZone(0).shape.get());
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(Vertices(listed->vertices),
              (std::vector<std::pair<double, double>>{{1, 2}, {3, 4}, {5, 6}}));
    EXPECT_EQ(list.GetZone(0).kind, 2);
}

TEST_F(ConditioningZonesTest, TheListKeepsInsertionOrderAndIgnoresBadPositions)
{
    CZonaCondicionante& zones = context().zones;
    for (int id = 1; id <= 4; ++id) {
        TZonaCondicionante zone;
        zone.id = id;
        zones.AppendZone(zone);
    }
    auto ids = [&] {
        std::vector<int> result;
        for (int i = 0; i < zones.GetCount(); ++i)
            result.push_back(zones.GetZone(i).id);
        return result;
    };
    zones.RemoveAt(-1);
    zones.RemoveAt(4);
    EXPECT_EQ(ids(), (std::vector<int>{1, 2, 3, 4}));
    // After this removal the ids are 2, 3, 4, so position 2 on the next line means id 4.
    zones.RemoveAt(0);
    zones.RemoveAt(2);
    EXPECT_EQ(ids(), (std::vector<int>{2, 3}));
    zones.ClearZones();
    EXPECT_EQ(zones.GetCount(), 0);
}

TEST_F(ConditioningZonesTest, ActiveZonesGiveTheirValueToTheOrdersInside)
{
    COrder& inside = AddOrder(-3.7, 40.4);
    COrder& outside = AddOrder(2.17, 41.38);
    // Slot 0 belongs to SMALL_TRUCK, the requirement of the inactive zone, so a 5 that survives
    // shows that the zone was passed over.
    inside.requirements.SetValue(0, 5);
    CZonaCondicionante& zones = context().zones;
    zones.AppendZone(CircleZone(-3.7, 40.4, 1.0, "CRANE", 1));
    TZonaCondicionante off = CircleZone(-3.7, 40.4, 1.0, "SMALL_TRUCK", 2);
    off.active = 0;
    zones.AppendZone(off);

    zones.CompruebaZonaCondicionante();
    EXPECT_EQ(inside.requirements.GetInt(1), 1);
    // The inactive zone gives nothing; the order's own value stays.
    EXPECT_EQ(inside.requirements.GetInt(0), 5);
    EXPECT_EQ(outside.requirements.GetInt(1), kAnyRequirementValue);
    // Applying again changes nothing.
    zones.CompruebaZonaCondicionante();
    EXPECT_EQ(inside.requirements.GetInt(1), 1);

    // Switching on and off looks at the shape only, not at the active flag.
    zones.Borra_ActivaZonaCondicionantes(zones.GetZone(1), false);
    EXPECT_EQ(inside.requirements.GetInt(0), 2);
    zones.Borra_ActivaZonaCondicionantes(zones.GetZone(1), true);
    // The second argument chooses the direction: false wrote the zone's 2 over the order's 5, true
    // sets the slot to "any". The earlier 5 is not brought back.
    EXPECT_EQ(inside.requirements.GetInt(0), kAnyRequirementValue);
    EXPECT_EQ(inside.requirements.GetInt(1), 1);
    EXPECT_EQ(outside.requirements.GetInt(0), kAnyRequirementValue);
}

TEST_F(ConditioningZonesTest, SwitchingOffClearsTheSlotEvenOfTheOrdersOwnValue)
{
    COrder& order = AddOrder(-3.7, 40.4);
    order.requirements.SetValue(1, 1); // from its own record
    const TZonaCondicionante zone = CircleZone(-3.7, 40.4, 1.0, "CRANE", 1);
    // The zone was never applied to this order, so the 1 is the order's own, and it is cleared all
    // the same.
    context().zones.Borra_ActivaZonaCondicionantes(zone, true);
    EXPECT_EQ(order.requirements.GetInt(1), kAnyRequirementValue);

    // A zone whose requirement is no definition changes nothing.
    order.requirements.SetValue(1, 1);
    TZonaCondicionante unknown = CircleZone(-3.7, 40.4, 1.0, "NO_SUCH", 0);
    context().zones.Borra_ActivaZonaCondicionantes(unknown, true);
    EXPECT_EQ(order.requirements.GetInt(1), 1);
}

// Counts the step-lock entries.
class StepEngine : public IStepLockEngine
{
  public:
    // Entries and leaves are counted apart so that the test can see them balance.
    void EnterGenerationStep() override { ++entries; }
    void LeaveGenerationStep() override { ++leaves; }
    void SetPopulationStopFlags(int) override {}
    bool EntraPausa() override { return false; }
    void SalePausa(bool) override {}
    int entries = 0;
    int leaves = 0;
};

TEST_F(ConditioningZonesTest, OnePassTakesTheStepLockOnce)
{
    for (int i = 0; i < 50; ++i)
        AddOrder(-3.7, 40.4);
    // The five zones differ just in their value, 0 to 4, so the value left in an order tells which
    // zone was applied last.
    for (int i = 0; i < 5; ++i)
        context().zones.AppendZone(CircleZone(-3.7, 40.4, 1.0, "CRANE", i));
    StepEngine engine;
    // Installed after the orders and zones are added, so that just the passes are counted: 50
    // orders and 5 zones still give one entry.
    trv::SetCurrentStepEngine(&engine);
    context().zones.CompruebaZonaCondicionante();
    EXPECT_EQ(engine.entries, 1);
    // Zones apply in list order: the last one's value wins.
    EXPECT_EQ(context().orders[0]->requirements.GetInt(1), 4);
    // This zone carries 0 while the orders hold 4; the slot is cleared anyway, so the two values
    // need not match.
    context().zones.Borra_ActivaZonaCondicionantes(context().zones.GetZone(0), true);
    EXPECT_EQ(engine.entries, 2);
    EXPECT_EQ(engine.leaves, 2);
    trv::SetCurrentStepEngine(nullptr);
    EXPECT_EQ(context().orders[49]->requirements.GetInt(1), kAnyRequirementValue);
}

} // namespace
