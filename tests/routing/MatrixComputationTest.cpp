/*
 * Checks how distance matrices are computed, from sharing out origins among worker processes and
 * the binary files exchanged with them up to whole matrices filled by a fake engine, by shell
 * scripts run as workers, or by the real worker program. The MatrixWorkerTest cases call the
 * split, file and watch functions directly, while the fixture cases go through CalculateMatrix and
 * read the cells back. The fixture resets process-wide routing context, parameters and profile
 * cache around each test and installs a progress that records calls and can cancel. Nodes are
 * added before CalculateMatrix, whose first argument here is the last node's index, not the count.
 */
#include "ClassNodes.h"
#include "FakeRoutingEngine.h"
#include "KLV/Folders.h"
#include "RoadFixture.h"
#include "TempFolder.h"
#include "TestPaths.h"
#include "containers/BoolTable.h"
#include "params/ParameterFiles.h"
#include "params/Parameters.h"
#include "platform/Profile.h"
#include "platform/Progress.h"
#include "platform/UserPrompt.h"
#include "routing/MatrixWorker.h"
#include "routing/RoutingContext.h"
#include "routing/RoutingMapAndGuideClient.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>
#include <unistd.h>

namespace {

using trv::test::RoadFixture;

// Appends each word's four bytes in the host's own order, so two words give eight bytes. The stubs
// write their progress byte by byte with the lowest byte first, which matches this only on a
// little-endian machine.
std::string Bytes(std::initializer_list<int32_t> words)
{
    std::string bytes;
    for (const int32_t word : words)
        bytes.append(reinterpret_cast<const char*>(&word), 4);
    return bytes;
}

// Floats as raw bits, for the cells that follow the counts in an output file: km first, then
// minutes, cell after cell.
std::string FloatBytes(std::initializer_list<float> values)
{
    std::string bytes;
    for (const float value : values)
        bytes.append(reinterpret_cast<const char*>(&value), 4);
    return bytes;
}

// A file that cannot be opened yields an empty string rather than an error; the test that runs a
// child process relies on this to notice that the child never wrote its note.
std::string ReadAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Tells whether input, output or progress files remain in the exchange folder, going by their name
// prefixes. With the error code overload a folder that does not exist gives an empty walk instead
// of an exception, so it counts as nothing left.
bool WorkerFilesLeft()
{
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(GetTempFolder(1), ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("Mx_", 0) == 0 || name.rfind("Prog_", 0) == 0)
            return true;
    }
    return false;
}

TEST(MatrixWorkerTest, OriginsSplitIntoContiguousBlocks)
{
    struct Case
    {
        int nodes;
        int workers;
        std::vector<std::pair<int, int>> blocks; // first, count
    };
    // The remainder goes to the first blocks, one origin each: 7 over 3 is 2 with 1 left, so the
    // counts are 3, 2, 2 and the starts 0, 3, 5. Surplus workers get no block, zero workers act as
    // one, and zero nodes give no blocks.
    const Case cases[] = {
        {7, 3, {{0, 3}, {3, 2}, {5, 2}}},
        {2, 4, {{0, 1}, {1, 1}}},
        {6, 3, {{0, 2}, {2, 2}, {4, 2}}},
        {5, 1, {{0, 5}}},
        {3, 0, {{0, 3}}},
        {0, 2, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::to_string(test.nodes) + " on " + std::to_string(test.workers));
        std::vector<std::pair<int, int>> blocks;
        for (const TMatrixBlock& block : SplitMatrixRows(test.nodes, test.workers))
            blocks.emplace_back(block.first, block.count);
        EXPECT_EQ(blocks, test.blocks);
    }
}

// Routing settings unlike every default, so a field lost on the way shows.
TMatrixRouting SampleRouting()
{
    TMatrixRouting routing;
    // The equals sign inside the value checks that a setting containing the key separator still
    // comes back whole.
    routing.roadFolder = "/srv/roads=1";
    routing.roadEditorDb = "/srv/ACME_RE5.mdb";
    routing.profile.vehicle = "hgv";
    // Every road class gets its own speed, 10.5, 11.5 and so on, so swapped classes show up as
    // well as lost ones.
    for (int road = 0; road < ROAD_CLASS_COUNT; ++road)
        routing.profile.speeds[static_cast<std::size_t>(road)] = 10.5f + static_cast<float>(road);
    routing.profile.quickest = false;
    routing.profile.allClasses = true;
    routing.profile.avoidTolls = true;
    routing.profile.hazardousGoods = true;
    return routing;
}

