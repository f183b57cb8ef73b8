/*
 * Drives a CTrevantorDoc through construction, OnNewDocument and destruction, and checks what it
 * reads, clears and leaves behind. Much of the state it works on is shared by the whole process:
 * the model and routing contexts, the resources, the user parameters, g_pDoc and the dispatcher.
 * Tests that depend on configuration therefore write the files first and make the document
 * afterwards. The model calls back into the document through hooks such as setPlanningDate, so
 * several tests set a value on the model and read it from the document.
 */
#include "DocumentFixture.h"
#include "KLV/Folders.h"
#include "KLV/Translate.h"
#include "model/ModelDialogs.h"
#include "platform/Dispatcher.h"
#include "routing/Locator.h"
#include "routing/LocatorMapGuide.h"
#include "routing/RoutingMapAndGuideClient.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <thread>
#include <tuple>

namespace {

// The thread count expected when the configuration names none. hardware_concurrency may return 0
// when the number is unknown, and the maximum turns that into 1.
int Processors()
{
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

} // namespace

// A missing key also leaves drip mode off, so off is the default and not just the answer to N.
// "No" counts like "N", while "S" and "1" turn it on as "Y" does.
TEST_F(DocumentTest, OneByOneTurnsDripModeOnUnlessItBeginsWithN)
{
    struct Case
    {
        std::optional<std::string> oneByOne;
        bool drip;
    };
    for (const Case& c : {Case{"N", false}, Case{"No", false}, Case{std::nullopt, false},
                          Case{"Y", true}, Case{"S", true}, Case{"1", true}}) {
        SCOPED_TRACE(c.oneByOne.value_or("(no key)"));
        // With no value the whole text is empty, so that case tests a missing key and not a key
        // without a value.
        WriteConfig(c.oneByOne ? "[Parameters]\nOneByOne=" + *c.oneByOne + "\n" : "");
        CTrevantorDoc document;
        EXPECT_EQ(document.DripMode(), c.drip);
    }
}

// Only "RoutingServer" and "routing" give method 4 here; the other names and a missing key give 3.
// The server mode counts only with method 4: "routing" with "5" yields 5, while "Other" with the
// same "5" yields 0.
TEST_F(DocumentTest, MethodeChoosesTheRoutingServerOrTheRoutingControl)
{
    struct Case
    {
        std::optional<std::string> methode;
        std::string serverMode; // [Parameters] "RoutingServerMode", empty for none
        int method;
        int routeMode;
    };
    for (const Case& c :
         {Case{"RoutingServer", "", 4, 2}, Case{"routing", "5", 4, 5}, Case{"", "5", 3, 0},
          Case{"Map&Guide", "", 3, 0}, Case{"Other", "5", 3, 0}, Case{std::nullopt, "5", 3, 0}}) {
        SCOPED_TRACE(c.methode.value_or("(no key)") + " " + c.serverMode);
        std::string config;
        if (c.methode)
            config += "[Connection]\nMethode=" + *c.methode + "\n";
        // Leaving the key out lets the first case see the default, which is 2 for method 4.
        if (!c.serverMode.empty())
            config += "[Parameters]\nRoutingServerMode=" + c.serverMode + "\n";
        WriteConfig(config);
        CTrevantorDoc document;
        EXPECT_EQ(document.RoutingMethod(), c.method);
        EXPECT_EQ(document.RoutingServerMode(), c.routeMode);
    }
}

TEST_F(DocumentTest, NumProcsBelowOneMeansEveryProcessor)
{
    // A positive number is taken as it stands: 6 must give 6 threads even on a machine with fewer
    // processors.
    for (const auto& [numProcs, threads] :
         {std::pair{"0", Processors()}, std::pair{"-3", Processors()}, std::pair{"6", 6}}) {
        SCOPED_TRACE(numProcs);
        WriteConfig(std::string("[Enviroment options]\nNumProcs=") + numProcs + "\n");
        auto document = NewDocument();
        EXPECT_EQ(document->ThreadCount(), threads);
    }
}

// Whatever the plan held, a new one starts empty, with the model's hooks still in place.
TEST_F(DocumentTest, ANewPlanStartsEmptyWhateverThePreviousHeld)
{
    trv::SetCompanyAlias("ACME");
    // This test writes no company file, so the parameters come from this one, and the new plan
    // must write its reset value back here.
    folder.Write("Params.ini", "[Parameters]\nSegundaOptimizacion=1\n");
    auto document = NewDocument();

    CModelContext& model = ModelContext();
    model.setPlanningDate(trv::OleDate(2026, 12, 14));
    model.planningPeriod = 3;
    model.orders.AddOrder();
    model.wareHouses.AddWareHouse();
    Resources().drivers.AddNew();
    Resources().trucks.GetOrAdd("T1");
    // The routing side is filled too, with a matrix, a pairs table, a node and a locator entry,
    // because each is emptied separately from the model's collections.
    CRoutingContext& routing = RoutingContext();
    routing.AddMatrix()->Allocate(2);
    routing.AddRoutedPairsTable();
    routing.nodes.AddNewNode();
    document->Locator()->AddEntry();
    UserParameters().SegundaOptimizacion = 1;
    trv::WriteProfileString("KEEP_SAVED_GENERAL", "Last", "CODE=\"A\"", FiltersFilePath());
    // The references taken above are read again after the reset, so they stay valid only if the
    // context object itself is kept.
    const CModelContext* const context = &model;

    ASSERT_TRUE(document->OnNewDocument());
    EXPECT_EQ(&ModelContext(), context) << "the collections are emptied in place";
    EXPECT_EQ(document->PlanningDate(), trv::OleDate());
    EXPECT_EQ(model.planningPeriod, 0);
    EXPECT_EQ(model.orders.GetSize(), 0);
    EXPECT_EQ(model.wareHouses.GetSize(), 0);
    EXPECT_EQ(Resources().drivers.GetSize(), 0);
    EXPECT_EQ(Resources().trucks.GetSize(), 0);
    EXPECT_TRUE(routing.matrices.empty());
    EXPECT_TRUE(routing.routedPairs.empty());
    EXPECT_EQ(routing.nodes.GetSize(), 0);
    EXPECT_EQ(document->Locator()->GetCount(), 0);
    EXPECT_EQ(model.rejectionModel.GetOrderCount(), 0);
    EXPECT_EQ(model.rejectionModel.GetRowCount(), 0);
    EXPECT_EQ(model.rejectionModel.GetWarehouseCount(), 0);

    EXPECT_EQ(UserParameters().SegundaOptimizacion, 0);
    // Without this the read below could be answered from the cache and would not show that the 0
    // reached the file.
    trv::ClearProfileCache();
    EXPECT_EQ(
        trv::GetProfileString("Parameters", "SegundaOptimizacion", "", folder.File("Params.ini")),
        "0");
    EXPECT_EQ(trv::GetProfileString("KEEP_SAVED_GENERAL", "Last", "?", FiltersFilePath()), "");
    EXPECT_EQ(FiltersFilePath(), GetTempFolder(0) + "Trevantor/ACMEFilters.ini");

    // No run time has been counted yet, but the resume time is already stamped, so it must be
    // above zero while the three durations are zero.
    EXPECT_EQ(document->GetRunSeconds(), 0);
    EXPECT_EQ(document->GetAccumulatedRunSeconds(), 0);
    EXPECT_EQ(document->GetLastChangeRunSeconds(), 0);
    EXPECT_GT(document->GetLastResumeTime(), 0);
    EXPECT_TRUE(document->AsksUser());
    EXPECT_TRUE(document->IsRefreshPending());
    EXPECT_EQ(document->GetLastRefreshGeneration(), -1000000);
    EXPECT_FLOAT_EQ(document->GetLastShownCost(), 1e21f);
    EXPECT_FALSE(document->RestartRequested());
    EXPECT_EQ(document->Engine(), nullptr);
    EXPECT_EQ(document->GetTimerBusyCount(), 0);

    // The hooks survived: a date set from the orders still reaches the document.
    ASSERT_TRUE(model.setPlanningDate);
    // These are assertions that stop the test, because a hook that has gone missing must not be
    // called below.
    ASSERT_TRUE(model.storeLoadGroups);
    EXPECT_NE(model.fleet, nullptr);
    // The date differs from the one set before the reset, so a leftover value could not pass for a
    // working hook.
    model.setPlanningDate(trv::OleDate(2026, 12, 15));
    EXPECT_EQ(document->PlanningDate(), trv::OleDate(2026, 12, 15));
    EXPECT_EQ(g_pDoc.load(), document.get());
}

TEST_F(DocumentTest, NewPlanWindowsAreAskedOnlyWhenAttached)
{
    RecordingDocumentViews views;
    auto document = NewDocument(&views);
    // Comparing the whole list fixes the order of the calls and also fails if the new plan makes
    // an additional one.
    EXPECT_EQ(views.calls,
              (std::vector<std::string>{"RedrawMapView", "CreateEntityGrids", "ClearInfoPanel",
                                        "DeleteLegend", "ResetLocatorPanel"}));
    // Stops the test on a wrong count, so that the first caption is not read from an empty list.
    ASSERT_EQ(views.locatorCaptions.size(), 8u);
    EXPECT_EQ(views.locatorCaptions[0], Translate("All") + "(0)");
    // The call starts at the model and reaches the views through the document's hook, and being
    // the latest it is the last one recorded.
    ModelContext().storeLoadGroups();
    EXPECT_EQ(views.calls.back(), "StoreProductLoadGroups");
}

TEST_F(DocumentTest, ParametersComeFromTheCompanyFolderElseFromTheProgramFolder)
{
    trv::SetCompanyAlias("ACME");
    folder.Write("Params.ini", "[Parameters]\nSimpleFilter=0\n");
    // The same key holds 7 here and 0 in the program folder, so the value read tells which file
    // was used.
    const std::string company =
        folder.Write("ACME/Configuration/ACMEParams.ini", "[Parameters]\nSimpleFilter=7\n");

    auto document = NewDocument();
    EXPECT_EQ(ParamsFilePath, company);
    EXPECT_EQ(UserParameters().SimpleFilter, 7);

    // The path is chosen again for each new plan: with the company file gone, the same document
    // falls back to the program folder and reads 0.
    std::filesystem::remove(company);
    ASSERT_TRUE(document->OnNewDocument());
    EXPECT_EQ(ParamsFilePath, folder.File("Params.ini"));
    EXPECT_EQ(UserParameters().SimpleFilter, 0);
}

TEST_F(DocumentTest, ThePlanFileTypesAreRegisteredForTheUser)
{
    // Constructing the document is enough to register the types; no new plan is started here.
    CTrevantorDoc document;
    const std::filesystem::path share = folder.File("desktop/share");
    for (const char* kind : {"document", "order", "warehouse", "vehicle"}) {
        SCOPED_TRACE(kind);
        // Each kind needs two files under the same slug: a MIME package that describes the type
        // and a desktop entry for the application.
        const std::string slug = std::string("trevantor-") + kind;
        EXPECT_TRUE(std::filesystem::exists(share / "mime/packages" / (slug + ".xml")));
        EXPECT_TRUE(std::filesystem::exists(share / "applications" / (slug + ".desktop")));
    }
    const std::string plan =
        trv::test::ReadFileBytes(share / "mime/packages/trevantor-document.xml");
    EXPECT_NE(plan.find("*.opt"), std::string::npos);
}

TEST_F(DocumentTest, TheRunContextAnswersFromTheModelAndTheConfiguration)
{
    auto document = NewDocument();
    // Built while the first document is still alive. Both must report the same seed, and a date
    // set on the model afterwards must still arrive in the first one.
    CTrevantorDoc second;
    EXPECT_EQ(document->Seed(), second.Seed());
    ModelContext().setPlanningDate(trv::OleDate(2026, 3, 2));
    EXPECT_EQ(document->PlanningDate(), trv::OleDate(2026, 3, 2));

    document->SetBatchMode(true);
    // The flag is kept in the model, so it is checked there as well as through the document.
    EXPECT_TRUE(ModelContext().batchMode);
    EXPECT_TRUE(document->BatchMode());
    EXPECT_TRUE(document->LocatorMode());
    EXPECT_NE(document->Locator(), nullptr);
    EXPECT_NE(document->RoutingProvider(), nullptr);
    // Without road data the provider is not ready: straight lines.
    EXPECT_FALSE(document->RoutingProviderReady());
    EXPECT_EQ(document->CalculatedOrderFields(), nullptr);
}

// The day's road database is asked for only where road data can load it.
TEST_F(DocumentTest, ARoadDatabaseMarkerWithoutRoadDataIsClearedAndNothingLoads)
{
    auto document = NewDocument();
    // Set before OnNewDocument, since that call is the one that looks at the marker and clears it.
    document->SetRoadDatabaseMarker("1");
    ASSERT_TRUE(document->OnNewDocument());
    EXPECT_TRUE(document->RoadDatabaseMarker().empty());
    EXPECT_FALSE(document->RoutingClient().IsStreetModelLoaded());
}

// Two documents in turn in one process: the second starts as the first did, and nothing of the
// first (hooks, dispatcher, the document pointer) is left behind.
TEST_F(DocumentTest, ConstructedResetAndDestroyedTwiceTheDocumentsAgree)
{
    // Taken before any document exists. A document puts its own dispatcher in place, and its
    // destruction must bring this one back.
    trv::Dispatcher* const headless = &trv::GetDispatcher();
    using Snapshot = std::tuple<bool, int, int, int, bool, bool, int, float, int, int, bool,
                                std::vector<bool>, std::string>;
    std::vector<Snapshot> snapshots;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Declared outside the inner block so that the views outlive the document that holds a
        // pointer to them.
        RecordingDocumentViews views;
        {
            auto document = NewDocument(&views);
            EXPECT_NE(&trv::GetDispatcher(), headless);
            EXPECT_TRUE(ModelContext().setPlanningDate);
            std::vector<bool> commands;
            // Records which commands are enabled, in table order, so a state left by the first
            // document would show up as a difference in the second.
            for (const TDocumentCommand& command : DocumentCommands())
                commands.push_back(document->UpdateCommandUi(command.id).enabled);
            snapshots.emplace_back(
                document->DripMode(), document->ThreadCount(), document->RoutingMethod(),
                document->RoutingServerMode(), document->AsksUser(), document->IsRefreshPending(),
                document->GetLastRefreshGeneration(), document->GetLastShownCost(),
                document->GetRunningTimeLimit(), document->GetLoadedSequenceCount(),
                document->Engine() == nullptr, commands, document->GetTitle());
            EXPECT_FALSE(document->IsRunning());
        }
        // The inner block has ended and the document is destroyed. The hooks must be empty by now,
        // or the model could call into an object that is gone.
        EXPECT_EQ(g_pDoc.load(), nullptr);
        EXPECT_EQ(&trv::GetDispatcher(), headless);
        EXPECT_FALSE(ModelContext().setPlanningDate);
        EXPECT_FALSE(ModelContext().storeLoadGroups);
    }
    EXPECT_EQ(snapshots[0], snapshots[1]);
}

