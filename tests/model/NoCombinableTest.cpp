// Non-combinable rules: the matrices they give over the orders, and the plan's files that keep
// the rules or the matrices.

#include "model/NoCombinable.h"

#include "../KLV/TraceCapture.h"
#include "CleanModelTest.h"
#include "KLV/Fetch.h"
#include "TempFolder.h"
#include "TestPaths.h"
#include "model/ModelContext.h"
#include "platform/Profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The index becomes the order's customer code index, which is also the row and column in the
// matrices.
struct TCustomer
{
    int index;
    // Longitude comes first, then latitude.
    TMapPoint place;
};

// X and Y far apart, Z 150 m from X, W far from both.
const TCustomer X{0, {-3.70, 40.40}};
const TCustomer Y{1, {2.17, 41.38}};
const TCustomer Z{2, {-3.701, 40.401}};
const TCustomer W{3, {0.0, 0.0}};

// Orders go into the model context, where the rules look for them. A warehouse of -1 means the
// order has none.
void AddOrder(const TCustomer& customer, int warehouse)
{
    COrder* order = ModelContext().orders.AddOrder();
    order->customer.location.codeIndex = customer.index;
    order->customer.location.coordinates.longitude = customer.place.longitude;
    order->customer.location.coordinates.latitude = customer.place.latitude;
    order->plan.warehouseIndex = warehouse;
}

// Every set bit as (type, matrix, column, row).
using Bits = std::vector<std::tuple<int, int, int, int>>;

// Collects the bits of types 0 and 1. A matrix that was never made has no rows and adds nothing,
// so made and unmade clear matrices compare equal. Sorting makes the result independent of the
// order of the walk.
Bits SetBits(const CNoCombinable& rules)
{
    Bits bits;
    for (int type = 0; type < 2; ++type)
        for (int k = 0; k < rules.GetMatrixCount(); ++k) {
            const CBoolTable& table = rules.GetMatrix(type, k);
            for (int row = 0; row < table.GetRows(); ++row)
                for (int column = 0; column < table.GetColumns(); ++column)
                    if (table.GetBit(column, row))
                        bits.emplace_back(type, k, column, row);
        }
    std::sort(bits.begin(), bits.end());
    return bits;
}

using NoCombinableTest = CleanModelTest;

// A pair is marked when one customer lies within radius 1 of point 1 and the other within radius 2
// of point 2, both having orders at the same warehouse. In the first case X and Y meet at
// warehouses 0 and 1, giving two mirrored bits in each matrix. X alone at warehouse 2, and X
// without a warehouse, find no partner; Z is 150 m off, outside a radius of 0.
TEST_F(NoCombinableTest, RulesMarkCustomersOnOppositeSidesAtOneWarehouse)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<TCustomer, int>> orders; // customer, warehouse
        TCustomer point1;
        double radius1;
        TCustomer point2;
        double radius2;
        int type;
        int active;
        Bits expected;
    } cases[] = {
        {"points on X and Y",
         {{X, 0}, {Y, 0}, {X, 1}, {Y, 1}, {X, 2}, {Z, 0}, {X, -1}},
         X,
         0,
         Y,
         0,
         0,
         1,
         {{0, 0, 1, 0}, {0, 0, 0, 1}, {0, 1, 1, 0}, {0, 1, 0, 1}}},
        {"point 1 on Y, point 2 on X, type 1",
         {{X, 0}, {Y, 0}},
         Y,
         0,
         X,
         0,
         1,
         1,
         {{1, 0, 1, 0}, {1, 0, 0, 1}}},
        {"both customers near point 1 only", {{X, 0}, {Z, 0}}, X, 1, W, 0, 0, 1, {}},
        {"one customer's orders", {{X, 0}, {X, 0}}, X, 1, X, 1, 0, 1, {}},
        {"different warehouses", {{X, 0}, {Y, 1}, {X, 2}, {Y, -1}}, X, 0, Y, 0, 0, 1, {}},
        {"an inactive rule", {{X, 0}, {Y, 0}}, X, 0, Y, 0, 0, 0, {}},
        {"a rule of type 2", {{X, 0}, {Y, 0}}, X, 0, Y, 0, 2, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the orders, rules and matrices of the previous case.
        ResetModelContext();
        for (const auto& [customer, warehouse] : c.orders)
            AddOrder(customer, warehouse);
        CNoCombinable& rules = ModelContext().noCombinable;
        // Four customers and three warehouses. The sizes must be known before AddRule, which marks
        // the matching pairs at once.
        rules.InitMatrices(4, 3);
        rules.AddRule(c.point1.place, c.point2.place, c.radius1, c.radius2, c.type);
        // The rule was active when it was added, so its bits may already be set. The inactive case
        // thus also checks that the recomputation starts from clear matrices.
        rules.GetLastRule()->active = c.active;
        rules.CalculaNoCombinables();
        Bits expected = c.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(SetBits(rules), expected);
        // The checks skip the matrices only while nothing is marked in them.
        EXPECT_EQ(rules.MayMarkPairs(), !expected.empty());
    }
}

