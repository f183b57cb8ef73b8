/*
 * Turns a filter condition text into comparisons joined by AND and OR, and tests records against
 * them, with 0 for a pass and 1 for a failure. Parse cuts the text into groups, whose comparisons
 * lie in one flat list that each group addresses by first index and count. Test works out the
 * operands of each comparison it needs from the record, and Combine folds the outcomes. A WRITE_IF
 * condition gets its values field by field instead: ClearWriteIf, then ResolveWriteIf for the
 * fields, then TestWriteIf. The free functions at the end report, quote, split and rewrite
 * condition texts.
 */
#include "KLV/FetchFilter.h"

#include "KLV/DelimitedLine.h"
#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "KLV/Utils.h"
#include "platform/Text.h"
#include "platform/UserPrompt.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>

namespace {

// The largest size_t, so a missing token loses in std::min, and as a substr count it reaches to
// the end of the text.
constexpr std::size_t kFilterNotFound = std::string_view::npos;

bool IsQuote(char character)
{
    return character == '"' || character == '\'';
}

bool IsBlank(char character)
{
    return character == ' ' || character == '\t' || character == '\r' || character == '\n';
}

// The closing quote of the literal opened at `open`, a doubled quote inside it skipped;
// kFilterNotFound when the literal is never closed (the quote is then an ordinary character).
std::size_t ClosingQuote(std::string_view text, std::size_t open)
{
    const char quote = text[open];
    // In 'a''b' the quotes at 2 and 3 are a pair and are stepped over, so the result is 5. The
    // other kind of quote is plain text inside the literal.
    for (std::size_t index = open + 1; index < text.size(); ++index) {
        if (text[index] != quote)
            continue;
        if (index + 1 < text.size() && text[index + 1] == quote) {
            ++index;
            continue;
        }
        return index;
    }
    return kFilterNotFound;
}

// The first occurrence of the token at or after `from` outside quoted literals.
std::size_t FindOutsideQuotes(std::string_view text, std::string_view token, std::size_t from = 0)
{
    // The start must itself lie outside a literal. From the middle of one, its closing quote would
    // be taken for an opening quote and the rest of the text read inside out.
    std::size_t position = from;
    while (position < text.size()) {
        if (IsQuote(text[position])) {
            const std::size_t close = ClosingQuote(text, position);
            if (close != kFilterNotFound) {
                position = close + 1;
                continue;
            }
        }
        if (text.compare(position, token.size(), token) == 0)
            return position;
        ++position;
    }
    return kFilterNotFound;
}

int CountOutsideQuotes(std::string_view text, std::string_view token)
{
    int count = 0;
    // The search goes on behind the token just found, so the token must not be empty or the
    // position would stand still.
    for (std::size_t position = FindOutsideQuotes(text, token); position != kFilterNotFound;
         position = FindOutsideQuotes(text, token, position + token.size()))
        ++count;
    return count;
}

// The word at the start of the text, followed by a blank or the end.
bool StartsWithWord(std::string_view text, std::string_view word)
{
    // The check of the next character keeps a field such as ORDER from being read as the connector
    // OR.
    return text.starts_with(word) && (text.size() == word.size() || IsBlank(text[word.size()]));
}

// The word at the end of the text, preceded by a blank or the start.
bool EndsWithWord(std::string_view text, std::string_view word)
{
    return text.ends_with(word) &&
           (text.size() == word.size() || IsBlank(text[text.size() - word.size() - 1]));
}

bool AllDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), IsAsciiDigit);
}

// A number: an optional "-", digits and at most one decimal mark ("." or the definition's
// decimal separator), at least one digit. Read in the C locale.
bool ParseNumber(std::string_view text, std::string_view decimalSeparator, double& value)
{
    // With "," as separator both "1,5" and "1.5" give 1.5. An empty or longer separator leaves "."
    // as the one mark.
    const char otherMark = decimalSeparator.size() == 1 ? decimalSeparator[0] : '.';
    // Text of more than 64 characters is refused as a number, since the normalized copy has to fit
    // here.
    std::array<char, 64> buffer{};
    if (text.empty() || text.size() > buffer.size())
        return false;
    bool mark = false;
    bool digit = false;
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char character = text[index];
        if (IsAsciiDigit(character)) {
            digit = true;
            buffer[index] = character;
        } else if ((character == '.' || character == otherMark) && !mark) {
            mark = true;
            buffer[index] = '.';
        } else if (character == '-' && index == 0) {
            buffer[index] = character;
        } else {
            return false;
        }
    }
    if (!digit)
        return false;
    const char* end = buffer.data() + text.size();
    return std::from_chars(buffer.data(), end, value).ptr == end;
}

