// Field evaluation: the value of one field of the current record, from its compiled line, the
// source record or the output record, cached for the record.

#include "KLV/Fetch.h"
#include "KLV/Trace.h"
#include "KLV/Utils.h"
#include "platform/Text.h"

#include <algorithm>

namespace {

// Lines that refer to each other stop here.
constexpr int kMaxFieldDepth = 32;

// Stands in m_mapFieldCache while compiled lines hold values for the record: whoever empties
// the map (a new record, Init, a linked read) thereby empties the lines' values too.
const std::string kCacheMarker("\x01");

// What a field reads when it has no value.
const std::string kNoValue;

// Relies on Trim returning a view into text itself, since the start is worked out from the two
// data pointers.
void TrimInPlace(std::string& text)
{
    const std::string_view trimmed = trv::Trim(text);
    if (trimmed.size() == text.size())
        return;
    const std::size_t start = static_cast<std::size_t>(trimmed.data() - text.data());
    // The tail goes first, while start still counts from the old beginning. For "  ab " start is
    // 2: erase(4) leaves "  ab", then erase(0, 2) leaves "ab".
    text.erase(start + trimmed.size());
    text.erase(0, start);
}

// A value of the record: line ends become blanks, and blanks around it go.
void FinishValue(std::string& value)
{
    // Done before the trim, so a line end at either edge turns into a blank that the trim can
    // remove.
    std::replace(value.begin(), value.end(), '\n', ' ');
    TrimInPlace(value);
}

} // namespace

// ---- Classification ----------------------------------------------------------------------

int CFetch::MatchLineKeyword(std::string& expression, const std::string& keyword, int& ok,
                             int parenthesis, int commas)
{
    // Without the leading :: the name would find this member again and the call would recurse.
    return ::MatchLineKeyword(expression, keyword, ok, parenthesis != 0, commas) ? 1 : 0;
}

int CFetch::IsLinkExpression(const std::string& expression, int& ok)
{
    return ::IsLinkExpression(expression, ok) ? 1 : 0;
}

int CFetch::IsPositionExpression(const std::string& expression) const
{
    // The rules are built from the present kind and separator, so the answer for the same text can
    // change with either.
    return ::IsPositionExpression(expression, {m_nKind, !m_strSeparator.empty()}) ? 1 : 0;
}

// Rebuilds the compiled lines from m_mapFields. Pointers to a FetchFieldLine obtained earlier are
// invalid afterwards, because the array that held the lines is cleared.
void CFetch::ClassifyFields()
{
    m_arrFieldLines.clear();
    m_mapFieldLineIndex.clear();
    // An index into the old array would pick an unrelated line in the new one.
    m_nLastFieldLine = -1;
    m_arrFieldLines.reserve(m_mapFields.size());
    m_mapFieldLineIndex.reserve(m_mapFields.size());
    const FetchPlaceRules rules{m_nKind, !m_strSeparator.empty()};
    // Fetched once and shared by the lines; CompileIfThen works on its own copy.
    const CFetchFilterSettings conditionSettings = GetFilterSettings(true);
    const bool structuredRead = (m_nKind == FETCH_KIND_XML || m_nKind == FETCH_KIND_JSON) &&
                                !m_strSeparator.empty() && m_nMode != FETCH_MODE_WRITE;
    for (const auto& [name, expression] : m_mapFields) {
        FetchFieldLine line;
        line.name = name;
        line.expression = expression;
        line.kind = ClassifyExpression(expression, rules, line.argument, line.ok);
        CompileFieldLine(line, conditionSettings);
        // Places are parsed once; paths of XML and JSON documents depend on the document read
        // and links may report their errors, so both are parsed when read.
        if (line.kind == LINE_POSITION && !structuredRead && !line.argument.starts_with('(')) {
            // ParseFieldSource leaves the unparsed tail in rest, while argument keeps the full
            // text for GetLineFormat.
            line.rest = line.argument;
            line.placeOk = ParseFieldSource(line.rest, line.place.position, line.place.length,
                                            line.place.listWidth, line.place.column);
            // The place carries its own pad, whatever m_chPad holds when the field is read.
            line.place.pad = m_chPad;
            line.placeParsed = true;
        }
        // The size before push_back is the index the new line is about to get, so this has to come
        // first.
        m_mapFieldLineIndex.emplace(name, static_cast<int>(m_arrFieldLines.size()));
        m_arrFieldLines.push_back(std::move(line));
    }
    // A snapshot of what the classification depended on, which EnsureFieldsClassified compares. A
    // new dependency has to be added in both places.
    m_strClassifiedName = m_strName;
    m_strClassifiedFile = m_strDefinitionFile;
    m_nClassifiedKind = m_nKind;
    m_nClassifiedMode = m_nMode;
    m_strClassifiedSeparator = m_strSeparator;
    m_nClassifiedLines = m_mapFields.size();
    m_bFieldsClassified = 1;
    ++m_nClassifyStamp;
    // New lines start with cacheStamp 0 and entries of m_mapLinelessCache carry the stamp they
    // were stored under, so raising the current one makes sure none of them passes for a cached
    // value.
    ++m_nFieldCacheStamp;
}

