/*
 * Builds the program's ribbon as one table of categories, panels and elements, and works out which
 * dictionary keys that table needs. Small helpers make single elements, and panel helpers return a
 * fresh copy on each call, so a panel that appears in several categories is written down once.
 * Build() puts the pieces together; RibbonDefinition() runs it on first use and hands out the same
 * object from then on. RibbonKeys() walks whatever definition it is given. The table's keys are
 * views of string literals, which live as long as the program, so they are copied only when
 * RibbonKeys() turns them into strings.
 */
#include "app/RibbonTable.h"

#include <array>
#include <set>

namespace {

using K = TRibbonElementKind;

// The key is stored as a view, not copied, so the text passed in must outlive the table, as a
// literal does.
TRibbonElement Button(unsigned id, std::string_view key)
{
    return {K::button, id, key};
}

TRibbonElement Check(unsigned id, std::string_view key)
{
    return {K::checkBox, id, key};
}

// Id 0 and an empty key, since there is no command or text; RibbonKeys() drops the empty key
// again.
TRibbonElement Separator()
{
    return {K::separator, 0, {}};
}

// The kind stays K::button: a filled subItems list is the only thing that sets a drop-down apart
// from a plain button.
TRibbonElement Menu(unsigned id, std::string_view key, std::vector<TRibbonSubItem> subItems)
{
    return {K::button, id, key, std::move(subItems)};
}

TRibbonPanel PanelData()
{
    return {"PanelData",
            {Button(ID_GRID_ORDERS, "Services"), Separator(), Button(ID_GRID_TRUCKS, "Resources"),
             Separator(), Button(ID_GRID_WAREHOUSES, "Factories"), Separator(),
             Button(32810, "Rejections")}};
}

// With withStop the stop button goes in right after the play button and before the separator, so
// the panel has six elements instead of five. The elements pushed afterwards depend on this order.
TRibbonPanel PanelSchedule(bool withStop)
{
    TRibbonPanel panel{"PanelSchedule",
                       {Button(32851, "MenuSetScheduleDate"),
                        Button(32811, "MenuSchedulingParameters"), Button(32781, "BTPlay")}};
    if (withStop)
        panel.elements.push_back(Button(33090, "MenuStopStop"));
    panel.elements.push_back(Separator());
    panel.elements.push_back(Button(32785, "Statistics"));
    return panel;
}

// The route button's key is the same everywhere but its command is not, so the caller chooses the
// id to be sent.
TRibbonPanel PanelSearch(unsigned routeId)
{
    return {"PanelSearch",
            {Button(33052, "SearchAddress"), Button(32835, "Search"), Button(routeId, "Route")}};
}

TRibbonPanel PanelView()
{
    return {"PanelView",
            {Button(32788, "MenuFitAll"), Button(33137, "ZoomSel"), Separator(),
             Button(32786, "ZoomIn"), Button(32787, "ZoomOut")}};
}

TRibbonPanel PanelViewRoute()
{
    return {"PanelView_Route",
            {Button(32793, "MenuShowAllResources"), Button(32794, "MenuShowSelResource"),
             Button(33216, "MenuShowSelTrip"), Separator(), Button(33074, "MenuShowRoute"),
             Button(33217, "MenuShowTripRoute"), Separator(), Button(33147, "MenuShowNotLines"),
             Button(33262, "MenuShowNotNames")}};
}

// The drop-down and its first entry share command 33092 under two different keys,
// MenuFreezeScheduler and MenuFreezeSchedule, so the dictionary needs both.
TRibbonPanel PanelAssign()
{
    return {"PanelAssign",
            {Button(32995, "MenuAssignSchedule"), Button(32996, "MenuUnassignSchedule"),
             Menu(33092, "MenuFreezeScheduler",
                  {{33092, "MenuFreezeSchedule"},
                   {33148, "MenuAssignFirstTripAllVehicles"},
                   {33337, "MenuAssignFirstTripAllVehiclesAndCloseTrip"},
                   {33202, "MenuCustomOutputFirstTripAllVehicles"}})}};
}

// The two commands for PanelSearch(): the Services and Resources categories use 115, the other
// categories with that panel use 33071.
constexpr unsigned kSearchRoute = 33071;
constexpr unsigned kRunningTimeRoute = 115;

TRibbonDefinition Build()
{
    TRibbonDefinition ribbon;
    ribbon.mainKey = "TREVANTOR";
    ribbon.applicationMenu = {Button(57600, "MenuNew"),
                              Button(57601, "MenuOpenFile"),
                              Button(32836, "MenuOpenWizard"),
                              Button(32981, "MenuSave"),
                              Button(57604, "MenuSaveAs"),
                              Button(32774, "MenuExportOrders"),
                              Button(32777, "MenuExportResources"),
                              Button(33212, "MenuSaveAndEmail"),
                              Button(57607, "MenuFilePrint"),
                              Button(32940, "MenuHelpContents")};
    ribbon.exitButton = Button(ID_APP_EXIT, "Exit");
    ribbon.recentFilesLabel = "RecentDocuments";
    ribbon.recentFilesWidth = 300;
    // Bare command ids without keys: RibbonKeys() turns each into its decimal text, so 57603 needs
    // a dictionary entry "57603" even though the application menu has no such id.
    ribbon.quickAccess = {57600, 57601, 57603, 33212};
    ribbon.tabRowElement = Button(ID_APP_ABOUT, "MenuAbout");

    ribbon.categories.push_back(
        {"Main", {PanelData(), PanelSchedule(false), PanelSearch(kSearchRoute), PanelView()}});
    // One command may appear under several keys: 32785 is MenuShowStatistics here and Statistics
    // in PanelSchedule(), so an id alone does not identify a caption.
    ribbon.categories.push_back(
        {"MenuView",
         {{"PanelView_Scheduling",
           {Button(32927, "MenuShowSchedulingDetails"), Button(32785, "MenuShowStatistics"),
            Button(117, "MenuShowTripInfo"), Check(33154, "MenuHideRepeatedDrivers"),
            Check(33123, "MenuHideDeactivated"), Check(33348, "MenuHideNotWorking")}},
          {"PanelView_Map",
           {Button(33050, "MenuShowLocator"), Button(33153, "MenuShowRoadEditor"),
            Button(32985, "MenuShowSchedulingLegend")}},
          {"PanelView_NoCombined",
           {Button(33219, "MenuShowNoCombined"), Button(33222, "MenuShowProductAvailability"),
            Button(33326, "MenuShowZonasCondicionantes")}},
          PanelViewRoute(),
          PanelView()}});
    // The import and append drop-downs show the same two entry keys, and only the ids tell them
    // apart: 33043 and 33042 import, 33041 and 33028 append.
    ribbon.categories.push_back(
        {"Services",
         {{"Orders",
           {Button(ID_GRID_ORDERS, "Services"), Separator(),
            Button(ID_GRID_WAREHOUSES, "Factories"), Separator(),
            Menu(33043, "MenuImportOrders",
                 {{33043, "MenuImportOrders"}, {33042, "MenuSelectOrders"}}),
            Menu(33041, "MenuAppendOrders",
                 {{33041, "MenuImportOrders"}, {33028, "MenuSelectOrders"}}),
            Button(33330, "MenuAppendAll"), Separator(), Button(32876, "MenuOrderOptions"),
            Button(32816, "ShowUnsuitables")}},
          {"PanelOrders_Scheduling",
           {Button(32805, "DeactivateOrder"), Button(32804, "ActivateOrder"),
            Button(32816, "SetUnsuitable"), Separator(), Button(32813, "AssignOrder"),
            Button(32814, "DeassignOrder"), Button(32979, "FixDeliveryTime"), Separator(),
            Button(32989, "MenuAssignTrip"), Button(32990, "MenuUnassignTrip")}},
          PanelSearch(kRunningTimeRoute),
          PanelView(),
          PanelViewRoute()}});
    ribbon.categories.push_back(
        {"Resources",
         {{"Resources",
           {Button(ID_GRID_TRUCKS, "Resources"), Separator(),
            Button(ID_GRID_WAREHOUSES, "Factories"), Separator(),
            Menu(32776, "MenuImportResources",
                 {{32776, "MenuImportResources"}, {33035, "MenuSelectResources"}}),
            Menu(33131, "MenuAppendResources",
                 {{33131, "MenuImportResources"}, {33130, "MenuSelectResources"}}),
            Button(33330, "MenuAppendAll"), Separator(), Button(32962, "MenuTruckOptions"),
            Button(32816, "ShowUnsuitables")}},
          {"PanelResources_Scheduling",
           {Button(32803, "DeactivateResource"), Button(32802, "ActivateResource"), Separator(),
            Button(32991, "MenuAssignAllTrips"), Button(32992, "MenuUnassignAllTrips"),
            Button(33221, "MenuFindTrip"), Separator(), Button(32993, "MenuFreezeResource"),
            Button(32994, "MenuUnfreezeResource"), Separator(), Button(32824, "ShowRoute"),
            Button(33093, "PrintDlgInfo"), Button(33329, "GenerateCustomOutput")}},
          PanelAssign(),
          PanelSearch(kRunningTimeRoute),
          PanelView(),
          PanelViewRoute()}});
    // The first panel's empty key makes it an unnamed panel. Unlike the other drop-downs,
    // BackupCopies has an id of its own, 33332, that none of its entries repeats.
    ribbon.categories.push_back(
        {"MenuTools",
         {{"",
           {Button(32801, "MenuCheckLocations"), Button(33027, "MenuCalculateDistances"),
            Button(32935, "MenuEnviromentOptions"), Button(32818, "MenuRequirementsWizard")}},
          PanelSearch(kSearchRoute),
          PanelView(),
          {"Backup / Extras",
           {Menu(33332, "BackupCopies",
                 {{33113, "Backup01"},
                  {33114, "Backup02"},
                  {33115, "Backup03"},
                  {33116, "Backup04"},
                  {33117, "Backup05"}}),
            Button(ID_USER_MENUS, "MenuExtras")}}}});
    // The only category with a context id; the others leave it at 0 and so count as ordinary ones.
    ribbon.categories.push_back({"Planificacion",
                                 {PanelData(),
                                  PanelSchedule(true),
                                  PanelAssign(),
                                  {"Reports",
                                   {Button(32795, "Results"), Button(ID_TOMTOM, "GPS"),
                                    Button(33306, "MenuSubCrystalReports")}},
                                  PanelSearch(kSearchRoute),
                                  PanelView()},
                                 ID_CONTEXT_SCHEDULING});
    return ribbon;
}

// Each command id here also belongs to a button in the table above; keep the two in step when an
// id changes.
constexpr std::array kProfileImages{
    TProfileImage{4, "OrderIcon", ID_GRID_ORDERS},
    TProfileImage{5, "ResourceIcon", ID_GRID_TRUCKS},
    TProfileImage{6, "WarehouseIcon", ID_GRID_WAREHOUSES},
    TProfileImage{17, "GPSProviderIcon", ID_TOMTOM},
};

} // namespace

