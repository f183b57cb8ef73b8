// Order questions that arrive through the queue: the request's fields, the answers' texts and
// the search of the order, with a transport that records what would be sent.

#include "app/QueueRequests.h"

#include "BatchCompany.h"
#include "document/QueueTransport.h"
#include "model/OrderLine.h"
#include "model/Orders.h"
#include "optimiser/LateOrders.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

// Checks the queue's text protocol at three levels: tab-separated text parsed into a request,
// result rows formatted into the reply, and a whole question passed through the handler to the
// transport. The parse and format tests work on plain values and need no plan. The handler tests
// first fill the order list of the shared ModelContext, then compare the bodies sent, where an
// empty list means that the requester got nothing.
class RecordingTransport : public QueueTransport
{
  public:
    int SendQueueMessage(const std::string& destination, const std::string& label,
                         const std::string& body) override
    {
        EXPECT_EQ(label, "");
        sent.emplace_back(destination, body);
        return 0;
    }
    std::vector<std::pair<std::string, std::string>> sent;
};

TEST(QueueRequestParseTest, FieldsSkipEmptyOnesAndReadNumbersAsTheCLibraryDoes)
{
    TQueueRequest request;
    // Doubled tabs leave no empty field, so "ab12" is the second field, "x" the fourth and "2" the
    // fifth. The seventh, "extra", changes nothing. False goes with an empty reply text: the
    // request still has to be worked on.
    EXPECT_FALSE(request.Parse("DIRECT=OS:pc\\q\t\tab12\t1\tx\t\t2\t1\textra"));
    EXPECT_EQ(request.replyAddress, "DIRECT=OS:pc\\q");
    EXPECT_EQ(request.searchText, "ab12");
    EXPECT_EQ(request.propose, 1);
    EXPECT_EQ(request.bringIn, 0); // "x" is not a number
    EXPECT_EQ(request.searchMode, 2);
    EXPECT_EQ(request.outputs, 1);
    EXPECT_TRUE(request.replyText.empty());

    TQueueRequest four;
    // Four fields are one short, as the search mode is missing. True tells the caller that the
    // reply text is already set.
    EXPECT_TRUE(four.Parse("q\tab\t0\t0"));
    EXPECT_EQ(four.replyText, "0\tMENSAJE INCOMPLETO");
    TQueueRequest none;
    // Separators alone give no field at all, which counts as an empty request and not as an
    // incomplete one, so no reply text is announced.
    EXPECT_FALSE(none.Parse("\t\t"));
    EXPECT_TRUE(none.IsEmpty());

    // Numbers past an int's range read as its nearest end, not as whatever the cut leaves.
    TQueueRequest huge;
    EXPECT_FALSE(huge.Parse("q\tx\t99999999999999\t-99999999999999\t4294967962"));
    EXPECT_EQ(huge.propose, std::numeric_limits<int>::max());
    EXPECT_EQ(huge.bringIn, std::numeric_limits<int>::min());
    // 4294967962 is 2^32 + 666. Cut to 32 bits it would become 666, the mode that the handler
    // answers as a connection test.
    EXPECT_NE(huge.searchMode, kQueueConnectionTest);
}

TPackData Row(double key, const std::string& code)
{
    TPackData row;
    row.sortKey = key;
    row.orderCode = code;
    return row;
}

TEST(QueueReplyTest, SixLowestRowsLowestFirstAndEmptied)
{
    TQueueRequest request;
    // Nine rows in mixed order. The code repeats the key, so the reply shows which rows were kept:
    // K1 to K6, while 7, 8 and 9 are dropped.
    for (const double key : {9.0, 3.0, 7.0, 1.0, 8.0, 2.0, 6.0, 5.0, 4.0})
        request.rows.push_back(Row(key, "K" + std::to_string(static_cast<int>(key))));
    TQueueReply::Format(request);
    EXPECT_TRUE(request.rows.empty());
    std::string expected = "1\t6\t";
    // Fields that Row() leaves alone still take their place, as empty text, 0 or 0.00. The last 0
    // is the row's count of groups.
    for (int key = 1; key <= 6; ++key)
        expected += "K" + std::to_string(key) + "\t\t0\t\t\t0\t0\t0.00\t0.00\t0\t0\t";
    EXPECT_EQ(request.replyText, expected);

    // No rows is still a success answer, with a count of 0.
    TQueueRequest empty;
    TQueueReply::Format(empty);
    EXPECT_EQ(empty.replyText, "1\t0\t");
}

