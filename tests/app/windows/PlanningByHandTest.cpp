// A planner's first steps in the program started with windows, offscreen, on a cut of the sample
// company: the starting dialog's new plan runs the wizard, whose pages set the planning day and
// import and show the orders and the pairs; the status bar says how many were read; New and the
// close then ask to save the imported plan, and Cancel keeps it.

#include "BatchCompany.h"
#include "QtTestApplication.h"
#include "ShippedDictionaries.h"
#include "app/DlgStarting.h"
#include "app/DlgWizard.h"
#include "app/MainFrm.h"
#include "app/QtStartupUi.h"
#include "app/RibbonBar.h"
#include "app/TrevantorApp.h"
#include "app/WizardPages.h"
#include "dialogs/DlgGrid.h"
#include "dialogs/DlgUserFilter.h"
#include "model/Orders.h"
#include "params/ParameterFiles.h"
#include "platform/Profile.h"
#include "platform/UserPrompt.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <string>
#include <vector>

namespace {

class PlanningWidgetsEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override { trv::test::EnsureApplication(); }
};
const auto* const planningWidgets =
    ::testing::AddGlobalTestEnvironment(new PlanningWidgetsEnvironment);

// Answers the modal windows of the start as a planner would: a new plan, the first of March for
// three days, Next once a grid page shows its rows, Finish without launching the search.
class StartDriver
{
  public:
    explicit StartDriver(CTrevantorApp& app) : m_app(app)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Step(); });
        m_timer.start(20);
    }

    std::vector<std::string> pages;
    std::vector<int> rows;
    std::vector<std::string> statusTexts;
    std::vector<std::string> loadButtons;
    std::vector<std::string> messages;
    // Answers a filter window of the imports; each one shown is counted.
    std::function<void(DlgUserFilter&)> filter;
    int filterWindows = 0;

  private:
    // A page that never gets ready ends the wizard rather than the test's time.
    static constexpr int kMostTicks = 1500;

    void Step()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* starting = dynamic_cast<CDlgStarting*>(modal)) {
            starting->OnOK();
        } else if (auto* window = dynamic_cast<DlgUserFilter*>(modal)) {
            ++filterWindows;
            // Unless told otherwise, OK with no filter chosen: every record.
            if (filter)
                filter(*window);
            else
                window->OnOK();
        } else if (auto* wizard = dynamic_cast<CDlgWizard*>(modal)) {
            StepWizard(*wizard);
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            messages.push_back(box->text().toStdString());
            box->accept();
        }
    }

    void StepWizard(CDlgWizard& wizard)
    {
        const int step = wizard.GetCurrentStep();
        CGeneralDlg* page = wizard.GetPage(step);
        auto* next = qobject_cast<QPushButton*>(wizard.GetDlgItem(CDlgWizard::kNextId));
        if (++m_ticks > kMostTicks) {
            auto* grid = dynamic_cast<CDlgGrid*>(page);
            messages.push_back("stuck on step " + std::to_string(step) + " with " +
                               std::to_string(grid ? grid->GetItemCount() : -1) + " rows");
            wizard.OnCancel();
            return;
        }
        if (auto* date = dynamic_cast<CWizardDatePage*>(page)) {
            qobject_cast<QCalendarWidget*>(date->GetDlgItem(CWizardDatePage::kCalendarId))
                ->setSelectedDate(QDate(2027, 3, 1));
            qobject_cast<QLineEdit*>(date->GetDlgItem(CWizardDatePage::kDaysId))->setText("3");
            pages.push_back("date");
        } else if (auto* grid = dynamic_cast<CDlgGrid*>(page)) {
            // The page imports once it shows: Next when its rows are there.
            if (grid->GetItemCount() == 0 || !next->isEnabled())
                return;
            pages.push_back("grid");
            rows.push_back(grid->GetItemCount());
            loadButtons.push_back(
                qobject_cast<QAbstractButton*>(grid->GetDlgItem(CDlgGrid::kLoadId))
                    ->text()
                    .toStdString());
            auto* frame = dynamic_cast<CMainFrame*>(m_app.Frame());
            statusTexts.push_back(frame->StatusPane(4)->text().toStdString());
        } else if (step + 1 == wizard.GetStepCount()) {
            pages.push_back("finish");
            // The search is not started here: Play has tests of its own.
            if (auto* box =
                    page->findChild<QAbstractButton*>(QString::number(CDlgWelcome::kOptionBoxId)))
                box->setChecked(false);
        } else {
            pages.push_back("welcome");
        }
        next->click();
    }

    CTrevantorApp& m_app;
    QTimer m_timer;
    int m_ticks = 0;
};

