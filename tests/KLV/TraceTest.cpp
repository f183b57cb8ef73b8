/*
 * Drives the trace log through the files it leaves on disk: a case writes a [LOG] section, emits
 * lines or starts the log, and then reads the Traces folder back. The trace code keeps its
 * settings and held lines in process-wide state, so the fixture resets it around each test, and a
 * test that changes the settings halfway resets it again before tracing. The cases cover the level
 * filter and line format, buffering, rotation at start, the choice of log name and writing from
 * several threads.
 */
#include "KLV/Trace.h"

#include "KLV/AppGlobals.h"
#include "TempFolder.h"
#include "platform/UserPrompt.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each test gets its own program folder, so the "Traces" folder and config.ini are its own.
class TraceTest : public ::testing::Test
{
  protected:
    // Drops whatever an earlier test in the same process left behind. The folder member already
    // exists here, so the next trace call reads this test's configuration.
    void SetUp() override
    {
        trv::ResetTrace();
        trv::ResetAppGlobals();
    }

    void TearDown() override
    {
        trv::ResetTrace();
        trv::ResetAppGlobals();
    }

    // Replaces the whole file, so settings from an earlier call do not survive. The temporary
    // stream closes at the end of the statement, which puts the text on disk before the next trace
    // call can look for it.
    void Configure(const std::string& logSection)
    {
        std::ofstream(folder_.Path() / "Config.ini") << "[LOG]\n" << logSection;
    }

    fs::path Traces() const { return folder_.Path() / "Traces"; }

    // A file that does not exist gives an empty list, because getline fails at once on a stream
    // that did not open. An empty result therefore says nothing about whether the file is there.
    static std::vector<std::string> Lines(const fs::path& path)
    {
        std::ifstream in(path);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // Truncates and rewrites the file. The rotation tests use the text as a label that shows which
    // file ended up under which name.
    static void Touch(const fs::path& path, const std::string& text)
    {
        std::ofstream(path) << text;
    }

    static std::string Contents(const fs::path& path) { return trv::test::ReadFileBytes(path); }

    // Constructed before SetUp and destroyed after TearDown, so both resets run while the folder
    // object is alive.
    trv::test::ProgramFolder folder_{"trv_trace"};
};

// Covers two ways for tracing to be off: no configuration at all, and an explicit level of 0.
// Neither may create even the Traces folder.
TEST_F(TraceTest, WithoutConfigurationNothingIsCreated)
{
    TRV_TRACE(1, "Test::Silent", "error %d", 1);
    EXPECT_FALSE(fs::exists(Traces()));
    EXPECT_EQ(trv::GetTraceLogPath(), "");

    // Forgets what the first trace call settled, so the second half judges Level=0 and not the
    // absence of a configuration.
    trv::ResetTrace();
    Configure("Level=0\n");
    TRV_TRACE(1, "Test::Silent", "error %d", 1);
    EXPECT_FALSE(fs::exists(Traces()));
}

// Five calls give four lines: with Level=2 the level 3 call is filtered out, while 0 and -4 pass
// because they are not above 2. The source path is cut to its last component for both slash
// styles.
TEST_F(TraceTest, WritesLinesUpToTheConfiguredLevelInTheLogFormat)
{
    Configure("Level=2\n");
    WriteTrace("/some/folder/Source.cpp", 12, "CClass::Method", 1, false, "uno %d", 1);
    WriteTrace("C:\\src\\Other.cpp", 34, "CClass::Method", 2, false, "dos %s", "b");
    WriteTrace("Source.cpp", 56, "CClass::Method", 3, false, "tres");
    WriteTrace("Source.cpp", 78, "Function", 0, false, "cero");
    WriteTrace("Source.cpp", 90, "Function", -4, false, "negativo");

    const fs::path log = Traces() / "Trace.log";
    EXPECT_EQ(trv::GetTraceLogPath(), log.string());
    const std::vector<std::string> lines = Lines(log);
    // Has to stop the test on a mismatch, because the loop below indexes the four expected entries
    // by line position.
    ASSERT_EQ(lines.size(), 4u);
    // Groups are level word, method, message, file and line number. The lazy first group followed
    // by " +" leaves the column padding out of the word, so "ERROR" compares without its trailing
    // blanks.
    const std::regex format(
        R"(\[\d{1,2}/\d{1,2}/\d{4} \d{2}:\d{2}:\d{2}\] (.*?) +[ \d]{4}\.\d{3} Mb )"
        R"((\S+) --> (.*) \[(\S+):\{(\d+)\}\])");
    struct Expected
    {
        const char* word;
        const char* method;
        const char* text;
        const char* file;
        // Text, because a regex group compares directly with a string and not with a number.
        const char* line;
    };
    const Expected expected[] = {
        {"ERROR", "CClass::Method", "uno 1", "Source.cpp", "12"},
        {"INFORMACION", "CClass::Method", "dos b", "Other.cpp", "34"},
        {"NIVEL 0 - NO CONTROLADO", "Function", "cero", "Source.cpp", "78"},
        {"NIVEL -4 - NO CONTROLADO", "Function", "negativo", "Source.cpp", "90"},
    };
    for (std::size_t index = 0; index < lines.size(); ++index) {
        // Holds iterators into lines[index], so it is valid only while that string is neither
        // changed nor destroyed.
        std::smatch match;
        ASSERT_TRUE(std::regex_match(lines[index], match, format)) << lines[index];
        EXPECT_EQ(match[1], expected[index].word);
        EXPECT_EQ(match[2], expected[index].method);
        EXPECT_EQ(match[3], expected[index].text);
        EXPECT_EQ(match[4], expected[index].file);
        EXPECT_EQ(match[5], expected[index].line);
    }
    // The level word fills a twelve-character column.
    EXPECT_NE(lines[0].find("] ERROR        "), std::string::npos);
    // The word has eleven letters, so one pad space and the separator follow it: two blanks here
    // against eight after the five letters of ERROR.
    EXPECT_NE(lines[1].find("] INFORMACION  "), std::string::npos);
}

// Level 3 has a word of its own, level 7 falls back to the numbered wording. That wording is
// longer than the twelve-character column and is written whole, not cut.
TEST_F(TraceTest, DetailLevelAndUncontrolledLevels)
{
    Configure("Level=9\n");
    TRV_TRACE(3, "Test::Detail", "detalle");
    TRV_TRACE(7, "Test::Seven", "siete");
    const std::vector<std::string> lines = Lines(Traces() / "Trace.log");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("] DESAROLLO    "), std::string::npos);
    // The macro supplies the file name of the call site. The line number is left open, so editing
    // this file does not break the check.
    EXPECT_NE(lines[0].find("[TraceTest.cpp:{"), std::string::npos);
    EXPECT_NE(lines[1].find("] NIVEL 7 - NO CONTROLADO "), std::string::npos);
}

