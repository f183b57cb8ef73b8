// The start with windows, offscreen: the splash while the start-up runs, then the main window
// maximised; the Qt prompt answers the messages of the code below meanwhile.

#include "BatchCompany.h"
#include "QtTestApplication.h"
#include "app/DlgStarting.h"
#include "app/QtStartupUi.h"
#include "app/TrevantorApp.h"
#include "document/BatchRun.h"
#include "platform/UserPrompt.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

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
        for (int index = 0; index < 3; ++index)
            shown[index] = Splash()
                               ->findChild<QLabel*>(QString("SplashLine%1").arg(index))
                               ->text()
                               .toStdString();
    }

    bool visible = false;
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

} // namespace
