#pragma once

#include "platform/OleDate.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CTrevantorDoc;
class TPlanSnapshot;
class CTrevantorEngine;
class TGen;

// A definition an output wrote: its name, its target (file name or URL) and the rows it
// received.
struct TReportTarget
{
    std::string name;
    std::string target;
    int rows = 0;
};

// The document's one way to the reports subsystem: an output of a kind for the planning date,
// and the saturation-index files. The reports work installs its own; until then a tracing null
// one stands in.
class ReportOutputs
{
  public:
    static constexpr int kWebOutput = 16;

    virtual ~ReportOutputs() = default;
    // One output of `kind` for `date` (its valid flag is the date's status), of `plan`;
    // `definition` "" takes the kind's own. May run on the web export thread.
    virtual bool Generate(int kind, const trv::OleDate& date, const std::string& definition,
                          const TPlanSnapshot& plan) = 0;
    // The saturation-index files of the incumbent; called under the step lock.
    virtual bool WriteSaturationIndexFiles() = 0;
    // The routes report of the incumbent. Until the reports have it, traced.
    virtual bool GenerateRoutesReport();
    // Uploads to the fleet service the trips of pair row `row` (-1 every pair), trip `trip` (-1
    // every trip). Until the reports have it, traced.
    virtual bool GenerateTOMTOMWeb(int row, int trip);
    // The navigation devices' itinerary files of the incumbent. Until the reports have it,
    // traced.
    virtual bool GenerateTOMTOMFiles();
    // The custom output (kind 2) of pair row `vehicle` (-1 every pair) by the output at
    // `outputIndex`; `outputPath` receives the file written. Until the reports have it, traced.
    virtual bool GenerateCustomOutput(const trv::OleDate& date, int outputIndex, int vehicle,
                                      const TPlanSnapshot& plan, std::string& outputPath);
    // The result outputs of `mode` for `date`, restricted to the records `filter` (a condition of
    // the outputs' records) selects, for pair row `row` (-1 every pair) and trip `trip`: the
    // release of trips to the operation. Until the reports have it, traced.
    virtual bool GenerateTripOutput(int mode, const trv::OleDate& date, const std::string& filter,
                                    int row, int trip, const TPlanSnapshot& plan);
    // The stop-point output of the incumbent, written when the plan is stored. Until the reports
    // have it, traced.
    virtual void GeneraStopPointsOutput();
    // Every definition the outputs have written so far, once each, its latest writing.
    virtual std::vector<TReportTarget> WrittenTargets() const { return {}; }
};

// Writes nothing; each output traces that it is not there yet, once.
class CNullReportOutputs : public ReportOutputs
{
  public:
    bool Generate(int kind, const trv::OleDate& date, const std::string& definition,
                  const TPlanSnapshot& plan) override;
    bool WriteSaturationIndexFiles() override;

  private:
    std::once_flag m_generateTraced;
    std::once_flag m_saturationTraced;
};

// A thread the document can wait on for a while and always joins: the web export.
class CWebExportThread
{
  public:
    explicit CWebExportThread(std::function<int()> work);
    ~CWebExportThread();
    CWebExportThread(const CWebExportThread&) = delete;
    CWebExportThread& operator=(const CWebExportThread&) = delete;

    // True when the work has ended within `wait`.
    bool WaitFor(std::chrono::milliseconds wait);
    bool joinable() const { return m_thread.joinable(); }
    void join();
    int ExitCode() const;

  private:
    mutable std::mutex m_lock;
    std::condition_variable m_ended;
    bool m_done = false;
    int m_exitCode = 0;
    std::thread m_thread;
};

// A copy of the incumbent taken under the readers' lock and evaluated outside it, so the
// search goes on while the copy is read.
std::unique_ptr<TGen> EvaluatedIncumbentCopy(CTrevantorEngine& engine, const char* caller);

// The web export thread's work: the incumbent copied under the readers' lock, evaluated outside
// every lock, written as the web output for `planningDate` (taken on the main thread when the
// export started, so the thread reads nothing the main thread changes). Returns 1.
int ThreadWeb(CTrevantorDoc* document, const trv::OleDate& planningDate);
