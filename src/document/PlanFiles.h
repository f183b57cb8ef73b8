#pragma once

// What a saved plan is made of, shared by the file set (PlanFiles.cpp), the containers
// (PlanContainer.cpp), their tests and the fuzz target of the plan's own formats.

#include "containers/SmartArray.h"
#include "platform/OleDate.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The fixed base name of every component inside a zip plan.
inline constexpr const char* kPlanComponentBase = "Trevantor";

// The opened plan's parameters, kept in the per-process folder while the plan is open.
inline constexpr const char* kPlanParametersCopyName = "Trevantor.ini";

// The component suffixes a zip plan takes, in the order it takes them; class matrices ("_<c>.dst")
// and pair tables ("_<c>.dyc") follow them.
inline constexpr std::array<const char*, 36> kPlanComponentSuffixes = {
    ".add",   ".alr",  ".ald",    ".far",  ".ini", ".nad",     ".nar",    ".ord",    ".pfar",
    ".rej",   ".sfar", ".tnk",    ".nod",  ".veh", ".gen",     ".wrh",    ".ore",    ".rre",
    ".vdc",   ".fst",  ".fstall", ".ttm",  ".coc", ".euc",     ".inc",    ".vel",    ".ccpen",
    ".ccdef", ".clui", ".clti",   ".cpgi", ".wre", ".prd-wrh", "_RE.mdb", ".fstcmr", ".adri"};

// Class numbers a plan's file names may carry; a larger one is refused as corrupt.
inline constexpr int kMostMatrixClasses = 4096;

// The class number of "<base>_<c><extension>" (digits only), or -1.
int PlanClassNumber(std::string_view name, std::string_view base, std::string_view extension);

// The canonical name of a plan component ("Trevantor" + a known suffix, or a class file), its
// letter case as the Windows program may have written it ignored; empty for any other name.
std::string PlanComponentName(std::string_view name);

// The running sums of the road-distance sampling, stored with a straight-line plan (".euc").
struct TRoadDistanceSums
{
    float roadKm = 0.0f;
    std::int32_t roadMinutes = 0;
    float straightKm = 0.0f;
    std::int32_t kept = 0; // reset with the sums, always 0
};

bool WriteRoadDistanceSums(const std::string& path, const TRoadDistanceSums& sums);
// False, and `sums` untouched, when the file cannot be read or is not 16 bytes.
bool ReadRoadDistanceSums(const std::string& path, TRoadDistanceSums& sums);

// A plan's last run as its files keep it: the figures of [Info] (seconds -1: none, and no [Info]
// written) and the sequence of its ".gen".
struct TPlanRun
{
    int solutionSeconds = -1;
    int incumbentSeconds = -1;
    float incumbentCost = 1e21f;
    float firstGeneCost = 1e21f;
    // False: the ".gen" holds the reserved word alone.
    bool hasSequence = false;
    std::vector<unsigned short> sequence;
};

// The [Info] of a plan's parameters file, as its last run left it (no sequence).
TPlanRun ReadPlanRunInfo(const std::string& parametersFile);

class CTrevantorEngine;
// What a save reads of a running engine, under its best-gene lock: the best gene's sequence and
// the [Info] costs, with the seconds given.
TPlanRun TakeEngineRun(CTrevantorEngine& engine, int solutionSeconds, int incumbentSeconds);

// The planning date as [Dates] "SchedulingDate" and the definitions' fetch date take it
// ("%02d%02d%04d": day, month, year); empty without a date.
std::string PlanDateText(const trv::OleDate& date);
// The planning date of [Dates] "SchedulingDate" ("%02d%02d%04d": day, month, year); false for
// any other text or an impossible day.
bool ParseSchedulingDateText(std::string_view text, trv::OleDate& date);

// The errors of the orders' and the resources' imports in one list, when there are any.
void ShowImportErrors(const CSmartStringArray& orderErrors,
                      const CSmartStringArray& resourceErrors);

// Operations of the document that the plan files call and other parts of the document provide:
// the imports of orders and resources, the date check, the run and the views' refresh, which the
// document sets, and the stop-points output of the reports.
struct TPlanFileLinks
{
    // Mode 1 (the plan's file) or 4 (the database): false when it failed, its errors in
    // `errors`.
    std::function<bool(int mode, const std::string& file, CSmartStringArray& errors,
                       const std::string& filter)>
        selectOrders;
    std::function<bool(int mode, const std::string& file, CSmartStringArray& errors,
                       const std::string& filter)>
        selectResources;
    // False when the planner refused to give a date.
    std::function<bool(int mode, bool ask)> checkIfDate;
    std::function<void()> play;
    std::function<void(int what, int keep)> refreshGrids;
    std::function<void()> writeStopPoints;
};

// The stop-points output alone, which traces that no reports are built; the document sets the
// others.
TPlanFileLinks StandInPlanFileLinks();
