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
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mqueue.h>
#include <string>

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

int Run(const std::string& server, const std::string& reply, Waits waits, int expected,
        int requestCount, char** requests)
{
    mq_attr attributes{};
    attributes.mq_maxmsg = 10;
    attributes.mq_msgsize = kReplyBytes;
    mq_unlink(reply.c_str());
    const mqd_t replies = mq_open(reply.c_str(), O_RDONLY | O_CREAT | O_EXCL, 0600, &attributes);
    const mqd_t requestQueue = mq_open(server.c_str(), O_WRONLY);
    if (replies == static_cast<mqd_t>(-1) || requestQueue == static_cast<mqd_t>(-1)) {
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
    mq_unlink(reply.c_str());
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
