// Display texts, values for sorting, parsing of edited texts and the computed kinds.

#include "KLV/Geodesy.h"
#include "KLV/Translate.h"
#include "KLV/Utils.h"
#include "params/VariablesKeys.h"
#include "platform/Text.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {

// Used both to write list, time window and coordinate texts and to cut edited texts apart again,
// so both directions have to change together. JoinItems also relies on its length of three
// characters.
constexpr const char* kListJoin = " - ";
constexpr const char* kExpressionJoin = " + ";
// Stands in front of the date expression in a variable's name. GetWeekNumber strips it before the
// rest is evaluated, and a name without it is evaluated whole.
constexpr const char* kWeekPrefix = "#WEEK#";
constexpr const char* kDayOfWeekPrefix = "#DAYOFWEEK#";
// Letters of the week days, Sunday first, after a blank for "no day".
constexpr const char* kDayLetters = " DLMXJVS";
// Days an added span of minutes may reach before the date is out of range.
constexpr double kMaximumSpanDays = 3615897.0;
// Dates count in days, so minutes are divided by this before being added to one. GetValueVariant
// also uses it as the weight that ranks a window's start above its end.
constexpr int kMinutesPerDay = 1440;

// Joins the items for which format returns true, using the text it leaves in piece. Each kept
// piece is followed by the separator and the last separator is cut off at the end: "a" and "b"
// first give "a - b - ", then "a - b". A piece that is kept but empty still gets its separator.
template <class Items, class Format> std::string JoinItems(const Items& items, Format format)
{
    std::string text;
    for (const auto& item : items) {
        std::string piece;
        if (!format(item, piece))
            continue;
        text += piece;
        text += kListJoin;
    }
    // The 3 is the length of kListJoin. The check matters when no item was kept: size() - 3 would
    // wrap around on an empty text and erase would throw.
    if (!text.empty())
        text.erase(text.size() - 3);
    return text;
}

// A default-constructed date stands for "no date". FormatValue shows it as an empty text, and
// ParseValueText stores it when the text is empty.
bool IsZeroDate(const trv::OleDate& date)
{
    return date == trv::OleDate();
}

// Cuts the text at each separator into pieces.
CSmartStringArray SplitPieces(std::string text, const char* separator)
{
    CSmartStringArray pieces;
    // The loop ends because ExtractToken takes the token off the text it is given. The text was
    // passed by value, so the caller's copy keeps its content.
    while (!text.empty())
        pieces.Add(ExtractToken(text, separator));
    return pieces;
}

// The text after a leading prefix, or all of it.
std::string AfterPrefix(const std::string& text, const std::string& prefix)
{
    // compare also works for a text shorter than the prefix; it then reports a difference and the
    // text is returned unchanged.
    if (text.compare(0, prefix.size(), prefix) == 0)
        return text.substr(prefix.size());
    return text;
}

} // namespace

