// Orders, lines and customers moving through the catalogue and the data exchange engine: the key
// sets the model registers, an order's export and read-back, calculated fields, and the
// additives companion file.

#include "CatalogueModelTest.h"
#include "KLV/Fetch.h"
#include "TempFolder.h"
#include "TestPaths.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/OrdersNavigation.h"
#include "model/VariableBuilders.h"
#include "params/FetchFieldRecord.h"
#include "params/Parameters.h"
#include "params/TrevantorVariables.h"
#include "platform/Profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

// Each name under [ORDERS] gives the column its variable has in a semicolon-separated record, and
// KEY ties records with the same order code together. [DOUBLED] is computed, not read from a file:
// one result belongs to the line and the other to the order, and both add the line's quantity.
constexpr const char* kExchangeDefinitions = R"([BOOL]
DEFAULT=1,0
[TIME]
DEFAULT=HH:MM
[DATE]
DEFAULT=DD/MM/YYYY
[DEFAULT]
DECIMAL_SEP=.
[ORDERS_FORMAT]
LISTS_IN_SAMELINE=WAREHOUSE_START_TIME,WAREHOUSE_END_TIME
TYPE=ASCII
SEPARATOR=;
KEY=ORDER_CODE
[ORDERS]
ORDER_CODE=1
CUSTOMER_CODE=2
PRODUCT_CODE=3
PRODUCT_QUANTITY=4
WAREHOUSE_START_TIME=5
WAREHOUSE_END_TIME=6
ORDER_PRIORITY=7
[DOUBLED_FORMAT]
TYPE=FETCH_CALCULATED
[DOUBLED]
PRODUCT_VOLUME=SUMFLOAT(PRODUCT_QUANTITY,PRODUCT_QUANTITY)
EXTRA_QUANTITY=SUMFLOAT(ORDER_BUDGET,PRODUCT_QUANTITY)
)";

// Fixture that writes orders through the exchange definitions into a temporary folder and returns
// the file's bytes, so tests can compare records as text or open the file again. Its orders are
// owned by the test and are not added to the model context.
class OrderExchangeTest : public CatalogueModelTest
{
  protected:
    void SetUp() override
    {
        // The override replaces the base SetUp, so the base version has to be called here.
        CatalogueModelTest::SetUp();
        definitions = folder.Write("Orders.ini", kExchangeDefinitions);
    }

    // Makes one line per quantity, with product codes counting from P1: {2, 3} gives P1 with 2 and
    // P2 with 3.
    static std::unique_ptr<COrder> Order(const char* code, std::initializer_list<float> quantities)
    {
        auto order = std::make_unique<COrder>();
        order->EditText(ORDER_CODE) = code;
        order->customer.location.code = "C1";
        int product = 0;
        for (float quantity : quantities) {
            auto line = std::make_unique<COrderLine>();
            line->productCode = "P" + std::to_string(++product);
            line->quantity = quantity;
            // The order's list takes ownership, so the unique_ptr has to let go of the line.
            order->lines.Add(line.release());
        }
        return order;
    }

    // The record the order's export writes, by the export that may fold its window or by the one
    // that only reads it.
    std::string Export(COrder& order, bool withLines)
    {
        return Write([&](CFieldRecord& record) { return order.ExportToFetch(record, withLines); });
    }
    std::string ExportCopy(const COrder& order, bool withLines)
    {
        return Write(
            [&](CFieldRecord& record) { return order.ExportCopyToFetch(record, withLines); });
    }
    // Both exports run through here, so a difference in the text can only come from the exporter.
    // The file has the same name each time and is left in place for tests that read it back.
    template <class Exporter> std::string Write(Exporter&& exporter)
    {
        const std::string file = folder.File("orders.txt");
        CFetchRecordSource source(definitions, file);
        {
            // The record lives in an inner scope so that it is destroyed, and its output finished,
            // before the file is read.
            std::unique_ptr<CFieldRecord> output =
                source.Open("ORDERS", {.mode = TFieldRecordMode::write});
            EXPECT_NE(output, nullptr);
            // A fatal assertion cannot be used in a function that returns a value, so a missing
            // record is reported above and ends here with an empty text.
            if (!output)
                return {};
            output->ClearRecord();
            EXPECT_TRUE(exporter(*output));
            // Writes the record the exporter has left filled. Without lines it is the one record
            // of the order; with lines it is the last one.
            EXPECT_TRUE(output->WriteRecord());
        }
        return trv::test::ReadFileBytes(file);
    }

