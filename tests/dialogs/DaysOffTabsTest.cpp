// The days-off pages through their widgets: the customers' page on the program-wide calendar
// (periods by customer code and postcode, the selected period edited or deleted, greyed past
// periods, changes kept by Cancel) and the drivers' page on a driver's own calendar and on the
// general list copied into every driver.

#include "ShippedDictionaries.h"
#include "TruckEditorFixture.h"
#include "WindowWatch.h"
#include "dialogs/CustomersTabDayOff.h"
#include "dialogs/DlgEditDate.h"
#include "dialogs/DlgEditOrderTab.h"
#include "dialogs/TrucksTabDayOff.h"
#include "model/DateTable.h"
#include "model/Orders.h"
#include "model/Resources.h"

#include <gtest/gtest.h>

#include <QDateEdit>
#include <QGroupBox>
#include <QPushButton>
#include <QTest>

#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using trv::test::Item;
using DaysOffPage = CDaysOffTab;

// What the date editor showed when it opened.
struct TShownPeriod
{
    QDate start;
    QDate end;
    std::string description;
};

// The year is fixed, so the row texts expected in the tests can be written out in full.
trv::OleDate Day(int month, int day)
{
    return trv::OleDate(2026, month, day);
}

// Answers the next date editor with these dates and description and OK, or with Cancel. An
// editor that stays open after OK is noted and cancelled.
[[nodiscard]] std::unique_ptr<QTimer> AnswerDates(QDate start, QDate end, const char* text,
                                                  bool ok = true, TShownPeriod* shown = nullptr,
                                                  bool* stayedOpen = nullptr)
{
    // The returned timer must be kept until the editor has been answered; dropping it would leave
    // the modal loop with nobody to close it. The pointers are captured by value, so what they
    // point to must live as long as the timer.
    return WhenShown(ShownWindow::Modal, [=](QWidget* window) {
        auto* editor = qobject_cast<CDlgEditDate*>(window);
        // Another modal window is closed instead of answered, so the click that opened it can
        // return and the test fails on its checks rather than hangs.
        if (editor == nullptr) {
            window->close();
            return;
        }
        auto* startEdit = Item<QDateEdit>(*editor, CDlgEditDate::kStartId);
        auto* endEdit = Item<QDateEdit>(*editor, CDlgEditDate::kEndId);
        auto* description = Item<QLineEdit>(*editor, CDlgEditDate::kDescriptionId);
        // Read before the fields are overwritten, so the caller sees what the page put into the
        // editor.
        if (shown != nullptr)
            *shown = {startEdit->date(), endEdit->date(), description->text().toStdString()};
        startEdit->setDate(start);
        endEdit->setDate(end);
        description->setText(text);
        ok ? editor->OnOK() : editor->OnCancel();
        // An accepted or cancelled dialog is hidden, so an editor still visible at this point has
        // refused its input.
        if (stayedOpen != nullptr)
            *stayedOpen = editor->isVisible();
        // Without this Cancel a refused editor would keep its modal loop running and the caller's
        // click would never return.
        if (editor->isVisible())
            editor->OnCancel();
    });
}

class DaysOffTabsTest : public trv::test::TruckEditorTest
{
  protected:
    void SetUp() override
    {
        TruckEditorTest::SetUp();
        CUserParameters& parameters = UserParameters();
        parameters.SchedulingTime = 1;
        parameters.DayOff = 1;
        parameters.DayOffShow = 1;
        // The planning date, 2 March 2026, parts past from coming periods: 5 to 6 January lies
        // behind it and is greyed, 1 April lies ahead and is not.
        ModelContext().planningDate = Day(3, 2);
    }

