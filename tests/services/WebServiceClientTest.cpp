// The web service through the generated client stubs: every operation on a free loopback port,
// its request fields as the operations saw them and every answer field read back.

#include "StubAnswers.h"
#include "WebServiceFake.h"
#include "services/WebServiceServer.h"
#include "soapH.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using trv::test::FakeWebServiceOperations;

using trv::test::StubCall;

// Answer cannot be deduced from the lambda, so each row names it; the type of the call is deduced.
template <typename Answer, typename Call> StubCall Stub(Call call)
{
    return trv::test::StubOf<Answer>(call, true);
}

// One row for each operation. `call` runs the stub and returns the answer flattened to text: the
// fields are joined by "|" and a field without value is "-". `sentInts` lists the numbers in
// request order, as the fake records them.
struct OperationCase
{
    const char* operation;
    std::vector<int> sentInts;
    StubCall call;
    const char* answer;         // with every value given
    const char* answerWithNone; // with no text, table or status
};

// Rows are also picked by position further down, [1] for CheckAlive and [5] for GetOrdersGrid, so
// a row put in before them shifts those checks. A row added anywhere changes the expected count of
// 16 calls.
std::vector<OperationCase> OperationCases()
{
    using Table = WSTrevantorTable*;
    using Text = char*;
    return {
        {"StartStop",
         {},
         Stub<int>([](soap* c, const char* e, int& a) {
             return soap_call_WSTrevantorStartStop(c, e, nullptr, a);
         }),
         "1",
         "1"},
        {"CheckAlive",
         {},
         Stub<WSTrevantor_CheckAlive_VO*>([](soap* c, const char* e, auto& a) {
             return soap_call_WSTrevantorCheckAlive(c, e, nullptr, a);
         }),
         "15/12/2026|08:30|1|12|345",
         "-"},
        {"GetResourcesData",
         {1},
         Stub<Text>([](soap* c, const char* e, Text& a) {
             // The stub takes a char* that is not const, so a literal cannot be passed directly.
             // The Ñ takes two bytes in UTF-8 and shows whether text outside ASCII arrives
             // unchanged.
             static char plate[] = "1234-ÑBC";
             return soap_call_WSTrevantorGetResourcesData(c, e, nullptr, plate, 1, a);
         }),
         "texto",
         "-"},
        {"GetScheduledTrucksTable",
         {},
         Stub<Table>([](soap* c, const char* e, Table& a) {
             return soap_call_WSTrevantorGetScheduledTrucksTable(c, e, nullptr, a);
         }),
         "cols|rows|widths",
         "-"},
        {"GetScheduledTripsTable",
         {-3},
         Stub<Table>([](soap* c, const char* e, Table& a) {
             return soap_call_WSTrevantorGetScheduledTripsTable(c, e, nullptr, -3, a);
         }),
         "cols|rows|widths",
         "-"},
        {"GetOrdersGrid",
         {},
         Stub<Table>([](soap* c, const char* e, Table& a) {
             return soap_call_WSTrevantorGetOrdersGrid(c, e, nullptr, a);
         }),
         "cols|rows|widths",
         "-"},
        {"GetResourcesGrid",
         {},
         Stub<Table>([](soap* c, const char* e, Table& a) {
             return soap_call_WSTrevantorGetResourcesGrid(c, e, nullptr, a);
         }),
         "cols|rows|widths",
         "-"},
        {"GetWarehousesGrid",
         {},
         Stub<Table>([](soap* c, const char* e, Table& a) {
             return soap_call_WSTrevantorGetWarehousesGrid(c, e, nullptr, a);
         }),
         "cols|rows|widths",
         "-"},
        {"GetChooseVehicleTable",
         {42},
         Stub<Table>([](soap* c, const char* e, Table& a) {
             return soap_call_WSTrevantorGetChooseVehicleTable(c, e, nullptr, 42, a);
         }),
         "cols|rows|widths",
         "-"},
        {"GetScheduledTrucksPopupMenu",
         {5},
         Stub<Text>([](soap* c, const char* e, Text& a) {
             return soap_call_WSTrevantorGetScheduledTrucksPopupMenu(c, e, nullptr, 5, a);
         }),
         "texto",
         "-"},
        {"GetScheduledTripsPopupMenu",
         {6, 2147483647},
         Stub<Text>([](soap* c, const char* e, Text& a) {
             // 2147483647 is the largest 32-bit int, so this row tries the upper end of the range
             // on the way to the operation.
             return soap_call_WSTrevantorGetScheduledTripsPopupMenu(c, e, nullptr, 6, 2147483647,
                                                                    a);
         }),
         "texto",
         "-"},
        {"CallEvent",
         {32934, -2147483647 - 1, 9},
         Stub<int>([](soap* c, const char* e, int& a) {
             // The smallest int is written as a subtraction because 2147483648 does not fit an int
             // before the minus sign is applied.
             return soap_call_WSTrevantorCallEvent(c, e, nullptr, 32934, -2147483647 - 1, 9, a);
         }),
         "7",
         "7"},
        {"GetTripsLines",
         {},
         Stub<Text>([](soap* c, const char* e, Text& a) {
             return soap_call_WSTrevantorGetTripsLines(c, e, nullptr, a);
         }),
         "texto",
         "-"},
        {"GetOrderData",
         {11},
         Stub<Text>([](soap* c, const char* e, Text& a) {
             return soap_call_WSTrevantorGetOrderData(c, e, nullptr, 11, a);
         }),
         "texto",
         "-"},
        {"GetResourceData",
         {12},
         Stub<Text>([](soap* c, const char* e, Text& a) {
             return soap_call_WSTrevantorGetResourceData(c, e, nullptr, 12, a);
         }),
         "texto",
         "-"},
        {"GetWarehouseData",
         {13},
         Stub<Text>([](soap* c, const char* e, Text& a) {
             return soap_call_WSTrevantorGetWarehouseData(c, e, nullptr, 13, a);
         }),
         "texto",
         "-"},
    };
}

