// Saturation indices: the slots of the saturation file, occupation, availability and the
// recalculation over small plans, and the three tables written for a fixture plan.

#include "reports/SaturationIndex.h"

#include "KLV/Fetch.h"
#include "KLV/Utils.h"
#include "OptimiserFixture.h"
#include "ReportsFixture.h"
#include "TestPaths.h"
#include "document/PlanSnapshot.h"
#include "model/StopPoint.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Matrix minutes between nodes, the same both ways; other legs have no cell.
class CSaturationLegs : public CModelDistances
{
  public:
    void Set(int from, int to, int minutes)
    {
        m_minutes[{from, to}] = minutes;
        m_minutes[{to, from}] = minutes;
    }
    bool MatricesExist() const override { return true; }
    bool GetKmAndMinutes(int from, int to, float& km, int& minutes) const override
    {
        const auto cell = m_minutes.find({from, to});
        if (cell == m_minutes.end())
            return false;
        km = 0;
        minutes = cell->second;
        return true;
    }
    int FindSpeedLevel(int) const override { return -1; }

  private:
    std::map<std::pair<int, int>, int> m_minutes;
};

TSaturationStop LoadAt(int code, int start, int end)
{
    return {STOP_LOAD, start, end, -1, code};
}
TSaturationStop Deliver(int order, int start, int end)
{
    return {STOP_DELIVERY, start, end, order, -1};
}
TSaturationStop BackAt(int minute)
{
    return {STOP_RETURN, minute, minute, -1, -1};
}

// A flat plan built pair by pair: each pair's trips follow it.
class CSaturationPlanBuilder
{
  public:
    explicit CSaturationPlanBuilder(std::vector<TSaturationSlot> slots)
    {
        plan.slots = std::move(slots);
    }
    // A warehouse whose code is its index.
    int Warehouse(int node)
    {
        const int index = static_cast<int>(plan.warehouses.size());
        plan.warehouses.push_back({index, node, "W" + std::to_string(index)});
        return index;
    }
    int Order(int node, int windowStart = -1440, int windowEnd = 14400)
    {
        plan.orders.push_back({node, windowStart, windowEnd});
        return static_cast<int>(plan.orders.size()) - 1;
    }
    int Pair(int driver, int driverStart, int driverEnd, int truckNode)
    {
        TSaturationPair& pair = plan.pairs.emplace_back();
        pair.driver = driver;
        pair.driverStart = driverStart;
        pair.driverEnd = driverEnd;
        pair.truckNode = truckNode;
        pair.firstTrip = static_cast<int>(plan.trips.size());
        return static_cast<int>(plan.pairs.size()) - 1;
    }
    // A trip of the pair added last.
    void Trip(const std::vector<TSaturationStop>& stops)
    {
        plan.trips.push_back({static_cast<int>(plan.stops.size()), static_cast<int>(stops.size())});
        plan.stops.insert(plan.stops.end(), stops.begin(), stops.end());
        ++plan.pairs.back().tripCount;
    }
    const TSaturationPlan& Finish()
    {
        plan.rejected.assign(plan.pairs.size() * plan.warehouses.size(), 0);
        return plan;
    }

    TSaturationPlan plan;
};

class SaturationIndexTest : public ::testing::Test
{
  protected:
    SaturationIndexTest()
    {
        ResetModelContext();
        ResetPlanningProblem();
        ModelContext().distances = &legs;
    }
    ~SaturationIndexTest() override { ResetModelContext(); }

    CSaturationLegs legs;
    CSaturationIndex index;
};

const std::vector<TSaturationSlot> kTwoSlots = {{480, 720}, {720, 960}};

// Truck base 0, centre X at node 1 (5 minutes away), customers at nodes 5 and 6 (30 and 40
// minutes from X). One trip: load at X, a delivery any slot takes, a delivery only the first
// slot takes, back.
void AddMovingTrip(CSaturationPlanBuilder& builder, int x, int anySlot, int firstSlotOnly)
{
    builder.Trip({LoadAt(x, 480, 500), Deliver(anySlot, 530, 540), Deliver(firstSlotOnly, 570, 580),
                  BackAt(610)});
}

} // namespace

