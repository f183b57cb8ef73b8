// Orders and resources entering a plan: the general imports that keep a running search in step
// with the new items, the select operations that bring the rest of the plan up to date, the
// drivers of the import commands and the commands themselves.

#include "KLV/CriticalSection.h"
#include "KLV/Fetch.h"
#include "KLV/FileTypes.h"
#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "document/DocumentLocks.h"
#include "document/DocumentViews.h"
#include "document/TrevantorDoc.h"
#include "document/WebExport.h"
#include "model/ModelContext.h"
#include "model/OrdersImport.h"
#include "model/Resources.h"
#include "optimiser/LateOrders.h"
#include "optimiser/TrevantorEngine.h"
#include "optimiser/TrevantorGen.h"
#include "params/FetchFieldRecord.h"
#include "params/Parameters.h"
#include "platform/ProgramFolder.h"
#include "platform/Text.h"
#include "platform/UserPrompt.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

// Reads orders and resources into the plan and keeps a running search consistent with them. A menu
// command goes through PedidosImportar or RecursosImportar, which ask the planner and choose the
// file, then through SelectOrders or SelectResources, which report, split orders and refresh the
// views, and down to the general imports, which read the data and adjust the engine's items. Plans
// opened from storage enter at the select level. The layers take the engine's step lock again
// inside one another, and the flags iNoquieroQueRefresque and bEngineRebuilding mark an import in
// progress.
#define DOC_TRACE(level, method, ...) TRV_TRACE(level, "CTrevantorDoc::" method, __VA_ARGS__)

namespace {

// The engine's step lock for one operation, entered only with an engine.
class CEngineStep
{
  public:
    // Without an engine the object does nothing, so callers need no separate path for a plan that
    // is not running. Steps are nested on one thread, from the command down to the general import,
    // so the lock has to admit its owner again.
    CEngineStep(IStepLockEngine* engine, const char* name) : m_engine(engine), m_name(name)
    {
        if (m_engine)
            trv::GetStepCriticalSection().EnterStepFunc(m_engine, m_name);
    }
    ~CEngineStep() { Leave(); }
    // Forgetting the engine makes a second call harmless: an operation may leave early and the
    // destructor then releases nothing.
    void Leave()
    {
        if (m_engine)
            trv::GetStepCriticalSection().LeaveStepFunc(m_name);
        m_engine = nullptr;
    }
    CEngineStep(const CEngineStep&) = delete;
    CEngineStep& operator=(const CEngineStep&) = delete;

  private:
    IStepLockEngine* m_engine;
    const char* m_name;
};

// Any answer other than Yes counts as a refusal.
bool AskYesNo(const char* key)
{
    return trv::GetUserPrompt().AskQuestion(key, Translate(key), false, trv::PromptAnswer::Yes) ==
           trv::PromptAnswer::Yes;
}

// Source types of the database family: their records come from a connection, not a file.
bool IsDatabaseSourceType(const std::string& type)
{
    static constexpr std::array<const char*, 6> kTypes = {"SQL", "ORACLE",   "MYSQL",
                                                          "NAV", "PROGRESS", "INFORMIX"};
    // The whole name must match, in any case: "sql" is accepted and "SQLX" is not.
    return std::any_of(kTypes.begin(), kTypes.end(),
                       [&type](const char* known) { return trv::EqualsNoCase(type, known); });
}

// The dictionary keys of what an import shows.
struct TImportTexts
{
    const char* errorsHeading;
    const char* errorsTitle;
    const char* loaded;
};

// A failed import lists its errors, a successful one says it loaded, each when asked.
void ReportImport(bool imported, const CSmartStringArray& errors, bool showErrors, bool showLoaded,
                  const TImportTexts& texts)
{
    // A successful import returns here even when messages were collected, so they are not listed.
    // A failure without messages shows nothing either.
    if (imported) {
        if (showLoaded)
            trv::GetUserPrompt().ShowMessage(texts.loaded, Translate(texts.loaded),
                                             trv::MessageKind::Information);
        return;
    }
    if (!showErrors || errors.GetSize() == 0)
        return;
    std::vector<std::string> lines(errors.begin(), errors.end());
    trv::GetUserPrompt().ShowMessageList(texts.errorsTitle, Translate(texts.errorsHeading), lines);
}

// The rejections over the new data; with "PartirPedidosAutomaticamente" again after every pass
// that split an order to fit a vehicle, until a pass splits none.
void RebuildRejectionsAndSplit()
{
    CModelContext& model = ModelContext();
    const CResources& fleet = Resources();
    const CUserParameters& parameters = UserParameters();
    // Splitting adds orders, so the rejections must be sized and computed again before the next
    // attempt. The body runs at least once; without pairs there is no vehicle to split for and the
    // loop ends there.
    do {
        model.rejectionModel.InitRejections(model.orders.GetSize(), fleet.pairs.GetSize(),
                                            model.wareHouses.GetSize(), false, false, true);
    } while (parameters.PartirPedidosAutomaticamente != 0 && fleet.pairs.GetSize() > 0 &&
             model.orders.PartirPedidosQuePuedenCaberSolos() != 0);
}

} // namespace

