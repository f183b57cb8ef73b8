/*
 * Reads one pair's route through ReadPairRoute and compares it with the trips taken directly from
 * the engine's incumbent. The expected stop types are collected first, under the readers lock; the
 * route is then read with that lock released and must match trip by trip and stop by stop. A null
 * engine and a pair row past the plan's end must both give a route without trips.
 */
#include "document/PairRoute.h"

#include "RunDocumentFixture.h"
#include "document/IncumbentTrips.h"
#include "model/Resources.h"
#include "model/TruckTrips.h"

#include <gtest/gtest.h>

#include <future>

namespace {

using PairRouteTest = RunDocumentTest;

TEST_F(PairRouteTest, ThePairsTripsAreReadFromTheBestSolutionAndTheLockIsGivenBack)
{
    const trv::OleDate date(2026, 3, 4);
    EXPECT_TRUE(ReadPairRoute(nullptr, 0, date).trips.empty());

    // Both readings must see the same incumbent, so the engine is paused between them.
    auto document = StartPaused();
    CTrevantorEngine* engine = document->Engine();
    ASSERT_NE(engine, nullptr);
    int pair = -1;
    std::vector<std::vector<int>> expectedTypes;
    {
        const std::lock_guard<std::recursive_mutex> readers(engine->GetReadersLock());
        const TGen& incumbent = DecodedIncumbent(*engine, "test");
        // Stops at the first pair that has a trip; pair stays -1 if none has.
        for (int row = 0; row < plan.PairCount() && pair < 0; ++row) {
            const CTruckTrips* trips = PairTripsOf(incumbent, row);
            if (trips == nullptr || trips->GetTripCount() == 0)
                continue;
            pair = row;
            for (int t = 0; t < trips->GetTripCount(); ++t) {
                // One list per trip, even one without stops, so that trip indexes match those of
                // the route.
                expectedTypes.emplace_back();
                for (const CStopPoint& stop : trips->GetTrip(t)->stops)
                    expectedTypes.back().push_back(stop.type);
            }
        }
    }
    ASSERT_GE(pair, 0) << "no pair of the plan has a trip";

    const TPairRoute route = ReadPairRoute(engine, pair, date);
    EXPECT_EQ(route.plate, Resources().pairs[pair]->GetTruckPlate());
    EXPECT_EQ(route.date.GetValue(), date.GetValue());
    ASSERT_EQ(route.trips.size(), expectedTypes.size());
    for (std::size_t t = 0; t < route.trips.size(); ++t) {
        // Fatal on a mismatch, since the loop below indexes both lists by the same s.
        ASSERT_EQ(route.trips[t].size(), expectedTypes[t].size()) << t;
        for (std::size_t s = 0; s < route.trips[t].size(); ++s)
            EXPECT_EQ(route.trips[t][s].type, expectedTypes[t][s]) << t << "/" << s;
    }
    // The driven stops are placed; the route starts at the pair's depot.
    const std::vector<TRouteStation> stations = StationsFromTrips(route.trips, -1);
    ASSERT_GE(stations.size(), 2u);
    for (const TRouteStation& station : stations)
        EXPECT_NE(station.longitude, kNotLocatedCoordinate);

    // Released: another thread may take the lock at once.
    auto other = std::async(std::launch::async, [engine] {
        // The mutex is recursive: on the test's own thread try_lock would succeed even with the
        // lock still held.
        const bool taken = engine->GetReadersLock().try_lock();
        if (taken)
            engine->GetReadersLock().unlock();
        return taken;
    });
    EXPECT_TRUE(other.get());
    EXPECT_TRUE(ReadPairRoute(engine, plan.PairCount() + 5, date).trips.empty());
    StopQuietly(*document);
}

} // namespace
