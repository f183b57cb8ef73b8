/*
 * Carries out the planner's manual assignment and release of orders and trips. The menu commands
 * lead to AssignOrderOrTrip or UnassignOrderOrTrip, which take the locks before the plan is
 * touched. On the way in, AssignSelection gathers the orders, has the chooser dialog name a pair
 * and a trip, puts the obstacles to the planner and then writes the assignments into the model.
 * Changes go to the model first and reach the engine through UpdateEngineData, so that call has to
 * come after the last write.
 */
#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "KLV/Utils.h"
#include "document/AssignmentChooser.h"
#include "document/AssignmentSupport.h"
#include "document/DocumentLocks.h"
#include "document/DocumentViews.h"
#include "document/PlanSelection.h"
#include "document/TrevantorDoc.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/Rejections.h"
#include "model/Resources.h"
#include "model/Trailer.h"
#include "optimiser/TrevantorEngine.h"
#include "platform/UserPrompt.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// The class name is joined to `method` by literal concatenation, so `method` has to be a string
// literal and cannot be a variable.
#define ASSIGN_TRACE(level, method, ...) TRV_TRACE(level, "CTrevantorDoc::" method, __VA_ARGS__)

using assignment::IsServedOrLoadedInReality;
using assignment::OrderAt;
using assignment::PairAt;

namespace {

constexpr unsigned kAssignOrderCommand = 32813;
constexpr unsigned kDeassignOrderCommand = 32814;
constexpr unsigned kAssignTripCommand = 32989;
constexpr unsigned kUnassignTripCommand = 32990;

// Anything but an explicit Yes counts as a refusal, so a caller can abandon its work on false.
bool AskYes(const char* key, const std::string& text)
{
    return trv::GetUserPrompt().AskQuestion(key, text, false, trv::PromptAnswer::No) ==
           trv::PromptAnswer::Yes;
}

void Tell(const char* key, const std::string& text)
{
    trv::GetUserPrompt().ShowMessage(key, text, trv::MessageKind::Warning);
}

// A list of orders as trip information: no vehicle, every time unset.
COrdersTripInfo TripOfList(const std::vector<int>& orders)
{
    COrdersTripInfo info;
    info.rows.reserve(orders.size());
    // The null lorry makes AssignTrip give the stop the chosen pair's truck and trailer codes.
    for (int order : orders)
        info.rows.push_back({order, nullptr, kUnsetTime, kUnsetTime});
    return info;
}

// The order loaded in reality on another vehicle than the pair's; null when none is.
const COrder* LoadedElsewhere(const std::vector<int>& orders, const CLorryDriver& pair)
{
    const std::string truck = pair.GetTruckCode();
    const std::string trailer = pair.GetTrailerCode();
    for (int index : orders) {
        const COrder* order = OrderAt(index);
        // Both codes must match. For a pair T1 with trailer R1, an order loaded on T1 with trailer
        // R2 counts as loaded elsewhere and is returned.
        if (order && order->plan.realTimeLoaded != 0 &&
            (order->Text(ASSIGNED_TRUCK) != truck || order->Text(ASSIGNED_TRAILER) != trailer))
            return order;
    }
    return nullptr;
}

} // namespace

// The enabling callbacks combine their own test with the incoming ui.enabled, so a command that
// was already disabled stays disabled.
void CTrevantorDoc::RegisterManualAssignmentCommands()
{
    SetCommandHandler(kAssignOrderCommand,
                      {[this](unsigned) { OnAssignOrder(); },
                       [this](TCommandUi& ui) { ui.enabled = ui.enabled && CanAssignOrders(); }});
    SetCommandHandler(kDeassignOrderCommand,
                      {[this](unsigned) { OnDeassignOrder(); },
                       [this](TCommandUi& ui) { ui.enabled = ui.enabled && CanUnassignOrders(); }});
    auto tripFocused = [this](TCommandUi& ui) { ui.enabled = ui.enabled && IsTripFocused(); };
    SetCommandHandler(kAssignTripCommand, {[this](unsigned) { OnAssignTrip(); }, tripFocused});
    SetCommandHandler(kUnassignTripCommand, {[this](unsigned) { OnUnassignTrip(); }, tripFocused});
}

