/*
 * Drives a dialog that edits a numbered collection of records through several pages: the tests
 * click its commands and type into fixture pages, then compare the stored records, the questions
 * asked and the log of locks and plan updates. The usual order is to fill the collection, open the
 * editor and then act; tables whose cases change the records open a fresh editor for each case.
 * Record numbers start at 1 while the records vector and the pages start at 0, so record 2 is
 * records[1] and its first field reads "r2f0". An answer has to be placed in the prompt before the
 * click that asks for it.
 */
#include "controls/GeneralPageContainerDlg.h"

#include "IdleStepEngine.h"
#include "RecordEditorFixture.h"
#include "TempFolder.h"
#include "controls/FormatEdit.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>

#include <filesystem>

using Dlg = CGeneralPageContainerDlg;

namespace {

// Keeps the order of the calls and drops those of other kinds. The prompt keeps what earlier
// clicks asked until a test clears it, so comparing the whole result also proves that no further
// question came before.
std::vector<std::string> QuestionKeys(const trv::RecordingUserPrompt& prompt)
{
    std::vector<std::string> keys;
    for (const auto& call : prompt.calls)
        if (call.kind == "question")
            keys.push_back(call.key);
    return keys;
}

} // namespace

TEST_F(RecordEditorTest, CommandsAreEnabledByPositionAndChanges)
{
    Fill(5);
    Open();
    struct Case
    {
        int record; // -1: a new record
        bool backwards, forwards, remove;
    };
    // Of five records, 1 has nothing before it, 3 has neighbours on both sides and 5 has nothing
    // after it. A new record stands behind the last one, so it can go back but not forward, and
    // there is nothing stored to delete.
    const Case cases[] = {
        {1, false, true, true},
        {3, true, true, true},
        {5, true, false, true},
        {-1, true, false, false},
    };
    for (const Case& test : cases) {
        editor.SetCurrentRecord(test.record);
        // The editor is shared by the cases, so the "x" typed in the previous one is still pending
        // here. That Save and Discard are found disabled below shows that showing a record again
        // also resets the modified state.
        editor.ShowRecord(1);
        for (int id : {Dlg::kFirstId, Dlg::kPreviousId})
            EXPECT_EQ(editor.Enabled(id), test.backwards) << test.record << " " << id;
        for (int id : {Dlg::kNextId, Dlg::kLastId})
            EXPECT_EQ(editor.Enabled(id), test.forwards) << test.record << " " << id;
        EXPECT_EQ(editor.Enabled(Dlg::kDeleteId), test.remove) << test.record;
        for (int id : {Dlg::kSaveId, Dlg::kDiscardId})
            EXPECT_FALSE(editor.Enabled(id)) << test.record << " " << id;
        // Page 2 is changed without being chosen first: a change on a page enables both commands
        // whether or not the user is looking at it.
        editor.Page(2)->Type("x");
        for (int id : {Dlg::kSaveId, Dlg::kDiscardId})
            EXPECT_TRUE(editor.Enabled(id)) << test.record << " " << id;
        EXPECT_TRUE(editor.IsModified());
    }
}

TEST_F(RecordEditorTest, EditorWithoutRecordsOpensOnNewRecord)
{
    Open();
    EXPECT_TRUE(editor.IsNewRecord());
    // A new record is numbered one past the stored ones, here 0 + 1, and the count label includes
    // it, hence "de 1" for an empty collection.
    EXPECT_EQ(editor.GetCurrentRecord(), 1);
    EXPECT_EQ(Number(), "1");
    EXPECT_EQ(qobject_cast<QLabel*>(editor.GetDlgItem(Dlg::kCountLabelId))->text(), "de 1");
    EXPECT_EQ(editor.Page(0)->value, "");
    EXPECT_FALSE(editor.Page(0)->isHidden());
}

