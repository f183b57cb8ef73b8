#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

class WebServiceOperations;
struct soap;

// How the service listens and what it takes from a client.
struct WebServiceSettings
{
    // Loopback unless the configuration opens it: the service has no authentication. "0.0.0.0"
    // listens on every interface.
    std::string address = "127.0.0.1";
    int port = 800; // 0 takes a free port (tests); Port() says which
    int backlog = 100;
    // Connections served at the same time; the others wait for a free worker.
    int workers = 4;
    // A request must arrive whole within this time from when a worker takes it, however
    // slowly its bytes come; then it is closed with a fault.
    int requestDeadlineSeconds = 10;
    int sendTimeoutSeconds = 30;
    std::size_t maxRequestBytes = 64 * 1024;
    unsigned maxNestingLevels = 32;
    long maxStringBytes = 64 * 1024;
};

// The web-service thread binds and accepts; a small pool of workers serves the accepted
// connections, one request each, so a slow client holds only its own worker, and only until
// its request's deadline. A failed bind ends it (traced, and on stderr); accept errors are
// traced and retried.
class CWebServiceServer
{
  public:
    CWebServiceServer(WebServiceOperations& operations, WebServiceSettings settings);
    ~CWebServiceServer();
    CWebServiceServer(const CWebServiceServer&) = delete;
    CWebServiceServer& operator=(const CWebServiceServer&) = delete;

    // Starts the thread and waits for its bind: true when it listens.
    bool Start();
    // Ends the threads and joins them: connections being served are cut, waiting ones closed.
    void Stop();
    bool IsRunning() const { return m_running.load(); }
    // The port bound; 0 before the bind or when it failed.
    int Port() const { return m_port.load(); }

  private:
    friend int ThreadTratamientoWS(CWebServiceServer* server);
    bool Bind(soap* context);
    void ReportBound(int port);
    void AcceptLoop(soap* context);
    bool PauseAfterAcceptError();
    void HandOver(int socket, unsigned long ip);
    // The next accepted connection for a worker; false once stopping.
    bool NextConnection(int& socket, unsigned long& ip);
    void Served(int socket);
    void ServeConnections();
    void StopWorkers();

    WebServiceOperations& m_operations;
    WebServiceSettings m_settings;
    std::thread m_thread;
    std::vector<std::thread> m_workers;
    // Accepted and waiting for a worker, and being served: under m_mutex.
    std::deque<std::pair<int, unsigned long>> m_waiting;
    std::set<int> m_serving;
    std::condition_variable m_connectionWaiting;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_running{false};
    std::atomic<int> m_port{0};
    std::mutex m_mutex;
    std::condition_variable m_bindDone;
    bool m_bindReported = false;
};

// The thread procedure: the accept loop of `server`. Returns 1.
int ThreadTratamientoWS(CWebServiceServer* server);

// Serves the request of one accepted connection within the request deadline: 0, or the
// runtime's error code after a fault was sent (when it still could be).
int ServeWebServiceConnection(soap* context);

// Calls the operation named by the first element of the body; the runtime's no-method error
// when no operation bears that name.
int DispatchWebServiceRequest(soap* context);

// The operations a server context answers with.
WebServiceOperations& WebServiceOperationsOf(soap* context);

// Makes a server context with the service's modes, namespaces and limits, its operations
// `operations`: for the thread and for feeding requests from memory (fuzzing). Free it with
// FreeWebServiceContext.
soap* NewWebServiceContext(WebServiceOperations& operations, const WebServiceSettings& settings);
void FreeWebServiceContext(soap* context);
