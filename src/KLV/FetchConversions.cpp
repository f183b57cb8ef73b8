// Conversions between the engine's normalised value texts and a definition's formats, and the
// messages of empty required fields.

#include "KLV/Fetch.h"
#include "KLV/Translate.h"
#include "KLV/Utils.h"
#include "platform/OleDate.h"
#include "platform/Text.h"
#include "platform/UserPrompt.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

namespace {

// Where the day, month and year of a date text are under its format. A text with a time
// ("date time", split at its last blank) is read with the format up to its last blank; the time
// part keeps its blank.
struct DateTextParts
{
    std::string_view date;
    std::string_view time;
    std::string_view format;
    bool weeks = false; // the format counts weeks: the parts are not filled
    std::string_view day;
    std::string_view month;
    std::string_view year;
};

// Returns views into the caller's text and format, so both strings must outlive the parts. With
// the format "DD/MM/YYYY HH:MM", the text "31/12/2024 10:30" gives the date "31/12/2024", the time
// " 10:30" and the format "DD/MM/YYYY".
DateTextParts SplitDateText(std::string_view text, std::string_view format)
{
    DateTextParts parts;
    parts.date = text;
    const std::size_t blank = text.rfind(' ');
    if (blank != std::string_view::npos) {
        parts.time = text.substr(blank);
        parts.date = text.substr(0, blank);
        // The format is cut only when the text has a blank too. A text without a time is read with
        // the whole format, and a format without a blank is kept as it is.
        const std::size_t formatBlank = format.rfind(' ');
        if (formatBlank != std::string_view::npos)
            format = format.substr(0, formatBlank);
    }
    parts.format = format;
    // One W is enough to make it a week format. Day and month then have to be computed, so the
    // letters D, M and Y are not looked up here.
    parts.weeks = format.find('W') != std::string_view::npos;
    if (parts.weeks)
        return parts;
    parts.day = ExtractByMaskView('D', parts.date, format);
    parts.month = ExtractByMaskView('M', parts.date, format);
    parts.year = ExtractByMaskView('Y', parts.date, format);
    return parts;
}

// A one-digit day or month gets a leading zero, a two-digit year the century.
std::string_view DayPad(std::string_view part)
{
    // An empty part gets no zero either, so a missing day or month leaves the normalised text
    // short instead of turning into "0".
    return part.size() == 1 ? "0" : "";
}
// The century is fixed: "24" becomes "2024" and "99" becomes "2099". A year of any other length,
// an empty one included, is left alone.
std::string_view YearPad(std::string_view part)
{
    return part.size() == 2 ? "20" : "";
}

// Numbers written into a mask as FillMask writes them, each into the one run of its letter: the
// number's digits (at least `digits` of them, zeros in front), zeros in front up to the run's
// length, or only its last digits when longer than a run of more than one letter. False, with
// `out` unfinished, when a letter is missing from the mask or makes more than one run: FillMask
// itself then decides.
struct MaskNumber
{
    char letter;
    long long value;
    int digits;
};

// Appends to `out` and keeps what is already there; FormatMinutes relies on this for its minus
// sign. Values must not be negative, because a sign would be counted as a digit. Into "HH", 7
// gives "07"; into "H", 125 gives "125"; into "YY", 2024 gives "24".
template <std::size_t Count>
bool FillMaskRuns(std::string& out, std::string_view mask, const MaskNumber (&numbers)[Count])
{
    bool filled[Count] = {};
    for (std::size_t at = 0; at < mask.size();) {
        const char character = mask[at];
        std::size_t which = 0;
        while (which < Count && numbers[which].letter != character)
            ++which;
        // A character that belongs to none of the numbers is a separator and is copied as it
        // stands.
        if (which == Count) {
            out += character;
            ++at;
            continue;
        }
        if (filled[which])
            return false;
        filled[which] = true;
        std::size_t run = 1;
        while (at + run < mask.size() && mask[at + run] == character)
            ++run;
        at += run;
        // The longest long long takes 20 characters with its sign, so the conversion cannot run
        // out of room. to_chars writes no terminator, hence the view built from the returned end.
        char buffer[24];
        const char* end = std::to_chars(buffer, buffer + sizeof buffer, numbers[which].value).ptr;
        std::string_view digits(buffer, static_cast<std::size_t>(end - buffer));
        // The number's text: `zeros` in front of its digits.
        const std::size_t least = static_cast<std::size_t>(numbers[which].digits);
        // Zeros are counted, not written, so that the cut below can work on the digits alone. Year
        // 5 with at least 4 digits has three zeros; a run "YY" reduces them to one and gives "05".
        std::size_t zeros = digits.size() < least ? least - digits.size() : 0;
        const std::size_t length = zeros + digits.size();
        if (length < run) {
            zeros += run - length;
        } else if (length > run && run > 1) {
            // Its last `run` characters.
            if (digits.size() >= run) {
                zeros = 0;
                digits.remove_prefix(digits.size() - run);
            } else {
                zeros = run - digits.size();
            }
        }
        out.append(zeros, '0');
        out += digits;
    }
    // A letter that the mask lacks shows up only after the whole mask has been walked, when `out`
    // already holds text. Callers must therefore discard `out` on false.
    for (const bool done : filled)
        if (!done)
            return false;
    return true;
}

} // namespace

