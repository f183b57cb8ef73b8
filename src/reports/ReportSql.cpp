/*
 * Adds a condition to the text of a query without parsing it in full. A single scan finds the
 * outer WHERE and the first clause that must stay behind the condition, skipping quoted text and
 * parentheses, and AddReportCondition rebuilds the query around those two positions.
 */
#include "reports/ReportSql.h"

#include <cctype>
#include <cstddef>
#include <string_view>

namespace {

constexpr std::size_t kNone = std::string::npos;

// Bytes from 0x80 up count as letters, so a keyword that touches an accented letter is taken as
// part of a longer name.
bool IsWordCharacter(char character)
{
    const auto byte = static_cast<unsigned char>(character);
    return std::isalnum(byte) != 0 || character == '_' || byte >= 0x80;
}

// `word` at `at`, whole, in any letter case.
bool WordAt(std::string_view sql, std::size_t at, std::string_view word)
{
    if (at + word.size() > sql.size() || (at > 0 && IsWordCharacter(sql[at - 1])))
        return false;
    // Only the query's side is raised to capitals, so `word` must be given in capitals.
    for (std::size_t k = 0; k < word.size(); ++k)
        if (std::toupper(static_cast<unsigned char>(sql[at + k])) != word[k])
            return false;
    const std::size_t end = at + word.size();
    return end == sql.size() || !IsWordCharacter(sql[end]);
}

// "GROUP BY" and "ORDER BY" with any blanks between the two words.
bool TwoWordsAt(std::string_view sql, std::size_t at, std::string_view first)
{
    if (!WordAt(sql, at, first))
        return false;
    std::size_t next = at + first.size();
    while (next < sql.size() && std::isspace(static_cast<unsigned char>(sql[next])) != 0)
        ++next;
    return next > at + first.size() && WordAt(sql, next, "BY");
}

bool ClauseAfterConditionAt(std::string_view sql, std::size_t at)
{
    return TwoWordsAt(sql, at, "GROUP") || TwoWordsAt(sql, at, "ORDER") ||
           WordAt(sql, at, "HAVING") || WordAt(sql, at, "LIMIT");
}

// Where the text quoted from `at` on ends (past its closing mark); the end of the text when it
// never closes. A doubled closing mark stays inside.
std::size_t QuotedEnd(std::string_view sql, std::size_t at, char closing)
{
    for (std::size_t k = at + 1; k < sql.size(); ++k) {
        if (sql[k] != closing)
            continue;
        // In 'it''s' the pair in the middle is stepped over and the end is 7. A ] is not paired:
        // the first one closes.
        if (k + 1 < sql.size() && sql[k + 1] == closing && closing != ']') {
            ++k;
            continue;
        }
        return k + 1;
    }
    return sql.size();
}

struct TClauses
{
    std::size_t where = kNone; // the outer WHERE
    std::size_t tail = kNone;  // the first outer clause that follows the condition
};

TClauses FindOuterClauses(std::string_view sql)
{
    TClauses clauses;
    int depth = 0;
    for (std::size_t k = 0; k < sql.size();) {
        const char character = sql[k];
        if (character == '\'' || character == '"' || character == '[' || character == '`') {
            k = QuotedEnd(sql, k, character == '[' ? ']' : character);
            continue;
        }
        // Depth keeps the clauses of a subquery out. An unmatched closing mark is ignored, so
        // depth never falls below zero.
        if (character == '(')
            ++depth;
        else if (character == ')' && depth > 0)
            --depth;
        else if (depth == 0 && clauses.where == kNone && WordAt(sql, k, "WHERE"))
            clauses.where = k;
        else if (depth == 0 && ClauseAfterConditionAt(sql, k)) {
            // The scan stops here, so a WHERE that was found always lies before the tail.
            clauses.tail = k;
            break;
        }
        ++k;
    }
    return clauses;
}

std::string TrimmedRight(std::string_view text)
{
    std::size_t end = text.size();
    while (end > 0 && std::isspace(static_cast<unsigned char>(text[end - 1])) != 0)
        --end;
    return std::string(text.substr(0, end));
}

} // namespace

// With D=3, "SELECT * FROM A WHERE X=1 OR Y=2 ORDER BY Z" becomes "SELECT * FROM A WHERE ( X=1 OR
// Y=2 ) AND D=3 ORDER BY Z". The parentheses are needed because AND binds tighter than OR. A query
// without an outer WHERE gets one before its tail.
std::string AddReportCondition(const std::string& sql, const std::string& condition)
{
    const TClauses clauses = FindOuterClauses(sql);
    const std::string_view text(sql);
    const std::size_t tail = clauses.tail == kNone ? text.size() : clauses.tail;
    const std::string rest = clauses.tail == kNone ? std::string() : " " + sql.substr(tail);
    if (clauses.where == kNone)
        return TrimmedRight(text.substr(0, tail)) + " WHERE " + condition + rest;
    // Steps over the five letters of WHERE.
    const std::size_t own = clauses.where + 5;
    return TrimmedRight(text.substr(0, clauses.where)) + " WHERE (" +
           TrimmedRight(text.substr(own, tail - own)) + " ) AND " + condition + rest;
}