TEST(QueueReplyTest, RowGroupsAndItemsCarryTheServiceTimeBeforeTheWindows)
{
    TPackData row = Row(0, "P1");
    row.pairCode = "T1-D1";
    row.pairRow = 3;
    row.serviceTime = "05/03/2027-09:30";
    row.windows = "05/03/2027|08:00 - 12:00#";
    row.trip = 1;
    row.stop = 2;
    row.totalKm = 123.456;
    row.totalCost = 78.9;
    row.solution = 4;
    // The item holds "w" before "t", but the reply writes "t" first. Each level is preceded by its
    // count: one group, then V1, 7, and one item.
    row.trips.push_back({"V1", 7, {{540, "P0", "Bar", "w", "t"}}});
    TQueueRequest request;
    request.rows.push_back(row);
    TQueueReply::Format(request);
    EXPECT_EQ(request.replyText, "1\t1\tP1\tT1-D1\t3\t05/03/2027-09:30\t05/03/2027|08:00 - 12:00#"
                                 "\t1\t2\t123.46\t78.90\t4\t1\tV1\t7\t1\t540\tP0\tBar\tt\tw\t");
}

TEST(QueueReplyTest, AnOptimiserRecordBecomesARowWithItsLateOrdersAsOneGroup)
{
    TRetrasados record;
    record.cost = 12.5;
    record.orderCode = "P1";
    record.km = 40.126;
    record.money = 99.5;
    record.minutesOutOfWindows = 17;
    record.pairRow = 2;
    record.lorryText = "T1 / R1";
    record.trip = 1;
    record.stop = 4;
    record.arrival = "05/03/2027-09:30";
    record.serviceDays = "05/03/2027|08:00-12:00#";
    TQueueRequest request;
    // Packed before the late order is added, so this row ends with a group count of 0. The cost
    // becomes the sort key and does not appear in the reply.
    request.rows.push_back(PackRow(record));
    EXPECT_EQ(request.rows[0].sortKey, 12.5);
    record.lateOrders.push_back({"P7", "Bar", 25, "05/03/2027-13:25", "05/03/2027|10:00-13:00#"});
    // Both rows have the key 12.5, and the expected text keeps them in the order they were added.
    request.rows.push_back(PackRow(record));
    TQueueReply::Format(request);
    const std::string head = "P1\tT1 / R1\t2\t05/03/2027-09:30\t05/03/2027|08:00-12:00#\t1\t4"
                             "\t40.13\t99.50\t17\t";
    // The late order's 25 moves ahead of its code and name, and the group takes the lorry text as
    // its name.
    EXPECT_EQ(request.replyText, "1\t2\t" + head + "0\t" + head +
                                     "1\tT1 / R1\t1\t1\t25\tP7\tBar\t05/03/2027-13:25"
                                     "\t05/03/2027|10:00-13:00#\t");
}

TEST(QueueReplyTest, NumbersKeepTheirPointUnderAGermanLocale)
{
    // Copied, because a later setlocale call may overwrite the string that the returned pointer
    // refers to.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // A failed call leaves the locale as it was, so the skip has nothing to restore.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "no de_DE locale on this machine";
    TPackData row = Row(0, "P1");
    row.totalKm = 3.14159;
    TQueueRequest request;
    request.rows.push_back(row);
    TQueueReply::Format(request);
    // The locale belongs to the whole process, so it is put back before the check. The German one
    // would print 3,14.
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(request.replyText, "1\t1\tP1\t\t0\t\t\t0\t0\t3.14\t0.00\t0\t0\t");
}

class QueueHandlerTest : public BatchCompanyTest
{
  protected:
    COrder& AddOrder(const std::string& code, const std::string& customer, const std::string& phone)
    {
        COrder& order = *ModelContext().orders.AddOrder();
        order.EditText(ORDER_CODE) = code;
        order.customer.location.code = customer;
        order.customer.location.phoneNumber = phone;
        return order;
    }
    void AddLine(COrder& order, const std::string& phone)
    {
        auto line = std::make_unique<COrderLine>();
        line->customer.location.phoneNumber = phone;
        // The unique_ptr gives up the line here, and the order's list holds it from then on.
        order.lines.Add(line.release());
    }
    // Each question gets its own handler and transport, so no waiting or held request carries over
    // to the next. Only answers sent before the call returns are collected.
    std::vector<std::string> Ask(CTrevantorDoc* document, const std::string& text)
    {
        RecordingTransport transport;
        CQueueRequestHandler handler(document, transport);
        handler.OnMensajeColaRecibido(QByteArray::fromStdString(text));
        std::vector<std::string> bodies;
        for (const auto& [destination, body] : transport.sent) {
            EXPECT_EQ(destination, "REPLY");
            bodies.push_back(body);
        }
        return bodies;
    }
};

