/*
 * Checks how the locations of a plan are collected under their codes, located, and given node
 * indexes. FakePlan hands out pointers to its own locations, so the check writes coordinates, ids
 * and indexes straight into it, where the tests read them. Check() runs CheckTodayNodes on the
 * fixture's plan, locator and node list; these keep their contents between calls, so a second call
 * in one test is a rebuild. In the results seen here 1 means every place has its point, 2 that
 * some place has none, 0 that the check was refused, and -2 that it was cancelled.
 */
#include "routing/NodesCheck.h"

#include "FakeLocatorServices.h"
#include "KLV/Translate.h"
#include "params/Parameters.h"
#include "platform/UserPrompt.h"
#include "routing/Locator.h"
#include "routing/PlanLocations.h"
#include "routing/SchNodesList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

namespace {

// The code also serves as the name, x is the longitude and y the latitude. Two places made with
// the defaults share one address, so a test provokes a clash only by passing a different city,
// postcode or street.
TLocationData Place(const std::string& code, double x, double y, const std::string& city = "MADRID",
                    const std::string& postcode = "28001", const std::string& street = "")
{
    TLocationData location;
    location.code = code;
    location.name = code;
    location.city = city;
    location.postcode = postcode;
    location.street = street;
    location.coordinates.longitude = x;
    location.coordinates.latitude = y;
    return location;
}

// Both coordinates carry the not-located mark, while city and postcode stay as in Place, so the
// copy lacks a point but not an address.
TLocationData Unlocated(const std::string& code, const std::string& city = "MADRID")
{
    return Place(code, kNotLocatedCoordinate, kNotLocatedCoordinate, city);
}

// Orders with one delivery and an origin each, lorry-driver pairs and warehouses.
class FakePlan : public CPlanLocations
{
  public:
    struct Order
    {
        std::string code;
        TLocationData delivery;
        TLocationData origin;
    };
    struct Pair
    {
        std::string truckCode;
        std::string driverCode;
        TLocationData base;
        TLocationData endBase;
        TLocationData driverBase;
    };

    void AddOrder(const std::string& code, const TLocationData& delivery,
                  const TLocationData& origin = TLocationData())
    {
        orders.push_back({code, delivery, origin});
    }
    // The base is stored twice, as start and as end, so a base without a code is reported twice.
    // The driver's base stays without a code, which GetPairLocations turns into a null pointer.
    void AddPair(const std::string& truck, const TLocationData& base)
    {
        pairs.push_back({truck, "D" + truck, base, base, TLocationData()});
    }

    int GetOrderCount() const override { return static_cast<int>(orders.size()); }
    std::string GetOrderCode(int order) const override
    {
        return orders[static_cast<std::size_t>(order)].code;
    }
    // Appends to the list without clearing it. The pointer leads into the plan, so whatever the
    // check writes through it stays in the order.
    void GetOrderDeliveries(int order, std::vector<TLocationData*>& locations) override
    {
        locations.push_back(&orders[static_cast<std::size_t>(order)].delivery);
    }
    TLocationData* GetOrderOrigin(int order) override
    {
        return &orders[static_cast<std::size_t>(order)].origin;
    }
    int GetPairCount() const override { return static_cast<int>(pairs.size()); }
    TPairLocations GetPairLocations(int pair) override
    {
        Pair& held = pairs[static_cast<std::size_t>(pair)];
        TPairLocations locations;
        locations.truckBase = &held.base;
        locations.truckEndBase = &held.endBase;
        // A driver base without a code means there is none, so the check gets null instead of an
        // empty location to complain about.
        locations.driverBase = held.driverBase.code.empty() ? nullptr : &held.driverBase;
        locations.truckCode = held.truckCode;
        locations.driverCode = held.driverCode;
        return locations;
    }
    uint32_t GetRejectionMask(int, int) const override { return 0; }
    int GetWarehouseCount() const override { return static_cast<int>(warehouses.size()); }
    TLocationData* GetWarehouseLocation(int warehouse) override
    {
        return &warehouses[static_cast<std::size_t>(warehouse)];
    }

