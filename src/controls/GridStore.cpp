/*
 * Holds the grid's cells together with parallel size arrays, so every change of a row or column
 * count has to bring cells, sizes, limits, fixed counts, focus and selection along in one call.
 * Cell writes go through a bounds check in GetCell, and selection is stored twice, as a state bit
 * in the cell and as a key in m_selected, which must agree. Size changes update a running total
 * and mark the prefix sums stale; RowTop and ColumnLeft rebuild them on the next query. Structural
 * changes finish with OnLayoutChanged, after the totals are right, because an override may read
 * them.
 */
#include "controls/GridStore.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <utility>

namespace {

// New columns start at m_defaultColumnWidth instead, which ApplyGridFont can move away from this
// value.
constexpr int kSecondaryColumnWidth = 30;

// Entry of a size array, -1 past its end.
int SizeAt(const std::vector<int>& sizes, int index)
{
    // Negative indexes also read -1, so a caller can pass "no row" without checking first.
    if (index < 0 || index >= static_cast<int>(sizes.size()))
        return -1;
    return sizes[static_cast<std::size_t>(index)];
}

bool SetSizeAt(std::vector<int>& sizes, int index, int value)
{
    if (index < 0 || index >= static_cast<int>(sizes.size()))
        return false;
    sizes[static_cast<std::size_t>(index)] = value;
    return true;
}

// Makes one entry more than there are sizes, so the last one is the total: sizes 10, 20, 5 give 0,
// 10, 30, 35.
void BuildPrefix(const std::vector<int>& sizes, std::vector<int>& prefix)
{
    prefix.resize(sizes.size() + 1);
    int sum = 0;
    prefix[0] = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        sum += sizes[i];
        prefix[i + 1] = sum;
    }
}

// A limit of -1 limits nothing.
int Limited(int size, int maximum)
{
    // Zero is a real limit: a size of 50 with maximum 0 becomes 0, with -1 it stays 50.
    return maximum >= 0 ? std::min(size, maximum) : size;
}

} // namespace

CGridStore::CGridStore()
{
    // The font table must never be empty: cells start with font index 0 and GetGridFont reads the
    // front entry unchecked.
    m_fonts.push_back(TGridFont{});
}

// Structure --------------------------------------------------------------------------------

bool CGridStore::SetRowCount(int count)
{
    count = std::max(count, 0);
    if (count == m_rowCount)
        return true;
    // The fixed count may not exceed the row count, since GetHeaderHeight sums that many heights
    // without a bounds check.
    if (count < m_fixedRowCount)
        m_fixedRowCount = count;
    // The focus is dropped directly, so the owner gets no focus notification here, unlike with
    // SetFocusCell.
    if (m_focusCell.row >= count)
        m_focusCell = CCellID();
    if (count < m_rowCount) {
        // Cells are cleared while m_rowCount still has its old value, because GetCell refuses rows
        // past the count. Skipping this would leave keys of vanished cells in m_selected.
        for (int row = count; row < m_rowCount; ++row)
            for (int col = 0; col < m_columnCount; ++col)
                ClearCell(row, col);
        m_rows.resize(static_cast<std::size_t>(count));
    }
    const int oldCount = m_rowCount;
    m_rowCount = count;
    // Rows that remain keep their heights and limits; only added rows get the default height and
    // -1 for no limit.
    m_rowHeights.resize(static_cast<std::size_t>(count), m_defaultRowHeight);
    m_rowMaxHeights.resize(static_cast<std::size_t>(count), -1);
    m_rowMinHeights.resize(static_cast<std::size_t>(count), -1);
    if (count > oldCount) {
        m_rows.reserve(static_cast<std::size_t>(count));
        // Ascending order matters: NewCell copies the format from the row above, which for the
        // second new row is the first one just built.
        for (int row = oldCount; row < count; ++row) {
            std::vector<CGridCell>& cells =
                m_rows.emplace_back(static_cast<std::size_t>(m_columnCount));
            for (int col = 0; col < m_columnCount; ++col)
                NewCell(cells, row, col);
        }
    }
    // Heights were changed in bulk, so the total is summed afresh before the layout hook runs.
    RowsRecounted();
    OnLayoutChanged();
    return true;
}

