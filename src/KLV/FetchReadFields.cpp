// Typed getters of the current record: one field's text from GetField turned into a number, a
// time, a date, a boolean or a list with the definition's formats, defaults and widths.

#include "KLV/Fetch.h"
#include "KLV/Utils.h"
#include "platform/Text.h"

#include <algorithm>

namespace {

// Every read ends in ReadField, which also hands back the definition whose formats apply to the
// text. The number, time, date and boolean getters share ReadTypedField, where a null result means
// that the field was empty and the required check has been made. GetFieldString reads for itself
// because it needs the parsed line for the column type and the width. GetFieldList splits a text
// into items, and the typed list getters convert what it returns. The requirement readers set
// m_strRequirementName first, then try the REQUIREMENTS fields in order until one has a value.
constexpr std::string_view kValuesPrefix = "VALUES(";
constexpr std::string_view kListSeparatorWord = "LIST_SEPARATOR";

// A number whose fraction is all zeros loses it ("12.000000" -> "12"); any other text stays
// as it is ("0.000500" keeps its digits).
void StripZeroFractionInPlace(std::string& text)
{
    // Only the first point counts: "1.2.0" stays because a 2 follows it, while "12." becomes "12"
    // since nothing but zeros follows.
    const std::size_t point = text.find('.');
    if (point == std::string::npos || point == 0 ||
        text.find_first_not_of('0', point + 1) != std::string::npos)
        return;
    // A leading minus is stepped over, so "-3.00" becomes "-3"; "-.00" has no digit before the
    // point and stays.
    const std::size_t digitsStart = text.front() == '-' ? 1 : 0;
    // The first character that is not a digit must be the point itself, so "1,234.00" and "A1.0"
    // are left as they are.
    if (digitsStart == point || text.find_first_not_of("0123456789", digitsStart) != point)
        return;
    text.erase(point);
}

// True when the field reads a single, double, decimal or numeric column of the open recordset,
// or a number cell of the open worksheet. A field without a parsed place (a column of its own
// name) finds its column by name.
bool ReadsFloatColumn(CFetch& fetch, FetchFieldLine* line, const std::string& name)
{
    // Text, XML, JSON and INI sources have no column types, so their numbers keep the fraction as
    // written.
    if (fetch.m_nKind != FETCH_KIND_DATABASE || (!fetch.m_pRecordset && !fetch.m_pWorkbook))
        return false;
    // A parsed position decides alone: when its place is bad or names no column, the answer is
    // false and no search by name follows.
    if (line && line->placeParsed && line->kind == LINE_POSITION) {
        if (!line->placeOk || line->place.column.empty())
            return false;
        // A sheet's cells have a type each; a recordset's column one for every row.
        if (fetch.m_pWorkbook)
            return IsRealColumnType(CFetch::ExcelCellType(fetch.CurrentExcelCell(line->place)));
        // The column has to be resolved against the open source before its floatColumn flag is
        // read.
        fetch.ResolveSourceColumn(line->place);
        return line->place.floatColumn;
    }
    std::string argument;
    int ok = 0;
    const int lineKind = fetch.GetLineFormat(name, argument, ok, 0);
    // With m_bSameFieldName a field that has no line of its own is taken as a column of that name;
    // any other line that is not a position reads no column.
    const bool ownColumn = fetch.m_bSameFieldName && lineKind == LINE_UNDEFINED;
    if (lineKind != LINE_POSITION && !ownColumn)
        return false;
    std::string column;
    if (!fetch.ReadFieldFormat(name, column, false) || column.empty())
        return false;
    long type = 0;
    if (fetch.m_pWorkbook)
        type = fetch.ExcelFieldType(column);
    else
        fetch.m_pRecordset->vGetFieldType(column, type);
    return IsRealColumnType(type);
}

} // namespace

// An empty field gives defaultValue as passed, neither cut nor stripped. A width of -1 looks up
// the field's own limit, a positive width is used as given, and 0 cuts nothing.
std::string CFetch::GetFieldString(const std::string& name, const std::string& defaultValue,
                                   int required, int width, int direct,
                                   const FetchTextMap* variables)
{
    FetchFieldLine* line = FindFieldLine(name);
    int linked = 0;
    const CFetch* formats = nullptr;
    std::string value = ReadField(line, name, linked, formats, 0, direct, variables);
    if (value.empty()) {
        if (required)
            CheckRequiredField(name, linked);
        return defaultValue;
    }
    // Values of the record come without line ends; those of the output record keep theirs.
    if (direct || variables)
        std::replace(value.begin(), value.end(), '\n', ' ');
    // Stripping comes before the cut to width: with a width of 4, "12.000000" gives "12", where
    // cutting first would leave "12.0".
    if (ReadsFloatColumn(*this, line, name))
        StripZeroFractionInPlace(value);
    if (width == -1)
        width = line ? LineMaxChars(*line) : GetMaxChars(name, 1);
    if (width > 0 && trv::Length(value) > static_cast<std::size_t>(width))
        value = trv::Left(value, static_cast<std::size_t>(width));
    return value;
}

