// The days-off pages over a small random plan whose search was started and paused: every change
// of a calendar and the rebuild of the calendars fed from it happen while the step lock is
// held, and the lock is free again afterwards.

#include "DocumentProcess.h"
#include "KLV/CriticalSection.h"
#include "RunFixture.h"
#include "TempFolder.h"
#include "WidgetTest.h"
#include "WindowWatch.h"
#include "controls/GeneralListCtrl.h"
#include "controls/WindowUtils.h"
#include "dialogs/CustomersTabDayOff.h"
#include "dialogs/DlgEditDate.h"
#include "dialogs/EditorForms.h"
#include "dialogs/TrucksTabDayOff.h"
#include "document/TimerService.h"
#include "document/TrevantorDoc.h"
#include "model/Orders.h"
#include "model/Resources.h"
#include "params/Parameters.h"
#include "platform/UserPrompt.h"

#include <gtest/gtest.h>

#include <QDateEdit>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Passes the step lock on to the running engine and notes what the watched calendars held at
// every entry and at every leave.
class CalendarWatchEngine : public IStepLockEngine
{
  public:
    CalendarWatchEngine(IStepLockEngine& engine, std::function<std::string()> calendars)
        : m_engine(engine), m_calendars(std::move(calendars))
    {
    }
    // The engine's lock is taken before the calendars are read, and LeaveGenerationStep reads them
    // before it gives the lock back, so both snapshots are made while the lock is held.
    void EnterGenerationStep() override
    {
        m_engine.EnterGenerationStep();
        atEntry.push_back(m_calendars());
    }
    void LeaveGenerationStep() override
    {
        atLeave.push_back(m_calendars());
        m_engine.LeaveGenerationStep();
    }
    void SetPopulationStopFlags(int value) override { m_engine.SetPopulationStopFlags(value); }
    bool EntraPausa() override { return m_engine.EntraPausa(); }
    void SalePausa(bool taken) override { m_engine.SalePausa(taken); }

    // One text for each entry and one for each leave, in order, so index k in both lists belongs
    // to the same hold as long as holds do not nest.
    std::vector<std::string> atEntry;
    std::vector<std::string> atLeave;

  private:
    // Not owned: the wrapped engine must outlive every call made through the watch. The fixture's
    // destructor takes the watch out of use before the document goes.
    IStepLockEngine& m_engine;
    std::function<std::string()> m_calendars;
};

// Writes a calendar as "description@start;" for each window in its order, so two calendars can be
// compared as strings. End dates and codes are left out, so a change to those alone would not
// show.
std::string CalendarText(const CDateTable& calendar)
{
    std::string text;
    for (const CDateWindow* window : calendar)
        text += window->description + "@" + std::to_string(window->startDate.GetValue()) + ";";
    return text;
}

class DaysOffEngineTest : public trv::test::WidgetTest
{
  protected:
    DaysOffEngineTest()
    {
        // The settings file is written before the profile cache is cleared and the plan is built,
        // so that values cached by an earlier test do not stand in for these.
        folder.Write("Config.ini",
                     "[Algoritmo Genetico]\nPoblacion=12\nCalculosPorGeneracion=6\nPrioridad=0\n");
        trv::ClearProfileCache();
        plan.BuildRandom(6, 2);
        plan.PlaceOnMap();
        UserParameters().EuclideanInEffect = 1;
        CUserParameters& parameters = UserParameters();
        parameters.SchedulingTime = 1;
        parameters.DayOff = 1;
        parameters.DayOffShow = 1;
        RegisterEditorForms();
    }
    ~DaysOffEngineTest() override
    {
        // The document's own engine is put back as the current one before the search is stopped,
        // so the shutdown does not run through the watch. The document is then destroyed here,
        // while the watch member still exists.
        trv::SetCurrentStepEngine(document ? document->Engine() : nullptr);
        if (document && document->Engine() != nullptr)
            document->StopStop();
        document.reset();
    }
    // The search started and paused; the step lock then goes through the watch.
    void StartPaused(std::function<std::string()> calendars)
    {
        document = std::make_unique<CTrevantorDoc>();
        document->SetAskUser(false);
        document->SetTimerService(std::make_unique<CManualTimerService>());
        // OnPlay serves twice: this call starts the search and the one after the 50 ms wait pauses
        // it. The engine stays current while paused, which is what lets the watch wrap it below.
        document->OnPlay();
        ASSERT_NE(document->Engine(), nullptr);
        QTest::qWait(50);
        document->OnPlay();
        ASSERT_NE(trv::GetCurrentStepEngine(), nullptr);
        watch = std::make_unique<CalendarWatchEngine>(*trv::GetCurrentStepEngine(),
                                                      std::move(calendars));
        trv::SetCurrentStepEngine(watch.get());
    }
    // Runs the page's command on the row, answering the date editor with a start in August
    // that no command gave before.
    void Command(CDaysOffTab& page, int id, int row)
    {
        // The counter goes up on every command, also on a delete, which opens no date editor. Add,
        // edit and delete thus draw 1, 2 and 3 August, and the edit is sure to move the start that
        // CalendarText writes.
        const QDate start(2026, 8, ++m_answers);
        auto& list = *qobject_cast<CGeneralListCtrl*>(page.GetDlgItem(CDaysOffTab::kListId));
        list.clearSelection();
        if (row >= 0)
            list.SelectRow(row);
        // Armed before the click, because the modal editor runs its own event loop inside click()
        // and the call returns only once the editor is closed. The returned object has to live
        // until then.
        const auto answer = WhenShown(ShownWindow::Modal, [start](QWidget* window) {
            auto* editor = qobject_cast<CDlgEditDate*>(window);
            if (editor == nullptr) {
                window->close();
                return;
            }
            // No lock while the planner chooses the dates.
            EXPECT_EQ(trv::GetStepCriticalSection().GetSections(), 0);
            qobject_cast<QDateEdit*>(editor->GetDlgItem(CDlgEditDate::kStartId))->setDate(start);
            editor->OnOK();
        });
        qobject_cast<QPushButton*>(page.GetDlgItem(id))->click();
        PumpMessages();
    }
    // Each command changed the calendars inside one hold of the lock, which is free after it.
    void ExpectChangedUnderTheLock(const std::vector<std::string>& before,
                                   const std::vector<std::string>& after)
    {
        // The counts must match before the loop indexes the lists. They also show that each
        // command took the lock exactly once: three commands give three entries and three leaves.
        ASSERT_EQ(watch->atEntry.size(), before.size());
        ASSERT_EQ(watch->atLeave.size(), after.size());
        for (size_t k = 0; k < before.size(); ++k) {
            SCOPED_TRACE(k);
            // The text at entry equals the one taken before the command, so nothing changed ahead
            // of the lock. The text at leave equals the one taken after it, so nothing changed
            // once the lock was released.
            EXPECT_EQ(watch->atEntry[k], before[k]);
            EXPECT_EQ(watch->atLeave[k], after[k]);
            // Without this a command that did nothing would pass the two checks above.
            EXPECT_NE(before[k], after[k]);
        }
        EXPECT_EQ(trv::GetStepCriticalSection().GetSections(), 0);
    }

