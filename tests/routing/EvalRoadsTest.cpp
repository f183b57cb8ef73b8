// Distances on the real extract: what a planner gets from the program, in process and from the
// matrix workers, against the road library's own router.
#include "EvalRoads.h"

#include "ClassNodes.h"
#include "ReferenceRouter.h"
#include "TestPaths.h"
#include "params/ParameterFiles.h"
#include "params/Parameters.h"
#include "platform/Profile.h"
#include "platform/UserPrompt.h"
#include "routing/MatrixWorker.h"
#include "routing/RoutingContext.h"
#include "routing/RoutingMapAndGuideClient.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using trv::test::EvalRoads;
using Points = std::vector<std::pair<double, double>>;

// Twenty places of Monaco (longitude, latitude), on or beside its streets.
const Points kTwenty = {
    {7.40468, 43.72750}, {7.41537, 43.72644}, {7.42371, 43.72794}, {7.42742, 43.73131},
    {7.40444, 43.73010}, {7.41492, 43.73085}, {7.42506, 43.73077}, {7.42969, 43.73438},
    {7.40504, 43.73566}, {7.41524, 43.73609}, {7.42540, 43.73701}, {7.41900, 43.73300},
    {7.40625, 43.74152}, {7.41487, 43.74046}, {7.42511, 43.74087}, {7.43174, 43.74285},
    {7.40443, 43.74743}, {7.41464, 43.74367}, {7.42533, 43.74557}, {7.43456, 43.74708}};

class EvalRoadsTest : public ::testing::Test
{
  protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset()
    {
        ResetRoutingContext();
        ResetUserParameters();
        ResetParameterFilePaths();
        trv::ClearProfileCache();
    }

    // The matrix of the points: in process (no workers) or split over `workers` processes.
    static std::unique_ptr<CDistancesArray> Matrix(const std::vector<int>& nodes, int workers,
                                                   CRoutingMapAndGuide* kept = nullptr)
    {
        CRoutingMapAndGuide local;
        CRoutingMapAndGuide& provider = kept != nullptr ? *kept : local;
        EXPECT_TRUE(provider.EspabilaMatriz(EvalRoads::Folder()));
        if (workers == 0) {
            provider.SetMatrixWorkerPath("/nowhere/worker");
        } else {
            provider.SetMatrixWorkerPath(trv::test::ProgramDir() + "/" + kMatrixWorkerProgram);
            TMatrixWorkerSettings settings;
            settings.workers = workers;
            settings.allowanceMilliseconds = 60000;
            provider.SetMatrixWorkerSettings(settings);
        }
        auto matrix = std::make_unique<CDistancesArray>();
        EXPECT_TRUE(provider.CalculateMatrix(static_cast<int>(nodes.size()) - 1, nodes, *matrix,
                                             trv::OleDate(46000.0), 0, 0));
        return matrix;
    }

    static void ExpectSameCells(const std::unique_ptr<CDistancesArray>& first,
                                const std::unique_ptr<CDistancesArray>& second)
    {
        const CDistancesArray& a = *first;
        const CDistancesArray& b = *second;
        ASSERT_EQ(a.GetNodeCount(), b.GetNodeCount());
        for (int row = 0; row < a.GetNodeCount(); ++row)
            for (int column = 0; column < a.GetNodeCount(); ++column) {
                SCOPED_TRACE(std::to_string(row) + " to " + std::to_string(column));
                EXPECT_EQ(a.Cell(row, column).km, b.Cell(row, column).km);
                EXPECT_EQ(a.Cell(row, column).minutes, b.Cell(row, column).minutes);
            }
    }
};

TEST_F(EvalRoadsTest, TwentyPlacesAgreeInProcessWithWorkersAndWithTheLibrarysRouter)
{
    TRV_REQUIRE_EVAL_ROADS();
    UserParameters().VehicleType = 1;
    const std::vector<int> nodes = AddClassNodes(kTwenty);
    CRoutingMapAndGuide provider;
    const std::unique_ptr<CDistancesArray> inProcess = Matrix(nodes, 0, &provider);
    ExpectSameCells(inProcess, Matrix(nodes, 2));
    const TEngineProfile profile = provider.RouteProfile();
    for (const auto& [from, to] :
         std::vector<std::pair<int, int>>{{0, 19}, {5, 12}, {3, 16}, {18, 1}, {11, 7}}) {
        SCOPED_TRACE(std::to_string(from) + " to " + std::to_string(to));
        const trv::test::ReferenceRoute reference = trv::test::RouteByTheLibrarysRouter(
            EvalRoads::Folder(), profile, kTwenty[from].first, kTwenty[from].second,
            kTwenty[to].first, kTwenty[to].second);
        ASSERT_GT(reference.km, 0.0);
        // The router prints km to the metre, summed from legs printed so, and minutes to a
        // tenth; ours are whole minutes.
        EXPECT_NEAR(inProcess->Cell(from, to).km, reference.km, 0.005);
        EXPECT_NEAR(inProcess->Cell(from, to).minutes, reference.minutes, 0.55);
    }
}