    // The page's rows as "first|start|end|description".
    static std::vector<std::string> Rows(const CDaysOffTab& page)
    {
        // The first column depends on the page: the customers' page shows the period's code there,
        // the drivers' page shows Yes or No for a general period. Dates read day first, so 5
        // January 2026 is "05/01/2026".
        std::vector<std::string> rows;
        const CGeneralListCtrl& list = *Item<CGeneralListCtrl>(page, DaysOffPage::kListId);
        for (int row = 0; row < list.GetItemCount(); ++row) {
            std::string text;
            for (int column = 0; column < 4; ++column)
                text += (column > 0 ? "|" : "") + list.GetItemText(row, column);
            rows.push_back(text);
        }
        return rows;
    }
    static void Select(CDaysOffTab& page, std::initializer_list<int> rows)
    {
        auto& list = *Item<CGeneralListCtrl>(page, DaysOffPage::kListId);
        // The old selection goes first, so the given rows are the whole selection and an empty
        // list leaves nothing selected.
        list.clearSelection();
        for (int row : rows)
            list.SelectRow(row);
    }
    static void Click(CDaysOffTab& page, int id)
    {
        // When the button opens a modal editor, click() returns only after that editor has closed,
        // so the answer has to be armed before this call.
        Item<QPushButton>(page, id)->click();
        PumpMessages();
    }
    std::vector<std::string> QuestionKeys() const
    {
        // Keeps the order in which the questions were asked and passes over messages of other
        // kinds.
        std::vector<std::string> keys;
        for (const auto& call : prompt.calls)
            if (call.kind == "question")
                keys.push_back(call.key);
        return keys;
    }
};

// ---- Customers ------------------------------------------------------------------------------

class CustomersTabDayOffTest : public DaysOffTabsTest
{
  protected:
    void SetUp() override
    {
        DaysOffTabsTest::SetUp();
        // The four orders overlap on purpose: A1 and A2 share a customer code, A1 and A3 share a
        // postcode, and A4 shares neither. C1234 begins with C123, so matching by prefix would
        // give A3 periods that are not its own.
        for (const auto& [code, customer, postcode] :
             {std::tuple{"A1", "C123", "28001"}, std::tuple{"A2", "C123", "41001"},
              std::tuple{"A3", "C1234", "28001"}, std::tuple{"A4", "X9", "08001"}}) {
            COrder& order = AddOrder(code, 1);
            order.customer.location.code = customer;
            order.customer.location.postcode = postcode;
        }
        COrders& orders = ModelContext().orders;
        // The fourth argument holds either a customer code or a postcode. "Old" reaches A1 and A2
        // through C123, "Fiesta" reaches A1 and A3 through 28001.
        orders.customerDaysOff.AddWindow(Day(1, 5), Day(1, 6), "Old", "C123", 0);
        orders.customerDaysOff.AddWindow(Day(4, 1), Day(4, 1), "Fiesta", "28001", 0);
        // Windows added straight to the program-wide list bypass the page, so the orders'
        // calendars are brought up to date by hand here.
        orders.ApplyCustomerDaysOff(ModelContext().planningDate);
        ASSERT_TRUE(page.Create());
    }
    COrder& Order(int index) { return *ModelContext().orders[index]; }
    // Loading also moves the page to this order. A test that goes on clicking afterwards acts on
    // the order asked for last.
    std::vector<std::string> RowsOf(int index)
    {
        page.Load(&Order(index));
        return Rows(page);
    }
    const CDateTable& Program() { return ModelContext().orders.customerDaysOff; }

    CCustomersTabDayOff page;
};

TEST_F(CustomersTabDayOffTest, ListsTheCustomersPeriodsAndGreysThosePast)
{
    // A1 matches one period by its customer code and the other by its postcode, and they are
    // listed in the order of the program-wide list.
    const std::vector<std::string> first = RowsOf(0);
    EXPECT_EQ(first, (std::vector<std::string>{"C123|05/01/2026|06/01/2026|Old",
                                               "28001|01/04/2026|01/04/2026|Fiesta"}));
    const auto& list = *Item<CGeneralListCtrl>(page, DaysOffPage::kListId);
    EXPECT_EQ(list.GetRowColor(0), MakeRgb(180, 180, 180));
    EXPECT_NE(list.GetRowColor(1), MakeRgb(180, 180, 180));
    EXPECT_EQ(list.GetColumnCaption(0), "Code");
    EXPECT_EQ(RowsOf(3).size(), 0u);
}

