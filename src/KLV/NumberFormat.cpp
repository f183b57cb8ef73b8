/*
 * Turns numbers into display text with chosen separators, decimals and grouping, and turns such
 * text back into numbers. Formatting first tries a direct route that writes into one buffer; when
 * that declines, a slower route builds the text in parts and groups it afterwards. Both drop the
 * zero before the decimal separator unless the caller asks for it. Parsing and grouping share one
 * split, which removes the thousands separators before it looks for the decimal one, so the two
 * characters must differ.
 */
#include "KLV/NumberFormat.h"

#include "platform/Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

std::string WithoutCharacter(const std::string& text, char removed)
{
    std::string result = text;
    std::erase(result, removed);
    return result;
}

// The display text written straight into one buffer, as the general path below would write it:
// lists format tens of thousands of cells per refill. False where that path must decide (a value
// to_chars cannot write, separators that are digits or equal).
bool FormatDirect(const TNumberFormat& format, double value, bool leadingZero, std::string& text)
{
    const char decimal = format.decimalSeparator;
    const char thousands = format.thousandsSeparator;
    if (!std::isfinite(value) || decimal == thousands || (decimal >= '0' && decimal <= '9') ||
        (thousands >= '0' && thousands <= '9'))
        return false;
    // A negative number of decimals means six places.
    const int places = format.decimals < 0 ? 6 : format.decimals;
    char fixed[400];
    // The magnitude is written without its sign, so the digit counts below need not allow for one.
    // The buffer holds the longest double, 309 integer digits, with six places; a longer result
    // reports an error and goes to the general path.
    const auto written = std::to_chars(fixed, fixed + sizeof fixed, std::fabs(value),
                                       std::chars_format::fixed, places);
    if (written.ec != std::errc())
        return false;
    const char* const end = written.ptr;
    const char* const point = std::find(static_cast<const char*>(fixed), end, '.');
    // An integer part of exactly "0" counts as no digits: 0.5 with two decimals gives ".50", or
    // "0.50" with `leadingZero`. Zero with no decimals and no leading zero gives an empty text.
    const bool zero = point - fixed == 1 && fixed[0] == '0';
    const int digits = zero ? 0 : static_cast<int>(point - fixed);
    text.clear();
    // The 2 leaves room for the minus and the leading zero.
    text.reserve(static_cast<size_t>(end - fixed) + static_cast<size_t>(digits / 3) + 2);
    if (value < 0)
        text += '-';
    if (digits == 0 && leadingZero)
        text += '0';
    for (int digit = 0; digit < digits; ++digit) {
        // A separator goes in front of a digit when the digits left, itself included, are a
        // multiple of three. For 1234567 that happens with 6 and with 3 left, giving "1,234,567".
        if (format.grouping && digit > 0 && (digits - digit) % 3 == 0)
            text += thousands;
        text += fixed[digit];
    }
    if (format.decimals != 0 && point != end) {
        text += decimal;
        text.append(point + 1, end);
    }
    return true;
}

} // namespace

void TNumberFormat::Set(char decimalSeparatorIn, char thousandsSeparatorIn, int decimalsIn,
                        int groupingIn)
{
    decimalSeparator = decimalSeparatorIn;
    thousandsSeparator = thousandsSeparatorIn;
    decimals = decimalsIn;
    grouping = groupingIn;
    reserved = 0;
    // Equal separators would make SplitParts strip the decimal one as well. Grouping is switched
    // off and the thousands separator moves to the other of comma and point: with "," for both, it
    // becomes ".".
    if (decimalSeparator == thousandsSeparator) {
        grouping = 0;
        thousandsSeparator = decimalSeparator == ',' ? '.' : ',';
    }
}

std::string TNumberFormat::FormatValue(double value) const
{
    // Both parts come from one rounding, so a fraction that rounds up carries into the integer
    // part (1.999 -> "2.00") with six digits as well.
    if (std::string text; FormatDirect(*this, value, false, text))
        return text;
    const int places = decimals < 0 ? 6 : decimals;
    const std::string fixed = trv::FormatDouble(std::fabs(value), places);
    const std::size_t point = fixed.find('.');
    std::string integerText = fixed.substr(0, point);
    if (integerText == "0")
        integerText.clear();
    // The text is joined with the format's own decimal separator because GroupThousands splits it
    // there again. The minus is added after grouping, so it never counts as a digit.
    std::string text = integerText;
    if (decimals != 0 && point != std::string::npos) {
        text += decimalSeparator;
        text += fixed.substr(point + 1);
    }
    std::string result;
    GroupThousands(text, result);
    return value < 0 ? "-" + result : result;
}

