// The time-window editor, the opening-times manager and the days-off period editor, through
// their widgets.

#include "dialogs/DlgEditTime.h"

#include "KLV/Translate.h"
#include "WidgetTest.h"
#include "WindowWatch.h"
#include "controls/GeneralListCtrl.h"
#include "controls/WindowUtils.h"
#include "dialogs/DlgEditDate.h"
#include "dialogs/EditorForms.h"
#include "dialogs/TimeWindowsManager.h"
#include "platform/UserPrompt.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTimeEdit>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using W = CDlgEditTime;
// TickedBoxes reports in this order, so the expected lists in the cases must follow it: the
// start's boxes before the end's, and "before" ahead of "after".
constexpr int kBoxIds[] = {W::kStartBeforeId, W::kStartAfterId, W::kEndBeforeId, W::kEndAfterId};

QTimeEdit* Picker(const CGeneralDlg& dialog, int id)
{
    // The result is null when the control is missing or of another type. The helpers below use it
    // without a check, so the dialog must have been created first.
    return qobject_cast<QTimeEdit*>(dialog.GetDlgItem(id));
}

QCheckBox* Box(const CGeneralDlg& dialog, int id)
{
    return qobject_cast<QCheckBox*>(dialog.GetDlgItem(id));
}

std::string PickerText(const CGeneralDlg& dialog, int id)
{
    return Picker(dialog, id)->time().toString("HH:mm").toStdString();
}

std::vector<int> TickedBoxes(const CGeneralDlg& dialog)
{
    std::vector<int> ticked;
    for (int id : kBoxIds)
        if (Box(dialog, id)->isChecked())
            ticked.push_back(id);
    return ticked;
}

std::vector<std::string> Translated(std::initializer_list<const char*> keys)
{
    // Expected texts are translated when the test runs, so they match whatever texts are in force
    // instead of a fixed wording.
    std::vector<std::string> texts;
    for (const char* key : keys)
        texts.push_back(Translate(key));
    return texts;
}

void SetPicker(CGeneralDlg& dialog, int id, int minutes)
{
    // The minutes must lie within one day, 0 to 1439: 1320 becomes 22:00, while 1440 would give
    // hour 24, an invalid QTime. The day before or after is chosen with the boxes.
    Picker(dialog, id)->setTime(QTime(minutes / 60, minutes % 60));
}

// Registers the editor forms on top of the widget fixture and keeps a recording prompt, so
// messages are collected in `prompt.calls` instead of stopping the test. The aliases give the time
// and the date editor suites of their own on this same fixture.
class EditorTest : public trv::test::WidgetTest
{
  protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        RegisterEditorForms();
    }
    trv::RecordingUserPrompt prompt;
};

using DlgEditTimeTest = EditorTest;

