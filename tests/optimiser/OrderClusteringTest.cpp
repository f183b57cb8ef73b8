#include "optimiser/OrderClustering.h"

#include "KLV/Translate.h"
#include "OptimiserFixture.h"
#include "optimiser/EngineStart.h"
#include "platform/Progress.h"
#include "routing/RoutingContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <set>

namespace {

// Whole kilometres on a grid, one way longer than the other: sums of them are exact in a float,
// so the merging can be compared with a recomputation from every pair of orders, ties included.
class CGridDistances : public CModelDistances
{
  public:
    bool MatricesExist() const override { return true; }
    bool GetKmAndMinutes(int from, int to, float& km, int& minutes) const override
    {
        const int count = static_cast<int>(points.size());
        if (from < 0 || to < 0 || from >= count || to >= count)
            return false;
        const auto [x0, y0] = points[static_cast<std::size_t>(from)];
        const auto [x1, y1] = points[static_cast<std::size_t>(to)];
        km = static_cast<float>(std::abs(x1 - x0) + std::abs(y1 - y0) + (from < to ? 1 : 0));
        if (from == to)
            km = 0;
        minutes = static_cast<int>(km);
        return true;
    }
    int FindSpeedLevel(int) const override { return -1; }
    std::vector<std::pair<int, int>> points;
};

class OrderClusteringTest : public ::testing::Test
{
  protected:
    OrderClusteringTest()
    {
        ResetRoutingContext();
        InstallFleetLookups();
        fixture.AddPair();
    }
    ~OrderClusteringTest() override { ResetRoutingContext(); }

    std::vector<int> Cluster(int threads, bool drip = false)
    {
        std::vector<int> list;
        COrderClustering(threads, 0).ClusterOrders(list, drip);
        return list;
    }

    COptimiserFixture fixture;
};

// The merging done the slow way: every step measures every pair of clusters from its orders.
std::vector<int> ReferenceClustering(const CModelDistances& distances, int depotNode)
{
    const COrders& orders = ModelContext().orders;
    std::vector<std::vector<int>> clusters;
    for (int i = 0; i < orders.GetSize(); ++i)
        clusters.push_back({i});
    auto km = [&](int from, int to) {
        float value = 0;
        int minutes = 0;
        distances.GetKmAndMinutes(from, to, value, minutes);
        return value;
    };
    auto distance = [&](const std::vector<int>& a, const std::vector<int>& b) {
        double pairs = 0;
        for (int x : a)
            for (int y : b)
                pairs += km(orders[x]->GetNode(), orders[y]->GetNode());
        double depot = 0;
        for (const auto* cluster : {&a, &b})
            for (int x : *cluster)
                if (!IsLooseKind(orders[x]->plan.kind))
                    depot += km(depotNode, orders[x]->GetNode());
        const double size = static_cast<double>(a.size() + b.size());
        const double mean = std::max(depot / size, 0.01);
        return pairs / (static_cast<double>(a.size() * b.size()) * mean);
    };
    while (clusters.size() > 1) {
        std::size_t bestA = 0;
        std::size_t bestB = 0;
        double best = std::numeric_limits<double>::max();
        for (std::size_t a = 0; a < clusters.size(); ++a)
            for (std::size_t b = a + 1; b < clusters.size(); ++b) {
                const double d = distance(clusters[a], clusters[b]);
                if (d < best) {
                    best = d;
                    bestA = a;
                    bestB = b;
                }
            }
        clusters[bestA].insert(clusters[bestA].end(), clusters[bestB].begin(),
                               clusters[bestB].end());
        clusters.erase(clusters.begin() + static_cast<std::ptrdiff_t>(bestB));
    }
    return clusters.front();
}

} // namespace

TEST_F(OrderClusteringTest, MergingFollowsARecomputationFromEveryPair)
{
    // Small grids give many equal distances, so the tie rule is exercised as well. The larger
    // instances merge long enough for rows to run out of candidates. A single order merges
    // nothing; spans of 0 and 1 put many orders on one point, so whole rows tie, the last one
    // across more than 256 orders: the closest pair's search keeps a minimum per 256 rows.
    struct TCase
    {
        unsigned seed;
        int count;
        int span;
    } const cases[] = {{1, 15, 6}, {2, 18, 6},  {3, 21, 6},  {4, 24, 6},
                       {5, 27, 6}, {6, 30, 6},  {7, 150, 6}, {8, 300, 25},
                       {9, 1, 6},  {10, 40, 0}, {11, 90, 1}, {12, 270, 1}};
    for (const auto [seed, count, span] : cases) {
        SCOPED_TRACE(seed);
        fixture.Clear();
        ResetRoutingContext();
        InstallFleetLookups();
        fixture.AddPair();
        CGridDistances grid;
        grid.points.push_back({0, 0}); // the depot, node 0
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> coordinate(-span, span);
        for (int i = 0; i < count; ++i) {
            const int order = fixture.AddOrder(0, 0, 0);
            OrderAt(order).customer.location.nodeIndex = static_cast<int>(grid.points.size());
            grid.points.push_back({coordinate(random), coordinate(random)});
            OrderAt(order).plan.kind = i % 5 == 0 ? ORDER_DELIVERY_LOOSE : ORDER_DELIVERY;
        }
        ModelContext().distances = &grid;
        const std::vector<int> expected = ReferenceClustering(grid, 0);
        EXPECT_EQ(Cluster(1), expected);
        EXPECT_EQ(Cluster(8), expected);
    }
}

