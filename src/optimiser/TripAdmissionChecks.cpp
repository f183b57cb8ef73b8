// Whether an order may join the trip a vehicle is running, and what the trip learns from each
// order it serves.

#include "KLV/Translate.h"
#include "KLV/Utils.h"
#include "model/ModelContext.h"
#include "optimiser/CapacityCheck.h"
#include "optimiser/EstructurasOptimizacionTrevantor.h"
#include "optimiser/PairAccess.h"
#include "optimiser/PlanningProblem.h"
#include "optimiser/ServedOrderChecks.h"
#include "optimiser/TravelMinutes.h"
#include "optimiser/TripChecks.h"
#include "params/Parameters.h"

#include <algorithm>

using namespace pair_access;

namespace {
// Turns an index kept by the trip (last order, first collection, orders on board) into the order
// itself. The trip uses -1 for none, and a negative or too large index gives null, so callers can
// pass these fields unchecked and treat null as no such order.
const COrder* AdmittedOrderAt(int index)
{
    const COrders& orders = ModelContext().orders;
    return index >= 0 && index < orders.GetSize() ? orders[index] : nullptr;
}

// The problem's picture of an order the trip admitted, an order of the list; null for none.
const TProblemOrder* AdmittedPicture(const TCheckScope& scope, int index)
{
    const std::vector<TProblemOrder>& orders = scope.problem.orders;
    return index >= 0 && static_cast<std::size_t>(index) < orders.size()
               ? &orders[static_cast<std::size_t>(index)]
               : nullptr;
}

// The site of the listed warehouse at index; -1 none.
int32_t ListedSite(const TPlanningProblem& problem, int index)
{
    return index >= 0 && static_cast<std::size_t>(index) < problem.warehouses.size()
               ? problem.warehouses[static_cast<std::size_t>(index)].site
               : -1;
}

// The lines and the planner's trip of an order, from the problem unless a split piece, which
// has its own.
int64_t LineCountOf(const TProblemOrder& picture, const COrder& order)
{
    return IsListed(picture, order) ? picture.lines.Size() : order.lines.GetSize();
}

// A split piece is not in the problem's list, so its planner's trip is read from the order itself.
// Step 16 compares this number with that of the trip's last order, and there values below 1 bind
// nothing.
int32_t AssignedTripOf(const TProblemOrder& picture, const COrder& order)
{
    return IsListed(picture, order) ? picture.assignedTrip : order.plan.assignedTrip;
}

// The group an order binds its trip to: "ORDER_AGRUPATION_CODE", whose unset value -1 binds
// nothing.
int32_t TripGroupOf(const TProblemOrder& picture)
{
    return picture.groupingCode == -1 ? 0 : picture.groupingCode;
}

// A closed interval of minutes. A span that is left at its defaults is so wide that it hardly
// restricts an overlap test, which is how an unknown site is let through.
struct TSpan
{
    int32_t first = -1440;
    int32_t last = 14400;
};

// From a site's first window start to its last window end (-1440 and 14400 without a site).
TSpan AdmissionSpanOf(int32_t site)
{
    if (site < 0)
        return {};
    const TProblemSite& place = PlanningProblem().Site(site);
    return {place.firstStart, place.lastEnd};
}

// Both ends count as inside: 480 to 600 overlaps 600 to 700, but not 601 to 700. The second span
// comes as two numbers because the trip keeps its windows as separate earliest and latest fields.
bool Overlap(const TSpan& a, int32_t earliest, int32_t latest)
{
    return a.first <= latest && earliest <= a.last;
}

// The place used last, when neither an order nor the trip itself names a site. Step 10 also
// compares with it, since a trip still placed at the base is not yet tied to a loading place.
int32_t TruckBase(int pairRow)
{
    return PlanningProblem().Pair(pairRow).baseSite;
}

// Keeps what one decision works out in the scope's memo, and forgets it when it is taken.
class CDecisionMemo
{
  public:
    // Switches the memo on with no places in it, so nothing worked out for an earlier order can be
    // read. Whether travel times need adjusting depends on the rules and the pair's speed ratio,
    // so it is settled once here for the whole decision.
    CDecisionMemo(TDecisionMemo& memo, int pairRow) : m_memo(memo)
    {
        Start(true);
        m_memo.travelAdjusted = TravelAdjusted(PlanningProblem().rules, SpeedRatioOf(pairRow));
    }
    // Runs on every return of the admission, also on an early refusal. Without it, places worked
    // out for this order would still be marked active when the trip has changed or another order
    // is asked about.
    ~CDecisionMemo() { Start(false); }
    // A copy would switch the shared memo off when destroyed, while the first object's decision is
    // still running.
    CDecisionMemo(const CDecisionMemo&) = delete;
    CDecisionMemo& operator=(const CDecisionMemo&) = delete;

  private:
    void Start(bool active)
    {
        m_memo.active = active;
        m_memo.placeCount = 0;
    }
    // Belongs to the scope, which must outlive this object; only the active state and the contents
    // are managed here.
    TDecisionMemo& m_memo;
};

// Marks the vehicle and the pending warning with the rule flag in both modes, but builds the
// vehicle's text only in detail. A state of 0 means the vehicle's state stays as it is. Texts are
// appended, one per line, and AdmissionRefuses relies on this to cut them back to their former
// length.
void WarnVehicle(TCheckScope& scope, const std::string& text, int state)
{
    scope.trip.vehicleFlags |= kWarningRule;
    if (state != 0)
        scope.trip.vehicleState = state;
    AddPendingWarning(scope, text, kWarningRule, 0);
    if (scope.detail) {
        std::string& vehicleText = scope.trip.vehicleText.Edit();
        vehicleText += text;
        vehicleText += "\r\n";
    }
}

// A refusal the vehicle shows, text() called only in detail. Out of line: the admission seldom
// refuses, and its code stays small.
template <typename Text>
[[gnu::cold, gnu::noinline]] void WarnVehicleRefusal(TCheckScope& scope, const Text& text)
{
    WarnVehicle(scope, scope.detail ? text() : std::string(), 0);
}

// Whether customer a (null: none) is b, or stands at b's node; the nodes come from the problem,
// so that only the places' addresses are compared, not read.
bool SameCustomerNode(const TLocationData* a, int32_t aNode, const TLocationData& b, int32_t bNode)
{
    // A negative node is unknown and matches nothing, so two places that both have -1 are the same
    // customer only when they are the same object.
    return a && (a == &b || (aNode >= 0 && aNode == bNode));
}
} // namespace

