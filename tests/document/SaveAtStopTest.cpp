// Finishing a run: which outputs the finish options produce, when the search is paused for
// them, the additional applications around saves and loads, and the fleet-service upload.

#include "FinishFixture.h"
#include "KLV/Poblacion.h"
#include "KLV/TomTomWork.h"
#include "document/BatchRun.h"
#include "document/IncumbentTrips.h"
#include "document/PlanDecoding.h"
#include "model/TruckTrips.h"
#include "optimiser/TrevantorEngine.h"
#include "optimiser/TrevantorGen.h"
#include "params/Parameters.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

using trv::PromptAnswer;

// Counts just the calls recorded as questions, so a result message that shares the key is left
// out. The count is cast to int to compare with the int fields of the case tables without a
// signedness mismatch.
int Questions(const trv::RecordingUserPrompt& prompt, const std::string& key)
{
    return static_cast<int>(std::count_if(prompt.calls.begin(), prompt.calls.end(),
                                          [&](const trv::RecordingUserPrompt::Call& call) {
                                              return call.kind == "question" && call.key == key;
                                          }));
}

// Keeps the order of the calls and takes them whatever their kind, so comparing with an empty list
// also proves that no message was shown.
std::vector<std::string> Keys(const trv::RecordingUserPrompt& prompt)
{
    std::vector<std::string> keys;
    for (const auto& call : prompt.calls)
        keys.push_back(call.key);
    return keys;
}

// Per pair, its trips and their stops: a plan's shape to compare two decodings by.
std::vector<std::vector<std::size_t>> PlanShape(const CWorkspaceTrips& plan)
{
    // A pair without trips still gets its empty inner list, so the outer size equals the pair
    // count. Two pairs, the first with trips of 3 and 2 stops and the second idle, give {{3, 2},
    // {}}. Only sizes are copied, so a shape stays readable after the decoding it came from has
    // been replaced.
    std::vector<std::vector<std::size_t>> shape;
    for (int row = 0; row < plan.GetPairCount(); ++row) {
        const CTruckTrips& trips = *plan.GetPairPlan(row);
        std::vector<std::size_t>& stops = shape.emplace_back();
        for (int trip = 0; trip < trips.GetTripCount(); ++trip)
            stops.push_back(trips.GetTrip(trip)->stops.size());
    }
    return shape;
}

using SaveAtStopTest = FinishTest;

// The time limit together with the switched-off questions takes SaveData past the stop options:
// the dialog counter stays at 0 and a single output call of kind 2 is made. Application A still
// runs, because its section sets AFTER_SAVE and SHOW_MSG=0 spares it the question that would
// otherwise be recorded.
TEST_F(SaveAtStopTest, AutomaticFinishWritesTheSchedulingOutputOnlyAndNoPlanFile)
{
    WriteUserMenus("[ADDITIONAL_MENUS_FILES_APPS]\nA=a.sh\n[ADDITIONAL_MENUS_NAMES]\nA=Tool A\n"
                   "[A_CONFIG]\nAFTER_SAVE=1\nSHOW_MSG=0\n");
    auto document = StartPausedPlan();
    document->SetRunningTimeLimit(1);
    document->SetAskUser(false);

    EXPECT_TRUE(document->SaveData(1));

    EXPECT_EQ(views.stopOptions.shown, 0);
    EXPECT_EQ(outputs->kinds, std::vector<int>{2});
    EXPECT_EQ(outputs->saturationFiles, 1);
    EXPECT_EQ(outputs->routes, 0);
    EXPECT_EQ(menus.commands, std::vector<unsigned>{63800});
    EXPECT_EQ(document->savesAs, 0);
    EXPECT_TRUE(prompt.calls.empty()) << "no question and no result message";
    StopQuietly(*document);
}