TEST_F(CustomersTabDayOffTest, AnAddedPeriodReachesEveryOrderOfItsCodeAndSurvivesCancel)
{
    // The truck editor made by the base fixture is not needed here; this test opens the order
    // editor instead.
    editor = nullptr;
    auto orderEditor = std::make_unique<CDlgEditOrderTab>();
    // Records count from 1, so this is A2, whose code is C123. With index 2 it would be A3 and the
    // new period would carry C1234.
    orderEditor->SetCurrentRecord(2);
    ASSERT_TRUE(orderEditor->Create());
    PumpMessages();
    // The static cast checks nothing at run time, so the class name is compared below before the
    // page is used.
    auto* shownPage = static_cast<CCustomersTabDayOff*>(orderEditor->GetPage(2));
    ASSERT_NE(shownPage, nullptr);
    ASSERT_EQ(orderEditor->GetPage(2)->metaObject()->className(),
              std::string("CCustomersTabDayOff"));
    TShownPeriod shown;
    {
        // The inner block ends the timer's life right after the click, so it cannot answer a later
        // window.
        const auto answer =
            AnswerDates(QDate(2026, 5, 4), QDate(2026, 5, 6), "Closed", true, &shown);
        Click(*shownPage, DaysOffPage::kAddId);
    }
    // A new period is offered with today as both start and end, whatever the planning date is.
    EXPECT_EQ(shown.start, QDate::currentDate());
    EXPECT_EQ(shown.end, QDate::currentDate());
    EXPECT_EQ(shown.description, "");
    EXPECT_EQ(Rows(*shownPage).back(), "C123|04/05/2026|06/05/2026|Closed");
    // Cancelling the order editor does not take the period back, because the page wrote it to the
    // program-wide list as soon as the date editor was accepted.
    orderEditor->OnCancel();
    orderEditor.reset();

    ASSERT_EQ(Program().GetSize(), 3);
    // The period was stored under the customer code and not under A2's postcode 41001, so A1, at
    // another postcode, lists it as well.
    EXPECT_EQ(Program()[2]->code, "C123");
    EXPECT_EQ(RowsOf(0).back(), "C123|04/05/2026|06/05/2026|Closed");
    // A period of no code is everyone's.
    ModelContext().orders.customerDaysOff.AddWindow(Day(6, 1), Day(6, 1), "All", "", 0);
    ModelContext().orders.ApplyCustomerDaysOff(ModelContext().planningDate);
    // This includes A4, which had no periods until now.
    for (int order = 0; order < 4; ++order)
        EXPECT_EQ(RowsOf(order).back(), "|01/06/2026|01/06/2026|All") << order;
}

TEST_F(CustomersTabDayOffTest, ANewOrderHasNoCustomerPeriodsToChange)
{
    // This order is not among the program's orders. Its own calendar holds a window, yet the page
    // lists nothing for it and Add has nothing to work on.
    COrder scratch;
    scratch.customer.daysOff.AddWindow(Day(5, 1), Day(5, 1), "Copy", "", 0);
    page.Load(&scratch);
    EXPECT_TRUE(Rows(page).empty());
    bool opened = false;
    // Notes and closes any modal window, so an editor opened by mistake fails the test instead of
    // blocking it. The short wait after the click gives the timer a chance to see such a window.
    const auto watch = WhenShown(ShownWindow::Modal, [&opened](QWidget* window) {
        opened = true;
        window->close();
    });
    Click(page, DaysOffPage::kAddId);
    QTest::qWait(30);
    EXPECT_FALSE(opened);
    EXPECT_EQ(Program().GetSize(), 2);
}

TEST_F(CustomersTabDayOffTest, EditAndDeleteActOnTheSelectedPeriodOfItsCode)
{
    COrders& orders = ModelContext().orders;
    orders.customerDaysOff.AddWindow(Day(5, 10), Day(5, 11), "Second", "C123", 0);
    orders.ApplyCustomerDaysOff(ModelContext().planningDate);
    ASSERT_EQ(RowsOf(0).size(), 3u); // Old, Fiesta, Second

    Select(page, {2});
    TShownPeriod shown;
    {
        const auto answer =
            AnswerDates(QDate(2026, 5, 12), QDate(2026, 5, 13), "Moved", true, &shown);
        Click(page, DaysOffPage::kEditId);
    }
    // The editor opens on the values of the selected period, unlike an add, which starts from
    // today.
    EXPECT_EQ(shown.start, QDate(2026, 5, 10));
    EXPECT_EQ(shown.description, "Second");
    EXPECT_EQ(Rows(page), (std::vector<std::string>{"C123|05/01/2026|06/01/2026|Old",
                                                    "28001|01/04/2026|01/04/2026|Fiesta",
                                                    "C123|12/05/2026|13/05/2026|Moved"}));
    // A2 has the same customer code, so the period changed on A1's page has moved there too.
    EXPECT_EQ(RowsOf(1).back(), "C123|12/05/2026|13/05/2026|Moved");

    // The check above left the page on A2, which lists only Old and Moved. A1 is loaded again so
    // that row 2 exists and is the moved period.
    page.Load(&Order(0));
    Select(page, {2});
    Click(page, DaysOffPage::kDeleteId);
    EXPECT_EQ(RowsOf(0), (std::vector<std::string>{"C123|05/01/2026|06/01/2026|Old",
                                                   "28001|01/04/2026|01/04/2026|Fiesta"}));
    ASSERT_EQ(Program().GetSize(), 2);
    EXPECT_EQ(Program()[0]->description, "Old");
    // Edit and delete on the customers' page go through without asking first.
    EXPECT_TRUE(QuestionKeys().empty());
}