    trv::test::ProgramFolder folder;
    CleanProgram clean;
    CRunFixture plan;
    trv::RecordingUserPrompt prompt;
    std::unique_ptr<CTrevantorDoc> document;
    std::unique_ptr<CalendarWatchEngine> watch;

  private:
    int m_answers = 0;
};

TEST_F(DaysOffEngineTest, CustomerCalendarsChangeUnderTheStepLock)
{
    COrders& orders = ModelContext().orders;
    COrder* order = orders[0];
    auto calendars = [&orders] {
        // The program-wide list and every order's own calendar go into one text, parted by bars. A
        // rebuild of the orders' calendars that ran outside the lock would therefore show as a
        // difference too.
        std::string text = CalendarText(orders.customerDaysOff) + "|";
        for (const COrder* each : orders)
            text += CalendarText(each->customer.daysOff) + "|";
        return text;
    };
    StartPaused(calendars);
    CCustomersTabDayOff page;
    ASSERT_TRUE(page.Create());
    page.Load(order);
    std::vector<std::string> before;
    std::vector<std::string> after;
    for (const int id : {CDaysOffTab::kAddId, CDaysOffTab::kEditId, CDaysOffTab::kDeleteId}) {
        before.push_back(calendars());
        // Add needs no selected row. Edit and delete act on row 0, the period added just before,
        // and the delete leaves the program-wide list empty again, as the last check confirms.
        Command(page, id, id == CDaysOffTab::kAddId ? -1 : 0);
        after.push_back(calendars());
    }
    ExpectChangedUnderTheLock(before, after);
    EXPECT_EQ(orders.customerDaysOff.GetSize(), 0);
}

TEST_F(DaysOffEngineTest, DriverAndGeneralCalendarsChangeUnderTheStepLock)
{
    CDrivers& drivers = Resources().drivers;
    auto calendars = [&drivers] {
        std::string text = CalendarText(drivers.generalDaysOff) + "|";
        for (const CDriver* driver : drivers)
            text += CalendarText(driver->daysOff) + "|";
        return text;
    };
    StartPaused(calendars);
    // One Yes for each of the general page's three commands, which ask before they change every
    // driver.
    prompt.questionAnswers.assign(3, trv::PromptAnswer::Yes);
    CTrucksTabDayOff general;
    CTrucksTabDayOff pairPage(Resources().pairs[0], false);
    std::vector<std::string> before;
    std::vector<std::string> after;
    // The general page runs first and deletes the period it added, so the pair page's three
    // commands start with the general list empty. Together the pages make six holds of the lock,
    // checked in one go.
    for (CTrucksTabDayOff* page : {&general, &pairPage}) {
        ASSERT_TRUE(page->Create());
        for (const int id : {CDaysOffTab::kAddId, CDaysOffTab::kEditId, CDaysOffTab::kDeleteId}) {
            before.push_back(calendars());
            Command(*page, id, id == CDaysOffTab::kAddId ? -1 : 0);
            after.push_back(calendars());
        }
    }
    ExpectChangedUnderTheLock(before, after);
    EXPECT_EQ(drivers.generalDaysOff.GetSize(), 0);
}

} // namespace
