#include "KLV/CriticalSection.h"
#include "KLV/Poblacion.h"
#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "document/DateChoice.h"
#include "document/DlgSetDate.h"
#include "document/DocumentShared.h"
#include "document/DocumentViews.h"
#include "document/StatisticsDialog.h"
#include "document/StatisticsPosition.h"
#include "document/TrevantorDoc.h"
#include "document/WebExport.h"
#include "model/HourSpeeds.h"
#include "model/ModelContext.h"
#include "model/Resources.h"
#include "optimiser/CheapestInsertion.h"
#include "optimiser/EngineStart.h"
#include "optimiser/RunNodes.h"
#include "optimiser/TrevantorEngine.h"
#include "optimiser/TrevantorGen.h"
#include "params/FetchFieldRecord.h"
#include "params/ParameterFiles.h"
#include "params/ParameterTimers.h"
#include "params/Parameters.h"
#include "platform/Dispatcher.h"
#include "platform/Memory.h"
#include "platform/Path.h"
#include "platform/Profile.h"
#include "platform/ProgramFolder.h"
#include "platform/Progress.h"
#include "platform/Text.h"
#include "platform/UserPrompt.h"
#include "routing/RoutingMapAndGuideClient.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#define RUN_TRACE(level, method, ...) TRV_TRACE(level, "CTrevantorDoc::" method, __VA_ARGS__)

namespace {

using document::StraightLines;

constexpr unsigned kEngineStartedCommand = 101;
using document::kPlayCommand;
constexpr unsigned kWorkerEndedCommand = 32815;
constexpr unsigned kRouteViewCommand = 33074;
constexpr unsigned kStopStopCommand = 33090;
constexpr unsigned kRunningTimeLimitTimer = 115;
constexpr int kNoImprovementPeriodMs = 5000;
constexpr int kRoadRouteMode = 3;
constexpr int kOneTripMapMode = 5;
constexpr int kNormalMapMode = 1;

std::string ProgramFile(const char* name)
{
    return trv::ResolvePathCase(trv::GetProgramFolder() + name);
}

bool HasDate(const trv::OleDate& date)
{
    return date.IsValid() && date.GetValue() != 0.0;
}

trv::PromptAnswer Ask(const char* key, bool withCancel)
{
    return trv::GetUserPrompt().AskQuestion(key, Translate(key), withCancel,
                                            trv::PromptAnswer::Yes);
}

// The time the first plan leaves the run before its deadline: what the engine still does with
// it (its first population), growing with the orders, at most a quarter of the running time.
std::chrono::steady_clock::duration FirstPlanReserve(std::chrono::steady_clock::duration running,
                                                     int orders)
{
    constexpr double kReserveSeconds = 0.2;
    constexpr double kReservePerOrder = 4e-4;
    const double seconds = std::min(std::chrono::duration<double>(running).count() / 4,
                                    kReserveSeconds + kReservePerOrder * orders);
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(seconds));
}

// The least search worth starting within a running time.
constexpr auto kLeastSearch = std::chrono::seconds(1);

// A first plan cut at its own time limit or by Cancel: the orders left untried stand on the
// vehicles as they came, and the planner learns it (the trace, the status bar) while the search
// goes on placing them. One cut to keep the running time is told as the start's overrun.
void ReportFirstPlanCut(const TConstructionEnd& end, DocumentViews* views)
{
    const char* key = end.cut == EConstructionCut::TimeLimit   ? "FirstPlanTimeLimit"
                      : end.cut == EConstructionCut::Cancelled ? "FirstPlanCancelled"
                                                               : nullptr;
    if (key == nullptr)
        return;
    const std::string text = end.cut == EConstructionCut::TimeLimit
                                 ? TranslateFormat(key, end.limitSeconds, end.untried, end.orders)
                                 : TranslateFormat(key, end.untried, end.orders);
    RUN_TRACE(2, "OnPlay", "%s", text.c_str());
    if (views)
        views->ShowStatusMessage(text);
}