    trv::test::TempFolder folder{"trv_order_exchange"};
    std::string definitions;
};

TEST_F(OrderExchangeTest, NamesLeadToTheirKeySets)
{
    CTrevantorVariables& catalogue = TrevantorVariables();
    struct Case
    {
        const char* name;
        int entityKind;
    } cases[] = {
        {"ORDER_CODE", ENTITY_ORDER},
        {"ALLOWED_AND_NON_RESOURCES", ENTITY_ORDER},
        {"ORDER_TYPE", ENTITY_ORDER},
        {"WEBFLEETID", ENTITY_ORDER},
        // The warehouse key set, built last, takes the origin-warehouse names it shares.
        {"WAREHOUSE_CODE", ENTITY_WAREHOUSE},
        {"WAREHOUSE_TIMETABLE", ENTITY_WAREHOUSE},
        {"WAREHOUSE_FROM_DAY", ENTITY_ORDER},
        {"LISTA_PAX_DOCKS", ENTITY_ORDER},
        {"PRODUCT_CODE", ENTITY_ORDER_LINE},
        {"PRODUCT_LOAD_GROUP", ENTITY_ORDER_LINE},
        {"CUSTOMER_CODE", ENTITY_CUSTOMER},
        {"ASSIGNED_CUSTOMER_TIME_WINDOW", ENTITY_CUSTOMER},
    };
    for (const Case& c : cases) {
        const CVariablesKeys* keys = catalogue.Lookup(c.name);
        // Stops here for an unknown name, as the next line reads through the pointer.
        ASSERT_NE(keys, nullptr) << c.name;
        EXPECT_EQ(keys->m_nEntityKind, c.entityKind) << c.name;
    }
    // Every row of the three tables is registered, each with storage of its kind.
    EXPECT_EQ(catalogue.GetKeySet(KEYS_ORDER).GetSize(), 133);
    // These counts have to be changed together with the tables: a row added or dropped there fails
    // here.
    EXPECT_EQ(catalogue.GetKeySet(KEYS_ORDER_LINE).GetSize(), 36);
    EXPECT_EQ(catalogue.GetKeySet(KEYS_CUSTOMER).GetSize(), 20);

    const CTrevantorVariablesKeys& orderKeys = catalogue.GetKeySet(KEYS_ORDER);
    auto variable = [&](const CTrevantorVariablesKeys& keys, const char* name) {
        return keys.GetVariable(keys.FindVariable(name));
    };
    EXPECT_EQ(variable(orderKeys, "WEBFLEETID")->maximum, 20);
    EXPECT_EQ(variable(orderKeys, "GROUP_ORDER")->maximum, -1);
    EXPECT_EQ(variable(orderKeys, "WAREHOUSE_DOCK_CODE")->maximum, 500);
    const CTrevantorVariablesKeys& customerKeys = catalogue.GetKeySet(KEYS_CUSTOMER);
    EXPECT_EQ(variable(customerKeys, "CUSTOMER_ID")->usageMask, 3);
    // 19 is 16 + 2 + 1, so the code carries the two bits of CUSTOMER_ID and one more.
    EXPECT_EQ(variable(customerKeys, "CUSTOMER_CODE")->usageMask, 19);
}

