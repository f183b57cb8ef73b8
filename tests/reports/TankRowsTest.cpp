// What each tank of a bulk trailer carries, written row by row, and the excess a trip's tanks
// could not take reduced from its orders' adjusted quantities.

#include "GenePlan.h"
#include "ReportPlan.h"
#include "ReportsFixture.h"
#include "document/TankPlacement.h"
#include "reports/Reports.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

class TankRowsTest : public ReportsTest
{
  protected:
    TankRowsTest()
    {
        UserParameters().QuantitiesControl = 1;
        UserParameters().Tanks = 1;
        WriteTankDefinitions();
    }

    void WriteTankDefinitions()
    {
        folder.Write("Data.ini",
                     std::string(kReportFormats) +
                         ColumnsDefinition("TANKS_SUMMARY",
                                           {"TRAILER_PLATE", "TANK_CAP1", "TANK_ID", "LAST_IF"}) +
                         ColumnsDefinition("PRODUCTS_IN_TANKS_SUMMARY",
                                           {"TANK_ID", "TRIP_NUMBER", "CANTIDAD", "ORDER_CODE"}));
        CFetch::ResetDefinitionFiles();
        trv::ClearProfileCache();
    }

    static void Open(TReportOutput& slot, const std::string& name)
    {
        slot.name = name;
        slot.opened = slot.fetch.Init(name, "", "", FETCH_MODE_WRITE, "", "", "", 1, nullptr, "",
                                      "", nullptr) != 0;
        ASSERT_TRUE(slot.opened) << name;
        slot.fetch.ClearRecord();
    }

    // Both tank outputs written for the plan's gene; the rows of each, header left out.
    void WriteBoth(std::vector<std::string>& tanks, std::vector<std::string>& products)
    {
        TReportOutput tanksSlot, productsSlot;
        Open(tanksSlot, "TANKS_SUMMARY");
        Open(productsSlot, "PRODUCTS_IN_TANKS_SUMMARY");
        CReports(document).WriteTanksSummary(tanksSlot, productsSlot, *PlanOfGene(plan.gene));
        tanksSlot.fetch.Close();
        productsSlot.fetch.Close();
        tanks = Rows("TANKS_SUMMARY");
        products = Rows("PRODUCTS_IN_TANKS_SUMMARY");
    }

    std::vector<std::string> Rows(const std::string& name) const
    {
        std::ifstream in(folder.File("out/" + name + ".txt"));
        std::vector<std::string> rows;
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line))
            rows.push_back(line);
        return rows;
    }

    // The reduction pass: no slot.
    void Reduce() { ReduceTankExcesses(plan.Workspace().trips); }

    CTrevantorDoc document;
    ReportPlan plan;
};

// A tank's distinct last values each make a row, an empty list one row of 0; trailers that are
// not in bulk or not used are left out.
TEST_F(TankRowsTest, EveryTankOfTheUsedBulkTrailersIsListedWithWhatItLastCarried)
{
    CLorryDriver& bulk = plan.AddPair("BULK", {3000, 10000}, {5, 6});
    plan.AddPair("IDLE", {8000}, {1});
    plan.AddPair("DRY");
    plan.AddTrip(0, {plan.AddOrder("A", 500)});
    plan.AddTrip(1, {});
    plan.AddTrip(2, {plan.AddOrder("B", 500)});
    plan.Workspace().trips.GetPairPlan(1)->ClearTrips();
    plan.SetLastLoads(*bulk.GetTrailer(), {{7, 3, 7}, {}});

    std::vector<std::string> tanks, products;
    WriteBoth(tanks, products);
    EXPECT_EQ(tanks, (std::vector<std::string>{"RBULK;3000.00;0;7", "RBULK;3000.00;0;3",
                                               "RBULK;10000.00;1;0"}));
}

// One order's product carries the tank's quantity; orders sharing a tank fill it up to its
// capacity in their order. The identifiers count from 1 here.
TEST_F(TankRowsTest, ProductsRowsSayHowMuchOfEachOrderWentIntoEachTank)
{
    plan.AddPair("BULK", {3000, 10000}, {5, 6});
    const int a = plan.AddOrder("A", 4000);
    const int b = plan.AddOrder("B", 4000);
    const int c = plan.AddOrder("C", 4000);
    const int d = plan.AddOrder("D", 2500);
    CTrip& first = plan.AddTrip(0, {a, b, c});
    plan.Load(first, 1, {a, b, c}, 10000);
    CTrip& second = plan.AddTrip(0, {d});
    plan.Load(second, 0, {d}, 2500);

    std::vector<std::string> tanks, products;
    WriteBoth(tanks, products);
    EXPECT_EQ(products, (std::vector<std::string>{"7;1;4000.00;A", "7;1;4000.00;B", "7;1;2000.00;C",
                                                  "6;2;2500.00;D"}));
    for (int order : {a, b, c, d})
        EXPECT_EQ(plan.Line(order).adjustedQuantity, plan.Line(order).volume)
            << "writing reduces nothing";

    // Without a slot the third order's 2000 left over is its excess, taken from the largest.
    UserParameters().PercentMaximoReducir = 100;
    Reduce();
    EXPECT_EQ(plan.Line(a).adjustedQuantity + plan.Line(b).adjustedQuantity +
                  plan.Line(c).adjustedQuantity,
              10000);
    EXPECT_EQ(plan.Line(d).adjustedQuantity, 2500);
}