// The cheapest insertion's deadline while it lives.
struct CScopedConstructionDeadline
{
    explicit CScopedConstructionDeadline(TConstructionDeadline at) { SetConstructionDeadline(at); }
    ~CScopedConstructionDeadline() { SetConstructionDeadline(std::nullopt); }
    CScopedConstructionDeadline(const CScopedConstructionDeadline&) = delete;
    CScopedConstructionDeadline& operator=(const CScopedConstructionDeadline&) = delete;
};

// Runs a command of the document on the main thread, if the document still lives then.
void PostCommand(const std::weak_ptr<CTrevantorDoc*>& alive, unsigned id)
{
    trv::GetDispatcher().Post([alive, id] {
        if (const std::shared_ptr<CTrevantorDoc*> document = alive.lock())
            (*document)->OnCmdMsg(id);
    });
}

} // namespace

// ---- The worker ---------------------------------------------------------------------------------

int OptimiserThreadProc(CTrevantorDoc* document)
{
    CTrevantorEngine* engine = document->pEngine.load();
    if (engine == nullptr)
        return 0;
    const std::weak_ptr<CTrevantorDoc*> alive = document->m_alive;
    SetWorkerThreadPriority(engine->GetCurrentPopulation()->Parametros().workerThreadPriority);
    PostCommand(alive, kEngineStartedCommand);
    engine->Ejecuta(document->bRunning);
    // Still running: the loop returned at the generation limit. The running-time end runs on
    // the main thread and reads the engine, which lives until the stop.
    if (document->bRunning.load()) {
        trv::GetDispatcher().Post([alive] {
            if (const std::shared_ptr<CTrevantorDoc*> owner = alive.lock())
                (*owner)->OnTimer(kRunningTimeLimitTimer);
        });
        engine->WaitWhileRunning(document->bRunning);
    }
    {
        // The stop may still be waking the loop: the engine lives until it has done so.
        const std::lock_guard<std::mutex> stopDone(document->m_engineLifeLock);
    }
    document->m_planSnapshot.store(nullptr);
    std::unique_ptr<CTrevantorEngine> holder(document->pEngine.exchange(nullptr));
    DestroyEngine(holder);
    PostCommand(alive, kWorkerEndedCommand);
    return 0;
}

// ---- Commands -----------------------------------------------------------------------------------

void CTrevantorDoc::RegisterRunCommands()
{
    SetCommandHandler(kEngineStartedCommand, {[this](unsigned) { OnEngineStarted(); }, {}});
    SetCommandHandler(kPlayCommand, {[this](unsigned) { OnPlay(); },
                                     [this](TCommandUi& ui) { ui = OnUpdatePlay(); }});
    SetCommandHandler(kWorkerEndedCommand, {[this](unsigned) { CloseWindows(); }, {}});
    SetCommandHandler(kRouteViewCommand, {[this](unsigned) { OnRouteView(); },
                                          [this](TCommandUi& ui) { ui = OnUpdateRouteView(); }});
    SetCommandHandler(kStopStopCommand, {[this](unsigned) { OnStopStop(); }, {}});
}

void CTrevantorDoc::InstallPlanFileLinks()
{
    m_planFileLinks.checkIfDate = [this](int mode, bool ask) { return CheckIfDate(mode, ask); };
    m_planFileLinks.play = [this] { OnPlay(); };
    m_planFileLinks.refreshGrids = [this](int what, int keep) {
        RefreshGrids(static_cast<unsigned>(what), keep != 0);
    };
}

TCommandUi CTrevantorDoc::OnUpdatePlay() const
{
    const CTrevantorEngine* engine = pEngine.load();
    const bool running = engine != nullptr && !engine->IsPaused();
    TCommandUi ui;
    ui.enabled = Resources().pairs.GetSize() > 0;
    ui.checked = running;
    ui.text = Translate(running ? "BTStop" : "BTPlay");
    return ui;
}