// With isExpression set, name is itself the expression: it is classified on the spot and stored
// nowhere. Otherwise it is looked up among the compiled lines, and an unknown name gives
// LINE_UNDEFINED with an empty argument and ok still 1.
int CFetch::GetLineFormat(const std::string& name, std::string& argument, int& ok, int isExpression)
{
    ok = 1;
    if (isExpression) {
        WriteTrace(__FILE_NAME__, __LINE__, "CFetch::GetLineFormat", 3, true, "%s=%s", name.c_str(),
                   name.c_str());
        return ClassifyExpression(name, {m_nKind, !m_strSeparator.empty()}, argument, ok);
    }
    EnsureFieldsClassified();
    const auto found = m_mapFieldLineIndex.find(name);
    if (found == m_mapFieldLineIndex.end()) {
        argument.clear();
        return LINE_UNDEFINED;
    }
    const FetchFieldLine& line = m_arrFieldLines[found->second];
    WriteTrace(__FILE_NAME__, __LINE__, "CFetch::GetLineFormat", 3, true, "%s=%s", name.c_str(),
               line.expression.c_str());
    argument = line.argument;
    ok = line.ok;
    return line.kind;
}

// ---- Record cache ------------------------------------------------------------------------

void CFetch::EnsureFieldsClassified()
{
    // Compares the present settings with the snapshot ClassifyFields took; of m_mapFields only the
    // size takes part.
    const bool stale =
        !m_bFieldsClassified || m_strClassifiedName != m_strName || m_nClassifiedKind != m_nKind ||
        m_nClassifiedMode != m_nMode || m_nClassifiedLines != m_mapFields.size() ||
        m_strClassifiedSeparator != m_strSeparator || m_strClassifiedFile != m_strDefinitionFile;
    if (stale)
        ClassifyFields();
}

void CFetch::RecheckWriteLines()
{
    EnsureFieldsClassified();
    // Taken after the lines are brought up to date, so the stamp stands for a check of current
    // lines.
    m_nWriteCheckStamp = m_nSetStamp;
}

void CFetch::ClearFieldCache()
{
    // FindFieldLine depends on this call to rebuild stale lines, since LookupFieldLine does not
    // check them itself.
    EnsureFieldsClassified();
    // One increment makes the values in the lines and in m_mapLinelessCache out of date together,
    // without visiting them; the strings are simply overwritten at the next read.
    ++m_nFieldCacheStamp;
    // Most records cache nothing beyond the compiled lines: the marker alone stays.
    if (m_mapFieldCache.size() == 1 && m_mapFieldCache.begin()->first == kCacheMarker)
        return;
    m_mapFieldCache.clear();
    // Without the marker FindFieldLine would find the map empty at each call and discard the
    // values just cached.
    m_mapFieldCache.emplace(kCacheMarker, std::string());
}

// ---- Evaluation --------------------------------------------------------------------------