TEST_F(OrderExchangeTest, DefaultsFollowTheParametersAtInitialisation)
{
    UserParameters().DeliveryProblem = 1;
    UserParameters().TiempoMaximoReparto = 300;
    // The defaults are taken from the parameters while the key sets are built, so the catalogue is
    // built again after the parameters have changed.
    ResetTrevantorVariables();
    InstallVariableBuilders(TrevantorVariables());
    TrevantorVariables().Init();
    const CTrevantorVariablesKeys& keys = TrevantorVariables().GetKeySet(KEYS_ORDER);
    auto defaultOf = [&](const char* name) {
        // The default is a variant, and std::get throws if it holds another type, so this also
        // checks that these variables are 32-bit integers.
        return std::get<int32_t>(keys.GetVariable(keys.FindVariable(name))->defaultValue);
    };
    EXPECT_EQ(defaultOf("ORDER_TYPE"), ORDER_COLLECTION);
    EXPECT_EQ(defaultOf("MAX_TIME_FIRST_LAST"), 300);
    // The same number that CalculateFields puts in place of a customer limit of 0.
    EXPECT_EQ(defaultOf("MAX_CLIENTS"), 2147483647);
}

TEST_F(OrderExchangeTest, WithLinesEveryLineIsARecordWithoutOnlyTheOrder)
{
    std::unique_ptr<COrder> order = Order("A7", {2, 3});
    const std::string withLines = Export(*order, true);
    EXPECT_EQ(std::count(withLines.begin(), withLines.end(), '\n'), 2) << withLines;
    // The columns follow the definitions: order, customer, product, quantity. Order and customer
    // are repeated in each record.
    EXPECT_NE(withLines.find("A7;C1;P1;2"), std::string::npos) << withLines;
    EXPECT_NE(withLines.find("A7;C1;P2;3"), std::string::npos) << withLines;
    // The export also sums the lines into the header, 2 + 3 = 5.
    EXPECT_FLOAT_EQ(order->lines.header.totalQuantity, 5);

    const std::string alone = Export(*order, false);
    EXPECT_EQ(std::count(alone.begin(), alone.end(), '\n'), 1) << alone;
    EXPECT_EQ(alone.find("P1"), std::string::npos) << alone;

    // The records read back give the order with both lines.
    Export(*order, true);
    CFetchRecordSource source(definitions, folder.File("orders.txt"));
    std::unique_ptr<CFieldRecord> input = source.Open("ORDERS", {});
    ASSERT_NE(input, nullptr);
    // A newly opened source stands before its first record, so it has to be moved before anything
    // is read.
    ASSERT_TRUE(input->MoveNext());
    COrder read;
    // Both records have the key A7, so one read gathers them into a single order with two lines.
    ASSERT_TRUE(TrevantorVariables().ReadEntity(ENTITY_ORDER, read, *input, 0, nullptr));
    EXPECT_EQ(read.Text(ORDER_CODE), "A7");
    EXPECT_EQ(read.customer.location.code, "C1");
    ASSERT_EQ(read.lines.GetSize(), 2);
    // The sum is compared, so the order in which the lines come back does not matter.
    EXPECT_FLOAT_EQ(read.lines[0]->quantity + read.lines[1]->quantity, 5);
}

// A read writes every text and list the catalogue knows: the order keeps only those given.
TEST_F(OrderExchangeTest, AReadOrderHoldsOnlyTheTextsAndListsItWasGiven)
{
    std::unique_ptr<COrder> order = Order("A7", {2});
    Export(*order, true);
    CFetchRecordSource source(definitions, folder.File("orders.txt"));
    std::unique_ptr<CFieldRecord> input = source.Open("ORDERS", {});
    ASSERT_NE(input, nullptr);
    ASSERT_TRUE(input->MoveNext());
    COrder read;
    ASSERT_TRUE(read.ReadRecord(*input));
    EXPECT_EQ(read.Text(ORDER_CODE), "A7");
    // The one text held is the order code. The customer code is read as well, but it is stored
    // with the customer's location.
    EXPECT_EQ(read.texts.HeldCount(), 1);
    EXPECT_FALSE(read.rare.Any());
}

