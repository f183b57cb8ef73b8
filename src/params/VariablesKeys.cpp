/*
 * Registers variables, each a named, typed description of one field of an entity, and finds them
 * again by key. The typed adders pack their arguments and pass through AddVariable, directly or by
 * way of AddVariableWithItems, so the check of the accessor's type, the revision count and the
 * entry in the owning map happen in one place. Registration order matters afterwards, because the
 * lookups walk m_variables from the front and stop at the first match. List kinds stand for one
 * field per definition of a program-wide list, so finding them by an indexed name or expanding
 * them into columns needs SetDefinitionList to have been called for that kind.
 */
#include "params/VariablesKeys.h"

#include "KLV/Geodesy.h"
#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "params/Variables.h"

#include <cassert>
#include <cstdlib>

// The kinds whose single variable stands for many fields, addressed as key[index]. These are the
// same four that GetDefinitionList and SetDefinitionList switch on, so a new list kind has to be
// added in all three places.
bool IsListKind(int kind)
{
    return kind == VAR_REQUIREMENTS || kind == VAR_ORDER_INFO || kind == VAR_RESOURCE_INFO ||
           kind == VAR_ORDER_LINE_INFO;
}

namespace {

// The type a kind's member must have; null when the layer does not look at the storage
// itself (computed kinds, windows, requirement values, the catalogue's kinds).
const std::type_info* StorageOfKind(int kind)
{
    // The match is exact, with no conversion: a flag must be kept in an int32_t, and a member
    // declared as bool or as an enumeration type is refused. Several kinds share one storage type,
    // so the check can't tell a duration from a plain integer. Requirement values, time windows
    // and timetables reach the default and go unchecked.
    switch (kind) {
    case VAR_BOOL:
    case VAR_INT:
    case VAR_DURATION:
    case VAR_INT_AS_MINUTES:
    case VAR_ENUM:
    case VAR_TIME_OF_DAY:
        return &typeid(int32_t);
    case VAR_FLOAT:
    case VAR_FLOAT_ALT_FORMAT:
        return &typeid(float);
    case VAR_STRING:
        return &typeid(std::string);
    case VAR_DOUBLE:
    case VAR_DOUBLE_NO_COORDINATE:
        return &typeid(double);
    case VAR_DATE:
        return &typeid(trv::OleDate);
    // These list kinds hold one text per definition in a single string array, so they share their
    // storage with the plain string list.
    case VAR_ORDER_INFO:
    case VAR_RESOURCE_INFO:
    case VAR_ORDER_LINE_INFO:
    case VAR_STRING_LIST:
        return &typeid(CSmartStringArray);
    case VAR_FLOAT_LIST:
        return &typeid(CSmartFloatArray);
    case VAR_WORD_LIST:
        return &typeid(CSmartWordArray);
    case VAR_COORDINATES:
        return &typeid(TGeoCoordinate);
    default:
        return nullptr;
    }
}

// Kinds that may be registered without an accessor and without a trace message, as no single field
// stands behind them.
bool IsComputedKind(int kind)
{
    return kind == VAR_FLOAT_SUM || kind == VAR_DATE_EXPRESSION ||
           kind == VAR_FLOAT_SUM_ALT_FORMAT || kind == VAR_WEEK_NUMBER || kind == VAR_DAY_OF_WEEK;
}

} // namespace

std::string TVarKeyStruct::GetKeyName() const
{
    // A given name wins over the item names. Without one the key is the item names joined by
    // commas, so items X and Y give "X,Y", and a variable with neither has an empty key.
    if (!name.empty())
        return name;
    std::string key;
    for (int i = 0; i < itemNames.GetSize(); ++i) {
        if (i > 0)
            key += ",";
        key += itemNames[i];
    }
    return key;
}

std::string TVarKeyStruct::GetCaption() const
{
    // For list kinds captionKey holds the name of a definition, which is data and not a
    // translation key, so it is returned as it stands. FindVariable fills it that way in the copy
    // it hands out.
    if (IsListKind(kind))
        return captionKey;
    return Translate(captionKey);
}

CVariablesKeys::CVariablesKeys() = default;
CVariablesKeys::~CVariablesKeys() = default;