// "YYYY-MM-DD", the form dates are written into conditions.
bool ParseIsoDate(std::string_view text, int& year, int& month, int& day)
{
    // The length is checked first so that positions 4 and 7 exist. Month and day ranges are not
    // checked here: "2024-13-45" passes and is left to the validity check in DateSerial.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return false;
    if (!AllDigits(text.substr(0, 4)) || !AllDigits(text.substr(5, 2)) ||
        !AllDigits(text.substr(8, 2)))
        return false;
    year = trv::ParseInt(text.substr(0, 4));
    month = trv::ParseInt(text.substr(5, 2));
    day = trv::ParseInt(text.substr(8, 2));
    return true;
}

// Day, month and year under the runs of D, M and Y of the date format, text and format aligned
// on their right ends; two-digit years are 20xx.
bool ParseByDateFormat(std::string_view text, std::string_view format, int& year, int& month,
                       int& day)
{
    // For "1.02.2024" under "DD.MM.YYYY" the offset is -1: the first D falls before the text and
    // is skipped, the second reads the 1. Because of the right alignment a position can never pass
    // the end of the text.
    const std::ptrdiff_t offset =
        static_cast<std::ptrdiff_t>(text.size()) - static_cast<std::ptrdiff_t>(format.size());
    year = month = day = 0;
    int yearDigits = 0;
    bool any = false;
    for (std::size_t index = 0; index < format.size(); ++index) {
        int* part = format[index] == 'D'   ? &day
                    : format[index] == 'M' ? &month
                    : format[index] == 'Y' ? &year
                                           : nullptr;
        const std::ptrdiff_t position = static_cast<std::ptrdiff_t>(index) + offset;
        if (part == nullptr || position < 0)
            continue;
        const char character = text[static_cast<std::size_t>(position)];
        // Only the characters under D, M and Y are looked at. The separators are not compared, so
        // "01/02/2024" is also read by "DD.MM.YYYY".
        if (!IsAsciiDigit(character))
            return false;
        *part = *part * 10 + (character - '0');
        yearDigits += part == &year;
        any = true;
    }
    // "24" becomes 2024. A format without any Y lands here too and gives the year 2000.
    if (yearDigits <= 2)
        year += 2000;
    return any;
}

// The serial of a date text (its time, after a blank, ignored); 0 when it is no valid date.
double DateSerial(std::string_view text, std::string_view dateFormat)
{
    text = text.substr(0, text.find(' '));
    // The time part of the format has to go as well: the MM of "HH:MM" would otherwise count as
    // more month digits and spoil the right alignment with the shortened text.
    const std::size_t formatBlank = dateFormat.rfind(' ');
    if (formatBlank != kFilterNotFound)
        dateFormat = dateFormat.substr(0, formatBlank);
    int year = 0;
    int month = 0;
    int day = 0;
    // The ISO form goes first because conditions are written in it whatever the definition's
    // format is. A date that parses but is not valid still gets the day-first attempt below.
    if (ParseIsoDate(text, year, month, day) ||
        (!dateFormat.empty() && ParseByDateFormat(text, dateFormat, year, month, day))) {
        const trv::OleDate date(year, month, day);
        if (date.IsValid())
            return date.GetValue();
    }
    const trv::OleDate date = trv::OleDate::ParseDayFirst(text);
    return date.IsValid() ? date.GetValue() : 0.0;
}

template <typename Value> int ThreeWay(const Value& left, const Value& right)
{
    return left < right ? -1 : (right < left ? 1 : 0);
}

} // namespace

// ---- Parsing ----------------------------------------------------------------------------

bool CFetchFilter::Fail(std::string message)
{
    // The half-built lists are dropped, so a failed filter has no groups and Test would pass each
    // record. Callers must therefore heed the false that Parse returns. Returning false here lets
    // each check end with a single return statement.
    m_error = std::move(message);
    m_groups.clear();
    m_comparisons.clear();
    m_writeIfOutcomes.clear();
    return false;
}

