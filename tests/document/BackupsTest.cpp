// The rotating backup copies: where they land, how the five slots turn, what a copy leaves of
// the document as it was, and the menu of the copies.

#include "FinishFixture.h"
#include "KLV/Folders.h"
#include "TempFolder.h"
#include "document/TimerService.h"
#include "platform/Path.h"
#include "platform/Profile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

namespace fs = std::filesystem;

// Checks the rotating backup copies by the files they leave on disk. The tests open a plan, make
// copies with GenerateBackupCopy or the backup timer, and compare the names in the copies folder
// with the expected ones. The clock value in now is shared state, set here to 05:20 on 13 December
// 2026, so the time in a copy's name is known beforehand. Settings and the company name are put in
// place before the plan is opened.
class BackupsTest : public FinishTest
{
  protected:
    BackupsTest() { now = LocalSeconds(2026, 12, 13, 5, 20); }

    void WriteBackupTime(int seconds)
    {
        WriteConfig("[Algoritmo Genetico]\nPoblacion=12\nCalculosPorGeneracion=6\nPrioridad=0\n"
                    "[Enviroment options]\nShow Rejected=NO\nBackupTime=" +
                    std::to_string(seconds) + "\n");
    }

    // ASSERT_TRUE returns from this helper alone, so the calling test goes on after a missing
    // file. The exit code 0 of unzip -t means that the archive's entries were read and their
    // checksums agreed; without unzip the check stops at the file's existence. The single quotes
    // keep the blanks in the copy names together, so the path itself must hold no single quote.
    static void ExpectWholeZip(const std::string& path)
    {
        ASSERT_TRUE(fs::is_regular_file(path)) << path;
        if (fs::exists("/usr/bin/unzip")) {
            EXPECT_EQ(std::system(("/usr/bin/unzip -tqq '" + path + "'").c_str()), 0);
        }
    }
};

TEST_F(BackupsTest, CopiesLandInTheStateFolderNeverInTheTemporaryOne)
{
    auto document = OpenPlan();
    struct Case
    {
        const char* name;
        std::string stateHome; // empty: unset
        std::string expectedFolder;
    };
    // A relative XDG_STATE_HOME counts as unset, so the last two cases expect the same folder
    // under HOME.
    const Case cases[] = {
        {"XDG_STATE_HOME", folder.File("xdg-state"), folder.File("xdg-state")},
        {"relative XDG_STATE_HOME", "relative/state", folder.File("home") + "/.local/state"},
        {"unset", "", folder.File("home") + "/.local/state"},
    };
    // HOME points into the test's own folder, so the two fallback cases write there and not in the
    // user's real state folder.
    trv::test::EnvironmentOverride environment("HOME", folder.File("home"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stateHome.empty())
            ::unsetenv("XDG_STATE_HOME");
        else
            environment.Set("XDG_STATE_HOME", c.stateHome);
        document->GenerateBackupCopy();
        const std::string copies = c.expectedFolder + "/Trevantor/Copias de Seguridad/";
        const std::vector<std::string> files = CTrevantorDoc::BackupSlotFiles(1);
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(trv::GetPathFolder(files[0]), copies);
        ExpectWholeZip(files[0]);
        // The last two cases share a folder. Without this removal, the copy of the second could
        // pass for one that the third never wrote.
        fs::remove_all(c.expectedFolder);
    }
    EXPECT_FALSE(fs::exists(GetTempFolder(0) + "Trevantor/Copias de Seguridad"));
}

TEST_F(BackupsTest, SixCopiesLeaveFiveSlotsTheFirstGone)
{
    auto document = OpenPlan();
    // The newest copy takes slot 1 and pushes the others up by one, so the copy of minute m ends
    // in slot 6 - m: 06:05 in slot 1, 06:01 in slot 5. The copy of 06:00 would need slot 6 and is
    // gone.
    for (int minute = 0; minute < 6; ++minute) {
        now = LocalSeconds(2026, 12, 13, 6, minute);
        document->GenerateBackupCopy();
    }
    const std::vector<std::string> expected = {
        "Backup 01 ACME 12-03-2025 13-12-2026 0605.opt",
        "Backup 02 ACME 12-03-2025 13-12-2026 0604.opt",
        "Backup 03 ACME 12-03-2025 13-12-2026 0603.opt",
        "Backup 04 ACME 12-03-2025 13-12-2026 0602.opt",
        "Backup 05 ACME 12-03-2025 13-12-2026 0601.opt",
    };
    EXPECT_EQ(CopyNames(), expected);
    // This file has been moved through four slots, so the check also shows that turning the slots
    // leaves the contents whole.
    ExpectWholeZip(CopiesFolder() + expected[4]);
}

TEST_F(BackupsTest, TheFilesOfOneSlotShiftTogether)
{
    auto document = OpenPlan();
    fs::create_directories(CopiesFolder());
    // Slot 1 starts with two files of ACME and one of another company. The new ACME copy moves
    // both of its own files to slot 2 and leaves the other company's file where it is.
    for (const char* name : {"Backup 01 ACME 12-03-2025 a.opt", "Backup 01 ACME 12-03-2025 b.opt",
                             "Backup 01 OTHER 12-03-2025 c.opt"})
        folder.Write("state/Trevantor/Copias de Seguridad/" + std::string(name), "x");
    document->GenerateBackupCopy();
    const std::vector<std::string> expected = {
        "Backup 01 ACME 12-03-2025 13-12-2026 0520.opt",
        "Backup 01 OTHER 12-03-2025 c.opt",
        "Backup 02 ACME 12-03-2025 a.opt",
        "Backup 02 ACME 12-03-2025 b.opt",
    };
    EXPECT_EQ(CopyNames(), expected);
}