namespace {
// Whether CanCombine can refuse anything now: customers per line ask the rules, the others the
// matrices, which refuse nothing while no bit of them can be set. Asked once per decision, so
// that the trip's orders are not looked up for tables that hold nothing.
bool NonCombinableMayRefuse(const TDecodeRules& rules)
{
    if (!rules.nonCombinableCustomers)
        return false;
    const CNoCombinable& tables = ModelContext().noCombinable;
    if (rules.customersPerLine)
        return !tables.GetRules().empty();
    return tables.GetMatrixCount() != 0 && tables.MayMarkPairs();
}
} // namespace

// Returns false, after warning the vehicle, when the two orders may not share a trip. With
// customers per line only the given first order is compared; with the matrices the orders already
// on the trip are compared as well. A null first order accepts at once, without looking at the
// others, so an empty trip takes any order here.
bool CanCombine(TCheckScope& scope, const COrder* first, const COrder& second)
{
    if (!first)
        return true;
    const CNoCombinable& rules = ModelContext().noCombinable;
    if (scope.problem.rules.customersPerLine) {
        // Customers per line: the rules themselves, between where the first order's first line
        // goes and where the second order loads.
        if (first->lines.GetSize() == 0 || rules.GetRules().empty())
            return true;
        const TLocationData& a = first->lines[0]->customer.location;
        const TLocationData& b = second.wareHouse->location;
        // Only two located places can be separated by a rule. If either has no coordinates, the
        // orders may be combined.
        if (!a.IsLocated() || !b.IsLocated() ||
            !rules.RulesSeparate({a.coordinates.longitude, a.coordinates.latitude},
                                 {b.coordinates.longitude, b.coordinates.latitude}, 0))
            return true;
        WarnVehicle(scope, scope.detail ? Translate("WarningIncompatCombinables") : std::string(),
                    0);
        return false;
    }
    if (rules.GetMatrixCount() == 0 || !rules.MayMarkPairs())
        return true;
    const int customer = second.customer.location.codeIndex;
    auto marked = [&](const COrder& onBoard) {
        // An order without a warehouse has a negative index and so reads matrix 0, and an index
        // past the end reads the last one: with 3 matrices, -1 gives 0 and 7 gives 2. The early
        // return above guarantees at least one matrix, without which the clamp's bounds would be
        // reversed.
        const int matrix =
            std::clamp(PictureOf(scope, onBoard).warehouseIndex, 0, rules.GetMatrixCount() - 1);
        const CBoolTable& table = rules.GetMatrix(0, matrix);
        const int own = onBoard.customer.location.codeIndex;
        // The order on board selects the column and the joining order the row, so the table is
        // read in one direction only. A customer without a code, or with one outside the table, is
        // never marked.
        return own >= 0 && customer >= 0 && own < table.GetColumns() &&
               customer < table.GetRows() && table.GetBit(own, customer) != 0;
    };
    // The given order is tried first, then the trip's orders until one is marked. Indexes that
    // lead to no listed order are skipped.
    bool refused = marked(*first);
    for (std::size_t i = 0; !refused && i < scope.trip.orders.size(); ++i)
        if (const COrder* onBoard = AdmittedOrderAt(scope.trip.orders[i]))
            refused = marked(*onBoard);
    if (!refused)
        return true;
    WarnVehicle(scope, scope.detail ? Translate("WarningIncompatCombinables") : std::string(), 0);
    return false;
}

