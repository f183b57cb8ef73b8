/*
 * Checks the two text readers the benchmark runs rest on: the parser of an instance file and that
 * of the table of best known results. Good input is compared field by field; bad input must raise
 * VrptwFormatError, for an instance with a message giving the source name and line. The malformed
 * instances are made by cutting or editing the sample text, so they depend on its exact spacing
 * and line order.
 */
#include "vrptw/VrptwInstance.h"

#include "TempFolder.h"
#include "VrptwSample.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vrptw;

TEST(VrptwInstanceTest, TheDepotIsNodeZeroAndEveryFieldIsRead)
{
    const VrptwInstance instance = ParseVrptwInstance(TinyInstanceText(), "tiny.txt");
    EXPECT_EQ(instance.name, "TINY");
    EXPECT_EQ(instance.vehicles, 2);
    EXPECT_EQ(instance.capacity, 30);
    ASSERT_EQ(instance.CustomerCount(), 4);
    EXPECT_EQ(instance.Depot().due, 100);
    // Customer 2 has a different number in each field, so two columns read in the wrong order
    // would show.
    const VrptwNode& second = instance.nodes[2];
    EXPECT_EQ(second.x, 6);
    EXPECT_EQ(second.y, 8);
    EXPECT_EQ(second.demand, 10);
    EXPECT_EQ(second.ready, 20);
    EXPECT_EQ(second.due, 30);
    EXPECT_EQ(second.service, 1);
    EXPECT_EQ(instance.Distance(2, 0), 10);
    EXPECT_DOUBLE_EQ(instance.Distance(1, 3), std::hypot(3.0, 6.0));
}

// A malformed file names itself and the line where it goes wrong; a cut file the line after
// its last one.
TEST(VrptwInstanceTest, AMalformedFileNamesTheFileAndLine)
{
    const std::string text = TinyInstanceText();
    // Changes the first match only. If the sample no longer holds the pattern, find gives npos and
    // replace throws std::out_of_range, so the edit cannot silently do nothing.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string changed = text;
        changed.replace(changed.find(from), from.size(), to);
        return changed;
    };
    struct Case
    {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {text.substr(0, text.find("    3      0") + 15), "bad.txt: line 13: expected 7 values"},
        {text.substr(0, text.find("    2      6") + 20), "bad.txt: line 12: expected 7 values"},
        {text.substr(0, text.find("CUSTOMER")), "bad.txt: line 6: the file ends where"},
        {text.substr(0, text.find("    0      0")),
         "bad.txt: line 9: the file ends before the depot"},
        {"", "bad.txt: line 1: the file ends where the instance name"},
        {replaced("VEHICLE", "TRUCKS"), "bad.txt: line 3: expected \"VEHICLE\", found \"TRUCKS\""},
        {replaced("NUMBER     CAPACITY\r\n  2", "NUMBER     CAPACITY\r\n" + std::string(60, '2')),
         "line 5: the fleet size \"2222222222222222222222222222222222222222...\" is not"},
        {replaced("  2         30", "  2"), "bad.txt: line 5: expected the fleet size"},
        {replaced("  2         30", "  2.5       30"), "line 5: the fleet size \"2.5\""},
        {replaced("  2         30", "  0         30"), "line 5: the fleet size must be positive"},
        {replaced("   3      0 ", "   5      0 "), "line 13: node 5 where node 3"},
        {replaced("4         10", "4         1O"), "line 11: the demand \"1O\""},
        {replaced("20         30", "40         30"), "line 12: the due date is before"},
        {replaced("100          2", "nan          2"), "line 13: the due date \"nan\""},
        {replaced("-10", "-1e300"), "line 14: the y coordinate \"-1e300\" is out of range"},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.expected);
        try {
            ParseVrptwInstance(testCase.text, "bad.txt");
            ADD_FAILURE() << "accepted";
        } catch (const VrptwFormatError& error) {
            // The expected text may be any part of the message, since some rows leave out the file
            // name or the end.
            EXPECT_NE(std::string(error.what()).find(testCase.expected), std::string::npos)
                << error.what();
        }
    }
}

TEST(VrptwInstanceTest, AMissingFileIsAnErrorNamingIt)
{
    EXPECT_THROW(ReadVrptwInstance("/nonexistent/C101.txt"), VrptwFormatError);
}

// The columns are found by name: the sets with only vehicles-first values have no distance-only
// columns, and a quoted comment may hold commas.
TEST(VrptwInstanceTest, BestKnownColumnsAreFoundByName)
{
    // R101 has different bests by distance (20 vehicles) and by vehicles (19), so a mix-up of the
    // column pairs would show; C101 has the same in both.
    const auto distanceTable = ParseBestKnown(
        "instance,customers,bks_hier_vehicles,bks_hier_distance,bks_dist_vehicles,"
        "bks_dist_distance\r\nC101,100,10,828.94,10,828.94\r\nR101,100,19,1650.80,20,1642.87\r\n",
        "BKS.csv");
    ASSERT_EQ(distanceTable.size(), 2u);
    EXPECT_EQ(distanceTable.at("R101").distance, 1642.87);
    EXPECT_EQ(distanceTable.at("R101").distanceVehicles, 20);
    EXPECT_EQ(distanceTable.at("R101").hierarchicalVehicles, 19);

    const auto vehiclesFirst =
        ParseBestKnown("instance,class,bks_hier_vehicles,bks_hier_distance,comment\n"
                       "c1_2_1,homberger_200,20,2698.6,\"doubted, see \"\"notes\"\"\"\n",
                       "BKS.csv");
    const BestKnown& row = vehiclesFirst.at("c1_2_1");
    EXPECT_FALSE(row.distance);
    EXPECT_EQ(row.hierarchicalDistance, 2698.6);

    EXPECT_THROW(ParseBestKnown("instance,bks_dist_distance\nC101\n", "BKS.csv"), VrptwFormatError);
    EXPECT_THROW(ParseBestKnown("instance,bks_dist_distance\nC101,abc\n", "BKS.csv"),
                 VrptwFormatError);
    EXPECT_THROW(ParseBestKnown("name,distance\n", "BKS.csv"), VrptwFormatError);
    trv::test::TempFolder folder;
    // A folder without a table is no error: it gives an empty result, unlike a malformed table.
    EXPECT_TRUE(ReadBestKnown(folder.Path().string()).empty());
}
