// The main window offscreen: its status bar, its ribbon run through the document's command
// table, its panes, its size limit, the batch timer and what its destruction removes.

#include "KLV/Folders.h"
#include "WidgetTest.h"
#include "app/MainFrm.h"
#include "app/PlanDialogs.h"
#include "app/RibbonBar.h"
#include "app/RibbonTable.h"
#include "controls/StatusBarProgress.h"
#include "controls/WindowUtils.h"
#include "dialogs/DlgGrid.h"
#include "dialogs/DlgOrderOptions.h"
#include "dialogs/DlgResourcesOptionsTab.h"
#include "dialogs/DlgTruckOptions.h"
#include "document/BatchRun.h"
#include "document/DocumentShared.h"
#include "document/GridRows.h"
#include "document/TimerService.h"
#include "document/TrevantorDoc.h"
#include "model/ModelContext.h"
#include "optimiser/CheapestInsertion.h"
#include "params/ParameterFiles.h"
#include "params/Parameters.h"
#include "routing/Locator.h"
#include "routing/NodesCheck.h"
#include "routing/PlanLocations.h"
#include "routing/SchNodesList.h"
#include "views/CheapestProgressDialog.h"
#include "views/DlgInfo.h"
#include "views/DriverChooser.h"
#include "views/MapGuideView.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <tuple>

namespace fs = std::filesystem;

namespace {

// An action that carries no "commandId" property reads as 0 here, because toUInt() of an empty
// QVariant is 0, so comparing it with a real command id simply fails.
unsigned CommandOf(const QAction* action)
{
    return action->property("commandId").toUInt();
}

// The fixture owns one document whose timers are put on a manual service before a frame exists, so
// whatever a frame arms during creation lands there. Tests set their texts and parameters first
// and then call MakeFrame(), since the frame reads both while it is built. Frames are locals of
// the tests, which means they are destroyed before TearDown() runs and before the document they
// refer to.
class MainFrameTest : public trv::test::WidgetTest
{
  protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // UserParameters() is shared by the whole process, and some tests write LoadingProblem
        // before building a frame. The value found here is put back in TearDown() so that it does
        // not leak into the next test.
        loadingProblem = UserParameters().LoadingProblem;
        auto manual = std::make_unique<CManualTimerService>();
        // The raw pointer has to be taken before the move, which leaves manual empty; from then on
        // the document owns the service.
        timers = manual.get();
        document.SetTimerService(std::move(manual));
    }
    void TearDown() override
    {
        UserParameters().LoadingProblem = loadingProblem;
        // The batch timer test points this global at a file of its own and then deletes that file,
        // so the path must not survive the test.
        SchedulerIniFilePath.clear();
        WidgetTest::TearDown();
    }

    // Creation takes two steps: the constructor ties the frame to the document, then OnCreate()
    // builds the window. The temp folder is set in between because a frame removes its process
    // folder when it is destroyed, and that would otherwise take the test process's folder with
    // it.
    std::unique_ptr<CMainFrame> MakeFrame(bool batch = false)
    {
        auto frame = std::make_unique<CMainFrame>(document, "Trevantor");
        frame->SetProcessTempFolder({}); // the test's own process folder stays
        frame->OnCreate(document, batch);
        return frame;
    }

    // The ribbon buttons of the command in the category page, in panel order.
    static std::vector<QToolButton*> ButtonsOf(CMainFrame& frame, int page, unsigned id)
    {
        std::vector<QToolButton*> found;
        // A tool button can exist without a default action, so the null test must come before
        // CommandOf(), which dereferences its argument.
        for (QToolButton* button :
             frame.Ribbon()->Tabs()->widget(page)->findChildren<QToolButton*>())
            if (button->defaultAction() != nullptr && CommandOf(button->defaultAction()) == id)
                found.push_back(button);
        return found;
    }

    CTrevantorDoc document;
    CManualTimerService* timers = nullptr;
    int loadingProblem = 0;
};