    // A deque does not move its elements when one is added at the end, so location pointers
    // already handed out stay valid while a test adds more orders.
    std::deque<Order> orders;
    std::deque<Pair> pairs;
    std::deque<TLocationData> warehouses;
};

// Records what the check asks of the windows.
class RecordingUi : public CNodeCheckUi
{
  public:
    void EnableMainWindow(bool enable) override { calls.push_back(enable ? "enable" : "disable"); }
    void ShowLocatorPane() override { calls.push_back("pane"); }
    void RefillLocatorList() override { calls.push_back("refill"); }
    // Notes that the choice was offered, then answers false with nothing filled in, as if nobody
    // had picked a node.
    bool ChoosePossibleNodes(CCheckedNodesList&, const CSchNodesList&, bool, std::string&,
                             std::string&) override
    {
        calls.push_back("choose");
        return false;
    }
    std::vector<std::string> calls;
};

class NodesCheckTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ResetUserParameters();
        host.plan = &plan;
        host.locator = &locator;
    }
    void TearDown() override { ResetUserParameters(); }

    int Check(bool keepIndexes = false)
    {
        TNodeCheckOptions options;
        options.keepIndexes = keepIndexes;
        // Cleared so that counts and flags from an earlier check cannot pass for this one's. The
        // node list and the locator are deliberately not cleared.
        result = TNodeCheckResult();
        return nodes.CheckTodayNodes(host, options, result);
    }

    FakePlan plan;
    CLocator locator;
    TNodeCheckHost host;
    CSchNodesList nodes;
    TNodeCheckResult result;
    trv::RecordingUserPrompt prompt;
};

TEST_F(NodesCheckTest, SameCodesAreReconciled)
{
    struct Case
    {
        const char* name;
        TLocationData stored;
        TLocationData added;
        bool question;  // the clash is asked about
        double storedX; // longitude kept under the code
    };
    // A located copy beats an unlocated one, and between two located copies the stored one stays.
    // In the last case each copy holds something the other lacks, the stored one a city and the
    // added one a street, so neither is simply the fuller address and the clash is asked about.
    // Even then longitude 1 is kept.
    const Case cases[] = {
        {"the located copy wins", Unlocated("C1"), Place("C1", 1, 2), false, 1},
        {"a tie keeps the stored one", Place("C1", 1, 2), Place("C1", 3, 4), false, 1},
        {"the unlocated copy loses", Place("C1", 1, 2), Unlocated("C1"), false, 1},
        {"another address clashes (1110 against 1101)", Place("C1", 1, 2, "MADRID", "28001"),
         Place("C1", 3, 4, "", "28001", "MAYOR"), true, 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        prompt.calls.clear();
        nodes.RemoveAll();
        EXPECT_TRUE(nodes.AddLocation(kLocationCustomer, "O1", test.stored));
        EXPECT_TRUE(nodes.AddLocation(kLocationCustomer, "O2", test.added));
        EXPECT_EQ(nodes.Collected().order.size(), 1u);
        const TCollectedLocation* kept = nodes.Collected().Find(kLocationCustomer, "C1");
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->coordinates.longitude, test.storedX);
        ASSERT_EQ(prompt.calls.size(), test.question ? 1u : 0u);
        if (test.question) {
            EXPECT_EQ(prompt.calls[0].key, "TwoLocationsSameCodeDifferentAddress");
        }
    }
    // Without "ShowDuplicatedLocations" the clash is only traced.
    UserParameters().ShowDuplicatedLocations = 0;
    prompt.calls.clear();
    // C1 is still held in MADRID from the last case, so TOLEDO is a real clash. The call still
    // succeeds, only without a question.
    EXPECT_TRUE(nodes.AddLocation(kLocationCustomer, "O3", Place("C1", 5, 6, "TOLEDO")));
    EXPECT_TRUE(prompt.calls.empty());
}

