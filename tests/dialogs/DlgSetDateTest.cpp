// The date and period windows driven through their widgets, and what the document stores of the
// date window's answer.

#include "dialogs/DlgSetDate.h"

#include "../document/DocumentFixture.h"
#include "QtTestApplication.h"
#include "TestPaths.h"
#include "document/DateChoice.h"
#include "document/TimerService.h"
#include "params/ParameterTimers.h"
#include "platform/UserPrompt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

using EMode = CDlgSetDate::EMode;
using W = CSetDateWindow;

// Widgets need the application object before the document's fixture makes a core one.
struct SetDateWidgetsFirst
{
    SetDateWidgetsFirst() { trv::test::EnsureApplication(); }
};

// Gives the document a working date window, so CheckIfDate opens real widgets. Tests that go round
// the document call the same `dialog` member directly.
class SetDateViews : public RecordingDocumentViews
{
  public:
    CDlgSetDate* SetDateDialog() override { return &dialog; }
    CSetDateDialog dialog;
};

QDate Tomorrow()
{
    return QDate::currentDate().addDays(1);
}

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Runs `act` on the date window once it shows modally; closes it with Cancel if `act` left it
// open.
void WhenDateWindowShows(std::function<void(W&)> act)
{
    // Must be queued before the call that opens the window: that call blocks in its own event
    // loop, and the zero timer fires inside it. `act` is copied into the callback, but whatever it
    // captured by reference has to live until the modal call returns.
    QTimer::singleShot(0, [act] {
        auto* window = qobject_cast<W*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        act(*window);
        if (window->isVisible())
            static_cast<QDialog*>(window)->reject();
    });
}

QCalendarWidget& Calendar(W& window)
{
    return *qobject_cast<QCalendarWidget*>(window.GetDlgItem(W::kCalendarId));
}

QLineEdit& Days(W& window)
{
    return *qobject_cast<QLineEdit*>(window.GetDlgItem(W::kDaysId));
}

void ClickOk(QDialog& window)
{
    // The button carries its control id as decimal text in its object name, so this lookup serves
    // the date window and the period window alike.
    qobject_cast<QPushButton*>(window.findChild<QWidget*>(QString::number(IDOK)))->click();
}

// The widgets base is listed first because bases are constructed in declaration order. `views`
// belongs to the fixture and so outlives the documents that tests hold in locals. `timers` points
// into the document made by the latest Plan call and is valid only while that document lives.
class DlgSetDateTest : public SetDateWidgetsFirst, public DocumentTest
{
  protected:
    // A plan whose parameters file plans `schedulingTime` days and checks the date in real
    // time every `realTimeMinutes`.
    std::unique_ptr<CTrevantorDoc> Plan(int schedulingTime, int realTimeMinutes)
    {
        // Each plan starts without a date, as the program does.
        ResetProgramState();
        PntTableFilePath = trv::test::ProgramDir() + "/TablaPen.txt";
        folder.Write("Params.ini",
                     "[Parameters]\nSchedulingTime=" + std::to_string(schedulingTime) +
                         "\nAvailableDays=6\n" +
                         "ScheduleDayRealTime=" + std::to_string(realTimeMinutes) + "\n");
        // Params.ini is rewritten under the same name for each plan, so values cached from an
        // earlier one must go before the document reads its parameters.
        trv::ClearProfileCache();
        RegisterSetDateForms();
        auto document = NewDocument(&views);
        auto manual = std::make_unique<CManualTimerService>();
        timers = manual.get();
        document->SetTimerService(std::move(manual));
        return document;
    }

    SetDateViews views;
    CManualTimerService* timers = nullptr;
};