// Each row feeds one answer of the stop options into SaveData and compares what the recorders saw.
// The kinds add up when outputs share a call: the scheduling output is 2 and the reports are 8, so
// both together arrive as one call of 10, while web, stocks and intermediate output come as
// separate calls of 16, 32 and 64.
TEST_F(SaveAtStopTest, FinishOptionsChooseTheOutputs)
{
    struct Case
    {
        const char* name;
        // No value stands for a cancelled dialog: SaveData then returns false, writes nothing and
        // starts no application.
        std::optional<TStopOptions> chosen;
        // A failed output changes the message shown and nothing else: SaveData still returns true
        // and the application after the save still runs.
        bool outputsSucceed;
        // Makes the save start from inside the tracking callback instead of from the test itself.
        bool tracking;
        std::vector<int> kinds;
        // Follows UpdateOutput: 1 in the rows that ask for the scheduling output, the failed one
        // included, and 0 in the others.
        int saturationFiles;
        int savesAs;
        std::vector<std::string> shown;
    };
    TStopOptions outputAndReports;
    outputAndReports.UpdateOutput = outputAndReports.UpdateReports = true;
    TStopOptions reportsOnly;
    reportsOnly.UpdateReports = true;
    TStopOptions extras;
    extras.SaveScheduleWeb = extras.ProductStocks = extras.IntermediateOutput = true;
    // Starts from the three extras and adds the scheduling output, so the tracking row can tell
    // skipping from doing nothing: of 16, 32, 64 and 2 only the 2 may remain.
    TStopOptions extrasAndOutput = extras;
    extrasAndOutput.UpdateOutput = true;
    TStopOptions save;
    save.SaveSchedule = true;
    const Case cases[] = {
        {"output and reports in one call",
         outputAndReports,
         true,
         false,
         {10},
         1,
         0,
         {"CustomOutputOK"}},
        {"reports alone, no message", reportsOnly, true, false, {8}, 0, 0, {}},
        {"web, stocks, intermediate", extras, true, false, {16, 32, 64}, 0, 0, {}},
        {"tracking skips web, stocks, intermediate",
         extrasAndOutput,
         true,
         true,
         {2},
         1,
         0,
         {"CustomOutputOK"}},
        {"failed output", outputAndReports, false, false, {10}, 1, 0, {"CustomOutputError"}},
        {"an unnamed plan asks its name", save, true, false, {}, 0, 1, {}},
        {"cancelled", std::nullopt, true, false, {}, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteUserMenus("[ADDITIONAL_MENUS_FILES_APPS]\nA=a.sh\n[A_CONFIG]\nAFTER_SAVE=1\n"
                       "SHOW_MSG=0\n");
        auto document = StartPausedPlan();
        views.stopOptions.answer = c.chosen;
        outputs->succeed = c.outputsSucceed;
        // Drops whatever starting the plan recorded, so the keys compared below come from the save
        // alone.
        prompt.calls.clear();
        bool result = false;
        if (c.tracking) {
            bool finished = false;
            views.onTracking = [&] {
                // The exchange returns the old flag and sets it in the same step, before SaveData
                // begins. The first callback sees false and saves; a later one, or one raised by
                // the save itself, sees true and does nothing. Setting the flag after the save
                // would allow it to nest.
                if (!std::exchange(finished, true))
                    result = document->SaveData(1);
            };
            document->CalculaYPintaTracking();
            // The callback refers to the flag local to this block, so it has to go before the
            // block ends or a later tracking call would reach a dead variable.
            views.onTracking = nullptr;
        } else {
            result = document->SaveData(1);
        }
        EXPECT_EQ(result, c.chosen.has_value());
        EXPECT_EQ(outputs->kinds, c.kinds);
        EXPECT_EQ(outputs->saturationFiles, c.saturationFiles);
        EXPECT_EQ(document->savesAs, c.savesAs);
        EXPECT_EQ(Keys(prompt), c.shown);
        EXPECT_EQ(menus.commands.size(), c.chosen ? 1u : 0u);
        StopQuietly(*document);
        // The menu recorder belongs to the fixture and outlives the document of this case, so its
        // commands would otherwise add to the next row's count.
        menus.commands.clear();
    }
}

// Checks that one save means one decoding. The generation number counts the publications, and the
// recorded snapshot addresses show that the outputs were handed the same object and not equal
// copies.
TEST_F(SaveAtStopTest, EveryOutputOfASaveReadsThePlanItPublishesOnce)
{
    auto document = StartPausedPlan();
    TStopOptions options;
    options.UpdateOutput = options.UpdateRoutes = options.SaveScheduleWeb = true;
    views.stopOptions.answer = options;
    // As a refresh of the running search leaves it.
    ASSERT_TRUE(document->PublishPlanSnapshot());
    // Holding the old snapshot keeps its generation readable after the save has published another
    // in its place.
    const TPlanSnapshotPtr before = document->PlanSnapshot();

    EXPECT_TRUE(document->SaveData(1));

    const TPlanSnapshotPtr published = document->PlanSnapshot();
    ASSERT_NE(published, nullptr);
    // Outputs that decoded for themselves would push the generation up by more than one.
    EXPECT_EQ(published->generation, before->generation + 1) << "one decoding for the save";
    // The order matters to this comparison: the web schedule, 16, goes out before the scheduling
    // output, 2.
    EXPECT_EQ(outputs->kinds, (std::vector<int>{16, 2}));
    EXPECT_EQ(outputs->plans, std::vector<const TPlanSnapshot*>(4, published.get()))
        << "web, results, saturation and routes";
    // Once the save is over, the incumbent of now is read again.
    const TPlanSnapshotPtr after = document->IncumbentPlanSnapshot();
    // The published plan is still held here, so its address cannot be reused and a different
    // pointer really means a new snapshot. The kilometres agree because the search is paused and
    // the incumbent has not changed.
    EXPECT_NE(after, published);
    EXPECT_EQ(after->totals.km, published->totals.km);
    StopQuietly(*document);
}

// Ends a run through its timer and follows the plan across that end: the snapshot published
// earlier is released, a new one replaces it, and the batch summary and the outputs read that one.
// Afterwards the incumbent must still decode to the same shape and totals, and its genes must
// still repair and evaluate as before.
TEST_F(SaveAtStopTest, TheRunsEndPublishesThePlanThatLaterReadersFindAgain)
{
    auto document = StartPausedPlan();
    CTrevantorEngine& engine = *document->Engine();
    // As the stop's value check leaves it: the incumbent decoded in detail.
    const std::vector<std::vector<std::size_t>> before =
        PlanShape(GeneTripsOf(DecodedIncumbent(engine, "test")));
    // Without this guard an empty plan would make the shape comparisons below pass on two empty
    // lists.
    ASSERT_GT(before.size(), 0u);
    // Taken by reference and used again after the end, so the check relies on the population
    // staying alive when the run finishes.
    auto& first = static_cast<CTrevantorGen&>(*engine.GetCurrentPopulation()->GetGen(0));
    const bool firstWouldMove = first.RepairWouldMove();
    const float firstCost = first.GetCoste();
    UserParameters().StopAndClose = 1;
    // A run with a running time finishes without the stop options.
    document->SetRunningTimeLimit(1);
    // A plan published before the end, marked: it goes as the run ends, and nothing after reads it.
    ASSERT_TRUE(document->PublishPlanSnapshot());
    // The mark goes on a copy which is then published, leaving the snapshot already handed out as
    // it was. The value 12345.5 is exact in a float, so it can be compared with plain equality.
    auto marked = std::make_shared<TPlanSnapshot>(*document->PlanSnapshot());
    marked->totals.km = 12345.5f;
    document->PublishPlanSnapshot(marked);
    const std::weak_ptr<TPlanSnapshot> stale = marked;
    // The test's own reference must go first: while it is held the weak pointer could not expire,
    // and the check after the timer would fail whatever the document did.
    marked.reset();

    // The whole end of the run happens inside this call; the checks below look at what it left
    // behind.
    document->OnTimer(115);

    EXPECT_TRUE(stale.expired());
    const TPlanSnapshotPtr published = document->PlanSnapshot();
    ASSERT_NE(published, nullptr);
    ASSERT_NE(DecodedTrips(*published), nullptr);
    EXPECT_EQ(PlanShape(*DecodedTrips(*published)), before);
    EXPECT_NE(published->totals.km, 12345.5f);
    BatchSummary summary;
    ASSERT_TRUE(CollectBatchSummary(*document, summary));
    EXPECT_EQ(summary.totalKm, published->totals.km);
    // Needed because the next comparison builds its expected list from the recorded size, and two
    // empty lists would be equal.
    ASSERT_FALSE(outputs->plans.empty());
    EXPECT_EQ(outputs->plans,
              std::vector<const TPlanSnapshot*>(outputs->plans.size(), published.get()))
        << "every output of the save reads the published plan";
    // A reader after the end decodes the incumbent again, and a save reads the same plan.
    EXPECT_EQ(PlanShape(GeneTripsOf(DecodedIncumbent(engine, "test"))), before);
    const TPlanSnapshotPtr saved = document->IncumbentPlanSnapshot();
    EXPECT_EQ(PlanShape(*DecodedTrips(*saved)), before);
    EXPECT_EQ(saved->totals.km, published->totals.km);
    EXPECT_EQ(saved->totals.cost, published->totals.cost);
    // The genes' repair tables went at the end: a repair after it sizes them again.
    EXPECT_EQ(first.RepairWouldMove(), firstWouldMove);
    // The repair comes before the evaluation, so an equal cost shows that the rebuilt tables leave
    // this gene worth what it was before the end.
    first.Repara();
    EXPECT_EQ(first.EvaluateCost(1), firstCost);
    StopQuietly(*document);
}

// Shows where the summary takes its figures from. A published copy of the incumbent's plan with a
// false distance must show up in the summary, whereas an empty snapshot must be passed over in
// favour of a fresh decoding.
TEST_F(SaveAtStopTest, TheBatchSummaryReadsThePublishedPlanOfTheIncumbent)
{
    auto document = StartPausedPlan();
    ASSERT_TRUE(document->PublishPlanSnapshot());
    // The published figures marked, to show where the summary read them.
    auto marked = std::make_shared<TPlanSnapshot>(*document->PlanSnapshot());
    marked->totals.km = 12345.5f;
    document->PublishPlanSnapshot(marked);
    BatchSummary published;
    ASSERT_TRUE(CollectBatchSummary(*document, published));
    EXPECT_EQ(published.totalKm, 12345.5f);

    // A published plan not read from the incumbent is not taken: the summary decodes its own.
    document->PublishPlanSnapshot(std::make_shared<TPlanSnapshot>());
    BatchSummary decoded;
    ASSERT_TRUE(CollectBatchSummary(*document, decoded));
    EXPECT_EQ(decoded.totalKm, document->IncumbentPlanSnapshot()->totals.km);
    EXPECT_GT(decoded.ordersServed, 0);
    // The mark touched the distance alone, so the counts read from the marked plan and those of
    // the fresh decoding have to agree.
    EXPECT_EQ(decoded.ordersServed, published.ordersServed);
    EXPECT_EQ(decoded.trips, published.trips);
    EXPECT_EQ(decoded.vehiclesUsed, published.vehiclesUsed);
    StopQuietly(*document);
}

// Covers the three things that decide a pause: the argument of SaveData, the automatic finish and
// the planner's answer. An argument of 1 leaves the search running without a question; with 0 an
// automatic run pauses silently and an attended one asks. A No keeps the search going, yet the
// save still returns true.
TEST_F(SaveAtStopTest, TheResultsPauseARunningSearchOnlyWhenAllowed)
{
    struct Case
    {
        const char* name;
        bool automatic;
        int noPause;
        std::vector<PromptAnswer> answers;
        bool pausedAfter;
        int questions;
    };
    const Case cases[] = {
        {"asked, yes", false, 0, {PromptAnswer::Yes}, true, 1},
        {"asked, no", false, 0, {PromptAnswer::No}, false, 1},
        {"automatic pauses silently", true, 0, {}, true, 0},
        {"the stop pauses nothing", false, 1, {}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto document = StartPausedPlan();
        // The fixture hands over a paused plan, so the search has to be set going first or the
        // pause could not be observed.
        document->OnPlay();
        ASSERT_FALSE(document->IsPaused());
        TStopOptions output;
        output.UpdateOutput = true;
        views.stopOptions.answer = output;
        if (c.automatic) {
            document->SetRunningTimeLimit(1);
            document->SetAskUser(false);
        }
        prompt.questionAnswers = c.answers;
        prompt.calls.clear();
        EXPECT_TRUE(document->SaveData(c.noPause));
        EXPECT_EQ(document->IsPaused(), c.pausedAfter);
        // Counted by kind and key, because the output's own result message may be among the
        // recorded calls.
        EXPECT_EQ(Questions(prompt, "PauseGenetic"), c.questions);
        StopQuietly(*document);
    }
}

// The upload must find the search paused in both cases, and the command must then put back the
// state it met: paused stays paused, running runs again. The busy count back at 0 shows that the
// timer's hold was released too.
TEST_F(SaveAtStopTest, GpsUploadsWithTheSearchHeldAndLeavesItAsItWas)
{
    for (const bool running : {false, true}) {
        SCOPED_TRACE(running ? "running" : "paused");
        auto document = StartPausedPlan();
        if (running)
            document->OnPlay();
        bTomTomWorkEnabled = 1;
        bTomTomWorkConnected = 1;
        UserParameters().TomTomFiles = 1;

        ASSERT_TRUE(document->OnCmdMsg(33325));

        EXPECT_EQ(outputs->uploads, (std::vector<std::pair<int, int>>{{-1, -1}}));
        EXPECT_EQ(outputs->pausedAtUpload, std::vector<bool>{true});
        EXPECT_EQ(outputs->navigationFiles, 1);
        EXPECT_EQ(document->IsPaused(), !running);
        EXPECT_EQ(document->GetTimerBusyCount(), 0);
        StopQuietly(*document);
        // The two flags set above are global, so they are put back before the next round and for
        // the tests that follow.
        ResetTomTomWork();
    }
}

// A command number is 63800 plus the application's position in the files section, counted from 0:
// B gives 63801 and K59 gives 63859. AFTER_SAVE selects the application, and a missing SHOW_MSG
// counts as a wish to be asked.
TEST_F(SaveAtStopTest, AfterSaveApplicationsRunAsTheirSectionsSay)
{
    struct Case
    {
        const char* name;
        std::string menus;
        std::vector<PromptAnswer> answers;
        std::vector<unsigned> run;
        std::vector<std::string> asked;
    };
    // A section past 1,024 characters: the application at its end keeps its own name.
    std::string longApps = "[ADDITIONAL_MENUS_FILES_APPS]\n";
    std::string longNames = "[ADDITIONAL_MENUS_NAMES]\n";
    for (int i = 0; i < 60; ++i) {
        longApps += "K" + std::to_string(i) + "=/opt/tools/a/rather/long/path/to/the/tool" +
                    std::to_string(i) + ".sh\n";
        longNames += "K" + std::to_string(i) + "=Tool " + std::to_string(i) + "\n";
    }
    // The 60 lines come to 3,070 characters with the heading, and the 1,024th falls within the
    // line of K19. K59 is thus far beyond it and would be lost if the section were cut there.
    ASSERT_GT(longApps.size(), 3000u);
    const std::string apps = "[ADDITIONAL_MENUS_FILES_APPS]\nA=a.sh\nB=b.sh\n"
                             "[ADDITIONAL_MENUS_NAMES]\nA=Tool A\nB=Tool B\n";
    const Case cases[] = {
        {"without a question", apps + "[B_CONFIG]\nAFTER_SAVE=1\nSHOW_MSG=0\n", {}, {63801}, {}},
        {"asked, yes",
         apps + "[B_CONFIG]\nAFTER_SAVE=1\n",
         {PromptAnswer::Yes},
         {63801},
         {"Tool B"}},
        {"asked, no", apps + "[B_CONFIG]\nAFTER_SAVE=1\n", {PromptAnswer::No}, {}, {"Tool B"}},
        {"no _CONFIG section", apps, {}, {}, {}},
        {"another moment", apps + "[A_CONFIG]\nBEFORE_LOAD=1\nSHOW_MSG=0\n", {}, {}, {}},
        {"a long section read whole",
         longApps + longNames + "[K59_CONFIG]\nAFTER_SAVE=1\n",
         {PromptAnswer::Yes},
         {63859},
         {"Tool 59"}},
    };
    auto document = NewDocument();
    document->SetAdditionalMenuHandler(&menus);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteUserMenus(c.menus);
        // The same file is rewritten for each case, so cached sections have to be dropped or the
        // previous case's settings would be read.
        trv::ClearProfileCache();
        menus.commands.clear();
        prompt.calls.clear();
        prompt.questionAnswers = c.answers;
        document->CheckExtraActionsAfterSave();
        EXPECT_EQ(menus.commands, c.run);
        // Stops the test on a different count, since the loop below indexes the recorded calls by
        // the expected ones.
        ASSERT_EQ(prompt.calls.size(), c.asked.size());
        for (std::size_t i = 0; i < c.asked.size(); ++i) {
            EXPECT_EQ(prompt.calls[i].key, "ExtraApplicationLaunch");
            EXPECT_NE(prompt.calls[i].text.find(c.asked[i]), std::string::npos)
                << prompt.calls[i].text;
        }
    }
}

// Both applications are listed, each with a key for a different moment, so a mix-up would show as
// the other's command. A carries SHOW_MSG=1 and still starts unasked before a load, while B has no
// SHOW_MSG and is asked about before the start.
TEST_F(SaveAtStopTest, BeforeLoadAndBeforeStartKeepToTheirOwnKeys)
{
    WriteUserMenus("[ADDITIONAL_MENUS_FILES_APPS]\nA=a.sh\nB=b.sh\n"
                   "[ADDITIONAL_MENUS_NAMES]\nA=Tool A\nB=Tool B\n"
                   "[A_CONFIG]\nBEFORE_LOAD=1\nSHOW_MSG=1\n[B_CONFIG]\nBEFORE_START=1\n");
    auto document = NewDocument();
    document->SetAdditionalMenuHandler(&menus);
    document->CheckExtraActionsBeforeLoad();
    EXPECT_EQ(menus.commands, std::vector<unsigned>{63800});
    EXPECT_TRUE(prompt.calls.empty()) << "before a load nothing is asked";

    menus.commands.clear();
    prompt.questionAnswers = {PromptAnswer::Yes};
    document->CheckExtraActionsBeforeStart();
    EXPECT_EQ(menus.commands, std::vector<unsigned>{63801});
    EXPECT_EQ(Questions(prompt, "ExtraApplicationLaunchBeforeStart"), 1);
}

} // namespace
