// Orders and resources entering a plan through the document's imports, with and without a
// running engine, and their export to the plan's own files.

#include "DocumentFixture.h"
#include "KLV/Folders.h"
#include "KLV/Translate.h"
#include "RunDocumentFixture.h"
#include "RunFixture.h"
#include "model/FileChoice.h"
#include "optimiser/EngineStart.h"
#include "optimiser/TrevantorEngine.h"
#include "platform/UserPrompt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class ImportsTest : public DocumentTest
{
  protected:
    ImportsTest()
    {
        InstallProgramDefinitions();
        WriteConfig("[Algoritmo Genetico]\nPoblacion=12\nCalculosPorGeneracion=6\nPrioridad=0\n"
                    "[Enviroment options]\nShow Rejected=NO\n");
    }

    // Orders with a customer name and a line (what the import takes as an order), pairs and
    // one warehouse.
    void BuildPlan(int orders)
    {
        plan.BuildRandom(orders, 7);
        plan.PlaceOnMap();
        UserParameters().EuclideanInEffect = 0;
        for (COrder* order : ModelContext().orders) {
            order->customer.location.name = "Customer " + order->Text(ORDER_CODE);
            auto line = std::make_unique<COrderLine>();
            line->productCode = "P1";
            line->quantity = 5;
            order->lines.Add(line.release());
        }
        CWareHouse* warehouse = ModelContext().wareHouses.AddWareHouse();
        warehouse->location.code = "W1";
        warehouse->location.city = "DEPOT";
        ModelContext().planningDate = trv::OleDate(2025, 3, 12);
        ModelContext().orders.CalculateFields(ModelContext().planningDate, false, false);
    }

    // The plan's orders written to `name` through the export command.
    void ExportOrders(CTrevantorDoc& document, const std::string& name)
    {
        prompt.fileAnswers = {folder.File(name)};
        document.OnPedidosSalvar();
    }

    static std::vector<std::string> OrderCodes()
    {
        std::vector<std::string> codes;
        for (const COrder* order : ModelContext().orders)
            codes.push_back(order->Text(ORDER_CODE));
        return codes;
    }

    // The lines of an exported orders file whose code is listed, written to `name`.
    void KeepOrders(const std::string& from, const std::string& name,
                    const std::set<std::string>& codes)
    {
        std::ifstream in(folder.File(from));
        std::ostringstream out;
        std::string line;
        while (std::getline(in, line))
            if (codes.count(line.substr(0, line.find(';'))) != 0)
                out << line << "\n";
        folder.Write(name, out.str());
    }

    // Three orders, the first of 30 units, imported into trailers of 12 with "QuantitiesControl"
    // and "PartirPedidosAutomaticamente" `split`: the orders' quantities in list order.
    std::vector<float> ImportOneOversizedOrder(int split)
    {
        auto document = NewDocument();
        BuildPlan(3);
        ModelContext().orders[0]->lines[0]->quantity = 30;
        ExportOrders(*document, "big.ord");
        CTrailers& trailers = Resources().trailers;
        for (int i = 0; i < trailers.GetSize(); ++i)
            for (float* capacity : {trailers[i]->capacity, trailers[i]->overloadedCapacity}) {
                capacity[0] = 12;
                capacity[1] = capacity[2] = 1e9f;
            }
        UserParameters().QuantitiesControl = 1;
        UserParameters().PartirPedidosAutomaticamente = split;
        CSmartStringArray errors;
        document->SelectOrders(1, folder.File("big.ord"), false, ModelContext().planningDate,
                               errors, false, false, false, "");
        std::vector<float> quantities;
        for (const COrder* order : ModelContext().orders)
            quantities.push_back(order->lines.header.totalQuantity);
        return quantities;
    }

    // Every gene of the engine holds distinct items below its bound.
    static void ExpectValidGenes(CTrevantorEngine& engine)
    {
        const std::lock_guard readers(engine.GetReadersLock());
        const TGen* gene = engine.Incumbente("ImportsTest", false, false);
        const std::vector<unsigned short> items(gene->GetItems(),
                                                gene->GetItems() + gene->GetLength());
        std::set<unsigned short> distinct(items.begin(), items.end());
        EXPECT_EQ(distinct.size(), items.size());
        for (unsigned short item : items)
            EXPECT_LT(item, engine.GetItemBound());
    }

    CRunFixture plan;
    trv::RecordingUserPrompt prompt;
};