// ---- General imports ---------------------------------------------------------------------------

int CTrevantorDoc::OrdersGeneralImport(int mode, const std::string& file, const trv::OleDate& date,
                                       CSmartStringArray& errors, bool beforeLoad, int* imported,
                                       bool confirm, CTrevantorEngine* engine, bool append,
                                       const std::string& filter)
{
    // Entered before the lists are touched, so that the search takes no step while orders,
    // warehouses and engine items disagree.
    CEngineStep step(engine, "CTrevantorDoc::OrdersGeneralImport");
    // The extra actions are skipped in one case only: the first import of the document when it is
    // called with beforeLoad. The flag is then cleared for good, by the resources import as well.
    if (!(beforeLoad && bFirstImport))
        CheckExtraActionsBeforeLoad();
    bFirstImport = 0;

    CModelContext& model = ModelContext();
    COrders& orders = model.orders;
    // Asked before anything is read: No leaves orders and warehouses as they were.
    if (!append && confirm && !orders.ConfirmImportOverExisting(true))
        return 0;
    OrdersFileName = file;
    // Warehouses are read before the orders, which refer to them. A failure is only traced, and
    // the orders are still read.
    if (!model.wareHouses.GeneralImport(mode, file, date, errors, beforeLoad, append,
                                        model.planningPeriod))
        DOC_TRACE(1, "OrdersGeneralImport", "Sin almacenes para el modo %d, %s", mode,
                  file.c_str());
    // With an append the old orders stay while the warehouse list may have changed under them, so
    // their indexes are looked up again.
    if (append)
        orders.ResolveWarehouseIndexes();

    // These counts must be taken before the import. Afterwards they can no longer be read from the
    // model, and InsertNewOrderItems needs them to tell how many of the engine's items are pairs,
    // orders and partitions.
    const int pairCount = Resources().pairs.GetSize();
    const int partitionsBefore = model.partitionCopies.GetPartitionCount();
    const int ordersBefore = orders.GetSize();
    CFetchRecordSource definitions;
    TOrdersImport request;
    request.sourceKind = mode;
    request.file = file;
    request.planningDate = date;
    request.planningPeriod = model.planningPeriod;
    request.messages = &errors;
    request.append = append;
    // Orders already in the plan are skipped only in an append started by PedidosImportar, which
    // sets `active`. The second and later files of a replacing import are appended without this
    // rule.
    request.onlyNewOrders = append && m_ordersAppend.active;
    // The message queue hands the orders file it received as the filter text.
    if (file.empty() && !filter.empty())
        request.file = filter;
    const int result = orders.GeneralImport(definitions, request);
    // Set whatever the result: it tells the caller that the import was carried out, as opposed to
    // refused at the question above.
    if (imported)
        *imported = 1;
    // Added up, not assigned, because one append may read several files and reports a single
    // total.
    if (request.onlyNewOrders) {
        m_ordersAppend.added += orders.GetSize() - ordersBefore;
        m_ordersAppend.existing += request.existingOrders;
    }

    // Old items are removed only when the source was really opened. If it was not, the engine
    // keeps its items and just the difference in counts is inserted.
    if (engine)
        InsertNewOrderItems(*engine, pairCount, !append && request.sourceOpened, partitionsBefore);
    // The planner's new orders go where they cost least in the plan the search has, not where
    // the engine put them (on no vehicle): the replay inserts them again.
    if (engine && request.onlyNewOrders)
        for (int index = ordersBefore; index < orders.GetSize(); ++index)
            m_ordersToReinsert.push_back(orders[index]);
    // The orders' derivation has sized the non-combinable matrices and applied their rules.
    return result;
}

// The engine's genes hold exactly the plan's orders (and their partition copies) afterwards:
// a replace takes every old order and partition item out first; the new ones join at the end.
void CTrevantorDoc::InsertNewOrderItems(CTrevantorEngine& engine, int pairCount, bool replaced,
                                        int partitionsBefore)
{
    // The engine numbers its items as pairs, then orders, then partition copies. With 5 pairs, 20
    // orders and 2 copies the bound is 27.
    int partitionsInEngine = partitionsBefore;
    if (replaced) {
        // The list holds pointers to orders of the former plan, which must not be inserted again.
        m_ordersToReinsert.clear();
        // Goes from the highest item down to the first after the pairs. Removal renumbers the
        // items above the one taken out, so an ascending loop would skip some.
        for (int item = engine.GetItemBound() - 1; item >= pairCount; --item)
            engine.QuitaElementoRenumera(static_cast<unsigned short>(item), true);
        partitionsInEngine = 0;
    }
    CModelContext& model = ModelContext();
    // With a bound of 27, 5 pairs and 2 copies, the engine holds 20 orders; if the model now has
    // 23, three are inserted. After a replace only the pairs are left, so the result is 0 and
    // every order is new.
    const int ordersInEngine = engine.GetItemBound() - pairCount - partitionsInEngine;
    const int newOrders = model.orders.GetSize() - ordersInEngine;
    if (newOrders > 0)
        engine.InsertItems(newOrders);
    // The copies depend on the order list, so they are rebuilt once the orders are in, and their
    // items are added last.
    model.partitionCopies.Rebuild();
    const int newPartitions = model.partitionCopies.GetPartitionCount() - partitionsInEngine;
    if (newPartitions > 0)
        engine.InsertaElementos(newPartitions, -1);
    // Comes after all insertions and removals, since the tables have to match the final set of
    // items.
    engine.RebuildWorkingTables();
}

