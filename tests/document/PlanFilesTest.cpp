// Saving and opening plans: the zip and the several-files containers, the plan's own component
// formats, a save cut off at any moment, and the planning date with the plan-file dialog.

#include "document/PlanFiles.h"

#include "DocumentFixture.h"
#include "KLV/CriticalSection.h"
#include "KLV/Folders.h"
#include "NetPeers.h"
#include "PlanMembers.h"
#include "RunFixture.h"
#include "document/ParametersStore.h"
#include "document/PlanContainer.h"
#include "model/FileChoice.h"
#include "model/ModelDates.h"
#include "optimiser/EngineStart.h"
#include "optimiser/SolutionSequence.h"
#include "optimiser/TrevantorEngine.h"
#include "params/TrevantorVariables.h"
#include "platform/Profile.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/UserPrompt.h"
#include "routing/RoutingMapAndGuideClient.h"
#include "zip/ZipArchive.h"
#include "zip/ZipFileHeader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using trv::test::ReadFileBytes;
using trv::test::WriteFileBytes;

constexpr const char* kSmallPlanSearch =
    "[Algoritmo Genetico]\nPoblacion=12\nCalculosPorGeneracion=6\n"
    "Prioridad=0\n[Enviroment options]\nShow Rejected=NO\n";

class PlanFilesTest : public DocumentTest
{
  protected:
    PlanFilesTest()
    {
        InstallProgramDefinitions();
        WriteConfig(kSmallPlanSearch);
    }

    // Orders, pairs and a warehouse placed on the map, a user rejection, a planning date.
    void BuildPlan(int orders = 12)
    {
        plan.BuildRandom(orders, 7);
        plan.PlaceOnMap();
        UserParameters().EuclideanInEffect = 0;
        // A record without a customer's name is no order to the import.
        for (COrder* order : ModelContext().orders) {
            order->customer.location.name = "Customer " + order->Text(ORDER_CODE);
            auto line = std::make_unique<COrderLine>();
            line->productCode = "P1";
            // Whole tenths: the plan's text files keep three decimals.
            line->quantity = std::round(order->lines.header.totalQuantity * 10) / 10;
            order->lines.Add(line.release());
        }
        CWareHouse* warehouse = ModelContext().wareHouses.AddWareHouse();
        warehouse->location.code = "W1";
        warehouse->location.city = "DEPOT";
        ModelContext().planningDate = trv::OleDate(2025, 3, 12);
        ModelContext().rejectionModel.InitRejections(
            ModelContext().orders.GetSize(), Resources().pairs.GetSize(), 1, false, false, true);
        ModelContext().rejectionModel.SetUserRejection(2, 1, true);
        // Derived as an import leaves them, so that what is saved is what a load rebuilds.
        ModelContext().orders.CalculateFields(ModelContext().planningDate, false, false);
    }

    // The plan as a run's start leaves it (nodes and derived data); the engine kept or not.
    void BuildStartedPlan(CTrevantorDoc& document, bool keepEngine, int orders = 12)
    {
        BuildPlan(orders);
        UserParameters().EuclideanInEffect = 1;
        std::unique_ptr<CTrevantorEngine> engine = StartEngine(document, 0, nullptr);
        ASSERT_NE(engine, nullptr);
        UserParameters().EuclideanInEffect = 0;
        if (keepEngine)
            document.AttachEngine(std::move(engine));
        else
            DestroyEngine(engine);
    }

    // Two matrix classes of their own figures and a translation of every node.
    static void AddMatrices(int classes, int nodes)
    {
        CRoutingContext& routing = RoutingContext();
        routing.ClearMatrices();
        routing.matrices.clear();
        for (int c = 0; c < classes; ++c) {
            CDistancesArray* matrix = routing.AddMatrix();
            matrix->Allocate(nodes);
            for (std::size_t cell = 0; cell < matrix->GetCellCount(); ++cell)
                matrix->Cells()[cell] = {static_cast<float>(cell) + 0.5f * c,
                                         static_cast<int>(cell) + c};
        }
        for (int node = 0; node < nodes; ++node)
            routing.partition.GetEntry(node) = {node % classes, node};
    }

    // What a reopened plan must give back, in one text.
    static std::string Digest()
    {
        std::ostringstream out;
        const CModelContext& model = ModelContext();
        out << "date " << FetchDateText(model.planningDate) << "\n";
        for (const COrder* order : model.orders)
            out << "order " << order->Text(ORDER_CODE) << " "
                << order->customer.location.coordinates.longitude << " "
                << order->customer.location.coordinates.latitude << " " << order->lines.GetSize()
                << " " << (order->lines.GetSize() ? order->lines[0]->quantity : 0.0f) << "\n";
        for (const CLorryDriver* pair : Resources().pairs)
            out << "pair " << (pair->driver ? pair->driver->code : "-") << "\n";
        for (const CWareHouse* warehouse : model.wareHouses)
            out << "warehouse " << warehouse->GetCode() << "\n";
        for (int order = 0; order < model.orders.GetSize(); ++order)
            for (int row = 0; row < Resources().pairs.GetSize(); ++row)
                if (model.rejectionModel.IsUserRejected(order, row))
                    out << "rejected " << order << " " << row << "\n";
        out << "nodes " << RoutingContext().nodes.GetSize() << "\n";
        return out.str();
    }

