/*
 * Converts text between UTF-8 and two single-byte code pages, reads files into strings, and does
 * casing, counting, trimming and number conversion without depending on the process locale. Nearly
 * all character work rests on one validator, which sizes the sequence at a byte position; the
 * decoder builds on it and tags a stray byte with a value above the Unicode range, so that later
 * steps can write the byte back unchanged. Code page conversion is a pair of templates driven by a
 * table. Formatting switches the calling thread to a cached C locale and back, while parsing uses
 * routines that ignore locales.
 */
#include "platform/Text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <locale.h>
#include <sys/stat.h>

namespace trv {

namespace {

// Code points of the bytes 0x80-0xFF of each code page.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Covers the whole upper half, so a byte's index is its value minus 0x80 and no high byte falls
// outside the table. The 32-entry table above stops at 0x9F, and the templates below tell the two
// apart by their length N.
constexpr std::array<char16_t, 128> kCp850High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557,
    0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB,
    0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, 0x00DE, 0x00DA, 0x00DB, 0x00D9,
    0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};

// Marks a byte that starts no valid sequence: above every code point, and kept as it is.
constexpr char32_t kInvalidByteBase = 0x110000;

unsigned char ByteAt(std::string_view text, std::size_t position)
{
    return static_cast<unsigned char>(text[position]);
}

// Length of the valid sequence at `position`, 0 when the byte starts none.
std::size_t ValidSequenceSize(std::string_view text, std::size_t position)
{
    const std::size_t available = text.size() - position;
    const unsigned char lead = ByteAt(text, position);
    if (lead < 0x80)
        return 1;
    std::size_t size = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII. They end
    // in the last branch with the bare continuation bytes 0x80-0xBF and everything above 0xF4.
    if (lead >= 0xC2 && lead <= 0xDF) {
        size = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        size = 3;
        if (lead == 0xE0)
            low = 0xA0; // overlong
        else if (lead == 0xED)
            high = 0x9F; // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        size = 4;
        if (lead == 0xF0)
            low = 0x90; // overlong
        else if (lead == 0xF4)
            high = 0x8F; // beyond U+10FFFF
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid, and this test must come before the
    // reads of the following bytes.
    if (available < size)
        return 0;
    const unsigned char second = ByteAt(text, position + 1);
    if (second < low || second > high)
        return 0;
    for (std::size_t index = 2; index < size; ++index) {
        const unsigned char next = ByteAt(text, position + index);
        if (next < 0x80 || next > 0xBF)
            return 0;
    }
    return size;
}

// Decodes one character; an invalid byte comes back as kInvalidByteBase + byte.
char32_t DecodeAt(std::string_view text, std::size_t& position)
{
    const std::size_t size = ValidSequenceSize(text, position);
    const unsigned char lead = ByteAt(text, position);
    if (size == 0) {
        ++position;
        return kInvalidByteBase + lead;
    }
    if (size == 1) {
        ++position;
        return lead;
    }
    // The shift leaves the payload bits of the lead byte: mask 0x1F for two bytes, 0x0F for three,
    // 0x07 for four. Each further byte adds six bits. E2 82 AC gives 0x2, then 0x82, then 0x20AC.
    char32_t codePoint = lead & (0xFF >> (size + 1));
    for (std::size_t index = 1; index < size; ++index)
        codePoint = (codePoint << 6) | (ByteAt(text, position + index) & 0x3F);
    position += size;
    return codePoint;
}

// The inverse of DecodeAt: a tagged value goes out as its single original byte, anything else as
// UTF-8. Passing a tagged value straight to AppendUtf8 would write four bytes instead.
void AppendDecoded(std::string& out, char32_t codePoint)
{
    if (codePoint >= kInvalidByteBase)
        out += static_cast<char>(codePoint - kInvalidByteBase);
    else
        AppendUtf8(out, codePoint);
}

template <std::size_t N>
std::string HighTableToUtf8(std::string_view text, const std::array<char16_t, N>& table)
{
    // Sized exactly first: a file of mostly high bytes would otherwise grow the text twice over.
    const auto encodedSize = [](char16_t codePoint) -> std::size_t {
        return codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : 3;
    };
    std::size_t size = 0;
    for (char byte : text) {
        const unsigned char value = static_cast<unsigned char>(byte);
        // Must mirror the three branches of the second loop so that the reserved size matches what
        // is written. The final 2 is for bytes past a 32-entry table, 0xA0-0xFF, which take two
        // bytes in UTF-8.
        size += value < 0x80 ? 1 : value - 0x80u < N ? encodedSize(table[value - 0x80]) : 2;
    }
    std::string out;
    out.reserve(size);
    for (char byte : text) {
        const unsigned char value = static_cast<unsigned char>(byte);
        if (value < 0x80)
            out += byte;
        else if (value - 0x80u < N)
            AppendUtf8(out, table[value - 0x80]);
        else
            AppendUtf8(out, value); // Windows-1252 0xA0-0xFF are the Latin-1 code points
    }
    return out;
}

template <std::size_t N>
bool Utf8ToHighTable(std::string_view utf8, std::string& out, const std::array<char16_t, N>& table)
{
    out.clear();
    // Each pass of the loop consumes at least one byte and writes exactly one, so the output never
    // outgrows the input.
    out.reserve(utf8.size());
    bool complete = true;
    std::size_t position = 0;
    while (position < utf8.size()) {
        const char32_t codePoint = DecodeAt(utf8, position);
        if (codePoint < 0x80) {
            out += static_cast<char>(codePoint);
            continue;
        }
        // A tagged invalid byte is above every char16_t entry and is never found, so it too ends
        // as '?'.
        const auto found = std::find(table.begin(), table.end(), codePoint);
        if (found != table.end()) {
            // The index is the byte's distance from 0x80: U+20AC is entry 0 of the Windows-1252
            // table and becomes 0x80, U+0178 is entry 31 and becomes 0x9F.
            out += static_cast<char>(0x80 + (found - table.begin()));
        } else if (N == 32 && codePoint >= 0xA0 && codePoint <= 0xFF) {
            out += static_cast<char>(codePoint);
        } else {
            out += '?';
            complete = false;
        }
    }
    return complete;
}

// Counts leading blanks for the lenient parsers. The range from '\t' to '\r' also takes in line
// feed, vertical tab and form feed, so this set is wider than the one IsTrimmed accepts.
std::size_t SkipBlanks(std::string_view text)
{
    std::size_t position = 0;
    while (position < text.size() &&
           (text[position] == ' ' || (text[position] >= '\t' && text[position] <= '\r')))
        ++position;
    return position;
}

bool IsTrimmed(char character)
{
    return character == ' ' || character == '\t' || character == '\r' || character == '\n';
}

// Created on first use and kept for the life of the process; the static makes that first call
// thread-safe and spares later calls the cost of newlocale.
locale_t CLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

} // namespace

// ---- Encodings ---------------------------------------------------------------------------

bool IsValidUtf8(std::string_view text)
{
    std::size_t position = 0;
    while (position < text.size()) {
        // Most sources are plain ASCII: eight bytes at a time until a high bit shows.
        constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
        std::uint64_t word = 0;
        while (position + sizeof word <= text.size()) {
            // memcpy reads the eight bytes without requiring the text to be aligned.
            std::memcpy(&word, text.data() + position, sizeof word);
            if (word & kHighBits)
                break;
            position += sizeof word;
        }
        if (position >= text.size())
            break;
        // The block loop stops either at a word with a high bit somewhere in it or with fewer than
        // eight bytes left, so the current byte may still be ASCII and is stepped over singly.
        if (ByteAt(text, position) < 0x80) {
            ++position;
            continue;
        }
        const std::size_t size = ValidSequenceSize(text, position);
        if (size == 0)
            return false;
        position += size;
    }
    return true;
}

std::string Cp1252ToUtf8(std::string_view text)
{
    return HighTableToUtf8(text, kCp1252High);
}

std::string ToValidUtf8(std::string_view text)
{
    return IsValidUtf8(text) ? std::string(text) : Cp1252ToUtf8(text);
}

bool Utf8ToCp1252(std::string_view utf8, std::string& out)
{
    return Utf8ToHighTable(utf8, out, kCp1252High);
}

std::string Cp850ToUtf8(std::string_view text)
{
    return HighTableToUtf8(text, kCp850High);
}

bool Utf8ToCp850(std::string_view utf8, std::string& out)
{
    return Utf8ToHighTable(utf8, out, kCp850High);
}

std::string DecodeFileText(std::string_view bytes)
{
    if (IsValidUtf8(bytes)) {
        if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
            bytes.remove_prefix(3);
        return std::string(bytes);
    }
    return Cp1252ToUtf8(bytes);
}

// On a read error the bytes read so far stay in the buffer, so the result must be checked before
// they are used.
bool ReadRemainingBytes(std::FILE* file, std::string& bytes)
{
    bytes.clear();
    struct stat status
    {
    };
    // The size reported is that of the whole file, which can exceed what remains after the current
    // position. It serves as an upper bound, and the second resize cuts the buffer to what was
    // really read.
    if (::fstat(::fileno(file), &status) == 0 && status.st_size > 0) {
        bytes.resize(static_cast<std::size_t>(status.st_size));
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    }
    // Picks up what the size did not announce: a file that grew meanwhile, or a stream that
    // reports no size, such as a pipe. A short block means end of file or an error, and ferror
    // tells which.
    char block[1 << 16];
    for (;;) {
        const std::size_t read = std::fread(block, 1, sizeof block, file);
        bytes.append(block, read);
        if (read < sizeof block)
            return std::ferror(file) == 0;
    }
}

bool ReadFileBytes(const std::string& path, std::string& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    const bool complete = ReadRemainingBytes(file, bytes);
    std::fclose(file);
    return complete;
}

// Decodes into text only after a complete read, so a failure leaves the caller's text as it was.
bool ReadTextFile(const std::string& path, std::string& text)
{
    std::string bytes;
    if (!ReadFileBytes(path, bytes))
        return false;
    text = DecodeFileText(bytes);
    return true;
}

void ReplaceAllInPlace(std::string& text, std::string_view word, std::string_view value)
{
    // An empty word is found at every position, so without this test the loop would never end.
    // Equal strings would only rewrite the text with itself.
    if (word.empty() || word == value)
        return;
    // The search resumes behind the inserted value, so matches formed by joining the two sides are
    // not revisited: removing "ab" from "aabb" leaves "ab". Neither view may point into text,
    // which changes during the loop.
    for (std::size_t position = text.find(word); position != std::string::npos;
         position = text.find(word, position + value.size()))
        text.replace(position, word.size(), value);
}

// ---- Characters --------------------------------------------------------------------------

char32_t DecodeUtf8(std::string_view text, std::size_t& position)
{
    const char32_t codePoint = DecodeAt(text, position);
    return codePoint >= kInvalidByteBase ? codePoint - kInvalidByteBase : codePoint;
}

// The limits are the largest values that fit 7, 11 and 16 payload bits. U+00E9 takes the second
// branch: 0xC0 | 3 gives C3 and 0x80 | 0x29 gives A9. Tagged invalid bytes must be stripped first,
// as AppendDecoded does.
void AppendUtf8(std::string& out, char32_t codePoint)
{
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

// Inside the text the result is at least 1, which lets callers add it to a position without
// getting stuck.
std::size_t CharacterSize(std::string_view text, std::size_t position)
{
    if (position >= text.size())
        return 0;
    const std::size_t size = ValidSequenceSize(text, position);
    return size == 0 ? 1 : size;
}

// ---- Casing ------------------------------------------------------------------------------

char32_t ToUpperChar(char32_t codePoint)
{
    if (codePoint < 0x80)
        return (codePoint >= 'a' && codePoint <= 'z') ? codePoint - 0x20 : codePoint;
    // Lower case lies 0x20 above upper case in this block. 0xF7 is the division sign, not a
    // letter, and U+00DF has no single upper-case character here, so both stay as they are.
    if (codePoint >= 0xE0 && codePoint <= 0xFE && codePoint != 0xF7)
        return codePoint - 0x20;
    // These four letters have their partner outside the regular offset. Both members of each pair
    // take two UTF-8 bytes, a property EqualsNoCase relies on when it compares sizes first; a new
    // pair of unequal length would break it.
    switch (codePoint) {
    case 0xFF:
        return 0x178;
    case 0x161:
        return 0x160;
    case 0x153:
        return 0x152;
    case 0x17E:
        return 0x17D;
    default:
        return codePoint;
    }
}

char32_t ToLowerChar(char32_t codePoint)
{
    if (codePoint < 0x80)
        return (codePoint >= 'A' && codePoint <= 'Z') ? codePoint + 0x20 : codePoint;
    // 0xD7 is the multiplication sign, the counterpart of the 0xF7 exception in ToUpperChar. The
    // two functions must stay mirror images, since comparison folds through this one.
    if (codePoint >= 0xC0 && codePoint <= 0xDE && codePoint != 0xD7)
        return codePoint + 0x20;
    switch (codePoint) {
    case 0x178:
        return 0xFF;
    case 0x160:
        return 0x161;
    case 0x152:
        return 0x153;
    case 0x17D:
        return 0x17E;
    default:
        return codePoint;
    }
}

namespace {

template <typename Mapping> std::string MapCase(std::string_view text, Mapping mapping)
{
    std::string out;
    out.reserve(text.size());
    std::size_t position = 0;
    while (position < text.size()) {
        const unsigned char byte = ByteAt(text, position);
        if (byte < 0x80) {
            out += static_cast<char>(mapping(byte));
            ++position;
            continue;
        }
        const char32_t codePoint = DecodeAt(text, position);
        // A tagged byte skips the mapping, so a stray 0xE9 stays that one byte instead of being
        // cased as a letter and written as two.
        AppendDecoded(out, codePoint >= kInvalidByteBase ? codePoint : mapping(codePoint));
    }
    return out;
}

// Stray bytes keep their tag, so they never equal the letter with the same value and sort after
// every real character.
char32_t FoldForCompare(std::string_view text, std::size_t& position)
{
    const unsigned char byte = ByteAt(text, position);
    if (byte < 0x80) {
        ++position;
        return (byte >= 'A' && byte <= 'Z') ? byte + 0x20 : byte;
    }
    const char32_t codePoint = DecodeAt(text, position);
    return codePoint >= kInvalidByteBase ? codePoint : ToLowerChar(codePoint);
}

} // namespace

std::string ToUpper(std::string_view text)
{
    return MapCase(text, ToUpperChar);
}

std::string ToLower(std::string_view text)
{
    return MapCase(text, ToLowerChar);
}

int CompareNoCase(std::string_view left, std::string_view right)
{
    std::size_t leftPosition = 0;
    std::size_t rightPosition = 0;
    while (leftPosition < left.size() && rightPosition < right.size()) {
        const char32_t leftFolded = FoldForCompare(left, leftPosition);
        const char32_t rightFolded = FoldForCompare(right, rightPosition);
        if (leftFolded != rightFolded)
            return leftFolded < rightFolded ? -1 : 1;
    }
    // One text is a prefix of the other here, and the longer one sorts last: "ab" against "ABC"
    // gives -1.
    if (leftPosition < left.size())
        return 1;
    if (rightPosition < right.size())
        return -1;
    return 0;
}

bool EqualsNoCase(std::string_view left, std::string_view right)
{
    // A letter and its other case take as many bytes, so texts of other lengths differ. Look-ups
    // compare many codes: ASCII is compared here, the rest by code point from its first byte.
    if (left.size() != right.size())
        return false;
    const auto fold = [](unsigned char byte) {
        return byte >= 'A' && byte <= 'Z' ? byte + 0x20 : byte;
    };
    for (std::size_t position = 0; position < left.size(); ++position) {
        const auto a = static_cast<unsigned char>(left[position]);
        const auto b = static_cast<unsigned char>(right[position]);
        // Everything before this position was ASCII in both texts and matched, so it is a
        // character boundary in each and the comparison can carry on from here.
        if (a >= 0x80 || b >= 0x80)
            return CompareNoCase(left.substr(position), right.substr(position)) == 0;
        if (fold(a) != fold(b))
            return false;
    }
    return true;
}

// ---- Character counting ------------------------------------------------------------------

std::size_t Length(std::string_view text)
{
    std::size_t count = 0;
    std::size_t position = 0;
    while (position < text.size()) {
        position += ByteAt(text, position) < 0x80 ? 1 : CharacterSize(text, position);
        ++count;
    }
    return count;
}

// Walks from the start, so the cost grows with the index; calling it for every index in a loop is
// quadratic.
std::size_t ByteOffset(std::string_view text, std::size_t characterIndex)
{
    std::size_t position = 0;
    for (std::size_t index = 0; index < characterIndex && position < text.size(); ++index)
        position += ByteAt(text, position) < 0x80 ? 1 : CharacterSize(text, position);
    return position;
}

std::string Left(std::string_view text, std::size_t count)
{
    return std::string(text.substr(0, ByteOffset(text, count)));
}

std::string Mid(std::string_view text, std::size_t start, std::size_t count)
{
    // The second count starts at begin, not at the front again. For "añb" with start 1 and count
    // 1, begin is 1, the rest is "ñb", and its first character ends at byte 2.
    const std::size_t begin = ByteOffset(text, start);
    const std::string_view rest = text.substr(begin);
    if (count == std::string::npos)
        return std::string(rest);
    return std::string(rest.substr(0, ByteOffset(rest, count)));
}

std::string Right(std::string_view text, std::size_t count)
{
    const std::size_t length = Length(text);
    // Also keeps the subtraction below from wrapping around when more characters are asked for
    // than exist.
    if (count >= length)
        return std::string(text);
    return std::string(text.substr(ByteOffset(text, length - count)));
}

// The fill is a single byte, so it has to be ASCII for the result to be valid UTF-8 and as wide as
// asked.
std::string PadRight(std::string_view text, std::size_t width, char fill)
{
    std::string out(text);
    const std::size_t length = Length(text);
    if (length < width)
        out.append(width - length, fill);
    return out;
}

std::string PadLeft(std::string_view text, std::size_t width, char fill)
{
    const std::size_t length = Length(text);
    std::string out;
    if (length < width)
        out.assign(width - length, fill);
    out += text;
    return out;
}

std::string FitWidth(std::string_view text, std::size_t width, char fill)
{
    return PadRight(Left(text, width), width, fill);
}

// Working by bytes is enough because the four characters are ASCII and cannot occur inside a
// longer UTF-8 sequence. Apostrophes pass through, so attribute values need double quotes around
// them. Escaping twice turns "&lt;" into "&amp;lt;".
std::string XmlEscape(std::string_view text)
{
    std::string escaped;
    for (const char character : text) {
        switch (character) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        default:
            escaped += character;
        }
    }
    return escaped;
}

// The trimming functions return views into the caller's text and copy nothing, so that text must
// outlive the result.
std::string_view TrimLeft(std::string_view text)
{
    std::size_t begin = 0;
    while (begin < text.size() && IsTrimmed(text[begin]))
        ++begin;
    return text.substr(begin);
}

std::string_view TrimRight(std::string_view text)
{
    std::size_t end = text.size();
    while (end > 0 && IsTrimmed(text[end - 1]))
        --end;
    return text.substr(0, end);
}

std::string_view Trim(std::string_view text)
{
    return TrimRight(TrimLeft(text));
}

// ---- Locale-independent numbers ----------------------------------------------------------

std::string FormatCV(const char* format, va_list arguments)
{
    // uselocale affects the calling thread alone, and the previous locale is put back before
    // returning so the caller's later output is unchanged.
    const locale_t previous = uselocale(CLocale());
    char buffer[256];
    va_list copy;
    // The first vsnprintf uses up its argument list, so it gets a copy and the original remains
    // for a second pass when the text is too long.
    va_copy(copy, arguments);
    const int needed = std::vsnprintf(buffer, sizeof buffer, format, copy);
    va_end(copy);
    std::string out;
    if (needed < 0) {
        // leave out empty: a broken format writes nothing
    } else if (static_cast<std::size_t>(needed) < sizeof buffer) {
        out.assign(buffer, static_cast<std::size_t>(needed));
    } else {
        out.resize(static_cast<std::size_t>(needed));
        // The extra byte is the string's own terminator slot, where vsnprintf writes its zero.
        std::vsnprintf(out.data(), out.size() + 1, format, arguments);
    }
    uselocale(previous);
    return out;
}

std::string FormatC(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::string out = FormatCV(format, arguments);
    va_end(arguments);
    return out;
}

std::string FormatDouble(double value, int decimals)
{
    // The digits printf writes, without its format machinery: an import turns every number it
    // reads into text.
    if (decimals >= 0 && std::isfinite(value)) {
        // The largest double has 309 digits before the point, so usual precisions fit. If the
        // digits do not fit, to_chars reports an error and the printf path below takes over, as it
        // does for infinities, NaN and negative precisions.
        char buffer[512];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                          std::chars_format::fixed, decimals);
        if (result.ec == std::errc())
            return std::string(buffer, result.ptr);
    }
    return FormatC("%.*f", decimals, value);
}

