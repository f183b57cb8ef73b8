// The clean-close marker: what a start finds and writes, the offer of the last backup after a
// run that did not close in order, and the close of the plan.

#include "FinishFixture.h"
#include "KLV/FileTypes.h"
#include "KLV/Folders.h"
#include "document/PlanFiles.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;

// Checks how a start judges the previous run by the "OKClose" registry value, and how a close sets
// it. CheckPreviousClose reads the mark and leaves "KO" behind; an orderly close later replaces it
// with "OK", so a "KO" found at a start means that the last run ended early. In that case the
// result is 0 when the plan is left alone and -1 when a backup was loaded, against 1 for an
// ordinary start. The tests write the mark themselves before a check.
class CleanCloseTest : public FinishTest
{
  protected:
    // Returns false when the value is absent, which keeps a first start apart from a mark that
    // exists but is empty.
    static bool ReadMark(std::string& mark)
    {
        return ReadRegistryValue(trv::RegistryRoot::CurrentUser, trv::kApplicationRegistryKey,
                                 "OKClose", mark, true);
    }
    static void WriteMark(const std::string& mark)
    {
        WriteRegistryValue(trv::kApplicationRegistryKey, "OKClose", mark, true);
    }
};

TEST_F(CleanCloseTest, AStartReadsTheMarkAndLeavesKO)
{
    auto document = NewDocument();
    std::string mark;
    EXPECT_EQ(document->CheckPreviousClose(), 1) << "first start";
    EXPECT_FALSE(ReadMark(mark)) << "nothing written on a first start";

    // An empty mark is treated like "OK". The mark is written anew in both passes because the
    // check before it has left "KO".
    for (const char* previous : {"OK", ""}) {
        WriteMark(previous);
        EXPECT_EQ(document->CheckPreviousClose(), 1) << previous;
        ASSERT_TRUE(ReadMark(mark));
        EXPECT_EQ(mark, "KO");
    }
    EXPECT_TRUE(prompt.calls.empty());
}

TEST_F(CleanCloseTest, AfterAnAbnormalEndTheOneLastBackupIsOffered)
{
    auto document = OpenPlan();
    // A record without a customer's name is no order to the import.
    for (COrder* order : ModelContext().orders)
        order->customer.location.name = "Customer " + order->Text(ORDER_CODE);
    // The customer names must be set before this call, since the copy holds the orders as they are
    // now and is imported again below.
    document->GenerateBackupCopy();
    const std::string copy = CopyNames().at(0);
    // A path unlike the copy's shows that loading a backup does not make the copy the plan's own
    // file.
    document->SetPathName(folder.File("other.opt"));

    struct Case
    {
        trv::PromptAnswer answer;
        int result;
    };
    // No comes first because Yes replaces the open plan; the checks after the loop look at the
    // state that Yes leaves.
    for (const Case& c : {Case{trv::PromptAnswer::No, 0}, Case{trv::PromptAnswer::Yes, -1}}) {
        WriteMark("KO");
        prompt.calls.clear();
        prompt.questionAnswers = {c.answer};
        EXPECT_EQ(document->CheckPreviousClose(), c.result);
        ASSERT_EQ(prompt.calls.size(), 1u);
        EXPECT_EQ(prompt.calls[0].key, "AbnormalProgramTermination.LoadBackupCopies");
        EXPECT_NE(prompt.calls[0].text.find(copy), std::string::npos) << prompt.calls[0].text;
    }
    // The copy's plan is open under the copy's title; the path name stays.
    EXPECT_EQ(document->GetTitle(), fs::path(copy).stem().string());
    EXPECT_EQ(document->GetPathName(), folder.File("other.opt"));
    EXPECT_EQ(ModelContext().orders.GetSize(), 8);
}

TEST_F(CleanCloseTest, WithSeveralOrNoBackupsOnlyTheInformationIsShown)
{
    auto document = NewDocument();
    for (const int copies : {0, 2}) {
        SCOPED_TRACE(copies);
        // Two copies give "Backup 01 ACME 10-03-2025 x.opt" and "Backup 01 ACME 11-03-2025 x.opt",
        // both in slot 1. With no single last backup to offer, the user gets a message and no
        // question.
        for (int i = 0; i < copies; ++i)
            folder.Write("state/Trevantor/Copias de Seguridad/Backup 01 ACME 1" +
                             std::to_string(i) + "-03-2025 x.opt",
                         "x");
        WriteMark("KO");
        prompt.calls.clear();
        EXPECT_EQ(document->CheckPreviousClose(), 0);
        ASSERT_EQ(prompt.calls.size(), 1u);
        EXPECT_EQ(prompt.calls[0].kind, "message");
        EXPECT_EQ(prompt.calls[0].key, "AbnormalProgramTermination.Info");
    }
}

TEST_F(CleanCloseTest, ACleanCloseMarksOKAndLeavesNoComponentFiles)
{
    auto document = StartPausedPlan();
    const std::string temporary = CreateTempFolder();
    for (const char* suffix : kPlanComponentSuffixes)
        std::ofstream(temporary + kPlanComponentBase + suffix) << "x";
    // A file in the same folder that is not one of the plan's components has to survive the
    // clean-up.
    const std::string kept = temporary + "Other.ord";
    std::ofstream(kept) << "x";
    // Drops the calls recorded while the plan was starting, so that the counts below belong to the
    // close alone.
    views.calls.clear();

    ASSERT_TRUE(document->OnCmdMsg(32800));

    EXPECT_FALSE(document->HasOptimiserThread()) << "the run ends before its matrices go";
    EXPECT_EQ(document->Engine(), nullptr);
    std::string mark;
    ASSERT_TRUE(ReadMark(mark));
    EXPECT_EQ(mark, "OK");
    for (const char* suffix : kPlanComponentSuffixes)
        EXPECT_FALSE(fs::exists(temporary + kPlanComponentBase + suffix)) << suffix;
    EXPECT_TRUE(fs::exists(kept));
    // The close leaves this file behind, so the test removes it from the temporary folder itself.
    fs::remove(kept);
    for (const char* call :
         {"DisconnectMapEvents", "StoreInfoPanelLayout", "DestroyToolWindows", "CloseFrame"})
        EXPECT_EQ(std::count(views.calls.begin(), views.calls.end(), call), 1) << call;
    EXPECT_EQ(views.calls.back(), "CloseFrame");
}

} // namespace
