// The program plans on roads: a batch run of a company on Monaco's places opens the road data
// prepared from the real extract, says which distances the plan used, and refuses to pass
// straight lines off as roads.

#include "BatchCompany.h"
#include "EvalRoads.h"
#include "RoadFixture.h"
#include "TempFolder.h"
#include "TestPaths.h"
#include "app/BatchHost.h"
#include "document/BatchRun.h"
#include "document/TimerService.h"
#include "routing/DistancesArray.h"
#include "routing/MatrixWorker.h"
#include "routing/RoadData.h"
#include "routing/RoadDataCheck.h"
#include "routing/RoadEditor.h"
#include "routing/RoadEditorDb.h"
#include "routing/RoutingContext.h"
#include "routing/RoutingMapAndGuideClient.h"
#include "zip/ZipArchive.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using trv::test::EvalRoads;

constexpr const char* kNoDisplay = "-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM";

class RoadsBatchTest : public BatchCompanyTest
{
  protected:
    // Prepared before the fixture hides the tools from the program's PATH.
    static void SetUpTestSuite()
    {
        EvalRoads::Folder();
        FixtureRoads();
    }

    // The hand-made road fixture prepared from its XML extract, once per process (the fixture
    // hides the tools): a test copies it, since closures prepare its data again in place.
    static const std::string& FixtureRoads()
    {
        static const trv::test::TempFolder folder("trv_fixture_roads");
        static const std::string roads = [] {
            std::string error;
            const std::string prepared = folder.File("roads");
            EXPECT_TRUE(PrepareRoadData(trv::test::RoadFixture::Extract(), prepared, true, error))
                << error;
            return prepared;
        }();
        return roads;
    }

    void WriteMonacoCompany() const { BatchCompanyTest::WriteMonacoCompany("ACME", 12, 3); }

    static std::string DistancesLine(const std::string& printed)
    {
        const std::size_t start = printed.find("Distances: ");
        return start == std::string::npos
                   ? std::string()
                   : printed.substr(start, printed.find('\n', start) - start);
    }
};

// The plan's matrix, read back from its distance file, against the provider's own cells for the
// plan's places, computed here on the engine's thread from the company's parameters.
TEST_F(RoadsBatchTest, TheProgramPlansOnTheRoadDataItOpensAndSaysSo)
{
    TRV_REQUIRE_EVAL_ROADS();
    WriteMonacoCompany();
    AskForRoads(EvalRoads::Folder());
    std::string printed;
    ASSERT_EQ(RunProgram(kNoDisplay, "/BATCH /ACME / / /G3 /Monaco.opt", printed), 0) << printed;
    EXPECT_EQ(DistancesLine(printed), "Distances: roads (" + EvalRoads::Folder() + ")") << printed;

    // The plan archive's files: its node list, translation table and class matrix.
    const fs::path unpacked = program.Path() / "unpacked";
    CZipArchive archive;
    archive.OpenArchive((program.Path() / "Monaco.opt").string(), CZipArchive::zipOpen);
    for (int entry = 0; entry < archive.GetCount(); ++entry)
        ASSERT_TRUE(archive.ExtractFileToDisk(entry, unpacked.string()));
    archive.CloseArchive();
    const std::string base = (unpacked / "Trevantor").string();
    CDistancesArray saved;
    ASSERT_TRUE(saved.Load(base + "_0.dst"));
    EXPECT_EQ(saved.GetStraightLineFlag(), 0);

    // The same company started here: the document opens the road data by itself.
    auto host = std::make_unique<CBatchHost>(std::make_unique<CManualTimerService>());
    ASSERT_EQ(host->Start({"/BATCH", "/ACME", "/", "/", "/G3", "/Here.opt"}), 0);
    CRoutingMapAndGuide& provider = host->Document()->RoutingClient();
    ASSERT_TRUE(provider.IsReady()) << provider.RoadDataProblem();
    EXPECT_EQ(provider.RoadFolder(), EvalRoads::Folder());

    CRoutingContext& routing = RoutingContext();
    ASSERT_TRUE(routing.nodes.Init(base + ".nod"));
    ASSERT_TRUE(routing.partition.Init(base + ".ttm"));
    // The class's nodes, as the translation table places them.
    std::vector<int> nodes;
    int highestRow = -1;
    const auto& entries = routing.partition.Entries();
    for (std::size_t node = 0; node < entries.size(); ++node)
        if (entries[node].Exists() && entries[node].matrixClass == 0) {
            nodes.push_back(static_cast<int>(node));
            highestRow = std::max(highestRow, entries[node].row);
        }
    ASSERT_GE(nodes.size(), 4u);
    provider.SetMatrixWorkerPath("/nowhere/worker");
    CDistancesArray own;
    ASSERT_TRUE(provider.CalculateMatrix(highestRow, nodes, own, saved.GetDate(), 0, 0));
    ASSERT_EQ(own.GetNodeCount(), saved.GetNodeCount());
    int roadCells = 0;
    for (int row = 0; row < own.GetNodeCount(); ++row)
        for (int column = 0; column < own.GetNodeCount(); ++column) {
            SCOPED_TRACE(std::to_string(row) + " to " + std::to_string(column));
            EXPECT_EQ(saved.Cell(row, column).km, own.Cell(row, column).km);
            EXPECT_EQ(saved.Cell(row, column).minutes, own.Cell(row, column).minutes);
            roadCells += row != column && own.Cell(row, column).km > 0.0f;
        }
    EXPECT_GT(roadCells, 0);
}

