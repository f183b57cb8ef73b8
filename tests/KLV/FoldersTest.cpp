#include "KLV/Folders.h"

#include "TempFolder.h"
#include "platform/Process.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class FoldersTest : public ::testing::Test
{
  protected:
    static std::string Contents(const fs::path& path) { return trv::test::ReadFileBytes(path); }

    trv::test::TempFolder folder_{"trv_folders"};
};

TEST_F(FoldersTest, TempFolderPerProcess)
{
    const std::string common = GetTempFolder(0);
    ASSERT_FALSE(common.empty());
    EXPECT_EQ(common.back(), '/');
    // A folder an earlier process of the same id left behind is not this call's doing.
    const std::string expected = common + "Trevantor" + std::to_string(::getpid()) + "/";
    fs::remove_all(expected);
    const std::string own = GetTempFolder(1);
    EXPECT_EQ(own, expected);
    EXPECT_FALSE(fs::exists(own)); // not created here
}

// A process that ends normally takes its folder with it, whatever the folder holds.
TEST(TempFolderExitTest, ANormalExitRemovesTheProcessFolder)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child, a new run of this binary, names the file after its parent: this process.
    const std::string probe = GetTempFolder(0) + "trv_exit_" + std::to_string(::getpid());
    EXPECT_EXIT(
        {
            const std::string own = CreateTempFolder();
            std::ofstream(own + "Nodes.dat") << "x";
            std::ofstream(GetTempFolder(0) + "trv_exit_" + std::to_string(::getppid())) << own;
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    const std::string childFolder = trv::test::ReadFileBytes(probe);
    fs::remove(probe);
    ASSERT_NE(childFolder, "");
    EXPECT_NE(childFolder, GetTempFolder(1));
    EXPECT_FALSE(fs::exists(childFolder));
}

// Folders of processes that ended go; a running process's folder stays, and so does one a new
// process of a reused id holds (its lock), and anything that is not a process's folder.
TEST_F(FoldersTest, OnlyFoldersOfEndedProcessesAreRemoved)
{
    const auto endedProcess = [] {
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(0);
        ::waitpid(child, nullptr, 0);
        return child;
    };
    const std::string temporary = GetTempFolder(0);
    const auto processFolder = [&temporary](int id) {
        const std::string folder = temporary + "Trevantor" + std::to_string(id);
        fs::create_directories(folder + "/inner");
        std::ofstream(folder + "/inner/Distance_0.dat") << "x";
        return folder;
    };
    const std::string ended = processFolder(endedProcess());
    const std::string running = processFolder(::getppid());
    const std::string held = processFolder(endedProcess());
    const int lock = ::open(held.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::flock(lock, LOCK_SH), 0);
    // "Trevantor" is the folder every instance shares.
    const std::string others[] = {temporary + "Trevantor", temporary + "Trevantor12x",
                                  temporary + "TrevantorSettings"};
    for (const std::string& other : others)
        fs::create_directories(other);

    RemoveAbandonedTempFolders();
    EXPECT_FALSE(fs::exists(ended));
    EXPECT_TRUE(fs::exists(running + "/inner/Distance_0.dat"));
    EXPECT_TRUE(fs::exists(held + "/inner/Distance_0.dat"));
    for (const std::string& other : others)
        EXPECT_TRUE(fs::exists(other)) << other;

    ::close(lock);
    RemoveAbandonedTempFolders();
    EXPECT_FALSE(fs::exists(held));
    fs::remove_all(running);
    std::error_code inUse; // another test may be using the shared one
    for (const std::string& other : others)
        fs::remove(other, inUse);
}

TEST_F(FoldersTest, ExecutableNames)
{
    // The same tests also run as the sanitized copy of the binary.
    EXPECT_THAT(GetExeFileName(), ::testing::AnyOf("test_KLV", "test_KLV_asan"));
    EXPECT_THAT(GetExeBaseName(), ::testing::AnyOf("test_KLV", "test_KLV_asan"));
    const std::string folder = GetExeFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
}

TEST_F(FoldersTest, WildcardsFindAndDeleteFiles)
{
    std::ofstream(folder_.Path() / "a.tmp") << "a";
    std::ofstream(folder_.Path() / "b.tmp") << "b";
    std::ofstream(folder_.Path() / "c.txt") << "c";
    fs::create_directories(folder_.Path() / "d.tmp");
    EXPECT_TRUE(FileExists(folder_.File("*.tmp")));
    EXPECT_TRUE(FileExists(folder_.File("d.tmp")));
    EXPECT_FALSE(FileExists(folder_.File("*.none")));
    DeleteFiles(folder_.File("*.tmp"));
    EXPECT_FALSE(fs::exists(folder_.Path() / "a.tmp"));
    EXPECT_FALSE(fs::exists(folder_.Path() / "b.tmp"));
    EXPECT_TRUE(fs::exists(folder_.Path() / "c.txt"));
    EXPECT_TRUE(fs::exists(folder_.Path() / "d.tmp")); // folders are not files
}

TEST_F(FoldersTest, RunProgramWaitsAndReportsFailures)
{
    const fs::path out = folder_.Path() / "out.txt";
    // The child writes only after a pause: a wait that returned early would see no file.
    // Inside the quoted -c argument a doubled quote stands for one.
    const std::string script = "sleep 0.2; printf '%s|' \"\"$@\"\" > '" + out.string() + "'";
    ASSERT_TRUE(RunProgram(SW_HIDE, NORMAL_PRIORITY_CLASS, "/bin/sh",
                           "-c \"" + script + "\" name %* /s \"two words\"", true));
    EXPECT_EQ(Contents(out), "/s|two words|");

    EXPECT_FALSE(RunProgram(SW_HIDE, 0, folder_.File("no-such-program"), "", true));
    EXPECT_FALSE(RunProgram(SW_HIDE, 0, "", "", true));
}

TEST_F(FoldersTest, StartProcessRunsAtIdlePriorityAndCanBeWaitedOn)
{
    const fs::path out = folder_.Path() / "nice.txt";
    const int processId =
        StartProcess(false, "/bin/sh", "-c \"sleep 0.1; nice > '" + out.string() + "'\"");
    ASSERT_GT(processId, 0);
    int exitCode = -1;
    ASSERT_TRUE(trv::WaitForProcess(processId, 10000, &exitCode));
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(Contents(out), "19\n");

    EXPECT_EQ(StartProcess(false, folder_.File("missing"), ""), 0);
    EXPECT_EQ(StartProcess(true, "/bin/true", ""), 0);
}

} // namespace
