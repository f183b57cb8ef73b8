#include "KLV/WinHttpClient.h"

#include "NetPeers.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const auto* const httpPeers = ::testing::AddGlobalTestEnvironment(new NetPeers);

bool HttpContains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// A listening socket no one answers on: tells whether a client tried to connect.
class SilentListener
{
  public:
    SilentListener()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_socket, 4);
        socklen_t length = sizeof address;
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~SilentListener() { ::close(m_socket); }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/x"; }
    bool SomeoneConnected() const
    {
        pollfd waiting{m_socket, POLLIN, 0};
        return ::poll(&waiting, 1, 200) > 0;
    }

  private:
    int m_socket = -1;
    int m_port = 0;
};

TEST(WinHttpClientTest, GetSendsTheHeadersAsGivenAndKeepsTheBody)
{
    const std::string basic = "Authorization: Basic dXNlcjpwYXNz";
    WinHttpClient client(NetPeers::HttpUrl("/echo?from=2024-01-01"), 0);
    client.SetAdditionalRequestHeaders("Content-Type: application/json\r\ncache-control: "
                                       "no-cache\r\nConnection: keep-alive\r\n" +
                                       basic);
    std::string error;

    ASSERT_TRUE(client.SendHttpRequest(error, "get", 0)) << error;

    EXPECT_EQ(client.m_nStatusCode, 200);
    EXPECT_EQ(client.m_strHost, "127.0.0.1");
    const std::string& echo = client.m_strResponseContent;
    EXPECT_TRUE(HttpContains(echo, "\"method\": \"GET\"")) << echo;
    EXPECT_TRUE(HttpContains(echo, "\"path\": \"/echo?from=2024-01-01\"")) << echo;
    EXPECT_TRUE(HttpContains(echo, "\"Authorization\": \"Basic dXNlcjpwYXNz\"")) << echo;
    EXPECT_TRUE(HttpContains(echo, "\"cache-control\": \"no-cache\"")) << echo;
    EXPECT_EQ(client.m_strResponseCharset, "utf-8");
    EXPECT_EQ(client.m_nContentLength, static_cast<int>(client.m_pResponseBytes.size()));

    TemporaryFolder folder;
    ASSERT_TRUE(client.SaveResponseToFile(folder.File("answer.json")));
    EXPECT_EQ(ReadFile(folder.File("answer.json")), client.m_pResponseBytes);
    EXPECT_FALSE(client.SaveResponseToFile(folder.File("no/such/folder/answer.json")));
}

TEST(WinHttpClientTest, BodyIsDecodedByItsCharset)
{
    struct Case
    {
        const char* path;
        const char* charset;
        const char* text;
    };
    const Case cases[] = {
        {"/utf8", "utf-8", "M\xC3\xBCller \xE2\x82\xAC"},
        {"/latin1", "iso-8859-1", "M\xC3\xBCller"},
        {"/gzip", "", "compressed hello"}, // asked compressed, delivered decoded
    };
    for (const Case& c : cases) {
        WinHttpClient client(NetPeers::HttpUrl(c.path));
        client.SetAdditionalRequestHeaders("Accept-Encoding: gzip, deflate");
        std::string error;
        ASSERT_TRUE(client.SendHttpRequest(error, "GET")) << c.path << " " << error;
        EXPECT_EQ(client.m_strResponseCharset, c.charset) << c.path;
        EXPECT_EQ(client.m_strResponseContent, c.text) << c.path;
    }
}

TEST(WinHttpClientTest, CookiesAggregateWithoutRepeatsAndNumericLocationIsKept)
{
    WinHttpClient client(NetPeers::HttpUrl("/cookies"));
    std::string error;

    ASSERT_TRUE(client.SendHttpRequest(error, "GET")) << error;

    EXPECT_EQ(client.m_nStatusCode, 201);
    EXPECT_EQ(client.m_strResponseCookies, "a=1; b=2;");
    EXPECT_EQ(client.m_strLocation, "4711");
}

TEST(WinHttpClientTest, RefusedRequestsSendNothing)
{
    struct Case
    {
        std::string url;
        const char* method;
        std::uint32_t error;
    };
    SilentListener listener;
    const Case cases[] = {
        {listener.Url(), "PUT", 87}, {listener.Url(), "DELETE", 87}, {"", "GET", 3}};
    for (const Case& c : cases) {
        WinHttpClient client(c.url);
        std::string error;
        EXPECT_FALSE(client.SendHttpRequest(error, c.method)) << c.method;
        EXPECT_EQ(client.m_dwLastError, c.error) << c.method;
    }
    EXPECT_FALSE(listener.SomeoneConnected());
}

