/*
 * Fixes the behaviour of the general helpers for text, masks, times, distances and files, mostly
 * with tables of input and expected result. The extraction helpers share one contract: they return
 * the token and cut it, together with its separator, from the front of the caller's string, so the
 * tables check both the token and the rest. The tests are independent of each other, and the last
 * one also touches the running process and a temporary file.
 */
#include "KLV/Utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace {

// Copies into a standard vector, so a whole list can be compared, and printed on failure, by a
// single EXPECT_EQ.
std::vector<std::string> ArrayItems(const CSmartStringArray& array)
{
    return std::vector<std::string>(array.begin(), array.end());
}

CSmartStringArray Array(std::initializer_list<const char*> items)
{
    CSmartStringArray array;
    for (const char* item : items)
        array.Add(item);
    return array;
}

} // namespace

TEST(Utils, ExtractTokenTable)
{
    struct Case
    {
        const char* text;
        const char* separator;
        // Where the search for the separator begins, not where the token begins: from 2 in "a;b;c"
        // the next separator is at 3, and the token is "a;b".
        int start;
        bool quoteAware;
        const char* token;
        const char* rest;
    };
    // Without a match, or with an empty separator, the whole text is the token and nothing
    // remains. Quote-aware extraction keeps the quotes in the token, accepts either kind, and
    // ignores an apostrophe inside double quotes, as in "it's".
    const Case cases[] = {
        {"a;b;c", ";", 0, false, "a", "b;c"},
        {"abc", ";", 0, false, "abc", ""},
        {";b", ";", 0, false, "", "b"},
        {"a::b", "::", 0, false, "a", "b"},
        {"a;b;c", ";", 2, false, "a;b", "c"},
        {"abc", "", 0, false, "abc", ""},
        {"\"a;b\";c", ";", 0, true, "\"a;b\"", "c"},
        {"'a;b';c", ";", 0, true, "'a;b'", "c"},
        {"\"a;b\";c", ";", 0, false, "\"a", "b\";c"},
        {"\"a;b;c", ";", 0, true, "\"a", "b;c"}, // an unclosed quote protects nothing
        {"x=\"1\" \"2;3\";y", ";", 0, true, "x=\"1\" \"2;3\"", "y"}, // a second quoted pair
        {"\"it's\";'a;b';c", ";", 0, true, "\"it's\"", "'a;b';c"},
        {"\"a;b\"", ";", 0, true, "\"a;b\"", ""},
    };
    for (const Case& item : cases) {
        std::string text = item.text;
        EXPECT_EQ(ExtractToken(text, item.separator, item.start, item.quoteAware), item.token)
            << item.text;
        EXPECT_EQ(text, item.rest) << item.text;
    }
    std::string text = "a|b";
    EXPECT_EQ(ExtractTokenAtChar('|', text), "a");
    // The rest of the first call is the input of the second; the last token leaves the string
    // empty.
    EXPECT_EQ(ExtractTokenAtChar('|', text), "b");
    EXPECT_EQ(text, "");
}

TEST(Utils, ExtractQuotedFieldTable)
{
    struct Case
    {
        const char* text;
        const char* token;
        const char* rest;
    };
    // Here the enclosing quotes are removed, unlike in ExtractToken. Without a closing quote the
    // field is read as plain text and keeps its opening one, and a quote that comes later, as in
    // the row starting with a, stays in the rest.
    const Case cases[] = {
        {"\"x,y\",z", "x,y", "z"},     {"\"x,y", "\"x", "y"}, // no closing quote
        {"plain,z", "plain", "z"},     {"\"last\"", "last", ""}, {"\"open", "\"open", ""},
        {"a,\"b,c\"", "a", "\"b,c\""}, {"\"\",z", "", "z"},
    };
    for (const Case& item : cases) {
        std::string text = item.text;
        EXPECT_EQ(ExtractQuotedField(text, ",", "\""), item.token) << item.text;
        EXPECT_EQ(text, item.rest) << item.text;
    }
    std::string text = "[a,b],c";
    // Opening and closing marks may differ; the comma between the brackets does not split.
    EXPECT_EQ(ExtractDelimitedToken(text, ",", "[", "]"), "a,b");
    EXPECT_EQ(text, "c");
}

