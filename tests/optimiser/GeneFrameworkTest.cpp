#include "KLV/GenRandom.h"
#include "OptimiserFixture.h"
#include "optimiser/GeneItems.h"
#include "optimiser/RepairPass.h"
#include "optimiser/TrevantorGen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

namespace {
using Items = std::vector<unsigned short>;

Items FrameworkItemsOf(const CTrevantorGen& gene)
{
    return Items(gene.GetItems(), gene.GetItems() + gene.GetLength());
}

void SetFrameworkItems(CTrevantorGen& gene, const Items& items)
{
    gene.SetItems(items.data(), static_cast<int>(items.size()));
}

COrder& Order(int index)
{
    return *ModelContext().orders[index];
}

// A second driver for the lorry of the pair at row: a pair sharing its truck.
int AddDriverToLorryOf(int row)
{
    CResources& fleet = Resources();
    CDriver* driver = fleet.drivers.AddNew();
    driver->code = "D" + std::to_string(fleet.pairs.GetSize());
    driver->workingWindow = CTimeWindow(480, 1200);
    int existed = 0;
    CLorryDriver* pair = fleet.pairs.Add(fleet.pairs[row]->lorry, driver, existed);
    driver->pairRow = pair->row;
    return pair->row;
}

// The program-wide rejection tables made by the rejection pass, with the user's rejections of
// cells (order, row); each order keeps its default pair.
void BuildRejections(COptimiserFixture& fixture, const std::vector<std::pair<int, int>>& cells)
{
    fixture.LocateAll();
    CRejections& rejections = ModelContext().rejectionModel;
    const int orders = ModelContext().orders.GetSize();
    // The rejection pass chooses default pairs of its own; the cases name theirs.
    std::vector<int> defaults;
    for (int i = 0; i < orders; ++i)
        defaults.push_back(Order(i).plan.possibleRow);
    rejections.InitRejections(orders, Resources().pairs.GetSize(), 0, true, false, false);
    for (const auto& [order, row] : cells)
        rejections.SetUserRejection(order, row, true);
    rejections.SetRejections(false, -1, -1, false);
    for (int i = 0; i < orders; ++i)
        Order(i).plan.possibleRow = defaults[static_cast<std::size_t>(i)];
}

// Rejects the order for the pair at row in the program-wide tables; the other cells stay open.
// The pairs (order, row) reject those orders, no other pair any.
void RejectCells(COptimiserFixture& fixture, const std::vector<std::pair<int, int>>& cells)
{
    BuildRejections(fixture, cells);
    const int orders = ModelContext().orders.GetSize();
    for (int i = 0; i < orders; ++i)
        for (int r = 0; r < Resources().pairs.GetSize(); ++r)
            ASSERT_EQ(ModelContext().rejectionModel.GetAllRejections().GetBit(i, r),
                      std::find(cells.begin(), cells.end(), std::pair(i, r)) != cells.end())
                << "order " << i << " pair " << r;
}

void RejectCell(COptimiserFixture& fixture, int order, int row)
{
    RejectCells(fixture, {{order, row}});
}

// Orders of one group headed by the first, kept on one truck.
void GroupInOneTruck(std::initializer_list<int> orders)
{
    for (int i : orders) {
        Order(i).plan.relatedOrderIndex = *orders.begin();
        Order(i).plan.sameVehicleType = 1;
    }
    ModelContext().orders.sameVehicleRelation = 1;
}

// The repair's rows of items, a sequence the repair leaves as it is.
TRepairRows RowsOfRepaired(CTrevantorGen& gene, const Items& items)
{
    SetFrameworkItems(gene, items);
    EXPECT_FALSE(gene.RepairWouldMove());
    TRepairRows rows;
    RepairRowsOf(items.data(), static_cast<int>(items.size()), rows);
    return rows;
}
} // namespace

class GeneFrameworkTest : public ::testing::Test
{
  protected:
    unsigned short Sep(int row) const { return static_cast<unsigned short>(row); }
    unsigned short Item(int order) const { return fixture.OrderItem(order); }

    COptimiserFixture fixture;
};

// ---- Random genes and validity --------------------------------------------------------------

TEST_F(GeneFrameworkTest, TheRandomPoolHoldsUsableSeparatorsAndEveryActiveOrderOnce)
{
    const int a = fixture.AddPair();
    const int frozen = fixture.AddPair();
    const int b = fixture.AddPair();
    Resources().pairs[frozen]->flags = PAIR_FROZEN;
    fixture.AddOrder(1, 0, a);
    const int off = fixture.AddOrder(2, 0, b);
    fixture.AddOrder(3, 0, b);
    const int fixedTrip = fixture.AddOrder(4, 0, a);
    fixture.AddOrder(5, 0, -1); // no pair may serve it
    fixture.Finish();
    Order(off).plan.deactivated = 1;
    Order(fixedTrip).plan.assigned = 1;
    Order(fixedTrip).plan.assignedSubtrip = 2;

    Items pool;
    FillRandomPool(pool);
    EXPECT_EQ(pool, (Items{Sep(a), Sep(b), Item(0), Item(2)}));
    // The engine's gene length counts the same separators.
    EXPECT_EQ(Resources().pairs.CountUsableLorries(), 2);
}

