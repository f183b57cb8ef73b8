// Order questions answered from a plan that an engine holds: the order's place in the best
// solution, and a new order given time to be worked in while the main thread goes on.

#include "../document/RunDocumentFixture.h"
#include "KLV/Trace.h"
#include "TempFolder.h"
#include "app/QueueRequests.h"
#include "document/QueueTransport.h"
#include "document/WebExport.h"
#include "model/Orders.h"
#include "platform/UserPrompt.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Records each answer with the engine's generation when it went out.
class GenerationTransport : public QueueTransport
{
  public:
    explicit GenerationTransport(const CTrevantorDoc& document) : document(document) {}
    int SendQueueMessage(const std::string& destination, const std::string& label,
                         const std::string& body) override
    {
        EXPECT_EQ(destination, "REPLY");
        EXPECT_EQ(label, "");
        sent.push_back(body);
        const CTrevantorEngine* engine = document.Engine();
        generations.push_back(engine ? engine->GetGeneration() : -1);
        return 0;
    }
    const CTrevantorDoc& document;
    std::vector<std::string> sent;
    std::vector<int> generations;
};

// The rows' count of a success answer ("1\tn\t..."), -1 for any other answer.
int RowCount(const std::string& reply)
{
    if (reply.rfind("1\t", 0) != 0)
        return -1;
    return std::stoi(reply.substr(2));
}

std::string TraceText()
{
    trv::FlushTrace();
    return trv::test::ReadFileBytes(trv::GetTraceLogPath());
}

class QueuePlaceTest : public RunDocumentTest
{
  protected:
    QueuePlaceTest() { Configure(60); }
    ~QueuePlaceTest() override { trv::ResetTrace(); }

    void Configure(int responseSeconds)
    {
        WriteConfig("[Algoritmo Genetico]\nPoblacion=12\nCalculosPorGeneracion=6\nPrioridad=0\n"
                    "[Enviroment options]\nShow Rejected=NO\n[LOG]\nLevel=2\n"
                    "[Parameters]\nTiempoRespuestaServidor=" +
                    std::to_string(responseSeconds) + "\n");
        trv::ResetTrace();
    }

    // Lets the main thread's loop run until `done`, a minute at most.
    static bool RunLoopUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }

    static void Ask(CQueueRequestHandler& handler, const std::string& text)
    {
        handler.OnMensajeColaRecibido(QByteArray::fromStdString(text));
    }

    // The test company has no orders source: the append asks for a file, and gets an empty one.
    // A cancelled choice would leave the orders without their nodes until the next node check.
    void ChooseAnEmptyOrdersFile()
    {
        folder.Write("new.ord", "");
        prompt.fileListAnswers = {{folder.File("new.ord")}};
    }

    trv::RecordingUserPrompt prompt;
};

TEST_F(QueuePlaceTest, AnOrderInThePlanGetsItsPlaceAndIsMarkedReported)
{
    auto document = OpenStartedPlan<RecordingRunDocument>(&views, 8, true, {5});
    GenerationTransport transport(*document);
    CQueueRequestHandler handler(document.get(), transport);

    Ask(handler, "REPLY\to3\t0\t0\t1");
    ASSERT_EQ(transport.sent.size(), 1u);
    const std::string& reply = transport.sent[0];
    EXPECT_EQ(RowCount(reply), 1) << reply;
    EXPECT_EQ(reply.rfind("1\t1\tO3\t", 0), 0u) << reply;
    EXPECT_EQ(ModelContext().orders[3]->reportedOverQueue, 1);
    EXPECT_NE(TraceText().find("MSMQ: retorna(a máquina:[REPLY] mensaje:[" + reply + "])"),
              std::string::npos);

    // Deactivated before the run: the plan does not serve it, the requester gets nothing.
    Ask(handler, "REPLY\tO5\t0\t0\t1");
    EXPECT_EQ(transport.sent.size(), 1u);
    EXPECT_EQ(ModelContext().orders[5]->reportedOverQueue, 0);
}

TEST_F(QueuePlaceTest, NoTimeToGiveAnswersANewOrderAtOnceWithItsCheapestPlaces)
{
    Configure(0);
    auto document = OpenStartedPlan<RecordingRunDocument>(&views, 8, true, {});
    GenerationTransport transport(*document);
    CQueueRequestHandler handler(document.get(), transport);

    ChooseAnEmptyOrdersFile();
    Ask(handler, "REPLY\tO2\t0\t1\t1");
    EXPECT_FALSE(handler.IsWaiting());
    ASSERT_EQ(transport.sent.size(), 1u);
    // One row per position tried, the six cheapest sent.
    EXPECT_EQ(RowCount(transport.sent[0]), 6) << transport.sent[0];
    EXPECT_EQ(transport.sent[0].find("\tO2\t"), 3u) << transport.sent[0];
    EXPECT_EQ(ModelContext().orders[2]->reportedOverQueue, 1);
}