// Starts a server with the fake operations for each test, so call counts and changed answers do
// not carry over from one test to the next.
class WebServiceClientTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The settings ask for port 0, so the real port is known only after Start, and the
        // endpoint has to be built after it. A failed ASSERT in SetUp keeps the test body from
        // running.
        ASSERT_TRUE(server.Start());
        endpoint = "http://127.0.0.1:" + std::to_string(server.Port()) + "/";
    }

    // Each call on a client context of its own, as separate client programs would.
    std::string Call(const StubCall& call)
    {
        // With this flag the char* strings of the context hold UTF-8, which the plate with its Ñ
        // and the comparison with the literals rely on.
        soap* client = soap_new1(SOAP_C_UTFSTRING);
        soap_set_namespaces(client, namespaces);
        // The answer is copied into a std::string first, because the data the stub read belongs to
        // the context and goes with the calls below. soap_free comes last, as the other two still
        // need the context.
        std::string answer = call(client, endpoint.c_str());
        soap_destroy(client);
        soap_end(client);
        soap_free(client);
        return answer;
    }

    // Declared before the server, which is built on it: members are destroyed in reverse order, so
    // the server goes first and never outlives its operations.
    FakeWebServiceOperations operations;
    CWebServiceServer server{operations, trv::test::TestServerSettings()};
    std::string endpoint;
};

TEST_F(WebServiceClientTest, EveryOperationCarriesItsFieldsBothWays)
{
    for (const OperationCase& c : OperationCases()) {
        SCOPED_TRACE(c.operation);
        EXPECT_EQ(Call(c.call), c.answer);
        // Read after the call has returned, so it holds this row's request and not the one before.
        const FakeWebServiceOperations::Call last = operations.Last();
        EXPECT_EQ(last.operation, c.operation);
        EXPECT_EQ(last.ints, c.sentInts);
        if (last.operation == "GetResourcesData") {
            EXPECT_EQ(last.text, "1234-ÑBC");
        }
    }
    // One call for each row: no stub reached the operations twice and none was answered without
    // them.
    EXPECT_EQ(operations.Calls(), 16);
}

TEST_F(WebServiceClientTest, AnswersWithoutValuesLeaveTheirElementsOut)
{
    // The answers are changed only between calls, since the fake reads these fields without its
    // lock. StartStop and CallEvent return plain ints, so their rows still expect 1 and 7.
    operations.text.reset();
    operations.table.reset();
    operations.status.reset();
    for (const OperationCase& c : OperationCases()) {
        SCOPED_TRACE(c.operation);
        EXPECT_EQ(Call(c.call), c.answerWithNone);
    }
    // Texts of a table or status without value come back without value, not empty.
    operations.table = WebServiceTable{std::nullopt, "", std::nullopt};
    operations.status = WebServiceStatus{std::nullopt, "", 0, 0, 0};
    // GetOrdersGrid: no value, an empty text, no value. The empty middle field shows that empty
    // and absent stay apart.
    EXPECT_EQ(Call(OperationCases()[5].call), "-||-");
    // CheckAlive: the date is absent, the time is empty, and the three numbers are sent even when
    // they are 0.
    EXPECT_EQ(Call(OperationCases()[1].call), "-||0|0|0");
}

} // namespace
