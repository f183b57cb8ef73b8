// What the installation hides from menus and dialogs, the additional applications with their
// parameters, and the report and user menu items the frame builds.

#include "app/AppMenus.h"

#include "TempFolder.h"
#include "WidgetTest.h"
#include "containers/IntTree.h"
#include "controls/GeneralDlg.h"
#include "controls/MenuFilter.h"
#include "document/TrevantorDoc.h"
#include "model/ModelContext.h"
#include "params/ParameterFiles.h"
#include "platform/OleDate.h"
#include "platform/Process.h"
#include "platform/UserPrompt.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using trv::test::TempFolder;

// The hidden-controls table is program-wide: every case starts and ends with it empty.
class AppMenusTest : public trv::test::WidgetTest
{
  protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        ClearHidden();
    }
    void TearDown() override
    {
        // Both the hidden-controls table and the menu filter outlive the test, so both are emptied
        // here.
        ClearHidden();
        GetMenuFilter().Reset();
        WidgetTest::TearDown();
    }
    // Every template the set-up may register.
    static void ClearHidden()
    {
        // Ids that are not in the table are skipped. A template that SetupMenus starts to register
        // has to be added to this list, or its entry would leak into the following cases.
        for (int id : {100, 139, 144, 168, 324, 334, 340, 348, 363,  366,  396,
                       400, 401, 406, 424, 452, 453, 457, 520, 1310, 1808, 1922})
            if (auto* node = GetHiddenControlsTree().FindNode(id))
                GetHiddenControlsTree().RemoveNode(node);
    }
};

std::unique_ptr<QMenu> MenuOf(std::initializer_list<int> ids)
{
    auto menu = std::make_unique<QMenu>();
    for (int id : ids)
        AddMenuCommand(*menu, id, ("Item" + std::to_string(id)).c_str());
    return menu;
}

// Collects the ids of the actions still in the menu, so a command counts as gone only if the
// filter took its action out, not if it merely made it invisible. Separators are left out because
// they carry no command id and would add a 0.
std::set<int> CommandsLeft(QMenu& menu)
{
    std::set<int> ids;
    for (QAction* action : menu.actions())
        if (!action->isSeparator())
            ids.insert(action->property("commandId").toInt());
    return ids;
}

