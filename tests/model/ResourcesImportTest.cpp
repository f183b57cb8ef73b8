// The fleet's import and export: resource records, the companions beside them, the driver
// availability, the driver-vehicle matrix and what the vehicles already carry.

#include "../KLV/TraceCapture.h"
#include "FleetCatalogueTest.h"
#include "KLV/AppGlobals.h"
#include "KLV/Fetch.h"
#include "KLV/Translate.h"
#include "MemoryFieldRecord.h"
#include "TempFolder.h"
#include "TestPaths.h"
#include "model/Condicionantes.h"
#include "model/ModelContext.h"
#include "model/ModelDates.h"
#include "model/ModelDialogs.h"
#include "model/OrderLine.h"
#include "model/Resources.h"
#include "params/FetchFieldRecord.h"
#include "params/TrevantorVariables.h"
#include "platform/Profile.h"
#include "platform/Progress.h"
#include "platform/Registry.h"
#include "platform/UserPrompt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Row = CMemoryFieldRecord::Row;

// A resource record: truck, trailer and driver (each left out when empty), then extra fields.
Row Resource(const std::string& truck, const std::string& trailer, const std::string& driver,
             Row extra = {})
{
    // The extra fields go in first, so the columns set below win over an extra field of the same
    // name.
    Row row = std::move(extra);
    if (!truck.empty()) {
        row["TRUCK_PLATE"] = truck;
        row["TRUCK_BASE_CODE"] = "BASE";
    }
    if (!trailer.empty())
        row["TRAILER_PLATE"] = trailer;
    if (!driver.empty()) {
        row["DRIVER_CODE"] = driver;
        row["DRIVER_NAME"] = "Name " + driver;
    }
    return row;
}

// Notes what the fleet asks of its engine and changes nothing itself, so tests can check the order
// and the moment of the calls.
class RecordingEngine : public CFleetEngine
{
  public:
    bool RemovePairItem(int row) override
    {
        removed.push_back(row);
        // Read at the moment of the call, which tells whether the pair had already left the fleet
        // when its item was removed.
        fleetSizes.push_back(Resources().pairs.GetSize());
        return true;
    }
    void RecreateFirstWorkspaceTrips() override { ++recreated; }
    void InsertItems(int) override {}
    bool RemoveItem(int) override { return true; }
    void RebuildWorkspaces() override {}

    std::vector<int> removed;
    std::vector<int> fleetSizes; // when each item was removed
    int recreated = 0;
};

class FleetImportTest : public FleetCatalogueTest
{
  protected:
    // Puts the rows into the table that the source kind reads and runs the import, replacing the
    // fleet unless add is set. The request and the messages are members, so whatever a test sets
    // on them, such as removedCount, also holds for its later imports.
    bool Import(std::vector<Row> rows, bool add = false, int sourceKind = 1)
    {
        source.tables[sourceKind == 3 ? "CUSTOMER_RESOURCES" : "INT_RESOURCES"] = std::move(rows);
        request.sourceKind = sourceKind;
        request.add = add;
        request.messages = &messages;
        return Resources().GeneralImport(source, request);
    }

    static CResources& Fleet() { return Resources(); }

    CMemoryRecordSource source;
    TResourcesImport request;
    CSmartStringArray messages;
};

// ---- Records ----------------------------------------------------------------------------------

TEST_F(FleetImportTest, ListedPairsAreUpdatedOrLeftAlone)
{
    UserParameters().SiempreAñadirRecursos = 0;
    ASSERT_TRUE(Import({Resource("T1", "R1", "D1", {{"DRIVER_PRIORITY", "1"}})}));
    ASSERT_EQ(Fleet().pairs.GetSize(), 1);
    // The pointer is kept over the following imports. A listed pair has to be updated in place, so
    // the same object must still stand at row 0 with its priority changed from 1 to 5.
    CLorryDriver* pair = Fleet().pairs[0];

    ASSERT_TRUE(Import({Resource("T1", "R1", "D1", {{"DRIVER_PRIORITY", "5"}})}, true));
    ASSERT_EQ(Fleet().pairs.GetSize(), 1);
    EXPECT_EQ(Fleet().pairs[0], pair);
    EXPECT_EQ(pair->driverPriority, 5);

    // With this parameter a pair already in the fleet is skipped, so the priority 9 is not taken
    // and 5 stays.
    UserParameters().IgnorarRecursosYaCargadosAlAgregar = 1;
    ASSERT_TRUE(Import({Resource("T1", "R1", "D1", {{"DRIVER_PRIORITY", "9"}})}, true));
    EXPECT_EQ(Fleet().pairs.GetSize(), 1);
    EXPECT_EQ(pair->driverPriority, 5);
}

// A refused record does not fail the import: it returns true and the pair is simply missing, so
// the tests count pairs.
TEST_F(FleetImportTest, IncompleteRecordsAndTheSharingLimit)
{
    // Without driverless vehicles all three are needed.
    ASSERT_TRUE(Import({Resource("T1", "R1", ""), Resource("", "", "D0")}));
    EXPECT_EQ(Fleet().pairs.GetSize(), 0);

    UserParameters().PermitirVehiculosSinConductor = 1;
    ASSERT_TRUE(Import({Resource("", "", "D0")}));
    ASSERT_EQ(Fleet().pairs.GetSize(), 1);
    // Once pairs without all three parts are permitted, a pair's lorry may be null, and
    // PAIR_WITHOUT_LORRY marks it. Code that walks the pairs has to check before it follows the
    // pointer.
    EXPECT_EQ(Fleet().pairs[0]->lorry, nullptr);
    EXPECT_NE(Fleet().pairs[0]->flags & PAIR_WITHOUT_LORRY, 0);

    // A fourth driver on a lorry of three driven pairs: refused while every pair is driven,
    // taken once a driverless pair exists, and the sixth pair of one lorry never.
    UserParameters().PermitirVehiculosSinConductor = 0;
    const std::vector<Row> four = {Resource("T1", "R1", "D1"), Resource("T1", "R1", "D2"),
                                   Resource("T1", "R1", "D3"), Resource("T1", "R1", "D4")};
    ASSERT_TRUE(Import(four));
    EXPECT_EQ(Fleet().pairs.GetSize(), 3);

    UserParameters().PermitirVehiculosSinConductor = 1;
    // The driverless T9 goes first, as it must already be in the fleet when the fourth driver of
    // T1 is read.
    std::vector<Row> withFree = {Resource("T9", "R9", "")};
    withFree.insert(withFree.end(), four.begin(), four.end());
    withFree.push_back(Resource("T1", "R1", "D5"));
    withFree.push_back(Resource("T1", "R1", "D6"));
    ASSERT_TRUE(Import(withFree));
    EXPECT_EQ(Fleet().pairs.GetSize(), 6);
    // T9 takes row 0 and D1 to D5 take rows 1 to 5, which makes six pairs. D6 would be the sixth
    // pair of T1 and is not found, hence -1.
    EXPECT_EQ(Fleet().pairs.FindByDriverCode("D5", 0, -2, true, false), 5);
    EXPECT_EQ(Fleet().pairs.FindByDriverCode("D6", 0, -2, true, false), -1);
}

