#pragma once

#include "model/Orders.h"
#include "optimiser/VehicleDay.h"

// The quantity, volume and surface an order's stop serves: the part the capacity check put on
// board when it split the order, else the order's totals.
inline void ServedAmounts(const TVehicleDay& day, const COrder& order, float (&amounts)[3])
{
    if (day.splitOrder >= 0 && day.splitOrder == order.plan.index) {
        for (int i = 0; i < 3; ++i)
            amounts[i] = day.splitAmounts[i];
        return;
    }
    const TOrderLinesHeader& header = order.lines.header;
    amounts[0] = header.totalQuantity;
    amounts[1] = header.totalVolume;
    amounts[2] = header.totalSurface;
}
