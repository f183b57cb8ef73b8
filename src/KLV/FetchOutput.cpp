// Output values: what the typed writers hand to SetField becomes the current output record:
// kept under the field name (for computed lines and the write condition), computed by the
// field's line, and stored at the field's place for WriteRecord.

#include "KLV/Fetch.h"
#include "KLV/TextScan.h"
#include "KLV/Trace.h"
#include "KLV/Utils.h"
#include "platform/Text.h"

#include <algorithm>
#include <cstdint>

namespace {

// Lines whose value is the value set: places, links and lines that name no function.
bool KeepsSetValue(int kind)
{
    return kind == LINE_POSITION || kind == LINE_LINKED || kind == LINE_PLAIN ||
           kind == LINE_UNDEFINED || kind == LINE_UNUSED_6;
}

constexpr std::string_view kListStart = "LIST(";

// Stores the flag of a place, growing the flags to it; places come in order as a rule.
[[gnu::always_inline]] inline void SetAt(std::vector<char>& flags, std::size_t index, char flag)
{
    if (index < flags.size()) {
        flags[index] = flag;
        return;
    }
    if (flags.size() < index)
        flags.resize(index, 0);
    flags.push_back(flag);
}

// Trimmed from a value's ends when its record is written (trv::Trim): a verbatim value has none.
bool EndsTrimmed(const std::string& text)
{
    constexpr std::uint64_t kTrimmed = 1ull << ' ' | 1ull << '\t' | 1ull << '\r' | 1ull << '\n';
    const auto trimmed = [](char character) {
        const auto code = static_cast<unsigned char>(character);
        return code <= ' ' && (kTrimmed >> code & 1) != 0;
    };
    return !text.empty() && (trimmed(text.front()) || trimmed(text.back()));
}
constexpr std::string_view kSameLineMarker = "#LIST#";

// A fixed-width line keeps the width and pad character of the field just stored at the place.
void KeepFixedWidth(CFetch& fetch, std::size_t index)
{
    if (!fetch.m_strSeparator.empty())
        return;
    if (fetch.m_arrOutWidths.size() <= index) {
        fetch.m_arrOutWidths.resize(index + 1, 0);
        fetch.m_arrOutPadChars.resize(index + 1, ' ');
    }
    fetch.m_arrOutWidths[index] = fetch.m_nLength;
    fetch.m_arrOutPadChars[index] = fetch.m_chPad;
}

} // namespace

// ---- The set values ----------------------------------------------------------------------

std::pair<int, unsigned>* CFetch::SetEntry(const std::string& name, FetchFieldLine* line)
{
    std::pair<int, unsigned>* entry = line ? line->setEntry : nullptr;
    if (!entry) {
        // Entries are never erased: the line may keep the address of its own.
        entry = &m_mapSetIndex.try_emplace(name, 0, 0u).first->second;
        if (line)
            line->setEntry = entry;
    }
    return entry;
}

int CFetch::SetSlot(const std::string& name, FetchFieldLine* line)
{
    std::pair<int, unsigned>* entry = SetEntry(name, line);
    if (entry->second == m_nSetStamp) {
        if (entry->first < 0)
            DetachPlace(static_cast<std::size_t>(-entry->first - 1));
        return entry->first;
    }
    const int slot = static_cast<int>(m_arrSetValues.size());
    m_arrSetValues.emplace_back();
    *entry = {slot, m_nSetStamp};
    return slot;
}

void CFetch::DetachKeptValue(std::size_t index)
{
    std::pair<int, unsigned>* entry = m_arrOutSetEntries[index];
    m_arrOutSetEntries[index] = nullptr;
    if (entry->second != m_nSetStamp || entry->first != -static_cast<int>(index) - 1)
        return;
    // The place is about to change: the field keeps the value it was set to in a slot of its own.
    const int slot = static_cast<int>(m_arrSetValues.size());
    m_arrSetValues.emplace_back() = m_arrOutValues[index];
    entry->first = slot;
}

const std::string* CFetch::FindSetValue(const std::string& name) const
{
    const auto entry = m_mapSetIndex.find(name);
    if (entry == m_mapSetIndex.end() || entry->second.second != m_nSetStamp)
        return nullptr;
    const int slot = entry->second.first;
    if (slot < 0)
        return &m_arrOutValues[static_cast<std::size_t>(-slot - 1)];
    return &m_arrSetValues[static_cast<std::size_t>(slot)];
}

