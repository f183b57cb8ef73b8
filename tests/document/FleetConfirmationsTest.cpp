// The drivers' confirmations from the fleet service written into the running plan.

#include "document/FleetConfirmations.h"

#include "KLV/CriticalSection.h"
#include "KLV/TomTomWork.h"
#include "NetPeers.h"
#include "PlanRulesFixture.h"
#include "RecordingMailClient.h"
#include "document/IncumbentTrips.h"
#include "model/ModelContext.h"
#include "model/Resources.h"
#include "model/TruckTrips.h"
#include "optimiser/TrevantorEngine.h"
#include "params/Parameters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Feeds the drivers' confirmations to a document with a started plan and checks what they leave in
// the orders, the rejections, the engine updates and the mail. A record with both flags at zero
// means served, enRoute means under way and released means cancelled. The fixture imposes a known
// sequence of two routes and keeps each stop's planned start, from which the tests derive the
// reported times. The lists then go through ProcesaConfirmadosWebFleet or its variant
// ProcesaEstadosWebFleet, which treats the same records differently, and the last test reaches
// them through CheckFleetConfirmations.
COrderConfirm* FleetConfirmation(const std::string& id, int minutes, int enRoute, int released = 0)
{
    return new COrderConfirm{id, minutes, enRoute, released, ""};
}

// Occurrences of the line break that ends each warning line of a mail body.
int FleetWarningLines(const std::string& body)
{
    int lines = 0;
    // The search resumes two characters on, the length of the break, so none is counted twice; an
    // empty body gives 0.
    for (std::size_t at = body.find("\r\n"); at != std::string::npos;
         at = body.find("\r\n", at + 2))
        ++lines;
    return lines;
}

// Notes where a watched order stands when the engine is told of the changes: the engine's own
// update may renumber the places afterwards.
class FleetDocument : public PlanRulesDocument
{
  public:
    using PlanRulesDocument::PlanRulesDocument;
    void UpdateEngineData(bool recompute, int resource, int revalue) override
    {
        // The index stays at -1 unless a test sets it, and then no order is looked up.
        if (watched >= 0)
            placesSeen.push_back(OrderAt(watched).plan.assignedSubtrip);
        PlanRulesDocument::UpdateEngineData(recompute, resource, revalue);
    }

    int watched = -1;
    std::vector<int> placesSeen;
};

class FleetConfirmationsTest : public PlanRulesTest
{
  protected:
    // The last test switches on the service's global flags. The reset stands in the destructor so
    // that it also runs when an assertion ends a test early.
    ~FleetConfirmationsTest() override { ResetTomTomWork(); }

