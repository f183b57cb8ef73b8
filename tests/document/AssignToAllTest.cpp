/*
 * Runs AssignToAll on small plans, with and without a started engine, and checks what it leaves in
 * the orders, drivers, pairs and warehouses. Each test opens a plan, picks an operation by field
 * and loading problem, and passes a callback that answers the confirmation question and notes its
 * key. The recording views then tell which grids were refreshed, and the trace and the step lock's
 * section count tell whether the writes were made under the lock. Plans opened with an engine are
 * stopped at the end of their test. The last tests cover the pull-orders timer setting and the
 * conversion of working windows.
 */
#include "document/AssignToAll.h"

#include "KLV/CriticalSection.h"
#include "KLV/IniFiles.h"
#include "NetPeers.h"
#include "RunDocumentFixture.h"
#include "model/ModelContext.h"
#include "model/Resources.h"
#include "params/ParameterFiles.h"
#include "params/ParameterTimers.h"
#include "params/Parameters.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Windows that note how deep the step lock is held whenever a grid is filled.
class LockWatchingViews : public RecordingRunViews
{
  public:
    void FillGrid(TGridKind grid) override
    {
        // Noted before anything else, so the depth is recorded even for a fill that goes on to
        // throw.
        sectionsAtFill.push_back(trv::GetStepCriticalSection().GetSections());
        RecordingRunViews::FillGrid(grid);
        if (failFill)
            throw std::runtime_error("grid failed");
    }

    // One entry per FillGrid call, in order; above 0 means the lock was held during that fill.
    std::vector<int> sectionsAtFill;
    // Makes FillGrid throw after the call has been recorded, to fail a refresh halfway.
    bool failFill = false;
};

// What one button should leave in one target of its list.
struct TAssignCase
{
    TAssignField field;
    TAssignValue value;
    TGridKind grid;
    // Called after the assignment; it reads the live lists through pointers, so it sees the new
    // values.
    std::function<bool()> everyTargetHolds;
};

// An empty list counts as a failure. Without that, a plan with no targets would pass every case
// without a single write.
template <class List, class Test> bool AllAssigned(List& list, Test test)
{
    for (int i = 0; i < list.GetSize(); ++i)
        if (!test(*list[i]))
            return false;
    return list.GetSize() > 0;
}

class AssignToAllTest : public RunDocumentTest
{
  protected:
    AssignToAllTest()
    {
        watching.grids = {TGridKind::orders, TGridKind::resources, TGridKind::warehouses};
    }

    // With `started` false the document has no engine, so the same assignment takes the path that
    // only changes the lists and refreshes the grids.
    std::unique_ptr<RecordingRunDocument> OpenPlan(int orders, bool started)
    {
        return OpenStartedPlan<RecordingRunDocument>(&watching, orders, started, {});
    }

    // Answers every question with `answer`, noting the keys asked.
    std::function<bool(const std::string&)> Answer(bool answer)
    {
        // The callback holds the fixture by pointer, so it must not be used after the test ends.
        return [this, answer](const std::string& key) {
            asked.push_back(key);
            return answer;
        };
    }