TCommandUi CTrevantorDoc::OnUpdateRouteView() const
{
    const CTrevantorEngine* engine = pEngine.load();
    TCommandUi ui;
    ui.enabled = engine != nullptr && m_views && m_views->InfoPanelExists() && engine->IsPaused() &&
                 !bCalculatingDistances;
    ui.text = Translate(ui.enabled ? "MenuShowRoute" : "MenuShowRouteDisable");
    ui.checked = m_views && m_views->MapViewMode() == kRoadRouteMode;
    return ui;
}

void CTrevantorDoc::OnRouteView()
{
    if (m_views)
        m_views->SetMapViewMode(kRoadRouteMode);
    RedrawMapView();
}

int CTrevantorDoc::EngineGeneration() const
{
    const CTrevantorEngine* engine = Engine();
    return engine != nullptr ? engine->GetGeneration() : -1;
}

bool CTrevantorDoc::IsPaused() const
{
    const CTrevantorEngine* engine = pEngine.load();
    return engine != nullptr && engine->IsPaused();
}

// ---- Play ---------------------------------------------------------------------------------------

void CTrevantorDoc::OnPlay()
{
    RUN_TRACE(2, "OnPlay", "Se realiza la acción OnPlay");
    bExtraLorriesDeactivated = 0;
    ReadBatchSimulated();
    PrepareWindowsForPlay();
    CTrevantorEngine* engine = pEngine.load();
    if (engine != nullptr && !engine->IsPaused()) {
        PauseRunningEngine();
        return;
    }
    if (StraightLines() && m_views && m_views->MapViewBusy())
        return;
    // A route drawn for the plan as it stood (all trips or one) gives way to the plan as it runs.
    if (m_views &&
        (m_views->MapViewMode() == kRoadRouteMode || m_views->MapViewMode() == kOneTripMapMode)) {
        m_views->SetMapViewMode(kNormalMapMode);
        RedrawMapView();
    }
    if (engine != nullptr)
        ResumeEngine(*engine);
    else
        StartRun();
}

// "BatchSimulated" 1 in the parameters file (or, when it has none, in "Config.ini") makes the
// run behave as a batch run.
void CTrevantorDoc::ReadBatchSimulated()
{
    int simulated = trv::GetProfileInt("Enviroment options", "BatchSimulated", -1, ParamsFilePath);
    if (simulated == -1)
        simulated = trv::GetProfileInt("Enviroment options", "BatchSimulated", 0,
                                       ProgramFile("Config.ini"));
    if (simulated == 1)
        SetBatchMode(true);
}

void CTrevantorDoc::PrepareWindowsForPlay()
{
    if (!m_views)
        return;
    if (!StraightLines())
        m_views->HideRoadEditor();
    m_views->ShowRoutingPages(!m_routingPagesMade);
    m_routingPagesMade = true;
    RUN_TRACE(2, "OnPlay", "Después del show window");
}

void CTrevantorDoc::PauseRunningEngine()
{
    OnPause();
    AccumulatedRunSeconds += Now() - LastResumeTime;
    RunSeconds = AccumulatedRunSeconds;
}

void CTrevantorDoc::ResumeEngine(CTrevantorEngine& engine)
{
    LastResumeTime = Now();
    if (!bDistancesComplete) {
        if (!PrepareNodesAndDistances(*this, false))
            return;
        ShowInfoPane(true);
    }
    engine.SetPaused(!engine.IsPaused());
    RUN_TRACE(2, "OnPlay", "A restablecer intercambios");
    engine.SetPopulationStopFlags(0);
    RUN_TRACE(2, "OnPlay", "Intercambios restablecidos");
    if (UserParameters().MaxNoChangesTime != -1)
        SetTimer(kTimerNoImprovementStop, kNoImprovementPeriodMs);
    RUN_TRACE(2, "OnPlay", "Salgo después de lo del timer");
}