// The common end of all adders. Null means the variable was refused, and then neither the array,
// the revision nor the owner has changed. The maximum comes before the minimum here, while the
// adders that take both from their callers have the minimum first; as all of these are plain ints,
// a swapped pair compiles without complaint.
TVarKeyStruct*
CVariablesKeys::AddVariable(const std::string& name, int kind, TVarAccessorPtr member,
                            const TVariableValue& defaultValue, const std::string& caption,
                            const std::string& explanation, int required, int usageMask,
                            int maximum, int minimum, int rawFloat, int secondMaximum)
{
    // A member of the wrong type would be read as another type: refuse it at registration.
    const std::type_info* storage = StorageOfKind(kind);
    // Runs before anything is allocated or stored. It is skipped without an accessor and for kinds
    // whose storage is not prescribed. In a build with asserts the program stops here; otherwise
    // the caller gets null.
    if (member && storage && member->StorageType() != *storage) {
        TRV_TRACE(1, "CVariablesKeys::AddVariable", "%s: member type does not fit kind %d",
                  name.c_str(), kind);
        assert(!"variable member of the wrong type for its kind");
        return nullptr;
    }
    // Only a trace: the variable is still registered. Computed kinds and kinds from 100 up are
    // expected to come without an accessor and stay silent.
    if (!member && !IsComputedKind(kind) && kind < 100)
        TRV_TRACE(3, "CVariablesKeys::AddVariable", "%s: kind %d without member", name.c_str(),
                  kind);
    auto* variable = new TVarKeyStruct;
    variable->name = name;
    variable->kind = kind;
    variable->captionKey = caption;
    variable->explanationKey = explanation;
    // The accessor is moved from here on, so any check on `member` has to stay above this line.
    variable->member = std::move(member);
    variable->defaultValue = defaultValue;
    variable->required = required;
    variable->rawFloat = rawFloat;
    variable->usageMask = usageMask;
    variable->maximum = maximum;
    variable->minimum = minimum;
    variable->secondMaximum = secondMaximum;
    m_variables.Add(variable);
    // Counts successful registrations, so a changed number shows that the set has grown.
    ++m_revision;
    // A set without an owner works on its own through its own lookups. With one, the map gets the
    // set and not the variable, so a name used in two sets leads to the set that registered it
    // last, while within one set the first variable of that name is found.
    if (m_pOwner)
        m_pOwner->SetAt(name, this);
    return variable;
}

// Registers the variable first and fills in the items on the stored object afterwards, so a
// refusal has to be passed on before the items are touched. `firstValue` counts for VAR_ENUM only;
// other kinds pass 0.
TVarKeyStruct* CVariablesKeys::AddVariableWithItems(
    const CSmartStringArray& itemNames, int kind, TVarAccessorPtr member,
    const TVariableValue& defaultValue, const std::string& caption, const std::string& explanation,
    int required, int usageMask, int firstValue, const std::string& name, int maximum, int minimum,
    int secondMaximum)
{
    TVarKeyStruct* variable =
        AddVariable(name, kind, std::move(member), defaultValue, caption, explanation, required,
                    usageMask, maximum, minimum, 0, secondMaximum);
    if (!variable)
        return nullptr;
    variable->itemNames.Append(itemNames);
    // The limits of an enumeration follow from its names and replace whatever was passed. Three
    // names starting at 1 give minimum 1 and maximum 4, which is one past the value 3 of the last
    // name.
    if (kind == VAR_ENUM) {
        variable->minimum = firstValue;
        variable->maximum = firstValue + itemNames.GetSize();
    }
    return variable;
}

TVarKeyStruct* CVariablesKeys::AddString(const std::string& name, TVarAccessorPtr member,
                                         int maximumLength, const std::string& caption,
                                         const std::string& explanation,
                                         const std::string& defaultText, int required,
                                         int usageMask)
{
    // The longest length travels in the general `maximum` field. The -1 values fill the limits
    // this adder has no argument for, as they do in the adders below.
    return AddVariable(name, VAR_STRING, std::move(member), defaultText, caption, explanation,
                       required, usageMask, maximumLength, -1, 0, -1);
}

TVarKeyStruct* CVariablesKeys::AddInt(const std::string& name, TVarAccessorPtr member,
                                      const std::string& caption, const std::string& explanation,
                                      int defaultValue, int required, int usageMask, int minimum,
                                      int maximum)
{
    // The braces make the default an int32_t, which picks that alternative of TVariableValue, the
    // same type as the storage of the kind. The limits are handed over in the order maximum,
    // minimum.
    return AddVariable(name, VAR_INT, std::move(member), int32_t{defaultValue}, caption,
                       explanation, required, usageMask, maximum, minimum, 0, -1);
}

