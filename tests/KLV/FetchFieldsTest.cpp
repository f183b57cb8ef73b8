/*
 * Checks how a definition line becomes a field's value. The first tests call the classification
 * directly, or set the members of a CFetch by hand and parse a place or cut a raw value out of a
 * line. The later ones open sections of Fields.ini with Init and read fields through GetField,
 * which classifies the line, evaluates it with the fields it refers to and caches the result for
 * the record. They also cover references in a circle, classification after a new Init, computing
 * from the output record and the messages for required fields.
 */
#include "FetchTestProgram.h"
#include "KLV/Fetch.h"
#include "KLV/FetchExpression.h"
#include "KLV/Translate.h"
#include "TestPaths.h"
#include "platform/OleDate.h"
#include "platform/UserPrompt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace {

// The expected values of the evaluation tests depend on the lines of this file, so the two must
// change together.
const std::string kFieldsIni = trv::test::TestDataDir() + "/fetch/fields/Fields.ini";

// ---- Classification ------------------------------------------------------------------------

TEST(FetchExpressionTest, ClassifiesLinesByKeywordThenShape)
{
    // What counts as a place depends on these rules. Fixed text wants a start and a length, with
    // the start counted from 1, so "0,10" is plain. Separated text takes one column number from 1,
    // an INI entry also takes 0, and a database takes a column name that is not empty.
    const FetchPlaceRules fixedText{FETCH_KIND_ASCII, false};
    const FetchPlaceRules separatedText{FETCH_KIND_ASCII, true};
    const FetchPlaceRules ini{FETCH_KIND_INI, true};
    const FetchPlaceRules database{FETCH_KIND_DATABASE, false};
    struct Case
    {
        const char* expression;
        FetchPlaceRules rules;
        int kind;
        // 0 where the keyword is recognised but its arguments do not fit; the kind is still
        // reported, so a malformed function differs from a plain line.
        int ok;
        const char* argument;
    };
    // A keyword counts at the very start and in capitals, so " VALUE=1" and "sumint(A,B)" are
    // plain lines. GET_DAY_FROM_ZERO must not be taken for GET_DAY, though it starts with the same
    // letters. Without its closing bracket "SUMINT(A,B" still hands over "A,B", with ok at 0.
    const Case cases[] = {
        {"", fixedText, LINE_UNDEFINED, 1, ""},
        {"VALUE=", fixedText, LINE_VALUE, 1, ""},
        {"VALUE=A,B", fixedText, LINE_VALUE, 1, "A,B"},
        {" VALUE=1", fixedText, LINE_PLAIN, 1, " VALUE=1"},
        {"+\"ABC\"+CODE", fixedText, LINE_CONCAT, 1, "\"ABC\"+CODE"},
        {"SUMINT(A,B)", fixedText, LINE_SUMINT, 1, "A,B"},
        {"SUMINT(A,B", fixedText, LINE_SUMINT, 0, "A,B"},
        {"SUMINT(,B)", fixedText, LINE_SUMINT, 0, ",B"},
        {"SUMINT(A,)", fixedText, LINE_SUMINT, 0, "A,"},
        {"sumint(A,B)", separatedText, LINE_PLAIN, 1, "sumint(A,B)"},
        {"MID(F,1)", fixedText, LINE_MID, 0, "F,1"},
        {"MID(F,1,2)", fixedText, LINE_MID, 1, "F,1,2"},
        {"SUBST(F,A)", fixedText, LINE_SUBST, 0, "F,A"},
        {"SUBST(F,A,B)", fixedText, LINE_SUBST, 1, "F,A,B"},
        {"SUMTIMEMINUTES(T,5)", fixedText, LINE_SUMTIMEMINUTES, 1, "T,5"},
        {"NUMLINEA and more", fixedText, LINE_NUMLINEA, 1, " and more"},
        {"GET_DAY(D)", fixedText, LINE_GET_DAY, 1, "D"},
        {"GET_DAY_FROM_ZERO(D)", fixedText, LINE_GET_DAY_FROM_ZERO, 1, "D"},
        {"IF_THEN(A=1,=x)", fixedText, LINE_IF_THEN, 0, "A=1,=x"},
        {"RGB(1,2,3)", fixedText, LINE_RGB, 1, "1,2,3"},
        {"(a),(b),c,d", fixedText, LINE_LINKED, 1, "(a),(b),c,d"},
        {"(a),(b),c", fixedText, LINE_LINKED, 0, "(a),(b),c"},
        {"(a)(b),c,d", fixedText, LINE_LINKED, 0, "(a)(b),c,d"},
        {"5,10", fixedText, LINE_POSITION, 1, "5,10"},
        {"5,010,3,DEFAULT=VALUE=x", fixedText, LINE_POSITION, 1, "5,010,3,DEFAULT=VALUE=x"},
        {"0,10", fixedText, LINE_PLAIN, 1, "0,10"},
        {"A,10", fixedText, LINE_PLAIN, 1, "A,10"},
        {"5,", fixedText, LINE_PLAIN, 1, "5,"},
        {"3", separatedText, LINE_POSITION, 1, "3"},
        {"3,DEFAULT=FIELD", separatedText, LINE_POSITION, 1, "3,DEFAULT=FIELD"},
        {"0", separatedText, LINE_PLAIN, 1, "0"},
        {"0", ini, LINE_POSITION, 1, "0"},
        {"-1", ini, LINE_PLAIN, 1, "-1"},
        {"ORDER_DATE", database, LINE_POSITION, 1, "ORDER_DATE"},
        {"[]", database, LINE_PLAIN, 1, "[]"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.expression);
        std::string argument;
        // Starts at a value that no case expects, so a call that leaves ok unset fails.
        int ok = -1;
        EXPECT_EQ(ClassifyExpression(test.expression, test.rules, argument, ok), test.kind);
        EXPECT_EQ(ok, test.ok);
        EXPECT_EQ(argument, test.argument);
    }
}

