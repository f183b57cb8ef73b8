#pragma once

#include "containers/BoolTable.h"
#include "containers/SimpleList.h"
#include "containers/SmartArray.h"
#include "document/DocumentCommands.h"
#include "document/DocumentRunViews.h"
#include "document/PlanFiles.h"
#include "document/PlanSnapshot.h"
#include "document/TripInfoPicture.h"
#include "document/VehicleTracking.h"
#include "optimiser/LateOrders.h"
#include "optimiser/RunContext.h"
#include "params/StateColors.h"
#include "routing/Routing.h"

#include <QObject>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

class AssignmentChooser;
class CAdditionalMenuHandler;
class RoutePagesWindow;
class CDlgSMTPTextAndSubject;
class CBoolTable;
class CFetch;
class CIncumbentPlan;
class CLocatorMapGuide;
class CLorryDriver;
class COrder;
class CMailDeliveries;
struct TMailContent;
class CModelNavigation;
class CQueuedDispatcher;
class CRoutingMapAndGuide;
class CTrevantorEngine;
class CWebExportThread;
class DocumentViews;
class MailClient;
class PlanSelection;
class ReportOutputs;
class TimerService;
struct COrderConfirm;
struct COrdersTripInfo;
struct TRouteExport;

// A leg of the incumbent that still lacks its road distance: five 32-bit words.
struct TDistanceNodeRecord
{
    std::int32_t originNode = -1;
    std::int32_t destinationNode = -1;
    std::int32_t matrixClass = -1;
    float roadKm = 0.0f;
    std::int32_t roadMinutes = 0;
};

// The one open plan: the state of an optimisation run, the command target of every planning
// command and the run context of the engine. The orders, resources, warehouses, matrices and
// the node list are program-wide; the document resets, refreshes and saves them. Windows attach
// through DocumentViews; without them (batch runs, tests) the document runs headless.
class CTrevantorDoc : public QObject, public IRunContext, public CRouteEvents
{
    Q_OBJECT

  public:
    // What a command does and, when it has rules beyond the table's, how its state is set.
    struct TCommandHandler
    {
        std::function<void(unsigned id)> run;
        std::function<void(TCommandUi& ui)> update;
    };

    // `views` (owned by the caller, alive while the document lives) may be null.
    explicit CTrevantorDoc(DocumentViews* views = nullptr);
    ~CTrevantorDoc() override;
    CTrevantorDoc(const CTrevantorDoc&) = delete;
    CTrevantorDoc& operator=(const CTrevantorDoc&) = delete;

    // Starts a new, empty plan: the program-wide collections emptied in place, the run state
    // and clock reset, the parameters loaded again. The document becomes g_pDoc.
    bool OnNewDocument();
    void SetModifiedFlag(bool modified) { m_bModified = modified; }
    const std::string& GetTitle() const { return m_title; }
    DocumentViews* Views() const { return m_views; }
    // The shell attaches its frame once the frame exists, and detaches it before it goes.
    void SetViews(DocumentViews* views) { m_views = views; }
    // The colours by state of the plan views, [Colors] of the configuration file as read with
    // the plan's parameters; the legend edits them and stores them back.
    TStateColors& UserColors() { return m_userColors; }

    // ---- Commands ----------------------------------------------------------------------------
    // Gives a command of the table its handler (for a range, any id of it).
    void SetCommandHandler(unsigned id, TCommandHandler handler);
    // Runs the command's handler; false (traced) when the id has none.
    bool OnCmdMsg(unsigned id);
    // The command's state: disabled without a handler, else its rules and its handler's own.
    TCommandUi UpdateCommandUi(unsigned id) const;

    // ---- The road database of the planning day ----------------------------------------------
    // Asks the next new plan to load the day's road database (a non-empty marker).
    void SetRoadDatabaseMarker(const std::string& marker) { m_roadDatabaseMarker = marker; }
    const std::string& RoadDatabaseMarker() const { return m_roadDatabaseMarker; }
    CRoutingMapAndGuide& RoutingClient() { return *m_routing; }

    // ---- The run's state, as the run control and its tests read it --------------------------
    std::int64_t GetRunStartTime() const { return RunStartTime; }
    std::int64_t GetRunSeconds() const { return RunSeconds; }
    std::int64_t GetAccumulatedRunSeconds() const { return AccumulatedRunSeconds; }
    std::int64_t GetLastResumeTime() const { return LastResumeTime; }
    std::int64_t GetLastChangeRunSeconds() const { return LastChangeRunSeconds; }
    bool IsRunning() const { return bRunning.load() != 0; }
    bool AsksUser() const { return bAskUser != 0; }
    bool IsRefreshPending() const { return bRefreshPending != 0; }
    // The next refresh pass fills the windows even when the best cost has not changed.
    void ForceRefresh() { bRefreshPending = 1; }
    int GetLastRefreshGeneration() const { return LastRefreshGeneration; }
    // The running search's generation, -1 without a run: lets windows count generations
    // without reaching into the engine.
    int EngineGeneration() const;
    float GetLastShownCost() const { return LastShownCost; }
    int GetRunningTimeLimit() const { return RunningTimeLimit; }
    int GetTimerBusyCount() const { return iHayUnTimerCorriendo; }
    bool AreDistancesComplete() const { return bDistancesComplete != 0; }
    int GetLoadedSequenceCount() const { return static_cast<int>(LoadedSequence.size()); }
    const std::string& GetWorkingFolder() const { return WorkingFolder; }
    int GetMatrixMethod() const { return MatrixMethod; }
    void SetBatchMode(bool batch);

    // ---- The published plan (PublishedPlan.cpp) ---------------------------------------------
    // What windows, reports and services read of the plan, never the running search: the last
    // snapshot published; null before the first and once the engine is gone.
    TPlanSnapshotPtr PlanSnapshot() const { return m_planSnapshot.load(); }
    // The published plan, one published first when there is none yet (the windows' thread).
    TPlanSnapshotPtr CurrentPlanSnapshot();
    // Reads the incumbent into a new snapshot and publishes it; false without an engine.
    bool PublishPlanSnapshot();
    // The incumbent of now read as a plan, not published: what an output writes while the search
    // goes on. Null without an engine. Any thread.
    TPlanSnapshotPtr IncumbentPlanSnapshot();
    // Publishes a plan read elsewhere (a saved plan's) as the next generation.
    void PublishPlanSnapshot(std::shared_ptr<TPlanSnapshot> snapshot);
    // While one is open on the thread that opened it, every output of a save (results,
    // saturation, stop points) reads one plan: the incumbent published once when the first asks.
    // A detail-decoded plan is large, and a decoding per output kept several alive at once.
    class CSavePlanScope
    {
      public:
        explicit CSavePlanScope(CTrevantorDoc& document);
        ~CSavePlanScope();
        CSavePlanScope(const CSavePlanScope&) = delete;
        CSavePlanScope& operator=(const CSavePlanScope&) = delete;