std::string FormatInt(long long value)
{
    // The longest value, LLONG_MIN, takes 20 characters, so the conversion cannot run out of room
    // and its error code is not examined.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

namespace {

// Reads a double at the front of `text` (sign allowed); the characters used, 0 when none.
std::size_t ReadDouble(std::string_view text, double& value)
{
    std::size_t position = 0;
    bool negative = false;
    // The sign is read by hand because from_chars does not accept a leading plus.
    if (position < text.size() && (text[position] == '+' || text[position] == '-')) {
        negative = text[position] == '-';
        ++position;
    }
    const char* begin = text.data() + position;
    const auto result = std::from_chars(begin, text.data() + text.size(), value);
    if (result.ptr == begin)
        return 0;
    if (negative)
        value = -value;
    // The count includes the sign, so the strict parser can compare it with the full text size.
    return static_cast<std::size_t>(result.ptr - text.data());
}

// Reads a saturating integer at the front of `text`; the characters used, 0 when none.
std::size_t ReadInteger(std::string_view text, long long& value)
{
    std::size_t position = 0;
    bool negative = false;
    if (position < text.size() && (text[position] == '+' || text[position] == '-')) {
        negative = text[position] == '-';
        ++position;
    }
    const std::size_t digitsStart = position;
    unsigned long long magnitude = 0;
    // The negative range reaches one further than the positive one, so LLONG_MIN is read exactly
    // and not as a saturated value.
    const unsigned long long limit =
        negative ? static_cast<unsigned long long>(LLONG_MAX) + 1 : LLONG_MAX;
    while (position < text.size() && text[position] >= '0' && text[position] <= '9') {
        const unsigned digit = static_cast<unsigned>(text[position] - '0');
        // Tests before multiplying, so the product cannot overflow. With 922337203685477580 read
        // so far, a 7 still gives LLONG_MAX, while an 8 exceeds the bound and yields the limit.
        // Further digits keep it there but are still consumed.
        magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
        ++position;
    }
    // A lone sign counts as no number, so the result is 0 and not 1.
    if (position == digitsStart)
        return 0;
    // Negating while unsigned avoids overflow for the magnitude of LLONG_MIN, which has no
    // positive long long form.
    value = negative ? static_cast<long long>(0 - magnitude) : static_cast<long long>(magnitude);
    return position;
}

} // namespace

// Trailing text is ignored: "3.5kg" gives 3.5. A result of 0 can mean either zero or no number;
// TryParseDouble tells them apart.
double ParseDouble(std::string_view text)
{
    double value = 0;
    text.remove_prefix(SkipBlanks(text));
    return ReadDouble(text, value) ? value : 0.0;
}

long long ParseInt64(std::string_view text)
{
    long long value = 0;
    text.remove_prefix(SkipBlanks(text));
    return ReadInteger(text, value) ? value : 0;
}

int ParseInt(std::string_view text)
{
    // Clamps before narrowing, so "3000000000" becomes 2147483647 and does not wrap to a negative
    // number.
    return static_cast<int>(std::clamp<long long>(ParseInt64(text), INT_MIN, INT_MAX));
}

bool TryParseDouble(std::string_view text, double& value)
{
    text = Trim(text);
    double parsed = 0;
    // Text left over after the number is refused: "12 kg" uses 2 of 5 characters. The caller's
    // value is assigned only on success.
    if (text.empty() || ReadDouble(text, parsed) != text.size())
        return false;
    value = parsed;
    return true;
}

bool TryParseInt(std::string_view text, int& value)
{
    text = Trim(text);
    long long parsed = 0;
    // Unlike ParseInt, a number outside int is refused, not clamped. One too large even for long
    // long saturates in ReadInteger and still fails the range test.
    if (text.empty() || ReadInteger(text, parsed) != text.size() || parsed < INT_MIN ||
        parsed > INT_MAX)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

} // namespace trv
