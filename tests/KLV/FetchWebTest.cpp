/*
 * Runs CFetch against a small HTTP service inside the test process, covering downloads, token
 * requests, posts of written documents and the command sent after a transfer. A test sets the
 * answers, writes a definitions file holding the service's addresses, lets a CFetch read or write,
 * and then checks which requests arrived and in what order. The service works on its own thread,
 * so answers and kept requests are shared under one lock. It stores a request before it replies,
 * so a request is visible to the test as soon as the client has its answer.
 */
#include "FetchTestProgram.h"
#include "KLV/Base64.h"
#include "TempFolder.h"
#include "platform/UserPrompt.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <fstream>
#include <json/json.h>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using trv::test::ReadFileBytes;

// A web service on loopback that answers each path with a fixed status and body and keeps
// every request it received.
class LoopbackService
{
  public:
    struct Request
    {
        std::string method;
        // As sent, with the query string still attached.
        std::string target;
        std::map<std::string, std::string> headers; // names in lower case
        std::string body;
    };

    LoopbackService()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        // The port stays zero, which lets the system choose a free one; getsockname reads it back
        // below. Tests running side by side therefore do not compete for a port.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_socket, 8);
        socklen_t length = sizeof address;
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        // Started last, since Serve needs the listening socket. A client that connects before the
        // first accept waits in the listen queue.
        m_thread = std::thread([this] { Serve(); });
    }

    // The order matters: set the flag, wait for the thread, and close the socket after that,
    // because Serve polls it until it ends. An idle Serve notices the flag within about 50 ms; a
    // connection in progress is finished first.
    ~LoopbackService()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_socket);
    }

    // The path must begin with a slash, as it is put straight after the port.
    std::string Url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

    // The path is given without a query, because Handle cuts the query off before it looks here. A
    // second call for the same path replaces the first answer.
    void Answer(const std::string& path, int status, const std::string& body)
    {
        std::lock_guard guard(m_lock);
        m_answers[path] = {status, body};
    }

    // Returns a copy, so a test can walk through it while the service thread goes on adding
    // requests.
    std::vector<Request> Requests()
    {
        std::lock_guard guard(m_lock);
        return m_requests;
    }

  private:
    // Handles one connection at a time, so m_requests keeps the order in which the requests were
    // served. The short poll exists so that m_stop is checked even when nobody connects.
    void Serve()
    {
        while (!m_stop) {
            pollfd waiting{m_socket, POLLIN, 0};
            if (::poll(&waiting, 1, 50) <= 0)
                continue;
            const int connection = ::accept(m_socket, nullptr, nullptr);
            if (connection >= 0) {
                Handle(connection);
                ::close(connection);
            }
        }
    }

    // Appends one block of up to 4096 bytes. False means two silent seconds, a closed connection
    // or an error, without telling them apart; the time limit keeps a silent client from holding
    // the thread, and with it the destructor, forever.
    static bool ReadMore(int connection, std::string& data)
    {
        pollfd waiting{connection, POLLIN, 0};
        if (::poll(&waiting, 1, 2000) <= 0)
            return false;
        char block[4096];
        const ssize_t read = ::recv(connection, block, sizeof block, 0);
        if (read <= 0)
            return false;
        data.append(block, static_cast<std::size_t>(read));
        return true;
    }

    void Handle(int connection)
    {
        std::string data;
        std::size_t headEnd = std::string::npos;
        // The head may arrive in pieces, so the whole text is searched again after each block,
        // which also finds an end mark split between two blocks. If the client stops before that,
        // nothing is stored and no answer is sent.
        while ((headEnd = data.find("\r\n\r\n")) == std::string::npos)
            if (!ReadMore(connection, data))
                return;
        Request request;
        std::istringstream head(data.substr(0, headEnd));
        std::string line;
        std::getline(head, line);
        // Extraction stops at white space, so "GET /orders HTTP/1.1" gives the method and the
        // target, and the version is ignored.
        std::istringstream(line) >> request.method >> request.target;
        while (std::getline(head, line)) {
            const std::size_t colon = line.find(':');
            if (colon == std::string::npos)
                continue;
            std::string name = line.substr(0, colon);
            // HTTP header names do not depend on case, so lower case gives the tests one spelling
            // to look up. The cast is needed because tolower is undefined for negative char
            // values.
            for (char& character : name)
                character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
            std::string value = line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(' '));
            // getline leaves the carriage return on each line except the last, whose line end was
            // cut off together with the blank line; hence the test before removing it.
            if (!value.empty() && value.back() == '\r')
                value.pop_back();
            request.headers[name] = value;
        }
        // Without a content-length header the body is not waited for.
        const std::size_t length = request.headers.count("content-length")
                                       ? std::stoul(request.headers["content-length"])
                                       : 0;
        // The block that completed the head may already hold the start of the body; the 4 skips
        // the blank line's "\r\n\r\n".
        request.body = data.substr(headEnd + 4);
        // Ends at the announced length or when nothing more comes; a body cut short is still
        // stored and answered.
        while (request.body.size() < length && ReadMore(connection, request.body)) {
        }
        // The answer for a path that no test has set, such as /missing.
        std::pair<int, std::string> answer{404, "{}"};
        {
            std::lock_guard guard(m_lock);
            // "/data?CODE..." is looked up as "/data". Without a question mark find returns npos
            // and substr keeps the whole target.
            const std::string path = request.target.substr(0, request.target.find('?'));
            if (m_answers.count(path))
                answer = m_answers[path];
            // Stored before the reply is sent; the other way round, a test could ask for the
            // requests before the last one was in the list.
            m_requests.push_back(request);
        }
        // The exact length and the closed connection tell the client where the body ends. The
        // reason phrase is the same for every status, so a client has to go by the number.
        const std::string response = "HTTP/1.1 " + std::to_string(answer.first) +
                                     " Answer\r\nContent-Type: application/json; charset=utf-8\r\n"
                                     "Content-Length: " +
                                     std::to_string(answer.second.size()) +
                                     "\r\nConnection: close\r\n\r\n" + answer.second;
        ::send(connection, response.data(), response.size(), MSG_NOSIGNAL);
    }

    int m_socket = -1;
    int m_port = 0;
    // Written by the destructor's thread and read by the service thread, hence atomic.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    // Guards m_answers and m_requests, which both threads use. The socket and the port need no
    // lock, being set before the thread starts.
    std::mutex m_lock;
    std::map<std::string, std::pair<int, std::string>> m_answers;
    std::vector<Request> m_requests;
};