      private:
        CTrevantorDoc& m_document;
        bool m_outermost = false;
    };
    // True when the stop-point output is to be written now. A save writes it once, whichever of
    // its results and its plan file asks first: both would write the same rows of the save's one
    // plan, and with thousands of orders a writing is long. Outside a save, always.
    bool ClaimSaveStopPoints();
    // Publishes the plan opened from a file as it was saved, without a run: an engine built from
    // the saved sequence and held still. False, with the reason, when it cannot start or its best
    // plan is not the saved sequence.
    bool PublishOpenedPlan(std::string& problem);
    // One output of `kind` for the planning date from a plan published now; false without one.
    bool GeneratePlanOutput(int kind);
    // The same output written on a thread of its own, the windows going on meanwhile; one that
    // fixes the services on their pairs ("LockOrdersToResourcesOnReportGenerate") changes the
    // plan and is written at once. False (nothing written) without an engine. One at a time: an
    // earlier one is waited for first.
    bool StartPlanOutput(int kind);
    // An output StartPlanOutput began is still being written.
    bool IsPlanOutputRunning();
    // The running search's local-search passes so far; 0 without a search.
    int LocalSearchPasses() const;
    // Takes the item (a pair's separator or an order's item) out of the running search's genes
    // and renumbers the rest; nothing without a search.
    void RemoveSearchItem(unsigned short item);
    // The last order of the list (just appended) joins the running search's genes, before the
    // partition items; nothing without a search. The next replay puts it at its cheapest place.
    void InsertSearchOrderItem();
    // One new pair's item joins the running search's genes at its row, as the resources import
    // adds pairs; nothing without a search.
    void InsertSearchPairItem(int row);
    // The planning nodes checked against the plan's places as the check-nodes command does,
    // without its message; CheckTodayNodes's status.
    int CheckPlanNodes();
    // The stop of the published plan nearest to a point (map units); `row` -1 for any pair.
    TSnapshotNearest NearestPlanStop(double x, double y, double& maxDistance, int row = -1) const;
    // The deactivated order nearest to a point; -1 without one.
    int NearestDeactivatedOrder(double x, double y) const;
    // The orders of the pair's trips, each once, in visiting order.
    std::vector<int> PairPlanOrders(int row) const;
    // The point of the pair's tracked route where its vehicle is at the clock's minute; -1
    // without a route.
    int TrackedPoint(int row) const;
    // Where the pair's vehicle should be now along the road to its next stop, worked out over
    // the published plan and kept for the map's icon. A reference minute below 1 is none.
    void CalcVehicleTracking(int row, int referenceMinute);
    // The tracked vehicles by pair row; rows never tracked are missing or empty.
    const std::vector<TVehicleTrack>& VehicleTracks() const { return m_vehicleTracks; }
    void SetVehicleTrack(int row, TVehicleTrack track);
    // What the trip information window shows of the pair's trip in the published plan, in the
    // picture the problem settings choose; none outside the plan.
    std::optional<TTripInfoContent> PublishedTripInfo(int row, int trip);
    // The late-order proposals for placing `order`, read from the incumbent while the search is
    // held (`bringIn`: after trying the order at its cheapest place in a copy). False when the
    // incumbent does not serve the order.
    bool ProposePlaceOfOrder(int order, bool bringIn, CLateOrdersList& records);

    // ---- The plan a stop leaves (StoppedPlan.cpp) --------------------------------------------
    // After Stop the plan stays the document's until a run starts or the plan is replaced: a
    // save writes its sequence and [Info], and the windows show its last published plan. A
    // change of the order or pair lists since the stop drops it. False when there is none.
    bool HasStoppedPlan();

    // ---- Run control (RunControl.cpp) --------------------------------------------------------
    // Play: pauses a running optimiser, resumes a paused one, or starts a run.
    void OnPlay();
    // Enabled with a pair; ticked while running; "BTPlay" with no engine or a paused one.
    TCommandUi OnUpdatePlay() const;
    void OnPause();
    // Toggles the pause; a pause waits for the running generation and refreshes the views.
    bool PauseResume();
    // The pause of the timers' limits (running time, no improvement).
    void OnStop();
    void OnStopStop();
    // Stop with the save question, then the run's panels reset.
    void StopStop();
    // False only when the person cancelled: the run then goes on.
    bool StopAndSave();
    // Ends the worker and waits until it has destroyed the engine.
    void StopEngine(bool releaseMatrices);
    void ResetRunState();
    // False when the person cancelled the date choice.
    bool CheckIfDate(int mode, bool force);
    // The incumbent's cost compared with the one last shown: a change asks for a refresh.
    void CheckValue();
    void CompleteStatistics();
    // The statistics window's place from "Pos.bin"; a file of another kind resets it.
    void LoadStatisticsPosition();
    void SaveStatisticsPosition();
    void OnEngineStarted();
    // After the worker ended: a close or a new plan asked for during the run is completed.
    void CloseWindows();
    // Asked before the plan is closed or replaced; during a run it stops the run first.
    bool SaveModified();
    // Asked before another plan replaces this one (open, new, a recent plan): during a run the
    // question Close asks (stop, saving first?) and the stop, then the run's panels reset;
    // without a run the save question. False when the planner cancelled: the plan and its run
    // stay as they were.
    bool SaveModifiedBeforeReplace();
    bool IsModified() const;
    void OnRouteView();
    TCommandUi OnUpdateRouteView() const;
    // The status pass's clock: the running time of a running engine brought up to now.
    void UpdateRunSeconds();
    // The dialog of orders that cannot be served asks for the engine to be built again.
    void RequestEngineRestart() { bRestartEngine = 1; }
    void SetAskUser(bool ask) { bAskUser = ask ? 1 : 0; }
    // Seconds since 1970; tests fix it.
    void SetClock(std::function<std::int64_t()> clock) { m_clock = std::move(clock); }
    // The sequence stored with an opened plan: the first gene of the next run.
    void SetLoadedSequence(std::vector<unsigned short> items) { LoadedSequence = std::move(items); }
    bool IsPaused() const;
    bool HasOptimiserThread() const { return m_optimiserThread.joinable(); }
    bool IsAppExiting() const { return bAppExit != 0; }
    // The shell's new-plan state: 0 while its new-plan command runs, 1 once a plan was made,
    // 2 after a stop asked by a close was cancelled.
    int GetNewDocumentState() const { return m_newDocumentState; }
    void SetNewDocumentState(int state) { m_newDocumentState = state; }
    bool AreExtraLorriesDeactivated() const { return bExtraLorriesDeactivated != 0; }

    // ---- Refresh of views, panels and grids (Refresh.cpp) -------------------------------------
    // The refresh pass: statistics, map view and info panel from the incumbent, then real
    // distances for its new nodes. Both arguments are ignored.
    void OnRefreshCustomize(int = 0, int = 0);
    // Grid bits: 1 orders, 2 resources, 4 warehouses, 8 rejections; 0x10, 0x20, 0x40 rebuild
    // the columns of the orders, resources and warehouses grids.
    void RefreshGrids(unsigned bits, bool refreshWizard);
    // After a switch between daily and multi-day planning: the info panel (with an engine), the
    // shown entity grids and the rejections grid take the columns of the new horizon.
    void RefreshForHorizonSwitch();
    // Before the columns page opens: the info panel's layout (with an engine) and the shown
    // orders' and resources' grids' widths go into the column settings.
    void StoreColumnLayouts();
    // After the columns page stored its layouts: the grids of `bits` (RefreshGrids) and, with an
    // engine, the info panel take them.
    void ShowColumnLayouts(unsigned bits);
    // The map view's rectangle joined with the visible info panel's.
    TWindowRect GetWorkArea() const;
    void CloseRejectionsGrid();
    void HideDockedDialogs();
    // Fixes the first fixable order of the pair at `vehicle` (-1: of every pair) and stores
    // each stop's planned start as its order's expected time.
    void GuardaHoraInicialPedidos(int vehicle);
    void CalculaYPintaTracking();
    // False when the map view could not redraw.
    bool RedrawMapView();
    void SetWizardSteps(int resourcesStep, int ordersStep)
    {
        WizardResourcesStep = resourcesStep;
        WizardOrdersStep = ordersStep;
    }

    // ---- Timers and the web export (DocumentTimers.cpp) ----------------------------------------
    // The timers' service; tests install a manual one. Ticks reach OnTimer.
    void SetTimerService(std::unique_ptr<TimerService> timers);
    TimerService& Timers() const { return *m_timers; }
    void SetReportOutputs(std::unique_ptr<ReportOutputs> reports);
    ReportOutputs& Reports() const { return *m_reports; }
    // One tick: deferred while long work holds the timers or the web export runs, else its work.
    void OnTimer(unsigned id);
    // Long work defers the timers in pairs: TRUE adds one, FALSE takes one away.
    void PauseAllTimers(bool pause);
    bool NoImprovementLimitReached() const;
    // The status pass as soon as the loop is idle, with the views redrawn.
    void RefreshSoon();
    bool IsWebExportRunning() const;
    float GetSaturationLastCost() const { return SaturationLastCost; }
    float GetSaturationChangePercent() const { return SaturationChangePercent; }
    void SetRunningTimeLimit(int minutes) { RunningTimeLimit = minutes; }
    void SetSecondsGap(int seconds) { SecondsGap = seconds; }
    void SetBatchSaveName(const std::string& name) { BatchSaveName = name; }
    void SetPendingOrders(const std::vector<int>& orders);

