// The text of a drivers' route file.

#include "reports/RouteFileText.h"

#include "platform/Text.h"

#include <algorithm>

namespace {

// Converts route file text to an ordered list of sections and back, with single keys set on that
// list in between. Order survives the round trip, while blank lines are dropped and each line
// written ends in CR LF.
constexpr std::string_view kRouteLineEnd = "\r\n";

std::string_view StripLineEnd(std::string_view line)
{
    // The text is split at LF, so "A=1\r\n" arrives here as "A=1\r"; a bare LF ending passes
    // unchanged.
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    return line;
}

} // namespace

bool ParseRouteFile(std::string_view text, TRouteFileContent& content)
{
    content.clear();
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = StripLineEnd(text.substr(0, end));
        // On a last line without LF, end + 1 would wrap to 0, remove nothing and loop forever.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty())
            continue;
        if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
            content.push_back({std::string(line.substr(1, line.size() - 2)), {}});
            continue;
        }
        const std::size_t equals = line.find('=');
        // The first '=' splits: "A=b=c" gives key "A" and value "b=c", "A=" an empty value; "=b"
        // fails the whole text.
        if (content.empty() || equals == std::string_view::npos || equals == 0) {
            content.clear();
            return false;
        }
        content.back().keys.emplace_back(line.substr(0, equals), line.substr(equals + 1));
    }
    return true;
}

void SetRouteFileKey(TRouteFileContent& content, std::string_view section, std::string_view key,
                     std::string_view value)
{
    auto found = std::find_if(content.begin(), content.end(), [section](const auto& known) {
        return trv::EqualsNoCase(known.name, section);
    });
    // The insertion may reallocate the sections, so found takes the returned iterator.
    if (found == content.end())
        found = content.insert(content.end(), {std::string(section), {}});
    auto& keys = found->keys;
    const auto same = std::find_if(keys.begin(), keys.end(), [key](const auto& known) {
        return trv::EqualsNoCase(known.first, key);
    });
    // Only the first match changes, keeping its spelling; parsed duplicates after it stay.
    if (same != keys.end())
        same->second = value;
    else
        keys.emplace_back(key, value);
}

std::string RouteFileText(const TRouteFileContent& content)
{
    std::string text;
    for (const TRouteFileSection& section : content) {
        text += '[';
        text += section.name;
        text += ']';
        text += kRouteLineEnd;
        for (const auto& [key, value] : section.keys) {
            text += key;
            text += '=';
            text += value;
            text += kRouteLineEnd;
        }
    }
    return text;
}
