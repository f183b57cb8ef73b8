// The orders' companion tables through the bundled definitions: reading them beside an import,
// writing them beside the orders and reading them back, and the choice of order files.

#include "model/OrderCompanions.h"

#include "../KLV/TraceCapture.h"
#include "CatalogueModelTest.h"
#include "KLV/AppGlobals.h"
#include "KLV/Fetch.h"
#include "KLV/Translate.h"
#include "TempFolder.h"
#include "TestPaths.h"
#include "model/ModelContext.h"
#include "model/OrdersNavigation.h"
#include "model/VariableBuilders.h"
#include "params/FetchFieldRecord.h"
#include "params/Parameters.h"
#include "params/TrevantorVariables.h"
#include "platform/Profile.h"
#include "platform/Registry.h"
#include "platform/UserPrompt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Each test writes its tables as text into a temporary folder, gets a source from Source and loads
// through it. The folder is declared before the source, so it is destroyed after it.
class OrderCompanionsTest : public CatalogueModelTest
{
  protected:
    // The bundled definitions, with the company's own files of kind 3 placed in the folder.
    std::string Definitions()
    {
        std::string text = trv::test::ReadFileBytes(trv::test::ProgramDir() + "/Data.ini");
        for (const char* name :
             {"Compatibilities.inc", "Incompatibilities.inc", "LastUnload.clui", "LastTrip.clti"}) {
            const std::string setting = std::string("FILENAME=") + name;
            // The replacement puts the folder between "FILENAME=" and the name, so the new text no
            // longer contains the searched one and going on from the next character cannot find
            // the same place twice.
            for (size_t at = text.find(setting); at != std::string::npos;
                 at = text.find(setting, at + 1))
                text.replace(at, setting.size(), "FILENAME=" + folder.File(name));
        }
        return folder.Write("Data.ini", text);
    }

    // Writes the definitions afresh and replaces the record source. The returned value holds a
    // plain pointer to that source, so a value from an earlier call must not be used after the
    // next call.
    TOrdersSource Source(int kind, const std::string& ordersFile)
    {
        definitionFile = Definitions();
        source = std::make_unique<CFetchRecordSource>(definitionFile);
        return {source.get(), kind, ordersFile};
    }

    // The two arrays run in parallel: the entries at the same index form one pair.
    static Pairs PairsOf(const COrders& orders)
    {
        Pairs pairs;
        for (int i = 0; i < orders.incompatibleGroups1.GetSize(); ++i)
            pairs.emplace_back(orders.incompatibleGroups1[i], orders.incompatibleGroups2[i]);
        return pairs;
    }

    // Builds an order with a single line, enough to be exported. The line is released into the
    // order's list, and callers release the order into the model in the same way.
    static std::unique_ptr<COrder> Order(const char* code, const char* customer)
    {
        auto order = std::make_unique<COrder>();
        order->EditText(ORDER_CODE) = code;
        order->customer.location.code = customer;
        auto line = std::make_unique<COrderLine>();
        line->productCode = "P1";
        line->quantity = 4;
        order->lines.Add(line.release());
        return order;
    }

    trv::test::TempFolder folder{"trv_order_companions"};
    std::string definitionFile;
    std::unique_ptr<CFetchRecordSource> source;
};

// The extension is matched regardless of case, and ".ord" in a folder name does not count. Without
// a final ".ord" the result is an empty name, which means there is no companion.
TEST_F(OrderCompanionsTest, CompanionNamesReplaceOnlyAFinalOrd)
{
    EXPECT_EQ(OrderCompanionFile("d.ord/x.ord", ".add"), "d.ord/x.add");
    EXPECT_EQ(OrderCompanionFile("plan.ORD", ".clui"), "plan.clui");
    EXPECT_EQ(OrderCompanionFile("orders.txt", ".inc"), "");
    EXPECT_EQ(OrderCompanionFile("d.ord/orders", ".inc"), "");
}