void CFetch::EnsureWriteIfParsed()
{
    if (m_bWriteIfParsed && m_strParsedWriteIf == m_strWriteIf)
        return;
    m_bWriteIfParsed = 1;
    m_strParsedWriteIf = m_strWriteIf;
    if (!m_writeIfFilter.Parse(m_strWriteIf, GetFilterSettings(false), FetchFilterUse::WriteIf))
        m_strLastError =
            ReportInvalidFilter(m_strName, "WRITE_IF", m_strWriteIf, m_writeIfFilter.GetError());
}

// ---- Resolved fields ---------------------------------------------------------------------

FetchOutputField CFetch::ResolveOutputField(const std::string& name)
{
    const auto [entry, added] =
        m_mapOutputFields.try_emplace(name, static_cast<int>(m_arrOutputFields.size()));
    if (added)
        m_arrOutputFields.push_back({name, -1, 0, false});
    return {entry->second};
}

const std::string& CFetch::OutputFieldName(const FetchFieldRef& field) const
{
    static const std::string kNone;
    if (!field.IsResolved())
        return field.Name();
    const std::size_t index = static_cast<std::size_t>(field.Index());
    return index < m_arrOutputFields.size() ? m_arrOutputFields[index].name : kNone;
}

FetchFieldLine* CFetch::OutputFieldLine(const FetchFieldRef& field)
{
    if (m_nKind == FETCH_KIND_LIST)
        return nullptr;
    if (!field.IsResolved()) {
        EnsureWriteLinesClassified();
        return LookupFieldLine(field.Name());
    }
    const std::size_t index = static_cast<std::size_t>(field.Index());
    return index < m_arrOutputFields.size() ? ResolvedFieldLine(m_arrOutputFields[index]) : nullptr;
}

FetchFieldLine* CFetch::ResolvedFieldLine(OutputFieldEntry& entry)
{
    EnsureWriteLinesClassified();
    if (entry.classifyStamp != m_nClassifyStamp) {
        // Classified again since (Init, another definition): the lines were rebuilt.
        const auto found = m_mapFieldLineIndex.find(entry.name);
        entry.line = found == m_mapFieldLineIndex.end() ? -1 : found->second;
        entry.classifyStamp = m_nClassifyStamp;
        entry.plain = entry.line >= 0 && m_nKind != FETCH_KIND_LIST &&
                      IsPlainTextPlace(m_arrFieldLines[static_cast<std::size_t>(entry.line)]);
    }
    return entry.line < 0 ? nullptr : &m_arrFieldLines[static_cast<std::size_t>(entry.line)];
}

int CFetch::SetFieldOnRef(const FetchFieldRef& field, const std::string& value, int append,
                          const TFetchColumnType* columnType, int storeOnly)
{
    if (!field.IsResolved())
        return SetField(field.Name(), value, append, columnType, storeOnly);
    if (static_cast<std::size_t>(field.Index()) >= m_arrOutputFields.size())
        return 0; // not a handle of this definition
    FetchFieldLine* line = storeOnly ? nullptr : OutputFieldLine(field);
    return SetFieldOnLine(line, OutputFieldName(field), value, append, columnType, storeOnly);
}

// ---- SetField ----------------------------------------------------------------------------

int CFetch::SetField(const std::string& name, const std::string& value, int append,
                     const TFetchColumnType* columnType, int storeOnly)
{
    FetchFieldLine* line = nullptr;
    if (m_nKind != FETCH_KIND_LIST && !storeOnly) {
        EnsureWriteLinesClassified();
        line = LookupFieldLine(name);
    }
    return SetFieldOnLine(line, name, value, append, columnType, storeOnly);
}

