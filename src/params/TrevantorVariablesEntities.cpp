// Whole entities moved to and from records, and the column texts of the dialogs.

#include "KLV/Trace.h"
#include "params/Parameters.h"
#include "params/TrevantorVariables.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string_view>
#include <vector>

namespace {

// The two stop dialogs share one entity layout: GetEntityObject takes the stop point, location,
// order and truck/trailer pair from four separate arguments for them, where other dialogs start
// from the row's entity.
bool IsStopPointDialog(int dialog)
{
    return dialog == DIALOG_SCHEDULED_TRIPS || dialog == DIALOG_STOP_POINTS;
}

// Groups the dialogs that follow the first rule block of IsNotApplicable. DIALOG_ORDER_LINES is
// deliberately outside this group, because it has its own shorter rule block there.
bool IsOrderOrStopDialog(int dialog)
{
    return dialog == DIALOG_ORDERS || dialog == DIALOG_ORDERS_WIZARD ||
           dialog == DIALOG_SERVICE_ORDERS || IsStopPointDialog(dialog);
}

// Selects the second rule block of IsNotApplicable. A dialog must not belong to both this group
// and the order or stop group, since the first matching block returns before the second is
// reached.
bool IsResourceDialog(int dialog)
{
    return dialog == DIALOG_RESOURCES || dialog == DIALOG_RESOURCES_WIZARD ||
           dialog == DIALOG_SCHEDULED_RESOURCES || dialog == DIALOG_SERVICE_RESOURCES;
}

// The views point at string literals, which live as long as the program, so the constexpr arrays
// never dangle. The size is part of the type and must match the number of keys, as missing entries
// would become empty views.
template <std::size_t N> using TKeyList = std::array<std::string_view, N>;

// Linear search for an exact, case-sensitive match on the whole key; a prefix or a key with
// different spacing does not count.
template <class Names> bool IsOneOf(const std::string& key, const Names& names)
{
    return std::find(std::begin(names), std::end(names), key) != std::end(names);
}

// A braced list cannot be deduced as the template's Names, so this overload lets callers write the
// keys inline.
bool IsOneOf(const std::string& key, std::initializer_list<std::string_view> names)
{
    // The explicit template argument is essential: a plain IsOneOf(key, names) would prefer this
    // non-template overload and recurse without end.
    return IsOneOf<std::initializer_list<std::string_view>>(key, names);
}

// The fixed key lists of the applicability rules.
constexpr TKeyList<2> kStopCapacityKeys = {"STOP_POINT_QUANTITY", "STOP_POINT_VOLUME"};
constexpr TKeyList<2> kTrailerCapacityKeys = {"TRAILER_CAPACITY", "TRAILER_CAPACITY2"};
constexpr TKeyList<2> kOrderFareKeys = {"ORDER_FIXED_FARES", "ORDER_FIXED_FARES_RETURN"};
// Kept apart from kOrderFareKeys because IsNotApplicable ties this key to the fares only in the
// scheduled trips dialog, while IsFareVariable accepts it everywhere.
constexpr const char* kStopFareKey = "STOP_POINT_EXTRA_KM";
constexpr TKeyList<2> kResourceFareKeys = {"RESOURCE_FARE_ID", "RESOURCE_FARE_SUBID"};
constexpr const char* kOrderProductTypeKey = "PRODUCT_TYPE";
constexpr const char* kResourceProductTypeKey = "ALLOWED_PRODUCT_TYPES";

// The key is an expression matched as plain text, spaces included. The next two keys repeat it
// after a prefix, so a change to the expression has to be made in all three.
constexpr const char* kStopDateKey = "SCHEDULING_DATE + STOP_DAYS";
constexpr const char* kStopWeekKey = "#WEEK#SCHEDULING_DATE + STOP_DAYS";
constexpr const char* kStopWeekdayKey = "#DAYOFWEEK#SCHEDULING_DATE + STOP_DAYS";

// A key set's variable found by name, once per walk over many entities.
const TVarKeyStruct* FindByName(const CVariablesKeys& keys, const std::string& name)
{
    return keys.GetVariable(keys.FindVariable(name));
}

// A numeric member of an entity reached through its variable, whatever its storage.
class CNumberField
{
  public:
    // With no variable or no member the field stays absent: Exists is false, Get gives 0 and Set
    // does nothing. The field points into the entity, so it must not outlive it.
    CNumberField(const TVarKeyStruct* v, const TEntityRef& entity)
    {
        if (!v || !v->member)
            return;
        m_storage = v->member->Locate(entity);
        m_type = &v->member->StorageType();
    }
    bool Exists() const { return m_storage != nullptr; }
    // Zero is also the answer for an absent member or a storage type other than int32_t, float and
    // double, so callers that must tell a real zero from a missing member ask Exists first.
    double Get() const
    {
        if (!m_storage)
            return 0.0;
        if (*m_type == typeid(int32_t))
            return *static_cast<const int32_t*>(m_storage);
        if (*m_type == typeid(float))
            return *static_cast<const float*>(m_storage);
        if (*m_type == typeid(double))
            return *static_cast<const double*>(m_storage);
        return 0.0;
    }
    void Set(double value)
    {
        if (!m_storage)
            return;
        // The cast drops the fraction towards zero, so 2.9 is stored as 2 in an integer member.
        // The value must fit int32_t, since converting one out of range is undefined.
        if (*m_type == typeid(int32_t))
            *static_cast<int32_t*>(m_storage) = static_cast<int32_t>(value);
        else if (*m_type == typeid(float))
            *static_cast<float*>(m_storage) = static_cast<float>(value);
        else if (*m_type == typeid(double))
            *static_cast<double*>(m_storage) = value;
    }

