// What the optimiser may do with the pairs and orders of a running plan: pairs in or out of the
// plan, a second optimisation, the orders' allowed and forbidden lists, a pair's starting day,
// the fixed times of a pair's orders and the two respect rules.

#include "KLV/CriticalSection.h"
#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "document/DateChoice.h"
#include "document/DlgSetDate.h"
#include "document/DocumentLocks.h"
#include "document/DocumentViews.h"
#include "document/IncumbentTrips.h"
#include "document/PlanSelection.h"
#include "document/TrevantorDoc.h"
#include "model/ModelContext.h"
#include "model/ModelDates.h"
#include "model/Resources.h"
#include "optimiser/TrevantorEngine.h"
#include "params/Parameters.h"
#include "platform/UserPrompt.h"

#include <mutex>

// Carries out the planner's commands on pairs, orders and user parameters by changing the shared
// model. Most handlers find their pair or order first, hold a CStepLock while they change the
// model, and finish with UpdateEngineData. Where a command needs the orders a pair is carrying, it
// takes them from the engine's decoded incumbent under the readers lock. The starting-day command
// differs: it raises the iNoquieroQueRefresque guard and revalues the plan through Revalora
// instead.
#define RULES_TRACE(level, method, ...) TRV_TRACE(level, "CTrevantorDoc::" method, __VA_ARGS__)

namespace {

// The order's list a kind of DelAllowedAndNonAllowedInfo names.
constexpr PermissionList kPermissionOfKind[] = {
    PERMISSION_ALLOWED_DRIVERS,
    PERMISSION_NON_ALLOWED_DRIVERS,
    PERMISSION_ALLOWED_RESOURCES,
    PERMISSION_NON_ALLOWED_RESOURCES,
};

// Every order of the pair's trips in the decoded incumbent leaves the plan by the planner's hand.
void DeactivatePairOrders(const TGen& incumbent, int row)
{
    const CTruckTrips* trips = PairTripsOf(incumbent, row);
    // A row without trips in the incumbent has nothing to deactivate.
    if (trips == nullptr)
        return;
    COrders& orders = ModelContext().orders;
    // PairOrders yields indexes into the model's order list, so the flags are written to the model
    // and not to the incumbent, which stays as it was decoded.
    for (int index : PairOrders(*trips)) {
        orders[index]->plan.deactivated = 1;
        orders[index]->plan.changedByUser = 1;
    }
}

} // namespace

// ---- Pairs in and out of the plan ---------------------------------------------------------------

void CTrevantorDoc::OnActivateResource()
{
    RULES_TRACE(2, "OnActivateResource", "Se realiza la acción OnActivateResource");
    // The first argument is the deactivate flag, so 0 brings the pair back in; -1 leaves the
    // choice of pair to PairOfCommand.
    ActivateDeactivateResource(0, -1);
}

void CTrevantorDoc::OnDeactivateResource()
{
    RULES_TRACE(2, "OnDeactivateResource", "Se realiza la acción OnDeactivateResource");
    ActivateDeactivateResource(1, -1);
}

void CTrevantorDoc::ActivateDeactivateResource(int deactivate, int row)
{
    RULES_TRACE(2, "ActivateDeactivateResource",
                "Se realiza la acción ActivateDeactivateResource. Estado:%d", deactivate);
    // Held until the method returns, so the change and the engine update that follows form one
    // step.
    const CStepLock step("CTrevantorDoc::ActivateDeactivateResource");
    // A negative result means there is no pair to act on, and the method leaves before anything
    // has changed.
    row = PairOfCommand(row);
    if (row < 0)
        return;
    Resources().pairs[row]->SetDeactivated(deactivate != 0);
    UpdateEngineData(true, 0, 1);
}

void CTrevantorDoc::OnDeactivateScheduledOrders()
{
    RULES_TRACE(2, "OnDeactivateScheduledOrders",
                "Se realiza la acción OnDeactivateScheduledOrders");
    // Asked before the step lock is taken, so the lock is not held while the prompt waits. Any
    // answer but Yes leaves the plan untouched.
    if (trv::GetUserPrompt().AskQuestion("SureDeactivateScheduledOrders",
                                         Translate("SureDeactivateScheduledOrders"), false,
                                         trv::PromptAnswer::No) != trv::PromptAnswer::Yes)
        return;
    const CStepLock step("CTrevantorDoc::OnDeactivateScheduledOrders");
    // Without an engine there is no incumbent to read the orders from; the parameter and the
    // update below still take effect.
    if (CTrevantorEngine* engine = pEngine.load()) {
        // Decoded once for every pair.
        const std::lock_guard<std::recursive_mutex> readers(engine->GetReadersLock());
        const TGen& incumbent = DecodedIncumbent(*engine, "CTrevantorDoc::DeactivateAllOrders");
        const CLorriesDrivers& pairs = Resources().pairs;
        // Orders on fictitious pairs keep their flags.
        for (int row = 0; row < pairs.GetSize(); ++row)
            if (!pairs[row]->fictitious)
                DeactivatePairOrders(incumbent, row);
    }
    UserParameters().SegundaOptimizacion = 1;
    UpdateEngineData(true, 0, 1);
}