TEST_F(MainFrameTest, TheStatusBarShowsTheTotalsInItsFivePanes)
{
    SetTexts({{"PlanValue", "Valor"},
              {"CalculatingDistances", "Calculando distancias"},
              {"TotalKm", "Km"},
              {"TotalLateTime", "Retraso"},
              {"ExtraWorkingTime", "Extra"}});
    auto frame = MakeFrame();
    // The padding is a fixed run of spaces added after the value, not a fill up to a width: "Valor
    // = 0.00" and, further down, "Valor = 1234.50" both carry the same 40 spaces. Changing a
    // format in the frame means changing both sets of expectations.
    const std::string texts[5] = {
        // Zeros until the first status pass, never a placeholder of digits.
        "Valor = 0.00" + std::string(40, ' '),
        "Km = 0.00" + std::string(44, ' '),
        "Retraso = 00:00:00" + std::string(58, ' '),
        "Extra = 00:00:00" + std::string(67, ' '),
        // Blank while no distances are being calculated.
        "",
    };
    // A pane's object name is its numeric id. The ids do not follow the order on the bar, so panes
    // are addressed by position, 0 to 4, and the id is checked separately.
    const int ids[5] = {123, 129, 131, 124, 125};
    for (int element = 0; element < 5; ++element) {
        EXPECT_EQ(frame->StatusPane(element)->objectName().toInt(), ids[element]);
        EXPECT_EQ(frame->StatusPane(element)->text().toStdString(), texts[element]);
    }

    // The document's status pass reaches the panes through its views.
    EXPECT_EQ(document.Views(), frame.get());
    // The totals arrive as text. Kilometres are reformatted to two decimals, so "17.256" becomes
    // "17.26", while the value and the two times are shown as given, including the four-digit
    // hours that the initial "00:00:00" does not have.
    document.Views()->ShowStatusTotals({"1234.50", "17.256", "0001:10:00", "0000:05:00"});
    EXPECT_EQ(frame->StatusPane(0)->text().toStdString(), "Valor = 1234.50" + std::string(40, ' '));
    EXPECT_EQ(frame->StatusPane(1)->text().toStdString(), "Km = 17.26" + std::string(44, ' '));
    EXPECT_EQ(frame->StatusPane(2)->text().toStdString(),
              "Retraso = 0001:10:00" + std::string(58, ' '));
    EXPECT_EQ(frame->StatusPane(3)->text().toStdString(),
              "Extra = 0000:05:00" + std::string(67, ' '));
    // Destroying the frame must also take it out of the document, which lives on and would
    // otherwise call its views through a dangling pointer.
    frame.reset();
    EXPECT_EQ(document.Views(), nullptr);
}

