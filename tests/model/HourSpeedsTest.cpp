// Hour speed factors by week day, the departure hour's factor, and the trip incompatibility
// table built from its rules.

#include "model/HourSpeeds.h"

#include "CleanModelTest.h"
#include "KLV/AppGlobals.h"
#include "KLV/Fetch.h"
#include "KLV/Translate.h"
#include "MemoryFieldRecord.h"
#include "TempFolder.h"
#include "TestPaths.h"
#include "params/FetchFieldRecord.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Row = CMemoryFieldRecord::Row;

class HourSpeedsTest : public CleanModelTest
{
  protected:
    // 8 December 2026 falls on a Tuesday, so the field the loader should prefer is
    // SPEED_FACTOR_MARTES.
    void PlanOnTuesday() { ModelContext().planningDate.SetDate(2026, 12, 8); }
    CMemoryRecordSource source;
};

TEST_F(HourSpeedsTest, FactorsComeFromTheDayFieldWhenSetElseTheGeneralOne)
{
    struct Case
    {
        const char* general;
        const char* tuesday;
        bool planned; // a planning date exists
        float expected;
    };
    // The fields hold percentages. A day value of 50 wins over 80 and gives 0.5, a day value of 0
    // or an empty one falls back to the general field, and two zeros give 1.0 rather than a
    // standstill. Without a planning date the Tuesday value is ignored. A negative percentage
    // passes through unclamped: -20 becomes -0.2.
    const Case cases[] = {
        {"80", "0", true, 0.8f},   {"80", "50", true, 0.5f}, {"0", "0", true, 1.0f},
        {"80", "50", false, 0.8f}, {"-20", "", true, -0.2f},
    };
    for (const Case& c : cases) {
        // Drops the planning date and factors of the previous case; otherwise the case without a
        // date would still see Tuesday.
        ResetModelContext();
        if (c.planned)
            PlanOnTuesday();
        // The Monday value of 30 is a decoy that would show up as 0.3. Hours 24 and -1 lie just
        // outside the day, so their rows must be skipped without touching a neighbouring factor.
        source.tables["HOUR_SPEEDS"] = {
            Row{{"HOUR", "8"},
                {"SPEED_FACTOR", c.general},
                {"SPEED_FACTOR_MARTES", c.tuesday},
                {"SPEED_FACTOR_LUNES", "30"}},
            Row{{"HOUR", "24"}, {"SPEED_FACTOR", "10"}},
            Row{{"HOUR", "-1"}, {"SPEED_FACTOR", "10"}},
        };
        LoadHourSpeeds(source, "speeds.txt");
        const CHourSpeeds& speeds = ModelContext().hourSpeeds;
        EXPECT_FLOAT_EQ(speeds.factors[8], c.expected) << c.general << "/" << c.tuesday;
        // Hours without a usable row keep exactly 1, which also shows that the two rows outside
        // the day wrote nowhere in the table.
        for (int hour = 0; hour < CHourSpeeds::Hours; ++hour) {
            if (hour == 8)
                continue;
            EXPECT_EQ(speeds.factors[static_cast<std::size_t>(hour)], 1.0f) << hour;
        }
        EXPECT_TRUE(HourSpeedsLoaded());
        EXPECT_EQ(source.lastOpen.file, "speeds.txt");
        // Records opened by the loader must be released again by the time it returns.
        EXPECT_EQ(source.openRecords, 0);
    }
}

// Hour 7 has 0 for Tuesday and takes the general 90, giving 0.9; hour 8 takes its Tuesday 50,
// giving 0.5.
TEST_F(HourSpeedsTest, TheCompanysFileReadsThroughTheProgramsDefinition)
{
    trv::test::ProgramFolder folder;
    folder.Write("Data.ini", trv::test::ReadFileBytes(trv::test::ProgramDir() + "/Data.ini"));
    // The header says LUNES and MARTES, not the SPEED_FACTOR_ names used by the memory rows, so
    // the loader depends on the definition in Data.ini to find its fields.
    folder.Write("ACME/configuration/hourspeeds.txt",
                 "HOUR;SPEED_FACTOR;LUNES;MARTES\n7;90;0;0\n8;80;0;50\n");
    trv::SetCompanyAlias("ACME");
    // Definitions read by an earlier test have to be forgotten before this folder's Data.ini can
    // count.
    CFetch::ResetDefinitionFiles();
    PlanOnTuesday();
    CFetchRecordSource definitions;
    LoadHourSpeeds(definitions);
    EXPECT_FLOAT_EQ(ModelContext().hourSpeeds.factors[7], 0.9f);
    EXPECT_FLOAT_EQ(ModelContext().hourSpeeds.factors[8], 0.5f);
    EXPECT_TRUE(HourSpeedsLoaded());
    // The company alias and the definitions are program-wide, so both are put back for later
    // tests. The checks above are EXPECT, not ASSERT, so a failure still reaches these lines.
    trv::ResetAppGlobals();
    CFetch::ResetDefinitionFiles();
}

TEST_F(HourSpeedsTest, AMissingDefinitionChangesNothing)
{
    // A value unlike the default of 1 shows whether a failed load resets the factors. The source
    // has no tables here, so there is nothing to open.
    ModelContext().hourSpeeds.factors[3] = 0.7f;
    LoadHourSpeeds(source, "speeds.txt");
    EXPECT_EQ(ModelContext().hourSpeeds.factors[3], 0.7f);
    EXPECT_FALSE(HourSpeedsLoaded());
}

