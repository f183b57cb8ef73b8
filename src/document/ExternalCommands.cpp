/*
 * Carries commands from a service thread to the open document and runs them there. Posting puts a
 * record with the two values into a mutex-guarded list and hands the dispatcher a closure, which
 * looks up the document when it runs and calls ProcessCommand. That checks the values against the
 * plan's present counts using a table of commands, then runs the command under the step lock and
 * the engine's readers lock. Play and stop are kept out of the table because they run outside
 * those locks. Whatever the outcome, the record is taken off the list at the end.
 */
#include "document/ExternalCommands.h"

#include "KLV/CriticalSection.h"
#include "KLV/Trace.h"
#include "containers/SmartArray.h"
#include "document/DocumentLocks.h"
#include "document/DocumentShared.h"
#include "document/TrevantorDoc.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/Resources.h"
#include "optimiser/TrevantorEngine.h"
#include "platform/Dispatcher.h"

#include <algorithm>
#include <array>
#include <exception>
#include <memory>
#include <mutex>

// Prefixes the class name to the method name; both must be string literals, since they are joined
// at compile time.
#define EXTERNAL_TRACE(level, method, ...) TRV_TRACE(level, "CTrevantorDoc::" method, __VA_ARGS__)

namespace {

// The records posted and not yet run: appended on the service thread, shrunk on the main one.
struct TExternalCommandList
{
    // Guards the records below, which both threads change; it is not recursive, so no function
    // here may call another that takes it while holding it.
    std::mutex lock;
    CSmartPtrArray<TExternalCommandRecord> records;
};

TExternalCommandList& ExternalCommandList()
{
    // Built on first use, which C++ makes thread-safe even when both threads arrive at once.
    static TExternalCommandList list;
    return list;
}

// What a command reads from a record's value.
enum class TExternalValue
{
    unused,
    order,
    pair,
    // A pair row, or -1 for the pair of value 1.
    pairOrSelf,
};

// Says how each of a command's two values is to be checked. A row here also sends the command down
// the locked path of ProcessCommand.
struct TExternalCommandUse
{
    unsigned id;
    TExternalValue value1;
    TExternalValue value2;
};

// Each id below except kExternalStop has a row in kExternalCommandUses and a case in
// ProcessCommand. A new locked command needs both: with a row but no case it is accepted and does
// nothing, with a case but no row it is traced as unknown.
constexpr unsigned kExternalActivateResource = 32802;
constexpr unsigned kExternalDeactivateResource = 32803;
constexpr unsigned kExternalActivateOrder = 32804;
constexpr unsigned kExternalDeactivateOrder = 32805;
constexpr unsigned kExternalAssignOrder = 32813;
constexpr unsigned kExternalAssignTrips = 32991;
constexpr unsigned kExternalUnassignTrips = 32992;
constexpr unsigned kExternalFreezeResource = 32993;
constexpr unsigned kExternalUnfreezeResource = 32994;
constexpr unsigned kExternalFreeFixedTimes = 33134;
constexpr unsigned kExternalFreeAllFixedTimes = 33136;
constexpr unsigned kExternalFindTrip = 33221;
constexpr unsigned kExternalStop = 33090;

// The commands run inside the locks. The trip search reads its value as the pair it searches
// for, so that is the count it must lie within.
constexpr std::array kExternalCommandUses{
    TExternalCommandUse{kExternalActivateResource, TExternalValue::pair, TExternalValue::unused},
    TExternalCommandUse{kExternalDeactivateResource, TExternalValue::pair, TExternalValue::unused},
    TExternalCommandUse{kExternalActivateOrder, TExternalValue::order, TExternalValue::unused},
    TExternalCommandUse{kExternalDeactivateOrder, TExternalValue::order, TExternalValue::unused},
    TExternalCommandUse{kExternalAssignOrder, TExternalValue::order, TExternalValue::pair},
    TExternalCommandUse{kExternalAssignTrips, TExternalValue::pair, TExternalValue::pairOrSelf},
    TExternalCommandUse{kExternalUnassignTrips, TExternalValue::pair, TExternalValue::unused},
    TExternalCommandUse{kExternalFreezeResource, TExternalValue::pair, TExternalValue::unused},
    TExternalCommandUse{kExternalUnfreezeResource, TExternalValue::pair, TExternalValue::unused},
    TExternalCommandUse{kExternalFreeFixedTimes, TExternalValue::pair, TExternalValue::unused},
    TExternalCommandUse{kExternalFreeAllFixedTimes, TExternalValue::unused, TExternalValue::unused},
    TExternalCommandUse{kExternalFindTrip, TExternalValue::pair, TExternalValue::unused},
};

// Null means the command does not run inside the locks; it may still be play or stop, which the
// callers test for themselves.
const TExternalCommandUse* FindExternalCommandUse(unsigned id)
{
    const auto found = std::find_if(kExternalCommandUses.begin(), kExternalCommandUses.end(),
                                    [id](const TExternalCommandUse& use) { return use.id == id; });
    return found != kExternalCommandUses.end() ? &*found : nullptr;
}

// Whether `value` is one the command may read: an index within the plan's present counts.
bool ExternalValueFits(TExternalValue use, int value)
{
    // With 3 pairs, a pair value fits from 0 to 2. -1 fits only pairOrSelf, so an assign-trips
    // command with (2, -1) passes and one with (2, 3) is refused. With a count of 0 no index fits.
    switch (use) {
    case TExternalValue::unused:
        return true;
    case TExternalValue::order:
        return value >= 0 && value < ModelContext().orders.GetSize();
    case TExternalValue::pairOrSelf:
        if (value == -1)
            return true;
        // Any value but -1 must be an ordinary pair row.
        [[fallthrough]];
    case TExternalValue::pair:
        return value >= 0 && value < Resources().pairs.GetSize();
    }
    return false;
}

} // namespace