// ---- Field sources -------------------------------------------------------------------------

TEST(FetchSourcesTest, PlacesByKind)
{
    struct Case
    {
        int kind;
        const char* separator;
        const char* source;
        int result;
        int start;
        int length;
        // The optional third number of a fixed place, stored as m_nListWidth; -1 when it is not
        // given.
        int third;
        char pad;
        const char* column;
        // What ProcessINILine leaves in the source after cutting off the place.
        const char* rest;
    };
    // In "5,010" the zero before the length becomes the pad character and the length is 10; a
    // blank there pads with blanks. A lone "5" fails for fixed text, which needs a length, but the
    // start is stored all the same.
    const Case cases[] = {
        {FETCH_KIND_ASCII, "", "5,010", 1, 5, 10, -1, '0', "", ""},
        {FETCH_KIND_ASCII, "", "5, 10", 1, 5, 10, -1, ' ', "", ""},
        {FETCH_KIND_ASCII, "", "5,10", 1, 5, 10, -1, '#', "", ""},
        {FETCH_KIND_ASCII, "", "5,0", 1, 5, 0, -1, '#', "", ""},
        {FETCH_KIND_ASCII, "", "5,10,3", 1, 5, 10, 3, '#', "", ""},
        {FETCH_KIND_ASCII, "", "5,10,DEFAULT=VALUE=x", 1, 5, 10, -1, '#', "", "DEFAULT=VALUE=x"},
        {FETCH_KIND_ASCII, "", "5", 0, 5, -1, -1, '#', "", ""},
        {FETCH_KIND_ASCII, ";", "3,DEFAULT=OTHER", 1, 3, -1, -1, '#', "", "DEFAULT=OTHER"},
        {FETCH_KIND_ASCII, ";", "", 0, -1, -1, -1, '#', "", ""},
        {FETCH_KIND_INI, "|", "2", 1, 2, -1, -1, '#', "", ""},
        {FETCH_KIND_DATABASE, "", "[Order Date],DEFAULT=VALUE=0", 1, -1, -1, -1, '#', "Order Date",
         "DEFAULT=VALUE=0"},
        {FETCH_KIND_DATABASE, "", "[]", 0, -1, -1, -1, '#', "", ""},
        {FETCH_KIND_CALCULATED, "", "NAME", 1, -1, -1, -1, '#', "NAME", ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.source);
        CFetch fetch;
        fetch.m_nKind = test.kind;
        fetch.m_strSeparator = test.separator;
        // Set to a mark beforehand, so that a line without a pad character of its own is seen to
        // leave it alone.
        fetch.m_chPad = '#';
        std::string source = test.source;
        std::string linking;
        std::string linked;
        EXPECT_EQ(fetch.ProcessINILine(source, linking, linked), test.result);
        EXPECT_EQ(fetch.m_nPosition, test.start);
        EXPECT_EQ(fetch.m_nLength, test.length);
        EXPECT_EQ(fetch.m_nListWidth, test.third);
        EXPECT_EQ(fetch.m_chPad, test.pad);
        EXPECT_EQ(fetch.m_strColumn, test.column);
        EXPECT_EQ(source, test.rest);
    }
}