TEST(Utils, SplittingKeepsAnEmptyLastField)
{
    CSmartStringArray fields;
    // Proves that splitting clears the target list instead of appending to it.
    fields.Add("stale");
    SplitDelimitedFields("a,b,", fields, ",", "\"", false);
    EXPECT_EQ(ArrayItems(fields), (std::vector<std::string>{"a", "b", ""}));
    SplitDelimitedFields("\"x,y\",z", fields, ",", "\"", false);
    EXPECT_EQ(ArrayItems(fields), (std::vector<std::string>{"x,y", "z"}));
    // The last argument decides what an empty text means: one empty field when true, no fields
    // when false.
    SplitDelimitedFields("", fields, ",", "\"", true);
    EXPECT_EQ(ArrayItems(fields), (std::vector<std::string>{""}));
    SplitDelimitedFields("", fields, ",", "\"", false);
    EXPECT_TRUE(ArrayItems(fields).empty());

    // With false as the last argument the quotes have no meaning, so the separator between them
    // splits and the quote marks stay in the pieces.
    SplitString("1;2;;\"3;4\"", fields, ";", false);
    EXPECT_EQ(ArrayItems(fields), (std::vector<std::string>{"1", "2", "", "\"3", "4\""}));
    // True skips empty items, and their separator with them; false keeps both.
    EXPECT_EQ(JoinStrings(Array({"a", "", "b"}), ", ", true), "a, b");
    EXPECT_EQ(JoinStrings(Array({"a", "", "b"}), ",", false), "a,,b");
    EXPECT_EQ(JoinStrings(Array({}), ",", false), "");
}

TEST(Utils, ShortestTokenAmongSeparators)
{
    struct Case
    {
        std::initializer_list<const char*> separators;
        const char* text;
        const char* token;
        const char* found;
        const char* rest;
    };
    // The separator that ends the token first wins, whatever its place in the list: " OR " comes
    // before " AND " in the last row. In "a--b" both candidates give the token "a", so the shorter
    // rest decides, "b" against "-b". A text without any separator is returned trimmed.
    const Case cases[] = {
        {{",", ";"}, "a;b,c", "a", ";", "b,c"},
        {{"-", "--"}, "a--b", "a", "--", "b"}, // the shorter rest wins
        {{";", ";"}, "a;b", "a", "", "b"},     // a full tie reports no separator
        {{",", ";"}, " no separator ", "no separator", "", ""},
        {{" AND ", " OR "}, "X=1 OR Y=2 AND Z=3", "X=1", " OR ", "Y=2 AND Z=3"},
    };
    for (const Case& item : cases) {
        std::string text = item.text;
        // A stale value shows that the output is overwritten even when no separator is found.
        std::string found = "stale";
        EXPECT_EQ(ExtractTokenAtAnySeparator(Array(item.separators), text, found), item.token)
            << item.text;
        EXPECT_EQ(found, item.found) << item.text;
        EXPECT_EQ(text, item.rest) << item.text;
    }
    std::string text = "\"a,b\";c,d";
    std::string found;
    // With a quote mark given, the comma inside the pair is passed over and the quotes are removed
    // from the token.
    EXPECT_EQ(ExtractTokenAtAnySeparator(Array({",", ";"}), text, found, "\""), "a,b");
    EXPECT_EQ(found, ";");
}

TEST(Utils, LeadingTokensAndMultiStrings)
{
    std::string text = "a,b,c";
    RemoveLeadingTokens(text, 2, ",");
    EXPECT_EQ(text, "c");
    text = "a,b";
    // Asking for more tokens than the text has empties it and is not an error.
    RemoveLeadingTokens(text, 3, ",");
    EXPECT_EQ(text, "");

    CSmartStringArray items;
    // The list ends at an empty item, which is why the literal carries two zero characters at its
    // end.
    MultiStringToArray(items, "one\0two\0\0");
    EXPECT_EQ(ArrayItems(items), (std::vector<std::string>{"one", "two"}));
    const char* list = "x\0y\0\0";
    EXPECT_EQ(GetNextMultiString(list), "x");
    // The position is kept between calls: the argument here is ignored and the list begun above
    // goes on with "y". The following call reaches the end and returns empty text.
    EXPECT_EQ(GetNextMultiString("ignored\0\0"), "y");
    EXPECT_EQ(GetNextMultiString(list), "");
}