TEST_F(GeneFrameworkTest, RandomGenesAreRepairedDrawsOfThePool)
{
    fixture.BuildRandom(12, 3);
    Items pool;
    FillRandomPool(pool);
    ASSERT_EQ(static_cast<int>(pool.size()), fixture.PairCount() + 12);
    std::sort(pool.begin(), pool.end());

    TGenRandom stream(7);
    CTrevantorGen gene;
    SetFrameworkItems(gene, Items(pool.size(), 0));
    gene.SetRandomStream(&stream);
    std::vector<Items> drawn;
    for (int draw = 0; draw < 20; ++draw) {
        gene.Azar();
        EXPECT_TRUE(gene.EsValido()) << "draw " << draw;
        Items sorted = FrameworkItemsOf(gene);
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, pool) << "draw " << draw;
        EXPECT_NE(gene.GetCoste(), TGen::kNotEvaluated);
        // Repaired: no order is left before the first separator.
        EXPECT_LT(gene.GetItems()[0], fixture.PairCount()) << "draw " << draw;
        drawn.push_back(FrameworkItemsOf(gene));
    }
    // The draws come from the stream: the genes differ.
    EXPECT_LT(std::count(drawn.begin(), drawn.end(), drawn.front()), 20);
}

TEST_F(GeneFrameworkTest, APairOfPriorityTwoStandsRightBehindTheFirstOrderItServes)
{
    const int a = fixture.AddPair();
    const int reserve = fixture.AddPair();
    const int unused = fixture.AddPair();
    Resources().pairs[reserve]->driverPriority = 2;
    Resources().pairs[unused]->driverPriority = 2;
    fixture.AddOrder(1, 0, a);
    fixture.AddOrder(2, 0, reserve);
    fixture.AddOrder(3, 0, reserve);
    fixture.Finish();

    Items pool;
    FillRandomPool(pool);
    EXPECT_EQ(pool, (Items{Sep(a), Item(0), Item(1), Sep(reserve), Item(2)}));
    // The reserve pair counts among the usable ones: the genes hold its separator.
    EXPECT_EQ(Resources().pairs.CountUsableLorries(), 2);
}

TEST_F(GeneFrameworkTest, SplitPiecesOfThePartitionCopiesJoinThePool)
{
    const int a = fixture.AddPair();
    fixture.AddOrder(1, 0, a);
    fixture.AddOrder(2, 0, a);
    fixture.Finish();
    Order(1).lines.header.maySplit = 1;
    UserParameters().Particiones = 1;
    RebuildPlanningProblem();
    ModelContext().partitionCopies.Rebuild();
    ASSERT_EQ(ModelContext().partitionCopies.GetPartitionCount(), 2);

    Items pool;
    FillRandomPool(pool);
    EXPECT_EQ(pool, (Items{Sep(a), Item(0), Item(1), static_cast<unsigned short>(1 + 2 + 1)}));
}

TEST_F(GeneFrameworkTest, ValidityOfSequences)
{
    const int a = fixture.AddPair();
    fixture.AddOrder(1, 0, a);
    fixture.AddOrder(2, 0, a);
    fixture.Finish();
    const unsigned short piece = static_cast<unsigned short>(1 + 2);

    struct Case
    {
        const char* name;
        Items items;
        int deactivated; // order index, -1 none
        int fixedTrip;   // order assigned with a sub-trip, -1 none
        bool partitions; // "Particiones" on, order 0 may split
        bool valid;
    };
    const std::vector<Case> cases{
        {"empty", {}, -1, -1, false, true},
        {"separator and orders", {Sep(a), Item(0), Item(1)}, -1, -1, false, true},
        {"repeated item", {Sep(a), Item(0), Item(0)}, -1, -1, false, false},
        {"split piece", {Sep(a), Item(0), Item(1), piece}, -1, -1, false, false},
        {"deactivated order", {Sep(a), Item(0), Item(1)}, 1, -1, false, false},
        {"order on a fixed trip", {Sep(a), Item(0), Item(1)}, -1, 0, false, false},
        {"piece of a splittable order", {Sep(a), Item(0), Item(1), piece}, -1, -1, true, true},
        {"piece of an order that may not split",
         {Sep(a), Item(0), Item(1), static_cast<unsigned short>(piece + 1)},
         -1,
         -1,
         true,
         false},
        {"piece of a deactivated order", {Sep(a), Item(1), piece}, 0, -1, true, false},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 2; ++i) {
            Order(i).plan.deactivated = i == c.deactivated;
            Order(i).plan.assigned = i == c.fixedTrip ? 1 : 0;
            Order(i).plan.assignedSubtrip = i == c.fixedTrip ? 1 : 0;
        }
        Order(0).lines.header.maySplit = c.partitions ? 1 : 0;
        UserParameters().Particiones = c.partitions ? 1 : 0;
        RebuildPlanningProblem();
        ModelContext().partitionCopies.Rebuild();
        CTrevantorGen gene;
        SetFrameworkItems(gene, c.items);
        EXPECT_EQ(gene.EsValido(), c.valid) << c.name;
    }
}