// Once the matrices are built, the status bar and the info panel's title say which distances they
// hold, as the batch's last line does; before, the pane is blank and the panel is "INFO".
TEST_F(MainFrameTest, TheStatusBarAndTheInfoPanelSayWhichDistancesThePlanUses)
{
    SetTexts({{"INFO", "Info"}});
    auto frame = MakeFrame();
    frame->ShowInfoPane(true);
    EXPECT_EQ(frame->DistancesPane()->text().toStdString(), "");
    EXPECT_EQ(frame->InfoPane()->windowTitle().toStdString(), "Info");
    struct Case
    {
        int euclidean;
        const char* line;
    };
    const Case cases[] = {
        {1, "Distances: straight lines (the planner asked for them: \"Euclidean\" is on)"},
        {0, "Distances: straight lines (no road data has been opened)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The parameter is written directly, and nothing changes on screen until
        // ShowDistancesUsed() is called. That one call updates both the pane and the panel's
        // title, which is the translated "INFO" text, " - " and the same line.
        UserParameters().EuclideanInEffect = c.euclidean;
        document.ShowDistancesUsed();
        EXPECT_EQ(frame->DistancesPane()->text().toStdString(), c.line);
        EXPECT_EQ(frame->InfoPane()->windowTitle().toStdString(), std::string("Info - ") + c.line);
    }
    // TearDown() restores LoadingProblem and no other parameter, so the change to
    // EuclideanInEffect has to be undone here.
    ResetUserParameters();
}

// No entity grid window is built yet: its button says so in the progress pane, which goes blank
// again afterwards.
// A long calculation's progress lies over the progress pane and gives the pane its text back.
TEST_F(MainFrameTest, TheStatusBarProgressLiesOverTheProgressPane)
{
    auto frame = MakeFrame();
    frame->show();
    QLabel* pane = frame->StatusPane(CProgressBar::kProgressPane);
    const QString before = pane->text();
    {
        // The inner block ends the progress object's life before the pane's text is compared, so
        // the check covers both Hide() and the destructor.
        CProgressBar progress;
        progress.SetWidthPercent(100);
        ASSERT_TRUE(progress.Show());
        progress.SetRange(10);
        progress.SetPos(5);
        QProgressBar* bar = progress.GetControl();
        ASSERT_NE(bar, nullptr);
        // The bar is a child of the status bar, not of the label, and is lined up with the label's
        // left edge. It therefore covers the pane without being part of it. Its value is the
        // position itself: 5 in a range of 10 reads as 5, not 50.
        EXPECT_EQ(bar->parentWidget(), static_cast<QWidget*>(frame->statusBar()));
        EXPECT_FALSE(bar->isHidden());
        EXPECT_EQ(bar->geometry().left(), pane->geometry().left());
        EXPECT_EQ(bar->value(), 5);
        progress.Hide();
    }
    EXPECT_EQ(pane->text(), before);
    frame.reset();
    // CProgressBar was given no frame above, so the panes are found through a global. It must be
    // null once the frame is gone, or later code would draw on a destroyed status bar.
    EXPECT_EQ(GetStatusPanes(), nullptr);
}

// The three commands are toggles: the first loop sends each one once to show its grid, the last
// loop sends them again to hide it. Between the loops all three grids are open together.
TEST_F(MainFrameTest, TheGridCommandsShowDockAndHideTheEntityGrids)
{
    SetTexts({{"Services", "Orders"}, {"Resources", "Fleet"}, {"Factories", "Plants"}});
    auto frame = MakeFrame();
    frame->resize(1400, 900);
    frame->show();
    PumpMessages();
    // The area is read after the resize and the pumped messages, once the layout has settled, and
    // before any grid is docked.
    const TWindowRect area = document.GetWorkArea();
    for (const auto& [command, kind, title] :
         {std::tuple{32797u, TGridKind::orders, "Orders"},
          std::tuple{32796u, TGridKind::resources, "Fleet"},
          std::tuple{33031u, TGridKind::warehouses, "Plants"}}) {
        EXPECT_FALSE(frame->IsGridShown(kind)) << command;
        // A grid's rows are null until its command has run for the first time, so callers of
        // GridRowsOf() must be ready for null.
        EXPECT_EQ(frame->GridRowsOf(kind), nullptr) << command;
        EXPECT_TRUE(document.OnCmdMsg(command));
        PumpMessages();
        CDlgGrid* grid = frame->EntityGrids().Grid(kind);
        ASSERT_NE(grid, nullptr) << command;
        EXPECT_TRUE(grid->isVisible()) << command;
        EXPECT_EQ(grid->windowTitle().toStdString(), title);
        // The cast gives the address of the GridRows base within the dialog, which is what the
        // frame hands out; the two pointers need not have the same numeric value.
        EXPECT_EQ(frame->GridRowsOf(kind), static_cast<GridRows*>(grid));
        EXPECT_TRUE(document.UpdateCommandUi(command).checked) << command;
        // Docked: the grid takes a tile of the work area.
        const QRect placed = grid->geometry();
        // The test covers the grid's top left corner alone, with the right and bottom edges
        // excluded. A grid may start inside the area and still reach past it.
        EXPECT_TRUE(placed.left() >= area.left && placed.left() < area.right &&
                    placed.top() >= area.top && placed.top() < area.bottom)
            << command << " " << placed.left() << "," << placed.top();
    }
    // This has to be checked while the warehouses grid is still shown, because isVisible() is also
    // false for a child of a hidden window and would then prove nothing.
    EXPECT_FALSE(frame->EntityGrids()
                     .Grid(TGridKind::warehouses)
                     ->GetDlgItem(CDlgGrid::kLoadId)
                     ->isVisible());
    for (unsigned command : {32797u, 32796u, 33031u}) {
        EXPECT_TRUE(document.OnCmdMsg(command));
        PumpMessages();
    }
    for (TGridKind kind : {TGridKind::orders, TGridKind::resources, TGridKind::warehouses})
        EXPECT_FALSE(frame->IsGridShown(kind));
}

// The order, truck and resource options commands run their dialogs modally.
TEST_F(MainFrameTest, TheOptionCommandsOpenTheirDialogs)
{
    auto frame = MakeFrame();
    const std::pair<unsigned, std::function<bool(QWidget*)>> commands[] = {
        {32876u, [](QWidget* w) { return dynamic_cast<CDlgOrderOptions*>(w) != nullptr; }},
        {32934u, [](QWidget* w) { return dynamic_cast<CDlgTruckOptions*>(w) != nullptr; }},
        {32962u, [](QWidget* w) { return dynamic_cast<CDlgResourcesOptionsTab*>(w) != nullptr; }},
    };
    for (const auto& [command, isTheDialog] : commands) {
        bool shown = false;
        // The timer is set before the command because OnCmdMsg() does not return until the modal
        // dialog closes; the callback runs inside the dialog's own event loop. It rejects any
        // dialog it finds, even one of the wrong type, so a mistake shows up as a failed check and
        // not as a hang. The init capture makes a copy of the structured binding, which could not
        // be captured by name before C++20.
        QTimer::singleShot(0, [&shown, isTheDialog = isTheDialog] {
            QWidget* dialog = QApplication::activeModalWidget();
            shown = isTheDialog(dialog);
            if (auto* modal = qobject_cast<QDialog*>(dialog))
                modal->reject();
        });
        EXPECT_TRUE(document.OnCmdMsg(command));
        EXPECT_TRUE(shown) << command;
    }
}

TEST_F(MainFrameTest, EveryRibbonTextIsATranslation)
{
    // Each key is translated to itself in angle brackets, so a text that reaches the ribbon
    // without going through the translation stands out by lacking them.
    const std::vector<std::string> keys = RibbonKeys(RibbonDefinition());
    for (const std::string& key : keys)
        trv::test::WidgetTest::SetTexts({{key.c_str(), ("<" + key + ">").c_str()}});
    SetTranslation("", "");

    // With the value 3 the warehouses buttons stay on the ribbon, so their texts are checked as
    // well. It must be set before the frame is made.
    UserParameters().LoadingProblem = 3;
    auto frame = MakeFrame();
    CRibbonBar& bar = *frame->Ribbon();
    auto translated = [](const QString& text) {
        return text.startsWith('<') && text.endsWith('>');
    };
    // Texts an update rule sets are the document's; every other one is the key's translation.
    for (QAction* action : bar.Actions()) {
        // An empty text from the update rule means that the rule leaves the caption alone. Actions
        // without a "captionKey" have no caption to translate and are passed over.
        const std::string ruled = document.UpdateCommandUi(CommandOf(action)).text;
        if (!ruled.empty()) {
            EXPECT_EQ(action->text().toStdString(), ruled);
        } else if (!action->property("captionKey").toString().isEmpty()) {
            EXPECT_TRUE(translated(action->text())) << action->text().toStdString();
        }
    }
    for (int page = 0; page < bar.Tabs()->count(); ++page)
        EXPECT_TRUE(translated(bar.Tabs()->tabText(page)));
    for (QGroupBox* box : bar.findChildren<QGroupBox*>()) {
        if (!box->property("captionKey").toString().isEmpty()) {
            EXPECT_TRUE(translated(box->title())) << box->title().toStdString();
        }
    }
    EXPECT_EQ(bar.RecentFilesMenu()->title().toStdString(), "<RecentDocuments>");

    // A command's status prompt is its text's first line, its tooltip the second, cut to 79.
    const std::string longTip(100, 't');
    SetTranslation("32801", "Check the locations\n" + longTip);
    // Translate() reads the texts again on a living ribbon. The tab's text is checked afterwards
    // to show that a second pass still gives the plain translation.
    bar.Translate();
    for (QAction* action : bar.ActionsOf(32801)) {
        EXPECT_EQ(action->statusTip().toStdString(), "Check the locations");
        EXPECT_EQ(action->toolTip().toStdString(), longTip.substr(0, 79));
    }
    EXPECT_EQ(bar.Tabs()->tabText(0).toStdString(), "<Main>");
}

TEST_F(MainFrameTest, AClickRunsItsCommandOnceAndTheRulesSetItsState)
{
    SetTexts({{"BTPlay", "Planificar"}, {"BTStop", "Parar"}});
    std::vector<unsigned> ran;
    bool enabled = true;
    // The handler replaces the document's own for this command, so the test sees what the ribbon
    // asks for without opening a grid. The update rule reads the local flag again at each pass,
    // which lets the test switch the command on and off.
    document.SetCommandHandler(ID_GRID_ORDERS, {[&](unsigned id) { ran.push_back(id); },
                                                [&](TCommandUi& ui) { ui.enabled = enabled; }});
    auto frame = MakeFrame();
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    const std::vector<QToolButton*> buttons = ButtonsOf(*frame, 0, ID_GRID_ORDERS);
    ASSERT_EQ(buttons.size(), 1u);
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    // Comparing the whole list, and not just looking for the id, also catches a click that runs
    // the command twice, once through the button and once through its action.
    EXPECT_EQ(ran, (std::vector<unsigned>{ID_GRID_ORDERS}));

    enabled = false;
    // Changing the flag does not touch the ribbon; the state follows when the frame asks the rules
    // again. All the actions of the command are checked, since it can sit in more than one place.
    frame->UpdateCommandStates();
    EXPECT_FALSE(buttons[0]->isEnabled());
    for (QAction* action : frame->Ribbon()->ActionsOf(ID_GRID_ORDERS))
        EXPECT_FALSE(action->isEnabled());
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    EXPECT_EQ(ran.size(), 1u);

    // The play button's text is the one its update sets.
    const std::vector<QToolButton*> play = ButtonsOf(*frame, 0, ID_PLAY);
    ASSERT_EQ(play.size(), 1u);
    EXPECT_EQ(play[0]->text().toStdString(), "Planificar");
    document.SetCommandHandler(ID_PLAY,
                               {[](unsigned) {}, [](TCommandUi& ui) { ui.text = "Parar"; }});
    frame->UpdateCommandStates();
    EXPECT_EQ(play[0]->text().toStdString(), "Parar");

    // A posted command runs once, from the event loop.
    frame->PostCommand(ID_GRID_ORDERS);
    EXPECT_EQ(ran.size(), 1u);
    enabled = true;
    QCoreApplication::processEvents();
    EXPECT_EQ(ran.size(), 2u);

    // The document's close of the program waits for the work that posted it.
    document.Views()->PostMainWindowCommand(document::kCloseCommand);
    // The window is still visible here because the close is only queued. Closing at once would
    // pull the window from under the code that asked for it.
    EXPECT_TRUE(frame->isVisible());
    QCoreApplication::processEvents();
    EXPECT_FALSE(frame->isVisible());
}

TEST_F(MainFrameTest, TheWarehousesButtonStaysOnlyWithLoadingProblemThree)
{
    // The pairs are the parameter's value and the number of warehouses actions expected: 2 and 0
    // give none, 3 gives all four. The parameter is set before each frame because the buttons are
    // dropped while the ribbon is built.
    for (const auto& [problem, buttons] : {std::pair{2, 0u}, std::pair{0, 0u}, std::pair{3, 4u}}) {
        SCOPED_TRACE(problem);
        UserParameters().LoadingProblem = problem;
        auto frame = MakeFrame();
        EXPECT_EQ(frame->Ribbon()->ActionsOf(ID_GRID_WAREHOUSES).size(), buttons);
        // "Main"'s data panel: the separator after the button goes with it.
        QGroupBox* data = frame->Ribbon()->Tabs()->widget(0)->findChildren<QGroupBox*>()[0];
        // Separators are labels in the panel, so counting the QLabel children counts them: three
        // with the button, two without it.
        EXPECT_EQ(data->findChildren<QLabel*>().size(), buttons == 0 ? 2 : 3);
        frame.reset();
    }
}

TEST_F(MainFrameTest, TheRunCategoryShowsOnlyWhileTheDocumentAsks)
{
    auto frame = MakeFrame();
    CRibbonBar& bar = *frame->Ribbon();
    EXPECT_FALSE(bar.IsContextCategoryShown(ID_CONTEXT_SCHEDULING));
    EXPECT_FALSE(frame->ActivateCategory("Planificacion"));
    document.Views()->ShowRunCategory(true);
    EXPECT_TRUE(frame->ActivateCategory("Planificacion"));
    // The run category is appended when shown, so it is the last tab and the fixed ones keep their
    // indexes; "Resources" is still at 3 with it present. While it is hidden, ActivateCategory()
    // refuses its name.
    EXPECT_EQ(bar.Tabs()->currentIndex(), bar.Tabs()->count() - 1);
    EXPECT_TRUE(frame->ActivateCategory("Resources"));
    EXPECT_EQ(bar.Tabs()->currentIndex(), 3);
    document.Views()->ShowRunCategory(false);
    EXPECT_FALSE(bar.IsContextCategoryShown(ID_CONTEXT_SCHEDULING));
}

// The info panel reaches the ribbon, its drops the driver chooser and the document its
// selection, all through the document's windows.
TEST_F(MainFrameTest, TheInfoPanelsRibbonDriverChooserAndSelectionGoThroughTheFrame)
{
    auto frame = MakeFrame();
    CDlgElegirConductor* chooser = document.Views()->DriverChoiceDialog();
    ASSERT_NE(dynamic_cast<CDriverChooserWindow*>(chooser), nullptr);
    // Asking again must give the same window, so a caller may hold on to the pointer between
    // calls.
    EXPECT_EQ(document.Views()->DriverChoiceDialog(), chooser);
    EXPECT_TRUE(document.Views()->ActivateRibbonCategory("Resources"));
    EXPECT_EQ(frame->Ribbon()->Tabs()->currentIndex(), 3);
    EXPECT_FALSE(document.Views()->ActivateRibbonCategory("NoSuchCategory"));
    // The selection the document's commands read is the panel's, once its pane exists.
    EXPECT_EQ(document.Views()->InfoPanelSelection(), nullptr);
    frame->ShowInfoPane(true);
    ASSERT_NE(frame->InfoPanel(), nullptr);
    EXPECT_EQ(document.Views()->InfoPanelSelection(), frame->InfoPanel());
}

TEST_F(MainFrameTest, AProfileIconInResReplacesItsImage)
{
    const fs::path folder = fs::path(::testing::TempDir()) / "ribbon-icons";
    fs::create_directories(folder / "Res");
    QPixmap red(32, 32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(QString::fromStdString((folder / "Res" / "order.png").string())));

    CRibbonBar bar;
    bar.Load(RibbonDefinition());
    const QImage builtIn = bar.Image(4).pixmap(32, 32).toImage();
    // The named file does not exist, so the built-in image has to stay. It is compared with that
    // of a fresh bar, whose images are there from construction, before any Load().
    bar.ReplaceProfileImages(folder.string(), {{"ResourceIcon", "missing.png"}});
    EXPECT_EQ(bar.Image(5).pixmap(32, 32).toImage(),
              CRibbonBar().Image(5).pixmap(32, 32).toImage());
    // The folder is accepted with a trailing slash here and without one above. The new image must
    // reach both the bar's image table and the icons of actions that Load() has already created.
    bar.ReplaceProfileImages(folder.string() + "/", {{"OrderIcon", "order.png"}});
    const QImage replaced = bar.Image(4).pixmap(32, 32).toImage();
    EXPECT_NE(replaced, builtIn);
    EXPECT_EQ(replaced.pixelColor(16, 16), QColor(Qt::red));
    EXPECT_EQ(bar.ActionsOf(ID_GRID_ORDERS)[0]->icon().pixmap(32, 32).toImage().pixelColor(16, 16),
              QColor(Qt::red));
    fs::remove_all(folder);
}

TEST_F(MainFrameTest, PanesDockAtTheBottomTheLocatorHiddenFirst)
{
    auto frame = MakeFrame();
    frame->show();
    EXPECT_EQ(frame->LocatorPane(), nullptr);
    // The pane is created by the first request, even one to hide it, and from then on requests
    // just change its visibility. Code that runs before any request gets null from LocatorPane().
    document.ShowLocatorPane(false);
    ASSERT_NE(frame->LocatorPane(), nullptr);
    EXPECT_EQ(frame->LocatorPane()->windowTitle().toStdString(), Translate("LOCATOR"));
    EXPECT_EQ(frame->LocatorPane()->objectName(), "33562");
    EXPECT_EQ(frame->dockWidgetArea(frame->LocatorPane()), Qt::BottomDockWidgetArea);
    EXPECT_EQ(frame->LocatorPane()->allowedAreas(), Qt::AllDockWidgetAreas);
    EXPECT_TRUE(frame->LocatorPane()->isHidden());
    document.ShowLocatorPane(true);
    EXPECT_FALSE(frame->LocatorPane()->isHidden());

    document.ShowInfoPane(true);
    ASSERT_NE(frame->InfoPane(), nullptr);
    EXPECT_EQ(frame->InfoPane()->windowTitle().toStdString(), Translate("INFO"));
    EXPECT_EQ(frame->dockWidgetArea(frame->InfoPane()), Qt::BottomDockWidgetArea);
    EXPECT_FALSE(frame->InfoPane()->isHidden());
    // The pane hosts the info panel with its two lists.
    ASSERT_NE(frame->InfoPanel(), nullptr);
    EXPECT_EQ(frame->InfoPane()->widget(), frame->InfoPanel());
    EXPECT_NE(frame->InfoPanel()->TrucksList(), nullptr);
    EXPECT_TRUE(frame->InfoPanelExists());
    EXPECT_TRUE(frame->ClearInfoPanel());
    document.ShowInfoPane(false);
    EXPECT_TRUE(frame->InfoPane()->isHidden());
}

// A first request to hide the info pane makes it hidden (it used to make it shown).
TEST_F(MainFrameTest, AFirstRequestToHideTheInfoPaneMakesItHidden)
{
    auto frame = MakeFrame();
    document.ShowInfoPane(false);
    ASSERT_NE(frame->InfoPane(), nullptr);
    EXPECT_TRUE(frame->InfoPane()->isHidden());
    EXPECT_NE(frame->InfoPanel(), nullptr);
}

TEST_F(MainFrameTest, TheWindowStopsAtTwoHundredSquare)
{
    auto frame = MakeFrame();
    frame->show();
    // Both sides are asked for below the limit. The checks use "at least" because the contents of
    // the window may need more than 200.
    frame->resize(50, 80);
    EXPECT_GE(frame->width(), 200);
    EXPECT_GE(frame->height(), 200);
}

TEST_F(MainFrameTest, TheBatchTimerIsArmedOnlyForABatch)
{
    const fs::path config = fs::path(::testing::TempDir()) / "frame-config.ini";
    struct Case
    {
        bool batch;
        const char* file; // null: no "BATCH_TIMER"
        int due;          // -1: never armed
    };
    // A batch without the key starts after 5000, one with BATCH_TIMER=750 after 750. The third
    // case has the key but no batch, and the timer must stay unarmed, which DueIn() reports as -1.
    for (const Case& c : {Case{true, nullptr, 5000}, Case{true, "[TIMER]\nBATCH_TIMER=750\n", 750},
                          Case{false, "[TIMER]\nBATCH_TIMER=750\n", -1}}) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the frame reads it.
        std::ofstream(config) << (c.file != nullptr ? c.file : "[TIMER]\n");
        SchedulerIniFilePath = config.string();
        auto manual = std::make_unique<CManualTimerService>();
        CManualTimerService& clock = *manual;
        document.SetTimerService(std::move(manual));
        auto frame = MakeFrame(c.batch);
        EXPECT_EQ(clock.DueIn(kTimerBatchStart), c.due);
    }
    fs::remove(config);
}