TVarKeyStruct* CVariablesKeys::AddIntAsMinutes(const std::string& name, TVarAccessorPtr member,
                                               const std::string& caption,
                                               const std::string& explanation, int defaultValue,
                                               int required, int usageMask, int minimum,
                                               int maximum)
{
    return AddVariable(name, VAR_INT_AS_MINUTES, std::move(member), int32_t{defaultValue}, caption,
                       explanation, required, usageMask, maximum, minimum, 0, -1);
}

TVarKeyStruct* CVariablesKeys::AddBool(const std::string& name, TVarAccessorPtr member,
                                       const std::string& caption, const std::string& explanation,
                                       int defaultValue, int required, int usageMask)
{
    // The comparison turns the int into a real bool, so the default holds the bool alternative,
    // although the field itself is an int32_t. Any value other than 0 counts as true.
    return AddVariable(name, VAR_BOOL, std::move(member), defaultValue != 0, caption, explanation,
                       required, usageMask, -1, -1, 0, -1);
}

TVarKeyStruct* CVariablesKeys::AddFloat(const std::string& name, TVarAccessorPtr member,
                                        const std::string& caption, const std::string& explanation,
                                        float defaultValue, int required, int rawFloat,
                                        int usageMask)
{
    // `rawFloat` and `usageMask` change places on the way: callers give rawFloat first,
    // AddVariable takes it after the limits.
    return AddVariable(name, VAR_FLOAT, std::move(member), defaultValue, caption, explanation,
                       required, usageMask, -1, -1, rawFloat, -1);
}

TVarKeyStruct* CVariablesKeys::AddFloatAltFormat(const std::string& name, TVarAccessorPtr member,
                                                 const std::string& caption,
                                                 const std::string& explanation, float defaultValue,
                                                 int required, int rawFloat, int usageMask)
{
    return AddVariable(name, VAR_FLOAT_ALT_FORMAT, std::move(member), defaultValue, caption,
                       explanation, required, usageMask, -1, -1, rawFloat, -1);
}

TVarKeyStruct* CVariablesKeys::AddFloatList(const std::string& name, TVarAccessorPtr member,
                                            const std::string& caption,
                                            const std::string& explanation, int required,
                                            int rawFloat, int usageMask)
{
    // The default is a single float although the storage is a CSmartFloatArray; it is not a list
    // of defaults.
    return AddVariable(name, VAR_FLOAT_LIST, std::move(member), 0.0f, caption, explanation,
                       required, usageMask, -1, -1, rawFloat, -1);
}

TVarKeyStruct* CVariablesKeys::AddWordList(const std::string& name, TVarAccessorPtr member,
                                           const std::string& caption,
                                           const std::string& explanation, int required,
                                           int rawFloat, int usageMask)
{
    return AddVariable(name, VAR_WORD_LIST, std::move(member), int32_t{0}, caption, explanation,
                       required, usageMask, -1, -1, rawFloat, -1);
}

TVarKeyStruct* CVariablesKeys::AddStringList(const std::string& name, TVarAccessorPtr member,
                                             const std::string& caption,
                                             const std::string& explanation, int required,
                                             int usageMask)
{
    // The empty braces give std::monostate, the variant's state for no default at all, which
    // differs from an empty string.
    return AddVariable(name, VAR_STRING_LIST, std::move(member), {}, caption, explanation, required,
                       usageMask, -1, -1, 0, -1);
}

TVarKeyStruct* CVariablesKeys::AddDate(const std::string& name, TVarAccessorPtr member,
                                       const std::string& caption, const std::string& explanation,
                                       const trv::OleDate& defaultDate, int required, int usageMask)
{
    return AddVariable(name, VAR_DATE, std::move(member), defaultDate, caption, explanation,
                       required, usageMask, -1, -1, 0, -1);
}

TVarKeyStruct* CVariablesKeys::AddDateExpression(const std::string& name,
                                                 const std::string& caption,
                                                 const std::string& explanation,
                                                 const trv::OleDate& defaultDate, int required,
                                                 int usageMask)
{
    // There is no accessor to pass: the kind is computed, so AddVariable accepts the null without
    // a trace. The week number and day of week adders below rely on the same rule.
    return AddVariable(name, VAR_DATE_EXPRESSION, nullptr, defaultDate, caption, explanation,
                       required, usageMask, -1, -1, 0, -1);
}