TEST_F(GeneFrameworkTest, GenesAreEqualByItemsAndCostWhateverTheirWorkspaces)
{
    const int a = fixture.AddPair();
    fixture.AddOrder(1, 0, a);
    fixture.Finish();
    CTrevantorGen first;
    CTrevantorGen second;
    ASSERT_NE(first.GetWorkspace(), second.GetWorkspace());
    SetFrameworkItems(first, {Sep(a), Item(0)});
    SetFrameworkItems(second, {Sep(a), Item(0)});
    first.SetCoste(12.5f);
    second.SetCoste(12.5f);
    EXPECT_TRUE(first.Iguales(second));
    second.SetCoste(13.0f);
    EXPECT_FALSE(first.Iguales(second));
    second.SetCoste(12.5f);
    SetFrameworkItems(second, {Item(0), Sep(a)});
    EXPECT_FALSE(first.Iguales(second));
}

// ---- Repair ---------------------------------------------------------------------------------

TEST_F(GeneFrameworkTest, RepairMovesWhatABlockMayNotServe)
{
    // Pairs A and B; orders 0 and 2 belong to A, order 1 to B. Items: separators are the rows,
    // order i is 2 + i.
    constexpr unsigned short A = 0, B = 1, O0 = 2, O1 = 3, O2 = 4;
    struct Case
    {
        const char* name;
        int stayUnplanned; // order with the stay-unplanned flag, -1 none
        int rejectOrder;   // order rejected by pair B, -1 none
        bool groupOfOneTruck;
        Items sequence;
        Items expected;
    };
    const std::vector<Case> cases{
        {"admissible", -1, -1, false, {A, O0, O2, B, O1}, {A, O0, O2, B, O1}},
        {"unplanned order may stay", 1, -1, false, {O1, A, O0, O2, B}, {O1, A, O0, O2, B}},
        {"unplanned order goes to its pair", -1, -1, false, {O1, A, O0, O2, B}, {A, O0, O2, B, O1}},
        {"rejected order goes to the end of its pair's block",
         -1,
         0,
         false,
         {A, O2, B, O0, O1},
         {A, O2, O0, B, O1}},
        {"group of one truck joins its head", -1, -1, true, {A, O0, B, O1, O2}, {A, O0, O1, B, O2}},
    };
    for (const Case& c : cases) {
        fixture.Clear();
        const int a = fixture.AddPair();
        const int b = fixture.AddPair();
        fixture.AddOrder(1, 0, a);
        fixture.AddOrder(2, 0, b);
        fixture.AddOrder(3, 0, a);
        fixture.Finish();
        if (c.stayUnplanned >= 0)
            Order(c.stayUnplanned).plan.mayStayUnserved = 1;
        if (c.rejectOrder >= 0)
            RejectCell(fixture, c.rejectOrder, b);
        if (c.groupOfOneTruck) {
            // Orders 0 and 1 are one group headed by order 0, kept on one truck.
            GroupInOneTruck({0, 1});
        }
        CTrevantorGen gene;
        SetFrameworkItems(gene, c.sequence);
        gene.Repara();
        EXPECT_EQ(FrameworkItemsOf(gene), c.expected) << c.name;
    }
}

