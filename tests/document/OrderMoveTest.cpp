// Moving an order by hand to a stop of a pair's published trips, as a drop on the info panel's
// orders list asks, on a small plan without a search: where the order lands, what makes room,
// which vehicle it keeps, and the moves refused.

#include "KLV/CriticalSection.h"
#include "RunDocumentFixture.h"
#include "document/PlanSnapshot.h"
#include "model/Rejections.h"
#include "model/Trailer.h"
#include "platform/UserPrompt.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr int kDepot = 1;
constexpr int kDelivery = 4;

struct TMoveFix
{
    int pair = -1;
    int trip = -1;
    int subtrip = -1;
    std::string truck;
    std::string trailer;
    bool operator==(const TMoveFix&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TMoveFix& fix)
{
    return out << "pair " << fix.pair << ", trip " << fix.trip << ", subtrip " << fix.subtrip
               << ", " << fix.truck << "/" << fix.trailer;
}

TMoveFix MoveFixOf(int order)
{
    const COrder& o = OrderAt(order);
    return {o.plan.assigned != 0 ? o.plan.assignedPairRow : -1, o.plan.assignedTrip,
            o.plan.assignedSubtrip, o.Text(ASSIGNED_TRUCK), o.Text(ASSIGNED_TRAILER)};
}

std::vector<TMoveFix> AllMoveFixes()
{
    std::vector<TMoveFix> fixes;
    for (int order = 0; order < ModelContext().orders.GetSize(); ++order)
        fixes.push_back(MoveFixOf(order));
    return fixes;
}

// Per pair its trips, each the orders delivered between two depot stops; every stop on `lorry`.
using TPlanShape = std::vector<std::vector<std::vector<int>>>;

std::shared_ptr<TPlanSnapshot> SnapshotOf(const TPlanShape& shape, const CLorry* lorry)
{
    auto snapshot = std::make_shared<TPlanSnapshot>();
    for (const auto& pairTrips : shape) {
        TSnapshotPair& pair = snapshot->pairs.emplace_back();
        pair.firstTrip = static_cast<int>(snapshot->trips.size());
        pair.tripCount = static_cast<int>(pairTrips.size());
        for (const std::vector<int>& orders : pairTrips) {
            TSnapshotTrip& trip = snapshot->trips.emplace_back();
            trip.firstStop = static_cast<int>(snapshot->stops.size());
            snapshot->stops.push_back({.kind = kDepot, .lorry = lorry});
            for (int order : orders)
                snapshot->stops.push_back({.order = order, .kind = kDelivery, .lorry = lorry});
            snapshot->stops.push_back({.kind = kDepot, .lorry = lorry});
            trip.stopCount = static_cast<int>(snapshot->stops.size()) - trip.firstStop;
        }
    }
    return snapshot;
}

// Eight orders and two pairs, no search: pair 0 serves orders 0-2, pair 1 orders 3-5, each in
// one trip driven by a lorry of its own ("T9"); orders 6 and 7 are unserved.
class OrderMoveTest : public RunDocumentTest
{
  protected:
    OrderMoveTest()
    {
        document = Open<RecordingRunDocument>(8);
        ModelContext().planningDate = trv::OleDate(2025, 3, 12);
        ModelContext().rejectionModel.InitRejections(8, PairCount(), 0, false, false, true);
        CResources& fleet = Resources();
        for (CLorryDriver* pair : fleet.pairs)
            pair->GetTruck()->code = "P" + std::to_string(pair->row);
        tripLorry = fleet.lorries.Add(fleet.trucks.GetOrAdd("T9"), fleet.trailers.GetOrAdd("R9"));
        tripLorry->truck->code = "T9";
        tripLorry->trailer->code = "R9";
        document->PublishPlanSnapshot(SnapshotOf({{{0, 1, 2}}, {{3, 4, 5}}}, tripLorry));
        for (const COrder* order : ModelContext().orders)
            fresh.push_back(order->plan);
    }

    // Every order as the plan was opened: nothing fixed, nothing served or loaded.
    void ResetOrders()
    {
        for (int order = 0; order < 8; ++order) {
            OrderAt(order).plan = fresh[static_cast<size_t>(order)];
            OrderAt(order).EditText(ASSIGNED_TRUCK).clear();
            OrderAt(order).EditText(ASSIGNED_TRAILER).clear();
        }
        ModelContext().rejectionModel.SetUserRejection(0, 1, false);
    }

    int PairCount() const { return Resources().pairs.GetSize(); }

