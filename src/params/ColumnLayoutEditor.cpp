/*
 * Edits the column layouts of the dialogs: which columns are shown, in which order, and whether
 * the built-in defaults apply. A layout keeps a position from 1 upwards per column, while the
 * editing functions work on rows, a list of column indexes sorted by that position. Changes go
 * straight into the catalogue's options. The snapshot must therefore be taken before editing
 * starts; afterwards Restore puts the old layouts back, or Store compares with them and writes the
 * result.
 */
#include "params/ColumnLayoutEditor.h"

#include "params/TrevantorVariables.h"

#include <algorithm>

namespace {

bool IsLocked(const TVarsShowed& options, int column)
{
    return options.states[column] == kColumnLocked;
}

// Whether the always-shown columns come first in the rows.
bool LockedOnTop(const TVarsShowed& options, const std::vector<int>& rows)
{
    // Past the first column that is not locked, no locked one may follow. Locked, locked, shown
    // passes and shown, locked fails; an empty list passes.
    const auto firstUnlocked = std::find_if(
        rows.begin(), rows.end(), [&options](int column) { return !IsLocked(options, column); });
    return std::none_of(firstUnlocked, rows.end(),
                        [&options](int column) { return IsLocked(options, column); });
}

// The rows after the move, or the rows unchanged when the move does nothing.
std::vector<int> MovedRows(const TVarsShowed& options, std::vector<int> rows, int row,
                           TColumnMove move)
{
    const int last = static_cast<int>(rows.size()) - 1;
    // Needs a valid row, which MoveColumn checks beforehand; the iterators below would otherwise
    // leave the vector.
    const auto at = rows.begin() + row;
    switch (move) {
    case TColumnMove::up:
        if (row > 0)
            std::iter_swap(at, at - 1);
        break;
    case TColumnMove::down:
        if (row < last)
            std::iter_swap(at, at + 1);
        break;
    case TColumnMove::bottom:
        // Rotating keeps the other rows in their order: {4, 7, 2, 9} with row 1 becomes {4, 2, 9,
        // 7}.
        std::rotate(at, at + 1, rows.end());
        break;
    case TColumnMove::top: {
        // The first place below the always-shown rows.
        const int target = LastLockedRow(options, rows) + 1;
        // With rows 0 and 1 locked the target is 2, so row 4 moves to 2 and the rows 2 and 3 slide
        // down one. A row at or above the target stays where it is.
        if (row > target)
            std::rotate(rows.begin() + target, at, at + 1);
        break;
    }
    }
    return rows;
}

} // namespace

std::vector<int> ColumnRowsByPosition(const TVarsShowed& options)
{
    const int count = options.GetCount();
    std::vector<int> rows;
    for (int column = 0; column < count; ++column) {
        // Columns with position 0 or one above the column count get no row, so the result can be
        // shorter than the column count.
        const unsigned position = options.order[column];
        if (position >= 1 && position <= static_cast<unsigned>(count))
            rows.push_back(column);
    }
    // The stable sort settles equal positions by column index. Positions {3, 0, 1, 3} give the
    // rows {2, 0, 3}.
    std::stable_sort(rows.begin(), rows.end(),
                     [&options](int a, int b) { return options.order[a] < options.order[b]; });
    return rows;
}

int LastLockedRow(const TVarsShowed& options, const std::vector<int>& rows)
{
    // With no locked row the result is -1, which makes row 0 the target of a move to the top.
    int last = -1;
    for (int row = 0; row < static_cast<int>(rows.size()); ++row)
        if (IsLocked(options, rows[row]))
            last = row;
    return last;
}

void ApplyColumnChecks(TVarsShowed& options, const std::vector<int>& rows,
                       const std::vector<bool>& checked, const std::string& groupByKey)
{
    // The shorter list decides, so rows without a check value keep their state.
    const std::size_t count = std::min(rows.size(), checked.size());
    for (std::size_t row = 0; row < count; ++row) {
        const int column = rows[row];
        if (IsLocked(options, column))
            continue;
        // A check wins over grouping: the group-by column gets its special state only while
        // unchecked, and an empty key matches no column.
        if (checked[row])
            options.states[column] = kColumnShown;
        else if (!groupByKey.empty() && options.keyNames[column] == groupByKey)
            options.states[column] = kColumnGroupBy;
        else
            options.states[column] = kColumnHidden;
    }
}

// Switches only between hidden and shown. Locked and group-by columns keep their state whatever
// the check says, and an index out of range does nothing.
void ToggleColumnCheck(TVarsShowed& options, int column, bool checked)
{
    if (column < 0 || column >= options.GetCount())
        return;
    uint16_t& state = options.states[column];
    if (checked && state == kColumnHidden)
        state = kColumnShown;
    else if (!checked && state == kColumnShown)
        state = kColumnHidden;
}

// Returns the row where the column ends up, or -1 when nothing was changed, so the caller can keep
// its selection on the moved column.
int MoveColumn(TVarsShowed& options, int row, TColumnMove move)
{
    const std::vector<int> rows = ColumnRowsByPosition(options);
    if (row < 0 || row >= static_cast<int>(rows.size()))
        return -1;
    // The move is tried on a copy, so a refused one leaves the options untouched. If locked
    // columns were already mixed with others, the order rule is not enforced.
    const std::vector<int> moved = MovedRows(options, rows, row, move);
    // A move never takes a column above the always-shown ones, nor one of them below another.
    if (moved == rows || (LockedOnTop(options, rows) && !LockedOnTop(options, moved)))
        return -1;
    // All rows are numbered anew from 1, which also removes gaps and repeats: positions 1, 3, 3
    // become 1, 2, 3. Columns without a row keep their position.
    for (int place = 0; place < static_cast<int>(moved.size()); ++place)
        options.order[moved[place]] = static_cast<unsigned>(place + 1);
    return static_cast<int>(std::find(moved.begin(), moved.end(), rows[row]) - moved.begin());
}