// The insertion skips a trial's repair where the repair is predicted to leave it as it is: every
// order at every place of a repaired sequence, the prediction against the repair itself. Pair B
// rejects orders 0 and 3, order 2 may stay unserved, orders 4 and 5 are a group of one truck.
TEST_F(GeneFrameworkTest, ATrialPredictedToNeedNoRepairIsLeftAsItIs)
{
    const int a = fixture.AddPair();
    const int b = fixture.AddPair();
    const int c = fixture.AddPair();
    for (int i = 0; i < 6; ++i)
        fixture.AddOrder(i + 1, 0, i % 2 == 0 ? a : c);
    fixture.Finish();
    RejectCells(fixture, {{0, b}, {3, b}});
    Order(2).plan.mayStayUnserved = 1;
    GroupInOneTruck({4, 5});
    const Items base{Sep(a), Item(1), Sep(b), Sep(c)};
    CTrevantorGen gene;
    const TRepairRows rows = RowsOfRepaired(gene, base);
    int kept = 0;
    int moved = 0;
    for (int order : {0, 2, 3, 4, 5}) {
        for (std::size_t p = 0; p < base.size(); ++p) {
            Items trial = base;
            trial.insert(trial.begin() + static_cast<std::ptrdiff_t>(p) + 1, Item(order));
            SetFrameworkItems(gene, trial);
            gene.Repara();
            const bool left = FrameworkItemsOf(gene) == trial;
            const bool predicted = RepairKeepsOrder(order, rows.block[p], rows.driver[p]);
            // Sound always; exact but for the group, which is never predicted.
            EXPECT_TRUE(!predicted || left) << "order " << order << " after " << p;
            if (order < 4)
                EXPECT_EQ(predicted, left) << "order " << order << " after " << p;
            (left ? kept : moved) += 1;
        }
    }
    EXPECT_GT(kept, 0);
    EXPECT_GT(moved, 0);
    // A sequence the repair leaves, less one order outside any group, it leaves as well.
    const Items full{Sep(a), Item(0), Item(2), Sep(b), Item(1), Sep(c), Item(3), Item(4), Item(5)};
    SetFrameworkItems(gene, full);
    ASSERT_FALSE(gene.RepairWouldMove());
    for (int order : {0, 1, 2, 3}) {
        Items less = full;
        less.erase(std::find(less.begin(), less.end(), Item(order)));
        SetFrameworkItems(gene, less);
        EXPECT_FALSE(gene.RepairWouldMove()) << "without order " << order;
    }
}

// The rows a placement walks back from one position are those of the walk over the whole
// sequence, at every position: behind a lorry waiting for a driver the driver is the last one
// met, and a towed trailer's separator opens no block.
TEST_F(GeneFrameworkTest, RowsWalkedBackFromAPositionAreTheWholeWalksRows)
{
    const int a = fixture.AddPair();
    const int lorry = fixture.AddPair(false, true);
    const int towed = fixture.AddPair(false, true);
    const int b = fixture.AddPair();
    Resources().pairs[towed]->GetTrailer()->towedClass = 2;
    for (const int row : {a, a, b})
        fixture.AddOrder(ModelContext().orders.GetSize() + 1, 0, row);
    fixture.Finish();
    for (const Items& items :
         {Items{Item(0), Sep(a), Item(1), Sep(lorry), Item(2), Sep(towed), Sep(b)},
          Items{Sep(lorry), Item(0), Sep(a), Sep(towed), Item(1), Sep(b), Item(2)}}) {
        TRepairRows rows;
        RepairRowsOf(items.data(), static_cast<int>(items.size()), rows);
        for (int p = 0; p < static_cast<int>(items.size()); ++p) {
            int block = 0;
            int driver = 0;
            RepairRowsAt(items.data(), p, block, driver);
            EXPECT_EQ(block, rows.block[static_cast<std::size_t>(p)]) << "position " << p;
            EXPECT_EQ(driver, rows.driver[static_cast<std::size_t>(p)]) << "position " << p;
        }
        // An order ahead of them all goes to the end of its pair's one block, read off the rows.
        for (const int order : {0, 2}) {
            const int row = Order(order).plan.possibleRow;
            int last = -1;
            for (int p = 0; p < static_cast<int>(items.size()); ++p)
                if (rows.block[static_cast<std::size_t>(p)] == row)
                    last = p;
            EXPECT_EQ(RepairFrontPlace(order, items.data(), static_cast<int>(items.size())), last)
                << "order " << order;
        }
    }
}