TVarKeyStruct* CVariablesKeys::AddWeekNumber(const std::string& name, const std::string& caption,
                                             const std::string& explanation,
                                             const trv::OleDate& defaultDate, int required,
                                             int usageMask)
{
    return AddVariable(name, VAR_WEEK_NUMBER, nullptr, defaultDate, caption, explanation, required,
                       usageMask, -1, -1, 0, -1);
}

TVarKeyStruct* CVariablesKeys::AddDayOfWeek(const std::string& name, const std::string& caption,
                                            const std::string& explanation,
                                            const trv::OleDate& defaultDate, int required,
                                            int usageMask)
{
    return AddVariable(name, VAR_DAY_OF_WEEK, nullptr, defaultDate, caption, explanation, required,
                       usageMask, -1, -1, 0, -1);
}

TVarKeyStruct* CVariablesKeys::AddDuration(const std::string& name, TVarAccessorPtr member,
                                           int minimum, int maximum, const std::string& caption,
                                           const std::string& explanation, int defaultValue,
                                           int required, int usageMask)
{
    // Here the limits come right after the accessor in the argument list, unlike in AddInt and
    // AddTime, where they are last.
    return AddVariable(name, VAR_DURATION, std::move(member), int32_t{defaultValue}, caption,
                       explanation, required, usageMask, maximum, minimum, 0, -1);
}

TVarKeyStruct* CVariablesKeys::AddTime(const std::string& name, TVarAccessorPtr member,
                                       const std::string& caption, const std::string& explanation,
                                       int defaultValue, int required, int usageMask, int minimum,
                                       int maximum)
{
    return AddVariable(name, VAR_TIME_OF_DAY, std::move(member), int32_t{defaultValue}, caption,
                       explanation, required, usageMask, maximum, minimum, 0, -1);
}

// The storage type of windows is not checked at registration, so the accessor has to come from
// VarTimeWindow or VarTimeWindowField. One made by VarMember would be accepted, but it inherits
// the base class's window methods, which report no windows and ignore writes.
TVarKeyStruct* CVariablesKeys::AddTimeWindow(const std::string& name,
                                             const CSmartStringArray& fieldNames,
                                             TVarAccessorPtr member, int minimum, int maximum,
                                             int secondMaximum, const std::string& caption,
                                             const std::string& explanation, int required,
                                             int usageMask, int defaultValue)
{
    // One field name for each end of the window. Any other number is refused before anything is
    // registered, and without a trace, so callers have to look at the result.
    if (fieldNames.GetSize() != 2)
        return nullptr;
    return AddVariableWithItems(fieldNames, VAR_TIMEWINDOW, std::move(member),
                                int32_t{defaultValue}, caption, explanation, required, usageMask, 0,
                                name, maximum, minimum, secondMaximum);
}

// Like AddTimeWindow, but for a table of windows, with an accessor from VarTimeTable or
// VarTimeTableField. No default can be given: it is stored as std::monostate.
TVarKeyStruct* CVariablesKeys::AddTimeTable(const std::string& name,
                                            const CSmartStringArray& fieldNames,
                                            TVarAccessorPtr member, const std::string& caption,
                                            const std::string& explanation, int required,
                                            int usageMask, int minimum, int maximum,
                                            int secondMaximum)
{
    if (fieldNames.GetSize() != 2)
        return nullptr;
    return AddVariableWithItems(fieldNames, VAR_TIMETABLE, std::move(member), {}, caption,
                                explanation, required, usageMask, 0, name, maximum, minimum,
                                secondMaximum);
}

TVarKeyStruct* CVariablesKeys::AddCoordinates(const std::string& name,
                                              const CSmartStringArray& fieldNames,
                                              TVarAccessorPtr member, const std::string& caption,
                                              const std::string& explanation, int required,
                                              int usageMask, int defaultValue)
{
    // Exactly three field names belong to one coordinate; another number registers nothing and
    // returns null.
    if (fieldNames.GetSize() != 3)
        return nullptr;
    return AddVariableWithItems(fieldNames, VAR_COORDINATES, std::move(member),
                                int32_t{defaultValue}, caption, explanation, required, usageMask, 0,
                                name, -1, -1, -1);
}

