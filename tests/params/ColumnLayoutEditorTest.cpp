// The editing of a customizable dialog's columns on its options model: rows by position, checks
// into states, the four moves.

#include "params/ColumnLayoutEditor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

// Columns "A", "B", ... with the states given, at the positions given (1-based).
TVarsShowed MakeColumnOptions(const std::vector<uint16_t>& states,
                              const std::vector<unsigned>& positions)
{
    TVarsShowed options;
    for (std::size_t column = 0; column < states.size(); ++column) {
        const std::string key(1, static_cast<char>('A' + column));
        options.AddColumn("Caption" + key, "Explanation" + key, key, states[column], 1, "-1");
        options.order[static_cast<int>(column)] = positions[column];
    }
    return options;
}

std::string KeysByRow(const TVarsShowed& options)
{
    std::string keys;
    for (int column : ColumnRowsByPosition(options))
        keys += options.keyNames[column];
    return keys;
}

TEST(ColumnLayoutEditorTest, RowsFollowThePositionsAndSkipColumnsWithoutOne)
{
    const TVarsShowed options = MakeColumnOptions({0, 2, 1, 2}, {3, 1, 0, 2});
    EXPECT_EQ(ColumnRowsByPosition(options), (std::vector<int>{1, 3, 0}));
    EXPECT_EQ(LastLockedRow(options, ColumnRowsByPosition(options)), -1);
    const TVarsShowed locked = MakeColumnOptions({1, 1, 2}, {2, 1, 3});
    EXPECT_EQ(LastLockedRow(locked, ColumnRowsByPosition(locked)), 1);
}

// Checks become states: locked stays, checked is shown, unchecked hidden or, for the group-by
// key, the hidden group-by column; a click toggles only between hidden and shown.
TEST(ColumnLayoutEditorTest, ChecksIntoStates)
{
    TVarsShowed options = MakeColumnOptions({1, 2, 0, 3, 2}, {1, 2, 3, 4, 5});
    const std::vector<int> rows = ColumnRowsByPosition(options);
    ApplyColumnChecks(options, rows, {false, false, true, false, false}, "E");
    EXPECT_EQ(std::vector<uint16_t>(options.states.begin(), options.states.end()),
              (std::vector<uint16_t>{1, 0, 2, 0, 3}));

    struct Case
    {
        uint16_t state;
        bool checked;
        uint16_t expected;
    };
    const Case cases[] = {{0, true, 2}, {2, false, 0}, {1, false, 1}, {3, true, 3}, {0, false, 0}};
    for (const Case& c : cases) {
        TVarsShowed one = MakeColumnOptions({c.state}, {1});
        ToggleColumnCheck(one, 0, c.checked);
        EXPECT_EQ(one.states[0], c.expected) << c.state << " " << c.checked;
    }
}

// Columns A and B always shown (on top), C..F ordinary.
TEST(ColumnLayoutEditorTest, TheFourMoves)
{
    struct Case
    {
        int row;
        TColumnMove move;
        std::string keys;
        int newRow;
    };
    const Case cases[] = {
        {3, TColumnMove::up, "ABDCEF", 2},
        {2, TColumnMove::up, "ABCDEF", -1}, // would climb over an always-shown column
        {0, TColumnMove::up, "ABCDEF", -1},
        {1, TColumnMove::up, "BACDEF", 0}, // among the always-shown ones
        {2, TColumnMove::down, "ABDCEF", 3},
        {5, TColumnMove::down, "ABCDEF", -1},
        {1, TColumnMove::down, "ABCDEF", -1},
        {2, TColumnMove::bottom, "ABDEFC", 5},
        {5, TColumnMove::bottom, "ABCDEF", -1},
        {0, TColumnMove::bottom, "ABCDEF", -1},
        {4, TColumnMove::top, "ABECDF", 2},
        {2, TColumnMove::top, "ABCDEF", -1}, // directly below the always-shown rows
        {1, TColumnMove::top, "ABCDEF", -1},
        {6, TColumnMove::top, "ABCDEF", -1},
        {-1, TColumnMove::down, "ABCDEF", -1},
    };
    for (const Case& c : cases) {
        TVarsShowed options = MakeColumnOptions({1, 1, 2, 0, 2, 0}, {1, 2, 3, 4, 5, 6});
        EXPECT_EQ(MoveColumn(options, c.row, c.move), c.newRow) << c.row;
        EXPECT_EQ(KeysByRow(options), c.keys) << c.row;
    }
}

// Over many random moves the positions stay a permutation of 1..n with the always-shown columns
// on top, and every move that says it moved the column puts it on the row it names.
TEST(ColumnLayoutEditorTest, PositionsStayAPermutationOverRandomMoves)
{
    TVarsShowed options = MakeColumnOptions({1, 2, 0, 1, 2, 0, 3, 2}, {1, 8, 3, 2, 4, 7, 5, 6});
    const int count = options.GetCount();
    std::mt19937 random(20261214);
    std::uniform_int_distribution<int> anyRow(-1, count);
    std::uniform_int_distribution<int> anyMove(0, 3);
    for (int step = 0; step < 400; ++step) {
        const int row = anyRow(random);
        const std::vector<int> before = ColumnRowsByPosition(options);
        const int newRow = MoveColumn(options, row, static_cast<TColumnMove>(anyMove(random)));
        std::vector<unsigned> positions(options.order.begin(), options.order.end());
        std::sort(positions.begin(), positions.end());
        std::vector<unsigned> expected(static_cast<std::size_t>(count));
        std::iota(expected.begin(), expected.end(), 1u);
        ASSERT_EQ(positions, expected) << "step " << step;
        const std::vector<int> rows = ColumnRowsByPosition(options);
        ASSERT_EQ(LastLockedRow(options, rows), 1) << "step " << step;
        if (newRow >= 0)
            ASSERT_EQ(rows[newRow], before[row]) << "step " << step;
        else
            ASSERT_EQ(rows, before) << "step " << step;
    }
}

TEST(ColumnLayoutEditorTest, ShownCountsAndSameColumns)
{
    const TVarsShowed options = MakeColumnOptions({1, 2, 0, 3}, {1, 2, 3, 4});
    EXPECT_EQ(ShownColumnCount(options), 2);
    EXPECT_TRUE(SameColumns(options, options));
    TVarsShowed moved = options;
    MoveColumn(moved, 3, TColumnMove::up);
    EXPECT_FALSE(SameColumns(options, moved));
    TVarsShowed wider = options;
    wider.widths[0] = "80";
    EXPECT_FALSE(SameColumns(options, wider));
    EXPECT_FALSE(SameColumns(options, MakeColumnOptions({1, 2, 0}, {1, 2, 3})));
}

} // namespace
