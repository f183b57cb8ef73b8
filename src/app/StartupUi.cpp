/*
 * Supplies the default behaviour of the start-up interface: creating the frame arms the batch
 * timer in batch mode, splash texts are only stored, and no timers are offered.
 */
#include "app/StartupUi.h"

#include "document/BatchRun.h"
#include "document/TimerService.h"
#include "document/TrevantorDoc.h"
#include "params/ParameterFiles.h"
#include "platform/Profile.h"

namespace {

constexpr int kDefaultBatchTimerMs = 5000;

} // namespace

int BatchTimerMilliseconds()
{
    return trv::GetProfileInt("TIMER", "BATCH_TIMER", kDefaultBatchTimerMs, ConfigurationFile());
}

void MainFrame::OnCreate(CTrevantorDoc& document, bool batchMode)
{
    if (batchMode)
        document.SetTimer(kTimerBatchStart, BatchTimerMilliseconds());
}

void StartupUi::SetSplashText(int line, const std::string& text)
{
    if (line >= 0 && line < 4)
        m_splashLines[line] = text;
}

std::unique_ptr<TimerService> StartupUi::MakeTimers()
{
    return nullptr;
}
