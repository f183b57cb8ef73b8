/*
 * Cuts, counts, tests and converts texts, works out times, dates and distances, and makes a few
 * system calls on processes and files. Splitting goes through SplitWith, which keeps calling a
 * cutter on its own copy of the text until nothing is left, so ExtractToken and
 * ExtractDelimitedToken must consume text on each call. They do so through CutAt, which drops a
 * token with its separator, or TakeAll, which empties the text. GetNextMultiString is the one
 * function that remembers something between calls: a list position shared by the whole process.
 * ScrambleText and UnscrambleText undo each other only while they use the same shifts and start at
 * the same offset.
 */
#include "KLV/Utils.h"

#include "KLV/Trace.h"
#include "platform/OleDate.h"
#include "platform/Text.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <vector>

// POSIX leaves this declaration to the program. OpenUrlInBrowser passes it on so that the opener
// inherits the caller's environment.
extern char** environ;

namespace {

// The same value as std::string_view::npos, so it serves for searches in strings and in views.
constexpr std::size_t kUtilsNotFound = std::string::npos;

// Where a separator ends a token in quote-aware mode: separators inside a closed pair of
// quotes are passed over. A quote without its closing one protects nothing.
std::size_t FindSeparatorOutsideQuotes(const std::string& text, std::string_view separator,
                                       std::size_t start)
{
    // This is the candidate separator. The loop returns it once no closed pair of quotes starting
    // at or after `from` can cover it. In "a,b",c with a comma as separator the candidate is
    // offset 2, the quotes span 0 to 4, and the next candidate, offset 5, is returned.
    std::size_t separatorPosition = text.find(separator, start);
    std::size_t from = start;
    while (separatorPosition != kUtilsNotFound) {
        char quote = '"';
        std::size_t open = text.find('"', from);
        // Single quotes are looked at only when no double quote opens before the candidate, so an
        // apostrophe inside a double-quoted part does not open a pair.
        if (open == kUtilsNotFound || open >= separatorPosition) {
            quote = '\'';
            open = text.find('\'', from);
            if (open == kUtilsNotFound || open >= separatorPosition)
                return separatorPosition;
        }
        const std::size_t close = text.find(quote, open + 1);
        if (close == kUtilsNotFound)
            return separatorPosition;
        // Quote scanning resumes after this pair. If the pair closed before the candidate, the
        // candidate stays and the next turn looks for another pair that may cover it.
        from = close + 1;
        if (close > separatorPosition) {
            // Double quotes: search again after the closing quote; single quotes: from it.
            separatorPosition = text.find(separator, quote == '"' ? close + 1 : close);
        }
    }
    return kUtilsNotFound;
}

// `position` must not lie beyond the end, because substr throws there. Erasing the token and
// separator together leaves the text at the start of the next token.
std::string CutAt(std::string& text, std::size_t position, std::size_t separatorLength)
{
    std::string token = text.substr(0, position);
    text.erase(0, position + separatorLength);
    return token;
}

std::string TakeAll(std::string& text)
{
    std::string token = std::move(text);
    // A moved-from string has an unspecified value. The clear makes it surely empty, which the
    // loop in SplitWith needs in order to end.
    text.clear();
    return token;
}

// Both ends are inclusive, so `to` must be the offset of an existing character; CountOutsideQuotes
// passes the start of a match, which is one.
int CountInRange(std::string_view text, char character, std::size_t from, std::size_t to)
{
    return static_cast<int>(std::count(text.begin() + from, text.begin() + to + 1, character));
}

// The keys of the reversible scramble; any two different values below 95.
constexpr int kScrambleEvenShift = 17;
constexpr int kScrambleOddShift = 42;
constexpr int kPrintableFirst = 32;
constexpr int kPrintableLast = 126;
// Must stay kPrintableLast - kPrintableFirst + 1 (126 - 32 + 1 = 95). With another count, a
// shifted character could wrap onto the wrong one and the scramble could no longer be undone.
constexpr int kPrintableCount = 95;

// Below-normal priority as a nice value.
constexpr int kBelowNormalNice = 5;

} // namespace

// ---- Token cutting and splitting ----------------------------------------------------------

