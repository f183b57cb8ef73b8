#pragma once

// The decoding steps the rule functions may have to take that stay with the decoding itself:
// closing a trip or its segment, the vehicle a driver takes, the trip's admission, serving and
// the sequence ahead. The rules reach the decoding only through these.

class COrder;
class COrderLine;
class CTruckTrips;
enum class ERefusedJoin;

// Asked of each order ahead with the caller's context: whether it may follow.
using TOrderTest = bool (*)(const COrder& next, const void* context);

class IDecodingSteps
{
  public:
    // The open trip closes with its return leg to the base.
    virtual void CloseTrip(CTruckTrips& trips, int vehicle) = 0;
    // The segment a night ends: its costs, and the next one starts.
    virtual void CloseSegmentForNight(CTruckTrips& trips, int vehicle) = 0;
    // A night at home: the collection on board is unloaded, the point a later vehicle change
    // starts from.
    virtual void UnloadCollectionForNight(CTruckTrips& trips, int vehicle) = 0;
    // The driver of trips takes (or resumes) the vehicle of pair row vehicle.
    virtual void StartVehicle(CTruckTrips& trips, int vehicle) = 0;
    // A leg driven empty: a fictitious pair's km are taken back unless they count, any other's
    // count as empty km.
    virtual void AccountEmptyLeg(CTruckTrips& trips, int vehicle, float km) = 0;
    // What a refused join does with its warnings: kept for the stop while the decoding forces a
    // fixed order into the open trip, forgotten otherwise.
    virtual ERefusedJoin RefusedJoin() const = 0;
    // A round trip's way back from the warehouse to the order's customer.
    virtual void DriveBackToCustomer(CTruckTrips& trips, int vehicle, const COrder& order) = 0;
    // The order's stop at the line's customer (the order's own without a line); reference as
    // the decoding's serving takes it. 1 when served.
    virtual int ServeLine(CTruckTrips& trips, int vehicle, const COrder& order, int& reference,
                          const COrderLine* line) = 0;
    // The orders after the decoding's current item on this vehicle, up to its next separator,
    // handed to allows in turn until it refuses one; false when it did.
    virtual bool OrdersAheadAllow(TOrderTest allows, const void* context) = 0;

  protected:
    ~IDecodingSteps() = default;
};
