// The questions asked before an order joins the trip a vehicle is running: sequence groups,
// detours, travelling backwards, the trip's span and incompatible products.

#include "optimiser/TripChecks.h"

#include "KLV/Translate.h"
#include "KLV/Utils.h"
#include "model/ModelContext.h"
#include "optimiser/EstructurasOptimizacionTrevantor.h"
#include "optimiser/PairAccess.h"
#include "optimiser/PlanningProblem.h"
#include "optimiser/ServedOrderChecks.h"
#include "optimiser/TravelMinutes.h"
#include "optimiser/VehicleDay.h"
#include "params/Parameters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace pair_access;

namespace {
constexpr int kReasonProducts = 6;
constexpr int kReasonDayOrder = 7;

const COrder* TripOrderAt(const COrders& orders, int index)
{
    return index >= 0 && index < orders.GetSize() ? orders[index] : nullptr;
}

const COrder* TripOrderAt(int index)
{
    return TripOrderAt(ModelContext().orders, index);
}

// The node an order is served at, from the problem: an order of the list, or a piece whose
// customer is its order's. A piece served per line starts at a later line than its order, so
// only then is its own first line read.
int ServedNodeOf(const TCheckScope& scope, const COrder& order, const TProblemOrder& picture)
{
    const TDecodeRules& rules = scope.problem.rules;
    return rules.customersPerLine && !IsListed(picture, order) ? ServedNode(rules, order)
                                                               : picture.servedNode;
}

int ServedNodeOf(const TCheckScope& scope, const COrder& order)
{
    return ServedNodeOf(scope, order, PictureOf(scope, order));
}

// Whether the trip's order at index (its last collection or delivery, its reference ...) is one
// of the list.
bool ListedOrder(const TPlanningProblem& problem, int index)
{
    return index >= 0 && static_cast<std::size_t>(index) < problem.orders.size();
}

// The picture of the order the trip holds at index, found by the index when order is the one
// there, so that its object is not read; else order's own.
const TProblemOrder& TripPictureOf(const TCheckScope& scope, const COrder& order, int index)
{
    const TPlanningProblem& problem = scope.problem;
    if (ListedOrder(problem, index) && problem.Order(index).object == &order)
        return problem.Order(index);
    return PictureOf(scope, order);
}

// The node of the trip's order at index (an order of the list); -1 for none.
int TripOrderNode(const TPlanningProblem& problem, int index)
{
    return ListedOrder(problem, index) ? problem.Order(index).servedNode : -1;
}

bool SequenceGroupsExist(const CModelContext& context)
{
    return context.groupOrders.GetSize() > 1;
}

bool SequenceGroupsExist()
{
    return SequenceGroupsExist(ModelContext());
}

int32_t GroupValue(const TTripAdmission& trip, int group)
{
    if (group <= 0 || static_cast<std::size_t>(group) >= trip.sequenceValues.size())
        return 0;
    return trip.sequenceValues[static_cast<std::size_t>(group)];
}

enum class SequenceBreak
{
    None,
    Group, // the order's group value falls behind
    First, // its own sequence falls behind the trip's first value
};

// c is the value reached in the order's sequence group, f the first sequence value reached.
SequenceBreak FindSequenceBreak(int32_t c, int32_t f, const COrder* previous, const COrder& order)
{
    const int32_t d = order.plan.predeterminedSequenceGroup;
    const int group = order.plan.groupOrderIndex;
    if (group > 0 && c != 0 && d != 0 &&
        (Magnitude(d) < Magnitude(c) || (d < 0 && d == c && previous &&
                                         ServedNode(PlanningProblem().rules, order) !=
                                             ServedNode(PlanningProblem().rules, *previous))))
        return SequenceBreak::Group;
    const int32_t s = order.plan.predeterminedSequence;
    if (previous && s != 0 &&
        ((f != 0 && Magnitude(s) < Magnitude(f)) ||
         (s < 0 && s == f &&
          order.customer.location.codeIndex != previous->customer.location.codeIndex)))
        return SequenceBreak::First;
    return SequenceBreak::None;
}

int VehicleNode(CTruckTrips& trips)
{
    return Slot(trips, VEHICLE_NODE);
}

// The node the order loads at: the warehouse that would serve it, else the truck's base (-1,
// the node of no place, without a truck).
int LoadingSiteNode(TCheckScope& scope, const COrder& order, const TProblemOrder& picture)
{
    const TPlanningProblem& problem = scope.problem;
    if (const int32_t site = ServingPlace(scope, order, picture); site >= 0)
        return problem.Site(site).node;
    const int32_t base = problem.Pair(scope.pairRow).baseSite;
    return base >= 0 ? problem.Site(base).node : -1;
}

int LoadingSiteNode(TCheckScope& scope, const COrder& order)
{
    return LoadingSiteNode(scope, order, PictureOf(scope, order));
}

// Whether a decision's legs keep the matrix's minutes (no time adjustment applies).
bool LegsUnadjusted(const TCheckScope& scope)
{
    return scope.memo.active && !scope.memo.travelAdjusted;
}

// A leg's minutes as the vehicle, leaving now, drives it; unadjusted as LegsUnadjusted says.
[[gnu::always_inline]] inline int AdjustedMinutes(TCheckScope& scope, TTravel leg, bool unadjusted)
{
    if (unadjusted)
        return leg.minutes;
    return AdjustTravel(scope.problem.rules, leg, scope.trips.loadState.currentTime,
                        SpeedRatioOf(scope.pairRow))
        .minutes;
}

[[gnu::always_inline]] inline int TravelMinutes(TCheckScope& scope, int from, int to)
{
    return AdjustedMinutes(scope, GetMatrixLeg(from, to), LegsUnadjusted(scope));
}

void AddDetour(TCheckScope& scope, float km)
{
    scope.workspace.costTotals.AddFloat(COST_DETOUR_PENALTY, km);
}

// The kilometre detours are checked for the pairs whose own factor is below the limit too.
bool DetourDistanceChecked(const TDecodeRules& rules, const TProblemPair& pair)
{
    return pair.detourFactor < 100000 && rules.DetourKmSwitchedOn();
}

std::string LocationName(const COrder* order)
{
    return order ? order->customer.location.name : std::string();
}

// A refusing check's warning, its text built only in detail. Out of line, so that the checks,
// which seldom refuse, stay small.
template <typename... Arguments>
[[gnu::cold, gnu::noinline]] void WarnRule(TCheckScope& scope, std::string_view key,
                                           const Arguments&... arguments)
{
    AddPendingWarning(scope, scope.detail ? TranslateFormat(key, arguments...) : std::string(),
                      kWarningRule, 0);
}
} // namespace