// Play and stop have no table row and are named here, so that this answer agrees with what
// ProcessCommand can run.
bool IsExternalCommandKnown(unsigned id)
{
    return FindExternalCommandUse(id) != nullptr || id == document::kPlayCommand ||
           id == kExternalStop;
}

// ---- The pending list ---------------------------------------------------------------------------

int PostExternalCommand(unsigned id, int value1, int value2)
{
    // The unique_ptr owns the record until release() hands it to the list; the raw pointer then
    // serves the closure to find it again.
    auto owned = std::make_unique<TExternalCommandRecord>();
    owned->value1 = value1;
    owned->value2 = value2;
    TExternalCommandRecord* record = owned.get();
    {
        TExternalCommandList& list = ExternalCommandList();
        // The lock ends with this block, before Post. Were it still held and the closure run at
        // once, ReleaseExternalCommand would wait for a mutex its own thread holds.
        const std::lock_guard<std::mutex> guard(list.lock);
        list.records.Add(owned.release());
    }
    trv::GetDispatcher().Post([id, record] {
        // The document is read when the closure runs, not when the command is posted, since a plan
        // may be opened or closed in between.
        if (CTrevantorDoc* document = g_pDoc.load()) {
            document->ProcessCommand(id, record);
            return;
        }
        TRV_TRACE(1, "PostExternalCommand",
                  "Mensaje %u sin plan abierto: el comando %u no se ejecuta",
                  kExternalCommandMessage, id);
        // ProcessCommand releases the record itself; without a document it has to be done here, or
        // the record would stay counted as pending.
        ReleaseExternalCommand(record);
    });
    // Says that the command was queued, not that it ran or was accepted.
    return 1;
}

// Finds the record by its pointer and takes it off the list. False means it was not there, so
// releasing a record twice does nothing the second time.
bool ReleaseExternalCommand(TExternalCommandRecord* record)
{
    TExternalCommandList& list = ExternalCommandList();
    const std::lock_guard<std::mutex> guard(list.lock);
    const int index = list.records.Find(record);
    if (index < 0)
        return false;
    list.records.RemoveAt(index);
    return true;
}

int PendingExternalCommandCount()
{
    TExternalCommandList& list = ExternalCommandList();
    const std::lock_guard<std::mutex> guard(list.lock);
    return list.records.GetSize();
}