TEST_F(ImportsTest, ExportedOrdersImportBackWithTheirWarehouses)
{
    auto document = NewDocument();
    BuildPlan(8);
    const std::vector<std::string> codes = OrderCodes();
    ExportOrders(*document, "x.ord");
    EXPECT_TRUE(fs::exists(folder.File("x.wrh")));
    EXPECT_TRUE(fs::exists(folder.File("x.prd-wrh")));
    // Another name writes the orders alone.
    ExportOrders(*document, "y.txt");
    EXPECT_TRUE(fs::exists(folder.File("y.txt")));
    EXPECT_FALSE(fs::exists(folder.File("y.wrh")));
    prompt.fileAnswers = {folder.File("x.veh")};
    document->OnResourcesSalvar();
    const int pairs = Resources().pairs.GetSize();

    auto fresh = NewDocument();
    ASSERT_EQ(ModelContext().orders.GetSize(), 0);
    prompt.fileListAnswers = {{folder.File("x.ord")}};
    fresh->OnCmdMsg(33042);
    EXPECT_EQ(OrderCodes(), codes);
    EXPECT_EQ(ModelContext().wareHouses.GetSize(), 1);
    EXPECT_EQ(fresh->GetOrdersFileName(), folder.File("x.ord"));
    prompt.fileAnswers = {folder.File("x.veh")};
    fresh->OnCmdMsg(33035);
    EXPECT_EQ(Resources().pairs.GetSize(), pairs);
    EXPECT_EQ(fresh->GetResourcesFileName(), folder.File("x.veh"));
}

// An opened plan's orders are read from this session's temporary folder, removed at exit: the
// export proposes their name where the planner keeps files, not that folder.
TEST_F(ImportsTest, TheOrdersExportNeverProposesTheSessionsTemporaryFolder)
{
    auto document = NewDocument();
    BuildPlan(3);
    ExportOrders(*document, "plan.ord");
    const std::string temporary = CreateTempFolder() + "Orders.ord";
    fs::copy_file(folder.File("plan.ord"), temporary, fs::copy_options::overwrite_existing);
    auto opened = NewDocument();
    prompt.fileListAnswers = {{temporary}};
    opened->OnCmdMsg(33042);
    ASSERT_EQ(opened->GetOrdersFileName(), temporary);

    prompt.fileRequests.clear();
    prompt.fileAnswers = {""};
    opened->OnPedidosSalvar();
    ASSERT_EQ(prompt.fileRequests.size(), 1u);
    const std::string proposed = prompt.fileRequests[0].defaultPath;
    EXPECT_FALSE(proposed.starts_with(GetTempFolder(1))) << proposed;
    EXPECT_TRUE(proposed.ends_with("/Orders.ord")) << proposed;
    fs::remove(temporary);
}

TEST_F(ImportsTest, FirstChosenFileReplacesAndTheOthersAppend)
{
    auto document = NewDocument();
    BuildPlan(9);
    const std::vector<std::string> codes = OrderCodes();
    ExportOrders(*document, "all.ord");
    KeepOrders("all.ord", "a.ord", {codes[0], codes[1], codes[2]});
    KeepOrders("all.ord", "b.ord", {codes[3], codes[4]});
    KeepOrders("all.ord", "c.ord", {codes[5]});

    prompt.fileListAnswers = {{folder.File("a.ord"), folder.File("b.ord"), folder.File("c.ord")}};
    document->OnPedidosSeleccionarSinFecha();
    EXPECT_EQ(OrderCodes(), std::vector<std::string>(codes.begin(), codes.begin() + 6));

    // Replacing asks first; No keeps the orders and only drops their node numbers.
    ModelContext().orders[0]->customer.location.nodeIndex = 4;
    prompt.questionAnswers = {trv::PromptAnswer::No};
    prompt.fileListAnswers = {{folder.File("c.ord")}};
    document->OnPedidosSeleccionarSinFecha();
    EXPECT_EQ(OrderCodes().size(), 6u);
    EXPECT_EQ(ModelContext().orders[0]->customer.location.nodeIndex, -1);

    // A cancelled dialog still imports, with no file.
    prompt.fileListAnswers = {{}};
    prompt.questionAnswers = {trv::PromptAnswer::Yes};
    document->OnPedidosSeleccionarSinFecha();
    EXPECT_EQ(document->GetOrdersFileName(), "");
}

