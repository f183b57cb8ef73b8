/*
 * Runs hand-written route plans for the four-customer sample through CheckRoutes and compares its
 * verdict, distance, vehicle count and unserved customers. The fixture parses the sample anew for
 * each test, so no state passes between tests. A customer left out is reported in unassigned but
 * is no violation.
 */
#include "vrptw/VrptwChecker.h"

#include "VrptwSample.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vrptw;

class VrptwCheckerTest : public ::testing::Test
{
  protected:
    VrptwInstance instance = ParseVrptwInstance(TinyInstanceText(), "tiny.txt");
};

TEST_F(VrptwCheckerTest, HandMadePlansAreJudgedByTheBenchmarkRules)
{
    struct Case
    {
        const char* name;
        std::vector<Route> routes;
        std::string violation; // empty: feasible
        std::vector<int> unassigned;
    };
    // Worked example, the late return: customer 2 opens at 20, service and travel bring the
    // vehicle to 3 at 27.32 and to 4 at 49.32, and 50 more of service plus a leg of 10 end at
    // 109.32. The repeated-customer plan also has a route too many, yet the repeat is what is
    // reported.
    const Case cases[] = {
        {"feasible, waiting at customer 2", {{1, 2}, {}, {3, 4}}, "", {}},
        {"late customer", {{2, 1}, {3, 4}}, "customer 1 late: starts 26.00, due 10.00", {}},
        {"late return", {{1}, {2, 3, 4}}, "route 2 back late: 109.32, depot due 100.00", {}},
        {"overload", {{1, 2, 3}, {4}}, "route 1 overloaded: 35.00 > 30.00", {}},
        {"missing customer", {{1, 2}, {4}}, "", {3}},
        {"repeated customer", {{1, 2}, {3, 4}, {3}}, "customer 3 served twice", {}},
        {"too many routes", {{1}, {2}, {3, 4}}, "3 routes for 2 vehicles", {}},
        {"no such customer", {{1, 2, 5}, {3, 4}}, "route 1: no customer 5", {}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const CheckResult result = CheckRoutes(instance, testCase.routes);
        EXPECT_EQ(result.violation, testCase.violation);
        EXPECT_EQ(result.Feasible(), testCase.violation.empty());
        EXPECT_EQ(result.unassigned, testCase.unassigned);
    }
}

TEST_F(VrptwCheckerTest, DistancesAreExactAndEmptyRoutesAreNoVehicles)
{
    const CheckResult feasible = CheckRoutes(instance, {{1, 2}, {}, {3, 4}});
    EXPECT_EQ(feasible.vehicles, 2);
    EXPECT_DOUBLE_EQ(feasible.distance, 60.0);

    const CheckResult irrational = CheckRoutes(instance, {{1, 3}});
    EXPECT_DOUBLE_EQ(irrational.distance, 5.0 + std::hypot(3.0, 6.0) + 10.0);
    EXPECT_EQ(irrational.unassigned, (std::vector<int>{2, 4}));
}