namespace {
// Steps 1-4: the trip's groups, grouping numbers and class; true when they refuse the order.
bool TripGroupsRefuse(TCheckScope& scope, const TProblemOrder& picture, const COrder& order)
{
    const TTripAdmission& trip = scope.trip;
    // 1-2. Trip groups and grouping indexes, unless the trailer is left out of them.
    if (!scope.problem.Pair(scope.pairRow).sameTripGroupsExcluded) {
        const int32_t t = trip.tripGroup;
        const int32_t g = TripGroupOf(picture);
        // Zero binds nothing on either side, while a negative group refuses. With trip group 3, an
        // order of group 0 or 3 passes and one of group 5 is refused; with trip group 0, the order
        // of group 5 passes and binds the trip once it is recorded.
        if (t < 0 || (g != 0 && (g < 0 || (t != 0 && t != g)))) {
            WarnVehicleRefusal(scope, [] { return Translate("WarningIncompatGruposViaje"); });
            return true;
        }
        // Indexes count only when positive on both sides, so an order without one can join a trip
        // that has one, and the other way round.
        const int32_t own = picture.groupingIndex;
        if (own > 0 && trip.groupIndex > 0 && own != trip.groupIndex) {
            WarnVehicleRefusal(scope, [&] {
                const CDistinctTexts& names = ModelContext().groupingIndexes;
                return TranslateFormat("WarningIncompatGroupingIndex", trip.groupIndex,
                                       trip.groupIndex < names.GetSize() ? names[trip.groupIndex]
                                                                         : std::string(),
                                       order.Text(ORDER_CODE));
            });
            return true;
        }
    }
    // 3. Grouping numbers.
    if (picture.grouping > 0 && trip.groupingNumber > 0 && picture.grouping != trip.groupingNumber)
        return true;
    // 4. The trip's class.
    return (trip.classMark == 1 && picture.lastOrderOfTrip == 0) ||
           (trip.classMark == 2 && order.plan.assigned != 2);
}

// Step 5: the reference order of the order's family on the trip, where the trip loads and
// where the order would. Each is worked out only for the checks that read it.
struct TAdmissionPlaces
{
    // Set even when no reference exists; a null pointer alone could not tell not found from not
    // yet looked up.
    bool referenceFound = false;
    const COrder* reference = nullptr;
    const TProblemOrder* referencePicture = nullptr; // the reference's, read by its index
    // Guards both sites below, which FindSites fills together. Until then -1 says nothing about
    // whether a site exists.
    bool sitesFound = false;
    int32_t trip = -1; // sites of the problem; -1 none
    int32_t order = -1;
};

// Takes the trip's last order of the same family, delivery or collection. If there is none, a
// loose delivery refers to itself; with alwaysLeaveLoaded any other order takes the trip's last
// collection, or else itself. Otherwise the result is null. As it may be the joining order itself,
// callers that compare two orders must exclude that case.
const COrder* ReferenceOf(TCheckScope& scope, const COrder& order, const TProblemOrder& picture,
                          TAdmissionPlaces& places)
{
    const COrder*& reference = places.reference;
    if (places.referenceFound)
        return reference;
    places.referenceFound = true;
    const TTripAdmission& trip = scope.trip;
    // The trip's orders are known by index: their pictures are read without their objects.
    auto admitted = [&](int index) {
        // The order and its picture are written together, so the picture is set exactly when a
        // reference is found and may be dereferenced after testing the reference alone.
        reference = AdmittedOrderAt(index);
        places.referencePicture = reference ? AdmittedPicture(scope, index) : nullptr;
    };
    auto itself = [&] {
        reference = &order;
        places.referencePicture = &picture;
    };
    admitted(picture.delivery ? trip.lastDelivery : trip.lastCollection);
    if (!reference) {
        if (picture.kind == ORDER_DELIVERY_LOOSE)
            itself();
        else if (scope.problem.rules.alwaysLeaveLoaded) {
            admitted(trip.lastCollection);
            if (!reference)
                itself();
        }
    }
    return reference;
}

// Fills the trip's and the order's loading sites once per decision. The trip's site stays -1 when
// there is no reference order, and step 10 reads that as a trip with no loading place yet.
void FindSites(TCheckScope& scope, const COrder& order, TAdmissionPlaces& places)
{
    if (places.sitesFound)
        return;
    places.sitesFound = true;
    const TProblemOrder& picture = PictureOf(scope, order);
    const TDecodeRules& rules = scope.problem.rules;
    const TTripAdmission& trip = scope.trip;
    const COrder* reference = ReferenceOf(scope, order, picture, places);
    // Replaces an unknown place with the trip's start and then with the vehicle's base, so the
    // result is negative only when all three are.
    auto withFallbacks = [&](int32_t place) {
        if (place < 0)
            place = trip.startSite;
        if (place < 0)
            place = TruckBase(scope.pairRow);
        return place;
    };
    const TPlanningProblem& problem = scope.problem;
    if (reference) {
        // A listed warehouse already chosen for the trip wins over the place that serves the
        // reference order.
        const int32_t own = ListedSite(problem, trip.warehouse);
        places.trip =
            own >= 0 ? own
                     : withFallbacks(ServingPlace(scope, *reference, *places.referencePicture));
    }
    const CBoolTable& allowed = ModelContext().orderWarehouseMatrix;
    const int index = OrderIndexOf(scope, order);
    // An order without a warehouse of its own may load where the trip already loads, if the matrix
    // allows that pair. In this matrix the warehouse is the column and the order the row, and both
    // are checked against its size before the bit is read.
    if (rules.loadingProblem == ELoadingProblem::WarehouseFromList && places.trip >= 0 &&
        picture.warehouseIndex < 0 && trip.warehouse >= 0 && index >= 0 &&
        index < allowed.GetRows() && trip.warehouse < allowed.GetColumns() &&
        allowed.GetBit(trip.warehouse, index) != 0) {
        places.order = places.trip;
    } else if (trip.customers == 0 &&
               ((rules.loadingProblem == ELoadingProblem::NoLoadingOrOrderWarehouse &&
                 picture.warehouseIndex < 0) ||
                rules.deliveryProblem == EDeliveryProblem::MixedLoads)) {
        // The trip has no customer yet, so the order brings its own site and the fallbacks are not
        // applied. It may be -1, in which case step 10 has nothing to refuse and the span of steps
        // 7 and 8 is the wide default.
        places.order = picture.ownSite;
    } else {
        places.order = withFallbacks(ServingPlace(scope, order));
    }
}

// Steps 6-8: one customer served from two warehouses, the family's window and the indivisible
// groups; true when they refuse the order.
bool WindowsRefuse(TCheckScope& scope, const COrder& order, const TProblemOrder& picture,
                   TAdmissionPlaces& places)
{
    const TTripAdmission& trip = scope.trip;
    // 6. One customer served from two warehouses: only an order with a warehouse of its own
    // may be refused so, and only then is the reference looked up.
    if (picture.warehouseIndex >= 0 && !IsLooseKind(picture.kind)) {
        const COrder* reference = ReferenceOf(scope, order, picture, places);
        // An order that is its own reference has nothing to conflict with.
        if (reference && reference != &order) {
            const TProblemOrder& other = *places.referencePicture;
            if (!IsLooseKind(other.kind) &&
                SameCustomerNode(&reference->customer.location, other.node, order.customer.location,
                                 picture.node) &&
                other.warehouseIndex >= 0 && picture.warehouseIndex != other.warehouseIndex)
                return true;
        }
    }

    // 7-8. The family's window and the indivisible groups.
    // The group number an evaluation gave the order's indivisible group; 0 none.
    const std::vector<int32_t>& numbers = scope.workspace.indexIndivisible.numbers;
    const int indivisible = picture.indivisibleGroupingIndex;
    // Index 0 and indexes past the evaluated numbers count as no group, so they leave the order
    // free.
    const int32_t own = indivisible > 0 && static_cast<std::size_t>(indivisible) < numbers.size()
                            ? numbers[static_cast<std::size_t>(indivisible)]
                            : 0;
    const std::vector<COrderIndivisibleData>& groups = scope.workspace.indivisibleData.groups;
    // Group numbers start at 1, so group 1 is the first record. False means the group sets no
    // window, because the number is out of range or one of its times is unset; the caller's span
    // is then untouched and must not be read.
    auto groupWindow = [&](int32_t number, TSpan& window) {
        if (number <= 0 || static_cast<std::size_t>(number) > groups.size())
            return false;
        const COrderIndivisibleData& record = groups[static_cast<std::size_t>(number) - 1];
        if (record.earliestStart == kUnsetTime || record.latestStart == kUnsetTime)
            return false;
        window = {record.earliestStart, record.latestStart};
        return true;
    };
    // With no group on either side there is no window to compare, and the search for the sites is
    // saved.
    if (own == 0 && trip.indivisibleNumber == 0)
        return false;
    FindSites(scope, order, places);
    const bool delivery = picture.delivery;
    const int32_t earliest = delivery ? trip.deliveryEarliest : trip.collectionEarliest;
    const int32_t latest = delivery ? trip.deliveryLatest : trip.collectionLatest;
    const TSpan orderSpan = AdmissionSpanOf(places.order);
    TSpan window;
    if (own != 0) {
        // Two different groups cannot share a trip. A group on one side only is no conflict by
        // itself, but its window must still fit.
        if (trip.indivisibleNumber != 0 && trip.indivisibleNumber != own)
            return true;
        // The group's window has to meet both the opening span of the order's site and the trip's
        // window for this family. For example, a group window of 600 to 700 fits a site open 480
        // to 1200, yet refuses the order when the trip's earliest is 720.
        if (groupWindow(own, window) && (!Overlap(orderSpan, window.first, window.last) ||
                                         !(window.first <= latest && earliest <= window.last)))
            return true;
    }
    // A group already on the trip binds an order without a group too: the order's site must be
    // open at some time within that group's window.
    return trip.indivisibleNumber != 0 && groupWindow(trip.indivisibleNumber, window) &&
           !Overlap(orderSpan, window.first, window.last);
}

// Step 10: with warehouses, one loading place per trip, inside the trip's window; true when
// it refuses the order.
bool LoadingPlaceRefuses(TCheckScope& scope, const COrder& order, TAdmissionPlaces& places)
{
    const TDecodeRules& rules = scope.problem.rules;
    const TTripAdmission& trip = scope.trip;
    // Compares the enumerators by their order, so inserting or moving values of ELoadingProblem
    // changes which settings run this step.
    if (rules.loadingProblem < ELoadingProblem::OrderWarehouse ||
        rules.loadingProblem > ELoadingProblem::NoLoadingOrOrderWarehouse)
        return false;
    FindSites(scope, order, places);
    if (places.order < 0)
        return false;
    const TPlanningProblem& problem = scope.problem;
    const int32_t tripPlace = places.trip;
    const int32_t orderNode = problem.Site(places.order).node;
    // Compares nodes rather than sites, so two sites at one node count as the same loading place.
    // A trip still placed at the vehicle's base accepts another place, while a trip site without a
    // node refuses an order whose node is known.
    if (tripPlace >= 0 && orderNode >= 0 && tripPlace != TruckBase(scope.pairRow) &&
        (problem.Site(tripPlace).node < 0 || problem.Site(tripPlace).node != orderNode))
        return true;
    const bool delivery = PictureOf(scope, order).delivery;
    const int32_t earliest = delivery ? trip.deliveryEarliest : trip.collectionEarliest;
    const int32_t latest = delivery ? trip.deliveryLatest : trip.collectionLatest;
    // The window is compared only when the trip already holds an order of this family; before that
    // no such order has been placed in it.
    const int32_t sameFamily = delivery ? trip.lastDelivery : trip.lastCollection;
    if (sameFamily >= 0 && !Overlap(AdmissionSpanOf(places.order), earliest, latest))
        return true;
    return delivery && tripPlace < 0;
}

// Step 11: a customer too far from the last one, and farther than the trip's start allows;
// true when it refuses the order.
bool DistanceRefuses(TCheckScope& scope, const TProblemOrder& picture)
{
    const TDecodeRules& rules = scope.problem.rules;
    const TTripAdmission& trip = scope.trip;
    if (!trip.lastCustomer)
        return false;
    const int from = trip.lastCustomerNode;
    const float d = GetMatrixKm(from, picture.node);
    // The leg from the trip's start matters only past the distance limit.
    if (d <= rules.maximumKmBetweenCustomers)
        return false;
    // Without a start site the distance is taken as so large that the percentage test hardly ever
    // refuses.
    const float e = trip.startSite >= 0 ? GetMatrixKm(scope.problem.Site(trip.startSite).node, from)
                                        : 1000000.0f;
    // With a percentage of 80 and a leg of 60 km past the limit, a last customer 70 km from the
    // start allows 56 km and the order is refused; at 80 km it allows 64 and the order passes.
    return d > e * rules.betweenCustomersPercent * 0.01f;
}

// Steps 13-16: the trip's customers, products and special codes, and the planner's trip
// numbers; true when they refuse the order.
bool TripLimitsRefuse(TCheckScope& scope, const COrder& order, const TProblemOrder& picture)
{
    const TTripAdmission& trip = scope.trip;
    // 13. Customers.
    const int32_t c = trip.customers;
    const int32_t l = trip.customerLimit;
    // A full trip still takes another order for its last customer, as long as the count is less
    // than 2 over the limit. With a limit of 3, such an order joins at 3 or 4 customers but not at
    // 5, and one for another customer is refused at 3. The count can exceed the limit because
    // recording an order may lower the limit.
    if (trip.lastCustomer && c >= l &&
        !(c - l < 2 && SameCustomerNode(trip.lastCustomer, trip.lastCustomerNode,
                                        order.customer.location, picture.node))) {
        WarnVehicleRefusal(
            scope, [&] { return TranslateFormat("WarningIncompatNumMaxClientes", l, c + 1); });
        return true;
    }
    // 14. Products.
    if (static_cast<int64_t>(trip.productsOnBoard) + LineCountOf(picture, order) >
        scope.problem.Pair(scope.pairRow).productLimit)
        return true;
    // 15. Special codes.
    const int code = picture.specialCodeIndex;
    // The marks may be shorter than the code's index, since they grow when an order is recorded; a
    // code beyond their end is not on board.
    const bool codeOnBoard = code >= 0 &&
                             static_cast<std::size_t>(code) < trip.specialCodeOnBoard.size() &&
                             trip.specialCodeOnBoard[static_cast<std::size_t>(code)] != 0;
    // Only a code new to the trip can exceed the limit, which is the joining order's own and not
    // that of the orders on board. With a limit of 2 and two codes on board, a third is refused
    // and the text reports 3.
    if (code >= 0 && !codeOnBoard && trip.specialCodesOnBoard >= picture.maximumSpecialCodes) {
        WarnVehicleRefusal(scope, [&] {
            return TranslateFormat("WarningIncompatNumMaxSpecialCodes", picture.maximumSpecialCodes,
                                   trip.specialCodesOnBoard + 1);
        });
        return true;
    }
    // 16. Trip numbers given by the planner; the trip's last order is one of the list.
    const TProblemOrder* last = AdmittedPicture(scope, trip.lastOrder);
    const int32_t lastTrip = last ? last->assignedTrip : -1;
    if (lastTrip < 1)
        return false;
    const int32_t own = AssignedTripOf(picture, order);
    // Numbers below 1 bind nothing. After a last order of trip 4, an order with 0 or 4 joins and
    // one with 7 does not.
    return own >= 1 && lastTrip != own;
}
} // namespace