TEST(Utils, CountingOutsideQuotes)
{
    const std::string text = "a,\"b,c\",d,'e,f'";
    // Of the five commas two lie inside quotes, one in each kind, which leaves three.
    EXPECT_EQ(CountOutsideQuotes(true, 0, ",", text, static_cast<int>(text.size())), 3);
    EXPECT_EQ(CountOutsideQuotes(false, 0, ",", text, static_cast<int>(text.size())), 5);
    // Start and end are positions with the end left out: of the commas at 1, 3 and 5 only the one
    // at 3 is in the range from 2 to 4.
    EXPECT_EQ(CountOutsideQuotes(false, 2, ",", "a,b,c,d", 4), 1);
    // An end of -1 means up to the end of the text. Two parentheses count, and the quoted one does
    // not.
    EXPECT_EQ(CountOutsideQuotes(true, 0, "(", "((a=\"(\")", -1), 2);
    // An unclosed quote hides everything after it here, while in ExtractToken it protects nothing.
    EXPECT_EQ(CountOutsideQuotes(true, 0, ")", "(a=\")", -1), 0); // inside an open quote
    EXPECT_EQ(CountChar('a', "banana"), 3);
    // The comparison is exact, so "B" at 1 is passed over and the result is 2.
    EXPECT_EQ(FindStringInArray(Array({"a", "B", "b"}), "b"), 2);
    EXPECT_EQ(FindStringInArray(Array({"a"}), "A"), -1);
    // Order does not matter, but the number of items and their contents do.
    EXPECT_TRUE(StringArraysEqual(Array({"a", "b"}), Array({"b", "a"})));
    EXPECT_FALSE(StringArraysEqual(Array({"a", "b"}), Array({"a"})));
    EXPECT_FALSE(StringArraysEqual(Array({"a", "b"}), Array({"a", "c"})));
}

TEST(Utils, CharacterTests)
{
    struct NumericCase
    {
        const char* text;
        int result;
    };
    // The result is the length of an accepted text, not just a yes: "-1.5" gives 4 and "007" gives
    // 3. Zero means refused, and an empty text counts as refused. The minus may only lead, and a
    // single point is allowed.
    const NumericCase numeric[] = {{"-1.5", 4}, {"1.2.3", 0}, {"1-2", 0}, {"", 0},
                                   {"007", 3},  {"12a", 0},   {".5", 2},  {"1,5", 0}};
    for (const NumericCase& item : numeric)
        EXPECT_EQ(IsNumeric(item.text), item.result) << item.text;

    EXPECT_TRUE(IsDateLikeText("05/03/2024"));
    EXPECT_TRUE(IsDateLikeText("2024-03-05"));
    EXPECT_TRUE(IsDateLikeText("05/03/x")); // the last piece is not tested
    EXPECT_FALSE(IsDateLikeText("5/a/2024"));
    // Dates take a slash or a hyphen, times a colon; neither test accepts the other's separator.
    EXPECT_FALSE(IsDateLikeText("12:30"));
    EXPECT_TRUE(IsTimeLikeText("12:30"));
    EXPECT_TRUE(IsTimeLikeText("12:30:15"));
    EXPECT_FALSE(IsTimeLikeText("12:3a"));
    EXPECT_FALSE(IsTimeLikeText("1230"));

    for (char invalid : std::string("\"*/:<>?\\|"))
        EXPECT_FALSE(IsValidFileNameChar(invalid)) << invalid;
    for (char valid : std::string("aZ0 .-_()"))
        EXPECT_TRUE(IsValidFileNameChar(valid)) << valid;
    EXPECT_EQ(ReplaceInvalidFileNameChars('_', "a/b:c?.txt"), "a_b_c_.txt");
    EXPECT_TRUE(IsSingleCharString("a", 'a'));
    EXPECT_FALSE(IsSingleCharString("A", 'a'));
    EXPECT_FALSE(IsSingleCharString("ab", 'a'));
    EXPECT_FALSE(IsSingleCharString("", 'a'));
    // The first byte of many accented letters in UTF-8. It is no ASCII letter, and where char is
    // signed its value is negative.
    EXPECT_FALSE(IsAsciiLetter('\xC3'));
    EXPECT_TRUE(IsAsciiAlnum('7'));
    EXPECT_EQ(HexTextToInt("1F"), 31u);
    EXPECT_EQ(HexTextToInt("ff"), 255u);
    // The 0x prefix is optional: 14 * 4096 + 256 + 1 = 57601.
    EXPECT_EQ(HexTextToInt("0xE101"), 57601u);
    EXPECT_EQ(HexTextToInt(""), 0u);
}