// Straight lines where roads were asked for are a failure of their own, with the reason; asked
// for, they are the plan's distances and the run succeeds.
TEST_F(RoadsBatchTest, StraightLinesSayWhyAndFailUnlessAskedFor)
{
    TRV_REQUIRE_EVAL_ROADS();
    WriteMonacoCompany();
    const std::string missing = program.File("no-roads");
    // A copy of the extract's data with random bytes inside its segments, at the same size.
    const fs::path damaged = program.Path() / "damaged-roads";
    fs::copy(EvalRoads::Folder(), damaged);
    std::string segments = trv::test::ReadFileBytes(damaged / "segments.mem");
    std::mt19937 random(7);
    for (std::size_t at = 12; at < segments.size(); ++at)
        segments[at] = static_cast<char>(random());
    trv::test::WriteFileBytes(damaged / "segments.mem", segments);

    struct Case
    {
        std::string folder;
        const char* euclidean;
        int exitCode;
        std::string line;
    };
    const Case cases[] = {
        {missing, "NO", kBatchExitStraightLines,
         "Distances: straight lines (there is no road data folder " + missing},
        {damaged.string(), "NO", kBatchExitStraightLines,
         "Distances: straight lines (the road data in " + damaged.string() + " are damaged"},
        {missing, "YES", kBatchExitOk, "Distances: straight lines (the planner asked for them"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder + " " + c.euclidean);
        AskForRoads(c.folder);
        SetKey("Config.ini", "DISTANCE", "Euclidean", c.euclidean);
        std::string printed;
        EXPECT_EQ(RunProgram(kNoDisplay, "/BATCH /ACME / / /G2 /Lines.opt", printed), c.exitCode)
            << printed;
        EXPECT_THAT(DistancesLine(printed), ::testing::StartsWith(c.line)) << printed;
        if (c.exitCode != kBatchExitOk) {
            EXPECT_THAT(printed, HasSubstr(BatchExitReason(c.exitCode)));
        }
        // The plan is still written: the planner may use it, knowing what it is.
        EXPECT_TRUE(fs::is_regular_file(program.Path() / "Lines.opt"));
    }
}

// The Madrid company on Monaco's roads: every place is off the road data, so every one is on
// straight lines; the line says so with the first codes instead of "roads", the whole list lies
// beside the plan, and the run ends with a code of its own.
TEST_F(RoadsBatchTest, PlacesOffTheRoadsAreCountedNamedAndFailTheRun)
{
    TRV_REQUIRE_EVAL_ROADS();
    WriteSampleCompany();
    AskForRoads(EvalRoads::Folder());
    std::string printed;
    ASSERT_EQ(RunProgram(kNoDisplay, "/BATCH /Demo / / /G2 /Madrid.opt", printed),
              kBatchExitPlacesOnStraightLines)
        << printed;
    EXPECT_THAT(DistancesLine(printed),
                ::testing::StartsWith("Distances: roads (" + EvalRoads::Folder() +
                                      "), 142 of 142 places on straight lines: "))
        << printed;
    EXPECT_THAT(DistancesLine(printed), HasSubstr("CLI-"));
    EXPECT_THAT(printed, HasSubstr(BatchExitReason(kBatchExitPlacesOnStraightLines)));
    const std::string listed =
        trv::test::ReadFileBytes(program.Path() / "Madrid.StraightLines.txt");
    EXPECT_THAT(listed, ::testing::StartsWith("Places on straight lines: 142 of 142"));
    EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 143);
    EXPECT_TRUE(fs::is_regular_file(program.Path() / "Madrid.opt"));
}

