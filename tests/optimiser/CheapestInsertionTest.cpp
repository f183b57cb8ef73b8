#include "optimiser/CheapestInsertion.h"

#include "OptimiserFixture.h"
#include "SameRecord.h"
#include "optimiser/GeneItems.h"
#include "optimiser/PairAccess.h"
#include "optimiser/TrevantorEngine.h"
#include "optimiser/TrevantorGen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {
using pair_access::DriverRejected;
using pair_access::PairRejected;
using Items = std::vector<unsigned short>;

Items ItemsOf(const TGen& gene)
{
    return Items(gene.GetItems(), gene.GetItems() + gene.GetLength());
}

// An engine over the program-wide plan whose genes start random, so that a test builds the
// gene it looks at itself.
std::unique_ptr<CTrevantorEngine> MakeEngine(int threads)
{
    TParametrosPoblacion block;
    block.populationSize = 6;
    block.survivors = 3;
    block.randomFirstGene = 1;
    block.workerThreadPriority = 0;
    return MakePlanningEngine(threads, block);
}

CTrevantorGen& Gene0(CTrevantorEngine& engine)
{
    return static_cast<CTrevantorGen&>(*engine.GetCurrentPopulation()->GetGen(0));
}

// A progress that records the positions it is told and may be cancelled.
class CRecordingProgress : public trv::Progress
{
  public:
    void SetPosition(long long position, long long total) override
    {
        positions.push_back(position);
        totals.push_back(total);
    }
    bool IsCancelled() const override { return cancelled; }

    std::vector<long long> positions;
    std::vector<long long> totals;
    bool cancelled = false;
};

// Every order rejected by each pair of rows; the orders keep the pairs that carry them.
void Reject(COptimiserFixture& fixture, const std::vector<std::pair<int, int>>& cells)
{
    fixture.LocateAll();
    CRejections& rejections = ModelContext().rejectionModel;
    COrders& orders = ModelContext().orders;
    std::vector<int> carriers;
    for (const COrder* order : orders)
        carriers.push_back(order->plan.possibleRow);
    rejections.InitRejections(orders.GetSize(), Resources().pairs.GetSize(), 0, true, false, false);
    for (const auto& [order, row] : cells)
        rejections.SetUserRejection(order, row, true);
    rejections.SetRejections(false, -1, -1, false);
    for (int i = 0; i < orders.GetSize(); ++i)
        orders[i]->plan.possibleRow = carriers[static_cast<std::size_t>(i)];
}

} // namespace

class CheapestInsertionTest : public ::testing::Test
{
  protected:
    void TearDown() override
    {
        InsertionNeighbourChecks() = {};
        SetDripModeQuery(nullptr);
        SetInsertionOrder(EInsertionOrder::DateThenCapacity);
        SetInsertionNeighbours(0);
        SetInsertionNearStartsOnly(false);
        SetInsertionWidening(EInsertionWidening::AllPositions);
    }

    unsigned short Item(int order) const { return fixture.OrderItem(order); }

    // The position every trial is measured against: one gene evaluating each position in turn.
    // Ties go to the later position, and the front is beaten by any place as cheap.
    Items BruteForce(const Items& base, unsigned short item)
    {
        CTrevantorGen gene;
        Items front{item};
        front.insert(front.end(), base.begin(), base.end());
        gene.SetItems(front.data(), static_cast<int>(front.size()));
        float best = gene.EvaluateCost(1);
        Items winner = front;
        for (std::size_t p = 0; p < base.size(); ++p) {
            Items trial = base;
            trial.insert(trial.begin() + static_cast<std::ptrdiff_t>(p) + 1, item);
            gene.SetItems(trial.data(), static_cast<int>(trial.size()));
            const float cost = gene.EvaluateCost(1);
            if (cost <= best) {
                best = cost;
                winner = trial;
            }
        }
        return winner;
    }

    // The place the insertion's rule with neighbours gives order in base, found by costing the
    // rule's places one by one; every position (BruteForce) where none is as cheap as the front.
    Items RuleChoice(const Items& base, int order, int neighbours, bool nearStartsOnly)
    {
        const int pairs = fixture.PairCount();
        const CModelDistances& distances = *ModelContext().distances;
        struct TPlaced
        {
            float km;
            int position;
            int start;
        };
        std::vector<TPlaced> placed;
        std::vector<int> places;
        int separator = -1;
        int lastEmpty = -1;
        for (int p = 0; p < static_cast<int>(base.size()); ++p) {
            const int item = base[static_cast<std::size_t>(p)];
            if (item < pairs) {
                separator = p;
                const bool serves = p + 1 < static_cast<int>(base.size()) &&
                                    base[static_cast<std::size_t>(p) + 1] >= pairs;
                if (!serves)
                    lastEmpty = p;
                else if (!nearStartsOnly)
                    places.push_back(p);
            } else if (separator >= 0) {
                float km = 0;
                int minutes = 0;
                distances.GetKmAndMinutes(OrderAt(order).GetNode(), OrderAt(item - pairs).GetNode(),
                                          km, minutes);
                placed.push_back({km, p, separator});
            }
        }
        if (lastEmpty >= 0)
            places.push_back(lastEmpty);
        std::sort(placed.begin(), placed.end(), [](const TPlaced& a, const TPlaced& b) {
            return a.km < b.km || (a.km == b.km && a.position < b.position);
        });
        for (std::size_t k = 0; k < placed.size() && k < static_cast<std::size_t>(neighbours); ++k)
            places.insert(places.end(),
                          {placed[k].position, placed[k].position - 1, placed[k].start});
        std::sort(places.begin(), places.end());
        places.erase(std::unique(places.begin(), places.end()), places.end());

        CTrevantorGen gene;
        Items winner{Item(order)};
        winner.insert(winner.end(), base.begin(), base.end());
        gene.SetItems(winner.data(), static_cast<int>(winner.size()));
        const float front = gene.EvaluateCost(1);
        float best = front;
        bool found = false;
        for (const int p : places) {
            Items trial = base;
            trial.insert(trial.begin() + static_cast<std::ptrdiff_t>(p) + 1, Item(order));
            gene.SetItems(trial.data(), static_cast<int>(trial.size()));
            if (const float cost = gene.EvaluateCost(1); cost <= best) {
                best = cost;
                winner = trial;
                found = true;
            }
        }
        return found ? winner : BruteForce(base, Item(order));
    }

