#pragma once

// The batch run's command line and exit codes, shared by the document's batch start and the
// headless host that runs it.

#include "document/WebExport.h"
#include "optimiser/CheapestInsertion.h"
#include "platform/OleDate.h"

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// The batch start's timer: armed "BATCH_TIMER" ms after start-up, it starts the batch run.
inline constexpr unsigned kTimerBatchStart = 1934;

// How a batch run ends: the program's exit code.
enum TBatchExitCode : int
{
    kBatchExitOk = 0,
    kBatchExitUnknownCompany = 2,
    kBatchExitBadConfiguration = 3,
    kBatchExitInvalidDate = 4,
    // Headless with "AutomaticLoad" 0: nothing would ever happen.
    kBatchExitNothingToDo = 5,
    // Word 4 is neither minutes nor "G" and a generation count.
    kBatchExitInvalidRunningTime = 6,
    // The run ended and no plan file was written.
    kBatchExitPlanNotSaved = 7,
    // Roads were asked for ("Euclidean" off) and the plan's distances are straight lines.
    kBatchExitStraightLines = 8,
    // Word 3 is not a whole number of days above 0.
    kBatchExitInvalidPeriod = 9,
    // Headless, neither the command line nor the configuration gives the run an end.
    kBatchExitNoRunEnd = 10,
    // The orders' import failed: no orders file, or one it cannot read.
    kBatchExitOrdersUnreadable = 11,
    // The plan file given on the command line cannot be opened.
    kBatchExitPlanUnreadable = 12,
    // Play built no search (no vehicle, no order to plan ...): nothing would end the run.
    kBatchExitNoSearch = 13,
    // Roads were asked for and some of the plan's places are on straight lines all the same:
    // the roads do not reach them (the plan is saved, with the list beside it).
    kBatchExitPlacesOnStraightLines = 14,
    // The company's planning parameters cannot be read.
    kBatchExitNoParameters = 255,
};

// The command-line words the batch reads (0 "/BATCH" to 5 the plan name); a plan file to open
// comes after them.
inline constexpr std::size_t kBatchWords = 6;

// Why a batch run ended with that code, for the person who started it; empty for 0.
const char* BatchExitReason(int exitCode);

// What command-line words 2 to 5 ask of a batch run (word 0 is "/BATCH", 1 the company).
struct TBatchCommandLine
{
    // Word 2 neither empty nor "/": the date and period below replace "Batch.ini"'s.
    bool dateGiven = false;
    // Invalid when word 2 is not a date.
    trv::OleDate date;
    int periodDays = 1;
    // Word 3 a number of days, whatever word 2 is: it replaces "Batch.ini"'s period.
    bool periodGiven = false;
    // False when word 3 is neither "/" nor a whole number of days from 1 to 1000, with or
    // without its "/".
    bool periodValid = true;
    // Word 4 given: the run ends by itself, after a running time or a number of generations.
    bool runningTimeGiven = false;
    // False when word 4 is none of its forms: the batch refuses to start.
    bool runningTimeValid = true;
    // Whole minutes, a fraction rounded up: what the limit's rules read.
    int runningTimeMinutes = 0;
    // The exact running time: "/0.4" is 24000 ms.
    int runningTimeMs = 0;
    // "/G<n>": the run ends after n generations instead of a running time; 0 otherwise.
    int generationLimit = 0;
    // Empty when not given.
    std::string saveName;
};

// Reads words 2 to 5; a missing word is empty. "/+N" counts N days from `today`. Word 3 is the
// period in days, "3" or "/3" alike ("/" or nothing: 1 day). Word 4 is
// minutes after its first character, decimals allowed in the C locale ("/0.4" is 24 s), or
// "/G<n>", n generations above 0.
TBatchCommandLine ParseBatchWords(const std::vector<std::string>& words, const trv::OleDate& today);

// The day "Batch.ini" plans: "DATE" (day first) when given, else today with "TODAY" yes, else
// the next day, a Saturday's Monday, and with "SKIP_WEEKEND" a Friday's Monday too. Invalid
// when "DATE" is not a date.
trv::OleDate BatchDateFromSettings(std::string_view dateText, std::string_view todayText,
                                   std::string_view skipWeekendText, const trv::OleDate& today);

class CTrevantorDoc;

// What a batch run achieved, read from the incumbent's detail evaluation at the running-time
// end, after the save and before the run is torn down.
struct BatchSummary
{
    int orders = 0;
    int ordersServed = 0;
    int ordersNotServed = 0;
    int trips = 0;
    int vehiclesUsed = 0;
    double totalKm = 0;
    double workingHours = 0;
    double planValue = 0; // as the search weighs the plan, penalties included
    double totalCost = 0; // the plan's money cost
    // Every minute a stop was served after its window, summed over the vehicles.
    long long lateMinutes = 0;
    double searchSeconds = 0;
    int generations = 0;
    // The start took the running time: the plan is the first plan.
    bool startOverran = false;
    // How the first plan's insertion ended: cut short, it put orders on the vehicles untried.
    TConstructionEnd firstPlan;
    // Absolute; empty when no plan file was written.
    std::string planPath;
    // Why the run's save of the plan failed ("<path>: <cause>"); empty when it did not fail.
    std::string planProblem;
    std::string traceLogPath;
    // The result outputs the run wrote: files absolute, addresses as they stand.
    std::vector<TReportTarget> outputs;
};

// Fills `summary` from the document's running engine; false (the plan and trace paths still
// filled) when there is no engine to read.
bool CollectBatchSummary(CTrevantorDoc& document, BatchSummary& summary);
// One labelled line a figure, numbers in the C locale.
void PrintBatchSummary(const BatchSummary& summary, std::FILE* out);
