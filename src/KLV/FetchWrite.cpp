// Writing records: the typed writers, the record operations and the layouts of a written record
// (separated or fixed-width line, INI entry, JSON object, several lines for list values), the
// text target written through a temporary file, and the calculated-fields protocol.

#include "KLV/Fetch.h"
#include "KLV/Geodesy.h"
#include "KLV/TextScan.h"
#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "KLV/Utils.h"
#include "platform/DurableFile.h"
#include "platform/Profile.h"
#include "platform/Text.h"
#include "platform/UserPrompt.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <json/json.h>
#include <unistd.h>

namespace {

// A list value travels through a record as one text: this prefix, the items joined by
// m_strListSeparator, and a closing ")". WriteListLines recognises a list by the prefix alone and
// cuts it off as 5 characters by number, so the two must change together.
constexpr std::string_view kWriteListStart = "LIST(";
constexpr std::string_view kWriteSameLineMarker = "#LIST#";
constexpr std::size_t kOutputBufferBytes = 1 << 18;

// `format` must suit the type of Value, as it goes to a printf-style formatter. The ints 1, 2, 3
// with ";" and "%d" give "LIST(1;2;3)"; a count of zero gives "LIST()".
template <typename Value>
std::string JoinList(const Value* values, int count, const std::string& separator,
                     const char* format)
{
    std::string text(kWriteListStart);
    for (int index = 0; index < count; ++index) {
        if (index > 0)
            text += separator;
        text += trv::FormatC(format, values[index]);
    }
    text += ')';
    return text;
}

// The items go in as they stand, without quoting or escaping. No items give "LIST()", which is not
// an empty text and still counts as a list in WriteListLines.
std::string JoinTexts(const FetchTextArray& values, const std::string& separator)
{
    std::string text(kWriteListStart);
    for (int index = 0; index < values.GetSize(); ++index) {
        if (index > 0)
            text += separator;
        text += values[index];
    }
    text += ')';
    return text;
}

// A record's line of fixed widths: each value at its place, spaces in the gaps; a field that
// starts inside the one before it is not written. `valueAt(place)` gives the values.
template <typename ValueAt>
void AppendFixedPlaces(CFetch& fetch, std::string& line, int places, ValueAt valueAt)
{
    // Counts the columns filled so far by the widths of the fields, not by the bytes of the line,
    // which may be more when a value holds multi-byte characters.
    std::size_t characters = 0;
    for (int place = 0; place < places;) {
        const std::size_t index = static_cast<std::size_t>(place);
        // In this layout a place is a column number, and a width of 0 means that no field starts
        // there. With width 5 at place 0 and width 3 at place 8, the first value fills columns 0
        // to 4, places 5 to 7 are stepped over, and at 8 the gap of 3 spaces is added before the
        // value.
        const int width = index < fetch.m_arrOutWidths.size() ? fetch.m_arrOutWidths[index] : 0;
        if (width <= 0) {
            ++place;
            continue;
        }
        if (characters < index) {
            line.append(index - characters, ' ');
            characters = index;
        }
        fetch.AppendFixedValue(line, valueAt(place), width, fetch.m_arrOutPadChars[index], place);
        characters += static_cast<std::size_t>(width);
        place += width;
    }
}

// A record of verbatim values only (the usual export): the line's length summed first, then
// each value copied into its room. False (nothing done) for any other record.
bool AppendVerbatimPlaces(const CFetch& fetch, std::string& line, int places)
{
    const std::size_t count = static_cast<std::size_t>(places);
    // The flags are bytes, so one memchr for 0 finds a value that needs cleaning or quoting. More
    // places than values also go to the general path, which supplies the empty ones, and a count
    // of 0 must not reach the `count - 1` below, where it would wrap around.
    if (fetch.m_strSeparator.size() != 1 || count == 0 || fetch.m_arrOutValues.size() < count ||
        fetch.m_arrOutVerbatim.size() < count ||
        std::memchr(fetch.m_arrOutVerbatim.data(), 0, count))
        return false;
    const std::string* values = fetch.m_arrOutValues.begin();
    // One separator fewer than values: "ab", "" and "c" need 2 + 3 = 5 characters for "ab;;c".
    std::size_t characters = count - 1;
    for (std::size_t place = 0; place < count; ++place)
        characters += values[place].size();
    const std::size_t start = line.size();
    line.resize(start + characters);
    // Taken only after the resize, which may move the line's storage.
    char* at = line.data() + start;
    const char separator = fetch.m_strSeparator.front();
    for (std::size_t place = 0; place < count; ++place) {
        if (place > 0)
            *at++ = separator;
        trv::scan::CopyText(at, values[place]);
        at += values[place].size();
    }
    return true;
}

// A record's line of separated values, text places enclosed.
template <typename ValueAt>
void AppendSeparatedPlaces(const CFetch& fetch, std::string& line, int places, ValueAt valueAt)
{
    if (AppendVerbatimPlaces(fetch, line, places))
        return;
    const std::string& separator = fetch.m_strSeparator;
    // Values that go in as they stand are copied into room the line has beforehand (its
    // characters past `end`), not appended one call each.
    std::size_t end = line.size();
    // `end` is where the real text stops, and line.size() includes the spare room behind it.
    // Growing may move the storage, so a pointer into the line has to be taken after this call.
    // Doubling keeps the number of moves small on long lines.
    const auto makeRoom = [&](std::size_t characters) {
        if (line.size() - end < characters)
            line.resize(std::max(2 * line.size(), end + characters));
    };
    // Resizing up to the capacity allocates nothing, so a line string reused from record to record
    // offers its old storage as room at once.
    line.resize(std::max(line.capacity(), end + 64));
    for (int place = 0; place < places; ++place) {
        const std::size_t index = static_cast<std::size_t>(place);
        if (separator.size() == 1 && fetch.IsOutputVerbatim(place)) {
            // Read straight from the stored values and not through `valueAt`; CleanOutputView
            // gives the same text for a verbatim place.
            const std::string& value = fetch.m_arrOutValues[index];
            makeRoom(value.size() + 1);
            if (place > 0)
                line[end++] = separator.front();
            trv::scan::CopyText(line.data() + end, value);
            end += value.size();
            continue;
        }
        // The calls below append at line.size(), so the spare room has to be cut off first.
        // Afterwards `end` is taken again and the room is put back.
        line.resize(end);
        if (place > 0)
            line += separator;
        // A place past the record's own values has no flag and counts as not text, so an empty one
        // adds only its separator.
        const bool isText = index < fetch.m_arrOutIsText.size() && fetch.m_arrOutIsText[index];
        fetch.AppendSeparatedValue(line, valueAt(place), isText);
        end = line.size();
        line.resize(std::max(line.capacity(), end + 64));
    }
    // Without this cut the spare characters would be written to the file as part of the record.
    line.resize(end);
}

} // namespace

