#pragma once

#include <memory>
#include <string>
#include <vector>

class CTrevantorDoc;
class TimerService;

// A batch run without any window, on QCoreApplication: the least of the start-up a batch needs,
// the document with a new plan in batch mode and the batch timer. The host stands in for the
// main window: the close command closes the plan and ends the event loop with the batch's exit
// code.
class CBatchHost
{
  public:
    CBatchHost();
    // `timers` replace the event loop's (tests move them by hand).
    explicit CBatchHost(std::unique_ptr<TimerService> timers);
    ~CBatchHost();
    CBatchHost(const CBatchHost&) = delete;
    CBatchHost& operator=(const CBatchHost&) = delete;

    // The command-line words as the shell keeps them. 0 when the batch is under way, else the
    // exit code that says why it could not start (traced, and told on stderr).
    int Start(const std::vector<std::string>& words);
    // Runs the event loop (a QCoreApplication must exist) until the close; the exit code.
    int Exec();
    bool IsClosed() const { return m_closed; }
    int ExitCode() const { return m_exitCode; }
    CTrevantorDoc* Document() const { return m_document.get(); }

  private:
    int Fail(int exitCode, const std::string& reason);
    void OnMainWindowCommand(unsigned id);

    std::unique_ptr<TimerService> m_timers;
    std::unique_ptr<CTrevantorDoc> m_document;
    bool m_closed = false;
    int m_exitCode = 0;
};