int CTrevantorDoc::ResourcesGeneralImport(int mode, const std::string& file,
                                          const trv::OleDate& date, CSmartStringArray& errors,
                                          int* received, int* imported, bool confirm,
                                          CTrevantorEngine* engine, bool append,
                                          const std::string& filter)
{
    // SelectOrders sets the same flag, so an orders import and a resources import cannot run
    // inside each other. The caller gets kImportBusy and must not treat it as a failed read.
    if (iNoquieroQueRefresque != 0) {
        DOC_TRACE(2, "ResourcesGeneralImport", "Otra importación en curso");
        return kImportBusy;
    }
    iNoquieroQueRefresque = 1;
    // Declared before the step, so the step lock is released first and the flag drops afterwards,
    // on every way out.
    const CScopeExit busy([this] { --iNoquieroQueRefresque; });
    CEngineStep step(engine, "CTrevantorDoc::ResourcesGeneralImport");
    bFirstImport = 0;
    CResources& fleet = Resources();
    // Needed later to know which rows of the new list the engine already had.
    const int oldCount = fleet.pairs.GetSize();
    if (!append && confirm && !fleet.ConfirmReplaceResources(true))
        return 0;

    int removed = 0;
    CFetchRecordSource definitions;
    TResourcesImport request;
    request.sourceKind = mode;
    request.file = file;
    request.planningDate = date;
    request.planningDay = ModelContext().planningPeriod;
    request.messages = &errors;
    request.removedCount = &removed;
    request.add = append;
    request.condition = filter;
    const bool result = fleet.GeneralImport(definitions, request);
    DOC_TRACE(2, "ResourcesGeneralImport", "Despues de la llamada a general import");
    if (received)
        *received = removed;
    if (imported)
        *imported = 1;
    // As with orders, the old items go only if the source was opened for a replace.
    if (engine)
        InsertNewPairItems(*engine, oldCount, removed, !append && request.opened);
    step.Leave();
    DOC_TRACE(2, "ResourcesGeneralImport", "Saliendo de ResourcesGeneralImport");
    return result ? 1 : 0;
}

// A replace takes every old pair's item out; the rows read since join at their own places, the
// items above them moving up as the engine renumbers its genes.
void CTrevantorDoc::InsertNewPairItems(CTrevantorEngine& engine, int oldCount, int received,
                                       bool replaced)
{
    int first = oldCount - received;
    if (replaced) {
        // Descending, so the pairs still to be removed keep their numbers. The orders' items move
        // down one place each time.
        for (int row = oldCount - 1; row >= 0; --row)
            engine.QuitaElementoRenumera(static_cast<unsigned short>(row), true);
        first = 0;
    }
    const int count = Resources().pairs.GetSize();
    // Each row is inserted at its own index in ascending order, which keeps the pairs as one block
    // before the orders. With 10 old pairs, none received and 13 now, items 10, 11 and 12 are
    // inserted and the first order moves from 10 to 13.
    for (int row = std::max(first, 0); row < count; ++row)
        engine.InsertaElementos(1, row);
    engine.RebuildWorkingTables();
}

// ---- Select ------------------------------------------------------------------------------------

void CTrevantorDoc::ReportReadCount(const char* key, int count)
{
    // The count is traced even when there are no views to show it.
    const std::string text = TranslateFormat(key, count);
    DOC_TRACE(2, "ReportReadCount", "%s", text.c_str());
    if (m_views)
        m_views->ShowStatusMessage(text);
}

