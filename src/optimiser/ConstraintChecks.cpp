/*
 * Reconciles the assignment an order carries with the table of truck, trailer and driver pairs.
 * The codes are looked up together; a row found fills the plan fields, and a miss clears them
 * through ForgetAssignment. An order without codes is not looked up at all.
 */
#include "optimiser/ConstraintChecks.h"

#include "KLV/Translate.h"
#include "model/ModelContext.h"
#include "model/Resources.h"
#include "params/Parameters.h"
#include "platform/Text.h"

namespace {
// A minute of the day written as hhmm (490 gives 810).
int AsClockDigits(int minute)
{
    return minute + minute / 60 * 40;
}

// Leaves deactivated as it stands: the caller reads it before and may set it after.
void ForgetAssignment(COrder& order)
{
    TOrderPlanFields& plan = order.plan;
    plan.assignedDriverRow = plan.assignedPairRow = -1;
    plan.assigned = 0;
    plan.assignedTrip = plan.assignedSubtrip = -1;
    plan.realTimeServed = plan.realTimeLoaded = 0;
    plan.realTimeLoadPool = -1;
}
} // namespace

void CheckAssignedOrders(std::vector<std::string>& messages)
{
    const CLorriesDrivers& pairs = Resources().pairs;
    const CUserParameters& parameters = UserParameters();
    for (COrder* order : ModelContext().orders) {
        TOrderPlanFields& plan = order->plan;
        const std::string truck = trv::ToUpper(order->Text(ASSIGNED_TRUCK));
        const std::string& trailer = order->Text(ASSIGNED_TRAILER);
        const std::string driver = trv::ToUpper(order->Text(ASSIGNED_DRIVER));
        if (truck.empty() && trailer.empty() && driver.empty()) {
            if (plan.assignedTrip < 1)
                plan.assigned = 0;
            continue;
        }
        int row = -1;
        pairs.FindLorryDriver(trailer, truck, driver, row);
        if (row < 0 && plan.deactivated) {
            // Deactivated at an earlier start (or by hand): nothing left to tell the planner.
            ForgetAssignment(*order);
            continue;
        }
        if (row < 0) {
            messages.push_back(TranslateFormat("OrderAssignedToNotExistingResource",
                                               order->Text(ORDER_CODE), truck));
            ForgetAssignment(*order);
            // A later run that still finds this flag takes the silent branch above.
            if (parameters.DesactivarAsignacionesErroneas)
                plan.deactivated = 1;
            continue;
        }
        // A pair found without a driver code is no driver assignment, so only the pair row is
        // kept.
        plan.assignedDriverRow = driver.empty() ? -1 : row;
        plan.assignedPairRow = row;
        if (plan.assignedTrip < 0 || plan.assignedSubtrip < 0)
            plan.assignedTrip = plan.assignedSubtrip = 0;
        // With pool 7 and a preset window starting at minute 490, the order becomes trip 7,
        // subtrip 810.
        if (plan.realTimeServed && plan.assignedTrip < 1 && plan.realTimeLoadPool > 0) {
            plan.assignedTrip = plan.realTimeLoadPool;
            const CTimeWindow& preset = order->customer.assignedWindow;
            plan.assignedSubtrip = preset.IsUnset() ? 0 : AsClockDigits(preset.start);
        }
        // Trip 0 leaves the order tied to a pair but not counted as assigned; an assigned value of
        // 2 is kept.
        if (plan.assignedTrip < 1)
            plan.assigned = 0;
        else if (!driver.empty() && plan.assigned != 2)
            plan.assigned = 1;
    }
}