TEST_F(AppMenusTest, TheInstallationDecidesWhatIsHidden)
{
    struct Case
    {
        const char* name;
        TMenuSetupInputs inputs;
        std::set<int> commandsLeft; // of 33088 33217 33031 33122 33151 33221 33028
        bool supportHidden;         // about box 32963
        bool pagesLeftOut;          // 452 and 1808
        bool salesmanTimes;         // 401 hides 2017, else 1489
    };
    // Command 33122 is missing from all four results, the full installation included. The second
    // and third cases both lack the company file; the third gets 33217 back and, with an empty
    // name instead of "SALESMAN", hides 1489 rather than 2017 in template 401.
    const Case cases[] = {
        {"full installation",
         {false, 1, 3, 1, "", false, true},
         {33088, 33217, 33031, 33151, 33221, 33028},
         false,
         false,
         false},
        {"no company file",
         {true, 1, 3, 1, "SALESMAN", false, true},
         {33031, 33221},
         true,
         true,
         true},
        {"route module shown",
         {true, 1, 3, 1, "", true, true},
         {33031, 33221, 33217},
         true,
         true,
         false},
        {"no scheduling time, no warehouses, no real-time load",
         {false, 0, 2, 0, "", false, false},
         {33217, 33028},
         false,
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Entries of the previous case would otherwise still hide controls in this one.
        ClearHidden();
        GetMenuFilter().Reset();
        // Fills two places: the filter passed in, applied to the menu below, and the program-wide
        // table that HideDialogControls and IsTemplateHidden read.
        SetupMenus(c.inputs, GetMenuFilter());
        auto menu = MenuOf({33088, 33217, 33031, 33122, 33151, 33221, 33028});
        GetMenuFilter().Apply(menu.get());
        EXPECT_EQ(CommandsLeft(*menu), c.commandsLeft);

        QWidget about;
        QPushButton support(&about);
        // Controls are matched by object name, which holds the control id as decimal text.
        support.setObjectName("32963");
        QPushButton ok(&about);
        ok.setObjectName("1");
        // Must come before the hiding: Qt reports a child as hidden until its parent is first
        // shown, so without this the OK button would fail its check.
        about.show();
        HideDialogControls(&about, 100);
        EXPECT_EQ(support.isHidden(), c.supportHidden);
        EXPECT_FALSE(ok.isHidden());

        EXPECT_EQ(IsTemplateHidden(452), c.pagesLeftOut);
        EXPECT_EQ(IsTemplateHidden(1808), c.pagesLeftOut);
        // Template 401 is never left out as a whole; it only loses single controls, checked next.
        EXPECT_FALSE(IsTemplateHidden(401));

        QWidget times;
        QPushButton salesman(&times), others(&times), both(&times);
        salesman.setObjectName("2017");
        others.setObjectName("1489");
        both.setObjectName("1467");
        times.show();
        HideDialogControls(&times, 401);
        // With a company file nothing in 401 is hidden. Without one, 1467 goes in any case, along
        // with exactly one of 2017 and 1489.
        EXPECT_EQ(salesman.isHidden(), c.inputs.noCompanyFile && c.salesmanTimes);
        EXPECT_EQ(others.isHidden(), c.inputs.noCompanyFile && !c.salesmanTimes);
        EXPECT_EQ(both.isHidden(), c.inputs.noCompanyFile);
    }
}

TEST_F(AppMenusTest, KeywordsAreFilledFromThePlanAndToday)
{
    // Day, month and year of the plan, its range in days, then day, month and year of today.
    const TMenuKeywordValues values{5, 3, 2024, 3, 5, 3, 2024};
    // NOW_YYYYMMAA has to be recognised before the shorter NOW, or it would turn into
    // "05/03/2024_YYYYMMAA". Once it is found, a separate NOW stays as text, whereas a repeated
    // SCHEDULING_DATE is filled both times. STOP_ENGINE and SAVE_SOLUTION are not replaced by any
    // value.
    const std::pair<const char*, const char*> cases[] = {
        {"SCHEDULING_DATE-SCHEDULING_RANGE", "05/03/2024-3"},
        {"NOW_YYYYMMAA", "20240305"},
        {"NOW", "05/03/2024"},
        {"NOW_YYYYMMAA NOW", "20240305 NOW"},
        {"SCHEDULING_DATE SCHEDULING_DATE", "05/03/2024 05/03/2024"},
        {"STOP_ENGINE SAVE_SOLUTION", "STOP_ENGINE SAVE_SOLUTION"},
        {"plain", "plain"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ReplaceMenuKeywords(text, values), expected) << text;
}

TEST_F(AppMenusTest, ProgramsRelativeToTheProgramFolder)
{
    // Relative paths get the program folder in front and backslashes become slashes; absolute
    // paths and web addresses pass unchanged.
    EXPECT_EQ(AdditionalProgramPath("tools/rep.sh", "/opt/trv/"), "/opt/trv/tools/rep.sh");
    EXPECT_EQ(AdditionalProgramPath("tools\\rep.sh", "/opt/trv/"), "/opt/trv/tools/rep.sh");
    EXPECT_EQ(AdditionalProgramPath("/usr/bin/rep", "/opt/trv/"), "/usr/bin/rep");
    EXPECT_EQ(AdditionalProgramPath("https://example.org/a", "/opt/trv/"), "https://example.org/a");
}

// The plan's save is recorded instead of written.
class SaveRecordingDoc : public CTrevantorDoc
{
  public:
    // Returning true tells the caller that the save succeeded.
    bool SaveData(int noPause) override
    {
        saves.push_back(noPause);
        return true;
    }
    std::vector<int> saves;
};

TEST_F(AppMenusTest, EntriesStartTheirProgramWithTheFilledParameters)
{
    TempFolder folder;
    // The position in the first section gives the command id: Rep is 63800, Web is 63801. The
    // parameters of an entry stand in a section named after its key plus "_PARAMS", one argument
    // per line.
    UserMenusFilePath = folder.Write("UserMenus.ini", "[ADDITIONAL_MENUS_FILES_APPS]\n"
                                                      "Rep=tools/rep.sh\n"
                                                      "Web=https://example.org/plan\n"
                                                      "[Rep_PARAMS]\n"
                                                      "1=SCHEDULING_DATE-SCHEDULING_RANGE\n"
                                                      "2=with blanks SAVE_SOLUTION\n");
    SetTexts({{"ErrorNoFileAppForThisMenu", "No application"},
              {"ImpossibleActionFillSchedulingDate", "No date"}});
    SaveRecordingDoc document;
    CAppAdditionalMenuHandler handler(document);
    std::vector<std::pair<std::string, std::vector<std::string>>> started;
    // Replaces the real start, so no process or browser is launched.
    handler.SetStarter([&](const std::string& program, const std::vector<std::string>& arguments) {
        started.emplace_back(program, arguments);
    });
    trv::RecordingUserPrompt prompt;

    ModelContext().planningDate = trv::OleDate(2024, 3, 5);
    ModelContext().planningPeriod = 3;
    handler.OnAdditionalMenu(63800);
    ASSERT_EQ(started.size(), 1u);
    // Only the end is compared, since the program folder in front depends on where the test runs.
    EXPECT_TRUE(started[0].first.ends_with("/tools/rep.sh"));
    // Each line stays one argument despite its blanks, and the SAVE_SOLUTION keyword remains in
    // the text handed over.
    EXPECT_EQ(started[0].second,
              (std::vector<std::string>{"05/03/2024-3", "with blanks SAVE_SOLUTION"}));
    EXPECT_EQ(document.saves, std::vector<int>{0}); // no engine: the plan is saved

    handler.OnAdditionalMenu(63801);
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[1].first, "https://example.org/plan");
    // There is no [Web_PARAMS] section, so the address is started without arguments.
    EXPECT_TRUE(started[1].second.empty());

    // Id 63802 would be a third entry, but the file has two. The call after it names a valid entry
    // with the planning date blank. Both end in a message and start nothing, so the count stays at
    // 2.
    handler.OnAdditionalMenu(63802);
    ModelContext().planningDate = trv::OleDate();
    handler.OnAdditionalMenu(63800);
    EXPECT_EQ(started.size(), 2u);
    ASSERT_EQ(prompt.calls.size(), 2u);
    EXPECT_EQ(prompt.calls[0].key, "ErrorNoFileAppForThisMenu");
    EXPECT_EQ(prompt.calls[1].key, "ImpossibleActionFillSchedulingDate");
    // The planning date is already blank again; the period and the file path are program-wide too
    // and must not reach later tests.
    ModelContext().planningPeriod = 0;
    UserMenusFilePath.clear();
}

TEST_F(AppMenusTest, AParameterWithBlanksReachesTheProgramAsOneArgument)
{
    TempFolder folder;
    const std::string out = folder.File("args.txt");
    // The script prints each argument in its own brackets, so an argument split at the blank would
    // show as [with] and [blanks] on two lines.
    const std::string script = folder.Write(
        "rep.sh", "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > '" + out + "'\n");
    // The file needs execute permission to be started as a program.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    StartAdditionalApplication(script, {"05/03/2024-3", "with blanks"});
    // The script runs on its own, so wait up to 200 times 10 ms, two seconds, for its output. The
    // shell creates the file before the loop writes to it, hence the further 50 ms before reading.
    for (int i = 0; i < 200 && !std::filesystem::exists(out); ++i)
        ::usleep(10000);
    ::usleep(50000);
    std::ifstream file(out);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str(), "[05/03/2024-3]\n[with blanks]\n");
}

