/*
 * Turns the locations a plan names into numbered map nodes and merges them into the current node
 * list. CheckTodayNodes drives the full check. In locator mode it goes through
 * LocateAndBuildNodes, which builds once from the old collection, collects and geocodes the plan
 * again, then builds a second time; outside it the candidate list comes straight from the plan.
 * The steps share m_collected, whose `order` points into its maps, so records are changed in place
 * and dropped only together. BuildNodes fills a separate `fresh` list, and result.translation
 * carries its indexes over to the final ones. CheckOneNode checks a single location without
 * touching this list's nodes.
 */
#include "routing/NodesCheck.h"

#include "KLV/Folders.h"
#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "params/Parameters.h"
#include "platform/Dispatcher.h"
#include "platform/Progress.h"
#include "platform/Text.h"
#include "platform/UserPrompt.h"
#include "routing/Locator.h"
#include "routing/PlanLocations.h"
#include "routing/Routing.h"
#include "routing/SchNodesList.h"
#include "routing/StraightLineDistances.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <thread>
#include <unordered_set>

namespace {

// The node index of a collected location while the collection finds no node for it.
constexpr int kNoNodeYet = -3;

bool OneLocationType()
{
    return UserParameters().OnlyOneLocationType != 0;
}

// Folds kinds outside 0..2 to 0, so kLocationAnyKind (3) lands in the first map and the result is
// a valid index into the three maps.
int MapIndex(int kind)
{
    return OneLocationType() || kind < kLocationCustomer || kind > kLocationBase ? 0 : kind;
}

// The locator category a collected location is geocoded under.
int LocatorCategory(int kind)
{
    return OneLocationType() ? kLocationAnyKind : kind;
}

// Stands in for a null location, so that CollectLocations can pass AddLocation a reference. It is
// static because the reference outlives the call.
const TLocationData& NoLocation()
{
    static const TLocationData none;
    return none;
}

// Visits the plan's locations in collection order with their kind and the code of their owner,
// until a visit returns false (then false). An order's origin in program type 2 is visited even
// when the order has none (null), so that its absence is reported; other absent ones are not.
template <typename Visit> bool VisitPlanLocations(CPlanLocations& plan, Visit&& visit)
{
    const CUserParameters& parameters = UserParameters();
    const int type = parameters.LoadingProblem;
    std::vector<TLocationData*> deliveries;
    for (int order = 0; order < plan.GetOrderCount(); ++order) {
        const std::string owner = plan.GetOrderCode(order);
        deliveries.clear();
        plan.GetOrderDeliveries(order, deliveries);
        for (TLocationData* delivery : deliveries)
            if (delivery != nullptr && !visit(kLocationCustomer, owner, delivery))
                return false;
        TLocationData* origin = plan.GetOrderOrigin(order);
        // Type 2 passes the origin on even when it is null or has no code, which AddLocation turns
        // into a message; type 4 skips such an origin silently.
        const bool withOrigin =
            type == 2 || (type == 4 && origin != nullptr && !origin->code.empty());
        if (withOrigin && !visit(kLocationWarehouse, owner, origin))
            return false;
    }
    if (type == 3) {
        for (int warehouse = 0; warehouse < plan.GetWarehouseCount(); ++warehouse) {
            TLocationData* location = plan.GetWarehouseLocation(warehouse);
            if (location != nullptr && !visit(kLocationWarehouse, location->code, location))
                return false;
        }
    }
    // A base shared by several pairs is visited once per pair, so visitors must cope with repeats;
    // AddLocation does so through its key.
    for (int pair = 0; pair < plan.GetPairCount(); ++pair) {
        const TPairLocations locations = plan.GetPairLocations(pair);
        // A null location counts as a visit that went well, so the chain below moves on to the
        // next one and stops only when `visit` itself returns false.
        const auto visitIf = [&](int kind, const std::string& owner, TLocationData* location) {
            return location == nullptr || visit(kind, owner, location);
        };
        if (!visitIf(kLocationBase, locations.truckCode, locations.truckBase) ||
            !visitIf(kLocationBase, locations.truckCode, locations.truckEndBase) ||
            (type == 1 &&
             !visitIf(kLocationWarehouse, locations.truckCode, locations.truckWarehouse)) ||
            (parameters.TransportCard != 0 &&
             !visitIf(kLocationBase, locations.truckCode, locations.transportCard)) ||
            !visitIf(kLocationBase, locations.driverCode, locations.driverBase))
            return false;
    }
    return true;
}

// How much of a location is known: its point weighs most, then postcode, city and street.
template <typename Location> int LocationScore(const Location& location)
{
    // Each weight exceeds the sum of those after it: a bare point (1000) beats postcode, city and
    // street together (111), and a postcode alone (100) beats city and street (11).
    return (location.IsLocated() ? 1000 : 0) + (location.postcode.empty() ? 0 : 100) +
           (location.city.empty() ? 0 : 10) +
           (location.street.empty() && location.streetNumber == 0 ? 0 : 1);
}

template <typename Location> std::string AddressText(const Location& location)
{
    return location.street + "," + location.postcode + " " + location.city;
}

bool RoadRoutingMethod(int method)
{
    return method == 3 || method == 4;
}

// The locator geocodes the location's address under the category; an unset country is the
// default one, and dots in the postcode ("28.001") are sent as blanks.
template <typename Location>
void AddLocatorEntry(CLocator& locator, const Location& location, int category)
{
    // Works on a copy, so the location keeps its postcode with the dots.
    std::string postcode = location.postcode;
    std::replace(postcode.begin(), postcode.end(), '.', ' ');
    const int country = location.country < 0 ? UserParameters().CountryIDC : location.country;
    locator.AddLocation(location.code, location.name, category, location.coordinates.longitude,
                        location.coordinates.latitude, country, postcode, location.city,
                        location.street, location.suburb, -1);
}

// Only tells the user and the trace; the callers set their own status, 0 in both cases.
void RefuseMethod(const char* caller)
{
    const std::string text = Translate("NotValidMethod");
    trv::GetUserPrompt().ShowMessage("NotValidMethod", text, trv::MessageKind::Error);
    TRV_TRACE(1, "CSchNodesList::CheckNodes", "%s, %s", caller, text.c_str());
}

} // namespace

