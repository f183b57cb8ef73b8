// The resource editor's pages through their widgets on a stored pair: details (deactivation
// under the lock, driver relinking, identity edits, depot, capacities), times (day offsets),
// costs, tanks with the tank editor, and the transport card.

#include "KLV/Translate.h"
#include "TruckEditorFixture.h"
#include "controls/FormatEdit.h"
#include "controls/GeneralPageContainerDlg.h"
#include "dialogs/DlgEditTank.h"
#include "dialogs/TrucksTabCosts.h"
#include "dialogs/TrucksTabDetails.h"
#include "dialogs/TrucksTabTanks.h"
#include "dialogs/TrucksTabTimes.h"
#include "dialogs/TrucksTabTransportCard.h"
#include "model/ModelContext.h"
#include "model/Resources.h"
#include "params/Parameters.h"
#include "routing/NodesCheck.h"
#include "routing/RoutingContext.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <string>
#include <vector>

namespace {

using trv::test::Item;
using trv::test::Type;
using PairEditor = CDlgEditTruckTab;
using PairDetails = CTrucksTabDetails;
using PairTimes = CTrucksTabTimes;
using PairCosts = CTrucksTabCosts;
using PairTanks = CTrucksTabTanks;
using PairCard = CTrucksTabTransportCard;

// Each test prepares the stored pair and the user parameters, opens the editor on record 1, works
// the widgets of a page and saves through Apply. It then reads the result from the model, the
// recorded plan calls or the prompts. The preparation has to come before Open, because the pages
// take their values from the model when the editor is created. Many tests mark the page modified
// by hand, so that the save runs through it even when no widget has reported a change.
class TrucksTabPagesTest : public trv::test::TruckEditorTest
{
  protected:
    void SetUp() override
    {
        TruckEditorTest::SetUp();
        pair = &AddPair("1234ABC", "R-1", "D1", "ANA");
        // The second pair gives the driver tests an existing driver, code ABC, to link to, and a
        // neighbour whose data must stay as it is.
        AddPair("7777BBB", "R-7", "ABC", "BEA");
    }
    CTab& Details() { return Page(PairEditor::kDetailsPage); }
    CTab& Times() { return Page(PairEditor::kTimesPage); }
    // Takes minutes of one day, 0 to 1439: 599 becomes 09:59. From 1440 on QTime would be invalid,
    // so a day offset can't be set this way.
    void SetTime(int id, int minutes)
    {
        Item<QTimeEdit>(Times(), id)->setTime(QTime(minutes / 60, minutes % 60));
    }
    std::string ShownTime(int id) { return Item<QTimeEdit>(Times(), id)->text().toStdString(); }
    bool Ticked(CTab& page, int id) { return Item<QCheckBox>(page, id)->isChecked(); }
    // Marks the page itself, so the save does not depend on the edit reporting a value set from
    // code.
    void SetNumber(CTab& page, int id, double value)
    {
        Item<CFormatEdit>(page, id)->SetValueAndRemember(value);
        page.SetModified(true);
    }

