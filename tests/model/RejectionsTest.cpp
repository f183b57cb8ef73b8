// Which pair may serve which order: the mask of a pair, the cache and its texts, the planner's
// own rejections with their file, and the passes with their dialog, mail and related orders.

#include "model/Rejections.h"

#include "../KLV/TraceCapture.h"
#include "CleanModelTest.h"
#include "KLV/Translate.h"
#include "KLV/Utils.h"
#include "TempFolder.h"
#include "model/ModelContext.h"
#include "model/Resources.h"
#include "params/ParameterFiles.h"
#include "params/Parameters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using trv::test::TempFolder;

// Degrees of arc for one kilometre on a sphere of radius 6378 km, about 0.00898, so 50 km along a
// meridian is about 0.449 degrees.
constexpr double kDegreesPerKm = 180.0 / (3.14159265358979323846 * 6378.0);

// The default point is the same for every place, so orders and trucks made by the helpers are
// located and lie at distance zero until a case moves one.
void Locate(TLocationData& place, double longitude = -3.7, double latitude = 40.4)
{
    place.coordinates.longitude = longitude;
    place.coordinates.latitude = latitude;
}

// Stands in for the dialog that lists orders no pair can serve. It keeps the arguments of each
// call, the two vectors growing together, and answers with cancel, which a test sets beforehand to
// see how the pass reacts.
class RecordingDialog : public CNonPossibleDialog
{
  public:
    bool Show(const std::vector<int>& orders, bool singleOrder) override
    {
        shown.push_back(orders);
        single.push_back(singleOrder);
        return cancel;
    }
    std::vector<std::vector<int>> shown;
    std::vector<bool> single;
    bool cancel = false;
};

// Reason texts read as their keys: the program folder of this object has no dictionary.
class KeysAsTexts
{
  public:
    // The folder member is built before this body runs, so the dictionary is reset with the folder
    // already in place.
    KeysAsTexts() { trv::ResetDictionary(); }
    ~KeysAsTexts() { trv::ResetDictionary(); }

  private:
    trv::test::ProgramFolder m_withoutDictionary{"trv_keys"};
};

// Gives each test an empty plan, an empty fleet and no parameter file, and puts the global file
// path back afterwards. The helpers are public because the mask cases reach them through a
// RejectionsTest reference, which a derived test class may not do with protected members.
class RejectionsTest : public CleanModelTest
{
  protected:
    void SetUp() override
    {
        CleanModelTest::SetUp();
        ResetResources();
        // The path is a global that outlives the test, so it is saved before being cleared;
        // otherwise later tests would run without their parameter file.
        savedParamsFile = ParamsFilePath;
        ParamsFilePath.clear();
    }
    void TearDown() override
    {
        ParamsFilePath = savedParamsFile;
        ResetResources();
        CleanModelTest::TearDown();
    }

  public:
    // The mask cases build their plan through these.
    CRejections& Rejections() { return ModelContext().rejectionModel; }

    // Adds a located order at the end of the plan. Its requirement list is sized from the
    // definitions present at this moment, so a test that needs requirements must add the
    // definitions before its orders.
    COrder& AddOrder(const std::string& code, float quantity = 10)
    {
        COrders& orders = ModelContext().orders;
        COrder& order = *orders.AddOrder();
        // The order's own index must equal its place in the list: the first order gets 1 - 1 = 0.
        order.plan.index = orders.GetSize() - 1;
        order.EditText(ORDER_CODE) = code;
        order.lines.header.totalQuantity = quantity;
        order.requirements.Init(ModelContext().requirementDefinitions.GetSize());
        Locate(order.customer.location);
        return order;
    }

    // A located pair on its own truck and trailer; driverCode empty for none.
    CLorryDriver& AddPair(const std::string& name, const std::string& driverCode = "",
                          float capacity = 1000)
    {
        // Builds the whole chain of truck, trailer, lorry, optional driver and pair. The trailer's
        // code is the name with an R in front, which is the lorry code the user rejection records
        // show.
        CResources& fleet = Resources();
        CTruck* truck = fleet.trucks.GetOrAdd(name);
        Locate(truck->base);
        Locate(truck->endBase);
        CTrailer* trailer = fleet.trailers.GetOrAdd("R" + name);
        trailer->code = "R" + name;
        CDriver* driver = nullptr;
        if (!driverCode.empty()) {
            driver = fleet.drivers.AddNew();
            driver->code = driverCode;
        }
        int existed = 0;
        CLorryDriver& pair = *fleet.pairs.Add(fleet.lorries.Add(truck, trailer), driver, existed);
        // Every entry of both capacity arrays gets the same limit, so weight and volume are
        // bounded alike and a case decides which one is exceeded only through the order's totals.
        for (float& value : trailer->overloadedCapacity)
            value = capacity;
        for (float& value : trailer->capacity)
            value = capacity;
        return pair;
    }

    // Sizes the tables from the plan and fleet as they stand, so it comes after the orders and
    // pairs are added. Tests read masks, bits and accepting rows straight after it, without a pass
    // of their own. A report of true lets this first pass show its dialog.
    void Init(bool report = false)
    {
        Rejections().InitRejections(ModelContext().orders.GetSize(), Resources().pairs.GetSize(),
                                    ModelContext().wareHouses.GetSize(), true, report, false);
    }

    std::string savedParamsFile;
};

// ---- The mask of a pair ---------------------------------------------------------------------

struct MaskCase
{
    const char* name;
    // Builds the order (index 0) and the pairs, sets the parameters; gives the row asked.
    std::function<int(RejectionsTest&)> build;
    // When false, what depends on the lorry's current state is not held against the pair: a
    // missing allowed driver or a deactivated pair no longer rejects.
    bool withLorryState;
    // When false, REJECT_ORDER_NOT_LOCATED is left out of the answer.
    bool keepNotLocated;
    // Compared for equality, so an additional, unexpected reason fails the case as well as a
    // missing one.
    uint32_t expected;
};

