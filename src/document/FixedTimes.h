#pragma once

#include "document/DlgFixOrderTimes.h"
#include "model/TimeWindow.h"

class CStopPoint;

// The arithmetic of pinning an order's times to a stop of the incumbent. Times are minutes from
// midnight of the planning day; the dialog shows a day and minutes within it.

// The day of a plan minute, counted from the planning day (a negative minute lies on an earlier
// day).
int DayOfPlanMinute(int minute);

// What the dialog proposes for the stop: the day of its start and its start and end within
// their own days; the checks say which of the order's `fixed` times are set.
TFixOrderTimesValues FixTimesOfStop(const CStopPoint& stop, const trv::OleDate& planningDate,
                                    const CTimeWindow& fixed);

// Loading times as the dialog fixed them, on the days of the load stop's start and end; an
// unchecked time is unset.
CTimeWindow LoadingTimesFromDialog(const TFixOrderTimesValues& values, const CStopPoint& stop);

// Delivery times as the dialog fixed them: each checked time on its stop time's day, or the day
// before or after when that lies nearer to the stop (a tie keeps the stop time's own day);
// an unchecked time is unset.
CTimeWindow DeliveryTimesFromDialog(const TFixOrderTimesValues& values, const CStopPoint& stop);
