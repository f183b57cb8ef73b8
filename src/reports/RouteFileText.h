#pragma once

// The text of a drivers' route file: "[section]" headers, then one "key=value" line per key, CR LF
// line ends. Sections and keys match whatever their letter case, as the terminals' reader does.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct TRouteFileSection
{
    std::string name;
    std::vector<std::pair<std::string, std::string>> keys;
};

using TRouteFileContent = std::vector<TRouteFileSection>;

// Reads a route file's text. False, and `content` emptied, when a line is neither blank, a
// "[section]" header nor a "key=value" line inside a section.
bool ParseRouteFile(std::string_view text, TRouteFileContent& content);

// Sets the key as a profile write does: an existing key is replaced where it stands, a new one is
// appended to its section, a new section to the file.
void SetRouteFileKey(TRouteFileContent& content, std::string_view section, std::string_view key,
                     std::string_view value);

std::string RouteFileText(const TRouteFileContent& content);