    // The checks copy their pointers and the day, so they stay usable after this function returns.
    static std::vector<TAssignCase> Cases()
    {
        COrders* orders = &ModelContext().orders;
        CResources* fleet = &Resources();
        const trv::OleDate day(2025, 3, 20);
        return {
            {TAssignField::loadTime, 17, TGridKind::orders,
             [=] {
                 return AllAssigned(
                     *orders, [](COrder& o) { return o.wareHouse->location.serviceMinutes == 17; });
             }},
            {TAssignField::unloadTime, 23, TGridKind::orders,
             [=] {
                 return AllAssigned(
                     *orders, [](COrder& o) { return o.customer.location.serviceMinutes == 23; });
             }},
            {TAssignField::parkingTime, 9, TGridKind::orders,
             [=] {
                 return AllAssigned(
                     *orders, [](COrder& o) { return o.customer.location.parkingMinutes == 9; });
             }},
            {TAssignField::fromDate, day, TGridKind::orders,
             [=] {
                 return AllAssigned(*orders, [=](COrder& o) { return o.plan.fromDay == day; });
             }},
            {TAssignField::toDate, day, TGridKind::orders,
             [=] { return AllAssigned(*orders, [=](COrder& o) { return o.plan.toDay == day; }); }},
            {TAssignField::drivingTime, 400, TGridKind::resources,
             [=] {
                 return AllAssigned(fleet->drivers,
                                    [](CDriver& d) { return d.maximumDrivingMinutes == 400; });
             }},
            {TAssignField::workingWindow, TMinuteWindow{0, 1440}, TGridKind::resources,
             [=] {
                 // Minutes of the day: 0 to 1440 is the full 24 hours.
                 return AllAssigned(fleet->drivers, [](CDriver& d) {
                     return d.workingWindow.start == 0 && d.workingWindow.end == 1440;
                 });
             }},
            {TAssignField::workingTime, 500, TGridKind::resources,
             [=] {
                 return AllAssigned(fleet->drivers,
                                    [](CDriver& d) { return d.maximumWorkingMinutes == 500; });
             }},
            {TAssignField::availableDays, 4, TGridKind::resources,
             [=] {
                 return AllAssigned(fleet->pairs,
                                    [](CLorryDriver& p) { return p.availableDays == 4; });
             }},
            {TAssignField::localRadius, 35, TGridKind::resources,
             [=] {
                 return AllAssigned(fleet->pairs,
                                    [](CLorryDriver& p) { return p.localCardRadius == 35; });
             }},
            {TAssignField::distanceNoDrive, 12.5f, TGridKind::resources,
             [=] {
                 // 12.5 is exact in binary, so comparing floats with == is reliable here.
                 return AllAssigned(fleet->pairs, [](CLorryDriver& p) {
                     return p.maximumDistanceWithoutDriving == 12.5f;
                 });
             }},
        };
    }

    LockWatchingViews watching;
    std::vector<std::string> asked;
};

TEST_F(AssignToAllTest, EachButtonWritesEveryTargetUnderTheHandlersLockThenRebuilds)
{
    const size_t count = Cases().size();
    for (size_t c = 0; c < count; ++c) {
        TraceCapture trace;
        auto document = OpenPlan(8, true);
        ASSERT_NE(document->Engine(), nullptr);
        // Built again once the plan is open, so the pointers inside refer to the lists of this
        // plan; the call before the loop only serves to count the cases.
        const TAssignCase item = Cases()[c];
        const TAssignOperation operation = AssignOperation(item.field, 1);
        SCOPED_TRACE(operation.handler);
        // Drops whatever opening the plan recorded, so the single fill expected below can only
        // come from the assignment.
        watching.sectionsAtFill.clear();
        watching.gridCalls.clear();

        EXPECT_TRUE(AssignToAll(*document, operation, item.value, Answer(true)));
        EXPECT_TRUE(item.everyTargetHolds());
        // The grid is filled while the lock is still held, so the writes before it were too.
        ASSERT_EQ(watching.sectionsAtFill.size(), 1u);
        EXPECT_GT(watching.sectionsAtFill[0], 0);
        EXPECT_EQ(watching.gridCalls.back().grid, item.grid);
        // Exactly one such line under the handler's name: the lock was entered once, from a depth
        // of 0.
        EXPECT_EQ(trace.LinesWith(std::string(operation.handler) + "=>Tenia 0 sections").size(),
                  1u);
        // The order options alone ask the engine to republish its best solution.
        const bool orderOption = item.field <= TAssignField::toDate;
        EXPECT_EQ(trace
                      .LinesWith(std::string("Reconstruyo los elementos del motor (") +
                                 (orderOption ? "1)" : "0)"))
                      .size(),
                  1u);
        EXPECT_EQ(trv::GetStepCriticalSection().GetSections(), 0);
        StopQuietly(*document);
    }
}

