/*
 * Lets the variable layer read and write entities through a CFetch of the data exchange engine.
 * CFetchRecordSource::Open initialises a definition and hands it to a record that owns it; the
 * typed readers and writers then put their arguments in the engine's order and convert arrays and
 * time bounds where the two sides differ. Records are walked with IsEOF and MoveNext, or filled by
 * the setters and sent by WriteRecord. For the lines of a record ResetLines must come first: it
 * chooses their source, and IsLinesEnd and MoveNextLine follow that choice through m_lineSource
 * and m_noLines.
 */
#include "params/FetchFieldRecord.h"

#include "KLV/Fetch.h"
#include "platform/Path.h"

#include <algorithm>
#include <atomic>

namespace {

// The variable layer writes -1 for a time bound it does not set; the engine's time readers
// and writers take the unset time for that.
int TimeBound(int bound)
{
    // Only -1 is replaced; 0 passes through, so midnight remains usable as a bound.
    return bound == -1 ? kUnsetTime : bound;
}

// The engine's list readers answer in CAutoArray and the record interface in CSmartArray types, so
// the items are copied one by one in their order.
CSmartFloatArray ToSmart(const CAutoArray<float>& values)
{
    CSmartFloatArray result;
    for (const float value : values)
        result.Add(value);
    return result;
}

CSmartIntArray ToSmart(const CAutoArray<int>& values)
{
    CSmartIntArray result;
    for (const int value : values)
        result.Add(value);
    return result;
}

} // namespace

namespace {

unsigned long long NewFieldsId()
{
    // The counter is incremented before it is returned, so the first id is 1 and 0 stays free for
    // the "cannot tell" answer of GetFieldsId. Being atomic, it gives different ids to records
    // made on different threads.
    static std::atomic<unsigned long long> last{0};
    return ++last;
}

} // namespace

// The definition is borrowed: m_owned stays empty, so the caller must keep it alive longer than
// the record and close it.
CFetchFieldRecord::CFetchFieldRecord(CFetch& fetch) : m_fetch(fetch), m_fieldsId(NewFieldsId()) {}

// The pointer must not be null, as it is dereferenced at once. This works because m_owned is
// declared before m_fetch and so is initialised first; with the members the other way round the
// reference would be bound through an empty pointer.
CFetchFieldRecord::CFetchFieldRecord(std::unique_ptr<CFetch> fetch)
    : m_owned(std::move(fetch)), m_fetch(*m_owned), m_fieldsId(NewFieldsId())
{
}

CFetchFieldRecord::~CFetchFieldRecord()
{
    // A borrowed definition is left open for its owner. That matters for line records, whose
    // definition belongs to the parent's children.
    if (m_owned)
        m_owned->Close();
}

int CFetchFieldRecord::GetFieldBool(const std::string& name, int defaultValue,
                                    const TFieldRead& how)
{
    return m_fetch.GetFieldBool(name, defaultValue, how.required, how.direct, how.fields);
}

int CFetchFieldRecord::GetFieldInt(const std::string& name, int defaultValue, int minimum,
                                   int maximum, const TFieldRead& how)
{
    // The position of the default and of the flags differs between the engine's readers. Booleans
    // convert silently to integers, so a swapped argument here would still compile.
    return m_fetch.GetFieldInt(name, defaultValue, how.required, minimum, maximum, how.direct,
                               how.fields);
}

float CFetchFieldRecord::GetFieldFloat(const std::string& name, float defaultValue,
                                       const TFieldRead& how)
{
    // The engine takes the default last here, and also for doubles and coordinates, not right
    // after the name as for integers.
    return m_fetch.GetFieldFloat(name, how.required, how.direct, how.fields, defaultValue);
}

double CFetchFieldRecord::GetFieldDouble(const std::string& name, double defaultValue,
                                         const TFieldRead& how)
{
    return m_fetch.GetFieldDouble(name, how.required, how.direct, how.fields, defaultValue);
}

std::string CFetchFieldRecord::GetFieldString(const std::string& name,
                                              const std::string& defaultValue, int width,
                                              const TFieldRead& how)
{
    return m_fetch.GetFieldString(name, defaultValue, how.required, width, how.direct, how.fields);
}

