// The mask of one order and one lorry-driver pair: every check reads values the entities keep
// ready, and only the compartment test of a bulk trailer builds a list.

#include "KLV/Utils.h"
#include "model/LookupTables.h"
#include "model/ModelContext.h"
#include "model/OrderLine.h"
#include "model/Orders.h"
#include "model/Rejections.h"
#include "params/Parameters.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr double EarthRadiusKm = 6378.0;
constexpr int PortugalCountry = 351;

// Exact, case-sensitive match by linear scan. An empty list contains nothing, so the caller
// decides what an empty list means.
bool Contains(const CSmartStringArray& list, const std::string& text)
{
    for (const std::string& entry : list)
        if (entry == text)
            return true;
    return false;
}

// A static string, so the getters below can return a reference that stays valid after the call
// when the pair has no trailer or driver.
const std::string& EmptyText()
{
    static const std::string empty;
    return empty;
}

const std::string& TrailerCode(const CLorryDriver& pair)
{
    const CTrailer* trailer = pair.GetTrailer();
    return trailer ? trailer->code : EmptyText();
}

const std::string& TrailerPlate(const CLorryDriver& pair)
{
    const CTrailer* trailer = pair.GetTrailer();
    return trailer ? trailer->plate : EmptyText();
}

const std::string& DriverCode(const CLorryDriver& pair)
{
    return pair.driver ? pair.driver->code : EmptyText();
}

// Provinces outside the tables' bounds (postcodes from 51000 on, unknown ones) are admitted
// nowhere.
bool ProvinceInTable(int province)
{
    return province >= 0 && province < ProvinceCount;
}

// Builds the table when its row count is not the expected one; that count is the only sign of
// whether it has been built.
CBoolTable& BuiltNeighbours()
{
    if (trv::ProvinceNeighbours().GetRows() != ProvinceCount)
        BuildProvinceNeighbours();
    return trv::ProvinceNeighbours();
}

CBoolTable& BuiltPortugalProvinces()
{
    if (trv::PortugalProvinces().GetRows() != 1)
        BuildPortugalProvinces();
    return trv::PortugalProvinces();
}

// The bounds tests come first because && stops there: a province outside the table never reaches
// GetBit.
bool CardAdmits(int cardProvince, int province)
{
    return ProvinceInTable(cardProvince) && ProvinceInTable(province) &&
           BuiltNeighbours().GetBit(province, cardProvince) != 0;
}

CDoublePoint PointOf(const TLocationData& place)
{
    return {place.coordinates.longitude, place.coordinates.latitude};
}

// The angle between two points by the spherical law of cosines, in km.
double LawOfCosinesKm(const TLocationData& from, const TLocationData& to)
{
    constexpr double radians = 3.14159265358979323846 / 180.0;
    const double latitudeA = from.coordinates.latitude * radians;
    const double latitudeB = to.coordinates.latitude * radians;
    const double deltaLongitude = (to.coordinates.longitude - from.coordinates.longitude) * radians;
    const double cosine = std::sin(latitudeA) * std::sin(latitudeB) +
                          std::cos(latitudeA) * std::cos(latitudeB) * std::cos(deltaLongitude);
    // Rounding can push the cosine of coinciding points just past 1, where acos gives NaN, and NaN
    // >= radius is false, so the clamp keeps the result a real distance. Points one degree of
    // latitude apart give about 0.01745 * 6378 = 111.3 km.
    return std::acos(std::clamp(cosine, -1.0, 1.0)) * EarthRadiusKm;
}

// The place a local card measures the loading from.
const TLocationData* LocalCardReference(const COrder& order, const CLorryDriver& pair)
{
    const CTruck* truck = pair.GetTruck();
    const TLocationData* truckWarehouse = truck ? &truck->warehouse : nullptr;
    // Loose orders ignore the order's loading warehouse. Other orders use it and fall back on the
    // truck's warehouse. The result is null when neither is there, and the caller then skips the
    // loading test.
    if (order.plan.kind == ORDER_COLLECTION_LOOSE || order.plan.kind == ORDER_DELIVERY_LOOSE)
        return truckWarehouse;
    const CWareHouse* loading = order.GetProblemLoadingWarehouse();
    return loading ? &loading->location : truckWarehouse;
}

} // namespace

