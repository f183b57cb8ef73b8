#pragma once

#include "WidgetTest.h"
#include "app/MainFrm.h"
#include "document/TimerService.h"
#include "document/TrevantorDoc.h"

#include <memory>

// A document on timers the test moves, and its main window made and created (not shown).
class FrameTest : public trv::test::WidgetTest
{
  protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        auto manual = std::make_unique<CManualTimerService>();
        timers = manual.get();
        document.SetTimerService(std::move(manual));
        frame = std::make_unique<CMainFrame>(document, "Trevantor");
        frame->SetProcessTempFolder({}); // the test's own process folder stays
        frame->OnCreate(document, false);
    }
    void TearDown() override
    {
        frame.reset();
        WidgetTest::TearDown();
    }

    CTrevantorDoc document;
    CManualTimerService* timers = nullptr;
    std::unique_ptr<CMainFrame> frame;
};