    // Not owned here: it is entry 0 of the resource list, which is record 1 in the editor, and is
    // not to be used after TearDown resets the resources.
    CLorryDriver* pair = nullptr;
};

// ---- Details --------------------------------------------------------------------------------

TEST_F(TrucksTabPagesTest, DeactivatingUnderASearchLocksAndUpdatesOnce)
{
    Open(1);
    // click() acts as a user would and also emits clicked, which setChecked would not.
    Item<QCheckBox>(Details(), PairDetails::kDeactivatedId)->click();
    ASSERT_TRUE(Apply());
    // Apply empties the recorded calls before saving, so these counts cover this one save and not
    // the opening of the editor.
    EXPECT_EQ(Count("lock CTrucksTabDetails::Save"), 1);
    EXPECT_EQ(Count("unlock CTrucksTabDetails::Save"), 1);
    EXPECT_EQ(Count("update"), 1);
    EXPECT_EQ(pair->deactivated, 1);
    EXPECT_NE(pair->flags & PAIR_DEACTIVATED, 0);

    // Saved again unchanged: the page takes no lock.
    Details().SetModified(true);
    ASSERT_TRUE(Apply());
    EXPECT_EQ(Count("lock CTrucksTabDetails::Save"), 0);
    EXPECT_EQ(Count("update"), 0);
}

// Typing abc finds driver ABC whatever the case, so the pair is linked to the driver of the second
// pair and no new one appears. Z9 matches nobody, so a third driver is created and takes the typed
// name. The last check proves that the shared driver BEA was not renamed on the way.
TEST_F(TrucksTabPagesTest, AnotherEmployeeNumberRelinksOrCreatesTheDriver)
{
    Open(1);
    Type(Details(), PairDetails::kDriverCodeId, "abc");
    Details().SetModified(true);
    ASSERT_TRUE(Apply());
    ASSERT_EQ(pair->driver, Resources().pairs[1]->driver);
    EXPECT_EQ(pair->GetDriverCode(), "ABC");

    Type(Details(), PairDetails::kDriverCodeId, "Z9");
    Type(Details(), PairDetails::kDriverNameId, "Zoe");
    Details().SetModified(true);
    ASSERT_TRUE(Apply());
    // Stops the test before index 2 is read from a list that may be shorter.
    ASSERT_EQ(Resources().drivers.GetSize(), 3);
    EXPECT_EQ(pair->driver, Resources().drivers[2]);
    EXPECT_EQ(pair->GetDriverCode(), "Z9");
    EXPECT_EQ(pair->GetDriverName(), "ZOE");
    EXPECT_EQ(Resources().pairs[1]->GetDriverName(), "BEA");
}

TEST_F(TrucksTabPagesTest, CodesEqualToPlatesShowOnlyTheTruckPlate)
{
    // AddPair already made each code equal to its own plate. With the trailer's two values set to
    // the truck's plate, all four identity values are the same.
    pair->GetTrailer()->code = "1234ABC";
    pair->GetTrailer()->plate = "1234ABC";
    Open(1);
    const std::pair<int, bool> shown[] = {{PairDetails::kTruckPlateId, true},
                                          {PairDetails::kTruckCodeId, false},
                                          {PairDetails::kTrailerCodeId, false},
                                          {PairDetails::kTrailerPlateId, false}};
    for (const auto& [id, visible] : shown) {
        // isHidden tells whether the edit itself was hidden. isVisible would also be false for a
        // shown edit on a page that is not in front.
        EXPECT_EQ(!Details().GetDlgItem(id)->isHidden(), visible) << id;
        EXPECT_FALSE(Details().GetDlgItem(id)->isEnabled()) << id;
    }
}

// The depot starts as BASE1 at 1.0, 2.0. Typing BASE2, a code found among the collected nodes,
// must bring that node's point, -3.7 and 40.4, and ask the plan once to check the nodes.
TEST_F(TrucksTabPagesTest, ADepotCodeTakesItsNodeAndAnAddressChangeItsPoint)
{
    TLocationData node;
    node.code = "BASE2";
    node.coordinates.longitude = -3.7;
    node.coordinates.latitude = 40.4;
    RoutingContext().nodes.Collected().Map(kLocationBase)["BASE2"] = node;
    CTruck& truck = *pair->GetTruck();
    truck.base.code = "BASE1";
    truck.base.street = "Calle 1";
    truck.base.coordinates.longitude = 1.0;
    truck.base.coordinates.latitude = 2.0;
    Open(1);
    Type(Details(), TruckDepotIds().code, "BASE2");
    ASSERT_TRUE(Apply());
    EXPECT_EQ(Count("check nodes"), 1);
    EXPECT_EQ(truck.base.code, "BASE2");
    EXPECT_DOUBLE_EQ(truck.base.coordinates.longitude, -3.7);
    EXPECT_DOUBLE_EQ(truck.base.coordinates.latitude, 40.4);

    // Only the street: the same code, no node check, the point unknown.
    Type(Details(), TruckDepotIds().street, "Calle 2");
    ASSERT_TRUE(Apply());
    EXPECT_EQ(Count("check nodes"), 0);
    EXPECT_EQ(truck.base.code, "BASE2");
    EXPECT_EQ(truck.base.street, "CALLE 2");
    // The point held until now belonged to the former street, so keeping it would place the new
    // address wrongly.
    EXPECT_DOUBLE_EQ(truck.base.coordinates.longitude, kNotLocatedCoordinate);
    // The same edit also reaches the driver's depot, where the text keeps its typed case, while
    // the truck's is in capitals.
    EXPECT_EQ(pair->driver->base.street, "Calle 2");
}

TEST_F(TrucksTabPagesTest, CapacitiesFollowTheQuantitiesAndTheBulkTanks)
{
    struct Case
    {
        int quantities, tanks;
        bool inBulk;
        bool first, second, third;
    };
    // Without quantities control only the third capacity can be edited. With it all three can,
    // until tanks are in use and the bulk box is ticked: then the second is closed, because saving
    // fills it with the sum of the tanks.
    const Case cases[] = {{0, 0, false, false, false, true},
                          {1, 0, false, true, true, true},
                          {1, 1, false, true, true, true},
                          {1, 1, true, true, false, true}};
    for (const Case& c : cases) {
        UserParameters().QuantitiesControl = c.quantities;
        UserParameters().Tanks = c.tanks;
        Open(1);
        if (c.inBulk)
            Item<QCheckBox>(Page(PairEditor::kTanksPage), PairTanks::kInBulkId)->setChecked(true);
        // The bulk box sits on another page, so the enabling here is worked out again after it
        // changes.
        Details().UpdateControls();
        const bool expected[3] = {c.first, c.second, c.third};
        const int ids[3] = {PairDetails::kCapacity1Id, PairDetails::kCapacity2Id,
                            PairDetails::kCapacity3Id};
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(Details().GetDlgItem(ids[k])->isEnabled(), expected[k])
                << c.quantities << c.tanks << c.inBulk << k;
    }
}

// ---- Times ----------------------------------------------------------------------------------

TEST_F(TrucksTabPagesTest, WorkingWindowsAndLunchesRoundTrip)
{
    // Times are minutes from midnight of the planning day, negative for the days before. The
    // pickers show only the time of day, and a ticked box says that the time lies off the planning
    // day.
    struct Case
    {
        int start, end, lunchStart, lunchEnd;
        const char *shownStart, *shownEnd;
        bool startBox, endBox, lunchBox;
    };
    // -120 is 22:00 of the day before, since -120 + 1440 = 1320, and 1800 is 06:00 of the day
    // after. 3000 is two days ahead, 2 * 1440 + 120, and shows 02:00 with the same single tick.
    // The box can't tell one day from two, so the save has to keep the loaded offset.
    const Case cases[] = {
        {-120, 1800, 720, 780, "22:00", "06:00", true, true, false},
        {1500, 3000, 1600, 1650, "01:00", "02:00", true, true, true},
        {-1500, 600, 720, 780, "23:00", "10:00", true, false, false},
        {480, 1020, 1440, 1480, "08:00", "17:00", false, false, true},
        {480, 1020, 1500, 1530, "08:00", "17:00", false, false, true},
        // A driver without lunch keeps none.
        {480, 1020, kUnsetTime, kUnsetTime, "08:00", "17:00", false, false, false},
    };
    for (const Case& c : cases) {
        CDriver& driver = *pair->driver;
        driver.workingWindow = CTimeWindow(c.start, c.end);
        driver.lunchWindow = CTimeWindow(c.lunchStart, c.lunchEnd);
        Open(1);
        EXPECT_EQ(ShownTime(PairTimes::kStartId), c.shownStart) << c.start;
        EXPECT_EQ(ShownTime(PairTimes::kEndId), c.shownEnd) << c.end;
        EXPECT_EQ(Ticked(Times(), PairTimes::kStartBeforeId), c.startBox) << c.start;
        EXPECT_EQ(Ticked(Times(), PairTimes::kEndAfterId), c.endBox) << c.end;
        EXPECT_EQ(Ticked(Times(), PairTimes::kLunchBeforeId), c.lunchBox) << c.lunchStart;
        // Nothing was typed, so the page is marked by hand to be written. A loss in loading or
        // saving then shows up as a changed window.
        Times().SetModified(true);
        ASSERT_TRUE(Apply());
        EXPECT_EQ(driver.workingWindow.start, c.start);
        EXPECT_EQ(driver.workingWindow.end, c.end);
        EXPECT_EQ(driver.lunchWindow.start, c.lunchStart);
        EXPECT_EQ(driver.lunchWindow.end, c.lunchEnd);
    }
}

// Each way of changing the picker moves the end from 18:00 to 19:00, 1080 to 1140 minutes.
// Everything else on the pair has to stay exactly as stored.
TEST_F(TrucksTabPagesTest, ATimeOnlyChangeEnablesApplyAndWritesThatTimeAlone)
{
    CDriver& driver = *pair->driver;
    driver.workingWindow = CTimeWindow(420, 1080);
    driver.lunchWindow = CTimeWindow(kUnsetTime, kUnsetTime);
    driver.maximumWorkingMinutes = 600;
    driver.maximumDrivingMinutes = 540;
    // This fraction and the distance below have several decimals and are compared exactly later,
    // so rewriting an untouched field from rounded text would be noticed.
    pair->GetTruck()->ability = 0.333f;
    pair->maximumDistanceWithoutDriving = 12.345f;
    // The arrows (the line edit's signals blocked), the Up key and typing.
    const std::function<void(QTimeEdit&)> changes[] = {
        [](QTimeEdit& picker) {
            // stepBy moves the current section, so the hour is selected first to make one step
            // sixty minutes.
            picker.setCurrentSection(QDateTimeEdit::HourSection);
            picker.stepBy(1);
        },
        [](QTimeEdit& picker) { QTest::keyClick(&picker, Qt::Key_Up); },
        [](QTimeEdit& picker) {
            auto* text = picker.findChild<QLineEdit*>();
            // With the whole text selected, insert replaces it instead of adding to it.
            text->selectAll();
            text->insert("19:00");
        },
    };
    for (const auto& change : changes) {
        // The pass before saved 1140, so the end is put back before the editor loads it again.
        driver.workingWindow.end = 1080;
        Open(1);
        // Fetched after Open, since each Open replaces the editor and its widgets.
        QWidget* apply = editor->GetDlgItem(CGeneralPageContainerDlg::kSaveId);
        editor->UpdateControls();
        // Without this starting state an enabled button after the change would prove nothing.
        ASSERT_FALSE(apply->isEnabled());
        change(*Item<QTimeEdit>(Times(), PairTimes::kEndId));
        editor->UpdateControls();
        EXPECT_TRUE(apply->isEnabled());
        ASSERT_TRUE(Apply());
        EXPECT_EQ(driver.workingWindow.end, 1140);
        EXPECT_EQ(driver.workingWindow.start, 420);
        EXPECT_EQ(driver.lunchWindow.start, kUnsetTime);
        EXPECT_EQ(driver.lunchWindow.end, kUnsetTime);
        EXPECT_EQ(driver.maximumWorkingMinutes, 600);
        EXPECT_EQ(driver.maximumDrivingMinutes, 540);
        EXPECT_EQ(pair->GetTruck()->ability, 0.333f);
        EXPECT_EQ(pair->maximumDistanceWithoutDriving, 12.345f);
    }
}

// An end equal to its start, 600 and 600, is accepted, and one minute less is refused. The refused
// save brings the times page to the front and leaves the stored end at 600.
TEST_F(TrucksTabPagesTest, AnEndBeforeItsStartIsRefused)
{
    Open(1);
    SetTime(PairTimes::kStartId, 600);
    SetTime(PairTimes::kEndId, 600);
    EXPECT_TRUE(Times().IsModified());
    EXPECT_TRUE(Apply());
    EXPECT_EQ(pair->driver->workingWindow.end, 600);
    SetTime(PairTimes::kEndId, 599);
    EXPECT_FALSE(Apply());
    EXPECT_EQ(MessageKeys(), std::vector<std::string>{"InvalidFromToTimeFormat"});
    EXPECT_EQ(editor->GetCurrentPage(), editor->GetPageIndex(PairEditor::kTimesPage));
    EXPECT_EQ(pair->driver->workingWindow.end, 600);
}

TEST_F(TrucksTabPagesTest, ANewRecordShowsTheDefaultsAndNothingOfTheRecordBefore)
{
    CUserParameters& parameters = UserParameters();
    parameters.WTFrom = 420;
    parameters.WTTo = 1140;
    parameters.MaxDrivingTime = 540;
    parameters.MaxWorkingTime = 600;
    parameters.AvailableDays = 5;
    parameters.SchedulingTime = 1;
    // These values would tick all three boxes and show other times than the defaults, so anything
    // left over from this record is visible on the new one.
    pair->driver->workingWindow = CTimeWindow(-120, 1800);
    pair->driver->lunchWindow = CTimeWindow(1500, 1530);
    pair->driver->lunchMinutes = 45;
    Open(1);
    editor->OnCommand(CGeneralPageContainerDlg::kNewId);
    ASSERT_TRUE(editor->IsNewRecord());
    // The defaults in minutes read as times of day: 420 is 07:00, 1140 is 19:00, 540 is 09:00 and
    // 600 is 10:00. The lunch fields have no default among the parameters set here and start at
    // zero.
    const std::pair<int, const char*> shown[] = {
        {PairTimes::kStartId, "07:00"},      {PairTimes::kEndId, "19:00"},
        {PairTimes::kMaxDrivingId, "09:00"}, {PairTimes::kMaxWorkingId, "10:00"},
        {PairTimes::kLunchStartId, "00:00"}, {PairTimes::kLunchDurationId, "00:00"}};
    for (const auto& [id, text] : shown)
        EXPECT_EQ(ShownTime(id), text) << id;
    for (int id : {PairTimes::kStartBeforeId, PairTimes::kEndAfterId, PairTimes::kLunchBeforeId})
        EXPECT_FALSE(Ticked(Times(), id)) << id;
    EXPECT_EQ(Item<QSpinBox>(Times(), PairTimes::kAvailableDaysId)->value(), 5);
}

// When both limits are 480, raising the first to 540 raises the one with cuts too. When the second
// is 300 it was set apart on purpose by its value, and stays 300.
TEST_F(TrucksTabPagesTest, EqualWorkingLimitsStayEqual)
{
    for (int withCuts : {480, 300}) {
        pair->driver->maximumWorkingMinutes = 480;
        pair->driver->maximumWorkingMinutesWithCuts = withCuts;
        Open(1);
        SetTime(PairTimes::kMaxWorkingId, 540);
        Times().SetModified(true);
        ASSERT_TRUE(Apply());
        EXPECT_EQ(pair->driver->maximumWorkingMinutes, 540);
        EXPECT_EQ(pair->driver->maximumWorkingMinutesWithCuts, withCuts == 480 ? 540 : 300);
    }
}

// ---- Costs ----------------------------------------------------------------------------------

TEST_F(TrucksTabPagesTest, CostsGoToTheTruckTheTrailerAndTheDriver)
{
    // The trailer's values are set again in each pass, because the first pass changes them.
    for (int fares : {1, 0}) {
        UserParameters().Fares = fares;
        CTrailer& trailer = *pair->GetTrailer();
        trailer.kmCost = 0.7f;
        trailer.fareId = "F1";
        trailer.fareSubId = "S1";
        Open(1);
        CTab& costs = Page(PairEditor::kCostsPage);
        // With fares off the two fare edits are hidden, and the save must leave the stored F1 and
        // S1 untouched.
        EXPECT_EQ(costs.GetDlgItem(PairCosts::kFareIdId)->isHidden(), fares == 0);
        EXPECT_EQ(costs.GetDlgItem(PairCosts::kFareSubIdId)->isHidden(), fares == 0);
        SetNumber(costs, PairCosts::kKmCostId, 1.25);
        SetNumber(costs, PairCosts::kHourlyCostId, 20);
        if (fares != 0)
            Type(costs, PairCosts::kFareSubIdId, "S2");
        ASSERT_TRUE(Apply());
        EXPECT_FLOAT_EQ(pair->GetTruck()->kmCost, 1.25f);
        // The page's kilometre cost goes whole to the truck, and the 0.7 of the trailer is
        // cleared.
        EXPECT_FLOAT_EQ(trailer.kmCost, 0.0f);
        EXPECT_FLOAT_EQ(pair->driver->hourlyCost, 20.0f);
        EXPECT_EQ(trailer.fareId, "F1");
        EXPECT_EQ(trailer.fareSubId, fares != 0 ? "S2" : "S1");
    }
}

// ---- Tanks ----------------------------------------------------------------------------------

class TrucksTabTanksTest : public TrucksTabPagesTest
{
  protected:
    // The parameters and the table are set before a test opens the editor, as the tanks page and
    // its columns depend on them.
    void SetUp() override
    {
        TrucksTabPagesTest::SetUp();
        UserParameters().QuantitiesControl = 1;
        UserParameters().Tanks = 1;
        // A trips incompatibility table shows the groups column.
        ModelContext().tripsIncompatibilities.table.Create(2, 2);
    }
    // The cast is unchecked and relies on this page index holding the tanks page.
    PairTanks& Tanks() { return static_cast<PairTanks&>(Page(PairEditor::kTanksPage)); }
    QTreeWidget& List() { return *Item<QTreeWidget>(Tanks(), PairTanks::kListId); }
    // Adds to the rows already listed and ticks the bulk box first. The rows are put in directly,
    // without the tank editor, so its limit on the number of tanks is not consulted.
    void TypeRows(const std::vector<TTankRow>& rows)
    {
        Item<QCheckBox>(Tanks(), PairTanks::kInBulkId)->setChecked(true);
        for (const TTankRow& row : rows) {
            List().addTopLevelItem(new QTreeWidgetItem(&List(), QStringList{"", ""}));
            Tanks().SetTankRow(List().topLevelItemCount() - 1, row.groups, row.capacity);
        }
        Tanks().SetModified(true);
    }
    // Runs the tank editor opened by `command`, typing `capacity` and pressing OK.
    bool AddThroughTheEditor(double capacity)
    {
        bool shown = false;
        // OnAddTank blocks in the dialog's own event loop, so the answer is queued beforehand and
        // runs inside that loop. If no dialog opens, the timer can fire after this function has
        // returned. The null check therefore has to come before shown, a local variable, is
        // written.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<CDlgEditTank*>(QApplication::activeModalWidget());
            if (dialog == nullptr)
                return;
            shown = true;
            Item<CFormatEdit>(*dialog, CDlgEditTank::kCapacityId)->SetValueAndRemember(capacity);
            dialog->OnOK();
        });
        Tanks().OnAddTank();
        return shown;
    }
};

