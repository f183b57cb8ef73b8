// The web service on the wire: raw envelopes and their answers, bad input, the encoding of
// texts, one request per connection, the trace of every connection, the bind.

#include "KLV/Trace.h"
#include "TempFolder.h"
#include "WebServiceBadInput.h"
#include "WebServiceFake.h"
#include "WebServicePeer.h"
#include "services/WebServiceServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <curl/curl.h>
#include <future>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using trv::test::Envelope;
using trv::test::FakeWebServiceOperations;
using trv::test::ProgramFolder;
using trv::test::RawExchange;
using trv::test::RawSoapClient;
using trv::test::ReadFileBytes;
using trv::test::SoapPost;

// Keeps its initial values when the transfer fails. A status of 0 then matches no expected status,
// and the check on it reports the failure.
struct CurlAnswer
{
    long status = 0;
    std::string contentType;
    std::string body;
};

// The write callback for libcurl, which may call it several times for one answer, so it appends.
// The data has no closing zero, hence the explicit length. Returning any other number than the
// bytes received would make libcurl abort the transfer.
std::size_t AppendCurlBody(char* data, std::size_t size, std::size_t count, void* body)
{
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

// A POST of `envelope` through libcurl, as a client program written with it sends one.
CurlAnswer CurlPost(int port, const std::string& envelope, int version)
{
    CurlAnswer answer;
    CURL* curl = curl_easy_init();
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
    // The media type goes with the SOAP version: application/soap+xml for 1.2 and text/xml for
    // 1.1.
    curl_slist* headers = curl_slist_append(
        nullptr, version == 2 ? "Content-Type: application/soap+xml; charset=utf-8"
                              : "Content-Type: text/xml; charset=utf-8");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // libcurl keeps this pointer and does not copy the text, so the envelope has to stay alive
    // until the transfer ends. The size is given as well, so that the length does not depend on a
    // closing zero.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, envelope.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(envelope.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendCurlBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
    // Bounds the whole transfer to 20 seconds, so a server that does not answer fails the test and
    // does not hang it.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
    if (curl_easy_perform(curl) == CURLE_OK) {
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
        // The string belongs to the handle and dies with curl_easy_cleanup, so it is copied before
        // that. It stays null when the answer has no Content-Type.
        char* type = nullptr;
        curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
        answer.contentType = type != nullptr ? type : "";
    }
    // The list is the caller's to free, and only after the transfer, because the handle uses it
    // until then.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return answer;
}

using trv::test::AnswersCheckAlive;
using trv::test::BadInput;
using trv::test::BadInputs;
using trv::test::CheckAliveRequest;
using trv::test::IsFault;
using trv::test::IsFaultOrClose;

// Each test gets a running server over fake operations and a program folder of its own. The server
// answers from its own threads while the test plays the client, and the fake keeps the number of
// calls and the last one received for the checks.
class WebServiceWireTest : public ::testing::Test
{
  protected:
    // The settings file is written before the trace is reset, so that the trace starts over with
    // this level in place.
    WebServiceWireTest()
    {
        program.Write("Config.ini", "[LOG]\nLevel=3\n");
        trv::ResetTrace();
    }
    // The server is stopped before the trace is reset, so that none of its threads is still
    // tracing at that moment. A test may have stopped it already, so Stop has to accept a second
    // call.
    ~WebServiceWireTest() override
    {
        server.Stop();
        trv::ResetTrace();
    }
    // A failed assertion here keeps the test body from running against a server that is not there.
    void SetUp() override { ASSERT_TRUE(server.Start()); }

    // Flushes first, because lines still held in memory would be missing from the file.
    static std::string TraceText()
    {
        trv::FlushTrace();
        return ReadFileBytes(trv::GetTraceLogPath());
    }

    // The order of these members matters: the server is built last and destroyed first, since it
    // refers to the operations and works inside the program folder.
    ProgramFolder program{"trv_soap"};
    FakeWebServiceOperations operations;
    CWebServiceServer server{operations, trv::test::TestServerSettings(1)};
};

TEST_F(WebServiceWireTest, EnvelopesGetTheirAnswersOrFaults)
{
    struct Case
    {
        const char* name;
        std::string envelope;
        // Chooses the Content-Type of the request and also the one expected back, for faults too.
        int version;
        long status;
        const char* answerHas;     // a piece the answer holds
        // An empty string means there is nothing to check. It must not be null, because its first
        // character is read.
        const char* answerLacks;   // one it must not hold
        std::vector<int> sentInts; // what the operation received, when it ran
    };
    // An element left open in the middle of its type attribute; the two cases that use it add the
    // type name, the value and the closing tags.
    const std::string xsiInt = "<WSTrevantorGetOrderData><ElemNum xsi:type=\"xsd:";
    // Rules the cases pin down: a fault is a 500 in 1.1 and a 400 in 1.2. A missing or prefixed
    // int field arrives as 0, the first of two equal fields counts, and spaces around the number
    // are dropped. 2147483648 is one more than an int holds and ends in a fault. In the last case
    // the Command inside Other is passed over, and the numbers arrive as Command, ElemNum,
    // VehicleNum, whatever their order in the request.
    const Case cases[] = {
        {"1.2 answered in 1.2",
         Envelope("<WSTrevantorCheckAlive/>", 2),
         2,
         200,
         "xmlns:SOAP-ENV=\"http://www.w3.org/2003/05/soap-envelope\"",
         "SOAP-ENV:Header",
         {}},
        {"1.1 answered in 1.1",
         Envelope("<WSTrevantorCheckAlive/>", 1),
         1,
         200,
         "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"",
         "SOAP-ENV:Header",
         {}},
        {"a header gets an empty one",
         Envelope("<WSTrevantorCheckAlive/>", 1, "<Trace>1</Trace>"),
         1,
         200,
         "<SOAP-ENV:Header></SOAP-ENV:Header>",
         "Trace",
         {}},
        {"must understand",
         Envelope("<WSTrevantorCheckAlive/>", 1, "<Trace SOAP-ENV:mustUnderstand=\"1\">1</Trace>"),
         1,
         500,
         "<SOAP-ENV:Fault>",
         "Salida",
         {}},
        {"1.2 fault", Envelope("<WSTrevantorNothing/>", 2), 2, 400, "<SOAP-ENV:Reason>", "", {}},
        {"prefixed operation",
         Envelope("<ns1:WSTrevantorCheckAlive/>"),
         1,
         500,
         "<SOAP-ENV:Fault>",
         "Salida",
         {}},
        {"unknown operation", Envelope("<WSTrevantorNothing/>"), 1, 500, "<faultstring>", "", {}},
        {"unclosed body",
         Envelope("<WSTrevantorCheckAlive/>")
             .substr(0, Envelope("<WSTrevantorCheckAlive/>").find("</SOAP-ENV:Body>")),
         1,
         500,
         "<SOAP-ENV:Fault>",
         "Salida",
         {}},
        {"ElemNum missing",
         Envelope("<WSTrevantorGetOrderData/>"),
         1,
         200,
         "<Data>texto</Data>",
         "",
         {0}},
        {"ElemNum twice",
         Envelope("<WSTrevantorGetOrderData><ElemNum> 5 </ElemNum>"
                  "<ElemNum>6</ElemNum></WSTrevantorGetOrderData>"),
         1,
         200,
         "<Data>texto</Data>",
         "",
         {5}},
        {"letter after digits",
         Envelope("<WSTrevantorCallEvent><ElemNum>12a</ElemNum>"
                  "</WSTrevantorCallEvent>"),
         1,
         500,
         "<SOAP-ENV:Fault>",
         "Return",
         {}},
        {"empty int",
         Envelope("<WSTrevantorCallEvent><ElemNum></ElemNum></WSTrevantorCallEvent>"),
         1,
         500,
         "<SOAP-ENV:Fault>",
         "Return",
         {}},
        {"int out of range",
         Envelope("<WSTrevantorCallEvent><ElemNum>2147483648</ElemNum>"
                  "</WSTrevantorCallEvent>"),
         1,
         500,
         "<SOAP-ENV:Fault>",
         "Return",
         {}},
        {"xsi:type string",
         Envelope(xsiInt + "string\">3</ElemNum></WSTrevantorGetOrderData>"),
         1,
         500,
         "<SOAP-ENV:Fault>",
         "texto",
         {}},
        {"xsi:type short",
         Envelope(xsiInt + "short\">3</ElemNum></WSTrevantorGetOrderData>"),
         1,
         200,
         "<Data>texto</Data>",
         "",
         {3}},
        {"prefixed field",
         Envelope("<WSTrevantorGetOrderData><ns1:ElemNum>5</ns1:ElemNum>"
                  "</WSTrevantorGetOrderData>"),
         1,
         200,
         "<Data>texto</Data>",
         "",
         {0}},
        {"every int field",
         Envelope("<WSTrevantorCallEvent><VehicleNum>3</VehicleNum><Other>"
                  "<Command>9</Command></Other><Command>1</Command>"
                  "<ElemNum>-2</ElemNum></WSTrevantorCallEvent>"),
         1,
         200,
         "<Return>7</Return>",
         "",
         {1, -2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fake counts over the whole test, so each case compares the difference.
        const int callsBefore = operations.Calls();
        const CurlAnswer answer = CurlPost(server.Port(), c.envelope, c.version);
        EXPECT_EQ(answer.status, c.status) << answer.body;
        EXPECT_EQ(answer.contentType, c.version == 2 ? "application/soap+xml; charset=utf-8"
                                                     : "text/xml; charset=utf-8");
        EXPECT_NE(answer.body.find(c.answerHas), std::string::npos) << answer.body;
        // The search is skipped for an empty piece, because an empty string is found at position 0
        // of any text and the check would fail.
        if (c.answerLacks[0] != '\0') {
            EXPECT_EQ(answer.body.find(c.answerLacks), std::string::npos) << answer.body;
        }
        // An answered request runs its operation once, and one that ends in a fault does not run
        // it at all.
        EXPECT_EQ(operations.Calls() - callsBefore, c.status == 200 ? 1 : 0);
        // Cases without expected numbers are left out: after a fault, Last would still describe an
        // earlier call.
        if (c.status == 200 && !c.sentInts.empty()) {
            EXPECT_EQ(operations.Last().ints, c.sentInts);
        }
    }
}

TEST_F(WebServiceWireTest, AnAnswerWithoutTableIsAnEmptyElement)
{
    // With no table the operation still succeeds; the answer is the response element with nothing
    // in it, not a fault.
    operations.table.reset();
    const std::string answer =
        CurlPost(server.Port(), Envelope("<WSTrevantorGetOrdersGrid/>"), 1).body;
    EXPECT_NE(answer.find("<WSTrevantorGetOrdersGridResponse></WSTrevantorGetOrdersGridResponse>"),
              std::string::npos)
        << answer;
}

TEST_F(WebServiceWireTest, TextsTravelAsUtf8WithTheirEscapes)
{
    // The literal is split after \xAD because the c of "culo" is a hex digit and would be taken as
    // part of the escape. The text mixes two- and three-byte characters, markup, control
    // characters and the three kinds of white space.
    operations.text = std::string("Veh\xC3\xAD"
                                  "culo \xE2\x82\xAC <a&b> \x01 \x7F \xC2\x80\tx\ny\r");
    const std::string answer =
        CurlPost(server.Port(), Envelope("<WSTrevantorGetTripsLines/>"), 1).body;
    // Markup characters become entities, and 0x01 and 0x7F become numeric references. Tab and line
    // feed go out as they are, but the carriage return is written as &#xD;, because an XML reader
    // turns a bare one into a line feed.
    EXPECT_NE(answer.find("<TripsLines>Veh\xC3\xAD"
                          "culo \xE2\x82\xAC &lt;a&amp;b&gt; &#x1; &#x7F; \xC2\x80\tx\ny&#xD;"
                          "</TripsLines>"),
              std::string::npos)
        << answer;
    // One tab per level of nesting.
    EXPECT_NE(answer.find("\n\t<SOAP-ENV:Body>\n\t\t<WSTrevantorGetTripsLinesResponse>\n\t\t\t"
                          "<TripsLines>"),
              std::string::npos)
        << answer;

    // A request's text reaches the operation as it was sent, references resolved.
    CurlPost(server.Port(),
             Envelope("<WSTrevantorGetResourcesData><sTruckPlate>Veh\xC3\xAD"
                      "culo &#x20AC;&lt;</sTruckPlate></WSTrevantorGetResourcesData>"),
             1);
    // &#x20AC; arrives as the three bytes E2 82 AC and &lt; as a plain <.
    EXPECT_EQ(operations.Last().text, "Veh\xC3\xAD"
                                      "culo \xE2\x82\xAC<");
}

TEST_F(WebServiceWireTest, BadInputEndsInAFaultOrACloseAndTheNextClientIsAnswered)
{
    for (const BadInput& input : BadInputs()) {
        SCOPED_TRACE(input.name);
        // A new connection for each input, so that what one leaves behind cannot affect the next.
        RawSoapClient client(server.Port());
        ASSERT_TRUE(client.Connected());
        // The result is not checked: the server may close before it has taken all the bytes, and a
        // close is one of the accepted endings.
        client.Send(input.bytes);
        bool closed = false;
        const std::string answer = client.ReadUntilClosed(20, &closed);
        EXPECT_TRUE(closed);
        EXPECT_TRUE(IsFaultOrClose(answer)) << answer.substr(0, 2000);
        // A valid request after each bad one shows that the server still serves, not just that it
        // got rid of the bad client.
        EXPECT_TRUE(AnswersCheckAlive(server.Port(), "<iOrders>345</iOrders>"));
    }
    // A silent client is closed with a fault at the request's deadline.
    RawSoapClient silent(server.Port());
    // Nothing is sent on this connection. The 20 seconds of waiting leave ample room for the
    // server's limit of 1 second, so the close comes from the server and not from the reader
    // giving up.
    bool closed = false;
    const std::string answer = silent.ReadUntilClosed(20, &closed);
    EXPECT_TRUE(closed);
    EXPECT_NE(answer.find("The request was not complete within 1 s"), std::string::npos) << answer;
    EXPECT_TRUE(AnswersCheckAlive(server.Port(), "<iOrders>345</iOrders>"));
}

TEST_F(WebServiceWireTest, ATricklingClientHoldsOnlyItsWorkerUntilItsDeadline)
{
    // A limit of 4 seconds and two workers: the slow client can hold one of them, and the other
    // has to serve everybody else.
    WebServiceSettings settings = trv::test::TestServerSettings(4);
    settings.workers = 2;
    CWebServiceServer slowServer(operations, settings);
    ASSERT_TRUE(slowServer.Start());
    // A valid request, one byte a second, for as long as the server takes them.
    RawSoapClient trickler(slowServer.Port());
    ASSERT_TRUE(trickler.Connected());
    std::string tricklerAnswer;
    // Runs on its own thread so that the slow client is still sending while the others are served.
    // It writes tricklerAnswer, which the test reads only after the join.
    std::thread trickling([&] {
        const std::string request = CheckAliveRequest();
        for (std::size_t at = 0; at < request.size() && tricklerAnswer.empty(); ++at) {
            // A failed send means the server has closed the connection, and the loop has nothing
            // more to do.
            if (!trickler.Send(request.substr(at, 1)))
                break;
            // Waits up to a second for an answer, which also sets the pace of one byte per second.
            // A non-empty answer ends the loop.
            tricklerAnswer = trickler.ReadUntilClosed(1);
        }
        // Collects whatever is left of the answer until the connection closes.
        tricklerAnswer += trickler.ReadUntilClosed(20);
    });
    // Ten others meanwhile, all at once, each answered.
    std::vector<std::future<bool>> others;
    // The async policy starts each client on a thread of its own at once; without it a call could
    // be put off until get() and the clients would run one after another.
    for (int client = 0; client < 10; ++client)
        others.push_back(std::async(std::launch::async, [&slowServer] {
            return AnswersCheckAlive(slowServer.Port(), "<iOrders>345</iOrders>");
        }));
    for (std::size_t client = 0; client < others.size(); ++client)
        EXPECT_TRUE(others[client].get()) << client;
    // Has to come before the checks below, which read the string the thread writes.
    trickling.join();
    EXPECT_TRUE(IsFault(tricklerAnswer)) << tricklerAnswer;
    EXPECT_NE(tricklerAnswer.find("The request was not complete within 4 s"), std::string::npos)
        << tricklerAnswer;
    // Ten calls for ten clients: the slow request was cut off before it reached an operation.
    EXPECT_EQ(operations.Calls(), 10);
}

TEST_F(WebServiceWireTest, OversizedRequestsAreRefusedWithAFault)
{
    // The limits: 64 KiB of request, 32 levels of nesting.
    std::string deep = "<WSTrevantorGetOrderData>";
    for (int level = 0; level < 40; ++level)
        deep += "<a>";
    for (int level = 0; level < 40; ++level)
        deep += "</a>";
    deep += "</WSTrevantorGetOrderData>";
    // The text alone is 70 KiB, over the limit even before the envelope is added, and its nesting
    // is shallow.
    const std::string large = "<WSTrevantorGetResourcesData><sTruckPlate>" +
                              std::string(70 * 1024, 'x') +
                              "</sTruckPlate></WSTrevantorGetResourcesData>";
    for (const std::string& body : {deep, large}) {
        const std::string answer = RawExchange(server.Port(), SoapPost(Envelope(body)));
        EXPECT_TRUE(IsFault(answer)) << answer.substr(0, 2000);
    }
    // Both requests are refused before any operation runs.
    EXPECT_EQ(operations.Calls(), 0);
}

TEST_F(WebServiceWireTest, OneRequestPerConnectionInAcceptOrderEachTraced)
{
    // Keep-alive asked for: the first answer, then the close.
    RawSoapClient keepAlive(server.Port());
    const std::string request = SoapPost(
        Envelope("<WSTrevantorGetOrderData><ElemNum>1</ElemNum></WSTrevantorGetOrderData>"),
        "text/xml; charset=utf-8", "Connection: keep-alive\r\n");
    // Both requests go out together, so the second is already on its way when the first is
    // answered. It must be dropped with the connection and not served.
    keepAlive.Send(request + request);
    bool closed = false;
    const std::string answers = keepAlive.ReadUntilClosed(20, &closed);
    EXPECT_TRUE(closed);
    EXPECT_EQ(answers.find("HTTP/1.1 200"), 0u) << answers;
    // The search starts at position 1 to step over the first status line; any further match would
    // be a second answer.
    EXPECT_EQ(answers.find("HTTP/1.1", 1), std::string::npos) << answers;
    EXPECT_EQ(operations.Calls(), 1);

    // A client that connected first and says nothing yet does not hold up the second.
    RawSoapClient first(server.Port());
    // Connected after the first client but sends before it. The first one's request follows only
    // when this answer is in, which shows that the order of connecting does not decide the order
    // of serving.
    RawSoapClient second(server.Port());
    second.Send(SoapPost(Envelope("<WSTrevantorGetOrderData><ElemNum>2</ElemNum>"
                                  "</WSTrevantorGetOrderData>")));
    EXPECT_NE(second.ReadUntilClosed(20).find("<Data>"), std::string::npos);
    EXPECT_EQ(operations.Last().ints, std::vector<int>{2});
    first.Send(SoapPost(Envelope("<WSTrevantorGetOrderData><ElemNum>3</ElemNum>"
                                 "</WSTrevantorGetOrderData>")));
    EXPECT_NE(first.ReadUntilClosed(20).find("<Data>"), std::string::npos);

    // A failed request is traced like the others.
    EXPECT_EQ(RawExchange(server.Port(), "garbage\r\n\r\n").find("200 OK"), std::string::npos);
    const std::string trace = TraceText();
    std::size_t lines = 0;
    for (std::size_t at = trace.find("Thread accepts socket"); at != std::string::npos;
         at = trace.find("Thread accepts socket", at + 1))
        ++lines;
    // One line for each connection made so far: the keep-alive client, the first, the second and
    // the garbage. The two requests sent together count once, as they shared a connection.
    EXPECT_EQ(lines, 4u) << trace;
    EXPECT_NE(trace.find("connection from IP 127.0.0.1"), std::string::npos) << trace;
}

TEST_F(WebServiceWireTest, ASecondServerOnThePortFailsToBindAndTheFirstGoesOn)
{
    WebServiceSettings settings = trv::test::TestServerSettings(1);
    // The port the first server is listening on, so the second one must fail to bind.
    settings.port = server.Port();
    FakeWebServiceOperations others;
    CWebServiceServer second(others, settings);
    EXPECT_FALSE(second.Start());
    EXPECT_FALSE(second.IsRunning());
    // A server that is not listening reports port 0.
    EXPECT_EQ(second.Port(), 0);
    EXPECT_NE(
        TraceText().find("No se puede escuchar en 127.0.0.1:" + std::to_string(server.Port())),
        std::string::npos)
        << TraceText();
    // The failed start must not disturb the server that already has the port.
    EXPECT_TRUE(AnswersCheckAlive(server.Port(), "<iOrders>345</iOrders>"));
    // A port that does not exist is refused, not bound truncated to 16 bits.
    for (int port : {-1, 65536}) {
        // Cut to 16 bits, 65536 would be 0, which asks the system for any free port, and -1 would
        // be 65535. Either could bind, so the refusal has to come from checking the range.
        settings.port = port;
        CWebServiceServer nowhere(others, settings);
        EXPECT_FALSE(nowhere.Start()) << port;
    }
    // Taken while the server still runs, because the last check needs the number after the stop.
    settings.port = server.Port();

    // Stopping cuts a connection being served: the client sees its end.
    RawSoapClient halfWay(server.Port());
    // The first 20 bytes are not a whole request, so the connection is still waiting for the rest
    // when Stop is called.
    halfWay.Send(CheckAliveRequest().substr(0, 20));
    server.Stop();
    EXPECT_FALSE(server.IsRunning());
    bool closed = false;
    halfWay.ReadUntilClosed(20, &closed);
    EXPECT_TRUE(closed);
    // The listening socket is gone too, so a new connection to the same port is refused.
    EXPECT_FALSE(RawSoapClient(settings.port).Connected());
}

TEST_F(WebServiceWireTest, LoopbackByDefaultEveryInterfaceWhenAsked)
{
    EXPECT_FALSE(RawSoapClient(server.Port(), "127.0.0.2").Connected());
    WebServiceSettings settings = trv::test::TestServerSettings(1);
    settings.address = "0.0.0.0";
    FakeWebServiceOperations others;
    CWebServiceServer open(others, settings);
    ASSERT_TRUE(open.Start());
    RawSoapClient client(open.Port(), "127.0.0.2");
    ASSERT_TRUE(client.Connected());
    client.Send(CheckAliveRequest());
    // A full answer shows that the connection is served and not merely accepted.
    EXPECT_NE(client.ReadUntilClosed(20).find("<Salida>"), std::string::npos);
}

} // namespace
