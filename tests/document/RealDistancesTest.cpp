#include "ClassNodes.h"
#include "RoadFixture.h"
#include "RunDocumentFixture.h"
#include "containers/BoolTable.h"
#include "platform/UserPrompt.h"
#include "routing/RoutingMapAndGuideClient.h"
#include "routing/StraightLineDistances.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// A provider that takes every batch and answers each of its legs with the same road values.
class CBatchRouting : public CFakeRouting
{
  public:
    int KillAndReleaseEverything(int, bool) override
    {
        ++kills;
        return 0;
    }
    void GeoToRouting(double x, double y, int& outX, int& outY) override
    {
        const TRoutingPoint point = RoutingPointFromDegrees(x, y);
        outX = point.x;
        outY = point.y;
    }
    bool CalculaDistanciaRealParaEuclideas(const std::vector<TRoutingPoint>& stations, bool,
                                           int offset, int, int) override
    {
        batches.push_back(static_cast<int>(stations.size() / 2));
        offsets.push_back(offset);
        return accept;
    }
    int GetRouteValues(const TItinerary&, std::vector<TRouteLeg>& legs, std::size_t first) override
    {
        const int count = emptyAnswers ? 0 : batches.empty() ? 0 : batches.back();
        legs.resize(first + static_cast<std::size_t>(count), leg);
        return count;
    }

    std::vector<int> batches;
    std::vector<int> offsets;
    int kills = 0;
    bool accept = true;
    bool emptyAnswers = false;
    TRouteLeg leg{10.0f, 12};
};

// The plan document over the test's provider, once it is given one.
class RoutedDocument : public RecordingRunDocument
{
  public:
    using RecordingRunDocument::RecordingRunDocument;
    CRouting* RoutingProvider() override
    {
        return provider ? provider : RecordingRunDocument::RoutingProvider();
    }
    CRouting* provider = nullptr;
};

class RealDistancesTest : public RunDocumentTest
{
  protected:
    // A document without a plan or engine, over the batch provider.
    std::unique_ptr<RoutedDocument> Bare()
    {
        ResetRoutingContext();
        auto document = std::make_unique<RoutedDocument>(&views);
        document->provider = &routing;
        return document;
    }

    // `count` nodes of class 0, 0.01 degrees apart, and their straight-line matrix.
    static void AddLineNodes(int count)
    {
        std::vector<std::pair<double, double>> points;
        for (int i = 0; i < count; ++i)
            points.emplace_back(2.0 + 0.01 * i, 40.0 + 0.004 * (i % 3));
        const std::vector<int> nodes = AddClassNodes(points);
        CDistancesArray& matrix = *RoutingContext().AddMatrix();
        matrix.Allocate(count);
        FillStraightLineMatrix(matrix, nodes);
    }

    static TDistanceCell CellOf(int origin, int destination)
    {
        return RoutingContext().matrices[0]->Cell(origin, destination);
    }

    static bool Known(int origin, int destination)
    {
        const auto& tables = RoutingContext().routedPairs;
        return !tables.empty() && tables[0] && origin < tables[0]->GetColumns() &&
               destination < tables[0]->GetRows() && tables[0]->GetBit(origin, destination);
    }

    void DropsTheAnswer(bool timer);

    CBatchRouting routing;
    TItinerary answer;
};

TEST_F(RealDistancesTest, LegsGoInBatchesOf200AndTheOthersTakeTheMeasuredFactor)
{
    auto document = Bare();
    AddLineNodes(32);
    std::vector<std::pair<int, int>> legs;
    float straightKm = 0.0f;
    for (int origin = 0; origin < 32 && legs.size() < 450; ++origin)
        for (int destination = 0; destination < 32 && legs.size() < 450; ++destination)
            if (origin != destination && document->QueueDistanceLeg(origin, destination)) {
                legs.emplace_back(origin, destination);
                straightKm += CellOf(origin, destination).km;
            }
    const TDistanceCell untouched = CellOf(31, 30);

    ASSERT_TRUE(document->calcularDistanciasReales());
    for (int batch = 0; batch < 3; ++batch)
        document->ActualizaDistancias(&answer, -1);

    EXPECT_EQ(routing.batches, (std::vector<int>{200, 200, 50}));
    EXPECT_EQ(routing.offsets, (std::vector<int>{0, 200, 400}));
    for (const auto& [origin, destination] : legs) {
        EXPECT_TRUE(Known(origin, destination));
        EXPECT_EQ(CellOf(origin, destination).km, 10.0f);
        EXPECT_EQ(CellOf(origin, destination).minutes, 12);
    }
    const TRoadDistanceSums& sums = document->RoadDistanceSums();
    EXPECT_FLOAT_EQ(sums.roadKm, 4500.0f);
    EXPECT_EQ(sums.roadMinutes, 5400);
    EXPECT_NEAR(sums.straightKm, straightKm, straightKm * 1e-4);
    const double factor = 4500.0 / straightKm;
    EXPECT_NEAR(UserParameters().FactorDistanciasEuclideas, factor, factor * 1e-4);
    // A leg nobody drove keeps its straight line, scaled to roads at the measured 50 km/h.
    EXPECT_NEAR(CellOf(31, 30).km, untouched.km * factor, 1e-3);
    EXPECT_NEAR(CellOf(31, 30).minutes, CellOf(31, 30).km * 60.0 / 50.0, 1.0);
}

