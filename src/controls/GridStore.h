#pragma once

#include "containers/SmartArray.h"
#include "controls/GridCell.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// The cell store of the spreadsheet grid (CGridCtrl): counts, cells, sizes with their limits,
// colours, options, fonts, focus and the selected set, and the operations that need no window.
// Setters do not repaint: callers repaint a cell or the whole grid when they are done, so a bulk
// fill costs no drawing. Operations that change the layout call OnLayoutChanged, which the
// window answers with new scroll bars and a repaint.
//
// Rows are vectors of plain cells; row heights and column widths are contiguous arrays with
// prefix sums built on demand, so pixel positions of 100,000 rows are found by binary search.
class CGridStore
{
  public:
    struct GridSize
    {
        int cx = 0;
        int cy = 0;
        bool operator==(const GridSize&) const = default;
    };

    CGridStore();
    virtual ~CGridStore() = default;
    CGridStore(const CGridStore&) = delete;
    CGridStore& operator=(const CGridStore&) = delete;

    // Structure.
    bool SetRowCount(int count);
    bool SetColumnCount(int count);
    bool SetFixedRowCount(int count);
    bool SetFixedColumnCount(int count);
    int GetRowCount() const { return m_rowCount; }
    int GetColumnCount() const { return m_columnCount; }
    int GetFixedRowCount() const { return m_fixedRowCount; }
    int GetFixedColumnCount() const { return m_fixedColumnCount; }
    // Appends a row whose first cell holds the text, sized to it; the new row's index.
    int AppendRow(const std::string& text);
    bool DeleteRow(int row);
    bool DeleteAllItems();
    CGridCell* GetCell(int row, int col);
    const CGridCell* GetCell(int row, int col) const;

    // Items.
    bool SetItem(const TGridItem& item);
    bool GetItem(TGridItem& item) const;
    virtual std::string GetItemText(int row, int col) const;
    bool SetItemText(int row, int col, std::string text);
    std::uint32_t GetItemState(int row, int col) const;
    bool SetItemState(int row, int col, std::uint32_t state);
    std::uint32_t GetItemFormat(int row, int col) const;
    bool SetItemFormat(int row, int col, std::uint32_t format);
    TGridFont GetItemFont(int row, int col) const;
    bool SetItemFont(int row, int col, const TGridFont& font);
    bool SetItemBkColour(int row, int col, ColorRef colour);
    bool SetItemFgColour(int row, int col, ColorRef colour);
    bool SetItemData(int row, int col, std::int32_t data);
    bool SetItemImage(int row, int col, int image);
    void SetRowBkColour(int row, ColorRef colour);
    trv::Variant GetItemValue(int row, int col) const;
    bool SetItemValue(int row, int col, trv::Variant value);
    int GetRowTag(int row) const;
    void SetCellModified(int row, int col);
    bool IsCellEditable(int row, int col) const;
    bool IsCellEditable(const CCellID& cell) const { return IsCellEditable(cell.row, cell.col); }
    bool IsValidCell(int row, int col) const;
    bool IsValidRange(const CCellRange& range) const;

    // Sizes; an index at or past the count reads -1 and refuses writing.
    int GetRowHeight(int row) const;
    bool SetRowHeight(int row, int height);
    int GetColumnWidth(int col) const;
    bool SetColumnWidth(int col, int width);
    int GetRowMinHeight(int row) const;
    bool SetRowMinHeight(int row, int height);
    int GetRowMaxHeight(int row) const;
    bool SetRowMaxHeight(int row, int height);
    int GetColumnMinWidth(int col) const;
    bool SetColumnMinWidth(int col, int width);
    int GetColumnMaxWidth(int col) const;
    bool SetColumnMaxWidth(int col, int width);
    int GetSecondaryColumnWidth(int col) const;
    bool SetSecondaryColumnWidth(int col, int width);
    void ResetSecondaryColumnWidths();
    // Kept without the prefix sums, so that sizing rows one by one and resetting the scroll
    // bars after each stays cheap.
    int GetHeaderHeight() const;
    int GetHeaderWidth() const;
    int GetTotalHeight() const { return m_totalHeight; }
    int GetTotalWidth() const { return m_totalWidth; }
    // Sum of the heights of the rows above the row (widths of the columns left of the column).
    int RowTop(int row) const;
    int ColumnLeft(int col) const;
    // The row whose span [RowTop(r), RowTop(r + 1)) holds y, within [first, count - 1]; first
    // when y lies above it.
    int RowAt(int y, int first) const;
    int ColumnAt(int x, int first) const;
    // Every column width formatted "%d".
    std::vector<std::string> GetColumnWidths() const;

