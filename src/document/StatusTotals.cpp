/*
 * Turns an incumbent's raw totals into display strings, taking the cost and time formats from the
 * shared catalogue and fixing the kilometres' format here.
 */
#include "document/StatusTotals.h"

#include "KLV/Utils.h"
#include "params/TrevantorVariables.h"

#include <cstdio>

TStatusTotals FormatStatusTotals(float cost, float km, int lateMinutes, int extraMinutes)
{
    const CTrevantorVariables& catalogue = TrevantorVariables();
    TStatusTotals shown;
    shown.totalCost = catalogue.m_numberFormat2.FormatWithLeadingZero(cost);
    // A format without decimals writes nothing for a zero cost.
    if (shown.totalCost.empty())
        shown.totalCost = "0";
    char kmText[64];
    // The largest float has 39 digits before the point, so 64 characters hold its sign and
    // decimals too.
    std::snprintf(kmText, sizeof kmText, "%.02f", static_cast<double>(km));
    shown.totalKm = kmText;
    shown.totalLateTime = FormatTimeOfDay(lateMinutes, catalogue.m_strTimeOfDayFormat);
    shown.extraWorkingTime = FormatTimeOfDay(extraMinutes, catalogue.m_strTimeOfDayFormat);
    return shown;
}
