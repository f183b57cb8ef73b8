/*
 * Checks the file helpers that replace a file through a temporary beside it, so that a reader
 * finds either the old content or the new. The first test drives ReplaceFileDurably with writer
 * callbacks that succeed, fail or write nothing, the second passes a batch to WriteFilesDurably,
 * and the third sweeps leftovers by process id. They work on real files in a TempFolder and count
 * its entries afterwards, since a forgotten temporary would be an extra one.
 */
#include "platform/DurableFile.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using trv::test::ReadFileBytes;
using trv::test::WriteFileBytes;

// Returns whether the text went into the stream. The stream is closed on return, so the content
// has left its buffer before the caller goes on to replace the target.
bool WriteText(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary);
    return static_cast<bool>(file << text);
}

// Counts direct entries only; a subfolder is one entry, whatever it holds.
std::size_t FilesIn(const fs::path& folder)
{
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

} // namespace

// Written whole or not at all: a writer that fails (before or after writing) or a target that
// cannot be replaced leaves the old file and no temporary beside it.
TEST(DurableFileTest, ReplacesWholeOrLeavesTheTarget)
{
    trv::test::TempFolder folder;
    const std::string target = folder.File("plan.ini");
    WriteFileBytes(target, "old");
    ::chmod(target.c_str(), 0640);

    ASSERT_TRUE(trv::ReplaceFileDurably(
        target, [](const std::string& temporary) { return WriteText(temporary, "new"); }));
    EXPECT_EQ(ReadFileBytes(target), "new");
    struct stat status
    {
    };
    ASSERT_EQ(::stat(target.c_str(), &status), 0);
    // The mask drops the file type bits. The new file must take over the 0640 of the one it
    // replaced.
    EXPECT_EQ(status.st_mode & 0777, 0640u);

    std::string reason;
    // Writes the text and then reports failure through "&& false", so a half-made temporary exists
    // when the replacement is given up.
    EXPECT_FALSE(trv::ReplaceFileDurably(
        target, [](const std::string& temporary) { return WriteText(temporary, "half") && false; },
        &reason));
    EXPECT_FALSE(reason.empty());
    // The writer claims success without creating the temporary, so there is nothing to put in the
    // target's place.
    EXPECT_FALSE(trv::ReplaceFileDurably(target, [](const std::string&) { return true; }));
    EXPECT_EQ(ReadFileBytes(target), "new");

    // A folder in the target's place cannot be replaced by a file.
    const std::string occupied = folder.File("occupied");
    // The folder inside makes the target a folder that is not empty.
    fs::create_directories(occupied + "/inside");
    EXPECT_FALSE(trv::ReplaceFileDurably(
        occupied, [](const std::string& temporary) { return WriteText(temporary, "x"); }));
    // plan.ini and occupied are the two entries; a leftover temporary would make three.
    EXPECT_EQ(FilesIn(folder.Path()), 2u);

    // No file exists at this path yet, so there is no old mode or content to start from.
    const std::string fresh = folder.File("fresh.dat");
    ASSERT_TRUE(trv::ReplaceFileDurably(
        fresh, [](const std::string& temporary) { return WriteText(temporary, "first"); }));
    EXPECT_EQ(ReadFileBytes(fresh), "first");
}

// A batch writes each file as one replacement would, whatever the others do: a target that
// cannot be written fails alone with its reason, and no temporary stays behind.
TEST(DurableFileTest, WritesABatchFileByFile)
{
    trv::test::TempFolder folder;
    fs::create_directories(folder.File("a"));
    fs::create_directories(folder.File("b"));
    fs::create_directories(folder.File("b/occupied/inside"));
    WriteFileBytes(folder.File("a/old.txt"), "old");
    ::chmod(folder.File("a/old.txt").c_str(), 0640);
    // Failing targets stand between good ones, so a batch that stopped at the first failure would
    // leave empty.txt unwritten.
    struct
    {
        std::string target;
        bool written;
    } const cases[] = {
        {folder.File("a/old.txt"), true},      {folder.File("a/new.txt"), true},
        {folder.File("missing/x.txt"), false}, {folder.File("b/occupied"), false},
        {folder.File("b/empty.txt"), true},
    };
    std::vector<trv::TDurableFile> files;
    // empty.txt gets no bytes on purpose: it must be created as an empty file and not count as a
    // failure.
    for (const auto& entry : cases)
        files.push_back({entry.target, entry.target == folder.File("b/empty.txt")
                                           ? std::string()
                                           : "bytes of " + entry.target});
    // The reasons match the files by position, and an empty reason means the file was written.
    const std::vector<std::string> reasons = trv::WriteFilesDurably(files);
    ASSERT_EQ(reasons.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].target);
        EXPECT_EQ(reasons[i].empty(), cases[i].written);
        if (cases[i].written)
            EXPECT_EQ(ReadFileBytes(cases[i].target), files[i].bytes);
    }
    struct stat status
    {
    };
    ASSERT_EQ(::stat(folder.File("a/old.txt").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    EXPECT_TRUE(fs::is_directory(folder.File("b/occupied/inside")));
    // A missing parent folder makes its file fail; it is not created on the way.
    EXPECT_FALSE(fs::exists(folder.File("missing")));
    // Folder a holds old.txt and new.txt, folder b holds occupied and empty.txt, and neither has a
    // temporary left.
    EXPECT_EQ(FilesIn(folder.File("a")), 2u);
    EXPECT_EQ(FilesIn(folder.File("b")), 2u);
}

// A killed run's temporary files go at the next start, those of live processes and every other
// name stay.
TEST(DurableFileTest, SweepsTheTemporariesOfKilledRunsInAFolder)
{
    trv::test::TempFolder folder;
    // The child exits at once and is waited for, which gives an id that belonged to a real process
    // and is now free. _exit keeps it from running the test program's own exit handlers.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    const std::string dead = std::to_string(child);
    // The parent process is still running during the test, so its id stands for a live owner other
    // than this process.
    const std::string live = std::to_string(::getppid());
    // None of these carries a full process id and counter: "x.12-.tmp" lacks the number after the
    // hyphen, and "a.b-c.tmp" has letters in both places.
    const char* kept[] = {"StopPoints.txt", "StopPoints.txt.tmp", "Plan.tmp", "a.b-c.tmp",
                          "x.12-.tmp"};
    // Two name forms are recognised: a process id and counter before .tmp, and a ~ followed by the
    // id, a dot and the counter.
    const std::string swept[] = {"StopPoints.txt." + dead + "-0.tmp", "Plan.opt.~" + dead + ".3"};
    const std::string alive[] = {"StopPoints.txt." + live + "-1.tmp", "Plan.opt.~" + live + ".0"};
    for (const char* name : kept)
        WriteFileBytes(folder.File(name), "");
    for (const std::string& name : swept)
        WriteFileBytes(folder.File(name), "");
    for (const std::string& name : alive)
        WriteFileBytes(folder.File(name), "");
    // The result is the number of files removed, here one of each form.
    EXPECT_EQ(trv::RemoveStaleTemporariesIn(folder.Path().string()), 2);
    for (const std::string& name : swept)
        EXPECT_FALSE(fs::exists(folder.File(name))) << name;
    for (const char* name : kept)
        EXPECT_TRUE(fs::exists(folder.File(name))) << name;
    for (const std::string& name : alive)
        EXPECT_TRUE(fs::exists(folder.File(name))) << name;
}