void CTrevantorDoc::StartRun()
{
    if (!CheckIfDate(3, false) || pEngine.load() != nullptr)
        return;
    if (!LoadedSequence.empty())
        RUN_TRACE(2, "OnPlay",
                  "Se empieza a planificar partiendo de una solucion desde fichero %p %d",
                  static_cast<const void*>(LoadedSequence.data()),
                  static_cast<int>(LoadedSequence.size()));
    else
        RUN_TRACE(2, "OnPlay", "Se empieza a planificar desde cero sin una solucion desde fichero");
    ResetRunState();
    // The start's window pumps the events it shows: the commands wait until the start is over.
    if (m_views)
        m_views->EnableMainWindow(false);
    std::unique_ptr<CTrevantorEngine> engine = BuildEngine();
    if (!engine) {
        RUN_TRACE(1, "OnPlay",
                  "La funcion StartEngine no ha podido inicializar el motor genetico "
                  "pEngine=nullptr");
        if (m_views)
            m_views->EnableMainWindow(true);
        return;
    }
    engine->SetGenerationLimit(m_batchRunEnd.generationLimit);
    // A batch's running time is known from its start: a long one searches as long runs pay.
    if (const auto deadline = BatchRunDeadline())
        engine->SetKnownRunningSeconds(
            std::chrono::duration<double>(*deadline - m_batchRunEnd.searchStart).count());
    // A start that left the search less than a second ends with its first plan: a generation
    // begun now could outlast the running time. So does one whose first plan was cut short to
    // keep it: what is left was kept for the first population, and on such a plan one generation
    // can take minutes. A first plan cut at its own time limit leaves the rest to the search.
    const TConstructionEnd firstPlan = LastConstructionEnd();
    const bool firstPlanCut = firstPlan.cut == EConstructionCut::Deadline;
    if (const auto deadline = BatchRunDeadline();
        deadline && (firstPlanCut || *deadline - std::chrono::steady_clock::now() < kLeastSearch)) {
        m_batchRunEnd.startOverran = true;
        engine->SetPaused(true);
    }
    ReportFirstPlanCut(firstPlan, m_views);
    // The planner sees a loaded solution before the search changes it; a batch run without a
    // window has no planner to resume it.
    if (!LoadedSequence.empty() && (m_views || !BatchMode()))
        engine->SetPaused(true);
    HideDockedDialogs();
    // A run that goes on from an opened plan's sequence adds to the seconds that plan's search
    // took, as its [Info] keeps them; any other run's clock starts from zero.
    const bool goesOn = !LoadedSequence.empty();
    RunStartTime = LastResumeTime = Now();
    AccumulatedRunSeconds = RunSeconds = goesOn ? std::max(0, m_openedRun.solutionSeconds) : 0;
    LastChangeRunSeconds = goesOn ? std::max(0, m_openedRun.incumbentSeconds) : 0;
    m_incumbentCosts.clear();
    // The opened plan's run is over: a save writes the engine's incumbent, and none after it.
    m_openedRun = {};
    m_stoppedLists.reset();
    if (m_views)
        m_views->CreateInfoPane();
    CompleteStatistics();
    LoadStatisticsPosition();

    // The first plan's working tables are freed by now, but their pages stay resident until
    // given back, and the search's own growth would add to them past the first plan's peak.
    trv::ReleaseFreeMemory();
    EnterRunPhase(ERunPhase::Search);
    trv::SetCurrentStepEngine(engine.get());
    pEngine.store(engine.release());
    // Raised before the worker exists, so that a stop asked at once is never lost.
    bRunning.store(1);
    m_optimiserThread = std::thread(OptimiserThreadProc, this);
    SetModifiedFlag(true);
    SetAllTimers();
    if (m_views) {
        m_views->PrepareMapViewForRun();
        m_views->EnableMainWindow(true);
        m_views->ShowRunCategory(true);
    }
    RoutingClient().AdviseEvents();
    RUN_TRACE(2, "OnPlay", "Saliendo de la acción OnPlay.");
}

