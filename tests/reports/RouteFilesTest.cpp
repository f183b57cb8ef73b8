// The drivers' route files: one per driver and day under the configured folder, holding the
// day's stations of the plan, the rest of the file kept.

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

// A driver's day in one file: the stations of every trip in visiting order, one per visit; the
// next generation's file holds its own stations only.
TEST_F(RouteFilesTest, OneFileHoldsEveryStopOfTheDriversDay)
{
    ConfigureRoutes(routes);
    {
        CReports generation(document);
        generation.WriteRouteFile("D1", march5, sevilla, false);
        generation.WriteRouteFile("D1", march5, madrid, false);
        generation.WriteRouteFile("D1", march5, barcelona, false);
        generation.WriteRouteFile("D1", march5, barcelona, true);
        // The second trip, and a stop of the next day.
        generation.WriteRouteFile("D1", march5, valenciaWithoutCode, false);
        generation.WriteRouteFile("D1", march5 + 1.0, madrid, false);
    }
    EXPECT_EQ(RouteFileBytes(routes + "/D1/05032024.BCR"), Fixture("D1_05032024.BCR"));
    EXPECT_EQ(RouteFileBytes(routes + "/D1/06032024.BCR"),
              "[CLIENT]\r\nROUTENAME=06032024\r\n[COORDINATES]\r\nSTATION1=-3.703790,40.416775\r\n"
              "[DESCRIPTION]\r\nSTATION1=Madrid Centro\r\n");

    CReports(document).WriteRouteFile("D1", march5, madrid, false);
    TRouteFileContent again;
    ASSERT_TRUE(ParseRouteFile(RouteFileBytes(routes + "/D1/05032024.BCR"), again));
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(again[2].keys,
              (std::vector<std::pair<std::string, std::string>>{{"STATION1", "Madrid Centro"}}));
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
        CReports(document).WriteRouteFile("D1", date, barcelona, false);
        EXPECT_EQ(RouteFileBytes(routes + "/D1/30121899.BCR"), Fixture("D1_30121899.BCR"));
    }
    std::setlocale(LC_NUMERIC, restore.c_str());
}

TEST_F(RouteFilesTest, NoFolderWithoutPathOrDriverAndNoneOutsideTheRouteFolder)
{
    for (const char* config : {"", "[PDA]\n", "[PDA]\nPath=\n"}) {
        folder.Write("Config.ini", config);
        trv::ClearProfileCache();
        CReports(document).WriteRouteFile("D1", march5, madrid, false);
    }
    ConfigureRoutes(routes);
    for (const char* driver : {"", "..", "../escaped", "a/b"})
        CReports(document).WriteRouteFile(driver, march5, madrid, false);
    EXPECT_FALSE(std::filesystem::exists(folder.File("D1")));
    EXPECT_FALSE(std::filesystem::exists(folder.File("escaped")));
    EXPECT_TRUE(!std::filesystem::exists(routes) || std::filesystem::is_empty(routes));
}

// A route file of the terminals keeps what it held beyond the stations, which are the plan's
// alone; one that is no route file is replaced.
TEST_F(RouteFilesTest, AnExistingFileKeepsItsOtherKeysUnlessItIsNoRouteFile)
{
    ConfigureRoutes(routes);
    const std::string path = routes + "/D1/05032024.BCR";
    const struct
    {
        const char* before;
        const char* after;
    } cases[] = {
        {"[client]\nroutename=old\nDRIVER=Ann\n[Description]\nstation1=Old\nSTATION9=Kept\n",
         "[client]\r\nroutename=05032024\r\nDRIVER=Ann\r\n[Description]\r\nSTATION1=Madrid "
         "Centro\r\n[COORDINATES]\r\nSTATION1=-3.703790,40.416775\r\n"},
        {"binary\x01garbage without keys\n",
         "[CLIENT]\r\nROUTENAME=05032024\r\n[COORDINATES]\r\nSTATION1=-3.703790,40.416775\r\n"
         "[DESCRIPTION]\r\nSTATION1=Madrid Centro\r\n"},
    };
    for (const auto& test : cases) {
        std::filesystem::create_directories(routes + "/D1");
        std::ofstream(path, std::ios::binary) << test.before;
        CReports(document).WriteRouteFile("D1", march5, madrid, false);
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
