// The requirement fields of the plan's own definitions: columns read whole, renumbered on
// removal, added after the highest; the rest of the planner's file kept byte for byte.

#include "document/RequirementFields.h"

#include "TempFolder.h"
#include "model/Condicionantes.h"
#include "platform/Profile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Long names: each own section is well past 256 characters.
std::string LongName(int number)
{
    return "REQUIREMENT_WITH_A_NAME_LONG_ENOUGH_TO_FILL_THE_LINE_" + std::to_string(number);
}

std::string OwnSection(const char* name, int first, int last)
{
    std::string text = std::string("[") + name + "]\n";
    for (int column = first; column <= last; ++column)
        text += LongName(column) + "=" + std::to_string(column) + "\n";
    return text;
}

// Comments, the shared fields (reaching column 40) and another definition sharing them.
std::string PlannerFile(const std::string& ownOrders, const std::string& ownResources)
{
    std::string shared = "[ORDER_FIELDS]\n";
    for (int column = 1; column <= 40; ++column)
        shared += "FIELD_" + std::to_string(column) + "=" + std::to_string(column) + "\n";
    return "; kept by the planner: do not reorder\n"
           "[INT_ORDERS_FORMAT]\nINCLUDE_SECTION=ORDER_FIELDS\nTYPE=ASCII\n\n"
           "[EXT_ORDERS_FORMAT]\nINCLUDE_SECTION = ORDER_FIELDS\nFILENAME=Orders.ord\n\n" +
           shared + "; the shared fields end here\n\n" + ownOrders + ownResources +
           "[EXT_ORDERS]\nEXTRA=41\n";
}