// Returns a pointer to the text ReadField refers to, not a copy, so the getters parse or copy it
// before they read another field. Null stands for an empty field, so a caller that gets a pointer
// can rely on at least one character.
const std::string* CFetch::ReadTypedField(const std::string& name, int required, int direct,
                                          const FetchTextMap* variables, const CFetch*& formats)
{
    int linked = 0;
    const std::string& value =
        ReadField(FindFieldLine(name), name, linked, formats, 0, direct, variables);
    if (!value.empty())
        return &value;
    // Reported before the caller falls back on its default.
    if (required)
        CheckRequiredField(name, linked);
    return nullptr;
}

// The default passes through the same bounds as a value that was read, so a default outside them
// does not come back unchanged.
int CFetch::GetFieldInt(const std::string& name, int defaultValue, int required, int minimum,
                        int maximum, int direct, const FetchTextMap* variables)
{
    const CFetch* formats = nullptr;
    const std::string* value = ReadTypedField(name, required, direct, variables, formats);
    if (!value)
        return ClampToBounds(defaultValue, minimum, maximum);
    return ClampToBounds(trv::ParseInt(*value), minimum, maximum);
}

// Only an empty field gives defaultValue; any other text goes to ParseDouble. With a decimal
// comma, "1.234" holds no comma, so its point stays and is read as the decimal one.
float CFetch::GetFieldFloat(const std::string& name, int required, int direct,
                            const FetchTextMap* variables, float defaultValue)
{
    const CFetch* formats = nullptr;
    const std::string* read = ReadTypedField(name, required, direct, variables, formats);
    if (!read)
        return defaultValue;
    std::string value = *read;
    if (m_strDecimalSeparator != ".") {
        // With a decimal comma, points are thousands marks: "1.234,5" is 1234.5.
        if (value.find(',') != std::string::npos)
            value.erase(std::remove(value.begin(), value.end(), '.'), value.end());
        trv::ReplaceAllInPlace(value, m_strDecimalSeparator, ".");
    }
    // Looking at the first character needs a text that is not empty, which ReadTypedField has
    // ensured; ".5" becomes "0.5".
    if (value.front() == '.')
        value.insert(0, "0");
    return static_cast<float>(trv::ParseDouble(value));
}

double CFetch::GetFieldDouble(const std::string& name, int required, int direct,
                              const FetchTextMap* variables, double defaultValue)
{
    const CFetch* formats = nullptr;
    const std::string* read = ReadTypedField(name, required, direct, variables, formats);
    if (!read)
        return defaultValue;
    // Declared outside the block because value may become a view of it and is still used after the
    // block ends.
    std::string converted;
    std::string_view value = *read;
    if (m_strDecimalSeparator != ".") {
        converted = *read;
        trv::ReplaceAllInPlace(converted, m_strDecimalSeparator, ".");
        value = converted;
    }
    // Trimmed before the first character is tested, or " 12" would be taken for a text without a
    // number.
    const std::string_view text = trv::Trim(value);
    // A text without a number keeps the default, as a failed scan does.
    const bool numeric =
        !text.empty() &&
        (std::isdigit(static_cast<unsigned char>(text.front())) ||
         ((text.front() == '-' || text.front() == '+' || text.front() == '.') && text.size() > 1));
    // The first character decides: "n/a" and a lone "-" give the default, while "7 kg" and "-5"
    // are parsed.
    return numeric ? trv::ParseDouble(text) : defaultValue;
}

int CFetch::GetFieldBool(const std::string& name, int defaultValue, int required, int direct,
                         const FetchTextMap* variables)
{
    const CFetch* formats = nullptr;
    const std::string* read = ReadTypedField(name, required, direct, variables, formats);
    if (!read)
        return defaultValue;
    std::string value = *read;
    // The words for true are looked up with the formats of the definition that supplied the text,
    // which for a linked field need not be this one.
    return IsTrueText(value, formats) ? 1 : 0;
}

// The result is in minutes. An empty field gives defaultMinutes without applying the bounds,
// unlike GetFieldInt.
int CFetch::GetFieldTime(const std::string& name, int defaultMinutes, int required, int minimum,
                         int maximum, int direct, const FetchTextMap* variables)
{
    const CFetch* formats = nullptr;
    const std::string* value = ReadTypedField(name, required, direct, variables, formats);
    if (!value)
        return defaultMinutes;
    int minutes = ParseTime(*value, formats);
    // Returned before the bounds are applied, since clamping could turn the unset mark into a real
    // time.
    if (minutes == kUnsetTime)
        return minutes;
    return ClampToBounds(minutes, minimum, maximum, kUnsetTime);
}

