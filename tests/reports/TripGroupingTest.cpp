// Trips of the published plan that could share one loading: their orders get one group number.

#include "ReportPlan.h"
#include "ReportsFixture.h"
#include "document/PlanDecoding.h"
#include "document/ReportPreparation.h"
#include "params/FetchFieldRecord.h"
#include "reports/Reports.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace {

// One order of a grouping case; a window of -1 leaves the loading hours empty.
struct TGroupingOrder
{
    // Orders left on the defaults share one node, so the cases about codes are not split by place.
    int node = 1;
    int windowStart = -1;
    int windowEnd = -1;
    int grouping = 0; // 0: no grouping code
    int special = -1; // -1: no special code
    int maximumSpecial = INT_MAX;
    // 0 ties the order to no other. In the first case orders with 0 at different nodes get
    // different numbers.
    int indivisible = 0;
    int kind = ORDER_DELIVERY;
};

using TGroupingTrip = std::vector<TGroupingOrder>;
using TGroupingRow = std::vector<TGroupingTrip>;

struct GroupingCase
{
    const char* name;
    // The nesting is pair, trip, order. In {{{X}, {Y}}, {{Z}}} the first pair drives two trips of
    // one order each and the second pair drives one.
    std::vector<TGroupingRow> rows;
    std::vector<int> expected; // per order, in row, trip and stop order; then the unserved one
};

TGroupingOrder GroupingOrderAt(int node, int start = -1, int end = -1)
{
    TGroupingOrder order;
    order.node = node;
    order.windowStart = start;
    order.windowEnd = end;
    return order;
}

// Codes 1 and 2 are the "A" and "B" of the case names, and 0 is an order without a code.
TGroupingOrder GroupingCoded(int grouping)
{
    TGroupingOrder order;
    order.grouping = grouping;
    return order;
}

// Without a maximum the order adds its code to the group but sets no limit of its own.
TGroupingOrder GroupingSpecial(int code, int maximum = INT_MAX)
{
    TGroupingOrder order;
    order.special = code;
    order.maximumSpecial = maximum;
    return order;
}

TGroupingOrder GroupingIndivisible(int node, int code)
{
    TGroupingOrder order;
    order.node = node;
    order.indivisible = code;
    return order;
}

// Build turns the specifications into orders of the model context and trips of `plan`, then
// publishes them in `document`. The numbering writes its result into the orders themselves, and
// Numbers reads it back from there.
class TripGroupingTest : public ReportsTest
{
  protected:
    TripGroupingTest() { UserParameters().LoadingProblem = 2; }

    int AddOrder(const TGroupingOrder& spec)
    {
        // The name follows from the count of orders so far: O0, O1 and so on after a reset. The
        // export test relies on these names.
        const int index = plan.AddOrder("O" + std::to_string(ModelContext().orders.GetSize()), 10);
        COrder& order = *ModelContext().orders[index];
        order.wareHouse.Edit().location.nodeIndex = spec.node;
        if (spec.windowStart >= 0)
            order.wareHouse.Edit().location.openingHours.InsertWindow(spec.windowStart,
                                                                      spec.windowEnd);
        order.plan.groupingIndex = spec.grouping;
        order.plan.specialCodeIndex = spec.special;
        order.plan.maximumSpecialCodes = spec.maximumSpecial;
        order.plan.indivisibleGroupingIndex = spec.indivisible;
        order.plan.kind = spec.kind;
        // The old number makes an untouched order visible: 77 means that no numbering ran over it,
        // while -1 means that it ran and found no group.
        order.plan.groupingCode = 77; // a number of an earlier generation
        return index;
    }

    // The case's plan published as the document's, plus one order no trip serves.
    void Build(const std::vector<TGroupingRow>& rows)
    {
        // Orders are created in row, trip and stop order, so an order's index in the model is also
        // its position in `expected`. One pair is added per row, which makes the row number the
        // pair's index as long as the resources started empty.
        for (std::size_t row = 0; row < rows.size(); ++row) {
            plan.AddPair("P" + std::to_string(row));
            for (const TGroupingTrip& trip : rows[row]) {
                std::vector<int> orders;
                for (const TGroupingOrder& order : trip)
                    orders.push_back(AddOrder(order));
                plan.AddTrip(static_cast<int>(row), orders);
            }
        }
        AddOrder({});
        auto snapshot = std::make_shared<TPlanSnapshot>();
        // The pointer has an empty owner, so it frees nothing: the trips belong to `plan` and must
        // stay in place while the snapshot is read.
        KeepDecodedTrips(*snapshot, std::shared_ptr<const CWorkspaceTrips>(
                                        std::shared_ptr<void>(), &plan.Workspace().trips));
        document.PublishPlanSnapshot(std::move(snapshot));
    }