// Typed as 3000, 1000, 2000, the tanks are stored as 1000, 2000, 3000. The groups live in a
// separate list by tank index, so they have to move with their tank: 4 goes to the first, none to
// the second, 3-5-7 to the third.
TEST_F(TrucksTabTanksTest, RowsSaveAsTanksInCapacityOrderWithTheirGroups)
{
    Open(1);
    TypeRows({{3000, "3-5-7"}, {1000, "4"}, {2000, ""}});
    EXPECT_DOUBLE_EQ(Tanks().GetTotal(), 6000);
    ASSERT_TRUE(Apply());
    const CTanks& tanks = pair->GetTrailer()->tanks;
    ASSERT_EQ(tanks.GetSize(), 3);
    const std::vector<std::vector<int>> groups = {{4}, {}, {3, 5, 7}};
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(tanks[k]->capacity, 1000.0f * static_cast<float>(k + 1));
        const CSmartIntArray& own = tanks.GetInitialGroupsPerTank()[static_cast<size_t>(k)];
        EXPECT_EQ(std::vector<int>(own.begin(), own.end()), groups[static_cast<size_t>(k)]);
    }
    // In bulk the second capacity is their sum.
    EXPECT_FLOAT_EQ(pair->GetTrailer()->capacity[1], 6000.0f);

    // Loaded again they show in the trailer's order.
    Open(1);
    ASSERT_EQ(List().topLevelItemCount(), 3);
    EXPECT_EQ(List().topLevelItem(0)->text(1).toStdString(), "4");
    EXPECT_EQ(List().topLevelItem(2)->text(1).toStdString(), "3-5-7");
}

