// The insertion's progress window driven by a real cheapest insertion on a team of four threads:
// its counts and time bar, its "EndProcess" box and Cancel, and updates that wait for the GUI
// thread when the insertion runs on another one.

#include "OptimiserFixture.h"
#include "ViewsFixture.h"
#include "controls/ColorProgressBar.h"
#include "optimiser/CheapestInsertion.h"
#include "optimiser/TrevantorEngine.h"
#include "optimiser/TrevantorGen.h"
#include "params/Parameters.h"
#include "views/CheapestProgressDialog.h"
#include "views/PlanDialogForms.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

namespace {

using ProgressDialog = CheapestProgressDialog;

// The installed progress of the insertion: each position it is told, with what the window
// shows at that moment; `onPosition` acts as the planner would between two orders.
class CWatchingProgress : public trv::Progress
{
  public:
    explicit CWatchingProgress(ProgressDialog& dialog) : m_dialog(dialog) {}
    void SetPosition(long long position, long long /*total*/) override
    {
        positions.push_back(static_cast<int>(position));
        if (auto* label =
                m_dialog.findChild<QLabel*>(QString::number(ProgressDialog::kOrdersTextId)))
            shown.push_back(label->text().toStdString());
        visible.push_back(m_dialog.isVisible());
        if (onPosition)
            onPosition(static_cast<int>(position));
    }

    std::vector<int> positions;
    std::vector<std::string> shown;
    std::vector<bool> visible;
    std::function<void(int)> onPosition;

  private:
    ProgressDialog& m_dialog;
};

class InsertionProgressTest : public ViewsTest
{
  protected:
    void SetUp() override
    {
        ViewsTest::SetUp();
        RegisterPlanDialogForms();
        SetTexts({{"AlreadyInsertedOrders", "%d/%d"}, {"MaximumAllowedTime", "%d of %d s"}});
        fixture.BuildRandom(kOrders, 5); // 3 pairs
        TParametrosPoblacion block;
        block.populationSize = 6;
        block.survivors = 3;
        block.randomFirstGene = 1;
        block.workerThreadPriority = 0;
        engine = MakePlanningEngine(4, block);
        ASSERT_EQ(engine->GetTeam().GetSize(), 4);
        previous = InstallCheapestObserver(&dialog);
    }
    void TearDown() override
    {
        InstallCheapestObserver(previous);
        engine.reset();
        ViewsTest::TearDown();
    }

    CTrevantorGen& Gene()
    {
        return static_cast<CTrevantorGen&>(*engine->GetCurrentPopulation()->GetGen(0));
    }

    // Inserts every order on the engine's team, with the window's clock.
    void Insert(trv::Progress& progress, CDlgCheapest::TClock clock)
    {
        std::vector<int> list(kOrders);
        std::iota(list.begin(), list.end(), 0);
        CDlgCheapest window(progress, std::move(clock));
        CCheapestInsertion(Gene()).CheapestInsertionWithSortList(list, window);
    }

    QLabel* Label(int id) { return dialog.findChild<QLabel*>(QString::number(id)); }

