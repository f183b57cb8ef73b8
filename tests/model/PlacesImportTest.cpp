// Places from the locations table and warehouses from their files, through the program's own
// definitions file.

#include "../KLV/TraceCapture.h"
#include "KLV/AppGlobals.h"
#include "KLV/Fetch.h"
#include "TestPaths.h"
#include "model/ModelContext.h"
#include "model/ModelDialogs.h"
#include "model/VariableBuilders.h"
#include "params/Parameters.h"
#include "params/TrevantorVariables.h"
#include "platform/Profile.h"
#include "platform/UserPrompt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Copies the file byte for byte through the stream buffer. A path that cannot be opened gives an
// empty string and no error, so a caller notices only when it looks for text that is not there.
std::string ReadText(const std::string& path)
{
    // Binary mode keeps line ends as they are on disk. The company database test relies on that
    // when it searches the text for "[DEFAULT]" followed by a bare newline.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Gives each test its own program folder and freshly reset global state. Helpers and tests reach
// the files through programFolder, which is valid only once SetUp has run.
class PlacesTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Has to come first: the trace owns the folder, programFolder is taken from it, and Write
        // puts every file below that path.
        trace.emplace(2);
        programFolder = trace->Folder().string() + "/";
        // The tests work on a copy of the program's Data.ini, so one of them can rewrite the
        // definitions without changing the real file.
        Write("Data.ini", ReadText(trv::test::ProgramDir() + "/Data.ini"));
        ResetUserParameters();
        ResetModelContext();
        ResetTrevantorVariables();
        // The builders are installed after the reset and before Init, so that Init runs on the new
        // variables with their builders in place.
        InstallVariableBuilders(TrevantorVariables());
        TrevantorVariables().Init();
    }
    // The model context, variables, parameters and definition files are shared by the whole
    // process, so they are reset here or the next test would start from this one's data. The trace
    // is a member and lives on until the fixture itself is destroyed.
    void TearDown() override
    {
        ResetModelContext();
        ResetTrevantorVariables();
        ResetUserParameters();
        CFetch::ResetDefinitionFiles();
    }

    // Creates or overwrites a file in the program folder and returns its full path. The stream is
    // a temporary, so it is flushed and closed at the end of its statement and the file is
    // complete before any import opens it.
    std::string Write(const std::string& name, const std::string& text)
    {
        std::ofstream(programFolder + name, std::ios::binary) << text;
        return programFolder + name;
    }
    // Looks for the text anywhere inside a message, so a test can name the telling part of a trace
    // line without its prefix or values.
    bool HasTrace(const std::string& text) const
    {
        const auto messages = trace->Messages();
        return std::any_of(messages.begin(), messages.end(), [&](const std::string& message) {
            return message.find(text) != std::string::npos;
        });
    }

    // Optional because the capture is started in SetUp, not when the fixture object is
    // constructed.
    std::optional<TraceCapture> trace;
    std::string programFolder;
    // A fixed day, so results that depend on dates do not change with the day the tests run.
    const trv::OleDate planningDate{2024, 6, 3};
};

// ---- The locations table ------------------------------------------------------------------

// type;code;name;id;city;cp;suburb;street;nr;country;lon;lat;node;time;parking;feedback;phone;
// start;end
constexpr const char* kLocations =
    "TYPE;CODE;NAME;ID;CITY;CP;SUBURB;STREET;NR;COUNTRY;LON;LAT;NODE;TIME;PARK;FB;PHONE;S;E\n"
    "0;O'NEIL;Depot O'Neil;7;Madrid;28001;Centro;Gran Via;1;34;-3.7;40.4;N1;15;5;F1;555;08:00;"
    "14:00\n"
    "0;TWIN;First twin;;Sevilla;41001;;Feria;2;34;-5.9;37.3;;10;0;;;;\n"
    "0;TWIN;Second twin;;Cadiz;11001;;Ancha;3;34;-6.2;36.5;;10;0;;;;\n"
    "1;O'NEIL;Warehouse O'Neil;;Toledo;45001;;Real;9;34;-4.0;39.8;;20;0;;;;\n";