TEST(SaturationSlotsTest, StartsAndEndsPairUpByPosition)
{
    struct Case
    {
        const char* starts;
        const char* ends;
        std::vector<std::pair<int, int>> slots;
    };
    const Case cases[] = {
        {"480,720", "720,960", {{480, 720}, {720, 960}}},
        {"480,720,840", "720,960,960", {{480, 720}, {720, 960}, {840, 960}}},
        // An end missing: the start without one is dropped (and traced).
        {"480,720,840", "720,960", {{480, 720}, {720, 960}}},
        // More ends than starts: the extra ends are not read.
        {"480", "720,960", {{480, 720}}},
        // An item that is no number reads 0, an empty one too.
        {"abc,720,", "720,x9,", {{0, 720}, {720, 0}, {0, 0}}},
        {" 480 ", "720", {{480, 720}}},
        {"2147483647,-90000", "99999999999,86400", {{0, 0}, {0, 86400}}},
        {"", "", {}},
        {"", "720", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.starts) + " / " + c.ends);
        std::vector<std::pair<int, int>> slots;
        for (const TSaturationSlot& slot : ReadSaturationSlots(c.starts, c.ends))
            slots.emplace_back(slot.start, slot.end);
        EXPECT_EQ(slots, c.slots);
    }
}

TEST_F(SaturationIndexTest, AvailabilityStartsAtTheDriversOverlapWithEachSlot)
{
    // Neither the truck nor the centre has a node: nothing is taken off.
    CSaturationPlanBuilder builder({{480, 720}, {720, 960}, {840, 960}, {720, 480}});
    builder.Warehouse(-1);
    builder.Pair(0, 360, 840, -1);
    index.Compute(builder.Finish());
    EXPECT_EQ(index.Availability(0, 0, 0), 240);
    EXPECT_EQ(index.Availability(0, 1, 0), 120);
    EXPECT_EQ(index.Availability(0, 2, 0), 0);
    EXPECT_EQ(index.Availability(0, 3, 0), 0) << "a slot ending before it starts";
}

TEST_F(SaturationIndexTest, ATripCountsWhollyForTheCentreOfItsFirstLoad)
{
    CSaturationPlanBuilder builder(kTwoSlots);
    const int x = builder.Warehouse(-1);
    const int y = builder.Warehouse(-1);
    const int first = builder.Order(5);
    const int second = builder.Order(6);
    builder.Pair(0, 0, 1440, -1);
    builder.Trip({LoadAt(x, 480, 500), Deliver(first, 520, 540), LoadAt(y, 560, 580),
                  Deliver(second, 600, 620)});
    builder.Trip({Deliver(first, 650, 700)}); // no Load: no centre
    index.Compute(builder.Finish());
    // From the trip's first stop to its last one's end: the wait for the next trip is no work.
    EXPECT_EQ(index.Occupation(0, 0, x), 620 - 480);
    EXPECT_EQ(index.Occupation(0, 0, y), 0);
    EXPECT_EQ(index.Occupation(0, 1, x), 0);
}

// A three-day plan is measured day by day: each day's slots and windows are the same times of
// that day, and a trip counts on the day it works.
TEST_F(SaturationIndexTest, EachDayOfThePeriodIsMeasuredOnItsOwnSlots)
{
    CSaturationPlanBuilder builder(kTwoSlots);
    const int x = builder.Warehouse(-1);
    builder.Pair(0, 480, 960, -1);
    builder.Trip({LoadAt(x, 1440 + 500, 1440 + 520), BackAt(1440 + 620)});
    TSaturationPlan plan = builder.Finish();
    EXPECT_EQ(SaturationPeriodDays(1, plan), 2) << "the plan works on its second day";
    EXPECT_EQ(SaturationPeriodDays(3, plan), 3);
    EXPECT_EQ(SaturationPeriodDays(0, TSaturationPlan{}), 1);
    index.Compute(plan);
    EXPECT_EQ(index.Occupation(0, 0, x), 0);
    MoveSaturationPlanByDays(plan, 1);
    index.Compute(plan);
    EXPECT_EQ(index.Occupation(0, 0, x), 120);
    EXPECT_EQ(index.Availability(0, 0, x), 240);
}