// A missing date and a bad one differ: an empty field gives defaultDate, but a text that is no
// valid date gives a default-constructed OleDate.
trv::OleDate CFetch::GetFieldDate(const std::string& name, const trv::OleDate& defaultDate,
                                  int required, int direct, const FetchTextMap* variables)
{
    const CFetch* formats = nullptr;
    const std::string* value = ReadTypedField(name, required, direct, variables, formats);
    if (!value)
        return defaultDate;
    int day = 0;
    int month = 0;
    int year = 0;
    trv::OleDate result;
    if (!ParseDate(*value, formats, day, month, year) || !result.SetDate(year, month, day) ||
        result.GetStatus() != trv::OleDate::valid)
        return trv::OleDate();
    return result;
}

// Gives the third number of the field's source, the width of one item in a list without
// separators, or -1 when items are not cut by width. Definitions with a column separator always
// get -1.
int CFetch::GetListItemWidth(const std::string& name)
{
    if (!m_strSeparator.empty())
        return -1;
    const auto found = m_mapFields.find(name);
    if (found == m_mapFields.end() || found->second.empty() || found->second.front() == '(')
        return -1;
    std::string source = found->second;
    int start = -1;
    int length = -1;
    int third = -1;
    std::string column;
    // The pad character is saved and put back around the parse, so asking for a width leaves the
    // definition's pad as it was.
    const char pad = m_chPad;
    const int parsed = ParseFieldSource(source, start, length, third, column);
    m_chPad = pad;
    return parsed ? third : -1;
}

// Appends to items without clearing them, so a caller that wants only this list empties the array
// first. Returns the width in use, which is the looked-up one when -1 came in with applyWidth set.
// The default is put in after unwrapping, so it has to be a bare list, and it is split like a read
// value.
int CFetch::GetFieldList(const std::string& name, FetchTextArray& items,
                         const std::string& defaultValue, int required, int applyWidth, int width,
                         int direct, const FetchTextMap* variables, const CFetch** formats)
{
    std::string separator = m_strListSeparator;
    int linked = 0;
    const CFetch* readFormats = nullptr;
    std::string value =
        ReadField(FindFieldLine(name), name, linked, readFormats, 1, direct, variables);
    if (formats)
        *formats = readFormats;
    // "VALUES(a,b)" loses the prefix and its last character, which leaves "a,b".
    if (value.compare(0, kValuesPrefix.size(), kValuesPrefix) == 0) {
        value.erase(0, kValuesPrefix.size());
        if (!value.empty())
            value.pop_back();
    } else {
        // A list as the writers wrap it: "LIST(06:00)" holds the one item "06:00".
        UnwrapListValue(value);
    }
    if (value.empty()) {
        if (required)
            CheckRequiredField(name, linked);
        value = defaultValue;
    }
    if (width == -1 && !value.empty() && applyWidth)
        width = GetMaxChars(name, 1);
    const int last = static_cast<int>(value.size()) - 1;
    // Separators inside quotes are not counted. The loop below makes one item more than this
    // count, so a value without separators is a single item.
    int separators = separator.empty() ? 0 : CountOutsideQuotes(true, 0, separator, value, last);
    // The word LIST_SEPARATOR is tried only when the definition's own separator does not occur,
    // and from here on it replaces that separator.
    if (separators == 0 && value.find(kListSeparatorWord) != std::string::npos) {
        separator = kListSeparatorWord;
        separators = CountOutsideQuotes(true, 0, separator, value, last);
    }
    const int itemWidth = GetListItemWidth(name);
    // Items of fixed width are counted by length: "010203" with width 2 gives 6 / 2 - 1 = 2, so
    // indexes 0 to 2 yield "01", "02" and "03". A rest shorter than one item is dropped.
    if (itemWidth > 0) {
        trv::ReplaceAllInPlace(value, separator, "");
        separators = static_cast<int>(trv::Length(value)) / itemWidth - 1;
    }
    // Tested again after the separators were taken out, because an empty value must add no item
    // rather than one empty item.
    if (value.empty())
        return width;
    std::size_t offset = 0;
    for (int index = 0; index <= separators; ++index) {
        std::string item;
        if (itemWidth > 0) {
            item = trv::Mid(value, offset, static_cast<std::size_t>(itemWidth));
            offset += static_cast<std::size_t>(itemWidth);
        } else {
            // Each call takes the next token off the front of value, so this branch needs no
            // offset.
            item = ExtractToken(value, separator, 0, true);
        }
        if (width > 0 && trv::Length(item) > static_cast<std::size_t>(width))
            item = trv::Left(item, static_cast<std::size_t>(width));
        items.Add(item);
    }
    return width;
}

