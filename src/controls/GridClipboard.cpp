// The grid's cells as plain text and back: the text of the selection that copy, cut and drag
// offer, the paste of such text at a cell, and the clearing of the selected cells. No Qt: the
// window only moves the text through the clipboard or a drag.

#include "controls/GridStore.h"

#include <algorithm>

namespace {

std::string_view TrimmedField(std::string_view text)
{
    constexpr std::string_view kBlanks = " \t\r\n\f\v";
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

} // namespace

std::optional<std::string> CGridStore::GetSelectionText() const
{
    const CCellRange range = GetSelectedCellRange();
    if (!IsValidRange(range))
        return std::nullopt;
    std::string text;
    // Most cells are short: one guess spares the regrowing of a large copy.
    const auto cells = static_cast<std::size_t>(range.maxRow - range.minRow + 1) *
                       static_cast<std::size_t>(range.maxCol - range.minCol + 1);
    text.reserve(cells * 8);
    for (int row = range.minRow; row <= range.maxRow; ++row) {
        const std::vector<CGridCell>& cellsOfRow = m_rows[static_cast<std::size_t>(row)];
        for (int col = range.minCol; col <= range.maxCol; ++col) {
            const CGridCell& cell = cellsOfRow[static_cast<std::size_t>(col)];
            if (cell.state & kGridStateSelected) {
                const std::string shown = GetItemText(row, col);
                if (shown.empty())
                    text += ' ';
                else
                    text += shown;
            }
            if (col < range.maxCol)
                text += '\t';
        }
        if (row < range.maxRow)
            text += '\n';
    }
    return text;
}

bool CGridStore::PasteText(int row, int col, std::string_view text)
{
    if (!IsValidCell(row, col) || !IsCellEditable(row, col) || text.empty())
        return false;
    int targetRow = row;
    std::size_t lineStart = 0;
    while (lineStart < text.size() && targetRow < m_rowCount) {
        std::size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string_view::npos)
            lineEnd = text.size();
        std::string_view line = text.substr(lineStart, lineEnd - lineStart);
        // An empty line inside the text is one blank field: it pastes as an empty text, as a
        // copied empty cell does.
        if (line.empty())
            line = " ";
        int targetCol = col;
        std::size_t fieldStart = 0;
        while (targetCol < m_columnCount) {
            std::size_t fieldEnd = line.find('\t', fieldStart);
            if (fieldEnd == std::string_view::npos)
                fieldEnd = line.size();
            const std::string_view field = line.substr(fieldStart, fieldEnd - fieldStart);
            // An empty field stands for a cell that was not copied: its target stays.
            if (!field.empty() && IsCellEditable(targetRow, targetCol)) {
                NotifyOwner(kGridNotifyTextChanging, targetRow, targetCol);
                SetItemText(targetRow, targetCol, std::string(TrimmedField(field)));
                SetCellModified(targetRow, targetCol);
                NotifyOwner(kGridNotifyTextChanged, targetRow, targetCol);
                if (CGridCell* cell = GetCell(targetRow, targetCol); cell != nullptr)
                    SetItemState(targetRow, targetCol, cell->state & ~kGridStateSelected);
            }
            if (fieldEnd == line.size())
                break;
            fieldStart = fieldEnd + 1;
            ++targetCol;
        }
        lineStart = lineEnd + 1;
        ++targetRow;
    }
    return true;
}

void CGridStore::ClearSelectedCells()
{
    if (!m_editable)
        return;
    // In reading order, so the owner hears of the cells as they are laid out.
    std::vector<std::uint64_t> selected(m_selected.begin(), m_selected.end());
    std::sort(selected.begin(), selected.end(), [](std::uint64_t a, std::uint64_t b) {
        const auto rowA = std::uint32_t(a);
        const auto rowB = std::uint32_t(b);
        return rowA != rowB ? rowA < rowB : (a >> 32) < (b >> 32);
    });
    for (std::uint64_t key : selected) {
        const int row = static_cast<int>(std::uint32_t(key));
        const int col = static_cast<int>(std::uint32_t(key >> 32));
        const CGridCell* cell = GetCell(row, col);
        if (cell == nullptr || (cell->state & kGridStateReadOnly))
            continue;
        NotifyOwner(kGridNotifyTextChanging, row, col);
        const bool focused = (cell->state & kGridStateFocused) != 0;
        ClearCell(row, col);
        if (focused)
            GetCell(row, col)->state |= kGridStateFocused;
        SetCellModified(row, col);
        NotifyOwner(kGridNotifyTextChanged, row, col);
    }
}