    static std::string MatrixBytes(std::size_t c)
    {
        const CDistancesArray* matrix = RoutingContext().matrices.at(c).get();
        if (!matrix)
            return "(none)";
        return std::string(reinterpret_cast<const char*>(matrix->Cells()),
                           matrix->GetCellCount() * sizeof(TDistanceCell));
    }

    static std::vector<std::string> ZipNames(const std::string& path)
    {
        CZipArchive archive;
        archive.OpenArchive(path, CZipArchive::zipOpenReadOnly);
        std::vector<std::string> names;
        for (int i = 0; i < archive.GetCount(); ++i) {
            CZipFileHeader header;
            archive.GetEntryInfo(header, i);
            names.push_back(header.GetFileName());
        }
        archive.CloseArchive();
        return names;
    }

    CRunFixture plan;
};

} // namespace

TEST(PlanFileNamesTest, ContainersAndComponentNames)
{
    for (const auto& [path, zip] :
         {std::pair{"/p/x.opt", true}, std::pair{"/p/x.OPT", true}, std::pair{"/p/x.Opt", true},
          std::pair{"/p/x.opt2", false}, std::pair{"/p/x", false}, std::pair{"/p.opt/x", false}})
        EXPECT_EQ(IsZipPlanPath(path), zip) << path;
    for (const auto& [name, canonical] :
         {std::pair{"Trevantor.ord", "Trevantor.ord"},
          std::pair{"TREVANTOR.PRD-WRH", "Trevantor.prd-wrh"},
          std::pair{"Trevantor_0.dst", "Trevantor_0.dst"},
          std::pair{"trevantor_12.DYC", "Trevantor_12.dyc"},
          std::pair{"Trevantor_RE.mdb", "Trevantor_RE.mdb"}, std::pair{"Trevantor_.dst", ""},
          std::pair{"Trevantor_1x.dst", ""}, std::pair{"Trevantor_+1.dst", ""},
          std::pair{"Trevantor_99999.dst", ""}, std::pair{"Other.ord", ""},
          std::pair{"Trevantor.exe", ""}, std::pair{"../Trevantor.ord", ""}})
        EXPECT_EQ(PlanComponentName(name), canonical) << name;
}

TEST(PlanFileFormatsTest, DatesAndRoadSums)
{
    trv::OleDate date;
    EXPECT_TRUE(ParseSchedulingDateText("09032025", date));
    EXPECT_EQ(PlanDateText(date), "09032025");
    for (const char* bad : {"", "0903202", "31022025", "0903202x", " 9032025", "090320251"}) {
        trv::OleDate untouched(2020, 1, 1);
        EXPECT_FALSE(ParseSchedulingDateText(bad, untouched)) << bad;
        EXPECT_EQ(PlanDateText(untouched), "01012020");
    }
    EXPECT_EQ(PlanDateText(trv::OleDate()), "");

    trv::test::TempFolder folder;
    const std::string path = folder.File("x.euc");
    ASSERT_TRUE(WriteRoadDistanceSums(path, {12.5f, 90, 10.25f, 0}));
    EXPECT_EQ(ReadFileBytes(path).size(), 16u);
    TRoadDistanceSums sums;
    ASSERT_TRUE(ReadRoadDistanceSums(path, sums));
    EXPECT_EQ(sums.roadKm, 12.5f);
    EXPECT_EQ(sums.roadMinutes, 90);
    EXPECT_EQ(sums.straightKm, 10.25f);
    for (const std::size_t size : {std::size_t{0}, std::size_t{15}, std::size_t{17}}) {
        WriteFileBytes(path, std::string(size, '\1'));
        EXPECT_FALSE(ReadRoadDistanceSums(path, sums)) << size;
        EXPECT_EQ(sums.roadMinutes, 90);
    }
}

// [Info] as a plan keeps its run: a cost that is no number, or none a float holds, reads as none.
TEST(PlanFileFormatsTest, RunInfo)
{
    trv::test::TempFolder folder;
    const std::string path = folder.File("x.ini");
    struct Case
    {
        const char* cost;
        float read;
    };
    for (const Case& c : {Case{"21.07", 21.07f}, Case{"-3.50", -3.5f}, Case{"1e300", 1e21f},
                          Case{"nan", 1e21f}, Case{"12,5", 1e21f}, Case{"", 1e21f}}) {
        SCOPED_TRACE(c.cost);
        WriteFileBytes(path, std::string("[Info]\nTiempoSolucion=7\nTiempoIncumbente=3\n") +
                                 "ValorIncumbente=" + c.cost + "\nValorMejorGen=" + c.cost + "\n");
        trv::ClearProfileCache();
        const TPlanRun run = ReadPlanRunInfo(path);
        EXPECT_EQ(run.solutionSeconds, 7);
        EXPECT_EQ(run.incumbentSeconds, 3);
        EXPECT_EQ(run.incumbentCost, c.read);
        EXPECT_EQ(run.firstGeneCost, c.read);
        EXPECT_FALSE(run.hasSequence);
    }
}