    std::unique_ptr<RecordingRunDocument> document;
    CLorry* tripLorry = nullptr;
    std::vector<TOrderPlanFields> fresh;
};

TEST_F(OrderMoveTest, TheOrderTakesTheAimedStopsPlaceAndTheOrdersBehindMakeRoom)
{
    ASSERT_EQ(PairCount(), 2);
    // Stops of pair 1 counted over its trips: 0 depot, 1 order 3, 2 order 4, 3 order 5, 4 depot.
    struct Case
    {
        const char* name;
        int order;
        int stop;
        std::function<void()> before;
        TMoveFix moved;
        std::vector<std::pair<int, TMoveFix>> others; // orders that make room or are walked
        std::string prompt;                           // the message shown, if any
    };
    const Case cases[] = {
        {"onto order 4, from another pair: the target's vehicle",
         0,
         2,
         [] {},
         {1, 1, 2, "P1", "RP1"},
         {{3, {1, 1, 1, "P1", "RP1"}}, {4, {1, 1, 3, "P1", "RP1"}}},
         ""},
        {"past the last stop, the way home: a trip after the last",
         0,
         99,
         [] {},
         {1, 2, 3, "P1", "RP1"},
         {{5, {1, 1, 3, "P1", "RP1"}}},
         ""},
        // No pair of the fleet is built on that lorry: the order names none.
        {"within its own pair: the vehicle of the trip it came from",
         3,
         3,
         [] {},
         {-1, 1, 3, "T9", "R9"},
         {{4, {1, 1, 2, "P1", "RP1"}}, {5, {1, 1, 4, "P1", "RP1"}}},
         ""},
        {"an unserved order behind an order served in reality: into the served trip",
         6,
         2,
         [] {
             OrderAt(3).plan.realTimeServed = 1;
             OrderAt(3).plan.assignedTrip = 7;
         },
         {1, 7, 2, "P1", "RP1"},
         {{4, {1, 1, 3, "P1", "RP1"}}},
         "AssignTripWithRealLoadInfo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetOrders();
        c.before();
        document->SetModifiedFlag(false);
        trv::RecordingUserPrompt prompt;
        ASSERT_TRUE(document->MoveOrder(c.order, 1, c.stop));
        EXPECT_EQ(MoveFixOf(c.order), c.moved);
        for (const auto& [order, fix] : c.others)
            EXPECT_EQ(MoveFixOf(order), fix) << "order " << order;
        if (c.prompt.empty()) {
            EXPECT_TRUE(prompt.calls.empty());
        } else {
            ASSERT_EQ(prompt.calls.size(), 1u);
            EXPECT_EQ(prompt.calls[0].key, c.prompt);
        }
        EXPECT_TRUE(document->IsModified());
        EXPECT_EQ(trv::GetStepCriticalSection().GetSections(), 0);
    }
}

TEST_F(OrderMoveTest, RefusedMovesChangeNothingAndSayWhy)
{
    COrder& order = OrderAt(0);
    struct Case
    {
        const char* name;
        std::function<void()> before;
        std::string prompt;
        trv::PromptAnswer answer; // to a question
        bool moved;
    };
    const Case cases[] = {
        {"served already", [&] { order.plan.realTimeServed = 1; },
         "NotPossibleToAssignRealServedOrder", trv::PromptAnswer::No, false},
        {"loaded on another truck",
         [&] {
             order.plan.realTimeLoaded = 1;
             order.EditText(ASSIGNED_TRUCK) = "ELSEWHERE";
         },
         "NotPossibleToAssignRealLoadedOrder", trv::PromptAnswer::No, false},
        {"rejected by the pair, and the planner says No",
         [] { ModelContext().rejectionModel.SetUserRejection(0, 1, true); }, "NoPossibleReason",
         trv::PromptAnswer::No, false},
        {"rejected by the pair, and the planner says Yes",
         [] { ModelContext().rejectionModel.SetUserRejection(0, 1, true); }, "NoPossibleReason",
         trv::PromptAnswer::Yes, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetOrders();
        c.before();
        const std::vector<TMoveFix> before = AllMoveFixes();
        trv::RecordingUserPrompt prompt;
        prompt.questionAnswers = {c.answer};
        EXPECT_EQ(document->MoveOrder(0, 1, 2), c.moved);
        ASSERT_EQ(prompt.calls.size(), 1u);
        EXPECT_EQ(prompt.calls[0].key, c.prompt);
        if (!c.moved)
            EXPECT_EQ(AllMoveFixes(), before);
        else
            EXPECT_EQ(MoveFixOf(0).pair, 1);
        EXPECT_EQ(trv::GetStepCriticalSection().GetSections(), 0);
    }
    // Outside the lists nothing is moved, and no question is asked.
    trv::RecordingUserPrompt prompt;
    EXPECT_FALSE(document->MoveOrder(8, 1, 2));
    EXPECT_FALSE(document->MoveOrder(0, 2, 2));
    EXPECT_TRUE(prompt.calls.empty());
}

TEST_F(OrderMoveTest, AnOrdersStopCountsEveryStopOfThePairsTripsBeforeIt)
{
    document->PublishPlanSnapshot(SnapshotOf({{{0}, {1, 2}}, {{3, 4, 5}}}, tripLorry));
    struct Case
    {
        int pair;
        int order;
        int stop;
    };
    // Pair 0: trip 1 is depot, order 0, depot; trip 2 depot, order 1, order 2, depot.
    const Case cases[] = {{0, 0, 1}, {0, 1, 4}, {0, 2, 5}, {1, 5, 3}, {1, 0, -1}, {2, 0, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(document->PlanStopOfOrder(c.pair, c.order), c.stop)
            << "pair " << c.pair << ", order " << c.order;
}

} // namespace