// Works in two stages: computed kinds are evaluated from the expression in the variable's name,
// the others are read from the entity through the member and formatted by kind. numeric is set to
// 1 for kinds shown as a number or a time and stays 0 for the rest, including for an unknown index
// or missing storage.
std::string CVariablesKeys::FormatValue(int index, const TEntityRef& entity, int& numeric) const
{
    numeric = 0;
    const TVarKeyStruct* variable = GetVariable(index);
    if (!variable)
        return {};
    const TVarKeyStruct& v = *variable;
    // These kinds must return before the storage lookup below, which gives an empty text for a
    // variable without a member.
    switch (v.kind) {
    case VAR_FLOAT_SUM:
        numeric = 1;
        return m_numberFormat1.FormatWithLeadingZero(SumFloatExpression(v, entity));
    case VAR_FLOAT_SUM_ALT_FORMAT:
        numeric = 1;
        return m_numberFormat2.FormatWithLeadingZero(SumFloatExpression(v, entity));
    case VAR_DATE_EXPRESSION: {
        const trv::OleDate date = EvaluateDateExpression(v.name, entity);
        return IsZeroDate(date) ? std::string() : date.Format(m_strDateFormat);
    }
    case VAR_WEEK_NUMBER:
        return trv::FormatC("%2d", GetWeekNumber(v, entity));
    case VAR_DAY_OF_WEEK: {
        const int day = GetDayOfWeek(v, entity);
        // Position 0 is the blank, so a negative day shows as a space and anything above 7 is held
        // at the last letter. Day 1 gives "D" and day 7 gives "S".
        const int position = day < 0 ? 0 : std::min(day, 7);
        return std::string(1, kDayLetters[position]);
    }
    default:
        break;
    }
    const void* storage = v.member ? v.member->LocateRead(entity) : nullptr;
    if (!storage)
        return {};
    // The cast sits in a lambda so that the storage is read as an integer just in the cases whose
    // kind holds one; other kinds point to floats, strings or arrays.
    const auto asInt = [storage] { return *static_cast<const int32_t*>(storage); };
    switch (v.kind) {
    case VAR_BOOL:
        return Translate(asInt() != 0 ? "Yes" : "No");
    case VAR_INT:
        numeric = 1;
        return trv::FormatC("%d", asInt());
    case VAR_FLOAT:
        numeric = 1;
        return m_numberFormat1.FormatWithLeadingZero(*static_cast<const float*>(storage));
    case VAR_DOUBLE:
        numeric = 1;
        return m_numberFormat1.FormatWithLeadingZero(*static_cast<const double*>(storage));
    case VAR_STRING:
        return *static_cast<const std::string*>(storage);
    case VAR_DATE: {
        const auto& date = *static_cast<const trv::OleDate*>(storage);
        return IsZeroDate(date) ? std::string() : date.Format(m_strDateFormat);
    }
    case VAR_DURATION:
    case VAR_INT_AS_MINUTES:
        numeric = 1;
        return MinutesToTimeText(asInt(), m_strMinutesFormat);
    case VAR_TIMETABLE:
    case VAR_TIMEWINDOW:
        // A window variable without exactly two item names counts as having no value.
        // GetValueVariant and ParseValueText make the same check, so the three must stay in step.
        if (v.itemNames.GetSize() != 2)
            return {};
        return v.member->WindowsText(storage, m_strMinutesFormat, kListJoin);
    case VAR_REQUIREMENTS: {
        const CVariableDefinitionList* list = GetDefinitionList(v.kind);
        if (!list)
            return {};
        return list->GetValueText(*static_cast<const TRequirementValues*>(storage),
                                  list->FindByName(v.captionKey));
    }
    case VAR_ORDER_INFO:
    case VAR_RESOURCE_INFO:
    case VAR_ORDER_LINE_INFO: {
        const CVariableDefinitionList* list = GetDefinitionList(v.kind);
        const auto& texts = *static_cast<const CSmartStringArray*>(storage);
        const int definition = list ? list->FindByName(v.captionKey) : -1;
        // The position comes from the definition list but indexes the entity's own texts, which
        // may be fewer. With three texts, definition 3 gives an empty text, as does a name that
        // isn't found.
        return definition >= 0 && definition < texts.GetSize() ? texts[definition] : std::string();
    }
    case VAR_ENUM: {
        // Names are counted from the variable's minimum, not from zero: with a minimum of 1, a
        // stored 2 shows itemNames[1]. ParseValueText does the reverse.
        const int position = asInt() - v.minimum;
        return position >= 0 && position < v.itemNames.GetSize() ? v.itemNames[position]
                                                                 : std::string();
    }
    case VAR_DOUBLE_NO_COORDINATE: {
        numeric = 1;
        const double value = *static_cast<const double*>(storage);
        // The marker for "not located" shows as an empty text, and ParseValueText turns an empty
        // text back into the marker. numeric stays 1 even then.
        return value == kNotLocatedCoordinate ? std::string()
                                              : m_numberFormat1.FormatWithLeadingZero(value);
    }
    case VAR_FLOAT_ALT_FORMAT:
        numeric = 1;
        return m_numberFormat2.FormatWithLeadingZero(*static_cast<const float*>(storage));
    case VAR_TIME_OF_DAY:
        numeric = 1;
        return FormatTimeOfDay(asInt(), m_strTimeOfDayFormat);
    case VAR_FLOAT_LIST:
        return JoinItems(*static_cast<const CSmartFloatArray*>(storage),
                         [this](float value, std::string& piece) {
                             piece = m_numberFormat1.FormatWithLeadingZero(value);
                             return true;
                         });
    case VAR_STRING_LIST:
        return JoinItems(*static_cast<const CSmartStringArray*>(storage),
                         [](const std::string& value, std::string& piece) {
                             piece = value;
                             return true;
                         });
    case VAR_WORD_LIST:
        return JoinItems(*static_cast<const CSmartWordArray*>(storage),
                         [this](unsigned short value, std::string& piece) {
                             // Zero entries are left out together with their separator, so 3, 0, 5
                             // shows two items and the text doesn't tell where the zero stood.
                             if (value == 0)
                                 return false;
                             piece = m_numberFormat1.FormatWithLeadingZero(value);
                             return true;
                         });
    case VAR_COORDINATES: {
        const auto& block = *static_cast<const TGeoCoordinate*>(storage);
        if (block.longitude == kNotLocatedCoordinate || block.latitude == kNotLocatedCoordinate)
            return {};
        std::string text;
        FormatCoordinateText(block, text, kListJoin);
        return text;
    }
    default:
        return {};
    }
}