// Puts each line on board with its full volume, consulting neither the trailer nor the mixing
// flag. It adds to whatever the list holds, so the caller clears the list first.
void CRejectionGene::LoadOrderLinesIntoTanks(const CTrailer& /*trailer*/, CTruckOrderLines& onBoard,
                                             const COrderLines& lines, bool /*mixBulk*/)
{
    for (const COrderLine* line : lines)
        onBoard.AddLine(line, line->volume);
}

// An index outside the lists yields 0, the same value as a pair without rejections, so the result
// alone cannot tell the two apart. No trial is passed on, so a compartment test creates its own.
uint32_t CRejections::ComputeRejectionMask(int order, int row, bool dropUserBit,
                                           bool keepNotLocated, bool withLorryState,
                                           int requirementMode)
{
    const COrders& orders = ModelContext().orders;
    const CLorriesDrivers& pairs = Resources().pairs;
    if (order < 0 || order >= orders.GetSize() || row < 0 || row >= pairs.GetSize())
        return 0;
    return ComputeRejectionMask(*orders[order], *pairs[row], dropUserBit, keepNotLocated,
                                withLorryState, requirementMode);
}

// Gathers the reasons instead of stopping at the first: each check returns its own bits or 0, and
// they are OR-ed together. withLorryState adds the pair's state, existing assignments, the
// prefixed resource and the allowed lists; keepNotLocated adds the location bits. Fit,
// requirements, dates, product types, banned resources and rejected warehouses are checked
// whatever the flags.
uint32_t CRejections::ComputeRejectionMask(const COrder& order, const CLorryDriver& pair,
                                           bool dropUserBit, bool keepNotLocated,
                                           bool withLorryState, int requirementMode,
                                           CRejectionGene::CTankTrial* trial)
{
    const CTrailer* trailer = pair.GetTrailer();
    // A towed trailer ends the work here, so its pair gets no bits, not even the one for a
    // deactivated order.
    if (trailer && trailer->towedClass != 0)
        return 0;
    uint32_t mask = order.plan.deactivated ? REJECT_DEACTIVATED_ORDER : 0u;
    mask |= CheckNoFit(order, pair, trial);
    mask |= CheckRequirements(order, pair, requirementMode);
    mask |= CheckOutOfDate(order, pair);
    mask |= CheckProductTypes(order, pair);
    // CheckTransportCard does not read this parameter itself, so the test has to stay with the
    // caller.
    if (UserParameters().TransportCard != 0)
        mask |= CheckTransportCard(order, pair);
    if (withLorryState)
        mask |= CheckLorryState(order, pair) | CheckAssignedOtherResource(order, pair);
    mask |= CheckAllowedResources(order, pair, withLorryState);
    if (keepNotLocated) {
        mask |= CheckNotLocated(order);
        if (pair.IsNotLocated())
            mask |= REJECT_LORRY_NOT_LOCATED;
    }
    if (!dropUserBit && IsUserRejected(order.plan.index, pair.row))
        mask |= REJECT_USER;
    return mask | CheckWarehouseRejected(order, pair);
}

