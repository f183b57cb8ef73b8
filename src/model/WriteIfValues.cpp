/*
 * Lists the distinct values a variable takes among the plan's orders or lorry-driver pairs, and
 * turns chosen values into a filter condition. CollectWriteIfValues looks the variable up once in
 * the catalogue's key sets; the key set that knows it then decides which object each value is read
 * from: the order, its warehouse, the pair or one of the pair's parts. The values are formatted as
 * text, gathered without repeats and sorted. BuildWriteIfCondition shares no state with this and
 * needs only the variable's name, its kind and the texts.
 */
#include "model/WriteIfValues.h"

#include "KLV/FetchFilter.h"
#include "model/Orders.h"
#include "model/Resources.h"
#include "model/Trailer.h"
#include "model/WareHouses.h"
#include "params/TrevantorVariables.h"
#include "platform/Text.h"

#include <algorithm>
#include <optional>
#include <typeinfo>
#include <unordered_set>

namespace {

// The distinct texts, in the order first seen, until sorted at the end.
class CDistinctValues
{
  public:
    void Add(std::string text)
    {
        if (m_seen.insert(text).second)
            m_values.push_back(std::move(text));
    }
    // Sorts as text, not by number: "10" comes before "9". The list is moved out, so call this
    // once, when nothing more will be added.
    std::vector<std::string> Sorted()
    {
        std::sort(m_values.begin(), m_values.end());
        return std::move(m_values);
    }

  private:
    std::unordered_set<std::string> m_seen;
    std::vector<std::string> m_values;
};

// A number-like field as a double; none for other storage.
std::optional<double> NumberOf(const void* field, const std::type_info& storage)
{
    if (storage == typeid(bool))
        return *static_cast<const bool*>(field) ? 1.0 : 0.0;
    if (storage == typeid(int32_t))
        return *static_cast<const int32_t*>(field);
    if (storage == typeid(float))
        return *static_cast<const float*>(field);
    if (storage == typeid(double))
        return *static_cast<const double*>(field);
    if (storage == typeid(trv::OleDate))
        return static_cast<const trv::OleDate*>(field)->GetValue();
    return std::nullopt;
}

// The field's value as the list shows it; none when the storage does not fit the kind.
std::optional<std::string> FormatWriteIfValue(const TVarKeyStruct& variable, const void* field,
                                              const TWriteIfFlagTexts& flags)
{
    const std::type_info& storage = variable.member->StorageType();
    // A text variable in other storage has no value, while an integer or float kind in other
    // storage goes on to be read as a flag below.
    if (variable.kind == VAR_STRING)
        return storage == typeid(std::string)
                   ? std::optional(*static_cast<const std::string*>(field))
                   : std::nullopt;
    if (variable.kind == VAR_INT && storage == typeid(int32_t))
        return trv::FormatC("%d", *static_cast<const int32_t*>(field));
    if (variable.kind == VAR_FLOAT && storage == typeid(float))
        return trv::FormatC("%f", static_cast<double>(*static_cast<const float*>(field)));
    // What is left reads as a flag: an empty text or a zero gives no, and an integer 3 of such a
    // kind shows as yes, not as 3.
    if (storage == typeid(std::string))
        return static_cast<const std::string*>(field)->empty() ? flags.no : flags.yes;
    const std::optional<double> number = NumberOf(field, storage);
    if (!number)
        return std::nullopt;
    return *number != 0.0 ? flags.yes : flags.no;
}

// One variable found in one key set: where it is read from is the caller's choice.
struct TFoundVariable
{
    int keySet = -1;
    TVarKeyStruct variable;
};

std::optional<TFoundVariable> FindInKeySets(const std::string& name,
                                            std::initializer_list<int> keySets)
{
    // The first key set that knows the name wins, so the caller's order sets the priority. One
    // that knows it without a member to read through is passed over and the search goes on.
    for (int keySet : keySets) {
        TFoundVariable found{keySet, {}};
        if (TrevantorVariables().GetKeySet(keySet).FindVariable(name, &found.variable) >= 0 &&
            found.variable.member)
            return found;
    }
    return std::nullopt;
}

void AddValueOf(const TFoundVariable& found, const TEntityRef& entity,
                const TWriteIfFlagTexts& flags, CDistinctValues& values)
{
    // A pair without the part asked for arrives as a null reference and adds nothing, not even a
    // no.
    if (entity.IsNull())
        return;
    const void* field = found.variable.member->LocateRead(entity);
    if (field == nullptr)
        return;
    if (std::optional<std::string> text = FormatWriteIfValue(found.variable, field, flags))
        values.Add(std::move(*text));
}

TEntityRef PairPart(CLorryDriver& pair, int keySet)
{
    switch (keySet) {
    case KEYS_TRAILER:
        return pair.GetTrailer() ? TEntityRef(*pair.GetTrailer()) : TEntityRef();
    case KEYS_TRUCK:
        return pair.GetTruck() ? TEntityRef(*pair.GetTruck()) : TEntityRef();
    case KEYS_DRIVER:
        return pair.driver ? TEntityRef(*pair.driver) : TEntityRef();
    // KEYS_RESOURCE comes here: the variable is the pair's own.
    default:
        return TEntityRef(pair);
    }
}

} // namespace

TWriteIfValues CollectWriteIfValues(const std::string& entityKind, const std::string& variable,
                                    COrders& orders, CLorriesDrivers& pairs,
                                    const TWriteIfFlagTexts& flags)
{
    TWriteIfValues result;
    const bool ordersKind = entityKind == "ORDER";
    if (!ordersKind && entityKind != "RESOURCE")
        return result;
    const std::optional<TFoundVariable> found =
        ordersKind
            ? FindInKeySets(variable, {KEYS_ORDER, KEYS_WAREHOUSE})
            : FindInKeySets(variable, {KEYS_RESOURCE, KEYS_TRAILER, KEYS_TRUCK, KEYS_DRIVER});
    if (!found)
        return result;
    // Set before any value is read, so the caller learns the kind even when no record yields a
    // value.
    result.kind = found->variable.kind;
    CDistinctValues values;
    if (ordersKind) {
        // A warehouse variable is the order's own warehouse record's, never the order's.
        const bool warehouse = found->keySet == KEYS_WAREHOUSE;
        for (int index = 0; index < orders.GetSize(); ++index) {
            COrder& order = *orders[index];
            AddValueOf(*found, warehouse ? TEntityRef(*order.wareHouse) : TEntityRef(order), flags,
                       values);
        }
    } else {
        for (int index = 0; index < pairs.GetSize(); ++index)
            AddValueOf(*found, PairPart(*pairs[index], found->keySet), flags, values);
    }
    result.values = values.Sorted();
    return result;
}

std::string BuildWriteIfCondition(const std::string& variable, int kind,
                                  const std::vector<std::string>& selected)
{
    std::string condition;
    for (const std::string& value : selected) {
        if (!condition.empty())
            condition += " OR ";
        // Only text is quoted; numbers and flag texts go in as they are. For a non-text variable N
        // with the values 3 and 7 the result is N=3 OR N=7, so `kind` must be the one the values
        // were listed with.
        condition += variable + "=" + (kind == VAR_STRING ? QuoteFilterValue(value) : value);
    }
    return condition;
}