TEST_F(AssignToAllTest, WithADeliveryPointPerLineTheLinesTakeTheCustomerTimeToo)
{
    auto document = OpenPlan(8, true);
    // With this setting on, the unload time has to reach the customer of each order line too. Two
    // lines are added per order, so there is something to write to.
    UserParameters().CustomerInOrderLines = 1;
    for (int o = 0; o < ModelContext().orders.GetSize(); ++o)
        for (int l = 0; l < 2; ++l)
            ModelContext().orders[o]->lines.InsertLine(std::make_unique<COrderLine>());
    EXPECT_TRUE(
        AssignToAll(*document, AssignOperation(TAssignField::unloadTime, 1), 41, Answer(true)));
    int lines = 0;
    for (int o = 0; o < ModelContext().orders.GetSize(); ++o)
        for (const COrderLine* line : ModelContext().orders[o]->lines) {
            EXPECT_EQ(line->customer.location.serviceMinutes, 41);
            ++lines;
        }
    // Guards against a pass in which the loop above met no line at all.
    EXPECT_GT(lines, 0);
    // The parameters are global, so the setting is put back for the tests that follow.
    UserParameters().CustomerInOrderLines = 0;
    StopQuietly(*document);
}

TEST_F(AssignToAllTest, AnswerNoChangesNothingAndTakesNoLock)
{
    TraceCapture trace;
    auto document = OpenPlan(8, true);
    const COrder& first = *ModelContext().orders[0];
    const int before = first.customer.location.serviceMinutes;

    EXPECT_FALSE(
        AssignToAll(*document, AssignOperation(TAssignField::unloadTime, 1), 999, Answer(false)));

    // Asked once and refused. The handler's name missing from the trace shows that the lock was
    // not even entered, as the handler traces its name when it takes it.
    EXPECT_EQ(asked, std::vector<std::string>{"AreUSureToAssignUT"});
    EXPECT_EQ(first.customer.location.serviceMinutes, before);
    EXPECT_TRUE(watching.gridCalls.empty());
    EXPECT_TRUE(trace.LinesWith("CDlgOrderOptions::OnAssignall_UT").empty());
    StopQuietly(*document);
}

TEST_F(AssignToAllTest, LoadTimeOfLoadingProblemThreeGoesToEveryWarehouseNotTheOrders)
{
    auto document = OpenPlan(8, true);
    for (int w = 0; w < 3; ++w)
        ModelContext().wareHouses.AddWareHouse()->location.serviceMinutes = 5;
    COrders& orders = ModelContext().orders;
    // The order's warehouse starts at 5 like the three in the list. Afterwards the list must hold
    // 44 and the order still 5, which tells the two targets apart.
    orders[0]->wareHouse.Edit().location.serviceMinutes = 5;

    EXPECT_TRUE(
        AssignToAll(*document, AssignOperation(TAssignField::loadTime, 3), 44, Answer(true)));

    // Loading problem 3 changes the question as well as the target, so the user is asked about
    // warehouses.
    EXPECT_EQ(asked, std::vector<std::string>{"AreUSureToAssingLTWarehouse"});
    EXPECT_TRUE(AllAssigned(ModelContext().wareHouses,
                            [](CWareHouse& w) { return w.location.serviceMinutes == 44; }));
    EXPECT_EQ(orders[0]->wareHouse->location.serviceMinutes, 5);
    EXPECT_EQ(watching.gridCalls.back().grid, TGridKind::warehouses);
    StopQuietly(*document);
}

TEST_F(AssignToAllTest, WithoutEngineTheListsChangeAndTheGridsRefresh)
{
    auto document = OpenPlan(8, false);
    document->SetWizardSteps(2, 3);
    // The wizard stands on step 2, the first of the two steps set above. The refresh of the
    // resources has to end with a wizard call, recorded under the orders kind although the
    // resources changed.
    watching.wizardStep = 2;

    EXPECT_TRUE(
        AssignToAll(*document, AssignOperation(TAssignField::workingTime, 1), 321, Answer(true)));

    EXPECT_TRUE(AllAssigned(Resources().drivers,
                            [](CDriver& d) { return d.maximumWorkingMinutes == 321; }));
    using Call = RecordingRunViews::GridCall;
    EXPECT_EQ(watching.gridCalls, (std::vector<Call>{{TGridKind::resources, "widths"},
                                                     {TGridKind::resources, "fill"},
                                                     {TGridKind::orders, "wizard"}}));
}

