// The resource options through their widgets, over a small plan whose search may be started and
// paused: what OK writes and when the search is re-evaluated, a refusal that writes nothing, and
// Cancel after an assign.

#include "dialogs/DlgResourcesOptionsTab.h"

#include "DocumentProcess.h"
#include "KLV/CriticalSection.h"
#include "NetPeers.h"
#include "RunFixture.h"
#include "ShippedDictionaries.h"
#include "TempFolder.h"
#include "WidgetTest.h"
#include "controls/ControlView.h"
#include "controls/ControlsForms.h"
#include "dialogs/DlgResourcesOptionsDriving.h"
#include "dialogs/DlgTruckOptions.h"
#include "dialogs/TrucksTabDayOff.h"
#include "document/TimerService.h"
#include "model/Resources.h"
#include "params/ParameterFiles.h"
#include "params/Parameters.h"
#include "platform/Profile.h"
#include "platform/UserPrompt.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>
#include <QTimeEdit>

#include <memory>
#include <string>
#include <tuple>

namespace {

using RO = CDlgResourcesOptionsTab;
using Driving = CDlgResourcesOptionsDriving;
using Defaults = CDlgTruckOptions;

// Times are in minutes, those of day counted from midnight: WTFrom=540 is 9:00 and WTTo=1020 is
// 17:00. EnterNewValues() moves ten of these eleven values; AvailableDays stays at 5.
constexpr const char* kResourcesOptionsParams =
    "[Parameters]\nMaxDrivingTime=480\nWTFrom=540\nWTTo=1020\nMaxWorkingTime=480\n"
    "AvailableDays=5\nMaxDrivingNoStops=270\nMinutesToRest=45\nMinMinutesToBeRest=15\n"
    "MinimumSleep=540\nRestAtCustomer=1\nRestAtWarehouse=0\n";

// The working times and the driving rules the dialog edits, as one comparable value.
auto ResourcesOptionsValues(const CUserParameters& p)
{
    // The tuple holds copies, so a result kept from before an action does not follow later changes
    // to the parameters.
    return std::tuple{p.MaxDrivingTime, p.WTFrom,
                      p.WTTo,           p.MaxWorkingTime,
                      p.AvailableDays,  p.MaxDrivingNoStops,
                      p.MinutesToRest,  p.MinMinutesToBeRest,
                      p.MinimumSleep,   p.RestAtCustomer,
                      p.RestAtWarehouse};
}

// Owns a small plan, its document and the dialog over it. Open() can be called repeatedly within a
// test: it closes what the previous call built, loads the given parameters file and builds a new
// document and dialog. The flags a test sets in the user parameters beforehand decide which pages
// and controls appear.
class DlgResourcesOptionsTabTest : public trv::test::WidgetTest
{
  protected:
    DlgResourcesOptionsTabTest()
    {
        folder.Write("Config.ini",
                     "[Algoritmo Genetico]\nPoblacion=12\nCalculosPorGeneracion=6\nPrioridad=0\n");
        trv::ClearProfileCache();
        plan.BuildRandom(8, 3);
        plan.PlaceOnMap();
        UserParameters().EuclideanInEffect = 1;
        RegisterControlsForms();
        RegisterResourcesOptionsForms();
    }
    // Left to the members' own destructors, a search begun by a test would not be stopped before
    // its document is destroyed.
    ~DlgResourcesOptionsTabTest() override { Close(); }

    void Close()
    {
        // The dialog goes first because it was built on the document, then the search is stopped,
        // and the document goes last. The checks let this run when nothing is open or no search
        // was started.
        dialog.reset();
        if (document && document->Engine() != nullptr)
            document->StopStop();
        document.reset();
    }

    // The plan's parameters file holds `params`; `run` starts the search and pauses it.
    void Open(bool run, const std::string& params = kResourcesOptionsParams)
    {
        Close();
        // The order matters: the file and its path first, then the cache cleared, then the two
        // loads. With the cache kept, a second Open() in the same test could load the previous
        // text.
        folder.Write("Params.ini", params);
        ParamsFilePath = folder.File("Params.ini");
        trv::ClearProfileCache();
        UserParameters().LoadWorkingTime();
        UserParameters().LoadDrivingRest();
        document = std::make_unique<CTrevantorDoc>(nullptr);
        document->SetAskUser(false);
        document->SetTimerService(std::make_unique<CManualTimerService>());
        if (run) {
            // The same command starts and pauses: the first call creates the engine, and the
            // second, after 50 ms of running, pauses it.
            document->OnPlay();
            ASSERT_NE(document->Engine(), nullptr);
            QTest::qWait(50);
            document->OnPlay();
        }
        // Built after the parameters are loaded and the search is paused, so its pages start from
        // the file's values and the plan's final state.
        dialog = std::make_unique<RO>(*document);
        ASSERT_TRUE(dialog->Create());
        dialog->show();
    }

