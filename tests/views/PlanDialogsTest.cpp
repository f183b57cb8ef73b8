// The plan views' choosers driven through their widgets: the assignment chooser's reasons,
// colours, trip fields and answers, the fixed-times window and the list of orders that cannot
// be scheduled.

#include "OptimiserFixture.h"
#include "ViewsFixture.h"
#include "controls/DrawingUtils.h"
#include "controls/GeneralListCtrl.h"
#include "document/EntityEditors.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/Rejections.h"
#include "model/Resources.h"
#include "model/Trailer.h"
#include "optimiser/TrevantorEngine.h"
#include "params/Parameters.h"
#include "views/DlgChooseAssign.h"
#include "views/DlgFixOrderTimes.h"
#include "views/DlgNonPossible.h"
#include "views/PlanDialogForms.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

// Builds small plans in the shared model and resources, opens the plan choosers over them and
// works their widgets, then reads back the dialog's members or the answer structure. Orders and
// pairs are added first, the rejection model is sized from their counts next, and the planner's
// rejections follow, before a dialog is created. A dialog run modally blocks its caller, so the
// steps that work it are queued on a zero timer beforehand and run inside its event loop. Global
// parameters and texts are likewise set before a window is created.
void Locate(TLocationData& place)
{
    place.coordinates.longitude = -3.7;
    place.coordinates.latitude = 40.4;
}

class PlanDialogsTest : public ViewsTest
{
  protected:
    void SetUp() override
    {
        ViewsTest::SetUp();
        // Registered after the base class has set up and before any test creates a dialog.
        RegisterPlanDialogForms();
    }

    COrder& AddOrder(const std::string& code)
    {
        COrders& orders = ModelContext().orders;
        COrder& order = *orders.AddOrder();
        // The order's own position: the first one added gets 0. Tests use these numbers as order
        // indices.
        order.plan.index = orders.GetSize() - 1;
        order.EditText(ORDER_CODE) = code;
        order.lines.header.totalQuantity = 10;
        // Sized by the definitions present at this moment, so a test that needs more of them has
        // to add them first.
        order.requirements.Init(ModelContext().requirementDefinitions.GetSize());
        Locate(order.customer.location);
        return order;
    }

    // A located pair: trailer plate "R<name>", truck plate `name`, driver "Driver <name>".
    CLorryDriver& AddPair(const std::string& name)
    {
        CResources& fleet = Resources();
        CTruck* truck = fleet.trucks.GetOrAdd(name);
        truck->plate = name;
        // Start base, end base and every order's customer share one point, so location plays no
        // part in telling pairs apart.
        Locate(truck->base);
        Locate(truck->endBase);
        CTrailer* trailer = fleet.trailers.GetOrAdd("R" + name);
        trailer->code = "R" + name;
        trailer->plate = "R" + name;
        // Far above the 10 units that AddOrder gives an order, in both the normal and the
        // overloaded capacity.
        for (float& value : trailer->overloadedCapacity)
            value = 1000;
        for (float& value : trailer->capacity)
            value = 1000;
        CDriver* driver = fleet.drivers.AddNew();
        driver->code = "D" + name;
        driver->name = "Driver " + name;
        // Required by the call and not looked at. The pair's row follows the order of adding, so
        // P0 is pair 0.
        int existed = 0;
        return *fleet.pairs.Add(fleet.lorries.Add(truck, trailer), driver, existed);
    }

    void InitRejections()
    {
        // Takes the counts as they stand, so it has to run after the last order or pair is added
        // and again when more follow. SetUserRejection comes after it.
        ModelContext().rejectionModel.InitRejections(
            ModelContext().orders.GetSize(), Resources().pairs.GetSize(),
            ModelContext().wareHouses.GetSize(), true, false, false);
    }

