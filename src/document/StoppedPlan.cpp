// The plan a stop leaves: the engine goes at Stop, but the plan it had stays the document's, so
// that a Save or Save As after the stop writes it whole and the map goes on showing it.

#include "KLV/CriticalSection.h"
#include "KLV/Trace.h"
#include "document/TrevantorDoc.h"
#include "model/ModelContext.h"
#include "model/Resources.h"
#include "optimiser/TrevantorEngine.h"

#define STOPPED_TRACE(level, method, ...) TRV_TRACE(level, "CTrevantorDoc::" method, __VA_ARGS__)

CTrevantorDoc::TStoppedLists CTrevantorDoc::CurrentLists()
{
    TStoppedLists lists;
    const COrders& orders = ModelContext().orders;
    lists.orders.assign(orders.begin(), orders.end());
    const CLorriesDrivers& pairs = Resources().pairs;
    lists.pairs.assign(pairs.begin(), pairs.end());
    return lists;
}

TPlanRun CTrevantorDoc::ReadStoppedRun(CTrevantorEngine& engine)
{
    // The sequence written and the plan shown are the same: no generation runs in between.
    engine.SetPaused(true);
    const CStepLock step("CTrevantorDoc::StopAndSave");
    PublishPlanSnapshot();
    return TakeEngineRun(engine, static_cast<int>(RunSeconds),
                         static_cast<int>(LastChangeRunSeconds));
}

void CTrevantorDoc::KeepStoppedPlan(TPlanRun run, TPlanSnapshotPtr published)
{
    m_openedRun = std::move(run);
    m_stoppedLists = CurrentLists();
    // The worker dropped the published plan with its engine; the plan it showed stays. Its
    // decoded trips name the program's orders, pairs and places only: they outlive the engine.
    m_planSnapshot.store(std::move(published));
    STOPPED_TRACE(2, "StopAndSave", "Plan parado conservado: %zu elementos, coste %.2f",
                  m_openedRun.sequence.size(), static_cast<double>(m_openedRun.incumbentCost));
}

bool CTrevantorDoc::CheckStoppedPlan()
{
    if (!m_stoppedLists)
        return false;
    const TStoppedLists now = CurrentLists();
    if (now.orders == m_stoppedLists->orders && now.pairs == m_stoppedLists->pairs)
        return true;
    STOPPED_TRACE(2, "CheckStoppedPlan",
                  "Los pedidos o los recursos han cambiado desde la parada: el plan parado se "
                  "descarta");
    DropStoppedPlan();
    return false;
}

void CTrevantorDoc::DropStoppedPlan()
{
    if (!m_stoppedLists)
        return;
    m_stoppedLists.reset();
    m_openedRun = {};
    if (pEngine.load() == nullptr)
        m_planSnapshot.store(nullptr);
}

bool CTrevantorDoc::HasStoppedPlan()
{
    return pEngine.load() == nullptr && CheckStoppedPlan() && PlanSnapshot() != nullptr;
}
