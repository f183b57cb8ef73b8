/*
 * Checks requirement definitions and the value vectors that go with them, first on tables held in
 * memory, then on files on disk. The fixture loads nine rows, of which eight become definitions. A
 * definition's position in the list is also its slot in a value vector, so tests address slots by
 * number. From there they compare a resource's values with an order's, merge and write values
 * through records, and save definitions and load them again. Problems are reported to a recording
 * prompt, created before the list is loaded.
 */
#include "model/Condicionantes.h"

#include "KLV/Translate.h"
#include "MemoryFieldRecord.h"
#include "TempFolder.h"
#include "TestPaths.h"
#include "params/FetchFieldRecord.h"
#include "platform/UserPrompt.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Row = CMemoryFieldRecord::Row;

// Definitions of every type, as the requirements table lists them, plus one bad type.
std::vector<Row> RequirementRows()
{
    // Row order matters: the tests expect row i to become index i with type number i + 1, and use
    // indexes directly, such as 3 for BRAND and 5 for PERMITS. WRONG stands last, so dropping it
    // shifts no other index.
    return {
        {{"REQ_NAME", "FRIDGE"}, {"REQ_TYPE", "BOOL"}, {"REQ_PREFERENT", "0"}},
        {{"REQ_NAME", "AXLES"},
         {"REQ_TYPE", ">"},
         {"REQ_PREFERENT", "10"},
         {"REQ_ORDER_VARIABLE", "ORDER_AXLES"}},
        {{"REQ_NAME", "HEIGHT"}, {"REQ_TYPE", "<"}},
        {{"REQ_NAME", "BRAND"}, {"REQ_TYPE", "4"}, {"REQ_DRIVER", "1"}},
        {{"REQ_NAME", "NOTE"}, {"REQ_TYPE", "FREE_TEXT"}},
        {{"REQ_NAME", "PERMITS"}, {"REQ_TYPE", "IN_LIST"}, {"REQ_PREFERENT", "YES"}},
        {{"REQ_NAME", "ZONES"}, {"REQ_TYPE", "NOT_IN_LIST"}, {"REQ_WAREHOUSE", "1"}},
        {{"REQ_NAME", "PALLETS"}, {"REQ_TYPE", ">+"}, {"REQ_LIST_VALUES", "S|M|L"}},
        {{"REQ_NAME", "WRONG"}, {"REQ_TYPE", "MAYBE"}},
    };
}

// Loads the definitions afresh for each test. The prompt is not passed to the list, yet it records
// what loading reports, so the complaint about WRONG is already on it when a test body starts.
class CondicionantesTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        SetTranslation("AndLow", "and");
        source.tables["REQUIREMENTS"] = RequirementRows();
        list.LoadDefinitions(source, true, nullptr, false);
    }
    // The dictionary outlives the fixture, so translations set here or in a test body would
    // otherwise reach later tests.
    void TearDown() override { trv::ResetDictionary(); }

    TRequirementValues Values(std::initializer_list<int> values)
    {
        // Slots are filled from the first on; the others keep the "any" value that Init gives
        // them. Values({1}) defines FRIDGE alone and leaves seven slots open.
        TRequirementValues result;
        result.Init(list.GetSize());
        int i = 0;
        for (int value : values)
            result.SetValue(i++, value);
        return result;
    }

    static CSmartStringArray Texts(std::initializer_list<const char*> texts)
    {
        CSmartStringArray array;
        for (const char* text : texts)
            array.Add(text);
        return array;
    }

    trv::RecordingUserPrompt prompt;
    CMemoryRecordSource source;
    CListaCondicionantes list;
};

