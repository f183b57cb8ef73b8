// The batch run's date, period and running time, from "Batch.ini" and the command line.

#include "document/BatchRun.h"

#include "DocumentFixture.h"
#include "KLV/AppGlobals.h"
#include "document/TimerService.h"
#include "platform/Dispatcher.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Seconds since 1970 at local noon of the day.
std::int64_t NoonOf(const trv::OleDate& day)
{
    std::tm local{};
    local.tm_year = day.GetYear() - 1900;
    local.tm_mon = day.GetMonth() - 1;
    local.tm_mday = day.GetDay();
    local.tm_hour = 12;
    local.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&local));
}

const trv::OleDate kWednesday(2024, 12, 11);
const trv::OleDate kFriday(2024, 12, 13);
const trv::OleDate kSaturday(2024, 12, 14);
const trv::OleDate kSunday(2024, 12, 15);

class BatchRunTest : public DocumentTest
{
  protected:
    BatchRunTest() { trv::SetCompanyAlias("ACME"); }

    void WriteBatchIni(const std::string& body)
    {
        folder.Write("ACME/Configuration/ACMEBatch.ini", "[BATCH_DATA]\n" + body);
        trv::ClearProfileCache();
    }

    // A document whose batch start ran on the command line's words on a Wednesday, its timers
    // moved by hand and the main window's commands recorded.
    std::unique_ptr<CTrevantorDoc> StartBatch(const std::vector<std::string>& words)
    {
        trv::SetCommandLineWords(words);
        // An orders file the batch's import reads, with no order: an import that fails ends
        // the run.
        if (!std::filesystem::exists(folder.File("Data.ini")))
            InstallProgramDefinitions();
        folder.Write("Orders.ord", "");
        folder.Write("ACME/Orders.ord", "");
        auto document = NewDocument();
        auto manual = std::make_unique<CManualTimerService>();
        timers = manual.get();
        document->SetTimerService(std::move(manual));
        document->SetClock([] { return NoonOf(kWednesday); });
        UserParameters().AutomaticLoad = 1;
        posted.clear();
        document->SetMainWindowCommandSink([this](unsigned id) { posted.push_back(id); });
        document->SetTimer(kTimerBatchStart, 100);
        timers->Advance(100);
        return document;
    }

    CManualTimerService* timers = nullptr;
    std::vector<unsigned> posted;
};

TEST_F(BatchRunTest, BatchDateFollowsTheSettingsFromTheInjectedToday)
{
    struct Case
    {
        const char* settings;
        trv::OleDate today;
        trv::OleDate expected; // invalid: no date
    };
    const Case cases[] = {
        {"DATE=25/12/2024\nTODAY=YES\n", kWednesday, trv::OleDate(2024, 12, 25)},
        {"TODAY=YES\n", kFriday, kFriday},
        {"TODAY=NO\nSKIP_WEEKEND=YES\n", kFriday, trv::OleDate(2024, 12, 16)},
        {"TODAY=NO\nSKIP_WEEKEND=YES\n", kSaturday, trv::OleDate(2024, 12, 16)},
        {"TODAY=NO\nSKIP_WEEKEND=yes\n", kSunday, trv::OleDate(2024, 12, 16)},
        {"TODAY=NO\nSKIP_WEEKEND=YES\n", kWednesday, trv::OleDate(2024, 12, 12)},
        {"TODAY=NO\nSKIP_WEEKEND=NO\n", kFriday, kSaturday},
        {"DATE=31/02/2024\n", kWednesday, trv::OleDate::Invalid()},
        {"DATE=tomorrow\n", kWednesday, trv::OleDate::Invalid()},
    };
    auto document = NewDocument();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.settings) + " on " + c.today.FormatDayFirst());
        WriteBatchIni(c.settings);
        document->SetClock([&c] { return NoonOf(c.today); });
        const trv::OleDate date = document->GetBatchDate();
        EXPECT_EQ(date.IsValid(), c.expected.IsValid());
        if (c.expected.IsValid()) {
            EXPECT_EQ(date.FormatDayFirst(), c.expected.FormatDayFirst());
        }
    }
}