TEST_F(CustomersTabDayOffTest, DeletingAPostcodePeriodRemovesItFromEveryOrderOfThatPostcode)
{
    // A3 lists only Fiesta, which it gets by postcode. The call also leaves the page on A3, so row
    // 0 below is that period.
    ASSERT_EQ(RowsOf(2).size(), 1u);
    Select(page, {0});
    Click(page, DaysOffPage::kDeleteId);
    EXPECT_EQ(Program().GetSize(), 1);
    // A1 has the same postcode and loses Fiesta with it, but keeps the period held under its
    // customer code.
    EXPECT_EQ(RowsOf(0), (std::vector<std::string>{"C123|05/01/2026|06/01/2026|Old"}));
    EXPECT_TRUE(RowsOf(2).empty());
}

TEST_F(CustomersTabDayOffTest, SeveralRowsOrNoneChangeNothing)
{
    // Two selected rows are refused with one message naming the action, and no selected row is
    // passed over silently. The program-wide list must come out of all four cases unchanged.
    const struct
    {
        int button;
        std::initializer_list<int> rows;
        const char* message; // "" for none
    } cases[] = {
        {DaysOffPage::kEditId, {0, 1}, "ErrorOnlyOneDate EditIt"},
        {DaysOffPage::kDeleteId, {0, 1}, "ErrorOnlyOneDate DeleteIt"},
        {DaysOffPage::kEditId, {}, ""},
        {DaysOffPage::kDeleteId, {}, ""},
    };
    // The text carries a placeholder so the word filled in can be checked: an edit gives
    // "ErrorOnlyOneDate EditIt" and a delete "ErrorOnlyOneDate DeleteIt".
    SetTexts({{"ErrorOnlyOneDate", "ErrorOnlyOneDate %s"}});
    for (const auto& c : cases) {
        // The recorder keeps its calls across clicks, so it is emptied to compare only the
        // messages of this case.
        prompt.calls.clear();
        page.Load(&Order(0));
        Select(page, c.rows);
        Click(page, c.button);
        std::vector<std::string> texts;
        for (const auto& call : prompt.calls)
            texts.push_back(call.text);
        EXPECT_EQ(texts, c.message[0] != '\0' ? std::vector<std::string>{c.message}
                                              : std::vector<std::string>{});
        EXPECT_EQ(Program().GetSize(), 2);
        EXPECT_EQ(Program()[0]->description, "Old");
    }
}

TEST_F(CustomersTabDayOffTest, APeriodEndingBeforeItStartsIsRefusedInTheOpenEditor)
{
    page.Load(&Order(0));
    bool stayedOpen = false;
    {
        // OK is pressed with an end two days before the start. The editor stays open, the helper
        // notes that and cancels it, and the add ends with no new period.
        const auto answer =
            AnswerDates(QDate(2026, 5, 6), QDate(2026, 5, 4), "Back", true, nullptr, &stayedOpen);
        Click(page, DaysOffPage::kAddId);
    }
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(MessageKeys(), std::vector<std::string>{"InvalidFromToDateFormat"});
    EXPECT_EQ(Program().GetSize(), 2);
    EXPECT_EQ(Rows(page).size(), 2u);
}

// ---- Drivers --------------------------------------------------------------------------------