// Not explicit, so AddLocation can assign a plan location straight to a stored record. Such an
// assignment replaces the whole record, node index and node code included.
TCollectedLocation::TCollectedLocation(const TLocationData& location)
    : id(location.id), code(location.code), name(location.name), city(location.city),
      postcode(location.postcode), suburb(location.suburb), street(location.street),
      feedbackCode(location.feedbackCode),
      nodeCode(location.nodeCode), coordinates{location.coordinates.longitude,
                                               location.coordinates.latitude},
      country(location.country), streetNumber(location.streetNumber), nodeIndex(location.nodeIndex)
{
}

// One coordinate at the marker value is enough to make the location count as not located.
bool TCollectedLocation::IsLocated() const
{
    return coordinates.longitude != kNotLocatedCoordinate &&
           coordinates.latitude != kNotLocatedCoordinate;
}

// The maps and `order` must be emptied together, since each order entry points at a record in a
// map.
void TCollectedLocations::Clear()
{
    for (auto& map : maps)
        map.clear();
    order.clear();
    errors.clear();
}

std::unordered_map<std::string, TCollectedLocation>& TCollectedLocations::Map(int kind)
{
    return maps[static_cast<std::size_t>(MapIndex(kind))];
}

// The lookup is exact and expects a code already in upper case, which callers produce with
// trv::ToUpper. It never inserts.
TCollectedLocation* TCollectedLocations::Find(int kind, const std::string& code)
{
    auto& map = Map(kind);
    const auto found = map.find(code);
    return found == map.end() ? nullptr : &found->second;
}

