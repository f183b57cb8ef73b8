/*
 * Checks how a run numbers the places of a plan as nodes and fills the distance matrices between
 * them. Most tests build a random plan, call NodesAndDistancesArray with a headless context, and
 * read back the node indexes, the matrix and the questions put to the user; two call the smaller
 * decision functions directly. Plan, fleet, parameters and matrices sit in global contexts rather
 * than in the fixture, so loops that build a plan per case also reset the routing context per
 * case. Node indexes mean something only after a run, and a later run may renumber them.
 */
#include "optimiser/RunNodes.h"

#include "KLV/Folders.h"
#include "RunFixture.h"
#include "optimiser/RunContext.h"
#include "params/Parameters.h"
#include "platform/UserPrompt.h"
#include "routing/Locator.h"
#include "routing/RoutingContext.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {
const trv::OleDate kNodesPlanningDate(2026, 12, 14);

// Fetches the matrix anew at each call, so no test holds a reference across a reset or release.
// With no matrix, at(0) throws instead of reading past the end.
CDistancesArray& OnlyMatrix()
{
    return *RoutingContext().matrices.at(0);
}

// The routing provider given to a headless run.
class RoutedContext : public HeadlessRunContext
{
  public:
    RoutedContext() : HeadlessRunContext(kNodesPlanningDate, 1) {}
    CRouting* RoutingProvider() override { return provider; }
    // The locator and LocatorMode follow the same flag, so a context cannot claim locator mode
    // while handing out null.
    CLocator* Locator() override { return locator ? &ownLocator : nullptr; }
    bool LocatorMode() const override { return locator; }
    // A null provider counts as not ready, which is how the case without a routing provider is
    // made.
    bool RoutingProviderReady() const override { return provider != nullptr; }
    // Counts the calls and clears nothing, so a test can tell a failed run (one call) from a good
    // one (none).
    void ClearPendingRoutes() override { ++pendingRoutesCleared; }
    CRouting* provider = nullptr;
    int pendingRoutesCleared = 0;
    bool locator = false;
    CLocator ownLocator;
};
} // namespace

class RunNodesTest : public ::testing::Test
{
  protected:
    // Orders and pairs on the map; straight lines unless told otherwise.
    void Build(int orders, bool straightLine = true)
    {
        // The plan must exist before PlaceOnMap can give its places coordinates.
        fixture.BuildRandom(orders, 3);
        fixture.PlaceOnMap();
        // Written on both branches, because the parameter is global and a value from an earlier
        // build would otherwise decide how distances are obtained.
        UserParameters().EuclideanInEffect = straightLine ? 1 : 0;
    }

    // Drops the flag for missing nodes; tests that need it call NodesAndDistancesArray themselves.
    bool Run(IRunContext& context, bool append = false, bool quiet = false)
    {
        bool missing = false;
        return NodesAndDistancesArray(context, missing, {.append = append, .quiet = quiet});
    }

    CRunFixture fixture;
};