// The translated message may lack the path, for instance when its format has no place for it. Path
// and reason are then added, so the message names the file in either case.
std::string CannotWriteText(const std::string& path, const std::string& reason)
{
    std::string text = TranslateFormat("FileCannotWrite", reason.c_str(), path.c_str());
    if (text.find(path) == std::string::npos)
        text += ": " + path + " (" + reason + ")";
    return text;
}

// ---- Typed writers -----------------------------------------------------------------------

void CFetch::SetFieldStringInFull(const FetchFieldRef& field, const std::string& text, int maxChars,
                                  int append, int storeOnly)
{
    // The plain case, with the default width and neither `append` nor `storeOnly`, is tried first
    // through the handle alone. When that declines, the general path below does the work.
    if (field.IsResolved()) {
        if (maxChars == -1 && !append && !storeOnly && SetResolvedPlainText(field.Index(), text))
            return;
        if (static_cast<std::size_t>(field.Index()) >= m_arrOutputFields.size())
            return; // not a handle of this definition
    }
    const std::string& name = OutputFieldName(field);
    FetchFieldLine* line = OutputFieldLine(field);
    // -1 asks for the width of the definition: from the field's line when there is one, otherwise
    // looked up by name. A resulting width of 0 or less means that nothing is cut.
    if (maxChars == -1)
        maxChars = line ? LineMaxChars(*line) : GetMaxChars(name, 1);
    // The text as it is unless a line break or the width changes it.
    const bool cut = maxChars > 0 && text.size() > static_cast<std::size_t>(maxChars) &&
                     trv::Length(text) > static_cast<std::size_t>(maxChars);
    const TFetchColumnType type{202, FETCH_VALUE_TEXT, maxChars};
    if (!cut && text.find('\n') == std::string::npos) {
        SetFieldOnLine(line, name, text, append, &type, storeOnly);
        return;
    }
    // Each line break becomes one space, so the length stays the same and `cut` still holds. With
    // a width of 5, "ab\ncdef" is stored as "ab cd".
    std::string value = text;
    std::replace(value.begin(), value.end(), '\n', ' ');
    if (cut)
        value = trv::Left(value, static_cast<std::size_t>(maxChars));
    SetFieldOnLine(line, name, value, append, &type, storeOnly);
}

void CFetch::SetFieldInt(const FetchFieldRef& field, int value, int minimum, int maximum, int isSet,
                         int append, int storeOnly)
{
    static constexpr TFetchColumnType kType{3, FETCH_VALUE_INTEGER, 0};
    // An unset value is stored as an empty text; the bounds apply only to a value that is set.
    const std::string text = isSet ? trv::FormatInt(ClampToBounds(value, minimum, maximum)) : "";
    SetFieldOnRef(field, text, append, &kType, storeOnly);
}

int CFetch::SetFieldDouble(const FetchFieldRef& field, double value, int append, int storeOnly)
{
    static constexpr TFetchColumnType kType{5, FETCH_VALUE_NUMBER, 8};
    // Written with 20 decimals whatever m_nDecimals says, and without the definition's decimal
    // separator; SetFieldFloat applies both when `raw` is 0.
    SetFieldOnRef(field, trv::FormatC("%.20f", value), append, &kType, storeOnly);
    return 0;
}

void CFetch::SetFieldFloat(const FetchFieldRef& field, int raw, float value, int append,
                           int storeOnly)
{
    static constexpr TFetchColumnType kType{4, FETCH_VALUE_NUMBER, 4};
    std::string text;
    if (raw) {
        text = trv::FormatC("%.20f", static_cast<double>(value));
    } else {
        // The decimal separator replaces the point after formatting: with "," a text of "2.50"
        // becomes "2,50".
        text = trv::FormatDouble(value, m_nDecimals);
        trv::ReplaceAllInPlace(text, ".", m_strDecimalSeparator);
    }
    SetFieldOnRef(field, text, append, &kType, storeOnly);
}

void CFetch::SetFieldBool(const FetchFieldRef& field, bool value, int isSet, int append,
                          int storeOnly)
{
    // The bool is passed down unformatted, because each child has its own texts for true and
    // false. It goes by name, since a handle is an index into the lines of one definition.
    if (m_nKind == FETCH_KIND_LIST) {
        for (auto& child : m_arrChildren)
            child->SetFieldBool(OutputFieldName(field), value, isSet, append, storeOnly);
        return;
    }
    static constexpr TFetchColumnType kType{11, FETCH_VALUE_BOOL, 4};
    const std::string text = !isSet ? std::string() : value ? m_strBoolTrue : m_strBoolFalse;
    SetFieldOnRef(field, text, append, &kType, storeOnly);
}

