// Every cost and every stop of a table of plans times a set of genes, in both evaluation modes,
// against the values recorded in tests/data/decoding/RecordedEvaluations.txt. The decoder is
// reshaped in steps that must not change a single bit of what it computes; this catches any
// step that does. After a change that is meant to move costs, record the file again:
//   TRV_RECORD_EVALUATIONS=1 test_optimiser --gtest_filter='RecordedEvaluations*'

#include "BlockEndChecks.h"
#include "KLV/Folders.h"
#include "OptimiserFixture.h"
#include "RunFixture.h"
#include "TestPaths.h"
#include "model/NoCombinable.h"
#include "optimiser/CheapestInsertion.h"
#include "optimiser/DecodedPrefixes.h"
#include "optimiser/DecodedSuffix.h"
#include "optimiser/EngineStart.h"
#include "optimiser/GeneItems.h"
#include "optimiser/LineRoute.h"
#include "optimiser/PlanState.h"
#include "optimiser/PlanningProblem.h"
#include "optimiser/RunContext.h"
#include "optimiser/WorkingTables.h"
#include "params/ParameterFiles.h"
#include "vrptw/VrptwBuilder.h"
#include "vrptw/VrptwInstance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kRecordPath = trv::test::TestDataDir() + "/decoding/RecordedEvaluations.txt";

std::string Hex(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%a", static_cast<double>(value));
    return text;
}

void AppendStop(std::string& line, const CStopPoint& stop)
{
    char text[256];
    std::snprintf(text, sizeof text, " [%d o%d w%d %d-%d km%s x%s q%s v%s f%d r%d d%d c%d t%d.%d",
                  stop.type, stop.order, stop.warehouse, stop.start, stop.end, Hex(stop.km).c_str(),
                  Hex(stop.extraKm).c_str(), Hex(stop.quantity).c_str(), Hex(stop.volume).c_str(),
                  stop.validFlags, stop.reason, stop.changedDay, stop.changedVehicle,
                  stop.tripNumber, stop.subTripNumber);
    line += text;
    if (!stop.messages.empty())
        line += " \"" + stop.messages.Read() + "\"";
    line += "]";
}

// One evaluation as lines: the cost and every total to the bit; in detail, each trip's stops and
// the orders left unserved.
void Describe(const std::string& heading, CTrevantorGen& gene, int mode,
              std::vector<std::string>& lines)
{
    const float cost = gene.Evaluate(mode);
    std::string line = heading + " mode " + std::to_string(mode) + " cost " + Hex(cost) + " totals";
    char word[16];
    for (const uint32_t total : gene.Workspace().costTotals.words) {
        std::snprintf(word, sizeof word, " %x", total);
        line += word;
    }
    lines.push_back(line);
    if (mode != 0)
        return;
    TEstructurasOptimizacionTrevantor& workspace = gene.Workspace();
    for (int row = 0; row < workspace.trips.GetPairCount(); ++row) {
        CTruckTrips& trips = workspace.Trips(row);
        for (int t = 0; t < trips.GetTripCount(); ++t) {
            std::string tripLine =
                "  row " + std::to_string(row) + " trip " + std::to_string(t) + ":";
            for (const CStopPoint& stop : trips.GetTrip(t)->stops)
                AppendStop(tripLine, stop);
            lines.push_back(tripLine);
        }
    }
    std::string unassigned = "  unassigned";
    for (const int order : OptimiserPlanState().unassignedOrders)
        unassigned += " " + std::to_string(order);
    lines.push_back(unassigned);
}

using Items = std::vector<unsigned short>;

