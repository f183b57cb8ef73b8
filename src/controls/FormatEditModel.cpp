/*
 * Keeps the text, caret, selection and value of a number edit in step. An edit takes the text
 * without thousands separators from ToPlain, changes it there and hands it to SetText, which
 * normalises it, parses the value from it, groups it again and places the caret. Positions in the
 * plain and the shown text differ, and PlainIndex and ShownIndex convert between them. Gaining the
 * focus switches m_format to ungrouped text with free decimals, and losing it restores the idle
 * settings, so the same key can act differently in the two states.
 */
#include "controls/FormatEditModel.h"

#include "platform/Text.h"

#include <algorithm>
#include <cctype>

namespace {

bool IsDigit(char character)
{
    return character >= '0' && character <= '9';
}

int Size(const std::string& text)
{
    return static_cast<int>(text.size());
}

// The position just after the count-th character that is not a thousands separator.
int ShownIndex(const std::string& text, int count, char thousandsSeparator)
{
    // The inverse of PlainIndex: in "1,234" with a comma as thousands separator, a count of 2
    // gives 3, the place after the "2".
    if (count <= 0)
        return 0;
    int seen = 0;
    for (int index = 0; index < Size(text); ++index) {
        if (text[std::size_t(index)] != thousandsSeparator && ++seen == count)
            return index + 1;
    }
    return Size(text);
}

// Adds one to the digits of an integer text (an optional minus in front): "-99" gives "-100".
std::string AddOne(std::string integerPart)
{
    const std::size_t firstDigit = !integerPart.empty() && integerPart[0] == '-' ? 1 : 0;
    std::size_t index = integerPart.size();
    while (index > firstDigit) {
        --index;
        if (integerPart[index] != '9') {
            ++integerPart[index];
            return integerPart;
        }
        integerPart[index] = '0';
    }
    // No digit was left to take the carry. An empty text gives "1" and a lone minus "-1", which
    // SetText relies on when it rounds ".999" to "1.00".
    integerPart.insert(firstDigit, 1, '1');
    return integerPart;
}

std::string Trimmed(std::string_view text)
{
    const auto isSpace = [](char character) {
        return std::isspace(static_cast<unsigned char>(character)) != 0;
    };
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

// Nothing is typed in front of a minus sign: the caret moves past it.
void KeepAfterSign(auto& plain)
{
    if (plain.caret == 0 && !plain.text.empty() && plain.text[0] == '-')
        plain.caret = 1;
}

bool FractionIsZero(const std::string& fraction)
{
    // An empty fraction counts as zero too, so a pasted "5." loses its separator just as "5.00"
    // does.
    return std::all_of(fraction.begin(), fraction.end(), [](char digit) { return digit == '0'; });
}

} // namespace

bool IsTypedNumber(std::string_view text, char decimalSeparator)
{
    // Unfinished numbers pass as well: an empty text, a lone minus or a lone separator. SetText
    // puts the missing zero in.
    std::size_t index = !text.empty() && text[0] == '-' ? 1 : 0;
    bool separatorSeen = false;
    for (; index < text.size(); ++index) {
        if (IsDigit(text[index]))
            continue;
        if (text[index] != decimalSeparator || separatorSeen)
            return false;
        separatorSeen = true;
    }
    return true;
}

void CFormatEditModel::SetFormat(char decimalSeparator, char thousandsSeparator, int decimals,
                                 bool grouping, bool negativeAllowed)
{
    // The text on show is not reformatted here; the new format takes effect at the next SetText or
    // SetValue.
    m_format.Set(decimalSeparator, thousandsSeparator, decimals, grouping ? 1 : 0);
    m_negativeAllowed = negativeAllowed;
    m_idleGrouping = m_format.grouping != 0;
    m_idleDecimals = decimals;
}

void CFormatEditModel::SetEditState(std::string_view text, int caret, int selectionStart,
                                    int selectionEnd)
{
    m_text = std::string(text);
    const auto clamp = [this](int position) { return std::clamp(position, 0, Size(m_text)); };
    m_caret = clamp(caret);
    // Start and end are put in order because DeleteSelection erases end minus start characters.
    m_selectionStart = clamp(std::min(selectionStart, selectionEnd));
    m_selectionEnd = clamp(std::max(selectionStart, selectionEnd));
}

int CFormatEditModel::PlainIndex(int shownIndex) const
{
    // The places before and after a thousands separator give the same plain index: in "1,234" both
    // 1 and 2 become 1.
    const auto end = m_text.begin() + std::clamp(shownIndex, 0, Size(m_text));
    return static_cast<int>(std::count_if(m_text.begin(), end, [this](char character) {
        return character != m_format.thousandsSeparator;
    }));
}

CFormatEditModel::Plain CFormatEditModel::ToPlain() const
{
    Plain plain;
    for (char character : m_text)
        if (character != m_format.thousandsSeparator)
            plain.text += character;
    plain.caret = PlainIndex(m_caret);
    plain.selectionStart = PlainIndex(m_selectionStart);
    plain.selectionEnd = PlainIndex(m_selectionEnd);
    return plain;
}

bool CFormatEditModel::HasRoom() const
{
    // The sign and the decimal separator count towards the limit, thousands separators do not.
    return Size(ToPlain().text) < kMaxTypedLength;
}

int CFormatEditModel::SetText(std::string_view text, int caret)
{
    // Work without thousands separators; the caret counts the characters before it.
    std::string plain;
    int plainCaret = 0;
    for (int index = 0; index < static_cast<int>(text.size()); ++index) {
        const char character = text[std::size_t(index)];
        if (character == m_format.thousandsSeparator)
            continue;
        if (index < caret)
            ++plainCaret;
        plain += character;
    }
    const std::size_t separator = plain.find(m_format.decimalSeparator);
    const bool hasSeparator = separator != std::string::npos;
    std::string integerPart = plain.substr(0, separator);
    std::string fraction = hasSeparator ? plain.substr(separator + 1) : std::string();

    const int decimals = m_format.decimals;
    bool keepSeparator = hasSeparator;
    // Without decimals the fraction is cut, not rounded: "12.9" becomes "12". With decimals at -1
    // neither branch applies and the fraction stays as typed.
    if (hasSeparator && decimals == 0) {
        keepSeparator = false;
        fraction.clear();
    } else if (decimals > 0 && Size(fraction) > decimals) {
        // Rounded as a whole, so that 1.999 becomes 2.00, not 1.00.
        const std::string rounded = trv::FormatDouble(trv::ParseDouble("0." + fraction), decimals);
        // The rounded text starts with "0." or "1.", so the digits begin at index 2. The sign
        // stays in the integer part and AddOne grows the magnitude: "-1.999" becomes "-2.00".
        fraction = rounded.substr(2);
        if (rounded[0] == '1')
            integerPart = AddOne(integerPart);
    }

    // The zero goes in before the caret, which moves with it: ".5" with the caret at 1 becomes
    // "0.5" with the caret at 2.
    if (integerPart.empty()) {
        integerPart = "0";
        ++plainCaret;
    } else if (integerPart == "-") {
        integerPart = "-0";
        if (plainCaret >= 1)
            ++plainCaret;
    }
    const int firstDigit = integerPart[0] == '-' ? 1 : 0;
    // One digit is kept, so zero stays "0". Typing 5 after "0" gives "05" with the caret at 2, and
    // this turns it into "5" with the caret at 1.
    while (Size(integerPart) - firstDigit > 1 && integerPart[std::size_t(firstDigit)] == '0') {
        integerPart.erase(std::size_t(firstDigit), 1);
        if (plainCaret > firstDigit)
            --plainCaret;
    }

    // The number to parse is written with a point, whatever decimal separator the edit shows.
    std::string number = integerPart;
    if (!fraction.empty())
        number += "." + fraction;
    m_value = trv::ParseDouble(number);

    std::string shown = integerPart;
    if (m_format.grouping) {
        TNumberFormat integerFormat = m_format;
        integerFormat.decimals = 0;
        integerFormat.GroupThousands(integerPart, shown);
    }
    // A separator with no digits after it is kept, otherwise "12." would lose it before the first
    // decimal could be typed.
    std::string tail;
    if (keepSeparator)
        tail = m_format.decimalSeparator + fraction;
    // Rounding may have removed digits that the caret stood behind.
    plainCaret = std::clamp(plainCaret, 0, Size(integerPart) + Size(tail));
    m_text = shown + tail;
    m_caret = ShownIndex(m_text, plainCaret, m_format.thousandsSeparator);
    // Every SetText drops the selection, so a caller that wants one sets it afterwards.
    m_selectionStart = m_selectionEnd = m_caret;
    return m_caret;
}

void CFormatEditModel::SetValue(double& value)
{
    m_value = value;
    const int savedDecimals = m_format.decimals;
    // With free decimals the number of digits now on show is used, so "12.50" keeps its two
    // decimals instead of being formatted with -1.
    if (m_format.decimals == -1) {
        const Plain plain = ToPlain();
        const std::size_t separator = plain.text.find(m_format.decimalSeparator);
        m_format.decimals =
            separator == std::string::npos ? 0 : Size(plain.text) - int(separator) - 1;
    }
    std::string text = m_format.FormatValue(value);
    // The caret arithmetic below works on plain positions, so the grouping comes out first;
    // SetText puts it back.
    std::erase(text, m_format.thousandsSeparator);
    const Plain plain = ToPlain();
    const std::size_t separator = plain.text.find(m_format.decimalSeparator);
    // A minus typed before the digits of a zero survives; any other value brings its own sign.
    if (m_negativeAllowed && value == 0 && plain.text.starts_with("-0") &&
        (plain.text.size() == 2 || separator == 2))
        text.insert(0, 1, '-');
    // The caret keeps its place from the end of the integer part, or in the fraction.
    const int integerLength = separator == std::string::npos ? Size(plain.text) : int(separator);
    const std::size_t newSeparator = text.find(m_format.decimalSeparator);
    const int newIntegerLength = newSeparator == std::string::npos ? Size(text) : int(newSeparator);
    // With the caret after "12" in "1234.50", two places from the end of the integer part, a new
    // text "12345.00" puts it at 5 - 2 = 3.
    const int caret = plain.caret <= integerLength
                          ? newIntegerLength - (integerLength - plain.caret)
                          : newIntegerLength + (plain.caret - integerLength);
    SetText(text, std::clamp(caret, 0, Size(text)));
    // Back to -1 where it was so, or further decimals could no longer be typed.
    m_format.decimals = savedDecimals;
    value = m_value;
}

void CFormatEditModel::SetValueAndRemember(double value)
{
    SetValue(value);
    m_lastValue = m_value;
}

bool CFormatEditModel::DeleteSelection()
{
    if (m_selectionStart != m_selectionEnd) {
        Plain plain = ToPlain();
        plain.text.erase(std::size_t(plain.selectionStart),
                         std::size_t(plain.selectionEnd - plain.selectionStart));
        SetText(plain.text, plain.selectionStart);
        // Formatting the value again refills a fixed fraction: with two decimals, removing "25"
        // from "1.25" leaves "1." after SetText and "1.00" after SetValue.
        double value = m_value;
        SetValue(value);
    }
    return HasRoom();
}

void CFormatEditModel::TypeCharacter(char character)
{
    if (character == '\b') {
        if (m_selectionStart != m_selectionEnd) {
            DeleteSelection();
            return;
        }
        Plain plain = ToPlain();
        if (plain.caret == 0)
            return;
        const std::size_t separator = plain.text.find(m_format.decimalSeparator);
        const int caret = plain.caret;
        if (separator == std::string::npos || caret <= int(separator) + 1) {
            // The separator itself is never removed: the digit before it goes instead.
            const int removed = caret == int(separator) + 1 ? caret - 2 : caret - 1;
            // In "12.34" with the caret at 3 the "2" goes, leaving "1.34" with the caret at 2,
            // again just after the separator. The index is negative when the separator is the
            // first character and no digit stands before it.
            if (removed < 0)
                return;
            plain.text.erase(std::size_t(removed), 1);
            SetText(plain.text, caret - 1);
            return;
        }
        plain.text.erase(std::size_t(caret - 1), 1);
        // A fixed fraction keeps its length: Backspace at the end of "1.25" gives "1.20" with the
        // caret before the new zero.
        if (m_format.decimals > 0)
            plain.text += '0';
        SetText(plain.text, caret - 1);
        return;
    }

    if (character == '-' || character == '+') {
        if (!m_negativeAllowed || !DeleteSelection())
            return;
        Plain plain = ToPlain();
        const bool negative = !plain.text.empty() && plain.text[0] == '-';
        // Either sign key removes a minus that is there, so a second minus undoes the first. A
        // plus on a positive number changes nothing.
        if (negative) {
            plain.text.erase(0, 1);
            SetText(plain.text, std::max(0, plain.caret - 1));
        } else if (character == '-') {
            SetText("-" + plain.text, plain.caret + 1);
        }
        return;
    }

    if (IsDigit(character)) {
        // Asked after the selection is gone, since replacing selected digits frees their room.
        const bool room = DeleteSelection();
        Plain plain = ToPlain();
        KeepAfterSign(plain);
        const std::size_t separator = plain.text.find(m_format.decimalSeparator);
        if (separator == std::string::npos || plain.caret <= int(separator)) {
            if (!room)
                return;
            plain.text.insert(std::size_t(plain.caret), 1, character);
        } else if (plain.caret < Size(plain.text)) {
            // Inside the fraction a digit overwrites: 9 typed after the separator of "1.25" gives
            // "1.95". The length stays the same, so no room is needed.
            plain.text[std::size_t(plain.caret)] = character;
        } else {
            const int fractionDigits = Size(plain.text) - int(separator) - 1;
            // At the end of the text the fraction grows only while decimals are free, up to the
            // idle number of decimals; a negative idle number sets no limit.
            const bool moreDecimals = m_idleDecimals < 0 || fractionDigits < m_idleDecimals;
            if (!room || m_format.decimals != -1 || !moreDecimals)
                return;
            plain.text += character;
        }
        SetText(plain.text, plain.caret + 1);
        // With grouping on, the caret may end up in front of a thousands separator; it steps over
        // it, as from 3 to 4 in "123,456".
        if (m_caret < Size(m_text) && m_text[std::size_t(m_caret)] == m_format.thousandsSeparator)
            m_selectionStart = m_selectionEnd = ++m_caret;
        return;
    }

    if (character == m_format.decimalSeparator) {
        const bool room = DeleteSelection();
        Plain plain = ToPlain();
        KeepAfterSign(plain);
        const std::size_t separator = plain.text.find(m_format.decimalSeparator);
        // There is a separator already, so typing one just moves the caret behind it.
        if (separator != std::string::npos) {
            SetText(plain.text, int(separator) + 1);
            return;
        }
        if (!room)
            return;
        plain.text.insert(std::size_t(plain.caret), 1, character);
        SetText(plain.text, plain.caret + 1);
    }
}

void CFormatEditModel::PressDelete()
{
    if (m_selectionStart != m_selectionEnd) {
        DeleteSelection();
        return;
    }
    Plain plain = ToPlain();
    int caret = plain.caret;
    // Delete steps over the separator and takes the digit after it: with two decimals, "12.34"
    // with the caret at 2 becomes "12.40" with the caret at 3.
    if (caret < Size(plain.text) && plain.text[std::size_t(caret)] == m_format.decimalSeparator)
        ++caret;
    if (caret >= Size(plain.text)) {
        SetText(plain.text, caret);
        return;
    }
    const std::size_t separator = plain.text.find(m_format.decimalSeparator);
    plain.text.erase(std::size_t(caret), 1);
    if (separator != std::string::npos && caret > int(separator) && m_format.decimals > 0)
        plain.text += '0';
    SetText(plain.text, caret);
}

bool CFormatEditModel::Paste(std::string_view clipboard)
{
    const char decimalSeparator = m_format.decimalSeparator;
    std::string pasted = Trimmed(clipboard);
    std::erase(pasted, m_format.thousandsSeparator);
    // Formats the current value again. After DeleteSelection has run, that is the number left
    // without the selected part.
    const auto refuse = [this] {
        double value = m_value;
        SetValue(value);
        return false;
    };
    const long minusSigns = std::count(pasted.begin(), pasted.end(), '-');
    if (std::count(pasted.begin(), pasted.end(), decimalSeparator) > 1 ||
        minusSigns > (m_negativeAllowed ? 1 : 0) || !IsTypedNumber(pasted, decimalSeparator))
        return refuse();
    std::size_t pastedSeparator = pasted.find(decimalSeparator);
    // A zero fraction is dropped so that "5.00" can go into a number that has its own separator.
    if (pastedSeparator != std::string::npos &&
        FractionIsZero(pasted.substr(pastedSeparator + 1))) {
        pasted.erase(pastedSeparator);
        pastedSeparator = std::string::npos;
    }

    DeleteSelection();
    Plain plain = ToPlain();
    const std::size_t separator = plain.text.find(decimalSeparator);
    if (separator != std::string::npos && pastedSeparator != std::string::npos) {
        // Two separators fit together only if the field's own fraction is zero and the caret is in
        // its integer part; that fraction then gives way. Pasting "1.5" after the zero of "0.00"
        // gives "01.5", which is reduced to "1.5" below.
        if (!FractionIsZero(plain.text.substr(separator + 1)) || plain.caret > int(separator))
            return refuse();
        plain.text.erase(separator);
    }
    const int insertAt = std::min(plain.caret, Size(plain.text));
    std::string result = plain.text;
    result.insert(std::size_t(insertAt), pasted);
    int caret = insertAt + Size(pasted);
    // The zero of an emptied field gives way to what is pasted after it.
    if (result.size() > 1 && result[0] == '0' && (result[1] == '-' || IsDigit(result[1]))) {
        result.erase(0, 1);
        --caret;
    }
    // Checked after the leading zero has gone, so "-5" pasted after "0" is taken, while a minus
    // landing between digits is refused.
    if (!IsTypedNumber(result, decimalSeparator) || Size(result) >= kMaxTypedLength)
        return refuse();
    SetText(result, caret);
    return true;
}

bool CFormatEditModel::AcceptEditedText(std::string_view text)
{
    std::string plain(text);
    std::erase(plain, m_format.thousandsSeparator);
    const bool signAllowed = m_negativeAllowed || plain.find('-') == std::string::npos;
    if (!signAllowed || !IsTypedNumber(plain, m_format.decimalSeparator) ||
        Size(plain) >= kMaxTypedLength) {
        // The former text was not touched; the caret goes to its end because the place it had
        // before the change is not known here.
        m_caret = m_selectionStart = m_selectionEnd = Size(m_text);
        return false;
    }
    SetText(plain, Size(plain));
    return true;
}

void CFormatEditModel::FocusGained()
{
    if (m_plain)
        return;
    m_format.grouping = 0;
    // An edit without decimals keeps 0, so SetText goes on dropping separators while it has the
    // focus.
    if (m_idleDecimals != 0)
        m_format.decimals = -1;
    double value = m_value;
    SetValue(value);
    m_lastValue = m_value;
    // Set after SetValue, which would have dropped the selection again. The whole number is
    // selected, so the first key replaces it.
    m_selectionStart = 0;
    m_selectionEnd = m_caret = Size(m_text);
}

void CFormatEditModel::FocusLost()
{
    if (m_plain)
        return;
    // Restored before SetValue so that the text is padded and grouped: "1234.5" becomes "1,234.50"
    // with two decimals and a comma for thousands.
    m_format.grouping = m_idleGrouping ? 1 : 0;
    m_format.decimals = m_idleDecimals;
    double value = m_value;
    SetValue(value);
    m_lastValue = m_value;
}