int CTrevantorDoc::SelectOrders(int mode, const std::string& file, bool noSplit,
                                const trv::OleDate& date, CSmartStringArray& errors,
                                bool showErrors, bool showLoaded, bool append,
                                const std::string& filter)
{
    if (iNoquieroQueRefresque != 0) {
        DOC_TRACE(2, "SelectOrders", "Otra importación en curso");
        return kImportBusy;
    }
    iNoquieroQueRefresque = 1;
    CTrevantorEngine* engine = pEngine.load();
    // Declared before the step, so the lock is left before the flags are cleared. The engine is
    // captured as it was at the start, so the flag is cleared exactly when it was set.
    const CScopeExit done([this, engine] {
        if (engine)
            bEngineRebuilding = 0;
        --iNoquieroQueRefresque;
    });
    if (engine)
        bEngineRebuilding = 1;
    CEngineStep step(engine, "CTrevantorDoc::SelectOrders");
    // The messages belong to one call: a caller that reads several files must take what it wants
    // after each.
    errors.SetSize(0);
    OrderImportMode = mode;
    OrderImportFile = file;
    CModelContext& model = ModelContext();
    model.planningDate = date;
    const int ordersBefore = model.orders.GetSize();

    int result = 1;
    // Mode 0 reads nothing and goes straight to the replay and the refresh of a running plan.
    if (mode != 0) {
        DOC_TRACE(2, "SelectOrders", "Se realiza la importación de los pedidos. Modo:%d Archivo:%s",
                  mode, file.c_str());
        int ran = 0;
        // No confirmation is requested at this level, since PedidosImportar has already asked.
        // beforeLoad is the opposite of noSplit.
        const bool imported = OrdersGeneralImport(mode, file, date, errors, !noSplit, &ran, false,
                                                  engine, append, filter) != 0;
        if (!imported) {
            DOC_TRACE(1, "SelectOrders",
                      "No se ha podido realizar la importación de los servicios. Modo:%d "
                      "Archivo:%s",
                      mode, file.c_str());
            // A failed read does not end the method. Some orders may have come in, so the
            // rejections, the replay and the views are still brought up to date, and only the
            // result tells of the failure.
            result = 0;
        }
        ReportImport(imported, errors, showErrors, showLoaded,
                     {"OnlyImportedOrdersWithoutErrors", "ErrorsImportingOrders", "OrdersLoaded"});
        if (imported && ran == 0)
            return 1;
        // The planner's append says what it added once all its files are read.
        if (!(append && m_ordersAppend.active))
            ReportReadCount("OrdersRead", model.orders.GetSize() - (append ? ordersBefore : 0));
        // Plans opened through the file links pass noSplit: their orders are not split and the
        // plan is not marked as modified.
        if (!noSplit) {
            RebuildRejectionsAndSplit();
            SetModifiedFlag(true);
            DOC_TRACE(2, "SelectOrders", "Hemos acabado de partir pedidos.");
        }
        OrdersFileName = file;
    }
    if (engine) {
        // The replay has to follow the changes to the engine's items, and the grids and the map
        // follow the replay, so that they show the new plan.
        RePlay(append, false);
        DOC_TRACE(2, "SelectOrders", "Antes Upgrade Grids");
        RefreshGrids(13, false);
        DOC_TRACE(2, "SelectOrders", "Antes de Refrescar estadísticas");
        RedrawMapView();
    }
    DOC_TRACE(2, "SelectOrders", "Saliendo SelectOrders");
    return result;
}

// The last two parameters stand in the opposite order to those of SelectOrders: filter first, then
// append. The busy flag is not set here, because ResourcesGeneralImport sets it itself and would
// otherwise refuse to run.
int CTrevantorDoc::SelectResources(int mode, const std::string& file, bool noSplit,
                                   const trv::OleDate& date, CSmartStringArray& errors,
                                   bool showErrors, bool showLoaded, const std::string& filter,
                                   bool append)
{
    CTrevantorEngine* engine = pEngine.load();
    if (engine)
        bEngineRebuilding = 1;
    const CScopeExit done([this, engine] {
        if (engine)
            bEngineRebuilding = 0;
    });
    CEngineStep step(engine, "CTrevantorDoc::SelectResources");
    errors.SetSize(0);
    ResourceImportMode = mode;
    ResourceImportFile = file;
    ResourceImportFilter = filter;
    CModelContext& model = ModelContext();
    model.planningDate = date;
    const int pairsBefore = Resources().pairs.GetSize();

    int result = 1;
    bool stopRun = false;
    if (mode != 0) {
        DOC_TRACE(2, "SelectResources",
                  "Se realiza la importación de los recursos. Modo:%d Archivo:%s", mode,
                  file.c_str());
        int ran = 0;
        const int imported = ResourcesGeneralImport(mode, file, date, errors, nullptr, &ran, false,
                                                    engine, append, filter);
        // Tested before the failure case: another import is at work, so nothing is reported, split
        // or replayed.
        if (imported == kImportBusy)
            return kImportBusy;
        if (imported == 0) {
            DOC_TRACE(1, "SelectResources",
                      "Se ha producido un error importando los recursos. Modo:%d Archivo:%s", mode,
                      file.c_str());
            result = 0;
        }
        ReportImport(
            imported != 0, errors, showErrors, showLoaded,
            {"OnlyImportedResourcesWithoutErrors", "ErrorsImportingResources", "ResourcesLoaded"});
        if (imported != 0 && ran == 0)
            return 1;
        ReportReadCount("ResourcesRead", Resources().pairs.GetSize() - (append ? pairsBefore : 0));
        if (!noSplit) {
            // New pairs change what fits and what is rejected, so the orders are examined again
            // although none was read.
            RebuildRejectionsAndSplit();
            SetModifiedFlag(true);
        }
        ResourcesFileName = file;
    }
    if (engine) {
        // A replay needs at least one pair. An import that leaves the list empty pauses the search
        // at once and asks for the stop at the end.
        if (Resources().pairs.GetSize() > 0) {
            RePlay(append, false);
        } else {
            // No generation may run on a plan without pairs until the stop arrives.
            engine->SetPaused(true);
            stopRun = true;
        }
        DOC_TRACE(2, "SelectResources", "Antes de updates de grids");
        RefreshGrids(10, false);
        RedrawMapView();
    }
    step.Leave();
    // The stop waits for the worker, which needs the step lock: it runs once that is released.
    if (stopRun)
        RequestDeferredStop(false);
    return result;
}