// ---- Enabling -----------------------------------------------------------------------------------

PlanSelection* CTrevantorDoc::Selection() const
{
    // Null while the document has no views, so the callers test the result before using it.
    return m_views ? m_views->InfoPanelSelection() : nullptr;
}

bool CTrevantorDoc::CanAssignOrders() const
{
    const PlanSelection* selection = Selection();
    if (pEngine.load() == nullptr || selection == nullptr || !selection->ShowsData())
        return false;
    const std::vector<int> orders = selection->SelectedOrders();
    // A single order is refused when it is served or loaded in reality; being assigned already is
    // no obstacle, since the command can move it. Several orders are judged by the selection
    // itself, and an empty selection gives false.
    if (orders.size() == 1) {
        const COrder* order = OrderAt(orders.front());
        return order && !IsServedOrLoadedInReality(*order);
    }
    return orders.size() > 1 && selection->SelectedOrdersAreMovable();
}

bool CTrevantorDoc::CanUnassignOrders() const
{
    const PlanSelection* selection = Selection();
    if (pEngine.load() == nullptr || selection == nullptr)
        return false;
    const std::vector<int> orders = selection->SelectedOrders();
    if (orders.size() == 1) {
        const COrder* order = OrderAt(orders.front());
        return order && !IsServedOrLoadedInReality(*order) && !order->Text(ASSIGNED_TRUCK).empty();
    }
    if (orders.size() < 2 || !selection->SelectedOrdersAreMovable())
        return false;
    // One order without a driver is enough to disable the command for the whole group.
    for (int index : orders) {
        const COrder* order = OrderAt(index);
        if (!order || order->Text(ASSIGNED_DRIVER).empty())
            return false;
    }
    return true;
}

bool CTrevantorDoc::IsTripFocused() const
{
    const PlanSelection* selection = Selection();
    // Both start at -1, so a focus call that leaves them untouched reads as no trip. Trip 0 is a
    // valid focus, hence the test for zero or more.
    int trip = -1;
    int pair = -1;
    if (selection == nullptr || !selection->ShowsData())
        return false;
    selection->GetFocusedOrderRow(trip, pair);
    return trip >= 0;
}

// ---- Commands -----------------------------------------------------------------------------------

void CTrevantorDoc::OnAssignOrder()
{
    ASSIGN_TRACE(2, "OnAssignOrder", "Se realiza la acción OnAssignOrder");
    AssignOrderOrTrip(false, nullptr);
}

void CTrevantorDoc::OnDeassignOrder()
{
    ASSIGN_TRACE(2, "OnDeassignOrder", "Se realiza la acción OnDeassignOrder");
    UnassignOrderOrTrip(false);
}

void CTrevantorDoc::OnAssignTrip()
{
    ASSIGN_TRACE(2, "OnAssignTrip", "Se realiza la acción OnAssignTrip");
    AssignOrderOrTrip(true, nullptr);
}

void CTrevantorDoc::OnUnassignTrip()
{
    ASSIGN_TRACE(2, "OnUnassignTrip", "Se realiza la acción OnUnassignTrip");
    UnassignOrderOrTrip(true);
}

// ---- Assignment ---------------------------------------------------------------------------------

void CTrevantorDoc::AssignOrderOrTrip(bool isTrip, const std::vector<int>* orders)
{
    PauseAllTimers(true);
    // Runs on every way out, exceptions included. Being declared outside the inner block, it
    // restarts the timers after both locks are released and the panel is refilled.
    const CScopeExit resume([this] { PauseAllTimers(false); });
    ASSIGN_TRACE(2, "AssignOrderOrTrip", "Se realiza la acción AssignOrderOrTrip. Orden-Viaje:%d",
                 isTrip ? 1 : 0);
    CTrevantorEngine* engine = pEngine.load();
    bool assigned = false;
    {
        // Timers paused, then the step lock, then the readers' lock; left in reverse.
        const CStepLock step("CTrevantorDoc::AssignOrderOrTrip");
        const CIncumbentPlan plan(engine, "CTrevantorDoc::AssignOrderOrTrip");
        assigned = AssignSelection(plan, isTrip, orders);
    }
    // The panel is filled outside the block above, when this method no longer holds the step lock
    // or the readers' lock.
    if (assigned && engine != nullptr && m_views)
        m_views->FillInfoPanel("CTrevantorDoc::AssignOrderOrTrip");
}