TVarKeyStruct* CVariablesKeys::AddRequirements(const std::string& name, TVarAccessorPtr member,
                                               const std::string& caption,
                                               const std::string& explanation, int required,
                                               int usageMask)
{
    // The list kind whose storage AddVariable does not check, as StorageOfKind has no entry for
    // it. Its indexed names resolve only once a requirement list has been set.
    return AddVariable(name, VAR_REQUIREMENTS, std::move(member), {}, caption, explanation,
                       required, usageMask, -1, -1, 0, -1);
}

// Registers any kind without default or limits; the storage check still applies. For a list kind
// other than requirements, as for requirements, the caption has a second meaning: when it is not
// empty, FindVariable accepts only the definition of exactly that name.
TVarKeyStruct* CVariablesKeys::AddVariableOfKind(const std::string& name, TVarAccessorPtr member,
                                                 int kind, const std::string& caption,
                                                 const std::string& explanation, int required,
                                                 int usageMask)
{
    return AddVariable(name, kind, std::move(member), {}, caption, explanation, required, usageMask,
                       -1, -1, 0, -1);
}

TVarKeyStruct* CVariablesKeys::AddEnum(const std::string& name, TVarAccessorPtr member,
                                       const CSmartStringArray& valueNames, int firstValue,
                                       int defaultValue, const std::string& caption,
                                       const std::string& explanation, int required, int usageMask)
{
    // The -1 limits are placeholders, since AddVariableWithItems works out the range from
    // firstValue and the number of names.
    return AddVariableWithItems(valueNames, VAR_ENUM, std::move(member), int32_t{defaultValue},
                                caption, explanation, required, usageMask, firstValue, name, -1, -1,
                                -1);
}

TVarKeyStruct* CVariablesKeys::AddItemsVariable(const std::string& name, int kind,
                                                const CSmartStringArray& itemNames,
                                                int expectedItems, TVarAccessorPtr member,
                                                int maximum, const std::string& caption,
                                                const std::string& explanation, int required,
                                                int usageMask)
{
    // The caller states how many items the kind needs, so a list of the wrong length is refused
    // here before it can be registered.
    if (itemNames.GetSize() != expectedItems)
        return nullptr;
    return AddVariableWithItems(itemNames, kind, std::move(member), {}, caption, explanation,
                                required, usageMask, 0, name, maximum, -1, -1);
}

TVarKeyStruct* CVariablesKeys::GetVariable(int index) const
{
    // Takes the index that FindVariable returns, so its -1 for not found can be passed straight in
    // and gives null.
    if (index < 0 || index >= m_variables.GetSize())
        return nullptr;
    return m_variables[index];
}

// Null both for a kind that has no list and for a list kind whose list has not been set, so
// callers must test the result.
const CVariableDefinitionList* CVariablesKeys::GetDefinitionList(int kind) const
{
    switch (kind) {
    case VAR_REQUIREMENTS:
        return m_requirementList;
    case VAR_ORDER_INFO:
        return m_orderInfoList;
    case VAR_RESOURCE_INFO:
        return m_resourceInfoList;
    case VAR_ORDER_LINE_INFO:
        return m_orderLineInfoList;
    default:
        return nullptr;
    }
}

// Keeps the bare pointer and takes no ownership: the list has to outlive its use by this set. A
// second call for the same kind replaces the list, and null takes it away.
void CVariablesKeys::SetDefinitionList(int kind, const CVariableDefinitionList* list)
{
    switch (kind) {
    case VAR_REQUIREMENTS:
        m_requirementList = list;
        break;
    case VAR_ORDER_INFO:
        m_orderInfoList = list;
        break;
    case VAR_RESOURCE_INFO:
        m_resourceInfoList = list;
        break;
    case VAR_ORDER_LINE_INFO:
        m_orderLineInfoList = list;
        break;
    default:
        assert(!"definition lists serve the list kinds only");
    }
}

// Splits key[index] and gives the index, or -1 when the name does not have that form. With key
// "K", "K[2]" gives 2, while "K[" and "K2]" give -1. The upper bound is not known here, and a
// negative number in the brackets comes back as it is, so the caller checks the range.
int CVariablesKeys::ParseIndexedName(const std::string& name, const std::string& key)
{
    const std::string prefix = key + "[";
    // The length test demands at least one character after the bracket, which keeps the prefix
    // itself from passing. That one character may be the closing bracket, so "K[]" gets through
    // and reads as 0.
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.back() != ']')
        return -1;
    // atoi: a non-numeric index reads as 0, as the saved layouts expect.
    return std::atoi(name.c_str() + prefix.size());
}

