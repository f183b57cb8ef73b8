#include "document/PlanSearch.h"

#include "OptimiserFixture.h"
#include "RecordingInfoPanelSearch.h"
#include "model/ModelContext.h"
#include "model/Resources.h"
#include "params/Parameters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TMode = CPlanSearch::TMode;
using TReport = CPlanSearch::TReport;

struct TSearchCustomer
{
    const char* code;
    const char* name;
    const char* city;
};

// Orders: 0 "A1" Alfa/Bilbao, 1 with no code, 2 "B2" with a line delivered to Delta in Sevilla,
// 3 "A1" again. Pairs: plates 1111AAA, 2222BBB, 3333AAB; drivers ANA E1, LUIS E2, ANABEL E12.
class PlanSearchTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        const TSearchCustomer customers[] = {{"C-ALFA", "ALFA FOODS", "BILBAO"},
                                             {"C-BETA", "BETA MARKET", "MADRID"},
                                             {"CX", "GAMMA", "BILBAO"},
                                             {"C-OMEGA", "OMEGA", "LEON"}};
        const char* codes[] = {"A1", "", "B2", "A1"};
        for (int index = 0; index < 4; ++index) {
            const int order = fixture.AddOrder(index, 0, -1);
            COrder& added = OrderAt(order);
            added.EditText(ORDER_CODE) = codes[index];
            added.customer.location.code = customers[index].code;
            added.customer.location.name = customers[index].name;
            added.customer.location.city = customers[index].city;
            auto* line = new COrderLine;
            line->customer.location = added.customer.location;
            if (index == 2) {
                line->customer.location.name = "DELTA SHOP";
                line->customer.location.city = "SEVILLA";
            }
            added.lines.Add(line);
        }
        ModelContext().orders.CodesChanged();
        const char* plates[] = {"1111AAA", "2222BBB", "3333AAB"};
        const char* drivers[][2] = {{"ANA", "E1"}, {"LUIS", "E2"}, {"ANABEL", "E12"}};
        for (int row = 0; row < 3; ++row) {
            CLorryDriver& pair = *Resources().pairs[fixture.AddPair()];
            pair.lorry->truck->plate = plates[row];
            pair.driver->name = drivers[row][0];
            pair.driver->code = drivers[row][1];
        }
    }

    // Every forward hit from the first element until the search reports its end.
    static std::vector<int> ForwardHits(CPlanSearch& search, TReport& last)
    {
        std::vector<int> hits;
        for (;;) {
            const CPlanSearch::TStep step = search.Next();
            if (step.report != TReport::none) {
                last = step.report;
                return hits;
            }
            hits.push_back(step.hit);
        }
    }

    COptimiserFixture fixture;
};

TEST_F(PlanSearchTest, EachFieldFindsItsMatchesInOrder)
{
    struct Case
    {
        TMode mode;
        int field;
        const char* text;
        bool customerInLines;
        std::vector<int> hits;
    };
    const Case cases[] = {
        {TMode::services, 0, "", false, {1}},          // only the order without a code
        {TMode::services, 0, "a1", false, {0, 3}},     // the code upper-cased, equal
        {TMode::services, 0, "A", false, {}},          // a code is not a pattern
        {TMode::services, 1, "beta", false, {1}},      // customer code, containment
        {TMode::services, 2, "", false, {0, 1, 2, 3}}, // every name holds the empty text
        {TMode::services, 2, "delta", false, {}},      // the order's own customer only
        {TMode::services, 2, "delta", true, {2}},      // ... or a line's
        {TMode::services, 3, "bilbao", false, {0, 2}}, // town, ignoring case
        {TMode::services, 3, "bilbao", true, {0}},     // with lines, the lines' towns
        {TMode::resources, 0, "aa", false, {0, 2}},    // plate, containment
        {TMode::resources, 1, "ana", false, {0, 2}},   // driver name
        {TMode::resources, 2, "e1", false, {0, 2}},    // driver code
        {TMode::resources, 3, "", false, {}},          // no fourth resource field
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(CPlanSearch::FieldCaption(test.mode, test.field)) + " '" +
                     test.text + "'" + (test.customerInLines ? " in lines" : ""));
        UserParameters().CustomerInOrderLines = test.customerInLines ? 1 : 0;
        CPlanSearch search;
        search.SetMode(test.mode);
        search.SetField(test.field);
        search.SetText(test.text);
        TReport last = TReport::none;
        EXPECT_EQ(ForwardHits(search, last), test.hits);
        EXPECT_EQ(last, test.hits.empty() ? TReport::notFound : TReport::endReached);
    }
}