    // The first gene built on one thread, on eight and on eight that join on time.
    void ExpectSameFirstGeneOnEveryThreadCount();

    COptimiserFixture fixture;
};

// Each order in turn at its cheapest place, against a sequential search of every position,
// with one thread and with eight; with every cost equal the item goes to the last position. The
// cost kept is a whole decoding's, to the bit, however the trials were decoded. Placing an
// earlier order again, as the back passes do, takes it out of one block and may put it in
// another: the blocks' record and places follow both changes.
TEST_F(CheapestInsertionTest, EachOrderTakesTheCheapestPositionNearestTheEnd)
{
    struct TCase
    {
        const char* name;
        int threads;
        bool flat;       // every place costs the same
        int placedAgain; // this many orders back, once each order is placed (0: none)
    };
    for (const TCase& c : {TCase{"one thread", 1, false, 0}, TCase{"eight threads", 8, false, 0},
                           TCase{"ties, one thread", 1, true, 0}, TCase{"ties, eight", 8, true, 0},
                           TCase{"placed again, one thread", 1, false, 5},
                           TCase{"placed again, eight", 8, false, 2}}) {
        SCOPED_TRACE(c.name);
        fixture.BuildRandom(16, 3);
        if (c.flat)
            UserParameters().KmFactor = 0;
        RebuildPlanningProblem();
        auto engine = MakeEngine(c.threads);
        TInsertionGenes genes = MakeInsertionGenes(Gene0(*engine));
        genes.a = {0, 1, 2, 3};
        // The orders placed again start one in each vehicle, so that later ones go to any.
        if (c.placedAgain > 0)
            genes.a = {0, Item(0), 1, Item(1), 2, Item(2), 3, Item(3)};
        const auto place = [&](int order) {
            genes.a.erase(std::remove(genes.a.begin(), genes.a.end(), Item(order)), genes.a.end());
            const Items expected = BruteForce(genes.a, Item(order));
            const int row = InsertaYPruebaNuevoNucleotido(genes, Item(order));
            EXPECT_EQ(genes.a, expected) << "order " << order;
            CTrevantorGen whole;
            whole.SetItems(genes.a.data(), static_cast<int>(genes.a.size()));
            EXPECT_EQ(genes.aCost, whole.EvaluateCost(1)) << "order " << order;
            return row;
        };
        for (int order = c.placedAgain > 0 ? 4 : 0; order < 16; ++order) {
            const int row = place(order);
            if (c.flat) {
                EXPECT_EQ(genes.a.back(), Item(order));
            }
            const auto at = std::find(genes.a.begin(), genes.a.end(), Item(order));
            int separator = -1;
            for (auto it = genes.a.begin(); it != at; ++it)
                if (*it < 4)
                    separator = *it;
            EXPECT_EQ(row, separator);
            if (c.placedAgain > 0 && order >= c.placedAgain)
                place(order - c.placedAgain);
        }
    }
}

// The record the placements keep up to date block by block is, after each placement, to the bit
// the whole recording of the items it was made for. An update reads only the changed blocks'
// pairs and those no block opened (a pair left out of the items): the others' state in the
// recorder's workspace is what its last update left. On eight threads the update runs beside the
// trials' set-up (with a rejection, the repair's walks too).
TEST_F(CheapestInsertionTest, TheRecordFollowsEachPlacementToTheBit)
{
    constexpr int kOrders = 60;
    const struct
    {
        int leftOut;
        int threads;
        bool repair;
    } cases[] = {{0, 1, false}, {1, 1, false}, {0, 8, false}, {1, 8, false}, {0, 8, true}};
    for (const auto& c : cases) {
        const int leftOut = c.leftOut;
        SCOPED_TRACE(testing::Message() << leftOut << " " << c.threads << " " << c.repair);
        fixture.BuildRandom(kOrders, 5);
        if (c.repair)
            Reject(fixture, {{kOrders - 1, 0}});
        RebuildPlanningProblem();
        auto engine = MakeEngine(c.threads);
        TInsertionGenes genes = MakeInsertionGenes(Gene0(*engine));
        for (int row = 0; row < fixture.PairCount() - leftOut; ++row)
            genes.a.push_back(static_cast<unsigned short>(row));
        int compared = 0;
        for (int order = 0; order < kOrders; ++order) {
            SCOPED_TRACE(order);
            InsertaYPruebaNuevoNucleotido(genes, Item(order));
            if (genes.recordedItems.empty())
                continue;
            CTrevantorGen whole;
            TDecodedSuffix recorded;
            whole.SetItems(genes.recordedItems.data(),
                           static_cast<int>(genes.recordedItems.size()));
            whole.RecordDecoding(recorded);
            ExpectSameRecord(genes.record, recorded);
            EXPECT_EQ(recorded.unopenedRows.size(), static_cast<std::size_t>(leftOut));
            ++compared;
        }
        EXPECT_GT(compared, kOrders / 2);
    }
}