  private:
    void* m_storage = nullptr;
    // Dereferenced only after m_storage has been found non-null, which the constructor guarantees
    // goes with a set type. Holding the pointer is fine because type_info objects last until the
    // program ends.
    const std::type_info* m_type = nullptr;
};

// A text member of an entity through its variable; null when there is none.
std::string* TextField(const TVarKeyStruct* v, const TEntityRef& entity)
{
    // The type is checked before the cast because Locate yields an untyped address. The pointer
    // returned leads into the entity itself, so writing through it changes the entity, as
    // ReadOrderLines does with the product code.
    if (!v || !v->member || v->member->StorageType() != typeid(std::string))
        return nullptr;
    return static_cast<std::string*>(v->member->Locate(entity));
}

} // namespace

// ---- Reading -----------------------------------------------------------------------------------

bool CTrevantorVariables::ReadEntity(int entityKind, const TEntityRef& entity, CFieldRecord& record,
                                     int direct, const TFieldMap* fields)
{
    // Orders take their own path because they also fill delivery points and lines; the other kinds
    // are read in one pass through their key set. An unlisted kind is traced and gives false
    // without touching the entity.
    switch (entityKind) {
    case ENTITY_ORDER:
        return ReadOrder(entity, record, direct, fields);
    case ENTITY_ORDER_LINE:
    case ENTITY_TRUCK:
    case ENTITY_TRAILER:
    case ENTITY_DRIVER:
    case ENTITY_RESOURCE:
    case ENTITY_LOCATION_ENTRY:
    case ENTITY_WAREHOUSE:
        return GetKeysOfEntity(entityKind)->ReadFromFetch(entity, record, direct, fields) != 0;
    default:
        TRV_TRACE(1, "CTrevantorVariables::ReadEntity", "entity kind %d is not read", entityKind);
        return false;
    }
}