// ---- Drivers of the commands -------------------------------------------------------------------

bool CTrevantorDoc::PedidosImportar(int mode, bool append, bool askDate, const std::string& filter)
{
    // The answer stays true when the planner declines, since no read has failed then.
    bool read = true;
    DOC_TRACE(2, "PedidosImportar", "Se realiza la acción PedidosImportar");
    CTrevantorEngine* engine = pEngine.load();
    CEngineStep step(engine, "CTrevantorDoc::PedidosImportar");
    if (engine) {
        const std::lock_guard readers(engine->GetReadersLock());
        TGen* incumbent = engine->Incumbente("CTrevantorDoc::PedidosImportar", false, false);
        // The cast yields null both for a missing incumbent and for another kind of gene, and the
        // sort is skipped. The permutations it fills are not used here.
        if (auto* gene = dynamic_cast<CTrevantorGen*>(incumbent)) {
            std::vector<std::vector<unsigned>> permutations;
            SortTripsByStartTime(*gene, permutations);
        }
    }

    CModelContext& model = ModelContext();
    bool proceed = true;
    m_ordersAppend = {};
    m_ordersAppend.active = append;
    // The tally is cleared on leaving, so that a later import is not taken for the planner's
    // append and does not skip existing orders.
    const CScopeExit appendDone([this] { m_ordersAppend = {}; });
    // An append replaces nothing, so neither the warning about existing orders nor the date check
    // is made. For a replace the date is checked only after the planner has agreed.
    if (append) {
        if (engine)
            bOrdersAppendedRunning = 1;
    } else if (model.orders.GetSize() > 0 && !AskYesNo("InfoAlreadyOrders")) {
        proceed = false;
    } else if (!CheckIfDate(1, askDate)) {
        proceed = false;
    }

    bool withDialog = false;
    if (proceed) {
        std::string extension = ".txt";
        // Only mode 3 can do without the dialog. CheckCustomerSource also sets the extension; with
        // AutomaticLoad it is not called, and then no dialog needs the extension.
        const bool noDialog = mode == 3 && (UserParameters().AutomaticLoad != 0 ||
                                            CheckCustomerSource(true, extension));
        std::vector<std::string> files;
        if (!noDialog)
            files = COrders::SelectOrdersFile(mode, true, "", extension);
        // Recorded before the empty name is added. That name gives the loop its one pass when
        // there is no file to choose, as with a database source.
        withDialog = !files.empty();
        if (files.empty())
            files.emplace_back();
        CSmartStringArray errors;
        bool appendFile = append;
        // The first file replaces when asked to; the others are added to it.
        m_ordersImportProblem.clear();
        for (const std::string& file : files) {
            // The call stands to the left of `read`, so every file is read even after one has
            // failed, while a single failure makes the final answer false.
            read = SelectOrders(mode, file, false, model.planningDate, errors, true, false,
                                appendFile, filter) != 0 &&
                   read;
            // SelectOrders empties the messages at each call, so the first one is saved here
            // before the next file is read.
            if (!read && m_ordersImportProblem.empty() && errors.GetSize() > 0)
                m_ordersImportProblem = errors[0];
            appendFile = true;
        }
        // Road distances computed for the orders before the import are not used.
        model.orders.ordersChanged = 1;
    }
    if (proceed && append) {
        const std::string text =
            TranslateFormat("OrdersAppendedCount", m_ordersAppend.added, m_ordersAppend.existing);
        DOC_TRACE(2, "PedidosImportar", "%s", text.c_str());
        if (m_views)
            m_views->ShowStatusMessage(text);
    }
    if (proceed && withDialog && !append)
        ClearOrderNodeReferences(true);
    // An append keeps every order's nodes, the running search's and the new orders' alike.
    if (!append)
        ClearOrderNodeReferences(false);

    // With "SchedulingTime" 1 the orders' import has already set the date by its own rule.
    const CUserParameters& parameters = UserParameters();
    // With no question about the date, the plan takes its day from the first order. An invalid or
    // zero day is ignored, and the callback is tested because it may not be set.
    if (parameters.AskForDate == 0 && parameters.SchedulingTime != 1 &&
        model.orders.GetSize() > 0) {
        const trv::OleDate from = model.orders[0]->plan.fromDay;
        if (from.IsValid() && from.GetValue() != 0 && model.setPlanningDate)
            model.setPlanningDate(from);
    }
    OrdersLoadReport();
    return read;
}