// An order that may stay unserved costs nothing ahead of every separator: no place is as
// cheap, so it stays there. An order whose only carrier is deactivated and which every other
// pair rejects: that pair's separator is in the gene and the order goes behind it.
TEST_F(CheapestInsertionTest, OrdersStayInFrontOrGoBehindTheirOnlyCarrier)
{
    fixture.Clear();
    for (int row = 0; row < 3; ++row)
        fixture.AddPair();
    fixture.AddOrder(10, 0, 0);
    fixture.AddOrder(-10, 0, 2);
    fixture.AddOrder(0, 10, 1);
    OrderAt(0).plan.mayStayUnserved = 1;
    Resources().pairs[2]->SetDeactivated(true);
    fixture.Finish();

    CTrevantorGen gene;
    TInsertionGenes genes = MakeInsertionGenes(gene);
    genes.a = {0, 1};
    EXPECT_EQ(InsertaYPruebaNuevoNucleotido(genes, Item(0)), -1);
    EXPECT_EQ(genes.a, (Items{Item(0), 0, 1}));

    Reject(fixture, {{1, 0}, {1, 1}});
    CRecordingProgress progress;
    CDlgCheapest window(progress, [] { return 0.0; });
    CCheapestInsertion(gene).CheapestInsertionWithSortList({0, 1, 2}, window);
    const Items items = ItemsOf(gene);
    const auto separator = std::find(items.begin(), items.end(), 2);
    const auto order = std::find(items.begin(), items.end(), Item(1));
    ASSERT_LT(separator, order) << ::testing::PrintToString(items);
    EXPECT_TRUE(std::none_of(separator + 1, order, [](unsigned short item) { return item < 3; }))
        << ::testing::PrintToString(items);
}

// A stop at the first order, by the person or by the clock, spreads the list over the
// separators from the end of the gene and tells what stopped it; "EndProcess" lets the clock run
// past "CheapestTime" but not past the caller's deadline.
TEST_F(CheapestInsertionTest, AStoppedInsertionSpreadsTheListFromTheEnd)
{
    constexpr double kNoDeadline = std::numeric_limits<double>::infinity();
    using enum EConstructionCut;
    struct TCase
    {
        const char* name;
        bool cancelled;
        double step; // seconds the clock moves at every reading
        bool endProcess;
        EConstructionCut cut;          // None: every order tried, else the list spread
        double deadline = kNoDeadline; // on the clock
    };
    for (const TCase& c : {TCase{"cancelled", true, 0, false, Cancelled},
                           TCase{"past the time", false, 301, false, TimeLimit},
                           TCase{"past the time, end process", false, 301, true, None},
                           TCase{"in time", false, 0, false, None},
                           TCase{"past the deadline, end process", false, 1, true, Deadline, 1.5},
                           TCase{"before the deadline", false, 1, false, None, 1e6}}) {
        SCOPED_TRACE(c.name);
        ResetConstructionEnd();
        fixture.BuildRandom(8, 7); // 2 pairs
        CRecordingProgress progress;
        progress.cancelled = c.cancelled;
        double now = 0;
        CDlgCheapest window(progress, [&now, &c] {
            const double reading = now;
            now += c.step;
            return reading;
        });
        window.SetEndProcess(c.endProcess);
        if (c.deadline != kNoDeadline)
            window.SetDeadline(c.deadline);
        CTrevantorGen gene;
        CCheapestInsertion(gene).CheapestInsertionWithSortList({7, 6, 5, 4, 3, 2, 1, 0}, window);
        const Items spread{0, Item(3), Item(2), Item(1), Item(0),
                           1, Item(7), Item(6), Item(5), Item(4)};
        const Items items = ItemsOf(gene);
        if (c.cut != None)
            EXPECT_EQ(items, spread);
        else
            EXPECT_NE(items, spread);
        EXPECT_EQ(items.size(), spread.size());
        EXPECT_TRUE(gene.EsValido());
        EXPECT_EQ(LastConstructionEnd().cut, c.cut);
        EXPECT_EQ(LastConstructionEnd().untried, c.cut != None ? 8 : 0);
    }
}

// The caller's deadline reaches the construction: one already past stops it as a cancel does,
// and taking it back lets the construction run to the end again.
TEST_F(CheapestInsertionTest, TheCallersDeadlineStopsTheConstructionAsACancelDoes)
{
    fixture.BuildRandom(12, 5);
    const std::vector<int> clusters{3, 1, 4, 0, 5, 9, 2, 6, 8, 7, 11, 10};
    auto build = [&] {
        CTrevantorGen gene;
        CCheapestInsertion(gene).CheapestInsertionFromClusters(clusters);
        return ItemsOf(gene);
    };
    const Items whole = build();

    CRecordingProgress cancelled;
    cancelled.cancelled = true;
    trv::Progress* previous = trv::InstallProgress(&cancelled);
    const Items spread = build();
    trv::InstallProgress(previous);
    ASSERT_NE(spread, whole);

    SetConstructionDeadline(std::chrono::steady_clock::now() - std::chrono::seconds(1));
    const Items cut = build();
    SetConstructionDeadline(std::nullopt);
    EXPECT_EQ(cut, spread);
    EXPECT_EQ(build(), whole);
}

