/*
 * Checks how order lines are spread over a trailer's compartments, what an overload costs, and
 * whether loads fit on platform levels. A compartment test calls Trailer() to build the
 * compartments and initialise m_state, then adjusts groups, fixed states or flags, fills m_onBoard
 * through Lines() and runs Load(), which leaves its results in m_excess, m_free and m_state.
 * Adjustments to m_state have to come after Trailer(), because it initialises the state again. The
 * incompatibility rules and user parameters are global, so the fixture resets them around each
 * test.
 */
#include "optimiser/TankLoading.h"

#include "model/ModelContext.h"
#include "model/Resources.h"
#include "model/Trailer.h"
#include "model/TruckTrips.h"
#include "optimiser/EstructurasOptimizacionTrevantor.h"
#include "optimiser/PlanningProblem.h"
#include "params/Parameters.h"

#include <gtest/gtest.h>

#include <deque>
#include <utility>
#include <vector>

namespace {

struct TankSpec
{
    float capacity;
    int value = 0; // negative: bounded; kBigTankValue: lead
};

// The IF values of a loaded line become its compartment's state. A line whose THEN value forms a
// forbidden pair with that state is refused there: with rule (3, 7), a compartment in state 3
// takes no line with THEN 7.
struct TankLineSpec
{
    float volume;
    std::vector<int> thenValues = {};
    std::vector<int> ifValues = {};
    int loadGroup = -1;
};

class TankLoadingTest : public ::testing::Test
{
  protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset()
    {
        ResetUserParameters();
        ResetModelContext();
    }

    // Refills the one m_trailer in place. Fields not set here, such as ifThenUse, hoseCount or
    // capacity[0], keep what the test gave them earlier, while inBulk goes back to 1 on each call.
    CTrailer& Trailer(const std::vector<TankSpec>& tanks, float overloadPercent = 0)
    {
        m_trailer.tanks.Clear();
        for (const TankSpec& tank : tanks)
            m_trailer.tanks.AddTank(tank.capacity, tank.value);
        m_trailer.tanks.Prepare(overloadPercent);
        m_trailer.inBulk = 1;
        m_trailer.capacity[1] = m_trailer.tanks.GetCapacitySum();
        m_trailer.overloadedCapacity[1] = m_trailer.tanks.GetOverloadedCapacitySum();
        m_state.Init(m_trailer);
        return m_trailer;
    }

    CTruckOrderLines& Lines(const std::vector<TankLineSpec>& specs)
    {
        m_lines.clear();
        m_onBoard.Clear();
        for (const TankLineSpec& spec : specs) {
            // The address of this line is passed on below. A deque keeps the addresses of its
            // elements valid while more are appended at the end; a vector could move them.
            COrderLine& line = m_lines.emplace_back();
            line.volume = spec.volume;
            line.loadGroupIndex = spec.loadGroup;
            for (const int value : spec.thenValues)
                line.additiveResults.Add(value);
            for (const int value : spec.ifValues)
                line.additiveConditions.Add(value);
            m_onBoard.PlaceLineInTanks(&line, false, line.volume, 0);
        }
        return m_onBoard;
    }

    // Forbids each (IF, THEN) pair.
    static void Forbid(const std::vector<std::pair<int, int>>& rules)
    {
        // The table covers the values 0 to 9, so IF and THEN values used with rules must stay
        // below 10. The IF value is the first index and the THEN value the second.
        CBoolTable& table = ModelContext().tripsIncompatibilities.table;
        table.Create(10, 10);
        for (const auto& [ifValue, thenValue] : rules)
            table.SetBit(ifValue, thenValue);
    }

    // The volume of each compartment, by compartment, from a detail loading; a state without
    // lists holds nothing.
    std::vector<float> TankVolumes() const
    {
        std::vector<float> volumes(static_cast<std::size_t>(m_state.GetTankCount()), 0.0f);
        for (int i = 0; i < m_state.current.GetSize(); ++i)
            for (const float volume : m_state.current[i]->quantities)
                volumes[static_cast<std::size_t>(i)] += volume;
        return volumes;
    }

    // With detail the lines are recorded in the compartments of m_state; without it the caller
    // gets just the answer, the excess and the free volume. The reduction is a percentage taken
    // off the capacity.
    int Load(bool detail, float reduce = 0)
    {
        m_result = LoadOrderInTanks(m_state, reduce, m_onBoard, {detail, m_oneProductOverloads},
                                    m_excess, m_free);
        return m_result;
    }