// A path with a leading backslash is looked up without it and without the prefix. "Item" becomes
// "Doc.Item", found at index 4, so its position is 4 + 1 = 5. A path that is not found gives
// position 0 and the call still succeeds.
TEST(FetchSourcesTest, DocumentPathsTakeThePrefixUnlessRooted)
{
    CFetch fetch;
    fetch.m_nKind = FETCH_KIND_XML;
    fetch.m_nMode = FETCH_MODE_READ;
    fetch.m_strSeparator = "#,#";
    fetch.m_mapFormat["PREFIXXML"] = "Doc";
    fetch.m_mapColumns = {{"Root\\Item", 1}, {"Doc.Item", 4}};
    struct Case
    {
        const char* path;
        int position;
    };
    const Case cases[] = {{"\\Root\\Item", 2}, {"Item", 5}, {"Missing", 0}};
    for (const Case& test : cases) {
        std::string source = test.path;
        std::string linking;
        std::string linked;
        EXPECT_TRUE(fetch.ProcessINILine(source, linking, linked)) << test.path;
        EXPECT_EQ(fetch.m_nPosition, test.position) << test.path;
    }
}

TEST(FetchSourcesTest, LinksSplitIntoTheirListsOrReportTheWholeSourcePart)
{
    // Records what would be shown to the user, so the test can check the message without a dialog.
    trv::RecordingUserPrompt prompt;
    // The text is fixed here so that the message can be compared whole: first the source part,
    // then the definition file.
    SetTranslation("LinkingFieldsFormatNotCorrect", "Link %s in %s");
    CFetch fetch;
    fetch.m_nKind = FETCH_KIND_ASCII;
    fetch.m_strDefinitionFile = "Data.ini";

    std::string source = "(A,B),(C,D),CHILD,X,LIST";
    std::string linking;
    std::string linked;
    EXPECT_TRUE(fetch.ProcessINILine(source, linking, linked));
    EXPECT_EQ(linking, "A,B");
    EXPECT_EQ(linked, "C,D");
    EXPECT_EQ(source, "CHILD,X,LIST");
    EXPECT_TRUE(prompt.calls.empty());

    // The comma between the two lists is missing, so the line is refused and the message shows the
    // source part uncut.
    source = "(A)(B),CHILD,X";
    EXPECT_FALSE(fetch.ProcessINILine(source, linking, linked));
    ASSERT_EQ(prompt.calls.size(), 1u);
    EXPECT_EQ(prompt.calls[0].key, "LinkingFieldsFormatNotCorrect");
    EXPECT_EQ(prompt.calls[0].text, "Link (A)(B),CHILD,X in Data.ini");
    // The dictionary is shared by the whole program, so the text set above must not reach later
    // tests.
    trv::ResetDictionary();
}

