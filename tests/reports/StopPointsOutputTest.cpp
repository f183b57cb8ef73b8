// The stop-point output: one row per stop of the published plan through "STOP_POINTS_OUTPUT".

#include "OutputPlanFixture.h"
#include "TempFolder.h"
#include "TestPaths.h"
#include "params/ParameterFiles.h"
#include "params/Parameters.h"
#include "reports/ReportOutputs.h"
#include "reports/Reports.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The lines come back without their line ends. A file that cannot be opened gives an empty list,
// so a missing output fails the comparison of rows instead of stopping the test.
std::vector<std::string> StopPointLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class StopPointsOutputTest : public OutputPlanTest
{
  protected:
    // The order of these steps counts. `output` must be set before DefineStopPoints, which writes
    // that path into the definition, and the pairs come before the trips that name them by index.
    // The expected rows show the drivers numbered in the order of the pairs: DP0 for 1234ABC, DP1
    // for LONE, and DP2 for a pair that a test adds later.
    StopPointsOutputTest()
    {
        output = folder.File("out/STOP_POINTS_OUTPUT.txt");
        DefineStopPoints();
        ParamsFilePath = folder.File("Params.ini");
        plate = AddMadePair("1234ABC");
        lone = AddMadePair("LONE");
        north = AddMadeOrder("North", 1, 2);
        south = AddMadeOrder("South", 3, 4);
        // Five stops with a night's sleep between the two deliveries. The sleeping stop has no
        // order, so its row exists only when pauses are reported, and then it carries the name
        // "Depot".
        AddMadeTrip(plate, {{STOP_DEPOT, -1},
                            {STOP_DELIVERY, north},
                            {STOP_SLEEPING, -1},
                            {STOP_DELIVERY, south},
                            {STOP_RETURN, -1}});
        // A trip of two stops that serves nobody, the case that "ResourcesReturnToBase" decides
        // on.
        AddMadeTrip(lone, {{STOP_DEPOT, -1}, {STOP_RETURN, -1}});
    }

    void DefineStopPoints()
    {
        // The numbers after the columns are their positions, which gives rows such as
        // "North;1234ABC;DP0". No header is asked for, so the first line read back is already a
        // stop.
        folder.Write("Data.ini", std::string(kReportFormats) +
                                     "[STOP_POINTS_OUTPUT_FORMAT]\nTYPE=ASCII\nSEPARATOR=;\n"
                                     "HEADERSIZE=0\nFILENAME=" +
                                     output +
                                     "\n[STOP_POINTS_OUTPUT]\nLOCATION_NAME=1\nTRUCK_PLATE=2\n"
                                     "DRIVER_CODE=3\n");
        CFetch::ResetDefinitionFiles();
        trv::ClearProfileCache();
    }

    // "ReportsWithStops" goes through the parameter file, unlike "ResourcesReturnToBase", which
    // the tests set in memory. The profile cache has to be cleared after the write, or a value
    // read earlier could answer for the new one.
    void WithStops(int value)
    {
        folder.Write("Params.ini",
                     "[Parameters]\nReportsWithStops=" + std::to_string(value) + "\n");
        trv::ClearProfileCache();
    }

    std::string output;
    int plate = 0;
    int lone = 0;
    int north = 0;
    int south = 0;
};

TEST_F(StopPointsOutputTest, PausesAndLoneTwoStopTripsAsTheParametersSay)
{
    // The first case drops the sleeping stop and the lone trip, which leaves 4 rows. The second
    // adds the pause as a "Depot" row between North and South and so has 5. The third drops the
    // pause again but lists both stops of LONE, 4 + 2 = 6 rows.
    const struct
    {
        int reportsWithStops;
        int returnToBase;
        std::vector<std::string> rows;
    } cases[] = {
        {0,
         1,
         {"Depot;1234ABC;DP0", "North;1234ABC;DP0", "South;1234ABC;DP0", "Depot;1234ABC;DP0"}},
        {1,
         1,
         {"Depot;1234ABC;DP0", "North;1234ABC;DP0", "Depot;1234ABC;DP0", "South;1234ABC;DP0",
          "Depot;1234ABC;DP0"}},
        {0,
         0,
         {"Depot;1234ABC;DP0", "North;1234ABC;DP0", "South;1234ABC;DP0", "Depot;1234ABC;DP0",
          "Depot;LONE;DP1", "Depot;LONE;DP1"}},
    };
    CTrevantorDoc document;
    // One publication serves the three cases, so the parameters must take effect when the rows are
    // written, not when the plan is published.
    Publish(document);
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message() << "ReportsWithStops " << test.reportsWithStops
                                        << " ResourcesReturnToBase " << test.returnToBase);
        WithStops(test.reportsWithStops);
        UserParameters().ResourcesReturnToBase = test.returnToBase;
        CReports(document).GeneraStopPointsOutput();
        // Comparing the whole file also shows that a new writing replaces the old one: with
        // appended rows the second case would find 4 + 5 lines.
        EXPECT_EQ(StopPointLines(output), test.rows);
    }
}

