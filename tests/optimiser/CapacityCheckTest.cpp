/*
 * Checks whether one more order fits in a vehicle whose trip is already under way, by quantities,
 * by compartments and platforms, and by splitting the order. The fixture describes the vehicle and
 * the orders, Finish puts some of them in a gene, and Evaluate decodes it into trips. Fits then
 * asks about an order on the state left by that decoding, and an accepted order changes that
 * state. Vehicle and orders therefore come before Finish, and Evaluate before each question.
 * Parameters changed after Finish need the planning problem rebuilt. Results are read from the
 * answer, the lines on board, the vehicle's day and the gene's workspace.
 */
#include "optimiser/CapacityCheck.h"

#include "OptimiserFixture.h"
#include "model/Trailer.h"
#include "optimiser/TrevantorGen.h"
#include "optimiser/TripChecks.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The volume also serves as the line's quantity. A load group of -1 means none.
struct LineSpec
{
    float volume;
    int loadGroup = -1;
    int length = 0;
};

// Quantity and volume are the totals in the order's header and are not summed from the lines.
// Tests about compartments set them to 1 so that only the lines decide.
struct OrderSpec
{
    float quantity;
    float volume;
    int kind = ORDER_DELIVERY;
    int grouping = -1;
    std::vector<LineSpec> lines = {};
};

} // namespace

// One pair loading at a warehouse 30 km north of the depot for customers 80 km north, with
// quantities controlled: the first order opens the trip, the next ones ask whether they fit.
class CapacityCheckTest : public ::testing::Test
{
  protected:
    // The loops over cases call this again after clearing the fixture, so it must set up
    // everything a case needs from nothing.
    void SetUp() override
    {
        row = fixture.AddPair();
        warehouseNode = fixture.distances.AddNode(0, 30);
    }

    // Reaches the trailer through the global resources, which is why const helpers can change it.
    CTrailer& Trailer() const { return *Resources().pairs[row]->GetTrailer(); }

    // The capacity check for the order on the pair's vehicle as the gene's decoding left it.
    int Fits(const COrder& order, float& free) const
    {
        // The admission and the day are both taken from these trips, so the scope describes one
        // vehicle at one moment. The gene must have been evaluated before.
        CTruckTrips& trips = Trips();
        TCheckScope scope{PlanningProblem(),
                          gene->Workspace(),
                          trips,
                          AdmissionOf(gene->Workspace(), trips),
                          gene->Day(trips),
                          row,
                          false};
        return FitsInVehicle(scope, order, free);
    }

    void Capacities(float quantity, float volume) const
    {
        // The overloaded capacity equals the plain one, so no allowance for overloading blurs the
        // limits.
        Trailer().overloadedCapacity[0] = Trailer().capacity[0] = quantity;
        Trailer().overloadedCapacity[1] = Trailer().capacity[1] = volume;
    }

    // Bulk compartments of these capacities; lead marks the lead compartment (-1 none) and
    // dedicated, when given, the load group each compartment is kept for (-1 any).
    void Compartments(const std::vector<float>& capacities, int lead = -1,
                      const std::vector<int>& dedicated = {}) const
    {
        CTrailer& trailer = Trailer();
        trailer.tanks.Clear();
        for (std::size_t i = 0; i < capacities.size(); ++i)
            trailer.tanks.AddTank(capacities[i], static_cast<int>(i) == lead ? kBigTankValue : 0);
        // Comes after all the tanks are added and before their capacities are summed below.
        trailer.tanks.Prepare(0);
        // Two parallel lists: entry i names a compartment and the load group it is kept for. With
        // {-1, 5, -1} the middle one takes group 5 only.
        for (std::size_t i = 0; i < dedicated.size(); ++i) {
            trailer.tanks.compartmentGroups.Add(static_cast<int>(i));
            trailer.tanks.dedicatedLoadGroups.Add(dedicated[i]);
        }
        trailer.inBulk = 1;
        // Overwrites the second capacity with the sum, 2,000 for two compartments of 1,000, so
        // Capacities has to be called before this.
        trailer.overloadedCapacity[1] = trailer.capacity[1] = trailer.tanks.GetCapacitySum();
        UserParameters().Tanks = 1;
        RebuildPlanningProblem();
    }