// Positions in fixed text count characters, not bytes: "Ñandú" takes five characters in seven
// bytes, and after two blanks X stands at 8. Trailing blanks are cut there, while a separated
// value keeps its own. A place past the end gives an empty text.
TEST(FetchRawValueTest, ValueAtThePlaceOfTheCurrentRecord)
{
    struct Case
    {
        int kind;
        const char* separator;
        const char* line;
        int position;
        int length;
        const char* value;
    };
    // The UTF-8 literals are split because a hexadecimal escape runs on over following letters
    // such as the a of "and".
    const Case cases[] = {
        {FETCH_KIND_ASCII, "", "  ABC  DEF", 3, 5, "ABC"},
        {FETCH_KIND_ASCII, "",
         "\xC3\x91"
         "and\xC3\xBA  X",
         1, 5,
         "\xC3\x91"
         "and\xC3\xBA"},
        {FETCH_KIND_ASCII, "",
         "\xC3\x91"
         "and\xC3\xBA  X",
         8, 1, "X"},
        {FETCH_KIND_ASCII, "", "short", 9, 3, ""},
        {FETCH_KIND_ASCII, "", "short", -1, 3, ""},
        {FETCH_KIND_ASCII, ";", "\"a;b\"; c ", 1, -1, "a;b"},
        {FETCH_KIND_ASCII, ";", "\"a;b\"; c ", 2, -1, " c "},
        {FETCH_KIND_ASCII, ";", "\"a;b\"; c ", 3, -1, ""},
        {FETCH_KIND_INI, "|", "KEY=a|b|c", 0, -1, "KEY"},
        {FETCH_KIND_INI, "|", "KEY=a|b|c", 2, -1, "b"},
        {FETCH_KIND_INI, "|", "KEY=a|b|c", 4, -1, ""},
        {FETCH_KIND_CALCULATED, "", "anything", 1, 1, ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.line) + " @" + std::to_string(test.position));
        CFetch fetch;
        fetch.m_nKind = test.kind;
        fetch.m_strSeparator = test.separator;
        fetch.m_strStringDelimiter = "\"";
        // Both members get the text, as the kind decides which of them holds the current record:
        // the line of a text file or the entry of an INI file.
        fetch.m_strCurrentLine = test.line;
        fetch.m_strCurrentIniEntry = test.line;
        fetch.m_nPosition = test.position;
        fetch.m_nLength = test.length;
        EXPECT_EQ(fetch.ReadRawValue(), test.value);
    }
}

// ---- Evaluation over a computed definition -------------------------------------------------

class FetchFieldsTest : public FetchTestProgram
{
  protected:
    static int Open(CFetch& fetch, const std::string& name)
    {
        // Tests that open through here share these arguments, so a different one can change the
        // computed values they expect.
        return fetch.Init(name, "15012024", "10", FETCH_MODE_READ, "orders.txt", "", "", 1, nullptr,
                          "", kFieldsIni);
    }

    static std::string Field(CFetch& fetch, const std::string& name)
    {
        int linked = -1;
        return fetch.GetField(name, linked);
    }

    int CountTraced(const std::string& start) const
    {
        // Kept in a variable because both iterators must belong to the same list.
        const auto messages = TraceMessages();
        return static_cast<int>(
            std::count_if(messages.begin(), messages.end(), [&](const std::string& message) {
                // With a start position of 0, rfind can match just at the beginning, which makes
                // this a test for the prefix.
                return message.rfind(start, 0) == 0;
            }));
    }
};

