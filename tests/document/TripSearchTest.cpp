// The trip search for one pair: its own ready trip at once, else the cheapest trip of the plan
// that the pair may take, and nothing changed when there is none.

#include "PlanRulesFixture.h"
#include "document/IncumbentTrips.h"
#include "model/TruckTrips.h"
#include "platform/UserPrompt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace {

// What the search may change in an order.
struct TAssignmentView
{
    int assigned;
    int trip;
    int subtrip;
    std::string truck;
    int deactivated;
    bool operator==(const TAssignmentView&) const = default;
};

std::vector<TAssignmentView> Assignments()
{
    std::vector<TAssignmentView> views;
    for (const COrder* order : ModelContext().orders)
        views.push_back({order->plan.assigned, order->plan.assignedTrip,
                         order->plan.assignedSubtrip, order->Text(ASSIGNED_TRUCK),
                         order->plan.deactivated});
    return views;
}

// A pair the incumbent gives no trip: it has no current trip of its own, and every other
// pair's trips are there to try; -1 when every pair works.
int IdlePair(const std::vector<std::vector<std::vector<int>>>& trips)
{
    for (std::size_t row = 0; row < trips.size(); ++row)
        if (trips[row].empty())
            return static_cast<int>(row);
    return -1;
}

using TripSearchTest = PlanRulesTest;

TEST_F(TripSearchTest, AReadyCurrentTripIsAssignedWithoutTrials)
{
    auto document = OpenPlan(12);
    const auto trips = TripsByPair(*document);
    const auto busy = std::find_if(trips.begin(), trips.end(),
                                   [](const auto& pairTrips) { return !pairTrips.empty(); });
    ASSERT_NE(busy, trips.end());
    const int row = static_cast<int>(busy - trips.begin());
    const std::vector<int> current = busy->front();
    Selection().SelectPair(row);
    EXPECT_TRUE(document->UpdateCommandUi(33221).enabled);

    trv::RecordingUserPrompt prompt;
    document->OnCmdMsg(33221);
    // The final update only: no trial ran.
    EXPECT_EQ(document->updates, std::vector<int>{1});
    EXPECT_TRUE(prompt.calls.empty());
    const std::string truck = Resources().pairs[row]->GetTruckCode();
    for (std::size_t k = 0; k < current.size(); ++k) {
        const COrder& order = OrderAt(current[k]);
        EXPECT_EQ(order.plan.assigned, 1);
        EXPECT_EQ(order.plan.assignedTrip, 1);
        EXPECT_EQ(order.plan.assignedSubtrip, static_cast<int>(k) + 1);
        EXPECT_EQ(order.Text(ASSIGNED_TRUCK), truck);
    }
}

TEST_F(TripSearchTest, FailingTrialsLeaveThePlanAndTheSearchAsTheyWere)
{
    auto document = OpenPlan(12);
    const int row = IdlePair(TripsByPair(*document));
    ASSERT_GE(row, 0);
    const std::vector<TAssignmentView> before = Assignments();
    const std::vector<unsigned short> sequence = IncumbentItems(*document);
    document->failUpdates = true;

    trv::RecordingUserPrompt prompt;
    EXPECT_EQ(document->FindTripMessage(row), row);
    ASSERT_EQ(prompt.calls.size(), 1u);
    EXPECT_EQ(prompt.calls.front().key, "NoCompatibleTripFound");
    // Trials ran, in both attempts, each undone.
    EXPECT_GE(std::count(document->updates.begin(), document->updates.end(), 0), 2);
    EXPECT_EQ(Assignments(), before);
    EXPECT_EQ(IncumbentItems(*document), sequence);
    EXPECT_EQ(trv::GetStepCriticalSection().GetSections(), 0);
}

TEST_F(TripSearchTest, AnotherPairsTripIsTakenWhole)
{
    auto document = OpenPlan(12);
    const auto trips = TripsByPair(*document);
    const int row = IdlePair(trips);
    ASSERT_GE(row, 0);
    const std::vector<TAssignmentView> before = Assignments();

    trv::RecordingUserPrompt prompt;
    EXPECT_EQ(document->FindTripMessage(row), row);
    EXPECT_TRUE(prompt.calls.empty());
    std::vector<int> taken;
    const std::vector<TAssignmentView> after = Assignments();
    for (std::size_t order = 0; order < after.size(); ++order)
        if (!(after[order] == before[order]))
            taken.push_back(static_cast<int>(order));
    ASSERT_FALSE(taken.empty());
    for (int order : taken) {
        EXPECT_EQ(after[static_cast<std::size_t>(order)].trip, 1) << order;
        EXPECT_EQ(after[static_cast<std::size_t>(order)].truck,
                  Resources().pairs[row]->GetTruckCode());
    }
    // Exactly the orders of one trip of another pair.
    bool oneTrip = false;
    for (const auto& pairTrips : trips)
        for (std::vector<int> trip : pairTrips) {
            std::sort(trip.begin(), trip.end());
            oneTrip = oneTrip || trip == taken;
        }
    EXPECT_TRUE(oneTrip);
}

} // namespace