bool CFetchFilter::Parse(std::string_view condition, const CFetchFilterSettings& settings,
                         FetchFilterUse use)
{
    // Settings and use are stored before any parsing because the operand parsers read them.
    // Clearing the lists lets one object be parsed again.
    m_settings = settings;
    m_use = use;
    m_groups.clear();
    m_comparisons.clear();
    m_writeIfOutcomes.clear();
    m_error.clear();

    const std::string_view text = trv::Trim(condition);
    // Equal totals say nothing about the order: ")A=1(" gets past this check and is stopped by the
    // search for ")" in the bare text below.
    const int opening = CountOutsideQuotes(text, "(");
    const int closing = CountOutsideQuotes(text, ")");
    if (opening != closing)
        return Fail(
            trv::FormatC("unbalanced parentheses: %d \"(\" and %d \")\"", opening, closing));

    // Between groups stands bare text: a connector after the previous group, comparisons of
    // their own, a connector before the next group.
    Connector pending = Connector::None;
    std::size_t position = 0;
    // Each pass handles the bare text up to the next "(" and then that parenthesis. For "(A=1) AND
    // B=2 OR (C=3)" the second pass finds "AND B=2 OR": B=2 becomes a group of its own joined by
    // AND, and OR waits in pending for the group C=3.
    while (true) {
        const std::size_t open = FindOutsideQuotes(text, "(", position);
        std::string_view bare = trv::Trim(text.substr(position, open - position));
        if (FindOutsideQuotes(bare, ")") != kFilterNotFound)
            return Fail("\")\" without \"(\"");
        if (!bare.empty()) {
            if (StartsWithWord(bare, "AND") || StartsWithWord(bare, "OR")) {
                if (m_groups.empty())
                    return Fail(trv::FormatC("no condition before %.*s",
                                             static_cast<int>(bare.size()), bare.data()));
                pending = bare[0] == 'A' ? Connector::And : Connector::Or;
                bare = trv::TrimLeft(bare.substr(pending == Connector::And ? 3 : 2));
            }
            Connector trailing = Connector::None;
            // A connector at the end belongs to the parenthesis that follows. Without one it stays
            // in the text, and ParseGroup refuses it.
            if (open != kFilterNotFound &&
                (EndsWithWord(bare, "AND") || EndsWithWord(bare, "OR"))) {
                trailing = bare.ends_with("AND") ? Connector::And : Connector::Or;
                bare = trv::TrimRight(
                    bare.substr(0, bare.size() - (trailing == Connector::And ? 3 : 2)));
            }
            if (!bare.empty()) {
                if (!ParseGroup(bare, pending))
                    return false;
                pending = Connector::None;
            }
            // "(A=1) AND OR (B=2)" ends up here: AND is pending, nothing is left to use it up, and
            // OR would overwrite it.
            if (trailing != Connector::None) {
                if (pending != Connector::None)
                    return Fail("two connectors in a row");
                pending = trailing;
            }
        }
        if (open == kFilterNotFound)
            break;
        // A ")" is certain to exist here: the totals are equal, each earlier pass used up one of
        // each kind, and the bare text held none. The length below therefore cannot wrap around.
        const std::size_t close = FindOutsideQuotes(text, ")", open + 1);
        const std::string_view inside = text.substr(open + 1, close - open - 1);
        if (FindOutsideQuotes(inside, "(") != kFilterNotFound)
            return Fail("parentheses inside parentheses");
        if (!ParseGroup(trv::Trim(inside), pending))
            return false;
        pending = Connector::None;
        position = close + 1;
    }
    if (pending != Connector::None)
        return Fail("no condition after the last AND or OR");
    // One slot per comparison, with -1 for not resolved yet. An empty condition also arrives here
    // and is valid, with no groups at all.
    m_writeIfOutcomes.assign(m_comparisons.size(), -1);
    return true;
}