std::string TNumberFormat::FormatWithLeadingZero(double value) const
{
    if (std::string text; FormatDirect(*this, value, true, text))
        return text;
    std::string text = FormatValue(value);
    // FormatValue leaves out a zero integer part, and these cases put it back: "" becomes "0", "-"
    // becomes "-0", ".5" becomes "0.5" and "-.5" becomes "-0.5".
    if (text.empty() || text == "-")
        text += '0';
    else if (text[0] == decimalSeparator)
        text.insert(0, 1, '0');
    else if (text.size() > 1 && text[0] == '-' && text[1] == decimalSeparator)
        text.insert(1, 1, '0');
    return text;
}

double TNumberFormat::ParseValue(std::string& text) const
{
    std::string integerPart;
    std::string fractionPart;
    SplitParts(text, integerPart, fractionPart);
    // The caller's text is rewritten in plain form, with "." as the decimal point and no grouping.
    // With "," for decimals and "." for thousands, "1.234,50" becomes "1234.50" and returns
    // 1234.5; "12," becomes "12".
    text = integerPart;
    if (!fractionPart.empty())
        text += "." + fractionPart;
    return trv::ParseDouble(text);
}

void TNumberFormat::SplitParts(const std::string& text, std::string& integerPart,
                               std::string& fractionPart) const
{
    // Thousands separators are removed wherever they stand, without checking the group sizes. The
    // first decimal separator splits the text, and a later one stays in the fraction.
    const std::string plain = WithoutCharacter(text, thousandsSeparator);
    const std::size_t point = plain.find(decimalSeparator);
    if (point == std::string::npos) {
        integerPart = plain;
        fractionPart.clear();
        return;
    }
    integerPart = plain.substr(0, point);
    fractionPart = plain.substr(point + 1);
}

int TNumberFormat::GroupThousands(const std::string& text, std::string& result) const
{
    // Old separators go first, so text that is already grouped can be passed again. Without
    // grouping this stripped text is the result.
    result = WithoutCharacter(text, thousandsSeparator);
    if (!grouping)
        return 0;
    std::string integerPart;
    std::string fractionPart;
    SplitParts(result, integerPart, fractionPart);

    // Built backwards, then reversed; a leading minus counts as one more character and the
    // separator it may leave in front is stripped below.
    std::string grouped;
    int digitsInGroup = 0;
    // A separator follows every third character, even when none is left: "123456" becomes
    // ",123,456" after the reversal, and the strip below makes it "123,456".
    for (auto character = integerPart.rbegin(); character != integerPart.rend(); ++character) {
        grouped += *character;
        if (++digitsInGroup == 3) {
            grouped += thousandsSeparator;
            digitsInGroup = 0;
        }
    }
    std::reverse(grouped.begin(), grouped.end());
    // A whole number stays whole: only a text that had the separator gets it back.
    if (decimals != 0 && result.find(decimalSeparator) != std::string::npos) {
        // With zero decimals this is skipped, so a fraction in the text is cut off, not rounded.
        grouped += decimalSeparator;
        grouped += fractionPart;
    }
    StripLeadingSeparator(grouped);
    result = grouped;
    // Counted after the strip, so the separator dropped from the front is not included: "123456"
    // returns 1.
    return static_cast<int>(std::count(result.begin(), result.end(), thousandsSeparator));
}

void TNumberFormat::StripLeadingSeparator(std::string& text) const
{
    // A leading minus is stepped over, so "-,123" becomes "-123". At most one separator is
    // removed.
    const std::size_t start = !text.empty() && text[0] == '-' ? 1 : 0;
    if (start < text.size() && text[start] == thousandsSeparator)
        text.erase(start, 1);
}

std::string TNumberFormat::MidSafe(const std::string& text, int start, int count)
{
    // The signs are tested before the casts, because a count of -1 would turn into a huge unsigned
    // length.
    if (start < 0 || std::size_t(start) >= trv::Length(text) || count <= 0)
        return std::string();
    return trv::Mid(text, std::size_t(start), std::size_t(count));
}

std::string FormatInt(int n)
{
    // The trv:: qualifier matters: without it this function would call itself.
    return trv::FormatInt(n);
}