    // Order 0 and four pairs: 0 free, 1 assigned elsewhere only, 2 rejected by the planner,
    // 3 deactivated.
    void FourPairs()
    {
        // No assignment is made here: pair 1 sees the order assigned elsewhere only after a test
        // has given it to pair 0.
        AddOrder("A");
        for (const char* name : {"P0", "P1", "P2", "P3"})
            AddPair(name);
        InitRejections();
        ModelContext().rejectionModel.SetUserRejection(0, 2, true);
        // Set on the pair itself and not in the rejection model, yet the chooser has to list it as
        // a reason too.
        Resources().pairs[3]->SetDeactivated(true);
    }

    std::string Text(QWidget& window, int id)
    {
        // Labels are found by their number as object name. A missing one yields a text that no
        // test expects, so the comparison fails instead of a null pointer being read.
        if (auto* label = window.findChild<QLabel*>(QString::number(id)))
            return label->text().toStdString();
        return "<none>";
    }

    template <class Control> Control* Item(CGeneralDlg& window, int id)
    {
        // Gives null when the control is of another type than asked for.
        return qobject_cast<Control*>(window.GetDlgItem(id));
    }

    void ClickRow(CGeneralListCtrl& list, int row, bool control = false)
    {
        // An item view receives its mouse input on the viewport, so the cell's centre is clicked
        // there. With control the row joins the selection; without it the row replaces it.
        const QRect cell = list.GetCellRect(row, 0);
        QTest::mouseClick(list.viewport(), Qt::LeftButton,
                          control ? Qt::ControlModifier : Qt::NoModifier, cell.center());
    }
};

using Dialog = CDlgChooseAssign;

TEST_F(PlanDialogsTest, ChooserReasonsAndColours)
{
    FourPairs();
    // Order 0 is assigned to pair 0: the other pairs see it assigned elsewhere.
    ModelContext().orders[0]->plan.assignedPairRow = 0;
    ModelContext().orders[0]->EditText(ASSIGNED_TRUCK) = "P0";
    SetTexts({{"ChooseRejection", "Pairs that reject"}});
    // With 0, 0 and trip mode 0 the trip fields are hidden and several pairs can be chosen.
    // Members are filled before Create, which builds the list from them.
    Dialog dialog(0, 0);
    dialog.m_chooseTripMode = 0;
    dialog.m_order = 0;
    ASSERT_TRUE(dialog.Create());
    CGeneralListCtrl& list = *dialog.GetList();
    // Stops the test here if a row is missing, since the checks below read rows 0 to 3.
    ASSERT_EQ(list.GetItemCount(), 4);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Pairs that reject");
    // The dialog is created but never shown, so isVisible would be false for every control;
    // isHidden tells which ones were hidden on purpose.
    for (int id : {Dialog::kTripId, Dialog::kSubtripId, Dialog::kTripLabelId,
                   Dialog::kSubtripLabelId, Dialog::kCloseTripId})
        EXPECT_TRUE(dialog.GetDlgItem(id)->isHidden()) << id;

    // Columns run trailer plate, truck plate, driver and reasons. The list is unsorted, so row 1
    // is pair 1.
    EXPECT_EQ(list.GetItemText(1, 0), "RP1");
    EXPECT_EQ(list.GetItemText(1, 1), "P1");
    EXPECT_EQ(list.GetItemText(1, 2), "DRIVER P1"); // names are kept upper case
    // Assigned elsewhere only: no reason, default colour.
    ASSERT_EQ(dialog.RejectionMaskOf(1), REJECT_ASSIGNED_OTHER);
    // Pair 0 holds the order itself and pair 1 has only the assigned-elsewhere bit, so neither has
    // a reason to show.
    EXPECT_EQ(list.GetItemText(0, 3), "");
    EXPECT_EQ(list.GetItemText(1, 3), "");
    EXPECT_EQ(list.GetRowColor(1), ::kDefaultColor);
    // The planner's own rejection is green, any other reason red and named.
    EXPECT_EQ(list.GetRowColor(2), ColorRef{0x004B9623}); // RGB(35, 150, 75)
    // Colours are stored as blue, green, red from the high byte down: 0x4B, 0x96, 0x23 above are
    // 75, 150 and 35, and 0xFF alone in the low byte is pure red.
    EXPECT_EQ(list.GetRowColor(3), ColorRef{0x000000FF});
    EXPECT_NE(list.GetItemText(3, 3), "");

    // Multiple choice: every selected pair comes back, the first as the chosen one.
    list.clearSelection();
    ClickRow(list, 1);
    ClickRow(list, 3, true);
    dialog.OnOK();
    EXPECT_EQ(dialog.m_chosen, 1);
    EXPECT_EQ(dialog.m_chosenList, (std::vector<int>{1, 3}));
}