int CFetchFieldRecord::GetFieldTime(const std::string& name, int defaultMinutes, int minimumMinutes,
                                    int maximumMinutes, const TFieldRead& how)
{
    // Only the bounds are translated; a default of -1 reaches the engine as -1.
    return m_fetch.GetFieldTime(name, defaultMinutes, how.required, TimeBound(minimumMinutes),
                                TimeBound(maximumMinutes), how.direct, how.fields);
}

trv::OleDate CFetchFieldRecord::GetFieldDate(const std::string& name,
                                             const trv::OleDate& defaultValue,
                                             const TFieldRead& how)
{
    return m_fetch.GetFieldDate(name, defaultValue, how.required, how.direct, how.fields);
}

CSmartIntArray CFetchFieldRecord::GetFieldListTime(const std::string& name, int minimumMinutes,
                                                   int maximumMinutes, const TFieldRead& how)
{
    return m_fetch.GetFieldListTime(name, minimumMinutes, maximumMinutes, how.required, how.direct,
                                    how.fields);
}

int CFetchFieldRecord::GetFieldList(const std::string& name, CSmartStringArray& items,
                                    const std::string& defaultValue, bool applyWidth, int width,
                                    const TFieldRead& how)
{
    return m_fetch.GetFieldList(name, items, defaultValue, how.required, applyWidth, width,
                                how.direct, how.fields);
}

CSmartFloatArray CFetchFieldRecord::GetFieldListFloat(const std::string& name,
                                                      const TFieldRead& how)
{
    return ToSmart(m_fetch.GetFieldListFloat(name, how.required, how.direct, how.fields));
}

CSmartIntArray CFetchFieldRecord::GetFieldListInt(const std::string& name, const TFieldRead& how)
{
    return ToSmart(m_fetch.GetFieldListInt(name, how.required, how.direct, how.fields));
}

void CFetchFieldRecord::GetFieldListStrings(const std::string& name, CSmartStringArray& items,
                                            const TFieldRead& how)
{
    m_fetch.GetFieldListStrings(name, items, how.required, how.direct, how.fields);
}

void CFetchFieldRecord::GetFieldCoordinates(TGeoCoordinate& coordinates,
                                            const CSmartStringArray& names, double defaultValue,
                                            const TFieldRead& how)
{
    // Of the read options only required and raw are passed on for coordinates; direct and fields
    // have no effect here.
    m_fetch.GetFieldCoordinates(coordinates, names, how.required, how.raw, defaultValue);
}

// The integer and boolean types give their value as the result, while a list gives its texts
// through `list`. The enumerators are cast straight to the engine's numbers, so reordering
// TRequirementRead would change what is asked for.
int CFetchFieldRecord::GetRequirements(const std::string& requirementName, TRequirementRead type,
                                       const TFieldRead& how,
                                       std::unique_ptr<CSmartStringArray>& list)
{
    // The engine's requirement types: 0 integer, 1 boolean, 2 list.
    const int engineType = static_cast<int>(type);
    // Emptied before anything is read, so a list left over from an earlier call cannot be taken
    // for this requirement's.
    list.reset();
    if (type != TRequirementRead::list)
        return m_fetch.GetRequirements(requirementName, engineType, how.required, how.direct,
                                       how.fields, nullptr);
    auto items = std::make_unique<CSmartStringArray>();
    const int result = m_fetch.GetRequirements(requirementName, engineType, how.required,
                                               how.direct, how.fields, items.get());
    // The list is handed over only when the field holds a requirement. A caller can therefore tell
    // "any value" (null list) from a list that was read.
    if (result != kAnyRequirementValue)
        list = std::move(items);
    return result;
}

void CFetchFieldRecord::SetFieldBool(const std::string& name, bool value, const TFieldWrite& how)
{
    m_fetch.SetFieldBool(name, value, how.isSet, how.append, how.storeOnly);
}

void CFetchFieldRecord::SetFieldInt(const std::string& name, int value, int minimum, int maximum,
                                    const TFieldWrite& how)
{
    m_fetch.SetFieldInt(name, value, minimum, maximum, how.isSet, how.append, how.storeOnly);
}

void CFetchFieldRecord::SetFieldFloat(const std::string& name, float value, const TFieldWrite& how)
{
    // The raw option matters here and for lists of floats; the other number writers do not pass it
    // to the engine.
    m_fetch.SetFieldFloat(name, how.raw, value, how.append, how.storeOnly);
}

