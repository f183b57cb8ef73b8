#include "KLV/CriticalSection.h"
#include "KLV/Translate.h"
#include "NetPeers.h"
#include "PlanRulesFixture.h"
#include "RunDocumentFixture.h"
#include "document/StatisticsPosition.h"
#include "optimiser/CheapestInsertion.h"
#include "optimiser/PlanningProblem.h"
#include "platform/UserPrompt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using trv::PromptAnswer;

namespace {

bool Refreshed(const CTrevantorDoc& document)
{
    return document.GetLastRefreshGeneration() != -1000000;
}

} // namespace

TEST_F(RunDocumentTest, PlayPausesAndResumesAndTheClockCountsRunningStretchesOnly)
{
    auto document = Open();
    EXPECT_EQ(document->OnUpdatePlay(), (TCommandUi{true, false, Translate("BTPlay")}));
    document->OnPlay();
    ASSERT_TRUE(document->HasOptimiserThread());
    ASSERT_NE(document->Engine(), nullptr);
    EXPECT_EQ(trv::GetCurrentStepEngine(), document->Engine());
    // Command 101 reaches the main thread, which runs the refresh pass.
    EXPECT_TRUE(PumpUntil([&] { return Refreshed(*document); }));
    EXPECT_EQ(document->OnUpdatePlay(), (TCommandUi{true, true, Translate("BTStop")}));

    // The running time after `seconds` more on the clock, as the status pass reads it.
    auto runSecondsAfter = [&](std::int64_t seconds) {
        now += seconds;
        document->UpdateRunSeconds();
        return document->GetRunSeconds();
    };
    EXPECT_EQ(runSecondsAfter(10), 10);
    document->OnPlay();
    EXPECT_TRUE(document->IsPaused());
    EXPECT_EQ(document->OnUpdatePlay(), (TCommandUi{true, false, Translate("BTPlay")}));
    EXPECT_EQ(runSecondsAfter(100), 10);
    document->OnPlay();
    EXPECT_FALSE(document->IsPaused());
    EXPECT_EQ(runSecondsAfter(5), 15);
    EXPECT_EQ(document->Count("SetAllTimers"), 1);

    // An external stop: no question, no save, the worker gone with its engine.
    document->SetAskUser(false);
    trv::RecordingUserPrompt prompt;
    document->OnStopStop();
    EXPECT_TRUE(prompt.calls.empty());
    EXPECT_EQ(document->Count("SaveData(1)"), 0);
    EXPECT_EQ(document->Count("KillAllTimers"), 1);
    EXPECT_FALSE(document->HasOptimiserThread());
    EXPECT_EQ(document->Engine(), nullptr);
    EXPECT_EQ(trv::GetCurrentStepEngine(), nullptr);
    EXPECT_EQ(document->GetRunSeconds(), 0);

    // A second run of the same plan counts from zero.
    now += 1000;
    document->OnPlay();
    EXPECT_EQ(runSecondsAfter(3), 3);
    document->StopStop();
}

// Stop pauses a running search and leaves a paused one paused: the running-time limit stops and
// then saves, and a search resumed there ran on while the plan was written.
TEST_F(RunDocumentTest, StopPausesARunningSearchAndKeepsAPausedOnePaused)
{
    auto document = Open();
    document->OnPlay();
    ASSERT_NE(document->Engine(), nullptr);
    ASSERT_FALSE(document->IsPaused());
    ModelContext().orders.ordersChanged = 1;
    document->OnStop();
    EXPECT_TRUE(document->IsPaused());
    document->OnStop();
    EXPECT_TRUE(document->IsPaused());
    document->StopStop();
    // The stop forgets that orders changed: no distance batch of the run is waiting any more.
    EXPECT_EQ(ModelContext().orders.ordersChanged, 0);
}