    CTab& Page(int index) const { return *dialog->GetPage(index); }
    QTimeEdit& Time(int page, int id) const
    {
        // The control is dereferenced unchecked, so the id must belong to a time box on the given
        // page.
        return *qobject_cast<QTimeEdit*>(Page(page).GetDlgItem(id));
    }
    // Takes the window as an argument so that it serves the dialog's own buttons as well as those
    // on a page.
    QAbstractButton& Button(CGeneralDlg& window, int id) const
    {
        return *qobject_cast<QAbstractButton*>(window.GetDlgItem(id));
    }
    std::string Params() const { return trv::test::ReadFileBytes(ParamsFilePath); }

    // Every rule of both pages moved off the file's values.
    void EnterNewValues() const
    {
        // In the file these times become minutes: 7:30 is 450, 6:00 is 360, 18:15 is 1095 and
        // 10:00 is 600.
        Time(0, Defaults::kDrivingTimeId).setTime(QTime(7, 30));
        Time(0, Defaults::kWindowFromId).setTime(QTime(6, 0));
        Time(0, Defaults::kWindowToId).setTime(QTime(18, 15));
        Time(0, Defaults::kWorkingTimeId).setTime(QTime(10, 0));
        // The second page's times become 240, 30, 20 and 480 minutes. 480 also appears in the
        // original file, but for the driving and working times and not for the sleep, which was
        // 540.
        Time(1, Driving::kMaxDrivingId).setTime(QTime(4, 0));
        Time(1, Driving::kRestTimeId).setTime(QTime(0, 30));
        Time(1, Driving::kMinimumRestId).setTime(QTime(0, 20));
        Time(1, Driving::kMinimumSleepId).setTime(QTime(8, 0));
        // Both boxes are flipped from the file's 1 and 0, so a box that is not stored shows up in
        // the comparison.
        Button(Page(1), Driving::kRestAtCustomerId).setChecked(false);
        Button(Page(1), Driving::kRestAtWarehouseId).setChecked(true);
    }

