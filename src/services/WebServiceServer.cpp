#include "services/WebServiceServer.h"

#include "KLV/ThreadPriority.h"
#include "KLV/Trace.h"
#include "services/WebServiceOperations.h"
#include "services/WebServiceRequestGuard.h"
#include "soapH.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <climits>
#include <cstdio>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <tuple>
#include <unistd.h>

// The runtime's namespace table: responses declare all five; requests may use any version of
// the W3C envelope, encoding and schema namespaces.
SOAP_NMAC struct Namespace namespaces[] = {
    {"SOAP-ENV", "http://schemas.xmlsoap.org/soap/envelope/", "http://www.w3.org/*/soap-envelope",
     nullptr},
    {"SOAP-ENC", "http://schemas.xmlsoap.org/soap/encoding/", "http://www.w3.org/*/soap-encoding",
     nullptr},
    {"xsi", "http://www.w3.org/2001/XMLSchema-instance", "http://www.w3.org/*/XMLSchema-instance",
     nullptr},
    {"xsd", "http://www.w3.org/2001/XMLSchema", "http://www.w3.org/*/XMLSchema", nullptr},
    {"ns1", "http://trevantor.invalid/ns1.xsd", nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr}};

// What a server context carries besides the runtime's state.
struct WebServiceContextData
{
    WebServiceOperations* operations;
    CWebServiceRequestGuard guard;
    std::size_t (*receive)(soap*, char*, std::size_t);
    std::chrono::seconds deadlineLength;
    std::chrono::steady_clock::time_point deadline;
};

namespace {

// The accept wait, short so that a stop takes effect within a second.
constexpr int kAcceptStepMicroseconds = 250000;
constexpr auto kAcceptRetryPause = std::chrono::seconds(1);

std::string FaultText(soap* context)
{
    char text[1024] = {};
    soap_sprint_fault(context, text, sizeof text);
    return text;
}

WebServiceContextData& DataOf(soap* context)
{
    return *static_cast<WebServiceContextData*>(context->user);
}

void RefuseLateRequest(WebServiceContextData& data)
{
    data.guard.Refuse("The request was not complete within " +
                      std::to_string(data.deadlineLength.count()) + " s");
}

// The runtime's receive, watched by the request's guard, each read waiting only for what is
// left of the request's time.
std::size_t GuardedReceive(soap* context, char* buffer, std::size_t length)
{
    using std::chrono::microseconds;
    WebServiceContextData& data = DataOf(context);
    if (data.guard.Refused())
        return 0;
    const auto left =
        std::chrono::duration_cast<microseconds>(data.deadline - std::chrono::steady_clock::now());
    if (left <= microseconds::zero()) {
        RefuseLateRequest(data);
        return 0;
    }
    // Negative: microseconds.
    context->recv_timeout = -static_cast<int>(std::min<microseconds::rep>(left.count(), INT_MAX));
    const std::size_t received = data.receive(context, buffer, length);
    if (received == 0) {
        if (std::chrono::steady_clock::now() >= data.deadline)
            RefuseLateRequest(data);
        return 0;
    }
    return data.guard.Take(buffer, received) ? received : 0;
}

// Reads what the client still sends of a refused request, for a second at most, so that closing
// does not reset the connection before the client has read the fault.
void DrainRefusedRequest(soap* context)
{
    constexpr std::size_t kMaxDrainedBytes = 64 * 1024 * 1024;
    ::shutdown(context->socket, SHUT_WR);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    std::size_t drained = 0;
    char buffer[65536];
    while (drained < kMaxDrainedBytes && std::chrono::steady_clock::now() < until) {
        pollfd watched{context->socket, POLLIN, 0};
        if (::poll(&watched, 1, 100) <= 0)
            continue;
        const ssize_t received = ::recv(context->socket, buffer, sizeof buffer, 0);
        if (received <= 0)
            return;
        drained += static_cast<std::size_t>(received);
    }
}

// A request the runtime saw end too early: refused by the guard, or its message (or the client)
// ended before its envelope did. The runtime sends no fault for that; we do, unless the client
// sent nothing at all.
int AnswerCutRequest(soap* context)
{
    WebServiceContextData& data = DataOf(context);
    if (data.guard.Refused()) {
        soap_sender_fault(context, data.guard.Reason().c_str(), nullptr);
        const int error = soap_send_fault(context);
        if (soap_valid_socket(context->socket))
            DrainRefusedRequest(context);
        return error;
    }
    if (data.guard.Bytes() == 0)
        return SOAP_EOF;
    soap_sender_fault(context, "The request ended before its envelope", nullptr);
    return soap_send_fault(context);
}

// The runtime closes a connection when it fails; the accept loop closes it instead, once a fault
// has been sent.
int KeepConnectionOpen(soap*)
{
    return SOAP_OK;
}

} // namespace