bool CGridStore::SetColumnCount(int count)
{
    count = std::max(count, 0);
    if (count == m_columnCount)
        return true;
    if (count < m_fixedColumnCount)
        m_fixedColumnCount = count;
    if (m_focusCell.col >= count)
        m_focusCell = CCellID();
    // As with rows, the cells go through ClearCell before the count drops, so that their selection
    // keys are removed.
    if (count < m_columnCount)
        for (int row = 0; row < m_rowCount; ++row)
            for (int col = count; col < m_columnCount; ++col)
                ClearCell(row, col);
    const int oldCount = m_columnCount;
    m_columnCount = count;
    const auto size = static_cast<std::size_t>(count);
    m_columnWidths.resize(size, m_defaultColumnWidth);
    m_secondaryColumnWidths.resize(size, m_defaultColumnWidth);
    m_columnMaxWidths.resize(size, -1);
    m_columnMinWidths.resize(size, -1);
    // The filter sets grow but are not cut here, so lowering the column count leaves the sets of
    // the dropped columns in place.
    if (m_filterSets.size() < size)
        m_filterSets.resize(size);
    for (int row = 0; row < m_rowCount; ++row) {
        std::vector<CGridCell>& cells = m_rows[static_cast<std::size_t>(row)];
        // Cuts the row when the count fell, in which case the loop below does nothing. When it
        // grew, the row above has already been widened, so its format can be inherited down the
        // new column.
        cells.resize(size);
        for (int col = oldCount; col < count; ++col)
            NewCell(cells, row, col);
    }
    ColumnsRecounted();
    OnLayoutChanged();
    return true;
}

bool CGridStore::SetFixedRowCount(int count)
{
    if (count < 0)
        return false;
    // Asking for more fixed rows than exist adds the rows first, which keeps the fixed count
    // within the row count.
    if (count > m_rowCount && !SetRowCount(count))
        return false;
    // A fixed row may not hold the focus. Going through SetFocusCell tells the owner that the cell
    // lost it.
    if (m_focusCell.row >= 0 && m_focusCell.row < count)
        SetFocusCell(-1, -1);
    m_fixedRowCount = count;
    OnLayoutChanged();
    return true;
}

bool CGridStore::SetFixedColumnCount(int count)
{
    if (count < 0)
        return false;
    if (count > m_columnCount && !SetColumnCount(count))
        return false;
    if (m_focusCell.col >= 0 && m_focusCell.col < count)
        SetFocusCell(-1, -1);
    m_fixedColumnCount = count;
    OnLayoutChanged();
    return true;
}

int CGridStore::AppendRow(const std::string& text)
{
    // Both the current selection and the cells kept for adding to it are dropped, so appending
    // always ends with nothing selected.
    ClearSelection();
    m_previousSelected.clear();
    // The text goes into cell 0, so a grid without columns gets one first.
    if (m_columnCount < 1)
        SetColumnCount(1);
    const int row = m_rowCount;
    std::vector<CGridCell>& cells = m_rows.emplace_back(static_cast<std::size_t>(m_columnCount));
    for (int col = 0; col < m_columnCount; ++col)
        NewCell(cells, row, col);
    cells[0].text = text;
    // The count rises only after the cells exist. NewCell therefore runs while GetCell still
    // refuses the new row, and an override must use the vector it is given.
    ++m_rowCount;
    m_rowHeights.push_back(TextLineHeight(true) + 2 * m_margin);
    m_rowMaxHeights.push_back(-1);
    m_rowMinHeights.push_back(-1);
    // Adds just the new height to the total instead of summing all rows, which keeps filling a
    // grid row by row cheap.
    RowsChanged(m_rowHeights.back());
    OnLayoutChanged();
    return row;
}

bool CGridStore::DeleteRow(int row)
{
    if (row < 0 || row >= m_rowCount)
        return false;
    // Selection keys contain row numbers. Deleting a row moves the later rows up, so old keys
    // would name the wrong cells.
    ClearSelection();
    m_previousSelected.clear();
    for (int col = 0; col < m_columnCount; ++col)
        ClearCell(row, col);
    const auto at = static_cast<std::ptrdiff_t>(row);
    // Read before the erase, because the total is lowered by this amount afterwards.
    const int removedHeight = m_rowHeights[static_cast<std::size_t>(row)];
    m_rows.erase(m_rows.begin() + at);
    m_rowHeights.erase(m_rowHeights.begin() + at);
    m_rowMaxHeights.erase(m_rowMaxHeights.begin() + at);
    m_rowMinHeights.erase(m_rowMinHeights.begin() + at);
    --m_rowCount;
    if (row < m_fixedRowCount)
        --m_fixedRowCount;
    // The focus follows its cell: with the focus in row 5, deleting row 2 moves it to row 4, and
    // deleting row 5 leaves none.
    if (m_focusCell.row == row)
        m_focusCell = CCellID();
    else if (m_focusCell.row > row)
        --m_focusCell.row;
    RowsChanged(-removedHeight);
    OnLayoutChanged();
    return true;
}