// With "FastestCheapest" every order is placed once, in list order: the gene is what single
// insertions give. Without it earlier orders are placed again while that pays, so the gene is
// never dearer. The progress counts the list up to its length.
TEST_F(CheapestInsertionTest, FastestCheapestPlacesEveryOrderOnce)
{
    fixture.BuildRandom(12, 9);
    const std::vector<int> list{4, 9, 0, 11, 2, 7, 5, 1, 10, 3, 8, 6};

    CTrevantorGen single;
    TInsertionGenes genes = MakeInsertionGenes(single);
    genes.a = {0, 1, 2};
    for (int order : list)
        InsertaYPruebaNuevoNucleotido(genes, Item(order));

    float costs[2] = {};
    for (int fastest : {1, 0}) {
        SCOPED_TRACE(fastest);
        UserParameters().FastestCheapest = fastest;
        RebuildPlanningProblem();
        CRecordingProgress progress;
        CDlgCheapest window(progress, [] { return 0.0; });
        CTrevantorGen gene;
        CCheapestInsertion(gene).CheapestInsertionWithSortList(list, window);
        if (fastest) {
            EXPECT_EQ(ItemsOf(gene), genes.a);
        }
        costs[fastest] = gene.GetCoste();
        ASSERT_FALSE(progress.positions.empty());
        EXPECT_TRUE(std::is_sorted(progress.positions.begin(), progress.positions.end()));
        EXPECT_EQ(progress.positions.back(), 12);
        EXPECT_EQ(progress.totals.back(), 12);
    }
    EXPECT_LE(costs[0], costs[1]);
}

// Construction weighs the pairs' fixed cost lightly through the gene's mark and leaves the
// fleet and the parameters bit for bit as they were.
TEST_F(CheapestInsertionTest, ConstructionChangesNoProgramWideData)
{
    for (int minimum : {0, 1}) {
        SCOPED_TRACE(minimum);
        fixture.BuildRandom(12, 4);
        CUserParameters& p = UserParameters();
        p.UsarCosteForResourceUsedComoMinimo = minimum;
        p.CostPerQuantity = 1;
        p.CostFactorCorrection = 0.7f;
        RebuildPlanningProblem();
        for (CLorryDriver* pair : Resources().pairs)
            pair->costForResourceUsed = 33.3f + static_cast<float>(pair->row);
        std::vector<float> fixed;
        for (const CLorryDriver* pair : Resources().pairs)
            fixed.push_back(pair->costForResourceUsed);

        CTrevantorGen gene;
        gene.CheapestInsertion();
        for (const CLorryDriver* pair : Resources().pairs)
            EXPECT_EQ(std::memcmp(&pair->costForResourceUsed,
                                  &fixed[static_cast<std::size_t>(pair->row)], sizeof(float)),
                      0);
        EXPECT_EQ(p.CostPerQuantity, 1);
        const float correction = 0.7f;
        EXPECT_EQ(std::memcmp(&p.CostFactorCorrection, &correction, sizeof(float)), 0);
        EXPECT_EQ(gene.constructionMark, 0);

        // One vehicle serving one order: the mark takes the fixed cost out, or all but a
        // hundredth of it when it is a minimum.
        p.CostPerQuantity = 0;
        p.CostFactorCorrection = 1.0f;
        RebuildPlanningProblem();
        CTrevantorGen one;
        fixture.SetBlock(one, 0, {0});
        const float full = one.EvaluateCost(1);
        one.constructionMark = 1;
        const float marked = one.EvaluateCost(1);
        const float weight = minimum ? 0.99f : 1.0f;
        EXPECT_NEAR(full - marked, fixed[0] * weight, 1e-3);
    }
}

// The first gene of a run: the same on one thread and on eight, whether the loops wait for
// every thread or only for those on time, holding exactly the items of a random gene, repaired
// and far cheaper than random genes of the same plan. Also with neighbours, the earlier orders
// placed again and a rejection, where each placement's record, trial places and repair walks are
// made side by side on eight threads. The gene's cost is its items' on a fresh workspace.
TEST_F(CheapestInsertionTest, TheFirstGeneIsTheSameOnOneThreeAndEightThreads)
{
    const struct
    {
        bool fastest;
        EInsertionWidening widening;
    } cases[] = {{true, EInsertionWidening::AllPositions},
                 {false, EInsertionWidening::EndsAndNearer},
                 {false, EInsertionWidening::EndsShortStartsAndNearer}};
    for (const auto& [fastest, widening] : cases) {
        SCOPED_TRACE(testing::Message() << fastest << " " << static_cast<int>(widening));
        fixture.BuildRandom(40, 21);
        UserParameters().FastestCheapest = fastest ? 1 : 0;
        if (!fastest) {
            Reject(fixture, {{3, 0}, {7, 1}});
            SetInsertionNeighbours(3);
            SetInsertionWidening(widening);
        }
        RebuildPlanningProblem();
        ExpectSameFirstGeneOnEveryThreadCount();
    }
}

void CheapestInsertionTest::ExpectSameFirstGeneOnEveryThreadCount()
{
    Items pool;
    FillRandomPool(pool);
    std::sort(pool.begin(), pool.end());
    std::vector<Items> genes;
    std::vector<float> costs;
    float randomCost = 0;
    const struct
    {
        int threads;
        bool onTime;
    } cases[] = {{1, false}, {3, false}, {8, false}, {8, true}};
    for (const auto& c : cases) {
        auto engine = MakeEngine(c.threads);
        engine->SetThreadsJoinOnTime(c.onTime);
        randomCost = engine->GetCurrentPopulation()->GetGen(0)->GetCoste();
        CTrevantorGen& gene = Gene0(*engine);
        engine->GetCurrentPopulation()->Parametros().randomFirstGene = 0;
        gene.FabricaGenMejor();
        genes.push_back(ItemsOf(gene));
        costs.push_back(gene.GetCoste());
        EXPECT_TRUE(gene.EsValido());
        // The insertion's working genes are gone before the gene's own decoding: the same items
        // decoded on a fresh workspace cost the same.
        CTrevantorGen fresh(engine.get(), gene.GetLength(), gene.NuevaEstructura());
        fresh.SetItems(gene.GetItems(), gene.GetLength());
        EXPECT_EQ(fresh.EvaluateCost(1), costs.back());
        Items sorted = genes.back();
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, pool);
    }
    for (std::size_t k = 1; k < genes.size(); ++k) {
        EXPECT_EQ(genes[0], genes[k]) << k;
        EXPECT_EQ(costs[0], costs[k]) << k;
    }
    EXPECT_LT(costs[0], randomCost * 0.8f);
}