// Returns false only when the user cancels at the question about two addresses; a missing code or
// an unasked conflict lets the collection go on. The key is upper-cased, so "ab1" and "AB1" share
// one record.
bool CSchNodesList::AddLocation(int kind, const std::string& owner, const TLocationData& location)
{
    TCollectedLocations& collected = *m_collected;
    std::string key = trv::ToUpper(location.code);
    if (key.empty()) {
        static const char* const messages[] = {"OrderWithoutDestinationLocation",
                                               "OrderWithoutOriginLocation",
                                               "ResourceWithoutBaseLocation"};
        static const char* const fields[] = {"CustomerCode", "FactoryCode", "DepotCode"};
        // Keeps the index inside the three-entry message tables whatever kind is passed.
        const std::size_t which = static_cast<std::size_t>(std::clamp(kind, 0, 2));
        collected.errors.push_back(
            TranslateFormat(messages[which], owner, Translate(fields[which])));
        return true;
    }
    auto& map = collected.Map(kind);
    // try_emplace leaves an existing record untouched. The pointer kept in `order` stays good
    // while the map grows, because an unordered_map does not move its elements on a rehash.
    const auto [stored, inserted] = map.try_emplace(key, location);
    if (inserted) {
        collected.order.push_back({kind, &stored->second});
        return true;
    }
    // The fuller record overwrites the stored one in place, so the pointer in `order` and the
    // position of the first meeting both stay.
    if (SameLocationFields(stored->second, location)) {
        // The stored one stays on a tie.
        if (LocationScore(location) > LocationScore(stored->second))
            stored->second = location;
        return true;
    }
    // The first address stored is kept whatever the answer; anything but Cancel just continues
    // with the next location.
    const std::string text = TranslateFormat("TwoLocationsSameCodeDifferentAddress", location.code,
                                             AddressText(location), AddressText(stored->second));
    if (UserParameters().ShowDuplicatedLocations != 0)
        return trv::GetUserPrompt().AskQuestion("TwoLocationsSameCodeDifferentAddress", text, true,
                                                trv::PromptAnswer::Yes) !=
               trv::PromptAnswer::Cancel;
    TRV_TRACE(2, "CSchNodesList::AddLocation", "%s", text.c_str());
    return true;
}

// Starts from an empty collection each time. After a cancel it returns false and leaves the
// locations gathered up to then.
bool CSchNodesList::CollectLocations(CPlanLocations& plan)
{
    m_collected->Clear();
    return VisitPlanLocations(
        plan, [this](int kind, const std::string& owner, const TLocationData* location) {
            return AddLocation(kind, owner, location != nullptr ? *location : NoLocation());
        });
}

// Returns 0 when the location got a node and 1 when it was refused, which happens only in locator
// mode. There a location without a point, or one the locator marks as isolated, gets index -1.
int CSchNodesList::AddOneNodeToList(CLocator* locator, TCollectedLocation& location, int indexHint,
                                    bool locatorMode, bool mark)
{
    if (locatorMode) {
        const CLocatorPossibleLocations* entry =
            locator != nullptr ? locator->FindLocation(location.code) : nullptr;
        if (!location.IsLocated() || (entry != nullptr && entry->status == kLocatorIsolated)) {
            location.nodeIndex = -1;
            TRV_TRACE(1, "CSchNodesList::AddOneNodeToList", "Not located=%s/%s",
                      location.code.c_str(), location.name.c_str());
            return 1;
        }
    }
    // Locations at the same point share one node: the second code simply takes the index found
    // here.
    int index = FindPoint(location.coordinates.longitude, location.coordinates.latitude);
    if (index < 0) {
        // A node another location already put at its former index is not overwritten: that
        // location would be left at this one's point.
        const CSchNodesList& self = *this;
        const bool ownFree = location.nodeIndex >= 0 && self.GetNode(location.nodeIndex) == nullptr;
        // The location goes back to its former index when that is free; otherwise it goes past
        // both the list's end and the hint. With a size of 4 and a hint of 9 the new node is put
        // at 10.
        index = ownFree ? location.nodeIndex : std::max(GetSize(), indexHint + 1);
        CNode* node = PutNode(index, location);
        // UsedIn looks only at nodes in this state, so BuildNodes asks for the mark when indexes
        // are kept.
        if (mark)
            node->state = CNode::STATE_IN_USE;
    }
    location.nodeIndex = index;
    return 0;
}

