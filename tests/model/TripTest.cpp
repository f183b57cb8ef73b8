/*
 * Checks how a trip and its stops answer queries, build display texts and colours, and adjust load
 * figures and times. A stop refers to its order by position in the program-wide list, so tests add
 * their orders first and number the stops to match. The fixture's helpers fill that list and a
 * local trip, and a scope tells the calls how many order partitions lie beyond the list. Times are
 * plain minute counts, so a shift can be followed by addition from the input stops to the expected
 * vectors.
 */
#include "model/Trip.h"

#include "CleanModelTest.h"
#include "KLV/Translate.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/Resources.h"
#include "params/StateColors.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Rejections answered from a small table; everything else may serve everything.
class FakeStopRejections : public CStopRejections
{
  public:
    // The arguments are ignored, so one answer holds for whatever order and pair is asked about
    // until the test changes the field.
    uint32_t ComputeMask(int, int) const override { return computed; }
    uint32_t GetStoredMask(int, int) const override { return stored; }
    bool IsUserRejected(int, int) const override { return user; }
    std::string GetRejectionText(uint32_t mask, int, int) const override
    {
        // A mask equal to the user reason gives the translated text; another mask is printed in
        // decimal, so 0x40 reads "mask 64".
        return mask == kUserRejectionReason ? Translate("UserRejectionThisVehicle") + "."
                                            : "mask " + std::to_string(mask);
    }

    uint32_t computed = 0;
    uint32_t stored = 0;
    bool user = false;
};

class TripTest : public CleanFleetTest
{
  protected:
    // An order of the program-wide list: its customer code index and loading minutes.
    COrder& AddOrder(int customer = 0, int loadingMinutes = 0, int kind = ORDER_DELIVERY)
    {
        COrders& orders = ModelContext().orders;
        COrder& order = *orders.AddOrder();
        // The new order is already counted, so its position is the size minus one; the first order
        // gets 0.
        order.plan.index = orders.GetSize() - 1;
        // An order starts as its own derivation; the colour test sets a different index to get the
        // derived colour.
        order.plan.derivationIndex = order.plan.index;
        order.plan.kind = kind;
        order.customer.location.codeIndex = customer;
        order.lines.header.minutesAtWarehouse = loadingMinutes;
        // Callers hold this reference while they add more orders, so the list must keep its orders
        // at fixed addresses.
        return order;
    }

    static CStopPoint& AddStop(CTrip& trip, int type, int order, int start, int end)
    {
        CStopPoint& stop = trip.AddStop();
        stop.type = type;
        // With equal types the stop does not look converted; one created as parking gets a "P "
        // prefix in its type text.
        stop.createdType = type;
        stop.order = order;
        stop.start = start;
        stop.end = end;
        return stop;
    }

    static std::vector<int> Starts(const CTrip& trip)
    {
        std::vector<int> starts;
        for (const CStopPoint& stop : trip.stops)
            starts.push_back(stop.start);
        return starts;
    }
    static std::vector<int> Ends(const CTrip& trip)
    {
        std::vector<int> ends;
        for (const CStopPoint& stop : trip.stops)
            ends.push_back(stop.end);
        return ends;
    }

    // GoogleTest builds a new fixture for each test, so a partition count raised in one test does
    // not reach the next.
    TOrderScope scope;
};

// ---- Stop types and texts ----------------------------------------------------------------------