// Families that share no group become pairs, each unordered pair once; pairs read from the
// incompatibility table stop the derivation.
TEST_F(OrderCompanionsTest, CustomerCompatibilityDerivesPairsOfFamiliesWithoutACommonGroup)
{
    // A and B share G1, and A and D share G3. Of the six possible pairs of A, B, C and D that
    // leaves A-C, B-C, B-D and C-D.
    folder.Write("Compatibilities.inc", "G1;A\nG1;B\nG2;C\nG3;A\nG3;D\n");
    COrders& orders = ModelContext().orders;
    const TOrdersSource company = Source(3, "orders.txt");
    // The incompatibility table goes first, because the pairs it leaves decide whether the
    // compatibility table derives any. Its file has not been written yet, so nothing stands in the
    // way here.
    orders.LoadIncompatibilityTable(company);
    orders.LoadCustomerCompatibilityTable(company);
    EXPECT_EQ(PairsOf(orders), (Pairs{{"A", "C"}, {"B", "C"}, {"B", "D"}, {"C", "D"}}));

    folder.Write("Incompatibilities.inc", "X;Y\n");
    // Reading again also drops the four pairs derived before; otherwise they would appear beside X
    // and Y.
    orders.LoadIncompatibilityTable(company);
    orders.LoadCustomerCompatibilityTable(company);
    EXPECT_EQ(PairsOf(orders), (Pairs{{"X", "Y"}}));

    // Other kinds have no compatibility table.
    COrders other;
    // The plan's own incompatibility table is empty, while Compatibilities.inc still lies in the
    // folder with its rows. A pair found below could only come from reading that file for kind 1.
    folder.Write("x.inc", "");
    const TOrdersSource plan = Source(1, folder.File("x.ord"));
    other.LoadIncompatibilityTable(plan);
    other.LoadCustomerCompatibilityTable(plan);
    EXPECT_TRUE(PairsOf(other).empty());
}

TEST_F(OrderCompanionsTest, ConditionedRulesByVehicleTypeAndForTheLastTrip)
{
    // Type 2 for (GAS, DIESEL), then a general rule for the same pair; type 1 only for (DIESEL,
    // GAS); a general rule for (GAS, WATER); a type beyond any vehicle type.
    folder.Write("p.clui", "GAS;DIESEL;2;100;1\n"
                           "DIESEL;GAS;1;50;0\n"
                           "GAS;DIESEL;0;300;2\n"
                           "GAS;WATER;-1;0;0\n"
                           "GAS;WATER;2000000000;1;1\n");
    folder.Write("p.clti", "MILK;WINE;7.5;3\n");
    TraceCapture trace;
    COrders& orders = ModelContext().orders;
    // A row of the first table gives two groups, the vehicle type, the minimum quantity and the
    // level. Types 0 and -1 both mark a general rule. The last-trip table has the same columns
    // without the vehicle type.
    orders.LoadCondicionedIncompatibilityTable(Source(1, folder.File("p.ord")));

    const COrderConditionedTables& tables = orders.conditionedTables;
    const CDistinctTexts& groups = ModelContext().lastUnloadGroups;
    // Rules are looked up by the numbers of their groups, not by name, so the names are turned
    // into numbers first.
    const int gas = groups.Find("GAS");
    const int diesel = groups.Find("DIESEL");
    const int water = groups.Find("WATER");
    // Type 0 only marks general rules and gets no matrix of its own; 3 lies above the highest
    // usable type in the file.
    EXPECT_FALSE(tables.HasMatrix(0));
    EXPECT_FALSE(tables.HasMatrix(3));
    const TIncompatibility* general = tables.GetVehicleType(2)->Find(gas, diesel);
    ASSERT_NE(general, nullptr);
    // The general rule's 300 and level 2 stand in place of the 100 and level 1 given for type 2.
    // The stored rule carries the number of the vehicle type it was applied to, not the 0 of its
    // row.
    EXPECT_DOUBLE_EQ(general->minimumQuantity, 300);
    EXPECT_EQ(general->level, 2);
    EXPECT_EQ(general->resourceType, 2);
    // No row names type 1 for this pair; it gets the general rule because another row made the
    // type known.
    EXPECT_EQ(tables.GetVehicleType(1)->Find(gas, diesel)->resourceType, 1);
    // The order of a pair matters: the rule for DIESEL then GAS belongs to type 1 only and does
    // not follow from GAS then DIESEL.
    EXPECT_EQ(tables.GetVehicleType(2)->Find(diesel, gas), nullptr);
    // The tanks read the thresholds through the model's lookup.
    const CConditionedIncompatibilities& lookup = *ModelContext().conditionedIncompatibilities;
    EXPECT_EQ(lookup.GetThreshold(1, diesel, gas), 50.0f);
    // A threshold of zero is a rule in its own right, unlike the missing value returned for a pair
    // without one.
    EXPECT_EQ(lookup.GetThreshold(2, gas, water), 0.0f);
    EXPECT_EQ(lookup.GetThreshold(2, water, gas), std::nullopt);
    // Slots 0 to 2 follow from the highest usable type, 2. The row with type 2000000000 must not
    // size the table.
    EXPECT_EQ(tables.GetVehicleTypeSlots(), 3);

    // Groups of the last trip are numbered in their own list, so numbers from the last-unload
    // groups would not fit this table.
    const CDistinctTexts& tripGroups = ModelContext().lastTripGroups;
    const TIncompatibility* trip =
        tables.LastTrip().Find(tripGroups.Find("MILK"), tripGroups.Find("WINE"));
    ASSERT_NE(trip, nullptr);
    EXPECT_DOUBLE_EQ(trip->minimumQuantity, 7.5);
    // Last-trip rules have no vehicle type, which is stored as -1.
    EXPECT_EQ(trip->resourceType, -1);

    // The row that was left out must be reported with its type, so that it does not vanish
    // silently.
    const std::vector<std::string> lines = trace.Messages();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("2000000000") != std::string::npos;
    }));
}