    static constexpr int kOrders = 12;
    COptimiserFixture fixture;
    std::unique_ptr<CTrevantorEngine> engine;
    ProgressDialog dialog;
    ICheapestObserver* previous = nullptr;
};

TEST_F(InsertionProgressTest, CountsEveryOrderWhileShownAndHidesAtTheEnd)
{
    CWatchingProgress progress(dialog);
    Insert(progress, [] { return 0.0; });
    std::vector<std::string> expected;
    for (int placed = 1; placed <= kOrders; ++placed)
        expected.push_back(std::to_string(placed) + "/" + std::to_string(kOrders));
    // The first position (0) is told when the list starts, before any order is shown.
    ASSERT_EQ(progress.shown.size(), expected.size() + 1);
    EXPECT_EQ(std::vector<std::string>(progress.shown.begin() + 1, progress.shown.end()), expected);
    EXPECT_TRUE(progress.visible.front());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FLOAT_EQ(dialog.OrdersBar()->GetFraction(), 1.0f);
    EXPECT_EQ(Label(ProgressDialog::kTimeTextId)->text().toStdString(),
              "1 of " + std::to_string(UserParameters().CheapestTime) + " s");
}

// An insertion on another thread only queues: while the GUI thread is busy nothing of the
// window exists, and its events then show the last count.
TEST_F(InsertionProgressTest, AnotherThreadsInsertionWaitsForTheGuiThread)
{
    trv::Progress silent;
    std::thread worker([&] { Insert(silent, [] { return 0.0; }); });
    worker.join();
    EXPECT_FALSE(dialog.IsInitialised());
    EXPECT_EQ(Label(ProgressDialog::kOrdersTextId), nullptr);
    QCoreApplication::processEvents();
    ASSERT_TRUE(dialog.IsInitialised());
    EXPECT_EQ(Label(ProgressDialog::kOrdersTextId)->text().toStdString(), "12/12");
    EXPECT_FALSE(dialog.isVisible());
}

// The time bar spans 300 s whatever "CheapestTime" is: full after 299 s, half after 149 s.
TEST_F(InsertionProgressTest, TheTimeBarIsFullAfter299SecondsWhateverTheLimit)
{
    trv::Progress silent;
    for (int limit : {10, 60, 600}) {
        SCOPED_TRACE(limit);
        double now = 0;
        CDlgCheapest window(silent, [&now] { return now; });
        window.InitProgress(4, limit);
        now = 149.5;
        window.UpdateProgress(1);
        EXPECT_FLOAT_EQ(dialog.TimeBar()->GetFraction(), 0.5f);
        now = 299.2;
        window.UpdateProgress(2);
        EXPECT_FLOAT_EQ(dialog.TimeBar()->GetFraction(), 1.0f);
        EXPECT_EQ(Label(ProgressDialog::kTimeTextId)->text().toStdString(),
                  "300 of " + std::to_string(limit) + " s");
        now = 1000;
        window.UpdateProgress(3);
        EXPECT_FLOAT_EQ(dialog.TimeBar()->GetFraction(), 1.0f);
        EXPECT_FLOAT_EQ(dialog.OrdersBar()->GetFraction(), 0.75f);
    }
}

TEST_F(InsertionProgressTest, NoOrdersShowAFullBar)
{
    trv::Progress silent;
    CDlgCheapest window(silent, [] { return 0.0; });
    window.InitProgress(0, 60);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FLOAT_EQ(dialog.OrdersBar()->GetFraction(), 1.0f);
    EXPECT_FLOAT_EQ(dialog.TimeBar()->GetFraction(), 0.0f);
}

// The planner's box and Cancel, clicked while the insertion runs: past "CheapestTime" the
// insertion stops at its first check unless the box is ticked; Cancel stops it at the next
// check and the window goes; the next insertion starts with neither.
TEST_F(InsertionProgressTest, EndProcessAndCancelFromTheWindow)
{
    struct TCase
    {
        const char* name;
        bool pastTheTime;
        bool tick;       // "EndProcess" ticked when the list starts
        int cancelAfter; // orders placed when Cancel is clicked; -1 never
        int lastPlaced;
    };
    UserParameters().CheapestTime = 60;
    for (const TCase& c : {TCase{"past the time", true, false, -1, 0},
                           TCase{"past the time, ticked", true, true, -1, kOrders},
                           TCase{"cancelled", false, false, 2, 2},
                           TCase{"after a cancel", false, false, -1, kOrders}}) {
        SCOPED_TRACE(c.name);
        CWatchingProgress progress(dialog);
        progress.onPosition = [&](int placed) {
            if (placed == 0 && c.tick)
                dialog.findChild<QCheckBox*>(QString::number(ProgressDialog::kEndProcessId))
                    ->click();
            if (placed == c.cancelAfter)
                dialog.findChild<QPushButton*>(QString::number(IDCANCEL))->click();
        };
        double now = 0;
        Insert(progress, [&] {
            const double reading = now;
            if (c.pastTheTime)
                now += 100;
            return reading;
        });
        EXPECT_EQ(progress.positions.back(), c.lastPlaced);
        EXPECT_FALSE(dialog.isVisible());
    }
}

} // namespace