// Enough orders that the merges' sums, the partners' updates and the long rows' scans share
// the threads: with every loop on the team, and with the loops of little work on one thread.
TEST_F(OrderClusteringTest, TheListIsTheSameWithOneAndEightThreads)
{
    fixture.BuildRandom(1500, 17);
    InstallFleetLookups();
    const std::vector<int> one = Cluster(1);
    ASSERT_EQ(one.size(), 1500u);
    EXPECT_EQ(std::set<int>(one.begin(), one.end()).size(), 1500u) << "each order listed once";
    EXPECT_EQ(Cluster(8), one);
    for (const double work : {0.0, 4096.0}) {
        SCOPED_TRACE(work);
        COrderClustering clustering(8, 0);
        clustering.SetParallelWork(work);
        std::vector<int> list;
        clustering.ClusterOrders(list, false);
        EXPECT_EQ(list, one);
        EXPECT_GT(clustering.TeamLoops(), 500) << "the merges' loops ran on the team";
    }
}

// The first scan works a row out in blocks of columns: its mean must still add every ordered
// pair, row by row in column order, as a scan of the pairs one by one adds them. 600 orders put
// rows in several blocks, the last one partly filled.
TEST_F(OrderClusteringTest, TheFirstScansMeanAddsEveryOrderedPairOnce)
{
    fixture.BuildRandom(600, 23);
    InstallFleetLookups();
    for (int order = 0; order < 600; order += 7)
        OrderAt(order).plan.kind = ORDER_DELIVERY_LOOSE;
    for (const int threads : {1, 8}) {
        SCOPED_TRACE(threads);
        COrderClustering clustering(threads, 0);
        clustering.BuildInitialClusters();
        const int count = static_cast<int>(clustering.Groups()[0].clusters.size());
        double distances = 0;
        double depotMeans = 0;
        long long pairs = 0;
        for (int row = 0; row < count; ++row) {
            double rowDistances = 0;
            double rowDepotMeans = 0;
            for (int column = 0; column < count; ++column) {
                double depotMean = 0;
                const double distance = column == row
                                            ? COrderClustering::kNoDistance
                                            : clustering.ClusterDistance(row, column, 0, depotMean);
                if (distance >= COrderClustering::kNoDistance)
                    continue;
                rowDistances += distance;
                rowDepotMeans += depotMean;
                ++pairs;
            }
            distances += rowDistances;
            depotMeans += rowDepotMeans;
        }
        ASSERT_EQ(pairs, 600LL * 599);
        double depotMean = 0;
        EXPECT_EQ(clustering.MeanClusterDistance(0, depotMean), distances / pairs);
        EXPECT_EQ(depotMean, depotMeans / pairs);
    }
}

// The closest pair kept up merge by merge against a search of every pair, at every merge: rows
// that lose their closest partner, run out of candidates and grow large all have to agree.
TEST_F(OrderClusteringTest, EveryMergeTakesTheClosestPairOfAllPairs)
{
    fixture.BuildRandom(400, 5);
    InstallFleetLookups();
    for (const int threads : {1, 8}) {
        SCOPED_TRACE(threads);
        COrderClustering clustering(threads, 0);
        clustering.BuildInitialClusters();
        int a = 0;
        int b = 0;
        while (clustering.FindClosestClusters(a, b, 0)) {
            const int count = static_cast<int>(clustering.Groups()[0].clusters.size());
            double best = COrderClustering::kNoDistance;
            int bestA = -1;
            int bestB = -1;
            for (int first = 0; first < count; ++first)
                for (int second = first + 1; second < count; ++second) {
                    double depotMean = 0;
                    const double distance = clustering.ClusterDistance(first, second, 0, depotMean);
                    if (distance < best) {
                        best = distance;
                        bestA = first;
                        bestB = second;
                    }
                }
            ASSERT_EQ(std::make_pair(a, b), std::make_pair(bestA, bestB)) << count << " clusters";
            clustering.MergeClusters(a, b, 0);
        }
        EXPECT_EQ(clustering.Groups()[0].clusters.size(), 1u);
    }
}

