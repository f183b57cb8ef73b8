/*
 * Works out on plain values what a selection in the info panel refers to, which menu commands it
 * offers and which drivers can be chosen. Stops are condensed into a trip summary and trip
 * summaries into a pair summary, whose bits then decide the assign and unassign entries.
 * LoadMenuResource builds a menu with keys as texts. Translating comes before filtering, which
 * also compares shown texts, and before arranging, whose special texts a later translation would
 * overwrite. Nothing here keeps state between calls.
 */
#include "views/InfoCommands.h"

#include <algorithm>
#include <cstdio>
#include <unordered_set>

namespace info_commands {

int GetOrderOfRow(const info_rows::TOrdersRows& rows, int row, const TOrderRowOptions& options)
{
    // The row is checked against both vectors, since kinds and orders are indexed separately and
    // may differ in length.
    if (!options.hasEngine || row < 0 || row >= static_cast<int>(rows.orders.size()) ||
        row >= static_cast<int>(rows.kinds.size()))
        return -1;
    switch (rows.kinds[row]) {
    case 4:
    case 5:
    case 8:
    case 9:
    case 10:
    case 11:
    case 14:
    case 15:
        return rows.orders[row];
    case 2:
    case 3:
        // These kinds carry an order only with loading problem 3, or with 2 when point-to-point is
        // on; with 2 alone the row gives -1.
        if (options.loadingProblem == 3 || (options.loadingProblem == 2 && options.pointToPoint))
            return rows.orders[row];
        return -1;
    default:
        return -1;
    }
}

// With 5 pairs, row data {2, 9} and rows {0, 7}, selected becomes {2, 7} and the result is -1,
// because the last row's data lies outside the plan. Without selected, the single row's data is
// returned without comparing it to pairCount.
int GetSelectedResources(const std::vector<int>& selectedRowData,
                         const std::vector<int>& selectedRows, int pairCount,
                         std::vector<int>* selected)
{
    if (!selected)
        return selectedRowData.size() == 1 ? selectedRowData.front() : -1;
    selected->clear();
    int last = -1;
    for (std::size_t i = 0; i < selectedRowData.size(); ++i) {
        const int data = selectedRowData[i];
        const bool inPlan = data >= 0 && data < pairCount;
        const int row = i < selectedRows.size() ? selectedRows[i] : -1;
        selected->push_back(inPlan ? data : row);
        last = inPlan ? data : -1;
    }
    return last;
}

// Each group of three bits gets exactly one bit. Three counted stops, two with a driver and none
// assigned, give kSomeDriven | kNoneAssigned, which is 0x14.
int TripAssignmentSummary(const std::vector<TSummaryStop>& stops)
{
    int count = 0, driven = 0, assigned = 0;
    for (const TSummaryStop& stop : stops) {
        const bool orderStop =
            stop.kind == 4 || stop.kind == 5 || stop.kind == 14 || stop.kind == 15;
        if (!orderStop || !stop.realOrder)
            continue;
        ++count;
        driven += stop.hasDriver ? 1 : 0;
        assigned += stop.assigned ? 1 : 0;
    }
    // Needed before the bits are chosen: with a count of 0, the test for "all" would hold for an
    // empty trip.
    if (count == 0)
        return 0;
    const auto bits = [count](int n, int all, int none, int some) {
        return n == count ? all : n == 0 ? none : some;
    };
    return bits(driven, kAllDriven, kNoneDriven, kSomeDriven) |
           bits(assigned, kAllAssigned, kNoneAssigned, kSomeAssigned);
}

// A trip that is only partly driven clears both "all" flags, so the pair becomes "some". Trips
// 0x09 (all, all) and 0x12 (none, none) also give "some" for both groups, 0x24.
int PairAssignmentSummary(const std::vector<int>& tripSummaries)
{
    bool any = false, allDriven = true, allUndriven = true, someDriven = false;
    bool allAssigned = true, allUnassigned = true, someAssigned = false;
    for (const int trip : tripSummaries) {
        // A trip summary of 0 has no bits set and would wrongly clear every "all" flag, so it is
        // left out.
        if (trip == 0)
            continue;
        any = true;
        allDriven = allDriven && (trip & kAllDriven);
        allUndriven = allUndriven && (trip & kNoneDriven);
        someDriven = someDriven || (trip & (kSomeDriven | kAllDriven));
        allAssigned = allAssigned && (trip & kAllAssigned);
        allUnassigned = allUnassigned && (trip & kNoneAssigned);
        someAssigned = someAssigned || (trip & (kSomeAssigned | kAllAssigned));
    }
    if (!any)
        return 0;
    int summary = allDriven ? kAllDriven : allUndriven ? kNoneDriven : someDriven ? kSomeDriven : 0;
    summary |= allAssigned     ? kAllAssigned
               : allUnassigned ? kNoneAssigned
               : someAssigned  ? kSomeAssigned
                               : 0;
    return summary;
}

// ---- Menus ----------------------------------------------------------------------------------

namespace {

TMenuItem Item(int id, const char* key)
{
    return TMenuItem{id, key, key, true, false, {}};
}

TMenuItem Popup(const char* key, std::vector<TMenuItem> items)
{
    return TMenuItem{0, key, key, true, false, std::move(items)};
}

// Works in two passes: hidden items go first, then separators are kept only behind a real item.
// With B hidden, "A, separator, B, separator, C" becomes "A, separator, C". Submenus are filtered
// the same way by recursion.
void FilterItems(std::vector<TMenuItem>& items, const TMenuHidden& hidden)
{
    std::erase_if(items, [&hidden](const TMenuItem& item) {
        // Popups and separators have id 0 and are not matched by id, so a popup can be hidden only
        // by its text, and its whole submenu goes with it. Separators are exempt from the text
        // test, so an empty hidden text does not remove them.
        return (item.id != 0 && std::ranges::count(hidden.commands, item.id) > 0) ||
               (!item.separator && std::ranges::count(hidden.texts, item.text) > 0);
    });
    std::vector<TMenuItem> kept;
    for (TMenuItem& item : items) {
        FilterItems(item.items, hidden);
        if (item.separator && (kept.empty() || kept.back().separator))
            continue;
        kept.push_back(std::move(item));
    }
    if (!kept.empty() && kept.back().separator)
        kept.pop_back();
    items = std::move(kept);
}

void TranslateItems(std::vector<TMenuItem>& items, const TTranslate& translate)
{
    for (TMenuItem& item : items) {
        // Translates from the key, not the current text, so running it twice does not translate a
        // translation.
        if (!item.separator)
            item.text = translate(item.key);
        TranslateItems(item.items, translate);
    }
}

// An id that the filter has removed is simply skipped, so callers need not know what is hidden.
// SetText does the same.
void Enable(TMenu& menu, int id, bool enabled)
{
    if (TMenuItem* item = menu.Find(id))
        item->enabled = enabled;
}

void SetText(TMenu& menu, int id, const std::string& text)
{
    if (TMenuItem* item = menu.Find(id))
        item->text = text;
}

// The format must contain "%s" at least twice; otherwise find gives npos and replace throws.
std::string Format(const char* format, const std::string& a, const std::string& b)
{
    std::string text = format;
    text.replace(text.find("%s"), 2, a);
    text.replace(text.find("%s"), 2, b);
    return text;
}

} // namespace

// Each call returns a fresh menu, so states and texts arranged for one popup do not carry over to
// the next. Items start out enabled, and the single-order part of ArrangeOrdersPopupMenu counts on
// that where it only disables.
TMenu LoadMenuResource(int resource)
{
    const TMenuItem separator{0, "", "", true, true, {}};
    switch (resource) {
    case kTrucksMenu:
        return TMenu{{Item(ID_ACTIVATE_RESOURCE, "ActivateResource"),
                      Item(ID_DEACTIVATE_RESOURCE, "DeactivateResource"), separator,
                      Popup("MenuAssign", {Item(ID_ASSIGN_TRIPS, "MenuAssignAllTrips"),
                                           Item(ID_UNASSIGN_TRIPS, "MenuUnassignAllTrips"),
                                           Item(ID_FREEZE_RESOURCE, "MenuFreezeResource"),
                                           Item(ID_UNFREEZE_RESOURCE, "MenuUnfreezeResource"),
                                           Item(ID_FINDTRIP, "MenuFindTrip")}),
                      separator, Item(ID_SHOW_ROUTE, "ShowRoute"),
                      Item(ID_GENERATE_CUSTOM_OUTPUT, "GenerateCustomOutput"),
                      Item(ID_PRINT_DLGINFO, "PrintDlgInfo"), separator,
                      Item(ID_DELETE_REAL_LOAD, "MenuDeleteRealLoad"),
                      Item(ID_SET_STARTING_DAY, "MenuSetStartingDay"),
                      Popup("MenuFreeFixedTimes",
                            {Item(ID_FREE_FIXED_TIMES, "MenuFreeFixedTimesOne"),
                             Item(ID_FREE_FIXED_TIMES_ALL, "MenuFreeFixedTimesAll")})}};
    case kOrdersMenu:
        return TMenu{{Item(ID_ACTIVATE_ORDER, "ActivateOrder"),
                      Item(ID_DEACTIVATE_ORDER, "DeactivateOrder"), separator,
                      Item(ID_ASSIGNORDER, "AssignOrder"), Item(ID_DEASSIGNORDER, "DeassignOrder"),
                      separator, Item(ID_REJECTEDWITHTRUCK, "SetUnsuitable"),
                      Item(ID_SHOWALLREJECTIONS, "ShowUnsuitables"),
                      Item(ID_ORDER_TIMES, "FixDeliveryTime"),
                      Popup("DelAllowedAndNonAllowedInfo",
                            {Item(ID_DEL_ALLOWED_DRIVERS, "DelAllowedDriversInfo"),
                             Item(ID_DEL_NON_ALLOWED_DRIVERS, "DelNonAllowedDriversInfo"),
                             Item(ID_DEL_ALLOWED_RESOURCES, "DelAllowedResourcesInfo"),
                             Item(ID_DEL_NON_ALLOWED_RESOURCES, "DelNonAllowedResourcesInfo")}),
                      Item(ID_NO_COMBINE_CUSTOMERS, "NoCombineWithPreviousOrder")}};
    case kTripMenu:
        return TMenu{
            {Item(ID_ASSIGN_TRIP, "MenuAssignTrip"), Item(ID_UNASSIGN_TRIP, "MenuUnassignTrip"),
             Item(ID_SHOW_TRIP_ROUTE, "MenuShowTripRoute"), Item(ID_LOAD_TIMES, "FixLoadTime"),
             Item(ID_CUSTOM_OUTPUT_TRIP, "UpdateOutput")}};
    case kHeaderMenu:
        return TMenu{{Item(ID_SEL_COLUMNS, "MenuSelColumns")}};
    default:
        return {};
    }
}

void FilterMenu(TMenu& menu, const TMenuHidden& hidden)
{
    FilterItems(menu.items, hidden);
}

void TranslateMenu(TMenu& menu, const TTranslate& translate)
{
    TranslateItems(menu.items, translate);
}

// Both lists share one header menu, so its single command is split here into one per list.
int HeaderMenuCommand(int chosen, bool trucksList)
{
    if (chosen != ID_SEL_COLUMNS)
        return 0;
    return trucksList ? ID_SEL_COLUMNS_TRUCKS : ID_SEL_COLUMNS_ORDERS;
}

void ArrangeTrucksPopupMenu(TMenu& menu, const TTrucksMenuFacts& facts)
{
    // Without a valid pair the menu stays as loaded.
    if (facts.pair < 0 || facts.pair >= facts.pairCount)
        return;
    Enable(menu, ID_ACTIVATE_RESOURCE, facts.deactivated);
    Enable(menu, ID_DEACTIVATE_RESOURCE, !facts.deactivated);
    Enable(menu, ID_FREEZE_RESOURCE, !facts.frozen);
    Enable(menu, ID_UNFREEZE_RESOURCE, facts.frozen);
    // Assigning looks at the assigned bits and unassigning at the driven bits, so both can be
    // offered together: 0x14 (some driven, none assigned) enables both unless the pair is frozen.
    // A summary of 0 disables both.
    Enable(menu, ID_ASSIGN_TRIPS, facts.summary != 0 && !(facts.summary & kAllAssigned));
    Enable(menu, ID_UNASSIGN_TRIPS,
           (facts.summary & (kAllDriven | kSomeDriven)) != 0 && !facts.frozen);
}

// Handles three exclusive cases in this order: a warehouse row, which concerns the trip; a
// multiple selection, which only gets the plural texts; and a single order. The assign entry's
// text may be set several times for a single order, and the last write wins.
void ArrangeOrdersPopupMenu(TMenu& menu, const TOrdersMenuFacts& facts,
                            const TOrdersMenuTexts& texts)
{
    if (facts.pair < 0 || facts.pair >= facts.pairCount)
        return;
    if (facts.warehouseRow) {
        if (facts.tripSummary & kNoneDriven) {
            Enable(menu, ID_ASSIGN_TRIP, true);
            Enable(menu, ID_UNASSIGN_TRIP, false);
        } else if (facts.tripSummary & (kAllDriven | kSomeDriven)) {
            SetText(menu, ID_ASSIGN_TRIP, texts.reassignTrip);
            Enable(menu, ID_ASSIGN_TRIP, true);
            Enable(menu, ID_UNASSIGN_TRIP, true);
        } else {
            // Reached with a summary of 0, when the row has no trip or the trip has no stop that
            // counts.
            Enable(menu, ID_ASSIGN_TRIP, false);
            Enable(menu, ID_UNASSIGN_TRIP, false);
        }
        return;
    }
    if (facts.selectedOrders > 0) {
        SetText(menu, ID_ACTIVATE_ORDER, texts.activateOrders);
        SetText(menu, ID_DEACTIVATE_ORDER, texts.deactivateOrders);
        SetText(menu, ID_ASSIGNORDER, texts.assignOrders);
        SetText(menu, ID_DEASSIGNORDER, texts.deassignOrders);
        return;
    }
    if (facts.order < 0 || facts.order >= facts.orderCount)
        return;
    // Disables the command that would change nothing: deactivating an already deactivated order,
    // or activating an active one.
    Enable(menu, facts.deactivated ? ID_DEACTIVATE_ORDER : ID_ACTIVATE_ORDER, false);
    if (!facts.fixedToPair) {
        Enable(menu, ID_DEASSIGNORDER, false);
    } else {
        Enable(menu, ID_ASSIGNORDER, false);
        Enable(menu, ID_ORDER_TIMES, false);
    }
    Enable(menu, ID_DEL_ALLOWED_DRIVERS, facts.allowedDrivers);
    Enable(menu, ID_DEL_NON_ALLOWED_DRIVERS, facts.nonAllowedDrivers);
    Enable(menu, ID_DEL_ALLOWED_RESOURCES, facts.allowedResources);
    Enable(menu, ID_DEL_NON_ALLOWED_RESOURCES, facts.nonAllowedResources);
    if (facts.prefixedResource && facts.respectPrefixedResource)
        SetText(menu, ID_ASSIGNORDER, Format("%s (%s)", texts.reassignJob, texts.prefixedResource));
    if (facts.fixedToPair) {
        std::string text;
        // Trip 0 with subtrip 0 means no position to show, so the preferent text is used instead.
        // Trip 2 and subtrip 3 read "ReassignJob (AssignedOrder: Trip 2, Stop 3)" with the default
        // texts.
        if (facts.assignedTrip != 0 || facts.assignedSubtrip != 0) {
            const std::string& place = facts.customerInOrderLines ? texts.service : texts.stop;
            text = texts.reassignJob + " (" + texts.assignedOrder + ": " + texts.trip + " " +
                   std::to_string(facts.assignedTrip) + ", " + place + " " +
                   std::to_string(facts.assignedSubtrip) + ")";
        } else {
            text = Format("%s (%s)", texts.reassignJob, texts.preferentOrder);
        }
        // Served takes precedence over loaded. The callbacks are tested before use because calling
        // an empty std::function throws.
        if (facts.realTimeServed)
            text = texts.realTimeServed;
        else if (facts.realTimeLoaded && texts.realTimeLoaded)
            text = texts.realTimeLoaded(facts.assignedTruck);
        if (!facts.assignedRejection.empty() && texts.assignedWithRejection)
            text += " - " + texts.assignedWithRejection(facts.assignedRejection);
        SetText(menu, ID_ASSIGNORDER, text);
    }
    // Comes last, so a rejection by the prefixed resource's pair replaces whatever text was set
    // above, even for a fixed order.
    if (facts.prefixedResource && !facts.prefixedRejection.empty() && texts.assignedWithRejection)
        SetText(menu, ID_ASSIGNORDER,
                texts.assignOrder + " - " + texts.assignedWithRejection(facts.prefixedRejection));
}

// ---- Driver chooser -------------------------------------------------------------------------

std::vector<TDriverRow> BuildDriverRows(const std::vector<TChooserPair>& pairs, int pair,
                                        double lowerPlatformLength, const std::string& craneText)
{
    std::vector<TDriverRow> rows;
    const bool given = pair >= 0 && pair < static_cast<int>(pairs.size());
    // The crane text sits in the employee number column, where ChosenDriver looks for it.
    if (given && lowerPlatformLength > 0)
        rows.push_back({craneText, ""});
    std::unordered_set<std::string> listed;
    for (int i = 0; i < static_cast<int>(pairs.size()); ++i) {
        const TChooserPair& candidate = pairs[i];
        if (i == pair || candidate.fictitious)
            continue;
        const std::string number = candidate.hasDriver ? candidate.employeeNumber : "";
        // The pair's own driver may drive other vehicles too: his number stays out.
        if (given && pairs[pair].hasDriver && number == pairs[pair].employeeNumber)
            continue;
        // Pairs without driver all share the empty number, so only the first of them adds a row.
        if (!listed.insert(number).second)
            continue;
        rows.push_back({number, candidate.hasDriver ? candidate.driverName : ""});
    }
    return rows;
}

int FindDriverRow(const std::vector<TDriverRow>& rows, const std::string& employeeNumber)
{
    // An empty number would otherwise match the row of a pair without driver.
    if (employeeNumber.empty())
        return -1;
    for (int i = 0; i < static_cast<int>(rows.size()); ++i)
        if (rows[i].employeeNumber == employeeNumber)
            return i;
    return -1;
}

// craneText must be the string given to BuildDriverRows, since the crane row is recognised by its
// text alone.
TDriverRow ChosenDriver(const std::vector<TDriverRow>& rows, int row, const std::string& craneText)
{
    if (row < 0 || row >= static_cast<int>(rows.size()) || rows[row].employeeNumber == craneText)
        return {};
    return rows[row];
}

} // namespace info_commands