// Returns 0 when the order may join and 1 at the first step that refuses, so later steps leave no
// warnings of their own. It does not record the order, but the checks do write warnings and costs
// into the scope; DecideTripJoin keeps or drops these, and AdmissionRefuses puts them back.
int CanJoinTrip(TCheckScope& scope, const COrder& order)
{
    const TDecodeRules& rules = scope.problem.rules;
    TTripAdmission& trip = scope.trip;
    // Must come before the checks, which share what it keeps, and must stay alive until the
    // function returns.
    const CDecisionMemo memo(scope.memo, scope.pairRow);
    const TProblemOrder& picture = PictureOf(scope, order);
    const bool nonCombinable = NonCombinableMayRefuse(rules);
    // The trip's last order, for the checks that read it; those switched off never ask.
    const COrder* last = rules.sequenceGroups || rules.BackwardsChecked() || nonCombinable
                             ? AdmittedOrderAt(trip.lastOrder)
                             : nullptr;
    // Asked before every refusing step, so whatever this check records is written even for an
    // order that step 1 turns away. Its result counts only in step 12, after CheckTripLegs has
    // run.
    const bool dayOrderBroken = CheckOrdenDia(scope, last, order);

    if (TripGroupsRefuse(scope, picture, order))
        return 1;
    TAdmissionPlaces places;
    if (WindowsRefuse(scope, order, picture, places))
        return 1;
    // 9. Point to point: every order is a trip of its own.
    if (rules.pointToPoint)
        return 1;
    // The distance is looked up only when the loading place accepts the order.
    if (LoadingPlaceRefuses(scope, order, places) || DistanceRefuses(scope, picture))
        return 1;
    // 12. Detours, travelling backwards, the trip's span and the day's order.
    if (CheckTripLegs(scope, last, order) || dayOrderBroken)
        return 1;
    if (TripLimitsRefuse(scope, order, picture))
        return 1;
    // 17. Customers that may not share the trip.
    if (nonCombinable) {
        // Without a first collection the platform delivery stands for the trip's first order. If
        // neither exists, the null passes CanCombine and only the comparison with the last order
        // can refuse.
        const COrder* first = AdmittedOrderAt(trip.firstCollection);
        if (!first)
            first = AdmittedOrderAt(trip.platformDelivery);
        if (!CanCombine(scope, first, order) || !CanCombine(scope, last, order))
            return 1;
    }
    // 18. Products that may not share the vehicle.
    if (CheckProductos(scope, order)) {
        // Sets the flag and state directly instead of through WarnVehicle, so no further text or
        // pending warning is added here.
        scope.trip.vehicleFlags |= kWarningRule;
        scope.trip.vehicleState = 6;
        return 1;
    }
    return 0;
}

