// Trucks, trailers, drivers and lorry-driver pairs through their key sets: bounds of the times,
// the fields the parameters make required, defaults taken at building, and a resource file
// read back; the stop point and totals key sets of a plan's results.

#include "KeySetFileTest.h"
#include "model/Resources.h"
#include "model/Trailer.h"
#include "model/TruckTrips.h"
#include "params/Parameters.h"

namespace {

class FleetKeySetsTest : public KeySetFileTest
{
  protected:
    // Reads one record of `text` through the definition "FLEET" into the entity with the key
    // set of `slot`; the definition's required-field messages go to `required`.
    template <class Entity>
    void ReadOne(int slot, const std::string& text, Entity& entity,
                 std::vector<std::string>* required = nullptr)
    {
        program.Write("fleet.txt", text);
        CFetch fetch;
        ASSERT_TRUE(fetch.Init("FLEET", "", "", FETCH_MODE_READ, program.File("fleet.txt"), "", "",
                               1, nullptr, "", program.File("Data.ini")));
        CFetchFieldRecord record(fetch);
        ASSERT_TRUE(record.MoveNext());
        EXPECT_EQ(TrevantorVariables().GetKeySet(slot).ReadFromFetch(entity, record, 0, nullptr),
                  1);
        if (required)
            required->assign(fetch.m_arrRequiredMessages.begin(),
                             fetch.m_arrRequiredMessages.end());
    }