TEST_F(RejectionsTest, MaskOfAPair)
{
    // Most cases come in twos that differ in one input, so that the pair of results shows which
    // input decides. Each builder sets only what its rule reads and leaves the rest to the
    // helpers' defaults.
    const MaskCase cases[] = {
        {"TowedTrailerNeverRejects",
         [](RejectionsTest& t) {
             // A deactivated order is normally a reason by itself; the towed class of the trailer
             // takes even that one away.
             t.AddOrder("A").plan.deactivated = 1;
             t.AddPair("T").GetTrailer()->towedClass = 1;
             return 0;
         },
         true, true, 0},
        {"QuantityEqualToCapacityFits",
         [](RejectionsTest& t) {
             // Only a quantity above the capacity is refused: 1000 against 1000 fits, and the next
             // case's 1000.5, which a float holds exactly, does not.
             UserParameters().QuantitiesControl = 1;
             t.AddOrder("A", 1000);
             t.AddPair("T", "D", 1000);
             return 0;
         },
         true, true, 0},
        {"QuantityAboveCapacity",
         [](RejectionsTest& t) {
             UserParameters().QuantitiesControl = 1;
             t.AddOrder("A", 1000.5f);
             t.AddPair("T", "D", 1000);
             return 0;
         },
         true, true, REJECT_NO_FIT},
        {"HitchTestsWeightOnly",
         [](RejectionsTest& t) {
             // The volume of 5000 is far above the limit of 1000, but with a trailer hitch on the
             // truck only the weight of 10 is compared.
             UserParameters().QuantitiesControl = 1;
             t.AddOrder("A", 10).lines.header.totalVolume = 5000;
             t.AddPair("T", "D", 1000).GetTruck()->trailerHitch = 1;
             return 0;
         },
         true, true, 0},
        {"HitchStillTestsWeight",
         [](RejectionsTest& t) {
             // The counterpart of the case above: the weight itself is 5000 against 1000, and the
             // hitch does not excuse it.
             UserParameters().QuantitiesControl = 1;
             t.AddOrder("A", 5000);
             t.AddPair("T", "D", 1000).GetTruck()->trailerHitch = 1;
             return 0;
         },
         true, true, REJECT_NO_FIT},
        {"OneBulkLineMayOverloadVolume",
         [](RejectionsTest& t) {
             // All three settings are on together with a bulk trailer. The single line of 1500
             // exceeds the volume of 1000 and is still accepted, while the weight of 10 fits
             // anyway.
             CUserParameters& parameters = UserParameters();
             parameters.QuantitiesControl = parameters.Tanks = parameters.OnlyOneProductOverload =
                 1;
             COrder& order = t.AddOrder("A", 10);
             order.lines.Add(new COrderLine);
             order.lines[0]->volume = order.lines.header.totalVolume = 1500;
             CTrailer& trailer = *t.AddPair("T", "D", 1000).GetTrailer();
             trailer.inBulk = 1;
             trailer.notInBulkCapacity1 = 1000;
             return 0;
         },
         true, true, 0},
        {"TwoBulkLinesMayNot",
         [](RejectionsTest& t) {
             // Same settings, trailer and total volume as the case before, but split as 750 + 750.
             // The number of lines alone turns the answer into a rejection.
             CUserParameters& parameters = UserParameters();
             parameters.QuantitiesControl = parameters.Tanks = parameters.OnlyOneProductOverload =
                 1;
             COrder& order = t.AddOrder("A", 10);
             order.lines.Add(new COrderLine);
             order.lines.Add(new COrderLine);
             order.lines[0]->volume = order.lines[1]->volume = 750;
             // The header total is set by hand beside the line volumes, and has to match their sum
             // for the comparison with the previous case to be fair.
             order.lines.header.totalVolume = 1500;
             CTrailer& trailer = *t.AddPair("T", "D", 1000).GetTrailer();
             trailer.inBulk = 1;
             trailer.notInBulkCapacity1 = 1000;
             return 0;
         },
         true, true, REJECT_NO_FIT},
        {"PlacedOrderKeepsItsFrozenPair",
         [](RejectionsTest& t) {
             // The assigned mark with a trip and a subtrip makes the order count as placed, so
             // freezing the pair does not reject it. No pair row is set here.
             TOrderPlanFields& plan = t.AddOrder("A").plan;
             plan.assigned = 1;
             plan.assignedTrip = 2;
             plan.assignedSubtrip = 1;
             t.AddPair("T", "D").SetFrozen(true);
             return 0;
         },
         true, true, 0},
        {"FrozenPairRejectsAnUnplacedOrder",
         [](RejectionsTest& t) {
             // Without the placement marks of the previous case the same frozen pair refuses the
             // order.
             t.AddOrder("A");
             t.AddPair("T", "D").SetFrozen(true);
             return 0;
         },
         true, true, REJECT_FROZEN_LORRY},
        {"AssignedTruckPlateAccepts",
         [](RejectionsTest& t) {
             // The order is given to row 5 but row 7 is asked. The rule goes by the truck's plate,
             // so another lorry on the same truck is accepted as well.
             COrder& order = t.AddOrder("A");
             for (int row = 0; row < 9; ++row)
                 t.AddPair(row == 5 ? "T1" : "X" + std::to_string(row), "D" + std::to_string(row));
             // Row 7 is another lorry of the truck T1.
             CResources& fleet = Resources();
             // Replaces the truck X7 that AddPair gave this lorry. It has to come after the loop,
             // since both the lorry of row 7 and the truck T1 must exist.
             fleet.pairs[7]->lorry->truck = fleet.trucks.FindByPlate("T1");
             order.plan.assignedPairRow = 5;
             order.EditText(ASSIGNED_TRUCK) = "T1";
             return 7;
         },
         true, true, 0},
        {"AssignedElsewhereRejects",
         [](RejectionsTest& t) {
             // Same assignment as in the case before, but row 8 keeps its own truck X8, so neither
             // the row nor the plate matches.
             COrder& order = t.AddOrder("A");
             for (int row = 0; row < 9; ++row)
                 t.AddPair(row == 5 ? "T1" : "X" + std::to_string(row), "D" + std::to_string(row));
             order.plan.assignedPairRow = 5;
             order.EditText(ASSIGNED_TRUCK) = "T1";
             return 8;
         },
         true, true, REJECT_ASSIGNED_OTHER},
        {"AllowedDriverWithLorryState",
         [](RejectionsTest& t) {
             // The pair has no driver, so it cannot match the one allowed code D1, and the lack of
             // a driver is itself a rejection when the lorry state counts.
             t.AddOrder("A").permissionLists[PERMISSION_ALLOWED_DRIVERS].Add("D1");
             t.AddPair("T");
             return 0;
         },
         true, true, REJECT_ALLOWED_DRIVER},
        {"AllowedDriverWithoutLorryState",
         [](RejectionsTest& t) {
             // The same plan asked without the lorry state: the driver list is not applied and
             // nothing remains.
             t.AddOrder("A").permissionLists[PERMISSION_ALLOWED_DRIVERS].Add("D1");
             t.AddPair("T");
             return 0;
         },
         false, true, 0},
        {"CountryCardRejectsAnotherDeliveryCountry",
         [](RejectionsTest& t) {
             // The card covers country 34 and is not international. The warehouse is in 34, so it
             // is the delivery in 351 that causes the rejection.
             UserParameters().TransportCard = 1;
             COrder& order = t.AddOrder("A");
             order.wareHouse.Edit().location.country = 34;
             order.customer.location.country = 351;
             CLorryDriver& pair = t.AddPair("T", "D");
             pair.internationalCard = 0;
             pair.cardLocation.country = 34;
             return 0;
         },
         true, true, REJECT_TRANSPORT_CARD},
        {"CountryCardAcceptsAnUnknownDeliveryCountry",
         [](RejectionsTest& t) {
             UserParameters().TransportCard = 1;
             COrder& order = t.AddOrder("A");
             order.wareHouse.Edit().location.country = 34;
             // A country of -1 stands for unknown and is not held against the card, although it
             // differs from 34.
             order.customer.location.country = -1;
             CLorryDriver& pair = t.AddPair("T", "D");
             pair.internationalCard = 0;
             pair.cardLocation.country = 34;
             return 0;
         },
         true, true, 0},
        {"LocalCardRejectsAtItsRadius",
         [](RejectionsTest& t) {
             UserParameters().TransportCard = 1;
             // The first latitude the distance function puts at 50 km.
             double latitude = 50.0 * kDegreesPerKm;
             // Rounding can leave the starting latitude a hair below 50 km, so it is moved up one
             // representable double at a time. The case then sits on the border itself, which
             // shows that a distance equal to the radius already rejects.
             while (GreatCircleDistanceKm({0, 0}, {0, latitude}) < 50.0)
                 latitude = std::nextafter(latitude, 1.0);
             Locate(t.AddOrder("A").customer.location, 0, latitude);
             CLorryDriver& pair = t.AddPair("T", "D");
             pair.transportCardType = 2;
             pair.localCardRadius = 50;
             // The card's place and the truck's warehouse are the same point, so only the distance
             // to the customer can exceed the radius.
             Locate(pair.cardLocation, 0, 0);
             Locate(pair.GetTruck()->warehouse, 0, 0);
             return 0;
         },
         true, true, REJECT_TRANSPORT_CARD},
        {"LocalCardAcceptsInsideItsRadius",
         [](RejectionsTest& t) {
             UserParameters().TransportCard = 1;
             // The partner of the border case: at 49.9 km, just inside the radius of 50, the same
             // card accepts.
             Locate(t.AddOrder("A").customer.location, 0, 49.9 * kDegreesPerKm);
             CLorryDriver& pair = t.AddPair("T", "D");
             pair.transportCardType = 2;
             pair.localCardRadius = 50;
             Locate(pair.cardLocation, 0, 0);
             Locate(pair.GetTruck()->warehouse, 0, 0);
             return 0;
         },
         true, true, 0},
        {"LocalCardWithoutAWarehouseIndexMeasuresFromTheTruck",
         [](RejectionsTest& t) {
             UserParameters().TransportCard = 1;
             UserParameters().LoadingProblem = 3;
             COrder& order = t.AddOrder("A");
             // A tenth of a degree is about 11 km from the truck's warehouse, which the pair's
             // initial radius allows. Measured from the order's warehouse at (10, 10) the distance
             // would be more than 1500 km, so an answer of 0 shows which of the two places was
             // used.
             Locate(order.customer.location, 0, 0.1);
             // The order's own copy lies far away, but without an index nothing is chosen.
             order.wareHouse.Edit().location.nodeIndex = 0;
             order.wareHouse.Edit().location.openingHours.InsertWindow(0, 600);
             Locate(order.wareHouse.Edit().location, 10, 10);
             CLorryDriver& pair = t.AddPair("T", "D");
             pair.transportCardType = 2;
             Locate(pair.cardLocation, 0, 0);
             Locate(pair.GetTruck()->warehouse, 0, 0);
             return 0;
         },
         true, true, 0},
        {"RegionalCardRejectsAProvinceOutsideTheTable",
         [](RejectionsTest& t) {
             // Warehouse and card agree on province 28, so the rejection can only come from the
             // delivery province of -1, which has no entry to look up.
             UserParameters().TransportCard = 1;
             COrder& order = t.AddOrder("A");
             order.customer.province = -1;
             order.warehouseProvince = 28;
             CLorryDriver& pair = t.AddPair("T", "D");
             pair.transportCardType = 1;
             pair.internationalCard = 0;
             pair.cardProvince = 28;
             return 0;
         },
         true, true, REJECT_TRANSPORT_CARD},
        {"RegionalCardRejectsAPostcodeFrom51000",
         [](RejectionsTest& t) {
             // The upper end of the same check: province 51 is rejected like -1, although the
             // warehouse and the card still agree.
             UserParameters().TransportCard = 1;
             COrder& order = t.AddOrder("A");
             order.customer.province = 51;
             order.warehouseProvince = 28;
             CLorryDriver& pair = t.AddPair("T", "D");
             pair.transportCardType = 1;
             pair.cardProvince = 28;
             return 0;
         },
         true, true, REJECT_TRANSPORT_CARD},
        {"RegionalCardAcceptsItsOwnProvince",
         [](RejectionsTest& t) {
             // Delivery, warehouse and card all lie in province 28, the plain accepting case that
             // the two rejections above are measured against.
             UserParameters().TransportCard = 1;
             COrder& order = t.AddOrder("A");
             order.customer.province = order.warehouseProvince = 28;
             CLorryDriver& pair = t.AddPair("T", "D");
             pair.transportCardType = 1;
             pair.internationalCard = 0;
             pair.cardProvince = 28;
             return 0;
         },
         true, true, 0},
        {"NotLocatedOrderWithoutTheLocationBits",
         [](RejectionsTest& t) {
             // A default location carries no usable coordinates, which replaces the point AddOrder
             // gave. The reason exists but is filtered from the answer here; the next case asks
             // for it.
             t.AddOrder("A").customer.location = TLocationData();
             t.AddPair("T", "D");
             return 0;
         },
         true, false, 0},
        {"NotLocatedOrderWithTheLocationBits",
         [](RejectionsTest& t) {
             t.AddOrder("A").customer.location = TLocationData();
             t.AddPair("T", "D");
             return 0;
         },
         true, true, REJECT_ORDER_NOT_LOCATED},
    };
    for (const MaskCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Builders switch global parameters on and never off, so each case needs all three resets;
        // a TransportCard left at 1 would add reasons to the cases after it.
        ResetUserParameters();
        ResetModelContext();
        ResetResources();
        const int row = c.build(*this);
        // The mask is worked out directly from the plan and the fleet. Init is never called here,
        // so no table is involved and the result depends on the case alone.
        EXPECT_EQ(
            Rejections().ComputeRejectionMask(0, row, false, c.keepNotLocated, c.withLorryState, 0),
            c.expected);
    }
}