// In drip mode the first gene is random, whatever the population asks.
TEST_F(CheapestInsertionTest, DripModeDrawsARandomGene)
{
    fixture.BuildRandom(12, 2);
    std::vector<Items> genes;
    for (bool drip : {false, true}) {
        auto engine = MakeEngine(1);
        CTrevantorGen& gene = Gene0(*engine);
        if (drip) {
            SetDripModeQuery([] { return true; });
            engine->GetCurrentPopulation()->Parametros().randomFirstGene = 0;
            gene.FabricaGenMejor();
        } else {
            gene.Azar();
        }
        genes.push_back(ItemsOf(gene));
    }
    EXPECT_EQ(genes[0], genes[1]);
}

// Neighbours that may not share the vehicle keep the order away from them in the first sweep;
// when that leaves no place the second sweep tries every place again. Every place costs the
// same here, so the place nearest the end among those tried wins.
TEST_F(CheapestInsertionTest, NeighbourChecksSkipPlacesUnlessNoneIsLeft)
{
    fixture.Clear();
    fixture.AddPair();
    fixture.AddPair();
    fixture.AddOrder(10, 0, 0);
    fixture.AddOrder(11, 0, 0);
    fixture.AddOrder(-10, 0, 1);
    fixture.Finish();
    UserParameters().KmFactor = 0;
    RebuildPlanningProblem();
    const Items base{0, Item(1), 1, Item(2)};
    std::vector<std::pair<int, int>> asked;
    // Order 0 may not share with order 2; any other pair of orders may.
    InsertionNeighbourChecks().mayShare = [&asked](int, const COrder& order,
                                                   const COrder& neighbour) {
        asked.emplace_back(order.plan.index, neighbour.plan.index);
        return order.plan.index + neighbour.plan.index != 2;
    };
    CTrevantorGen gene;
    TInsertionGenes genes = MakeInsertionGenes(gene);
    genes.a = base;
    InsertaYPruebaNuevoNucleotido(genes, Item(0));
    EXPECT_EQ(genes.a, (Items{0, Item(1), Item(0), 1, Item(2)}));
    EXPECT_TRUE(std::find(asked.begin(), asked.end(), std::pair(0, 1)) != asked.end());
    EXPECT_TRUE(std::find(asked.begin(), asked.end(), std::pair(0, 2)) != asked.end());

    // Nowhere shareable: every place is tried again.
    InsertionNeighbourChecks().mayShare = [](int, const COrder&, const COrder&) { return false; };
    genes.a = base;
    InsertaYPruebaNuevoNucleotido(genes, Item(0));
    EXPECT_EQ(genes.a, (Items{0, Item(1), 1, Item(2), Item(0)}));
}

