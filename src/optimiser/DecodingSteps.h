#pragma once

// The decoding steps the rule functions may have to take that stay with the decoding itself:
// closing a trip or its segment, loading again, ending a working day, and the vehicle a driver
// takes. The rules reach the decoding only through these.

class COrder;
class CTruckTrips;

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
    // The admission record of a trip the vehicle opens.
    virtual void StartAdmissionTrip(CTruckTrips& trips, int vehicle) = 0;
    // Once the trip closed for a night or a lunch at the base: the order's warehouse visit when
    // one is asked for; false when no warehouse had stock for it.
    virtual bool LoadAgain(CTruckTrips& trips, int vehicle, const COrder& order) = 0;
    // Planning by days: the day ended before order when serving it today passes a limit; 1
    // when it did.
    virtual int NextDayStart(CTruckTrips& trips, int vehicle, const COrder* order) = 0;
    // The driver of trips takes (or resumes) the vehicle of pair row vehicle.
    virtual void StartVehicle(CTruckTrips& trips, int vehicle) = 0;

  protected:
    ~IDecodingSteps() = default;
};