bool CFetchFilter::ParseGroup(std::string_view text, Connector connector)
{
    if (text.empty())
        return Fail("empty parentheses");
    // Only the first group may stand without a connector, so "(A=1)(B=2)" is refused.
    if (!m_groups.empty() && connector == Connector::None)
        return Fail("AND or OR missing before " + std::string(text));
    // The split below looks for connectors with a blank on both sides. One at the edge of the
    // trimmed text would be missed and become part of a field name or value.
    if (StartsWithWord(text, "AND") || StartsWithWord(text, "OR") || EndsWithWord(text, "AND") ||
        EndsWithWord(text, "OR"))
        return Fail("AND or OR without a comparison in " + std::string(text));

    // The group remembers where its comparisons start in the shared list. The count is filled in
    // once they have been appended.
    Group group{connector, m_comparisons.size(), 0};
    Connector before = Connector::None;
    std::string_view rest = text;
    while (true) {
        const std::size_t andPosition = FindOutsideQuotes(rest, " AND ");
        const std::size_t orPosition = FindOutsideQuotes(rest, " OR ");
        // The nearer connector cuts the text, so "A=1 AND B=2 OR C=3" gives three comparisons with
        // the connectors None, And and Or.
        const std::size_t cut = std::min(andPosition, orPosition);
        if (!ParseComparison(trv::Trim(rest.substr(0, cut)), before))
            return false;
        if (cut == kFilterNotFound)
            break;
        before = cut == andPosition ? Connector::And : Connector::Or;
        // 5 and 4 are the lengths of " AND " and " OR " with their blanks.
        rest = rest.substr(cut + (before == Connector::And ? 5 : 4));
    }
    group.count = m_comparisons.size() - group.first;
    m_groups.push_back(group);
    return true;
}

bool CFetchFilter::ParseComparison(std::string_view text, Connector connector)
{
    struct OperatorText
    {
        std::string_view text;
        Operator op;
    };
    static constexpr OperatorText kOperators[] = {
        {"=", Operator::Equal},          {"<>", Operator::NotEqual},
        {"<=", Operator::LessOrEqual},   {">=", Operator::GreaterOrEqual},
        {"<", Operator::Less},           {">", Operator::Greater},
        {" LIKE ", Operator::Like},      {" NOT_LIKE ", Operator::NotLike},
        {"START_BY", Operator::StartBy},
    };
    // WRITE_IF knows just the first six entries, the plain comparison signs. The table order
    // matters: the text operators must stay behind them.
    const std::size_t operatorCount = m_use == FetchFilterUse::WriteIf ? 6 : std::size(kOperators);

    if (text.empty())
        return Fail("a comparison is missing");
    const OperatorText* found = nullptr;
    std::size_t foundPosition = kFilterNotFound;
    for (std::size_t index = 0; index < operatorCount; ++index) {
        const OperatorText& candidate = kOperators[index];
        const std::size_t position = FindOutsideQuotes(text, candidate.text);
        if (position == kFilterNotFound)
            continue;
        // The leftmost operator wins, and at the same place the longer one. In "A<>1" both "<" and
        // "<>" start at 1, and "<>" is taken whatever the table order.
        if (position < foundPosition ||
            (position == foundPosition && candidate.text.size() > found->text.size())) {
            found = &candidate;
            foundPosition = position;
        }
    }
    if (found == nullptr)
        return Fail("no comparison operator in " + std::string(text));

    // A second operator means a connector the language does not know ("A=1 and B=2").
    const std::string_view right = trv::Trim(text.substr(foundPosition + found->text.size()));
    // Operators inside quotes are passed over, so A="x>1" is still one comparison.
    for (std::size_t index = 0; index < operatorCount; ++index)
        if (FindOutsideQuotes(right, kOperators[index].text) != kFilterNotFound)
            return Fail("more than one comparison operator in " + std::string(text));

    Comparison comparison;
    comparison.connector = connector;
    comparison.op = found->op;
    const std::string_view left = trv::Trim(text.substr(0, foundPosition));
    if (left.empty())
        return Fail("no field before the operator in " + std::string(text));
    if (!ParseLeftOperand(left, comparison))
        return false;
    ParseRightOperand(right, comparison);
    m_comparisons.push_back(std::move(comparison));
    return true;
}

