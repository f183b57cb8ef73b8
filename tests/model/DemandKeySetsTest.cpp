// Orders, warehouses and locations through their key sets: widths, parameter defaults, required
// fields, and files written from entities and read back.

#include "KeySetFileTest.h"
#include "model/Locations.h"
#include "model/Orders.h"
#include "model/Resources.h"
#include "model/Trailer.h"
#include "model/WareHouses.h"
#include "params/Parameters.h"

#include <functional>
#include <limits>
#include <vector>

namespace {

// Adds no state or setup to its base. Under TEST_F each test gets a fixture object of its own, so
// fields filled by one test do not reach the next.
class DemandKeySetsTest : public KeySetFileTest
{
};

TEST_F(DemandKeySetsTest, WidthsComeFromTheirKeys)
{
    // Each row is a set of width settings, the variable to look at and the maximum it must get.
    // With no setting the limit is 500, and MAXCHARS_DEFAULT replaces that: CUSTOMER_NAME goes
    // from 500 to 7. Variables with a fixed width, such as WEBFLEETID at 20, and those at -1
    // ignore the default, and WEBFLEETID ignores a setting under its own name too.
    struct Case
    {
        const char* widths;
        int slot;
        const char* name;
        int expected;
    } cases[] = {
        // The origin warehouse's texts are measured under the older keys.
        {"ORIGIN_CODE=12\nWAREHOUSE_CODE=99\n", KEYS_ORDER, "WAREHOUSE_CODE", 12},
        {"ORIGIN_CODE=12\nWAREHOUSE_CODE=99\n", KEYS_ORDER, "WAREHOUSE_DOCK_CODE", 12},
        {"ORIGIN_CODE=12\nWAREHOUSE_CODE=99\n", KEYS_WAREHOUSE, "WAREHOUSE_DOCK_CODE", 12},
        {"WAREHOUSE_CODE=99\n", KEYS_ORDER, "WAREHOUSE_CODE", 500},
        {"CUSTOMER_NODE_CODE=15\n", KEYS_CUSTOMER, "CUSTOMER_NODE_CODE", 15},
        {"CUSTOMER_NODE_CODE=15\n", KEYS_CUSTOMER, "CUSTOMER_FEEDBACK_CODE", 15},
        {"LOCATION_PC=9\nLOCATION_CP=40\n", KEYS_LOCATION_ENTRY, "LOCATION_CP", 9},
        {"LOCATION_PC=9\nLOCATION_CP=40\n", KEYS_LOCATION, "LOCATION_CP", 9},
        {"MAXCHARS_DEFAULT=7\nWEBFLEETID=3\n", KEYS_ORDER, "WEBFLEETID", 20},
        {"MAXCHARS_DEFAULT=7\n", KEYS_ORDER, "GROUP_ORDER", -1},
        {"MAXCHARS_DEFAULT=7\n", KEYS_ORDER, "LISTA_INFOS", -1},
        {"MAXCHARS_DEFAULT=7\n", KEYS_ORDER_LINE, "PRODUCT_LOAD_GROUP", -1},
        {"MAXCHARS_DEFAULT=7\n", KEYS_CUSTOMER, "CUSTOMER_NAME", 7},
        {"", KEYS_CUSTOMER, "CUSTOMER_NAME", 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.widths) + c.name);
        // Widths are worked out while the sets are built, so each case builds again and only then
        // looks its variable up.
        Build(c.widths);
        const TVarKeyStruct* v = Variable(c.slot, c.name);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->maximum, c.expected);
    }
}