// Fills the order's own keys first, then its customer, then its lines. A failure midway returns
// false but leaves what was already read in the order, so a caller must not take false to mean
// unchanged.
bool CTrevantorVariables::ReadOrder(const TEntityRef& order, CFieldRecord& record, int direct,
                                    const TFieldMap* fields)
{
    if (!GetKeySet(KEYS_ORDER).ReadFromFetch(order, record, direct, fields))
        return false;
    if (!m_navigation) {
        TRV_TRACE(1, "CTrevantorVariables::ReadEntity", "orders need the entity navigation");
        return false;
    }
    // With 0 there is one customer for the whole order, read here into its delivery point. With
    // another value each line carries its customer, and ReadOrderLines reads it.
    if (UserParameters().CustomerInOrderLines == 0) {
        const TEntityRef point = m_navigation->GetOrderDeliveryPoint(order);
        if (!GetKeySet(KEYS_CUSTOMER).ReadFromFetch(point, record, direct, fields))
            return false;
    }
    // The calculated-field exchange reads back the order's own fields only.
    if (fields)
        return true;
    return ReadOrderLines(order, record, direct);
}

// Builds each line in a temporary holder, completes its values, then either adds it to the order
// or merges it into a line already there. The caller must have checked m_navigation, which is used
// here without a test. An order with no lines in its record succeeds; a line that fails to read
// ends the walk with false, and the earlier lines stay in the order.
bool CTrevantorVariables::ReadOrderLines(const TEntityRef& order, CFieldRecord& record, int direct)
{
    const CUserParameters& parameters = UserParameters();
    const bool customerInLines = parameters.CustomerInOrderLines != 0;
    CTrevantorVariablesKeys& orderKeys = GetKeySet(KEYS_ORDER);
    CTrevantorVariablesKeys& lineKeys = GetKeySet(KEYS_ORDER_LINE);
    CTrevantorVariablesKeys& customerKeys = GetKeySet(KEYS_CUSTOMER);
    // Looked up once before the loop, so the names are not searched again for every line.
    const TLineVariables& found = LineVariables(customerInLines);
    const TVarKeyStruct* originalItems = found.originalItems;
    const TVarKeyStruct* items = found.items;
    const TVarKeyStruct* productCode = found.productCode;
    const TVarKeyStruct* productName = found.productName;
    const TVarKeyStruct* serviceTime = found.serviceTime;
    const std::vector<int>& requirements = found.requirements;

    // Line keys are read from the record returned here, while moving on, testing for the end, and
    // reading customer and requirement keys go through the order's record.
    CFieldRecord& lines = record.ResetLines("PRODUCT_CODE");
    bool result = true;
    while (result && !record.IsLinesEnd()) {
        // The holder owns the temporary line and the line reference leads into it, so it has to
        // live until the end of the pass, after AddOrderLineFrom or AccumulateOrderLine has used
        // it.
        const std::unique_ptr<CEntityHolder> holder = m_navigation->NewOrderLine();
        const TEntityRef line = holder->Get();
        // A source that cannot move would be asked again for ever.
        if (!record.MoveNextLine()) {
            TRV_TRACE(2, "CTrevantorVariables::ReadEntity",
                      "the order's lines end at a failed move");
            // Leaves result true: the lines read so far count as a successful read.
            break;
        }
        result = lineKeys.ReadFromFetch(line, lines, direct, nullptr) != 0;
        if (!result)
            break;
        if (customerInLines) {
            const TEntityRef point = m_navigation->GetLineDeliveryPoint(line);
            result = customerKeys.ReadFromFetch(point, record, direct, nullptr) != 0;
            // A line's record may add requirements to its order.
            for (const int index : requirements)
                orderKeys.ReadVariable(index, order, record, direct, nullptr);
            if (!result)
                break;
        }
        CNumberField original(originalItems, line);
        // A missing original count falls back to the current one: original 0 with 12 items becomes
        // 12, while an original of 5 is kept. This must happen before the line is added or
        // accumulated, because the temporary line is what those calls receive.
        if (original.Exists() && original.Get() <= 0.0)
            original.Set(CNumberField(items, line).Get());
        std::string* code = TextField(productCode, line);
        const std::string* name = TextField(productName, line);
        // A product without a code is identified by its name. The code is filled before
        // FindOrderLine runs, so the search for an equal line sees the completed line.
        if (code && name && code->empty())
            *code = *name;

        // A negative index means no matching line, so the new one is added. For a match,
        // NuncaDuplicarLineas at 0 accumulates the new line into the existing one; any other value
        // drops the new line, though requirements it gave the order remain.
        int index = m_navigation->FindOrderLine(order, line, customerInLines);
        if (index < 0)
            index = m_navigation->AddOrderLineFrom(order, *holder);
        else if (parameters.NuncaDuplicarLineas == 0)
            m_navigation->AccumulateOrderLine(order, index, line);
        // From here on the work is on the line held by the order, not the temporary one, so the
        // default time reaches the delivery point that is kept.
        const TEntityRef kept = m_navigation->GetOrderLine(order, index);
        CNumberField minutes(serviceTime, m_navigation->GetLineDeliveryPoint(kept));
        // Only the exact kUnsetTime marker is replaced by UnloadTime; a service time of 0 read
        // from the record stays 0, unless 0 is the marker itself.
        if (minutes.Exists() && minutes.Get() == kUnsetTime)
            minutes.Set(parameters.UnloadTime);
    }
    return result;
}