using PlanningByHandTest = BatchCompanyTest;

TEST_F(PlanningByHandTest, TheWizardImportsAndShowsThePlanAndClosingAsksToSaveIt)
{
    // The installation's company is the cut one.
    SetKey("Empresa.ini", "AliasEmpresa", "Distribuciones Meseta", "ACME");
    CTrevantorApp app;
    {
        QtStartupUi ui(app);
        StartDriver driver(app);
        ASSERT_TRUE(app.InitInstance({}, ui));
        EXPECT_EQ(driver.pages,
                  (std::vector<std::string>{"welcome", "date", "grid", "grid", "finish"}));
        // The sample's saved order filters are offered once, by the orders' import.
        EXPECT_EQ(driver.filterWindows, 1);
        // The cut company's import lists the records it refuses; no page may hang.
        for (const std::string& text : driver.messages)
            EXPECT_EQ(text.find("stuck"), std::string::npos) << text;

        // The pages showed what the plan now holds, and the status bar what each import read.
        const int orders = ModelContext().orders.GetSize();
        const int pairs = Resources().pairs.GetSize();
        EXPECT_GT(orders, 0);
        EXPECT_GT(pairs, 0);
        EXPECT_EQ(driver.rows, (std::vector<int>{orders, pairs}));
        ASSERT_EQ(driver.statusTexts.size(), 2u);
        EXPECT_EQ(driver.statusTexts[0], TranslateFormat("OrdersRead", orders));
        EXPECT_EQ(driver.statusTexts[1], TranslateFormat("ResourcesRead", pairs));
        EXPECT_EQ(driver.loadButtons, (std::vector<std::string>{"Load...", "Load..."}));
        EXPECT_DOUBLE_EQ(ModelContext().planningDate.GetValue(), 46447.0);
        EXPECT_EQ(ModelContext().planningPeriod, 3);
        // The page keeps the days in the parameters file, as the planning date's dialog does.
        EXPECT_EQ(trv::GetProfileInt("Parameters", "AvailableDays", 0, ParamsFilePath), 3);

        // New, then closing: each asks to save the imported plan; Cancel keeps it and the
        // window, No lets the window go.
        auto* frame = dynamic_cast<CMainFrame*>(app.Frame());
        ASSERT_NE(frame, nullptr);
        trv::RecordingUserPrompt prompt;
        prompt.questionAnswers = {trv::PromptAnswer::Cancel, trv::PromptAnswer::Cancel,
                                  trv::PromptAnswer::No};
        frame->Ribbon()->ActionsOf(57600).front()->trigger();
        EXPECT_FALSE(frame->close());
        EXPECT_TRUE(frame->isVisible());
        EXPECT_EQ(ModelContext().orders.GetSize(), orders);
        EXPECT_EQ(Resources().pairs.GetSize(), pairs);
        EXPECT_TRUE(frame->close());
        ASSERT_EQ(prompt.calls.size(), 3u);
        for (const auto& call : prompt.calls)
            EXPECT_EQ(call.key, "SaveChangesQuestion");
        app.ExitInstance();
    }
    EXPECT_TRUE(
        trv::test::KeysMissingFromShippedDictionaries({"OrdersRead", "ResourcesRead"}).empty());
}