TEST_F(PlanDialogsTest, ChooserOrderListMasksAreCombined)
{
    FourPairs();
    AddOrder("B");
    // Sized again because there are now two orders; the first call counted only one.
    InitRejections();
    // Only order 1 is rejected by pair 1.
    ModelContext().rejectionModel.SetUserRejection(1, 1, true);
    Dialog dialog(1, 1);
    dialog.m_orders = {0, 1};
    dialog.m_order = 0; // a whole trip uses the list
    ASSERT_TRUE(dialog.Create());
    // Creation drops the single order in favour of the list, although 0 was given.
    EXPECT_EQ(dialog.m_order, -1);
    // Pair 1 rejects order 1 and not order 0, so one rejection among the listed orders is enough
    // to colour the row.
    EXPECT_EQ(dialog.GetList()->GetRowColor(1), Dialog::kUserRejectedColor);
    EXPECT_EQ(dialog.GetList()->GetRowColor(0), ::kDefaultColor);
}

TEST_F(PlanDialogsTest, ChooserTripFields)
{
    FourPairs();
    SetTexts({{"Trip", "Trip:"}});
    {
        Dialog dialog(1, 0);
        dialog.m_order = 0;
        // The pairs are 0 to 3, so 7 matches none and the first row is selected instead.
        dialog.m_preselected = 7; // outside the pairs
        ASSERT_TRUE(dialog.Create());
        CGeneralListCtrl& list = *dialog.GetList();
        EXPECT_TRUE(list.IsRowSelected(0));
        EXPECT_EQ(list.selectionMode(), QAbstractItemView::SingleSelection);
        auto* trip = Item<QLineEdit>(dialog, Dialog::kTripId);
        auto* box = Item<QCheckBox>(dialog, Dialog::kCloseTripId);
        EXPECT_EQ(trip->text(), "0");
        EXPECT_FALSE(box->isEnabled());
        // Selects the old digit so that typing replaces it; otherwise the field would read 02 or
        // 20.
        trip->selectAll();
        QTest::keyClicks(trip, "2");
        EXPECT_TRUE(box->isEnabled());
        trip->selectAll();
        QTest::keyClicks(trip, "0");
        EXPECT_FALSE(box->isEnabled());
        EXPECT_TRUE(Item<QLineEdit>(dialog, Dialog::kSubtripId)->isEnabled());
        EXPECT_EQ(Text(dialog, Dialog::kTripLabelId), "Trip:");

        // OK with nothing selected chooses no pair.
        list.clearSelection();
        // Minus one stands for no pair, since 0 is a real one.
        dialog.OnOK();
        EXPECT_EQ(dialog.m_chosen, -1);
    }
    {
        // The second argument marks a whole trip, which leaves no subtrip to enter; with 1, 0
        // above the field was enabled.
        Dialog dialog(1, 1);
        ASSERT_TRUE(dialog.Create());
        EXPECT_FALSE(dialog.GetDlgItem(Dialog::kSubtripId)->isEnabled());
    }
    {
        Dialog dialog(1, 0);
        // Hides the fields even though the first argument alone would show them.
        dialog.m_hideTripFields = 1;
        ASSERT_TRUE(dialog.Create());
        EXPECT_TRUE(dialog.GetDlgItem(Dialog::kTripId)->isHidden());
        EXPECT_TRUE(dialog.GetDlgItem(Dialog::kSubtripLabelId)->isHidden());
    }
}