void CFetchFieldRecord::SetFieldString(const std::string& name, const std::string& text,
                                       int maxChars, const TFieldWrite& how)
{
    m_fetch.SetFieldString(name, text, maxChars, how.append, how.storeOnly);
}

void CFetchFieldRecord::SetFieldDouble(const std::string& name, double value,
                                       const TFieldWrite& how)
{
    m_fetch.SetFieldDouble(name, value, how.append, how.storeOnly);
}

void CFetchFieldRecord::SetFieldDate(const std::string& name, const trv::OleDate& date,
                                     const TFieldWrite& how)
{
    m_fetch.SetFieldDate(name, date, how.append, how.storeOnly);
}

void CFetchFieldRecord::SetFieldTime(const std::string& name, int minutes, int minimumMinutes,
                                     int maximumMinutes, const TFieldWrite& how)
{
    m_fetch.SetFieldTime(name, minutes, TimeBound(minimumMinutes), TimeBound(maximumMinutes),
                         how.append, how.storeOnly);
}

void CFetchFieldRecord::SetFieldListTime(const std::string& name, const CSmartIntArray& minutes,
                                         int minimumMinutes, int maximumMinutes,
                                         const TFieldWrite& how)
{
    // The engine gets a count and the start of the values instead of the array, so both must come
    // from the same unchanged array.
    m_fetch.SetFieldListTime(name, minimumMinutes, maximumMinutes, how.append, how.isSet,
                             how.storeOnly, minutes.GetSize(), minutes.begin());
}

void CFetchFieldRecord::SetFieldListFloat(const std::string& name, const CSmartFloatArray& values,
                                          const TFieldWrite& how)
{
    // The block gets its full size first and is then filled by index; an empty list gives a block
    // of size 0, which is still sent so that the field is written.
    CAutoArray<float> block(values.GetSize());
    for (int i = 0; i < values.GetSize(); ++i)
        block[i] = values[i];
    m_fetch.SetFieldListFloat(name, how.raw, block, how.append, how.storeOnly);
}

void CFetchFieldRecord::SetFieldListInt(const std::string& name, const CSmartIntArray& values,
                                        const TFieldWrite& how)
{
    CAutoArray<int> block(values.GetSize());
    for (int i = 0; i < values.GetSize(); ++i)
        block[i] = values[i];
    m_fetch.SetFieldListInt(name, block, how.append, how.storeOnly);
}

void CFetchFieldRecord::SetFieldListString(const std::string& name, const CSmartStringArray& values,
                                           const TFieldWrite& how)
{
    m_fetch.SetFieldListString(name, values, how.isSet, how.append, how.storeOnly);
}

void CFetchFieldRecord::SetFieldListText(const std::string& name, const CSmartStringArray& values,
                                         const TFieldWrite& how)
{
    // A plain value: the engine's list form would give a text output a line per item.
    std::string text;
    // The separator goes before each item but the first, and empty items keep their place: with
    // ";" as separator, "A", "" and "C" give "A;;C". When isSet is false the loop does not run and
    // the empty text is written.
    for (int k = 0; how.isSet && k < values.GetSize(); ++k)
        text += (k > 0 ? m_fetch.m_strListSeparator : std::string()) + values[k];
    // The -1 means no cut, so a long joined list is not shortened by a width.
    m_fetch.SetFieldString(name, text, -1, how.append, how.storeOnly);
}

void CFetchFieldRecord::SetFieldCoordinates(const CSmartStringArray& names,
                                            const TGeoCoordinate& coordinates,
                                            const TFieldWrite& how)
{
    // The point is built as x, y, so the longitude comes first, matching names[0] for the
    // longitude and names[1] for the latitude.
    m_fetch.SetFieldCoordinates(names, CDoublePoint(coordinates.longitude, coordinates.latitude),
                                how.append, how.storeOnly);
}

const CSmartStringArray& CFetchFieldRecord::GetRequirementFields() const
{
    // This is the definition's own array, not a copy, so the reference is valid only as long as
    // the definition lives.
    return m_fetch.m_arrRequirements;
}

void CFetchFieldRecord::SetRequirementName(const std::string& name)
{
    m_fetch.m_strRequirementName = name;
}

bool CFetchFieldRecord::IsDatabaseOutput() const
{
    return m_fetch.m_nKind == FETCH_KIND_DATABASE || m_fetch.m_nKind == FETCH_KIND_SQL;
}