    // Returns the index by which the gene and the tests name the order. The customer lies 80 km
    // north, and the goods come from the warehouse at 30 km instead of the depot.
    int AddOrder(const OrderSpec& spec)
    {
        const int index = fixture.AddOrder(0, 80, row, spec.quantity);
        COrder& order = OrderAt(index);
        order.plan.kind = spec.kind;
        order.plan.grouping = spec.grouping;
        order.lines.header.totalVolume = spec.volume;
        order.wareHouse.Edit().location.nodeIndex = warehouseNode;
        for (const LineSpec& line : spec.lines) {
            auto* added = new COrderLine;
            added->volume = line.volume;
            // Equal to the volume, which gives density 1 and lets the tests compare quantities and
            // volumes directly.
            added->quantity = line.volume;
            added->loadGroupIndex = line.loadGroup;
            added->length = line.length;
            // Taken before the line is added, so the lines of an order get products 0, 1, 2 and
            // are all different.
            added->productIndex = order.lines.GetSize();
            order.lines.Add(added);
        }
        return index;
    }

    // Only the orders listed go into the gene. One that was added but not listed stays known to
    // the model, and a test can then ask whether it fits.
    void Finish(const std::vector<int>& orders)
    {
        fixture.Finish();
        UserParameters().LoadingProblem = 2;
        UserParameters().QuantitiesControl = 1;
        RebuildPlanningProblem();
        // Made after the rebuild, so that the gene starts from the final problem and not from an
        // earlier one.
        gene = std::make_unique<CTrevantorGen>();
        fixture.SetBlock(*gene, row, orders);
    }

    // Lives in the gene's workspace, so it can be used only after Finish has made the gene.
    CTruckTrips& Trips() const { return gene->Workspace().Trips(row); }

    COptimiserFixture fixture;
    std::unique_ptr<CTrevantorGen> gene;
    int row = 0;
    int warehouseNode = -1;
};

