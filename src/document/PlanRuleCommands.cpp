// The commands of activation, rejections, planning rules and fixed times with the rules that
// enable them: most act on the info panel's selection and need a running engine.

#include "KLV/Trace.h"
#include "document/DlgGridRejections.h"
#include "document/DocumentLocks.h"
#include "document/DocumentViews.h"
#include "document/PlanSelection.h"
#include "document/TrevantorDoc.h"
#include "model/ModelContext.h"
#include "model/Resources.h"
#include "optimiser/TrevantorEngine.h"
#include "params/Parameters.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// The closing variants both run this command through OnCmdMsg and copy its enabled state, so
// sharing the constant keeps the two uses on the same command.
constexpr unsigned kAssignAllTripsCommand = 32991;
constexpr unsigned kAssignScheduleCommand = 32995;

// The list of the order each DelAllowedAndNonAllowedInfo command empties.
struct TListCommand
{
    unsigned id;
    // Read only by the enabling rule; the member function in `run` chooses its own list. The two
    // must name the same list, or a command would be enabled by one list and act on another.
    PermissionList list;
    void (CTrevantorDoc::*run)();
};
// Each row becomes one handler in RegisterPlanRuleCommands. 33064, for example, is enabled while
// the selected order has entries in PERMISSION_ALLOWED_DRIVERS and then runs OnDelAllowedDrivers.
constexpr TListCommand kListCommands[] = {
    {33064, PERMISSION_ALLOWED_DRIVERS, &CTrevantorDoc::OnDelAllowedDrivers},
    {33066, PERMISSION_NON_ALLOWED_DRIVERS, &CTrevantorDoc::OnDelNonAllowedDrivers},
    {33068, PERMISSION_NON_ALLOWED_RESOURCES, &CTrevantorDoc::OnDelNonAllowedResources},
    {33069, PERMISSION_ALLOWED_RESOURCES, &CTrevantorDoc::OnDelAllowedResources},
};

// A command enabled always (`enabled` null) or by its own rule.
struct TSimpleCommand
{
    unsigned id;
    void (CTrevantorDoc::*run)();
};
// Registered with an empty rule, so neither the engine nor the selection is consulted before these
// run.
constexpr TSimpleCommand kAlwaysEnabled[] = {
    {32876, &CTrevantorDoc::OnOrderoptions},
    {32934, &CTrevantorDoc::OnTruckoptions},
    {32962, &CTrevantorDoc::OnResourcesOptionsTab},
    {33134, &CTrevantorDoc::OnFreeFixedTimes},
    {33136, &CTrevantorDoc::OnFreeFixedTimeAll},
    {33142, &CTrevantorDoc::OnDeactivateScheduledOrders},
};

} // namespace

// The assignment commands of the schedule and of a pair's trips, run with the trips closed.
void CTrevantorDoc::OnAssignAndCloseSchedule()
{
    TRV_TRACE(2, "CTrevantorDoc::OnAssignAndCloseSchedule",
              "Se realizar la acción OnAssignAndCloseSchedule");
    // Raised before the command is dispatched and lowered by the scope exit when the method is
    // left, so the flag covers the OnCmdMsg call and does not carry over into a later plain
    // assignment.
    bCloseTrips = 1;
    const CScopeExit lower([this] { bCloseTrips = 0; });
    OnCmdMsg(kAssignScheduleCommand);
}

void CTrevantorDoc::OnAssignAndCloseAllTrips()
{
    TRV_TRACE(2, "CTrevantorDoc::OnAssignAndCloseAllTrips",
              "Se realizar la acción OnAssignAndCloseAllTrips");
    // The same bracket as in OnAssignAndCloseSchedule: flag up, dispatch, flag down on leaving.
    bCloseTrips = 1;
    const CScopeExit lower([this] { bCloseTrips = 0; });
    OnCmdMsg(kAssignAllTripsCommand);
}