    // ---- Changes to a running plan (RunningPlan.cpp) ------------------------------------------
    // After an edit that keeps the genes' item set: the derived data again when `recompute`
    // (`resource` goes to the rejections' pass), the engine told under the step lock, the
    // products list refilled, the plan modified and a refresh asked. Virtual: run tests record it.
    virtual void UpdateEngineData(bool recompute, int resource, int revalue);
    // After a change that needs the optimiser's data rebuilt: `RestartEngine(append, quiet)`,
    // then the orders the engine lacks put at their cheapest places. Non-zero when the rebuild
    // succeeded; a failed one stops the run once every step-lock level is released.
    int RePlay(bool append, bool quiet);
    // One drip step (timer 543): the first pending order joins the running search at its
    // cheapest place, at most once every 200 generations.
    virtual void Goteo();
    // Writes the assignment into the order; without a trip, a running search gets the order at
    // its cheapest place (or, when it cannot be planned, on no vehicle) as its best gene.
    void AssignOrderToResource(int order, int row, const std::string& truckCode,
                               const std::string& trailerCode, const std::string& driverCode,
                               int trip, int subtrip, bool fixed);
    // The driver text for giving `order` (-1 none) to the pair at `row`: empty unless the
    // vehicle is a sweeper or the pair has no driver; with `reuse` the order's sweeper driver,
    // else the planner's choice.
    void ChooseDriverForVehicle(int row, std::string& driverText, int order, bool reuse);
    // Stops the engine (releasing the matrices when asked) as soon as no step-lock level is held:
    // a stop inside the lock would wait for a worker that waits for the lock. Work that fails
    // inside the lock asks for it.
    void RequestDeferredStop(bool releaseMatrices);
    bool IsDeferredStopPending() const { return m_deferredStop.pending; }
    // Whether an assignment is running: no refresh or orders import may run inside it.
    bool IsAssigning() const { return iNoquieroQueRefresque != 0; }

    // ---- Manual assignment (ManualAssignment.cpp, ScheduleAssignment.cpp) ----------------------
    // The planner fixes what the search found, or takes it back, for one order, a trip, the
    // selected orders, a pair or the whole schedule, while the search goes on. The selection is
    // the info panel's; the target comes from the assignment chooser. Each command changes the
    // plan under the step lock and brings the engine up to date; released orders go back to
    // the search right behind their pair.
    void OnAssignOrder();
    void OnDeassignOrder();
    void OnAssignTrip();
    void OnUnassignTrip();
    // A trip (`isTrip`: the focused one), or the given orders as one trip, or the selected
    // orders, to the pair the planner chooses.
    void AssignOrderOrTrip(bool isTrip, const std::vector<int>* orders = nullptr);
    void UnassignOrderOrTrip(bool isTrip);
    // Moves `order` to the pair at `row` in front of the published plan's stop `stop`, counted
    // over all the pair's trips (past the last: into a new trip after it), as a drop on the
    // orders list does: the stops walked are fixed where they stand, the orders behind make
    // room. False when the move is refused (or the planner declines it).
    bool MoveOrder(int order, int row, int stop);
    // The published plan's stop of the pair at `row` that serves `order`, counted over all its
    // trips; -1 when the pair does not serve it.
    int PlanStopOfOrder(int row, int order) const;
    // Writes one trip's orders to the pair: trip `tripNumber`, each order a sub-trip of its own
    // (when the number is above 0), its stops numbered from 0; `keepTripVehicles` keeps the
    // vehicles the trip information carries.
    void AssignTrip(int row, const std::string& truck, const std::string& trailer,
                    const std::string& driver, int tripNumber, bool fixed,
                    const COrdersTripInfo& tripOrders, bool keepTripVehicles);
    void AssignOrderToRow(int order, int row);
    // Every trip of the pair at `row`, numbered from 1, to `target` (-1: the pair itself, its
    // trip vehicles kept); to another pair the two exchange their trips. `done` 0 lets a
    // fictitious pair decode the plan again first (the result is then 1); else it is `done`.
    int AssignAllTrips(int row, int target, bool fixed, int done);
    // The external commands' form: fixed while the assign-and-close commands run.
    int AssignAllTrips(int row, int target);
    // Clears the orders of the pair's trips and adds them to `list`: every one (and its real
    // state) when `all`, else those neither served nor loaded in reality.
    void UnassignAllTrips(int row, std::vector<int>& list, bool all);
    void UnassignAllTripsMessage(int row);
    // `row` -1: the selected pair.
    void FreezeUnfreezeResource(bool freeze, int row);
    // The pair's trips (`trip` < 0: all) prefixed on it, order by order not yet assigned.
    void SetAllOrdersAsPreferent(int row, int trip);
    void SetAllOrdersLiberadas(int row);
    void SetAllOrdersLiberadasDelDia(int row);
    // `row` < 0: every pair.
    void PrefijarServicios(int row, int trip);
    // Every pair's first trip fixed as its trip 1; `closeTrip` closes it at its last order.
    void AsignarPrimerViajeTodosRecursos(bool closeTrip);
    void OnAssignSchedule();
    void OnUnassignSchedule();
    void OnAssignAllTrips();
    void OnUnassignAllTrips();
    void OnFreezeResource();
    void OnUnfreezeResource();
    void OnFreezeSchedule();
    void OnFixVehicleOrders();
    void OnLiberarPreasignado();
    void OnLiberarDiaPreasignado();
    // Raised while the assign-and-close commands run: the trips they assign are fixed.
    void SetCloseTrips(bool close) { bCloseTrips = close ? 1 : 0; }

    // ---- Operations of later work, traced until it lands ----------------------------------
    virtual void ProcessRealTimeConfirmations();
    virtual void RunFleetServiceCommand();
    virtual void SetAllTimers();
    virtual void KillAllTimers();
    virtual void SetTimer(unsigned id, int milliseconds);
    virtual void KillTimer(unsigned id);
    // The shell's new-plan command, run again once the worker ended.
    virtual void RunNewPlanCommand();
    // The framework's own question before a plan that does not run is closed.
    virtual bool FrameworkSaveModified();

    // ---- Finishing a run (SaveAtStop.cpp) ----------------------------------------------------
    // Saves the plan and produces the outputs the finish options (or, with a running-time limit
    // and no questions, the automatic choice) ask for, then runs the after-save applications.
    // `noPause` 1 (the stop, the running-time end) never pauses the engine. 1 when it ran to the
    // end, 0 when the planner cancelled the options.
    virtual bool SaveData(int noPause);
    // The additional applications marked to run after a save, before a run, before a load.
    void CheckExtraActionsAfterSave();
    void CheckExtraActionsBeforeStart();
    virtual void CheckExtraActionsBeforeLoad();
    // Uploads the trips to the fleet service and writes the navigation devices' files, the
    // search held still meanwhile.
    void OnGPS();
    // The shell's handler of the additional applications (owned by the caller, alive while the
    // document lives); null puts back the stand-in that starts the application alone.
    void SetAdditionalMenuHandler(CAdditionalMenuHandler* handler);

