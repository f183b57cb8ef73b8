/*
 * Creates the planner's own POSIX message queue and sends answers to the queues of its clients.
 * Both paths check the queue name first, open the queue through OpenQueue, which closes it on
 * every return, and turn a failure into a trace and a result code. The sending side opens the
 * destination anew for each message, so no descriptor is kept between calls.
 */
#include "services/MSMQApiWrapper.h"

#include "KLV/Trace.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mqueue.h>
#include <sys/stat.h>
#include <utility>

namespace {

constexpr std::size_t kMaxQueueNameBytes = 255;
constexpr mode_t kOwnerOnly = 0600;

// Closes a queue descriptor when it goes.
class OpenQueue
{
  public:
    explicit OpenQueue(mqd_t queue) : m_queue(queue) {}
    ~OpenQueue()
    {
        // A failed mq_open gives -1, which is no descriptor and must not be closed.
        if (m_queue != static_cast<mqd_t>(-1))
            mq_close(m_queue);
    }
    OpenQueue(const OpenQueue&) = delete;
    OpenQueue& operator=(const OpenQueue&) = delete;

    bool IsOpen() const { return m_queue != static_cast<mqd_t>(-1); }
    mqd_t Get() const { return m_queue; }

  private:
    mqd_t m_queue;
};

int SendFailed(const std::string& destination, const char* reason)
{
    TRV_TRACE(1, "CMSMQApiWrapper::SendQueueMessage", "No se envía la respuesta a la cola %s: %s",
              destination.c_str(), reason);
    return -1;
}

} // namespace

bool IsQueueName(const std::string& name)
{
    // The first test lets name[0] be read: "" and "/" fail on size, "/a" passes, and "/a/b" fails
    // on its second slash.
    return name.size() >= 2 && name.size() <= kMaxQueueNameBytes && name[0] == '/' &&
           name.find('/', 1) == std::string::npos;
}

CMSMQApiWrapper::CMSMQApiWrapper(std::string serverQueue) : m_serverQueue(std::move(serverQueue)) {}

int CMSMQApiWrapper::CreateServerQueue() const
{
    if (!IsQueueName(m_serverQueue)) {
        TRV_TRACE(1, "CMSMQApiWrapper::CreateServerQueue", "Nombre de cola no válido: %s",
                  m_serverQueue.c_str());
        return -1;
    }
    mq_attr attributes{};
    attributes.mq_maxmsg = kMaxMessages;
    attributes.mq_msgsize = kMaxMessageBytes;
    // With O_EXCL a queue that exists is not opened but reported as EEXIST, so its limits and its
    // permissions stay as they are.
    const OpenQueue queue(
        mq_open(m_serverQueue.c_str(), O_RDONLY | O_CREAT | O_EXCL, kOwnerOnly, &attributes));
    if (!queue.IsOpen()) {
        if (errno == EEXIST)
            return 1;
        TRV_TRACE(1, "CMSMQApiWrapper::CreateServerQueue", "No se puede crear la cola %s: %s",
                  m_serverQueue.c_str(), std::strerror(errno));
        return -1;
    }
    // The process's umask may have taken the owner's own rights away: the mode is set as such.
    fchmod(queue.Get(), kOwnerOnly);
    return 0;
}

int CMSMQApiWrapper::SendQueueMessage(const std::string& destination, const std::string& /*label*/,
                                      const std::string& body)
{
    if (!IsQueueName(destination))
        return SendFailed(destination, "no es un nombre de cola");
    // Never waits: a client that stopped reading must not hold the planner.
    const OpenQueue queue(mq_open(destination.c_str(), O_WRONLY | O_NONBLOCK));
    if (!queue.IsOpen())
        return SendFailed(destination, std::strerror(errno));
    mq_attr attributes{};
    // The size limit is the destination's own, set when that queue was created, so it is asked for
    // instead of assuming kMaxMessageBytes.
    if (mq_getattr(queue.Get(), &attributes) != 0)
        return SendFailed(destination, std::strerror(errno));
    if (body.size() > static_cast<std::size_t>(attributes.mq_msgsize))
        return SendFailed(destination, "la respuesta no cabe en un mensaje de la cola");
    // On a queue opened with O_NONBLOCK, a full queue fails at once with EAGAIN.
    if (mq_send(queue.Get(), body.data(), body.size(), 0) != 0)
        return SendFailed(destination,
                          errno == EAGAIN ? "la cola está llena" : std::strerror(errno));
    return 0;
}
