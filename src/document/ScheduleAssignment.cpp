/*
 * Fixes the plan's trips and orders on their vehicles, releases them again, and freezes or
 * unfreezes a pair. The command handlers take the selected row or loop over the rows and call the
 * building blocks, which read trips through a CIncumbentPlan and write the result to the model's
 * orders. After the writing comes UpdateEngineData, and no CIncumbentPlan made here is still alive
 * when it runs. Commands that release orders then hand the collected indices to
 * PlaceOrdersAfterVehicle, so release, update and placement must stay in that order.
 */
#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "document/AssignmentChooser.h"
#include "document/AssignmentSupport.h"
#include "document/DocumentViews.h"
#include "document/PlanSelection.h"
#include "document/TrevantorDoc.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/Resources.h"
#include "model/Trailer.h"
#include "optimiser/TrevantorEngine.h"
#include "platform/UserPrompt.h"

#include <algorithm>
#include <string>
#include <vector>

// The class prefix and the method name are joined as adjacent string literals, so the method
// argument must be a literal, not a variable.
#define SCHEDULE_TRACE(level, method, ...) TRV_TRACE(level, "CTrevantorDoc::" method, __VA_ARGS__)

using assignment::DeleteRealLoad;
using assignment::IsServedOrLoadedInReality;
using assignment::OrderAt;
using assignment::PairAt;

namespace {

constexpr unsigned kAssignAllTripsCommand = 32991;
constexpr unsigned kUnassignAllTripsCommand = 32992;
constexpr unsigned kFreezeResourceCommand = 32993;
constexpr unsigned kUnfreezeResourceCommand = 32994;
constexpr unsigned kAssignScheduleCommand = 32995;
constexpr unsigned kUnassignScheduleCommand = 32996;
constexpr unsigned kFreezeScheduleCommand = 33092;
constexpr unsigned kFixVehicleOrdersCommand = 33104;
constexpr unsigned kReleasePrefixedCommand = 33105;
constexpr unsigned kReleasePrefixedDayCommand = 33106;
constexpr unsigned kFirstTripsCommand = 33148;
constexpr unsigned kFirstTripsClosedCommand = 33337;

// One key both identifies the question and looks up its text. Only a Yes gives true, so every
// other answer means the action is not taken.
bool AskYes(const char* key)
{
    return trv::GetUserPrompt().AskQuestion(key, Translate(key), false, trv::PromptAnswer::No) ==
           trv::PromptAnswer::Yes;
}

bool IsFrozen(const CLorryDriver& pair)
{
    return (pair.flags & PAIR_FROZEN) != 0;
}

// Real loads on the vehicles or orders served or loaded in reality.
bool HoldsRealTimeInformation()
{
    // One trailer with a real load or an initial tank load settles the answer before the orders
    // are looked at; a pair without a trailer is passed over.
    for (const CLorryDriver* pair : Resources().pairs)
        if (const CTrailer* trailer = pair->GetTrailer();
            trailer && (trailer->realLoad != 0 || trailer->tanks.GetInitialLoadCount() > 0))
            return true;
    for (const COrder* order : ModelContext().orders)
        if (IsServedOrLoadedInReality(*order))
            return true;
    return false;
}

} // namespace

