#pragma once

// A raw TCP client of the web service: sends bytes as they are and reads until the server
// closes, so a test sees the HTTP answer byte for byte.

#include "platform/Dispatcher.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <future>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace trv::test {

class RawSoapClient
{
  public:
    // Connects to `address`:`port`; Connected() says whether it did.
    RawSoapClient(int port, const char* address = "127.0.0.1")
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in peer{};
        peer.sin_family = AF_INET;
        peer.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, address, &peer.sin_addr);
        m_connected = ::connect(m_socket, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0;
    }
    ~RawSoapClient() { ::close(m_socket); }
    RawSoapClient(const RawSoapClient&) = delete;
    RawSoapClient& operator=(const RawSoapClient&) = delete;

    bool Connected() const { return m_connected; }

    // False when the server closed before taking every byte (it may refuse early).
    bool Send(const std::string& bytes)
    {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n =
                ::send(m_socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    // Says the request is complete: the server reads its end instead of waiting for more.
    void EndSending() { ::shutdown(m_socket, SHUT_WR); }

    // Everything until the server closes; `closed` false when `seconds` passed first.
    std::string ReadUntilClosed(int seconds, bool* closed = nullptr)
    {
        std::string received;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        bool ended = false;
        while (!ended && std::chrono::steady_clock::now() < until) {
            pollfd watched{m_socket, POLLIN, 0};
            if (::poll(&watched, 1, 100) <= 0)
                continue;
            char buffer[65536];
            const ssize_t n = ::recv(m_socket, buffer, sizeof buffer, 0);
            if (n <= 0)
                ended = true;
            else
                received.append(buffer, static_cast<std::size_t>(n));
        }
        if (closed != nullptr)
            *closed = ended;
        return received;
    }

  private:
    int m_socket = -1;
    bool m_connected = false;
};

// A POST of `envelope` with `contentType`, as a SOAP client sends it.
inline std::string SoapPost(const std::string& envelope,
                            const std::string& contentType = "text/xml; charset=utf-8",
                            const std::string& extraHeaders = "")
{
    return "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: " + contentType +
           "\r\nContent-Length: " + std::to_string(envelope.size()) + "\r\n" + extraHeaders +
           "\r\n" + envelope;
}

// One request on a connection of its own; the whole answer.
inline std::string RawExchange(int port, const std::string& request, int seconds = 10)
{
    RawSoapClient client(port);
    if (!client.Connected())
        return "";
    client.Send(request);
    return client.ReadUntilClosed(seconds);
}

inline const char* kSoap11Envelope = "http://schemas.xmlsoap.org/soap/envelope/";
inline const char* kSoap12Envelope = "http://www.w3.org/2003/05/soap-envelope";

// An envelope of `version` (1 or 2) around `body`, with `header` as the header's content when
// given.
inline std::string Envelope(const std::string& body, int version = 1, const char* header = nullptr)
{
    std::string text = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                   "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"") +
                       (version == 2 ? kSoap12Envelope : kSoap11Envelope) +
                       "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
                       " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
                       " xmlns:ns1=\"http://trevantor.invalid/ns1.xsd\">";
    if (header != nullptr)
        text += std::string("<SOAP-ENV:Header>") + header + "</SOAP-ENV:Header>";
    return text + "<SOAP-ENV:Body>" + body + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

inline bool IsFault(const std::string& answer)
{
    return answer.find("<SOAP-ENV:Fault>") != std::string::npos;
}

// Whether `answer` is a fault or nothing (a close).
inline bool IsFaultOrClose(const std::string& answer)
{
    return answer.empty() || IsFault(answer);
}

inline std::string CheckAliveRequest()
{
    return SoapPost(Envelope("<WSTrevantorCheckAlive/>"));
}

// Whether the service on `port` answers the health check with `expected` in its answer.
inline bool AnswersCheckAlive(int port,
                              const std::string& expected = "<WSTrevantorCheckAliveResponse")
{
    return RawExchange(port, CheckAliveRequest()).find(expected) != std::string::npos;
}

// The same from the program's own main thread, which serves the operations' work meanwhile.
inline bool AnswersCheckAliveWhileServing(int port)
{
    auto answer = std::async(std::launch::async, [port] { return AnswersCheckAlive(port); });
    while (answer.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        trv::GetDispatcher().Pump();
    return answer.get();
}

} // namespace trv::test
