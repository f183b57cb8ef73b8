#include "document/PlanCatalogue.h"

#include "model/TruckTrips.h"
#include "params/TrevantorVariables.h"

bool WriteStopColumns(const CStopPoint& stop, CFieldRecord& record)
{
    return TrevantorVariables().WriteEntity(ENTITY_STOP_POINT, const_cast<CStopPoint&>(stop),
                                            record, 0);
}

bool WriteLorryTotalsColumns(const CTruckTrips& trips, CFieldRecord& record)
{
    return TrevantorVariables().WriteEntity(ENTITY_LORRY_TOTALS, const_cast<CTruckTrips&>(trips),
                                            record, 0);
}

bool WriteTripTotalsColumns(const CTruckTrips& trips, CFieldRecord& record)
{
    return TrevantorVariables().WriteEntity(ENTITY_TRIP_TOTALS,
                                            const_cast<TTripTotals&>(trips.totals), record, 0);
}