void CTrevantorDoc::RegisterScheduleAssignmentCommands()
{
    // The checks only narrow ui.enabled: a command that arrives disabled stays disabled. The
    // selection is read at each call, not captured at registration, so the state follows the
    // user's selection.
    auto withData = [this](TCommandUi& ui) {
        const PlanSelection* selection = Selection();
        ui.enabled = ui.enabled && selection != nullptr && selection->ShowsData();
    };
    auto withPair = [this](TCommandUi& ui) {
        const PlanSelection* selection = Selection();
        ui.enabled = ui.enabled && selection != nullptr && selection->ShowsData() &&
                     PairAt(selection->SelectedPair()) != nullptr;
    };
    // Builds a check for one wanted state. Freeze uses false and unfreeze uses true, so for a
    // given pair at most one of the two commands is enabled.
    auto frozenPair = [this](bool frozen) {
        return [this, frozen](TCommandUi& ui) {
            const PlanSelection* selection = Selection();
            const CLorryDriver* pair = selection ? PairAt(selection->SelectedPair()) : nullptr;
            ui.enabled = ui.enabled && pair != nullptr && IsFrozen(*pair) == frozen;
        };
    };
    SetCommandHandler(kAssignAllTripsCommand, {[this](unsigned) { OnAssignAllTrips(); }, withPair});
    SetCommandHandler(kUnassignAllTripsCommand,
                      {[this](unsigned) { OnUnassignAllTrips(); }, withPair});
    SetCommandHandler(kFreezeResourceCommand,
                      {[this](unsigned) { OnFreezeResource(); }, frozenPair(false)});
    SetCommandHandler(kUnfreezeResourceCommand,
                      {[this](unsigned) { OnUnfreezeResource(); }, frozenPair(true)});
    SetCommandHandler(kAssignScheduleCommand, {[this](unsigned) { OnAssignSchedule(); }, withData});
    SetCommandHandler(kUnassignScheduleCommand,
                      {[this](unsigned) { OnUnassignSchedule(); }, withData});
    SetCommandHandler(kFreezeScheduleCommand, {[this](unsigned) { OnFreezeSchedule(); }, {}});
    SetCommandHandler(kFixVehicleOrdersCommand, {[this](unsigned) { OnFixVehicleOrders(); }, {}});
    SetCommandHandler(kReleasePrefixedCommand, {[this](unsigned) { OnLiberarPreasignado(); }, {}});
    SetCommandHandler(kReleasePrefixedDayCommand,
                      {[this](unsigned) { OnLiberarDiaPreasignado(); }, {}});
    SetCommandHandler(kFirstTripsCommand,
                      {[this](unsigned) { AsignarPrimerViajeTodosRecursos(false); }, {}});
    SetCommandHandler(kFirstTripsClosedCommand,
                      {[this](unsigned) { AsignarPrimerViajeTodosRecursos(true); }, {}});
}

int CTrevantorDoc::SelectedPairRow() const
{
    const PlanSelection* selection = Selection();
    return selection ? selection->SelectedPair() : -1;
}

// ---- Building blocks ----------------------------------------------------------------------------

int CTrevantorDoc::AssignAllTrips(int row, int target, bool fixed, int done)
{
    // done says whether a caller's loop has already made its full decoding, and the return value
    // is meant for the next call. If row 0 is real and rows 1 and 2 are fictitious, each with its
    // own driver, done starts at 0, stays 0 after row 0, becomes 1 after row 1 and remains 1, so
    // only row 1 decodes again. The early exits return done unchanged.
    const CLorryDriver* pair = PairAt(row);
    CTrevantorEngine* engine = pEngine.load();
    if (pair == nullptr || engine == nullptr)
        return done;
    // A negative target means the pair itself. It is resolved before the next test so that this
    // case also follows the driver to its pair.
    if (target < 0)
        target = row;
    // A pair fixes its trips on the pair its driver belongs to.
    if (target == row && pair->driver && PairAt(pair->driver->pairRow))
        row = target = pair->driver->pairRow;
    // The target can be a caller's own choice, so it is checked before write() dereferences the
    // receiving pair.
    if (PairAt(target) == nullptr)
        return done;

    CIncumbentPlan plan(engine, "CTrevantorDoc::AssignAllTrips");
    int result = done;
    if (done == 0 && target == row && PairAt(row)->fictitious != 0) {
        // A fictitious pair's trips are those of a full decoding.
        plan.DecodeAgain();
        result = 1;
    }
    // Both trip lists are read before the first write, so an exchange works from the trips as
    // planned and not from half-changed orders.
    const std::vector<COrdersTripInfo> ownTrips = plan.TripsWithOrders(row);
    const std::vector<COrdersTripInfo> targetTrips =
        target != row ? plan.TripsWithOrders(target) : std::vector<COrdersTripInfo>{};
    // The vehicle codes come from the receiving pair, and the trips are renumbered from 1 in list
    // order. keepVehicles is true only when a pair keeps its own trips.
    auto write = [&](int to, const std::vector<COrdersTripInfo>& trips, bool keepVehicles) {
        const CLorryDriver& receiver = *PairAt(to);
        const std::string truck = receiver.GetTruckCode();
        const std::string trailer = receiver.GetTrailerCode();
        int number = 0;
        for (const COrdersTripInfo& trip : trips)
            AssignTrip(to, truck, trailer, "", ++number, fixed, trip, keepVehicles);
    };
    // If row 3 has two trips and target 5 has one, row 5 receives trips 1 and 2 here, and row 3
    // receives trip 1 in the second call.
    write(target, ownTrips, target == row);
    // Given to another pair, the two pairs exchange their trips.
    if (target != row)
        write(row, targetTrips, false);
    return result;
}