// Each case goes through CheckIfDate with no planning date set: the window proposes tomorrow, the
// callback picks 1 March 2027 and may type a day count, and OK must reach the model, the
// parameters in memory and their file. With ScheduleDayRealTime at 5 or 1 the date check is armed
// anew; at 0 or -1 it ends up unarmed.
TEST_F(DlgSetDateTest, PlanningDateStoresDayDaysAndParametersAndRearmsTheDateCheck)
{
    struct Case
    {
        int schedulingTime;
        int realTimeMinutes;
        const char* typedDays;
        int storedDays;
        bool rearmed;
    };
    const Case cases[] = {
        {1, 5, "4", 4, true},
        {1, 1, "2", 2, true},
        {1, 0, "3", 3, false},
        // One day planned: the days are hidden and 1.
        {0, -1, nullptr, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.schedulingTime * 100 + c.realTimeMinutes);
        auto document = Plan(c.schedulingTime, c.realTimeMinutes);
        // An old timer of 60000 is planted first. Finding 1000 afterwards proves a fresh arming,
        // and finding none proves that the old one was stopped, not merely left alone.
        timers->SetTimer(kTimerRealTimeDate, 60000);
        bool opened = false;
        WhenDateWindowShows([&](W& window) {
            opened = true;
            EXPECT_EQ(window.windowTitle().toStdString(), "SelectDateSchedule");
            EXPECT_EQ(Calendar(window).selectedDate(), Tomorrow());
            EXPECT_EQ(Days(window).isVisible(), c.typedDays != nullptr);
            EXPECT_EQ(window.GetDlgItem(W::kDaysLabelId)->isVisible(), c.typedDays != nullptr);
            EXPECT_FALSE(window.GetDlgItem(W::kOnlyGroupingId)->isVisible());
            Calendar(window).setSelectedDate(QDate(2027, 3, 1));
            if (c.typedDays)
                Days(window).setText(c.typedDays);
            ClickOk(window);
        });
        EXPECT_TRUE(document->CheckIfDate(0, true));
        // The checks inside the callback count for nothing if no window shows, so the flag proves
        // that they ran.
        EXPECT_TRUE(opened);
        // 46447 is 1 March 2027 in days since 30 December 1899: 46388 for 1 January, plus 31 and
        // 28.
        EXPECT_DOUBLE_EQ(ModelContext().planningDate.GetValue(), 46447.0);
        EXPECT_EQ(ModelContext().planningPeriod, c.storedDays);
        EXPECT_EQ(UserParameters().AvailableDays, c.storedDays);
        // A second object loaded from the file shows that the day count was written to disk, not
        // just changed in memory. In the last case the file's 6 has become 1.
        CUserParameters reloaded;
        reloaded.Load(ParamsFilePath);
        EXPECT_EQ(reloaded.AvailableDays, c.storedDays);
        const std::map<unsigned, int> armed = timers->ArmedTimers();
        EXPECT_EQ(armed.contains(kTimerRealTimeDate), c.rearmed);
        if (c.rearmed) {
            EXPECT_EQ(armed.at(kTimerRealTimeDate), 1000);
        }
    }
}

// An opened plan of 3 days proposes 3, not the parameters' 6; a plan without days the 6.
TEST_F(DlgSetDateTest, TheDaysProposedAreThePlansOwn)
{
    for (const int planDays : {3, 0}) {
        SCOPED_TRACE(planDays);
        auto document = Plan(1, -1);
        // Set after Plan, because Plan resets the program state. The parameters file says 6 in
        // both rounds, so a proposed 3 has to come from the plan.
        ModelContext().planningPeriod = planDays;
        std::string proposed;
        WhenDateWindowShows([&](W& window) {
            proposed = Days(window).text().toStdString();
            ClickOk(window);
        });
        EXPECT_TRUE(document->CheckIfDate(0, true));
        EXPECT_EQ(proposed, planDays > 0 ? "3" : "6");
    }
}

// Runs the two halves separately: DoModal fills `choice`, then StoreDateChoice applies it to the
// document. One document serves the three cases, and its planning day of 10 March must survive
// them.
TEST_F(DlgSetDateTest, ReportDateIsStoredAndAnEarlyStartingDayIsTold)
{
    auto document = Plan(1, 2);
    document->set_SchedulingDate(trv::OleDate(2027, 3, 10), 3);
    trv::RecordingUserPrompt prompt;
    struct Case
    {
        EMode mode;
        QDate chosen;
        bool told;
    };
    const Case cases[] = {
        {EMode::reportDate, QDate(2027, 5, 10), false},
        {EMode::startingDay, QDate(2027, 3, 12), false},
        // Earlier than the planning day: told, and still taken.
        {EMode::startingDay, QDate(2027, 3, 8), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen.toString().toStdString());
        prompt.calls.clear();
        CDlgSetDate::TChoice choice{trv::OleDate(2027, 3, 10), 3};
        WhenDateWindowShows([&](W& window) {
            EXPECT_EQ(Calendar(window).selectedDate(), QDate(2027, 3, 10));
            Calendar(window).setSelectedDate(c.chosen);
            ClickOk(window);
        });
        ASSERT_TRUE(views.dialog.DoModal(c.mode, "Caption", choice));
        StoreDateChoice(*document, c.mode, choice);
        const trv::OleDate chosen(c.chosen.year(), c.chosen.month(), c.chosen.day());
        // The report date becomes a period of a single day: choosing 10 May gives 10 May at both
        // ends, although the choice went in with 3 days.
        if (c.mode == EMode::reportDate) {
            trv::OleDate from, to;
            document->GetSchedulingPeriodDates(from, to);
            EXPECT_DOUBLE_EQ(from.GetValue(), chosen.GetValue());
            EXPECT_DOUBLE_EQ(to.GetValue(), chosen.GetValue());
        } else {
            // The starting day itself is kept by the pair's command.
            EXPECT_DOUBLE_EQ(choice.date.GetValue(), chosen.GetValue());
        }
        // 8 March lies before the planning day of 10 March and gives one message; 12 March gives
        // none. Asserting the count first keeps calls[0] in range.
        ASSERT_EQ(prompt.calls.size(), c.told ? 1u : 0u);
        if (c.told) {
            EXPECT_EQ(prompt.calls[0].key, "StartingDateMustBeGreaterThanSchedulingDate");
        }
        EXPECT_EQ(timers->ArmedTimers().at(kTimerRealTimeDate), 1000);
        // The planning day stays.
        EXPECT_DOUBLE_EQ(ModelContext().planningDate.GetValue(),
                         trv::OleDate(2027, 3, 10).GetValue());
    }
}