namespace {
// A site chosen by rank from the vehicle's node, kept while a decision is taken. Out of line:
// most orders load where their picture says, whatever the vehicle.
[[gnu::noinline]] int32_t RankedServingPlace(TCheckScope& scope, const COrder& order)
{
    TDecisionMemo& memo = scope.memo;
    if (memo.active)
        for (int i = 0; i < memo.placeCount; ++i)
            if (memo.placeOrders[i] == &order)
                return memo.places[i];
    const int32_t place =
        LoadingSite(scope.problem, order, scope.pairRow, nullptr, VehicleNode(scope.trips));
    if (memo.active && memo.placeCount < TDecisionMemo::kPlaces) {
        memo.placeOrders[memo.placeCount] = &order;
        memo.places[memo.placeCount++] = place;
    }
    return place;
}
} // namespace

int32_t ServingPlace(TCheckScope& scope, const COrder& order)
{
    return ServingPlace(scope, order, PictureOf(scope, order));
}

int32_t ServingPlace(TCheckScope& scope, const COrder& order, const TProblemOrder& picture)
{
    return picture.rankedLoading ? RankedServingPlace(scope, order) : picture.loadingSite;
}

void CountBrokenRule(TCheckScope& scope)
{
    scope.workspace.costTotals.AddFloat(COST_BROKEN_RULES, 1.0f);
}