bool CGridStore::DeleteAllItems()
{
    // Must come before m_rows is emptied: it looks up cells by the old counts, which would index
    // into rows that are gone.
    ClearSelection();
    m_previousSelected.clear();
    m_rowHeights.clear();
    m_columnWidths.clear();
    m_rowMaxHeights.clear();
    m_columnMaxWidths.clear();
    m_rowMinHeights.clear();
    m_columnMinWidths.clear();
    m_secondaryColumnWidths.clear();
    m_rows.clear();
    m_focusCell = CCellID();
    m_rowCount = m_fixedRowCount = m_columnCount = m_fixedColumnCount = 0;
    RowsRecounted();
    ColumnsRecounted();
    OnLayoutChanged();
    return true;
}

// The pointer is into the row's vector, so do not keep it across a change of the row or column
// count. Changing the selected bit through it bypasses m_selected; use SetItemState for that.
CGridCell* CGridStore::GetCell(int row, int col)
{
    if (!IsValidCell(row, col))
        return nullptr;
    return &m_rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
}

const CGridCell* CGridStore::GetCell(int row, int col) const
{
    if (!IsValidCell(row, col))
        return nullptr;
    return &m_rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
}

void CGridStore::NewCell(std::vector<CGridCell>& cells, int row, int col)
{
    CGridCell& cell = cells[static_cast<std::size_t>(col)];
    cell.format = 0;
    // Tests the sizes of the vectors and not the counts, since AppendRow calls this before it
    // raises m_rowCount. Row 0 has nothing above it and keeps format 0.
    if (row > 0 && row - 1 < static_cast<int>(m_rows.size()) &&
        col < static_cast<int>(m_rows[static_cast<std::size_t>(row - 1)].size()))
        cell.format =
            m_rows[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col)].format;
    cell.font = 0;
}

void CGridStore::ClearCell(int row, int col)
{
    CGridCell* cell = GetCell(row, col);
    if (cell == nullptr)
        return;
    // State 0 drops every state bit, not just the selected one, and takes the cell's key out of
    // m_selected.
    SetItemState(row, col, 0);
    cell->text.clear();
}

// Items --------------------------------------------------------------------------------------

bool CGridStore::SetItem(const TGridItem& item)
{
    CGridCell* cell = GetCell(item.row, item.col);
    if (cell == nullptr)
        return false;
    if (item.mask & kGridMaskText)
        cell->text = item.text;
    if (item.mask & kGridMaskData)
        cell->data = item.data;
    if (item.mask & kGridMaskImage)
        cell->image = item.image;
    // Goes through SetItemState and not the field, so that the selected set follows the new state.
    if (item.mask & kGridMaskState)
        SetItemState(item.row, item.col, item.state);
    if (item.mask & kGridMaskFormat)
        cell->format = item.format;
    if (item.mask & kGridMaskBkColour)
        cell->bkColour = item.bkColour;
    if (item.mask & kGridMaskFgColour)
        cell->fgColour = item.fgColour;
    if (item.mask & kGridMaskFont)
        cell->font = FontIndex(item.font);
    // These two have no mask bit and are written on every call, so a caller changing one masked
    // field must fill them in too, for example by calling GetItem first.
    cell->greyed = item.greyed != 0;
    cell->rowTag = item.rowTag;
    return true;
}