// The stored tank of 1000 does not count while the bulk box is unticked, so the second capacity
// keeps its 500 instead of taking the sum.
TEST_F(TrucksTabTanksTest, WithoutBulkTheListIsOffAndTheSecondCapacityStays)
{
    pair->GetTrailer()->capacity[1] = 500;
    pair->GetTrailer()->tanks.AddTank(1000, 0);
    Open(1);
    Tanks().UpdateControls();
    EXPECT_FALSE(List().isEnabled());
    EXPECT_FALSE(Tanks().GetDlgItem(PairTanks::kAddId)->isEnabled());
    Tanks().SetModified(true);
    ASSERT_TRUE(Apply());
    EXPECT_FLOAT_EQ(pair->GetTrailer()->capacity[1], 500.0f);
}

TEST_F(TrucksTabTanksTest, TheEditorAddsATankUpToSixteen)
{
    Open(1);
    Item<QCheckBox>(Tanks(), PairTanks::kInBulkId)->setChecked(true);
    ASSERT_TRUE(AddThroughTheEditor(1500));
    ASSERT_EQ(List().topLevelItemCount(), 1);
    EXPECT_DOUBLE_EQ(Tanks().GetTotal(), 1500);
    EXPECT_TRUE(Tanks().IsModified());
    // One tank came through the editor and these rows fill the list to exactly the limit, so the
    // next attempt has to be refused before a dialog opens.
    TypeRows(std::vector<TTankRow>(kMaxTanks - 1, TTankRow{100, ""}));
    // Drops earlier prompts, so that the list compared below holds only the refusal.
    prompt.calls.clear();
    EXPECT_FALSE(AddThroughTheEditor(100));
    EXPECT_EQ(MessageKeys(), std::vector<std::string>{"TooManyTanks"});
    EXPECT_EQ(List().topLevelItemCount(), kMaxTanks);
}