// Caches the variables that ReadOrderLines needs and refreshes each group only when the revision
// of its key set differs from the remembered one. The result refers to m_lineVariables, so a later
// call may change what an earlier caller still holds.
const CTrevantorVariables::TLineVariables& CTrevantorVariables::LineVariables(bool withRequirements)
{
    TLineVariables& found = m_lineVariables;
    const CTrevantorVariablesKeys& lineKeys = GetKeySet(KEYS_ORDER_LINE);
    const CTrevantorVariablesKeys& customerKeys = GetKeySet(KEYS_CUSTOMER);
    if (found.lineRevision != lineKeys.GetRevision()) {
        found.originalItems = FindByName(lineKeys, "PRODUCT_ORIGINAL_NUMBER_OF_ITEMS");
        found.items = FindByName(lineKeys, "PRODUCT_NUMBER_OF_ITEMS");
        found.productCode = FindByName(lineKeys, "PRODUCT_CODE");
        found.productName = FindByName(lineKeys, "PRODUCT_NAME");
        found.lineRevision = lineKeys.GetRevision();
    }
    if (found.customerRevision != customerKeys.GetRevision()) {
        found.serviceTime = FindByName(customerKeys, "CUSTOMER_TIME");
        found.customerRevision = customerKeys.GetRevision();
    }
    // Only lines that carry their own customer add requirements to their order.
    const CTrevantorVariablesKeys& orderKeys = GetKeySet(KEYS_ORDER);
    // Without withRequirements the list is left as it was and may be out of date, so only callers
    // that passed true may use it. Its revision is not advanced either, which makes the next call
    // with true rebuild it.
    if (withRequirements && found.orderRevision != orderKeys.GetRevision()) {
        // Cleared before the walk, or a rebuild would append to the old indexes and requirements
        // would be read twice.
        found.requirements.clear();
        for (int i = 0; i < orderKeys.GetSize(); ++i)
            if (orderKeys.GetVariable(i)->kind == VAR_REQUIREMENTS)
                found.requirements.push_back(i);
        found.orderRevision = orderKeys.GetRevision();
    }
    return found;
}

// ---- Writing -----------------------------------------------------------------------------------

bool CTrevantorVariables::WriteEntity(int entityKind, const TEntityRef& entity,
                                      CFieldRecord& record, int flag,
                                      const TEntityRef& deliveryPoint)
{
    // Accepts more kinds than ReadEntity: totals, stop points and locations can be written but not
    // read. The delivery point matters only to the order kinds.
    switch (entityKind) {
    case ENTITY_ORDER:
    case ENTITY_ORDER_WITHOUT_LINES:
        return WriteOrder(entityKind, entity, record, flag, deliveryPoint);
    case ENTITY_ORDER_LINE:
    case ENTITY_TRUCK:
    case ENTITY_TRAILER:
    case ENTITY_DRIVER:
    case ENTITY_RESOURCE:
    case ENTITY_LORRY_TOTALS:
    case ENTITY_TRIP_TOTALS:
    case ENTITY_STOP_POINT:
    case ENTITY_LOCATION:
    case ENTITY_LOCATION_ENTRY:
    case ENTITY_WAREHOUSE: {
        // Resources and warehouses pass their own tag and the other kinds here an empty one;
        // WriteOrder passes "ORDER" for the order itself.
        const char* tag = entityKind == ENTITY_RESOURCE    ? "RESOURCE"
                          : entityKind == ENTITY_WAREHOUSE ? "WAREHOUSE"
                                                           : "";
        return GetKeysOfEntity(entityKind)->WriteToFetch(entity, record, 0, tag, flag, nullptr);
    }
    default:
        TRV_TRACE(1, "CTrevantorVariables::WriteEntity", "entity kind %d is not written",
                  entityKind);
        return false;
    }
}

