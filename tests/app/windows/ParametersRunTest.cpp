// The parameters command during a run, through the main frame: the dialog lives with the
// search's step lock held once, a switch of the horizon at OK brings the shown info panel up to
// date, and the lock is free again when the command returns.

#include "KLV/CriticalSection.h"
#include "RunningFrameTest.h"
#include "app/MainFrm.h"
#include "controls/Tab.h"
#include "dialogs/DlgParametersTab.h"
#include "dialogs/MultiDayParams.h"
#include "params/Parameters.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>

namespace {

class ParametersRunTest : public RunningFrameTest
{
};

TEST_F(ParametersRunTest, TheDialogHoldsTheStepLockForItsWholeModalLife)
{
    ASSERT_TRUE(document->IsRunning());
    frame->ShowInfoPane(true);
    UserParameters().SchedulingTime = 0;
    int sectionsInside = -1;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&answer, &sectionsInside] {
        auto* dialog = qobject_cast<CdlgParametersTab*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        answer.stop();
        sectionsInside = trv::GetStepCriticalSection().GetSections();
        CTab* horizon = dialog->GetPage(2);
        if (auto* multiDay =
                qobject_cast<QAbstractButton*>(horizon->GetDlgItem(CMultiDayParams::kMultiDayId)))
            multiDay->click();
        dialog->OnOK();
    });
    answer.start(10);
    constexpr unsigned kParametersCommand = 32811;
    ASSERT_TRUE(document->OnCmdMsg(kParametersCommand));
    EXPECT_EQ(sectionsInside, 1);
    EXPECT_EQ(trv::GetStepCriticalSection().GetSections(), 0);
    EXPECT_EQ(UserParameters().SchedulingTime, 1);
}

} // namespace