namespace {
// Lines are those on board (their entries) or an order's.
template <class Lines>
int LastTripHits(TCheckScope& scope, const Lines& lines, const TLastTripCheck& how)
{
    const CIncompatiblesTipoVeh& rules = ModelContext().orders.conditionedTables.LastTrip();
    const CTrailer* trailer = PairAt(scope.pairRow).GetTrailer();
    if (rules.IsEmpty() || (trailer && trailer->excludedBetweenTrips))
        return 0;
    TTripAdmission& trip = scope.trip;
    const auto groups = static_cast<std::size_t>(std::max(rules.GetGroupCount(), 0));
    std::vector<uint8_t>& loaded = trip.lastTripLoaded.Edit();
    // The first call seeds the marks with the groups the trailer's tanks carried on their last
    // trip; later calls keep them together with what markLoaded added. Groups outside the rules'
    // range are dropped, and without a trailer nothing is marked.
    if (!trip.lastTripLoadedKnown) {
        loaded.assign(groups, 0);
        if (trailer)
            for (int group : trailer->tankLastTripGroups)
                if (group >= 0 && static_cast<std::size_t>(group) < groups)
                    loaded[static_cast<std::size_t>(group)] = 1;
        trip.lastTripLoadedKnown = true;
    }
    const CDistinctTexts& names = ModelContext().lastTripGroups;
    auto name = [&](int group) {
        return group >= 0 && group < names.GetSize() ? names[group] : std::string();
    };
    int hits = 0;
    for (const COrderLine* line : lines) {
        const int after = line ? line->lastTripGroupIndex : -1;
        if (after < 0)
            continue;
        // Every loaded group is tried, so one line can score several hits, each with a warning of
        // its own.
        for (std::size_t before = 0; before < loaded.size(); ++before) {
            if (!loaded[before])
                continue;
            const TIncompatibility* rule = rules.Find(static_cast<int>(before), after);
            if (!rule)
                continue;
            // A rule with a minimum forbids only smaller quantities, and one without a minimum
            // forbids any. With a minimum of 1000, a line of 800 is a hit and one of 1000 is not.
            const bool belowMinimum = rule->minimumQuantity > 0.0 &&
                                      static_cast<double>(line->quantity) < rule->minimumQuantity;
            if (rule->minimumQuantity > 0.0 && !belowMinimum)
                continue;
            std::string text;
            if (scope.detail)
                text = belowMinimum ? TranslateFormat("IncompatUltimoViajeMinCarga",
                                                      name(static_cast<int>(before)), name(after),
                                                      rule->minimumQuantity,
                                                      static_cast<double>(line->quantity))
                                    : TranslateFormat("IncompatUltimoViaje",
                                                      name(static_cast<int>(before)), name(after));
            WarnVehicle(scope, text, 3);
            if (!how.warningPass)
                CountBrokenRule(scope);
            ++hits;
        }
    }
    // Marks only after all lines have been checked. Marking inside the loop above would make lines
    // of the same load conflict with each other.
    if (how.markLoaded)
        for (const COrderLine* line : lines)
            if (line && line->lastTripGroupIndex >= 0 &&
                static_cast<std::size_t>(line->lastTripGroupIndex) < loaded.size())
                loaded[static_cast<std::size_t>(line->lastTripGroupIndex)] = 1;
    return hits;
}

// Counts the lines whose group no hose of the trailer may unload after what it unloaded last. Each
// hit warns the vehicle and counts as a broken rule. Without matrices, a trailer, its state or the
// rules themselves, nothing is a hit.
template <class Lines> int LastUnloadHits(TCheckScope& scope, const Lines& lines)
{
    const CModelContext& context = ModelContext();
    const CConditionedIncompatibilities* matrices = context.conditionedIncompatibilities;
    const CTrailer* trailer = PairAt(scope.pairRow).GetTrailer();
    if (!matrices || !trailer || !context.orders.conditionedTables.HasLastUnloadRules())
        return 0;
    // The trailer's own type is used when it has a matrix, otherwise the alternative one; that one
    // is tested as well before any look-up.
    const int type = matrices->HasMatrix(trailer->resourceType) ? trailer->resourceType
                                                                : trailer->alternativeResourceType;
    const CTrailerGen* tanks = scope.workspace.TrailerStateOf(trailer);
    if (!tanks || !matrices->HasMatrix(type))
        return 0;
    const CInfoGruposProductosDescargados& unloaded = tanks->unloadedGroups;
    const CDistinctTexts& names = context.lastUnloadGroups;
    auto name = [&](int group) {
        return group >= 0 && group < names.GetSize() ? names[group] : std::string();
    };
    int hits = 0;
    for (const COrderLine* line : lines) {
        const int group = line ? line->lastUnloadGroupIndex : -1;
        int hose = 0;
        // A line without a group is skipped, and so is one whose group a hose has already
        // unloaded, as that hose can serve it.
        if (group < 0 || unloaded.FindHose(group, hose))
            continue;
        // Every hose last unloaded another group: the one that allows the line best decides.
        int result = 3;
        // The lowest answer wins and the first hose keeps a tie. If one hose answers 2 and the
        // next 1, the text names the second hose's group and its minimum.
        int before = -1;
        float minimum = 0;
        for (const int held : unloaded.hoseAssignment) {
            float threshold = 0;
            const int answer =
                ConditionedLookUp(*matrices, type, held, group, line->quantity, threshold);
            if (answer < result) {
                result = answer;
                before = held;
                minimum = threshold;
            }
        }
        // Only 1, a quantity below the minimum, and 2, no minimum that would help, are hits. A
        // result still at 3, as when there are no hoses, passes.
        if (result != 1 && result != 2)
            continue;
        std::string text;
        if (scope.detail)
            text = result == 1
                       ? TranslateFormat("IncompatUltimaDescargaMinCarga", name(before),
                                         name(group), static_cast<double>(minimum),
                                         static_cast<double>(line->quantity))
                       : TranslateFormat("IncompatUltimaDescargaNoMin", name(before), name(group));
        WarnVehicle(scope, text, 3);
        CountBrokenRule(scope);
        ++hits;
    }
    return hits;
}
} // namespace