TEST_F(PlanDialogsTest, ChooserRealLoadInformationFollowsTheClickedPair)
{
    FourPairs();
    // Only this pair's trailer has a real load, so the information has to come and go with the
    // pair clicked.
    Resources().pairs[2]->GetTrailer()->realLoad = 1;
    SetTexts({{"Trip", "Trip:"},
              {"AssignTripWithRealLoadInfo", "Real load"},
              {"RealTimeLoadPoolNumber", "Load pool:"},
              {"PoolNumber", "Pool:"}});
    Dialog dialog(1, 0);
    dialog.m_order = 0;
    dialog.m_preselected = 2;
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(Text(dialog, Dialog::kInfoId), "Real load");
    // On opening, the label takes the longer pool text. After a click on the same pair it takes
    // the shorter one, as the last check shows.
    EXPECT_EQ(Text(dialog, Dialog::kTripLabelId), "Load pool:");

    // Sorted by truck plate descending, pair 2 sits on row 1.
    CGeneralListCtrl& list = *dialog.GetList();
    // The rows become P3, P2, P1, P0. Row number and pair now differ, so a handler that took the
    // row for the pair would look at pair 1 when row 1 is clicked.
    list.SetSortState(1, -1);
    list.Resort();
    ASSERT_EQ(list.GetRowData(1), 2);
    ClickRow(list, 0);
    EXPECT_EQ(Text(dialog, Dialog::kInfoId), "");
    EXPECT_EQ(Text(dialog, Dialog::kTripLabelId), "Trip:");
    ClickRow(list, 1);
    EXPECT_EQ(Text(dialog, Dialog::kInfoId), "Real load");
    EXPECT_EQ(Text(dialog, Dialog::kTripLabelId), "Pool:");
}

TEST_F(PlanDialogsTest, ChooserAnswersTheDocumentsRequests)
{
    FourPairs();
    CAssignmentChooserDialog chooser;
    TAssignmentRequest request;
    request.kind = TAssignmentChoiceKind::order;
    request.orders = {0};
    request.proposedPair = 3;
    request.proposedTrip = 4;
    request.proposedSubtrip = 2;
    request.proposedFixed = true;
    TAssignmentChoice choice;
    bool seen = false;
    // DoModal does not return until the dialog closes, so this is queued first and fires in the
    // dialog's own event loop. The flag set inside shows that it ran.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        seen = true;
        EXPECT_EQ(Item<QLineEdit>(*dialog, Dialog::kTripId)->text(), "4");
        // A double click on a row acts as OK.
        CGeneralListCtrl& list = *dialog->GetList();
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier,
                           list.GetCellRect(3, 0).center());
        // If the double click did not close the dialog, it is cancelled here, so the test fails
        // instead of waiting for ever.
        if (dialog->isVisible())
            static_cast<QDialog*>(dialog)->reject();
    });
    ASSERT_TRUE(chooser.DoModal(request, choice));
    EXPECT_TRUE(seen);
    EXPECT_EQ(choice.pair, 3);
    // Trip, subtrip and the fixed mark were not touched in the dialog and come back as proposed.
    EXPECT_EQ(choice.trip, 4);
    EXPECT_EQ(choice.subtrip, 2);
    EXPECT_TRUE(choice.fixed);
    // A deactivated pair can still be chosen, and its reasons travel with the answer. The mask
    // picks out one bit, so others may be set as well.
    EXPECT_EQ(choice.rejectionReasons & REJECT_DEACTIVATED_LORRY, REJECT_DEACTIVATED_LORRY);

    // Several pairs: a cancelled chooser answers false.
    request.kind = TAssignmentChoiceKind::severalPairs;
    QTimer::singleShot(0, [] {
        if (QWidget* dialog = QApplication::activeModalWidget())
            qobject_cast<QDialog*>(dialog)->reject();
    });
    EXPECT_FALSE(chooser.DoModal(request, choice));
}