bool CFetchFilter::ParseLeftOperand(std::string_view text, Comparison& comparison)
{
    std::string withoutCommas(text);
    std::erase(withoutCommas, ',');
    // The commas are removed first so that a "start,length" pair such as 12,5 also counts as
    // numeric.
    const bool position =
        m_use == FetchFilterUse::Where && m_settings.linePositions && IsNumeric(withoutCommas) != 0;
    if (!position) {
        comparison.leftKind = LeftKind::Field;
        comparison.leftName = std::string(text);
        // For "[Name]" the name without brackets is kept too. TestComparison tries it when the
        // bracketed name yields nothing.
        if (text.size() > 2 && text.front() == '[' && text.back() == ']')
            comparison.leftBareName = std::string(text.substr(1, text.size() - 2));
        return true;
    }
    // With a separator the number is a column of the split line; without one the operand is a
    // slice of the line.
    if (!m_settings.separator.empty()) {
        if (!AllDigits(text) || trv::ParseInt(text) < 1)
            return Fail("column " + std::string(text) + " is not a column number from 1 on");
        comparison.leftKind = LeftKind::Column;
        comparison.column = trv::ParseInt(text);
        return true;
    }
    const std::size_t comma = text.find(',');
    const std::string_view start = text.substr(0, comma);
    const std::string_view length =
        comma == kFilterNotFound ? std::string_view() : text.substr(comma + 1);
    // A missing comma leaves the length empty, which AllDigits refuses. A length of 0 is accepted
    // and gives an empty slice.
    if (!AllDigits(start) || !AllDigits(length) || trv::ParseInt(start) < 1)
        return Fail("position " + std::string(text) + " is not start,length (from 1 on)");
    // The end of the slice must stay a valid character count.
    const long long startValue = trv::ParseInt64(start);
    const long long lengthValue = trv::ParseInt64(length);
    // The limit of ten digits keeps the sum far inside long long. 2147483647,1 ends exactly at
    // INT_MAX and is accepted; 2147483647,2 ends one further and is refused.
    if (start.size() > 10 || length.size() > 10 || startValue - 1 + lengthValue > INT_MAX)
        return Fail("position " + std::string(text) + " lies beyond any line");
    comparison.leftKind = LeftKind::Position;
    comparison.column = static_cast<int>(startValue);
    comparison.length = static_cast<int>(lengthValue);
    return true;
}

void CFetchFilter::ParseRightOperand(std::string_view text, Comparison& comparison) const
{
    // Anything not recognized as a literal is taken for a field name. A quote at either end
    // settles it, and a WRITE_IF condition has no fields on the right at all.
    bool literal = m_use == FetchFilterUse::WriteIf || text.empty() || IsQuote(text.front()) ||
                   IsQuote(text.back());
    if (!literal) {
        std::string bare(text);
        std::erase_if(bare, [](char character) {
            return character == ',' || character == '.' || character == '/';
        });
        literal = IsNumeric(bare) != 0 || IsDateLikeText(text) || IsTimeLikeText(text);
    }
    comparison.rightIsField = !literal;
    if (!literal) {
        comparison.right = std::string(text);
        return;
    }
    // Trimming after unquoting also drops blanks inside the quotes. The literal is classified once
    // here rather than for each record, and a quoted "5" still counts as a number.
    comparison.right = std::string(trv::Trim(UnquoteFilterValue(text)));
    const Operand operand = Classify(comparison.right);
    comparison.rightKind = operand.kind;
    comparison.rightNumber = operand.number;
}

// ---- Testing ----------------------------------------------------------------------------

CFetchFilter::Operand CFetchFilter::Classify(std::string_view text) const
{
    // The operand holds a view of the caller's text, which must stay alive and unchanged for as
    // long as the operand is used. Numbers are tried first, then times, then dates; what fits none
    // of them keeps the default kind.
    Operand operand;
    operand.text = trv::Trim(text);
    if (operand.text.empty())
        return operand;
    if (ParseNumber(operand.text, m_settings.decimalSeparator, operand.number)) {
        operand.kind = ValueKind::Number;
        return operand;
    }
    if (IsTimeLikeText(operand.text)) {
        const trv::OleDate time = trv::OleDate::ParseTime(operand.text);
        if (time.IsValid()) {
            operand.kind = ValueKind::Time;
            // Times compare as minutes since midnight, so 08:30 is 510.
            operand.number = time.GetHour() * 60 + time.GetMinute();
        }
        return operand;
    }
    if (IsDateLikeText(operand.text)) {
        operand.number = DateSerial(operand.text, m_settings.dateFormat);
        // DateSerial returns 0 for text that is no valid date, and such text is not marked as a
        // date.
        if (operand.number != 0)
            operand.kind = ValueKind::Date;
    }
    return operand;
}