// The names shared by two key sets lead to the one built last; each set keeps its own records.
TEST_F(DemandKeySetsTest, SharedNamesLeadToTheLastSetBuilt)
{
    // Pairs a variable name with the entity kind of the key set that the name leads to. Where two
    // sets declare a name, changing their build order changes the expected kind.
    struct Case
    {
        const char* name;
        int entityKind;
    } cases[] = {
        {"WAREHOUSE_ID", ENTITY_WAREHOUSE},
        {"WAREHOUSE_PERCENT_REDUCE_CAPACITY", 14},
        {"WAREHOUSE_INODENUMBER", 14},
        {"WAREHOUSE_TO_DAY", ENTITY_ORDER},
        {"NUM_LINEAS", ENTITY_ORDER},
        {"CUSTOMER_DELIVERY_TIME_WINDOW", 15},
        {"PRODUCT_POSSIBLE_WAREHOUSES", 2},
        {"LOCATION_CLUSTER", ENTITY_LOCATION},
        {"LOCATION_TIME", -1},
        {"LOCATION_DELIVERY_TIME_WINDOW", -1},
    };
    for (const Case& c : cases) {
        const CVariablesKeys* keys = TrevantorVariables().Lookup(c.name);
        ASSERT_NE(keys, nullptr) << c.name;
        EXPECT_EQ(keys->m_nEntityKind, c.entityKind) << c.name;
    }
    // Goes through the order variables by their names and counts those that lead to the set of
    // kind 14 instead. Adding or removing a name that both sets share changes the total, so the
    // number has to be updated along with the key sets.
    int shared = 0;
    const CTrevantorVariablesKeys& orderKeys = TrevantorVariables().GetKeySet(KEYS_ORDER);
    for (int i = 0; i < orderKeys.GetSize(); ++i)
        if (TrevantorVariables().Lookup(orderKeys.GetVariable(i)->name)->m_nEntityKind == 14)
            ++shared;
    EXPECT_EQ(shared, 19);
}

TEST_F(DemandKeySetsTest, ParametersAtBuildingGiveTheDefaults)
{
    UserParameters().DeliveryProblem = 1;
    UserParameters().SchedulingTime = 1;
    // The marked texts differ from the keys themselves, so the names checked below can only come
    // from the translations.
    for (const char* key :
         {"Delivery", "Collection", "CollectionExclusiva", "CollectionSuelta", "DeliverySuelta"})
        SetTranslation(key, std::string("~") + key);
    Build("");
    UserParameters().DeliveryProblem = 0; // too late: the set keeps what it was built with

    // An imported order without a type or a maximum takes the defaults.
    COrder order;
    // The order starts with another type and maximum, so the checks show that absent fields are
    // replaced by the defaults and do not simply keep what was there.
    order.plan.kind = ORDER_DELIVERY;
    order.lines.header.maximumQuantity = 5;
    CMemoryFieldRecord record;
    record.Current()["ORDER_CODE"] = "A7";
    CTrevantorVariablesKeys& keys = TrevantorVariables().GetKeySet(KEYS_ORDER);
    ASSERT_EQ(keys.ReadFromFetch(order, record, 0, nullptr), 1);
    EXPECT_EQ(order.plan.kind, ORDER_COLLECTION);
    EXPECT_EQ(order.plan.loadUnloadSameDay, 1);
    // An order without a maximum is unlimited, which is expressed as the largest float and not as
    // zero.
    EXPECT_EQ(order.lines.header.maximumQuantity, std::numeric_limits<float>::max());

    const char* names[] = {"~Delivery", "~Collection", "~CollectionExclusiva", "~CollectionSuelta",
                           "~DeliverySuelta"};
    const int type = keys.FindVariable("ORDER_TYPE");
    // The order type is a number formatted as a translated name, so the position in the list is
    // the value: 0 gives ~Delivery and 3 gives ~CollectionSuelta. Reordering the names would
    // change what a stored number shows.
    for (int kind = 0; kind <= 4; ++kind) {
        order.plan.kind = kind;
        int numeric = 0;
        EXPECT_EQ(keys.FormatValue(type, order, numeric), names[kind]);
    }
}