void CFetch::SetFieldTime(const FetchFieldRef& field, int minutes, int minimum, int maximum,
                          int append, int storeOnly)
{
    if (m_nKind == FETCH_KIND_LIST) {
        for (auto& child : m_arrChildren)
            child->SetFieldTime(OutputFieldName(field), minutes, minimum, maximum, append,
                                storeOnly);
        return;
    }
    static constexpr TFetchColumnType kType{202, FETCH_VALUE_TIME, 0};
    // The unset mark is kept away from the bounds, which could otherwise turn it into a real time.
    if (minutes != kUnsetTime)
        minutes = ClampToBounds(minutes, minimum, maximum, kUnsetTime);
    SetFieldOnRef(field, FormatMinutes(minutes), append, &kType, storeOnly);
}

void CFetch::SetFieldTimeOfDay(const FetchFieldRef& field, int minutes, int minimum, int maximum,
                               int append, int storeOnly)
{
    // Wraps into 0 to 1439 before the bounds are applied: 1500 becomes 60, and -30, whose
    // remainder in C++ is still -30, becomes 1410, which is 23:30. The unset mark is left alone,
    // as the remainder would make a time of it.
    if (minutes != kUnsetTime) {
        minutes %= 1440;
        if (minutes < 0)
            minutes += 1440;
    }
    SetFieldTime(field, minutes, minimum, maximum, append, storeOnly);
}

void CFetch::SetFieldDate(const FetchFieldRef& field, const trv::OleDate& date, int append,
                          int storeOnly)
{
    // Eight digits, day first: 7 March 2024 is passed on as "07032024". The zero padding matters
    // because the parts have no separators between them.
    const std::string text =
        trv::FormatC("%02d%02d%04d", date.GetDay(), date.GetMonth(), date.GetYear());
    SetFieldDateText(field, text, append, storeOnly);
}

void CFetch::SetFieldDateTime(const FetchFieldRef& field, const trv::OleDate& date, int seconds,
                              int append, int storeOnly)
{
    static constexpr TFetchColumnType kType{7, FETCH_VALUE_DATE, 0};
    std::string text =
        ToDateFormat(trv::FormatC("%02d%02d%04d", date.GetDay(), date.GetMonth(), date.GetYear()));
    text += ' ';
    text += FormatMinutes(date.GetHour() * 60 + date.GetMinute());
    if (seconds) {
        // The seconds follow the minutes as the minutes follow the hours in the TIME format.
        const std::size_t hours = m_strTimeFormat.rfind('H');
        // The separator is whatever stands between the last H and the next M. In "HH.MM" these are
        // at 1 and 3, so substr(2, 1) gives "." and the seconds are added as ".09". A format
        // without either letter gets ":".
        const std::size_t minutes =
            m_strTimeFormat.find('M', hours == std::string::npos ? 0 : hours);
        text += hours == std::string::npos || minutes == std::string::npos
                    ? std::string(":")
                    : m_strTimeFormat.substr(hours + 1, minutes - hours - 1);
        text += trv::FormatC("%02d", date.GetSecond());
    }
    SetFieldOnRef(field, text, append, &kType, storeOnly);
}

void CFetch::SetFieldCoordinates(const FetchTextArray& names, const CDoublePoint& location,
                                 int append, int storeOnly)
{
    static constexpr TFetchColumnType kType{5, FETCH_VALUE_NUMBER, 8};
    // x goes to the first name and y to the second. With fewer than two names neither is written,
    // so half a location is not stored.
    if (names.GetSize() < 2)
        return;
    SetField(names[0], trv::FormatC("%.20f", location.x), append, &kType, storeOnly);
    SetField(names[1], trv::FormatC("%.20f", location.y), append, &kType, storeOnly);
}

void CFetch::SetFieldListFloat(const FetchFieldRef& field, int raw, const CAutoArray<float>& values,
                               int append, int storeOnly)
{
    std::string text(kWriteListStart);
    for (int index = 0; index < values.GetSize(); ++index) {
        if (index > 0)
            text += m_strListSeparator;
        // The items of a list have two fixed decimals and not m_nDecimals, and their decimal point
        // is not replaced by the definition's separator.
        text += trv::FormatC(raw ? "%.20f" : "%.2f", static_cast<double>(values[index]));
    }
    text += ')';
    const TFetchColumnType type{202, FETCH_VALUE_LIST, static_cast<int>(text.size())};
    SetFieldOnRef(field, text, append, &type, storeOnly);
}

void CFetch::SetFieldListInt(const FetchFieldRef& field, const CAutoArray<int>& values, int append,
                             int storeOnly)
{
    const std::string text = JoinList(values.GetData(), values.GetSize(), m_strListSeparator, "%d");
    const TFetchColumnType type{202, FETCH_VALUE_LIST, static_cast<int>(text.size())};
    SetFieldOnRef(field, text, append, &type, storeOnly);
}

void CFetch::SetFieldListString(const FetchFieldRef& field, const FetchTextArray& values, int isSet,
                                int append, int storeOnly)
{
    // An unset list is stored as an empty text and not as "LIST()", so WriteListLines does not
    // take the field for a list.
    const std::string text = isSet ? JoinTexts(values, m_strListSeparator) : std::string();
    const TFetchColumnType type{202, FETCH_VALUE_LIST, static_cast<int>(text.size())};
    SetFieldOnRef(field, text, append, &type, storeOnly);
}

void CFetch::SetFieldListText(const FetchFieldRef& field, const FetchTextArray& values, int append,
                              int storeOnly)
{
    // Stored through the text writer, so it does not get the FETCH_VALUE_LIST type that the list
    // writers above give.
    SetFieldString(field, JoinTexts(values, m_strListSeparator), -1, append, storeOnly);
}

