// The result files of a small plan built by hand, compared with the expected files in
// tests/data/reports/results. Three pairs, two of them on one trailer in turn, five trips: loads
// and unloads, two deliveries at one point, a lunch, a customer's day off, a collection, a
// trailer loaded before the day and reloaded during it, and orders left out of the plan.
//
// After a change that is meant to change the files, write them anew and read the difference:
//   TRV_WRITE_EXPECTED=1 ./tests/test_reports --gtest_filter='ResultFilesTest.*'

#include "GenePlan.h"
#include "KLV/Translate.h"
#include "ReportPlan.h"
#include "ReportsFixture.h"
#include "TestPaths.h"
#include "reports/Reports.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct TPlannedStop
{
    int type;
    const TLocationData* place;
    int start;
    int end;
    float km;
    int order = -1;
};

// The columns each expected file holds; the creation time and the user are left out.
const std::vector<std::pair<std::string, std::vector<std::string>>> kResultColumns = {
    {"SCHEDULING_RESULT",
     {"DATE_TIME", "DRIVER_ID", "ORDER_CODE", "CUSTOMER_CODE", "STOP_POINT_TYPE",
      "ABSOLUTE_TRIP_NUMBER", "TRIP_NUMBER", "ABSOLUTE_SUBTRIP_NUMBER", "SUBTRIP_NUMBER",
      "TRIP_VEHICLE_DAY_NUMBER", "TRIP_TRAILER", "POS_MINUTES", "POS_KM", "WAREHOUSE_CODE",
      "ARRIVAL_TIME_TO_WAREHOUSE", "LEAVING_TIME_AFTER_WAREHOUSE", "KM_TO_WAREHOUSE",
      "ARRIVAL_TIME_TO_CUSTOMER", "LEAVING_TIME_FROM_CUSTOMER", "KM_TO_CUSTOMER", "START_TRIP_TIME",
      "START_TRIP_KM", "END_TRIP_TIME", "END_TRIP_KM", "LAST_CUSTOMER_OF_TRIP", "KM_TRIP",
      "KM_SERVICE", "KM_PARTIAL_SERVICE", "START_TIME", "END_TIME", "LAST_TRIP",
      "KM_TO_RETURN_DEPOT", "REAL_DESTINATION_TYPE", "STOP_POINT_DESCRIPTION",
      // A line's column: a stop is one row, whatever lines its order has.
      "PRODUCT_CODE"}},
    {"OUTPUTFILE",
     {"FICTITIOUS", "RESOURCE_CODE", "DRIVER_CODE", "SERVICE_DATE", "ABSOLUTE_TRIP", "TRIP",
      "ORDER_CODE", "SERVICE_TIME", "ARRIVAL_TIME", "CUSTOMER_CODE", "LONGITUDE_ORIGIN",
      "LATITUDE_DESTINATION", "OUT_TIME"}},
    {"DRIVER_SUMMARY",
     {"DATE", "DRIVER_ID", "VEHICLE_ID", "VEHICLE_NAME", "TRAILER_ID", "TRAILER_NAME", "TANK_LIST",
      "START_TIME", "START_DATE", "END_TIME", "KM_TO_RETURN_DEPOT", "DEPOT_POINT",
      "DEPOT_POINT_CITY"}},
    {"DRIVER_TRIP_SUMMARY",
     {"DATE", "DRIVER_NAME", "ABSOLUTE_TRIP_NUMBER", "TRIP_NUMBER", "ARRIVAL_TIME_TO_LOAD",
      "LEAVING_TIME_AFTER_LOAD", "KM_TO_LOAD", "ARRIVAL_TIME_TO_UNLOAD",
      "LEAVING_TIME_AFTER_UNLOAD", "KM_TO_UNLOAD"}},
};

class ResultFilesTest : public ReportsTest
{
  protected:
    ResultFilesTest()
    {
        std::filesystem::copy(trv::test::ProgramDir() + "/Languages", folder.File("Languages"),
                              std::filesystem::copy_options::recursive);
        // The document read the dictionaries before they were there.
        trv::ResetDictionary();
        // Hours of three digits: the service time of an order without time table is 240:00.
        std::string definitions = "[BOOL]\nDEFAULT=1,0\n[TIME]\nDEFAULT=HHH:MM\n[DATE]\n"
                                  "DEFAULT=DD/MM/YYYY\n[DEFAULT]\nDECIMAL_SEP=.\n";
        for (const auto& [name, columns] : kResultColumns)
            definitions += ColumnsDefinition(name, columns);
        folder.Write("Data.ini", definitions);
        CFetch::ResetDefinitionFiles();
        trv::ClearProfileCache();
        UserParameters().OutputFileToImport = 1;
        BuildPlan();
    }

    TLocationData& Place(const std::string& code, const std::string& name, double longitude,
                         double latitude)
    {
        TLocationData& place = places.emplace_back();
        place.code = code;
        place.name = name;
        place.city = "Getafe";
        place.postcode = "28901";
        place.coordinates.longitude = longitude;
        place.coordinates.latitude = latitude;
        return place;
    }

