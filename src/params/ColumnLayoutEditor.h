#pragma once

#include "params/VarsShowed.h"

#include <cstdint>
#include <string>
#include <vector>

class CTrevantorVariables;

// The editing of the customizable dialogs' columns: one options model (TVarsShowed) per dialog,
// shown as rows by position, each with a check, moved and restored as a whole.

// A column's state in an options model.
enum TColumnState : uint16_t
{
    kColumnHidden = 0,
    // Always shown: its check cannot change.
    kColumnLocked = 1,
    kColumnShown = 2,
    // Hidden, and the column the scheduled-resources list groups its rows by.
    kColumnGroupBy = 3,
};

enum class TColumnMove
{
    top,
    up,
    down,
    bottom,
};

// The columns by position: row r holds the column at position r + 1. Columns without a
// position in 1..count are left out.
std::vector<int> ColumnRowsByPosition(const TVarsShowed& options);

// The last row of an always-shown column, -1 when none.
int LastLockedRow(const TVarsShowed& options, const std::vector<int>& rows);

// The checks of the rows into the states: a checked row is shown (locked stays locked), an
// unchecked one hidden, or the group-by column when its key is `groupByKey`.
void ApplyColumnChecks(TVarsShowed& options, const std::vector<int>& rows,
                       const std::vector<bool>& checked, const std::string& groupByKey);

// A click on a column's check: a hidden column checked is shown, a shown one unchecked hidden.
void ToggleColumnCheck(TVarsShowed& options, int column, bool checked);

// Moves the column of `row`; positions stay a permutation of 1..count and always-shown columns
// above the others stay there. The new row of the moved column, -1 when nothing moved.
int MoveColumn(TVarsShowed& options, int row, TColumnMove move);

// The columns in state 1 or 2.
int ShownColumnCount(const TVarsShowed& options);

// Same columns: count, then every caption, explanation, key, state, position and width.
bool SameColumns(const TVarsShowed& left, const TVarsShowed& right);

// One customizable dialog as the column page found it.
struct TInitialVarsShowed
{
    TVarsShowed columns;
    bool defaultsUsed = false;
    // The uses-defaults flag as the page found it, which Cancel gives back.
    bool openedDefaultsUsed = false;
    // Set by the defaults buttons, cleared by the undo buttons, set by a save that changed it.
    bool touched = false;
};

// Every customizable dialog's columns as the page opened, what the page did to each since, and
// the page's store of them.
class CColumnLayoutSnapshot
{
  public:
    // Every dialog's columns read again from the saved layouts, then copied.
    void Take(CTrevantorVariables& catalogue);
    // Every dialog's columns, uses-defaults flag and the group-by key as they were taken.
    void Restore(CTrevantorVariables& catalogue) const;
    // The dialog's columns read again from the saved layout (undo) or the built-in one (defaults).
    void Reload(CTrevantorVariables& catalogue, int dialog, bool builtIn);
    // Writes every dialog's layout and "<n>_DEFAULT" flag into the columns file; a dialog
    // changed since it was taken loses its uses-defaults flag unless the defaults button set it.
    void Store(CTrevantorVariables& catalogue);
    // The grid bits a store calls for: every entity grid, plus the columns of the orders',
    // resources' and warehouses' grids when their dialog was touched or uses its defaults.
    unsigned RefreshMask() const;

    int GetCount() const { return static_cast<int>(m_dialogs.size()); }
    const TInitialVarsShowed& Initial(int dialog) const { return m_dialogs[dialog]; }

  private:
    std::vector<TInitialVarsShowed> m_dialogs;
    std::string m_groupByKey;
};

// The first of `dialogs` (in that order) with fewer than two shown columns, -1 when none.
int FirstDialogWithTooFewColumns(CTrevantorVariables& catalogue, const std::vector<int>& dialogs);