void CTrevantorDoc::RecursosImportar(int mode, bool append)
{
    CTrevantorEngine* engine = pEngine.load();
    CEngineStep step(engine, "CTrevantorDoc::RecursosImportar");
    // Resumed near the end by a plain call, not by a scope object, so a return added in between
    // would leave the timers stopped.
    PauseAllTimers(true);
    CModelContext& model = ModelContext();
    bool proceed = true;
    if (!append && Resources().pairs.GetSize() > 0 && !AskYesNo("InfoAlreadyTrucks"))
        proceed = false;
    else if (!CheckIfDate(2, false))
        proceed = false;

    if (proceed) {
        std::string extension = ".txt";
        const bool noDialog = mode == 3 && (UserParameters().AutomaticLoad != 0 ||
                                            CheckCustomerSource(false, extension));
        std::string file;
        // A dialog that yields no file leaves the name empty, the same value a source without a
        // file gets.
        if (!noDialog && !Resources().SelectResourcesFile(mode, true, "", extension, file))
            file.clear();
        // Fares are loaded before the pairs. If that fails, the parameter is switched off, so the
        // rest of the program goes on without fares.
        if (UserParameters().Fares != 0 && mode == 3) {
            CFetchRecordSource definitions;
            if (model.fares.LoadListaFares(definitions, "", 3) == 0) {
                DOC_TRACE(1, "RecursosImportar", "Error Load Fares");
                UserParameters().Fares = 0;
            }
        }
        CSmartStringArray errors;
        SelectResources(mode, file, false, model.planningDate, errors, true, false, "", append);
    }
    DOC_TRACE(2, "RecursosImportar", "Despues de select resources");
    if (!append)
        ClearResourceNodeReferences();
    PauseAllTimers(false);
    step.Leave();
    DOC_TRACE(2, "RecursosImportar", "Fin REcursos importar");
}

// The places are numbered again when nodes are next built.
void CTrevantorDoc::ClearOrderNodeReferences(bool warehouses)
{
    if (warehouses) {
        // The orders hold their own copies of the warehouses, and these are what is reset. The
        // call with false then does the customers, so true covers both.
        ModelContext().orders.EditWarehouseCopies(
            [](CWareHouse& copy) { copy.location.nodeIndex = -1; });
        ClearOrderNodeReferences(false);
        return;
    }
    // The parameter decides where the customer's place is kept: in each line or in the order. Only
    // the one in use is reset; -1 means that no node is assigned.
    const bool inLines = UserParameters().CustomerInOrderLines != 0;
    for (COrder* order : ModelContext().orders) {
        if (inLines)
            for (COrderLine* line : order->lines)
                line->customer.location.nodeIndex = -1;
        else
            order->customer.location.nodeIndex = -1;
    }
}

// Covers each place a pair may start from or end at. The card's place is reset only with
// TransportCard on and for card type 2; truck and driver may be absent.
void CTrevantorDoc::ClearResourceNodeReferences()
{
    const bool cards = UserParameters().TransportCard != 0;
    for (CLorryDriver* pair : Resources().pairs) {
        if (CTruck* truck = pair->GetTruck()) {
            truck->base.nodeIndex = -1;
            truck->endBase.nodeIndex = -1;
        }
        if (pair->driver)
            pair->driver->base.nodeIndex = -1;
        if (cards && pair->transportCardType == 2)
            pair->cardLocation.nodeIndex = -1;
    }
}

// Returns true when the source needs no file from the planner: a folder or a database. If the
// definition cannot be opened the answer is false and the extension stays as given, so the caller
// shows its dialog with ".txt".
bool CTrevantorDoc::CheckCustomerSource(bool orders, std::string& extension)
{
    CFetch definition;
    const char* name = orders ? "CUSTOMER_ORDERS" : "CUSTOMER_RESOURCES";
    if (!definition.Init(name, "", "", FETCH_MODE_CONSULT, "", "", "", 0, nullptr, "", "", nullptr,
                         1))
        return false;
    const std::string type = definition.GetSetting("TYPE");
    bool noFile = trv::EqualsNoCase(type, "FOLDER") || IsDatabaseSourceType(type);
    // The data exchange engine reads .xlsx workbooks only.
    if (trv::EqualsNoCase(type, "EXCEL"))
        extension = ".xlsx";
    // An extension in the definition wins over the one derived from the type. The dot is optional:
    // "csv" and ".csv" both give ".csv".
    std::string own = definition.GetSetting("EXTENSION");
    if (!own.empty())
        extension = own.front() == '.' ? own : "." + own;
    definition.Close();
    return noFile;
}