// The genes every plan is evaluated with, from the plan's random pool: as drawn; the orders
// dealt to the vehicles in turn; the orders by their first opening, in runs of equal length per
// vehicle (routes of many stops that follow the windows); two shuffles.
std::vector<Items> GenesOf(int pairCount)
{
    Items pool;
    FillRandomPool(pool);
    Items separators;
    Items orders;
    for (const unsigned short item : pool)
        (item < pairCount ? separators : orders).push_back(item);
    std::vector<Items> genes{pool};
    if (separators.empty())
        return genes;

    auto dealt = [&](const Items& sequence, bool inRuns) {
        std::vector<Items> blocks(separators.size());
        const std::size_t run = (sequence.size() + separators.size() - 1) / separators.size();
        for (std::size_t i = 0; i < sequence.size(); ++i)
            blocks[inRuns ? i / run : i % separators.size()].push_back(sequence[i]);
        Items gene;
        for (std::size_t k = 0; k < separators.size(); ++k) {
            gene.push_back(separators[k]);
            gene.insert(gene.end(), blocks[k].begin(), blocks[k].end());
        }
        return gene;
    };
    genes.push_back(dealt(orders, false));
    Items byOpening = orders;
    auto opening = [&](unsigned short item) {
        const int index = item - pairCount;
        return index < ModelContext().orders.GetSize()
                   ? OrderAt(index).customer.location.openingHours.GetFirstStart()
                   : 0;
    };
    std::stable_sort(byOpening.begin(), byOpening.end(),
                     [&](unsigned short a, unsigned short b) { return opening(a) < opening(b); });
    genes.push_back(dealt(byOpening, true));
    for (const unsigned seed : {1u, 2u}) {
        // Drawn by hand: the standard shuffles may differ between libraries.
        Items shuffled = pool;
        std::mt19937 random(seed);
        for (std::size_t i = shuffled.size(); i > 1; --i)
            std::swap(shuffled[i - 1], shuffled[random() % i]);
        genes.push_back(shuffled);
    }
    return genes;
}

void EvaluateGenes(const std::string& plan, std::vector<std::string>& lines)
{
    const int pairCount = Resources().pairs.GetSize();
    CTrevantorGen gene;
    int number = 0;
    for (const Items& items : GenesOf(pairCount)) {
        gene.SetItems(items.data(), static_cast<int>(items.size()));
        const std::string heading = plan + " gene " + std::to_string(number++);
        Describe(heading, gene, 1, lines);
        Describe(heading, gene, 0, lines);
    }
}

// ---- The plans ---------------------------------------------------------------------------------

// body run on a benchmark file through the runner's model and the program's start. The start's
// program-wide switches and the runner's parameter files are put back for the tests after it.
void OnBenchmarkPlan(const std::string& name, const std::function<void(CTrevantorEngine&)>& body)
{
    struct TRestoreRun
    {
        EInsertionOrder insertionOrder = GetInsertionOrder();
        int insertionNeighbours = GetInsertionNeighbours();
        bool refinementAlways = GetRefinementAlways();
        ~TRestoreRun()
        {
            SetInsertionOrder(insertionOrder);
            SetInsertionNeighbours(insertionNeighbours);
            SetRefinementAlways(refinementAlways);
            ResetParameterFilePaths();
            std::error_code ignored;
            std::filesystem::remove_all(GetTempFolder(1), ignored);
        }
    } restore;
    vrptw::BuildModel(
        vrptw::ReadVrptwInstance(trv::test::TestDataDir() + "/solomon/" + name + ".txt"));
    HeadlessRunContext context(trv::OleDate(2026, 1, 5), 1);
    auto engine = StartEngine(context, 0, nullptr);
    ASSERT_NE(engine, nullptr) << name;
    body(*engine);
    DestroyEngine(engine);
}

void EvaluateBenchmark(const std::string& name, std::vector<std::string>& lines)
{
    OnBenchmarkPlan(name, [&](CTrevantorEngine&) { EvaluateGenes(name, lines); });
}

