/*
 * Splits a work area into rectangles by arithmetic alone, then moves each docked dialog to the
 * rectangle of the same index through the views. The number of columns is settled first, and each
 * column then gets its row height from the dialogs still to be placed.
 */
#include "document/DockedTiling.h"

#include "KLV/Trace.h"
#include "document/DocumentViews.h"
#include "document/TrevantorDoc.h"

namespace {

// The rows of a column holding `dialogs` of the dialogs when `columns` columns remain.
int TileRowsFor(int dialogs, int columns)
{
    // Rounds up fractions above a tenth: 5 dialogs in 3 columns give 1.67 + 0.9, cut to 2.
    const int rows =
        static_cast<int>(static_cast<float>(dialogs) / static_cast<float>(columns) + 0.9f);
    // Zero dialogs would otherwise give 0 rows, and the caller divides by this.
    return rows < 1 ? 1 : rows;
}

} // namespace

std::vector<TWindowRect> DockedTiles(const TWindowRect& area, int count)
{
    std::vector<TWindowRect> tiles(static_cast<std::size_t>(count > 0 ? count : 0));
    if (count <= 0)
        return tiles;
    int k = 3;
    // k stops at the larger of 3 and count, so 3 dialogs get 1 column and 5 get 3.
    while (static_cast<float>(count) / static_cast<float>(k) > 1.0f)
        ++k;
    int columns = k - 2;
    const int width = (area.right - area.left) / columns;
    const int height = area.bottom - area.top;
    int rowHeight = height / TileRowsFor(count, columns);
    int x = area.right - width;
    int right = area.right;
    int tileBottom = area.bottom;
    int tileTop = area.bottom - rowHeight;
    for (int i = count - 1; i >= 0; --i) {
        tiles[static_cast<std::size_t>(i)] = {x, tileTop, right, tileBottom};
        tileBottom -= rowHeight;
        tileTop -= rowHeight;
        if (tileTop >= area.top)
            continue;
        --columns;
        if (columns <= 0)
            break;
        // Dialogs 0 to i - 1 remain: 5 dialogs fill columns of 2, 2 and 1.
        rowHeight = height / TileRowsFor(i, columns);
        tileBottom = area.bottom;
        tileTop = area.bottom - rowHeight;
        x -= width;
        right -= width;
    }
    return tiles;
}

void CTrevantorDoc::TileDockedDialogs(const TWindowRect& area)
{
    TRV_TRACE(2, "CTrevantorDoc::TileDockedDialogs", "TileDockedDialogs(%d, %d, %d, %d) de %d",
              area.left, area.top, area.right, area.bottom, static_cast<int>(DockedDialogs.size()));
    if (!m_views)
        return;
    const std::vector<TWindowRect> tiles =
        DockedTiles(area, static_cast<int>(DockedDialogs.size()));
    for (std::size_t i = 0; i < tiles.size(); ++i)
        m_views->MoveGrid(DockedDialogs[i], tiles[i]);
}