TEST_F(FleetImportTest, TransportCardsWithoutTheirPlaceRemoveThePair)
{
    // The cards are checked under this parameter. Type 2 needs a card code, type 1 a province
    // other than 0, and type 0 needs neither.
    UserParameters().TransportCard = 1;
    struct Case
    {
        const char* type;
        const char* province;
        const char* code;
        const char* error; // null: the pair stays
    } cases[] = {
        {"2", "0", "", "ErrorLocalTransportCard"},
        {"1", "0", "", "ErrorComarcalTransportCard"},
        {"2", "0", "LOC1", nullptr},
        {"1", "28", "", nullptr},
        {"0", "0", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + "/" + c.province + "/" + c.code);
        // The messages pile up over the cases unless cleared, and the check below expects exactly
        // two from one import.
        messages.SetSize(0);
        const bool imported = Import({Resource("T1", "R1", "D1",
                                               {{"TRANSPORT_CARD_TYPE", c.type},
                                                {"PROVINCIA_TARJETA_COMARCAL", c.province},
                                                {"TRANSPORT_CARD_CODE", c.code}})});
        if (!c.error) {
            EXPECT_TRUE(imported);
            EXPECT_EQ(Fleet().pairs.GetSize(), 1);
            continue;
        }
        // Unlike a refused incomplete record, a bad card makes the whole import return false. The
        // pair is taken out again together with its lorry.
        EXPECT_FALSE(imported);
        EXPECT_EQ(Fleet().pairs.GetSize(), 0);
        EXPECT_EQ(Fleet().lorries.GetSize(), 0);
        // One message names the truck and the driver, the next gives the reason.
        ASSERT_EQ(messages.GetSize(), 2);
        EXPECT_EQ(messages[0], TranslateFormat("ErrorInvalidResource", "T1", "Name D1"));
        // Guards the comparison above, which would also hold if both sides were empty.
        EXPECT_FALSE(messages[0].empty());
        EXPECT_EQ(messages[1], Translate(c.error));
    }
}

TEST_F(FleetImportTest, AnAddingImportRemovesTheUnlistedPairsFromTheTop)
{
    ASSERT_TRUE(Import({Resource("T0", "R0", "D0"), Resource("T1", "R1", "D1"),
                        Resource("T2", "R2", "D2"), Resource("T3", "R3", "D3")}));
    RecordingEngine engine;
    Fleet().engine = &engine;
    UserParameters().SiempreAñadirRecursos = 0;
    UserParameters().SiempreAñadirRecursosBorrando = 1;
    int removed = 0;
    // The import writes through this pointer, so the local has to outlive the call.
    request.removedCount = &removed;
    // The list names D2 before D0, yet the fleet keeps its own order. D1 and D3 are unlisted, at
    // rows 1 and 3. Row 3 goes first, so that row 1 still means the same pair when its turn comes.
    ASSERT_TRUE(Import({Resource("T2", "R2", "D2"), Resource("T0", "R0", "D0")}, true));
    // The engine is a local of this test, so the fleet must let go of it before the test ends.
    Fleet().engine = nullptr;
    EXPECT_EQ(removed, 2);
    EXPECT_EQ(engine.removed, (std::vector<int>{3, 1}));
    // The genes lose a pair's item once the fleet has lost the pair, so the re-evaluation reads
    // every item against the fleet it belongs to.
    EXPECT_EQ(engine.fleetSizes, (std::vector<int>{3, 2}));
    ASSERT_EQ(Fleet().pairs.GetSize(), 2);
    EXPECT_EQ(Fleet().pairs[0]->GetDriverCode(), "D0");
    EXPECT_EQ(Fleet().pairs[1]->GetDriverCode(), "D2");
    // D2 was at row 2. A pair's row must equal its index in the list, so it drops to 1 when D1
    // leaves.
    EXPECT_EQ(Fleet().pairs[1]->row, 1);
    EXPECT_EQ(Fleet().trucks.GetSize(), 2);
    EXPECT_EQ(Fleet().drivers.GetSize(), 2);
}

TEST_F(FleetImportTest, RemovingALorrysLastPairReleasesWhatNobodyElseUses)
{
    // The first two pairs share the lorry of T1 and R1, and the third has its own.
    ASSERT_TRUE(Import(
        {Resource("T1", "R1", "D1"), Resource("T1", "R1", "D2"), Resource("T2", "R2", "D3")}));
    RecordingEngine engine;
    Fleet().engine = &engine;
    // A shared lorry only loses a use.
    Fleet().RemoveLorryDriver(*Fleet().pairs[0]);
    EXPECT_EQ(Fleet().lorries.GetSize(), 2);
    EXPECT_EQ(Fleet().trucks.GetSize(), 2);
    ASSERT_EQ(Fleet().pairs.GetSize(), 2);
    EXPECT_EQ(Fleet().pairs[0]->GetDriverCode(), "D2");
    EXPECT_EQ(Fleet().pairs[0]->row, 0);
    EXPECT_EQ(Fleet().pairs[1]->row, 1);
    // The trailer's own pairRows must follow the new numbering as well, since the pair of T2 moved
    // from row 2 to row 1.
    EXPECT_EQ(Fleet().pairs[1]->GetTrailer()->pairRows[1], 1);

    // D2 now holds the last use of the first lorry, so this removal also releases the lorry, its
    // truck, its trailer and the driver.
    Fleet().RemoveLorryDriver(*Fleet().pairs[0]);
    Fleet().engine = nullptr;
    // The first workspace's trips are recreated once for each removal, whether or not the lorry
    // was still shared.
    EXPECT_EQ(engine.recreated, 2);
    EXPECT_EQ(Fleet().lorries.GetSize(), 1);
    ASSERT_EQ(Fleet().trucks.GetSize(), 1);
    EXPECT_EQ(Fleet().trucks[0]->plate, "T2");
    ASSERT_EQ(Fleet().trailers.GetSize(), 1);
    ASSERT_EQ(Fleet().drivers.GetSize(), 1);
    ASSERT_EQ(Fleet().pairs.GetSize(), 1);
    EXPECT_EQ(Fleet().pairs[0]->row, 0);
    EXPECT_EQ(Fleet().pairs[0]->GetDriverCode(), "D3");
}

