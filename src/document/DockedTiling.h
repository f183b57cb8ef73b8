#pragma once

#include "document/DocumentRunViews.h"

#include <vector>

// The tiles of `count` docked dialogs in `area`, by dialog: up to three stack in one column,
// more make count - 2 columns. The last dialog takes the bottom-right tile and earlier ones stack
// upwards; a full column moves the rest one column to the left, the rows divided again among
// the dialogs left.
std::vector<TWindowRect> DockedTiles(const TWindowRect& area, int count);
