// The main window's own commands offscreen: its panes and tool windows with their update rules,
// the report and user menus of the ribbon, the help, the application's commands, the external
// command message and the close with its last checks.

#include "KLV/AppGlobals.h"
#include "KLV/Trace.h"
#include "TempFolder.h"
#include "WidgetTest.h"
#include "app/AboutDlg.h"
#include "app/AppCommands.h"
#include "app/ConfigurationFiles.h"
#include "app/MainFrm.h"
#include "app/RibbonBar.h"
#include "controls/GeneralDlg.h"
#include "controls/WindowUtils.h"
#include "document/AdditionalMenus.h"
#include "document/DlgSetDate.h"
#include "document/ExternalCommands.h"
#include "document/PlanContainer.h"
#include "document/ReportMenus.h"
#include "document/TimerService.h"
#include "document/TrevantorDoc.h"
#include "params/ParameterFiles.h"
#include "platform/Profile.h"
#include "platform/UserPrompt.h"
#include "reports/CustomReport.h"
#include "reports/ReportMenuCommands.h"
#include "views/MapGuideView.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QMenu>
#include <QPrinter>
#include <QTimer>
#include <QToolButton>

#include <filesystem>
#include <thread>

namespace {

using trv::test::ProgramFolder;

// A plan whose framework save question can be cancelled.
class ClosingDocument : public CTrevantorDoc
{
  public:
    // Read at the moment of closing, so a case may set it before or after it makes the frame; true
    // makes the save question return false, as a cancel does.
    bool refuseSave = false;
    bool FrameworkSaveModified() override { return !refuseSave; }
};

// Stores the command ids in order of arrival and runs no application, so a case can check both
// which entry was triggered and how often.
class RecordingMenus : public CAdditionalMenuHandler
{
  public:
    void OnAdditionalMenu(unsigned command) override { commands.push_back(command); }
    std::vector<unsigned> commands;
};

// The same for reports. The case that needs real definitions puts a CReportMenuCommands in its
// place.
class RecordingReports : public ReportMenuCommands
{
  public:
    void OnReportCommand(unsigned id) override { commands.push_back(id); }
    std::vector<unsigned> commands;
};

// Flushes first, because lines still waiting to be written would be missing from the file and a
// count would come out too low.
std::string TraceText()
{
    trv::FlushTrace();
    return trv::test::ReadFileBytes(trv::GetTraceLogPath());
}

std::size_t Occurrences(const std::string& text, const std::string& part)
{
    // The search goes on one character after each hit, so overlapping matches count too: "aa" is
    // found twice in "aaa". An empty part would count the text's length plus one.
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Gives each case its own program folder, settings and document. A case writes its files first,
// then calls MakeFrame, and keeps the frame as a local so that it is destroyed before the document
// and handlers it works with.
class FrameCommandsTest : public trv::test::WidgetTest
{
  protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // The document takes ownership of the timer service, so the plain pointer is taken before
        // the move. It lets a case ask whether a timer is armed without waiting for real time.
        auto manual = std::make_unique<CManualTimerService>();
        timers = manual.get();
        document.SetTimerService(std::move(manual));
        // Traces go to the program folder's log, so a case can read what was written.
        folder.Write("Config.ini", "[LOG]\nLevel=2\n");
        trv::ResetTrace();
    }
    void TearDown() override
    {
        // The trace, the user menus path and the company alias are global to the process and would
        // otherwise carry over into the next case.
        trv::ResetTrace();
        UserMenusFilePath.clear();
        trv::SetCompanyAlias({});
        WidgetTest::TearDown();
    }

    // Builds the frame in the order it needs: application commands with their report handler
    // first, then OnCreate. The ribbon menus are filled by the time it returns, so ini files,
    // UserMenusFilePath and the company alias must be set before the call.
    std::unique_ptr<CMainFrame> MakeFrame()
    {
        auto frame = std::make_unique<CMainFrame>(document, "Trevantor");
        frame->SetProcessTempFolder({});
        auto commands = std::make_unique<CAppCommands>(document, menus, frame.get());
        // Kept because the frame takes ownership two steps below. The pointer is good only while
        // this frame lives, and the next MakeFrame replaces it.
        appCommands = commands.get();
        appCommands->SetReportMenus(&reports);
        frame->SetApplicationCommands(std::move(commands));
        frame->OnCreate(document, false);
        return frame;
    }

    // Several actions may share one id; the first stands for them all. Null means that the ribbon
    // has no such command, so a caller that follows the pointer directly relies on the button
    // being there.
    static QAction* ActionOf(CMainFrame& frame, unsigned id)
    {
        const std::vector<QAction*> actions = frame.Ribbon()->ActionsOf(id);
        return actions.empty() ? nullptr : actions.front();
    }

    // The items of the drop-down of the ribbon button `id`: (id, text), id 0 a separator.
    static std::vector<std::pair<unsigned, std::string>> MenuItems(CMainFrame& frame, unsigned id)
    {
        // Stays empty both when the button is missing and when it has no menu; a caller cannot
        // tell the two apart.
        std::vector<std::pair<unsigned, std::string>> items;
        QAction* button = ActionOf(frame, id);
        if (button == nullptr || button->menu() == nullptr)
            return items;
        for (QAction* item : button->menu()->actions())
            items.emplace_back(item->isSeparator() ? 0u : item->property("commandId").toUInt(),
                               item->text().toStdString());
        return items;
    }

    // Must stay ahead of settings, whose initializer asks it for a path: members are built in the
    // order they are declared. The document comes after both and so is created with the redirected
    // settings in place.
    ProgramFolder folder;
    // The registry (recent plans, close marks) of this case only.
    trv::test::EnvironmentOverride settings{"XDG_CONFIG_HOME", folder.File("config")};
    ClosingDocument document;
    RecordingMenus menus;
    RecordingReports reports;
    // Owned by the frame made last.
    CAppCommands* appCommands = nullptr;
    // Owned by the document, and null until SetUp has run.
    CManualTimerService* timers = nullptr;
};

TEST_F(FrameCommandsTest, PanesAndToolWindowsToggleAndTheirButtonsFollowTheRules)
{
    auto frame = MakeFrame();
    QWidget zones;
    QWidget products;
    // Plain widgets stand in for the tool windows, since toggling only has to show and hide them.
    frame->SetFrameWindow(33326, &zones);
    frame->SetFrameWindow(33222, &products);

    // The locator toggle makes the pane and shows it, then hides it, then shows it.
    ASSERT_EQ(frame->LocatorPane(), nullptr);
    ActionOf(*frame, 33050)->trigger();
    ASSERT_NE(frame->LocatorPane(), nullptr);
    EXPECT_FALSE(frame->LocatorPane()->isHidden());
    ActionOf(*frame, 33050)->trigger();
    EXPECT_TRUE(frame->LocatorPane()->isHidden());
    ActionOf(*frame, 33050)->trigger();
    EXPECT_FALSE(frame->LocatorPane()->isHidden());

    // The info pane needs an engine; a new one is created shown, the next toggle hides it.
    frame->UpdateCommandStates();
    EXPECT_FALSE(ActionOf(*frame, 32927)->isEnabled());
    EXPECT_TRUE(ActionOf(*frame, 33050)->isEnabled());
    // Called on the frame directly because the button is disabled here, and triggering a disabled
    // QAction does nothing.
    frame->OnFrameCommand(32927);
    ASSERT_NE(frame->InfoPane(), nullptr);
    EXPECT_FALSE(frame->InfoPane()->isHidden());
    frame->OnFrameCommand(32927);
    EXPECT_TRUE(frame->InfoPane()->isHidden());

    // The zones button is ticked while its window shows; the products list toggles alike.
    EXPECT_FALSE(ActionOf(*frame, 33326)->isChecked());
    ActionOf(*frame, 33326)->trigger();
    EXPECT_TRUE(zones.isVisible());
    // The tick comes from the update rules, so they are run again before it is read.
    frame->UpdateCommandStates();
    EXPECT_TRUE(ActionOf(*frame, 33326)->isChecked());
    EXPECT_TRUE(frame->FrameCommandUi(33326)->checked);
    ActionOf(*frame, 33326)->trigger();
    EXPECT_FALSE(zones.isVisible());
    frame->UpdateCommandStates();
    EXPECT_FALSE(ActionOf(*frame, 33326)->isChecked());
    ActionOf(*frame, 33222)->trigger();
    EXPECT_TRUE(products.isVisible());

    // Without the map's control window (a frame whose map is taken away) the road editor
    // cannot be shown; with it and no engine it can.
    frame->SetRouteMap(nullptr);
    frame->UpdateCommandStates();
    EXPECT_FALSE(ActionOf(*frame, 33153)->isEnabled());
    QWidget roadEditor;
    frame->SetFrameWindow(33153, &roadEditor);
    frame->UpdateCommandStates();
    EXPECT_TRUE(ActionOf(*frame, 33153)->isEnabled());
    ActionOf(*frame, 33153)->trigger();
    EXPECT_TRUE(roadEditor.isVisible());
    // Hiding the road editor stops its timer.
    document.SetTimer(135, 500);
    // Without this check the later one would prove nothing, as a timer that was never armed also
    // reads as stopped.
    ASSERT_TRUE(timers->IsArmed(135));
    ActionOf(*frame, 33153)->trigger();
    EXPECT_FALSE(roadEditor.isVisible());
    EXPECT_FALSE(timers->IsArmed(135));

    // The two menu buttons stay usable though the plan has no handler for them.
    EXPECT_TRUE(ActionOf(*frame, 33306)->isEnabled());
}

TEST_F(FrameCommandsTest, TheRulesAndZonesWindowsLetTheNextDrawingFitTheMap)
{
    auto frame = MakeFrame();
    CMapGuideView* map = frame->MapView();
    ASSERT_NE(map, nullptr);
    QWidget window;
    // The flag pairs each window's command with the extent setting expected after its toggle:
    // 33219 and 33326 clear it, 33222 leaves it alone.
    for (const auto& [id, keeps] : {std::pair{33219u, false}, {33326u, false}, {33222u, true}}) {
        SCOPED_TRACE(id);
        frame->SetFrameWindow(id, &window);
        // Set again in each round, because the two commands before 33222 have cleared it.
        map->SetKeepExtent(true);
        ActionOf(*frame, id)->trigger();
        EXPECT_EQ(map->KeepExtent(), keeps);
    }
}

TEST_F(FrameCommandsTest, TheMapPrintsOnThePageTheSetUpChose)
{
    auto frame = MakeFrame();
    // This is the printer of the application commands, so changing it here has the effect of a
    // page set-up. PDF output needs no real device.
    QPrinter& printer = appCommands->Printer();
    const std::string pdf = folder.File("map.pdf");
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    printer.setPageOrientation(QPageLayout::Portrait);
    ASSERT_NE(frame->MapView(), nullptr);
    ASSERT_TRUE(frame->MapView()->RunCommand(ID_FILE_PRINT_DIRECT));
    // Throws when the file does not exist, so a print that wrote nothing at all fails here as
    // well.
    EXPECT_GT(std::filesystem::file_size(pdf), 0u);
    // The set-up's page stays as chosen: the print does not turn it.
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Portrait);
}

