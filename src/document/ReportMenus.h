#pragma once

#include "document/DocumentCommands.h"

#include <string>
#include <vector>

// The application's report commands, which the reports answer (New stays the application's). The
// shell routes the ids here; until the reports install their own, the shell only traces them.

// Report commands the application routes, both ends included: current and historical report
// files, custom reports, system reports.
inline constexpr unsigned kReportCommandRanges[][2] = {
    {62400, 62500}, {62600, 62700}, {63000, 63100}, {63200, 63300},
    {63400, 63500}, {63600, 63700}, {63750, 63790},
};

inline constexpr bool IsReportCommand(unsigned id)
{
    for (const auto& range : kReportCommandRanges)
        if (id >= range[0] && id <= range[1])
            return true;
    return false;
}

// "Reports/" in the program folder.
std::string GetReportsFolder();

// Viewer report folders under the Reports folder, and the first command of each.
inline constexpr const char* kCurrentReportsFolder = "Crystal/Actual/";
inline constexpr const char* kHistoricalReportsFolder = "Crystal/Historical/";
inline constexpr unsigned kFirstCurrentReportCommand = 62400;
inline constexpr unsigned kFirstHistoricalReportCommand = 62600;

// The report definition files ("*.ini") of a folder that a report menu numbers, in name order
// ignoring letter case (file n answers to the folder's first command + n). A non-empty
// `available` ("AvailableReports" lines: a file name, optionally "=label") keeps only the files
// it names, whatever their case.
std::vector<std::string> AllowedReportFiles(const std::string& folder,
                                            const std::vector<std::string>& available);

// The company's report list: "<company name>Reports.ini" in the company's configuration folder
// (`<programFolder><alias>/Configuration/`) when it exists, else "<alias>Reports.ini" there,
// found whatever their letter case. The ribbon and the report commands read the same file.
std::string CompanyReportsListFile(const std::string& programFolder, const std::string& alias);

// The "AvailableReports" lines of the company's report list; empty when it has none.
std::vector<std::string> CompanyAvailableReports();

// The standard reports database, "reports/Reports_forms.mdb" in the program folder, found
// whatever its letter case.
std::string StandardReportsDatabase();

class ReportMenuCommands
{
  public:
    virtual ~ReportMenuCommands() = default;
    // A command of kReportCommandRanges.
    virtual void OnReportCommand(unsigned id) = 0;
};