TEST_F(QueueHandlerTest, AnswersWithoutAnOptimiser)
{
    CTrevantorDoc document;
    AddOrder("A1", "C1", "555");
    AddOrder("B2", "C2", "555");
    // The order's own phone is empty, so 777 can be found only through its lines.
    COrder& lines = AddOrder("C3", "C3", "");
    AddLine(lines, "777");
    AddLine(lines, "777");
    AddOrder("D4", "SHOP", "888");
    AddOrder("E5", "SHOP", "999");

    using Replies = std::vector<std::string>;
    const Replies unknown{"0\tPEDIDO DESCONOCIDO"};
    // With the third field at 1, a found order gets two messages: that it was located, then that
    // the planner cannot go on by itself, as this document has no optimiser.
    const Replies found{"0\tPEDIDO UBICADO CON EXITO",
                        "0\tPLANIFICADOR NECESITA INTERVENCION MANUAL"};
    struct Case
    {
        CTrevantorDoc* document;
        const char* request;
        int customerInLines;
        Replies replies;
    };
    // The first two answers need no document. The fifth field picks the search: 0 by customer, 1
    // by order code, 2 by phone, and "shop" and "a1" match whatever their case. 555 belongs to two
    // orders and is refused as ambiguous, while SHOP, also shared by two, is accepted. NEW is not
    // in the list, but its fourth field asks to bring it in, so the stopped optimiser is reported
    // instead of an unknown order.
    const Case cases[] = {
        {nullptr, "REPLY\tA1\t1\t0", 0, {"0\tMENSAJE INCOMPLETO"}},
        {nullptr, "REPLY\tanything\t0\t0\t666", 0, {"0\tCONEXION CON TREVANTOR OK"}},
        {nullptr, "REPLY\tA1\t1\t0\t1", 0, {}}, // no plan open
        {&document, "REPLY\tZZ\t1\t0\t1", 0, unknown},
        {&document, "REPLY\t555\t1\t0\t2", 0, {"0\tMAS DE UN RESULTADO MISMO PATRON DE BUSQUEDA"}},
        {&document, "REPLY\t777\t1\t0\t2", 1, found},  // two lines of one order
        {&document, "REPLY\tshop\t1\t0\t0", 0, found}, // the first of two
        {&document, "REPLY\ta1\t1\t0\t1", 0, found},
        {&document, "REPLY\tA1\t0\t0\t1\t1", 0, {}}, // outputs: nothing sent
        {&document, "REPLY\tA1\t0\t0\t1", 0, {}},    // not in a plan: no answer
        {&document, "REPLY\tNEW\t0\t1\t1", 0, {"0\tMOTOR DE PLANIFICACION PARADO"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        // Set for every case, as the parameters are shared and the 1 of the 777 case would
        // otherwise stay on for those after it.
        UserParameters().CustomerInOrderLines = c.customerInLines;
        EXPECT_EQ(Ask(c.document, c.request), c.replies);
    }
}

TEST_F(QueueHandlerTest, KindZeroTakesTheFirstMatchAndPhonesCountEachOrderOnce)
{
    AddOrder("A1", "SHOP", "");
    AddOrder("B2", "SHOP", "");
    COrder& lines = AddOrder("C3", "C3", "");
    AddLine(lines, "777");
    AddLine(lines, "777");
    const COrders& orders = ModelContext().orders;
    const TQueueOrderMatch first = FindQueueOrder(orders, 0, "shop");
    EXPECT_EQ(first.index, 0);
    UserParameters().CustomerInOrderLines = 1;
    // Kind 5 searches phones too. Both lines of C3 match, yet the count is 1, so the order is not
    // taken for an ambiguous result. Its index, 2, counts from zero.
    const TQueueOrderMatch phone = FindQueueOrder(orders, 5, "777");
    EXPECT_EQ(phone.index, 2);
    EXPECT_EQ(phone.count, 1);
}

} // namespace