TEST(MatrixWorkerTest, InputFileHoldsTheBlocksOriginsEveryNodeAndTheRoutingSettings)
{
    trv::test::TempFolder folder;
    const std::vector<TRoutingPoint> nodes{{1, 2}, {3, 4}, {-5, 6}};
    const std::string path = folder.File("Mx_In_1.dat");
    const TMatrixRouting routing = SampleRouting();
    ASSERT_TRUE(WriteMatrixInput(path, nodes, {1, 2}, routing));
    const std::string settings = FormatMatrixRouting(routing);
    // The layout is origin count, node count, the origins as x and y, every node as x and y, the
    // byte length of the settings and their text. The block {1, 2} starts at node 1 and takes two,
    // so the origins are (3, 4) and (-5, 6) and the nodes follow in full.
    EXPECT_EQ(ReadAll(path),
              Bytes({2, 3, 3, 4, -5, 6, 1, 2, 3, 4, -5, 6, static_cast<int32_t>(settings.size())}) +
                  settings);
    std::vector<TRoutingPoint> origins;
    std::vector<TRoutingPoint> read;
    TMatrixRouting readRouting;
    std::string error;
    ASSERT_TRUE(ReadMatrixInput(path, origins, read, readRouting, error)) << error;
    ASSERT_EQ(origins.size(), 2u);
    EXPECT_EQ(origins[1].x, -5);
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[2].y, 6);
    EXPECT_EQ(readRouting.roadFolder, routing.roadFolder);
    EXPECT_EQ(readRouting.roadEditorDb, routing.roadEditorDb);
    EXPECT_EQ(readRouting.profile.vehicle, "hgv");
    EXPECT_EQ(readRouting.profile.speeds, routing.profile.speeds);
    EXPECT_FALSE(readRouting.profile.quickest);
    EXPECT_TRUE(readRouting.profile.allClasses);
    EXPECT_TRUE(readRouting.profile.avoidTolls);
    EXPECT_TRUE(readRouting.profile.hazardousGoods);
    EXPECT_FALSE(WriteMatrixInput(path, nodes, {2, 2}, routing)); // past the last node
    // The block {0, 1} used with this copy is within range, so only the line break in the folder
    // can cause the refusal.
    TMatrixRouting broken = routing;
    broken.roadFolder = "/srv/roads\nVehicle=motorcar"; // would read back as another vehicle
    EXPECT_FALSE(WriteMatrixInput(path, nodes, {0, 1}, broken));

    const std::string good = FormatMatrixRouting(routing);
    // Builds one origin and one node, both at (7, 7), with the length taken from the text itself.
    // Cases using it therefore fail for what the settings say, not for a wrong length.
    const auto withSettings = [](const std::string& text) {
        return Bytes({1, 1, 7, 7, 7, 7, static_cast<int32_t>(text.size())}) + text;
    };
    // Each entry breaks one rule of the layout. With the two huge counts, 0x40000000 points of 8
    // bytes come to 2^33 bytes, which wraps to 0 in 32 bits, so a size worked out that way would
    // make the short file look long enough.
    const std::string bad[] = {
        Bytes({1}),                                         // no node count
        Bytes({1, 1, 7, 7}),                                // short of the node
        Bytes({1, 1, 7, 7, 7, 7}),                          // no settings
        Bytes({1, 1, 7, 7, 7, 7, 40}) + good.substr(0, 10), // settings cut short
        withSettings(good) + "x",                           // a byte too many
        Bytes({-1, 1, 7, 7}),                               // negative origins
        Bytes({2, 1, 7, 7, 7, 7, 7, 7}),                    // more origins than nodes
        Bytes({0x40000000, 0x40000000, 0, 0, 0}),           // counts no file can hold
        withSettings("RoadFolder=/r\nVehicle=hgv\n"),       // no speeds
        withSettings(good + "Colour=red\n"),                // a key nobody reads
        withSettings(good + "Quickest=yes\n"),              // a flag that is no flag
        withSettings(good + "Speeds=1,2\n"),                // too few speeds
    };
    for (const std::string& data : bad) {
        EXPECT_FALSE(ParseMatrixInput(data.data(), data.size(), origins, read, readRouting, error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(MatrixWorkerTest, OutputFileIsRefusedUnlessItHoldsWhatWasAsked)
{
    trv::test::TempFolder folder;
    const std::string path = folder.File("Mx_Out_0.dat");
    // One row of two columns: two counts and four floats, 24 bytes in all. A cell of -1 and -1
    // must survive the trip unchanged, since negative values mark a trip without a route.
    ASSERT_TRUE(WriteMatrixOutput(path, 1, 2, {{1.5f, 2.0f}, {-1.0f, -1.0f}}));
    EXPECT_EQ(ReadAll(path), Bytes({1, 2}) + FloatBytes({1.5f, 2.0f, -1.0f, -1.0f}));
    std::vector<TMatrixOutputCell> cells;
    std::string error;
    ASSERT_TRUE(ReadMatrixOutputFile(path, 1, 2, cells, error)) << error;
    EXPECT_EQ(cells[0].km, 1.5f);
    EXPECT_EQ(cells[1].minutes, -1.0f);
    struct Case
    {
        const char* name;
        std::string data;
    };
    // All are parsed as one row by two columns. The "rows" case has exactly the 24 bytes expected,
    // so only its header gives it away, and the "columns" case is consistent in itself but is not
    // what was asked for.
    const Case cases[] = {
        {"rows", Bytes({2, 2}) + FloatBytes({1, 2, 3, 4})},
        {"columns", Bytes({1, 3}) + FloatBytes({1, 2, 3, 4, 5, 6})},
        {"short", Bytes({1, 2}) + FloatBytes({1, 2, 3})},
        {"long", Bytes({1, 2}) + FloatBytes({1, 2, 3, 4, 5})},
        {"no counts", Bytes({1})},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_FALSE(ParseMatrixOutput(test.data.data(), test.data.size(), 1, 2, cells, error));
    }
    // A progress file that does not exist reads as -1, which keeps a worker that has not reported
    // yet apart from one at 0. The value 101 is what a finished worker reports.
    EXPECT_EQ(ReadMatrixProgress(folder.File("Prog_9.dat")), -1);
    ASSERT_TRUE(WriteMatrixProgress(folder.File("Prog_9.dat"), 101));
    EXPECT_EQ(ReadMatrixProgress(folder.File("Prog_9.dat")), 101);
}

TEST(MatrixWorkerTest, WatchEndsOnlyWhenTheAverageIsPast100)
{
    // The sum 302 over three workers is 100.67, yet the watch must go on, so a fraction above 100
    // does not count as past it. In the next line a silent worker's -1 pulls the average down to
    // 50; only three times 101 gives a full 101.
    EXPECT_FALSE(CRoutingMapAndGuide::MatrixWatchDone({101, 101, 100}));
    EXPECT_FALSE(CRoutingMapAndGuide::MatrixWatchDone({-1, 101}));
    EXPECT_TRUE(CRoutingMapAndGuide::MatrixWatchDone({101, 101, 101}));
}

// Records where and what the progress was told, and cancels once asked to.
class RecordingMatrixProgress : public trv::Progress
{
  public:
    // Notes the calling thread beside the position, so a test can show where progress was reported
    // from. The vectors have no lock, so the calls must come from one thread at a time.
    void SetPosition(long long position, long long) override
    {
        threads.push_back(std::this_thread::get_id());
        positions.push_back(position);
    }
    // The condition is asked only after a first position has been recorded, and only if one was
    // set, because calling an empty std::function throws. cancelAtOnce overrides both and holds
    // until it is set back.
    bool IsCancelled() const override
    {
        return cancelAtOnce ||
               (cancelAfterFirstOnce && !positions.empty() && cancelAfterFirstOnce());
    }

    std::vector<std::thread::id> threads;
    std::vector<long long> positions;
    // When set, cancels after the first position once it holds.
    std::function<bool()> cancelAfterFirstOnce;
    bool cancelAtOnce = false;
};

class MatrixComputationTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Done before the test as well as after it, because this state belongs to the process and
        // tests outside the fixture may have changed it.
        ResetRoutingContext();
        ResetUserParameters();
        ResetParameterFilePaths();
        trv::ClearProfileCache();
        previous_ = trv::InstallProgress(&progress);
    }
    void TearDown() override
    {
        // The progress is a member of the fixture, so it has to be uninstalled before the fixture
        // is destroyed, or the process would keep a pointer to a dead object.
        trv::InstallProgress(previous_);
        ResetRoutingContext();
        ResetUserParameters();
        ResetParameterFilePaths();
        trv::ClearProfileCache();
    }

    // Nodes at the points, each at its own row of one matrix.
    std::vector<int> Nodes(const std::vector<std::pair<double, double>>& points)
    {
        return AddClassNodes(points);
    }

    // A worker script of the test's own; "$FOLDER" is the exchange folder.
    std::string Stub(const std::string& name, const std::string& body)
    {
        // The worker's first argument completes the exchange folder's name and its second is the
        // worker's number. The fallback to /tmp has to lead to the same folder GetTempFolder(1)
        // gives, or the provider would not find what the script writes.
        const std::string path = scripts.Write(
            name, "#!/bin/sh\nFOLDER=\"${TMPDIR:-/tmp}/Trevantor$1/\"\n" + body + "\n");
        // A freshly written script has no execute permission, and without it the provider could
        // not start the stub.
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    }

    // A worker that copies the prepared "out_<worker>.dat" as its output and reports it complete.
    std::string CopyingStub()
    {
        // Octal 145 is 101, the value of a finished worker. The copy comes before the progress, so
        // whoever reads 101 finds the whole output in place. The single quote closes before $2,
        // which lets the shell put in the worker's number.
        return Stub("copy", "cp '" + scripts.File("out_") +
                                "'$2.dat \"$FOLDER/Mx_Out_$2.dat\"\n"
                                "printf '\\145\\000\\000\\000' > \"$FOLDER/Prog_$2.dat\"");
    }

    // The process ids a stub noted, one a line.
    static std::vector<int> NotedProcessIds(const std::string& file)
    {
        // A file not written yet gives an empty list, so this can be polled while the workers are
        // still starting.
        std::ifstream ids(file);
        return {std::istream_iterator<int>(ids), std::istream_iterator<int>()};
    }

    // Short waits keep the tests of silent or dying workers fast. Tests that need an answer from a
    // worker raise the allowance themselves.
    static TMatrixWorkerSettings Quick(int workers)
    {
        TMatrixWorkerSettings settings;
        settings.workers = workers;
        settings.allowanceMilliseconds = 200;
        settings.restartStepMilliseconds = 100;
        return settings;
    }

    RecordingMatrixProgress progress;
    trv::test::TempFolder scripts;
    trv::OleDate date{46000.0};

  private:
    trv::Progress* previous_ = nullptr;
};

// The provider owns the engine, and the raw pointer is taken before the move so tests can still
// set its answers and read its counters; it is valid only as long as the provider. No program
// exists at the worker path, so a matrix is computed by the engine in this process unless a test
// sets a stub.
struct FakeMatrixProvider
{
    FakeMatrixProvider()
    {
        auto owned = std::make_unique<FakeRoutingEngine>();
        engine = owned.get();
        provider = std::make_unique<CRoutingMapAndGuide>(std::move(owned));
        // An EXPECT, because the fatal ASSERT macros return from the function and cannot be used
        // in a constructor.
        EXPECT_TRUE(provider->EspabilaMatriz("unused"));
        provider->SetMatrixWorkerPath("/nowhere/worker");
    }
    FakeRoutingEngine* engine = nullptr;
    std::unique_ptr<CRoutingMapAndGuide> provider;
};

TEST_F(MatrixComputationTest, OneNodeGetsItsOwnEmptyCellWithoutTheEngine)
{
    FakeMatrixProvider fake;
    const std::vector<int> nodes = Nodes({{2.0, 41.0}});
    CDistancesArray matrix;
    // Last index 0 means a single node, whose only trip is to itself. The routing values 3 and 1
    // differ so that storing them the wrong way round would show.
    EXPECT_TRUE(fake.provider->CalculateMatrix(0, nodes, matrix, date, 3, 1));
    EXPECT_EQ(fake.engine->matrixCalls, 0);
    EXPECT_EQ(matrix.GetNodeCount(), 1);
    EXPECT_EQ(matrix.Cell(0, 0).km, 0.0f);
    EXPECT_EQ(matrix.GetRoutingValue1(), 3);
    EXPECT_EQ(matrix.GetRoutingValue2(), 1);
}

TEST_F(MatrixComputationTest, EngineMatrixFillsTheRowsOfTheTranslation)
{
    FakeMatrixProvider fake;
    std::vector<int> nodes = Nodes({{2.0, 41.0}, {2.1, 41.0}, {2.2, 41.0}});
    // Node 2 lives in row 0 and node 0 in row 2.
    RoutingContext().partition.GetEntry(0) = {0, 2};
    // With the two entries exchanged, a cell written by the node's position instead of through the
    // partition would land in the wrong row.
    RoutingContext().partition.GetEntry(2) = {0, 0};
    CDistancesArray matrix;
    ASSERT_TRUE(fake.provider->CalculateMatrix(2, nodes, matrix, date, 0, 0));
    EXPECT_EQ(fake.engine->matrixCalls, 1);
    // Position 0 (row 2) to position 1 (row 1): 1 km, 100 units = 17 minutes.
    EXPECT_FLOAT_EQ(matrix.Cell(2, 1).km, 1.0f);
    EXPECT_EQ(matrix.Cell(2, 1).minutes, 17);
    // Row 0 belongs to node 2 and row 2 to node 0. They lie two positions apart, hence twice the 1
    // km between neighbours.
    EXPECT_FLOAT_EQ(matrix.Cell(0, 2).km, 2.0f);
    EXPECT_EQ(matrix.Cell(1, 1).km, 0.0f);
}

TEST_F(MatrixComputationTest, NegativeCellGetsTheStraightLineUnroutedAndPending)
{
    FakeMatrixProvider fake;
    const std::vector<int> nodes = Nodes({{2.0, 41.0}, {2.1, 41.0}, {2.2, 41.0}});
    // Nine distances in metres, row by row. The -1 has index 5, which is 1 * 3 + 2: the trip from
    // position 1 to position 2. The way back still has its 1000 m.
    fake.engine->matrixMetres = {0, 1000, 2000, 1000, 0, -1, 2000, 1000, 0};
    CBoolTable routed;
    routed.Create(3, 3);
    routed.SetAll();
    // Node 2 already has a count of 4. The failed trip touches nodes 1 and 2, so the existing
    // entry must rise to 5 and node 1 must be appended with 1, not listed twice or restarted.
    std::vector<TPendingNode> pending{{2, 4}};
    fake.provider->SetMatrixTargets(&routed, &pending);
    CDistancesArray matrix;
    ASSERT_TRUE(fake.provider->CalculateMatrix(2, nodes, matrix, date, 0, 0));
    // 0.1 degree of longitude at 41 N, never a free trip.
    EXPECT_NEAR(matrix.Cell(1, 2).km, 8.4f, 0.1f);
    EXPECT_GT(matrix.Cell(1, 2).minutes, 0);
    // The table takes the destination first: the failed trip from 1 to 2 clears bit (2, 1), while
    // bit (1, 2), the trip back, stays set.
    EXPECT_EQ(routed.GetBit(2, 1), 0);
    EXPECT_EQ(routed.GetBit(1, 2), 1);
    EXPECT_EQ(fake.provider->m_bNegativeCells.load(), 1);
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].node, 2);
    EXPECT_EQ(pending[0].count, 5);
    EXPECT_EQ(pending[1].node, 1);
    EXPECT_EQ(pending[1].count, 1);
}