    CTrailer m_trailer;
    CTrailerGen m_state;
    std::deque<COrderLine> m_lines;
    CTruckOrderLines m_onBoard;
    float m_excess = -1;
    float m_free = -1;
    int m_result = -1;
    // When set, a single line larger than the whole trailer is accepted without being placed; two
    // such lines are still refused.
    bool m_oneProductOverloads = false;
};

TEST_F(TankLoadingTest, CompartmentCapacityCases)
{
    struct Case
    {
        const char* name;
        std::vector<TankSpec> tanks;
        float overload;
        std::vector<TankLineSpec> lines;
        bool onlyOneProductOverload;
        float reduce;
        int expected;
        std::vector<float> volumes; // per compartment after a detail loading
        float excess;
    };
    // In the split case 3,000 + 4,000 take 7,000 of the 7,500, and the remaining 500 is within the
    // 10 % overload. In the reduction cases 10,000 less 10 % leaves 9,000: a surplus of 0.005 is
    // tolerated and one of 0.05 is not. The line accepted unplaced reports an excess of 0, though
    // it is 3,000 over the volume.
    const Case cases[] = {
        {"one line over the volume, accepted unplaced",
         {{1000}, {1000}},
         0,
         {{5000}},
         true,
         0,
         TANKS_FIT,
         {0, 0},
         0},
        {"two lines over the volume",
         {{1000}, {1000}},
         0,
         {{3000}, {3000}},
         true,
         0,
         TANKS_NO_FIT,
         {0, 0},
         0},
        {"more lines than compartments", {{5000}}, 0, {{10}, {10}}, false, 0, TANKS_NO_FIT, {0}, 0},
        {"smallest compartment that holds each line",
         {{1000}, {2000}},
         0,
         {{900}, {1500}},
         false,
         0,
         TANKS_FIT,
         {900, 1500},
         0},
        {"a line over two compartments, the rest to the excess",
         {{3000}, {4000}},
         10,
         {{7500}},
         false,
         0,
         TANKS_FIT,
         {3000, 4000},
         500},
        {"10 % reduction keeps 9,000.005",
         {{10000}},
         0,
         {{9000.005f}},
         false,
         10,
         TANKS_FIT,
         {9000.005f},
         0},
        {"10 % reduction refuses 9,000.05",
         {{10000}},
         0,
         {{9000.05f}},
         false,
         10,
         TANKS_NO_FIT,
         {0},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_oneProductOverloads = c.onlyOneProductOverload;
        Trailer(c.tanks, c.overload);
        Lines(c.lines);
        EXPECT_EQ(Load(true, c.reduce), c.expected);
        // For a refused load the volumes and excess in the table are not compared, so they say
        // nothing about what a failed loading leaves behind.
        if (c.expected != TANKS_NO_FIT) {
            EXPECT_EQ(TankVolumes(), c.volumes);
            EXPECT_FLOAT_EQ(m_excess, c.excess);
        }
        // A trial loading gives the same answer without touching the compartments.
        Trailer(c.tanks, c.overload);
        Lines(c.lines);
        EXPECT_EQ(Load(false, c.reduce), c.expected);
        // A trial loading may leave no lists at all, and then this loop has nothing to visit; both
        // absent lists and empty ones pass.
        for (const CProductsInTank* tank : m_state.current)
            EXPECT_EQ(tank->GetSize(), 0);
    }
}

TEST_F(TankLoadingTest, TrailerNotInBulkTakesAnything)
{
    Trailer({{100}});
    // Has to follow Trailer(), which marks the trailer as in bulk. As a bulk trailer it would
    // refuse this load twice over: three lines for one compartment, and 18,000 for a capacity of
    // 100.
    m_trailer.inBulk = 0;
    Lines({{5000}, {6000}, {7000}});
    EXPECT_EQ(Load(true), TANKS_FIT);
    EXPECT_EQ(TankVolumes(), (std::vector<float>{0}));
}

TEST_F(TankLoadingTest, TheLastLineOfAGroupWaitsForItsDedicatedCompartment)
{
    struct Case
    {
        std::vector<TankLineSpec> lines;
        std::vector<float> volumes;
    };
    const Case cases[] = {
        // Alone, the group's line passes the open compartment over.
        {{{500, {}, {}, 2}}, {0, 500}},
        // The first of two takes the open compartment; the last one the dedicated one.
        {{{500, {}, {}, 2}, {400, {}, {}, 2}}, {500, 400}},
        // A line of another group never enters the dedicated compartment.
        {{{500, {}, {}, 1}, {400, {}, {}, 1}}, {}},
    };
    for (const Case& c : cases) {
        Trailer({{1000}, {2000}});
        // Each compartment names its group, and each group names the load group it is reserved
        // for, -1 meaning open. Here compartment 0 is open, and compartment 1 belongs to group 1,
        // which is kept for load group 2.
        m_trailer.tanks.compartmentGroups.Add(0);
        m_trailer.tanks.compartmentGroups.Add(1);
        m_trailer.tanks.dedicatedLoadGroups.Add(-1);
        m_trailer.tanks.dedicatedLoadGroups.Add(2);
        Lines(c.lines);
        // An empty volume list in the table marks a load that must be refused. In that case both
        // lines belong to load group 1 and have just the open compartment between them, so the
        // second finds no place.
        EXPECT_EQ(Load(true), c.volumes.empty() ? TANKS_NO_FIT : TANKS_FIT);
        if (!c.volumes.empty()) {
            EXPECT_EQ(TankVolumes(), c.volumes);
        }
    }
}

TEST_F(TankLoadingTest, ACompartmentOutsideTheGroupsFailsTheLoadingOnly)
{
    Trailer({{1000}, {2000}});
    m_trailer.tanks.compartmentGroups.Add(0); // the second compartment has no group entry
    m_trailer.tanks.dedicatedLoadGroups.Add(-1);
    // The 1,500 line is too large for the first compartment, which forces the loading to look at
    // the second one, where the entry is absent. The 900 line further down fits the first and so
    // does not depend on it.
    Lines({{1500, {}, {}, 3}});
    EXPECT_EQ(Load(true), TANKS_NO_FIT);
    // The next loading runs as usual.
    Lines({{900, {}, {}, 3}});
    EXPECT_EQ(Load(true), TANKS_FIT);
}

TEST_F(TankLoadingTest, ForbiddenContentMovesToAFreeCompartment)
{
    struct Case
    {
        const char* name;
        std::vector<TankLineSpec> lines;
        int expected;
        std::vector<float> volumes;
    };
    const Case cases[] = {
        // The 900 line leaves the small compartment to the 800 line that IF 3 refuses.
        {"moved", {{900}, {800, {7}}}, TANKS_FIT, {800, 900}},
        // Content that the other compartment refuses as well cannot move.
        {"stuck", {{900, {7}}, {800, {7}}}, TANKS_NO_FIT, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Forbid({{3, 7}});
        Trailer({{1000}, {2000}});
        m_trailer.ifThenUse = 1;
        // The larger compartment holds IF 3 for good, so it refuses THEN 7. In the first case the
        // 900 line starts in the smallest compartment that holds it, the 1,000 one, which is also
        // the only place the 800 line may go; moving the 900 line to the 2,000 one frees it.
        m_state.initial[1] = {3};
        m_state.fixed[1] = 1;
        Lines(c.lines);
        EXPECT_EQ(Load(true), c.expected);
        if (c.expected != TANKS_NO_FIT) {
            EXPECT_EQ(TankVolumes(), c.volumes);
            // Exactly one line must remain, which proves that the moved line was taken out of its
            // old compartment and not merely added to the new one.
            ASSERT_EQ(m_state.current[0]->GetSize(), 1);
            EXPECT_EQ((*m_state.current[0])[0]->volume, 800);
            // The receiving compartment is fixed and keeps its state.
            EXPECT_EQ(m_state.committed[1], (TGroupState{3}));
        }
    }
}

TEST_F(TankLoadingTest, RepairGivesTheReceivingCompartmentThePendingLinesState)
{
    Forbid({{3, 7}});
    Trailer({{1000}, {2000}, {3000}});
    m_trailer.ifThenUse = 1;
    m_state.initial[0] = {3};
    m_state.fixed[0] = 1;
    // This compartment is not fixed, unlike the first: its state 3 would refuse the 800 line, but
    // can be replaced when the 1,900 line moves in.
    m_state.initial[2] = {3};
    // The 1,900 line takes the middle compartment, the only one the 800 line with THEN 7 may
    // enter: the 1,900 line moves on to the largest, whose state becomes the 800 line's.
    Lines({{1900, {}, {4}}, {800, {7}, {5}}});
    EXPECT_EQ(Load(true), TANKS_FIT);
    EXPECT_EQ(TankVolumes(), (std::vector<float>{0, 800, 1900}));
    EXPECT_EQ(m_state.committed[1], (TGroupState{5}));
    // The compartment holds the 1,900 line, whose own IF value is 4, yet its state is the 5 of the
    // 800 line that caused the move.
    EXPECT_EQ(m_state.committed[2], (TGroupState{5}));
}

TEST_F(TankLoadingTest, TheLeadCompartmentTakesTheLargestLineItCanFirst)
{
    struct Case
    {
        const char* name;
        std::vector<TankSpec> tanks;
        int fixedTank; // holds IF value fixedIf for good
        int fixedIf;
        std::vector<std::pair<int, int>> rules;
        std::vector<TankLineSpec> lines;
        int expected;
        std::vector<float> volumes;
    };
    // In the first case the 900 line gives the lead state 5, which refuses THEN 7 just as the
    // fixed state 3 of the other compartment does; with the 800 line leading, the 900 line fits
    // the 1,000 compartment. In the second the lead is fixed with 4 and refuses both lines, so 900
    // goes to the 1,000 compartment and 800 to the 3,000 one.
    const Case cases[] = {
        // The 900 line in the lead leaves the 800 line nowhere; the next attempt leads with it.
        {"largest tried, then excluded",
         {{1000}, {2000, kBigTankValue}},
         0,
         3,
         {{3, 7}, {5, 7}},
         {{900, {}, {5}}, {800, {7}}},
         TANKS_FIT,
         {900, 800}},
        // No line may enter the lead: the load is made without the preference.
        {"preference given up",
         {{1000}, {2000, kBigTankValue}, {3000}},
         1,
         4,
         {{4, 7}},
         {{900, {7}}, {800, {7}}},
         TANKS_FIT_WITHOUT_LEAD,
         {900, 0, 800}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Forbid(c.rules);
        Trailer(c.tanks);
        m_trailer.ifThenUse = 1;
        m_state.initial[static_cast<std::size_t>(c.fixedTank)] = {c.fixedIf};
        m_state.fixed[static_cast<std::size_t>(c.fixedTank)] = 1;
        Lines(c.lines);
        EXPECT_EQ(Load(true), c.expected);
        EXPECT_EQ(TankVolumes(), c.volumes);
    }
}

TEST_F(TankLoadingTest, ClearingUnfixedLoadsKeepsFixedStates)
{
    Trailer({{1000}, {2000}});
    m_trailer.ifThenUse = 1;
    m_state.committed = {{3}, {4}};
    m_state.working = m_state.initial = m_state.committed;
    // Only the second compartment is fixed, so it keeps {4} while the first loses {3}, both in the
    // committed state and in the initial one that later loadings start from.
    m_state.fixed[1] = 1;
    ClearUnfixedTankLoads(m_state);
    EXPECT_EQ(m_state.committed, (std::vector<TGroupState>{{}, {4}}));
    EXPECT_EQ(m_state.initial, (std::vector<TGroupState>{{}, {4}}));
}

TEST_F(TankLoadingTest, SaveAndRestoreBringBackLoadsAndStates)
{
    Forbid({{3, 7}});
    Trailer({{1000}, {2000}});
    m_trailer.ifThenUse = 1;
    Lines({{900, {}, {6}}});
    ASSERT_EQ(Load(true), TANKS_FIT);
    m_state.Save(true);
    Lines({{1500, {}, {8}}, {700}});
    ASSERT_EQ(Load(true), TANKS_FIT);
    // Makes sure the second loading really changed the compartments; otherwise a Restore that did
    // nothing would pass. The 1,500 line fits only the larger compartment, so the volumes cannot
    // still be 900 and 0.
    EXPECT_NE(TankVolumes(), (std::vector<float>{900, 0}));
    m_state.Restore(true);
    EXPECT_EQ(TankVolumes(), (std::vector<float>{900, 0}));
    EXPECT_EQ(m_state.committed[0], (TGroupState{6}));
}

TEST_F(TankLoadingTest, RestoreBringsBackTheStartingHoseGroups)
{
    Trailer({{1000}, {2000}});
    m_trailer.hoseCount = 2;
    // One entry per hose, each starting at -1.
    const std::vector<int> started = {-1, -1};
    // Nothing saved: the initialised groups are the start, however often they start again.
    for (int round = 0; round < 2; ++round) {
        m_state.InitUnloadedGroups(m_trailer);
        ASSERT_EQ(m_state.unloadedGroups.hoseGroups, started);
        m_state.Restore(false);
        EXPECT_EQ(m_state.unloadedGroups.hoseGroups, started) << "round " << round;
    }
    m_state.InitUnloadedGroups(m_trailer);
    m_state.Save(false);
    m_state.Restore(false);
    // The second Restore must find the saved groups still in place, so restoring may not use them
    // up.
    m_state.Restore(false);
    EXPECT_EQ(m_state.unloadedGroups.hoseGroups, started);

    // A copy restores as its source would: this one started from three hoses, nothing saved.
    m_trailer.hoseCount = 3;
    CTrailerGen fresh;
    fresh.Init(m_trailer);
    fresh.InitUnloadedGroups(m_trailer);
    // m_state still has two hose groups saved from before. The copy must replace that starting
    // point too, or the Restore below would bring back two entries instead of three.
    m_state.CopyStateFrom(fresh);
    m_state.Restore(false);
    EXPECT_EQ(m_state.unloadedGroups.hoseGroups, (std::vector<int>{-1, -1, -1}));
}

TEST_F(TankLoadingTest, AnOverloadIsChargedAndTheTanksCopiedIntoTheTrip)
{
    ResetResources();
    UserParameters().CostForOverload = 2;
    RebuildPlanningProblem();
    TEstructurasOptimizacionTrevantor workspace;
    Trailer({{3000}, {4000}}, 10);
    // Trailer() sets just the volume capacity, index 1, here 3,000 + 4,000 = 7,000. The quantity
    // capacity at index 0 is set by hand.
    m_trailer.capacity[0] = 1000;
    Lines({{7500}});
    ASSERT_EQ(Load(true), TANKS_FIT);
    ASSERT_FLOAT_EQ(m_excess, 500);

    TTripLoadTotals trip;
    trip.delivered[0] = 1200; // 200 over the quantity capacity
    // The overload is measured against the plain capacity: 7,100 lies within the 10 % allowance of
    // 7,000, but its 100 are still charged.
    trip.collected[1] = 7100; // 100 over the volume capacity
    CTruckTrips vehicle;
    vehicle.AddTrip();
    const float before = workspace.costTotals.Float(COST_EXTRA_PENALTIES);
    EXPECT_FLOAT_EQ(ChargeOverloadAndCopyTanks(workspace, m_state, m_excess, trip, &vehicle),
                    (500 + 200 + 100) * 2);
    // The charge is both returned and added to the cost totals: 800 over in total, at 2 each,
    // makes 1,600. Comparing with the earlier amount keeps the check independent of what the
    // totals started with.
    EXPECT_FLOAT_EQ(workspace.costTotals.Float(COST_EXTRA_PENALTIES) - before, 1600);
    const CSmartPtrArray<CProductsInTank>& tanks = vehicle.GetLastTrip()->productsInTanks;
    ASSERT_EQ(tanks.GetSize(), 2);
    EXPECT_FLOAT_EQ(tanks[0]->quantities[0], 3000);
    EXPECT_FLOAT_EQ(tanks[1]->quantities[0], 4000);

    // Without excess nothing is charged.
    EXPECT_EQ(ChargeOverloadAndCopyTanks(workspace, m_state, 0, trip, nullptr), 0);
    // The fixture resets parameters and model context but not the resources, so this test does
    // that itself at its start and end.
    ResetResources();
}

// A state whose loadings never recorded lines has no lists; it must act as empty compartments.
TEST_F(TankLoadingTest, AStateWithoutLinesActsAsEmptyCompartments)
{
    Trailer({{3000}, {4000}});
    Lines({{2500}});
    ASSERT_EQ(Load(false), TANKS_FIT);
    EXPECT_FALSE(m_state.HasTankLoads());

    // The trip's compartments are sized and stale content cleared, as from empty lists.
    TEstructurasOptimizacionTrevantor workspace;
    CTruckTrips vehicle;
    vehicle.AddTrip();
    CSmartPtrArray<CProductsInTank>& tripTanks = vehicle.GetLastTrip()->productsInTanks;
    tripTanks.Add(new CProductsInTank());
    tripTanks[0]->AddLine(&m_lines.front(), 900);
    tripTanks[0]->tankPosition = 0;
    ChargeOverloadAndCopyTanks(workspace, m_state, 0, {}, &vehicle);
    ASSERT_EQ(tripTanks.GetSize(), 2);
    EXPECT_EQ(tripTanks[0]->GetSize(), 0);
    // The array grows to the trailer's two compartments, but a compartment without content gets no
    // object. Code reading a trip's compartments has to expect null entries.
    EXPECT_EQ(tripTanks[1], nullptr);

    // A copy brings the source's lines, and a source without lists empties them.
    CTrailerGen recorded;
    recorded.Init(m_trailer);
    ASSERT_EQ(LoadOrderInTanks(recorded, 0, m_onBoard, {true, false}, m_excess, m_free), TANKS_FIT);
    m_state.CopyStateFrom(recorded);
    ASSERT_TRUE(m_state.HasTankLoads());
    EXPECT_EQ(TankVolumes(), (std::vector<float>{2500, 0}));
    CTrailerGen unrecorded;
    unrecorded.Init(m_trailer);
    // m_state holds 2,500 from the copy before, so a copy that skipped a source without lists
    // would leave that volume behind.
    m_state.CopyStateFrom(unrecorded);
    EXPECT_EQ(TankVolumes(), (std::vector<float>{0, 0}));
    for (const CProductsInTank* tank : m_state.current)
        EXPECT_EQ(tank->tankPosition, -1);
}

TEST_F(TankLoadingTest, PlatformCases)
{
    struct Case
    {
        const char* name;
        bool sweeper;
        int rampWeight;
        int upperHeight;
        float capacity;
        float total;
        std::vector<std::pair<int, int>> lengthsAndHeights;
        int passes;
        // 0 means the load does not fit, 1 that it fits, and 2 that the sweeper needs one more
        // pass.
        int expected;
    };
    // Lengths 400 + 500 fit the lower deck of 1,000, while 600 + 500 do not. With an upper deck,
    // one vehicle goes on each level, 600 below and 500 above, if the height allows: 150 passes
    // the limit of 200, 250 does not. The overweight sweeper has 7,000 to carry, more than two
    // loads of 3,000.
    const Case cases[] = {
        {"lower platform", false, 0, 0, 10000, 2000, {{400, 100}, {500, 100}}, 0, 1},
        {"too long", false, 0, 0, 10000, 2000, {{600, 100}, {500, 100}}, 0, 0},
        {"upper platform", false, 0, 200, 10000, 2000, {{600, 150}, {500, 150}}, 0, 1},
        {"too high for the upper", false, 0, 200, 10000, 2000, {{600, 250}, {500, 250}}, 0, 0},
        {"one more sweeper pass", true, 0, 0, 10000, 2000, {{600, 100}, {500, 100}}, 0, 2},
        {"sweeper over its weight", true, 0, 0, 3000, 7000, {{600, 100}, {500, 100}}, 0, 0},
        {"ramp takes a light vehicle", false, 1500, 0, 10000, 2000, {{600, 100}, {500, 100}}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Trailer({});
        m_trailer.inBulk = 0;
        m_trailer.sweeper = c.sweeper ? 1 : 0;
        m_trailer.capacity[0] = c.capacity;
        m_trailer.maximumRampWeight = c.rampWeight;
        m_trailer.lowerDeckLength = 1000;
        // A height of 0 stands for no upper deck. The lower deck then offers its full 1,000 and
        // not the 600 it has beneath an upper one.
        m_trailer.upperDeckMaximumHeight = c.upperHeight;
        m_trailer.upperDeckLength = 700;
        m_trailer.lowerDeckLengthWithUpper = 600;
        m_lines.clear();
        m_onBoard.Clear();
        for (const auto& [length, height] : c.lengthsAndHeights) {
            COrderLine& line = m_lines.emplace_back();
            line.volume = 1;
            // The total weight is shared equally, so each of two vehicles in the ramp case weighs
            // 1,000, below the ramp's maximum of 1,500.
            line.quantity = c.total / static_cast<float>(c.lengthsAndHeights.size());
            line.length = length;
            line.height = height;
            m_onBoard.PlaceLineInTanks(&line, false, 1, 0);
            m_onBoard.totalLength += static_cast<float>(length);
        }
        EXPECT_EQ(FitsOnPlatformLevels(m_state, c.total, m_onBoard, c.passes), c.expected);
    }
}

} // namespace
