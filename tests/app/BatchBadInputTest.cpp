// The program run as a batch on bad input: every case ends by itself, quickly, with its own
// exit code and one line on stderr that names the cause, and no plan file is written as if the
// run had succeeded.

#include "BatchCompany.h"
#include "TestPaths.h"
#include "document/BatchRun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

constexpr const char* kCompanyOnly = "/BATCH /ACME";
constexpr const char* kShortRun = "/BATCH /ACME / / /G2 /Out.opt";

std::string RandomBytes(std::size_t count)
{
    std::mt19937 random(134);
    std::string bytes(count, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random() & 0xff);
    return bytes;
}

class BatchBadInputTest : public BatchCompanyTest
{
  public:
    using BatchCompanyTest::program;

    struct TRun
    {
        int exitCode = -1;
        std::string out;
        std::string err;
    };

    // The program itself, without a display; stdout and stderr apart.
    TRun Run(const std::string& words) const
    {
        const std::string out = program.File("stdout.txt");
        const std::string err = program.File("stderr.txt");
        const std::string command =
            "/usr/bin/timeout 300 /usr/bin/env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" +
            trv::test::ProgramDir() + "/trevantor' " + words + " > '" + out + "' 2> '" + err + "'";
        const int status = std::system(command.c_str());
        TRun run;
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = trv::test::ReadFileBytes(out);
        run.err = trv::test::ReadFileBytes(err);
        return run;
    }

    // A sound plan of the company, made by the program; its path.
    std::string MakePlan(const std::string& name) const
    {
        const TRun run = Run("/BATCH /ACME / / /G2 /" + name);
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        return program.File(name);
    }

    // Replaces one member of a zip plan (removes it when `bytes` is null).
    void ReplaceMember(const std::string& plan, const std::string& member,
                       const std::function<std::string(const std::string&)>& bytes) const
    {
        const fs::path folder = program.Path() / "members";
        fs::remove_all(folder);
        fs::create_directories(folder);
        ASSERT_EQ(
            std::system(
                ("/usr/bin/unzip -qq -j '" + plan + "' -d '" + folder.string() + "'").c_str()),
            0);
        const fs::path file = folder / member;
        ASSERT_TRUE(fs::exists(file)) << member;
        const std::string old = trv::test::ReadFileBytes(file);
        fs::remove(file);
        if (bytes)
            program.Write("members/" + member, bytes(old));
        fs::remove(plan);
        ASSERT_EQ(
            std::system(
                ("cd '" + folder.string() + "' && /usr/bin/zip -qq '" + plan + "' *").c_str()),
            0);
    }
};

struct TBadInput
{
    const char* name;
    // Spoils the copy of the sample company in `test`; returns the command line's words.
    std::function<std::string(BatchBadInputTest&)> spoil;
    int exitCode;
    // What the stderr line says.
    const char* reason;
};

class BatchBadInputCase : public BatchBadInputTest, public ::testing::WithParamInterface<TBadInput>
{
};

std::string Words(const char* words)
{
    return words;
}

// Column `column` (from 1) of line `line` (from 1) of the text, separated by ";", set to `value`.
std::string WithField(const std::string& text, int line, int column, const std::string& value)
{
    std::size_t start = 0;
    for (int skipped = 1; skipped < line; ++skipped)
        start = text.find('\n', start) + 1;
    for (int skipped = 1; skipped < column; ++skipped)
        start = text.find(';', start) + 1;
    const std::size_t end = text.find_first_of(";\n", start);
    return text.substr(0, start) + value + text.substr(end);
}

// The company's orders with one field of one line changed.
void SetOrderField(BatchBadInputTest& test, int line, int column, const std::string& value)
{
    const fs::path orders = test.program.Path() / "ACME" / "Orders.ord";
    test.program.Write("ACME/Orders.ord",
                       WithField(trv::test::ReadFileBytes(orders), line, column, value));
}

// The sample's orders file: its from day, to day and product type columns.
constexpr int kFromDayColumn = 23;
constexpr int kToDayColumn = 24;
constexpr int kProductTypeColumn = 37;

constexpr const char* kParametersFile = "ACME/Configuration/ACMEParams.ini";