std::string ExtractToken(std::string& text, std::string_view separator, int start, bool quoteAware)
{
    // An empty separator would match at once and cut nothing, so a caller looping until the text
    // is empty would never finish. Taking the whole text avoids that.
    if (separator.empty())
        return TakeAll(text);
    // `start` moves only the search, not the cut: "a,b,c" with a start of 2 gives "a,b" and leaves
    // "c". A negative start counts as 0.
    const std::size_t from = static_cast<std::size_t>(std::max(start, 0));
    const std::size_t position =
        quoteAware ? FindSeparatorOutsideQuotes(text, separator, from) : text.find(separator, from);
    if (position == kUtilsNotFound)
        return TakeAll(text);
    return CutAt(text, position, separator.size());
}

std::string ExtractTokenAtChar(char separator, std::string& text)
{
    const std::size_t position = text.find(separator);
    if (position == kUtilsNotFound)
        return TakeAll(text);
    return CutAt(text, position, 1);
}

// Handles three cases: no marker before the separator (a plain cut), no separator at all (the
// markers are dropped from the whole text), and a marked part that may hold separators. With
// quotes as markers, "x,y",z gives x,y and leaves z.
std::string ExtractDelimitedToken(std::string& text, std::string_view separator,
                                  std::string_view opening, std::string_view closing)
{
    if (opening.empty() || closing.empty())
        return ExtractToken(text, separator);
    const std::size_t openPosition = text.find(opening);
    if (openPosition == kUtilsNotFound)
        return ExtractToken(text, separator);
    // An empty separator is treated as absent, because find would otherwise report it at offset 0.
    const std::size_t separatorPosition = separator.empty() ? kUtilsNotFound : text.find(separator);

    if (separatorPosition == kUtilsNotFound) {
        // The opening marker is removed before the closing one is searched. When both are the same
        // text, the search would otherwise find the opening marker again.
        text.erase(openPosition, opening.size());
        const std::size_t closePosition = text.find(closing, openPosition);
        if (closePosition == kUtilsNotFound)
            return std::string(opening) + TakeAll(text);
        text.erase(closePosition, closing.size());
        return TakeAll(text);
    }
    // The marker belongs to a later field, so the current one is cut as plain text.
    if (openPosition >= separatorPosition)
        return ExtractToken(text, separator);

    text.erase(openPosition, opening.size());
    const std::size_t closePosition = text.find(closing, openPosition);
    if (closePosition == kUtilsNotFound) {
        // The marker is never closed, so it protects nothing. It goes back to the front, where a
        // marked field begins, and the field is cut at the first separator.
        text.insert(0, opening);
        return ExtractToken(text, separator);
    }
    std::string token = CutAt(text, closePosition, closing.size());
    // Whatever stands between the closing marker and the separator still belongs to the field:
    // "x,y"w,z gives x,yw. This call also removes the separator, so the next cut starts on the
    // next field.
    token += ExtractToken(text, separator);
    return token;
}

std::string ExtractQuotedField(std::string& text, std::string_view separator,
                               std::string_view marker)
{
    return ExtractDelimitedToken(text, separator, marker, marker);
}

namespace {

bool EndsWithSeparator(std::string_view text, std::string_view separator)
{
    return !separator.empty() && text.size() >= separator.size() &&
           text.substr(text.size() - separator.size()) == separator;
}

// `cut` must shorten its argument on every call or the loop does not end. `items` is resized to
// zero before the text is copied, so `text` must not be a view of one of its items.
template <typename Cutter>
void SplitWith(std::string_view text, CSmartStringArray& items, std::string_view separator,
               bool emptyTextItem, Cutter cut)
{
    // Decided from the untouched text, since cutting "a,b," leaves nothing after "b" to show that
    // a separator ended it. The result is "a", "b" and an empty item.
    const bool addEmpty = text.empty() ? emptyTextItem : EndsWithSeparator(text, separator);
    items.SetSize(0);
    std::string rest(text);
    while (!rest.empty())
        items.Add(cut(rest));
    if (addEmpty)
        items.Add(std::string());
}

} // namespace

void SplitDelimitedFields(std::string_view line, CSmartStringArray& fields,
                          std::string_view separator, std::string_view marker, bool emptyLineField)
{
    SplitWith(line, fields, separator, emptyLineField, [&](std::string& rest) {
        return ExtractDelimitedToken(rest, separator, marker, marker);
    });
}

void SplitString(std::string_view text, CSmartStringArray& items, std::string_view separator,
                 bool emptyTextItem)
{
    SplitWith(text, items, separator, emptyTextItem,
              [&](std::string& rest) { return ExtractToken(rest, separator); });
}