// Returns true once assignments were written, and false when there was nothing to assign, the
// dialog was cancelled or an obstacle stood. The questions come before the first write, so a
// refusal halfway leaves no order of the selection assigned by this method.
bool CTrevantorDoc::AssignSelection(const CIncumbentPlan& plan, bool isTrip,
                                    const std::vector<int>* given)
{
    const PlanSelection* selection = Selection();
    COrders& orders = ModelContext().orders;

    // What is to be assigned: a trip (the focused one, or a given list), one order or several.
    TAssignmentRequest request;
    COrdersTripInfo trip;
    // Stays -1 unless a focused trip names its pair. It is compared with the chosen pair at the
    // end to decide whether the stops keep their own lorries.
    int tripPair = -1;
    std::vector<int> chosenOrders;
    if (given != nullptr || isTrip) {
        request.kind = TAssignmentChoiceKind::trip;
        if (given != nullptr) {
            trip = TripOfList(*given);
        } else if (selection != nullptr) {
            int focusedTrip = -1;
            selection->GetFocusedOrderRow(focusedTrip, tripPair);
            // A failed lookup may have left rows behind; clearing them sends the case to the empty
            // check below.
            if (!plan.TripInfo(tripPair, focusedTrip, trip))
                trip.rows.clear();
        }
        if (trip.rows.empty())
            return false;
        chosenOrders = assignment::OrdersOfTrip(trip);
        request.proposedPair = tripPair;
        request.proposedTrip = ProposedTripNumber(plan, tripPair, chosenOrders);
    } else {
        if (selection == nullptr)
            return false;
        const int focused = selection->GetSelectedOrders(chosenOrders);
        request.proposedPair = selection->SelectedPair();
        // The focused order takes precedence over a selection of one: with order 7 selected and
        // order 9 focused, the request is for 9. With 7 selected and no focus (-1), the request is
        // of the several-orders kind, holding just 7.
        if (chosenOrders.size() <= 1 && focused >= 0 && OrderAt(focused)) {
            request.kind = TAssignmentChoiceKind::order;
            chosenOrders = {focused};
            const COrder& order = *OrderAt(focused);
            // Trips and subtrips count from 1 here. A lower value means the order has none, and
            // the request then keeps its own default.
            if (order.plan.assignedTrip >= 1)
                request.proposedTrip = order.plan.assignedTrip;
            if (order.plan.assignedSubtrip >= 1)
                request.proposedSubtrip = order.plan.assignedSubtrip;
            request.proposedFixed = order.plan.assigned == 2;
        } else {
            request.kind = TAssignmentChoiceKind::orders;
        }
        if (chosenOrders.empty())
            return false;
    }
    request.orders = chosenOrders;

    AssignmentChooser* chooser = m_views ? m_views->AssignmentChooserDialog() : nullptr;
    TAssignmentChoice choice;
    if (chooser == nullptr || !chooser->DoModal(request, choice))
        return false;
    CLorryDriver* pair = PairAt(choice.pair);
    if (pair == nullptr)
        return false;

    // A relation group follows its first member; a later member waits for the first.
    std::vector<int> followers;
    if (request.kind == TAssignmentChoiceKind::order) {
        const std::vector<int> group = assignment::RelationGroup(chosenOrders.front());
        if (!group.empty()) {
            const COrder& first = *OrderAt(group.front());
            // Take a group 4, 5, 6 headed by 4. Choosing 4 brings 5 and 6 along. Choosing 5 while
            // 4 is unassigned is refused for a numbered trip, with 4's code in the message, but
            // without a trip number 5 goes alone. Choosing 5 once 4 is assigned lists 4 and 6 as
            // followers, and 4 drops out later because it already has an assignment.
            const bool follows = group.front() == chosenOrders.front() || first.plan.assigned != 0;
            if (choice.trip >= 1 && !follows) {
                Tell("NotPossibleToAssignRelationedOrder",
                     Translate("NotPossibleToAssignRelationedOrder") + " " +
                         first.Text(ORDER_CODE));
                return false;
            }
            if (follows)
                for (int member : group)
                    if (member != chosenOrders.front())
                        followers.push_back(member);
        }
    }

    // What the vehicles have already done in reality.
    if (request.kind == TAssignmentChoiceKind::trip) {
        // The first served order decides: the planner is asked once for the whole trip, however
        // many of its orders have been served.
        for (int index : chosenOrders) {
            if (OrderAt(index)->plan.realTimeServed == 0)
                continue;
            if (!AskYes("NotPossibleToAssignRealServedOrderTrip",
                        Translate("NotPossibleToAssignRealServedOrderTrip"))) {
                Tell("NotPossibleToAssignRealServedOrder",
                     Translate("NotPossibleToAssignRealServedOrder"));
                return false;
            }
            break;
        }
    }
    if (const COrder* loaded = LoadedElsewhere(chosenOrders, *pair)) {
        // For single orders a real load on another vehicle ends the command without a question;
        // only a whole trip may be moved by confirmation.
        if (request.kind != TAssignmentChoiceKind::trip)
            return false;
        if (!AskYes("NotPossibleToAssignRealLoadedOrderTrip",
                    Translate("NotPossibleToAssignRealLoadedOrderTrip"))) {
            Tell("NotPossibleToAssignRealLoadedOrder",
                 TranslateFormat("NotPossibleToAssignRealLoadedOrder",
                                 loaded->Text(ASSIGNED_TRUCK)));
            return false;
        }
    }

    // Why the pair would not take them: not located cannot be forced, the rest may be.
    const std::uint32_t reasons = choice.rejectionReasons & ~REJECT_ASSIGNED_OTHER;
    if (reasons != 0) {
        std::string text =
            Translate("RejectedTruck ") + ModelContext().rejectionModel.GetRejectionText(
                                              reasons, chosenOrders.front(), choice.pair, false);
        // Either of these bits ends the command even when other, forcible reasons are set beside
        // it, so this test must precede the question.
        if (reasons & (REJECT_ORDER_NOT_LOCATED | REJECT_LORRY_NOT_LOCATED)) {
            Tell("RejectedTruck", text);
            return false;
        }
        text += " " + Translate("ForceAssign");
        if (!AskYes("ForceAssign", text))
            return false;
    }

    // Whether the pair's plan already holds what its vehicle did in reality on that trip, as the
    // plan stood before this assignment.
    const CTrailer* vehicle = pair->GetTrailer();
    // This must be settled before the writes below: afterwards the new orders would carry the same
    // row and trip, and one already loaded in reality would clear the flag. For a loaded vehicle
    // and chosen trip 2, an order served on trip 1 leaves the flag set, while one served on trip 2
    // clears it. Without a trailer, a real load or a numbered trip, the flag is false and the loop
    // gets an empty list.
    bool realLoadUnknown = vehicle && vehicle->realLoad != 0 && choice.trip >= 1;
    for (int index :
         realLoadUnknown ? plan.PairOrders(choice.pair, -1, false) : std::vector<int>{}) {
        const COrder& order = *orders[index];
        if (IsServedOrLoadedInReality(order) && order.plan.assignedPairRow == choice.pair &&
            order.plan.assignedTrip == choice.trip)
            realLoadUnknown = false;
    }

    std::string driver;
    // The driver is chosen with a particular order in view only when one order is assigned; -1
    // stands for a trip or several orders.
    ChooseDriverForVehicle(choice.pair, driver,
                           request.kind == TAssignmentChoiceKind::order ? chosenOrders.front() : -1,
                           false);
    const std::string truck = pair->GetTruckCode();
    const std::string trailer = pair->GetTrailerCode();
    if (request.kind == TAssignmentChoiceKind::trip) {
        // The last argument is true when the trip stays on the pair it was focused on, and then
        // stops that name a lorry keep its codes.
        AssignTrip(choice.pair, truck, trailer, driver, choice.trip, choice.fixed, trip,
                   choice.pair == tripPair);
    } else {
        std::vector<int> assignedOrders = chosenOrders;
        for (int member : followers) {
            const COrder& order = *OrderAt(member);
            // Followers come along only if still free. One that is already assigned, deactivated
            // or allowed to stay unserved is left as it is, while the orders the planner chose
            // skip this test.
            if (order.plan.mayStayUnserved == 0 && order.plan.deactivated == 0 &&
                order.plan.assigned == 0)
                assignedOrders.push_back(member);
        }
        for (int index : assignedOrders) {
            AssignOrderToResource(index, choice.pair, truck, trailer, driver, choice.trip,
                                  choice.subtrip, choice.fixed);
            orders[index]->plan.changedByUser = 1;
        }
    }

    // A trip given to a vehicle that carries a real load starts from what it carries.
    if (realLoadUnknown) {
        // Both recalculations read the orders' new state, so they follow the assignments, and they
        // precede the update that passes the model to the engine.
        Tell("AssignTripWithRealLoadInfo", Translate("AssignTripWithRealLoadInfo"));
        orders.CalculaOrderLinesRestantesDespuesDeCargar();
        orders.CalculateOrderLinesRealTimeLoadPool();
    }

    // Without an engine the assignment still stands in the model, and the method still reports
    // success.
    if (pEngine.load() != nullptr)
        UpdateEngineData(true, 0, 1);
    return true;
}

