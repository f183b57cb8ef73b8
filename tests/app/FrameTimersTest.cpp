// Timers of the main window that the document's dispatcher passes to the windows.

#include "../document/RecordingDocumentViews.h"
#include "BatchCompany.h"
#include "document/BatchRun.h"
#include "document/TimerService.h"
#include "model/ModelContext.h"
#include "params/Parameters.h"
#include "platform/OleDate.h"
#include "platform/UserPrompt.h"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

// Checks by hand-moved time what the batch start timer and timers 135 and 177 do when they fall
// due, and when each is due next. MakeDocument joins a fresh document to the stub views and a
// manual timer service. A test then arms a timer with SetTimer, moves time with Advance, and reads
// the effect from the views or a recording prompt and the next due time from DueIn. The ready flag
// sets the map state the document sees, and the step counter shows whether a road editor step got
// through.
class MapWaitViews : public RecordingDocumentViews
{
  public:
    bool MapReady() const override { return ready; }
    void RoadEditorTimerStep() override { ++roadEditorSteps; }
    bool ready = false;
    int roadEditorSteps = 0;
};

// A document on the views above and on timers the test moves; a new one for each call.
class FrameTimersTest : public BatchCompanyTest
{
  protected:
    CTrevantorDoc& MakeDocument()
    {
        // The old document goes first, because it was given a pointer to the views replaced on the
        // next line.
        document.reset();
        views = MapWaitViews();
        document = std::make_unique<CTrevantorDoc>(&views);
        auto manual = std::make_unique<CManualTimerService>();
        // Taken before the move, which leaves manual null.
        timers = manual.get();
        document->SetTimerService(std::move(manual));
        return *document;
    }

    MapWaitViews views;
    std::unique_ptr<CTrevantorDoc> document;
    CManualTimerService* timers = nullptr;
};

TEST_F(FrameTimersTest, BatchStartRetriesEveryFiveSecondsUntilTheMapIsReadyThenRunsOnce)
{
    CTrevantorDoc& plan = MakeDocument();
    plan.SetTimer(kTimerBatchStart, 750); // "BATCH_TIMER"
    // Falls due at 750, 5750 and 10750 ms with no map ready; each time the wait becomes 5000, not
    // the 750 first asked for.
    for (int wait : {750, 5000, 5000}) {
        timers->Advance(wait);
        EXPECT_EQ(timers->DueIn(kTimerBatchStart), 5000);
    }
    views.ready = true;
    timers->Advance(5000);
    EXPECT_FALSE(timers->IsArmed(kTimerBatchStart));
}

TEST_F(FrameTimersTest, RoadEditorStepWaitsForALongOperation)
{
    CTrevantorDoc& plan = MakeDocument();
    plan.SetTimer(135, 200);
    plan.PauseAllTimers(true);
    timers->Advance(200);
    EXPECT_EQ(views.roadEditorSteps, 0);
    // The step held back at 200 ms is tried again after 100, not after a whole period.
    EXPECT_EQ(timers->DueIn(135), 100);
    plan.PauseAllTimers(false);
    timers->Advance(100);
    EXPECT_EQ(views.roadEditorSteps, 1);
    EXPECT_EQ(timers->DueIn(135), 200); // its own period back
}

TEST_F(FrameTimersTest, RealTimeNoticeOnceAndOnlyWithoutAFleetServicePeriod)
{
    struct Case
    {
        int fleetCheck;
        int fleetMinutes;
        std::size_t notices;
    };
    // The minutes decide, not the check flag: 1 with 0 minutes gives one notice, 0 with 5 minutes
    // gives none.
    for (const Case& c : {Case{1, 0, 1}, Case{0, 5, 0}}) {
        CTrevantorDoc& plan = MakeDocument();
        const std::int64_t now = std::time(nullptr);
        plan.SetClock([now] { return now; });
        const std::tm local = *std::localtime(static_cast<const std::time_t*>(&now));
        // Today's date, from the same instant as the fixed clock, so midnight cannot part them.
        ModelContext().planningDate =
            trv::OleDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
        UserParameters().ScheduleDayRealTime = 1;
        UserParameters().CompruebaEstadoServiciosWebfleet = c.fleetCheck;
        UserParameters().TiempoCompruebaEstadoServiciosWebfleet = c.fleetMinutes;
        trv::RecordingUserPrompt prompt;
        trv::UserPrompt* kept = trv::InstallUserPrompt(&prompt);
        plan.SetTimer(177, 1000);
        timers->Advance(1000);
        // A second firing, at 61000 ms, which must not repeat the notice.
        timers->Advance(60000);
        // Put back before the local prompt goes out of scope.
        trv::InstallUserPrompt(kept);
        std::vector<std::string> keys;
        for (const auto& call : prompt.calls)
            keys.push_back(call.kind + " " + call.key);
        EXPECT_EQ(keys, std::vector<std::string>(c.notices, "message ScheduleDateRealTimeControl"));
        EXPECT_EQ(timers->DueIn(177), 60000);
    }
}

} // namespace