TEST_F(RunNodesTest, WhenAClassMatrixIsCalculatedAgain)
{
    struct Case
    {
        const char* name;
        bool sameNodes;
        bool matrixSized;
        bool valid;
        bool straightLine;
        std::vector<int32_t> vehicleTypes;
        int truckType;
        bool onlyChangesIn;
        bool calculate;
        bool onlyChangesOut;
    };
    // The last three columns are the flag going in, the answer, and the flag coming out. With
    // types 2 and 5 in the matrix, a truck of type 7 forces a calculation and turns the flag from
    // true to false, since no cell exists yet for that type; a truck of type 5 needs nothing and
    // leaves it true. An empty type list does not count as lacking the truck's type, nor does a
    // truck of type -1 ask for a calculation.
    const Case cases[] = {
        {"same nodes, valid matrix", true, true, true, false, {}, 2, false, false, false},
        {"other nodes", false, true, true, false, {}, 2, false, true, false},
        {"matrix not valid", true, true, false, false, {}, 2, false, true, false},
        {"not valid but straight lines", true, true, false, true, {}, 2, false, false, false},
        {"matrix without size", true, false, true, false, {}, 2, false, true, false},
        {"a truck of a type the matrix lacks",
         true,
         true,
         true,
         false,
         {2, 5},
         7,
         true,
         true,
         false},
        {"trucks of the matrix's types", true, true, true, false, {2, 5}, 5, true, false, true},
        {"only changes of other nodes", false, true, true, false, {2, 5}, 2, true, true, true},
        {"a truck without a type", true, true, true, false, {2, 5}, -1, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.BuildRandom(4, 1);
        // Starting from an empty context makes the matrix added below number 0, the one the call
        // asks about.
        ResetRoutingContext();
        UserParameters().EuclideanInEffect = c.straightLine ? 1 : 0;
        CDistancesArray& matrix = *RoutingContext().AddMatrix();
        // Skipping the allocation leaves a matrix that is marked valid but has no size, which must
        // still be calculated.
        if (c.matrixSized)
            matrix.Allocate(3);
        matrix.SetValid(c.valid);
        matrix.Slots() = c.vehicleTypes;
        Resources().trucks[0]->speedLevel = c.truckType;
        // The function changes its last argument, so the case's own value is copied first.
        bool onlyChanges = c.onlyChangesIn;
        EXPECT_EQ(HasToCalculateDistances(c.sameNodes, 0, kNodesPlanningDate, onlyChanges),
                  c.calculate);
        EXPECT_EQ(onlyChanges, c.onlyChangesOut);
    }
}

// Half or more of the nodes new: everything is calculated, never only the changes.
TEST_F(RunNodesTest, OnlyChangesAreMeasuredWhileFewerThanHalfTheNodesAreNew)
{
    struct Case
    {
        bool asked;
        int newOrReplaced;
        int nodes;
        bool onlyChanges;
    };
    // The limit is strict: with 10 nodes, 4 new ones still allow measuring only the changes, while
    // 5 are half and give false. When the caller did not ask for changes only, the answer is false
    // even with nothing new.
    for (const Case& c :
         {Case{false, 0, 10, false}, Case{true, 0, 10, true}, Case{true, 4, 10, true},
          Case{true, 5, 10, false}, Case{true, 10, 10, false}}) {
        SCOPED_TRACE(c.newOrReplaced);
        EXPECT_EQ(OnlyChangesToCalculate(c.asked, c.newOrReplaced, c.nodes), c.onlyChanges);
    }
}

TEST_F(RunNodesTest, StraightLinesGiveEveryPlaceANodeAndKeepKnownCells)
{
    Build(6);
    HeadlessRunContext context(kNodesPlanningDate, 1);
    ASSERT_TRUE(Run(context));
    const CRoutingContext& routing = RoutingContext();
    ASSERT_EQ(routing.matrices.size(), 1u);
    EXPECT_TRUE(routing.matricesBuilt);
    EXPECT_TRUE(OnlyMatrix().IsValid());
    // Six customers and the depot.
    EXPECT_EQ(routing.nodes.GetSize(), 7);
    EXPECT_EQ(OnlyMatrix().GetNodeCount(), 7);
    // Indexes are read after the run because the run assigns them; -1 would mean the place got no
    // node.
    const int first = OrderAt(0).customer.location.nodeIndex;
    const int second = OrderAt(1).customer.location.nodeIndex;
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    const float measured = OnlyMatrix().Cell(first, second).km;
    EXPECT_GT(measured, 0.0f);
    // The evaluation reads these matrices.
    float km = 0;
    int minutes = 0;
    ASSERT_TRUE(ModelContext().distances->GetKmAndMinutes(first, second, km, minutes));
    EXPECT_FLOAT_EQ(km, measured);

    // A cell measured otherwise (a road, a correction) survives the next preparation.
    OnlyMatrix().Cell(first, second) = {999.0f, 77};
    ASSERT_TRUE(Run(context));
    EXPECT_FLOAT_EQ(OnlyMatrix().Cell(first, second).km, 999.0f);
    EXPECT_EQ(OnlyMatrix().Cell(first, second).minutes, 77);
    // Cells are directed: overwriting first to second must leave second to first at its
    // straight-line value.
    EXPECT_FLOAT_EQ(OnlyMatrix().Cell(second, first).km, measured);

    // Order 0 moves onto order 1's place: the check numbers every later place one lower, and
    // the kept cell follows its two places, never their old numbers.
    const int third = OrderAt(2).customer.location.nodeIndex;
    OnlyMatrix().Cell(second, third) = {555.0f, 55};
    // Copies the whole location, old node index included, so two orders now share one place and
    // the seven places become six.
    OrderAt(0).customer.location = OrderAt(1).customer.location;
    ASSERT_TRUE(Run(context));
    const int secondNow = OrderAt(1).customer.location.nodeIndex;
    const int thirdNow = OrderAt(2).customer.location.nodeIndex;
    // Without a real change of number, the next two checks could pass on a matrix that was never
    // rearranged.
    ASSERT_NE(secondNow, second);
    EXPECT_FLOAT_EQ(OnlyMatrix().Cell(secondNow, thirdNow).km, 555.0f);
    // The old pair of numbers now stands for other places, so finding 555 here would mean the cell
    // was kept by number.
    EXPECT_NE(OnlyMatrix().Cell(second, third).km, 555.0f);
    // Orders at the same place share one node.
    EXPECT_EQ(OrderAt(0).customer.location.nodeIndex, secondNow);
}

TEST_F(RunNodesTest, ARoutedClassMatrixIsValidOnlyWhenItsCalculationSucceeded)
{
    struct Case
    {
        const char* name;
        bool provider;
        bool succeed;
        bool result;
    };
    for (const Case& c :
         {Case{"calculated", true, true, true}, Case{"calculation failed", true, false, false},
          Case{"no routing provider", false, true, false}}) {
        SCOPED_TRACE(c.name);
        // Drops the matrix of the previous case, whose validity would otherwise blur this one's
        // result.
        ResetRoutingContext();
        Build(5, false);
        CFakeRouting provider;
        provider.succeed = c.succeed;
        RoutedContext context;
        context.provider = c.provider ? &provider : nullptr;
        EXPECT_EQ(Run(context), c.result);
        EXPECT_EQ(RoutingContext().matricesBuilt, c.result);
        EXPECT_EQ(context.pendingRoutesCleared, c.result ? 0 : 1);
        // Without a provider no matrix request can be made, so the checks on its calls do not
        // apply.
        if (!c.provider)
            continue;
        EXPECT_EQ(provider.matrixCalls, 1);
        ASSERT_EQ(provider.placed.size(), 1u);
        // Five customers and the depot make six places, sent in a single request.
        EXPECT_EQ(provider.placed[0].size(), 6u);
        // After a failed calculation the matrix still exists but stays invalid, so that a later
        // run calculates it again.
        EXPECT_EQ(OnlyMatrix().IsValid(), c.succeed);
    }
}

// Locations without coordinates are asked about, except in quiet calls (restarts from services).
TEST_F(RunNodesTest, QuietCallsNeverAskAboutUnlocatedPlaces)
{
    for (const bool quiet : {false, true}) {
        SCOPED_TRACE(quiet);
        ResetRoutingContext();
        Build(5, false);
        OrderAt(2).customer.location.coordinates.longitude = kNotLocatedCoordinate;
        OrderAt(2).customer.location.coordinates.latitude = kNotLocatedCoordinate;
        CFakeRouting provider;
        RoutedContext context;
        context.provider = &provider;
        context.locator = true;
        // The prompt is not handed to anything: while it exists, it records the questions and
        // supplies the scripted answers.
        trv::RecordingUserPrompt prompt;
        prompt.questionAnswers = {trv::PromptAnswer::No};
        bool missing = false;
        const bool result = NodesAndDistancesArray(context, missing, {.quiet = quiet});
        // The missing place is reported to the caller in both modes; quiet suppresses the
        // question, not the finding.
        EXPECT_TRUE(missing);
        // The check's own notices (no geocoder here) are not questions.
        std::vector<trv::RecordingUserPrompt::Call> questions;
        for (const auto& call : prompt.calls)
            if (call.key.starts_with("There"))
                questions.push_back(call);
        // A quiet call has nobody to ask, so it goes on and succeeds despite the unlocated place.
        if (quiet) {
            EXPECT_TRUE(questions.empty());
            EXPECT_TRUE(result);
            continue;
        }
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0].key, "ThereAreNodesNotLocated");
        // The text must name the order concerned, here the one at index 2.
        EXPECT_NE(questions[0].text.find("O2"), std::string::npos);
        // Declined with the node check failed: no run on these places.
        EXPECT_FALSE(result);
        // The failure is also kept in the context, where later steps can look it up after the call
        // has returned.
        EXPECT_TRUE(context.NodeCheckFailed());
    }
}