struct ReductionCase
{
    const char* name;
    float percent;
    int rounding;
    float volumeA;   // its tank takes 1000: the rest is A's excess
    float adjustedA; // A comes first in the tank's record
    float adjustedB; // B has placed everything
    float expectedA;
    float expectedB;
};

TEST_F(TankRowsTest, TheExcessIsTakenFromTheLargestAdjustedQuantitiesWithinTheShare)
{
    const ReductionCase cases[] = {
        {"two steps from B, A untouched", 10, 1, 1500, 1000, 3000, 1000, 2500},
        {"truncated to the step", 9, 100, 1270, 1000, 3000, 1000, 2700},
        {"no step truncates nothing", 9, 0, 1270, 1000, 3000, 1000, 2730},
        {"a share of 0 switches it off", 0, 1, 1500, 1000, 3000, 1000, 3000},
        {"what nobody absorbs stays, nothing below 0", 100, 1, 1500, 100, 200, 0, 0},
    };
    for (const ReductionCase& test : cases) {
        SCOPED_TRACE(test.name);
        ResetModelContext();
        ResetResources();
        UserParameters().PercentMaximoReducir = test.percent;
        UserParameters().RedondeoReducir = test.rounding;
        ReportPlan local;
        local.AddPair("BULK", {1000});
        const int a = local.AddOrder("A", test.volumeA, "GASOIL", test.adjustedA);
        const int b = local.AddOrder("B", 0, "GASOIL", test.adjustedB);
        CTrip& trip = local.AddTrip(0, {a, b});
        local.Load(trip, 0, {a, b}, 1000);
        ReduceTankExcesses(local.Workspace().trips);
        EXPECT_FLOAT_EQ(local.Line(a).adjustedQuantity, test.expectedA);
        EXPECT_FLOAT_EQ(local.Line(b).adjustedQuantity, test.expectedB);
        EXPECT_FLOAT_EQ(local.Line(b).adjustedVolume, test.expectedB);
    }
}

// Plans that control no quantities or fill no tanks know nothing of tanks.
TEST_F(TankRowsTest, WithoutQuantityControlOrTanksNothingIsWrittenOrReduced)
{
    plan.AddPair("BULK", {1000}, {1});
    const int a = plan.AddOrder("A", 1500, "GASOIL", 1000);
    const int b = plan.AddOrder("B", 0, "GASOIL", 3000);
    CTrip& trip = plan.AddTrip(0, {a, b});
    plan.Load(trip, 0, {a, b}, 1000);
    plan.SetLastLoads(*Resources().pairs[0]->GetTrailer(), {{4}});
    UserParameters().PercentMaximoReducir = 10;
    for (const auto& [quantities, tanks] : {std::pair{0, 1}, std::pair{1, 0}}) {
        SCOPED_TRACE(testing::Message()
                     << "QuantitiesControl " << quantities << " Tanks " << tanks);
        UserParameters().QuantitiesControl = quantities;
        UserParameters().Tanks = tanks;
        std::vector<std::string> tankRows, productRows;
        WriteBoth(tankRows, productRows);
        EXPECT_TRUE(tankRows.empty());
        EXPECT_TRUE(productRows.empty());
        Reduce();
        EXPECT_EQ(plan.Line(b).adjustedQuantity, 3000);
    }
}

// A tank the trailer lacks and a product without orders are skipped; a tank shared by orders
// whose lines are all placed takes nothing more.
TEST_F(TankRowsTest, BadTankEntriesAreSkipped)
{
    plan.AddPair("BULK", {1000}, {1});
    const int a = plan.AddOrder("A", 600);
    const int b = plan.AddOrder("B", 300);
    CTrip& trip = plan.AddTrip(0, {a, b});
    plan.Load(trip, 3, {a}, 600);
    plan.Load(trip, 0, {b}, 300);
    plan.Line(b).orderIndexes.SetSize(0);
    plan.Line(b).orderIndexes.Add(99);
    std::vector<std::string> tanks, products;
    WriteBoth(tanks, products);
    EXPECT_TRUE(products.empty());
    UserParameters().PercentMaximoReducir = 50;
    Reduce();
    EXPECT_EQ(plan.Line(a).adjustedQuantity, 600);
    EXPECT_EQ(plan.Line(b).adjustedQuantity, 300);
}

} // namespace
