/*
 * Exercises the message list dialog through its real buttons, its list and its files on disk. The
 * fixture gives each test its own folder, Spanish button texts and the registered forms, and a
 * test then configures a dialog, creates it, acts on it and reads back what the user or the disk
 * would see. The current document, the file opener and the configuration path live outside the
 * dialog, so a test that changes them has to leave them clean for the next one. The last two tests
 * reach the list question from outside, through a prompt and through a document.
 */
#include "controls/DlgList.h"

#include "ControlsFixture.h"
#include "DocumentProcess.h"
#include "TempFolder.h"
#include "controls/ControlsForms.h"
#include "controls/GeneralListCtrl.h"
#include "controls/QtUserPrompt.h"
#include "controls/WindowUtils.h"
#include "document/TrevantorDoc.h"
#include "params/ParameterFiles.h"
#include "platform/Profile.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// A plan whose run exists: only the question is answered.
class RunningDocument : public CTrevantorDoc
{
  public:
    CTrevantorEngine* Engine() const override
    {
        // The pointer serves only as a non-null answer. No engine lives at this address, so the
        // dialog may compare the result with null but must not call through it.
        return reinterpret_cast<CTrevantorEngine*>(const_cast<RunningDocument*>(this));
    }
};

class DlgListTest : public ControlsTest
{
  protected:
    void SetUp() override
    {
        ResetProgramState();
        ControlsTest::SetUp();
        SetTexts({{"ButtonOK", "Aceptar"},
                  {"ButtonCancel", "Cancelar"},
                  {"ShowRejectedOrders", "Mostrar rechazados"}});
        RegisterControlsForms();
        // Gives the configuration a path in the test's own folder. It is assigned after
        // ResetProgramState, so that the reset cannot undo it.
        SchedulerIniFilePath = folder.File("Config.ini");
    }
    void TearDown() override
    {
        // The opener is static and outlives the dialog. The saving test installs a lambda that
        // refers to its local vector, which would dangle if the lambda stayed installed.
        CDlgList::SetFileOpener({});
        ControlsTest::TearDown();
        ResetProgramState();
    }

    static QPushButton* Button(const CDlgList& dialog, int id)
    {
        // The cast yields null when the control is absent or is not a push button, and callers use
        // the result without a check, so the id must name a button.
        return qobject_cast<QPushButton*>(dialog.GetDlgItem(id));
    }

    trv::test::ProgramFolder folder;
};