void AddPendingWarning(TCheckScope& scope, const std::string& text, uint32_t flags, int reason)
{
    TPendingWarning& pending = scope.trip.pending;
    pending.flags |= flags;
    if (reason != 0)
        pending.reason = reason;
    if (scope.detail) {
        std::string& pendingText = pending.text.Edit();
        pendingText += text;
        pendingText += "\r\n";
    }
}

// ---- Sequence groups ----------------------------------------------------------------------------

bool SequenceAllows(const COrder& earlier, const COrder& later)
{
    if (!SequenceGroupsExist())
        return true;
    const int32_t c = earlier.plan.groupOrderIndex == later.plan.groupOrderIndex
                          ? earlier.plan.predeterminedSequenceGroup
                          : 0;
    return FindSequenceBreak(c, earlier.plan.predeterminedSequence, &earlier, later) ==
           SequenceBreak::None;
}

bool CheckOrdenDia(TCheckScope& scope, const COrder* previous, const COrder& order)
{
    if (!scope.problem.rules.sequenceGroups)
        return false;
    // An order without sequence values falls behind nothing (a piece's are its order's).
    const TProblemOrder& picture = PictureOf(scope, order);
    if ((picture.predeterminedSequenceGroup == 0 && picture.predeterminedSequence == 0) ||
        !SequenceGroupsExist())
        return false;
    const int32_t c = GroupValue(scope.trip, order.plan.groupOrderIndex);
    const int32_t f = scope.trip.firstSequence;
    const SequenceBreak found = FindSequenceBreak(c, f, previous, order);
    if (found == SequenceBreak::None)
        return false;
    const bool applies = order.plan.applyOrderPerDay != 0;
    switch (found) {
    case SequenceBreak::None:
        return false;
    case SequenceBreak::Group: {
        const int32_t d = order.plan.predeterminedSequenceGroup;
        if (applies)
            CountBrokenRule(scope);
        std::string text;
        if (scope.detail)
            text = applies ? TranslateFormat("IncompatOrdenDiaGruposOrdenados",
                                             order.Text(GROUP_ORDER), c, d)
                           : TranslateFormat("IncompatOrdenDia", c, d);
        AddPendingWarning(scope, text, kWarningRule, kReasonDayOrder);
        return true;
    }
    case SequenceBreak::First:
        if (applies)
            CountBrokenRule(scope);
        AddPendingWarning(
            scope,
            scope.detail ? TranslateFormat("IncompatOrdenDia", f, order.plan.predeterminedSequence)
                         : std::string(),
            kWarningRule, kReasonDayOrder);
        return true;
    }
    return false;
}

bool CheckOrdenDiaLast(TCheckScope& scope, const COrder& order)
{
    return CheckOrdenDia(scope, TripOrderAt(scope.trip.lastOrder), order);
}

// ---- Detours ------------------------------------------------------------------------------------