// What the planner set before Play (the parameters dialog writes the live parameters) is what
// the run plans with, not the parameters file read again.
TEST_F(RunDocumentTest, PlayPlansWithTheParametersAsTheyStandInMemory)
{
    auto document = Open();
    UserParameters().FixTimeStartStop = 17;
    UserParameters().PenaltyToChangeCity = 2.5f;
    document->OnPlay();
    ASSERT_NE(document->Engine(), nullptr);
    EXPECT_EQ(PlanningProblem().rules.legStartStopMinutes, 17);
    EXPECT_FLOAT_EQ(PlanningProblem().rules.changeCityPenalty, 2.5f);
    EXPECT_EQ(UserParameters().FixTimeStartStop, 17);
    StopQuietly(*document);
}

// A first plan cut at its own time limit says so in the status bar, with the orders it left
// untried, and the search starts on it: only a cut to keep the running time ends the run there.
TEST_F(RunDocumentTest, AFirstPlanCutAtItsTimeLimitIsSaidAndSearchedOn)
{
    auto document = Open();
    UserParameters().CheapestTime = 0;
    document->OnPlay();
    ASSERT_NE(document->Engine(), nullptr);
    EXPECT_FALSE(document->IsPaused());
    const TConstructionEnd end = LastConstructionEnd();
    EXPECT_EQ(end.cut, EConstructionCut::TimeLimit);
    EXPECT_GT(end.untried, 0);
    const std::string said = TranslateFormat("FirstPlanTimeLimit", 0, end.untried, end.orders);
    EXPECT_EQ(std::count(views.statusMessages.begin(), views.statusMessages.end(), said), 1);
    StopQuietly(*document);
}

// "Stop and save" writes the plan of a search that stands still: a paused search stays paused
// and a running one is paused before the save reads its best plan.
TEST_F(RunDocumentTest, TheStopQuestionSavesTheSearchPaused)
{
    struct PausedAtSave : RecordingRunDocument
    {
        using RecordingRunDocument::RecordingRunDocument;
        bool SaveData(int mode) override
        {
            pausedAtSave.push_back(IsPaused());
            return RecordingRunDocument::SaveData(mode);
        }
        std::vector<bool> pausedAtSave;
    };
    for (const bool startPaused : {true, false}) {
        SCOPED_TRACE(startPaused ? "paused" : "running");
        auto document = startPaused ? StartPaused<PausedAtSave>() : Open<PausedAtSave>();
        if (!startPaused)
            document->OnPlay();
        ASSERT_NE(document->Engine(), nullptr);
        ASSERT_EQ(document->IsPaused(), startPaused);
        trv::RecordingUserPrompt prompt;
        prompt.questionAnswers = {PromptAnswer::Yes};
        EXPECT_TRUE(document->StopAndSave());
        EXPECT_EQ(document->pausedAtSave, std::vector<bool>{true});
        EXPECT_EQ(document->Engine(), nullptr);
    }
}

// A new plan resets the run panels of a live info panel and shows the shown grids emptied.
TEST_F(RunDocumentTest, ANewPlanResetsTheRunPanelsAndRefillsTheGrids)
{
    auto document = Open();
    document->OnPlay();
    StopQuietly(*document);
    views.grids = {TGridKind::orders};
    const int hidesBefore = views.statistics.hides;
    views.gridCalls.clear();
    ASSERT_TRUE(document->OnNewDocument());
    EXPECT_EQ(views.statistics.hides, hidesBefore + 1);
    EXPECT_NE(std::find(views.gridCalls.begin(), views.gridCalls.end(),
                        RecordingRunViews::GridCall{TGridKind::orders, "fill"}),
              views.gridCalls.end());
}

// Saving a running plan from the menu shows the plan just saved at once.
TEST_F(RunDocumentTest, SavingARunningPlanRefreshesTheWindows)
{
    auto document = StartPaused();
    ASSERT_NE(document->Engine(), nullptr);
    ASSERT_FALSE(Refreshed(*document));
    document->OnFileSaveSch();
    EXPECT_EQ(document->Count("SaveData(0)"), 1);
    EXPECT_TRUE(Refreshed(*document));
    StopQuietly(*document);
}