// The acceptance fixture: everything a plan holds, a running engine's sequence included, comes
// back from x.opt; the archive passes `unzip -t`.
TEST_F(PlanFilesTest, AZipPlanReopensEqual)
{
    auto document = NewDocument();
    BuildStartedPlan(*document, true);
    AddMatrices(2, RoutingContext().nodes.GetSize());
    ModelContext().planningPeriod = 3;
    const std::string before = Digest();
    const std::string matrix0 = MatrixBytes(0);
    const std::string matrix1 = MatrixBytes(1);

    const std::string path = folder.File("plans/x.opt");
    fs::create_directories(folder.File("plans"));
    ASSERT_TRUE(document->OnSaveDocument(path));
    // The table's order, then the classes.
    const std::vector<std::string> names = ZipNames(path);
    std::vector<std::size_t> positions;
    for (const char* name :
         {"Trevantor.ini", "Trevantor.ord", "Trevantor.rej", "Trevantor.nod", "Trevantor.veh",
          "Trevantor.gen", "Trevantor.ttm", "Trevantor_0.dst", "Trevantor_1.dst"}) {
        const auto found = std::find(names.begin(), names.end(), name);
        ASSERT_NE(found, names.end()) << name;
        positions.push_back(static_cast<std::size_t>(found - names.begin()));
    }
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    if (fs::exists("/usr/bin/unzip")) {
        EXPECT_EQ(std::system(("/usr/bin/unzip -tqq " + path).c_str()), 0);
    }
    const std::vector<unsigned short> sequence = [&] {
        std::vector<unsigned short> items;
        CZipArchive archive;
        const std::string out = folder.File("gen/");
        fs::create_directories(out);
        std::string reason;
        EXPECT_TRUE(ExtractPlanArchive(path, out, reason)) << reason;
        EXPECT_TRUE(ReadSolutionSequenceFile(out + "Trevantor.gen", items));
        return items;
    }();
    EXPECT_FALSE(sequence.empty());

    // The planning period comes back with the date, not the one in force before the open.
    ModelContext().planningPeriod = 0;
    auto reopened = std::make_unique<CTrevantorDoc>();
    ASSERT_TRUE(reopened->OnOpenDocument(path));
    EXPECT_EQ(ModelContext().planningPeriod, 3);
    EXPECT_EQ(Digest(), before);
    ASSERT_EQ(RoutingContext().matrices.size(), 2u);
    EXPECT_EQ(MatrixBytes(0), matrix0);
    EXPECT_EQ(MatrixBytes(1), matrix1);
    EXPECT_EQ(reopened->GetLoadedSequence(), sequence);
    EXPECT_TRUE(reopened->IsSequenceLoaded());
    EXPECT_EQ(reopened->GetTitle(), "x");
}

// A plan keeps the speeds it was saved with: opened again it routes with them, whatever the
// company's speed table says by then; a new plan, or one saved without speeds, uses the table.
TEST_F(PlanFilesTest, APlanRoutesWithTheSpeedsItWasSavedWith)
{
    SpeedTableFilePath = folder.File("SpeedTable.ini");
    const auto motorwayKmh = [](CTrevantorDoc& document) {
        return document.RoutingClient().RouteProfile().speeds[ROAD_MOTORWAY];
    };
    fs::create_directories(folder.File("plans"));
    const std::string withSpeeds = folder.File("plans/speeds.opt");
    const std::string withoutSpeeds = folder.File("plans/none.opt");
    auto document = NewDocument();
    BuildStartedPlan(*document, false);
    ASSERT_TRUE(document->OnSaveDocument(withoutSpeeds));
    WriteFileBytes(SpeedTableFilePath, "[SpeedTable]\nMotorwayFast=77\n");
    trv::ClearProfileCache();
    ASSERT_TRUE(document->OnSaveDocument(withSpeeds));
    WriteFileBytes(SpeedTableFilePath, "[SpeedTable]\nMotorwayFast=99\n");
    trv::ClearProfileCache();

    const std::string planSpeeds = GetTempFolder(1) + "Trevantor.vel";
    auto reopened = std::make_unique<CTrevantorDoc>();
    ASSERT_TRUE(reopened->OnOpenDocument(withSpeeds));
    EXPECT_EQ(reopened->RoutingClient().SpeedFile(), planSpeeds);
    EXPECT_EQ(motorwayKmh(*reopened), 77.0f);
    ASSERT_TRUE(reopened->OnOpenDocument(withoutSpeeds));
    EXPECT_EQ(reopened->RoutingClient().SpeedFile(), "");
    EXPECT_FALSE(fs::exists(planSpeeds));
    EXPECT_EQ(motorwayKmh(*reopened), 99.0f);
    ASSERT_TRUE(reopened->OnOpenDocument(withSpeeds));
    ASSERT_TRUE(reopened->OnNewDocument());
    EXPECT_EQ(motorwayKmh(*reopened), 99.0f);
}

