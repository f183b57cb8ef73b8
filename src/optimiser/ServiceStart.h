#pragma once

// The time tables of the problem's orders, lines and sites as views over its flat window array:
// the order objects are several KB each, and the wait of every served order would otherwise
// fetch its customer's table. The service start and the windows' extent are the model's
// functions over a view (model/TimeWindow.h).

#include "model/TimeWindow.h"
#include "optimiser/PlanningProblem.h"

// The table of an order's customer, a line's customer or a site.
template <typename Holder>
TWindowTableView WindowTableOf(const TPlanningProblem& problem, const Holder& holder)
{
    return {problem.Windows(holder.windows), holder.firstDay, holder.lastDay, holder.weekDayMask};
}