TEST_F(DlgEditTimeTest, WindowsOpenAndComeBackAsThePlannerLeavesThem)
{
    struct Case
    {
        const char* name;
        std::optional<CTimeWindow> stored; // none: a new window
        const char* openStart;
        const char* openEnd;
        std::vector<int> openTicked;
        int setStart; // -1: the picker is left alone
        int setEnd;
        std::vector<int> clicks;
        bool accepted;
        CTimeWindow result;
    };
    // Windows are minutes from midnight of their day; a ticked "before" box takes 1440 off the
    // picked time and an "after" box adds 1440. So 22:00 to 02:00 with the end's "after" box is
    // 1320 to 120 + 1440 = 1560, and a stored -120 opens as 22:00 with "before" ticked. Two
    // pickers at 00:00 mean the whole day, 0 to 1440, but two at 10:00 stay an empty window, 600
    // to 600. An end earlier than its start is refused.
    const Case cases[] = {
        {"new, midnight to midnight", {}, "00:00", "00:00", {}, -1, -1, {}, true, {0, 1440}},
        {"over midnight with the end's day after",
         {},
         "00:00",
         "00:00",
         {},
         1320,
         120,
         {W::kEndAfterId},
         true,
         {1320, 1560}},
        {"over midnight without it", {}, "00:00", "00:00", {}, 1320, 120, {}, false, {}},
        {"an end equal to its start", {}, "00:00", "00:00", {}, 600, 600, {}, true, {600, 600}},
        {"stored from the day before",
         CTimeWindow(-120, 480),
         "22:00",
         "08:00",
         {W::kStartBeforeId},
         -1,
         -1,
         {},
         true,
         {-120, 480}},
        {"stored on the day after",
         CTimeWindow(1500, 1600),
         "01:00",
         "02:40",
         {W::kStartAfterId, W::kEndAfterId},
         -1,
         -1,
         {},
         true,
         {1500, 1600}},
        {"stored whole day",
         CTimeWindow(0, 1440),
         "00:00",
         "00:00",
         {},
         -1,
         -1,
         {},
         true,
         {0, 1440}},
        {"the end moved to the day after",
         CTimeWindow(-120, 480),
         "22:00",
         "08:00",
         {W::kStartBeforeId},
         -1,
         -1,
         {W::kEndAfterId},
         true,
         {-120, 1920}},
        {"the day before cleared: 22:00 to 08:00",
         CTimeWindow(-120, 480),
         "22:00",
         "08:00",
         {W::kStartBeforeId},
         -1,
         -1,
         {W::kStartBeforeId},
         false,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompt.calls.clear();
        CTimeTable table;
        if (c.stored)
            table.InsertWindow(c.stored->start, c.stored->end);
        W dialog;
        // Index 0 is the one stored window; -1 asks for a new one.
        dialog.SetTable(table, c.stored ? 0 : -1);
        ASSERT_TRUE(dialog.Create());
        EXPECT_EQ(PickerText(dialog, W::kStartId), c.openStart);
        EXPECT_EQ(PickerText(dialog, W::kEndId), c.openEnd);
        EXPECT_EQ(TickedBoxes(dialog), c.openTicked);
        if (c.setStart >= 0)
            SetPicker(dialog, W::kStartId, c.setStart);
        if (c.setEnd >= 0)
            SetPicker(dialog, W::kEndId, c.setEnd);
        // click toggles the box and emits clicked, as a user would; setChecked would not emit it.
        // In the case that moves the end to the day after, 480 + 1440 gives 1920. In the last case
        // the click clears the box, leaving 1320 to 480, which is refused.
        for (int id : c.clicks)
            Box(dialog, id)->click();
        // Shown before OK, so that being visible afterwards proves that a refusal kept the dialog
        // open.
        dialog.show();
        dialog.OnOK();
        // An unfinished dialog also reports a result of 0, the same as Rejected. The checks after
        // the loop's continue therefore look at the visibility and the message to show that it was
        // a refusal.
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
        if (c.accepted) {
            EXPECT_TRUE(prompt.calls.empty());
            EXPECT_EQ(dialog.GetResult(), c.result);
            continue;
        }
        EXPECT_TRUE(dialog.isVisible());
        ASSERT_EQ(prompt.calls.size(), 1u);
        EXPECT_EQ(prompt.calls[0].key, "NotCongruentTime");
    }
}

TEST_F(DlgEditTimeTest, TickingOneBoxOfAPairClearsTheOther)
{
    W dialog;
    ASSERT_TRUE(dialog.Create());
    const std::pair<int, int> pairs[] = {{W::kStartBeforeId, W::kStartAfterId},
                                         {W::kEndBeforeId, W::kEndAfterId}};
    // Each pair is tried in both directions: the second box takes over from the first, then the
    // first from the second. The round ends with all four boxes clear, which is where the next
    // pair has to start.
    for (const auto& [first, second] : pairs) {
        Box(dialog, first)->click();
        Box(dialog, second)->click();
        EXPECT_FALSE(Box(dialog, first)->isChecked());
        EXPECT_TRUE(Box(dialog, second)->isChecked());
        Box(dialog, first)->click();
        EXPECT_TRUE(Box(dialog, first)->isChecked());
        EXPECT_FALSE(Box(dialog, second)->isChecked());
        // Clearing a box leaves its partner clear.
        Box(dialog, first)->click();
        EXPECT_EQ(TickedBoxes(dialog), std::vector<int>{});
    }
    EXPECT_EQ(dialog.windowTitle().toStdString(), Translate("EditServeTime"));
}

// ---- The opening-times manager --------------------------------------------------------------

class TimeWindowsManagerTest : public EditorTest
{
  protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // The texts are kept short, with a %s, so that the tests can compare the whole message
        // with what was filled in. "EditIt" supplies the word for the message about editing more
        // than one row.
        SetTexts({{"QuestionDeleteDeliveryTimes", "Delete %s?"},
                  {"QuestionDeleteDeliveryTime", "Delete %s?"},
                  {"QuestionDeleteWarehouseTimes", "Delete %s?"},
                  {"ErrorOnlyOneDeliveryTime", "Only one to %s"},
                  {"EditIt", "edit"}});
        // A child of the page, which deletes it.
        list = new CGeneralListCtrl(&page);
        // The manager works on the fixture's table through this pointer. A test may therefore
        // assign new contents to `table`, but the list shows them only after Fill.
        manager.m_timeTable = &table;
    }
    // Kept out of SetUp so that a test can use the manager before it is initialised.
    void Init() { manager.Init(list, "%H:%M", &page); }

    std::vector<std::string> Rows() const
    {
        std::vector<std::string> rows;
        for (int row = 0; row < list->GetItemCount(); ++row)
            rows.push_back(list->GetItemText(row, 0) + " / " + list->GetItemText(row, 1));
        return rows;
    }
    // Answers the editor when it shows: the pickers set, then OK (or Cancel).
    std::unique_ptr<QTimer> AnswerEditor(int start, int end, bool ok = true)
    {
        // The caller must keep the returned timer while the modal editor runs; once it is
        // destroyed the editor is not answered. A start or end of -1 leaves that picker alone.
        return WhenShown(ShownWindow::Modal, [this, start, end, ok](QWidget* shown) {
            auto* editor = dynamic_cast<W*>(shown);
            ASSERT_NE(editor, nullptr);
            // Noted before the editor closes, so cancelled editors are in the list as well.
            titles.push_back(editor->windowTitle().toStdString());
            if (start >= 0)
                SetPicker(*editor, W::kStartId, start);
            if (end >= 0)
                SetPicker(*editor, W::kEndId, end);
            ok ? editor->OnOK() : editor->OnCancel();
        });
    }
    CTimeTable TableOf(std::initializer_list<CTimeWindow> windows)
    {
        CTimeTable made;
        for (const CTimeWindow& window : windows)
            made.InsertWindow(window.start, window.end);
        return made;
    }

    QDialog page;
    CGeneralListCtrl* list = nullptr;
    CTimeTable table;
    CTimeWindowsManager manager;
    std::vector<std::string> titles;
};