// Road data damaged in place after they were found sound, at the same size and with their files'
// times kept: refused as damaged by the content's digest, never a crash, whether the matrix is
// computed in the program or by two workers.
TEST_F(RoadsBatchTest, DataDamagedBehindASoundVerdictAreRefusedNotACrash)
{
    TRV_REQUIRE_EVAL_ROADS();
    WriteMonacoCompany();
    const fs::path damaged = program.Path() / "damaged-roads";
    fs::copy(EvalRoads::Folder(), damaged);
    std::string error;
    ForgetRoadDataVerdicts();
    ASSERT_TRUE(CheckRoadDataSound(damaged.string(), error)) << error;
    const fs::path segments = damaged / "segments.mem";
    const fs::file_time_type time = fs::last_write_time(segments);
    std::string bytes = trv::test::ReadFileBytes(segments);
    std::mt19937 random(186);
    for (std::size_t at = 12; at < bytes.size(); ++at)
        bytes[at] = static_cast<char>(random());
    trv::test::WriteFileBytes(segments, bytes);
    fs::last_write_time(segments, time);

    for (const bool workers : {false, true}) {
        SCOPED_TRACE(workers ? "two workers" : "in the program");
        AskForRoads(damaged.string());
        if (!workers)
            fs::remove(program.Path() / kMatrixWorkerProgram);
        std::string printed;
        EXPECT_EQ(RunProgram(kNoDisplay, "/BATCH /ACME / / /G2 /Damaged.opt", printed),
                  kBatchExitStraightLines)
            << printed;
        EXPECT_THAT(DistancesLine(printed),
                    ::testing::StartsWith("Distances: straight lines (the road data in " +
                                          damaged.string() + " are damaged"))
            << printed;
    }
}

// Every line of a ";" file with the columns `longitude` and `latitude` (from 1) set to the point
// `place` gives the line's key column.
std::string Relocated(const std::string& text, int key, int longitude, int latitude,
                      const std::function<std::pair<double, double>(const std::string&)>& place)
{
    std::istringstream in(text);
    std::string out;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::istringstream columns(line);
        for (std::string field; std::getline(columns, field, ';');)
            fields.push_back(field);
        const auto [x, y] = place(fields.at(static_cast<std::size_t>(key - 1)));
        fields.at(static_cast<std::size_t>(longitude - 1)) = std::to_string(x);
        fields.at(static_cast<std::size_t>(latitude - 1)) = std::to_string(y);
        for (std::size_t at = 0; at < fields.size(); ++at)
            out += (at > 0 ? ";" : "") + fields[at];
        out += "\n";
    }
    return out;
}

// The company moved onto the hand-made road fixture (prepared from its XML extract, so closures
// apply), its first customer at the end of the spur that leaves the primary road at 2.08 E, and
// that spur closed in the company's road-editor database: the run names the customer cut off and
// ends with the code of places off the roads, where it used to price it as a straight line.
TEST_F(RoadsBatchTest, AClosureThatCutsACustomerOffListsIt)
{
    const std::string roads = program.File("fixture-roads");
    fs::copy(FixtureRoads(), roads);
    const fs::path company = program.Path() / "ACME";
    const std::pair<double, double> grid[] = {{2.06, 41.02}, {2.05, 41.025}, {2.06, 41.025},
                                              {2.07, 41.02}, {2.03, 41.02},  {2.045, 41.02}};
    int next = 0;
    std::map<std::string, std::pair<double, double>> customers;
    program.Write("ACME/Orders.ord", Relocated(trv::test::ReadFileBytes(company / "Orders.ord"), 4,
                                               9, 10, [&](const std::string& customer) {
                                                   if (customer == "CLI-0001")
                                                       return std::pair{2.09, 41.035};
                                                   if (!customers.count(customer))
                                                       customers[customer] =
                                                           grid[next++ % std::size(grid)];
                                                   return customers[customer];
                                               }));
    const auto depot = [](const std::string&) { return std::pair{2.04, 41.02}; };
    program.Write("ACME/Warehouses.wrh",
                  Relocated(trv::test::ReadFileBytes(company / "Warehouses.wrh"), 1, 8, 9, depot));
    program.Write("ACME/Fleet.veh",
                  Relocated(trv::test::ReadFileBytes(company / "Fleet.veh"), 1, 6, 7, depot));
    AskForRoads(roads);
    {
        fs::create_directories(program.Path() / "Configuration");
        CRoadEditorDb closures;
        ASSERT_TRUE(closures.Open(program.File("Configuration/ACME_RE5.mdb")));
        const long long author = closures.AddAuthor("tests", "");
        ASSERT_TRUE(closures.WriteEntry(34, 0, CRoadEditor::kFirstKind, true, true, author));
    }

    // The closures prepare the data again with the road-network tools: on the program's PATH.
    std::string printed;
    EXPECT_EQ(RunProgram(std::string(kNoDisplay) + " PATH=/usr/bin:/bin",
                         "/BATCH /ACME / / /G2 /Closed.opt", printed),
              kBatchExitPlacesOnStraightLines)
        << printed;
    EXPECT_THAT(DistancesLine(printed),
                ::testing::MatchesRegex("Distances: roads \\(.*\\), 1 of [0-9]+ places on straight "
                                        "lines: CLI-0001"))
        << printed;
    EXPECT_THAT(trv::test::ReadFileBytes(program.Path() / "Closed.StraightLines.txt"),
                HasSubstr("CLI-0001\t"));
}

} // namespace