// ---- Running a command --------------------------------------------------------------------------

void CTrevantorDoc::ProcessCommand(unsigned id, TExternalCommandRecord* record)
{
    // The values are copied up front, so nothing later depends on the record. A null record counts
    // as (0, 0).
    const int value1 = record ? record->value1 : 0;
    const int value2 = record ? record->value2 : 0;
    PauseAllTimers(true);
    // Runs on every way out, including the refusal below and an exception. The locks are taken in
    // an inner scope, so they are already free when the record is released and the timers resume.
    const CScopeExit finish([this, record] {
        ReleaseExternalCommand(record);
        PauseAllTimers(false);
    });
    EXTERNAL_TRACE(2, "ProcessCommand", "Comando externo %u (%d, %d)", id, value1, value2);

    const TExternalCommandUse* use = FindExternalCommandUse(id);
    // Only commands with a table row are checked; play, stop and unknown ids ignore their values.
    if (use &&
        !(ExternalValueFits(use->value1, value1) && ExternalValueFits(use->value2, value2))) {
        // The client's values are indexes of the plan: one outside it names nothing.
        EXTERNAL_TRACE(1, "ProcessCommand",
                       "Comando externo %u rechazado: valores (%d, %d) fuera del plan", id, value1,
                       value2);
        return;
    }
    try {
        if (use) {
            // The step lock comes first and the readers lock second; they are freed in reverse
            // order. Any other code that takes both has to keep this order, or two threads could
            // each wait for the other.
            const CStepLock step("CTrevantorDoc::ProcessCommand");
            std::unique_lock<std::recursive_mutex> readers;
            // Without an engine the unique_lock stays empty, and the command runs under the step
            // lock alone.
            if (CTrevantorEngine* engine = pEngine.load())
                readers = std::unique_lock<std::recursive_mutex>(engine->GetReadersLock());
            switch (id) {
            case kExternalActivateResource:
            case kExternalDeactivateResource:
                // The flag is 1 to deactivate and 0 to activate, for resources and orders alike;
                // the freeze call below passes true to freeze.
                ActivateDeactivateResource(id == kExternalDeactivateResource ? 1 : 0, value1);
                break;
            case kExternalActivateOrder:
            case kExternalDeactivateOrder:
                ActivateDeactivateOrder(id == kExternalDeactivateOrder ? 1 : 0, value1);
                break;
            case kExternalAssignOrder:
                AssignOrderToRow(value1, value2);
                break;
            case kExternalAssignTrips:
                // The second value may be -1 here, standing for the pair in the first.
                AssignAllTrips(value1, value2);
                break;
            case kExternalUnassignTrips:
                UnassignAllTripsMessage(value1);
                break;
            case kExternalFreezeResource:
            case kExternalUnfreezeResource:
                FreezeUnfreezeResource(id == kExternalFreezeResource, value1);
                break;
            case kExternalFreeFixedTimes:
                FreeFixedTimeVehicle(value1);
                break;
            case kExternalFreeAllFixedTimes:
                OnFreeFixedTimeAll();
                break;
            case kExternalFindTrip:
                FindTripMessage(value1);
                break;
            default:
                break;
            }
        } else if (id == document::kPlayCommand) {
            // Starting and stopping wait for the engine's locks themselves: outside ours.
            OnPlay();
        } else if (id == kExternalStop) {
            // Nobody may be there to answer: the stop asks nothing.
            const int askUser = bAskUser;
            bAskUser = 0;
            // Puts back the value found, whatever it was, even when StopStop throws; otherwise
            // later stops by the planner would ask nothing either.
            const CScopeExit restore([this, askUser] { bAskUser = askUser; });
            StopStop();
        } else {
            EXTERNAL_TRACE(2, "ProcessCommand", "Comando externo %u desconocido", id);
        }
    } catch (const std::exception& error) {
        // The main loop must go on: the command ends here, its record released.
        EXTERNAL_TRACE(1, "ProcessCommand", "Comando externo %u: %s", id, error.what());
    }
}