TEST_F(TimeWindowsManagerTest, RowsShowEachWindowWithItsDayMarks)
{
    Init();
    EXPECT_EQ(list->GetColumnCaption(0), Translate("DeliveryTimeFrom"));
    EXPECT_EQ(list->GetColumnCaption(1), Translate("DeliveryTimeTo"));
    struct Case
    {
        CTimeTable windows;
        std::vector<std::string> rows;
    };
    // Times outside the day carry a mark: -60 is 23:00 with (-1), and 1500 is 1500 - 1440 = 60, so
    // 01:00 with (+1). An end of exactly 1440 shows as 00:00 without one. The empty table comes
    // last, so Fill must also remove the rows of the case before.
    const Case cases[] = {
        {TableOf({{0, 1440}}), {"00:00 / 00:00"}},
        {TableOf({{-60, 300}}), {"(-1) 23:00 / 05:00"}},
        {TableOf({{1380, 1500}}), {"23:00 / (+1) 01:00"}},
        {TableOf({{480, 540}, {840, 960}}), {"08:00 / 09:00", "14:00 / 16:00"}},
        {TableOf({}), {}},
    };
    for (const Case& c : cases) {
        table = c.windows;
        manager.Fill();
        EXPECT_EQ(Rows(), c.rows);
    }
}

