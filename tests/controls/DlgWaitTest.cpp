/*
 * Checks that progress reported by a worker thread reaches the wait dialog's widgets only on the
 * GUI thread, and that the user's cancel travels back the other way. The fixture installs the
 * dialog as the program's progress, so workers reach it through GetProgress without knowing the
 * dialog. Reports wait until the GUI thread pumps its messages, so a test must pump before it
 * looks at the bar.
 */
#include "controls/DlgWait.h"

#include "ControlsFixture.h"
#include "controls/ColorProgressBar.h"
#include "controls/ControlsForms.h"
#include "controls/WindowUtils.h"
#include "platform/Progress.h"

#include <QPushButton>
#include <QTest>
#include <QThread>

#include <thread>
#include <vector>

namespace {

// Records on which thread each progress reached the widgets.
class RecordingWait : public CDlgWait
{
  public:
    void OnProgress(long long position) override
    {
        // Recorded before the base class acts, so the lists hold what arrived, whatever the base
        // does with it.
        threads.push_back(QThread::currentThread());
        positions.push_back(position);
        CDlgWait::OnProgress(position);
    }
    std::vector<QThread*> threads;
    std::vector<long long> positions;
};

class DlgWaitTest : public ControlsTest
{
  protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        RegisterControlsForms();
        ASSERT_TRUE(dialog.Create());
        dialog.show();
        previous = trv::InstallProgress(&dialog);
    }
    void TearDown() override
    {
        // The installed progress points at the fixture's dialog, so the former one has to return
        // before that member is destroyed.
        trv::InstallProgress(previous);
        ControlsTest::TearDown();
    }

    RecordingWait dialog;
    trv::Progress* previous = nullptr;
};

TEST_F(DlgWaitTest, AWorkerMovesTheBarThroughTheGuiThread)
{
    std::thread worker([] {
        trv::GetProgress().SetCaption("Checking nodes");
        for (int position = 1; position <= 1000; ++position)
            trv::GetProgress().SetPosition(position, 1000);
    });
    // Joining without pumping proves that the worker does not wait for the GUI thread. If it did,
    // this line would hang.
    worker.join();
    EXPECT_TRUE(dialog.positions.empty()); // nothing touched the widgets from the worker
    PumpMessages();
    ASSERT_FALSE(dialog.threads.empty());
    for (QThread* thread : dialog.threads)
        EXPECT_EQ(thread, dialog.thread());
    // Positions arrive as percentages, not as the worker's own numbers: 1000 of 1000 becomes 100.
    EXPECT_EQ(dialog.positions.back(), 100);
    EXPECT_LE(dialog.positions.size(), 101u); // one call per new percentage, 0 to 100
    EXPECT_FLOAT_EQ(dialog.GetBar()->GetFraction(), 1.0f);
    EXPECT_EQ(qobject_cast<QLabel*>(dialog.GetDlgItem(CDlgWait::kTextId))->text(),
              "Checking nodes");
}

TEST_F(DlgWaitTest, CancelReachesTheWorker)
{
    EXPECT_FALSE(trv::GetProgress().IsCancelled());
    dialog.SetCancelLocked(true); // the button still cancels
    QTest::mouseClick(qobject_cast<QPushButton*>(dialog.GetDlgItem(CDlgWait::kCancelButtonId)),
                      Qt::LeftButton);
    bool cancelled = false;
    // The flag is asked from a second thread because that is where real work polls it. The join
    // makes reading the local afterwards free of a race.
    std::thread worker([&] { cancelled = trv::GetProgress().IsCancelled(); });
    worker.join();
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(DlgWaitTest, EnterNeverClosesEscapeOnlyWhileUnlocked)
{
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    // The lock holds back Escape alone. The same key closes and cancels the dialog once the lock
    // is lifted.
    dialog.SetCancelLocked(true);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.IsRunning());
    dialog.SetCancelLocked(false);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(dialog.IsCancelled());
}

} // namespace