// A second reading (the last-trip table still empty) meets groups the first did not: the vehicle
// type's matrix grows to hold them instead of writing past its end.
TEST_F(OrderCompanionsTest, ALaterReadingGrowsTheVehicleTypeMatrix)
{
    COrders& orders = ModelContext().orders;
    folder.Write("a.clui", "A;B;1;5;0\n");
    orders.LoadCondicionedIncompatibilityTable(Source(1, folder.File("a.ord")));
    folder.Write("b.clui", "C;D;1;6;0\n");
    orders.LoadCondicionedIncompatibilityTable(Source(1, folder.File("b.ord")));
    // Looked up after both readings, when all four groups have their numbers.
    const CDistinctTexts& groups = ModelContext().lastUnloadGroups;
    const CConditionedIncompatibilities& lookup = *ModelContext().conditionedIncompatibilities;
    // The rule from the first reading must survive the growth with its value still under the same
    // pair.
    EXPECT_EQ(lookup.GetThreshold(1, groups.Find("A"), groups.Find("B")), 5.0f);
    EXPECT_EQ(lookup.GetThreshold(1, groups.Find("C"), groups.Find("D")), 6.0f);
}

TEST_F(OrderCompanionsTest, OneConditionedTableWithoutTheOtherIsTraced)
{
    // Each case gives the text of both tables and whether the message about a missing one is
    // expected. An empty text makes an empty file.
    struct Case
    {
        const char* lastUnload;
        const char* lastTrip;
        bool traced;
    } cases[] = {
        {"A;B;1;5;0\n", "", true},
        {"", "A;B;5;0\n", true},
        // A general rule alone makes no vehicle type: it is dropped.
        {"A;B;0;5;0\n", "A;B;5;0\n", true},
        {"A;B;1;5;0\n", "A;B;5;0\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lastUnload) + "|" + c.lastTrip);
        folder.Write("p.clui", c.lastUnload);
        folder.Write("p.clti", c.lastTrip);
        TraceCapture trace;
        // Orders and trace are new for each case, so neither rules nor messages of an earlier case
        // can affect the result.
        COrders orders;
        orders.LoadCondicionedIncompatibilityTable(Source(1, folder.File("p.ord")));
        // The message names the table that is lacking: the last trip when last-unload rules were
        // loaded, otherwise the last unload. It is also built for the case with both tables, where
        // it must not appear.
        const std::string expected = TranslateFormat(
            "ErrorLoadingIncompatibilities",
            Translate(orders.conditionedTables.HasLastUnloadRules() ? "UltimoViaje"
                                                                    : "UltimaDescarga"));
        const std::vector<std::string> lines = trace.Messages();
        EXPECT_EQ(std::find(lines.begin(), lines.end(), expected) != lines.end(), c.traced);
    }
}

// The orders and every companion written beside "x.ord" in a folder whose own name holds
// ".ord", then read back as the plan's own files.
TEST_F(OrderCompanionsTest, ExportWritesTheCompanionsBesideTheOrdersAndReadsThemBack)
{
    UserParameters().SchedulingTime = 1;
    UserParameters().DayOff = 1;
    std::filesystem::create_directories(folder.File("d.ord"));
    // One rule for type 2 and one general rule for the reverse pair, so the export has to carry
    // both kinds.
    folder.Write("in.clui", "GAS;DIESEL;2;100;1\nDIESEL;GAS;0;20;0\n");
    folder.Write("in.clti", "MILK;WINE;7.5;3\n");
    folder.Write("in.fstcmr", "C1;01/02/2024;03/02/2024;Closed\n");
    COrders& orders = ModelContext().orders;
    orders.Add(Order("A7", "C1").release());
    orders.Add(Order("B1", "C2").release());
    // The pair is set directly in the two parallel arrays instead of being read from a file.
    orders.incompatibleGroups1.Add("FOOD");
    orders.incompatibleGroups2.Add("PAINT");
    // The file "in.ord" itself is never written; its name only serves to find the companions
    // beside it.
    const TOrdersSource input = Source(1, folder.File("in.ord"));
    orders.LoadCondicionedIncompatibilityTable(input);
    orders.LoadCustomerDaysOff(input);
    // Makes sure there is a day off to export, so that the check after reading back means
    // something.
    ASSERT_EQ(orders.customerDaysOff.GetSize(), 1);

    const std::string file = folder.File("d.ord/x.ord");
    // Writes through the source made by the last call of Source, so export and import share the
    // same definitions.
    ASSERT_TRUE(orders.ExportOrders(*source, file));
    for (const char* name : {"x.ord", "x.add", "x.inc", "x.clui", "x.clti", "x.fstcmr"})
        EXPECT_TRUE(std::filesystem::exists(folder.File(std::string("d.ord/") + name))) << name;
    EXPECT_NE(trv::test::ReadFileBytes(file).find("A7;"), std::string::npos);

    // Starts an empty model, so whatever is found below must come from the files. The earlier
    // reference to the orders is not used after this point.
    ResetModelContext();
    COrders& back = ModelContext().orders;
    const TOrdersSource plan = Source(1, file);
    // No additive was put on either order, so the table is recognised even though there was none
    // to write.
    EXPECT_TRUE(back.HasAdditivesTable(plan));
    back.LoadIncompatibilityTable(plan);
    back.LoadCondicionedIncompatibilityTable(plan);
    back.LoadCustomerDaysOff(plan);
    EXPECT_EQ(PairsOf(back), (Pairs{{"FOOD", "PAINT"}}));
    const CDistinctTexts& groups = ModelContext().lastUnloadGroups;
    const COrderConditionedTables& tables = back.conditionedTables;
    // Stops the test here if the matrix is missing, since the lines below use the vehicle type's
    // rules directly.
    ASSERT_TRUE(tables.HasMatrix(2));
    EXPECT_DOUBLE_EQ(
        tables.GetVehicleType(2)->Find(groups.Find("GAS"), groups.Find("DIESEL"))->minimumQuantity,
        100);
    // The general rule is found under type 2 after the round trip, with its quantity of 20
    // unchanged.
    EXPECT_DOUBLE_EQ(
        tables.GetVehicleType(2)->Find(groups.Find("DIESEL"), groups.Find("GAS"))->minimumQuantity,
        20);
    EXPECT_TRUE(tables.HasLastTripRules());
    ASSERT_EQ(back.customerDaysOff.GetSize(), 1);
    EXPECT_EQ(back.customerDaysOff[0]->code, "C1");
    EXPECT_EQ(back.customerDaysOff[0]->description, "Closed");
}

TEST_F(OrderCompanionsTest, ExportWithoutOrdWritesOnlyTheOrdersAndFailsOnACompanion)
{
    COrders& orders = ModelContext().orders;
    orders.Add(Order("A7", "C1").release());
    // Called only to fill the source member; the returned value is not needed.
    Source(1, "");
    ASSERT_TRUE(orders.ExportOrders(*source, folder.File("plain.txt")));
    EXPECT_TRUE(std::filesystem::exists(folder.File("plain.txt")));
    // The name "plain.txt.inc" is among them to show that the companion extension is not simply
    // appended to another one.
    for (const char* name : {"plain.add", "plain.inc", "plain.txt.inc", "plain.clui"})
        EXPECT_FALSE(std::filesystem::exists(folder.File(name))) << name;

    // A folder where the ".inc" file should go: that companion cannot be written.
    std::filesystem::create_directories(folder.File("y.inc"));
    TraceCapture trace;
    // One failed companion makes the whole export report failure, yet the orders and the other
    // companions are still written, as the next two checks show.
    EXPECT_FALSE(orders.ExportOrders(*source, folder.File("y.ord")));
    EXPECT_TRUE(std::filesystem::exists(folder.File("y.ord")));
    EXPECT_TRUE(std::filesystem::exists(folder.File("y.clui")));
    const std::vector<std::string> lines = trace.Messages();
    // The message has to name the table, so that a user can tell which companion failed.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("INT_INCOMPATIBILITY_TABLE") != std::string::npos;
    }));
}

