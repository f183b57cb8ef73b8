// The two routing mode pages through their widgets: what they show of the files, what typing and
// OK store, the distance question, refusals and cancels, and the route dialog's third page.

#include "../document/DocumentFixture.h"
#include "QtTestApplication.h"
#include "RouteFakes.h"
#include "ShippedDictionaries.h"
#include "TestPaths.h"
#include "controls/ControlsForms.h"
#include "controls/FormatEdit.h"
#include "controls/GeneralListCtrl.h"
#include "dialogs/DlgRoutingModeMGTab.h"
#include "platform/UserPrompt.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>

#include <filesystem>
#include <map>

namespace {

using MG = CDlgRoutingModeMGTab;
using RM = CDlgRoutingModeTab;
using trv::test::ReadFileBytes;

// Bases are constructed in the order they are listed, so naming this one first gives the
// application object a head start on the document fixture and on any widget.
struct ModeWidgetsFirst
{
    ModeWidgetsFirst() { trv::test::EnsureApplication(); }
};

// Points the pages at files in a temporary folder and replaces the plan by flags and counters. A
// test writes the files, sets the flags, creates a page and works it through its boxes and radios;
// the files, the recorded prompts and the counters then show what the page did.
class DlgRoutingModeTest : public ModeWidgetsFirst, public DocumentTest
{
  protected:
    void SetUp() override
    {
        RegisterControlsForms();
        RegisterRoutingForms();
        RegisterRoutingModeForms();
        SpeedTableFilePath = folder.File("SpeedTable.ini");
        ParamsFilePath = folder.File("Params.ini");
        // The plan's files lie in a subfolder, which has to exist before a page can write there.
        std::filesystem::create_directories(folder.File("plan"));
        // The callbacks read the flags when they are called, so a test can still change them after
        // SetUp().
        plan.planLoaded = [this] { return planLoaded; };
        plan.hasNodes = [this] { return hasNodes; };
        plan.recalculateDistances = [this] { ++recalculations; };
        plan.routeWithPlanSpeeds = [this] { ++planSpeedSwitches; };
    }

    void Write(const std::string& name, const std::string& text)
    {
        folder.Write(name, text);
        // Without this a page could read values cached from the file's earlier text.
        trv::ClearProfileCache();
    }
    TSpeedPageFiles Files() const
    {
        return {folder.File("plan/Trevantor.vel"), folder.File("plan/Trevantor.ini"), {}, {}};
    }
    TDefaultSpeedsFiles DefaultSpeedsFiles() const
    {
        // The first file is taken from the program's own folder, while the speeds a page stores go
        // to the temporary one.
        return {trv::test::ProgramDir() + "/Grafo.ini", folder.File("DefaultSpeeds.txt")};
    }
    // Every file a page may write, with its bytes ("" for none).
    std::map<std::string, std::string> Files(std::initializer_list<const char*> names) const
    {
        std::map<std::string, std::string> bytes;
        for (const char* name : names)
            bytes[name] = std::filesystem::exists(folder.File(name))
                              ? ReadFileBytes(folder.File(name))
                              : std::string();
        return bytes;
    }
    std::map<std::string, std::string> AllFiles() const
    {
        // Covers both pages' files, so one comparison shows that nothing at all was written.
        return Files({"SpeedTable.ini", "Params.ini", "plan/Trevantor.vel", "plan/Trevantor.ini",
                      "DefaultSpeeds.txt"});
    }

    static void Type(QWidget* page, int id, const char* text)
    {
        auto* box = qobject_cast<CFormatEdit*>(qobject_cast<CTab*>(page)->GetDlgItem(id));
        ASSERT_NE(box, nullptr) << id;
        box->setFocus();
        // Selecting first makes the keys replace the shown value instead of adding to it.
        box->selectAll();
        QTest::keyClicks(box, text);
    }
    static double Shown(CTab& page, int id)
    {
        return qobject_cast<CFormatEdit*>(page.GetDlgItem(id))->GetValue();
    }
    static void Choose(CTab& page, int id)
    {
        // A click rather than setChecked(), so that the page also receives the button's clicked
        // signal as from a user.
        qobject_cast<QRadioButton*>(page.GetDlgItem(id))->click();
    }
    static bool Chosen(CTab& page, int id)
    {
        return qobject_cast<QRadioButton*>(page.GetDlgItem(id))->isChecked();
    }

