/*
 * Checks the fleet model: how drivers, trucks and trailers are loaded, joined into lorries and
 * pairs, calculated, coloured, searched and released. Tests build their fleet through small
 * helpers that write to the catalogue behind Resources(), then call the list or object under test
 * and compare fields, use counts and row numbers. Settings come from UserParameters() and
 * ModelContext(), which tests change before the call that reads them. Rows are numbered in the
 * order pairs are added, so the order of the helper calls is part of what many expectations rely
 * on.
 */
#include "model/Resources.h"

#include "FleetCatalogueTest.h"
#include "KLV/Geodesy.h"
#include "KLV/Translate.h"
#include "MemoryFieldRecord.h"
#include "model/FleetNavigation.h"
#include "model/ModelContext.h"
#include "params/StateColors.h"
#include "params/TrevantorVariables.h"
#include "platform/UserPrompt.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Fixture whose helpers return pointers to objects held by the Resources() lists. Adding a pair
// already runs its calculation, so fields set after Pair() need another calculation before they
// show in derived values.
class FleetTest : public FleetCatalogueTest
{
  protected:
    // Loads one row into the shared record member and returns it by reference. The next call
    // overwrites that row, so a returned record is good for one load only.
    CMemoryFieldRecord& Record(CMemoryFieldRecord::Row row)
    {
        record.Current() = std::move(row);
        return record;
    }

    CTruck* Truck(const std::string& plate, const std::string& code = "")
    {
        CTruck* truck = Resources().trucks.GetOrAdd(plate);
        truck->code = code;
        return truck;
    }
    CTrailer* Trailer(const std::string& plate, float capacity = 0, const std::string& code = "")
    {
        CTrailer* trailer = Resources().trailers.GetOrAdd(plate);
        trailer->capacity[0] = capacity;
        trailer->code = code;
        return trailer;
    }
    // Goes through AddNew instead of GetOrAdd, so a repeated code is not looked up here; the tests
    // give each driver a code of his own.
    CDriver* Driver(const std::string& code, const std::string& name = "")
    {
        CDriver* driver = Resources().drivers.AddNew();
        driver->code = code;
        driver->name = name;
        return driver;
    }
    // Drops the flag telling whether the pair was already there. A test that needs it calls
    // pairs.Add directly.
    CLorryDriver* Pair(CLorry* lorry, CDriver* driver)
    {
        int existed = 0;
        return Resources().pairs.Add(lorry, driver, existed);
    }
    CLorry* Lorry(CTruck* truck, CTrailer* trailer)
    {
        return Resources().lorries.Add(truck, trailer);
    }

    CMemoryFieldRecord record;
};

// ---- Drivers ------------------------------------------------------------------------------------

TEST_F(FleetTest, DriversLoadOncePerCode)
{
    UserParameters().SiempreAñadirRecursos = 0;
    CDrivers& drivers = Resources().drivers;
    int isNew = -1;
    // Out-of-range input is replaced on load: the cost of -5.0 becomes 0, and the zero limits take
    // the user's defaults. The limit with cuts falls back to MaxWorkingTime, the same value as the
    // plain working limit.
    CDriver* first = drivers.LoadDriver(Record({{"DRIVER_CODE", "d1"},
                                                {"DRIVER_HOURLY_COST", "-5.0"},
                                                {"DRIVER_MAX_DRIVE", "0"},
                                                {"DRIVER_MAX_WORK", "0"},
                                                {"DRIVER_MAX_WORK_CON_CORTES", "0"}}),
                                        isNew);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(isNew, 1);
    EXPECT_EQ(first->hourlyCost, 0.0f);
    EXPECT_EQ(first->maximumDrivingMinutes, UserParameters().MaxDrivingTime);
    EXPECT_EQ(first->maximumWorkingMinutes, UserParameters().MaxWorkingTime);
    EXPECT_EQ(first->maximumWorkingMinutesWithCuts, UserParameters().MaxWorkingTime);

    // The code was stored from "d1", so finding it as "D1" shows that case is ignored. An empty
    // code gives null and adds no driver, which is why the size stays at 1.
    EXPECT_EQ(drivers.LoadDriver(Record({{"DRIVER_CODE", "D1"}}), isNew), first);
    EXPECT_EQ(isNew, 0);
    EXPECT_EQ(drivers.LoadDriver(Record({{"DRIVER_CODE", ""}}), isNew), nullptr);
    EXPECT_EQ(drivers.GetSize(), 1);

    trv::RecordingUserPrompt prompt;
    // With this setting on, a repeated code is refused: the load returns null and raises one
    // prompt instead of handing back the existing driver.
    UserParameters().SiempreAñadirRecursos = 1;
    EXPECT_EQ(drivers.LoadDriver(Record({{"DRIVER_CODE", "D1"}}), isNew), nullptr);
    ASSERT_EQ(prompt.calls.size(), 1u);
    EXPECT_EQ(prompt.calls[0].key, "ErrorDriverDuplicate");
    // This second setting lifts the refusal, and the load returns the existing driver again.
    UserParameters().PermitirVehiculosSinConductor = 1;
    EXPECT_EQ(drivers.LoadDriver(Record({{"DRIVER_CODE", "D1"}}), isNew), first);
}

