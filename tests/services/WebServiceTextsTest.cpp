// The web service's table and entity texts over a hand-made plan and column sets written for each
// test: members, escaping, colours, widths, the published plan's trips and balanced objects.

#include "services/WebServiceTexts.h"

#include "../views/InfoFixturePlan.h"
#include "MemoryFieldRecord.h"
#include "TempFolder.h"
#include "document/GridRows.h"
#include "document/PlanDecoding.h"
#include "document/PlanSnapshot.h"
#include "model/Condicionantes.h"
#include "model/FleetNavigation.h"
#include "model/ModelContext.h"
#include "model/OrderLine.h"
#include "model/Orders.h"
#include "model/VariableBuilders.h"
#include "params/ParameterFiles.h"
#include "params/Parameters.h"
#include "params/StateColors.h"
#include "params/TrevantorVariables.h"
#include "platform/Profile.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// A lenient reader of the texts' grammar (unquoted names, trailing commas): the values by member
// name, in order, and whether every bracket closed where it should.
struct TReadText
{
    // Turns false at a closer that does not match the last opener, or when an opener is still
    // waiting at the end of the text.
    bool balanced = true;
    // A list and not a map, because each row repeats the same names and the tests ask for the n-th
    // one. Only quoted values land here; a number such as the 2 of "ID":2 leaves no entry.
    std::vector<std::pair<std::string, std::string>> members;
    // Counts opening braces at every depth, so a text of the form data:[{..},{..}] gives 2.
    int objects = 0;

    std::string Value(const std::string& name, int occurrence = 0) const
    {
        for (const auto& [key, value] : members)
            if (key == name && occurrence-- == 0)
                return value;
        return "<none>";
    }
    int Count(const std::string& name) const
    {
        int count = 0;
        for (const auto& member : members)
            count += member.first == name ? 1 : 0;
        return count;
    }
};

// One pass over the text with a stack of open brackets. A string followed by a colon becomes the
// current name, and any other string is stored as a value under that name. Digits, commas and
// colons fall through unread, which is what makes trailing commas acceptable.
TReadText ReadText(const std::string& text)
{
    TReadText read;
    std::vector<char> open;
    std::string name;
    size_t i = 0;
    // Shares i with the main loop: it is entered with i on the opening quote and leaves it on the
    // closing one, so the loop's own ++i steps past the string.
    auto readQuoted = [&]() {
        std::string out;
        for (++i; i < text.size() && text[i] != '"'; ++i) {
            if (text[i] != '\\') {
                out += text[i];
                continue;
            }
            // Taking the character after the backslash here keeps an escaped quote from ending the
            // string.
            const char c = text[++i];
            if (c == 'u') {
                out += static_cast<char>(std::stoi(text.substr(i + 1, 4), nullptr, 16));
                i += 4;
                continue;
            }
            // Any escape without a case of its own stands for the character itself, which covers
            // \" and \\.
            out += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
        }
        return out;
    };
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '{' || c == '[') {
            open.push_back(c);
            read.objects += c == '{' ? 1 : 0;
        } else if (c == '}' || c == ']') {
            // A wrong closer leaves the stack as it is: in "{]" the brace stays open and the text
            // is already marked as unbalanced.
            if (open.empty() || open.back() != (c == '}' ? '{' : '['))
                read.balanced = false;
            else
                open.pop_back();
        } else if (c == '"') {
            const std::string quoted = readQuoted();
            // i is on the closing quote here, so the next character decides between name and
            // value. The strings of an array would share the last name read.
            if (i + 1 < text.size() && text[i + 1] == ':')
                name = quoted;
            else
                read.members.emplace_back(name, quoted);
        } else if (std::isalpha(static_cast<unsigned char>(c))) {
            // An unquoted name, like the data of data:[], runs up to the next colon. i is left on
            // that colon, which the loop then skips.
            const size_t end = text.find(':', i);
            name = text.substr(i, end - i);
            i = end;
        }
    }
    read.balanced = read.balanced && open.empty();
    return read;
}