TEST_F(SaturationIndexTest, APairLosesTheJourneyToEachCentreItDoesNotServeInASlot)
{
    legs.Set(0, 1, 5);
    legs.Set(0, 2, 15);
    CSaturationPlanBuilder builder(kTwoSlots);
    const int x = builder.Warehouse(1);
    const int y = builder.Warehouse(2);
    const int unplaced = builder.Warehouse(-1);
    builder.Pair(0, 0, 1440, 0);
    builder.Trip({LoadAt(x, 480, 500), BackAt(600)});
    index.Compute(builder.Finish());
    const int occupation = 120;
    EXPECT_EQ(index.Occupation(0, 0, x), occupation);
    // The centres it does not serve lose the journey there and back; its own work is its
    // occupation, not less availability.
    EXPECT_EQ(index.Availability(0, 0, x), 240);
    EXPECT_EQ(index.Availability(0, 0, y), 240 - 2 * 15);
    EXPECT_EQ(index.Availability(0, 0, unplaced), 240);
    EXPECT_EQ(index.Availability(0, 1, x), 240 - 2 * 5);
    EXPECT_EQ(index.Availability(0, 1, y), 240 - 2 * 15);
    EXPECT_EQ(index.Availability(0, 1, unplaced), 240);
}

TEST_F(SaturationIndexTest, PairsOfOneDriverEachLoseTheOthersOccupation)
{
    legs.Set(0, 1, 5);
    CSaturationPlanBuilder builder(kTwoSlots);
    const int x = builder.Warehouse(1);
    builder.Pair(7, 0, 1440, 0);
    builder.Trip({LoadAt(x, 480, 500), BackAt(580)});
    builder.Pair(7, 0, 1440, 0);
    builder.Trip({LoadAt(x, 600, 620), BackAt(650)});
    builder.Pair(8, 0, 1440, 0);  // another driver
    builder.Pair(-1, 0, 1440, 0); // no driver: no part in it
    builder.Trip({LoadAt(x, 480, 500), BackAt(700)});
    index.Compute(builder.Finish());
    EXPECT_EQ(index.Availability(0, 0, x), 240 - 50);
    EXPECT_EQ(index.Availability(1, 0, x), 240 - 100);
    EXPECT_EQ(index.Availability(2, 0, x), 240 - 2 * 5);
    EXPECT_EQ(index.Occupation(3, 0, x), 0);
    EXPECT_EQ(index.Availability(3, 0, x), 0);
}

// Work beyond the driver's window was time he had: the index stays a share, at most 1; the other
// pair of the same driver loses that work, never below zero.
TEST_F(SaturationIndexTest, AvailabilityIsNeverBelowTheWorkDoneNorBelowZero)
{
    CSaturationPlanBuilder builder(kTwoSlots);
    const int x = builder.Warehouse(1);
    builder.Pair(0, 480, 500, 0);
    builder.Trip({LoadAt(x, 480, 500), BackAt(700)});
    builder.Pair(0, 480, 500, 0);
    index.Compute(builder.Finish());
    EXPECT_EQ(index.Occupation(0, 0, x), 220);
    EXPECT_EQ(index.Availability(0, 0, x), 220);
    EXPECT_EQ(index.Availability(1, 0, x), 0);
}