    CLorryDriver& AddPair(const std::string& truckCode, CTrailer& trailer,
                          const std::string& driverCode, const std::string& driverName,
                          int windowStart)
    {
        CResources& fleet = Resources();
        CTruck* truck = fleet.trucks.GetOrAdd(truckCode + "-PLATE");
        truck->code = truckCode;
        truck->base = *depot;
        CDriver* driver = fleet.drivers.AddNew();
        driver->code = driverCode;
        driver->name = driverName;
        driver->workingWindow = CTimeWindow(windowStart, windowStart + 600);
        int existed = 0;
        return *fleet.pairs.Add(fleet.lorries.Add(truck, &trailer), driver, existed);
    }

    CTrailer& AddTrailer(const std::string& code)
    {
        CTrailer* trailer = Resources().trailers.GetOrAdd(code + "-PLATE");
        trailer->code = code;
        return *trailer;
    }

    // An order of one line from the warehouse to a customer of its own; closing the customer
    // at `closes` minutes (0: no time table).
    int AddOrder(const std::string& code, const TLocationData& customer, int kind = ORDER_DELIVERY,
                 int closes = 0)
    {
        const int index = plan.AddOrder(code, 1000);
        COrder& order = *ModelContext().orders[index];
        order.plan.kind = kind;
        order.customer.location = customer;
        order.wareHouse.Edit().location = *warehouse;
        if (closes > 0)
            order.customer.location.openingHours.InsertWindow(480, closes);
        return index;
    }

    // The trip's stops as given; each order stop is at its order's customer.
    void AddTrip(int row, const std::vector<TPlannedStop>& stops)
    {
        CWorkspaceTrips& trips = plan.Workspace().trips;
        while (trips.GetPairCount() <= row) {
            trips.AddPairPlan();
            trips.GetPairPlan(trips.GetPairCount() - 1)->ClearTrips();
        }
        CTrip& trip = trips.GetPairPlan(row)->AddTrip();
        for (const TPlannedStop& planned : stops) {
            CStopPoint& stop = trip.AddStop();
            stop.type = planned.type;
            stop.start = planned.start;
            stop.end = planned.end;
            stop.km = planned.km;
            stop.order = planned.order;
            stop.place = planned.order >= 0
                             ? &ModelContext().orders[planned.order]->customer.location
                             : planned.place;
        }
    }

