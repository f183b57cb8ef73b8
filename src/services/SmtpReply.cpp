/*
 * Tells when the bytes collected from a mail server form a finished reply, and whether a reply
 * lists a given keyword. Both functions only read the caller's text and keep no state, so each
 * scan of a growing buffer starts again at its first byte.
 */
#include "services/SmtpReply.h"

#include <cctype>

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsFinalLine(std::string_view line) // with its CR LF
{
    return line.size() >= 5 && IsDigit(line[0]) && IsDigit(line[1]) && IsDigit(line[2]) &&
           (line.size() == 5 || line[3] == ' ');
}

bool SameLetters(std::string_view a, std::string_view b)
{
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool KeywordAt(std::string_view reply, std::string_view keyword, std::size_t at)
{
    // Needs `at` to be at least 1, which the loop in SmtpReplyOffers ensures.
    const char before = reply[at - 1];
    if (before != ' ' && before != '-' && before != '=')
        return false;
    if (!SameLetters(reply.substr(at, keyword.size()), keyword))
        return false;
    // Empty when the keyword ends the text, so a keyword still waiting for its CR LF does not
    // count.
    const std::string_view after = reply.substr(at + keyword.size());
    return after.starts_with(' ') || after.starts_with('=') || after.starts_with("\r\n");
}

} // namespace

TSmtpReplyScan ScanSmtpReply(std::string_view collected)
{
    std::size_t start = 0;
    // A tail without CR LF is not examined: "250 O" stays incomplete, while "250 OK\r\n" gives 2 *
    // 100 + 5 * 10 + 0 = 250.
    for (std::size_t end; (end = collected.find("\r\n", start)) != std::string_view::npos;
         start = end + 2) {
        const std::string_view line = collected.substr(start, end + 2 - start);
        if (IsFinalLine(line))
            return {true, (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0')};
    }
    return {};
}

bool SmtpReplyOffers(std::string_view reply, std::string_view keyword)
{
    if (keyword.empty() || reply.size() < keyword.size())
        return false;
    for (std::size_t at = 1; at + keyword.size() <= reply.size(); ++at)
        if (KeywordAt(reply, keyword, at))
            return true;
    return false;
}