// Lines on board and lines of an order are held in different containers; both overloads hand them
// to the same template, so the rules cannot differ between them.
int CheckLastTripIncompatibility(TCheckScope& scope, const CTruckOrderLines& lines,
                                 const TLastTripCheck& how)
{
    return LastTripHits(scope, lines.lines, how);
}

int CheckLastTripIncompatibility(TCheckScope& scope, const COrderLines& lines,
                                 const TLastTripCheck& how)
{
    return LastTripHits(scope, lines, how);
}

int CheckLastUnloadIncompatibility(TCheckScope& scope, const CTruckOrderLines& lines)
{
    return LastUnloadHits(scope, lines.lines);
}

int CheckLastUnloadIncompatibility(TCheckScope& scope, const COrderLines& lines)
{
    return LastUnloadHits(scope, lines);
}

// An empty load gives no hits, but the last-trip call can still seed the marks of loaded groups.
// For a load with lines the last-trip rules run as a warning pass, which counts no broken rules.
void TripLoadWarnings(TCheckScope& scope, const CTruckOrderLines& lines)
{
    if (lines.GetSize() == 0) {
        CheckLastUnloadIncompatibility(scope, lines);
        CheckLastTripIncompatibility(scope, lines, {.markLoaded = true});
        return;
    }
    // The stops below are written to only in detail and only when that pass found no hit.
    if (CheckLastTripIncompatibility(scope, lines, {.warningPass = true}) != 0 || !scope.detail)
        return;
    CTrip* trip = scope.trips.GetLastTrip();
    if (!trip)
        return;
    const std::string text = Translate("AvisoCargaPedido") + "\r\n";
    for (CStopPoint& stop : trip->stops) {
        // Only loading stops that name an order get the text. SetLastStopPoint leaves -1 in the
        // others.
        if (stop.type != STOP_LOAD || stop.order < 0)
            continue;
        stop.validFlags |= static_cast<int32_t>(kWarningRule);
        stop.messages += text;
        scope.trip.vehicleFlags |= kWarningRule;
    }
}

// Fits the trip's collection and delivery windows and its end limits to the site that serves the
// order. An unknown place falls back to the vehicle's base here, without trying the trip's start
// first.
void SetTripWarehouseWindow(TCheckScope& scope, const COrder& order)
{
    TTripAdmission& trip = scope.trip;
    int32_t place = ServingPlace(scope, order);
    if (place < 0)
        place = TruckBase(scope.pairRow);
    const TSpan span = AdmissionSpanOf(place);
    // The first customer sets the window afresh, as does every order when each one counts as a
    // customer. This reads lastCustomer, so it must run before the order is recorded as the last
    // one.
    if (scope.problem.rules.oneOrderOneCustomer || !trip.lastCustomer) {
        trip.collectionEarliest = trip.deliveryEarliest = span.first;
        trip.collectionLatest = trip.deliveryLatest = span.last;
        trip.endLimits[0] = trip.endLimits[1] = span.last;
        return;
    }
    // Later orders can only narrow the window: 480 to 1200 followed by a site open 540 to 1260
    // leaves 540 to 1200.
    for (int32_t* earliest : {&trip.collectionEarliest, &trip.deliveryEarliest})
        *earliest = std::max(*earliest, span.first);
    for (int32_t* latest :
         {&trip.collectionLatest, &trip.deliveryLatest, &trip.endLimits[0], &trip.endLimits[1]})
        *latest = std::min(*latest, span.last);
}