// ---- Record operations -------------------------------------------------------------------

void CFetch::ClearRecord()
{
    // The m_arrOut arrays run in parallel, indexed by place, and are cleared together. If one were
    // left out, widths or flags of the record before would be applied to the values of the next.
    m_arrSetTypes.clear();
    m_arrSetValues.clear();
    ++m_nSetStamp;
    m_arrOutValues.clear();
    m_arrOutWidths.clear();
    m_arrOutPadChars.clear();
    m_arrOutIsText.clear();
    m_arrOutVerbatim.clear();
    m_arrOutColumns.clear();
    // Parsed by the first value set; a definition that never writes never parses it.
    if (m_bWriteIfParsed)
        m_writeIfFilter.ClearWriteIf();
    // The values computed for the record before go with it (clearing an empty table would
    // still wipe all its buckets).
    if (!m_mapFieldCache.empty())
        m_mapFieldCache.clear();
    // The next record's linked children receive its linking values again.
    m_bLinkSearched = 0;
    for (auto& child : m_arrChildren)
        child->ClearRecord();
}

std::string_view CFetch::CleanOutputView(int place, std::string& scratch) const
{
    // The view returned points into the stored value or into `scratch`. It holds only until that
    // value changes or `scratch` is used for another place, so a caller sharing one scratch must
    // use up each view before asking for the next. A place out of range gives an empty view.
    if (place < 0 || static_cast<std::size_t>(place) >= m_arrOutValues.size())
        return {};
    const std::string& value = m_arrOutValues[static_cast<std::size_t>(place)];
    if (IsOutputVerbatim(place))
        return value;
    // Looking for the single "#" first spares values without one the search for the whole marker.
    // Values on this path are trimmed, whereas the verbatim ones above are not.
    if (!trv::scan::ContainsAnyOf(value, kWriteSameLineMarker.front()) ||
        value.find(kWriteSameLineMarker) == std::string::npos)
        return trv::Trim(value);
    scratch = value;
    trv::ReplaceAllInPlace(scratch, kWriteSameLineMarker, "");
    return trv::Trim(scratch);
}

std::string CFetch::GetCleanOutputValue(int place) const
{
    std::string scratch;
    return std::string(CleanOutputView(place, scratch));
}

int CFetch::GetRecordCount()
{
    // The rows are counted when first asked for, while the count is still negative, and the result
    // is kept. The total of a LIST definition is instead summed again on each call.
    if (m_nKind == FETCH_KIND_DATABASE && m_nRecordCount < 0 && !m_pWorkbook)
        m_nRecordCount = CountQueryRows(); // FetchDatabase.cpp
    if (m_nKind != FETCH_KIND_LIST)
        return m_nRecordCount;
    int total = 0;
    for (auto& child : m_arrChildren)
        total += child->GetRecordCount();
    m_nRecordCount = total;
    return total;
}

bool CFetch::WriteRecord(int newDriverFile, const std::string& driverCode)
{
    // Has to come first: the variables set fields of this record, which the condition tests and
    // the writers below write.
    if (m_bufVariables.GetSize() > 0)
        ProcessVariablesSection(m_bufVariables, 0);
    // A LIST definition's condition is its children's: they receive the values and test it.
    if (m_nKind != FETCH_KIND_LIST) {
        EnsureWriteIfParsed();
        // A true TestWriteIf holds the record back. That is no failure, so the result is true, but
        // the children are not written and m_nRecordsPassed does not move.
        if (!m_writeIfFilter.IsEmpty() && m_writeIfFilter.TestWriteIf())
            return true;
    }
    // The question serves as the name of the field that takes the answer. It is set after this
    // definition's condition was tested, so that test does not see it.
    if (!m_strAskQuestion.empty())
        SetFieldString(m_strAskQuestion, m_strAskAnswer, -1);

    bool written = true;
    switch (m_nKind) {
    case FETCH_KIND_ASCII:
    case FETCH_KIND_FOLDER:
    case FETCH_KIND_JSON:
        if (m_arrOutValues.empty())
            return true;
        // WriteListLines returns nonzero when it has dealt with the record itself;
        // m_bListLinesFailed then tells how it went. Only on 0 is the record written as a single
        // line.
        written =
            WriteListLines() ? !m_bListLinesFailed : WriteTextRecord(newDriverFile, driverCode);
        break;
    case FETCH_KIND_INI:
        if (m_arrOutValues.empty())
            return true;
        written = WriteIniRecord();
        break;
    case FETCH_KIND_DATABASE:
        if (m_arrOutColumns.empty())
            return true;
        // A failed row returns at once, so no children are written for a parent row that is not
        // there. The text and INI kinds go on to their children and report the failure at the end.
        if (WriteListLines() ? m_bListLinesFailed : !WriteDatabaseRow(-1))
            return false;
        break;
    default:
        break;
    }

    const bool database = m_nKind == FETCH_KIND_DATABASE;
    for (auto& child : m_arrChildren) {
        // The first child without output columns ends the loop, so the order of the children
        // matters: those after it are not visited for this record.
        if (database && child->m_arrOutColumns.empty())
            break;
        // Only the children of a LIST definition stand for the same record and learn of a new
        // driver. Other children get 0, so they do not switch to a new file.
        const bool childWritten = m_nKind == FETCH_KIND_LIST
                                      ? child->WriteRecord(newDriverFile, driverCode)
                                      : child->WriteRecord(0, "");
        // The child has already been written when its result is combined here, so one failing
        // child does not keep the others from their turn.
        written = childWritten && written;
    }
    m_arrSetTypes.clear();
    if (written)
        ++m_nRecordsPassed;
    return written;
}

// ---- Layouts -----------------------------------------------------------------------------

