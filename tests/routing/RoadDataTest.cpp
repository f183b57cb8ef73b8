#include "routing/RoadData.h"

#include "ClassNodes.h"
#include "EvalRoads.h"
#include "KLV/AppGlobals.h"
#include "RoadFixture.h"
#include "TempFolder.h"
#include "TestPaths.h"
#include "platform/Progress.h"
#include "platform/UserPrompt.h"
#include "routing/DistancesArray.h"
#include "routing/RoadEditor.h"
#include "routing/RoutingContext.h"
#include "routing/RoutingMapAndGuideClient.h"
#include "routing/RoutinoEngine.h"
#include "routing/WayIndex.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string_view>
#include <sys/wait.h>

namespace {

TEST(RoadDataTest, AnchorIsTheJunctionNearestTheCentreOfTheNodes)
{
    struct Case
    {
        const char* dump;
        bool found;
        double longitude;
        double latitude;
    };
    const Case cases[] = {
        // The plain node makes the north-east corner; of the two junctions the inner one is
        // nearer the centre (1, 1).
        {"<node id='1' lat='0.0' lon='0.0'>\n<tag k='routino:super' v='yes' />\n</node>\n"
         "<node id='2' lat='2.0' lon='2.0' version='1' />\n"
         "<node id='3' lat=\"1.5\" lon=\"1.25\">\n<tag k='routino:super' v='yes' />\n</node>\n",
         true, 1.25, 1.5},
        {"<node id='1' lat='0.5' lon='0.5' />\n", false, 0, 0},
        // Coordinates that are no numbers or off the globe are skipped, not taken as 0.
        {"<node id='1' lat='x' lon='1'>\n<tag k='routino:super' v='yes' />\n"
         "<node id='2' lat='95' lon='1'>\n<tag k='routino:super' v='yes' />\n",
         false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        std::istringstream dump(c.dump);
        double longitude = 0.0;
        double latitude = 0.0;
        EXPECT_EQ(FindRoadDataAnchor(dump, longitude, latitude), c.found) << c.dump;
        if (c.found) {
            EXPECT_DOUBLE_EQ(longitude, c.longitude);
            EXPECT_DOUBLE_EQ(latitude, c.latitude);
        }
    }
}

TEST(RoadDataTest, PreparedFolderRecordsTheExtractAndAnAnchorOnTheMainNetwork)
{
    trv::test::TempFolder folder;
    const std::string roads = folder.File("roads");
    std::string error;
    ASSERT_TRUE(PrepareRoadData(trv::test::RoadFixture::Extract(), roads, true, error)) << error;
    const TRoadDataInfo info = ReadRoadDataInfo(roads);
    EXPECT_EQ(info.extract, trv::test::RoadFixture::Extract());
    ASSERT_TRUE(info.hasAnchor);
    // The island lies east of 2.2 E; the anchor must be one every route of the network reaches.
    EXPECT_LT(info.anchorLongitude, 2.15);
    RoutinoEngine engine;
    EXPECT_TRUE(engine.Open(roads, error)) << error;

    EXPECT_FALSE(PrepareRoadData(folder.File("none.osm"), roads, true, error));
    EXPECT_NE(error.find("none.osm"), std::string::npos);
}

// The fixture's road data copied into a folder of the test's own, `cut` (when given) cut to
// `keep` bytes.
std::string CopyOfTheFixture(const trv::test::TempFolder& folder, const std::string& cut = "",
                             std::uintmax_t keep = 0)
{
    const std::filesystem::path copy = folder.Path() / "roads";
    std::filesystem::copy(trv::test::RoadFixture::Folder(), copy);
    if (!cut.empty())
        std::filesystem::resize_file(copy / cut, keep);
    return copy.string();
}

TEST(RoadDataTest, FilesAreWholeOnlyAtTheSizeTheirHeadersNeed)
{
    ASSERT_FALSE(trv::test::RoadFixture::Folder().empty());
    for (const char* name : kRoadDataFiles) {
        SCOPED_TRACE(name);
        const std::string bytes = trv::test::ReadFileBytes(
            std::filesystem::path(trv::test::RoadFixture::Folder()) / name);
        const std::string_view head = std::string_view(bytes).substr(0, 16);
        std::string error;
        EXPECT_TRUE(CheckRoadDataFile(name, head, bytes.size(), error)) << error;
        // The ways' names end the file; a byte fewer is still a shorter name.
        if (std::string_view(name) != "ways.mem") {
            EXPECT_FALSE(CheckRoadDataFile(name, head, bytes.size() - 1, error));
        }
        EXPECT_FALSE(CheckRoadDataFile(name, head.substr(0, 3), bytes.size(), error));
        EXPECT_FALSE(error.empty());
    }
    struct Case
    {
        const char* name;
        std::string head;
        std::uintmax_t size;
    };
    const auto words = [](std::initializer_list<uint32_t> values) {
        std::string bytes;
        for (const uint32_t value : values)
            bytes.append(reinterpret_cast<const char*>(&value), 4);
        return bytes;
    };
    const Case refused[] = {
        {"nodes.mem", words({1, 2, 0x00010001, 0}), 16 + 8 + 12}, // more super-nodes than nodes
        {"nodes.mem", words({1, 0, 0x00010000, 0}), 16 + 4 + 12}, // no longitude bins
        {"segments.mem", words({1, 0, 2}), 12 + 20},              // more normal than all
        {"ways.mem", words({2, 0, 0}), 12 + 2 * 16},              // no byte of names
        {"relations.mem", words({1}), 4 + 15},                    // cut in the record
        {"other.mem", words({0}), 4},                             // not a file of the library
    };
    for (const Case& c : refused) {
        std::string error;
        EXPECT_FALSE(CheckRoadDataFile(c.name, c.head, c.size, error)) << c.name;
    }
    std::string error;
    EXPECT_TRUE(CheckRoadDataFile("nodes.mem", words({1, 1, 0x00010001, 0}), 16 + 8 + 12, error));
    EXPECT_TRUE(CheckRoadDataFile("ways.mem", words({2, 0, 0}), 12 + 2 * 16 + 1, error));
}

// Keeps the last caption the work showed.
class CaptionProgress : public trv::Progress
{
  public:
    CaptionProgress() : previous_(trv::InstallProgress(this)) {}
    ~CaptionProgress() override { trv::InstallProgress(previous_); }
    void SetCaption(std::string_view text) override { caption = text; }
    std::string caption;

  private:
    trv::Progress* previous_;
};

// A cut file used to crash the program at the first route; it is now refused by name, and the
// matrix says it is made of straight lines.
TEST(RoadDataTest, CutRoadDataIsRefusedNamingTheFileAndGivesStraightLines)
{
    ASSERT_FALSE(trv::test::RoadFixture::Folder().empty());
    for (const char* file : {"segments.mem", "nodes.mem", "ways.mem", "relations.mem"}) {
        SCOPED_TRACE(file);
        trv::test::TempFolder folder;
        const std::string roads = CopyOfTheFixture(folder, file, 2);
        trv::RecordingUserPrompt prompt;
        CaptionProgress progress;
        ResetRoutingContext();
        const std::vector<int> nodes = AddClassNodes({{2.001, 41.0002}, {2.099, 41.0002}});
        CRoutingMapAndGuide provider;
        EXPECT_FALSE(provider.EspabilaMatriz(roads));
        CDistancesArray matrix;
        EXPECT_TRUE(provider.CalculateMatrix(1, nodes, matrix, trv::OleDate(46000.0), 0, 0));
        EXPECT_EQ(matrix.GetStraightLineFlag(), 1);
        EXPECT_GT(matrix.Cell(0, 1).km, 8.0f);
        ASSERT_EQ(prompt.calls.size(), 1u);
        EXPECT_EQ(prompt.calls[0].key, "StraightLineDistancesUsed");
        EXPECT_NE(prompt.calls[0].text.find(roads + "/" + file), std::string::npos)
            << prompt.calls[0].text;
        EXPECT_EQ(progress.caption, prompt.calls[0].text);
    }
    ResetRoutingContext();
    // A whole copy opens, and a missing file is named too.
    trv::test::TempFolder folder;
    const std::string roads = CopyOfTheFixture(folder);
    std::string error;
    EXPECT_TRUE(CheckRoadDataFolder(roads, error)) << error;
    std::filesystem::remove(std::filesystem::path(roads) / "ways.mem");
    EXPECT_FALSE(CheckRoadDataFolder(roads, error));
    EXPECT_NE(error.find("ways.mem"), std::string::npos);
}

TEST(RoadDataTest, ExtractsWithoutRoadsAreRefusedWithOurOwnMessageLeavingNoTemporaryFiles)
{
    trv::test::TempFolder folder;
    struct Case
    {
        const char* name;
        const char* content;
    };
    const Case cases[] = {
        {"empty.osm.pbf", ""},
        {"nothing.osm", "<?xml version='1.0'?>\n<osm version='0.6'>\n<node id='1' lat='1' "
                        "lon='1'/>\n</osm>\n"},
        {"buildings.osm", "<?xml version='1.0'?>\n<osm version='0.6'>\n<node id='1' lat='1' "
                          "lon='1'/>\n<node id='2' lat='1.001' lon='1'/>\n<way id='3'><nd "
                          "ref='1'/><nd ref='2'/><tag k='building' v='yes'/></way>\n</osm>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string roads = folder.File(std::string("roads_") + c.name);
        std::string error;
        EXPECT_FALSE(PrepareRoadData(folder.Write(c.name, c.content), roads, true, error));
        EXPECT_NE(error.find(c.name), std::string::npos) << error;
        EXPECT_EQ(error.find("mmap"), std::string::npos) << error;
        std::error_code ignored;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(roads, ignored))
            EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
    }
}

// The road-editor database the provider opens, in a program folder of the test's own.
class RoadEditorTest : public ::testing::Test
{
  protected:
    RoadEditorTest() : home_("TREVANTOR_HOME", folder_.File(""))
    {
        trv::SetCompanyAlias("ACME");
        trv::SetCompanyName("Acme Ltd");
        std::filesystem::create_directories(folder_.File("Configuration"));
    }
    ~RoadEditorTest() override { trv::ResetAppGlobals(); }

    std::string Config(const std::string& name) const
    {
        return folder_.File("Configuration/" + name);
    }
    // A database holding one author named after it, so a test can tell which was opened.
    void MakeDb(const std::string& path, const std::string& marker)
    {
        CRoadEditorDb db;
        ASSERT_TRUE(db.Open(path)) << db.LastError();
        ASSERT_GE(db.AddAuthor(marker, ""), 0);
    }
    static bool Holds(CRoadEditorDb& db, const std::string& author)
    {
        return db.FindAuthor(author) >= 0;
    }

    trv::test::TempFolder folder_;
    trv::test::EnvironmentOverride home_;
    CRoutingMapAndGuide provider_{nullptr};
};

TEST_F(RoadEditorTest, ThePlanWinsThenTheCompanyNameThenTheAliasMadeFromTheTemplate)
{
    struct Case
    {
        bool plan;
        bool name;
        bool alias;
        const char* opened;
    };
    const Case cases[] = {
        {true, true, true, "plan"},
        {false, true, true, "name"},
        {false, false, true, "alias"},
        {false, false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("opened ") + c.opened);
        std::filesystem::remove_all(Config(""));
        std::filesystem::create_directories(Config(""));
        const std::string plan = folder_.File("plan_RE5.mdb");
        std::filesystem::remove(plan);
        if (c.plan)
            MakeDb(plan, "plan");
        if (c.name)
            MakeDb(Config("Acme Ltd_RE5.mdb"), "name");
        if (c.alias)
            MakeDb(Config("ACME_RE5.mdb"), "alias");
        provider_.ReloadStreetModel(plan);
        ASSERT_TRUE(provider_.IsStreetModelLoaded());
        CRoadEditorDb& db = provider_.RoadEditorDb();
        EXPECT_EQ(db.Path(), c.plan   ? plan
                             : c.name ? Config("Acme Ltd_RE5.mdb")
                                      : Config("ACME_RE5.mdb"));
        if (*c.opened != '\0')
            EXPECT_TRUE(Holds(db, c.opened)); // an existing alias database is not overwritten
        else
            EXPECT_TRUE(std::filesystem::exists(Config("_RE5.mdb")));
        EXPECT_EQ(db.FindAuthor("Trevantor"), provider_.AuthorId());
        EXPECT_EQ(db.Settings().authorId, provider_.AuthorId());
    }
}

TEST_F(RoadEditorTest, OpenDatabaseStaysAndTheAuthorIsMadeOnce)
{
    provider_.LookforStreetModel(true, "");
    const long long author = provider_.AuthorId();
    ASSERT_GE(author, 0);
    EXPECT_EQ(provider_.RoadsLayer().symbolLayerMask, 956);
    EXPECT_EQ(provider_.RoadsLayer().attributes.at(72).name, "EXPLOSIVES");

    // A plan database appearing later changes nothing while the database is open.
    const std::string plan = folder_.File("plan_RE5.mdb");
    MakeDb(plan, "plan");
    provider_.LookforStreetModel(true, plan);
    EXPECT_EQ(provider_.RoadEditorDb().Path(), Config("ACME_RE5.mdb"));

    // Reopened, the same author is found again, not added.
    provider_.ReloadStreetModel("");
    EXPECT_EQ(provider_.AuthorId(), author);
    CRoadEditorDb& db = provider_.RoadEditorDb();
    ASSERT_TRUE(db.WriteEntry(7, 8, 6, true, false, author));
    TRoadSegmentEntry entry;
    ASSERT_TRUE(db.DescribeSegment(7, 8, author, entry));
    EXPECT_TRUE(entry.firstClosed);
    EXPECT_FALSE(entry.secondClosed);
    EXPECT_TRUE(db.DeleteEntry(entry.id));
    EXPECT_FALSE(db.DescribeSegment(7, 8, author, entry));
}

// Runs the road-data tool itself; its exit code, what it printed in `printed`.
int RunRoadsTool(const std::string& extract, const std::string& folder, std::string& printed)
{
    const std::string output = folder + ".out";
    const std::string command = "'" + trv::test::ProgramDir() + "/trevantor-roads' '" + extract +
                                "' '" + folder + "' > '" + output + "' 2>&1";
    const int status = std::system(command.c_str());
    printed = trv::test::ReadFileBytes(output);
    std::filesystem::remove(output);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A cut download used to get the extract parser's nonsense ("byte 18446744072753251895"); the
// blocks of a PBF file are checked first, and the planner is told to download it again.
TEST(RoadDataTest, ACutPbfExtractIsToldToBeDownloadedAgain)
{
    TRV_REQUIRE_EVAL_ROADS();
    const std::string whole = trv::test::ReadFileBytes(trv::test::EvalRoads::Extract());
    std::string reason;
    std::istringstream wholeStream(whole);
    EXPECT_TRUE(CheckPbfBlocks(wholeStream, whole.size(), reason)) << reason;
    // Cut in a block's data, in its header, in its length; a stray byte after the last block.
    for (const std::size_t size :
         {whole.size() / 2, std::size_t{3}, std::size_t{10}, whole.size() - 1, whole.size() + 1}) {
        SCOPED_TRACE(size);
        std::string bytes = whole;
        bytes.resize(size, '\0');
        std::istringstream stream(bytes);
        EXPECT_FALSE(CheckPbfBlocks(stream, bytes.size(), reason));
        EXPECT_FALSE(reason.empty());
    }

    // The tool says so, and a folder already there keeps its data.
    trv::test::TempFolder folder;
    const std::string cut = folder.Write("cut.osm.pbf", whole.substr(0, 900000));
    const std::string roads = folder.Write("roads/kept", "old data");
    const std::string target = folder.File("roads");
    std::string printed;
    EXPECT_EQ(RunRoadsTool(cut, target, printed), 1);
    EXPECT_NE(printed.find(kDamagedExtract), std::string::npos) << printed;
    EXPECT_EQ(printed.find("18446744"), std::string::npos) << printed;
    EXPECT_EQ(trv::test::ReadFileBytes(roads), "old data");
    EXPECT_FALSE(std::filesystem::exists(target + ".preparing"));
}

// Prepared data replace a folder whole: nothing of the old folder stays beside the new files,
// and nothing is left beside the folder.
TEST(RoadDataTest, TheToolReplacesAFolderWhole)
{
    trv::test::TempFolder folder;
    const std::string roads = folder.File("roads");
    folder.Write("roads/stale.mem", "from the data before");
    folder.Write("roads/Roads.ini", "[Check]\nSound=stale\n");
    std::string printed;
    ASSERT_EQ(RunRoadsTool(trv::test::RoadFixture::Extract(), roads, printed), 0) << printed;
    EXPECT_FALSE(std::filesystem::exists(folder.File("roads/stale.mem")));
    EXPECT_EQ(trv::test::ReadFileBytes(folder.File("roads/Roads.ini")).find("stale"),
              std::string::npos);
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        EXPECT_EQ(entry.path().filename(), "roads");
    RoutinoEngine engine;
    std::string error;
    EXPECT_TRUE(engine.Open(roads, error)) << error;

    // Over a folder of sound data too (the swap of two folders), given with a trailing slash.
    ASSERT_EQ(RunRoadsTool(trv::test::RoadFixture::Extract(), roads + "/", printed), 0) << printed;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        EXPECT_EQ(entry.path().filename(), "roads");
    EXPECT_TRUE(CheckRoadDataFolder(roads, error)) << error;
}

// An extract's format is told by its content: XML without its declaration, after a byte-order
// mark or blanks, or compressed with gzip, whatever its name; PBF only when it is none of them.
TEST(RoadDataTest, ExtractFormatsAreToldByTheirContent)
{
    struct Case
    {
        std::string_view head;
        TExtractFormat format;
    };
    const Case cases[] = {
        {"<?xml version=\"1.0\"?>\n<osm version=\"0.6\">", TExtractFormat::xml},
        {"<osm version=\"0.6\">", TExtractFormat::xml},
        {"\xEF\xBB\xBF<osm>", TExtractFormat::xml},
        {"\xEF\xBB\xBF \r\n\t<?xml version='1.0'?><!-- from a tool --> <osm\n>",
         TExtractFormat::xml},
        {"<osm", TExtractFormat::xml},
        {"<osmChange version=\"0.6\">", TExtractFormat::pbf},
        {"<?xml version=\"1.0\"?><gpx>", TExtractFormat::pbf},
        {"<?xml version=\"1.0\"", TExtractFormat::pbf},
        {"\x1F\x8B\x08", TExtractFormat::gzipXml},
        {"\xFF\xE0", TExtractFormat::o5m},
        {std::string_view("\0\0\0\x0D\x0A\x09OSMHeader", 16), TExtractFormat::pbf},
        {"", TExtractFormat::pbf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.head));
        EXPECT_EQ(ExtractFormatOf(c.head), c.format);
    }
}

// XML extracts the tool used to take for a damaged PBF file: without the declaration, with a
// byte-order mark, compressed with gzip, or named as something else; each is prepared, and its
// way index is written for the closures.
TEST(RoadDataTest, TheToolPreparesXmlExtractsWhateverTheirFirstLineOrName)
{
    const std::string fixture = trv::test::ReadFileBytes(trv::test::RoadFixture::Extract());
    const std::string body = fixture.substr(fixture.find("<osm"));
    trv::test::TempFolder folder;
    const std::string packed = folder.Write("packed.osm", "\xEF\xBB\xBF" + body);
    ASSERT_EQ(std::system(("/usr/bin/gzip -k -q '" + packed + "'").c_str()), 0);
    struct Case
    {
        std::string name;
        std::string bytes; // empty: the gzip file made above
    };
    const Case cases[] = {
        {"bare.osm", body},  {"marked.osm", "\xEF\xBB\xBF\n  " + body},
        {"named.pbf", body}, {"packed.osm.gz", ""},
        {"packed.dat", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string extract =
            c.bytes.empty() ? folder.File(c.name) : folder.Write(c.name, c.bytes);
        if (c.bytes.empty() && c.name != "packed.osm.gz")
            std::filesystem::copy_file(folder.File("packed.osm.gz"), extract);
        EXPECT_TRUE(IsXmlExtractFile(extract));
        const std::string roads = folder.File("roads-" + c.name);
        std::string printed;
        ASSERT_EQ(RunRoadsTool(extract, roads, printed), 0) << printed;
        EXPECT_TRUE(std::filesystem::exists(roads + "/" + kWayIndexFile));
        RoutinoEngine engine;
        std::string error;
        EXPECT_TRUE(engine.Open(roads, error)) << error;
    }

    // Compressed data cut short are a damaged extract, not a crash.
    const std::string whole = trv::test::ReadFileBytes(folder.File("packed.osm.gz"));
    const std::string cut = folder.Write("cut.osm.gz", whole.substr(0, whole.size() / 2));
    std::string printed;
    EXPECT_EQ(RunRoadsTool(cut, folder.File("roads-cut"), printed), 1);
    EXPECT_NE(printed.find(kDamagedExtract), std::string::npos) << printed;
}

// A closure that cuts a customer off (the spur at 2.08 E, 41.03 N closed where it leaves the
// primary road) made its legs straight lines, shorter and quicker than the road it lost. The
// place is now named as cut off and its legs are refused; the others keep their roads.
TEST(RoadDataTest, APlaceAClosureCutsOffIsNamedAndItsLegsRefused)
{
    trv::test::TempFolder folder;
    const std::string roads = folder.File("roads");
    std::string error;
    ASSERT_TRUE(PrepareRoadData(trv::test::RoadFixture::Extract(), roads, true, error)) << error;
    ResetRoutingContext();
    const std::vector<int> nodes = AddClassNodes({{2.05, 41.02}, {2.09, 41.035}, {2.03, 41.02}});
    trv::RecordingUserPrompt prompt;
    CRoutingMapAndGuide provider;
    provider.SetMatrixWorkerPath("/nowhere/worker");
    ASSERT_TRUE(provider.EspabilaMatriz(roads));
    provider.RoadEditorDb().Release();
    ASSERT_TRUE(provider.RoadEditorDb().Open(folder.File("closures.sqlite")));
    const trv::OleDate date(46000.0);
    CDistancesArray open;
    ASSERT_TRUE(provider.CalculateMatrix(2, nodes, open, date, 0, 0));
    EXPECT_TRUE(provider.StraightLinePlaces().empty());
    const TDistanceCell road = open.Cell(0, 1);
    ASSERT_GT(road.km, 0.0f);

    const long long author = provider.RoadEditorDb().AddAuthor("tests", "");
    ASSERT_TRUE(
        provider.RoadEditorDb().WriteEntry(34, 0, CRoadEditor::kFirstKind, true, true, author));
    CDistancesArray closed;
    ASSERT_TRUE(provider.CalculateMatrix(2, nodes, closed, date, 0, 0));
    EXPECT_EQ(provider.RoadDataPreparations(), 1);
    EXPECT_EQ(provider.StraightLinePlaces(), std::vector<int>{nodes[1]});
    EXPECT_EQ(provider.RoadMatrixPlaces(), 3);
    for (const auto& [from, to] : {std::pair{0, 1}, std::pair{1, 0}, std::pair{2, 1}}) {
        SCOPED_TRACE(std::to_string(from) + " to " + std::to_string(to));
        EXPECT_GE(closed.Cell(from, to).km, road.km);
        EXPECT_GE(closed.Cell(from, to).minutes, road.minutes);
        EXPECT_EQ(closed.Cell(from, to).km, kRefusedLegKm);
    }
    EXPECT_EQ(closed.Cell(0, 2).km, open.Cell(0, 2).km);
    ASSERT_FALSE(prompt.calls.empty());
    EXPECT_NE(prompt.calls.back().text.find("41.035"), std::string::npos)
        << prompt.calls.back().text;
    ResetRoutingContext();
}

} // namespace
