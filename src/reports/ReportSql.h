#pragma once

#include <string>

// Adds a condition of the program's to a report's SQL as a whole: the statement's own condition
// becomes "(<own condition>) AND <condition>", placed before the statement's GROUP BY, HAVING,
// ORDER BY or LIMIT; a statement without WHERE gets "WHERE <condition>" there. Only the outer
// statement counts: words inside parentheses, quotes or brackets are never taken for its
// clauses, so an OR of the report's own cannot reach around the added condition.
std::string AddReportCondition(const std::string& sql, const std::string& condition);
