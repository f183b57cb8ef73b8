/*
 * Checks the plan document's timers: which ones get armed, how long they are put off, and what
 * each does when it fires. Most tests drive a hand-moved timer service in which FireNow runs one
 * timer at once, Advance lets time pass and DueIn tells the milliseconds left. The wall clock
 * `now` is a separate value that tests move themselves, so a check that measures elapsed seconds
 * needs both. Timers are known by bare ids, such as 175 for the backup copy and 134 for the status
 * refresh. A test that starts an engine ends its run with StopQuietly.
 */
#include "KLV/AppGlobals.h"
#include "RunDocumentFixture.h"
#include "document/SaturationIndex.h"
#include "document/TimerService.h"
#include "document/WebExport.h"
#include "model/ModelContext.h"
#include "optimiser/PlanState.h"
#include "optimiser/PlanningProblem.h"
#include "params/Parameters.h"
#include "platform/Profile.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <condition_variable>
#include <ctime>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// Has to end inside [Enviroment options] and with a line break, because WriteTimerConfig appends
// keys such as BackupTime straight behind it.
constexpr const char* kAlgorithm =
    "[Algoritmo Genetico]\nPoblacion=12\nCalculosPorGeneracion=6\nPrioridad=0\n"
    "[Enviroment options]\nShow Rejected=NO\n";

using Armings = std::vector<std::pair<unsigned, int>>;

// Records the outputs; a closed gate holds the web export inside its output until opened.
class RecordingReports : public ReportOutputs
{
  public:
    // Notes the kind before it waits, so WaitForOutput can see an export that the gate is still
    // holding. The wait gives up the mutex, which is what lets SetOpen and WaitForOutput in
    // meanwhile. With the gate closed this call does not return until SetOpen(true).
    bool Generate(int kind, const trv::OleDate&, const std::string&, const TPlanSnapshot&) override
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_kinds.push_back(kind);
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
        return true;
    }
    // Only counts the call and does not pass through the gate, so a closed gate holds up Generate
    // but not the saturation files.
    bool WriteSaturationIndexFiles() override
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        ++m_saturationFiles;
        return true;
    }
    void SetOpen(bool open)
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_open = open;
        // Generate and WaitForOutput sleep on the same condition variable with different
        // predicates, so both must be woken; notify_one could pick the wrong one.
        m_changed.notify_all();
    }
    // Waits until an output was asked for; its kinds.
    std::vector<int> WaitForOutput()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        // After 10 seconds without an output the wait gives up and an empty list is returned, so
        // the caller's comparison fails instead of the test hanging.
        m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return !m_kinds.empty(); });
        return m_kinds;
    }
    int SaturationFiles()
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        return m_saturationFiles;
    }

  private:
    // Guards the gate, the kinds and the count, which the export's thread and the test's thread
    // both touch.
    std::mutex m_lock;
    std::condition_variable m_changed;
    // Open from the start, so tests that don't care about the gate are not held up.
    bool m_open = true;
    std::vector<int> m_kinds;
    int m_saturationFiles = 0;
};

} // namespace

// ---- The services -------------------------------------------------------------------------------

TEST(TimerServiceTest, ManualTimersFireInTimeOrderAndFollowKillsAndRearmsFromTheirTicks)
{
    CManualTimerService timers;
    std::vector<std::pair<std::int64_t, unsigned>> ticks;
    // The handler changes the timers from inside their own ticks. Killing 2 must leave it with its
    // single tick at 150, and re-arming 3 at 200 with 250 must count from that tick: 200 + 250 =
    // 450, then 700.
    timers.SetHandler([&](unsigned id) {
        ticks.emplace_back(timers.NowMs(), id);
        if (id == 2)
            timers.KillTimer(2); // a one-shot
        if (id == 3)
            timers.SetTimer(3, 250); // re-armed with another period
    });
    timers.SetTimer(1, 100);
    timers.SetTimer(2, 150);
    timers.SetTimer(3, 200);
    // Eight ticks: five of timer 1 (100 to 500), one of timer 2 and two of timer 3. The tick due
    // exactly at 500 is included, and at 200, where two are due, timer 1 comes before timer 3.
    EXPECT_EQ(timers.Advance(500), 8);
    const std::vector<std::pair<std::int64_t, unsigned>> expected{
        {100, 1}, {150, 2}, {200, 1}, {200, 3}, {300, 1}, {400, 1}, {450, 3}, {500, 1}};
    EXPECT_EQ(ticks, expected);
    EXPECT_EQ(timers.DueIn(3), 700 - 500);
    EXPECT_FALSE(timers.IsArmed(2));
}