// Straight lines where roads were asked for are said to the planner, each time a matrix is made
// of them, naming what was missing.
TEST_F(MatrixComputationTest, WithoutRoadDataTheClassIsStraightLineAndSaysSo)
{
    trv::test::TempFolder empty;
    trv::RecordingUserPrompt prompt;
    CRoutingMapAndGuide provider;
    EXPECT_FALSE(provider.EspabilaMatriz(empty.File("roads")));
    const std::vector<int> nodes = Nodes({{2.0, 41.0}, {2.1, 41.0}});
    for (int run = 1; run <= 2; ++run) {
        CDistancesArray matrix;
        // Lacking road data still counts as success, and only the flag tells that the cells are
        // straight lines. A failed worker run sets the same flag but returns false.
        EXPECT_TRUE(provider.CalculateMatrix(1, nodes, matrix, date, 0, 0));
        EXPECT_EQ(matrix.GetStraightLineFlag(), 1);
        EXPECT_GT(matrix.Cell(0, 1).km, 8.0f);
        ASSERT_EQ(prompt.calls.size(), static_cast<std::size_t>(run));
        EXPECT_EQ(prompt.calls.back().key, "StraightLineDistancesUsed");
        EXPECT_NE(prompt.calls.back().text.find(empty.File("roads")), std::string::npos);
    }
}