TEST_F(PlanSearchTest, StepsWrapContinueAndStopAtTheFirstElement)
{
    CPlanSearch search;
    search.SetText("A1");
    EXPECT_EQ(search.Next().hit, 0);
    EXPECT_EQ(search.Next().hit, 3);
    EXPECT_EQ(search.Next().report, TReport::endReached);
    // The window's Yes to "SomethingPlusNotFound" goes back to the first match.
    search.Restart();
    EXPECT_EQ(search.Next().hit, 0);

    // Backwards from the last hit, then the first element is found again, never passed.
    EXPECT_EQ(search.Next().hit, 3);
    EXPECT_EQ(search.Previous().hit, 0);
    EXPECT_EQ(search.Previous().hit, 0);

    // Nothing before the start: not found, and the next step starts from the first element.
    search.SetText("B2");
    search.Restart();
    EXPECT_EQ(search.Next().hit, 2);
    const CPlanSearch::TStep back = search.Previous();
    EXPECT_EQ(back.hit, -1);
    EXPECT_EQ(back.report, TReport::endReached);
    EXPECT_EQ(search.Start(), 0);
    EXPECT_EQ(search.Previous().report, TReport::notFound);

    // An edited text goes on after the previous hit.
    search.SetField(3);
    search.SetText("bilbao");
    EXPECT_EQ(search.Next().hit, 0);
    search.SetText("BIL");
    EXPECT_EQ(search.Next().hit, 2);

    // Another mode starts its list from the first element, whatever the other list's hit.
    search.SetMode(TMode::resources);
    EXPECT_EQ(search.Field(), 0);
    search.SetText("1111");
    EXPECT_EQ(search.Next().hit, 0);
}

TEST(PlanSearchPanel, AHitSetsAndClearsThePanelsFlagsByModeDirectionAndBox)
{
    struct Case
    {
        TMode mode;
        bool forward;
        bool ticked;
        std::vector<std::string> calls;
    };
    const std::string next = "refill CDlgSearch::OnSearchNext";
    const std::string previous = "refill CDlgSearch::OnSearch";
    const Case cases[] = {
        {TMode::services, true, false, {"order 5", "follow 1", next, "resource 0", "follow 0"}},
        {TMode::services, true, true, {"order 5", "follow 1", next, "resource 0"}},
        {TMode::services,
         false,
         false,
         {"order 5", "follow 1", previous, "resource 0", "follow 0"}},
        {TMode::services, false, true, {"order 5", "follow 1", previous, "resource 0"}},
        {TMode::resources, true, false, {"pair 5", "resource 1", next, "resource 0", "follow 0"}},
        {TMode::resources, true, true, {"pair 5", "resource 1", next, "resource 0"}},
        {TMode::resources, false, false, {"pair 5", "resource 1", previous, "resource 0"}},
    };
    for (const Case& test : cases) {
        RecordingInfoPanelSearch panel;
        ShowSearchHit(panel, test.mode, 5, test.forward, test.ticked);
        EXPECT_EQ(panel.calls, test.calls);
    }
    RecordingInfoPanelSearch closed;
    EndPanelSearch(closed);
    EXPECT_EQ(closed.calls, (std::vector<std::string>{"follow 0", "resource 0"}));
}

} // namespace