// Adds the table above to the program folder. O'NEIL appears once under type 0 and once under type
// 1, and TWIN appears twice under type 0, so a test can tell a different type from a real
// duplicate.
class LocationsTest : public PlacesTest
{
  protected:
    void SetUp() override
    {
        // The base goes first: it sets the folder that Write needs, and it resets the model
        // context, which would otherwise discard the scheduling date set below.
        PlacesTest::SetUp();
        Write("Locations.csv", kLocations);
        locations().SetSchedulingDate(planningDate);
    }
    CLocations& locations() { return ModelContext().locations; }
};

TEST_F(LocationsTest, CodeWithAQuoteAndTheType)
{
    // The value stands between double quotes in the filter, so a double quote inside it is
    // doubled: O"NEIL becomes "O""NEIL".
    EXPECT_EQ(CLocations::CodeFilter(0, "O\"NEIL"),
              "LOCATION_TYPE=0 AND LOCATION_CODE=\"O\"\"NEIL\"");
    TLocationData target;
    target.code = "O'NEIL";
    ASSERT_TRUE(locations().ReadLocationByCode(0, "O'NEIL", &target, LOCATION_COPY, 0, 0, nullptr));
    // Text comes back in capitals: the row says "Depot O'Neil" and the record holds "DEPOT
    // O'NEIL".
    EXPECT_EQ(target.name, "DEPOT O'NEIL");
    EXPECT_EQ(target.city, "MADRID");
    EXPECT_DOUBLE_EQ(target.coordinates.longitude, -3.7);
    // The filtered read agrees with the index.
    TLocationData filtered;
    ASSERT_TRUE(locations().ReadLocation(&filtered, CLocations::CodeFilter(1, "O'NEIL"),
                                         LOCATION_COPY, 0, 0, nullptr));
    EXPECT_EQ(filtered.city, "TOLEDO");
    // Type 2 has no rows. The code exists under types 0 and 1, but type and code are matched
    // together, so nothing is found.
    EXPECT_FALSE(
        locations().ReadLocationByCode(2, "O'NEIL", &target, LOCATION_COPY, 0, 0, nullptr));
}

// A record already looked up answers from its state alone: the table is not read again, so a
// place found or refused once costs nothing on the next completion.
TEST_F(LocationsTest, CompletionReadsTheTableOnlyForPlacesNotLookedUp)
{
    struct Case
    {
        int state;
        bool located;
        bool expected;
        const char* name;
    };
    // The code is in the table in all four cases, so an empty name after a successful completion
    // shows that nothing was copied from it. Only the last case, neither looked up nor located,
    // has to fetch the name.
    const Case cases[] = {
        {LOCATION_FOUND, false, true, ""},
        {LOCATION_NOT_FOUND, false, false, ""},
        {LOCATION_NOT_LOOKED_UP, true, true, ""},
        {LOCATION_NOT_LOOKED_UP, false, true, "DEPOT O'NEIL"},
    };
    // With the priority off, coordinates are enough to accept a record, which is what the third
    // case expects.
    UserParameters().PrioridadTrevantorSobreLocations = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << " located " << c.located);
        TLocationData record;
        record.code = "O'NEIL";
        if (c.located) {
            record.coordinates.longitude = -1.0;
            record.coordinates.latitude = 41.0;
        }
        record.SetLookupState(c.state);
        EXPECT_EQ(locations().CompleteLocation(0, record, nullptr), c.expected);
        EXPECT_EQ(record.name, c.name);
    }
}

