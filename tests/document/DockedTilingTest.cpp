#include "document/DockedTiling.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct TilingCase
{
    int count;
    std::vector<TWindowRect> tiles;
};

// A work area of 900 x 600 at (100, 50): W/3 = 300, H/2 = 300, H/3 = 200.
constexpr TWindowRect kTilingArea{100, 50, 1000, 650};

TEST(DockedTilingTest, DialogsFillColumnsFromTheBottomRight)
{
    const std::vector<TilingCase> cases{
        {0, {}},
        {1, {{100, 50, 1000, 650}}},
        {2, {{100, 50, 1000, 350}, {100, 350, 1000, 650}}},
        {3, {{100, 50, 1000, 250}, {100, 250, 1000, 450}, {100, 450, 1000, 650}}},
        // Two columns of H/2: 3 and 2 on the right from the bottom, 1 and 0 on the left.
        {4,
         {{100, 50, 550, 350}, {100, 350, 550, 650}, {550, 50, 1000, 350}, {550, 350, 1000, 650}}},
        // Three columns of W/3: 4 and 3 on the right, 2 and 1 in the middle, 0 alone.
        {5,
         {{100, 50, 400, 650},
          {400, 50, 700, 350},
          {400, 350, 700, 650},
          {700, 50, 1000, 350},
          {700, 350, 1000, 650}}},
    };
    for (const TilingCase& tiling : cases) {
        SCOPED_TRACE(std::to_string(tiling.count) + " dialogs");
        EXPECT_EQ(DockedTiles(kTilingArea, tiling.count), tiling.tiles);
    }
}

// Every dialog gets a tile inside the area, however many there are.
TEST(DockedTilingTest, ManyDialogsStayInsideTheArea)
{
    for (int count = 6; count <= 12; ++count) {
        SCOPED_TRACE(std::to_string(count) + " dialogs");
        for (const TWindowRect& tile : DockedTiles(kTilingArea, count)) {
            EXPECT_FALSE(tile.IsEmpty());
            EXPECT_GE(tile.left, kTilingArea.left);
            EXPECT_GE(tile.top, kTilingArea.top);
            EXPECT_LE(tile.right, kTilingArea.right);
            EXPECT_LE(tile.bottom, kTilingArea.bottom);
        }
    }
}

} // namespace