void CTrevantorDoc::OrdersLoadReport()
{
    const COrders& orders = ModelContext().orders;
    if (orders.GetSize() == 0)
        return;
    CFetch definition;
    // Without a definition for the report there is nothing to offer, so the planner is not even
    // asked.
    if (!definition.Init("ORDERS_LOAD_REPORT", "", "", FETCH_MODE_WRITE))
        return;
    if (!AskYesNo("WantToSeeOrdersLoadReportFile"))
        return;
    const std::string fileName = definition.GetSetting("FILENAME");
    bool written = true;
    {
        // The block ends the record's life before the file is opened by another program.
        CFetchFieldRecord record(definition);
        for (COrder* order : orders) {
            record.ClearRecord();
            // The call comes before `&& written`, so an order that fails does not keep the
            // following ones from being written. One failure is enough for the file not to be
            // opened.
            written = order->ExportToFetch(record, true) && written;
            written = record.WriteRecord() && written;
        }
        written = record.Close() && written;
    }
    if (!written) {
        DOC_TRACE(1, "OrdersLoadReport", "No se ha podido escribir el informe de carga");
        return;
    }
    OpenWithAssociatedProgram(trv::GetProgramFolder() + fileName);
}

// ---- Commands ----------------------------------------------------------------------------------

void CTrevantorDoc::OnPedidosSeleccionar()
{
    PedidosImportar(1, false, true, "");
}

void CTrevantorDoc::OnPedidosSeleccionarSinFecha()
{
    PedidosImportar(1, false, false, "");
}

void CTrevantorDoc::OnPedidosImportar()
{
    CheckExtraActionsBeforeLoad();
    PedidosImportar(3, false, true, "");
}

void CTrevantorDoc::OnPedidosImportarSinFecha()
{
    PedidosImportar(3, false, false, "");
}

void CTrevantorDoc::OnOrdersAppend()
{
    DOC_TRACE(2, "OnOrdersAppend",
              "Se realiza la acción Pedidos-Agregar Pedidos-Seleccionar Pedidos");
    // Refused while distances or tracking are being calculated, since those calculations work on
    // the orders this command would change.
    if (bCalculatingDistances || bCalculatingTracking)
        return;
    CTrevantorEngine* engine = pEngine.load();
    // Held over the import, the tracking and the backup copy, so that the search cannot change the
    // plan between them.
    CEngineStep step(engine, "CTrevantorDoc::OnOrdersAppend");
    PauseAllTimers(true);
    // The import works the new orders into the running search itself (SelectOrders).
    PedidosImportar(1, true, true, "");
    CalculaYPintaTracking();
    GenerateBackupCopy();
    PauseAllTimers(false);
}

// The name is passed as the filter, not as a file; OrdersGeneralImport uses it as the file when
// none was chosen. An empty name is the menu command's case and leaves the source to the
// definition.
void CTrevantorDoc::PedidosAppendImportar(const std::string& file)
{
    DOC_TRACE(2, "PedidosAppendImportar",
              "Se realiza la acción Pedidos-Agregar Pedidos-Importar Pedidos");
    if (bCalculatingDistances || bCalculatingTracking)
        return;
    PauseAllTimers(true);
    PedidosImportar(3, true, true, file);
    GenerateBackupCopy();
    PauseAllTimers(false);
}

void CTrevantorDoc::OnAllAppendImportar()
{
    DOC_TRACE(2, "OnAllAppendImportar", "Se realiza la acción Agregar Todo");
    if (bCalculatingDistances || bCalculatingTracking)
        return;
    PauseAllTimers(true);
    CTrevantorEngine* engine = pEngine.load();
    {
        // One step spans both imports, so no generation runs with the new orders but without the
        // new pairs. The inner block releases it before the timers resume.
        CEngineStep step(engine, "CTrevantorDoc::OnAllAppendImportar");
        if (engine)
            bEngineRebuilding = 1;
        PedidosImportar(3, true, true, "");
        RecursosImportar(3, true);
        GenerateBackupCopy();
        bEngineRebuilding = 0;
    }
    PauseAllTimers(false);
}

void CTrevantorDoc::OnResourcesSeleccionar()
{
    RecursosImportar(1, false);
}

void CTrevantorDoc::OnResourcesImport()
{
    CheckExtraActionsBeforeLoad();
    RecursosImportar(3, false);
}

void CTrevantorDoc::OnResourcesAppend()
{
    PauseAllTimers(true);
    RecursosImportar(1, true);
    if (pEngine.load())
        RePlay(true, false);
    GenerateBackupCopy();
    PauseAllTimers(false);
}