    // Eight orders on two pairs, pair 0 serving the even orders and pair 1 the odd ones, every
    // stop expected at its planned start; mail to the customer configured.
    std::unique_ptr<FleetDocument> OpenConfirmedPlan()
    {
        WriteConfig("[SMTP options]\nUserEmail=plan@acme.org\nReceiverEmail=ops@client.org\n");
        auto document = OpenStartedPlan<FleetDocument>(&ruleViews, 8, true, {});
        document->SetMailClientFactory(mailPeer.Factory());
        // Code and plate differ on purpose: the assignment checks expect the code, such as P0, and
        // the mail checks expect the plate, such as PLATE0.
        for (CLorryDriver* pair : Resources().pairs) {
            pair->GetTruck()->code = "P" + std::to_string(pair->row);
            pair->GetTruck()->plate = "PLATE" + std::to_string(pair->row);
        }
        for (int order = 0; order < ModelContext().orders.GetSize(); ++order)
            OrderAt(order).customer.location.name = "Customer " + std::to_string(order);
        // The sequence is each pair's row followed by the items of its orders: 0 with orders 0, 2,
        // 4, 6, then 1 with orders 1, 3, 5, 7, ten items in all.
        Items items;
        for (int row = 0; row < 2; ++row) {
            items.push_back(static_cast<unsigned short>(row));
            for (int order = row; order < 8; order += 2)
                items.push_back(plan.OrderItem(order));
        }
        CTrevantorEngine& engine = *document->Engine();
        {
            // Held over both writes, so that no engine step comes between imposing the sequence
            // and setting the incumbent's items. The readers lock is taken inside it, in that
            // order.
            const CStepLock step("test");
            EXPECT_TRUE(engine.ImponeGen(items.data(), static_cast<int>(items.size())));
            const std::lock_guard<std::recursive_mutex> readers(engine.GetReadersLock());
            // Taken with its update first, so that the decoding below keeps these items.
            engine.Incumbente("test", false, true)
                ->SetItems(items.data(), static_cast<int>(items.size()));
        }
        // Taken again for the decoded trips, which are read until the end of this method.
        const std::lock_guard<std::recursive_mutex> readers(engine.GetReadersLock());
        const TGen& incumbent = DecodedIncumbent(engine, "test");
        for (int row = 0; row < 2; ++row) {
            const CTruckTrips& trips = *PairTripsOf(incumbent, row);
            // Kept in the sequence the pair serves them, so the tests write routes[pair][place]
            // and do not depend on order numbers.
            routes[row] = PairOrders(trips);
            for (int trip = 0; trip < trips.GetTripCount(); ++trip)
                for (const CStopPoint& stop : trips.GetTrip(trip)->stops)
                    if (stop.order >= 0 && stop.order < 8 && IsOrderStopType(stop.type)) {
                        // The expected start equals the planned one, so no order begins late and a
                        // warning can only come from what a test adds.
                        OrderAt(stop.order).plan.realTimeStartMinute = stop.start;
                        starts[stop.order] = stop.start;
                    }
        }
        // The tests index places up to 3, so each route must really hold its four orders.
        EXPECT_EQ(routes[0].size(), 4u);
        EXPECT_EQ(routes[1].size(), 4u);
        return document;
    }

    static std::string Code(int order) { return OrderAt(order).Text(ORDER_CODE); }

    // The lateness mail's body; empty without a mail.
    std::string MailedWarnings(CTrevantorDoc& document)
    {
        // Without the wait, an empty list could just mean a mail that has not gone out yet.
        document.WaitForMails();
        const auto mails = mailPeer.Mails();
        // The warnings of one pass share a single mail, one line each.
        EXPECT_LE(mails.size(), 1u);
        return mails.empty() ? std::string() : mails.front()->body.front();
    }

    using Items = std::vector<unsigned short>;
    RecordingMailPeer mailPeer;
    std::vector<int> routes[2];
    int starts[8] = {};
};

TEST(FleetOrderIds, IdsBecomeTheOrderCodeOfTheFirstMatchWhateverTheirCase)
{
    COrders orders;
    // The ids of A2 and A3 differ only in case, so both match wf-8 and the order that comes first
    // must win.
    const char* ids[][2] = {{"A1", "wf-7"}, {"A2", "WF-8"}, {"A3", "wf-8"}};
    for (const auto& [code, id] : ids) {
        COrder& order = *orders.AddOrder();
        order.EditText(ORDER_CODE) = code;
        order.rare.Edit().fleetServiceId = id;
    }
    CSmartPtrArray<COrderConfirm> confirmations;
    for (const char* id : {"WF-7", "wf-8", "unknown", "wf-7"})
        confirmations.Add(FleetConfirmation(id, 600, 1));
    TranslateFleetOrderIds(orders, confirmations);
    std::vector<std::string> codes;
    for (const COrderConfirm* confirmation : confirmations)
        codes.push_back(confirmation->OrderId);
    // An id that matches no order keeps its text, and a repeated id is translated each time.
    EXPECT_EQ(codes, (std::vector<std::string>{"A1", "A2", "unknown", "A1"}));
}