namespace {
// What the detour checks of one order weigh, worked out once for both and for the backwards and
// span checks after them: where the order is served and loads, and the direct leg against the
// two of the detour. From the trip's last collection q, when it has one: q to the site against
// q to the order and on to the site; else from its last delivery p0: the site to the order
// against p0 to the order and the site to p0. Both are orders of the list, never pieces.
struct TDetourScene
{
    int site;
    int node;
    bool collection; // the trip has a last collection (q), a last delivery (p0)
    bool delivery;
    int p0;         // -1 without a last delivery
    bool measured;  // the legs were read: with a last order of either family
    int from;       // q, else p0
    TTravel direct; // the legs, 0 when not measured
    TTravel first;  // from `from` to the order
    TTravel second; // the detour's other leg
};

// Fills the scene in place: a decision's copy of it would cost as much as the legs it saves.
void FillScene(TCheckScope& scope, const COrder& order, TDetourScene& scene)
{
    scene.site = LoadingSiteNode(scope, order);
    scene.node = ServedNodeOf(scope, order);
    const TPlanningProblem& problem = scope.problem;
    scene.collection = ListedOrder(problem, scope.trip.lastCollection);
    scene.delivery = ListedOrder(problem, scope.trip.lastDelivery);
    scene.p0 = TripOrderNode(problem, scope.trip.lastDelivery);
    scene.measured = scene.collection || scene.delivery;
    if (scene.collection) {
        const int q = scene.from = problem.Order(scope.trip.lastCollection).servedNode;
        scene.direct = GetMatrixLeg(q, scene.site);
        scene.first = GetMatrixLeg(q, scene.node);
        scene.second = GetMatrixLeg(scene.node, scene.site);
    } else if (scene.delivery) {
        scene.from = scene.p0;
        scene.direct = GetMatrixLeg(scene.site, scene.node);
        scene.first = GetMatrixLeg(scene.p0, scene.node);
        scene.second = GetMatrixLeg(scene.site, scene.p0);
    } else {
        scene.from = -1;
    }
}

TDetourScene SceneOf(TCheckScope& scope, const COrder& order)
{
    TDetourScene scene;
    FillScene(scope, order, scene);
    return scene;
}

// The detour in minutes, for callers that found it checked.
bool RodeoTimeRefuses(TCheckScope& scope, const TDetourScene& scene)
{
    const TDecodeRules& rules = scope.problem.rules;
    int direct = 0;
    int detour = 0;
    if (scene.measured) {
        const bool unadjusted = LegsUnadjusted(scope);
        direct = AdjustedMinutes(scope, scene.direct, unadjusted);
        detour = AdjustedMinutes(scope, scene.first, unadjusted) +
                 AdjustedMinutes(scope, scene.second, unadjusted);
    }
    const long long factor = rules.detourMinutesPercent;
    if (direct + direct * factor / 100 >= detour || direct + rules.shortestDetourMinutes >= detour)
        return false;
    WarnRule(scope, "WarningIncompatCheckRodeoTime", detour, direct, rules.detourMinutesPercent,
             rules.shortestDetourMinutes);
    return true;
}

bool RodeoDistanceRefuses(TCheckScope& scope, const TDetourScene& scene)
{
    const TDecodeRules& rules = scope.problem.rules;
    if (!rules.DetourKmSwitchedOn())
        return false;
    const TProblemPair& pair = scope.problem.Pair(scope.pairRow);
    if (!DetourDistanceChecked(rules, pair))
        return false;
    const int factor = pair.detourFactor;
    const int minimum = rules.shortestDetourKm;
    const int site = scene.site;
    const int node = scene.node;
    // The truck's end base; -1 without a truck.
    const int endBase = pair.baseSite >= 0 ? pair.endNode : -1;
    float e = 0, c = 100000, g = 0, d = 100000, l = 0, f = 100000;
    // The trip's last collection, when it has one, replaces the first pair of figures.
    const bool collection = scene.collection;
    if (scene.delivery) {
        const int p0 = scene.p0;
        const float between = collection ? GetMatrixKm(p0, node) : scene.first.km;
        if (!collection) {
            e = scene.direct.km;
            c = scene.second.km + between;
        }
        g = GetMatrixKm(p0, site);
        d = GetMatrixKm(node, site) + between;
        // A truck that ends where it loads has the same legs to its end.
        l = endBase == site ? g : GetMatrixKm(p0, endBase);
        f = endBase == site ? d : GetMatrixKm(node, endBase) + between;
    }
    if (collection) {
        e = scene.direct.km;
        c = scene.first.km + scene.second.km;
    }
    const float share = static_cast<float>(factor) / 100.0f;
    const float margin = static_cast<float>(minimum);
    auto beyond = [&](float planned, float direct) {
        return planned > direct + direct * share && planned > direct + margin;
    };
    if (beyond(c, e) && beyond(d, g) && beyond(f, l)) {
        WarnRule(scope, "WarningIncompatCheckRodeoDst", static_cast<double>(c),
                 static_cast<double>(e), factor, minimum);
        return true;
    }
    const float least = std::min({std::fabs(f - l), std::fabs(d - g), std::fabs(c - e)});
    AddDetour(scope, least * rules.detourKmPenalty);
    return false;
}

// Whether the detour in km reads the scene's legs.
bool DetourKmChecked(const TCheckScope& scope)
{
    return DetourDistanceChecked(scope.problem.rules, scope.problem.Pair(scope.pairRow));
}
} // namespace