bool CFetchFilter::Holds(Operator op, const Operand& left, const Operand& right)
{
    switch (op) {
    // The text operators respect case. An empty right side is contained in any text, so LIKE and
    // START_BY then hold and NOT_LIKE does not.
    case Operator::Like:
        return left.text.find(right.text) != kFilterNotFound;
    case Operator::NotLike:
        return left.text.find(right.text) == kFilterNotFound;
    case Operator::StartBy:
        return left.text.starts_with(right.text);
    default:
        break;
    }
    int order = 0;
    // Two numbers compare by value: 10 is greater than 9, though as text "10" sorts first. A
    // number facing another kind counts as 0, so 5 against a date is 0 against the date's serial.
    // If neither side has a value other than 0, the texts decide.
    const bool numbers = left.kind == ValueKind::Number && right.kind == ValueKind::Number;
    const double leftNumber = numbers || left.kind != ValueKind::Number ? left.number : 0;
    const double rightNumber = numbers || right.kind != ValueKind::Number ? right.number : 0;
    if (numbers || leftNumber != 0 || rightNumber != 0)
        order = ThreeWay(leftNumber, rightNumber);
    else
        order = ThreeWay(left.text.compare(right.text), 0);
    switch (op) {
    case Operator::Equal:
        return order == 0;
    case Operator::NotEqual:
        return order != 0;
    case Operator::LessOrEqual:
        return order <= 0;
    case Operator::GreaterOrEqual:
        return order >= 0;
    case Operator::Less:
        return order < 0;
    case Operator::Greater:
        return order > 0;
    default:
        return false;
    }
}

bool CFetchFilter::ReadColumn(std::string_view line, int column, std::string& value) const
{
    // Collects the wanted column's pieces and counts the others.
    struct ColumnSink
    {
        int wanted;
        std::string& value;
        int index = 1;
        void Append(std::string_view piece)
        {
            if (index == wanted)
                value.append(piece);
        }
        void CloseItem() { ++index; }
    };
    // The sink appends, so what the previous record left in the buffer must go first.
    value.clear();
    ColumnSink sink{column, value};
    const bool emptyLast =
        SplitDelimitedLine(line, m_settings.separator, m_settings.qualifier, sink);
    // The index starts at 1 and moves on with each closed item, so three closed items leave it at
    // 4. An empty last column is reported separately by the return value and added here.
    const int columns = sink.index - 1 + (emptyLast ? 1 : 0);
    return column <= columns;
}

int CFetchFilter::TestComparison(const Comparison& comparison, CFetchFilterRecord& record)
{
    std::string_view leftText;
    switch (comparison.leftKind) {
    case LeftKind::Column:
        // -1 says that the line has no such column, which is different from an empty column.
        // Combine then rejects the record.
        if (!ReadColumn(record.GetCurrentLine(), comparison.column, m_leftValue))
            return -1;
        leftText = m_leftValue;
        break;
    case LeftKind::Position: {
        const std::string_view line = record.GetCurrentLine();
        // Columns count characters from 1, while substr needs bytes. For 12,5 the character counts
        // passed on are 11 and 16.
        const std::size_t start =
            trv::ByteOffset(line, static_cast<std::size_t>(comparison.column - 1));
        const std::size_t end = trv::ByteOffset(
            line, static_cast<std::size_t>(comparison.column - 1 + comparison.length));
        leftText = line.substr(start, end - start);
        break;
    }
    case LeftKind::Field:
        record.GetFieldValue(comparison.leftName, m_leftValue);
        if (m_leftValue.empty() && !comparison.leftBareName.empty())
            record.GetFieldValue(comparison.leftBareName, m_leftValue);
        leftText = m_leftValue;
        break;
    }
    // LIKE, NOT_LIKE and START_BY look at texts only.
    const bool textOnly = comparison.op == Operator::Like || comparison.op == Operator::NotLike ||
                          comparison.op == Operator::StartBy;
    Operand right{comparison.right, comparison.rightKind, comparison.rightNumber};
    if (comparison.rightIsField) {
        // The right side needs its own buffer: the left text may still be a view of m_leftValue
        // until Holds has run.
        record.GetFieldValue(comparison.right, m_rightValue);
        right = textOnly ? Operand{trv::Trim(m_rightValue)} : Classify(m_rightValue);
    }
    const Operand left = textOnly ? Operand{trv::Trim(leftText)} : Classify(leftText);
    return Holds(comparison.op, left, right) ? 0 : 1;
}