// Writes into the trip what CanJoinTrip reads for the next order: groups, class, last orders,
// customers, products and codes. Calling it twice for one order would count its lines and
// quantities twice, and calling it before the decision would compare the order with itself.
void RecordAdmissionService(TCheckScope& scope, const COrder& order)
{
    const TProblemOrder& picture = PictureOf(scope, order);
    TTripAdmission& trip = scope.trip;
    // Comes first because it still needs the previous last customer, which is replaced further
    // down.
    SetTripWarehouseWindow(scope, order);
    const int32_t group = TripGroupOf(picture);
    // Unset groups and numbers leave the trip's values alone, so a binding made by an earlier
    // order lasts when an unbound one joins.
    if (group != 0)
        trip.tripGroup = group;
    if (picture.groupingIndex > 0)
        trip.groupIndex = picture.groupingIndex;
    if (picture.grouping > 0)
        trip.groupingNumber = picture.grouping;
    // The mark of a last order takes precedence over an assigned value of 2. An order with neither
    // leaves the class that the trip already has.
    if (picture.lastOrderOfTrip)
        trip.classMark = 1;
    else if ((IsListed(picture, order) ? picture.assigned : order.plan.assigned) == 2)
        trip.classMark = 2;

    const int index = OrderIndexOf(scope, order);
    // A loose collection becomes neither the last nor the first collection, so it never serves as
    // a reference through those fields; it still becomes the trip's last order below.
    if (picture.delivery) {
        trip.lastDelivery = index;
    } else if (picture.kind != ORDER_COLLECTION_LOOSE) {
        trip.lastCollection = index;
        if (trip.firstCollection < 0)
            trip.firstCollection = index;
    }
    if (trip.segmentReference < 0)
        trip.segmentReference = index;
    trip.lastOrder = index;
    trip.orders.push_back(index);
    // Orders and minutes are parallel lists and must grow together. They are kept only for the
    // rules 2 to 5.
    if (const int rule = scope.problem.rules.relatedOrdersRule; rule >= 2 && rule <= 5) {
        TServedRelations& served = trip.served.Edit();
        served.orders.push_back(index);
        served.minutes.push_back(scope.trips.loadState.currentTime);
    }

    const TLocationData& customer = order.customer.location;
    // Compares with the last customer only, so visits to A, B and A count as three customers while
    // A, A and B count as two. This has to happen before the last customer is replaced.
    if (scope.problem.rules.oneOrderOneCustomer ||
        !SameCustomerNode(trip.lastCustomer, trip.lastCustomerNode, customer, picture.node))
        ++trip.customers;
    // Keeps the address of the order's own customer, so the order must stay in place for as long
    // as the trip refers to it.
    trip.lastCustomer = &customer;
    trip.lastCustomerNode = picture.node;
    // The strictest order decides: limits of 5, 3 and 4 leave 3. The limit can thus fall below the
    // customers already on the trip.
    trip.customerLimit = std::min(trip.customerLimit, picture.maximumCustomers);
    trip.productsOnBoard += static_cast<int32_t>(LineCountOf(picture, order));
    // Round-trip orders add nothing to the carried quantities.
    if (scope.problem.rules.quantitiesControl && !picture.roundTrip) {
        float amounts[3];
        ServedAmounts(scope.day, order, picture, amounts);
        for (int i = 0; i < 3; ++i)
            trip.carried[i] += amounts[i];
    }

    const int code = picture.specialCodeIndex;
    if (code >= 0) {
        // Grows the marks on demand, with new places at 0, so a code past the current size is
        // counted as new.
        if (static_cast<std::size_t>(code) >= trip.specialCodeOnBoard.size())
            trip.specialCodeOnBoard.resize(static_cast<std::size_t>(code) + 1, 0);
        uint8_t& mark = trip.specialCodeOnBoard[static_cast<std::size_t>(code)];
        // Counts distinct codes: a second order with the same code leaves the count unchanged.
        if (!mark) {
            mark = 1;
            ++trip.specialCodesOnBoard;
        }
    }

    // The largest magnitude reached in the order's sequence group and overall.
    const int sequenceGroup = picture.groupOrderIndex;
    if (sequenceGroup > 0 && static_cast<std::size_t>(sequenceGroup) < trip.sequenceValues.size()) {
        // Stores the sequence itself, not its magnitude. A stored 0 counts as unset, and an equal
        // magnitude keeps the earlier value.
        int32_t& value = trip.sequenceValues[static_cast<std::size_t>(sequenceGroup)];
        if (value == 0 || Magnitude(value) < Magnitude(picture.predeterminedSequenceGroup))
            value = picture.predeterminedSequenceGroup;
    }
    if (trip.firstSequence == 0 ||
        Magnitude(trip.firstSequence) < Magnitude(picture.predeterminedSequence))
        trip.firstSequence = picture.predeterminedSequence;

    // Only the first service sets this minute; later ones must not move it.
    if (trip.firstServiceMinute == kUnsetTime)
        trip.firstServiceMinute = scope.trips.loadState.currentTime;
    trip.smallestMaxFirstLast =
        std::min(trip.smallestMaxFirstLast, picture.maximumMinutesFirstToLast);
    // The lines are not added when loadedForDay already points to this order.
    if (scope.problem.rules.incompatibilitiesPerDay && trip.loadedForDay != &order)
        for (const COrderLine* line : order.lines)
            trip.dayLines.Edit().AddLine(line, line->volume);
}

// ---- The decoding's side ------------------------------------------------------------------------

TTripAdmission& AdmissionOf(TEstructurasOptimizacionTrevantor& workspace, const CTruckTrips& trips)
{
    return workspace.RunOf(trips).trip;
}

void ResetAdmissions(TEstructurasOptimizacionTrevantor& workspace)
{
    ResetAdmissions(workspace, workspace.AllRows());
}

// Gives every pair a run and then resets only the given rows, so the other vehicles keep their
// admissions. Each row must be a valid pair index, since it is used without a check.
void ResetAdmissions(TEstructurasOptimizacionTrevantor& workspace, std::span<const int> rows)
{
    const CModelContext& context = ModelContext();
    const auto codes = static_cast<std::size_t>(context.specialCodes.GetSize());
    const auto groups = static_cast<std::size_t>(context.groupOrders.GetSize());
    workspace.vehicleRuns.resize(static_cast<std::size_t>(workspace.trips.GetPairCount()));
    for (const int row : rows)
        workspace.vehicleRuns[static_cast<std::size_t>(row)].trip.Reset(codes, groups);
}

// Runs both checks on an order's own lines for what they leave in the scope, the warnings and
// counted broken rules; the numbers of hits are not used. It returns early when neither table has
// rules.
void CheckTripIncompatibilities(TCheckScope& scope, const COrder& order)
{
    if (!scope.problem.rules.tripIncompatibilities)
        return;
    const COrderConditionedTables& tables = ModelContext().orders.conditionedTables;
    if (!tables.HasLastUnloadRules() && !tables.HasLastTripRules())
        return;
    CheckLastUnloadIncompatibility(scope, order.lines);
    CheckLastTripIncompatibility(scope, order.lines, {});
}