bool CheckRodeoTime(TCheckScope& scope, const COrder& order)
{
    return scope.problem.rules.DetourMinutesChecked() &&
           RodeoTimeRefuses(scope, SceneOf(scope, order));
}

bool CheckRodeoDistance(TCheckScope& scope, const COrder& order)
{
    return DetourKmChecked(scope) && RodeoDistanceRefuses(scope, SceneOf(scope, order));
}

namespace {
// The detours in minutes and km on the scene they fill; with neither checked the scene stays
// unmeasured, with the order's node only.
bool DetoursRefuse(TCheckScope& scope, const COrder& order, TDetourScene& scene)
{
    const bool minutes = scope.problem.rules.DetourMinutesChecked();
    if (!minutes && !DetourKmChecked(scope)) {
        scene.measured = false;
        scene.node = ServedNodeOf(scope, order);
        return false;
    }
    FillScene(scope, order, scene);
    return (minutes && RodeoTimeRefuses(scope, scene)) || RodeoDistanceRefuses(scope, scene);
}
} // namespace

bool CheckRodeo(TCheckScope& scope, const COrder& order, const COrder* /*previous*/)
{
    TDetourScene scene;
    return DetoursRefuse(scope, order, scene);
}

// ---- Travelling backwards -----------------------------------------------------------------------

namespace {
// The planned tail of the trip (its reference, the order before the last, the last and the order
// asked about; missing ones null) and its km, against the km of the four other orderings.
struct TBackwardsTail
{
    const COrder* stops[4];
    float planned;
    float alternatives[4];
};

// The first alternative shorter than the planned tail by more than threshold whose orderings the
// sequence groups allow raises the warning: true then. Kept out of the check, which seldom gets
// here, so that the check stays small.
[[gnu::cold, gnu::noinline]] bool WarnBackwards(TCheckScope& scope, const TBackwardsTail& tail,
                                                float threshold)
{
    const COrder* r = tail.stops[0];
    const COrder* x = tail.stops[1];
    const COrder& a = *tail.stops[2];
    const COrder& o = *tail.stops[3];
    const float u = tail.planned;
    struct Alternative
    {
        float km;
        bool allowed;
        const COrder* stops[4];
    };
    // The orderings each alternative needs: o after r (A), a after o (B), r after o (C),
    // r after a (D).
    auto follows = [](const COrder* earlier, const COrder* later) {
        return !earlier || !later || SequenceAllows(*earlier, *later);
    };
    const bool A = follows(r, &o), B = follows(&o, &a), C = follows(&o, r), D = follows(&a, r);
    const Alternative alternatives[] = {{tail.alternatives[0], A && B, {r, &o, &a, nullptr}},
                                        {tail.alternatives[1], C, {&o, r, x, &a}},
                                        {tail.alternatives[2], D && A, {&a, r, x, &o}},
                                        {tail.alternatives[3], B && D, {&o, &a, r, x}}};
    for (const Alternative& alternative : alternatives) {
        if (u - alternative.km <= threshold || !alternative.allowed)
            continue;
        if (scope.detail) {
            std::string text = TranslateFormat(
                "WarningIncompatCheckPatras", static_cast<double>(threshold),
                scope.problem.rules.backwardsFactor, static_cast<double>(u - alternative.km));
            text += "\r\n";
            char sequences[512];
            std::snprintf(sequences, sizeof sequences, "%s+%s+%s+%s: %.02f\r\n%s+%s+%s+%s: %.02f",
                          LocationName(r).c_str(), LocationName(x).c_str(),
                          LocationName(&a).c_str(), LocationName(&o).c_str(),
                          static_cast<double>(u), LocationName(alternative.stops[0]).c_str(),
                          LocationName(alternative.stops[1]).c_str(),
                          LocationName(alternative.stops[2]).c_str(),
                          LocationName(alternative.stops[3]).c_str(),
                          static_cast<double>(alternative.km));
            text += sequences;
            AddPendingWarning(scope, text, kWarningRule, 0);
        } else {
            AddPendingWarning(scope, std::string(), kWarningRule, 0);
        }
        return true;
    }
    return false;
}
} // namespace