TEST_F(FetchFieldsTest, EveryFunctionOfTheLanguage)
{
    trv::RecordingUserPrompt prompt;
    // A single answer is queued. ASKED takes it, and the second pass still expects "D1" because
    // the value then comes from the cache.
    prompt.textAnswers = {"D1"};
    CFetch fetch;
    ASSERT_TRUE(Open(fetch, "CALC"));
    struct Case
    {
        const char* field;
        const char* value;
    };
    // Integer division and modulo by zero read empty, while a float division by zero gives
    // "0.000000". Weekdays count from Monday as 0 to Sunday as 6. Colours hold red in the low
    // byte: 328193 = 1 + 2 * 256 + 5 * 65536. SERIAL counts days from 30 December 1899, so 45306
    // is 15 January 2024. Functions with missing or uneven arguments read empty.
    const Case cases[] = {
        {"VALUE_COMMA", "A,B"},
        {"EMPTY", ""},
        {"CONCAT", "ABCX7"},
        {"CONCAT_PLUS", "A+BX7!"},
        {"CONCAT_TRAILING", ""},
        {"DAY_MONDAY", "0"},
        {"DAY_SUNDAY", "6"},
        {"DAY_ARGUMENT", "0"},
        {"SUMDAYS_RANGE", "25/01/2024"},
        {"SUMDAYS_BACK", "31/12/2023"},
        {"SUMDAYS_EMPTY", ""},
        {"YEARS", "23"},
        {"YEARS_EMPTY", "0"},
        {"SAME", "S"},
        {"DIFFERENT", "N"},
        {"MIDDLE", "CDE"},
        {"MIDDLE_TWO", "BC"},
        {"MIDDLE_SHORT", ""},
        {"RIGHT_LONG", "ABC"},
        {"RIGHT_TWO", "DE"},
        {"POS_TEXT", "3"},
        {"POS_NONE", "0"},
        {"POS_FIELD", "1"},
        {"SUBST_TEXT", "A-DE"},
        {"SUBST_FIELD", "xDE"},
        {"SUM_INT", "12"},
        {"SUB_INT", "2"},
        {"MULT_INT", "42"},
        {"DIV_INT", "3"},
        {"DIV_INT_NEGATIVE", "-3"},
        {"DIV_INT_ZERO", ""},
        {"MOD_INT", "1"},
        {"MOD_ZERO", ""},
        {"SUM_INT_OPEN", ""},
        {"SUM_INT_NO_FIRST", ""},
        {"SUM_FLOAT", "3.750000"},
        {"SUB_FLOAT", "-3.500000"},
        {"MULT_FLOAT", "7.500000"},
        {"DIV_FLOAT", "2.500000"},
        {"DIV_FLOAT_ZERO", "0.000000"},
        {"SUM_TIME", "10:00"},
        {"SUB_TIME", "-01:30"},
        {"SUM_TIME_MINUTES", "09:00"},
        {"SUB_TIME_MINUTES", "08:25"},
        {"WORKING_FRIDAY", "29/01/2024"},
        {"WORKING_RANGE", "29/01/2024"},
        {"WORKING_BACK", "12/01/2024"},
        {"WORKING_BACK_WEEK", "08/01/2024"},
        {"WORKING_EMPTY", ""},
        {"ENUM_MATCH", "1"},
        {"BINENUM_MATCH", "2"},
        {"ENUM_FIRST", "0"},
        {"ENUM_NONE", "0"},
        {"BINENUM_NONE", "0"},
        {"ENUM_ALONE", ""},
        {"CASE_MATCH", "x"},
        {"CASE_DEFAULTED", "y"},
        {"CASE_UNMATCHED", "B"},
        {"CASE_FIELD", "ABCDE"},
        {"CASE_UNEVEN", ""},
        {"IF_TRUE", "yes"},
        {"IF_FALSE", "ABCDE"},
        {"IF_NUMBER", "big"},
        {"IF_SHORT", ""},
        {"LINE", "0"},
        {"LINE_MORE", "0"},
        {"MINUTES", "510"},
        {"MINUTES_EMPTY", "0"},
        {"MINUTES_UNDEFINED", "-2147483648"},
        {"WEEK_JAN7", "1"},
        {"WEEK_JAN8", "2"},
        {"WEEK_JAN8_2023", "1"},
        {"YEAR", "2024"},
        {"MONTH", "1"},
        {"DAY", "15"},
        {"HOUR", "8"},
        {"MINUTE", "45"},
        {"SERIAL", "45306"},
        {"ASKED", "D1"},
        {"ASKED_OTHER", ""},
        {"TEXT_ZEROS", "12"},
        {"TEXT_SOME", "12.05"},
        {"TEXT_HALF", "12.5"},
        {"RED", "255"},
        {"BLUE", "16711680"},
        {"MIXED", "328193"},
        {"RGB_SHORT", ""},
        {"CUT", "ABCDEFGH"},
        {"CUT_MID", "ABCD"},
        {"PLAIN", ""},
        {"DEFAULT_VALUE", "zz"},
        {"DEFAULT_FIELD", "X7"},
        {"LOWER", ""},
        {"NO_SUCH_FIELD", ""},
    };
    for (const Case& test : cases)
        EXPECT_EQ(Field(fetch, test.field), test.value) << test.field;
    // A second read of each comes from the record's cache and gives the same.
    for (const Case& test : cases)
        EXPECT_EQ(Field(fetch, test.field), test.value) << test.field << " (cached)";

    const std::string today = trv::OleDate::GetCurrentTime().Format("%d/%m/%Y");
    EXPECT_EQ(Field(fetch, "NOW_DATE"), today);
    // The time changes while the test runs, so just the date and the length are checked: 10
    // characters of date, a blank and 5 of time make 16.
    EXPECT_EQ(Field(fetch, "NOW_STAMP").substr(0, 11), today + " ");
    EXPECT_EQ(Field(fetch, "NOW_STAMP").size(), 16u);

    // Each field was read twice but traced once, because the second read did not evaluate the line
    // again.
    EXPECT_EQ(CountTraced("DIV_INT_ZERO: division by zero"), 1);
    EXPECT_EQ(CountTraced("MOD_ZERO: division by zero"), 1);
}