const TBadInput kBadInputs[] = {
    // Runs that would never end.
    {"NoRunningTime", [](auto&) { return Words(kCompanyOnly); }, kBatchExitNoRunEnd,
     "the run has no end"},
    {"NoRunningTimeWordsLeftToBatchIni", [](auto&) { return Words("/BATCH /ACME / /"); },
     kBatchExitNoRunEnd, "the run has no end"},
    {"GenerationsWithoutVehicles",
     [](BatchBadInputTest& test) {
         test.program.Write("ACME/Fleet.veh", "");
         return Words(kShortRun);
     },
     kBatchExitNoSearch, "the search could not start"},
    // The period word.
    {"PeriodZero", [](auto&) { return Words("/BATCH /ACME /01/03/2027 /0 /G2 /Out.opt"); },
     kBatchExitInvalidPeriod, "the planning period is not"},
    {"PeriodNotANumber", [](auto&) { return Words("/BATCH /ACME /01/03/2027 x /G2 /Out.opt"); },
     kBatchExitInvalidPeriod, "the planning period is not"},
    // The date left to "Batch.ini" leaves the period word no less checked.
    {"PeriodZeroDateFromBatchIni", [](auto&) { return Words("/BATCH /ACME / 0 /G2 /Out.opt"); },
     kBatchExitInvalidPeriod, "the planning period is not"},
    {"PeriodNotANumberDateFromBatchIni",
     [](auto&) { return Words("/BATCH /ACME / x /G2 /Out.opt"); }, kBatchExitInvalidPeriod,
     "the planning period is not"},
    {"PeriodTooLongDateFromBatchIni",
     [](auto&) { return Words("/BATCH /ACME / /99999 /G2 /Out.opt"); }, kBatchExitInvalidPeriod,
     "the planning period is not"},
    // Orders read wrongly before: dates in another format read as day 0, a product type past
    // the mask's width, one order code of two customers merged into one order.
    {"OrdersDateMonthFirst",
     [](BatchBadInputTest& test) {
         SetOrderField(test, 4, kToDayColumn, "3/2/2027");
         return Words(kShortRun);
     },
     kBatchExitOrdersUnreadable, "Orders.ord: line 4: TO_DAY \"3/2/2027\" is not a date"},
    {"OrdersDateNotADay",
     [](BatchBadInputTest& test) {
         SetOrderField(test, 1, kFromDayColumn, "2027-02-30");
         return Words(kShortRun);
     },
     kBatchExitOrdersUnreadable, "Orders.ord: line 1: FROM_DAY \"2027-02-30\" is not a date"},
    {"OrdersProductType33",
     [](BatchBadInputTest& test) {
         SetOrderField(test, 5, kProductTypeColumn, "33");
         return Words(kShortRun);
     },
     kBatchExitOrdersUnreadable, "Orders.ord: line 5: PRODUCT_TYPE 33 is not a product type"},
    {"OrdersOneCodeTwoCustomers",
     [](BatchBadInputTest& test) {
         SetOrderField(test, 3, 1, "PED-0001");
         return Words(kShortRun);
     },
     kBatchExitOrdersUnreadable,
     "Orders.ord: line 3: ORDER_CODE PED-0001 is customer CLI-0002's, and customer CLI-0001's at "
     "Orders.ord: line 1"},
    // Orders and configuration that cannot be read.
    {"OrdersMissing",
     [](BatchBadInputTest& test) {
         fs::remove(test.program.Path() / "ACME" / "Orders.ord");
         return Words(kShortRun);
     },
     kBatchExitOrdersUnreadable, "the orders cannot be read"},
    {"OrdersAFolder",
     [](BatchBadInputTest& test) {
         fs::remove(test.program.Path() / "ACME" / "Orders.ord");
         fs::create_directories(test.program.Path() / "ACME" / "Orders.ord");
         return Words(kShortRun);
     },
     kBatchExitOrdersUnreadable, "the orders cannot be read"},
    {"OrdersRandomBytes",
     [](BatchBadInputTest& test) {
         test.program.Write("ACME/Orders.ord", RandomBytes(20000));
         return Words(kShortRun);
     },
     kBatchExitOrdersUnreadable, "the orders cannot be read"},
    {"ConfigurationMissing",
     [](BatchBadInputTest& test) {
         fs::remove(test.program.Path() / "Config.ini");
         return Words(kShortRun);
     },
     kBatchExitBadConfiguration, "Config.ini is missing"},
    {"ConfigurationAFolder",
     [](BatchBadInputTest& test) {
         fs::remove(test.program.Path() / "Config.ini");
         fs::create_directories(test.program.Path() / "Config.ini");
         return Words(kShortRun);
     },
     kBatchExitBadConfiguration, "Config.ini cannot be opened"},
    {"ConfigurationRandomBytes",
     [](BatchBadInputTest& test) {
         test.program.Write("Config.ini", RandomBytes(4000));
         return Words(kShortRun);
     },
     kBatchExitBadConfiguration, "Config.ini is no settings file"},
    // The company's parameters.
    {"ParametersEmpty",
     [](BatchBadInputTest& test) {
         test.program.Write(kParametersFile, "");
         return Words(kShortRun);
     },
     kBatchExitNoParameters, "the planning parameters cannot be read"},
    {"ParametersRandomBytes",
     [](BatchBadInputTest& test) {
         test.program.Write(kParametersFile, RandomBytes(4000));
         return Words(kShortRun);
     },
     kBatchExitNoParameters, "the planning parameters cannot be read"},
    {"ParametersAFolder",
     [](BatchBadInputTest& test) {
         fs::remove(test.program.Path() / kParametersFile);
         fs::create_directories(test.program.Path() / kParametersFile);
         return Words(kShortRun);
     },
     kBatchExitNoParameters, "the planning parameters cannot be read"},
    // Plan files the run is to go on from.
    {"PlanEmpty",
     [](BatchBadInputTest& test) {
         return Words(kShortRun) + " '" + test.program.Write("Bad.opt", "") + "'";
     },
     kBatchExitPlanUnreadable, "Bad.opt: not a readable plan archive"},
    {"PlanNotAZip",
     [](BatchBadInputTest& test) {
         return Words(kShortRun) + " '" + test.program.Write("Bad.opt", RandomBytes(3000)) + "'";
     },
     kBatchExitPlanUnreadable, "Bad.opt: not a readable plan archive"},
    {"PlanMissing",
     [](BatchBadInputTest& test) {
         return Words(kShortRun) + " '" + test.program.File("Missing.opt") + "'";
     },
     kBatchExitPlanUnreadable, "Missing.opt"},
    {"PlanMissingRelative", [](BatchBadInputTest&) { return Words(kShortRun) + " Missing.opt"; },
     kBatchExitPlanUnreadable, "Missing.opt"},
    {"PlanMatrixOneByte",
     [](BatchBadInputTest& test) {
         const std::string plan = test.MakePlan("Bad.opt");
         test.ReplaceMember(plan, "Trevantor_0.dst", [](const std::string&) { return "x"; });
         return Words(kShortRun) + " '" + plan + "'";
     },
     kBatchExitPlanUnreadable, "Trevantor_0.dst: the distance matrix cannot be read"},
    {"PlanMatrixCutInHalf",
     [](BatchBadInputTest& test) {
         const std::string plan = test.MakePlan("Bad.opt");
         test.ReplaceMember(plan, "Trevantor_0.dst",
                            [](const std::string& old) { return old.substr(0, old.size() / 2); });
         return Words(kShortRun) + " '" + plan + "'";
     },
     kBatchExitPlanUnreadable, "Trevantor_0.dst: the distance matrix cannot be read"},
    {"PlanOrdersCutInHalf",
     [](BatchBadInputTest& test) {
         const std::string plan = test.MakePlan("Bad.opt");
         test.ReplaceMember(plan, "Trevantor.ord", [](const std::string& old) {
             const std::size_t half = old.find('\n', old.size() / 2);
             return old.substr(0, half + 1);
         });
         return Words(kShortRun) + " '" + plan + "'";
     },
     kBatchExitPlanUnreadable, "Trevantor.ord: "},
    {"PlanOrdersProductType34",
     [](BatchBadInputTest& test) {
         const std::string plan = test.MakePlan("Bad.opt");
         test.ReplaceMember(plan, "Trevantor.ord", [](const std::string& old) {
             const std::size_t second = old.find('\n') + 1;
             const std::size_t end = old.find('\n', second);
             std::string line = old.substr(second, end - second);
             // PRODUCT_TYPE is column 37 of the sample's orders definition (CustomData.ini).
             std::size_t start = 0;
             for (int column = 1; column < 37; ++column)
                 start = line.find(';', start) + 1;
             line.replace(start, line.find(';', start) - start, "34");
             return old.substr(0, second) + line + old.substr(end);
         });
         return Words(kShortRun) + " '" + plan + "'";
     },
     kBatchExitPlanUnreadable, "Trevantor.ord: line 2: PRODUCT_TYPE 34 is not a product type"},
    {"PlanWithoutNodes",
     [](BatchBadInputTest& test) {
         const std::string plan = test.MakePlan("Bad.opt");
         test.ReplaceMember(plan, "Trevantor.nod", nullptr);
         return Words(kShortRun) + " '" + plan + "'";
     },
     kBatchExitPlanUnreadable, "Trevantor.nod: the plan's nodes cannot be read"},
};