// On straight lines without the locator, an order without a point is listed and gets no node,
// instead of being planned 0 km from every other place.
TEST_F(RunNodesTest, StraightLinesListAnOrderWithoutAPointAndGiveItNoNode)
{
    Build(5);
    OrderAt(2).customer.location.coordinates.longitude = kNotLocatedCoordinate;
    OrderAt(2).customer.location.coordinates.latitude = kNotLocatedCoordinate;
    HeadlessRunContext context(kNodesPlanningDate, 1);
    trv::RecordingUserPrompt prompt;
    // Answering yes lets the run go on, so the test can look at the node indexes it leaves behind.
    prompt.questionAnswers = {trv::PromptAnswer::Yes};
    bool missing = false;
    EXPECT_TRUE(NodesAndDistancesArray(context, missing));
    EXPECT_TRUE(missing);
    std::vector<std::string> listed;
    for (const auto& call : prompt.calls)
        if (call.key == "ThereAreNodesNotLocated")
            listed.push_back(call.text);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_NE(listed[0].find("O2"), std::string::npos);
    // The order keeps -1 while its neighbours are numbered, so one unlocated place does not spoil
    // the rest.
    EXPECT_EQ(OrderAt(2).customer.location.nodeIndex, -1);
    EXPECT_FALSE(OrderAt(2).IsLocated());
    EXPECT_GE(OrderAt(1).customer.location.nodeIndex, 0);
}