    // ---- Backup copies (Backups.cpp) ---------------------------------------------------------
    // The plan as a zip at `path`, the document's path name, title and modified flag untouched:
    // backups and mailed copies. False (traced, nothing shown) when it could not be written.
    bool SaveCopyTo(const std::string& path);
    // Shifts the copies one slot older, the fifth dropped, and writes the newest as slot 1;
    // nothing when "BackupTime" is -1.
    virtual void GenerateBackupCopy();
    // Opens the copy of slot 1 to 5 into the document; false when there is none or it failed.
    bool LoadBackupCopy(int slot);
    // The menu entry of a slot: its copy's text, enabled only with a copy and no engine.
    TCommandUi OnUpdateBackupCopy(int slot) const;
    // "Copias de Seguridad/" of the user's state folder's "Trevantor/".
    static std::string BackupFolder();
    // Tells the planner that the slot holds no copy yet, and when copies are made.
    static void TellNoBackupCopy(int slot);
    // The copies of slot 1 to 5 of the company, full paths in name order.
    static std::vector<std::string> BackupSlotFiles(int slot);

    // ---- Clean close (CleanClose.cpp) --------------------------------------------------------
    // At start-up: 1 when the previous run closed in order (or this is the first), 0 when it did
    // not, -1 when it did not and the planner loaded the last backup. Marks this run "KO".
    int CheckPreviousClose();
    // The number of newest (slot 1) copies, the last one's file name in `name`.
    int CheckLastBackUp(std::string& name) const;
    // Marks the run as closed in order.
    void GeneraMarcaCierreCorrecto();
    // Closes the plan: windows' layouts stored, the plan's files in the per-process folder
    // removed, the close marked clean, the frame closed.
    virtual void OnCloseDocument();
    // ---- Activation, rejections, planning rules and fixed times (OrderActivation.cpp,
    // TripSearch.cpp, ResourceRules.cpp, FixedTimes.cpp, PlanRuleCommands.cpp)
    // ---------------------
    void OnActivateOrder();
    void OnDeactivateOrder();
    // `deactivate` 1 takes the orders out of the plan, 0 brings them back; `order` -1 means the
    // info panel's selection. Refused as a whole when the planner refuses one of several orders.
    void ActivateDeactivateOrder(int deactivate, int order);
    // Every order of the pair's trips in the incumbent deactivated by the planner.
    void DeactivateAllOrders(int row);
    // The selected order rejected by the planner for the pairs chosen.
    void OnRejectedwithtruck();
    // Shows the rejections grid, or closes it (asking whether to keep the edited rejections).
    void OnShowallRejections();
    void OnOrderoptions();
    // The customers of the selected order and of the one before it in its trip become
    // non-combinable by a rule the planner draws.
    void OnNoCombineCustomers();
    // Finds a whole trip for the pair at `row` (-1: the selected pair) and assigns it; the row
    // used, -1 when there was none. Nothing found leaves the plan and the search as they were.
    int FindTripMessage(int row);
    void OnActivateResource();
    void OnDeactivateResource();
    // `row` -1 means the selected pair.
    void ActivateDeactivateResource(int deactivate, int row);
    // Takes every order scheduled on a real pair out of the plan for a second optimisation.
    void OnDeactivateScheduledOrders();
    void OnDelAllowedDrivers();
    void OnDelNonAllowedDrivers();
    void OnDelAllowedResources();
    void OnDelNonAllowedResources();
    // Empties one list of the selected order: 0 allowed drivers, 1 non-allowed drivers,
    // 2 allowed resources, 3 non-allowed resources.
    void DelAllowedAndNonAllowedInfo(int kind);
    void OnSetResourceStartingDay();
    void OnFreeFixedTimes();
    void OnFreeFixedTimeAll();
    // The fixed load and delivery times of the orders of the pair's trips become free.
    void FreeFixedTimeVehicle(int row);
    void OnRespectServiceDates();
    void OnRespectAllowedAndPreferents();
    void OnAssignAndCloseSchedule();
    void OnAssignAndCloseAllTrips();
    void OnResourcesOptionsTab();
    void OnTruckoptions();
    // Pin the focused order to the day and times the incumbent loads (or serves) it at.
    void OnLoadTimes();
    TCommandUi OnUpdateLoadTimes() const;
    void OnOrderTimes();
    TCommandUi OnUpdateOrderTimes() const;
    // Raised while the assign-and-close commands run: their trips are assigned closed.
    bool IsClosingTrips() const { return bCloseTrips != 0; }
    const trv::OleDate& GetResourceStartingDate() const { return ResourceStartingDate; }

    // ---- External commands, custom outputs and real-time load (ExternalCommands.cpp,
    // CustomOutputs.cpp) ---------------------------------------------------------------------
    // A command a web-service client posted, run as its ribbon button runs it: the timers
    // paused, the search held between generations, Play and Stop after the locks. The record
    // leaves the pending list and is deleted afterwards, also when it was refused.
    void ProcessCommand(unsigned id, struct TExternalCommandRecord* record);
    // Releases trip `trip` of pair row `row` (-1: of every pair; trip 0 then the first trips
    // that meet their load limits) to the operation: marked exported, fixed on its pair, written
    // through the result outputs and, with the fleet service, uploaded.
    void CustomOutputTrip(int row, int trip);
    void OnCustomOutputFirstTripAllVehicles();
    // The trip of the focused order row of the info panel.
    void OnCustomOutputTrip();
    void OnGenerateCustomOutput();
    // The selected pair's trailer forgets its real-time load.
    void OnDeleteRealLoad();
    // What every vehicle already carries, read through the company's real-time load definition
    // with the filter the planner gives.
    void OnRealTimeLoad();

  private:
    void RegisterCustomOutputCommands();

  public:
    // ---- Batch runs (BatchRun.cpp) ------------------------------------------------------------
    // Timer 1934's work: date and period, the imports, Play; the running time ends the run.
    void StartBatchProcess();
    // The day "Batch.ini" plans, from the clock's today; invalid when its "DATE" is no date.
    trv::OleDate GetBatchDate() const;
    int GetBatchSchedulingPeriod() const;
    std::string GetBatchSolutionName() const;
    bool BatchIniExists() const;
    // Headless, the host stands in for the main window: commands posted to it (57602 closes the
    // program) reach `sink` on the main thread, after the work that posted them.
    void SetMainWindowCommandSink(std::function<void(unsigned id)> sink)
    {
        m_mainWindowSink = std::move(sink);
    }
    // What a batch run ends with: 0, or why it could not start (TBatchExitCode).
    int GetBatchExitCode() const { return m_batchExitCode; }
    // What the exit code's reason leaves open ("Orders.ord: line 3: ..."); empty when nothing.
    const std::string& GetBatchExitDetail() const { return m_batchExitDetail; }
    // The batch run's end beyond the whole minutes of `RunningTimeLimit`: the exact running time
    // of a decimal word 4, or a generation count; and when its search ran.
    struct TBatchRunEnd
    {
        // -1: the whole minutes of the limit.
        int runningTimeMs = -1;
        // 0: no generation limit.
        int generationLimit = 0;
        // From the play to the stop: the running time counts from searchStart, the start of the
        // engine included.
        std::chrono::steady_clock::time_point searchStart;
        std::chrono::steady_clock::time_point searchEnd;
        // When the running time's stop was asked: searchEnd less this is the wait for the search.
        std::chrono::steady_clock::time_point stopAsked;
        // The start took the whole running time: the plan is the first plan.
        bool startOverran = false;
    };
    const TBatchRunEnd& GetBatchRunEnd() const { return m_batchRunEnd; }
    // When the batch's running time ends, counted from the search's start; none without a
    // running time or before the start.
    std::optional<std::chrono::steady_clock::time_point> BatchRunDeadline() const;
    // When the run last entered each of its steps (unset for a step it has not entered).
    using TRunPhaseStarts = std::array<std::chrono::steady_clock::time_point, kRunPhaseCount>;
    const TRunPhaseStarts& GetRunPhaseStarts() const { return m_runPhaseStarts; }
    // The run ends by itself (a running time of a minute or more, or a generation count): the
    // end saves without questions.
    bool RunEndsByItself() const
    {
        return RunningTimeLimit >= 1 || m_batchRunEnd.generationLimit > 0;
    }