// Play leaves a drawn route, of every trip or of one, for the normal map.
TEST_F(RunDocumentTest, PlayLeavesARouteViewForTheNormalMap)
{
    for (const int mode : {3, 5}) {
        SCOPED_TRACE(mode);
        auto document = Open();
        views.mapMode = mode;
        document->OnPlay();
        EXPECT_EQ(views.mapMode, 1);
        StopQuietly(*document);
    }
}

TEST_F(RunDocumentTest, APlanWithAStoredSequenceStartsPausedAndTheNextPlayResumes)
{
    auto document = StartPaused();
    ASSERT_TRUE(document->HasOptimiserThread());
    EXPECT_TRUE(document->IsPaused());
    document->OnPlay();
    EXPECT_FALSE(document->IsPaused());
    StopQuietly(*document);
    EXPECT_EQ(document->GetLoadedSequenceCount(), 0);
}

TEST_F(RunDocumentTest, ARestartAskedDuringTheStartBuildsTheEngineAgainBeforeAnyThread)
{
    auto document = Open();
    OrderAt(1).EditText(ASSIGNED_TRUCK) = "NOBODY";
    // Left active, the order is listed by the second check too.
    UserParameters().DesactivarAsignacionesErroneas = 0;
    int warnings = 0;
    bool threadDuringStart = false;
    views.onWarnings = [&] {
        threadDuringStart = document->HasOptimiserThread();
        if (++warnings == 1)
            document->RequestEngineRestart();
    };
    document->OnPlay();
    // The start ran again, its data check with it, and made the engine.
    EXPECT_EQ(warnings, 2);
    EXPECT_FALSE(threadDuringStart);
    EXPECT_NE(document->Engine(), nullptr);
    EXPECT_TRUE(document->HasOptimiserThread());
    StopQuietly(*document);
}

TEST_F(RunDocumentTest, APlanWithoutPairsCannotPlayAndARefusedStartStartsNoThread)
{
    auto document = Open();
    ResetResources();
    EXPECT_FALSE(document->OnUpdatePlay().enabled);
    TraceCapture trace;
    trv::RecordingUserPrompt prompt;
    document->OnPlay();
    EXPECT_FALSE(document->HasOptimiserThread());
    EXPECT_EQ(document->Engine(), nullptr);
    EXPECT_EQ(
        trace.LinesWith("La funcion StartEngine no ha podido inicializar el motor genetico").size(),
        1u);
}

TEST_F(RunDocumentTest, TheStopQuestionSavesOrNotAndEndsTheRun)
{
    for (const PromptAnswer answer : {PromptAnswer::Yes, PromptAnswer::No}) {
        SCOPED_TRACE(answer == PromptAnswer::Yes ? "yes" : "no");
        auto document = Open();
        document->OnPlay();
        trv::RecordingUserPrompt prompt;
        prompt.questionAnswers = {PromptAnswer::Yes, answer};
        document->OnStopStop();
        ASSERT_EQ(prompt.calls.size(), 2u);
        EXPECT_EQ(prompt.calls[0].key, "SureStopStop");
        EXPECT_EQ(prompt.calls[1].key, "StopAndSave");
        EXPECT_EQ(document->Count("SaveData(1)"), answer == PromptAnswer::Yes ? 1 : 0);
        EXPECT_FALSE(document->HasOptimiserThread());
        EXPECT_EQ(document->Engine(), nullptr);
    }
}

