// The values an output condition offers for a variable, and the condition built from a choice.

#include "model/WriteIfValues.h"

#include "CleanModelTest.h"
#include "model/Orders.h"
#include "model/Resources.h"
#include "model/Trailer.h"
#include "model/VariableBuilders.h"
#include "params/TrevantorVariables.h"

#include <gtest/gtest.h>

#include <clocale>
#include <memory>
#include <string>
#include <vector>

namespace {

using Values = std::vector<std::string>;

// The collector reads orders from the shared model context but takes the resource pairs as an
// argument, so the pairs live in the fixture.
class WriteIfValuesTest : public CleanFleetTest
{
  protected:
    void SetUp() override
    {
        // The base prepares its state first, then the variables are reset, given their builders
        // and initialised, in that order. TearDown undoes this in reverse.
        CleanFleetTest::SetUp();
        ResetTrevantorVariables();
        InstallVariableBuilders(TrevantorVariables());
        TrevantorVariables().Init();
    }
    void TearDown() override
    {
        ResetTrevantorVariables();
        CleanFleetTest::TearDown();
    }

    static COrder& AddOrder(const char* code, int priority, float budget, int deactivated,
                            const char* warehouse)
    {
        COrders& orders = ModelContext().orders;
        COrder* order = orders.AddOrder();
        // Kept equal to the order's position in the list, which is the new size less one.
        order->plan.index = orders.GetSize() - 1;
        order->EditText(ORDER_CODE) = code;
        order->plan.priority = priority;
        order->plan.budget = budget;
        order->plan.deactivated = deactivated;
        order->wareHouse.Edit().location.code = warehouse;
        return *order;
    }

    TWriteIfValues Collect(const std::string& kind, const std::string& variable)
    {
        // The last argument holds the words for true and false. They come back as the values of a
        // yes/no variable, so a condition can offer them as text.
        return CollectWriteIfValues(kind, variable, ModelContext().orders, pairs, {"Sí", "No"});
    }

    CLorriesDrivers pairs;
};

TEST_F(WriteIfValuesTest, OrderValuesAreListedOnceSortedAndByKind)
{
    // The orders are added out of code order, and they share a priority, a budget and a warehouse,
    // so a missing sort or a repeated value would show.
    AddOrder("B1", 7, 0.25f, 1, "W2");
    AddOrder("A7", 7, 2.5f, 0, "W1");
    AddOrder("C", 3, 2.5f, 0, "W1");
    struct Case
    {
        const char* kind;
        const char* variable;
        int variableKind;
        Values values;
    };
    // Floats are listed with six decimals. Yes/no values appear as the given words, so deactivated
    // 1 is "Sí" and 0 is "No". An unknown variable, or one that does not belong to the requested
    // kind, gives an empty list and counts as a string.
    const Case cases[] = {
        {"ORDER", "ORDER_CODE", VAR_STRING, {"A7", "B1", "C"}},
        // 7 on two orders is one row.
        {"ORDER", "ORDER_PRIORITY", VAR_INT, {"3", "7"}},
        {"ORDER", "ORDER_BUDGET", VAR_FLOAT, {"0.250000", "2.500000"}},
        {"ORDER", "ORDER_DEACTIVATED", VAR_BOOL, {"No", "Sí"}},
        // Read from each order's own warehouse record.
        {"ORDER", "WAREHOUSE_CODE", VAR_STRING, {"W1", "W2"}},
        {"ORDER", "NO_SUCH_VARIABLE", VAR_STRING, {}},
        {"ORDER", "TRUCK_CODE", VAR_STRING, {}},
        {"ROUTE", "ORDER_CODE", VAR_STRING, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variable);
        const TWriteIfValues found = Collect(c.kind, c.variable);
        EXPECT_EQ(found.kind, c.variableKind);
        EXPECT_EQ(found.values, c.values);
    }
}

TEST_F(WriteIfValuesTest, DecimalsKeepTheirPointUnderAGermanLocale)
{
    AddOrder("A7", 1, 2.5f, 0, "W1");
    // The name is copied into a string because a later call to setlocale may overwrite the text
    // that the returned pointer refers to.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8"); // made by tools/install-deps.sh
    const TWriteIfValues found = Collect("ORDER", "ORDER_BUDGET");
    // The old locale is put back before the comparison, so the rest of the program does not go on
    // with German decimals.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(found.values, Values{"2.500000"});
}

TEST_F(WriteIfValuesTest, ResourceValuesComeFromThePairOrItsParts)
{
    CTruck truck;
    truck.code = "T1";
    CTrailer trailer;
    trailer.code = "R1";
    CDriver driver;
    CLorry withTrailer(&truck, &trailer);
    CLorry truckOnly(&truck, nullptr);
    int existed = 0;
    // Both pairs use the same truck, and only the first has a trailer and a driver. The collector
    // therefore meets T1 twice and has to cope with a null trailer and a null driver.
    pairs.Add(&withTrailer, &driver, existed);
    pairs.Add(&truckOnly, nullptr, existed);
    // A pair without a trailer adds no trailer value; the truck's code is listed once.
    EXPECT_EQ(Collect("RESOURCE", "TRAILER_CODE").values, Values{"R1"});
    EXPECT_EQ(Collect("RESOURCE", "TRUCK_CODE").values, Values{"T1"});
    // This value belongs to the pair itself, not to its truck, trailer or driver, and it is listed
    // as an integer.
    EXPECT_EQ(Collect("RESOURCE", "RESOURCE_INDEX").kind, VAR_INT);
    EXPECT_TRUE(Collect("RESOURCE", "ORDER_CODE").values.empty());
}

// Each selected value becomes its own comparison that repeats the variable name, and the
// comparisons are joined with OR.
TEST(WriteIfConditionTest, ValuesJoinWithOrAndTextsAreQuotedForTheFilterLanguage)
{
    struct Case
    {
        const char* variable;
        int kind;
        Values selected;
        const char* condition;
    };
    // The kind decides the quoting: strings get double quotes, numbers stay bare. A double quote
    // inside a string is doubled, so O"B becomes "O""B", while a single quote passes unchanged. An
    // empty selection gives an empty condition.
    const Case cases[] = {
        {"ROUTE_ZONE", VAR_STRING, {"N1", "N2"}, R"(ROUTE_ZONE="N1" OR ROUTE_ZONE="N2")"},
        {"ROUTE_ZONE", VAR_STRING, {"O\"B"}, R"(ROUTE_ZONE="O""B")"},
        {"ROUTE_ZONE", VAR_STRING, {"O'B"}, R"(ROUTE_ZONE="O'B")"},
        // A value holding the joining word stays one value.
        {"ROUTE_ZONE", VAR_STRING, {"A OR B"}, R"(ROUTE_ZONE="A OR B")"},
        {"ORDER_PRIORITY", VAR_INT, {"3", "7"}, "ORDER_PRIORITY=3 OR ORDER_PRIORITY=7"},
        {"ORDER_BUDGET", VAR_FLOAT, {"2.500000"}, "ORDER_BUDGET=2.500000"},
        {"ROUTE_ZONE", VAR_STRING, {}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildWriteIfCondition(c.variable, c.kind, c.selected), c.condition);
}

} // namespace