// Turns "DDMMYYYY[ time]" into the definition's own date format, the reverse of FromDateFormat.
// With the format "YYYY-MM-DD", "31122024 10:30" becomes "2024-12-31 10:30". The time is carried
// over unchanged.
std::string CFetch::ToDateFormat(const std::string& date) const
{
    const std::size_t blank = date.rfind(' ');
    const std::string datePart = date.substr(0, blank);
    const std::string timePart = blank == std::string::npos ? std::string() : date.substr(blank);
    // The result starts as the mask itself, and each pass puts one part in place of its letter.
    std::string result = m_strDateFormat;
    for (const char letter : {'D', 'M', 'Y'}) {
        std::string value = ExtractByMask(letter, datePart, "DDMMYYYY");
        FillMask(value, result, letter);
    }
    return result + timePart;
}

// A field reached through a link may come from another definition, whose format then applies
// unless it is empty. The reference points into one of the two objects, and SplitDateText's views
// rest on it.
const std::string& CFetch::DateFormatFor(const CFetch* formats) const
{
    return formats && !formats->m_strDateFormat.empty() ? formats->m_strDateFormat
                                                        : m_strDateFormat;
}

const std::string& CFetch::TimeFormatFor(const CFetch* formats) const
{
    return formats && !formats->m_strTimeFormat.empty() ? formats->m_strTimeFormat
                                                        : m_strTimeFormat;
}

// Gives the normalised "DDMMYYYY[ time]" whatever the format. The parts "5", "3" and "24" with the
// time " 10:00" become "05032024 10:00". Empty input stays empty.
std::string CFetch::FromDateFormat(const std::string& text, const CFetch* formats) const
{
    if (text.empty())
        return {};
    const DateTextParts parts = SplitDateText(text, DateFormatFor(formats));
    if (parts.weeks)
        return WeekToDateText(std::string(parts.date), std::string(parts.format)) +
               std::string(parts.time);
    std::string result;
    for (const std::string_view piece : {DayPad(parts.day), parts.day, DayPad(parts.month),
                                         parts.month, YearPad(parts.year), parts.year, parts.time})
        result += piece;
    return result;
}

// Same reading as FromDateFormat, but into numbers. True means that the normalised text has at
// least eight characters and its three parts parsed as integers, not that the day exists in the
// calendar. The outputs count only when it returns true.
bool CFetch::ParseDate(std::string_view text, const CFetch* formats, int& day, int& month,
                       int& year) const
{
    if (text.empty())
        return false;
    // The normalised text "DDMMYYYY[ time]" is built on the stack; a format with weeks, or a
    // text longer than any date, goes through FromDateFormat.
    const DateTextParts parts = SplitDateText(text, DateFormatFor(formats));
    const std::string_view pieces[] = {DayPad(parts.day), parts.day,           DayPad(parts.month),
                                       parts.month,       YearPad(parts.year), parts.year,
                                       parts.time};
    // The length is added up before anything is copied, since the stack buffer has a fixed size
    // and the copy below does no check of its own.
    std::size_t total = 0;
    for (const std::string_view piece : pieces)
        total += piece.size();
    char normalised[64];
    // Declared outside the branch because `date` may point into it until the return.
    std::string fallback;
    std::string_view date;
    if (parts.weeks || total > sizeof normalised) {
        fallback = FromDateFormat(std::string(text), formats);
        date = fallback;
    } else {
        std::size_t size = 0;
        for (const std::string_view piece : pieces) {
            std::copy(piece.begin(), piece.end(), normalised + size);
            size += piece.size();
        }
        date = std::string_view(normalised, size);
    }
    return date.size() >= 8 && trv::TryParseInt(date.substr(0, 2), day) &&
           trv::TryParseInt(date.substr(2, 2), month) && trv::TryParseInt(date.substr(4, 4), year);
}