std::string CFetch::GetField(const std::string& name, int& linked, int list, int direct,
                             const FetchTextMap* variables)
{
    // Callers of this form do not learn whose formats apply. They get a copy, because the
    // reference ReadField returns points into a line or a shared member that a later read can
    // overwrite.
    const CFetch* formats = nullptr;
    return ReadField(FindFieldLine(name), name, linked, formats, list, direct, variables);
}

FetchFieldLine* CFetch::FindFieldLine(const std::string& name)
{
    // Someone emptied the cache (a new record, Init): the compiled lines' values go with it.
    if (m_mapFieldCache.empty())
        ClearFieldCache();
    return LookupFieldLine(name);
}

// Fields tend to be read in the same order for each record, so each line remembers which one
// followed it and the map is searched only when that guess fails. Reading A, B, A, B, the first
// three go through the map and the fourth is found by the guess.
FetchFieldLine* CFetch::LookupFieldLine(const std::string& name)
{
    const int lines = static_cast<int>(m_arrFieldLines.size());
    FetchFieldLine* last = m_nLastFieldLine >= 0 && m_nLastFieldLine < lines
                               ? &m_arrFieldLines[static_cast<std::size_t>(m_nLastFieldLine)]
                               : nullptr;
    if (last && last->foundNext >= 0 && last->foundNext < lines) {
        FetchFieldLine& guess = m_arrFieldLines[static_cast<std::size_t>(last->foundNext)];
        // The guess is just a hint: the name decides, and a wrong one falls through to the map.
        if (guess.name == name) {
            m_nLastFieldLine = last->foundNext;
            return &guess;
        }
    }
    const auto index = m_mapFieldLineIndex.find(name);
    // An unknown name leaves m_nLastFieldLine alone, so it does not break the chain of guesses.
    if (index == m_mapFieldLineIndex.end())
        return nullptr;
    if (last)
        last->foundNext = index->second;
    m_nLastFieldLine = index->second;
    return &m_arrFieldLines[static_cast<std::size_t>(index->second)];
}

// Tries the cache first, then stops reads that go round in a circle, then takes the short way for
// a plain place, and leaves the rest to EvaluateField. The returned reference is good until the
// field is read again for another record or the lines are rebuilt; callers that need it longer
// have to copy it.
const std::string& CFetch::ReadField(FetchFieldLine* line, const std::string& name, int& linked,
                                     const CFetch*& formats, int list, int direct,
                                     const FetchTextMap* variables)
{
    formats = this;
    if (!m_bNoFieldCache) {
        if (line) {
            if (line->cacheStamp == m_nFieldCacheStamp) {
                ++m_nCacheHits;
                // A linked value belongs to another definition's formats, so a hit has to hand
                // back the ones stored with it.
                formats = line->cachedFormats;
                return line->cachedValue;
            }
        } else {
            const auto cached = m_mapLinelessCache.find(name);
            // Entries of earlier records stay in the map and are told apart by their older stamp.
            if (cached != m_mapLinelessCache.end() && cached->second.first == m_nFieldCacheStamp) {
                ++m_nCacheHits;
                return cached->second.second;
            }
        }
        ++m_nCacheMisses;
    }

    // Once a circle is found, further reads give up at once until the outermost EvaluateField has
    // returned and its guard clears the flag.
    if (m_bFieldDepthExceeded)
        return kNoValue;
    // With A=+B and B=+A, reading A marks A, then B, and the second read of A finds it still being
    // evaluated. The depth limit catches chains that are merely too long or pass through fields
    // without a line.
    if (m_nFieldDepth >= kMaxFieldDepth || (line && line->evaluating)) {
        m_bFieldDepthExceeded = 1;
        TRV_TRACE(1, "CFetch::GetField",
                  "Field: %s refers to itself through other fields; read as empty", name.c_str());
        return kNoValue;
    }

    // A field read straight from its place refers to no other field: no depth to guard.
    if (line && line->placeParsed && line->placeOk && line->rest.empty() && line->ok &&
        line->kind == LINE_POSITION && m_nMode != FETCH_MODE_WRITE && !direct && !variables) {
        std::string& result = line->cachedValue;
        if (IsTextSourceKind(m_nKind) && !m_strSeparator.empty()) {
            // The field is finished as it is copied out of the line.
            const std::string_view field = trv::Trim(SeparatedField(line->place));
            result.clear();
            result.append(field);
            if (std::find(field.begin(), field.end(), '\n') != field.end())
                std::replace(result.begin(), result.end(), '\n', ' ');
        } else {
            ReadRawValue(line->place, result);
            FinishValue(result);
        }
        linked = 0;
        return KeepFieldValue(line, name, result);
    }
    return EvaluateField(line, name, linked, formats, list, direct, variables);
}