// A thread's trials reuse its gene, moving the item from its last place. With the vehicles
// that serve orders refused by the neighbour checks, the first sweep tries the front (which the
// repair moves into its pair's block) and the empty vehicle at the end; where that vehicle is
// dearer than the front, the second sweep goes back to the first positions on the same thread
// and takes the cheapest of every position (the one nearest the end of equal costs) where
// that is as cheap as the front.
TEST_F(CheapestInsertionTest, ASecondSweepOnOneThreadTakesTheCheapestOfEveryPosition)
{
    fixture.BuildRandom(16, 3);
    RebuildPlanningProblem();
    CTrevantorGen gene;
    TInsertionGenes genes = MakeInsertionGenes(gene);
    const Items base{0,       Item(0), Item(1), Item(2), 1,       Item(3),
                     Item(4), Item(5), 2,       Item(6), Item(7), 3};
    InsertionNeighbourChecks().mayShare = [](int, const COrder&, const COrder&) { return false; };
    const auto cost = [](Items items, bool repaired) {
        CTrevantorGen whole;
        whole.constructionMark = 1;
        whole.SetItems(items.data(), static_cast<int>(items.size()));
        if (repaired)
            whole.Repara();
        return whole.EvaluateCost(1);
    };
    int checked = 0;
    for (int order = 8; order < 16; ++order) {
        const unsigned short item = Item(order);
        Items front{item};
        front.insert(front.end(), base.begin(), base.end());
        const float frontCost = cost(front, true);
        Items last = base;
        last.push_back(item);
        Items best;
        float bestCost = 0;
        for (std::size_t p = 0; p < base.size(); ++p) {
            Items trial = base;
            trial.insert(trial.begin() + static_cast<std::ptrdiff_t>(p) + 1, item);
            if (const float trialCost = cost(trial, false); best.empty() || trialCost <= bestCost) {
                best = trial;
                bestCost = trialCost;
            }
        }
        if (!(cost(last, false) > frontCost) || !(bestCost <= frontCost))
            continue;
        genes.a = base;
        InsertaYPruebaNuevoNucleotido(genes, item);
        EXPECT_EQ(genes.a, best) << "order " << order;
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

// A lorry waiting for a driver carries the orders of the driver waiting ahead of it, so the
// place behind it is refused when that driver is, with one thread and with eight alike (where
// that place is the first an eight-thread sweep gives one of its threads). Left unserved the
// order costs nothing and the far pair costs more, so a refused place tried by mistake would
// tie the front and take the item.
TEST_F(CheapestInsertionTest, ALorryBehindARejectedDriverRefusesTheOrderOnEveryThreadCount)
{
    std::vector<Items> results;
    for (int threads : {1, 8}) {
        SCOPED_TRACE(threads);
        fixture.Clear();
        const int driver = fixture.AddPair(true, false);
        const int lorry = fixture.AddPair(false, true);
        const int far = fixture.AddPair();
        const int farNode = fixture.distances.AddNode(0, 5000);
        CLorryDriver& farPair = *Resources().pairs[far];
        farPair.GetTruck()->base.nodeIndex = farNode;
        farPair.GetTruck()->endBase.nodeIndex = farNode;
        farPair.driver->base.nodeIndex = farNode;
        fixture.AddOrder(10, 0, -1);
        fixture.Finish();
        OrderAt(0).plan.assignedDriverRow = far;
        Reject(fixture, {});
        ASSERT_TRUE(DriverRejected(0, driver));
        ASSERT_FALSE(PairRejected(0, lorry));

        auto engine = MakeEngine(threads);
        TInsertionGenes genes = MakeInsertionGenes(Gene0(*engine));
        genes.a = {static_cast<unsigned short>(driver), static_cast<unsigned short>(lorry),
                   static_cast<unsigned short>(far)};
        InsertaYPruebaNuevoNucleotido(genes, Item(0));
        const auto at = std::find(genes.a.begin(), genes.a.end(), Item(0));
        EXPECT_TRUE(at == genes.a.begin() || *(at - 1) == far) << ::testing::PrintToString(genes.a);
        results.push_back(genes.a);
    }
    EXPECT_EQ(results[0], results[1]);
}

// "Orden insercion" 1: the construction takes the orders in the cluster order it is given (one
// service day), not sorted again by the capacity they leave free; 0 sorts them.
TEST_F(CheapestInsertionTest, TheClusterOrderDrivesTheInsertionWhenChosen)
{
    fixture.BuildRandom(12, 5);
    UserParameters().FastestCheapest = 1;
    RebuildPlanningProblem();
    const std::vector<int> clusters{3, 1, 4, 0, 5, 9, 2, 6, 8, 7, 11, 10};
    auto build = [&](EInsertionOrder order) {
        SetInsertionOrder(order);
        CTrevantorGen gene;
        CCheapestInsertion(gene).CheapestInsertionFromClusters(clusters);
        return ItemsOf(gene);
    };
    auto oneByOne = [&](std::vector<int> list) {
        CTrevantorGen gene;
        CRecordingProgress progress;
        CDlgCheapest window(progress, [] { return 0.0; });
        CCheapestInsertion(gene).CheapestInsertionWithSortList(list, window);
        return ItemsOf(gene);
    };
    EXPECT_EQ(build(EInsertionOrder::DateThenCluster), oneByOne(clusters));
    // The capacity sort: the largest whole quantity first (the list's capacity is 0), ties in
    // cluster order.
    auto freeCapacity = [](int order) {
        return static_cast<int>(0.0f - ModelContext().orders[order]->lines.header.totalQuantity);
    };
    std::vector<int> byCapacity = clusters;
    std::stable_sort(byCapacity.begin(), byCapacity.end(),
                     [&](int a, int b) { return freeCapacity(a) < freeCapacity(b); });
    ASSERT_NE(byCapacity, clusters);
    EXPECT_EQ(build(EInsertionOrder::DateThenCapacity), oneByOne(byCapacity));
}

// "Vecinos insercion" k: an order goes beside one of its k nearest orders already placed, or
// first in a vehicle; never cheaper than the best of every position, never dearer than the
// front. With 0 every position is tried. With near starts only, a vehicle it starts served one
// of those k orders or none.
TEST_F(CheapestInsertionTest, WithNeighboursAnOrderGoesBesideItsNearestOrStartsAVehicle)
{
    fixture.BuildRandom(24, 11);
    const int pairs = fixture.PairCount();
    auto engine = MakeEngine(4);
    const CModelDistances& distances = *ModelContext().distances;
    auto km = [&](int a, int b) {
        float value = 0;
        int minutes = 0;
        distances.GetKmAndMinutes(ModelContext().orders[a]->GetNode(),
                                  ModelContext().orders[b]->GetNode(), value, minutes);
        return value;
    };
    struct Case
    {
        int neighbours;
        bool nearStartsOnly;
    };
    for (const Case c : {Case{0, false}, Case{2, false}, Case{2, true}}) {
        const int neighbours = c.neighbours;
        SCOPED_TRACE(testing::Message() << neighbours << " " << c.nearStartsOnly);
        SetInsertionNeighbours(neighbours);
        SetInsertionNearStartsOnly(c.nearStartsOnly);
        TInsertionGenes genes = MakeInsertionGenes(Gene0(*engine));
        for (int row = 0; row < pairs; ++row)
            genes.a.push_back(static_cast<unsigned short>(row));
        for (int order = 0; order < 24; ++order) {
            const Items before = genes.a;
            const Items full = BruteForce(before, Item(order));
            CTrevantorGen gene;
            gene.SetItems(full.data(), static_cast<int>(full.size()));
            const float best = gene.EvaluateCost(1);
            Items front{Item(order)};
            front.insert(front.end(), before.begin(), before.end());
            gene.SetItems(front.data(), static_cast<int>(front.size()));
            const float frontCost = gene.EvaluateCost(1);

            InsertaYPruebaNuevoNucleotido(genes, Item(order));
            if (neighbours == 0) {
                ASSERT_EQ(genes.a, full) << "order " << order;
                continue;
            }
            EXPECT_GE(genes.aCost, best);
            EXPECT_LE(genes.aCost, frontCost);
            const auto at = std::find(genes.a.begin(), genes.a.end(), Item(order));
            if (at == genes.a.begin())
                continue; // left in front
            std::vector<std::pair<float, int>> placed;
            for (unsigned short item : before)
                if (item >= pairs)
                    placed.emplace_back(km(order, item - pairs), item - pairs);
            std::sort(placed.begin(), placed.end());
            auto nearest = [&](unsigned short item) {
                for (std::size_t k = 0; k < placed.size() && k < 2; ++k)
                    if (item == Item(placed[k].second))
                        return true;
                return false;
            };
            const bool besideNearest =
                nearest(*(at - 1)) || (at + 1 != genes.a.end() && nearest(*(at + 1)));
            EXPECT_TRUE(besideNearest || *(at - 1) < pairs) << "order " << order;
            if (besideNearest || !c.nearStartsOnly)
                continue;
            // The vehicle it starts, as it was before: empty or serving a nearest order.
            auto run = std::find(before.begin(), before.end(), *(at - 1)) + 1;
            bool servedNearest = false;
            for (; run != before.end() && *run >= pairs; ++run)
                servedNearest = servedNearest || nearest(*run);
            const bool wasEmpty = std::find(before.begin(), before.end(), *(at - 1)) + 1 == run;
            EXPECT_TRUE(servedNearest || wasEmpty) << "order " << order;
        }
    }
}

// With neighbours an order that every tried vehicle refuses still finds the one empty vehicle
// that takes it: every position is tried before the order is left in front.
TEST_F(CheapestInsertionTest, WithNeighboursARefusedOrderStillFindsItsOnlyVehicle)
{
    fixture.BuildRandom(12, 3);
    ASSERT_EQ(fixture.PairCount(), 3);
    Reject(fixture, {{0, 1}, {0, 2}});
    SetInsertionNeighbours(2);
    auto engine = MakeEngine(2);
    TInsertionGenes genes = MakeInsertionGenes(Gene0(*engine));
    genes.a = {0, 1, 2};
    InsertaYPruebaNuevoNucleotido(genes, Item(0));
    EXPECT_EQ(genes.a, (Items{0, Item(0), 1, 2}));
}

// An order whose nearest order's vehicle refuses it, so that no near place beats the front: the
// widened places (vehicle ends, beside more near orders) find it a place after the last order of
// the vehicle of its next nearest orders, where every position finds the far vehicle whose two
// orders lie either side of it.
TEST_F(CheapestInsertionTest, TheWidenedPlacesComeBeforeEveryPosition)
{
    fixture.Clear();
    for (int row = 0; row < 3; ++row)
        fixture.AddPair();
    // One order of vehicle 0, three of vehicle 1, two of vehicle 2, then the order placed.
    for (const auto& [x, y] : {std::pair{1.0, 52.0},
                               {-8.0, 56.0},
                               {0.0, 60.0},
                               {8.0, 57.0},
                               {-30.0, 50.0},
                               {30.0, 50.0}})
        fixture.AddOrder(x, y, 0);
    const int order = fixture.AddOrder(0.0, 50.0, 1);
    fixture.Finish();
    Reject(fixture, {{order, 0}});
    SetInsertionNeighbours(1);
    SetInsertionNearStartsOnly(true);
    auto engine = MakeEngine(2);
    const Items base{0, Item(0), 1, Item(1), Item(2), Item(3), 2, Item(4), Item(5)};
    const Items afterVehicle1{0,       Item(0),     1, Item(1), Item(2),
                              Item(3), Item(order), 2, Item(4), Item(5)};
    const struct
    {
        EInsertionWidening widening;
        Items expected;
    } cases[] = {
        {EInsertionWidening::AllPositions, BruteForce(base, Item(order))},
        {EInsertionWidening::EndsAndNearer, afterVehicle1},
    };
    ASSERT_EQ(cases[0].expected,
              (Items{0, Item(0), 1, Item(1), Item(2), Item(3), 2, Item(4), Item(order), Item(5)}));
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.widening));
        SetInsertionWidening(c.widening);
        TInsertionGenes genes = MakeInsertionGenes(Gene0(*engine));
        genes.a = base;
        InsertaYPruebaNuevoNucleotido(genes, Item(order));
        EXPECT_EQ(genes.a, c.expected);
    }
}