TEST_F(RunNodesTest, ResettingNodeIndexesClearsEveryPlaceTheCheckGives)
{
    Build(3);
    UserParameters().LoadingProblem = 3;
    // Each place gets a number other than -1 beforehand, so a place the reset skipped would show
    // up below. The warehouse in the list and the one an order carries are separate locations and
    // both need clearing.
    ModelContext().wareHouses.AddWareHouse()->location.nodeIndex = 4;
    OrderAt(0).wareHouse.Edit().location.nodeIndex = 3;
    Resources().drivers[0]->base.nodeIndex = 2;
    Resources().pairs[0]->GetTrailer()->base.nodeIndex = 1;
    ResetNodeIndexes();
    for (COrder* order : ModelContext().orders) {
        EXPECT_EQ(order->customer.location.nodeIndex, -1);
        EXPECT_EQ(order->wareHouse->location.nodeIndex, -1);
    }
    EXPECT_EQ(ModelContext().wareHouses[0]->location.nodeIndex, -1);
    EXPECT_EQ(Resources().trucks[0]->base.nodeIndex, -1);
    EXPECT_EQ(Resources().pairs[0]->GetTrailer()->base.nodeIndex, -1);
    EXPECT_EQ(Resources().drivers[0]->base.nodeIndex, -1);
}

// Places the check does not collect never keep the number of a node that stands elsewhere.
TEST_F(RunNodesTest, PlacesTheCheckPassesByTakeTheNodeAtTheirPoint)
{
    Build(4);
    HeadlessRunContext context(kNodesPlanningDate, 1);
    ASSERT_TRUE(Run(context));
    const int depot = Resources().trucks[0]->base.nodeIndex;
    const int customer = OrderAt(0).customer.location.nodeIndex;
    ASSERT_GE(depot, 0);
    // The customer's number is planted below as the stale one, so it has to differ from the
    // depot's or the trailer case would prove nothing.
    ASSERT_NE(customer, depot);

    TLocationData& trailerBase = Resources().pairs[0]->GetTrailer()->base;
    // Sharing the truck's point is what lets the trailer base take the depot's node, though the
    // trailer is not collected itself.
    trailerBase.coordinates = Resources().trucks[0]->base.coordinates;
    TLocationData& loadingCopy = OrderAt(1).wareHouse.Edit().location;
    struct Case
    {
        const char* name;
        TLocationData* place;
        int expected;
    };
    const Case cases[] = {
        {"trailer base at the depot", &trailerBase, depot},
        {"loading warehouse without a point", &loadingCopy, -1},
    };
    // Plants the wrong number between the two runs; the second run must replace it by the node at
    // the place's point, or by -1 where there is no point.
    for (const Case& c : cases)
        c.place->nodeIndex = customer;
    ASSERT_TRUE(Run(context));
    for (const Case& c : cases)
        EXPECT_EQ(c.place->nodeIndex, c.expected) << c.name;
    // The places the check numbers keep theirs.
    EXPECT_EQ(OrderAt(0).customer.location.nodeIndex, customer);
}

TEST_F(RunNodesTest, ReleasingTheMatricesDeletesTheirCacheFilesOnly)
{
    Build(3);
    HeadlessRunContext context(kNodesPlanningDate, 1);
    ASSERT_TRUE(Run(context));
    const std::string folder = GetTempFolder(1);
    std::filesystem::create_directories(folder);
    // Distance_12.dat matches no matrix of this small plan, so its removal shows that files are
    // chosen by name pattern and not by the matrices in memory. Nodes.dat sits beside them to show
    // where the pattern ends.
    for (const char* name : {"Distance_0.dat", "Distance_12.dat", "Nodes.dat"})
        std::ofstream(folder + name) << "x";
    ReleaseDistanceMatrices();
    EXPECT_TRUE(RoutingContext().matrices.empty());
    EXPECT_FALSE(RoutingContext().matricesBuilt);
    EXPECT_FALSE(std::filesystem::exists(folder + "Distance_0.dat"));
    EXPECT_FALSE(std::filesystem::exists(folder + "Distance_12.dat"));
    EXPECT_TRUE(std::filesystem::exists(folder + "Nodes.dat"));
    // The release leaves this file behind, so the test removes it itself.
    std::filesystem::remove(folder + "Nodes.dat");
}
