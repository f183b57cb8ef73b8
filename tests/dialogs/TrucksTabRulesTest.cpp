// The resource editor's rules that need no window: day offsets of the working times, the tank
// list rebuilt in capacity order with its groups, the transport card's enabling, which identity
// edits show and the pair a new record's plates and driver name make.

#include "containers/SmartArray.h"
#include "dialogs/TrucksTab.h"
#include "model/ModelContext.h"
#include "model/Resources.h"
#include "model/Tanks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(TruckTimesRules, SplitAndJoinRoundTrip)
{
    struct Case
    {
        int minutes;
        int offset;
        int minuteOfDay;
        int tickedOffset; // the offset a newly ticked box would give
    };
    const Case cases[] = {
        {-120, -1, 1320, -1},  {1800, 1, 360, 1},  {1500, 1, 60, -1}, {3000, 2, 120, 1},
        {-1500, -2, 1380, -1}, {600, 0, 600, 1},   {1440, 1, 0, -1},  {0, 0, 0, -1},
        {-1440, -1, 0, -1},    {2879, 1, 1439, 1},
    };
    for (const Case& c : cases) {
        const TDayTime split = SplitDayOffset(c.minutes);
        EXPECT_EQ(split.dayOffset, c.offset) << c.minutes;
        EXPECT_EQ(split.minuteOfDay, c.minuteOfDay) << c.minutes;
        // Loaded with its box ticked when off the planning day; saved back unchanged.
        EXPECT_EQ(
            JoinDayOffset(split.minuteOfDay, split.dayOffset, split.dayOffset != 0, c.tickedOffset),
            c.minutes)
            << c.minutes;
    }
}

TEST(TruckTimesRules, ABoxTickedOrUntickedMovesTheTimeOnce)
{
    // Newly ticked: the box's own day; unticked: the planning day.
    EXPECT_EQ(JoinDayOffset(1320, 0, true, -1), -120);
    EXPECT_EQ(JoinDayOffset(360, 0, true, 1), 1800);
    EXPECT_EQ(JoinDayOffset(1320, -1, false, -1), 1320);
    EXPECT_EQ(JoinDayOffset(120, 2, false, 1), 120);
}

TEST(TruckTankRules, GroupsTexts)
{
    const std::pair<std::string, std::vector<int>> cases[] = {
        {"", {}}, {"4", {4}}, {"4-9", {4, 9}}, {"3-5-7", {3, 5, 7}}};
    for (const auto& [text, groups] : cases) {
        EXPECT_EQ(ParseTankGroups(text), groups) << text;
        CSmartIntArray array;
        for (int group : groups)
            array.Add(group);
        EXPECT_EQ(FormatTankGroups(array), text);
    }
}

TEST(TruckTankRules, RebuildSortsByCapacityAndKeepsEachRowsGroups)
{
    CTanks tanks;
    tanks.AddTank(50, 0); // replaced entirely
    RebuildTanks(tanks, {{3000, "3-5-7"}, {1000, "4"}, {2000, ""}, {1000, "9"}}, true);
    ASSERT_EQ(tanks.GetSize(), 4);
    const float capacities[] = {1000, 1000, 2000, 3000};
    const std::vector<std::vector<int>> groups = {{4}, {9}, {}, {3, 5, 7}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(tanks[k]->capacity, capacities[k]) << k;
        const CSmartIntArray& own = tanks.GetInitialGroupsPerTank()[static_cast<size_t>(k)];
        EXPECT_EQ(std::vector<int>(own.begin(), own.end()), groups[static_cast<size_t>(k)]) << k;
    }

    // Without the groups column no tank has groups.
    RebuildTanks(tanks, {{2000, "4"}, {1000, "5"}}, false);
    ASSERT_EQ(tanks.GetSize(), 2);
    EXPECT_EQ(tanks[0]->capacity, 1000);
    EXPECT_EQ(tanks.GetInitialGroupsPerTank()[1].GetSize(), 0);
}