TEST_F(FleetImportTest, FiltersAndTheAutomaticSolutionFile)
{
    ASSERT_TRUE(Import({Resource("T1", "R1", "D1")}));
    {
        // A cancelled filter leaves the fleet as it was.
        CRecordingFilterDialogFactory filters;
        filters.cancel = true;
        // Kind 3 asks for a filter before it touches the fleet. The cancelled dialog makes the
        // import return false, and D1 must still be there.
        EXPECT_FALSE(Import({Resource("T2", "R2", "D2")}, false, 3));
        ASSERT_EQ(filters.created.size(), 1u);
        EXPECT_EQ(filters.created[0].first, FILTER_RESOURCES);
        ASSERT_EQ(Fleet().pairs.GetSize(), 1);
        EXPECT_EQ(Fleet().pairs[0]->GetDriverCode(), "D1");
    }
    {
        // The company's import: its filter, then the real-time filter.
        CRecordingFilterDialogFactory filters;
        filters.condition = "DRIVER_CODE=\"D2\"";
        // An empty table, so the real-time load has something to open but no record to apply.
        source.tables["CUSTOMER_REAL_TIME_LOAD"] = {};
        EXPECT_TRUE(Import({Resource("T2", "R2", "D2")}, false, 3));
        ASSERT_EQ(filters.created.size(), 2u);
        EXPECT_EQ(filters.created[1].first, FILTER_REAL_TIME_LOAD);
        // The memory table does not apply filters, so the imported row proves nothing here. Only
        // the recorded open shows that the dialog's condition arrived.
        EXPECT_EQ(source.lastOpen.filter, "DRIVER_CODE=\"D2\"");
    }

    // With the company's automatic file, kind 3 reads that file as the plan's own.
    trv::test::ProgramFolder program("trv_fleet_auto");
    trv::SetCompanyAlias("ACME");
    // Definitions are reset before and after the import, so that none read earlier are used here
    // and those of this company do not reach later tests.
    CFetch::ResetDefinitionFiles();
    program.Write("ACME/Configuration/CustomData.ini",
                  "[CUSTOMER_RESOURCES_FORMAT]\nVEH_FILE_AUTOMATIC_LOAD=/plans/last.veh\n");
    UserParameters().ResourcesAutomaticLoadFromSolution = 1;
    CRecordingFilterDialogFactory filters;
    // Filled by hand, because Import would put the rows of kind 3 into CUSTOMER_RESOURCES, while a
    // plan's file is read through INT_RESOURCES.
    source.tables["INT_RESOURCES"] = {Resource("T3", "R3", "D3")};
    request.sourceKind = 3;
    // Left empty so that the path checked below can only come from the company's settings.
    request.file.clear();
    request.add = false;
    const bool imported = Resources().GeneralImport(source, request);
    // The globals are put back before the first assertion that can leave the test, so a failed
    // import does not pass the company alias on to other tests.
    trv::ResetAppGlobals();
    CFetch::ResetDefinitionFiles();
    ASSERT_TRUE(imported);
    // The request is also an output: the import turns kind 3 into 1 and fills in the file it
    // chose. A caller that reuses a request has to set both again.
    EXPECT_EQ(request.sourceKind, 1);
    EXPECT_EQ(request.file, "/plans/last.veh");
    ASSERT_EQ(Fleet().pairs.GetSize(), 1);
    EXPECT_EQ(Fleet().pairs[0]->GetDriverCode(), "D3");
    // The dialog of kind 3 was shown; no real-time load for a plan's file.
    ASSERT_EQ(filters.created.size(), 1u);
    EXPECT_EQ(filters.created[0].first, FILTER_RESOURCES);
}

TEST_F(FleetImportTest, TheCompanyAndDateConditionOfTheDatabase)
{
    // The company in use: its name, or its alias once the installation has a company file.
    trv::test::ProgramFolder program("trv_fleet_company");
    // The quote inside the name has to come out doubled, or it would end the quoted value too
    // early in the condition.
    trv::SetCompanyName("O\"Brien");
    trv::SetCompanyAlias("OB");
    EXPECT_EQ(CompanyDateCondition(trv::OleDate(2026, 2, 3)),
              "EMPRESA=\"O\"\"Brien\" AND FECHA_PLANIFICACION=\"2026-02-03\"");
    // The presence of the file is enough to switch from the name to the alias, as it is written
    // empty. The second date swaps day and month, so a mix-up of the two would show.
    program.Write("empresa.ini", "");
    EXPECT_EQ(CompanyDateCondition(trv::OleDate(2026, 3, 2)),
              "EMPRESA=\"OB\" AND FECHA_PLANIFICACION=\"2026-03-02\"");
    trv::ResetAppGlobals();
}

