#pragma once

// Puts a benchmark instance into the program's model and runs the planning engine on it: no
// solving, costing or travel of the runner's own.

#include "VrptwChecker.h"
#include "VrptwInstance.h"
#include "VrptwRun.h"

#include <chrono>
#include <string>
#include <vector>

namespace vrptw {

// Engine minutes are hundredths of the instance's time unit: travel, windows and service alike.
inline constexpr double kMinutesPerTimeUnit = 100.0;

// The instance's distance and the engine's minutes of one leg: the exact distance in hundredths,
// rounded up, so a plan on time in the engine is on time by the exact rule.
int LegMinutes(double distance);
// The mean distance from the depot to a customer: the instance's scale.
double MeanDepotDistance(const VrptwInstance& instance);
// The fixed cost of a vehicle in use: fixedCost and perDepotDistance times the instance's mean
// depot distance, so that a share means as much on a plan of 200 customers as of 1,000.
double VehicleCost(const VrptwInstance& instance, double fixedCost, double perDepotDistance);
// The share of the mean depot distance a vehicle costs, from the key VehicleCostPerDepotDistance
// of section [Vrptw] of the runner's parameters file; 0 when missing or not a number >= 0.
double ReadVehicleCostPerDepotDistance(const std::string& paramsFile);
// A customer's latest start in engine minutes: its due date, and early enough to serve and be
// back at the depot by the depot's due date.
int LatestStartMinutes(const VrptwInstance& instance, int customer);

// The folder of the runner's parameters file, profile and penalty table: this source folder, or
// the one the environment variable VRPTW_CONFIGURATION_FOLDER names.
std::string ConfigurationFolder();

// The program-wide collections filled from the instance: parameters from the runner's files,
// one order per customer, one lorry-driver pair per vehicle, a warehouse at the depot, the
// planning nodes and one class matrix. Throws std::runtime_error when the model refuses it.
void BuildModel(const VrptwInstance& instance);
// Whether the class matrix still holds the cells BuildModel put there.
bool MatrixCellsKept(const VrptwInstance& instance);

// What a timed run keeps after the first gene's construction: the population's other genes,
// drawn and evaluated one after the other, the search's stop and the incumbent's detailed
// evaluation, each a decoding of the whole plan. Ample on a quiet machine and no more, so a
// construction that leaves the rest of the run its time is never cut; at most a share of the
// budget.
inline constexpr double kConstructionReserveSeconds = 0.01;
inline constexpr double kConstructionReservePerCustomer = 4e-4;
inline constexpr double kMostConstructionReserveShare = 0.25;
// When the construction of the first gene stops in a run of seconds that ends at runEnd.
std::chrono::steady_clock::time_point
ConstructionDeadline(std::chrono::steady_clock::time_point runEnd, double seconds, int customers);

// Builds the model, runs the engine for the options' time or generations and reads the best
// plan's routes and figures. With a time, the first gene's construction stops at
// ConstructionDeadline; a construction cut short still leaves a plan of every customer.
PlannedRoutes PlanWithEngine(const VrptwInstance& instance, const RunOptions& options);

} // namespace vrptw