// A close or a new plan asked during a run waits for the worker; cancelled, the run goes on.
TEST_F(RunDocumentTest, ClosingOrANewPlanDuringARunCompletesAfterTheWorkerEnded)
{
    struct Case
    {
        const char* name;
        int newDocumentState;
        PromptAnswer answer;
        const char* completion; // the operation run once the worker ended; none when cancelled
    };
    for (const Case& c : {Case{"close", 1, PromptAnswer::No, "OnCloseDocument"},
                          Case{"new plan", 0, PromptAnswer::No, "RunNewPlanCommand"},
                          Case{"cancelled", 1, PromptAnswer::Cancel, nullptr}}) {
        SCOPED_TRACE(c.name);
        auto document = Open();
        document->SetNewDocumentState(c.newDocumentState);
        document->OnPlay();
        trv::RecordingUserPrompt prompt;
        prompt.questionAnswers = {c.answer};
        EXPECT_FALSE(document->SaveModified());
        if (!c.completion) {
            EXPECT_FALSE(document->IsAppExiting());
            EXPECT_EQ(document->GetNewDocumentState(), 2);
            EXPECT_TRUE(document->HasOptimiserThread());
            EXPECT_FALSE(document->IsPaused());
            EXPECT_EQ(document->Count("SaveData(1)"), 0);
            StopQuietly(*document);
            continue;
        }
        EXPECT_FALSE(document->HasOptimiserThread());
        EXPECT_EQ(document->IsAppExiting(), c.newDocumentState != 0);
        EXPECT_TRUE(PumpUntil([&] { return document->Count(c.completion) == 1; }));
    }
}

TEST_F(RunDocumentTest, TheRefreshClearsItsMarkOnlyWhenMapAndPanelRefreshed)
{
    auto document = Open();
    document->OnPlay();
    ASSERT_TRUE(PumpUntil([&] { return Refreshed(*document); }));
    struct Case
    {
        bool mapFails;
        bool panelFills;
        bool pending;
    };
    for (const Case& c :
         {Case{false, true, false}, Case{true, true, true}, Case{false, false, true}}) {
        SCOPED_TRACE(testing::Message() << c.mapFails << c.panelFills);
        views.mapFails = c.mapFails;
        views.panelFills = c.panelFills;
        // A pause asks for a refresh.
        document->OnPlay();
        ASSERT_TRUE(document->IsPaused());
        EXPECT_EQ(document->IsRefreshPending(), c.pending);
        document->OnPlay();
    }
    // An edit holds the step lock: the pass is dropped, the mark kept for the next one.
    views.panelFills = true;
    TCriticalSection& step = trv::GetStepCriticalSection();
    step.EnterStepFunc(trv::GetCurrentStepEngine(), "CTrevantorDoc::Test");
    TraceCapture trace;
    document->OnRefreshCustomize();
    EXPECT_TRUE(document->IsRefreshPending());
    EXPECT_EQ(trace.LinesWith("Salgo por el return 2").size(), 1u);
    step.LeaveStepFunc("CTrevantorDoc::Test");
    document->OnRefreshCustomize();
    EXPECT_FALSE(document->IsRefreshPending());
    StopQuietly(*document);
}

TEST_F(RunDocumentTest, ExtraPairsLeaveOnceAfterTheSecondsWithoutABetterCost)
{
    auto document = Open();
    UserParameters().DesactivaVirtualesAlPrincipio = 1;
    CLorryDriver& extra = *Resources().pairs[0];
    extra.fictitious = 1;
    document->OnPlay();
    ASSERT_TRUE(PumpUntil([&] { return Refreshed(*document); }));
    // The start already set it aside; the refresh is what is watched here.
    extra.flags = 0;
    auto refreshAt = [&](std::int64_t seconds) {
        now = document->GetLastResumeTime() + seconds;
        document->UpdateRunSeconds();
        document->OnRefreshCustomize();
        return (extra.flags & PAIR_DEACTIVATED) != 0;
    };
    EXPECT_FALSE(refreshAt(179));
    EXPECT_TRUE(refreshAt(180));
    EXPECT_EQ(document->Count("UpdateEngineData(1,0,1)"), 1);
    extra.flags = 0;
    EXPECT_FALSE(refreshAt(400));
    // The next Play (here a pause) lets it happen again.
    document->OnPlay();
    EXPECT_TRUE(extra.flags & PAIR_DEACTIVATED);
    EXPECT_EQ(document->Count("UpdateEngineData(1,0,1)"), 2);
    StopQuietly(*document);
}

