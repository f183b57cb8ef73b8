// Reading the web service's table texts back.

#include "reports/ServedRows.h"

namespace {

// A quoted text at `at` (on its opening quote), escapes resolved; `at` is left after it.
std::string ReadServedQuoted(const std::string& text, std::size_t& at)
{
    std::string value;
    for (++at; at < text.size() && text[at] != '"'; ++at) {
        // The backslash is dropped and the next character taken as it is, so an escaped quote does
        // not end the text.
        if (text[at] == '\\' && at + 1 < text.size())
            ++at;
        value += text[at];
    }
    // In a text cut short this leaves `at` beyond the end; the callers' searches and size checks
    // accept that.
    ++at;
    return value;
}

} // namespace

std::vector<TServedRow> ParseServedRows(const std::string& text)
{
    std::vector<TServedRow> rows;
    std::size_t at = text.find('[');
    if (at == std::string::npos)
        return rows;
    // Stops at whichever comes first, the next row's '{' or the list's ']', so text after the list
    // is not read.
    while ((at = text.find_first_of("{]", at)) != std::string::npos && text[at] == '{') {
        auto& row = rows.emplace_back();
        ++at;
        while (at < text.size() && text[at] != '}') {
            if (text[at] != '"') {
                ++at;
                continue;
            }
            std::string name = ReadServedQuoted(text, at);
            at = text.find(':', at);
            if (at == std::string::npos)
                return rows;
            ++at;
            std::string value;
            if (at < text.size() && text[at] == '"') {
                value = ReadServedQuoted(text, at);
            } else {
                // An unquoted value ends before ',' or '}'. The delimiter stays unread, because
                // the '}' must still end the row's loop.
                const std::size_t end = text.find_first_of(",}", at);
                value = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
                at = end == std::string::npos ? text.size() : end;
            }
            row.emplace_back(std::move(name), std::move(value));
        }
    }
    return rows;
}