TEST_F(MainFrameTest, TheMapViewFillsTheWindowUnlessItRunsABatch)
{
    for (const bool batch : {false, true}) {
        SCOPED_TRACE(batch);
        auto frame = MakeFrame(batch);
        CMapGuideView* map = frame->MapView();
        // The comparison covers both directions: a normal window must have a map and a batch must
        // not.
        ASSERT_EQ(map != nullptr, !batch);
        // Initialised with the window, the map takes routes at once; a batch has none to wait for.
        EXPECT_TRUE(frame->MapReady());
        if (map == nullptr)
            continue;
        EXPECT_EQ(frame->centralWidget(), map);
        EXPECT_TRUE(map->MapReady());
        // The document's map questions reach the view through the window.
        document.Views()->SetMapViewMode(CTrevantorView::kTripRoute);
        EXPECT_EQ(map->ViewMode(), CTrevantorView::kTripRoute);
    }
}

// Orders delivered at located places; no pairs, no warehouses.
class OrdersOnly : public CPlanLocations
{
  public:
    int GetOrderCount() const override { return static_cast<int>(deliveries.size()); }
    void GetOrderDeliveries(int order, std::vector<TLocationData*>& locations) override
    {
        // The caller receives pointers into the container. A deque keeps its elements in place
        // when more are pushed at the back, which a vector would not.
        locations.push_back(&deliveries[static_cast<std::size_t>(order)]);
    }
    TLocationData* GetOrderOrigin(int) override { return &origin; }
    int GetPairCount() const override { return 0; }
    TPairLocations GetPairLocations(int) override { return {}; }
    uint32_t GetRejectionMask(int, int) const override { return 0; }
    int GetWarehouseCount() const override { return 0; }
    TLocationData* GetWarehouseLocation(int) override { return nullptr; }