// Gets a value in one of three ways: from the output record or the variables, from the compiled
// line alone, or from the source when the line says it needs it. Source values then come from a
// place, from a default or through a link. A finished record value is passed to KeepFieldValue,
// the step that marks it as cached.
const std::string& CFetch::EvaluateField(FetchFieldLine* line, const std::string& name, int& linked,
                                         const CFetch*& formats, int list, int direct,
                                         const FetchTextMap* variables)
{
    // Undoes the depth count and the evaluating mark on each of the returns below. The exceeded
    // flag is cleared by the outermost guard alone: the levels between must still see it, or they
    // would cache values built on an empty field.
    struct DepthGuard
    {
        CFetch& fetch;
        FetchFieldLine* line;
        DepthGuard(CFetch& owner, FetchFieldLine* current) : fetch(owner), line(current)
        {
            ++fetch.m_nFieldDepth;
            if (line)
                line->evaluating = true;
        }
        ~DepthGuard()
        {
            if (line)
                line->evaluating = false;
            if (--fetch.m_nFieldDepth == 0)
                fetch.m_bFieldDepthExceeded = 0;
        }
    } guard(*this, line);

    std::string argument;
    if (direct || variables) {
        // Computed from the output record: never kept as the record's value.
        std::string& result = m_strDirectValue;
        // Without variables this is a placeholder iterator, and the test of variables on the next
        // line keeps it from being compared.
        const auto entry = variables ? variables->find(name) : FetchTextMap::const_iterator();
        const bool computed = variables && entry != variables->end() && !entry->second.empty();
        if (!computed) {
            const std::string* set = FindSetValue(name);
            if (set)
                result = *set;
            else
                result.clear();
        } else {
            int needs = 0;
            int isComputed = 0;
            // Nested reads may write the same m_strDirectValue, so it is assigned only after
            // EvaluateLine has returned its value.
            result = EvaluateLine(name, argument, needs, isComputed, 0, variables);
        }
        TrimInPlace(result);
        if (m_bFieldDepthExceeded)
            result.clear();
        WriteTrace(__FILE_NAME__, __LINE__, "CFetch::GetField", 3, true,
                   "Field: %s=    neither direct nor with variables, INILine=%s", name.c_str(),
                   argument.c_str());
        return result;
    }

    // The value is built where it is kept: in the line, or beside the cache for a field
    // without one.
    std::string& result = line ? line->cachedValue : m_strFieldValue;
    result.clear();
    // Starts at 1 for the own-column case, which skips EvaluateCompiledLine and still has to read
    // the source.
    int needs = 1;
    int computed = 0;
    // SAMEFIELDNAME: a database field without a line is the column of its own name.
    const bool ownColumn = m_bSameFieldName && m_nKind == FETCH_KIND_DATABASE &&
                           (!line || line->kind == LINE_UNDEFINED);
    if (ownColumn) {
        argument = name;
    } else {
        if (line && TraceWanted(3))
            WriteTrace(__FILE_NAME__, __LINE__, "CFetch::GetLineFormat", 3, true, "%s=%s",
                       name.c_str(), line->expression.c_str());
        result = EvaluateCompiledLine(line, name, needs, computed, nullptr);
    }
    // The line produced its final value: a literal, a function's result or the output record's
    // text.
    if (!needs) {
        linked = 0;
    } else {
        std::string linking;
        std::string linkedFields;
        if (line && !ownColumn && !line->placeParsed && line->kind == LINE_POSITION &&
            !line->argument.starts_with('(') && IsStructuredRead())
            ResolveDocumentPlace(*line);
        const bool placed = line && !ownColumn && (line->placeParsed || line->pathStamp != 0);
        FetchFieldPlace* place = placed ? &line->place : nullptr;
        int placeOk = 0;
        if (placed) {
            // The place was parsed when the line was classified (or the document was read).
            placeOk = line->placeOk;
        } else {
            if (line && !ownColumn)
                argument = line->argument;
            // Whatever ProcessINILine leaves in argument is the tail tested below, so argument is
            // a copy and the line keeps its text. The place itself is then read from members by
            // ReadRawValue().
            placeOk = ProcessINILine(argument, linking, linkedFields);
        }
        const std::string& tail = placed ? line->rest : argument;
        if (!placeOk) {
            WriteTrace(__FILE_NAME__, __LINE__, "CFetch::GetField", 3, true,
                       "Field: %s=    ProcessINILine failed, INILine=%s", name.c_str(),
                       tail.c_str());
            result.clear();
            // Returned without being kept, so the next read of the field tries again.
            return kNoValue;
        }
        if (tail.empty() || tail.starts_with("DEFAULT=")) {
            if (place)
                ReadRawValue(*place, result);
            else
                result = ReadRawValue();
            linked = 0;
            // A place with a default: the place's value, else the default's.
            if (result.empty() && !tail.empty()) {
                // 8 is the length of "DEFAULT=" and 6 that of "VALUE=". "DEFAULT=VALUE=N/A" gives
                // the text "N/A", while "DEFAULT=CODE" reads the field CODE, which may set linked
                // if it is a link.
                const std::string fallback = tail.substr(8);
                if (fallback.starts_with("VALUE="))
                    result = fallback.substr(6);
                else
                    result = GetField(fallback, linked);
            }
        } else {
            // A link to another definition (FetchLinks.cpp).
            linked = 1;
            FetchLinkedValue read =
                ReadLinkedField(argument, linking, linkedFields, linked, list, nullptr);
            result = std::move(read.value);
            // The value is to be read with the formats of the definition it came from;
            // KeepFieldValue stores them beside it.
            formats = read.formats;
        }
    }

    // A value that depends on a field referring to itself is empty, and is not kept: read
    // again, it stops (and is traced) again.
    if (m_bFieldDepthExceeded) {
        result.clear();
        return kNoValue;
    }
    FinishValue(result);
    return KeepFieldValue(line, name, result, formats);
}

