#pragma once

// The outputs checker: reads what a save of the plan wrote (result files, route files, the
// saturation indices, the web service's tables) and compares each figure with the published
// plan it was written from.

#include "document/PlanSnapshot.h"
#include "platform/OleDate.h"

#include <string>
#include <vector>

// A table of the web service as it was served: its name and its "data:" text.
struct TServedTable
{
    std::string name;
    std::string text;
    int row = -1; // the pair row of a trips table; -1 for the vehicles table
};

// What the checker compares against.
struct TOutputsCheckInput
{
    const TPlanSnapshot* plan = nullptr;
    trv::OleDate planningDate;
    // The scheduling period's days; the plan's working days count too.
    int periodDays = 1;
    // The company folder's saturation file; empty when the company has none.
    std::string saturationFile;
    std::vector<TServedTable> servedTables;
};

struct TOutputsCheckResult
{
    int files = 0;
    std::vector<std::string> disagreements;

    bool Agrees() const { return disagreements.empty(); }
    // "Outputs checked: N files, all agree with the plan", or the first disagreement.
    std::string Line() const;
};

// Compares every output the definitions name, that the save wrote, with the plan.
TOutputsCheckResult CheckPlanOutputs(const TOutputsCheckInput& input);

// ---- Pieces the checks share with their tests ---------------------------------------------------

// A text output read back: its header and its rows, each cut at the separator.
struct TOutputTable
{
    std::string definition;
    std::string path;
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;

    // The column's position in the header; -1 when the header has none of that name.
    int Column(const std::string& name) const;
};