// The day and the box come back through `choice`, and StoreDateChoice must then do nothing with
// them. No planning date is set beforehand, so one found in the model at the end would be a stored
// pick.
TEST_F(DlgSetDateTest, PickOnlyAnswersTheDayAndTheBoxAndStoresNothing)
{
    auto document = Plan(1, 2);
    CDlgSetDate::TChoice choice{trv::OleDate(2027, 3, 10), 0};
    WhenDateWindowShows([](W& window) {
        EXPECT_FALSE(Days(window).isVisible());
        auto* box = qobject_cast<QCheckBox*>(window.GetDlgItem(W::kOnlyGroupingId));
        EXPECT_TRUE(box->isVisible());
        box->setChecked(true);
        Calendar(window).setSelectedDate(QDate(2027, 4, 2));
        ClickOk(window);
    });
    ASSERT_TRUE(views.dialog.DoModal(EMode::pickOnly, {}, choice));
    EXPECT_DOUBLE_EQ(choice.date.GetValue(), trv::OleDate(2027, 4, 2).GetValue());
    EXPECT_TRUE(choice.checked);
    const std::string before = FileBytes(ParamsFilePath);
    StoreDateChoice(*document, EMode::pickOnly, choice);
    // An unset date may be either invalid or zero; both pass as no date.
    EXPECT_FALSE(ModelContext().planningDate.IsValid() &&
                 ModelContext().planningDate.GetValue() != 0.0);
    EXPECT_TRUE(timers->Armings().empty());
    EXPECT_EQ(FileBytes(ParamsFilePath), before);
}

// A planning day of 10 March with 3 days and a report date of 5 January are set first, as the
// state to preserve. Seven rounds follow, four modes cancelled and three with letters typed as the
// day count. Each picks 1 June in the window, and that must not reach the document, the
// parameters, their file or the timers.
TEST_F(DlgSetDateTest, CancelAndRefusedDaysChangeNothing)
{
    auto document = Plan(1, 2);
    document->set_SchedulingDate(trv::OleDate(2027, 3, 10), 3);
    StoreDateChoice(*document, EMode::reportDate, {trv::OleDate(2027, 1, 5), 1});
    // The setup may have armed the date check, so it is stopped here and the number of armings
    // noted. A later arming would show in that count.
    timers->KillTimer(kTimerRealTimeDate);
    const std::size_t armings = timers->Armings().size();
    const std::string before = FileBytes(ParamsFilePath);
    trv::RecordingUserPrompt prompt;
    for (EMode mode :
         {EMode::schedulingDate, EMode::reportDate, EMode::startingDay, EMode::pickOnly}) {
        for (bool typedLetters : {false, true}) {
            if (typedLetters && mode == EMode::pickOnly)
                continue; // no day count there
            SCOPED_TRACE(static_cast<int>(mode) * 10 + typedLetters);
            WhenDateWindowShows([&](W& window) {
                Calendar(window).setSelectedDate(QDate(2027, 6, 1));
                if (!typedLetters)
                    return; // Cancel
                // A day count that is no number keeps the window open; Cancel follows.
                Days(window).setText("tres");
                // The refused OK leaves the window open, and the helper then cancels it, so this
                // round ends like a plain Cancel.
                ClickOk(window);
                EXPECT_TRUE(window.isVisible());
            });
            if (mode == EMode::schedulingDate) {
                // This mode goes through the document, which opens the window itself and reports
                // the cancel as false.
                EXPECT_FALSE(document->CheckIfDate(0, true));
            } else {
                CDlgSetDate::TChoice choice{trv::OleDate(2027, 3, 10), 3};
                if (views.dialog.DoModal(mode, {}, choice))
                    StoreDateChoice(*document, mode, choice);
                EXPECT_DOUBLE_EQ(choice.date.GetValue(), trv::OleDate(2027, 3, 10).GetValue());
            }
        }
    }
    EXPECT_EQ(FileBytes(ParamsFilePath), before);
    EXPECT_DOUBLE_EQ(ModelContext().planningDate.GetValue(), trv::OleDate(2027, 3, 10).GetValue());
    EXPECT_EQ(ModelContext().planningPeriod, 3);
    EXPECT_EQ(UserParameters().AvailableDays, 6);
    trv::OleDate from, to;
    document->GetSchedulingPeriodDates(from, to);
    EXPECT_DOUBLE_EQ(to.GetValue(), trv::OleDate(2027, 1, 5).GetValue());
    EXPECT_FALSE(document->GetResourceStartingDate().IsValid() &&
                 document->GetResourceStartingDate().GetValue() != 0.0);
    EXPECT_EQ(timers->Armings().size(), armings);
    EXPECT_TRUE(timers->ArmedTimers().empty());
    // Only the refused day counts spoke.
    for (const auto& call : prompt.calls)
        EXPECT_EQ(call.key, "ItsValueMustBeANumber");
    // With no message recorded, the loop above would pass without checking anything.
    EXPECT_FALSE(prompt.calls.empty());
}