// Random moves of a searched sequence, half of them within a few places, the sequence now and
// then becoming one of them: swaps, reversals and relocations, each costed as the local search
// costs it (from the decodings of the sequence) and by a whole decoding.
struct TMoveCounts
{
    int endTaken = 0;   // the sequence's end taken over (CDecodedPrefixes::After)
    int perVehicle = 0; // only the changed vehicles decoded (CDecodedPrefixes::ChangedBlocks)
};
TMoveCounts CompareMovesWithWholeDecodings(const Items& start, int moves)
{
    CTrevantorGen searched;
    CTrevantorGen whole;
    Items best = start;
    const auto n = static_cast<int>(best.size());
    std::mt19937 random(41);
    TMoveCounts counts;
    CDecodedPrefixes prefixes;
    std::vector<TChangedBlock> changed;
    for (int move = 0; move < moves; ++move) {
        searched.SetEvaluationReference(best.data(), n);
        prefixes.SetReference(best.data(), n);
        Items trial = best;
        const int a = std::uniform_int_distribution<int>(1, n - 1)(random);
        const int span = random() % 2 == 0 ? 8 : n;
        const int b =
            std::clamp(a + std::uniform_int_distribution<int>(-span, span)(random), 1, n - 1);
        const auto at = [&trial](int p) { return trial.begin() + p; };
        switch (random() % 3) {
        case 0:
            std::swap(*at(a), *at(b));
            break;
        case 1:
            std::reverse(at(std::min(a, b)), at(std::max(a, b) + 1));
            break;
        default:
            std::rotate(at(std::min(a, b)), at(a < b ? a + 1 : a), at(std::max(a, b) + 1));
        }
        searched.SetItems(trial.data(), n);
        whole.SetItems(trial.data(), n);
        const float cost = searched.Evaluate(1);
        EXPECT_EQ(Hex(cost), Hex(whole.Evaluate(1))) << "move " << move;
        EXPECT_EQ(searched.Workspace().costTotals, whole.Workspace().costTotals) << "move " << move;
        prefixes.Before(searched);
        counts.endTaken += prefixes.After(searched).first ? 1 : 0;
        counts.perVehicle += prefixes.ChangedBlocks(searched, changed) ? 1 : 0;
        if (move % 4 == 3)
            best = trial;
    }
    return counts;
}

// Orders taken out of a searched sequence and put back at random places, as the construction
// tries them: each costed from a decoding of the rest stopped at its place and a recorded whole
// decoding of the rest, and by a whole decoding, under both construction marks; and at the end of
// its vehicle from that vehicle's end kept (the number of such costs returned).
int CompareInsertionsWithWholeDecodings(const Items& start, int insertions)
{
    int keptEnds = 0;
    std::mt19937 random(43);
    const int pairs = Resources().pairs.GetSize();
    for (const int mark : {0, 1}) {
        SCOPED_TRACE(mark);
        CTrevantorGen base;
        CTrevantorGen recorder;
        CTrevantorGen trial;
        CTrevantorGen whole;
        for (CTrevantorGen* gene : {&base, &recorder, &trial, &whole})
            gene->constructionMark = mark;
        TDecodedSuffix suffix;
        for (int insertion = 0; insertion < insertions; ++insertion) {
            Items rest = start;
            const auto at = std::uniform_int_distribution<std::size_t>(1, rest.size() - 1)(random);
            const unsigned short item = rest[at];
            if (item < pairs)
                continue;
            rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(at));
            const auto n = static_cast<int>(rest.size());
            recorder.SetItems(rest.data(), n);
            recorder.RecordDecoding(suffix);
            if (!recorder.BlocksDecodeAlone()) {
                ADD_FAILURE() << "the blocks do not decode alone";
                return keptEnds;
            }
            const int p = std::uniform_int_distribution<int>(0, n - 1)(random);
            Items inserted = rest;
            inserted.insert(inserted.begin() + p + 1, item);
            base.SetItems(rest.data(), n);
            base.BeginDecoding(1);
            base.DecodeUntil(p + 1);
            trial.SetItems(inserted.data(), n + 1);
            whole.SetItems(inserted.data(), n + 1);
            const float cost = trial.EvaluateInsertionFrom(base, suffix, p);
            const std::string wholeCost = Hex(whole.Evaluate(1));
            EXPECT_EQ(Hex(cost), wholeCost) << "insertion " << insertion;
            EXPECT_EQ(trial.Workspace().costTotals, whole.Workspace().costTotals)
                << "insertion " << insertion;
            // Only the vehicle the item goes into decoded, the others as recorded.
            EXPECT_EQ(Hex(trial.EvaluateInsertionAlone(suffix, p)), wholeCost)
                << "insertion " << insertion;
            EXPECT_EQ(trial.Workspace().costTotals, whole.Workspace().costTotals)
                << "insertion " << insertion;
            if (mark == 1) {
                SCOPED_TRACE(insertion);
                keptEnds += trv::test::CompareBlockEnds(rest, item, p, suffix);
            }
        }
    }
    return keptEnds;
}