TEST_F(BatchRunTest, PeriodAndNameComeFromTheFileElseTheParameters)
{
    auto document = NewDocument();
    EXPECT_FALSE(document->BatchIniExists());
    EXPECT_EQ(document->GetBatchSchedulingPeriod(), UserParameters().AvailableDays);
    EXPECT_EQ(document->GetBatchSolutionName(), "");
    WriteBatchIni("SCHEDULING_PERIOD=3\nSOLUTION_NAME=Morning\n");
    EXPECT_TRUE(document->BatchIniExists());
    EXPECT_EQ(document->GetBatchSchedulingPeriod(), 3);
    EXPECT_EQ(document->GetBatchSolutionName(), "Morning");
}

TEST(BatchWordsTest, WordsTwoToFiveAsTheBatchReadsThem)
{
    const trv::OleDate today = kWednesday;
    struct Case
    {
        std::vector<std::string> words;
        bool dateGiven;
        trv::OleDate date; // when given; invalid: not a date
        int period;
        bool runningTimeGiven;
        int minutes;
        const char* saveName;
    };
    const Case cases[] = {
        {{"/BATCH", "/ACME", "/+1", "5", "/90", "/Plan+Morning"},
         true,
         today + 1,
         5,
         true,
         90,
         "Plan Morning"},
        // The period with the "/" every other word has, or without it.
        {{"/BATCH", "/ACME", "/+1", "/5"}, true, today + 1, 5, false, 0, ""},
        {{"/BATCH", "/ACME", "/+0", "/"}, true, today, 1, false, 0, ""},
        {{"/BATCH", "/ACME", "/25/12/2024"}, true, trv::OleDate(2024, 12, 25), 1, false, 0, ""},
        {{"/BATCH", "/ACME", "/31/02/2024"}, true, trv::OleDate::Invalid(), 1, false, 0, ""},
        {{"/BATCH", "/ACME", "/1"}, true, trv::OleDate::Invalid(), 1, false, 0, ""},
        {{"/BATCH", "/ACME", "/+x"}, true, trv::OleDate::Invalid(), 1, false, 0, ""},
        {{"/BATCH", "/ACME", "/", "7", "/120"}, false, {}, 1, true, 120, ""},
        {{"/BATCH", "/ACME"}, false, {}, 1, false, 0, ""},
        {{}, false, {}, 1, false, 0, ""},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& word : c.words)
            joined += word + " ";
        SCOPED_TRACE(joined);
        const TBatchCommandLine line = ParseBatchWords(c.words, today);
        EXPECT_EQ(line.dateGiven, c.dateGiven);
        if (c.dateGiven) {
            EXPECT_EQ(line.date.IsValid(), c.date.IsValid());
            if (c.date.IsValid()) {
                EXPECT_EQ(line.date.FormatDayFirst(), c.date.FormatDayFirst());
            }
            EXPECT_EQ(line.periodDays, c.period);
        }
        EXPECT_EQ(line.runningTimeGiven, c.runningTimeGiven);
        EXPECT_EQ(line.runningTimeMinutes, c.minutes);
        EXPECT_EQ(line.saveName, c.saveName);
    }
}

TEST(BatchWordsTest, APeriodIsAWholeNumberOfDaysAboveZero)
{
    struct Case
    {
        const char* word;
        bool valid;
        int days;
    };
    const Case cases[] = {{"3", true, 3},        {"/3", true, 3},    {"/", true, 1},
                          {"/1000", true, 1000}, {"0", false, 0},    {"/0", false, 0},
                          {"x", false, 0},       {"/-2", false, 0},  {"2.5", false, 0},
                          {"99999", false, 0},   {"1001", false, 0}, {"/99999999999", false, 0}};
    // Checked whether the date word gives a date or leaves it to "Batch.ini".
    for (const char* date : {"/+1", "/"})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(date) + " " + c.word);
            const TBatchCommandLine line =
                ParseBatchWords({"/BATCH", "/ACME", date, c.word, "/G5"}, kWednesday);
            EXPECT_EQ(line.periodValid, c.valid);
            EXPECT_EQ(line.periodGiven, c.valid && std::string(c.word) != "/");
            if (c.valid) {
                EXPECT_EQ(line.periodDays, c.days);
            }
        }
}