// Follows the same two stages as FormatValue but returns the raw value, so that numbers and dates
// compare by size rather than by their text. Lists, coordinates, unknown variables and missing
// storage give an empty value.
TVariableValue CVariablesKeys::GetValueVariant(int index, const TEntityRef& entity) const
{
    const TVarKeyStruct* variable = GetVariable(index);
    if (!variable)
        return {};
    const TVarKeyStruct& v = *variable;
    switch (v.kind) {
    case VAR_FLOAT_SUM:
    case VAR_FLOAT_SUM_ALT_FORMAT:
        return SumFloatExpression(v, entity);
    case VAR_DATE_EXPRESSION:
        // The date is handed over as its plain day number, as for VAR_DATE below, so both kinds
        // compare alike.
        return EvaluateDateExpression(v.name, entity).GetValue();
    case VAR_WEEK_NUMBER:
        return int32_t{GetWeekNumber(v, entity)};
    case VAR_DAY_OF_WEEK:
        return int32_t{GetDayOfWeek(v, entity)};
    default:
        break;
    }
    const void* storage = v.member ? v.member->LocateRead(entity) : nullptr;
    if (!storage)
        return {};
    switch (v.kind) {
    case VAR_BOOL:
    case VAR_INT:
    case VAR_DURATION:
    case VAR_INT_AS_MINUTES:
    case VAR_ENUM:
    case VAR_TIME_OF_DAY:
        return *static_cast<const int32_t*>(storage);
    case VAR_FLOAT:
    case VAR_FLOAT_ALT_FORMAT:
        return *static_cast<const float*>(storage);
    case VAR_STRING:
        return *static_cast<const std::string*>(storage);
    case VAR_DOUBLE:
    case VAR_DOUBLE_NO_COORDINATE:
        return *static_cast<const double*>(storage);
    case VAR_DATE:
        return static_cast<const trv::OleDate*>(storage)->GetValue();
    case VAR_TIMETABLE:
    case VAR_TIMEWINDOW: {
        const int count = v.member->GetWindowCount(storage);
        if (v.itemNames.GetSize() != 2 || count == 0)
            return {};
        int32_t start = 0;
        int32_t end = 0;
        int32_t unused = 0;
        // Takes the start of the first window and the end of the last; the other bound of each
        // goes to unused. The start weighs most in the result and the end separates equal starts:
        // 480 and 1020 give 480 * 1440 + 1020 = 692220.
        v.member->GetWindow(storage, 0, start, unused);
        v.member->GetWindow(storage, count - 1, unused, end);
        // As a double: an unset start times 1440 does not fit 32 bits.
        return static_cast<double>(start) * kMinutesPerDay + end;
    }
    case VAR_REQUIREMENTS: {
        const CVariableDefinitionList* list = GetDefinitionList(v.kind);
        if (!list)
            return {};
        return int32_t{list->GetIntegerValue(*static_cast<const TRequirementValues*>(storage),
                                             list->FindByName(v.captionKey))};
    }
    case VAR_ORDER_INFO:
    case VAR_RESOURCE_INFO:
    case VAR_ORDER_LINE_INFO: {
        // These kinds have no number of their own here, so they are compared by their display
        // text; the numeric flag is dropped.
        int numeric = 0;
        return FormatValue(index, entity, numeric);
    }
    default:
        return {};
    }
}