// Rows set by hand. The two lists run in parallel, so a test must add a colour for each row it
// adds: GetRowBackColor indexes the second list with the row number of the first.
class FakeGridRows : public GridRows
{
  public:
    int GetRowCount() const override { return static_cast<int>(rows.size()); }
    TEntityRef GetRowEntity(int row) const override { return rows[static_cast<size_t>(row)]; }
    ColorRef GetRowBackColor(int row) const override { return colours[static_cast<size_t>(row)]; }

    std::vector<TEntityRef> rows;
    std::vector<ColorRef> colours;
};

// Three requirement definitions and one of each additional information; the plan of the info
// panel's tests (three pairs, five orders, pair 0 serving orders 0 and 1).
class WebServiceTextsTest : public ::testing::Test
{
  protected:
    // Leaves the model and the definition lists filled but no catalogue started; each test does
    // that through Start with its own layouts.
    void SetUp() override
    {
        ResetTrevantorVariables();
        plan = std::make_unique<CInfoFixturePlan>();
        CMemoryRecordSource source;
        // The order matters: index [0] in a layout means FRIDGE, [1] AXLES and [2] ADR.
        for (const char* name : {"FRIDGE", "AXLES", "ADR"})
            source.tables["REQUIREMENTS"].push_back({{"REQ_NAME", name}, {"REQ_TYPE", "BOOL"}});
        source.tables["ADDITIONAL_ORDERS_INFO"] = {{{"REQ_NAME", "REMARK"}}};
        source.tables["ADDITIONAL_RESOURCES_INFO"] = {{{"REQ_NAME", "DEPOT"}}};
        ModelContext().requirementDefinitions.LoadDefinitions(source, true, nullptr, false);
        orderInfo.LoadDefinitions(source, true, nullptr, false);
        resourceInfo.LoadDefinitions(source, true, nullptr, false);
        // Only the path is set here. The file itself is written by Start.
        ColumnsFilePath = folder.File("Columns.ini");
    }
    // Puts back the global state that SetUp and Start changed. The reset runs while orderInfo,
    // resourceInfo and navigation still exist, because Start gave their addresses to the catalogue
    // and the members are destroyed only after TearDown.
    void TearDown() override
    {
        plan.reset();
        ColumnsFilePath.clear();
        ResetTrevantorVariables();
        trv::ClearProfileCache();
    }

    // The catalogue started over these layouts ("dialog=names", "dialog_BOOLS=...").
    void Start(const std::map<int, std::pair<std::string, std::string>>& layouts)
    {
        std::string file = "[Customizable dialogs]\n";
        for (const auto& [dialog, layout] : layouts) {
            const std::string d = std::to_string(dialog);
            // One more than the commas: "ORDER_CODE,PRODUCT_NAME" has 2 names and so gets the
            // widths "-1,-1".
            const size_t count = std::count(layout.first.begin(), layout.first.end(), ',') + 1;
            std::string widths;
            for (size_t k = 0; k < count; ++k)
                widths += k ? ",-1" : "-1";
            // Each dialog takes four keys; dialog 0 has 0, 0_BOOLS, 0_WIDTHS and 0_DEFAULT. The
            // BOOLS list says column by column whether it is shown (T) or hidden (F).
            file += d + "=" + layout.first + "\n" + d + "_BOOLS=" + layout.second + "\n" + d +
                    "_WIDTHS=" + widths + "\n" + d + "_DEFAULT=NO\n";
        }
        folder.Write("Columns.ini", file);
        // The cache is dropped after the write, so that the layouts are read from the new file and
        // not from an earlier one.
        trv::ClearProfileCache();
        ResetTrevantorVariables();
        CTrevantorVariables& catalogue = TrevantorVariables();
        // Every key set gets its definition lists before the builders are installed and Init runs.
        // The lists are passed by address, so they must live as long as the catalogue uses them.
        for (int slot = 0; slot < KEYS_BUILT_COUNT; ++slot) {
            CTrevantorVariablesKeys& keys = catalogue.GetKeySet(slot);
            keys.SetDefinitionList(VAR_REQUIREMENTS, &ModelContext().requirementDefinitions);
            keys.SetDefinitionList(VAR_ORDER_INFO, &orderInfo);
            keys.SetDefinitionList(VAR_RESOURCE_INFO, &resourceInfo);
        }
        InstallVariableBuilders(catalogue);
        catalogue.Init();
        catalogue.SetEntityNavigation(&navigation);
        // The dialogs come last, once the catalogue has its definitions, builders and navigation.
        // An empty map loads none.
        for (const auto& layout : layouts) {
            int count = 0;
            catalogue.LoadDialogColumns(layout.first, count, false);
        }
    }

