#include "vrptw/VrptwBuilder.h"

#include "KLV/Folders.h"
#include "VrptwSample.h"
#include "model/ModelContext.h"
#include "model/Resources.h"
#include "platform/Progress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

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

// A vehicle's fixed cost grows with the instance's scale, its mean depot distance (5, 10, 10
// and 10 on the tiny instance); a share the runner's file gives as no number >= 0 counts as none.
TEST(VrptwBuilderTest, VehicleCostScalesWithTheMeanDepotDistance)
{
    const VrptwInstance instance = ParseVrptwInstance(TinyInstanceText(), "tiny.txt");
    EXPECT_DOUBLE_EQ(MeanDepotDistance(instance), 8.75);
    EXPECT_DOUBLE_EQ(VehicleCost(instance, 10.0, 0.0), 10.0);
    EXPECT_DOUBLE_EQ(VehicleCost(instance, 10.0, 2.0), 27.5);

    const struct
    {
        const char* text;
        double share;
    } cases[] = {{"", 0.0},
                 {"[Vrptw]\nVehicleCostPerDepotDistance=0.35\n", 0.35},
                 {"[Vrptw]\nVehicleCostPerDepotDistance=-1\n", 0.0},
                 {"[Vrptw]\nVehicleCostPerDepotDistance=many\n", 0.0},
                 {"[Vrptw]\nVehicleCostPerDepotDistance=nan\n", 0.0},
                 {"[Vrptw]\nVehicleCostPerDepotDistance=inf\n", 0.0}};
    int number = 0;
    for (const auto& c : cases) {
        // A file of its own each: the reader keeps what it parsed of a file.
        const std::filesystem::path file =
            std::filesystem::temp_directory_path() /
            ("vrptw-vehicle-cost-" + std::to_string(++number) + ".ini");
        std::ofstream(file, std::ios::trunc) << c.text;
        EXPECT_DOUBLE_EQ(ReadVehicleCostPerDepotDistance(file.string()), c.share) << c.text;
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
    }
}

// The tiny instance through the model and the engine: every customer served once, on time and
// within capacity, and the engine's km and cost agree with the exact distance and the profile's
// fixed cost of each vehicle in use.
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
    EXPECT_GT(plan.engineVehicleCost, 0.0f);
    EXPECT_EQ(EngineDisagreement(plan, check), "");
    EXPECT_EQ(plan.engineLateness, 0.0f);
    std::error_code ignored;
    std::filesystem::remove_all(GetTempFolder(1), ignored);
}

namespace {
// A ring of customers around the depot, every one open all day, and enough vehicles.
std::string RingInstanceText(int customers)
{
    std::string text = "RING\n\nVEHICLE\nNUMBER     CAPACITY\n  " + std::to_string(customers) +
                       "         100\n\nCUSTOMER\nCUST NO.  XCOORD.   YCOORD.    DEMAND   READY "
                       "TIME  DUE DATE   SERVICE   TIME\n\n    0      0      0      0      0   "
                       "  100000      0\n";
    for (int c = 1; c <= customers; ++c) {
        const double angle = 6.283185307179586 * c / customers;
        text += "    " + std::to_string(c) + "  " +
                std::to_string(static_cast<int>(std::lround(40 * std::cos(angle)))) + "  " +
                std::to_string(static_cast<int>(std::lround(40 * std::sin(angle)))) +
                "   10   0   90000   5\n";
    }
    return text;
}

// The furthest the last task over every customer got: the start clusters the customers, then
// the first gene's construction goes through them, each starting at 0.
class CPlacedProgress : public trv::Progress
{
  public:
    explicit CPlacedProgress(long long customers) : m_customers(customers) {}
    void SetPosition(long long position, long long total) override
    {
        if (total == m_customers)
            furthest = position == 0 ? 0 : std::max(furthest, position);
    }
    long long furthest = -1;

  private:
    long long m_customers;
};
} // namespace

// A timed run gives the construction the budget less what the rest of the run needs, a counted
// one no deadline. A construction cut short still plans every customer once.
TEST(VrptwBuilderTest, ATimedRunStopsTheConstructionAtItsDeadline)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now();
    const auto before = [&](Clock::time_point at) {
        return std::chrono::duration<double>(end - at).count();
    };
    EXPECT_NEAR(before(ConstructionDeadline(end, 1.0, 100)), 0.05, 1e-6);
    EXPECT_NEAR(before(ConstructionDeadline(end, 60.0, 1000)), 0.41, 1e-6);
    EXPECT_NEAR(before(ConstructionDeadline(end, 0.04, 1000)), 0.01, 1e-6); // a quarter

    constexpr int kCustomers = 40;
    const VrptwInstance instance = ParseVrptwInstance(RingInstanceText(kCustomers), "ring.txt");
    const struct
    {
        double seconds;
        int generations;
        bool whole;
    } cases[] = {{1.0, 2, true}, {1e-9, 0, false}};
    for (const auto& c : cases) {
        CPlacedProgress progress(kCustomers);
        trv::Progress* previous = trv::InstallProgress(&progress);
        RunOptions options;
        options.threads = 1;
        options.seconds = c.seconds;
        options.generations = c.generations;
        const PlannedRoutes plan = PlanWithEngine(instance, options);
        trv::InstallProgress(previous);
        if (c.whole)
            EXPECT_EQ(progress.furthest, kCustomers);
        else
            EXPECT_EQ(progress.furthest, 0);
        const CheckResult check = CheckRoutes(instance, plan.routes);
        EXPECT_TRUE(check.unassigned.empty()) << c.seconds;
        std::size_t served = 0;
        for (const Route& route : plan.routes)
            served += route.size();
        EXPECT_EQ(served, static_cast<std::size_t>(kCustomers)) << c.seconds;
    }
    std::error_code ignored;
    std::filesystem::remove_all(GetTempFolder(1), ignored);
}