bool CSchNodesList::AddNodesFromLocations(TCollectedLocations& collected, CLocator* locator,
                                          bool locatorMode, bool mark)
{
    // In an empty list the hint is the highest index a collected location still holds, so a new
    // node does not take a place that a later location is about to reclaim. With indexes 0, 7 and
    // -3 the hint is 7 and the first new node goes to 8.
    int hint = m_maxIndex;
    if (hint < 0)
        for (const auto& map : collected.maps)
            for (const auto& [code, location] : map)
                hint = std::max(hint, location.nodeIndex);
    // Stays true for an empty collection too. Walking `order` rather than the maps makes the
    // numbering follow the plan and not the hash order.
    bool noneLocated = true;
    for (const TLocationKey& key : collected.order)
        if (AddOneNodeToList(locator, *key.location, hint, locatorMode, mark) == 0)
            noneLocated = false;
    return noneLocated;
}

// Copies what the locator knows into the collected records, category by category. `moved` receives
// the records whose point changed, for BuildNodes to hand on to the plan.
void CSchNodesList::RefreshFromLocator(CLocator& locator, bool keepIndexes, bool firstLocateBuild,
                                       std::unordered_set<const TCollectedLocation*>& moved)
{
    std::vector<int> kinds;
    if (OneLocationType()) {
        kinds.push_back(kLocationAnyKind);
    } else {
        const int type = UserParameters().LoadingProblem;
        kinds.push_back(kLocationCustomer);
        if (type >= 1 && type <= 4)
            kinds.push_back(kLocationWarehouse);
        kinds.push_back(kLocationBase);
    }
    for (const int kind : kinds) {
        for (locator.StartCategory(kind); !locator.IsAtEnd(); locator.NextInCategory()) {
            TCollectedLocation* stored =
                m_collected->Find(kind, trv::ToUpper(locator.Current()->key));
            if (stored == nullptr)
                continue;
            // The locator writes into a copy, because the old point and address are needed for the
            // comparisons below before the record is replaced.
            TCollectedLocation located = *stored;
            const int status = locator.GetLocatorData(located);
            // A refused point leaves the location at its own point.
            if (firstLocateBuild && status == kLocatorIsolated) {
                located.coordinates.longitude = stored->coordinates.longitude;
                located.coordinates.latitude = stored->coordinates.latitude;
            }
            // When indexes are kept, a location that has a node and whose address and point are
            // unchanged is left alone. One without a node (-3 or -1) takes the locator's data in
            // any case.
            if (!keepIndexes || stored->nodeIndex == kNoNodeYet || stored->nodeIndex == -1 ||
                !SameAddressAndPointFields(located, *stored)) {
                if (located.coordinates.longitude != stored->coordinates.longitude ||
                    located.coordinates.latitude != stored->coordinates.latitude)
                    moved.insert(stored);
                *stored = located;
            }
        }
    }
}