void CTrevantorDoc::OnResourcesAppendImportar()
{
    PauseAllTimers(true);
    RecursosImportar(3, true);
    GenerateBackupCopy();
    PauseAllTimers(false);
}

void CTrevantorDoc::RegisterImportCommands()
{
    using TEnabled = bool (*)(const CTrevantorDoc&);
    // The condition is a function, not a value, so it is evaluated anew each time the command's
    // state is requested.
    auto handle = [this](unsigned id, void (CTrevantorDoc::*command)(), TEnabled enabled) {
        SetCommandHandler(id, {[this, command](unsigned) { (this->*command)(); },
                               [this, enabled](TCommandUi& ui) { ui.enabled = enabled(*this); }});
    };
    static constexpr TEnabled kNoEngine = [](const CTrevantorDoc& doc) {
        return doc.Engine() == nullptr;
    };
    static constexpr TEnabled kAlways = [](const CTrevantorDoc&) { return true; };
    static constexpr TEnabled kCustomerOrdersNoEngine = [](const CTrevantorDoc& doc) {
        return UserParameters().HasCustomerOrders() != 0 && doc.Engine() == nullptr;
    };
    static constexpr TEnabled kOrdersOrEngine = [](const CTrevantorDoc& doc) {
        return ModelContext().orders.GetSize() > 0 || doc.Engine() != nullptr;
    };
    // The conditions build on one another: appending everything needs customer sources for orders
    // and resources, something to append to, and at least one pair.
    static constexpr TEnabled kCustomerOrdersToAppend = [](const CTrevantorDoc& doc) {
        return UserParameters().HasCustomerOrders() != 0 && kOrdersOrEngine(doc);
    };
    static constexpr TEnabled kAllToAppend = [](const CTrevantorDoc& doc) {
        return UserParameters().HasCustomerResources() != 0 && kCustomerOrdersToAppend(doc) &&
               Resources().pairs.GetSize() > 0;
    };
    static constexpr TEnabled kCustomerResourcesNoEngine = [](const CTrevantorDoc& doc) {
        return UserParameters().HasCustomerResources() != 0 && doc.Engine() == nullptr;
    };
    static constexpr TEnabled kPairs = [](const CTrevantorDoc&) {
        return Resources().pairs.GetSize() > 0;
    };
    static constexpr TEnabled kCustomerResourcesToAppend = [](const CTrevantorDoc& doc) {
        return UserParameters().HasCustomerResources() != 0 && kPairs(doc);
    };
    static constexpr TEnabled kOrders = [](const CTrevantorDoc&) {
        return ModelContext().orders.GetSize() > 0;
    };
    handle(33039, &CTrevantorDoc::OnPedidosSeleccionar, kNoEngine);
    handle(33042, &CTrevantorDoc::OnPedidosSeleccionarSinFecha, kAlways);
    handle(33040, &CTrevantorDoc::OnPedidosImportar, kCustomerOrdersNoEngine);
    handle(33043, &CTrevantorDoc::OnPedidosImportarSinFecha, kCustomerOrdersNoEngine);
    handle(33028, &CTrevantorDoc::OnOrdersAppend, kOrdersOrEngine);
    // Registered without `handle`, because its method takes a file name and so does not have the
    // signature that `handle` expects.
    SetCommandHandler(33041,
                      {[this](unsigned) { PedidosAppendImportar(""); },
                       [this](TCommandUi& ui) { ui.enabled = kCustomerOrdersToAppend(*this); }});
    handle(33330, &CTrevantorDoc::OnAllAppendImportar, kAllToAppend);
    handle(33035, &CTrevantorDoc::OnResourcesSeleccionar, kNoEngine);
    handle(32776, &CTrevantorDoc::OnResourcesImport, kCustomerResourcesNoEngine);
    handle(33130, &CTrevantorDoc::OnResourcesAppend, kPairs);
    handle(33131, &CTrevantorDoc::OnResourcesAppendImportar, kCustomerResourcesToAppend);
    handle(32774, &CTrevantorDoc::OnPedidosSalvar, kOrders);
    handle(32777, &CTrevantorDoc::OnResourcesSalvar, kPairs);

    // A plan opened from its files or the database reads them through the same imports.
    m_planFileLinks.selectOrders = [this](int mode, const std::string& file,
                                          CSmartStringArray& errors, const std::string& filter) {
        // Reads quietly and without splitting, so that the stored plan gets its orders as they
        // were saved. Only a result of 1 counts as read.
        return SelectOrders(mode, file, true, ModelContext().planningDate, errors, false, false,
                            false, filter) == 1;
    };
    m_planFileLinks.selectResources = [this](int mode, const std::string& file,
                                             CSmartStringArray& errors, const std::string& filter) {
        return SelectResources(mode, file, true, ModelContext().planningDate, errors, false, false,
                               filter, false) == 1;
    };
    m_planFileLinks.writeStopPoints = [this] { Reports().GeneraStopPointsOutput(); };
}