// The bool before the format text asks for the line to be held in memory. Held lines reach the
// file with the next unbuffered line, or when a thousand have gathered.
TEST_F(TraceTest, BufferedLinesAreWrittenInOrderAndOnce)
{
    Configure("Level=3\n");
    const fs::path log = Traces() / "Trace.log";
    WriteTrace("a.cpp", 1, "F", 3, true, "buffered %d", 1);
    WriteTrace("a.cpp", 2, "F", 3, true, "buffered %d", 2);
    EXPECT_TRUE(Lines(log).empty());
    // An unbuffered line pushes out the two held ones first, which keeps the file in call order.
    WriteTrace("a.cpp", 3, "F", 2, false, "unbuffered");
    std::vector<std::string> lines = Lines(log);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("buffered 1"), std::string::npos);
    EXPECT_NE(lines[1].find("buffered 2"), std::string::npos);
    EXPECT_NE(lines[2].find("unbuffered"), std::string::npos);

    for (int index = 1; index <= 999; ++index)
        WriteTrace("a.cpp", 4, "F", 3, true, "held %d", index);
    // 999 held lines are still below the limit, so the file keeps its three lines. The next held
    // line is the thousandth and writes the batch: 3 + 1000 = 1003.
    EXPECT_EQ(Lines(log).size(), 3u);
    WriteTrace("a.cpp", 5, "F", 3, true, "held %d", 1000);
    lines = Lines(log);
    ASSERT_EQ(lines.size(), 1003u);
    // The blank after the number matters: without it "held 1" would also match "held 10" or "held
    // 1000".
    EXPECT_NE(lines[3].find("held 1 "), std::string::npos);
    EXPECT_NE(lines[1002].find("held 1000 "), std::string::npos);
}