const std::string& CFetch::KeepFieldValue(FetchFieldLine* line, const std::string& name,
                                          std::string& result, const CFetch* formats)
{
    if (TraceWanted(3))
        WriteTrace(__FILE_NAME__, __LINE__, "CFetch::GetField", 3, true, "Field: %s=%s",
                   name.c_str(), result.c_str());
    // With caching off nothing is stamped, so the next read evaluates the field again.
    if (m_bNoFieldCache)
        return result;
    if (!line) {
        // No formats are stored for a field without a line; on a hit ReadField answers with this
        // definition.
        auto& kept = m_mapLinelessCache[name];
        kept.first = m_nFieldCacheStamp;
        kept.second = result;
        return result;
    }
    // The stamp is what makes the value valid, so it is set once the text in the line is finished.
    line->cacheStamp = m_nFieldCacheStamp;
    line->cachedFormats = formats ? formats : this;
    return result;
}

// Without a separator XML and JSON use start,length places and do not count as structured.
// ClassifyFields applies the same test to leave such lines unparsed; if the two differed, a line
// could end up with its place resolved by neither.
bool CFetch::IsStructuredRead() const
{
    return (m_nKind == FETCH_KIND_XML || m_nKind == FETCH_KIND_JSON) && !m_strSeparator.empty() &&
           m_nMode != FETCH_MODE_WRITE;
}

