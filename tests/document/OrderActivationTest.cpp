// The planner's commands on orders: activation and its questions, rejections by hand, the
// rejections grid and non-combinable customers.

#include "KLV/AdoDB.h"
#include "KLV/AdoRecordset.h"
#include "KLV/AppGlobals.h"
#include "PlanRulesFixture.h"
#include "model/NoCombinable.h"
#include "platform/UserPrompt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

namespace {

using trv::PromptAnswer;

int CountCalls(const trv::RecordingUserPrompt& prompt, const std::string& key)
{
    // Counts by key, so other messages raised by the same command do not disturb the result.
    return static_cast<int>(std::count_if(prompt.calls.begin(), prompt.calls.end(),
                                          [&](const auto& call) { return call.key == key; }));
}

void GiveTruck(int order, const std::string& truck)
{
    // Writes the assignment straight into the order, without a command and so without an engine
    // update; the update counts in the tests contain only what the command itself caused.
    OrderAt(order).EditText(ASSIGNED_TRUCK) = truck;
    OrderAt(order).plan.assigned = 1;
    OrderAt(order).plan.assignedTrip = 1;
    OrderAt(order).plan.assignedSubtrip = 1;
}

// ---- Activation ---------------------------------------------------------------------------------

TEST_F(PlanRulesTest, DeactivatingAskedOrdersChangesAllOrNone)
{
    struct TCase
    {
        const char* name;
        std::vector<PromptAnswer> answers;
        // One value for all three selected orders: a single No leaves order 0 active as well,
        // although it needs no question.
        bool deactivated;
        // Which of the two assigned orders 1 and 3 lost their truck.
        bool firstCleared;
        bool secondCleared;
        // Updates are expected as soon as one order has lost its truck, even if the deactivation
        // as a whole was refused.
        int updates;
    };
    const TCase cases[] = {
        {"yes to both", {PromptAnswer::Yes, PromptAnswer::Yes}, true, true, true, 1},
        {"no to the first", {PromptAnswer::No}, false, false, false, 0},
        // The first order is off its truck already: the engine must hear of it.
        {"yes then no", {PromptAnswer::Yes, PromptAnswer::No}, false, true, false, 1},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.name);
        // A new document per case, because trucks, flags and recorded updates of the previous case
        // would distort the next one.
        auto document = OpenPlan(8, false);
        GiveTruck(1, "T1");
        GiveTruck(3, "T3");
        trv::RecordingUserPrompt prompt;
        prompt.questionAnswers = test.answers;
        // Order 0 has no truck and raises no question; orders 1 and 3 ask in this sequence.
        Selection().SelectOrders({0, 1, 3});
        document->OnCmdMsg(32805);
        // The answers are exactly as many as the questions expected: after a No to the first order
        // the second is not asked about, so that case has one.
        EXPECT_EQ(CountCalls(prompt, "NeedToUnassignFirst"), static_cast<int>(test.answers.size()));
        for (int order : {0, 1, 3}) {
            EXPECT_EQ(OrderAt(order).plan.deactivated, test.deactivated ? 1 : 0) << order;
            EXPECT_EQ(OrderAt(order).plan.changedByUser, test.deactivated ? 1 : 0) << order;
        }
        EXPECT_EQ(OrderAt(1).Text(ASSIGNED_TRUCK).empty(), test.firstCleared);
        EXPECT_EQ(OrderAt(1).plan.assigned == 0, test.firstCleared);
        EXPECT_EQ(OrderAt(3).Text(ASSIGNED_TRUCK).empty(), test.secondCleared);
        EXPECT_EQ(static_cast<int>(document->updates.size()), test.updates);
    }
}

TEST_F(PlanRulesTest, OnlyUrgentOrdersAskBeforeActivation)
{
    // The limit itself counts as urgent: with 5 set below, priority 4 passes silently and 5 asks.
    auto document = OpenPlan(8, false);
    UserParameters().MinPriorityToNotify = 5;
    struct TCase
    {
        int priority;
        bool asks;
    };
    for (const TCase& test : {TCase{0, false}, TCase{4, false}, TCase{5, true}, TCase{9, true}}) {
        SCOPED_TRACE(test.priority);
        // Set again in each round, since the rounds that do not ask leave the order active.
        OrderAt(2).plan.deactivated = 1;
        OrderAt(2).plan.priority = test.priority;
        trv::RecordingUserPrompt prompt;
        // Answering No makes the question visible in the plan too: an order that asks stays
        // deactivated, one that does not becomes active.
        prompt.questionAnswers = {PromptAnswer::No};
        document->ActivateDeactivateOrder(0, 2);
        ASSERT_EQ(CountCalls(prompt, "HighPriorityOrder"), test.asks ? 1 : 0);
        EXPECT_EQ(OrderAt(2).plan.deactivated, test.asks ? 1 : 0);
    }
}