int CTrevantorDoc::AssignAllTrips(int row, int target)
{
    // Takes the step lock itself and lets the document's bCloseTrips setting decide whether the
    // trips are fixed. UpdateEngineData is not called here, so that remains with the caller.
    const CStepLock step("CTrevantorDoc::AssignAllTrips");
    return AssignAllTrips(row, target, bCloseTrips != 0, 0);
}

void CTrevantorDoc::UnassignAllTrips(int row, std::vector<int>& list, bool all)
{
    // Appends the released indices to list without clearing it first. With all false, orders
    // served or loaded in reality keep their assignment and are not listed.
    const CIncumbentPlan plan(pEngine.load(), "CTrevantorDoc::UnassignAllTrips");
    std::vector<int> orders = plan.PairOrders(row, -1, all);
    // Fixed orders leave the search's genes, and a decoding shows no trips of a frozen pair:
    // the orders fixed to the pair are its trips too.
    const COrders& fixed = ModelContext().orders;
    // The search in orders prevents double entries: if the plan gives 4 and 7 while 7 and 9 are
    // fixed to the row, only 9 is added.
    for (int index = 0; index < fixed.GetSize(); ++index)
        if (fixed[index]->plan.assigned != 0 && fixed[index]->plan.assignedPairRow == row &&
            std::find(orders.begin(), orders.end(), index) == orders.end())
            orders.push_back(index);
    for (int index : orders) {
        COrder& order = *OrderAt(index);
        if (!all && IsServedOrLoadedInReality(order))
            continue;
        order.ClearAssignment();
        order.plan.realTimeServed = 0;
        order.plan.realTimeLoaded = 0;
        order.plan.realTimeLoadPool = -1;
        // Listed only once cleared, so the caller places exactly the orders that were released and
        // not those skipped above.
        list.push_back(index);
    }
}

void CTrevantorDoc::SetAllOrdersAsPreferent(int row, int trip)
{
    const CLorryDriver* pair = PairAt(row);
    if (pair == nullptr)
        return;
    const CIncumbentPlan plan(pEngine.load(), "CTrevantorDoc::SetAllOrdersAsPreferent");
    const std::vector<int> orders = plan.PairOrders(row, trip, false);
    // With no orders to fix there is no reason to choose a driver.
    if (orders.empty())
        return;
    std::string driver;
    // The driver is chosen once, before the loop, so the orders fixed by this call share the same
    // one.
    ChooseDriverForVehicle(row, driver, -1, false);
    const std::string truck = pair->GetTruckCode();
    const std::string trailer = pair->GetTrailerCode();
    COrders& list = ModelContext().orders;
    // Orders that already have an assignment are left alone, so an earlier decision is not
    // overwritten by the current plan.
    for (int index : orders)
        if (list[index]->plan.assigned == 0)
            list.AssignOrderToResource(index, row, truck, trailer, driver, 0, 0, false, "");
}

void CTrevantorDoc::SetAllOrdersLiberadas(int row)
{
    // Empties only the pre-fixed resource text of the pair's planned orders; this method does not
    // touch their assignment or pre-fixed day.
    const CIncumbentPlan plan(pEngine.load(), "CTrevantorDoc::SetAllOrdersLiberadas");
    for (int index : plan.PairOrders(row, -1, false))
        OrderAt(index)->SetText(PREFIXED_RESOURCE, {});
}