// The member names are in lower case; definitions map them with lines such as CODE=code.
constexpr const char* kRecords = R"([{"code":"A1","weight":"10"},{"code":"B2","weight":"20"}])";

} // namespace

// Adds a service of its own to each test's program folder. As a member it outlives the CFetch
// objects local to a test body, so a request sent while one of them is being destroyed still finds
// it.
class FetchWebTest : public FetchTestProgram
{
  protected:
    // A definitions file whose web addresses point at the loopback service.
    std::string Definitions(const std::string& sections)
    {
        // A fixed name, so a second call in one test would overwrite the first file; tests put all
        // their sections into one call.
        const std::string path = Path("Web.ini");
        // Downloads go to the test's own folder, not the process's temporary one.
        std::string text = sections;
        const std::string type = "TYPE=JSON\n";
        const std::string withFolder = type + "CARPETA_TEMPORAL=" + Path("") + "/\n";
        // The replacement itself begins with TYPE=JSON, so the search goes on behind the whole
        // inserted text; resuming at the same position would find it again without end.
        for (std::size_t at = text.find(type); at != std::string::npos;
             at = text.find(type, at + withFolder.size()))
            text.replace(at, type.size(), withFolder);
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before the path is handed to Init.
        std::ofstream(path) << "[BOOL]\nDEFAULT=1,0\n\n[TIME]\nDEFAULT=hh:mm\n\n[DATE]\n"
                               "DEFAULT=DD/MM/YYYY\n\n[DEFAULT]\nDECIMAL_SEP=.\n\n"
                            << text;
        return path;
    }