// Converts in the direction that text decides: a filled text is parsed into number, an empty one
// is filled from number. No entity is read or written. An unknown index leaves both arguments as
// they are, and a kind without a case clears the text.
void CVariablesKeys::ConvertValueText(int index, float& number, std::string& text,
                                      int kindOverride) const
{
    const TVarKeyStruct* variable = GetVariable(index);
    if (!variable)
        return;
    // The override takes effect just for plain integers, letting a caller treat one as, say, a
    // duration; 0 means no override.
    const int kind =
        (kindOverride != 0 && variable->kind == VAR_INT) ? kindOverride : variable->kind;
    const bool parse = !text.empty();
    // The parsers get this copy, so the caller's text stays as it was whatever they do to their
    // argument.
    std::string scratch = text;
    switch (kind) {
    case VAR_INT:
    case VAR_FLOAT:
    case VAR_DOUBLE:
        if (parse)
            number = static_cast<float>(m_numberFormat1.ParseValue(scratch));
        else
            text = m_numberFormat1.FormatWithLeadingZero(number);
        break;
    case VAR_FLOAT_ALT_FORMAT:
        if (parse)
            number = static_cast<float>(m_numberFormat2.ParseValue(scratch));
        else
            text = m_numberFormat2.FormatWithLeadingZero(number);
        break;
    case VAR_DURATION:
    case VAR_INT_AS_MINUTES:
        if (parse) {
            number = static_cast<float>(TimeTextToMinutes(text));
        } else {
            // Converting a float outside the int range is undefined, so such a number becomes
            // kUnsetTime. The upper test is a strict "less than" because the largest int32,
            // 2147483647, rounds up to 2147483648 as a float. NaN fails both comparisons and is
            // caught too.
            const bool fits = number >= static_cast<float>(std::numeric_limits<int32_t>::min()) &&
                              number < static_cast<float>(std::numeric_limits<int32_t>::max());
            text =
                MinutesToTimeText(fits ? static_cast<int>(number) : kUnsetTime, m_strMinutesFormat);
        }
        break;
    case VAR_TIME_OF_DAY:
        if (parse)
            number = static_cast<float>(TimeTextToMinutes(text));
        else
            text = FormatTimeOfDay(static_cast<int>(number), m_strTimeOfDayFormat);
        break;
    default:
        text.clear();
        break;
    }
}