TEST_F(DlgListTest, ButtonsFollowTheRunAndTheOkFlag)
{
    struct Case
    {
        const char* name;
        bool running;
        bool withOK;
        bool okShown, cancelShown;
        const char* cancelText;
    };
    // With a single button it is the Cancel control that stays, wearing the OK text "Aceptar".
    // During a run Cancel is hidden but keeps its own text, which is why the text is compared even
    // for a hidden button.
    const Case cases[] = {
        {"OK and Cancel", false, true, true, true, "Cancelar"},
        {"one button", false, false, false, true, "Aceptar"},
        {"a run: no Cancel", true, true, true, false, "Cancelar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunningDocument document;
        // The global holds the address of a local of this iteration, so it has to be cleared again
        // before the iteration ends and the document is destroyed.
        g_pDoc.store(c.running ? &document : nullptr);
        CDlgList dialog("Errors", "Header", c.withOK);
        ASSERT_TRUE(dialog.Create());
        dialog.show();
        EXPECT_EQ(Button(dialog, IDOK)->isVisible(), c.okShown);
        EXPECT_EQ(Button(dialog, IDCANCEL)->isVisible(), c.cancelShown);
        EXPECT_EQ(Button(dialog, IDCANCEL)->text(), c.cancelText);
        EXPECT_EQ(dialog.windowTitle(), "Errors");
        g_pDoc.store(nullptr);
    }
}

// Pairs fill two columns sharing the width 3 : 1; an odd last line has no partner.
TEST_F(DlgListTest, PairsFillTwoColumnsAndDropAnOddLine)
{
    CDlgList dialog("Errors", "Header", true);
    const std::vector<std::string> lines = {"a", "b", "c", "d", "e"};
    // Five lines make 5 / 2 = 2 rows, (a, b) and (c, d), and "e" is left out.
    dialog.SetLines(&lines, "", true, true);
    ASSERT_TRUE(dialog.Create());
    dialog.show();
    CGeneralListCtrl* list = dialog.GetList();
    ASSERT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(list->GetItemText(1, 0), "c");
    EXPECT_EQ(list->GetItemText(1, 1), "d");
    const int first = list->header()->sectionSize(0);
    const int second = list->header()->sectionSize(1);
    // Whole pixels cannot always be split 3 : 1. A width of 403 gives 303 and 100, which is 3 away
    // from the exact ratio, and the tolerance admits that.
    EXPECT_NEAR(first, 3 * second, 3);
    // SetShowRejectedOption was not called here, so the box exists but stays hidden.
    EXPECT_FALSE(dialog.GetDlgItem(CDlgList::kShowRejectedId)->isVisible());
}

TEST_F(DlgListTest, SavingWritesTheListAndOpensItWithoutChangingTheFolder)
{
    CDlgList dialog("Errors", "Errors", false);
    const std::vector<std::string> lines = {"a", "b"};
    dialog.SetLines(&lines, "", true, true);
    ASSERT_TRUE(dialog.Create());
    std::vector<std::string> opened;
    // Replaces the opening of the saved file by a record of its path, so the test starts no
    // outside program.
    CDlgList::SetFileOpener([&](const std::string& file) { opened.push_back(file); });
    trv::RecordingUserPrompt prompt;
    const std::string path = folder.File("saved/list.txt");
    // Opening a file for writing does not create its directory, so the directory must exist before
    // the click.
    std::filesystem::create_directories(folder.Path() / "saved");
    prompt.fileAnswers = {path};
    // A file dialog may move the process to the folder the user picks, which would break relative
    // paths elsewhere. The answer lies in another folder so that such a move would show.
    const auto before = std::filesystem::current_path();
    QTest::mouseClick(Button(dialog, CDlgList::kSaveButtonId), Qt::LeftButton);
    EXPECT_EQ(std::filesystem::current_path(), before);
    ASSERT_EQ(prompt.fileRequests.size(), 1u);
    EXPECT_TRUE(prompt.fileRequests[0].save);
    EXPECT_EQ(prompt.fileRequests[0].defaultPath, "temp.txt");
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    // The six letters of the header give six dashes, two empty lines follow, and each cell ends
    // with a tab, the last one included. The file is read in binary so that a changed line ending
    // would show.
    EXPECT_EQ(bytes.str(), "Errors\n------\n\n\na\tb\t\n");
    EXPECT_EQ(opened, std::vector<std::string>{path});
}

// The dashes count characters, not bytes.
TEST_F(DlgListTest, TheHeaderLineCountsCharacters)
{
    CDlgList dialog("", "Señal", false);
    ASSERT_TRUE(dialog.Create());
    const std::string path = folder.File("list.txt");
    ASSERT_TRUE(dialog.SaveToFile(path));
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    // "Señal" takes six bytes in UTF-8 but has five characters, hence five dashes. With no lines
    // set the file ends after the empty lines.
    EXPECT_EQ(bytes.str(), "Señal\n-----\n\n\n");
}

TEST_F(DlgListTest, TheShowRejectedBoxWritesTheConfiguration)
{
    const std::vector<std::string> lines = {"Order 7"};
    {
        // The inner scope destroys this dialog before the file is read, so the check holds whether
        // the box writes at the click or at the end.
        CDlgList dialog("Errors", "Header", true);
        dialog.SetLines(&lines);
        dialog.SetShowRejectedOption(true);
        ASSERT_TRUE(dialog.Create());
        dialog.show();
        auto* box = qobject_cast<QCheckBox*>(dialog.GetDlgItem(CDlgList::kShowRejectedId));
        ASSERT_TRUE(box->isVisible());
        EXPECT_TRUE(box->isChecked()); // "YES" by default
        EXPECT_EQ(box->text(), "Mostrar rechazados");
        box->click();
    }
    EXPECT_EQ(trv::GetProfileString("Enviroment options", "Show Rejected", "", ConfigurationFile()),
              "NO");
    // A fresh dialog has to start from the stored "NO", which shows that the setting is read as
    // well as written.
    CDlgList next("Errors", "Header", true);
    next.SetLines(&lines);
    next.SetShowRejectedOption(true);
    ASSERT_TRUE(next.Create());
    EXPECT_FALSE(qobject_cast<QCheckBox*>(next.GetDlgItem(CDlgList::kShowRejectedId))->isChecked());
}

TEST_F(DlgListTest, CancelOnAConfirmingListAnswersFalse)
{
    QtUserPrompt prompt;
    const std::vector<std::string> lines = {"Order 7"};
    for (int button : {IDCANCEL, IDOK}) {
        // ConfirmMessageList blocks in a modal loop, so the click must be queued before the call.
        // The timer fires inside that loop, when the list is the active modal widget.
        QTimer::singleShot(0, [button] {
            auto* list = qobject_cast<CDlgList*>(QApplication::activeModalWidget());
            ASSERT_NE(list, nullptr);
            QTest::mouseClick(Button(*list, button), Qt::LeftButton);
        });
        EXPECT_EQ(prompt.ConfirmMessageList("DataIntegrityErrors", "Heading", lines, true),
                  button == IDOK);
    }
}

// Without windows the plan asks the installed prompt's confirming form, whose Cancel stops.
TEST_F(DlgListTest, ThePlanConfirmsWarningsThroughThePrompt)
{
    CTrevantorDoc document;
    trv::RecordingUserPrompt prompt;
    // Only one answer is queued. The first question takes the false, and the second finds the
    // queue empty and gets the recording prompt's default, true.
    prompt.confirmAnswers = {false};
    EXPECT_FALSE(document.ConfirmWarnings("DataIntegrityErrors", "Heading", {"Order 7"}));
    EXPECT_TRUE(document.ConfirmWarnings("DataIntegrityErrors", "Heading", {"Order 7"}));
    ASSERT_EQ(prompt.calls.size(), 2u);
    EXPECT_EQ(prompt.calls[0].kind, "confirm");
    EXPECT_EQ(prompt.calls[0].text, "Heading\nOrder 7");
}

} // namespace