// Opened without a run and saved under another name, a plan keeps every member: its sequence
// and the [Info] of its last run are the opened plan's, not an empty gene for want of an engine.
// A run started from it and stopped leaves its own plan: a save after the stop writes it.
TEST_F(PlanFilesTest, AnOpenedPlanSavedAsAnotherKeepsEveryMember)
{
    // A plan built in memory, saved by its run, then opened and saved once: its data is then as
    // the imports leave it (names upper-cased, parameters as read), like any plan on disk.
    const std::string built = folder.File("built.opt");
    const std::string opened = folder.File("opened.opt");
    {
        auto document = NewDocument();
        BuildStartedPlan(*document, true);
        AddMatrices(2, RoutingContext().nodes.GetSize());
        ASSERT_TRUE(document->OnSaveDocument(built));
    }
    ResetTrevantorVariables();
    {
        auto document = std::make_unique<CTrevantorDoc>();
        ASSERT_TRUE(document->OnOpenDocument(built));
        ASSERT_TRUE(document->OnSaveDocument(opened));
    }
    ResetTrevantorVariables();
    const auto before = trv::test::ReadPlanMembers(opened, folder.File("members/opened"));
    ASSERT_TRUE(before.contains("Trevantor.gen"));
    ASSERT_GT(before.at("Trevantor.gen").size(), 8u);
    ASSERT_NE(before.at("Trevantor.ini").find("[Info]"), std::string::npos);

    auto document = std::make_unique<CTrevantorDoc>();
    ASSERT_TRUE(document->OnOpenDocument(opened));
    ASSERT_EQ(document->Engine(), nullptr);
    const std::string saved = folder.File("saved.opt");
    trv::RecordingUserPrompt prompt;
    prompt.fileAnswers = {saved};
    document->OnFileSaveAs();
    ASSERT_EQ(document->GetPathName(), saved);
    // Nothing has to change: the same program writes the same version, date and components.
    EXPECT_EQ(trv::test::DifferingPlanMembers(
                  before, trv::test::ReadPlanMembers(saved, folder.File("members/saved"))),
              std::vector<std::string>{});

    document->OnPlay();
    ASSERT_NE(document->Engine(), nullptr);
    std::vector<unsigned short> running;
    {
        CTrevantorEngine& engine = *document->Engine();
        engine.SetPaused(true);
        const CStepLock step("PlanFilesTest");
        const std::lock_guard<std::recursive_mutex> readers(engine.GetReadersLock());
        const TGen& incumbent = *engine.Incumbente("PlanFilesTest", false, false);
        running.assign(incumbent.GetItems(), incumbent.GetItems() + incumbent.GetLength());
    }
    prompt.questionAnswers = {trv::PromptAnswer::No};
    document->StopStop();
    ASSERT_EQ(document->Engine(), nullptr);
    const std::string stopped = folder.File("stopped.opt");
    ASSERT_TRUE(document->OnSaveDocument(stopped));
    const auto after = trv::test::ReadPlanMembers(stopped, folder.File("members/stopped"));
    std::vector<unsigned short> written;
    ASSERT_TRUE(ReadSolutionSequenceFile(folder.File("members/stopped/Trevantor.gen"), written));
    EXPECT_EQ(written, running);
    EXPECT_NE(after.at("Trevantor.ini").find("[Info]"), std::string::npos);
}

// The search seconds of [Info] add up over the sessions of one plan: a run started on an opened
// plan goes on from its seconds, whether it is saved paused as it opened or after searching on.
TEST_F(PlanFilesTest, AReopenedPlansSearchSecondsAddUp)
{
    std::int64_t now = 1000;
    const auto openWithClock = [&](const std::string& path) {
        auto document = std::make_unique<CTrevantorDoc>();
        document->SetClock([&now] { return now; });
        EXPECT_TRUE(document->OnOpenDocument(path));
        return document;
    };
    const auto savedSeconds = [&](CTrevantorDoc& document, const std::string& name) {
        const std::string path = folder.File(name + ".opt");
        EXPECT_TRUE(document.OnSaveDocument(path));
        trv::test::ReadPlanMembers(path, folder.File("members/" + name));
        const std::string ini = folder.File("members/" + name + "/Trevantor.ini");
        trv::ClearProfileCache();
        return std::pair{trv::GetProfileInt("Info", "TiempoSolucion", -1, ini),
                         trv::GetProfileInt("Info", "TiempoIncumbente", -1, ini)};
    };
    // Searches `seconds` more: resumed, then paused again.
    const auto search = [&](CTrevantorDoc& document, int seconds) {
        document.OnPlay();
        ASSERT_FALSE(document.IsPaused());
        now += seconds;
        document.OnPlay();
        ASSERT_TRUE(document.IsPaused());
    };
    trv::RecordingUserPrompt prompt;
    {
        auto document = NewDocument();
        BuildStartedPlan(*document, true);
        ASSERT_TRUE(document->OnSaveDocument(folder.File("built.opt")));
    }
    ResetTrevantorVariables();
    {
        auto document = openWithClock(folder.File("built.opt"));
        document->OnPlay();
        ASSERT_TRUE(document->IsPaused());
        search(*document, 40);
        EXPECT_EQ(savedSeconds(*document, "first").first, 40);
        prompt.questionAnswers = {trv::PromptAnswer::No};
        document->StopStop();
    }
    ResetTrevantorVariables();
    auto document = openWithClock(folder.File("first.opt"));
    const auto [solution, incumbent] = savedSeconds(*document, "unplayed");
    EXPECT_EQ(solution, 40);
    document->OnPlay();
    ASSERT_TRUE(document->IsPaused());
    EXPECT_EQ(savedSeconds(*document, "paused"), std::pair(solution, incumbent));
    search(*document, 25);
    EXPECT_EQ(savedSeconds(*document, "searched").first, 65);
    prompt.questionAnswers = {trv::PromptAnswer::No};
    document->StopStop();
}