// The engine of the plan; built again while a restart was asked during its start (its start
// then gives none).
std::unique_ptr<CTrevantorEngine> CTrevantorDoc::BuildEngine()
{
    // With a running time the first plan ends in time for it, whatever the size of the plan.
    TConstructionDeadline construction;
    if (const auto deadline = BatchRunDeadline())
        construction = *deadline - FirstPlanReserve(*deadline - m_batchRunEnd.searchStart,
                                                    ModelContext().orders.GetSize());
    const CScopedConstructionDeadline scoped(construction);
    // A start from a saved sequence makes no first plan: nothing of an earlier one is reported.
    ResetConstructionEnd();
    // The window shows the start's steps while the main thread is busy with them.
    const std::unique_ptr<trv::Progress> wait =
        m_views ? m_views->OpenWaitDialog(Translate(RunPhaseKey(ERunPhase::Distances))) : nullptr;
    auto start = [this] {
        return StartEngine(*this, static_cast<int>(LoadedSequence.size()),
                           LoadedSequence.empty() ? nullptr : LoadedSequence.data());
    };
    std::unique_ptr<CTrevantorEngine> engine = start();
    while (bRestartEngine) {
        DestroyEngine(engine);
        bRestartEngine = 0;
        engine = start();
    }
    return engine;
}

void CTrevantorDoc::EnterRunPhase(ERunPhase phase)
{
    const auto now = std::chrono::steady_clock::now();
    m_runPhaseStarts[static_cast<std::size_t>(phase)] = now;
    std::string caption = Translate(RunPhaseKey(phase));
    if (const auto deadline = BatchRunDeadline(); deadline && phase == ERunPhase::Search)
        caption += trv::FormatC(
            " (%.0f s)",
            std::chrono::duration<double>(*deadline - m_batchRunEnd.searchStart).count());
    RUN_TRACE(2, "EnterRunPhase", "%s", caption.c_str());
    trv::Progress& progress = trv::GetProgress();
    progress.SetCaption(caption);
    progress.SetPosition(0, 0);
}

// ---- Pause --------------------------------------------------------------------------------------

void CTrevantorDoc::OnPause()
{
    RUN_TRACE(2, "OnPause", "Se realiza la acción OnPause");
    PauseResume();
}

bool CTrevantorDoc::PauseResume()
{
    CTrevantorEngine* engine = pEngine.load();
    if (engine == nullptr)
        return true;
    engine->SetPaused(!engine->IsPaused());
    if (!engine->IsPaused())
        return true;
    engine->SetPopulationStopFlags(1);
    // Waits for the running generation to end.
    engine->EnterGenerationStep();
    m_searchPausedAt = std::chrono::steady_clock::now();
    CheckValue();
    bRefreshPending = 1;
    OnRefreshCustomize();
    KillTimer(kTimerNoImprovementStop);
    engine->LeaveGenerationStep();
    return true;
}

void CTrevantorDoc::OnStop()
{
    RUN_TRACE(2, "OnStop", "Se realiza la acción OnStop");
    CTrevantorEngine* engine = pEngine.load();
    if (engine == nullptr)
        return;
    engine->SetPopulationStopFlags(1);
    // A stop leaves a paused search paused: resumed, it would run on while the plan is saved.
    if (!engine->IsPaused())
        PauseResume();
}

// ---- Stop ---------------------------------------------------------------------------------------

void CTrevantorDoc::OnStopStop()
{
    RUN_TRACE(2, "OnStopStop", "Se realiza la acción OnStopStop");
    if (bAskUser && Ask("SureStopStop", false) != trv::PromptAnswer::Yes)
        return;
    StopStop();
}