// Calls the rule directly and needs no frame. The editor is enabled when the map control exists
// and either no search is running or distances are straight lines: with the control and a running
// search, only the straight-line case passes.
TEST(FrameCommandRulesTest, TheRoadEditorWaitsForAHeldSearchUnlessDistancesAreStraight)
{
    struct Case
    {
        bool mapControl, searchRunning, straightLines, enabled;
    };
    const Case cases[] = {
        {false, false, false, false}, {false, false, true, false}, {true, false, false, true},
        {true, true, false, false},   {true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mapControl << c.searchRunning << c.straightLines);
        const TCommandUi ui =
            RoadEditorCommandUi(c.mapControl, c.searchRunning, c.straightLines, true);
        EXPECT_EQ(ui.enabled, c.enabled);
        // The last argument is passed as true and has to come back as the tick in each case,
        // including the disabled ones.
        EXPECT_TRUE(ui.checked);
    }
}

TEST_F(FrameCommandsTest, ReportAndUserMenusComeFromTheInstallationAndReachTheirHandlers)
{
    for (const char* name : {"A.ini", "B.ini", "C.ini"})
        folder.Write(std::string("Reports/Crystal/Actual/") + name,
                     std::string("[STRINGS]\nREPORT_MENU_NAME=Report ") + name[0] + "\n");
    // Three definitions are installed but the company lists only B.ini, so A and C must not appear
    // in the menu.
    folder.Write("ACME/Configuration/ACMEReports.ini", "[AvailableReports]\nB.ini\n");
    folder.Write("reports/user_reports.ini", "[Custom Reports]\n3=Weekly\n500=X\n");
    UserMenusFilePath =
        folder.Write("UserMenus.ini", "[ADDITIONAL_MENUS_NAMES]\nA=Stock\nB=Invoices\n"
                                      "[ADDITIONAL_MENUS_FILES_APPS]\nA=a.sh\nB=b.sh\n");
    // Selects the ACME folder written above, and so has to precede MakeFrame.
    trv::SetCompanyAlias("ACME");
    auto frame = MakeFrame();

    using Items = std::vector<std::pair<unsigned, std::string>>;
    // Custom report 3 becomes command 63000 + 3 = 63003, after a separator. The entry numbered 500
    // is left out.
    EXPECT_EQ(MenuItems(*frame, 33306), (Items{{62400, "Report B"}, {0, ""}, {63003, "Weekly"}}));
    EXPECT_EQ(MenuItems(*frame, ID_USER_MENUS), (Items{{63800, "Stock"}, {63801, "Invoices"}}));
    for (QToolButton* button : frame->Ribbon()->findChildren<QToolButton*>()) {
        // Buttons are matched by their default action; InstantPopup makes a click open the menu at
        // once.
        if (button->defaultAction() == ActionOf(*frame, 33306)) {
            EXPECT_EQ(button->popupMode(), QToolButton::InstantPopup);
        }
    }

    // A user entry runs its application; a report goes to the reports, once each.
    ActionOf(*frame, ID_USER_MENUS)->menu()->actions().at(1)->trigger();
    // Comparing the whole list checks the id and also that it arrived once.
    EXPECT_EQ(menus.commands, std::vector<unsigned>{63801});
    // Index 2, because the separator takes index 1 between Report B and Weekly.
    ActionOf(*frame, 33306)->menu()->actions().at(2)->trigger();
    EXPECT_EQ(reports.commands, std::vector<unsigned>{63003});
    // The current reports wait for an engine; the user entries are always there.
    frame->UpdateCommandStates();
    EXPECT_FALSE(ActionOf(*frame, 62400)->isEnabled());
    EXPECT_TRUE(ActionOf(*frame, 63800)->isEnabled());
    // Translating the ribbon again keeps the file's texts.
    frame->Ribbon()->Translate();
    EXPECT_EQ(ActionOf(*frame, 63801)->text().toStdString(), "Invoices");
}