// Writes the order's keys, then customer data as CustomerInOrderLines directs: 0 writes the
// order's delivery point once, 1 writes each line's point beside the line, and 2 writes a single
// point taken from the argument or a line. Lines follow only for ENTITY_ORDER.
bool CTrevantorVariables::WriteOrder(int entityKind, const TEntityRef& order, CFieldRecord& record,
                                     int flag, const TEntityRef& deliveryPoint)
{
    if (!m_navigation) {
        TRV_TRACE(1, "CTrevantorVariables::WriteEntity", "orders need the entity navigation");
        return false;
    }
    const CUserParameters& parameters = UserParameters();
    CTrevantorVariablesKeys& customerKeys = GetKeySet(KEYS_CUSTOMER);
    bool result = GetKeySet(KEYS_ORDER).WriteToFetch(order, record, 0, "ORDER", flag, nullptr);
    const int lineCount = m_navigation->GetOrderLineCount(order);
    if (result) {
        if (parameters.CustomerInOrderLines == 0) {
            result = customerKeys.WriteToFetch(m_navigation->GetOrderDeliveryPoint(order), record,
                                               1, "", flag, nullptr);
        } else if (parameters.CustomerInOrderLines == 2 && lineCount > 0) {
            // The caller's point is used only when LoadingProblem is 0 and the point is not null;
            // otherwise one of the lines supplies it. With three lines, a delivery order takes
            // index 2 and a collection index 0. The lineCount > 0 test above keeps that index
            // valid.
            TEntityRef point = deliveryPoint;
            if (parameters.LoadingProblem != 0 || point.IsNull()) {
                // A delivery ends at its last line, a collection starts at its first.
                const int line = m_navigation->IsDeliveryOrder(order) ? lineCount - 1 : 0;
                point = m_navigation->GetLineDeliveryPoint(m_navigation->GetOrderLine(order, line));
            }
            customerKeys.WriteToFetch(point, record, 1, "", flag, nullptr);
        }
    }
    if (entityKind != ENTITY_ORDER)
        return result;
    CTrevantorVariablesKeys& lineKeys = GetKeySet(KEYS_ORDER_LINE);
    // The first line that fails to write stops the loop, and its failure becomes the result.
    for (int i = 0; result && i < lineCount; ++i) {
        const TEntityRef line = m_navigation->GetOrderLine(order, i);
        result = lineKeys.WriteToFetch(line, record, 1, "", flag, nullptr);
        // Evaluation comes after the line's own values are in the record and before its customer
        // is written for mode 1, so moving it would change which values it works on.
        if (flag == 0)
            record.EvaluateVariables();
        if (result && parameters.CustomerInOrderLines == 1)
            customerKeys.WriteToFetch(m_navigation->GetLineDeliveryPoint(line), record, 1, "", flag,
                                      nullptr);
    }
    return result;
}

// ---- Columns -----------------------------------------------------------------------------------