// A plan opened where the program folder has no dictionary, then the process reset and a folder
// with one in its place, as the next test of the binary finds it: the dictionary is read anew.
TEST_F(DocumentTest, AfterTheProcessResetTheDictionaryIsReadFromTheNewProgramFolder)
{
    // The document is destroyed at once; it is needed only for what opening it loads.
    NewDocument().reset();
    // With no dictionary entry the key itself comes back, and the argument is dropped.
    EXPECT_EQ(TranslateFormat("ExtraApplicationLaunch", "Tool B"), "ExtraApplicationLaunch");

    InstallProgramDefinitions();
    ResetProgramState();
    auto document = NewDocument();
    // Looks only for the inserted argument, so the wording of the dictionary text may change
    // without breaking the test.
    EXPECT_NE(TranslateFormat("ExtraApplicationLaunch", "Tool B").find("Tool B"),
              std::string::npos);
}

TEST_F(DocumentTest, CallsPostedFromAnotherThreadRunOnTheDocumentsThread)
{
    CTrevantorDoc document;
    const std::thread::id main = std::this_thread::get_id();
    // A default thread id stands for no thread, so the comparison below also fails if the call
    // never ran.
    std::thread::id ranOn;
    std::thread poster(
        [&] { trv::GetDispatcher().Post([&] { ranOn = std::this_thread::get_id(); }); });
    // Joining first guarantees that the call is already queued when Pump runs; otherwise Pump
    // might find nothing and return 0.
    poster.join();
    // Post only queues the call, and Pump runs it on the thread that pumps and returns how many
    // ran: 1 now, then 0 because the queue is empty.
    EXPECT_EQ(trv::GetDispatcher().Pump(), 1);
    EXPECT_EQ(ranOn, main);
    EXPECT_EQ(trv::GetDispatcher().Pump(), 0);
}