// Locked columns count as shown; hidden and group-by ones do not.
int ShownColumnCount(const TVarsShowed& options)
{
    int shown = 0;
    for (int column = 0; column < options.GetCount(); ++column)
        shown += options.states[column] == kColumnLocked || options.states[column] == kColumnShown;
    return shown;
}

// Store uses this to detect an edit, so a layout property not compared here would not mark a
// dialog as changed.
bool SameColumns(const TVarsShowed& left, const TVarsShowed& right)
{
    if (left.GetCount() != right.GetCount())
        return false;
    for (int column = 0; column < left.GetCount(); ++column) {
        if (left.captions[column] != right.captions[column] ||
            left.explanations[column] != right.explanations[column] ||
            left.keyNames[column] != right.keyNames[column] ||
            left.states[column] != right.states[column] ||
            left.order[column] != right.order[column] ||
            left.widths[column] != right.widths[column])
            return false;
    }
    return true;
}

// ---- The snapshot
// ---------------------------------------------------------------------------------

void CColumnLayoutSnapshot::Take(CTrevantorVariables& catalogue)
{
    m_dialogs.clear();
    for (int dialog = 0; dialog < kDialogCount; ++dialog) {
        TVarsShowed* options = catalogue.GetDialogOptions(dialog);
        const TTrevantorVariablesShowed* columns = catalogue.GetDialogColumns(dialog);
        // Stopping rather than skipping keeps the index in m_dialogs equal to the dialog number,
        // on which the other methods rely.
        if (options == nullptr || columns == nullptr)
            break;
        // The options are built before they are copied, so the snapshot holds the freshly built
        // layout.
        catalogue.BuildColumnOptions(dialog, false);
        const bool defaultsUsed = columns->m_bDefaultsUsed != 0;
        m_dialogs.push_back({*options, defaultsUsed, defaultsUsed, false});
    }
    m_groupByKey = catalogue.m_strGroupByKey;
}

void CColumnLayoutSnapshot::Restore(CTrevantorVariables& catalogue) const
{
    for (int dialog = 0; dialog < GetCount(); ++dialog) {
        *catalogue.GetDialogOptions(dialog) = m_dialogs[dialog].columns;
        // The flag as it was on opening is used, because Reload and Store may have changed the
        // current one since.
        catalogue.GetDialogColumns(dialog)->m_bDefaultsUsed = m_dialogs[dialog].openedDefaultsUsed;
    }
    catalogue.m_strGroupByKey = m_groupByKey;
}

// The saved columns are not replaced, so Store still compares with the layout from Take and
// Restore can still undo the reload.
void CColumnLayoutSnapshot::Reload(CTrevantorVariables& catalogue, int dialog, bool builtIn)
{
    if (dialog < 0 || dialog >= GetCount())
        return;
    catalogue.BuildColumnOptions(dialog, builtIn);
    TInitialVarsShowed& initial = m_dialogs[dialog];
    initial.defaultsUsed = catalogue.GetDialogColumns(dialog)->m_bDefaultsUsed != 0;
    // Marking a built-in layout as touched stops Store from taking its difference from the
    // snapshot for a change by hand and dropping the defaults flag.
    initial.touched = builtIn;
}

void CColumnLayoutSnapshot::Store(CTrevantorVariables& catalogue)
{
    for (int dialog = 0; dialog < GetCount(); ++dialog) {
        TInitialVarsShowed& initial = m_dialogs[dialog];
        if (!SameColumns(*catalogue.GetDialogOptions(dialog), initial.columns)) {
            // A change by hand of a built-in layout is a layout of the user's own.
            if (initial.defaultsUsed && !initial.touched)
                initial.defaultsUsed = false;
            initial.touched = true;
        }
        // The flag goes into the catalogue before the dialog's layout is rewritten; the flags of
        // all dialogs are written once, after the loop.
        catalogue.GetDialogColumns(dialog)->m_bDefaultsUsed = initial.defaultsUsed ? 1 : 0;
        catalogue.RewriteDialogLayout(dialog);
    }
    catalogue.WriteDefaultFlags();
}

// Store sets the touched marks for edited layouts, so the mask reflects those edits only when
// asked for after it.
unsigned CColumnLayoutSnapshot::RefreshMask() const
{
    constexpr struct
    {
        int dialog;
        unsigned bit;
    } kColumnBits[] = {{DIALOG_ORDERS, 0x10}, {DIALOG_RESOURCES, 0x20}, {DIALOG_WAREHOUSES, 0x40}};
    // The three low bits are set in every case. If only the resources dialog is touched and no
    // dialog uses defaults, the result is 7 | 0x20 = 0x27.
    unsigned mask = 7;
    for (const auto& entry : kColumnBits) {
        if (entry.dialog < GetCount() &&
            (m_dialogs[entry.dialog].touched || m_dialogs[entry.dialog].defaultsUsed))
            mask |= entry.bit;
    }
    return mask;
}

// Gives the first dialog in the caller's order with fewer than two shown columns, or -1 if there
// is none. Dialogs without options are passed over.
int FirstDialogWithTooFewColumns(CTrevantorVariables& catalogue, const std::vector<int>& dialogs)
{
    for (int dialog : dialogs) {
        const TVarsShowed* options = catalogue.GetDialogOptions(dialog);
        if (options != nullptr && ShownColumnCount(*options) < 2)
            return dialog;
    }
    return -1;
}