TEntityRef CTrevantorVariables::GetEntityObject(int dialog, int entityKind, int lineIndex,
                                                const TEntityRef& entity, const TEntityRef& first,
                                                const TEntityRef& second,
                                                const TEntityRef& third) const
{
    // Works in two steps: choose which of the four references to start from, then walk from it to
    // the entity the column describes. A null start or a kind the dialog does not offer gives an
    // empty reference, which the column methods show as empty text.
    TEntityRef start = entity;
    if (dialog == DIALOG_SCHEDULED_RESOURCES) {
        // Both totals start from first, but lorry totals are first itself, while trip totals are
        // fetched from it through GetVehicleTotals below.
        if (entityKind == ENTITY_LORRY_TOTALS || entityKind == ENTITY_TRIP_TOTALS)
            start = first;
    } else if (IsStopPointDialog(dialog)) {
        switch (entityKind) {
        case ENTITY_STOP_POINT:
            break;
        case ENTITY_LOCATION:
            start = first;
            break;
        case ENTITY_ORDER:
            start = second;
            break;
        case ENTITY_TRUCK:
        // The third reference has to be a truck and trailer pair, since the second switch passes
        // it to GetPairTruck or GetPairTrailer.
        case ENTITY_TRAILER:
            start = third;
            break;
        default:
            return {};
        }
    }
    if (start.IsNull())
        return {};
    // In the order lines dialog the start is already a line. With lineIndex -1 elsewhere it is
    // still the order, returned under a line kind, so GetColumnText and GetColumnValue must reject
    // that case before reading the object.
    const bool oneLine = dialog == DIALOG_ORDER_LINES || lineIndex == -1;
    switch (entityKind) {
    case ENTITY_ORDER_LINE:
        if (oneLine)
            return start;
        return m_navigation ? m_navigation->GetOrderLine(start, lineIndex) : TEntityRef();
    case ENTITY_TRUCK:
        return m_navigation ? m_navigation->GetPairTruck(start) : TEntityRef();
    case ENTITY_TRAILER:
        return m_navigation ? m_navigation->GetPairTrailer(start) : TEntityRef();
    case ENTITY_DRIVER:
        return m_navigation ? m_navigation->GetPairDriver(start) : TEntityRef();
    case ENTITY_TRIP_TOTALS:
        return m_navigation ? m_navigation->GetVehicleTotals(start) : TEntityRef();
    case ENTITY_CUSTOMER:
        if (!m_navigation)
            return {};
        if (dialog == DIALOG_ORDER_LINES)
            return m_navigation->GetLineDeliveryPoint(start);
        // A chosen line shows its own customer when customers belong to lines. With lineIndex -1,
        // or customers kept on the order, the order's delivery point is used instead.
        if (UserParameters().CustomerInOrderLines != 0 && lineIndex != -1)
            return m_navigation->GetLineDeliveryPoint(m_navigation->GetOrderLine(start, lineIndex));
        return m_navigation->GetOrderDeliveryPoint(start);
    default:
        return start;
    }
}

// Adds the applicability mark to GetColumnText. The text is returned even for a column marked not
// applicable, so the caller decides how to show it. Both output flags are cleared first and stay 0
// when the dialog or column is unknown.
std::string CTrevantorVariables::GetVariableText(int dialog, int column, const TEntityRef& entity,
                                                 int& notApplicable, int& numeric, int lineIndex,
                                                 const TEntityRef& first, const TEntityRef& second,
                                                 const TEntityRef& third) const
{
    notApplicable = 0;
    numeric = 0;
    const TTrevantorVariablesShowed* columns = GetDialogColumns(dialog);
    const TVarKeyStruct* v = columns ? columns->GetVariable(column) : nullptr;
    if (!v)
        return {};
    notApplicable = IsNotApplicable(dialog, v->GetKeyName()) ? 1 : 0;
    return GetColumnText(dialog, column, entity, numeric, lineIndex, first, second, third);
}