WebServiceOperations& WebServiceOperationsOf(soap* context)
{
    return *DataOf(context).operations;
}

soap* NewWebServiceContext(WebServiceOperations& operations, const WebServiceSettings& settings)
{
    // UTF-8 strings pass through unchanged; answers are indented. No keep-alive: one request
    // per connection.
    const soap_mode mode = SOAP_C_UTFSTRING | SOAP_XML_INDENT;
    soap* context = soap_new2(mode, mode);
    soap_set_namespaces(context, namespaces);
    context->user = new WebServiceContextData{
        &operations,
        CWebServiceRequestGuard(settings.maxRequestBytes, settings.maxNestingLevels),
        context->frecv,
        std::chrono::seconds(std::max(1, settings.requestDeadlineSeconds)),
        {}};
    context->frecv = GuardedReceive;
    context->fclose = KeepConnectionOpen;
    context->bind_flags = SO_REUSEADDR;
    context->send_timeout = settings.sendTimeoutSeconds;
    context->accept_timeout = -kAcceptStepMicroseconds;
    context->recv_maxlength = settings.maxRequestBytes;
    context->maxlevel = settings.maxNestingLevels;
    context->maxlength = settings.maxStringBytes;
    return context;
}

void FreeWebServiceContext(soap* context)
{
    soap_destroy(context);
    soap_end(context);
    delete &DataOf(context);
    soap_free(context);
}

int DispatchWebServiceRequest(soap* context)
{
    return soap_serve_request(context);
}

int ServeWebServiceConnection(soap* context)
{
    WebServiceContextData& data = DataOf(context);
    data.guard.Reset();
    data.deadline = std::chrono::steady_clock::now() + data.deadlineLength;
    // The runtime answers its own read errors with a fault, but for a message cut short.
    const bool begun = soap_begin_serve(context) == SOAP_OK;
    if (begun)
        DispatchWebServiceRequest(context);
    if (context->error == SOAP_OK || context->error >= SOAP_STOP)
        return SOAP_OK;
    if (context->error == SOAP_EOF)
        return AnswerCutRequest(context);
    return begun ? soap_send_fault(context) : context->error;
}

CWebServiceServer::CWebServiceServer(WebServiceOperations& operations, WebServiceSettings settings)
    : m_operations(operations), m_settings(std::move(settings))
{
}

CWebServiceServer::~CWebServiceServer()
{
    Stop();
}

bool CWebServiceServer::Start()
{
    if (m_thread.joinable())
        return m_running.load();
    m_stop = false;
    m_bindReported = false;
    m_running = true;
    m_thread = std::thread(ThreadTratamientoWS, this);
    std::unique_lock lock(m_mutex);
    m_bindDone.wait(lock, [this] { return m_bindReported; });
    return m_port.load() != 0;
}

void CWebServiceServer::Stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

void CWebServiceServer::StopWorkers()
{
    {
        std::lock_guard lock(m_mutex);
        // A worker waiting for a slow client's bytes reads their end at once.
        for (const int socket : m_serving)
            ::shutdown(socket, SHUT_RDWR);
        for (const auto& waiting : m_waiting)
            ::close(waiting.first);
        m_waiting.clear();
    }
    m_connectionWaiting.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
    m_workers.clear();
}

void CWebServiceServer::HandOver(int socket, unsigned long ip)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_waiting.size() < static_cast<std::size_t>(std::max(1, m_settings.backlog))) {
            m_waiting.emplace_back(socket, ip);
            m_connectionWaiting.notify_one();
            return;
        }
    }
    TRV_TRACE(1, "ThreadTratamientoWS", "Conexión %d cerrada: demasiadas en espera", socket);
    ::close(socket);
}

