/*
 * Runs the check of pre-assigned orders on a small fleet, case by case, and looks both at the
 * messages it gives and at the fields it rewrites in the order's plan. Each case builds its own
 * fixture, fills in one order by hand and runs the check twice, because the first run may
 * deactivate the order and so silence the second. A separate test reads the message template from
 * the two language files.
 */
#include "optimiser/ConstraintChecks.h"

#include "OptimiserFixture.h"
#include "TestPaths.h"
#include "platform/Profile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Pre-assigned orders checked against the fleet when the optimiser's data are built.
TEST(ConstraintChecksTest, AssignedOrdersAgainstTheFleet)
{
    struct Case
    {
        const char* name;
        const char* truck;
        const char* driver;
        int trip;
        int assigned;
        int realTimePool; // > 0: served in real time from that load pool, preset at 08:10
        bool deactivateWrong;
        // Expected:
        int messages;
        // -1 means that no row was matched: an empty code and an unknown one both end so.
        int pairRow;
        int driverRow;
        int tripAfter;
        // For a real-time order this is a clock number: its window opens at minute 490, which is 8
        // * 60 + 10, so 810 is expected.
        int subtripAfter;
        int assignedAfter;
        int deactivated;
    };
    // Codes match whatever their letter case, as p1 and dp1 show. A trip of 0 or below ends as
    // trip 0 with the assignment cleared, while an unknown truck loses trip, subtrip and
    // assignment even when the order is kept active.
    const Case cases[] = {
        {"unknown truck", "NOPE", "", 2, 1, 0, true, 1, -1, -1, -1, -1, 0, 1},
        {"unknown truck, kept active", "NOPE", "", 2, 1, 0, false, 1, -1, -1, -1, -1, 0, 0},
        {"no codes, trip 0", "", "", 0, 1, 0, true, 0, -1, -1, 0, 0, 0, 0},
        {"no codes, trip 2", "", "", 2, 1, 0, true, 0, -1, -1, 2, 0, 1, 0},
        {"truck and driver", "p1", "dp1", 2, 0, 0, true, 0, 1, 1, 2, 0, 1, 0},
        {"truck only", "P1", "", 2, 0, 0, true, 0, 1, -1, 2, 0, 0, 0},
        {"negative trip", "P1", "DP1", -1, 1, 0, true, 0, 1, 1, 0, 0, 0, 0},
        {"fixed stays fixed", "P1", "DP1", 3, 2, 0, true, 0, 1, 1, 3, 0, 2, 0},
        {"real time from a pool", "P1", "DP1", 0, 0, 4, true, 0, 1, 1, 4, 810, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COptimiserFixture fixture;
        fixture.AddPair();
        fixture.AddPair();
        fixture.AddOrder(1, 1, 0);
        fixture.Finish();
        UserParameters().DesactivarAsignacionesErroneas = c.deactivateWrong ? 1 : 0;
        COrder& order = *ModelContext().orders[0];
        order.EditText(ASSIGNED_TRUCK) = c.truck;
        order.EditText(ASSIGNED_DRIVER) = c.driver;
        order.plan.assignedTrip = c.trip;
        order.plan.assignedSubtrip = 0;
        order.plan.assigned = c.assigned;
        if (c.realTimePool > 0) {
            order.plan.realTimeServed = 1;
            order.plan.realTimeLoadPool = c.realTimePool;
            order.customer.assignedWindow = CTimeWindow(490, 600);
        }

        std::vector<std::string> messages;
        CheckAssignedOrders(messages);
        // A failed ASSERT leaves the whole test, so a wrong count also stops the cases after this
        // one.
        ASSERT_EQ(static_cast<int>(messages.size()), c.messages);
        for (const std::string& message : messages)
            EXPECT_FALSE(message.empty());
        EXPECT_EQ(order.plan.assignedPairRow, c.pairRow);
        EXPECT_EQ(order.plan.assignedDriverRow, c.driverRow);
        EXPECT_EQ(order.plan.assignedTrip, c.tripAfter);
        EXPECT_EQ(order.plan.assignedSubtrip, c.subtripAfter);
        EXPECT_EQ(order.plan.assigned, c.assignedAfter);
        EXPECT_EQ(order.plan.deactivated, c.deactivated);

        // The next start lists again only what it leaves active.
        messages.clear();
        CheckAssignedOrders(messages);
        EXPECT_EQ(static_cast<int>(messages.size()), c.deactivated ? 0 : c.messages);
        EXPECT_EQ(order.plan.deactivated, c.deactivated);
    }
}

// The message's text takes the order code and the truck code in both languages.
TEST(ConstraintChecksTest, TheUnknownResourceMessageIsInBothLanguages)
{
    for (const char* file : {"English/Trevantor.eng", "Español/Trevantor.esp"}) {
        SCOPED_TRACE(file);
        const std::string text =
            trv::GetProfileString("Strings", "OrderAssignedToNotExistingResource", "",
                                  trv::test::ProgramDir() + "/Languages/" + file);
        const std::size_t first = text.find("%s");
        // Must hold before the next search: npos + 2 would wrap round to 1 and search from there.
        ASSERT_NE(first, std::string::npos);
        EXPECT_NE(text.find("%s", first + 2), std::string::npos);
    }
}