TEST_F(PlanRulesTest, ActivationIsEnabledBySelectionAndEngine)
{
    auto document = OpenPlan(8);
    OrderAt(1).plan.deactivated = 1;
    // Order 1 is deactivated and order 2 active.
    Selection().SelectOrders({1, 2});
    // A mixed selection can go neither way.
    EXPECT_FALSE(document->UpdateCommandUi(32804).enabled);
    EXPECT_FALSE(document->UpdateCommandUi(32805).enabled);
    Selection().SelectOrder(1);
    EXPECT_TRUE(document->UpdateCommandUi(32804).enabled);
    EXPECT_FALSE(document->UpdateCommandUi(32805).enabled);
    Selection().SelectOrder(2);
    EXPECT_TRUE(document->UpdateCommandUi(32805).enabled);
    // A served order can no longer be deactivated, although it is active and selected.
    OrderAt(2).plan.realTimeServed = 1;
    EXPECT_FALSE(document->UpdateCommandUi(32805).enabled);
    Selection().SelectOrder(-1);
    EXPECT_FALSE(document->UpdateCommandUi(32816).enabled);
}

// ---- Rejections ---------------------------------------------------------------------------------

TEST_F(PlanRulesTest, AnOrderRejectedForTwoPairsUpdatesTheEngineOnce)
{
    auto document = OpenPlan(12);
    const CRejections& rejections = ModelContext().rejectionModel;
    Selection().SelectOrder(4);
    Selection().SelectPair(0);
    // A cancelled chooser must not reach the engine; this is checked first, while the list of
    // updates is still empty.
    ruleViews.chooser.Cancel();
    document->OnCmdMsg(32816);
    EXPECT_TRUE(document->updates.empty());

    ruleViews.chooser.Choose({.pairs = {0, 2}});
    document->OnCmdMsg(32816);
    // The cancelled request is recorded too, so the second one is the request under test.
    ASSERT_EQ(ruleViews.chooser.requests.size(), 2u);
    const TAssignmentRequest& request = ruleViews.chooser.requests.back();
    EXPECT_EQ(request.kind, TAssignmentChoiceKind::severalPairs);
    EXPECT_EQ(request.orders, std::vector<int>{4});
    EXPECT_EQ(request.proposedPair, 0);
    EXPECT_TRUE(rejections.IsUserRejected(4, 0));
    EXPECT_FALSE(rejections.IsUserRejected(4, 1));
    EXPECT_TRUE(rejections.IsUserRejected(4, 2));
    // Two pairs were rejected, 0 and 2 but not 1, and the list still holds a single entry: the
    // update follows after both.
    EXPECT_EQ(document->updates, std::vector<int>{1});
}

TEST_F(PlanRulesTest, TheRejectionsGridShowsAndClosesAskingToSaveOnlyChanges)
{
    auto document = OpenPlan(8, false);
    FakeRejectionsGrid& grid = ruleViews.rejections;
    EXPECT_TRUE(document->UpdateCommandUi(32810).enabled);
    // The same command opens and closes the grid. The first time it has to be created before it is
    // shown.
    document->OnCmdMsg(32810);
    EXPECT_EQ(grid.calls, (std::vector<std::string>{"Create", "Show"}));
    EXPECT_TRUE(document->UpdateCommandUi(32810).checked);

    struct TCase
    {
        bool changed;
        std::vector<PromptAnswer> answers;
        const char* close;
        int questions;
    };
    const TCase cases[] = {
        {false, {}, "CloseWithoutSaving", 0},
        {true, {PromptAnswer::Yes}, "CloseSaving", 1},
        {true, {PromptAnswer::No}, "CloseWithoutSaving", 1},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.close);
        // Each round starts with the grid shown and leaves it shown, so the first command in the
        // round closes it. Clearing the calls drops those of the previous round.
        grid.calls.clear();
        grid.changed = test.changed;
        trv::RecordingUserPrompt prompt;
        prompt.questionAnswers = test.answers;
        document->OnCmdMsg(32810);
        EXPECT_EQ(grid.calls, std::vector<std::string>{test.close});
        EXPECT_EQ(CountCalls(prompt, "QuestionSaveRejections"), test.questions);
        EXPECT_FALSE(document->UpdateCommandUi(32810).checked);
        // Shown again, the grid is refilled.
        document->OnCmdMsg(32810);
        // The list is not cleared in between, so it begins with the closing call. The existing
        // grid is filled again with UpdateGrid; there is no second Create.
        EXPECT_EQ(grid.calls, (std::vector<std::string>{test.close, "UpdateGrid", "Show"}));
        EXPECT_TRUE(document->UpdateCommandUi(32810).checked);
    }
}

