/*
 * Builds dialogs from registered templates and checks how CGeneralDlg handles commands, keys,
 * embedded pages, layout, list search, help and message pumping. Create() or DoModal() builds the
 * controls, which are then looked up by id, so a lookup has to come after one of them. Recording
 * subclasses and a fake list stand in for the partners of a dialog and count what reaches them.
 * The layout tests compare a resized dialog with a reference of the same template at its designed
 * size. The help opener is shared state, so the test that replaces it puts the former one back.
 */
#include "controls/GeneralDlg.h"

#include "ControlsFixture.h"
#include "KLV/Trace.h"
#include "QtTestApplication.h"
#include "TempFolder.h"
#include "controls/WindowUtils.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <fstream>
#include <memory>
#include <sstream>

using namespace trv::test;

namespace {

// A host that records what its pages pass on instead of closing.
class RecordingHost : public CGeneralDlg
{
  public:
    using CGeneralDlg::CGeneralDlg;
    // None of these three overrides calls the base class, so the host stays open and a second call
    // can be counted too.
    void OnOK() override { ++oks; }
    void OnCancel() override { ++cancels; }
    void GoBack() override { ++backs; }
    int oks = 0;
    int cancels = 0;
    int backs = 0;
};

// A window that records its commands and the runs of UpdateControls.
class RecordingDialog : public CGeneralDlg
{
  public:
    using CGeneralDlg::CGeneralDlg;
    bool OnCommand(int id) override
    {
        commands.push_back(id);
        // Recording comes first, then the base class handles the id as usual.
        return CGeneralDlg::OnCommand(id);
    }
    void UpdateControls() override { ++updates; }
    std::vector<int> commands;
    int updates = 0;
};

class GeneralDlgTest : public ControlsTest
{
};

} // namespace

TEST_F(GeneralDlgTest, InitialisationTranslatesHidesAndLimitsTheSize)
{
    // Filled before Create(), because hiding is part of the initialisation. The next test expects
    // the same label to be visible, so the registration must not outlive this object.
    trv::test::HiddenControls hidden;
    hidden.Add(kEditorTemplate, kLabelId);
    hidden.Add(kEditorTemplate, kLastEditId);
    hidden.Add(kEditorTemplate, 4711); // not on the form: ignored

    CGeneralDlg dialog(kEditorTemplate);
    ASSERT_TRUE(dialog.Create());

    EXPECT_TRUE(dialog.IsInitialised());
    EXPECT_TRUE(dialog.GetDlgItem(kLabelId)->isHidden());
    EXPECT_TRUE(dialog.GetDlgItem(kLastEditId)->isHidden());
    EXPECT_FALSE(dialog.GetDlgItem(kEditId)->isHidden());
    EXPECT_FALSE(dialog.GetDlgItem(IDOK)->isHidden());
    EXPECT_EQ(dialog.GetDlgItem(4711), nullptr);

    EXPECT_EQ(dialog.windowTitle(), "Pedidos");
    EXPECT_EQ(static_cast<QLabel*>(dialog.GetDlgItem(kLabelId))->text(), "Clientes");
    EXPECT_EQ(static_cast<QPushButton*>(dialog.GetDlgItem(IDCANCEL))->text(), "Cancelar");
    auto* combo = static_cast<QComboBox*>(dialog.GetDlgItem(kComboId));
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), "Abrir");
    EXPECT_EQ(combo->itemText(1), "Pedidos");

    dialog.resize(50, 40);
    // Width and height are limited separately: 50 x 40 grows to 100 x 100, while 120 x 60 keeps
    // its width and grows to 120 x 100.
    EXPECT_EQ(dialog.size(), QSize(100, 100));
    dialog.resize(120, 60);
    EXPECT_EQ(dialog.size(), QSize(120, 100));
    dialog.SetSizeLimitsOn(false);
    dialog.resize(50, 40);
    // With the limits off, the size refused above is accepted.
    EXPECT_EQ(dialog.size(), QSize(50, 40));
}