// Tries each separator on a fresh copy of the text and keeps the best token together with its
// remainder; `text` itself changes only at the end. For "a;b,c" the comma gives "a;b" and the
// semicolon gives "a", so the semicolon wins.
std::string ExtractTokenAtAnySeparator(const CSmartStringArray& separators, std::string& text,
                                       std::string& foundSeparator, std::string_view opening,
                                       std::string_view closing)
{
    bool found = false;
    bool tie = false;
    std::string bestToken;
    std::string bestRest;
    foundSeparator.clear();
    for (const std::string& separator : separators) {
        std::string rest = text;
        std::string token;
        if (!opening.empty() && !closing.empty())
            token = ExtractDelimitedToken(rest, separator, opening, closing);
        else if (!opening.empty())
            token = ExtractDelimitedToken(rest, separator, opening, opening);
        else
            token = ExtractToken(rest, separator);
        if (token == text)
            continue; // the separator does not occur
        // Between tokens of equal length the shorter remainder wins, which favours the longer
        // separator: in "a::b" both ":" and "::" give "a", but "::" leaves "b" rather than ":b".
        const bool shorter = token.size() < bestToken.size() ||
                             (token.size() == bestToken.size() && rest.size() < bestRest.size());
        if (!found || shorter) {
            found = true;
            tie = false;
            bestToken = std::move(token);
            bestRest = std::move(rest);
            foundSeparator = separator;
        } else if (token.size() == bestToken.size() && rest.size() == bestRest.size()) {
            tie = true;
        }
    }
    if (!found)
        return std::string(trv::Trim(TakeAll(text)));
    // The cut still takes place on a tie; only the report of which separator ended the token is
    // withheld.
    if (tie)
        foundSeparator.clear();
    text = std::move(bestRest);
    return std::string(trv::Trim(bestToken));
}

void RemoveLeadingTokens(std::string& text, int count, std::string_view separator)
{
    for (int index = 0; index < count; ++index) {
        // An empty separator counts as missing and clears the text. Searching for it would match
        // at offset 0 and remove nothing.
        const std::size_t position = separator.empty() ? kUtilsNotFound : text.find(separator);
        if (position == kUtilsNotFound) {
            text.clear();
            return;
        }
        text.erase(0, position + separator.size());
    }
}

std::string JoinStrings(const CSmartStringArray& items, std::string_view separator, bool skipEmpty)
{
    std::string joined;
    // A flag is used rather than a test for an empty result, because a kept empty item must still
    // be followed by a separator: "" and "a" joined with a comma give ",a".
    bool first = true;
    for (const std::string& item : items) {
        if (skipEmpty && item.empty())
            continue;
        if (!first)
            joined += separator;
        joined += item;
        first = false;
    }
    return joined;
}

void MultiStringToArray(CSmartStringArray& items, const char* list)
{
    if (list == nullptr)
        return;
    // Each step jumps over the text and its terminating zero, so "a", "b" and the closing empty
    // text are visited at offsets 0, 2 and 4. An empty item cannot be stored in such a list, as it
    // would end it.
    for (const char* item = list; *item != '\0'; item += std::strlen(item) + 1)
        items.Add(std::string(item));
}

std::string GetNextMultiString(const char* list)
{
    static std::mutex mutex;
    // Initialised once, on the first call, and then pointing into the caller's memory, so that
    // list must stay alive and unchanged while it is being read. A null first list makes every
    // call return an empty text.
    static const char* position = list;
    // Reading the item and moving the position happen under one lock, so two threads do not
    // receive the same item.
    std::lock_guard lock(mutex);
    if (position == nullptr || *position == '\0')
        return {};
    std::string item(position);
    position += item.size() + 1;
    return item;
}

// ---- Counting, searching and testing ------------------------------------------------------

int CountChar(char character, std::string_view text)
{
    return static_cast<int>(std::count(text.begin(), text.end(), character));
}

