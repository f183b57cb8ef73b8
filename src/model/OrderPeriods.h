#pragma once

#include "platform/OleDate.h"

#include <functional>

class COrder;
class COrders;

// What one import record says of the period of its periodic copies.
struct TPeriodRecord
{
    int margin = 0;      // "MARGIN": days either side of the period
    int minimumDays = 0; // "MIN_DAYS_BETWEEN_RELATIONED", above 0 to count
    int maximumDays = 0; // "MAX_DAYS_BETWEEN_RELATIONED", 1 to 9999 to count
    trv::OleDate fromDay = trv::OleDate::Null(); // "FROM_DAY"
    trv::OleDate toDay = trv::OleDate::Null();   // "TO_DAY"
};

// Copy `copy` (frequency down to 1) of a record repeated `frequency` times over the available
// days: its from day moves one period per copy from the planning date, its to day closes that
// period, and the days between related copies get the record's or the configured margin.
void SetPeriodDates(COrder& order, int frequency, int copy, const trv::OleDate& planningDate,
                    const TPeriodRecord& record);

// With "SchedulingTime" 1, the plan's date becomes the earliest from day of the orders; nothing
// changes when the first order has none.
void SetPlanningDateFromOrders(const COrders& orders,
                               const std::function<void(const trv::OleDate&)>& setPlanningDate);