// Returns the number of nodes numbered after the previous list. The order matters: the locator's
// points come first, then the fresh nodes, then the previous nodes in the gaps, then the
// translation, and last the plan's locations, which need the final indexes.
int CSchNodesList::BuildNodes(TNodeCheckHost& host, const TNodeCheckOptions& options,
                              CSchNodesList& fresh, TNodeCheckResult& result, bool firstLocateBuild)
{
    TCollectedLocations& collected = *m_collected;
    const bool keep = options.keepIndexes;
    // LocateAndBuildNodes passes the same list and result twice, so what the first build left is
    // dropped here.
    fresh.ClearNodes();
    result.added = 0;
    result.translation.clear();

    // With kept indexes only locations still waiting for a node lose their node code; otherwise
    // all of them do. This precedes the locator refresh so as not to wipe what that brings in.
    for (auto& map : collected.maps)
        for (auto& [code, location] : map)
            if (!keep || location.nodeIndex == kNoNodeYet)
                location.nodeCode.clear();
    std::unordered_set<const TCollectedLocation*> moved;
    if (host.locator != nullptr)
        RefreshFromLocator(*host.locator, keep, firstLocateBuild, moved);
    result.noneLocated =
        fresh.AddNodesFromLocations(collected, host.locator, host.locatorMode, keep);

    // Locations the collection passed by keep the previous node at their point. Before a new
    // collection this would hand previous indexes to locations that collection then reuses.
    if (host.plan != nullptr && !firstLocateBuild)
        VisitPlanLocations(*host.plan, [this](int, const std::string&, TLocationData* location) {
            if (location != nullptr && location->nodeIndex < 0)
                location->nodeIndex = FindNode(*location);
            return true;
        });

    // Previous nodes stay at their indexes; a new node at the point of one of them stands for it.
    // Read through const views: handing out a node for change would drop the spatial index.
    const CSchNodesList& previous = *this;
    const CSchNodesList& built = fresh;
    // Remembers which indexes of `fresh` hold a copy of a previous node, to tell them from nodes
    // built from the collection.
    std::vector<uint8_t> copied(static_cast<std::size_t>(GetSize()), 0);
    for (int index = 0; index < GetSize(); ++index) {
        const CNode* node = previous.GetNode(index);
        if (node != nullptr && built.GetNode(index) == nullptr) {
            fresh.PutNode(index, std::make_unique<CNode>(*node));
            copied[static_cast<std::size_t>(index)] = 1;
        }
    }
    // Maps a new node to the copied previous node at the same point. If previous node 2 was copied
    // and new node 9 lies on its point, duplicates[9] is 2 and the plan's locations are sent to 2.
    std::unordered_map<int, int> duplicates;
    for (int index = 0; index < built.GetSize(); ++index) {
        const CNode* node = built.GetNode(index);
        if (node == nullptr || (index < GetSize() && copied[static_cast<std::size_t>(index)]))
            continue;
        const int same = FindPoint(node->x, node->y);
        if (same >= 0 && same != index && copied[static_cast<std::size_t>(same)])
            duplicates[index] = same;
    }

    result.sameNodes = SameNodes(fresh);
    // Without kept indexes, with unchanged nodes or with nothing located, the translation stays
    // empty and CheckTodayNodes merges by plain index instead.
    if (keep && !result.sameNodes && !result.noneLocated) {
        result.translation.assign(static_cast<std::size_t>(fresh.GetSize()), -1);
        UsedIn(fresh, result.translation);
        // New points are numbered from the previous size on: after a list of 5 the first gets 5
        // and the next 6, and `added` ends at 2. Empty slots keep -1, which RenumberFrom leaves
        // out.
        int next = GetSize();
        for (int index = 0; index < fresh.GetSize(); ++index) {
            int& target = result.translation[static_cast<std::size_t>(index)];
            CNode* node = fresh.GetNode(index);
            if (node == nullptr || target >= 0)
                continue;
            // UsedIn matches only nodes in use on both sides. A previous node at this point that
            // was not in use still gives its index, so the point is not numbered twice.
            target = FindPoint(node->x, node->y);
            if (target >= 0) {
                node->state = CNode::STATE_IN_USE;
            } else {
                node->state = CNode::STATE_ADDED;
                target = next++;
                ++result.added;
            }
        }
    }

    // The plan's locations take their nodes from the collection.
    if (host.plan != nullptr)
        VisitPlanLocations(*host.plan, [&](int kind, const std::string&, TLocationData* entity) {
            if (entity == nullptr)
                return true;
            const TCollectedLocation* stored = collected.Find(kind, trv::ToUpper(entity->code));
            // Before a new collection the stored copies may be older than the plan's own
            // locations: only a point the locator moved is handed on.
            if (firstLocateBuild && moved.count(stored) == 0)
                return true;
            // A location missing from the collection keeps an index it already has; without one it
            // is reset to -1 and its node code is emptied.
            if (stored == nullptr) {
                if (entity->nodeIndex < 0) {
                    entity->nodeCode.clear();
                    entity->nodeIndex = -1;
                }
                return true;
            }
            // The stored data is handed over only when both node codes agree, apart from case;
            // otherwise the plan's location stays as it is.
            if (trv::ToUpper(stored->nodeCode) != trv::ToUpper(entity->nodeCode))
                return true;
            entity->id = stored->id;
            entity->coordinates.longitude = stored->coordinates.longitude;
            entity->coordinates.latitude = stored->coordinates.latitude;
            entity->nodeCode = stored->nodeCode;
            entity->feedbackCode = stored->feedbackCode;
            // The duplicate lookup must come before the translation, as both are keyed by fresh
            // index. For the pair above, 9 first becomes 2 and then translation[2]; the other way
            // round a final index would be looked up as a fresh one.
            int index = stored->nodeIndex;
            if (const auto duplicate = duplicates.find(index); duplicate != duplicates.end())
                index = duplicate->second;
            if (index >= 0 && index < static_cast<int>(result.translation.size()))
                index = result.translation[static_cast<std::size_t>(index)];
            entity->nodeIndex = index;
            return true;
        });

    if (options.showPane && host.ui != nullptr)
        host.ui->ShowLocatorPane();
    return result.added;
}

