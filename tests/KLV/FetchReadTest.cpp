/*
 * Checks what a CFetch reads from a source: which records its loop accepts and what the typed
 * getters make of their fields. Open loads a definition of Read.ini, MoveNext steps to a record,
 * and the getters then work on that current record, so they come after a successful MoveNext.
 * MoveNext may also return false for a record that is passed over, which is why the loops run
 * until IsEOF and not until the first false. Where a source is written by the test itself, that
 * happens before Open.
 */
#include "FetchReadTestProgram.h"
#include "KLV/Fetch.h"
#include "platform/Profile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using Records = std::vector<std::string>;
using FetchReadTest = FetchReadTestProgram;

// Walks a definition's records and counts them.
int CountRecords(CFetch& fetch)
{
    int count = 0;
    // The guard ends the loop after 1000 steps, so a source that never reports its end fails the
    // count instead of hanging the run. A rejected record adds 0 and the loop goes on.
    for (int guard = 0; !fetch.IsEOF() && guard < 1000; ++guard)
        count += fetch.MoveNext() ? 1 : 0;
    return count;
}

TEST_F(FetchReadTest, KeyGroupsGiveOneParentRecordAndTheChildWalksTheGroup)
{
    CFetch parent;
    ASSERT_TRUE(Open(parent, "GROUPED"));
    auto owned = std::make_unique<CFetch>(&parent);
    CFetch& child = *owned;
    ASSERT_TRUE(Open(child, "GROUPED"));
    // Moving the unique_ptr does not move the CFetch it owns, so the reference child stays valid
    // after the parent takes ownership.
    parent.m_arrChildren.push_back(std::move(owned));

    std::vector<std::pair<std::string, Records>> groups;
    while (!parent.IsEOF()) {
        if (!parent.MoveNext())
            continue;
        Records walked;
        // The parent must step first: each of its records opens a new group, and the child's IsEOF
        // turns true at the end of that group, not of the file. For group A the child gives A1 and
        // A2, while the parent's current line is the last one, A;2.
        while (!child.IsEOF())
            if (child.MoveNext())
                walked.push_back(child.GetFieldString("ORDER") + child.GetFieldString("LINE"));
        groups.emplace_back(parent.m_strCurrentLine, walked);
    }
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].first, "A;2");
    EXPECT_EQ(groups[0].second, (Records{"A1", "A2"}));
    EXPECT_EQ(groups[1].first, "B;1");
    EXPECT_EQ(groups[1].second, (Records{"B1"}));
    // The key index of the lines: key (each KEY value and the separator) and occurrence.
    EXPECT_EQ(parent.m_mapLineIndex.at("A;1"), 0);
    // The values are line positions counted from 0 over the whole file, so they do not restart
    // with a new key: the first B line has position 2.
    EXPECT_EQ(parent.m_mapLineIndex.at("A;2"), 1);
    EXPECT_EQ(parent.m_mapLineIndex.at("B;1"), 2);
}

