#include "optimiser/RejectionGene.h"

#include "model/ModelContext.h"
#include "model/Resources.h"
#include "model/Trailer.h"
#include "params/Parameters.h"

#include <gtest/gtest.h>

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
            order.lines.header.totalVolume += volume;
        }
        CResources& fleet = Resources();
        CTruck* truck = fleet.trucks.GetOrAdd("T");
        CTrailer* trailer = fleet.trailers.GetOrAdd("R");
        trailer->inBulk = 1;
        trailer->tanks.AddTank(1000, 0);
        trailer->tanks.AddTank(1000, 0);
        trailer->tanks.Prepare(0);
        for (int i = 0; i < 3; ++i)
            trailer->capacity[i] = trailer->overloadedCapacity[i] = 2000;
        int existed = 0;
        return *fleet.pairs.Add(fleet.lorries.Add(truck, trailer), nullptr, existed);
    }

    static uint32_t NoFit(const CLorryDriver& pair)
    {
        return ModelContext().rejectionModel.CheckNoFit(*ModelContext().orders[0], pair);
    }
};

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
    const Case cases[] = {
        {{900, 800}, 0}, {{1000}, 0}, {{1200, 700}, REJECT_NO_FIT}, // 1,200 takes both compartments
    };
    for (const Case& c : cases) {
        Reset();
        const CLorryDriver& pair = Plan(c.volumes);
        InstallOptimiserRejectionGene();
        // Without a reset the trailer is loaded on a scratch state.
        EXPECT_EQ(NoFit(pair), c.expected);
        ModelContext().rejectionModel.GetGene().ResetInitialData();
        EXPECT_EQ(NoFit(pair), c.expected);
    }
}

} // namespace