TEST_F(LocationsTest, DuplicatedCodes)
{
    // With the choice switched off, the first row in file order wins, Sevilla before Cadiz, and
    // the duplicate is only noted in the trace.
    UserParameters().ShowDuplicatedLocations = 0;
    TLocationData first;
    EXPECT_TRUE(locations().ReadLocationByCode(0, "TWIN", &first, LOCATION_COPY, 0, 0, nullptr));
    EXPECT_EQ(first.city, "SEVILLA");
    EXPECT_TRUE(HasTrace("TENGO MAS DE UNA PARA ESE CODIGO"));

    UserParameters().ShowDuplicatedLocations = 1;
    {
        // Answers with index 1, the second candidate, hence Cadiz. The block ends this chooser's
        // life before the cancelling one below is created.
        CRecordingLocationChooser chooser(1);
        TLocationData chosen;
        EXPECT_TRUE(
            locations().ReadLocationByCode(0, "TWIN", &chosen, LOCATION_COPY, 0, 0, nullptr));
        EXPECT_EQ(chosen.city, "CADIZ");
        ASSERT_EQ(chooser.shown.size(), 1u);
        EXPECT_EQ(chooser.shown[0][1].name, "SECOND TWIN");
    }
    // An answer of -1 is a cancelled choice: the read reports failure and the caller's record
    // keeps what it had.
    CRecordingLocationChooser cancelling(-1);
    TLocationData untouched;
    untouched.city = "KEEP";
    EXPECT_FALSE(
        locations().ReadLocationByCode(0, "TWIN", &untouched, LOCATION_COPY, 0, 0, nullptr));
    EXPECT_EQ(untouched.city, "KEEP");
}

TEST_F(LocationsTest, OnlyTheSameAddressIsUpdated)
{
    UserParameters().UpdateLocationOnlyIfSameAddress = 1;
    TLocationData other;
    other.city = "Bilbao";
    // The result is true although nothing is copied. It says that the code was found, not that the
    // record was updated, so the empty name and the trace line are what show the refusal.
    EXPECT_TRUE(locations().ReadLocationByCode(0, "O'NEIL", &other, LOCATION_COPY, 0, 0, nullptr));
    EXPECT_EQ(other.name, "");
    EXPECT_TRUE(HasTrace("SON DIFERENTES NO TOCO NADA"));

    TLocationData same;
    // The address is given in small letters while the table's text is read in capitals, so the
    // match must ignore case. The name is left empty to show that the copy took place.
    same.city = "madrid";
    same.postcode = "28001";
    same.street = "gran via";
    same.streetNumber = 1;
    same.suburb = "centro";
    EXPECT_TRUE(locations().ReadLocationByCode(0, "O'NEIL", &same, LOCATION_COPY, 0, 0, nullptr));
    EXPECT_EQ(same.name, "DEPOT O'NEIL");
}

TEST_F(LocationsTest, FillOnlyAndOpeningHours)
{
    TLocationData target;
    target.name = "Our name";
    // The two flag arguments work apart: the first governs the address data, the second the
    // opening hours. With LOCATION_FILL_EMPTY the name already present stays and only the empty
    // street is filled.
    ASSERT_TRUE(locations().ReadLocationByCode(
        0, "O'NEIL", &target, LOCATION_COPY | LOCATION_FILL_EMPTY, LOCATION_COPY, 0, nullptr));
    EXPECT_EQ(target.name, "Our name");
    EXPECT_EQ(target.street, "GRAN VIA");
    // No windows and no mask: the table's hours are taken without a question.
    target.openingHours.weekDayMask = 0;
    // Must exist before the reads below, since it records every question they raise and supplies
    // the answers.
    trv::RecordingUserPrompt prompt;
    TLocationData empty;
    empty.openingHours.weekDayMask = 0;
    ASSERT_TRUE(locations().ReadLocationByCode(0, "O'NEIL", &empty, 0,
                                               LOCATION_COPY | LOCATION_ASK_FIRST, 0, nullptr));
    ASSERT_EQ(empty.openingHours.GetSize(), 1);
    // Times are minutes from midnight: 08:00 is 8 * 60 = 480.
    EXPECT_EQ(empty.openingHours[0].start, 480);
    EXPECT_TRUE(prompt.calls.empty());

    // Windows of its own: asked, and "no" keeps them.
    TLocationData own;
    own.openingHours.InsertWindow(600, 700);
    prompt.questionAnswers.push_back(trv::PromptAnswer::No);
    ASSERT_TRUE(locations().ReadLocationByCode(0, "O'NEIL", &own, 0,
                                               LOCATION_COPY | LOCATION_ASK_FIRST, 0, nullptr));
    // The same recorder served the previous read, so a total of one also confirms that the record
    // without windows raised no question.
    ASSERT_EQ(prompt.calls.size(), 1u);
    EXPECT_EQ(prompt.calls[0].key, "DoUWannaOverwriteTimes");
    // 600 is the record's own start, 10:00. Had the table's hours been taken it would be 480.
    EXPECT_EQ(own.openingHours[0].start, 600);
}

