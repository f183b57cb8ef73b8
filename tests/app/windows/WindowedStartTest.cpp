// The start with windows, offscreen: the splash while the start-up runs, then the main window
// maximised; the Qt prompt answers the messages of the code below meanwhile.

#include "BatchCompany.h"
#include "EmbeddedZonesTable.h"
#include "QtTestApplication.h"
#include "app/DlgStarting.h"
#include "app/MainFrm.h"
#include "app/QtStartupUi.h"
#include "app/RibbonBar.h"
#include "app/TrevantorApp.h"
#include "controls/GeneralListCtrl.h"
#include "dialogs/DlgZonaCondicionante.h"
#include "dialogs/SplashScreenEx.h"
#include "document/BatchRun.h"
#include "model/ModelContext.h"
#include "platform/Profile.h"
#include "platform/UserPrompt.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTimer>

namespace {

// The widgets' application before any fixture makes a core one.
class WidgetsEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override { trv::test::EnsureApplication(); }
};
const auto* const widgets = ::testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

// Reads the splash's lines when the version is written, the last of its first texts.
class WatchedUi : public QtStartupUi
{
  public:
    using QtStartupUi::QtStartupUi;

    void SetSplashText(int line, const std::string& text) override
    {
        QtStartupUi::SetSplashText(line, text);
        if (line != 2 || Splash() == nullptr)
            return;
        visible = Splash()->isVisible();
        size = Splash()->size();
        for (int index = 0; index < 3; ++index)
            shown[index] = Splash()->LineText(index).toStdString();
    }

    bool visible = false;
    QSize size;
    std::string shown[3];
};

using WindowedStartTest = BatchCompanyTest;

TEST_F(WindowedStartTest, ShowsTheSplashThenTheMainWindowMaximised)
{
    const std::string alias = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
    SetKey("Empresa.ini", "AliasEmpresa", "Distribuciones Meseta", alias);
    WriteCompany(alias);
    CTrevantorApp app;
    {
        WatchedUi ui(app);
        EXPECT_NE(dynamic_cast<QtUserPrompt*>(&trv::GetUserPrompt()), nullptr);
        // The starting dialog comes after the splash; leaving it opens nothing.
        bool startingShown = false;
        QTimer leave;
        QObject::connect(&leave, &QTimer::timeout, [&] {
            if (auto* dialog = dynamic_cast<CDlgStarting*>(QApplication::activeModalWidget())) {
                startingShown = true;
                dialog->OnCancel();
            }
        });
        leave.start(20);
        ASSERT_TRUE(app.InitInstance({}, ui));
        EXPECT_TRUE(startingShown);
        EXPECT_TRUE(ui.visible);
        // The program's own picture, shipped in the program folder.
        EXPECT_EQ(ui.size, QSize(443, 320));
        EXPECT_EQ(ui.shown[0], "Initialising...");
        EXPECT_EQ(ui.shown[1], alias.substr(0, 27));
        EXPECT_EQ(ui.shown[2], app.GetExeVersion());
        EXPECT_EQ(ui.Splash(), nullptr);

        auto* window = dynamic_cast<QMainWindow*>(app.Frame());
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isMaximized());
        // The new plan's title, then the application's name.
        EXPECT_EQ(window->windowTitle().toStdString(),
                  app.Document()->GetTitle() + " - " + app.ApplicationName());
        window->close();
        app.ExitInstance();
    }
    EXPECT_EQ(dynamic_cast<QtUserPrompt*>(&trv::GetUserPrompt()), nullptr);
    EXPECT_TRUE(ClosedCleanly());
}

// The start-up's own new plan counts as the first New: the starting dialog shows once at the
// start and again when the planner asks for a new plan from the menu.
TEST_F(WindowedStartTest, TheStartingDialogShowsAtTheStartAndAgainForANewPlan)
{
    SetKey("Empresa.ini", "AliasEmpresa", "Distribuciones Meseta", "ACME");
    CTrevantorApp app;
    {
        QtStartupUi ui(app);
        int shown = 0;
        QTimer leave;
        QObject::connect(&leave, &QTimer::timeout, [&shown] {
            if (auto* dialog = dynamic_cast<CDlgStarting*>(QApplication::activeModalWidget())) {
                ++shown;
                dialog->OnCancel();
            }
        });
        leave.start(20);
        ASSERT_TRUE(app.InitInstance({}, ui));
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(app.NewPlanSeen, 0);

        auto* frame = dynamic_cast<CMainFrame*>(app.Frame());
        ASSERT_NE(frame, nullptr);
        frame->showNormal();
        const std::vector<QAction*> newPlan = frame->Ribbon()->ActionsOf(57600);
        ASSERT_FALSE(newPlan.empty());
        newPlan.front()->trigger();
        EXPECT_EQ(shown, 2);
        EXPECT_EQ(app.NewPlanSeen, 1);
        EXPECT_TRUE(frame->isMaximized());
        frame->close();
        app.ExitInstance();
    }
    EXPECT_TRUE(ClosedCleanly());
}