// The typed readers parse the text that GetField computes: "10:00" becomes 600 minutes, "-01:30"
// becomes -90, and "S" counts as true. The unset time must come through as kUnsetTime and not as
// 0.
TEST_F(FetchFieldsTest, TypedReadersOfComputedFields)
{
    CFetch fetch;
    ASSERT_TRUE(Open(fetch, "CALC"));
    EXPECT_EQ(fetch.GetFieldInt("SUM_INT"), 12);
    EXPECT_EQ(fetch.GetFieldTime("SUM_TIME"), 600);
    EXPECT_EQ(fetch.GetFieldTime("SUB_TIME"), -90);
    EXPECT_EQ(fetch.GetFieldTime("UNDEF"), kUnsetTime);
    EXPECT_TRUE(fetch.GetFieldBool("SAME"));
    EXPECT_EQ(fetch.GetFieldDate("WORKING_FRIDAY", trv::OleDate()), trv::OleDate(2024, 1, 29));
}

// A circle of references must end by itself, read empty and leave one trace line for the field
// that closes it, not one for each level. OK, from the same section, must still give its value
// afterwards.
TEST_F(FetchFieldsTest, FieldsReferringToEachOtherReadEmptyWithOneTraceLine)
{
    CFetch fetch;
    ASSERT_TRUE(Open(fetch, "LOOP"));
    EXPECT_EQ(Field(fetch, "A"), "");
    EXPECT_EQ(CountTraced("Field: A refers to itself"), 1);
    const struct
    {
        const char* field;
        const char* value;
    } cases[] = {{"B", ""}, {"C", ""}, {"SELF", ""}, {"WIDE", ""}, {"P", ""}, {"OK", "fine"}};
    for (const auto& test : cases)
        EXPECT_EQ(Field(fetch, test.field), test.value) << test.field;
    // The nesting count must be back at 0 even after a circle was cut short, or later reads would
    // start from a wrong depth.
    EXPECT_EQ(fetch.m_nFieldDepth, 0);
}

TEST_F(FetchFieldsTest, MalformedConditionIsShownOnceAndReadsEmpty)
{
    trv::RecordingUserPrompt prompt;
    CFetch fetch;
    ASSERT_TRUE(Open(fetch, "BADIF"));
    EXPECT_EQ(Field(fetch, "BROKEN"), "");
    // Without this the second read would come from the cache. Evaluating the line again shows that
    // the message appears once while the trace is written both times.
    fetch.ClearFieldCache();
    EXPECT_EQ(Field(fetch, "BROKEN"), "");
    ASSERT_EQ(prompt.calls.size(), 1u);
    EXPECT_NE(prompt.calls[0].text.find("IF_THEN"), std::string::npos);
    EXPECT_EQ(CountTraced("LookSpecialLinesIf, "), 2);
}