// Matches this list's nodes in use to the fresh ones by point and writes their indexes into
// `translation`, which must already have an entry per fresh index. Returns false when a node in
// use has no counterpart; BuildNodes does not read that and works from the entries alone.
bool CSchNodesList::UsedIn(const CSchNodesList& fresh, std::vector<int>& translation) const
{
    // The fresh nodes in use, by point: the first one at a point is the lowest fresh index.
    CSchNodesList inUse;
    // `inUse` is packed, so this leads back to the fresh index: with fresh nodes 2 and 5 in use, a
    // match at position 1 means fresh index 5.
    std::vector<int> freshIndex;
    for (int index = 0; index < fresh.GetSize(); ++index) {
        const CNode* node = fresh.GetNode(index);
        if (node != nullptr && node->state == CNode::STATE_IN_USE) {
            inUse.PutNode(inUse.GetSize(), std::make_unique<CNode>(*node));
            freshIndex.push_back(index);
        }
    }
    bool everyOneFound = true;
    for (int index = 0; index < GetSize(); ++index) {
        const CNode* node = GetNode(index);
        if (node == nullptr || node->state != CNode::STATE_IN_USE)
            continue;
        const int found = inUse.FindPoint(node->x, node->y);
        if (found >= 0) {
            translation[static_cast<std::size_t>(freshIndex[static_cast<std::size_t>(found)])] =
                index;
            continue;
        }
        TRV_TRACE(2, "CSchNodesList::UsedIn", "No fresh node in use for node %d [%s]", index,
                  node->city.c_str());
        everyOneFound = false;
    }
    return everyOneFound;
}

// Offers the collected locations for geocoding, one category after another, or all under
// kLocationAnyKind when there is a single location type. Type 3 adds its warehouses after the
// bases.
void CSchNodesList::AddToLocator(CLocator& locator, bool keepIndexes)
{
    const int type = UserParameters().LoadingProblem;
    const auto add = [&](int kind, bool every) {
        for (const TLocationKey& key : m_collected->order) {
            if (!every && key.kind != kind)
                continue;
            const TCollectedLocation* location = key.location;
            // With kept indexes only locations marked kNoNodeYet are sent, so LocateAndBuildNodes
            // has to set that mark before calling this.
            if (location->code.empty() || (keepIndexes && location->nodeIndex != kNoNodeYet))
                continue;
            AddLocatorEntry(locator, *location, every ? kLocationAnyKind : kind);
        }
    };
    if (OneLocationType()) {
        add(kLocationAnyKind, true);
        return;
    }
    add(kLocationCustomer, false);
    if (type >= 1 && type <= 4 && type != 3)
        add(kLocationWarehouse, false);
    add(kLocationBase, false);
    if (type == 3)
        add(kLocationWarehouse, false);
}

