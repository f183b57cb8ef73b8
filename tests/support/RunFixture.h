#pragma once

// A plan placed on the map for the tests of a run's start: the optimiser fixture's orders and
// pairs with coordinates and cities, so the node check gives them nodes, a routing provider
// that records the matrices asked of it, and the distances subsystem started clean.

#include "NullRouting.h"
#include "OptimiserFixture.h"
#include "routing/Routing.h"
#include "routing/RoutingContext.h"

#include <string>
#include <vector>

// A routing provider that answers every matrix with 1 km and 1 minute a cell, or fails.
class CFakeRouting : public CNullRouting
{
  public:
    void PlaceNodes(const std::vector<int>& nodes, const CSchNodesList&) override
    {
        placed.push_back(nodes);
    }
    bool CalculateMatrix(int highestRow, const std::vector<int>&, CDistancesArray& matrix,
                         const trv::OleDate& date, int, int) override
    {
        ++matrixCalls;
        matrix.Free();
        matrix.Allocate(highestRow + 1);
        matrix.SetDate(date);
        for (std::size_t cell = 0; cell < matrix.GetCellCount(); ++cell)
            matrix.Cells()[cell] = {1.0f, 1};
        return succeed;
    }

    bool succeed = true;
    int matrixCalls = 0;
    std::vector<std::vector<int>> placed;
};

class CRunFixture : public COptimiserFixture
{
  public:
    CRunFixture() { ResetRoutingContext(); }
    ~CRunFixture() { ResetRoutingContext(); }

    // Every order and truck base gets a point, a city and a code: the depot at 2E 40N, orders
    // spread around it 0.01 degrees apart.
    void PlaceOnMap()
    {
        auto place = [](TLocationData& location, double longitude, double latitude,
                        const std::string& city) {
            location.coordinates.longitude = longitude;
            location.coordinates.latitude = latitude;
            location.city = city;
            location.code = city;
        };
        int number = 0;
        for (COrder* order : ModelContext().orders) {
            ++number;
            place(order->customer.location, 2.0 + 0.01 * (number % 17),
                  40.0 + 0.01 * (number / 17 + 1), "C" + std::to_string(number));
        }
        for (CTruck* truck : Resources().trucks) {
            place(truck->base, 2.0, 40.0, "DEPOT");
            place(truck->endBase, 2.0, 40.0, "DEPOT");
        }
        for (CDriver* driver : Resources().drivers)
            place(driver->base, 2.0, 40.0, "DEPOT");
    }
};