// "opt2" and no extension: the components lie beside the named file, which stays empty.
TEST_F(PlanFilesTest, OtherNamesKeepTheComponentsBesideTheFile)
{
    for (const std::string name : {"y.opt2", "z"}) {
        SCOPED_TRACE(name);
        ResetTrevantorVariables();
        auto document = NewDocument();
        BuildStartedPlan(*document, false);
        AddMatrices(1, 4);
        const std::string before = Digest();
        const std::string path = folder.File(name);
        const std::string stem = folder.File(name == "z" ? "z" : "y");
        // A stale class of an earlier save beside the plan must not come back.
        WriteFileBytes(stem + "_3.dst", "stale");
        ASSERT_TRUE(document->OnSaveDocument(path));
        EXPECT_EQ(ReadFileBytes(path), "");
        for (const char* suffix : {".ord", ".veh", ".rej", ".ini", ".gen", "_0.dst"})
            EXPECT_TRUE(fs::exists(stem + suffix)) << suffix;
        EXPECT_FALSE(fs::exists(stem + "_3.dst"));

        auto reopened = std::make_unique<CTrevantorDoc>();
        ASSERT_TRUE(reopened->OnOpenDocument(path));
        EXPECT_EQ(Digest(), before);
        EXPECT_EQ(RoutingContext().matrices.size(), 1u);
    }
}

// Entries an archive names with a Windows folder load like bare names; unknown ones are left.
TEST_F(PlanFilesTest, EntriesWithAWindowsFolderLoadLikeBareNames)
{
    auto document = NewDocument();
    BuildStartedPlan(*document, false);
    const std::string before = Digest();
    const std::string path = folder.File("w.opt");
    ASSERT_TRUE(document->OnSaveDocument(path));
    const std::string bare = folder.File("bare/");
    fs::create_directories(bare);
    std::string reason;
    ASSERT_TRUE(ExtractPlanArchive(path, bare, reason)) << reason;

    const std::string windows = folder.File("windows.opt");
    {
        CZipArchive archive;
        archive.OpenArchive(windows, CZipArchive::zipCreate);
        for (const auto& entry : fs::directory_iterator(bare)) {
            CZipAddFileInfo info(entry.path().string());
            info.nameInArchive = "Users\\planner\\AppData\\Local\\Temp\\Trevantor4242\\" +
                                 entry.path().filename().string();
            info.fullPath = false;
            archive.AddFileFromDisk(info);
        }
        CZipAddFileInfo extra(bare + "Trevantor.ord");
        extra.nameInArchive = "../../escape.ord";
        extra.fullPath = false;
        archive.AddFileFromDisk(extra);
        archive.CloseArchive();
    }
    auto reopened = std::make_unique<CTrevantorDoc>();
    ASSERT_TRUE(reopened->OnOpenDocument(windows));
    EXPECT_EQ(Digest(), before);
    EXPECT_FALSE(fs::exists(folder.File("escape.ord")));
}

// ".gen": without an engine the reserved word alone, read as no sequence; the 8-byte empty form
// of earlier builds reads the same; a cut or odd-sized one fails the open.
TEST_F(PlanFilesTest, SequenceFileForms)
{
    auto document = NewDocument();
    BuildStartedPlan(*document, false);
    const std::string path = folder.File("s.opt2");
    ASSERT_TRUE(document->OnSaveDocument(path));
    EXPECT_EQ(ReadFileBytes(folder.File("s.gen")), std::string(4, '\0'));
    struct Case
    {
        const char* name;
        std::string bytes;
        bool opens;
    };
    for (const Case& c : {Case{"reserved word", std::string(4, '\0'), true},
                          Case{"empty earlier form", std::string(8, '\0'), true},
                          Case{"six bytes", std::string(6, '\0'), false},
                          Case{"cut", std::string("\0\0\0\0\3\0\0\0\1\0", 10), false}}) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(folder.File("s.gen"), c.bytes);
        trv::RecordingUserPrompt prompt;
        auto reopened = std::make_unique<CTrevantorDoc>();
        EXPECT_EQ(reopened->OnOpenDocument(path), c.opens);
        EXPECT_TRUE(reopened->GetLoadedSequence().empty());
        EXPECT_FALSE(reopened->IsSequenceLoaded());
        EXPECT_EQ(prompt.calls.size(), c.opens ? 0u : 1u);
    }
}