TEST_F(MatrixComputationTest, WorkerOutputsLandAtTheirOffsetWithOneCorrection)
{
    // Trips of 3 and 10 km are longer than this 0.5 and gain one minute; the 0.25 km trip is
    // shorter and goes from 1 minute to 4. Seeing 11 minutes for the 10 km trip, not 10 or 12,
    // shows that the correction was applied exactly once.
    UserParameters().DistanciaAceleracion = 0.5f;
    // Worker 0 has origins 0-1, worker 1 origin 2; each copies its prepared output.
    scripts.Write("out_0.dat", Bytes({2, 3}) + FloatBytes({0, 0, 10, 10, 0.25f, 1, //
                                                           10, 10, 0, 0, 3, 3}));
    // Worker 1 writes its single row as row 0 of its own file, but it belongs to origin 2. It must
    // land two rows further on, at cell 6 of the nine; without that offset it would overwrite the
    // first origin's row.
    scripts.Write("out_1.dat", Bytes({1, 3}) + FloatBytes({0.25f, 1, 7, 8, 0, 0}));
    const std::string stub = CopyingStub();
    FakeMatrixProvider fake;
    fake.provider->SetMatrixWorkerPath(stub);
    // Both workers answer: a long allowance, so a busy machine cannot turn them into a retry.
    TMatrixWorkerSettings settings = Quick(2);
    settings.allowanceMilliseconds = 20000;
    fake.provider->SetMatrixWorkerSettings(settings);
    const std::vector<int> nodes = Nodes({{2.0, 41.0}, {2.1, 41.0}, {2.2, 41.0}});
    CDistancesArray matrix;
    ASSERT_TRUE(fake.provider->CalculateMatrix(2, nodes, matrix, date, 0, 0));
    // The engine was not asked, so every value below comes from the workers' files.
    EXPECT_EQ(fake.engine->matrixCalls, 0);
    EXPECT_EQ(matrix.Cell(0, 1).minutes, 11); // 10 km in 10 minutes
    EXPECT_EQ(matrix.Cell(0, 2).minutes, 4);  // 0.25 km in 1 minute
    EXPECT_EQ(matrix.Cell(1, 2).minutes, 4);  // 3 km in 3 minutes: one more, as 10 km
    EXPECT_EQ(matrix.Cell(2, 0).minutes, 4);
    EXPECT_FLOAT_EQ(matrix.Cell(2, 1).km, 7.0f);
    EXPECT_FALSE(WorkerFilesLeft());
}