TEST_F(TraceTest, BufferedLinesReachTheFileWhenTheProgramEnds)
{
    Configure("Level=3\n");
    // The parent has not traced since the reset, so the child starts with nothing held and its
    // single line exists only in its own memory.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        WriteTrace("a.cpp", 1, "F", 3, true, "pending at exit");
        // std::exit runs exit handlers and static destructors, which _exit would skip; the held
        // line depends on that end-of-program work.
        std::exit(0);
    }
    int status = 0;
    // Waiting for the child to end makes sure its exit-time output is in the file before it is
    // read.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const std::vector<std::string> lines = Lines(Traces() / "Trace.log");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("pending at exit"), std::string::npos);
}

TEST_F(TraceTest, StartRotatesTheNumberedLogs)
{
    Configure("Level=1\n");
    fs::create_directories(Traces());
    Touch(Traces() / "Trace.log", "current");
    // Each file holds its own number, so its contents still tell where it came from after the
    // rename.
    for (int number = 1; number <= 9; ++number)
        Touch(Traces() / ("Trace.0" + std::to_string(number) + ".log"), std::to_string(number));
    Touch(Traces() / "Other.03.log", "other");

    // False says that no other instance is running, which allows the rotation. The empty path
    // leaves the program folder's own configuration in force.
    InitTrace(false, "");
    EXPECT_EQ(Contents(Traces() / "Trace.01.log"), "current");
    // Each file moved up by one: 02 now holds "1" and 09 holds "8". The old 09 has no higher slot
    // and its text is gone.
    for (int number = 2; number <= 9; ++number)
        EXPECT_EQ(Contents(Traces() / ("Trace.0" + std::to_string(number) + ".log")),
                  std::to_string(number - 1));
    // Rotation goes by the number in the name, not by the current log's name, so a numbered log
    // with another stem moves up too.
    EXPECT_EQ(Contents(Traces() / "Other.04.log"), "other");
    EXPECT_FALSE(fs::exists(Traces() / "Other.03.log"));
    EXPECT_EQ(Contents(Traces() / "Trace.log"), "");

    // A later call does nothing: the set-up happens once.
    Touch(Traces() / "Trace.log", "kept");
    InitTrace(false, "");
    EXPECT_EQ(Contents(Traces() / "Trace.log"), "kept");
}

// The sample names its log "Trevantor.log": the session before keeps its lines beside the new.
TEST_F(TraceTest, ALogNamedByItsSuffixIsKeptAsThePreviousSession)
{
    Configure("Level=1\nSufijoFichero=Trevantor\n");
    fs::create_directories(Traces());
    Touch(Traces() / "Trevantor.log", "the session that went wrong\n");
    Touch(Traces() / "Trevantor.01.log", "older");
    // The numbered file has to move to 02 before the last session's log takes 01, or "older" would
    // be overwritten.
    InitTrace(false, "");
    EXPECT_EQ(Contents(Traces() / "Trevantor.01.log"), "the session that went wrong\n");
    EXPECT_EQ(Contents(Traces() / "Trevantor.02.log"), "older");
    EXPECT_EQ(Contents(Traces() / "Trevantor.log"), "");
}

// With another instance running nothing is rotated or truncated, since that instance still uses
// Trace.log. The second one writes to a file that carries its process id.
TEST_F(TraceTest, SecondInstanceKeepsTheRunningOnesLog)
{
    Configure("Level=1\n");
    fs::create_directories(Traces());
    Touch(Traces() / "Trace.log", "first instance\n");
    Touch(Traces() / "Trace.01.log", "older");

    InitTrace(true, "");
    TRV_TRACE(1, "Test::Second", "second instance");
    EXPECT_EQ(Contents(Traces() / "Trace.log"), "first instance\n");
    EXPECT_EQ(Contents(Traces() / "Trace.01.log"), "older");
    const fs::path own = Traces() / ("Trace_" + std::to_string(::getpid()) + ".log");
    EXPECT_EQ(trv::GetTraceLogPath(), own.string());
    EXPECT_EQ(Lines(own).size(), 1u);
}

TEST_F(TraceTest, LogNameFromTheConfiguredSuffix)
{
    // The alias takes the place of PROFILE in the log name, so it has to be set before InitTrace
    // settles the name.
    trv::SetCompanyAlias("ACME");
    Configure("Level=1\nSufijoFichero=Log_DATE_TIME_PROFILE\n");
    fs::create_directories(Traces());
    Touch(Traces() / "Log_x.01.log", "older");
    InitTrace(false, "");
    const std::string name = fs::path(trv::GetTraceLogPath()).filename().string();
    // Date and time are checked by their digit counts, eight and six, because the clock value is
    // not known in advance.
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(Log_\d{8}_\d{6}_ACME\.log)"))) << name;
    EXPECT_TRUE(fs::exists(Traces() / "Log_x.02.log"));
}