// Worked by hand: the first delivery fits into the second slot (20 load + 30 there + 10 service,
// 30 back), the second has a window that ends before it and stays (20 + 40 + 10, 40 back).
TEST_F(SaturationIndexTest, DeliveriesThatFitALaterSlotFreeTheirTime)
{
    legs.Set(0, 1, 5);
    legs.Set(1, 5, 30);
    legs.Set(1, 6, 40);
    CSaturationPlanBuilder builder(kTwoSlots);
    const int x = builder.Warehouse(1);
    const int anySlot = builder.Order(5);
    const int firstSlotOnly = builder.Order(6, 480, 700);
    builder.Pair(0, 0, 1440, 0);
    AddMovingTrip(builder, x, anySlot, firstSlotOnly);
    index.Compute(builder.Finish());
    struct Expected
    {
        int slot, occupation, recalculated, availability, recalculatedAvailability;
    };
    for (const Expected& e : {Expected{0, 130, 70 + 40, 240, 240 + 20},
                              Expected{1, 0, 60 + 30, 240 - 2 * 5, 240 - 2 * 5}}) {
        SCOPED_TRACE(e.slot);
        EXPECT_EQ(index.Occupation(0, e.slot, x), e.occupation);
        EXPECT_EQ(index.RecalculatedOccupation(0, e.slot, x), e.recalculated);
        EXPECT_EQ(index.Availability(0, e.slot, x), e.availability);
        EXPECT_EQ(index.RecalculatedAvailability(0, e.slot, x), e.recalculatedAvailability);
    }
}

TEST_F(SaturationIndexTest, AnOrderMovedForOnePairIsNotConsideredAgain)
{
    legs.Set(0, 1, 5);
    legs.Set(1, 5, 30);
    legs.Set(1, 6, 40);
    const auto build = [](CSaturationPlanBuilder& builder, int pairs) {
        const int x = builder.Warehouse(1);
        const int anySlot = builder.Order(5);
        const int firstSlotOnly = builder.Order(6, 480, 700);
        for (int driver = 0; driver < pairs; ++driver) {
            builder.Pair(driver, 0, 1440, 0);
            AddMovingTrip(builder, x, anySlot, firstSlotOnly);
        }
    };
    CSaturationPlanBuilder alone(kTwoSlots);
    build(alone, 1);
    index.Compute(alone.Finish());
    EXPECT_EQ(index.RecalculatedOccupation(0, 1, 0), 90) << "alone, the order moves";

    CSaturationPlanBuilder both(kTwoSlots);
    build(both, 2);
    index.Compute(both.Finish());
    EXPECT_EQ(index.RecalculatedOccupation(0, 1, 0), 90);
    EXPECT_EQ(index.RecalculatedOccupation(1, 1, 0), 0) << "moved already by the first pair";
    EXPECT_EQ(index.RecalculatedOccupation(1, 0, 0), 70 + 40) << "the other one still stays";
}

// ---- The three tables ---------------------------------------------------------------------------

namespace {

std::string SaturationDefinition(const std::string& name, const std::vector<std::string>& columns,
                                 const std::string& folder)
{
    std::string header;
    std::string fields;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        header += (i ? ";" : "") + columns[i];
        fields += columns[i] + "=" + std::to_string(i + 1) + "\n";
    }
    return "[" + name + "_FORMAT]\nTYPE=ASCII\nSEPARATOR=;\nHEADERSIZE=1\nBUILD_HEADER=" + header +
           "\nFILENAME=" + folder + "/" + name + ".txt\n[" + name + "]\n" + fields;
}

const std::vector<std::string> kSumColumns = {
    "IS_OCUPACION",         "IS_OCUPACION_RECALCULADO",
    "IS_DISPONIBILIDAD",    "IS_DISPONIBILIDAD_RECALCULADO",
    "IS_INDICE_SATURACION", "IS_INDICE_SATURACION_RECALCULADO"};

