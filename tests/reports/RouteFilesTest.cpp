// The drivers' route files: one per driver and day under the configured folder, stations replaced
// by number, the rest kept.

#include "ReportsFixture.h"
#include "TestPaths.h"
#include "model/OrderLine.h"
#include "reports/Reports.h"
#include "reports/RouteFileText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string RouteFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

CCustomer RouteCustomer(const std::string& name, double longitude, double latitude,
                        const std::string& code = "C")
{
    CCustomer customer;
    customer.location.name = name;
    customer.location.code = code;
    customer.location.coordinates.longitude = longitude;
    customer.location.coordinates.latitude = latitude;
    return customer;
}

class RouteFilesTest : public ReportsTest
{
  protected:
    RouteFilesTest() { routes = folder.File("routes"); }

    void ConfigureRoutes(const std::string& path)
    {
        folder.Write("Config.ini", "[PDA]\nPath=" + path + "\n");
        trv::ClearProfileCache();
    }

    static std::string Fixture(const std::string& name)
    {
        return RouteFileBytes(trv::test::TestDataDir() + "/reports/" + name);
    }

    CTrevantorDoc document;
    std::string routes;
    const trv::OleDate march5{2024, 3, 5, 17, 40};
    const CCustomer madrid = RouteCustomer("Madrid Centro", -3.70379, 40.416775);
    const CCustomer sevilla = RouteCustomer("Sevilla", -5.9845, 37.3891);
    const CCustomer barcelona = RouteCustomer("Barcelona Port", 2.173404, 41.385063);
    const CCustomer valenciaWithoutCode = RouteCustomer("Valencia Sur", -0.375, 39.4699, "");
};

// Two trips of one day: the second pass numbers its stations from 1 again and replaces those,
// the first trip's higher stations stay; two stops at one point share their station.
TEST_F(RouteFilesTest, ASecondTripReplacesItsStationsAndKeepsTheHigherOnes)
{
    ConfigureRoutes(routes);
    {
        CReports firstTrip(document);
        firstTrip.WriteRouteFile("D1", march5, sevilla, 1);
        firstTrip.WriteRouteFile("D1", march5, barcelona, 2);
        firstTrip.WriteRouteFile("D1", march5, barcelona, 2);
        firstTrip.WriteRouteFile("D1", march5, valenciaWithoutCode, 3);
    }
    CReports secondTrip(document);
    secondTrip.WriteRouteFile("D1", march5, madrid, 1);
    secondTrip.FlushRouteFiles();

    EXPECT_EQ(RouteFileBytes(routes + "/D1/05032024.BCR"), Fixture("D1_05032024.BCR"));
}

// The zero date (a stop without times) and an unset one go to the zero date's file; "%f" keeps
// its point whatever the process locale says.
TEST_F(RouteFilesTest, AStationWithoutDateGoesToTheZeroDatesFile)
{
    ConfigureRoutes(routes);
    // setlocale answers the locale it sets: the one to restore is asked for first.
    const std::string restore = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    for (const trv::OleDate& date : {trv::OleDate(), trv::OleDate::Invalid()}) {
        std::filesystem::remove_all(routes);
        CReports(document).WriteRouteFile("D1", date, barcelona, 1);
        EXPECT_EQ(RouteFileBytes(routes + "/D1/30121899.BCR"), Fixture("D1_30121899.BCR"));
    }
    std::setlocale(LC_NUMERIC, restore.c_str());
}

TEST_F(RouteFilesTest, NoFolderWithoutPathOrDriverAndNoneOutsideTheRouteFolder)
{
    for (const char* config : {"", "[PDA]\n", "[PDA]\nPath=\n"}) {
        folder.Write("Config.ini", config);
        trv::ClearProfileCache();
        CReports(document).WriteRouteFile("D1", march5, madrid, 1);
    }
    ConfigureRoutes(routes);
    for (const char* driver : {"", "..", "../escaped", "a/b"})
        CReports(document).WriteRouteFile(driver, march5, madrid, 1);
    EXPECT_FALSE(std::filesystem::exists(folder.File("D1")));
    EXPECT_FALSE(std::filesystem::exists(folder.File("escaped")));
    EXPECT_TRUE(!std::filesystem::exists(routes) || std::filesystem::is_empty(routes));
}

// A route file of the terminals keeps what it held beyond the keys written; one that is no
// route file is replaced.
TEST_F(RouteFilesTest, AnExistingFileIsMergedUnlessItIsNoRouteFile)
{
    ConfigureRoutes(routes);
    const std::string path = routes + "/D1/05032024.BCR";
    const struct
    {
        const char* before;
        const char* after;
    } cases[] = {
        {"[client]\nroutename=old\nDRIVER=Ann\n[Description]\nstation1=Old\nSTATION9=Kept\n",
         "[client]\r\nroutename=05032024\r\nDRIVER=Ann\r\n[Description]\r\nstation1=Madrid "
         "Centro\r\nSTATION9=Kept\r\n[COORDINATES]\r\nSTATION1=-3.703790,40.416775\r\n"},
        {"binary\x01garbage without keys\n",
         "[CLIENT]\r\nROUTENAME=05032024\r\n[COORDINATES]\r\nSTATION1=-3.703790,40.416775\r\n"
         "[DESCRIPTION]\r\nSTATION1=Madrid Centro\r\n"},
    };
    for (const auto& test : cases) {
        std::filesystem::create_directories(routes + "/D1");
        std::ofstream(path, std::ios::binary) << test.before;
        CReports(document).WriteRouteFile("D1", march5, madrid, 1);
        EXPECT_EQ(RouteFileBytes(path), test.after) << test.before;
    }
}

TEST(RouteFileText, ReadsSectionsAndKeysAndRefusesOtherLines)
{
    TRouteFileContent content;
    EXPECT_TRUE(ParseRouteFile("\r\n[A]\r\nK=v=w\r\n\n[B]\nX=\n", content));
    ASSERT_EQ(content.size(), 2u);
    EXPECT_EQ(content[0].keys.front(), (std::pair<std::string, std::string>{"K", "v=w"}));
    EXPECT_EQ(content[1].keys.front().second, "");
    for (const char* text : {"K=v\n", "[A]\nno key\n", "[A]\n=v\n", "[A\n"}) {
        EXPECT_FALSE(ParseRouteFile(text, content)) << text;
        EXPECT_TRUE(content.empty());
    }
}

} // namespace
