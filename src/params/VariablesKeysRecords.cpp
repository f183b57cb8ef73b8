// Moving entities to and from the records of data definitions, variable by variable.

#include "KLV/Geodesy.h"
#include "KLV/Trace.h"
#include "params/VariablesKeys.h"

#include <algorithm>
#include <cstdint>

namespace {

// The default of a variable as a number; an empty default is 0.
double DefaultNumber(const TVariableValue& value)
{
    // The branch is picked at compile time for the type the variant holds: numbers and booleans
    // are cast, a date gives its value as a double, and anything else, text included, gives 0, so
    // a default held as the text "5" counts as 0 here.
    return std::visit(
        [](const auto& held) -> double {
            using T = std::decay_t<decltype(held)>;
            if constexpr (std::is_arithmetic_v<T>)
                return static_cast<double>(held);
            else if constexpr (std::is_same_v<T, trv::OleDate>)
                return held.GetValue();
            else
                return 0.0;
        },
        value);
}

// The cast drops the fraction, so a default of 2.9 gives 2; the number must fit an int.
int DefaultInt(const TVariableValue& value)
{
    return static_cast<int>(DefaultNumber(value));
}

std::string DefaultText(const TVariableValue& value)
{
    // Only a default held as text gives text; a number or date default yields an empty string
    // rather than its printed form.
    const auto* text = std::get_if<std::string>(&value);
    return text ? *text : std::string();
}

trv::OleDate DefaultDate(const TVariableValue& value)
{
    // A date default keeps the status it was registered with; any other default is first reduced
    // to a number and taken as the date's value.
    if (const auto* date = std::get_if<trv::OleDate>(&value))
        return *date;
    return trv::OleDate(DefaultNumber(value));
}

// What a date variable takes when its field gives nothing.
trv::OleDate DateFallback(const TVariableValue& value)
{
    trv::OleDate fallback = DefaultDate(value);
    // The status is set after the copy, so that a default registered with another status still
    // reaches the entity as a valid date.
    fallback.SetStatus(trv::OleDate::valid);
    return fallback;
}

bool MapHolds(const TFieldMap& fields, const std::string& name)
{
    // Only the presence of the key counts; its mapped value may be empty.
    return fields.find(name) != fields.end();
}

// One of the item fields is in the map with a value that is not empty.
bool MapHoldsItemWithValue(const TFieldMap& fields, const CSmartStringArray& items)
{
    for (const std::string& item : items) {
        const auto found = fields.find(item);
        if (found != fields.end() && !found->second.empty())
            return true;
    }
    return false;
}

// One of the item fields is in the map with its own name as value.
bool MapHoldsItemNamingItself(const TFieldMap& fields, const CSmartStringArray& items)
{
    // The value must equal the key: an entry X mapped to X selects the variable, X mapped to Y
    // does not. One matching item is enough.
    for (const std::string& item : items) {
        const auto found = fields.find(item);
        if (found != fields.end() && found->second == item)
            return true;
    }
    return false;
}

// These kinds live in one record field called by the variable's own name, so a field map can
// select them by that name. Kinds left to the default use item names, a definition list or no
// field.
bool IsFilteredByName(int kind)
{
    switch (kind) {
    case VAR_BOOL:
    case VAR_INT:
    case VAR_FLOAT:
    case VAR_STRING:
    case VAR_DOUBLE:
    case VAR_DATE:
    case VAR_DURATION:
    case VAR_INT_AS_MINUTES:
    case VAR_ENUM:
    case VAR_FLOAT_ALT_FORMAT:
    case VAR_TIME_OF_DAY:
    case VAR_FLOAT_LIST:
    case VAR_STRING_LIST:
    case VAR_WORD_LIST:
        return true;
    default:
        return false;
    }
}

// Whether a read with a field map takes the variable.
bool IsSelectedForRead(const TVarKeyStruct& variable, const TFieldMap& fields)
{
    if (IsFilteredByName(variable.kind))
        return MapHolds(fields, variable.name);
    if (variable.kind == VAR_TIMETABLE || variable.kind == VAR_TIMEWINDOW)
        return MapHoldsItemWithValue(fields, variable.itemNames);
    if (variable.kind == VAR_COORDINATES)
        return MapHoldsItemNamingItself(fields, variable.itemNames);
    // Definition-list, computed and catalogue kinds pass whatever the map holds. Requirements hand
    // the map on to their list, and computed or catalogue kinds end up in ReadCustom, which
    // receives it too.
    return true;
}

// Stricter than the read side: time tables and windows need an item mapped to its own name, not
// just to some value, and computed or catalogue kinds must have their name in the map, or they are
// skipped before WriteCustom is reached.
bool IsSelectedForWrite(const TVarKeyStruct& variable, const TFieldMap& fields)
{
    switch (variable.kind) {
    case VAR_TIMETABLE:
    case VAR_TIMEWINDOW:
    case VAR_COORDINATES:
        return MapHoldsItemNamingItself(fields, variable.itemNames);
    case VAR_REQUIREMENTS:
    case VAR_ORDER_INFO:
    case VAR_RESOURCE_INFO:
    case VAR_ORDER_LINE_INFO:
        return true;
    default:
        return MapHolds(fields, variable.name);
    }
}

// The options come in by value, so the caller's own copy keeps its raw setting for other fields.
TFieldWrite WithRaw(TFieldWrite how, int raw)
{
    how.raw = raw != 0;
    return how;
}

bool IsLocated(const TGeoCoordinate& block)
{
    // Both halves are needed: a point with a longitude but the marker as latitude counts as not
    // located.
    return block.longitude != kNotLocatedCoordinate && block.latitude != kNotLocatedCoordinate;
}

// Imported coordinates never erase known ones, and a point found in the locations table
// (lookup state 1) stays.
void MergeCoordinates(TGeoCoordinate& target, const TGeoCoordinate& read)
{
    // With nothing known to protect, the whole block is taken, even when the read point is not
    // located either.
    if (!IsLocated(target)) {
        target = read;
        return;
    }
    // An equal point leaves the target block wholly untouched, its other members included. For
    // example, a target at 2.35, 48.85 with kind 0 is replaced by a read 2.36, 48.85, but with
    // kind 1 it stays.
    const bool differs = read.longitude != target.longitude || read.latitude != target.latitude;
    if (IsLocated(read) && differs && target.kind != 1)
        target = read;
}

} // namespace