TEST(TruckCardRules, EachCardTypeEnablesItsOwnFields)
{
    struct Case
    {
        int type;
        bool international;
        bool province, clearProvince, location, country;
    };
    const Case cases[] = {
        {kNationalCard, false, false, true, false, false},
        {kRegionalCard, true, true, false, false, true},
        {kLocalCard, false, false, true, true, false},
        {kLocalCard, true, false, true, true, true},
    };
    for (const Case& c : cases) {
        const TCardTypeControls controls = CardTypeControls(c.type, c.international);
        EXPECT_EQ(controls.province, c.province) << c.type;
        EXPECT_EQ(controls.clearProvince, c.clearProvince) << c.type;
        EXPECT_EQ(controls.location, c.location) << c.type;
        EXPECT_EQ(controls.clearLocation, !c.location) << c.type;
        EXPECT_EQ(controls.country, c.country) << c.type;
    }
}

TEST(TruckIdentityRules, CodesEqualToPlatesShowOnlyTheTruckPlate)
{
    struct Case
    {
        const char *truckCode, *truckPlate, *trailerCode, *trailerPlate;
        bool truckCodeShown, trailerCodeShown, trailerPlateShown;
    };
    const Case cases[] = {
        {"A1", "A1", "A1", "A1", false, false, false},
        {"A1", "A1", "R1", "R1", false, false, true},
        {"T7", "A1", "A1", "A1", true, false, true},
        {"A1", "A1", "R1", "A1", false, true, true},
    };
    for (const Case& c : cases) {
        const TIdentityShown shown =
            IdentityShown(c.truckCode, c.truckPlate, c.trailerCode, c.trailerPlate);
        EXPECT_EQ(shown.truckCode, c.truckCodeShown) << c.truckCode << c.truckPlate;
        EXPECT_EQ(shown.trailerCode, c.trailerCodeShown) << c.trailerCode << c.trailerPlate;
        EXPECT_EQ(shown.trailerPlate, c.trailerPlateShown) << c.trailerCode << c.trailerPlate;
    }
}

class NewPairRules : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ResetModelContext();
        ResetResources();
    }
    void TearDown() override
    {
        ResetResources();
        ResetModelContext();
    }
};

TEST_F(NewPairRules, ListedPlatesAndNamesAreReusedTheRestCreated)
{
    CResources& fleet = Resources();
    CTruck* truck = fleet.trucks.GetOrAdd("1234ABC");
    CDriver* driver = fleet.drivers.AddNew();
    driver->name = "Ana Ruiz";
    int existed = -1;
    // The listed truck and driver whatever the case; a new trailer carries its plate.
    CLorryDriver* first = AddLorryDriverByPlates(fleet, "1234abc", "R-1", "ANA RUIZ", existed);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(existed, 0);
    EXPECT_EQ(first->GetTruck(), truck);
    EXPECT_EQ(first->GetTrailerPlate(), "R-1");
    EXPECT_EQ(first->driver, driver);
    EXPECT_EQ(fleet.trucks.GetSize(), 1);

    // Other plates and name: other vehicles and a driver of the typed name.
    CLorryDriver* second = AddLorryDriverByPlates(fleet, "9999ZZZ", "R-2", "Luis", existed);
    EXPECT_EQ(existed, 0);
    EXPECT_NE(second->GetTruck(), truck);
    EXPECT_EQ(second->GetTruckPlate(), "9999ZZZ");
    EXPECT_EQ(second->GetDriverName(), "LUIS");
    EXPECT_EQ(fleet.pairs.GetSize(), 2);

    // The same three again are the listed pair.
    EXPECT_EQ(AddLorryDriverByPlates(fleet, "9999zzz", "r-2", "LUIS", existed), second);
    EXPECT_EQ(existed, 1);
    EXPECT_EQ(fleet.pairs.GetSize(), 2);
}

TEST(TruckCardRules, ProvincesStartWithNone)
{
    CSmartStringArray names;
    GetTransportCardProvinces(names);
    ASSERT_EQ(names.GetSize(), 51);
    EXPECT_EQ(names[0], "No Provincia");
    EXPECT_EQ(names[1], "Alava");
    EXPECT_EQ(names[50], "Zaragoza");
}

} // namespace
