// The environment options and the language dialog opened by the document's commands in the
// running program: the page and the column row each command asks for, a change saved into the
// configuration file, and the chosen language loaded.

#include "KLV/Translate.h"
#include "RunningFrameTest.h"
#include "controls/GeneralListCtrl.h"
#include "dialogs/DlgEnviromentOptions.h"
#include "dialogs/DlgLanguage.h"
#include "dialogs/DlgTabCustomizeDialogs.h"
#include "dialogs/TomTomOptions.h"
#include "params/ParameterFiles.h"
#include "platform/UserPrompt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include <functional>

namespace {

// Adds one helper to the running-frame fixture. A command that opens a modal dialog does not
// return until the dialog closes, so the dialog has to be driven from inside the call.
class EnvironmentOptionsWindowTest : public RunningFrameTest
{
  protected:
    // Runs the command with `act` on the modal window it opens; false when none opened.
    bool RunWithModal(unsigned command, const std::function<void(QWidget*)>& act)
    {
        bool opened = false;
        // Started before the command: it fires in the dialog's own event loop, whereas code placed
        // after OnCmdMsg would run only once the dialog had gone.
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            // Null until the dialog is up; the timer then simply tries again 10 ms later.
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr)
                return;
            // The timer repeats, so it stops before act runs; otherwise a later tick could run act
            // a second time on whatever window is modal then.
            answer.stop();
            opened = true;
            act(modal);
        });
        answer.start(10);
        EXPECT_TRUE(document->OnCmdMsg(command));
        return opened;
    }
};

TEST_F(EnvironmentOptionsWindowTest, EachCommandOpensItsPageAndOkReachesTheConfiguration)
{
    UserParameters().LoadingProblem = 0;
    const struct
    {
        unsigned command;
        int page;
        // -1 stands for a command that asks for no row; its dialog row is not compared below.
        int presetRow;
    } cases[] = {{32935, CDlgEnviromentOptions::kGeneralPage, -1},
                 {33338, CDlgEnviromentOptions::kColumnsPage, -1},
                 {33339, CDlgEnviromentOptions::kColumnsPage, 5},
                 {33340, CDlgEnviromentOptions::kColumnsPage, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // -2 is no expected preset row, so a dialog that was never read cannot pass as the -1
        // case.
        int page = -2;
        int presetRow = -2;
        int dialogRow = -2;
        EXPECT_TRUE(RunWithModal(c.command, [&](QWidget* modal) {
            auto* options = dynamic_cast<CDlgEnviromentOptions*>(modal);
            ASSERT_NE(options, nullptr);
            page = options->GetCurrentPage();
            presetRow = options->GetPresetRow();
            dialogRow = options->ColumnsPage()->GetDialogRow();
            // The path carries the command number, such as /srv/nav/33339, so a value left by the
            // previous round cannot satisfy the check.
            const std::string folderName = "/srv/nav/" + std::to_string(c.command);
            qobject_cast<QLineEdit*>(
                options->NavigationPage()->GetDlgItem(CTomTomOptions::kFolderId))
                ->setText(QString::fromStdString(folderName));
            options->OnOK();
        }));
        EXPECT_EQ(page, c.page);
        EXPECT_EQ(presetRow, c.presetRow);
        if (c.presetRow >= 0) {
            EXPECT_EQ(dialogRow, c.presetRow);
        }
        // Makes the next read come from the saved file and not from values cached earlier.
        trv::ClearProfileCache();
        EXPECT_EQ(trv::GetProfileString("TomTom options", "OutputFolder", "", ConfigurationFile()),
                  "/srv/nav/" + std::to_string(c.command));
    }
}

TEST_F(EnvironmentOptionsWindowTest, TheLanguageCommandLoadsTheChosenLanguage)
{
    folder.Write("Languages/DIC.INI", "[Selected]\nLanguage=1\n[Languages]\n1=ENG\n2=ESP\n"
                                      "[Descriptions]\n1=English\n2=Español\n");
    folder.Write("Languages/English/Trevantor.eng", "[Strings]\nGeneral=General\n");
    folder.Write("Languages/Español/Trevantor.esp", "[Strings]\nGeneral=Generales\n");
    // The language files were written after the program had started, so cached contents go before
    // the dictionary is loaded.
    trv::ClearProfileCache();
    LoadDictionary(true);
    // Cancel changes nothing; OK loads the chosen language and asks for a restart.
    for (const bool ok : {false, true}) {
        // Cancel comes first, while English is still loaded; after the OK round the text would
        // already be Spanish.
        SCOPED_TRACE(ok);
        trv::RecordingUserPrompt prompt;
        // Declines the restart question that follows OK.
        prompt.questionAnswers = {trv::PromptAnswer::No};
        EXPECT_TRUE(RunWithModal(32809, [ok](QWidget* modal) {
            auto* language = dynamic_cast<CDlgLanguage*>(modal);
            ASSERT_NE(language, nullptr);
            // Rows count from 0, so row 1 is the second language, Español, whose text for General
            // is Generales.
            language->Languages()->SelectOnlyRow(1);
            ok ? language->OnOK() : language->OnCancel();
        }));
        EXPECT_EQ(Translate("General"), ok ? "Generales" : "General");
        EXPECT_EQ(prompt.calls.size(), ok ? 1u : 0u);
        if (!prompt.calls.empty()) {
            EXPECT_EQ(prompt.calls.back().key, "RunApplicationAgain");
        }
    }
}

} // namespace