// Gives the Monday that opens a week as "DDMMYYYY", week 1 being the one of the year's first
// Monday. Week 2 of 2024 starts from 1 January, a Monday, adds 7 days and gives "08012024". Week 1
// of 2025 moves from Wednesday 1 January to "06012025".
std::string CFetch::WeekToDateText(const std::string& text, const std::string& format) const
{
    const std::string weekText = ExtractByMask('W', text, format);
    // Without a week in the text, the first week is taken.
    const int week = weekText.empty() ? 1 : trv::ParseInt(weekText);
    const std::string_view yearPart = ExtractByMaskView('Y', text, format);
    std::string yearText = std::string(YearPad(yearPart)).append(yearPart);
    // A text without a year means the current year.
    if (yearText.empty())
        yearText = trv::FormatC("%4d", trv::OleDate::GetCurrentTime().GetYear());
    trv::OleDate day(trv::ParseInt(yearText), 1, 1);
    // An empty text tells the caller that no date could be made; FromDateFormat still appends the
    // time part to it.
    if (!day.IsValid())
        return {};
    for (int count = 1; count < week; ++count)
        day = day + 7.0;
    // GetDayOfWeek: 1 Sunday ... 7 Saturday; Monday is 2.
    for (int step = 0; step < 7 && day.GetDayOfWeek() != 2; ++step)
        day = day + 1.0;
    return trv::FormatC("%02d%02d%4d", day.GetDay(), day.GetMonth(), day.GetYear());
}

// Writes a signed count of minutes in the definition's time format; ParseTime reads it back. With
// "HH:MM", -90 is split into 1 hour and 30 minutes and gives "-01:30". The unset marker gives an
// empty text.
std::string CFetch::FormatMinutes(int minutes) const
{
    if (minutes == kUnsetTime)
        return {};
    // Widened before the absolute value is taken, as the smallest int has no positive counterpart
    // in int.
    long long rest = std::llabs(static_cast<long long>(minutes));
    std::string result = minutes < 0 ? "-" : "";
    const MaskNumber parts[] = {{'H', rest / 60, 1}, {'M', rest % 60, 1}};
    if (FillMaskRuns(result, m_strTimeFormat, parts))
        return result;
    // The quick way may have left half a text behind, so the result starts again from the mask and
    // the sign is added at the end.
    result = m_strTimeFormat;
    // Without an H in the format the hours are not taken out, and the minutes keep the whole
    // amount: 90 stays 90 under "MM".
    if (result.find('H') != std::string::npos) {
        std::string hours = trv::FormatInt(rest / 60);
        FillMask(hours, result, 'H');
        rest %= 60;
    }
    std::string minuteText = trv::FormatInt(rest);
    FillMask(minuteText, result, 'M');
    return minutes < 0 ? "-" + result : result;
}

// Returns minutes, negative for a leading minus: "-01:30" gives -60 - 30 = -90. An empty text, or
// a minus alone, gives 0, which cannot be told from midnight; the unset marker comes only from the
// text "UNDEFINED_TIME".
int CFetch::ParseTime(std::string_view text, const CFetch* formats) const
{
    const bool negative = text.starts_with('-');
    if (negative)
        text.remove_prefix(1);
    const std::string& format = TimeFormatFor(formats);
    if (text.empty())
        return 0;
    if (text == "UNDEFINED_TIME")
        return kUnsetTime;
    // A date in front of the time is dropped, so "31/12/2024 10:30" is read as "10:30" and gives
    // 630. The sign was taken from the start of the whole text, before this cut.
    const std::size_t blank = text.rfind(' ');
    if (blank != std::string_view::npos)
        text.remove_prefix(blank + 1);
    // Held as long long so that the multiplication by 60 cannot overflow before the range is
    // checked.
    const long long hours = trv::ParseInt(ExtractByMaskView('H', text, format));
    const long long minutes = trv::ParseInt(ExtractByMaskView('M', text, format));
    const long long total = negative ? -(hours * 60) - minutes : hours * 60 + minutes;
    // Absurd texts must not overflow into the unset marker or beyond.
    if (total <= kUnsetTime || total > 2147483647LL)
        return 0;
    return static_cast<int>(total);
}