std::string Read(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The text with the section's lines, header included, taken out.
std::string WithoutSection(const std::string& text, const std::string& name)
{
    std::istringstream lines(text);
    std::string line;
    std::string kept;
    bool inside = false;
    while (std::getline(lines, line)) {
        if (!line.empty() && line[0] == '[')
            inside = line == "[" + name + "]";
        if (!inside)
            kept += line + "\n";
    }
    return kept;
}

std::map<std::string, int> Columns(const std::string& section, const std::string& file)
{
    std::vector<std::string> entries;
    trv::GetProfileSection(section, file, entries);
    std::map<std::string, int> columns;
    for (const std::string& entry : entries) {
        const std::size_t equals = entry.find('=');
        columns[entry.substr(0, equals)] = std::stoi(entry.substr(equals + 1));
    }
    return columns;
}

// No column read twice by the definition: its own lines over the shared ones.
void ExpectNoDuplicateColumns(const std::string& definition, const std::string& shared,
                              const std::string& file)
{
    std::map<std::string, int> effective =
        shared.empty() ? std::map<std::string, int>{} : Columns(shared, file);
    for (const auto& [key, column] : Columns(definition, file))
        effective[key] = column;
    std::set<int> seen;
    for (const auto& [key, column] : effective)
        EXPECT_TRUE(seen.insert(column).second) << definition << ": column " << column << " twice";
}

class RequirementFieldsTest : public ::testing::Test
{
  protected:
    std::string Write(const std::string& text)
    {
        trv::ClearProfileCache();
        return folder.Write("Data.ini", text);
    }

    trv::test::TempFolder folder;
};

TEST_F(RequirementFieldsTest, TheMaximumSeesTheWholeOwnSectionAndItsIncludedOne)
{
    struct Case
    {
        const char* name;
        std::string ownOrders;
        std::string ownResources;
        int orders;
        int resources;
    };
    const Case cases[] = {
        {"only shared", "", "", 40, -1},
        {"own past 256 characters", OwnSection("INT_ORDERS", 41, 48), "", 48, -1},
        {"own below shared", OwnSection("INT_ORDERS", 5, 6), OwnSection("INT_RESOURCES", 0, 7), 40,
         7},
        {"empty own section", "[INT_ORDERS]\n", "[INT_RESOURCES]\n; nothing yet\n", 40, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = Write(PlannerFile(c.ownOrders, c.ownResources));
        EXPECT_EQ(MaxDefinitionColumn("INT_ORDERS", file), c.orders);
        EXPECT_EQ(MaxDefinitionColumn("INT_RESOURCES", file), c.resources);
    }
}

TEST_F(RequirementFieldsTest, RemovingAFieldRenumbersOnlyTheOwnSectionsThatHoldIt)
{
    // INT_RESOURCES has no shared fields; INT_ORDERS lacks the key.
    const std::string before =
        PlannerFile(OwnSection("INT_ORDERS", 41, 43), OwnSection("INT_RESOURCES", 1, 5));
    const std::string file = Write(before);

    ASSERT_TRUE(RemoveDefinitionField(LongName(3), file));

    const std::map<std::string, int> expected{
        {LongName(1), 1}, {LongName(2), 2}, {LongName(4), 3}, {LongName(5), 4}};
    EXPECT_EQ(Columns("INT_RESOURCES", file), expected);
    const std::string after = Read(file);
    EXPECT_EQ(WithoutSection(after, "INT_RESOURCES"), WithoutSection(before, "INT_RESOURCES"));
    ExpectNoDuplicateColumns("INT_RESOURCES", "", file);

    // A key neither own section holds changes nothing at all.
    ASSERT_TRUE(RemoveDefinitionField("NOT_A_FIELD", file));
    EXPECT_EQ(Read(file), after);
}

TEST_F(RequirementFieldsTest, AnOwnFieldBelowTheSharedColumnsLeavesAGapRatherThanADuplicate)
{
    // The own field at 7 sits among the shared columns; its neighbour at 41 must not drop onto
    // shared column 40.
    const std::string before = PlannerFile("[INT_ORDERS]\nOWN_LOW=7\nOWN_HIGH=41\n", "");
    const std::string file = Write(before);

    ASSERT_TRUE(RemoveDefinitionField("OWN_LOW", file));

    EXPECT_EQ(Columns("INT_ORDERS", file), (std::map<std::string, int>{{"OWN_HIGH", 41}}));
    ExpectNoDuplicateColumns("INT_ORDERS", "ORDER_FIELDS", file);
}

TEST_F(RequirementFieldsTest, NewRequirementsGoToBothOwnSectionsAfterTheirMaxima)
{
    const std::string before = PlannerFile("", "");
    const std::string file = Write(before);
    CListaCondicionantes definitions;
    for (const char* name : {"KEPT", "FIELD_3", "NEW_A", "NEW_B"})
        definitions.NewElement()->name = name;

    // KEPT was there before the wizard; FIELD_3 is a field already.
    ASSERT_TRUE(AddMissingRequirementFields({"KEPT"}, definitions, file));

    EXPECT_EQ(Columns("INT_ORDERS", file),
              (std::map<std::string, int>{{"NEW_A", 41}, {"NEW_B", 42}}));
    // FIELD_3 is a field of the orders' shared section only.
    EXPECT_EQ(Columns("INT_RESOURCES", file),
              (std::map<std::string, int>{{"FIELD_3", 0}, {"NEW_A", 1}, {"NEW_B", 2}}));
    const std::string after = Read(file);
    // The new sections come at the end, after a blank line of their own.
    std::string rest = WithoutSection(WithoutSection(after, "INT_ORDERS"), "INT_RESOURCES");
    ASSERT_TRUE(rest.ends_with("\n\n"));
    rest.pop_back();
    EXPECT_EQ(rest, before);
    EXPECT_EQ(Columns("ORDER_FIELDS", file).size(), 40u);
    ExpectNoDuplicateColumns("INT_ORDERS", "ORDER_FIELDS", file);
    ExpectNoDuplicateColumns("INT_RESOURCES", "", file);

    // Run again, nothing is added twice.
    ASSERT_TRUE(AddMissingRequirementFields({"KEPT"}, definitions, file));
    EXPECT_EQ(Read(file), after);
}

TEST(RequirementValuesTest, ValuesMoveToTheirNewSlotsAndRemovedOnesAreDropped)
{
    TRequirementValues values;
    values.Init(3);
    values.SetValue(0, 11);
    CSmartStringArray texts;
    texts.Add("S");
    texts.Add("M");
    values.SetValue(1, texts);
    values.SetValue(2, 33);

    // Slot 0 moves to 1, slot 1 goes, slot 2 moves to 0; slot 2 is a new requirement.
    MoveRequirementValues(values, {1, -1, 0}, 3);

    ASSERT_EQ(values.GetCount(), 3);
    EXPECT_EQ(values.GetInt(0), 33);
    EXPECT_EQ(values.GetInt(1), 11);
    EXPECT_TRUE(IsAnyValue(values.GetSlot(2)));

    TRequirementValues lists;
    lists.Init(2);
    lists.SetValue(1, texts);
    MoveRequirementValues(lists, {-1, 0}, 1);
    ASSERT_NE(lists.GetSet(0), nullptr);
    EXPECT_EQ(lists.GetSet(0)->GetSize(), 2);
}

} // namespace