TEST_F(FleetImportTest, ConditionsJoinedKeepTheirOwnMeaning)
{
    // An empty side returns the other one unchanged, without brackets. With two sides the brackets
    // matter because AND binds tighter than OR: left bare, the third case would read as A="1" OR
    // (A="2" AND B="3" AND C="4"), and the second condition would no longer restrict A="1".
    struct Case
    {
        const char* first;
        const char* second;
        const char* joined;
    } cases[] = {
        {"", "B=\"2\"", "B=\"2\""},
        {"A=\"1\"", "", "A=\"1\""},
        {"A=\"1\" OR A=\"2\"", "B=\"3\" AND C=\"4\"",
         "(A=\"1\" OR A=\"2\") AND (B=\"3\" AND C=\"4\")"},
        // A side with groups of its own cannot be nested further.
        {"(A=\"1\" OR A=\"2\") AND D=\"5\"", "B=\"3\"",
         "(A=\"1\" OR A=\"2\") AND D=\"5\" AND (B=\"3\")"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JoinConditions(c.first, c.second), c.joined) << c.first << " + " << c.second;
}

TEST_F(FleetImportTest, ReplacingAskedOnlyOverAFleet)
{
    trv::RecordingUserPrompt prompt;
    // The fleet is still empty, so there is nothing to replace and the answer is yes without a
    // question. The same holds below for a filled fleet when the argument is false.
    EXPECT_TRUE(Fleet().ConfirmReplaceResources(true));
    ASSERT_TRUE(Import({Resource("T1", "R1", "D1")}));
    EXPECT_TRUE(Fleet().ConfirmReplaceResources(false));
    EXPECT_TRUE(prompt.calls.empty());
    // The answers are given in order: the first call gets No and returns false, the second gets
    // Yes and returns true.
    prompt.questionAnswers = {trv::PromptAnswer::No, trv::PromptAnswer::Yes};
    EXPECT_FALSE(Fleet().ConfirmReplaceResources(true));
    EXPECT_TRUE(Fleet().ConfirmReplaceResources(true));
    ASSERT_EQ(prompt.calls.size(), 2u);
    EXPECT_EQ(prompt.calls[0].key, "InfoAlreadyTrucks");
}

TEST_F(FleetImportTest, ChoosingAResourcesFile)
{
    trv::test::ProgramFolder program("trv_fleet_choose");
    // Settings kept under XDG_CONFIG_HOME then belong to this test, so a last folder from the
    // user's own settings cannot change the expected paths.
    trv::test::EnvironmentOverride environment("XDG_CONFIG_HOME", program.File("config"));
    trv::RecordingUserPrompt prompt;
    // The empty second answer stands for a cancelled dialog, for which the method returns false.
    prompt.fileAnswers = {"/data/plan.veh", ""};
    std::string chosen;
    // The second argument asks for a file to open. With false the dialog is one for saving, so the
    // recorded save flag is its opposite.
    EXPECT_TRUE(Fleet().SelectResourcesFile(1, true, "plan.veh", ".veh", chosen));
    EXPECT_EQ(chosen, "/data/plan.veh");
    EXPECT_FALSE(Fleet().SelectResourcesFile(3, false, "out.txt", ".txt", chosen));
    ASSERT_EQ(prompt.fileRequests.size(), 2u);
    EXPECT_EQ(prompt.fileRequests[0].defaultPath, "plan.veh");
    EXPECT_EQ(prompt.fileRequests[0].defaultExtension, ".veh");
    EXPECT_FALSE(prompt.fileRequests[0].save);
    EXPECT_EQ(prompt.fileRequests[0].filter, TranslateFormat("FilterExtension", ".veh", ".veh"));
    EXPECT_TRUE(prompt.fileRequests[1].save);
    EXPECT_EQ(prompt.fileRequests[1].filter, Translate("FilterResourcesImport"));

    // With the company file beside the program the dialog starts in its data folder.
    program.Write("Empresa.ini", "");
    EXPECT_TRUE(Fleet().SelectResourcesFile(1, true, "plan.veh", ".veh", chosen));
    ASSERT_EQ(prompt.fileRequests.size(), 3u);
    EXPECT_EQ(prompt.fileRequests[2].defaultPath,
              program.Path().string() + "/" + Translate("Datos") + "/plan.veh");
    // The title is set when the company file is there. The last request below, made without that
    // file, must have an empty one.
    EXPECT_EQ(prompt.fileRequests[2].title, TranslateFormat("SelectResourcesFile", ".veh"));

    // Without it, the folder the orders' dialog last confirmed.
    std::filesystem::remove(program.File("Empresa.ini"));
    // The stored folder ends in a slash, and the default path is that folder followed directly by
    // the file name.
    ASSERT_TRUE(trv::WriteRegistry(trv::RegistryRoot::CurrentUser, trv::kApplicationRegistryKey,
                                   "LastFolder", trv::kRegistryString, "/data/in/"));
    EXPECT_TRUE(Fleet().SelectResourcesFile(1, true, "plan.veh", ".veh", chosen));
    ASSERT_EQ(prompt.fileRequests.size(), 4u);
    EXPECT_EQ(prompt.fileRequests[3].defaultPath, "/data/in/plan.veh");
    EXPECT_TRUE(prompt.fileRequests[3].title.empty());
}

// ---- Driver-vehicle matrix ----------------------------------------------------------------------

TEST_F(FleetImportTest, DriverVehicleMatrix)
{
    // Rows: 0 lorry A at node 1 with driver D1 (node 1), 1 lorry B at node 1 with D2 (node 2),
    // 2 lorry C at node 1 without driver, 3 driver D3 (node 1) without lorry.
    UserParameters().PermitirVehiculosSinConductor = 1;
    // Gives a truck its node number, the one field that the rows of the three lorries have in
    // common beyond their plates.
    auto at = [](const char* node) { return Row{{"TRUCK_INODENUMBER", node}}; };
    Row a = Resource("TA", "RA", "D1", at("1"));
    a["TRAILER_CODE"] = "RA";
    a["DRIVER_INODENUMBER"] = "1";
    a["DRIVER_BASE_CODE"] = "HOME1";
    Row b = Resource("TB", "RB", "D2", at("1"));
    b["TRAILER_CODE"] = "RB";
    b["DRIVER_INODENUMBER"] = "2";
    b["DRIVER_BASE_CODE"] = "HOME2";
    Row c = Resource("TC", "RC", "", at("1"));
    c["TRAILER_CODE"] = "RC";
    Row d = Resource("", "", "D3", {{"DRIVER_INODENUMBER", "1"}, {"DRIVER_BASE_CODE", "HOME1"}});
    ASSERT_TRUE(Import({a, b, c, d}));
    ASSERT_EQ(Fleet().pairs.GetSize(), 4);
    // The driver without lorry may have been given one; take the lorry away again.
    Fleet().pairs[3]->lorry = nullptr;

    CDriverVehicleCompatibilities& matrix = Fleet().compatibilities;
    struct Case
    {
        const char* name;
        std::vector<CDriverVehicleCompatibility> records;
        // Every combination of the four rows that is not listed here is expected to be refused,
        // since the loops below check all sixteen.
        std::vector<std::pair<int, int>> allowed; // (driver row, lorry row)
    } cases[] = {
        {"same base", {}, {{0, 0}, {0, 1}, {0, 2}, {3, 0}, {3, 1}, {3, 2}}},
        {"listed trailers",
         {{"d1", "ra"}, {"D2", "RB"}, {"D3", "RC"}, {"D1", "NONE"}},
         {{0, 0}, {3, 2}}},
    };
    // Without records the nodes decide: D1 and D3 are at node 1 like the three lorries, while D2
    // at node 2 may not even drive the lorry of his own pair. Base codes cannot be what matches,
    // since each truck has BASE and no driver does. Records narrow this further and ignore case,
    // so "d1" and "ra" give (0, 0). D2 with RB stays refused although listed, and NONE matches no
    // vehicle.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        matrix.records = c.records;
        // The matrix is derived from the records and the pairs, so it has to be built again after
        // the records change.
        matrix.BuildDriverVehicleMatrix(Fleet().pairs);
        for (int driverRow = 0; driverRow < 4; ++driverRow)
            for (int lorryRow = 0; lorryRow < 4; ++lorryRow) {
                const bool expected =
                    std::find(c.allowed.begin(), c.allowed.end(),
                              std::make_pair(driverRow, lorryRow)) != c.allowed.end();
                EXPECT_EQ(matrix.MayDrive(driverRow, lorryRow), expected)
                    << driverRow << " drives " << lorryRow;
            }
    }
    // Row 4 is past the last pair. The answer is a plain no and not an error.
    EXPECT_FALSE(matrix.MayDrive(4, 0));
}