// "CloseTrip" comes back only while a trip number stands: a box ticked and then left disabled
// by a trip number of 0 closes nothing.
TEST_F(PlanDialogsTest, ChooserClosesTheTripOnlyWithATripNumber)
{
    FourPairs();
    CAssignmentChooserDialog chooser;
    TAssignmentRequest request;
    request.kind = TAssignmentChoiceKind::trip;
    request.orders = {0};
    request.proposedPair = 1;
    // The trip number typed last decides the outcome: 3 keeps the ticked box in force, 0 cancels
    // it.
    for (const char* last : {"3", "0"}) {
        SCOPED_TRACE(last);
        QTimer::singleShot(0, [last, this] {
            auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            auto* trip = Item<QLineEdit>(*dialog, Dialog::kTripId);
            auto* box = Item<QCheckBox>(*dialog, Dialog::kCloseTripId);
            trip->selectAll();
            QTest::keyClicks(trip, "2");
            // The 2 typed just before enables the box; a disabled one would ignore the click and
            // neither case would test anything.
            box->click();
            trip->selectAll();
            QTest::keyClicks(trip, last);
            qobject_cast<QPushButton*>(dialog->GetDlgItem(IDOK))->click();
            if (dialog->isVisible())
                static_cast<QDialog*>(dialog)->reject();
        });
        TAssignmentChoice choice;
        ASSERT_TRUE(chooser.DoModal(request, choice));
        EXPECT_EQ(choice.trip, std::atoi(last));
        // With 3 the answer closes the trip. With 0 the box was ticked too, but the answer is
        // false.
        EXPECT_EQ(choice.closeTrip, std::string(last) != "0");
    }
}

// ---- Fixed times ----------------------------------------------------------------------------

TEST_F(PlanDialogsTest, FixedTimesDateFollowsSchedulingTime)
{
    for (int schedulingTime : {0, 1}) {
        // A global setting, put in place before the window is created, because the date's enabled
        // state is checked straight after Create.
        UserParameters().SchedulingTime = schedulingTime;
        CFixOrderTimesWindow window;
        window.m_date = trv::OleDate(2026, 3, 9);
        ASSERT_TRUE(window.Create());
        auto* date = qobject_cast<QDateEdit*>(window.GetDlgItem(CFixOrderTimesWindow::kDateId));
        EXPECT_EQ(date->isEnabled(), schedulingTime == 1);
        EXPECT_EQ(date->displayFormat(), "dd/MM/yyyy");
        // The date is shown whether or not it can be edited.
        EXPECT_EQ(date->date(), QDate(2026, 3, 9));
    }
}

TEST_F(PlanDialogsTest, FixedTimesAnswerMinutesAndFlags)
{
    using W = CFixOrderTimesWindow;
    // Needed for the date to be editable, as it is changed below.
    UserParameters().SchedulingTime = 1;
    CFixOrderTimesDialog dialog;
    TFixOrderTimesValues values;
    values.date = trv::OleDate(2026, 3, 9);
    values.startFixed = true;
    // Times are minutes from midnight: 8 * 60 + 30 = 510 must show as 08:30.
    values.startMinute = 8 * 60 + 30;
    values.endFixed = true;
    values.endMinute = 17 * 60;
    QTimer::singleShot(0, [] {
        auto* window = qobject_cast<W*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        auto* arrival = qobject_cast<QTimeEdit*>(window->GetDlgItem(W::kArrivalId));
        auto* leave = qobject_cast<QTimeEdit*>(window->GetDlgItem(W::kLeaveId));
        EXPECT_EQ(arrival->displayFormat(), "HH:mm");
        EXPECT_EQ(arrival->time(), QTime(8, 30));
        EXPECT_TRUE(leave->isEnabled());
        // Clearing the leave box disables its time.
        qobject_cast<QCheckBox*>(window->GetDlgItem(W::kUseLeaveId))->click();
        EXPECT_FALSE(leave->isEnabled());
        arrival->setTime(QTime(9, 45));
        qobject_cast<QDateEdit*>(window->GetDlgItem(W::kDateId))->setDate(QDate(2026, 3, 10));
        qobject_cast<QPushButton*>(window->GetDlgItem(IDOK))->click();
        if (window->isVisible())
            static_cast<QDialog*>(window)->reject();
    });
    ASSERT_TRUE(dialog.DoModal(values));
    EXPECT_TRUE(values.startFixed);
    // The new arrival of 09:45 comes back as 585 minutes.
    EXPECT_EQ(values.startMinute, 9 * 60 + 45);
    EXPECT_FALSE(values.endFixed);
    EXPECT_EQ(values.date.GetDay(), 10);
    // The date answers as a whole day; the time stays in the minute fields alone.
    EXPECT_EQ(values.date.GetHour(), 0);
}