TEST_F(FetchReadTest, NumbersTimesAndBooleansFollowTheDefinitionsFormats)
{
    CFetch fetch;
    ASSERT_TRUE(Open(fetch, "TYPED"));
    ASSERT_FALSE(fetch.IsEOF());
    ASSERT_TRUE(fetch.MoveNext());

    // Integers: a bound of -1 is none, and the default is clamped too.
    EXPECT_EQ(fetch.GetFieldInt("ZERO", 0, 0, 1, -1), 1);
    EXPECT_EQ(fetch.GetFieldInt("BIG", 0, 0, -1, 100), 100);
    EXPECT_EQ(fetch.GetFieldInt("ABSENT", 0, 0, 5, -1), 5);
    EXPECT_EQ(fetch.GetFieldInt("TEXT"), 12);

    // DECIMAL_SEP ",": points are thousands marks.
    EXPECT_FLOAT_EQ(fetch.GetFieldFloat("THOUSANDS"), 1234.5f);
    EXPECT_FLOAT_EQ(fetch.GetFieldFloat("COMMA_ONLY"), 0.5f);
    EXPECT_DOUBLE_EQ(fetch.GetFieldDouble("DOUBLE"), 2.25);
    EXPECT_DOUBLE_EQ(fetch.GetFieldDouble("NOT_NUMBER", 0, 0, nullptr, 9.0), 9.0);

    EXPECT_EQ(fetch.GetFieldBool("YES"), 1);
    EXPECT_EQ(fetch.GetFieldBool("NO", 1), 0);
    EXPECT_EQ(fetch.GetFieldBool("ABSENT", 1), 1);

    EXPECT_EQ(fetch.GetFieldTime("TIME"), 450);
    // Times are minutes after midnight, so 450 is 7:30. The fourth argument is the lower bound and
    // raises it to 500; the fifth is the upper bound and cuts it to 400. An unset time skips the
    // bounds and stays kUnsetTime.
    EXPECT_EQ(fetch.GetFieldTime("TIME", kUnsetTime, 0, 500), 500);
    EXPECT_EQ(fetch.GetFieldTime("TIME", kUnsetTime, 0, kUnsetTime, 400), 400);
    EXPECT_EQ(fetch.GetFieldTime("UNSET", 0, 0, 0, 100), kUnsetTime);

    EXPECT_EQ(fetch.GetFieldString("LONG", "", 0, 3), "abc");
    EXPECT_EQ(fetch.GetFieldString("SHORT"), "abc"); // MAXIMUM_CHARACTERS
    EXPECT_EQ(fetch.GetFieldString("ABSENT", "none"), "none");
}

TEST_F(FetchReadTest, EmptyRequiredFieldsAreReportedAndTakeTheDefault)
{
    CFetch fetch;
    ASSERT_TRUE(Open(fetch, "TYPED"));
    ASSERT_TRUE(fetch.MoveNext());
    EXPECT_EQ(fetch.GetFieldInt("ABSENT", 3, 1), 3);
    // One empty required field adds two entries. The next read finds a value, so the count stays
    // at 2.
    EXPECT_EQ(fetch.m_arrRequiredMessages.GetSize(), 2);
    EXPECT_EQ(fetch.GetFieldString("LONG", "", 1, 0), "abcdef");
    EXPECT_EQ(fetch.m_arrRequiredMessages.GetSize(), 2);
}

TEST_F(FetchReadTest, DatesAreReadInTheDateFormat)
{
    CFetch fetch;
    ASSERT_TRUE(Open(fetch, "DATES"));
    ASSERT_TRUE(fetch.MoveNext());
    const trv::OleDate fallback(2000, 1, 1);
    EXPECT_EQ(fetch.GetFieldDate("DAY", fallback).GetValue(),
              trv::OleDate(2025, 12, 24).GetValue());
    // An unreadable date does not give the fallback but a valid date of value 0.0, so its status
    // does not reveal the problem. The fallback is for an empty field.
    const trv::OleDate bad = fetch.GetFieldDate("BAD", fallback);
    EXPECT_EQ(bad.GetStatus(), trv::OleDate::valid);
    EXPECT_EQ(bad.GetValue(), 0.0);
    EXPECT_EQ(fetch.GetFieldDate("ABSENT", fallback).GetValue(), fallback.GetValue());

    CFetch slashed;
    ASSERT_TRUE(Open(slashed, "TYPED"));
    ASSERT_TRUE(slashed.MoveNext());
    EXPECT_EQ(slashed.GetFieldDate("DATE", fallback).GetValue(),
              trv::OleDate(2025, 12, 24).GetValue());
}

