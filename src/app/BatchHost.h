#pragma once

#include "app/StartupUi.h"

#include <memory>
#include <string>
#include <vector>

class CTrevantorApp;
class CTrevantorDoc;
class TimerService;

// The main window of a run without any window: it closes the plan on the close command and
// ends the event loop with the batch's exit code, after printing what the plan achieved.
class CHeadlessFrame : public MainFrame
{
  public:
    explicit CHeadlessFrame(CTrevantorDoc& document) : m_document(document) {}
    void ShowMaximized() override {}
    void OnMainWindowCommand(unsigned id) override;
    bool IsClosed() const { return m_closed; }
    int ExitCode() const { return m_exitCode; }

  private:
    CTrevantorDoc& m_document;
    bool m_closed = false;
    int m_exitCode = 0;
};

// A run without any window, on QCoreApplication: the application's one start-up with the
// headless face, the plan in a headless frame.
class CBatchHost : public StartupUi
{
  public:
    // The host makes its own application object; `timers` replace the event loop's (tests move
    // them by hand).
    CBatchHost();
    explicit CBatchHost(std::unique_ptr<TimerService> timers);
    // The program's application object.
    explicit CBatchHost(CTrevantorApp& app);
    ~CBatchHost() override;
    CBatchHost(const CBatchHost&) = delete;
    CBatchHost& operator=(const CBatchHost&) = delete;

    // The command-line words. 0 when the run is under way, else the exit code that says why it
    // could not start (traced).
    int Start(const std::vector<std::string>& words);
    // Runs the event loop (a QCoreApplication must exist) until the close; the exit code.
    int Exec();
    bool IsClosed() const;
    int ExitCode() const;
    CTrevantorDoc* Document() const;

    std::unique_ptr<TimerService> MakeTimers() override;
    std::unique_ptr<MainFrame> CreateMainFrame(CTrevantorDoc& document) override;
    void StartWebServices(CTrevantorApp& app) override;

  private:
    std::unique_ptr<CTrevantorApp> m_ownApp;
    CTrevantorApp* m_app;
    std::unique_ptr<TimerService> m_timers;
    CHeadlessFrame* m_frame = nullptr;
    bool m_startFailed = false;
};