TEST_F(TripTest, StopTypeNamesCoverOneToTwentyAndCallOthersUndefined)
{
    // 0 and 21 are the direct neighbours of the valid range 1 to 20, where an off-by-one in the
    // bounds would show.
    EXPECT_EQ(GetStopTypeName(0), Translate("Undefined"));
    EXPECT_EQ(GetStopTypeName(21), Translate("Undefined"));
    EXPECT_EQ(GetStopTypeName(-3), Translate("Undefined"));
    EXPECT_EQ(GetStopTypeName(STOP_DEPOT), Translate("Depot"));
    EXPECT_EQ(GetStopTypeName(STOP_DAY_OFF_CUSTOMER), Translate("DayOffCustomer"));

    CSmartStringArray names;
    // The old entry must go: the 21 entries are an empty slot 0 plus the 20 types, so a type
    // number indexes its own name.
    names.Add("left over");
    FillStopTypeNames(names);
    ASSERT_EQ(names.GetSize(), 21);
    EXPECT_EQ(names[0], "");
    EXPECT_EQ(names[14], Translate("PlataformaDistribucionCollection"));

    const struct
    {
        int type;
        bool pause;
        bool loadOrUnload;
    } cases[] = {{STOP_LOAD, false, true},     {STOP_UNLOAD, false, true},
                 {STOP_SLEEPING, true, false}, {STOP_DAY_OFF_CUSTOMER, true, false},
                 {STOP_PARKING, false, false}, {STOP_DELIVERY, false, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(IsPauseStopType(c.type), c.pause) << c.type;
        EXPECT_EQ(IsLoadOrUnloadStopType(c.type), c.loadOrUnload) << c.type;
    }
}

// GetFieldText rewrites a text that is already formatted. Kilometres and surface become empty for
// a sleeping stop while its start time stays, and a stop created as parking is marked in its type
// but not in its kilometres.
TEST_F(TripTest, FieldTextsOfParkingRestsAndDaysOff)
{
    COrder& order = AddOrder();
    auto window = std::make_unique<CDateWindow>();
    window->description = "Holidays";
    // release() gives up the unique_ptr's ownership; otherwise the window would be deleted here
    // while the list still points at it.
    order.customer.daysOff.Add(window.release());
    order.customer.daysOff.Add(new CDateWindow()); // no description
    CDriver driver;
    auto driverWindow = std::make_unique<CDateWindow>();
    driverWindow->description = "Leave";
    driver.daysOff.Add(driverWindow.release());

    const std::string dayOff = Translate("DayOffCustomer");
    // For the customer, window 0 has a description, 1 has none and 7 is out of range, so the last
    // two leave the plain name. A customer's description is appended after a dash, while a
    // driver's replaces the text.
    const struct
    {
        int type;
        int createdType;
        int offDayWindow;
        std::string field;
        std::string text;
        std::string expected;
    } cases[] = {
        {STOP_DELIVERY, STOP_PARKING, -1, "STOP_POINT_TYPE", "Delivery", "P Delivery"},
        {STOP_DELIVERY, STOP_PARKING, -1, "STOP_POINT_KM", "12", "12"},
        {STOP_SLEEPING, STOP_SLEEPING, -1, "STOP_POINT_KM", "12", ""},
        {STOP_SLEEPING, STOP_SLEEPING, -1, "STOP_POINT_SURFACE", "3", ""},
        {STOP_SLEEPING, STOP_SLEEPING, -1, "STOP_POINT_START", "08:00", "08:00"},
        {STOP_DAY_OFF_CUSTOMER, STOP_DAY_OFF_CUSTOMER, 0, "STOP_POINT_TYPE", dayOff,
         dayOff + "-Holidays"},
        {STOP_DAY_OFF_CUSTOMER, STOP_DAY_OFF_CUSTOMER, 1, "STOP_POINT_TYPE", dayOff, dayOff},
        {STOP_DAY_OFF_CUSTOMER, STOP_DAY_OFF_CUSTOMER, 7, "STOP_POINT_TYPE", dayOff, dayOff},
        {STOP_DAY_OFF, STOP_DAY_OFF, 0, "STOP_POINT_TYPE", Translate("DayOff"), "Leave"},
        {STOP_DAY_OFF, STOP_DAY_OFF, -1, "STOP_POINT_TYPE", Translate("DayOff"),
         Translate("DayOff")},
    };
    for (const auto& c : cases) {
        CStopPoint stop;
        stop.type = c.type;
        stop.createdType = c.createdType;
        stop.order = 0;
        stop.offDayWindow = c.offDayWindow;
        // The call changes its argument and the table is const, so each row works on a copy.
        std::string text = c.text;
        stop.GetFieldText(text, c.field, &driver, scope);
        EXPECT_EQ(text, c.expected) << c.type << " " << c.field;
    }
}

// ---- Colours -----------------------------------------------------------------------------------

TEST_F(TripTest, ColoursFollowCopiesFlagsAndRejections)
{
    TStateColors colors;
    FakeStopRejections rejections;
    ModelContext().stopRejections = &rejections;
    CResources& fleet = Resources();
    CLorry* lorry = fleet.lorries.Add(fleet.trucks.GetOrAdd("T1"), fleet.trailers.GetOrAdd("R1"));
    CDriver* driver = fleet.drivers.AddNew();
    int existed = 0;
    fleet.pairs.Add(lorry, driver, existed);
    COrder& order = AddOrder();
    // The assigned colour is what remains once no flag, copy mark or rejection applies.
    order.plan.assigned = 1;

    CStopPoint stop;
    stop.type = STOP_DELIVERY;
    stop.order = 0;
    stop.lorry = lorry;

    stop.validFlags = STOP_LATE;
    EXPECT_EQ(stop.GetColors(driver, scope, colors).first, colors.ByKey("Late"));
    stop.validFlags = 0;
    EXPECT_EQ(stop.GetColors(driver, scope, colors).first, colors.ByKey("Assigned"));
    // The copy mark wins over all three flags set below, so their precedence among themselves
    // plays no part here.
    stop.escobaCopy = 1;
    stop.validFlags = STOP_LATE | STOP_OVERLOAD | STOP_BAD_ASSIGNED;
    EXPECT_EQ(stop.GetColors(driver, scope, colors).first, colors.ByKey("ClonEscoba"));

    stop.escobaCopy = 0;
    stop.validFlags = 0;
    // A user's rejection gives the bad assignment colour although validFlags is 0, and its text
    // goes to the caller's string, not to the stop.
    rejections.user = true;
    std::string reasons;
    EXPECT_EQ(stop.GetColors(driver, scope, colors, &reasons).first, colors.ByKey("BadAssigned"));
    EXPECT_EQ(reasons, Translate("UserRejectionThisVehicle") + ".");
    EXPECT_TRUE(stop.messages.empty()) << "the shown stop is not written";

    // A sweeper with only its own stored reason is not rejected.
    rejections.user = false;
    rejections.computed = 0x40;
    rejections.stored = 4;
    lorry->trailer->sweeper = 1;
    std::string explanation;
    EXPECT_FALSE(stop.GetRejectionText(driver, scope, explanation));
    // 6 carries another bit besides the 4 that was let pass, so the sweeper is now rejected. The
    // explanation comes from the computed mask: 0x40 is 64 in decimal.
    rejections.stored = 6;
    EXPECT_TRUE(stop.GetRejectionText(driver, scope, explanation));
    EXPECT_EQ(explanation, "mask 64");
}

// Almost no decoded stop has messages, so a stop keeps none until one is written; a copy's
// messages are its own, and the stop's reasons show them.
TEST_F(TripTest, StopMessagesAreAppendedAndCopiedApart)
{
    CStopPoint stop;
    stop.type = STOP_LOAD;
    stop.messages += "";
    EXPECT_TRUE(stop.messages.empty());
    EXPECT_FALSE(stop.messages.Any()) << "an empty text needs no storage";

    stop.messages += "late";
    stop.messages += std::string("\r\n");
    // Copied before "again" is appended, so storage shared between the two stops would show in the
    // checks below.
    CStopPoint copy = stop;
    copy.messages += "again";
    EXPECT_EQ(static_cast<const std::string&>(stop.messages), "late\r\n");
    EXPECT_EQ(static_cast<const std::string&>(copy.messages), "late\r\nagain");

    std::string reasons;
    stop.GetColors(nullptr, scope, TStateColors(), &reasons);
    EXPECT_EQ(reasons, "late\r\n");
    // Assigning a fresh stop must drop the old text, not leave it standing because the source has
    // none.
    copy = CStopPoint();
    EXPECT_TRUE(copy.messages.empty());
}

// The second colour of GetColors comes from the order. Its own colour is used when set; with -1, a
// derivation index other than its own 0, or a real-time state of 2 or 3, gives a fixed colour, and
// otherwise there is none. A load stop gets none even though its order has a colour.
TEST_F(TripTest, OrderColourOfDeliveriesAndCollectionsOnly)
{
    TStateColors colors;
    COrder& order = AddOrder();
    CStopPoint stop;
    stop.order = 0;
    const struct
    {
        int type;
        int colour;
        int derivationIndex;
        int realTimeState;
        int32_t expected;
    } cases[] = {
        {STOP_DELIVERY, 0x123456, 0, 0, 0x123456}, {STOP_COLLECTION, -1, 5, 0, 0x80C0FF},
        {STOP_DELIVERY, -1, 0, 2, 0xFFFFCC},       {STOP_DELIVERY, -1, 0, 3, 0x99FF33},
        {STOP_DELIVERY, -1, 0, 0, kNoColor},       {STOP_LOAD, 0x123456, 0, 0, kNoColor},
    };
    // One order and one stop serve all rows, so each row sets the type and all three plan fields,
    // and nothing carries over.
    for (const auto& c : cases) {
        stop.type = c.type;
        order.plan.colour = c.colour;
        order.plan.derivationIndex = c.derivationIndex;
        order.plan.realTimeState = c.realTimeState;
        EXPECT_EQ(stop.GetColors(nullptr, scope, colors).second, c.expected) << c.type;
    }
}

// ---- Queries -----------------------------------------------------------------------------------

TEST_F(TripTest, StopsAroundAnOrder)
{
    for (int i = 0; i < 3; ++i)
        AddOrder();
    CTrip trip;
    AddStop(trip, STOP_DEPOT, -1, 0, 0);
    AddStop(trip, STOP_LOAD, -1, 10, 20);
    AddStop(trip, STOP_DELIVERY, 0, 30, 40);
    AddStop(trip, STOP_SLEEPING, -1, 50, 60);
    AddStop(trip, STOP_PLATFORM_DELIVERY, 1, 70, 80);
    AddStop(trip, STOP_DELIVERY, 2, 90, 100);

    EXPECT_EQ(trip.FindStopBeforeOrder(0), nullptr); // served by the first order stop
    EXPECT_EQ(trip.FindStopBeforeOrder(2)->order, 1);
    EXPECT_EQ(trip.FindStopBeforeOrder(9), nullptr);
    EXPECT_EQ(trip.GetFirstOrder(), 0);
    // Both types occur; the sleeping stop at 3 is returned rather than the load at 1 because it
    // comes later.
    EXPECT_EQ(trip.FindLastStopOfTypes(STOP_LOAD, STOP_SLEEPING), 3);

    int position = 3;
    // The position is left one past the stop found: from 3 the search finds stop 4 and leaves 5,
    // so a repeated call moves on.
    EXPECT_EQ(trip.NextOrderStop(position)->order, 1);
    EXPECT_EQ(position, 5);
    position = 3;
    // Going back, the position is left one before the stop found: order 0 is at 2, so 1 remains.
    EXPECT_EQ(trip.PreviousOrderStop(position)->order, 0);
    EXPECT_EQ(position, 1);
    position = 0;
    EXPECT_EQ(trip.NextWorkStop(position)->type, STOP_LOAD);

    // Minute 35 lies within the first delivery's 30 to 40, and 95 within the last one's 90 to 100.
    EXPECT_EQ(trip.FindOrderAt(35, 60), 0);
    EXPECT_EQ(trip.FindOrderAt(45, 60), -1); // the delivery ended at 40
    EXPECT_EQ(trip.FindOrderAt(95, 200), 2);

    std::vector<int> orders;
    EXPECT_TRUE(trip.GetTripOrders(orders));
    EXPECT_EQ(orders, (std::vector<int>{0, 1, 2}));
    trip.stops[4].order = 3; // beyond the orders, with no partitions
    EXPECT_FALSE(trip.GetTripOrders(orders));
    // With one partition, index 3 stands for an order past the three of the list and is accepted.
    scope.partitionCount = 1;
    EXPECT_TRUE(trip.GetTripOrders(orders, scope));
}

TEST_F(TripTest, AssignmentStateCountsAssignedOrdersAndDrivers)
{
    COrder& withDriver = AddOrder();
    withDriver.plan.assigned = 1;
    withDriver.EditText(ASSIGNED_DRIVER) = "D1";
    COrder& withoutDriver = AddOrder();
    withoutDriver.plan.assigned = 1;
    CTrip trip;
    EXPECT_EQ(trip.GetAssignmentState(), 0);
    AddStop(trip, STOP_DELIVERY, 0, 0, 0);
    AddStop(trip, STOP_DELIVERY, 1, 0, 0);
    // Both orders are assigned but one names a driver, so the two parts of the code are worked out
    // independently.
    EXPECT_EQ(trip.GetAssignmentState(), ASSIGNMENT_ALL_ASSIGNED | ASSIGNMENT_SOME_DRIVERS);
    withoutDriver.plan.assigned = 0;
    withDriver.EditText(ASSIGNED_DRIVER).clear();
    EXPECT_EQ(trip.GetAssignmentState(), ASSIGNMENT_SOME_ASSIGNED | ASSIGNMENT_NO_DRIVER);
}

TEST_F(TripTest, TripInfoRefusesReferencesBeyondThePartitions)
{
    AddOrder();
    CTrip trip;
    AddStop(trip, STOP_LOAD, -1, 5, 10);
    AddStop(trip, STOP_DELIVERY, 0, 20, 30);
    AddStop(trip, STOP_UNLOAD, -1, 40, 50);
    AddStop(trip, STOP_DELIVERY, 1, 60, 70);
    COrdersTripInfo info;
    EXPECT_FALSE(trip.GetTripInfo(info, scope));
    EXPECT_EQ(info.rows.size(), 1u); // the rows before the bad reference stay
    scope.partitionCount = 1;
    // The same info is filled again and ends with two rows, not three: the earlier row is
    // replaced, not added to.
    EXPECT_TRUE(trip.GetTripInfo(info, scope));
    EXPECT_EQ(info.loadStart, 5);
    EXPECT_EQ(info.unloadEnd, 50);
    ASSERT_EQ(info.rows.size(), 2u);
    // The row holds the index within the additional orders: 1 less the one order of the list.
    EXPECT_EQ(info.rows[1].orderIndex, 0); // the first additional order
}

// ---- Load figures ------------------------------------------------------------------------------

TEST_F(TripTest, LoadPercentagesWithoutCapacityOrKilometres)
{
    AddOrder();
    AddOrder(0, 0, ORDER_DELIVERY_LOOSE);
    CTrip trip;
    AddStop(trip, STOP_LOAD, -1, 0, 0);
    AddStop(trip, STOP_DELIVERY, 0, 0, 0);
    AddStop(trip, STOP_DELIVERY, 1, 0, 0);
    // References are taken once the last stop is added, so a growing stop list cannot leave them
    // behind.
    CStopPoint& load = trip.stops[0];
    CStopPoint& first = trip.stops[1];
    CStopPoint& loose = trip.stops[2];
    first.quantity = 3;
    first.volume = 2;
    loose.quantity = 100;
    trip.productsInTanks.Add(nullptr);
    trip.productsInTanks.Add(new CProductsInTank());

    // Quantity 3 against a capacity of 1 gives 300 %, and volume 2 against the limit of 4 gives 50
    // %. The loose 100 is left out of the load's quantity, yet its stop receives the same 300 %.
    trip.CalculateLoadPercentages(0, STOP_DELIVERY, STOP_DELIVERY, 4, scope);
    EXPECT_FLOAT_EQ(load.fillingPercent1, 300); // capacity 0 counts as 1
    EXPECT_FLOAT_EQ(load.fillingPercent2, 50);
    EXPECT_FLOAT_EQ(load.quantity, 3);
    EXPECT_EQ(load.emptyTanks, 1);
    EXPECT_EQ(load.emptyKmRatio, 0); // 0 km: no division by zero
    EXPECT_FLOAT_EQ(loose.fillingPercent1, 300);

    first.km = 40;
    load.km = 0;
    // This field is input as well as output: the 10 put in is set against the trip's 40 km and
    // replaced by 25. With capacity 10, the quantity of 3 then fills 30 %.
    load.emptyKmRatio = 10;
    trip.CalculateLoadPercentages(10, STOP_DELIVERY, STOP_DELIVERY, 4, scope);
    EXPECT_FLOAT_EQ(load.emptyKmRatio, 25);
    EXPECT_FLOAT_EQ(load.fillingPercent1, 30);
}

// B's 11 loading minutes move the end of the load from 110 to 121, while A's 7 are not added,
// wherever A stands. The deliveries ahead of B start 11 later, so 200 becomes 211, and B keeps its
// start of 300 or 400.
TEST_F(TripTest, LoadTimesCountOnlyOrdersAfterTheFirst)
{
    AddOrder(0, 7);  // A
    AddOrder(1, 11); // B
    const struct
    {
        std::vector<int> orders;
        std::vector<int> expectedStarts;
    } cases[] = {
        // A, A, B: B's 11 minutes, given back once B has loaded.
        {{0, 0, 1}, {100, 211, 311, 400}},
        // A, B, A: every stop of A is left out.
        {{0, 1, 0}, {100, 211, 300, 400}},
    };
    for (const auto& c : cases) {
        CTrip trip;
        AddStop(trip, STOP_LOAD, -1, 100, 110);
        int start = 200;
        for (int order : c.orders) {
            AddStop(trip, STOP_DELIVERY, order, start, start + 10);
            // Gaps of 100 between starts keep an 11-minute shift from reaching the next stop.
            start += 100;
        }
        trip.AdjustLoadTimes(kUnsetTime, -1, scope);
        EXPECT_EQ(trip.stops[0].end, 121);
        EXPECT_EQ(Starts(trip), c.expectedStarts);
        trip.AdjustLoadTimes(kUnsetTime, -1, scope);
        EXPECT_EQ(Starts(trip), c.expectedStarts); // a second call changes nothing
    }
}

// With 80 as the earliest start, the depot at 100 can move 20 earlier, and the load moves with it
// to 90. Adding the 30 loading minutes ends the load at 130 instead of 120, so the first delivery
// is 10 late, at 210, and the second order's stop is not moved.
TEST_F(TripTest, LoadTimesUseTheSlackBeforeTheFirstStop)
{
    AddOrder(0, 0);
    AddOrder(1, 30);
    CTrip trip;
    AddStop(trip, STOP_DEPOT, -1, 100, 100);
    AddStop(trip, STOP_LOAD, -1, 110, 120);
    AddStop(trip, STOP_DELIVERY, 0, 200, 210);
    AddStop(trip, STOP_DELIVERY, 1, 300, 310);
    trip.AdjustLoadTimes(80, -1, scope); // 20 minutes of slack out of 30
    EXPECT_EQ(Starts(trip), (std::vector<int>{80, 90, 210, 300}));
    EXPECT_EQ(Ends(trip), (std::vector<int>{80, 130, 220, 310}));
}

// Neighbouring stops at one customer become one visit: 100 to 110 and 120 to 130 both turn into
// 100 to 130. With the loose order between them, it joins the first stop as 100 to 125, but the
// third stop keeps 140 to 150 although the customer is the same.
TEST_F(TripTest, VisitMergeKeepsLooseOrdersOutOfTheRun)
{
    UserParameters().QuantitiesControl = 1;
    AddOrder(4);                            // 0: customer 4
    AddOrder(4, 0, ORDER_COLLECTION_LOOSE); // 1: customer 4, loose
    AddOrder(4);                            // 2: customer 4
    {
        CTrip trip;
        AddStop(trip, STOP_DELIVERY, 0, 100, 110);
        AddStop(trip, STOP_DELIVERY, 2, 120, 130);
        trip.AdjustLoadTimes(kUnsetTime, -1, scope);
        EXPECT_EQ(Starts(trip), (std::vector<int>{100, 100}));
        EXPECT_EQ(Ends(trip), (std::vector<int>{130, 130}));
    }
    {
        CTrip trip;
        AddStop(trip, STOP_DELIVERY, 0, 100, 110);
        AddStop(trip, STOP_DELIVERY, 1, 120, 125);
        AddStop(trip, STOP_DELIVERY, 2, 140, 150);
        trip.AdjustLoadTimes(kUnsetTime, -1, scope);
        EXPECT_EQ(Starts(trip), (std::vector<int>{100, 100, 140}));
        EXPECT_EQ(Ends(trip), (std::vector<int>{125, 125, 150}));
    }
}

} // namespace