TEST_F(FleetConfirmationsTest, AServedStopClosesTheStopsBeforeIt)
{
    auto document = OpenConfirmedPlan();
    const std::vector<int>& route = routes[0];
    CSmartPtrArray<COrderConfirm> confirmations;
    // Only the third stop of the route is confirmed, 5 minutes after its planned start.
    confirmations.Add(FleetConfirmation(Code(route[2]), starts[route[2]] + 5, 0));
    // No order has this code: the record must be passed over without spoiling the rest of the
    // pass.
    confirmations.Add(FleetConfirmation("NO-SUCH-ORDER", 600, 0));
    document->ProcesaConfirmadosWebFleet(confirmations);

    // Places 0 and 1 had no record of their own; they are closed because a later stop on the same
    // route was served. State 3 goes with served.
    for (int place : {0, 1, 2}) {
        SCOPED_TRACE(place);
        EXPECT_EQ(OrderAt(route[place]).plan.realTimeServed, 1);
        EXPECT_EQ(OrderAt(route[place]).plan.realTimeState, 3);
    }
    EXPECT_EQ(OrderAt(route[2]).plan.realTimeConfirmedMinute, starts[route[2]] + 5);
    // Closing works backwards only: the stop after the confirmed one stays open, and so does the
    // other pair's route.
    EXPECT_EQ(OrderAt(route[3]).plan.realTimeServed, 0);
    for (int order : routes[1])
        EXPECT_EQ(OrderAt(order).plan.realTimeServed, 0);
    ASSERT_FALSE(document->updates.empty());
    EXPECT_EQ(document->updates.front(), 1);
    EXPECT_EQ(document->GetTimerBusyCount(), 0);
    EXPECT_EQ(trv::GetStepCriticalSection().GetSections(), 0);
    // Five minutes late is under the limit, so no mail goes out.
    EXPECT_EQ(MailedWarnings(*document), "");
}

TEST_F(FleetConfirmationsTest, AnOrderUnderWayLateByMoreThanTheLimitIsMailed)
{
    struct TCase
    {
        int minutesLate;
        int lines;
    };
    // Twenty minutes late gives one warning line, and fifteen still gives none.
    for (const TCase test : {TCase{20, 1}, TCase{15, 0}}) {
        SCOPED_TRACE(test.minutesLate);
        // The mail peer lives across both rounds, and MailedWarnings accepts one mail at most.
        mailPeer.mails.clear();
        auto document = OpenConfirmedPlan();
        const int order = routes[0][0];
        CSmartPtrArray<COrderConfirm> confirmations;
        confirmations.Add(FleetConfirmation(Code(order), starts[order] + test.minutesLate, 1));
        document->ProcesaConfirmadosWebFleet(confirmations);
        // Under way sets state 2 and leaves the order unserved.
        EXPECT_EQ(OrderAt(order).plan.realTimeState, 2);
        EXPECT_EQ(OrderAt(order).plan.realTimeServed, 0);
        const std::string body = MailedWarnings(*document);
        EXPECT_EQ(FleetWarningLines(body), test.lines);
        if (test.lines == 0)
            continue;
        // The text takes hours and minutes apart, for the planned and the reported time: minute
        // 650 would appear as 10 and 50.
        const int reported = starts[order] + test.minutesLate;
        EXPECT_EQ(body, TranslateFormat("ServicioErrorTiempoReal", "PLATE0",
                                        "Customer " + std::to_string(order), starts[order] / 60,
                                        starts[order] % 60, reported / 60, reported % 60) +
                            "\r\n");
        EXPECT_EQ(mailPeer.Mails().front()->subject, Translate("ErrorConfirmacionesTiempoReal"));
        EXPECT_EQ(mailPeer.Mails().front()->recipients, std::vector<std::string>{"ops@client.org"});
    }
}