// As 0 is a pass, OR is a bitwise "and" and AND a bitwise "or". AND does not bind tighter than OR:
// "A=1 OR B=2 AND C=3" means A or B, and then C. If A passes and C fails, B is skipped and the
// result is 0 | 1 = 1.
template <typename ComparisonResult> int CFetchFilter::Combine(ComparisonResult&& result) const
{
    int total = 0;
    for (const Group& group : m_groups) {
        int groupResult = 0;
        for (std::size_t index = group.first; index < group.first + group.count; ++index) {
            const Comparison& comparison = m_comparisons[index];
            // Left to right: an AND after a failure and an OR after a pass change nothing.
            if ((comparison.connector == Connector::And && groupResult == 1) ||
                (comparison.connector == Connector::Or && groupResult == 0))
                continue;
            // A negative outcome fails the whole test at once, whatever follows. Comparisons
            // skipped above are not run, so a column missing there does no harm.
            const int outcome = result(comparison);
            if (outcome < 0)
                return 1;
            if (comparison.connector == Connector::None)
                groupResult = outcome;
            else if (comparison.connector == Connector::Or)
                groupResult = groupResult & outcome;
            else
                groupResult = groupResult | outcome;
        }
        if (group.connector == Connector::None) {
            total = groupResult;
        } else if (group.connector == Connector::Or) {
            total = total & groupResult;
        } else {
            total = total | groupResult;
            // Between groups a failed AND ends the test, and an OR group after it is no longer
            // looked at.
            if (total == 1)
                return 1;
        }
    }
    return total;
}

int CFetchFilter::Test(CFetchFilterRecord& record)
{
    if (m_groups.empty())
        return 0;
    return Combine(
        [&](const Comparison& comparison) { return TestComparison(comparison, record); });
}

// ---- WRITE_IF ---------------------------------------------------------------------------

void CFetchFilter::ClearWriteIf()
{
    // To be called before the values of the next record, or outcomes of the previous one would
    // still count.
    std::fill(m_writeIfOutcomes.begin(), m_writeIfOutcomes.end(), std::int8_t{-1});
}

void CFetchFilter::ResolveWriteIf(std::string_view field, std::string_view value)
{
    if (m_use != FetchFilterUse::WriteIf)
        return;
    // The value is classified once and then held against each comparison of this field, so a field
    // named twice settles both. Names must match exactly; the form without brackets is not tried.
    const Operand operand = Classify(value);
    for (std::size_t index = 0; index < m_comparisons.size(); ++index) {
        const Comparison& comparison = m_comparisons[index];
        if (comparison.leftName != field)
            continue;
        const Operand literal{comparison.right, comparison.rightKind, comparison.rightNumber};
        m_writeIfOutcomes[index] = Holds(comparison.op, operand, literal) ? 0 : 1;
    }
}

int CFetchFilter::TestWriteIf() const
{
    if (m_use != FetchFilterUse::WriteIf || m_groups.empty())
        return 0;
    // An unresolved comparison counts as failed and not as a missing column, so an OR after it can
    // still make the condition pass.
    return Combine([&](const Comparison& comparison) {
        // The index comes from the element's address. This works because Combine hands out
        // references into m_comparisons; a copy would give a meaningless index.
        return m_writeIfOutcomes[static_cast<std::size_t>(&comparison - m_comparisons.data())] == 0
                   ? 0
                   : 1;
    });
}

// ---- Messages and condition texts -------------------------------------------------------

std::string ReportInvalidFilter(std::string_view definition, std::string_view setting,
                                std::string_view condition, std::string_view error)
{
    const std::string text = Translate("FilterNotValid") + ": " + std::string(definition) + " " +
                             std::string(setting) + "=" + std::string(condition) + " (" +
                             std::string(error) + ")";
    // The text goes through "%s" because a condition may contain percent signs.
    TRV_TRACE(1, "CFetch::Init", "%s", text.c_str());
    trv::GetUserPrompt().ShowMessage("FilterNotValid", text, trv::MessageKind::Error);
    return text;
}