    // A reference to the order in the shared model, so a change made through it shows in the texts
    // asked for later.
    COrder& Order(int index) { return *ModelContext().orders[index]; }
    // The order's line list takes ownership of the new line.
    static void AddLine(COrder& order, const char* product)
    {
        auto line = std::make_unique<COrderLine>();
        line->productName = product;
        order.lines.InsertLine(std::move(line));
    }

    // Asks for the columns first, because their count, hidden ones included, sizes the widths that
    // GetGridData then fills in. The caller's widths are replaced, whatever they held.
    std::string Grid(int dialog, const FakeGridRows& rows, TColumnWidths& widths)
    {
        std::string columns;
        const int count = GetColumnsText(columns, dialog);
        widths.assign(static_cast<size_t>(count), 0);
        return GetGridData(count, dialog, rows, widths);
    }

    trv::test::TempFolder folder{"trv_ws_texts"};
    // Held by pointer so that SetUp can build the plan after the reset and TearDown can drop it
    // before the globals are cleared.
    std::unique_ptr<CInfoFixturePlan> plan;
    CListaAddOrdersInfo orderInfo;
    CListaAddResourcesInfo resourceInfo;
    CModelNavigation navigation;
};

// Six columns with CUSTOMER_NAME hidden leave five fields: ORDER_CODE, three requirements and the
// REMARK information. An indexed column is named by a prefix and its definition, so
// ORDER_REQUIREMENTS[0] becomes OR_FRIDGE.
TEST_F(WebServiceTextsTest, ColumnsNameEachRequirementAndSkipHiddenColumns)
{
    Start({{0,
            {"ORDER_CODE,CUSTOMER_NAME,ORDER_REQUIREMENTS[0],ORDER_REQUIREMENTS[1],"
             "ORDER_REQUIREMENTS[2],ORDER_INFORMATIVE_VALUES[0]",
             "T,F,T,T,T,T"}},
           {2, {"DRIVER_CODE", "F"}}});
    std::string text;
    // The list's size, hidden columns included.
    EXPECT_EQ(GetColumnsText(text, 0), TrevantorVariables().GetDialogColumns(0)->GetColumnCount());
    const TReadText read = ReadText(text);
    EXPECT_TRUE(read.balanced) << text;
    EXPECT_EQ(read.Count("field"), 5) << text;
    EXPECT_EQ(read.Value("field", 0), "ORDER_CODE");
    EXPECT_EQ(read.Value("field", 1), "OR_FRIDGE");
    EXPECT_EQ(read.Value("field", 3), "OR_ADR");
    EXPECT_EQ(read.Value("header", 3), "ADR");
    EXPECT_EQ(read.Value("field", 4), "OIV_REMARK");
}