TEST_F(RecordEditorTest, NumberEditGoesToTheNumberOrToRecordOne)
{
    Fill(5);
    Open();
    auto* edit = qobject_cast<CFormatEdit*>(editor.GetDlgItem(Dlg::kNumberId));
    ASSERT_NE(edit, nullptr);
    struct Case
    {
        QString typed;
        int expected;
    };
    // A number beyond the end is not clamped to the last record: with five records, 9 leads to 1,
    // just as 0 does.
    const Case cases[] = {{"4", 4}, {"0", 1}, {"9", 1}};
    for (const Case& test : cases) {
        // Starting from record 3, which no case expects, makes sure that an edit which moves
        // nowhere cannot pass.
        editor.SetCurrentRecord(3);
        editor.ShowRecord(1);
        // The typed digit has to replace the 3 on display; without the selection it would be added
        // to it and give a two-digit number.
        edit->selectAll();
        QTest::keyClicks(edit, test.typed);
        EXPECT_EQ(editor.GetCurrentRecord(), test.expected) << test.typed.toStdString();
        EXPECT_EQ(Number(), std::to_string(test.expected));
        EXPECT_EQ(editor.Page(1)->value, "r" + std::to_string(test.expected) + "f1");
    }
    // Letters never reach the number; a text that is not a number shows record 1.
    editor.SetCurrentRecord(3);
    editor.ShowRecord(1);
    edit->selectAll();
    QTest::keyClicks(edit, "abc");
    EXPECT_EQ(editor.GetCurrentRecord(), 3);
    // Setting the text directly puts in the letters that the key presses above could not, which is
    // the way to reach the fallback to record 1.
    edit->setText("abc");
    EXPECT_EQ(editor.GetCurrentRecord(), 1);
    EXPECT_EQ(Number(), "1");
}

TEST_F(RecordEditorTest, LeavingANewRecordAsksOnlyWhenSomethingWasTyped)
{
    Fill(5);
    Open();
    // Nothing typed: the new record is dropped without a question.
    editor.Click(Dlg::kNewId);
    EXPECT_TRUE(editor.IsNewRecord());
    EXPECT_EQ(editor.GetCurrentRecord(), 6);
    editor.Click(Dlg::kPreviousId);
    EXPECT_EQ(editor.GetCurrentRecord(), 5);
    EXPECT_TRUE(QuestionKeys(prompt).empty());

    // Typed, then No to "SaveNew": the last stored record, nothing stored.
    editor.Click(Dlg::kNewId);
    editor.Page(0)->Type("typed");
    // The answer is set before the click, since the question is asked and answered while the click
    // is being handled.
    prompt.questionAnswers = {trv::PromptAnswer::No};
    editor.Click(Dlg::kPreviousId);
    // One key in the whole list also confirms that leaving the untouched new record earlier asked
    // nothing.
    EXPECT_EQ(QuestionKeys(prompt), std::vector<std::string>{"SaveNew"});
    EXPECT_FALSE(editor.IsNewRecord());
    EXPECT_EQ(editor.GetCurrentRecord(), 5);
    EXPECT_EQ(editor.Page(0)->value, "r5f0");
    EXPECT_EQ(records.size(), 5u);
    // Typing alone does not count as a change of the collection; only something stored or deleted
    // does.
    EXPECT_FALSE(editor.ChangedSinceOpening());

    // Typed, then Yes: stored as the sixth record before going back.
    editor.Click(Dlg::kNewId);
    editor.Page(0)->Type("typed");
    prompt.questionAnswers = {trv::PromptAnswer::Yes};
    editor.Click(Dlg::kPreviousId);
    ASSERT_EQ(records.size(), 6u);
    EXPECT_EQ(records[5]->fields[0], "typed");
    // Once stored, the new record is number 6, and Previous still carries out its move from there
    // to 5.
    EXPECT_EQ(editor.GetCurrentRecord(), 5);
}