void CFetch::AppendSeparatedValue(std::string& line, std::string_view value, bool isText) const
{
    // Valid for its separator: a value holding the separator, the qualifier or a line break is
    // enclosed, with the qualifier inside doubled.
    const std::string_view qualifier =
        m_strStringDelimiter.empty() ? std::string_view("\"") : m_strStringDelimiter;
    bool enclose = isText;
    if (!enclose && m_strSeparator.size() == 1 && qualifier.size() == 1) {
        // One pass for the usual one-character separator and qualifier.
        enclose =
            trv::scan::ContainsAnyOf(value, m_strSeparator.front(), qualifier.front(), '\r', '\n');
    } else if (!enclose) {
        // The general form for separators or qualifiers of several characters, which the one-pass
        // scan above cannot look for.
        enclose = value.find(m_strSeparator) != std::string_view::npos ||
                  value.find(qualifier) != std::string_view::npos ||
                  value.find_first_of("\r\n") != std::string_view::npos;
    }
    if (!enclose) {
        line.append(value);
        return;
    }
    line.append(qualifier);
    // Copies the stretches between qualifiers and doubles each one found. For a"b;c the first pass
    // adds a and two quotes, the second finds none and adds b;c, which gives "a""b;c" with the
    // enclosing pair.
    for (std::size_t start = 0;;) {
        const std::size_t found = value.find(qualifier, start);
        line.append(value.substr(start, found == std::string_view::npos ? found : found - start));
        if (found == std::string_view::npos)
            break;
        line.append(qualifier);
        line.append(qualifier);
        start = found + qualifier.size();
    }
    line.append(qualifier);
}

void CFetch::AppendFixedValue(std::string& line, std::string_view value, int width, char pad,
                              int place)
{
    // Each way through this method adds exactly `width` characters. AppendFixedPlaces counts its
    // columns on that, so a branch that added more or fewer would shift all later fields of the
    // line.
    const std::size_t characters = static_cast<std::size_t>(width);
    std::string text(value);
    // A zero-padded number loses its decimals, cut and not rounded: "12.75" in a width of 5
    // becomes "12" and is written as "00012". This comes before the test for fit, so only the
    // whole part has to fit.
    if (pad == '0' && text.find('.') != std::string::npos) {
        std::string digits = text;
        digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
        if (IsNumeric(digits))
            text.erase(text.find('.'));
    }
    if (IsNumeric(text) && trv::Length(text) > characters) {
        // Cutting a number makes another number: the field says it did not fit instead.
        const std::string field = static_cast<std::size_t>(place) < m_arrOutColumns.size()
                                      ? m_arrOutColumns[static_cast<std::size_t>(place)]
                                      : std::string();
        TRV_TRACE(1, "CFetch::WriteRecord", "%s: field %s: %s does not fit in %d characters",
                  m_strName.c_str(), field.c_str(), text.c_str(), width);
        line.append(characters, '*');
        return;
    }
    const std::string cut = trv::Left(text, characters);
    // Cannot go below zero, as `cut` was just limited to `characters`. Text that is not a number
    // is simply shortened to the width.
    const std::size_t fill = characters - trv::Length(cut);
    if (pad == '0') {
        // The sign of a negative number stays in front of its zeros.
        const bool negative = cut.size() > 1 && cut[0] == '-' && IsNumeric(cut);
        // "-42" in a width of 6 has a fill of 3 and becomes "-", "000", "42", that is "-00042".
        // Without this step the zeros would stand before the sign.
        if (negative)
            line += '-';
        line.append(fill, '0');
        line.append(negative ? std::string_view(cut).substr(1) : std::string_view(cut));
    } else if (pad == ' ') {
        line.append(fill, ' ');
        line.append(cut);
    } else {
        // Any other pad character means left-aligned with spaces behind; the character itself is
        // not written.
        line.append(cut);
        line.append(fill, ' ');
    }
}

bool CFetch::WriteOutputLine(const std::string& line)
{
    // The target is opened by the first line written. Success here means that the stream took the
    // line, perhaps only into its buffer; a full disk may show up no earlier than the flush in
    // CommitOutputTarget.
    if (!m_pOutputFile && !OpenOutputTarget())
        return false;
    if (std::fwrite(line.data(), 1, line.size(), m_pOutputFile.get()) == line.size())
        return true;
    // errno is read before any other call can change it. Only the first failure sets the message,
    // so later ones do not hide the cause, and the flag makes CommitOutputTarget leave the target
    // as it was.
    const std::string reason = std::strerror(errno);
    if (!m_bOutputFailed) {
        m_strLastError = CannotWriteText(m_strOutputPath, reason);
        TRV_TRACE(1, "CFetch::WriteRecord", "%s: %s", m_strName.c_str(), m_strLastError.c_str());
    }
    m_bOutputFailed = 1;
    return false;
}

bool CFetch::WriteTextRecord(int newDriverFile, const std::string& driverCode)
{
    if (m_bOneFilePerDriver && newDriverFile) {
        // The file of the driver before is complete: it gets its name now.
        bool committed = true;
        if (m_pOutputFile)
            committed = CommitOutputTarget();
        trv::ReplaceAllInPlace(m_strOutputPath, "DRIVER_CODE", driverCode);
        // The opening stands on the left of the ||, so the new driver's file is opened even when
        // the one before could not be committed. Either failure makes the result false.
        if (!OpenOutputTarget() || !committed)
            return false;
    }
    // The line and the scratch text are members so that their storage serves record after record;
    // nothing in them is kept from one call to the next.
    std::string& line = m_strOutputLine;
    line.clear();
    std::string& scratch = m_strOutputScratch;
    const int places = static_cast<int>(m_arrOutValues.size());
    const auto cleanValue = [&](int place) { return CleanOutputView(place, scratch); };
    // An empty separator means the fixed-width layout. It is tested before the kind, so it also
    // decides for the other kinds that come here.
    if (m_strSeparator.empty()) {
        AppendFixedPlaces(*this, line, places, cleanValue);
        line += '\n';
        return WriteOutputLine(line);
    }
    if (m_nKind == FETCH_KIND_JSON) {
        // Each value needs its own copy here, because the views from `cleanValue` may all point
        // into the one scratch text.
        std::vector<std::string> values;
        values.reserve(static_cast<std::size_t>(places));
        for (int place = 0; place < places; ++place)
            values.emplace_back(cleanValue(place));
        AppendJsonRecord(values);
        return true;
    }
    if (m_nKind != FETCH_KIND_ASCII)
        return true;
    AppendSeparatedPlaces(*this, line, SeparatedLineFields(places), cleanValue);
    line += '\n';
    return WriteOutputLine(line);
}

