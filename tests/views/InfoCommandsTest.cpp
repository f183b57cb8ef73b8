// The info panel's selection queries, assignment summaries, context menus and driver chooser on
// hand-made rows and facts; and the dragged order's block.

#include "views/InfoCommands.h"

#include "views/DragPayload.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace info_commands;

namespace {

// Each test passes literal rows, stops or facts to the info_commands functions and walks a table
// of cases, so no window or plan is built. The flags that TripAssignmentSummary returns are also
// what PairAssignmentSummary combines and what the menu arranging functions read to enable
// commands. Arranging, translating and filtering change the TMenu they are given, so a test loads
// a new menu wherever it needs an unchanged one. The drag payload test stands apart and checks a
// byte block against the plan's limits.
TEST(InfoCommands, GetOrderOfRowByKindAndSettings)
{
    info_rows::TOrdersRows rows;
    // Row index and kind are the same number here, and the order is 100 more, so an answer of 104
    // can only come from row 4.
    for (int kind = 0; kind <= 16; ++kind) {
        rows.kinds.push_back(kind);
        rows.orders.push_back(100 + kind);
    }
    // These kinds give their order under every setting below; kinds 2 and 3 depend on the
    // settings, and the rest give -1.
    const std::vector<int> carrying = {4, 5, 8, 9, 10, 11, 14, 15};
    struct Case
    {
        int loadingProblem;
        bool pointToPoint;
        bool loadRowsCarry;
    };
    // Kinds 2 and 3 carry an order with LoadingProblem 3, or with 2 when point-to-point is on as
    // well. Point-to-point alone is not enough, as the case with LoadingProblem 1 shows.
    for (const Case c : {Case{0, false, false}, Case{3, false, true}, Case{2, true, true},
                         Case{2, false, false}, Case{1, true, false}}) {
        const TOrderRowOptions options{true, c.loadingProblem, c.pointToPoint};
        for (int kind = 0; kind <= 16; ++kind) {
            const bool carries = std::ranges::count(carrying, kind) > 0 ||
                                 ((kind == 2 || kind == 3) && c.loadRowsCarry);
            EXPECT_EQ(GetOrderOfRow(rows, kind, options), carries ? 100 + kind : -1)
                << "kind " << kind << " LoadingProblem " << c.loadingProblem;
        }
    }
    // Row 4 would answer 104 with the first option set; without it even the most permissive
    // settings give -1.
    EXPECT_EQ(GetOrderOfRow(rows, 4, TOrderRowOptions{false, 3, true}), -1) << "no engine";
    EXPECT_EQ(GetOrderOfRow(rows, -1, TOrderRowOptions{true, 0, false}), -1);
    // There are 17 rows, 0 to 16, so 17 is the first index past the end.
    EXPECT_EQ(GetOrderOfRow(rows, 17, TOrderRowOptions{true, 0, false}), -1);
}

TEST(InfoCommands, SelectedResourcesGiveRowNumbersOutsideThePlan)
{
    // Three pairs; rows 5 and 6 are the rows outside the plan (row data L+1, L+2).
    struct Case
    {
        std::vector<int> data, rows, expected;
        int last, single;
    };
    // With 3 pairs, row data below 3 is listed as it is, and from 3 on the row number takes its
    // place. In the third case data 1 stays 1 although its row is 2, while data 4 is listed as row
    // 5. The result with a list is the last entry's data, or -1 when that entry lies outside the
    // plan.
    const Case cases[] = {
        {{2}, {1}, {2}, 2, 2},
        {{0, 2}, {0, 1}, {0, 2}, 2, -1},
        {{1, 4}, {2, 5}, {1, 5}, -1, -1},
        {{5}, {6}, {6}, -1, 5},
        {{}, {}, {}, -1, -1},
    };
    for (const Case& c : cases) {
        // The stale 99 must be gone afterwards, even when nothing is selected: the list is
        // replaced, not appended to.
        std::vector<int> selected = {99};
        EXPECT_EQ(GetSelectedResources(c.data, c.rows, 3, &selected), c.last);
        EXPECT_EQ(selected, c.expected);
        // Without a list the answer is the data of the sole selected row, outside the plan too (5
        // in the fourth case), and -1 for none or several.
        EXPECT_EQ(GetSelectedResources(c.data, c.rows, 3, nullptr), c.single);
    }
}

// The arguments are in another order than TSummaryStop's fields, so that cases can leave out the
// usual kind 4 and real stop.
TSummaryStop Stop(bool driver, bool assigned, int kind = 4, bool real = true)
{
    return TSummaryStop{kind, real, driver, assigned};
}

TEST(InfoCommands, TripAndPairAssignmentSummaries)
{
    struct TripCase
    {
        std::vector<TSummaryStop> stops;
        int expected;
    };
    // Only real stops of an order-carrying kind count. The second case has kinds 1 and 2 and a
    // stop that is not real, so nothing is left and the summary is 0, not a "none" flag. In the
    // last case the driven stop is of kind 3 and is skipped, which leaves one undriven, assigned
    // stop.
    const TripCase trips[] = {
        {{}, 0},
        {{Stop(true, true, 1), Stop(true, true, 2), Stop(true, true, 4, false)}, 0},
        {{Stop(true, true), Stop(true, true, 15)}, kAllDriven | kAllAssigned},
        {{Stop(false, false, 5), Stop(false, false, 14)}, kNoneDriven | kNoneAssigned},
        {{Stop(true, false), Stop(false, true)}, kSomeDriven | kSomeAssigned},
        {{Stop(false, true), Stop(true, false, 3)}, kNoneDriven | kAllAssigned},
    };
    for (const TripCase& c : trips)
        EXPECT_EQ(TripAssignmentSummary(c.stops), c.expected);

    struct PairCase
    {
        std::vector<int> trips;
        int expected;
    };
    // A trip summary of 0 has nothing to say and is skipped, so it does not turn "all" into
    // "some". Trips that disagree, one all and one none, give "some" in both halves, and a single
    // "some" is enough to keep it.
    const PairCase pairs[] = {
        {{}, 0},
        {{0, 0}, 0},
        {{kAllDriven | kAllAssigned, 0, kAllDriven | kAllAssigned}, kAllDriven | kAllAssigned},
        {{kNoneDriven | kNoneAssigned, kNoneDriven | kNoneAssigned}, kNoneDriven | kNoneAssigned},
        {{kAllDriven | kAllAssigned, kNoneDriven | kNoneAssigned}, kSomeDriven | kSomeAssigned},
        {{kSomeDriven | kSomeAssigned, kNoneDriven | kNoneAssigned}, kSomeDriven | kSomeAssigned},
    };
    for (const PairCase& c : pairs)
        EXPECT_EQ(PairAssignmentSummary(c.trips), c.expected);
}

TEST(InfoCommands, MenusLoadFilterAndTranslate)
{
    // An unknown menu id gives an empty menu, not a failure.
    EXPECT_TRUE(LoadMenuResource(999).items.empty());
    TMenu trucks = LoadMenuResource(kTrucksMenu);
    for (const int id : {ID_ACTIVATE_RESOURCE, ID_ASSIGN_TRIPS, ID_FINDTRIP, ID_PRINT_DLGINFO,
                         ID_FREE_FIXED_TIMES_ALL})
        EXPECT_NE(trucks.Find(id), nullptr) << id;
    EXPECT_NE(LoadMenuResource(kOrdersMenu).Find(ID_DEL_NON_ALLOWED_RESOURCES), nullptr);
    EXPECT_NE(LoadMenuResource(kTripMenu).Find(ID_SHOW_TRIP_ROUTE), nullptr);

    // Hiding the activation pair leaves no separator at the top; hidden texts are matched after
    // translating.
    TranslateMenu(trucks, [](const std::string& key) { return "<" + key + ">"; });
    EXPECT_EQ(trucks.Find(ID_SHOW_ROUTE)->text, "<ShowRoute>");
    // Commands are hidden by id or by text. The texts carry the angle brackets that the
    // translation above added, so they would match nothing if the filter compared untranslated
    // keys.
    FilterMenu(trucks, TMenuHidden{{ID_ACTIVATE_RESOURCE, ID_DEACTIVATE_RESOURCE},
                                   {"<MenuFindTrip>", "<MenuSetStartingDay>"}});
    EXPECT_EQ(trucks.Find(ID_ACTIVATE_RESOURCE), nullptr);
    EXPECT_EQ(trucks.Find(ID_FINDTRIP), nullptr);
    EXPECT_EQ(trucks.Find(ID_SET_STARTING_DAY), nullptr);
    ASSERT_FALSE(trucks.items.empty());
    EXPECT_FALSE(trucks.items.front().separator);
    EXPECT_FALSE(trucks.items.back().separator);

    // Both tables share one header command, and the flag picks the trucks or the orders variant.
    // Any other command, such as 0, comes back unchanged.
    EXPECT_EQ(HeaderMenuCommand(ID_SEL_COLUMNS, true), ID_SEL_COLUMNS_TRUCKS);
    EXPECT_EQ(HeaderMenuCommand(ID_SEL_COLUMNS, false), ID_SEL_COLUMNS_ORDERS);
    EXPECT_EQ(HeaderMenuCommand(0, true), 0);
}

TEST(InfoCommands, ArrangeTrucksMenu)
{
    struct Case
    {
        bool deactivated, frozen;
        int summary;
        bool assignAll, unassignAll;
    };
    // Assigning is enabled while something is left to assign: on for none or some assigned, off
    // for all assigned and for a summary of 0. Unassigning is off where nothing is driven, and in
    // the frozen case although everything is driven. A deactivated resource greys neither of them.
    const Case cases[] = {
        {false, false, 0, false, false},
        {false, false, kNoneDriven | kNoneAssigned, true, false},
        {false, false, kNoneDriven | kAllAssigned, false, false},
        {false, false, kAllDriven | kSomeAssigned, true, true},
        {true, false, kSomeDriven | kNoneAssigned, true, true},
        {false, true, kAllDriven | kNoneAssigned, true, false},
    };
    for (const Case& c : cases) {
        TMenu menu = LoadMenuResource(kTrucksMenu);
        ArrangeTrucksPopupMenu(menu, TTrucksMenuFacts{1, 3, c.deactivated, c.frozen, c.summary});
        EXPECT_EQ(menu.Find(ID_ACTIVATE_RESOURCE)->enabled, c.deactivated);
        EXPECT_EQ(menu.Find(ID_DEACTIVATE_RESOURCE)->enabled, !c.deactivated);
        EXPECT_EQ(menu.Find(ID_FREEZE_RESOURCE)->enabled, !c.frozen);
        EXPECT_EQ(menu.Find(ID_UNFREEZE_RESOURCE)->enabled, c.frozen);
        EXPECT_EQ(menu.Find(ID_ASSIGN_TRIPS)->enabled, c.assignAll) << c.summary;
        EXPECT_EQ(menu.Find(ID_UNASSIGN_TRIPS)->enabled, c.unassignAll) << c.summary;
    }
    TMenu untouched = LoadMenuResource(kTrucksMenu);
    // Pair 3 of 3 is past the last pair, so the menu stays as loaded: with these facts a pair
    // inside the plan would have both commands greyed.
    ArrangeTrucksPopupMenu(untouched, TTrucksMenuFacts{3, 3, true, true, 0});
    EXPECT_TRUE(untouched.Find(ID_ASSIGN_TRIPS)->enabled);
    EXPECT_TRUE(untouched.Find(ID_DEACTIVATE_RESOURCE)->enabled);
}

TOrdersMenuTexts Texts()
{
    TOrdersMenuTexts texts;
    texts.realTimeLoaded = [](const std::string& truck) { return "Loaded on " + truck; };
    texts.assignedWithRejection = [](const std::string& why) { return "Rejected: " + why; };
    return texts;
}

TEST(InfoCommands, ArrangeTripMenuByTheTripSummary)
{
    struct Case
    {
        int summary;
        const char* assignText;
        bool assign, unassign;
    };
    // One assigned or driven stop is enough to change the text to the reassigning one. A summary
    // of 0 means a trip without stops that count: it keeps the plain text, but both commands are
    // greyed.
    const Case cases[] = {
        {kNoneDriven | kNoneAssigned, "MenuAssignTrip", true, false},
        {kAllDriven | kAllAssigned, "ReassignTrip", true, true},
        {kSomeDriven | kSomeAssigned, "ReassignTrip", true, true},
        {0, "MenuAssignTrip", false, false},
    };
    for (const Case& c : cases) {
        TMenu menu = LoadMenuResource(kTripMenu);
        TOrdersMenuFacts facts;
        facts.warehouseRow = true;
        facts.tripSummary = c.summary;
        facts.pair = 0;
        facts.pairCount = 1;
        ArrangeOrdersPopupMenu(menu, facts, Texts());
        EXPECT_EQ(menu.Find(ID_ASSIGN_TRIP)->text, c.assignText);
        EXPECT_EQ(menu.Find(ID_ASSIGN_TRIP)->enabled, c.assign);
        EXPECT_EQ(menu.Find(ID_UNASSIGN_TRIP)->enabled, c.unassign);
    }
}

TEST(InfoCommands, ArrangeOrdersMenu)
{
    // The starting point of each case is a valid pair (1 of 2) and a valid order (4 of 5), so a
    // case sets just the facts it is about.
    const auto facts = [] {
        TOrdersMenuFacts f;
        f.pair = 1;
        f.pairCount = 2;
        f.order = 4;
        f.orderCount = 5;
        return f;
    };
    struct Case
    {
        const char* name;
        std::function<void(TOrdersMenuFacts&)> set;
        std::string assignText;
        std::vector<int> greyed;
    };
    const std::vector<int> lists = {ID_DEL_ALLOWED_DRIVERS, ID_DEL_NON_ALLOWED_DRIVERS,
                                    ID_DEL_ALLOWED_RESOURCES, ID_DEL_NON_ALLOWED_RESOURCES};
    // Deleting a list is greyed unless the order has that list, so most cases grey all four. It
    // takes its argument by value and can therefore append to it and return it.
    const auto with = [&lists](std::vector<int> more) {
        more.insert(more.end(), lists.begin(), lists.end());
        return more;
    };
    // The text is built in steps: a served or loaded state replaces the assignment text, and a
    // rejection is appended after " - ". An order fixed to its pair greys assigning and order
    // times and frees deassigning, but with several orders selected nothing is greyed. A respected
    // prefixed resource changes only the text; assigning stays enabled.
    const Case cases[] = {
        {"free", [](TOrdersMenuFacts&) {}, "AssignOrder",
         with({ID_ACTIVATE_ORDER, ID_DEASSIGNORDER})},
        {"deactivated, lists",
         [](TOrdersMenuFacts& f) {
             f.deactivated = true;
             // Two of the four lists exist, one for drivers and one for resources, so exactly the
             // other two stay greyed. Mixing up allowed and non-allowed would show here.
             f.allowedDrivers = f.nonAllowedResources = true;
         },
         "AssignOrder",
         {ID_DEACTIVATE_ORDER, ID_DEASSIGNORDER, ID_DEL_NON_ALLOWED_DRIVERS,
          ID_DEL_ALLOWED_RESOURCES}},
        {"several",
         [](TOrdersMenuFacts& f) {
             f.selectedOrders = 3;
             f.fixedToPair = true;
         },
         "AssignOrders",
         {}},
        {"fixed with trip",
         [](TOrdersMenuFacts& f) {
             f.fixedToPair = true;
             f.assignedTrip = 2;
             f.assignedSubtrip = 3;
         },
         "ReassignJob (AssignedOrder: Trip 2, Stop 3)",
         with({ID_ACTIVATE_ORDER, ID_ASSIGNORDER, ID_ORDER_TIMES})},
        {"fixed with service",
         [](TOrdersMenuFacts& f) {
             f.fixedToPair = true;
             f.assignedTrip = 1;
             f.customerInOrderLines = true;
         },
         "ReassignJob (AssignedOrder: Trip 1, Service 0)",
         with({ID_ACTIVATE_ORDER, ID_ASSIGNORDER, ID_ORDER_TIMES})},
        {"fixed without trip", [](TOrdersMenuFacts& f) { f.fixedToPair = true; },
         "ReassignJob (PreferentOrder)", with({ID_ACTIVATE_ORDER, ID_ASSIGNORDER, ID_ORDER_TIMES})},
        {"served",
         [](TOrdersMenuFacts& f) {
             f.fixedToPair = true;
             f.realTimeServed = true;
         },
         "RealTimeServed", with({ID_ACTIVATE_ORDER, ID_ASSIGNORDER, ID_ORDER_TIMES})},
        {"loaded, rejected",
         [](TOrdersMenuFacts& f) {
             f.fixedToPair = true;
             f.realTimeLoaded = true;
             f.assignedTruck = "T-9";
             f.assignedRejection = "too heavy";
         },
         "Loaded on T-9 - Rejected: too heavy",
         with({ID_ACTIVATE_ORDER, ID_ASSIGNORDER, ID_ORDER_TIMES})},
        {"prefixed respected",
         [](TOrdersMenuFacts& f) {
             f.prefixedResource = true;
             f.respectPrefixedResource = true;
         },
         "ReassignJob (PrefixedResource)", with({ID_ACTIVATE_ORDER, ID_DEASSIGNORDER})},
        {"prefixed rejected",
         [](TOrdersMenuFacts& f) {
             f.prefixedResource = true;
             f.prefixedRejection = "closed";
         },
         "AssignOrder - Rejected: closed", with({ID_ACTIVATE_ORDER, ID_DEASSIGNORDER})},
    };
    for (const Case& c : cases) {
        TMenu menu = LoadMenuResource(kOrdersMenu);
        TOrdersMenuFacts f = facts();
        c.set(f);
        ArrangeOrdersPopupMenu(menu, f, Texts());
        EXPECT_EQ(menu.Find(ID_ASSIGNORDER)->text, c.assignText) << c.name;
        // Every command is checked both ways: one that is missing from the case's list must be
        // enabled.
        for (const int id :
             {ID_ACTIVATE_ORDER, ID_DEACTIVATE_ORDER, ID_ASSIGNORDER, ID_DEASSIGNORDER,
              ID_ORDER_TIMES, ID_DEL_ALLOWED_DRIVERS, ID_DEL_NON_ALLOWED_DRIVERS,
              ID_DEL_ALLOWED_RESOURCES, ID_DEL_NON_ALLOWED_RESOURCES})
            EXPECT_EQ(menu.Find(id)->enabled, std::ranges::count(c.greyed, id) == 0)
                << c.name << " " << id;
    }
    TMenu outside = LoadMenuResource(kOrdersMenu);
    TOrdersMenuFacts f = facts();
    // Pair 2 of 2 is outside the plan, so fixedToPair has no effect and the assign command keeps
    // its text and stays enabled.
    f.pair = 2;
    f.fixedToPair = true;
    ArrangeOrdersPopupMenu(outside, f, Texts());
    EXPECT_EQ(outside.Find(ID_ASSIGNORDER)->text, "AssignOrder");
    EXPECT_TRUE(outside.Find(ID_ASSIGNORDER)->enabled);
}

TEST(InfoCommands, DriverChooserRows)
{
    const std::vector<TChooserPair> pairs = {
        {false, true, "E1", "Ana"}, {false, true, "E2", "Bea"}, {true, true, "E3", "Fict"},
        {false, true, "E2", "Bea"}, {false, false, "", ""},     {false, false, "", ""},
        {false, true, "E1", "Ana"},
    };
    const std::string crane = "Crane";
    struct Case
    {
        int pair;
        double platform;
        std::vector<std::string> numbers;
    };
    // The pair's own driver is left out by number, so for pair 0 the E1 of the last pair goes too.
    // Repeated drivers and the two pairs without one each shrink to one row, and E3 never shows.
    // The crane row needs both a platform length above 0 and a valid pair: pair -1 with length 3
    // gets none.
    const Case cases[] = {
        {0, 0, {"E2", ""}},
        {0, 2.5, {"Crane", "E2", ""}},
        {4, 0, {"E1", "E2", ""}},
        {-1, 3, {"E1", "E2", ""}},
    };
    for (const Case& c : cases) {
        const auto rows = BuildDriverRows(pairs, c.pair, c.platform, crane);
        std::vector<std::string> numbers;
        for (const TDriverRow& row : rows)
            numbers.push_back(row.employeeNumber);
        EXPECT_EQ(numbers, c.numbers) << c.pair;
    }
    // The rows are now the crane, E2 and the empty driver, in this order.
    const auto rows = BuildDriverRows(pairs, 0, 1, crane);
    EXPECT_EQ(FindDriverRow(rows, "E2"), 1);
    EXPECT_EQ(FindDriverRow(rows, "E9"), -1);
    // The row without a driver has an empty number, yet searching for an empty number finds
    // nothing, so an empty preset selects no row.
    EXPECT_EQ(FindDriverRow(rows, ""), -1);
    EXPECT_EQ(ChosenDriver(rows, 1, crane).name, "Bea");
    // The crane row holds the crane text as its number, which must not come out as a driver:
    // choosing it gives an empty one, as does choosing no row.
    EXPECT_TRUE(ChosenDriver(rows, 0, crane).employeeNumber.empty());
    EXPECT_TRUE(ChosenDriver(rows, -1, crane).employeeNumber.empty());
}

TEST(DragPayload, RoundTripAndRefusals)
{
    // Pair 0 has one trip, pair 1 two and pair 2 three, so whether a trip number is valid depends
    // on the pair.
    const auto trips = [](int pair) { return pair + 1; };
    const auto bytes = EncodeDragPayload(TDragPayload{4, 2, 1});
    EXPECT_EQ(ReadDragPayload(bytes, 5, 3, trips), (TDragPayload{4, 2, 1}));
    std::vector<std::byte> longer(bytes.begin(), bytes.end());
    // Bytes after the payload are ignored: a block may be larger than what was written into it.
    longer.resize(4096);
    EXPECT_EQ(ReadDragPayload(longer, 5, 3, trips), (TDragPayload{4, 2, 1}));

    struct Case
    {
        TDragPayload payload;
        std::size_t size;
    };
    // The limits are 5 orders and 3 pairs, counted from 0, so order 5 and pair 3 are the first
    // ones refused. {4, 0, 1} fails on the trip alone: trip 1 exists in pair 2 but not in pair 0.
    // The first two payloads are valid and are refused for their size, 11 bytes being one short of
    // the 12 needed.
    const Case refused[] = {
        {{4, 2, 1}, 11}, {{4, 2, 1}, 0},   {{5, 2, 1}, 12}, {{-1, 2, 1}, 12},
        {{4, 3, 0}, 12}, {{4, -1, 0}, 12}, {{4, 0, 1}, 12}, {{4, 2, -1}, 12},
    };
    for (const Case& c : refused) {
        const auto block = EncodeDragPayload(c.payload);
        EXPECT_FALSE(ReadDragPayload(std::span(block).first(c.size), 5, 3, trips))
            << c.payload.order << " " << c.payload.pair << " " << c.payload.trip << " " << c.size;
    }
}

} // namespace