TEST_F(RecordEditorTest, RefusedNewRecordLeavesTheCollectionAndShowsThePage)
{
    struct Case
    {
        const char* name;
        bool refuseOnSave; // the page refuses while writing, after the checks passed
    };
    for (const Case test : {Case{"check", false}, Case{"write", true}}) {
        // The returned pointer owns the editor for this round, so the reference below is valid
        // only until the end of the loop body.
        const auto editorOfCase = OpenFresh(5, false);
        FixtureEditor& newEditor = *editorOfCase;
        // The prompt outlives the editor of a case; without clearing, the count of calls below
        // would include those of an earlier round.
        prompt.calls.clear();
        newEditor.Click(Dlg::kNewId);
        newEditor.Page(0)->Type("first");
        if (test.refuseOnSave) {
            newEditor.Page(1)->Type("second");
            newEditor.Page(1)->refuseOnSave = true;
        } else {
            newEditor.Page(1)->Type(kRefusedText);
        }
        newEditor.Click(Dlg::kSaveId);
        // This matters most in the write case: the refusal comes after saving has begun, and still
        // no half-filled sixth record may stay behind.
        EXPECT_EQ(records.size(), 5u) << test.name;
        EXPECT_TRUE(newEditor.IsNewRecord()) << test.name;
        EXPECT_EQ(newEditor.GetCurrentRecord(), 6) << test.name;
        // The editor turns to the page that refused, so the user sees what to put right, while the
        // text accepted on page 0 stays in place and need not be typed again.
        EXPECT_EQ(newEditor.GetCurrentPage(), 1) << test.name;
        EXPECT_FALSE(newEditor.Page(1)->isHidden()) << test.name;
        EXPECT_TRUE(newEditor.Page(0)->isHidden()) << test.name;
        EXPECT_EQ(newEditor.Page(0)->value, "first") << test.name;
        EXPECT_FALSE(newEditor.ChangedSinceOpening()) << test.name;
        // Only a refusal by the checks is expected to report through the prompt, once; the write
        // case makes no statement about messages.
        if (!test.refuseOnSave) {
            ASSERT_EQ(prompt.calls.size(), 1u);
            EXPECT_EQ(prompt.calls[0].key, "Refused1");
        }
    }
}

TEST_F(RecordEditorTest, RefusedStoredRecordKeepsEveryField)
{
    Fill(5);
    Open(true);
    editor.Click(Dlg::kNextId);
    editor.Page(0)->Type("new0");
    editor.Page(1)->Type("new1");
    // The refusal sits on the last page on purpose. If pages were checked and written one after
    // the other, "new0" and "new1" would already be in the record by then; the untouched fields
    // prove that all pages are checked before the first is written.
    editor.Page(2)->Type(kRefusedText);
    editor.Click(Dlg::kSaveId);
    EXPECT_EQ(records[1]->fields[0], "r2f0");
    EXPECT_EQ(records[1]->fields[1], "r2f1");
    EXPECT_EQ(records[1]->fields[2], "r2f2");
    EXPECT_EQ(editor.GetCurrentPage(), 2);
    EXPECT_TRUE(log.empty()) << "nothing is written, so no lock";

    // Put right, the record is written once under the lock.
    editor.Page(2)->Type("new2");
    editor.Click(Dlg::kSaveId);
    EXPECT_EQ(records[1]->fields[0], "new0");
    EXPECT_EQ(records[1]->fields[2], "new2");
    // Three changed pages give a single lock and unlock pair, so the lock spans the whole record
    // and not each page. The refused attempt before added nothing to the log.
    EXPECT_EQ(log, (std::vector<std::string>{"lock CGeneralPageContainerDlg::Save",
                                             "unlock CGeneralPageContainerDlg::Save"}));
    EXPECT_TRUE(editor.RelevantChangeSinceOpening());
}

TEST_F(RecordEditorTest, CancelWritesNothingOfTheRecordShown)
{
    Fill(5);
    Open();
    editor.Page(0)->Type("edited");
    editor.Page(2)->Type("edited");
    // Cancel drops the typed text without asking, unlike leaving a new record by Previous. Records
    // saved earlier are another matter: closing then updates the plan even on Cancel.
    editor.Click(IDCANCEL);
    EXPECT_EQ(records[0]->fields[0], "r1f0");
    EXPECT_EQ(records[0]->fields[2], "r1f2");
    EXPECT_TRUE(prompt.calls.empty());
    EXPECT_TRUE(log.empty()) << "nothing changed: no update of the plan";
}