// Finds the entity behind the column with GetEntityObject and formats the value there. It does not
// look at applicability, which GetVariableText adds.
std::string CTrevantorVariables::GetColumnText(int dialog, int column, const TEntityRef& entity,
                                               int& numeric, int lineIndex, const TEntityRef& first,
                                               const TEntityRef& second,
                                               const TEntityRef& third) const
{
    // Reset before the early returns, so an empty text is never reported as numeric through a
    // value left by the caller.
    numeric = 0;
    const TTrevantorVariablesShowed* columns = GetDialogColumns(dialog);
    if (!columns || !columns->GetVariable(column))
        return {};
    const int entityKind = columns->GetColumnEntityKind(column);
    const TEntityRef object =
        GetEntityObject(dialog, entityKind, lineIndex, entity, first, second, third);
    if (object.IsNull())
        return {};
    // An order's grid row without a chosen line shows no line values.
    if (entityKind == ENTITY_ORDER_LINE && lineIndex == -1 && dialog != DIALOG_ORDER_LINES)
        return {};
    return columns->FormatValue(column, object, numeric);
}

// The typed counterpart of GetColumnText, with the same blank cases. A missing value is an empty
// string even in a numeric column, so callers must check which alternative the variant holds.
TVariableValue CTrevantorVariables::GetColumnValue(int dialog, int column, const TEntityRef& entity,
                                                   int lineIndex, const TEntityRef& first) const
{
    const TTrevantorVariablesShowed* columns = GetDialogColumns(dialog);
    if (!columns || !columns->GetVariable(column))
        return std::string();
    const int entityKind = columns->GetColumnEntityKind(column);
    const TEntityRef object = GetEntityObject(dialog, entityKind, lineIndex, entity, first);
    if (object.IsNull() ||
        (entityKind == ENTITY_ORDER_LINE && lineIndex == -1 && dialog != DIALOG_ORDER_LINES))
        return std::string();
    return columns->GetValueVariant(column, object);
}

// ---- Applicability -----------------------------------------------------------------------------

bool CTrevantorVariables::IsNotApplicable(int dialog, const std::string& key) const
{
    // Each dialog group has its own rules, and within a group the first matching key decides. A
    // key that no rule names counts as applicable, as does every key of a dialog outside the three
    // groups.
    const CUserParameters& p = UserParameters();
    if (IsOrderOrStopDialog(dialog)) {
        if (IsWarehouseAddressVariable(key))
            return p.LoadingProblem != 2;
        // The code applies in one more case than the address keys: with LoadingProblem 3,
        // WAREHOUSE_CITY is not applicable but WAREHOUSE_CODE is; with 2 both apply.
        if (key == "WAREHOUSE_CODE")
            return p.LoadingProblem != 2 && p.LoadingProblem != 3;
        if (key == "WAREHOUSE_AVAILABLE_DOCKS")
            return true;
        if (key == kStopDateKey || key == kStopWeekKey || key == kStopWeekdayKey)
            return p.SchedulingTime != 1;
        if (IsOneOf(key, kStopCapacityKeys))
            return p.QuantitiesControl == 0;
        if (key == "ORDER_TYPE")
            return p.DeliveryProblem == 0 || p.DeliveryProblem == 1;
        if (key == kOrderProductTypeKey)
            return !HasTripsIncompatibilities();
        if (IsItemCountVariable(key))
            return p.UsingMultiplicativeFactors == 0;
        if (IsProductTimeVariable(key))
            return p.TimesInOrderLines == 0;
        // In the other order and stop dialogs the extra kilometres key fails this test and falls
        // through to applicable, even with Fares at 0.
        if (IsOneOf(key, kOrderFareKeys) ||
            (dialog == DIALOG_SCHEDULED_TRIPS && key == kStopFareKey))
            return p.Fares == 0;
        return false;
    }
    if (IsResourceDialog(dialog)) {
        if (IsOneOf(key, kTrailerCapacityKeys))
            return p.QuantitiesControl == 0;
        if (key == kResourceProductTypeKey)
            return !HasTripsIncompatibilities();
        if (IsOneOf(key, kResourceFareKeys))
            return p.Fares == 0;
        if (IsTransportCardVariable(key))
            return p.TransportCard == 0;
        return false;
    }
    if (dialog == DIALOG_ORDER_LINES) {
        // Tested first, so a key found in the customer key set follows the customer rule even if
        // one of the later lists also names it.
        if (IsCustomerVariable(key))
            return p.CustomerInOrderLines == 0;
        if (IsItemCountVariable(key))
            return p.UsingMultiplicativeFactors == 0;
        if (IsProductTimeVariable(key))
            return p.TimesInOrderLines == 0;
    }
    return false;
}

