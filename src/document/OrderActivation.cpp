// The planner's commands on orders: activation, rejections by hand, the rejections grid and
// non-combinable customers.

#include "KLV/CriticalSection.h"
#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "document/AssignmentChooser.h"
#include "document/DlgGridRejections.h"
#include "document/DlgZonasBloqueo.h"
#include "document/DocumentLocks.h"
#include "document/DocumentViews.h"
#include "document/PlanSelection.h"
#include "document/TrevantorDoc.h"
#include "model/ModelContext.h"
#include "model/Resources.h"
#include "optimiser/TrevantorEngine.h"
#include "params/Parameters.h"
#include "platform/UserPrompt.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

// `method` is joined to the class name at compile time and must therefore be a string literal.
#define ORDER_TRACE(level, method, ...) TRV_TRACE(level, "CTrevantorDoc::" method, __VA_ARGS__)

namespace {

bool AnswerIsYes(const char* key, const std::string& text)
{
    return trv::GetUserPrompt().AskQuestion(key, text, false, trv::PromptAnswer::No) ==
           trv::PromptAnswer::Yes;
}

// Whether the planner lets the order's state change: a deactivation first takes an order off
// the truck it was given by hand (not one loaded in reality), an activation of an urgent order
// is confirmed.
bool ConfirmOrderChange(COrder& order, bool deactivate)
{
    // A Yes here already changes the order, before the caller has heard about the others. That is
    // why ActivateDeactivateOrder compares the truck before and after the call.
    if (deactivate) {
        const std::string& truck = order.Text(ASSIGNED_TRUCK);
        // An order loaded in reality passes without a question and keeps its truck; one without a
        // truck has nothing to be released from.
        if (order.plan.realTimeLoaded != 0 || truck.empty())
            return true;
        if (!AnswerIsYes("NeedToUnassignFirst", TranslateFormat("NeedToUnassignFirst", truck)))
            return false;
        order.ClearAssignment();
        return true;
    }
    const int priority = order.plan.priority;
    // With a threshold of 3, priority 2 passes silently and priority 3 is asked about. Priority 0
    // or below passes whatever the threshold is.
    if (priority <= 0 || priority < UserParameters().MinPriorityToNotify)
        return true;
    return AnswerIsYes("HighPriorityOrder", TranslateFormat("HighPriorityOrder", priority));
}

// The point takes longitude first and latitude second; swapping them would put the rule's circles
// in the wrong place.
TMapPoint PlaceOf(const COrder& order)
{
    const TGeoCoordinate& place = order.customer.location.coordinates;
    return {place.longitude, place.latitude};
}

} // namespace

// An `order` of -1 stands for the selection, and the focused order counts only when nothing is
// selected. The result may be empty.
std::vector<int> CTrevantorDoc::OrdersOfCommand(int order) const
{
    const int count = ModelContext().orders.GetSize();
    std::vector<int> orders;
    if (order != -1) {
        orders.push_back(order);
    } else if (PlanSelection* selection = m_views ? m_views->InfoPanelSelection() : nullptr) {
        const int focused = selection->GetSelectedOrders(orders);
        if (orders.empty() && focused >= 0)
            orders.push_back(focused);
    }
    // Callers index the orders directly with what is returned, so indices outside the model have
    // to be dropped here.
    std::erase_if(orders, [count](int index) { return index < 0 || index >= count; });
    return orders;
}

// A `row` of -1 asks for the selected pair. A row outside the pairs comes back as -1, so the
// caller has one value to test for.
int CTrevantorDoc::PairOfCommand(int row) const
{
    if (row == -1) {
        PlanSelection* selection = m_views ? m_views->InfoPanelSelection() : nullptr;
        row = selection ? selection->SelectedPair() : -1;
    }
    return row >= 0 && row < Resources().pairs.GetSize() ? row : -1;
}

// ---- Activation ---------------------------------------------------------------------------------