int CVariablesKeys::ReadFromFetch(const TEntityRef& entity, CFieldRecord& record, int direct,
                                  const TFieldMap* fields)
{
    // A read-only entity is shown, never read into.
    if (entity.IsReadOnly())
        return 0;
    // Direct reads and field maps may give any name a value.
    const std::shared_ptr<const TReadPlan> plan =
        direct == 0 && !fields ? ReadPlan(record, entity) : nullptr;
    // A plan exists only for plain reads of a record that gives its fields an id. It saves asking
    // the record for fields its definition cannot hold; the loop further down does the same work
    // variable by variable.
    if (plan) {
        // The plan's places were worked out for this entity's type.
        char* const bytes = entity.Bytes();
        for (const TReadStep& step : *plan) {
            // A place is set only on steps that are not asked, so the converted default can be
            // stored without locating the field or checking a result.
            if (step.offset >= 0) {
                StoreDefault(step, bytes + step.offset);
                continue;
            }
            int result = 0;
            if (step.ask) {
                result = ReadByKind(*step.variable, entity, record, direct, fields);
            } else {
                // Kinds from 100 up belong to the derived catalogue, which alone can set their
                // absent value; the rest have it prepared in the step.
                result = step.kind >= 100 ? ReadCustomAbsent(step.index, entity)
                                          : ReadAbsent(step, entity);
            }
            // A 2 from any of the three calls means the kind was not handled, and ReadCustom gets
            // the last word. It also catches catalogue kinds whose absent value the derived class
            // did not set.
            if (result == 2)
                result = ReadCustom(step.index, entity, record, direct, fields);
            if (result == 0)
                return 0;
        }
        return 1;
    }
    // Unlike the plan, this loop meets variables that are not for reading; ReadVariable answers 1
    // for them so that the loop goes on.
    for (int i = 0; i < m_variables.GetSize(); ++i) {
        int result = ReadVariable(i, entity, record, direct, fields);
        if (result == 2)
            result = ReadCustom(i, entity, record, direct, fields);
        if (result == 0)
            return 0;
    }
    return 1;
}