    void BuildPlan()
    {
        ModelContext().planningDate = trv::OleDate(2025, 3, 12);
        depot = &Place("DEP", "Base Sur", -3.70, 40.30);
        warehouse = &Place("WH1", "Almacén Norte", -3.60, 40.40);
        const TLocationData& c1 = Place("C1", "Bar Sol", -3.71, 40.31);
        const TLocationData& c2 = Place("C2", "Mercado", -3.72, 40.32);
        const TLocationData& c3 = Place("C3", "Hostal Río", -3.73, 40.33);
        const TLocationData& c4 = Place("C4", "Taller Luna", -3.74, 40.34);
        const TLocationData& c5 = Place("C5", "Granja Alta", -3.75, 40.35);
        const TLocationData& c6 = Place("C6", "Chatarras Vega", -3.76, 40.36);
        const TLocationData& c7 = Place("C7", "Panadería Mar", -3.77, 40.37);

        CTrailer& shared = AddTrailer("R1");
        shared.tanks.AddTank(10.0f, 0);
        shared.tanks.AddTank(12.5f, 0);
        CTrailer& own = AddTrailer("R3");
        AddPair("T1", shared, "D1", "Ana", 360);
        AddPair("T2", shared, "D2", "Blas", 720);
        AddPair("T3", own, "D3", "Carla", 300);

        const int o1 = AddOrder("O1", c1, ORDER_DELIVERY, 1080);
        // O1 carries two products: still one row for its stop.
        auto* second = new COrderLine(plan.Line(o1));
        second->productCode = second->productName = "GASOLINA";
        ModelContext().orders[o1]->lines.Add(second);
        const int o2 = AddOrder("O2", c2);
        const int o3 = AddOrder("O3", c2);
        const int o4 = AddOrder("O4", c3);
        const int o5 = AddOrder("O5", c4);
        const int o6 = AddOrder("O6", c5);
        const int o7 = AddOrder("O7", c6, ORDER_COLLECTION);
        const int o8 = AddOrder("O8", c7);
        const int o9 = AddOrder("O9", c1);
        AddOrder("O10", c3);
        AddOrder("O11", c4, ORDER_DELIVERY, 900);
        const int noCustomer = AddOrder("O12", c2);
        ModelContext().orders[noCustomer]->customer.location.code.clear();
        ModelContext().orders[9]->plan.deactivated = 1;
        // O6's customer is closed today: its stop refers to the day off.
        COrder& closed = *ModelContext().orders[o6];
        closed.customer.daysOff.AddWindow(trv::OleDate(2025, 3, 12), trv::OleDate(2025, 3, 12),
                                          "Fiesta local", "F1", 0);

        // D1 on R1: two trips; O3 is at O2's point; a lunch between O3 and O4.
        AddTrip(0, {{STOP_DEPOT, depot, 360, 360, 0},
                    {STOP_LOAD, warehouse, 380, 420, 15},
                    {STOP_DELIVERY, nullptr, 450, 470, 12, o1},
                    {STOP_DELIVERY, nullptr, 480, 495, 4, o2},
                    {STOP_DELIVERY, nullptr, 495, 505, 1, o3},
                    {STOP_LUNCHING, &c2, 505, 565, 0},
                    {STOP_DELIVERY, nullptr, 580, 600, 6, o4},
                    {STOP_DEPOT, depot, 620, 620, 9}});
        // Its second trip: the day off comes third, after a wait for the opening.
        AddTrip(0, {{STOP_LOAD, warehouse, 650, 680, 15},
                    {STOP_DELIVERY, nullptr, 760, 780, 20, o5},
                    {STOP_WAITING_FOR_OPEN, &c5, 800, 830, 5},
                    {STOP_DAY_OFF_CUSTOMER, nullptr, 830, 830, 0, o6},
                    {STOP_UNLOAD, warehouse, 860, 880, 18},
                    {STOP_DEPOT, depot, 910, 910, 14}});
        // D2 takes R1 over: a collection taken back to the warehouse.
        AddTrip(1, {{STOP_DEPOT, depot, 660, 660, 0},
                    {STOP_COLLECTION, nullptr, 700, 720, 11, o7},
                    {STOP_UNLOAD, warehouse, 750, 770, 16},
                    {STOP_DEPOT, depot, 800, 800, 14}});
        // D3's trailer was loaded the day before and is loaded again at midday.
        AddTrip(2, {{STOP_DEPOT, depot, 300, 300, 0},
                    {STOP_LOAD, warehouse, -30, 0, 0},
                    {STOP_DELIVERY, nullptr, 330, 350, 13, o8}});
        AddTrip(2, {{STOP_LOAD, warehouse, 700, 730, 15},
                    {STOP_DELIVERY, nullptr, 770, 790, 12, o9},
                    {STOP_DEPOT, depot, 820, 820, 12}});
        plan.Workspace().trips.GetPairPlan(0)->GetTrip(1)->stops[3].offDayWindow = 0;
    }

    // The four files of one generation with "ReportsWithStops" as given.
    void Generate(int reportsWithStops)
    {
        folder.Write("Config.ini",
                     "[Parameters]\nReportsWithStops=" + std::to_string(reportsWithStops) + "\n");
        trv::ClearProfileCache();
        const TPlanSnapshotPtr written = PlanOfGene(plan.gene);
        TReportRequest request;
        request.date = trv::OleDate(2025, 3, 12);
        request.plan = written.get();
        ASSERT_TRUE(CReports(document).Generate(kReportPlain, request));
    }

    std::string Written(const std::string& name) const
    {
        std::ifstream in(folder.File("out/" + name + ".txt"), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::deque<TLocationData> places;
    const TLocationData* depot = nullptr;
    const TLocationData* warehouse = nullptr;
    CTrevantorDoc document;
    ReportPlan plan;
};

TEST_F(ResultFilesTest, ThePlanWritesTheExpectedFiles)
{
    struct TCase
    {
        int reportsWithStops;
        std::string name;
        std::string expected;
    };
    const std::vector<TCase> cases = {
        {0, "SCHEDULING_RESULT", "SchedulingResult.txt"},
        {0, "OUTPUTFILE", "OutputFile.txt"},
        {0, "DRIVER_SUMMARY", "DriverSummary.txt"},
        {0, "DRIVER_TRIP_SUMMARY", "DriverTripSummary.txt"},
        // With the stops: the lunch counts as a subtrip and the closed customer gets a row. The
        // first generation left the plan as it was: its trips' kilometres are the same.
        {1, "SCHEDULING_RESULT", "SchedulingResultWithStops.txt"},
    };
    const bool write = std::getenv("TRV_WRITE_EXPECTED") != nullptr;
    const std::filesystem::path expected = trv::test::TestDataDir() + "/reports/results";
    int generated = -1;
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.expected);
        if (test.reportsWithStops != generated)
            Generate(test.reportsWithStops);
        generated = test.reportsWithStops;
        const std::string written = Written(test.name);
        if (write) {
            std::filesystem::create_directories(expected);
            std::ofstream(expected / test.expected, std::ios::binary) << written;
            continue;
        }
        std::ifstream in(expected / test.expected, std::ios::binary);
        std::ostringstream wanted;
        wanted << in.rdbuf();
        EXPECT_EQ(written, wanted.str());
    }
}

} // namespace