void CTrevantorDoc::StopStop()
{
    RUN_TRACE(2, "StopStop", "Se realiza la acción OnStopStop");
    StopAndSave();
    ResetRunPanels();
}

void CTrevantorDoc::ResetRunPanels()
{
    LoadedSequence.clear();
    if (m_views) {
        m_views->ShowRunCategory(pEngine.load() != nullptr);
        m_views->ResetStatusProgress();
        if (CDlgStatistics* statistics = m_views->StatisticsDialog())
            statistics->Hide();
    }
    RunStartTime = RunSeconds = LastChangeRunSeconds = 0;
}

bool CTrevantorDoc::StopAndSave()
{
    bool result = true;
    CTrevantorEngine* engine = pEngine.load();
    if (engine != nullptr && bAskUser) {
        engine->SetPopulationStopFlags(1);
        const trv::PromptAnswer answer = Ask("StopAndSave", true);
        if (answer == trv::PromptAnswer::Yes) {
            // The save reads the search's best plan: the search stands still while it is written,
            // and a paused one stays on the plan the planner paused on.
            if (!engine->IsPaused())
                PauseResume();
            SaveData(1);
        } else if (answer == trv::PromptAnswer::Cancel) {
            bAppExit = 0;
            result = false;
        }
    }
    // Also without a question: the timers and the web export must not outlive the engine.
    if (result && engine != nullptr)
        StopRunWork();
    if (bStatisticsCreated)
        SaveStatisticsPosition();
    if (result) {
        // The plan of the stop stays: a later save writes it and the map shows it.
        const TPlanRun stopped = engine != nullptr ? ReadStoppedRun(*engine) : TPlanRun{};
        const TPlanSnapshotPtr published = PlanSnapshot();
        StopEngine(false);
        if (engine != nullptr)
            KeepStoppedPlan(stopped, published);
        bOrdersAppendedRunning = 0;
    }
    return result;
}

// What runs beside the engine ends before it: timers, routes, the web export.
void CTrevantorDoc::StopRunWork()
{
    KillAllTimers();
    RoutingClient().KillAndReleaseEverything(CRouting::TIPO_AMBOS, true);
    bCalculatingDistances = 0;
    ModelContext().orders.ordersChanged = 0;
    if (pWebThread && pWebThread->joinable())
        pWebThread->join();
    if (m_planOutput)
        m_planOutput->join();
}

void CTrevantorDoc::StopEngine(bool releaseMatrices)
{
    CTrevantorEngine* engine = pEngine.load();
    m_ordersToReinsert.clear();
    if (m_optimiserThread.joinable()) {
        {
            const std::lock_guard<std::mutex> stopping(m_engineLifeLock);
            if (engine != nullptr)
                engine->SetPopulationStopFlags(1);
            bRunning.store(0);
            if (engine != nullptr)
                engine->Wake();
        }
        m_optimiserThread.join();
    } else if (engine != nullptr) {
        // An engine no worker ever ran.
        bRunning.store(0);
        m_planSnapshot.store(nullptr);
        std::unique_ptr<CTrevantorEngine> holder(pEngine.exchange(nullptr));
        DestroyEngine(holder);
    }
    pWebThread.reset();
    if (releaseMatrices)
        ReleaseDistanceMatrices();
}

void CTrevantorDoc::ResetRunState()
{
    if (CTrevantorEngine* engine = pEngine.load())
        engine->SetPaused(false);
    LastShownCost = 1e21f;
    bRefreshPending = 1;
    LastRefreshGeneration = -1000000;
    bRestartEngine = 0;
    LastDripGeneration = 0;
}

// ---- Values and the clock -----------------------------------------------------------------------