bool CGridStore::GetItem(TGridItem& item) const
{
    const CGridCell* cell = GetCell(item.row, item.col);
    if (cell == nullptr)
        return false;
    // Uses the virtual GetItemText, so a derived class that supplies its own text is read here as
    // well.
    if (item.mask & kGridMaskText)
        item.text = GetItemText(item.row, item.col);
    if (item.mask & kGridMaskData)
        item.data = cell->data;
    if (item.mask & kGridMaskImage)
        item.image = cell->image;
    if (item.mask & kGridMaskState)
        item.state = cell->state;
    if (item.mask & kGridMaskFormat)
        item.format = cell->format;
    if (item.mask & kGridMaskBkColour)
        item.bkColour = cell->bkColour;
    if (item.mask & kGridMaskFgColour)
        item.fgColour = cell->fgColour;
    if (item.mask & kGridMaskFont)
        item.font = m_fonts[cell->font];
    item.greyed = cell->greyed ? 1 : 0;
    item.rowTag = cell->rowTag;
    return true;
}

std::string CGridStore::GetItemText(int row, int col) const
{
    const CGridCell* cell = GetCell(row, col);
    return cell != nullptr ? cell->text : std::string();
}

bool CGridStore::SetItemText(int row, int col, std::string text)
{
    CGridCell* cell = GetCell(row, col);
    if (cell == nullptr)
        return false;
    cell->text = std::move(text);
    return true;
}

std::uint32_t CGridStore::GetItemState(int row, int col) const
{
    const CGridCell* cell = GetCell(row, col);
    return cell != nullptr ? cell->state : 0;
}

bool CGridStore::SetItemState(int row, int col, std::uint32_t state)
{
    CGridCell* cell = GetCell(row, col);
    if (cell == nullptr)
        return false;
    // The state is replaced as a whole, and the set is touched only when the selected bit flips.
    // This keeps the rule that a key is in m_selected exactly when its cell has the bit.
    const bool wasSelected = (cell->state & kGridStateSelected) != 0;
    const bool isSelected = (state & kGridStateSelected) != 0;
    if (isSelected && !wasSelected)
        m_selected.insert(SelectionKey(row, col));
    else if (!isSelected && wasSelected)
        m_selected.erase(SelectionKey(row, col));
    cell->state = state;
    return true;
}

std::uint32_t CGridStore::GetItemFormat(int row, int col) const
{
    const CGridCell* cell = GetCell(row, col);
    return cell != nullptr ? cell->format : 0;
}

bool CGridStore::SetItemFormat(int row, int col, std::uint32_t format)
{
    CGridCell* cell = GetCell(row, col);
    if (cell == nullptr)
        return false;
    cell->format = format;
    return true;
}

TGridFont CGridStore::GetItemFont(int row, int col) const
{
    const CGridCell* cell = GetCell(row, col);
    // A cell outside the grid reports the grid's own font.
    return cell != nullptr ? m_fonts[cell->font] : m_fonts.front();
}

bool CGridStore::SetItemFont(int row, int col, const TGridFont& font)
{
    CGridCell* cell = GetCell(row, col);
    if (cell == nullptr)
        return false;
    cell->font = FontIndex(font);
    return true;
}

std::uint16_t CGridStore::FontIndex(const TGridFont& font)
{
    // Grids use a handful of fonts; a linear search of the table is the cheap path.
    const auto found = std::find(m_fonts.begin(), m_fonts.end(), font);
    if (found != m_fonts.end())
        return static_cast<std::uint16_t>(found - m_fonts.begin());
    // Indexes are 16 bits wide: with 65535 entries one more still fits at index 65535, with 65536
    // the table is full.
    if (m_fonts.size() > std::numeric_limits<std::uint16_t>::max())
        return 0; // a full table draws the extra fonts with the grid's own
    m_fonts.push_back(font);
    // Tells a window that caches fonts by this version that the table has a new entry; reusing an
    // existing font leaves it alone.
    ++m_fontTableVersion;
    return static_cast<std::uint16_t>(m_fonts.size() - 1);
}

bool CGridStore::SetItemBkColour(int row, int col, ColorRef colour)
{
    CGridCell* cell = GetCell(row, col);
    if (cell == nullptr)
        return false;
    cell->bkColour = colour;
    return true;
}

bool CGridStore::SetItemFgColour(int row, int col, ColorRef colour)
{
    CGridCell* cell = GetCell(row, col);
    if (cell == nullptr)
        return false;
    cell->fgColour = colour;
    return true;
}

bool CGridStore::SetItemData(int row, int col, std::int32_t data)
{
    CGridCell* cell = GetCell(row, col);
    if (cell == nullptr)
        return false;
    cell->data = data;
    return true;
}

bool CGridStore::SetItemImage(int row, int col, int image)
{
    CGridCell* cell = GetCell(row, col);
    if (cell == nullptr)
        return false;
    cell->image = image;
    return true;
}