TEST_F(CondicionantesTest, LoadsEveryTypeAndDropsABadOne)
{
    ASSERT_EQ(list.GetSize(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(list[i]->type, i + 1) << list[i]->name;
        EXPECT_EQ(list[i]->index, i);
    }
    EXPECT_EQ(list[1]->weight, 10);
    EXPECT_EQ(list[5]->weight, 1); // "YES" reads as weight 1
    EXPECT_TRUE(list[3]->driver);
    EXPECT_TRUE(list[6]->warehouse);
    EXPECT_EQ(list[7]->GetListValuesText(), "S,M,L");
    EXPECT_EQ(list.m_strCaption, Translate("Requirement"));
    ASSERT_EQ(prompt.calls.size(), 1u);
    EXPECT_EQ(prompt.calls[0].key, "NotAllowedDataType");
    EXPECT_EQ(list.FindByName("WRONG"), -1);
    EXPECT_EQ(list.FindByName("AXLES"), 1);
}

TEST_F(CondicionantesTest, EmptyTypeIsFreeTextOnlyForAdditionalInformation)
{
    source.tables["ADDITIONAL_ORDERS_INFO"] = {{{"REQ_NAME", "REMARK"}}};
    CListaAddOrdersInfo information;
    information.LoadDefinitions(source, true, nullptr, false);
    ASSERT_EQ(information.GetSize(), 1);
    EXPECT_EQ(information[0]->type, REQ_TYPE_FREE_TEXT);

    source.tables["REQUIREMENTS"] = {{{"REQ_NAME", "REMARK"}}};
    // This second load replaces the eight definitions from SetUp instead of adding to them, which
    // is why the size falls to 0.
    list.LoadDefinitions(source, true, nullptr, false);
    EXPECT_EQ(list.GetSize(), 0);

    CListaAddOrdersLinesInfo missing; // no definition: the list stays empty
    missing.LoadDefinitions(source, true, nullptr, false);
    EXPECT_EQ(missing.GetSize(), 0);
}

// CompareValue returns a penalty, 0 when nothing is violated. The resource's value comes before
// the order's; the last three arguments ask for weighted results, driver mode and warehouse mode.
TEST_F(CondicionantesTest, ComparesOneRequirement)
{
    // An open value on either side gives 0, as the two FRIDGE cases with it show.
    const int any = kAnyRequirementValue;
    CSmartSortNoRepeatStringArray a;
    a.AddSorted("A");
    CSmartSortNoRepeatStringArray ab;
    ab.AddSorted("A");
    ab.AddSorted("B");
    struct Case
    {
        const char* name;
        int resource;
        int order;
        // When false, a failing preferent requirement counts 0 and a strict one 1. When true,
        // AXLES gives its weight times the shortfall: 5 asked less 3 present is 2, times 10 is 20.
        // A resource of 6 covers the 5 asked and gives 0.
        bool weighted;
        int expected;
    } cases[] = {
        {"FRIDGE", 0, 1, false, 1},   {"FRIDGE", 0, 0, false, 0},
        {"FRIDGE", 1, 1, false, 0},   {"FRIDGE", any, 1, false, 0},
        {"FRIDGE", 0, any, false, 0}, {"AXLES", 3, 5, false, 0}, // preferent: no strict violation
        {"AXLES", 3, 5, true, 20},                               // weight 10 times 2
        {"AXLES", 6, 5, true, 0},     {"HEIGHT", 7, 5, false, 1},
        {"HEIGHT", 4, 5, false, 0},   {"NOTE", 1, 2, false, 0},
        {"BRAND", 1, 2, false, 0}, // a driver requirement outside driver mode
    };
    for (const Case& c : cases) {
        const int index = list.FindByName(c.name);
        EXPECT_EQ(list.CompareValue(index, int32_t{c.resource}, int32_t{c.order}, c.weighted, false,
                                    false),
                  c.expected)
            << c.name << " " << c.resource << " " << c.order;
    }
    EXPECT_EQ(list.CompareValue(3, int32_t{1}, int32_t{2}, false, true, false), 1);

    // A slot owns its set through a unique_ptr, so each call gets a fresh copy and the sets can be
    // used again.
    const auto set = [](const CSmartSortNoRepeatStringArray& texts) {
        return TRequirementSlot(std::make_unique<CSmartSortNoRepeatStringArray>(texts));
    };
    const int permits = list.FindByName("PERMITS");
    const int zones = list.FindByName("ZONES");
    const CSmartSortNoRepeatStringArray empty;
    CSmartSortNoRepeatStringArray b;
    b.AddSorted("B");
    EXPECT_EQ(list.CompareValue(permits, set(empty), set(ab), true, false, false), 0);
    // {A} and {B} share nothing, which costs the weight 1 that "YES" stands for. On the next line
    // {A} against {A, B} passes on the shared A, though the resource lacks B.
    EXPECT_EQ(list.CompareValue(permits, set(a), set(b), true, false, false), 1);
    EXPECT_EQ(list.CompareValue(permits, set(a), set(ab), true, false, false), 0);
    // Warehouse requirements are judged in warehouse mode, strict or not.
    EXPECT_EQ(list.CompareValue(zones, set(a), set(ab), false, false, true), 1);
    EXPECT_EQ(list.CompareValue(zones, set(a), set(ab), false, false, false), 0);
    // NOT_IN_LIST turns the rule round: sharing A was the failure above, and having nothing in
    // common passes.
    EXPECT_EQ(list.CompareValue(zones, set(a), set(b), false, false, true), 0);
}

TEST_F(CondicionantesTest, ComparesVectorsAndNamesTheFailures)
{
    const TRequirementValues resource =
        Values({0, 3, 9, 1, 0, kAnyRequirementValue, kAnyRequirementValue, 2});
    const TRequirementValues order =
        Values({1, 5, 5, 2, 0, kAnyRequirementValue, kAnyRequirementValue, 4});
    // FRIDGE, HEIGHT and PALLETS each break a strict rule, yet the result is 1: it is a yes or no,
    // not a count.
    EXPECT_EQ(list.CompareValues(resource, order, false, false, false), 1);
    // Strict failures add nothing to the weighted result; AXLES alone gives (5 - 3) * 10 = 20.
    EXPECT_EQ(list.CompareValues(resource, order, true, false, false), 20);

    CSmartIntArray flags;
    for (int i = 0; i < list.GetSize(); ++i)
        flags.Add(1);
    // The flags start at 1 and those that did not fail are cleared. AXLES is cleared too, being
    // preferent, while BRAND stays set although CompareValues passed over it outside driver mode.
    list.MarkFailedRequirements(flags, resource, order);
    // BRAND fails as a driver requirement.
    EXPECT_EQ(list.GetFailedNamesText(flags), "FRIDGE, HEIGHT, BRAND and PALLETS");
    flags.SetSize(0);
    flags.Add(1);
    EXPECT_EQ(list.GetFailedNamesText(flags), "FRIDGE");
}

TEST_F(CondicionantesTest, MergesValuesOfSeveralRecords)
{
    TRequirementValues values;
    values.Init(list.GetSize());
    CMemoryFieldRecord record;
    // Each type merges in its own way. FRIDGE 0, 1, 0 becomes 1, as one yes is enough; AXLES 3, 7,
    // 5 keeps the largest and HEIGHT 3, 7, 5 the smallest; BRAND 5, 6 keeps the first; PALLETS
    // adds 2 + 3. PERMITS becomes a union in which "a" repeats A.
    const std::vector<Row> rows = {
        {{"FRIDGE", "0"},
         {"AXLES", "3"},
         {"HEIGHT", "3"},
         {"BRAND", "5"},
         {"PALLETS", "2"},
         {"PERMITS", "B|A"}},
        {{"FRIDGE", "1"},
         {"AXLES", "7"},
         {"HEIGHT", "7"},
         {"BRAND", "6"},
         {"PALLETS", "3"},
         {"PERMITS", "C"}},
        {{"FRIDGE", "0"}, {"AXLES", "5"}, {"HEIGHT", "5"}, {"PALLETS", ""}, {"PERMITS", "a"}},
    };
    for (const Row& row : rows) {
        record.Current() = row;
        // The second argument asks for merging into what values already holds, the fifth for
        // summing the ">+" type. Init runs once, before the loop, so that the results build up.
        list.ParseValues(record, true, 0, nullptr, true, values);
    }
    EXPECT_EQ(values.GetInt(0), 1);
    EXPECT_EQ(values.GetInt(1), 7);
    EXPECT_EQ(values.GetInt(2), 3);
    EXPECT_EQ(values.GetInt(3), 5);
    EXPECT_EQ(values.GetInt(7), 5); // summed; an empty value adds nothing
    EXPECT_EQ(list.GetValueText(values, 5), "A,B,C");

    // Without summing ">+" values are skipped; without merging the last record wins.
    TRequirementValues plain;
    plain.Init(list.GetSize());
    record.Current() = rows[0];
    list.ParseValues(record, true, 0, nullptr, false, plain);
    EXPECT_EQ(plain.GetInt(7), kAnyRequirementValue);
    record.Current() = rows[2];
    // With merging off, a field the record lacks resets its slot: BRAND held 5 from the first row
    // and goes back to "any".
    list.ParseValues(record, false, 0, nullptr, false, plain);
    EXPECT_EQ(plain.GetInt(3), kAnyRequirementValue);
    EXPECT_EQ(plain.GetInt(1), 5);
}

TEST_F(CondicionantesTest, ValueTexts)
{
    SetTranslation("Undefined", "-");
    // With list values, a stored number is a position counted from 0, so 1 reads "M". HEIGHT has
    // no list and shows its plain number.
    list[1]->listValues = Texts({"S", "M", "L"});
    const TRequirementValues values = Values({1, 1, 2, 3, kAnyRequirementValue});
    EXPECT_EQ(list.GetValueText(values, 1), "M");
    EXPECT_EQ(list.GetValueText(values, 2), "2");
    EXPECT_EQ(list.GetValueText(values, 0), Translate("Yes"));
    // An open slot shows the "Undefined" translation; a slot number beyond the definitions gives
    // an empty text.
    EXPECT_EQ(list.GetValueText(values, 4), "-");
    EXPECT_EQ(list.GetValueText(values, 99), "");
    const TRequirementValues low = Values({0, -1});
    // A position below the list is shown against its first entry, and one above it, such as 5 with
    // three entries, against its last.
    EXPECT_EQ(list.GetValueText(low, 1), "<S");
    const TRequirementValues high = Values({0, 5});
    EXPECT_EQ(list.GetValueText(high, 1), ">L");
}

TEST_F(CondicionantesTest, WritesValuesByOutputKind)
{
    TRequirementValues values = Values({1, 4, kAnyRequirementValue});
    values.SetValue(5, Texts({"X", "Y"}));
    CMemoryFieldRecord record;
    // The prefix is joined to each name with an underscore; the empty prefix used further down
    // leaves the bare name.
    list.WriteValues(record, "ORDER", values, nullptr);
    EXPECT_EQ(record.Current()["ORDER_FRIDGE"], "1");
    EXPECT_EQ(record.Current()["ORDER_AXLES"], "4");
    EXPECT_EQ(record.Current()["ORDER_HEIGHT"], ""); // "not set"
    EXPECT_EQ(record.Current()["ORDER_PERMITS"], "X|Y");
    EXPECT_EQ(record.Current()["ORDER_ZONES"], "");

    CMemoryFieldRecord database;
    // This flag changes how a yes is written, "S" in place of "1"; numbers and open slots come out
    // as before.
    database.database = true;
    list.WriteValues(database, "", values, nullptr);
    EXPECT_EQ(database.Current()["FRIDGE"], "S");
    EXPECT_EQ(database.Current()["AXLES"], "4");
    EXPECT_EQ(database.Current()["HEIGHT"], "");

    // Read back, the record gives the same values.
    TRequirementValues read;
    read.Init(list.GetSize());
    record.Current() = {{"FRIDGE", "1"}, {"AXLES", "4"}, {"PERMITS", "X|Y"}};
    list.ParseValues(record, false, 0, nullptr, false, read);
    EXPECT_EQ(list.CompareValues(read, values, true, false, false), 0);
    EXPECT_EQ(list.GetValueText(read, 5), "X,Y");
}

TEST_F(CondicionantesTest, SavesDefinitionsThatLoadAgain)
{
    CMemoryRecordSource target;
    ASSERT_TRUE(list.SaveDefinitions(target));
    CListaCondicionantes reloaded;
    // The saved table takes the place of the original nine rows, so the reload sees just what
    // SaveDefinitions wrote.
    source.tables["REQUIREMENTS"] = target.tables["REQUIREMENTS"];
    reloaded.LoadDefinitions(source, true, nullptr, false);
    ASSERT_EQ(reloaded.GetSize(), list.GetSize());
    for (int i = 0; i < list.GetSize(); ++i) {
        EXPECT_EQ(reloaded[i]->name, list[i]->name);
        EXPECT_EQ(reloaded[i]->type, list[i]->type);
        EXPECT_EQ(reloaded[i]->weight, list[i]->weight);
        EXPECT_EQ(reloaded[i]->driver, list[i]->driver);
        EXPECT_EQ(reloaded[i]->warehouse, list[i]->warehouse);
        EXPECT_EQ(reloaded[i]->orderVariable, list[i]->orderVariable);
        EXPECT_EQ(reloaded[i]->listValues.GetSize(), list[i]->listValues.GetSize());
    }
}

TEST_F(CondicionantesTest, ChecksDefinitionsForTheWizard)
{
    // Every type a file may hold, NOT_IN_LIST and ">+" included.
    prompt.calls.clear();
    // Without the clearing above, the call that SetUp's load recorded for WRONG would be counted
    // against CheckDefinitions.
    EXPECT_TRUE(list.CheckDefinitions());
    EXPECT_TRUE(prompt.calls.empty());
    list[1]->type = REQ_TYPE_NONE;
    list[2]->name.clear();
    EXPECT_FALSE(list.CheckDefinitions());
    // Two definitions are broken, one without a type and one without a name, but the user is
    // prompted once.
    ASSERT_EQ(prompt.calls.size(), 1u);
}

TEST_F(CondicionantesTest, ValueVectorsOwnTheirSets)
{
    TRequirementValues values;
    values.Init(list.GetSize());
    EXPECT_TRUE(values.IsAllAny());
    values.SetValue(5, Texts({"B", "A", "b"}));
    ASSERT_NE(values.GetSet(5), nullptr);
    EXPECT_EQ(values.GetSet(5)->GetSize(), 2); // sorted, no repeats whatever the case
    EXPECT_TRUE(values.HasAny());

    // The copy gets a set of its own: writing a number over slot 5 drops the set in values, while
    // the copy keeps both entries.
    TRequirementValues copy = values;
    values.SetValue(5, kAnyRequirementValue);
    EXPECT_EQ(values.GetSet(5), nullptr);
    ASSERT_NE(copy.GetSet(5), nullptr);
    EXPECT_EQ(copy.GetSet(5)->GetSize(), 2);

    // Copying over defined values asks first; No keeps them.
    TRequirementValues target = Values({1});
    // Answers are queued ahead of the call that asks. The question comes up because FRIDGE is
    // already defined in target.
    prompt.questionAnswers.push_back(trv::PromptAnswer::No);
    target.CopyAsking(copy);
    EXPECT_EQ(target.GetSet(5), nullptr);
    prompt.questionAnswers.push_back(trv::PromptAnswer::Yes);
    target.CopyAsking(copy);
    EXPECT_NE(target.GetSet(5), nullptr);
    // Slot 0 is open in the source, and an open slot does not overwrite, so FRIDGE keeps its 1
    // even after Yes.
    EXPECT_EQ(target.GetInt(0), 1);
}

// The requirements file as a company keeps it, read through its data definition.
TEST(CondicionantesFileTest, LoadsTheRequirementsFile)
{
    trv::RecordingUserPrompt prompt;
    CFetchRecordSource source(trv::test::TestDataDir() + "/requirements/Requirements.ini",
                              trv::test::TestDataDir() + "/requirements/requirements.txt");
    CListaCondicionantes list;
    list.LoadDefinitions(source, true, nullptr, false);

    ASSERT_EQ(list.GetSize(), 9);
    // After one requirement of each type comes a second of type 4, at index 8, whose list values
    // are used at the end.
    const int types[] = {1, 2, 3, 4, 5, 6, 7, 8, 4};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(list[i]->type, types[i]) << list[i]->name;
    EXPECT_EQ(list.FindByName("TAIL_LIFT"), -1);
    EXPECT_EQ(list[1]->weight, 10);
    EXPECT_EQ(list[1]->orderVariable, "ORDER_AXLES");
    EXPECT_EQ(list[1]->resourceVariable, "TRUCK_AXLES");
    EXPECT_EQ(list[5]->weight, 1); // "YES"
    EXPECT_TRUE(list[3]->driver);
    EXPECT_TRUE(list[6]->warehouse);
    EXPECT_FALSE(list[0]->driver);
    EXPECT_EQ(list[7]->GetListValuesText(), "S,M,L");
    ASSERT_EQ(prompt.calls.size(), 1u);
    EXPECT_EQ(prompt.calls[0].key, "NotAllowedDataType");

    const TRequirementValues values = [&] {
        TRequirementValues result;
        result.Init(list.GetSize());
        result.SetValue(8, 1);
        return result;
    }();
    EXPECT_EQ(list.GetValueText(values, 8), "M");
}

} // namespace