TEST_F(FleetTest, DriverWindowsAndLunch)
{
    const CUserParameters& parameters = UserParameters();
    // An explicit 0 to 0 and a default-constructed window both count as unset and take WTFrom to
    // WTTo. A start of 0 alone does not: 0 to 600 is kept.
    struct Case
    {
        CTimeWindow window;
        CTimeWindow expected;
    } windows[] = {
        {{0, 0}, {parameters.WTFrom, parameters.WTTo}},
        {{}, {parameters.WTFrom, parameters.WTTo}},
        {{0, 600}, {0, 600}},
    };
    for (const Case& c : windows) {
        CDriver driver;
        driver.workingWindow = c.window;
        driver.CalculateFields(-1);
        EXPECT_EQ(driver.workingWindow.start, c.expected.start);
        EXPECT_EQ(driver.workingWindow.end, c.expected.end);
    }
    // Lunch must end after work starts at 480. An end of 480 only touches the start, so the window
    // is unset and its 30 minutes become 0; an end of 481 overlaps by one minute and both are
    // kept.
    for (auto [lunchEnd, kept] : {std::pair{480, false}, std::pair{481, true}}) {
        CDriver driver;
        driver.workingWindow = {480, 1020};
        driver.lunchWindow = {420, lunchEnd};
        driver.lunchMinutes = 30;
        driver.CalculateFields(-1);
        EXPECT_EQ(!driver.lunchWindow.IsUnset(), kept) << lunchEnd;
        EXPECT_EQ(driver.lunchMinutes, kept ? 30 : 0);
    }
}

TEST_F(FleetTest, RealTimeStartMovesTheWorkingStartToNow)
{
    UserParameters().ComenzarPlanificacionConHoraReal = 1;
    ModelContext().planningDate = trv::OleDate(2026, 3, 9);
    // 10:20 is minute 620, 80 past the start of 540, and the start moves there. 9:40 is minute
    // 580, only 40 past it, and the start stays at 540, so merely being later than the start is
    // not enough. The end stays at 1020 in both cases.
    for (auto [hour, minute, start] : {std::tuple{10, 20, 620}, std::tuple{9, 40, 540}}) {
        // The init-captures copy the two numbers, because C++17 does not let a lambda capture
        // structured bindings directly.
        ModelContext().clock = [hour = hour, minute = minute] {
            return TClockReading{2026, 3, 9, hour, minute};
        };
        CDriver driver;
        driver.workingWindow = {540, 1020};
        driver.CalculateFields(0);
        EXPECT_EQ(driver.workingWindow.start, start);
        EXPECT_EQ(driver.workingWindow.end, 1020);
    }
}