int CVariablesKeys::ReadVariable(int index, const TEntityRef& entity, CFieldRecord& record,
                                 int direct, const TFieldMap* fields)
{
    const TVarKeyStruct* variable = GetVariable(index);
    if (!variable)
        return 0;
    // The answer is 1 and not 2, since 2 would send the variable on to ReadCustom although it is
    // not meant to be read. The default mask of -1 has every bit set and passes.
    if (!(variable->usageMask & VAR_USE_READ))
        return 1;
    if (fields && !IsSelectedForRead(*variable, *fields))
        return 1;
    return ReadByKind(*variable, entity, record, direct, fields);
}

namespace {

// Whether a variable moves between entity and record: 2 for kinds that are computed or shown
// only (nothing to move), 0 for a time table or window without its two item names, -1 when
// it moves.
int CheckMovable(const TVarKeyStruct& v)
{
    const int kind = v.kind;
    // Answering 2 hands the variable to ReadCustom or WriteCustom. It covers the computed kinds
    // and any number outside 1 to 27, such as the catalogue's kinds from 100 up.
    if (kind >= 100 || kind == VAR_FLOAT_SUM || kind == VAR_DATE_EXPRESSION ||
        kind == VAR_DOUBLE_NO_COORDINATE || kind == VAR_FLOAT_SUM_ALT_FORMAT ||
        kind == VAR_WEEK_NUMBER || kind == VAR_DAY_OF_WEEK || kind < VAR_BOOL ||
        kind > VAR_COORDINATES)
        return 2;
    // The time table and window branches index item names 0 and 1 without another check, so any
    // other count must stop here. The 0 ends the whole read or write.
    if ((kind == VAR_TIMETABLE || kind == VAR_TIMEWINDOW) && v.itemNames.GetSize() != 2)
        return 0;
    // Callers leave early on any result from 0 up, so a negative value is what lets them carry on.
    return -1;
}

} // namespace