std::vector<std::string> Columns(std::vector<std::string> head,
                                 const std::vector<std::string>& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// The saturation file: slots, carrier and the three definitions writing into `folder`.
std::string SaturationFile(const std::string& folder, const std::string& starts,
                           const std::string& ends)
{
    const std::vector<std::string> stamp = {"IS_FECHA", "IS_HORA", "IS_SCHEDULING_DATE",
                                            "IS_TRANSPORTISTA", "IS_CENTRO_CARGA"};
    return std::string(kReportFormats) +
           "[Transportista]\nCodigo=CARR1\n[TramosHorarios]\nInicio=" + starts + "\nFin=" + ends +
           "\n" + SaturationDefinition("IS_CENTRO_CARGA", Columns(stamp, kSumColumns), folder) +
           SaturationDefinition("IS_TRAMO_HORARIO",
                                Columns(Columns(stamp, {"IS_TRAMO_HORARIO"}), kSumColumns),
                                folder) +
           SaturationDefinition(
               "IS_RECURSO",
               Columns(stamp, {"IS_TRAMO_HORARIO", "IS_TRAILER_CLH_CODE", "IS_TRUCK_PLATE",
                               "IS_TRAILER_PLATE", "IS_OCUPACION", "IS_DISPONIBILIDAD",
                               "IS_DISPONIBILIDAD_RECALCULADO", "IS_OCUPACION_RECALCULADO",
                               "IS_INDICE_SATURACION", "IS_INDICE_SATURACION_RECALCULADO"}),
               folder);
}

std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const char* const kSaturationTables[] = {"IS_CENTRO_CARGA", "IS_TRAMO_HORARIO", "IS_RECURSO"};

// The model plan of the tables' fixture: two centres, four pairs (two of one driver, one frozen,
// one rejected at the second centre), trips that load at both centres.
class SaturationTablesTest : public ReportsTest
{
  protected:
    SaturationTablesTest()
    {
        // Nodes: depot 0; centres A (10 minutes from it) and B (20); customers 30 or 40
        // minutes from their centre.
        const int a = fixture.distances.AddNode(10, 0);
        const int b = fixture.distances.AddNode(0, 20);
        for (const auto& [code, node] : {std::pair{"WA", a}, std::pair{"WB", b}}) {
            CWareHouse& warehouse = *ModelContext().wareHouses.AddWareHouse();
            warehouse.location.code = code;
            warehouse.location.nodeIndex = node;
        }
        const int anySlot = fixture.AddOrder(10, 30, -1);
        const int firstSlotOnly = fixture.AddOrder(10, -40, -1);
        const int secondSlot = fixture.AddOrder(0, 50, -1);
        const int lastSlot = fixture.AddOrder(30, 20, -1);
        OrderAt(firstSlotOnly).customer.location.deliveryWindow = CTimeWindow(500, 700);
        OrderAt(secondSlot).customer.location.deliveryWindow = CTimeWindow(700, 900);
        OrderAt(secondSlot).customer.location.openingHours.InsertWindow(600, 1000);
        for (int row = 0; row < 4; ++row)
            fixture.AddPair();
        CResources& fleet = Resources();
        // The second pair drives with the first one's driver.
        fleet.pairs[1]->driver = fleet.pairs[0]->driver;
        fleet.pairs[2]->SetFrozen(true);
        for (int row = 0; row < 4; ++row) {
            fleet.pairs[row]->gpsId = "GPS" + std::to_string(row);
            fleet.pairs[row]->GetTruck()->plate = "T-" + std::to_string(row);
            fleet.pairs[row]->GetTrailer()->plate = "R-" + std::to_string(row);
        }
        fixture.Finish();
        published.pairs.resize(4);

        TLocationData* const centreA = &ModelContext().wareHouses[0]->location;
        TLocationData* const centreB = &ModelContext().wareHouses[1]->location;
        Trip(0, {{STOP_LOAD, 480, 500, -1, centreA},
                 {STOP_DELIVERY, 530, 540, anySlot, nullptr},
                 {STOP_DELIVERY, 580, 590, firstSlotOnly, nullptr},
                 {STOP_RETURN, 630, 630, -1, nullptr}});
        Trip(0, {{STOP_LOAD, 740, 760, -1, centreB},
                 {STOP_DELIVERY, 790, 800, secondSlot, nullptr},
                 {STOP_RETURN, 830, 830, -1, nullptr}});
        Trip(1, {{STOP_LOAD, 980, 1000, -1, centreB},
                 {STOP_DELIVERY, 1030, 1040, lastSlot, nullptr},
                 {STOP_RETURN, 1070, 1070, -1, nullptr}});
        Trip(2, {{STOP_LOAD, 500, 520, -1, centreA}, {STOP_RETURN, 600, 600, -1, nullptr}});
    }

    struct TStop
    {
        int type, start, end, order;
        const TLocationData* place;
    };
    // Trips are added in row order, as a published plan holds them.
    void Trip(int row, const std::vector<TStop>& stops)
    {
        TSnapshotPair& pair = published.pairs[static_cast<std::size_t>(row)];
        if (pair.tripCount++ == 0)
            pair.firstTrip = static_cast<int>(published.trips.size());
        TSnapshotTrip& trip = published.trips.emplace_back();
        trip.firstStop = static_cast<int>(published.stops.size());
        trip.stopCount = static_cast<int>(stops.size());
        for (const TStop& stop : stops) {
            TSnapshotStop& point = published.stops.emplace_back();
            point.kind = stop.type;
            point.startMinute = stop.start;
            point.endMinute = stop.end;
            point.order = stop.order;
            point.place = stop.place        ? stop.place
                          : stop.order >= 0 ? &OrderAt(stop.order).customer.location
                                            : nullptr;
        }
    }

    // Writes the tables of the fixture's plan into "out/", as the saturation file says.
    void WriteTables(const std::string& starts, const std::string& ends, bool rejectAtB)
    {
        const std::string file = folder.File("Saturation_IS.ini");
        folder.Write("Saturation_IS.ini", SaturationFile(folder.File("out"), starts, ends));
        trv::ClearProfileCache();
        TSaturationPlan plan = ReadSaturationPlan(ReadSaturationSlots(starts, ends), published);
        // The warehouse-rejection table comes from passes this test does not run.
        if (rejectAtB)
            plan.rejected[3 * plan.warehouses.size() + 1] = 1;
        CSaturationIndex index;
        index.Compute(plan);
        CFetch fetches[3];
        for (int i = 0; i < 3; ++i)
            ASSERT_NE(fetches[i].Init(kSaturationTables[i], "20250312", "", FETCH_MODE_WRITE, "",
                                      "", "", 1, nullptr, "", file),
                      0)
                << kSaturationTables[i] << " " << fetches[i].m_strLastError;
        WriteSaturationRecords(plan, index, {"20250312", "0930", "20250312", "CARR1"},
                               {&fetches[0], &fetches[1], &fetches[2]});
        for (CFetch& fetch : fetches)
            EXPECT_NE(fetch.Close(), 0);
    }

    COptimiserFixture fixture;
    TPlanSnapshot published;
};

} // namespace