TEST_F(FleetTest, GeneralDaysOffAreReplacedAndDriversReleasedWithTheirLastPair)
{
    CDrivers& drivers = Resources().drivers;
    CDriver* driver = Driver("D1", "Ana");
    driver->daysOff.AddWindow(trv::OleDate(2026, 3, 2), trv::OleDate(2026, 3, 3), "own", "D1", 0);
    drivers.generalDaysOff.AddWindow(trv::OleDate(2026, 3, 10), trv::OleDate(2026, 3, 11), "all",
                                     "", 1);
    // The second refresh must replace the general window copied by the first one. Appending would
    // give three windows instead of two; the driver's own window, marked 0, survives both.
    drivers.RefreshGeneralDaysOff();
    drivers.RefreshGeneralDaysOff();
    ASSERT_EQ(driver->daysOff.GetSize(), 2);
    int general = 0;
    for (const CDateWindow* window : driver->daysOff)
        general += window->generalMark ? 1 : 0;
    EXPECT_EQ(general, 1);

    // Two uses are set by hand, so the first Release only lowers the count and returns false. The
    // second reaches zero, returns true and takes the driver off the list, after which the pointer
    // is not read again. Name and code match in either case.
    driver->useCount = 2;
    EXPECT_FALSE(drivers.Release("ana", "d1"));
    EXPECT_EQ(driver->useCount, 1);
    EXPECT_TRUE(drivers.Release("ANA", "D1"));
    EXPECT_EQ(drivers.GetSize(), 0);
}

// Notes which days-off tables are asked for; none opens.
class DaysOffTables : public CFieldRecordSource
{
  public:
    std::unique_ptr<CFieldRecord> Open(const std::string& definition,
                                       const TFieldRecordOpen& how) override
    {
        // The three parts are joined with blanks, so a request without a filter ends in a trailing
        // blank, as the first expected string below does.
        opened.push_back(definition + " " + how.file + " " + how.filter);
        return nullptr;
    }
    std::vector<std::string> opened;
};

TEST_F(FleetTest, DaysOffComeFromTheResourcesCompanionFiles)
{
    DaysOffTables tables;
    CDrivers& drivers = Resources().drivers;
    drivers.daysOffSource = {&tables, 1, "/plans/X.veh"};
    int isNew = 0;
    drivers.LoadGeneralDaysOff();
    drivers.LoadDriver(Record({{"DRIVER_CODE", "D1"}}), isNew);
    EXPECT_TRUE(tables.opened.empty()); // days off are off by default

    // Both settings are switched on before the same two loads are repeated. D2 is a new code, so
    // the call loads a driver rather than meeting D1 again.
    UserParameters().SchedulingTime = 1;
    UserParameters().DayOff = 1;
    drivers.LoadGeneralDaysOff();
    drivers.LoadDriver(Record({{"DRIVER_CODE", "D2"}}), isNew);
    // The general list is read whole from the .fstall companion, while a driver's own days come
    // from .fst filtered by his code. Both names replace the .veh ending of the resources path.
    EXPECT_EQ(tables.opened, (std::vector<std::string>{
                                 "INT_DAYOFF_ALL /plans/X.fstall ",
                                 "INT_DAYOFF_DRIVER /plans/X.fst OFF_DAY_CODE=\"D2\"",
                             }));
}

