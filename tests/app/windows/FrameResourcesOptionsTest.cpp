// The running program's resources command opens the resource options over the searching plan; a
// driving rule changed there reaches the parameters and their file, and the search is held
// while it changes.

#include "KLV/CriticalSection.h"
#include "RunningFrameTest.h"
#include "dialogs/DlgResourcesOptionsDriving.h"
#include "dialogs/DlgResourcesOptionsTab.h"
#include "params/ParameterFiles.h"
#include "params/Parameters.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimeEdit>
#include <QTimer>

namespace {

using FrameResourcesOptionsTest = RunningFrameTest;

TEST_F(FrameResourcesOptionsTest, TheCommandOpensTheOptionsAndARestTimeIsStored)
{
    ASSERT_NE(document->Engine(), nullptr);
    folder.Write("Params.ini", "[Parameters]\nMinutesToRest=45\n");
    ParamsFilePath = folder.File("Params.ini");
    trv::ClearProfileCache();
    UserParameters().MinutesToRest = 45;
    int pages = 0;
    int sectionsAtOk = -1;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CDlgResourcesOptionsTab*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        pages = dialog->GetPageCount();
        auto* rest = qobject_cast<QTimeEdit*>(
            dialog->GetPage(1)->GetDlgItem(CDlgResourcesOptionsDriving::kRestTimeId));
        ASSERT_NE(rest, nullptr);
        rest->setTime(QTime(0, 35));
        sectionsAtOk = trv::GetStepCriticalSection().GetSections();
        dialog->OnOK();
        if (dialog->isVisible())
            dialog->OnCancel();
    });
    constexpr unsigned kResourcesOptionsCommand = 32962;
    ASSERT_TRUE(document->OnCmdMsg(kResourcesOptionsCommand));

    EXPECT_EQ(pages, 2);
    EXPECT_EQ(sectionsAtOk, 0);
    EXPECT_EQ(trv::GetStepCriticalSection().GetSections(), 0);
    EXPECT_EQ(UserParameters().MinutesToRest, 35);
    CUserParameters reloaded;
    reloaded.LoadDrivingRest(ParamsFilePath);
    EXPECT_EQ(reloaded.MinutesToRest, 35);
}

} // namespace