class TrucksTabDayOffTest : public DaysOffTabsTest
{
  protected:
    void SetUp() override
    {
        DaysOffTabsTest::SetUp();
        first = &AddPair("1234ABC", "R-1", "D1", "ANA");
        second = &AddPair("7777BBB", "R-7", "D2", "BEA");
        first->driver->daysOff.AddWindow(Day(1, 5), Day(1, 6), "Leave", "D1", 0);
        // The two periods lie months apart, so the merge below keeps them as separate windows:
        // Leave becomes row 0 and Course row 1.
        first->driver->daysOff.AddWindow(Day(4, 7), Day(4, 8), "Course", "D1", 0);
        first->driver->daysOff.MergeWindows(ModelContext().planningDate);
    }
    CDrivers& Drivers() { return Resources().drivers; }
    // How many windows of each driver carry the general mark and this description.
    std::vector<int> GeneralCopies(const std::string& description)
    {
        // One count for each driver in list order: {1, 1} is one copy apiece, and a 2 would mean
        // that a rebuild had added a copy without removing the old one.
        std::vector<int> counts;
        for (const CDriver* driver : Drivers()) {
            int count = 0;
            for (const CDateWindow* window : driver->daysOff)
                count += window->generalMark != 0 && window->description == description;
            counts.push_back(count);
        }
        return counts;
    }

    CLorryDriver* first = nullptr;
    CLorryDriver* second = nullptr;
};

TEST_F(TrucksTabDayOffTest, ADriversPeriodIsDeletedAtOnceAndCancelKeepsItGone)
{
    Open(1);
    // The page belongs to the editor and the reference dies with it, so the checks after the reset
    // look at the driver's calendar directly.
    auto& page = static_cast<CDaysOffTab&>(Page(CDlgEditTruckTab::kDayOffPage));
    EXPECT_EQ(Rows(page), (std::vector<std::string>{"No|05/01/2026|06/01/2026|Leave",
                                                    "No|07/04/2026|08/04/2026|Course"}));
    EXPECT_EQ(Item<CGeneralListCtrl>(page, DaysOffPage::kListId)->GetRowColor(0),
              MakeRgb(180, 180, 180));
    Select(page, {0});
    Click(page, DaysOffPage::kDeleteId);
    EXPECT_TRUE(QuestionKeys().empty());
    EXPECT_EQ(first->driver->daysOff.GetSize(), 1);
    // The delete has already reached the driver's calendar, so the page has no pending change to
    // report and Cancel has nothing to discard.
    EXPECT_FALSE(page.IsModified());
    editor->OnCancel();
    editor.reset();
    ASSERT_EQ(first->driver->daysOff.GetSize(), 1);
    EXPECT_EQ(first->driver->daysOff[0]->description, "Course");
}

TEST_F(TrucksTabDayOffTest, ADriversEditedPeriodIsHisOwn)
{
    // The last argument is the general mark, 1 here and 0 for a driver's own periods. The refresh
    // then copies the marked window into every driver.
    Drivers().generalDaysOff.AddWindow(Day(8, 3), Day(8, 4), "Summer", "", 1);
    Drivers().RefreshGeneralDaysOff();
    // Without a pair the driver's page stays empty until Load names one. The constructor with no
    // arguments makes the general page instead.
    CTrucksTabDayOff page(nullptr, false);
    ASSERT_TRUE(page.Create());
    EXPECT_TRUE(Rows(page).empty());
    page.Load(first);
    ASSERT_EQ(Rows(page).back(), "Yes|03/08/2026|04/08/2026|Summer");
    Select(page, {2});
    {
        const auto answer = AnswerDates(QDate(2026, 8, 10), QDate(2026, 8, 11), "Mine");
        Click(page, DaysOffPage::kEditId);
    }
    // Editing the copy turned Yes into No: the window is now the driver's own, and the general
    // list keeps Summer as it was.
    EXPECT_EQ(Rows(page).back(), "No|10/08/2026|11/08/2026|Mine");
    EXPECT_TRUE(QuestionKeys().empty());
    // The next copy of the general list gives him the general period again beside his own.
    Drivers().RefreshGeneralDaysOff();
    page.Load(first);
    // Four rows: Leave, Course, Mine of 10 to 11 August, and the general Summer of 3 to 4 August.
    // The refresh replaces only marked copies, so Mine survives it.
    EXPECT_EQ(Rows(page).size(), 4u);
}