    trv::test::ProgramFolder folder;
    CleanProgram clean;
    CRunFixture plan;
    trv::RecordingUserPrompt prompt;
    // Declared before the dialog, so that it is destroyed after it.
    std::unique_ptr<CTrevantorDoc> document;
    std::unique_ptr<RO> dialog;
};

TEST_F(DlgResourcesOptionsTabTest, TwoPagesOrThreeWithTheDaysOffAndNoRecordControls)
{
    SetTexts({{"TruckOptions", "Fleet options"}});
    struct TCase
    {
        int schedulingTime;
        int dayOff;
        int dayOffShow;
        int pages;
    };
    // The days off need all three flags: the second case sets them all and gets a third page,
    // while the other three each clear a different one and get two.
    const TCase cases[] = {{0, 1, 1, 2}, {1, 1, 1, 3}, {1, 0, 1, 2}, {1, 1, 0, 2}};
    for (const TCase& item : cases) {
        SCOPED_TRACE(testing::Message() << item.schedulingTime << item.dayOff << item.dayOffShow);
        CUserParameters& parameters = UserParameters();
        // The flags are set before Open() because the pages are chosen when the dialog is created.
        parameters.SchedulingTime = item.schedulingTime;
        parameters.DayOff = item.dayOff;
        parameters.DayOffShow = item.dayOffShow;
        Open(false);
        EXPECT_EQ(dialog->windowTitle().toStdString(), "Fleet options");
        ASSERT_EQ(dialog->GetPageCount(), item.pages);
        EXPECT_NE(qobject_cast<Defaults*>(dialog->GetPage(0)), nullptr);
        EXPECT_NE(qobject_cast<Driving*>(dialog->GetPage(1)), nullptr);
        if (item.pages == 3) {
            auto* daysOff = qobject_cast<CTrucksTabDayOff*>(dialog->GetPage(2));
            ASSERT_NE(daysOff, nullptr);
            EXPECT_TRUE(daysOff->IsGeneral());
        }
        EXPECT_EQ(dialog->GetCurrentPage(), 0);
        // The controls for stepping through, adding, deleting and saving single records have no
        // use in options for the whole fleet. isVisibleTo() asks whether the control would show
        // along with the dialog, so a control that is merely covered does not count as hidden.
        for (int id : {RO::kFirstId, RO::kPreviousId, RO::kNextId, RO::kLastId, RO::kNumberId,
                       RO::kSpinId, RO::kCountLabelId, RO::kNewId, RO::kDeleteId, RO::kSaveId})
            EXPECT_FALSE(dialog->GetDlgItem(id)->isVisibleTo(dialog.get())) << id;
        EXPECT_TRUE(dialog->GetDlgItem(IDOK)->isVisibleTo(dialog.get()));
    }
}

// After OK the file holds exactly what was entered on both pages; a running search is
// re-evaluated under the dialog's lock, a plan without one only stores.
TEST_F(DlgResourcesOptionsTabTest, OkStoresBothPagesAndRevaluesARunningSearchUnderTheLock)
{
    // The first pass has no engine and two pages, the second a paused search and three pages.
    for (bool run : {false, true}) {
        SCOPED_TRACE(run);
        // A new capture for each pass keeps the counts below from including the other pass.
        TraceCapture trace;
        // The running plan also shows the days off, which OK neither checks nor writes.
        CUserParameters& parameters = UserParameters();
        parameters.SchedulingTime = parameters.DayOff = parameters.DayOffShow = run ? 1 : 0;
        Open(run);
        ASSERT_EQ(dialog->GetPageCount(), run ? 3 : 2);
        EnterNewValues();

        Button(*dialog, IDOK).click();

        EXPECT_FALSE(dialog->isVisible());
        CUserParameters reloaded;
        // Read into separate parameters, so the values are known to come from the file and not
        // from memory.
        reloaded.LoadWorkingTime(ParamsFilePath);
        reloaded.LoadDrivingRest(ParamsFilePath);
        // The 5 is AvailableDays, which was not entered and must survive the store; the other ten
        // are the entered values in minutes.
        EXPECT_EQ(ResourcesOptionsValues(reloaded),
                  std::tuple(450, 360, 1095, 600, 5, 240, 30, 20, 480, 0, 1));
        EXPECT_EQ(ResourcesOptionsValues(reloaded), ResourcesOptionsValues(UserParameters()));
        // The number in the trace line is the count of lock sections held: 1 once the dialog has
        // entered, and 2 below when the engine enters in turn, so the re-evaluation runs inside
        // the dialog's lock. Without a search neither line is written.
        EXPECT_EQ(trace
                      .LinesWith("CDlgResourcesOptionsDriving::SaveOptions=>Tenia 1 sections y "
                                 "despues del ENTER")
                      .size(),
                  run ? 1u : 0u);
        EXPECT_EQ(trace
                      .LinesWith("CTrevantorEngine::Revalora=>Tenia 2 sections y despues del "
                                 "ENTER")
                      .size(),
                  run ? 1u : 0u);
        // Each entry must have been matched by a leave, otherwise the step lock would stay held
        // after the dialog closes.
        EXPECT_EQ(trv::GetStepCriticalSection().GetSections(), 0);
        // Stops the search before the next pass or the end of the test lets go of this pass's
        // capture.
        Close();
    }
}

TEST_F(DlgResourcesOptionsTabTest, OkWithoutChangeWritesNoKeyAndLeavesTheSearch)
{
    TraceCapture trace;
    // Only the working times are kept: none of the driving block's keys the planner left alone
    // is added to the file.
    Open(true, "[Parameters]\nWTFrom=540\nWTTo=1020\n");

    Button(*dialog, IDOK).click();

    EXPECT_FALSE(dialog->isVisible());
    // The equals sign makes this a search for the key as written in the file, whatever its value.
    for (const char* key : {"MaxDrivingNoStops", "MinutesToRest", "MinMinutesToBeRest",
                            "MinimumSleep", "RestAtCustomer", "RestAtWarehouse"})
        EXPECT_EQ(Params().find(std::string(key) + "="), std::string::npos) << key;
    // Searched without the section count, so that a re-evaluation at any lock depth would be
    // found.
    EXPECT_TRUE(trace.LinesWith("CDlgResourcesOptionsDriving::SaveOptions").empty());
    EXPECT_TRUE(trace.LinesWith("CTrevantorEngine::Revalora").empty());
}

TEST_F(DlgResourcesOptionsTabTest, ARefusedPageIsShownAndNothingIsWritten)
{
    Open(false);
    const std::string before = Params();
    const auto values = ResourcesOptionsValues(UserParameters());
    // Starts from the second page, so that ending on page 0 shows the dialog itself turned to the
    // page that refused.
    dialog->ShowPage(1);
    EnterNewValues();
    // The window now runs from 9:00 to 8:00, which the first page refuses. The second page keeps
    // its valid new values, so the comparison also catches a dialog that stores one page before
    // checking the other.
    Time(0, Defaults::kWindowFromId).setTime(QTime(9, 0));
    Time(0, Defaults::kWindowToId).setTime(QTime(8, 0));

    Button(*dialog, IDOK).click();

    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->GetCurrentPage(), 0);
    ASSERT_FALSE(prompt.calls.empty());
    EXPECT_EQ(prompt.calls.back().key, "InvalidFromToTimeFormat");
    EXPECT_EQ(Params(), before);
    EXPECT_EQ(ResourcesOptionsValues(UserParameters()), values);
}

