#pragma once

// The catalogue columns of a published plan's decoded stops and pair totals, for the outputs'
// rows. The catalogue only reads an entity, though its entity reference still asks for a
// writable one: the casts that answer that live here alone. Nothing is recomputed: the
// publishing completed every pair's summary.

class CFieldRecord;
class CStopPoint;
class CTruckTrips;

bool WriteStopColumns(const CStopPoint& stop, CFieldRecord& record);
// The pair's totals over its trips: its vehicle's, and its trips' and driver's.
bool WriteLorryTotalsColumns(const CTruckTrips& trips, CFieldRecord& record);
bool WriteTripTotalsColumns(const CTruckTrips& trips, CFieldRecord& record);