TEST_F(BackupsTest, ACompanyNameWithPatternOrFolderCharactersStaysInTheCopiesFolder)
{
    // The slash would otherwise split the file name into a folder and a file, so it becomes an
    // underscore. The brackets and the asterisk are valid in a name here and stay.
    trv::SetCompanyName("North/South [*]");
    auto document = OpenPlan();
    document->GenerateBackupCopy();
    document->GenerateBackupCopy();
    // Both copies carry the same minute, so the slot number is all that keeps their names apart.
    EXPECT_EQ(CopyNames(), (std::vector<std::string>{
                               "Backup 01 North_South [*] 12-03-2025 13-12-2026 0520.opt",
                               "Backup 02 North_South [*] 12-03-2025 13-12-2026 0520.opt"}));
    // The slot lookup has to take the name literally. Read as a file pattern, "[*]" would stand
    // for a single asterisk and miss this copy.
    EXPECT_EQ(CTrevantorDoc::BackupSlotFiles(2).size(), 1u);
}

TEST_F(BackupsTest, BackupTimeMinusOneWritesNone)
{
    WriteBackupTime(-1);
    auto document = OpenPlan();
    document->GenerateBackupCopy();
    EXPECT_TRUE(CopyNames().empty());
}

TEST_F(BackupsTest, ACopyLeavesPathNameTitleAndModifiedFlagAsTheyWere)
{
    auto document = OpenPlan();
    document->GenerateBackupCopy();
    EXPECT_EQ(CopyNames(),
              std::vector<std::string>{"Backup 01 ACME 12-03-2025 13-12-2026 0520.opt"})
        << "a plan never saved: the time alone";

    const std::string plan = folder.File("plans/week.opt");
    // With a path name set, the copy's name gains the plan's name in brackets. The path is only
    // set, never saved to, which lets the last check prove that the backup did not write the
    // plan's own file.
    document->SetPathName(plan);
    document->SetModifiedFlag(true);
    // One more minute turns 0520 into 0521, so entry 0 of the sorted names is surely the second
    // copy.
    now += 60;
    document->GenerateBackupCopy();
    EXPECT_EQ(CopyNames()[0], "Backup 01 ACME 12-03-2025 (week ) (13-12-2026 0521).opt");
    EXPECT_EQ(document->GetPathName(), plan);
    EXPECT_EQ(document->GetTitle(), "week");
    EXPECT_TRUE(document->IsModified());
    EXPECT_FALSE(fs::exists(plan));
}

TEST_F(BackupsTest, TheBackupTimerWritesACopyOfTheRunningPlan)
{
    WriteBackupTime(10);
    auto document = StartPausedPlan();
    document->SetAllTimers();
    ASSERT_TRUE(timers->IsArmed(175));
    // Runs the timer's action at once instead of waiting out the ten seconds. The timer must still
    // be armed afterwards, or a long run would get a single copy.
    timers->FireNow(175);
    ASSERT_EQ(CopyNames().size(), 1u);
    ExpectWholeZip(CopiesFolder() + CopyNames()[0]);
    EXPECT_TRUE(timers->IsArmed(175));
    StopQuietly(*document);
}

TEST_F(BackupsTest, MenuEntriesShowTheirCopiesAndAreDisabledWhileAnEngineExists)
{
    fs::create_directories(CopiesFolder());
    folder.Write("state/Trevantor/Copias de Seguridad/Backup 02 ACME 12-03-2025 a.opt", "x");
    folder.Write("state/Trevantor/Copias de Seguridad/Backup 02 ACME 12-03-2025 b.opt", "x");
    {
        // The inner block destroys this document before StartPausedPlan makes the next one. With
        // two files in slot 2, the menu shows the first by name, without its "Backup 02 " prefix.
        auto document = OpenPlan();
        EXPECT_EQ(document->UpdateCommandUi(33114),
                  (TCommandUi{true, false, "ACME 12-03-2025 a.opt"}));
        // An empty slot is offered, and choosing it says why nothing opens.
        EXPECT_EQ(document->UpdateCommandUi(33113), (TCommandUi{true, false, ""}));
        EXPECT_TRUE(document->UpdateCommandUi(33332).enabled);
        trv::RecordingUserPrompt prompt;
        EXPECT_FALSE(document->LoadBackupCopy(1)) << "no copy in the slot";
        ASSERT_EQ(prompt.calls.size(), 1u);
        EXPECT_EQ(prompt.calls[0].key, "NoBackupCopy");
        EXPECT_NE(prompt.calls[0].text.find(CTrevantorDoc::BackupFolder()), std::string::npos)
            << prompt.calls[0].text;
    }
    auto running = StartPausedPlan();
    // The entry keeps its text while the engine exists; only the enabled flag changes.
    EXPECT_EQ(running->UpdateCommandUi(33114), (TCommandUi{false, false, "ACME 12-03-2025 a.opt"}));
    StopQuietly(*running);
}

} // namespace
