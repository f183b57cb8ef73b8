// The plan's file commands through the main window offscreen: New, Save, Open and the close ask
// to save a changed plan first and Cancel keeps everything; a command that cannot run says so in
// the status bar.

#include "ShippedDictionaries.h"
#include "TempFolder.h"
#include "TestPaths.h"
#include "WidgetTest.h"
#include "app/AppCommands.h"
#include "app/MainFrm.h"
#include "app/RibbonBar.h"
#include "controls/GeneralDlg.h"
#include "controls/WindowUtils.h"
#include "document/AdditionalMenus.h"
#include "document/TimerService.h"
#include "document/TrevantorDoc.h"
#include "model/ModelContext.h"
#include "platform/UserPrompt.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QStatusBar>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using trv::PromptAnswer;

class NoMenus : public CAdditionalMenuHandler
{
  public:
    void OnAdditionalMenu(unsigned /*command*/) override {}
};

class PlanCommandsTest : public trv::test::WidgetTest
{
  protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // The program's own files: the plan's definitions its save writes through.
        std::filesystem::copy(std::filesystem::path(trv::test::TestDataDir()) / ".." / ".." / "res",
                              folder.Path(),
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        SetTexts({{"SaveChangesQuestion", "Save %s?"},
                  {"CommandNotAvailable", "%s cannot run here"},
                  {"MenuSaveAndEmail", "Save and mail"}});
        document.SetTimerService(std::make_unique<CManualTimerService>());
        MakeFrame();
        document.OnNewDocument();
    }
    // A window closes once: each close is tried on a new one.
    void MakeFrame()
    {
        frame.reset();
        frame = std::make_unique<CMainFrame>(document, "Trevantor");
        frame->SetProcessTempFolder({});
        auto commands = std::make_unique<CAppCommands>(document, menus, frame.get());
        commands->SetNewPlanFollowUp([this] { ++followUps; });
        frame->SetApplicationCommands(std::move(commands));
        frame->OnCreate(document, false);
    }
    void TearDown() override
    {
        frame.reset();
        g_pDoc.store(nullptr);
        WidgetTest::TearDown();
    }

    // A plan with a date and unsaved changes.
    void ChangePlan()
    {
        document.set_SchedulingDate(kMonday, 3);
        document.SetModifiedFlag(true);
    }
    static bool PlanKept() { return ModelContext().planningDate.GetValue() == kMonday.GetValue(); }

    void Run(unsigned id)
    {
        ASSERT_FALSE(frame->Ribbon()->ActionsOf(id).empty()) << id;
        frame->Ribbon()->ActionsOf(id).front()->trigger();
    }

    // The questions and file choices, in order (this bare installation has messages of its own).
    static std::vector<std::string> Keys(const trv::RecordingUserPrompt& prompt)
    {
        std::vector<std::string> keys;
        for (const auto& call : prompt.calls)
            if (call.kind != "message")
                keys.push_back(call.kind + ":" + call.key);
        return keys;
    }

    static inline const trv::OleDate kMonday{46447.0}; // 1 March 2027
    trv::test::ProgramFolder folder{"trv_plan_commands"};
    trv::test::EnvironmentOverride settings{"XDG_CONFIG_HOME", folder.File("config")};
    CTrevantorDoc document;
    NoMenus menus;
    std::unique_ptr<CMainFrame> frame;
    int followUps = 0;
};