// Builds a few helper lambdas, then registers for each command an action and, where needed, a rule
// that fills its TCommandUi. The rules run when the state is asked for, not here, so they read
// engine, views and selection afresh. The helpers are captured by value because the handlers
// outlive this call; they hold `this`, so the document must outlive the handlers.
void CTrevantorDoc::RegisterPlanRuleCommands()
{
    // Null when there are no views or the views give no selection, so a caller either tests the
    // result or asks panelWithEngine first.
    auto selection = [this]() -> PlanSelection* {
        return m_views ? m_views->InfoPanelSelection() : nullptr;
    };
    // The order matters: the views are tested before they are asked for the panel. Once this
    // returns true, the list rules below dereference selection() without a test of their own.
    auto panelWithEngine = [this, selection] {
        return pEngine.load() != nullptr && m_views && m_views->InfoPanelExists() &&
               selection() != nullptr;
    };
    // A negative row becomes null, so the rules need only test the pointer.
    auto selectedPair = [this]() -> const CLorryDriver* {
        const int row = PairOfCommand(-1);
        return row >= 0 ? Resources().pairs[row] : nullptr;
    };
    // Turns the order indexes into pointers into the model's list without a range check, relying
    // on OrdersOfCommand to return valid indexes. The pointers are used within a single rule call
    // and not kept.
    auto selectedOrders = [this] {
        std::vector<const COrder*> selected;
        for (int index : OrdersOfCommand(-1))
            selected.push_back(ModelContext().orders[index]);
        return selected;
    };

    // The member pointer is copied into the lambda, so the handler does not depend on the loop
    // variable after registration.
    for (const TSimpleCommand& command : kAlwaysEnabled)
        SetCommandHandler(command.id,
                          {[this, run = command.run](unsigned) { (this->*run)(); }, {}});

    // ---- Orders ----
    SetCommandHandler(32804, {[this](unsigned) { OnActivateOrder(); },
                              [this, selectedOrders](TCommandUi& ui) {
                                  const auto orders = selectedOrders();
                                  // The emptiness test is needed because all_of is true for an
                                  // empty range. A selection of one active and one deactivated
                                  // order enables neither this command nor 32805: here not all are
                                  // deactivated, there one is.
                                  ui.enabled = pEngine.load() != nullptr && !orders.empty() &&
                                               std::all_of(orders.begin(), orders.end(),
                                                           [](const COrder* order) {
                                                               return order->plan.deactivated != 0;
                                                           });
                              }});
    SetCommandHandler(32805,
                      {[this](unsigned) { OnDeactivateOrder(); },
                       [this, selectedOrders](TCommandUi& ui) {
                           const auto orders = selectedOrders();
                           ui.enabled =
                               pEngine.load() != nullptr && !orders.empty() &&
                               std::none_of(orders.begin(), orders.end(), [](const COrder* order) {
                                   // An order already served in real time blocks the command for
                                   // the whole selection, just as a deactivated one does.
                                   return order->plan.deactivated || order->plan.realTimeServed;
                               });
                       }});
    SetCommandHandler(32816,
                      {[this](unsigned) { OnRejectedwithtruck(); },
                       [this](TCommandUi& ui) { ui.enabled = !OrdersOfCommand(-1).empty(); }});
    SetCommandHandler(32810, {[this](unsigned) { OnShowallRejections(); },
                              [this](TCommandUi& ui) {
                                  // Enabled needs at least one order and one pair, while the check
                                  // mark follows the grid alone; the two are set independently.
                                  ui.enabled = ModelContext().orders.GetSize() > 0 &&
                                               Resources().pairs.GetSize() > 0;
                                  CDlgGridRejections* grid =
                                      m_views ? m_views->RejectionsGrid() : nullptr;
                                  // Visibility is asked only of a grid that exists, as the tests
                                  // stop at the first false one.
                                  ui.checked = grid && grid->Exists() && grid->IsVisible();
                              }});
    SetCommandHandler(33128, {[this](unsigned) { OnNoCombineCustomers(); },
                              [this, selection, selectedPair](TCommandUi& ui) {
                                  // Loaded once into a local, so the null test and the lock below
                                  // use the same engine pointer even if pEngine changes in
                                  // between.
                                  CTrevantorEngine* engine = pEngine.load();
                                  PlanSelection* panel = selection();
                                  // Set first so that the early return leaves the command
                                  // disabled.
                                  ui.enabled = false;
                                  if (engine == nullptr || panel == nullptr ||
                                      selectedPair() == nullptr || panel->SelectedOrder() < 0)
                                      return;
                                  // GetPreviousToSelectedOrder reads the incumbent and expects its
                                  // caller to hold this lock. It is taken after the cheap tests,
                                  // so a missing pair or order costs no locking.
                                  const std::lock_guard<std::recursive_mutex> readers(
                                      engine->GetReadersLock());
                                  ui.enabled = panel->GetPreviousToSelectedOrder() >= 0;
                              }});
    SetCommandHandler(33221, {[this](unsigned) { FindTripMessage(-1); },
                              [this, selectedPair](TCommandUi& ui) {
                                  ui.enabled =
                                      pEngine.load() != nullptr && selectedPair() != nullptr;
                              }});
    for (const TListCommand& command : kListCommands)
        SetCommandHandler(command.id,
                          {[this, run = command.run](unsigned) { (this->*run)(); },
                           [this, panelWithEngine, selection, list = command.list](TCommandUi& ui) {
                               // Without engine, panel or selection the order becomes -1, which
                               // fails the range test below and leaves the command disabled.
                               const int order =
                                   panelWithEngine() ? selection()->SelectedOrder() : -1;
                               const COrders& orders = ModelContext().orders;
                               // Both bounds are checked before the list is indexed, since the
                               // panel's order index may not fit the current list. With 10 orders,
                               // index 9 passes and 10 disables the command.
                               ui.enabled = order >= 0 && order < orders.GetSize() &&
                                            orders[order]->permissionLists[list].GetSize() > 0;
                           }});

    // ---- Pairs and rules ----
    SetCommandHandler(32802, {[this](unsigned) { OnActivateResource(); },
                              [panelWithEngine, selectedPair](TCommandUi& ui) {
                                  const CLorryDriver* pair =
                                      panelWithEngine() ? selectedPair() : nullptr;
                                  // The mirror of 32803: for a selected pair one of the two is
                                  // enabled, decided by PAIR_DEACTIVATED; with no pair, engine or
                                  // panel both are disabled.
                                  ui.enabled = pair && (pair->flags & PAIR_DEACTIVATED);
                              }});
    SetCommandHandler(32803, {[this](unsigned) { OnDeactivateResource(); },
                              [panelWithEngine, selectedPair](TCommandUi& ui) {
                                  const CLorryDriver* pair =
                                      panelWithEngine() ? selectedPair() : nullptr;
                                  ui.enabled = pair && !(pair->flags & PAIR_DEACTIVATED);
                              }});
    SetCommandHandler(33088,
                      {[this](unsigned) { OnSetResourceStartingDay(); },
                       [](TCommandUi& ui) { ui.enabled = UserParameters().SchedulingTime == 1; }});
    SetCommandHandler(33100, {[this](unsigned) { OnRespectServiceDates(); },
                              [](TCommandUi& ui) {
                                  // Only the check mark is set; the rule leaves `enabled` as it
                                  // received it. The rule of 33099 works the same way.
                                  ui.checked = UserParameters().RespectPreFixedServiceDate != 0;
                              }});
    SetCommandHandler(33099, {[this](unsigned) { OnRespectAllowedAndPreferents(); },
                              [](TCommandUi& ui) {
                                  ui.checked = UserParameters().RespectPreFixedResource != 0;
                              }});
    // As enabled as the assignment commands they run with closed trips.
    SetCommandHandler(33047, {[this](unsigned) { OnAssignAndCloseSchedule(); },
                              [this](TCommandUi& ui) {
                                  // Asked of the assignment command at each update, so a change to
                                  // its rule carries over here. Only `enabled` is taken, not the
                                  // check mark.
                                  ui.enabled = UpdateCommandUi(kAssignScheduleCommand).enabled;
                              }});
    SetCommandHandler(33046, {[this](unsigned) { OnAssignAndCloseAllTrips(); },
                              [this](TCommandUi& ui) {
                                  ui.enabled = UpdateCommandUi(kAssignAllTripsCommand).enabled;
                              }});

    // ---- Fixed times ----
    SetCommandHandler(33101, {[this](unsigned) { OnLoadTimes(); },
                              [this](TCommandUi& ui) { ui = OnUpdateLoadTimes(); }});
    // The whole TCommandUi is replaced by what the update method returns, as for 33101, so nothing
    // set earlier survives.
    SetCommandHandler(32979, {[this](unsigned) { OnOrderTimes(); },
                              [this](TCommandUi& ui) { ui = OnUpdateOrderTimes(); }});
}
