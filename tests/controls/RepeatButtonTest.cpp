/*
 * Tests the button that repeats its command while held down. The timer handlers are called
 * directly, so no test waits for real time, and the mouse cursor is moved to put it on or off the
 * button. Each test is a table of steps that Run plays in order, checking after each step the
 * commands sent so far and which of the two timers runs.
 */
#include "controls/RepeatButton.h"

#include "ControlsFixture.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QFocusEvent>
#include <QTest>

#include <vector>

using namespace trv::test;

namespace {

constexpr unsigned kRepeatTemplate = 9201;
constexpr int kNextId = 1032;

// Stands for the owning dialog: it collects the ids of the commands that reach it and reports each
// as handled.
class RepeatHost : public CGeneralDlg
{
  public:
    RepeatHost() : CGeneralDlg(kRepeatTemplate) {}
    bool OnCommand(int id) override
    {
        commands.push_back(id);
        return true;
    }
    std::vector<int> commands;
};

enum class Step
{
    Press,
    DelayTick,
    RepeatTick,
    CursorOff,
    CursorOn,
    Release,
    FocusLost,
    Disable,
};

// The expected state after the step. The commands are a running total, not the number added by
// this step.
struct Case
{
    Step step;
    int commands;
    bool delayRunning;
    bool repeatRunning;
};

class RepeatButtonTest : public ControlsTest
{
  protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        RegisterDialogForm(kRepeatTemplate, [](QDialog& dialog) {
            dialog.resize(200, 100);
            // Inside a frame: the command still reaches the dialog.
            auto* frame = AddControl(dialog, 1810, QRect(0, 0, 200, 60), new QFrame);
            // The button's object name is its numeric id, which serves both to find it below and
            // as the command the dialog receives.
            auto* button = new CRepeatButton(frame);
            button->setObjectName(QString::number(kNextId));
            button->setGeometry(10, 10, 80, 25);
        });
        dialog.Create();
        dialog.show();
        button = dialog.findChild<CRepeatButton*>(QString::number(kNextId));
        ASSERT_NE(button, nullptr);
        // Every test starts with the cursor on the button, because ticks are judged by where the
        // cursor is.
        CursorOn();
    }

    void CursorOn() { QCursor::setPos(button->mapToGlobal(QPoint(40, 12))); }
    // The button is 80 by 25, so (40, 12) lies inside it, while (150, 80) lies outside both the
    // button and its frame.
    void CursorOff() { QCursor::setPos(button->mapToGlobal(QPoint(150, 80))); }

    // The steps build on each other, so one wrong step can fail the rows after it. The trace gives
    // the step's index in the table.
    void Run(const std::vector<Case>& cases)
    {
        for (size_t index = 0; index < cases.size(); ++index) {
            const Case& current = cases[index];
            switch (current.step) {
            case Step::Press:
                QTest::mousePress(button, Qt::LeftButton, {}, QPoint(40, 12));
                break;
            case Step::DelayTick:
                button->OnTimer(CRepeatButton::kDelayTimerId);
                break;
            case Step::RepeatTick:
                button->OnTimer(CRepeatButton::kRepeatTimerId);
                break;
            case Step::CursorOff:
                CursorOff();
                break;
            case Step::CursorOn:
                CursorOn();
                break;
            case Step::Release:
                // The release happens where the cursor is, so after CursorOff it falls outside the
                // button.
                QTest::mouseRelease(button, Qt::LeftButton, {},
                                    button->mapFromGlobal(QCursor::pos()));
                break;
            case Step::FocusLost: {
                QFocusEvent focusOut(QEvent::FocusOut);
                QApplication::sendEvent(button, &focusOut);
                break;
            }
            case Step::Disable:
                button->setEnabled(false);
                break;
            }
            SCOPED_TRACE(testing::Message() << "step " << index);
            EXPECT_EQ(dialog.commands.size(), static_cast<size_t>(current.commands));
            EXPECT_EQ(button->IsTimerRunning(CRepeatButton::kDelayTimerId), current.delayRunning);
            EXPECT_EQ(button->IsTimerRunning(CRepeatButton::kRepeatTimerId), current.repeatRunning);
        }
        // Whatever the number of commands, each must carry the button's own id.
        for (int id : dialog.commands)
            EXPECT_EQ(id, kNextId);
    }

    RepeatHost dialog;
    CRepeatButton* button = nullptr;
};

// The first tick only changes from the delay to the repeat timer; commands come with the repeat
// ticks. Off the button a tick sends nothing but the timer goes on. Three ticks on the button and
// the click on release make four.
TEST_F(RepeatButtonTest, HoldingRepeatsPausesOffTheButtonAndReleaseClicksOnce)
{
    Run({
        {Step::Press, 0, true, false},
        {Step::DelayTick, 0, false, true},
        {Step::RepeatTick, 1, false, true},
        {Step::RepeatTick, 2, false, true},
        {Step::CursorOff, 2, false, true},
        {Step::RepeatTick, 2, false, true},
        {Step::CursorOn, 2, false, true},
        {Step::RepeatTick, 3, false, true},
        {Step::Release, 4, false, false},
    });
}

// A delay tick with the cursor away leaves the delay timer running, so repeating starts only at a
// tick with the cursor back on the button. A release outside stops the timers and sends nothing.
TEST_F(RepeatButtonTest, DelayWaitsForTheCursorAndReleaseOffTheButtonIsNoClick)
{
    Run({
        {Step::Press, 0, true, false},
        {Step::CursorOff, 0, true, false},
        {Step::DelayTick, 0, true, false},
        {Step::CursorOn, 0, true, false},
        {Step::DelayTick, 0, false, true},
        {Step::CursorOff, 0, false, true},
        {Step::Release, 0, false, false},
    });
}

// Focus loss is tried while the repeat timer runs and disabling while the delay timer runs. The
// second press also shows that the button can start again after losing the focus.
TEST_F(RepeatButtonTest, FocusLossAndDisablingStopBothTimers)
{
    Run({
        {Step::Press, 0, true, false},
        {Step::DelayTick, 0, false, true},
        {Step::FocusLost, 0, false, false},
        {Step::Press, 0, true, false},
        {Step::Disable, 0, false, false},
    });
}

} // namespace
