#include "KLV/CriticalSection.h"
#include "KLV/Translate.h"
#include "NetPeers.h"
#include "RunFixture.h"
#include "TempFolder.h"
#include "optimiser/CheapestInsertion.h"
#include "optimiser/DayAvailability.h"
#include "optimiser/EngineStart.h"
#include "optimiser/PlanState.h"
#include "optimiser/RunContext.h"
#include "optimiser/TrevantorEngine.h"
#include "params/ParameterFiles.h"
#include "params/Parameters.h"
#include "platform/Profile.h"
#include "platform/Progress.h"
#include "platform/UserPrompt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {
using Items = std::vector<unsigned short>;
const trv::OleDate kPlanningDate(2026, 12, 14);

Items LifecycleItemsOf(const TGen& gene)
{
    return Items(gene.GetItems(), gene.GetItems() + gene.GetLength());
}

// A small search, so that starts and generations stay quick.
constexpr const char* kSmallSearch = "[Algoritmo Genetico]\nPoblacion=12\nCalculosPorGeneracion=6\n"
                                     "Prioridad=0\n";

std::string ShowRejected()
{
    trv::ClearProfileCache();
    return trv::GetProfileString("Enviroment options", "Show Rejected", "", ConfigurationFile());
}
} // namespace

class EngineLifecycleTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        folder.Write("Config.ini", kSmallSearch);
        trv::ClearProfileCache();
    }

    // Orders and pairs on the map, measured in straight lines.
    void Build(int orders, unsigned seed = 3)
    {
        fixture.BuildRandom(orders, seed);
        fixture.PlaceOnMap();
        UserParameters().EuclideanInEffect = 1;
    }

    std::unique_ptr<CTrevantorEngine> Start(IRunContext& context, const Items& loaded = {})
    {
        return StartEngine(context, static_cast<int>(loaded.size()),
                           loaded.empty() ? nullptr : loaded.data());
    }

    trv::test::ProgramFolder folder;
    CRunFixture fixture;
    HeadlessRunContext context{kPlanningDate, 2};
};

TEST_F(EngineLifecycleTest, AStraightLinePlanStartsWithItsGeneLengthBoundAndBlock)
{
    struct Case
    {
        const char* name;
        int partitions;
        int splittable;
    };
    for (const Case& c : {Case{"no partitions", 0, 0}, Case{"partitions on", 1, 3}}) {
        SCOPED_TRACE(c.name);
        ResetRoutingContext();
        Build(12);
        UserParameters().Particiones = c.partitions;
        for (int order = 0; order < c.splittable; ++order)
            OrderAt(order).lines.header.maySplit = true;
        trv::WriteProfileString("Enviroment options", "Show Rejected", "NO", ConfigurationFile());
        auto engine = Start(context);
        ASSERT_NE(engine, nullptr);
        const int pairs = fixture.PairCount();
        TPoblacion& population = *engine->GetCurrentPopulation();
        EXPECT_EQ(population.GetGen(0)->GetLength(), pairs + 12 + c.splittable);
        EXPECT_EQ(engine->GetItemBound(), pairs + 12 + (c.partitions ? 12 : 0));
        // Split pieces are items like any other: every gene is valid and gene 0's own
        // sequence may be imposed again.
        for (int gene = 0; gene < population.GetSize(); ++gene)
            EXPECT_TRUE(population.GetGen(gene)->EsValido()) << "gene " << gene;
        const TGen& first = *population.GetGen(0);
        const Items items(first.GetItems(), first.GetItems() + first.GetLength());
        EXPECT_TRUE(engine->ImponeGen(items.data(), static_cast<int>(items.size())));
        // The block from the program folder's configuration, gene 0 kept in partial re-seeds.
        EXPECT_EQ(population.Parametros().populationSize, 12);
        EXPECT_EQ(population.Parametros().survivors, 6);
        EXPECT_EQ(population.Parametros().stagnationForReseed, 12500);
        EXPECT_EQ(population.Parametros().reseedBest, 0);
        // Every start shows the data check's warnings again.
        EXPECT_EQ(ShowRejected(), "YES");
    }
}

// A plan by days with days off starts with each day's places counted, so the first
// evaluation already moves a vehicle without a place to a day with one.
TEST_F(EngineLifecycleTest, APlanByDaysWithDaysOffStartsWithItsDaysCounted)
{
    Build(12);
    UserParameters().SchedulingTime = 1;
    UserParameters().DayOff = 1;
    auto engine = Start(context);
    ASSERT_NE(engine, nullptr);
    const TDayAvailability& days = OptimiserPlanState().dayAvailability;
    EXPECT_EQ(days.days, UserParameters().AvailableDays);
    EXPECT_FALSE(days.places.empty());
}

