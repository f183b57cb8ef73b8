// Many clients sending malformed requests at once: every one ends in a fault or a close, the
// service still answers afterwards and keeps no memory of them.

#include "Sanitizers.h"
#include "WebServiceBadInput.h"
#include "WebServiceFake.h"
#include "WebServicePeer.h"
#include "services/WebServiceServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using trv::test::BadInput;

// The process's resident size in kB.
long ResidentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return 0;
}

// The request `index` of the run: the small malformed ones in turn, the two large ones once per
// client (their bytes are what a client spends its time sending, not the server reading).
const BadInput& DrawnInput(const std::vector<BadInput>& inputs, int index, int perClient)
{
    const int large = 2;
    const int small = static_cast<int>(inputs.size()) - large;
    const int position = index % perClient;
    if (position < large)
        return inputs[small + position];
    return inputs[index % small];
}

TEST(WebServiceLoad, TenThousandMalformedRequestsFromTwentyClients)
{
    constexpr int kClients = 20;
    constexpr int kRequests = 10000;
    constexpr int kPerClient = kRequests / kClients;
    const std::vector<BadInput> inputs = trv::test::BadInputs();
    trv::test::FakeWebServiceOperations operations;
    CWebServiceServer server(operations, trv::test::TestServerSettings(2));
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(trv::test::AnswersCheckAlive(server.Port()));
    const long residentBefore = ResidentKilobytes();

    std::atomic<int> ended{0};
    std::atomic<int> unended{0};
    std::vector<std::thread> clients;
    for (int client = 0; client < kClients; ++client) {
        clients.emplace_back([&, client] {
            for (int request = 0; request < kPerClient; ++request) {
                const BadInput& input =
                    DrawnInput(inputs, client * kPerClient + request, kPerClient);
                // Each client ends its sending: a request cut short then ends at once instead of
                // holding the one connection until the receive time-out.
                trv::test::RawSoapClient peer(server.Port());
                peer.Send(input.bytes);
                peer.EndSending();
                bool closed = false;
                const std::string answer = peer.ReadUntilClosed(30, &closed);
                const bool faultOrClose = trv::test::IsFaultOrClose(answer);
                ++(peer.Connected() && closed && faultOrClose ? ended : unended);
            }
        });
    }
    for (std::thread& client : clients)
        client.join();

    EXPECT_EQ(ended.load(), kRequests);
    EXPECT_EQ(unended.load(), 0);
    EXPECT_EQ(operations.Calls(), 1);
    EXPECT_TRUE(trv::test::AnswersCheckAlive(server.Port()));
#if !TRV_ADDRESS_SANITIZER
    // Under AddressSanitizer (whose quarantine keeps freed memory resident) the leak check at
    // exit stands for this; the benchmark gives the resident size.
    EXPECT_LT(ResidentKilobytes() - residentBefore, 10 * 1024);
#else
    (void)residentBefore;
#endif
}

} // namespace