TEST_F(FetchFieldsTest, ClassificationFollowsANewInit)
{
    CFetch fetch;
    ASSERT_TRUE(Open(fetch, "LOOP"));
    EXPECT_EQ(Field(fetch, "OK"), "fine");
    // The same object now holds another section. OK has no line there, so a classification kept
    // from before would wrongly give "fine".
    ASSERT_TRUE(Open(fetch, "CALC"));
    EXPECT_EQ(Field(fetch, "OK"), "");
    EXPECT_EQ(Field(fetch, "CONCAT"), "ABCX7");
    std::string argument;
    int ok = 0;
    // With a last argument of 0 the name is looked up in the definition; with 1, as further down,
    // the text passed is itself the line.
    EXPECT_EQ(fetch.GetLineFormat("CONCAT", argument, ok, 0), LINE_CONCAT);
    EXPECT_EQ(argument, "\"ABC\"+CODE");
    EXPECT_EQ(fetch.GetLineFormat("SUMINT(1", argument, ok, 1), LINE_SUMINT);
    EXPECT_EQ(ok, 0);
}

// File, section and field name stay the same while the line changes from a constant to a
// concatenation. A classification kept by name across Init would still treat it as the constant.
TEST_F(FetchFieldsTest, LinesChangedBetweenTwoInitsAreClassifiedAgain)
{
    const std::string file = Path("Changing.ini");
    // Opening the stream truncates the file, and the temporary closes at the end of the statement,
    // so the next Init reads the new line.
    auto write = [&file](const char* line) {
        std::ofstream(file) << "[BOOL]\nDEFAULT=1,0\n[TIME]\nDEFAULT=HH:MM\n[DATE]\n"
                               "DEFAULT=DD/MM/YYYY\n[ONE_FORMAT]\nTYPE=FETCH_CALCULATED\n[ONE]\n"
                            << line << "\n";
    };
    CFetch fetch;
    write("F=VALUE=first");
    ASSERT_TRUE(fetch.Init("ONE", "", "", FETCH_MODE_READ, "", "", "", 1, nullptr, "", file));
    EXPECT_EQ(Field(fetch, "F"), "first");
    write("F=+\"sec\"+\"ond\"");
    ASSERT_TRUE(fetch.Init("ONE", "", "", FETCH_MODE_READ, "", "", "", 1, nullptr, "", file));
    EXPECT_EQ(Field(fetch, "F"), "second");
}

TEST_F(FetchFieldsTest, VariablesComputeFromTheLineWhenTheirEntryIsSet)
{
    CFetch fetch;
    ASSERT_TRUE(Open(fetch, "CALC"));
    // An entry in the map makes a field compute from its line. CODE needs one as well, because
    // CONCAT refers to it and would otherwise take it from the output record, which is empty here.
    const FetchTextMap variables = {{"CONCAT", "1"}, {"CODE", "1"}};
    int linked = 0;
    EXPECT_EQ(fetch.GetField("CONCAT", linked, 0, 0, &variables), "ABCX7");
    // Without an entry a field takes the output record's value: none here.
    EXPECT_EQ(fetch.GetField("SUM_INT", linked, 0, 0, &variables), "");
}

TEST_F(FetchFieldsTest, ListsOfTimesAndEarthCentredCoordinates)
{
    CFetch fetch;
    ASSERT_TRUE(Open(fetch, "CALC"));
    const CSmartIntArray minutes = fetch.GetFieldListTime("TIMES", 60, 1200, 0, 0, nullptr);
    // Copied into a vector so that the list can be compared in one step, its order included.
    EXPECT_EQ(std::vector<int>(minutes.begin(), minutes.end()), (std::vector<int>{480, 1200, 60}));

    FetchTextArray names;
    for (const char* name : {"ECEF_X", "ECEF_ZERO", "ECEF_ZERO"})
        names.Add(name);
    TGeoCoordinate raw;
    fetch.GetFieldCoordinates(raw, names, 0, 0, kNotLocatedCoordinate);
    // Without a coordinates format the three fields are not converted.
    EXPECT_DOUBLE_EQ(raw.longitude, 6378.137) << "not ECEF: X is the longitude as read";

    // Now the fields are X, Y and Z from the centre of the earth. 6378.137 is the equatorial
    // radius in kilometres, so the point on the X axis lies on the equator at longitude 0.
    fetch.m_strCoordinatesFormat = "ECEF";
    TGeoCoordinate converted;
    fetch.GetFieldCoordinates(converted, names, 0, 0, kNotLocatedCoordinate);
    // Compared with a tolerance, as the conversion works in floating point and need not give an
    // exact 0.
    EXPECT_NEAR(converted.longitude, 0.0, 1e-6);
    EXPECT_NEAR(converted.latitude, 0.0, 1e-6);
}

