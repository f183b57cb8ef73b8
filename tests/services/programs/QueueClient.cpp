// The test client: sends requests to a server queue from a process of its own and prints the
// answers that reach its reply queue, one a line, as they come. It gives up when no answer came
// within `first wait` milliseconds of its sending, or within `wait` of the answer before, and
// then prints "timeout"; once the expected answers are in, any further message already waiting
// is printed after "extra". Exit status 0 when every answer came, 2 on the time-out, 3 when a
// queue could not be used.
//
//   queue-client <server queue> <reply queue> <first wait ms> <wait ms> <expected answers>
//                <request>...
//
// Each request is the fields after the first; the client puts its reply queue's name in front.

#include "QueuePeer.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mqueue.h>
#include <string>
#include <thread>

namespace {

constexpr long kReplyBytes = 8192;

timespec After(long milliseconds)
{
    timespec at{};
    clock_gettime(CLOCK_REALTIME, &at);
    at.tv_sec += milliseconds / 1000;
    at.tv_nsec += (milliseconds % 1000) * 1000000L;
    at.tv_sec += at.tv_nsec / 1000000000L;
    at.tv_nsec %= 1000000000L;
    return at;
}

// Prints one message taken from `queue` before `deadline`; false when none came.
bool PrintNext(mqd_t queue, const timespec& deadline)
{
    std::string buffer(kReplyBytes, '\0');
    ssize_t size = -1;
    do
        size = mq_timedreceive(queue, buffer.data(), buffer.size(), nullptr, &deadline);
    while (size < 0 && errno == EINTR);
    if (size < 0)
        return false;
    std::printf("%s\n", buffer.substr(0, static_cast<std::size_t>(size)).c_str());
    std::fflush(stdout);
    return true;
}

struct Waits
{
    long firstMilliseconds;
    long milliseconds;
};

// Creates the reply queue; while the user's queue budget is spent (EMFILE: every queue of a user
// counts against one limit, and the tests running beside this one hold theirs) it waits up to
// `milliseconds` for them to give some back instead of failing at once.
mqd_t CreateWithinBudget(const std::string& name, const mq_attr& attributes, long milliseconds)
{
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        const mqd_t queue = mq_open(name.c_str(), O_RDONLY | O_CREAT | O_EXCL, 0600, &attributes);
        if (queue != static_cast<mqd_t>(-1) || errno != EMFILE ||
            std::chrono::steady_clock::now() > deadline)
            return queue;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

int Run(const std::string& server, const std::string& reply, Waits waits, int expected,
        int requestCount, char** requests)
{
    mq_attr attributes{};
    attributes.mq_maxmsg = 10;
    attributes.mq_msgsize = kReplyBytes;
    mq_unlink(reply.c_str());
    const mqd_t replies = CreateWithinBudget(reply, attributes, waits.firstMilliseconds);
    if (replies == static_cast<mqd_t>(-1)) {
        std::perror("queue-client");
        return 3;
    }
    // Whatever the way out, the reply queue goes: a queue left behind holds the user's budget.
    const std::unique_ptr<const std::string, void (*)(const std::string*)> removal(
        &reply, [](const std::string* name) { mq_unlink(name->c_str()); });
    const mqd_t requestQueue = mq_open(server.c_str(), O_WRONLY);
    if (requestQueue == static_cast<mqd_t>(-1)) {
        std::perror("queue-client");
        return 3;
    }
    for (int index = 0; index < requestCount; ++index) {
        const std::string body = reply + "\t" + requests[index];
        if (mq_send(requestQueue, body.data(), body.size(), 0) != 0) {
            std::perror("queue-client");
            return 3;
        }
    }
    mq_close(requestQueue);
    int answered = 0;
    while (answered < expected &&
           PrintNext(replies, After(answered == 0 ? waits.firstMilliseconds : waits.milliseconds)))
        ++answered;
    if (answered < expected) {
        std::printf("timeout\n");
    } else {
        std::printf("extra\n");
        while (PrintNext(replies, After(0))) {
        }
    }
    mq_close(replies);
    return answered < expected ? 2 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 6) {
        std::fprintf(
            stderr,
            "queue-client <server> <reply> <first wait ms> <wait ms> <expected> <request>...\n");
        return 3;
    }
    return Run(argv[1], argv[2], {std::atol(argv[3]), std::atol(argv[4])}, std::atoi(argv[5]),
               argc - 6, argv + 6);
}
