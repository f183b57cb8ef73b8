/*
 * Answers each complete HTTP request on a loopback port with the same image, whatever path was
 * asked for. The constructor opens the listener and starts an accepting thread, which gives each
 * connection a thread of its own. That thread reads the headers, counts the request, waits while
 * answers are withheld, then sends and closes. The test thread steers this through a flag guarded
 * by a mutex and reads an atomic counter. Stop ends the threads in a fixed order, and the
 * destructor calls it.
 */
#pragma once

// A tile server on loopback, started by the test: every GET answers one PNG. It counts the
// requests it receives and can withhold its answers until released.

#include <arpa/inet.h>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

class LoopbackTileServer
{
  public:
    explicit LoopbackTileServer(std::string png) : m_png(std::move(png))
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        const int yes = 1;
        ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port, which getsockname reads back below.
        address.sin_port = 0;
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 64);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        // Started last, when the listener and port are already set.
        m_acceptor = std::thread([this] { Accept(); });
    }
    ~LoopbackTileServer() { Stop(); }
    LoopbackTileServer(const LoopbackTileServer&) = delete;
    LoopbackTileServer& operator=(const LoopbackTileServer&) = delete;

    std::string Template() const
    {
        // The braces stay in the address for the client to fill in.
        return "http://127.0.0.1:" + std::to_string(m_port) + "/{z}/{x}/{y}.png";
    }
    int Requests() const { return m_requests.load(); }

    void Withhold()
    {
        std::lock_guard lock(m_mutex);
        m_withheld = true;
    }
    void Release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_withheld = false;
        }
        // Several connections may be waiting, so all are woken.
        m_released.notify_all();
    }

    void Stop()
    {
        // Makes the destructor harmless after an explicit Stop.
        if (m_stopped.exchange(true))
            return;
        // Answers still withheld would otherwise keep their threads waiting and the joins below
        // would not return.
        Release();
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        // The acceptor is joined before the list is walked, since it is the thread that appends to
        // it; this is why `m_connections` needs no lock.
        m_acceptor.join();
        for (std::thread& connection : m_connections)
            connection.join();
    }

  private:
    void Accept()
    {
        for (;;) {
            const int client = ::accept(m_listener, nullptr, nullptr);
            if (client < 0)
                return;
            m_connections.emplace_back([this, client] { Answer(client); });
        }
    }

    void Answer(int client)
    {
        std::string request;
        char buffer[4096];
        // Searches all the text so far, so an end of headers split between two reads is still
        // found.
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
            if (got <= 0) {
                ::close(client);
                return;
            }
            request.append(buffer, static_cast<std::size_t>(got));
        }
        // Counted before the wait, so a test can see a request arrive while its answer is
        // withheld.
        ++m_requests;
        {
            std::unique_lock lock(m_mutex);
            m_released.wait(lock, [this] { return !m_withheld; });
        }
        const std::string answer =
            "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " +
            std::to_string(m_png.size()) + "\r\nConnection: close\r\n\r\n" + m_png;
        std::size_t sent = 0;
        while (sent < answer.size()) {
            // A send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a client
            // that has hung up into an error return instead of a SIGPIPE.
            const ssize_t wrote =
                ::send(client, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
            if (wrote <= 0)
                break;
            sent += static_cast<std::size_t>(wrote);
        }
        ::close(client);
    }

    std::string m_png;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<int> m_requests{0};
    std::atomic<bool> m_stopped{false};
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_withheld = false;
    std::thread m_acceptor;
    std::vector<std::thread> m_connections;
};