// Writes an edited text into the entity, through Locate rather than the LocateRead used for
// display. Kinds without a case, such as VAR_TIMETABLE or the computed ones, leave the entity
// unchanged.
void CVariablesKeys::ParseValueText(int index, std::string& text, const TEntityRef& entity) const
{
    const TVarKeyStruct* variable = GetVariable(index);
    if (!variable)
        return;
    const TVarKeyStruct& v = *variable;
    void* storage = v.member ? v.member->Locate(entity) : nullptr;
    if (!storage)
        return;
    auto& asInt = *static_cast<int32_t*>(storage);
    switch (v.kind) {
    case VAR_BOOL:
        // Compares with the same translated word that FormatValue shows. Any other text, the empty
        // one included, stores 0.
        asInt = text == Translate("Yes") ? 1 : 0;
        break;
    case VAR_INT:
        // atoi gives 0 for a text that doesn't start with a number, and that 0 is then clamped
        // like any other input.
        asInt = ClampToBounds(std::atoi(text.c_str()), v.minimum, v.maximum);
        break;
    case VAR_FLOAT: {
        std::string scratch = text;
        *static_cast<float*>(storage) = static_cast<float>(m_numberFormat1.ParseValue(scratch));
        break;
    }
    case VAR_STRING:
        // For strings, maximum is a length limit and zero or less means no limit. The cut is made
        // in text itself, so the caller sees the shortened version as well.
        if (v.maximum > 0)
            text = trv::Left(text, static_cast<std::size_t>(v.maximum));
        *static_cast<std::string*>(storage) = text;
        break;
    case VAR_DOUBLE:
        *static_cast<double*>(storage) = trv::ParseDouble(text);
        break;
    case VAR_DATE: {
        auto& date = *static_cast<trv::OleDate*>(storage);
        if (text.empty()) {
            date = trv::OleDate();
            break;
        }
        const trv::OleDate parsed = trv::OleDate::ParseDayFirst(text);
        // Rebuilding the date from year, month and day drops any time of day that was typed. A
        // text that can't be parsed stores the invalid date, which differs from the zero date
        // stored for an empty text.
        date = parsed.IsValid() ? trv::OleDate(parsed.GetYear(), parsed.GetMonth(), parsed.GetDay())
                                : parsed;
        break;
    }
    case VAR_DURATION:
    case VAR_INT_AS_MINUTES:
        asInt = ClampToBounds(TimeTextToMinutes(text), v.minimum, v.maximum);
        break;
    case VAR_TIMEWINDOW: {
        if (v.itemNames.GetSize() != 2)
            break;
        if (text.empty()) {
            v.member->ResetWindows(storage);
            break;
        }
        std::string rest = text;
        // ExtractToken takes the start off rest, and what remains is read as the end. The start is
        // limited by maximum and the end by secondMaximum.
        const std::string first = ExtractToken(rest, kListJoin);
        int start = ClampToBounds(TimeTextToMinutes(first), v.minimum, v.maximum);
        int end = ClampToBounds(TimeTextToMinutes(rest), v.minimum, v.secondMaximum);
        // A bound of -1 means there is no limit to fall back on, so the window is left as typed.
        // Otherwise, with bounds 0 and 1440, a window of 0 to 0 becomes 0 to 1440, and a reversed
        // one such as 600 to 480 is also replaced by the full range.
        if (v.minimum != -1 && v.secondMaximum != -1) {
            if (start == v.minimum && end == v.minimum)
                end = v.secondMaximum;
            else if (start > end) {
                start = v.minimum;
                end = v.secondMaximum;
            }
        }
        v.member->AddWindow(storage, start, end);
        break;
    }
    case VAR_ENUM: {
        const int position = v.itemNames.FindFrom(0, text);
        // A text that matches no name keeps the stored value instead of resetting it.
        if (position >= 0)
            asInt = v.minimum + position;
        break;
    }
    case VAR_DOUBLE_NO_COORDINATE:
        *static_cast<double*>(storage) =
            text.empty() ? kNotLocatedCoordinate : trv::ParseDouble(text);
        break;
    case VAR_FLOAT_ALT_FORMAT: {
        std::string scratch = text;
        *static_cast<float*>(storage) = static_cast<float>(m_numberFormat2.ParseValue(scratch));
        break;
    }
    case VAR_FLOAT_LIST: {
        auto& values = *static_cast<CSmartFloatArray*>(storage);
        // The typed list replaces the stored one, so an empty text leaves an empty list. The
        // string and word lists below work the same way.
        values.SetSize(0);
        for (std::string& piece : SplitPieces(text, kListJoin))
            values.Add(static_cast<float>(m_numberFormat1.ParseValue(piece)));
        break;
    }
    case VAR_STRING_LIST: {
        auto& values = *static_cast<CSmartStringArray*>(storage);
        values.SetSize(0);
        values.Append(SplitPieces(text, kListJoin));
        break;
    }
    case VAR_WORD_LIST: {
        auto& values = *static_cast<CSmartWordArray*>(storage);
        values.SetSize(0);
        for (std::string& piece : SplitPieces(text, kListJoin))
            values.Add(
                static_cast<unsigned short>(static_cast<int>(m_numberFormat1.ParseValue(piece))));
        break;
    }
    case VAR_COORDINATES: {
        // Starts from a fresh block and overwrites the stored one whole, so nothing from the
        // previous position survives the edit.
        TGeoCoordinate block;
        block.form = 1;
        if (!text.empty())
            ParseCoordinateText(block, text, kListJoin);
        block.kind = 2; // not looked up in the locations table yet
        *static_cast<TGeoCoordinate*>(storage) = block;
        break;
    }
    default:
        break;
    }
}