TEST_F(NoCombinableTest, RadiusHoldsItsBoundAndThePointItself)
{
    // At 10.1 degrees the law of cosines puts a point 9.5 cm from itself.
    const TMapPoint tropic{5.0, 10.1};
    // Length of one degree on a sphere of radius 6378 km, about 111.317 km. The two factors below
    // put the radius some 11 cm on either side of it.
    const double oneDegreeKm = 6378.0 * 0.017453292519943295;
    struct Case
    {
        TMapPoint point;
        TMapPoint centre;
        double radiusKm;
        // A radius of 0 still holds the centre itself, in spite of the rounding error, but not Z
        // at 150 m. A negative radius holds nothing, not even its own centre.
        bool inside;
    } cases[] = {
        {tropic, tropic, 0, true},
        {X.place, X.place, 0, true},
        {{0, 1}, {0, 0}, oneDegreeKm * 1.000001, true},
        {{0, 1}, {0, 0}, oneDegreeKm * 0.999999, false},
        {Z.place, X.place, 0, false},
        {X.place, X.place, -1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CNoCombinable::IsInRadius(c.point, c.centre, c.radiusKm), c.inside)
            << c.point.latitude << " " << c.radiusKm;
}

// Adding a rule applies that rule alone, at once; recomputing gives the same bits.
TEST_F(NoCombinableTest, AddedRuleAppliesAtOnce)
{
    AddOrder(X, 0);
    AddOrder(Y, 0);
    AddOrder(W, 0);
    CNoCombinable& rules = ModelContext().noCombinable;
    rules.InitMatrices(4, 1);
    // The rule has type 1, so the pair shows up in that type's matrix and the one of type 0 stays
    // clear.
    rules.AddRule(X.place, W.place, 0, 0, 1);
    EXPECT_TRUE(rules.IsNonCombinable(1, 0, X.index, W.index));
    EXPECT_FALSE(rules.IsNonCombinable(0, 0, X.index, W.index));
    const Bits once = SetBits(rules);
    // Recomputing everything must neither add nor lose bits compared with applying the one rule on
    // its own.
    rules.CalculaNoCombinables();
    EXPECT_EQ(SetBits(rules), once);

    // No rule carries this id yet, so nothing is removed and the count is 0. Once the id is set,
    // finding gives the same rule and removing it empties the list, after which there is no last
    // rule.
    EXPECT_EQ(rules.RemoveRuleById(7), 0);
    rules.GetLastRule()->id = 7;
    EXPECT_EQ(rules.FindRuleById(7), rules.GetLastRule());
    EXPECT_EQ(rules.RemoveRuleById(7), 1);
    EXPECT_EQ(rules.GetLastRule(), nullptr);
}

// The grouped computation gives the bits of every ordered pair of orders.
TEST_F(NoCombinableTest, GroupedComputationMatchesThePairwiseWalk)
{
    // A fixed seed repeats the same number sequence on each run, so a failure can be reproduced.
    std::minstd_rand random(11);
    std::uniform_real_distribution<double> longitude(-4.0, -3.0);
    std::uniform_real_distribution<double> latitude(40.0, 41.0);
    std::vector<TCustomer> customers;
    for (int c = 0; c < 60; ++c)
        customers.push_back({c, {longitude(random), latitude(random)}});
    // With 400 orders over 60 customers, many orders share customer and warehouse, which is what
    // grouping can exploit. The warehouse runs from -1 to 2, so orders without one are covered.
    for (int o = 0; o < 400; ++o)
        AddOrder(customers[random() % customers.size()], static_cast<int>(random() % 4) - 1);
    CNoCombinable& rules = ModelContext().noCombinable;
    rules.InitMatrices(60, 3);
    std::uniform_real_distribution<double> radius(0.0, 25.0);
    // Types run from 0 to 2. Rules of type 2 must mark nothing in either computation.
    for (int r = 0; r < 12; ++r)
        rules.AddRule({longitude(random), latitude(random)}, {longitude(random), latitude(random)},
                      radius(random), radius(random), static_cast<int>(random() % 3));
    rules.CalculaNoCombinables();

    // A second object does the slow reference computation. It has no rules of its own and borrows
    // those of the object under test, so both work from the same data.
    CNoCombinable walk;
    walk.InitMatrices(60, 3);
    const COrders& orders = ModelContext().orders;
    // Walks all 160,000 ordered pairs, so each pair of orders is tried in both directions and
    // either order can be the one near point 1.
    for (const COrder* i : orders)
        for (const COrder* j : orders) {
            const TLocationData& a = i->customer.location;
            const TLocationData& b = j->customer.location;
            // Orders of one customer never exclude each other, and the warehouses must be equal
            // before -1 is mapped to 0: an order without a warehouse does not pair with one at
            // warehouse 0.
            if (a.codeIndex == b.codeIndex || i->plan.warehouseIndex != j->plan.warehouseIndex)
                continue;
            // Two orders that both lack a warehouse are marked in matrix 0.
            walk.ApplyRules(a.codeIndex, {a.coordinates.longitude, a.coordinates.latitude},
                            b.codeIndex, {b.coordinates.longitude, b.coordinates.latitude},
                            rules.GetRules(), std::max(0, i->plan.warehouseIndex));
        }
    const Bits bits = SetBits(rules);
    // Without this check, two empty results would agree and prove nothing.
    EXPECT_FALSE(bits.empty());
    EXPECT_EQ(bits, SetBits(walk));
}

// A matrix is made at its first bit: the clear ones of a large company take no memory.
TEST_F(NoCombinableTest, OnlyAMarkedMatrixIsMade)
{
    CNoCombinable& rules = ModelContext().noCombinable;
    rules.InitMatrices(40, 3);
    // The arguments are the two customers, the type and the matrix: customers 1 and 35 are marked
    // for type 0 in matrix 2.
    rules.SetPairBit(1, 35, 0, 2);
    // With 40 customers the last index is 39.
    rules.SetPairBit(1, 40, 1, 0); // beyond the customers: nothing
    for (int type = 0; type < 2; ++type)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(rules.GetMatrix(type, k).GetRows(), type == 0 && k == 2 ? 40 : 0)
                << type << " " << k;
    // The pair was set as 1 and 35 and is asked for as 35 and 1: one call marks both directions.
    EXPECT_TRUE(rules.IsNonCombinable(0, 2, 35, 1));
    EXPECT_FALSE(rules.IsNonCombinable(0, 1, 35, 1));
    EXPECT_FALSE(rules.IsNonCombinable(1, 0, 1, 40));
    rules.CalculaNoCombinables(); // no rules: every matrix is released
    EXPECT_EQ(rules.GetMatrix(0, 2).GetRows(), 0);
    // Releasing the matrices keeps the customer count, which a later first bit needs to size its
    // matrix.
    EXPECT_EQ(rules.GetCustomerCount(), 40);
}

// ---- The plan's files ---------------------------------------------------------------------------

class NoCombinablePlanTest : public CleanModelTest
{
  protected:
    // Cached definitions are dropped first, so the rules are read and written through the shipped
    // Data.ini.
    void SetUp() override
    {
        CleanModelTest::SetUp();
        trv::ClearProfileCache();
        CFetch::ResetDefinitionFiles();
        rules.SetDefinitionFile(trv::test::ProgramDir() + "/Data.ini");
    }
    void TearDown() override
    {
        CFetch::ResetDefinitionFiles();
        CleanModelTest::TearDown();
    }

    // Spells 32-bit words with the lowest byte first, whatever the machine: 0x6 becomes the bytes
    // 06 00 00 00.
    static std::string Words(std::initializer_list<std::uint32_t> words)
    {
        std::string bytes;
        for (std::uint32_t word : words)
            for (int i = 0; i < 4; ++i)
                bytes += static_cast<char>(word >> (8 * i) & 0xFF);
        return bytes;
    }

    trv::test::TempFolder folder{"trv_noncombinable"};
    // The base path to which the plan's file extensions are added. It is initialised from the
    // folder, so the folder must stay declared before it.
    std::string plan = folder.File("plan");
    CNoCombinable rules;
};

TEST_F(NoCombinablePlanTest, RulesTravelInTheCcdefFileOnly)
{
    rules.InitMatrices(2, 1);
    // One rule with default state and zero radii, and one with many decimals, switched off and
    // with an id, so that each value differing from a default has to survive the file.
    rules.AddRule(X.place, Y.place, 0, 0, 0);
    rules.AddRule({-3.123456789, 40.5}, {2.25, 41.125}, 1.5, 30, 1);
    rules.GetLastRule()->active = 0;
    rules.GetLastRule()->id = 42;

    // Written and read where numbers take a decimal comma.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied into a string because the text setlocale returns may be overwritten by the next call.
    const std::string saved = previous ? previous : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8"); // made by tools/install-deps.sh
    ASSERT_EQ(rules.ExportToPlan(plan), 1);
    EXPECT_TRUE(std::filesystem::exists(plan + ".ccdef"));
    // While there are rules, the matrices can be recomputed from them, so no matrix file is
    // written.
    EXPECT_FALSE(std::filesystem::exists(plan + ".coc"));
    EXPECT_FALSE(std::filesystem::exists(plan + ".ccpen"));

    CNoCombinable back;
    back.SetDefinitionFile(trv::test::ProgramDir() + "/Data.ini");
    EXPECT_EQ(back.ImportFromPlan(plan, 1), 1);
    // Restored as soon as the file is read, so the checks below run in the usual locale.
    std::setlocale(LC_NUMERIC, saved.c_str());
    ASSERT_EQ(back.GetRules().size(), 2u);
    const TNoCombinableRule& first = back.GetRules().front();
    EXPECT_DOUBLE_EQ(first.longitude1, X.place.longitude);
    EXPECT_DOUBLE_EQ(first.latitude2, Y.place.latitude);
    EXPECT_EQ(first.radius1Km, 0);
    EXPECT_EQ(first.active, 1);
    EXPECT_EQ(first.saved, 0);
    const TNoCombinableRule& second = back.GetRules().back();
    // Nine decimals come back unchanged, so writing must not round coordinates to a short form.
    EXPECT_DOUBLE_EQ(second.longitude1, -3.123456789);
    EXPECT_DOUBLE_EQ(second.radius1Km, 1.5);
    EXPECT_EQ(second.rejectionType, 1);
    EXPECT_EQ(second.active, 0);
    EXPECT_EQ(second.id, 42);
}

TEST_F(NoCombinablePlanTest, BadRadiiAreDroppedWithATrace)
{
    // The radii are the sixth and seventh fields. Zero is accepted in the first row; the others
    // hold a negative number, a text and an empty field, and are dropped instead of being read as
    // 0.
    folder.Write("plan.ccdef", "1;-3.7;40.4;2.17;41.38;0;0;0;1\n"
                               "2;-3.7;40.4;2.17;41.38;-1;5;0;1\n"
                               "3;-3.7;40.4;2.17;41.38;5;abc;0;1\n"
                               "4;-3.7;40.4;2.17;41.38;;5;0;1\n");
    TraceCapture trace;
    // Dropped rows do not make the import fail: the good rule is kept and the result is still 1.
    ASSERT_EQ(rules.ImportFromPlan(plan, 1), 1);
    ASSERT_EQ(rules.GetRules().size(), 1u);
    EXPECT_EQ(rules.GetRules().front().id, 1);
    const std::vector<std::string> lines = trace.Messages();
    // One message for each dropped row, none for the row that was kept.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.find("dropped") != std::string::npos;
                            }),
              3);
}

