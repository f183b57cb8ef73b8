#pragma once

// The web service's table texts read back: "data:[{"NAME":"value",...},...]".

#include <string>
#include <utility>
#include <vector>

using TServedRow = std::vector<std::pair<std::string, std::string>>;

// The members of each row, by name, quotes taken off and escapes resolved; a text cut short gives
// the rows and members read up to its end.
std::vector<TServedRow> ParseServedRows(const std::string& text);