std::string CFetchFieldRecord::GetBoolText(bool value) const
{
    return value ? m_fetch.m_strBoolTrue : m_fetch.m_strBoolFalse;
}

bool CFetchFieldRecord::IsEOF()
{
    return m_fetch.IsEOF() != 0;
}

bool CFetchFieldRecord::MoveNext()
{
    return m_fetch.MoveNext() != 0;
}

void CFetchFieldRecord::ClearRecord()
{
    m_fetch.ClearRecord();
}

bool CFetchFieldRecord::WriteRecord()
{
    return m_fetch.WriteRecord();
}

bool CFetchFieldRecord::Close()
{
    return m_fetch.Close() != 0;
}

long long CFetchFieldRecord::GetRecordCount()
{
    return m_fetch.GetRecordCount();
}

std::string SourceCaption(const std::string& title, const TRecordSourcePosition& source,
                          int sourcesSeen)
{
    if (source.total <= 0)
        return {};
    // A source without a number of its own takes the caller's count: title "Loading", number 0,
    // sourcesSeen 2, total 3 and name "b.veh" give "Loading 2/3 b.veh".
    return title + " " + std::to_string(source.number > 0 ? source.number : sourcesSeen) + "/" +
           std::to_string(source.total) + " " + source.name;
}

namespace {

// The current record's first line in its text file, from 1: a record is a group of lines of one
// key, and the reader stands after it. 0 where records are not the file's lines.
int TextRecordLine(const CFetch& fetch)
{
    if ((fetch.m_nKind != FETCH_KIND_ASCII && fetch.m_nKind != FETCH_KIND_FOLDER) ||
        !fetch.m_strLineTypeField.empty() || fetch.m_nRecord <= 0)
        return 0;
    // The reader stands on the group's last line, so the first is found by counting back. With
    // m_nRecord at 7 and a group of 3 lines the result is 7 - 3 + 1 = 5; an empty group counts as
    // one line and gives 7.
    return fetch.m_nRecord - std::max(1, fetch.m_arrGroupLines.GetSize()) + 1;
}

} // namespace

std::string CFetchFieldRecord::DeclaredDateFormat() const
{
    const int kind = m_fetch.m_nKind;
    const bool text =
        kind == FETCH_KIND_ASCII || kind == FETCH_KIND_FIXED || kind == FETCH_KIND_FOLDER;
    // The format is reported for the three text kinds alone; for the others the empty answer tells
    // the caller that no text shape is declared, even if the definition has a format set.
    return text ? m_fetch.m_strDateFormat : std::string();
}

TRecordSourcePosition CFetchFieldRecord::GetSourcePosition()
{
    TRecordSourcePosition position;
    const CFetch& fetch = m_fetch;
    // Set before the kinds part ways, so that a folder read and a plain file read both carry it.
    position.line = TextRecordLine(fetch);
    if (fetch.m_nKind == FETCH_KIND_FOLDER) {
        // Until a current file is known, the name falls back to the definition's own file setting.
        const std::string& file =
            fetch.m_strCurrentFile.empty() ? fetch.m_strFile : fetch.m_strCurrentFile;
        position.name = trv::GetPathFileName(file);
        // The index counts from 0 and the caption from 1: index 1 in a folder of 3 files is shown
        // as 2/3.
        position.number = fetch.m_nNextFile + 1;
        position.total = fetch.m_arrFiles.GetSize();
        return position;
    }
    // A database's "file" is its connection string, which names nothing worth showing.
    const bool hasFile = fetch.m_nKind != FETCH_KIND_DATABASE && fetch.m_nKind != FETCH_KIND_SQL &&
                         !fetch.m_strFile.empty();
    position.name = hasFile ? trv::GetPathFileName(fetch.m_strFile) : fetch.m_strName;
    // The number stays 0 here, so SourceCaption uses the caller's count. Without a file the total
    // stays 0 as well, which makes the caption empty.
    if (hasFile)
        position.total = fetch.m_bIsListReader ? fetch.m_arrListChildrenCopy.GetSize() : 1;
    return position;
}

// A nonzero id lets a caller keep what it learnt about the fields from one record to the next; 0
// makes it ask again for each record.
unsigned long long CFetchFieldRecord::GetFieldsId()
{
    // A list reads its member definitions in turn, in place: its fields change as it goes.
    return m_fetch.m_bIsListReader || m_fetch.m_nKind == FETCH_KIND_LIST ? 0 : m_fieldsId;
}