    bool AutoSize();
    bool AutoSizeRow(int row);
    bool AutoSizeColumn(int col);
    void StretchColumnsToClient();
    void SetUserResizedColumns(bool resized) { m_userResizedColumns = resized; }
    bool GetUserResizedColumns() const { return m_userResizedColumns; }

    // Focus and selection. The selected set keys rows and columns in full 32 bits.
    CCellID GetFocusCell() const { return m_focusCell; }
    // Moves the focus, telling the owner that the old cell loses it (-100) and the new one has
    // it (-101); an invalid cell leaves no focus. The previous focus cell.
    CCellID SetFocusCell(int row, int col);
    CCellID SetFocusCell(const CCellID& cell) { return SetFocusCell(cell.row, cell.col); }
    // Selects the range (nothing for an invalid one) and, unless single-row selection is on,
    // the cells kept by KeepSelectionAsPrevious again.
    void SetSelectedRange(const CCellRange& range);
    // Empties the selection and the kept cells and leaves no focus.
    void ResetSelectedRange();
    // The current selection is kept (Ctrl+click adds to it) or forgotten.
    void KeepSelectionAsPrevious();
    void ForgetPreviousSelection() { m_previousSelected.clear(); }
    CCellRange GetSelectedCellRange() const;
    int GetSelectedCount() const { return static_cast<int>(m_selected.size()); }
    bool IsCellSelected(int row, int col) const;
    bool IsCellSelected(const CCellID& cell) const { return IsCellSelected(cell.row, cell.col); }
    bool IsValidCell(const CCellID& cell) const { return IsValidCell(cell.row, cell.col); }

    // The grid's font as a window font change applies it: every cell's own font is
    // overwritten, the margin becomes the width of a blank, the default row height the
    // character height (with external leading) plus two margins, the default column width
    // twelve average characters plus two margins. Existing sizes stay.
    struct FontMetricsInfo
    {
        int blankWidth = 0;
        int lineHeight = 0; // character height plus external leading
        int averageCharWidth = 0;
    };
    void ApplyGridFont(const TGridFont& font, const FontMetricsInfo& metrics);
    const TGridFont& GetGridFont() const { return m_fonts.front(); }
    const std::vector<TGridFont>& GetFontTable() const { return m_fonts; }
    // Grows with every change of the font table, so a window can cache its fonts.
    unsigned GetFontTableVersion() const { return m_fontTableVersion; }

    int GetMargin() const { return m_margin; }
    int GetDefaultRowHeight() const { return m_defaultRowHeight; }
    int GetDefaultColumnWidth() const { return m_defaultColumnWidth; }
    int GetBorderWidth() const { return m_borderWidth; }

    // Colours (0x00BBGGRR).
    struct Colours
    {
        ColorRef text = 0x000000;
        ColorRef cellBackground = 0xFFFFFF;
        ColorRef gridBackground = 0xFFFFFF;
        ColorRef gridLines = 0x808080;
        ColorRef fixedText = 0x000000;
        ColorRef fixedBackground = 0xF0F0F0;
        ColorRef greyedText = 0x6D6D6D;
        ColorRef greyedBackground = 0xF0F0F0;
    };
    const Colours& GetColours() const { return m_colours; }
    void SetColours(const Colours& colours) { m_colours = colours; }