// Does for one pair what the command above does for the real ones, but takes no step lock and does
// not call UpdateEngineData: only the flags in the model change here.
void CTrevantorDoc::DeactivateAllOrders(int row)
{
    CTrevantorEngine* engine = pEngine.load();
    if (engine == nullptr)
        return;
    const std::lock_guard<std::recursive_mutex> readers(engine->GetReadersLock());
    DeactivatePairOrders(DecodedIncumbent(*engine, "CTrevantorDoc::DeactivateAllOrders"), row);
}

// ---- The orders' allowed and forbidden lists ----------------------------------------------------

void CTrevantorDoc::OnDelAllowedDrivers()
{
    DelAllowedAndNonAllowedInfo(0);
}

void CTrevantorDoc::OnDelNonAllowedDrivers()
{
    DelAllowedAndNonAllowedInfo(1);
}

void CTrevantorDoc::OnDelAllowedResources()
{
    DelAllowedAndNonAllowedInfo(2);
}

void CTrevantorDoc::OnDelNonAllowedResources()
{
    DelAllowedAndNonAllowedInfo(3);
}

// The kind is an index into kPermissionOfKind, from 0 to 3; kind 2, for example, empties the
// allowed resources of the order selected in the info panel.
void CTrevantorDoc::DelAllowedAndNonAllowedInfo(int kind)
{
    RULES_TRACE(2, "DelAllowedAndNonAllowedInfo",
                "Se realizar la acción DelAllowedAndNonAllowedInfo. Tipo:%d", kind);
    PlanSelection* selection = m_views ? m_views->InfoPanelSelection() : nullptr;
    const int order = selection ? selection->SelectedOrder() : -1;
    COrders& orders = ModelContext().orders;
    // Covers a missing view or selection, which arrives as -1, and keeps both indexes within their
    // arrays before they are used below.
    if (kind < 0 || kind > 3 || order < 0 || order >= orders.GetSize())
        return;
    const CStepLock step("CTrevantorDoc::DelAllowedAndNonAllowedInfo");
    // Only the list of this kind is emptied; the order's other three stay.
    orders[order]->permissionLists[kPermissionOfKind[kind]].SetSize(0);
    UpdateEngineData(true, 0, 1);
}

// ---- Starting day -------------------------------------------------------------------------------

void CTrevantorDoc::OnSetResourceStartingDay()
{
    // An import or a refresh under way holds the guard: its data must not change meanwhile.
    if (iNoquieroQueRefresque != 0)
        return;
    // Stays raised while the dialog is open, so a second call of this command returns at once. The
    // scope exit lowers it on each of the returns below.
    ++iNoquieroQueRefresque;
    const CScopeExit lower([this] { --iNoquieroQueRefresque; });
    RULES_TRACE(2, "OnSetResourceStartingDay", "Se realizar la acción OnSetResourceStartingDay");
    const int row = PairOfCommand(-1);
    if (row < 0)
        return;
    // Used when there are no views or they have no date dialog. It is a local of the whole
    // handler, so the pointer stays valid until the end.
    CHeadlessDlgSetDate headless;
    CDlgSetDate* dialog =
        m_views && m_views->SetDateDialog() ? m_views->SetDateDialog() : &headless;
    const trv::OleDate planningDate = PlanningDate();
    CDlgSetDate::TChoice choice;
    // The dialog opens on the date chosen last time, or on the planning date when none is valid
    // yet.
    choice.date = ResourceStartingDate.IsValid() ? ResourceStartingDate : planningDate;
    if (!dialog->DoModal(CDlgSetDate::EMode::startingDay, Translate("SelectStartingDate"), choice))
        return;
    StoreDateChoice(*this, CDlgSetDate::EMode::startingDay, choice);
    ResourceStartingDate = choice.date;
    // Counted in days after the planning date and never negative: a date three days later gives 3,
    // while the planning date itself or an earlier one gives 0.
    Resources().pairs[row]->StartingDay =
        ResourceStartingDate > planningDate ? DaysFrom(planningDate, ResourceStartingDate) : 0;
    // The starting day is already stored in the model, so without an engine only the revaluation
    // and the refresh of the panels are skipped.
    CTrevantorEngine* engine = pEngine.load();
    if (engine == nullptr)
        return;
    engine->Revalora();
    if (m_views && m_views->InfoPanelExists())
        m_views->FillInfoPanel("CTrevantorDoc::OnSetResourceStartingDay");
    FillStatisticsDialog(*engine);
}