void CGridStore::SetRowBkColour(int row, ColorRef colour)
{
    // Starts at column 1, so column 0 keeps its colour. An invalid row changes nothing, as each
    // call is refused.
    for (int col = 1; col < m_columnCount; ++col)
        SetItemBkColour(row, col, colour);
}

trv::Variant CGridStore::GetItemValue(int row, int col) const
{
    const CGridCell* cell = GetCell(row, col);
    return cell != nullptr ? cell->value : trv::Variant();
}

bool CGridStore::SetItemValue(int row, int col, trv::Variant value)
{
    CGridCell* cell = GetCell(row, col);
    if (cell == nullptr)
        return false;
    cell->value = std::move(value);
    return true;
}

int CGridStore::GetRowTag(int row) const
{
    // Tags are stored per cell, but the row's tag is the one in column 0; a tag set through
    // another column is not seen here.
    const CGridCell* cell = GetCell(row, 0);
    return cell != nullptr ? cell->rowTag : 0;
}

void CGridStore::SetCellModified(int row, int col)
{
    // Row 0 and column 0 never get the modified bit, whatever the fixed counts are. The grid's own
    // flag below is set in every case, even for a cell outside the grid.
    if (row > 0 && col > 0)
        if (CGridCell* cell = GetCell(row, col))
            cell->state |= kGridStateModified;
    m_modified = true;
}

bool CGridStore::IsCellEditable(int row, int col) const
{
    if (!m_editable)
        return false;
    const CGridCell* cell = GetCell(row, col);
    // A cell outside the grid counts as editable when the grid is, so callers about to write need
    // IsValidCell as well.
    if (cell == nullptr)
        return true;
    return (cell->state & kGridStateReadOnly) == 0;
}

bool CGridStore::IsValidCell(int row, int col) const
{
    return row >= 0 && row < m_rowCount && col >= 0 && col < m_columnCount;
}

bool CGridStore::IsValidRange(const CCellRange& range) const
{
    // Both ends are inclusive: a single cell has equal minimum and maximum, and the maximum must
    // lie below the count.
    return range.minRow >= 0 && range.minCol >= 0 && range.maxRow >= 0 && range.maxCol >= 0 &&
           range.maxRow < m_rowCount && range.maxCol < m_columnCount &&
           range.minRow <= range.maxRow && range.minCol <= range.maxCol;
}

// Sizes --------------------------------------------------------------------------------------

int CGridStore::GetRowHeight(int row) const
{
    return SizeAt(m_rowHeights, row);
}

bool CGridStore::SetRowHeight(int row, int height)
{
    // The old height is needed for the difference: with a total of 100, going from 20 to 35 makes
    // it 115. For a bad index it is -1, but the write is then refused before it is used.
    const int old = GetRowHeight(row);
    if (!SetSizeAt(m_rowHeights, row, height))
        return false;
    RowsChanged(height - old);
    return true;
}

int CGridStore::GetColumnWidth(int col) const
{
    return SizeAt(m_columnWidths, col);
}

// Stores the width as given, without applying the column's limits or calling OnLayoutChanged; the
// caller announces the new layout.
bool CGridStore::SetColumnWidth(int col, int width)
{
    const int old = GetColumnWidth(col);
    if (!SetSizeAt(m_columnWidths, col, width))
        return false;
    ColumnsChanged(width - old);
    return true;
}

int CGridStore::GetRowMinHeight(int row) const
{
    return SizeAt(m_rowMinHeights, row);
}
bool CGridStore::SetRowMinHeight(int row, int height)
{
    return SetSizeAt(m_rowMinHeights, row, height);
}
int CGridStore::GetRowMaxHeight(int row) const
{
    return SizeAt(m_rowMaxHeights, row);
}
bool CGridStore::SetRowMaxHeight(int row, int height)
{
    // Only stores the limit; the current height stays until AutoSize applies it.
    return SetSizeAt(m_rowMaxHeights, row, height);
}
int CGridStore::GetColumnMinWidth(int col) const
{
    return SizeAt(m_columnMinWidths, col);
}
bool CGridStore::SetColumnMinWidth(int col, int width)
{
    return SetSizeAt(m_columnMinWidths, col, width);
}
int CGridStore::GetColumnMaxWidth(int col) const
{
    return SizeAt(m_columnMaxWidths, col);
}
bool CGridStore::SetColumnMaxWidth(int col, int width)
{
    return SetSizeAt(m_columnMaxWidths, col, width);
}
int CGridStore::GetSecondaryColumnWidth(int col) const
{
    return SizeAt(m_secondaryColumnWidths, col);
}
bool CGridStore::SetSecondaryColumnWidth(int col, int width)
{
    return SetSizeAt(m_secondaryColumnWidths, col, width);
}

