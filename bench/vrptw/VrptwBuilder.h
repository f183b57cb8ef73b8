#pragma once

// Puts a benchmark instance into the program's model and runs the planning engine on it: no
// solving, costing or travel of the runner's own.

#include "VrptwChecker.h"
#include "VrptwInstance.h"
#include "VrptwRun.h"

#include <string>
#include <vector>

namespace vrptw {

// Engine minutes are hundredths of the instance's time unit: travel, windows and service alike.
inline constexpr double kMinutesPerTimeUnit = 100.0;

// The instance's distance and the engine's minutes of one leg: the exact distance in hundredths,
// rounded up, so a plan on time in the engine is on time by the exact rule.
int LegMinutes(double distance);
// A customer's latest start in engine minutes: its due date, and early enough to serve and be
// back at the depot by the depot's due date.
int LatestStartMinutes(const VrptwInstance& instance, int customer);

// The folder of the runner's parameters file, profile and penalty table.
std::string ConfigurationFolder();

// The program-wide collections filled from the instance: parameters from the runner's files,
// one order per customer, one lorry-driver pair per vehicle, a warehouse at the depot, the
// planning nodes and one class matrix. Throws std::runtime_error when the model refuses it.
void BuildModel(const VrptwInstance& instance);
// Whether the class matrix still holds the cells BuildModel put there.
bool MatrixCellsKept(const VrptwInstance& instance);

// Builds the model, runs the engine for the options' time or generations and reads the best
// plan's routes and figures.
PlannedRoutes PlanWithEngine(const VrptwInstance& instance, const RunOptions& options);

} // namespace vrptw
