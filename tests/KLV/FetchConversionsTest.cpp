/*
 * Checks how a CFetch turns dates, times, booleans and database values into text, and reads dates,
 * times and booleans back from it. No definition is opened: a test sets the mask members on a new
 * object and calls the conversion, so the result rests on those members and the argument alone.
 * Tables of cases drive the loops, and a new object for each row keeps a mask from reaching the
 * next one.
 */
#include "KLV/Fetch.h"
#include "platform/OleDate.h"

#include <gtest/gtest.h>

namespace {

// FromDateFormat picks day, month and year out of the text by the mask and joins them as eight
// digits. A time behind the date passes through after its space, and an empty text stays empty.
TEST(FetchConversionsTest, DatesBetweenTheFormatAndTheNormalisedText)
{
    struct Case
    {
        const char* format;
        const char* formatted;  // in the DATE format
        const char* normalised; // day, month, year as eight digits
        bool roundTrip;         // ToDateFormat of the normalised text gives `formatted`
    };
    // A week mask gives the Monday of the ISO week: week 3 of 2024 starts on 15 January, and week
    // 1 of 2023 on 2 January, because 1 January was a Sunday.
    const Case cases[] = {
        {"YYYY-MM-DD", "2023-12-31 08:30", "31122023 08:30", true},
        {"YYYY-MM-DD", "2023-12-31", "31122023", true},
        {"DD/MM/YY", "01/02/24", "01022024", true},
        {"D/M/YYYY", "1/2/2024", "01022024", false},
        {"DD/MM/YYYY HH:MM", "05/03/2024 17:45", "05032024 17:45", false},
        {"WW/YYYY", "03/2024", "15012024", false},
        {"WW/YYYY", "01/2023", "02012023", false},
        {"DD/MM/YYYY", "", "", false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.format) + " " + test.formatted);
        CFetch fetch;
        fetch.m_strDateFormat = test.format;
        EXPECT_EQ(fetch.FromDateFormat(test.formatted), test.normalised);
        // Rows with a false flag are checked in one direction, so they say nothing about what
        // ToDateFormat gives for them.
        if (test.roundTrip) {
            EXPECT_EQ(fetch.ToDateFormat(test.normalised), test.formatted);
        }
    }
}

TEST(FetchConversionsTest, LinkedDateFormatWinsWhenSet)
{
    CFetch fetch;
    fetch.m_strDateFormat = "DD/MM/YYYY";
    // The text has the layout of the linked object, year first and without separators, so its mask
    // must replace the fetch's own.
    CFetch linked;
    linked.m_strDateFormat = "YYYYMMDD";
    EXPECT_EQ(fetch.FromDateFormat("20240201", &linked), "01022024");
}

TEST(FetchConversionsTest, TimesBetweenMinutesAndText)
{
    struct Case
    {
        const char* format;
        int minutes;
        const char* text;
    };
    // Hours do not wrap at a day, so 1500 minutes are 25:00, and a negative time has one sign in
    // front of the whole. A mask without H takes the total minutes: 510 fills MMMM as 0510.
    const Case both[] = {
        {"HH:MM", 510, "08:30"},  {"HH:MM", -90, "-01:30"}, {"HH:MM", 0, "00:00"},
        {"HH:MM", 1500, "25:00"}, {"MMMM", 510, "0510"},    {"HH.MM", 61, "01.01"},
    };
    for (const Case& test : both) {
        SCOPED_TRACE(std::string(test.format) + " " + test.text);
        CFetch fetch;
        fetch.m_strTimeFormat = test.format;
        EXPECT_EQ(fetch.FormatMinutes(test.minutes), test.text);
        EXPECT_EQ(fetch.ParseTime(test.text), test.minutes);
    }

    CFetch fetch;
    fetch.m_strTimeFormat = "HH:MM";
    // The unset time does not survive a trip through text: it is written as an empty text, and an
    // empty text reads as 0 minutes.
    EXPECT_EQ(fetch.FormatMinutes(kUnsetTime), "");
    EXPECT_EQ(fetch.ParseTime("UNDEFINED_TIME"), kUnsetTime);
    EXPECT_EQ(fetch.ParseTime(""), 0);
    // A date in front of the time is skipped: 8 * 60 + 30 = 510.
    EXPECT_EQ(fetch.ParseTime("15/01/2024 08:30"), 510);
    CFetch linked;
    linked.m_strTimeFormat = "HHMM";
    EXPECT_EQ(fetch.ParseTime("0830", &linked), 510);
}

