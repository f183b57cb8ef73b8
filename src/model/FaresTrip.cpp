// The price of a trip under a fare: the kilometres and load it charges, the price table read in
// each mode, the unload costs, the special rules and the minimum.

#include "model/Fares.h"
#include "model/ModelContext.h"
#include "model/Resources.h"
#include "model/VehicleLoadState.h"
#include "params/Parameters.h"
#include "params/VariablesKeys.h"
#include "platform/Text.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <typeinfo>

namespace {

// Kilogrammes to tonnes. Prices and weight-dependent rules work in tonnes, while the load modes
// look the price table up in kilogrammes.
constexpr float kPerKg = 0.001f;

// Float to int as a truncating cast, but saturating: a huge or undefined amount never makes
// the conversion undefined.
int TruncateToInt(float value)
{
    // NaN compares false with both limits below, so without this test it would reach the cast.
    if (std::isnan(value))
        return 0;
    // As a float this limit rounds up to 2147483648, the first value that no longer fits; the
    // largest float below it, 2147483520, still converts exactly.
    if (value >= 2147483647.0f)
        return INT_MAX;
    if (value <= -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(value);
}

int SaturatedInt(long long value)
{
    // Clamping comes before the narrowing, so a sum of 3000000000 becomes 2147483647 instead of
    // wrapping to a negative number.
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// Road km between two planning nodes; 0 when the matrices do not hold them.
float FareKm(int fromNode, int toNode)
{
    const CModelDistances* distances = ModelContext().distances;
    float km = 0.0f;
    int minutes = 0;
    // The tests run left to right, so a node of -1 (no known place) gives 0 km without the
    // matrices being asked.
    if (!distances || fromNode < 0 || toNode < 0 ||
        !distances->GetKmAndMinutes(fromNode, toNode, km, minutes))
        return 0.0f;
    return km;
}

// Where an order is loaded or unloaded at its warehouse under the loading problem in force.
const TLocationData* FareServicePoint(const COrder& order, bool looseHaveNone)
{
    if (looseHaveNone && IsLooseKind(order.plan.kind))
        return nullptr;
    // The warehouse is followed before the loading problem is looked at, so an order that gets
    // this far must have one.
    const TLocationData& copy = order.wareHouse->location;
    switch (UserParameters().LoadingProblem) {
    case 2:
        return &copy;
    case 3: {
        const CWareHouses& wareHouses = ModelContext().wareHouses;
        const int index = order.plan.warehouseIndex;
        if (index < 0 || index >= wareHouses.GetSize())
            return nullptr;
        // The order's own copy counts here if it has both opening hours and a node; otherwise the
        // catalogue's warehouse at the planned index supplies the location.
        if (copy.openingHours.GetSize() > 0 && copy.nodeIndex >= 0)
            return &copy;
        return &wareHouses[index]->location;
    }
    case 4:
    case 5:
        // A copy without a node yields null, which lets LoadingPointNode fall back to the trip's
        // loading place or the truck's warehouse.
        return copy.nodeIndex != -1 ? &copy : nullptr;
    default:
        return nullptr;
    }
}

// The node an order loads at: its service point, else the trip's loading place, else the
// truck's warehouse; -1 when none has one.
int LoadingPointNode(const COrder& order, const TTripFareInputs& trip, const CTruck* truck,
                     bool looseHaveNone)
{
    if (const TLocationData* point = FareServicePoint(order, looseHaveNone))
        return point->nodeIndex;
    if (trip.loadingLocation)
        return trip.loadingLocation->nodeIndex;
    return truck ? truck->warehouse.nodeIndex : -1;
}

// Kilometres that TripFare adds to the driven ones for the way back, depending on where the trip
// stands and on the order that would close it. The result can be negative, because at the base it
// is a difference of two distances.
int ReturnKm(const CLorryDriver& pair, const TTripFareInputs& trip, const COrder* closingOrder)
{
    const CTruck* truck = pair.GetTruck();
    const int baseNode = truck ? truck->base.nodeIndex : -1;
    const int node = trip.currentNode;
    if (node == baseNode) {
        // Back at the base: the return is counted to the loading point instead.
        const COrder* last = trip.lastOrder;
        if (!last)
            return 0;
        const int pointNode = LoadingPointNode(*last, trip, truck, true);
        if (pointNode == node)
            return 0;
        const int customerNode = last->GetNode();
        // Swaps the leg from the last customer to the base for one to the loading point. With 80
        // km to the loading point and 50 km to the base it adds 30; with 40 and 60 it gives -20.
        return TruncateToInt(FareKm(customerNode, pointNode) - FareKm(customerNode, node));
    }
    if (!trip.lastCustomer)
        return 0;
    // With no closing order the vehicle is taken back to where the last delivery was loaded; a
    // trip without a delivery has no such place and adds nothing.
    if (!closingOrder) {
        const COrder* delivery = trip.lastDeliveryOrder;
        return delivery
                   ? TruncateToInt(FareKm(node, LoadingPointNode(*delivery, trip, truck, true)))
                   : 0;
    }
    if (!trip.lastDeliveryOrder)
        return 0;
    // A closing delivery is charged up to its loading point, a loose one adds nothing, and other
    // kinds are charged up to the order's own node.
    switch (closingOrder->plan.kind) {
    case ORDER_DELIVERY:
        return TruncateToInt(FareKm(node, LoadingPointNode(*closingOrder, trip, truck, false)));
    case ORDER_DELIVERY_LOOSE:
        return 0;
    default:
        return TruncateToInt(FareKm(node, closingOrder->GetNode()));
    }
}

// The value of a rule's variable in its entity: 0 when the entity does not hold it.
float RuleValue(const TSpecialFare& rule, const TEntityRef& entity)
{
    // The member must not be null here; SpecialFaresCost skips rules without one before calling.
    const void* field = rule.member->LocateRead(entity);
    if (!field)
        return 0.0f;
    switch (rule.variableKind) {
    case VAR_BOOL:
        // A flag may be stored as a bool or as a 32-bit integer, and reading a bool through the
        // integer pointer would take in neighbouring bytes.
        if (rule.member->StorageType() == typeid(bool))
            return *static_cast<const bool*>(field) ? 1.0f : 0.0f;
        return *static_cast<const int32_t*>(field) != 0 ? 1.0f : 0.0f;
    case VAR_INT:
        return static_cast<float>(*static_cast<const int32_t*>(field));
    case VAR_FLOAT:
        return *static_cast<const float*>(field);
    case VAR_REQUIREMENTS: {
        // A set reads as the any-value marker; a slot's integer is converted, never its bits.
        const int value = static_cast<const TRequirementValues*>(field)->GetInt(rule.listIndex);
        if (rule.format == 1)
            return value != 0 ? 1.0f : 0.0f;
        return static_cast<float>(value);
    }
    case VAR_ORDER_INFO:
    case VAR_RESOURCE_INFO: {
        const auto& texts = *static_cast<const CSmartStringArray*>(field);
        // The definition list and an entity's texts can differ in length, so a position the entity
        // does not have counts as 0.
        if (rule.listIndex < 0 || rule.listIndex >= texts.GetSize())
            return 0.0f;
        const std::string& text = texts[rule.listIndex];
        if (rule.format == 1)
            return trv::ParseInt(text) != 0 ? 1.0f : 0.0f;
        if (rule.format == 2)
            return static_cast<float>(trv::ParseInt(text));
        return static_cast<float>(trv::ParseDouble(text));
    }
    default:
        return 0.0f; // kinds without a number contribute nothing (traced when loaded)
    }
}

// The entity a rule reads: the order, the pair or one of the lorry's vehicles, or the state.
TEntityRef RuleEntity(const TSpecialFare& rule, const COrder* order, const CLorryDriver* pair,
                      const CLorry* lorry, const TVehicleLoadState& state)
{
    // TripFare prices without an order, so on that path order rules get a null entity and add
    // nothing.
    if (rule.type == SPECIAL_FARE_ORDER)
        return order ? TEntityRef(*order) : TEntityRef();
    if (rule.type != SPECIAL_FARE_RESOURCE)
        return state.fareInputs.totalsEntity.IsNull() ? TEntityRef(state)
                                                      : state.fareInputs.totalsEntity;
    if (!pair)
        return {};
    switch (rule.entity) {
    case SPECIAL_FARE_ENTITY_PAIR:
        return TEntityRef(*pair);
    case SPECIAL_FARE_ENTITY_TRAILER:
        return lorry && lorry->trailer ? TEntityRef(*lorry->trailer) : TEntityRef();
    case SPECIAL_FARE_ENTITY_TRUCK:
        return lorry && lorry->truck ? TEntityRef(*lorry->truck) : TEntityRef();
    default:
        return {};
    }
}

} // namespace

float CFare::ReadPriceTable(int index) const
{
    if (m_priceTable.empty())
        return 0.0f;
    // The index can be negative, since the return kilometres may be; it then reads the first
    // entry.
    if (index < 0)
        return m_priceTable.front();
    if (index >= static_cast<int>(m_priceTable.size()))
        return m_priceTable.back();
    return m_priceTable[static_cast<std::size_t>(index)];
}

// Sums the rules that belong to the requested pass. The counters in the state share the rules'
// positions, so the order of m_specialFares must not change while a state is in use.
float CFare::SpecialFaresCost(const COrder* order, const CLorryDriver* pair,
                              TVehicleLoadState* state, const CLorry* lorry, float weight1,
                              float weight2, bool additionalKmPass, bool mark) const
{
    float sum = 0.0f;
    if (!state)
        return sum;
    const int counters = static_cast<int>(state->fareCounters.size());
    for (int i = 0; i < GetSpecialFareCount(); ++i) {
        const TSpecialFare& rule = m_specialFares[static_cast<std::size_t>(i)];
        if (rule.additionalKm != (additionalKmPass ? 1 : 0) || !rule.member)
            continue;
        const TEntityRef entity = RuleEntity(rule, order, pair, lorry, *state);
        if (entity.IsNull())
            continue;
        // A rule without a counter of its own is never marked, so it is charged every time.
        int32_t* counter =
            i < counters ? &state->fareCounters[static_cast<std::size_t>(i)] : nullptr;
        // A rule already charged for this state is passed over, in a marking call or not.
        if (rule.payJustFirstTime && counter && *counter != 0)
            continue;
        const float value = RuleValue(rule, entity);
        float amount = rule.cost * value;
        if (!additionalKmPass) {
            // Weight scales money and never kilometres. A cost of 2 on a value of 3 with 24 tonnes
            // gives 144. The first weight arrives in tonnes, the second in kilogrammes.
            if (rule.weightDependency == 1)
                amount *= weight1;
            else if (rule.weightDependency == 2)
                amount *= weight2 * kPerKg;
        }
        // A rule whose value is zero or negative stays unmarked, so a later call can still charge
        // it.
        if (value > 0.0f && mark && counter)
            *counter = 1;
        sum += amount;
    }
    return sum;
}

// The kilometre rules must be summed first, because their result moves the index that the price
// table is read at. The cost rules follow and are added to the table amount.
float CFare::Price(int chargeableKm, const COrder* order, const CLorryDriver* pair,
                   TVehicleLoadState& state, const CLorry* lorry, float& pureFare, bool mark,
                   float chargedLoadKg, float rawLoadKg) const
{
    const float additional = SpecialFaresCost(order, pair, &state, lorry, 0.0f, 0.0f, true, mark);
    // Each part is truncated on its own before adding, so 1.6 km from the state and 1.6 km from
    // rules add 2, not 3. The 64-bit sum saturates instead of overflowing.
    const int index =
        SaturatedInt(static_cast<long long>(chargeableKm) +
                     TruncateToInt(state.fareInputs.additionalKm) + TruncateToInt(additional));
    const int mode = m_terms.mode;
    // Modes 0, 1 and 4 look the price up by kilometres; the others use the charged load in
    // kilogrammes.
    const bool byKm = mode == 0 || mode == 1 || mode == 4;
    const float table = ReadPriceTable(byKm ? index : TruncateToInt(chargedLoadKg));
    const float tonnes = chargedLoadKg * kPerKg;
    const float rawTonnes = rawLoadKg * kPerKg;
    const float rules = SpecialFaresCost(order, pair, &state, lorry, tonnes, 0.0f, false, mark);
    const float km = static_cast<float>(index);
    float amount = 0.0f;
    switch (mode) {
    case 0:
        // The amount uses the charged load and the pure fare the real one. At a price of 10, a 20
        // t load charged as 24 t gives 240 and a pure fare of 200.
        amount = table * tonnes;
        pureFare = table * rawTonnes;
        break;
    case 1:
        // Here the price is per tonne and kilometre: 0.05 for 24 t over 300 km gives 360.
        amount = (table * tonnes) * km;
        pureFare = km * (rawTonnes * table);
        break;
    case 3:
        amount = table * tonnes;
        // Unlike modes 0 and 1, the pure fare keeps the charged load, the same weight that
        // selected the price.
        pureFare = amount;
        break;
    case 4:
        amount = table * km;
        pureFare = km * table;
        break;
    default:
        amount = table;
        pureFare = table;
        break;
    }
    // Three unloads at 50 for the first and 20 for each further one cost 90.
    const float unloads = static_cast<float>(state.tripUnloads - 1) * m_terms.additionalUnloadCost +
                          m_terms.firstUnloadCost;
    // The minimum is compared with the whole sum, so unload costs and rules count towards reaching
    // it. The pure fare is not raised.
    return std::max(unloads + rules + amount, m_terms.minimumCost);
}

// Works out chargeable kilometres and load, then hands them to Price with marking on. The call
// therefore changes the state: pay-once rules that counted are not charged again when the same
// state is priced a second time.
float CFare::TripFare(const CLorryDriver& pair, TVehicleLoadState& state, const CLorry* pricedLorry,
                      float& pureFare, const COrder* closingOrder) const
{
    const TTripFareInputs& trip = state.fareInputs;
    const CTruck* truck = pair.GetTruck();
    const int baseNode = truck ? truck->base.nodeIndex : -1;

    // The approach to the first load is not charged.
    long long km = TruncateToInt(state.tripKm);
    if (trip.loadingLocation && state.numberOfTrips == 1)
        km -= TruncateToInt(FareKm(baseNode, trip.loadingLocation->nodeIndex));

    // Collected goods are left out of the load under such a fare, unless the trip's last order is
    // an exclusive collection. With 18000 delivered and 4000 collected the load is 18000 instead
    // of 22000.
    const bool deliveriesOnly = m_terms.deliveriesOnly != 0 && trip.lastOrder &&
                                trip.lastOrder->plan.kind != ORDER_COLLECTION_EXCLUSIVE;
    const float load =
        deliveriesOnly ? trip.deliveredQuantity : trip.deliveredQuantity + trip.collectedQuantity;

    const long long returnKm = ReturnKm(pair, trip, closingOrder);
    const long long unloadKm =
        TruncateToInt(static_cast<float>(state.tripUnloads - 1) * m_terms.additionalUnloadKm +
                      m_terms.firstUnloadKm);
    long long chargeable = 0;
    switch (m_nType) {
    case FARE_TYPE_NORMAL:
        chargeable = km + returnKm + unloadKm;
        break;
    case FARE_TYPE_RADIAL: {
        // In 64 bits: the default tolerance of 100000 % overflows 32 bits from 10728 km on.
        const long long radial = TruncateToInt(trip.radialKm);
        // Twice the radial distance widened by the tolerance: 100 km with 10 % allows a round trip
        // of 220 km.
        const long long limit =
            2 * (100 + static_cast<long long>(UserParameters().FactorRetorno)) * radial / 100;
        // Within the limit the radial distance is charged, otherwise half the real round trip.
        // With that limit of 220 and 10 unload km, a 250 km round trip is charged as 130 km and a
        // 210 km one as 110.
        chargeable = limit < km + returnKm ? (km + returnKm + unloadKm) / 2 : radial + unloadKm;
        break;
    }
    default:
        chargeable = km + unloadKm;
        break;
    }
    const int chargeableKm = SaturatedInt(chargeable);

    const CTrailer* trailer = pair.GetTrailer();
    // The highest of the fare's minimum, the real load and the trailer's minimum weight is
    // charged; the real load still goes to Price separately for the pure fare.
    const float chargedLoad =
        std::max({m_terms.minimumLoadKg, load,
                  trailer ? static_cast<float>(trailer->fareMinimumWeight) : 0.0f});

    const CLorry* priced = pricedLorry ? pricedLorry : pair.lorry;
    const CTruck* pricedTruck = priced ? priced->truck : nullptr;
    // A price per km from the orders applies when the priced truck has no km cost of its own. It
    // bypasses unload costs, special rules, their marking and the minimum, and leaves pureFare as
    // the caller set it.
    if (trip.orderKmPrice != 0.0f && pricedTruck && pricedTruck->kmCost == 0.0f)
        return static_cast<float>(chargeableKm) * trip.orderKmPrice;
    return Price(chargeableKm, nullptr, &pair, state, priced, pureFare, true, chargedLoad, load);
}