void CGridStore::ResetSecondaryColumnWidths()
{
    std::fill(m_secondaryColumnWidths.begin(), m_secondaryColumnWidths.end(),
              kSecondaryColumnWidth);
}

int CGridStore::GetHeaderHeight() const
{
    const auto begin = m_rowHeights.begin();
    return std::accumulate(begin, begin + m_fixedRowCount, 0);
}

int CGridStore::GetHeaderWidth() const
{
    const auto begin = m_columnWidths.begin();
    return std::accumulate(begin, begin + m_fixedColumnCount, 0);
}

// For changes that touch many heights or write the array directly; a single change can use the
// cheaper RowsChanged.
void CGridStore::RowsRecounted()
{
    m_rowPrefixValid = false;
    m_totalHeight = std::accumulate(m_rowHeights.begin(), m_rowHeights.end(), 0);
}

void CGridStore::ColumnsRecounted()
{
    m_columnPrefixValid = false;
    m_totalWidth = std::accumulate(m_columnWidths.begin(), m_columnWidths.end(), 0);
}

int CGridStore::RowTop(int row) const
{
    // Built on the first query after a change, so a run of size changes costs one rebuild. Code
    // that writes m_rowHeights must therefore call RowsChanged or RowsRecounted.
    if (!m_rowPrefixValid) {
        BuildPrefix(m_rowHeights, m_rowPrefix);
        m_rowPrefixValid = true;
    }
    // Out-of-range rows are clamped: a negative row gives 0, and the count or more gives the total
    // height.
    return m_rowPrefix[static_cast<std::size_t>(std::clamp(row, 0, m_rowCount))];
}

int CGridStore::ColumnLeft(int col) const
{
    if (!m_columnPrefixValid) {
        BuildPrefix(m_columnWidths, m_columnPrefix);
        m_columnPrefixValid = true;
    }
    return m_columnPrefix[static_cast<std::size_t>(std::clamp(col, 0, m_columnCount))];
}

int CGridStore::RowAt(int y, int first) const
{
    // Called only to bring m_rowPrefix up to date before it is searched.
    RowTop(0);
    const auto begin = m_rowPrefix.begin() + std::clamp(first, 0, m_rowCount);
    const auto end = m_rowPrefix.begin() + m_rowCount;
    // Finds the first row starting below y and steps back one. Heights 10, 20, 30 give tops 0, 10,
    // 30, so y 15 finds index 2 and returns row 1, and y 100 returns the last row, 2. Rows of
    // height 0 are passed over in favour of the next row with the same top.
    const int row = static_cast<int>(std::upper_bound(begin, end, y) - m_rowPrefix.begin()) - 1;
    // In an empty grid this returns first, which is then not a valid row.
    return std::max(row, first);
}

int CGridStore::ColumnAt(int x, int first) const
{
    ColumnLeft(0);
    const auto begin = m_columnPrefix.begin() + std::clamp(first, 0, m_columnCount);
    const auto end = m_columnPrefix.begin() + m_columnCount;
    // Same search as in RowAt, with column left edges in place of row tops.
    const int col = static_cast<int>(std::upper_bound(begin, end, x) - m_columnPrefix.begin()) - 1;
    return std::max(col, first);
}

std::vector<std::string> CGridStore::GetColumnWidths() const
{
    std::vector<std::string> widths;
    widths.reserve(m_columnWidths.size());
    for (int width : m_columnWidths)
        widths.push_back(std::to_string(width));
    return widths;
}

int CGridStore::TextLineHeight(bool /*bold*/) const
{
    return m_lineHeight;
}

CGridStore::GridSize CGridStore::MeasureCell(int row, int col) const
{
    // Without a window the grid font's average metrics stand for the text.
    const std::string text = GetItemText(row, col);
    // With character width 7, line height 16 and margin 4, "abc" measures 3 * 7 + 16 = 37 by 16 +
    // 8 = 24. The length is counted in bytes.
    return GridSize{static_cast<int>(text.size()) * m_averageCharWidth + 4 * m_margin,
                    m_lineHeight + 2 * m_margin};
}

