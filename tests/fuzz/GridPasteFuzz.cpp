// Text pasted or dropped on the grid (the clipboard and drags bring it from any program): the
// first byte picks the anchor cell and which cells are read-only. Whatever the text, a refused
// paste changes nothing, a read-only cell is never written, no written text keeps blanks at its
// ends, and the grid's shape stays; the grid's own copy of the result pastes back unchanged.

#include "FuzzSupport.h"
#include "controls/GridStore.h"

#include <string>
#include <vector>

namespace {

constexpr int kRows = 6;
constexpr int kColumns = 5;

std::vector<std::string> Texts(const CGridStore& store)
{
    std::vector<std::string> texts;
    for (int row = 0; row < store.GetRowCount(); ++row)
        for (int col = 0; col < store.GetColumnCount(); ++col)
            texts.push_back(store.GetItemText(row, col));
    return texts;
}

bool HasOuterBlank(const std::string& text)
{
    constexpr std::string_view kBlanks = " \t\r\n\f\v";
    return !text.empty() && (kBlanks.find(text.front()) != std::string_view::npos ||
                             kBlanks.find(text.back()) != std::string_view::npos);
}

} // namespace

TRV_FUZZ_TARGET(grid_paste)
{
    std::string_view text = trv::fuzz::AsText(data, size);
    const unsigned selector = trv::fuzz::TakeSelector(text);
    CGridStore store;
    store.SetColumnCount(kColumns);
    store.SetRowCount(kRows);
    for (int row = 0; row < kRows; ++row)
        for (int col = 0; col < kColumns; ++col)
            store.SetItemText(row, col, "o");
    // Bit 7: a read-only cell at (2,2); the rest: the anchor, some of them outside the grid.
    if (selector & 0x80)
        store.SetItemState(2, 2, kGridStateReadOnly);
    const int anchor = static_cast<int>(selector & 0x7F);
    const int row = anchor / 8 - 1;
    const int col = anchor % 8 - 1;

    const std::vector<std::string> before = Texts(store);
    const bool pasted = store.PasteText(row, col, text);
    const std::vector<std::string> after = Texts(store);
    TRV_FUZZ_CHECK(store.GetRowCount() == kRows && store.GetColumnCount() == kColumns);
    if (!pasted) {
        trv::fuzz::Outcome("refused");
        TRV_FUZZ_CHECK(after == before);
        TRV_FUZZ_CHECK(!store.GetModified());
        return 0;
    }
    trv::fuzz::Outcome("pasted");
    TRV_FUZZ_CHECK(store.GetItemText(2, 2) == "o" || !(selector & 0x80));
    for (std::size_t i = 0; i < after.size(); ++i) {
        const int cellRow = static_cast<int>(i) / kColumns;
        const int cellCol = static_cast<int>(i) % kColumns;
        // Nothing above or left of the anchor is written.
        if (cellRow < row || cellCol < col)
            TRV_FUZZ_CHECK(after[i] == before[i]);
        TRV_FUZZ_CHECK(!HasOuterBlank(after[i]));
    }

    // The grid's own copy of the written cells pastes back onto them unchanged.
    store.SetSelectedRange(CCellRange{row, col, kRows - 1, kColumns - 1});
    const std::optional<std::string> copied = store.GetSelectionText();
    TRV_FUZZ_CHECK(copied.has_value());
    store.ResetSelectedRange();
    store.PasteText(row, col, *copied);
    TRV_FUZZ_CHECK(Texts(store) == after);
    return 0;
}