void CFetch::ResolveDocumentPlace(FetchFieldLine& line)
{
    // Already resolved for the document now open.
    if (line.pathStamp == m_nSourceStamp)
        return;
    // The last parse consumed rest, so each document starts again from the full argument and a
    // blank place.
    line.rest = line.argument;
    line.place = FetchFieldPlace();
    const char pad = m_chPad;
    line.placeOk = ParseFieldSource(line.rest, line.place.position, line.place.length,
                                    line.place.listWidth, line.place.column);
    line.place.pad = m_chPad;
    // The parse may change m_chPad; the place keeps the new value and the definition gets its own
    // back.
    m_chPad = pad;
    // Set even when the path was not found, so a missing path is searched for once per document
    // and not once per record.
    line.pathStamp = m_nSourceStamp;
}

std::string CFetch::EvaluateLine(const std::string& name, std::string& argument, int& needsSource,
                                 int& computed, int isExpression, const FetchTextMap* variables)
{
    FetchFieldLine* line = nullptr;
    // Holds a one-off expression for the length of this call. The result is returned by value, so
    // nothing refers to it afterwards.
    FetchFieldLine adHoc;
    if (isExpression) {
        adHoc.expression = name;
        adHoc.kind = GetLineFormat(name, adHoc.argument, adHoc.ok, 1);
        CompileFieldLine(adHoc, GetFilterSettings(true));
        line = &adHoc;
    } else {
        EnsureFieldsClassified();
        // Searched directly in the index, which leaves the chain of guesses in LookupFieldLine
        // undisturbed.
        const auto found = m_mapFieldLineIndex.find(name);
        if (found != m_mapFieldLineIndex.end()) {
            line = &m_arrFieldLines[found->second];
            WriteTrace(__FILE_NAME__, __LINE__, "CFetch::GetLineFormat", 3, true, "%s=%s",
                       name.c_str(), line->expression.c_str());
        }
    }
    argument = line ? line->argument : std::string();
    if ((!line || line->kind == LINE_UNDEFINED) && m_bSameFieldName &&
        m_nKind == FETCH_KIND_DATABASE) {
        // The column's name is the result here, and needsSource and computed stay as the caller
        // set them.
        argument = name;
        return name;
    }
    return EvaluateCompiledLine(line, name, needsSource, computed, variables);
}

std::string CFetch::EvaluateCompiledLine(FetchFieldLine* line, const std::string& name,
                                         int& needsSource, int& computed,
                                         const FetchTextMap* variables)
{
    // A missing line counts as LINE_UNDEFINED, which has its own case; the cases that dereference
    // line are therefore reached with a real one.
    const int kind = line ? line->kind : LINE_UNDEFINED;
    needsSource = 0;
    computed = 1;
    // A malformed line gives an empty value with needsSource 0, so EvaluateField does not go on to
    // the source.
    if (line && !line->ok)
        return {};
    switch (kind) {
    case LINE_POSITION:
    case LINE_LINKED:
        computed = 0;
        // When writing there is no source record: the value is what was set for the output. When
        // reading, needsSource tells the caller to fetch it.
        if (m_nMode == FETCH_MODE_WRITE)
            return GetOutputValue(name);
        needsSource = 1;
        return {};
    case LINE_VALUE:
        return line->argument;
    case LINE_PLAIN:
    case LINE_UNDEFINED:
    case LINE_UNUSED_6:
        computed = 0;
        needsSource = 0;
        // These kinds name no place in the source, so when reading they are empty.
        return m_nMode == FETCH_MODE_WRITE ? GetOutputValue(name) : std::string();
    default:
        return EvaluateFunction(*line, variables);
    }
}

// ---- Operands ----------------------------------------------------------------------------

int CFetch::GetIntOperand(const std::string& text, const FetchTextMap* variables)
{
    // IsNumeric decides and not the parsed value, so a written 0 is the number 0 and is not looked
    // up as a field name.
    if (IsNumeric(text))
        return trv::ParseInt(text);
    return GetFieldInt(text, 0, 0, -1, -1, 0, variables);
}

float CFetch::GetFloatOperand(const std::string& text, const FetchTextMap* variables)
{
    // Here the parsed value decides: "2.5" is taken as it stands, while a text that parses to 0 is
    // read as a field name, with 0 as the last argument. MakeOperand makes the same parse ahead of
    // time, so the two have to agree.
    const float value = static_cast<float>(trv::ParseDouble(text));
    if (value != 0)
        return value;
    return GetFieldFloat(text, 0, 0, variables, 0.0f);
}