    std::deque<TLocationData> deliveries;
    TLocationData origin;
};

// Records the window's enabled state at each change.
class EnabledWatch : public QObject
{
  public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt sends this event after the state has changed, so isEnabled() gives the new state.
        // Returning false below lets the widget handle the event as usual.
        if (event->type() == QEvent::EnabledChange)
            seen.push_back(static_cast<QWidget*>(watched)->isEnabled());
        return false;
    }
    std::vector<bool> seen;
};

TEST_F(MainFrameTest, ANodeCheckDisablesTheWindowWhileItRunsAndShowsTheLocator)
{
    auto frame = MakeFrame();
    frame->show();
    EnabledWatch watch;
    frame->installEventFilter(&watch);
    OrdersOnly plan;
    for (const char* code : {"C1", "C2"}) {
        TLocationData place;
        place.code = place.name = code;
        place.city = "MADRID";
        place.postcode = "28001";
        // The digit of the code becomes the longitude, 1 for "C1" and 2 for "C2", which keeps the
        // two places apart although city, postcode and latitude are equal.
        place.coordinates.longitude = code[1] - '0';
        place.coordinates.latitude = 40.0;
        plan.deliveries.push_back(place);
    }
    CLocator locator;
    TNodeCheckHost host;
    host.plan = &plan;
    host.locator = &locator;
    host.ui = document.NodeCheckUi();
    ASSERT_EQ(host.ui, frame.get());
    TNodeCheckResult result;
    CSchNodesList nodes;
    EXPECT_EQ(nodes.CheckTodayNodes(host, TNodeCheckOptions{}, result), 1);
    // Exactly one disable followed by one enable: a window disabled twice, or left disabled, gives
    // a different list.
    EXPECT_EQ(watch.seen, (std::vector<bool>{false, true}));
    EXPECT_TRUE(frame->isEnabled());
    // The first check makes the pane (hidden at first) and shows it; a pane the planner closed
    // comes back with the next check.
    ASSERT_NE(frame->LocatorPane(), nullptr);
    EXPECT_FALSE(frame->LocatorPane()->isHidden());
    frame->LocatorPane()->close();
    EXPECT_EQ(nodes.CheckTodayNodes(host, TNodeCheckOptions{}, result), 1);
    EXPECT_FALSE(frame->LocatorPane()->isHidden());
}