TEST(Utils, TextConversions)
{
    // Only the vowels with an acute accent lose it; ñ, ü and à are kept.
    EXPECT_EQ(StripAccentsText("ÁÉÍÓÚáéíóú ñüàÑ"), "AEIOUaeiou ñüàÑ");

    struct UrlCase
    {
        const char* text;
        const char* encoded;
    };
    // Encoding works byte by byte, so ñ gives two groups in UTF-8. Letters, digits and - _ . ~
    // pass unchanged, and a blank becomes %20, not a plus sign.
    const UrlCase urls[] = {
        {"a b&c", "a%20b%26c"},     {"ñ", "%C3%B1"}, {"A-Z_.~09", "A-Z_.~09"}, {"100%", "100%25"},
        {"é+ç", "%C3%A9%2B%C3%A7"}, {"", ""},
    };
    for (const UrlCase& item : urls) {
        std::string text = item.text;
        UrlEncode(text);
        EXPECT_EQ(text, item.encoded) << item.text;
    }

    // Only the part after the last dot is removed.
    EXPECT_EQ(RemoveExtension("plan.v2.opt"), "plan.v2");
    EXPECT_EQ(RemoveExtension("noext"), "noext");
    EXPECT_EQ(GetFileNameFromPath("C:\\a\\b.txt"), "b.txt");
    EXPECT_EQ(GetFileNameFromPath("/x/y"), "y");
    EXPECT_EQ(GetFileNameFromPath("file"), "file");
    EXPECT_EQ(GetFolderFromPath("C:\\a\\b.txt"), "C:\\a\\");
    // Without a separator the text comes back whole, so the folder and the file name of "file" are
    // the same string. Where there is one, the folder keeps its final separator.
    EXPECT_EQ(GetFolderFromPath("file"), "file");
    std::string line = "abc \r\n";
    // Removes the blank before the line break as well as the break itself.
    TrimLineEnd(line);
    EXPECT_EQ(line, "abc");
    // The digits run red, green, blue: 255 is FF, 128 is 80 and 1 is 01.
    EXPECT_EQ(ColorToHex(MakeRgb(255, 128, 1)), "FF8001");
    EXPECT_EQ(ParseRgbText("RGB(255,128,1)"), MakeRgb(255, 128, 1));
    // A text that cannot be read gives 0, which is also the value of black.
    EXPECT_EQ(ParseRgbText("x"), 0u);
}

