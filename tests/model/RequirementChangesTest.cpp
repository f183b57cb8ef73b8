// The requirements wizard's bookkeeping: the copy it edits, the value lists it reads from its
// editor and the positions the document moves every entity's values to.

#include "model/RequirementChanges.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// Only the terminator of the last line is dropped, so "a\nb\n" gives two values and not three. An
// empty line in the middle stays as an empty value, and an empty text gives no values at all.
TEST(RequirementValueListSplit, LinesBecomeTrimmedValues)
{
    const struct
    {
        const char* text;
        Strings values;
    } cases[] = {
        {" word ", {"word"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"\tx y \r\n z", {"x y", "z"}},
        {"a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"", {}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.text);
        EXPECT_EQ(SplitValueList(entry.text), entry.values);
    }
}

class RequirementChangesTest : public ::testing::Test
{
  protected:
    void SetUp() override { Fill(); }

    // Runs again for each case of the table test, so it empties the list first. Reset comes last
    // because it needs the number of definitions the changes are counted from, here 3.
    void Fill()
    {
        working.SetSize(0);
        for (const char* name : {"FRIDGE", "AXLES", "SIZE"}) {
            CCondicionante* definition = working.NewElement();
            definition->name = name;
            definition->type = REQ_TYPE_EQUAL;
        }
        working[2]->listValues.Add("S");
        changes.Reset(working.GetSize());
    }

    Strings Names() const
    {
        Strings names;
        for (const CCondicionante* definition : working)
            names.push_back(definition->name);
        return names;
    }

    CListaCondicionantes working;
    CRequirementChanges changes;
};

TEST_F(RequirementChangesTest, ChangesGiveEachOldDefinitionItsNewPosition)
{
    // Each step: an add (the index of the appended definition) or a delete (its index).
    const struct
    {
        const char* name;
        std::vector<int> adds;
        std::vector<int> deletes; // done after the adds, in order
        // Signed positions counted from one, so that index 0 can carry a sign too: adding index 3
        // records 4, deleting index 1 records -2.
        std::vector<int> changeList;
        // One entry per definition present at Reset, -1 for a deleted one. Added definitions get
        // no entry: with a fourth added and the first deleted the result is {-1, 0, 1}.
        std::vector<int> positions;
    } cases[] = {
        {"nothing", {}, {}, {}, {0, 1, 2}},
        {"second deleted", {}, {1}, {-2}, {0, -1, 1}},
        {"fourth added, first deleted", {3}, {0}, {4, -1}, {-1, 0, 1}},
        {"added then deleted again", {3}, {3}, {4, -4}, {0, 1, 2}},
        {"all deleted from the front", {}, {0, 0, 0}, {-1, -1, -1}, {-1, -1, -1}},
        {"last then first", {}, {2, 0}, {-3, -1}, {-1, 0, -1}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        Fill();
        for (int index : entry.adds) {
            // RecordAdded takes only an index, so the definition is appended here, whereas
            // RecordDeleted removes it from the list itself.
            working.NewElement()->name = "NEW";
            changes.RecordAdded(index);
        }
        // Each index refers to the list as the earlier deletes left it, which is why {0, 0, 0}
        // empties it.
        for (int index : entry.deletes)
            EXPECT_TRUE(changes.RecordDeleted(working, index));
        EXPECT_EQ(changes.Changes(), entry.changeList);
        EXPECT_EQ(changes.NewPositions(), entry.positions);
    }
}

TEST_F(RequirementChangesTest, ADeleteRemovesTheDefinitionAndAnOutOfRangeOneIsIgnored)
{
    EXPECT_TRUE(changes.RecordDeleted(working, 1));
    EXPECT_EQ(Names(), (Strings{"FRIDGE", "SIZE"}));
    // Two definitions are left, so 2 is just past the end. A refused delete must leave no entry in
    // the change list.
    for (int index : {-1, 2, 7})
        EXPECT_FALSE(changes.RecordDeleted(working, index));
    EXPECT_EQ(changes.Changes(), (std::vector<int>{-2}));
    changes.Reset(2);
    EXPECT_TRUE(changes.Changes().empty());
    EXPECT_EQ(changes.NewPositions(), (std::vector<int>{0, 1}));
}

TEST_F(RequirementChangesTest, TheCopyOwnsItsDefinitions)
{
    working.m_nMaxValueLength = 12;
    CListaCondicionantes copy;
    // The target starts with a definition of its own, so the size of 3 below shows that copying
    // replaces the content and does not append to it.
    copy.NewElement()->name = "OLD";
    CopyDefinitions(working, copy);
    ASSERT_EQ(copy.GetSize(), 3);
    EXPECT_EQ(copy.m_nMaxValueLength, 12);
    EXPECT_NE(copy[0], working[0]);
    // Changes a nested list, a field and the list itself. Anything shared between the two lists
    // would show up in the checks on the source.
    copy[2]->listValues.SetSize(0);
    copy[0]->name = "RENAMED";
    copy.RemoveAt(1);
    EXPECT_EQ(Names(), (Strings{"FRIDGE", "AXLES", "SIZE"}));
    ASSERT_EQ(working[2]->listValues.GetSize(), 1);
    EXPECT_EQ(working[2]->listValues[0], "S");
}

} // namespace