// A locations record must state both times: the definition collects the missing field with its
// position and the reading goes on; the location key set itself reads only two fields.
TEST_F(DemandKeySetsTest, LocationsStateTheirTimesAndLocationsReadTwoFields)
{
    definitions = "[LOCATIONS_FORMAT]\nTYPE=ASCII\nSEPARATOR=;\n[LOCATIONS]\nLOCATION_TYPE=1\n"
                  "LOCATION_CODE=2\nLOCATION_TIME=3\nLOCATION_PARKING_TIME=4\n";
    Build("");
    // The first record is complete, the second has nothing in field 3, the time, and the third
    // nothing in field 4, the parking time.
    program.Write("Locations.csv", "0;A1;15;5\n0;B2;;5\n0;C3;20;\n");
    // The placeholders are filled when a message is made: the first text takes the field name, the
    // second the field position, the record number and the file. They must be set before the
    // reading, which is when the messages are collected.
    SetTranslation("ThisFieldIsRequired", "%s is required%s%s");
    SetTranslation("RequiredPosition", "position %d, record %d, file %s");
    CFetch fetch;
    ASSERT_TRUE(fetch.Init("LOCATIONS", "", "", FETCH_MODE_READ, program.File("Locations.csv"), "",
                           "", 1, nullptr, "", program.File("Data.ini")));
    CFetchFieldRecord record(fetch);
    std::vector<std::string> codes;
    // A MoveNext that yields no record does not end the loop, only the end of the file does, so
    // one record that cannot be used would not hide those after it.
    while (!record.IsEOF()) {
        if (!record.MoveNext())
            continue;
        CLocation entry;
        // A missing required field does not fail the read: the entity is still filled with the
        // fields that are there, so all three codes arrive.
        EXPECT_TRUE(
            TrevantorVariables().ReadEntity(ENTITY_LOCATION_ENTRY, entry, record, 0, nullptr));
        codes.push_back(entry.data.code);
    }
    EXPECT_EQ(codes, (std::vector<std::string>{"A1", "B2", "C3"}));
    // Each missing field adds two messages, first the one naming the field and then the one with
    // its place. Two gaps therefore give four, in the order of the records.
    ASSERT_EQ(fetch.m_arrRequiredMessages.GetSize(), 4);
    EXPECT_EQ(fetch.m_arrRequiredMessages[0], "LOCATION_TIME is required");
    EXPECT_NE(fetch.m_arrRequiredMessages[1].find("position 3, record 2"), std::string::npos)
        << fetch.m_arrRequiredMessages[1];
    EXPECT_EQ(fetch.m_arrRequiredMessages[2], "LOCATION_PARKING_TIME is required");
    EXPECT_NE(fetch.m_arrRequiredMessages[3].find("position 4, record 3"), std::string::npos)
        << fetch.m_arrRequiredMessages[3];

    // The texts are an x and the field's own name, so a value read into the wrong member would be
    // recognised at once.
    CMemoryFieldRecord full;
    for (const char* field : {"LOCATION_CODE", "LOCATION_NAME", "LOCATION_ID",
                              "LOCATION_FEEDBACK_CODE", "LOCATION_CITY"})
        full.Current()[field] = std::string("x") + field;
    full.Current()["LOCATION_TIME"] = "12";
    TLocationData place;
    // The record states the code, city and time as well, but this key set reads only the id and
    // the feedback code, so the others stay empty or zero.
    ASSERT_EQ(TrevantorVariables().GetKeySet(KEYS_LOCATION).ReadFromFetch(place, full, 0, nullptr),
              1);
    EXPECT_EQ(place.id, "xLOCATION_ID");
    EXPECT_EQ(place.feedbackCode, "xLOCATION_FEEDBACK_CODE");
    EXPECT_EQ(place.code, "");
    EXPECT_EQ(place.city, "");
    EXPECT_EQ(place.serviceMinutes, 0);
    // Written, every field is there.
    CMemoryFieldRecord written;
    place.code = "P9";
    place.serviceMinutes = 25;
    // Entity kind and object type go together: ENTITY_LOCATION takes the plain location data,
    // while ENTITY_LOCATION_ENTRY is used with a CLocation around it.
    ASSERT_TRUE(TrevantorVariables().WriteEntity(ENTITY_LOCATION, place, written, 0));
    EXPECT_EQ(written.Current()["LOCATION_CODE"], "P9");
    EXPECT_EQ(written.Current()["LOCATION_TIME"], "25");
}

