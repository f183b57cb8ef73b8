#pragma once

// A plan made by hand and published in a document without an engine, for the outputs written
// stop by stop (stop points, itineraries, fleet upload): pairs with plates and driver codes,
// orders at named places, trips of typed stops.

#include "OptimiserFixture.h"
#include "ReportsFixture.h"
#include "document/PlanDecoding.h"
#include "document/PlanSnapshot.h"
#include "model/Resources.h"
#include "model/Trailer.h"
#include "model/Trip.h"
#include "model/TruckTrips.h"

#include <memory>
#include <string>
#include <vector>

// One stop of a made trip: its type, the order it serves (-1: at the depot, -2: no place at all)
// and its start minute.
struct TMadeStop
{
    int type = STOP_DELIVERY;
    int order = -1;
    int start = 480;
};

class OutputPlanTest : public ReportsTest
{
  protected:
    OutputPlanTest()
    {
        depot.name = "Depot";
        depot.street = "Calle 1";
        depot.postcode = "28001";
        depot.city = "Madrid";
        depot.coordinates.longitude = -7.8901;
        depot.coordinates.latitude = 12.3456;
    }

    int AddMadePair(const std::string& plate, const std::string& gpsId = "")
    {
        const int row = model.AddPair();
        CLorryDriver& pair = *Resources().pairs[row];
        pair.GetTruck()->plate = plate;
        pair.gpsId = gpsId;
        trips.AddPairPlan();
        trips.GetPairPlan(row)->ClearTrips();
        return row;
    }

    int AddMadeOrder(const std::string& name, double longitude, double latitude,
                     const std::string& street = "Gran Via 2")
    {
        const int order = model.AddOrder(longitude, latitude, -1);
        TLocationData& place = OrderAt(order).customer.location;
        place.name = name;
        place.street = street;
        place.postcode = "28013";
        place.city = "Madrid";
        place.coordinates.longitude = longitude;
        place.coordinates.latitude = latitude;
        return order;
    }

    void AddMadeTrip(int row, const std::vector<TMadeStop>& stops)
    {
        CTrip& trip = trips.GetPairPlan(row)->AddTrip();
        const CLorryDriver& pair = *Resources().pairs[row];
        for (const TMadeStop& made : stops) {
            CStopPoint& stop = trip.AddStop();
            stop.type = made.type;
            stop.order = made.order >= 0 ? made.order : -1;
            stop.start = made.start;
            stop.end = made.start + 10;
            stop.lorry = pair.lorry;
            if (made.order >= 0)
                stop.place = &OrderAt(made.order).customer.location;
            else if (made.order == -1)
                stop.place = &depot;
        }
    }

    // The made trips become the document's published plan, read as the publishing reads one.
    void Publish(CTrevantorDoc& document)
    {
        auto snapshot = std::make_shared<TPlanSnapshot>();
        ReadPlanSnapshot(trips, false, *snapshot);
        KeepDecodedTrips(*snapshot, std::shared_ptr<const CWorkspaceTrips>(
                                        &trips, [](const CWorkspaceTrips*) {}));
        document.PublishPlanSnapshot(std::move(snapshot));
    }

    COptimiserFixture model;
    CWorkspaceTrips trips;
    TLocationData depot;
};