TEST_F(GeneralDlgTest, DialogWithoutRegisteredListOrFormStaysUsable)
{
    CGeneralDlg dialog(kEditorTemplate);
    ASSERT_TRUE(dialog.Create());
    EXPECT_FALSE(dialog.GetDlgItem(kLabelId)->isHidden());

    // An unknown template builds nothing: creation reports it, the modal loop is never entered.
    CGeneralDlg missing(4242);
    EXPECT_FALSE(missing.Create());
    CGeneralDlg missingModal(4242);
    // The failure comes back as IDCANCEL, so a caller that acts on IDOK does nothing.
    EXPECT_EQ(missingModal.DoModal(), IDCANCEL);
}

TEST_F(GeneralDlgTest, ModalDialogEndsWithOkOrCancel)
{
    for (const auto& [button, expected] : {std::pair{IDOK, IDOK}, std::pair{IDCANCEL, IDCANCEL}}) {
        CGeneralDlg dialog(kEditorTemplate);
        // DoModal() blocks until the dialog ends, so the click is queued beforehand and delivered
        // by the modal loop. The button is looked up inside the lambda because it does not exist
        // yet at this point.
        QMetaObject::invokeMethod(
            &dialog,
            [&dialog, id = button] { static_cast<QPushButton*>(dialog.GetDlgItem(id))->click(); },
            Qt::QueuedConnection);
        EXPECT_EQ(dialog.DoModal(), expected);
    }
}

TEST_F(GeneralDlgTest, ButtonsSendTheirIdsAndInputRunsUpdateControls)
{
    RecordingDialog dialog(kEditorTemplate);
    ASSERT_TRUE(dialog.Create());
    dialog.show();
    // The first update does not run inside show() as far as this test relies on it; pumping gives
    // it the chance before the count is read.
    PumpMessages();
    EXPECT_EQ(dialog.updates, 1); // once after initialisation

    static_cast<QPushButton*>(dialog.GetDlgItem(kApplyId))->click();
    // One click gives exactly one command, with the id of the button.
    EXPECT_EQ(dialog.commands, std::vector<int>{kApplyId});

    auto* edit = static_cast<QLineEdit*>(dialog.GetDlgItem(kEditId));
    QTest::keyClick(edit, Qt::Key_A);
    QTest::keyClick(edit, Qt::Key_B);
    PumpMessages();
    EXPECT_EQ(edit->text(), "ab");
    // Runs after input, at least once for the clicks queued together.
    EXPECT_GE(dialog.updates, 2);
    // The count so far is taken as the base, since the number of updates after the two keys is
    // left open above.
    const int before = dialog.updates;
    PumpMessages();
    EXPECT_EQ(dialog.updates, before); // nothing without input
}

TEST_F(GeneralDlgTest, EmbeddedPagePassesOkCancelAndGoBackToItsHostOnce)
{
    RecordingHost host(kHostTemplate);
    ASSERT_TRUE(host.Create());
    // Controls carry their id in decimal as the object name, which is how a plain frame can be
    // found.
    auto* frame = host.findChild<QFrame*>(QString::number(kFrameId));
    ASSERT_NE(frame, nullptr);
    // Declared after the host so that it is destroyed first. In the other order the host would
    // delete its child widgets, among them this page on the stack.
    CGeneralDlg page(kEditorTemplate);
    ASSERT_TRUE(page.CreateAsPage(frame));
    EXPECT_TRUE(page.isHidden()); // pages are shown by their host
    page.show();
    host.show();

    EXPECT_TRUE(page.IsEmbedded());
    EXPECT_FALSE(page.isWindow());
    EXPECT_TRUE(page.GetDlgItem(IDOK)->isHidden());
    EXPECT_TRUE(page.GetDlgItem(IDCANCEL)->isHidden());
    // The host finds its own controls, not those of its page.
    EXPECT_EQ(host.GetDlgItem(kEditId), nullptr);

    auto* edit = page.GetDlgItem(kEditId);
    // The first Return passes OK to the host; the second is swallowed because the page has already
    // passed it and has not been rearmed.
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(host.oks, 1);
    page.AcceptAndRearm();
    EXPECT_EQ(host.oks, 1); // OK was done: nothing passed, but rearmed
    QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(host.oks, 2);

    // Cancel is passed on once as well: two Escapes, one call.
    QTest::keyClick(edit, Qt::Key_Escape);
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(host.cancels, 1);

    // Both ways of going back end in the host's GoBack(), one count for each.
    page.GoBack();
    page.HostGoBack();
    EXPECT_EQ(host.backs, 2);
}

