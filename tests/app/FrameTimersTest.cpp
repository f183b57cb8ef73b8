// Timers of the main window that the document's dispatcher passes to the windows.

#include "../document/RecordingDocumentViews.h"
#include "BatchCompany.h"
#include "document/BatchRun.h"
#include "document/TimerService.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class MapWaitViews : public RecordingDocumentViews
{
  public:
    bool MapReady() const override { return ready; }
    void RoadEditorTimerStep() override { ++roadEditorSteps; }
    bool ready = false;
    int roadEditorSteps = 0;
};

TEST_F(BatchCompanyTest, BatchStartRetriesEveryFiveSecondsUntilTheMapIsReadyThenRunsOnce)
{
    MapWaitViews views;
    CTrevantorDoc document(&views);
    auto manual = std::make_unique<CManualTimerService>();
    CManualTimerService& timers = *manual;
    document.SetTimerService(std::move(manual));
    document.SetTimer(kTimerBatchStart, 750); // "BATCH_TIMER"
    for (int wait : {750, 5000, 5000}) {
        timers.Advance(wait);
        EXPECT_EQ(timers.DueIn(kTimerBatchStart), 5000);
    }
    views.ready = true;
    timers.Advance(5000);
    EXPECT_FALSE(timers.IsArmed(kTimerBatchStart));
}

TEST_F(BatchCompanyTest, RoadEditorStepWaitsForALongOperation)
{
    MapWaitViews views;
    CTrevantorDoc document(&views);
    auto manual = std::make_unique<CManualTimerService>();
    CManualTimerService& timers = *manual;
    document.SetTimerService(std::move(manual));
    document.SetTimer(135, 200);
    document.PauseAllTimers(true);
    timers.Advance(200);
    EXPECT_EQ(views.roadEditorSteps, 0);
    EXPECT_EQ(timers.DueIn(135), 100);
    document.PauseAllTimers(false);
    timers.Advance(100);
    EXPECT_EQ(views.roadEditorSteps, 1);
    EXPECT_EQ(timers.DueIn(135), 200); // its own period back
}

} // namespace
