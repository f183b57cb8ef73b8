#include "vrptw/VrptwBuilder.h"

#include "KLV/Folders.h"
#include "VrptwSample.h"
#include "model/ModelContext.h"
#include "model/Resources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

using namespace vrptw;

// Engine minutes are hundredths rounded so that on time in the engine is on time exactly: legs
// up, latest starts down, and early enough to be back at the depot by its due date.
TEST(VrptwBuilderTest, LegsAndLatestStartsInEngineMinutes)
{
    const VrptwInstance instance = ParseVrptwInstance(TinyInstanceText(), "tiny.txt");
    EXPECT_EQ(LegMinutes(5.0), 500);
    EXPECT_EQ(LegMinutes(std::hypot(3.0, 6.0)), 671);
    EXPECT_EQ(LegMinutes(0.0), 0);
    EXPECT_EQ(LatestStartMinutes(instance, 1), 1000); // its own due date
    EXPECT_EQ(LatestStartMinutes(instance, 4), 4000); // 100 - 50 service - 10 back
}

// The tiny instance through the model and the engine: every customer served once, on time and
// within capacity, and the engine's km and cost agree with the exact distance.
TEST(VrptwBuilderTest, TheEnginePlansTheModelBuiltFromAnInstance)
{
    const VrptwInstance instance = ParseVrptwInstance(TinyInstanceText(), "tiny.txt");
    RunOptions options;
    options.threads = 1;
    options.generations = 5;
    const PlannedRoutes plan = PlanWithEngine(instance, options);
    EXPECT_EQ(ModelContext().orders.GetSize(), 4);
    EXPECT_EQ(Resources().pairs.GetSize(), 2);
    EXPECT_TRUE(MatrixCellsKept(instance));

    const CheckResult check = CheckRoutes(instance, plan.routes);
    EXPECT_EQ(check.violation, "");
    EXPECT_TRUE(check.unassigned.empty());
    EXPECT_EQ(EngineDisagreement(plan, check), "");
    EXPECT_EQ(plan.engineLateness, 0.0f);
    std::error_code ignored;
    std::filesystem::remove_all(GetTempFolder(1), ignored);
}