// Where every line names its own customer, the start measures each order's line route on the
// run's tables, and the measurement ends with the engine.
TEST_F(EngineLifecycleTest, AStartMeasuresTheLineRoutesOfOrdersWithCustomersPerLine)
{
    Build(6);
    UserParameters().CustomerInOrderLines = 1;
    for (COrder* order : ModelContext().orders) {
        for (int i = 0; i < 2; ++i) {
            auto line = std::make_unique<COrderLine>();
            line->customer.location = order->customer.location;
            line->quantity = 1;
            if (i > 0) {
                TLocationData& place = line->customer.location;
                place.coordinates.longitude += 0.05;
                place.city = place.code = place.city + "-2";
            }
            order->lines.Add(line.release());
        }
    }
    auto engine = Start(context);
    ASSERT_NE(engine, nullptr);
    EXPECT_NE(ModelContext().lineRouteMeasurement, nullptr);
    for (int i = 0; i < ModelContext().orders.GetSize(); ++i)
        EXPECT_GT(OrderAt(i).lines.header.lineRoute.firstFloat, 0.0f) << "order " << i;
    DestroyEngine(engine);
    EXPECT_EQ(ModelContext().lineRouteMeasurement, nullptr);
}

// In drip mode the genes carry the pairs alone; the orders come in one by one later.
TEST_F(EngineLifecycleTest, ADripRunStartsWithThePairsAlone)
{
    class DripContext : public HeadlessRunContext
    {
      public:
        DripContext() : HeadlessRunContext(kPlanningDate, 2) {}
        bool DripMode() const override { return true; }
    } drip;
    Build(8);
    auto engine = Start(drip);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->GetCurrentPopulation()->GetGen(0)->GetLength(), fixture.PairCount());
}