// A trial ahead of every block goes where the repair would take it, without the pass: each order
// at the front of a sequence the repair leaves, the predicted place against the repair itself.
// Order 2 may stay unserved, order 3's pair opens no block, order 5's pair opens the last one,
// orders 4 and 6 are a group of one truck (never predicted).
TEST_F(GeneFrameworkTest, AnOrderAtTheFrontGoesWhereTheRepairTakesIt)
{
    const int a = fixture.AddPair();
    const int b = fixture.AddPair();
    const int c = fixture.AddPair();
    const int d = fixture.AddPair();
    for (const int row : {a, c, a, d, a, c, c})
        fixture.AddOrder(ModelContext().orders.GetSize() + 1, 0, row);
    fixture.Finish();
    Order(2).plan.mayStayUnserved = 1;
    GroupInOneTruck({4, 6});
    const Items base{Sep(a), Item(1), Sep(b), Sep(c)};
    CTrevantorGen gene;
    TRepairRows rows = RowsOfRepaired(gene, base);
    const int n = static_cast<int>(base.size());
    struct Case
    {
        int order;
        int place;
    };
    for (const Case& test : {Case{0, 1}, Case{2, -1}, Case{3, -1}, Case{5, 3}, Case{4, -2}}) {
        EXPECT_EQ(RepairFrontPlace(test.order, base.data(), n), test.place)
            << "order " << test.order;
        if (test.place < -1)
            continue;
        Items front = base;
        front.insert(front.begin(), Item(test.order));
        SetFrameworkItems(gene, front);
        gene.Repara();
        Items expected = base;
        expected.insert(expected.begin() + test.place + 1, Item(test.order));
        EXPECT_EQ(FrameworkItemsOf(gene), expected) << "order " << test.order;
    }
    // A pair that opens two blocks is left to the pass.
    const Items twice{Sep(a), Item(1), Sep(b), Sep(a)};
    RowsOfRepaired(gene, twice);
    EXPECT_EQ(RepairFrontPlace(0, twice.data(), n), -2);
}