    // Options.
    int GetGridLines() const { return m_gridLines; }
    void SetGridLines(int mode) { m_gridLines = mode; }
    bool IsEditable() const { return m_editable; }
    void SetEditable(bool on) { m_editable = on; }
    bool GetModified() const { return m_modified; }
    void SetModified(bool on) { m_modified = on; }
    bool GetListMode() const { return m_listMode; }
    void SetListMode(bool on) { m_listMode = on; }
    bool GetSingleRowSelection() const { return m_singleRowSelection; }
    void SetSingleRowSelection(bool on) { m_singleRowSelection = on; }
    bool GetAllowDraw() const { return m_allowDraw; }
    bool IsSelectable() const { return m_selectionEnabled; }
    void EnableSelection(bool on) { m_selectionEnabled = on; }
    bool GetSortOnClick() const { return m_sortOnClick; }
    void SetSortOnClick(bool on) { m_sortOnClick = on; }
    bool GetHandleTabKey() const { return m_handleTabKey; }
    void SetHandleTabKey(bool on) { m_handleTabKey = on; }
    bool GetDoubleBuffering() const { return m_doubleBuffering; }
    void SetDoubleBuffering(bool on) { m_doubleBuffering = on; }
    bool GetAllowDragAndDrop() const { return m_allowDragAndDrop; }
    void SetAllowDragAndDrop(bool on) { m_allowDragAndDrop = on; }
    // A double click on a read-only grid calls OnCellDoubleClick instead of editing.
    bool GetDoubleClickHook() const { return m_doubleClickHook; }
    void SetDoubleClickHook(bool on) { m_doubleClickHook = on; }
    bool GetRowResize() const { return m_allowRowResize; }
    void SetRowResize(bool on) { m_allowRowResize = on; }
    bool GetColumnResize() const { return m_allowColumnResize; }
    void SetColumnResize(bool on) { m_allowColumnResize = on; }
    bool GetSortByValues() const { return m_sortByValues; }
    void SetSortByValues(bool on) { m_sortByValues = on; }
    bool GetSortAscending() const { return m_ascending; }
    int GetSortColumn() const { return m_sortColumn; }
    // The column and direction the header shows as sorted.
    void SetSortColumnShown(int col, bool ascending);

    // Text in and out (GridClipboard.cpp). The selection as text: one line per row of the
    // selected range joined by "\n", fields joined by "\t"; a selected cell gives its text, or
    // " " when that is empty, an unselected cell inside the range an empty field. None when the
    // selection is not a valid range.
    std::optional<std::string> GetSelectionText() const;
    // Writes lines ("\n") of fields ("\t") from the cell on, each field trimmed, into the
    // editable cells inside the grid; an empty field leaves its cell as it is, a final newline
    // adds no line. False, with nothing changed, when the cell is invalid or read-only or the
    // text is empty.
    bool PasteText(int row, int col, std::string_view text);
    // Empties every selected editable cell, each between -105 and -106.
    virtual void ClearSelectedCells();

    // Sorting (GridSort.cpp). SortColumn sorts the non-fixed rows by the column, by typed
    // values when that option is on, and puts the column at the front of the sort history (at
    // most four columns, newest first). The typed sort compares the column and then, once a
    // history or a secondary column exists, the history columns (or the secondary column) one
    // by one. Rows with equal keys are never exchanged.
    static constexpr int kSortHistorySize = 4;
    bool SortColumn(int col, bool ascending);
    // The rows low..high (high -1: the last row); false when the column or rows are out of
    // range or low >= high.
    bool SortRowsByText(int col, bool ascending, int low, int high = -1);
    bool SortRowsByValue(int col, bool ascending, int low, int high = -1);
    // Exchanges the two rows' cells and heights; the height limits stay where they are.
    void SwapRows(int a, int b);
    // The header shows a sort arrow: list mode, sorting on header click and a sort column.
    bool HasSortMark() const;
    void SetSecondarySortColumn(int col) { m_secondarySortColumn = col; }
    int GetSecondarySortColumn() const { return m_secondarySortColumn; }
    const std::vector<int>& GetSortHistory() const { return m_sortHistory; }
    // The owner's to call: the grid never forgets its history itself.
    void ClearSortHistory() { m_sortHistory.clear(); }

    // Column filters (GridSort.cpp). A column's filter set maps a text to 1 shown or 0 hidden;
    // a text it does not hold is shown; the filter is active when the set is not empty. The
    // value lists hold the distinct texts the owner offers in the filter dialog.
    std::map<std::string, int>& ColumnFilterSet(int col);
    bool HasActiveFilter(int col) const;
    bool HasActiveFilter() const;
    int IsValueShown(int col, const std::string& text) const;
    void ClearColumnFilters();
    // An empty value list and filter set for every column that has none yet.
    void BuildColumnValueLists();
    CSmartSortNoRepeatStringArray& ColumnValueList(int col);
    int GetColumnValueListCount() const { return static_cast<int>(m_valueLists.size()); }