// Compares the order's own totals with the trailer's ranges, where index 0 is quantity, 1 is
// volume and 2 is surface. Both limits are inclusive: with a minimum of 1000 and a capacity of
// 24000, quantities 1000 and 24000 pass while 999 is rejected.
uint32_t CRejections::CheckNoFit(const COrder& order, const CLorryDriver& pair,
                                 CRejectionGene::CTankTrial* trial)
{
    const CUserParameters& parameters = UserParameters();
    if (!pair.lorry || parameters.QuantitiesControl == 0)
        return 0;
    const CTrailer* trailer = pair.GetTrailer();
    if (trailer && trailer->towedClass != 0)
        return 0;
    // A missing trailer offers no capacity.
    static const float none[3] = {0, 0, 0};
    // With zeros for both limits, a pair without a trailer rejects any positive quantity, and a
    // quantity of 0 goes on to the tests below.
    const float* capacity = trailer ? trailer->overloadedCapacity : none;
    const float* minimum = trailer ? trailer->minimumCapacity : none;
    const TOrderLinesHeader& totals = order.lines.header;

    if (parameters.Tanks != 0 && trailer && trailer->inBulk) {
        // A trial of its own for a single test: callers on other threads never share one.
        std::unique_ptr<CRejectionGene::CTankTrial> own;
        if (!trial) {
            own = m_gene->NewTankTrial();
            trial = own.get();
        }
        // A trial handed in may still hold the lines of an earlier order, so it is emptied before
        // loading. A trial created here is kept alive by `own` until Fits has returned.
        CTruckOrderLines& onBoard = trial->OnBoard();
        onBoard.Clear();
        m_gene->LoadOrderLinesIntoTanks(*trailer, onBoard, order.lines, trailer->mixBulk != 0);
        // Lifts only the upper volume limit, and only with at most one line on board; quantity,
        // surface, packed volume and the minimums still apply.
        const bool volumeOverloadAllowed =
            parameters.OnlyOneProductOverload != 0 && onBoard.GetSize() <= 1;
        if (totals.totalQuantity > capacity[0] || minimum[0] > totals.totalQuantity ||
            totals.totalSurface > capacity[2] || minimum[2] > totals.totalSurface ||
            (totals.totalVolume > capacity[1] && !volumeOverloadAllowed) ||
            minimum[1] > totals.totalVolume || totals.packedVolume > trailer->notInBulkCapacity1)
            return REJECT_NO_FIT;
        // The compartment test runs last, only for orders whose totals have already passed.
        return trial->Fits(*trailer, onBoard) ? 0 : REJECT_NO_FIT;
    }
    if (totals.totalQuantity > capacity[0] || minimum[0] > totals.totalQuantity)
        return REJECT_NO_FIT;
    // Reached only when the quantity fits: a truck with a non-zero hitch value is then accepted
    // without regard to surface or volume.
    if (const CTruck* truck = pair.GetTruck(); truck && truck->trailerHitch != 0)
        return 0;
    if (totals.totalSurface > capacity[2] || minimum[2] > totals.totalSurface ||
        totals.totalVolume > capacity[1] || minimum[1] > totals.totalVolume)
        return REJECT_NO_FIT;
    return 0;
}

// Both comparisons set the same bit, so the mask does not show which one failed. The second runs
// only in mode 0, and only when the first finds nothing.
uint32_t CRejections::CheckRequirements(const COrder& order, const CLorryDriver& pair,
                                        int requirementMode) const
{
    const CListaCondicionantes& definitions = ModelContext().requirementDefinitions;
    if (definitions.CompareValues(pair.requirements, order.requirements, false, false, false))
        return REJECT_REQUIREMENTS;
    if (requirementMode == 0 &&
        definitions.CompareValues(pair.requirements, order.requirements, false, true, true))
        return REJECT_REQUIREMENTS;
    return 0;
}

uint32_t CRejections::CheckOutOfDate(const COrder& order, const CLorryDriver& pair) const
{
    const CUserParameters& parameters = UserParameters();
    if (parameters.SchedulingTime != 1 || parameters.OutOfDate == 0)
        return 0;
    const int32_t firstDay = order.customer.location.openingHours.firstDay;
    // With 3 available days the comparison uses 2: a first day of 2 passes and 3 is rejected. A
    // customer whose first day is unset is not rejected.
    return firstDay != UnsetDay && pair.availableDays - 1 < firstDay ? REJECT_OUT_OF_DATE : 0;
}

uint32_t CRejections::CheckProductTypes(const COrder& order, const CLorryDriver& pair) const
{
    const CTrailer* trailer = pair.GetTrailer();
    if (!trailer || trailer->allowedProductTypes == 0)
        return 0;
    // The first line with a type bit decides for the order; lines with 0 are passed over, and an
    // order of only such lines is accepted. With allowed types 6, bit 2 gives 2 & 6 = 2 and
    // passes, while bit 1 gives 0 and is rejected.
    for (const COrderLine* line : order.lines)
        if (line->typeBit != 0)
            return (line->typeBit & trailer->allowedProductTypes) == 0 ? REJECT_PRODUCT_TYPES : 0;
    return 0;
}