TEST_F(RunDocumentTest, StoringTheStartTimesFixesTheFirstFixableOrderOfEachPair)
{
    auto document = StartPaused();
    ASSERT_TRUE(document->IsPaused());
    // Order 0 opens pair 0's block and is already served.
    OrderAt(0).plan.realTimeServed = 1;
    document->GuardaHoraInicialPedidos(-1);

    EXPECT_EQ(OrderAt(0).plan.assigned, 0);
    EXPECT_EQ(OrderAt(0).plan.realTimeState, 0);
    EXPECT_NE(OrderAt(0).plan.realTimeStartMinute, -1);
    std::set<std::string> drivers;
    int fixedOrders = 0;
    for (int order = 0; order < ModelContext().orders.GetSize(); ++order) {
        const COrder& fixed = OrderAt(order);
        if (fixed.plan.realTimeState != 2)
            continue;
        ++fixedOrders;
        drivers.insert(fixed.Text(ASSIGNED_DRIVER));
        EXPECT_EQ(fixed.plan.assigned, 1);
        EXPECT_GE(fixed.plan.assignedTrip, 1);
        EXPECT_EQ(fixed.plan.assignedSubtrip, 1);
    }
    EXPECT_EQ(fixedOrders, plan.PairCount());
    EXPECT_EQ(drivers.size(), static_cast<std::size_t>(plan.PairCount()));
    EXPECT_EQ(document->Count("UpdateEngineData(1,0,1)"), 1);
    StopQuietly(*document);
}

TEST_F(RunDocumentTest, TrackingEndsItsMarkAlsoWhenTheMapControlFails)
{
    auto document = StartPaused();
    views.mapFails = true;
    EXPECT_THROW(document->CalculaYPintaTracking(), std::runtime_error);
    EXPECT_EQ(views.trackedRows, (std::vector<int>{0, 1}));
    views.mapFails = false;
    document->CalculaYPintaTracking();
    EXPECT_EQ(views.trackedRows.size(), 4u);
    StopQuietly(*document);
}

TEST_F(RunDocumentTest, GridsRefreshTheirColumnsOrKeepTheirWidths)
{
    using Call = RecordingRunViews::GridCall;
    struct Case
    {
        unsigned bits;
        std::vector<Call> calls;
    };
    const TGridKind resources = TGridKind::resources;
    const Case cases[] = {
        {0x12, {{resources, "columns"}, {resources, "fill"}, {TGridKind::orders, "wizard"}}},
        {0x02, {{resources, "widths"}, {resources, "fill"}, {TGridKind::orders, "wizard"}}},
        // The orders grid is not shown, and the wizard shows the resources page.
        {0x11, {}},
        {0x0C, {{TGridKind::rejections, "fill"}}},
    };
    auto document = Open();
    views.grids = {resources, TGridKind::rejections};
    views.wizardStep = 4;
    document->SetWizardSteps(4, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        views.gridCalls.clear();
        document->RefreshGrids(c.bits, true);
        EXPECT_EQ(views.gridCalls, c.calls);
    }
}