TEST_F(TrucksTabTanksTest, DeletingTwoTanksAsksWithBothCapacities)
{
    Open(1);
    TypeRows({{1000, ""}, {2000, ""}, {3000, ""}});
    List().topLevelItem(0)->setSelected(true);
    List().topLevelItem(2)->setSelected(true);
    // The shown capacities are read now, because the rows are gone once the deletion is done.
    const std::string both = List().topLevelItem(0)->text(0).toStdString() + ", " +
                             List().topLevelItem(2)->text(0).toStdString();
    prompt.calls.clear();
    Tanks().OnDeleteTanks();
    // One question covers both tanks, and the check also guards the access to the first entry.
    ASSERT_EQ(prompt.calls.size(), 1u);
    EXPECT_EQ(prompt.calls[0].key, "QuestionDeleteTanks");
    EXPECT_EQ(prompt.calls[0].text, TranslateFormat("QuestionDeleteTanks", both));
    EXPECT_EQ(List().topLevelItemCount(), 1);
    EXPECT_DOUBLE_EQ(Tanks().GetTotal(), 2000);
}

// The 50 typed before cancelling reaches neither the row nor the total, which stays 1000. The page
// counts as modified all the same, so opening the tank editor is enough to mark it.
TEST_F(TrucksTabTanksTest, ACancelledEditKeepsTheRowButMarksThePage)
{
    pair->GetTrailer()->tanks.AddTank(1000, 0);
    Open(1);
    Item<QCheckBox>(Tanks(), PairTanks::kInBulkId)->setChecked(true);
    QTreeWidgetItem* row = List().topLevelItem(0);
    const QString before = row->text(0);
    row->setSelected(true);
    bool shown = false;
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<CDlgEditTank*>(QApplication::activeModalWidget())) {
            shown = true;
            Item<CFormatEdit>(*dialog, CDlgEditTank::kCapacityId)->SetValueAndRemember(50);
            dialog->OnCancel();
        }
    });
    // Emitting the signal opens the editor without needing the row's position on screen. The call
    // returns only after the queued cancel has closed the dialog.
    Q_EMIT List().itemDoubleClicked(row, 0);
    // Without this check an editor that never opened would also leave the row unchanged and go
    // unnoticed.
    EXPECT_TRUE(shown);
    EXPECT_EQ(row->text(0), before);
    EXPECT_DOUBLE_EQ(Tanks().GetTotal(), 1000);
    EXPECT_TRUE(Tanks().IsModified());
}

