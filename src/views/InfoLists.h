#pragma once

#include "views/InfoRows.h"

class CGeneralListCtrl;

// Writes a snapshot over the list's present rows and deletes the surplus; groups are reused by
// identifier, then the user's sort is applied again and the selected row (by its row data) and
// the scroll position are given back, so a refill every few seconds loses the planner nothing.
void ApplyInfoRows(CGeneralListCtrl& list, const info_rows::TInfoSnapshot& snapshot);