// ---- The cache and the texts ----------------------------------------------------------------

TEST_F(RejectionsTest, CachedMasksAreFilteredAndPairsBeyondTheCacheComputed)
{
    UserParameters().QuantitiesControl = 1;
    AddOrder("A", 5000).customer.location = TLocationData();
    AddPair("T", "D");
    Init();
    // Set after Init, because the rejection is written into tables that Init sizes, and before the
    // pass that stores it beside the other reasons.
    Rejections().SetUserRejection(0, 0, true);
    Rejections().SetRejections(false, -1, -1, false);
    // The cell carries three reasons: the planner's own, the missing location, and 5000 against
    // the default capacity of 1000.
    EXPECT_EQ(Rejections().GetRejectionMask(0, 0, false, true),
              REJECT_USER | REJECT_ORDER_NOT_LOCATED | REJECT_NO_FIT);
    // The filters work on the stored mask when it is read: true as third argument drops the user's
    // rejection and false as fourth drops the missing location, leaving only the quantity.
    EXPECT_EQ(Rejections().GetRejectionMask(0, 0, true, false), REJECT_NO_FIT);

    // A pair added after the pass is not in the cache: its mask is computed.
    CLorryDriver& added = AddPair("U", "E", 10000);
    // With a capacity of 10000 the order fits, so once the filters have removed the location
    // reason, deactivation is the only one left.
    added.SetDeactivated(true);
    EXPECT_EQ(Rejections().GetRejectionMask(0, 1, true, false), REJECT_DEACTIVATED_LORRY);
}

// A pass large enough to run on several threads writes every cell as the pair's own check gives
// it: orders past a whole block, pairs that do not fit, deactivated pairs, unplaced orders and
// user rejections.
// A plan of orders of many sizes on pairs of many capacities, some cells rejected.
class ReusedCellsTest : public RejectionsTest
{
  protected:
    // 70 orders by 12 pairs give the 840 cells that a pass computes when it can reuse nothing.
    static constexpr int kOrders = 70;
    static constexpr int kPairs = 12;
    static constexpr long long kCells = kOrders * kPairs;

    void SetUp() override
    {
        RejectionsTest::SetUp();
        UserParameters().QuantitiesControl = 1;
        // Quantities run from 0 to 220 in tens and capacities from 0 to 220 in twenties, so the
        // table mixes accepted and rejected cells, with equal values among them.
        for (int i = 0; i < kOrders; ++i)
            AddOrder("O" + std::to_string(i), static_cast<float>(10 * (i % 23)));
        for (int r = 0; r < kPairs; ++r)
            AddPair("T" + std::to_string(r), "D" + std::to_string(r), static_cast<float>(20 * r));
        Init();
    }

    // The cells a full pass computes.
    long long Pass()
    {
        // The counter runs on over all passes, so only the difference belongs to this one.
        const long long before = Rejections().GetComputedCells();
        Rejections().SetRejections(false, -1, -1, false);
        return Rejections().GetComputedCells() - before;
    }

