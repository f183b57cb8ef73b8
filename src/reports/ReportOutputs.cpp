// The document's outputs through one CReports per call.

#include "reports/ReportOutputs.h"

#include "document/TrevantorDoc.h"
#include "document/WriteIfBuilder.h"
#include "reports/Reports.h"

#include <algorithm>

// All the generations that take a request pass here, so that their targets are remembered. Those
// written before a failed result are recorded as well.
bool CReportOutputs::RunGeneration(int flags, const TReportRequest& request)
{
    CReports reports(m_document);
    // The output condition window the program installed, lent to the definitions that ask the
    // planner which values to write.
    reports.SetConditionBuilder(GetWriteIfBuilder());
    const bool result = reports.Generate(static_cast<unsigned>(flags), request);
    // Taken only once the generation is over: a long write does not hold up WrittenTargets() or
    // another thread's generation.
    const std::lock_guard<std::mutex> lock(m_writtenLock);
    for (const TReportTarget& output : reports.Written()) {
        // A target is known by name and target together. Writing the same pair twice keeps one
        // entry with the latest details; the same name with another target adds a second.
        const auto same = [&output](const TReportTarget& known) {
            return known.name == output.name && known.target == output.target;
        };
        const auto known = std::find_if(m_written.begin(), m_written.end(), same);
        if (known == m_written.end())
            m_written.push_back(output);
        else
            *known = output;
    }
    return result;
}

// Runs outside RunGeneration, as do the TOMTOM, routes and saturation outputs, so nothing is added
// to the written targets.
void CReportOutputs::GeneraStopPointsOutput()
{
    CReports(m_document).GeneraStopPointsOutput();
}

bool CReportOutputs::GenerateTOMTOMWeb(int row, int trip)
{
    CReports(m_document).GenerateTOMTOMWeb(row, trip);
    // Says that the call was made; it carries no result of the generation.
    return true;
}

bool CReportOutputs::GenerateTOMTOMFiles()
{
    CReports(m_document).GenerateTOMTOMFiles();
    return true;
}

bool CReportOutputs::GenerateRoutesReport()
{
    return CReports(m_document).GenerateRoutesReport();
}

std::vector<TReportTarget> CReportOutputs::WrittenTargets() const
{
    const std::lock_guard<std::mutex> lock(m_writtenLock);
    // The copy is made while the lock is held, so the caller can walk it freely.
    return m_written;
}

// The definition name is ignored; `kind` serves as the generation's flags.
bool CReportOutputs::Generate(int kind, const trv::OleDate& date, const std::string&,
                              const TPlanSnapshot& plan)
{
    TReportRequest request;
    request.date = date;
    // The web output belongs to no creation.
    request.creationId = kind == kWebOutput ? -1 : m_document.SelectedOutputIndex();
    // The request only borrows the plan, which must live until the generation returns.
    request.plan = &plan;
    return RunGeneration(kind, request);
}

bool CReportOutputs::GenerateCustomOutput(const trv::OleDate& date, int outputIndex, int vehicle,
                                          const TPlanSnapshot& plan, std::string& outputPath)
{
    TReportRequest request;
    request.date = date;
    request.creationId = outputIndex;
    request.plan = &plan;
    request.row = vehicle;
    // Lent by address: the generation works on the caller's own string.
    request.fileName = &outputPath;
    return RunGeneration(kReportCustomer, request);
}

bool CReportOutputs::GenerateTripOutput(int mode, const trv::OleDate& date,
                                        const std::string& filter, int row, int trip,
                                        const TPlanSnapshot& plan)
{
    TReportRequest request;
    request.date = date;
    request.creationId = m_document.SelectedOutputIndex();
    request.condition = filter;
    request.plan = &plan;
    request.row = row;
    request.trip = trip;
    return RunGeneration(mode, request);
}

bool CReportOutputs::WriteSaturationIndexFiles()
{
    return CReports(m_document).CalculaIndiceSaturacion();
}