std::string QuoteFilterValue(std::string_view value)
{
    std::string quoted;
    quoted.reserve(value.size() + 2);
    quoted += '"';
    for (const char character : value) {
        quoted += character;
        // Only the double quote is doubled, as it is the one that could end the literal: 5" pipe
        // becomes "5"" pipe".
        if (character == '"')
            quoted += '"';
    }
    quoted += '"';
    return quoted;
}

std::string QuoteFilterValue(const trv::OleDate& date)
{
    // This is the form ParseIsoDate reads, so the date comes back the same under any date format
    // setting.
    return QuoteFilterValue(date.Format("%Y-%m-%d"));
}

std::string UnquoteFilterValue(std::string_view text)
{
    // Text without a matching pair of outer quotes is returned unchanged, with its doubled quotes
    // left alone.
    if (text.size() < 2 || !IsQuote(text.front()) || text.back() != text.front())
        return std::string(text);
    const char quote = text.front();
    std::string value;
    value.reserve(text.size() - 2);
    const std::string_view inside = text.substr(1, text.size() - 2);
    for (std::size_t index = 0; index < inside.size(); ++index) {
        value += inside[index];
        // The second quote of a pair is skipped, which undoes the doubling by QuoteFilterValue.
        if (inside[index] == quote && index + 1 < inside.size() && inside[index + 1] == quote)
            ++index;
    }
    return value;
}

std::string SplitAtFirstOf(std::span<const std::string_view> tokens, std::string& text,
                           std::string& found)
{
    // Signed, because an empty text gives -1 here, and the check after the loop then treats it as
    // having no token.
    std::ptrdiff_t best = static_cast<std::ptrdiff_t>(text.size()) - 1;
    std::string_view bestToken;
    for (const std::string_view token : tokens) {
        // This is a plain search, so tokens inside quoted literals are found as well.
        const std::size_t position = text.find(token);
        if (position == kFilterNotFound || token.empty())
            continue;
        const auto signedPosition = static_cast<std::ptrdiff_t>(position);
        // At the same place the longer token wins, so "<=" is preferred to "<".
        if (signedPosition < best || (signedPosition == best && token.size() > bestToken.size())) {
            best = signedPosition;
            bestToken = token;
        }
    }
    // The start value still standing means no cut. A one-character token on the very last
    // character also counts as none and stays in the returned text.
    if (best + 1 == static_cast<std::ptrdiff_t>(text.size())) {
        std::string whole(trv::Trim(text));
        text.clear();
        found.clear();
        return whole;
    }
    const auto cut = static_cast<std::size_t>(best);
    std::string before(trv::Trim(std::string_view(text).substr(0, cut)));
    found = std::string(bestToken);
    // The text keeps what follows the token, untrimmed, so a caller can go on splitting it. The
    // part before was copied out above, ahead of this change.
    text.erase(0, cut + bestToken.size());
    return before;
}

bool RewriteFilter(std::string& condition, bool databaseSource,
                   const std::function<bool(std::string& piece)>& convertPiece)
{
    const int groups = CountOutsideQuotes(condition, "(");
    if (groups != CountOutsideQuotes(condition, ")"))
        return false;
    // The rest is a view of the condition, so the condition must stay untouched until the end.
    // That also leaves it as it was when a conversion fails.
    std::string_view rest = condition;
    std::string rebuilt;
    for (int group = 0; group < groups && !rest.empty(); ++group) {
        const std::size_t open = FindOutsideQuotes(rest, "(");
        std::string before(rest.substr(0, open));
        rest = open == kFilterNotFound ? std::string_view() : rest.substr(open + 1);
        const std::size_t close = FindOutsideQuotes(rest, ")");
        std::string inside(rest.substr(0, close));
        rest = close == kFilterNotFound ? std::string_view() : rest.substr(close + 1);
        // The pieces come in text order and may be empty: "(A=1)" calls the converter with "",
        // "A=1" and, after the loop, "" again.
        if (!convertPiece(before) || !convertPiece(inside))
            return false;
        rebuilt +=
            before + (databaseSource ? " ( " : " (") + inside + (databaseSource ? " ) " : ") ");
    }
    std::string last(rest);
    if (!convertPiece(last))
        return false;
    condition = rebuilt + last;
    return true;
}
