// Sorting the grid's rows by a column, by text or by the cells' typed values with the history of
// the last sorted columns, the per-column filter sets and value lists, and the pages a print
// lays the rows on.

#include "controls/GridStore.h"

#include <algorithm>
#include <utility>

namespace {

// The quicksort both sorts share, over rows low..high whose keys the caller keeps in step with
// the rows: `compare(a, b)` compares the keys of two rows (negative, zero, positive), `pivot`
// copies a row's key aside and `compareToPivot(row, pivot)` compares with it, `swap` exchanges
// two rows and their keys. Equal keys are never exchanged. The smaller part is sorted first by
// recursion and the larger one by the loop, so an unlucky pivot costs no deep stack.
template <typename Keys> void QuickSortRows(Keys& keys, bool ascending, int low, int high)
{
    while (low < high) {
        const auto pivot = keys.Pivot((low + high) / 2);
        int lo = low;
        int hi = high;
        while (lo <= hi) {
            if (ascending) {
                while (lo < high && keys.CompareToPivot(lo, pivot) < 0)
                    ++lo;
                while (hi > low && keys.CompareToPivot(hi, pivot) > 0)
                    --hi;
            } else {
                while (lo < high && keys.CompareToPivot(lo, pivot) > 0)
                    ++lo;
                while (hi > low && keys.CompareToPivot(hi, pivot) < 0)
                    --hi;
            }
            if (lo <= hi) {
                if (keys.Compare(lo, hi) != 0)
                    keys.Swap(lo, hi);
                ++lo;
                --hi;
            }
        }
        // low..hi and lo..high remain.
        if (hi - low < high - lo) {
            if (low < hi)
                QuickSortRows(keys, ascending, low, hi);
            low = lo;
        } else {
            if (lo < high)
                QuickSortRows(keys, ascending, lo, high);
            high = hi;
        }
    }
}

const trv::Variant kEmptyValue;

// The rows low..high of a sort, high -1 standing for the last row; false when the column or the
// rows lie outside the grid or there is less than two rows to sort.
bool SortBounds(const CGridStore& store, int col, int low, int& high)
{
    if (high == -1)
        high = store.GetRowCount() - 1;
    return col >= 0 && col < store.GetColumnCount() && low >= 0 && high < store.GetRowCount() &&
           low < high;
}

} // namespace

bool CGridStore::HasSortMark() const
{
    return m_listMode && m_sortOnClick && m_sortColumn >= 0;
}

void CGridStore::SwapRows(int a, int b)
{
    if (a == b || !IsValidCell(a, 0) || !IsValidCell(b, 0))
        return;
    const auto first = static_cast<std::size_t>(a);
    const auto second = static_cast<std::size_t>(b);
    // The rows' cell vectors trade their buffers: no cell moves in memory.
    std::swap(m_rows[first], m_rows[second]);
    std::swap(m_rowHeights[first], m_rowHeights[second]);
    m_rowPrefixValid = false;
}

bool CGridStore::SortColumn(int col, bool ascending)
{
    ResetSelectedRange();
    const int firstRow = m_fixedRowCount;
    const bool sorted = m_sortByValues ? SortRowsByValue(col, ascending, firstRow, -1)
                                       : SortRowsByText(col, ascending, firstRow, -1);
    // Only a column of the grid can order later sorts.
    if (col >= 0 && col < m_columnCount) {
        m_sortHistory.insert(m_sortHistory.begin(), col);
        if (m_sortHistory.size() > kSortHistorySize)
            m_sortHistory.resize(kSortHistorySize);
    }
    return sorted;
}

bool CGridStore::SortRowsByText(int col, bool ascending, int low, int high)
{
    if (!SortBounds(*this, col, low, high))
        return false;
    // The texts are read once: a row's text may be made by a derived grid.
    struct TextKeys
    {
        CGridStore& store;
        std::vector<std::string> texts; // indexed by row - low
        int low;
        const std::string& At(int row) const { return texts[static_cast<std::size_t>(row - low)]; }
        std::string Pivot(int row) const { return At(row); }
        int CompareToPivot(int row, const std::string& pivot) const
        {
            return At(row).compare(pivot);
        }
        int Compare(int a, int b) const { return At(a).compare(At(b)); }
        void Swap(int a, int b)
        {
            std::swap(texts[static_cast<std::size_t>(a - low)],
                      texts[static_cast<std::size_t>(b - low)]);
            store.SwapRows(a, b);
        }
    };
    TextKeys keys{*this, {}, low};
    keys.texts.reserve(static_cast<std::size_t>(high - low + 1));
    for (int row = low; row <= high; ++row)
        keys.texts.push_back(GetItemText(row, col));
    QuickSortRows(keys, ascending, low, high);
    return true;
}