// A class matrix damaged inside a sound archive (one byte, or cut in half) refuses the open with
// a message naming it, and leaves no half plan behind: a run would read the empty slot.
TEST_F(PlanFilesTest, ADamagedMatrixRefusesTheOpenNamingIt)
{
    auto document = NewDocument();
    BuildStartedPlan(*document, false);
    AddMatrices(1, 4);
    const std::string path = folder.File("m.opt");
    ASSERT_TRUE(document->OnSaveDocument(path));
    const std::string bare = folder.File("damaged/");
    fs::create_directories(bare);
    std::string reason;
    ASSERT_TRUE(ExtractPlanArchive(path, bare, reason)) << reason;
    const std::string matrix = ReadFileBytes(bare + "Trevantor_0.dst");
    ASSERT_GT(matrix.size(), 2u);
    for (const std::string& damaged : {std::string("x"), matrix.substr(0, matrix.size() / 2)}) {
        SCOPED_TRACE(damaged.size());
        WriteFileBytes(bare + "Trevantor_0.dst", damaged);
        const std::string plan = folder.File("damaged.opt");
        {
            CZipArchive archive;
            archive.OpenArchive(plan, CZipArchive::zipCreate);
            for (const auto& entry : fs::directory_iterator(bare)) {
                CZipAddFileInfo info(entry.path().string());
                info.nameInArchive = entry.path().filename().string();
                info.fullPath = false;
                archive.AddFileFromDisk(info);
            }
            archive.CloseArchive();
        }
        trv::RecordingUserPrompt prompt;
        auto reopened = std::make_unique<CTrevantorDoc>();
        EXPECT_FALSE(reopened->OnOpenDocument(plan));
        EXPECT_THAT(reopened->OpenProblem(), ::testing::HasSubstr("Trevantor_0.dst"));
        ASSERT_EQ(prompt.calls.size(), 1u);
        EXPECT_THAT(prompt.calls[0].text, ::testing::HasSubstr("Trevantor_0.dst"));
        EXPECT_EQ(ModelContext().orders.GetSize(), 0);
        EXPECT_TRUE(RoutingContext().matrices.empty());
    }
}

// Class files 0 and 2 give three slots, the middle empty; with straight-line distances a
// missing pair table is an all-zero square over the node list.
TEST_F(PlanFilesTest, ClassFilesKeepTheirSlots)
{
    auto document = NewDocument();
    AddMatrices(3, 5);
    RoutingContext().nodes.GetOrCreateNode(5);
    const std::string base = folder.File("c/Trevantor");
    fs::create_directories(folder.File("c"));
    for (int c : {0, 2})
        ASSERT_TRUE(RoutingContext().matrices[static_cast<std::size_t>(c)]->Save(
            base + "_" + std::to_string(c) + ".dst"));
    WriteFileBytes(base + "_7x.dst", "not a class");
    UserParameters().EuclideanInEffect = 1;
    // The gap fails the load: an open refuses such a plan, naming the missing class.
    EXPECT_FALSE(document->LoadDistanceFiles(base));
    EXPECT_THAT(document->OpenProblem(), ::testing::HasSubstr("Trevantor_1.dst"));
    const CRoutingContext& routing = RoutingContext();
    ASSERT_EQ(routing.matrices.size(), 3u);
    EXPECT_NE(routing.matrices[0], nullptr);
    EXPECT_EQ(routing.matrices[1], nullptr);
    EXPECT_NE(routing.matrices[2], nullptr);
    ASSERT_EQ(routing.routedPairs.size(), 3u);
    const CBoolTable& table = *routing.routedPairs[2];
    EXPECT_GE(table.GetRows(), 6);
    EXPECT_GE(table.GetColumns(), 6);
    for (int row = 0; row < table.GetRows(); ++row)
        for (int column = 0; column < table.GetColumns(); ++column)
            ASSERT_EQ(table.GetBit(column, row), 0);
}

// A component that cannot be written fails the save visibly; the plan already on disk stays.
TEST_F(PlanFilesTest, AFailedComponentLeavesThePreviousPlan)
{
    auto document = NewDocument();
    BuildStartedPlan(*document, false);
    AddMatrices(1, 4);
    const std::string path = folder.File("f.opt");
    ASSERT_TRUE(document->OnSaveDocument(path));
    const std::string previous = ReadFileBytes(path);

    ModelContext().rejectionModel.SetUserRejection(3, 0, true);
    document->SetModifiedFlag(true);
    // The matrix's cache file cannot be written: a folder stands in its place.
    fs::remove(CDistancesArray::GetCacheFile(0));
    fs::create_directories(CDistancesArray::GetCacheFile(0) + "/blocked");
    trv::RecordingUserPrompt prompt;
    EXPECT_FALSE(document->OnSaveDocument(path));
    fs::remove_all(CDistancesArray::GetCacheFile(0));
    EXPECT_EQ(ReadFileBytes(path), previous);
    EXPECT_TRUE(document->IsModified());
    ASSERT_FALSE(prompt.calls.empty());
    EXPECT_EQ(prompt.calls.back().key, "ErrorSavingPlan");
}

