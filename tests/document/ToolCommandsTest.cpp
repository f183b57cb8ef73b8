// The document's tool commands: the parameters during a run, the start wizard's pages, the check
// of the day's nodes, the option dialogs' pages, the language and the custom output, and the
// requirements wizard over the plan's definitions.

#include "KLV/CriticalSection.h"
#include "KLV/Translate.h"
#include "NetPeers.h"
#include "RunDocumentFixture.h"
#include "document/ToolDialogs.h"
#include "document/WebExport.h"
#include "model/Condicionantes.h"
#include "model/ModelContext.h"
#include "platform/Process.h"
#include "platform/UserPrompt.h"
#include "routing/DistancesArray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <optional>

namespace {

// Dialogs that answer as told; the tool windows show in the recording views.
class FakeToolDialogs : public DocumentToolDialogs
{
  public:
    // Registers itself with the views, through which the document reaches its dialogs, and takes
    // itself out again on destruction. The views must therefore outlive this object.
    explicit FakeToolDialogs(RecordingRunViews& views) : m_views(views)
    {
        views.toolDialogs = this;
    }
    ~FakeToolDialogs() override { m_views.toolDialogs = nullptr; }

    bool UserParametersDialog() override
    {
        // Sampled as the dialog opens and before the hook runs, so it shows the depth that the
        // command itself holds.
        sectionsInDialog = trv::GetStepCriticalSection().GetSections();
        // The hooks are optional, and calling an empty std::function would throw.
        if (onParameters)
            onParameters();
        return parametersOk;
    }
    bool EnvironmentOptionsDialog(int startPage, int presetRow) override
    {
        startPages.push_back({startPage, presetRow});
        return true;
    }
    // No value means that the dialog was cancelled, which is the default.
    std::optional<std::string> LanguageDialog() override { return language; }
    void ShowToolWindow(TDocumentWindow window, bool show) override
    {
        if (show)
            m_views.shown.insert(window);
        else
            m_views.shown.erase(window);
    }
    void RunWizard(const std::vector<TWizardPage>& wizardPages) override
    {
        // Copied before the hook runs, so the pages can still be examined once the wizard has
        // closed; the hook sees the document while the wizard is open.
        pages = wizardPages;
        if (onWizard)
            onWizard();
    }
    std::optional<std::vector<int>> RequirementsWizard() override
    {
        // Runs before the positions are handed back, which lets a test rewrite the definitions
        // file as if the planner had edited it in the wizard.
        if (onRequirements)
            onRequirements();
        return requirementPositions;
    }

    // Stays at -1 until the dialog opens, which tells a dialog that did not show from one opened
    // without the lock, 0.
    int sectionsInDialog = -1;
    std::function<void()> onParameters;
    bool parametersOk = true;
    // The start page and the columns page's preset row of each opening.
    std::vector<std::pair<int, int>> startPages;
    std::optional<std::string> language;
    std::vector<TWizardPage> pages;
    std::function<void()> onWizard;
    std::function<void()> onRequirements;
    // Indexed by the old definition and holding its new position, with -1 for a removed one; no
    // value stands for a cancelled wizard.
    std::optional<std::vector<int>> requirementPositions;

  private:
    RecordingRunViews& m_views;
};

// Records the step lock's depth when the engine is told of changed data.
class ToolDocument : public RecordingRunDocument
{
  public:
    using RecordingRunDocument::RecordingRunDocument;
    // Takes the depth first and then passes the call on, so the base class still records it for
    // Count. A later update overwrites the depth of an earlier one.
    void UpdateEngineData(bool recompute, int resource, int revalue) override
    {
        sectionsAtUpdate = trv::GetStepCriticalSection().GetSections();
        RecordingRunDocument::UpdateEngineData(recompute, resource, revalue);
    }
    int sectionsAtUpdate = -1;
};

class CustomOutputs : public CNullReportOutputs
{
  public:
    // Notes the vehicle and fills in the path whatever the result, so a failure is told by the
    // return value alone.
    bool GenerateCustomOutput(const trv::OleDate&, int, int vehicle, const TPlanSnapshot&,
                              std::string& outputPath) override
    {
        vehicles.push_back(vehicle);
        outputPath = path;
        return ok;
    }
    std::vector<int> vehicles;
    // Mixes both kinds of separator and has a space in the file name; the message is expected to
    // show just "Salida 12.txt".
    std::string path = "/plans/outputs\\day/Salida 12.txt";
    bool ok = true;
};

class ToolCommandsTest : public RunDocumentTest
{
  protected:
    std::unique_ptr<ToolDocument> OpenTools() { return Open<ToolDocument>(); }