// Returns the position of the first variable that answers to the name, or -1. `copy` may be null
// and is written only on a match. With a filter, only variables whose key is the name of one of
// its definitions are considered.
int CVariablesKeys::FindVariable(const std::string& name, TVarKeyStruct* copy,
                                 const CVariableDefinitionList* filter) const
{
    for (int i = 0; i < m_variables.GetSize(); ++i) {
        const TVarKeyStruct& variable = *m_variables[i];
        // A named variable's key is its name: compared without building the key's text, as
        // imports look names up on every record.
        if (!filter && !IsListKind(variable.kind) && !variable.name.empty()) {
            if (variable.name != name)
                continue;
            if (copy)
                *copy = variable;
            return i;
        }
        // Reached with a filter, for list kinds and for variables without a name, whose key has to
        // be put together from the items.
        const std::string key = variable.GetKeyName();
        if (filter && filter->FindByName(key) < 0)
            continue;
        if (!IsListKind(variable.kind)) {
            if (key != name)
                continue;
            if (copy)
                *copy = variable;
            return i;
        }
        const CVariableDefinitionList* list = GetDefinitionList(variable.kind);
        // For a list kind the bare key does not match, only key[index] with an index inside the
        // list. With three definitions, "K[2]" is found and "K[3]" is passed over. A missing list
        // makes the search go on with the next variable instead of ending it.
        const int index = ParseIndexedName(name, key);
        if (!list || index < 0 || index >= list->GetDefinitionCount())
            continue;
        const std::string definition = list->GetDefinitionName(index);
        // A caption ties the variable to one definition, so several variables can share a key and
        // each answer for its own. An empty caption accepts every definition.
        if (!variable.captionKey.empty() && variable.captionKey != definition)
            continue;
        if (copy) {
            *copy = variable;
            // The stored variable serves all definitions and must stay as it is; only the copy
            // takes the name of the one that was asked for, which GetCaption then shows
            // untranslated.
            copy->captionKey = definition;
        }
        // This is the variable's position, not the definition's. A caller that needs the
        // definition gets its index from ParseIndexedName.
        return i;
    }
    return -1;
}

// Adds to what `names` already holds. Variables of a list kind contribute their bare key once,
// without an index; ExpandListColumns gives the indexed names.
void CVariablesKeys::AppendKeyNames(CSmartStringArray& names, int kind) const
{
    for (const TVarKeyStruct* variable : m_variables)
        if (variable->kind == kind)
            names.Add(variable->GetKeyName());
}

// Appends one column per definition to three parallel comma-separated texts. For key "K" and two
// definitions, names gains ",K[0],K[1]", flags ",F,F" and widths ",-1,-1". Each entry brings its
// own leading comma, so the texts are expected to hold a first column already.
void CVariablesKeys::ExpandListColumns(std::string& names, std::string& flags, std::string& widths,
                                       int kind) const
{
    if (!IsListKind(kind))
        return;
    const CVariableDefinitionList* list = GetDefinitionList(kind);
    if (!list)
        return;
    for (const TVarKeyStruct* variable : m_variables) {
        if (variable->kind != kind)
            continue;
        const std::string key = variable->GetKeyName();
        for (int j = 0; j < list->GetDefinitionCount(); ++j) {
            // The three texts must grow together, as a column is matched across them by position.
            // The name has the form that ParseIndexedName takes apart.
            names += "," + key + "[" + std::to_string(j) + "]";
            flags += ",F";
            widths += ",-1";
        }
    }
}

// Compares whole keys and knows nothing of indexes: a list variable is found by its bare key, and
// "K[0]" does not lead to it. The result is the stored variable itself and not a copy, or null
// when no key fits.
const TVarKeyStruct* CVariablesKeys::FindByKeyName(const std::string& key) const
{
    // Expressions look their terms up for every cell they format: a named variable is compared
    // without building its key.
    for (const TVarKeyStruct* variable : m_variables)
        if (variable->name.empty() ? variable->GetKeyName() == key : variable->name == key)
            return variable;
    return nullptr;
}