// In write mode an operand comes from what SetField stored, not from a record read. SUM_FREE has
// an entry and is computed from its line: with FREE at 40 it gives 47.
TEST_F(FetchFieldsTest, ComputedFromTheOutputRecordWhenWriting)
{
    CFetch fetch;
    ASSERT_TRUE(fetch.Init("CALC", "15012024", "10", FETCH_MODE_WRITE, "", "", "", 1, nullptr, "",
                           kFieldsIni));
    fetch.SetField("FREE", "40");
    const FetchTextMap variables = {{"SUM_FREE", "1"}};
    int linked = 0;
    // The operand FREE has no entry in the map: it is the value set for it.
    EXPECT_EQ(fetch.GetField("SUM_FREE", linked, 0, 0, &variables), "47");
    EXPECT_EQ(fetch.GetField("FREE", linked, 0, 1, nullptr), "40");
    // A field without an entry is not computed: its output value, none here.
    EXPECT_EQ(fetch.GetField("CONCAT", linked, 0, 1, nullptr), "");
    // Writing, a place gives the value set for it, and a constant its text.
    fetch.SetField("DEFAULT_VALUE", "set");
    EXPECT_EQ(fetch.GetField("DEFAULT_VALUE", linked), "set");
    EXPECT_EQ(fetch.GetField("VALUE_COMMA", linked), "A,B");
}

// ---- Required fields -------------------------------------------------------------------------

TEST_F(FetchFieldsTest, MissingRequiredFieldIsReportedWithPositionLineAndFile)
{
    // Both texts are fixed so that the order of their values can be checked: field, error text and
    // description value, then position, line and file.
    SetTranslation("ThisFieldIsRequired", "%s is required (%s: %s)");
    SetTranslation("RequiredPosition", "position %d, line %d, file %s");
    CFetch fetch;
    ASSERT_TRUE(Open(fetch, "CALC"));
    trv::RecordingUserPrompt prompt;
    fetch.m_strErrorText = "Orders";
    // The name of a field, not a text to show: the message prints its value, X7.
    fetch.m_strDescription = "CODE";
    fetch.m_nPosition = 12;
    fetch.m_nRecord = 3;

    // The caller still gets its default, so reading can go on; the messages are collected and not
    // shown yet.
    EXPECT_EQ(fetch.GetFieldString("EMPTY", "fallback", 1), "fallback");
    ASSERT_EQ(fetch.m_arrRequiredMessages.GetSize(), 2);
    EXPECT_EQ(fetch.m_arrRequiredMessages[0], "EMPTY is required (Orders: X7)");
    EXPECT_EQ(fetch.m_arrRequiredMessages[1], "position 12, line 3, file orders.txt");

    // The collected messages go into one question, joined by line breaks, and the list is emptied
    // so that a second report cannot repeat them.
    EXPECT_TRUE(fetch.ReportRequiredMessages());
    ASSERT_EQ(prompt.calls.size(), 1u);
    EXPECT_EQ(prompt.calls[0].kind, "question");
    EXPECT_EQ(prompt.calls[0].text,
              "EMPTY is required (Orders: X7)\nposition 12, line 3, file orders.txt");
    EXPECT_EQ(fetch.m_arrRequiredMessages.GetSize(), 0);
    // Takes the two texts out of the shared dictionary again.
    trv::ResetDictionary();
}

} // namespace
