// Road data damaged inside files of the right size: refused as damaged before the road library
// maps them in the program's process, with a verdict kept per folder and contents.
#include "routing/RoadDataCheck.h"

#include "ClassNodes.h"
#include "EvalRoads.h"
#include "RoadFixture.h"
#include "TempFolder.h"
#include "TestPaths.h"
#include "platform/UserPrompt.h"
#include "routing/MatrixWorker.h"
#include "routing/RoadData.h"
#include "routing/RoutingContext.h"
#include "routing/RoutingMapAndGuideClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

// The files' headers, left as they are so that the sizes still agree with them.
std::size_t HeaderSize(const std::string& file)
{
    return file == "nodes.mem" ? 16 : 12;
}

// A copy of `roads` in `folder` with `length` random bytes (0: all of them) written over `file`
// from `offset` on.
std::string DamagedCopy(const trv::test::TempFolder& folder, const std::string& roads,
                        const std::string& file, std::size_t offset, std::size_t length)
{
    const fs::path copy = folder.Path() / "roads";
    fs::copy(roads, copy);
    std::string bytes = trv::test::ReadFileBytes(copy / file);
    std::mt19937 random(20270301);
    const std::size_t end = length == 0 ? bytes.size() : std::min(bytes.size(), offset + length);
    for (std::size_t at = offset; at < end; ++at)
        bytes[at] = static_cast<char>(random());
    trv::test::WriteFileBytes(copy / file, bytes);
    return copy.string();
}

struct DamageCase
{
    const char* file;
    // From the end of the header, or from the middle of the file.
    bool middle;
    // Bytes written; 0: the rest of the file.
    std::size_t length;
};

const DamageCase kDamages[] = {
    {"segments.mem", false, 0}, {"segments.mem", true, 64}, {"nodes.mem", false, 0},
    {"nodes.mem", true, 64},    {"ways.mem", false, 0},     {"ways.mem", true, 64},
};

// Random bytes used to crash the program at the first matrix (and its workers five times over),
// or to make every place "not on roads"; each is now refused naming the data as damaged, and the
// matrix is straight lines, in process and with workers alike.
TEST(RoadDataCheckTest, RandomBytesAtTheSameSizeAreRefusedAsDamagedInProcessAndWithWorkers)
{
    TRV_REQUIRE_EVAL_ROADS();
    for (const DamageCase& damage : kDamages)
        for (const int workers : {0, 2}) {
            SCOPED_TRACE(std::string(damage.file) + (damage.middle ? " middle " : " body ") +
                         std::to_string(workers) + " workers");
            trv::test::TempFolder folder;
            const std::size_t size =
                fs::file_size(fs::path(trv::test::EvalRoads::Folder()) / damage.file);
            const std::string roads =
                DamagedCopy(folder, trv::test::EvalRoads::Folder(), damage.file,
                            damage.middle ? size / 2 : HeaderSize(damage.file), damage.length);
            std::string error;
            ASSERT_TRUE(CheckRoadDataFolder(roads, error)) << "the sizes still agree: " << error;

            ResetRoutingContext();
            const std::vector<int> nodes =
                AddClassNodes({{7.40468, 43.72750}, {7.42540, 43.73701}, {7.43456, 43.74708}});
            trv::RecordingUserPrompt prompt;
            CRoutingMapAndGuide provider;
            provider.SetMatrixWorkerPath(workers == 0 ? std::string("/nowhere/worker")
                                                      : trv::test::ProgramDir() + "/" +
                                                            kMatrixWorkerProgram);
            TMatrixWorkerSettings settings;
            settings.workers = std::max(1, workers);
            provider.SetMatrixWorkerSettings(settings);
            EXPECT_FALSE(provider.EspabilaMatriz(roads));
            EXPECT_NE(provider.RoadDataProblem().find("damaged"), std::string::npos)
                << provider.RoadDataProblem();
            EXPECT_NE(provider.RoadDataProblem().find(roads), std::string::npos);

            CDistancesArray matrix;
            EXPECT_TRUE(provider.CalculateMatrix(2, nodes, matrix, trv::OleDate(46000.0), 0, 0));
            EXPECT_EQ(matrix.GetStraightLineFlag(), 1);
            EXPECT_GT(matrix.Cell(0, 2).km, 1.0f);
            ASSERT_EQ(prompt.calls.size(), 1u);
            EXPECT_NE(prompt.calls[0].text.find("damaged"), std::string::npos);
            EXPECT_NE(prompt.calls[0].text.find(roads), std::string::npos);
            EXPECT_EQ(provider.StraightLinesReason(), provider.RoadDataProblem());
        }
    ResetRoutingContext();
}

