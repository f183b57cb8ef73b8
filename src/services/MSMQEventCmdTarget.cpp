#include "services/MSMQEventCmdTarget.h"

#include "KLV/Trace.h"
#include "platform/Dispatcher.h"
#include "platform/Text.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <mqueue.h>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// Only this user may write requests into the queue: a queue another account made, or one it
// may write to, could bring anybody's orders into the plan.
bool IsPrivateQueue(mqd_t queue)
{
    struct stat status = {};
    return fstat(queue, &status) == 0 && status.st_uid == geteuid() &&
           (status.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

} // namespace

bool ReadQueueBody(std::string_view bytes, std::string& text)
{
    text = trv::ToValidUtf8(bytes.substr(0, bytes.find('\0')));
    return trv::Length(text) <= CMSMQEventCmdTarget::kMaxBodyCharacters;
}

// What the listening thread and the calls it posts share; the calls may outlive the listener.
struct CMSMQEventCmdTarget::Shared
{
    Receiver receiver;
    // Written once to wake the listening thread when it stops.
    int wake = -1;
    std::mutex lock;
    std::condition_variable changed;
    bool stopping = false;
    // A request was posted and its receiver has not finished yet.
    bool handing = false;

    bool Stopping()
    {
        const std::lock_guard<std::mutex> guard(lock);
        return stopping;
    }

    ~Shared()
    {
        if (wake != -1)
            ::close(wake);
    }

    // Waits until a message may be there; false once the listening stops.
    bool WaitForMessage(mqd_t queue) const
    {
        pollfd watched[] = {{queue, POLLIN, 0}, {wake, POLLIN, 0}};
        while (::poll(watched, 2, -1) < 0) {
            if (errno != EINTR)
                return false;
        }
        return (watched[1].revents & POLLIN) == 0;
    }

    // Waits up to `milliseconds` or until the listening stops.
    void Pause(int milliseconds)
    {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait_for(guard, std::chrono::milliseconds(milliseconds),
                         [this] { return stopping; });
    }

    // On the main thread: the receiver runs unless the listening has stopped meanwhile.
    void Deliver(const std::string& body)
    {
        if (Stopping())
            return;
        try {
            receiver(body);
        } catch (const std::exception& error) {
            TRV_TRACE(1, "CMSMQEventCmdTarget::OnMessageArrived", "Error al atender el mensaje: %s",
                      error.what());
        } catch (...) {
            TRV_TRACE(1, "CMSMQEventCmdTarget::OnMessageArrived", "Error al atender el mensaje");
        }
        {
            const std::lock_guard<std::mutex> guard(lock);
            handing = false;
        }
        changed.notify_all();
    }

    // Posts the body to the main thread and waits for its receiver; false when the listening
    // stopped first (the request is then dropped).
    static bool HandOver(const std::shared_ptr<Shared>& shared, std::string body)
    {
        {
            const std::lock_guard<std::mutex> guard(shared->lock);
            shared->handing = true;
        }
        trv::GetDispatcher().Post([shared, body = std::move(body)] { shared->Deliver(body); });
        std::unique_lock<std::mutex> guard(shared->lock);
        shared->changed.wait(guard, [&] { return !shared->handing || shared->stopping; });
        return !shared->handing;
    }

    // The listening thread: takes one message at a time until stopped; owns `queue`.
    static void Listen(const std::shared_ptr<Shared>& shared, mqd_t queue, long messageBytes,
                       const std::string& path)
    {
        constexpr int kPauseAfterErrorMilliseconds = 100;
        std::string buffer(static_cast<std::size_t>(messageBytes), '\0');
        while (!shared->Stopping() && shared->WaitForMessage(queue)) {
            const ssize_t size = mq_receive(queue, buffer.data(), buffer.size(), nullptr);
            if (size < 0) {
                if (errno == EAGAIN || errno == EINTR)
                    continue;
                TRV_TRACE(1, "CMSMQEventCmdTarget::OnMessageArrived",
                          "No se puede recibir de la cola %s: %s", path.c_str(),
                          std::strerror(errno));
                shared->Pause(kPauseAfterErrorMilliseconds);
                continue;
            }
            std::string body;
            if (!ReadQueueBody(std::string_view(buffer.data(), static_cast<std::size_t>(size)),
                               body)) {
                TRV_TRACE(1, "CMSMQEventCmdTarget::OnMessageArrived",
                          "Mensaje de la cola %s descartado: más de %zu caracteres", path.c_str(),
                          kMaxBodyCharacters);
                continue;
            }
            if (!HandOver(shared, std::move(body))) {
                TRV_TRACE(1, "CMSMQEventCmdTarget::OnMessageArrived",
                          "Mensaje %d abandonado sin respuesta: la escucha de %s se ha detenido",
                          kMessageArrived, path.c_str());
                break;
            }
        }
        mq_close(queue);
    }
};

CMSMQEventCmdTarget::CMSMQEventCmdTarget(Receiver receiver) : m_receiver(std::move(receiver)) {}

CMSMQEventCmdTarget::~CMSMQEventCmdTarget()
{
    StopListening();
}

bool CMSMQEventCmdTarget::StartListening(const std::string& path)
{
    StopListening();
    m_heldElsewhere = false;
    const mqd_t queue = mq_open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (queue == static_cast<mqd_t>(-1)) {
        TRV_TRACE(1, "CMSMQEventCmdTarget::StartListening", "No se puede abrir la cola %s: %s",
                  path.c_str(), std::strerror(errno));
        return false;
    }
    mq_attr attributes{};
    // The lock goes with the queue's descriptor: a planner that ends, however, lets it go.
    m_heldElsewhere = IsPrivateQueue(queue) && ::flock(queue, LOCK_EX | LOCK_NB) != 0;
    const int wake = ::eventfd(0, EFD_CLOEXEC);
    const char* refusal = !IsPrivateQueue(queue) ? "no es privada de este usuario"
                          : m_heldElsewhere      ? "ya la atiende otro planificador de este usuario"
                          : mq_getattr(queue, &attributes) != 0 || wake == -1 ? std::strerror(errno)
                                                                              : nullptr;
    if (refusal != nullptr) {
        TRV_TRACE(1, "CMSMQEventCmdTarget::StartListening", "No se escucha la cola %s: %s",
                  path.c_str(), refusal);
        mq_close(queue);
        if (wake != -1)
            ::close(wake);
        return false;
    }
    m_shared = std::make_shared<Shared>();
    m_shared->receiver = m_receiver;
    m_shared->wake = wake;
    m_thread = std::thread(&Shared::Listen, m_shared, queue, attributes.mq_msgsize, path);
    return true;
}

void CMSMQEventCmdTarget::StopListening()
{
    if (!m_thread.joinable())
        return;
    {
        const std::lock_guard<std::mutex> guard(m_shared->lock);
        m_shared->stopping = true;
    }
    m_shared->changed.notify_all();
    const std::uint64_t one = 1;
    if (::write(m_shared->wake, &one, sizeof one) != sizeof one)
        TRV_TRACE(1, "CMSMQEventCmdTarget::StopListening", "No se puede despertar la escucha: %s",
                  std::strerror(errno));
    m_thread.join();
    m_shared.reset();
}