void CTrevantorDoc::OnActivateOrder()
{
    ORDER_TRACE(2, "OnActivateOrder", "Se realiza la acción OnActivateOrder");
    ActivateDeactivateOrder(0, -1);
}

void CTrevantorDoc::OnDeactivateOrder()
{
    ORDER_TRACE(2, "OnDeactivateOrder", "Se realiza la acción OnDeactivateOrder");
    ActivateDeactivateOrder(1, -1);
}

void CTrevantorDoc::ActivateDeactivateOrder(int deactivate, int order)
{
    ORDER_TRACE(2, "ActivateDeactivateOrder", "Entro en el ActivateDeactivateOrder. Estado:%d",
                deactivate);
    const CStepLock step("CTrevantorDoc::ActivateDeactivateOrder");
    const std::vector<int> concerned = OrdersOfCommand(order);
    if (concerned.empty())
        return;
    COrders& orders = ModelContext().orders;
    bool unassigned = false;
    // Confirmation runs over the whole list before a state is set, so one refusal leaves the
    // deactivated flag of every order unchanged. If A is taken off its truck and B is then
    // refused, A stays active but unassigned, and the engine is updated for that.
    for (int index : concerned) {
        COrder& target = *orders[index];
        const bool assignedBefore = !target.Text(ASSIGNED_TRUCK).empty();
        const bool confirmed = ConfirmOrderChange(target, deactivate != 0);
        // Accumulates over the loop, because the order that lost its truck may come well before
        // the one that is refused.
        unassigned = unassigned || (assignedBefore && target.Text(ASSIGNED_TRUCK).empty());
        if (!confirmed) {
            ORDER_TRACE(2, "ActivateDeactivateOrder", "El pedido %d no cambia de estado", index);
            // An order taken off its truck before the refusal stays off it: the engine must
            // know.
            if (unassigned)
                UpdateEngineData(true, 0, 1);
            return;
        }
    }
    for (int index : concerned) {
        orders[index]->plan.deactivated = deactivate;
        orders[index]->plan.changedByUser = 1;
    }
    UpdateEngineData(true, 0, 1);
}

// ---- Rejections ---------------------------------------------------------------------------------

void CTrevantorDoc::OnRejectedwithtruck()
{
    ORDER_TRACE(2, "OnRejectedwithtruck", "Se realiza la acción OnRejectedwithtruck");
    const std::vector<int> selected = OrdersOfCommand(-1);
    AssignmentChooser* chooser = m_views ? m_views->AssignmentChooserDialog() : nullptr;
    if (selected.empty() || chooser == nullptr)
        return;
    TAssignmentRequest request;
    request.kind = TAssignmentChoiceKind::severalPairs;
    // The dialog works for one order, so of several selected orders the first receives the
    // rejections.
    request.orders = {selected.front()};
    request.proposedPair = PairOfCommand(-1);
    // Taken before the dialog opens and held until the rejections are written and passed on, so
    // the selected index stays paired with the same step.
    const CStepLock step("CTrevantorDoc::OnRejectedwithtruck");
    TAssignmentChoice choice;
    if (!chooser->DoModal(request, choice))
        return;
    CRejections& rejections = ModelContext().rejectionModel;
    for (int pair : choice.pairs)
        rejections.SetUserRejection(selected.front(), pair, true);
    UpdateEngineData(true, 0, 1);
}