TEST_F(RecordEditorTest, DeleteRemovesUnderTheLockAndMovesSensibly)
{
    struct Case
    {
        int count, record;
        bool engine;
        int expectedRecord;
        bool expectedNew;
        std::vector<std::string> expectedLog;
    };
    // Deleting the only record leaves an empty collection and so a new record 1. Deleting 5 of 5
    // steps back to 4. Deleting 2 of 5 stays on number 2, which is now the former record 3. With
    // the engine, the removal has to fall between lock and unlock.
    const Case cases[] = {
        {1, 1, false, 1, true, {}},
        {5, 5, false, 4, false, {}},
        {5,
         2,
         true,
         2,
         false,
         {"lock CGeneralPageContainerDlg::OnDelItem", "remove 101",
          "unlock CGeneralPageContainerDlg::OnDelItem"}},
    };
    for (const Case& test : cases) {
        const auto editorOfCase = OpenFresh(test.count, test.engine);
        FixtureEditor& deleting = *editorOfCase;
        deleting.SetCurrentRecord(test.record);
        deleting.ShowRecord(1);
        prompt.questionAnswers = {trv::PromptAnswer::Yes};
        deleting.Click(Dlg::kDeleteId);
        EXPECT_EQ(records.size(), static_cast<size_t>(test.count - 1)) << test.record;
        EXPECT_EQ(deleting.GetCurrentRecord(), test.expectedRecord) << test.record;
        EXPECT_EQ(deleting.IsNewRecord(), test.expectedNew) << test.record;
        EXPECT_EQ(log, test.expectedLog) << test.record;
        EXPECT_TRUE(deleting.ChangedSinceOpening());
        EXPECT_TRUE(deleting.RelevantChangeSinceOpening());
    }
    // No keeps the record.
    prompt.questionAnswers = {trv::PromptAnswer::No};
    FixtureEditor keeping(records);
    ASSERT_TRUE(keeping.Create());
    keeping.Click(Dlg::kDeleteId);
    EXPECT_EQ(records.size(), 4u);
}

TEST_F(RecordEditorTest, ThrowingPageLeavesNoStepLockHeld)
{
    IdleStepEngine engine;
    // The current engine is a global pointer to a local object. It is set before the editor opens
    // and has to be taken back at the end, or later tests would find a dangling pointer.
    trv::SetCurrentStepEngine(&engine);
    Fill(5);
    Open(true);
    editor.Page(0)->Type("edited");
    editor.Page(1)->throwOnSave = true;
    // The exception leaves Save and reaches the caller, so the steps after the throwing page do
    // not run. The lock and the cursor must therefore be given back during unwinding, which the
    // next three checks confirm.
    EXPECT_THROW(editor.Save(false), std::runtime_error);
    EXPECT_EQ(trv::GetStepCriticalSection().GetSections(), 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"lock CGeneralPageContainerDlg::Save",
                                             "unlock CGeneralPageContainerDlg::Save"}));
    trv::SetCurrentStepEngine(nullptr);
}

TEST_F(RecordEditorTest, DiscardingANewRecordShowsAnEmptyNewRecord)
{
    Fill(2);
    Open();
    editor.Click(Dlg::kNewId);
    editor.Page(0)->Type("typed");
    prompt.questionAnswers = {trv::PromptAnswer::Yes};
    editor.Click(Dlg::kDiscardId);
    EXPECT_EQ(QuestionKeys(prompt), std::vector<std::string>{"QuestionLoseNew"});
    EXPECT_TRUE(editor.IsNewRecord());
    // Discarding does not return to a stored record: the editor stays on number 2 + 1 = 3 with
    // empty pages and no pending change.
    EXPECT_EQ(editor.GetCurrentRecord(), 3);
    EXPECT_EQ(editor.Page(0)->value, "");
    EXPECT_FALSE(editor.AnyPageModified());
    EXPECT_EQ(records.size(), 2u);
}

