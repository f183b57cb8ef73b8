// The order import: records into orders and lines, pieces within the limits, periodic copies,
// merging a re-read into the orders present, the questions and the list it shows.

#include "model/OrdersImport.h"

#include "CatalogueModelTest.h"
#include "KLV/Fetch.h"
#include "MemoryFieldRecord.h"
#include "TempFolder.h"
#include "TestPaths.h"
#include "model/ModelContext.h"
#include "model/ModelDialogs.h"
#include "model/Orders.h"
#include "model/Resources.h"
#include "params/FetchFieldRecord.h"
#include "params/Parameters.h"
#include "platform/Profile.h"
#include "platform/UserPrompt.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace {

using Row = CMemoryFieldRecord::Row;

// The passed extras form the base of the row. Order, product and quantity are assigned over them,
// while the customer code and name are emplaced, so a value in the extras wins: {{"CUSTOMER_NAME",
// ""}} keeps the name empty, but a PRODUCT_CODE given there would be overwritten by the argument.
Row Line(const std::string& code, const std::string& product, float quantity, Row extra = {})
{
    Row row = std::move(extra);
    row["ORDER_CODE"] = code;
    row.emplace("CUSTOMER_CODE", "C-" + code);
    row.emplace("CUSTOMER_NAME", "Customer " + code);
    row["PRODUCT_CODE"] = product;
    row["PRODUCT_QUANTITY"] = std::to_string(quantity);
    return row;
}

// Stands in for the planning engine and accepts every removal. It logs the item indexes in call
// order, so a test can check both which items went and in what sequence.
class CountingEngine : public CFleetEngine
{
  public:
    bool RemovePairItem(int) override { return true; }
    void RecreateFirstWorkspaceTrips() override {}
    void InsertItems(int) override {}
    bool RemoveItem(int item) override
    {
        removed.push_back(item);
        // Reads the shared model list at the moment of the call. With three orders, a 2 here
        // proves the order had already left the list when its item was removed.
        orderCounts.push_back(ModelContext().orders.GetSize());
        return true;
    }
    void RebuildWorkspaces() override { ++rebuilt; }
    std::vector<int> removed;
    // The orders listed when each item left: the engine re-evaluates against that list.
    std::vector<int> orderCounts;
    int rebuilt = 0;
};

// A source whose records report required fields that came empty.
class ReportingSource : public CMemoryRecordSource
{
  public:
    // Wraps the orders table alone. Other definitions, and an orders table that fails to open,
    // come back exactly as the base source returned them, and ordersOpen then keeps its earlier
    // value.
    std::unique_ptr<CFieldRecord> Open(const std::string& definition,
                                       const TFieldRecordOpen& how) override
    {
        auto opened = CMemoryRecordSource::Open(definition, how);
        if (!opened || definition != "INT_ORDERS")
            return opened;
        ordersOpen = how;
        return std::make_unique<Reporting>(std::move(opened), missing);
    }
    std::string missing;
    TFieldRecordOpen ordersOpen;

  private:
    // Forwards everything but the report to the in-memory record.
    class Reporting : public CMemoryFieldRecord
    {
      public:
        // The base is initialised before the members, so inner is still valid when its rows are
        // taken and is moved from afterwards. The rows are shared by pointer, not copied, which is
        // why the opened record is kept alive in m_inner. The cast relies on the base source
        // handing out CMemoryFieldRecord objects.
        Reporting(std::unique_ptr<CFieldRecord> inner, std::string missing)
            : CMemoryFieldRecord(&static_cast<CMemoryFieldRecord&>(*inner).Rows()),
              m_inner(std::move(inner)), m_missing(std::move(missing))
        {
        }
        // With an empty field name nothing is added, so a test that leaves missing alone gets a
        // source without complaints.
        void TakeReadMessages(CSmartStringArray& messages) override
        {
            if (!m_missing.empty())
                messages.Add("The field " + m_missing + " is required");
        }

