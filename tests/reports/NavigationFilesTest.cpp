// The navigation devices' itinerary files: which files a plan gives and what each line holds.

#include "reports/NavigationFiles.h"

#include "OutputPlanFixture.h"
#include "TestPaths.h"
#include "params/Parameters.h"
#include "reports/Reports.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

// Binary mode keeps the line ends as they are, so comparisons are byte for byte. A file that
// cannot be opened gives an empty text.
std::string ItineraryBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A folder that does not exist counts as empty; directory_iterator would throw on it.
std::set<std::string> FilesIn(const std::string& folder)
{
    std::set<std::string> names;
    if (std::filesystem::exists(folder))
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.insert(entry.path().filename().string());
    return names;
}

// Starts each test with the export switched on and one vehicle, 1234ABC, that has two trips. That
// makes two files when each trip has its own and one when the vehicle's trips share it.
class NavigationFilesTest : public OutputPlanTest
{
  protected:
    NavigationFilesTest()
    {
        DefineItinerary();
        UserParameters().TomTomFiles = 1;
        const int row = AddMadePair("1234ABC");
        const int east = AddMadeOrder("East", 120.25, -10.5);
        const int small = AddMadeOrder("Small", 4.5, 4.5, "");
        // Four stops; then a trip whose unlocated last stop still takes the last kind.
        AddMadeTrip(
            row,
            {{STOP_DEPOT, -1}, {STOP_DELIVERY, east}, {STOP_DELIVERY, small}, {STOP_RETURN, -1}});
        AddMadeTrip(row, {{STOP_DEPOT, -1}, {STOP_DELIVERY, small}, {STOP_SLEEPING, -2}});
    }

    // The definitions the program ships.
    void DefineItinerary()
    {
        // The shipped definitions are copied into the test's folder, and both caches are dropped
        // after the write so that the next read sees them.
        folder.Write("Data.ini", ItineraryBytes(trv::test::TestDataDir() + "/../../res/Data.ini"));
        CFetch::ResetDefinitionFiles();
        trv::ClearProfileCache();
    }

    // Replaces the whole Config.ini, so options from an earlier call do not carry over.
    void Configure(const std::string& options)
    {
        folder.Write("Config.ini", "[TomTom options]\n" + options);
        trv::ClearProfileCache();
    }

    static std::string Fixture(const std::string& name)
    {
        return ItineraryBytes(trv::test::TestDataDir() + "/reports/" + name);
    }

    // Each call publishes the made plan to a new document, so a test can change the options or add
    // trips and generate again.
    void Generate()
    {
        CTrevantorDoc document;
        Publish(document);
        CReports(document).GenerateTOMTOMFiles();
    }
};