bool CGridStore::SortRowsByValue(int col, bool ascending, int low, int high)
{
    if (!SortBounds(*this, col, low, high))
        return false;
    // The columns compared in turn: the sorted one, then the history (newest first) or, without
    // a history, the secondary column.
    std::vector<int> columns{col};
    if (!m_sortHistory.empty())
        columns.insert(columns.end(), m_sortHistory.begin(), m_sortHistory.end());
    else if (m_secondarySortColumn >= 0)
        columns.push_back(m_secondarySortColumn);
    // Each row's values, one after the other: the cells stay where they are in memory while
    // the rows trade places, so the pointers hold for the whole sort.
    struct ValueKeys
    {
        CGridStore& store;
        std::vector<const trv::Variant*> values; // width per row, row - low
        std::size_t width;
        int low;
        const trv::Variant* const* At(int row) const
        {
            return values.data() + static_cast<std::size_t>(row - low) * width;
        }
        std::vector<const trv::Variant*> Pivot(int row) const { return {At(row), At(row) + width}; }
        int CompareKeys(const trv::Variant* const* a, const trv::Variant* const* b) const
        {
            for (std::size_t i = 0; i < width; ++i)
                if (const int order = CompareVariants(*a[i], *b[i]); order != 0)
                    return order;
            return 0;
        }
        int CompareToPivot(int row, const std::vector<const trv::Variant*>& pivot) const
        {
            return CompareKeys(At(row), pivot.data());
        }
        int Compare(int a, int b) const { return CompareKeys(At(a), At(b)); }
        void Swap(int a, int b)
        {
            const trv::Variant** data = values.data();
            const std::size_t first = static_cast<std::size_t>(a - low) * width;
            const std::size_t second = static_cast<std::size_t>(b - low) * width;
            std::swap_ranges(data + first, data + first + width, data + second);
            store.SwapRows(a, b);
        }
    };
    ValueKeys keys{*this, {}, columns.size(), low};
    keys.values.reserve(static_cast<std::size_t>(high - low + 1) * columns.size());
    for (int row = low; row <= high; ++row)
        for (int column : columns) {
            const CGridCell* cell = GetCell(row, column);
            keys.values.push_back(cell != nullptr ? &cell->value : &kEmptyValue);
        }
    QuickSortRows(keys, ascending, low, high);
    return true;
}

// Filters --------------------------------------------------------------------------------------

std::map<std::string, int>& CGridStore::ColumnFilterSet(int col)
{
    if (col >= static_cast<int>(m_filterSets.size()))
        m_filterSets.resize(static_cast<std::size_t>(col) + 1);
    return m_filterSets[static_cast<std::size_t>(std::max(col, 0))];
}

bool CGridStore::HasActiveFilter(int col) const
{
    return col >= 0 && col < static_cast<int>(m_filterSets.size()) &&
           !m_filterSets[static_cast<std::size_t>(col)].empty();
}

bool CGridStore::HasActiveFilter() const
{
    return std::any_of(m_filterSets.begin(), m_filterSets.end(),
                       [](const std::map<std::string, int>& set) { return !set.empty(); });
}

int CGridStore::IsValueShown(int col, const std::string& text) const
{
    if (col < 0 || col >= static_cast<int>(m_filterSets.size()))
        return 1;
    const std::map<std::string, int>& set = m_filterSets[static_cast<std::size_t>(col)];
    const auto found = set.find(text);
    return found != set.end() ? found->second : 1;
}

void CGridStore::ClearColumnFilters()
{
    for (std::map<std::string, int>& set : m_filterSets)
        set.clear();
}

void CGridStore::BuildColumnValueLists()
{
    if (m_valueLists.size() < static_cast<std::size_t>(m_columnCount))
        m_valueLists.resize(static_cast<std::size_t>(m_columnCount));
    if (m_filterSets.size() < static_cast<std::size_t>(m_columnCount))
        m_filterSets.resize(static_cast<std::size_t>(m_columnCount));
}

CSmartSortNoRepeatStringArray& CGridStore::ColumnValueList(int col)
{
    if (col >= static_cast<int>(m_valueLists.size()))
        m_valueLists.resize(static_cast<std::size_t>(col) + 1);
    return m_valueLists[static_cast<std::size_t>(std::max(col, 0))];
}

// Printing -------------------------------------------------------------------------------------

std::vector<int> CGridStore::GetPrintPageStarts(int pageHeight) const
{
    std::vector<int> starts;
    int used = 0;
    for (int row = m_fixedRowCount; row < m_rowCount; ++row) {
        const int height = m_rowHeights[static_cast<std::size_t>(row)];
        if (starts.empty() || (used > 0 && used + height > pageHeight)) {
            starts.push_back(row);
            used = 0;
        }
        used += height;
    }
    return starts;
}