TEST_F(QueuePlaceTest, ANewOrderWaitsForTheSearchWhileTheLoopGoesOnAndHoldsLaterRequests)
{
    auto document = StartPaused();
    document->OnPlay();
    ASSERT_TRUE(document->IsRunning() || document->HasOptimiserThread());
    GenerationTransport transport(*document);
    CQueueRequestHandler handler(document.get(), transport);

    const int start = document->Engine()->GetGeneration();
    ChooseAnEmptyOrdersFile();
    Ask(handler, "REPLY\tO2\t0\t1\t1");
    Ask(handler, "REPLY\tping\t0\t0\t666");
    EXPECT_TRUE(handler.IsWaiting());
    EXPECT_EQ(handler.HeldRequests(), 1u);
    // The status pass still runs during the wait.
    const std::size_t shown = views.statusTotals.size();
    timers->FireNow(134);
    EXPECT_GT(views.statusTotals.size(), shown);

    ASSERT_TRUE(RunLoopUntil([&] { return transport.sent.size() == 2; }));
    EXPECT_GE(transport.generations[0] - start, CQueueRequestHandler::kNewOrderGenerations);
    EXPECT_GT(RowCount(transport.sent[0]), 0) << transport.sent[0];
    EXPECT_EQ(transport.sent[1], "0\tCONEXION CON TREVANTOR OK");
    EXPECT_FALSE(handler.IsWaiting());
    EXPECT_EQ(handler.HeldRequests(), 0u);
    StopQuietly(*document);
}

TEST_F(QueuePlaceTest, ARunStoppedDuringTheWaitNeedsTheManager)
{
    // Paused: the generations never come, only the stop ends the wait.
    auto document = StartPaused();
    GenerationTransport transport(*document);
    CQueueRequestHandler handler(document.get(), transport);

    Ask(handler, "REPLY\tO2\t0\t1\t1");
    ASSERT_TRUE(handler.IsWaiting());
    StopQuietly(*document);
    ASSERT_TRUE(RunLoopUntil([&] { return !transport.sent.empty(); }));
    EXPECT_EQ(transport.sent,
              std::vector<std::string>{"0\tPLANIFICADOR NECESITA INTERVENCION MANUAL"});
    EXPECT_FALSE(handler.IsWaiting());
}

TEST_F(QueuePlaceTest, TheAnswerWaitsWhileLongWorkHoldsTheTimers)
{
    Configure(1);
    auto document = StartPaused();
    GenerationTransport transport(*document);
    CQueueRequestHandler handler(document.get(), transport);

    ChooseAnEmptyOrdersFile();
    Ask(handler, "REPLY\tO2\t0\t1\t1");
    ASSERT_TRUE(handler.IsWaiting());
    document->PauseAllTimers(true);
    // Past the one-second limit, the answer still waits for the long work.
    const auto held = std::chrono::steady_clock::now() + std::chrono::milliseconds(1300);
    RunLoopUntil([&] { return std::chrono::steady_clock::now() > held; });
    EXPECT_TRUE(transport.sent.empty());
    document->PauseAllTimers(false);
    ASSERT_TRUE(RunLoopUntil([&] { return !transport.sent.empty(); }));
    EXPECT_GT(RowCount(transport.sent[0]), 0) << transport.sent[0];
    StopQuietly(*document);
}

TEST_F(QueuePlaceTest, AnOrderThatLeftTheListDuringTheWaitIsUnknown)
{
    // Paused, the wait ends at its one-second limit.
    Configure(1);
    auto document = StartPaused();
    GenerationTransport transport(*document);
    CQueueRequestHandler handler(document.get(), transport);

    Ask(handler, "REPLY\tO2\t0\t1\t1");
    ASSERT_TRUE(handler.IsWaiting());
    ModelContext().orders[2]->EditText(ORDER_CODE) = "OTHER";
    ASSERT_TRUE(RunLoopUntil([&] { return !transport.sent.empty(); }));
    EXPECT_EQ(transport.sent, std::vector<std::string>{"0\tPEDIDO DESCONOCIDO"});
    StopQuietly(*document);
}