// A switch of the planning horizon: the shown entity grids rebuild their columns and refill, the
// visible rejections grid is brought up to date, and the info panel takes the new columns only
// while an engine exists.
TEST_F(RunDocumentTest, AHorizonSwitchBringsThePanelAndEveryShownGridUpToDate)
{
    using Call = RecordingRunViews::GridCall;
    for (const bool started : {false, true}) {
        SCOPED_TRACE(started);
        FakeRejectionsGrid rejections;
        rejections.created = rejections.visible = true;
        views.rejectionsGrid = &rejections;
        views.grids = {TGridKind::orders, TGridKind::rejections};
        auto document = OpenStartedPlan<RecordingRunDocument>(&views, 6, started, {});
        views.calls.clear();
        views.gridCalls.clear();
        document->RefreshForHorizonSwitch();
        const std::vector<Call> grids = {{TGridKind::orders, "columns"},
                                         {TGridKind::orders, "fill"}};
        EXPECT_EQ(views.gridCalls, grids);
        EXPECT_EQ(rejections.calls, std::vector<std::string>{"UpdateGrid"});
        EXPECT_EQ(std::count(views.calls.begin(), views.calls.end(), "RebuildInfoPanel"),
                  started ? 1 : 0);
        views.rejectionsGrid = nullptr;
    }
}

// Around the columns page: before it, the info panel (with an engine) and the shown orders' and
// resources' grids keep their layouts; after its store, the grids of the mask take the new
// columns and, with an engine, the info panel rebuilds and refills.
TEST_F(RunDocumentTest, TheColumnPageKeepsAndShowsTheLayouts)
{
    using Call = RecordingRunViews::GridCall;
    for (const bool started : {false, true}) {
        SCOPED_TRACE(started);
        views.grids = {TGridKind::orders, TGridKind::warehouses};
        auto document = OpenStartedPlan<RecordingRunDocument>(&views, 6, started, {});
        views.calls.clear();
        views.gridCalls.clear();
        document->StoreColumnLayouts();
        EXPECT_EQ(views.gridCalls, (std::vector<Call>{{TGridKind::orders, "widths"}}));
        EXPECT_EQ(std::count(views.calls.begin(), views.calls.end(), "StoreInfoPanelLayout"),
                  started ? 1 : 0);

        views.gridCalls.clear();
        document->ShowColumnLayouts(7 | 0x40);
        const std::vector<Call> shown = {{TGridKind::orders, "columns"},
                                         {TGridKind::orders, "fill"},
                                         {TGridKind::warehouses, "columns"},
                                         {TGridKind::warehouses, "fill"}};
        EXPECT_EQ(views.gridCalls, shown);
        EXPECT_EQ(std::count(views.calls.begin(), views.calls.end(), "RebuildInfoPanel"),
                  started ? 1 : 0);
    }
}

TEST_F(RunDocumentTest, PosBinKeepsTheStatisticsPlaceAndAnyOtherFileResetsIt)
{
    auto document = Open();
    document->CompleteStatistics();
    EXPECT_EQ(views.statistics.createdTemplate, CDlgStatistics::kCompleteTemplate);
    const std::string header("POS\0\1\0\0\0", 8);
    struct Case
    {
        const char* name;
        std::optional<std::string> file;
        bool loads;
    };
    const Case cases[] = {
        {"ours", header + "\5\6", true},
        {"header alone", header, true},
        {"short", std::string("POS", 3), false},
        {"version 2", std::string("POS\0\2\0\0\0\5\6", 10), false},
        {"another mark", std::string("PAS\0\1\0\0\0\5\6", 10), false},
        {"missing", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(folder.File("Pos.bin"));
        if (c.file)
            folder.Write("Pos.bin", *c.file);
        views.statistics = RecordingStatistics();
        document->LoadStatisticsPosition();
        EXPECT_EQ(views.statistics.resets, c.loads ? 0 : 1);
        EXPECT_EQ(views.statistics.hides, c.loads ? 0 : 1);
        if (c.loads) {
            EXPECT_EQ(views.statistics.loaded.size(), c.file->size() - header.size());
        }
    }
    document->SaveStatisticsPosition();
    const auto written = ReadStatisticsPositionFile(folder.File("Pos.bin"));
    ASSERT_TRUE(written);
    EXPECT_EQ(std::string(written->begin(), written->end()), header + "\7\10\11");
    EXPECT_FALSE(std::filesystem::exists(folder.File("Pos.bin.tmp")));
}