TEST_F(FrameCommandsTest, EachReportItemRunsTheDefinitionItShows)
{
    for (const char* name : {"b.ini", "C.ini", "a.ini", "D.ini"})
        folder.Write(std::string("Reports/Crystal/Actual/") + name,
                     std::string("[STRINGS]\nREPORT_MENU_NAME=Report ") + name[0] + "\n");
    // The case of the letters differs from the file names on purpose: c.INI must find C.ini and
    // A.ini must find a.ini. D.ini is installed but not listed.
    folder.Write("ACME/Configuration/ACMEReports.ini", "[AvailableReports]\nc.INI\nA.ini\nb.ini\n");
    trv::SetCompanyAlias("ACME");
    trv::SetCompanyName("ACME");
    auto frame = MakeFrame();
    CReportMenuCommands commands(document, frame.get());
    // Supplies the planning day without opening a window.
    CHeadlessDlgSetDate planningDay;
    commands.SetDateDialog(&planningDay);
    std::vector<std::string> shown;
    // Takes the place of showing the viewer and notes the menu name stored in the definition file
    // that the viewer was really given.
    commands.SetViewerRunner([&shown](CCustomReport& viewer) {
        shown.push_back(trv::GetProfileString("STRINGS", "REPORT_MENU_NAME", "",
                                              viewer.Definition().GetDefinitionFile()));
    });
    // Replaces the recording handler after the menus are built, which works because the handler is
    // looked up when an item is triggered.
    appCommands->SetReportMenus(&commands);

    std::vector<std::string> texts;
    for (QAction* item : ActionOf(*frame, 33306)->menu()->actions()) {
        texts.push_back(item->text().toStdString());
        // The current reports wait for an engine, which this plan has not.
        item->setEnabled(true);
        item->trigger();
    }
    // The order is alphabetical without regard to case, not the c, A, b of the company's list.
    EXPECT_EQ(texts, (std::vector<std::string>{"Report a", "Report b", "Report C"}));
    // An item that opened its neighbour's definition would put a different name at its place in
    // this list.
    EXPECT_EQ(shown, texts);
}