class SelectOrdersFileTest : public ::testing::Test
{
  protected:
    // Points the configuration at the test's own folder, so the remembered folder starts out
    // missing and the user's real settings are left alone.
    void SetUp() override { environment.Set("XDG_CONFIG_HOME", folder.File("config")); }

    // Returns "(none)" when the value does not exist, which keeps that case apart from a stored
    // empty text.
    static std::string LastFolder()
    {
        unsigned type = 0;
        std::string value;
        if (!trv::ReadRegistry(trv::RegistryRoot::CurrentUser, trv::kApplicationRegistryKey,
                               "LastFolder", type, value))
            return "(none)";
        return value;
    }

    trv::test::TempFolder folder{"trv_select_orders"};
    trv::test::EnvironmentOverride environment;
};

TEST_F(SelectOrdersFileTest, FilterByKindAndExtension)
{
    // The kind matters for ".txt", where 1 and 3 have different filters, but not for ".xls". An
    // extension such as ".ord" gets a filter built from itself, and kind 2 with ".txt" gets none.
    struct Case
    {
        int kind;
        const char* extension;
        std::string filter;
    } cases[] = {
        {1, ".xls", Translate("FilterExcel")},
        {1, ".txt", Translate("FilterOrders")},
        {3, ".xls", Translate("FilterExcel")},
        {3, ".txt", Translate("FilterOrdersImport")},
        {1, ".ord", TranslateFormat("FilterExtension", ".ord", ".ord")},
        {2, ".txt", ""},
    };
    trv::RecordingUserPrompt prompt;
    for (const Case& c : cases) {
        prompt.fileAnswers.push_back("");
        EXPECT_TRUE(COrders::SelectOrdersFile(c.kind, true, "", c.extension).empty());
        // Checked before back() is called, which needs at least one request.
        ASSERT_FALSE(prompt.fileRequests.empty());
        EXPECT_EQ(prompt.fileRequests.back().filter, c.filter) << c.kind << c.extension;
        EXPECT_EQ(prompt.fileRequests.back().defaultExtension, c.extension);
    }
    // Cancelled every time: nothing remembered.
    EXPECT_EQ(LastFolder(), "(none)");
}