// Returns -2 when the collection was cancelled or the locator's check gave 0, 2 when the locator
// is left with problem entries, and 1 otherwise.
int CSchNodesList::LocateAndBuildNodes(TNodeCheckHost& host, const TNodeCheckOptions& options,
                                       CSchNodesList& fresh, TNodeCheckResult& result)
{
    // Has to run while the old collection and the locator's entries still exist: it writes points
    // the locator moved into the plan, and the collection below then reads them from there.
    BuildNodes(host, options, fresh, result, true);
    m_collected->Clear();
    if (host.locator != nullptr)
        host.locator->RemoveAll();
    if (host.plan != nullptr && !CollectLocations(*host.plan))
        return -2;
    // Resets each previous node and marks as in use those at a collected point, which is the state
    // UsedIn relies on in the second build. A location whose point has no node gets kNoNodeYet and
    // so goes to the locator.
    if (options.keepIndexes) {
        for (std::unique_ptr<CNode>& node : m_nodes)
            if (node)
                node->state = CNode::STATE_RESET;
        for (auto& map : m_collected->maps) {
            for (auto& [code, location] : map) {
                const int found =
                    FindPoint(location.coordinates.longitude, location.coordinates.latitude);
                if (found < 0)
                    location.nodeIndex = kNoNodeYet;
                else
                    m_nodes[static_cast<std::size_t>(found)]->state = CNode::STATE_IN_USE;
            }
        }
    }
    if (host.locator != nullptr) {
        AddToLocator(*host.locator, options.keepIndexes);
        host.locator->FreeSpareRoom();
    }
    // The messages are for information; locations without a code were never collected, and the
    // check carries on with the rest.
    if (!m_collected->errors.empty())
        trv::GetUserPrompt().ShowMessageList("FixBeforeSchedule", Translate("LocationErrors"),
                                             m_collected->errors);
    if (host.locator != nullptr && host.locator->CheckNodes(&trv::GetProgress()) == 0)
        return -2;
    if (host.ui != nullptr) {
        host.ui->RefillLocatorList();
        if (!options.silent)
            host.ui->ShowLocatorPane();
    }
    // Builds again from the new collection and the points just geocoded, replacing the result of
    // the first build.
    BuildNodes(host, options, fresh, result);
    return host.locator != nullptr && host.locator->CountProblemEntries() != 0 ? 2 : 1;
}