// Random orders on the fixture's plane, each plan with what it exercises on top.
struct TFixturePlan
{
    const char* name;
    int orders;
    double halfSpanKm;
    std::function<void(COptimiserFixture&)> build;
};

void Compartments(COptimiserFixture& fixture)
{
    const int warehouseNode = fixture.distances.AddNode(0, 30);
    for (CTrailer* trailer : Resources().trailers) {
        trailer->tanks.Clear();
        for (const float capacity : {30.0f, 20.0f, 15.0f})
            trailer->tanks.AddTank(capacity, 0);
        trailer->tanks.Prepare(0);
        trailer->inBulk = 1;
        trailer->capacity[0] = trailer->overloadedCapacity[0] = 80;
        trailer->capacity[1] = trailer->overloadedCapacity[1] = trailer->tanks.GetCapacitySum();
    }
    int number = 0;
    for (COrder* order : ModelContext().orders) {
        order->wareHouse.Edit().location.nodeIndex = warehouseNode;
        const int lines = 1 + number % 3;
        for (int i = 0; i < lines; ++i) {
            auto* line = new COrderLine;
            line->volume = line->quantity = static_cast<float>(3 + (number * 7 + i * 5) % 11);
            line->loadGroupIndex = (number + i) % 2;
            line->productIndex = i;
            order->lines.Add(line);
            order->lines.header.totalVolume += line->volume;
        }
        ++number;
    }
    fixture.Finish();
    CUserParameters& p = UserParameters();
    p.Tanks = 1;
    p.LoadingProblem = 2;
    p.QuantitiesControl = 1;
}

void TwoSlotWindows(COptimiserFixture&)
{
    std::mt19937 random(3);
    int number = 0;
    for (COrder* order : ModelContext().orders) {
        const int morning = 480 + static_cast<int>(random() % 241);
        CTimeTable& table = order->customer.location.openingHours;
        table.InsertWindow(morning, morning + 120);
        table.InsertWindow(morning + 360, morning + 480);
        order->plan.penaltyLateService = number++ % 2;
    }
    for (CLorryDriver* pair : Resources().pairs) {
        pair->driver->lunchWindow = CTimeWindow(780, 900);
        pair->driver->lunchMinutes = 45;
    }
    COptimiserFixture::SetLinearPenaltyRows(4, 0.25f);
}

void DriverRules(COptimiserFixture& fixture)
{
    fixture.EnableDriverRules();
}

void RelationsAndNonCombinables(COptimiserFixture& fixture)
{
    UserParameters().RelacionadosNoCoincidentesEnCliente = 3;
    COrders& orders = ModelContext().orders;
    for (COrder* order : orders) {
        const int index = order->plan.index;
        order->plan.relatedOrderIndex = index - index % 4;
        TLocationData& place = order->customer.location;
        place.codeIndex = index;
        const auto& [x, y] = fixture.distances.nodes[static_cast<std::size_t>(place.nodeIndex)];
        place.coordinates.longitude = 2.0 + x * 0.01;
        place.coordinates.latitude = 40.0 + y * 0.01;
    }
    CNoCombinable& rules = ModelContext().noCombinable;
    rules.InitMatrices(orders.GetSize(), 1);
    // West against east, and north against south, about 20 km around each side's centre.
    rules.AddRule({1.7, 40.0}, {2.3, 40.0}, 25, 25, 0);
    rules.AddRule({2.0, 40.3}, {2.0, 39.7}, 25, 25, 1);
    InicializaRelacionadosEnElGen();
    OptimiserPlanState().ordersData.Rebuild();
    fixture.Finish();
}

