// The program's planning parameters dialog, offscreen: the document's parameters command opens
// it over the company, and Cancel leaves the parameters file and Config.ini as they were.

#include "BatchCompany.h"
#include "QtTestApplication.h"
#include "app/MainFrm.h"
#include "app/QtStartupUi.h"
#include "app/TrevantorApp.h"
#include "controls/Tab.h"
#include "dialogs/DlgParametersTab.h"
#include "params/ParameterFiles.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <string>

namespace {

// Creates the Qt application before the first test runs, since no widget can be built without one.
class ParametersWindowEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override { trv::test::EnsureApplication(); }
};
// The variable exists for its initialiser, which registers the environment during static
// initialisation, before the tests are started. GoogleTest takes ownership of the object, so it is
// not deleted here.
const auto* const parametersWindowWidgets =
    ::testing::AddGlobalTestEnvironment(new ParametersWindowEnvironment);

using ParametersWindowTest = BatchCompanyTest;

TEST_F(ParametersWindowTest, TheParametersCommandOpensTheDialogAndCancelWritesNothing)
{
    SetKey("Empresa.ini", "AliasEmpresa", "Distribuciones Meseta", "ACME");
    CTrevantorApp app;
    QtStartupUi ui(app);
    std::string firstPage;
    QTimer closeModal;
    // The timer repeats because modal dialogs block the test's own code, during start-up as well
    // as in the command. It rejects each one it finds and, for the parameters dialog, first notes
    // the class of page 0. That name is what later proves that the command opened the right
    // dialog.
    QObject::connect(&closeModal, &QTimer::timeout, [&firstPage] {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (auto* parameters = qobject_cast<CdlgParametersTab*>(modal))
            firstPage = parameters->GetPage(0)->metaObject()->className();
        if (modal)
            modal->reject();
    });
    closeModal.start(20);
    ASSERT_TRUE(app.InitInstance({}, ui));
    auto* frame = dynamic_cast<CMainFrame*>(app.Frame());
    ASSERT_NE(frame, nullptr);
    // Both files are read after start-up, so anything InitInstance() writes is not mistaken for a
    // change made by the cancelled dialog.
    const std::string params = trv::test::ReadFileBytes(ParamsFilePath);
    const std::string config = trv::test::ReadFileBytes(SchedulerIniFilePath);

    constexpr unsigned kParametersCommand = 32811;
    ASSERT_TRUE(app.Document()->OnCmdMsg(kParametersCommand));
    EXPECT_EQ(firstPage, "CDlgUserParameters");
    EXPECT_EQ(trv::test::ReadFileBytes(ParamsFilePath), params);
    EXPECT_EQ(trv::test::ReadFileBytes(SchedulerIniFilePath), config);

    closeModal.stop();
    frame->close();
    app.ExitInstance();
}

} // namespace