    // Printing: the first row of each page when the non-fixed rows are laid on pages of the
    // given height. A row that would pass the height starts a page, unless it is the page's
    // first row (a row taller than a page gets a page of its own). Empty without rows.
    std::vector<int> GetPrintPageStarts(int pageHeight) const;

    // The part of the work that a window does, as hooks: the window recomputes its scroll bars
    // and repaints; it measures a cell with its fonts; it tells its client width.
    virtual void OnLayoutChanged() {}
    virtual GridSize MeasureCell(int row, int col) const;
    virtual int GetClientWidth() const { return 0; }
    // A notification (kGridNotify...) for the cell to the grid's owner.
    virtual void NotifyOwner(int code, int row, int col)
    {
        static_cast<void>(code);
        static_cast<void>(row);
        static_cast<void>(col);
    }

  protected:
    // The format a new cell inherits from the cell above it, and the grid font.
    virtual void NewCell(std::vector<CGridCell>& cells, int row, int col);
    // Unselects the cell and empties its text; colours, image, font, data and value stay.
    virtual void ClearCell(int row, int col);
    void SetAllowDraw(bool on) { m_allowDraw = on; }
    int TextLineHeight(bool bold) const;

  private:
    // Unselects every selected cell; the focus and the kept cells stay.
    void ClearSelection();
    static std::uint64_t SelectionKey(int row, int col)
    {
        return (std::uint64_t(std::uint32_t(col)) << 32) | std::uint32_t(row);
    }
    // A size changed by the difference; every size may have changed.
    void RowsChanged(int difference)
    {
        m_rowPrefixValid = false;
        m_totalHeight += difference;
    }
    void ColumnsChanged(int difference)
    {
        m_columnPrefixValid = false;
        m_totalWidth += difference;
    }
    void RowsRecounted();
    void ColumnsRecounted();
    std::uint16_t FontIndex(const TGridFont& font);

    Colours m_colours;
    int m_gridLines = 3;
    bool m_editable = true;
    bool m_modified = false;
    bool m_listMode = false;
    bool m_singleRowSelection = false;
    bool m_allowDraw = true;
    bool m_selectionEnabled = true;
    bool m_sortOnClick = true;
    bool m_handleTabKey = true;
    bool m_doubleBuffering = true;
    bool m_sortByValues = false;
    bool m_allowDragAndDrop = false;
    bool m_doubleClickHook = true;
    bool m_allowRowResize = true;
    bool m_allowColumnResize = true;

    int m_rowCount = 0;
    int m_fixedRowCount = 0;
    int m_columnCount = 0;
    int m_fixedColumnCount = 0;

    std::vector<int> m_rowHeights;
    std::vector<int> m_columnWidths;
    std::vector<int> m_rowMaxHeights;
    std::vector<int> m_columnMaxWidths;
    std::vector<int> m_rowMinHeights;
    std::vector<int> m_columnMinWidths;
    std::vector<int> m_secondaryColumnWidths;
    mutable std::vector<int> m_rowPrefix; // m_rowPrefix[r] = RowTop(r), count + 1 entries
    mutable std::vector<int> m_columnPrefix;
    mutable bool m_rowPrefixValid = false;
    mutable bool m_columnPrefixValid = false;
    int m_totalHeight = 0;
    int m_totalWidth = 0;

    int m_margin = 0;
    int m_defaultColumnWidth = 30;
    int m_defaultRowHeight = 10;
    int m_lineHeight = 10;
    int m_averageCharWidth = 5;
    int m_borderWidth = 2;

    std::vector<TGridFont> m_fonts; // [0] is the grid's font
    unsigned m_fontTableVersion = 0;

    std::vector<std::vector<CGridCell>> m_rows;
    std::vector<std::map<std::string, int>> m_filterSets;
    std::vector<CSmartSortNoRepeatStringArray> m_valueLists;

    CCellID m_focusCell;
    std::unordered_set<std::uint64_t> m_selected;
    std::vector<std::uint64_t> m_previousSelected;

    bool m_ascending = true;
    int m_sortColumn = -1;
    int m_secondarySortColumn = -1;
    std::vector<int> m_sortHistory; // newest first
    bool m_userResizedColumns = false;
};
