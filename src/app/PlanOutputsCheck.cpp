/*
 * Opens a saved plan in a headless batch run and checks its outputs. CheckSavedPlanOutputs
 * resolves the paths and the company, starts a CBatchHost, then opens and publishes the plan. The
 * published snapshot, the planning period and the tables from ServedPlanTables go together to
 * CheckPlanOutputs. A step that fails ends the check with a default result, with the reason left
 * in `problem`.
 */
#include "app/PlanOutputsCheck.h"

#include "app/BatchHost.h"
#include "app/ConfigurationFiles.h"
#include "document/SaturationIndex.h"
#include "document/TrevantorDoc.h"
#include "model/ModelContext.h"
#include "model/Resources.h"
#include "services/WebServiceTexts.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>

namespace {

// The dialogs whose column sets the web service's vehicles and trips tables show.
constexpr int kScheduledTrucksDialog = 4;
constexpr int kScheduledTripsDialog = 5;

std::string ServedTableText(int dialog, const std::function<std::string(int, TColumnWidths&)>& rows)
{
    // The column layout is asked for first, because the rows function needs the column count and
    // one width slot per column.
    std::string columns;
    const int columnCount = GetColumnsText(columns, dialog);
    // A negative count is held at 0 for the size alone: with -1 the vector is empty, where the
    // bare cast would ask for an enormous one. The rows function still receives the -1.
    TColumnWidths widths(static_cast<std::size_t>(std::max(columnCount, 0)), 0);
    return rows(columnCount, widths);
}

} // namespace

std::vector<TServedTable> ServedPlanTables(CTrevantorDoc& document)
{
    std::vector<TServedTable> tables;
    const TPlanSnapshotPtr plan = document.PlanSnapshot();
    // Without a published plan there is nothing to serve, so the list is empty.
    if (!plan)
        return tables;
    const TStateColors& colors = document.UserColors();
    tables.push_back({"GetScheduledTrucksTable",
                      ServedTableText(kScheduledTrucksDialog,
                                      [&](int columnCount, TColumnWidths& widths) {
                                          return GetScheduledResourcesTable(plan.get(), colors,
                                                                            columnCount, widths);
                                      }),
                      -1});
    // The row is the pair's index and is stored with its table; the vehicles' table carries -1
    // instead. With three pairs of which the second has no trips, the list holds rows -1, 0 and 2.
    for (int row = 0; row < plan->PairCount(); ++row)
        if (!plan->PairTrips(row).empty())
            tables.push_back({"GetScheduledTripsTable",
                              ServedTableText(kScheduledTripsDialog,
                                              [&](int columnCount, TColumnWidths& widths) {
                                                  return GetScheduledOrdersTable(
                                                      plan.get(), colors, row, columnCount, widths);
                                              }),
                              row});
    return tables;
}

TOutputsCheckResult CheckSavedPlanOutputs(const std::string& programFolder, const std::string& plan,
                                          const std::string& company, std::string& problem)
{
    std::error_code error;
    // The error_code overloads report failure without throwing; a path that cannot be examined
    // counts as no regular file and ends in the message below.
    const std::string planPath = std::filesystem::absolute(plan, error).lexically_normal().string();
    if (!std::filesystem::is_regular_file(planPath, error)) {
        problem = "no plan " + plan;
        return {};
    }
    // The program's files are found from its folder, whatever the working folder.
    const std::string folder =
        std::filesystem::absolute(programFolder, error).lexically_normal().string();
    ::setenv("TREVANTOR_HOME", folder.c_str(), 1);
    const std::string planned = company.empty() ? DefaultCompanyOf(folder) : company;
    if (planned.empty()) {
        problem = "no company in the Empresa.ini of " + folder;
        return {};
    }
    // The company travels as one command word, with its spaces turned into plus signs: "North
    // Area" becomes "/North+Area".
    std::string word = "/" + planned;
    std::replace(word.begin(), word.end(), ' ', '+');
    CBatchHost host;
    if (host.Start({"/BATCH", word}) != 0 || host.Document() == nullptr) {
        problem = "the program could not start on " + planned;
        return {};
    }
    CTrevantorDoc& document = *host.Document();
    TOutputsCheckResult result;
    if (!document.OnOpenDocument(planPath)) {
        problem = "the plan " + planPath + " could not be opened";
    } else if (document.PublishOpenedPlan(problem)) {
        // Holds the snapshot through the check, as the input carries just its raw pointer.
        const TPlanSnapshotPtr published = document.PlanSnapshot();
        TOutputsCheckInput input;
        input.plan = published.get();
        input.planningDate = document.PlanningDate();
        input.periodDays = ModelContext().planningPeriod;
        input.saturationFile = SaturationIndexFile();
        input.servedTables = ServedPlanTables(document);
        result = CheckPlanOutputs(input);
    }
    // Reached after a failed open or publish too, and while the host that owns the run still
    // exists.
    document.OnCloseDocument();
    return result;
}