uint32_t CRejections::CheckTransportCard(const COrder& order, const CLorryDriver& pair) const
{
    const int cardCountry = pair.cardLocation.country;
    const int ownLoadingCountry = order.wareHouse->location.country;
    const int deliveryCountry = order.customer.location.country;
    // Card types without a case of their own admit the order. In the country comparisons -1 means
    // unknown and does not reject by itself.
    switch (pair.transportCardType) {
    case 0: { // country card
        if (pair.internationalCard)
            return 0;
        int loadingCountry = ownLoadingCountry;
        // In this loading mode the warehouse comes from the plan, not from the order. An index
        // outside the list gives -1, which leaves only the delivery country to compare.
        if (UserParameters().LoadingProblem == 3) {
            const CWareHouses& wareHouses = ModelContext().wareHouses;
            const int index = order.plan.warehouseIndex;
            loadingCountry = index >= 0 && index < wareHouses.GetSize()
                                 ? wareHouses[index]->location.country
                                 : -1;
        }
        if (cardCountry == -1)
            return 0;
        if (loadingCountry != -1 && loadingCountry != cardCountry)
            return REJECT_TRANSPORT_CARD;
        return deliveryCountry == -1 || deliveryCountry == cardCountry ? 0 : REJECT_TRANSPORT_CARD;
    }
    case 1: { // regional card
        // Loading and delivery must both be admitted, so one province outside the table is enough
        // to make this false.
        const bool provincesAdmitted = CardAdmits(pair.cardProvince, order.warehouseProvince) &&
                                       CardAdmits(pair.cardProvince, order.customer.province);
        if (pair.internationalCard) {
            // With Portugal at either end the neighbour table is not consulted: the card's own
            // province decides, and neither the loading nor the delivery province is looked up.
            if (ownLoadingCountry == PortugalCountry || deliveryCountry == PortugalCountry)
                return ProvinceInTable(pair.cardProvince) &&
                               BuiltPortugalProvinces().GetBit(pair.cardProvince, 0)
                           ? 0
                           : REJECT_TRANSPORT_CARD;
            return provincesAdmitted ? 0 : REJECT_TRANSPORT_CARD;
        }
        // An unknown country only skips its own comparison; the provinces must still be admitted
        // below.
        if (cardCountry != -1 && ((ownLoadingCountry != -1 && ownLoadingCountry != cardCountry) ||
                                  (deliveryCountry != -1 && deliveryCountry != cardCountry)))
            return REJECT_TRANSPORT_CARD;
        return provincesAdmitted ? 0 : REJECT_TRANSPORT_CARD;
    }
    case 2: { // local card
        const double radiusKm = pair.localCardRadius;
        const TLocationData* reference = LocalCardReference(order, pair);
        // The radius itself is already too far: a 100 km card rejects 100.0 and takes 99.9.
        // Loading and delivery are each measured from the card's location, not from one another.
        if (reference && LawOfCosinesKm(pair.cardLocation, *reference) >= radiusKm)
            return REJECT_TRANSPORT_CARD;
        const double deliveryKm =
            GreatCircleDistanceKm(PointOf(pair.cardLocation), PointOf(order.customer.location));
        return deliveryKm >= radiusKm ? REJECT_TRANSPORT_CARD : 0;
    }
    default:
        return 0;
    }
}

uint32_t CRejections::CheckLorryState(const COrder& order, const CLorryDriver& pair) const
{
    const TOrderPlanFields& plan = order.plan;
    // An order already on a trip and subtrip does not get these bits, even if the pair is frozen
    // or deactivated.
    if (plan.assigned && plan.assignedTrip > 0 && plan.assignedSubtrip > 0)
        return 0;
    uint32_t mask = 0;
    if (pair.flags & PAIR_DEACTIVATED)
        mask |= REJECT_DEACTIVATED_LORRY;
    if (pair.flags & PAIR_FROZEN)
        mask |= REJECT_FROZEN_LORRY;
    return mask;
}

uint32_t CRejections::CheckAssignedOtherResource(const COrder& order,
                                                 const CLorryDriver& pair) const
{
    const TOrderPlanFields& plan = order.plan;
    // A row of -1 means no assignment. A different driver row settles the matter before truck and
    // trailer are compared, provided the pair has a driver.
    if (plan.assignedDriverRow != -1 && plan.assignedDriverRow != pair.row && pair.driver)
        return REJECT_ASSIGNED_OTHER;
    const CTruck* truck = pair.GetTruck();
    // A different pair row is not yet a rejection: the order still passes if the pair has the
    // assigned truck or trailer, recognised by plate or code.
    if (plan.assignedPairRow == -1 || plan.assignedPairRow == pair.row || !truck)
        return 0;
    const std::string& assignedTruck = order.Text(ASSIGNED_TRUCK);
    if (!assignedTruck.empty() && (assignedTruck == truck->plate || assignedTruck == truck->code))
        return 0;
    const std::string& assignedTrailer = order.Text(ASSIGNED_TRAILER);
    // Without the empty test, an order with no assigned trailer would match a pair with no
    // trailer, whose plate and code read as empty text.
    if (!assignedTrailer.empty() &&
        (assignedTrailer == TrailerPlate(pair) || assignedTrailer == TrailerCode(pair)))
        return 0;
    return REJECT_ASSIGNED_OTHER;
}