bool CFetchFieldRecord::CanHoldField(const std::string& name)
{
    // Outputs give back what was set, lists read other definitions in turn and a database
    // read by column names finds a column of any name: only a plain read has fields it lacks.
    if (m_fetch.m_nMode != FETCH_MODE_READ || m_fetch.m_nKind == FETCH_KIND_LIST ||
        m_fetch.m_bIsListReader || m_fetch.m_bSameFieldName)
        return true;
    // Both variables exist only because the call needs somewhere to put its results; the answer
    // depends on the returned line kind alone.
    std::string argument;
    int ok = 0;
    return m_fetch.GetLineFormat(name, argument, ok, 0) != LINE_UNDEFINED;
}

void CFetchFieldRecord::TakeReadMessages(CSmartStringArray& messages)
{
    for (const std::string& message : m_fetch.m_arrRequiredMessages)
        messages.Add(message);
    // Emptied after the copy, so a message is handed over once and a second call adds nothing
    // until new reads produce more.
    m_fetch.m_arrRequiredMessages.SetSize(0);
}

std::unique_ptr<CFieldRecord> CFetchFieldRecord::OpenSubTableOutput(const std::string&)
{
    return nullptr;
}

// Three outcomes are possible: an index of 0 or more walks that linked child, -1 without a named
// link walks this record's own rows, and -1 with a named link means there are no lines.
CFieldRecord& CFetchFieldRecord::ResetLines(const std::string& field)
{
    int namesLink = 0;
    m_lineSource = m_fetch.FindLinkedFetchForField(field, &namesLink);
    m_noLines = namesLink != 0 && m_lineSource < 0;
    if (m_lineSource < 0) {
        m_lineRecord.reset();
        m_lineSource = -1;
        // This record is returned even when there are no lines, so the caller must ask IsLinesEnd
        // before reading fields from it.
        return *this;
    }
    // The same linked definition keeps its record (and what readers learnt of its fields).
    CFetch& lines = *m_fetch.m_arrChildren[static_cast<size_t>(m_lineSource)];
    // Reuse also keeps the line record's id from GetFieldsId. When the child differs, the old line
    // record is destroyed, and a reference from an earlier ResetLines must no longer be used.
    if (!m_lineRecord || &m_lineRecord->m_fetch != &lines)
        m_lineRecord = std::make_unique<CFetchFieldRecord>(lines);
    return *m_lineRecord;
}

bool CFetchFieldRecord::IsLinesEnd()
{
    // m_noLines is tested first because m_lineSource is -1 in that case too, and the engine would
    // otherwise be asked about this record's own rows.
    return m_noLines || m_fetch.IsLinkedEOF(m_lineSource) != 0;
}

bool CFetchFieldRecord::MoveNextLine()
{
    return !m_noLines && m_fetch.MoveNextLinked(m_lineSource) != 0;
}

void CFetchFieldRecord::EvaluateVariables()
{
    const auto evaluate = [](CFetch& fetch) {
        // A definition without a variables block is skipped.
        if (fetch.m_bufVariables.GetSize() > 0)
            fetch.ProcessVariablesSection(fetch.m_bufVariables, 0);
    };
    if (m_fetch.m_nKind != FETCH_KIND_LIST) {
        evaluate(m_fetch);
        return;
    }
    // For a list the members' blocks are evaluated, in their order, and not the list's own.
    for (const std::unique_ptr<CFetch>& member : m_fetch.m_arrChildren)
        evaluate(*member);
}

std::unique_ptr<CFieldRecord> CFetchRecordSource::Open(const std::string& definition,
                                                       const TFieldRecordOpen& how)
{
    auto fetch = std::make_unique<CFetch>();
    const int mode = how.mode == TFieldRecordMode::write ? FETCH_MODE_WRITE : FETCH_MODE_READ;
    // A file named by the open wins over the source's file; if both are empty, the empty name is
    // passed and the definition's own file applies.
    const std::string& file = how.file.empty() ? m_file : how.file;
    // When Init fails the new object is freed on return, and the caller gets null instead of a
    // record that cannot be used.
    if (!fetch->Init(definition, how.date, how.period, mode, file, how.filter, "", 1, nullptr, "",
                     m_definitionFile))
        return nullptr;
    return std::make_unique<CFetchFieldRecord>(std::move(fetch));
}