// The local static is built on the first call, once even if threads race for it, and the reference
// stays valid until the program exits.
const TRibbonDefinition& RibbonDefinition()
{
    static const TRibbonDefinition ribbon = Build();
    return ribbon;
}

// The set removes duplicates and sorts: "Route" comes from five search panels but is returned
// once, and numeric keys such as "57600" come before those starting with a letter.
std::vector<std::string> RibbonKeys(const TRibbonDefinition& definition)
{
    std::set<std::string, std::less<>> keys;
    // emplace builds the string from the view, a conversion C++ does not make implicitly. One
    // level of entries is enough, as a sub-item cannot hold others.
    auto addElement = [&keys](const TRibbonElement& element) {
        keys.emplace(element.key);
        for (const TRibbonSubItem& sub : element.subItems)
            keys.emplace(sub.key);
    };
    keys.emplace(definition.mainKey);
    keys.emplace(definition.recentFilesLabel);
    for (const TRibbonElement& element : definition.applicationMenu)
        addElement(element);
    addElement(definition.exitButton);
    addElement(definition.tabRowElement);
    for (unsigned id : definition.quickAccess)
        keys.insert(std::to_string(id));
    for (const TRibbonCategory& category : definition.categories) {
        keys.emplace(category.key);
        for (const TRibbonPanel& panel : category.panels) {
            keys.emplace(panel.key);
            for (const TRibbonElement& element : panel.elements)
                addElement(element);
        }
    }
    // Separators and the unnamed panel have put an empty key in the set; one erase here saves a
    // test at every insertion, and does nothing if there was none.
    keys.erase("");
    return {keys.begin(), keys.end()};
}

// The span points into a constant array with static storage, so callers may keep it.
std::span<const TProfileImage> ProfileImages()
{
    return kProfileImages;
}