TEST_F(GeneralDlgTest, PageOutsideAHostPassesNothing)
{
    QWidget frame; // no dialog above it
    CGeneralDlg page(kEditorTemplate);
    ASSERT_TRUE(page.CreateAsPage(&frame));
    // Misuse: OK and GoBack find no host; traced, nothing passed, nothing ended.
    QTest::keyClick(page.GetDlgItem(kEditId), Qt::Key_Return);
    page.GoBack();
    EXPECT_EQ(page.result(), 0);
}

TEST_F(GeneralDlgTest, TabPastTheLastControlOfAPageReachesTheWrapControl)
{
    RecordingHost host(kHostTemplate);
    ASSERT_TRUE(host.Create());
    auto* frame = host.findChild<QFrame*>(QString::number(kFrameId));
    auto* wrap = host.GetDlgItem(kWrapId);
    CGeneralDlg page(kEditorTemplate);
    ASSERT_TRUE(page.CreateAsPage(frame));
    page.SetWrapFocusControl(wrap);
    page.show();
    host.show();
    // QApplication::focusWidget() reports a widget in the active window, so the host must be
    // active before focus can be compared.
    QApplication::setActiveWindow(&host);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));

    QWidget* first = page.GetDlgItem(kEditId);
    QWidget* last = page.GetDlgItem(kLastEditId);
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), page.GetDlgItem(kComboId)); // ordinary Tab inside

    last->setFocus();
    // The page's last control has no successor inside the page, so the focus goes to the control
    // set with SetWrapFocusControl().
    QTest::keyClick(last, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), wrap);

    first->setFocus();
    // Going backwards from the first control leaves the page too, and for the same wrap control.
    // Shift+Tab reaches a widget as Key_Backtab with Shift, hence this pair.
    QTest::keyClick(first, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), wrap);
}

namespace {

// Rows as a list control shows them, recording what the search selects.
class FakeList : public IListControl
{
  public:
    explicit FakeList(std::vector<std::string> rows) : rows_(std::move(rows)) {}
    int GetItemCount() const override { return static_cast<int>(rows_.size()); }
    std::string GetItemText(int row, int column) const override
    {
        // at() throws for a row outside the list, so a search that runs past either end fails the
        // test instead of reading stray memory.
        return column == 0 ? rows_.at(static_cast<std::size_t>(row)) : "other column";
    }
    void DeselectFirstSelectedRow() override { ++deselections; }
    void SelectAndShowRow(int row) override { selected.push_back(row); }

    std::vector<int> selected;
    int deselections = 0;

  private:
    std::vector<std::string> rows_;
};

} // namespace

