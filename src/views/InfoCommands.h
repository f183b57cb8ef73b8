#pragma once

#include "document/PlanMenus.h"
#include "views/InfoRows.h"

#include <functional>
#include <string>
#include <vector>

// What the info panel's selection means and which commands its context menus offer, on plain
// values: the panel reads its list controls and the plan into these, and a test does the same
// with a few hand-made rows. Nothing here knows Qt.

namespace info_commands {

// ---- Selection ------------------------------------------------------------------------------

struct TOrderRowOptions
{
    bool hasEngine = false;
    int loadingProblem = 0;    // "LoadingProblem"
    bool pointToPoint = false; // "PointToPoint"
};

// The order a row of the orders list carries; -1 for a row that does not exist, without an
// engine, or for a kind that carries none (Load and Unload rows carry theirs only where the
// loading point belongs to the order).
int GetOrderOfRow(const info_rows::TOrdersRows& rows, int row, const TOrderRowOptions& options);

// The trucks list's selection from the row data of its selected rows (in list order) and their
// row numbers. Without `selected`: the one selected row's data, else -1. With it: every row's
// pair, or its row number for the rows outside the plan; the result is the last row's value,
// -1 when that row lies outside the plan.
int GetSelectedResources(const std::vector<int>& selectedRowData,
                         const std::vector<int>& selectedRows, int pairCount,
                         std::vector<int>* selected);

// ---- Assignment summaries -------------------------------------------------------------------

enum : int
{
    kAllDriven = 0x1,
    kNoneDriven = 0x2,
    kSomeDriven = 0x4,
    kAllAssigned = 0x8,
    kNoneAssigned = 0x10,
    kSomeAssigned = 0x20,
};

// One stop as the summary reads it.
struct TSummaryStop
{
    int kind = 0;
    bool realOrder = false; // the stop's order is one of the order list's
    bool hasDriver = false; // the order's "ASSIGNED_DRIVER" is set
    bool assigned = false;  // the order is "ASSIGNED"
};

// Over the trip's Delivery, Collection and platform stops of real orders; 0 without any.
int TripAssignmentSummary(const std::vector<TSummaryStop>& stops);
// Over the pair's trip summaries that are not 0; 0 when none is.
int PairAssignmentSummary(const std::vector<int>& tripSummaries);

// ---- Menus ----------------------------------------------------------------------------------

using ::TMenu;
using ::TMenuItem;

enum : int
{
    kTrucksMenu = 160,
    kOrdersMenu = 161,
    kTripMenu = 530,
    kHeaderMenu = 808,
};

enum : int
{
    ID_ACTIVATE_RESOURCE = 32802,
    ID_DEACTIVATE_RESOURCE = 32803,
    ID_ASSIGN_TRIPS = 32991,
    ID_UNASSIGN_TRIPS = 32992,
    ID_FREEZE_RESOURCE = 32993,
    ID_UNFREEZE_RESOURCE = 32994,
    ID_FINDTRIP = 33221,
    ID_SHOW_ROUTE = 32824,
    ID_GENERATE_CUSTOM_OUTPUT = 33329,
    ID_PRINT_DLGINFO = 33093,
    ID_DELETE_REAL_LOAD = 33208,
    ID_SET_STARTING_DAY = 33088,
    ID_FREE_FIXED_TIMES = 33134,
    ID_FREE_FIXED_TIMES_ALL = 33136,
    ID_ACTIVATE_ORDER = 32804,
    ID_DEACTIVATE_ORDER = 32805,
    ID_ASSIGNORDER = 32813,
    ID_DEASSIGNORDER = 32814,
    ID_REJECTEDWITHTRUCK = 32816,
    ID_SHOWALLREJECTIONS = 32810,
    ID_ORDER_TIMES = 32979,
    ID_DEL_ALLOWED_DRIVERS = 33064,
    ID_DEL_NON_ALLOWED_DRIVERS = 33066,
    ID_DEL_ALLOWED_RESOURCES = 33069,
    ID_DEL_NON_ALLOWED_RESOURCES = 33068,
    ID_NO_COMBINE_CUSTOMERS = 33128,
    ID_ASSIGN_TRIP = 32989,
    ID_UNASSIGN_TRIP = 32990,
    ID_SHOW_TRIP_ROUTE = 33072,
    ID_LOAD_TIMES = 33101,
    ID_CUSTOM_OUTPUT_TRIP = 33201,
    ID_SEL_COLUMNS = 33338,
    ID_SEL_COLUMNS_TRUCKS = 33339,
    ID_SEL_COLUMNS_ORDERS = 33340,
};

// The popup of menu 160, 161, 530 or 808 with its keys as texts; empty for another number.
TMenu LoadMenuResource(int resource);

// What the configuration hides: command ids and item texts (as shown, so after translating).
struct TMenuHidden
{
    std::vector<int> commands;
    std::vector<std::string> texts;
};

// Removes the hidden items and the separators they leave at the top, doubled or at the end.
void FilterMenu(TMenu& menu, const TMenuHidden& hidden);

using TTranslate = std::function<std::string(const std::string& key)>;
void TranslateMenu(TMenu& menu, const TTranslate& translate);

// The command the header menu's choice posts for the trucks (true) or the orders list; 0 for
// no choice.
int HeaderMenuCommand(int chosen, bool trucksList);

// The pair as the trucks menu needs it.
struct TTrucksMenuFacts
{
    int pair = -1;
    int pairCount = 0;
    bool deactivated = false;
    bool frozen = false;
    int summary = 0; // PairAssignmentSummary
};

void ArrangeTrucksPopupMenu(TMenu& menu, const TTrucksMenuFacts& facts);

// The dictionary's texts, already translated.
struct TOrdersMenuTexts
{
    std::string reassignTrip = "ReassignTrip";
    std::string activateOrders = "ActivateOrders";
    std::string deactivateOrders = "DeactivateOrders";
    std::string assignOrders = "AssignOrders";
    std::string deassignOrders = "DeassignOrders";
    std::string assignOrder = "AssignOrder";
    std::string reassignJob = "ReassignJob";
    std::string prefixedResource = "PrefixedResource";
    std::string assignedOrder = "AssignedOrder";
    std::string trip = "Trip";
    std::string service = "Service";
    std::string stop = "Stop";
    std::string preferentOrder = "PreferentOrder";
    std::string realTimeServed = "RealTimeServed";
    // "RealTimeLoaded" formatted with the order's truck.
    std::function<std::string(const std::string& truck)> realTimeLoaded;
    // "ErrorAssignedWithRejection" formatted with the rejection texts.
    std::function<std::string(const std::string& texts)> assignedWithRejection;
};

// The clicked row and, for one order, the order as the orders menu needs it.
struct TOrdersMenuFacts
{
    bool warehouseRow = false;
    int tripSummary = 0; // TripAssignmentSummary; 0 without a trip
    int pair = -1;
    int pairCount = 0;
    int order = -1;
    int orderCount = 0;
    int selectedOrders = 0; // the multiple selection's real orders
    bool deactivated = false;
    bool fixedToPair = false;
    bool allowedDrivers = false;
    bool nonAllowedDrivers = false;
    bool allowedResources = false;
    bool nonAllowedResources = false;
    bool prefixedResource = false;
    bool respectPrefixedResource = false;
    int assignedTrip = 0;
    int assignedSubtrip = 0;
    bool customerInOrderLines = false;
    bool realTimeServed = false;
    bool realTimeLoaded = false;
    std::string assignedTruck;
    // The rejection texts of the pair the order is fixed to, and of its prefixed resource's
    // pair; empty when that pair does not exist or does not reject the order.
    std::string assignedRejection;
    std::string prefixedRejection;
};

void ArrangeOrdersPopupMenu(TMenu& menu, const TOrdersMenuFacts& facts,
                            const TOrdersMenuTexts& texts);

// ---- Driver chooser -------------------------------------------------------------------------

struct TChooserPair
{
    bool fictitious = false;
    bool hasDriver = false;
    std::string employeeNumber;
    std::string driverName;
};

struct TDriverRow
{
    std::string employeeNumber;
    std::string name;
};

// The chooser's rows for the pair being served (-1 for none): the crane row first when the
// pair's trailer's lower platform is longer than 0, then each driver once, the pair's own driver
// and the fictitious pairs left out; a pair without driver adds one empty row.
std::vector<TDriverRow> BuildDriverRows(const std::vector<TChooserPair>& pairs, int pair,
                                        double lowerPlatformLength, const std::string& craneText);

// The first row showing the employee number; -1 for an empty or unknown number.
int FindDriverRow(const std::vector<TDriverRow>& rows, const std::string& employeeNumber);

// The choice of the row (-1: none); the crane row gives an empty driver.
TDriverRow ChosenDriver(const std::vector<TDriverRow>& rows, int row, const std::string& craneText);

} // namespace info_commands