    // ---- Plan files (PlanFiles.cpp, PlanContainer.cpp, PlanningDate.cpp) ----------------------
    // The component files of the plan under `base`: 0 when every component was written or read,
    // 1 when any failed (traced). Saving never stops early.
    int SaveSolutionFiles(const std::string& base);
    int LoadSolutionFiles(const std::string& base);
    // False when a class matrix could not be read (named in the open's problem).
    bool LoadDistanceFiles(const std::string& base);
    // Why the last open failed, naming the member at fault; empty after one that succeeded.
    const std::string& OpenProblem() const { return m_openProblem; }
    // Why the last save of the plan failed, "<path>: <cause>"; empty after one that succeeded.
    const std::string& SaveProblem() const { return m_saveProblem; }
    // Loads the plan at `path` into an emptied document, or stores it there; a zip for an "opt"
    // extension, else components beside the path. False, shown to the planner, when it failed:
    // a failed store leaves the previous plan untouched.
    bool Serialize(const std::string& path, bool loading);
    // The writes of a save: 0, or 1 with `cause` (when given) saying why.
    int GrabaUnSoloArchivoZIP(const std::string& path, std::string* cause = nullptr);
    int CargaUnSoloArchivoZIP(const std::string& path);
    int GrabaMultiplesArchivos(const std::string& path, std::string* cause = nullptr);
    int CargaMultiplesArchivos(const std::string& path);
    // The framework's save and open of a path: Serialize, then the modified flag cleared on
    // success.
    bool OnSaveDocument(const std::string& path);
    bool OnOpenDocument(const std::string& path);
    void OnFileSave();
    // Virtual: the running-time end's tests record it.
    virtual void OnFileSaveAs();
    void OnFileOpen();
    void OnFileSaveSch();
    void OnBDOpen();
    void OnSetdate();
    // The one way the planning day changes.
    void set_SchedulingDate(const trv::OleDate& date, int period);
    // The period the date dialogs and reports start from: the stored start and end when both
    // are set (not 0), else tomorrow at the current time for both. The start is written first.
    void GetSchedulingPeriodDates(trv::OleDate& start, trv::OleDate& end) const;
    // Set by the date dialogs and the custom reports; 0 is not set.
    void SetSchedulingPeriodDates(const trv::OleDate& start, const trv::OleDate& end);
    // The chosen plan path, empty when cancelled.
    std::string ChoosePlanFile(bool open);
    const std::string& GetPathName() const { return m_pathName; }
    void SetPathName(const std::string& path);
    // A new plan has no file yet: the next Save asks for one.
    void ClearPathName() { m_pathName.clear(); }
    const std::string& GetSolutionName() const { return SolutionName; }
    // The opened plan's own parameters file (the per-process "Trevantor.ini"); empty when the
    // plan was not loaded from a plan file.
    const std::string& PlanParametersCopy() const { return m_planParametersCopy; }
    bool IsSequenceLoaded() const { return m_sequenceLoaded; }
    // Set by an open and kept: the orders' import leaves the non-combinable matrices to it.
    bool IsLoadingPlan() const { return m_loadingPlan; }
    // A new plan is not one read from a file.
    void ClearLoadingPlan() { m_loadingPlan = false; }
    const std::vector<unsigned short>& GetLoadedSequence() const { return LoadedSequence; }
    const std::string& GetPlanOrdersFile() const { return m_planOrdersFile; }
    const std::string& GetPlanResourcesFile() const { return m_planResourcesFile; }
    TRoadDistanceSums& RoadDistanceSums() { return m_roadDistanceSums; }
    TPlanFileLinks& PlanFileLinks() { return m_planFileLinks; }
    // Takes the engine a run's start made as the document's running engine.
    void AttachEngine(std::unique_ptr<CTrevantorEngine> engine);

    // ---- Imports and exports of orders and resources (Imports.cpp, Exports.cpp) -------------
    // What an import answers when another holds the document: neither success nor failure; the
    // caller traces it and a timer's pull tries again at its next tick.
    static constexpr int kImportBusy = -1;
    // The orders of source `mode` (1 plan files, 2 external, 3 the company's, 4 the database)
    // into the plan, a running engine kept in step. `confirm` asks before replacing orders;
    // `imported` (may be null) receives 1 when the import ran. 0 when declined or failed.
    int OrdersGeneralImport(int mode, const std::string& file, const trv::OleDate& date,
                            CSmartStringArray& errors, bool beforeLoad, int* imported, bool confirm,
                            CTrevantorEngine* engine, bool append, const std::string& filter);
    // The same for resources; `received` (may be null) counts the pairs the import removed.
    int ResourcesGeneralImport(int mode, const std::string& file, const trv::OleDate& date,
                               CSmartStringArray& errors, int* received, int* imported,
                               bool confirm, CTrevantorEngine* engine, bool append,
                               const std::string& filter);
    // The import, the rejections, the run brought up to date and the grids refreshed: 1 on
    // success, 0 when the import failed, kImportBusy while another import runs.
    int SelectOrders(int mode, const std::string& file, bool noSplit, const trv::OleDate& date,
                     CSmartStringArray& errors, bool showErrors, bool showLoaded, bool append,
                     const std::string& filter);
    int SelectResources(int mode, const std::string& file, bool noSplit, const trv::OleDate& date,
                        CSmartStringArray& errors, bool showErrors, bool showLoaded,
                        const std::string& filter, bool append);
    // The drivers of the import commands: questions, the planning date, the file choice.
    // False when an orders file could not be read.
    bool PedidosImportar(int mode, bool append, bool askDate, const std::string& filter);
    void RecursosImportar(int mode, bool append);
    // True when the company's definition of orders (or resources) reads no file; `extension`
    // receives the one its file dialog proposes.
    bool CheckCustomerSource(bool orders, std::string& extension);
    void OrdersLoadReport();
    void OnPedidosSeleccionar();
    void OnPedidosSeleccionarSinFecha();
    void OnPedidosImportar();
    void OnPedidosImportarSinFecha();
    void OnOrdersAppend();
    void PedidosAppendImportar(const std::string& file);
    void OnAllAppendImportar();
    void OnResourcesSeleccionar();
    void OnResourcesImport();
    void OnResourcesAppend();
    void OnResourcesAppendImportar();
    void OnPedidosSalvar();
    void OnResourcesSalvar();
    const std::string& GetOrdersFileName() const { return OrdersFileName; }
    const std::string& GetResourcesFileName() const { return ResourcesFileName; }
    bool AreOrdersAppendedRunning() const { return bOrdersAppendedRunning != 0; }