TEST_F(FrameCommandsTest, WithoutAUserMenusFileTheExtrasButtonIsRemoved)
{
    // File only gives the path and, unlike Write, creates nothing, so the setting names a file
    // that is not there.
    UserMenusFilePath = folder.File("UserMenus.ini");
    auto frame = MakeFrame();
    EXPECT_TRUE(frame->Ribbon()->ActionsOf(ID_USER_MENUS).empty());
    EXPECT_TRUE(MenuItems(*frame, 33306).empty());
}

TEST_F(FrameCommandsTest, HelpCommandsOpenTheConfiguredHelpFile)
{
    const std::string help = folder.Write("docs/Manual.chm", "help");
    // Repeats the LOG section from SetUp because the whole file is written again.
    folder.Write("Config.ini", "[LOG]\nLevel=2\n[HELP]\nCHM_PATH=" + help + "\n");
    std::vector<std::string> opened;
    // The opener is global; the previous one is kept and put back at the end of the case.
    const HelpOpener previous =
        SetHelpOpener([&opened](const std::string& file) { opened.push_back(file); });
    auto frame = MakeFrame();

    SetHelpFilePath();
    ActionOf(*frame, 32940)->trigger();
    EXPECT_TRUE(frame->OnFrameCommand(57667));
    // One entry comes from the ribbon button and one from command 57667 sent straight to the
    // frame.
    EXPECT_EQ(opened, (std::vector<std::string>{help, help}));

    // Without a help file the commands only trace.
    SetHelpFilePath(std::string());
    EXPECT_TRUE(frame->OnFrameCommand(32940));
    EXPECT_TRUE(frame->OnFrameCommand(57666));
    EXPECT_EQ(opened.size(), 2u);
    SetHelpOpener(previous);
}