TEST_F(MainFrameTest, DestructionRemovesTheProcessFolderAndNothingElse)
{
    const fs::path root = fs::path(::testing::TempDir()) / "frame-temp";
    const fs::path own = root / "Trevantor4242";
    // The tree is rebuilt for each case because the first one deletes part of it.
    auto make = [&] {
        fs::create_directories(own / "inner");
        std::ofstream(own / "matrix.bin") << "x";
        std::ofstream(root / "other.txt") << "kept";
    };
    struct Case
    {
        std::string folder;
        bool removed;
    };
    // Only a folder below the root may go. The empty path, the root itself and a path outside it
    // are refused. The last path begins with the process folder but climbs two levels and comes
    // back to "frame-temp", which is the root, so a plain comparison of prefixes would wrongly
    // accept it.
    for (const Case& c : {Case{own.string(), true}, Case{"", false}, Case{root.string(), false},
                          Case{(root / ".." / "elsewhere").string(), false},
                          Case{(own / ".." / ".." / "frame-temp").string(), false}}) {
        SCOPED_TRACE(c.folder);
        make();
        EXPECT_EQ(RemoveProcessTempFolder(c.folder, root.string()), c.removed);
        EXPECT_EQ(fs::exists(own), !c.removed);
        EXPECT_TRUE(fs::exists(root / "other.txt"));
    }

    // The frame removes its process folder and stops the queue listener when it goes.
    struct Listener : CQueueListener
    {
        void StopListening() override { ++stops; }
        int stops = 0;
    } listener;
    make();
    {
        // MakeFrame() is not used here because it clears the process folder. OnCreate() is not
        // called either, so the cleanup must work for a frame whose window was never built. The
        // listener is declared outside the block, as the frame's destructor still calls it.
        auto frame = std::make_unique<CMainFrame>(document, "Trevantor");
        frame->SetQueueListener(&listener);
        frame->SetProcessTempFolder((fs::path(GetTempFolder(0)) / "Trevantor-frame-test").string());
        fs::create_directories(fs::path(GetTempFolder(0)) / "Trevantor-frame-test" / "a");
    }
    EXPECT_FALSE(fs::exists(fs::path(GetTempFolder(0)) / "Trevantor-frame-test"));
    EXPECT_EQ(listener.stops, 1);
    fs::remove_all(root);
}