TEST_F(WebServiceTextsTest, GridRowsCarryTheirValuesEscapedAndTheirBackgroundOnlyWhenItIsOwn)
{
    Start({{0, {"ORDER_CODE,CUSTOMER_NAME", "T,T"}}});
    // Puts a quote, a backslash, a line break and a control character in one value, so that each
    // kind of escape is exercised.
    Order(0).customer.location.name = "Bar \"El Sol\"\\\nsegunda\x01";
    Order(1).customer.location.name = "Vehículo";
    FakeGridRows rows;
    // The colours hold blue in the high byte and red in the low one, while the text wants red
    // first: 0x23964B is written as #4B9623. The first three cases must leave the member out.
    const struct
    {
        ColorRef colour;
        const char* background;
    } cases[] = {{0xFFFFFFFF, "<none>"},
                 {0xFF000000, "<none>"},
                 {0xFFFFFF, "<none>"},
                 {0x0000FF, "#FF0000"},
                 {0x23964B, "#4B9623"}};
    for (const auto& row : cases) {
        // The size before the push is the row's number, so row n shows order n. The plan's five
        // orders are just enough for the five cases.
        rows.rows.push_back(Order(static_cast<int>(rows.rows.size())));
        rows.colours.push_back(row.colour);
    }
    TColumnWidths widths;
    const std::string text = Grid(0, rows, widths);
    const TReadText read = ReadText(text);
    ASSERT_TRUE(read.balanced) << text;
    EXPECT_EQ(read.Value("CUSTOMER_NAME", 0), "Bar \"El Sol\"\\\nsegunda\x01") << text;
    // Checked on the raw text, because ReadText has already turned the escape back into its byte.
    EXPECT_NE(text.find("\\u0001"), std::string::npos);
    EXPECT_EQ(read.Value("CUSTOMER_NAME", 1), "Vehículo");
    // Rows without a background have no BKGCOLOR member, so its occurrences are counted apart from
    // the rows: row 3 is occurrence 0 and row 4 is occurrence 1.
    int withBackground = 0;
    for (size_t row = 0; row < std::size(cases); ++row)
        if (cases[row].background != std::string("<none>")) {
            EXPECT_EQ(read.Value("BKGCOLOR", withBackground++), cases[row].background) << row;
        }
    EXPECT_EQ(read.Count("BKGCOLOR"), 2);
    // Widths count characters: "Vehículo" is 8.
    ASSERT_EQ(widths.size(), 2u);
    // The codes have two characters, as in "O0". The name of row 0 is longer than "Vehículo", so
    // the second width is only checked from below.
    EXPECT_EQ(widths[0], 2);
    EXPECT_GE(widths[1], 8);
    EXPECT_EQ(GetGridData(2, 0, FakeGridRows(), widths), "data:[]");
}

// Order 0 has lines A and B, order 1 has none and order 2 has C. That makes three objects with IDs
// 0, 1 and 2: the order without lines writes nothing and uses up no number, so C of order O2 gets
// ID 2.
TEST_F(WebServiceTextsTest, AnOrderLineColumnWritesOneObjectPerLineNumberedAcrossTheText)
{
    Start({{0, {"ORDER_CODE,PRODUCT_NAME", "T,T"}}});
    AddLine(Order(0), "A");
    AddLine(Order(0), "B");
    AddLine(Order(2), "C");
    FakeGridRows rows;
    for (int order : {0, 1, 2}) {
        rows.rows.push_back(Order(order));
        rows.colours.push_back(0xFFFFFFFF);
    }
    TColumnWidths widths;
    const std::string text = Grid(0, rows, widths);
    EXPECT_EQ(text.find("\"ID\":3"), std::string::npos) << text;
    const TReadText read = ReadText(text);
    EXPECT_EQ(read.objects, 3) << text;
    EXPECT_NE(text.find("{\"ID\":2,\"ORDER_CODE\":\"O2\""), std::string::npos) << text;
}