TEST_F(RealDistancesTest, KnownLegsAreNeitherQueuedNorSent)
{
    auto document = Bare();
    AddLineNodes(4);
    CBoolTable& table = *RoutingContext().AddRoutedPairsTable();
    table.Create(4, 4);
    table.SetBit(0, 1);
    EXPECT_FALSE(document->QueueDistanceLeg(0, 1));
    for (const auto& [origin, destination] : {std::pair{1, 0}, std::pair{2, 3}, std::pair{3, 2}})
        EXPECT_TRUE(document->QueueDistanceLeg(origin, destination));
    // Known after it was queued (its other direction answered it): dropped before sending.
    table.SetBit(2, 3);
    ASSERT_TRUE(document->calcularDistanciasReales());
    EXPECT_EQ(routing.batches, (std::vector<int>{2}));
    EXPECT_EQ(document->GetPendingDistanceNodes().GetCount(), 2);
}

// Without road minutes there is no speed to rescale with; a straight-line sum of 0 measures
// the factor 1.0; a factor parameter below 1.0 switches the rescaling off.
TEST_F(RealDistancesTest, TheLastBatchRescalesOnlyWithASpeedAndAFactorParameter)
{
    struct Case
    {
        const char* name;
        float parameter;
        bool zeroStraightLine;
        int roadMinutes;
        bool rescaled;
        float parameterAfter;
    };
    for (const Case& run : {Case{"rescaled", 1.0f, true, 12, true, 1.0f},
                            Case{"parameter below 1", 0.5f, false, 12, false, 0.5f},
                            Case{"no road minutes", 1.0f, false, 0, false, 1.0f}}) {
        SCOPED_TRACE(run.name);
        auto document = Bare();
        AddLineNodes(4);
        UserParameters().FactorDistanciasEuclideas = run.parameter;
        routing.leg.minutes = run.roadMinutes;
        if (run.zeroStraightLine)
            RoutingContext().matrices[0]->Cell(0, 1).km = 0.0f;
        const TDistanceCell before = CellOf(3, 2);
        ASSERT_TRUE(document->QueueDistanceLeg(0, 1));
        ASSERT_TRUE(document->calcularDistanciasReales());
        document->ActualizaDistancias(&answer, -1);

        EXPECT_TRUE(Known(0, 1));
        EXPECT_EQ(CellOf(0, 1).km, 10.0f);
        EXPECT_FLOAT_EQ(UserParameters().FactorDistanciasEuclideas, run.parameterAfter);
        EXPECT_FLOAT_EQ(CellOf(3, 2).km, before.km);
        if (run.rescaled)
            EXPECT_NEAR(CellOf(3, 2).minutes, before.km * 60.0 / 50.0, 1.0);
        else
            EXPECT_EQ(CellOf(3, 2).minutes, before.minutes);
        routing.batches.clear();
    }
}

TEST_F(RealDistancesTest, AnIsolatedNodeGivenUpIsNeverSentAgain)
{
    for (const trv::PromptAnswer reply : {trv::PromptAnswer::Yes, trv::PromptAnswer::No}) {
        const bool givenUp = reply == trv::PromptAnswer::Yes;
        SCOPED_TRACE(givenUp ? "given up" : "kept");
        trv::RecordingUserPrompt prompt;
        prompt.questionAnswers = {reply};
        auto document = Bare();
        AddLineNodes(5);
        for (const auto& [origin, destination] :
             {std::pair{0, 4}, std::pair{4, 0}, std::pair{1, 2}})
            ASSERT_TRUE(document->QueueDistanceLeg(origin, destination));
        ASSERT_TRUE(document->calcularDistanciasReales());
        // A code beyond the batch names no leg: nothing is asked or given up.
        document->ActualizaDistancias(nullptr, 1001);
        // Leg 0 of the batch, bit 0 clear: its destination, the last node, is unreachable.
        document->ActualizaDistancias(nullptr, 0);

        ASSERT_EQ(prompt.calls.size(), 1u);
        EXPECT_EQ(prompt.calls[0].key, "NodoAislado");
        for (int other = 0; other < 5; ++other) {
            EXPECT_EQ(Known(other, 4), givenUp) << other;
            EXPECT_EQ(Known(4, other), givenUp) << other;
        }
        EXPECT_EQ(document->QueueDistanceLeg(1, 4), !givenUp);
        EXPECT_TRUE(document->QueueDistanceLeg(2, 3));
        routing.batches.clear();
    }
}