// Written, read and written again, an order gives the same fields, but for those only written:
// the usage-6 fields are derived or informative, the usage-4 ones never leave the program.
TEST_F(DemandKeySetsTest, AnOrderFileReadBackGivesTheSameFields)
{
    CListaCondicionantes& requirements = Requirements();
    // An order's record draws on three key sets, its own, the customer's and the order line's, so
    // the definition needs the columns of all three.
    DefineColumns("ORDERS", {KEYS_ORDER, KEYS_CUSTOMER, KEYS_ORDER_LINE}, &requirements);
    Build("");
    InstallRequirements(requirements);

    COrder order;
    order.EditText(ORDER_CODE) = "A7";
    order.EditText(SERVICE_COMMENTS1) = "Ring twice";
    order.plan.priority = 3;
    order.plan.budget = 12.5f;
    order.plan.fromDay = trv::OleDate(2024, 6, 3);
    order.plan.assignedLoadingWindow = CTimeWindow(480, 600);
    order.plan.minutesToWarehouse = 45;
    order.wareHouse.Edit().location.code = "W1";
    order.wareHouse.Edit().location.openingHours.InsertWindow(360, 720);
    order.wareHouse.Edit().location.openingHours.InsertWindow(900, 1200);
    order.customer.location.code = "C1";
    order.customer.location.coordinates.longitude = -5.9;
    order.customer.location.coordinates.latitude = 37.3;
    order.customer.location.openingHours.InsertWindow(480, 840);
    order.customer.assignedWindow = CTimeWindow(500, 560);
    // The requirement values are sized to the installed list before being set by index. The order
    // that is read into needs the same sizing, done below before the round trip.
    order.requirements.Init(requirements.GetSize());
    order.requirements.SetValue(0, 1);
    order.requirements.SetValue(1, 3);
    CSmartSortNoRepeatStringArray none, trucks, drivers;
    trucks.Add("T1");
    trucks.Add("T2");
    drivers.Add("D4");
    // The third list holds the allowed resources, which is where the two trucks are looked for
    // after the read.
    order.AddOrderResourceCodes(none, none, trucks, drivers);
    order.rare.Edit().fixedFares.Add(10.5f);
    order.rare.Edit().fixedFares.Add(20.25f);
    // Two lines with different quantities, P1 with 2 and P2 with 3, so that lines swapped or
    // merged on the way would be noticed.
    for (const char* code : {"P1", "P2"}) {
        auto line = std::make_unique<COrderLine>();
        line->productCode = code;
        line->quantity = code[1] == '1' ? 2 : 3;
        line->possibleWarehouses.Add("W1");
        // The unique pointer gives the line up here, so from this call on the order's line list is
        // responsible for it.
        order.lines.Add(line.release());
    }

    COrder read;
    read.requirements.Init(requirements.GetSize());
    // Gives the text of the first write and that of the second, made from the order read back. The
    // order takes one row for each of its lines, hence two rows in both texts.
    const auto [first, second] = RoundTrip("ORDERS", ENTITY_ORDER, order, read);
    ASSERT_EQ(Lines(first).size(), 2u) << first;
    ASSERT_EQ(Lines(second).size(), 2u) << second;

    // Variables without the read flag cannot come back from a file, so their columns may differ
    // between the two texts. The names are gathered from the key sets themselves, so a new
    // variable of this sort needs no change here.
    std::set<std::string> writtenOnly;
    for (const int slot : {KEYS_ORDER, KEYS_CUSTOMER, KEYS_ORDER_LINE}) {
        const CTrevantorVariablesKeys& keys = TrevantorVariables().GetKeySet(slot);
        for (int i = 0; i < keys.GetSize(); ++i)
            if (!(keys.GetVariable(i)->usageMask & VAR_USE_READ))
                writtenOnly.insert(keys.GetVariable(i)->name);
    }
    for (int line = 0; line < 2; ++line)
        for (const std::string& column : columns["ORDERS"]) {
            if (writtenOnly.count(column))
                continue;
            EXPECT_EQ(Column("ORDERS", second, column, line), Column("ORDERS", first, column, line))
                << column << " line " << line;
        }
    // The minutes to the warehouse show the written-only case from both sides: the column holds
    // 45, but the order read back keeps 0.
    EXPECT_EQ(Column("ORDERS", first, "TIME_TO_WAREHOUSE"), "45");
    EXPECT_EQ(read.plan.minutesToWarehouse, 0);
    // The columns exist in the definition and the order has two lines, yet these fields stay blank
    // because they are not meant for output.
    for (const char* neverWritten : {"NUM_LINEAS", "PRODUCT_QUANTITIES_STRING"})
        EXPECT_EQ(Column("ORDERS", first, neverWritten), "") << neverWritten;

    // Equal texts are not enough, since a field dropped by the writer would be blank in both.
    // These checks look at the values in the order itself.
    EXPECT_EQ(read.Text(SERVICE_COMMENTS1), "Ring twice");
    EXPECT_EQ(read.wareHouse->location.code, "W1");
    EXPECT_EQ(read.wareHouse->location.openingHours.GetSize(), 2);
    EXPECT_EQ(read.customer.assignedWindow, CTimeWindow(500, 560));
    EXPECT_DOUBLE_EQ(read.customer.location.coordinates.latitude, 37.3);
    EXPECT_EQ(read.requirements.GetInt(1), 3);
    // Only a list's size is checked here; its contents are covered by the comparison of the
    // columns above.
    EXPECT_EQ(read.GetPermissionList(PERMISSION_ALLOWED_RESOURCES).GetSize(), 2);
    EXPECT_EQ(read.rare.Read().fixedFares.GetSize(), 2);
    ASSERT_EQ(read.lines.GetSize(), 2);
    EXPECT_EQ(read.lines[1]->productCode, "P2");
}