TEST(WinHttpClientTest, PostedBodyCarriesItsOwnLengthAndLeavesTheLastAnswer)
{
    const std::string document = "{\"Orders\":[{\"code\":\"A7\",\"name\":\"M\xC3\xBCller\"}]}";
    const std::string key = "post-" + std::to_string(::getpid());
    WinHttpClient client(NetPeers::HttpUrl("/store/" + key));
    client.m_strResponseContent = "earlier answer";
    client.m_pRequestData = document;
    // A stale length among the caller's headers must not cut the body.
    client.SetAdditionalRequestHeaders("Content-Length: 0\r\nContent-Type: application/json\r\n"
                                       "Authorization: Bearer tok-123");
    std::string error;

    ASSERT_TRUE(client.SendHttpRequest(error, "POST")) << error;
    EXPECT_EQ(client.m_strResponseHeaders, "S_OK");
    EXPECT_EQ(client.m_strResponseContent, "earlier answer");

    WinHttpClient check(NetPeers::HttpUrl("/stored/" + key));
    ASSERT_TRUE(check.SendHttpRequest(error, "GET")) << error;
    EXPECT_TRUE(HttpContains(check.m_strResponseContent,
                             "\"contentLength\": \"" + std::to_string(document.size()) + "\""))
        << check.m_strResponseContent;
    EXPECT_TRUE(HttpContains(check.m_strResponseContent, "\"authorization\": \"Bearer tok-123\""));
    EXPECT_TRUE(HttpContains(check.m_strResponseContent, "\"method\": \"POST\""));
}

TEST(WinHttpClientTest, ErrorStatusFailsAPostButNotAGet)
{
    struct Case
    {
        const char* method;
        const char* body;
        int status;
        bool success;
    };
    const Case cases[] = {
        {"POST", "{\"a\":1}", 500, false},
        {"POST", "", 401, false},
        {"GET", "", 404, true},
    };
    for (const Case& c : cases) {
        TraceCapture trace;
        WinHttpClient client(NetPeers::HttpUrl("/status/" + std::to_string(c.status)));
        client.m_pRequestData = c.body;
        std::string error;
        EXPECT_EQ(client.SendHttpRequest(error, c.method), c.success) << c.method << c.status;
        EXPECT_EQ(client.m_nStatusCode, c.status);
        if (c.success)
            continue;
        EXPECT_EQ(client.m_dwLastError, static_cast<std::uint32_t>(c.status));
        EXPECT_TRUE(HttpContains(error, std::to_string(c.status))) << error;
        const auto lines = trace.LinesWith("HTTP " + std::to_string(c.status));
        ASSERT_EQ(lines.size(), 1u) << trace.Text();
        EXPECT_TRUE(HttpContains(lines[0], "the peer refused it")) << lines[0];
    }
}

TEST(WinHttpClientTest, SelfSignedCertificateIsRefusedUnlessTrustedOrTheCheckIsOff)
{
    std::string error;
    WinHttpClient verifying(NetPeers::HttpsUrl("/utf8"));
    EXPECT_FALSE(verifying.SendHttpRequest(error, "GET"));
    EXPECT_FALSE(error.empty());

    WinHttpClient withAuthority(NetPeers::HttpsUrl("/utf8"));
    withAuthority.m_strCaFile = NetPeers::Get("HTTPS_CERT");
    ASSERT_TRUE(withAuthority.SendHttpRequest(error, "GET")) << error;
    EXPECT_EQ(withAuthority.m_strResponseContent, "M\xC3\xBCller \xE2\x82\xAC");

    WinHttpClient trusting(NetPeers::HttpsUrl("/utf8"));
    trusting.m_bRequireValidSsl = 0;
    ASSERT_TRUE(trusting.SendHttpRequest(error, "GET")) << error;
    EXPECT_EQ(trusting.m_strResponseContent, "M\xC3\xBCller \xE2\x82\xAC");
}

TEST(WinHttpClientTest, TransportFailuresAreReportedWithoutCredentialsInTheTrace)
{
    const char* urls[] = {"http://[::1", "http://user:s3cret-word@127.0.0.1:1/x?token=s3cret-word"};
    for (const char* url : urls) {
        TraceCapture trace;
        WinHttpClient client(url);
        std::string error;
        EXPECT_FALSE(client.SendHttpRequest(error, "GET")) << url;
        EXPECT_FALSE(error.empty()) << url;
        EXPECT_NE(client.m_dwLastError, 0u) << url;
        const std::string text = trace.Text();
        EXPECT_EQ(trace.LinesWith("WinHttpClient::SendHttpRequest").size(), 1u) << text;
        EXPECT_FALSE(HttpContains(text, "s3cret")) << text;
    }
}

TEST(WinHttpClientTest, PeerThatAcceptsAndNeverAnswersFailsTheRequest)
{
    SilentListener listener; // the kernel completes the connection; nothing is ever sent back
    WinHttpClient client(listener.Url());
    client.m_nStallSeconds = 1;
    std::string error;
    EXPECT_FALSE(client.SendHttpRequest(error, "GET"));
    EXPECT_EQ(client.m_dwLastError, 28u) << error;
}

} // namespace