// A missing option means one file per trip, and so does exactly "YES". The comparison minds the
// case: "yes" gives one file per vehicle, just as "NO" does.
TEST_F(NavigationFilesTest, OneFilePerTripOrPerVehicleAsTheOptionSays)
{
    const std::string tomTom = folder.File("TomTom");
    const struct
    {
        const char* options;
        std::set<std::string> files;
    } cases[] = {
        {"", {"itinerary-1234ABC-01.itn", "itinerary-1234ABC-02.itn"}},
        {"OneTripOneFile=YES\n", {"itinerary-1234ABC-01.itn", "itinerary-1234ABC-02.itn"}},
        {"OneTripOneFile=NO\n", {"itinerary-1234ABC.itn"}},
        {"OneTripOneFile=yes\n", {"itinerary-1234ABC.itn"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.options);
        // Files of the previous case would otherwise stay and spoil the comparison of the whole
        // set.
        std::filesystem::remove_all(tomTom);
        Configure(test.options);
        Generate();
        EXPECT_EQ(FilesIn(tomTom), test.files);
        for (const std::string& name : test.files)
            EXPECT_EQ(ItineraryBytes(tomTom + "/" + name), Fixture(name)) << name;
    }
}

// The coordinates' text never takes the process locale's decimal comma.
TEST_F(NavigationFilesTest, ContentsDoNotDependOnTheLocale)
{
    // setlocale answers the locale it sets: the one to restore is asked for first.
    const std::string restore = std::setlocale(LC_ALL, nullptr);
    // This locale writes 4.5 as "4,5", which would show in the file if a number were formatted
    // through it. Where it is not installed, setlocale returns null and changes nothing.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    Configure("OneTripOneFile=NO\n");
    Generate();
    // The name was kept as a string of its own because a later setlocale call may overwrite the
    // text it returned before.
    std::setlocale(LC_ALL, restore.c_str());
    EXPECT_EQ(ItineraryBytes(folder.File("TomTom/itinerary-1234ABC.itn")),
              Fixture("itinerary-1234ABC.itn"));
}

TEST_F(NavigationFilesTest, AnAbsoluteFolderIsUsedAndNothingIsWrittenWhenSwitchedOff)
{
    const std::string absolute = folder.File("Routes");
    Configure("OneTripOneFile=NO\nOutputFolder=" + absolute + "\n");
    // The switched-off run comes first with the same configuration, so the file found after the
    // second run can only come from the switch.
    UserParameters().TomTomFiles = 0;
    Generate();
    EXPECT_TRUE(FilesIn(absolute).empty());
    UserParameters().TomTomFiles = 1;
    Generate();
    EXPECT_EQ(FilesIn(absolute), std::set<std::string>{"itinerary-1234ABC.itn"});
    // An absolute OutputFolder replaces the default folder altogether, which is then not even
    // created.
    EXPECT_FALSE(std::filesystem::exists(folder.File("TomTom")));
}

// A file that cannot be written is reported, and the next vehicle still gets its own.
TEST_F(NavigationFilesTest, AnUnwritableFileIsReportedAndTheNextVehicleGoesOn)
{
    const int second = AddMadePair("5678DEF");
    AddMadeTrip(second, {{STOP_DEPOT, -1}, {STOP_DELIVERY, 0}, {STOP_RETURN, -1}});
    Configure("OneTripOneFile=NO\n");
    // A directory under the file's own name makes opening it for writing fail, whatever rights the
    // test runs with.
    std::filesystem::create_directories(folder.File("TomTom/itinerary-1234ABC.itn"));
    Generate();
    EXPECT_TRUE(std::filesystem::is_directory(folder.File("TomTom/itinerary-1234ABC.itn")));
    EXPECT_TRUE(std::filesystem::exists(folder.File("TomTom/itinerary-5678DEF.itn")));
}

// A coordinate is its whole degrees followed by five decimals, with the point left out: 4.5 gives
// "450000" and 0 gives "000000". Further decimals are cut off, not rounded, so -179.999999 gives
// "-17999999" and not "-18000000".
TEST(ItineraryNames, CoordinatesKeepTheirWholeDegreesAndNamesTheirExtension)
{
    const struct
    {
        double degrees;
        const char* text;
    } coordinates[] = {{12.3456, "1234560"},      {-7.8901, "-789010"}, {4.5, "450000"},
                       {120.25, "12025000"},      {-10.5, "-1050000"},  {0, "000000"},
                       {-179.999999, "-17999999"}};
    for (const auto& test : coordinates)
        EXPECT_EQ(ItineraryCoordinate(test.degrees), test.text) << test.degrees;

    // The name is split at its last dot, so "it.v2.itn" keeps "it.v2" before the vehicle and
    // ".itn" at the end. Trip numbers take at least two digits, and an empty vehicle name leaves
    // two hyphens in a row.
    const CItineraryNames withExtension("/f/TomTom", "it.v2.itn");
    EXPECT_EQ(withExtension.VehicleFile("1234ABC"), "/f/TomTom/it.v2-1234ABC.itn");
    EXPECT_EQ(withExtension.TripFile("", 3), "/f/TomTom/it.v2--03.itn");
    // A dot in the folder's name is not taken for an extension. The slash in "A/B" becomes an
    // underscore, as it would otherwise name a subfolder.
    const CItineraryNames withoutExtension("/f/Tom.Tom", "itinerary");
    EXPECT_EQ(withoutExtension.VehicleFile("A/B"), "/f/Tom.Tom/itinerary-A_B");
    EXPECT_EQ(withoutExtension.TripFile("X", 12), "/f/Tom.Tom/itinerary-X-12");
}

} // namespace