TEST_F(DlgResourcesOptionsTabTest, CancelAfterAnAssignKeepsTheParametersAndTheirFile)
{
    Open(false);
    const std::string before = Params();
    const auto values = ResourcesOptionsValues(UserParameters());
    EnterNewValues();
    // The assign asks first; the answer has to be queued before the button is clicked.
    prompt.questionAnswers = {trv::PromptAnswer::Yes};
    Button(Page(0), Defaults::kAssignDrivingId).click();
    ASSERT_GT(Resources().drivers.GetSize(), 0);
    // The 7:30 entered on the page reaches the driver at once as 450 minutes, without waiting for
    // OK.
    EXPECT_EQ(Resources().drivers[0]->maximumDrivingMinutes, 450);

    Button(*dialog, IDCANCEL).click();

    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(Params(), before);
    EXPECT_EQ(ResourcesOptionsValues(UserParameters()), values);
    // Cancel discards what the pages hold but does not take back an assign already made to the
    // resources.
    EXPECT_EQ(Resources().drivers[0]->maximumDrivingMinutes, 450);
}

TEST_F(DlgResourcesOptionsTabTest, TheWarehouseRestOnlyWhereThePlanLoadsAtWarehouses)
{
    // With 0 the plan has no loading at warehouses and the box is disabled; 2 stands for the
    // values other than 0. The box for resting at customers stays enabled in both cases.
    for (int loadingProblem : {0, 2}) {
        SCOPED_TRACE(loadingProblem);
        UserParameters().LoadingProblem = loadingProblem;
        Open(false);
        Page(1).UpdateControls();
        EXPECT_EQ(Page(1).GetDlgItem(Driving::kRestAtWarehouseId)->isEnabled(),
                  loadingProblem != 0);
        EXPECT_TRUE(Page(1).GetDlgItem(Driving::kRestAtCustomerId)->isEnabled());
    }
}

TEST_F(DlgResourcesOptionsTabTest, TheGroupsAreHeadedInBoldGreyAndThePageTakesAnAreasSize)
{
    SetTexts({{"Driving", "Driving time"}});
    Open(false);
    // Pairs of page index and heading control.
    const std::pair<int, int> headings[] = {{0, Defaults::kHeaderId},
                                            {1, Driving::kDrivingHeaderId},
                                            {1, Driving::kStopHeaderId},
                                            {1, Driving::kSleepingHeaderId}};
    for (const auto& [page, id] : headings) {
        auto* heading = qobject_cast<CControlView*>(Page(page).GetDlgItem(id));
        ASSERT_NE(heading, nullptr) << id;
        EXPECT_EQ(heading->GetFaceName(), "MS Sans Serif");
        EXPECT_EQ(heading->GetFontHeight(), 14);
        EXPECT_EQ(heading->GetFontWeight(), 700);
        // The colours themselves are not fixed here; the heading must just stand out from its
        // background.
        EXPECT_NE(heading->GetTextColor(), heading->GetBkColor());
    }
    EXPECT_EQ(Page(1).GetDlgItem(Driving::kDrivingHeaderId)->property("text").toString(),
              "Driving time");

    // The page is created without the tabbed dialog around it, to check how it is fitted into a
    // host's area.
    Defaults alone(*document);
    ASSERT_TRUE(alone.Create());
    alone.move(30, 40);
    // The size is taken from the rectangle and its corner is ignored: the page stays at (30, 40)
    // and becomes 320 by 180.
    alone.FitToRect(QRect(200, 300, 320, 180));
    EXPECT_EQ(alone.pos(), QPoint(30, 40));
    EXPECT_EQ(alone.size(), QSize(320, 180));
}

TEST_F(DlgResourcesOptionsTabTest, ItsKeysAreInBothShippedDictionaries)
{
    const std::set<std::string> keys = {
        "TruckOptions",    "DefaultValues",   "RestingOptions",    "MaxDrivingTimeWithoutStops",
        "RestTime",        "MinimumToBeRest", "MinimumSleep",      "Customer",
        "Factory",         "Driving",         "StopAsDrivingTime", "Sleeping",
        "MenuTruckOptions"};
    // The helper returns the missing keys, so a failure prints their names.
    EXPECT_EQ(trv::test::KeysMissingFromShippedDictionaries(keys), std::vector<std::string>{});
}

} // namespace