// Each way the plan goes asks once when it changed: Cancel keeps it, No lets it go unsaved, Yes
// saves it to the file chosen first. An unchanged plan goes without a question.
TEST_F(PlanCommandsTest, ClosingNewAndOpenAskToSaveAChangedPlanAndCancelKeepsIt)
{
    const std::string other = folder.File("Other.opt");
    ASSERT_TRUE(document.OnSaveDocument(other));
    enum class Way
    {
        close,
        newPlan,
        open,
    };
    struct Case
    {
        const char* name;
        Way way;
        bool changed;
        PromptAnswer answer;
        bool kept;
    };
    const Case cases[] = {
        {"close, cancel", Way::close, true, PromptAnswer::Cancel, true},
        {"close, no", Way::close, true, PromptAnswer::No, false},
        {"close, yes", Way::close, true, PromptAnswer::Yes, false},
        {"close, unchanged", Way::close, false, PromptAnswer::Cancel, false},
        {"new, cancel", Way::newPlan, true, PromptAnswer::Cancel, true},
        {"new, no", Way::newPlan, true, PromptAnswer::No, false},
        {"new, yes", Way::newPlan, true, PromptAnswer::Yes, false},
        {"new, unchanged", Way::newPlan, false, PromptAnswer::Cancel, false},
        {"open, cancel", Way::open, true, PromptAnswer::Cancel, true},
        {"open, no", Way::open, true, PromptAnswer::No, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeFrame();
        document.OnNewDocument();
        document.ClearPathName();
        document.set_SchedulingDate(kMonday, 3);
        document.SetModifiedFlag(c.changed);
        const std::string title = document.GetTitle();
        const std::string saved = folder.File(std::string(c.name) + ".opt");
        trv::RecordingUserPrompt prompt;
        prompt.questionAnswers = {c.answer};
        if (c.way == Way::open)
            prompt.fileAnswers.push_back(other);
        if (c.answer == PromptAnswer::Yes)
            prompt.fileAnswers.push_back(saved);
        frame->show();
        followUps = 0;

        bool closed = false;
        if (c.way == Way::close)
            closed = frame->close();
        else
            Run(c.way == Way::newPlan ? CAppCommands::kNewFile : 57601u);

        std::vector<std::string> expected;
        if (c.way == Way::open)
            expected.push_back("file:");
        if (c.changed)
            expected.push_back("question:SaveChangesQuestion");
        if (c.answer == PromptAnswer::Yes)
            expected.push_back("file:SchedulingDate");
        EXPECT_EQ(Keys(prompt), expected);
        for (const auto& call : prompt.calls)
            if (call.kind == "question") {
                EXPECT_EQ(call.text, "Save " + title + "?");
            }
        // Closing empties nothing; the others replace the plan unless cancelled.
        EXPECT_EQ(PlanKept(), c.kept || c.way == Way::close);
        const bool leftUnsaved = c.way == Way::close && c.answer == PromptAnswer::No;
        EXPECT_EQ(document.IsModified(), c.changed && (c.kept || leftUnsaved));
        if (c.way == Way::close) {
            EXPECT_EQ(closed, !c.kept);
        }
        if (c.way == Way::newPlan) {
            EXPECT_EQ(followUps, c.kept ? 0 : 1);
        }
        EXPECT_EQ(std::filesystem::is_regular_file(saved), c.answer == PromptAnswer::Yes);
    }
    EXPECT_TRUE(trv::test::KeysMissingFromShippedDictionaries({"SaveChangesQuestion"}).empty());
}

// The quick-access Save writes the plan to its file, asking for one only while it has none.
TEST_F(PlanCommandsTest, TheQuickAccessSaveWritesThePlan)
{
    ChangePlan();
    const std::string path = folder.File("Monday.opt");
    {
        trv::RecordingUserPrompt prompt;
        prompt.fileAnswers = {path};
        Run(CAppCommands::kFileSave);
        EXPECT_EQ(Keys(prompt), std::vector<std::string>{"file:SchedulingDate"});
    }
    ASSERT_TRUE(std::filesystem::is_regular_file(path));
    EXPECT_FALSE(document.IsModified());
    EXPECT_EQ(document.GetPathName(), path);

    std::filesystem::remove(path);
    document.SetModifiedFlag(true);
    trv::RecordingUserPrompt prompt;
    Run(CAppCommands::kFileSave);
    EXPECT_TRUE(prompt.calls.empty());
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
    EXPECT_FALSE(document.IsModified());
}

// What cannot run here says so in the status bar, named by its button: a report without the
// reports, a window the installation lacks, help without a help file, a command nothing answers.
TEST_F(PlanCommandsTest, ACommandThatCannotRunSaysSoInTheStatusBar)
{
    SetHelpFilePath(std::string());
    for (const unsigned id : {62400u, 33222u, 32940u, 40000u}) {
        SCOPED_TRACE(id);
        if (frame->Ribbon()->ActionsOf(id).empty())
            frame->PostCommand(id);
        else
            Run(id);
        PumpMessages();
        const std::string shown = frame->StatusPane(4)->text().toStdString();
        EXPECT_NE(shown.find("cannot run here"), std::string::npos) << shown;
    }
    frame->ReportUnavailableCommand(33212);
    EXPECT_EQ(frame->StatusPane(4)->text().toStdString(), "Save and mail cannot run here");
    EXPECT_TRUE(trv::test::KeysMissingFromShippedDictionaries({"CommandNotAvailable"}).empty());
}

} // namespace