void CTrevantorDoc::SetAllOrdersLiberadasDelDia(int row)
{
    const CIncumbentPlan plan(pEngine.load(), "CTrevantorDoc::SetAllOrdersLiberadasDelDia");
    for (int index : plan.PairOrders(row, -1, false)) {
        COrder& order = *OrderAt(index);
        // The date and its offset are cleared together. An offset of -1 matters to the statistics
        // too, which count day misses only for offsets of 0 or more.
        order.plan.prefixedDay = trv::OleDate();
        order.plan.prefixedDayOffset = -1;
        // The calculated fields are worked out again against the planning date after both values
        // have changed; before that they would still reflect the old day.
        order.CalculateFields(PlanningDate(), false, false, false, CalculatedOrderFields());
    }
}

void CTrevantorDoc::PrefijarServicios(int row, int trip)
{
    {
        // The inner scope ends the step lock and the plan reading before UpdateEngineData runs
        // below.
        const CStepLock step("CTrevantorDoc::PrefijarServicios");
        // One reading of the plan for every pair.
        const CIncumbentPlan plan(pEngine.load(), "CTrevantorDoc::PrefijarServicios");
        // A negative row stands for all pairs. The trip argument is then ignored and -1 is passed
        // for each pair.
        if (row < 0)
            for (int r = 0; r < Resources().pairs.GetSize(); ++r)
                SetAllOrdersAsPreferent(r, -1);
        else
            SetAllOrdersAsPreferent(row, trip);
    }
    UpdateEngineData(true, 0, 1);
}

void CTrevantorDoc::UnassignAllTripsMessage(int row)
{
    SCHEDULE_TRACE(2, "UnassignAllTripsMessage", "Se realiza la acción OnUnassignAllTrips");
    // A negative row means the pair selected in the window; the menu command passes -1.
    if (row < 0)
        row = SelectedPairRow();
    if (PairAt(row) == nullptr)
        return;
    // Held until the method returns, so the release, the engine update and the placement belong to
    // one step.
    const CStepLock step("CTrevantorDoc::UnassignAllTripsMessage");
    std::vector<int> released;
    UnassignAllTrips(row, released, false);
    UpdateEngineData(true, 0, 1);
    // Fixed orders are outside the search's genes, so the update has to take in their release
    // before the engine can place them after the vehicle. Without an engine the orders are still
    // released.
    if (CTrevantorEngine* engine = pEngine.load())
        engine->PlaceOrdersAfterVehicle(static_cast<unsigned short>(row), released);
}

void CTrevantorDoc::FreezeUnfreezeResource(bool freeze, int row)
{
    SCHEDULE_TRACE(2, "FreezeUnfreezeResource",
                   "Se realiza la acción FreezeUnfreezeResource Freeze-UnFreze:%d", freeze ? 1 : 0);
    if (row < 0)
        row = SelectedPairRow();
    CLorryDriver* pair = PairAt(row);
    if (pair == nullptr)
        return;
    const CStepLock step("CTrevantorDoc::FreezeUnfreezeResource");
    // Stays empty when freezing, and is filled only by the unfreezing branch.
    std::vector<int> released;
    // The trips must be fixed before the frozen flag is set, because a decoding shows no trips of
    // a frozen pair and there would be nothing left to read.
    if (freeze)
        AssignAllTrips(row, -1, false, 0);
    else
        UnassignAllTrips(row, released, false);
    pair->SetFrozen(freeze);
    UpdateEngineData(true, 0, 1);
    // Only unfreezing releases orders, so only then is there something to place.
    if (CTrevantorEngine* engine = pEngine.load(); engine && !freeze)
        engine->PlaceOrdersAfterVehicle(static_cast<unsigned short>(row), released);
}

