// The wait dialog offscreen: one pause of the document's timers from showing to the first of
// closing or destruction, whatever the keys and the cancel button do.

#include "WidgetTest.h"
#include "app/DlgWaitTrevantor.h"
#include "controls/ColorProgressBar.h"
#include "controls/ControlsForms.h"
#include "document/TrevantorDoc.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include <memory>
#include <tuple>

namespace {

// The program registers the controls' forms at its windowed start.
class WaitDialogTest : public trv::test::WidgetTest
{
  protected:
    // The forms must be registered before a test calls Create on the dialog.
    void SetUp() override
    {
        WidgetTest::SetUp();
        RegisterControlsForms();
    }
};

// Each row gives one action and the state it must leave. Locking the cancel stops Escape but not
// the cancel button, and Enter changes nothing. Destroying the window gives the pause back without
// cancelling, so that row still runs with no pause held.
TEST_F(WaitDialogTest, HoldsOnePauseUntilClosedOrDestroyed)
{
    enum class Action
    {
        none,
        escape,
        enter,
        cancelButton,
        destroyWindow,
    };
    struct Case
    {
        const char* name;
        bool locked;
        Action action;
        // After the action: still shown, still running, pauses held.
        bool shown;
        // Used as a flag, 1 for running and 0 for cancelled; pauses is counted from the value
        // before the dialog was made.
        int running;
        int pauses;
    };
    const Case cases[] = {
        {"shown, then destroyed", false, Action::none, true, 1, 1},
        {"escape unlocked", false, Action::escape, false, 0, 0},
        {"escape locked", true, Action::escape, true, 1, 1},
        {"enter", false, Action::enter, true, 1, 1},
        {"cancel button locked", true, Action::cancelButton, false, 0, 0},
        {"window destroyed", false, Action::destroyWindow, false, 1, 0},
    };
    CTrevantorDoc document;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one document, so each measures against its own starting count.
        const int before = document.GetTimerBusyCount();
        auto dialog = std::make_unique<CDlgWaitTrevantor>(&document);
        ASSERT_TRUE(dialog->Create());
        dialog->SetCancelLocked(c.locked);
        dialog->show();
        EXPECT_EQ(document.GetTimerBusyCount(), before + 1);
        // While it is up, the dialog is also the program's current progress object.
        EXPECT_EQ(&trv::GetProgress(), dialog.get());
        switch (c.action) {
        case Action::none:
            break;
        case Action::escape:
            QTest::keyClick(dialog.get(), Qt::Key_Escape);
            break;
        case Action::enter:
            QTest::keyClick(dialog.get(), Qt::Key_Return);
            break;
        case Action::cancelButton:
            QTest::mouseClick(
                qobject_cast<QPushButton*>(dialog->GetDlgItem(CDlgWaitTrevantor::kCancelButtonId)),
                Qt::LeftButton);
            break;
        case Action::destroyWindow:
            dialog->DestroyWindow();
            break;
        }
        EXPECT_EQ(dialog->isVisible(), c.shown);
        EXPECT_EQ(dialog->IsRunning(), c.running != 0);
        EXPECT_EQ(dialog->IsCancelled(), c.running == 0);
        EXPECT_EQ(document.GetTimerBusyCount(), before + c.pauses);
        // Taken as the base type, so that it compares with the address GetProgress returns; after
        // the reset it serves only as an address.
        const trv::Progress* shownProgress = dialog.get();
        dialog.reset();
        // Back to the starting count whether the action left one pause or none, so a pause already
        // given back is not given back twice.
        EXPECT_EQ(document.GetTimerBusyCount(), before);
        EXPECT_NE(&trv::GetProgress(), shownProgress);
    }
}

// Create alone takes the pause, since neither dialog is shown. The progress objects nest: the
// second dialog replaces the first, destroying it brings the first back, and cancelling that one
// restores the object found at the start.
TEST_F(WaitDialogTest, TwoDialogsHoldTwoPausesAndTheTimersWaitForBoth)
{
    CTrevantorDoc document;
    trv::Progress* silent = &trv::GetProgress();
    auto first = std::make_unique<CDlgWaitTrevantor>(&document);
    auto second = std::make_unique<CDlgWaitTrevantor>(&document);
    ASSERT_TRUE(first->Create());
    ASSERT_TRUE(second->Create());
    EXPECT_EQ(document.GetTimerBusyCount(), 2);
    EXPECT_EQ(&trv::GetProgress(), second.get());
    second.reset();
    EXPECT_EQ(document.GetTimerBusyCount(), 1);
    EXPECT_EQ(&trv::GetProgress(), first.get());
    first->OnCancel();
    EXPECT_EQ(document.GetTimerBusyCount(), 0);
    EXPECT_EQ(&trv::GetProgress(), silent);
    // The cancel already gave this pause back, so the count stays at 0 instead of falling below
    // it.
    first.reset();
    EXPECT_EQ(document.GetTimerBusyCount(), 0);

    // Never created: nothing taken, nothing given back.
    document.PauseAllTimers(true);
    {
        // The document holds one pause of its own here; if this destructor gave one back, the
        // count below would be 0 instead of 1.
        CDlgWaitTrevantor never(&document);
    }
    EXPECT_EQ(document.GetTimerBusyCount(), 1);
    document.PauseAllTimers(false);
}

// The shell's wait dialog is the controls' one: its colour bar follows the work's steps.
TEST_F(WaitDialogTest, TheBarFollowsThePositionOverItsBounds)
{
    SetTexts({{"CheckingOneNode", "Comprobando"}, {"ButtonCancel", "Cancelar"}});
    CTrevantorDoc document;
    CDlgWaitTrevantor dialog(&document);
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(dialog.GetDlgItem(CDlgWaitTrevantor::kTextId)->property("text").toString(),
              "Comprobando");
    CColorProgressBar* bar = dialog.GetBar();
    ASSERT_NE(bar, nullptr);
    // The fraction is the position over the total, 50 / 100 = 0.5. The last pair returns to 0, so
    // the bar also moves backwards.
    for (const auto& [position, fraction] :
         {std::tuple{50, 0.5f}, std::tuple{100, 1.0f}, std::tuple{0, 0.0f}}) {
        dialog.SetPosition(position, 100);
        EXPECT_FLOAT_EQ(bar->GetFraction(), fraction);
    }
    // As the long work's progress: steps out of a total.
    trv::GetProgress().SetPosition(3, 4);
    // 3 of 4 steps is 0.75, reached through the global progress object, which is this dialog while
    // it exists.
    EXPECT_FLOAT_EQ(bar->GetFraction(), 0.75f);
}

} // namespace
