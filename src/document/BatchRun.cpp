// Batch runs: a plan made without anyone at the screen, from the command line or the company's
// "Batch.ini".

#include "document/BatchRun.h"

#include "KLV/AppGlobals.h"
#include "KLV/Trace.h"
#include "document/DocumentShared.h"
#include "document/DocumentViews.h"
#include "document/PlanDecoding.h"
#include "document/PlanFiles.h"
#include "document/PlanSnapshot.h"
#include "document/TrevantorDoc.h"
#include "document/WebExport.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/Rejections.h"
#include "model/StopPoint.h"
#include "model/TruckTrips.h"
#include "optimiser/CostTotals.h"
#include "optimiser/EstructurasOptimizacionTrevantor.h"
#include "optimiser/TrevantorEngine.h"
#include "optimiser/TrevantorGen.h"
#include "params/ParameterFiles.h"
#include "params/ParameterTimers.h"
#include "params/Parameters.h"
#include "platform/Path.h"
#include "platform/Profile.h"
#include "platform/ProgramFolder.h"
#include "platform/Text.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>
#include <vector>

#define BATCH_TRACE(level, method, ...) TRV_TRACE(level, "CTrevantorDoc::" method, __VA_ARGS__)

namespace {

using document::kCloseCommand;
using document::kRunningTimeStartTimer;

constexpr const char* kBatchSection = "BATCH_DATA";
constexpr int kRunningTimeStartMs = 1000;
constexpr int kNoImprovementPeriodMs = 5000;
constexpr int kBatchMapRetryMs = 5000;
constexpr int kSaturday = 7;
constexpr int kFriday = 6;

bool AllDigits(std::string_view text)
{
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Digits with at most one decimal point among or after them: "0.4", "120", "1.".
bool DecimalDigits(std::string_view text)
{
    const auto points = std::count(text.begin(), text.end(), '.');
    const auto digits =
        std::count_if(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    return points <= 1 && digits > 0 && static_cast<std::size_t>(points + digits) == text.size();
}

// Word 4 after its first character: minutes, decimals in the C locale, or "G" and a count of
// generations above 0. Anything else leaves the running time invalid.
void ReadRunEnd(const std::string& word, TBatchCommandLine& line)
{
    line.runningTimeGiven = true;
    line.runningTimeValid = false;
    const std::string text = trv::Mid(word, 1);
    if (!text.empty() && (text.front() == 'G' || text.front() == 'g')) {
        int generations = 0;
        const std::string count = text.substr(1);
        if (!AllDigits(count) || !trv::TryParseInt(count, generations) || generations <= 0)
            return;
        line.generationLimit = generations;
        line.runningTimeValid = true;
        return;
    }
    double minutes = 0;
    if (!DecimalDigits(text) || !trv::TryParseDouble(text, minutes))
        return;
    const double milliseconds = std::round(minutes * 60000.0);
    // The timer counts milliseconds in an int.
    if (milliseconds > INT_MAX)
        return;
    line.runningTimeMs = static_cast<int>(milliseconds);
    line.runningTimeMinutes = static_cast<int>(std::ceil(minutes));
    line.runningTimeValid = true;
}

// The longest planning horizon the parameters hold ("AvailableDays" stops there).
constexpr int kMaximumPeriodDays = 1000;

// Word 3: the period in days, with the "/" every other word has or without it; "/" or nothing
// is one day. Anything but a whole number from 1 to the longest horizon leaves the period
// invalid: a plan of 0 days would be no plan.
void ReadPeriod(const std::string& word, TBatchCommandLine& line)
{
    if (word.empty() || word == "/")
        return;
    const std::string days = word.starts_with('/') ? word.substr(1) : word;
    int count = 0;
    if (!AllDigits(days) || !trv::TryParseInt(days, count) || count <= 0 ||
        count > kMaximumPeriodDays) {
        line.periodValid = false;
        return;
    }
    line.periodGiven = true;
    line.periodDays = count;
}

bool StartsWithYes(std::string_view text)
{
    return !text.empty() && (text.front() == 'Y' || text.front() == 'y');
}

// Word 2: "/+N" is today plus N days; otherwise "/DD/MM/YYYY", read by position (day from the
// second and third characters, month from the fifth and sixth, year the last four).
trv::OleDate CommandLineDate(const std::string& word, const trv::OleDate& today)
{
    if (word.starts_with("/+")) {
        int days = 0;
        if (!trv::TryParseInt(trv::Mid(word, 2), days))
            return trv::OleDate::Invalid();
        return today + days;
    }
    const std::string day = trv::Mid(word, 1, 2);
    const std::string month = trv::Mid(word, 4, 2);
    const std::string year = trv::Length(word) >= 4 ? trv::Right(word, 4) : std::string();
    if (day.size() != 2 || month.size() != 2 || year.size() != 4 || !AllDigits(day) ||
        !AllDigits(month) || !AllDigits(year))
        return trv::OleDate::Invalid();
    return trv::OleDate(trv::ParseInt(year), trv::ParseInt(month), trv::ParseInt(day));
}

std::string BatchIniFile()
{
    const std::string alias = trv::GetCompanyAlias();
    return trv::ResolvePathCase(trv::GetProgramFolder() + alias + "/Configuration/" + alias +
                                "Batch.ini");
}

std::string BatchIniString(const char* key, const char* fallback)
{
    return trv::GetProfileString(kBatchSection, key, fallback, BatchIniFile());
}

} // namespace

TBatchCommandLine ParseBatchWords(const std::vector<std::string>& words, const trv::OleDate& today)
{
    const auto word = [&words](std::size_t index) {
        return index < words.size() ? words[index] : std::string();
    };
    TBatchCommandLine line;
    const std::string date = word(2);
    if (!date.empty() && date != "/") {
        line.dateGiven = true;
        line.date = CommandLineDate(date, today);
    }
    // Checked whatever the date word says: a wrong period is never run with another.
    ReadPeriod(word(3), line);
    const std::string runningTime = word(4);
    if (!runningTime.empty()) {
        ReadRunEnd(runningTime, line);
        line.saveName = trv::Mid(word(5), 1);
        std::replace(line.saveName.begin(), line.saveName.end(), '+', ' ');
    }
    return line;
}

const char* BatchExitReason(int exitCode)
{
    switch (exitCode) {
    case kBatchExitOk:
        return "";
    case kBatchExitUnknownCompany:
        return "the company to plan for is not known";
    case kBatchExitBadConfiguration:
        return "the program's configuration cannot be read";
    case kBatchExitInvalidDate:
        return "the planning date is not a date";
    case kBatchExitNothingToDo:
        return "\"AutomaticLoad\" is 0: a batch run without a window has nothing to plan";
    case kBatchExitInvalidRunningTime:
        return "the running time is neither minutes (\"/120\", \"/0.4\") nor a generation "
               "count (\"/G300\")";
    case kBatchExitPlanNotSaved:
        return "the run ended and no plan file was written";
    case kBatchExitStraightLines:
        return "the plan's distances are straight lines where roads were asked for";
    case kBatchExitInvalidPeriod:
        return "the planning period is not a whole number of days above 0 (\"3\" or \"/3\")";
    case kBatchExitNoRunEnd:
        return "the run has no end: give a running time (\"/120\", \"/0.4\") or a generation "
               "count (\"/G300\"), or set [TIMER] \"RunningTime\" in the configuration";
    case kBatchExitOrdersUnreadable:
        return "the orders cannot be read (see the trace for the file and the reason)";
    case kBatchExitPlanUnreadable:
        return "the plan file cannot be opened";
    case kBatchExitNoSearch:
        return "the search could not start, and its generations were the run's only end: no "
               "vehicle or no order to plan (see the trace)";
    case kBatchExitPlacesOnStraightLines:
        return "some of the plan's places are on straight lines where roads were asked for: the "
               "roads do not reach them (the list is beside the plan)";
    case kBatchExitNoParameters:
        return "the planning parameters cannot be read";
    default:
        return "the batch run failed";
    }
}

trv::OleDate BatchDateFromSettings(std::string_view dateText, std::string_view todayText,
                                   std::string_view skipWeekendText, const trv::OleDate& today)
{
    if (!dateText.empty()) {
        const trv::OleDate date = trv::OleDate::ParseDayFirst(dateText);
        return date.IsValid() ? date : trv::OleDate::Invalid();
    }
    if (!todayText.empty() && todayText.front() == 'Y')
        return today;
    const int weekDay = today.GetDayOfWeek();
    int days = weekDay == kSaturday ? 2 : 1;
    if (weekDay == kFriday && StartsWithYes(skipWeekendText))
        days = 3;
    return today + days;
}

// ---- The document's batch run -------------------------------------------------------------------

trv::OleDate CTrevantorDoc::Today() const
{
    const std::time_t seconds = static_cast<std::time_t>(Now());
    std::tm local{};
    localtime_r(&seconds, &local);
    return trv::OleDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

bool CTrevantorDoc::BatchIniExists() const
{
    return std::ifstream(BatchIniFile()).good();
}

trv::OleDate CTrevantorDoc::GetBatchDate() const
{
    const std::string date = BatchIniString("DATE", "");
    // "TODAY" is read only when it can matter.
    const std::string today = date.empty() ? BatchIniString("TODAY", "NO") : std::string();
    return BatchDateFromSettings(date, today, BatchIniString("SKIP_WEEKEND", "NO"), Today());
}

int CTrevantorDoc::GetBatchSchedulingPeriod() const
{
    return trv::GetProfileInt(kBatchSection, "SCHEDULING_PERIOD", UserParameters().AvailableDays,
                              BatchIniFile());
}

std::string CTrevantorDoc::GetBatchSolutionName() const
{
    return BatchIniString("SOLUTION_NAME", "");
}

// Waits for the map (with windows), then starts the batch run once.
void CTrevantorDoc::OnBatchTimer()
{
    if (m_views && !m_views->MapReady()) {
        // The first wait is "BATCH_TIMER"; later ones are a fixed 5 s whatever it says.
        SetTimer(kTimerBatchStart, kBatchMapRetryMs);
        return;
    }
    KillTimer(kTimerBatchStart);
    StartBatchProcess();
    if (m_batchExitCode == kBatchExitOk && UserParameters().MaxNoChangesTime != -1)
        SetTimer(kTimerNoImprovementStop, kNoImprovementPeriodMs);
}

void CTrevantorDoc::EndBatch(int exitCode, const std::string& detail)
{
    m_batchExitCode = exitCode;
    m_batchExitDetail = detail;
    PostMainWindowCommand(kCloseCommand);
}

void CTrevantorDoc::StartBatchProcess()
{
    BATCH_TRACE(2, "StartBatchProcess", "Se realiza la acción StartBatchProcess");
    // Headless, parameters read as defaults would plan something nobody asked for.
    if (!m_planParametersRead && !m_views) {
        EndBatch(kBatchExitNoParameters);
        return;
    }
    if (UserParameters().AutomaticLoad == 0) {
        // With a window the planner carries on by hand; headless nothing would ever happen.
        if (m_views)
            return;
        BATCH_TRACE(1, "StartBatchProcess",
                    "Lote sin carga automática (AutomaticLoad=0): no hay nada que planificar");
        EndBatch(kBatchExitNothingToDo);
        return;
    }
    const std::vector<std::string> words = trv::GetCommandLineWords();
    const TBatchCommandLine line = ParseBatchWords(words, Today());
    if (!line.runningTimeValid) {
        BATCH_TRACE(1, "StartBatchProcess", "Tiempo de ejecución del lote no válido: \"%s\"",
                    words[4].c_str());
        EndBatch(kBatchExitInvalidRunningTime);
        return;
    }
    if (!line.periodValid) {
        BATCH_TRACE(1, "StartBatchProcess", "Periodo de planificación del lote no válido: \"%s\"",
                    words[3].c_str());
        EndBatch(kBatchExitInvalidPeriod);
        return;
    }
    // Headless, the running time is the only end but for a generation count: without the
    // command line's or the configuration's the run would never end.
    if (!m_views && !line.runningTimeGiven &&
        trv::GetProfileInt("TIMER", "RunningTime", -1, ConfigurationFile()) < 0) {
        BATCH_TRACE(1, "StartBatchProcess", "Lote sin tiempo de ejecución: no terminaría nunca");
        EndBatch(kBatchExitNoRunEnd);
        return;
    }
    trv::OleDate date = line.date;
    int period = line.periodDays;
    if (!line.dateGiven) {
        date = GetBatchDate();
        if (!line.periodGiven)
            period = GetBatchSchedulingPeriod();
    }
    // A date that is not one is never handed on: the batch ends before anything is armed.
    if (!date.IsValid()) {
        const std::string received = line.dateGiven ? words[2] : BatchIniString("DATE", "");
        BATCH_TRACE(1, "StartBatchProcess", "Fecha de planificación del lote no válida: \"%s\"",
                    received.c_str());
        EndBatch(kBatchExitInvalidDate);
        return;
    }

    if (!line.saveName.empty())
        BatchSaveName = line.saveName;
    // A generation count ends the run when the search reaches it: no timer. Otherwise,
    // headless, the running time is the only end: without the command line's, the
    // configuration's "RunningTime".
    const bool endsAtGenerations = line.generationLimit > 0;
    if (!endsAtGenerations && (line.runningTimeGiven || !m_views))
        SetTimer(kRunningTimeStartTimer, kRunningTimeStartMs);
    SolutionName = GetBatchSolutionName();
    set_SchedulingDate(date, period);
    // Setting the date clears the limit: the command line's is given again after it.
    if (line.runningTimeGiven)
        RunningTimeLimit = line.runningTimeMinutes;
    else if (!m_views)
        RunningTimeLimit = -1;
    m_batchRunEnd = TBatchRunEnd();
    if (line.runningTimeGiven && !endsAtGenerations)
        m_batchRunEnd.runningTimeMs = line.runningTimeMs;
    m_batchRunEnd.generationLimit = line.generationLimit;
    trv::WriteProfileString("Dates", "SchedulingDate", PlanDateText(date), ParamsFilePath);

    m_runPhaseStarts = {};
    EnterRunPhase(ERunPhase::ImportOrders);
    if (!PedidosImportar(3, false, false, "")) {
        BATCH_TRACE(1, "StartBatchProcess", "No se han podido leer los pedidos del lote");
        KillTimer(kRunningTimeStartTimer);
        EndBatch(kBatchExitOrdersUnreadable, m_ordersImportProblem);
        return;
    }
    const bool exitIfNoOrders =
        trv::GetProfileInt("Configuration", "ExitBatchModeIfNoServices", 0,
                           trv::ResolvePathCase(trv::GetProgramFolder() + "Config.ini")) != 0;
    if (exitIfNoOrders && ModelContext().orders.GetSize() == 0) {
        BATCH_TRACE(2, "StartBatchProcess", "Salgo por no haber cargado ningún servicio");
        KillTimer(kRunningTimeStartTimer);
        EndBatch(kBatchExitOk);
        return;
    }
    EnterRunPhase(ERunPhase::ImportFleet);
    // Nobody edits the data between the fleet's import and the engine's start: their passes
    // over the rejections compute only the cells whose orders or pairs changed.
    const CRejectionCellReuse reuse(ModelContext().rejectionModel);
    RecursosImportar(3, false);
    m_batchRunEnd.searchStart = std::chrono::steady_clock::now();
    OnPlay();
    // Headless, a run bounded by generations alone would wait for an end that never comes
    // without its search; a running time still ends it and saves what was read.
    if (!m_views && endsAtGenerations && pEngine.load() == nullptr) {
        BATCH_TRACE(1, "StartBatchProcess", "El lote no ha podido arrancar la búsqueda");
        KillTimer(kRunningTimeStartTimer);
        EndBatch(kBatchExitNoSearch);
    }
}

// ---- What the run achieved ----------------------------------------------------------------------

namespace {

// The program-wide order a stop's reference serves: its own index, or for a split piece of the
// evaluation the order of the same code; -1 when neither is found.
int ServedOrderIndex(const TOrderScope& scope, int reference, const COrders& orders)
{
    if (reference < orders.GetSize())
        return reference;
    const COrder* piece = scope.Resolve(reference);
    if (piece == nullptr)
        return -1;
    int count = 0;
    return orders.FindOrderByCode(piece->Text(ORDER_CODE), count, 0, false);
}

std::string AbsolutePath(const std::string& path)
{
    if (path.empty())
        return path;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

// The published plan when it was read from the incumbent's gene as it is now. At a run's end the
// save published it: reading it spares a second detail decoding alive beside it.
TPlanSnapshotPtr PublishedIncumbentPlan(const CTrevantorDoc& document, CTrevantorEngine& engine)
{
    TPlanSnapshotPtr plan = document.PlanSnapshot();
    const TGen* gene = plan != nullptr ? DecodedGene(*plan) : nullptr;
    if (gene == nullptr || DecodedTrips(*plan) == nullptr)
        return nullptr;
    const std::lock_guard<std::recursive_mutex> readers(engine.GetReadersLock());
    const TGen* incumbent = engine.Incumbente("CollectBatchSummary", false, true);
    const bool same =
        incumbent != nullptr && incumbent->GetLength() == gene->GetLength() &&
        std::equal(gene->GetItems(), gene->GetItems() + gene->GetLength(), incumbent->GetItems());
    return same ? plan : nullptr;
}

// The trips and vehicles serving orders and the orders served, from the decoded plan.
void CountServedOrders(const CWorkspaceTrips& decoded, BatchSummary& summary)
{
    const COrders& orders = ModelContext().orders;
    std::vector<char> served(static_cast<std::size_t>(orders.GetSize()), 0);
    for (int row = 0; row < decoded.GetPairCount(); ++row) {
        const CTruckTrips& trips = *decoded.GetPairPlan(row);
        int tripsOfVehicle = 0;
        for (int t = 0; t < trips.GetTripCount(); ++t) {
            bool servesOrders = false;
            for (const CStopPoint& stop : trips.GetTrip(t)->stops) {
                if (!IsOrderStopType(stop.type) || stop.escobaCopy || !stop.HasOrder())
                    continue;
                servesOrders = true;
                const int order = ServedOrderIndex(decoded.scope, stop.order, orders);
                if (order >= 0 && order < orders.GetSize())
                    served[static_cast<std::size_t>(order)] = 1;
            }
            tripsOfVehicle += servesOrders ? 1 : 0;
        }
        summary.trips += tripsOfVehicle;
        summary.vehiclesUsed += tripsOfVehicle > 0 ? 1 : 0;
    }
    summary.ordersServed = static_cast<int>(std::count(served.begin(), served.end(), 1));
    summary.ordersNotServed = summary.orders - summary.ordersServed;
}

// What cut the first plan short and how many orders it left untried; empty when none did.
std::string FirstPlanCutText(const TConstructionEnd& end)
{
    std::string cause;
    switch (end.cut) {
    case EConstructionCut::None:
        return {};
    case EConstructionCut::Cancelled:
        cause = "cancelled";
        break;
    case EConstructionCut::TimeLimit:
        cause = trv::FormatC("cut at its time limit (%d s)", end.limitSeconds);
        break;
    case EConstructionCut::Deadline:
        cause = "cut to keep the running time";
        break;
    }
    return trv::FormatC("%s, %d of %d orders put on the vehicles untried", cause.c_str(),
                        end.untried, end.orders);
}

// The summary's plan: its file, or why there is none.
std::string PlanText(const BatchSummary& summary)
{
    if (!summary.planPath.empty())
        return summary.planPath;
    return summary.planProblem.empty() ? "not written" : "not written: " + summary.planProblem;
}

} // namespace

bool CollectBatchSummary(CTrevantorDoc& document, BatchSummary& summary)
{
    summary = BatchSummary();
    // A failed save leaves the path of the plan before it, which this run did not write.
    summary.planProblem = document.SaveProblem();
    const std::string plan = AbsolutePath(document.GetPathName());
    if (summary.planProblem.empty() && !plan.empty() && std::filesystem::is_regular_file(plan))
        summary.planPath = plan;
    summary.traceLogPath = AbsolutePath(trv::GetTraceLogPath());
    summary.outputs = document.Reports().WrittenTargets();
    for (TReportTarget& output : summary.outputs)
        if (std::filesystem::is_regular_file(output.target))
            output.target = AbsolutePath(output.target);
    const COrders& orders = ModelContext().orders;
    summary.orders = orders.GetSize();
    summary.ordersNotServed = summary.orders;
    const CTrevantorDoc::TBatchRunEnd& end = document.GetBatchRunEnd();
    if (end.searchStart != std::chrono::steady_clock::time_point()) {
        const auto stop = end.searchEnd != std::chrono::steady_clock::time_point()
                              ? end.searchEnd
                              : std::chrono::steady_clock::now();
        summary.searchSeconds = std::chrono::duration<double>(stop - end.searchStart).count();
    }
    summary.startOverran = end.startOverran;
    summary.firstPlan = LastConstructionEnd();
    CTrevantorEngine* engine = document.Engine();
    if (engine == nullptr)
        return false;
    summary.generations = engine->GetGenerationsRun();

    // The figures the windows show of the same plan (the published snapshot's).
    TSnapshotTotals totals;
    std::unique_ptr<TGen> copy;
    const TPlanSnapshotPtr published = PublishedIncumbentPlan(document, *engine);
    if (published != nullptr) {
        totals = published->totals;
    } else {
        copy = EvaluatedIncumbentCopy(*engine, "CollectBatchSummary");
        totals = ReadPlanTotals(static_cast<const CTrevantorGen&>(*copy));
    }
    summary.totalKm = totals.km;
    summary.workingHours = totals.workingMinutes / 60.0;
    summary.lateMinutes = totals.lateMinutes;
    summary.planValue = totals.cost;
    summary.totalCost = totals.moneyCost;
    CountServedOrders(published != nullptr
                          ? *DecodedTrips(*published)
                          : static_cast<const CTrevantorGen&>(*copy).Workspace().trips,
                      summary);
    return true;
}

void PrintBatchSummary(const BatchSummary& summary, std::FILE* out)
{
    const auto line = [out](const char* label, const std::string& value) {
        std::fputs(trv::FormatC("%-19s %s\n", label, value.c_str()).c_str(), out);
    };
    line("Orders served:", trv::FormatC("%d of %d", summary.ordersServed, summary.orders));
    line("Orders not served:", trv::FormatC("%d", summary.ordersNotServed));
    line("Trips:", trv::FormatC("%d", summary.trips));
    line("Vehicles used:", trv::FormatC("%d", summary.vehiclesUsed));
    line("Total km:", trv::FormatC("%.1f", summary.totalKm));
    line("Working hours:", trv::FormatC("%.1f", summary.workingHours));
    line("Plan value:", trv::FormatC("%.2f", summary.planValue));
    line("Total cost:", trv::FormatC("%.2f", summary.totalCost));
    line("Late minutes:", trv::FormatC("%lld", summary.lateMinutes));
    line("Search:",
         trv::FormatC("%.1f s, %d generations", summary.searchSeconds, summary.generations));
    // A start that overran, or cut its first plan to keep the running time, ends with that plan;
    // a search that began anyway (a window's run) has generations to show.
    if (summary.startOverran)
        line("Start:", summary.generations == 0
                           ? "longer than the running time: the plan is the first plan"
                           : "the first plan was cut short to keep the running time");
    if (const std::string cut = FirstPlanCutText(summary.firstPlan); !cut.empty())
        line("First plan:", cut);
    line("Plan:", PlanText(summary));
    line("Trace log:",
         summary.traceLogPath.empty() ? "none (the trace is off)" : summary.traceLogPath);
    for (const TReportTarget& output : summary.outputs)
        line("Result file:", trv::FormatC("%s (%d rows)", output.target.c_str(), output.rows));
    std::fflush(out);
}