int CVariablesKeys::ReadByKind(const TVarKeyStruct& v, const TEntityRef& entity,
                               CFieldRecord& record, int direct, const TFieldMap* fields)
{
    const int kind = v.kind;
    if (const int skip = CheckMovable(v); skip >= 0)
        return skip;
    // The address is untyped: each case casts it to the storage its kind implies, so a variable
    // must be registered with a member of exactly that type. Int-like kinds, booleans and times
    // share int32_t.
    void* storage = v.member ? v.member->Locate(entity) : nullptr;
    if (!storage) {
        TRV_TRACE(1, "CVariablesKeys::ReadVariable", "%s: entity without this field",
                  v.name.c_str());
        return 0;
    }
    const std::string& name = v.name;
    const TFieldRead how{.required = v.required != 0, .direct = direct != 0, .fields = fields};
    switch (kind) {
    case VAR_BOOL:
        *static_cast<int32_t*>(storage) =
            record.GetFieldBool(name, DefaultInt(v.defaultValue), how);
        break;
    case VAR_INT:
    case VAR_INT_AS_MINUTES:
    case VAR_ENUM:
        *static_cast<int32_t*>(storage) =
            record.GetFieldInt(name, DefaultInt(v.defaultValue), v.minimum, v.maximum, how);
        break;
    case VAR_FLOAT:
    case VAR_FLOAT_ALT_FORMAT:
        *static_cast<float*>(storage) =
            record.GetFieldFloat(name, static_cast<float>(DefaultNumber(v.defaultValue)), how);
        break;
    case VAR_STRING:
        *static_cast<std::string*>(storage) =
            record.GetFieldString(name, DefaultText(v.defaultValue), v.maximum, how);
        break;
    case VAR_DOUBLE:
        *static_cast<double*>(storage) =
            record.GetFieldDouble(name, DefaultNumber(v.defaultValue), how);
        break;
    case VAR_DATE:
        *static_cast<trv::OleDate*>(storage) =
            record.GetFieldDate(name, DateFallback(v.defaultValue), how);
        break;
    case VAR_DURATION:
    case VAR_TIME_OF_DAY:
        *static_cast<int32_t*>(storage) =
            record.GetFieldTime(name, DefaultInt(v.defaultValue), v.minimum, v.maximum, how);
        break;
    case VAR_TIMETABLE: {
        // Starts and ends come from two separate fields with a common minimum; starts are bounded
        // by maximum and ends by secondMaximum.
        const CSmartIntArray starts =
            record.GetFieldListTime(v.itemNames[0], v.minimum, v.maximum, how);
        const CSmartIntArray ends =
            record.GetFieldListTime(v.itemNames[1], v.minimum, v.secondMaximum, how);
        // The old windows are reset before any is added, so a repeated read replaces the table
        // instead of extending it.
        v.member->ResetWindows(storage);
        // The longer list sets the number of windows and the missing side is filled with 0: starts
        // 480 and 840 with the single end 720 give the windows 480 to 720 and 840 to 0.
        const int count = std::max(starts.GetSize(), ends.GetSize());
        for (int i = 0; i < count; ++i)
            v.member->AddWindow(storage, i < starts.GetSize() ? starts[i] : 0,
                                i < ends.GetSize() ? ends[i] : 0);
        break;
    }
    case VAR_TIMEWINDOW: {
        // One default serves both ends of the window, since the variable has only one default
        // value.
        const int fallback = DefaultInt(v.defaultValue);
        const int start = record.GetFieldTime(v.itemNames[0], fallback, v.minimum, v.maximum, how);
        const int end =
            record.GetFieldTime(v.itemNames[1], fallback, v.minimum, v.secondMaximum, how);
        v.member->AddWindow(storage, start, end);
        break;
    }
    case VAR_REQUIREMENTS:
        // Without a definition list the entity keeps the requirements it had, and the read still
        // counts as done.
        if (const CVariableDefinitionList* list = GetDefinitionList(kind))
            list->ParseValues(record, true, direct, fields, true,
                              *static_cast<TRequirementValues*>(storage));
        break;
    case VAR_ORDER_INFO:
    case VAR_RESOURCE_INFO:
    case VAR_ORDER_LINE_INFO: {
        auto& values = *static_cast<CSmartStringArray*>(storage);
        // The values are emptied before the list is looked up, so without a list they end up
        // empty, unlike requirements, which stay as they were.
        values.SetSize(0);
        if (const CVariableDefinitionList* list = GetDefinitionList(kind))
            list->ReadInformativeValues(values, record);
        break;
    }
    case VAR_FLOAT_LIST: {
        auto& values = *static_cast<CSmartFloatArray*>(storage);
        values.SetSize(0);
        values.Append(record.GetFieldListFloat(name, how));
        break;
    }
    case VAR_STRING_LIST: {
        auto& values = *static_cast<CSmartStringArray*>(storage);
        values.SetSize(0);
        record.GetFieldListStrings(name, values, how);
        break;
    }
    case VAR_WORD_LIST: {
        auto& values = *static_cast<CSmartWordArray*>(storage);
        values.SetSize(0);
        // The empty-item marker is compared while the value is still an int; after the narrowing
        // to unsigned short it could no longer be told apart reliably. Numbers must lie within 0
        // to 65535 to keep their value.
        for (const int value : record.GetFieldListInt(name, how))
            if (value != kEmptyListItem)
                values.Add(static_cast<unsigned short>(value));
        break;
    }
    case VAR_COORDINATES: {
        TGeoCoordinate read;
        // Coordinates are read from the source itself, converted as the format says.
        record.GetFieldCoordinates(read, v.itemNames, DefaultNumber(v.defaultValue),
                                   TFieldRead{.required = v.required != 0});
        // The record fills a separate block, not the entity's own, so that the merge can still
        // compare the old point with the new one.
        MergeCoordinates(*static_cast<TGeoCoordinate*>(storage), read);
        break;
    }
    default:
        return 2;
    }
    return 1;
}