// Tries three sources in turn: the trip of an order already served, the trip of the order just
// before these on the pair, and the number proposed last time. The result is remembered in
// m_lastProposedTrip before the dialog opens, so it carries over to the next proposal even if the
// planner cancels.
int CTrevantorDoc::ProposedTripNumber(const CIncumbentPlan& plan, int pair,
                                      const std::vector<int>& tripOrders)
{
    int proposed = 0;
    for (int index : tripOrders) {
        const COrder* order = OrderAt(index);
        if (order && order->plan.realTimeServed != 0 && order->plan.assignedTrip >= 1) {
            proposed = order->plan.assignedTrip;
            break;
        }
    }
    if (proposed == 0 && !tripOrders.empty()) {
        // The trip goes on from the order the pair serves before it.
        const std::vector<int> pairOrders = plan.PairOrders(pair, -1, false);
        const auto first = std::find(pairOrders.begin(), pairOrders.end(), tripOrders.front());
        // If the pair serves 3, 8, 9 and the trip is 8, 9, then order 3 is the one before, and its
        // trip 2 would be proposed. When 8 comes first in the pair's list there is nothing before
        // it, and the last proposal is used.
        if (first != pairOrders.end() && first != pairOrders.begin())
            if (const COrder* before = OrderAt(*(first - 1));
                before && before->plan.assignedTrip >= 1)
                proposed = before->plan.assignedTrip;
    }
    if (proposed == 0)
        proposed = m_lastProposedTrip;
    m_lastProposedTrip = proposed;
    return proposed;
}