TEST_F(TrucksTabDayOffTest, GeneralChangesAskFirstAndLeaveEveryDriverOneCopy)
{
    CTrucksTabDayOff page;
    ASSERT_TRUE(page.Create());
    EXPECT_TRUE(page.IsGeneral());
    EXPECT_TRUE(Rows(page).empty());
    EXPECT_EQ(Item<CGeneralListCtrl>(page, DaysOffPage::kListId)->GetColumnCaption(0), "Comun");

    // No ends the add before the date editor opens.
    prompt.questionAnswers = {trv::PromptAnswer::No};
    Click(page, DaysOffPage::kAddId);
    EXPECT_TRUE(Drivers().generalDaysOff.GetSize() == 0);

    prompt.questionAnswers = {trv::PromptAnswer::Yes};
    {
        const auto answer = AnswerDates(QDate(2026, 8, 3), QDate(2026, 8, 4), "Summer");
        Click(page, DaysOffPage::kAddId);
    }
    EXPECT_EQ(Rows(page), (std::vector<std::string>{"Yes|03/08/2026|04/08/2026|Summer"}));
    EXPECT_EQ(GeneralCopies("Summer"), (std::vector<int>{1, 1}));
    CTrucksTabDayOff pairPage(nullptr, false);
    ASSERT_TRUE(pairPage.Create());
    for (CLorryDriver* pair : {first, second}) {
        pairPage.Load(pair);
        EXPECT_EQ(Rows(pairPage).back(), "Yes|03/08/2026|04/08/2026|Summer");
    }

    Select(page, {0});
    prompt.questionAnswers = {trv::PromptAnswer::Yes};
    {
        const auto answer = AnswerDates(QDate(2026, 8, 10), QDate(2026, 8, 12), "Holidays");
        Click(page, DaysOffPage::kEditId);
    }
    // A second rebuild right after the edit must not double anything: the copies still count one
    // for each driver under the new name and none under the old.
    Drivers().RefreshGeneralDaysOff();
    EXPECT_EQ(GeneralCopies("Holidays"), (std::vector<int>{1, 1}));
    EXPECT_EQ(GeneralCopies("Summer"), (std::vector<int>{0, 0}));
    // Leave and Course, which are his own, plus the one general copy.
    EXPECT_EQ(first->driver->daysOff.GetSize(), 3);

    Select(page, {0});
    prompt.questionAnswers = {trv::PromptAnswer::Yes};
    Click(page, DaysOffPage::kDeleteId);
    EXPECT_TRUE(Rows(page).empty());
    EXPECT_EQ(GeneralCopies("Holidays"), (std::vector<int>{0, 0}));
    // The first add is listed although it was refused, because the question is recorded before its
    // answer counts. Four clicks therefore give four questions.
    EXPECT_EQ(QuestionKeys(),
              (std::vector<std::string>{"SureAddNewAllDayOff", "SureAddNewAllDayOff",
                                        "SureEditAllDayOff", "SureDeleteAllDayOff"}));
}

// ---- Texts ----------------------------------------------------------------------------------

TEST_F(DaysOffTabsTest, EveryKeyOfThePagesIsInBothLanguages)
{
    // The keys the pages use in code are listed by hand, while captions are gathered from the
    // built form below. The set merges those that occur in both.
    std::set<std::string> keys = {"DayOffCustomer",
                                  "Code",
                                  "Comun",
                                  "StartDate",
                                  "EndDate",
                                  "Description",
                                  "Yes",
                                  "No",
                                  "ErrorOnlyOneDate",
                                  "EditIt",
                                  "DeleteIt",
                                  "SureAddNewAllDayOff",
                                  "SureEditAllDayOff",
                                  "SureDeleteAllDayOff"};
    QDialog dialog;
    // The form is built on a bare dialog, and its button and group captions are taken as
    // dictionary keys just as they stand.
    BuildDaysOffTabForm(dialog);
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
        keys.insert(button->text().toStdString());
    for (const QGroupBox* group : dialog.findChildren<QGroupBox*>())
        keys.insert(group->title().toStdString());
    EXPECT_EQ(trv::test::KeysMissingFromShippedDictionaries(keys), std::vector<std::string>{});
}

} // namespace
