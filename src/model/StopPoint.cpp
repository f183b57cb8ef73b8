/*
 * Answers what a stop shows to the user: its type's name, adjusted field texts, why its order is
 * rejected and which colours it takes. Order references go through TOrderScope, which splits them
 * between the program-wide list and a workspace's additional orders. GetColors builds on
 * GetRejectionText, since a rejection outranks most other states, and both treat a reference that
 * resolves to null like a stop without an order. The display methods are const and read the shared
 * model context, resources and parameters.
 */
#include "model/StopPoint.h"

#include "KLV/Translate.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/Resources.h"
#include "params/Parameters.h"
#include "params/StateColors.h"

#include <array>

namespace {

// Indexed by StopType value, so the order must follow the enum: Lunching is 16 and stands at
// position 16. Position 0 is null and must not reach Translate.
constexpr std::array<const char*, STOP_TYPE_LAST + 1> kStopTypeKeys = {
    nullptr,
    "Depot",
    "Load",
    "Unload",
    "Delivery",
    "Collection",
    "Sleeping",
    "WaitingForOpen",
    "Return",
    "Deactivated",
    "NotLocated",
    "NotScheduled",
    "Cleaning",
    "DrivingRest",
    "PlataformaDistribucionCollection",
    "PlataformaDistribucionDelivery",
    "Lunching",
    "SleepOutHome",
    "DayOff",
    "Parking",
    "DayOffCustomer",
};

// The description of window `index` of a calendar; empty outside it.
std::string WindowDescription(const CDateTable& calendar, int index)
{
    if (index < 0 || index >= calendar.GetSize() || !calendar[index])
        return {};
    return calendar[index]->description;
}

} // namespace

std::string GetStopTypeName(int type)
{
    if (type <= STOP_NONE || type > STOP_TYPE_LAST)
        return Translate("Undefined");
    return Translate(kStopTypeKeys[static_cast<size_t>(type)]);
}

void FillStopTypeNames(CSmartStringArray& names)
{
    // Shrunk to nothing first so that no name from an earlier fill survives at position 0, which
    // the loop skips.
    names.SetSize(0);
    names.SetSize(STOP_TYPE_LAST + 1);
    for (int type = STOP_DEPOT; type <= STOP_TYPE_LAST; ++type)
        names[type] = GetStopTypeName(type);
}

bool IsPauseStopType(int type)
{
    switch (type) {
    case STOP_SLEEPING:
    case STOP_WAITING_FOR_OPEN:
    case STOP_CLEANING:
    case STOP_DRIVING_REST:
    case STOP_LUNCHING:
    case STOP_SLEEP_OUT_HOME:
    case STOP_DAY_OFF:
    case STOP_DAY_OFF_CUSTOMER:
        return true;
    default:
        return false;
    }
}

bool IsLoadOrUnloadStopType(int type)
{
    return type == STOP_LOAD || type == STOP_UNLOAD;
}

bool IsOrderStopType(int type)
{
    return type == STOP_DELIVERY || type == STOP_COLLECTION || type == STOP_PLATFORM_COLLECTION ||
           type == STOP_PLATFORM_DELIVERY;
}

// ---- Order references --------------------------------------------------------------------------

COrder* TOrderScope::Resolve(int reference) const
{
    // The boundary is read on each call: with 100 program-wide orders, 99 is the last of them and
    // 103 is additional order 3. A reference taken earlier changes meaning if that list grows.
    const COrders& orders = ModelContext().orders;
    if (reference < 0)
        return nullptr;
    if (reference < orders.GetSize())
        return orders[reference];
    if (!additionalOrders)
        return nullptr;
    return additionalOrders->Get(reference - orders.GetSize());
}

bool TOrderScope::IsValidReference(int reference) const
{
    // Counts by partitionCount alone, without asking additionalOrders, so a reference can be valid
    // here and still resolve to null.
    return reference >= 0 && reference < ModelContext().orders.GetSize() + partitionCount;
}

// ---- CStopPoint --------------------------------------------------------------------------------

void CStopPoint::GetFieldText(std::string& value, const std::string& fieldKey,
                              const CDriver* driver, const TOrderScope& scope) const
{
    if (fieldKey == "STOP_POINT_TYPE" && createdType == STOP_PARKING)
        value.insert(0, "P ");
    // Distance and load figures are blanked for these four pauses; cleaning, driving rest and
    // day-off stops keep theirs.
    const bool resting = type == STOP_SLEEPING || type == STOP_WAITING_FOR_OPEN ||
                         type == STOP_LUNCHING || type == STOP_SLEEP_OUT_HOME;
    if (resting && (fieldKey == "STOP_POINT_KM" || fieldKey == "STOP_POINT_QUANTITY" ||
                    fieldKey == "STOP_POINT_VOLUME" || fieldKey == "STOP_POINT_SURFACE"))
        value.clear();
    // A window index outside the calendar leaves the text as it is.
    if (type == STOP_DAY_OFF && driver && value == Translate("DayOff")) {
        // No field key is checked: a value equal to the translated type name marks the text to
        // replace.
        const std::string description = WindowDescription(driver->daysOff, offDayWindow);
        if (!description.empty())
            value = description;
    }
    if (type == STOP_DAY_OFF_CUSTOMER && HasOrder() && value == Translate("DayOffCustomer")) {
        const COrder* stopOrder = scope.Resolve(order);
        const std::string description =
            stopOrder ? WindowDescription(stopOrder->customer.daysOff, offDayWindow) : "";
        // Appended rather than substituted: a window described as "Holiday" adds "-Holiday" to the
        // type name.
        if (!description.empty())
            value += "-" + description;
    }
}

