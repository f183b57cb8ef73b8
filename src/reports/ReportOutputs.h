/*
 * Carries the document's output calls over to CReports and remembers which targets were written.
 * The generations that take a request go through RunGeneration, which updates the shared list
 * under a lock, because two threads may generate at once.
 */
#pragma once

// The document's outputs written by the reports: one generation per call.

#include "document/WebExport.h"

#include <mutex>
#include <vector>

struct TReportRequest;

class CReportOutputs : public CNullReportOutputs
{
  public:
    // The document is held by reference and has to outlive this object.
    explicit CReportOutputs(CTrevantorDoc& document) : m_document(document) {}

    bool Generate(int kind, const trv::OleDate& date, const std::string& definition,
                  const TPlanSnapshot& plan) override;
    bool GenerateCustomOutput(const trv::OleDate& date, int outputIndex, int vehicle,
                              const TPlanSnapshot& plan, std::string& outputPath) override;
    bool GenerateTripOutput(int mode, const trv::OleDate& date, const std::string& filter, int row,
                            int trip, const TPlanSnapshot& plan) override;
    void GeneraStopPointsOutput() override;
    bool WriteSaturationIndexFiles() override;
    bool GenerateTOMTOMWeb(int row, int trip) override;
    bool GenerateTOMTOMFiles() override;
    bool GenerateRoutesReport() override;
    std::vector<TReportTarget> WrittenTargets() const override;

  private:
    bool RunGeneration(int flags, const TReportRequest& request);

    CTrevantorDoc& m_document;
    // The web export thread generates beside the GUI.
    mutable std::mutex m_writtenLock;
    // One entry for each pair of name and target, in order of first writing; guarded by
    // m_writtenLock.
    std::vector<TReportTarget> m_written;
};
