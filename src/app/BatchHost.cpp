/*
 * Runs the program without a window. Start hands the host to the application's start-up as its
 * user interface, from which the timers and the main frame come, and Exec then stays in Qt's event
 * loop. The close command reaches the frame, which gathers the summary while the document is still
 * open, closes the document, keeps the exit code and ends the loop. The host holds a plain pointer
 * to that frame and reads the closed state and exit code through it.
 */
#include "app/BatchHost.h"

#include "KLV/Trace.h"
#include "app/TrevantorApp.h"
#include "document/BatchRun.h"
#include "document/DistancesReport.h"
#include "document/TimerService.h"
#include "document/TrevantorDoc.h"
#include "params/Parameters.h"
#include "routing/RoutingMapAndGuideClient.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>

namespace {

constexpr unsigned kCloseCommand = 57602;

// The running-time end (the timer's or the generation limit's) has run.
bool RunEndRan(const CTrevantorDoc& document)
{
    // A default-constructed time point stands for an end that has not been recorded.
    return document.GetBatchRunEnd().searchEnd != std::chrono::steady_clock::time_point();
}

} // namespace

void CHeadlessFrame::OnMainWindowCommand(unsigned id)
{
    // A repeated close command does nothing, so the document is closed and its summary printed
    // once.
    if (id != kCloseCommand || m_closed)
        return;
    TRV_TRACE(2, "CHeadlessFrame::OnMainWindowCommand", "Cierre del programa del lote");
    int exitCode = m_document.GetBatchExitCode();
    std::string detail = m_document.GetBatchExitDetail();
    // After the running-time end's save, before the close tears the run down.
    if (exitCode == kBatchExitOk && RunEndRan(m_document)) {
        BatchSummary summary;
        CollectBatchSummary(m_document, summary);
        PrintBatchSummary(summary, stdout);
        const TDistancesReport distances = ReportDistances(m_document);
        std::printf("Distances: %s\n", distances.Text().c_str());
        // The test order matters: the places file is written even for an empty list, and only the
        // message depends on there being places.
        if (!summary.planPath.empty() && !distances.allStraight &&
            WriteStraightLinePlaces(distances, summary.planPath) &&
            !distances.straightLines.empty())
            std::printf("Places on straight lines: %s\n",
                        StraightLinePlacesFile(summary.planPath).c_str());
        std::fflush(stdout);
        // An unsaved plan outranks incomplete distances: with both, the code is
        // kBatchExitPlanNotSaved.
        if (summary.planPath.empty()) {
            exitCode = kBatchExitPlanNotSaved;
            detail = summary.planProblem;
        } else if (distances.Incomplete())
            exitCode =
                distances.allStraight ? kBatchExitStraightLines : kBatchExitPlacesOnStraightLines;
    }
    m_document.OnCloseDocument();
    m_closed = true;
    m_exitCode = exitCode;
    if (m_exitCode != kBatchExitOk) {
        TRV_TRACE(1, "CHeadlessFrame::OnMainWindowCommand", "Fin del lote con código %d: %s",
                  m_exitCode, BatchExitReason(m_exitCode));
        std::fprintf(stderr, "trevantor: %s%s%s\n", BatchExitReason(m_exitCode),
                     detail.empty() ? "" : ": ", detail.c_str());
    }
    // Nothing happens when no loop runs (tests step the timers by hand).
    QCoreApplication::exit(m_exitCode);
}

CBatchHost::CBatchHost() : CBatchHost(std::unique_ptr<TimerService>()) {}

CBatchHost::CBatchHost(std::unique_ptr<TimerService> timers)
    : m_ownApp(std::make_unique<CTrevantorApp>()), m_app(m_ownApp.get()),
      m_timers(std::move(timers))
{
}

// The application is borrowed, so it must outlive the host; m_ownApp stays empty.
CBatchHost::CBatchHost(CTrevantorApp& app) : m_app(&app) {}

// Defined here because the header only forward-declares the types its unique_ptr members delete.
CBatchHost::~CBatchHost() = default;

void CBatchHost::StartWebServices(CTrevantorApp& app)
{
    app.StartWebServiceThread();
}

int CBatchHost::Start(const std::vector<std::string>& words)
{
    if (m_app->InitInstance(words, *this))
        return kExitNormal;
    m_startFailed = true;
    return m_app->ExitCode();
}

int CBatchHost::Exec()
{
    // A close handled before the loop starts has no loop to end, so exec() would wait on.
    if (IsClosed())
        return ExitCode();
    return QCoreApplication::exec();
}

bool CBatchHost::IsClosed() const
{
    return m_startFailed || (m_frame != nullptr && m_frame->IsClosed());
}

int CBatchHost::ExitCode() const
{
    if (m_startFailed)
        return m_app->ExitCode();
    return m_frame != nullptr ? m_frame->ExitCode() : kExitNormal;
}

CTrevantorDoc* CBatchHost::Document() const
{
    return m_startFailed ? nullptr : m_app->Document();
}

std::unique_ptr<TimerService> CBatchHost::MakeTimers()
{
    // Ownership moves out, so a second call returns null.
    return std::move(m_timers);
}

std::unique_ptr<MainFrame> CBatchHost::CreateMainFrame(CTrevantorDoc& document)
{
    auto frame = std::make_unique<CHeadlessFrame>(document);
    m_frame = frame.get();
    return frame;
}
