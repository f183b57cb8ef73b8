#pragma once

#include "document/DocumentCommands.h"

#include <string>

// The application's new-plan command and its report commands, which the reports answer. The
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

class ReportMenuCommands
{
  public:
    virtual ~ReportMenuCommands() = default;
    // The new-plan command (57600).
    virtual void OnFileNew() = 0;
    // A command of kReportCommandRanges.
    virtual void OnReportCommand(unsigned id) = 0;
};