TEST(BatchWordsTest, WordFourIsMinutesDecimalsIncludedOrAGenerationCount)
{
    struct Case
    {
        const char* word;
        bool valid;
        int milliseconds;
        int minutes; // whole, rounded up
        int generations;
    };
    const Case cases[] = {
        {"/0.4", true, 24000, 1, 0},
        {"/120", true, 120 * 60000, 120, 0},
        {"/1.5", true, 90000, 2, 0},
        {"/0", true, 0, 0, 0},
        {"/G300", true, 0, 0, 300},
        {"/g5", true, 0, 0, 5},
        {"/G0", false, 0, 0, 0},
        {"/G", false, 0, 0, 0},
        {"/G-3", false, 0, 0, 0},
        {"/x", false, 0, 0, 0},
        {"/-1", false, 0, 0, 0},
        {"/", false, 0, 0, 0},
        // A comma is not the C locale's decimal point; exponents are no count of minutes.
        {"/0,4", false, 0, 0, 0},
        {"/1e3", false, 0, 0, 0},
        {"/1.2.3", false, 0, 0, 0},
        // More than the timer's milliseconds hold.
        {"/99999999", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        const TBatchCommandLine line =
            ParseBatchWords({"/BATCH", "/ACME", "/", "/", c.word, "/Plan"}, kWednesday);
        EXPECT_TRUE(line.runningTimeGiven);
        EXPECT_EQ(line.runningTimeValid, c.valid);
        if (!c.valid)
            continue;
        EXPECT_EQ(line.runningTimeMs, c.milliseconds);
        EXPECT_EQ(line.runningTimeMinutes, c.minutes);
        EXPECT_EQ(line.generationLimit, c.generations);
        EXPECT_EQ(line.saveName, "Plan");
    }
}

// Setting the planning day clears the running-time limit: the command line's must outlive it,
// or the run would stop the moment it starts.
TEST_F(BatchRunTest, CommandLineRunningTimeOutlivesTheDateAndArmsTheLimit)
{
    auto document = StartBatch({"/BATCH", "/ACME", "/+1", "2", "/90", "/Plan+Morning"});
    EXPECT_FALSE(timers->IsArmed(kTimerBatchStart));
    EXPECT_EQ(document->PlanningDate().FormatDayFirst(), (kWednesday + 1).FormatDayFirst());
    EXPECT_EQ(ModelContext().planningPeriod, 2);
    EXPECT_EQ(trv::GetProfileString("Dates", "SchedulingDate", "", ParamsFilePath), "12122024");
    timers->Advance(1000);
    EXPECT_EQ(document->GetRunningTimeLimit(), 90);
    EXPECT_EQ(timers->DueIn(115), 90 * 60000);
    trv::GetDispatcher().Pump();
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(document->GetBatchExitCode(), kBatchExitOk);
}

// A decimal running time arms the end at its exact milliseconds; a generation count arms no
// timer at all (the search's own end runs it); a word that is neither ends the batch before
// anything is armed.
TEST_F(BatchRunTest, WordFourSetsTheRunsEnd)
{
    struct Case
    {
        const char* word;
        int limitMinutes;
        int limitTimerMs; // -1: timer 115 never armed
        int exitCode;
    };
    const Case cases[] = {
        {"/0.4", 1, 24000, kBatchExitOk},
        // No vehicle here, so no search: a run bounded by generations alone would never end.
        {"/G300", 0, -1, kBatchExitNoSearch},
        {"/x", 0, -1, kBatchExitInvalidRunningTime},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        auto document = StartBatch({"/BATCH", "/ACME", "/+1", "2", c.word, "/Plan"});
        EXPECT_EQ(document->GetBatchExitCode(), c.exitCode);
        timers->Advance(1000);
        trv::GetDispatcher().Pump();
        if (c.exitCode != kBatchExitOk) {
            EXPECT_EQ(posted, std::vector<unsigned>{57602});
            EXPECT_FALSE(timers->IsArmed(115));
            continue;
        }
        EXPECT_TRUE(posted.empty());
        EXPECT_EQ(document->GetRunningTimeLimit(), c.limitMinutes);
        EXPECT_EQ(document->GetBatchRunEnd().generationLimit, c.limitTimerMs < 0 ? 300 : 0);
        if (c.limitTimerMs < 0) {
            EXPECT_FALSE(timers->IsArmed(115));
        } else {
            EXPECT_EQ(timers->DueIn(115), c.limitTimerMs);
        }
    }
}

} // namespace
