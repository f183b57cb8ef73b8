#include "KLV/AppGlobals.h"
#include "KLV/MapGenToCola.h"
#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "document/BatchRun.h"
#include "document/DocumentLocks.h"
#include "document/DocumentShared.h"
#include "document/DocumentViews.h"
#include "document/SaturationIndex.h"
#include "document/StatusTotals.h"
#include "document/TimerService.h"
#include "document/TrevantorDoc.h"
#include "document/WebExport.h"
#include "optimiser/CostTotals.h"
#include "optimiser/EstructurasOptimizacionTrevantor.h"
#include "optimiser/PlanState.h"
#include "optimiser/TrevantorEngine.h"
#include "optimiser/TrevantorGen.h"
#include "params/ParameterFiles.h"
#include "params/ParameterTimers.h"
#include "params/Parameters.h"
#include "platform/Dispatcher.h"
#include "platform/Memory.h"
#include "platform/OleDate.h"
#include "platform/Profile.h"
#include "platform/Text.h"
#include "platform/UserPrompt.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#define TIMER_TRACE(level, method, ...) TRV_TRACE(level, "CTrevantorDoc::" method, __VA_ARGS__)

namespace {

using document::kCloseCommand;
using document::kDefaultBackupSeconds;
using document::kRunningTimeStartTimer;
using document::LocalTime;

constexpr unsigned kDripTimer = 543;
constexpr unsigned kBackupTimer = 175;
constexpr unsigned kStatusTimer = 134;
constexpr unsigned kRoadEditorTimer = 135;
constexpr unsigned kSaturationTimer = 178;
constexpr unsigned kRunningTimeLimitTimer = 115;
constexpr unsigned kRunningTimeGapTimer = 117;

constexpr int kDripPeriodMs = 100;
constexpr int kStatusPeriodMs = 5000;
constexpr int kBusyRetryMs = 100;
constexpr int kWebExportRetryMs = 10000;
constexpr int kWebExportWaitMs = 1000;
constexpr int kMinuteMs = 60000;
constexpr int kSettledAfterSeconds = 60;
constexpr unsigned kImportOrdersAppendCommand = 33041;
constexpr unsigned kImportResourcesAppendCommand = 33131;

int MinutesToMs(int minutes)
{
    return static_cast<int>(static_cast<long long>(minutes) * kMinuteMs);
}

// Work of later issues says once that it is not there yet.
void TraceLaterWorkOnce(const char* operation)
{
    static std::mutex lock;
    static std::set<std::string> traced;
    const std::lock_guard<std::mutex> guard(lock);
    if (traced.insert(operation).second)
        TIMER_TRACE(2, "OnTimer", "%s sin implementar todavía", operation);
}

// "BackupTime" seconds of the configuration file; -1 never.
int BackupSeconds()
{
    return trv::GetProfileInt("Enviroment options", "BackupTime", kDefaultBackupSeconds,
                              ConfigurationFile());
}

// [Timer] "Timer" of the saturation-index file in minutes; -1 (also for a missing file) never.
int SaturationMinutes()
{
    return trv::GetProfileInt("Timer", "Timer", -1, SaturationIndexFile());
}

float SaturationPercent()
{
    double percent = 0;
    const std::string text =
        trv::GetProfileString("Timer", "Percent Cambios", "0", SaturationIndexFile());
    if (!trv::TryParseDouble(text, percent))
        percent = 0;
    return static_cast<float>(percent);
}

// The local date and time of `seconds` since 1970.
} // namespace

// ---- The service and the outputs ----------------------------------------------------------------

void CTrevantorDoc::SetTimerService(std::unique_ptr<TimerService> timers)
{
    m_timers = std::move(timers);
    m_timers->SetHandler([this](unsigned id) { OnTimer(id); });
}

void CTrevantorDoc::SetReportOutputs(std::unique_ptr<ReportOutputs> reports)
{
    // A running export still writes through the outputs being replaced.
    if (pWebThread)
        pWebThread->join();
    m_reports = std::move(reports);
}

void CTrevantorDoc::SetTimer(unsigned id, int milliseconds)
{
    m_timers->SetTimer(id, milliseconds);
}

void CTrevantorDoc::KillTimer(unsigned id)
{
    m_timers->KillTimer(id);
}

void CTrevantorDoc::SetPendingOrders(const std::vector<int>& orders)
{
    PendingOrders.SetSize(0);
    for (const int order : orders)
        PendingOrders.Add(order);
}