    // Built after the base fixture's views and destroyed before them, as its constructor and
    // destructor need. It is registered before a test body opens its document.
    FakeToolDialogs tools{views};
};

// The command compares the loading problem before and after the dialog. From 0 to 3 the plan is
// replayed, with one engine update and no panel fill; 0 to 0 and 3 to 3 skip the replay and fill
// the panel once, so it is the change that counts and not a value other than zero.
TEST_F(ToolCommandsTest, ParametersDuringARunHoldTheSearchAndReplayOnlyForANewLoadingProblem)
{
    struct Case
    {
        int before;
        int after;
        int updates; // the replay's engine update
        int panelFills;
    };
    for (const Case c : {Case{0, 0, 0, 1}, Case{0, 3, 1, 0}, Case{3, 3, 0, 1}}) {
        SCOPED_TRACE(std::to_string(c.before) + " -> " + std::to_string(c.after));
        auto document = OpenTools();
        document->SetLoadedSequence(StoredSequence());
        document->OnPlay();
        ASSERT_TRUE(document->IsRunning());
        UserParameters().LoadingProblem = c.before;
        tools.onParameters = [&] { UserParameters().LoadingProblem = c.after; };
        // Starting the run may have filled the panel already, so the count begins here.
        views.calls.clear();
        trv::RecordingUserPrompt prompt;

        document->OnCmdMsg(32811);

        EXPECT_EQ(tools.sectionsInDialog, 1);
        // The last argument is left open: an update with either value counts as the replay's.
        EXPECT_EQ(document->Count("UpdateEngineData(1,0,0)") +
                      document->Count("UpdateEngineData(1,0,1)"),
                  c.updates);
        if (c.updates) {
            // One level is the dialog's and the second is the replay's, so the lock is still held
            // by the command while the plan is replayed.
            EXPECT_EQ(document->sectionsAtUpdate, 2) << "the replay nests in the dialog's lock";
        }
        EXPECT_EQ(std::count(views.calls.begin(), views.calls.end(), "FillInfoPanel"),
                  c.panelFills);
        EXPECT_EQ(trv::GetStepCriticalSection().GetSections(), 0);
        EXPECT_EQ(document->GetTimerBusyCount(), 0);
        // The parameters are shared by the whole program, so the value must not carry over into
        // the next case or test.
        UserParameters().LoadingProblem = 0;
        StopQuietly(*document);
    }
}

// With no engine there is no search to hold, so the dialog opens at lock depth 0. Cancelling
// leaves the grids alone; OK refreshes both open grids together with their columns.
TEST_F(ToolCommandsTest, ParametersWithoutAnEngineRefreshEveryGridWithItsColumnsOnOk)
{
    auto document = OpenTools();
    views.grids = {TGridKind::orders, TGridKind::resources};
    tools.parametersOk = false;
    document->OnCmdMsg(32811);
    EXPECT_TRUE(views.gridCalls.empty());
    EXPECT_EQ(tools.sectionsInDialog, 0);

    tools.parametersOk = true;
    document->OnCmdMsg(32811);
    using Call = RecordingRunViews::GridCall;
    EXPECT_NE(std::find(views.gridCalls.begin(), views.gridCalls.end(),
                        Call{TGridKind::orders, "columns"}),
              views.gridCalls.end());
    EXPECT_NE(std::find(views.gridCalls.begin(), views.gridCalls.end(),
                        Call{TGridKind::resources, "columns"}),
              views.gridCalls.end());
}

// The date page comes ahead of the grid pages, so it moves them by one: with it there are 5 pages
// and the orders are at step 2, without it 4 pages and step 1. The resources follow directly after
// the orders in both cases.
TEST_F(ToolCommandsTest, TheWizardHasTheDatePageOnlyWhenAskedAndHoldsItsGridSteps)
{
    struct Case
    {
        int askForDate;
        std::size_t pages;
        int ordersStep;
    };
    for (const Case c : {Case{1, 5, 2}, Case{0, 4, 1}}) {
        SCOPED_TRACE(c.askForDate);
        auto document = OpenTools();
        UserParameters().AskForDate = c.askForDate;
        // Neither a step nor the -1 of a closed wizard, so a hook that did not run would show up
        // in the checks.
        int ordersStep = -2;
        int resourcesStep = -2;
        // The steps exist only while the wizard is open, so they are read from within it; after
        // the command both are back at -1.
        tools.onWizard = [&] {
            ordersStep = document->GetWizardOrdersStep();
            resourcesStep = document->GetWizardResourcesStep();
            EXPECT_TRUE(document->IsWizardOpen());
        };
        document->OnCmdMsg(32836);

        // Has to stop the test on a wrong count, because the steps are used as indexes into the
        // pages just below.
        ASSERT_EQ(tools.pages.size(), c.pages);
        EXPECT_EQ(ordersStep, c.ordersStep);
        EXPECT_EQ(resourcesStep, c.ordersStep + 1);
        EXPECT_EQ(tools.pages[static_cast<std::size_t>(ordersStep)].page, TWizardPageId::orders);
        EXPECT_EQ(tools.pages[static_cast<std::size_t>(resourcesStep)].gridKind, 3);
        for (const TWizardPage& page : tools.pages) {
            const bool date = page.page == TWizardPageId::schedulingDate;
            const bool grid =
                page.page == TWizardPageId::orders || page.page == TWizardPageId::resources;
            // The date page is kind 1 and carries flag 8, the two grid pages are kind 3, and the
            // remaining pages are kind 0 without flags.
            EXPECT_EQ(page.kind, date ? 1 : grid ? 3 : 0);
            EXPECT_EQ(page.flags, date ? 8u : 0u);
        }
        EXPECT_EQ(tools.pages.back().launchCommand, 32781u);
        EXPECT_EQ(tools.pages.back().caption, Translate("WizardLaunchScheduling"));
        EXPECT_EQ(document->GetWizardOrdersStep(), -1);
        EXPECT_EQ(document->GetWizardResourcesStep(), -1);
        EXPECT_FALSE(document->IsWizardOpen());
        UserParameters().AskForDate = 1;
    }
}

// A loading problem of 3 moves the preset rows down by one: 33339 goes from row 5 to 6 and 33340
// from 6 to 7. Row -1 means that no row is preset.
TEST_F(ToolCommandsTest, ColumnPagesFollowTheLoadingProblem)
{
    auto document = OpenTools();
    struct Case
    {
        int loadingProblem;
        unsigned id;
        int page;
        int row;
    };
    // The columns page with no row, the scheduled resources' or the scheduled trips' row (one
    // further down when the factories row is listed); the general page for the options command.
    const Case cases[] = {{0, 33338, 2, -1}, {0, 33339, 2, 5}, {0, 33340, 2, 6},
                          {3, 33339, 2, 6},  {3, 33340, 2, 7}, {3, 32935, 0, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        UserParameters().LoadingProblem = c.loadingProblem;
        // Emptied for each case, so the comparison also proves that the command opened the dialog
        // exactly once.
        tools.startPages.clear();
        ASSERT_TRUE(document->OnCmdMsg(c.id));
        EXPECT_EQ(tools.startPages, (std::vector<std::pair<int, int>>{{c.page, c.row}}));
    }
    UserParameters().LoadingProblem = 0;
}

TEST_F(ToolCommandsTest, ANewLanguageClosesThePlanOnlyWhenThePlannerSaysYes)
{
    // The command stores the language in the program folder's catalogue and loads it: the
    // language selected before comes back afterwards, for the tests that run after this one.
    std::string folder, selected, description;
    GetLanguageSettings(folder, selected, description);
    // A destructor does the restoring because it also runs when an ASSERT leaves the test early.
    // Declared before the document, it acts after the document has gone.
    struct TRestoreLanguage
    {
        std::string language;
        ~TRestoreLanguage() { SelectLanguage(true, language); }
    } restore{selected};
    auto document = OpenTools();
    trv::RecordingUserPrompt prompt;
    document->OnCmdMsg(32809);
    EXPECT_TRUE(prompt.calls.empty()) << "a cancelled dialog asks nothing";

    tools.language = "ENG";
    // Used up in order: the first command gets the No and asks for no restart, the second gets the
    // Yes.
    prompt.questionAnswers = {trv::PromptAnswer::No, trv::PromptAnswer::Yes};
    document->OnCmdMsg(32809);
    EXPECT_FALSE(trv::RestartRequested());
    // Yes: the program closes as its Exit does, then starts again.
    document->OnCmdMsg(32809);
    EXPECT_TRUE(trv::RestartRequested());
    // The request is kept for the whole program, so it would otherwise still stand when the next
    // test looks.
    trv::ClearRestartRequest();
    // The command asks for the restart but does not close the document itself. The two recorded
    // questions below are one for each dialog answered with a language.
    EXPECT_EQ(document->Count("OnCloseDocument"), 0);
    ASSERT_EQ(prompt.calls.size(), 2u);
    EXPECT_EQ(prompt.calls[0].key, "RunApplicationAgain");
}

// Runs the same command twice, first with an output that succeeds and then with one that fails.
// The success message joins the time, padded to 07:05, the translated text and the file name
// without its folders; the failure has a key of its own.
TEST_F(ToolCommandsTest, TheCustomOutputTellsTheTimeAndTheFileNameOrItsFailure)
{
    auto document = OpenTools();
    auto outputs = std::make_unique<CustomOutputs>();
    // Ownership moves to the document in the next step, so this reference is the test's way to the
    // recorder and is valid as long as the document keeps it.
    CustomOutputs& reports = *outputs;
    document->SetReportOutputs(std::move(outputs));
    document->SetLoadedSequence(StoredSequence());
    document->OnPlay();
    now = LocalSeconds(2026, 12, 14, 7, 5);
    trv::RecordingUserPrompt prompt;

    document->OnCmdMsg(32795);
    reports.ok = false;
    document->OnCmdMsg(32795);

    EXPECT_EQ(reports.vehicles, (std::vector<int>{-1, -1}));
    ASSERT_EQ(prompt.calls.size(), 2u);
    EXPECT_EQ(prompt.calls[0].key, "CustomOutputOK");
    EXPECT_EQ(prompt.calls[0].text, "07:05 " + Translate("CustomOutputOK") + "\nSalida 12.txt");
    EXPECT_EQ(prompt.calls[1].key, "CustomOutputError");
    // Checked after the failed output as well, so neither outcome may leave the timer held.
    EXPECT_EQ(document->GetTimerBusyCount(), 0);
    StopQuietly(*document);
}

// A matrix whose stored date has no valid day reads back as unset.
std::unique_ptr<CDistancesArray> MatrixWithUnsetDate(const std::string& path)
{
    // Saves a matrix dated 10 February 2026, changes the day inside the file to 31 and loads it
    // again, so the date comes back invalid. The checks are EXPECT and not ASSERT because an
    // ASSERT returns without a value, which this function cannot do.
    CDistancesArray written;
    written.Allocate(2);
    written.SetDate(trv::OleDate(2026, 2, 10));
    EXPECT_TRUE(written.Save(path));
    // Opened for reading and writing together, which keeps the existing contents; for writing
    // alone the file would be emptied.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    const std::int32_t day = 31; // 31 February
    // The day is the fourth 32-bit number of the file, at byte 12; the four bytes written there
    // leave the rest as saved.
    file.seekp(3 * 4);
    file.write(reinterpret_cast<const char*>(&day), 4);
    // Closing flushes the change, which has to be on disk before the file is loaded again.
    file.close();
    auto matrix = std::make_unique<CDistancesArray>();
    EXPECT_TRUE(matrix->Load(path));
    EXPECT_FALSE(matrix->GetDate().IsValid());
    return matrix;
}

// The matrix without a date serves as a witness: a check that succeeds and changes no node gives
// it a valid date. That is why a first check runs before the matrix is added and before anything
// is recorded.
TEST_F(ToolCommandsTest, TheNodeCheckSaysSoOnlyWhenItSucceeds)
{
    auto document = OpenTools();
    // The plan's nodes as a check gives them: the next check changes none.
    document->OnCmdMsg(32801);
    RoutingContext().matrices.push_back(MatrixWithUnsetDate(folder.File("unset.dst")));
    TraceCapture trace;
    trv::RecordingUserPrompt prompt;

    document->OnCmdMsg(32801);

    ASSERT_EQ(prompt.calls.size(), 1u);
    EXPECT_EQ(prompt.calls[0].key, "TodayNodesOK");
    EXPECT_TRUE(RoutingContext().matrices[0]->GetDate().IsValid());
    EXPECT_TRUE(trace.LinesWith("La función CheckTodayNodes ha devuelto error").empty());

    // A place without coordinates is left to put right: an error, no message.
    OrderAt(0).customer.location.coordinates = {};
    // The index from the earlier check is dropped along with the coordinates, so the place has
    // neither to go by.
    OrderAt(0).customer.location.nodeIndex = -1;
    prompt.calls.clear();
    document->OnCmdMsg(32801);
    // Looks for the success key alone, as the failing check may show other prompts.
    EXPECT_EQ(std::count_if(prompt.calls.begin(), prompt.calls.end(),
                            [](const auto& call) { return call.key == "TodayNodesOK"; }),
              0);
    EXPECT_EQ(trace.LinesWith("La función CheckTodayNodes ha devuelto error").size(), 1u);
}

// Existing indexes address rows and columns of the matrices, so they must not shift when a place
// moves. The moved order gets an index at or past the old node count, while its neighbour keeps
// the one it had.
TEST_F(ToolCommandsTest, TheNodeCheckKeepsGivenIndexesAndTheMatricesWhenAPlaceMoves)
{
    auto document = OpenTools();
    trv::RecordingUserPrompt prompt;
    document->OnCmdMsg(32801);
    const int nodesBefore = RoutingContext().nodes.GetSize();
    const int keptIndex = OrderAt(1).customer.location.nodeIndex;
    // Guards the comparison below, which would also hold if the neighbour had no node either
    // before or after.
    ASSERT_GE(keptIndex, 0);
    RoutingContext().matrices.push_back(MatrixWithUnsetDate(folder.File("unset.dst")));

    // A place moved to a point of its own: its node comes after the others, which keep their
    // indexes and so the matrices' cells; the changed nodes leave the matrices' dates alone.
    OrderAt(0).customer.location.coordinates.longitude += 0.5;
    document->OnCmdMsg(32801);

    EXPECT_EQ(OrderAt(1).customer.location.nodeIndex, keptIndex);
    EXPECT_GE(OrderAt(0).customer.location.nodeIndex, nodesBefore);
    // Still without a date, unlike after a check that changes no node: the matrix does not cover
    // the new point.
    EXPECT_FALSE(RoutingContext().matrices.back()->GetDate().IsValid());
}

// Follows the state of the commands through three situations: no engine, a running search, and a
// plan emptied of resources and orders. Command 117 needs the engine and also tanks in use,
// whereas the wizard is available just as long as there is no engine.
TEST_F(ToolCommandsTest, UpdateRulesOfTheToolCommands)
{
    auto document = OpenTools();
    EXPECT_TRUE(document->UpdateCommandUi(32801).enabled);
    EXPECT_FALSE(document->UpdateCommandUi(117).enabled) << "no engine";
    EXPECT_TRUE(document->UpdateCommandUi(32836).enabled);

    document->SetLoadedSequence(StoredSequence());
    document->OnPlay();
    UserParameters().ApuraHorarioFactoriaHastaElFinal = 0;
    UserParameters().QuantitiesControl = 1;
    UserParameters().Tanks = 0;
    // Quantities are controlled but there are no tanks yet, so the running engine alone does not
    // enable the command.
    EXPECT_FALSE(document->UpdateCommandUi(117).enabled);
    UserParameters().Tanks = 1;
    EXPECT_TRUE(document->UpdateCommandUi(117).enabled);
    EXPECT_FALSE(document->UpdateCommandUi(32836).enabled) << "the wizard needs no engine";

    // The trip information, the statistics and the legend toggle and are ticked while shown.
    for (unsigned id : {117u, 32785u, 32835u, 32985u}) {
        SCOPED_TRACE(id);
        // Sent twice, so that both directions of the toggle are seen and the window is hidden
        // again before the next command.
        document->OnCmdMsg(id);
        EXPECT_TRUE(document->UpdateCommandUi(id).checked);
        document->OnCmdMsg(id);
        EXPECT_FALSE(document->UpdateCommandUi(id).checked);
    }
    StopQuietly(*document);
    UserParameters().QuantitiesControl = 0;
    UserParameters().Tanks = 0;

    ResetResources();
    ModelContext().orders.RemoveAllOrders();
    // With neither resources nor orders there are no places left to check.
    EXPECT_FALSE(document->UpdateCommandUi(32801).enabled);
}

// Edits the definitions during a run and checks what has to move with them: the values stored in
// an order, the column numbers in Data.ini and the engine's data. These are tied together by
// position alone, so one left behind would give a value to the wrong requirement.
TEST_F(ToolCommandsTest, TheRequirementsWizardKeepsDefinitionsAndValuesInLine)
{
    const std::string requirements = folder.File("requirements.txt");
    const auto writeRequirements = [&](const std::string& names) {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the cache is dropped and the definitions are read again.
        std::ofstream(requirements) << "NAME;TYPE\n" << names;
        trv::ClearProfileCache();
    };
    writeRequirements("HEIGHT;>\nPERMITS;IN_LIST\nAXLES;>\n");
    const std::string shared = "[RESOURCE_FIELDS]\nTRUCK_CODE=1\nDRIVER_CODE=2\n";
    // Written before the document opens, because the definitions are expected to be there right
    // after. The header size of 1 skips the NAME;TYPE line, and the resource columns 1 and 2 come
    // from an included section.
    folder.Write(
        "Data.ini",
        "[BOOL]\nDEFAULT=YES,NO\n[TIME]\nDEFAULT=HH:MM\n[DATE]\n"
        "DEFAULT=DD/MM/YYYY\n[REQUIREMENTS_FORMAT]\nTYPE=ASCII\nSEPARATOR=;\nHEADERSIZE=1\n"
        "FILENAME=" +
            requirements +
            "\n\n[REQUIREMENTS]\nREQ_NAME=1\n"
            "REQ_TYPE=2\n\n[INT_RESOURCES_FORMAT]\n"
            "INCLUDE_SECTION=RESOURCE_FIELDS\n\n" +
            shared + "\n[INT_RESOURCES]\nHEIGHT=3\nPERMITS=4\nAXLES=5\n");
    auto document = OpenTools();
    CListaCondicionantes& definitions = ModelContext().requirementDefinitions;
    ASSERT_EQ(definitions.GetSize(), 3);
    COrder& order = OrderAt(0);
    order.requirements.Init(3);
    // Slots follow the order of the definitions: HEIGHT is 400 in slot 0 and AXLES is 2 in slot 2,
    // while PERMITS in slot 1 gets no value.
    order.requirements.SetValue(0, 400);
    order.requirements.SetValue(2, 2);

    document->SetLoadedSequence(StoredSequence());
    document->OnPlay();

    // PERMITS goes, WEIGHT comes, AXLES moves first.
    tools.onRequirements = [&] { writeRequirements("AXLES;>\nHEIGHT;>\nWEIGHT;>\n"); };
    // Read by old position: HEIGHT moves from 0 to 1, PERMITS is removed and AXLES moves from 2 to
    // 0. No entry points to position 2, which makes WEIGHT there a new definition.
    tools.requirementPositions = std::vector<int>{1, -1, 0};
    document->OnCmdMsg(32818);

    ASSERT_EQ(definitions.GetSize(), 3);
    // The 2 of AXLES has moved from slot 2 to 0 and the 400 of HEIGHT from 0 to 1. The slot of the
    // new WEIGHT accepts any value, so the order gains no restriction it did not have.
    EXPECT_EQ(order.requirements.GetInt(0), 2);
    EXPECT_EQ(order.requirements.GetInt(1), 400);
    EXPECT_TRUE(IsAnyValue(order.requirements.GetSlot(2)));
    std::vector<std::string> own;
    trv::GetProfileSection("INT_RESOURCES", folder.File("Data.ini"), own);
    // Removing PERMITS frees column 4, so AXLES moves down from 5 to 4 and WEIGHT takes 5, the
    // next one after it. The lines keep their order in the file, not the new order of the
    // definitions.
    EXPECT_EQ(own, (std::vector<std::string>{"HEIGHT=3", "AXLES=4", "WEIGHT=5"}));
    std::vector<std::string> orders;
    trv::GetProfileSection("INT_ORDERS", folder.File("Data.ini"), orders);
    EXPECT_EQ(orders, (std::vector<std::string>{"WEIGHT=0"}))
        << "a definition without fields starts at column 0";
    std::vector<std::string> sharedAfter;
    trv::GetProfileSection("RESOURCE_FIELDS", folder.File("Data.ini"), sharedAfter);
    // The included columns lie before the removed one, so they keep their numbers and must not be
    // copied into the section that includes them.
    EXPECT_EQ(sharedAfter, (std::vector<std::string>{"TRUCK_CODE=1", "DRIVER_CODE=2"}));

    EXPECT_EQ(document->Count("UpdateEngineData(1,0,1)"), 1) << "the running search follows";
    // One level, the command's own; there is no replay nested inside it as there is after a new
    // loading problem.
    EXPECT_EQ(document->sectionsAtUpdate, 1);

    // Cancelled, nothing changes.
    tools.requirementPositions.reset();
    // The hook still rewrites the file, but without positions the command leaves the order's
    // values as they are and sends the engine no second update.
    document->OnCmdMsg(32818);
    EXPECT_EQ(order.requirements.GetInt(0), 2);
    EXPECT_EQ(document->Count("UpdateEngineData(1,0,1)"), 1);
    StopQuietly(*document);
}

} // namespace