// A run's refresh sends the incumbent's legs; an answer while a timer runs, or after the orders
// changed, is dropped with the routing work and the next refresh sends the legs again.
void RealDistancesTest::DropsTheAnswer(bool timer)
{
    auto document = StartPaused<RoutedDocument>();
    document->provider = &routing;
    document->OnRefreshCustomize();
    ASSERT_EQ(routing.batches.size(), 1u);
    ASSERT_GT(routing.batches[0], 0);
    ASSERT_TRUE(document->IsCalculatingDistances());

    if (timer)
        document->PauseAllTimers(true);
    else
        ModelContext().orders.ordersChanged = 1;
    document->OnRouteMessage(CRouteEvents::kRouteListed, reinterpret_cast<std::intptr_t>(&answer));
    EXPECT_FALSE(document->IsCalculatingDistances());
    EXPECT_GE(routing.kills, 1);
    EXPECT_EQ(ModelContext().orders.ordersChanged, 0);
    EXPECT_EQ(document->GetSentDistanceCount(), 0);
    for (const auto& table : RoutingContext().routedPairs)
        for (int row = 0; table && row < table->GetRows(); ++row)
            for (int column = 0; column < table->GetColumns(); ++column)
                ASSERT_EQ(table->GetBit(column, row), 0);

    if (timer)
        document->PauseAllTimers(false);
    document->OnRefreshCustomize();
    EXPECT_EQ(routing.batches, (std::vector<int>{routing.batches[0], routing.batches[0]}));
    StopQuietly(*document);
}

TEST_F(RealDistancesTest, AnAnswerWhileATimerRunsIsDropped)
{
    DropsTheAnswer(true);
}

TEST_F(RealDistancesTest, AnAnswerAfterTheOrdersChangedIsDropped)
{
    DropsTheAnswer(false);
}

// An answer without legs, or a next batch the provider refuses, ends the pass: the refresh
// sends the rest again instead of waiting for ever.
TEST_F(RealDistancesTest, APassEndsOnAnEmptyAnswerOrARefusedBatch)
{
    auto document = Open<RoutedDocument>(240);
    document->provider = &routing;
    document->SetLoadedSequence(StoredSequence());
    document->OnPlay();
    document->OnRefreshCustomize();
    ASSERT_EQ(routing.batches.size(), 1u);
    ASSERT_EQ(routing.batches[0], 200);

    routing.emptyAnswers = true;
    document->OnRouteMessage(CRouteEvents::kRouteListed, reinterpret_cast<std::intptr_t>(&answer));
    EXPECT_FALSE(document->IsCalculatingDistances());
    EXPECT_EQ(document->GetSentDistanceCount(), 0);

    routing.emptyAnswers = false;
    document->OnRefreshCustomize();
    ASSERT_TRUE(document->IsCalculatingDistances());
    routing.accept = false;
    document->OnRouteMessage(CRouteEvents::kRouteListed, reinterpret_cast<std::intptr_t>(&answer));
    EXPECT_EQ(document->GetSentDistanceCount(), 200);
    EXPECT_EQ(routing.batches.size(), 3u);
    EXPECT_FALSE(document->IsCalculatingDistances());
    StopQuietly(*document);
}

