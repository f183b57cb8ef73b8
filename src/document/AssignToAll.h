#pragma once

// One value given to every order, warehouse, driver or lorry-driver pair of the plan from the
// option dialogs, also while the search runs; and the small rules those dialogs share for the
// defaults they keep in the parameters.

#include "platform/OleDate.h"

#include <functional>
#include <optional>
#include <string>
#include <variant>

class CTrevantorDoc;

// The assign-to-all buttons of the order and truck options.
enum class TAssignField
{
    loadTime,
    unloadTime,
    parkingTime,
    fromDate,
    toDate,
    drivingTime,
    workingWindow,
    workingTime,
    availableDays,
    localRadius,
    distanceNoDrive,
};

// The list one assign walks, from the first element to the last.
enum class TAssignTargets
{
    orderWarehouses, // the warehouse record each order holds
    warehouses,      // the program-wide warehouse list
    orderCustomers,
    orders,
    drivers,
    pairs,
};

// A span of minutes of the day.
struct TMinuteWindow
{
    int start = 0;
    int end = 0;
    bool operator==(const TMinuteWindow&) const = default;
};

using TAssignValue = std::variant<int, float, trv::OleDate, TMinuteWindow>;

// What one button asks, writes and refreshes.
struct TAssignOperation
{
    const char* handler = "";    // the trace name the step lock is taken under
    std::string confirmationKey; // empty: written without asking
    TAssignTargets targets = TAssignTargets::orders;
    const char* fieldKey = nullptr; // catalogue key; null for the pairs' available days
    unsigned gridMask = 0;          // for RefreshGrids, the wizard's step included
    bool recomputeOrders = false;   // the orders' derived data again before the refresh
    bool republish = false;         // the engine republishes its best solution as incumbent
};

// The operation of a button; "LoadingProblem" 3 sends the load time to every warehouse.
TAssignOperation AssignOperation(TAssignField field, int loadingProblem);

// Asks `confirm` with the operation's key (when it has one); on yes writes the value into every
// target under the engine's step lock, refreshes the grids and, with an engine, rebuilds its
// items. False when the planner said no and nothing changed.
bool AssignToAll(CTrevantorDoc& document, const TAssignOperation& operation,
                 const TAssignValue& value,
                 const std::function<bool(const std::string& key)>& confirm);

// ---- The pull of new orders ---------------------------------------------------------------------

// "PullOrdersTime" for the check and its minutes: -1 when off, none when ticked without a
// positive count (the caller shows "FillPullOrderMinutes" and changes nothing).
std::optional<int> PullOrdersSetting(bool ticked, int minutes);

// Stores the setting in the parameters and their file and re-arms the pull timer for it.
bool ApplyPullOrders(CTrevantorDoc& document, int pullOrdersTime);

// ---- The default working window -----------------------------------------------------------------

// A stored window as the pickers show it: the whole day 0 to 1440 reads 00:00 to 00:00.
TMinuteWindow ShownWorkingWindow(int from, int to);
// A window as entered, as stored: 00:00 to 00:00 is the whole day.
TMinuteWindow StoredWorkingWindow(int from, int to);

// ---- The driving and rest rules -----------------------------------------------------------------

// The fleet-wide driving and rest rules the resource options edit.
struct TDrivingRules
{
    int maxDrivingNoStopsMinutes = 480; // driving without a stop
    int minutesToRest = 45;             // length of a rest
    int minMinutesToBeRest = 540;       // shortest stop that counts as a rest
    int minimumSleepMinutes = 0;
    int restAtCustomer = 0;  // flag
    int restAtWarehouse = 0; // flag
    bool operator==(const TDrivingRules&) const = default;
};

// The rules as the parameters hold them.
TDrivingRules CurrentDrivingRules();

// Keeps the rules in the parameters and writes their block to the parameters file, changed or
// not. A change is made under the step lock and, with an engine, re-evaluates its populations,
// so the search never evaluates with half a rule set. True when any rule changed.
bool StoreDrivingRules(CTrevantorDoc& document, const TDrivingRules& rules);