void CTrevantorDoc::CheckValue()
{
    CTrevantorEngine* engine = pEngine.load();
    if (engine == nullptr)
        return;
    const std::lock_guard<std::recursive_mutex> readers(engine->GetReadersLock());
    const float cost = engine->Incumbente("CTrevantorDoc::CheckValue", true, true)->GetCoste();
    if (cost == LastShownCost)
        return;
    LastShownCost = cost;
    if (!engine->IsPaused())
        LastChangeRunSeconds = RunSeconds;
    bRefreshPending = 1;
}

void CTrevantorDoc::UpdateRunSeconds()
{
    if (!IsPaused() && pEngine.load() != nullptr)
        RunSeconds = Now() - LastResumeTime + AccumulatedRunSeconds;
}

// ---- The planning date --------------------------------------------------------------------------

bool CTrevantorDoc::CheckIfDate(int mode, bool force)
{
    CModelContext& model = ModelContext();
    if (UserParameters().AskForDate == 0 && mode != 0 && mode != 3 &&
        !HasDate(model.planningDate)) {
        const COrders& orders = model.orders;
        if (orders.GetSize() > 0 && HasDate(orders[0]->plan.fromDay)) {
            set_SchedulingDate(orders[0]->plan.fromDay, model.planningPeriod);
        } else {
            CHeadlessDlgSetDate today;
            CDlgSetDate::TChoice choice;
            today.DoModal(CDlgSetDate::EMode::pickOnly, {}, choice);
            set_SchedulingDate(choice.date, model.planningPeriod);
            CFetchRecordSource definitions;
            LoadHourSpeeds(definitions);
        }
    }
    bool result = true;
    if (force || !HasDate(model.planningDate)) {
        // A document that may not put questions to the user (a test, an unattended run) takes
        // the headless answer even when it has windows.
        CDlgSetDate* window = m_views && bAskUser ? m_views->SetDateDialog() : nullptr;
        CHeadlessDlgSetDate headless;
        CDlgSetDate& dialog = window ? *window : headless;
        CDlgSetDate::TChoice choice{model.planningDate, model.planningPeriod};
        result = dialog.DoModal(CDlgSetDate::EMode::schedulingDate, Translate("SelectDateSchedule"),
                                choice);
        // Only a planner's answer is kept in the parameters file: an unattended run takes the
        // day for itself alone.
        if (result && window)
            StoreDateChoice(*this, CDlgSetDate::EMode::schedulingDate, choice);
        else if (result)
            set_SchedulingDate(choice.date, choice.periodDays);
    }
    const trv::OleDate& date = model.planningDate;
    // A cancelled choice leaves the parameters file as it was.
    if (result && HasDate(date)) {
        char stored[16];
        std::snprintf(stored, sizeof stored, "%02d%02d%04d", date.GetDay(), date.GetMonth(),
                      date.GetYear());
        trv::WriteProfileString("Dates", "SchedulingDate", stored, ParamsFilePath);
        RUN_TRACE(2, "CheckIfDate",
                  "Se ha seleccionado como fecha de planificación a %02d/%02d/%04d", date.GetDay(),
                  date.GetMonth(), date.GetYear());
    }
    return result;
}

// ---- The statistics window ----------------------------------------------------------------------

void CTrevantorDoc::CompleteStatistics()
{
    CDlgStatistics* statistics = m_views ? m_views->StatisticsDialog() : nullptr;
    if (bStatisticsCreated || statistics == nullptr)
        return;
    const std::string complete = trv::ToUpper(trv::GetProfileString(
        "Parameters", "CompleteStatistics", "Yes", ProgramFile("Config.ini")));
    statistics->Create(complete.starts_with('N') ? CDlgStatistics::kShortTemplate
                                                 : CDlgStatistics::kCompleteTemplate);
    bStatisticsCreated = 1;
}