// The company's orders carry a field set: the import asks through the window "SimpleFilter"
// chooses and reads only the records the chosen filter keeps.
class ImportFilterTest : public BatchCompanyTest
{
  protected:
    // `then` runs on the started window, before it closes.
    void ImportWithFilter(bool simple,
                          const std::function<void(CMainFrame&, StartDriver&)>& then = {})
    {
        SetKey("Empresa.ini", "AliasEmpresa", "Distribuciones Meseta", "ACME");
        SetKey("ACME/Configuration/CustomData.ini", "CUSTOMER_FILTERS_ORDERS", "ORDER_CODE",
               "TEXT");
        SetKey("ACME/Configuration/Filters.ini", "KEEP_CUSTOMER_FILTERS_ORDERS", "Second",
               "##ORDER_CODE = PED-0002");
        SetKey("ACME/Configuration/ACMEParams.ini", "Parameters", "SimpleFilter",
               simple ? "1" : "0");
        CTrevantorApp app;
        QtStartupUi ui(app);
        StartDriver driver(app);
        driver.filter = [](DlgUserFilter& window) {
            if (auto* list =
                    qobject_cast<QTreeView*>(window.GetDlgItem(CDlgSimpleFilter::kListId))) {
                // After the company's own saved filters.
                const QModelIndexList second = list->model()->match(
                    list->model()->index(0, 0), Qt::DisplayRole, "Second", 1, Qt::MatchExactly);
                ASSERT_EQ(second.size(), 1);
                Q_EMIT list->doubleClicked(second.front());
                return;
            }
            auto* fields = qobject_cast<QTreeView*>(window.GetDlgItem(DlgUserFilter::kFieldsId));
            fields->setCurrentIndex(fields->model()->index(0, 0));
            qobject_cast<QLineEdit*>(window.GetDlgItem(DlgUserFilter::kValueId))
                ->setText("PED-0002");
            for (int id : {DlgUserFilter::kConditionIds[0], DlgUserFilter::kApplyId, IDOK})
                qobject_cast<QAbstractButton*>(window.GetDlgItem(id))->click();
        };
        ASSERT_TRUE(app.InitInstance({}, ui));
        EXPECT_EQ(driver.filterWindows, 1);
        ASSERT_EQ(ModelContext().orders.GetSize(), 1);
        EXPECT_EQ(ModelContext().orders[0]->Text(ORDER_CODE), "PED-0002");
        if (then)
            then(*dynamic_cast<CMainFrame*>(app.Frame()), driver);
        // Leaving without saving the imported plan.
        trv::RecordingUserPrompt prompt;
        prompt.questionAnswers = {trv::PromptAnswer::No};
        if (QWidget* frame = dynamic_cast<QWidget*>(app.Frame()))
            frame->close();
        app.ExitInstance();
    }

    trv::test::EnvironmentOverride temporary{"TMPDIR", program.File("tmp")};
};

TEST_F(ImportFilterTest, TheUserFilterWindowChoosesTheOrdersRead)
{
    ImportWithFilter(false);
}

TEST_F(ImportFilterTest, TheSimpleFilterWindowChoosesTheOrdersRead)
{
    ImportWithFilter(true);
}

// A replacing import whose filter window is cancelled reads nothing and keeps the plan's orders.
TEST_F(ImportFilterTest, CancellingTheFilterWindowEndsTheImportKeepingTheOrders)
{
    ImportWithFilter(false, [](CMainFrame& frame, StartDriver& driver) {
        driver.filter = [](DlgUserFilter& window) {
            qobject_cast<QAbstractButton*>(window.GetDlgItem(IDCANCEL))->click();
        };
        // Yes to replacing the orders the plan holds.
        trv::RecordingUserPrompt prompt;
        prompt.questionAnswers = {trv::PromptAnswer::Yes};
        constexpr unsigned kImportOrdersWithoutDate = 33043;
        frame.PostCommand(kImportOrdersWithoutDate);
        ASSERT_TRUE(QTest::qWaitFor([&] { return driver.filterWindows == 2; }, 30000));
        ASSERT_TRUE(
            QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 30000));
        QTest::qWait(200);
        ASSERT_EQ(ModelContext().orders.GetSize(), 1);
        EXPECT_EQ(ModelContext().orders[0]->Text(ORDER_CODE), "PED-0002");
        ASSERT_EQ(prompt.calls.size(), 1u);
        EXPECT_EQ(prompt.calls[0].key, "InfoAlreadyOrders");
    });
}

} // namespace
