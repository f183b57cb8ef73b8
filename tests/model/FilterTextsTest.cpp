// The texts of an import filter, reading a kept form back and the files that keep filters.

#include "model/FilterTexts.h"

#include "KLV/AppGlobals.h"
#include "KLV/Fetch.h"
#include "TempFolder.h"
#include "model/ModelDialogs.h"
#include "platform/Profile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using FilterRows = std::vector<TFilterRow>;

// ZONE and NAME are TEXT, so the expression quotes their values, while CODE is INT and stays bare.
// A field that is not listed here, such as OTHER, is written bare too.
TFilterFieldSet ZoneFields()
{
    return {"CUSTOMER_FILTERS_ORDERS", {{"ZONE", "TEXT"}, {"NAME", "TEXT"}, {"CODE", "INT"}}};
}

struct TextsCase
{
    const char* name;
    // A row holds union, field, operator and value in that order. Parentheses have no place of
    // their own: an opening one sticks to the field, a closing one to the value.
    FilterRows rows;
    std::string expression;
    std::string kept;
};

// Both texts are built from the same rows, but only the expression needs the field set: the kept
// form carries no quotes and spells the unions FILTER_AND and FILTER_OR. In the expression a
// closing parenthesis must land outside the quotes, so the value N2) becomes "N2"). An empty union
// after the first row counts as AND.
TEST(FilterTextsTest, RowsGiveTheExpressionAndTheKeptForm)
{
    // The blank row still writes its separators: after "CODE = 1 AND" come the space behind the
    // union and the two between three empty parts, hence three trailing spaces.
    const std::vector<TextsCase> cases = {
        {"parenthesised OR",
         {{"", "(ZONE", "=", "N1"}, {"OR", "ZONE", "=", "N2)"}},
         "(ZONE = \"N1\" OR ZONE = \"N2\")",
         "(ZONE = N1 FILTER_OR ZONE = N2)"},
        {"one row", {{"", "CODE", ">=", "5"}}, "CODE >= 5", "CODE >= 5"},
        {"no rows", {}, "", ""},
        {"AND and empty unions",
         {{"", "CODE", "=", "1"}, {"AND", "CODE", "<>", "2"}, {"", "CODE", "<", "3"}},
         "CODE = 1 AND CODE <> 2 AND CODE < 3",
         "CODE = 1 FILTER_AND CODE <> 2 FILTER_AND CODE < 3"},
        {"first union never written", {{"OR", "CODE", "=", "1"}}, "CODE = 1", "CODE = 1"},
        {"double quote doubled",
         {{"", "NAME", "=", "O\"Brien"}},
         "NAME = \"O\"\"Brien\"",
         "NAME = O\"Brien"},
        {"single quote kept",
         {{"", "NAME", "=", "O'Brien"}},
         "NAME = \"O'Brien\"",
         "NAME = O'Brien"},
        {"LIKE gets no wildcard",
         {{"", "NAME", "LIKE", "AB%"}},
         "NAME LIKE \"AB%\"",
         "NAME LIKE AB%"},
        {"unknown field bare", {{"", "OTHER", "=", "x"}}, "OTHER = x", "OTHER = x"},
        {"empty row after Add",
         {{"", "CODE", "=", "1"}, {"AND", "", "", ""}},
         "CODE = 1 AND   ",
         "CODE = 1 FILTER_AND   "},
    };
    for (const TextsCase& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(BuildFilterExpression(test.rows, ZoneFields()), test.expression);
        EXPECT_EQ(BuildKeptForm(test.rows), test.kept);
    }
}

struct ReadCase
{
    // The leading ## is optional for the reader.
    const char* kept;
    FilterRows rows;
};