TEST_F(FleetImportTest, CompatibilityRecordsListSeveralVehicles)
{
    // One record per vehicle: "R1|R2|R3" becomes three records of D1. A row without a driver or
    // without a vehicle adds none, so the total is three.
    source.tables["INT_DRIVER_VEHICLES"] = {
        {{"DRIVER_CODE", "D1"}, {"VEHICLE_CODE", "R1|R2|R3"}},
        {{"DRIVER_CODE", ""}, {"VEHICLE_CODE", "R4"}},
        {{"DRIVER_CODE", "D2"}, {"VEHICLE_CODE", ""}},
    };
    // An entry from before, which must be gone afterwards: reading replaces the list.
    Fleet().compatibilities.records = {{"OLD", "OLD"}};
    Fleet().ReadDriverVehicles(source, "INT_DRIVER_VEHICLES", "plan.vdc", "");
    ASSERT_EQ(Fleet().compatibilities.records.size(), 3u);
    EXPECT_EQ(Fleet().compatibilities.records[2].vehicleCode, "R3");
    EXPECT_EQ(Fleet().compatibilities.records[2].driverCode, "D1");
    // A table that does not open leaves the list empty.
    Fleet().ReadDriverVehicles(source, "CUSTOMER_DRIVER_VEHICLES", "", "");
    EXPECT_TRUE(Fleet().compatibilities.records.empty());
}

// ---- Driver availability ------------------------------------------------------------------------

TEST_F(FleetImportTest, AvailableDriversPerDay)
{
    const trv::OleDate monday(2026, 2, 2);
    // The days are counted from the planning date, so index 0 of driversPerDay is 2 February.
    ModelContext().planningDate = monday;
    // The repeated A must be listed and counted once, and the codes keep the order in which they
    // first appear.
    source.tables["INT_AVAILABLE_DRIVERS"] = {{{"DRIVER_CODE", "A"}},
                                              {{"DRIVER_CODE", "B"}},
                                              {{"DRIVER_CODE", "A"}},
                                              {{"DRIVER_CODE", "C"}}};
    // Writes a date as the text of its day number, not as a formatted date.
    auto date = [](int day) { return std::to_string((trv::OleDate(2026, 2, day)).GetValue()); };
    source.tables["INT_DAYOFF_DRIVER"] = {{{"OFF_DAY_CODE", "B"},
                                           {"START_DATE", date(3)},
                                           {"END_DATE", date(4)},
                                           {"DESCRIPTION", "off"}}};
    // The memory tables ignore filters: B's window reaches every calendar unless the filter
    // holds, so give the others none by reading them from a filtering table.
    class FilteringSource : public CFieldRecordSource
    {
      public:
        explicit FilteringSource(CMemoryRecordSource& inner) : m_inner(inner) {}
        std::unique_ptr<CFieldRecord> Open(const std::string& definition,
                                           const TFieldRecordOpen& how) override
        {
            // A null record means that the table did not open, which leaves that driver's calendar
            // without windows. The code is searched for with its quotes, as it appears in the
            // condition.
            if (definition == "INT_DAYOFF_DRIVER" && how.filter.find("\"B\"") == std::string::npos)
                return nullptr;
            return m_inner.Open(definition, how);
        }

      private:
        CMemoryRecordSource& m_inner;
    } filtering(source);

    Fleet().LoadDriverAvailability(filtering, 1, "plan.veh", 7, "", 0);
    EXPECT_EQ(Fleet().availableDriverCodes, (std::vector<std::string>{"A", "B", "C"}));
    // B is off on the 3rd and 4th, which are indexes 1 and 2, so the count falls from 3 to 2 on
    // those days.
    EXPECT_EQ(Fleet().driversPerDay, (std::vector<int>{3, 2, 2, 3, 3, 3, 3}));
    ASSERT_EQ(Fleet().availableDaysOff.GetSize(), 3);
    // The calendars run parallel to the codes, so index 1 is B and holds the single window.
    EXPECT_EQ(Fleet().availableDaysOff[1]->GetSize(), 1);

    // A second import appends its new codes after the old ones.
    source.tables["INT_AVAILABLE_DRIVERS"] = {{{"DRIVER_CODE", "D"}}, {{"DRIVER_CODE", "B"}}};
    Fleet().LoadDriverAvailability(filtering, 1, "plan.veh", 7, "", 0);
    EXPECT_EQ(Fleet().availableDriverCodes, (std::vector<std::string>{"A", "B", "C", "D"}));
    EXPECT_EQ(Fleet().driversPerDay, (std::vector<int>{4, 3, 3, 4, 4, 4, 4}));
}

// ---- Real-time load ---------------------------------------------------------------------------

class RealTimeLoadTest : public FleetImportTest
{
  protected:
    // The trailers exist only after the import, so the tanks are added last. Each trailer gets
    // four, which is the number of lines the tests expect after a load.
    void SetUp() override
    {
        FleetImportTest::SetUp();
        ASSERT_TRUE(Import({Resource("T1", "R1", "D1"), Resource("T2", "R2", "D2")}));
        for (CTrailer* trailer : Fleet().trailers)
            for (float capacity : {1000.0f, 2000.0f, 3000.0f, 4000.0f})
                trailer->tanks.AddTank(capacity, 0);
    }

    // Returns the trailer's own list and not a copy, so each call shows the state after the latest
    // load.
    const CSmartPtrArray<COrderLine>& Lines(int trailer)
    {
        return Fleet().trailers[trailer]->tanks.GetInitialLines();
    }

    bool Load(std::vector<Row> rows)
    {
        source.tables["INT_REAL_TIME_LOAD"] = std::move(rows);
        return Fleet().LoadRealTimeLoadResourceData(source, 1, "load.txt", trv::OleDate(), 0, "");
    }
};