int CountOutsideQuotes(bool quoteAware, int start, std::string_view substring,
                       std::string_view text, int last)
{
    if (substring.empty() || start < 0)
        return 0;
    // A negative `last` means up to the end of the text.
    const std::size_t lastPosition = last < 0 ? text.size() : static_cast<std::size_t>(last);
    int count = 0;
    std::size_t segmentStart = static_cast<std::size_t>(start);
    std::size_t position = text.find(substring, segmentStart);
    while (position != kUtilsNotFound && position <= lastPosition) {
        if (!quoteAware) {
            ++count;
            // Advancing by one character counts overlapping matches: "aa" occurs twice in "aaa".
            // The quote-aware branch steps past the whole match and would count one.
            position = text.find(substring, position + 1);
            continue;
        }
        std::size_t next = position + substring.size();
        char quote = '\0';
        // An odd number of quotes since `segmentStart` means that the match lies inside an open
        // pair. In a,"b,c",d the comma at offset 4 has one quote before it and is skipped; those
        // at 1 and 7 are counted. Double quotes are tested first.
        if (CountInRange(text, '"', segmentStart, position) % 2 == 1)
            quote = '"';
        else if (CountInRange(text, '\'', segmentStart, position) % 2 == 1)
            quote = '\'';
        if (quote == '\0') {
            ++count;
        } else {
            const std::size_t close = text.find(quote, position + 1);
            if (close == kUtilsNotFound)
                break; // the rest lies inside an open quote
            next = close + 1;
        }
        // The next segment starts after the counted match or the closing quote, outside any pair
        // just handled, so the quote count starts again from zero.
        segmentStart = next;
        position = text.find(substring, next);
    }
    return count;
}

int FindStringInArray(const CSmartStringArray& items, std::string_view text)
{
    for (int index = 0; index < items.GetSize(); ++index)
        if (items[index] == text)
            return index;
    return -1;
}

bool StringArraysEqual(const CSmartStringArray& a, const CSmartStringArray& b)
{
    if (a.GetSize() != b.GetSize())
        return false;
    for (const std::string& item : b)
        if (FindStringInArray(a, item) < 0)
            return false;
    return true;
}

// The length serves as a yes/no answer: "-5.2" gives 4, while 0 means not numeric, so an empty
// text is not numeric either.
int IsNumeric(std::string_view text)
{
    if (text.empty())
        return 0;
    bool point = false;
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char character = text[index];
        if (IsAsciiDigit(character))
            continue;
        if (character == '.' && !point) {
            point = true;
            continue;
        }
        if (character == '-' && index == 0)
            continue;
        return 0;
    }
    return static_cast<int>(text.size());
}

namespace {

// Every piece of the text before an occurrence of the separator is numeric.
bool PiecesBeforeAreNumeric(std::string_view text, char separator)
{
    // The piece after the last separator is not examined: in "12/05/2024" only "12" and "05" are
    // tested. A text without the separator passes, which lets IsDateLikeText test both kinds in
    // turn.
    std::size_t start = 0;
    std::size_t position = 0;
    while ((position = text.find(separator, start)) != kUtilsNotFound) {
        if (IsNumeric(text.substr(start, position - start)) == 0)
            return false;
        start = position + 1;
    }
    return true;
}

} // namespace

bool IsDateLikeText(std::string_view text)
{
    if (text.find_first_of("/-") == kUtilsNotFound)
        return false;
    // Mixing the two separators fails: in "1/2-3" the piece before "-" is "1/2", which is not
    // numeric. A leading separator fails too, because the piece before it is empty.
    return PiecesBeforeAreNumeric(text, '/') && PiecesBeforeAreNumeric(text, '-');
}

bool IsTimeLikeText(std::string_view text)
{
    if (text.find(':') == kUtilsNotFound)
        return false;
    std::size_t start = 0;
    while (true) {
        const std::size_t position = text.find(':', start);
        const std::string_view piece =
            text.substr(start, position == kUtilsNotFound ? kUtilsNotFound : position - start);
        if (IsNumeric(piece) == 0)
            return false;
        // Unlike the date test, the last piece has been checked by now, so "12:30" passes and
        // "12:" does not.
        if (position == kUtilsNotFound)
            return true;
        start = position + 1;
    }
}

bool IsAsciiLetter(char character)
{
    return (character >= 'A' && character <= 'Z') || (character >= 'a' && character <= 'z');
}

bool IsAsciiDigit(char character)
{
    return character >= '0' && character <= '9';
}

bool IsAsciiAlnum(char character)
{
    return IsAsciiLetter(character) || IsAsciiDigit(character);
}

bool IsValidFileNameChar(char character)
{
    // strchr also matches the terminating zero of its list, so without the second test a zero
    // character would be reported as invalid.
    return std::strchr("\"*/:<>?\\|", character) == nullptr || character == '\0';
}

bool IsSingleCharString(std::string_view text, char character)
{
    return text.size() == 1 && text[0] == character;
}