TEST(FetchConversionsTest, BooleanTexts)
{
    struct Case
    {
        const char* trueText;
        const char* text;
        int isTrue;
        const char* after; // the text as the test leaves it
    };
    const Case cases[] = {
        {"S", "s", 1, "S"},  {"S", "N", 0, "N"}, {"S", "1", 0, "1"},       {"1", "01", 1, "1"},
        {"1", " 1", 1, "1"}, {"1", "0", 0, "0"}, {"YES", "yes", 1, "YES"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.trueText) + " " + test.text);
        CFetch fetch;
        fetch.m_strBoolTrue = test.trueText;
        // IsTrueText takes the text by reference and rewrites a match as the true text, so " 1"
        // becomes "1" and "yes" becomes "YES". A text that does not match stays as it was.
        std::string text = test.text;
        EXPECT_EQ(fetch.IsTrueText(text), test.isTrue);
        EXPECT_EQ(text, test.after);
    }
}

TEST(FetchConversionsTest, DatabaseValuesAsText)
{
    CFetch fetch;
    fetch.m_strDateFormat = "YYYY-MM-DD";
    fetch.m_strTimeFormat = "HH:MM";
    fetch.m_strBoolTrue = "S";
    fetch.m_strBoolFalse = "N";
    struct Case
    {
        trv::FieldValue value;
        const char* text;
    };
    // The integers and the text are built in their exact types, so that the value holds the
    // alternative meant.
    const Case cases[] = {
        {std::monostate{}, ""},
        {trv::DbNull{}, ""},
        {std::int64_t{200}, "200"},
        {std::int64_t{-5}, "-5"},
        {2.5, "2.500000"},
        {true, "S"},
        {false, "N"},
        {std::string("text"), "text"},
        {trv::OleDate(2023, 12, 31, 8, 30), "2023-12-31 08:30"},
    };
    for (const Case& test : cases)
        EXPECT_EQ(fetch.VariantToText(test.value), test.text) << test.text;
}

// Dates and times fill their masks as placeholders do, one letter after the other: zeros in
// front up to the letters' count, only the last digits of a longer number unless the letter is
// alone; a missing letter leaves its number alone, letters in two places take the number once.
TEST(FetchConversionsTest, DatesAndTimesFillTheirMasksAsPlaceholdersDo)
{
    struct TimeCase
    {
        const char* format;
        int minutes;
        const char* text;
    };
    // "HH" with 510 gives "30": the 8 hours fill the mask, then the 30 minutes find no M and stand
    // alone. In "HH:MM:HH" the four H count as one run, so the single hour is 0001 at the last
    // place and the first place is left empty.
    const TimeCase times[] = {
        {"HH:MM", 510, "08:30"}, {"H:M", 61, "1:1"},    {"H:M", 600000, "10000:0"},
        {"HHH.MM", 5, "000.05"}, {"MMMM", 510, "0510"}, {"HH", 510, "30"},
        {"hh:mm", 510, "510"},   {"M:H", 61, "1:1"},    {"HH:MM:HH", 61, ":01:0001"},
        {"HHMM", 6000, "0000"},  {"M", 510, "510"},     {"HH:MM", -90, "-01:30"},
    };
    for (const TimeCase& test : times) {
        CFetch fetch;
        fetch.m_strTimeFormat = test.format;
        EXPECT_EQ(fetch.FormatMinutes(test.minutes), test.text) << test.format;
    }
    struct DateCase
    {
        const char* format;
        trv::OleDate date;
        const char* text;
    };
    const trv::OleDate march(2024, 3, 5, 7, 9);
    // Day, month and year are filled in turn, so "MM/YYYY" ends as the year alone: the day finds
    // no letter and replaces the mask, and so do the numbers after it. An M of the time part
    // counts as a month letter, which is why four of them give 0003.
    const DateCase dates[] = {
        {"DD/MM/YYYY", march, "05/03/2024 07:09"},
        {"D/M/Y", march, "05/03/2024 07:09"},
        {"DD/MM/YY", march, "05/03/24 07:09"},
        {"DDD.MMM.YYYYY", march, "005.003.02024 07:09"},
        {"dd/mm/yyyy", march, "2024 07:09"},
        {"DD/MM/YYYY HH:MM", march, "05//2024 HH:0003 07:09"},
        {"DD D/MM/YYYY", march, " 005/03/2024 07:09"},
        {"MM/YYYY", march, "2024 07:09"},
        {"DD/MM/YYYY", trv::OleDate(105, 1, 1, 0, 0), "01/01/0105 00:00"},
        {"DD/MM/YY", trv::OleDate(105, 1, 1, 0, 0), "01/01/05 00:00"},
        {"YYYYMMDD", trv::OleDate(1999, 12, 31, 23, 59), "19991231 23:59"},
    };
    for (const DateCase& test : dates) {
        CFetch fetch;
        fetch.m_strDateFormat = test.format;
        fetch.m_strTimeFormat = "HH:MM";
        EXPECT_EQ(fetch.VariantToText(test.date), test.text) << test.format;
    }
}

} // namespace