TEST_F(NoCombinablePlanTest, WithoutRulesEachFamilyComesBackFromItsOwnFile)
{
    rules.InitMatrices(40, 3);
    // One bit for each type, in different matrices, so that exchanged files or matrices would
    // show.
    rules.SetPairBit(1, 35, 0, 2);
    rules.SetPairBit(3, 4, 1, 0);
    ASSERT_EQ(rules.ExportToPlan(plan), 1);
    EXPECT_FALSE(std::filesystem::exists(plan + ".ccdef"));
    // A count word, then three matrices with two header words and 40 rows each. Forty bits need
    // two words per row, so the size is 4 + 3 * 4 * 82 = 988 bytes. Clear matrices are written in
    // full as well.
    EXPECT_EQ(std::filesystem::file_size(plan + ".coc"), 4u + 3u * 4u * (2u + 2u * 40u));

    CNoCombinable back;
    back.SetDefinitionFile(trv::test::ProgramDir() + "/Data.ini");
    // Nothing is marked before the import; reading matrices must switch this on even though no
    // rule exists.
    EXPECT_FALSE(back.MayMarkPairs());
    ASSERT_EQ(back.ImportFromPlan(plan, 3), 1);
    EXPECT_EQ(SetBits(back), SetBits(rules));
    EXPECT_TRUE(back.MayMarkPairs());
    ASSERT_EQ(back.GetMatrixCount(), 3);
    EXPECT_EQ(back.GetCustomerCount(), 40);
    EXPECT_EQ(back.GetMatrix(0, 0).GetRows(), 0) << "a clear matrix is read as never made";

    // Another number of warehouses refuses the files; one accepts any count.
    EXPECT_EQ(back.ImportFromPlan(plan, 2), 0);
    EXPECT_EQ(back.GetMatrixCount(), 0);
    EXPECT_EQ(back.ImportFromPlan(plan, 1), 1);
    EXPECT_EQ(back.GetMatrixCount(), 3);
}