TEST_F(FleetConfirmationsTest, ACancelledOrderLeavesItsPairAndIsRejectedForIt)
{
    auto document = OpenConfirmedPlan();
    const int order = routes[1][1];
    COrder& cancelled = OrderAt(order);
    // The order gets a full assignment first; otherwise the empty texts and the -1 values checked
    // below could be there from the start.
    cancelled.plan.assigned = 2;
    cancelled.plan.assignedTrip = 1;
    cancelled.plan.assignedSubtrip = 2;
    cancelled.EditText(ASSIGNED_TRUCK) = "P1";
    cancelled.EditText(PREFIXED_RESOURCE) = "P1";
    CSmartPtrArray<COrderConfirm> confirmations;
    confirmations.Add(FleetConfirmation(Code(order), 0, 0, 1));
    document->ProcesaConfirmadosWebFleet(confirmations);

    EXPECT_EQ(cancelled.plan.assigned, 0);
    EXPECT_EQ(cancelled.plan.assignedTrip, -1);
    EXPECT_EQ(cancelled.plan.assignedSubtrip, -1);
    EXPECT_EQ(cancelled.Text(ASSIGNED_TRUCK), "");
    EXPECT_EQ(cancelled.Text(PREFIXED_RESOURCE), "");
    // The rejection is recorded against pair 1, which gave the order up, and not against pair 0,
    // which may still take it.
    EXPECT_TRUE(ModelContext().rejectionModel.IsUserRejected(order, 1));
    EXPECT_FALSE(ModelContext().rejectionModel.IsUserRejected(order, 0));
    // Nothing on its route counts as served.
    EXPECT_EQ(OrderAt(routes[1][0]).plan.realTimeServed, 0);
}

TEST_F(FleetConfirmationsTest, TheSameIdTwiceIsProcessedTwiceInListOrder)
{
    struct TCase
    {
        const char* name;
        bool servedLast;
        int state;
    };
    for (const TCase test :
         {TCase{"under way, then served", true, 3}, TCase{"served, then under way", false, 2}}) {
        SCOPED_TRACE(test.name);
        mailPeer.mails.clear();
        auto document = OpenConfirmedPlan();
        const int order = routes[0][1];
        // The two records carry different delays, 30 and 40 minutes, both well past the limit.
        COrderConfirm* underWay = FleetConfirmation(Code(order), starts[order] + 30, 1);
        COrderConfirm* served = FleetConfirmation(Code(order), starts[order] + 40, 0);
        CSmartPtrArray<COrderConfirm> confirmations;
        // Both rounds use the same two records and swap only their order in the list.
        confirmations.Add(test.servedLast ? underWay : served);
        confirmations.Add(test.servedLast ? served : underWay);
        document->ProcesaConfirmadosWebFleet(confirmations);
        // The last record in the list decides the state, but served stays 1 either way: a later
        // report of being under way does not reopen the stop.
        EXPECT_EQ(OrderAt(order).plan.realTimeState, test.state);
        EXPECT_EQ(OrderAt(order).plan.realTimeServed, 1);
        // Two late records for the same order still make a single warning line.
        EXPECT_EQ(FleetWarningLines(MailedWarnings(*document)), 1);
    }
}

TEST_F(FleetConfirmationsTest, APairWithoutNewsWarnsOnceAPass)
{
    auto document = OpenConfirmedPlan();
    // The whole second route is under way, with each expected start 30 minutes before the planned
    // one, so all four orders could give a warning.
    for (int order : routes[1]) {
        OrderAt(order).plan.realTimeState = 2;
        OrderAt(order).plan.realTimeStartMinute = starts[order] - 30;
    }
    CSmartPtrArray<COrderConfirm> confirmations;
    // Only pair 0 sends news, and it is on time, so the warning must come from pair 1.
    confirmations.Add(FleetConfirmation(Code(routes[0][0]), starts[routes[0][0]], 0));
    document->ProcesaConfirmadosWebFleet(confirmations);

    // Four delayed orders on the silent pair, yet one line.
    EXPECT_EQ(FleetWarningLines(MailedWarnings(*document)), 1);
    // Only the order that gave the warning has its expected start moved up to the planned one; the
    // next keeps its old value, so a later pass still finds it delayed.
    EXPECT_EQ(OrderAt(routes[1][0]).plan.realTimeStartMinute, starts[routes[1][0]]);
    EXPECT_EQ(OrderAt(routes[1][1]).plan.realTimeStartMinute, starts[routes[1][1]] - 30);
}