// ---- Arming -------------------------------------------------------------------------------------

void CTrevantorDoc::SetAllTimers()
{
    TIMER_TRACE(2, "SetAllTimers", "Entro en el SetAllTimers");
    if (PendingOrders.GetSize() > 0)
        SetTimer(kDripTimer, kDripPeriodMs);
    if (const int backup = BackupSeconds(); backup > 0)
        SetTimer(kBackupTimer, backup * 1000);
    SetTimer(kStatusTimer, kStatusPeriodMs);
    ArmSaturationTimer();
    for (const TParameterTimer& timer : GetParameterTimers(UserParameters()))
        SetTimer(static_cast<unsigned>(timer.id), timer.periodMs);
}

// A "Timer" below 1 minute would fire without pause: only whole minutes arm it.
void CTrevantorDoc::ArmSaturationTimer()
{
    const int minutes = SaturationMinutes();
    SaturationChangePercent = SaturationPercent();
    SaturationLastCost = SaturationChangePercent > 0 && minutes > 0 ? 0.0f : -1.0f;
    if (minutes > 0)
        SetTimer(kSaturationTimer, MinutesToMs(minutes));
}

void CTrevantorDoc::KillAllTimers()
{
    TIMER_TRACE(2, "KillAllTimers", "Entro en el KillAllTimers");
    for (const unsigned id :
         {kBackupTimer, unsigned(kTimerPullOrders), kStatusTimer, unsigned(kTimerRealTimeDate),
          kSaturationTimer, unsigned(kTimerWebExport), unsigned(kTimerFleetServicePoll),
          unsigned(kTimerNoImprovementStop), kDripTimer})
        KillTimer(id);
    m_deferredPeriods.clear();
}

// An unpaired FALSE would leave the counter below zero and every timer deferred for ever.
void CTrevantorDoc::PauseAllTimers(bool pause)
{
    const int before = iHayUnTimerCorriendo;
    if (pause) {
        ++iHayUnTimerCorriendo;
        TIMER_TRACE(2, "PauseAllTimers",
                    "PauseAllTimers: Voy a PONER LA PAUSA a los TIMERS. iHayUnTimerCorriendo Valor "
                    "inicial: %d, Valor final:%d",
                    before, iHayUnTimerCorriendo);
        return;
    }
    if (iHayUnTimerCorriendo == 0) {
        TIMER_TRACE(1, "PauseAllTimers", "PauseAllTimers(FALSE) sin una pausa que quitar");
        return;
    }
    --iHayUnTimerCorriendo;
    TIMER_TRACE(2, "PauseAllTimers",
                "PauseAllTimers: Voy a QUITAR LA PAUSA a los TIMERS. iHayUnTimerCorriendo Valor "
                "inicial: %d, Valor final:%d",
                before, iHayUnTimerCorriendo);
}

void CTrevantorDoc::RefreshSoon()
{
    KillTimer(kStatusTimer);
    bRefreshPending = 1;
    SetTimer(kStatusTimer, 1);
}

bool CTrevantorDoc::NoImprovementLimitReached() const
{
    const int limit = UserParameters().MaxNoChangesTime;
    if (pEngine.load() == nullptr || limit == -1)
        return false;
    return static_cast<std::int32_t>(RunSeconds - LastChangeRunSeconds) > limit;
}

bool CTrevantorDoc::IsWebExportRunning() const
{
    return pWebThread && !pWebThread->WaitFor(std::chrono::milliseconds(0));
}

// ---- Dispatch -----------------------------------------------------------------------------------

void CTrevantorDoc::OnTimer(unsigned id)
{
    if (iHayUnTimerCorriendo != 0) {
        DeferTimer(id, kBusyRetryMs);
        return;
    }
    if (pWebThread && !pWebThread->WaitFor(std::chrono::milliseconds(kWebExportWaitMs))) {
        TIMER_TRACE(2, "OnTimer",
                    "No se ha ejecutado LoadOrders porque estabamos exportando a la web");
        DeferTimer(id, kWebExportRetryMs);
        return;
    }
    RestoreDeferredPeriod(id);
    ++iHayUnTimerCorriendo;
    const CScopeExit done([this] { --iHayUnTimerCorriendo; });
    RunTimerWork(id);
}