// Also rewrites the caller's text: upper case, and a number other than zero in its plain form, so
// "01" becomes "1" before it is compared.
int CFetch::IsTrueText(std::string& text, const CFetch* formats) const
{
    text = trv::ToUpper(text);
    const int number = trv::ParseInt(text);
    // Zero is left out because a text that is no number may parse to 0 as well, and a word such as
    // "YES" must survive for the comparison.
    if (number != 0)
        text = trv::FormatInt(number);
    const std::string& trueText =
        formats && !formats->m_strBoolTrue.empty() ? formats->m_strBoolTrue : m_strBoolTrue;
    return text == trueText ? 1 : 0;
}

// Gives a database value the text it would have in a file of this definition: booleans and dates
// follow its formats, and a null becomes an empty text.
std::string CFetch::VariantToText(const trv::FieldValue& value) const
{
    struct Visitor
    {
        // A local struct has no access to the enclosing `this`, so the definition is handed in for
        // its formats.
        const CFetch& fetch;
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(trv::DbNull) const { return {}; }
        std::string operator()(bool flag) const
        {
            return flag ? fetch.m_strBoolTrue : fetch.m_strBoolFalse;
        }
        std::string operator()(std::int64_t number) const { return trv::FormatInt(number); }
        std::string operator()(double number) const { return trv::FormatDouble(number, 6); }
        std::string operator()(const std::string& text) const { return text; }
        std::string operator()(const trv::OleDate& date) const
        {
            int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
            if (!date.GetParts(year, month, day, hour, minute, second))
                return {};
            // What ToDateFormat writes for the parts, written straight from them.
            std::string text;
            const MaskNumber parts[] = {{'D', day, 2}, {'M', month, 2}, {'Y', year, 4}};
            // Years outside 0 to 9999 do not fit the four digits and take the general way, as do
            // masks that FillMaskRuns refuses. The assignment also replaces any half-written text.
            if (year < 0 || year > 9999 || !FillMaskRuns(text, fetch.m_strDateFormat, parts))
                text = fetch.ToDateFormat(trv::FormatC("%02d%02d%04d", day, month, year));
            // The time is appended even at midnight, and seconds are dropped: 1:05:40 is written
            // as 65 minutes.
            text += ' ';
            text += fetch.FormatMinutes(hour * 60 + minute);
            return text;
        }
    };
    return std::visit(Visitor{*this}, value);
}

// Returns the normalised date, not the text as read. `formats` is set by ReadField when the value
// follows another definition's formats.
std::string CFetch::GetDateText(const std::string& name, const std::string& defaultText,
                                int required, int direct, const FetchTextMap* variables)
{
    int linked = 0;
    const CFetch* formats = nullptr;
    std::string value = ReadField(FindFieldLine(name), name, linked, formats, 0, direct, variables);
    if (value.empty()) {
        // Checked before the default is put in, so a required field left empty is reported even
        // when it has a default.
        if (required)
            CheckRequiredField(name, linked);
        value = defaultText;
        // The default text is written in this definition's own format, whichever definition the
        // field was read from.
        formats = nullptr;
    }
    return FromDateFormat(value, formats);
}

// Empty items are skipped, so the result can be shorter than the list and its indexes need not
// match the items. Times are clamped, not rejected: with a minimum of 480, 450 becomes 480. A
// limit of -1 means none.
CSmartIntArray CFetch::GetFieldListTime(const std::string& name, int minimum, int maximum,
                                        int required, int direct, const FetchTextMap* variables)
{
    FetchTextArray items;
    const CFetch* formats = nullptr;
    GetFieldList(name, items, "", required, 0, -1, direct, variables, &formats);
    CSmartIntArray minutes;
    for (const std::string& item : items) {
        if (item.empty())
            continue;
        int value = ParseTime(item, formats);
        if (minimum != -1 && value < minimum)
            value = minimum;
        if (maximum != -1 && value > maximum)
            value = maximum;
        minutes.Add(value);
    }
    return minutes;
}