    // Every table as a pass computing every cell leaves it.
    void ExpectCellsOfAWholePass()
    {
        // The results of the pass under test are copied out first, because Init below rebuilds the
        // tables and the orders' counts that they are compared with.
        const CBoolTable rejected = Rejections().GetAllRejections();
        const CBoolTable driver = Rejections().GetDriverRejections();
        std::vector<uint32_t> masks;
        std::vector<int> accepting;
        for (int i = 0; i < kOrders; ++i) {
            accepting.push_back(ModelContext().orders[i]->plan.acceptingRows);
            // Masks are appended order by order, so the cell of order i and pair r is found again
            // at i * 12 + r; order 5 and pair 3 sit at 63.
            for (int r = 0; r < kPairs; ++r)
                masks.push_back(Rejections().GetRejectionMask(i, r, false, true));
        }
        const bool found = Rejections().FoundRejection();
        Init(); // rebuilt tables: no reuse
        EXPECT_TRUE(Rejections().GetAllRejections() == rejected);
        EXPECT_TRUE(Rejections().GetDriverRejections() == driver);
        for (int i = 0; i < kOrders; ++i) {
            EXPECT_EQ(ModelContext().orders[i]->plan.acceptingRows, accepting[i]) << i;
            for (int r = 0; r < kPairs; ++r)
                ASSERT_EQ(Rejections().GetRejectionMask(i, r, false, true),
                          masks[static_cast<size_t>(i * kPairs + r)])
                    << i << "," << r;
        }
        EXPECT_EQ(Rejections().FoundRejection(), found);
    }
};

TEST_F(ReusedCellsTest, UnderReuseAPassComputesOnlyTheOrdersThatChanged)
{
    // The reuse lasts as long as this object lives. The pass made by SetUp came before it and so
    // left nothing to reuse.
    const CRejectionCellReuse reuse(Rejections());
    EXPECT_EQ(Pass(), kCells); // nothing kept yet
    // Nothing changed since the pass before, so no cell is computed, yet the tables must still be
    // complete.
    EXPECT_EQ(Pass(), 0);
    ExpectCellsOfAWholePass();

    // The rebuild above computed every cell again, and kept them.
    ModelContext().orders[5]->lines.header.totalQuantity = 195; // fits fewer pairs
    ModelContext().orders[9]->plan.deactivated = 1;
    // Only the rows of orders 5 and 9 are recomputed, 2 * 12 = 24 cells of 840.
    EXPECT_EQ(Pass(), 2 * kPairs);
    ExpectCellsOfAWholePass();
}

// What a planner changes, and the end of the reuse, make the next pass compute every cell.
TEST_F(ReusedCellsTest, ChangesOfTheFleetTheTablesOrTheReuseComputeEveryCell)
{
    // Each entry changes something the kept cells depend on other than an order's own data, so
    // per-order reuse would give stale masks. The last one ends and restarts the reuse while its
    // guard is still alive.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"a pair deactivated", [] { Resources().pairs[3]->SetDeactivated(true); }},
        {"a trailer's capacity",
         [] { Resources().pairs[4]->GetTrailer()->overloadedCapacity[0] = 5; }},
        {"a user rejection", [this] { Rejections().SetUserRejection(2, 7, true); }},
        {"an order's pass alone", [this] { Rejections().SetRejections(false, 4, -1, false); }},
        {"the end of the reuse",
         [this] {
             Rejections().EndCellReuse();
             Rejections().BeginCellReuse();
         }},
    };
    for (const auto& [change, make] : changes) {
        SCOPED_TRACE(change);
        // The fleet is not reset between entries, so pair 3 stays deactivated from the first one
        // on. Rebuilding the tables and then running one pass under reuse gives each entry full,
        // up-to-date cells to invalidate.
        Init();
        const CRejectionCellReuse reuse(Rejections());
        Pass();
        make();
        // All 840 cells, even when the change touched a single pair, order or cell.
        EXPECT_EQ(Pass(), kCells);
        ExpectCellsOfAWholePass();
    }
    // Outside a reuse every pass computes every cell.
    EXPECT_EQ(Pass(), kCells);
    EXPECT_EQ(Pass(), kCells);
}

TEST_F(RejectionsTest, AManyThreadPassWritesEveryCellAsItsOwnCheck)
{
    UserParameters().QuantitiesControl = 1;
    // 70100 cells, with an order count that is not a round number, so the work cannot be divided
    // evenly among blocks of orders.
    constexpr int kOrders = 701;
    constexpr int kPairs = 100;
    for (int i = 0; i < kOrders; ++i) {
        // Quantities go up to 960 and capacities only to 792, so some orders fit no pair at all
        // while others fit many.
        COrder& order = AddOrder("O" + std::to_string(i), static_cast<float>(10 * (i % 97)));
        // Orders 0, 53, 106 and so on lose their location, which rejects them on every pair.
        if (i % 53 == 0)
            order.customer.location = TLocationData();
    }
    for (int r = 0; r < kPairs; ++r) {
        CLorryDriver& pair =
            AddPair("T" + std::to_string(r), "D" + std::to_string(r), static_cast<float>(8 * r));
        if (r % 17 == 0)
            pair.SetDeactivated(true);
    }
    Init();
    // Spreads the planner's rejections over orders and pairs: order 29 is refused on pair 203 %
    // 100 = 3.
    for (int i = 0; i < kOrders; i += 29)
        Rejections().SetUserRejection(i, (i * 7) % kPairs, true);
    Rejections().SetRejections(false, -1, -1, false);

    const CBoolTable& rejected = Rejections().GetAllRejections();
    bool anyRejected = false;
    for (int i = 0; i < kOrders; ++i) {
        int accepting = 0;
        for (int r = 0; r < kPairs; ++r) {
            // The single-cell computation is the reference. It takes the same filters as the
            // cached read below, so the two must agree on every bit, user rejections included.
            const uint32_t own = Rejections().ComputeRejectionMask(i, r, false, true, true, 0);
            ASSERT_EQ(Rejections().GetRejectionMask(i, r, false, true), own) << i << "," << r;
            // The bit table is a summary of the masks: a bit is set exactly when its mask has at
            // least one reason.
            ASSERT_EQ(rejected.GetBit(i, r) != 0, own != 0) << i << "," << r;
            accepting += own == 0 ? 1 : 0;
            anyRejected = anyRejected || own != 0;
        }
        // The count is of pairs with an empty mask. Several threads writing one order's row must
        // neither lose nor double one.
        EXPECT_EQ(ModelContext().orders[i]->plan.acceptingRows, accepting) << i;
    }
    EXPECT_EQ(Rejections().FoundRejection(), anyRejected);
    // Without requirement definitions no pair weighs more than another.
    EXPECT_EQ(Rejections().GetPreferentRejection(kOrders - 1, kPairs - 1), 0);
}