int CFetch::GetTimeOperand(const std::string& text, const FetchTextMap* variables)
{
    // The same rule as for float operands, with kUnsetTime passed on to the field read.
    const int value = trv::ParseInt(text);
    if (value != 0)
        return value;
    return GetFieldTime(text, 0, 0, kUnsetTime, kUnsetTime, 0, variables);
}

// ---- Raw values --------------------------------------------------------------------------

std::string CFetch::ReadRawValue()
{
    // Gathers the place from the members that hold it, so both forms share one reader. It is
    // local, so anything a database read stores in it is lost afterwards.
    FetchFieldPlace place;
    place.position = m_nPosition;
    place.length = m_nLength;
    place.listWidth = m_nListWidth;
    place.pad = m_chPad;
    place.column = m_strColumn;
    std::string value;
    ReadRawValue(place, value);
    return value;
}

void CFetch::ReadRawValue(FetchFieldPlace& place, std::string& value)
{
    value.clear();
    if (IsTextSourceKind(m_nKind)) {
        if (m_strSeparator.empty()) {
            // An unset position or length is -1 and would become a huge number in the casts below.
            // Positions count from 1: place 3,4 of "ABCDEFGH" is "CDEF".
            if (place.position < 1 || place.length < 0)
                return;
            const std::string slice =
                trv::Mid(m_strCurrentLine, static_cast<std::size_t>(place.position - 1),
                         static_cast<std::size_t>(place.length));
            value.assign(trv::Trim(slice));
            return;
        }
        // Not trimmed here; EvaluateField does that through FinishValue.
        value.assign(SeparatedField(place));
        return;
    }
    if (m_nKind == FETCH_KIND_INI) {
        const std::string_view entry = m_strCurrentIniEntry;
        const std::size_t equals = entry.find('=');
        if (place.position == 0) {
            // An entry without "=" has equals at npos, and substr then returns all of it.
            value.assign(entry.substr(0, equals));
            return;
        }
        if (place.position < 0 || equals == std::string_view::npos)
            return;
        std::string_view rest = entry.substr(equals + 1);
        // With the entry "SIZE=10;20;30" and the separator ";", position 1 skips nothing and gives
        // "10", position 2 skips once and gives "20", and position 4 runs out of separators and
        // stays empty. Without a separator only position 1 has a value.
        for (int skip = 1; skip < place.position; ++skip) {
            const std::size_t next =
                m_strSeparator.empty() ? std::string_view::npos : rest.find(m_strSeparator);
            if (next == std::string_view::npos)
                return;
            rest.remove_prefix(next + m_strSeparator.size());
        }
        // Searching for an empty separator would match at 0 and cut the value to nothing.
        if (!m_strSeparator.empty())
            rest = rest.substr(0, rest.find(m_strSeparator));
        value.assign(rest);
        return;
    }
    if (m_nKind == FETCH_KIND_DATABASE)
        ReadDatabaseValue(place, value); // FetchDatabase.cpp
    // FIXED, LIST and FETCH_CALCULATED definitions have no raw values (an SQL-family
    // definition is a database one once opened).
}

std::string_view CFetch::SeparatedField(const FetchFieldPlace& place)
{
    // A line not yet split (the WHERE tests it before it is accepted) is split here, so the
    // filter and the reader see the same fields.
    if (m_arrLineFields.IsEmpty())
        SplitCurrentLine();
    // Positions count from 1, and one past the last field reads as empty. The view returned
    // otherwise points into m_arrLineFields and is valid until that array changes.
    if (place.position < 1 || place.position > m_arrLineFields.GetSize())
        return {};
    return m_arrLineFields[place.position - 1];
}

std::string CFetch::GetOutputValue(const std::string& name)
{
    const std::string* value = FindSetValue(name);
    // A field never set and one set to empty text look the same to the caller.
    return value ? *value : std::string();
}