    std::vector<std::string> ReadCodes(CFetch& fetch)
    {
        std::vector<std::string> codes;
        // The loop ends on IsEOF alone. A MoveNext that fails adds no code and does not end the
        // reading by itself.
        while (!fetch.IsEOF())
            if (fetch.MoveNext())
                codes.push_back(fetch.GetFieldString("CODE"));
        return codes;
    }

    // Looks anywhere in a message, where Traced looks at its start. The checks for passwords need
    // this, as one could turn up in the middle of a line.
    bool TraceHolds(const std::string& part) const
    {
        for (const std::string& message : TraceMessages())
            if (message.find(part) != std::string::npos)
                return true;
        return false;
    }

    LoopbackService service;
};

TEST_F(FetchWebTest, GetDownloadsWithBasicAuthorisationAndReadsTheRecords)
{
    service.Answer("/orders", 200, kRecords);
    // The section WEB_FORMAT holds the settings of the definition WEB, and the section WEB its
    // fields.
    const std::string file =
        Definitions("[WEB_FORMAT]\nTYPE=JSON\nURL_GET=" + service.Url("/orders") +
                    "\nAUTH_USER=planner\nAUTH_PASS=s3cret\n\n[WEB]\nCODE=code\n");
    CFetch fetch;
    ASSERT_TRUE(fetch.Init("WEB", "", "", FETCH_MODE_READ, "", "", "", 1, nullptr, "", file));
    EXPECT_EQ(ReadCodes(fetch), (std::vector<std::string>{"A1", "B2"}));
    const auto requests = service.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].headers.at("authorization"), "Basic " + Base64Encode("planner:s3cret"));
    EXPECT_EQ(requests[0].headers.at("content-type"), "application/json");
    // Credentials never reach the trace.
    EXPECT_FALSE(TraceHolds("s3cret"));
    // The encoded form is checked too, because Base64 can be turned back into the password.
    EXPECT_FALSE(TraceHolds(Base64Encode("planner:s3cret")));
}

TEST_F(FetchWebTest, GetWithoutPasswordGoesWithoutAuthorisationAndAnErrorPageFails)
{
    service.Answer("/orders", 200, kRecords);
    const std::string file = Definitions(
        "[WEB_FORMAT]\nTYPE=JSON\nURL_GET=" + service.Url("/orders") +
        "\nAUTH_USER=planner\n\n[WEB]\nCODE=code\n\n[MISSING_FORMAT]\nTYPE=JSON\nURL_GET=" +
        service.Url("/missing") + "\n\n[MISSING]\nCODE=code\n");
    {
        CFetch fetch;
        ASSERT_TRUE(fetch.Init("WEB", "", "", FETCH_MODE_READ, "", "", "", 1, nullptr, "", file));
        // The download has already happened when Init returns, so the request can be checked
        // without reading a record.
        EXPECT_EQ(service.Requests().at(0).headers.count("authorization"), 0u);
        EXPECT_TRUE(Traced("No Auth Pass"));
    }
    trv::RecordingUserPrompt prompt;
    CFetch fetch;
    // The service answers this path with 404 and "{}", which is valid JSON, so the failure has to
    // come from the status and not from the body.
    EXPECT_FALSE(fetch.Init("MISSING", "", "", FETCH_MODE_READ, "", "", "", 1, nullptr, "", file));
    EXPECT_NE(fetch.m_strLastError.find("HTTP 404"), std::string::npos) << fetch.m_strLastError;
    ASSERT_FALSE(prompt.calls.empty());
    EXPECT_EQ(prompt.calls[0].key, "Error_Abrir_Archivo");
    EXPECT_TRUE(Traced("Error_Abrir_Archivo " + service.Url("/missing")));
}