bool CStopPoint::GetRejectionText(const CDriver* driver, const TOrderScope& scope,
                                  std::string& explanation) const
{
    const COrder* stopOrder = HasOrder() ? scope.Resolve(order) : nullptr;
    const CStopRejections* rejections = ModelContext().stopRejections;
    if (!stopOrder || !rejections)
        return false;
    const CLorryDriver* pair = Resources().pairs.Find(lorry, driver);
    if (!pair)
        return false;
    const int orderIndex = stopOrder->plan.index;
    const int row = pair->row;
    const uint32_t computed = rejections->ComputeMask(orderIndex, row);
    const uint32_t stored = rejections->GetStoredMask(orderIndex, row);
    const bool user = rejections->IsUserRejected(orderIndex, row);
    const CTrailer* trailer = pair->GetTrailer();
    // A sweeper vehicle may carry what only its own reason (4) keeps from the others.
    const bool sweeperOnly = trailer && trailer->sweeper != 0 && (stored & ~4u) == 0;
    // A rejection by hand stands even for a sweeper. Otherwise a stored 4 lets a sweeper pass (4 &
    // ~4 is 0), while a stored 6 leaves bit 2, so a computed mask other than zero is reported.
    if (!user && (computed == 0 || sweeperOnly))
        return false;
    // Falls back from the mask computed now to the stored one, then to the user bit alone. The
    // last two serve only a rejection made by hand, as a zero computed mask has otherwise returned
    // above.
    const uint32_t reasons = computed != 0 ? computed : stored != 0 ? stored : kUserRejectionReason;
    explanation = rejections->GetRejectionText(reasons, orderIndex, row);
    return true;
}

std::pair<int32_t, int32_t> CStopPoint::GetColors(const CDriver* driver, const TOrderScope& scope,
                                                  const TStateColors& colors,
                                                  std::string* reasons) const
{
    std::string explanation;
    const bool rejected = GetRejectionText(driver, scope, explanation);
    if (reasons != nullptr)
        *reasons = rejected ? std::move(explanation) : messages;
    const CUserParameters& parameters = UserParameters();
    const COrder* stopOrder = HasOrder() ? scope.Resolve(order) : nullptr;

    // Later choices overwrite earlier ones: first the order's state, then the stop's type, then
    // problems. A late, assigned delivery thus goes from "Assigned" to "Late".
    const char* key = "Normal";
    if (stopOrder) {
        if (stopOrder->plan.assignedDriverRow != -1 && stopOrder->plan.assignedSubtrip == 0)
            key = "Preferent";
        else if (!stopOrder->Text(PREFIXED_RESOURCE).empty() &&
                 parameters.RespectPreFixedResource != 0)
            key = "Preferent";
        if (stopOrder->plan.assigned != 0)
            key = "Assigned";
    }
    switch (type) {
    case STOP_SLEEPING:
    case STOP_SLEEP_OUT_HOME:
        key = "Sleeping";
        break;
    case STOP_WAITING_FOR_OPEN:
        key = "WaitingForOpen";
        break;
    case STOP_CLEANING:
        key = "Clean";
        break;
    case STOP_DRIVING_REST:
        key = "DrivingRest";
        break;
    case STOP_LUNCHING:
        key = "Lunching";
        break;
    case STOP_DAY_OFF:
    case STOP_DAY_OFF_CUSTOMER:
        key = "DayOff";
        break;
    case STOP_LOAD:
    case STOP_UNLOAD:
        // With PointToPoint set, loads and unloads keep the key chosen so far.
        if (parameters.PointToPoint == 0)
            key = "LoadUnload";
        break;
    default:
        break;
    }
    constexpr int32_t badAssigned = STOP_BAD_ASSIGNED_2 | STOP_BAD_ASSIGNED_3 | STOP_BAD_ASSIGNED_4;
    // The chain runs from the strongest state down and takes one key: flags 0x09, late and
    // overloaded, give "Overload" when nothing above applies.
    if (escobaCopy)
        key = "ClonEscoba";
    else if ((validFlags & STOP_BAD_ASSIGNED) || rejected || (validFlags & badAssigned))
        key = "BadAssigned";
    else if (validFlags & STOP_OVERLOAD)
        key = "Overload";
    else if (validFlags & STOP_IMPOSSIBLE_INCOMPATIBILITY)
        key = "IncompatibilidadImposible";
    else if (validFlags & STOP_LATE)
        key = "Late";
    else if (validFlags & STOP_UNDERLOAD)
        key = "Underload";

    // Only plain deliveries and collections colour their order; a colour set in the plan wins over
    // the derived and real-time ones.
    int32_t orderColor = kNoColor;
    if (stopOrder && (type == STOP_DELIVERY || type == STOP_COLLECTION)) {
        if (stopOrder->plan.colour != -1)
            orderColor = stopOrder->plan.colour;
        else if (stopOrder->plan.index != stopOrder->plan.derivationIndex)
            orderColor = 0x80C0FF;
        else if (stopOrder->plan.realTimeState == 2)
            orderColor = 0xFFFFCC;
        else if (stopOrder->plan.realTimeState == 3)
            orderColor = 0x99FF33;
    }
    return {static_cast<int32_t>(colors.ByKey(key)), orderColor};
}