TEST_F(RecordEditorTest, ClosingUpdatesThePlanOnce)
{
    struct Case
    {
        bool ok, engine, relevant, lockOnOK;
        std::vector<std::string> expected;
    };
    // "RePlay" needs both a running engine and a relevant change; if either is missing,
    // "UpdateEngineData" takes its place. The grids are refreshed after it with the mask set
    // below. The lock around both appears in the case that closes by OK with locking on OK
    // switched on.
    const Case cases[] = {
        {false, true, true, false, {"RePlay", "RefreshGrids 3"}},
        {false, true, false, false, {"UpdateEngineData", "RefreshGrids 3"}},
        {true, false, true, false, {"UpdateEngineData", "RefreshGrids 3"}},
        {true,
         true,
         true,
         true,
         {"lock CGeneralPageContainerDlg::OnOK", "RePlay", "RefreshGrids 3",
          "unlock CGeneralPageContainerDlg::OnOK"}},
    };
    for (const Case& test : cases) {
        const auto editorOfCase = OpenFresh(5, test.engine);
        FixtureEditor& closing = *editorOfCase;
        closing.SetGridRefreshMask(3);
        closing.SetLockOnOK(test.lockOnOK);
        // Two records saved: the first and the second page (the first page is relevant).
        closing.Page(test.relevant ? 0 : 1)->Type("one");
        closing.Click(Dlg::kSaveId);
        closing.Click(Dlg::kNextId);
        closing.Page(1)->Type("two");
        closing.Click(Dlg::kSaveId);
        // Saving may log its own lock entries; clearing them leaves just what closing does, and
        // two saves must lead to one update.
        log.clear();
        closing.Click(test.ok ? IDOK : IDCANCEL);
        EXPECT_EQ(log, test.expected) << test.ok << test.engine << test.relevant;
        EXPECT_TRUE(closing.isHidden());
    }
}

TEST_F(RecordEditorTest, HiddenPageTemplateGetsNoEntry)
{
    trv::test::HiddenControls hidden;
    // The template has to be hidden before the editor opens, because the pages and their list
    // entries are made then.
    hidden.HideTemplate(kFirstPageTemplate + 1);
    Fill(1);
    Open();
    EXPECT_EQ(editor.GetPageCount(), 2);
    auto* list = qobject_cast<QListWidget*>(editor.GetDlgItem(Dlg::kPageListId));
    ASSERT_EQ(list->count(), 2);
    // The remaining pages close up: the former third page now has index 1, so an index is a
    // position among the pages present and not an offset from the first template.
    EXPECT_EQ(list->item(1)->text(), "Page2");
    // Choosing an entry shows its page.
    list->setCurrentRow(1);
    EXPECT_EQ(editor.GetCurrentPage(), 1);
    EXPECT_FALSE(editor.GetPage(1)->isHidden());
    EXPECT_TRUE(editor.GetPage(0)->isHidden());
}

TEST_F(RecordEditorTest, PageIconsComeFromTheEditorsBitmapStrips)
{
    // Strips of two images beside the program: a red and a blue square.
    trv::test::ProgramFolder program;
    std::filesystem::create_directories(program.Path() / "icons");
    // Each strip is twice as wide as high, 128 x 64 and 256 x 128, so square images can be cut
    // from it by index: 0 is red, 1 is blue. The file is named after its bitmap id.
    for (const auto& [id, size] : {std::pair{9301, 64}, std::pair{9304, 128}}) {
        QPixmap strip(2 * size, size);
        QPainter painter(&strip);
        painter.fillRect(0, 0, size, size, Qt::red);
        painter.fillRect(size, 0, size, size, Qt::blue);
        // Painting must be finished before the pixmap is saved, and before it is destroyed at the
        // end of the round.
        painter.end();
        ASSERT_TRUE(strip.save(
            QString::fromStdString(program.File("icons/" + std::to_string(id) + ".png"))));
    }
    Fill(1);
    editor.SetBitmapIds(9301, 0, 0, 9304);
    Open();
    auto* list = qobject_cast<QListWidget*>(editor.GetDlgItem(Dlg::kPageListId));
    EXPECT_FALSE(list->item(0)->icon().isNull());
    EXPECT_FALSE(list->item(1)->icon().isNull());
    EXPECT_TRUE(list->item(2)->icon().isNull()) << "the strip has two images";

    list->setCurrentRow(1);
    const QPixmap shown = qobject_cast<QLabel*>(editor.GetDlgItem(Dlg::kPageIconId))->pixmap();
    ASSERT_FALSE(shown.isNull());
    // The point (64, 64) is the middle of the 128-pixel image. Blue there shows that page 1 took
    // the second image of the larger strip.
    EXPECT_EQ(shown.toImage().pixelColor(64, 64), QColor(Qt::blue));
}
