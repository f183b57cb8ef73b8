#pragma once

#include "model/Orders.h"
#include "optimiser/PlanningProblem.h"
#include "optimiser/VehicleDay.h"

struct TCheckScope;

// Whether order, admitted to the vehicle's trip, fits it: 0 no (a new trip), 1 yes, 2 on the
// platform's upper level, 3 only without the lead-compartment preference. A fitting order's
// lines stay on board; freeCapacity is what the vehicle has left. A splittable order that does
// not fit whole goes on board in part, the rest becoming its piece in the split-order list.
int FitsInVehicle(TCheckScope& scope, const COrder& order, float& freeCapacity);
// The capacity check on the quantities alone, before any loading is tried.
bool FitsByQuantities(const TCheckScope& scope, const COrder& order);

// The quantity, volume and surface an order's stop serves: the part the capacity check put on
// board when it split the order, else the order's totals: a listed order's from its picture, a
// split piece's from its own lines.
inline void ServedAmounts(const TVehicleDay& day, const COrder& order, const TProblemOrder& picture,
                          float (&amounts)[3])
{
    if (day.splitOrder >= 0 && day.splitOrder == order.plan.index) {
        for (int i = 0; i < 3; ++i)
            amounts[i] = day.splitAmounts[i];
        return;
    }
    if (IsListed(picture, order)) {
        amounts[0] = picture.quantity;
        amounts[1] = picture.volume;
        amounts[2] = picture.surface;
        return;
    }
    const TOrderLinesHeader& header = order.lines.header;
    amounts[0] = header.totalQuantity;
    amounts[1] = header.totalVolume;
    amounts[2] = header.totalSurface;
}
