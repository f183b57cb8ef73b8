/*
 * Holds the commands as constant data and answers two questions about them: which entry covers an
 * id, and what state an entry's rules give. Two hand-written tables, one for the plan and one for
 * the map view, are merged and sorted while compiling, and a static assertion then checks the
 * order that the binary search relies on. A caller looks up a position with an id, takes the entry
 * at that position from the span, and passes it on with the current engine and window state.
 * Nothing here runs a command; handler names are plain text.
 */
#include "document/DocumentCommands.h"

#include <algorithm>
#include <array>

namespace {

constexpr unsigned kEngine = kCommandRuleEngine;
constexpr unsigned kNoEngine = kCommandRuleNoEngine;
constexpr unsigned kTicked = kCommandRuleTickedWhileShown;

// One command: id, ribbon name, operation.
constexpr TDocumentCommand Command(unsigned id, std::string_view ribbonName = {},
                                   std::string_view handlerName = {},
                                   unsigned rules = kCommandRuleNone,
                                   TDocumentWindow window = TDocumentWindow::none)
{
    // The id fills both ends of the range, so the entry covers just itself. An entry for several
    // ids has to be written out as a TDocumentCommand, as 33338 to 33340 is.
    return {id, id, ribbonName, handlerName, rules, window};
}

// The array's size is deduced, so a new row needs no count changed, and its place in the list is
// free because the merge sorts. Its id must be unused in both tables, though, and must lie outside
// their ranges. Different ids may carry the same handler name: 33148 and 33337 both do so here. A
// row with an id alone has neither name nor handler and follows no rule.
constexpr std::array kPlanCommands{
    Command(101, {}, "OnEngineStarted"),
    Command(117, "ID_MENU_SHOW_TRIP_INFO", "OnShowTripInfo", kEngine | kTicked,
            TDocumentWindow::tripInfo),
    Command(32774, "ID_PEDIDOS_EXPORTAR", "OnPedidosSalvar"),
    Command(32776, "ID_RESOURCES_IMPORT", "OnResourcesImport"),
    Command(32777, "ID_RESOURCES_EXPORT", "OnResourcesSalvar"),
    Command(32781, "ID_PLAY", "OnPlay"),
    Command(32785, "ID_STATISTICS", "OnStatistics", kEngine | kTicked, TDocumentWindow::statistics),
    Command(32795, "ID_REPORT", "OnReport", kEngine),
    Command(32796, "ID_GRID_TRUCKS", "OnGridTrucks"),
    Command(32797, "ID_GRID_ORDERS", "OnGridOrders"),
    Command(32800, {}, "OnCloseDocument"),
    Command(32801, "ID_CHECKNODES", "OnChecknodes"),
    Command(32802, "ID_ACTIVATE_RESOURCE", "OnActivateResource"),
    Command(32803, "ID_DEACTIVATE_RESOURCE", "OnDeactivateResource"),
    Command(32804, "ID_ACTIVATE_ORDER", "OnActivateOrder"),
    Command(32805, "ID_DEACTIVATE_ORDER", "OnDeactivateOrder"),
    Command(32809, {}, "OnLanguage"),
    Command(32810, "ID_SHOWALLREJECTIONS", "OnShowallRejections"),
    Command(32811, "ID_SETPARAMETERS_DIALOG", "OnSetparametersDialog"),
    Command(32813, "ID_ASSIGNORDER", "OnAssignOrder", kEngine),
    Command(32814, "ID_DEASSIGNORDER", "OnDeassignOrder", kEngine),
    Command(32815, {}, "CloseWindows"),
    Command(32816, "ID_REJECTEDWITHTRUCK", "OnRejectedwithtruck"),
    Command(32817, {}, "OnMenufileConfigfile"),
    Command(32818, {}, "OnRequirementsWizard"),
    Command(32820, {}, "OnMenufileDatafile"),
    Command(32824, "ID_SHOW_ROUTE", "OnShowAllTrips"),
    Command(32835, "ID_SEARCH", "OnSearch", kEngine | kTicked, TDocumentWindow::search),
    Command(32836, "ID_OPENWIZARD", "OnOpenwizard", kNoEngine),
    Command(32851, "ID_SETDATE", "OnSetdate"),
    Command(32876, "ID_ORDEROPTIONS", "OnOrderoptions"),
    Command(32934, {}, "OnTruckoptions"),
    Command(32935, "ID_ENVIROMENT_OPTIONS", "OnEnviromentOptions"),
    Command(32962, "ID_RESOURCES_OPTIONS_TAB", "OnResourcesOptionsTab"),
    Command(32979, "ID_ORDER_TIMES", "OnOrderTimes"),
    Command(32981, "ID_FILE_SAVE_SCH", "OnFileSaveSch"),
    Command(32985, "ID_VIEW_LEGEND", "OnLegend", kTicked, TDocumentWindow::legend),
    Command(32989, "ID_ASSIGN_TRIP", "OnAssignTrip"),
    Command(32990, "ID_UNASSIGN_TRIP", "OnUnassignTrip"),
    Command(32991, "ID_ASSIGN_TRIPS", "OnAssignAllTrips", kEngine),
    Command(32992, "ID_UNASSIGN_TRIPS", "OnUnassignAllTrips", kEngine),
    Command(32993, "ID_FREEZE_RESOURCE", "OnFreezeResource"),
    Command(32994, "ID_UNFREEZE_RESOURCE", "OnUnfreezeResource"),
    Command(32995, "ID_ASSIGN_SCHEDULE", "OnAssignSchedule", kEngine),
    Command(32996, "ID_UNASSIGN_SCHEDULE", "OnUnassignSchedule", kEngine),
    Command(33027, "ID_CALCULATE_DISTANCES", "OnCalculateDistances"),
    Command(33028, "ID_PEDIDOS_APPEND", "OnOrdersAppend"),
    Command(33031, "ID_GRID_WAREHOUSES", "OnGridWarehouses"),
    Command(33035, "ID_RESOURCES_SELECT", "OnResourcesSeleccionar"),
    Command(33039),
    Command(33040),
    Command(33041, "ID_PEDIDOS_APPEND_IMPORTAR"),
    Command(33042, "ID_PEDIDOS_SELECT_NO_DATE"),
    Command(33043, "ID_PEDIDOS_IMPORT_NO_DATE"),
    Command(33046, {}, "OnAssignAndCloseAllTrips"),
    Command(33047, {}, "OnAssignAndCloseSchedule"),
    Command(33052, "ID_SEARCH_ADDRESS", "OnSearchAddress"),
    Command(33064, {}, "OnDelAllowedDrivers"),
    Command(33066, {}, "OnDelNonAllowedDrivers"),
    Command(33068, {}, "OnDelNonAllowedResources"),
    Command(33069, {}, "OnDelAllowedResources"),
    Command(33071, "ID_ROUTING", "OnRouting"),
    Command(33074, "ID_ROUTE_VIEW", "OnRouteView"),
    Command(33088, {}, "OnSetResourceStartingDay"),
    Command(33090, "ID_STOPSTOP", "OnStopStop", kEngine),
    Command(33092, "ID_FREEZE_SCHEDULE", "OnFreezeSchedule"),
    Command(33093, "ID_PRINT_DLGINFO", "OnPrintDlgInfo"),
    Command(33099, {}, "OnRespectAllowedAndPreferents"),
    Command(33100, {}, "OnRespectServiceDates"),
    Command(33101, {}, "OnLoadTimes"),
    Command(33104, {}, "OnFixVehicleOrders"),
    Command(33105, {}, "OnLiberarPreasignado"),
    Command(33106, {}, "OnLiberarDiaPreasignado"),
    Command(33113, "ID_BACKUPCOPY01"),
    Command(33114, "ID_BACKUPCOPY02"),
    Command(33115, "ID_BACKUPCOPY03"),
    Command(33116, "ID_BACKUPCOPY04"),
    Command(33117, "ID_BACKUPCOPY05"),
    Command(33121, {}, "OnShowDetail"),
    Command(33122),
    Command(33123, "ID_HIDE_DEACTIVATED", "OnHideDeactivated"),
    Command(33128, {}, "OnNoCombineCustomers"),
    Command(33130, "ID_RECURSOS_APPEND", "OnResourcesAppend"),
    Command(33131, "ID_RECURSOS_APPEND_IMPORTAR"),
    Command(33134, {}, "OnFreeFixedTimes"),
    Command(33136, {}, "OnFreeFixedTimeAll"),
    Command(33142, {}, "OnDeactivateScheduledOrders"),
    Command(33148, "ID_MENUASSIGN_MENUASSIGNFIRSTTRIPALLVEHICLES",
            "AsignarPrimerViajeTodosRecursos", kEngine),
    Command(33150, {}, "OnBDOpen", kNoEngine),
    Command(33151, {}, "OnRealTimeLoad"),
    Command(33154, "ID_HIDE_REPEATED_DRIVERS", "OnHideRepeatedDrivers"),
    Command(33201, {}, "OnCustomOutputTrip"),
    Command(33202, "ID_CUSTOM_OUTPUT_FIRSTTRIP_ALLVEHICLES", "OnCustomOutputFirstTripAllVehicles"),
    Command(33208, {}, "OnDeleteRealLoad"),
    Command(33212, "ID_SAVEANDEMAIL", "OnSaveAndEmail"),
    Command(33217, "ID_SHOW_ROUTETRIP", "OnShowOneTrip"),
    Command(33221, "ID_FINDTRIP", "FindTripMessage"),
    Command(33306, "ID_REPORTS"),
    Command(33324),
    Command(33325, "ID_TOMTOM"),
    Command(33329, "ID_GENERATE_CUSTOM_OUTPUT", "OnGenerateCustomOutput", kEngine),
    Command(33330, "ID_ALL_APPEND_IMPORTAR", "OnAllAppendImportar"),
    Command(33332, "ID_BACKUPCOPY"),
    Command(33333, "ID_USER_MENUS"),
    Command(33337, "ID_MENUASSIGN_MENUASSIGNFIRSTTRIPALLVEHICLES_AND_CLOSE_TRIP",
            "AsignarPrimerViajeTodosRecursos", kEngine),
    TDocumentCommand{33338, 33340, {}, "OnEnviromentOptionsColumnsDialog"},
    Command(33348, "ID_HIDE_NOT_WORKING", "OnHideNotWorking"),
    // Available during a run too: the open stops it first, as Close does.
    Command(57601, "ID_FILE_OPEN", "OnFileOpen"),
    Command(57604, "ID_FILE_SAVE_AS", "OnFileSaveAs"),
};

// The map view's commands: the view gives them their handlers.
constexpr std::array kViewCommands{
    Command(32786, "ID_ZOOM_IN", "ZoomIn"),
    Command(32787, "ID_ZOOM_OUT", "ZoomOut"),
    Command(32788, "ID_FIT", "FitAll"),
    Command(32789, {}, "OnSelector"),
    Command(32793, "ID_NORMAL_VIEW", "OnNormalView", kEngine),
    Command(32794, "ID_TRUCK_VIEW", "OnTruckView", kEngine),
    Command(32859, {}, "ZoomOut"),
    Command(32861, {}, "OnZoomBy2"),
    Command(32864, {}, "OnZoomBy3"),
    Command(32921, {}, "FitAll"),
    Command(32922, {}, "ZoomIn"),
    Command(32982, {}, "OnSelector"),
    Command(33137, "ID_ZOOM_SEL", "ToggleZoomSelection"),
    Command(33147, "ID_SHOW_NOT_LINES", "OnShowNotLines", kEngine),
    Command(33216, "ID_TRIP_VIEW", "OnTripView", kEngine),
    Command(33262, "ID_SHOW_NOT_NAMES", "OnShowNotNames", kEngine),
    TDocumentCommand{57607, 57609, "ID_FILE_PRINT", "OnFilePrint"},
};

// Both tables in one, by rising ids.
constexpr auto MergeCommands()
{
    // Sized from both tables, so it grows with them and the two copies below fill it exactly,
    // leaving no blank entry to be sorted to the front with id 0.
    std::array<TDocumentCommand, kPlanCommands.size() + kViewCommands.size()> merged{};
    std::copy(kPlanCommands.begin(), kPlanCommands.end(), merged.begin());
    std::copy(kViewCommands.begin(), kViewCommands.end(), merged.begin() + kPlanCommands.size());
    // The two tables' ids interleave: 32786 of the view belongs between 32785 and 32795 of the
    // plan. Comparing first ids is enough, since overlapping ranges are refused by the check
    // below.
    std::sort(merged.begin(), merged.end(),
              [](const TDocumentCommand& a, const TDocumentCommand& b) { return a.id < b.id; });
    return merged;
}

// Built once at compile time with static storage, so spans over it and positions in it hold for
// the whole run. Positions shift when a row is added, so the id is the stable key.
constexpr auto kCommands = MergeCommands();

// Tests what the search needs: each entry after the first must start beyond the last id of the one
// before and must not end before it starts. Duplicates and overlaps both fail. A new row 33339,
// for instance, would sort behind the range 33338 to 33340, and as 33339 is not above 33340 the
// build would stop.
constexpr bool IdsRise()
{
    for (std::size_t i = 1; i < kCommands.size(); ++i)
        if (kCommands[i].id <= kCommands[i - 1].lastId || kCommands[i].lastId < kCommands[i].id)
            return false;
    return true;
}
static_assert(IdsRise(), "the command table is searched by rising ids");

} // namespace