void FixedOrders(COptimiserFixture& fixture)
{
    fixture.LocateAll();
    for (COrder* order : ModelContext().orders)
        order->customer.location.reference = 0;
    const int pairs = fixture.PairCount();
    // Every fifth order fixed on a pair's trip 1 or 2, places given out of order.
    for (int i = 0; i < ModelContext().orders.GetSize(); i += 5) {
        TOrderPlanFields& plan = OrderAt(i).plan;
        plan.assigned = 1;
        plan.assignedPairRow = (i / 5) % pairs;
        plan.assignedTrip = 1 + (i / 10) % 2;
        plan.assignedSubtrip = 9 - i % 7;
    }
    fixture.Finish();
}

void CustomersPerLine(COptimiserFixture& fixture)
{
    UserParameters().CustomerInOrderLines = 1;
    std::mt19937 random(5);
    for (COrder* order : ModelContext().orders) {
        const int lines = 1 + static_cast<int>(random() % 3);
        for (int i = 0; i < lines; ++i) {
            auto line = std::make_unique<COrderLine>();
            line->customer.location = order->customer.location;
            if (i > 0) {
                // Drawn in this order, y first, as when the evaluations were recorded (two draws
                // as arguments of one call left the order to the compiler).
                const double y = static_cast<double>(random() % 100) - 50.0;
                const double x = static_cast<double>(random() % 100) - 50.0;
                line->customer.location.nodeIndex = fixture.distances.AddNode(x, y);
            }
            line->quantity = 4;
            order->lines.Add(line.release());
        }
        order->plan.numberOfLines = lines;
    }
    fixture.Finish();
    InstallLineRouteMeasurement();
    for (int i = 0; i < ModelContext().orders.GetSize(); ++i)
        OrderAt(i).lines.MeasureLineRoute(i);
}

void EvaluateFixturePlan(const TFixturePlan& plan, std::vector<std::string>& lines)
{
    COptimiserFixture fixture;
    fixture.BuildRandom(plan.orders, 1, plan.halfSpanKm);
    plan.build(fixture);
    // Some plans change parameters once finished: the engine pictures its data again after any
    // change.
    RebuildPlanningProblem();
    EvaluateGenes(plan.name, lines);
    RemoveLineRouteMeasurement();
}

std::vector<std::string> ReadRecord()
{
    std::vector<std::string> lines;
    std::ifstream file(kRecordPath);
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

// The local search's costs of moves on 100-customer benchmark plans, from the engine's first
// sequence on, are those of whole decodings to the bit, and most take the sequence's end over.
namespace {

// check(start) on the engine's first sequence of C101 and of RC101, which starts with a pair.
template <typename Check> void OnFirstSequences(Check check)
{
    for (const char* name : {"C101", "RC101"}) {
        SCOPED_TRACE(name);
        CRunFixture cleanup;
        OnBenchmarkPlan(name, [&check](CTrevantorEngine& engine) {
            const TGen& first = *engine.GetCurrentPopulation()->GetGen(0);
            const Items start(first.GetItems(), first.GetItems() + first.GetLength());
            ASSERT_LT(start[0], Resources().pairs.GetSize());
            check(start);
        });
    }
}

// start's orders dealt in turn to its first three vehicles, the other vehicles left empty: long
// blocks, over the vehicles' capacity.
Items LongBlocks(const Items& start)
{
    const int pairs = Resources().pairs.GetSize();
    std::vector<Items> blocks(3);
    Items separators;
    std::size_t next = 0;
    for (const unsigned short item : start)
        if (item < pairs)
            separators.push_back(item);
        else
            blocks[next++ % blocks.size()].push_back(item);
    Items items;
    for (std::size_t k = 0; k < separators.size(); ++k) {
        items.push_back(separators[k]);
        if (k < blocks.size())
            items.insert(items.end(), blocks[k].begin(), blocks[k].end());
    }
    return items;
}

} // namespace

TEST(RecordedEvaluationsTest, MovesOfASearchedSequenceCostWhatWholeDecodingsCost)
{
    const bool perVehicle = GetMovesDecodedPerVehicle();
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "per vehicle" : "from the move on");
        SetMovesDecodedPerVehicle(on);
        OnFirstSequences([](const Items& start) {
            const TMoveCounts counts = CompareMovesWithWholeDecodings(start, 600);
            EXPECT_GT(counts.endTaken, 300);
            // A move of a pair's item over a long span mostly changes the vehicles' order.
            EXPECT_GT(counts.perVehicle, 250);
            CompareMovesWithWholeDecodings(LongBlocks(start), 200);
        });
    }
    SetMovesDecodedPerVehicle(perVehicle);
}