// The widening with short starts only: the same order as above, three more vehicles, the last
// one far off with the most orders. Both widenings place the order after the last order of
// vehicle 1; the short starts' tries the starts of the 4k = 4 shortest vehicles that may carry
// it and of the near orders' vehicles, not that of the far vehicle 5, on one trial fewer.
TEST_F(CheapestInsertionTest, TheShortStartsWideningSkipsTheStartsOfLongFarVehicles)
{
    fixture.Clear();
    for (int row = 0; row < 6; ++row)
        fixture.AddPair();
    for (const auto& [x, y] : {std::pair{1.0, 52.0},
                               {-8.0, 56.0},
                               {0.0, 60.0},
                               {8.0, 57.0},
                               {-30.0, 50.0},
                               {30.0, 50.0},
                               {-60.0, 50.0},
                               {60.0, 50.0},
                               {100.0, 50.0},
                               {104.0, 52.0},
                               {108.0, 50.0},
                               {104.0, 48.0}})
        fixture.AddOrder(x, y, 0);
    const int order = fixture.AddOrder(0.0, 50.0, 1);
    fixture.Finish();
    Reject(fixture, {{order, 0}});
    SetInsertionNeighbours(1);
    SetInsertionNearStartsOnly(true);
    auto engine = MakeEngine(2);
    const Items vehicles[] = {{0, Item(0)},          {1, Item(1), Item(2), Item(3)},
                              {2, Item(4), Item(5)}, {3, Item(6)},
                              {4, Item(7)},          {5, Item(8), Item(9), Item(10), Item(11)}};
    Items base;
    Items expected;
    for (const Items& vehicle : vehicles) {
        base.insert(base.end(), vehicle.begin(), vehicle.end());
        expected.insert(expected.end(), vehicle.begin(), vehicle.end());
        if (vehicle.front() == 1)
            expected.push_back(Item(order));
    }
    std::int64_t trials[2] = {};
    const EInsertionWidening widenings[] = {EInsertionWidening::EndsAndNearer,
                                            EInsertionWidening::EndsShortStartsAndNearer};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        SetInsertionWidening(widenings[k]);
        TInsertionGenes genes = MakeInsertionGenes(Gene0(*engine));
        genes.a = base;
        const TInsertionCounts before = InsertionCounts();
        InsertaYPruebaNuevoNucleotido(genes, Item(order));
        const TInsertionCounts after = InsertionCounts();
        EXPECT_EQ(after.widenings - before.widenings, 1);
        trials[k] = after.wideningTrials - before.wideningTrials;
        EXPECT_EQ(genes.a, expected);
    }
    EXPECT_EQ(trials[0] - trials[1], 1);
}

