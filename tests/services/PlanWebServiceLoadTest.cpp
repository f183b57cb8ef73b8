// A hundred clients on loopback calling a mix of the planner's operations while the search runs:
// every request is answered, every queued command runs, and afterwards the run stops cleanly and
// the plan saves and opens again as it was.

#include "PlanServiceFixture.h"
#include "model/OrderLine.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

#if defined(__SANITIZE_THREAD__)
constexpr auto kLoadDuration = std::chrono::seconds(4);
#else
constexpr auto kLoadDuration = std::chrono::seconds(15);
#endif
constexpr int kLoadClients = 100;
constexpr int kLoadOrders = 200;
constexpr unsigned kActivateResource = 32802;
constexpr unsigned kDeactivateResource = 32803;

struct LoadTally
{
    std::atomic<int> answered{0};
    std::atomic<int> unanswered{0};
    std::atomic<int> commands{0};
};

// One round of a client: the step `step` of the mix. The commands and the start/stop go in
// pairs, so that whatever the interleaving the last one answered reactivates and resumes.
std::vector<PlanStubCall> LoadRound(int step, int pairs)
{
    const int row = step % pairs;
    switch (step % 8) {
    case 0:
        return {CheckAliveCall()};
    case 1:
        return {PlanStub<PlanTable>([](soap* c, const char* e, PlanTable& a) {
            return soap_call_WSTrevantorGetScheduledTrucksTable(c, e, nullptr, a);
        })};
    case 2:
        return {TripsTableCall(row)};
    case 3:
        return {OrderDataCall(step % kLoadOrders),
                PlanStub<PlanText>([row](soap* c, const char* e, PlanText& a) {
                    return soap_call_WSTrevantorGetResourceData(c, e, nullptr, row, a);
                })};
    case 4:
        return {TripsLinesCall()};
    case 5:
        return {ResourcesXmlCall("")};
    case 6:
        return {CallEventCall(kDeactivateResource, 0), CallEventCall(kActivateResource, 0)};
    default:
        return {StartStopCall(), StartStopCall()};
    }
}

// A record without a customer's name or a line is no order to the plan's reader.
void NameOrdersForTheFile()
{
    for (COrder* order : ModelContext().orders) {
        order->customer.location.name = "Customer " + order->Text(ORDER_CODE);
        auto line = std::make_unique<COrderLine>();
        line->productCode = "P1";
        // Whole tenths: the plan's text files keep three decimals.
        line->quantity = std::round(order->lines.header.totalQuantity * 10) / 10;
        order->lines.Add(line.release());
    }
    ModelContext().orders.CalculateFields(ModelContext().planningDate, false, false);
}

std::vector<int> LoadDeactivatedOrders()
{
    std::vector<int> flags;
    for (const COrder* order : ModelContext().orders)
        flags.push_back(order->plan.deactivated);
    return flags;
}

void RunLoadClient(const std::string& endpoint, int client, int pairs,
                   std::chrono::steady_clock::time_point end, LoadTally& tally)
{
    PlanSoapClient soapClient;
    for (int step = client; std::chrono::steady_clock::now() < end; ++step) {
        for (const PlanStubCall& call : LoadRound(step, pairs)) {
            const std::string answer = soapClient.Call(call, endpoint);
            ++(answer == "fault" || answer == "-" ? tally.unanswered : tally.answered);
            if (step % 8 == 6)
                ++tally.commands;
        }
    }
}

TEST_F(PlanWebServiceOperationsTest, AHundredClientsAreAllAnsweredWhileTheSearchRuns)
{
    InstallProgramDefinitions(); // what a saved plan is written with
    auto document = OpenPlan(kLoadOrders, false);
    NameOrdersForTheFile();
    document->SetLoadedSequence(StoredSequence());
    document->OnPlay(); // started paused
    document->OnPlay(); // and running
    ASSERT_NE(document->Engine(), nullptr);
    ASSERT_FALSE(document->IsPaused());
    g_pDoc.store(document.get());
    const int pairs = Resources().pairs.GetSize();
    const std::vector<int> deactivatedBefore = LoadDeactivatedOrders();

    LoadTally tally;
    const auto end = std::chrono::steady_clock::now() + kLoadDuration;
    auto clients = std::async(std::launch::async, [&] {
        std::vector<std::thread> threads;
        for (int client = 0; client < kLoadClients; ++client)
            threads.emplace_back(RunLoadClient, endpoint, client, pairs, end, std::ref(tally));
        for (std::thread& thread : threads)
            thread.join();
        return true;
    });
    ASSERT_TRUE(Served(std::move(clients)));
    // The commands answered last may still wait for the main thread.
    while (trv::GetDispatcher().Pump() > 0) {
    }

    RecordProperty("answered", tally.answered.load());
    RecordProperty("commands", tally.commands.load());
    EXPECT_GT(tally.answered.load(), kLoadClients);
    EXPECT_EQ(tally.unanswered.load(), 0);
    EXPECT_EQ(PendingExternalCommandCount(), 0);
    EXPECT_GT(tally.commands.load(), 0);
    EXPECT_EQ(Resources().pairs[0]->deactivated, 0);
    EXPECT_FALSE(document->IsPaused());
    EXPECT_EQ(ModelContext().orders.GetSize(), kLoadOrders);
    // Held still, the plan saves with its solution; then the run stops.
    document->OnPlay();
    const std::string path = folder.File("plans/load.opt");
    std::filesystem::create_directories(folder.File("plans"));
    ASSERT_TRUE(document->OnSaveDocument(path));
    // The incumbent's sequence is the plan's assignments.
    const std::vector<unsigned short> assignments = IncumbentItems(*document);
    StopQuietly(*document);
    EXPECT_EQ(document->Engine(), nullptr);
    EXPECT_EQ(LoadDeactivatedOrders(), deactivatedBefore);

    // The plan opens again with the same orders, lorries and assignments.
    g_pDoc.store(nullptr);
    auto reopened = std::make_unique<CTrevantorDoc>();
    ASSERT_TRUE(reopened->OnOpenDocument(path)) << reopened->OpenProblem();
    EXPECT_EQ(ModelContext().orders.GetSize(), kLoadOrders);
    EXPECT_EQ(Resources().pairs.GetSize(), pairs);
    EXPECT_EQ(reopened->GetLoadedSequence(), assignments);
}

} // namespace