namespace {

// Kinds read as their default when the definition lacks their fields; the others (coordinates,
// requirements, informative values, the catalogue's own) are always asked for.
bool ReadsDefaultWhenAbsent(const TVarKeyStruct& v)
{
    // A kind accepted here needs its absent value prepared in ReadPlan and stored by ReadAbsent or
    // StoreDefault.
    switch (v.kind) {
    case VAR_BOOL:
    case VAR_INT:
    case VAR_INT_AS_MINUTES:
    case VAR_ENUM:
    case VAR_FLOAT:
    case VAR_FLOAT_ALT_FORMAT:
    case VAR_STRING:
    case VAR_DOUBLE:
    case VAR_DATE:
    case VAR_DURATION:
    case VAR_TIME_OF_DAY:
    case VAR_FLOAT_LIST:
    case VAR_STRING_LIST:
    case VAR_WORD_LIST:
        return true;
    case VAR_TIMETABLE:
    case VAR_TIMEWINDOW:
        // Without exactly two names the variable remains an asked one, so ReadByKind rejects it
        // just as it does in a read without a plan.
        return v.itemNames.GetSize() == 2;
    default:
        return false;
    }
}

// Kinds whose default a plan stores straight at the field's place.
bool StoresDefaultInPlace(int kind)
{
    // This list must agree with StoreDefault, which treats every kind it does not name as an
    // int32_t. Lists and time tables are left out because they are emptied through their container
    // or accessor.
    switch (kind) {
    case VAR_BOOL:
    case VAR_INT:
    case VAR_INT_AS_MINUTES:
    case VAR_ENUM:
    case VAR_DURATION:
    case VAR_TIME_OF_DAY:
    case VAR_FLOAT:
    case VAR_FLOAT_ALT_FORMAT:
    case VAR_STRING:
    case VAR_DOUBLE:
    case VAR_DATE:
        return true;
    default:
        return false;
    }
}

bool SameType(const std::type_info* first, const std::type_info* second)
{
    // The addresses are compared first as a shortcut; the same type may have more than one
    // type_info object, so the objects are compared next. Two nulls match, while a null and a type
    // do not.
    return first == second || (first && second && *first == *second);
}

// Coordinates or a catalogue kind of items (kind 100 and above) whose item fields no record of
// the definition holds, and which the record need not report missing.
bool LacksEveryItem(const TVarKeyStruct& v, CFieldRecord& record)
{
    // Without item names the loop below would find nothing and claim that all are lacking, so that
    // case is answered first.
    if ((v.kind < 100 && v.kind != VAR_COORDINATES) || v.required || v.itemNames.GetSize() == 0)
        return false;
    // One field that the record can hold is enough for a normal read, even if the other items are
    // absent.
    for (const std::string& item : v.itemNames)
        if (record.CanHoldField(item))
            return false;
    return true;
}

} // namespace