// Returns 1 when done, 2 when nodes or locator entries remain unresolved, 0 when the routing
// method is refused and -2 after a cancel. With 0 and -2 the merge at the end is not reached.
int CSchNodesList::CheckTodayNodes(TNodeCheckHost& host, const TNodeCheckOptions& options,
                                   TNodeCheckResult& result)
{
    // A distance update or node check already under way is stopped through the routing provider
    // first. The wait keeps pumping the dispatcher between its 100 ms sleeps until both busy flags
    // have dropped.
    if ((host.distancesBusy != 0 || host.nodeCheckBusy != 0) && host.routing != nullptr &&
        host.routing->KillAndReleaseEverything(CRouting::TIPO_AMBOS, false) == 1) {
        while (host.distancesBusy != 0 || host.nodeCheckBusy != 0) {
            trv::GetDispatcher().Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    host.nodeCheckBusy = 1;
    if (host.ui != nullptr)
        host.ui->EnableMainWindow(false);
    trv::GetProgress().SetCaption(Translate("CheckNodes..."));
    TRV_TRACE(2, "CSchNodesList::CheckTodayNodes", "Nodes=%d", GetSize());
    // Each return from here on must go through this, or the busy flag would stay set and the main
    // window disabled.
    const auto finish = [&host](int status) {
        host.nodeCheckBusy = 0;
        if (host.ui != nullptr)
            host.ui->EnableMainWindow(true);
        return status;
    };

    CSchNodesList fresh;
    int status = 1;
    if (host.locatorMode) {
        status = LocateAndBuildNodes(host, options, fresh, result);
        if (status == -2)
            return finish(-2);
    } else {
        if (host.plan != nullptr)
            fresh.AssignAllNodes(*host.plan);
        result.sameNodes = SameNodes(fresh);
        if (!result.sameNodes) {
            if (!RoadRoutingMethod(host.routingMethod)) {
                RefuseMethod("CheckTodayNodes");
                return finish(0);
            }
            CCheckedNodesList checked;
            CheckNodesStraightLine(fresh, checked);
            // With noDialog the unresolved nodes are not counted and the status stays 1. The two
            // strings only satisfy the call, since postcode and city are handed back in single
            // choice alone.
            if (!options.noDialog && checked.CountUnresolved(fresh) > 0) {
                std::string postcode;
                std::string city;
                if (host.ui != nullptr)
                    host.ui->ChoosePossibleNodes(checked, fresh, false, postcode, city);
                status = 2;
            }
        }
    }

    if (!result.sameNodes) {
        // With a translation the list is replaced as a whole by the renumbered one and saved.
        // Otherwise the fresh nodes overwrite index by index, and a previous node at an index
        // `fresh` leaves empty survives.
        if (host.locatorMode && options.keepIndexes && !result.translation.empty()) {
            RenumberFrom(fresh, result.translation);
            Save(CreateTempFolder() + "Nodes.dat");
        } else {
            const CSchNodesList& built = fresh;
            for (int index = 0; index < built.GetSize(); ++index)
                if (const CNode* node = built.GetNode(index))
                    *GetOrCreateNode(index) = *node;
            // The highest index only grows here, so previous nodes beyond the fresh list's end
            // still count.
            m_maxIndex = std::max(m_maxIndex, fresh.m_maxIndex);
        }
    }
    return finish(status);
}

// Puts each fresh node at its final index in a separate list, then copies that over this one. A
// translation of {2, -1, 0} sends node 0 to 2, drops node 1 and sends node 2 to 0; where two share
// a target, the later one stays.
void CSchNodesList::RenumberFrom(const CSchNodesList& fresh, const std::vector<int>& translation)
{
    CSchNodesList renumbered;
    for (int index = 0; index < fresh.GetSize(); ++index) {
        const CNode* node = fresh.GetNode(index);
        const int target = index < static_cast<int>(translation.size()) ? translation[index] : -1;
        if (node != nullptr && target >= 0)
            *renumbered.GetOrCreateNode(target) = *node;
    }
    CopyNodes(renumbered);
}

// `chosen` tells whether the location was given new data, and the status is separate from it:
// locator mode returns 1 even when nothing was found, while road routing returns 0 for an
// unresolved node even if the user picked a candidate.
int CSchNodesList::CheckOneNode(TNodeCheckHost& host, int kind, TLocationData& location,
                                bool& chosen)
{
    chosen = false;
    trv::Progress& progress = trv::GetProgress();
    progress.SetCaption(Translate("CheckingOneNode..."));
    TRV_TRACE(2, "CSchNodesList::CheckOneNode", "Before: %s %s,%s %s", location.code.c_str(),
              location.street.c_str(), location.postcode.c_str(), location.city.c_str());
    int status = 1;
    if (host.locatorMode) {
        if (host.locator != nullptr) {
            CLocator& locator = *host.locator;
            // This is the document's own locator, so the entries of the last full check are gone
            // afterwards.
            locator.RemoveAll();
            AddLocatorEntry(locator, location, LocatorCategory(kind));
            locator.CheckNodes(&progress);
            // The entry must be read back under the category it was added with, which depends on
            // the single location type setting.
            locator.StartCategory(LocatorCategory(kind));
            if (!locator.IsAtEnd()) {
                locator.GetLocatorData(location);
                chosen = true;
            }
        }
    } else if (RoadRoutingMethod(host.routingMethod)) {
        CSchNodesList one;
        one.AddNewNode()->SetFromLocation(location);
        CCheckedNodesList checked;
        CheckNodesStraightLine(one, checked);
        if (checked.CountUnresolved(one) > 0) {
            std::string postcode;
            std::string city;
            if (host.ui != nullptr &&
                host.ui->ChoosePossibleNodes(checked, one, true, postcode, city)) {
                // Only postcode and city come from the chosen candidate; street, point and node
                // index stay as they were.
                location.postcode = postcode;
                location.city = city;
                chosen = true;
            }
            status = 0;
        }
    } else {
        RefuseMethod("CheckOneNode");
        status = 0;
    }
    TRV_TRACE(2, "CSchNodesList::CheckOneNode", "After: %s %s,%s %s", location.code.c_str(),
              location.street.c_str(), location.postcode.c_str(), location.city.c_str());
    return status;
}