TEST_F(OrderExchangeTest, LoadingWindowIsWrittenUnfoldedAndFoldedAfterwards)
{
    std::unique_ptr<COrder> order = Order("A7", {2});
    order->lines[0]->minutesAtWarehouse = 30;
    order->plan.windowIsArrivalAndLeave = 1;
    // 480 to 600 is written as 08:00 to 10:00.
    order->wareHouse.Edit().location.openingHours.InsertWindow(480, 600);

    // Not folded before: written as it is, folded after.
    EXPECT_NE(Export(*order, true).find(";08:00;10:00;"), std::string::npos);
    // The end has taken in the line's 30 minutes, 600 + 30 = 630, and the header's minutes are set
    // to 0 because the window now holds them.
    EXPECT_EQ(order->wareHouse->location.openingHours[0].end, 630);
    EXPECT_EQ(order->plan.loadingWindowAdjusted, 1);
    EXPECT_EQ(order->lines.header.minutesAtWarehouse, 0);

    // Folded before: the loading minutes are taken out for the export and the fold stays.
    EXPECT_NE(Export(*order, true).find(";08:00;10:00;"), std::string::npos);
    EXPECT_EQ(order->wareHouse->location.openingHours[0].end, 630);
    EXPECT_EQ(order->plan.loadingWindowAdjusted, 1);

    // Without the flag nothing is folded.
    std::unique_ptr<COrder> plain = Order("B1", {2});
    plain->lines[0]->minutesAtWarehouse = 30;
    plain->wareHouse.Edit().location.openingHours.InsertWindow(480, 600);
    Export(*plain, true);
    EXPECT_EQ(plain->wareHouse->location.openingHours[0].end, 600);
    EXPECT_EQ(plain->plan.loadingWindowAdjusted, 0);
}

// An output beside the running search writes the same record and leaves the order as it was,
// its window folded or not, its line totals stale or not.
TEST_F(OrderExchangeTest, TheCopyExportWritesTheSameRecordAndLeavesTheOrder)
{
    // Runs once with the window still as entered and once after an export has folded it, since the
    // copy has to write 10:00 from either state.
    for (const bool folded : {false, true}) {
        std::unique_ptr<COrder> order = Order("A7", {2, 3});
        order->lines[0]->minutesAtWarehouse = 30;
        order->plan.windowIsArrivalAndLeave = 1;
        order->wareHouse.Edit().location.openingHours.InsertWindow(480, 600);
        if (folded)
            Export(*order, false);
        order->lines.header.totalQuantity = 1; // stale: the export sums the lines again
        // The state is noted before the copy export, to be compared after it.
        const int end = order->wareHouse.Edit().location.openingHours[0].end;
        const int minutesAtWarehouse = order->lines.header.minutesAtWarehouse;

        const std::string copied = ExportCopy(*order, false);
        EXPECT_EQ(order->wareHouse->location.openingHours[0].end, end) << folded;
        EXPECT_EQ(order->plan.loadingWindowAdjusted, folded ? 1 : 0);
        EXPECT_EQ(order->lines.header.minutesAtWarehouse, minutesAtWarehouse) << folded;
        // The true sum is 5; the stale 1 has to survive, because the copy export may not refresh
        // the order's header.
        EXPECT_FLOAT_EQ(order->lines.header.totalQuantity, 1) << folded;
        EXPECT_NE(copied.find(";08:00;10:00;"), std::string::npos) << copied;
        // The ordinary export comes last because it changes the order: it folds the window and
        // sums the lines.
        EXPECT_EQ(copied, Export(*order, false)) << folded;
    }
}