// An order no trailer holds is cut to the largest trailer again and again, the rejections
// rebuilt after each pass, until the last piece fits; without the setting it stays whole.
TEST_F(ImportsTest, SplittingRepeatsUntilEveryPieceFits)
{
    EXPECT_EQ(ImportOneOversizedOrder(1), (std::vector<float>{12, 5, 5, 12, 6}));
}

TEST_F(ImportsTest, WithoutSplittingTheOversizedOrderStaysWhole)
{
    EXPECT_EQ(ImportOneOversizedOrder(0), (std::vector<float>{30, 5, 5}));
}

TEST_F(ImportsTest, PlanningDateFromTheOrdersFollowsTheSchedulingTime)
{
    struct Case
    {
        int askForDate;
        int schedulingTime;
        bool firstDated;
        trv::OleDate expected;
    };
    const trv::OleDate before(2025, 1, 2);
    for (const Case& c :
         {Case{0, 0, true, trv::OleDate(2025, 3, 12)}, Case{0, 1, true, trv::OleDate(2025, 3, 10)},
          Case{0, 0, false, before}, Case{0, 1, false, before}, Case{1, 0, true, before},
          Case{1, 1, true, before}}) {
        SCOPED_TRACE(::testing::Message() << c.askForDate << c.schedulingTime << c.firstDated);
        // The plan first: the document hooks the planning date into the model it finds.
        BuildPlan(3);
        auto document = std::make_unique<CTrevantorDoc>();
        const int days[] = {12, 10, 11};
        for (int i = 0; i < 3; ++i)
            ModelContext().orders[i]->plan.fromDay = trv::OleDate(2025, 3, days[i]);
        if (!c.firstDated)
            ModelContext().orders[0]->plan.fromDay = trv::OleDate();
        ExportOrders(*document, "dated.ord");
        ModelContext().orders.RemoveAllOrders();
        ModelContext().planningDate = before;
        UserParameters().AskForDate = c.askForDate;
        UserParameters().SchedulingTime = c.schedulingTime;
        prompt.fileListAnswers = {{folder.File("dated.ord")}};
        document->OnPedidosSeleccionarSinFecha();
        ASSERT_EQ(ModelContext().orders.GetSize(), 3);
        EXPECT_EQ(ModelContext().planningDate.GetValue(), c.expected.GetValue());
    }
}