// A sound verdict is kept under the files' contents, also for the next process (the worker
// programs), which reads it from the folder's Roads.ini; bytes damaged in place (same size, same
// time) are another content, walked and refused, whether this process or the folder kept the
// verdict.
TEST(RoadDataCheckTest, ASoundVerdictHoldsOnlyForTheSameContents)
{
    ASSERT_FALSE(trv::test::RoadFixture::Folder().empty());
    trv::test::TempFolder folder;
    const fs::path roads = folder.Path() / "roads";
    fs::copy(trv::test::RoadFixture::Folder(), roads);
    ForgetRoadDataVerdicts();
    std::string error;
    ASSERT_TRUE(CheckRoadDataSound(roads.string(), error)) << error;
    const std::string kept = trv::test::ReadFileBytes(roads / "Roads.ini");
    EXPECT_NE(kept.find("segments.mem:"), std::string::npos);
    EXPECT_TRUE(CheckRoadDataSound(roads.string(), error)) << error;
    EXPECT_EQ(trv::test::ReadFileBytes(roads / "Roads.ini"), kept);

    const fs::path segments = roads / "segments.mem";
    const fs::file_time_type time = fs::last_write_time(segments);
    std::string bytes = trv::test::ReadFileBytes(segments);
    for (std::size_t at = 12; at < bytes.size(); ++at)
        bytes[at] = '\xEE';
    trv::test::WriteFileBytes(segments, bytes);
    fs::last_write_time(segments, time);
    for (const bool forget : {false, true}) {
        SCOPED_TRACE(forget ? "verdict read from Roads.ini" : "verdict kept by the process");
        if (forget)
            ForgetRoadDataVerdicts();
        EXPECT_FALSE(CheckRoadDataSound(roads.string(), error));
        EXPECT_NE(error.find("damaged"), std::string::npos) << error;
        EXPECT_NE(error.find(roads.string()), std::string::npos) << error;
    }
}

// The walk on its own: every index pointing outside its file is found.
TEST(RoadDataCheckTest, TheWalkFindsEveryIndexThatPointsOutside)
{
    ASSERT_FALSE(trv::test::RoadFixture::Folder().empty());
    const fs::path roads = trv::test::RoadFixture::Folder();
    const std::string nodes = trv::test::ReadFileBytes(roads / "nodes.mem");
    const std::string segments = trv::test::ReadFileBytes(roads / "segments.mem");
    const std::string ways = trv::test::ReadFileBytes(roads / "ways.mem");
    const std::string relations = trv::test::ReadFileBytes(roads / "relations.mem");
    std::string reason;
    ASSERT_TRUE(WalkRoadData(nodes, segments, ways, relations, reason)) << reason;

    const auto withWord = [](std::string bytes, std::size_t at, std::uint32_t value) {
        std::memcpy(bytes.data() + at, &value, 4);
        return bytes;
    };
    const auto word = [](const std::string& bytes) {
        std::uint32_t value = 0;
        std::memcpy(&value, bytes.data(), 4);
        return value;
    };
    const std::uint32_t nodeCount = word(nodes);
    const std::uint32_t segmentCount = word(segments);
    const std::size_t nodeRecords = nodes.size() - 12 * std::size_t{nodeCount};
    struct Case
    {
        const char* what;
        std::string nodes, segments, ways;
    };
    const Case cases[] = {
        {"a segment's first node", nodes, withWord(segments, 12, nodeCount), ways},
        {"a segment's way", nodes, withWord(segments, 12 + 12, 0x7FFFFFFF), ways},
        {"a segment's next segment", nodes, withWord(segments, 12 + 8, segmentCount), ways},
        {"a node's first segment", withWord(nodes, nodeRecords, segmentCount), segments, ways},
        {"a grid offset", withWord(nodes, 16, nodeCount + 1), segments, ways},
        {"a way's name", nodes, segments, withWord(ways, 12, 0x00FFFFFF)},
        {"a node count", withWord(nodes, 0, nodeCount + 1), segments, ways},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(WalkRoadData(c.nodes, c.segments, c.ways, relations, reason)) << c.what;
        EXPECT_FALSE(reason.empty());
    }
}

} // namespace