TEST_F(RejectionsTest, ReasonTexts)
{
    // Has to live until the last text is built, so that every reason is read as its key.
    const KeysAsTexts keysAsTexts;
    AddOrder("A");
    for (int row = 0; row < 3; ++row)
        AddPair("T" + std::to_string(row), "D" + std::to_string(row));
    // A row of 0 or more selects the wording about that one pair, and -1 the wording about all of
    // them, as NoFitThisVehicle against NoFit shows. Each reason ends in a full stop, reasons are
    // joined by a blank, and an empty mask gives an empty text.
    struct
    {
        uint32_t mask;
        int row;
        const char* expected;
    } const cases[] = {
        {REJECT_NO_FIT | REJECT_DEACTIVATED_ORDER, 2,
         "NoFitThisVehicle. DeactivatedOrderRejection."},
        {REJECT_NO_FIT | REJECT_DEACTIVATED_ORDER, -1, "NoFit. DeactivatedOrderRejection."},
        {REJECT_USER | REJECT_FROZEN_LORRY | REJECT_DEACTIVATED_LORRY, 0,
         "UserRejectionThisVehicle. DeactivatedLorryRejection. FrozenLorryRejection."},
        {REJECT_REQUIREMENTS, 1, "RejectionOneResource."},
        {REJECT_WAREHOUSE_REJECTED | REJECT_ASSIGNED_OTHER, -1,
         "AssignedOtherResource. OrderWarehouseRejectedAllResources."},
        {0, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // The mask is handed in, and no pair here really rejects the order, so the text follows
        // the mask and not a fresh check.
        EXPECT_EQ(Rejections().GetRejectionText(c.mask, 0, c.row, false), c.expected);
    }
}

TEST_F(RejectionsTest, RequirementTextsNameWhatThePairsFail)
{
    const KeysAsTexts keysAsTexts;
    CListaCondicionantes& definitions = ModelContext().requirementDefinitions;
    // The order of creation fixes the indexes used below: Cold is 0 and Crane is 1. Both have to
    // exist before AddOrder sizes the order's list.
    for (const char* name : {"Cold", "Crane"}) {
        CCondicionante& definition = *definitions.NewElement();
        definition.name = name;
        definition.type = REQ_TYPE_BOOL;
    }
    COrder& order = AddOrder("A");
    order.requirements.SetValue(0, 1);
    order.requirements.SetValue(1, 1);
    // This pair is given no value for Crane, which does not count as failing it. Only the second
    // pair says 0 to both.
    AddPair("T0", "D0").requirements.SetValue(0, 0);
    AddPair("T1", "D1").requirements.SetValue(0, 0);
    Resources().pairs[1]->requirements.SetValue(1, 0);
    EXPECT_EQ(Rejections().ComputeRejectionMask(0, 0, false, true, true, 0), REJECT_REQUIREMENTS);
    // Pair 1 fails both requirements, and the last two names are joined by the word for "and".
    EXPECT_EQ(Rejections().GetRejectionText(REJECT_REQUIREMENTS, 0, 1, false),
              "RejectionOneResource Cold AndLow Crane.");
    // For all pairs together only what every one of them fails is named: Cold fails on both, Crane
    // on pair 1 alone.
    EXPECT_EQ(Rejections().GetRejectionText(REJECT_REQUIREMENTS, 0, -1, false),
              "RejectionResources Cold.");
    // With the last argument true the bare names come back, without introduction or full stop, and
    // even for a mask of 0.
    EXPECT_EQ(Rejections().GetRejectionText(0, 0, 0, true), "Cold");
}

TEST_F(RejectionsTest, WhyNoPairServesAnOrder)
{
    const KeysAsTexts keysAsTexts;
    // Set once ahead of the loop, which resets only the plan and the fleet and so leaves it on for
    // every case.
    UserParameters().QuantitiesControl = 1;
    CListaCondicionantes& definitions = ModelContext().requirementDefinitions;
    definitions.NewElement()->type = REQ_TYPE_BOOL;
    // The place of an accepting row matters: a 0 ahead of 0x14 and 0x4 leaves their common 0x4,
    // which reads NoFit, while a 0 after 0x4 leaves nothing in common and reads MoreOne. The kind
    // is 0 for a text about reasons, 1 for an unlinked order and -1 when there is nothing to tell.
    struct
    {
        const char* name;
        std::vector<uint32_t> masks; // per row: 0, 0x4, 0x14 or 0x8
        bool unlinked;
        int kind;
        const char* expected;
    } const cases[] = {
        {"CommonReason", {0, 0x14, 0x4}, false, 0, "NoFit."},
        {"NoCommonReason", {0x4, 0}, false, 0, "MoreOne"},
        {"UnlinkedAndRejectedByNothing", {0, 0}, true, 1, "DesvinculadoPedido"},
        {"DeactivatedOnly", {0x8, 0x8}, false, -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetModelContext();
        ResetResources();
        ModelContext().requirementDefinitions.NewElement()->type = REQ_TYPE_BOOL;
        // Deactivation belongs to the order and not to a pair, so a single 0x8 among the masks
        // switches it on for all rows.
        bool deactivated = false;
        for (const uint32_t mask : c.masks)
            deactivated = deactivated || mask == 0x8;
        COrder& order = AddOrder("A", 100);
        order.requirements.SetValue(0, 1);
        order.plan.deactivated = deactivated ? 1 : 0;
        order.plan.unlinkedMark = c.unlinked ? 1 : 0;
        for (size_t row = 0; row < c.masks.size(); ++row) {
            // Turns each wanted mask into a real pair: capacity 10 against the order's 100 gives
            // 0x4, and a requirement value of 0 gives 0x10. Both together make the 0x14 of the
            // first case.
            const bool fits = (c.masks[row] & REJECT_NO_FIT) == 0;
            CLorryDriver& pair = AddPair("T" + std::to_string(row), "D", fits ? 1000 : 10);
            pair.requirements.SetValue(0, (c.masks[row] & REJECT_REQUIREMENTS) ? 0 : 1);
        }
        // A start value that no case expects, so a call that leaves the kind unset is noticed.
        int kind = 7;
        EXPECT_EQ(Rejections().GetOrderRejectionText(0, kind), c.expected);
        EXPECT_EQ(kind, c.kind);
    }
}

// ---- User rejections and their file ---------------------------------------------------------

std::vector<std::string> ReadLines(const std::string& path)
{
    std::ifstream file(path);
    std::vector<std::string> lines;
    // A line end at the close of the file adds no empty line, so the result counts written lines.
    // A file that cannot be opened gives an empty list.
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

TEST_F(RejectionsTest, UserRejectionFileHasALinePerPair)
{
    TempFolder folder;
    for (int i = 0; i < 40; ++i)
        AddOrder("O" + std::to_string(i));
    for (int row = 0; row < 3; ++row)
        AddPair("T" + std::to_string(row), "D" + std::to_string(row));
    Init();
    // Orders 31 and 33 lie on either side of a 32-bit word border, which exercises both the
    // highest bit of one word and a low bit of the next.
    Rejections().SetUserRejection(33, 2, true);
    Rejections().SetUserRejection(31, 0, true);
    const std::string path = folder.File("plan.rej");
    ASSERT_TRUE(Rejections().ExportUserRejections(path));
    const std::vector<std::string> lines = ReadLines(path);
    // One line for each of the 40 * 3 cells, rejected or not, ordered by order and then by pair;
    // the cell (33, 2) is at 33 * 3 + 2 = 101.
    ASSERT_EQ(lines.size(), 120u);
    // The third field is the order's bit inside its 32-bit word: 33 - 32 = 1, so the value is 1 <<
    // 1 = 2. For order 31 it is the top bit, which prints as a negative signed number.
    EXPECT_EQ(lines[33 * 3 + 2], "33\t2\t2");
    EXPECT_EQ(lines[31 * 3 + 0], "31\t0\t-2147483648");
    EXPECT_EQ(lines[0], "0\t0\t0");

    // Read back into tables without them.
    Rejections().SetUserRejection(33, 2, false);
    Rejections().SetUserRejection(31, 0, false);
    ASSERT_FALSE(Rejections().IsUserRejected(33, 2));
    ASSERT_TRUE(Rejections().ImportUserRejections(path, 40, 3));
    EXPECT_TRUE(Rejections().IsUserRejected(33, 2));
    EXPECT_TRUE(Rejections().IsUserRejected(31, 0));
    EXPECT_FALSE(Rejections().IsUserRejected(33, 1));
    // Reading the file restores the list of records along with the bits.
    EXPECT_EQ(Rejections().GetUserRejectionList().GetSize(), 2);
}

TEST_F(RejectionsTest, ReadingUserRejectionFiles)
{
    TempFolder folder;
    // The third field rejects when it is not zero, whatever its value, and clears when it is zero,
    // a later line winning over an earlier one. Expected cells leave out (0, 1), which is set
    // before each read.
    struct
    {
        const char* name;
        std::string text;
        std::vector<std::pair<int, int>> rejected;
        std::size_t traced = 0; // lines refused
    } const cases[] = {
        {"WindowsLineEnds", "0\t0\t0\r\n1\t1\t2\r\n2\t0\t4 \r\n", {{1, 1}, {2, 0}}},
        {"ZeroClears", "1\t1\t2\n1\t1\t0\n", {}},
        // A wrong line costs only itself: the valid lines around it apply.
        {"LineBeyondTheCounts", "0\t0\t1\n5\t0\t1\n1\t0\t1\n", {{0, 0}, {1, 0}}, 1},
        {"NegativeIndex", "-1\t0\t1\n2\t1\t1\n", {{2, 1}}, 1},
        {"MissingField", "1\t1\t2\n1\t1\n", {{1, 1}}, 1},
        {"NotANumber", "2\t0\t1\n1\tx\n1\t0\t1x\nx\ty\tz\n\n\t\t\n1\t1\t1\n", {{2, 0}, {1, 1}}, 4},
        {"Overlong", std::string(300, '7') + "\n2\t1\t1\n", {{2, 1}}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetModelContext();
        ResetResources();
        for (int i = 0; i < 3; ++i)
            AddOrder("O" + std::to_string(i));
        AddPair("T0", "D0");
        AddPair("T1", "D1");
        Init();
        // Lies in none of the files' rejected cells, so it shows that reading adds to the
        // rejections already present instead of starting from an empty table.
        Rejections().SetUserRejection(0, 1, true); // present before every read
        // Must exist before the read, since it counts the messages written during it.
        TraceCapture trace;
        // Refused lines do not make the read fail; the result stays true and they only leave a
        // trace.
        ASSERT_TRUE(Rejections().ImportUserRejections(folder.Write("r.rej", c.text), 3, 2));
        int count = 0;
        for (int order = 0; order < 3; ++order)
            for (int row = 0; row < 2; ++row)
                count += Rejections().IsUserRejected(order, row) ? 1 : 0;
        // One more than the file's own cells, for the rejection set beforehand.
        EXPECT_EQ(count, static_cast<int>(c.rejected.size()) + 1);
        EXPECT_TRUE(Rejections().IsUserRejected(0, 1));
        for (const auto& [order, row] : c.rejected)
            EXPECT_TRUE(Rejections().IsUserRejected(order, row));
        // The list has the file's rejections only, while the bit set beforehand is still there.
        EXPECT_EQ(Rejections().GetUserRejectionList().GetSize(),
                  static_cast<int>(c.rejected.size()));
        const std::vector<std::string> messages = trace.Messages();
        // Counts only the messages that name this file and a line, so that other trace output does
        // not disturb the number.
        EXPECT_EQ(static_cast<std::size_t>(std::count_if(messages.begin(), messages.end(),
                                                         [](const std::string& message) {
                                                             return message.find("r.rej: line") !=
                                                                    std::string::npos;
                                                         })),
                  c.traced);
    }
    // Only a file that cannot be opened makes the read report failure.
    EXPECT_FALSE(Rejections().ImportUserRejections(folder.File("missing.rej"), 3, 2));
}

TEST_F(RejectionsTest, AFailedWriteIsReported)
{
    TempFolder folder;
    AddOrder("A");
    AddPair("T", "D");
    Init();
    // Makes a plain file whose name the second path then uses as if it were a folder.
    folder.Write("file", "x");
    // Three ways to fail: a folder that does not exist, a file in the place of a folder, and on
    // Linux a device that opens normally but refuses the data. The last one needs the result of
    // the writing to be checked and not just that of the opening.
    for (const std::string& path : {folder.File("missing/plan.rej"), folder.File("file/plan.rej"),
                                    std::string("/dev/full")}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(Rejections().ExportUserRejections(path));
    }
}

TEST_F(RejectionsTest, UserRejectionListFollowsTheBits)
{
    AddOrder("A");
    AddOrder("B");
    AddPair("T", "D");
    Init();
    // The same rejection twice must still give a single record.
    Rejections().SetUserRejection(1, 0, true);
    Rejections().SetUserRejection(1, 0, true);
    ASSERT_EQ(Rejections().GetUserRejectionList().GetSize(), 1);
    const TUserRejection& record = *Rejections().GetUserRejectionList()[0];
    EXPECT_EQ(record.orderCode, "B");
    // The trailer's code RT, not the truck's name T.
    EXPECT_EQ(record.lorryCode, "RT");
    EXPECT_EQ(record.driverCode, "D");
    // The direct computation sees the rejection too, as the only reason of this otherwise fitting
    // pair.
    EXPECT_EQ(Rejections().ComputeRejectionMask(1, 0, false, false, true, 0), REJECT_USER);
    // The cached mask the optimiser reads follows at once, without another pass.
    EXPECT_EQ(Rejections().GetRejectionMask(1, 0, false, false), REJECT_USER);
    EXPECT_EQ(Rejections().GetRejectionMask(1, 0, true, false), 0u);
    // Withdrawing it removes the record, the bit and the reason in the stored mask together.
    Rejections().SetUserRejection(1, 0, false);
    EXPECT_EQ(Rejections().GetUserRejectionList().GetSize(), 0);
    EXPECT_FALSE(Rejections().IsUserRejected(1, 0));
    EXPECT_EQ(Rejections().GetRejectionMask(1, 0, false, false), 0u);
}

TEST_F(RejectionsTest, UserRejectionSurvivesReimportingItsOrder)
{
    AddOrder("A");
    AddOrder("B");
    AddOrder("C");
    AddPair("T", "D");
    Init();
    Rejections().SetUserRejection(1, 0, true);
    // B is deleted and read again: it comes back at the end.
    ModelContext().orders.RemoveOrderLines(1);
    // The tables are told of the removal separately from the plan; both have to drop index 1 or
    // their rows no longer match.
    Rejections().RemoveOrder(1);
    AddOrder("B");
    // After the removal the plan is A, C, and the returning B takes index 2, so the tables get
    // their new row at that same place.
    Rejections().InsertOrder(2);
    // The fourth argument is false here, unlike in Init. The rejection has to move with its order:
    // kept by index it would now fall on C, which is at 1.
    Rejections().InitRejections(3, 1, 0, false, false, false);
    EXPECT_TRUE(Rejections().IsUserRejected(2, 0));
    EXPECT_FALSE(Rejections().IsUserRejected(1, 0));
}

TEST_F(RejectionsTest, MatricesFollowInsertedAndRemovedOrdersAndRows)
{
    UserParameters().QuantitiesControl = 1;
    AddOrder("A", 10);
    AddOrder("B", 5000);
    AddPair("T0", "D0");
    AddPair("T1", "D1", 10000);
    Init();
    // Order B asks for 5000: too much for T0 with 1000, while T1 with 10000 takes it.
    ASSERT_EQ(Rejections().GetRejectionMask(1, 0, false, false), REJECT_NO_FIT);
    Rejections().SetUserRejection(0, 1, true);
    Rejections().SetRejections(false, -1, -1, false);

    Rejections().InsertLorry(1); // inside the rows: nothing happens
    EXPECT_EQ(Rejections().GetRowCount(), 2);
    EXPECT_EQ(Rejections().GetRejectionMask(1, 0, false, false), REJECT_NO_FIT);

    AddOrder("C", 10);
    // The plan gets the order first, then the tables. Existing cells keep their masks, and the new
    // row is already filled: C with 10 fits T1.
    Rejections().InsertOrder(2);
    EXPECT_EQ(Rejections().GetOrderCount(), 3);
    EXPECT_EQ(Rejections().GetRejectionMask(1, 0, false, false), REJECT_NO_FIT);
    EXPECT_EQ(Rejections().GetRejectionMask(0, 1, false, false), REJECT_USER);
    EXPECT_EQ(Rejections().GetRejectionMask(2, 1, false, false), 0u);

    // Everything moves up by one, so B is now order 0. Its own mask must come along, and A's
    // rejection on pair 1 must vanish and not pass to B.
    Rejections().RemoveOrder(0);
    ModelContext().orders.RemoveOrderLines(0);
    EXPECT_EQ(Rejections().GetRejectionMask(0, 0, false, false), REJECT_NO_FIT);
    EXPECT_FALSE(Rejections().IsUserRejected(0, 1));

    // The row of T1 becomes row 0. B's quantity of 5000 fits its 10000, so the mask there is
    // empty.
    Rejections().RemoveLorry(0);
    EXPECT_EQ(Rejections().GetRowCount(), 1);
    EXPECT_EQ(Rejections().GetRejectionMask(0, 0, false, false), 0u);
}

// ---- Passes ---------------------------------------------------------------------------------

TEST_F(RejectionsTest, AnOrderGivenToARowKeepsOnlyWhatNoAssignmentOverrides)
{
    UserParameters().TransportCard = 1;
    CListaCondicionantes& definitions = ModelContext().requirementDefinitions;
    definitions.NewElement()->type = REQ_TYPE_BOOL;
    for (const bool deactivated : {false, true}) {
        SCOPED_TRACE(deactivated);
        // Resets the fleet and the orders but not the whole context, because the requirement
        // definition made above is needed in both rounds.
        ResetResources();
        ModelContext().orders.RemoveAllOrders();
        COrder& order = AddOrder("A");
        order.requirements.SetValue(0, 1);
        order.customer.location.country = 351;
        // Gives the order to row 3. Every pair fails the requirement and holds a card for another
        // country, so without the assignment no row would accept it.
        order.plan.assignedPairRow = 3;
        order.plan.deactivated = deactivated ? 1 : 0;
        for (int row = 0; row < 4; ++row) {
            CLorryDriver& pair = AddPair("T" + std::to_string(row), "D" + std::to_string(row));
            pair.requirements.SetValue(0, 0);
            pair.internationalCard = 0;
            pair.cardLocation.country = 34;
        }
        Init();
        // 0x810 is the transport card's 0x800 plus the requirement's 0x10; a deactivated order
        // adds 0x8.
        const uint32_t full = deactivated ? 0x818u : 0x810u;
        EXPECT_EQ(Rejections().GetRejectionMask(0, 3, false, true), full);
        // The stored mask still shows every reason, but the bit of the assigned row ignores the
        // card and the requirement. Deactivation is not overridden, so in the second round the bit
        // stays set and no row is possible.
        EXPECT_EQ(Rejections().GetAllRejections().GetBit(0, 3), deactivated ? 1 : 0);
        EXPECT_EQ(Rejections().GetAllRejections().GetBit(0, 2), 1);
        EXPECT_EQ(order.plan.acceptingRows, deactivated ? 0 : 1);
        EXPECT_EQ(order.plan.possibleRow, deactivated ? -1 : 3);
    }
}

TEST_F(RejectionsTest, NonPossibleDialogFollowsTheSettingAndBatchMode)
{
    TempFolder folder;
    // Of the values 0 to 3 the odd ones show the dialog and the even ones hide it; without the key
    // it is shown. Batch mode hides it whatever the file says.
    struct
    {
        const char* setting; // the file's line, empty for no key
        bool batch;
        int shown;
    } const cases[] = {
        {"", false, 1},
        {"ShowNonPossibleDlg=0", false, 0},
        {"ShowNonPossibleDlg=1", false, 1},
        {"ShowNonPossibleDlg=2", false, 0},
        {"ShowNonPossibleDlg=3", false, 1},
        {"ShowNonPossibleDlg=1", true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.setting) + (c.batch ? " batch" : ""));
        ResetModelContext();
        ResetResources();
        ParamsFilePath = folder.Write("Params.ini", std::string("[Parameters]\n") + c.setting);
        RecordingDialog dialog;
        // The context keeps only the address, so the dialog must live through every pass below.
        ModelContext().nonPossibleDialog = &dialog;
        ModelContext().batchMode = c.batch;
        AddOrder("A").plan.deactivated = 1; // rejected by every pair
        AddPair("T", "D");
        Init(true);
        // Shown once; a second pass shows it only for a not-located order.
        Rejections().SetRejections(true, -1, -1, false);
        // One call for the first pass inside Init and the pass after it taken together, as both
        // find the same order.
        EXPECT_EQ(static_cast<int>(dialog.shown.size()), c.shown);
        ModelContext().orders[0]->customer.location = TLocationData();
        Rejections().SetRejections(true, -1, -1, false);
        // Losing the location brings the dialog up once more, which doubles the count where it is
        // shown and leaves it at 0 where it is not.
        EXPECT_EQ(static_cast<int>(dialog.shown.size()), 2 * c.shown);
        if (c.shown) {
            EXPECT_EQ(dialog.shown[0], std::vector<int>{0});
        }
    }
}

TEST_F(RejectionsTest, CancellingTheDialogOfAFullPassReturnsZero)
{
    RecordingDialog dialog;
    dialog.cancel = true;
    ModelContext().nonPossibleDialog = &dialog;
    AddOrder("A").plan.deactivated = 1;
    AddOrder("B");
    AddOrder("C").plan.deactivated = 1;
    AddPair("T", "D");
    // Reporting is off while the tables are built, so the dialog's first call comes from the pass
    // below.
    Rejections().InitRejections(3, 1, 0, true, false, false);
    EXPECT_EQ(Rejections().SetRejections(true, -1, -1, false), 0);
    ASSERT_EQ(dialog.shown.size(), 1u);
    // The dialog lists the two deactivated orders by index and leaves out B, which the pair
    // accepts.
    EXPECT_EQ(dialog.shown[0], (std::vector<int>{0, 2}));
    EXPECT_FALSE(dialog.single[0]);

    // One order's pass lists only its order, and never cancels.
    ModelContext().orders[2]->customer.location = TLocationData();
    // The dialog still answers cancel, but a pass for one order returns 1 regardless.
    EXPECT_EQ(Rejections().SetRejections(true, 2, -1, false), 1);
    ASSERT_EQ(dialog.shown.size(), 2u);
    EXPECT_EQ(dialog.shown[1], std::vector<int>{2});
    EXPECT_TRUE(dialog.single[1]);
    EXPECT_EQ(Rejections().GetNotLocatedOrders(), std::vector<int>{2});
}

TEST_F(RejectionsTest, BatchModeMailsOncePerEpisode)
{
    int mails = 0;
    // Any kind other than 2 adds 100, so a wrong mail breaks the expected counts as clearly as a
    // repeated one.
    ModelContext().sendMail = [&mails](int kind) { mails += kind == 2 ? 1 : 100; };
    ModelContext().batchMode = true;
    COrder& order = AddOrder("A");
    AddPair("T", "D");
    Init();
    // An episode lasts while some order has no pair. The first pass mails, the second is silent,
    // the third finds the order served and ends the episode, and the fourth therefore mails again.
    const struct
    {
        bool deactivated;
        int mails;
    } passes[] = {{true, 1}, {true, 1}, {false, 1}, {true, 2}, {true, 2}};
    for (const auto& pass : passes) {
        order.plan.deactivated = pass.deactivated ? 1 : 0;
        Rejections().SetRejections(true, -1, -1, false);
        EXPECT_EQ(mails, pass.mails);
    }
}

TEST_F(RejectionsTest, RelatedOrdersWithDisjointDatesAreUnlinked)
{
    COrder& first = AddOrder("A");
    COrder& second = AddOrder("B");
    // Puts both orders in one related group, which the check compares by their date windows.
    for (COrder* order : {&first, &second}) {
        order->plan.relatedOrderIndex = 0;
        order->plan.sameVehicleType = 3;
    }
    // The windows are 2 to 3 March and 5 to 6 March, so no day suits both orders.
    first.plan.fromDay = trv::OleDate(2026, 3, 2, 0, 0, 0);
    first.plan.toDay = trv::OleDate(2026, 3, 3, 0, 0, 0);
    second.plan.fromDay = trv::OleDate(2026, 3, 5, 0, 0, 0);
    second.plan.toDay = trv::OleDate(2026, 3, 6, 0, 0, 0);
    first.lines.header.hasReturnOrder = 1;
    AddPair("T", "D");
    Init();
    // Init alone runs the check. Every member of the group goes from 3 to 4, and the return order
    // mark is cleared.
    EXPECT_EQ(first.plan.sameVehicleType, 4);
    EXPECT_EQ(second.plan.sameVehicleType, 4);
    EXPECT_EQ(first.lines.header.hasReturnOrder, 0);

    // Overlapping windows, or an unset date, keep the group.
    second.plan.fromDay = trv::OleDate(2026, 3, 3, 0, 0, 0);
    // The first check left 4 on both, so the value is put back to see whether this one changes it.
    for (COrder* order : {&first, &second})
        order->plan.sameVehicleType = 3;
    Rejections().CompruebaRelacionados(-1);
    EXPECT_EQ(second.plan.sameVehicleType, 3);
    // Default dates are unset ones and are no evidence of a conflict, so the group stays together.
    second.plan.fromDay = trv::OleDate();
    second.plan.toDay = trv::OleDate();
    Rejections().CompruebaRelacionados(-1);
    EXPECT_EQ(second.plan.sameVehicleType, 3);
}

TEST_F(RejectionsTest, GroupsOfDifferentGroupingsGetTheirOwnCodes)
{
    CModelContext& context = ModelContext();
    // The empty text is added first and takes index 0, so G1 gets 1 and G2 gets 2.
    for (const char* text : {"", "G1", "G2"})
        context.groupingIndexes.FindOrAdd(text);
    const char* groupings[] = {"G1", "G2"};
    for (int i = 0; i < 2; ++i) {
        COrder& order = AddOrder(std::string("O") + groupings[i]);
        // Both orders carry the same relation code R and differ only in their grouping, so at
        // first they look like one group.
        order.EditText(RELATION_CODE) = "R";
        order.EditText(GROUPING_INDEX) = groupings[i];
        order.plan.sameVehicleType = 3;
        order.plan.kind = ORDER_DELIVERY_LOOSE;
    }
    // Turns the texts into indexes; it has to run after the texts are set and before the
    // rejections read them.
    for (COrder* order : context.orders)
        order->CalculateIndexes();
    ASSERT_EQ(context.orders[1]->plan.relatedOrderIndex, 0);
    ASSERT_EQ(context.orders[1]->plan.groupingIndex, 2);
    AddPair("T", "D");
    // The last argument is true only here, and this call is the one that rewrites the codes.
    Rejections().InitRejections(2, 1, 0, true, false, true);
    EXPECT_EQ(context.orders[0]->Text(RELATION_CODE), "R-1-0-1-0");
    EXPECT_EQ(context.orders[1]->Text(RELATION_CODE), "R-2-0-2-0");
    // Each new code belongs to a single order, so neither has a related group any more.
    EXPECT_EQ(context.orders[0]->plan.relatedOrderIndex, -1);
    EXPECT_EQ(context.orders[1]->plan.relatedOrderIndex, -1);
}

TEST_F(RejectionsTest, PairsRejectingEveryWarehouseAreMarked)
{
    CModelContext& context = ModelContext();
    CCondicionante& definition = *context.requirementDefinitions.NewElement();
    definition.type = REQ_TYPE_BOOL;
    // The definition has to be marked as one for warehouses, since the pair is matched here
    // against warehouses and not against the order.
    definition.warehouse = true;
    AddOrder("A");
    CLorryDriver& pair = AddPair("T", "D");
    // Only the first pair says 0; the second keeps no value and so fails nothing.
    pair.requirements.SetValue(0, 0);
    AddPair("U", "E");
    Init();
    EXPECT_EQ(pair.flags & PAIR_WAREHOUSE_REJECTED, 0); // no warehouses: nobody marked
    EXPECT_EQ(Rejections().GetWareHouseRejections().GetRows(), 0);

    for (int w = 0; w < 2; ++w) {
        CWareHouse& wareHouse = *context.wareHouses.AddWareHouse();
        // A warehouse made by hand has no room for values until its list is sized to the one
        // definition.
        wareHouse.requirements.Init(1);
        wareHouse.requirements.SetValue(0, 1);
    }
    // The tables were built for no warehouses, so they have to be built again for two.
    Init();
    EXPECT_EQ(pair.flags & PAIR_WAREHOUSE_REJECTED, PAIR_WAREHOUSE_REJECTED);
    EXPECT_EQ(pair.warehouseRejected, 1);
    EXPECT_EQ(Resources().pairs[1]->flags & PAIR_WAREHOUSE_REJECTED, 0);

    // With the second warehouse no longer asking for it, the pair fails only one of two. The mark
    // needs all of them, and an ordinary pass is enough to take it off.
    context.wareHouses[1]->requirements.SetValue(0, 0);
    Rejections().SetRejections(false, -1, -1, false);
    EXPECT_EQ(pair.flags & PAIR_WAREHOUSE_REJECTED, 0);
    EXPECT_EQ(pair.warehouseRejected, 0);

    // The pair list's warehouse masks read the same rows.
    CSmartStringArray masks;
    // Starts from a value other than the expected one, so the result must have been written by the
    // call below.
    pair.warehouseMask = -1;
    Resources().pairs.BuildWarehouseMasks(masks);
    EXPECT_EQ(pair.warehouseMask, 1);
}

TEST_F(RejectionsTest, OrdersAskTheInstalledTables)
{
    InstallFleetLookups();
    UserParameters().QuantitiesControl = 1;
    AddOrder("A", 500);
    AddPair("T0", "D0", 400);
    AddPair("T1", "D1", 800);
    AddPair("T2", "D2", 900).SetDeactivated(true);
    Init();
    // T0 with 400 is too small for 500 and T2 with 900 is deactivated, so the answer is T1 with
    // 800, although it is not the largest in the fleet.
    EXPECT_EQ(ModelContext().orders[0]->GetLargestCapacityTrailer(), 1);
    // Stops ask without the lorry state: the deactivated pair does not reject.
    const CStopRejections& stops = *ModelContext().stopRejections;
    EXPECT_EQ(stops.ComputeMask(0, 0), REJECT_NO_FIT);
    EXPECT_EQ(stops.ComputeMask(0, 2), 0u);
    // The stored mask comes from the pass, which does count the lorry state, so the same cell
    // gives 0 when computed for a stop and the deactivation when read from the table.
    EXPECT_EQ(stops.GetStoredMask(0, 2), REJECT_DEACTIVATED_LORRY);
}

} // namespace