    static constexpr const char* kFleet =
        "[FLEET_FORMAT]\nTYPE=ASCII\nSEPARATOR=;\n[FLEET]\nDRIVER_START=1\nDRIVER_END=2\n"
        "DRIVER_LUNCH_START_TIME=3\nDRIVER_MAX_DRIVE=4\nDRIVER_MAX_WORK=5\n"
        "DRIVER_MAX_WORK_CON_CORTES=6\nDRIVER_BREAKFAST_TIME=7\n"
        "DRIVER_ACUMULATED_WORKING_TIME=8\nDRIVER_CODE=9\nTRUCK_PLATE=10\nTRUCK_BASE_CODE=11\n"
        "SPEED_LEVEL_ID=12\nRESOURCE_INDEX=13\nTRANSPORT_CARD_TYPE=14\n";
};

TEST_F(FleetKeySetsTest, TimesStayWithinTheirBounds)
{
    definitions = kFleet;
    Build("");
    CDriver driver;
    ReadOne(KEYS_DRIVER, "50:00;50:00;-30:00;25:00;25:00;25:00;24:30;100:00;D1\n", driver);
    struct Case
    {
        const char* name;
        int32_t value;
        int32_t expected;
    } cases[] = {
        {"DRIVER_START", driver.workingWindow.start, 2879},
        {"DRIVER_END", driver.workingWindow.end, 2880},
        {"DRIVER_LUNCH_START_TIME", driver.lunchWindow.start, -1440},
        {"DRIVER_MAX_DRIVE", driver.maximumDrivingMinutes, 1439},
        {"DRIVER_MAX_WORK", driver.maximumWorkingMinutes, 1439},
        {"DRIVER_MAX_WORK_CON_CORTES", driver.maximumWorkingMinutesWithCuts, 1439},
        {"DRIVER_BREAKFAST_TIME", driver.breakfastTime, 1439},
        // Bounded only from below.
        {"DRIVER_ACUMULATED_WORKING_TIME", driver.accumulatedWorkingMinutes, 6000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value, c.expected) << c.name;

    // An empty speed class is the normal one; a class beyond the range is the last one.
    SetTranslation("DBD_NORMAL", "Normal speed");
    Build("");
    CTruck truck;
    truck.speedLevel = 0;
    ReadOne(KEYS_TRUCK, ";;;;;;;;;T1;B1;\n", truck);
    EXPECT_EQ(truck.speedLevel, 2);
    const CTrevantorVariablesKeys& truckKeys = TrevantorVariables().GetKeySet(KEYS_TRUCK);
    int numeric = 0;
    EXPECT_EQ(truckKeys.FormatValue(truckKeys.FindVariable("SPEED_LEVEL_ID"), truck, numeric),
              "Normal speed");
    ReadOne(KEYS_TRUCK, ";;;;;;;;;T1;B1;9\n", truck);
    EXPECT_EQ(truck.speedLevel, 4);
    // 4 is no speed class: it shows no name.
    EXPECT_EQ(truckKeys.FormatValue(truckKeys.FindVariable("SPEED_LEVEL_ID"), truck, numeric), "");
}

TEST_F(FleetKeySetsTest, ATrailersBaseIsItsCityAndPostcode)
{
    Build("");
    CMemoryFieldRecord record;
    record.Current() = {
        {"TRAILER_PLATE", "R1"}, {"TRAILER_BASE", "Madrid"}, {"TRAILER_CP_BASE", "28001"}};
    CTrailer trailer;
    ASSERT_TRUE(TrevantorVariables().ReadEntity(ENTITY_TRAILER, trailer, record, 0, nullptr));
    EXPECT_EQ(trailer.base.city, "Madrid");
    EXPECT_EQ(trailer.base.postcode, "28001");
}

// Without vehicles lacking a driver, a truck needs its base and a driver its code.
TEST_F(FleetKeySetsTest, VehiclesWithoutDriverDecideTheRequiredFields)
{
    definitions = kFleet;
    for (const int allowed : {0, 1}) {
        SCOPED_TRACE(allowed);
        UserParameters().PermitirVehiculosSinConductor = allowed;
        Build("");
        std::vector<std::string> required;
        CTruck truck;
        ReadOne(KEYS_TRUCK, ";;;;;;;;;T1;;\n", truck, &required);
        EXPECT_EQ(required.size(), allowed ? 0u : 2u);
        CDriver driver;
        ReadOne(KEYS_DRIVER, "08:00;18:00;;;;;;;\n", driver, &required);
        EXPECT_EQ(required.size(), allowed ? 0u : 2u);
        const CTrevantorVariablesKeys& keys = TrevantorVariables().GetKeySet(KEYS_DRIVER);
        EXPECT_EQ(keys.GetVariable(keys.FindVariable("DRIVER_CODE"))->usageMask, allowed ? 7 : 39);
    }
}

TEST_F(FleetKeySetsTest, PairsWriteTheirRowAndReadTheirCardType)
{
    definitions = kFleet;
    UserParameters().CostForResourceUsed = 5;
    Build("");
    UserParameters().CostForResourceUsed = 9; // too late for the key set
    CLorryDriver pair(nullptr, nullptr);
    pair.row = 3;
    ReadOne(KEYS_RESOURCE, ";;;;;;;;;;;;7;2\n", pair);
    EXPECT_EQ(pair.row, 3);
    EXPECT_EQ(pair.transportCardType, 2);
    const CTrevantorVariablesKeys& keys = TrevantorVariables().GetKeySet(KEYS_RESOURCE);
    EXPECT_EQ(std::get<float>(
                  keys.GetVariable(keys.FindVariable("COST_FOR_RESOURCE_USED"))->defaultValue),
              5.0f);
    CMemoryFieldRecord written;
    ASSERT_TRUE(TrevantorVariables().WriteEntity(ENTITY_RESOURCE, pair, written, 0));
    EXPECT_EQ(written.Current()["RESOURCE_INDEX"], "3");
}

// A truck whose end base lies at latitude 40 and longitude -3, a trailer with three tanks and a
// load, a driver and a pair with a local transport card, each written, read and written again.
TEST_F(FleetKeySetsTest, AResourceFileReadBackGivesTheSameFields)
{
    CListaCondicionantes& requirements = Requirements();
    DefineColumns("TRUCKS", {KEYS_TRUCK});
    DefineColumns("DRIVERS", {KEYS_DRIVER});
    DefineColumns("PAIRS", {KEYS_RESOURCE}, &requirements);
    Build("");
    InstallRequirements(requirements);

    CTruck truck;
    truck.plate = "1234ABC";
    truck.base.code = "B1";
    truck.endBase.code = "E1";
    truck.endBase.coordinates.latitude = 40.0;
    truck.endBase.coordinates.longitude = -3.0;
    CTruck readTruck;
    const auto [truckFirst, truckSecond] = RoundTrip("TRUCKS", ENTITY_TRUCK, truck, readTruck);
    EXPECT_EQ(truckSecond, truckFirst);
    EXPECT_EQ(Column("TRUCKS", truckFirst, "TRUCK_END_BASE_LATITUDE").substr(0, 3), "40.");
    EXPECT_EQ(readTruck.endBase.coordinates.latitude, 40.0);

    // With and without tank identifiers: a trailer read without them must not come back with
    // one identifier repeated, which would keep only one tank.
    for (const char* identifiers : {"0|1|2", ""}) {
        SCOPED_TRACE(identifiers);
        CTrailer trailer;
        trailer.plate = "R1";
        CMemoryFieldRecord tanks;
        tanks.Current() = {{"TRAILER_PLATE", "R1"},
                           {"TANKS", "1000|2000|3000"},
                           {"TANKS_IDS", identifiers},
                           {"PRODUCTS_LOADED", "A"},
                           {"QUANTITIES_LOADED", "900"}};
        ASSERT_TRUE(TrevantorVariables().ReadEntity(ENTITY_TRAILER, trailer, tanks, 0, nullptr));
        ASSERT_EQ(trailer.tanks.GetSize(), 3);
        // The tanks' lists go through a record: a separated file needs the resource
        // definitions' own list settings.
        CMemoryFieldRecord written;
        ASSERT_TRUE(TrevantorVariables().WriteEntity(ENTITY_TRAILER, trailer, written, 0));
        EXPECT_EQ(written.Current()["TANKS_IDS"], identifiers);
        CTrailer readTrailer;
        ASSERT_TRUE(
            TrevantorVariables().ReadEntity(ENTITY_TRAILER, readTrailer, written, 0, nullptr));
        CMemoryFieldRecord again;
        ASSERT_TRUE(TrevantorVariables().WriteEntity(ENTITY_TRAILER, readTrailer, again, 0));
        EXPECT_EQ(again.Current(), written.Current());
        EXPECT_EQ(readTrailer.tanks.GetSize(), 3);
        EXPECT_EQ(readTrailer.tanks.WasLoaded(), trailer.tanks.WasLoaded());
    }

    CDriver driver;
    driver.code = "D1";
    driver.workingWindow = CTimeWindow(480, 1080);
    driver.lunchWindow = CTimeWindow(780, 840);
    CDriver readDriver;
    const auto [driverFirst, driverSecond] =
        RoundTrip("DRIVERS", ENTITY_DRIVER, driver, readDriver);
    EXPECT_EQ(driverSecond, driverFirst);
    EXPECT_EQ(readDriver.lunchWindow, CTimeWindow(780, 840));

    CLorryDriver pair(nullptr, nullptr);
    pair.transportCardType = 2;
    pair.cardLocation.code = "L9";
    pair.requirements.Init(requirements.GetSize());
    pair.requirements.SetValue(1, 4);
    CLorryDriver readPair(nullptr, nullptr);
    readPair.requirements.Init(requirements.GetSize());
    const auto [pairFirst, pairSecond] = RoundTrip("PAIRS", ENTITY_RESOURCE, pair, readPair);
    EXPECT_EQ(pairSecond, pairFirst);
    EXPECT_EQ(readPair.transportCardType, 2);
    EXPECT_EQ(readPair.requirements.GetInt(1), 4);
}

// A stop's type shows by its translated name, type 0 by nothing; the explanation lists the
// types; the bare name shared with the totals leads to the stop point key set.
TEST_F(FleetKeySetsTest, StopTypesShowTheirNamesAndSharedNamesLeadToTheStops)
{
    SetTranslation("WaitingForOpen", "Waiting for the opening");
    SetTranslation("TypeExplanation", "Types: %s");
    Build("");
    const CTrevantorVariablesKeys& stops = TrevantorVariables().GetKeySet(KEYS_STOP_POINT);
    const int type = stops.FindVariable("STOP_POINT_TYPE");
    CStopPoint stop;
    int numeric = 0;
    for (const auto& [value, text] : {std::pair<int, std::string>{7, "Waiting for the opening"},
                                      {0, ""},
                                      {STOP_DAY_OFF_CUSTOMER, "DayOffCustomer"}}) {
        stop.type = value;
        EXPECT_EQ(stops.FormatValue(type, stop, numeric), text) << value;
    }
    EXPECT_EQ(stops.GetVariable(type)->explanationKey,
              "Types: Depot, Load, Unload, Delivery, Collection, Sleeping, Waiting for the "
              "opening, Return, Deactivated, NotLocated, NotScheduled, Cleaning, DrivingRest, "
              "PlataformaDistribucionCollection, PlataformaDistribucionDelivery, Lunching, "
              "SleepOutHome, DayOff, Parking, DayOffCustomer");

    EXPECT_EQ(TrevantorVariables().Lookup("KMENVACIO_VS_KM"), &stops);
    const CTrevantorVariablesKeys& totals = TrevantorVariables().GetKeySet(KEYS_TRIP_TOTALS);
    const TVarKeyStruct* own = totals.GetVariable(totals.FindVariable("KMENVACIO_VS_KM"));
    ASSERT_NE(own, nullptr);
    TTripTotals values;
    EXPECT_EQ(own->member->Locate(values), static_cast<void*>(&values.emptyKmPercent));
}

// The stop texts no decoding gives are held apart: a stop without them writes them empty and
// gains none by being read; a text given through the catalogue is written, and a copy of the
// stop carries a text of its own.
TEST_F(FleetKeySetsTest, StopTextsAreWrittenWhenGivenAndCopiedApart)
{
    Build("");
    CTrevantorVariables& catalogue = TrevantorVariables();
    const CTrevantorVariablesKeys& stops = catalogue.GetKeySet(KEYS_STOP_POINT);
    const char* const kKeys[] = {"STOP_POINT_REAL_LOADED", "STOP_POINT_REAL_REMAIN",
                                 "STOP_POINT_PRODUCT_QUANTITIES",
                                 "STOP_POINT_CONDUCTORES_CON_ESCOBA"};
    CStopPoint stop;
    CMemoryFieldRecord empty;
    ASSERT_TRUE(catalogue.WriteEntity(ENTITY_STOP_POINT, stop, empty, 0));
    int numeric = 0;
    for (const char* key : kKeys) {
        EXPECT_EQ(empty.Current()[key], "") << key;
        EXPECT_EQ(stops.FormatValue(stops.FindVariable(key), stop, numeric), "") << key;
    }
    EXPECT_FALSE(stop.texts.Any());

    for (const char* key : kKeys) {
        const TVarKeyStruct* variable = stops.GetVariable(stops.FindVariable(key));
        ASSERT_NE(variable, nullptr) << key;
        *static_cast<std::string*>(variable->member->Locate(stop)) = std::string(key) + "!";
    }
    CStopPoint copy = stop;
    copy.texts.Edit().escobaDrivers = "D8";
    CMemoryFieldRecord given;
    ASSERT_TRUE(catalogue.WriteEntity(ENTITY_STOP_POINT, stop, given, 0));
    for (const char* key : kKeys)
        EXPECT_EQ(given.Current()[key], std::string(key) + "!") << key;
    EXPECT_EQ(copy.texts.Read().realRemain, "STOP_POINT_REAL_REMAIN!");
}

// What a plan's results write: a stop its day count and times but none of the dates computed
// from them, a vehicle's load state its clock, its totals the average speed with every decimal.
TEST_F(FleetKeySetsTest, ResultsWriteTheirOwnFields)
{
    definitions = "[TOTALS_FORMAT]\nTYPE=ASCII\nSEPARATOR=;\n[TOTALS]\nAVERAGE_SPEED=1\n"
                  "KM_VS_ENTREGAS=2\nTOTAL_COST=3\n";
    Build("");
    CTrevantorVariables& catalogue = TrevantorVariables();

    CStopPoint stop;
    stop.start = 1500;
    stop.end = 1530;
    CMemoryFieldRecord stopRecord;
    ASSERT_TRUE(catalogue.WriteEntity(ENTITY_STOP_POINT, stop, stopRecord, 0));
    EXPECT_EQ(stopRecord.Current()["STOP_DAYS"], "1500");
    EXPECT_EQ(stopRecord.Current()["STOP_POINT_START"], "1500");
    EXPECT_EQ(stopRecord.Current()["STOP_POINT_END"], "1530");
    for (const auto& [name, value] : stopRecord.Current())
        EXPECT_EQ(name.find("SCHEDULING_DATE"), std::string::npos) << name;

    CTruckTrips plan;
    plan.loadState.currentTime = 615;
    CMemoryFieldRecord planRecord;
    ASSERT_TRUE(catalogue.WriteEntity(ENTITY_LORRY_TOTALS, plan, planRecord, 0));
    EXPECT_EQ(planRecord.Current()["ARRIVAL_TIME_TO_DEPOT"], "615");

    TTripTotals totals;
    totals.averageSpeed = 61.25f;
    totals.kmPerDelivery = 12.5f;
    totals.totalCost = 3.25f;
    const std::string line = Write("TOTALS", "totals.txt", [&](CFieldRecord& record) {
        return catalogue.WriteEntity(ENTITY_TRIP_TOTALS, totals, record, 0);
    });
    EXPECT_EQ(line.substr(0, line.find_first_of("\r\n")), "61.25000000000000000000;12.50;3.25");
}

} // namespace