// Orders four to a spot, so that many lie equally near: each placement with neighbours takes the
// place the rule gives, against a search of exactly the rule's places (the k nearest orders
// placed behind a separator, ties by position, each with the place before it and its vehicle's
// start; the starts of the vehicles with orders unless only near starts; the last empty
// vehicle's start), every position where none of those is as cheap as the front. Each order
// also placed again some orders later, out of its vehicle first, as the back passes do: the
// places kept from one placement to the next follow it out of one vehicle and into another.
TEST_F(CheapestInsertionTest, WithNeighboursTiedNearOrdersAreTakenByPosition)
{
    struct TCase
    {
        int neighbours;
        bool nearStartsOnly;
        int placedAgain; // this many orders back (0: none)
    };
    constexpr int kOrders = 28;
    constexpr int kPairs = 4;
    for (const TCase c : {TCase{2, false, 0}, TCase{3, true, 0}, TCase{5, true, 0},
                          TCase{2, false, 5}, TCase{3, true, 2}}) {
        SCOPED_TRACE(testing::Message()
                     << c.neighbours << " " << c.nearStartsOnly << " " << c.placedAgain);
        fixture.Clear();
        for (int row = 0; row < kPairs; ++row)
            fixture.AddPair();
        for (int order = 0; order < kOrders; ++order) {
            const int spot = (order * 5) % 7;
            fixture.AddOrder(10.0 * spot - 30.0, 7.0 * (spot % 3), order % kPairs);
        }
        fixture.Finish();
        SetInsertionNeighbours(c.neighbours);
        SetInsertionNearStartsOnly(c.nearStartsOnly);
        auto engine = MakeEngine(4);
        TInsertionGenes genes = MakeInsertionGenes(Gene0(*engine));
        // The orders placed again start one in each vehicle, so that later ones go to any.
        for (int row = 0; row < kPairs; ++row) {
            genes.a.push_back(static_cast<unsigned short>(row));
            if (c.placedAgain > 0)
                genes.a.push_back(Item(row));
        }
        const auto place = [&](int order) {
            genes.a.erase(std::remove(genes.a.begin(), genes.a.end(), Item(order)), genes.a.end());
            const Items expected = RuleChoice(genes.a, order, c.neighbours, c.nearStartsOnly);
            InsertaYPruebaNuevoNucleotido(genes, Item(order));
            ASSERT_EQ(genes.a, expected) << "order " << order;
        };
        for (int order = c.placedAgain > 0 ? kPairs : 0; order < kOrders; ++order) {
            place(order);
            if (c.placedAgain > 0 && order >= c.placedAgain)
                place(order - c.placedAgain);
        }
    }
}

// The places the insertion keeps from one placement to the next (each order's and its vehicle
// start's) against a walk over the items: after placements, orders placed again from another
// vehicle, an order taken out, one put ahead of every separator, and two separators swapped.
TEST_F(CheapestInsertionTest, ThePlacesKeptFollowEveryChangeOfTheItems)
{
    constexpr int kOrders = 40;
    fixture.BuildRandom(kOrders, 5);
    const int pairs = fixture.PairCount();
    SetInsertionNeighbours(2);
    auto engine = MakeEngine(2);
    TInsertionGenes genes = MakeInsertionGenes(Gene0(*engine));
    for (int row = 0; row < pairs; ++row) {
        genes.a.push_back(static_cast<unsigned short>(row));
        genes.a.push_back(Item(row));
    }
    const auto expectWalked = [&](const char* step) {
        std::vector<std::pair<int, int>> walked(kOrders, {-1, -1});
        int separator = -1;
        for (int p = 0; p < static_cast<int>(genes.a.size()); ++p) {
            const int item = genes.a[static_cast<std::size_t>(p)];
            if (item < pairs)
                separator = p;
            else if (separator >= 0)
                walked[static_cast<std::size_t>(item - pairs)] = {p, separator};
        }
        EXPECT_EQ(PlacedOrders(genes), walked) << step;
    };
    const auto takeOut = [&](int order) {
        genes.a.erase(std::find(genes.a.begin(), genes.a.end(), Item(order)));
    };
    for (int order = pairs; order < kOrders; ++order) {
        SCOPED_TRACE(order);
        InsertaYPruebaNuevoNucleotido(genes, Item(order));
        expectWalked("placed");
        InsertaYPruebaNuevoNucleotido(genes, Item(order - pairs));
        expectWalked("placed again");
        if (order % 3 == 0) {
            takeOut(order - 1);
            expectWalked("taken out");
            genes.a.insert(genes.a.begin(), Item(order - 1));
            expectWalked("ahead of every separator");
        } else if (order % 3 == 1) {
            std::iter_swap(std::find(genes.a.begin(), genes.a.end(), 1),
                           std::find(genes.a.begin(), genes.a.end(), 2));
            expectWalked("separators swapped");
        }
    }
}