// ---- Transport card -------------------------------------------------------------------------

class TrucksTabCardTest : public TrucksTabPagesTest
{
  protected:
    void SetUp() override
    {
        TrucksTabPagesTest::SetUp();
        // Switched on before a test opens the editor, like the parameters of the tanks tests.
        UserParameters().TransportCard = 1;
    }
    CTab& Card() { return Page(PairEditor::kTransportCardPage); }
    QComboBox& Combo(int id) { return *Item<QComboBox>(Card(), id); }
};

// Choosing a national card empties and disables the place edits at once, but the save does not
// write those empty texts: HOME and SORIA stay on the pair.
TEST_F(TrucksTabCardTest, NationalEmptiesTheLocalFieldsButKeepsTheStoredPlace)
{
    pair->transportCardType = kLocalCard;
    pair->cardLocation.code = "HOME";
    pair->cardLocation.city = "SORIA";
    Open(1);
    const TLocationFieldIds ids = TransportCardLocationIds();
    EXPECT_EQ(trv::test::Shown(Card(), ids.code), "HOME");
    EXPECT_TRUE(Card().GetDlgItem(ids.code)->isEnabled());
    // The card type serves as the index, so the order of the combo's entries has to follow the
    // values of the types.
    Combo(PairCard::kCardTypeId).setCurrentIndex(kNationalCard);
    EXPECT_EQ(trv::test::Shown(Card(), ids.code), "");
    EXPECT_FALSE(Card().GetDlgItem(ids.code)->isEnabled());
    EXPECT_FALSE(Card().GetDlgItem(PairCard::kRadiusId)->isEnabled());
    Card().SetModified(true);
    ASSERT_TRUE(Apply());
    EXPECT_EQ(pair->transportCardType, kNationalCard);
    EXPECT_EQ(pair->cardLocation.code, "HOME");
    EXPECT_EQ(pair->cardLocation.city, "SORIA");
}