// Builds the steps once per set of fields and entity type, then returns the kept plan. Steps point
// into the key set's variables and hold converted copies of their defaults, so a variable's
// default, bounds and usage have to be settled before the first read.
std::shared_ptr<const CVariablesKeys::TReadPlan> CVariablesKeys::ReadPlan(CFieldRecord& record,
                                                                          const TEntityRef& entity)
{
    const unsigned long long id = record.GetFieldsId();
    // An id of 0 gives nothing to recognise the definition by, so the caller goes through the
    // variables one by one.
    if (id == 0)
        return nullptr;
    const int count = m_variables.GetSize();
    // The entity type is part of the match because stored offsets fit only that type. The variable
    // count makes a plan built before another variable was added miss, and a new one is built.
    for (const TKnownPlan& known : m_absentFields)
        if (known.fieldsId == id && known.variableCount == count &&
            SameType(known.entityType, entity.Type()))
            return known.plan;
    auto plan = std::make_shared<TReadPlan>();
    for (int i = 0; i < count; ++i) {
        const TVarKeyStruct& v = *m_variables[i];
        if (!(v.usageMask & VAR_USE_READ))
            continue;
        // The reference holds only for this pass: the next emplace_back may move the steps.
        TReadStep& step = plan->emplace_back();
        step.variable = &v;
        step.member = v.member.get();
        step.index = i;
        step.kind = v.kind;
        // A required field is still asked for: the record reports it missing.
        if (LacksEveryItem(v, record)) {
            // The answer settled here stands for coordinates and catalogue kinds, because the test
            // that follows skips them. Catalogue kinds get no value in the step; ReadCustomAbsent
            // is asked to set it.
            step.ask = false;
            // Read coordinates merge into the entity's: fields no record has read the same
            // every time.
            if (v.kind == VAR_COORDINATES)
                record.GetFieldCoordinates(step.coordinates, v.itemNames,
                                           DefaultNumber(v.defaultValue), TFieldRead{});
        }
        if (v.required || !ReadsDefaultWhenAbsent(v))
            continue;
        // A time table or window counts as held when either of its two fields can exist, so a
        // record with starts alone is still read in the usual way.
        bool held = false;
        if (v.kind == VAR_TIMETABLE || v.kind == VAR_TIMEWINDOW)
            for (const std::string& item : v.itemNames)
                held = held || record.CanHoldField(item);
        else
            held = record.CanHoldField(v.name);
        if (held)
            continue;
        step.ask = false;
        switch (v.kind) {
        case VAR_INT:
        case VAR_INT_AS_MINUTES:
        case VAR_ENUM:
            // The bounds are applied now because an asked read passes the same bounds to
            // GetFieldInt along with the default, while the plan stores its number without going
            // through the record.
            step.intValue = ClampToBounds(DefaultInt(v.defaultValue), v.minimum, v.maximum);
            break;
        case VAR_FLOAT:
        case VAR_FLOAT_ALT_FORMAT:
            step.floatValue = static_cast<float>(DefaultNumber(v.defaultValue));
            break;
        case VAR_STRING:
            step.textValue = DefaultText(v.defaultValue);
            break;
        case VAR_DOUBLE:
            step.doubleValue = DefaultNumber(v.defaultValue);
            break;
        case VAR_DATE:
            step.dateValue = DateFallback(v.defaultValue);
            break;
        default:
            // Booleans, durations, times of day and time windows take the number without bounds.
            // Time tables and lists get it too but do not use it, as ReadAbsent just empties them.
            step.intValue = DefaultInt(v.defaultValue);
            break;
        }
        // A negative offset leaves the step to ReadAbsent, which locates the field in each entity.
        // A variable without a member goes there too and makes the read fail.
        if (step.member && StoresDefaultInPlace(v.kind))
            step.offset = step.member->FixedOffset(entity);
    }
    // An import reads a few definitions (orders, their lines): the last few are kept.
    constexpr size_t kKept = 4;
    // Dropping the oldest entry before adding keeps at most four. The order is that of building,
    // not of last use, and a read under way keeps its plan through its own shared pointer.
    if (m_absentFields.size() >= kKept)
        m_absentFields.erase(m_absentFields.begin());
    m_absentFields.push_back({id, count, entity.Type(), plan});
    return plan;
}

int CVariablesKeys::ReadAbsent(const TReadStep& step, const TEntityRef& entity)
{
    void* storage = step.member ? step.member->Locate(entity) : nullptr;
    // An entity without the field fails the read here as well, so the result does not depend on
    // whether the record could hold the field.
    if (!storage) {
        TRV_TRACE(1, "CVariablesKeys::ReadVariable", "%s: entity without this field",
                  step.variable->name.c_str());
        return 0;
    }
    // In-place kinds arrive here when their offset is not fixed; only the way the address is found
    // differs from the direct store.
    if (StoresDefaultInPlace(step.kind)) {
        StoreDefault(step, static_cast<char*>(storage));
        return 1;
    }
    switch (step.kind) {
    case VAR_TIMETABLE:
        // This matches a read that returns two empty lists: the windows are reset and none is
        // added.
        step.member->ResetWindows(storage);
        break;
    case VAR_TIMEWINDOW:
        // Start and end both take the one default, so a default of 480 gives the window 480 to
        // 480.
        step.member->AddWindow(storage, step.intValue, step.intValue);
        break;
    case VAR_FLOAT_LIST:
        static_cast<CSmartFloatArray*>(storage)->SetSize(0);
        break;
    case VAR_STRING_LIST:
        static_cast<CSmartStringArray*>(storage)->SetSize(0);
        break;
    case VAR_WORD_LIST:
        static_cast<CSmartWordArray*>(storage)->SetSize(0);
        break;
    case VAR_COORDINATES:
        // The merge cannot be settled in the plan because its outcome depends on the point each
        // entity already has.
        MergeCoordinates(*static_cast<TGeoCoordinate*>(storage), step.coordinates);
        break;
    default:
        return 2;
    }
    return 1;
}