// A move of the search's reference is repaired as the full pass repairs it, whether Repara spares
// the pass or not: many random moves of a repaired sequence, against a gene without a
// reference. The prediction behind the sparing is checked on its own: never wrong where it
// spares, and where only plain orders move, sparing every move the pass leaves as it is.
TEST_F(GeneFrameworkTest, AMoveOfTheReferenceIsRepairedAsByTheFullPass)
{
    constexpr int kOrders = 12;
    struct Case
    {
        const char* name;
        bool exact; // the prediction spares every move the pass leaves
        std::function<void(int a, int b, int c)> setUp;
        // The moves' start, repaired; none: a random sequence repaired.
        std::function<Items(int a, int b, int c)> reference;
    };
    const std::vector<Case> cases{
        {"plain orders", true, [&](int, int, int) { BuildRejections(fixture, {}); }},
        {"rejected orders, some that may stay unserved", true,
         [&](int, int b, int c) {
             RejectCells(fixture, {{0, b}, {3, b}, {5, c}, {6, b}, {6, c}});
             Order(6).plan.mayStayUnserved = 1;
             Order(7).plan.mayStayUnserved = 1;
         }},
        {"groups of one truck", false,
         [&](int, int b, int) {
             RejectCells(fixture, {{1, b}});
             GroupInOneTruck({4, 5, 6});
             GroupInOneTruck({8, 9});
         },
         // Members ahead of their heads on another truck: kept until a head comes first.
         [&](int a, int b, int c) {
             return Items{Sep(b),  Item(5), Item(2), Item(9), Item(7), Sep(a),   Item(4), Item(6),
                          Item(0), Item(3), Item(1), Sep(c),  Item(8), Item(10), Item(11)};
         }},
        {"prefixed resources over their quota", false,
         [&](int a, int b, int) {
             // Orders 0 to 3 are prefixed to pair A's trailer; 0 and 2 are assigned to pair B,
             // which serves them against the prefix, counting them against the quota of 2.4.
             Resources().pairs[a]->GetTrailer()->plate = "PA";
             for (int i : {0, 1, 2, 3})
                 Order(i).EditText(PREFIXED_RESOURCE) = "PA";
             for (int i : {0, 2})
                 Order(i).plan.assignedPairRow = b;
             Order(1).plan.mayStayUnserved = 1;
             UserParameters().MaxPercentajeToChangePreasignedDriver = 0.2f;
             RebuildPlanningProblem();
             BuildRejections(fixture, {});
         },
         // Order 1, counted third in B, may stay; counted before order 2, it puts 2 over.
         [&](int a, int b, int c) {
             return Items{Sep(a),  Item(3), Item(6),  Item(9), Sep(b),  Item(0), Item(2), Item(1),
                          Item(4), Item(7), Item(10), Sep(c),  Item(5), Item(8), Item(11)};
         }},
        {"shifts on one truck", false,
         [&](int a, int, int c) {
             BuildRejections(fixture, {});
             UserParameters().PermitirTurnos = 1;
             RebuildPlanningProblem();
             CLorry& lorry = *Resources().pairs[a]->lorry;
             lorry.firstStart = 360;
             lorry.lastStart = 480;
             Resources().pairs[a]->driver->workingWindow.start = 360;
             Resources().pairs[c]->driver->workingWindow.start = 480;
         }},
    };
    for (const Case& c : cases) {
        fixture.Clear();
        const int a = fixture.AddPair();
        const int b = fixture.AddPair();
        // The third pair shares the first one's lorry (its shifts in the last case).
        const int third = AddDriverToLorryOf(a);
        for (int i = 0; i < kOrders; ++i)
            fixture.AddOrder(i, 1, i % 3 == 0 ? a : (i % 3 == 1 ? b : third));
        fixture.Finish();
        c.setUp(a, b, third);

        std::mt19937 random(11);
        auto draw = [&random](int bound) {
            return std::uniform_int_distribution<int>(0, bound - 1)(random);
        };
        // The reference: a random sequence repaired until the pass leaves it.
        CTrevantorGen full;
        Items reference = c.reference ? c.reference(a, b, third) : Items{};
        for (int attempt = 0; attempt < 20 && reference.empty(); ++attempt) {
            Items items{Sep(a), Sep(b), Sep(third)};
            for (int i = 0; i < kOrders; ++i)
                items.push_back(Item(i));
            std::shuffle(items.begin(), items.end(), random);
            SetFrameworkItems(full, items);
            for (int pass = 0; pass < 4 && full.RepairWouldMove(); ++pass)
                full.Repara();
            if (!full.RepairWouldMove())
                reference = FrameworkItemsOf(full);
        }
        ASSERT_FALSE(reference.empty()) << c.name;
        SetFrameworkItems(full, reference);
        ASSERT_FALSE(full.RepairWouldMove()) << c.name;
        CTrevantorGen searched;
        searched.SetEvaluationReference(reference.data(), static_cast<int>(reference.size()));
        CRepairReference prediction;
        prediction.Set(reference.data(), static_cast<int>(reference.size()));

        const int n = static_cast<int>(reference.size());
        int spared = 0;
        int repaired = 0;
        for (int move = 0; move < 400; ++move) {
            Items items = reference;
            const int from = draw(n);
            const int to = draw(n);
            switch (draw(5)) {
            case 0: // one item moved
                if (from < to)
                    std::rotate(items.begin() + from, items.begin() + from + 1,
                                items.begin() + to + 1);
                else
                    std::rotate(items.begin() + to, items.begin() + from, items.begin() + from + 1);
                break;
            case 1:
                std::swap(items[static_cast<std::size_t>(from)],
                          items[static_cast<std::size_t>(to)]);
                break;
            case 2: // a run reversed
                std::reverse(items.begin() + std::min(from, to),
                             items.begin() + std::max(from, to) + 1);
                break;
            case 3: { // the block from the first separator at or after from, moved whole
                const auto first = std::find_if(items.begin() + from, items.end(),
                                                [&](unsigned short item) { return item < 3; });
                const auto end = std::find_if(first + (first != items.end()), items.end(),
                                              [&](unsigned short item) { return item < 3; });
                Items block(first, end);
                items.erase(first, end);
                const int at = std::min(to, static_cast<int>(items.size()));
                items.insert(items.begin() + at, block.begin(), block.end());
                break;
            }
            default: { // a run of up to three moved
                const int length = 1 + draw(3);
                const int first = std::min(from, n - length);
                Items run(items.begin() + first, items.begin() + first + length);
                items.erase(items.begin() + first, items.begin() + first + length);
                const int at = std::min(to, static_cast<int>(items.size()));
                items.insert(items.begin() + at, run.begin(), run.end());
            }
            }
            SetFrameworkItems(full, items);
            const bool moves = full.RepairWouldMove();
            full.Repara();
            SetFrameworkItems(searched, items);
            searched.Repara();
            EXPECT_EQ(FrameworkItemsOf(searched), FrameworkItemsOf(full))
                << c.name << " move " << move;

            SetFrameworkItems(searched, items);
            const bool spares = prediction.LeavesAsItIs(searched);
            EXPECT_FALSE(spares && moves) << c.name << " move " << move;
            if (c.exact)
                EXPECT_EQ(spares, !moves) << c.name << " move " << move;
            (spares ? spared : repaired) += 1;
        }
        EXPECT_GT(spared, 0) << c.name;
        EXPECT_GT(repaired, 0) << c.name;
    }
}

// Decoding a block, an order its pair rejects is left to the order's default pair, while the
// block serves the others.
TEST_F(GeneFrameworkTest, ABlockLeavesAnOrderItsPairRejectsToItsDefaultPair)
{
    const int a = fixture.AddPair();
    const int b = fixture.AddPair();
    const int kept = fixture.AddOrder(1, 0, a);
    const int rejected = fixture.AddOrder(2, 0, b);
    fixture.Finish();
    RejectCell(fixture, rejected, a);
    CTrevantorGen gene;
    fixture.SetBlock(gene, a, {kept, rejected});
    gene.Evaluate(1);
    EXPECT_EQ(gene.Workspace().Trips(a).loadState.numberOfCustomers, 1);
    EXPECT_EQ(gene.Workspace().Trips(b).loadState.numberOfCustomers, 1);
}