// A save that cannot be written says why, in the planner's message and to the batch, in either
// container; the next save that succeeds forgets it.
TEST_F(PlanFilesTest, AFailedSaveSaysWhy)
{
    auto document = NewDocument();
    BuildStartedPlan(*document, false);
    AddMatrices(1, 4);
    // The plan's folder is a file.
    const std::string folderAsFile = folder.File("plans");
    WriteFileBytes(folderAsFile, "");
    for (const char* name : {"f.opt", "f.sch"}) {
        SCOPED_TRACE(name);
        const std::string path = folderAsFile + "/" + name;
        trv::RecordingUserPrompt prompt;
        EXPECT_FALSE(document->OnSaveDocument(path));
        EXPECT_EQ(document->SaveProblem(), path + ": Not a directory");
        ASSERT_FALSE(prompt.calls.empty());
        EXPECT_EQ(prompt.calls.back().key, "ErrorSavingPlan");
        EXPECT_THAT(prompt.calls.back().text, ::testing::EndsWith("\nNot a directory"));
    }
    ASSERT_TRUE(document->OnSaveDocument(folder.File("f.opt")));
    EXPECT_EQ(document->SaveProblem(), "");
}

// Opening B after A gives exactly B's matrices, and Save then writes B, not A.
TEST_F(PlanFilesTest, SaveAfterOpenWritesTheOpenedPlan)
{
    auto document = NewDocument();
    BuildStartedPlan(*document, false);
    AddMatrices(4, 4);
    const std::string a = folder.File("a.opt");
    ASSERT_TRUE(document->OnSaveDocument(a));
    AddMatrices(2, 4);
    const std::string b = folder.File("b.opt");
    ASSERT_TRUE(document->OnSaveDocument(b));
    const std::string aBytes = ReadFileBytes(a);

    trv::RecordingUserPrompt prompt;
    prompt.fileAnswers = {a, b};
    document->OnFileOpen();
    EXPECT_EQ(RoutingContext().matrices.size(), 4u);
    document->OnFileOpen();
    EXPECT_EQ(RoutingContext().matrices.size(), 2u);
    EXPECT_EQ(document->GetPathName(), b);
    ModelContext().rejectionModel.SetUserRejection(1, 1, true);
    document->OnFileSave();
    EXPECT_EQ(ReadFileBytes(a), aBytes);
    auto reopened = std::make_unique<CTrevantorDoc>();
    ASSERT_TRUE(reopened->OnOpenDocument(b));
    EXPECT_TRUE(ModelContext().rejectionModel.IsUserRejected(1, 1));
    EXPECT_EQ(RecentFileList().front(), b);
}

// A save killed at any moment leaves the old plan or the new one, whole; so does an INI write.
TEST_F(PlanFilesTest, ASaveKilledAnywhereLeavesTheOldOrTheNewFile)
{
    auto document = NewDocument();
    BuildStartedPlan(*document, false, 40);
    AddMatrices(2, 60);
    const std::string path = folder.File("k.opt");
    ASSERT_TRUE(document->OnSaveDocument(path));
    const std::string oldPlan = ReadFileBytes(path);
    ModelContext().rejectionModel.SetUserRejection(5, 1, true);
    const std::string staging = folder.File("k/");
    fs::create_directories(staging);
    ASSERT_EQ(document->SaveSolutionFiles(staging + "Trevantor"), 0);
    std::string reason;
    ASSERT_TRUE(WritePlanArchive(folder.File("k-new.opt"), staging + "Trevantor", reason));
    const std::string newPlan = ReadFileBytes(folder.File("k-new.opt"));
    ASSERT_NE(newPlan, oldPlan);

    const std::string ini = folder.File("k.ini");
    const std::string oldValue(3000, 'o');
    ASSERT_TRUE(trv::WriteProfileString("S", "Key", oldValue, ini));
    const std::string oldIni = ReadFileBytes(ini);
    const std::vector<std::string> values{std::string(3000, 'a'), std::string(5000, 'b')};

    std::mt19937 random(11);
    std::uniform_int_distribution<int> delay(0, 3000);
    std::uniform_int_distribution<int> savesFirst(0, 1);
    std::vector<std::string> iniStates{oldIni};
    for (const std::string& value : values) {
        const std::string copy = folder.File("copy.ini");
        WriteFileBytes(copy, oldIni);
        trv::WriteProfileString("S", "Key", value, copy);
        iniStates.push_back(ReadFileBytes(copy));
    }
    int sawOld = 0;
    int sawNew = 0;
    for (int round = 0; round < 30; ++round) {
        WriteFileBytes(path, oldPlan);
        WriteFileBytes(ini, oldIni);
        // The child reports each save it completed, so kills land before, between and inside.
        int done[2];
        ASSERT_EQ(pipe(done), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(done[0]);
            for (int i = 0;; ++i) {
                std::string ignored;
                WritePlanArchive(path, staging + "Trevantor", ignored);
                trv::WriteProfileString("S", "Key", values[static_cast<std::size_t>(i % 2)], ini);
                if (write(done[1], "s", 1) != 1)
                    _exit(0);
            }
        }
        close(done[1]);
        char byte = 0;
        for (int saves = savesFirst(random); saves > 0; --saves)
            ASSERT_EQ(read(done[0], &byte, 1), 1);
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        close(done[0]);
        const std::string plan = ReadFileBytes(path);
        ASSERT_TRUE(plan == oldPlan || plan == newPlan) << "round " << round;
        (plan == oldPlan ? sawOld : sawNew)++;
        trv::ClearProfileCache();
        const std::string text = ReadFileBytes(ini);
        ASSERT_NE(std::find(iniStates.begin(), iniStates.end(), text), iniStates.end())
            << "round " << round;
    }
    EXPECT_GT(sawNew, 0);

    // Opening the plan removes what killed saves left beside it, and only that: a live process's
    // temporary file and other names stay.
    const pid_t ended = fork();
    ASSERT_GE(ended, 0);
    if (ended == 0)
        _exit(0);
    waitpid(ended, nullptr, 0);
    const std::string live = path + ".~" + std::to_string(getpid()) + ".9";
    const std::vector<std::string> kept{live, path + ".~notapid.1", folder.File("k.opt.bak")};
    for (const std::string& name : kept)
        WriteFileBytes(name, "x");
    WriteFileBytes(path + ".~" + std::to_string(ended) + ".0", "x");
    ASSERT_TRUE(std::make_unique<CTrevantorDoc>()->OnOpenDocument(path));
    std::vector<std::string> temporaries;
    for (const auto& entry : fs::directory_iterator(folder.File("")))
        if (entry.path().filename().string().starts_with("k.opt.~"))
            temporaries.push_back(entry.path().string());
    std::sort(temporaries.begin(), temporaries.end());
    std::vector<std::string> expected{live, kept[1]};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(temporaries, expected);
    EXPECT_TRUE(fs::exists(kept[2]));
}