// Avenue Prince Albert Ier de Monaco has a 57 m stretch closed to vehicles above 3.4 t: a heavy
// vehicle goes round, a car does not. The workers must route for the vehicle the program does.
TEST_F(EvalRoadsTest, TheWeightLimitedStreetGivesOneCellOnEveryPath)
{
    TRV_REQUIRE_EVAL_ROADS();
    const std::vector<int> nodes =
        AddClassNodes({{7.4007738, 43.7460980}, {7.4014594, 43.7459503}, kTwenty[12], kTwenty[16]});
    struct Case
    {
        int vehicleType;
        std::vector<int> workerCounts;
    };
    float kmByVehicle[2] = {};
    for (const Case& c : {Case{1, {1, 2, 4}}, Case{0, {2}}}) {
        SCOPED_TRACE("vehicle type " + std::to_string(c.vehicleType));
        UserParameters().VehicleType = c.vehicleType; // 1, heavy, as the shipped parameters say
        const std::unique_ptr<CDistancesArray> inProcess = Matrix(nodes, 0);
        for (const int workers : c.workerCounts) {
            SCOPED_TRACE(std::to_string(workers) + " workers");
            ExpectSameCells(inProcess, Matrix(nodes, workers));
        }
        kmByVehicle[c.vehicleType] = inProcess->Cell(0, 1).km;
    }
    EXPECT_LT(kmByVehicle[0], 0.06f);                 // straight along the street
    EXPECT_GT(kmByVehicle[1], kmByVehicle[0] + 0.1f); // round the restriction
}

TEST_F(EvalRoadsTest, APlaceInTheSeaGetsStraightLinesAndIsListed)
{
    TRV_REQUIRE_EVAL_ROADS();
    const std::vector<int> nodes =
        AddClassNodes({kTwenty[0], kTwenty[9], {7.45, 43.70}, kTwenty[19]});
    for (const int workers : {0, 2}) {
        SCOPED_TRACE(std::to_string(workers) + " workers");
        trv::RecordingUserPrompt prompt;
        CRoutingMapAndGuide provider;
        std::vector<TPendingNode> pending;
        provider.SetMatrixTargets(nullptr, &pending);
        const std::unique_ptr<CDistancesArray> matrix = Matrix(nodes, workers, &provider);
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                if (row != column) {
                    EXPECT_GT(matrix->Cell(row, column).km, 0.5f) << row << " to " << column;
                }
        // Across the water as the crow flies, the same both ways.
        EXPECT_NEAR(matrix->Cell(2, 0).km, 5.3f, 2.0f);
        EXPECT_EQ(matrix->Cell(2, 0).km, matrix->Cell(0, 2).km);
        const CCheckedNodesList& checked = provider.CheckedNodes();
        EXPECT_EQ(checked.CountUnresolved(RoutingContext().nodes), 1);
        EXPECT_FALSE(checked.IsChecked(2));
        ASSERT_FALSE(prompt.calls.empty());
        EXPECT_EQ(prompt.calls.back().key, "NodesNotOnRoads");
        EXPECT_NE(prompt.calls.back().text.find("43.70000, 7.45000"), std::string::npos);
        ResetRoutingContext();
        AddClassNodes({kTwenty[0], kTwenty[9], {7.45, 43.70}, kTwenty[19]});
    }
}

// With the package's likings a heavy vehicle keeps to main roads even when side streets are
// quicker; the quickest route asked for is the one of least time.
TEST_F(EvalRoadsTest, QuickestRouteTakesTheLeastTime)
{
    TRV_REQUIRE_EVAL_ROADS();
    UserParameters().VehicleType = 1;
    const Points places = {kTwenty[8], kTwenty[17]};
    const std::vector<int> nodes = AddClassNodes(places);
    CRoutingMapAndGuide provider;
    const std::unique_ptr<CDistancesArray> matrix = Matrix(nodes, 0, &provider);
    const TEngineProfile profile = provider.RouteProfile();
    ASSERT_TRUE(profile.quickest);
    const auto route = [&](bool likings) {
        return trv::test::RouteByTheLibrarysRouter(EvalRoads::Folder(), profile, places[0].first,
                                                   places[0].second, places[1].first,
                                                   places[1].second, likings);
    };
    const trv::test::ReferenceRoute leastTime = route(false);
    const trv::test::ReferenceRoute liked = route(true);
    EXPECT_NEAR(matrix->Cell(0, 1).minutes, leastTime.minutes, 0.55);
    EXPECT_LT(matrix->Cell(0, 1).minutes + 1.0, liked.minutes);
}

} // namespace

// The planner sends pending legs in batches, one route through origin, destination, origin ...:
// every leg read back from the batch is the leg routed alone, whatever joins it to the next.
TEST_F(EvalRoadsTest, EveryLegOfABatchIsTheLegRoutedAlone)
{
    TRV_REQUIRE_EVAL_ROADS();
    CRoutingMapAndGuide provider;
    ASSERT_TRUE(provider.EspabilaMatriz(EvalRoads::Folder()));
    constexpr int kLegs = 50;
    const int places = static_cast<int>(kTwenty.size());
    std::vector<TRoutingPoint> stations;
    for (int leg = 0; leg < kLegs; ++leg) {
        const int from = leg % places;
        const int to = (from + 1 + leg * 7 % (places - 1)) % places;
        for (const int place : {from, to})
            stations.push_back(
                RoutingPointFromDegrees(kTwenty[static_cast<std::size_t>(place)].first,
                                        kTwenty[static_cast<std::size_t>(place)].second));
    }
    ASSERT_TRUE(provider.CalcRouteAndWait(stations, "batch")) << provider.LastError();
    int route = 0;
    TItinerary itinerary;
    ASSERT_EQ(provider.GetRouteItinerary(route, itinerary), 0);
    std::vector<TRouteLeg> batch;
    ASSERT_EQ(provider.GetRouteValues(itinerary, batch, 0), kLegs);
    ASSERT_EQ(batch.size(), static_cast<std::size_t>(kLegs));
    for (int leg = 0; leg < kLegs; ++leg) {
        SCOPED_TRACE(leg);
        const auto at = stations.begin() + 2 * leg;
        ASSERT_TRUE(provider.CalcRouteAndWait({at, at + 2}, "leg")) << provider.LastError();
        EXPECT_NEAR(batch[static_cast<std::size_t>(leg)].km, provider.m_fRouteKm, 0.001);
    }
}