    // ---- Real distances, view, route and grid commands (RealDistances.cpp, ViewCommands.cpp,
    // DockedTiling.cpp) ------------------------------------------------------------------------
    // The incumbent's legs whose road distance is not known yet, both directions, appended to
    // PendingDistanceNodes; their count.
    int sacarNodosIncumbente();
    // Queues one leg in the class of its origin's matrix; false (nothing queued) when the leg is
    // known already or its origin has no matrix row.
    bool QueueDistanceLeg(int originNode, int destinationNode);
    // Sends the next batch (at most 200 legs) of PendingDistanceNodes to the routing provider;
    // false when nothing was sent.
    bool calcularDistanciasReales();
    // A ready batch (`code` < 0, `itinerary` the provider's, valid during the call) or the code
    // of an isolated node (`code` >= 0: leg code / 2 of the batch, its origin when bit 0 is set).
    void ActualizaDistancias(const TItinerary* itinerary, int code);
    const CSimpleList<TDistanceNodeRecord>& GetPendingDistanceNodes() const
    {
        return PendingDistanceNodes;
    }
    int GetSentDistanceCount() const { return m_sentDistanceNodes; }
    bool IsCalculatingDistances() const { return bCalculatingDistances != 0; }
    // The provider's route message and its pending-route flags (both end a pass of batches).
    void OnRouteMessage(int wParam, std::intptr_t lParam) override;
    void ClearPendingRoutes(bool both) override;
    // Releases and builds the nodes and distances again; a straight-line plan forgets its known
    // legs and sums first. A failed build stops the search.
    void OnCalculateDistances();
    TCommandUi OnUpdateCalculateDistances() const;
    void OnHideDeactivated();
    void OnHideNotWorking();
    void OnHideRepeatedDrivers();
    void OnShowDetail();
    void OnPrintDlgInfo();
    void OnShowAllTrips();
    void OnShowOneTrip();
    // The road route of the pair's trip `entry` (-1: all its trips) through the route pages,
    // drawn on the map, or collected into `exportTo` (the routes report). The pages' result, 1
    // when there was nothing to route.
    int OnShowRoute(int row, int entry, TRouteExport* exportTo = nullptr);
    void OnRouting();
    void OnGridOrders();
    void OnGridTrucks();
    void OnGridWarehouses();
    TCommandUi OnUpdateGridWarehouses() const;
    void OnSearchAddress();
    // After a zone changed: the engine values every gene again and the views are refreshed.
    void FuerzaRefresco();
    // Lays out DockedDialogs in `area`: the last one shown at the bottom right.
    void TileDockedDialogs(const TWindowRect& area);
    // ---- Tool commands and the requirement fields (ToolCommands.cpp) ---------------------------
    void OnShowTripInfo();
    void OnStatistics();
    void OnReport();
    // Writes the custom output of pair row `vehicle` (-1 every pair) and tells its file.
    void GenerateCustomOutput(int vehicle);
    // Checks the day's nodes and says so; disabled without orders and pairs or while distances
    // or tracking are being calculated.
    void OnChecknodes();
    TCommandUi OnUpdateChecknodes() const;
    void OnLanguage();
    // "Restart it now?": Yes closes the program as its Exit does and starts it again.
    void AskToRestart();
    // The user parameters; during a run the search waits under the step lock while it is open.
    void OnSetparametersDialog();
    void OnMenufileConfigfile();
    void OnMenufileDatafile();
    void OnSearch();
    void OnOpenwizard();
    void OnEnviromentOptions();
    void OnLegend();
    // 33338 the default page, 33339 the first column page, 33340 the one after it.
    void OnEnviromentOptionsColumnsDialog(unsigned id);
    // The requirements wizard, then the plan's definitions and the values of the present orders
    // and pairs brought into line with the new requirement list.
    void OnRequirementsWizard();
    int GetWizardOrdersStep() const { return WizardOrdersStep; }
    int GetWizardResourcesStep() const { return WizardResourcesStep; }
    bool IsWizardOpen() const { return m_wizardOpen; }
    // The output the reports' menu selected, used by the custom output.
    void SetSelectedOutputIndex(int index) { m_selectedOutputIndex = index; }
    int SelectedOutputIndex() const { return m_selectedOutputIndex; }

    // ---- IRunContext -------------------------------------------------------------------------
    trv::OleDate PlanningDate() const override;
    bool DripMode() const override { return bOneByOne != 0; }
    std::vector<int> PendingElements() const override;
    int ThreadCount() const override { return m_threadCount; }
    std::uint64_t Seed() const override { return HeadlessRunContext::kStartSeed; }
    bool BatchMode() const override;
    CTrevantorEngine* Engine() const override { return pEngine.load(); }
    CFetch* CalculatedOrderFields() const override { return m_calculatedOrderFields.get(); }
    void EnterRunPhase(ERunPhase phase) override;

    bool RestartRequested() const override { return bRestartEngine != 0; }
    bool RestartInProgress() const override { return bEngineRebuilding != 0; }
    void SetRestartInProgress(bool inProgress) override
    {
        bEngineRebuilding = inProgress;
        // The published plan names pairs and orders the rebuilt engine may no longer have.
        if (inProgress)
            m_planSnapshot.store(nullptr);
    }

    bool NodeCheckFailed() const override { return m_nodeCheckFailed; }
    void SetNodeCheckFailed(bool failed) override { m_nodeCheckFailed = failed; }
    bool UnattendedMail() const override;
    bool MayMailErrors() const override;
    void SetMayMailErrors(bool may) override;
    void MailError(const std::string& text) override;

    void ShowLocatorPane(bool show) override;
    // The status bar and the info panel get the distances line (DistancesReport.h).
    void ShowDistancesUsed() override;
    void ShowInfoPane(bool show) override;
    void ClearPendingRoutes() override;
    void PauseTimers(bool pause) override;

    CRouting* RoutingProvider() override;
    bool RoutingProviderReady() const override;
    int RoutingServerMode() const override { return iRoutingServerMode; }
    std::vector<TRoutingFailure> RoutingFailures() const override { return {}; }

    CLocator* Locator() override;
    bool LocatorMode() const override { return true; }
    int RoutingMethod() const override { return MatrixMethod; }
    CNodeCheckUi* NodeCheckUi() override;
    bool ConfirmWarnings(const std::string& titleKey, const std::string& heading,
                         const std::vector<std::string>& lines) override;

  private:
    // Construction's steps.
    void BuildVariableCatalogue();
    void CreateLocator();
    void ReadRunSettings();
    void ResetRunStateValues();
    void LoadDefinitionLists();
    void RegisterFileTypes();
    void ReadMatrixMethod();
    void OpenCalculatedFields();
    void CloseCalculatedFields();
    void InstallModelHooks();

    // The plan files' steps.
    bool LoadSequence(const std::string& path);
    // Keeps the first reason an open fails for; traced.
    void NoteOpenProblem(const std::string& problem);
    // The members read against each other; false (noted) when they disagree.
    bool PlanMembersAgree(const std::string& base);
    static std::string DayRoadDatabase(const trv::OleDate& date);
    bool StorePlan(const std::string& path);
    bool LoadPlan(const std::string& path);
    // The run of a plan read with its gene, paused on that gene, and its cost as the last shown.
    void StartLoadedPlan();
    void CheckFleetService();

    // A new plan's steps.
    void ReadThreadCount();
    void ResetRunClock();
    void EmptyPlanCollections();
    void LoadPlanParameters();
    void OpenRoadData();
    void LoadDayRoadDatabase();
    void ResetLocator();

    // The imports' steps.
    void RegisterImportCommands();
    // How many orders or pairs an import read, in the status bar (`key` formats the count).
    void ReportReadCount(const char* key, int count);
    // The planner's append of orders (PedidosImportar appending): the imports take only orders
    // new to the plan, count the orders of the source it held already, and put the orders added
    // into the running search at their cheapest places, as a hand assignment does.
    struct TOrdersAppend
    {
        bool active = false;
        int added = 0;
        int existing = 0;
    };
    TOrdersAppend m_ordersAppend;
    void ClearOrderNodeReferences(bool warehouses);
    void ClearResourceNodeReferences();
    void InsertNewOrderItems(CTrevantorEngine& engine, int pairCount, bool replaced,
                             int partitionsBefore);
    void InsertNewPairItems(CTrevantorEngine& engine, int oldCount, int received, bool replaced);
    TPlanFileLinks ImportPlanFileLinks(TPlanFileLinks links);

    // Run control's steps.
    friend int OptimiserThreadProc(CTrevantorDoc* document);
    void RegisterRunCommands();
    // The plan files run the document's own date check, run and grid refresh.
    void InstallPlanFileLinks();
    void RegisterFileCommands();
    std::int64_t Now() const { return m_clock(); }
    void ReadBatchSimulated();
    void PrepareWindowsForPlay();
    void PauseRunningEngine();
    void ResumeEngine(CTrevantorEngine& engine);
    void StartRun();
    std::unique_ptr<CTrevantorEngine> BuildEngine();
    void StopRunWork();
    // After a stop: the run's ribbon category, status progress and statistics window go, and
    // the run's clock is zero.
    void ResetRunPanels();