    TRoutingModePlan plan;
    bool planLoaded = false;
    bool hasNodes = false;
    int recalculations = 0;
    int planSpeedSwitches = 0;
    trv::RecordingUserPrompt prompt;
};

// The file's values as the page shows them, and a typed speed with the host's OK stored.
TEST_F(DlgRoutingModeTest, RoadNetworkPageShowsAndStoresTheThirteenValues)
{
    // The values are picked to test reading: MotorwayFast is missing, so box 1952 shows the
    // default 110; a ShortestFastest of 140 is held to the slider's 100; and a TollFactor of 37,
    // being neither 0 nor 100, shows as motorways in use.
    Write("SpeedTable.ini", "[SpeedTable]\nResidentAreas=20\n"
                            "[RoutingParameters]\nShortestFastest=140\nTollFactor=37\n");
    MG page(plan, SpeedPageHost::RouteDialog, Files());
    ASSERT_TRUE(page.Create());
    EXPECT_EQ(Shown(page, 1897), 20);
    EXPECT_EQ(Shown(page, 1899), 20);
    EXPECT_EQ(Shown(page, 1952), 110);
    EXPECT_TRUE(Chosen(page, MG::kUseMotorwaysId));
    EXPECT_EQ(qobject_cast<QSlider*>(page.GetDlgItem(MG::kShortestFastestId))->value(), 100);

    // Speeds in this table are whole numbers: 87.9 is stored as 87, the fraction cut and not
    // rounded.
    Type(&page, 1952, "87.9");
    Type(&page, 2192, "12");
    page.OnOK();
    TSpeedTable stored;
    ReadSpeedTable(stored);
    // The 87 typed into 1952 is the first speed and the 12 typed into 2192 the ninth; the two at
    // the end are the file's 20 and the rest are defaults.
    EXPECT_EQ(stored.speeds,
              (std::array<std::int16_t, 11>{87, 90, 60, 50, 55, 40, 30, 10, 12, 20, 20}));
    EXPECT_EQ(stored.shortestFastest, 100);
    // The file's 37 is not kept: the radio has two states, stored as 100 for using motorways and 0
    // for not using them.
    EXPECT_EQ(stored.tollFactor, 100);
    // Unchanged since: a second store reports nothing.
    EXPECT_FALSE(page.SaveSpeedProfile());
    Choose(page, MG::kDoNotUseMotorwaysId);
    EXPECT_TRUE(page.SaveSpeedProfile());
    ReadSpeedTable(stored);
    EXPECT_EQ(stored.tollFactor, 0);
}

// For a plan read from a plan file the page reads and writes the plan's own speeds, and the
// plan's routes read them from then on.
TEST_F(DlgRoutingModeTest, APlanFilesPageKeepsThePlansOwnSpeeds)
{
    // The two files give different speeds, 99 and 77, so the number shown tells which one was
    // read.
    Write("SpeedTable.ini", "[SpeedTable]\nMotorwayFast=99\n");
    Write("plan/Trevantor.vel", "[SpeedTable]\nMotorwayFast=77\n");
    const std::string table = ReadFileBytes(SpeedTableFilePath);
    // Set before the page is built, since it decides which of the two files the page works on.
    planLoaded = true;
    MG page(plan, SpeedPageHost::RouteDialog, Files());
    ASSERT_TRUE(page.Create());
    EXPECT_EQ(Shown(page, 1952), 77);
    Type(&page, 1952, "66");
    page.OnOK();
    TSpeedTable stored;
    ReadSpeedTable(stored, Files().planSpeedFile);
    EXPECT_EQ(stored.speeds[0], 66);
    // The program's own table must stay as it was, byte for byte.
    EXPECT_EQ(ReadFileBytes(SpeedTableFilePath), table);
    EXPECT_EQ(planSpeedSwitches, 1);
}

// The question follows a change only where nodes exist; Yes recalculates once.
TEST_F(DlgRoutingModeTest, DistanceQuestionOnlyForAChangeThatMovesDistances)
{
    Write("SpeedTable.ini", "[SpeedTable]\nMotorwayFast=99\n");
    // On the road-network page a new speed or the motorway radio changes distances. On the
    // routing-service page a new speed does not, but going from quickest to shortest does. Without
    // nodes there is nothing to recalculate, so no question is asked.
    const struct
    {
        bool routingService; // the 545 page, else the road-network page
        int changeSpeed;     // a box to type 70 into, 0 none
        int chooseRadio;     // a radio to click, 0 none
        bool nodes;
        int questions;
    } cases[] = {
        {false, 1952, 0, true, 1},
        {false, 0, MG::kDoNotUseMotorwaysId, true, 1},
        {false, 0, 0, true, 0},
        {false, 1952, 0, false, 0},
        {true, RM::kFirstSpeedId, 0, true, 0},
        {true, 0, RM::kShortestId, true, 1},
        {true, 0, RM::kShortestId, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.routingService << " " << c.changeSpeed << " "
                                        << c.chooseRadio << " " << c.nodes);
        // Both files are put back for each case; otherwise the 70 stored by an earlier one would
        // make typing 70 no change at all.
        Write("SpeedTable.ini", "[SpeedTable]\nMotorwayFast=99\n");
        Write("Params.ini", "[Parameters]\nRouteModeForRouting=0\n");
        // Starts on the quickest route in memory as in the file, so choosing the shortest is a
        // real change.
        UserParameters().RouteModeForRouting = 0;
        hasNodes = c.nodes;
        recalculations = 0;
        prompt.calls.clear();
        // Refilled for each case, as is the list of calls, so one case's question cannot count for
        // another.
        prompt.questionAnswers = {trv::PromptAnswer::Yes};
        std::unique_ptr<CTab> page;
        if (c.routingService)
            page = std::make_unique<RM>(plan, DefaultSpeedsFiles());
        else
            page = std::make_unique<MG>(plan, SpeedPageHost::ParametersDialog, Files());
        ASSERT_TRUE(page->Create());
        if (c.changeSpeed != 0)
            Type(page.get(), c.changeSpeed, "70");
        if (c.chooseRadio != 0)
            Choose(*page, c.chooseRadio);
        // The parameters dialog may store its pages more than once in one OK.
        EXPECT_TRUE(page->SaveOptions());
        // The second store finds nothing changed and must not ask again, hence one question at the
        // most.
        page->OnOK();
        ASSERT_EQ(static_cast<int>(prompt.calls.size()), c.questions);
        if (c.questions == 1) {
            EXPECT_EQ(prompt.calls[0].key, "SpeedChangeRecalcDistances");
        }
        EXPECT_EQ(recalculations, c.questions);
    }
}

// A box refuses a speed the table cannot hold and stores nothing; a page its host cancels
// writes nothing either.
TEST_F(DlgRoutingModeTest, RefusedOrCancelledPagesLeaveEveryFile)
{
    Write("SpeedTable.ini", "[SpeedTable]\nMotorwayFast=99\n");
    Write("Params.ini", "[Parameters]\nRouteModeForRouting=1\n");
    Write("plan/Trevantor.vel", "[SpeedTable]\nMotorwayFast=77\n");
    Write("DefaultSpeeds.txt", "1;1;90\n");
    const auto before = AllFiles();
    {
        MG page(plan, SpeedPageHost::ParametersDialog, Files());
        ASSERT_TRUE(page.Create());
        // Speeds are held as 16-bit signed integers, whose largest value is 32767, so 40000 does
        // not fit.
        Type(&page, 1953, "40000");
        EXPECT_FALSE(page.SaveOptions());
        EXPECT_FALSE(page.SaveSpeedProfile());
        ASSERT_FALSE(prompt.calls.empty());
        EXPECT_EQ(prompt.calls[0].key, "SpeedOutOfRange");
        // The focus goes to the refused box, so the user lands where the correction is needed.
        EXPECT_EQ(page.focusWidget(), page.GetDlgItem(1953));
    }
    {
        MG page(plan, SpeedPageHost::RouteDialog, Files());
        RM service(plan, DefaultSpeedsFiles());
        ASSERT_TRUE(page.Create());
        ASSERT_TRUE(service.Create());
        // Both pages hold pending changes when they are cancelled, so a write on cancel would show
        // in the comparison below.
        Type(&page, 1952, "50");
        Type(&service, RM::kFirstSpeedId, "50");
        Choose(service, RM::kQuickestId);
        page.OnCancel();
        service.OnCancel();
    }
    // Checks both blocks at once: the refused page and the cancelled ones.
    EXPECT_EQ(AllFiles(), before);
}

// The routing-service page's five speeds go to DEFAULT_SPEEDS and come back in the same boxes;
// its radio is the parameter's route mode.
TEST_F(DlgRoutingModeTest, RoutingServicePageKeepsFiveDefaultSpeeds)
{
    Write("Params.ini", "[Parameters]\nRouteModeForRouting=0\n");
    // Differs from the file's 0 on purpose. The page shows the shortest route, so it goes by the
    // parameter in memory, and a mode of 5 counts as shortest.
    UserParameters().RouteModeForRouting = 5;
    {
        RM page(plan, DefaultSpeedsFiles());
        ASSERT_TRUE(page.Create());
        EXPECT_TRUE(Chosen(page, RM::kShortestId));
        const char* typed[] = {"90", "70.5", "50", "30", "10"};
        // The boxes' ids follow one another, one for each road level.
        for (int level = 0; level < kRoadLevels; ++level)
            Type(&page, RM::kFirstSpeedId + level, typed[level]);
        Choose(page, RM::kQuickestId);
        page.OnOK();
    }
    // One line per level, numbered from 1 in the second column with the speed in the third. 70.5
    // keeps its fraction, unlike a speed in the road-network table.
    EXPECT_EQ(ReadFileBytes(folder.File("DefaultSpeeds.txt")),
              "1;1;90\n1;2;70.5\n1;3;50\n1;4;30\n1;5;10\n");
    CUserParameters loaded;
    loaded.LoadRoutingParams(ParamsFilePath);
    EXPECT_EQ(loaded.RouteModeForRouting, 0);
    // The default of -1 tells a key that was not written from one written as 0.
    EXPECT_EQ(trv::GetProfileInt("Parameters", "VehTypeForRouting", -1, ParamsFilePath), 0);

    // A second page, built after the first is gone, has to get its speeds from the file.
    RM again(plan, DefaultSpeedsFiles());
    ASSERT_TRUE(again.Create());
    EXPECT_TRUE(Chosen(again, RM::kQuickestId));
    const double shown[] = {90, 70.5, 50, 30, 10};
    for (int level = 0; level < kRoadLevels; ++level)
        EXPECT_EQ(Shown(again, RM::kFirstSpeedId + level), shown[level]);
}

// In the route dialog the page is the third one, and a route press stores its speeds first.
TEST_F(DlgRoutingModeTest, RouteDialogsThirdPageStoresBeforeTheRoute)
{
    Write("SpeedTable.ini", "[SpeedTable]\nMotorwayFast=99\n");
    ScriptedRouting routing;
    std::string tableWhenRouting;
    // Runs while the route is being made and keeps the table's text at that moment; reading it
    // after the click would not show which came first.
    routing.during = [&] { tableWhenRouting = ReadFileBytes(SpeedTableFilePath); };
    CRoutingModeMGPage modePage(plan);
    CDlgRoutingTabMapGuide dialog(routing, nullptr);
    // Must come before Create(), which builds the dialog's pages, for the page to become the
    // third.
    dialog.SetRoutingModePage(&modePage);
    ASSERT_TRUE(dialog.Create());
    ASSERT_EQ(dialog.GetPage(2), modePage.Page());
    ASSERT_NE(modePage.Page(), nullptr);
    Type(modePage.Page(), 1952, "81");
    // A route needs a start and an end, so two stations are listed before the button is pressed.
    dialog.RoutingPage()->StationsList()->AddRow({"A", "2.100000", "41.400000"});
    dialog.RoutingPage()->StationsList()->AddRow({"B", "2.200000", "41.500000"});
    qobject_cast<QPushButton*>(dialog.RoutingPage()->GetDlgItem(DlgRouting::kRouteId))->click();
    // The typed 81 was in the file by the time routing ran, though no OK was pressed.
    EXPECT_NE(tableWhenRouting.find("MotorwayFast=81"), std::string::npos) << tableWhenRouting;
}

TEST_F(DlgRoutingModeTest, ThePagesTextsAreInTheShippedDictionaries)
{
    // Returns the keys that are missing, so the expected list is empty and a failure names the
    // texts to add.
    EXPECT_EQ(trv::test::KeysMissingFromShippedDictionaries({"RoutingMode",
                                                             "SpeedTableGroup",
                                                             "Fast",
                                                             "Slow",
                                                             "Motorways:",
                                                             "National:",
                                                             "County:",
                                                             "Urban:",
                                                             "ResidentialAreas:",
                                                             "Country Path:",
                                                             "MotorwaysUse",
                                                             "DoNotUseMotorways",
                                                             "UseMotorways",
                                                             "RoutingModeGroup",
                                                             "ShortestRoute",
                                                             "QuickestRoute",
                                                             "Speed1:",
                                                             "Speed2:",
                                                             "Speed3:",
                                                             "Speed4:",
                                                             "Speed5:",
                                                             "SpeedChangeRecalcDistances",
                                                             "SpeedOutOfRange"}),
              std::vector<std::string>{});
}

} // namespace