// Writes the stops in the order of the rows, numbering subtrips and entries on the way. For trip 2
// and rows of orders 5, 5, 8, the (subtrip, entry) values are (1, 0), (1, 1), (2, 0). With trip
// number 0 the subtrip stays 0 and the entries run on as 0, 1, 2.
void CTrevantorDoc::AssignTrip(int row, const std::string& truck, const std::string& trailer,
                               const std::string& driver, int tripNumber, bool fixed,
                               const COrdersTripInfo& tripOrders, bool keepTripVehicles)
{
    COrders& orders = ModelContext().orders;
    const CTimeWindow unset;
    int subtrip = 0;
    int entry = 0;
    // No order has index -1, so the first stop of a numbered trip opens subtrip 1. The comparison
    // is with the preceding row alone: orders 5, 8, 5 would make three subtrips.
    int previous = -1;
    for (const TOrderTripRow& stop : tripOrders.rows) {
        // Each order of the trip is a sub-trip of its own; its stops are its entries.
        if (tripNumber > 0 && stop.orderIndex != previous) {
            ++subtrip;
            entry = 0;
        }
        previous = stop.orderIndex;
        std::string truckCode = truck;
        std::string trailerCode = trailer;
        if (keepTripVehicles && stop.lorry != nullptr) {
            // A lorry lacking a truck or a trailer gives an empty code for that part rather than
            // the chosen pair's code.
            truckCode = stop.lorry->truck ? stop.lorry->truck->code : std::string();
            trailerCode = stop.lorry->trailer ? stop.lorry->trailer->code : std::string();
        }
        orders.AssignOrder(stop.orderIndex, entry++, row, truckCode, trailerCode, driver,
                           tripNumber, subtrip, fixed, unset, unset, unset, "");
        if (COrder* order = OrderAt(stop.orderIndex))
            order->plan.changedByUser = 1;
    }
}