TEST_F(SaturationTablesTest, TheTablesOfTheFixtureEqualTheExpectedFiles)
{
    WriteTables("480,720,960", "720,960,1200", true);
    for (const char* name : kSaturationTables) {
        SCOPED_TRACE(name);
        const std::string expected = trv::test::TestDataDir() + "/saturation/" + name + ".txt";
        EXPECT_EQ(FileText(folder.File(std::string("out/") + name + ".txt")), FileText(expected));
    }
}

TEST_F(SaturationTablesTest, WithoutSlotsEachCentreHasOneRecordOfZeros)
{
    WriteTables("", "", false);
    EXPECT_EQ(FileText(folder.File("out/IS_RECURSO.txt")).find('\n'),
              FileText(folder.File("out/IS_RECURSO.txt")).size() - 1)
        << "the header alone";
    const std::string centres = FileText(folder.File("out/IS_CENTRO_CARGA.txt"));
    const std::string zeros = ";0;0;0;0;0.00;0.00";
    EXPECT_NE(centres.find("20250312;0930;20250312;CARR1;WA" + zeros + "\n"), std::string::npos)
        << centres;
    EXPECT_NE(centres.find("20250312;0930;20250312;CARR1;WB" + zeros + "\n"), std::string::npos)
        << centres;
}