TEST_F(RealTimeLoadTest, LoadsGoToTheTrailersInitialLines)
{
    // Products and quantities are paired by position. For T1 only B has a quantity above zero, so
    // it moves up to the first line, followed by three empty lines for the remaining tanks.
    ASSERT_TRUE(Load({{{"TRUCK_PLATE", "T1"},
                       {"DRIVER_CODE", "D1"},
                       {"PRODUCTS_LOADED", "A|B|C"},
                       {"QUANTITIES_LOADED", "0|5|0"}},
                      {{"TRUCK_PLATE", "T2"},
                       {"DRIVER_CODE", "D2"},
                       {"PRODUCTS_LOADED", "X|Y|X"},
                       {"QUANTITIES_LOADED", "1|0|2"}}}));
    ASSERT_EQ(Lines(0).GetSize(), 4);
    EXPECT_EQ(Lines(0)[0]->productCode, "B");
    EXPECT_EQ(Lines(0)[0]->productName, "B");
    EXPECT_FLOAT_EQ(Lines(0)[0]->volume, 5.0f);
    for (int i = 1; i < 4; ++i) {
        EXPECT_TRUE(Lines(0)[i]->productCode.empty());
        EXPECT_FLOAT_EQ(Lines(0)[i]->volume, 0.0f);
    }
    EXPECT_EQ(Fleet().trailers[0]->realLoad, 1);
    // Two quantities of one product: one line with their sum, then the empty tanks.
    ASSERT_EQ(Lines(1).GetSize(), 4);
    EXPECT_EQ(Lines(1)[0]->productCode, "X");
    // The two quantities of X, 1 and 2, add up to 3. Y has zero and gets no line.
    EXPECT_FLOAT_EQ(Lines(1)[0]->volume, 3.0f);

    // Nothing above zero leaves the lines as they are.
    ASSERT_TRUE(
        Load({{{"TRUCK_PLATE", "T1"}, {"PRODUCTS_LOADED", "A"}, {"QUANTITIES_LOADED", "0"}}}));
    EXPECT_EQ(Lines(0).GetSize(), 4);
    EXPECT_EQ(Lines(0)[0]->productCode, "B");
}

TEST_F(RealTimeLoadTest, RecordsNamingNoLoadedVehicleAreTracedAndSkipped)
{
    TraceCapture trace(1);
    // Records that do not fit are traced and do not make the load fail, so it returns true.
    ASSERT_TRUE(Load({
        {{"TRUCK_PLATE", "T2"},
         {"DRIVER_CODE", "NOBODY"},
         {"PRODUCTS_LOADED", "P"},
         {"QUANTITIES_LOADED", "7"}},
        {{"TRUCK_PLATE", "T9"},
         {"DRIVER_CODE", "D1"},
         {"PRODUCTS_LOADED", "P"},
         {"QUANTITIES_LOADED", "7"}},
        // More quantities than products: the extra one has no product to name.
        {{"TRUCK_PLATE", "T1"},
         {"DRIVER_CODE", "D1"},
         {"PRODUCTS_LOADED", "P"},
         {"QUANTITIES_LOADED", "1|4"}},
    }));
    const auto messages = trace.Messages();
    // Counts the traced messages that contain the text. The texts below are parts of the messages,
    // so a change to their wording has to be made here too.
    auto count = [&](const std::string& text) {
        return std::count_if(messages.begin(), messages.end(), [&](const std::string& message) {
            return message.find(text) != std::string::npos;
        });
    };
    EXPECT_EQ(count("La combinación matricula [T2] y conductor [NOBODY]"), 1);
    EXPECT_EQ(count("La matricula [T9] no se corresponde"), 1);
    ASSERT_EQ(Lines(1).GetSize(), 4);
    // A known truck with an unknown driver is traced, but its load still goes to that truck's
    // trailer, so T2 holds 7.
    EXPECT_FLOAT_EQ(Lines(1)[0]->volume, 7.0f);
    ASSERT_EQ(Lines(0).GetSize(), 4);
    // T9 is unknown, so its 7 goes nowhere even though D1 drives another truck. The 1 comes from
    // the third record, whose second quantity, 4, is dropped for want of a product.
    EXPECT_FLOAT_EQ(Lines(0)[0]->volume, 1.0f);

    // A pair without lorry has no trailer to load.
    UserParameters().PermitirVehiculosSinConductor = 1;
    ASSERT_TRUE(Import({Resource("T5", "", "")}, true));
    ASSERT_TRUE(
        Load({{{"TRUCK_PLATE", "T5"}, {"PRODUCTS_LOADED", "P"}, {"QUANTITIES_LOADED", "1"}}}));
    // A definition that does not open changes nothing.
    source.tables.erase("INT_REAL_TIME_LOAD");
    // With its table gone the load returns false, and the line checked next must still hold the
    // earlier volume.
    EXPECT_FALSE(Fleet().LoadRealTimeLoadResourceData(source, 1, "", trv::OleDate(), 0, ""));
    EXPECT_FLOAT_EQ(Lines(0)[0]->volume, 1.0f);
}

// ---- Export and the plan's files ----------------------------------------------------------------

class FleetFilesTest : public FleetImportTest
{
  protected:
    // Profiles and definitions are cached beyond a single test, so both caches are emptied before
    // the program folder gets its Data.ini and again in TearDown. The file is a copy, which lets a
    // test edit the definitions without touching the program's own.
    void SetUp() override
    {
        FleetImportTest::SetUp();
        trv::ClearProfileCache();
        CFetch::ResetDefinitionFiles();
        program.Write("Data.ini", trv::test::ReadFileBytes(trv::test::ProgramDir() + "/Data.ini"));
    }
    void TearDown() override
    {
        CFetch::ResetDefinitionFiles();
        trv::ClearProfileCache();
        FleetImportTest::TearDown();
    }

    trv::test::ProgramFolder program{"trv_fleet_files"};
    // Reads and writes real files by the definitions of Data.ini, unlike the memory tables in
    // source.
    CFetchRecordSource definitions;
};

// The first two records share one lorry and the third has its own. The first pair is frozen, the
// second deactivated and without a value for the axles, the third fictitious with a type 2 card
// and its code. The axles are an extra last column, which is read as a requirement only where a
// test adds its definition.
constexpr const char* kVeh =
    // plate;code;base;name;city;lon;lat;km;speed;trailer;code;capacity;driver;name;start;end;
    // base;cost;deactivated;frozen;fictitious;priority;card;province;card code;axles
    "T1;TC1;BASE1;Base one;Madrid;-3.7;40.4;1.5;2;R1;RC1;30000;D1;Ana;08:00;18:00;BASE1;12;0;1;0;"
    "2;0;0;;3\n"
    "T1;TC1;BASE1;Base one;Madrid;-3.7;40.4;1.5;2;R1;RC1;30000;D2;Luis;06:00;14:00;BASE1;10;1;0;"
    "0;1;0;0;;\n"
    "T2;TC2;BASE2;Base two;Sevilla;-5.9;37.3;1.2;1;R2;RC2;20000;D3;Eva;07:00;15:00;BASE2;11;0;0;"
    "1;0;2;0;LOC2;5\n";

