// The running program's resources command opens the resource options over the searching plan; a
// driving rule changed there reaches the parameters and their file, and the search is held
// while it changes. The program started with windows does the same on its new plan.

#include "BatchCompany.h"
#include "KLV/CriticalSection.h"
#include "RunningFrameTest.h"
#include "app/DlgStarting.h"
#include "app/QtStartupUi.h"
#include "app/TrevantorApp.h"
#include "dialogs/DlgResourcesOptionsDriving.h"
#include "dialogs/DlgResourcesOptionsTab.h"
#include "params/ParameterFiles.h"
#include "params/Parameters.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QTimeEdit>
#include <QTimer>

namespace {

constexpr unsigned kResourcesOptionsCommand = 32962;

// In the open resource options: the rest time set to `rest`, then OK.
bool StoreRestTimeInResourceOptions(const QTime& rest)
{
    auto* dialog = qobject_cast<CDlgResourcesOptionsTab*>(QApplication::activeModalWidget());
    if (dialog == nullptr)
        return false;
    auto* edit = qobject_cast<QTimeEdit*>(
        dialog->GetPage(1)->GetDlgItem(CDlgResourcesOptionsDriving::kRestTimeId));
    if (edit != nullptr)
        edit->setTime(rest);
    dialog->OnOK();
    if (dialog->isVisible())
        dialog->OnCancel();
    return true;
}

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
        sectionsAtOk = trv::GetStepCriticalSection().GetSections();
        StoreRestTimeInResourceOptions(QTime(0, 35));
    });
    ASSERT_TRUE(document->OnCmdMsg(kResourcesOptionsCommand));

    EXPECT_EQ(pages, 2);
    EXPECT_EQ(sectionsAtOk, 0);
    EXPECT_EQ(trv::GetStepCriticalSection().GetSections(), 0);
    EXPECT_EQ(UserParameters().MinutesToRest, 35);
    CUserParameters reloaded;
    reloaded.LoadDrivingRest(ParamsFilePath);
    EXPECT_EQ(reloaded.MinutesToRest, 35);
}

using ResourcesOptionsProgramTest = BatchCompanyTest;

TEST_F(ResourcesOptionsProgramTest, TheStartedProgramStoresARestTimeInItsParametersFile)
{
    CTrevantorApp app;
    QtStartupUi ui(app);
    bool stored = false;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* starting = dynamic_cast<CDlgStarting*>(QApplication::activeModalWidget()))
            starting->OnCancel();
        else if (!stored)
            stored = StoreRestTimeInResourceOptions(QTime(0, 50));
    });
    answer.start(20);
    ASSERT_TRUE(app.InitInstance({}, ui));

    ASSERT_TRUE(app.Document()->OnCmdMsg(kResourcesOptionsCommand));

    EXPECT_TRUE(stored);
    EXPECT_EQ(UserParameters().MinutesToRest, 50);
    // The parameters file of the program folder the new plan started on.
    EXPECT_EQ(ParamsFilePath, program.File("Params.ini"));
    CUserParameters reloaded;
    reloaded.LoadDrivingRest(ParamsFilePath);
    EXPECT_EQ(reloaded.MinutesToRest, 50);
    answer.stop();
    if (auto* window = dynamic_cast<QMainWindow*>(app.Frame()))
        window->close();
    app.ExitInstance();
}

} // namespace