// Two-character operators have to win over their first character: "CODE <> 5" must not become "<"
// with the value "> 5". Spaces around a symbol are not required, as A=1 shows, and a text without
// any operator becomes a field with empty operator and value.
TEST(FilterTextsTest, AKeptFormIsReadBackIntoRows)
{
    const std::vector<ReadCase> cases = {
        {"##(ZONE = N1 FILTER_OR ZONE = N2)",
         {{"", "(ZONE", "=", "N1"}, {"OR", "ZONE", "=", "N2)"}}},
        {"(ZONE = N1 FILTER_OR ZONE = N2)", {{"", "(ZONE", "=", "N1"}, {"OR", "ZONE", "=", "N2)"}}},
        {"##NAME LIKE AB%", {{"", "NAME", "LIKE", "AB%"}}},
        {"##CODE <> 5", {{"", "CODE", "<>", "5"}}},
        {"##CODE >= 5 FILTER_AND CODE <= 9", {{"", "CODE", ">=", "5"}, {"AND", "CODE", "<=", "9"}}},
        {"##CODE > 5", {{"", "CODE", ">", "5"}}},
        {"##A=1 FILTER_OR B LIKE x", {{"", "A", "=", "1"}, {"OR", "B", "LIKE", "x"}}},
        {"##JUSTAFIELD", {{"", "JUSTAFIELD", "", ""}}},
        {"##", {}},
        {"", {}},
        // A separator found first inside the value's side decides; the rest is the value.
        {"##NAME = a<b", {{"", "NAME", "=", "a<b"}}},
    };
    for (const ReadCase& test : cases) {
        SCOPED_TRACE(test.kept);
        EXPECT_EQ(ReadKeptForm(test.kept), test.rows);
    }
}

TEST(FilterTextsTest, RowsSurviveTheKeptFormAndKnownFieldsAreFound)
{
    const FilterRows rows = {
        {"", "(ZONE", "=", "N1"}, {"OR", "NAME", "LIKE", "A%)"}, {"AND", "GONE", "<>", "x y"}};
    // BuildKeptForm writes no ##, so it is put in front here. The rows come back equal because
    // each later one names its union; an empty one would return as AND.
    EXPECT_EQ(ReadKeptForm("##" + BuildKeptForm(rows)), rows);

    const TFilterFieldSet fields = ZoneFields();
    EXPECT_TRUE(fields.Has("(ZONE")); // an opening parenthesis does not make the field unknown
    EXPECT_TRUE(fields.Has("NAME"));
    EXPECT_FALSE(fields.Has("GONE"));
    EXPECT_FALSE(fields.Has("zone"));
    // A text containing a union word would be split into two rows when read back, so it cannot be
    // kept; FILTER alone is no union.
    EXPECT_FALSE(IsKeepableFilterText("A FILTER_OR B"));
    EXPECT_TRUE(IsKeepableFilterText("FILTER"));
}

class KeptFiltersTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        trv::SetCompanyAlias("ACME");
        CFetch::ResetDefinitionFiles();
    }
    // The alias, the definition files and the profile cache outlive the fixture object, so they
    // are reset here for the next test. GoogleTest calls this before it destroys the fixture and
    // with it `program`.
    void TearDown() override
    {
        CFetch::ResetDefinitionFiles();
        trv::ClearProfileCache();
        trv::ResetAppGlobals();
    }

    trv::test::ProgramFolder program{"trv_kept_filters"};
};

