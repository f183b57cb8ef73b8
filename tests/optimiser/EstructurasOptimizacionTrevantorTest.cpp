#include "optimiser/EstructurasOptimizacionTrevantor.h"

#include "OptimiserFixture.h"
#include "model/Resources.h"
#include "optimiser/TankLoading.h"
#include "optimiser/TrevantorGen.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// A trailer's state is the one at its position in the fleet: looked up by address as the
// workspace was prepared, and still by its current position once the fleet has moved since.
TEST(EstructurasOptimizacionTrevantorTest, EachTrailerFindsTheStateAtItsFleetPosition)
{
    COptimiserFixture fixture;
    fixture.BuildRandom(12, 5);
    CTrevantorGen gene;
    TEstructurasOptimizacionTrevantor& workspace = gene.Workspace();
    CTrailers& fleet = Resources().trailers;
    ASSERT_EQ(fleet.GetSize(), 3);
    ASSERT_EQ(workspace.trailerGens.GetSize(), 3);
    for (int index = 0; index < fleet.GetSize(); ++index)
        EXPECT_EQ(workspace.TrailerStateOf(fleet[index]), workspace.trailerGens[index]) << index;
    CTrailer stranger;
    EXPECT_EQ(workspace.TrailerStateOf(&stranger), nullptr);
    EXPECT_EQ(workspace.TrailerStateOf(nullptr), nullptr);

    std::swap(fleet[0], fleet[2]);
    for (int index = 0; index < fleet.GetSize(); ++index)
        EXPECT_EQ(workspace.TrailerStateOf(fleet[index]), workspace.trailerGens[index])
            << "moved, " << index;
}

} // namespace
