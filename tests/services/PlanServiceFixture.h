/*
 * Turns each web service operation into a value: a factory captures the arguments and returns a
 * callable that needs only a soap context and an endpoint, and gives the answer as a string, with
 * "fault" for a failed call and "-" for no value. Expect passes such calls one by one to Call,
 * which runs each on its own thread through a PlanSoapClient while Served pumps the dispatcher on
 * the test's thread. Tests that need a plan must store their document in g_pDoc before they call.
 */
#pragma once

// The planner's operations served on a free loopback port over an open plan, and their calls
// through the generated client stubs: the client calls from its own thread while the test's main
// thread serves the work handed to it.

#include "PlanRulesFixture.h"
#include "StubAnswers.h"
#include "WebServiceFake.h"
#include "document/ExternalCommands.h"
#include "platform/Dispatcher.h"
#include "services/PlanWebServiceOperations.h"
#include "services/WebServiceServer.h"
#include "soapH.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using PlanStubCall = trv::test::StubCall;

// Tables show only whether there is one: their texts are the plan's.
template <typename Answer, typename Call> PlanStubCall PlanStub(Call call)
{
    return trv::test::StubOf<Answer>(call, false);
}

using PlanTable = WSTrevantorTable*;
using PlanText = char*;

PlanStubCall CheckAliveCall()
{
    return PlanStub<WSTrevantor_CheckAlive_VO*>([](soap* c, const char* e, auto& a) {
        return soap_call_WSTrevantorCheckAlive(c, e, nullptr, a);
    });
}

// Answers the state after the switch: 1 when the run goes on, 0 when it is paused, 2 when there is
// no run to switch.
PlanStubCall StartStopCall()
{
    return PlanStub<int>([](soap* c, const char* e, int& a) {
        return soap_call_WSTrevantorStartStop(c, e, nullptr, a);
    });
}

PlanStubCall TripsTableCall(int row)
{
    return PlanStub<PlanTable>([row](soap* c, const char* e, PlanTable& a) {
        return soap_call_WSTrevantorGetScheduledTripsTable(c, e, nullptr, row, a);
    });
}

PlanStubCall ChooseVehicleCall(int order)
{
    return PlanStub<PlanTable>([order](soap* c, const char* e, PlanTable& a) {
        return soap_call_WSTrevantorGetChooseVehicleTable(c, e, nullptr, order, a);
    });
}

PlanStubCall OrderDataCall(int order)
{
    return PlanStub<PlanText>([order](soap* c, const char* e, PlanText& a) {
        return soap_call_WSTrevantorGetOrderData(c, e, nullptr, order, a);
    });
}

PlanStubCall GridCalls(int which)
{
    return PlanStub<PlanTable>([which](soap* c, const char* e, PlanTable& a) {
        if (which == 0)
            return soap_call_WSTrevantorGetOrdersGrid(c, e, nullptr, a);
        if (which == 1)
            return soap_call_WSTrevantorGetResourcesGrid(c, e, nullptr, a);
        return soap_call_WSTrevantorGetWarehousesGrid(c, e, nullptr, a);
    });
}

// The orders grid's Data text.
PlanStubCall OrdersGridDataCall()
{
    // Written without PlanStub, which shows only whether a table came back. The text has to be
    // taken here, since PlanSoapClient frees the table once the call returns.
    return [](soap* client, const char* endpoint) -> std::string {
        PlanTable table = nullptr;
        if (soap_call_WSTrevantorGetOrdersGrid(client, endpoint, nullptr, table) != SOAP_OK)
            return "fault";
        return table != nullptr ? trv::test::StubText(table->Data) : "-";
    };
}

PlanStubCall TrucksMenuCall(int row)
{
    return PlanStub<PlanText>([row](soap* c, const char* e, PlanText& a) {
        return soap_call_WSTrevantorGetScheduledTrucksPopupMenu(c, e, nullptr, row, a);
    });
}

PlanStubCall TripsMenuCall(int row, int order)
{
    return PlanStub<PlanText>([row, order](soap* c, const char* e, PlanText& a) {
        return soap_call_WSTrevantorGetScheduledTripsPopupMenu(c, e, nullptr, row, order, a);
    });
}

PlanStubCall TripsLinesCall()
{
    return PlanStub<PlanText>([](soap* c, const char* e, PlanText& a) {
        return soap_call_WSTrevantorGetTripsLines(c, e, nullptr, a);
    });
}