int CFetch::SeparatedLineFields(int places)
{
    // Readers count a line's fields against the header: the empty last ones are written too.
    if (m_nHeaderFieldCount <= 0)
        return places;
    EnsureWriteLinesClassified();
    // The highest defined position is worked out again only when the field lines have been
    // classified anew, not for each record.
    if (m_nRecordFieldsStamp != m_nClassifyStamp) {
        m_nRecordFieldsStamp = m_nClassifyStamp;
        m_nDefinedFieldCount = 0;
        for (const FetchFieldLine& field : m_arrFieldLines)
            if (field.placeParsed && field.placeOk)
                m_nDefinedFieldCount = std::max(m_nDefinedFieldCount, field.place.position);
    }
    // Never fewer than the values present. With 3 values, 5 header fields and a highest position
    // of 4 the line gets 5 fields, the last two empty.
    return std::max({places, m_nHeaderFieldCount, m_nDefinedFieldCount});
}

bool CFetch::WriteIniRecord()
{
    std::string value;
    std::string scratch;
    // Place 0 is the key, so the value starts at place 1. The separator follows each part, the
    // last one too: "K", "a" and "b" with ";" are stored under K as "a;b;".
    for (int place = 1; place < static_cast<int>(m_arrOutValues.size()); ++place) {
        value.append(CleanOutputView(place, scratch));
        value += m_strSeparator;
    }
    const std::string section = GetSetting("TABLENAME");
    const std::string key = GetCleanOutputValue(0);
    // Goes straight into m_strFile, without the temporary file that the separated and fixed-width
    // lines pass through.
    if (trv::WriteProfileString(section, key, value, m_strFile))
        return true;
    m_strLastError = CannotWriteText(m_strFile, "[" + section + "] " + key);
    TRV_TRACE(1, "CFetch::WriteRecord", "%s: %s", m_strName.c_str(), m_strLastError.c_str());
    return false;
}

void CFetch::AppendJsonRecord(const std::vector<std::string>& values)
{
    // Records are gathered in this array in memory, made by the first of them; nothing goes to the
    // file here.
    if (!m_jsonDocument)
        m_jsonDocument.reset(new Json::Value(Json::arrayValue));
    Json::Value record(Json::objectValue);
    for (std::size_t place = 0; place < values.size(); ++place) {
        // The header names the members; a place beyond it is named after its field.
        std::string key;
        if (place < static_cast<std::size_t>(m_arrHeaderFields.GetSize()))
            key = m_arrHeaderFields[static_cast<int>(place)];
        else if (place < m_arrOutColumns.size())
            key = m_arrOutColumns[place];
        // A value with neither a header name nor a field name is left out. When two places share a
        // name, the later value replaces the earlier one.
        if (key.empty())
            continue;
        record[key] = values[place];
    }
    (*m_jsonDocument)[static_cast<Json::ArrayIndex>(m_nRecord)] = std::move(record);
    ++m_nRecord;
}

// ---- Records holding lists ---------------------------------------------------------------