namespace {
// The backwards check, with the legs the detour checks read for the same order (scene, when
// they measured) taken from them when a is their last order and loads at their site.
bool PatrasRefuses(TCheckScope& scope, const COrder* previous, const COrder& order,
                   const TDetourScene* scene)
{
    const TDecodeRules& rules = scope.problem.rules;
    if (!rules.BackwardsChecked() || !previous)
        return false;
    const COrder& a = *previous;
    const COrder& o = order;
    // The orders' figures as the problem holds them (a piece's are its order's): the objects
    // are read only to warn.
    const TPlanningProblem& problem = scope.problem;
    const TProblemOrder& picture = PictureOf(scope, o);
    const TProblemOrder& pictureA = TripPictureOf(scope, a, scope.trip.lastOrder);
    const CModelContext& context = ModelContext();
    if (SequenceGroupsExist(context)) {
        if (problem.Place(pictureA.place).codeIndex == problem.Place(picture.place).codeIndex)
            return false;
        const int32_t reached = GroupValue(scope.trip, picture.groupOrderIndex);
        const int32_t own = picture.predeterminedSequenceGroup;
        if (reached != 0 && own != 0 && Magnitude(reached) < Magnitude(own))
            return false;
    }
    const bool collection = !picture.delivery;
    // The warehouse that serves a, or the truck's base.
    const int w = LoadingSiteNode(scope, a, pictureA);
    const int reference = scope.trip.segmentReference;
    const COrder* r = TripOrderAt(context.orders, reference);
    const std::vector<int32_t>& served = scope.trip.orders;
    const int before = served.size() >= 2 ? served[served.size() - 2] : -1;
    const COrder* x = TripOrderAt(context.orders, before);
    if (x == r || x == &a)
        x = nullptr;
    // The orderings share their legs: each node and each leg is read once. A leg from or to
    // an order that is not there is 0. r and x are orders of the list.
    const int nodeA = ServedNodeOf(scope, a, pictureA);
    const int nodeO = scene ? scene->node : ServedNodeOf(scope, o, picture);
    const int nodeR = r ? TripOrderNode(problem, reference) : -1;
    const int nodeX = x ? TripOrderNode(problem, before) : -1;
    // The scene's legs from q are those of a collection asked about, from p0 of a delivery.
    const bool shared = scene && scene->measured && scene->from == nodeA && scene->node == nodeO &&
                        scene->site == w;
    const bool sharedCollection = shared && scene->collection;
    const bool sharedDelivery = shared && !scene->collection;
    const float ao = shared ? scene->first.km : GetMatrixKm(nodeA, nodeO);
    const float oa = GetMatrixKm(nodeO, nodeA);
    const float or_ = r ? GetMatrixKm(nodeO, nodeR) : 0.0f;
    float F = 0, E = 0, H = 0;
    if (r) {
        const float ar = GetMatrixKm(nodeA, nodeR);
        if (x) {
            const float rx = GetMatrixKm(nodeR, nodeX);
            F = rx + GetMatrixKm(nodeX, nodeA);
            E = rx + GetMatrixKm(nodeX, nodeO);
            H = collection ? ar + rx : ar;
        } else {
            F = std::min(GetMatrixKm(nodeR, nodeA), scope.trips.loadState.tripKm);
            E = GetMatrixKm(nodeR, nodeO);
            H = ar;
        }
    }
    float u, wAlt, t, oAlt, m;
    float ow = 0, aw = 0;
    if (collection) {
        ow = sharedCollection ? scene->second.km : GetMatrixKm(nodeO, w);
        aw = sharedCollection ? scene->direct.km : GetMatrixKm(nodeA, w);
        const float rw = r ? GetMatrixKm(nodeR, w) : 0.0f;
        u = F + ao + ow;
        wAlt = oa + E + aw;
        t = or_ + F + aw;
        oAlt = H + E + ow;
        m = oa + H + rw;
    } else {
        const float wr = r ? GetMatrixKm(w, nodeR) : 0.0f;
        const float wo = sharedDelivery ? scene->direct.km : GetMatrixKm(w, nodeO);
        u = wr + F + ao;
        wAlt = wr + E + oa;
        t = wo + or_ + F;
        oAlt = (sharedDelivery ? scene->second.km : GetMatrixKm(w, nodeA)) + H + E;
        m = wo + oa + H;
    }
    const float threshold = static_cast<float>(rules.backwardsFactor) * 0.1f;
    if (u - wAlt > threshold || u - t > threshold || u - oAlt > threshold || u - m > threshold) {
        const TBackwardsTail tail{{r, x, &a, &o}, u, {wAlt, t, oAlt, m}};
        if (WarnBackwards(scope, tail, threshold))
            return true;
    }
    // Only the positive excesses count, taken with a max: their signs follow no pattern a branch
    // could learn.
    float detour = 0;
    for (float alternative : {wAlt, t, oAlt, m})
        detour += std::max(u - alternative, 0.0f);
    detour += collection ? std::max(ow - aw, 0.0f) : std::max(F - E, 0.0f);
    AddDetour(scope, detour * rules.backwardsKmPenalty);
    return false;
}
} // namespace