TEST_F(NodesCheckTest, KindsShareCodesOnlyWithOneLocationType)
{
    // With 1, customers and bases share their codes, so the second X1 meets the first, clashes
    // over the city and leaves one entry. With 0 they are two separate places and nothing is
    // asked.
    for (const int oneType : {0, 1}) {
        SCOPED_TRACE(oneType);
        UserParameters().OnlyOneLocationType = oneType;
        prompt.calls.clear();
        nodes.RemoveAll();
        EXPECT_TRUE(nodes.AddLocation(kLocationCustomer, "O1", Place("X1", 1, 2)));
        EXPECT_TRUE(nodes.AddLocation(kLocationBase, "T1", Place("X1", 3, 4, "TOLEDO")));
        EXPECT_EQ(prompt.calls.size(), oneType != 0 ? 1u : 0u);
        EXPECT_EQ(nodes.Collected().order.size(), oneType != 0 ? 1u : 2u);
    }
}

TEST_F(NodesCheckTest, LocationsWithoutCodeAreListedAndTheCollectionGoesOn)
{
    // Needed for origins to be looked at: other tests here leave it at its reset value, give their
    // orders no origin and get no message about it.
    UserParameters().LoadingProblem = 2;
    plan.AddOrder("O1", Unlocated(""), Place("F1", 1, 1));
    plan.AddOrder("O2", Place("C2", 2, 2), Unlocated(""));
    plan.AddPair("T1", Unlocated(""));
    ASSERT_TRUE(nodes.CollectLocations(plan));
    // One message for each location without a code, in the order orders first, then pairs. The
    // last appears twice because AddPair stores the base as both start and end.
    const std::vector<std::string> expected = {
        TranslateFormat("OrderWithoutDestinationLocation", "O1", Translate("CustomerCode")),
        TranslateFormat("OrderWithoutOriginLocation", "O2", Translate("FactoryCode")),
        TranslateFormat("ResourceWithoutBaseLocation", "T1", Translate("DepotCode")),
        TranslateFormat("ResourceWithoutBaseLocation", "T1", Translate("DepotCode")),
    };
    EXPECT_EQ(nodes.Collected().errors, expected);
    // An order's origin is filed as a warehouse. F1 and C2 being found shows that a missing code
    // skips only that one location and not the rest of its order.
    EXPECT_NE(nodes.Collected().Find(kLocationWarehouse, "F1"), nullptr);
    EXPECT_NE(nodes.Collected().Find(kLocationCustomer, "C2"), nullptr);

    // The check shows them in one list before geocoding.
    Check();
    ASSERT_FALSE(prompt.calls.empty());
    EXPECT_EQ(prompt.calls[0].kind, "list");
    EXPECT_EQ(prompt.calls[0].key, "FixBeforeSchedule");
}

TEST_F(NodesCheckTest, CancelOnTheClashStopsTheCheck)
{
    RecordingUi ui;
    host.ui = &ui;
    plan.AddOrder("O1", Place("C1", 1, 1));
    plan.AddOrder("O2", Place("C1", 2, 2, "TOLEDO"));
    plan.AddOrder("O3", Place("C3", 3, 3));
    prompt.questionAnswers = {trv::PromptAnswer::Cancel};
    // The clash arises at the second order and the single prepared answer cancels it, so C3 is
    // never collected. The busy mark and the main window must be restored on this early way out
    // too, or the program would stay locked.
    EXPECT_EQ(Check(), -2);
    EXPECT_EQ(host.nodeCheckBusy, 0);
    EXPECT_EQ(ui.calls, (std::vector<std::string>{"disable", "enable"}));
    EXPECT_EQ(nodes.Collected().Find(kLocationCustomer, "C3"), nullptr);
}