TEST_F(FetchReadTest, ListsSplitAtTheListSeparatorOrAtAFixedItemWidth)
{
    CFetch fetch;
    ASSERT_TRUE(Open(fetch, "TYPED"));
    ASSERT_TRUE(fetch.MoveNext());
    struct Case
    {
        const char* field;
        Records items;
    };
    const Case cases[] = {
        {"LIST", {"a", "b", "c"}},
        {"VALUES", {"x", "y", "z"}},
        {"WORDS", {"1", "2", "3"}},
    };
    for (const Case& item : cases) {
        FetchTextArray items;
        fetch.GetFieldListStrings(item.field, items);
        EXPECT_EQ(Records(items.begin(), items.end()), item.items) << item.field;
    }
    FetchTextArray cut;
    EXPECT_EQ(fetch.GetFieldList("LIST", cut, "", 0, 0, 0), 0);
    FetchTextArray defaulted;
    // The default is split like a field's own text, so one string supplies two items.
    fetch.GetFieldList("ABSENT", defaulted, "d1#,#d2");
    EXPECT_EQ(Records(defaulted.begin(), defaulted.end()), (Records{"d1", "d2"}));

    const CAutoArray<float> floats = fetch.GetFieldListFloat("FLOATS");
    ASSERT_EQ(floats.GetSize(), 2);
    EXPECT_FLOAT_EQ(floats[0], 1.5f);
    EXPECT_FLOAT_EQ(floats[1], 2.5f);
    const CAutoArray<int> ints = fetch.GetFieldListInt("INTS");
    ASSERT_EQ(ints.GetSize(), 3);
    EXPECT_EQ(ints[0], 4);
    // An empty item keeps its place as a marker, so 6 stays at index 2 and parallel lists still
    // line up.
    EXPECT_EQ(ints[1], kEmptyListItem);
    EXPECT_EQ(ints[2], 6);

    CFetch fixed;
    ASSERT_TRUE(Open(fixed, "FIXED_LIST"));
    ASSERT_TRUE(fixed.MoveNext());
    FetchTextArray items;
    fixed.GetFieldListStrings("ITEMS", items);
    EXPECT_EQ(Records(items.begin(), items.end()), (Records{"aaa", "bbb", "ccc"}));
}

// Lists as the writers wrap them, in a separated file: "LIST(06:00)" read as a text to parse
// gave 0:00.
TEST_F(FetchReadTest, WrappedListsInATextFileGiveTheirItems)
{
    const std::string file = ReadPath("wrapped.txt");
    // The LIST( ) wrapper is removed before the split at #,#. 06:00 gives 6 * 60 = 360 and 18:30
    // gives 18 * 60 + 30 = 1110.
    WriteBytes(file, "LIST(06:00);LIST(1#,#2);LIST(06:00#,#18:30)\n");
    CFetch fetch;
    ASSERT_TRUE(Open(fetch, "PLAIN", file));
    ASSERT_TRUE(fetch.MoveNext());
    const CSmartIntArray one = fetch.GetFieldListTime("A", -1, -1, 0, 0, nullptr);
    EXPECT_EQ(std::vector<int>(one.begin(), one.end()), (std::vector<int>{360}));
    const CAutoArray<int> ints = fetch.GetFieldListInt("B");
    ASSERT_EQ(ints.GetSize(), 2);
    EXPECT_EQ(ints[0], 1);
    EXPECT_EQ(ints[1], 2);
    const CSmartIntArray two = fetch.GetFieldListTime("C", -1, -1, 0, 0, nullptr);
    EXPECT_EQ(std::vector<int>(two.begin(), two.end()), (std::vector<int>{360, 1110}));
}

