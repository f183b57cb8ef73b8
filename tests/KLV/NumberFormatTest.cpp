/*
 * These tests check a number format made of a decimal separator, a thousands separator, a count of
 * decimals and a grouping switch. Values are turned into display text, and display text is turned
 * back into a plain form with a decimal point and its numeric value. The text helpers for
 * grouping, splitting and cutting are also tested directly. Set settles conflicts between the
 * separators when the format is built, so the later calls can rely on the two being different.
 */
#include "KLV/NumberFormat.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TNumberFormat Format(char decimalSeparator, char thousandsSeparator, int decimals, int grouping)
{
    TNumberFormat format;
    format.Set(decimalSeparator, thousandsSeparator, decimals, grouping);
    return format;
}

TEST(NumberFormat, FormatsTheTableOfCases)
{
    struct Case
    {
        TNumberFormat format;
        double value;
        const char* formatted;       // FormatValue
        const char* withLeadingZero; // FormatWithLeadingZero
    };
    const TNumberFormat defaults;
    const TNumberFormat grouped = Format('.', ',', 2, 1);
    const TNumberFormat european = Format(',', '.', 2, 1);
    // FormatValue drops an integer part of zero, so 0.5 gives ".50", and 0.3 with no decimals
    // gives an empty text; the other method puts the zero back. Rounding comes before grouping:
    // 999.999 becomes 1000.00 and only then "1,000.00". A count of -1 decimals gives six, and a
    // negative value that rounds to zero keeps its sign.
    const Case cases[] = {
        {defaults, 1234.5, "1234.50", "1234.50"},
        {grouped, 1234.5, "1,234.50", "1,234.50"},
        {defaults, 0.5, ".50", "0.50"},
        {defaults, -0.5, "-.50", "-0.50"},
        {defaults, 0.0, ".00", "0.00"},
        {grouped, 123456, "123,456.00", "123,456.00"},
        {grouped, 1234567, "1,234,567.00", "1,234,567.00"},
        {grouped, -1234567.891, "-1,234,567.89", "-1,234,567.89"},
        {grouped, 999.999, "1,000.00", "1,000.00"},
        {defaults, 1.999, "2.00", "2.00"},
        {defaults, 0.999, "1.00", "1.00"},
        {Format('.', ',', 0, 0), 12.7, "13", "13"},
        {Format('.', ',', 0, 1), 12.7, "13", "13"},
        {Format('.', ',', 0, 1), 1234.4, "1,234", "1,234"},
        {Format('.', ',', 0, 0), 0.3, "", "0"},
        {Format('.', ',', 0, 0), -0.3, "-", "-0"},
        {european, 1234.5, "1.234,50", "1.234,50"},
        {european, 0.25, ",25", "0,25"},
        {Format('.', ',', -1, 0), 2.5, "2.500000", "2.500000"},
        // Both parts from one rounding: the fraction carries into the integer part.
        {Format('.', ',', -1, 1), 1999.9999999, "2,000.000000", "2,000.000000"},
        {Format('.', ',', 3, 0), 1e15, "1000000000000000.000", "1000000000000000.000"},
        // Group boundaries at exact multiples of three digits, and a negative that rounds to 0.
        {grouped, 123, "123.00", "123.00"},
        {Format('.', ',', 0, 1), 100000, "100,000", "100,000"},
        {grouped, -999999.996, "-1,000,000.00", "-1,000,000.00"},
        {grouped, -0.001, "-.00", "-0.00"},
        {european, -0.004, "-,00", "-0,00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.format.FormatValue(c.value), c.formatted) << c.value;
        EXPECT_EQ(c.format.FormatWithLeadingZero(c.value), c.withLeadingZero) << c.value;
    }
}

TEST(NumberFormat, EqualSeparatorsSwitchGroupingOff)
{
    const TNumberFormat commas = Format(',', ',', 2, 1);
    // The decimal separator wins. The thousands separator changes to the other of point and comma,
    // so the two never coincide, and grouping is turned off.
    EXPECT_EQ(commas.thousandsSeparator, '.');
    EXPECT_EQ(commas.grouping, 0);
    const TNumberFormat points = Format('.', '.', 2, 1);
    EXPECT_EQ(points.thousandsSeparator, ',');
    EXPECT_EQ(points.grouping, 0);
}

TEST(NumberFormat, ParsesDisplayTextIntoPlainForm)
{
    struct Case
    {
        TNumberFormat format;
        const char* text;
        const char* plain;
        double value;
    };
    const TNumberFormat european = Format(',', '.', 2, 1);
    // Thousands separators are removed and the decimal separator becomes a point, so "1.234,5"
    // turns into "1234.5". This happens even when grouping is off, as in the default format. Text
    // that is no number stays as it is and counts as 0.
    const Case cases[] = {
        {european, "1.234,5", "1234.5", 1234.5},
        {european, "-1.234.567", "-1234567", -1234567},
        {TNumberFormat(), "1,234.50", "1234.50", 1234.5},
        {TNumberFormat(), ".75", ".75", 0.75},
        {TNumberFormat(), "abc", "abc", 0},
        {TNumberFormat(), "", "", 0},
    };
    for (const Case& c : cases) {
        // ParseValue rewrites its argument in place, so each case needs its own copy.
        std::string text = c.text;
        EXPECT_DOUBLE_EQ(c.format.ParseValue(text), c.value) << c.text;
        EXPECT_EQ(text, c.plain) << c.text;
    }
}

TEST(NumberFormat, GroupsSplitsAndCutsText)
{
    const TNumberFormat grouped = Format('.', ',', 2, 1);
    std::string result;
    // A whole number stays whole; a separator the text had stays.
    struct Grouping
    {
        const char* text;
        const char* grouped;
        int separators;
    };
    for (const Grouping& c : {Grouping{"-123456", "-123,456", 1}, Grouping{"12", "12", 0},
                              Grouping{"12.", "12.", 0}, Grouping{"1234.5", "1,234.5", 1}}) {
        // The return value is the number of separators inserted, and the sign is not counted as a
        // digit: "-123456" gets one.
        EXPECT_EQ(grouped.GroupThousands(c.text, result), c.separators) << c.text;
        EXPECT_EQ(result, c.grouped) << c.text;
    }
    // Separators already in the text are dropped before new ones are placed: the seven single
    // digits become 1234567, which needs two.
    EXPECT_EQ(grouped.GroupThousands("1,2,3,4,5,6,7.5", result), 2);
    EXPECT_EQ(result, "1,234,567.5");
    // With grouping off the old separator is still removed, and nothing is inserted.
    EXPECT_EQ(TNumberFormat().GroupThousands("1,234.5", result), 0);
    EXPECT_EQ(result, "1234.5");

    std::string integerPart, fractionPart;
    // The split is at the first decimal point; later points stay in the fraction. The integer part
    // loses its thousands separators.
    grouped.SplitParts("12,345.6.7", integerPart, fractionPart);
    EXPECT_EQ(integerPart, "12345");
    EXPECT_EQ(fractionPart, "6.7");

    std::string text = "-,123";
    grouped.StripLeadingSeparator(text);
    EXPECT_EQ(text, "-123");

    EXPECT_EQ(TNumberFormat::MidSafe("12345", 1, 2), "23");
    // Positions start at 0, so 5 is just past the end. That, like a negative start, gives an empty
    // text.
    EXPECT_EQ(TNumberFormat::MidSafe("12345", 5, 2), "");
    EXPECT_EQ(TNumberFormat::MidSafe("12345", -1, 2), "");
    // Positions count characters, not bytes: in UTF-8 the first letter takes two bytes, and byte 1
    // would fall inside it.
    EXPECT_EQ(TNumberFormat::MidSafe("ñandú", 1, 3), "and");
    EXPECT_EQ(FormatInt(-42), "-42");
}

} // namespace