// The stored province 5 is not preselected when the card becomes regional. The combo opens for a
// choice with nothing selected, index -1, and saving it that way overwrites the 5 with -1.
TEST_F(TrucksTabCardTest, ARegionalCardWithoutProvinceStoresNone)
{
    pair->cardProvince = 5;
    Open(1);
    Combo(PairCard::kCardTypeId).setCurrentIndex(kRegionalCard);
    EXPECT_TRUE(Combo(PairCard::kProvinceId).isEnabled());
    EXPECT_EQ(Combo(PairCard::kProvinceId).currentIndex(), -1);
    Card().SetModified(true);
    ASSERT_TRUE(Apply());
    EXPECT_EQ(pair->transportCardType, kRegionalCard);
    EXPECT_EQ(pair->cardProvince, -1);
}

TEST_F(TrucksTabCardTest, TheCountryIsWrittenEvenWithoutAnInternationalCard)
{
    pair->internationalCard = 1;
    pair->cardLocation.country = 0;
    Open(1);
    EXPECT_TRUE(Combo(PairCard::kCountryId).isEnabled());
    // The country is chosen while the combo is enabled. Unticking the box afterwards disables the
    // combo but keeps its selection, and the save still writes that 1.
    Combo(PairCard::kCountryId).setCurrentIndex(1);
    Item<QCheckBox>(Card(), PairCard::kInternationalId)->setChecked(false);
    EXPECT_FALSE(Combo(PairCard::kCountryId).isEnabled());
    Card().SetModified(true);
    ASSERT_TRUE(Apply());
    EXPECT_EQ(pair->internationalCard, 0);
    EXPECT_EQ(pair->cardLocation.country, 1);
}

} // namespace