TEST_F(LocationsTest, CompletingImportedRecords)
{
    TLocationData found;
    found.code = "O'NEIL";
    // The table does hold this code. The refusal comes from the state alone, and with
    // LOCATION_FOUND the same record is accepted with its city still empty.
    found.SetLookupState(LOCATION_NOT_FOUND);
    EXPECT_FALSE(locations().CompleteLocation(0, found, nullptr));
    found.SetLookupState(LOCATION_FOUND);
    EXPECT_TRUE(locations().CompleteLocation(0, found, nullptr));
    EXPECT_EQ(found.city, "");

    // A located record is not looked up without the program's priority.
    TLocationData located;
    located.code = "O'NEIL";
    located.coordinates.longitude = 1;
    located.coordinates.latitude = 2;
    EXPECT_TRUE(locations().CompleteLocation(0, located, nullptr));
    // Accepting a record for its coordinates also marks it as found, so a later completion is
    // answered from the state.
    EXPECT_EQ(located.LookupState(), LOCATION_FOUND);
    EXPECT_EQ(located.city, "");

    TLocationData unknown;
    unknown.code = "NOWHERE";
    EXPECT_FALSE(locations().CompleteLocation(0, unknown, nullptr));
    // A failed search is remembered in the record too, so the next completion refuses it without
    // searching again.
    EXPECT_EQ(unknown.LookupState(), LOCATION_NOT_FOUND);

    TLocationData plain;
    plain.code = "O'NEIL";
    EXPECT_TRUE(locations().CompleteLocation(0, plain, nullptr));
    EXPECT_EQ(plain.city, "MADRID");
}

TEST_F(LocationsTest, UnopenableTableFindsNothing)
{
    // SetUp has just written the table, so it is removed before the first lookup. The read then
    // reports "not found" like an unknown code.
    std::remove((programFolder + "Locations.csv").c_str());
    TLocationData target;
    EXPECT_FALSE(
        locations().ReadLocationByCode(0, "O'NEIL", &target, LOCATION_COPY, 0, 0, nullptr));
}

TEST(LocationRecord, AssignmentKeepsTheLookupStateAndComparisonIgnoresCase)
{
    TLocationData source;
    source.code = "A1";
    source.city = "Madrid";
    source.coordinates.longitude = 3;
    source.SetLookupState(LOCATION_NOT_FOUND);
    TLocationData target;
    target.SetLookupState(LOCATION_FOUND);
    // Copies the place's data but not the lookup state, which belongs to the target: it stays
    // LOCATION_FOUND although the source says LOCATION_NOT_FOUND.
    target = source;
    EXPECT_EQ(target.LookupState(), LOCATION_FOUND);
    EXPECT_EQ(target.code, "A1");
    EXPECT_DOUBLE_EQ(target.coordinates.longitude, 3);

    TLocationData upper = source;
    upper.city = "MADRID";
    EXPECT_TRUE(upper.IsSameLocation(source));
    // Only letter case is forgiven. A different street number makes it another place.
    upper.streetNumber = 4;
    EXPECT_FALSE(upper.IsSameLocation(source));
}

// ---- Warehouses ---------------------------------------------------------------------------

// code;name;id;city;cp;street;country;lon;lat;node;time;parking;clean;feedback;phone;start;end;
// docks;minload;reduce;dock code;fixed hours
constexpr const char* kWareHouses =
    "mad;Madrid plant;;Madrid;28001;Sol;34;-3.7;40.4;;;5;0;;;06:00;22:00;3;0;0;D1;\n"
    "BCN;Barcelona;;Barcelona;08001;Rambla;34;2.1;41.3;;45;0;0;;;;;2;0;0;;LIST(20#,#20#,#20#,#20#,#"
    "20#,#20#,#20#,#20#,#20#,#20#,#20#,#20#,#20#,#20#,#20#,#20#,#20#,#20#,#20#,#20#,#20#,#20#,#20)"
    "\n"
    "MAD;Second Madrid;;Madrid;28001;Sol;34;0;0;;10;0;0;;;;;1;0;0;;\n"
    "VLC;Valencia;;Valencia;46001;Paz;34;-0.4;39.5;;20;0;0;;;;;1;0;0;;LIST(20#,#20#,#20#,#20#,#20#,"
    "#"
    "20#,#20#,#20#,#20#,#20#,#20#,#20#,#20#,#20#,#20#,#20#,#20#,#20#,#20#,#20#,#20#,#20#,#20#,#20)"
    "\n";