// The planning day: the weekday's road database, the title; the plan-file dialog's folder.
TEST_F(PlanFilesTest, PlanningDateAndThePlanFileDialog)
{
    auto document = NewDocument();
    TraceCapture trace;
    document->set_SchedulingDate(trv::OleDate(2025, 3, 9), 2);  // a Sunday
    document->set_SchedulingDate(trv::OleDate(2025, 3, 10), 1); // a Monday
    std::vector<std::string> days;
    for (const std::string& line : trace.LinesWith("Base de carreteras del día"))
        days.push_back(line.substr(line.rfind("-D") + 2, 1));
    EXPECT_EQ(days, (std::vector<std::string>{"6", "0"}));
    EXPECT_EQ(ModelContext().planningPeriod, 1);
    EXPECT_EQ(FetchDateText(ModelContext().planningDate), "10032025");

    trv::RecordingUserPrompt prompt;
    prompt.fileAnswers = {folder.File("chosen/p.opt"), ""};
    EXPECT_EQ(document->ChoosePlanFile(false), folder.File("chosen/p.opt"));
    EXPECT_NE(prompt.fileRequests.back().title.find("2025-03-10"), std::string::npos);
    EXPECT_EQ(LastChosenFolder(), folder.File("chosen/"));
    EXPECT_EQ(document->ChoosePlanFile(true), "");
    EXPECT_EQ(LastChosenFolder(), folder.File("chosen/"));
    EXPECT_EQ(prompt.fileRequests.back().initialFolder, folder.File("chosen/"));

    auto undated = NewDocument();
    prompt.fileAnswers = {""};
    undated->ChoosePlanFile(false);
    EXPECT_EQ(prompt.fileRequests.back().title, "");
    EXPECT_FALSE(prompt.fileRequests.back().readOnly);
    WriteConfig(std::string(kSmallPlanSearch) + "ReadOnlyFileDialog=1\n");
    prompt.fileAnswers = {""};
    undated->ChoosePlanFile(true);
    EXPECT_TRUE(prompt.fileRequests.back().readOnly);
}

// An opened plan keeps its parameters in the per-process "Trevantor.ini"; what is written there
// and read back is what the next save of the plan carries. A new plan has no copy.
TEST_F(PlanFilesTest, AnOpenedPlanKeepsItsParametersCopy)
{
    fs::create_directories(folder.File("plans"));
    const std::string path = folder.File("plans/p.opt");
    auto document = NewDocument();
    BuildStartedPlan(*document, false);
    EXPECT_EQ(document->PlanParametersCopy(), "");
    UserParameters().CheapestTime = 111;
    ASSERT_TRUE(document->OnSaveDocument(path));

    auto reopened = std::make_unique<CTrevantorDoc>();
    ASSERT_TRUE(reopened->OnOpenDocument(path));
    const std::string copy = GetTempFolder(1) + "Trevantor.ini";
    ASSERT_EQ(reopened->PlanParametersCopy(), copy);
    EXPECT_EQ(trv::GetProfileInt("Parameters", "CheapestTime", -1, copy), 111);

    const TParametersStoreTargets targets{copy, false, ""};
    UserParameters().CheapestTime = 222;
    ASSERT_TRUE(StoreParameters(UserParameters(), targets, {}));
    UserParameters().CheapestTime = 0;
    ASSERT_TRUE(UserParameters().Load(copy));
    EXPECT_EQ(UserParameters().CheapestTime, 222);
    ASSERT_TRUE(reopened->OnSaveDocument(path));
    ASSERT_TRUE(reopened->OnOpenDocument(path));
    EXPECT_EQ(UserParameters().CheapestTime, 222);

    ASSERT_TRUE(reopened->OnNewDocument());
    EXPECT_EQ(reopened->PlanParametersCopy(), "");
}