// ---- Non-combinable customers -------------------------------------------------------------------

TEST_F(PlanRulesTest, ANonCombinableRuleJoinsThePlanAndReportsAFailedExport)
{
    auto document = OpenPlan(8);
    // The company's rules table cannot be reached here.
    ModelContext().noCombinable.SetDefinitionFile(folder.File("NoData.ini"));
    Selection().SelectPair(0);
    Selection().SelectOrder(5);
    // The rule joins two stops: the order before the selected one gives the first point and the
    // selected one the second, here orders 2 and 5.
    Selection().previousOrder = 2;
    EXPECT_TRUE(document->UpdateCommandUi(33128).enabled);
    ruleViews.zones.answer.radius1Km = 1.5;
    ruleViews.zones.answer.radius2Km = 2.5;
    ruleViews.zones.answer.foreverNonCombinable = true;
    trv::RecordingUserPrompt prompt;
    document->OnCmdMsg(33128);

    ASSERT_EQ(ruleViews.zones.shown.size(), 1u);
    const TBlockingZoneRule& proposed = ruleViews.zones.shown.front();
    EXPECT_EQ(proposed.point1.longitude, OrderAt(2).customer.location.coordinates.longitude);
    EXPECT_EQ(proposed.point2.latitude, OrderAt(5).customer.location.coordinates.latitude);
    const auto& rules = ModelContext().noCombinable.GetRules();
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules.back().radius2Km, 2.5);
    EXPECT_EQ(rules.back().active, 1);
    // The rule is in the plan and active, but it stays marked as unsaved because the export
    // failed, although it was meant to be kept forever.
    EXPECT_EQ(rules.back().saved, 0);
    EXPECT_EQ(CountCalls(prompt, "ErrorExportCombinable"), 1);
    EXPECT_NE(std::find(ruleViews.calls.begin(), ruleViews.calls.end(), "RefillNonCombinableRules"),
              ruleViews.calls.end());

    // Without an order before the selected one nothing is asked.
    Selection().previousOrder = -1;
    EXPECT_FALSE(document->UpdateCommandUi(33128).enabled);
    // Sent although it is disabled: the handler has to check for the previous order itself, so the
    // number of dialogs shown stays at 1.
    document->OnCmdMsg(33128);
    EXPECT_EQ(ruleViews.zones.shown.size(), 1u);
}

} // namespace