// A search starts behind the last found row and matches part of a text. From the start "camion"
// hits row 1 (Camión), then "camión" hits row 2 (ruta CAMION 2), and the third search finds
// nothing because it does not return to row 0 or 1.
TEST_F(GeneralDlgTest, FindNextInListFoldsAccentsAndCaseOnlyAndDoesNotWrap)
{
    FakeList list({"Niño", "Camión", "ruta CAMION 2", "Otro"});
    CGeneralDlg dialog(kEditorTemplate);
    ASSERT_TRUE(dialog.Create());

    EXPECT_TRUE(dialog.FindNextInList(list, "camion", 0));
    EXPECT_EQ(dialog.GetLastFoundRow(), 1);
    EXPECT_TRUE(dialog.FindNextInList(list, "camión", 0));
    EXPECT_EQ(dialog.GetLastFoundRow(), 2);
    EXPECT_FALSE(dialog.FindNextInList(list, "camion", 0));
    EXPECT_FALSE(dialog.GetFound());
    EXPECT_EQ(dialog.GetLastFoundRow(), 2); // the last hit stays
    EXPECT_EQ(list.selected, (std::vector<int>{1, 2}));
    // One deselection for each hit; the search that failed left the selection alone.
    EXPECT_EQ(list.deselections, 2);

    // -1 makes the next search begin at row 0, where Niño is; from row 2 it could not be found
    // without wrapping.
    dialog.SetLastFoundRow(-1);
    EXPECT_FALSE(dialog.FindNextInList(list, "nino", 0)); // ñ is no accented vowel
    EXPECT_TRUE(dialog.FindNextInList(list, "NIÑO", 0));
    EXPECT_EQ(dialog.GetLastFoundRow(), 0);
    // The -1 must be caught before the list is asked: as a row it would make FakeList throw, as a
    // column it would return "other column".
    EXPECT_EQ(dialog.GetListCellText(list, 0, -1), "");
}

// The arguments are the rectangle to change, the present extent of the parent, the reference
// rectangle and the reference extent. Anchoring keeps the margin and the size: the button ends at
// 270 of 300, margin 30, so its left at width 500 is 500 - 30 - 70 = 400. Stretching keeps the
// near edge and the margin: the edit becomes 500 - 140 - 10 = 350 wide.
TEST(GeneralDlgLayout, OperationsAsRectangleArithmetic)
{
    // The reference dialog is 300 x 200; the resized one 500 x 400.
    struct Case
    {
        const char* name;
        QRect result;
        QRect expected;
    };
    const QRect button(200, 150, 70, 25); // right margin 30, bottom margin 25
    const QRect edit(10, 40, 150, 22);    // right margin 140
    const QRect list(10, 70, 280, 80);    // bottom margin 50
    // The left of 7 is chosen so that scaling leaves a fraction to cut off.
    const QRect narrow(7, 10, 70, 20);
    // The edge cases near the end: a reference width of 0 returns the rectangle unchanged rather
    // than dividing by it, and a parent narrower than the margin gives a negative width, 100 - 140
    // - 10 = -50, which is not clamped. Aligning takes left and width from the second rectangle
    // and keeps top and height of the first.
    const Case cases[] = {
        {"AnchorRight", layout::AnchorRight(button, 500, button, 300), QRect(400, 150, 70, 25)},
        {"AnchorRight of a moved control", layout::AnchorRight(edit, 500, button, 300),
         QRect(320, 40, 150, 22)},
        {"AnchorBottom", layout::AnchorBottom(button, 400, button, 200), QRect(200, 350, 70, 25)},
        {"StretchToRight", layout::StretchToRight(edit, 500, edit, 300), QRect(10, 40, 350, 22)},
        {"StretchToBottom", layout::StretchToBottom(list, 400, list, 200), QRect(10, 70, 280, 280)},
        {"ScaleLeft truncates", layout::ScaleLeft(narrow, 500, narrow, 300),
         QRect(11, 10, 70, 20)}, // 7 / 300 * 500 = 11.67
        {"ScaleLeft of a larger left", layout::ScaleLeft(button, 500, button, 300),
         QRect(333, 150, 70, 25)}, // 333.33
        {"ScaleWidth", layout::ScaleWidth(narrow, 450, narrow, 300), QRect(7, 10, 105, 20)},
        {"ScaleLeft without a reference width", layout::ScaleLeft(narrow, 500, narrow, 0), narrow},
        {"AlignHorizontally", layout::AlignHorizontally(edit, button), QRect(200, 40, 70, 22)},
        {"StretchToRight below the margin", layout::StretchToRight(edit, 100, edit, 300),
         QRect(10, 40, -50, 22)},
    };
    for (const Case& test : cases)
        EXPECT_EQ(test.result, test.expected) << test.name;
}