TEST_F(QueuePlaceTest, AnotherPlanEndsTheWaitSilentlyAndAnswersTheHeldRequests)
{
    auto document = StartPaused();
    GenerationTransport transport(*document);
    CQueueRequestHandler handler(document.get(), transport);

    Ask(handler, "REPLY\tO2\t0\t1\t1");
    Ask(handler, "REPLY\tping\t0\t0\t666");
    ASSERT_TRUE(handler.IsWaiting());
    EXPECT_TRUE(transport.sent.empty());
    handler.SetDocument(nullptr);
    EXPECT_FALSE(handler.IsWaiting());
    EXPECT_EQ(transport.sent, std::vector<std::string>{"0\tCONEXION CON TREVANTOR OK"});
    StopQuietly(*document);
}

TEST_F(QueuePlaceTest, ABringInWaitsWhileAModalDialogIsOpenAndOtherRequestsDoNot)
{
    Configure(0);
    auto document = StartPaused();
    GenerationTransport transport(*document);
    CQueueRequestHandler handler(document.get(), transport);
    bool modal = true;
    handler.SetModalCheck([&modal] { return modal; });

    // A question that changes nothing is answered under the dialog.
    Ask(handler, "REPLY\tping\t0\t0\t666");
    EXPECT_EQ(transport.sent, std::vector<std::string>{"0\tCONEXION CON TREVANTOR OK"});

    // The order is not brought in while the dialog is open: nothing is imported, nothing asked.
    ChooseAnEmptyOrdersFile();
    Ask(handler, "REPLY\tO2\t0\t1\t1");
    Ask(handler, "REPLY\tping\t0\t0\t666");
    const auto held = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    RunLoopUntil([&] { return std::chrono::steady_clock::now() > held; });
    EXPECT_EQ(handler.HeldRequests(), 2u);
    EXPECT_EQ(transport.sent.size(), 1u);
    EXPECT_TRUE(prompt.calls.empty());

    // Closed, the requests are answered in their order.
    modal = false;
    ASSERT_TRUE(RunLoopUntil([&] { return transport.sent.size() == 3; }));
    EXPECT_GT(RowCount(transport.sent[1]), 0) << transport.sent[1];
    EXPECT_EQ(transport.sent[2], "0\tCONEXION CON TREVANTOR OK");
    StopQuietly(*document);
}

// Writes nothing: records the thread each output ran on and holds it until released.
class HeldOutputs : public CNullReportOutputs
{
  public:
    bool Generate(int kind, const trv::OleDate&, const std::string&, const TPlanSnapshot&) override
    {
        std::unique_lock<std::mutex> lock(mutex);
        kinds.push_back(kind);
        thread = std::this_thread::get_id();
        released.wait(lock, [this] { return release; });
        return true;
    }
    void Release()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        release = true;
        released.notify_all();
    }
    std::vector<int> Kinds()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return kinds;
    }

    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    std::vector<int> kinds;
    std::thread::id thread;
};

TEST_F(QueuePlaceTest, OutputsAreWrittenBesideTheMainThreadAndLaterRequestsWaitForThem)
{
    auto document = StartPaused();
    auto outputs = std::make_unique<HeldOutputs>();
    HeldOutputs& held = *outputs;
    document->SetReportOutputs(std::move(outputs));
    GenerationTransport transport(*document);
    CQueueRequestHandler handler(document.get(), transport);

    // The request returns while its output is still being written.
    Ask(handler, "REPLY\tA1\t0\t0\t1\t1");
    ASSERT_TRUE(RunLoopUntil([&] { return !held.Kinds().empty(); }));
    EXPECT_EQ(held.Kinds(), std::vector<int>{2});
    EXPECT_NE(held.thread, std::this_thread::get_id());
    EXPECT_TRUE(document->IsPlanOutputRunning());
    Ask(handler, "REPLY\tping\t0\t0\t666");
    EXPECT_TRUE(transport.sent.empty());
    EXPECT_EQ(handler.HeldRequests(), 1u);

    held.Release();
    ASSERT_TRUE(RunLoopUntil([&] { return !transport.sent.empty(); }));
    EXPECT_EQ(transport.sent, std::vector<std::string>{"0\tCONEXION CON TREVANTOR OK"});
    EXPECT_FALSE(document->IsPlanOutputRunning());
    StopQuietly(*document);
}

} // namespace