TEST_F(DemandKeySetsTest, WarehouseAndLocationFilesReadBackGiveTheSameFields)
{
    CListaCondicionantes& requirements = Requirements();
    DefineColumns("WAREHOUSES", {KEYS_WAREHOUSE}, &requirements);
    DefineColumns("PLACES", {KEYS_LOCATION_ENTRY});
    Build("");
    InstallRequirements(requirements);

    // The values include lists with more than one entry, a percentage with a fraction and a
    // requirement, because these pass through the file as text and have to be rebuilt from it.
    CWareHouse warehouse;
    warehouse.location.code = "W1";
    warehouse.location.name = "North";
    warehouse.location.coordinates.longitude = -3.7;
    warehouse.location.coordinates.latitude = 40.4;
    warehouse.location.openingHours.InsertWindow(360, 720);
    warehouse.dockCode = "D2";
    warehouse.availableDocks = 3;
    warehouse.capacityReducePercent = 12.5f;
    warehouse.fixedTimes.Add(7);
    warehouse.fixedTimes.Add(9);
    warehouse.requirements.Init(requirements.GetSize());
    warehouse.requirements.SetValue(0, 1);
    CWareHouse readWarehouse;
    // The receiving warehouse needs room for the requirements before the read, just as the one
    // being written did.
    readWarehouse.requirements.Init(requirements.GetSize());
    const auto [warehouseFirst, warehouseSecond] =
        RoundTrip("WAREHOUSES", ENTITY_WAREHOUSE, warehouse, readWarehouse);
    // The whole texts are compared, without the exceptions made for orders, so a warehouse column
    // that is written but not read would fail here if its value differs.
    EXPECT_EQ(warehouseSecond, warehouseFirst);
    EXPECT_EQ(readWarehouse.fixedTimes.GetSize(), 2);
    EXPECT_FLOAT_EQ(readWarehouse.capacityReducePercent, 12.5f);

    // The type belongs to the entry and the rest to the location data inside it; both parts have
    // to survive the round trip.
    CLocation entry;
    entry.locationType = 1;
    entry.data.code = "L1";
    entry.data.street = "Gran Via";
    entry.data.streetNumber = 12;
    entry.data.serviceMinutes = 15;
    entry.data.coordinates.longitude = -3.7;
    entry.data.coordinates.latitude = 40.4;
    entry.data.openingHours.InsertWindow(480, 1200);
    entry.data.deliveryWindow = CTimeWindow(540, 600);
    CLocation readEntry;
    const auto [entryFirst, entrySecond] =
        RoundTrip("PLACES", ENTITY_LOCATION_ENTRY, entry, readEntry);
    EXPECT_EQ(entrySecond, entryFirst);
    EXPECT_EQ(readEntry.locationType, 1);
    EXPECT_EQ(readEntry.data.deliveryWindow, CTimeWindow(540, 600));
}