// The benchmark orders carry partition numbers, so the plan keeps a minute per piece code; a
// move's decoding still loads the state of the vehicles it changes alone.
TEST(RecordedEvaluationsTest, AMoveOfABenchmarkPlanLoadsOnlyItsVehicles)
{
    OnFirstSequences([](const Items& start) {
        ASSERT_FALSE(OptimiserPlanState().ordersData.recordedMinutes.empty());
        CTrevantorGen gene;
        gene.SetItems(start.data(), static_cast<int>(start.size()));
        gene.Evaluate(1);
        const int rows[] = {start[0]};
        EXPECT_TRUE(gene.BeginDecodingOf(rows));
    });
}

// A relocation between two vehicles changes those two; a move that changes the vehicles' order
// is left to the decoding from the move on.
TEST(RecordedEvaluationsTest, AMoveChangesTheBlocksItTouches)
{
    OnFirstSequences([](const Items& start) {
        const int pairs = Resources().pairs.GetSize();
        std::vector<int> separators;
        for (int p = 0; p < static_cast<int>(start.size()); ++p)
            if (start[static_cast<std::size_t>(p)] < pairs)
                separators.push_back(p);
        // The first order of the first vehicle with one moves to the end of the vehicle two
        // further on.
        const auto a = static_cast<int>(std::adjacent_find(separators.begin(), separators.end(),
                                                           [](int p, int q) { return q > p + 1; }) -
                                        separators.begin());
        const int b = a + 2;
        ASSERT_LT(b + 1, static_cast<int>(separators.size()));
        const auto n = static_cast<int>(start.size());
        CDecodedPrefixes prefixes;
        prefixes.SetReference(start.data(), n);
        CTrevantorGen trial;
        Items moved = start;
        std::rotate(moved.begin() + separators[a] + 1, moved.begin() + separators[a] + 2,
                    moved.begin() + separators[b + 1]);
        trial.SetItems(moved.data(), n);
        std::vector<TChangedBlock> changed;
        ASSERT_NE(prefixes.ChangedBlocks(trial, changed), nullptr);
        ASSERT_EQ(changed.size(), 2u);
        EXPECT_EQ(changed[0].open, a);
        EXPECT_EQ(changed[0].at, separators[a]);
        EXPECT_EQ(changed[0].end, separators[a + 1] - 1);
        EXPECT_EQ(changed[1].open, b);
        EXPECT_EQ(changed[1].at, separators[b] - 1);
        EXPECT_EQ(changed[1].end, separators[b + 1]);

        // Two vehicles change places: their blocks are not the recorded ones in order.
        Items swapped = start;
        std::swap(swapped[static_cast<std::size_t>(separators[a])],
                  swapped[static_cast<std::size_t>(separators[b])]);
        trial.SetItems(swapped.data(), n);
        EXPECT_EQ(prefixes.ChangedBlocks(trial, changed), nullptr);
        EXPECT_TRUE(changed.empty());
        trial.SetItems(start.data(), n);
        EXPECT_EQ(prefixes.ChangedBlocks(trial, changed), nullptr);
    });
}