TEST(Utils, Masks)
{
    struct FillCase
    {
        const char* value;
        const char* mask;
        const char* result;
    };
    // The value is aligned to the right of the placeholders: 42 is filled up with zeros to 0042,
    // and 123456 keeps its last four characters. A mask without a placeholder is replaced by the
    // value. Widths count characters and not bytes, so "ñu" takes two of three places.
    const FillCase fills[] = {
        {"42", "AB-####-CD", "AB-0042-CD"},
        {"123456", "AB-####-CD", "AB-3456-CD"},
        {"123", "A#B", "A123B"}, // one placeholder keeps the whole value
        {"7", "no placeholder", "7"},
        {"5", "Ñ-##", "Ñ-05"},
        {"ñu", "###", "0ñu"},
    };
    for (const FillCase& item : fills) {
        std::string value = item.value;
        std::string mask = item.mask;
        // The mask is input and output at once: it becomes the finished text.
        FillMask(value, mask, '#');
        EXPECT_EQ(mask, item.result) << item.value << " " << item.mask;
    }

    struct ExtractCase
    {
        const char* value;
        const char* mask;
        const char* result;
    };
    // The reverse of FillMask: the fixed text around the placeholders locates the value. A mask
    // without placeholders has nothing to extract and gives empty text.
    const ExtractCase extracts[] = {
        {"AB-0042-CD", "AB-####-CD", "0042"},
        {"0042-CD", "####-CD", "0042"},
        {"X0042-CD", "####-CD", "X0042"}, // leading placeholder: everything before the tail
        {"ABC", "no placeholder", ""},
        {"ñ-12", "ñ-##", "12"},
        {"ñu-CD", "##-CD", "ñu"},
    };
    for (const ExtractCase& item : extracts)
        EXPECT_EQ(ExtractByMask('#', item.value, item.mask), item.result)
            << item.value << " " << item.mask;
}

TEST(Utils, NameAndDetailAtSeveralWidths)
{
    struct Case
    {
        const char* detail;
        const char* name;
        int width;
        const char* result;
    };
    // The width counts characters, and -1 means no limit. "Madrid (Centro)" needs 15, so at 14 the
    // detail is cut to "Ce..." inside its parentheses. At 12 no letter of the detail would fit, so
    // only the name is left, and at 4 the name itself is cut. When one part is empty the other is
    // returned trimmed and is not cut to the width.
    const Case cases[] = {
        {"Centro", "Madrid", 12, "Madrid"},
        {"Centro", "Madrid", 20, "Madrid (Centro)"},
        {"Centro", "Madrid", 16, "Madrid (Centro)"},
        {"Centro", "Madrid", 14, "Madrid (Ce...)"},
        {"Centro", "Madrid", -1, "Madrid (Centro)"},
        {"Centro", "Madrid", 4, "Madr"},
        {"", " Madrid ", 3, "Madrid"},
        {" Centro ", "", 3, "Centro"},
        {"Núñez", "Córdoba", 15, "Córdoba (Núñez)"},
        {"Núñez", "Córdoba", 14, "Córdoba (N...)"},
    };
    for (const Case& item : cases)
        EXPECT_EQ(JoinNameAndDetail(item.detail, item.name, item.width), item.result)
            << item.name << " " << item.width;
}

TEST(Utils, TimesAndDates)
{
    // Minutes wrap around the day in both directions: -30 becomes 1410, which is 23:30, and 1500
    // becomes 60. At -1470 two whole days have to be added to reach 1410.
    EXPECT_EQ(MinutesToTimeText(-30, "%H:%M"), "23:30");
    EXPECT_EQ(MinutesToTimeText(1500, "%H:%M"), "01:00");
    EXPECT_EQ(MinutesToTimeText(-1470, "%H:%M"), "23:30");
    // The unset marker has to be caught before the wrapping, or it would show up as some ordinary
    // time.
    EXPECT_EQ(MinutesToTimeText(kUnsetTime, "%H:%M"), "");
    EXPECT_EQ(MinutesToTimeText(810, "%I:%M %p"), "01:30 PM");
    EXPECT_EQ(FormatTimeWithDayOffset(1500, "%H:%M", 1), "01:00 (+1)");
    // This one does not wrap, so times after midnight keep counting: 1500 / 60 = 25.
    EXPECT_EQ(FormatTimeOfDay(1500, "%H:%M"), "25:00");
    EXPECT_EQ(FormatTimeOfDay(810, "%I:%M:%S"), "01:30:00");
    EXPECT_EQ(TimeTextToMinutes("07:30"), 450);
    // Seconds are dropped, not rounded: 23 * 60 + 59 = 1439.
    EXPECT_EQ(TimeTextToMinutes("23:59:59"), 1439);
    // An hour out of range and a text that is no time both give 0, the same value as midnight.
    EXPECT_EQ(TimeTextToMinutes("25:00"), 0);
    EXPECT_EQ(TimeTextToMinutes("abc"), 0);
    // The hour takes the hundreds, 7 * 100 + 45, so this is not a count of minutes. A lone "7" is
    // read as a full hour.
    EXPECT_EQ(HhmmTextToInt("07:45"), 745);
    EXPECT_EQ(HhmmTextToInt("7"), 700);
    EXPECT_EQ(IntToHhmmText(745), "07:45");

    // Dates are day, month, year without separators, and each year counts as 365 days: 40 * 365 -
    // 1 = 14599, where the calendar has 14609. That is why dividing by 365 gives 39 on the day
    // before the fortieth birthday; calendar days would already give 40.
    EXPECT_EQ(DaysBetweenDates("15081980", "14082020"), 14599);
    EXPECT_EQ(DaysBetweenDates("15081980", "14082020") / 365, 39);
    // The same rule: 2 * 365, although 2000 was a leap year.
    EXPECT_EQ(DaysBetweenDates("01012000", "01012002"), 730);
    EXPECT_EQ(DaysBetweenDates("01012002", "01012000"), -730);
    EXPECT_EQ(DaysBetweenDates("31082001", "01092001"), 1);
}