// The timer fires again after `milliseconds`; its own period comes back with the tick that runs,
// so a timer that never re-arms itself does not go on at the retry's pace.
void CTrevantorDoc::DeferTimer(unsigned id, int milliseconds)
{
    const std::map<unsigned, int> armed = m_timers->ArmedTimers();
    const auto found = armed.find(id);
    if (found != armed.end() && !m_deferredPeriods.contains(id))
        m_deferredPeriods[id] = found->second;
    KillTimer(id);
    SetTimer(id, milliseconds);
}

void CTrevantorDoc::RestoreDeferredPeriod(unsigned id)
{
    const auto found = m_deferredPeriods.find(id);
    if (found == m_deferredPeriods.end())
        return;
    SetTimer(id, found->second);
    m_deferredPeriods.erase(found);
}

void CTrevantorDoc::RunTimerWork(unsigned id)
{
    switch (id) {
    case kDripTimer:
        return OnDripTimer();
    case kBackupTimer:
        return OnBackupTimer();
    case kStatusTimer:
        return OnStatusTimer();
    case kSaturationTimer:
        return OnSaturationTimer();
    case kTimerNoImprovementStop:
        return OnNoImprovementTimer();
    case kTimerPullOrders:
        return OnPullOrdersTimer();
    case kTimerWebExport:
        return OnWebExportTimer();
    case kTimerFleetServicePoll:
        return OnFleetPollTimer();
    case kTimerRealTimeDate:
        return OnRealTimeClockTimer();
    case kRunningTimeStartTimer:
        return OnRunningTimeStartTimer();
    case kRunningTimeLimitTimer:
        return OnRunningTimeLimitTimer();
    case kRunningTimeGapTimer:
        return;
    case kRoadEditorTimer:
        if (m_views)
            m_views->RoadEditorTimerStep();
        return;
    case kTimerBatchStart:
        return OnBatchTimer();
    default:
        TIMER_TRACE(1, "OnTimer", "Temporizador %u desconocido", id);
    }
}

// ---- The timers' work ---------------------------------------------------------------------------

void CTrevantorDoc::OnDripTimer()
{
    if (PendingOrders.GetSize() == 0) {
        KillTimer(kDripTimer);
        return;
    }
    Goteo();
}

void CTrevantorDoc::OnBackupTimer()
{
    KillTimer(kBackupTimer);
    if (pEngine.load() != nullptr) {
        TIMER_TRACE(2, "OnTimer", "TIMER. Copia de seguridad");
        GenerateBackupCopy();
    }
    if (const int backup = BackupSeconds(); backup > 0)
        SetTimer(kBackupTimer, backup * 1000);
}

void CTrevantorDoc::OnStatusTimer()
{
    KillTimer(kStatusTimer);
    if (pEngine.load() != nullptr) {
        CheckValue();
        UpdateRunSeconds();
        // Published before the windows refresh: they read this plan, not the search.
        if (m_views)
            PublishPlanSnapshot();
    }
    OnRefreshCustomize();
    ShowStatusTotals();
    SetTimer(kStatusTimer, kStatusPeriodMs);
}

void CTrevantorDoc::ShowStatusTotals()
{
    if (!m_views)
        return;
    const TPlanSnapshotPtr snapshot = PlanSnapshot();
    if (pEngine.load() == nullptr || bEngineRebuilding || snapshot == nullptr) {
        m_views->ShowStatusTotals(TStatusTotals());
        return;
    }
    const TSnapshotTotals& totals = snapshot->totals;
    m_views->ShowStatusTotals(
        FormatStatusTotals(totals.cost, totals.km, totals.lateMinutes, totals.extraWorkingMinutes));
}

void CTrevantorDoc::OnNoImprovementTimer()
{
    // The clock and the best cost as of now, whichever of this and the status pass came first.
    CheckValue();
    UpdateRunSeconds();
    if (!NoImprovementLimitReached())
        return;
    OnStop();
    KillTimer(kTimerNoImprovementStop);
}