      private:
        std::unique_ptr<CFieldRecord> m_inner;
        std::string m_missing;
    };
};

class OrdersImportTest : public CatalogueModelTest
{
  protected:
    // Resources are reset before a derived fixture attaches its engine. Day 46000 is 9 December
    // 2025, and the date checks in the tests count from it.
    void SetUp() override
    {
        CatalogueModelTest::SetUp();
        ResetResources();
        request.planningDate = trv::OleDate(46000.0);
        request.messages = &messages;
    }
    void TearDown() override
    {
        // The engine may be a member of the fixture, so the global pointer is dropped before the
        // fixture is destroyed.
        Resources().engine = nullptr;
        ResetResources();
        CatalogueModelTest::TearDown();
    }

    // Replaces the table behind the chosen kind and runs the import: kind 3 reads CUSTOMER_ORDERS,
    // the other kinds used here INT_ORDERS. Calling it again with append set plays the re-read of
    // a changed file. Other request fields, such as onlyNewOrders or removedCount, carry over
    // between calls, so a test that sets one must undo it if a later import should not see it.
    int Import(std::vector<Row> rows, bool append = false, int kind = 1)
    {
        source.tables[kind == 3 ? "CUSTOMER_ORDERS" : "INT_ORDERS"] = std::move(rows);
        request.sourceKind = kind;
        request.append = append;
        return Orders().GeneralImport(source, request);
    }

    static COrders& Orders() { return ModelContext().orders; }
    static COrder& At(int index) { return *Orders()[index]; }
    // The order must have at least one line; with none the index would be -1.
    static const COrderLine& LastLine(int index)
    {
        return *At(index).lines[At(index).lines.GetSize() - 1];
    }

    ReportingSource source;
    TOrdersImport request;
    CSmartStringArray messages;
};

// ---- Records, pieces and periodic copies
// ---------------------------------------------------------

TEST_F(OrdersImportTest, RecordsOfOneCodeAreLinesOfOneOrder)
{
    // Five records give two orders: both A1 records join, B2 stands alone, and the ones with a
    // blank order code or a blank customer name are skipped without failing the import.
    ASSERT_EQ(Import({Line("A1", "P1", 4), Line("A1", "P2", 6), Line("B2", "P1", 1),
                      Line("", "P1", 1), Line("C3", "P1", 1, {{"CUSTOMER_NAME", ""}})}),
              1);
    EXPECT_EQ(request.recordsRead, 5); // the skipped records count as read
    ASSERT_EQ(Orders().GetSize(), 2);
    EXPECT_EQ(At(0).Text(ORDER_CODE), "A1");
    EXPECT_EQ(At(0).lines.GetSize(), 2);
    // The order remembers the name of the definition it was read through.
    EXPECT_EQ(At(0).Text(SECCION_ORIGINAL), "INT_ORDERS");
    EXPECT_EQ(At(1).Text(ORDER_CODE), "B2");
    EXPECT_EQ(At(1).plan.index, 1);
}