TEST(Utils, GreatCircleDistance)
{
    // One degree along a great circle of a sphere of radius 6378 km, about 111.3 km; acos(-1) is
    // pi. Points are given as longitude, then latitude.
    const double degreeKm = 6378.0 * std::acos(-1.0) / 180.0;
    EXPECT_NEAR(GreatCircleDistanceKm({0, 0}, {0, 1}), degreeKm, 1e-9);
    // Equal points are worth a case of their own: if rounding led to a NaN, EXPECT_NEAR would fail
    // on it.
    EXPECT_NEAR(GreatCircleDistanceKm({-3.7, 40.4}, {-3.7, 40.4}), 0.0, 1e-9);
    // Opposite points, half the circumference. The tolerance is wider because the distance is much
    // larger.
    EXPECT_NEAR(GreatCircleDistanceKm({0, 0}, {180, 0}), 180 * degreeKm, 1e-6);
    // Madrid to Barcelona, about 505 km on this sphere.
    EXPECT_NEAR(GreatCircleDistanceKm({-3.7038, 40.4168}, {2.1734, 41.3851}), 505.0, 5.0);
}

TEST(Utils, ScrambleIsReversibleForEveryText)
{
    std::string printable;
    for (int character = 32; character <= 126; ++character)
        printable += static_cast<char>(character);
    for (std::string text : {printable, std::string("contraseña €"), std::string("")}) {
        std::string scrambled = text;
        // Works in place and returns the length, which must not change, since the buffer belongs
        // to the caller.
        EXPECT_EQ(ScrambleText(scrambled.data(), static_cast<int>(scrambled.size())),
                  static_cast<int>(text.size()));
        // An empty text has nothing to change, so it would fail this comparison.
        if (!text.empty()) {
            EXPECT_NE(scrambled, text);
        }
        for (char character : scrambled) {
            // Goes through unsigned char because plain char may be signed, and bytes from 128 up
            // would then be negative and pass as ASCII. Only the bytes below 128 must be
            // printable.
            if (static_cast<unsigned char>(character) < 128) {
                EXPECT_TRUE(character >= 32 && character <= 126);
            }
        }
        UnscrambleText(scrambled.data(), static_cast<int>(scrambled.size()));
        EXPECT_EQ(scrambled, text);
    }
}

TEST(Utils, ProcessAndFiles)
{
    EXPECT_TRUE(SetProcessThreadsPriority(::getpid()));
    // A negative number is no process id, so the call has to report failure.
    EXPECT_FALSE(SetProcessThreadsPriority(-5));
    const std::string path = ::testing::TempDir() + "trv_grant_test.txt";
    std::ofstream(path) << "x";
    EXPECT_TRUE(GrantEveryoneAccess(path));
    // With the file gone the same call must fail, which shows that the success above depended on
    // the file.
    std::remove(path.c_str());
    EXPECT_FALSE(GrantEveryoneAccess(path));
}
