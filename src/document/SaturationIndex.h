#pragma once

#include <string>

// The company's saturation-index file: "<alias>/Configuration/<alias>_IS.ini" under the program
// folder, found whatever its letter case. The timer and the computation read this one file.
std::string SaturationIndexFile();

// The saturation check's rule: the best cost `cost` counts as settled against the one of the last
// check, `lastCost`, when it fell by no more than `changePercent` per cent of it.
inline bool IsSaturationSettled(float lastCost, float cost, float changePercent)
{
    return lastCost > cost && changePercent >= (1.0f - cost / lastCost) * 100.0f;
}