TEST_F(TimeWindowsManagerTest, AnAddedWindowTakesItsPlaceByStart)
{
    Init();
    table = TableOf({{480, 540}, {840, 960}});
    manager.Fill();
    {
        // 10:00 to 12:00 lies between the two stored windows, so it must land in the middle row,
        // not at the end.
        auto watch = AnswerEditor(600, 720);
        EXPECT_EQ(manager.AddWindow(true), 1);
    }
    EXPECT_EQ(Rows(),
              (std::vector<std::string>{"08:00 / 09:00", "10:00 / 12:00", "14:00 / 16:00"}));
    {
        auto watch = AnswerEditor(60, 120, false);
        // A cancelled editor gives 0 and leaves the three windows. The flag picks the title: true
        // for a delivery time, false for a factory time.
        EXPECT_EQ(manager.AddWindow(false), 0);
    }
    EXPECT_EQ(table.GetSize(), 3);
    EXPECT_EQ(titles, Translated({"NewDeliveryTime", "NewFactoryTime"}));
}

TEST_F(TimeWindowsManagerTest, EditingChangesOnlyAChangedWindow)
{
    Init();
    table = TableOf({{480, 540}, {840, 960}});
    manager.Fill();
    list->SelectOnlyRow(1);
    {
        // OK with both pickers untouched: the window is unchanged, so the call reports false.
        auto watch = AnswerEditor(-1, -1);
        EXPECT_FALSE(manager.EditWindow(true));
    }
    {
        // The opposite case: the times are changed, but Cancel throws them away.
        auto watch = AnswerEditor(300, 420, false);
        EXPECT_FALSE(manager.EditWindow(true));
    }
    EXPECT_EQ(table.GetSize(), 2);
    EXPECT_EQ(table[1], CTimeWindow(840, 960));
    {
        // 300 is earlier than the other window's 480, so the edited window moves from the second
        // row to the first.
        auto watch = AnswerEditor(300, 420);
        EXPECT_TRUE(manager.EditWindow(false));
    }
    EXPECT_EQ(Rows(), (std::vector<std::string>{"05:00 / 07:00", "08:00 / 09:00"}));
    EXPECT_EQ(titles, Translated({"EditDeliveryTime", "EditDeliveryTime", "EditFactoryTime"}));
    EXPECT_TRUE(prompt.calls.empty());
}

TEST_F(TimeWindowsManagerTest, TwoRowsAreDeletedAfterTheQuestionButNotEdited)
{
    Init();
    table = TableOf({{480, 540}, {840, 960}});
    manager.Fill();
    list->SelectAllRows();
    // With two rows selected the manager reports the error and returns before any editor opens, so
    // no watcher is needed here.
    EXPECT_FALSE(manager.EditWindow(true));
    ASSERT_EQ(prompt.calls.size(), 1u);
    EXPECT_EQ(prompt.calls[0].key, "ErrorOnlyOneDeliveryTime");
    EXPECT_EQ(prompt.calls[0].text, "Only one to edit");

    // The answers are used in turn: No for the first delete, Yes for the second.
    prompt.questionAnswers = {trv::PromptAnswer::No, trv::PromptAnswer::Yes};
    EXPECT_EQ(manager.DeleteWindows(true), 0);
    EXPECT_EQ(table.GetSize(), 2);
    // Two windows go but the result is 1, so it tells that something was deleted and not how many.
    EXPECT_EQ(manager.DeleteWindows(false), 1);
    EXPECT_EQ(table.GetSize(), 0);
    EXPECT_EQ(Rows(), std::vector<std::string>{});
    ASSERT_EQ(prompt.calls.size(), 3u);
    EXPECT_EQ(prompt.calls[1].key, "QuestionDeleteDeliveryTimes");
    // One question covers the whole selection and names each window, separated by commas.
    EXPECT_EQ(prompt.calls[1].text, "Delete 08:00 - 09:00, 14:00 - 16:00?");
    EXPECT_EQ(prompt.calls[2].key, "QuestionDeleteWarehouseTimes");
    // Nothing selected, nothing asked.
    EXPECT_EQ(manager.DeleteWindows(true), 0);
    EXPECT_EQ(prompt.calls.size(), 3u);
}

