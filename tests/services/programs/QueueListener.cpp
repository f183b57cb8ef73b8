// A listener process of ours standing for a planner: it listens to a queue with the real
// listener and answers each request with AnswerText on its main thread. With a marker file it
// holds the first request instead: it writes the marker and waits until it is killed.
//
//   queue-listener <queue> [<marker file>]

#include "QueuePeer.h"
#include "platform/Dispatcher.h"
#include "services/MSMQApiWrapper.h"
#include "services/MSMQEventCmdTarget.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "queue-listener <queue> [<marker file>]\n");
        return 3;
    }
    std::string marker = argc > 2 ? argv[2] : "";
    CMSMQApiWrapper transport(argv[1]);
    CMSMQEventCmdTarget listener([&](const std::string& request) {
        if (!marker.empty()) {
            std::ofstream(marker) << request;
            for (;;)
                std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        transport.SendQueueMessage(trv::test::ReplyAddress(request), "",
                                   trv::test::AnswerText(request));
    });
    if (!listener.StartListening(argv[1]))
        return 3;
    for (;;) {
        trv::GetDispatcher().Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}