TEST_F(GeneralDlgTest, LayoutOperationsMeasureTheTemplateAsDesigned)
{
    CGeneralDlg dialog(kEditorTemplate); // designed 300 x 200, OK at (130, 160, 70, 25)
    ASSERT_TRUE(dialog.Create());
    dialog.resize(500, 400);
    // The reference keeps the designed 300 x 200 although the dialog itself has already been
    // resized.
    const CGeneralDlg& reference = dialog.Reference();
    EXPECT_EQ(reference.size(), QSize(300, 200));
    EXPECT_EQ(&reference, &dialog.Reference()); // built once

    QWidget* ok = dialog.GetDlgItem(IDOK);
    // With 0 as the second argument the control is measured against its own counterpart in the
    // reference. OK ends at 200 of 300 and at 185 of 200, so the margins are 100 and 15, and the
    // new place is 500 - 100 - 70 = 330 and 400 - 15 - 25 = 360.
    dialog.AnchorRight(ok, 0, reference);
    dialog.AnchorBottom(ok, 0, reference);
    EXPECT_EQ(ok->geometry(), QRect(330, 360, 70, 25));
    // Twice gives the same place: the margins come from the reference, not the last move.
    dialog.AnchorRight(ok, 0, reference);
    EXPECT_EQ(ok->geometry(), QRect(330, 360, 70, 25));

    QWidget* edit = dialog.GetDlgItem(kEditId);
    // The edit ends at 160 of 300, margin 140, which leaves 500 - 140 - 10 = 350 for its width.
    dialog.StretchToRight(edit, 0, reference);
    EXPECT_EQ(edit->geometry(), QRect(10, 40, 350, 22));
    // Left and width follow the edit as it is now, after stretching; top 100 and height 22 remain.
    dialog.AlignHorizontally(kLastEditId, kEditId);
    EXPECT_EQ(dialog.GetDlgItem(kLastEditId)->geometry(), QRect(10, 100, 350, 22));

    // These still measure the designed places, although OK has been moved in the live dialog.
    EXPECT_EQ(dialog.RightMargin(IDOK, reference), 100);
    EXPECT_EQ(dialog.BottomMargin(IDOK, reference), 15);
    EXPECT_FLOAT_EQ(dialog.WidthRatio(IDOK, reference), 70.0F / 300.0F);
    EXPECT_FLOAT_EQ(dialog.LeftRatio(IDOK, reference), 130.0F / 300.0F);

    MinMaxInfo info;
    dialog.SetMaxTrackSize(QSize(800, 600));
    dialog.ApplySizeLimits(info);
    EXPECT_EQ(info.minTrackSize, QSize(100, 100));
    EXPECT_EQ(info.maxTrackSize, QSize(800, 600));
    EXPECT_EQ(info.maxSize, QSize(-1, -1)); // maximised placement not set
    // The maximum holds for a plain resize as well, not just in the reported limits.
    dialog.resize(900, 700);
    EXPECT_EQ(dialog.size(), QSize(800, 600));
}

namespace {

// Flushes before reading, so that lines still waiting to be written are in the file. If the log
// cannot be opened, the result is an empty string.
std::string TraceText()
{
    trv::FlushTrace();
    std::ifstream log(trv::GetTraceLogPath());
    std::stringstream text;
    text << log.rdbuf();
    return text.str();
}

} // namespace