TEST_F(FrameCommandsTest, TheApplicationAnswersItsCommandsThroughTheFrame)
{
    SetTexts({{"About", "About Trevantor"}});
    RegisterAboutForm();
    auto frame = MakeFrame();

    // The about box runs modally with its translated title.
    std::string shown;
    // Queued before the trigger, so it runs inside the box's modal loop and closes it. If no such
    // dialog is active, shown stays empty and the comparison fails.
    QTimer::singleShot(0, [&shown] {
        if (auto* about = qobject_cast<CGeneralDlg*>(QApplication::activeModalWidget())) {
            shown =
                std::to_string(about->GetTemplateId()) + " " + about->windowTitle().toStdString();
            about->OnCancel();
        }
    });
    ActionOf(*frame, 57664)->trigger();
    EXPECT_EQ(shown, "100 About Trevantor");

    // Reports go to the reports, New stays the application's; without reports they are only
    // traced.
    EXPECT_TRUE(frame->OnFrameCommand(63771));
    EXPECT_EQ(reports.commands, (std::vector<unsigned>{63771}));
    appCommands->SetReportMenus(nullptr);
    // Still answered without a report handler, whereas 63799 below comes back false.
    EXPECT_TRUE(frame->OnFrameCommand(57600));
    EXPECT_EQ(reports.commands.size(), 1u);
    EXPECT_FALSE(frame->OnFrameCommand(63799));

    // The recent plans fill their menu when it opens, usable while no engine runs.
    AddToRecentFileList(folder.File("plans/Monday.opt"));
    QMenu* recent = frame->Ribbon()->RecentFilesMenu();
    // Emitted by hand because the menu is never opened on screen, and its items are made only on
    // this signal.
    Q_EMIT recent->aboutToShow();
    ASSERT_EQ(recent->actions().size(), 1);
    // The entry shows its position as the keyboard shortcut and the file name without its folder.
    EXPECT_EQ(recent->actions().front()->text().toStdString(), "&1 Monday.opt");
    EXPECT_EQ(recent->actions().front()->property("commandId").toUInt(), 57616u);
    EXPECT_TRUE(recent->actions().front()->isEnabled());
}