TEST_F(FetchWebTest, PostSourceObtainsATokenAndSendsTheFilterEncoded)
{
    // The token contains an escaped quote. The header expected below has the plain quote, so the
    // token must be decoded as JSON and not cut out of the raw text.
    service.Answer("/token", 200, R"({"token_type":"bearer","access_token":"T0K\"EN"})");
    service.Answer("/data", 200, kRecords);
    const std::string file = Definitions(
        "[WEB_FORMAT]\nTYPE=JSON\nURL_POST=" + service.Url("/data") +
        "\nPOST_AUTH_URL=" + service.Url("/token") +
        "\nAUTH_USER=planner\nAUTH_PASS=s3cret\nWHERE=CODE=\"B2\"\n\n[WEB]\nCODE=code\n"
        "\n[NOAUTH_FORMAT]\nTYPE=JSON\nURL_POST=" +
        service.Url("/data") + "\nAUTH_USER=planner\nAUTH_PASS=s3cret\n\n[NOAUTH]\nCODE=code\n");
    CFetch fetch;
    ASSERT_TRUE(fetch.Init("WEB", "", "", FETCH_MODE_READ, "", "", "", 1, nullptr, "", file));
    // The service ignores the query and returns both records, so getting B2 alone shows that
    // CFetch also applies the WHERE itself.
    EXPECT_EQ(ReadCodes(fetch), (std::vector<std::string>{"B2"}));
    const auto requests = service.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/token");
    EXPECT_EQ(requests[0].headers.at("authorization"), "Basic " + Base64Encode("planner:s3cret"));
    EXPECT_EQ(requests[1].method, "POST");
    // The condition CODE="B2" follows the question mark percent-encoded: "=" becomes %3D and the
    // quote becomes %22.
    EXPECT_EQ(requests[1].target, "/data?CODE%3D%22B2%22");
    EXPECT_EQ(requests[1].headers.at("authorization"), "Bearer T0K\"EN");

    CFetch noAuth;
    // A source read by POST needs POST_AUTH_URL even when a user and password are given. Init
    // fails before anything is sent, so the count of requests stays at 2.
    EXPECT_FALSE(noAuth.Init("NOAUTH", "", "", FETCH_MODE_READ, "", "", "", 1, nullptr, "", file));
    EXPECT_TRUE(Traced("Error Auth URL"));
    EXPECT_EQ(service.Requests().size(), 2u);
}

TEST_F(FetchWebTest, JsonTargetIsWrittenThenPosted)
{
    service.Answer("/token", 200, R"({"access_token":"abc"})");
    service.Answer("/orders", 200, "{}");
    service.Answer("/broken", 500, "database down");
    const std::string target =
        "TYPE=JSON\nSEPARATOR=,\nHEADERSIZE=1\nBUILD_HEADER=code\nJSONTYPE=OBJECT\n"
        "JSONMAINTITLE=Orders\nAUTH_USER=planner\nAUTH_PASS=s3cret\n";
    const std::string file = Definitions(
        "[BASIC_FORMAT]\n" + target + "FILENAME=basic.json\nURL_POST=" + service.Url("/orders") +
        "\n\n[BASIC]\nCODE=1\n\n[TOKEN_FORMAT]\n" + target + "FILENAME=token.json\nURL_POST=" +
        service.Url("/orders") + "\nPOST_AUTH_URL=" + service.Url("/token") +
        "\n\n[TOKEN]\nCODE=1\n\n[BROKEN_FORMAT]\n" + target +
        "FILENAME=broken.json\nURL_POST=" + service.Url("/broken") + "\n\n[BROKEN]\nCODE=1\n");
    // Writes two records under the given definition and returns the result of Close, since the
    // post takes place there. ClearRecord keeps values of one record from reaching the next.
    const auto post = [&](const std::string& name) {
        CFetch fetch;
        EXPECT_TRUE(fetch.Init(name, "", "", FETCH_MODE_WRITE, "", "", "", 1, nullptr, "", file));
        for (const char* code : {"A1", "B2"}) {
            fetch.SetFieldString("CODE", code);
            EXPECT_TRUE(fetch.WriteRecord());
            fetch.ClearRecord();
        }
        return fetch.Close();
    };

    EXPECT_TRUE(post("BASIC"));
    auto requests = service.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    // Unlike a source read by POST, a target without POST_AUTH_URL is posted with Basic
    // authorisation.
    EXPECT_EQ(requests[0].headers.at("authorization"), "Basic " + Base64Encode("planner:s3cret"));
    EXPECT_EQ(requests[0].headers.at("content-length"), std::to_string(requests[0].body.size()));
    Json::Value posted;
    std::istringstream body(requests[0].body);
    ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), body, &posted, nullptr));
    // JSONMAINTITLE names the array that holds the records, and index 1 is the second one written.
    EXPECT_EQ(posted["Orders"][1]["code"].asString(), "B2");
    EXPECT_NE(ReadFileBytes(Path("basic.json")).find("\"B2\""), std::string::npos);

    EXPECT_TRUE(post("TOKEN"));
    requests = service.Requests();
    // One request from BASIC, then the token and the post of TOKEN; the list is never emptied, so
    // the new ones are at 1 and 2.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].target, "/token");
    EXPECT_EQ(requests[2].headers.at("authorization"), "Bearer abc");

    // A refused post fails the Close and says why; the document stays in its file.
    EXPECT_FALSE(post("BROKEN"));
    EXPECT_NE(ReadFileBytes(Path("broken.json")).find("\"A1\""), std::string::npos);
    EXPECT_TRUE(TraceHolds("500"));
    EXPECT_FALSE(TraceHolds("s3cret"));
}