int CFetch::WriteListLines()
{
    m_bListLinesFailed = 0;
    const int places = static_cast<int>(m_arrOutValues.size());
    if (places == 0)
        return 0;
    // A record of verbatim values only (the usual export) holds no list.
    if (m_arrOutVerbatim.size() >= static_cast<std::size_t>(places) &&
        !std::memchr(m_arrOutVerbatim.data(), 0, static_cast<std::size_t>(places)))
        return 0;
    // Only the start is tested; the closing ")" is optional when the list is taken apart below.
    const auto isList = [](const std::string& value) { return value.starts_with(kWriteListStart); };
    bool anyList = false;
    for (int place = 0; place < places && !anyList; ++place)
        anyList =
            !IsOutputVerbatim(place) && isList(m_arrOutValues[static_cast<std::size_t>(place)]);
    if (!anyList)
        return 0;

    // One entry per place, so that items and places share an index; it stays empty for places that
    // hold no list.
    std::vector<CSmartStringArray> items(static_cast<std::size_t>(places));
    std::vector<int> lists;
    for (int place = 0; place < places; ++place) {
        const std::string& value = m_arrOutValues[static_cast<std::size_t>(place)];
        if (!isList(value))
            continue;
        // Takes off "LIST(" and then everything from the last ")". Searching from the back keeps
        // parentheses inside the items: "LIST(f(x);y)" leaves "f(x);y".
        std::string text = value.substr(5);
        const std::size_t close = text.rfind(')');
        if (close != std::string::npos)
            text.erase(close);
        SplitDelimitedFields(text, items[static_cast<std::size_t>(place)], m_strListSeparator,
                             kWriteSameLineMarker, false);
        lists.push_back(place);
    }

    // The first list sets the number of lines, and the others must match it. If they do not, no
    // line is written: the user is shown the lists, and the record counts as dealt with.
    const int lineCount = items[static_cast<std::size_t>(lists.front())].GetSize();
    const bool unequal = std::any_of(lists.begin(), lists.end(), [&](int place) {
        return items[static_cast<std::size_t>(place)].GetSize() != lineCount;
    });
    if (unequal) {
        std::string message = m_strName + "\n" + GetCleanOutputValue(0) + "\n" +
                              Translate("MultipleLineFieldSizeDoesNotFit") + ": \n";
        for (const int place : lists) {
            // Appended piece by piece: "(" + a temporary trips a false overlap warning of g++ 12.
            message += '(';
            message += JoinStrings(items[static_cast<std::size_t>(place)], ",", false);
            message += ")\n";
        }
        trv::GetUserPrompt().ShowMessage("MultipleLineFieldSizeDoesNotFit", message,
                                         trv::MessageKind::Warning);
        TRV_TRACE(1, "CFetch::WriteListLines", "%s", message.c_str());
        return 1;
    }

    bool written = true;
    const int fields = m_nKind == FETCH_KIND_ASCII && !m_strSeparator.empty()
                           ? SeparatedLineFields(places)
                           : places;
    // Sized for the whole line, so the places past the record's own values stay empty in every
    // line.
    std::vector<std::string> values(static_cast<std::size_t>(fields));
    const auto lineValue = [&](int place) {
        return std::string_view(values[static_cast<std::size_t>(place)]);
    };
    for (int line = 0; line < lineCount; ++line) {
        for (int place = 0; place < places; ++place) {
            const CSmartStringArray& placeItems = items[static_cast<std::size_t>(place)];
            const bool listPlace = isList(m_arrOutValues[static_cast<std::size_t>(place)]);
            // A value that is no list is repeated on each line: "A" and "LIST(1;2)" with the
            // separator ";" give the lines "A;1" and "A;2".
            values[static_cast<std::size_t>(place)] =
                listPlace ? std::string(placeItems[line]) : GetCleanOutputValue(place);
        }
        if (m_nKind == FETCH_KIND_DATABASE) {
            // The call stands before `written` so that it is made even after an earlier line has
            // failed.
            written = WriteDatabaseValues(line, values) && written; // FetchDatabase.cpp
            continue;
        }
        if (!IsTextTargetKind(m_nKind))
            continue;
        std::string& text = m_strOutputLine;
        text.clear();
        if (!m_strSeparator.empty()) {
            AppendSeparatedPlaces(*this, text, fields, lineValue);
            text += '\n';
            if (m_nKind == FETCH_KIND_JSON)
                AppendJsonRecord(values);
        } else {
            // Without any field width the text stays empty; it then gets no line break and is not
            // written.
            AppendFixedPlaces(*this, text, places, lineValue);
            if (!text.empty())
                text += '\n';
        }
        if (m_nKind == FETCH_KIND_ASCII && !text.empty())
            written = WriteOutputLine(text) && written;
    }
    m_bListLinesFailed = written ? 0 : 1;
    // Tells the caller that the record has been dealt with, even when a line failed; the failure
    // is in m_bListLinesFailed.
    return 1;
}

// ---- The text target ---------------------------------------------------------------------

int CFetch::OpenOutputTarget()
{
    if (m_pOutputFile)
        return 1;
    if (m_strOutputPath.empty())
        return 0;
    // The process id separates the names of different processes and this counter those within one,
    // across all definitions. A target "out.txt" gets a name such as "out.txt.1234-0.tmp" in the
    // same directory.
    static std::atomic<unsigned> sequence{0};
    int descriptor = -1;
    std::string temporary;
    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
        temporary = m_strOutputPath +
                    trv::FormatC(".%d-%u.tmp", static_cast<int>(::getpid()), sequence.fetch_add(1));
        // O_EXCL refuses a name that already exists, so another writer's file is not opened by
        // mistake. Only that case tries the next number, up to 100 times; any other error ends the
        // loop.
        descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0 && errno != EEXIST)
            break;
    }
    std::FILE* file = descriptor < 0 ? nullptr : ::fdopen(descriptor, "wb");
    if (!file) {
        // Saved first, because the close and unlink below may change errno. If fdopen failed, the
        // descriptor still belongs to this method and has to be closed here, and the empty
        // temporary file removed.
        const std::string reason = std::strerror(errno);
        if (descriptor >= 0) {
            ::close(descriptor);
            ::unlink(temporary.c_str());
        }
        m_strLastError = CannotWriteText(m_strOutputPath, reason);
        TRV_TRACE(1, "CFetch::OpenOutputTarget", "Error_Abrir_Archivo %s: %s",
                  m_strOutputPath.c_str(), reason.c_str());
        trv::GetUserPrompt().ShowMessage("FileCannotWrite", m_strLastError,
                                         trv::MessageKind::Error);
        m_bOutputFailed = 1;
        return 0;
    }
    // Large writes: a record line costs a copy, not a system call every few lines.
    if (!m_pOutputBuffer)
        m_pOutputBuffer = std::make_unique_for_overwrite<char[]>(kOutputBufferBytes);
    // setvbuf has to come before any other use of the stream, and the buffer has to outlive it.
    // The buffer is a member and is used again for the next file.
    std::setvbuf(file, m_pOutputBuffer.get(), _IOFBF, kOutputBufferBytes);
    m_pOutputFile.reset(file);
    m_strOutputTempPath = temporary;
    return 1;
}