// Asks the live key set instead of a fixed list, so the answer follows the keys currently loaded.
// A negative index means the key is absent.
bool CTrevantorVariables::IsOrderLineVariable(const std::string& key) const
{
    return m_keySets[KEYS_ORDER_LINE].FindVariable(key) >= 0;
}

// Like IsOrderLineVariable, depends on the loaded keys, so the applicability of customer columns
// in the order lines dialog changes with the customer key set.
bool CTrevantorVariables::IsCustomerVariable(const std::string& key) const
{
    return m_keySets[KEYS_CUSTOMER].FindVariable(key) >= 0;
}

// These names must equal the key names exactly; a transport card key not listed here would stay
// applicable in the resource dialogs when TransportCard is 0.
bool CTrevantorVariables::IsTransportCardVariable(const std::string& key)
{
    return IsOneOf(key, {"TRANSPORT_CARD_TYPE", "PROVINCIA_TARJETA_COMARCAL", "TRANSPORT_CARD_CODE",
                         "TRANSPORT_CARD_NAME", "TRANSPORT_CARD_CITY", "TRANSPORT_CARD_CP",
                         "TRANSPORT_CARD_STREET", "TRANSPORT_CARD_COUNTRY",
                         "INTERNATIONAL_TRANSPORT_CARD", "RADIO_TARJETA_LOCAL"});
}

// Joins the order, stop and resource fare keys without regard to the dialog, so it can be true for
// a key that IsNotApplicable does not tie to Fares in a given dialog.
bool CTrevantorVariables::IsFareVariable(const std::string& key)
{
    return IsOneOf(key, kOrderFareKeys) || key == kStopFareKey || IsOneOf(key, kResourceFareKeys);
}

// Orders and resources use different keys for product types; both depend on
// HasTripsIncompatibilities in IsNotApplicable.
bool CTrevantorVariables::IsProductTypeVariable(const std::string& key)
{
    return key == kOrderProductTypeKey || key == kResourceProductTypeKey;
}

// Used for both the order and order line dialogs, so a key added here changes applicability in
// both.
bool CTrevantorVariables::IsProductTimeVariable(const std::string& key)
{
    return IsOneOf(key, {"PRODUCT_TIME_AT_WAREHOUSE", "PRODUCT_TIME_AT_CUSTOMER"});
}

// Shares its two lists with IsNotApplicable, which tests the stop list and the trailer list in
// different dialogs, both against QuantitiesControl.
bool CTrevantorVariables::IsCapacityVariable(const std::string& key)
{
    return IsOneOf(key, kStopCapacityKeys) || IsOneOf(key, kTrailerCapacityKeys);
}

// A key added here becomes not applicable in the order, stop and order line dialogs whenever
// UsingMultiplicativeFactors is 0.
bool CTrevantorVariables::IsItemCountVariable(const std::string& key)
{
    return IsOneOf(key, {"PRODUCT_MULTIPLICATIVE1", "PRODUCT_MULTIPLICATIVE_VOLUME",
                         "PRODUCT_NUMBER_OF_ITEMS", "PRODUCT_NUMBER_OF_ITEMS_PER_DAY"});
}

// WAREHOUSE_CODE and WAREHOUSE_AVAILABLE_DOCKS are left out on purpose of the rules:
// IsNotApplicable tests this list first, and adding them would override their separate conditions.
bool CTrevantorVariables::IsWarehouseAddressVariable(const std::string& key)
{
    return IsOneOf(key, {"WAREHOUSE_NAME", "WAREHOUSE_CITY", "WAREHOUSE_CP", "WAREHOUSE_STREET",
                         "WAREHOUSE_TIME", "WAREHOUSE_START_TIME", "WAREHOUSE_END_TIME"});
}