TEST_P(BatchBadInputCase, EndsWithItsCodeAndSaysWhy)
{
    const TBadInput& input = GetParam();
    const std::string words = input.spoil(*this);
    if (HasFatalFailure())
        return;
    // A plan the spoiling made stays; the run itself must write none.
    fs::remove(program.Path() / "Out.opt");
    const TRun run = Run(words);
    EXPECT_EQ(run.exitCode, input.exitCode) << run.out << run.err;
    EXPECT_THAT(run.err, ::testing::StartsWith("trevantor: " +
                                               std::string(BatchExitReason(input.exitCode))));
    EXPECT_THAT(run.err, HasSubstr(input.reason));
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_FALSE(fs::exists(program.Path() / "Out.opt"));
    EXPECT_THAT(run.out, ::testing::Not(HasSubstr("Orders served:")));
}

INSTANTIATE_TEST_SUITE_P(Batch, BatchBadInputCase, ::testing::ValuesIn(kBadInputs),
                         [](const ::testing::TestParamInfo<TBadInput>& info) {
                             return std::string(info.param.name);
                         });

// A plan given after the batch's words is planned further: its search starts from the plan's
// sequence and runs its generations instead of waiting, paused, for a planner; a bare period
// word is the period, not a plan file.
TEST_F(BatchBadInputTest, APlanGivenOnTheCommandLineIsPlannedFurther)
{
    const std::string plan = MakePlan("First.opt");
    TRun run = Run("/BATCH /ACME /01/03/2027 3 /G2 /Again.opt '" + plan + "'");
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_THAT(run.out, HasSubstr(", 2 generations\n"));
    EXPECT_TRUE(fs::exists(program.Path() / "Again.opt"));
    EXPECT_EQ(run.err, "");
}