// A stop copied into a sweep driver's pair is written like any other.
TEST_F(StopPointsOutputTest, CopiedSweepDriverStopsAreWritten)
{
    WithStops(0);
    const int sweeper = AddMadePair("SWEEP");
    AddMadeTrip(sweeper, {{STOP_DEPOT, -1}, {STOP_DELIVERY, north}, {STOP_RETURN, -1}});
    // Index 1 is the delivery at North, since index 0 is the depot.
    trips.GetPairPlan(sweeper)->GetTrip(0)->stops[1].escobaCopy = 1;
    CTrevantorDoc document;
    Publish(document);
    CReports(document).GeneraStopPointsOutput();
    const std::vector<std::string> rows = StopPointLines(output);
    // The trip of 1234ABC gives 4 rows and the sweeper's gives 3, while LONE gives none. The
    // sweeper's rows are therefore 4 to 6, and its delivery is row 5.
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[5], "North;SWEEP;DP2");
}

// The results and the plan file of one save read one plan: whichever asks first writes the stop
// points, the same rows as a writing outside a save, and the other writes nothing. The next save
// writes them again.
TEST_F(StopPointsOutputTest, ASaveWritesTheStopPointsOnce)
{
    WithStops(0);
    CTrevantorDoc document;
    Publish(document);
    CReports(document).GeneraStopPointsOutput();
    const std::string outside = trv::test::ReadFileBytes(output);
    ASSERT_FALSE(outside.empty());
    TReportRequest results;
    results.date = trv::OleDate(2026, 3, 9);
    for (const bool resultsFirst : {true, false}) {
        SCOPED_TRACE(resultsFirst ? "results first" : "plan file first");
        std::filesystem::remove(output);
        // The scope ends with the pass of the loop, so the second pass is a new save. It must
        // write the file again although the first one already did.
        const CTrevantorDoc::CSavePlanScope save(document);
        if (resultsFirst)
            EXPECT_TRUE(CReports(document).Generate(0x08, results));
        else
            CReports(document).GeneraStopPointsOutput();
        EXPECT_EQ(trv::test::ReadFileBytes(output), outside);
        // With the file gone, a second writing within the same save would create it anew. Its
        // absence at the end of the pass is what proves that the later caller wrote nothing.
        std::filesystem::remove(output);
        if (resultsFirst)
            CReports(document).GeneraStopPointsOutput();
        else
            EXPECT_TRUE(CReports(document).Generate(0x08, results));
        EXPECT_FALSE(std::filesystem::exists(output));
    }
}

// Without the definition nothing is written and the generation's result stands.
TEST_F(StopPointsOutputTest, AnUndefinedOutputWritesNothingAndLeavesTheResult)
{
    WithStops(0);
    CTrevantorDoc document;
    Publish(document);
    // These definitions replace the ones of the fixture and leave out "STOP_POINTS_OUTPUT". The
    // driver summary stays defined, so its file can show below that the generation did run.
    WriteDefinitions({"DRIVER_SUMMARY"});
    TReportRequest request;
    request.date = trv::OleDate(2026, 3, 9);
    EXPECT_TRUE(CReports(document).Generate(0x08, request));
    EXPECT_FALSE(std::filesystem::exists(output));
    EXPECT_TRUE(std::filesystem::exists(folder.File("out/DRIVER_SUMMARY.txt")));
}

// The plan's save writes the stop points only while a search holds the plan.
TEST_F(StopPointsOutputTest, APlanSavedWithoutEngineWritesNoStopPoints)
{
    WithStops(0);
    std::ifstream shipped(trv::test::TestDataDir() + "/../../res/Data.ini");
    std::ostringstream definitions;
    definitions << shipped.rdbuf();
    folder.Write("Data.ini", definitions.str() +
                                 "\n[STOP_POINTS_OUTPUT_FORMAT]\nTYPE=ASCII\n"
                                 "SEPARATOR=;\nHEADERSIZE=0\nFILENAME=" +
                                 output + "\n[STOP_POINTS_OUTPUT]\nLOCATION_NAME=1\n");
    CFetch::ResetDefinitionFiles();
    trv::ClearProfileCache();
    CTrevantorDoc document;
    document.SetReportOutputs(std::make_unique<CReportOutputs>(document));
    Publish(document);
    CReports(document).GeneraStopPointsOutput();
    ASSERT_TRUE(std::filesystem::exists(output)) << "the definition writes";
    // The writing above shows that the definition works and the plan has stops to list. Removing
    // its file leaves the save as the only step that could bring it back.
    std::filesystem::remove(output);

    EXPECT_TRUE(document.OnSaveDocument(folder.File("plan.opt")));
    EXPECT_FALSE(std::filesystem::exists(output));
}

} // namespace
