/*
 * Works out which finish actions a stop can offer and which of them start ticked.
 * ProbeStopConditions gathers the facts from the output definitions, the engine, the parameters
 * and the program folder; OfferStopOptions then combines them with the stored choices and consults
 * nothing else. Reading, writing and intersecting the choices all walk one key table, so the three
 * cover the same options.
 */
#include "document/StopOptionsOffer.h"

#include "KLV/Fetch.h"
#include "KLV/TomTomWork.h"
#include "optimiser/TrevantorEngine.h"
#include "params/Parameters.h"
#include "platform/Path.h"
#include "platform/Profile.h"
#include "platform/ProgramFolder.h"
#include "platform/Text.h"

#include <utility>

namespace {

constexpr const char* kStopSection = "StopParameters";

// The eight keys in the order the dialog writes them, with their members and defaults.
struct TStopKey
{
    const char* key;
    bool TStopOptions::*flag;
    int defaultValue;
};
// An option left out of this table would be neither read nor written, and Intersection would leave
// it as TStopOptions initialises it.
constexpr TStopKey kStopKeys[] = {
    {"SaveSchedule", &TStopOptions::SaveSchedule, 1},
    {"UpdateReports", &TStopOptions::UpdateReports, 1},
    {"UpdateRoutes", &TStopOptions::UpdateRoutes, 0},
    {"UpdateOutput", &TStopOptions::UpdateOutput, 0},
    {"SaveScheduleWeb", &TStopOptions::SaveScheduleWeb, 1},
    {"UpdateGPS", &TStopOptions::UpdateGPS, 0},
    {"ProductStocks", &TStopOptions::ProductStocks, 0},
    {"IntermediateOutput", &TStopOptions::IntermediateOutput, 0},
};

TStopOptions Intersection(const TStopOptions& a, const TStopOptions& b)
{
    TStopOptions both;
    for (const TStopKey& key : kStopKeys)
        both.*key.flag = a.*key.flag && b.*key.flag;
    return both;
}

// "ROUTES" takes any non-zero answer of the opening; the others exactly 1.
bool OpensForReading(CFetch& definition, const char* name, bool anyNonZero)
{
    const int opened = definition.Init(name, "", "", FETCH_MODE_READ);
    return anyNonZero ? opened != 0 : opened == 1;
}

} // namespace

TStopOptions ReadStoredStopOptions(const std::string& paramsFile)
{
    TStopOptions options;
    // Any non-zero number counts as chosen: a stored 2 reads as true, and WriteStopOptions would
    // put it back as 1.
    for (const TStopKey& key : kStopKeys)
        options.*key.flag =
            trv::GetProfileInt(kStopSection, key.key, key.defaultValue, paramsFile) != 0;
    return options;
}

void WriteStopOptions(const TStopOptions& options, const std::string& paramsFile)
{
    for (const TStopKey& key : kStopKeys)
        trv::WriteProfileString(kStopSection, key.key, options.*key.flag ? "1" : "0", paramsFile);
}

TStopOptionsOffer OfferStopOptions(const TStopOptions& stored, const TStopConditions& conditions)
{
    const TStopConditions& c = conditions;
    TStopOptionsOffer offer;
    TStopOptions& offered = offer.offered;
    offered.SaveSchedule = true;
    offered.UpdateReports =
        c.schedulingResult && c.driverSummary && c.driverTripSummary && c.reportsDatabase;
    // A running engine withholds this action; it has to be paused already when the conditions are
    // probed.
    offered.UpdateRoutes = c.engine && c.enginePaused && c.routes && c.reportsDatabase;
    offered.UpdateOutput = c.customerResultAtLoad;
    offered.SaveScheduleWeb = c.webDatabase != 0;
    // Two independent ways in: with TomTomFiles at 0, a connected fleet service is still enough,
    // even if the "TOM-TOM" definition did not open.
    offered.UpdateGPS = (c.tomTom && c.tomTomFiles != 0) || c.fleetServiceConnected;
    offered.ProductStocks = c.productStocks;
    offered.IntermediateOutput = c.intermediateOutput;
    offer.ticked = Intersection(stored, offered);
    // Must follow the intersection, which would otherwise let a stored 0 win: with GrabarWebBDD 1
    // and a stored 0, the box still opens ticked.
    offer.ticked.SaveScheduleWeb = offered.SaveScheduleWeb;
    return offer;
}

TStopConditions ProbeStopConditions(const CTrevantorEngine* engine)
{
    TStopConditions conditions;
    // Each definition is paired with the flag it sets; the loop also compares that member pointer
    // to pick the looser opening rule for "ROUTES".
    const std::pair<const char*, bool TStopConditions::*> definitions[] = {
        {"ROUTES", &TStopConditions::routes},
        {"DRIVER_SUMMARY", &TStopConditions::driverSummary},
        {"DRIVER_TRIP_SUMMARY", &TStopConditions::driverTripSummary},
        {"SCHEDULING_RESULT", &TStopConditions::schedulingResult},
        {"TOM-TOM", &TStopConditions::tomTom},
        {"PRODUCT_STOCKS", &TStopConditions::productStocks},
        {"INTERMEDIATE_OUTPUT", &TStopConditions::intermediateOutput},
    };
    // Each one is open only while it is asked: no source stays held by the dialog.
    for (const auto& [name, found] : definitions) {
        CFetch definition;
        conditions.*found = OpensForReading(definition, name, found == &TStopConditions::routes);
        definition.Close();
    }
    conditions.reportsDatabase = ReportsDatabaseExists();
    conditions.engine = engine != nullptr;
    // The null test comes first because a plan without a search has no engine to ask; both engine
    // flags are then false.
    conditions.enginePaused = engine != nullptr && engine->IsPaused();
    const CUserParameters& parameters = UserParameters();
    conditions.customerResultAtLoad = parameters.HasSchedulingResult() != 0;
    conditions.webDatabase = parameters.GrabarWebBDD;
    conditions.tomTomFiles = parameters.TomTomFiles;
    conditions.fleetServiceConnected = bTomTomWorkConnected != 0;
    return conditions;
}

bool ReportsDatabaseExists()
{
    return !trv::FindPathNoCase(trv::JoinPath(trv::GetProgramFolder(), "reports/Reports_forms.mdb"))
                .empty();
}
