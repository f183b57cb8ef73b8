// The running program's info panel opens the resource editor on a double-clicked pair, and
// the change saved there reaches the fleet: a text, or a time alone.

#include "RunningFrameTest.h"
#include "controls/GeneralListCtrl.h"
#include "dialogs/DlgEditTruckTab.h"
#include "dialogs/EditorForms.h"
#include "dialogs/TrucksTabDetails.h"
#include "dialogs/TrucksTabTimes.h"
#include "model/Resources.h"
#include "platform/UserPrompt.h"
#include "views/DlgInfo.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTimeEdit>
#include <QTimer>

#include <mutex>
#include <string>
#include <vector>

namespace {

// Opens the resource editor from the info panel of a running program and checks what its save
// leaves in the fleet. Each test fills the panel, selects a truck row and calls
// OnDblclkTrucksInfo, which does not return until the modal editor closes. The editor's part is
// therefore queued beforehand on a zero timer and runs inside the dialog's own event loop. The
// results are read back from Resources() afterwards. The constructor registers the editor forms
// before either test opens the editor.
class FrameTruckEditorTest : public RunningFrameTest
{
  protected:
    // As the windowed start-up does.
    FrameTruckEditorTest() { RegisterEditorForms(); }
};

TEST_F(FrameTruckEditorTest, ADoubleClickedPairIsEditedAndSaved)
{
    ASSERT_NE(document->Engine(), nullptr);
    frame->ShowInfoPane(true);
    CDlgInfo& panel = *frame->InfoPanel();
    {
        // The lock covers the fill alone and is released at the closing brace, before the editor
        // opens and saves.
        const std::lock_guard<std::recursive_mutex> readers(Engine().GetReadersLock());
        ASSERT_EQ(panel.FillData("FrameTruckEditorTest"), 1);
    }
    CGeneralListCtrl& trucks = *panel.TrucksList();
    const int pair = Resources().pairs.GetSize() - 1;
    int row = -1;
    // A row carries its pair's index as row data, so the row is looked up by it and not assumed to
    // equal the index. Without a match it stays -1 and the test stops.
    for (int k = 0; k < trucks.GetItemCount(); ++k)
        if (trucks.GetRowData(k) == pair)
            row = k;
    ASSERT_GE(row, 0);
    trucks.SelectOnlyRow(row);
    int shownRecord = 0;
    // Queued before the blocking call below. The captured locals outlive the lambda's run, because
    // that call returns only after the editor has closed.
    QTimer::singleShot(0, [&] {
        auto* editor = qobject_cast<CDlgEditTruckTab*>(QApplication::activeModalWidget());
        ASSERT_NE(editor, nullptr);
        shownRecord = editor->GetCurrentRecord();
        auto* name = qobject_cast<QLineEdit*>(
            editor->GetPage(0)->GetDlgItem(CTrucksTabDetails::kDriverNameId));
        if (name != nullptr) {
            name->setText("Nuevo Nombre");
            // setText does not emit textEdited as typing would, so the page is marked modified by
            // hand before the save.
            editor->GetPage(0)->SetModified(true);
        }
        editor->OnOK();
    });
    panel.OnDblclkTrucksInfo();
    // Records count from 1 and pairs from 0: pair 4 is record 5.
    EXPECT_EQ(shownRecord, pair + 1);
    EXPECT_EQ(Resources().pairs[pair]->GetDriverName(), "NUEVO NOMBRE");
}

TEST_F(FrameTruckEditorTest, ATimeChangedAloneIsKeptAndAnEndBeforeTheStartRefused)
{
    ASSERT_NE(document->Engine(), nullptr);
    frame->ShowInfoPane(true);
    CDlgInfo& panel = *frame->InfoPanel();
    {
        const std::lock_guard<std::recursive_mutex> readers(Engine().GetReadersLock());
        ASSERT_EQ(panel.FillData("FrameTruckEditorTest"), 1);
    }
    CGeneralListCtrl& trucks = *panel.TrucksList();
    const int row = 0;
    const int pair = trucks.GetRowData(row);
    CDriver& driver = *Resources().pairs[pair]->driver;
    // Minutes of the day, 8:00 to 18:00, so the 7:00 tried first (420) falls before the start.
    driver.workingWindow = CTimeWindow(480, 1080);
    trucks.SelectOnlyRow(row);
    bool applyEnabled = false;
    std::vector<std::string> messages;
    trv::RecordingUserPrompt prompt;
    QTimer::singleShot(0, [&] {
        auto* editor = qobject_cast<CDlgEditTruckTab*>(QApplication::activeModalWidget());
        ASSERT_NE(editor, nullptr);
        CTab& times = *editor->GetPage(editor->GetPageIndex(CDlgEditTruckTab::kTimesPage));
        auto* end = qobject_cast<QTimeEdit*>(times.GetDlgItem(CTrucksTabTimes::kEndId));
        ASSERT_NE(end, nullptr);
        // Before the start: refused, the editor stays.
        end->setTime(QTime(7, 0));
        editor->OnOK();
        // Copied between the two saves, so the list holds only what the refused one reported.
        for (const auto& call : prompt.calls)
            messages.push_back(call.key);
        // stepBy acts on the current section. With the hour chosen, 18:00 steps to 19:00, which is
        // 19 * 60 = 1140 in the final check.
        end->setCurrentSection(QDateTimeEdit::HourSection);
        end->setTime(QTime(18, 0));
        end->stepBy(1);
        editor->UpdateControls();
        applyEnabled = editor->GetDlgItem(CGeneralPageContainerDlg::kSaveId)->isEnabled();
        editor->OnOK();
    });
    panel.OnDblclkTrucksInfo();
    EXPECT_EQ(messages, std::vector<std::string>{"InvalidFromToTimeFormat"});
    EXPECT_TRUE(applyEnabled);
    EXPECT_EQ(driver.workingWindow.end, 1140);
    EXPECT_EQ(driver.workingWindow.start, 480);
}

} // namespace