// ---- Fixed times --------------------------------------------------------------------------------

void CTrevantorDoc::OnFreeFixedTimes()
{
    RULES_TRACE(2, "OnFreeFixedTimes", "Se realiza la acción OnFreeFixedTimes");
    const int row = PairOfCommand(-1);
    if (row >= 0)
        FreeFixedTimeVehicle(row);
}

void CTrevantorDoc::OnFreeFixedTimeAll()
{
    RULES_TRACE(2, "OnFreeFixedTimeAll", "Se realiza la acción OnFreeFixedTimeAll");
    // FreeFixedTimeVehicle takes a step lock again inside this one, so CStepLock has to allow
    // nesting on one thread.
    const CStepLock step("CTrevantorDoc::OnFreeFixedTimeAll");
    for (int row = 0; row < Resources().pairs.GetSize(); ++row)
        FreeFixedTimeVehicle(row);
    UpdateEngineData(true, 0, 1);
}

// Clears the assigned windows of the orders the pair carries in the incumbent. It updates the
// engine itself, so callers with a single pair need nothing more.
void CTrevantorDoc::FreeFixedTimeVehicle(int row)
{
    const CStepLock step("CTrevantorDoc::FreeFixedTimeVehicle");
    if (CTrevantorEngine* engine = pEngine.load()) {
        // The incumbent is a reference, so the lock covers its whole use; it is released before
        // UpdateEngineData runs.
        const std::lock_guard<std::recursive_mutex> readers(engine->GetReadersLock());
        const TGen& incumbent = DecodedIncumbent(*engine, "CTrevantorDoc::FreeFixedTimeVehicle");
        if (const CTruckTrips* trips = PairTripsOf(incumbent, row)) {
            COrders& orders = ModelContext().orders;
            for (int index : PairOrders(*trips)) {
                COrder& order = *orders[index];
                order.plan.assignedLoadingWindow = CTimeWindow();
                order.customer.assignedWindow = CTimeWindow();
                // Comes after both windows are reset, so that the order's calculated fields are
                // worked out from the cleared values.
                order.CalculateFields(PlanningDate(), false, false, false, CalculatedOrderFields());
            }
        }
    }
    UpdateEngineData(true, 0, 1);
}

// ---- Respect rules ------------------------------------------------------------------------------

void CTrevantorDoc::OnRespectServiceDates()
{
    RULES_TRACE(2, "OnRespectServiceDates", "Se realizar la acción OnRespectServiceDates");
    CUserParameters& parameters = UserParameters();
    // A toggle: any non-zero value becomes 0, and 0 becomes 1.
    parameters.RespectPreFixedServiceDate = parameters.RespectPreFixedServiceDate ? 0 : 1;
    COrders& orders = ModelContext().orders;
    // This rule is applied by recalculating the orders' fields; unlike the next command, it makes
    // no UpdateEngineData call.
    if (orders.GetSize() > 0)
        orders.CalculateFields(PlanningDate(), false, false, CalculatedOrderFields());
}

void CTrevantorDoc::OnRespectAllowedAndPreferents()
{
    RULES_TRACE(2, "OnRespectAllowedAndPreferents",
                "Se realizar la acción OnRespectAllowedAndPreferents");
    CUserParameters& parameters = UserParameters();
    parameters.RespectPreFixedResource = parameters.RespectPreFixedResource ? 0 : 1;
    UpdateEngineData(true, 0, 1);
}

// ---- Option dialogs -----------------------------------------------------------------------------

void CTrevantorDoc::OnResourcesOptionsTab()
{
    RULES_TRACE(2, "OnResourcesOptionsTab", "Se realiza la acción OnResourcesOptionsTab");
    if (m_views)
        m_views->ShowOptionsDialog(TOptionsDialog::resources);
}

void CTrevantorDoc::OnTruckoptions()
{
    RULES_TRACE(2, "OnTruckoptions", "Se realiza la acción OnTruckoptions");
    if (m_views)
        m_views->ShowOptionsDialog(TOptionsDialog::trucks);
}