void CTrevantorDoc::OnSaturationTimer()
{
    TIMER_TRACE(2, "OnTimer", "TIMER. INDICES DE SATURACION");
    KillTimer(kSaturationTimer);
    const int noChangeSeconds = static_cast<std::int32_t>(RunSeconds - LastChangeRunSeconds);
    TIMER_TRACE(2, "OnTimer", "TIMER. INDICES DE SATURACION. CurTime: %d",
                static_cast<int>(RunSeconds));
    TIMER_TRACE(2, "OnTimer", "TIMER. INDICES DE SATURACION. SolutionTime: %d",
                static_cast<int>(LastChangeRunSeconds));
    TIMER_TRACE(2, "OnTimer", "TIMER. INDICES DE SATURACION. NoChangeTime: %d", noChangeSeconds);
    const int minutes = SaturationMinutes();
    bool settled = false;
    if (CTrevantorEngine* engine = pEngine.load()) {
        float cost = 0;
        {
            const std::lock_guard<std::recursive_mutex> readers(engine->GetReadersLock());
            cost = engine->Incumbente("OnTimer", false, true)->GetCoste();
        }
        if (SaturationLastCost > 0) {
            settled = IsSaturationSettled(SaturationLastCost, cost, SaturationChangePercent);
            SaturationLastCost = cost;
        } else if (SaturationLastCost == 0) {
            SaturationLastCost = cost;
        }
    }
    TIMER_TRACE(2, "OnTimer", "TIMER. INDICES DE SATURACION. NoChangeTime Seconds : %d",
                noChangeSeconds);
    if (noChangeSeconds > kSettledAfterSeconds || settled) {
        TIMER_TRACE(2, "OnTimer", "TIMER. INDICES DE SATURACION. Genero los archivos");
        {
            const CStepLock step("CMainFrame::OnTimer");
            Reports().WriteSaturationIndexFiles();
        }
        if (minutes > 0)
            SetTimer(kSaturationTimer, MinutesToMs(minutes));
        return;
    }
    TIMER_TRACE(2, "OnTimer",
                "TIMER. INDICES DE SATURACION. NO genero los archivos, espero un minuto");
    if (minutes > 0)
        SetTimer(kSaturationTimer, kMinuteMs);
}

void CTrevantorDoc::OnPullOrdersTimer()
{
    KillTimer(kTimerPullOrders);
    const CUserParameters& parameters = UserParameters();
    const CTrevantorEngine* engine = pEngine.load();
    const bool idle = engine == nullptr || engine->IsPaused() || parameters.AutomaticLoad == 0 ||
                      (parameters.EuclideanInEffect == 1 && iNoquieroQueRefresque != 0);
    if (!idle && !bCalculatingTracking && !bCalculatingDistances) {
        TIMER_TRACE(2, "OnTimer", "TIMER. Pull de pedidos cada %d minutos",
                    parameters.PullOrdersTime);
        if (parameters.CompruebaEstadoServiciosWebfleet != 0) {
            if (parameters.TiempoRealConfirmacionesAleatorias == 0) {
                const CStepLock step("CMainFrame::OnTimer");
                GuardaHoraInicialPedidos(-1);
            }
            if (pEngine.load() != nullptr) {
                const CStepLock step("CMainFrame::OnTimer");
                ProcessRealTimeConfirmations();
                RunFleetServiceCommand();
            }
        }
        OnCmdMsg(kImportOrdersAppendCommand);
        if (parameters.PullResources != 0)
            OnCmdMsg(kImportResourcesAppendCommand);
    }
    if (parameters.PullOrdersTime > 0)
        SetTimer(kTimerPullOrders, MinutesToMs(parameters.PullOrdersTime));
}

void CTrevantorDoc::OnWebExportTimer()
{
    // The dispatch waited for an earlier export: it has ended and is joined here.
    pWebThread.reset();
    pWebThread = std::make_unique<CWebExportThread>(
        [this, date = PlanningDate()] { return ThreadWeb(this, date); });
    const int minutes = UserParameters().MinutosRefrescoWeb;
    if (minutes >= 1)
        SetTimer(kTimerWebExport, MinutesToMs(minutes));
    else
        KillTimer(kTimerWebExport);
}