// The address must belong to a live object of the kind's storage type. Strings and dates are
// assigned, not constructed, so raw memory will not do.
void CVariablesKeys::StoreDefault(const TReadStep& step, char* field)
{
    switch (step.kind) {
    case VAR_FLOAT:
    case VAR_FLOAT_ALT_FORMAT:
        *reinterpret_cast<float*>(field) = step.floatValue;
        break;
    case VAR_STRING:
        *reinterpret_cast<std::string*>(field) = step.textValue;
        break;
    case VAR_DOUBLE:
        *reinterpret_cast<double*>(field) = step.doubleValue;
        break;
    case VAR_DATE:
        *reinterpret_cast<trv::OleDate*>(field) = step.dateValue;
        break;
    // Only int32_t kinds may end up here; a new in-place kind with other storage needs its own
    // case.
    default:
        *reinterpret_cast<int32_t*>(field) = step.intValue;
        break;
    }
}

bool CVariablesKeys::WriteToFetch(const TEntityRef& entity, CFieldRecord& record, int outputIndex,
                                  const std::string& tag, int outputFlag, const TFieldMap* fields)
{
    // Variables are written in registration order, and the first 0 ends the write; nothing here
    // takes back the fields set before it.
    for (int i = 0; i < m_variables.GetSize(); ++i) {
        int result = WriteVariable(i, entity, record, outputIndex, tag, outputFlag, fields);
        // WriteCustom is not given the tag, which only the requirements branch of WriteByKind
        // uses.
        if (result == 2)
            result = WriteCustom(i, entity, record, outputIndex, outputFlag, fields);
        if (result == 0)
            return false;
    }
    return true;
}

int CVariablesKeys::WriteVariable(int index, const TEntityRef& entity, CFieldRecord& record,
                                  int outputIndex, const std::string& tag, int outputFlag,
                                  const TFieldMap* fields)
{
    const TVarKeyStruct* variable = GetVariable(index);
    if (!variable)
        return 0;
    if (!(variable->usageMask & VAR_USE_WRITE))
        return 1;
    // A variable left out by the map counts as done, so a partial write does not stop at it or
    // fall through to WriteCustom.
    if (fields && !IsSelectedForWrite(*variable, *fields))
        return 1;
    return WriteByKind(*variable, entity, record, outputIndex, tag, outputFlag, fields);
}