PlanStubCall ResourcesXmlCall(std::string plate)
{
    return PlanStub<PlanText>([plate](soap* c, const char* e, PlanText& a) {
        // Inside the lambda the captured plate is const, so its data() would be a const char*; the
        // local copy yields the char* to pass.
        std::string text = plate;
        return soap_call_WSTrevantorGetResourcesData(c, e, nullptr, text.data(), 0, a);
    });
}

// Answers 1 when the command was taken and 0 when it was not. A 1 doesn't mean it has run: that
// waits for the dispatcher to be pumped.
PlanStubCall CallEventCall(int command, int element)
{
    return PlanStub<int>([command, element](soap* c, const char* e, int& a) {
        return soap_call_WSTrevantorCallEvent(c, e, nullptr, command, element, 0, a);
    });
}

// A client context with generous time-outs; each call's answer is freed after it was read.
class PlanSoapClient
{
  public:
    PlanSoapClient() : m_soap(soap_new1(SOAP_C_UTFSTRING))
    {
        m_soap->connect_timeout = 60;
        m_soap->recv_timeout = 60;
        m_soap->send_timeout = 60;
    }
    ~PlanSoapClient()
    {
        // The order matters: the managed objects and then the remaining data are released through
        // the context, so the context itself is freed last.
        soap_destroy(m_soap);
        soap_end(m_soap);
        soap_free(m_soap);
    }
    PlanSoapClient(const PlanSoapClient&) = delete;
    PlanSoapClient& operator=(const PlanSoapClient&) = delete;

    std::string Call(const PlanStubCall& call, const std::string& endpoint)
    {
        std::string answer = call(m_soap, endpoint.c_str());
        soap_destroy(m_soap);
        soap_end(m_soap);
        return answer;
    }

  private:
    soap* m_soap;
};

class PlanWebServiceOperationsTest : public PlanRulesTest
{
  protected:
    // m_queued is declared last, so the dispatcher is swapped only after operations and server are
    // built. It keeps the previous dispatcher, which the destructor puts back.
    PlanWebServiceOperationsTest() : m_queued(trv::InstallDispatcher(nullptr)) {}
    ~PlanWebServiceOperationsTest() override
    {
        // Calls still waiting for this thread are given up first, as nobody pumps while Stop runs.
        // Pumping after the stop clears work left in the queue before the previous dispatcher
        // returns.
        operations.SetServing(false);
        server.Stop();
        trv::GetDispatcher().Pump();
        g_pDoc.store(nullptr);
        trv::InstallDispatcher(m_queued);
    }

    void SetUp() override
    {
        ASSERT_TRUE(server.Start());
        endpoint = "http://127.0.0.1:" + std::to_string(server.Port()) + "/";
    }

    // The call from a client thread; this (main) thread serves the work meanwhile.
    std::string Call(const PlanStubCall& call)
    {
        // Capturing call by reference works because Served returns only when the client thread has
        // its answer.
        return Served(std::async(std::launch::async,
                                 [this, &call] { return PlanSoapClient().Call(call, endpoint); }));
    }

    // Serves the main thread's work until the clients' answer is there.
    template <typename Answer> Answer Served(std::future<Answer> answer)
    {
        // The future must come from std::launch::async: a deferred one never becomes ready through
        // wait_for, and this loop would not end. Work queued just before the last answer can be
        // left over, so tests that count commands pump again.
        while (answer.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready)
            trv::GetDispatcher().Pump();
        return answer.get();
    }

    struct Case
    {
        const char* what;
        PlanStubCall call;
        std::string answer; // "*" any answer but a fault or no value
    };

    void Expect(const std::vector<Case>& cases)
    {
        // The cases run in order against the same plan, so each sees what the earlier ones did: a
        // "start stop" changes what the next "check alive" answers.
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const std::string answer = Call(c.call);
            if (c.answer == "*")
                EXPECT_TRUE(answer != "-" && answer != "fault") << answer;
            else
                EXPECT_EQ(answer, c.answer);
        }
    }

    CPlanWebServiceOperations operations;
    // Built from operations and so declared after it, which also means it is destroyed first.
    CWebServiceServer server{operations, trv::test::TestServerSettings(20)};
    std::string endpoint;

  private:
    trv::Dispatcher* m_queued;
};

} // namespace
