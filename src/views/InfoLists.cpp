/*
 * Refills a list in place, in an order that matters: selection and scroll are noted first, rows
 * are overwritten, the surplus goes, and only then are groups and sorting applied. Sorting can
 * move rows, so the selection is found again afterwards by row data.
 */
#include "views/InfoLists.h"

#include "controls/GeneralListCtrl.h"

#include <QScrollBar>

#include <vector>

void ApplyInfoRows(CGeneralListCtrl& list, const info_rows::TInfoSnapshot& snapshot)
{
    const int selectedRow = list.GetFirstSelectedRow();
    const int selectedData =
        selectedRow >= 0 && selectedRow < list.GetItemCount() ? list.GetRowData(selectedRow) : -1;
    const int scroll = list.verticalScrollBar()->value();

    // A failed rename means the list lacks the group, so it is added.
    for (const info_rows::TInfoGroup& group : snapshot.groups)
        if (!list.RenameGroup(group.id, group.title))
            list.AddGroup(group.id, group.title);
    list.ResetFillCursor();
    std::vector<int> groups;
    groups.reserve(snapshot.rows.size());
    for (const info_rows::TInfoRow& source : snapshot.rows) {
        const int row = list.FillRowFromArray(source.texts, source.textColor,
                                              static_cast<ColorRef>(source.backColor),
                                              source.image < 0 ? 0 : source.image);
        if (row < 0)
            continue;
        list.SetRowData(row, source.rowData);
        // The fill may skip positions: if row 4 comes when three entries exist, entry 3 becomes
        // -1, meaning no group.
        if (row >= static_cast<int>(groups.size()))
            groups.resize(row + 1, -1);
        groups[row] = source.group;
        list.SetRowTip(row, source.tooltip);
        for (size_t column = 0; column < source.texts.size(); ++column) {
            const bool numeric = column < source.numeric.size() && source.numeric[column] &&
                                 column < source.values.size();
            // Numbers are stored as numbers so that 9 sorts before 10, which as text it would not.
            list.SetRowValue(row, static_cast<int>(column),
                             numeric ? trv::Variant(static_cast<double>(source.values[column]))
                                     : trv::Variant(source.texts[column]));
        }
    }
    list.DeleteRowsFrom();
    list.SetRowGroups(0, groups);
    list.ClearGroupRanges();
    for (const auto& [first, last] : snapshot.sortRanges) {
        TPosiciones_Ordenar& range = list.NewGroupRange();
        range.first = first;
        range.last = last;
    }
    if (list.IsSortingOn())
        list.Resort();

    if (selectedData >= 0)
        for (int row = 0; row < list.GetItemCount(); ++row)
            if (list.GetRowData(row) == selectedData) {
                list.SelectOnlyRow(row);
                break;
            }
    // Restored last, because selecting a row may scroll the list.
    list.verticalScrollBar()->setValue(scroll);
}
