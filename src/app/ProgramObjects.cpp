/*
 * Builds, logs, destroys and resets the program-wide objects from one ordered table. Table() gives
 * the rows; a Built row names a holder, which is looked up in kHolders for its functions, except
 * the application object, which this class owns itself. Build walks the rows forwards, while
 * Destroy and Reset walk the built holders backwards, so a holder goes before those it was built
 * after. To add a holder, give it both a kHolders entry and one Built row, placed after the
 * holders it needs.
 */
#include "app/ProgramObjects.h"

#include "KLV/AppGlobals.h"
#include "KLV/Fetch.h"
#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "app/ConfigurationFiles.h"
#include "app/TrevantorApp.h"
#include "model/ModelContext.h"
#include "model/Resources.h"
#include "model/TruckTrips.h"
#include "optimiser/PlanState.h"
#include "params/ParameterFiles.h"
#include "params/Parameters.h"
#include "params/TrevantorVariables.h"
#include "routing/RoutingContext.h"

#include <cstring>
#include <set>

namespace {

using Kind = ProgramObjects::RowKind;

// Marks the one holder that has no kHolders entry: the loops compare against this name and handle
// m_app instead.
constexpr const char* kApp = "CTrevantorApp";

// A holder of rows: how it is built, released at exit and put back for a test.
struct Holder
{
    // The key that ties a table row to its functions; it is compared as text, so both spellings
    // must match exactly.
    const char* name;
    void (*build)();
    void (*destroy)();
    void (*reset)();
};

// Stands in as the build function of holders that need no building call, so that Build can call
// through the pointer without a null test.
void Nothing() {}

void ResetPaths()
{
    ResetParameterFilePaths();
    ResetShellPaths();
}

// The order here carries no meaning, as holders are found by name; the table's rows decide the
// order of construction. TrevantorVariables() stands before OptimiserPlanState() here, yet is
// built after it, at row 18 against row 17.
const Holder kHolders[] = {
    {"RoutingContext()", [] { RoutingContext(); }, ResetRoutingContext, ResetRoutingContext},
    {"ConfigurationPaths", Nothing, ResetPaths, ResetPaths},
    {"Resources()", [] { Resources(); }, ResetResources, ResetResources},
    {"ModelContext()", [] { ModelContext(); }, ResetModelContext, ResetModelContext},
    {"TrevantorVariables()", [] { TrevantorVariables(); }, ResetTrevantorVariables,
     ResetTrevantorVariables},
    {"OptimiserPlanState()", [] { OptimiserPlanState(); }, ResetOptimiserPlanState,
     ResetOptimiserPlanState},
    {"UserParameters()", [] { UserParameters(); }, ResetUserParameters, ResetUserParameters},
    {"PlanTripsCopy()", [] { PlanTripsCopy(); }, ResetPlanTripsCopy, ResetPlanTripsCopy},
    {"DefinitionFiles", Nothing, CFetch::ResetDefinitionFiles, CFetch::ResetDefinitionFiles},
    {"Dictionary", Nothing, trv::ResetDictionary, trv::ResetDictionary},
    {"AppGlobals", Nothing, trv::ResetAppGlobals, trv::ResetAppGlobals},
    // At exit the trace keeps its file: only the held lines are written out.
    {"Trace", Nothing, trv::FlushTrace, trv::ResetTrace},
};

// Gives null for an unknown name. Build, Destroy and Reset call through the result directly, so a
// Built row must name either kApp or an entry of kHolders.
const Holder* FindHolder(const char* name)
{
    for (const Holder& holder : kHolders)
        if (std::strcmp(holder.name, name) == 0)
            return &holder;
    return nullptr;
}

// Each row's holder is built at the holder's first row; "PartOf" rows name it too.
std::vector<ProgramObjects::Row> MakeTable()
{
    // The order is the contract: a holder needs its Built row before its PartOf rows, and exactly
    // one such row, since a second would build, destroy and log it twice. ModelContext() is built
    // at row 4, and the rows from 5 to 101 that name it are PartOf.
    std::vector<ProgramObjects::Row> rows = {
        {"1", "distance matrices", "RoutingContext()", Kind::Built, nullptr},
        {"2", "path of the profiles definition", "ConfigurationPaths", Kind::Built, nullptr},
        {"3", "drivers' working data", "Resources()", Kind::Built, nullptr},
        {"4", "fare code sets and fares", "ModelContext()", Kind::Built, nullptr},
        {"5", "kept-open location reader", "ModelContext()", Kind::PartOf, nullptr},
        {"6-10", "configuration, map, profiles, columns and filters paths", "ConfigurationPaths",
         Kind::PartOf, nullptr},
        {"11", "application object", kApp, Kind::Built, nullptr},
        {"12", "messages kept for the web service", "services", Kind::Placeholder, nullptr},
        {"13", "requirement definitions", "ModelContext()", Kind::PartOf, nullptr},
        {"14", "warehouses", "ModelContext()", Kind::PartOf, nullptr},
        {"15", "order list", "ModelContext()", Kind::PartOf, nullptr},
        {"16", "fleet", "Resources()", Kind::PartOf, nullptr},
        {"17", "optimiser's tables", "OptimiserPlanState()", Kind::Built, nullptr},
        {"18", "variable catalogue", "TrevantorVariables()", Kind::Built, nullptr},
        {"19", "non-combinable rules", "ModelContext()", Kind::PartOf, nullptr},
        {"20", "product load groups", "ModelContext()", Kind::PartOf, nullptr},
        {"21-23", "order views of the info panel, optimiser and reports", "plan views",
         Kind::Placeholder, nullptr},
        {"24-37", "code sets of the orders' derivation", "ModelContext()", Kind::PartOf, nullptr},
        {"38-42", "optimiser's per-order data and related-order groups", "OptimiserPlanState()",
         Kind::PartOf, nullptr},
        {"43", "planning parameters", "UserParameters()", Kind::Built, nullptr},
        {"44-54", "paths of the parameters' files", "ConfigurationPaths", Kind::PartOf, nullptr},
        {"55", "real distances of located points", "RoutingContext()", Kind::PartOf, nullptr},
        {"56", "products", "ModelContext()", Kind::PartOf, nullptr},
        {"57", "points of interest", "plan views", Kind::Placeholder, nullptr},
        {"58", "menu filter", "menus", Kind::Placeholder, nullptr},
        {"59", "rejection matrices and the problem object", "ModelContext()", Kind::PartOf,
         nullptr},
        {"60-61", "compatibility tables", "ModelContext()", Kind::PartOf, nullptr},
        {"62", "driver-vehicle compatibilities", "Resources()", Kind::PartOf, nullptr},
        {"63", "base64 alphabet", "", Kind::Skipped, "a constant of the code"},
        {"64-70", "additional-information definition lists", "ModelContext()", Kind::PartOf,
         nullptr},
        {"71", "planning nodes", "RoutingContext()", Kind::PartOf, nullptr},
        {"72", "order-warehouse table", "ModelContext()", Kind::PartOf, nullptr},
        {"73", "trips of each lorry-driver pair", "PlanTripsCopy()", Kind::Built, nullptr},
        {"74", "table of 24 ints", "OptimiserPlanState()", Kind::PartOf, nullptr},
        {"75", "warehouses' data", "ModelContext()", Kind::PartOf, nullptr},
        {"76", "requirements' definitions path", "ConfigurationPaths", Kind::PartOf, nullptr},
        {"77", "comparison names of requirements", "", Kind::Skipped, "a constant of the code"},
        {"78", "definitions path", "DefinitionFiles", Kind::Built, nullptr},
        {"79", "user filters path", "", Kind::Skipped, "made from the alias at each use"},
        {"80", "program's own database connection", "data exchange", Kind::Placeholder, nullptr},
        {"81-82", "run-time class registrations", "", Kind::Skipped,
         "Qt classes need no registration"},
        {"83", "optimiser's debug log path", "", Kind::Skipped,
         "the optimiser writes to the trace log"},
        {"84-85", "menu-bar messages", "", Kind::Skipped, "Qt signals need no registration"},
        {"86-87", "menu-bar border sizes", "", Kind::Skipped, "Qt lays out its menu bar"},
        {"88-89", "menu-bar fonts", "", Kind::Skipped, "none is made before a window needs it"},
        {"90", "hidden controls of the dialogs", "controls", Kind::Placeholder, nullptr},
        {"91", "map of the points of interest", "plan views", Kind::Placeholder, nullptr},
        {"92-96", "translation dictionary", "Dictionary", Kind::Built, nullptr},
        {"97", "company alias", "AppGlobals", Kind::Built, nullptr},
        {"98-99", "company name and command line", "AppGlobals", Kind::PartOf, nullptr},
        {"100", "buffered trace lines", "Trace", Kind::Built, nullptr},
        {"101", "conditioning zones", "ModelContext()", Kind::PartOf, nullptr},
    };
    return rows;
}

// The holders in the order of construction.
std::vector<const char*> BuiltHolders()
{
    // PartOf, Placeholder and Skipped rows are left out, so each holder appears once. The names
    // are string literals and stay valid for the whole run.
    std::vector<const char*> names;
    for (const ProgramObjects::Row& row : ProgramObjects::Table())
        if (row.kind == Kind::Built)
            names.push_back(row.holder);
    return names;
}

// Row 5 gives "5 kept-open location reader: held by ModelContext()", and row 63 gives "63 base64
// alphabet: skipped: a constant of the code". A Skipped row must have a reason, because it is
// appended as text.
std::string LogLine(const ProgramObjects::Row& row)
{
    std::string line = std::string(row.rows) + " " + row.object + ": ";
    switch (row.kind) {
    case Kind::Built:
        return line + "built by " + row.holder;
    case Kind::PartOf:
        return line + "held by " + row.holder;
    case Kind::Placeholder:
        return line + "placeholder until " + row.holder + " lands";
    case Kind::Skipped:
        return line + "skipped: " + row.reason;
    }
    return line;
}

} // namespace

