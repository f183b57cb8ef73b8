#pragma once

// The lorry-driver pairs of the published plan as the stop-level outputs walk them.

#include <functional>

class CLorryDriver;
class CTrevantorDoc;
class TPlanSnapshot;

// More than one trip, or one trip of more than two stops.
bool PairHasWork(const TPlanSnapshot& plan, int row);
// False when the pair at `row` has no trip, or only one trip of at most two stops while vehicles
// return to their base: nothing of it is worth sending to a driver.
bool PairHasOutputWork(const TPlanSnapshot& plan, int row);

// Calls `visit` for every pair of the program-wide list, in row order, with the document's current
// plan and the pair's row in it; pairs without output work are skipped. Nothing without a plan.
void ForEachOutputPair(
    CTrevantorDoc& document,
    const std::function<void(CLorryDriver& pair, const TPlanSnapshot& plan, int row)>& visit);
