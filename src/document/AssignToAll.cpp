/*
 * Gives one value from an option dialog to a whole list of the plan. AssignOperation picks the
 * button's row from a constant table; AssignToAll then asks for confirmation, takes the step lock,
 * writes the value, recalculates the orders after a date change, refreshes the grids and has the
 * engine rebuild its elements, in that order. Nearly every write goes through the variable
 * catalogue, which finds the field by key and tells its storage type. The remaining functions
 * convert or store the pull interval, the default working window and the driving rules in the user
 * parameters, and walk no list of the plan.
 */
#include "document/AssignToAll.h"

#include "KLV/CriticalSection.h"
#include "KLV/IniFiles.h"
#include "KLV/Trace.h"
#include "document/TrevantorDoc.h"
#include "model/ModelContext.h"
#include "model/Resources.h"
#include "optimiser/TrevantorEngine.h"
#include "params/ParameterFiles.h"
#include "params/ParameterTimers.h"
#include "params/Parameters.h"
#include "params/TrevantorVariables.h"

#include <typeinfo>

#define ASSIGN_TRACE(level, method, ...) TRV_TRACE(level, method, __VA_ARGS__)

namespace {

// Each grid is a separate bit, because a row may combine its grid with the column bit in one mask.
constexpr unsigned kAssignOrdersGrid = 1;
constexpr unsigned kAssignResourcesGrid = 2;
constexpr unsigned kAssignWarehousesGrid = 4;
// Any column bit makes the refresh rebuild the chosen grid's columns.
constexpr unsigned kAssignOrderColumns = 0x10;
constexpr int kWholeDay = 1440;

// The fixed data of one button, which AssignOperation copies into a TAssignOperation and adjusts
// there.
struct TAssignRow
{
    TAssignField field;
    const char* handler;
    const char* confirmationKey;
    TAssignTargets targets;
    const char* fieldKey;
    unsigned gridMask;
};

// The rows are found by their field, so their order is free, but each TAssignField value needs a
// row: the search in AssignOperation has no end test.
constexpr TAssignRow kAssignRows[] = {
    {TAssignField::loadTime, "CDlgOrderOptions::OnAssignall_LT", "AreUSureToAssignLT",
     TAssignTargets::orderWarehouses, "WAREHOUSE_TIME", kAssignOrdersGrid},
    {TAssignField::unloadTime, "CDlgOrderOptions::OnAssignall_UT", "AreUSureToAssignUT",
     TAssignTargets::orderCustomers, "CUSTOMER_TIME", kAssignOrdersGrid},
    {TAssignField::parkingTime, "CDlgOrderOptions::OnAssignall_PT", "AreUSureToAssignPT",
     TAssignTargets::orderCustomers, "CUSTOMER_PARKING_TIME", kAssignOrdersGrid},
    {TAssignField::fromDate, "CDlgOrderOptions::OnAssignAllFrom", "", TAssignTargets::orders,
     "FROM_DAY", kAssignOrdersGrid | kAssignOrderColumns},
    {TAssignField::toDate, "CDlgOrderOptions::OnAssignAllTo", "", TAssignTargets::orders, "TO_DAY",
     kAssignOrdersGrid | kAssignOrderColumns},
    {TAssignField::drivingTime, "CDlgTruckOptions::OnAssignallDT", "AreUSureToAssignDT",
     TAssignTargets::drivers, "DRIVER_MAX_DRIVE", kAssignResourcesGrid},
    {TAssignField::workingWindow, "CDlgTruckOptions::OnAssignallWT", "AreUSureToAssignWT",
     TAssignTargets::drivers, "DRIVER_TIME_WINDOW", kAssignResourcesGrid},
    {TAssignField::workingTime, "CDlgTruckOptions::OnAssignAllMWT", "AreUSureToAssignMWT",
     TAssignTargets::drivers, "DRIVER_MAX_WORK", kAssignResourcesGrid},
    {TAssignField::availableDays, "CDlgTruckOptions::OnAssignallAd", "AreUSureToAssignAD",
     TAssignTargets::pairs, nullptr, kAssignResourcesGrid},
    {TAssignField::localRadius, "CDlgTruckOptions::OnAssignallRadioTarjetaLocal",
     "AreUSureToAssignRTL", TAssignTargets::pairs, "RADIO_TARJETA_LOCAL", kAssignResourcesGrid},
    {TAssignField::distanceNoDrive, "CDlgTruckOptions::OnAssignallMaxDistanceNoDrive",
     "AreUSureToAssignMaxDstNoDrive", TAssignTargets::pairs, "MAX_DST_NO_DRIVE",
     kAssignResourcesGrid},
};

// Depends on the order of the enum: loadTime to toDate are the order options, and drivingTime
// begins the resource ones. A new order field has to be declared before toDate, or its assignment
// will not ask the engine to republish.
bool IsOrderOption(TAssignField field)
{
    return field <= TAssignField::toDate;
}

// The value as a number of the field's storage.
template <class Number> Number AssignNumber(const TAssignValue& value)
{
    // A float bound for an integer field is cut toward zero by the cast, so 7.9 becomes 7. A date
    // or a window holds no number and gives 0.
    if (const int* whole = std::get_if<int>(&value))
        return static_cast<Number>(*whole);
    if (const float* real = std::get_if<float>(&value))
        return static_cast<Number>(*real);
    return Number{};
}

// Writes the value into the field the accessor finds in the entity; a storage the value does
// not fit is left alone.
void WriteAssignField(const CVarAccessor& member, const TEntityRef& entity,
                      const TAssignValue& value)
{
    // An entity in which the accessor finds no field is passed over, and the walk goes on with the
    // next one.
    void* field = member.Locate(entity);
    if (field == nullptr)
        return;
    const std::type_info& storage = member.StorageType();
    if (const TMinuteWindow* window = std::get_if<TMinuteWindow>(&value)) {
        // The window is replaced only where there is exactly one; an entity with no window or with
        // several keeps what it has.
        if (member.GetWindowCount(field) == 1) {
            member.ResetWindows(field);
            member.AddWindow(field, window->start, window->end);
        }
    } else if (const trv::OleDate* date = std::get_if<trv::OleDate>(&value)) {
        // The field is an untyped pointer, so the storage type has to be compared before each
        // cast; writing through the wrong type would overwrite neighbouring memory.
        if (storage == typeid(trv::OleDate))
            *static_cast<trv::OleDate*>(field) = *date;
    } else if (storage == typeid(int32_t)) {
        *static_cast<int32_t*>(field) = AssignNumber<int32_t>(value);
    } else if (storage == typeid(float)) {
        *static_cast<float*>(field) = AssignNumber<float>(value);
    }
}

// Every element of the list, first to last.
template <class List, class Write> void ForEachAssignTarget(List& list, Write write)
{
    for (int i = 0; i < list.GetSize(); ++i)
        write(*list[i]);
}

// orders and orderWarehouses share the default, because the load time of an order's warehouse is
// reached from the order itself through the order key set.
int AssignKeySet(TAssignTargets targets)
{
    switch (targets) {
    case TAssignTargets::warehouses:
        return KEYS_WAREHOUSE;
    case TAssignTargets::orderCustomers:
        return KEYS_CUSTOMER;
    case TAssignTargets::drivers:
        return KEYS_DRIVER;
    case TAssignTargets::pairs:
        return KEYS_RESOURCE;
    default:
        return KEYS_ORDER;
    }
}

void WriteAssignTargets(const TAssignOperation& operation, const TAssignValue& value)
{
    CResources& fleet = Resources();
    // The available days have no catalogue key, so they are written directly, before the look-up
    // below would be handed a null one.
    if (operation.fieldKey == nullptr) {
        ForEachAssignTarget(fleet.pairs, [&](CLorryDriver& pair) {
            pair.availableDays = AssignNumber<int32_t>(value);
        });
        return;
    }
    const CTrevantorVariablesKeys& keys =
        TrevantorVariables().GetKeySet(AssignKeySet(operation.targets));
    const int index = keys.FindVariable(operation.fieldKey);
    if (index < 0 || !keys.GetVariable(index)->member)
        return;
    const CVarAccessor& member = *keys.GetVariable(index)->member;
    // Generic, so that one lambda serves warehouses, customers, drivers, pairs and orders;
    // TEntityRef wraps whichever it gets for the accessor.
    auto write = [&](auto& entity) { WriteAssignField(member, TEntityRef(entity), value); };
    CModelContext& model = ModelContext();
    switch (operation.targets) {
    case TAssignTargets::warehouses:
        ForEachAssignTarget(model.wareHouses, write);
        break;
    case TAssignTargets::orderCustomers:
        // With a delivery point per line, the lines' points are the ones planned and shown.
        ForEachAssignTarget(model.orders, [&](COrder& order) {
            // The order's own customer is written in either mode and the lines come on top: an
            // order with three lines gets four writes when CustomerInOrderLines is set, and one
            // when it is not.
            write(order.customer);
            if (UserParameters().CustomerInOrderLines != 0)
                ForEachAssignTarget(order.lines, [&](COrderLine& line) { write(line.customer); });
        });
        break;
    case TAssignTargets::drivers:
        ForEachAssignTarget(fleet.drivers, write);
        break;
    case TAssignTargets::pairs:
        ForEachAssignTarget(fleet.pairs, write);
        break;
    default:
        ForEachAssignTarget(model.orders, write);
        break;
    }
}

} // namespace