int CFetch::SetFieldOnLine(FetchFieldLine* line, const std::string& name, const std::string& value,
                           int append, const TFetchColumnType* columnType, int storeOnly)
{
    if (m_nKind == FETCH_KIND_LIST) {
        int any = 0;
        for (auto& child : m_arrChildren)
            any |= child->SetField(name, value, append, columnType, storeOnly) ? 1 : 0;
        return any;
    }
    // The caller's text may live in the slots this call grows: then it is copied first.
    std::string computedText;
    const std::string* current = &value;
    if (m_arrSetValues.Holds(value) || m_arrOutValues.Holds(value) ||
        m_arrOutColumns.Holds(value)) {
        computedText = value;
        current = &computedText;
    }
    const int slot = SetSlot(name, line);
    m_arrSetValues[static_cast<std::size_t>(slot)] = *current;
    if (storeOnly)
        return 1;
    const std::string& text = *current;
    if (line && StorePlainTextValue(*line, name, text, append, columnType))
        return 0;

    if (!line && !m_bSameFieldName) {
        // Not written anywhere, but the write condition may test it.
        ResolveWriteIf(name, text);
        return 0;
    }
    if (line && line->expression.starts_with('+')) {
        std::string sumLine = line->expression;
        if (SplitSumField(sumLine, name, text, append, columnType))
            return 1;
    }

    const int kind = line ? line->kind : LINE_UNDEFINED;
    if (line && (!KeepsSetValue(kind) || !line->ok)) {
        // A function reads the values set so far, not those cached before they were set.
        ClearFieldCache();
        std::string argument;
        int needsSource = 0;
        int computed = 0;
        computedText = EvaluateLine(name, argument, needsSource, computed, 0, nullptr);
        current = &computedText;
        m_arrSetValues[static_cast<std::size_t>(slot)] = *current;
    }
    // Text values of a text target with a qualifier are qualified when the line is written.
    const bool isText = IsTextTargetKind(m_nKind) && !m_strStringDelimiter.empty() && columnType &&
                        columnType->nKind == FETCH_VALUE_TEXT;
    if (line && !KeepsSetValue(kind) && kind != LINE_VALUE)
        return 0; // a computed value has no place: it stays under its name

    std::string ownSource;
    std::string linking;
    std::string linked;
    const std::string* source = &ownSource;
    if (line && line->placeParsed) {
        if (!line->placeOk)
            return 0;
        m_nPosition = line->place.position;
        m_nLength = line->place.length;
        m_nListWidth = line->place.listWidth;
        m_chPad = line->place.pad;
        m_strColumn = line->place.column;
        source = &line->rest;
    } else {
        // SAMEFIELDNAME: a field without a line is the column of its own name.
        ownSource = line ? line->expression : name;
        if (!ProcessINILine(ownSource, linking, linked))
            return 0;
    }
    if (!source->empty() && !source->starts_with("DEFAULT=")) {
        // Values of linked definitions are stored by the linked definitions themselves
        // (FetchLinksWrite.cpp), which consume the tail.
        std::string tail = *source;
        int written = 0;
        SaveLinkedField(name, *current, tail, linking, linked, append, columnType, written);
        return written;
    }
    const std::size_t columnsBefore = m_arrSetTypes.size();
    StoreOutputValue(name, *current, append, columnType, isText);
    return m_arrSetTypes.size() > columnsBefore ? 1 : 0;
}

void CFetch::StoreOutputValue(const std::string& name, const std::string& text, int append,
                              const TFetchColumnType* columnType, bool isText)
{
    std::string listValue;
    const bool sameLineList = text.starts_with(kListStart) && m_arrListsInSameLine.Find(name) >= 0;
    if (sameLineList) {
        // A list written on one line: its items side by side, between markers.
        std::string& value = listValue;
        value = text.substr(5, text.size() > 5 ? text.size() - 6 : 0);
        if (m_nListWidth > 0 && !value.empty()) {
            CSmartStringArray items;
            SplitString(value, items, m_strListSeparator, false);
            value.clear();
            for (const std::string& item : items)
                value += trv::PadLeft(item, static_cast<std::size_t>(m_nListWidth));
        }
        value.insert(0, kSameLineMarker);
        value.append(kSameLineMarker);
    }
    const std::string& value = sameLineList ? listValue : text;
    ResolveWriteIf(name, value);

    int place = -1;
    if (m_nKind == FETCH_KIND_DATABASE) {
        if (m_strColumn.starts_with("VALUE="))
            return;
        const auto column = std::find(m_arrOutColumns.begin(), m_arrOutColumns.end(), m_strColumn);
        place = static_cast<int>(column - m_arrOutColumns.begin());
        if (column == m_arrOutColumns.end()) {
            m_arrOutColumns.push_back(m_strColumn);
            m_arrSetTypes.resize(m_arrOutColumns.size());
            if (columnType)
                m_arrSetTypes.back() = *columnType;
        }
    } else if (m_nKind == FETCH_KIND_INI) {
        place = m_nPosition;
    } else {
        place = m_nPosition - 1;
        if (place >= 0) {
            if (m_arrOutColumns.size() <= static_cast<std::size_t>(place))
                m_arrOutColumns.resize(static_cast<std::size_t>(place) + 1);
            if (m_arrOutColumns[static_cast<std::size_t>(place)] != name)
                m_arrOutColumns[static_cast<std::size_t>(place)] = name;
        }
    }
    if (place < 0)
        return;
    StoreLineValue(place, value, append);

    if (!IsTextTargetKind(m_nKind))
        return;
    const std::size_t index = static_cast<std::size_t>(place);
    SetAt(m_arrOutIsText, index, static_cast<char>(isText ? 1 : 0));
    KeepFixedWidth(*this, index);
}