TEST_F(OrdersImportTest, LinesOverTheLimitsAreCutIntoPieces)
{
    struct Case
    {
        const char* name;
        Row limits;
        float quantity;
        float volume;
        std::vector<float> quantities;
        std::vector<int> partitions;
        std::vector<int> linePartitions;
    };
    // Quantity 25 under a limit of 10 gives 10, 10 and 5. A volume of 25 over 5 units is 5 a unit,
    // so a limit of 10 allows 2 units a piece: 2, 2 and 1. A limit under one unit does not cut at
    // all, and both partition numbers stay 0. When a line is cut, the order's number and the
    // line's number follow different series, 0, 1, 3 against 1, 2, 3, so one cannot be used for
    // the other.
    const Case cases[] = {
        {"quantity limit",
         {{"ORDER_MAX_QUANTITY", "10"}},
         25,
         50,
         {10, 10, 5},
         {0, 1, 3},
         {1, 2, 3}},
        {"below one unit", {{"ORDER_MAX_QUANTITY", "0.5"}}, 25, 50, {25}, {0}, {0}},
        {"volume limit", {{"ORDER_MAX_VOLUME", "10"}}, 5, 25, {2, 2, 1}, {0, 1, 3}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Row extra = c.limits;
        // The volume belongs to the whole record, not to one unit, so the pieces must add up to it
        // again.
        extra["PRODUCT_VOLUME"] = std::to_string(c.volume);
        // This is not an append, so each case starts from a list holding its own pieces and
        // nothing of the previous case.
        ASSERT_EQ(Import({Line("A1", "P1", c.quantity, extra)}), 1);
        ASSERT_EQ(Orders().GetSize(), static_cast<int>(c.quantities.size()));
        float volume = 0;
        for (int i = 0; i < Orders().GetSize(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_EQ(At(i).lines.GetSize(), 1);
            EXPECT_FLOAT_EQ(LastLine(i).quantity, c.quantities[i]);
            // Quantity and volume move in proportion.
            EXPECT_FLOAT_EQ(LastLine(i).volume, c.quantities[i] * c.volume / c.quantity);
            EXPECT_EQ(At(i).plan.partitionNumber, c.partitions[i]);
            EXPECT_EQ(LastLine(i).partition, c.linePartitions[i]);
            EXPECT_EQ(At(i).Text(ORDER_CODE), "A1");
            volume += LastLine(i).volume;
            if (c.limits.count("ORDER_MAX_VOLUME")) {
                EXPECT_LE(LastLine(i).volume, 10.0f);
            }
        }
        EXPECT_FLOAT_EQ(volume, c.volume);
    }
}

TEST_F(OrdersImportTest, ItemsAreNeverCutAndEveryPieceHoldsSome)
{
    // With this parameter on, the quantity comes from items times factor: the record says 0, yet 3
    // items of 4 make 12. Each piece then holds 4, above the limit of 3, because an item is the
    // smallest part a cut can leave.
    UserParameters().UsingMultiplicativeFactors = 1;
    // Three items of 4 under a limit of 3: one item a piece, none empty.
    ASSERT_EQ(Import({Line("A1", "P1", 0,
                           {{"PRODUCT_NUMBER_OF_ITEMS", "3"},
                            {"PRODUCT_MULTIPLICATIVE1", "4"},
                            {"ORDER_MAX_QUANTITY", "3"}})}),
              1);
    ASSERT_EQ(Orders().GetSize(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(LastLine(i).items, 1) << i;
        EXPECT_FLOAT_EQ(LastLine(i).quantity, 4) << i;
    }
}

TEST_F(OrdersImportTest, ARecordBecomesAtMostAThousandPieces)
{
    // The last piece keeps the rest, so nothing of the line is lost.
    ASSERT_EQ(Import({Line("A1", "P1", 5000, {{"ORDER_MAX_QUANTITY", "1"}})}), 1);
    // The cap leaves 999 pieces of 1 and a last one of 5000 - 999 = 4001, which is allowed to
    // exceed the limit.
    ASSERT_EQ(Orders().GetSize(), 1000);
    float total = 0;
    for (int i = 0; i < Orders().GetSize(); ++i)
        total += LastLine(i).quantity;
    EXPECT_FLOAT_EQ(total, 5000);
    EXPECT_FLOAT_EQ(LastLine(999).quantity, 4001);
}

TEST_F(OrdersImportTest, APeriodicRecordIsCopiedOncePerPeriod)
{
    // Three visits in seven days give windows starting at 46000, 46002 and 46004, each ending two
    // days after its start. The permitted gap between related copies is that step of 2 less or
    // plus one day, hence 1 and 3.
    UserParameters().AvailableDays = 7;
    ASSERT_EQ(Import({Line("A1", "P1", 5, {{"FREQUENCY", "3"}})}), 1);
    ASSERT_EQ(Orders().GetSize(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TOrderPlanFields& plan = At(i).plan;
        // Copies are numbered from 1, unlike the pieces of a cut line, whose first order has 0.
        EXPECT_EQ(plan.partitionNumber, i + 1);
        EXPECT_DOUBLE_EQ(plan.fromDay.GetValue(), 46000.0 + 2 * i);
        EXPECT_DOUBLE_EQ(plan.toDay.GetValue(), plan.fromDay.GetValue() + 2);
        EXPECT_EQ(plan.minimumDaysBetweenRelated, 1);
        EXPECT_EQ(plan.maximumDaysBetweenRelated, 3);
        // A starts-with test: the copies share a relation code built on the order code, and what
        // follows the prefix is left open.
        EXPECT_EQ(At(i).Text(RELATION_CODE).rfind("A1", 0), 0u);
        // Each copy carries the full quantity; the 5 is not shared out among the three.
        EXPECT_FLOAT_EQ(LastLine(i).quantity, 5);
    }
}

// ---- Outcomes
// ------------------------------------------------------------------------------------

TEST_F(OrdersImportTest, FailuresKeepOrReportAsTheyShould)
{
    ASSERT_EQ(Import({Line("A1", "P1", 1)}), 1);

    // A cancelled filter and a source that does not open end the import before anything goes.
    CRecordingFilterDialogFactory filters;
    // Kind 3 puts the orders filter dialog before the read, so cancelling it returns 0 with A1
    // still listed.
    filters.cancel = true;
    EXPECT_EQ(Import({Line("B1", "P1", 1)}, false, 3), 0);
    ASSERT_EQ(Orders().GetSize(), 1);
    EXPECT_EQ(filters.created.size(), 1u);
    EXPECT_EQ(filters.created[0].first, FILTER_ORDERS);
    filters.cancel = false;
    source.tables.erase("INT_ORDERS");
    // The cancelled import left the kind at 3, which would bring the filter dialog up again.
    request.sourceKind = 1;
    // Called directly, since the Import helper would put the erased table back.
    EXPECT_EQ(Orders().GeneralImport(source, request), 0);
    EXPECT_EQ(Orders().GetSize(), 1);

    // A required field that came empty: the records are read, the result is 0.
    source.missing = "CUSTOMER_CODE";
    // Unlike the two failures above, this one comes after the list was replaced: B1 is in and A1
    // is gone, although the result is 0 and one message explains why.
    EXPECT_EQ(Import({Line("B1", "P1", 1)}), 0);
    EXPECT_EQ(Orders().GetSize(), 1);
    EXPECT_EQ(At(0).Text(ORDER_CODE), "B1");
    ASSERT_EQ(messages.GetSize(), 1);

    // A kind without a definition reads nothing and succeeds.
    request.sourceKind = 7;
    messages.SetSize(0);
    source.missing.clear();
    // The result is 1 and B1 from the previous step stays, so an unknown kind does not empty the
    // list.
    EXPECT_EQ(Orders().GeneralImport(source, request), 1);
    EXPECT_EQ(Orders().GetSize(), 1);
}

TEST_F(OrdersImportTest, TheOrderCodeArgumentAndTheDatabaseConditionFilter)
{
    // A quote inside the code has to be doubled in the filter, otherwise it would end the quoted
    // value early: A"1 becomes "A""1".
    request.orderCode = "A\"1";
    Import({Line("A1", "P1", 1)});
    EXPECT_EQ(source.ordersOpen.filter, "ORDER_CODE=\"A\"\"1\"");
    // The planning date 46000 reaches the source as day, month and year without separators.
    EXPECT_EQ(source.ordersOpen.date, "09122025");
}

TEST_F(OrdersImportTest, ThePlanningDateComesFromTheOrdersWhenNotAsked)
{
    // With asking switched off the date is taken from the records. The earliest FROM_DAY wins
    // whatever the record order, so 46001 is set even though 46003 is read first and the request
    // itself holds 46000.
    UserParameters().AskForDate = 0;
    UserParameters().SchedulingTime = 1;
    trv::OleDate set;
    ModelContext().setPlanningDate = [&](const trv::OleDate& date) { set = date; };
    ASSERT_EQ(Import({Line("A1", "P1", 1, {{"FROM_DAY", "46003"}}),
                      Line("B1", "P1", 1, {{"FROM_DAY", "46001"}})}),
              1);
    EXPECT_DOUBLE_EQ(set.GetValue(), 46001.0);
}

// ---- Appending
// -----------------------------------------------------------------------------------

class OrdersAppendTest : public OrdersImportTest
{
  protected:
    void SetUp() override
    {
        OrdersImportTest::SetUp();
        UserParameters().SiempreAñadirPedidos = 0;
        // Attached after the base set-up, which resets the resources and would otherwise drop the
        // pointer.
        Resources().engine = &engine;
    }
    CountingEngine engine;
};

TEST_F(OrdersAppendTest, AReReadKeepsThePlannersAssignmentWhenAsked)
{
    const std::vector<Row> file = {Line("A1", "P1", 1), Line("B1", "P1", 2)};
    // Both passes use the same file, and the first import of each is a plain one, so the second
    // pass does not inherit the planner's edits from the first.
    for (const int keep : {1, 0}) {
        SCOPED_TRACE(keep);
        UserParameters().MantenerAsignaciones = keep;
        ASSERT_EQ(Import(file), 1);
        At(0).EditText(ASSIGNED_TRUCK) = "T1";
        At(0).EditText(ASSIGNED_DRIVER) = "D1";
        At(0).plan.assigned = 1;
        At(0).plan.assignedTrip = 2;
        // Kept for comparing addresses and never dereferenced, because the append puts a new
        // object in this position.
        const COrder* before = &At(0);

        ASSERT_EQ(Import(file, true), 1);
        ASSERT_EQ(Orders().GetSize(), 2);
        EXPECT_NE(&At(0), before); // replaced in place
        EXPECT_EQ(At(0).Text(ORDER_CODE), "A1");
        EXPECT_EQ(At(0).Text(ASSIGNED_TRUCK), keep ? "T1" : "");
        EXPECT_EQ(At(0).Text(ASSIGNED_DRIVER), keep ? "D1" : "");
        // A trip of -1 means unassigned, which is what a re-read leaves when assignments are not
        // kept.
        EXPECT_EQ(At(0).plan.assignedTrip, keep ? 2 : -1);
        // An order that replaces one already listed does not count as added.
        EXPECT_EQ(At(0).plan.addedByAppend, 0);
    }
}

TEST_F(OrdersAppendTest, AnOrderMarkedForDeletionLeavesTheListBeforeItsItem)
{
    ASSERT_EQ(Import({Line("A1", "P1", 1), Line("B1", "P1", 2), Line("C1", "P1", 3)}), 1);
    // With this off, A1 and C1 stay although the appended records lack them; B1 goes because its
    // own record is marked.
    UserParameters().SiempreAñadirPedidosBorrando = 0;
    ASSERT_EQ(Import({Line("B1", "P1", 2, {{"DELETE_IF_EXISTS", "1"}})}, true), 1);
    ASSERT_EQ(Orders().GetSize(), 2);
    EXPECT_EQ(At(1).Text(ORDER_CODE), "C1");
    EXPECT_EQ(engine.removed, (std::vector<int>{1}));
    // Three orders were listed, so a count of 2 shows B1 left the list first.
    EXPECT_EQ(engine.orderCounts, (std::vector<int>{2}));
}

TEST_F(OrdersAppendTest, OrdersTheSourceNoLongerHasGoWhenAsked)
{
    ASSERT_EQ(Import({Line("A1", "P1", 1), Line("B1", "P1", 2), Line("C1", "P1", 3)}), 1);
    int removed = 0;
    request.removedCount = &removed;
    UserParameters().SiempreAñadirPedidosBorrando = 1;
    // A1 and B1 are missing from this read and must go, while D1 is new. D1 is added before the
    // removals: four orders are listed, and the engine sees 3 and then 2. Removing index 1 before
    // index 0 keeps the remaining index valid.
    ASSERT_EQ(Import({Line("C1", "P1", 3), Line("D1", "P1", 4)}, true), 1);
    ASSERT_EQ(Orders().GetSize(), 2);
    EXPECT_EQ(At(0).Text(ORDER_CODE), "C1");
    EXPECT_EQ(At(1).Text(ORDER_CODE), "D1");
    EXPECT_EQ(At(1).plan.addedByAppend, 1);
    EXPECT_EQ(removed, 2);
    EXPECT_EQ(engine.removed, (std::vector<int>{1, 0}));     // from the last, no pairs before them
    EXPECT_EQ(engine.orderCounts, (std::vector<int>{3, 2})); // each order gone before its item
    // One rebuild serves the whole batch rather than one per removed order.
    EXPECT_EQ(engine.rebuilt, 1);

    // Orders left as they are still count as listed.
    UserParameters().IgnorarPedidosYaCargadosAlAgregar = 1;
    At(0).plan.priority = 7;
    // Deleting is still on, so C1 and D1 survive because they appear in the read, even though
    // their records are ignored: C1 keeps its quantity of 3 against the 9 read.
    ASSERT_EQ(Import({Line("C1", "P1", 9), Line("D1", "P1", 4)}, true), 1);
    ASSERT_EQ(Orders().GetSize(), 2);
    EXPECT_EQ(At(0).plan.priority, 7);
    EXPECT_FLOAT_EQ(LastLine(0).quantity, 3);
    UserParameters().IgnorarPedidosYaCargadosAlAgregar = 0;

    // Without deleting, an append only adds.
    UserParameters().SiempreAñadirPedidosBorrando = 0;
    ASSERT_EQ(Import({Line("E1", "P1", 1)}, true), 1);
    EXPECT_EQ(Orders().GetSize(), 3);
}

// The planner's append: whatever the merging parameters, orders the list holds are left as they
// are (no line twice) and counted once per code; the list keeps the orders the source lacks.
TEST_F(OrdersAppendTest, AnAppendOfNewOrdersOnlyLeavesTheListsOwnAndCountsThem)
{
    for (const int alwaysAdd : {1, 0}) {
        SCOPED_TRACE(alwaysAdd);
        ASSERT_EQ(Import({Line("A1", "P1", 1), Line("A1", "P2", 2), Line("B1", "P1", 3)}), 1);
        UserParameters().SiempreAñadirPedidos = alwaysAdd;
        UserParameters().SiempreAñadirPedidosBorrando = 1;
        // Overrides both merging parameters: neither always-add nor the deletion of absent orders
        // takes effect, so B1 stays although the source lacks it.
        request.onlyNewOrders = true;
        // The code a1 matches A1 regardless of case, so its P3 line is not added and A1 keeps two
        // lines. Three records hit A1, yet it counts as one existing order.
        ASSERT_EQ(Import({Line("A1", "P1", 1), Line("A1", "P2", 2), Line("C1", "P1", 4),
                          Line("a1", "P3", 5)},
                         true),
                  1);
        // Cleared so that the plain import opening the next pass is an ordinary one.
        request.onlyNewOrders = false;
        ASSERT_EQ(Orders().GetSize(), 3);
        EXPECT_EQ(At(0).lines.GetSize(), 2);
        EXPECT_FLOAT_EQ(LastLine(0).quantity, 2);
        EXPECT_EQ(At(1).Text(ORDER_CODE), "B1");
        EXPECT_EQ(At(2).Text(ORDER_CODE), "C1");
        EXPECT_EQ(At(2).plan.addedByAppend, 1);
        EXPECT_EQ(request.existingOrders, 1);
        EXPECT_TRUE(engine.removed.empty());
    }
}

TEST_F(OrdersAppendTest, TheAppendedOrdersAreListedWhenThePlannerWantsThem)
{
    ASSERT_EQ(Import({Line("A1", "P1", 1)}), 1);
    UserParameters().SiempreAñadirPedidosBorrando = 0;
    UserParameters().MostrarInformacionAñadidos = 1;
    trv::RecordingUserPrompt prompt;
    // Yes to the question brings up the list as a second call; the No further down ends after the
    // question.
    prompt.questionAnswers = {trv::PromptAnswer::Yes};
    request.file = "new.ord";
    ASSERT_EQ(Import({Line("B1", "P1", 1), Line("C1", "P1", 1), Line("A1", "P1", 1)}, true), 1);
    ASSERT_EQ(prompt.calls.size(), 2u);
    EXPECT_EQ(prompt.calls[0].key, "OrdersAppended");
    EXPECT_EQ(prompt.calls[1].kind, "list");
    EXPECT_EQ(prompt.calls[1].key, "AppendedOrderTitle");
    // One line per added order, sorted; the re-read order is not among them.
    const std::string& text = prompt.calls[1].text;
    const auto b = text.find("B1");
    const auto c = text.find("C1");
    EXPECT_NE(b, std::string::npos);
    EXPECT_LT(b, c);
    EXPECT_EQ(text.find("A1"), std::string::npos);

    prompt.calls.clear();
    prompt.questionAnswers = {trv::PromptAnswer::No};
    ASSERT_EQ(Import({Line("D1", "P1", 1)}, true), 1);
    ASSERT_EQ(prompt.calls.size(), 1u);
}

TEST_F(OrdersAppendTest, AnEmptyCustomerNameUpdatesTheAssignmentOnly)
{
    ASSERT_EQ(Import({Line("A1", "P1", 5)}), 1);
    UserParameters().SiempreAñadirPedidosBorrando = 0;
    At(0).EditText(ASSIGNED_DRIVER) = "D1";
    // For an order already listed, a blank customer name turns the record into an assignment
    // update instead of having it skipped. An ordinary blank would be ambiguous, so FORCE_BLANK is
    // the value that clears a field: driver D1 becomes empty while truck and trip take the new
    // values.
    ASSERT_EQ(Import({Line("A1", "P9", 1,
                           {{"CUSTOMER_NAME", ""},
                            {"ASSIGNED_TRUCK", "T7"},
                            {"ASSIGNED_DRIVER", "FORCE_BLANK"},
                            {"ASSIGNED_TRIP", "3"}})},
                     true),
              1);
    ASSERT_EQ(Orders().GetSize(), 1);
    EXPECT_EQ(At(0).Text(ASSIGNED_TRUCK), "T7");
    EXPECT_EQ(At(0).Text(ASSIGNED_DRIVER), "");
    EXPECT_EQ(At(0).plan.assignedTrip, 3);
    ASSERT_EQ(At(0).lines.GetSize(), 1); // the record's line is not read
    EXPECT_FLOAT_EQ(LastLine(0).quantity, 5);
}

TEST_F(OrdersAppendTest, TheQuestionBeforeReplacingOrders)
{
    trv::RecordingUserPrompt prompt;
    EXPECT_TRUE(Orders().ConfirmImportOverExisting(true)); // nothing to replace: not asked
    ASSERT_EQ(Import({Line("A1", "P1", 1)}), 1);
    // The answers are used up in order, No giving false and Yes true.
    prompt.questionAnswers = {trv::PromptAnswer::No, trv::PromptAnswer::Yes};
    EXPECT_FALSE(Orders().ConfirmImportOverExisting(true));
    EXPECT_TRUE(Orders().ConfirmImportOverExisting(true));
    // With false the method agrees without asking, so the recorded calls stay at two.
    EXPECT_TRUE(Orders().ConfirmImportOverExisting(false));
    ASSERT_EQ(prompt.calls.size(), 2u);
    EXPECT_EQ(prompt.calls[0].key, "InfoAlreadyOrders");
}

} // namespace

namespace {

TEST_F(OrdersAppendTest, LinesKeepThePlannersOrderAndDistancesAreNotRescaled)
{
    // Lets lines of one order carry their own customers, here X and Y, which the line keys below
    // depend on.
    UserParameters().CustomerInOrderLines = 1;
    UserParameters().MantenerFechasFrecuenciasYOrdenEnMultidia = 1;
    UserParameters().FactorDistanciasEuclideas = 1.3f;
    const std::vector<Row> file = {Line("A1", "P1", 1, {{"CUSTOMER_CODE", "X"}}),
                                   Line("A1", "P2", 2, {{"CUSTOMER_CODE", "Y"}})};
    ASSERT_EQ(Import(file), 1);
    ASSERT_EQ(At(0).lines.GetSize(), 2);
    // A copy, because the append further down replaces the line it is read from.
    const std::string second = At(0).lines[1]->productCode;
    CSmartStringArray keys;
    // A line key is the customer code, a middle dot in UTF-8 and the product code. Listing the
    // second line's key first swaps the two lines.
    keys.Add(At(0).lines[1]->customer.location.code + "\xC2\xB7" + second);
    keys.Add(At(0).lines[0]->customer.location.code + "\xC2\xB7" + At(0).lines[0]->productCode);
    At(0).ReorderLinesByKeys(keys);
    ASSERT_EQ(At(0).lines[0]->productCode, second);

    // The file still has P1 first, so finding P2 in front shows that the planner's order was
    // carried over to the lines read again.
    ASSERT_EQ(Import(file, true), 1);
    ASSERT_EQ(At(0).lines.GetSize(), 2);
    EXPECT_EQ(At(0).lines[0]->productCode, second);
    EXPECT_FLOAT_EQ(UserParameters().FactorDistanciasEuclideas, 1.3f);
    // The append marks the rescaling as held, and the distance factor keeps its 1.3.
    EXPECT_TRUE(UserParameters().straightLineRescalingHeld);
}

} // namespace

namespace {

// A small company's orders and their companions, read through the program's definitions.
class OrdersFilesTest : public OrdersImportTest
{
  protected:
    // Caches are emptied before the test reads anything, so the definitions come from the copy of
    // Data.ini written into this temporary program folder.
    void SetUp() override
    {
        OrdersImportTest::SetUp();
        trv::ClearProfileCache();
        CFetch::ResetDefinitionFiles();
        program.Write("Data.ini", trv::test::ReadFileBytes(trv::test::ProgramDir() + "/Data.ini"));
    }
    // The folder goes away with the fixture, so cached definitions read from it must not reach the
    // next test.
    void TearDown() override
    {
        CFetch::ResetDefinitionFiles();
        trv::ClearProfileCache();
        OrdersImportTest::TearDown();
    }

    trv::test::ProgramFolder program{"trv_orders_files"};
    CFetchRecordSource definitions;
};

TEST_F(OrdersFilesTest, ASmallCompanysOrdersImportWithTheirCompanions)
{
    request.file = trv::test::TestDataDir() + "/small-company/Orders.ord";
    // Reads through the real definitions instead of the in-memory source, so this covers the path
    // from file to orders as a whole.
    ASSERT_EQ(Orders().GeneralImport(definitions, request), 1);
    EXPECT_EQ(messages.GetSize(), 0);
    // The definition's key joins an order's consecutive lines into one record.
    EXPECT_EQ(request.recordsRead, 7);
    ASSERT_EQ(Orders().GetSize(), 7);
    EXPECT_EQ(At(0).Text(ORDER_CODE), "ORD-1001");
    EXPECT_EQ(At(0).lines.GetSize(), 2);
    EXPECT_EQ(At(6).lines.GetSize(), 2);
    // The same import also fills the companion tables: incompatible groups and last-unload rules
    // arrive without a call of their own.
    EXPECT_EQ(Orders().incompatibleGroups1.GetSize(), 1);
    EXPECT_TRUE(Orders().conditionedTables.HasLastUnloadRules());
}

} // namespace