    // Finishing's steps.
    void RegisterFinishCommands();
    void RunExtraActions(const char* moment, const char* questionKey, bool mayAsk, bool traced);
    void UploadTripsToFleetService();

    // Refresh's steps.
    void RefreshPass();
    void DeactivateExtraLorriesWhenIdle();
    void FillStatisticsDialog(CTrevantorEngine& engine);
    void RefreshViews(CTrevantorEngine& engine);
    void StartRealDistancesForNewNodes();

    // The timers' work.
    void RunTimerWork(unsigned id);
    void DeferTimer(unsigned id, int milliseconds);
    void RestoreDeferredPeriod(unsigned id);
    void ArmSaturationTimer();
    void OnDripTimer();
    void OnBackupTimer();
    void OnStatusTimer();
    void ShowStatusTotals();
    void OnSaturationTimer();
    void OnNoImprovementTimer();
    void OnPullOrdersTimer();
    void OnWebExportTimer();
    void OnFleetPollTimer();
    void OnRealTimeClockTimer();
    void OnRunningTimeStartTimer();
    void OnRunningTimeLimitTimer();
    int RemainingRunningTimeMs();
    void PostMainWindowCommand(unsigned id);

    // The batch run's steps.
    void OnBatchTimer();
    void EndBatch(int exitCode, const std::string& detail = {});
    trv::OleDate Today() const;

    // The planner's rules' steps.
    void RegisterPlanRuleCommands();
    // The orders the command concerns: `order` when not -1, else the info panel's selection.
    std::vector<int> OrdersOfCommand(int order) const;
    // The pair `row`, or the selected one for -1; -1 when there is none.
    int PairOfCommand(int row) const;
    // One attempt of the trip search; true when it assigned a trip to the pair.
    bool SearchTrip(CTrevantorEngine& engine, int row, bool requireFill);
    // Writes a trip's orders to the pair as manual assignment does, numbered `tripNumber`.
    void AssignTripToPair(int row, const std::vector<int>& orders, int tripNumber);

    // The stopped plan's steps.
    struct TStoppedLists
    {
        std::vector<const COrder*> orders;
        std::vector<const CLorryDriver*> pairs;
    };
    // The lists as they stand now.
    static TStoppedLists CurrentLists();
    // What a stop keeps of the engine before it goes: the search held between generations, the
    // plan published and its run read together.
    TPlanRun ReadStoppedRun(CTrevantorEngine& engine);
    // After the engine went: the run read at the stop and the plan last published stay.
    void KeepStoppedPlan(TPlanRun run, TPlanSnapshotPtr published);
    // Drops the stopped plan when the lists it was read from have changed; true while one stands.
    bool CheckStoppedPlan();
    void DropStoppedPlan();

    // The running plan's steps.
    void ReinsertMissingOrders(CTrevantorEngine& engine, const std::vector<unsigned short>& from);
    // `items` without the items of the orders that joined the search since the last replay;
    // the record is emptied.
    void DropOrdersToReinsert(std::vector<unsigned short>& items);
    void CarryOutDeferredStop();
    // The engine update of a hand assignment that changed one order alone (`previousRow` the
    // pair it could go to before): that order's rejections and its picture in the engine, the
    // genes re-evaluated before the next generation. False when the change reaches further:
    // the full update is then needed.
    bool UpdateEngineDataForOrder(int order, int previousRow);
    // What every engine update ends with: the published plan, the products list, the modified
    // flag and a refresh.
    void FinishEngineUpdate();

    // Manual assignment's steps.
    void RegisterManualAssignmentCommands();
    void RegisterScheduleAssignmentCommands();
    // The info panel's selection; null without windows.
    PlanSelection* Selection() const;
    int SelectedPairRow() const;
    bool CanAssignOrders() const;
    bool CanUnassignOrders() const;
    bool IsTripFocused() const;
    // The chooser and the checks of AssignOrderOrTrip; true when something was assigned.
    bool AssignSelection(const CIncumbentPlan& plan, bool isTrip, const std::vector<int>* given);
    int ProposedTripNumber(const CIncumbentPlan& plan, int pair,
                           const std::vector<int>& tripOrders);
    // Real distances' and the view commands' steps.
    void RegisterViewCommands();
    CBoolTable& KnownLegTable(int matrixClass);
    bool IsKnownLeg(const TDistanceNodeRecord& leg) const;
    // queued holds the legs this pass already offered, origin << 32 | destination.
    void OfferLegBothWays(int node, int other, std::unordered_set<std::uint64_t>& queued);
    int StoreBatchDistances(const TItinerary& itinerary);
    void GiveUpIsolatedNode(int code);
    void RescaleUnknownLegs();
    void ToggleGrid(TGridKind grid);
    TCommandUi OnUpdateRouteCommand() const;
    RoutePagesWindow* PreparedRoutingPages();

    // ---- Members, in the order the run's operations read them ---------------------------------
    CSimpleList<TDistanceNodeRecord> PendingDistanceNodes;
    std::string BatchSaveName;
    int RunningTimeLimit = 0;
    int bCalculatingDistances = 0;
    int bCalculatingTracking = 0;
    int bDistancesComplete = 1;
    std::unique_ptr<CWebExportThread> pWebThread;
    int iHayUnTimerCorriendo = 0;
    float SaturationChangePercent = 0;
    float SaturationLastCost = -1;
    std::unique_ptr<CLocatorMapGuide> pLocator;
    int bOneByOne = 0;
    CSmartIntArray PendingOrders;
    // The engine's generation at the last drip feed; 64 bits, so the difference never wraps.
    std::int64_t LastDripGeneration = 0;
    int MatrixMethod = 3;
    int iRoutingServerMode = 0;
    int bRestartEngine = 0;
    int bAskUser = 1;
    // Owned; created on the main thread, destroyed by the worker after its loop.
    std::atomic<CTrevantorEngine*> pEngine{nullptr};
    std::atomic<TPlanSnapshotPtr> m_planSnapshot;
    std::atomic<std::int64_t> m_snapshotGeneration{0};
    // On the thread of an open save, its plan, published at the first call; else null.
    TPlanSnapshotPtr SavePlanSnapshot();
    // The open save's plan (CSavePlanScope): read and written on m_savePlanThread only.
    std::atomic<std::thread::id> m_savePlanThread{};
    TPlanSnapshotPtr m_savePlan;
    // The open save has written (or tried) its stop points.
    bool m_saveStopPointsWritten = false;
    std::vector<TVehicleTrack> m_vehicleTracks; // by pair row
    int bEngineRebuilding = 0;
    std::vector<unsigned short> LoadedSequence;
    std::int64_t RunStartTime = 0;
    std::int64_t RunSeconds = 0;
    std::int64_t AccumulatedRunSeconds = 0;
    std::int64_t LastResumeTime = 0;
    std::int64_t LastChangeRunSeconds = 0;
    std::atomic<int> bRunning{0};
    int bStatisticsCreated = 0;
    int bRefreshPending = 1;
    int LastRefreshGeneration = -1000000;
    int GenerationsGap = 0;
    int SecondsGap = 0;
    float LastShownCost = 1e21f;
    int bAppExit = 0;
    std::string SolutionName;
    std::string WorkingFolder;
    int bExtraLorriesDeactivated = 0;
    int WizardResourcesStep = -1;
    int WizardOrdersStep = -1;
    int iNoquieroQueRefresque = 0;
    int OrderImportMode = 0;
    std::string OrderImportFile;
    int ResourceImportMode = 0;
    std::string ResourceImportFile;
    std::string ResourceImportFilter;
    std::string OrdersFileName;
    std::string ResourcesFileName;
    int bOrdersAppendedRunning = 0;
    // Set when the document is made; the first import of orders or resources clears it.
    int bFirstImport = 1;
    CSmartPtrArray<CBoolTable> BoolTables;
    // Manual assignment: the assign-and-close flag and the trip number last proposed.
    int bCloseTrips = 0;
    int m_lastProposedTrip = 0;
    std::vector<TGridKind> DockedDialogs;
    // The starting day's date dialog writes it.
    trv::OleDate ResourceStartingDate;