TEST_F(TimeWindowsManagerTest, BeforeInitNothingHappens)
{
    table = TableOf({{480, 540}});
    // Init is what sets up the columns, and it is not called here, so two are added by hand. The
    // row in them shows whether Fill touches the list.
    for (const char* caption : {"A", "B"})
        list->AddColumn(false, 50, 0, 0, caption);
    list->AddRow({"kept", "row"});
    manager.Fill();
    EXPECT_EQ(Rows(), std::vector<std::string>{"kept / row"});
    list->SelectAllRows();
    // A dialog that showed would be answered and counted here.
    auto watch = AnswerEditor(600, 720);
    EXPECT_EQ(manager.AddWindow(true), 0);
    EXPECT_FALSE(manager.EditWindow(true));
    EXPECT_EQ(manager.DeleteWindows(true), 0);
    // Gives the watcher a chance to run, so that a dialog left open would be answered and would
    // add its title.
    PumpMessages();
    EXPECT_TRUE(titles.empty());
    EXPECT_TRUE(prompt.calls.empty());
    EXPECT_EQ(table.GetSize(), 1);
}

// ---- The days-off period ------------------------------------------------------------------

using DlgEditDateTest = EditorTest;

TEST_F(DlgEditDateTest, OkTakesBothDatesAndTheDescriptionCancelNothing)
{
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        CDlgEditDate dialog;
        // The window starts with a code, a description and a mark, so that it is visible which of
        // them OK replaces. The description and the kind that the dialog works with are set
        // separately below.
        dialog.m_window.Assign(trv::OleDate(2027, 3, 1), trv::OleDate(2027, 3, 5), "Old", "C1", 1);
        dialog.m_description = "Old";
        dialog.m_kind = 2;
        ASSERT_TRUE(dialog.Create());
        auto* start = qobject_cast<QDateEdit*>(dialog.GetDlgItem(CDlgEditDate::kStartId));
        auto* end = qobject_cast<QDateEdit*>(dialog.GetDlgItem(CDlgEditDate::kEndId));
        EXPECT_EQ(start->date(), QDate(2027, 3, 1));
        EXPECT_EQ(end->date(), QDate(2027, 3, 5));
        EXPECT_TRUE(start->calendarPopup());
        // An end before the start is taken as typed.
        start->setDate(QDate(2027, 4, 10));
        // OK must accept 10 April to 2 April without a message or a swap of the dates.
        end->setDate(QDate(2027, 4, 2));
        qobject_cast<QLineEdit*>(dialog.GetDlgItem(CDlgEditDate::kDescriptionId))
            ->setText("Easter");
        ok ? dialog.OnOK() : dialog.OnCancel();
        const CDateWindow& window = dialog.m_window;
        if (!ok) {
            // After Cancel the window still has its old start and code, and the description typed
            // in the field has not reached the member.
            EXPECT_EQ(window.startDate.GetValue(), trv::OleDate(2027, 3, 1).GetValue());
            EXPECT_EQ(window.code, "C1");
            EXPECT_EQ(dialog.m_description, "Old");
            continue;
        }
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(window.startDate.GetValue(), trv::OleDate(2027, 4, 10).GetValue());
        EXPECT_EQ(window.endDate.GetValue(), trv::OleDate(2027, 4, 2).GetValue());
        // OK builds the window anew: the code C1 and the window's own description are emptied and
        // the mark is taken from m_kind, 2. The typed text comes back through m_description, so a
        // caller has to read it from there.
        EXPECT_EQ(window.code, "");
        EXPECT_EQ(window.description, "");
        EXPECT_EQ(window.generalMark, 2);
        EXPECT_EQ(dialog.m_description, "Easter");
        EXPECT_TRUE(prompt.calls.empty());
    }
}

} // namespace