unsigned int HexTextToInt(std::string_view text)
{
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.remove_prefix(2);
    unsigned int value = 0;
    for (char character : text) {
        unsigned int digit = 0;
        if (character >= '0' && character <= '9')
            digit = static_cast<unsigned int>(character - '0');
        else if (character >= 'a' && character <= 'f')
            digit = static_cast<unsigned int>(character - 'a' + 10);
        else if (character >= 'A' && character <= 'F')
            digit = static_cast<unsigned int>(character - 'A' + 10);
        else
            break;
        // "0x1F" gives 1 × 16 + 15 = 31. Longer numbers do not fail: unsigned arithmetic wraps, so
        // the last digits that fit are what remains.
        value = value * 16 + digit;
    }
    return value;
}

// ---- Text conversions ---------------------------------------------------------------------

void StripAccents(std::string& text)
{
    // The second bytes of Á É Í Ó Ú á é í ó ú (all led by 0xC3) and their plain letters.
    static constexpr std::string_view kAccented = "\x81\x89\x8D\x93\x9A\xA1\xA9\xAD\xB3\xBA";
    // Matched to kAccented by index; a letter added to one list needs its partner at the same
    // place in the other.
    static constexpr std::string_view kPlain = "AEIOUaeiou";
    // The text is compacted in place. `write` never passes `read`, since two bytes become one at
    // each replacement, so no unread byte is overwritten.
    std::size_t write = 0;
    for (std::size_t read = 0; read < text.size(); ++read) {
        if (text[read] == '\xC3' && read + 1 < text.size()) {
            const std::size_t index = kAccented.find(text[read + 1]);
            if (index != kUtilsNotFound) {
                text[write++] = kPlain[index];
                ++read;
                continue;
            }
        }
        text[write++] = text[read];
    }
    text.resize(write);
}

std::string StripAccentsText(std::string_view text)
{
    std::string copy(text);
    StripAccents(copy);
    return copy;
}

// Works on one component, not on a finished address: "/" and "?" are encoded as well, and a second
// call would turn "%" into "%25". A blank becomes "%20", and a two-byte letter such as ñ becomes
// "%C3%B1".
void UrlEncode(std::string& text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size() * 3);
    for (char character : text) {
        // The cast keeps bytes above 127 positive; a negative value shifted right would index
        // outside kHex.
        const unsigned char byte = static_cast<unsigned char>(character);
        if (IsAsciiAlnum(character) || character == '-' || character == '_' || character == '.' ||
            character == '~') {
            encoded += character;
            continue;
        }
        encoded += '%';
        encoded += kHex[byte >> 4];
        encoded += kHex[byte & 0x0F];
    }
    text = std::move(encoded);
}

// Meant for a bare file name, because both path separators are among the replaced characters.
// UTF-8 sequences stay whole, as their bytes match none of the ASCII characters tested.
std::string ReplaceInvalidFileNameChars(char replacement, std::string_view text)
{
    std::string copy(text);
    for (char& character : copy)
        if (!IsValidFileNameChar(character))
            character = replacement;
    return copy;
}

// Expects a name without its folder: the last point is searched in the whole text, so "dir.d/file"
// would give "dir".
std::string RemoveExtension(std::string_view fileName)
{
    const std::size_t point = fileName.rfind('.');
    return std::string(point == kUtilsNotFound ? fileName : fileName.substr(0, point));
}

std::string GetFileNameFromPath(std::string_view path)
{
    const std::size_t separator = path.find_last_of("\\/");
    return std::string(separator == kUtilsNotFound ? path : path.substr(separator + 1));
}

std::string GetFolderFromPath(std::string_view path)
{
    const std::size_t separator = path.find_last_of("\\/");
    return std::string(separator == kUtilsNotFound ? path : path.substr(0, separator + 1));
}

void TrimLineEnd(std::string& text)
{
    const std::size_t end = text.find_last_not_of("\r\n ");
    // A text made only of these characters has no last other character and is emptied.
    text.erase(end == kUtilsNotFound ? 0 : end + 1);
}