const std::vector<ProgramObjects::Row>& ProgramObjects::Table()
{
    // Made at the first call and shared from then on, so the rows seen while building are those
    // seen while destroying.
    static const std::vector<Row> table = MakeTable();
    return table;
}

ProgramObjects::ProgramObjects()
{
    Build();
}

ProgramObjects::~ProgramObjects()
{
    Destroy();
}

void ProgramObjects::Build()
{
    // Arms Destroy again, which matters when Reset rebuilds after an earlier Destroy.
    m_destroyed = false;
    for (const Row& row : Table()) {
        if (row.kind == Kind::Built) {
            if (std::strcmp(row.holder, kApp) == 0)
                m_app = std::make_unique<CTrevantorApp>();
            else
                FindHolder(row.holder)->build();
        }
        // Written for every row, after its holder is built, so the log also shows the rows for
        // which nothing was done.
        m_log.push_back(LogLine(row));
    }
}

void ProgramObjects::Destroy()
{
    // The destructor calls Destroy as well, so an explicit call at exit must not release the
    // holders twice. From then until a Reset, App() has no object to return.
    if (m_destroyed)
        return;
    m_destroyed = true;
    const std::vector<const char*> holders = BuiltHolders();
    // The application object is built at row 11, after ModelContext(), so going backwards it is
    // released before the model it was built upon.
    for (auto holder = holders.rbegin(); holder != holders.rend(); ++holder) {
        if (std::strcmp(*holder, kApp) == 0)
            m_app.reset();
        else
            FindHolder(*holder)->destroy();
        m_log.push_back(std::string("~") + *holder);
    }
}

void ProgramObjects::Reset()
{
    // Unlike in Destroy, the application object goes first, before any holder is put back.
    // References obtained earlier from App() end here, as Build makes a new object.
    m_app.reset();
    const std::vector<const char*> holders = BuiltHolders();
    for (auto holder = holders.rbegin(); holder != holders.rend(); ++holder)
        if (std::strcmp(*holder, kApp) != 0)
            FindHolder(*holder)->reset();
    // The log restarts with the rebuilding and does not show the holders' reset.
    m_log.clear();
    Build();
}