void CTrevantorDoc::AsignarPrimerViajeTodosRecursos(bool closeTrip)
{
    {
        const CStepLock step("CTrevantorDoc::AsignarPrimerViajeTodosRecursos");
        const CIncumbentPlan plan(pEngine.load(), "CTrevantorDoc::AsignarPrimerViajeTodosRecursos");
        for (int row = 0; row < Resources().pairs.GetSize(); ++row) {
            // Trip 0 of the plan is the first trip and is written as trip number 1. Pairs without
            // one are skipped, and later trips are not assigned here.
            COrdersTripInfo first;
            if (!plan.TripInfo(row, 0, first))
                continue;
            const CLorryDriver& pair = *PairAt(row);
            AssignTrip(row, pair.GetTruckCode(), pair.GetTrailerCode(), "", 1, false, first, true);
            // The mark goes on the last order of the trip: for orders 4, 9 and 2 it is order 2.
            // This relies on TripInfo returning true only when the trip has at least one row.
            if (closeTrip)
                OrderAt(first.rows.back().orderIndex)->plan.lastOrderOfTrip = 1;
        }
    }
    UpdateEngineData(true, 0, 1);
}

// ---- Commands -----------------------------------------------------------------------------------

void CTrevantorDoc::OnAssignSchedule()
{
    // Asked before the step lock is taken, so a refusal leaves without a lock or a trace entry.
    if (!AskYes("AreYouSureAssign"))
        return;
    SCHEDULE_TRACE(2, "OnAssignSchedule", "Se realiza la acción OnAssignSchedule");
    {
        const CStepLock step("CTrevantorDoc::OnAssignSchedule");
        const CIncumbentPlan plan(pEngine.load(), "CTrevantorDoc::OnAssignSchedule");
        // Carried from row to row so that the loop makes at most one full decoding for fictitious
        // pairs.
        int done = 0;
        for (int row = 0; row < Resources().pairs.GetSize(); ++row)
            done = AssignAllTrips(row, -1, false, done);
    }
    UpdateEngineData(true, 0, 1);
}

void CTrevantorDoc::OnUnassignSchedule()
{
    if (!AskYes("AreYouSureDeassign"))
        return;
    SCHEDULE_TRACE(2, "OnUnassignSchedule", "Se realiza la acción OnUnassignSchedule");
    const CStepLock step("CTrevantorDoc::OnUnassignSchedule");
    // The second question appears only when there is real-time information to lose. Answering No
    // does not cancel the command: the rest is released and the real-time orders keep their
    // vehicles.
    const bool deleteRealTime = HoldsRealTimeInformation() && AskYes("DeleteRealTimeInfo");
    CLorriesDrivers& pairs = Resources().pairs;
    // One list for each row, because after the update each group of orders is placed after the
    // vehicle it came from.
    std::vector<std::vector<int>> released(static_cast<std::size_t>(pairs.GetSize()));
    {
        const CIncumbentPlan plan(pEngine.load(), "CTrevantorDoc::OnUnassignSchedule");
        for (int row = 0; row < pairs.GetSize(); ++row) {
            UnassignAllTrips(row, released[static_cast<std::size_t>(row)], deleteRealTime);
            // The flag is removed after the release. UnassignAllTrips still finds a frozen pair's
            // orders because it also searches by assigned row.
            if (IsFrozen(*pairs[row]))
                pairs[row]->SetFrozen(false);
            if (deleteRealTime)
                DeleteRealLoad(*pairs[row]);
        }
    }
    // Orders the vehicles carried in reality outside the plan's trips lose that vehicle too.
    if (deleteRealTime)
        for (COrder* order : ModelContext().orders)
            if (IsServedOrLoadedInReality(*order) && order->plan.assignedPairRow >= 0) {
                // These orders are not added to released, so the engine gets no request to place
                // them after their former vehicle.
                order->ClearAssignment();
                order->plan.realTimeServed = 0;
                order->plan.realTimeLoaded = 0;
            }
    UpdateEngineData(true, 0, 1);
    // The update comes first, as in UnassignAllTripsMessage, and then each row gets its own list,
    // which may be empty.
    if (CTrevantorEngine* engine = pEngine.load())
        for (int row = 0; row < pairs.GetSize(); ++row)
            engine->PlaceOrdersAfterVehicle(static_cast<unsigned short>(row),
                                            released[static_cast<std::size_t>(row)]);
}