int CVariablesKeys::WriteByKind(const TVarKeyStruct& v, const TEntityRef& entity,
                                CFieldRecord& record, int outputIndex, const std::string& tag,
                                int outputFlag, const TFieldMap* fields)
{
    const int kind = v.kind;
    if (const int skip = CheckMovable(v); skip >= 0)
        return skip;
    // Writing goes through the read-only lookup, so the entity is not changed and the casts below
    // stay const.
    const void* storage = v.member ? v.member->LocateRead(entity) : nullptr;
    if (!storage) {
        TRV_TRACE(1, "CVariablesKeys::WriteVariable", "%s: entity without this field",
                  v.name.c_str());
        return 0;
    }
    const std::string& name = v.name;
    const TFieldWrite how{.append = outputIndex != 0, .storeOnly = outputFlag != 0};
    switch (kind) {
    case VAR_BOOL:
        // Any value other than 0 is written as true, so the exact number in the entity does not
        // survive a write and a read.
        record.SetFieldBool(name, *static_cast<const int32_t*>(storage) != 0, how);
        break;
    case VAR_INT:
    case VAR_INT_AS_MINUTES:
    case VAR_ENUM:
        record.SetFieldInt(name, *static_cast<const int32_t*>(storage), v.minimum, v.maximum, how);
        break;
    case VAR_FLOAT:
    case VAR_FLOAT_ALT_FORMAT:
        // The raw option is added for floats and float lists only; doubles are written with the
        // plain options.
        record.SetFieldFloat(name, *static_cast<const float*>(storage), WithRaw(how, v.rawFloat));
        break;
    case VAR_STRING:
        record.SetFieldString(name, *static_cast<const std::string*>(storage), v.maximum, how);
        break;
    case VAR_DOUBLE:
        record.SetFieldDouble(name, *static_cast<const double*>(storage), how);
        break;
    case VAR_DATE:
        record.SetFieldDate(name, *static_cast<const trv::OleDate*>(storage), how);
        break;
    case VAR_DURATION:
    case VAR_TIME_OF_DAY:
        record.SetFieldTime(name, *static_cast<const int32_t*>(storage), v.minimum, v.maximum, how);
        break;
    case VAR_TIMETABLE: {
        CSmartIntArray starts;
        CSmartIntArray ends;
        // Each window adds one start and one end, so both lists have equal length and the read can
        // pair them again by position. A table without windows still writes two empty lists.
        for (int i = 0; i < v.member->GetWindowCount(storage); ++i) {
            int32_t start = 0;
            int32_t end = 0;
            v.member->GetWindow(storage, i, start, end);
            starts.Add(start);
            ends.Add(end);
        }
        record.SetFieldListTime(v.itemNames[0], starts, v.minimum, v.maximum, how);
        record.SetFieldListTime(v.itemNames[1], ends, v.minimum, v.secondMaximum, how);
        break;
    }
    case VAR_TIMEWINDOW: {
        // Both times begin at 0, which is what gets written if GetWindow leaves them alone.
        int32_t start = 0;
        int32_t end = 0;
        v.member->GetWindow(storage, 0, start, end);
        record.SetFieldTime(v.itemNames[0], start, v.minimum, v.maximum, how);
        record.SetFieldTime(v.itemNames[1], end, v.minimum, v.secondMaximum, how);
        break;
    }
    case VAR_REQUIREMENTS:
        if (const CVariableDefinitionList* list = GetDefinitionList(kind)) {
            const auto& values = *static_cast<const TRequirementValues*>(storage);
            // The values go out twice, once under the caller's tag and once under an empty one,
            // with the same field map filtering both.
            list->WriteValues(record, tag, values, fields);
            list->WriteValues(record, std::string(), values, fields);
        }
        break;
    case VAR_ORDER_INFO:
    case VAR_RESOURCE_INFO:
    case VAR_ORDER_LINE_INFO:
        if (const CVariableDefinitionList* list = GetDefinitionList(kind))
            list->WriteInformativeValues(record, *static_cast<const CSmartStringArray*>(storage),
                                         fields);
        break;
    case VAR_FLOAT_LIST:
        record.SetFieldListFloat(name, *static_cast<const CSmartFloatArray*>(storage),
                                 WithRaw(how, v.rawFloat));
        break;
    case VAR_STRING_LIST:
        record.SetFieldListString(name, *static_cast<const CSmartStringArray*>(storage), how);
        break;
    case VAR_WORD_LIST: {
        const auto& words = *static_cast<const CSmartWordArray*>(storage);
        // An empty word list sets nothing, so the field keeps what the record has; empty float and
        // string lists are passed on to the record.
        if (words.GetSize() == 0)
            break;
        // The record takes a list of ints, so the words are widened first, which loses nothing.
        CSmartIntArray values;
        for (const unsigned short word : words)
            values.Add(word);
        record.SetFieldListInt(name, values, how);
        break;
    }
    case VAR_COORDINATES:
        record.SetFieldCoordinates(v.itemNames, *static_cast<const TGeoCoordinate*>(storage), how);
        break;
    default:
        return 2;
    }
    return 1;
}

int CVariablesKeys::ReadCustom(int, const TEntityRef&, CFieldRecord&, int, const TFieldMap*)
{
    // Answering 1 lets the computed kinds, which have nothing to move, pass without ending the
    // read. A derived class overrides this for kinds it stores itself.
    return 1;
}

int CVariablesKeys::WriteCustom(int, const TEntityRef&, CFieldRecord&, int, int, const TFieldMap*)
{
    return 1;
}

int CVariablesKeys::ReadCustomAbsent(int, const TEntityRef&)
{
    // With 2, ReadFromFetch goes on to ReadCustom, so an override may answer 1 only once it has
    // set the field itself; 0 ends the read.
    return 2;
}