// Against a limit of 1,000, a load of 600 + 400.4 passes and 600 + 401 does not, so the tolerance
// lies between 0.4 and 1. The same grouping passes even at 1,500. A collection of 900 passes with
// 600 on board because it is compared with the whole capacity, while 1,001 fails on its own.
TEST_F(CapacityCheckTest, TheQuantitiesOnBoardDecideWithoutCompartments)
{
    struct Case
    {
        const char* name;
        OrderSpec first; // opens the trip
        OrderSpec next;
        int expected;
    };
    // The vehicle takes 1,000 of the first quantity and 1,000 of the second.
    const Case cases[] = {
        {"the rest of the capacity fits", {600, 0}, {400, 0}, 1},
        {"half a unit over still fits", {600, 0}, {400.4f, 0}, 1},
        {"one unit over does not", {600, 0}, {401, 0}, 0},
        {"the trip's grouping always fits",
         {600, 0, ORDER_DELIVERY, 7},
         {900, 900, ORDER_DELIVERY, 7},
         1},
        {"another grouping does not", {600, 0, ORDER_DELIVERY, 7}, {900, 0, ORDER_DELIVERY, 8}, 0},
        {"the second quantity counts too", {100, 600}, {100, 401}, 0},
        {"a collection is held against the whole capacity",
         {600, 0},
         {900, 0, ORDER_COLLECTION},
         1},
        {"a collection larger than the vehicle", {600, 0}, {1001, 0, ORDER_COLLECTION}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.Clear();
        SetUp();
        Capacities(1000, 1000);
        const int first = AddOrder(c.first);
        const int next = AddOrder(c.next);
        // The second order stays out of the gene, so decoding ends with the trip open and only the
        // first order on it.
        Finish({first});
        gene->Evaluate(1);
        float free = -1;
        EXPECT_EQ(Fits(OrderAt(next), free), c.expected);
    }
}

// Two questions are put to the same state: whether the vehicle needs a new visit to the warehouse,
// and whether the order's lines find room on board.
TEST_F(CapacityCheckTest, CompartmentsAndPlatformsDecideAndARefusedLoadLeavesTheLinesAsTheyWere)
{
    struct Case
    {
        const char* name;
        std::vector<LineSpec> first;
        std::vector<LineSpec> next;
        bool platform; // else two compartments of 1,000, or the three below
        // 0 is a refusal, 1 a plain fit, 2 a fit on the upper level and 3 a fit that does without
        // the lead compartment.
        int expected;
        int expectedCode;      // of the new-trip decision
        bool keptLead = false; // 1,000, 2,000 (the lead, kept for load group 5) and 3,000
    };
    // Each line needs a compartment of its own: lines of 500 and 400 are refused with one of 1,000
    // left, although together they would go in. On the transporter, the first length of 6 fills
    // the lower platform and the next goes above. In the last case 900 and 800 take the
    // compartments of 1,000 and 3,000, and the lead stays closed to their group.
    const Case cases[] = {
        {"a line of its own compartment", {{900}}, {{800}}, false, 1, 0},
        {"more lines than compartments", {{900}}, {{500}, {400}}, false, 0, 1},
        {"too large for the compartment left", {{900}}, {{1100}}, false, 0, 1},
        // A sweeper transporter with a lower platform of 6: the two vehicles need a pass more.
        {"the upper level", {{1, -1, 6}}, {{1, -1, 5}}, true, 2, 2},
        {"only without the lead compartment", {{900, 1}}, {{800, 1}}, false, 3, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.Clear();
        SetUp();
        // Large enough that the order totals never refuse, which leaves the decision to the
        // compartments or the platform.
        Capacities(1e6f, 1e6f);
        if (c.platform) {
            Trailer().lowerDeckLength = 6;
            Trailer().sweeper = 1;
        } else if (c.keptLead) {
            Compartments({1000, 2000, 3000}, 1, {-1, 5, -1});
        } else {
            Compartments({1000, 1000});
        }
        const int first = AddOrder({1, 1, ORDER_DELIVERY, -1, c.first});
        const int next = AddOrder({1, 1, ORDER_DELIVERY, -1, c.next});
        Finish({first});
        gene->Evaluate(1);
        TCheckScope scope = gene->RuleScope(Trips(), row);
        CGeneSteps steps = gene->Steps();
        EXPECT_EQ(NeedsWarehouseVisit(scope, steps, OrderAt(next)), c.expectedCode);

        // Decoded again so that Fits starts from the first order alone, whatever the decision
        // above did to the trip.
        gene->Evaluate(1);
        // A reference, so after Fits it shows the lines as the check left them.
        const CTruckOrderLines& onBoard = Trips().loadState.onBoardLines;
        ASSERT_EQ(onBoard.GetSize(), static_cast<int>(c.first.size()));
        float free = -1;
        EXPECT_EQ(Fits(OrderAt(next), free), c.expected);
        // A refused order must leave no line behind: with two lines refused, the count stays at 1,
        // and with one line accepted it becomes 2.
        const std::size_t kept = c.first.size() + (c.expected != 0 ? c.next.size() : 0);
        EXPECT_EQ(onBoard.GetSize(), static_cast<int>(kept));
    }
}

// Orders of 900 and 800 in group 1 occupy the compartments of 1,000 and 3,000, so the lead of
// 2,000 goes empty and one rule is broken. The order of 500 in group 5 may enter the lead, and the
// broken rule is taken back.
TEST_F(CapacityCheckTest, ALoadThatGivesUpTheLeadCompartmentBreaksARuleUntilOneTakesItAgain)
{
    // The lead compartment is kept for load group 5: lines of group 1 never enter it.
    struct Case
    {
        const char* name;
        int orders;
        float expectedBreaks;
    };
    const Case cases[] = {
        {"the first load alone", 1, 0},
        {"a second order fits only without the lead", 2, 1},
        {"a third of group 5 takes the lead again", 3, 0},
    };
    // Both modes of evaluation must count the same broken rules.
    for (const int mode : {1, 0}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(mode);
            fixture.Clear();
            SetUp();
            Capacities(1e6f, 1e6f);
            Compartments({1000, 2000, 3000}, 1, {-1, 5, -1});
            const std::vector<int> all = {
                AddOrder({1, 1, ORDER_DELIVERY, -1, {{900, 1}}}),
                AddOrder({1, 1, ORDER_DELIVERY, -1, {{800, 1}}}),
                AddOrder({1, 1, ORDER_DELIVERY, -1, {{500, 5}}}),
            };
            // All three orders exist in each case, but only the first one, two or three are put in
            // the gene.
            Finish(std::vector<int>(all.begin(), all.begin() + c.orders));
            gene->Evaluate(mode);
            const float breaks = gene->Workspace().costTotals.Float(COST_BROKEN_RULES);
            if (c.orders == 1) {
                EXPECT_EQ(breaks, 0.0f);
                continue;
            }
            EXPECT_FLOAT_EQ(breaks, c.expectedBreaks);
            // Each order has a single line, so the number of lines on board equals the number of
            // orders unless a new trip was opened.
            EXPECT_EQ(Trips().loadState.onBoardLines.GetSize(), c.orders) << "one trip";
            // The flag on the day must agree with the cost: set while the rule is broken and
            // cleared once the lead is taken.
            EXPECT_EQ((gene->Day(Trips()).flags & STOP_BAD_ASSIGNED_4) != 0, c.expectedBreaks > 0);
        }
    }
}

// The first order fills the 6,000 compartment. Of 13,000, the other takes 9,800 and leaves a piece
// of 3,200, or 9,500 and 3,500 with a step of 500. Of 11,000, loading 9,500 would leave only
// 1,500, so 9,000 goes on board and the piece keeps 2,000. With two lines, 4,000 goes whole into
// the 5,000 compartment and 9,000 of the 11,000 into the last.
TEST_F(CapacityCheckTest, ASplittableOrderLeavesWhatDoesNotFitToItsPiece)
{
    // The first order fills a compartment of 6,000; the next is one of lines of density 1.
    struct Case
    {
        const char* name;
        std::vector<float> tanks;
        std::vector<float> lines;
        int rounding;
        // The order's own permission, while the next field is the user's setting. A split needs
        // both.
        bool maySplit;
        bool partitions;
        float expectedOnBoard;            // of the order; 0 when it does not fit at all
        std::vector<float> expectedPiece; // the piece's line quantities
    };
    const Case cases[] = {
        {"what the other compartment holds", {6000, 9800}, {13000}, 1, true, true, 9800, {3200}},
        {"rounded down to the step", {6000, 9800}, {13000}, 500, true, true, 9500, {3500}},
        {"the rest kept at the minimum piece",
         {6000, 9800},
         {11000},
         500,
         true,
         true,
         9000,
         {2000}},
        {"a line under 4,000 is never split", {3000, 6000}, {3900}, 1, true, true, 0, {}},
        {"whole lines first, then part of the next",
         {5000, 6000, 9000},
         {4000, 11000},
         1,
         true,
         true,
         13000,
         {2000}},
        {"an order that may not be split", {6000, 9800}, {13000}, 1, false, true, 0, {}},
        {"partitions off", {6000, 9800}, {13000}, 1, true, false, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.Clear();
        SetUp();
        Capacities(1e6f, 1e6f);
        Compartments(c.tanks);
        float total = 0;
        std::vector<LineSpec> lines;
        for (const float volume : c.lines) {
            lines.push_back({volume});
            total += volume;
        }
        const int first = AddOrder({6000, 6000, ORDER_DELIVERY, -1, {{6000}}});
        // The totals are the real sums here, unlike in the tests above, because the totals of the
        // piece are compared with them.
        const int next = AddOrder({total, total, ORDER_DELIVERY, -1, lines});
        OrderAt(next).lines.header.maySplit = c.maySplit ? 1 : 0;
        Finish({first});
        // Set after Finish, which writes parameters of its own, and followed by a rebuild so that
        // the evaluation sees them.
        UserParameters().Particiones = c.partitions ? 1 : 0;
        UserParameters().RedondeoReducir = c.rounding;
        RebuildPlanningProblem();
        gene->Evaluate(1);

        float free = -1;
        const int fits = Fits(OrderAt(next), free);
        EXPECT_EQ(fits != 0, c.expectedOnBoard > 0);
        const CTruckOrderLines& onBoard = Trips().loadState.onBoardLines;
        // In the first case 6,000 + 9,800 = 15,800. When the order is refused, the 6,000 of the
        // first order must be all that is left.
        EXPECT_FLOAT_EQ(onBoard.totalVolume, 6000 + c.expectedOnBoard);
        const TVehicleDay& day = gene->Day(Trips());
        EXPECT_EQ(day.splitOrder, c.expectedOnBoard > 0 ? next : -1);
        if (c.expectedOnBoard > 0) {
            EXPECT_FLOAT_EQ(day.splitAmounts[0], c.expectedOnBoard);
        }

        // The workspace holds the piece under the index of the order it came from, and gives null
        // when nothing was split.
        const COrder* piece = gene->Workspace().Get(next);
        ASSERT_EQ(piece != nullptr, !c.expectedPiece.empty());
        if (!piece)
            continue;
        std::vector<float> quantities;
        for (const COrderLine* line : piece->lines)
            quantities.push_back(line->quantity);
        EXPECT_EQ(quantities, c.expectedPiece);
        EXPECT_FLOAT_EQ(piece->lines.header.totalQuantity, total - c.expectedOnBoard);
        EXPECT_FLOAT_EQ(piece->lines.header.totalVolume, total - c.expectedOnBoard);
        EXPECT_EQ(piece->plan.index, next);
        // The piece shares the order's index, so the partition number is what tells them apart.
        EXPECT_EQ(piece->plan.partitionNumber, 2);
        EXPECT_EQ(OrderAt(next).lines.GetSize(), static_cast<int>(c.lines.size()))
            << "the order itself is left whole";
    }
}

// Here the gene contains the split order and also its piece, so the whole 13,000 has to be served
// in two trips.
TEST_F(CapacityCheckTest, ThePieceIsServedWhereTheGeneNamesItAndTheSplitOrderServesItsPart)
{
    Capacities(1e6f, 1e6f);
    Compartments({6000, 9800});
    const int first = AddOrder({6000, 6000, ORDER_DELIVERY, -1, {{6000}}});
    const int split = AddOrder({13000, 13000, ORDER_DELIVERY, -1, {{13000}}});
    OrderAt(split).lines.header.maySplit = 1;
    // A gene names a piece by the order's index plus the number of orders: 2 + 1 = 3 here. It must
    // be computed after the last order is added, as the size would change.
    const int pieceSlot = ModelContext().orders.GetSize() + split;
    Finish({first, split, pieceSlot});
    UserParameters().Particiones = 1;
    RebuildPlanningProblem();
    for (const int mode : {1, 0}) {
        SCOPED_TRACE(mode);
        gene->Evaluate(mode);
        // 6,000 + 13,000: the part of 9,800 and the piece of 3,200 add up to the order once, with
        // nothing counted twice or lost.
        EXPECT_FLOAT_EQ(gene->Workspace().costTotals.Float(COST_QUANTITY1), 19000);
        EXPECT_FLOAT_EQ(Trips().loadState.onBoardLines.totalVolume, 3200)
            << "the piece opened a trip of its own";
        // The stops of the trips are examined only after the evaluation with mode 0.
        if (mode != 0)
            continue;
        std::vector<float> served;
        for (int t = 0; t < Trips().GetTripCount(); ++t)
            for (const CStopPoint& stop : Trips().GetTrip(t)->stops)
                if (stop.order == split && stop.quantity > 0)
                    served.push_back(stop.quantity);
        // Both deliveries carry the index of the split order. The part comes first, on the trip
        // shared with the first order, and the piece follows on the next trip.
        EXPECT_EQ(served, (std::vector<float>{9800, 3200}));
    }
}
