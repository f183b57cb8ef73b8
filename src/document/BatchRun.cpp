// Batch runs: a plan made without anyone at the screen, from the command line or the company's
// "Batch.ini".

#include "document/BatchRun.h"

#include "KLV/AppGlobals.h"
#include "KLV/Trace.h"
#include "document/DocumentShared.h"
#include "document/DocumentViews.h"
#include "document/PlanFiles.h"
#include "document/TrevantorDoc.h"
#include "model/ModelContext.h"
#include "params/ParameterFiles.h"
#include "params/ParameterTimers.h"
#include "params/Parameters.h"
#include "platform/Path.h"
#include "platform/Profile.h"
#include "platform/ProgramFolder.h"
#include "platform/Text.h"

#include <algorithm>
#include <ctime>
#include <fstream>

#define BATCH_TRACE(level, method, ...) TRV_TRACE(level, "CTrevantorDoc::" method, __VA_ARGS__)

namespace {

using document::kCloseCommand;
using document::kRunningTimeStartTimer;

constexpr const char* kBatchSection = "BATCH_DATA";
constexpr int kRunningTimeStartMs = 1000;
constexpr int kNoImprovementPeriodMs = 5000;
constexpr int kSaturday = 7;
constexpr int kFriday = 6;

bool AllDigits(std::string_view text)
{
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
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
        const std::string period = word(3);
        line.periodDays = period.empty() || period == "/" ? 1 : trv::ParseInt(period);
    }
    const std::string runningTime = word(4);
    if (!runningTime.empty()) {
        line.runningTimeGiven = true;
        line.runningTimeMinutes = trv::ParseInt(trv::Mid(runningTime, 1));
        line.saveName = trv::Mid(word(5), 1);
        std::replace(line.saveName.begin(), line.saveName.end(), '+', ' ');
    }
    return line;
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
    if (m_views && !m_views->MapReady())
        return;
    KillTimer(kTimerBatchStart);
    StartBatchProcess();
    if (m_batchExitCode == kBatchExitOk && UserParameters().MaxNoChangesTime != -1)
        SetTimer(kTimerNoImprovementStop, kNoImprovementPeriodMs);
}

void CTrevantorDoc::EndBatch(int exitCode)
{
    m_batchExitCode = exitCode;
    PostMainWindowCommand(kCloseCommand);
}

void CTrevantorDoc::StartBatchProcess()
{
    BATCH_TRACE(2, "StartBatchProcess", "Se realiza la acción StartBatchProcess");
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
    trv::OleDate date = line.date;
    int period = line.periodDays;
    if (!line.dateGiven) {
        period = GetBatchSchedulingPeriod();
        date = GetBatchDate();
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
    // Headless the running time is the only end: without the command line's, the
    // configuration's "RunningTime".
    if (line.runningTimeGiven || !m_views)
        SetTimer(kRunningTimeStartTimer, kRunningTimeStartMs);
    SolutionName = GetBatchSolutionName();
    set_SchedulingDate(date, period);
    // Setting the date clears the limit: the command line's is given again after it.
    if (line.runningTimeGiven)
        RunningTimeLimit = line.runningTimeMinutes;
    else if (!m_views)
        RunningTimeLimit = -1;
    trv::WriteProfileString("Dates", "SchedulingDate", PlanDateText(date), ParamsFilePath);

    PedidosImportar(3, false, false, "");
    const bool exitIfNoOrders =
        trv::GetProfileInt("Configuration", "ExitBatchModeIfNoServices", 0,
                           trv::ResolvePathCase(trv::GetProgramFolder() + "Config.ini")) != 0;
    if (exitIfNoOrders && ModelContext().orders.GetSize() == 0) {
        BATCH_TRACE(2, "StartBatchProcess", "Salgo por no haber cargado ningún servicio");
        KillTimer(kRunningTimeStartTimer);
        EndBatch(kBatchExitOk);
        return;
    }
    RecursosImportar(3, false);
    OnPlay();
}