// ---- Orders that cannot be scheduled ----------------------------------------------------------

// An entity editor that records the orders it opens and answers saves in turn.
class CFakeEditors : public EntityEditors
{
  public:
    bool EditOrder(int orderIndex, const std::string&) override
    {
        opened.push_back(orderIndex);
        // Takes the next planned answer from the front. With none left the edit counts as not
        // saved.
        const bool saved = !saves.empty() && saves.front();
        if (!saves.empty())
            saves.pop_front();
        return saved;
    }
    void EditTruck(int) override {}
    void EditWarehouse(int) override {}
    std::vector<int> opened;
    std::deque<bool> saves;
};

class NonScheduledTest : public PlanDialogsTest
{
  protected:
    // Two pairs and four orders: 0 "A" refused by both pairs, of customer "Bar Pepe" in
    // "Madrid"; 1 "B" with nothing to say; 2 "C" unlinked (a warning); 3 "A" partition 2,
    // refused.
    void FourOrders()
    {
        // Filled in before further orders are added, through the reference AddOrder returned.
        COrder& a = AddOrder("A");
        a.customer.location.name = "Bar Pepe";
        a.customer.location.city = "Madrid";
        AddOrder("B");
        AddOrder("C").plan.unlinkedMark = 1;
        // Shares its code with order 0, so a search by code alone would end at the wrong order.
        AddOrder("A").plan.partitionNumber = 2;
        AddPair("P0");
        AddPair("P1");
        // Comes after all four orders and both pairs, so that the rejections set next have a place
        // for each combination.
        InitRejections();
        for (int order : {0, 3})
            for (int pair : {0, 1})
                ModelContext().rejectionModel.SetUserRejection(order, pair, true);
        SetTexts({{"Warning", "Warn"},
                  {"NotScheduled", "Refused"},
                  {"DesvinculadoPedido", "Unlinked"},
                  {"ButtonClose", "Close"},
                  {"ButtonCancel", "Cancel"}});
    }

    void DoubleClick(CGeneralListCtrl& list, int row)
    {
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier,
                           list.GetCellRect(row, 0).center());
    }
};

