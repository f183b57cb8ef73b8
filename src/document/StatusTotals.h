#pragma once

#include "document/DocumentRunViews.h"

// The status bar's totals of an incumbent as shown: the cost in the catalogue's second number
// format, the kilometres with two decimals and the minutes in its time-of-day format (hours go
// past 24 rather than wrap).
TStatusTotals FormatStatusTotals(float cost, float km, int lateMinutes, int extraMinutes);