TEST_F(GeneralDlgTest, F1OpensTheHelpFileAndTracesTheTemplate)
{
    ProgramFolder folder;
    // Written before ResetTrace(), so that tracing starts again with this configuration in place.
    folder.Write("Config.ini", "[LOG]\nLevel=2\n");
    trv::ResetTrace();
    std::vector<std::string> opened;
    // The replacement notes the path instead of starting a viewer. It refers to the local vector,
    // so it must not stay installed beyond this test.
    const HelpOpener previous =
        SetHelpOpener([&opened](const std::string& file) { opened.push_back(file); });

    CGeneralDlg dialog(kEditorTemplate);
    ASSERT_TRUE(dialog.Create());
    SetHelpFilePath("/opt/trevantor/help/Trevantor.pdf");
    QTest::keyClick(dialog.GetDlgItem(kEditId), Qt::Key_F1);
    EXPECT_EQ(opened, std::vector<std::string>{"/opt/trevantor/help/Trevantor.pdf"});

    SetHelpFilePath("");
    QTest::keyClick(&dialog, Qt::Key_F1);
    EXPECT_EQ(opened.size(), 1u); // no file: only traced

    const std::string trace = TraceText();
    const std::string context = "contexto " + std::to_string(kEditorTemplate);
    // F1 was pressed twice, so the context must occur twice. The second search starts one
    // character further on, or it would find the first occurrence again.
    const std::size_t first = trace.find(context);
    ASSERT_NE(first, std::string::npos) << trace;
    EXPECT_NE(trace.find(context, first + 1), std::string::npos) << trace;

    SetHelpOpener(previous);
    trv::ResetTrace();
}

TEST_F(GeneralDlgTest, PumpPendingMessagesDisablesTheParentMeanwhile)
{
    QWidget parent;
    CGeneralDlg dialog(kEditorTemplate, &parent);
    ASSERT_TRUE(dialog.Create(&parent));
    // Both flags start with the opposite of what is expected, so the test also fails if the queued
    // lambda does not run during the pump.
    bool parentEnabledDuringPump = true;
    bool dialogEnabledDuringPump = false;
    QMetaObject::invokeMethod(
        &dialog,
        [&] {
            parentEnabledDuringPump = parent.isEnabled();
            dialogEnabledDuringPump = dialog.isEnabled();
        },
        Qt::QueuedConnection);
    // 1 means that the pump ended without a quit request; the next test gets 0 for one.
    EXPECT_EQ(dialog.PumpPendingMessages(), 1);
    EXPECT_FALSE(parentEnabledDuringPump);
    EXPECT_TRUE(dialogEnabledDuringPump);
    EXPECT_TRUE(parent.isEnabled());

    // A parent disabled by its caller stays disabled.
    parent.setEnabled(false);
    // The pump restores the state it found instead of simply enabling the parent.
    EXPECT_EQ(dialog.PumpPendingMessages(), 1);
    EXPECT_FALSE(parent.isEnabled());
}

TEST_F(GeneralDlgTest, PumpPendingMessagesReportsAQuitRequest)
{
    // A quit request ends the process's event loops for good: the case runs in a child, a fresh
    // start of this program (Qt's threads are running here, and a fork copies none of them).
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits with 0 only when the pump returned 0 and the parent is enabled again, so a
    // quit request must not skip that restoring. The empty pattern places no demand on the error
    // output.
    EXPECT_EXIT(
        {
            QWidget parent;
            CGeneralDlg dialog(kEditorTemplate, &parent);
            dialog.Create(&parent);
            QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::Quit));
            const int result = dialog.PumpPendingMessages();
            std::exit(result == 0 && parent.isEnabled() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(GeneralDlgTest, MenusCarryTheirCommandIds)
{
    // Registers a builder under the menu id; LoadMenu() gives a menu filled by it, which the
    // caller owns.
    RegisterMenu(kTestMenu, [](QMenu& menu) {
        AddMenuCommand(menu, 32781, "Open");
        menu.addSeparator();
        AddMenuCommand(menu, 32782, "Orders");
    });
    const std::unique_ptr<QMenu> menu = LoadMenu(kTestMenu);
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> actions = menu->actions();
    // The separator is an action too, so the second command sits at index 2.
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->property("commandId").toInt(), 32781);
    EXPECT_EQ(actions[0]->property("captionKey").toString(), "Open");
    EXPECT_EQ(actions[0]->text(), "Open"); // callers translate
    EXPECT_EQ(actions[2]->property("commandId").toInt(), 32782);
    // An id without a builder gives null, not an empty menu.
    EXPECT_EQ(LoadMenu(kTestMenu + 1), nullptr);
}
