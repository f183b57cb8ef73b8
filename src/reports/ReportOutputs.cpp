// The document's outputs through one CReports per call.

#include "reports/ReportOutputs.h"

#include "document/TrevantorDoc.h"
#include "reports/Reports.h"

namespace {

bool RunGeneration(CTrevantorDoc& document, CFetchConditionBuilder* builder, int flags,
                   const TReportRequest& request)
{
    CReports reports(document);
    reports.SetConditionBuilder(builder);
    return reports.Generate(static_cast<unsigned>(flags), request);
}

} // namespace

bool CReportOutputs::Generate(int kind, const trv::OleDate& date, const std::string&,
                              const TGen& solution)
{
    TReportRequest request;
    request.date = date;
    // The web output belongs to no creation.
    request.creationId = kind == kWebOutput ? -1 : m_document.SelectedOutputIndex();
    request.gene = &solution;
    return RunGeneration(m_document, m_conditionBuilder, kind, request);
}

bool CReportOutputs::GenerateCustomOutput(const trv::OleDate& date, int outputIndex, int vehicle,
                                          const TGen& solution, std::string& outputPath)
{
    TReportRequest request;
    request.date = date;
    request.creationId = outputIndex;
    request.gene = &solution;
    request.row = vehicle;
    request.fileName = &outputPath;
    return RunGeneration(m_document, m_conditionBuilder, kReportCustomer, request);
}

bool CReportOutputs::GenerateTripOutput(int mode, const trv::OleDate& date,
                                        const std::string& filter, int row, int trip,
                                        const TGen& solution)
{
    TReportRequest request;
    request.date = date;
    request.creationId = m_document.SelectedOutputIndex();
    request.condition = filter;
    request.gene = &solution;
    request.row = row;
    request.trip = trip;
    return RunGeneration(m_document, m_conditionBuilder, mode, request);
}