// The first field ties each row to a warehouse code and the last is the loading speed. P1 and X7
// are both Diesel, so three rows name only two different products.
constexpr const char* kProducts = "MAD;P1;Diesel;100;1.5;12.5\n"
                                  "BCN;X7;Diesel;50;1.25;8\n"
                                  "BCN;P2;Petrol;70;2;9.5\n";

TEST_F(PlacesTest, WarehousesFromThePlansFiles)
{
    // Only the path matters, and the file may be empty: the import swaps the ".ord" ending for
    // ".wrh" and ".prd-wrh" to find the files written next.
    const std::string orders = Write("plan.ord", "");
    Write("plan.wrh", kWareHouses);
    Write("plan.prd-wrh", kProducts);
    UserParameters().ControlDocks = 1;
    CWareHouses& list = ModelContext().wareHouses;
    CSmartStringArray messages;
    ASSERT_TRUE(list.GeneralImport(1, orders, planningDate, messages, false, false));
    // Four rows give three warehouses. Codes are stored in capitals, so "mad" and "MAD" are the
    // same one and the first row is kept, as the name checked below shows. The order is that of
    // the file: MAD, BCN, VLC.
    ASSERT_EQ(list.GetSize(), 3);
    // 24 fixed times: the minute tables are built.
    EXPECT_EQ(list[2]->fixedTimes.GetSize(), 24);
    EXPECT_TRUE(list[2]->HasFixedTimeTables());
    const CWareHouse& madrid = *list[0];
    EXPECT_EQ(madrid.GetCode(), "MAD");
    EXPECT_EQ(madrid.location.name, "MADRID PLANT");
    // The service time is empty in this row, so the user's LoadTime takes its place. Barcelona's
    // row gives 45 and keeps it.
    EXPECT_EQ(madrid.location.serviceMinutes, UserParameters().LoadTime);
    ASSERT_EQ(madrid.docksPerSlot.GetSize(), 1);
    EXPECT_EQ(madrid.docksPerSlot[0], 3);
    EXPECT_EQ(madrid.dockDataIndex, 0);
    const CWareHouse& barcelona = *list[1];
    EXPECT_EQ(barcelona.location.serviceMinutes, 45);
    // 23 fixed times are dropped with a trace line.
    EXPECT_EQ(barcelona.fixedTimes.GetSize(), 0);
    EXPECT_FALSE(barcelona.HasFixedTimeTables());
    EXPECT_TRUE(HasTrace("No estaban definidos todas las franjas horarias"));

    ASSERT_EQ(madrid.products.GetSize(), 1);
    ASSERT_EQ(barcelona.products.GetSize(), 2);
    // Each warehouse has its own entry, P1 or X7, but both point to the one shared Diesel product.
    // With Petrol that makes the two products counted below.
    EXPECT_EQ(madrid.products[0]->productIndex, barcelona.products[0]->productIndex);
    EXPECT_FLOAT_EQ(barcelona.GetProductSpeed(1), 9.5f);
    EXPECT_EQ(ModelContext().products.GetSize(), 2);

    // Saved and read again: the same warehouses and products, loading speeds included.
    const std::string saved = programFolder + "saved.ord";
    // Both files take the stem "saved" because the import derives their names from saved.ord,
    // which itself is never written.
    ASSERT_TRUE(list.SaveWareHouses(programFolder + "saved.wrh", planningDate));
    ASSERT_TRUE(list.SaveWareHouseProducts(programFolder + "saved.prd-wrh"));
    // A second list, so the first stays unchanged for the comparison.
    CWareHouses again;
    ASSERT_TRUE(again.GeneralImport(1, saved, planningDate, messages, false, false));
    ASSERT_EQ(again.GetSize(), 3);
    for (int i = 0; i < 3; ++i) {
        const CWareHouse& a = *list[i];
        const CWareHouse& b = *again[i];
        EXPECT_EQ(a.GetCode(), b.GetCode());
        EXPECT_EQ(a.location.name, b.location.name);
        EXPECT_EQ(a.location.serviceMinutes, b.location.serviceMinutes);
        EXPECT_EQ(a.availableDocks, b.availableDocks);
        EXPECT_EQ(a.fixedTimes.GetSize(), b.fixedTimes.GetSize());
        EXPECT_DOUBLE_EQ(a.location.coordinates.latitude, b.location.coordinates.latitude);
        EXPECT_EQ(a.location.openingHours.GetSize(), b.location.openingHours.GetSize());
        EXPECT_EQ(a.location.openingHours.firstDay, b.location.openingHours.firstDay);
        // Stops the test on a difference, because the loop below uses one index for both lists.
        ASSERT_EQ(a.products.GetSize(), b.products.GetSize());
        for (int p = 0; p < a.products.GetSize(); ++p) {
            EXPECT_EQ(a.products[p]->name, b.products[p]->name);
            // The products are already known from the first import, so reading them again must
            // lead to the same indexes and not number them anew.
            EXPECT_EQ(a.products[p]->productIndex, b.products[p]->productIndex);
            EXPECT_FLOAT_EQ(a.products[p]->stock, b.products[p]->stock);
            EXPECT_FLOAT_EQ(a.GetProductSpeed(p), b.GetProductSpeed(p));
        }
    }
}