TEST_F(NonScheduledTest, RowsShowTheReasonsOfTheOrdersThatHaveOne)
{
    FourOrders();
    // Neither a document nor an editor is needed just to list the reasons.
    CDlgNonPossible dialog(nullptr, nullptr);
    dialog.m_orders = {0, 1, 2, 3};
    ASSERT_TRUE(dialog.Create());
    CGeneralListCtrl& list = *dialog.GetList();
    // Order 1 has no reason and gets no row, so row 1 is order 2 and row 2 is order 3.
    ASSERT_EQ(list.GetItemCount(), 3);
    const std::vector<std::string> first{list.GetItemText(0, 0), list.GetItemText(0, 1),
                                         list.GetItemText(0, 2), list.GetItemText(0, 3)};
    // Code, partition, state and customer with the city in brackets. Order 0 was given no
    // partition number and shows 1.
    EXPECT_EQ(first, (std::vector<std::string>{"A", "1", "Refused", "Bar Pepe (Madrid)"}));
    EXPECT_NE(list.GetItemText(0, 4), "");
    EXPECT_EQ(list.GetRowColor(0), ColorRef{0x000000FF});
    EXPECT_EQ(list.GetItemText(1, 0), "C");
    EXPECT_EQ(list.GetItemText(1, 2), "Warn");
    EXPECT_EQ(list.GetItemText(1, 4), "Unlinked");
    EXPECT_EQ(list.GetRowColor(1), ::kDefaultColor);
    // Partition 2 tells this row from the first, which has the same code.
    EXPECT_EQ(list.GetItemText(2, 1), "2");
}

// Orders without a reason open no window, and the answer is that of OK; a list opened on them
// all the same closes by itself as OK does.
TEST_F(NonScheduledTest, OrdersWithoutReasonGiveNoWindow)
{
    FourOrders();
    CNonPossibleOrdersDialog shown(nullptr, nullptr);
    bool opened = false;
    QTimer::singleShot(0, [&opened] {
        if (QWidget* window = QApplication::activeModalWidget()) {
            opened = true;
            qobject_cast<QDialog*>(window)->reject();
        }
    });
    EXPECT_FALSE(shown.Show({1}, false));
    EXPECT_FALSE(opened);
    // No window opened, so the timer is still waiting. It is run off now; left pending, it could
    // fire during DoModal below and cancel that dialog.
    QCoreApplication::processEvents();

    CDlgNonPossible dialog(nullptr, nullptr);
    dialog.m_orders = {1};
    EXPECT_EQ(dialog.DoModal(), IDOK);
}

// A double-click opens the row's order, found by code and partition; OK after a save raises the
// document's restart mark, Cancel never does, and a later edit left unsaved keeps the change.
TEST_F(NonScheduledTest, EditingFromTheListRestartsTheEngineOnOk)
{
    struct TCase
    {
        const char* name;
        // One entry for each double click: the answers the editor gives in turn, and so the number
        // of edits too.
        std::deque<bool> saves;
        int button;
        bool restart;
    };
    for (const TCase& c :
         {TCase{"saved, OK", {true}, IDOK, true}, TCase{"saved, Cancel", {true}, IDCANCEL, false},
          TCase{"not saved, OK", {false}, IDOK, false},
          TCase{"saved, then not, OK", {true, false}, IDOK, true}}) {
        SCOPED_TRACE(c.name);
        // New for each case, since a restart mark raised by one case would show up in the next.
        std::unique_ptr<CTrevantorDoc> document = NewDocument();
        FourOrders();
        CFakeEditors editors;
        editors.saves = c.saves;
        CDlgNonPossible dialog(document.get(), &editors);
        dialog.m_orders = {0, 1, 2, 3};
        ASSERT_TRUE(dialog.Create());
        dialog.show();
        // Row 2 is order 3, because order 1 is not listed. The row is opened once for each planned
        // answer.
        for (std::size_t k = 0; k < c.saves.size(); ++k)
            DoubleClick(*dialog.GetList(), 2);
        // As many copies of 3 as there were edits. An entry of 0 would mean that the partition was
        // ignored and the other order with code A was opened.
        EXPECT_EQ(editors.opened, std::vector<int>(c.saves.size(), 3));
        qobject_cast<QPushButton*>(dialog.GetDlgItem(c.button))->click();
        EXPECT_EQ(document->RestartRequested(), c.restart);
        // Orders and resources are global. Without the resets the next case would add its four
        // orders after these, and the indices would no longer start at 0.
        ResetModelContext();
        ResetResources();
    }
}