// Imports a plan with all its companions, exports it under another name, imports that and compares
// the two fleets by value. The companions are never named in the request: they are found by the
// plan's file name.
TEST_F(FleetFilesTest, APlansFleetExportsAndImportsTheSame)
{
    UserParameters().SchedulingTime = 1;
    UserParameters().DayOff = 1;
    UserParameters().PermitirTurnos = 1;
    // Sets the number of days in driversPerDay, five here.
    UserParameters().AvailableDays = 5;
    ModelContext().planningDate = trv::OleDate(2026, 2, 2);
    const std::string veh = program.Write("plan.veh", kVeh);
    // A line may list several vehicles, so these two lines become three records.
    program.Write("plan.vdc", "D1;RC1,RC2\nD3;RC2\n");
    program.Write("plan.fst", "D1;03/02/2026;04/02/2026;Leave\nD3;06/02/2026;06/02/2026;Exam\n");
    // The empty code in front makes the holiday apply to every driver.
    program.Write("plan.fstall", ";09/02/2026;09/02/2026;Holiday\n");
    // D9 belongs to no pair and still counts as available, while D2 drives a pair but is not
    // listed here and so does not count.
    program.Write("plan.adri", "D1\nD3\nD9\n");
    // One requirement, a column of its own name.
    std::string definitionsText = trv::test::ReadFileBytes(program.File("Data.ini"));
    // The 23 is the length of the replaced text with its line end. If Data.ini no longer holds
    // exactly that line, find returns npos and replace throws, so a change to the columns there
    // has to be followed here.
    definitionsText.replace(definitionsText.find("TRANSPORT_CARD_CODE=25\n"), 23,
                            "TRANSPORT_CARD_CODE=25\nAXLES=26\n");
    program.Write("Data.ini", definitionsText);
    CListaCondicionantes& requirements = ModelContext().requirementDefinitions;
    requirements.NewElement()->name = "AXLES";
    requirements[0]->type = REQ_TYPE_MORE_THAN;
    // The resource keys refer to this list for their requirement columns, so it has to be linked
    // before the import for column 26 to be read as AXLES.
    TrevantorVariables()
        .GetKeysOfEntity(ENTITY_RESOURCE)
        ->SetDefinitionList(VAR_REQUIREMENTS, &requirements);

    request.file = veh;
    request.planningDate = ModelContext().planningDate;
    request.messages = &messages;
    ASSERT_TRUE(Fleet().GeneralImport(definitions, request)) << messages.GetSize();
    CResources& fleet = Fleet();
    ASSERT_EQ(fleet.pairs.GetSize(), 3);
    ASSERT_EQ(fleet.compatibilities.records.size(), 3u);
    EXPECT_EQ(fleet.availableDriverCodes, (std::vector<std::string>{"D1", "D3", "D9"}));
    // Three drivers from 2 February on: D1 is off on the 3rd and 4th, D3 on the 6th, which gives
    // 3, 2, 2, 3, 2. The holiday on the 9th lies past the five days.
    EXPECT_EQ(fleet.driversPerDay, (std::vector<int>{3, 2, 2, 3, 2}));

    // Holds plain values and no pointers, because the first fleet is reset before the comparison.
    struct Snapshot
    {
        std::string truck, trailer, driver;
        int flags, priority, card;
        float capacity;
        std::vector<std::pair<double, double>> daysOff; // the dates read, in order
        int axles;
    };
    auto snapshot = [](const CResources& resources) {
        std::vector<Snapshot> pairs;
        for (const CLorryDriver* pair : resources.pairs) {
            // Windows may join differently once every window carries the driver's code; the
            // dates they were read with are the calendar.
            std::vector<std::pair<double, double>> dates;
            for (const CDateWindow* window : pair->driver->daysOff)
                for (const TDayOffRecord& record : window->GetRecords())
                    dates.emplace_back(record.startDate.GetValue(), record.endDate.GetValue());
            // Sorted so that the order in which the windows were joined does not affect the
            // comparison.
            std::sort(dates.begin(), dates.end());
            pairs.push_back({pair->GetTruckPlate(), pair->GetTrailerPlate(), pair->GetDriverCode(),
                             pair->flags, pair->driverPriority, pair->transportCardType,
                             pair->GetTrailer()->capacity[0], dates, pair->requirements.GetInt(0)});
        }
        return pairs;
    };
    const std::vector<Snapshot> before = snapshot(fleet);
    // A copy, as the reset below takes the records away with the fleet.
    const std::vector<CDriverVehicleCompatibility> compatibilities = fleet.compatibilities.records;
    EXPECT_EQ(before[0].flags & PAIR_FROZEN, PAIR_FROZEN);
    EXPECT_EQ(before[1].flags & PAIR_DEACTIVATED, PAIR_DEACTIVATED);
    EXPECT_EQ(before[0].daysOff.size(), 2u); // his leave and the holiday for all
    EXPECT_EQ(before[0].axles, 3);
    EXPECT_EQ(before[2].axles, 5);

    const std::string again = program.File("again.veh");
    ASSERT_TRUE(fleet.ExportResources(definitions, again, request.planningDate, 0));
    // No .fstall is expected. The holiday for all must still be among each driver's days off after
    // the second import, which the comparison of daysOff checks.
    for (const char* companion : {"again.vdc", "again.fst", "again.adri"})
        EXPECT_TRUE(std::filesystem::exists(program.File(companion))) << companion;

    // Leaves nothing of the first import that could make the comparison pass by itself. The code
    // below calls Fleet() again and no longer uses the reference taken before.
    ResetResources();
    // A fresh request, since an import can write into the one it is given and the first still
    // names the original file.
    TResourcesImport second;
    second.file = again;
    second.planningDate = request.planningDate;
    CSmartStringArray secondMessages;
    second.messages = &secondMessages;
    ASSERT_TRUE(Fleet().GeneralImport(definitions, second));
    const std::vector<Snapshot> after = snapshot(Fleet());
    // Stops the test here if the sizes differ, as the loop indexes both lists by the size of the
    // first.
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(after[i].truck, before[i].truck);
        EXPECT_EQ(after[i].trailer, before[i].trailer);
        EXPECT_EQ(after[i].driver, before[i].driver);
        EXPECT_EQ(after[i].flags, before[i].flags);
        EXPECT_EQ(after[i].priority, before[i].priority);
        EXPECT_EQ(after[i].card, before[i].card);
        EXPECT_FLOAT_EQ(after[i].capacity, before[i].capacity);
        EXPECT_EQ(after[i].daysOff, before[i].daysOff);
        EXPECT_EQ(after[i].axles, before[i].axles);
    }
    ASSERT_EQ(Fleet().compatibilities.records.size(), compatibilities.size());
    for (size_t i = 0; i < compatibilities.size(); ++i) {
        EXPECT_EQ(Fleet().compatibilities.records[i].driverCode, compatibilities[i].driverCode);
        EXPECT_EQ(Fleet().compatibilities.records[i].vehicleCode, compatibilities[i].vehicleCode);
    }
    EXPECT_EQ(Fleet().availableDriverCodes, (std::vector<std::string>{"D1", "D3", "D9"}));
}

