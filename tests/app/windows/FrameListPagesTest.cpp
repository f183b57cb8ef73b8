// The running program's resource editor, opened on a double-clicked pair of the info panel:
// a day off added on its days-off page reaches the driver at once and a value typed on its
// additional-information page reaches the pair with OK.

#include "RunningFrameTest.h"
#include "WindowWatch.h"
#include "controls/CondicionantesListCtrl.h"
#include "controls/GeneralListCtrl.h"
#include "dialogs/DaysOffTab.h"
#include "dialogs/DlgEditDate.h"
#include "dialogs/DlgEditTruckTab.h"
#include "dialogs/EditorForms.h"
#include "dialogs/TrucksTabValues.h"
#include "model/DateTable.h"
#include "model/EditorDefinitions.h"
#include "model/Resources.h"
#include "params/Parameters.h"
#include "views/DlgInfo.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <mutex>

namespace {

// Registers the forms in the constructor, which GoogleTest runs before SetUp, so they are known
// before the inherited set-up begins.
class FrameListPagesTest : public RunningFrameTest
{
  protected:
    // As the windowed start-up does.
    FrameListPagesTest() { RegisterEditorForms(); }
};

TEST_F(FrameListPagesTest, TheResourceEditorsDaysOffAndAdditionalInformationReachThePair)
{
    ASSERT_NE(document->Engine(), nullptr);
    // Paused first, so that the engine does not go on working on the plan while the case reads and
    // edits it.
    document->OnPause();
    ASSERT_TRUE(document->IsPaused());
    CUserParameters& parameters = UserParameters();
    parameters.SchedulingTime = 1;
    parameters.DayOff = 1;
    parameters.DayOffShow = 1;
    // Gives the additional-information page one free-text row to fill; it is row 0 there and value
    // 0 of the pair.
    CCondicionante* radio = EditorDefinitions().resourceInfoDefinitions.NewElement();
    radio->name = "RADIO";
    radio->type = REQ_TYPE_FREE_TEXT;

    frame->ShowInfoPane(true);
    CDlgInfo& panel = *frame->InfoPanel();
    {
        // Held only while the panel is filled, and released before the editor opens and changes
        // the model.
        const std::lock_guard<std::recursive_mutex> readers(Engine().GetReadersLock());
        ASSERT_EQ(panel.FillData("FrameListPagesTest"), 1);
    }
    CGeneralListCtrl& trucks = *panel.TrucksList();
    const int pair = 0;
    int row = -1;
    // A row's position need not equal the pair's index, so the row is found through the index
    // stored as its data.
    for (int k = 0; k < trucks.GetItemCount(); ++k)
        if (trucks.GetRowData(k) == pair)
            row = k;
    ASSERT_GE(row, 0);
    trucks.SelectOnlyRow(row);
    CDriver& driver = *Resources().pairs[pair]->driver;
    const int daysBefore = driver.daysOff.GetSize();
    int daysWhileOpen = -1;
    // Queued before the double click, whose handler does not return until the editor closes.
    QTimer::singleShot(0, [&] {
        auto* editor = qobject_cast<CDlgEditTruckTab*>(QApplication::activeModalWidget());
        ASSERT_NE(editor, nullptr);
        const int daysPage = editor->GetPageIndex(CDlgEditTruckTab::kDayOffPage);
        const int infoPage = editor->GetPageIndex(CDlgEditTruckTab::kAdditionalInformationPage);
        if (daysPage < 0 || infoPage < 0) {
            ADD_FAILURE() << "pages " << daysPage << " " << infoPage;
            // Closes the editor even on failure, or the double click would never return.
            editor->OnCancel();
            return;
        }
        editor->ShowPage(daysPage);
        {
            // Set up before the click, because the click itself blocks until the date dialog has
            // been answered.
            const auto answer = WhenShown(ShownWindow::Modal, [](QWidget* window) {
                auto* dates = qobject_cast<CDlgEditDate*>(window);
                if (dates == nullptr) {
                    // An unexpected window is closed so that the click can still return.
                    window->close();
                    return;
                }
                // The same start and end give a single day off.
                for (int id : {CDlgEditDate::kStartId, CDlgEditDate::kEndId})
                    qobject_cast<QDateEdit*>(dates->GetDlgItem(id))->setDate(QDate(2031, 7, 1));
                qobject_cast<QLineEdit*>(dates->GetDlgItem(CDlgEditDate::kDescriptionId))
                    ->setText("Medical");
                dates->OnOK();
            });
            qobject_cast<QPushButton*>(editor->GetPage(daysPage)->GetDlgItem(CDaysOffTab::kAddId))
                ->click();
        }
        // Counted before OK, to show that the day reaches the driver without waiting for it.
        daysWhileOpen = driver.daysOff.GetSize();
        editor->ShowPage(infoPage);
        CTab& info = *editor->GetPage(infoPage);
        qobject_cast<CCondicionantesListCtrl*>(info.GetDlgItem(CTrucksTabAditionalInfo::kListId))
            ->SetItemText(0, 1, "Channel 9");
        // A cell set from code is not a user's edit, so the page is marked as changed by hand.
        info.SetModified(true);
        editor->OnOK();
    });
    panel.OnDblclkTrucksInfo();
    EXPECT_EQ(daysWhileOpen, daysBefore + 1);
    // Still one more than before, so OK has not added the day a second time.
    ASSERT_EQ(driver.daysOff.GetSize(), daysBefore + 1);
    EXPECT_EQ(driver.daysOff[driver.daysOff.GetSize() - 1]->description, "Medical");
    const CLorryDriver& edited = *Resources().pairs[pair];
    ASSERT_EQ(edited.informativeValues.GetSize(), 1);
    EXPECT_EQ(edited.informativeValues[0], "Channel 9");
}

} // namespace
