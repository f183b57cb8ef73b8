// The program's own route dialog, offscreen: its third page is the road-speed page, and a route
// press stores the speeds typed there before the route is calculated.

#include "BatchCompany.h"
#include "QtTestApplication.h"
#include "app/DlgStarting.h"
#include "app/MainFrm.h"
#include "app/QtStartupUi.h"
#include "app/RoutingWindows.h"
#include "app/TrevantorApp.h"
#include "controls/FormatEdit.h"
#include "controls/GeneralListCtrl.h"
#include "dialogs/DlgRoutingModeMGTab.h"
#include "params/SpeedTable.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

class RoutingModeWidgetsEnvironment : public ::testing::Environment
{
  public:
    // Runs once before the first test, so the application object exists before a test builds a
    // widget.
    void SetUp() override { trv::test::EnsureApplication(); }
};
// Registered during static initialisation, ahead of the test run; googletest owns the environment,
// so nothing here deletes it.
const auto* const routingModeWidgets =
    ::testing::AddGlobalTestEnvironment(new RoutingModeWidgetsEnvironment);

using RoutingModeWindowTest = BatchCompanyTest;

TEST_F(RoutingModeWindowTest, TheRouteDialogsSpeedPageStoresBeforeTheRoute)
{
    // The alias becomes the company's folder name, which the path check at the end looks for.
    SetKey("Empresa.ini", "AliasEmpresa", "Distribuciones Meseta", "ACME");
    CTrevantorApp app;
    QtStartupUi ui(app);
    // The starting dialog opens nothing; a message of the route (no road data) is closed.
    QTimer closeModal;
    // A modal dialog runs its own event loop, where this timer still fires; without it the call
    // that opened the dialog would never return.
    QObject::connect(&closeModal, &QTimer::timeout, [] {
        if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            modal->reject();
    });
    closeModal.start(20);
    ASSERT_TRUE(app.InitInstance({}, ui));
    auto* frame = dynamic_cast<CMainFrame*>(app.Frame());
    ASSERT_NE(frame, nullptr);

    constexpr unsigned kRouteCommand = 33071;
    ASSERT_TRUE(app.Document()->OnCmdMsg(kRouteCommand));
    CDlgRoutingTabMapGuide* dialog = frame->RoutingWindows().RouteDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->GetPageCount(), 3);
    auto* speeds = qobject_cast<CDlgRoutingModeMGTab*>(dialog->GetPage(2));
    ASSERT_NE(speeds, nullptr);
    auto* motorways =
        qobject_cast<CFormatEdit*>(speeds->GetDlgItem(CDlgRoutingModeMGTab::kSpeedIds[0]));
    ASSERT_NE(motorways, nullptr);
    motorways->setFocus();
    // With the old text selected, the first key replaces it; otherwise 81 would be added to the
    // digits already there.
    motorways->selectAll();
    QTest::keyClicks(motorways, "81");

    CGeneralListCtrl& stations = *dialog->RoutingPage()->StationsList();
    // Name, longitude and latitude, as text.
    stations.AddRow({"A", "2.100000", "41.400000"});
    stations.AddRow({"B", "2.200000", "41.500000"});
    // The click runs its handlers before it returns, so the speeds can be read back straight
    // after.
    qobject_cast<QPushButton*>(dialog->RoutingPage()->GetDlgItem(DlgRouting::kRouteId))->click();

    // Emptied so that the read below cannot be answered from cached values.
    trv::ClearProfileCache();
    TSpeedTable stored;
    ReadSpeedTable(stored);
    // Index 0 matches kSpeedIds[0], the field typed into above.
    EXPECT_EQ(stored.speeds[0], 81);
    EXPECT_NE(SpeedTableFilePath.find("ACME/Configuration/"), std::string::npos)
        << SpeedTableFilePath;

    closeModal.stop();
    frame->close();
    app.ExitInstance();
}

} // namespace