// The post command tells its peer that records were taken or delivered: a look at the
// definition, an open that read nothing and a read that failed send nothing.
TEST_F(FetchWebTest, PostCommandFollowsOnlyATransferThatSucceeded)
{
    service.Answer("/done", 200, "{}");
    std::ofstream(Path("good.csv")) << "A1;Ann\nB2;Bob\n";
    // The line has a code and an empty name, which makes the read with the last argument of 1
    // below count as failed.
    std::ofstream(Path("bad.csv")) << "C3;\n";
    const std::string file = Definitions(
        "[CODES_FORMAT]\nTYPE=ASCII\nSEPARATOR=;\nPOST_EXECUTE_COMMAND=" + service.Url("/done") +
        "\n\n[CODES]\nCODE=1\nNAME=2\n");
    // Counts over the whole test so far, so each check compares with a running total.
    const auto done = [this] {
        const auto requests = service.Requests();
        return std::count_if(requests.begin(), requests.end(),
                             [](const auto& request) { return request.target == "/done"; });
    };
    // With records false the source is opened and closed without a MoveNext, the case of an open
    // that read nothing.
    const auto read = [&](const std::string& source, bool records) {
        CFetch fetch;
        EXPECT_TRUE(fetch.Init("CODES", "", "", FETCH_MODE_READ, Path(source), "", "", 1, nullptr,
                               "", file));
        while (records && !fetch.IsEOF())
            if (fetch.MoveNext())
                fetch.GetFieldString("NAME", "", 1);
        fetch.Close();
    };

    read("good.csv", true);
    EXPECT_EQ(done(), 1);
    read("good.csv", false);
    read("bad.csv", true);
    CFetch consult;
    EXPECT_TRUE(consult.Init("CODES", "", "", FETCH_MODE_CONSULT, "", "", "", 1, nullptr, "", file,
                             nullptr, 1));
    consult.Close();
    // Still 1 from the first read: the unread open, the failed read and the consult added nothing.
    EXPECT_EQ(done(), 1);

    CFetch written;
    ASSERT_TRUE(written.Init("CODES", "", "", FETCH_MODE_WRITE, Path("out.csv"), "", "", 1, nullptr,
                             "", file));
    written.SetFieldString("CODE", "D4");
    written.SetFieldString("NAME", "Dan");
    EXPECT_TRUE(written.WriteRecord());
    EXPECT_TRUE(written.Close());
    // A successful write sends the command as well, which brings the total from 1 to 2.
    EXPECT_EQ(done(), 2);
}