// With a display a batch run has its window, and still ends as one without: the plan saved,
// the summary printed, the batch's exit code.
TEST_F(WindowedStartTest, ABatchRunWithADisplayEndsAsOneWithout)
{
    std::string printed;
    EXPECT_EQ(RunProgram("QT_QPA_PLATFORM=offscreen", "/BATCH /ACME / / /G3 /Morning.opt", printed),
              0)
        << printed;
    EXPECT_TRUE(std::filesystem::is_regular_file(program.Path() / "Morning.opt"));
    EXPECT_THAT(printed, ::testing::HasSubstr(", 3 generations\n"));
    EXPECT_TRUE(ClosedCleanly());
    // A company without its folder stops the start.
    EXPECT_EQ(RunProgram("QT_QPA_PLATFORM=offscreen", "/BATCH /NOBODY", printed),
              kBatchExitUnknownCompany);
}

// The company's embedded database from its script, holding one zone of the company in use
// (whichever of its names the table is filtered by), and the program pointed at it. False
// without the SQLite ODBC driver and sqlite3 (tools/install-deps.sh installs them).
class CompanyZonesStartTest : public BatchCompanyTest
{
  protected:
    bool WriteCompanyZones(const std::string& database) const;
};

bool CompanyZonesStartTest::WriteCompanyZones(const std::string& database) const
{
    const std::string driver = trv::test::SqliteOdbcDriver();
    if (driver.empty() || std::system("/usr/bin/sqlite3 -version > /dev/null 2>&1") != 0)
        return false;
    const std::string script = (Repository() / "samples" / "Demo" / "Database.sql").string();
    EXPECT_EQ(std::system(("/usr/bin/sqlite3 '" + database + "' < '" + script + "'").c_str()), 0);
    for (const char* company : {"ACME", "Distribuciones Meseta"})
        trv::test::RunSqlite(database, std::string("INSERT INTO ZonasCondicionantes (COORDLON, "
                                                   "COORDLAT, NOMBRE_CONDICIONANTE, RADIO, "
                                                   "CLIENTE) VALUES (-3.7, 40.4, 'CRANE', 1.5, '") +
                                           company + "')");
    trv::WriteProfileString("DEFAULT", "CONNECTION_STRING",
                            "Driver=" + driver + ";Database=" + database, program.File("Data.ini"));
    trv::WriteProfileString("AliasEmpresa", "Distribuciones Meseta", "ACME",
                            program.File("Empresa.ini"));
    trv::ClearProfileCache();
    return true;
}

// The zones the company keeps in its embedded database are read at start-up and listed in the
// main window's zones window; the program itself runs a plan with them.
TEST_F(CompanyZonesStartTest, TheCompanysZonesAreListedOnceTheWindowShows)
{
    if (!WriteCompanyZones(program.File("Company.db")))
        GTEST_SKIP() << "the SQLite ODBC driver and sqlite3 come with tools/install-deps.sh";
    CTrevantorApp app;
    {
        QtStartupUi ui(app);
        QTimer leave;
        QObject::connect(&leave, &QTimer::timeout, [] {
            if (auto* dialog = dynamic_cast<CDlgStarting*>(QApplication::activeModalWidget()))
                dialog->OnCancel();
        });
        leave.start(20);
        ASSERT_TRUE(app.InitInstance({}, ui));
        auto* frame = dynamic_cast<CMainFrame*>(app.Frame());
        ASSERT_NE(frame, nullptr);
        ASSERT_EQ(ModelContext().zones.GetCount(), 1);
        EXPECT_EQ(ModelContext().zones.GetZone(0).requirementName, "CRANE");
        CDlgZonaCondicionante* zones = frame->RuleWindows().ZonesWindow();
        ASSERT_NE(zones, nullptr);
        EXPECT_EQ(zones->ZonesList()->GetItemCount(), 1);
        frame->close();
        app.ExitInstance();
    }
    // The program itself, this process's instance gone.
    Reset();
    std::string printed;
    EXPECT_EQ(RunProgram("QT_QPA_PLATFORM=offscreen", "/BATCH /ACME / / /G3 /Zones.opt", printed),
              0)
        << printed;
    EXPECT_TRUE(std::filesystem::is_regular_file(program.Path() / "Zones.opt"));
}

} // namespace