TAssignOperation AssignOperation(TAssignField field, int loadingProblem)
{
    const TAssignRow* row = kAssignRows;
    while (row->field != field)
        ++row;
    // Filled by position, so the values must follow the member order of TAssignOperation; the last
    // two are recomputeOrders, set just below, and republish.
    TAssignOperation operation{row->handler,        row->confirmationKey, row->targets,
                               row->fieldKey,       row->gridMask,        false,
                               IsOrderOption(field)};
    operation.recomputeOrders = field == TAssignField::fromDate || field == TAssignField::toDate;
    // The field key stays "WAREHOUSE_TIME", but the changed targets make WriteAssignTargets look
    // it up in the warehouse key set instead of the order one.
    if (field == TAssignField::loadTime && loadingProblem == 3) {
        operation.confirmationKey = "AreUSureToAssingLTWarehouse";
        operation.targets = TAssignTargets::warehouses;
        operation.gridMask = kAssignWarehousesGrid;
    }
    return operation;
}

bool AssignToAll(CTrevantorDoc& document, const TAssignOperation& operation,
                 const TAssignValue& value,
                 const std::function<bool(const std::string& key)>& confirm)
{
    // Asked before the lock is taken, so the step lock is not held while the planner makes up
    // their mind.
    if (!operation.confirmationKey.empty() && !confirm(operation.confirmationKey))
        return false;
    // A scope guard: the lock goes on every way out, an exception included.
    const CStepLock step(operation.handler);
    WriteAssignTargets(operation, value);
    if (operation.recomputeOrders)
        ModelContext().orders.CalculateFields(document.PlanningDate(), false, false,
                                              document.CalculatedOrderFields());
    document.RefreshGrids(operation.gridMask, true);
    // The engine comes last and still under the lock, so it rebuilds from values and derived order
    // fields that are already in place.
    if (CTrevantorEngine* engine = document.Engine()) {
        ASSIGN_TRACE(3, operation.handler, "Reconstruyo los elementos del motor (%d)",
                     operation.republish ? 1 : 0);
        engine->ReconstruyeElementos();
        if (operation.republish)
            engine->SetRevalueRequest();
    }
    return true;
}