TEST_F(WebServiceTextsTest, AnchosAreSharesOfOneHundredOfTheClampedWidths)
{
    // Limits of 5 and 20 fit these rows. {40, 2} becomes {20, 5}, and 20/25 and 5/25 give 80 and
    // 20. {5, 20, 10} stays as it is and adds up to 35, so 14.3, 57.1 and 28.6 round to 14, 57 and
    // 29. Shares are rounded one by one, so three equal columns add up to 99.
    const struct
    {
        TColumnWidths widths;
        const char* text;
    } cases[] = {{{5, 20, 10}, "[14,57,29,]"},
                 {{1}, "[100,]"},
                 {{0, 0, 0}, "[33,33,33,]"},
                 {{}, "[]"},
                 {{40, 2}, "[80,20,]"}};
    for (auto row : cases)
        EXPECT_EQ(MakeAnchosText(row.widths), row.text);
}

TEST_F(WebServiceTextsTest, ScheduledTablesReadThePublishedPlan)
{
    Start({{4, {"DRIVER_CODE", "T"}}, {5, {"STOP_POINT_TYPE,ORDER_CODE", "T,T"}}});
    TStateColors colors;
    TColumnWidths widths(1, 0);
    // Without a published plan the table is empty, not an error.
    EXPECT_EQ(GetScheduledResourcesTable(nullptr, colors, 1, widths), "data:[]");
    TPlanSnapshot snapshot;
    ReadPlanSnapshot(plan->trips, false, snapshot);
    // The deleter does nothing because the trips belong to the fixture's plan. The snapshot is a
    // local of the test, so it is gone before TearDown destroys them.
    KeepDecodedTrips(snapshot, std::shared_ptr<const CWorkspaceTrips>(
                                   &plan->trips, [](const CWorkspaceTrips*) {}));
    // The pair without trips is hidden as idle: the rows keep their pair's number.
    UserParameters().HideNotWorking = 1;
    std::string text = GetScheduledResourcesTable(&snapshot, colors, 1, widths);
    TReadText read = ReadText(text);
    EXPECT_TRUE(read.balanced) << text;
    EXPECT_EQ(read.Value("DRIVER_CODE", 0), "DP0") << text;
    EXPECT_EQ(read.Value("DRIVER_CODE", 1), "DP1") << text;
    EXPECT_EQ(read.Count("DRIVER_CODE"), 2);
    // With the idle pair shown again there are three rows, one per pair.
    UserParameters().HideNotWorking = 0;
    EXPECT_EQ(
        ReadText(GetScheduledResourcesTable(&snapshot, colors, 1, widths)).Count("DRIVER_CODE"), 3);

    widths.assign(2, 0);
    // Asks for pair 0 with two columns. Its text has four stops, and the one at position 1 is
    // order O0, because the trip does not start with an order.
    text = GetScheduledOrdersTable(&snapshot, colors, 0, 2, widths);
    read = ReadText(text);
    EXPECT_TRUE(read.balanced) << text;
    EXPECT_EQ(read.objects, 4) << text; // every stop type, depots too
    EXPECT_NE(text.find("\"NORDER\":1"), std::string::npos) << text;
    EXPECT_EQ(read.Value("ORDER_CODE", 1), "O0") << text;
    // Pair 2 is the one without trips, so it gives the same empty table as a missing plan.
    EXPECT_EQ(GetScheduledOrdersTable(&snapshot, colors, 2, 2, widths), "data:[]");
    EXPECT_EQ(GetScheduledOrdersTable(nullptr, colors, 0, 2, widths), "data:[]");
}

TEST_F(WebServiceTextsTest, TheVehicleChoiceColoursUserRejectionsApart)
{
    Start({});
    ModelContext().rejectionModel.InitRejections(
        ModelContext().orders.GetSize(), Resources().pairs.GetSize(), 0, true, false, false);
    // Only pair 1 is rejected for order 0, so the first object is the normal case and the second
    // the rejected one.
    ModelContext().rejectionModel.SetUserRejection(0, 1, true);
    const std::string text = GetChooseVehicleData(0);
    const TReadText read = ReadText(text);
    EXPECT_TRUE(read.balanced) << text;
    EXPECT_EQ(read.Value("COLOR", 0), "#000000") << text;
    EXPECT_EQ(read.Value("RejectionReason", 0), "");
    EXPECT_EQ(read.Value("COLOR", 1), "#23964B") << text;
    EXPECT_EQ(read.Value("ResourceName", 1), "RP1");
    // An order number outside the model gives an empty list.
    EXPECT_EQ(GetChooseVehicleData(99), "data:[]");
}

