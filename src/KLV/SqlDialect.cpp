/*
 * Turns names, values and conditions into the SQL text that one kind of database accepts. A type
 * word fixes the kind when a CSqlDialect is built, and its methods then choose quotes, statement
 * forms and literals by that kind and, for several of them, by whether a connection is present.
 * Values enter through Literal, which handles nulls and then goes by ADO type to a text, boolean,
 * date or number form. Dates are first read into SqlDateParts, and then either rebuilt from those
 * parts or copied as text, depending on the kind and on whether the literal is for a write or a
 * filter. Names and conditions passed to the statement builders are inserted as given, so callers
 * quote them first.
 */
#include "KLV/SqlDialect.h"

#include "platform/OleDate.h"
#include "platform/Text.h"

#include <cctype>
#include <cstdio>

// A parenthesis at the start or end of a name stays outside the brackets, so that a condition can
// carry its grouping in the column name: "(City" gives "( [City]" and "City)" gives "[City] )".
std::string BracketName(const std::string& name)
{
    if (!name.empty() && name.front() == '(')
        return "( [" + name.substr(1) + "]";
    if (!name.empty() && name.back() == ')')
        return "[" + name.substr(0, name.size() - 1) + "] )";
    return "[" + name + "]";
}

namespace trv {
namespace {

// ADO data types by the way their values are written.
bool IsTextType(long type)
{
    switch (type) {
    case 8:
    case 129:
    case 130:
    case 200:
    case 201:
    case 202:
    case 203:
        return true;
    default:
        return false;
    }
}

// Types 16 and 17 count as numbers here, but for MySql they never get this far: Literal treats
// them as booleans before it asks this question.
bool IsNumberType(long type)
{
    switch (type) {
    case 2:  // smallint
    case 3:  // integer
    case 4:  // single
    case 5:  // double
    case 6:  // currency
    case 14: // decimal
    case 16: // tinyint
    case 17: // unsigned tinyint
    case 18:
    case 19:
    case 20: // bigint
    case 21:
    case 131: // numeric
    case 139: // varnumeric
        return true;
    default:
        return false;
    }
}

// Besides sending a value to DateLiteral, the answer becomes dateOnlyType in FilterDateLiteral,
// where it selects the literal form without a time.
bool IsDateType(long type)
{
    return type == 7 || type == 133;
}

// These types share DateLiteral with the ones of IsDateType; the difference is only that
// dateOnlyType is then false.
bool IsDateTimeType(long type)
{
    return type == 134 || type == 135;
}

// An empty text is refused, so a missing field cannot pass as the number 0. The cast is needed
// because isdigit is undefined for negative char values.
bool IsDigits(std::string_view text)
{
    if (text.empty())
        return false;
    for (const char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// Only the characters a date or time is written with, so that the text may stand inside a
// dialect's quotes unchanged.
bool HasOnlyDateCharacters(std::string_view text)
{
    for (const char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '/' && c != '-' && c != '.' &&
            c != ':' && c != ' ' && c != 'T')
            return false;
    return true;
}

// Expects digits only, few enough to fit an int, and checks neither: callers test the text with
// IsDigits first. "42" goes 0, 4, 42.
int ToInt(std::string_view digits)
{
    int value = 0;
    for (const char c : digits)
        value = value * 10 + (c - '0');
    return value;
}

// The digits under a run of one mask letter; false when the run is missing or not digits.
bool TakeMaskField(std::string_view value, std::string_view mask, char letter, int& number,
                   std::size_t& digitCount)
{
    // Only the first run of the letter counts. In the mask "DD/MM/YYYY" the letter M has first 3
    // and last 4, so digitCount is 2 and "25/12/2024" yields 12. The value must be as long as the
    // mask, which ParseDateByMask ensures; substr would throw if first lay beyond its end.
    const std::size_t first = mask.find(letter);
    if (first == std::string_view::npos)
        return false;
    std::size_t last = first;
    while (last + 1 < mask.size() && mask[last + 1] == letter)
        ++last;
    digitCount = last - first + 1;
    const std::string_view digits = value.substr(first, digitCount);
    if (!IsDigits(digits))
        return false;
    number = ToInt(digits);
    return true;
}

// The text must match the mask position by position: "5/3/2024" fails against "DD/MM/YYYY" because
// 8 characters are not 10. Only capital D, M and Y are fields; any other mask character must
// appear unchanged in the text.
bool ParseDateByMask(std::string_view text, std::string_view mask, SqlDateParts& parts)
{
    if (mask.empty() || text.size() != mask.size())
        return false;
    for (std::size_t index = 0; index < mask.size(); ++index) {
        const char letter = mask[index];
        if (letter != 'D' && letter != 'M' && letter != 'Y' && text[index] != letter)
            return false;
    }
    std::size_t dayDigits = 0;
    std::size_t monthDigits = 0;
    std::size_t yearDigits = 0;
    // A failure here can leave day or month already set. ParseDatePart copes with that, since its
    // next readings overwrite all three fields or the whole parse fails.
    if (!TakeMaskField(text, mask, 'D', parts.day, dayDigits) ||
        !TakeMaskField(text, mask, 'M', parts.month, monthDigits) ||
        !TakeMaskField(text, mask, 'Y', parts.year, yearDigits))
        return false;
    // Two-digit years fall in 1930 to 2029: 29 becomes 2029 and 30 becomes 1930. A year field of
    // another width is taken as written.
    if (yearDigits == 2)
        parts.year += parts.year < 30 ? 2000 : 1900;
    return true;
}

// "YYYY-MM-DD" or "YYYY/MM/DD".
bool ParseYearFirst(std::string_view text, SqlDateParts& parts)
{
    // The length test comes first because the positions read after it exist only in a text of ten
    // characters. Both separators must be the same, so "2024-03/05" is refused.
    if (text.size() != 10 || (text[4] != '-' && text[4] != '/') || text[7] != text[4] ||
        !IsDigits(text.substr(0, 4)) || !IsDigits(text.substr(5, 2)) ||
        !IsDigits(text.substr(8, 2)))
        return false;
    parts.year = ToInt(text.substr(0, 4));
    parts.month = ToInt(text.substr(5, 2));
    parts.day = ToInt(text.substr(8, 2));
    return true;
}

// Tries the mask, then year first, then the day-first parser, and the first reading that succeeds
// wins. The order matters for ambiguous texts: with the mask "MM/DD/YYYY", "03/05/2024" is 5
// March, and the day-first parser is not asked.
bool ParseDatePart(std::string_view text, std::string_view mask, SqlDateParts& parts)
{
    if (!ParseDateByMask(text, mask, parts) && !ParseYearFirst(text, parts)) {
        const OleDate date = OleDate::ParseDayFirst(text);
        if (!date.IsValid())
            return false;
        parts.year = date.GetYear();
        parts.month = date.GetMonth();
        parts.day = date.GetDay();
    }
    // The mask and year-first readings check only that the fields are digits, so whether day,
    // month and year form a real date is decided here.
    return OleDate(parts.year, parts.month, parts.day).IsValid();
}

bool ParseTimePart(std::string_view text, SqlDateParts& parts)
{
    const OleDate time = OleDate::ParseTime(text);
    if (!time.IsValid())
        return false;
    parts.hour = time.GetHour();
    parts.minute = time.GetMinute();
    parts.second = time.GetSecond();
    return true;
}

// The arguments must match the format's order, and a percent sign meant for the database is
// doubled in it. Text that does not fit the buffer is cut by snprintf, not written past its end.
std::string Format(const char* format, int a, int b, int c)
{
    char text[128];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

std::string Format(const char* format, int a, int b, int c, int d, int e, int f)
{
    char text[160];
    std::snprintf(text, sizeof text, format, a, b, c, d, e, f);
    return text;
}

// A quote character inside the name is doubled so that it does not end the name early: with a
// double quote, a"b becomes "a""b". The same character opens and closes, so this does not suit
// square brackets.
std::string QuoteWith(std::string_view name, char quote)
{
    std::string result(1, quote);
    for (const char c : name) {
        result += c;
        if (c == quote)
            result += quote;
    }
    result += quote;
    return result;
}

} // namespace

// The comparison is exact, including case: "ORACLE" is recognised, while "oracle" or an empty word
// gives Default.
SqlDialect SqlDialectOfType(std::string_view typeWord)
{
    if (typeWord == "SQL")
        return SqlDialect::Sql;
    if (typeWord == "EXCEL")
        return SqlDialect::Excel;
    if (typeWord == "ORACLE")
        return SqlDialect::Oracle;
    if (typeWord == "MYSQL")
        return SqlDialect::MySql;
    if (typeWord == "NAV")
        return SqlDialect::Nav;
    if (typeWord == "PROGRESS")
        return SqlDialect::Progress;
    if (typeWord == "INFORMIX")
        return SqlDialect::Informix;
    return SqlDialect::Default;
}

// Accepts a date, a time, or a date and a time, and records in hasDate and hasTime which were
// found. The literal writers choose their form by these flags. After a false result the parts may
// be half filled and must not be used.
bool ParseSqlDate(std::string_view value, std::string_view dateMask, SqlDateParts& parts)
{
    parts = SqlDateParts();
    value = Trim(value);
    if (value.empty())
        return false;
    // Without a blank the position is npos, and substr then takes the whole value as the date
    // part.
    const std::size_t blank = value.find(' ');
    std::string_view datePart = value.substr(0, blank);
    std::string_view timePart =
        blank == std::string_view::npos ? std::string_view() : Trim(value.substr(blank + 1));
    // ISO "YYYY-MM-DDTHH:MM:SS".
    if (timePart.empty() && datePart.size() > 10 && datePart[10] == 'T') {
        // In "2024-03-05T10:20:30" the T stands at index 10, so the time starts at 11 and the date
        // is the first ten characters.
        timePart = datePart.substr(11);
        datePart = datePart.substr(0, 10);
    }
    // The mask may carry a time part of its own after a blank.
    const std::string_view dateMaskPart = dateMask.substr(0, dateMask.find(' '));
    // A single word with a colon, such as "10:20:30", is a time alone; hasDate stays false.
    if (timePart.empty() && datePart.find(':') != std::string_view::npos) {
        parts.hasTime = ParseTimePart(datePart, parts);
        return parts.hasTime;
    }
    parts.hasDate = ParseDatePart(datePart, dateMaskPart, parts);
    if (!parts.hasDate)
        return false;
    if (!timePart.empty()) {
        // A date followed by something that is not a time fails as a whole, so the rest is not
        // silently dropped.
        parts.hasTime = ParseTimePart(timePart, parts);
        if (!parts.hasTime)
            return false;
    }
    return true;
}

// Rewrites a number with '.' as its decimal point, whatever separator it came with: "-1,5e3" with
// the separator "," gives "-1.5e3". Thousands separators are not accepted. On failure number holds
// the part read so far, so callers must check the result first.
bool NormaliseSqlNumber(std::string_view text, std::string_view decimalSeparator,
                        std::string& number)
{
    text = Trim(text);
    number.clear();
    std::size_t index = 0;
    if (index < text.size() && (text[index] == '-' || text[index] == '+'))
        number += text[index++];
    bool digits = false;
    bool point = false;
    while (index < text.size()) {
        const char c = text[index];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            digits = true;
            number += c;
            ++index;
        } else if (!point && (c == '.' ||
                              (!decimalSeparator.empty() &&
                               text.substr(index, decimalSeparator.size()) == decimalSeparator))) {
            // Only one decimal point is taken. In "1.234,5" the '.' is used as the point, the ','
            // then ends the loop, and the final length test refuses the text.
            point = true;
            number += '.';
            // The configured separator may be longer than one character, so the index moves past
            // all of it.
            index += c == '.' ? 1 : decimalSeparator.size();
        } else {
            break;
        }
    }
    // A sign or a point without any digit is not a number.
    if (!digits)
        return false;
    if (index < text.size() && (text[index] == 'e' || text[index] == 'E')) {
        number += 'e';
        ++index;
        if (index < text.size() && (text[index] == '-' || text[index] == '+'))
            number += text[index++];
        const std::size_t start = index;
        while (index < text.size() && std::isdigit(static_cast<unsigned char>(text[index])))
            number += text[index++];
        // An exponent needs at least one digit: "1e" and "1e+" are refused.
        if (index == start)
            return false;
    }
    // Anything left over, as in "12 kg", makes the whole text invalid.
    return index == text.size();
}

CSqlDialect::CSqlDialect(std::string_view typeWord)
    : m_typeWord(typeWord), m_kind(SqlDialectOfType(typeWord))
{
}

// Without a connection names get square brackets; with one they get the connection's quote
// character, doubled where it occurs inside the name. Parentheses at an end stay outside the
// quotes, as in BracketName.
std::string CSqlDialect::QuoteName(std::string_view name) const
{
    if (!OnConnection())
        return BracketName(std::string(name));
    if (!name.empty() && name.front() == '(')
        return "( " + QuoteWith(name.substr(1), m_quote);
    if (!name.empty() && name.back() == ')')
        return QuoteWith(name.substr(0, name.size() - 1), m_quote) + " )";
    return QuoteWith(name, m_quote);
}

// A name is quoted only when it needs it: "Orders" stays bare, while "Order Lines" becomes "[Order
// Lines]" without a connection. Nav is the exception and always gets double quotes. With
// iniDefinition the name passes through untouched for every kind.
std::string CSqlDialect::TableName(std::string_view name, bool iniDefinition) const
{
    if (iniDefinition)
        return std::string(name);
    if (m_kind == SqlDialect::Nav)
        return QuoteWith(name, '"');
    // A bracket at either end marks the name as already quoted; adding quotes again would make the
    // brackets part of the name.
    const bool bracketed = !name.empty() && (name.front() == '[' || name.back() == ']');
    if (bracketed) {
        // Brackets are the classic spelling; a connection gets its own quotes.
        if (OnConnection() && name.size() >= 2 && name.front() == '[' && name.back() == ']')
            return QuoteName(name.substr(1, name.size() - 2));
        return std::string(name);
    }
    // The search starts at the second character, so a blank that only leads the name does not
    // cause quoting.
    if (name.size() > 1 && name.find(' ', 1) != std::string_view::npos)
        return QuoteName(name);
    return std::string(name);
}

bool CSqlDialect::QuotesFilterColumns() const
{
    switch (m_kind) {
    case SqlDialect::Oracle:
    case SqlDialect::Nav:
    case SqlDialect::MySql:
    case SqlDialect::Progress:
    case SqlDialect::Informix:
        return false;
    default:
        return true;
    }
}

std::string CSqlDialect::FilterColumn(std::string_view column) const
{
    return QuotesFilterColumns() ? QuoteName(column) : std::string(column);
}

// Differs from FilterColumn only for MySql, where a column containing a blank is put in backquotes
// instead of being left bare.
std::string CSqlDialect::ConditionColumn(std::string_view column) const
{
    switch (m_kind) {
    case SqlDialect::MySql:
        return column.find(' ') == std::string_view::npos ? std::string(column)
                                                          : QuoteWith(column, '`');
    case SqlDialect::Oracle:
    case SqlDialect::Informix:
    case SqlDialect::Nav:
    case SqlDialect::Progress:
        return std::string(column);
    default:
        return QuoteName(column);
    }
}

// Nav and Progress take double quotes in a column list although their conditions use bare names;
// the other kinds share the form used in conditions.
std::string CSqlDialect::ListColumn(std::string_view column) const
{
    if (m_kind == SqlDialect::Nav || m_kind == SqlDialect::Progress)
        return QuoteWith(column, '"');
    return ConditionColumn(column);
}

std::string CSqlDialect::ProbeStatement(std::string_view table) const
{
    const std::string name(table);
    // On a live connection the column types come without reading any row, in a form every
    // driver accepts ("TOP 1" is refused by SQLite and PostgreSQL).
    if (OnConnection())
        return "SELECT * FROM " + name + " WHERE 0=1";
    // Without a connection the kind decides how much is read: at most one row with TOP 1, none
    // with WHERE 0=1, and the whole table for the remaining kinds.
    switch (m_kind) {
    case SqlDialect::Sql:
    case SqlDialect::Progress:
        return "SELECT TOP 1 * FROM " + name;
    case SqlDialect::Oracle:
    case SqlDialect::MySql:
        return "SELECT * FROM " + name + " WHERE 0=1";
    default:
        return "SELECT * FROM " + name;
    }
}

// The Oracle test precedes the call to ProbeStatement, so Oracle gets the ROWNUM form even on a
// connection.
std::string CSqlDialect::WriteStatement(std::string_view table) const
{
    if (m_kind == SqlDialect::Oracle)
        return "SELECT * FROM " + std::string(table) + " WHERE ROWNUM <= 1";
    return ProbeStatement(table);
}

// The condition is passed without the word WHERE, which is added only when the condition is not
// empty.
std::string CSqlDialect::ReadStatement(std::string_view table, std::string_view where) const
{
    std::string statement = "SELECT * FROM " + std::string(table) + " ";
    if (!where.empty()) {
        statement += " WHERE ";
        statement += where;
    }
    return statement;
}

// A trailing '<' on a column asks for descending order and is removed before quoting. Without a
// connection, "City" and "Name<" give "[City],[Name] DESC" for a kind that quotes here. The result
// does not include the words ORDER BY.
std::string CSqlDialect::OrderBy(const std::vector<std::string>& columns) const
{
    const bool quoted = m_kind != SqlDialect::Oracle && m_kind != SqlDialect::Informix &&
                        m_kind != SqlDialect::MySql;
    std::string text;
    for (const std::string& item : columns) {
        std::string_view column = TrimRight(item);
        bool descending = false;
        if (!column.empty() && column.back() == '<') {
            descending = true;
            column = TrimRight(column.substr(0, column.size() - 1));
        }
        if (!text.empty())
            text += ',';
        text += quoted ? QuoteName(column) : std::string(column);
        if (descending)
            text += " DESC";
    }
    return text;
}

long CSqlDialect::IsolationLevel() const
{
    return m_kind == SqlDialect::Nav ? 256 : 4096;
}

int CSqlDialect::RollbackFlag() const
{
    return m_kind == SqlDialect::MySql ? 1 : 0;
}

// Quotes inside the text are doubled: O'Brien becomes 'O''Brien'. For MySql backslashes are
// doubled too; otherwise one at the end of the text would escape the closing quote.
std::string CSqlDialect::TextLiteral(std::string_view text) const
{
    std::string literal;
    literal.reserve(text.size() + 2);
    literal += '\'';
    for (const char c : text) {
        literal += c;
        if (c == '\'')
            literal += '\'';
        // MySQL reads a backslash as an escape inside quotes.
        else if (c == '\\' && m_kind == SqlDialect::MySql)
            literal += '\\';
    }
    literal += '\'';
    return literal;
}

// The value must equal one of the configured words exactly; anything else becomes NULL. Literal
// looks at the first letter of this result for MySql writes, so the three spellings must keep
// different first letters.
std::string CSqlDialect::BooleanLiteral(std::string_view value, const SqlValueFormat& format) const
{
    if (value == format.boolTrue)
        return "True";
    if (value == format.boolFalse)
        return "False";
    return "NULL";
}

// Builds the literal from the parsed parts for the kinds with a form of their own. For other kinds
// it returns false and leaves literal unchanged, so the caller supplies a form. At least one of
// hasDate and hasTime must be set, because the last branch of each kind assumes a time.
bool CSqlDialect::WriteDateLiteral(const SqlDateParts& parts, std::string& literal) const
{
    const bool both = parts.hasDate && parts.hasTime;
    switch (m_kind) {
    // Month comes first here and day first for Oracle and Informix; the mask inside each literal
    // states the order, so arguments and mask must change together. For 5 March 2024 the texts are
    // '03-05-2024' and '05/03/2024'.
    case SqlDialect::MySql:
        if (both)
            literal =
                Format("STR_TO_DATE('%02d-%02d-%04d %02d:%02d:%02d', "
                       "'%%m-%%d-%%Y %%H:%%i:%%s')",
                       parts.month, parts.day, parts.year, parts.hour, parts.minute, parts.second);
        else if (parts.hasDate)
            literal = Format("STR_TO_DATE('%02d-%02d-%04d', '%%m-%%d-%%Y')", parts.month, parts.day,
                             parts.year);
        else
            literal = Format("STR_TO_DATE('%02d:%02d:%02d', '%%H:%%i:%%s')", parts.hour,
                             parts.minute, parts.second);
        return true;
    case SqlDialect::Oracle:
    case SqlDialect::Informix:
        if (both)
            literal =
                Format("to_date('%02d/%02d/%04d %02d:%02d:%02d','DD/MM/YYYY HH24:MI:SS')",
                       parts.day, parts.month, parts.year, parts.hour, parts.minute, parts.second);
        else if (parts.hasDate)
            literal = Format("to_date('%02d/%02d/%04d','DD/MM/YYYY')", parts.day, parts.month,
                             parts.year);
        else
            literal = Format("to_date('%02d:%02d:%02d','HH24:MI:SS')", parts.hour, parts.minute,
                             parts.second);
        return true;
    case SqlDialect::Nav:
        if (both)
            literal = Format("{d'%02d-%02d-%04d %02d:%02d:%02d'}", parts.month, parts.day,
                             parts.year, parts.hour, parts.minute, parts.second);
        else if (parts.hasDate)
            literal = Format("{d'%02d-%02d-%04d'}", parts.month, parts.day, parts.year);
        else
            literal = Format("{'%02d:%02d:%02d'}", parts.hour, parts.minute, parts.second);
        return true;
    default:
        return false;
    }
}

// Kinds without a form of their own get a quoted year-first text: 2024, 3, 5 gives '2024-03-05'.
std::string CSqlDialect::DayLiteral(int year, int month, int day) const
{
    SqlDateParts parts;
    parts.hasDate = true;
    parts.year = year;
    parts.month = month;
    parts.day = day;
    std::string literal;
    if (WriteDateLiteral(parts, literal))
        return literal;
    return Format("'%04d-%02d-%02d'", year, month, day);
}

// Some kinds get a literal rebuilt from parts, others the trimmed text in the order it was typed.
// The copied text goes between quotes without escaping, so it relies on the character check that
// DateLiteral makes first.
bool CSqlDialect::FilterDateLiteral(std::string_view value, const SqlDateParts& parts,
                                    bool dateOnlyType, std::string& literal) const
{
    const std::string text(Trim(value));
    switch (m_kind) {
    case SqlDialect::Oracle:
    case SqlDialect::MySql:
        // Built from the parts: a date text alone would be read as arithmetic.
        return WriteDateLiteral(parts, literal);
    case SqlDialect::Progress:
        literal = "'" + text + "'";
        return true;
    case SqlDialect::Informix:
        literal =
            dateOnlyType ? "DATE('" + text + "')" : "DATETIME('" + text + "', '%m/%d/%Y %H:%i:%s')";
        return true;
    case SqlDialect::Nav:
        literal = dateOnlyType ? "{d'" + text + "'}" : "'" + text + "'";
        return true;
    default:
        break;
    }
    if (!OnConnection()) {
        literal = dateOnlyType ? "#" + text + "#" : "'" + text + "'";
        return true;
    }
    // On a connection the remaining kinds use the ODBC escape forms, year first whatever mask the
    // value came in. A time alone takes the t form even for a date-only type, and a date-only type
    // drops any time that was given.
    if (!parts.hasDate)
        literal = Format("{t '%02d:%02d:%02d'}", parts.hour, parts.minute, parts.second);
    else if (dateOnlyType)
        literal = Format("{d '%04d-%02d-%02d'}", parts.year, parts.month, parts.day);
    else
        literal = Format("{ts '%04d-%02d-%02d %02d:%02d:%02d'}", parts.year, parts.month, parts.day,
                         parts.hour, parts.minute, parts.second);
    return true;
}

bool CSqlDialect::DateLiteral(std::string_view value, long adoType, const SqlValueFormat& format,
                              SqlLiteralUse use, std::string& literal, std::string& error) const
{
    SqlDateParts parts;
    // Parsing alone is not enough: FilterDateLiteral may copy the value itself, so it must also
    // contain nothing that could end the quotes around it.
    const bool parsed =
        ParseSqlDate(value, format.dateFormat, parts) && HasOnlyDateCharacters(value);
    // Only these four kinds have a form in WriteDateLiteral. A write for any other kind uses the
    // same literal as a filter.
    const bool rewritesForWrite = use == SqlLiteralUse::Write &&
                                  (m_kind == SqlDialect::MySql || m_kind == SqlDialect::Oracle ||
                                   m_kind == SqlDialect::Informix || m_kind == SqlDialect::Nav);
    if (!parsed) {
        // A date that does not parse is written as NULL by the MYSQL writer.
        if (rewritesForWrite && m_kind == SqlDialect::MySql) {
            literal = "NULL";
            return true;
        }
        error = "\"" + std::string(value) + "\" is not a date";
        return false;
    }
    if (rewritesForWrite)
        return WriteDateLiteral(parts, literal);
    return FilterDateLiteral(value, parts, IsDateType(adoType), literal);
}

// The order of the tests matters: nulls come before types, and booleans before numbers, since
// MySql reads two numeric types as booleans. On a false result error says why, and literal must
// not be used.
bool CSqlDialect::Literal(std::string_view rawValue, long adoType, long definedSize,
                          const SqlValueFormat& format, SqlLiteralUse use, std::string& literal,
                          std::string& error) const
{
    error.clear();
    // Only the bare word is a null here. The same word in double quotes passes this test, loses
    // its quotes below and, for a text type, is written as the text 'NULL'.
    if (rawValue == "NULL") {
        literal = "NULL";
        return true;
    }
    std::string value(rawValue);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    // Tested after the quotes are removed, so a pair of quotes with nothing between them also
    // gives NULL.
    if (value.empty()) {
        literal = "NULL";
        return true;
    }
    // The value is cut to the column size before it is quoted, so doubled quotes do not count
    // towards the limit. A size of 0 or less means no limit.
    if (IsTextType(adoType)) {
        if (definedSize > 0 && Length(value) > static_cast<std::size_t>(definedSize))
            value = Left(value, static_cast<std::size_t>(definedSize));
        literal = TextLiteral(value);
        return true;
    }
    const bool mysqlBoolean =
        m_kind == SqlDialect::MySql && (adoType == 11 || adoType == 16 || adoType == 17);
    if (adoType == 11 || mysqlBoolean) {
        literal = BooleanLiteral(value, format);
        // The first letter of "True", "False" or "NULL" decides, so in a MySql write a value
        // matching neither configured word becomes FALSE, while in a filter it stays NULL.
        if (mysqlBoolean && use == SqlLiteralUse::Write)
            literal = literal[0] == 'F' || literal[0] == 'N' ? "FALSE" : "TRUE";
        return true;
    }
    if (IsDateType(adoType) || IsDateTimeType(adoType))
        return DateLiteral(value, adoType, format, use, literal, error);
    if (IsNumberType(adoType)) {
        if (!NormaliseSqlNumber(value, format.decimalSeparator, literal)) {
            error = "\"" + value + "\" is not a number";
            return false;
        }
        return true;
    }
    // Identifiers, binary and other values: never raw, always as a quoted text.
    literal = TextLiteral(value);
    return true;
}

} // namespace trv