TEST_F(EngineLifecycleTest, StartFailures)
{
    struct Case
    {
        const char* name;
        int orders;
        int pairs;
        bool assignedToNobody;
        bool cancelWarnings;
        const char* key; // the message the person sees
        const char* kind;
    };
    const Case cases[] = {
        {"no pair, orders", 5, 0, false, false, "NoDatsAvaliable", "message"},
        {"no pair, no orders", 0, 0, false, false, "NoDatsAvaliable", "message"},
        {"warnings list cancelled", 5, 2, true, true, "DataIntegrityErrors", "list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetRoutingContext();
        fixture.Clear();
        for (int pair = 0; pair < c.pairs; ++pair)
            fixture.AddPair();
        for (int order = 0; order < c.orders; ++order)
            fixture.AddOrder(order, order, c.pairs > 0 ? 0 : -1);
        fixture.Finish();
        fixture.PlaceOnMap();
        UserParameters().EuclideanInEffect = 1;
        if (c.assignedToNobody)
            OrderAt(1).EditText(ASSIGNED_TRUCK) = "NOBODY";
        context.warningsAccepted = !c.cancelWarnings;
        trv::RecordingUserPrompt prompt;
        EXPECT_EQ(Start(context), nullptr);
        ASSERT_FALSE(prompt.calls.empty());
        EXPECT_EQ(prompt.calls.back().key, c.key);
        EXPECT_EQ(prompt.calls.back().kind, c.kind);
    }
    // Accepted, the list deactivates the order and the start goes on.
    context.warningsAccepted = true;
    trv::RecordingUserPrompt prompt;
    auto engine = Start(context);
    ASSERT_NE(engine, nullptr);
    EXPECT_TRUE(OrderAt(1).plan.deactivated);
    EXPECT_EQ(engine->GetCurrentPopulation()->GetGen(0)->GetLength(), 2 + 4);
}

// "Show Rejected" other than exactly "YES" keeps the list away from a data check of its own,
// never from a start, which writes "YES" first.
TEST_F(EngineLifecycleTest, TheWarningsListFollowsShowRejectedExactly)
{
    Build(4);
    for (const char* value : {"yes", "NO", "YES"}) {
        SCOPED_TRACE(value);
        OrderAt(1).EditText(ASSIGNED_TRUCK) = "NOBODY";
        OrderAt(1).plan.deactivated = 0;
        trv::WriteProfileString("Enviroment options", "Show Rejected", value, ConfigurationFile());
        trv::ClearProfileCache();
        trv::RecordingUserPrompt prompt;
        std::vector<std::string> warnings;
        EXPECT_TRUE(CheckDataIntegrity(context, warnings));
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(prompt.calls.size(), std::string(value) == "YES" ? 1u : 0u);
        prompt.calls.clear();
        trv::WriteProfileString("Enviroment options", "Show Rejected", value, ConfigurationFile());
        // Active again: a check lists no order an earlier check deactivated.
        OrderAt(1).plan.deactivated = 0;
        EXPECT_NE(Start(context), nullptr);
        ASSERT_EQ(prompt.calls.size(), 1u);
        EXPECT_EQ(prompt.calls[0].key, "DataIntegrityErrors");
    }
}

// Items are 16-bit: a plan beyond them is refused before anything is changed.
TEST_F(EngineLifecycleTest, APlanBeyondSixteenBitItemsIsRefusedUntouched)
{
    Build(4);
    UserParameters().Particiones = 1;
    COrders& orders = ModelContext().orders;
    while (orders.GetSize() < 32768)
        orders.AddOrder()->plan.index = orders.GetSize() - 1;
    UserParameters().DesactivaVirtualesAlPrincipio = 1;
    Resources().pairs[0]->fictitious = 1;
    trv::WriteProfileString("Enviroment options", "Show Rejected", "NO", ConfigurationFile());
    const int node = OrderAt(0).customer.location.nodeIndex;
    trv::RecordingUserPrompt prompt;
    EXPECT_EQ(Start(context), nullptr);
    ASSERT_EQ(prompt.calls.size(), 1u);
    EXPECT_EQ(prompt.calls[0].key, "TooManyPlanningItems");
    EXPECT_EQ(ShowRejected(), "NO");
    EXPECT_EQ(Resources().pairs[0]->flags, 0);
    EXPECT_EQ(OrderAt(0).customer.location.nodeIndex, node);
    EXPECT_TRUE(RoutingContext().matrices.empty());
}

TEST_F(EngineLifecycleTest, ASavedSequenceIsKeptOnlyWhenItFitsTheData)
{
    Build(8);
    const int pairs = fixture.PairCount();
    ASSERT_EQ(pairs, 2);
    // The saved plan left pair 1 out: it is deactivated and the sequence becomes gene 0.
    Items saved{0};
    for (int order = 7; order >= 0; --order)
        saved.push_back(fixture.OrderItem(order));
    {
        auto engine = Start(context, saved);
        ASSERT_NE(engine, nullptr);
        EXPECT_TRUE(Resources().pairs[1]->flags & PAIR_DEACTIVATED);
        EXPECT_EQ(LifecycleItemsOf(*engine->GetFirstGene()), saved);
    }
    Resources().pairs[1]->flags = 0;
    // One item more than the plan has now (an order deleted since): a new first gene.
    Items longer = saved;
    longer.push_back(1);
    longer.push_back(static_cast<unsigned short>(pairs + 8));
    {
        TraceCapture trace;
        auto engine = Start(context, longer);
        ASSERT_NE(engine, nullptr);
        EXPECT_EQ(engine->GetFirstGene()->GetLength(), pairs + 8);
        EXPECT_EQ(trace.LinesWith("Las longitudes no coindicen creo un FirstGen=nullptr").size(),
                  1u);
    }
    // The right length but a repeated item (a damaged file): not used, and nothing deactivated
    // for the order it seems to lack.
    Items repeated{0, 1};
    for (int order = 0; order < 8; ++order)
        repeated.push_back(fixture.OrderItem(order == 3 ? 2 : order));
    {
        auto engine = Start(context, repeated);
        ASSERT_NE(engine, nullptr);
        EXPECT_TRUE(engine->GetFirstGene()->EsValido());
        EXPECT_NE(LifecycleItemsOf(*engine->GetFirstGene()), repeated);
        EXPECT_FALSE(OrderAt(3).plan.deactivated);
    }
}

// Every start seeds the search alike: identical data give identical runs on eight threads.
TEST_F(EngineLifecycleTest, TwoStartsOnTheSameDataRunAlikeOnEightThreads)
{
    HeadlessRunContext eight(kPlanningDate, 8);
    std::vector<Items> firsts;
    std::vector<Items> bests;
    for (int run = 0; run < 2; ++run) {
        ResetRoutingContext();
        Build(40, 9);
        auto engine = Start(eight);
        ASSERT_NE(engine, nullptr);
        firsts.push_back(LifecycleItemsOf(*engine->GetCurrentPopulation()->GetGen(0)));
        for (int generation = 0; generation < 50; ++generation)
            engine->Generacion();
        bests.push_back(LifecycleItemsOf(*engine->GetCurrentPopulation()->GetGen(0)));
    }
    EXPECT_EQ(firsts[0], firsts[1]);
    EXPECT_EQ(bests[0], bests[1]);
}

namespace {

// The captions a start shows.
class CCaptionsProgress : public trv::Progress
{
  public:
    void SetCaption(std::string_view caption) override { captions.emplace_back(caption); }
    std::vector<std::string> captions;
};

} // namespace

// A start whose first plan's deadline has already passed makes only that plan: its orders are
// not clustered, the insertion is cut at once, and the population (seeded around the best gene
// or not) is copies of it, decoded once. In time, the same start clusters and draws its genes.
TEST_F(EngineLifecycleTest, AStartPastItsDeadlineMakesOnlyTheFirstPlan)
{
    const std::string clustering = Translate("Clustering Orders By Distance");
    for (const char* aroundBest : {"0", "1"})
        for (const bool overdue : {true, false}) {
            SCOPED_TRACE(std::string(aroundBest) + (overdue ? " overdue" : " in time"));
            folder.Write("Config.ini", std::string(kSmallSearch) +
                                           "Poblacion desde el mejor=" + aroundBest + "\n");
            trv::ClearProfileCache();
            ResetRoutingContext();
            Build(20, 5);
            CCaptionsProgress progress;
            trv::Progress* previous = trv::InstallProgress(&progress);
            if (overdue)
                SetConstructionDeadline(std::chrono::steady_clock::now() - std::chrono::seconds(1));
            auto engine = Start(context);
            SetConstructionDeadline(std::nullopt);
            trv::InstallProgress(previous);
            ASSERT_NE(engine, nullptr);

            EXPECT_EQ(ConstructionStoppedEarly(), overdue);
            EXPECT_EQ(std::count(progress.captions.begin(), progress.captions.end(), clustering),
                      overdue ? 0 : 1);
            const TPoblacion& population = *engine->GetCurrentPopulation();
            const Items first = LifecycleItemsOf(*population.GetGen(0));
            int copies = 0;
            for (int k = 1; k < population.GetSize(); ++k)
                copies += LifecycleItemsOf(*population.GetGen(k)) == first ? 1 : 0;
            EXPECT_EQ(copies == population.GetSize() - 1, overdue) << copies;
        }
}

namespace {

// True once the running engine has counted the generations (a minute at most).
bool RunReaches(const CTrevantorEngine& engine, int generations)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (engine.GetProgress().generations < generations) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace

// The document's cycle: start, run on the worker, stop, and the worker destroys the engine.
TEST_F(EngineLifecycleTest, StartRunStopDestroyTwentyTimes)
{
    Build(30);
    for (int cycle = 0; cycle < 20; ++cycle) {
        SCOPED_TRACE(cycle);
        std::unique_ptr<CTrevantorEngine> holder = Start(context);
        ASSERT_NE(holder, nullptr);
        CTrevantorEngine* engine = holder.get();
        // The fleet's and the order list's changes reach the running engine, and no longer
        // once it is gone.
        EXPECT_EQ(Resources().engine, engine);
        EXPECT_EQ(ModelContext().orderListEngine, engine);
        trv::SetCurrentStepEngine(engine);
        std::atomic<int> running{1};
        bool locksFree = false;
        std::thread worker([&] {
            engine->Ejecuta(running);
            // No reader may hold a lock the engine is about to destroy.
            std::unique_lock readers(engine->GetReadersLock(), std::try_to_lock);
            std::unique_lock best(engine->GetBestGeneLock(), std::try_to_lock);
            locksFree = readers.owns_lock() && best.owns_lock();
            readers = {};
            best = {};
            DestroyEngine(holder);
        });
        // The run's own progress paces the cycle, not a fixed time: the worker runs
        // generations, the document reads the best gene meanwhile, and the run goes on after it.
        const int started = engine->GetProgress().generations;
        EXPECT_TRUE(RunReaches(*engine, started + 2));
        {
            std::lock_guard readers(engine->GetReadersLock());
            EXPECT_TRUE(engine->Incumbente("test", false, true)->EsValido());
        }
        const int read = engine->GetProgress().generations;
        EXPECT_TRUE(RunReaches(*engine, read + 2));
        running = 0;
        engine->Wake();
        worker.join();
        EXPECT_TRUE(locksFree);
        EXPECT_EQ(holder, nullptr);
        EXPECT_EQ(trv::GetCurrentStepEngine(), nullptr);
        EXPECT_EQ(Resources().engine, nullptr);
        EXPECT_EQ(ModelContext().orderListEngine, nullptr);
    }
}