void CTrevantorDoc::OnAssignAllTrips()
{
    SCHEDULE_TRACE(2, "OnAssignAllTrips", "Se realiza la acción OnAssignAllTrips");
    const int row = SelectedPairRow();
    AssignmentChooser* chooser = m_views ? m_views->AssignmentChooserDialog() : nullptr;
    if (PairAt(row) == nullptr || chooser == nullptr)
        return;
    // Lock and plan are both held while the chooser is open, so the trips assigned afterwards
    // belong to the same step as the orders offered.
    const CStepLock step("CTrevantorDoc::OnAssignAllTrips");
    {
        const CIncumbentPlan plan(pEngine.load(), "CTrevantorDoc::OnAssignAllTrips");
        TAssignmentRequest request;
        request.kind = TAssignmentChoiceKind::pair;
        // Passing true asks for all the pair's orders, as UnassignAllTrips does when it also
        // releases the real-time ones.
        request.orders = plan.PairOrders(row, -1, true);
        request.proposedPair = row;
        TAssignmentChoice choice;
        // A cancelled dialog or a choice that names no pair leaves before anything is written, so
        // the engine update is skipped too.
        if (!chooser->DoModal(request, choice) || PairAt(choice.pair) == nullptr)
            return;
        // Choosing the proposed row fixes the pair's own trips; choosing another row exchanges the
        // trips of the two pairs.
        AssignAllTrips(row, choice.pair, bCloseTrips != 0, 0);
    }
    UpdateEngineData(true, 0, 1);
}

void CTrevantorDoc::OnUnassignAllTrips()
{
    UnassignAllTripsMessage(-1);
}

void CTrevantorDoc::OnFreezeResource()
{
    SCHEDULE_TRACE(2, "OnFreezeResource", "Se realiza la acción OnFreezeResource");
    FreezeUnfreezeResource(true, -1);
}

void CTrevantorDoc::OnUnfreezeResource()
{
    SCHEDULE_TRACE(2, "OnUnfreezeResource", "Se realiza la acción OnUnfreezeResource");
    FreezeUnfreezeResource(false, -1);
}

void CTrevantorDoc::OnFreezeSchedule()
{
    SCHEDULE_TRACE(2, "OnFreezeSchedule", "Se realiza la acción OnFreezeSchedule");
    // Row -1 covers all pairs. This path fixes their still unassigned orders and makes no
    // SetFrozen call, unlike OnFreezeResource.
    PrefijarServicios(-1, -1);
}

void CTrevantorDoc::OnFixVehicleOrders()
{
    SCHEDULE_TRACE(2, "OnFixVehicleOrders", "Se realiza la acción OnFixVehicleOrders");
    const CStepLock step("CTrevantorDoc::OnFixVehicleOrders");
    // Trip -1 asks for no particular trip. The engine update follows even when no order was
    // changed.
    SetAllOrdersAsPreferent(SelectedPairRow(), -1);
    UpdateEngineData(true, 0, 1);
}

void CTrevantorDoc::OnLiberarPreasignado()
{
    SCHEDULE_TRACE(2, "OnLiberarPreasignado", "Se realiza la acción OnLiberarPreasignado");
    const CStepLock step("CTrevantorDoc::OnLiberarPreasignado");
    // Acts on the pre-fixed resource only; the pre-fixed day has its own command below.
    SetAllOrdersLiberadas(SelectedPairRow());
    UpdateEngineData(true, 0, 1);
}

void CTrevantorDoc::OnLiberarDiaPreasignado()
{
    SCHEDULE_TRACE(2, "OnLiberarDiaPreasignado", "Se realiza la acción OnLiberarDiaPreasignado");
    const CStepLock step("CTrevantorDoc::OnLiberarDiaPreasignado");
    // The counterpart for the day: the pre-fixed resource text stays as it is.
    SetAllOrdersLiberadasDelDia(SelectedPairRow());
    UpdateEngineData(true, 0, 1);
}