// A run whose plan cannot be saved ends with its code and says why, on stderr and in its
// summary; a plan it went on from is not reported as its plan.
TEST_F(BatchBadInputTest, APlanThatCannotBeSavedSaysWhy)
{
    struct TCase
    {
        const char* name;
        // The save's folder is a file, else a read-only folder.
        bool folderIsAFile;
        bool afterAnOpenedPlan;
        const char* cause;
    };
    const TCase cases[] = {
        {"FolderIsAFile", true, false, "Not a directory"},
        {"FolderIsAFileAfterAnOpenedPlan", true, true, "Not a directory"},
        {"ReadOnlyFolder", false, false, "Permission denied"},
    };
    const fs::path blocked = program.Path() / "Blocked";
    const auto unblock = [&] {
        fs::permissions(blocked, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(blocked);
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string opened = c.afterAnOpenedPlan ? " '" + MakePlan("First.opt") + "'" : "";
        if (c.folderIsAFile) {
            program.Write("Blocked", "");
        } else {
            fs::create_directories(blocked);
            fs::permissions(blocked, fs::perms::owner_read | fs::perms::owner_exec);
        }
        // Root writes into a read-only folder.
        if (!c.folderIsAFile && ::access(blocked.c_str(), W_OK) == 0) {
            unblock();
            continue;
        }
        const TRun run = Run("/BATCH /ACME / / /G2 /Blocked/Out.opt" + opened);
        unblock();
        const std::string why = std::string("Blocked/Out.opt: ") + c.cause;
        EXPECT_EQ(run.exitCode, kBatchExitPlanNotSaved) << run.out << run.err;
        EXPECT_EQ(run.err, "trevantor: " + std::string(BatchExitReason(kBatchExitPlanNotSaved)) +
                               ": " + why + "\n");
        EXPECT_THAT(run.out, HasSubstr("not written: " + why + "\n"));
    }
}

// Dates in ISO 8601 are read whatever the definition's format says (nobody reads them another
// way), and a product type of 0 is a line without one: the run plans.
TEST_F(BatchBadInputTest, IsoDatesAndNoProductTypeAreRead)
{
    SetOrderField(*this, 1, kFromDayColumn, "2027-03-01");
    SetOrderField(*this, 1, kToDayColumn, "2027-03-02");
    SetOrderField(*this, 2, kProductTypeColumn, "0");
    const TRun run = Run(kShortRun);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");
}

// A run killed while it wrote the company's results left its temporary files; the next start
// sweeps them.
TEST_F(BatchBadInputTest, TheNextStartSweepsTheTemporaryFilesOfAKilledRun)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    const std::string left = "ACME/Outputs/StopPoints.txt." + std::to_string(child) + "-0.tmp";
    program.Write(left, "");
    const TRun run = Run(kShortRun);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_FALSE(fs::exists(program.Path() / left));
}

} // namespace
