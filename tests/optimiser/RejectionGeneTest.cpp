/*
 * Checks how the loading gene decides whether an order's lines fit a trailer's compartments, first
 * on single cells and then over a whole order-by-pair table. The fixture works on process-wide
 * parameters, context and resources, so it resets them before and after a test. A planned order
 * and pair go through the rejection model, which answers with a mask: 0 for a fit, REJECT_NO_FIT
 * otherwise. InstallOptimiserRejectionGene has to follow the reset, since a fresh context starts
 * with a gene that lets everything fit.
 */
#include "optimiser/RejectionGene.h"

#include "BulkCompany.h"
#include "model/ModelContext.h"
#include "model/Resources.h"
#include "model/Trailer.h"
#include "params/Parameters.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class RejectionGeneTest : public ::testing::Test
{
  protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset()
    {
        ResetUserParameters();
        ResetModelContext();
        ResetResources();
    }

    // An order of lines of the given volumes against a bulk trailer of two 1,000 compartments.
    CLorryDriver& Plan(const std::vector<float>& volumes)
    {
        CUserParameters& parameters = UserParameters();
        parameters.QuantitiesControl = parameters.Tanks = 1;
        COrder& order = *ModelContext().orders.AddOrder();
        order.lines.header.totalQuantity = 10;
        for (const float volume : volumes) {
            auto* line = new COrderLine;
            line->volume = volume;
            order.lines.Add(line);
            // The header total is kept in step by hand: lines of 300, 300 and 300 give 900.
            order.lines.header.totalVolume += volume;
        }
        CResources& fleet = Resources();
        CTruck* truck = fleet.trucks.GetOrAdd("T");
        CTrailer* trailer = fleet.trailers.GetOrAdd("R");
        trailer->inBulk = 1;
        trailer->tanks.AddTank(1000, 0);
        trailer->tanks.AddTank(1000, 0);
        trailer->tanks.Prepare(0);
        // The overall limit equals the two compartments together, so no case here exceeds it by
        // total volume; a refusal comes from how the lines divide over the compartments.
        for (int i = 0; i < 3; ++i)
            trailer->capacity[i] = trailer->overloadedCapacity[i] = 2000;
        int existed = 0;
        return *fleet.pairs.Add(fleet.lorries.Add(truck, trailer), nullptr, existed);
    }

    // Looks at order 0 only, so the context must hold just the order under test.
    static uint32_t NoFit(const CLorryDriver& pair)
    {
        return ModelContext().rejectionModel.CheckNoFit(*ModelContext().orders[0], pair);
    }
};

// The three lines total 900, less than a single compartment, yet three lines cannot each have one
// of two compartments.
TEST_F(RejectionGeneTest, TheRealLoadingRefusesMoreLinesThanCompartments)
{
    const CLorryDriver& pair = Plan({300, 300, 300});
    EXPECT_EQ(NoFit(pair), 0u); // the model's own stand-in lets everything fit

    InstallOptimiserRejectionGene();
    ModelContext().rejectionModel.GetGene().ResetInitialData();
    EXPECT_EQ(NoFit(pair), REJECT_NO_FIT);
}

TEST_F(RejectionGeneTest, LinesThatFitTheCompartmentsAreNotRejected)
{
    struct Case
    {
        std::vector<float> volumes;
        uint32_t expected;
    };
    // The refused pair totals 1,900, still under 2,000: once 1,200 has spread over both
    // compartments, none is left for 700.
    const Case cases[] = {
        {{900, 800}, 0}, {{1000}, 0}, {{1200, 700}, REJECT_NO_FIT}, // 1,200 takes both compartments
    };
    for (const Case& c : cases) {
        // Without this, the previous case's order would still be order 0 and NoFit would test it
        // again.
        Reset();
        const CLorryDriver& pair = Plan(c.volumes);
        InstallOptimiserRejectionGene();
        // Before and after the workspace is prepared.
        EXPECT_EQ(NoFit(pair), c.expected);
        ModelContext().rejectionModel.GetGene().ResetInitialData();
        EXPECT_EQ(NoFit(pair), c.expected);
    }
}

// Enough cells of a bulk company for a pass on several workers.
class BulkPassTest : public RejectionGeneTest
{
  protected:
    static constexpr int kOrders = 700;
    static constexpr int kPairs = 100;

    void SetUp() override
    {
        RejectionGeneTest::SetUp();
        trv::test::BuildBulkCompany(kOrders, kPairs);
        InstallOptimiserRejectionGene();
    }

    // Every cell's mask after a full pass on that many workers.
    static std::vector<uint32_t> PassMasks(int threads)
    {
        CRejections& rejections = ModelContext().rejectionModel;
        rejections.SetPassThreads(threads);
        rejections.InitRejections(kOrders, kPairs, 0, true, false, false);
        std::vector<uint32_t> masks;
        for (int i = 0; i < kOrders; ++i)
            for (int r = 0; r < kPairs; ++r)
                masks.push_back(rejections.GetRejectionMask(i, r, false, true));
        return masks;
    }
};

TEST_F(BulkPassTest, APassOnOneOrEightWorkersGivesEachCellItsOwnTest)
{
    const std::vector<uint32_t> serial = PassMasks(1);
    int noFit = 0;
    for (const uint32_t mask : serial)
        noFit += (mask & REJECT_NO_FIT) != 0 ? 1 : 0;
    // Not a fixture where every cell, or none, fits.
    EXPECT_GT(noFit, kOrders * kPairs / 10);
    // Of 70,000 cells, more than 7,000 and fewer than 63,000 must be refused.
    EXPECT_LT(noFit, kOrders * kPairs * 9 / 10);

    EXPECT_EQ(PassMasks(8), serial);
    // Each cell alone, on compartments nothing else loaded.
    CRejections& rejections = ModelContext().rejectionModel;
    // The index follows the order in which PassMasks pushes: order 2 with pair 5 is element 205.
    // ASSERT stops at the first mismatch and prints its cell.
    for (int i = 0; i < kOrders; ++i)
        for (int r = 0; r < kPairs; ++r)
            ASSERT_EQ(rejections.ComputeRejectionMask(i, r, false, true, true, 0),
                      serial[static_cast<size_t>(i * kPairs + r)])
                << i << "," << r;
}

} // namespace
