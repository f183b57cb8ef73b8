/*
 * Checks the minutes and km of a leg, first through GetTravelMinutes alone and then inside a whole
 * decoding. The first test runs a table of cases, each free to alter the program-wide parameters
 * or hour speeds before the rules are resolved from them. The second decodes the same shuffled
 * genes through the matrices' view and through a wrapper asked leg by leg, and expects equal
 * costs.
 */
#include "optimiser/TravelMinutes.h"

#include "OptimiserFixture.h"
#include "optimiser/PlanningProblem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <random>
#include <vector>

namespace {
// A matrix asked one leg at a time: it offers no view of its cells.
class CLegByLegDistances : public CModelDistances
{
  public:
    explicit CLegByLegDistances(const CModelDistances& matrix) : m_matrix(matrix) {}
    bool MatricesExist() const override { return true; }
    bool GetKmAndMinutes(int fromNode, int toNode, float& km, int& minutes) const override
    {
        return m_matrix.GetKmAndMinutes(fromNode, toNode, km, minutes);
    }
    int FindSpeedLevel(int level) const override { return m_matrix.FindSpeedLevel(level); }
    int GetFirstMatrixNodeCount() const override { return m_matrix.GetFirstMatrixNodeCount(); }

  private:
    // Held by reference, so the wrapped matrix must outlive this object.
    const CModelDistances& m_matrix;
};

struct TravelCase
{
    const char* name;
    std::function<void(CUserParameters&, CHourSpeeds&)> set;
    bool sameNode;
    int departure;
    float ratio;
    int expected;
};
} // namespace

TEST(TravelMinutesTest, MatrixCellAndItsAdjustments)
{
    // A leg of 50 km and 50 minutes from the depot.
    const TravelCase cases[] = {
        {"NoAdjustment", [](CUserParameters&, CHourSpeeds&) {}, false, 480, 1.0f, 50},
        {"RatioZeroCountsAsOne", [](CUserParameters&, CHourSpeeds&) {}, false, 480, 0.0f, 50},
        {"SpeedRatio", [](CUserParameters&, CHourSpeeds&) {}, false, 480, 2.0f, 25},
        {"HourFactor",
         [](CUserParameters&, CHourSpeeds& s) {
             // Departure 480 is 08:00, so factor 8 applies and 50 / 2 gives 25 minutes.
             s.loaded = true;
             s.factors[8] = 2.0f;
         },
         false, 480, 1.0f, 25},
        {"HourFactorZeroReadsAsOne",
         [](CUserParameters&, CHourSpeeds& s) {
             s.loaded = true;
             s.factors[8] = 0.0f;
         },
         false, 500, 1.0f, 50},
        {"DepartureFarBeforeTheFirstDay",
         [](CUserParameters&, CHourSpeeds& s) {
             // Adding 14 days of 1440 minutes to -20000 gives 160, hence hour 2; a plain remainder
             // would be negative and no valid index. 50 / 4 is 12.5, expected as 13.
             s.loaded = true;
             s.factors[2] = 4.0f; // -20000 folds into 02:40
         },
         false, -20000, 1.0f, 13},
        {"FlyDistance",
         [](CUserParameters& p, CHourSpeeds&) {
             // The leg's 50 km exceed 40, so the fixed 7 minutes replace the 50 of the matrix,
             // while the km stay 50.
             p.DistanceToFly = 40.0f;
             p.TimeForDistanceToFly = 7;
         },
         false, 480, 1.0f, 7},
        {"FlyDistanceNeedsBothValues",
         [](CUserParameters& p, CHourSpeeds&) {
             // With no TimeForDistanceToFly set the leg is driven, which the added minute shows:
             // 50 + 1.
             p.DistanceToFly = 40.0f;
             p.FixTimeStartStop = 1;
         },
         false, 480, 1.0f, 51},
        {"FixTimeStartStop", [](CUserParameters& p, CHourSpeeds&) { p.FixTimeStartStop = 5; },
         false, 480, 1.0f, 55},
        {"FixTimeStartStopDistance0",
         [](CUserParameters& p, CHourSpeeds&) {
             p.FixTimeStartStop = 5;
             p.FixTimeStartStopDistance0 = 3;
         },
         true, 480, 1.0f, 3},
        {"MinimoTiempoTrayecto",
         [](CUserParameters& p, CHourSpeeds&) { p.MinimoTiempoTrayecto = 60; }, false, 480, 1.0f,
         60},
    };
    for (const TravelCase& c : cases) {
        // The expected values need each case to start from default parameters: the 7 minutes set
        // by FlyDistance would otherwise turn the next case into a flight.
        COptimiserFixture fixture;
        const int node = fixture.distances.AddNode(30, 40);
        fixture.Finish();
        c.set(UserParameters(), ModelContext().hourSpeeds);
        const TTravel leg =
            GetTravelMinutes(ResolveDecodeRules(UserParameters()), fixture.depot,
                             c.sameNode ? fixture.depot : node, c.departure, c.ratio);
        EXPECT_EQ(leg.minutes, c.expected) << c.name;
        EXPECT_FLOAT_EQ(leg.km, c.sameNode ? 0.0f : 50.0f) << c.name;
    }
}

// A decoding reads the cells through the matrices' view where they offer one: its costs are those
// of the legs asked one by one, with the detour and backwards checks reading many legs each.
TEST(TravelMinutesTest, ADecodingCostsTheSameThroughTheMatricesView)
{
    COptimiserFixture fixture;
    fixture.BuildRandom(60, 3);
    TLegView view;
    // Without a view both passes below would ask leg by leg and the comparison would prove
    // nothing.
    ASSERT_TRUE(fixture.distances.FillLegView(view));
    CUserParameters& p = UserParameters();
    p.PatrasFactor = 20;
    p.TiempoRodeoFactor = 50;
    p.RodeoTiempoMinimo = 10;
    p.RodeoDistanciaMinima = 5;
    for (CLorryDriver* pair : Resources().pairs)
        pair->detourFactor = 50;
    RebuildPlanningProblem();

    // Pairs and orders share one numbering, so 0 to PairCount() + 59 names each of them once.
    std::vector<unsigned short> items(static_cast<std::size_t>(fixture.PairCount() + 60));
    std::iota(items.begin(), items.end(), static_cast<unsigned short>(0));
    std::mt19937 random(7);
    const CLegByLegDistances legByLeg(fixture.distances);
    for (int round = 0; round < 4; ++round) {
        std::shuffle(items.begin(), items.end(), random);
        // First index: 1 through the view, 0 leg by leg. Second index: the evaluation mode, 0 with
        // detail and 1 cost only.
        float costs[2][2];
        for (const bool viewed : {true, false}) {
            ModelContext().distances =
                viewed ? static_cast<const CModelDistances*>(&fixture.distances) : &legByLeg;
            CTrevantorGen gene;
            gene.SetItems(items.data(), static_cast<int>(items.size()));
            costs[viewed][0] = gene.Evaluate(0);
            costs[viewed][1] = gene.Evaluate(1);
        }
        // legByLeg is local to this test, so the context must not keep pointing at it after the
        // last pass.
        ModelContext().distances = &fixture.distances;
        EXPECT_EQ(costs[true][0], costs[false][0]) << "detail, gene " << round;
        EXPECT_EQ(costs[true][1], costs[false][1]) << "cost only, gene " << round;
    }
}