TEST_F(SelectOrdersFileTest, OpeningChoosesSeveralAndRemembersTheFolderOnOk)
{
    // A program folder of the test's own, so that "Empresa.ini" is absent at first and can be
    // added halfway through.
    trv::test::ProgramFolder program("trv_select_program");
    trv::RecordingUserPrompt prompt;

    // Without "Empresa.ini": the data folder, a title, several files.
    prompt.fileListAnswers.push_back({"/data/in/a.ord", "/data/in/b.ord"});
    EXPECT_EQ(COrders::SelectOrdersFile(1, true, "a.ord", ".ord"),
              (std::vector<std::string>{"/data/in/a.ord", "/data/in/b.ord"}));
    // Taken as a copy, which is filled again from the later request for saving.
    trv::FileChoiceRequest asked = prompt.fileRequests.back();
    EXPECT_TRUE(asked.multiple);
    EXPECT_FALSE(asked.save);
    EXPECT_EQ(asked.defaultPath, "a.ord");
    EXPECT_EQ(asked.initialFolder, program.File(Translate("Datos")));
    EXPECT_EQ(asked.key, "SelectOrdersFile");
    // The folder comes from the chosen files and is stored with its closing slash.
    EXPECT_EQ(LastFolder(), "/data/in/");

    // With "Empresa.ini": the remembered folder, no title; saving picks one file.
    program.Write("Empresa.ini", "[Empresa]\n");
    prompt.fileAnswers.push_back("/out/plan.ord");
    EXPECT_EQ(COrders::SelectOrdersFile(1, false, "plan.ord", ".ord"),
              (std::vector<std::string>{"/out/plan.ord"}));
    asked = prompt.fileRequests.back();
    EXPECT_FALSE(asked.multiple);
    EXPECT_TRUE(asked.save);
    // This is the folder remembered by the opening above, now offered instead of the data folder.
    EXPECT_EQ(asked.initialFolder, "/data/in/");
    EXPECT_TRUE(asked.key.empty());
    EXPECT_EQ(LastFolder(), "/out/");

    // Cancelled: the folder stays.
    prompt.fileListAnswers.push_back({});
    // A cancelled choice gives an empty list, so callers can tell it by the list alone.
    EXPECT_TRUE(COrders::SelectOrdersFile(3, true, "", ".txt").empty());
    EXPECT_EQ(LastFolder(), "/out/");
}

} // namespace