    static std::vector<int> Numbers()
    {
        std::vector<int> numbers;
        for (const COrder* order : ModelContext().orders)
            numbers.push_back(order->plan.groupingCode);
        return numbers;
    }

    CTrevantorDoc document;
    ReportPlan plan;
};

TEST_F(TripGroupingTest, TripsThatCanShareALoadingGetOneNumber)
{
    // Numbers start at 1 and go up as a trip fits no earlier group. In the last case the second
    // trip could join the first by its node, but its partner with code 3 stands at node 2 and
    // cannot follow. It is taken out again, and the two partners share number 2 although their
    // nodes differ. The closing -1 of each list is the order that Build leaves unserved.
    const GroupingCase cases[] = {
        {"one node and overlapping windows share; another node takes the next number",
         {{{GroupingOrderAt(1, 480, 600)}, {GroupingOrderAt(1, 500, 700)}}, {{GroupingOrderAt(2)}}},
         {1, 1, 2, -1}},
        {"load windows without a common minute do not join",
         {{{GroupingOrderAt(1, 480, 600)}, {GroupingOrderAt(1, 620, 700)}}},
         {1, 2, -1}},
        {"grouping codes A and B never share; an order without one joins either",
         {{{GroupingCoded(1)}, {GroupingCoded(0)}, {GroupingCoded(2)}}},
         {1, 1, 2, -1}},
        {"an order without a code does not bring A and B together",
         {{{GroupingCoded(0)}, {GroupingCoded(1)}, {GroupingCoded(2)}}},
         {1, 1, 2, -1}},
        {"a limit of one special code keeps a second code out",
         {{{GroupingSpecial(1, 1)}, {GroupingSpecial(2)}, {GroupingSpecial(1)}}},
         {1, 2, 1, -1}},
        {"an order's limit holds for the codes that join after it",
         {{{GroupingSpecial(1)}, {GroupingSpecial(1, 1)}, {GroupingSpecial(2)}}},
         {1, 1, 2, -1}},
        {"orders without a special code count none",
         {{{GroupingSpecial(1, 1)}, {TGroupingOrder{}}}},
         {1, 1, -1}},
        {"a trip whose indivisible partner breaks the group is taken out again",
         {{{GroupingOrderAt(1)}, {GroupingIndivisible(1, 3)}}, {{GroupingIndivisible(2, 3)}}},
         {1, 2, 2, -1}},
    };
    for (const GroupingCase& test : cases) {
        SCOPED_TRACE(test.name);
        // Orders, pairs and trips of the previous case must all go before Build, or the indexes
        // would no longer start at 0 and the numbers read would include old orders.
        ResetModelContext();
        ResetResources();
        plan.Workspace().trips = CWorkspaceTrips();
        Build(test.rows);
        NumberTripGroups(*document.PlanSnapshot());
        EXPECT_EQ(Numbers(), test.expected);
    }
}

// The generation numbers the groups first when asked, and the numbers stay with the orders.
TEST_F(TripGroupingTest, TheGenerationNumbersTheGroupsWhenAsked)
{
    Build({{{GroupingOrderAt(1)}, {GroupingOrderAt(1)}}, {{GroupingOrderAt(2)}}});
    TReportRequest request;
    CReports(document).Generate(0x08, request);
    // Without the parameter the generation leaves the old numbers alone, that of the unserved
    // order included.
    EXPECT_EQ(Numbers(), (std::vector<int>{77, 77, 77, 77}));
    UserParameters().CalcularNumerosDeAgrupacion = 1;
    CReports(document).Generate(0x08, request);
    EXPECT_EQ(Numbers(), (std::vector<int>{1, 1, 2, -1}));

    // An order's row carries its number through the catalogue.
    folder.Write("Data.ini", std::string(kReportFormats) +
                                 "[GROUPS_FORMAT]\nTYPE=ASCII\nSEPARATOR=;\nFILENAME=" +
                                 folder.File("out/groups.txt") +
                                 "\n[GROUPS]\nORDER_CODE=1\nORDER_AGRUPATION_CODE=2\n");
    CFetch::ResetDefinitionFiles();
    trv::ClearProfileCache();
    CFetch fetch;
    ASSERT_TRUE(
        fetch.Init("GROUPS", "", "", FETCH_MODE_WRITE, "", "", "", 1, nullptr, "", "", nullptr));
    // The record is a view on `fetch`: what an order exports into it is what WriteRecord then puts
    // in the file.
    CFetchFieldRecord record(fetch);
    for (COrder* order : ModelContext().orders) {
        fetch.ClearRecord();
        order->ExportToFetch(record, false);
        fetch.WriteRecord();
    }
    // The file is closed before it is read, so that the rows written are complete on disk.
    ASSERT_TRUE(fetch.Close());
    EXPECT_EQ(trv::test::ReadFileBytes(folder.File("out/groups.txt")), "O0;1\nO1;1\nO2;2\nO3;-1\n");
}

} // namespace