// Assigns without dialog or questions: no driver, trip and subtrip 0, not fixed. A row that names
// no pair leaves the order as it was.
void CTrevantorDoc::AssignOrderToRow(int order, int row)
{
    const CLorryDriver* pair = PairAt(row);
    if (pair == nullptr)
        return;
    AssignOrderToResource(order, row, pair->GetTruckCode(), pair->GetTrailerCode(), "", 0, 0,
                          false);
    if (pEngine.load() != nullptr)
        UpdateEngineData(true, 0, 1);
}

// ---- Unassignment -------------------------------------------------------------------------------

void CTrevantorDoc::UnassignOrderOrTrip(bool isTrip)
{
    ASSIGN_TRACE(2, "UnassignOrderOrTrip",
                 "Se realiza la acción UnassignOrderOrTrip. Orden-Viaje:%d", isTrip ? 1 : 0);
    const CStepLock step("CTrevantorDoc::UnassignOrderOrTrip");
    CTrevantorEngine* engine = pEngine.load();
    const PlanSelection* selection = Selection();
    std::vector<int> released;
    // Stays -1 unless a trip or a single order is released from a known pair; the end of the
    // method uses it to tell whether there is a vehicle to place the released orders after.
    int row = -1;
    if (isTrip) {
        // Held for this branch alone, which reads the pair's orders from the plan, and released
        // before the engine is updated.
        const CIncumbentPlan plan(engine, "CTrevantorDoc::UnassignOrderOrTrip");
        int trip = -1;
        int pair = -1;
        if (selection != nullptr)
            selection->GetFocusedOrderRow(trip, pair);
        if (trip >= 0 && PairAt(pair)) {
            row = pair;
            released = plan.PairOrders(pair, trip, false);
            for (int index : released)
                OrderAt(index)->ClearAssignment();
        }
    } else if (selection != nullptr) {
        std::vector<int> selected;
        const int focused = selection->GetSelectedOrders(selected);
        // Orders released as a group are cleared where they stand. `row` and `released` keep their
        // initial values, so the engine is not asked to place them after a vehicle.
        if (selected.size() > 1 || (focused < 0 && !selected.empty())) {
            for (int index : selected)
                if (COrder* order = OrderAt(index))
                    order->ClearAssignment();
        } else if (COrder* order = OrderAt(focused)) {
            row = selection->SelectedPair();
            released.push_back(focused);
            // Released from its head, a relation group goes back to the search as a whole.
            const std::vector<int> group = assignment::RelationGroup(focused);
            // Releasing a member other than the head frees that member alone. Released from the
            // head, the others are listed after it in `released`.
            if (!group.empty() && group.front() == focused && order->plan.relationPosition >= 0) {
                for (int member : group) {
                    if (member == focused)
                        continue;
                    OrderAt(member)->ClearAssignment();
                    released.push_back(member);
                }
            }
            order->ClearAssignment();
            order->SetText(PREFIXED_RESOURCE, {});
        }
    }
    UpdateEngineData(true, 0, 1);
    // Read again so that the calls below use the engine present after the update, not the pointer
    // taken at the start.
    engine = pEngine.load();
    if (engine != nullptr) {
        // The row is tested before the cast, since -1 would turn into 65535 as an unsigned short.
        if (PairAt(row))
            engine->PlaceOrdersAfterVehicle(static_cast<unsigned short>(row), released);
        engine->Revalora();
    }
}