bool CGridStore::AutoSizeRow(int row)
{
    if (row < 0 || row >= m_rowCount)
        return false;
    int height = 0;
    for (int col = 0; col < m_columnCount; ++col)
        height = std::max(height, MeasureCell(row, col).cy);
    // Can shrink the row as well as grow it, and does not apply the maximum height, unlike
    // AutoSize.
    SetRowHeight(row, height);
    OnLayoutChanged();
    return true;
}

bool CGridStore::AutoSizeColumn(int col)
{
    if (col < 0 || col >= m_columnCount)
        return false;
    int width = 0;
    // Fixed rows are measured too, so the column also fits its heading.
    for (int row = 0; row < m_rowCount; ++row)
        width = std::max(width, MeasureCell(row, col).cx);
    SetColumnWidth(col, width);
    OnLayoutChanged();
    return true;
}

bool CGridStore::AutoSize()
{
    // Starting from zero lets sizes shrink; maxima taken over the old sizes could only grow. Until
    // the recount below, totals and prefix sums do not match the arrays, so a MeasureCell override
    // must not rely on them.
    std::fill(m_columnWidths.begin(), m_columnWidths.end(), 0);
    std::fill(m_rowHeights.begin(), m_rowHeights.end(), 0);
    for (int row = 0; row < m_rowCount; ++row)
        for (int col = 0; col < m_columnCount; ++col) {
            const GridSize size = MeasureCell(row, col);
            int& width = m_columnWidths[static_cast<std::size_t>(col)];
            int& height = m_rowHeights[static_cast<std::size_t>(row)];
            width = std::max(width, size.cx);
            height = std::max(height, size.cy);
        }
    // Maxima are applied after measuring: a measured 120 with maximum 80 becomes 80, with -1 it
    // stays 120. The minimum limits are not consulted.
    for (int col = 0; col < m_columnCount; ++col)
        m_columnWidths[static_cast<std::size_t>(col)] =
            Limited(m_columnWidths[static_cast<std::size_t>(col)],
                    m_columnMaxWidths[static_cast<std::size_t>(col)]);
    for (int row = 0; row < m_rowCount; ++row)
        m_rowHeights[static_cast<std::size_t>(row)] =
            Limited(m_rowHeights[static_cast<std::size_t>(row)],
                    m_rowMaxHeights[static_cast<std::size_t>(row)]);
    RowsRecounted();
    ColumnsRecounted();
    OnLayoutChanged();
    return true;
}

void CGridStore::StretchColumnsToClient()
{
    if (m_columnCount == 0)
        return;
    // Columns are only ever widened: a negative spare, or widths the user has set, count as
    // nothing to hand out.
    int spare = GetClientWidth() - 2 * m_borderWidth - GetTotalWidth();
    if (spare < 0 || m_userResizedColumns)
        spare = 0;
    // The remainder goes one pixel each to the first columns. Client width 310, border 2 and total
    // 300 leave 6; four columns then gain 2, 2, 1, 1.
    const int each = spare / m_columnCount;
    const int extra = spare % m_columnCount;
    for (int col = 0; col < m_columnCount; ++col)
        m_columnWidths[static_cast<std::size_t>(col)] += each + (col < extra ? 1 : 0);
    ColumnsRecounted();
    OnLayoutChanged();
}

// Focus and selection ------------------------------------------------------------------------

CCellID CGridStore::SetFocusCell(int row, int col)
{
    const CCellID previous = m_focusCell;
    // Every invalid position becomes the same "no focus" value, so clearing an absent focus
    // returns early without notifying.
    const CCellID cell = IsValidCell(row, col) ? CCellID(row, col) : CCellID();
    if (cell == previous)
        return previous;
    // Set before the notifications, so an owner that asks for the focus cell while handling either
    // one already gets the new cell.
    m_focusCell = cell;
    if (IsValidCell(previous)) {
        NotifyOwner(kGridNotifyFocusLeaving, previous.row, previous.col);
        // Looked up after the notification and not before, because the owner's handler may have
        // changed the grid.
        if (CGridCell* old = GetCell(previous.row, previous.col))
            old->state &= ~kGridStateFocused;
    }
    if (CGridCell* focused = GetCell(cell.row, cell.col)) {
        focused->state |= kGridStateFocused;
        NotifyOwner(kGridNotifyFocusReceived, cell.row, cell.col);
    }
    return previous;
}

