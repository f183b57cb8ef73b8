#include "controls/DlgTresProgresos.h"

#include "ControlsFixture.h"
#include "controls/ColorProgressBar.h"
#include "controls/ControlsForms.h"
#include "controls/GeneralListCtrl.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

class DlgTresProgresosTest : public ControlsTest
{
  protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        SetTexts({{"ButtonClose", "Cerrar"}, {"Canceling", "Cancelando"}});
        RegisterControlsForms();
        ASSERT_TRUE(dialog.Create());
        dialog.show();
        foldedHeight = dialog.height();
    }

    QPushButton* Button(int id) { return qobject_cast<QPushButton*>(dialog.GetDlgItem(id)); }
    void Click(int id) { QTest::mouseClick(Button(id), Qt::LeftButton); }

    CDlgTresProgresos dialog;
    int foldedHeight = 0;
};

TEST_F(DlgTresProgresosTest, TasksStepTheirBars)
{
    dialog.SetBarTask1(4, "Trips");
    dialog.StepBar1("");
    EXPECT_FLOAT_EQ(dialog.GetBar(1)->GetFraction(), 0.25f);
    EXPECT_EQ(qobject_cast<QLabel*>(dialog.GetDlgItem(CDlgTresProgresos::kLabel1Id))->text(),
              "Trips");
    dialog.StepBar1("Trip 2");
    EXPECT_EQ(qobject_cast<QLabel*>(dialog.GetDlgItem(CDlgTresProgresos::kLabel1Id))->text(),
              "Trip 2");
    // A task of no steps counts one instead of dividing by zero.
    dialog.SetBarTask3(0, "Nothing");
    dialog.StepBar3("");
    EXPECT_FLOAT_EQ(dialog.GetBar(3)->GetFraction(), 1.0f);
    EXPECT_FLOAT_EQ(dialog.GetBar(2)->GetFraction(), 0.0f);
}

// Cancel before the end: WaitForClose returns at once with the log unfolded and the button
// reading Close; the toggle then folds back to the former height.
TEST_F(DlgTresProgresosTest, CancelledWorkReturnsAtOnceAndTheLogFoldsBack)
{
    EXPECT_FALSE(dialog.IsDetailsShown());
    Click(CDlgTresProgresos::kCancelButtonId);
    EXPECT_TRUE(dialog.IsCancelled());
    dialog.WaitForClose();
    EXPECT_EQ(Button(CDlgTresProgresos::kCancelButtonId)->text(), "Cerrar");
    EXPECT_TRUE(dialog.IsDetailsShown());
    EXPECT_EQ(dialog.height(), foldedHeight + 180);
    EXPECT_EQ(dialog.GetLog()->GetItemText(0, 0), "Cancelando");
    Click(CDlgTresProgresos::kDetailsButtonId);
    EXPECT_EQ(dialog.height(), foldedHeight);
}

// An unfolded log is not unfolded again; the wait ends when the button is pressed.
TEST_F(DlgTresProgresosTest, WaitForCloseWaitsForThePressWithoutFoldingTwice)
{
    Click(CDlgTresProgresos::kDetailsButtonId);
    const int unfolded = dialog.height();
    QTimer::singleShot(10, &dialog, [this] { Click(CDlgTresProgresos::kCancelButtonId); });
    dialog.WaitForClose();
    EXPECT_TRUE(dialog.IsCancelled());
    EXPECT_EQ(dialog.height(), unfolded);
}

TEST_F(DlgTresProgresosTest, EscapeIsIgnored)
{
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.IsCancelled());
}

} // namespace