TEST_F(NodesCheckTest, HeadlessCheckLocatesEveryNodeWithoutAsking)
{
    plan.AddOrder("O1", Place("C1", 1, 1));
    plan.AddOrder("O2", Place("C2", 2, 2));
    // Codes are compared without regard to case, so c1 joins C1. Five locations, counting the
    // pair's base and end base, thus give three nodes.
    plan.AddOrder("O3", Place("c1", 1, 1)); // the same place under the same code
    plan.AddPair("T1", Place("B1", 3, 3));
    EXPECT_EQ(Check(), 1);
    EXPECT_TRUE(prompt.calls.empty());
    EXPECT_EQ(nodes.GetSize(), 3);
    EXPECT_EQ(plan.orders[0].delivery.nodeIndex, 0);
    EXPECT_EQ(plan.orders[1].delivery.nodeIndex, 1);
    EXPECT_EQ(plan.orders[2].delivery.nodeIndex, 0);
    // Nodes are numbered in the order of collection, orders before pairs, so the base follows the
    // two customers at index 2, and the end base shares its node.
    EXPECT_EQ(plan.pairs[0].base.nodeIndex, 2);
    EXPECT_EQ(plan.pairs[0].endBase.nodeIndex, 2);
    EXPECT_EQ(host.nodeCheckBusy, 0);
}

TEST_F(NodesCheckTest, PlacesUnderOneCodeTakeTheKeptCopysPointIdAndFeedbackCode)
{
    // Enough codes that the collection grows while it is filled: its order must still lead to
    // every place.
    constexpr int kPlaces = 200;
    // Each place has its own longitude from 0 to 199, so a node's x tells which place it belongs
    // to, and a wrong link after the growth would show.
    for (int place = 0; place < kPlaces; ++place)
        plan.AddOrder("O" + std::to_string(place), Place("P" + std::to_string(place), place, 1));
    TLocationData lesser = Unlocated("C1");
    lesser.id = "ID-A";
    // Comes second but is located, so it replaces the unlocated copy collected before it. Its
    // longitude of 500 lies outside the range used above.
    TLocationData best = Place("C1", 500, 2);
    best.id = "ID-B";
    best.feedbackCode = "Z1";
    plan.AddOrder("A", lesser);
    plan.AddOrder("B", best);
    ASSERT_EQ(Check(), 1);
    for (const FakePlan::Order& order : plan.orders) {
        const CNode* node = nodes.GetNode(order.delivery.nodeIndex);
        ASSERT_NE(node, nullptr) << order.code;
        EXPECT_EQ(node->x, order.delivery.coordinates.longitude) << order.code;
    }
    // Indexes 200 and 201 are the orders A and B. A came in with ID-A and no point, so finding
    // ID-B, Z1 and latitude 2 there shows that the kept copy is written back to every place
    // sharing the code.
    for (const std::size_t order : {kPlaces, kPlaces + 1}) {
        const TLocationData& delivery = plan.orders[order].delivery;
        EXPECT_EQ(delivery.id, "ID-B") << order;
        EXPECT_EQ(delivery.feedbackCode, "Z1") << order;
        EXPECT_EQ(delivery.coordinates.latitude, 2) << order;
        EXPECT_EQ(nodes.GetNode(delivery.nodeIndex)->feedbackCode, "Z1") << order;
    }
}