// A program that computed its matrices with workers and ended normally leaves no folder behind.
TEST_F(MatrixComputationTest, MatricesWithWorkersLeaveNoFolderOnceTheProgramEnds)
{
    // In this style the child starts the binary afresh and runs this test again up to the
    // statement. It has its own fixture and scripts folder, which is why the worker outputs are
    // written inside the statement.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child, a new run of this binary, names the file after its parent: this process.
    const std::string probe = GetTempFolder(0) + "trv_matrices_" + std::to_string(::getpid());
    // The child computes 20 matrices, notes its exchange folder for the parent and exits with 0
    // only if all 20 succeeded. std::exit does not destroy local or fixture objects, so the
    // scripts folder is removed by hand. It does run exit handlers and destroy static objects, so
    // a cleanup tied to the normal end of the program gets its turn.
    EXPECT_EXIT(
        {
            scripts.Write("out_0.dat", Bytes({2, 3}) + FloatBytes({0, 0, 10, 10, 0.25f, 1, //
                                                                   10, 10, 0, 0, 3, 3}));
            scripts.Write("out_1.dat", Bytes({1, 3}) + FloatBytes({0.25f, 1, 7, 8, 0, 0}));
            FakeMatrixProvider fake;
            fake.provider->SetMatrixWorkerPath(CopyingStub());
            // The allowance only covers a slow machine.
            TMatrixWorkerSettings settings = Quick(2);
            settings.allowanceMilliseconds = 20000;
            fake.provider->SetMatrixWorkerSettings(settings);
            const std::vector<int> nodes = Nodes({{2.0, 41.0}, {2.1, 41.0}, {2.2, 41.0}});
            int computed = 0;
            for (int run = 0; run < 20; ++run) {
                CDistancesArray matrix;
                computed += fake.provider->CalculateMatrix(2, nodes, matrix, date, 0, 0) ? 1 : 0;
            }
            std::ofstream(GetTempFolder(0) + "trv_matrices_" + std::to_string(::getppid()))
                << GetTempFolder(1);
            std::filesystem::remove_all(scripts.Path());
            std::exit(computed == 20 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    const std::string childFolder = ReadAll(probe);
    std::filesystem::remove(probe);
    ASSERT_NE(childFolder, "");
    // The child must have used a folder of its own; if it had named the parent's, the existence
    // check below would say nothing about the child's cleanup.
    EXPECT_NE(childFolder, GetTempFolder(1));
    EXPECT_FALSE(std::filesystem::exists(childFolder));
}

TEST_F(MatrixComputationTest, WrongWorkerOutputFailsToTheStraightLine)
{
    // The file is well formed, but for one row by two columns, while a single worker with three
    // nodes is asked for three by three. Its 5 km must not reach the matrix, even though the
    // worker reports itself finished.
    scripts.Write("out_0.dat", Bytes({1, 2}) + FloatBytes({5, 5, 5, 5}));
    const std::string stub = CopyingStub();
    FakeMatrixProvider fake;
    fake.provider->SetMatrixWorkerPath(stub);
    fake.provider->SetMatrixWorkerSettings(Quick(1));
    const std::vector<int> nodes = Nodes({{2.0, 41.0}, {2.1, 41.0}, {2.2, 41.0}});
    CDistancesArray matrix;
    EXPECT_FALSE(fake.provider->CalculateMatrix(2, nodes, matrix, date, 0, 0));
    EXPECT_EQ(matrix.GetStraightLineFlag(), 1);
    EXPECT_NE(matrix.Cell(0, 1).km, 5.0f);
    EXPECT_FALSE(WorkerFilesLeft());
}

TEST(MatrixWorkerTest, EveryRestartLengthensTheAllowanceOfEveryWorker)
{
    TMatrixWorkerSettings settings;
    settings.allowanceMilliseconds = 200;
    settings.restartStepMilliseconds = 100;
    // The allowance plus one step for each restart, all multiplied by the number of workers: 200 +
    // 3 * 100 is 500 for one worker, and (200 + 2 * 100) * 3 is 1200 for three.
    EXPECT_EQ(settings.StallMilliseconds(1, 0), 200);
    EXPECT_EQ(settings.StallMilliseconds(1, 3), 500);
    EXPECT_EQ(settings.StallMilliseconds(3, 0), 600);
    EXPECT_EQ(settings.StallMilliseconds(3, 2), 1200);
}

TEST_F(MatrixComputationTest, WorkersThatNeverFinishAreRestartedThenGivenUp)
{
    struct Case
    {
        const char* name;
        const char* body;
    };
    // The silent worker never reports; exec replaces the shell, so the noted process id is that of
    // sleep itself. The other reports octal 62, which is 50, and exits, so it has shown progress
    // but will never finish. Both have to end after the same three restarts.
    const Case cases[] = {
        {"silent", "exec sleep 30"},
        {"dies", "printf '\\062\\000\\000\\000' > \"$FOLDER/Prog_$2.dat\"; exit 1"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Each start of the worker notes its process id first.
        const std::string started = scripts.File(std::string("started_") + test.name);
        FakeMatrixProvider fake;
        fake.provider->SetMatrixWorkerPath(
            Stub(test.name, "echo $$ >> '" + started + "'\n" + test.body));
        fake.provider->SetMatrixWorkerSettings(Quick(1));
        const std::vector<int> nodes = Nodes({{2.0, 41.0}, {2.1, 41.0}});
        CDistancesArray matrix;
        EXPECT_FALSE(fake.provider->CalculateMatrix(1, nodes, matrix, date, 0, 0));
        EXPECT_EQ(fake.provider->WorkerRestarts(), 3);
        const std::vector<int> workers = NotedProcessIds(started);
        // A restarted or given-up worker is ended, never left running.
        EXPECT_FALSE(workers.empty());
        // Signal 0 sends nothing and only asks whether the process exists. An ended child that
        // nobody has waited for still exists as a zombie, so this passes only if the worker was
        // both ended and waited for.
        for (const int worker : workers)
            EXPECT_NE(::kill(worker, 0), 0) << "worker " << worker << " still runs";
        EXPECT_EQ(matrix.GetStraightLineFlag(), 1);
        EXPECT_FALSE(WorkerFilesLeft());
        // The next case adds its nodes again and needs to start from an empty context.
        ResetRoutingContext();
    }
}

TEST_F(MatrixComputationTest, CancelEndsEveryWorkerAndProgressStaysOnTheMainThread)
{
    FakeMatrixProvider fake;
    // Each worker notes its process id, then sleeps far beyond the test's life unless ended.
    const std::string started = scripts.File("started");
    fake.provider->SetMatrixWorkerPath(
        Stub("silent", "echo $$ >> '" + started + "'\nexec sleep 600"));
    TMatrixWorkerSettings settings = Quick(3);
    // With a minute's allowance no worker counts as stalled during the test, so the restart count
    // stays 0 and only the cancel can end the sleeping workers.
    settings.allowanceMilliseconds = 60000;
    fake.provider->SetMatrixWorkerSettings(settings);
    const auto workers = [&] { return NotedProcessIds(started); };
    // Waits until all three have noted their ids; a cancel before that would leave some never
    // started, and the count below would not hold. The lambda refers to locals of this test, so it
    // must not be asked after the test ends.
    progress.cancelAfterFirstOnce = [&] { return workers().size() == 3; };
    const std::vector<int> nodes = Nodes({{2.0, 41.0}, {2.1, 41.0}, {2.2, 41.0}});
    CDistancesArray matrix;
    EXPECT_FALSE(fake.provider->CalculateMatrix(2, nodes, matrix, date, 0, 0));
    EXPECT_EQ(fake.provider->WorkerRestarts(), 0);
    ASSERT_EQ(workers().size(), 3u);
    for (const int worker : workers())
        EXPECT_NE(::kill(worker, 0), 0) << "worker " << worker << " still runs";
    // A cancel leaves no straight-line matrix behind, unlike a failure, which sets the flag.
    EXPECT_EQ(matrix.GetStraightLineFlag(), 0);
    EXPECT_FALSE(WorkerFilesLeft());
    // Guards the loop below, which would pass without checking anything if no progress had been
    // reported.
    ASSERT_FALSE(progress.threads.empty());
    for (const std::thread::id thread : progress.threads)
        EXPECT_EQ(thread, std::this_thread::get_id());
}

// The engine's answer to a cancel ends that computation only: the next one on the same provider
// completes.
TEST_F(MatrixComputationTest, CancelledEngineMatrixLeavesTheNextOneWhole)
{
    ASSERT_FALSE(RoadFixture::Folder().empty());
    const std::vector<int> nodes = Nodes({{2.001, 41.0002},
                                          {2.099, 41.0002},
                                          {2.0505, 41.0275},
                                          {2.03, 41.0202},
                                          {2.075, 40.9805},
                                          {2.068, 41.038}});
    CRoutingMapAndGuide provider;
    ASSERT_TRUE(provider.EspabilaMatriz(RoadFixture::Folder()));
    // No worker program can be started from here, so the real engine computes in this process and
    // the cancel has to reach it there.
    provider.SetMatrixWorkerPath("/nowhere/worker");
    progress.cancelAtOnce = true;
    CDistancesArray cancelled;
    EXPECT_FALSE(provider.CalculateMatrix(5, nodes, cancelled, date, 0, 0));
    // The same provider and engine go on to the second computation, so a cancel remembered inside
    // either of them would make it fail.
    progress.cancelAtOnce = false;
    CDistancesArray matrix;
    ASSERT_TRUE(provider.CalculateMatrix(5, nodes, matrix, date, 0, 0));
    EXPECT_GT(matrix.Cell(0, 1).km, 0.0f);
    EXPECT_GT(matrix.Cell(5, 4).minutes, 0);
}

// On the road fixture: the engine's matrix, the workers' matrix (one of them killed half-way
// once) and single routes agree.
TEST_F(MatrixComputationTest, EngineAndWorkerMatricesAgreeOnTheRoads)
{
    ASSERT_FALSE(RoadFixture::Folder().empty());
    trv::test::ProgramFolder program;
    program.Write("Config.ini", "[Configuration]\nNodeGraphPath=" + RoadFixture::Folder() + "\n");
    // Values read from an earlier configuration may still be cached, and the road folder just
    // written would then go unnoticed.
    trv::ClearProfileCache();
    const std::vector<std::pair<double, double>> points{
        {2.001, 41.0002}, {2.099, 41.0002}, {2.0505, 41.0275}, {2.03, 41.0202},
        {2.075, 40.9805}, {2.0502, 41.021}, {2.0502, 41.0245}, {2.068, 41.038}};
    const std::vector<int> nodes = Nodes(points);
    const int last = static_cast<int>(nodes.size()) - 1;

    auto engineProvider = std::make_unique<CRoutingMapAndGuide>();
    ASSERT_TRUE(engineProvider->EspabilaMatriz(RoadFixture::Folder()));
    engineProvider->SetMatrixWorkerPath("/nowhere/worker");
    CDistancesArray inProcess;
    ASSERT_TRUE(engineProvider->CalculateMatrix(last, nodes, inProcess, date, 0, 0));

    const std::string worker = trv::test::ProgramDir() + "/" + kMatrixWorkerProgram;
    // Only the first start of worker 1 leaves the marker, reports 50 and kills itself. The marker
    // exists from then on, so its restart, like every other worker, replaces the shell with the
    // real program and passes all arguments through unchanged.
    const std::string stub = Stub(
        "once", "if [ ! -e '" + scripts.File("killed") + "' ] && [ \"$2\" = 1 ]; then touch '" +
                    scripts.File("killed") +
                    "'; printf '\\062\\000\\000\\000' > \"$FOLDER/Prog_$2.dat\"; kill -9 $$; fi\n"
                    "exec '" +
                    worker + "' \"$@\"");
    CRoutingMapAndGuide workerProvider;
    ASSERT_TRUE(workerProvider.EspabilaMatriz(RoadFixture::Folder()));
    workerProvider.SetMatrixWorkerPath(stub);
    // A dead worker is restarted at once; the allowance only covers a slow machine.
    TMatrixWorkerSettings settings = Quick(3);
    settings.allowanceMilliseconds = 20000;
    workerProvider.SetMatrixWorkerSettings(settings);
    CDistancesArray inWorkers;
    ASSERT_TRUE(workerProvider.CalculateMatrix(last, nodes, inWorkers, date, 0, 0));
    // The marker proves that the kill really happened. At least one restart is required rather
    // than exactly one, because a slow machine may cause more.
    EXPECT_TRUE(std::filesystem::exists(scripts.File("killed")));
    EXPECT_GE(workerProvider.WorkerRestarts(), 1);
    EXPECT_FALSE(WorkerFilesLeft());

    for (int row = 0; row <= last; ++row) {
        for (int column = 0; column <= last; ++column) {
            SCOPED_TRACE(std::to_string(row) + " to " + std::to_string(column));
            // Exact equality is asked even of the floats: the distances cross the output file as
            // raw bits, so nothing is rounded on the way.
            EXPECT_EQ(inProcess.Cell(row, column).km, inWorkers.Cell(row, column).km);
            EXPECT_EQ(inProcess.Cell(row, column).minutes, inWorkers.Cell(row, column).minutes);
        }
    }
    // Each pair indexes both the points and the matrix, which works because Nodes gives every
    // point the row of its position.
    for (const auto& [from, to] :
         std::vector<std::pair<int, int>>{{0, 1}, {0, 2}, {3, 4}, {5, 6}}) {
        TDistanceCell single;
        ASSERT_TRUE(engineProvider->CalculaDistanciaSincrona(
            points[from].first, points[from].second, points[to].first, points[to].second, single));
        EXPECT_NEAR(inProcess.Cell(from, to).km, single.km, 0.01);
        EXPECT_EQ(inProcess.Cell(from, to).minutes, single.minutes);
        EXPECT_GT(single.km, 0.0f);
    }
}

} // namespace