// The internal database holds the warehouses of every company; only the running company's rows
// are imported.
TEST_F(PlacesTest, WarehousesFromTheCompanysDatabase)
{
    const std::string database = programFolder + "warehouses.db";
    // The script passes through C++, the shell and Python. The INSERT is wrapped in escaped double
    // quotes so that SQL's single quotes can stand inside it, and O''Brien is SQL's way of writing
    // O'Brien.
    const std::string create =
        "/usr/bin/python3 -c \"import sqlite3; c = sqlite3.connect('" + database +
        "'); c.execute('CREATE TABLE WAREHOUSES (WAREHOUSE_CODE VARCHAR(20), WAREHOUSE_NAME "
        "VARCHAR(40), WAREHOUSE_CITY VARCHAR(40), WAREHOUSE_CP VARCHAR(10), WAREHOUSE_STREET "
        "VARCHAR(40), WAREHOUSE_LONGITUDE DOUBLE, WAREHOUSE_LATITUDE DOUBLE, WAREHOUSE_TIME "
        "INTEGER, WAREHOUSE_AVAILABLE_DOCKS INTEGER, EMPRESA VARCHAR(20))'); "
        "c.execute(\\\"INSERT INTO WAREHOUSES VALUES ('MAD', 'Madrid plant', 'Madrid', '28001', "
        "'Sol', -3.7, 40.4, 15, 3, 'O''Brien'), ('BCN', 'Barcelona', 'Barcelona', '08001', "
        "'Rambla', 2.1, 41.3, 20, 2, 'SUR'), ('VLC', 'Valencia', 'Valencia', '46001', 'Paz', "
        "-0.4, 39.5, 25, 1, 'O''Brien')\\\"); c.commit()\"";
    // A machine that cannot build the database skips the test instead of failing it.
    if (std::system(create.c_str()) != 0)
        GTEST_SKIP() << "no python3 sqlite3 module";
    std::string definitions = ReadText(programFolder + "Data.ini");
    // 10 is the length of "[DEFAULT]" and its newline, so the heading is replaced by itself plus
    // the connection line. If the heading is absent, find returns npos and replace throws, which
    // ends the test here.
    definitions.replace(definitions.find("[DEFAULT]\n"), 10,
                        "[DEFAULT]\nCONNECTION_STRING=Driver=SQLite3;Database=" + database + "\n");
    // SQLite limits a query the way MySQL does.
    const std::string format = "[INT_WAREHOUSESDB_FORMAT]\nTYPE=SQL";
    definitions.replace(definitions.find(format), format.size(),
                        "[INT_WAREHOUSESDB_FORMAT]\nTYPE=MYSQL");
    Write("Data.ini", definitions);
    // Comes after the rewrite: values cached from the earlier Data.ini would otherwise hide the
    // new connection and type.
    trv::ClearProfileCache();
    // Without a company file the company in use is its name, not its alias.
    trv::SetCompanyName("O'Brien");
    // The name and the alias both own rows, MAD and VLC for O'Brien and BCN for SUR, so using the
    // wrong one would show in the imported list.
    trv::SetCompanyAlias("SUR");

    CWareHouses& list = ModelContext().wareHouses;
    CSmartStringArray messages;
    // Stands in for the filter dialog and must be in place before the import asks for one. It also
    // supplies the condition used in the second import.
    CRecordingFilterDialogFactory filters;
    const bool imported = list.GeneralImport(4, "", planningDate, messages, false, false);
    ASSERT_TRUE(imported) << "the SQLite ODBC driver is installed by tools/install-deps.sh";
    ASSERT_EQ(filters.created.size(), 1u);
    EXPECT_EQ(filters.created[0].first, FILTER_WAREHOUSES);
    ASSERT_EQ(list.GetSize(), 2);
    EXPECT_EQ(list[0]->GetCode(), "MAD");
    EXPECT_EQ(list[1]->GetCode(), "VLC");
    EXPECT_EQ(list[1]->location.serviceMinutes, 25);
    EXPECT_EQ(list[0]->availableDocks, 3);
    EXPECT_DOUBLE_EQ(list[1]->location.coordinates.latitude, 39.5);

    // The planner's filter joins the company's condition.
    filters.condition = "WAREHOUSE_CODE=\"VLC\"";
    // O'Brien owns MAD and VLC and the filter keeps VLC. One entry afterwards, not three, also
    // shows that a successful import replaces the list.
    ASSERT_TRUE(list.GeneralImport(4, "", planningDate, messages, false, false));
    // TearDown does not call this reset, so it is done here, ahead of the ASSERT below that could
    // leave the test early.
    trv::ResetAppGlobals();
    ASSERT_EQ(list.GetSize(), 1);
    EXPECT_EQ(list[0]->GetCode(), "VLC");
}