bool CFetch::IsPlainTextPlace(const FetchFieldLine& line) const
{
    return IsTextTargetKind(m_nKind) && line.placeParsed && line.placeOk && line.ok &&
           line.kind == LINE_POSITION && line.rest.empty() && !line.expression.starts_with('+');
}

// The resolved place becomes the current one, as the value's later steps read it.
[[gnu::always_inline]] inline void CFetch::AdoptPlace(const FetchFieldPlace& place)
{
    m_nPosition = place.position;
    m_nLength = place.length;
    m_nListWidth = place.listWidth;
    m_chPad = place.pad;
    if (m_strColumn != place.column)
        m_strColumn = place.column;
}

// Inlined into its callers: it runs once for every value an export sets.
[[gnu::always_inline]] inline void CFetch::StorePlainPlace(const FetchFieldPlace& place,
                                                           const std::string& name,
                                                           const std::string& text, int append,
                                                           bool isText, bool verbatim)
{
    AdoptPlace(place);
    ResolveWriteIf(name, text);
    if (m_nPosition < 1)
        return;
    const std::size_t index = static_cast<std::size_t>(m_nPosition - 1);
    DetachPlace(index);
    // Places set in order find their names from the record before still in their slots.
    if (m_arrOutColumns.size() != index || !m_arrOutColumns.ReuseNext(name)) {
        if (m_arrOutColumns.size() <= index)
            m_arrOutColumns.resize(index + 1);
        if (m_arrOutColumns[index] != name)
            m_arrOutColumns[index] = name;
    }
    if (!append && index == m_arrOutValues.size())
        m_arrOutValues.AssignNext(text);
    else if (append || index > m_arrOutValues.size())
        StoreLineValue(static_cast<int>(index), text, append);
    else
        m_arrOutValues[index] = text;
    SetAt(m_arrOutIsText, index, static_cast<char>(isText ? 1 : 0));
    SetAt(m_arrOutVerbatim, index, static_cast<char>(verbatim && !append ? 1 : 0));
    KeepFixedWidth(*this, index);
}

