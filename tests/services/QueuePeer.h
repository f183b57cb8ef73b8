#pragma once

// Queues of the tests' own, and the answer our stand-in handlers give: each test names its
// queues after its process, so parallel tests never share one, and removes them at its end.

#include <fcntl.h>
#include <mqueue.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace trv::test {

// "/trv-<pid>-<tag>": a queue name only this process uses.
inline std::string OwnQueueName(const std::string& tag)
{
    return "/trv-" + std::to_string(::getpid()) + "-" + tag;
}

// The answer our handlers give a request: "answered", a tab and its second field ("" when
// it has none).
inline std::string AnswerText(const std::string& request)
{
    const std::size_t first = request.find('\t');
    if (first == std::string::npos)
        return "answered\t";
    const std::size_t second = request.find('\t', first + 1);
    return "answered\t" + request.substr(first + 1, second == std::string::npos
                                                        ? std::string::npos
                                                        : second - first - 1);
}

// The request's first field: where the answer goes.
inline std::string ReplyAddress(const std::string& request)
{
    return request.substr(0, request.find('\t'));
}

// Messages waiting in the queue `name`; -1 when it cannot be opened.
inline long WaitingMessages(const std::string& name)
{
    const mqd_t queue = mq_open(name.c_str(), O_RDONLY | O_NONBLOCK);
    if (queue == static_cast<mqd_t>(-1))
        return -1;
    mq_attr attributes{};
    const int result = mq_getattr(queue, &attributes);
    mq_close(queue);
    return result == 0 ? attributes.mq_curmsgs : -1;
}

// A queue made for the test (removed first when a crashed run left it) and removed with the
// object. Small by default: every queue of a user counts against one limit of the machine.
class ScopedQueue
{
  public:
    explicit ScopedQueue(std::string name, long maxMessages = 10, long messageBytes = 1024,
                         mode_t mode = 0600)
        : m_name(std::move(name))
    {
        mq_unlink(m_name.c_str());
        mq_attr attributes{};
        attributes.mq_maxmsg = maxMessages;
        attributes.mq_msgsize = messageBytes;
        const mode_t previous = ::umask(0);
        const mqd_t queue = mq_open(m_name.c_str(), O_RDWR | O_CREAT | O_EXCL, mode, &attributes);
        ::umask(previous);
        if (queue != static_cast<mqd_t>(-1))
            mq_close(queue);
    }
    // Takes over a queue made otherwise, to remove it at the end.
    struct Adopt
    {
    };
    ScopedQueue(std::string name, Adopt) : m_name(std::move(name)) {}
    ~ScopedQueue() { mq_unlink(m_name.c_str()); }
    ScopedQueue(const ScopedQueue&) = delete;
    ScopedQueue& operator=(const ScopedQueue&) = delete;

    const std::string& Name() const { return m_name; }
    // Puts one message in; false when it did not go in.
    bool Send(const std::string& body) const
    {
        const mqd_t queue = mq_open(m_name.c_str(), O_WRONLY | O_NONBLOCK);
        if (queue == static_cast<mqd_t>(-1))
            return false;
        const bool sent = mq_send(queue, body.data(), body.size(), 0) == 0;
        mq_close(queue);
        return sent;
    }

  private:
    std::string m_name;
};

} // namespace trv::test