// Keeps every caption and the last position.
class CaptionRecorder : public trv::Progress
{
  public:
    // Installs itself and keeps the progress that was there, which the destructor puts back.
    // Recorders therefore have to end in the reverse order of their creation, as locals do.
    CaptionRecorder() : m_previous(trv::InstallProgress(this)) {}
    ~CaptionRecorder() override { trv::InstallProgress(m_previous); }
    // A copy would put the previous progress back when it ended, while the original was still in
    // use.
    CaptionRecorder(const CaptionRecorder&) = delete;
    CaptionRecorder& operator=(const CaptionRecorder&) = delete;

    // The text is copied, because a view is only good for the length of the call.
    void SetCaption(std::string_view caption) override { captions.emplace_back(caption); }
    void SetPosition(long long at, long long of) override { position = {at, of}; }

    std::vector<std::string> captions;
    std::pair<long long, long long> position;

  private:
    trv::Progress* m_previous;
};

TEST_F(FleetFilesTest, TheProgressNamesTheFileRead)
{
    // A second file with one more pair.
    const std::string more = "T3;TC3;BASE2;Base two;Sevilla;-5.9;37.3;1.2;1;R3;RC3;20000;D4;Eva;"
                             "07:00;15:00;BASE2;11;0;0;0;0;0;0;;\n";
    const std::string a = program.Write("a.veh", kVeh);
    const std::string b = program.Write("b.veh", more);
    const std::string loading = Translate("LoadingResources");
    const struct
    {
        std::string file;
        int pairs;
        std::vector<std::string> captions; // after the first, "LoadingResources..."
    } cases[] = {
        {a, 3, {loading + " 1/1 a.veh"}},
        // Files joined by "|" read one after the other, each numbered.
        {a + "|" + b, 4, {loading + " 1/2 a.veh", loading + " 2/2 b.veh"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Created per case, so the captions start empty each time and the previous progress is
        // back before the next case.
        CaptionRecorder progress;
        request.file = c.file;
        request.messages = &messages;
        ASSERT_TRUE(Fleet().GeneralImport(definitions, request)) << messages.GetSize();
        // The second case gives 3 + 1 = 4 pairs and not 7: the fleet of the first case is
        // replaced, while the files joined in one request add up.
        EXPECT_EQ(Fleet().pairs.GetSize(), c.pairs);
        // The opening caption has a text key of its own, with the dots, and appears once however
        // many files follow.
        std::vector<std::string> captions{Translate("LoadingResources...")};
        captions.insert(captions.end(), c.captions.begin(), c.captions.end());
        EXPECT_EQ(progress.captions, captions);
        // The exact position depends on the files, so the check only asks that it moved and did
        // not pass the total.
        EXPECT_GT(progress.position.first, 0);
        EXPECT_GE(progress.position.second, progress.position.first);
    }
}

// A small company's fleet, as a planner's first import: it must read whole.
TEST_F(FleetFilesTest, ASmallCompanysFleetImports)
{
    request.file = trv::test::TestDataDir() + "/small-company/Fleet.veh";
    request.messages = &messages;
    ASSERT_TRUE(Fleet().GeneralImport(definitions, request));
    EXPECT_EQ(messages.GetSize(), 0);
    EXPECT_EQ(Fleet().pairs.GetSize(), 4);
    // The request names only Fleet.veh, so these records come from its companion. The counts
    // belong to the test data and change with it.
    EXPECT_EQ(Fleet().compatibilities.records.size(), 5u);
}

TEST_F(FleetFilesTest, ExportingNamesItsCompanionsAndFailsWhereItCannotWrite)
{
    ASSERT_TRUE(Import({Resource("T1", "R1", "D1")}));
    // Set by hand so that there is something to write to the .vdc file.
    Fleet().compatibilities.records = {{"D1", "R1"}};
    // Without days off planned only the resources and compatibilities are written.
    ASSERT_TRUE(Fleet().ExportResources(definitions, program.File("X.veh"), {}, 0));
    EXPECT_TRUE(std::filesystem::exists(program.File("X.veh")));
    EXPECT_TRUE(std::filesystem::exists(program.File("X.vdc")));
    EXPECT_FALSE(std::filesystem::exists(program.File("X.fst")));
    // A name without ".veh" keeps it and gets the companions appended.
    ASSERT_TRUE(Fleet().ExportResources(definitions, program.File("Y.txt"), {}, 0));
    EXPECT_TRUE(std::filesystem::exists(program.File("Y.txt")));
    // Here the companion's extension is added to the whole name, while for X.veh it takes the
    // place of ".veh".
    EXPECT_TRUE(std::filesystem::exists(program.File("Y.txt.vdc")));

    // A folder nothing can be written into (a file stands in its place, which holds for a
    // test run as root too): the export fails and writes none of its files.
    UserParameters().SchedulingTime = 1;
    // With days off planned the export would write a .fst as well, so the failure is checked with
    // more companions due than in the exports above.
    UserParameters().DayOff = 1;
    // A regular file used as a folder makes the path impossible for every user, whereas write
    // permissions would not stop root.
    const std::string locked = program.Write("locked", "");
    EXPECT_FALSE(Fleet().ExportResources(definitions, locked + "/Z.veh", {}, 0));
    // Searching backwards from position 0 can only match at the start of the name, so npos means
    // that the name does not begin with "Z.".
    for (const auto& entry : std::filesystem::directory_iterator(program.Path()))
        EXPECT_EQ(entry.path().filename().string().rfind("Z.", 0), std::string::npos)
            << entry.path();
    // The file standing in the folder's place must not have been written to either.
    EXPECT_EQ(trv::test::ReadFileBytes(locked), "");
}

} // namespace
