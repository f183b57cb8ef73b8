#pragma once

#include <string>
#include <vector>

// Checks the pre-assigned orders against the fleet when the optimiser's data are built: an
// order whose truck, trailer and driver codes name no pair loses its assignment (and, with
// "DesactivarAsignacionesErroneas", is deactivated); one translated message per such order is
// appended to messages. Orders whose pair exists take its row and a trip of at least 0.
void CheckAssignedOrders(std::vector<std::string>& messages);