// Fields a definition has no line for read as fields left empty: the same entities come out of
// a definition of a few fields and of one with every field, the others empty, also over
// entities that held other values (permission lists included) before the read.
TEST_F(DemandKeySetsTest, FieldsADefinitionLacksReadAsEmptyOnes)
{
    // Describes one comparison: the name of the full definition, the key sets that supply its
    // columns, and the few fields with their values. The values in a row stand in the order of the
    // fields, and an order needs one row for each product.
    struct Case
    {
        const char* definition;
        std::initializer_list<int> slots;
        const char* settings; // of the few fields' definition
        std::vector<std::string> fields;
        std::vector<std::vector<std::string>> rows;
    };
    const Case cases[] = {
        {"ORDERS",
         {KEYS_ORDER, KEYS_CUSTOMER, KEYS_ORDER_LINE},
         "KEY=ORDER_CODE\nLISTS_IN_SAMELINE=CUSTOMER_START_TIME,CUSTOMER_END_TIME\n",
         {"ORDER_CODE", "CUSTOMER_CODE", "PRODUCT_CODE", "PRODUCT_QUANTITY", "CUSTOMER_START_TIME",
          "CUSTOMER_END_TIME"},
         {{"A7", "C1", "P1", "2", "08:00", "14:00"}, {"A7", "C1", "P2", "3", "08:00", "14:00"}}},
        {"TRUCKS", {KEYS_TRUCK}, "", {"TRUCK_PLATE", "TRUCK_BASE_CODE"}, {{"1234ABC", "B1"}}},
        {"TRAILERS", {KEYS_TRAILER}, "", {"TRAILER_PLATE", "TRAILER_CAPACITY"}, {{"R1", "20000"}}},
    };
    for (const Case& c : cases) {
        // Defines the full columns and then adds a second definition with the suffix _FEW. Its
        // fields are numbered from 1 in list order, so the trucks get TRUCK_PLATE=1 and
        // TRUCK_BASE_CODE=2.
        DefineColumns(c.definition, c.slots);
        std::string few = std::string("[") + c.definition +
                          "_FEW_FORMAT]\nTYPE=ASCII\nSEPARATOR=;\n" + c.settings + "[" +
                          c.definition + "_FEW]\n";
        for (size_t i = 0; i < c.fields.size(); ++i)
            few += c.fields[i] + "=" + std::to_string(i + 1) + "\n";
        definitions += few;
    }
    // One build serves all the cases, so it comes after the last definition has been added.
    Build("");

    // An ASSERT inside a lambda leaves only the lambda, so after a failure here the caller carries
    // on with the entity as it is. The input file is overwritten by each call.
    auto read = [&](const std::string& definition, const std::string& text, auto& entity,
                    int kind) {
        program.Write("in.txt", text);
        CFetchRecordSource source(program.File("Data.ini"), program.File("in.txt"));
        std::unique_ptr<CFieldRecord> input = source.Open(definition, {});
        ASSERT_NE(input, nullptr) << definition;
        ASSERT_TRUE(input->MoveNext()) << definition;
        EXPECT_TRUE(TrevantorVariables().ReadEntity(kind, entity, *input, 0, nullptr));
    };
    // Feeds the same values through both definitions, each into its own entity, and expects the
    // two entities to be written alike.
    auto compare = [&](const Case& c, auto& few, auto& all, int kind) {
        SCOPED_TRACE(c.definition);
        const std::vector<std::string>& names = columns[c.definition];
        std::string fewText;
        std::string allText;
        for (const std::vector<std::string>& row : c.rows) {
            for (size_t i = 0; i < row.size(); ++i)
                fewText += (i ? ";" : "") + row[i];
            // Lays a row out over the full columns: a column among the few fields takes its value
            // from the matching position, and the others are left empty. A truck row thus has
            // 1234ABC and B1 in their columns and only separators around them.
            for (size_t i = 0; i < names.size(); ++i) {
                const auto at = std::find(c.fields.begin(), c.fields.end(), names[i]);
                allText +=
                    (i ? ";" : "") +
                    (at == c.fields.end() ? "" : row[static_cast<size_t>(at - c.fields.begin())]);
            }
            fewText += "\n";
            allText += "\n";
        }
        read(std::string(c.definition) + "_FEW", fewText, few, kind);
        read(c.definition, allText, all, kind);
        const auto write = [&](auto& entity, const char* file) {
            return Write(c.definition, file, [&](CFieldRecord& record) {
                return TrevantorVariables().WriteEntity(kind, entity, record, 0);
            });
        };
        // Both entities are written with the full definition. Writing with the short one would
        // hide a difference in a field that it does not list.
        EXPECT_EQ(write(few, "few.txt"), write(all, "all.txt"));
    };
    // The first two of each kind start out new, and the last two are filled with old values before
    // the read.
    COrder orders[4];
    CTruck trucks[4];
    compare(cases[0], orders[0], orders[1], ENTITY_ORDER);
    compare(cases[1], trucks[0], trucks[1], ENTITY_TRUCK);

    CSmartSortNoRepeatStringArray allowed;
    allowed.AddSorted("T1");
    // The references make the loop work on the array's own orders; a plain list would hold copies
    // and leave the originals untouched.
    for (COrder& used : {std::ref(orders[2]), std::ref(orders[3])}) {
        // None of these values appears in the input rows. A field that the short definition left
        // at its old value, such as the colour red, would differ from the one emptied through the
        // full definition.
        used.plan.priority = 9;
        used.EditText(SERVICE_COLOR) = "red";
        used.customer.location.name = "Old name";
        used.rare.Edit().fixedFares.Add(1.5f);
        used.AddOrderResourceCodes({}, {}, allowed, {});
    }
    compare(cases[0], orders[2], orders[3], ENTITY_ORDER);
    // The bases of a truck are checked the same way. The input gives only the base code, so the
    // old city beside it has to be cleared as well as the name of the end base.
    for (CTruck& used : {std::ref(trucks[2]), std::ref(trucks[3])}) {
        used.base.city = "Old city";
        used.endBase.name = "Old end";
    }
    compare(cases[1], trucks[2], trucks[3], ENTITY_TRUCK);
    CTrailer trailers[2];
    for (CTrailer& used : trailers)
        used.base.city = "Old city";
    // Trailers are compared only in the reused state, with an old base city that neither input row
    // states.
    compare(cases[2], trailers[0], trailers[1], ENTITY_TRAILER);
}
} // namespace