// Merges two clusterings of the same orders side by side and compares, to the bit, every distance
// of every pair at every merge and the pair each takes.
void ExpectTheSameDistancesAtEveryMerge(COrderClustering& reference, COrderClustering& tested)
{
    reference.BuildInitialClusters();
    tested.BuildInitialClusters();
    int a = 0;
    int b = 0;
    while (reference.FindClosestClusters(a, b, 0)) {
        const int count = static_cast<int>(reference.Groups()[0].clusters.size());
        for (int first = 0; first < count; ++first)
            for (int second = first + 1; second < count; ++second) {
                double referenceMean = 0;
                double testedMean = 0;
                ASSERT_EQ(reference.ClusterDistance(first, second, 0, referenceMean),
                          tested.ClusterDistance(first, second, 0, testedMean))
                    << count << " clusters: " << first << ", " << second;
            }
        int testedA = 0;
        int testedB = 0;
        ASSERT_TRUE(tested.FindClosestClusters(testedA, testedB, 0));
        ASSERT_EQ(std::make_pair(testedA, testedB), std::make_pair(a, b));
        reference.MergeClusters(a, b, 0);
        tested.MergeClusters(a, b, 0);
    }
    EXPECT_FALSE(tested.FindClosestClusters(a, b, 0));
}

// Merged clusters read their sums from rows while the budget lasts and walk their history
// otherwise; on legs the same both ways they keep and read the sums one way. On real distances a
// sum added in another order differs in its last bits, so every distance at every merge is
// compared to the bit with a clustering that only walks, both ways. Every fourth order shares the
// node of the one before, as orders of one customer do.
TEST_F(OrderClusteringTest, RowsOfSumsAndOneWaySumsGiveEveryDistanceTheHistoryGives)
{
    fixture.BuildRandom(300, 11);
    InstallFleetLookups();
    for (int order = 3; order < 300; order += 4)
        OrderAt(order).customer.location.nodeIndex = OrderAt(order - 1).customer.location.nodeIndex;
    // Unbounded, and a budget that runs out and refills as clusters merge.
    struct TCase
    {
        double share;
        int threads;
        bool oneWay;
    } const cases[] = {{1.0, 1, false},     {1.0 / 64, 8, false}, {1.0, 8, true},
                       {1.0 / 64, 1, true}, {1.0 / 64, 8, true},  {0, 1, true}};
    for (const TCase& test : cases) {
        SCOPED_TRACE(testing::Message() << test.share << " " << test.threads << " " << test.oneWay);
        COrderClustering walking(1, 0);
        walking.SetSumRowShare(0);
        walking.SetSymmetryCheck(false);
        COrderClustering tested(test.threads, 0);
        tested.SetSumRowShare(test.share);
        tested.SetSymmetryCheck(test.oneWay);
        ExpectTheSameDistancesAtEveryMerge(walking, tested);
        EXPECT_EQ(tested.SumsOneWay(0), test.oneWay);
    }
}

// The fixture's legs, but for one that is a little longer one way.
class CNudgedDistances : public CModelDistances
{
  public:
    CNudgedDistances(const CModelDistances& legs, int from, int to)
        : m_legs(legs), m_from(from), m_to(to)
    {
    }
    bool MatricesExist() const override { return true; }
    bool GetKmAndMinutes(int from, int to, float& km, int& minutes) const override
    {
        if (!m_legs.GetKmAndMinutes(from, to, km, minutes))
            return false;
        if (from == m_from && to == m_to)
            km = std::nextafter(km, std::numeric_limits<float>::infinity());
        return true;
    }
    int FindSpeedLevel(int) const override { return -1; }

  private:
    const CModelDistances& m_legs;
    int m_from;
    int m_to;
};

// A single leg one bit longer one way, wherever it lies among the group's nodes (the check reads
// them in tiles of 64), keeps the sums both ways.
TEST_F(OrderClusteringTest, ALegLongerOneWayByOneBitKeepsTheSumsBothWays)
{
    fixture.BuildRandom(150, 3);
    InstallFleetLookups();
    const auto node = [](int order) { return OrderAt(order).customer.location.nodeIndex; };
    const std::pair<int, int> legs[] = {{0, 1}, {1, 0}, {5, 63}, {63, 64}, {2, 149}, {149, 100}};
    for (const auto& [from, to] : legs) {
        SCOPED_TRACE(testing::Message() << from << " -> " << to);
        CNudgedDistances nudged(fixture.distances, node(from), node(to));
        ModelContext().distances = &nudged;
        COrderClustering clustering(8, 0);
        clustering.BuildInitialClusters();
        EXPECT_FALSE(clustering.SumsOneWay(0));
    }
    ModelContext().distances = &fixture.distances;
    COrderClustering clustering(8, 0);
    clustering.BuildInitialClusters();
    EXPECT_TRUE(clustering.SumsOneWay(0));
}