void CTrevantorDoc::OnShowallRejections()
{
    ORDER_TRACE(2, "OnShowallRejections", "Se realiza la acción OnShowallRejections");
    CDlgGridRejections* grid = m_views ? m_views->RejectionsGrid() : nullptr;
    if (grid == nullptr)
        return;
    // The command works as a switch: a visible grid is closed, a hidden one is refreshed and shown
    // again, and a missing one is created.
    if (grid->Exists() && grid->IsVisible()) {
        const bool save =
            grid->UserRejectionsChanged() &&
            AnswerIsYes("QuestionSaveRejections", Translate("QuestionSaveRejections"));
        grid->Close(save);
        std::erase(DockedDialogs, TGridKind::rejections);
    } else {
        if (grid->Exists())
            grid->UpdateGrid();
        else
            grid->Create();
        grid->Show();
        // The grid may still be listed if it was hidden without passing through this command; a
        // second entry would give it two places in the tiling.
        if (std::find(DockedDialogs.begin(), DockedDialogs.end(), TGridKind::rejections) ==
            DockedDialogs.end())
            DockedDialogs.push_back(TGridKind::rejections);
    }
    TileDockedDialogs(GetWorkArea());
}

void CTrevantorDoc::OnOrderoptions()
{
    ORDER_TRACE(2, "OnOrderoptions", "Se realiza la acción OnOrderoptions");
    if (m_views)
        m_views->ShowOptionsDialog(TOptionsDialog::orders);
}

// ---- Non-combinable customers -------------------------------------------------------------------

void CTrevantorDoc::OnNoCombineCustomers()
{
    ORDER_TRACE(2, "OnNoCombineCustomers", "Se realiza la acción OnNoCombineCustomers");
    CTrevantorEngine* engine = pEngine.load();
    PlanSelection* selection = m_views ? m_views->InfoPanelSelection() : nullptr;
    CDlgZonasBloqueo* dialog = m_views ? m_views->BlockingZoneDialog() : nullptr;
    if (engine == nullptr || selection == nullptr || dialog == nullptr)
        return;
    const CStepLock step("CTrevantorDoc::OnNoCombineCustomers");
    // Taken after the step lock, the same order as in AssignOrderOrTrip; reversing it in one place
    // could make two threads wait for each other. Both locks stay held while the dialog is open.
    const std::lock_guard<std::recursive_mutex> readers(engine->GetReadersLock());
    COrders& orders = ModelContext().orders;
    const int selected = selection->SelectedOrder();
    const int previous = selection->GetPreviousToSelectedOrder();
    // The rule joins two places, so both a selected order and the one before it are needed; the
    // first order of a list has no predecessor and ends the command here.
    if (selected < 0 || selected >= orders.GetSize() || previous < 0 ||
        previous >= orders.GetSize())
        return;
    TBlockingZoneRule drawn;
    drawn.point1 = PlaceOf(*orders[previous]);
    drawn.point2 = PlaceOf(*orders[selected]);
    if (!dialog->DoModal(drawn))
        return;

    CNoCombinable& rules = ModelContext().noCombinable;
    // Added active and not stored; the orders of different customers at one warehouse meet it
    // at once.
    rules.AddRule(drawn.point1, drawn.point2, drawn.radius1Km, drawn.radius2Km,
                  drawn.rejectionType);
    // A failed export does not withdraw the rule: it stays among the rules in memory and counts in
    // the revaluation below.
    const bool stored = rules.ExportarBDD() == 1;
    if (!stored) {
        ORDER_TRACE(1, "OnNoCombineCustomers", "La regla no se ha podido exportar");
        trv::GetUserPrompt().ShowMessage(
            "ErrorExportCombinable", Translate("ErrorExportCombinable"), trv::MessageKind::Error);
    }
    if (!drawn.foreverNonCombinable) {
        // Relies on AddRule having put the new rule last, so no other rule may be added between
        // the two calls.
        TNoCombinableRule& rule = *rules.GetLastRule();
        // Only a row this command wrote is deleted: a delete of an unwritten rule would match an
        // equal rule the company keeps by its places.
        if (stored)
            rules.BorrarBDD(rule);
        // Marks the rule as not stored, whether its row was just deleted or never written, while
        // it remains in force in memory.
        rule.saved = 0;
    }
    if (m_views)
        m_views->RefillNonCombinableRules();
    engine->Revalora();
}