TEST_F(GeneFrameworkTest, AnEarlierShiftAfterALaterOneMovesToTheFront)
{
    struct Case
    {
        const char* name;
        int firstShift;  // the driver of the first block
        int secondShift; // the driver of the second block, on the same truck
        bool moved;
    };
    const std::vector<Case> cases{
        {"shifts in order", 360, 480, false},
        {"an earlier shift after a later one", 480, 360, true},
        {"the same shift twice", 480, 480, false},
    };
    for (const Case& c : cases) {
        fixture.Clear();
        const int a = fixture.AddPair();
        const int b = AddDriverToLorryOf(a);
        fixture.AddOrder(1, 0, a);
        fixture.AddOrder(2, 0, b);
        fixture.Finish();
        UserParameters().PermitirTurnos = 1;
        RebuildPlanningProblem();
        CLorry& lorry = *Resources().pairs[a]->lorry;
        lorry.firstStart = std::min(c.firstShift, c.secondShift);
        lorry.lastStart = std::max(c.firstShift, c.secondShift);
        Resources().pairs[a]->driver->workingWindow.start = c.firstShift;
        Resources().pairs[b]->driver->workingWindow.start = c.secondShift;

        CTrevantorGen gene;
        const Items sequence{Sep(a), Item(0), Sep(b), Item(1)};
        SetFrameworkItems(gene, sequence);
        gene.Repara();
        const Items expected = c.moved ? Items{Sep(b), Item(1), Sep(a), Item(0)} : sequence;
        EXPECT_EQ(FrameworkItemsOf(gene), expected) << c.name;
    }
}

// A lorry's last shift met first on its truck goes to the back when its pair's shift mode asks
// for it; otherwise the earlier shift met later comes to the front.
TEST_F(GeneFrameworkTest, TheLastShiftMetFirstMovesToTheBackInModeThree)
{
    struct Case
    {
        const char* name;
        int mode; // shift mode of the pair with the later shift
        std::vector<int> blocks;
    };
    const std::vector<Case> cases{
        {"mode 3: the later shift to the back", 3, {1, 2, 0}},
        {"other modes: the earlier shift to the front", 0, {2, 0, 1}},
    };
    for (const Case& c : cases) {
        fixture.Clear();
        const int late = fixture.AddPair();
        const int other = fixture.AddPair();
        const int early = AddDriverToLorryOf(late);
        fixture.AddOrder(1, 0, late);
        fixture.AddOrder(2, 0, other);
        fixture.AddOrder(3, 0, early);
        fixture.Finish();
        UserParameters().PermitirTurnos = 1;
        RebuildPlanningProblem();
        CLorry& lorry = *Resources().pairs[late]->lorry;
        lorry.firstStart = 360;
        lorry.lastStart = 480;
        Resources().pairs[late]->driver->workingWindow.start = 480;
        Resources().pairs[early]->driver->workingWindow.start = 360;
        Resources().pairs[late]->shiftMode = c.mode;

        CTrevantorGen gene;
        // Blocks 0, 1 and 2: the later shift, another truck, the earlier shift.
        const std::vector<Items> blocks{
            {Sep(late), Item(0)}, {Sep(other), Item(1)}, {Sep(early), Item(2)}};
        Items sequence;
        for (const Items& block : blocks)
            sequence.insert(sequence.end(), block.begin(), block.end());
        SetFrameworkItems(gene, sequence);
        gene.Repara();
        Items expected;
        for (int block : c.blocks)
            expected.insert(expected.end(), blocks[static_cast<std::size_t>(block)].begin(),
                            blocks[static_cast<std::size_t>(block)].end());
        EXPECT_EQ(FrameworkItemsOf(gene), expected) << c.name;
    }
}

// ---- Move filters ---------------------------------------------------------------------------

TEST_F(GeneFrameworkTest, WithoutTheirSwitchesTheMoveFiltersAcceptEveryMove)
{
    const int a = fixture.AddPair();
    for (int i = 0; i < 4; ++i)
        fixture.AddOrder(i, 1, a);
    fixture.Finish();
    for (int i = 0; i < 4; ++i)
        Order(i).wareHouse.Edit().location.openingHours.Add(CTimeWindow(100 * i, 100 * i + 50));
    CTrevantorGen gene;
    SetFrameworkItems(gene, {Sep(a), Item(0), Item(1), Item(2), Item(3)});
    for (int from = 0; from < gene.GetLength(); ++from)
        for (int to = 0; to < gene.GetLength(); ++to) {
            EXPECT_TRUE(gene.AceptaInsercion(from, to)) << from << " to " << to;
            if (from < to) {
                EXPECT_TRUE(gene.AceptaIntercambio(from, to)) << from << " with " << to;
            }
        }
}