bool PastDateRange(TCheckScope& scope, const COrder& order)
{
    // The dates are examined only for an order that the rules allow to be left out; for others the
    // answer is false.
    return MayBeLeftOut(scope.problem.rules, order) &&
           OrderPastDateRange(scope, order, order.customer.location);
}

// Takes the decision for real, keeping its warnings and costs, unlike AdmissionRefuses. Returns 0
// when the order joins and 1 when it does not.
int DecideTripJoin(TCheckScope& scope, const COrder& order, ERefusedJoin refused)
{
    TCostTotals& totals = scope.workspace.costTotals;
    // Cleared first so that the amount added on joining comes from this decision alone. After a
    // refusal the detour penalty is not moved to the extra penalties.
    totals.SetFloat(COST_DETOUR_PENALTY, 0.0f);
    if (CanJoinTrip(scope, order) == 0) {
        totals.AddFloat(COST_EXTRA_PENALTIES, totals.Float(COST_DETOUR_PENALTY));
        return 0;
    }
    // A refused order opens a trip of its own: what the checks found no longer stands, unless
    // the order is forced into this one.
    if (refused == ERefusedJoin::ForgetWarnings)
        scope.trip.pending.Clear();
    return 1;
}

// Asks the same question as CanJoinTrip without keeping its effects. A check that starts writing
// to another field needs that field saved and restored here, or merely asking would change the
// plan.
bool AdmissionRefuses(TCheckScope& scope, const COrder& order)
{
    TTripAdmission& admission = scope.trip;
    // What the checks write is put back: the totals, the vehicle's warnings, the pending one.
    const TCostTotals totals = scope.workspace.costTotals;
    CCostJournal* const journal = scope.workspace.costTotals.journal;
    const std::size_t journalMark = journal ? journal->Size() : 0;
    const uint32_t vehicleFlags = admission.vehicleFlags;
    const int32_t vehicleState = admission.vehicleState;
    // Only the lengths are saved, which spares copying the texts. This works as long as the checks
    // append and never replace or shorten them.
    const std::size_t vehicleText = admission.vehicleText.Read().size();
    const uint32_t pendingFlags = admission.pending.flags;
    const int32_t pendingReason = admission.pending.reason;
    const std::size_t pendingText = admission.pending.text.Read().size();
    const bool refuses = CanJoinTrip(scope, order) != 0;
    // The totals are put back first, and the journal is then rewound to its mark, so both again
    // describe the moment before the question.
    scope.workspace.costTotals = totals;
    if (journal)
        journal->Rewind(journalMark);
    admission.vehicleFlags = vehicleFlags;
    admission.vehicleState = vehicleState;
    if (std::string* text = admission.vehicleText.Held())
        text->resize(vehicleText);
    admission.pending.flags = pendingFlags;
    admission.pending.reason = pendingReason;
    if (std::string* text = admission.pending.text.Held())
        text->resize(pendingText);
    return refuses;
}

// Clears the admission for a new trip, with tables sized for the known special codes and sequence
// groups, and lets the trip start from the vehicle's base. That start is also the fallback
// FindSites uses and the origin in the distance check.
void StartAdmissionTrip(TCheckScope& scope)
{
    const CModelContext& context = ModelContext();
    scope.trip.StartTrip(static_cast<std::size_t>(context.specialCodes.GetSize()),
                         static_cast<std::size_t>(context.groupOrders.GetSize()));
    scope.trip.startSite = TruckBase(scope.pairRow);
}

// Gives the newest stop of the last trip its type, order and warehouse. Without a trip or a stop
// it does nothing.
void SetLastStopPoint(CTruckTrips& trips, int type, const COrder* order)
{
    CTrip* trip = trips.GetLastTrip();
    CStopPoint* stop = trip ? trip->GetLastStopPoint() : nullptr;
    if (!stop)
        return;
    const TDecodeRules& rules = PlanningProblem().rules;
    const bool fromList = rules.loadingProblem == ELoadingProblem::WarehouseFromList;
    stop->type = stop->createdType = type;
    const bool atWarehouse = type == STOP_LOAD || type == STOP_UNLOAD;
    // A warehouse stop names an order only when trips are point to point or the warehouse comes
    // from the list. Other warehouse stops get -1, as does any stop without an order.
    const bool namesOrder = IsOrderStopType(type) || type == STOP_RETURN ||
                            (atWarehouse && (rules.pointToPoint || fromList));
    stop->order = namesOrder && order ? order->plan.index : -1;
    // A negative slot means no warehouse was chosen for the trip, and the stop then keeps the one
    // it has.
    if (atWarehouse && fromList && Slot(trips, VEHICLE_TRIP_WAREHOUSE) >= 0)
        stop->warehouse = Slot(trips, VEHICLE_TRIP_WAREHOUSE);
}

// To be called once the order is accepted and its stop exists, because the warnings collected by
// the checks are moved to the trip's last stop.
void RecordAdmission(TCheckScope& scope, const COrder& order, ETripOpened opened)
{
    TTripAdmission& admission = scope.trip;
    RecordAdmissionService(scope, order);
    RecordServedRelation(scope, order);
    ScoreServiceNeighbours(scope, order, true, 0.0f);
    if (opened == ETripOpened::Yes)
        CheckWarehouseMinimumLoad(scope, PictureOf(scope, order).warehouseIndex);
    const TPendingWarning& pending = admission.pending;
    const std::string& pendingText = pending.text.Read();
    if (scope.detail && (pending.flags != 0 || pending.reason != 0 || !pendingText.empty()))
        if (CTrip* trip = scope.trips.GetLastTrip())
            if (CStopPoint* stop = trip->GetLastStopPoint()) {
                // Flags and texts are added to what the stop already has, while a reason replaces
                // the earlier one, and only when it is not 0.
                stop->validFlags |= static_cast<int32_t>(pending.flags);
                if (pending.reason != 0)
                    stop->reason = pending.reason;
                stop->messages += pendingText;
            }
    // Cleared in every case, also without detail or without a stop; otherwise this order's
    // warnings would be attached to the next one's stop.
    admission.pending.Clear();
}