std::span<const TDocumentCommand> DocumentCommands()
{
    // The span refers to the table itself, with no copy made, and its order is the one
    // FindDocumentCommand's positions count in.
    return kCommands;
}

int FindDocumentCommand(unsigned id)
{
    // Finds the first entry whose last id is not below the wanted one. Comparing the last id, not
    // the first, lets an id inside a range land on its entry: for 33339 the search passes 33337
    // and stops at 33338 to 33340.
    const auto found = std::lower_bound(
        kCommands.begin(), kCommands.end(), id,
        [](const TDocumentCommand& command, unsigned wanted) { return command.lastId < wanted; });
    // The search also stops at the next entry when the id falls in a gap, so the start must be
    // checked as well: 33341 stops at 33348, which begins above it, and gives -1. An id above
    // 57609 runs off the end.
    if (found == kCommands.end() || found->id > id)
        return -1;
    return static_cast<int>(found - kCommands.begin());
}

// Works from its arguments alone: the caller finds out whether an engine exists and whether the
// window named in the entry is shown. The text stays empty.
TCommandUi ApplyCommandRules(const TDocumentCommand& command, bool engineExists, bool windowShown)
{
    TCommandUi ui;
    // TCommandUi starts disabled, so a command without rules would stay greyed but for this; the
    // tests below only ever take the permission away.
    ui.enabled = true;
    if ((command.rules & kCommandRuleEngine) && !engineExists)
        ui.enabled = false;
    // Together with the engine rule this would leave a command disabled in either state, so an
    // entry should carry at most one of the two.
    if ((command.rules & kCommandRuleNoEngine) && engineExists)
        ui.enabled = false;
    // The tick does not depend on the enabled state. Command 117 has rules 1 and 4: with its
    // window shown but no engine, it is disabled and still ticked. Without the tick rule, a shown
    // window changes nothing.
    ui.checked = (command.rules & kCommandRuleTickedWhileShown) && windowShown;
    return ui;
}