bool CFetch::CommitOutputTarget()
{
    // With no file open there is nothing to put in place. The result tells whether an earlier
    // opening or write had failed, and the flag is reset for the next target.
    if (!m_pOutputFile) {
        const bool ok = !m_bOutputFailed;
        m_bOutputFailed = 0;
        return ok;
    }
    // Released from its owner so that the result of fclose can be checked; a late write error may
    // be reported only there.
    std::FILE* file = m_pOutputFile.release();
    const bool flushed = std::fflush(file) == 0 && std::ferror(file) == 0;
    // Kept because fclose may overwrite errno; the reason below uses it when the flush was what
    // failed.
    const int flushError = errno;
    const bool closed = std::fclose(file) == 0;
    bool ok = flushed && closed && !m_bOutputFailed;
    std::string reason = ok ? std::string() : std::strerror(flushed ? errno : flushError);
    const std::string temporary = std::move(m_strOutputTempPath);
    m_strOutputTempPath.clear();
    if (!temporary.empty()) {
        // The written file is linked under the durable replacement's own name and from there
        // takes the target's.
        if (ok)
            ok = trv::ReplaceFileDurably(
                m_strOutputPath,
                [&temporary](const std::string& durable) {
                    // A hard link gives the finished file a second name without copying it. The
                    // unlink that follows removes the temporary name, whether or not the
                    // replacement succeeded.
                    return ::link(temporary.c_str(), durable.c_str()) == 0;
                },
                &reason);
        ::unlink(temporary.c_str());
    }
    if (!ok) {
        // The message of an earlier failed write is kept, as it names the first cause; otherwise a
        // new one is made from the reason found here.
        if (!m_bOutputFailed || reason.empty() || m_strLastError.empty())
            m_strLastError = CannotWriteText(m_strOutputPath, reason);
        TRV_TRACE(1, "CFetch::Close", "%s: %s; the file was left as it was", m_strName.c_str(),
                  m_strLastError.c_str());
    }
    m_bOutputFailed = 0;
    return ok;
}

// ---- Calculated fields -------------------------------------------------------------------

void CFetch::GetFieldExpressions(FetchTextMap& expressions)
{
    if (m_bufRawSection.GetSize() == 0)
        LoadRawSection(m_strName);
    for (const std::string& entry : m_bufRawSection) {
        // Split at the first "=", so an expression may hold more of them: "X=A=B" gives X the
        // expression "A=B". An entry for a name already in the map replaces it.
        const std::size_t equals = entry.find('=');
        if (equals == std::string::npos)
            continue;
        expressions[entry.substr(0, equals)] = entry.substr(equals + 1);
    }
}

// Says whether the prefix was there; other values stay untouched. "LIST(a;b)" becomes "a;b", and
// anything after the last ")" goes as well.
bool UnwrapListValue(std::string& value)
{
    if (!value.starts_with(kWriteListStart))
        return false;
    value.erase(0, kWriteListStart.size());
    const std::size_t close = value.rfind(')');
    if (close != std::string::npos)
        value.erase(close);
    return true;
}

void CFetch::StripListWrappers()
{
    for (std::string& value : m_arrSetValues)
        UnwrapListValue(value);
}

void CFetch::EvaluateFields(FetchTextMap& expressions)
{
    // These expressions replace the fields' lines and stay in place, unlike those of
    // ProcessVariablesSection, which puts the old lines back.
    for (const auto& [name, expression] : expressions)
        m_mapFields[name] = expression;
    // The lines changed: they are classified again before they are evaluated.
    m_bFieldsClassified = 0;
    ClearFieldCache();
    // Each result is set before the next expression is evaluated, in the order of the map and not
    // in the order of the section.
    for (const auto& entry : expressions) {
        int linked = 0;
        const std::string value = GetField(entry.first, linked);
        SetField(entry.first, value);
    }
}

void CFetch::ProcessVariablesSection(const FetchRawSection& block, int passThrough)
{
    struct Variable
    {
        std::string name;
        // Tells a field that had no line from one whose line was empty, which `ownLine` alone
        // could not.
        bool hadLine = false;
        std::string ownLine;
        std::string value;
    };
    std::vector<Variable> variables;
    for (const std::string& entry : block) {
        const std::size_t equals = entry.find('=');
        if (equals == std::string::npos || equals == 0)
            continue;
        Variable variable;
        variable.name = entry.substr(0, equals);
        // Looked up with find, and before the assignment below: operator[] would create the
        // missing entry, and the field's own line would be lost once overwritten.
        const auto own = m_mapFields.find(variable.name);
        variable.hadLine = own != m_mapFields.end();
        if (variable.hadLine)
            variable.ownLine = own->second;
        m_mapFields[variable.name] = entry.substr(equals + 1);
        variables.push_back(std::move(variable));
    }
    if (variables.empty())
        return;
    // Every variable's expression in place of the field's own line, classified once, evaluated
    // against the values set so far.
    m_bFieldsClassified = 0;
    for (Variable& variable : variables) {
        // Cleared before each variable, so that none is computed from a value cached for the one
        // before.
        ClearFieldCache();
        int linked = 0;
        variable.value = GetField(variable.name, linked);
    }
    // Compared by address: only for the definition's own block are the names without a line erased
    // again. For any other block they stay in m_mapFields with an empty line.
    const bool ownBlock = &block == &m_bufVariables;
    for (const Variable& variable : variables) {
        if (variable.hadLine || !ownBlock)
            m_mapFields[variable.name] = variable.ownLine;
        else
            m_mapFields.erase(variable.name);
    }
    m_bFieldsClassified = 0;
    ClearFieldCache();
    // Set only now, with the fields' own lines back in place, and after all variables were
    // evaluated, so no variable sees the result of another through this loop.
    for (const Variable& variable : variables)
        SetField(variable.name, variable.value, passThrough);
}

// ---- The JSON document's deleter ---------------------------------------------------------

void FetchJsonDeleter::operator()(Json::Value* value) const
{
    // Json::Value is a complete type here through json/json.h, which the delete needs in order to
    // run its destructor.
    delete value;
}