bool CheckPatras(TCheckScope& scope, const COrder* previous, const COrder& order)
{
    return PatrasRefuses(scope, previous, order, nullptr);
}

bool CheckLegsWorthFetching()
{
    const TDecodeRules& rules = PlanningProblem().rules;
    return rules.BackwardsChecked() || rules.DetourKmSwitchedOn();
}

void PrefetchCheckLegs(const TTripAdmission& trip, int pairRow, int servedNode, int comingNode)
{
    const TPlanningProblem& problem = PlanningProblem();
    const TDecodeRules& rules = problem.rules;
    // The detour in minutes reads the site's row and the serving leg, which the serving keeps
    // at hand: only the other two checks read legs worth asking for early.
    const bool backwards = rules.BackwardsChecked();
    if (!backwards && !DetourDistanceChecked(rules, problem.Pair(pairRow)))
        return;
    const int node = comingNode;
    if (backwards) {
        PrefetchMatrixLeg(node, servedNode);
        const int reference = TripOrderNode(problem, trip.segmentReference);
        if (reference >= 0)
            PrefetchMatrixLeg(node, reference);
        if (trip.lastOrder != trip.segmentReference)
            if (const int before = TripOrderNode(problem, trip.lastOrder); before >= 0)
                PrefetchMatrixLeg(before, node);
    }
    if (const TProblemPair& pair = problem.Pair(pairRow); pair.baseSite >= 0) {
        PrefetchMatrixLeg(node, pair.baseNode);
        if (pair.endNode != pair.baseNode)
            PrefetchMatrixLeg(node, pair.endNode);
    }
}

// ---- The trip's span ----------------------------------------------------------------------------

namespace {
// The span check, the leg from the vehicle's node taken from the detour checks' scene (when
// they measured) when the vehicle stands at its last order.
bool TiempoViajeRefuses(TCheckScope& scope, const COrder& order, const TDetourScene* scene)
{
    TTripAdmission& trip = scope.trip;
    if (trip.smallestMaxFirstLast <= 0 ||
        trip.smallestMaxFirstLast == TTripAdmissionFigures::kNoLimit ||
        trip.firstServiceMinute == kUnsetTime)
        return false;
    const int32_t clock = scope.trips.loadState.currentTime;
    const int vehicleNode = VehicleNode(scope.trips);
    const int32_t reach =
        clock +
        (scene && scene->measured && scene->from == vehicleNode
             ? AdjustedMinutes(scope, scene->first, LegsUnadjusted(scope))
             : TravelMinutes(scope, vehicleNode, scene ? scene->node : ServedNodeOf(scope, order)));
    int32_t arrival = reach;
    // The customer's opening hours as the problem pictures them (a piece's are its order's).
    const TProblemPlace& place = scope.problem.Place(PictureOf(scope, order).place);
    if (place.windowCount > 0) {
        const int32_t day = clock >= 0 ? clock / 1440 * 1440 : 0;
        arrival = std::max(arrival, day + place.firstStart);
    }
    // The order's relation may hold it later: to its group's minute, or to the first day it
    // allows. Only asked: the service records it.
    if (RelationGroupOf(scope, order)) {
        const TRelationTiming timing = RelationTimingAt(scope, order, arrival);
        arrival = timing.clock;
        if (timing.days.first != UnsetDay)
            arrival = std::max(arrival, timing.days.first * kMinutesPerDay);
    }
    const int32_t span = arrival - trip.firstServiceMinute;
    const int32_t limit = PictureOf(scope, order).maximumMinutesFirstToLast;
    int32_t slack = 0;
    if (limit < span) {
        const int32_t allowance = std::max(scope.day.departureSlack, 0);
        slack = std::min(arrival - reach, allowance);
    }
    if (trip.smallestMaxFirstLast >= span - slack && limit >= span - slack)
        return false;
    WarnRule(scope, "WarningIncompatTiempoViaje", limit, span);
    return true;
}
} // namespace