// Cancel is hidden while the document has an engine; a close-only list shows only its Close
// button, kept even with an engine as the one way out.
TEST_F(NonScheduledTest, ButtonsFollowTheEngineAndTheCloseOnlyMode)
{
    struct TCase
    {
        bool engine;
        int closeOnly;
        bool okShown;
        bool cancelShown;
        const char* cancelText;
    };
    // The document as a run shows it: with an engine, or none.
    class CRunningDocument : public CTrevantorDoc
    {
      public:
        CRunningDocument() : CTrevantorDoc(nullptr) {}
        // Answers with whatever the test has put in the field, so one document can play both
        // states.
        CTrevantorEngine* Engine() const override { return engine; }
        CTrevantorEngine* engine = nullptr;
    };
    CRunningDocument document;
    COptimiserFixture fixture;
    fixture.BuildRandom(4, 1); // 1 pair
    InitRejections();
    // Gives order 0 a reason, since a list with nothing to show would not stay open.
    ModelContext().rejectionModel.SetUserRejection(0, 0, true);
    TParametrosPoblacion block;
    // The smallest of populations: the engine only has to exist for the document to report it, and
    // this test never runs it.
    block.populationSize = 2;
    block.survivors = 1;
    block.randomFirstGene = 1;
    std::unique_ptr<CTrevantorEngine> engine = MakePlanningEngine(1, block);
    SetTexts({{"ButtonClose", "Close"}, {"ButtonCancel", "Cancel"}});
    for (const TCase& c :
         {TCase{false, 0, true, true, "Cancel"}, TCase{true, 0, true, false, "Cancel"},
          TCase{false, 1, false, true, "Close"}, TCase{true, 1, false, true, "Close"}}) {
        SCOPED_TRACE(testing::Message() << "engine " << c.engine << ", close only " << c.closeOnly);
        // Set before the dialog is created, as its buttons are checked right after Create.
        document.engine = c.engine ? engine.get() : nullptr;
        CDlgNonPossible dialog(&document, nullptr);
        dialog.m_orders = {0};
        dialog.m_closeOnly = c.closeOnly;
        ASSERT_TRUE(dialog.Create());
        auto* ok = qobject_cast<QPushButton*>(dialog.GetDlgItem(IDOK));
        auto* cancel = qobject_cast<QPushButton*>(dialog.GetDlgItem(IDCANCEL));
        // The dialog is not shown, so the buttons' own hidden flag is read and not their
        // visibility.
        EXPECT_EQ(!ok->isHidden(), c.okShown);
        EXPECT_EQ(!cancel->isHidden(), c.cancelShown);
        // In close-only mode the cancel button is the one that reads Close. Its text is checked
        // even in the case where an engine hides it.
        EXPECT_EQ(cancel->text().toStdString(), c.cancelText);
    }
    // The engine is declared after the document and so destroyed before it; cleared here so the
    // document is not left pointing at it.
    document.engine = nullptr;
}

// A rejection pass that finds orders no pair can serve shows them through the installed list;
// its Cancel makes the pass answer 0.
TEST_F(NonScheduledTest, ARejectionPassShowsTheList)
{
    FourOrders();
    CNonPossibleOrdersDialog shown(nullptr, nullptr);
    // A global pointer to a local object, so it has to be reset before the test ends.
    ModelContext().nonPossibleDialog = &shown;
    // Starts below any real count, so the last check also fails if the list never opened.
    int rows = -1;
    QTimer::singleShot(0, [&rows] {
        auto* dialog = qobject_cast<CDlgNonPossible*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        rows = dialog->GetList()->GetItemCount();
        // Cancelling is what turns the pass's answer into the 0 expected below.
        qobject_cast<QDialog*>(dialog)->reject();
    });
    EXPECT_EQ(ModelContext().rejectionModel.SetRejections(true, -1, -1, false), 0);
    ModelContext().nonPossibleDialog = nullptr;
    EXPECT_GE(rows, 2); // orders 0 and 3 at least
}

} // namespace