// Tanks are not summed by product, so B appears twice. Quantities are shown without decimals,
// 1000.4 as 1000, and a null or empty tank adds neither text nor a comma.
TEST_F(TripTest, TheProductsTextListsEveryTankInTurn)
{
    COrderLine a;
    a.productName = "A";
    COrderLine b;
    b.productName = "B";
    CTrip trip;
    EXPECT_EQ(TripProductsText(trip), "");
    trip.productsInTanks.Add(new CProductsInTank());
    trip.productsInTanks[0]->AddLine(&a, 5000);
    trip.productsInTanks[0]->AddLine(&b, 1000.4f);
    // The null still takes a position, which is why the last tank is index 3.
    trip.productsInTanks.Add(nullptr);               // a tank left empty
    trip.productsInTanks.Add(new CProductsInTank()); // emptied
    trip.productsInTanks.Add(new CProductsInTank());
    trip.productsInTanks[3]->AddLine(&b, 3000);
    EXPECT_EQ(TripProductsText(trip), "5000 A, 1000 B, 3000 B");
    // The result is also stored in the trip, where it stays until Clear empties it.
    EXPECT_EQ(trip.productsText, "5000 A, 1000 B, 3000 B");
    trip.Clear();
    EXPECT_EQ(trip.productsText, "");
}