TEST_F(ImportsTest, CustomerSourceDecidesTheFileDialog)
{
    struct Case
    {
        const char* settings;
        bool dialog;
        const char* extension;
    };
    auto document = NewDocument();
    std::ifstream in(folder.File("Data.ini"));
    const std::string definitions((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    for (const Case& c :
         {Case{"TYPE=SQL\n", false, ".txt"}, Case{"TYPE=FOLDER\n", false, ".txt"},
          Case{"TYPE=EXCEL\n", true, ".xlsx"}, Case{"TYPE=EXCEL\nEXTENSION=xlsm\n", true, ".xlsm"},
          Case{"TYPE=ASCII\nSEPARATOR=;\n", true, ".txt"}}) {
        SCOPED_TRACE(c.settings);
        // The first value of a key wins: the case's settings go first in the section.
        std::string text = definitions;
        const std::string section = "[CUSTOMER_ORDERS_FORMAT]\n";
        text.insert(text.find(section) + section.size(), c.settings);
        folder.Write("Data.ini", text);
        trv::ClearProfileCache();
        CFetch::ResetDefinitionFiles();
        std::string extension = ".txt";
        EXPECT_EQ(document->CheckCustomerSource(true, extension), !c.dialog);
        EXPECT_EQ(extension, c.extension);
        prompt.fileRequests.clear();
        prompt.fileListAnswers = {{}};
        document->PedidosImportar(3, false, false, "");
        ASSERT_EQ(prompt.fileRequests.size(), c.dialog ? 1u : 0u);
        if (c.dialog) {
            EXPECT_EQ(prompt.fileRequests[0].defaultExtension, c.extension);
        }
    }
    EXPECT_EQ(FileDialogFilter(".xlsx", "FilterOrders"), Translate("FilterExcel"));
}

TEST_F(ImportsTest, AutomaticLoadImportsWithoutDialog)
{
    auto document = NewDocument();
    UserParameters().AutomaticLoad = 1;
    document->PedidosImportar(3, false, false, "");
    document->RecursosImportar(3, false);
    EXPECT_TRUE(prompt.fileRequests.empty());
}

// An append without dialog (a database or folder company) leaves the orders' nodes as they are.
TEST_F(ImportsTest, AnAppendWithoutDialogKeepsTheOrdersNodes)
{
    auto document = NewDocument();
    BuildPlan(3);
    UserParameters().AutomaticLoad = 1;
    ModelContext().orders[0]->customer.location.nodeIndex = 4;
    document->PedidosImportar(3, true, false, "");
    EXPECT_TRUE(prompt.fileRequests.empty());
    EXPECT_EQ(ModelContext().orders[0]->customer.location.nodeIndex, 4);
    // Distances computed for the orders before the import are dropped.
    EXPECT_EQ(ModelContext().orders.ordersChanged, 1);
}

TEST_F(ImportsTest, CommandsFollowTheirRules)
{
    auto document = NewDocument();
    const auto enabled = [&](unsigned id) { return document->UpdateCommandUi(id).enabled; };
    UserParameters().HasCustomerOrdersDefinition = 0;
    UserParameters().HasCustomerResourcesDefinition = 0;
    // An empty plan may select, not append or export.
    for (unsigned id : {33039u, 33042u, 33035u})
        EXPECT_TRUE(enabled(id)) << id;
    for (unsigned id : {33028u, 33041u, 33330u, 33130u, 33131u, 32774u, 32777u, 33040u, 32776u})
        EXPECT_FALSE(enabled(id)) << id;
    BuildPlan(4);
    UserParameters().HasCustomerOrdersDefinition = 1;
    for (unsigned id : {33028u, 33041u, 33130u, 32774u, 32777u, 33040u})
        EXPECT_TRUE(enabled(id)) << id;
    // Appending everything needs the company's resources too.
    EXPECT_FALSE(enabled(33330));
    UserParameters().HasCustomerResourcesDefinition = 1;
    EXPECT_TRUE(enabled(33330));
}

// A prompt that starts a second resources import while the first asks its question.
class ReentrantPrompt : public trv::RecordingUserPrompt
{
  public:
    trv::PromptAnswer AskQuestion(std::string_view key, std::string_view text, bool withCancel,
                                  trv::PromptAnswer) override
    {
        if (document && key == "InfoAlreadyTrucks") {
            CSmartStringArray errors;
            nested = document->ResourcesGeneralImport(1, file, trv::OleDate(2025, 3, 12), errors,
                                                      nullptr, nullptr, false, nullptr, true, "");
            pairsDuring = Resources().pairs.GetSize();
        }
        return RecordingUserPrompt::AskQuestion(key, text, withCancel, trv::PromptAnswer::No);
    }
    CTrevantorDoc* document = nullptr;
    std::string file;
    int nested = 0;
    int pairsDuring = -1;
};

TEST_F(ImportsTest, ResourcesImportDuringAnotherAnswersBusy)
{
    auto document = NewDocument();
    BuildPlan(8);
    prompt.fileAnswers = {folder.File("x.veh")};
    document->OnResourcesSalvar();
    const int pairs = Resources().pairs.GetSize();
    ReentrantPrompt reentrant;
    reentrant.document = document.get();
    reentrant.file = folder.File("x.veh");
    CSmartStringArray errors;
    EXPECT_EQ(document->ResourcesGeneralImport(1, reentrant.file, trv::OleDate(2025, 3, 12), errors,
                                               nullptr, nullptr, true, nullptr, false, ""),
              0);
    EXPECT_EQ(reentrant.nested, CTrevantorDoc::kImportBusy);
    EXPECT_EQ(reentrant.pairsDuring, pairs);
    EXPECT_EQ(Resources().pairs.GetSize(), pairs);
    // The guard is released: the next import runs.
    int ran = 0;
    EXPECT_NE(document->ResourcesGeneralImport(1, reentrant.file, trv::OleDate(2025, 3, 12), errors,
                                               nullptr, &ran, false, nullptr, false, ""),
              CTrevantorDoc::kImportBusy);
    EXPECT_EQ(ran, 1);
}

class EngineImportsTest : public ImportsTest
{
  protected:
    // The plan with an engine attached as a run's start leaves it (no worker runs it).
    CTrevantorEngine& StartPlan(CTrevantorDoc& document, int orders)
    {
        BuildPlan(orders);
        UserParameters().EuclideanInEffect = 1;
        std::unique_ptr<CTrevantorEngine> engine = StartEngine(document, 0, nullptr);
        EXPECT_NE(engine, nullptr);
        CTrevantorEngine& attached = *engine;
        document.AttachEngine(std::move(engine));
        return attached;
    }
};

TEST_F(EngineImportsTest, AppendingOrdersInsertsOnlyTheNewItems)
{
    auto document = NewDocument();
    CTrevantorEngine& engine = StartPlan(*document, 8);
    const std::vector<std::string> codes = OrderCodes();
    ExportOrders(*document, "all.ord");
    // Two orders of codes the plan does not hold.
    std::ifstream in(folder.File("all.ord"));
    std::string first;
    std::getline(in, first);
    const std::string rest = first.substr(first.find(';'));
    folder.Write("more.ord", "NEW1" + rest + "\nNEW2" + rest + "\n");
    const int boundBefore = engine.GetItemBound();

    prompt.fileListAnswers = {{folder.File("more.ord")}};
    document->PedidosImportar(1, true, false, "");
    EXPECT_EQ(ModelContext().orders.GetSize(), 10);
    EXPECT_EQ(engine.GetItemBound(), boundBefore + 2);
    EXPECT_TRUE(document->AreOrdersAppendedRunning());
    ExpectValidGenes(engine);

    // Replacing leaves exactly the new orders' items.
    prompt.fileListAnswers = {{folder.File("more.ord")}};
    document->PedidosImportar(1, false, false, "");
    EXPECT_EQ(ModelContext().orders.GetSize(), 2);
    EXPECT_EQ(engine.GetItemBound(), Resources().pairs.GetSize() + 2);
    ExpectValidGenes(engine);

    // A declined replace changes nothing.
    prompt.questionAnswers = {trv::PromptAnswer::No};
    document->PedidosImportar(1, false, false, "");
    EXPECT_EQ(engine.GetItemBound(), Resources().pairs.GetSize() + 2);
    document->SetAskUser(false);
    document->StopAndSave();
    EXPECT_FALSE(document->AreOrdersAppendedRunning());
}

TEST_F(EngineImportsTest, AppendingResourcesInsertsTheirRows)
{
    auto document = NewDocument();
    CTrevantorEngine& engine = StartPlan(*document, 8);
    prompt.fileAnswers = {folder.File("x.veh")};
    document->OnResourcesSalvar();
    const int pairs = Resources().pairs.GetSize();
    const int boundBefore = engine.GetItemBound();
    // Replacing with the same fleet keeps one item per pair.
    prompt.fileAnswers = {folder.File("x.veh")};
    document->RecursosImportar(1, false);
    EXPECT_EQ(Resources().pairs.GetSize(), pairs);
    EXPECT_EQ(engine.GetItemBound(), boundBefore);
    ExpectValidGenes(engine);
    document->SetAskUser(false);
    document->StopAndSave();
}

class RunningImportsTest : public RunDocumentTest
{
  protected:
    RunningImportsTest() { InstallProgramDefinitions(); }
};

TEST_F(RunningImportsTest, ResourcesLeavingNoPairStopTheRun)
{
    auto document = Open();
    document->OnPlay();
    ASSERT_TRUE(document->HasOptimiserThread());
    folder.Write("empty.veh", "");
    trv::RecordingUserPrompt prompt;
    prompt.fileAnswers = {folder.File("empty.veh")};
    document->RecursosImportar(1, false);
    EXPECT_EQ(Resources().pairs.GetSize(), 0);
    // The stop waits for the step lock to be free: the worker ends and takes its engine along.
    EXPECT_TRUE(PumpUntil([&] { return document->Engine() == nullptr; }));
    EXPECT_FALSE(document->IsRunning());
}

} // namespace