TEST(TimerServiceTest, QtTimersFireOnTheEventLoopUntilKilled)
{
    // Qt timers need an application object and a running event loop, so it is made before the
    // service.
    trv::test::EnsureCoreApplication();
    CQtTimerService timers;
    int ticks = 0;
    timers.SetHandler([&](unsigned id) {
        EXPECT_EQ(id, 134u);
        if (++ticks == 3)
            timers.KillTimer(id);
    });
    timers.SetTimer(134, 1);
    QElapsedTimer waited;
    waited.start();
    // The timers fire only while events are processed. The 5000 ms bound ends the loop if a tick
    // never comes, and the count below then fails.
    while (ticks < 3 && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(timers.IsArmed(134));
}

// ---- Dispatch -----------------------------------------------------------------------------------

class DocumentTimersTest : public RunDocumentTest
{
  protected:
    // `more` goes on in [Enviroment options]; it may open sections of its own.
    void WriteTimerConfig(const std::string& more) { WriteConfig(std::string(kAlgorithm) + more); }
    void WriteSaturationFile(const std::string& text)
    {
        // The alias is set first because the file lies in the company's own folder and carries its
        // name. It is program-wide, so a test that goes through several cases has to clear it
        // again. The profile cache is dropped so that the new text is what gets read.
        trv::SetCompanyAlias("acme");
        folder.Write("acme/Configuration/acme_IS.ini", text);
        trv::ClearProfileCache();
    }
    // A run that searches: started on a stored sequence, then resumed.
    std::unique_ptr<RecordingRunDocument> StartRunning()
    {
        auto document = StartPaused();
        // OnPlay toggles: the run starts paused, so the first call resumes it and the next one
        // pauses it.
        document->OnPlay();
        return document;
    }
};

TEST_F(DocumentTimersTest, BusyTimersComeBack100MsLaterWithTheirOwnPeriod)
{
    auto document = Open();
    document->SetTimer(175, 300000);
    // Pauses are counted. Two are taken here, so after one release the timer is still put off by
    // another 100 ms; only at zero does its tick do its work and return to the 300000 ms period.
    document->PauseAllTimers(true);
    document->PauseAllTimers(true);
    timers->FireNow(175);
    EXPECT_EQ(timers->DueIn(175), 100);
    document->PauseAllTimers(false);
    EXPECT_EQ(timers->Advance(100), 1);
    EXPECT_EQ(timers->DueIn(175), 100) << "one pause is still held";
    document->PauseAllTimers(false);
    document->PauseAllTimers(false); // unpaired: the counter stays at zero
    EXPECT_EQ(document->GetTimerBusyCount(), 0);
    timers->Advance(100);
    EXPECT_EQ(document->Count("GenerateBackupCopy"), 0) << "no engine, no copy";
    EXPECT_EQ(timers->DueIn(175), 300000) << "the backup's own period after its tick";
}

TEST_F(DocumentTimersTest, ALiveWebExportDefersTimersBy10SecondsAndTheStopJoinsIt)
{
    auto document = StartRunning();
    // The run's start reads the parameters again.
    UserParameters().MinutosRefrescoWeb = 2;
    auto owned = std::make_unique<RecordingReports>();
    // Ownership goes to the document; the plain pointer is kept to work the gate and may be used
    // only while the document holds the outputs.
    RecordingReports* reports = owned.get();
    document->SetReportOutputs(std::move(owned));
    reports->SetOpen(false);
    timers->FireNow(141);
    EXPECT_EQ(reports->WaitForOutput(), std::vector<int>{ReportOutputs::kWebOutput});
    // The export's timer is re-armed while its output is still held: 2 minutes of
    // MinutosRefrescoWeb make 120000 ms.
    EXPECT_EQ(timers->DueIn(141), 120000);
    EXPECT_TRUE(document->IsWebExportRunning());

    timers->FireNow(134);
    EXPECT_EQ(timers->DueIn(134), 10000);
    // The gate must open before the stop. The stop joins the export, which would otherwise wait
    // for ever inside Generate.
    reports->SetOpen(true);
    StopQuietly(*document);
    EXPECT_FALSE(document->IsWebExportRunning());
    EXPECT_FALSE(document->HasOptimiserThread());
}

// ---- Arming -------------------------------------------------------------------------------------

TEST_F(DocumentTimersTest, SetAllTimersArmsInItsOrderWhatTheSettingsAskFor)
{
    struct Case
    {
        const char* name;
        const char* config;
        const char* saturation; // nullptr: no file
        std::vector<int> pendingOrders;
        int maxNoChangesTime;
        int webMinutes;
        Armings expected;
    };
    // The expected lists are in arming order, as id and milliseconds. BackupTime counts seconds
    // (60 gives 60000) while the saturation's Timer and the web refresh count minutes (3 gives
    // 180000, 2 gives 120000). A value of -1, no web minutes, no saturation file or no pending
    // orders leaves the matching timer out.
    const Case cases[] = {
        {"defaults", "", nullptr, {}, -1, 0, {{175, 300000}, {134, 5000}}},
        {"no backup, limit and web after the saturation",
         "BackupTime=-1\n",
         "[Timer]\nTimer=3\nPercent Cambios=5\n",
         {},
         30,
         2,
         {{134, 5000}, {178, 180000}, {1935, 5000}, {141, 120000}}},
        {"drip first, saturation off",
         "BackupTime=60\n",
         "[Timer]\nTimer=-1\n",
         {4},
         -1,
         0,
         {{543, 100}, {175, 60000}, {134, 5000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteTimerConfig(c.config);
        if (c.saturation)
            WriteSaturationFile(c.saturation);
        auto document = Open();
        UserParameters().MaxNoChangesTime = c.maxNoChangesTime;
        UserParameters().MinutosRefrescoWeb = c.webMinutes;
        document->SetPendingOrders(c.pendingOrders);
        document->SetAllTimers();
        EXPECT_EQ(timers->Armings(), c.expected);
        document->KillAllTimers();
        EXPECT_TRUE(timers->ArmedTimers().empty());
        trv::SetCompanyAlias("");
    }
}

TEST_F(DocumentTimersTest, BackupTimeMinusOneStopsTheCopiesAfterTheOneRunning)
{
    WriteTimerConfig("BackupTime=10\n");
    auto document = StartPaused();
    document->SetTimer(175, 10000);
    // The setting changes after the timer was armed. The tick already due still makes its copy,
    // and the -1 is then noticed when the timer would be re-armed.
    WriteTimerConfig("BackupTime=-1\n");
    timers->FireNow(175);
    EXPECT_EQ(document->Count("GenerateBackupCopy"), 1);
    EXPECT_FALSE(timers->IsArmed(175));
    StopQuietly(*document);
}

// ---- The timers' work ---------------------------------------------------------------------------

TEST_F(DocumentTimersTest, NoImprovementLimitZeroPausesAtTheFirstCheckAfterASecondWithoutChange)
{
    auto document = StartPaused();
    // Set before OnPlay, since the resume decides whether the check is armed. Zero is a real limit
    // here, unlike -1, which arms nothing.
    UserParameters().MaxNoChangesTime = 0;
    document->OnPlay(); // the resume arms the check
    ASSERT_TRUE(timers->IsArmed(1935));
    timers->FireNow(1935);
    EXPECT_FALSE(document->IsPaused()) << "no second has gone by";
    // The search may still improve: each check measures from its last change.
    for (int second = 0; second < 600 && !document->IsPaused(); ++second) {
        // Each round moves the clock by one second but sleeps only 20 ms, leaving the search some
        // real time to work. At most 600 rounds, about 12 seconds, pass before the test gives up.
        now += 1;
        timers->FireNow(1935);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(document->IsPaused());
    EXPECT_FALSE(timers->IsArmed(1935));
    StopQuietly(*document);
}

TEST(SaturationIndexTest, SettledWhenTheCostFellByNoMoreThanThePercentage)
{
    struct Case
    {
        float last, cost, percent;
        bool settled;
    };
    // Settled needs a real fall that is no greater than the percentage. From 100 to 75 is exactly
    // 25 % and still counts, while an equal or higher cost does not.
    const Case cases[] = {
        {100, 96, 5, true},   // fell 4 %
        {100, 75, 25, true},  // fell exactly the percentage
        {100, 90, 5, false},  // still improving
        {100, 100, 5, false}, // no fall at all
        {100, 101, 5, false}, // a worse cost
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSaturationSettled(c.last, c.cost, c.percent), c.settled)
            << c.last << " -> " << c.cost;
}

TEST_F(DocumentTimersTest, SaturationWritesAfterAMinuteWithoutChangeElseRetriesInAMinute)
{
    WriteSaturationFile("[Timer]\nTimer=3\nPercent Cambios=5\n");
    auto document = StartRunning();
    auto owned = std::make_unique<RecordingReports>();
    RecordingReports* reports = owned.get();
    document->SetReportOutputs(std::move(owned));
    EXPECT_EQ(document->GetSaturationLastCost(), 0.0f);

    // The last cost is still 0, so there is nothing to compare with: the check stores the present
    // cost, writes no files and comes back in 60000 ms rather than the configured 3 minutes.
    timers->FireNow(178); // the first check only takes the cost
    EXPECT_EQ(reports->SaturationFiles(), 0);
    EXPECT_EQ(timers->DueIn(178), 60000);
    EXPECT_GT(document->GetSaturationLastCost(), 0.0f);

    document->OnPlay(); // paused: the clock and the best cost stand still
    now += 61;
    document->OnPlay();
    // 61 seconds is just over the minute without change that the write needs. UpdateRunSeconds
    // then carries the moved clock into the run's seconds before the check fires.
    now += 61;
    document->UpdateRunSeconds();
    timers->FireNow(178);
    EXPECT_EQ(reports->SaturationFiles(), 1);
    EXPECT_EQ(timers->DueIn(178), 180000);
    StopQuietly(*document);
}

TEST_F(DocumentTimersTest, RealTimeClockSetsTheEnginesStartMinute)
{
    struct Case
    {
        const char* name;
        int planningDay;
        int expectedMinute;
    };
    // 9:30 on 13 December; "ScheduleDayRealTime" 5.
    const Case cases[] = {
        {"the planning day", 13, 9 * 60 + 30 + 5 + 10},
        {"the day before the planning day", 14, (9 - 24) * 60 + 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto document = StartPaused();
        UserParameters().ScheduleDayRealTime = 5;
        ModelContext().planningDate = trv::OleDate(2026, 12, c.planningDay);
        now = LocalSeconds(2026, 12, 13, 9, 30);
        timers->FireNow(177);
        EXPECT_EQ(OptimiserPlanState().startMinute, c.expectedMinute);
        EXPECT_EQ(timers->DueIn(177), 5 * 60000);
        StopQuietly(*document);
    }
}

// The real clock's start minute and the baseline belong to the plan: the next plan opened in the
// session starts its search without them.
TEST_F(DocumentTimersTest, AClosedPlansStartMinuteAndBaselineAreNotTheNextPlans)
{
    auto document = StartPaused();
    UserParameters().ScheduleDayRealTime = 5;
    ModelContext().planningDate = trv::OleDate(2026, 12, 13);
    now = LocalSeconds(2026, 12, 13, 9, 30);
    timers->FireNow(177);
    ASSERT_EQ(OptimiserPlanState().startMinute, 9 * 60 + 30 + 5 + 10);
    ASSERT_FALSE(OptimiserPlanState().trucks.empty());
    StopQuietly(*document);
    document->CTrevantorDoc::OnCloseDocument(); // the recording document only notes a close
    document.reset();

    // The plan state and the planning problem are reached through free functions and not through
    // the document, so they outlive it and have to be emptied when the plan goes.
    EXPECT_EQ(OptimiserPlanState().startMinute, 0);
    EXPECT_TRUE(OptimiserPlanState().trucks.empty());
    EXPECT_TRUE(PlanningProblem().orders.empty());
}

TEST_F(DocumentTimersTest, FleetPollSwitchesTheRealTimeClockOnEveryMinute)
{
    auto document = StartPaused();
    CUserParameters& parameters = UserParameters();
    parameters.CompruebaEstadoServiciosWebfleet = 1;
    parameters.TiempoCompruebaEstadoServiciosWebfleet = 5;
    // Starts at -1, the clock being off. The poll raises it to 1, which arms timer 177 at one
    // minute, and re-arms itself by its own 5 minutes.
    parameters.ScheduleDayRealTime = -1;
    timers->FireNow(33344);
    EXPECT_EQ(parameters.ScheduleDayRealTime, 1);
    EXPECT_EQ(timers->DueIn(177), 60000);
    EXPECT_EQ(timers->DueIn(33344), 5 * 60000);
    StopQuietly(*document);
}

TEST_F(DocumentTimersTest, PullWhilePausedImportsNothingAndKeepsRearming)
{
    auto document = StartPaused();
    UserParameters().AutomaticLoad = 1;
    UserParameters().PullOrdersTime = 5;
    int imports = 0;
    // The counting handler stands in for the import command, so a pull shows up as a number and no
    // orders are read.
    document->SetCommandHandler(33041, {[&](unsigned) { ++imports; }, {}});
    timers->FireNow(176);
    EXPECT_EQ(imports, 0);
    EXPECT_EQ(timers->DueIn(176), 5 * 60000);
    document->OnPlay();
    timers->FireNow(176);
    EXPECT_EQ(imports, 1);
    StopQuietly(*document);
}

TEST_F(DocumentTimersTest, RunningTimeLimitStopsSavesAndClosesAsTheSettingsSay)
{
    struct Case
    {
        const char* name;
        const char* batchSaveName;
        int stopAndClose;
        std::vector<std::string> later;
        std::vector<unsigned> posted;
        // The status refresh after the run's end: none once it closes, the planner's own else.
        bool refreshes;
    };
    // When closing, the timers are killed before the plan is saved and 57602 is posted. With a
    // batch name and StopAndClose 0, the plan is saved, then saved as, and nothing is posted.
    const Case cases[] = {
        {"close", "", 1, {"KillAllTimers", "SaveData(1)"}, {57602}, false},
        {"save as, stay open", "plan.opt", 0, {"SaveData(1)", "OnFileSaveAs"}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteTimerConfig("[TIMER]\nRunningTime=2\n");
        views.postedCommands.clear();
        auto document = StartRunning();
        // Drops the calls noted during the start, so the list compared below holds only what the
        // time limit caused.
        document->later.clear();
        UserParameters().StopAndClose = c.stopAndClose;
        document->SetBatchSaveName(c.batchSaveName);
        document->SetRunningTimeLimit(-1);
        // Timer 116 fires once: it replaces the -1 by the configured RunningTime of 2 and arms 115
        // for 2 * 60000 ms. Only that second timer stops the run.
        document->SetTimer(116, 1000);
        timers->Advance(1000);
        EXPECT_FALSE(timers->IsArmed(116));
        EXPECT_EQ(document->GetRunningTimeLimit(), 2);
        EXPECT_EQ(timers->DueIn(115), 2 * 60000);

        timers->Advance(2 * 60000);
        EXPECT_TRUE(document->IsPaused());
        EXPECT_FALSE(document->AsksUser());
        EXPECT_EQ(document->later, c.later);
        EXPECT_EQ(views.postedCommands, c.posted);
        EXPECT_FALSE(timers->IsArmed(115));
        // Between the save and the close nothing fires: a refresh would decode the best plan
        // once more beside the saved one.
        EXPECT_EQ(timers->IsArmed(134), c.refreshes);
        if (!c.refreshes)
            EXPECT_EQ(timers->Advance(60000), 0);
        StopQuietly(*document);
    }
}

TEST_F(DocumentTimersTest, StatusPassShowsTheIncumbentsTotalsAndRefreshSoonRunsItAtOnce)
{
    auto document = StartPaused();
    views.statusTotals.clear();
    document->RefreshSoon();
    // Either outcome is accepted, a refresh still queued or one already shown; the next line then
    // requires exactly one tick within a millisecond.
    EXPECT_TRUE(document->IsRefreshPending() || !views.statusTotals.empty());
    EXPECT_EQ(timers->Advance(1), 1);
    ASSERT_EQ(views.statusTotals.size(), 1u);
    EXPECT_NE(views.statusTotals[0].totalCost, "0.00");
    EXPECT_EQ(timers->DueIn(134), 5000);
    StopQuietly(*document);
    timers->FireNow(134);
    EXPECT_EQ(views.statusTotals.back(), TStatusTotals()) << "no engine: zeros";
}