TEST_F(NodesCheckTest, LocatorStatesDecideTheResult)
{
    struct Case
    {
        const char* name;
        TLocationData second;
        bool refuse;   // the router refuses the second's point
        int expected;  // the check's result
        int nodeIndex; // the second's node
    };
    // The result falls to 2 as soon as one place has no node, and that place gets index -1. A
    // point the router refuses ends the same way as one that was never found, although it has
    // coordinates.
    const Case cases[] = {
        {"every entry located", Place("C2", 2, 2), false, 1, 1},
        {"one entry not found", Unlocated("C2"), false, 2, -1},
        {"a refused point has no node", Place("C2", 2, 2), true, 2, -1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        RecordingRouterCheck router;
        if (test.refuse)
            router.refusedLongitudes = {2};
        // The router check lives only for this pass of the loop while the locator belongs to the
        // fixture, so it is detached again at the end of the pass.
        locator.SetRouterCheck(&router);
        // The locator remembers entries between checks; C2 as located in one case would otherwise
        // answer for the next.
        locator.RemoveAll();
        nodes.RemoveAll();
        plan.orders.clear();
        plan.AddOrder("O1", Place("C1", 1, 1));
        plan.AddOrder("O2", test.second);
        EXPECT_EQ(Check(), test.expected);
        EXPECT_EQ(plan.orders[0].delivery.nodeIndex, 0);
        EXPECT_EQ(plan.orders[1].delivery.nodeIndex, test.nodeIndex);
        locator.SetRouterCheck(nullptr);
    }
}

TEST_F(NodesCheckTest, RebuildsKeepIndexes)
{
    plan.AddOrder("O1", Place("C1", 1, 1));
    plan.AddOrder("O2", Place("C2", 2, 2));
    plan.AddOrder("O3", Place("C3", 3, 3));
    ASSERT_EQ(Check(true), 1);
    ASSERT_EQ(nodes.GetSize(), 3);

    // Unchanged: the same nodes, the list as it was.
    CSchNodesList before;
    before.CopyNodes(nodes);
    // Nothing in the plan has changed, so the rebuild must report the same nodes and leave a list
    // equal to the copy taken before it.
    ASSERT_EQ(Check(true), 1);
    EXPECT_TRUE(result.sameNodes);
    EXPECT_TRUE(nodes.SameNodes(before));

    // A new point goes after the previous list's last index, added.
    plan.AddOrder("O4", Place("C4", 4, 4));
    ASSERT_EQ(Check(true), 1);
    EXPECT_FALSE(result.sameNodes);
    EXPECT_EQ(result.added, 1);
    // The list held indexes 0 to 2, so the new place gets 3 and is marked as added, while the
    // first three orders keep the indexes they had.
    EXPECT_EQ(plan.orders[3].delivery.nodeIndex, 3);
    ASSERT_NE(nodes.GetNode(3), nullptr);
    EXPECT_EQ(nodes.GetNode(3)->x, 4);
    EXPECT_EQ(nodes.GetNode(3)->state, CNode::STATE_ADDED);
    for (int order = 0; order < 3; ++order)
        EXPECT_EQ(plan.orders[static_cast<std::size_t>(order)].delivery.nodeIndex, order);

    // A location moved onto another's point takes that node; the node it left stays.
    plan.orders[2].delivery.coordinates.longitude = 1;
    plan.orders[2].delivery.coordinates.latitude = 1;
    Check(true);
    // C3 now lies on C1's point (1, 1) and takes its node 0. Node 2 stays in the list with its old
    // x of 3, so the size remains 4 and no other index shifts.
    EXPECT_EQ(plan.orders[2].delivery.nodeIndex, 0);
    EXPECT_EQ(nodes.GetSize(), 4);
    ASSERT_NE(nodes.GetNode(2), nullptr);
    EXPECT_EQ(nodes.GetNode(2)->x, 3);
}

TEST_F(NodesCheckTest, AMovedPlaceLeavesNoOtherAtItsPoint)
{
    // Without kept indexes the first place moves away and keeps its index for its new point:
    // another place at the old point must neither take that index back nor overwrite its node.
    struct Case
    {
        const char* name;
        std::vector<std::string> before; // codes at (1, 1); the first one moves to (5, 1)
        std::vector<std::string> added;  // codes at (1, 1) added after the move
    };
    // In the first case C1 leaves and C2 arrives at its old point; in the second C1 and C2 share a
    // node until C1 leaves it. Either way both places must end with different nodes.
    const Case cases[] = {
        {"a newcomer at the old point", {"C1"}, {"C2"}},
        {"two places of one node split", {"C1", "C2"}, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        plan.orders.clear();
        nodes.RemoveAll();
        locator.RemoveAll();
        for (const std::string& code : test.before)
            plan.AddOrder("O" + code, Place(code, 1, 1));
        ASSERT_EQ(Check(), 1);
        plan.orders[0].delivery.coordinates.longitude = 5;
        for (const std::string& code : test.added)
            plan.AddOrder("O" + code, Place(code, 1, 1));
        ASSERT_EQ(Check(), 1);
        for (const FakePlan::Order& order : plan.orders) {
            const CNode* node = nodes.GetNode(order.delivery.nodeIndex);
            ASSERT_NE(node, nullptr) << order.code;
            // If both places had one index, the node could match only one of the longitudes 5 and
            // 1, so this would fail for the other.
            EXPECT_EQ(node->x, order.delivery.coordinates.longitude) << order.code;
        }
    }
}

TEST_F(NodesCheckTest, OutsideLocatorModeTheRoutingMethodMustRoute)
{
    host.locatorMode = false;
    plan.AddOrder("O1", Place("C1", 1, 1));
    // Outside locator mode method 1 is turned down with a message and leaves no nodes, while 3 and
    // 4 let the check go on.
    for (const int method : {1, 3, 4}) {
        SCOPED_TRACE(method);
        host.routingMethod = method;
        prompt.calls.clear();
        nodes.RemoveAll();
        const bool routes = method != 1;
        EXPECT_EQ(Check(), routes ? 1 : 0);
        EXPECT_EQ(nodes.GetSize(), routes ? 1 : 0);
        EXPECT_EQ(prompt.calls.size(), routes ? 0u : 1u);
        if (!routes) {
            EXPECT_EQ(prompt.calls[0].key, "NotValidMethod");
        }
        EXPECT_EQ(host.nodeCheckBusy, 0);
        // Starts as true so that the test can see it being cleared, even when the call is refused.
        bool chosen = true;
        TLocationData place = Place("C9", 9, 9);
        EXPECT_EQ(nodes.CheckOneNode(host, kLocationCustomer, place, chosen), routes ? 1 : 0);
        EXPECT_FALSE(chosen);
    }
}

// Straight lines need a point: a place without one is reported, never measured as 0 km.
TEST_F(NodesCheckTest, OutsideLocatorModeStraightLinesReportPlacesWithoutAPoint)
{
    UserParameters().EuclideanInEffect = 1;
    host.locatorMode = false;
    RecordingUi ui;
    host.ui = &ui;
    plan.AddOrder("O1", Place("C1", 1, 1));
    // The only place has a point, so the chooser must not open even though no roads are used.
    EXPECT_EQ(Check(), 1);
    EXPECT_EQ(std::count(ui.calls.begin(), ui.calls.end(), "choose"), 0);

    plan.AddOrder("O2", Unlocated("C2", "TOLEDO"));
    // The place without a point opens the chooser. RecordingUi picks nothing, so the result is 2,
    // and the total of one call also confirms that the first check made none.
    EXPECT_EQ(Check(), 2);
    EXPECT_EQ(std::count(ui.calls.begin(), ui.calls.end(), "choose"), 1);

    bool chosen = true;
    TLocationData place = Unlocated("C9", "SEGOVIA");
    EXPECT_EQ(nodes.CheckOneNode(host, kLocationCustomer, place, chosen), 0);
    EXPECT_FALSE(chosen);
}

TEST_F(NodesCheckTest, CheckOneNodeReadsTheLocatorBack)
{
    RecordingGeocoder geocoder;
    TLocatorData found;
    found.city = "Toledo";
    found.postcode = "45001";
    found.longitude = -4.02;
    found.latitude = 39.86;
    // The place starts without coordinates and this is the single answer the geocoder gives, so
    // the longitude and latitude read back below can only come from it.
    geocoder.answer = {found};
    locator.SetGeocoder(&geocoder);
    TLocationData place = Unlocated("C1", "TOLEDO");
    bool chosen = false;
    EXPECT_EQ(nodes.CheckOneNode(host, kLocationBase, place, chosen), 1);
    EXPECT_TRUE(chosen);
    EXPECT_EQ(place.coordinates.longitude, -4.02);
    ASSERT_EQ(geocoder.calls.size(), 1u);
    EXPECT_EQ(locator.GetCount(), 1);
    EXPECT_EQ(locator.Entry(0).category, kLocationBase);
    // The geocoder is local to this test while the locator lives as long as the fixture, so the
    // pointer must be dropped before the geocoder is destroyed.
    locator.SetGeocoder(nullptr);
}

} // namespace