TEST_F(FrameCommandsTest, AnExternalCommandFromAnotherThreadRunsOnceOnTheMainThread)
{
    auto frame = MakeFrame();
    // The posted command reaches its document through this global, so it is set before the thread
    // starts. It is cleared at the end because the document goes with the fixture.
    g_pDoc.store(&document);
    std::thread service([] { PostExternalCommand(4242, 7, 9); });
    service.join();
    // The join guarantees that the post is done. Exactly one pending shows that it waited for the
    // main thread, which has not yet handled its messages.
    EXPECT_EQ(PendingExternalCommandCount(), 1);
    PumpMessages();
    EXPECT_EQ(PendingExternalCommandCount(), 0);
    EXPECT_EQ(Occurrences(TraceText(), "Comando externo 4242 (7, 9)"), 1u);
    g_pDoc.store(nullptr);
}

TEST_F(FrameCommandsTest, ClosingAsksForUnexportedLocationsAndWritesTheEndLineOnlyWhenItCloses)
{
    struct Case
    {
        const char* name;
        bool unexported;
        trv::PromptAnswer answer;
        bool refuseSave;
        bool closes;
        bool locatorShown;
    };
    // Answering Yes to the export question keeps the program open and brings up the locator; No
    // lets the close go on. A cancelled save also keeps it open but leaves the locator hidden.
    const Case cases[] = {
        {"export first", true, trv::PromptAnswer::Yes, false, false, true},
        {"close anyway", true, trv::PromptAnswer::No, false, true, false},
        {"save question cancelled", false, trv::PromptAnswer::No, true, false, false},
        {"nothing to ask", false, trv::PromptAnswer::No, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counts below are per round, so the log starts afresh each time.
        trv::ResetTrace();
        trv::RecordingUserPrompt prompt;
        prompt.questionAnswers = {c.answer};
        document.refuseSave = c.refuseSave;
        auto frame = MakeFrame();
        frame->SetUnexportedLocationsCheck([&c] { return c.unexported; });
        frame->OnFrameCommand(33050); // the locator pane exists, hidden
        frame->OnFrameCommand(33050);
        frame->show();

        // QWidget::close returns false when the close event is refused.
        EXPECT_EQ(frame->close(), c.closes);
        EXPECT_EQ(frame->isVisible(), !c.closes);
        // Asks for the pane's own hidden flag, since visibility would also depend on whether the
        // frame itself is still showing.
        EXPECT_EQ(!frame->LocatorPane()->isHidden(), c.locatorShown);
        const std::string trace = TraceText();
        EXPECT_EQ(Occurrences(trace, "FIN CORRECTO DE LA APLICACION TREVANTOR v."),
                  c.closes ? 1u : 0u);
        // Written for every attempt to close, refused or not, unlike the end line above.
        EXPECT_EQ(Occurrences(trace, "El usuario a generado el evento CMainFrame::OnClose()"), 1u);
        std::vector<std::string> keys;
        for (const auto& call : prompt.calls)
            keys.push_back(call.key);
        // The cancelled save adds no key, because ClosingDocument refuses without asking the
        // prompt. Only unexported locations lead to a question, and only Yes to a second message.
        std::vector<std::string> expected;
        if (c.unexported)
            expected.push_back("ManuallyAssignedLocationNonExported");
        if (c.unexported && c.answer == trv::PromptAnswer::Yes)
            expected.push_back("ExportarLocalizaciones");
        EXPECT_EQ(keys, expected);
    }
}

} // namespace