TEST_F(WebServiceTextsTest, EntityTextsAreBalancedWhateverTheColumns)
{
    Start({{9, {"ORDER_REQUIREMENTS[0],ORDER_CODE,PRODUCT_NAME", "T,T,T"}},
           {10,
            {"RESOURCE_REQUIREMENTS[0],RESOURCE_REQUIREMENTS[1],RESOURCE_REQUIREMENTS[2],"
             "DRIVER_CODE",
             "T,T,T,T"}},
           {11,
            {"WAREHOUSE_REQUIREMENTS[0],WAREHOUSE_REQUIREMENTS[1],WAREHOUSE_REQUIREMENTS[2]",
             "T,T,T"}}});
    ModelContext().wareHouses.AddWareHouse();
    const std::string warehouse = GetWarehouseDataText(0);
    TReadText read = ReadText(warehouse);
    EXPECT_TRUE(read.balanced) << warehouse;
    EXPECT_EQ(read.Count("FRIDGE"), 1) << "one member for three columns: " << warehouse;
    // With one warehouse, index 1 does not exist, and the answer is an empty text without even the
    // data member.
    EXPECT_EQ(GetWarehouseDataText(1), "");

    const std::string resource = GetResourceDataText(0);
    read = ReadText(resource);
    EXPECT_TRUE(read.balanced) << resource;
    // One member per requirement column of the set.
    const TTrevantorVariablesShowed* columns = TrevantorVariables().GetDialogColumns(10);
    int requirementColumns = 0;
    for (int column = 0; column < columns->GetColumnCount(); ++column)
        requirementColumns += columns->GetVariable(column)->name == "RESOURCE_REQUIREMENTS";
    // At least two are needed to show that the member repeats per column, unlike in the
    // warehouse's text.
    EXPECT_GE(requirementColumns, 2);
    EXPECT_EQ(read.Count("FRIDGE"), requirementColumns) << resource;
    EXPECT_EQ(read.Value("DRIVER_CODE"), "DP0");

    // A requirement first, two lines, then an order without lines.
    AddLine(Order(0), "A\"1");
    AddLine(Order(0), "B");
    std::string order = GetOrderDataText(0);
    read = ReadText(order);
    EXPECT_TRUE(read.balanced) << order;
    EXPECT_EQ(read.Value("PRODUCT_NAME", 0), "A\"1") << order;
    EXPECT_EQ(read.Value("PRODUCT_NAME", 1), "B");
    EXPECT_EQ(read.Value("ORDER_CODE"), "O0");
    order = GetOrderDataText(1);
    EXPECT_TRUE(ReadText(order).balanced) << order;
    // An order without lines still writes its Lines member, as an empty array, so the brackets
    // stay paired.
    EXPECT_NE(order.find("Lines:[]"), std::string::npos) << order;
}

TEST_F(WebServiceTextsTest, AWarehouseWithoutPlainColumnsIsOneEmptyObject)
{
    Start({{11, {"WAREHOUSE_CODE", "T"}}});
    // The columns are taken out after loading, which leaves an empty set in place of a missing
    // one. The warehouse exists, so its object is written with nothing inside.
    TrevantorVariables().GetDialogColumns(11)->RemoveAllColumns();
    ModelContext().wareHouses.AddWareHouse();
    EXPECT_EQ(GetWarehouseDataText(0), "data:[{}]");
}

} // namespace