TEST_F(NoCombinablePlanTest, MatrixFilesAreReadOnlyWhenTheirNumbersFitTheirBytes)
{
    // The words are the matrix count, the words per row, the number of rows, then the rows as
    // bits. 0x6 is binary 110, so customer 0 goes with neither 1 nor 2; 0x5 and 0x3 say the same
    // for customers 1 and 2.
    const std::string matrix = Words({1, 1, 3, 0x6, 0x5, 0x3}); // 3 x 3, a triangle
    struct Case
    {
        const char* name;
        std::string bytes;
        int expected;
        // Several refused inputs have a plausible length, so one check alone must catch them. Two
        // words per row for 3 rows come with all six words, yet 3 bits need one word. In "rows
        // beyond the bytes" the width does suit the rows, but their product is far beyond 32 bits
        // and must not wrap to a small size.
        bool read;
    } cases[] = {
        {"one matrix", matrix, 1, true},
        {"two matrices", Words({2, 1, 2, 2, 1, 1, 2, 0, 0}), 2, true},
        {"count differs from the warehouses", Words({2, 1, 2, 2, 1, 1, 2, 0, 0}), 3, false},
        {"truncated", matrix.substr(0, matrix.size() - 4), 1, false},
        {"oversized", matrix + Words({0}), 1, false},
        {"odd length", matrix + "x", 1, false},
        {"words per row not from the rows", Words({1, 2, 3, 0, 0, 0, 0, 0, 0}), 1, false},
        {"a later matrix of another size", Words({2, 1, 2, 2, 1, 1, 1, 1, 0}), 2, false},
        {"rows beyond the bytes", Words({1, 67108864, 2147483647, 0}), 1, false},
        {"negative count", Words({0xFFFFFFFF, 1, 1, 0}), 1, false},
        {"empty", "", 1, false},
        {"older form: columns, rows, words", Words({3, 3, 0x6, 0x5, 0x3}), 1, true},
        {"older form needs one matrix", Words({3, 3, 0x6, 0x5, 0x3}), 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CBoolTable> matrices;
        const bool read = ReadNoCombinableMatrices(
            std::as_bytes(std::span(c.bytes.data(), c.bytes.size())), c.expected, matrices);
        EXPECT_EQ(read, c.read);
        // A refused input leaves no partly read matrices behind, even when the first of them was
        // good.
        EXPECT_EQ(matrices.empty(), !c.read);
    }

    std::vector<CBoolTable> matrices;
    ASSERT_TRUE(ReadNoCombinableMatrices(std::as_bytes(std::span(matrix.data(), matrix.size())), 1,
                                         matrices));
    EXPECT_EQ(matrices[0].GetColumns(), 3);
    // Column first, then row: row 0 is 0x6, with bit 1 set and bit 0 clear, and row 2 is 0x3, with
    // bit 0 set.
    EXPECT_EQ(matrices[0].GetBit(1, 0), 1);
    EXPECT_EQ(matrices[0].GetBit(0, 0), 0);
    EXPECT_EQ(matrices[0].GetBit(0, 2), 1);

    // A file that is not accepted leaves the matrices released.
    folder.Write("plan.coc", matrix.substr(0, 8));
    folder.Write("plan.ccpen", matrix);
    rules.InitMatrices(3, 1);
    EXPECT_EQ(rules.ImportFromPlan(plan, 1), 0);
    EXPECT_EQ(rules.GetMatrixCount(), 0);
}

} // namespace