TEST_F(AppMenusTest, ReportAndUserMenuItems)
{
    TempFolder folder;
    std::filesystem::create_directories(folder.Path() / "Crystal" / "Actual");
    for (const char* name : {"a.ini", "b.ini", "c.ini"})
        folder.Write(std::string("Crystal/Actual/") + name,
                     std::string("[STRINGS]\nREPORT_MENU_NAME=Report ") + name + "\n");

    // With both lists empty, all files of Crystal/Actual are taken. Ids count up from 62400, so
    // the third report gets 62402, and the text comes from REPORT_MENU_NAME.
    const auto all = CrystalReportItems(folder.Path().string(), {}, {});
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[2].id, 62402u);
    EXPECT_EQ(all[0].text, "Report a.ini");

    // A list of files narrows the result to b.ini, numbered from 62400 again, and the name given
    // for it wins over the one in the file.
    const auto listed = CrystalReportItems(folder.Path().string(), {"b.ini"}, {"b.ini=Weekly b"});
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].id, 62400u);
    EXPECT_EQ(listed[0].text, "Weekly b");

    // The number before "=" is added to 63000, so "3=Weekly" becomes 63003. "500=X" and "junk"
    // yield no item, which leaves one report, the separator and one ribbon entry.
    const auto ribbon =
        RibbonReportItems(folder.Path().string(), {"b.ini"}, {}, {"3=Weekly", "500=X", "junk"});
    ASSERT_EQ(ribbon.size(), 3u);
    EXPECT_EQ(ribbon[0].id, 62400u);
    EXPECT_EQ(ribbon[1].id, 0u); // separator
    EXPECT_EQ(ribbon[2].id, 63003u);
    EXPECT_EQ(ribbon[2].text, "Weekly");

    // Ids follow the position in the list from 63800, the same numbers OnAdditionalMenu receives;
    // the text is what follows "=".
    const auto user = UserMenuItems({"A=First", "B=Second"});
    ASSERT_EQ(user.size(), 2u);
    EXPECT_EQ(user[0].id, 63800u);
    EXPECT_EQ(user[1].id, 63801u);
    EXPECT_EQ(user[1].text, "Second");
    // The list is cut at 51 items. Equal lines are not merged, or these sixty would give a single
    // item.
    EXPECT_EQ(UserMenuItems(std::vector<std::string>(60, "A=x")).size(), 51u);
}

} // namespace