TEST_F(FetchReadTest, RequirementsTakeTheFirstValueOrAcceptAnyValue)
{
    CFetch required;
    ASSERT_TRUE(Open(required, "REQUIRED"));
    ASSERT_TRUE(required.MoveNext());
    EXPECT_EQ(required.GetRequirements("WEIGHT", 0), 7);
    EXPECT_EQ(required.m_strRequirementName, "WEIGHT");
    EXPECT_EQ(required.GetRequirementText("WEIGHT"), "7");

    CFetch fetch;
    ASSERT_TRUE(Open(fetch, "TYPED"));
    ASSERT_TRUE(fetch.MoveNext());
    EXPECT_EQ(fetch.GetRequirements("ABSENT", 0), kAnyRequirementValue);
    EXPECT_EQ(kAnyRequirementValue, 3141592);
    EXPECT_EQ(fetch.GetRequirements("YES", 1), 1);
    FetchTextArray list;
    // With type 2 the items go to the list and the result is 0; an absent field gives
    // kAnyRequirementValue instead, so callers must test the result before using the list.
    EXPECT_EQ(fetch.GetRequirements("LIST", 2, 0, 0, nullptr, &list), 0);
    EXPECT_EQ(Records(list.begin(), list.end()), (Records{"a", "b", "c"}));
    EXPECT_EQ(fetch.GetRequirements("ABSENT", 2, 0, 0, nullptr, &list), kAnyRequirementValue);
}

TEST_F(FetchReadTest, FixedDefinitionHasExactlyOneRecordUnlessItsWhereRejectsIt)
{
    CFetch one;
    ASSERT_TRUE(Open(one, "FIXED_ONE"));
    EXPECT_EQ(CountRecords(one), 1);
    // Shows that the loop stopped at the end of the source and not through the guard in
    // CountRecords.
    EXPECT_TRUE(one.IsEOF());

    CFetch rejected;
    ASSERT_TRUE(Open(rejected, "FIXED_REJECTED"));
    EXPECT_EQ(CountRecords(rejected), 0);
    EXPECT_TRUE(rejected.IsEOF());
}

TEST_F(FetchReadTest, EmptyFileEndsAtOnceAndAnExtraFilterNarrowsTheWhere)
{
    WriteBytes(ReadPath("empty.txt"), "");
    CFetch empty;
    ASSERT_TRUE(Open(empty, "ENCODED", ReadPath("empty.txt")));
    EXPECT_TRUE(empty.IsEOF());

    CFetch narrowed;
    ASSERT_TRUE(Open(narrowed, "CSV_WHERE", "", FETCH_MODE_READ, "CODE=\"A3\""));
    EXPECT_EQ(ReadRecords(narrowed, {"CODE"}), Records{"A3"});
}

TEST_F(FetchReadTest, FloatColumnsLoseOnlyAnAllZeroFraction)
{
    const std::string database = ReadPath("prices.db");
    // The shell turns each escaped quote into a plain double quote for Python, which leaves single
    // quotes free for the SQL texts.
    const std::string create = "/usr/bin/python3 -c \"import sqlite3; c = sqlite3.connect('" +
                               database +
                               "'); c.execute('CREATE TABLE prices (id INTEGER, price DOUBLE, "
                               "code VARCHAR(20))'); c.execute(\\\"INSERT INTO prices VALUES "
                               "(1, 12.0, '7.000'), (2, 0.0005, 'x')\\\"); c.commit()\"";
    if (std::system(create.c_str()) != 0)
        GTEST_SKIP() << "no python3 sqlite3 module";
    WriteBytes(
        ReadPath("Read.ini"),
        ReadBytes(ReadPath("Read.ini")) +
            "\n[PRICES_FORMAT]\nTYPE=DATABASE\nFILENAME=Driver=SQLite3;Database=" + database +
            "\nTABLENAME=prices\nKEY=ID\n[PRICES]\nID=id\nPRICE=price\n"
            "CODE=code\n");
    // Must stand between the write and Open, or a cached Read.ini without the new sections could
    // be used.
    trv::ClearProfileCache();
    CFetch fetch;
    if (!Open(fetch, "PRICES"))
        GTEST_SKIP() << "no SQLite ODBC driver";
    // 12.0 loses its fraction because it is all zeros, while 0.0005 keeps six decimals, end zeros
    // included. The text column keeps 7.000 as it is: the rule goes by column type, not by how the
    // value looks.
    EXPECT_EQ(ReadRecords(fetch, {"ID", "PRICE", "CODE"}), (Records{"1|12|7.000", "2|0.000500|x"}));
}

} // namespace