void CTrevantorDoc::OnFleetPollTimer()
{
    CUserParameters& parameters = UserParameters();
    TIMER_TRACE(2, "OnTimer",
                "TIMER WEBFLEET TIEMPO REAL, ScheduleDayReal=%d bCompruebaWeb=%d iTiempoWeb=%d",
                parameters.ScheduleDayRealTime, parameters.CompruebaEstadoServiciosWebfleet,
                parameters.TiempoCompruebaEstadoServiciosWebfleet);
    KillTimer(kTimerFleetServicePoll);
    if (parameters.ScheduleDayRealTime < 1) {
        if (pEngine.load() != nullptr && parameters.TiempoRealConfirmacionesAleatorias == 0) {
            const CStepLock step("CMainFrame::OnTimer");
            GuardaHoraInicialPedidos(-1);
        }
        parameters.ScheduleDayRealTime = 1;
        SetTimer(kTimerRealTimeDate, kMinuteMs);
        TIMER_TRACE(2, "OnTimer", "Programado Check Real Time, ScheduleDayReal=%d",
                    parameters.ScheduleDayRealTime);
    }
    if (parameters.CompruebaEstadoServiciosWebfleet != 0)
        SetTimer(kTimerFleetServicePoll,
                 MinutesToMs(parameters.TiempoCompruebaEstadoServiciosWebfleet));
}

void CTrevantorDoc::OnRealTimeClockTimer()
{
    KillTimer(kTimerRealTimeDate);
    const CUserParameters& parameters = UserParameters();
    const std::tm now = LocalTime(Now());
    const trv::OleDate planning = PlanningDate();
    const trv::OleDate today(now.tm_year + 1900, now.tm_mon + 1, now.tm_mday);
    const int daysAhead = static_cast<int>(std::floor(planning.GetValue()) - today.GetValue());
    CTrevantorEngine* engine = pEngine.load();
    if (daysAhead == 0) {
        TIMER_TRACE(2, "OnTimer", "TIMER. Se comprueba la hora real del sistema");
        // The notice is for a plan without the fleet-service check's own period.
        if (m_realTimeNoticePending && parameters.TiempoCompruebaEstadoServiciosWebfleet == 0) {
            m_realTimeNoticePending = false;
            trv::GetUserPrompt().ShowMessage("ScheduleDateRealTimeControl",
                                             Translate("ScheduleDateRealTimeControl"),
                                             trv::MessageKind::Information);
        }
        if (engine != nullptr) {
            const CStepLock step("CMainFrame::OnTimer");
            OptimiserPlanState().startMinute =
                now.tm_hour * 60 + now.tm_min + parameters.ScheduleDayRealTime + 10;
            engine->Revalora();
            TIMER_TRACE(2, "OnTimer", "TIMER. Hora actualizada %02d:%02d", now.tm_hour, now.tm_min);
        }
    } else if (engine != nullptr) {
        const CStepLock step("CMainFrame::OnTimer");
        OptimiserPlanState().startMinute = (now.tm_hour - daysAhead * 24) * 60 + now.tm_min;
    }
    if (parameters.ScheduleDayRealTime > 0)
        SetTimer(kTimerRealTimeDate, MinutesToMs(parameters.ScheduleDayRealTime));
}

void CTrevantorDoc::OnRunningTimeStartTimer()
{
    if (SecondsGap > 0)
        SetTimer(kRunningTimeGapTimer, SecondsGap * 1000);
    else if (SecondsGap == -1)
        KillTimer(kRunningTimeGapTimer);
    if (RunningTimeLimit == -1)
        RunningTimeLimit = trv::GetProfileInt("TIMER", "RunningTime", -1, ConfigurationFile());
    if (RunningTimeLimit != -1)
        SetTimer(kRunningTimeLimitTimer, RemainingRunningTimeMs());
    KillTimer(kRunningTimeStartTimer);
}

std::optional<std::chrono::steady_clock::time_point> CTrevantorDoc::BatchRunDeadline() const
{
    if (m_batchRunEnd.searchStart == std::chrono::steady_clock::time_point())
        return std::nullopt;
    const int milliseconds = m_batchRunEnd.runningTimeMs >= 0 ? m_batchRunEnd.runningTimeMs
                             : RunningTimeLimit > 0           ? MinutesToMs(RunningTimeLimit)
                                                              : -1;
    if (milliseconds < 0)
        return std::nullopt;
    return m_batchRunEnd.searchStart + std::chrono::milliseconds(milliseconds);
}