bool CFetch::SetResolvedPlainText(int field, const std::string& text)
{
    const std::size_t index = static_cast<std::size_t>(field);
    if (index >= m_arrOutputFields.size())
        return false;
    OutputFieldEntry& entry = m_arrOutputFields[index];
    EnsureWriteLinesClassified();
    FetchFieldLine* line = entry.classifyStamp == m_nClassifyStamp && entry.line >= 0
                               ? &m_arrFieldLines[static_cast<std::size_t>(entry.line)]
                               : ResolvedFieldLine(entry);
    if (!entry.plain)
        return false;
    // Texts SetFieldString would change, or that live in the slots stored into, take the
    // general path.
    const int maxChars = LineMaxChars(*line);
    const bool qualified = !m_strStringDelimiter.empty();
    // One look at the text tells both whether it stays as it is and whether it needs care in a
    // separated line (the qualifier is '"' when none is set).
    const bool separated = m_strSeparator.size() == 1 && !qualified;
    const bool special = separated
                             ? trv::scan::ContainsAnyOf(text, '\n', '\r', kSameLineMarker.front(),
                                                        m_strSeparator.front(), '"')
                             : trv::scan::ContainsAnyOf(text, '\n');
    if ((maxChars > 0 && text.size() > static_cast<std::size_t>(maxChars)) ||
        (special && trv::scan::ContainsAnyOf(text, '\n')) || text.starts_with(kListStart) ||
        m_arrSetValues.Holds(text) || m_arrOutValues.Holds(text) || m_arrOutColumns.Holds(text))
        return false;
    const bool verbatim = separated && !special && !EndsTrimmed(text);
    std::pair<int, unsigned>* set = SetEntry(entry.name, line);
    const int position = line->place.position;
    if (position < 1 || (set->second == m_nSetStamp && set->first >= 0)) {
        m_arrSetValues[static_cast<std::size_t>(SetSlot(entry.name, line))] = text;
        StorePlainPlace(line->place, entry.name, text, 0, qualified, verbatim);
        return true;
    }
    // The value is kept once, at its place; the field's entry points there until the place
    // changes (DetachPlace).
    const std::size_t place = static_cast<std::size_t>(position - 1);
    // Kept from record to record: an entry counts only while it still points at its place.
    if (place >= m_arrOutSetEntries.size())
        m_arrOutSetEntries.resize(std::max<std::size_t>(place + 1, 2 * m_arrOutSetEntries.size()),
                                  nullptr);
    if (set->second == m_nSetStamp && set->first != -position &&
        static_cast<std::size_t>(-set->first - 1) < m_arrOutSetEntries.size())
        m_arrOutSetEntries[static_cast<std::size_t>(-set->first - 1)] = nullptr;
    if (m_arrOutSetEntries[place] == set)
        m_arrOutSetEntries[place] = nullptr;
    StorePlainPlace(line->place, entry.name, text, 0, qualified, verbatim);
    *set = {-position, m_nSetStamp};
    m_arrOutSetEntries[place] = set;
    return true;
}

// Flattened: every small call on the way (the slots, the flags) costs as much as its work.
[[gnu::flatten]] bool CFetch::StoreNextVerbatim(int field, const std::string& text)
{
    const std::size_t index = static_cast<std::size_t>(field);
    if (index >= m_arrOutputFields.size())
        return false;
    const OutputFieldEntry& entry = m_arrOutputFields[index];
    EnsureWriteLinesClassified();
    if (!entry.plain || entry.classifyStamp != m_nClassifyStamp || m_strSeparator.size() != 1 ||
        !m_strStringDelimiter.empty())
        return false;
    FetchFieldLine& line = m_arrFieldLines[static_cast<std::size_t>(entry.line)];
    const int maxChars = LineMaxChars(line);
    if ((maxChars > 0 && text.size() > static_cast<std::size_t>(maxChars)) ||
        trv::scan::ContainsAnyOf(text, '\n', '\r', kSameLineMarker.front(), m_strSeparator.front(),
                                 '"') ||
        EndsTrimmed(text) || text.starts_with(kListStart))
        return false;
    std::pair<int, unsigned>* set = line.setEntry;
    const FetchFieldPlace& place = line.place;
    const std::size_t at = static_cast<std::size_t>(place.position - 1);
    // Nothing grows below, so the text may be one of the record's own strings.
    if (!set || set->second == m_nSetStamp || place.position < 1 || at != m_arrOutValues.size() ||
        at >= m_arrOutSetEntries.size() || at != m_arrOutColumns.size() ||
        !m_arrOutValues.HasNext() || !m_arrOutColumns.ReuseNext(entry.name))
        return false;
    m_arrOutValues.OverwriteNext(text);
    AdoptPlace(place);
    ResolveWriteIf(entry.name, text);
    // Nothing of this record is at the place yet: the entry kept there is from a record before.
    m_arrOutSetEntries[at] = set;
    *set = {-place.position, m_nSetStamp};
    SetAt(m_arrOutIsText, at, 0);
    SetAt(m_arrOutVerbatim, at, 1);
    return true;
}

bool CFetch::StorePlainTextValue(const FetchFieldLine& line, const std::string& name,
                                 const std::string& text, int append,
                                 const TFetchColumnType* columnType)
{
    // What the full path does for such a line, without its detours: no function, link, sum,
    // default or list.
    if (!IsPlainTextPlace(line) || text.starts_with(kListStart))
        return false;
    StorePlainPlace(line.place, name, text, append,
                    !m_strStringDelimiter.empty() && columnType &&
                        columnType->nKind == FETCH_VALUE_TEXT);
    return true;
}