// Reads terms joined by " + " from left to right. The first term that yields a date becomes the
// base, and later terms stored as int32 are added to it as minutes. Order matters: a span placed
// before the base is skipped, and so is a second date. Without a base the result is the default
// date.
trv::OleDate CVariablesKeys::EvaluateDateExpression(const std::string& expression,
                                                    const TEntityRef& entity) const
{
    trv::OleDate result;
    bool matched = false;
    std::string rest = expression;
    while (!rest.empty()) {
        const std::string term = ExtractToken(rest, kExpressionJoin);
        // The reference token can serve just as the base date. The check for an empty token keeps
        // an unset one from matching an empty term.
        if (!matched && !m_strReferenceToken.empty() && term == m_strReferenceToken &&
            GetSize() > 0) {
            result = m_referenceDate;
            matched = true;
            continue;
        }
        const TVarKeyStruct* variable = FindByKeyName(term);
        if (!variable || !variable->member)
            continue;
        const void* storage = variable->member->LocateRead(entity);
        if (!storage)
            continue;
        // The storage is an untyped pointer, so the member's type must be compared before each
        // cast below. Terms of another type are passed over and the rest is still evaluated.
        const std::type_info& type = variable->member->StorageType();
        if (!matched) {
            if (type != typeid(trv::OleDate))
                continue;
            result = *static_cast<const trv::OleDate*>(storage);
            matched = true;
            continue;
        }
        if (type != typeid(int32_t))
            continue;
        const int minutes = *static_cast<const int32_t*>(storage);
        // The division is done in double to keep the part of a day: 90 minutes are 0.0625 days.
        const double days = minutes / static_cast<double>(kMinutesPerDay);
        if (days > kMaximumSpanDays || days < -kMaximumSpanDays)
            return trv::OleDate::Invalid();
        result = result + days;
    }
    return result;
}

// Counts weeks from Monday, with 1 January in week 1; this isn't the ISO numbering. In 2021, 1
// January was a Friday, day 6 with Sunday as 1: 3 January gives (6 - 3 + 3) / 7 + 1 = 1, and
// Monday 4 January gives (6 - 3 + 4) / 7 + 1 = 2.
int CVariablesKeys::GetWeekNumber(const TVarKeyStruct& variable, const TEntityRef& entity) const
{
    const trv::OleDate date =
        EvaluateDateExpression(AfterPrefix(variable.name, kWeekPrefix), entity);
    const int year = date.GetYear();
    const int firstDayOfWeek = trv::OleDate(year, 1, 1).GetDayOfWeek();
    const int dayOfYear = date.IsValid() ? date.GetDayOfYear() : -1;
    return (firstDayOfWeek - 3 + dayOfYear) / 7 + 1;
}

// Returns the day as the date class counts it. FormatValue limits it to the range of kDayLetters,
// while GetValueVariant passes it on unchanged.
int CVariablesKeys::GetDayOfWeek(const TVarKeyStruct& variable, const TEntityRef& entity) const
{
    return EvaluateDateExpression(AfterPrefix(variable.name, kDayOfWeekPrefix), entity)
        .GetDayOfWeek();
}

// The variable's name is itself the expression: key names joined by " + ", with no prefix to
// strip. Terms that are unknown, lack a member or storage, or aren't stored as float add nothing,
// so an expression without a usable term gives 0.
float CVariablesKeys::SumFloatExpression(const TVarKeyStruct& variable,
                                         const TEntityRef& entity) const
{
    float sum = 0.0f;
    std::string rest = variable.name;
    while (!rest.empty()) {
        const TVarKeyStruct* term = FindByKeyName(ExtractToken(rest, kExpressionJoin));
        // The type check must come before the cast below; integer and double variables are left
        // out of the sum rather than converted.
        if (!term || !term->member || term->member->StorageType() != typeid(float))
            continue;
        if (const void* storage = term->member->LocateRead(entity))
            sum += *static_cast<const float*>(storage);
    }
    return sum;
}
