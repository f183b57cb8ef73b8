// The program plans on roads: a batch run of a company on Monaco's places opens the road data
// prepared from the real extract, says which distances the plan used, and refuses to pass
// straight lines off as roads.

#include "BatchCompany.h"
#include "EvalRoads.h"
#include "TestPaths.h"
#include "app/BatchHost.h"
#include "document/BatchRun.h"
#include "document/TimerService.h"
#include "routing/DistancesArray.h"
#include "routing/MatrixWorker.h"
#include "routing/RoutingContext.h"
#include "routing/RoutingMapAndGuideClient.h"
#include "zip/ZipArchive.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using trv::test::EvalRoads;

constexpr const char* kNoDisplay = "-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM";

class RoadsBatchTest : public BatchCompanyTest
{
  protected:
    // Prepared before the fixture hides the tools from the program's PATH.
    static void SetUpTestSuite() { EvalRoads::Folder(); }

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

} // namespace