std::optional<int> PullOrdersSetting(bool ticked, int minutes)
{
    // The tick is tested first, so the minutes count only when it is on: unticked with 0 gives -1,
    // ticked with 0 gives no value, ticked with 15 gives 15.
    if (!ticked)
        return -1;
    if (minutes < 1)
        return std::nullopt;
    return minutes;
}

bool ApplyPullOrders(CTrevantorDoc& document, int pullOrdersTime)
{
    UserParameters().PullOrdersTime = pullOrdersTime;
    // The old timer is stopped in every case, so a setting of -1 leaves none running. Otherwise
    // the minutes become milliseconds: 15 gives 900000.
    document.KillTimer(kTimerPullOrders);
    if (pullOrdersTime >= 1)
        document.SetTimer(kTimerPullOrders, pullOrdersTime * 60000);
    // The result is that of the file write alone; the parameter in memory and the timer already
    // follow the new setting by then.
    return WriteIniInt(pullOrdersTime, "Parameters", "PullOrdersTime", ParamsFilePath);
}

TMinuteWindow ShownWorkingWindow(int from, int to)
{
    // Only the exact whole day is changed: 0 to 1440 becomes 0 to 0, while 480 to 1440 keeps its
    // end of 1440.
    return {from, from == 0 && to == kWholeDay ? 0 : to};
}

TMinuteWindow StoredWorkingWindow(int from, int to)
{
    // Both ends must be 0 for the whole day to be meant; 480 to 0 is stored as entered.
    return {from, from == 0 && to == 0 ? kWholeDay : to};
}

TDrivingRules CurrentDrivingRules()
{
    const CUserParameters& parameters = UserParameters();
    // Filled by position in the order of TDrivingRules, where minMinutesToBeRest precedes the
    // sleep. The members are all int, so the compiler would not notice two swapped values.
    return {parameters.MaxDrivingNoStops, parameters.MinutesToRest,  parameters.MinMinutesToBeRest,
            parameters.MinimumSleep,      parameters.RestAtCustomer, parameters.RestAtWarehouse};
}

bool StoreDrivingRules(CTrevantorDoc& document, const TDrivingRules& rules)
{
    CUserParameters& parameters = UserParameters();
    // Compared before anything is written, since CurrentDrivingRules reads the very parameters
    // that are overwritten below.
    const bool changed = !(CurrentDrivingRules() == rules);
    if (changed) {
        const CStepLock step("CDlgResourcesOptionsDriving::SaveOptions");
        parameters.MaxDrivingNoStops = rules.maxDrivingNoStopsMinutes;
        parameters.MinutesToRest = rules.minutesToRest;
        parameters.MinimumSleep = rules.minimumSleepMinutes;
        parameters.MinMinutesToBeRest = rules.minMinutesToBeRest;
        parameters.RestAtCustomer = rules.restAtCustomer;
        parameters.RestAtWarehouse = rules.restAtWarehouse;
        if (CTrevantorEngine* engine = document.Engine())
            engine->Revalora();
    }
    // Runs after the step lock has been released with the end of the block above, so the file is
    // not written under it.
    parameters.SaveDrivingRest();
    return changed;
}