TEST_F(OrderClusteringTest, OrdersOfTwoClassesNeverShareAClusterAndOrdersWithoutNodeAreLeftOut)
{
    // Orders alternate between two matrix classes although the classes' points interleave;
    // order 6 has no node and order 7 no cell in the matrices.
    CClasificacionNodos& partition = RoutingContext().partition;
    partition.GetEntry(fixture.depot) = {0, 0};
    for (int i = 0; i < 6; ++i) {
        const int order = fixture.AddOrder(i, 0, 0);
        partition.GetEntry(OrderAt(order).customer.location.nodeIndex) = {i % 2, i};
    }
    fixture.AddOrder(10, 10, 0);
    OrderAt(6).customer.location.nodeIndex = -1;
    fixture.AddOrder(20, 20, 0);
    fixture.Finish();

    COrderClustering clustering(2, 0);
    clustering.BuildInitialClusters();
    ASSERT_EQ(clustering.Groups().size(), 2u);
    std::vector<int> stepwise;
    for (int group = 0; group < 2; ++group) {
        int a = 0;
        int b = 0;
        while (clustering.FindClosestClusters(a, b, group))
            clustering.MergeClusters(a, b, group);
        const TClusterGroup& merged = clustering.Groups()[static_cast<std::size_t>(group)];
        EXPECT_EQ(merged.matrixClass, group);
        ASSERT_EQ(merged.clusters.size(), 1u);
        for (const unsigned order : merged.clusters.front()) {
            EXPECT_EQ(static_cast<int>(order) % 2, group) << order;
            stepwise.push_back(static_cast<int>(order));
        }
    }
    // The whole run gives each group up once it is merged: the second group's list is still
    // the one its own steps give.
    std::vector<int> list = Cluster(2);
    EXPECT_EQ(list, stepwise);
    std::sort(list.begin(), list.end());
    EXPECT_EQ(list, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST_F(OrderClusteringTest, LooseOrdersAddNothingToTheDepotMean)
{
    // The depot is at the origin; order 0 is 5 km from it, order 1 10 km, and 5 km lie between.
    struct TCase
    {
        int kindA;
        int kindB;
        double depotMean;
    } const cases[] = {
        {ORDER_DELIVERY, ORDER_DELIVERY, 7.5},
        {ORDER_COLLECTION, ORDER_COLLECTION_EXCLUSIVE, 7.5},
        {ORDER_COLLECTION_LOOSE, ORDER_DELIVERY, 5.0},
        {ORDER_DELIVERY, ORDER_DELIVERY_LOOSE, 2.5},
        {ORDER_COLLECTION_LOOSE, ORDER_DELIVERY_LOOSE, 0.01},
    };
    fixture.AddOrder(3, 4, 0);
    fixture.AddOrder(6, 8, 0);
    fixture.Finish();
    for (const TCase& test : cases) {
        SCOPED_TRACE(testing::Message() << test.kindA << "," << test.kindB);
        OrderAt(0).plan.kind = test.kindA;
        OrderAt(1).plan.kind = test.kindB;
        COrderClustering clustering(1, 0);
        clustering.BuildInitialClusters();
        double depotMean = 0;
        const double distance = clustering.ClusterDistance(0, 1, 0, depotMean);
        EXPECT_NEAR(depotMean, test.depotMean, 1e-9);
        EXPECT_NEAR(distance, 5.0 / test.depotMean, 1e-6);
    }
}

// The engine's first plan takes the orders clustered before the engine was made, as they stand
// when it lists them; drip mode and any clustering after that one ends read the orders afresh.
TEST_F(OrderClusteringTest, OrdersClusteredAheadServeOnlyWhileTheirClusteringLives)
{
    fixture.BuildRandom(300, 5);
    InstallFleetLookups();
    const std::vector<int> expected = Cluster(1);
    const auto listed = [](bool drip) {
        std::vector<int> list;
        ClusterOrders(nullptr, list, drip);
        return list;
    };
    {
        const CClusteredAhead ahead(8, 0);
        EXPECT_EQ(listed(false), expected);
        OrderAt(expected.front()).plan.deactivated = 1;
        EXPECT_EQ(listed(false), std::vector<int>(expected.begin() + 1, expected.end()));
        OrderAt(expected.front()).plan.deactivated = 0;
        EXPECT_EQ(listed(true), expected);
        for (const COrder* order : ModelContext().orders)
            EXPECT_EQ(order->plan.deactivated, 1);
        for (COrder* order : ModelContext().orders)
            order->plan.deactivated = 0;
    }
    std::swap(OrderAt(expected.front()).customer.location.nodeIndex,
              OrderAt(expected[150]).customer.location.nodeIndex);
    const std::vector<int> moved = listed(false);
    EXPECT_NE(moved, expected);
    EXPECT_EQ(moved, Cluster(1));
}

TEST_F(OrderClusteringTest, OnlyPlannableOrdersAreListedAndDripModeDeactivatesThem)
{
    for (int i = 0; i < 5; ++i)
        fixture.AddOrder(i, 0, 0);
    OrderAt(1).plan.deactivated = 1;
    OrderAt(2).plan.assigned = 1; // fixed: assigned with a sub-trip
    OrderAt(2).plan.assignedSubtrip = 1;
    OrderAt(3).plan.possibleRow = -1; // no pair can carry it
    fixture.Finish();

    std::vector<int> list = Cluster(1);
    std::sort(list.begin(), list.end());
    EXPECT_EQ(list, (std::vector<int>{0, 4}));
    EXPECT_EQ(OrderAt(0).plan.deactivated, 0);

    list = Cluster(1, true);
    std::sort(list.begin(), list.end());
    EXPECT_EQ(list, (std::vector<int>{0, 4}));
    for (int order : {0, 1, 4})
        EXPECT_EQ(OrderAt(order).plan.deactivated, 1) << order;
    EXPECT_EQ(OrderAt(2).plan.deactivated, 0);
}

TEST_F(OrderClusteringTest, OrdersLearnTheirClusterOnceMergesGrowApart)
{
    // Two tight triples far apart: the triples form first, then the far merge passes a tenth of
    // the mean distance and the orders learn the numbers of their triples.
    for (const double x : {0.0, 1.0, 2.0, 100.0, 101.0, 102.0})
        fixture.AddOrder(x, 50, 0);
    fixture.Finish();
    const std::vector<int> list = Cluster(1);
    EXPECT_EQ(list, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    for (int order = 0; order < 6; ++order)
        EXPECT_EQ(OrderAt(order).customer.location.cluster, order / 3) << order;
}

TEST_F(OrderClusteringTest, TheProgressShowsTheCaptionAndTheMergesOfEachGroup)
{
    class CRecording : public trv::Progress
    {
      public:
        void SetCaption(std::string_view caption) override { captions.emplace_back(caption); }
        void SetPosition(long long position, long long total) override
        {
            positions.emplace_back(position, total);
        }
        std::vector<std::string> captions;
        std::vector<std::pair<long long, long long>> positions;
    } recording;
    for (int i = 0; i < 4; ++i)
        fixture.AddOrder(i * 10, 0, 0);
    fixture.Finish();
    trv::Progress* previous = trv::InstallProgress(&recording);
    Cluster(1);
    trv::InstallProgress(previous);
    EXPECT_EQ(recording.captions,
              (std::vector<std::string>{Translate("Clustering Orders By Distance")}));
    const std::vector<std::pair<long long, long long>> expected = {{0, 4}, {1, 4}, {2, 4}, {3, 4}};
    EXPECT_EQ(recording.positions, expected);
}

// A start already past its first plan's deadline stops merging within a few dozen merges, and
// still lists every order once.
TEST_F(OrderClusteringTest, PastTheFirstPlansDeadlineTheMergingStopsWithEveryOrderListed)
{
    fixture.BuildRandom(400, 5);
    InstallFleetLookups();
    class CRecording : public trv::Progress
    {
      public:
        void SetCaption(std::string_view) override {}
        void SetPosition(long long position, long long) override
        {
            last = std::max(last, position);
        }
        long long last = 0;
    } recording;
    trv::Progress* previous = trv::InstallProgress(&recording);
    SetConstructionDeadline(std::chrono::steady_clock::now() - std::chrono::seconds(1));
    const std::vector<int> list = Cluster(1);
    SetConstructionDeadline(std::nullopt);
    trv::InstallProgress(previous);
    EXPECT_EQ(recording.last, 64);
    EXPECT_EQ(std::set<int>(list.begin(), list.end()).size(), 400u) << "each order listed once";
    EXPECT_EQ(list.size(), 400u);
}