class DlgSetDatePeriodTest : public SetDateWidgetsFirst, public ::testing::Test
{
};

// OK takes the two dates as entered: from 9 March and to 2 March come back unswapped.
TEST_F(DlgSetDatePeriodTest, OpensOnTodayAndAcceptsToBeforeFrom)
{
    RegisterSetDateForms();
    CDlgSetDatePeriod dialog;
    QTimer::singleShot(0, [&dialog] {
        auto* from = qobject_cast<QDateEdit*>(dialog.GetDlgItem(CDlgSetDatePeriod::kFromId));
        auto* to = qobject_cast<QDateEdit*>(dialog.GetDlgItem(CDlgSetDatePeriod::kToId));
        ASSERT_TRUE(from && to);
        EXPECT_EQ(from->date(), QDate::currentDate());
        EXPECT_EQ(to->date(), QDate::currentDate());
        EXPECT_EQ(from->displayFormat(), "dd/MM/yyyy");
        EXPECT_TRUE(to->calendarPopup());
        from->setDate(QDate(2027, 3, 9));
        to->setDate(QDate(2027, 3, 2));
        ClickOk(dialog);
        // Had OK been refused, rejecting makes DoModal return something other than IDOK, so the
        // test fails instead of hanging.
        if (dialog.isVisible())
            static_cast<QDialog&>(dialog).reject();
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_from.GetDay(), 9);
    EXPECT_EQ(dialog.m_to.GetDay(), 2);
}

// The document's period choice: the window opens on the proposal; OK gives its days, Cancel
// leaves the proposal as it was.
TEST_F(DlgSetDatePeriodTest, ThePeriodChoiceProposesAndAnswersThroughTheWindow)
{
    RegisterSetDateForms();
    CSetDateDialog choice;
    for (const bool accept : {true, false}) {
        SCOPED_TRACE(accept ? "OK" : "Cancel");
        trv::OleDate from(2024, 3, 1), to(2024, 3, 15);
        QTimer::singleShot(0, [accept] {
            auto* window = qobject_cast<CDlgSetDatePeriod*>(QApplication::activeModalWidget());
            ASSERT_NE(window, nullptr);
            auto* start = qobject_cast<QDateEdit*>(window->GetDlgItem(CDlgSetDatePeriod::kFromId));
            auto* end = qobject_cast<QDateEdit*>(window->GetDlgItem(CDlgSetDatePeriod::kToId));
            ASSERT_TRUE(start && end);
            EXPECT_EQ(start->date(), QDate(2024, 3, 1));
            EXPECT_EQ(end->date(), QDate(2024, 3, 15));
            // Both rounds move the end from 15 to 20 March, so the cancelled one proves that an
            // edited value is dropped and `to` stays at 15.
            end->setDate(QDate(2024, 3, 20));
            if (accept)
                ClickOk(*window);
            else
                window->OnCancel();
        });
        EXPECT_EQ(choice.DoModalPeriod(from, to), accept);
        EXPECT_EQ(to.Format("%Y-%m-%d"), accept ? "2024-03-20" : "2024-03-15");
        EXPECT_EQ(from.Format("%Y-%m-%d"), "2024-03-01");
    }
}

} // namespace