TEST_F(RealDistancesTest, TheIncumbentsLegsAreQueuedBothWaysBetweenDistinctPlaces)
{
    auto document = Open<RoutedDocument>();
    // The first order lies at the depot: its leg from there needs no road.
    TLocationData& first = ModelContext().orders[0]->customer.location;
    first.coordinates.longitude = 2.0;
    first.coordinates.latitude = 40.0;
    document->provider = &routing;
    document->SetLoadedSequence(StoredSequence());
    document->OnPlay();
    ASSERT_NE(document->Engine(), nullptr);

    ASSERT_GT(document->sacarNodosIncumbente(), 0);
    std::set<std::pair<int, int>> queued;
    const CSchNodesList& nodes = RoutingContext().nodes;
    for (auto* leg = document->GetPendingDistanceNodes().GetFirst(); leg; leg = leg->GetNext()) {
        const TDistanceNodeRecord& record = leg->GetValue();
        EXPECT_TRUE(queued.emplace(record.originNode, record.destinationNode).second);
        const CNode* origin = nodes.GetNode(record.originNode);
        const CNode* destination = nodes.GetNode(record.destinationNode);
        ASSERT_TRUE(origin && destination);
        EXPECT_FALSE(origin->IsSamePoint(destination->x, destination->y));
    }
    for (const auto& [origin, destination] : queued)
        EXPECT_TRUE(queued.count({destination, origin})) << origin << " " << destination;
    StopQuietly(*document);
}

// The road data are prepared before the document's fixture hides the tools from the PATH.
class RoadDistancesTest : public RealDistancesTest
{
  protected:
    static void SetUpTestSuite() { static_cast<void>(trv::test::RoadFixture::Folder()); }
};

// On the road fixture, a straight-line plan's refresh routes the incumbent's legs in the
// background: each ends known, holding the road values the provider answered for it.
TEST_F(RoadDistancesTest, TheIncumbentsLegsEndWithTheRoadValues)
{
    ASSERT_FALSE(trv::test::RoadFixture::Folder().empty());
    auto document = Open();
    // On the two-way streets of the grid north of the primary road.
    const std::vector<std::pair<double, double>> places{
        {2.045, 41.0252}, {2.0402, 41.0275}, {2.0598, 41.0275}, {2.055, 41.0302}};
    for (int order = 0; order < ModelContext().orders.GetSize(); ++order) {
        TLocationData& location = ModelContext().orders[order]->customer.location;
        location.coordinates.longitude =
            places[static_cast<std::size_t>(order) % places.size()].first;
        location.coordinates.latitude =
            places[static_cast<std::size_t>(order) % places.size()].second;
    }
    auto depot = [](TLocationData& location) {
        location.coordinates.longitude = 2.03;
        location.coordinates.latitude = 41.0202;
    };
    for (CTruck* truck : Resources().trucks) {
        depot(truck->base);
        depot(truck->endBase);
    }
    for (CDriver* driver : Resources().drivers)
        depot(driver->base);
    UserParameters().PrimerCalculoSinEuclideas = 0;
    CRoutingMapAndGuide& provider = document->RoutingClient();
    ASSERT_TRUE(provider.EspabilaMatriz(trv::test::RoadFixture::Folder()));
    document->SetLoadedSequence(StoredSequence());
    document->OnPlay();
    ASSERT_NE(document->Engine(), nullptr);

    document->OnRefreshCustomize();
    ASSERT_TRUE(PumpUntil([&] { return !document->IsCalculatingDistances(); }));

    const CRoutingContext& routing = RoutingContext();
    const auto* first = document->GetPendingDistanceNodes().GetFirst();
    ASSERT_NE(first, nullptr);
    int known = 0;
    for (auto* leg = first; leg; leg = leg->GetNext()) {
        const TDistanceNodeRecord& record = leg->GetValue();
        SCOPED_TRACE(std::to_string(record.originNode) + " to " +
                     std::to_string(record.destinationNode));
        const TDistanceCell* cell = routing.FindCell(record.originNode, record.destinationNode);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->km, record.roadKm);
        EXPECT_EQ(cell->minutes, record.roadMinutes);
        EXPECT_GT(cell->km, 0.0f);
        known += routing.routedPairs[static_cast<std::size_t>(record.matrixClass)]->GetBit(
            record.originNode, record.destinationNode);
    }
    EXPECT_EQ(known, document->GetPendingDistanceNodes().GetCount());
    // The provider routes a batch as one route through its stations, each leg going on from the
    // one before: only the batch's first leg is a route of its own, as a single route gives it.
    const CNode* a = routing.nodes.GetNode(first->GetValue().originNode);
    const CNode* b = routing.nodes.GetNode(first->GetValue().destinationNode);
    TDistanceCell road;
    ASSERT_TRUE(provider.CalculaDistanciaSincrona(a->x, a->y, b->x, b->y, road));
    EXPECT_NEAR(first->GetValue().roadKm, road.km, 0.01);
    EXPECT_NEAR(first->GetValue().roadMinutes, road.minutes, 1);
    // Nothing of the incumbent is left without its road distance.
    EXPECT_EQ(document->sacarNodosIncumbente(), 0);
    StopQuietly(*document);
}

} // namespace
