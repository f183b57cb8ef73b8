#include "optimiser/TravelMinutes.h"

#include "OptimiserFixture.h"
#include "optimiser/PlanningProblem.h"

#include <gtest/gtest.h>

#include <functional>

namespace {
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
             s.loaded = true;
             s.factors[2] = 4.0f; // -20000 folds into 02:40
         },
         false, -20000, 1.0f, 13},
        {"FlyDistance",
         [](CUserParameters& p, CHourSpeeds&) {
             p.DistanceToFly = 40.0f;
             p.TimeForDistanceToFly = 7;
         },
         false, 480, 1.0f, 7},
        {"FlyDistanceNeedsBothValues",
         [](CUserParameters& p, CHourSpeeds&) {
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