TEST_F(OrderExchangeTest, CalculatedFieldsChangeTheLineAndTheOrder)
{
    std::unique_ptr<COrder> order = Order("A7", {2.5f, 4});
    // Traced through the definitions, the first line's volume is 2.5 + 2.5 = 5 and the order's
    // extra quantity is 1 + 2.5 = 3.5.
    order->plan.budget = 1;
    COrderLine& line = *order->lines[0];
    CFetch fetch;
    ASSERT_TRUE(
        fetch.Init("DOUBLED", "", "", FETCH_MODE_READ, "", "", "", 1, nullptr, "", definitions));
    // The order is passed along because one input, the budget, and one result, the extra quantity,
    // belong to it and not to the line.
    ASSERT_TRUE(line.ApplyCalculatedFields(fetch, *order));
    EXPECT_FLOAT_EQ(line.volume, 5);
    EXPECT_FLOAT_EQ(order->plan.extraQuantity, 3.5f);
    // Only the named fields are read back: the other line and the code stay.
    EXPECT_FLOAT_EQ(order->lines[1]->volume, 0);
    EXPECT_EQ(order->Text(ORDER_CODE), "A7");
    EXPECT_EQ(order->lines.GetSize(), 2);
}

// The additives of a plan's ".add" file, through the program's own definitions.
TEST_F(OrderExchangeTest, AdditivesComeFromTheAddFileBesideTheOrders)
{
    UserParameters().Tanks = 1;
    // This path is only used to find the companion file; no ".ord" file is written. Just the last
    // extension is exchanged, so "day.1.ord" leads to "day.1.add".
    const std::string ordFile = folder.File("day.1.ord");
    // The first column is the order, the second the group, the third the product name, and the
    // last two are the condition and its result. The second row has no product name and still
    // counts for A7; the last has no order and serves the whole group.
    folder.Write("day.1.add", "A7;0;O'NEIL 98;1;0;3;4\n"
                              "A7;0;;1;0;5;6\n"
                              "B1;0;O'NEIL 98;1;0;7;8\n"
                              ";GASOLINES;;1;0;9;1\n");
    // Takes the layout of the additives from the program's Data.ini, not from the small
    // definitions above.
    CFetchRecordSource source(trv::test::ProgramDir() + "/Data.ini");
    std::unique_ptr<COrder> order = Order("A7", {1});
    COrderLine& line = *order->lines[0];
    line.productName = "O'NEIL 98";
    line.lastTripGroup = "GASOLINES";
    order->LoadAdditives(source, 1, ordFile);
    // The two A7 rows give the conditions 3 and 5 with the results 4 and 6. The group row is not
    // added, although the line belongs to GASOLINES, because the order has rows of its own.
    ASSERT_EQ(line.additiveConditions.GetSize(), 2);
    EXPECT_EQ(line.additiveConditions[0], 3);
    EXPECT_EQ(line.additiveResults[1], 6);

    // An order without its own rows falls back to its line's group.
    std::unique_ptr<COrder> other = Order("Z9", {1});
    other->lines[0]->productName = "DIESEL";
    other->lines[0]->lastTripGroup = "GASOLINES";
    // No row names Z9, so the group's row is used and gives the condition 9.
    other->LoadAdditives(source, 1, ordFile);
    ASSERT_EQ(other->lines[0]->additiveConditions.GetSize(), 1);
    EXPECT_EQ(other->lines[0]->additiveConditions[0], 9);

    // Written to a new ".add" and read back, the additives are the same.
    const std::string copyFile = folder.File("copy.ord");
    {
        // The explicit file name replaces the one in the definitions. The inner scope ends the
        // output before the new file is loaded.
        std::unique_ptr<CFieldRecord> output = source.Open(
            "INT_ADDITIVES", {.mode = TFieldRecordMode::write, .file = folder.File("copy.add")});
        ASSERT_NE(output, nullptr);
        order->ExportAdditives(*output);
    }
    // This line has no group, so its additives can come only from the rows written for A7.
    std::unique_ptr<COrder> again = Order("A7", {1});
    again->lines[0]->productName = "O'NEIL 98";
    again->LoadAdditives(source, 1, copyFile);
    ASSERT_EQ(again->lines[0]->additiveConditions.GetSize(), 2);
    EXPECT_EQ(again->lines[0]->additiveConditions[1], 5);
    EXPECT_EQ(again->lines[0]->additiveResults[0], 4);
}

} // namespace