// Asks for the field's own width, so items are cut to it before parsing; the int and string lists
// pass applyWidth as 0 and are not cut.
CAutoArray<float> CFetch::GetFieldListFloat(const std::string& name, int required, int direct,
                                            const FetchTextMap* variables)
{
    FetchTextArray items;
    GetFieldList(name, items, "", required, 1, -1, direct, variables);
    CAutoArray<float> values(items.GetSize());
    for (int index = 0; index < items.GetSize(); ++index)
        values[index] = static_cast<float>(trv::ParseDouble(items[index]));
    return values;
}

CAutoArray<int> CFetch::GetFieldListInt(const std::string& name, int required, int direct,
                                        const FetchTextMap* variables)
{
    FetchTextArray items;
    GetFieldList(name, items, "", required, 0, -1, direct, variables);
    CAutoArray<int> values(items.GetSize());
    // An empty item becomes kEmptyListItem, so callers can tell a gap in the list from a written
    // 0.
    for (int index = 0; index < items.GetSize(); ++index)
        values[index] = items[index].empty() ? kEmptyListItem : trv::ParseInt(items[index]);
    return values;
}

FetchTextArray& CFetch::GetFieldListStrings(const std::string& name, FetchTextArray& items,
                                            int required, int direct, const FetchTextMap* variables)
{
    // Cleared here because GetFieldList only appends; the reference returned is the caller's own
    // array.
    items.SetSize(0);
    GetFieldList(name, items, "", required, 0, -1, direct, variables);
    return items;
}

// ---- Requirements ------------------------------------------------------------------------

int CFetch::GetRequirements(const std::string& requirement, int type, int required, int direct,
                            const FetchTextMap* variables, FetchTextArray* list)
{
    // The type selects the result: 1 gives a boolean as 1 or 0, 2 fills list and returns 0, and
    // any other type gives an integer. kAnyRequirementValue means that no field had a value.
    m_strRequirementName = requirement;
    FetchTextArray items;
    std::string text;
    int linked = 0;
    const CFetch* formats = nullptr;
    // The REQUIREMENTS fields in order until one has a value; without them the requirement
    // is a field of its own name.
    FetchTextArray fields = m_arrRequirements;
    if ((fields.GetSize() == 0))
        fields.Add(requirement);
    // The same REQUIREMENTS fields are read for different requirement names, so texts cached for
    // another one must not be reused; clearing again after the loop keeps these reads out of later
    // ones.
    ClearFieldCache();
    for (const std::string& field : fields) {
        if (type == 2) {
            // Read as not required, because one empty field is no failure while a later one may
            // have a value; the check is made once, after the loop.
            GetFieldList(field, items, "", 0, 0, -1, direct, variables);
            if (!(items.GetSize() == 0))
                break;
            continue;
        }
        text = ReadField(FindFieldLine(field), field, linked, formats, 0, direct, variables);
        if (!text.empty())
            break;
    }
    ClearFieldCache();
    // Only one of the two can be filled: type 2 reads into items and leaves text empty, the other
    // types do the reverse.
    if (text.empty() && (items.GetSize() == 0)) {
        if (required)
            CheckRequiredField(requirement, linked);
        return kAnyRequirementValue;
    }
    switch (type) {
    case 1:
        return IsTrueText(text, formats) ? 1 : 0;
    case 2:
        if (list)
            *list = items;
        return 0;
    default:
        return trv::ParseInt(text);
    }
}

// Gives the raw text of the first field that has one, or an empty string when none has; no
// required check is made.
std::string CFetch::GetRequirementText(const std::string& requirement,
                                       const FetchTextMap* variables)
{
    m_strRequirementName = requirement;
    FetchTextArray fields = m_arrRequirements;
    if ((fields.GetSize() == 0))
        fields.Add(requirement);
    for (const std::string& field : fields) {
        int linked = 0;
        std::string text = GetField(field, linked, 0, 0, variables);
        if (!text.empty())
            return text;
    }
    return std::string();
}

// Returns 1 only for a field defined as a link with a source behind it. On 0 the output strings
// are not to be relied on, since linking and linked are passed on before the last test.
int CFetch::GetLinkedFieldTokens(const std::string& name, std::string& linking, std::string& linked,
                                 std::string& first, std::string& second)
{
    const auto found = m_mapFields.find(name);
    if (found == m_mapFields.end() || found->second.rfind("VALUE=", 0) == 0)
        return 0;
    // A copy, because the parsing below consumes the text and m_mapFields has to keep the
    // definition.
    std::string source = found->second;
    if (!ProcessINILine(source, linking, linked))
        return 0;
    if (source.empty() || source.rfind("DEFAULT=", 0) == 0)
        return 0;
    // The first two comma-separated parts are returned: "A,B,C" gives "A" and "B", and the rest is
    // ignored.
    first = ExtractToken(source, ",");
    second = ExtractToken(source, ",");
    return 1;
}