std::string ColorToHex(ColorRef colour)
{
    // The low byte is printed first, so MakeRgb(255, 128, 0), stored as 0x0080FF, gives "FF8000".
    return trv::FormatC("%02X%02X%02X", colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

ColorRef ParseRgbText(std::string_view text)
{
    // Four leading characters and one trailing one are dropped without being checked. The guard
    // keeps size() - 5 from wrapping around; a shorter text gives 0, which is black.
    if (text.size() < 5)
        return 0;
    std::string inner(text.substr(4, text.size() - 5));
    const int red = trv::ParseInt(ExtractToken(inner, ","));
    const int green = trv::ParseInt(ExtractToken(inner, ","));
    const int blue = trv::ParseInt(inner);
    return MakeRgb(red, green, blue);
}

// Measures the mask and the value in characters, places the range from the right end, then turns
// it into byte offsets. The result points into the value's storage and must not outlive it.
std::string_view ExtractByMaskView(char placeholder, std::string_view value, std::string_view mask)
{
    long first = -1;
    long last = -1;
    long count = 0;
    long maskLength = 0;
    for (std::size_t position = 0; position < mask.size(); ++maskLength) {
        const std::size_t size = trv::CharacterSize(mask, position);
        if (size == 1 && mask[position] == placeholder) {
            if (first < 0)
                first = maskLength;
            last = maskLength;
            ++count;
        }
        position += size;
    }
    if (first < 0)
        return {};
    long valueLength = 0;
    for (std::size_t position = 0; position < value.size(); ++valueLength)
        position += trv::CharacterSize(value, position);
    long begin = 0;
    long end = 0;
    // A group that starts the mask takes the surplus on the left; another keeps its own width.
    // With mask AABB and value 12345, B gives begin 2 + 5 - 4 = 3 and end 5, so "45"; A gives end
    // 5 - (4 - 1 - 1) = 3, so "123".
    if (first != 0) {
        begin = first + valueLength - maskLength;
        end = begin + count;
    } else {
        end = valueLength - (maskLength - 1 - last);
    }
    // A value shorter than the mask can put either index below zero. `begin` is clamped first
    // because it is the lower limit for `end`. With mask AABB and value 3, B gives "3" and A gives
    // nothing.
    begin = std::clamp(begin, 0L, valueLength);
    end = std::clamp(end, begin, valueLength);
    // Character indexes to byte offsets.
    std::size_t beginByte = value.size();
    // The defaults cover indexes equal to the value's length, which the loop below does not reach.
    std::size_t endByte = value.size();
    long index = 0;
    for (std::size_t position = 0; position < value.size(); ++index) {
        if (index == begin)
            beginByte = position;
        if (index == end) {
            endByte = position;
            break;
        }
        position += trv::CharacterSize(value, position);
    }
    return value.substr(beginByte, endByte - beginByte);
}

std::string ExtractByMask(char placeholder, std::string_view value, std::string_view mask)
{
    return std::string(ExtractByMaskView(placeholder, value, mask));
}

// With mask T### and value 7, the value becomes "007", the mask grows to T###007, and removing the
// placeholders leaves T007. A value of 12345 is cut to "345".
void FillMask(std::string& value, std::string& mask, char placeholder)
{
    const std::size_t lastPlaceholder = mask.rfind(placeholder);
    if (lastPlaceholder == kUtilsNotFound) {
        mask = value;
        return;
    }
    const std::size_t count = static_cast<std::size_t>(CountChar(placeholder, mask));
    const std::size_t length = trv::Length(value);
    if (length < count)
        value = trv::PadLeft(value, count, '0');
    else if (length > count && count > 1)
        value = trv::Right(value, count);
    // Inserted before the placeholders are erased, while the offset found above is still valid.
    mask.insert(lastPlaceholder + 1, value);
    mask.erase(std::remove(mask.begin(), mask.end(), placeholder), mask.end());
}

std::string JoinNameAndDetail(std::string_view detail, std::string_view name, int width)
{
    const std::string_view trimmedDetail = trv::Trim(detail);
    const std::string_view trimmedName = trv::Trim(name);
    if (trimmedName.empty())
        return std::string(trimmedDetail);
    if (trimmedDetail.empty())
        return std::string(trimmedName);
    if (width == -1)
        return std::string(trimmedName) + " (" + std::string(trimmedDetail) + ")";

    const long limit = std::max(width, 0);
    const std::string cutName = trv::Left(trimmedName, static_cast<std::size_t>(limit));
    const long nameLength = static_cast<long>(trv::Length(cutName));
    // The 3 is for the blank and the two brackets. A cut detail also needs three points, hence the
    // 6 below: for "Madrid", width 16 and a 15-character detail, 16 - 6 - 6 = 4 characters remain,
    // and the result fills exactly 16.
    const long room = limit - nameLength - 3;
    if (room <= 0)
        return cutName;
    if (static_cast<long>(trv::Length(trimmedDetail)) > room) {
        if (room <= 3)
            return cutName;
        const std::size_t detailWidth = static_cast<std::size_t>(limit - nameLength - 6);
        return cutName + " (" + trv::Left(trimmedDetail, detailWidth) + "...)";
    }
    return cutName + " (" + std::string(trimmedDetail) + ")";
}

// ---- Times, dates and distances -----------------------------------------------------------

std::string MinutesToTimeText(int minutes, std::string_view format)
{
    // Tested first, because the wrapping below would turn the unset mark into an ordinary time.
    if (minutes == kUnsetTime)
        return {};
    // The remainder of a negative number is negative or zero in C++, so a day is added and the
    // remainder taken again: -30 gives 1410, which is 23:30, and 1500 gives 60, which is 01:00.
    const int minuteOfDay = ((minutes % 1440) + 1440) % 1440;
    trv::OleDate time;
    time.SetTime(minuteOfDay / 60, minuteOfDay % 60, 0);
    return time.Format(format);
}

std::string FormatTimeWithDayOffset(int minutes, std::string_view format, int days)
{
    // `days` is printed as given and is not derived from the minutes, which MinutesToTimeText
    // wraps into a single day.
    return trv::FormatC("%s (+%d)", MinutesToTimeText(minutes, format).c_str(), days);
}

std::string FormatTimeOfDay(int minutes, std::string_view pattern)
{
    std::string text(pattern);
    trv::ReplaceAllInPlace(text, "%H", trv::FormatC("%02d", minutes / 60));
    trv::ReplaceAllInPlace(text, "%I", trv::FormatC("%02d", (minutes % 1440) / 60 % 12));
    trv::ReplaceAllInPlace(text, "%M", trv::FormatC("%02d", minutes % 60));
    trv::ReplaceAllInPlace(text, "%S", "00");
    return text;
}

int TimeTextToMinutes(std::string_view text)
{
    const trv::OleDate time = trv::OleDate::ParseTime(text);
    // 0 is also the result for midnight, so a caller that must tell the two apart has to check the
    // text beforehand.
    if (!time.IsValid())
        return 0;
    return time.GetHour() * 60 + time.GetMinute();
}

int HhmmTextToInt(std::string_view text)
{
    const std::size_t colon = text.find(':');
    // Without a colon, substr takes the whole text as hours, so "9" gives 900. "08:30" gives 830,
    // a number that orders times correctly but is not a count of minutes and must not be
    // subtracted as one.
    const int hours = trv::ParseInt(text.substr(0, colon));
    const int minutes = colon == kUtilsNotFound ? 0 : trv::ParseInt(text.substr(colon + 1));
    return hours * 100 + minutes;
}

std::string IntToHhmmText(int hhmm)
{
    return trv::FormatC("%02d:%02d", hhmm / 100, hhmm % 100);
}

namespace {

int ApproximateDayNumber(std::string_view date)
{
    const int day = trv::ParseInt(date.substr(0, 2));
    const int month = date.size() > 2 ? trv::ParseInt(date.substr(2, 2)) : 0;
    // Only differences of these numbers are used, so the constant cancels out. Month lengths are
    // approximated: 15 January gives 15 + 30 - 32 = 13 and 15 February gives 15 + 60 + 1 - 32 =
    // 44, which is 31 days apart.
    return day + 30 * month + month / 2 - 32 + (month > 8 ? 1 : 0);
}

int YearOf(std::string_view date)
{
    // The year is the last four characters; a text of four or fewer is taken to have none.
    return trv::ParseInt(date.size() > 4 ? date.substr(date.size() - 4) : std::string_view());
}

} // namespace

int DaysBetweenDates(std::string_view dateA, std::string_view dateB)
{
    // Each year counts 365 days with no leap days, so the same day and month three years apart
    // gives 1095, and dividing by 365 gives exactly 3.
    return ApproximateDayNumber(dateB) - ApproximateDayNumber(dateA) +
           365 * (YearOf(dateB) - YearOf(dateA));
}

double GreatCircleDistanceKm(const CDoublePoint& from, const CDoublePoint& to)
{
    constexpr double kDegreesToRadians = 0.017453292519943295;
    const double latitudeFrom = from.y * kDegreesToRadians;
    const double latitudeTo = to.y * kDegreesToRadians;
    const double longitudeDifference = (to.x - from.x) * kDegreesToRadians;
    const double cosine =
        std::sin(latitudeFrom) * std::sin(latitudeTo) +
        std::cos(latitudeFrom) * std::cos(latitudeTo) * std::cos(longitudeDifference);
    // For equal or opposite points, rounding can push the cosine slightly beyond 1 or -1, where
    // acos returns NaN; the clamp prevents that.
    return std::acos(std::clamp(cosine, -1.0, 1.0)) * 6378.0;
}

// ---- Process and file-system utilities ----------------------------------------------------

bool SetProcessThreadsPriority(int processId)
{
    std::error_code error;
    // On Linux this directory has one entry per thread, named by its thread id. The error-code
    // form reports a missing process through `error` instead of throwing.
    std::filesystem::directory_iterator threads("/proc/" + std::to_string(processId) + "/task",
                                                error);
    if (error)
        return false;
    for (const auto& entry : threads) {
        const id_t threadId = static_cast<id_t>(trv::ParseInt(entry.path().filename().string()));
        // -1 is a legitimate nice value as well as getpriority's failure result, so errno has to
        // be cleared first and checked afterwards. A thread that ended meanwhile is skipped this
        // way.
        errno = 0;
        const int nice = getpriority(PRIO_PROCESS, threadId);
        // A negative nice value means above normal; threads at 0 or higher are left alone. The
        // result of setpriority is not checked, so true only says that the list was read.
        if (errno == 0 && nice < 0)
            setpriority(PRIO_PROCESS, threadId, kBelowNormalNice);
    }
    return true;
}

void BorrarCacheIE(const std::string& url)
{
    TRV_TRACE(2, "BorrarCacheIE", "No Se ha encontrado el elemento [%s] en la caché", url.c_str());
}

bool GrantEveryoneAccess(const std::string& path)
{
    std::error_code error;
    // With the error-code form, a failed query gives false instead of an exception.
    return std::filesystem::exists(path, error);
}

bool OpenUrlInBrowser(const std::string& target)
{
    std::string program = "xdg-open";
    // The target is passed as one argument without a shell, so blanks and "&" in an address need
    // no quoting.
    char* arguments[] = {program.data(), const_cast<char*>(target.c_str()), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, program.c_str(), nullptr, nullptr, arguments, environ) != 0)
        return false;
    // Reap the opener when it ends; nobody waits for the browser.
    std::thread([child] {
        int status = 0;
        // Without this wait the ended child would remain as a zombie process. The exit status is
        // not used, so true from OpenUrlInBrowser means that the opener started, not that it
        // managed to open the target.
        waitpid(child, &status, 0);
    }).detach();
    return true;
}

namespace {

bool IsPrintable(unsigned char character)
{
    return character >= kPrintableFirst && character <= kPrintableLast;
}

} // namespace

// Works on exactly `length` bytes and ignores terminating zeros. The shift depends on whether the
// index is even or odd, so a text must be unscrambled from the offset where its scrambling began.
int ScrambleText(char* buffer, int length)
{
    for (int index = 0; index < length; ++index) {
        const unsigned char character = static_cast<unsigned char>(buffer[index]);
        // Bytes outside printable ASCII stay as they are, so every text comes back whole.
        if (!IsPrintable(character))
            continue;
        // Both shifts are below 95, so one subtraction always brings the value back into range.
        // "z" (122) at index 1 gives 164, then 69, which is "E". The result is printable again, so
        // UnscrambleText touches exactly the same bytes.
        int shifted = character + (index % 2 == 0 ? kScrambleEvenShift : kScrambleOddShift);
        if (shifted > kPrintableLast)
            shifted -= kPrintableCount;
        buffer[index] = static_cast<char>(shifted);
    }
    return length;
}

int UnscrambleText(char* buffer, int length)
{
    for (int index = 0; index < length; ++index) {
        const unsigned char character = static_cast<unsigned char>(buffer[index]);
        if (!IsPrintable(character))
            continue;
        int shifted = character - (index % 2 == 0 ? kScrambleEvenShift : kScrambleOddShift);
        // The reverse wrap: "E" (69) at index 1 gives 27, and adding 95 restores 122, "z".
        if (shifted < kPrintableFirst)
            shifted += kPrintableCount;
        buffer[index] = static_cast<char>(shifted);
    }
    return length;
}

// The maximum is applied last and wins if the bounds cross. With the default `noBound`, a real
// bound of -1 cannot be expressed: ClampToBounds(5, 0, -1) returns 5. Pass another `noBound` when
// -1 is a valid limit.
int ClampToBounds(int value, int minimum, int maximum, int noBound)
{
    if (minimum != noBound && value < minimum)
        value = minimum;
    if (maximum != noBound && value > maximum)
        value = maximum;
    return value;
}