// A move's pairs ahead of its first change close as recorded, but for the block that reads the
// changed item to see where it ends.
TEST(RecordedEvaluationsTest, AMoveKeepsTheBlocksAheadOfItsFirstChange)
{
    OnFirstSequences([](const Items& start) {
        const int pairs = Resources().pairs.GetSize();
        std::vector<int> separators;
        for (int p = 0; p < static_cast<int>(start.size()); ++p)
            if (start[static_cast<std::size_t>(p)] < pairs)
                separators.push_back(p);
        // A block of at least two orders, not the first, with a block after it.
        std::size_t b = 1;
        while (b + 1 < separators.size() && separators[b + 1] - separators[b] < 3)
            ++b;
        ASSERT_LT(b + 1, separators.size());
        const int at = separators[b];
        struct TCase
        {
            const char* name;
            int swapped; // the position swapped with the next one
            int kept;
        };
        const TCase cases[] = {
            {"two orders of the block", at + 1, static_cast<int>(b)},
            {"its pair and its first order", at, static_cast<int>(b) - 1},
        };
        const auto n = static_cast<int>(start.size());
        CDecodedPrefixes prefixes;
        prefixes.SetReference(start.data(), n);
        for (const TCase& c : cases) {
            SCOPED_TRACE(c.name);
            Items moved = start;
            std::swap(moved[static_cast<std::size_t>(c.swapped)],
                      moved[static_cast<std::size_t>(c.swapped) + 1]);
            CTrevantorGen trial;
            trial.SetItems(moved.data(), n);
            const TDecodedSuffix* suffix = prefixes.After(trial).first;
            ASSERT_NE(suffix, nullptr);
            EXPECT_EQ(prefixes.UnchangedOpens(trial, *suffix), c.kept);
        }
    });
}

TEST(RecordedEvaluationsTest, InsertionsCostWhatWholeDecodingsCost)
{
    OnFirstSequences(
        [](const Items& start) { EXPECT_GT(CompareInsertionsWithWholeDecodings(start, 300), 0); });
}

TEST(RecordedEvaluationsTest, EveryPlanCostsAndStopsAsRecorded)
{
    std::vector<std::string> lines;
    for (const char* name : {"C101", "R101", "RC101"}) {
        CRunFixture cleanup;
        EvaluateBenchmark(name, lines);
    }
    const TFixturePlan plans[] = {
        {"compartments", 24, 50, Compartments},
        {"two-slot-windows", 24, 50, TwoSlotWindows},
        {"driver-rules", 24, 300, DriverRules},
        {"relations-non-combinables", 24, 50, RelationsAndNonCombinables},
        {"fixed-orders", 24, 50, FixedOrders},
        {"customers-per-line", 24, 50, CustomersPerLine},
    };
    for (const TFixturePlan& plan : plans)
        EvaluateFixturePlan(plan, lines);

    if (const char* record = std::getenv("TRV_RECORD_EVALUATIONS"); record && *record) {
        std::ofstream file(kRecordPath, std::ios::trunc);
        for (const std::string& line : lines)
            file << line << '\n';
        GTEST_SKIP() << "recorded " << lines.size() << " lines in " << kRecordPath;
    }
    const std::vector<std::string> recorded = ReadRecord();
    ASSERT_FALSE(recorded.empty()) << kRecordPath << " is missing";
    EXPECT_EQ(lines.size(), recorded.size());
    int differences = 0;
    for (std::size_t i = 0; i < std::min(lines.size(), recorded.size()) && differences < 5; ++i)
        if (lines[i] != recorded[i]) {
            ++differences;
            ADD_FAILURE() << "line " << i + 1 << "\n recorded: " << recorded[i]
                          << "\n now:      " << lines[i];
        }
}

// The near orders of a plan of n orders weigh the windows when the engine does so from n orders
// on, and are by km when it does so from one order more.
TEST(NearItemsTest, TheWindowsWeighFromTheConfiguredPlanSize)
{
    CRunFixture cleanup;
    OnBenchmarkPlan("RC101", [](CTrevantorEngine& engine) {
        const TGen& gene = *engine.GetCurrentPopulation()->GetGen(0);
        auto table = [&](int fromOrders) {
            engine.SetNearByWindows(fromOrders);
            return engine.NearItems(gene, 10);
        };
        const auto km = table(0);
        const auto windows = table(1);
        ASSERT_FALSE(km.empty());
        EXPECT_NE(km, windows);
        const int orders = static_cast<int>(ModelContext().orders.GetSize());
        ASSERT_EQ(orders, 100);
        EXPECT_EQ(table(orders), windows);
        EXPECT_EQ(table(orders + 1), km);
    });
}