bool CheckTiempoViaje(TCheckScope& scope, const COrder& order)
{
    return TiempoViajeRefuses(scope, order, nullptr);
}

bool CheckTripLegs(TCheckScope& scope, const COrder* previous, const COrder& order)
{
    TDetourScene scene;
    if (DetoursRefuse(scope, order, scene))
        return true;
    // An unmeasured scene leaves the backwards and span checks to read their own legs.
    return PatrasRefuses(scope, previous, order, &scene) ||
           TiempoViajeRefuses(scope, order, &scene);
}

// ---- Products -----------------------------------------------------------------------------------

int ProductIncompatibilityGroupCount()
{
    return static_cast<int>(ModelContext().orders.productGroups.size());
}

std::vector<int32_t> ProductGroupColumns()
{
    const CModelContext& context = ModelContext();
    const std::vector<std::string>& groups = context.orders.productGroups;
    std::vector<int32_t> columns(static_cast<std::size_t>(context.incompatibilityGroups.GetSize()),
                                 -1);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const auto found = std::find(groups.begin(), groups.end(),
                                     context.incompatibilityGroups[static_cast<int>(i)]);
        if (found != groups.end())
            columns[i] = static_cast<int32_t>(found - groups.begin());
    }
    return columns;
}

bool LinesShareIncompatibleGroup(const CTruckOrderLines& lines, const COrder& order,
                                 const std::vector<int32_t>& columns)
{
    const CBoolTable& table = ModelContext().orders.groupMatrix;
    auto column = [&](const COrderLine* line) {
        const int index = line ? line->incompatibilityGroupIndex : -1;
        return index >= 0 && static_cast<std::size_t>(index) < columns.size()
                   ? columns[static_cast<std::size_t>(index)]
                   : -1;
    };
    for (const COrderLine* own : order.lines) {
        const int row = column(own);
        if (row < 0 || row >= table.GetRows())
            continue;
        for (const COrderLine* onBoard : lines.lines) {
            const int col = column(onBoard);
            if (col >= 0 && col < table.GetColumns() && table.GetBit(col, row))
                return true;
        }
    }
    return false;
}

bool CheckProductos(TCheckScope& scope, const COrder& order)
{
    const TDecodeRules& rules = scope.problem.rules;
    if (!rules.productIncompatibilities || !rules.incompatibleProductPairs ||
        ProductIncompatibilityGroupCount() < 2)
        return false;
    const TVehicleLoadState& state = scope.trips.loadState;
    bool found = false;
    const std::vector<int32_t>& columns = scope.workspace.productGroupColumns;
    if (rules.incompatibilitiesPerDay)
        found = LinesShareIncompatibleGroup(scope.trip.dayLines.Read(), order, columns);
    else
        found = LinesShareIncompatibleGroup(state.onBoardLines, order, columns) ||
                (rules.deliveryProblem == EDeliveryProblem::MixedLoads &&
                 LinesShareIncompatibleGroup(state.secondOnBoardLines.Read(), order, columns));
    if (!found)
        return false;
    CountBrokenRule(scope);
    AddPendingWarning(scope, scope.detail ? Translate("IncompatProductos") : std::string(),
                      kWarningRule, kReasonProducts);
    return true;
}