// The running time counts from the search's start, the engine's start included: what is left
// of it, 0 when the start took it all (said once, as the plan is then the first plan).
int CTrevantorDoc::RemainingRunningTimeMs()
{
    const auto deadline = BatchRunDeadline();
    const auto searchStart = m_runPhaseStarts[static_cast<std::size_t>(ERunPhase::Search)];
    // Without a search the end comes a running time after this.
    if (!deadline || searchStart == std::chrono::steady_clock::time_point())
        return m_batchRunEnd.runningTimeMs >= 0 ? m_batchRunEnd.runningTimeMs
                                                : MinutesToMs(RunningTimeLimit);
    const auto now = std::chrono::steady_clock::now();
    if (m_batchRunEnd.startOverran) {
        const auto seconds = [](std::chrono::steady_clock::duration span) {
            return trv::FormatC("%.1f", std::chrono::duration<double>(span).count());
        };
        const std::string running = seconds(*deadline - m_batchRunEnd.searchStart);
        const std::string start = seconds(searchStart - m_batchRunEnd.searchStart);
        TIMER_TRACE(1, "OnTimer", "El arranque ha tardado %s s, el tiempo de ejecución es %s s",
                    start.c_str(), running.c_str());
        trv::GetUserPrompt().ShowMessage(
            "StartLongerThanRunningTime",
            TranslateFormat("StartLongerThanRunningTime", start.c_str(), running.c_str()),
            trv::MessageKind::Warning);
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - now);
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

void CTrevantorDoc::OnRunningTimeLimitTimer()
{
    KillTimer(kRunningTimeLimitTimer);
    // The search has ended once the stop's pause holds it, before the views are refreshed.
    const auto fired = std::chrono::steady_clock::now();
    m_batchRunEnd.stopAsked = fired;
    // Headless, nothing reads the published plan before the save publishes the best one again:
    // it goes before the stop's value check decodes that plan beside it.
    if (!m_views && pEngine.load() != nullptr)
        m_planSnapshot.store(nullptr);
    OnStop();
    m_batchRunEnd.searchEnd =
        m_searchPausedAt >= fired ? m_searchPausedAt : std::chrono::steady_clock::now();
    bAskUser = 0;
    // Without a window nobody is left to close the program.
    const bool closes = UserParameters().StopAndClose != 0 || !m_views;
    // The run is over: a refresh between the save and the close would decode the best plan
    // again beside the saved one, and a backup or a pull would work on a plan about to close.
    if (closes)
        KillAllTimers();
    CTrevantorEngine* engine = pEngine.load();
    TIMER_TRACE(2, "OnTimer", "Evento ID_RUNNING_TIME pEngine=%p", static_cast<void*>(engine));
    // Nothing searches after the close: the fitness cache's tens of megabytes of keys go before
    // the save's plan and outputs are built beside them, and so do the trips the stop's value
    // check decoded (the save decodes the same plan for the one it publishes, which everything
    // after reads) and the genes' repair tables. The search's threads freed most of that: its
    // pages are given back, as the save's thread would not reuse them. The save's large
    // transient blocks (outputs, the plan's copy, the archive's buffers) then go back to the
    // system as each is freed, rather than staying resident in the heap up to the close.
    if (closes && engine != nullptr) {
        engine->GetCache().Libera();
        engine->ReleaseIncumbentTrips();
        engine->ReleaseRepairTables();
        trv::ReleaseFreeMemory();
        trv::MapLargeBlocksApart();
    }
    {
        // The outputs and the plan file's stop points are written from one plan.
        const CSavePlanScope savePlan(*this);
        if (engine != nullptr) {
            TIMER_TRACE(2, "OnTimer",
                        "Hay Engine -> hay que llamar al Report para las salidas "
                        "personalizadas");
            SaveData(1);
            // The outputs' pass freed its rows, texts and route files amid what stays: their
            // pages go back before the plan file is written beside the plan.
            trv::ReleaseFreeMemory();
        }
        if (!BatchSaveName.empty())
            OnFileSaveAs();
    }
    if (closes)
        PostMainWindowCommand(kCloseCommand);
}

void CTrevantorDoc::PostMainWindowCommand(unsigned id)
{
    if (m_views) {
        m_views->PostMainWindowCommand(id);
        return;
    }
    if (!m_mainWindowSink) {
        TraceLaterWorkOnce("La orden a la ventana principal");
        return;
    }
    // Posted, as a window message is: the command runs once the work that posted it is done.
    trv::GetDispatcher().Post([alive = std::weak_ptr<CTrevantorDoc*>(m_alive), id] {
        if (const std::shared_ptr<CTrevantorDoc*> document = alive.lock())
            (*document)->m_mainWindowSink(id);
    });
}

// ---- Work of later issues -----------------------------------------------------------------------

void CTrevantorDoc::RunFleetServiceCommand()
{
    TraceLaterWorkOnce("La orden del servicio de flota");
}