uint32_t CRejections::CheckAllowedResources(const COrder& order, const CLorryDriver& pair,
                                            bool withLorryState) const
{
    const std::string& driverCode = DriverCode(pair);
    const std::string& trailerCode = TrailerCode(pair);
    uint32_t mask = 0;
    if (withLorryState) {
        const std::string& prefixed = order.Text(PREFIXED_RESOURCE);
        if (UserParameters().RespectPreFixedResource != 0 && !prefixed.empty() &&
            prefixed != TrailerPlate(pair))
            mask |= REJECT_PREFIXED_RESOURCE;
        // An empty allowed list admits everyone, a filled one only its entries. A pair without a
        // driver compares as empty text and so fails a list of actual codes; the same holds for
        // the trailer list below.
        const CSmartStringArray& allowedDrivers = order.permissionLists[PERMISSION_ALLOWED_DRIVERS];
        if (allowedDrivers.GetSize() > 0 && !Contains(allowedDrivers, driverCode))
            mask |= REJECT_ALLOWED_DRIVER;
        const CSmartStringArray& allowedResources =
            order.permissionLists[PERMISSION_ALLOWED_RESOURCES];
        if (allowedResources.GetSize() > 0 && !Contains(allowedResources, trailerCode))
            mask |= REJECT_ALLOWED_RESOURCE;
    }
    // Bans hold with or without the lorry state, unlike the allowed lists above.
    if (Contains(order.permissionLists[PERMISSION_NON_ALLOWED_DRIVERS], driverCode))
        mask |= REJECT_NON_ALLOWED_DRIVER;
    if (Contains(order.permissionLists[PERMISSION_NON_ALLOWED_RESOURCES], trailerCode))
        mask |= REJECT_NON_ALLOWED_RESOURCE;
    return mask;
}

uint32_t CRejections::CheckNotLocated(const COrder& order) const
{
    const CUserParameters& parameters = UserParameters();
    // With customers on the lines, one unlocated line is enough and the order's own customer is
    // not read. The customer is tested before the warehouse and returns at once, so at most one of
    // the two bits is set.
    if (parameters.CustomerInOrderLines != 0) {
        for (const COrderLine* line : order.lines)
            if (!line->customer.location.IsLocated())
                return REJECT_ORDER_NOT_LOCATED;
    } else if (!order.customer.location.IsLocated()) {
        return REJECT_ORDER_NOT_LOCATED;
    }
    if (parameters.LoadingProblem == 2)
        return order.wareHouse->location.IsLocated() ? 0 : REJECT_WAREHOUSE_NOT_LOCATED;
    if (parameters.LoadingProblem == 3) {
        const CWareHouses& wareHouses = ModelContext().wareHouses;
        const int index = order.plan.warehouseIndex;
        // A plan index outside the list sets no bit, as there is no warehouse to test.
        if (index >= 0 && index < wareHouses.GetSize() && !wareHouses[index]->location.IsLocated())
            return REJECT_WAREHOUSE_NOT_LOCATED;
    }
    return 0;
}

uint32_t CRejections::CheckWarehouseRejected(const COrder& order, const CLorryDriver& pair) const
{
    const int loadingProblem = UserParameters().LoadingProblem;
    // Other loading modes never set this bit, and && then skips the lookup.
    const bool applies = (loadingProblem == 2 && order.wareHouse->index != -1) ||
                         (loadingProblem == 3 && order.plan.warehouseIndex != -1);
    return applies && IsWarehouseRejected(pair.row, order.plan.warehouseIndex)
               ? REJECT_WAREHOUSE_REJECTED
               : 0;
}