    // ---- The document's own wiring -----------------------------------------------------------
    DocumentViews* m_views;
    TStateColors m_userColors;
    std::unique_ptr<CQueuedDispatcher> m_dispatcher;
    // What the document installed in the program, undone in reverse when it goes, also after a
    // construction that stopped part-way.
    class CUndoList
    {
      public:
        CUndoList() = default;
        CUndoList(const CUndoList&) = delete;
        CUndoList& operator=(const CUndoList&) = delete;
        ~CUndoList();
        void Add(std::function<void()> undo) { m_steps.push_back(std::move(undo)); }

      private:
        std::vector<std::function<void()>> m_steps;
    };
    std::unique_ptr<CModelNavigation> m_navigation;
    std::unique_ptr<CRoutingMapAndGuide> m_routing;
    std::unique_ptr<CFetch> m_calculatedOrderFields;
    std::unique_ptr<CFetch> m_calculatedResourceFields;
    std::vector<TCommandHandler> m_handlers;
    std::string m_roadDatabaseMarker;
    // The road data folder "NodeGraphPath" named when the road data were last opened.
    std::string m_configuredRoadFolder;
    std::string m_title;
    int m_threadCount = 1;
    bool m_nodeCheckFailed = false;
    bool m_bModified = false;
    // The plan files' state.
    std::string m_pathName;
    std::string m_planOrdersFile;
    std::string m_planResourcesFile;
    bool m_sequenceLoaded = false;
    // The opened plan's last run, which a save without an engine writes back until a run
    // starts: opening and saving keeps the plan.
    TPlanRun m_openedRun;
    // The lists a stopped plan (m_openedRun and the published plan kept at a stop) was read
    // from; none without a stopped plan.
    std::optional<TStoppedLists> m_stoppedLists;
    std::string m_planParametersCopy;
    std::string m_openProblem;
    std::string m_saveProblem;
    // The plan's parameters file was read as one (a batch run refuses to plan on defaults).
    bool m_planParametersRead = true;
    bool m_loadingPlan = false;
    trv::OleDate m_periodStart{0.0};
    trv::OleDate m_periodEnd{0.0};
    TRoadDistanceSums m_roadDistanceSums;
    TPlanFileLinks m_planFileLinks = StandInPlanFileLinks();
    CUndoList m_installations;

    // ---- The tool commands' own state -----------------------------------------------------------
    void RegisterToolCommands();
    void ToggleToolWindow(TDocumentWindow window);
    bool m_wizardOpen = false;
    int m_selectedOutputIndex = 0;

    // ---- The run's own wiring ----------------------------------------------------------------
    std::function<std::int64_t()> m_clock;
    std::thread m_optimiserThread;
    // Held while the stop touches the engine; the worker takes it before destroying it.
    std::mutex m_engineLifeLock;
    // Calls posted by the worker find the document only while it lives.
    std::shared_ptr<CTrevantorDoc*> m_alive;
    std::vector<float> m_incumbentCosts;
    int m_newDocumentState = 1;
    bool m_routingPagesMade = false;
    struct TDeferredStop
    {
        bool pending = false;
        bool releaseMatrices = false;
    };
    TDeferredStop m_deferredStop;
    // Orders that joined the running search since the last replay, where the engine put them:
    // the replay takes them out of the working sequence to insert them at their cheapest places.
    // Held by identity, so removals and renumbering in between do not confuse them.
    std::vector<const COrder*> m_ordersToReinsert;
    // Legs of PendingDistanceNodes already sent to the provider.
    int m_sentDistanceNodes = 0;
    bool m_searchAddressMade = false;

    // ---- The timers' own wiring --------------------------------------------------------------
    std::unique_ptr<TimerService> m_timers;
    std::unique_ptr<ReportOutputs> m_reports;
    // The output StartPlanOutput writes; declared after the outputs it writes through, so it is
    // joined before they go.
    std::unique_ptr<CWebExportThread> m_planOutput;

    // Deferred timers' own periods, given back when their tick runs.
    std::map<unsigned, int> m_deferredPeriods;
    bool m_realTimeNoticePending = true;

    // ---- Finishing's own wiring --------------------------------------------------------------
    std::unique_ptr<CAdditionalMenuHandler> m_standInMenuHandler;
    CAdditionalMenuHandler* m_menuHandler = nullptr;
    std::function<void(unsigned id)> m_mainWindowSink;
    int m_batchExitCode = 0;
    std::string m_batchExitDetail;
    // Why the last orders' import failed, as the import said it first.
    std::string m_ordersImportProblem;
    TBatchRunEnd m_batchRunEnd;
    TRunPhaseStarts m_runPhaseStarts{};
    // When a pause last held the search still.
    std::chrono::steady_clock::time_point m_searchPausedAt;

    // ---- Fleet-service confirmations and mail (FleetConfirmations.cpp, ResultMails.cpp) ------
  public:
    // The day's order states from the fleet service written into the running plan; nothing
    // without an engine or a usable fleet-service account. A failed request changes nothing
    // unless the variant processing is chosen.
    void CheckFleetConfirmations();
    // Served stops closed (with the stops before them), orders under way marked, cancelled
    // orders taken off their pair and rejected for it, lateness mailed to the customer.
    void ProcesaConfirmadosWebFleet(const CSmartPtrArray<COrderConfirm>& confirmations);
    // The variant: orders under way fixed where they stand, confirmations kept as windows.
    void ProcesaEstadosWebFleet(const CSmartPtrArray<COrderConfirm>& confirmations);
    // Type 1 non-located orders, 2 orders no pair can serve, 3 the plan with the planner's
    // subject and text, 4 error report, 5 the caller's subject and body, 6 also the caller's
    // recipients. Mails go to the configured receiver and copies (never to the built-in
    // placeholder). Composed here and delivered by a mail thread of its own, after the mails
    // kept in the company's outbox; one that fails is kept there. `wait` returns once that
    // thread ended. The plan's mail tells the planner whether it was sent. Always 0.
    int SendMail(int type, bool toCustomer, bool wait, const std::string& subject = {},
                 const std::string& body = {}, const std::string& recipients = {});
    void OnSaveAndEmail();
    // The shell's maker of mail clients; without one every delivery fails, traced.
    void SetMailClientFactory(std::function<std::unique_ptr<MailClient>()> factory);
    // The subject-and-text dialog of the plan's mail (owned by the caller, alive while the
    // document lives); without one that mail is not sent.
    void SetMailTextDialog(CDlgSMTPTextAndSubject* dialog) { m_mailTextDialog = dialog; }
    // Sends the mails kept in the company's outbox, on a mail thread.
    void SendKeptMails();
    // The mail clients not yet delivered.
    int GetSmtpClientCount() const;
    // Returns once every mail started so far was delivered or failed.
    void WaitForMails();

  private:
    void RegisterMailCommands();
    // Composes a mail with the mail settings of now.
    std::function<std::unique_ptr<MailClient>(const TMailContent&)> MailComposer() const;
    std::function<std::unique_ptr<MailClient>()> m_mailClientFactory;
    CDlgSMTPTextAndSubject* m_mailTextDialog = nullptr;
    // Declared last, so destroyed first: it waits for the mail threads still delivering.
    std::unique_ptr<CMailDeliveries> m_mailDeliveries;
};

// The optimiser's worker: runs the engine's loop until the run stops, then destroys the engine.
int OptimiserThreadProc(CTrevantorDoc* document);

// The one open plan: set by OnNewDocument, cleared when that document is destroyed; the timers,
// threads and services reach the document through it. Tests may clear it.
inline std::atomic<CTrevantorDoc*> g_pDoc{nullptr};
