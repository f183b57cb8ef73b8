#pragma once

// The batch run's command line and exit codes, shared by the document's batch start and the
// headless host that runs it.

#include "platform/OleDate.h"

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
};

// What command-line words 2 to 5 ask of a batch run (word 0 is "/BATCH", 1 the company).
struct TBatchCommandLine
{
    // Word 2 neither empty nor "/": the date and period below replace "Batch.ini"'s.
    bool dateGiven = false;
    // Invalid when word 2 is not a date.
    trv::OleDate date;
    int periodDays = 1;
    bool runningTimeGiven = false;
    int runningTimeMinutes = 0;
    // Empty when not given.
    std::string saveName;
};

// Reads words 2 to 5; a missing word is empty. "/+N" counts N days from `today`.
TBatchCommandLine ParseBatchWords(const std::vector<std::string>& words, const trv::OleDate& today);

// The day "Batch.ini" plans: "DATE" (day first) when given, else today with "TODAY" yes, else
// the next day, a Saturday's Monday, and with "SKIP_WEEKEND" a Friday's Monday too. Invalid
// when "DATE" is not a date.
trv::OleDate BatchDateFromSettings(std::string_view dateText, std::string_view todayText,
                                   std::string_view skipWeekendText, const trv::OleDate& today);