// A section is taken whole from one file, not merged: ORDERS stands in both, the company's file
// wins and CODE from Data.ini is absent. RESOURCES stands only in Data.ini and is found there.
TEST_F(KeptFiltersTest, TheFieldSetComesFromTheFileThatHoldsIt)
{
    program.Write("Data.ini", "[CUSTOMER_FILTERS_RESOURCES]\nPLATE=TEXT\n"
                              "[CUSTOMER_FILTERS_ORDERS]\nCODE=TEXT\n");
    program.Write("ACME/Configuration/CustomData.ini",
                  "[CUSTOMER_FILTERS_ORDERS]\nZONE=TEXT\nWEIGHT=DOUBLE\nBARE\n");

    const TFilterFieldSet orders = LoadFilterFieldSet(FILTER_ORDERS);
    EXPECT_EQ(orders.section, "CUSTOMER_FILTERS_ORDERS");
    // ZONE, WEIGHT and BARE: a line without an equals sign still counts as a field.
    ASSERT_EQ(orders.fields.size(), 3u);
    EXPECT_EQ(orders.TypeOf("ZONE"), "TEXT");
    EXPECT_EQ(orders.TypeOf("WEIGHT"), "DOUBLE");
    EXPECT_TRUE(orders.Has("BARE"));
    EXPECT_FALSE(orders.Has("CODE"));

    const TFilterFieldSet resources = LoadFilterFieldSet(FILTER_RESOURCES);
    ASSERT_EQ(resources.fields.size(), 1u);
    EXPECT_EQ(resources.TypeOf("PLATE"), "TEXT");

    // A known filter kind without a section in either file has no fields but keeps its section
    // name; an unknown number gives an empty name as well.
    EXPECT_TRUE(LoadFilterFieldSet(FILTER_WAREHOUSES).fields.empty());
    EXPECT_EQ(LoadFilterFieldSet(FILTER_REAL_TIME_LOAD).section, "CUSTOMER_FILTERS_REAL_TIME_LOAD");
    EXPECT_TRUE(LoadFilterFieldSet(9).section.empty());
}

TEST_F(KeptFiltersTest, SavedFiltersAndLastChoicesKeepTheirSections)
{
    const std::string file = program.File("Filters.ini");
    // A temporary copy whose folder does not exist yet.
    const std::string copy = program.File("tmp/Trevantor/ACMEFilters.ini");
    const CKeptFilters kept("CUSTOMER_FILTERS_ORDERS", file, copy);
    EXPECT_FALSE(kept.HasSavedFilters());
    EXPECT_TRUE(kept.SavedNames().empty());

    ASSERT_TRUE(kept.Save("North", "ZONE = N1 FILTER_OR ZONE = N2"));
    // An empty name keeps the filter as the last one, which Stored("") returns and SavedNames
    // leaves out.
    ASSERT_TRUE(kept.Save("", "CODE = 1"));
    ASSERT_TRUE(kept.Save("South", "ZONE = S"));
    // Saving under an existing name replaces the text and adds no second entry to the list.
    ASSERT_TRUE(kept.Save("North", "ZONE = N3"));
    EXPECT_TRUE(kept.HasSavedFilters());
    EXPECT_EQ(kept.SavedNames(), (std::vector<std::string>{"North", "South"}));
    EXPECT_EQ(trv::GetProfileString("KEEP_CUSTOMER_FILTERS_ORDERS", "North", "", file),
              "##ZONE = N3");
    EXPECT_EQ(kept.Stored(""), "##CODE = 1");
    EXPECT_EQ(kept.Stored("Missing"), "");

    kept.RememberChosenName("North");
    EXPECT_EQ(kept.LastChosenName(), "North");
    EXPECT_EQ(kept.LastGeneralName(), "North");
    EXPECT_EQ(trv::GetProfileString("KEEP_SAVED_GENERAL", "Last", "", copy), "North");

    // Unlike Save, which adds the ## itself, this call is given the text with its ## and stores it
    // unchanged. Name and text go to two sections of the copy, both under the key Last.
    kept.RememberSimpleChoice("South", "##ZONE = S");
    EXPECT_EQ(trv::GetProfileString("KEEP_SAVED_CUSTOMER_FILTERS_ORDERS", "Last", "", copy),
              "South");
    EXPECT_EQ(trv::GetProfileString("KEEP_CUSTOMER_FILTERS_ORDERS", "Last", "", copy),
              "##ZONE = S");
    // The filters file's own last filter is the user filter's, untouched by the simple choice.
    EXPECT_EQ(kept.Stored(""), "##CODE = 1");
}

} // namespace
