#pragma once

// What a service scores once the vehicle stands at the customer: the lateness against the
// windows, and the closeness to the place served before. Each adds to the workspace's totals
// and, in detail, marks the stop.

#include "optimiser/ServiceStart.h"
#include "optimiser/TripChecks.h"

#include <cstdint>

class COrder;
class COrderLine;
class CTimeTable;

// The last minute of the table's windows; without windows, one far beyond the plan.
int32_t LastEndOrNone(const TWindowTableView& table);
// The flag joins the last stop of the vehicle's last trip, when it has one (in detail).
void FlagLastStop(CTruckTrips& trips, uint32_t flag);
// The lateness at the window of table at the vehicle's clock (status a ServiceStartResult,
// late the minutes the wait found), and at the warehouse a delivery loaded at after it closed.
void ScoreWindowLateness(TCheckScope& scope, const COrder& order, const TWindowTableView& table,
                         bool atWarehouse, int status, int32_t late);
// Serving the order (its line, when given) at the problem's place servicePlace (PlaceOf's) next
// to the place served before earns the same node, id and customer; the km from its loading
// point and back weigh its volume.
void ScoreServedPlace(TCheckScope& scope, const COrder& order, const COrderLine* line,
                      int32_t servicePlace);