namespace {

// A connection to a SQLite file through the ODBC driver, by its registered name or its library.
std::string SqliteConnection(const std::string& file)
{
    // Tries the registered driver name by opening a connection just for the test, then looks for
    // the driver library on disk. If neither is found the named form is returned, and the caller's
    // assertion then reports the connection error.
    const std::string named = "Driver=SQLite3;Database=" + file;
    if (CreateAdoDB(named)->m_pConnection)
        return named;
    for (const char* library : {"/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so",
                                "/usr/lib/aarch64-linux-gnu/odbc/libsqlite3odbc.so"})
        if (std::filesystem::exists(library))
            return std::string("Driver=") + library + ";Database=" + file;
    return named;
}

TEST_F(PlanRulesTest, TheCompanyKeepsANonCombinableRuleOnlyWhenForever)
{
    const std::string connection = SqliteConnection(folder.File("rules.db"));
    CAdoDBPtr database = CreateAdoDB(connection);
    ASSERT_TRUE(database->m_pConnection) << database->m_strLastError;
    // The key is generated by the database, so a saved rule needs no number of its own for the ID
    // column.
    std::string columns = "\"ID\" INTEGER PRIMARY KEY AUTOINCREMENT";
    for (const char* column :
         {"COORD1LON", "COORD1LAT", "RADIX1", "COORD2LON", "COORD2LAT", "RADIX2"})
        columns += std::string(", \"") + column + "\" DOUBLE PRECISION";
    columns += ", \"TIPO_RECHAZO\" INTEGER, \"CLIENTE\" VARCHAR(100)";
    std::string error;
    database->Execute(database->m_pConnection, "CREATE TABLE rules (" + columns + ")", error);
    ASSERT_TRUE(error.empty()) << error;
    std::string definitions = "[BOOL]\nDEFAULT=1,0\n[TIME]\nDEFAULT=HH:MM\n[DATE]\nDEFAULT=DD/"
                              "MM/YYYY\n[DECIMALS]\nDEFAULT=6\n[DEFAULT]\nDECIMAL_SEP=.\n";
    // Reading and writing get the same definition: a format section that leads to the table, and a
    // section that maps each field to the column of the same name.
    for (const char* name : {"NOCOMBINABLESCOORDS_READ", "NOCOMBINABLESCOORDS_WRITE"})
        definitions += std::string("[") + name + "_FORMAT]\nTYPE=DATABASE\nFILENAME=" + connection +
                       "\nTABLENAME=rules\nKEY=ID\n[" + name +
                       "]\nID=ID\nCOORD1LON=COORD1LON\nCOORD1LAT=COORD1LAT\nRADIX1=RADIX1\n"
                       "COORD2LON=COORD2LON\nCOORD2LAT=COORD2LAT\nRADIX2=RADIX2\n"
                       "TIPO_RECHAZO=TIPO_RECHAZO\nCLIENTE=CLIENTE\n";
    folder.Write("Rules.ini", definitions);
    trv::SetCompanyName("ACME");

    auto document = OpenPlan(8);
    ModelContext().noCombinable.SetDefinitionFile(folder.File("Rules.ini"));
    Selection().SelectPair(0);
    Selection().SelectOrder(5);
    Selection().previousOrder = 2;
    // Counts the rows in the table itself, independently of what the plan says. Without a result,
    // or with a value that is neither number nor text, it returns -1, which matches no expected
    // count.
    auto rows = [&] {
        CAdoRecordsetPtr count =
            CreateAdoRecordset(database->m_pConnection, "SELECT COUNT(*) FROM rules", adOpenDynamic,
                               adLockOptimistic, adCmdText, error);
        auto set = count->GetRecordset();
        if (!set)
            return std::int64_t{-1};
        const trv::FieldValue& value = set->Value(0);
        // The count may arrive as an integer or as text, so both forms are accepted.
        if (const auto* number = std::get_if<std::int64_t>(&value))
            return *number;
        const auto* text = std::get_if<std::string>(&value);
        return text ? std::int64_t{std::stoll(*text)} : std::int64_t{-1};
    };
    struct TCase
    {
        bool forever;
        std::int64_t rows;
        int saved;
    };
    // The sequence matters, because both rounds share the table: the temporary rule leaves 0 rows,
    // then the permanent one makes it 1. The other way round the temporary rule would find 1 row.
    for (const TCase& test : {TCase{false, 0, 0}, TCase{true, 1, 1}}) {
        SCOPED_TRACE(test.forever);
        ruleViews.zones.answer.radius1Km = 1;
        ruleViews.zones.answer.foreverNonCombinable = test.forever;
        trv::RecordingUserPrompt prompt;
        document->OnCmdMsg(33128);
        // A failed export would raise a message, so an empty list also confirms that the table was
        // reached.
        EXPECT_TRUE(prompt.calls.empty());
        EXPECT_EQ(rows(), test.rows);
        // The newest rule is the last one, as the rule of the first round stays in the plan. Both
        // rounds expect an identifier above 0, even for the rule that is not saved.
        const TNoCombinableRule& rule = ModelContext().noCombinable.GetRules().back();
        EXPECT_EQ(rule.saved, test.saved);
        EXPECT_GT(rule.id, 0);
    }
}

} // namespace