void CGridStore::ClearSelection()
{
    // A key holds the row in the low 32 bits and the column in the high 32: row 2, column 3 is
    // 0x0000000300000002. The bit is cleared directly because SetItemState would erase from the
    // set while this loop walks it.
    for (std::uint64_t key : m_selected) {
        const int row = static_cast<int>(std::uint32_t(key));
        const int col = static_cast<int>(std::uint32_t(key >> 32));
        if (CGridCell* cell = GetCell(row, col))
            cell->state &= ~kGridStateSelected;
    }
    m_selected.clear();
}

void CGridStore::ResetSelectedRange()
{
    m_previousSelected.clear();
    ClearSelection();
    SetFocusCell(-1, -1);
}

void CGridStore::KeepSelectionAsPrevious()
{
    // Replaces the earlier kept cells. Since SetSelectedRange selects those again, keeping after
    // each step still gathers all the ranges picked so far.
    m_previousSelected.assign(m_selected.begin(), m_selected.end());
}

void CGridStore::SetSelectedRange(const CCellRange& range)
{
    // With selection disabled the existing selection stays as it is.
    if (!m_selectionEnabled)
        return;
    ClearSelection();
    // Sets the bit and the key together. Kept keys whose cell no longer exists are skipped, and a
    // cell in both the kept set and the range is stored once.
    auto select = [this](int row, int col) {
        if (CGridCell* cell = GetCell(row, col); cell != nullptr) {
            cell->state |= kGridStateSelected;
            m_selected.insert(SelectionKey(row, col));
        }
    };
    if (!m_singleRowSelection)
        for (std::uint64_t key : m_previousSelected)
            select(static_cast<int>(std::uint32_t(key)),
                   static_cast<int>(std::uint32_t(key >> 32)));
    // Tested after the kept cells are back, so an invalid range leaves those selected.
    if (!IsValidRange(range))
        return;
    for (int row = range.minRow; row <= range.maxRow; ++row)
        for (int col = range.minCol; col <= range.maxCol; ++col)
            select(row, col);
}

CCellRange CGridStore::GetSelectedCellRange() const
{
    if (m_selected.empty())
        return CCellRange();
    // Starts inside out, so the first key sets all four bounds. The result is a bounding box:
    // cells (1, 1) and (3, 4) give rows 1 to 3 and columns 1 to 4, including cells that are not
    // selected.
    CCellRange range{std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), -1, -1};
    for (std::uint64_t key : m_selected) {
        const int row = static_cast<int>(std::uint32_t(key));
        const int col = static_cast<int>(std::uint32_t(key >> 32));
        range.minRow = std::min(range.minRow, row);
        range.minCol = std::min(range.minCol, col);
        range.maxRow = std::max(range.maxRow, row);
        range.maxCol = std::max(range.maxCol, col);
    }
    return range;
}

bool CGridStore::IsCellSelected(int row, int col) const
{
    return IsValidCell(row, col) && m_selected.count(SelectionKey(row, col)) != 0;
}

// Fonts, sorting, filters --------------------------------------------------------------------

void CGridStore::ApplyGridFont(const TGridFont& font, const FontMetricsInfo& metrics)
{
    // The table shrinks to one entry, so every cell's index must return to 0 or it would point
    // past the end.
    m_fonts.assign(1, font);
    ++m_fontTableVersion;
    for (std::vector<CGridCell>& cells : m_rows)
        for (CGridCell& cell : cells)
            cell.font = 0;
    m_margin = metrics.blankWidth;
    m_lineHeight = metrics.lineHeight;
    m_averageCharWidth = metrics.averageCharWidth;
    // With line height 16, blank width 4 and average width 7, new rows are 24 high and new columns
    // 12 * 7 + 8 = 92 wide.
    m_defaultRowHeight = metrics.lineHeight + 2 * m_margin;
    m_defaultColumnWidth = 12 * metrics.averageCharWidth + 2 * m_margin;
}

// Records what the header shows; no rows are moved.
void CGridStore::SetSortColumnShown(int col, bool ascending)
{
    m_sortColumn = col;
    m_ascending = ascending;
}