// Reads X and Y, and Z for ECEF, from the names in that order. Names missing from the array give
// the default value. With `raw`, ECEF numbers are not converted.
void CFetch::GetFieldCoordinates(TGeoCoordinate& coordinates, const FetchTextArray& names,
                                 int required, int raw, double defaultValue)
{
    auto read = [&](int index) {
        if (index >= names.GetSize())
            return defaultValue;
        return GetFieldDouble(names[index], required, 0, nullptr, defaultValue);
    };
    coordinates.X = read(0);
    coordinates.Y = read(1);
    if (m_strCoordinatesFormat == "ECEF" && !raw) {
        coordinates.Z = read(2);
        // An X equal to the default counts as no coordinate: converting it would make a position
        // out of nothing, so it goes on to the plain copy.
        if (coordinates.X != defaultValue) {
            EcefToGeodetic(coordinates);
            return;
        }
    }
    coordinates.longitude = coordinates.X;
    coordinates.latitude = coordinates.Y;
}

// Records the message of a field the caller found empty; it does no test of its own. Two entries
// are added, the message and its place, and ReportRequiredMessages later shows them together.
void CFetch::CheckRequiredField(const std::string& name, int linked)
{
    const bool database = IsDatabaseKind(m_nKind);
    auto databaseLocation = [this](const std::string& column) {
        std::string text = TranslateFormat("RequiredField", column, m_strTableName);
        if (!m_strFile.empty())
            text += TranslateFormat("(Database)", m_strFile);
        return text;
    };
    std::string location;
    if (!linked) {
        // The place the field was read from: its line's, or the one parsed last.
        const auto index = m_mapFieldLineIndex.find(name);
        const FetchFieldLine* line =
            index == m_mapFieldLineIndex.end() ? nullptr : &m_arrFieldLines[index->second];
        // A line whose place has not been worked out would name the wrong column, so the last
        // parsed column and position stand in for it.
        const bool placed = line && (line->placeParsed || line->pathStamp != 0);
        const std::string& column = placed ? line->place.column : m_strColumn;
        const int position = placed ? line->place.position : m_nPosition;
        location = database ? databaseLocation(column)
                            : TranslateFormat("RequiredPosition", position, m_nRecord, m_strFile);
    } else {
        const auto found = m_mapFields.find(name);
        if (found != m_mapFields.end()) {
            // Only the first item of the field's source names its place: "12,5" gives "12".
            // Without a comma the whole text is taken.
            const std::string first = found->second.substr(0, found->second.find(','));
            location = database ? databaseLocation(first)
                                : TranslateFormat("RequiredPosition", trv::ParseInt(first),
                                                  m_nRecord, m_strFile);
        }
    }
    std::string description;
    if (!m_strDescription.empty()) {
        int descriptionLinked = 0;
        description = GetField(m_strDescription, descriptionLinked);
    }
    m_bRecordFailed = true;
    m_arrRequiredMessages.Add(TranslateFormat("ThisFieldIsRequired", Translate(name),
                                              Translate(m_strErrorText), description));
    // The place may be empty, when a linked field is not in the map; the report leaves empty
    // entries out.
    m_arrRequiredMessages.Add(location);
}

// True means go on: there was nothing to report, or the user answered yes.
bool CFetch::ReportRequiredMessages()
{
    if (m_arrRequiredMessages.GetSize() == 0)
        return true;
    std::string text;
    for (const std::string& message : m_arrRequiredMessages) {
        if (message.empty())
            continue;
        if (!text.empty())
            text += '\n';
        text += message;
    }
    // Emptied before the question is asked, so the same messages do not come back whatever the
    // answer is.
    m_arrRequiredMessages.SetSize(0);
    return trv::GetUserPrompt().AskQuestion("ThisFieldIsRequired", text, false,
                                            trv::PromptAnswer::Yes) == trv::PromptAnswer::Yes;
}