TEST_F(TraceTest, ExplicitLogFileWinsAnEmptyOneIsTheDefaultAndAnEmptySuffixWritesNothing)
{
    const fs::path explicitLog = folder_.Path() / "elsewhere.log";
    const fs::path ini = folder_.Path() / "custom.ini";
    // Gives both a suffix and a full file name, to show that FicheroLog decides and the suffix
    // creates no log.
    std::ofstream(ini) << "[LOG]\nLevel=2\nSufijoFichero=Ignored\nFicheroLog="
                       << explicitLog.string() << "\n";
    InitTrace(false, ini.string());
    TRV_TRACE(2, "Test::Explicit", "here");
    EXPECT_EQ(Lines(explicitLog).size(), 1u);
    EXPECT_FALSE(fs::exists(Traces() / "Ignored.log"));

    // An empty log file name is the default one.
    trv::ResetTrace();
    Configure("Level=2\nFicheroLog=\n");
    TRV_TRACE(2, "Test::Default", "here");
    EXPECT_EQ(Lines(Traces() / "Trace.log").size(), 1u);

    trv::ResetTrace();
    fs::remove_all(Traces());
    // The folder is made again empty because fs::is_empty throws on a path that does not exist.
    fs::create_directories(Traces());
    Configure("Level=2\nSufijoFichero=\n");
    TRV_TRACE(2, "Test::Empty", "nowhere");
    // Unlike an empty FicheroLog, which falls back to the default name, an empty suffix leaves no
    // log path and the line is dropped.
    EXPECT_EQ(trv::GetTraceLogPath(), "");
    EXPECT_TRUE(fs::is_empty(Traces()));
}

TEST_F(TraceTest, LinesFromManyThreadsNeverInterleave)
{
    Configure("Level=3\n");
    // Keep this at ten or fewer: the pattern below reads the thread number as a single digit.
    constexpr int kThreads = 8;
    constexpr int kLines = 10000;
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
        // The thread number is captured by value, because the loop variable changes while the
        // threads run. It is also passed as the line number, so the start and the end of a line
        // can be checked against each other.
        threads.emplace_back([thread] {
            for (int index = 0; index < kLines; ++index)
                WriteTrace("t.cpp", thread, "Test::Thread", 3, index % 3 == 0,
                           "thread %d line %d padding padding padding", thread, index);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Index 9999 is divisible by three, so each thread ends on a buffered line. Without the flush
    // some of those could still be in memory.
    trv::FlushTrace();
    const std::vector<std::string> lines = Lines(Traces() / "Trace.log");
    ASSERT_EQ(lines.size(), std::size_t(kThreads * kLines));
    // Lazy: a greedy ".*" backtracked over each of the 80,000 lines, most of the test's time.
    const std::regex whole(R"(\[.*?\] DESAROLLO    .*? Mb Test::Thread --> thread (\d) line (\d+) )"
                           R"(padding padding padding \[t\.cpp:\{(\d)\}\])");
    std::vector<int> next(kThreads, 0);
    std::vector<int> count(kThreads, 0);
    for (const std::string& line : lines) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, whole)) << line;
        // The first number comes from the message and the other from the location suffix; a
        // difference would mean that two calls were mixed in one line.
        ASSERT_EQ(match[1], match[3]);
        ++count[std::stoi(match[1])];
    }
    for (int thread = 0; thread < kThreads; ++thread)
        EXPECT_EQ(count[thread], kLines);
}

// With no window to show, the prompt writes "key: text" to the trace, and a question adds " -> "
// and its answer. The last argument of AskQuestion is what comes back here.
TEST_F(TraceTest, HeadlessPromptTracesWhatItWouldShow)
{
    Configure("Level=2\n");
    trv::GetUserPrompt().ShowMessage("NoDatsAvaliable", "No data", trv::MessageKind::Warning);
    EXPECT_EQ(
        trv::GetUserPrompt().AskQuestion("QuestionSaveOrder", "Save?", true, trv::PromptAnswer::No),
        trv::PromptAnswer::No);
    const std::vector<std::string> lines = Lines(Traces() / "Trace.log");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("NoDatsAvaliable: No data"), std::string::npos);
    EXPECT_NE(lines[1].find("QuestionSaveOrder: Save? -> No"), std::string::npos);
}

} // namespace