// The frame hands the document the plan views' choosers and installs the insertion's progress
// and the non-scheduled orders list for as long as it lives.
TEST_F(MainFrameTest, ThePlanDialogsAreTheFramesWhileItLives)
{
    {
        auto frame = MakeFrame();
        EXPECT_NE(dynamic_cast<CAssignmentChooserDialog*>(frame->AssignmentChooserDialog()),
                  nullptr);
        EXPECT_NE(dynamic_cast<CFixOrderTimesDialog*>(frame->FixOrderTimesDialog()), nullptr);
        EXPECT_EQ(ModelContext().nonPossibleDialog, frame->PlanDialogs().NonPossible());
        // Installing an observer returns the previous one, and that is the way to read it here. It
        // is put back straight away so that the frame finds its own observer in place when it is
        // destroyed.
        ICheapestObserver* installed = InstallCheapestObserver(nullptr);
        EXPECT_EQ(installed, &frame->PlanDialogs().InsertionProgress());
        InstallCheapestObserver(installed);
        // The forms are registered: the chooser's window can be built.
        CDlgChooseAssign chooser(1, 0, frame.get());
        EXPECT_TRUE(chooser.Create());
    }
    // Both are globals that outlive the frame, so its destruction must clear them; otherwise the
    // next insertion would report to destroyed dialogs.
    EXPECT_EQ(ModelContext().nonPossibleDialog, nullptr);
    EXPECT_EQ(InstallCheapestObserver(nullptr), nullptr);
}

} // namespace