namespace {

// Definitions of the kinds a planner keeps: a yes/no, an equal with its list, a summed one with
// its list and a list type, with every flag and variable set somewhere.
void AddKeptDefinitions(CListaCondicionantes& list)
{
    const struct
    {
        const char* name;
        int type;
        int weight;
        bool driver, warehouse;
        const char* orderVariable;
        std::vector<std::string> values;
    } definitions[] = {
        {"FRIDGE", REQ_TYPE_BOOL, 0, false, false, "", {}},
        {"SIZE", REQ_TYPE_EQUAL, 2, true, false, "ORDER_SIZE", {"XS", "S"}},
        {"PALLETS", REQ_TYPE_MORE_PLUS, 0, false, false, "", {"S", "M", "L"}},
        {"PERMITS", REQ_TYPE_IN_LIST, 1, false, true, "", {}},
    };
    for (const auto& d : definitions) {
        CCondicionante* definition = list.NewElement();
        // NewElement has already added the element when the size is read, so the first definition
        // gets index 0 and each index equals its position.
        definition->index = list.GetSize() - 1;
        definition->name = d.name;
        definition->type = static_cast<uint8_t>(d.type);
        definition->weight = d.weight;
        definition->driver = d.driver;
        definition->warehouse = d.warehouse;
        definition->orderVariable = d.orderVariable;
        for (const std::string& value : d.values)
            definition->listValues.Add(value);
    }
}

// When the sizes differ, ASSERT_EQ leaves this helper but not the calling test, which keeps the
// loop from reading past a shorter list. The trace names the requirement being compared.
void ExpectSameDefinitions(const CListaCondicionantes& read, const CListaCondicionantes& saved)
{
    ASSERT_EQ(read.GetSize(), saved.GetSize());
    for (int i = 0; i < saved.GetSize(); ++i) {
        SCOPED_TRACE(saved[i]->name);
        EXPECT_EQ(read[i]->name, saved[i]->name);
        EXPECT_EQ(read[i]->type, saved[i]->type);
        EXPECT_EQ(read[i]->weight, saved[i]->weight);
        EXPECT_EQ(read[i]->driver, saved[i]->driver);
        EXPECT_EQ(read[i]->warehouse, saved[i]->warehouse);
        EXPECT_EQ(read[i]->orderVariable, saved[i]->orderVariable);
        EXPECT_EQ(read[i]->GetListValuesText(), saved[i]->GetListValuesText());
    }
}

// The company's requirements file written by the wizard's save and opened again.
TEST(CondicionantesFileTest, SavedDefinitionsReopenEqual)
{
    trv::RecordingUserPrompt prompt;
    trv::test::TempFolder folder("trv_req");
    // The definition file is copied into the temporary folder and the data file is placed beside
    // it, so saving leaves the shipped files alone.
    std::ifstream shipped(trv::test::TestDataDir() + "/requirements/Requirements.ini");
    std::ostringstream definitions;
    definitions << shipped.rdbuf();
    const std::string definitionFile = folder.Write("Requirements.ini", definitions.str());
    CFetchRecordSource source(definitionFile, folder.File("requirements.txt"));
    CListaCondicionantes saved;
    AddKeptDefinitions(saved);
    EXPECT_TRUE(saved.CheckDefinitions());
    // A second save replaces the first.
    for (int save = 0; save < 2; ++save) {
        // Rows appended by the second save would give eight definitions in place of four.
        ASSERT_TRUE(saved.SaveDefinitions(source));
        SCOPED_TRACE(trv::test::ReadFileBytes(folder.File("requirements.txt")));
        CListaCondicionantes read;
        read.LoadDefinitions(source, true, nullptr, false);
        ExpectSameDefinitions(read, saved);
    }
    EXPECT_TRUE(prompt.calls.empty());
}

} // namespace