TEST_F(PlacesTest, ImportsThatReadNothingKeepTheList)
{
    CWareHouses& list = ModelContext().wareHouses;
    // An entry that no file contains, so finding it at the end proves the list was neither emptied
    // nor refilled.
    list.AddWareHouse()->location.code = "KEEP";
    CSmartStringArray messages;
    // No ".ord" to turn into ".wrh": nothing opens.
    EXPECT_FALSE(
        list.GeneralImport(1, programFolder + "plan.txt", planningDate, messages, false, false));
    {
        CRecordingFilterDialogFactory filters;
        // The dialog is created and shown once, then cancelled, which the import reports as a
        // failure.
        filters.cancel = true;
        EXPECT_FALSE(list.GeneralImport(3, "", planningDate, messages, false, false));
        ASSERT_EQ(filters.created.size(), 1u);
        EXPECT_EQ(filters.created[0].first, FILTER_WAREHOUSES);
        EXPECT_EQ(filters.shownCount, 1);
    }
    ASSERT_EQ(list.GetSize(), 1);
    EXPECT_EQ(list[0]->GetCode(), "KEEP");
}

TEST_F(PlacesTest, MissingCodesAreReportedToTheCaller)
{
    const std::string orders = Write("plan.ord", "");
    // The first row has an empty code and the second is complete, so the test can tell a skipped
    // row from an abandoned file.
    Write("plan.wrh", ";Without code;;Madrid;28001;Sol;34;0;0;;;;;;;;;1;0;0;;\n"
                      "VLC;Valencia;;Valencia;46001;Paz;34;0;0;;;;;;;;;1;0;0;;\n");
    CSmartStringArray messages;
    CWareHouses& list = ModelContext().wareHouses;
    trv::RecordingUserPrompt prompt;
    // False here does not mean that nothing was read: the row without a code is reported in
    // messages, while VLC is still imported.
    EXPECT_FALSE(list.GeneralImport(1, orders, planningDate, messages, false, false));
    EXPECT_GT(messages.GetSize(), 0);
    ASSERT_EQ(list.GetSize(), 1);
    EXPECT_EQ(list[0]->GetCode(), "VLC");
}

} // namespace