bool CWebServiceServer::NextConnection(int& socket, unsigned long& ip)
{
    std::unique_lock lock(m_mutex);
    m_connectionWaiting.wait(lock, [this] { return m_stop.load() || !m_waiting.empty(); });
    if (m_stop.load())
        return false;
    std::tie(socket, ip) = m_waiting.front();
    m_waiting.pop_front();
    m_serving.insert(socket);
    return true;
}

void CWebServiceServer::Served(int socket)
{
    std::lock_guard lock(m_mutex);
    m_serving.erase(socket);
}

// A worker: serves one connection after the other with a context of its own.
void CWebServiceServer::ServeConnections()
{
    SetWorkerThreadPriority(-2);
    soap* context = NewWebServiceContext(m_operations, m_settings);
    int socket = SOAP_INVALID_SOCKET;
    unsigned long ip = 0;
    while (NextConnection(socket, ip)) {
        context->socket = socket;
        context->ip = ip;
        ServeWebServiceConnection(context);
        soap_destroy(context);
        soap_end(context);
        // Out of the serving set first: a stop must not cut a descriptor reused meanwhile.
        Served(socket);
        soap_force_closesock(context);
    }
    FreeWebServiceContext(context);
}

void CWebServiceServer::ReportBound(int port)
{
    m_port = port;
    std::lock_guard lock(m_mutex);
    m_bindReported = true;
    m_bindDone.notify_all();
}

bool CWebServiceServer::Bind(soap* context)
{
    const char* host = m_settings.address.c_str();
    const bool portValid = m_settings.port >= 0 && m_settings.port <= 65535;
    if (!portValid ||
        !soap_valid_socket(soap_bind(context, host, m_settings.port, m_settings.backlog))) {
        const std::string fault = portValid ? FaultText(context) : "no such port";
        TRV_TRACE(1, "ThreadTratamientoWS", "No se puede escuchar en %s:%d: %s", host,
                  m_settings.port, fault.c_str());
        std::fprintf(stderr, "Web service: cannot listen on %s:%d: %s\n", host, m_settings.port,
                     fault.c_str());
        return false;
    }
    const int noDelay = 1;
    setsockopt(context->master, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    getsockname(context->master, reinterpret_cast<sockaddr*>(&bound), &length);
    const auto* address = reinterpret_cast<const sockaddr_in*>(&bound);
    ReportBound(ntohs(address->sin_port));
    return true;
}

// Waits a second after an accept error, in steps; false when stopped meanwhile.
bool CWebServiceServer::PauseAfterAcceptError()
{
    const auto until = std::chrono::steady_clock::now() + kAcceptRetryPause;
    while (std::chrono::steady_clock::now() < until) {
        if (m_stop.load())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

void CWebServiceServer::AcceptLoop(soap* context)
{
    while (!m_stop.load()) {
        const SOAP_SOCKET accepted = soap_accept(context);
        if (!soap_valid_socket(accepted)) {
            // A quiet wait only loops; a real error is traced and retried.
            if (context->errnum == 0)
                continue;
            TRV_TRACE(1, "ThreadTratamientoWS", "Error al aceptar una conexión: %s",
                      FaultText(context).c_str());
            if (!PauseAfterAcceptError())
                return;
            continue;
        }
        const unsigned long ip = context->ip;
        WriteTrace(__FILE_NAME__, __LINE__, "ThreadTratamientoWS", 2, false,
                   "Thread accepts socket %d connection from IP %lu.%lu.%lu.%lu\n",
                   static_cast<int>(accepted), (ip >> 24) & 0xFF, (ip >> 16) & 0xFF,
                   (ip >> 8) & 0xFF, ip & 0xFF);
        HandOver(accepted, ip);
        // The worker closes it.
        context->socket = SOAP_INVALID_SOCKET;
    }
}

int ThreadTratamientoWS(CWebServiceServer* server)
{
    SetWorkerThreadPriority(-2);
    soap* context = NewWebServiceContext(server->m_operations, server->m_settings);
    if (server->Bind(context)) {
        for (int worker = 0; worker < std::max(1, server->m_settings.workers); ++worker)
            server->m_workers.emplace_back(&CWebServiceServer::ServeConnections, server);
        server->AcceptLoop(context);
        server->StopWorkers();
    } else {
        server->m_running = false;
        server->ReportBound(0);
    }
    FreeWebServiceContext(context);
    server->m_running = false;
    return 1;
}