TEST_F(GeneFrameworkTest, OverlappingTimeTablesDecideTheMoveFilters)
{
    // The moved order loads 600-700; its new neighbours keep their own customer tables.
    struct Case
    {
        const char* name;
        CTimeWindow previous;
        CTimeWindow next;
        bool accepted;
    };
    const std::vector<Case> cases{
        {"overlaps the previous", {650, 800}, {100, 200}, true},
        {"overlaps the next", {100, 200}, {690, 900}, true},
        {"overlaps neither", {100, 200}, {800, 900}, false},
    };
    for (const Case& c : cases) {
        fixture.Clear();
        const int a = fixture.AddPair();
        for (int i = 0; i < 5; ++i)
            fixture.AddOrder(i, 1, a);
        fixture.Finish();
        UserParameters().ApuraHorarioFactoriaHastaElFinal = 1;
        RebuildPlanningProblem();
        Order(0).customer.location.openingHours.Add(c.previous);
        Order(1).customer.location.openingHours.Add(c.next);
        Order(3).wareHouse.Edit().location.openingHours.Add(CTimeWindow(600, 700));
        CTrevantorGen gene;
        SetFrameworkItems(gene, {Sep(a), Item(0), Item(1), Item(2), Item(3), Item(4)});
        // Order 3 (position 4) between orders 0 and 1 (positions 1 and 2).
        EXPECT_EQ(gene.AceptaInsercion(4, 2), c.accepted) << c.name;
        // A separator beside the destination lets any order in.
        EXPECT_TRUE(gene.AceptaInsercion(4, 1)) << c.name;
    }
}

TEST_F(GeneFrameworkTest, OverSeveralDaysAnInterchangeKeepsTheDatesInOrder)
{
    const int a = fixture.AddPair();
    for (int i = 0; i < 4; ++i)
        fixture.AddOrder(i, 1, a);
    fixture.Finish();
    UserParameters().SchedulingTime = 1;
    RebuildPlanningProblem();
    // Each order's days: order i from day 10i to day 10i + 5.
    for (int i = 0; i < 4; ++i) {
        Order(i).plan.fromDay = trv::OleDate(10.0 * i);
        Order(i).plan.toDay = trv::OleDate(10.0 * i + 5);
    }
    CTrevantorGen gene;
    SetFrameworkItems(gene, {Sep(a), Item(0), Item(1), Item(2), Item(3)});
    // Orders 0 and 2 swapped: order 1 (from day 10) would follow order 2 (to day 25).
    EXPECT_TRUE(gene.AceptaIntercambio(1, 3));
    // Each follower starting after the order arriving before it ends refuses the interchange,
    // unless one of the four orders ignores dates.
    Order(2).plan.toDay = trv::OleDate(1.0);
    EXPECT_FALSE(gene.AceptaIntercambio(1, 3));
    Order(3).plan.allowPastDates = 1;
    EXPECT_TRUE(gene.AceptaIntercambio(1, 3));
}

// The word-wise comparison must find the same ends as an item-by-item one, wherever the
// differences fall against the groups of four and the tail.
TEST(GeneItemsTest, FirstAndLastDifferenceMatchAPlainScan)
{
    for (int length = 0; length <= 11; ++length)
        for (int first = 0; first <= length; ++first)
            for (int last = first; last <= length; ++last) {
                Items reference(static_cast<std::size_t>(length));
                for (int p = 0; p < length; ++p)
                    reference[static_cast<std::size_t>(p)] = static_cast<unsigned short>(p + 1);
                Items items = reference;
                if (first < length)
                    items[static_cast<std::size_t>(first)] ^= 0x8000;
                if (last < length)
                    items[static_cast<std::size_t>(last)] ^= 0x0100;
                const int expectedFirst = first < length ? first : length;
                const int expectedLast = last < length ? last : (first < length ? first : -1);
                EXPECT_EQ(FirstDifference(items.data(), reference.data(), length), expectedFirst)
                    << length << " " << first << " " << last;
                EXPECT_EQ(LastDifference(items.data(), reference.data(), length), expectedLast)
                    << length << " " << first << " " << last;
            }
}

TEST(GeneItemsTest, FirstItemBelowMatchesAPlainScan)
{
    const Items items{9, 0x8000, 12, 3, 0xFFFF, 40, 7, 0x7FFF, 2, 0, 11};
    const int length = static_cast<int>(items.size());
    for (const int bound : {0, 1, 3, 4, 8, 12, 41, 0x7FFF, 0x8000, 0x8001, 0x10000})
        for (int first = 0; first <= length; ++first)
            for (int end = first; end <= length; ++end) {
                int expected = first;
                while (expected < end && items[static_cast<std::size_t>(expected)] >= bound)
                    ++expected;
                EXPECT_EQ(FirstItemBelow(items.data(), first, end, bound), expected)
                    << bound << " " << first << " " << end;
            }
}
