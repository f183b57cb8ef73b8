#pragma once

// A small plan for the info panel, made by hand so that its rows never depend on a search:
// three pairs and five orders; pair 0 runs one trip with two deliveries, pair 1 one trip with
// one delivery, pair 2 has no trip; order 3 is deactivated, order 4 not scheduled.

#include "OptimiserFixture.h"
#include "document/PlanDecoding.h"
#include "document/PlanSnapshot.h"
#include "model/Resources.h"
#include "model/Trip.h"
#include "model/TruckTrips.h"
#include "optimiser/PlanState.h"

#include <utility>
#include <vector>

class CInfoFixturePlan
{
  public:
    CInfoFixturePlan()
    {
        const char* names[] = {"Ann", "Bob", "Eve"};
        for (int row = 0; row < 3; ++row) {
            fixture.AddPair();
            CLorryDriver& pair = *Resources().pairs[row];
            pair.GetTruck()->highestRow = row + 1; // green, red, magenta
            pair.driver->name = names[row];
        }
        for (int order = 0; order < 5; ++order)
            fixture.AddOrder(order, 1, -1);
        fixture.LocateAll();
        for (int row = 0; row < 3; ++row) {
            trips.AddPairPlan();
            trips.GetPairPlan(row)->ClearTrips();
        }
        Trip(0, {{STOP_DEPOT, -1}, {STOP_DELIVERY, 0}, {STOP_DELIVERY, 1}, {STOP_RETURN, -1}});
        Trip(1, {{STOP_DEPOT, -1}, {STOP_DELIVERY, 2}, {STOP_RETURN, -1}});
        OptimiserPlanState().deactivatedOrders = {3};
        OptimiserPlanState().unassignedOrders = {4};
    }
    ~CInfoFixturePlan() { ResetOptimiserPlanState(); }

    // The plan as published, with the orders outside it.
    TPlanSnapshot Snapshot()
    {
        TPlanSnapshot snapshot;
        ReadPlanSnapshot(trips, false, snapshot);
        snapshot.deactivatedOrders = {{3}};
        snapshot.unassignedOrders = {4};
        // The fixture owns the trips.
        KeepDecodedTrips(snapshot, std::shared_ptr<const CWorkspaceTrips>(
                                       &trips, [](const CWorkspaceTrips*) {}));
        return snapshot;
    }

    // Each stop: its type and its order (-1: at the depot, serving none).
    void Trip(int row, const std::vector<std::pair<int, int>>& stops)
    {
        CTrip& trip = trips.GetPairPlan(row)->AddTrip();
        float km = 0;
        for (auto [type, order] : stops) {
            CStopPoint& stop = trip.AddStop();
            stop.type = type;
            stop.order = order;
            stop.place = order >= 0 ? &OrderAt(order).customer.location : &depot;
            stop.km = km;
            km += 12.5f;
        }
    }

    COptimiserFixture fixture;
    CWorkspaceTrips trips;
    TLocationData depot;
};