void CTrevantorDoc::LoadStatisticsPosition()
{
    CDlgStatistics* statistics = m_views ? m_views->StatisticsDialog() : nullptr;
    if (!bStatisticsCreated || statistics == nullptr)
        return;
    const std::optional<std::vector<unsigned char>> file =
        ReadStatisticsPositionFile(ProgramFile("Pos.bin"));
    if (file) {
        const auto state = StatisticsStateOf(*file);
        if (state && statistics->LoadState(*state))
            return;
    }
    statistics->ResetLayout();
    statistics->Hide();
}

void CTrevantorDoc::SaveStatisticsPosition()
{
    CDlgStatistics* statistics = m_views ? m_views->StatisticsDialog() : nullptr;
    const bool withStatistics = bStatisticsCreated && statistics != nullptr;
    if (!withStatistics && !(m_views && m_views->InfoPanelExists()))
        return;
    const std::vector<unsigned char> state =
        withStatistics ? statistics->SaveState() : std::vector<unsigned char>();
    if (!WriteStatisticsPositionFile(ProgramFile("Pos.bin"), state))
        RUN_TRACE(1, "SaveStatisticsPosition", "No se ha podido escribir %s",
                  ProgramFile("Pos.bin").c_str());
}

// ---- The worker's messages and closing ----------------------------------------------------------

void CTrevantorDoc::OnEngineStarted()
{
    PublishPlanSnapshot();
    OnRefreshCustomize();
}

void CTrevantorDoc::CloseWindows()
{
    RUN_TRACE(2, "CloseWindows", "Entro en el CloseWindows");
    RedrawMapView();
    if (bAppExit) {
        RUN_TRACE(2, "CloseWindows", "CloseWindows: bAppExit");
        OnCloseDocument();
    } else if (m_newDocumentState == 0) {
        SetModifiedFlag(false);
        RunNewPlanCommand();
    }
    RUN_TRACE(2, "CloseWindows", "Salgo del CloseWindows");
}

bool CTrevantorDoc::SaveModified()
{
    if (!bRunning.load())
        return FrameworkSaveModified();
    bAppExit = 1;
    if (!StopAndSave()) {
        m_newDocumentState = 2;
        bAppExit = 0;
        return false;
    }
    if (m_newDocumentState != 0) {
        // The program closes once the worker has ended (CloseWindows).
        if (m_views)
            m_views->EnableMainWindow(false);
        return false;
    }
    // A new plan was asked for: CloseWindows makes it.
    bAppExit = 0;
    return false;
}

bool CTrevantorDoc::SaveModifiedBeforeReplace()
{
    if (!bRunning.load())
        return FrameworkSaveModified();
    // The stop question is the save question: no second one follows it.
    if (!StopAndSave())
        return false;
    ResetRunPanels();
    return true;
}

bool CTrevantorDoc::IsModified() const
{
    return (RunningTimeLimit < 0 || bAskUser) && m_bModified;
}

// ---- Operations of later work -------------------------------------------------------------------

void CTrevantorDoc::RunNewPlanCommand()
{
    RUN_TRACE(2, "RunNewPlanCommand", "Nuevo plan del programa pendiente");
    // The application's new-plan command, now that the search has ended.
    constexpr unsigned kNewPlanCommand = 57600;
    PostMainWindowCommand(kNewPlanCommand);
}

bool CTrevantorDoc::FrameworkSaveModified()
{
    if (!IsModified())
        return true;
    // Unattended, nobody answers: the plan is left as it is rather than written somewhere.
    const trv::PromptAnswer answer = trv::GetUserPrompt().AskQuestion(
        "SaveChangesQuestion", TranslateFormat("SaveChangesQuestion", m_title), true,
        trv::PromptAnswer::No);
    RUN_TRACE(2, "SaveModified", "Pregunta de guardado de %s: %d", m_title.c_str(),
              static_cast<int>(answer));
    if (answer == trv::PromptAnswer::Cancel)
        return false;
    if (answer == trv::PromptAnswer::No)
        return true;
    OnFileSave();
    // A save the planner cancelled, or one that failed, keeps the plan open.
    return !m_bModified;
}