TEST_F(FleetTest, DaysOffFiltersAndCompanionNames)
{
    // The code under test is O'B" and holds both kinds of quote. A format that is empty or lacks
    // OFF_DAY_CODE gives the default filter. Otherwise each occurrence is replaced: inside single
    // quotes the apostrophe is doubled, while a bare one is wrapped in double quotes with the
    // inner double quote doubled.
    struct Case
    {
        const char* format;
        const char* filter;
    } cases[] = {
        {"", "OFF_DAY_CODE=\"O'B\"\"\""},
        {"NAME=1", "OFF_DAY_CODE=\"O'B\"\"\""},
        {"A='OFF_DAY_CODE' OR B=OFF_DAY_CODE", "A='O''B\"' OR B=\"O'B\"\"\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DriverDaysOffFilter(c.format, "O'B\""), c.filter) << c.format;
    // The .veh ending is recognised in either case and swapped for the new one. Another ending,
    // such as .txt, is kept and the new one is added after it.
    EXPECT_EQ(FleetCompanionFile("a/X.veh", ".fst"), "a/X.fst");
    EXPECT_EQ(FleetCompanionFile("a/X.VEH", ".adri"), "a/X.adri");
    EXPECT_EQ(FleetCompanionFile("a/X.txt", ".fst"), "a/X.txt.fst");
}

TEST_F(FleetTest, PlanningRecordsResetWithoutGrowing)
{
    // Three days make index 2 the last valid entry of dayPairs, the one written below.
    UserParameters().AvailableDays = 3;
    CDriversData data;
    data.ResetPlanningData(2);
    ASSERT_EQ(data.GetSize(), 2);
    data[1]->dayPairs[2] = 7;
    data[1]->value = 4;
    // The address is kept to show that ResetRecords refills the day table in place: the block must
    // be the same afterwards, with 0xFFFF in the used day and -1 as the value.
    const unsigned short* block = data[1]->dayPairs.begin();
    data.ResetRecords();
    EXPECT_EQ(data[1]->dayPairs.begin(), block);
    EXPECT_EQ(data[1]->dayPairs[2], 0xFFFF);
    EXPECT_EQ(data[1]->value, -1);
    EXPECT_EQ(data.counters.size(), 2u);
}

// ---- Lorries and pairs --------------------------------------------------------------------------

TEST_F(FleetTest, LorriesAreSharedByTheirVehicles)
{
    CTruck* truck = Truck("T1");
    CTrailer* trailer = Trailer("R1");
    CLorry* lorry = Lorry(truck, trailer);
    // A lorry is identified by its truck and trailer together. Asking for the same two returns the
    // existing lorry and leaves both use counts at 1.
    EXPECT_EQ(Lorry(truck, trailer), lorry);
    EXPECT_EQ(truck->useCount, 1);
    EXPECT_EQ(trailer->useCount, 1);
    // The same truck without a trailer is a different lorry, so the truck now counts two uses.
    CLorry* truckOnly = Lorry(truck, nullptr);
    EXPECT_NE(truckOnly, lorry);
    EXPECT_EQ(truck->useCount, 2);
    // With neither vehicle there is no lorry to make: the result is null and the list keeps its
    // two entries.
    EXPECT_EQ(Lorry(nullptr, nullptr), nullptr);
    EXPECT_EQ(Resources().lorries.GetSize(), 2);
}

TEST_F(FleetTest, FlagWordPacksTheBooleansAndTheMissingLorry)
{
    CLorryDriver* driverOnly = Pair(nullptr, Driver("D1"));
    EXPECT_EQ(driverOnly->flags, PAIR_WITHOUT_LORRY);
    CLorryDriver* pair = Pair(Lorry(Truck("T1"), nullptr), Driver("D2"));
    pair->frozen = 1;
    // Argument 1 packs the booleans into the flag word. Argument 0, used below, goes the other way
    // and sets the booleans from the word.
    pair->UpdateFlags(1);
    EXPECT_EQ(pair->flags, PAIR_FROZEN);
    // The word is written directly, so unpacking must set deactivated and clear the frozen left at
    // 1 above. The word itself must come through unchanged.
    pair->flags = PAIR_DEACTIVATED | PAIR_WITHOUT_LORRY;
    pair->UpdateFlags(0);
    EXPECT_EQ(pair->flags, PAIR_DEACTIVATED | PAIR_WITHOUT_LORRY);
    EXPECT_EQ(pair->deactivated, 1);
    EXPECT_EQ(pair->frozen, 0);

    // Clearing a clear flag still recalculates every driver.
    driverOnly->driver->maximumDrivingMinutes = 0;
    // The zero planted in D1, who belongs to another pair, turns back into MaxDrivingTime, which
    // shows that the recalculation reached him.
    pair->SetFrozen(false);
    EXPECT_EQ(driverOnly->driver->maximumDrivingMinutes, UserParameters().MaxDrivingTime);
}

TEST_F(FleetTest, PairCalculation)
{
    UserParameters().MaxDstNoDrive = 12.5f;
    CTruck* truck = Truck("T1");
    truck->base.code = "DEPOT";
    truck->base.city = "SORIA";
    truck->ability = 0;
    CDriver* withoutBase = Driver("D1");
    withoutBase->equalWorkTable = -1;
    CLorryDriver* pair = Pair(Lorry(truck, nullptr), withoutBase);
    // D1 has no base of his own, so adding the pair gives him the truck's. The same calculation
    // turns an equalWorkTable of -1 into 5 and a truck ability of 0 into 1.
    EXPECT_EQ(withoutBase->base.city, "SORIA");
    EXPECT_EQ(withoutBase->equalWorkTable, 5);
    EXPECT_EQ(pair->maximumDistanceWithoutDriving, 12.5f);
    EXPECT_EQ(truck->ability, 1.0f);

    CDriver* fictitious = Driver("D2");
    fictitious->equalWorkTable = -1;
    fictitious->base.code = "OWN";
    CLorryDriver* other = Pair(nullptr, fictitious);
    other->fictitious = 1;
    // Pair() has already calculated once, before fictitious was set, and has filled these fields.
    // They are put back to -1 and 0 so that the next calculation shows the fictitious case: the
    // table becomes 0 and the distance stays 0.
    fictitious->equalWorkTable = -1;
    other->maximumDistanceWithoutDriving = 0;
    other->CalculateFields(1);
    EXPECT_EQ(fictitious->equalWorkTable, 0);
    EXPECT_EQ(fictitious->base.code, "OWN");
    EXPECT_EQ(other->maximumDistanceWithoutDriving, 0.0f);
    // Without a lorry the text getters answer with empty strings.
    EXPECT_EQ(other->GetTruckPlate(), "");
    EXPECT_EQ(other->GetTrailerCode(), "");
}

TEST_F(FleetTest, Colours)
{
    CTruck* truck = Truck("T1");
    CLorryDriver* pair = Pair(Lorry(truck, nullptr), Driver("D1"));
    truck->highestRow = 47;
    EXPECT_EQ(pair->GetColor(), 0x0200FF00u);
    // The custom colour supplies the low three bytes and the 0x02 on top is kept: 0x123456 gives
    // 0x02123456. The pair is recalculated before the colour is read.
    pair->customColor = 0x123456;
    pair->CalculateFields(1);
    EXPECT_EQ(pair->GetColor(), 0x02123456u);

    TStateColors colors;
    // Each state gets its index plus one as colour, so no two are alike and 0 is left to mean that
    // colorOf found no such key.
    for (int i = 0; i < kStateColorCount; ++i)
        colors.colors[static_cast<size_t>(i)] = static_cast<uint32_t>(i + 1);
    auto colorOf = [&](const char* key) {
        for (int i = 0; i < kStateColorCount; ++i)
            if (const char* name = TStateColors::KeyOf(i); name && std::string(name) == key)
                return static_cast<uint32_t>(i + 1);
        return 0u;
    };
    // Both bases get real coordinates first, since a base that is not located changes the
    // resulting colour, as the last check of this test shows.
    truck->base.coordinates.longitude = truck->endBase.coordinates.longitude = -3;
    truck->base.coordinates.latitude = truck->endBase.coordinates.latitude = 40;
    // The rows pin which state wins when several apply. The true first field beats frozen, and so
    // does a second field of 0 with 0x1 set; with 5 there, frozen wins over 0x1. A deactivated
    // pair gives Deactivated with either 0 or 5.
    struct Case
    {
        TPairTripsView trips;
        int flags;
        const char* key;
    } cases[] = {
        {{true, 0, 0, 0x1}, PAIR_FROZEN, "ClonEscoba"},
        {{false, 0, 0, 0x1}, PAIR_FROZEN, "NonWorkingVehicles"},
        {{false, 5, 0, 0x1}, PAIR_FROZEN, "Frozen"},
        {{false, 5, 0, 0x201}, 0, "IncompatibilidadImposible"},
        {{false, 5, 0, 0x41}, 0, "BadAssigned"},
        {{false, 5, 0, 0x3}, 0, "Late"},
        {{false, 5, 0, 0x10}, 0, "Underload"},
        {{false, 5, 0, 0}, PAIR_DEACTIVATED, "Deactivated"},
        {{false, 0, 0, 0}, PAIR_DEACTIVATED, "Deactivated"},
        {{false, 5, 0, 0}, 0, "Normal"},
    };
    for (const Case& c : cases) {
        pair->flags = c.flags;
        EXPECT_EQ(pair->GetStateColor(c.trips, colors), colorOf(c.key)) << c.key;
    }
    // Losing only the latitude of the end base is enough for NotLocated, although the start base
    // is still located.
    truck->endBase.coordinates.latitude = kNotLocatedCoordinate;
    pair->flags = 0;
    EXPECT_EQ(pair->GetStateColor({false, 5, 0, 0x1}, colors), colorOf("NotLocated"));
}

TEST_F(FleetTest, CatalogueReachesThePairsVehiclesAndDriver)
{
    CTruck* truck = Truck("T1");
    CDriver* driver = Driver("D1");
    CLorryDriver* pair = Pair(Lorry(truck, nullptr), driver);
    CModelNavigation navigation;
    EXPECT_EQ(navigation.GetPairTruck(*pair).Get<CTruck>(), truck);
    EXPECT_TRUE(navigation.GetPairTrailer(*pair).IsNull());
    EXPECT_EQ(navigation.GetPairDriver(*pair).Get<CDriver>(), driver);
    // A truck passed where a pair is expected gives a null reference, just as the missing trailer
    // does above.
    EXPECT_TRUE(navigation.GetPairDriver(*truck).IsNull());
}

// ---- The pair list ------------------------------------------------------------------------------

TEST_F(FleetTest, AddingAPairTwiceFindsIt)
{
    CLorry* lorry = Lorry(Truck("T1"), nullptr);
    CDriver* driver = Driver("D1");
    // Starting from -1 shows that Add writes the flag on both paths: 0 for a new pair, 1 for one
    // found. Finding it must not add a use to the lorry or the driver.
    int existed = -1;
    CLorryDriver* pair = Resources().pairs.Add(lorry, driver, existed);
    EXPECT_EQ(existed, 0);
    EXPECT_EQ(Resources().pairs.Add(lorry, driver, existed), pair);
    EXPECT_EQ(existed, 1);
    EXPECT_EQ(lorry->useCount, 1);
    EXPECT_EQ(driver->useCount, 1);
    EXPECT_EQ(pair->row, 0);
}

TEST_F(FleetTest, FindLorryDriverFallsBackInOrder)
{
    // Row 0: driver only. Row 1: trailer R1 and truck T1 with driver D2.
    Pair(nullptr, Driver("D1"));
    Pair(Lorry(Truck("T1", "TC1"), Trailer("R1", 0, "RC1")), Driver("D2"));
    CLorriesDrivers& pairs = Resources().pairs;
    // A row number that cannot occur, so the check below proves that the lookup writes its output
    // argument.
    int row = -5;
    EXPECT_EQ(pairs.FindLorryDriver("", "", "D1", row), 0);
    EXPECT_EQ(row, 0);
    // Without a primary row the chain's last result is the answer: trailer code, then plate.
    Pair(nullptr, Driver("RC1"));
    // Row 2 now has a driver coded RC1, the same text as the trailer code in row 1. The answer is
    // row 1, so the first argument is not matched against driver codes.
    EXPECT_EQ(pairs.FindLorryDriver("RC1", "", "", row), 1);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(pairs.FindLorryDriver("R1", "", "", row), 1);
    EXPECT_EQ(row, 1);
    // A driver-only primary row is the answer; the steps that need vehicle texts are skipped.
    Pair(Lorry(nullptr, Trailer("R9")), nullptr);
    EXPECT_EQ(pairs.FindLorryDriver("", "", "RC1", row), 2);
    EXPECT_EQ(row, 2);

    CFleetLookups lookups;
    InstallFleetLookups();
    EXPECT_EQ(ModelContext().fleet->GetPairCount(), 4);
    EXPECT_EQ(lookups.FindByDriverCode("d2"), 1);
    EXPECT_EQ(lookups.FindLorryDriver("RC1", "TC1", "D2"), 1);
    std::string code;
    int driverRow = 0;
    // Row 3 is the R9 trailer added with a null driver, so there is no driver to report.
    EXPECT_FALSE(lookups.GetPairDriver(3, code, driverRow));
}

TEST_F(FleetTest, RangedLookups)
{
    for (int i = 0; i < 8; ++i)
        Pair(nullptr, Driver("D" + std::to_string(i), i == 2 ? "Luis Gil" : "Ana"));
    const CLorriesDrivers& pairs = Resources().pairs;
    // Only row 2 holds Luis. The search starts at row 5, so it finds him only when the last
    // argument is true and it may go on from the top; with false the answer is -1. The partial
    // name matches because the fourth argument is false.
    EXPECT_EQ(pairs.FindByDriverName("luis", 5, -2, false, true), 2);
    EXPECT_EQ(pairs.FindByDriverName("luis", 5, -2, false, false), -1);
    // Row 5 is an Ana, yet a range whose end, 3, lies before its start finds nothing even with the
    // last argument true. A start of 8, one past the last row, finds nothing either.
    EXPECT_EQ(pairs.FindByDriverName("ana", 5, 3, true, true), -1);
    EXPECT_EQ(pairs.FindByDriverName("ana", 8, -2, true, false), -1);
    EXPECT_EQ(pairs.FindByDriverName("LUIS GIL", 0, 3, true, false), 2);
}

// A driver of several pairs prefers his first active one with the cheapest trailer, and lists
// the pair calculated last first. A pair's flags changed inside a batch of recalculations reach
// the drivers when the batch ends.
TEST_F(FleetTest, EachDriverPrefersHisActivePairWithTheCheapestTrailer)
{
    CDriver* ana = Driver("ANA");
    CDriver* luis = Driver("LUIS");
    const std::pair<float, CDriver*> rows[] = {{2, ana}, {3, luis}, {1, ana}, {1, ana}, {1, luis}};
    for (const auto& [kmCost, driver] : rows) {
        // The list size before adding is the row the new pair will take, so plates T2 and R2
        // belong to row 2.
        const std::string plate = std::to_string(Resources().pairs.GetSize());
        CTrailer* trailer = Trailer("R" + plate);
        trailer->kmCost = kmCost;
        Pair(Lorry(Truck("T" + plate), trailer), driver);
    }
    CLorriesDrivers& pairs = Resources().pairs;
    pairs[4]->deactivated = 1;
    pairs.CalculateAll();
    auto listed = [](const CDriver* driver) {
        return std::vector<unsigned>(driver->pairRows.begin(), driver->pairRows.end());
    };
    // Ana's rows 2 and 3 tie at cost 1 and the first wins over row 0 at cost 2. Luis gets row 1 at
    // cost 3 because his cheaper row 4 is deactivated, though it still appears in his list.
    EXPECT_EQ(ana->pairRow, 2);
    EXPECT_EQ(listed(ana), (std::vector<unsigned>{3, 0, 2}));
    EXPECT_EQ(luis->pairRow, 1);
    EXPECT_EQ(listed(luis), (std::vector<unsigned>{4, 1}));

    {
        // The block's closing brace ends the batch, so the preferred rows are checked only after
        // it. Row 1 is then off and row 4 on, which moves Luis to row 4 and leaves Ana where she
        // was.
        const CDriverRecalculationBatch batch(pairs);
        pairs[1]->SetDeactivated(true);
        pairs[4]->SetDeactivated(false);
    }
    EXPECT_EQ(luis->pairRow, 4);
    EXPECT_EQ(ana->pairRow, 2);
}

TEST_F(FleetTest, DriversSharingALorryListEachOtherAndCutTheirWindows)
{
    CLorry* lorry = Lorry(Truck("T1"), nullptr);
    struct
    {
        int priority;
        CTimeWindow window;
    } drivers[] = {{1, {360, 1200}}, {0, {900, 1300}}, {1, {1300, 1400}}};
    for (const auto& d : drivers) {
        // Priority alone would repeat, since two drivers have 1, so the start minute is added to
        // make each code different.
        CDriver* driver = Driver("D" + std::to_string(d.priority) + std::to_string(d.window.start));
        driver->workingWindow = d.window;
        driver->maximumWorkingMinutes = 480;
        Pair(lorry, driver)->driverPriority = d.priority;
    }
    CLorriesDrivers& pairs = Resources().pairs;
    pairs.CalculateAll();
    for (const CLorryDriver* pair : pairs) {
        ASSERT_EQ(pair->possibleDrivers.GetSize(), 3);
        // The driver with priority 0 comes first although he was added second; the two with
        // priority 1 follow as rows 0 and 2.
        EXPECT_EQ(pair->possibleDrivers[0]->row, 1);
        EXPECT_EQ(pair->possibleDrivers[1]->row, 0);
        EXPECT_EQ(pair->possibleDrivers[2]->row, 2);
    }
    // 360 + 480 is before 900: the first driver stops where the second starts. 900 + 480 is
    // not before 1300, so the second keeps his end.
    EXPECT_EQ(pairs[0]->driver->workingWindow.end, 900);
    EXPECT_EQ(pairs[1]->driver->workingWindow.end, 1300);
    // The lorry keeps the earliest and the latest start among its three drivers.
    EXPECT_EQ(lorry->firstStart, 360);
    EXPECT_EQ(lorry->lastStart, 1300);
}

// Lets every driver take every vehicle, so that the choice of lorry below depends on capacity and
// not on permissions.
class AllowAll : public CDriverVehicleMatrix
{
  public:
    void Build(int) override {}
    bool MayDrive(int, int) const override { return true; }
};

TEST_F(FleetTest, ADriverWithoutLorryTakesTheLargestFreeOne)
{
    AllowAll matrix;
    Resources().driverVehicleMatrix = &matrix;
    Pair(Lorry(Truck("T0"), Trailer("R0", 20000)), nullptr);
    CLorry* large = Lorry(Truck("T1"), Trailer("R1", 30000));
    Pair(large, nullptr);
    Pair(Lorry(Truck("T2"), Trailer("R2", 30000)), nullptr);
    // This pair has a driver but no lorry until CalculateAll gives him one. T1 and T2 tie at 30000
    // and the first is taken, ahead of T0 at 20000. T1 then counts two uses: its own pair and this
    // one.
    CLorryDriver* waiting = Pair(nullptr, Driver("D1"));
    Resources().pairs.CalculateAll();
    EXPECT_EQ(waiting->lorry, large);
    EXPECT_EQ(large->useCount, 2);

    // Only the random fallback is left: the same seed picks the same lorry.
    auto pick = [&] {
        // Seeding again before each pick is needed because drawing a number advances the
        // generator.
        ModelContext().random.seed(314);
        return Resources().pairs.PickLorryForDriver(0);
    };
    const CLorryDriver* first = pick();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(pick(), first);
}

class RejectByRow : public CPairWarehouseRejections
{
  public:
    // With 33 warehouses the last index, 32, no longer fits in one 32-bit word. A mask that
    // wrapped round would put it on the bit of warehouse 0 and make the two pairs look alike.
    int GetWarehouseCount() const override { return 33; }
    // Pair 0 is rejected by warehouse 0, pair 1 by warehouse 32.
    bool IsRejected(int pairRow, int warehouse) const override
    {
        return warehouse == (pairRow == 0 ? 0 : 32);
    }
};

TEST_F(FleetTest, WarehouseMasksOfMoreThan32WarehousesStayApart)
{
    RejectByRow rejections;
    Resources().warehouseRejections = &rejections;
    Pair(nullptr, Driver("D1"));
    Pair(nullptr, Driver("D2"));
    CSmartStringArray masks;
    // The pairs reject different warehouses, so two masks are built, and the second pair gets
    // class 1, counted from 0.
    EXPECT_EQ(Resources().pairs.BuildWarehouseMasks(masks), 2);
    EXPECT_EQ(masks.GetSize(), 2);
    EXPECT_EQ(Resources().pairs.distinctWarehouseMasks, 2);
    EXPECT_EQ(Resources().pairs[1]->warehouseClass, 1);
}

TEST_F(FleetTest, TransportCardTypes)
{
    CSmartStringArray names;
    FillTransportCardTypes(names);
    ASSERT_EQ(names.GetSize(), 3);
    // Comparing with the translated text keeps the check independent of the language in use.
    EXPECT_EQ(names[1], Translate("Comarcal"));
}

} // namespace