TEST_F(FleetConfirmationsTest, TheVariantFixesOrdersUnderWayAndKeepsConfirmationsAsWindows)
{
    auto document = OpenConfirmedPlan();
    const int underWay = routes[0][1];
    // Makes UpdateEngineData note this order's place before the engine can renumber it.
    document->watched = underWay;
    OrderAt(underWay).plan.realTimeState = 2;
    // The start of this window, 700, is what the variant must take as the confirmed minute.
    OrderAt(underWay).realTimeWindows.InsertWindow(700, 715);
    const int servedOrder = routes[1][2];
    const int movingOrder = routes[1][3];
    CSmartPtrArray<COrderConfirm> confirmations;
    confirmations.Add(FleetConfirmation(Code(servedOrder), 650, 0));
    confirmations.Add(FleetConfirmation(Code(movingOrder), 660, 1));
    const TraceCapture trace;
    document->ProcesaEstadosWebFleet(confirmations);

    const COrder& fixed = OrderAt(underWay);
    // The order has no record in this list: its state 2 from before is enough for it to be served
    // and fixed to pair 0, which planned it.
    EXPECT_EQ(fixed.plan.realTimeState, 3);
    EXPECT_EQ(fixed.plan.realTimeServed, 1);
    EXPECT_EQ(fixed.plan.assigned, 1);
    EXPECT_EQ(fixed.Text(ASSIGNED_TRUCK), "P0");
    EXPECT_EQ(fixed.Text(ASSIGNED_DRIVER), "DP0");
    EXPECT_EQ(fixed.plan.realTimeConfirmedMinute, 700);
    // Trips are numbered from 1, so this shows that a trip was really assigned.
    EXPECT_GE(fixed.plan.assignedTrip, 1);
    // Its place counts every order stop before it: the first pair's first order is the first.
    EXPECT_EQ(document->placesSeen, std::vector<int>{2});
    EXPECT_NE(trace.Text().find("Asignado -> Pedido:Customer " + std::to_string(underWay) +
                                " Hora=[700]"),
              std::string::npos);

    // The variant gives states one lower than the other path: served becomes 2 instead of 3, and
    // under way 1 instead of 2.
    const struct
    {
        int order;
        int minutes;
        int state;
    } recorded[] = {{servedOrder, 650, 2}, {movingOrder, 660, 1}};
    for (const auto& expected : recorded) {
        SCOPED_TRACE(expected.order);
        const CTimeTable& windows = OrderAt(expected.order).realTimeWindows;
        ASSERT_EQ(windows.GetSize(), 1);
        // The confirmed minute becomes a window of 15 minutes, for example 650 to 665, with no
        // first or last day set.
        EXPECT_EQ(windows[0], CTimeWindow(expected.minutes, expected.minutes + 15));
        EXPECT_EQ(windows.firstDay, UnsetDay);
        EXPECT_EQ(windows.lastDay, UnsetDay);
        EXPECT_EQ(OrderAt(expected.order).plan.realTimeState, expected.state);
        // Not fixed in this pass, not even the served order, which now has the state and the kind
        // of window that underWay had before it.
        EXPECT_EQ(OrderAt(expected.order).plan.assigned, 0);
    }
    // One engine update covers the fixed order and both recorded ones.
    EXPECT_EQ(document->updates, std::vector<int>{1});
}

TEST_F(FleetConfirmationsTest, AFailedRequestChangesNothingUnlessTheVariantRuns)
{
    for (const int variant : {0, 1}) {
        SCOPED_TRACE(variant);
        auto document = OpenConfirmedPlan();
        UserParameters().TiempoRealConfirmacionesAleatorias = variant;
        // Nothing listens there: the request fails at once.
        UserParameters().UrlTomTomWork = "127.0.0.1:1";
        // Both flags are set so that the check goes as far as making the request.
        bTomTomWorkEnabled = 1;
        bTomTomWorkConnected = 1;
        const int underWay = routes[0][0];
        OrderAt(underWay).plan.realTimeState = 2;
        document->CheckFleetConfirmations();
        // With the variant on, an order already under way moves from 2 to 3 although no
        // confirmation arrived; with it off, the failed request leaves the order and the engine
        // alone.
        EXPECT_EQ(OrderAt(underWay).plan.realTimeState, variant ? 3 : 2);
        EXPECT_EQ(document->updates, variant ? std::vector<int>{1} : std::vector<int>{});
    }
}

} // namespace