TEST_F(AssignToAllTest, DatesOnAnEmptyPlanStillRebuildTheOrdersGridAndItsWizardStep)
{
    auto document = OpenPlan(0, false);
    document->SetWizardSteps(2, 3);
    watching.wizardStep = 3;

    EXPECT_TRUE(AssignToAll(*document, AssignOperation(TAssignField::toDate, 1),
                            trv::OleDate(2025, 3, 14), Answer(true)));

    // With no orders there is nothing to confirm, so no question is asked, yet the call still
    // returns true and refreshes. AllAssigned is no use here, as it fails on an empty list.
    EXPECT_TRUE(asked.empty());
    using Call = RecordingRunViews::GridCall;
    // The dates rebuild the columns, where the working time in the test before only refreshes the
    // widths.
    EXPECT_EQ(watching.gridCalls, (std::vector<Call>{{TGridKind::orders, "columns"},
                                                     {TGridKind::orders, "fill"},
                                                     {TGridKind::orders, "wizard"}}));
}

TEST_F(AssignToAllTest, TheLockIsReleasedWhenTheRefreshThrows)
{
    auto document = OpenPlan(8, true);
    watching.failFill = true;

    // The fill throws while the lock is held. The exception must reach the caller, and the lock
    // must be back at 0 sections by then.
    EXPECT_THROW(
        AssignToAll(*document, AssignOperation(TAssignField::localRadius, 1), 3, Answer(true)),
        std::runtime_error);

    EXPECT_EQ(trv::GetStepCriticalSection().GetSections(), 0);
    // Switched off first, so that a fill during the stop does not throw as well.
    watching.failFill = false;
    StopQuietly(*document);
}

TEST_F(AssignToAllTest, PullOrdersSettingArmsOrStopsTimer176AndWritesTheKey)
{
    struct TCase
    {
        bool ticked;
        int minutes;
        // Empty when the input is refused; -1 means the pulling is off.
        std::optional<int> setting;
        int armedMs; // 0: not armed
    };
    // A ticked 5 gives 5 * 60 * 1000 = 300000 ms. The unticked 5 comes right after it, so the
    // timer armed by the first case has to be stopped by the second. Unticked, the minutes do not
    // matter; ticked, 0 and -3 are refused.
    const TCase cases[] = {{true, 5, 5, 300000},
                           {false, 5, -1, 0},
                           {false, 0, -1, 0},
                           {true, 0, std::nullopt, 0},
                           {true, -3, std::nullopt, 0}};
    auto document = OpenPlan(4, false);
    ParamsFilePath = folder.File("Params.ini");
    for (const TCase& item : cases) {
        SCOPED_TRACE(item.minutes);
        EXPECT_EQ(PullOrdersSetting(item.ticked, item.minutes), item.setting);
        // A refused input is not applied, so the setting and the timer stay as the case before
        // left them.
        if (!item.setting)
            continue;
        EXPECT_TRUE(ApplyPullOrders(*document, *item.setting));
        EXPECT_EQ(UserParameters().PullOrdersTime, *item.setting);
        EXPECT_EQ(ReadIniString("Parameters", "PullOrdersTime", ParamsFilePath, ""),
                  std::to_string(*item.setting));
        EXPECT_EQ(timers->IsArmed(kTimerPullOrders), item.armedMs != 0);
        if (item.armedMs != 0) {
            EXPECT_EQ(timers->ArmedTimers().at(kTimerPullOrders), item.armedMs);
        }
    }
}

TEST(WorkingWindowRule, TheWholeDayShowsAsMidnightToMidnight)
{
    struct TCase
    {
        int from, to;
        TMinuteWindow shown;
    };
    // Only the exact window 0 to 1440 is shown as 0 to 0. A window that merely starts at midnight,
    // 0 to 600, stays as it is.
    const TCase shownCases[] = {{0, 1440, {0, 0}}, {540, 1020, {540, 1020}}, {0, 600, {0, 600}}};
    for (const TCase& item : shownCases)
        EXPECT_EQ(ShownWorkingWindow(item.from, item.to), item.shown);
    // The way back: 0 to 0 is stored as 0 to 1440, so the whole day survives the round trip. 60 to
    // 0 is kept although it ends before it starts; an end of 0 alone is not turned into 1440.
    const TCase storedCases[] = {{0, 0, {0, 1440}}, {540, 1020, {540, 1020}}, {60, 0, {60, 0}}};
    for (const TCase& item : storedCases)
        EXPECT_EQ(StoredWorkingWindow(item.from, item.to), item.shown);
}

} // namespace
