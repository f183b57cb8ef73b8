#pragma once

// The model writes a results pass needs before it writes: the orders' trip group numbers and the
// order lines' adjusted values. A document command under the step lock, so that the writing pass
// itself reads the plan it is handed and the model, and holds no lock of the search.

#include <mutex>

class CTrevantorDoc;
class TPlanSnapshot;

struct TReportPreparation
{
    // Fixes the orders of pair row `row` (-1 every pair), trip `trip` (-1 every trip) to their
    // resources, as the customer outputs ask.
    bool lockOrders = false;
    int row = -1;
    int trip = -1;
    // Numbers the trips that could share a loading, in their orders.
    bool numberGroups = false;
    // Starts the order lines' adjusted values again from their quantities and reduces what the
    // trips could not take.
    bool adjustQuantities = false;
};

// Runs what `what` asks on the plan about to be written, under the step lock, and hands back the
// outputs' lock, taken before the step lock is left: the writing pass holds it, so that no other
// preparation changes the values it writes meanwhile. While another generation writes, its end
// is awaited without holding the search. Lock order: step lock, then outputs' lock; the writing
// pass never takes the step lock.
[[nodiscard]] std::unique_lock<std::mutex> PrepareReportData(CTrevantorDoc& document,
                                                             const TPlanSnapshot& plan,
                                                             const TReportPreparation& what);

// The parts, for their callers and tests. Without trips no order is grouped.
void NumberTripGroups(const TPlanSnapshot& plan);
void ResetAdjustedValues();
