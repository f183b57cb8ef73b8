#pragma once

// What each tank of a bulk trailer carries, order by order, and the reduction of the quantities a
// trip's tanks could not take. The results pass writes the placements; the preparation before it
// reduces the excess.

#include <functional>
#include <memory>

class CLorryDriver;
class COrder;
class COrderLine;
class CTrip;
class CWorkspaceTrips;
class TPlanSnapshot;

// Tanks are only known to plans that control quantities and fill tanks.
bool TanksAreReported();

// One quantity of a product placed in a tank of a trip, and the order line it comes from.
struct TTankPlacement
{
    CLorryDriver& pair;
    int tankId = 0;     // counted from 1
    int tripNumber = 0; // counted from 1
    COrder* order = nullptr;
    int orderIndex = -1;
    COrderLine* line = nullptr; // null when the order has no line of the product
    float quantity = 0;
};

// Places every tank's products of the trips walked, each order line giving the volume it has
// left; `write` receives each placement. Lives for one walk over a plan.
class CTankPlacement
{
  public:
    using TWrite = std::function<void(const TTankPlacement&)>;
    explicit CTankPlacement(TWrite write = {});
    ~CTankPlacement();

    // `tripNumber` counts from 1.
    void PlaceTrip(CLorryDriver& pair, const CTrip& trip, int tripNumber);
    // Takes from the trip's orders the volume their tanks could not place.
    void ReduceTrip(const CLorryDriver& pair, const CTrip& trip);

  private:
    class CRemainingVolumes;
    void PlaceProduct(CLorryDriver& pair, float capacity, int tankId, int tankPosition,
                      const COrderLine& product, float quantity, int tripNumber);

    TWrite m_write;
    std::unique_ptr<CRemainingVolumes> m_remaining;
};

// The excess reduction of a plan's trips: each trip's tanks, then its load at the exit. Writes
// the order lines' adjusted values only.
void ReduceTankExcesses(const CWorkspaceTrips& plan);
// Every placement of the plan's trips with work, pair by pair, trip by trip.
void PlaceTankProducts(const TPlanSnapshot& plan, const CTankPlacement::TWrite& write);