TEST_F(HourSpeedsTest, DeparturesFoldIntoTheDaysHours)
{
    CHourSpeeds& speeds = ModelContext().hourSpeeds;
    // Each factor equals its own hour, so the returned factor tells which hour was looked up.
    for (int hour = 0; hour < CHourSpeeds::Hours; ++hour)
        speeds.factors[static_cast<std::size_t>(hour)] = static_cast<float>(hour);
    // Minutes wrap around a day of 1440, below zero too: -30 becomes 1410, hour 23, and -100000
    // leaves -640, which is minute 800, hour 13. The largest int leaves 127, hour 2, and would
    // overflow if a day were added before taking the remainder.
    const std::pair<int, int> cases[] = {
        {-30, 23},   {1500, 1},    {0, 0},        {1439, 23},
        {-14400, 0}, {-14401, 23}, {-100000, 13}, {2147483647, 2147483647 % 1440 / 60},
    };
    // Hour 0 holds factor 0, which reads as 1: a leg is never divided by zero.
    for (const auto& [minute, hour] : cases)
        EXPECT_EQ(HourSpeedFactor(minute), hour == 0 ? 1.0f : static_cast<float>(hour)) << minute;
}

TEST_F(HourSpeedsTest, IncompatibilityRulesSizeAndFillTheTable)
{
    std::vector<Row> rules;
    for (int ifValue = 1; ifValue <= 3; ++ifValue)
        rules.push_back(
            Row{{"TI_IF", std::to_string(ifValue)}, {"TI_THEN", std::to_string(ifValue + 2)}});
    // A negative value cannot index the table, so this rule must neither enlarge it nor mark
    // another column.
    rules.push_back(Row{{"TI_IF", "-1"}, {"TI_THEN", "2"}});
    source.tables["TRIPS_INCOMPATIBILITIES"] = rules;
    LoadTripsIncompatibilities(source);
    const CBoolTable& table = ModelContext().tripsIncompatibilities.table;
    ASSERT_TRUE(TripsIncompatibilitiesLoaded());
    // Sizes are the highest values plus one: TI_IF reaches 3, giving 4 columns, and TI_THEN
    // reaches 5, giving 6 rows.
    EXPECT_EQ(table.GetColumns(), 4);
    EXPECT_EQ(table.GetRows(), 6);
    EXPECT_EQ(source.openRecords, 0);

    struct Case
    {
        std::vector<int> ifValues;
        std::vector<int> thenValues;
        bool compatible;
    };
    // One forbidden pair is enough: in {2, 1} against {5, 3} the rule 1 with 3 decides, whatever
    // the order. An empty list and values outside the table, such as 9, -3 or 60, forbid nothing.
    const Case cases[] = {
        {{1}, {3}, false},     {{1}, {4}, true},       {{2, 1}, {5, 3}, false},
        {{}, {3, 4, 5}, true}, {{-1, 9}, {3}, true},   {{1}, {-3, 60}, true},
        {{3}, {5}, false},     {{0}, {0, 1, 2}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TripsCompatible(static_cast<int>(c.ifValues.size()), c.ifValues.data(),
                                  static_cast<int>(c.thenValues.size()), c.thenValues.data()),
                  c.compatible)
            << c.ifValues.size() << " " << c.thenValues.size();
}

TEST_F(HourSpeedsTest, RulesWithoutIfValuesLeaveNoTable)
{
    // Neither 0 nor an empty text counts as an if value, so no table is made and the pair 0 with 4
    // stays compatible.
    for (const char* ifValue : {"0", ""}) {
        source.tables["TRIPS_INCOMPATIBILITIES"] = {Row{{"TI_IF", ifValue}, {"TI_THEN", "4"}}};
        LoadTripsIncompatibilities(source);
        EXPECT_FALSE(TripsIncompatibilitiesLoaded());
        const int ifValues[] = {0};
        const int thenValues[] = {4};
        EXPECT_TRUE(TripsCompatible(1, ifValues, 1, thenValues));
    }
    // A definition that does not open leaves the table cleared.
    source.tables["TRIPS_INCOMPATIBILITIES"] = {Row{{"TI_IF", "2"}, {"TI_THEN", "2"}}};
    // A valid table is loaded first, so that the failed load below has something to clear.
    LoadTripsIncompatibilities(source);
    ASSERT_TRUE(TripsIncompatibilitiesLoaded());
    source.tables.clear();
    LoadTripsIncompatibilities(source);
    EXPECT_FALSE(TripsIncompatibilitiesLoaded());
}

TEST_F(HourSpeedsTest, SpeedClassNamesReplaceTheList)
{
    CSmartStringArray names;
    names.Add("old");
    FillSpeedClassNames(names);
    // Three names remain after filling a list that already held one, so the old entry was removed
    // rather than appended to.
    ASSERT_EQ(names.GetSize(), 3);
    EXPECT_EQ(names[0], Translate("DBD_SLOW"));
    EXPECT_EQ(names[2], Translate("DBD_FAST"));
}

} // namespace