void CFetch::StoreLineValue(int place, const std::string& text, int append)
{
    const std::size_t index = static_cast<std::size_t>(place);
    if (m_arrOutValues.size() <= index)
        m_arrOutValues.resize(index + 1);
    DetachPlace(index);
    if (index < m_arrOutVerbatim.size())
        m_arrOutVerbatim[index] = 0;
    std::string& target = m_arrOutValues[index];
    if (!append) {
        target = text;
        return;
    }
    // Appended values collect into "LIST(" a separator b ")"; an empty one counts as a blank.
    const std::string item = text.empty() ? std::string(" ") : text;
    if (target.empty()) {
        target = item;
        return;
    }
    if (target.starts_with(kListStart))
        target.pop_back();
    else
        target.insert(0, kListStart);
    target += m_strListSeparator;
    target += item;
    target += ')';
}

// ---- Combined values ---------------------------------------------------------------------

void CFetch::ReadSumFieldSeparator()
{
    m_strSumFieldSeparator = GetSetting("SUMFIELD_SEPARATOR");
}

int CFetch::SplitSumField(std::string& line, const std::string& name, const std::string& value,
                          int append, const TFetchColumnType* columnType)
{
    (void)name;
    if (!line.starts_with('+'))
        return 0;
    ReadSumFieldSeparator();
    line.erase(0, 1);
    const std::string separator = m_strSumFieldSeparator;
    if (separator.empty() || line.find(separator) == std::string::npos ||
        value.find(separator) == std::string::npos)
        return 0;
    const bool isText = IsTextTargetKind(m_nKind) && !m_strStringDelimiter.empty() && columnType &&
                        columnType->nKind == FETCH_VALUE_TEXT;
    std::string rest = value;
    while (!line.empty() && !rest.empty()) {
        std::string field = ExtractToken(line, separator);
        field.erase(
            std::remove_if(field.begin(), field.end(),
                           [](char character) { return character == '+' || character == '"'; }),
            field.end());
        const std::string part = ExtractToken(rest, separator);
        m_arrSetValues[static_cast<std::size_t>(SetSlot(field))] = part;
        const auto own = m_mapFields.find(field);
        std::string source = own == m_mapFields.end() ? std::string() : own->second;
        std::string linking;
        std::string linked;
        if (ProcessINILine(source, linking, linked))
            StoreOutputValue(field, part, append, columnType, isText);
        else
            SetField(field, part, append, columnType, 0);
    }
    return 1;
}

// ---- Writers that build their text here --------------------------------------------------

void CFetch::SetFieldListTime(const FetchFieldRef& field, int minimum, int maximum, int append,
                              int isSet, int storeOnly, int count, const int* minutes)
{
    if (m_nKind == FETCH_KIND_LIST) {
        for (auto& child : m_arrChildren)
            child->SetFieldListTime(OutputFieldName(field), minimum, maximum, append, isSet,
                                    storeOnly, count, minutes);
        return;
    }
    std::string text;
    if (isSet) {
        text = kListStart;
        for (int index = 0; index < count; ++index) {
            int value = minutes[index];
            if (minimum != -1 && value < minimum)
                value = minimum;
            if (maximum != -1 && value > maximum)
                value = maximum;
            if (index > 0)
                text += m_strListSeparator;
            text += FormatMinutes(value);
        }
        text += ')';
    }
    const TFetchColumnType type{202, FETCH_VALUE_LIST, static_cast<int>(text.size())};
    SetFieldOnRef(field, text, append, &type, storeOnly);
}

void CFetch::SetFieldDateText(const FetchFieldRef& field, const std::string& date, int append,
                              int storeOnly)
{
    if (m_nKind == FETCH_KIND_LIST) {
        for (auto& child : m_arrChildren)
            child->SetFieldDateText(OutputFieldName(field), date, append, storeOnly);
        return;
    }
    static constexpr TFetchColumnType kDateType{7, FETCH_VALUE_DATE, 0};
    SetFieldOnRef(field, ToDateFormat(date), append, &kDateType, storeOnly);
}
