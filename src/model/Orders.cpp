/*
 * Fills, copies, queries, assigns and exports transport orders, and keeps the optimiser's
 * duplicate set of them. Most decisions branch on the program-wide user parameters: LoadingProblem
 * picks where goods are loaded, and CustomerInOrderLines decides whether customer data is read
 * from the order or from its lines. Full assignment between orders builds on CopyPlanFields, the
 * lighter copy that the partition copies use when an optimiser state is saved or put back. The
 * loading queries share one warehouse search and add their own fallbacks. Warehouse data is shared
 * between orders, so code that changes it goes through Edit first.
 */
#include "model/Orders.h"

#include "KLV/FetchFilter.h"
#include "KLV/Translate.h"
#include "model/ModelContext.h"
#include "model/ModelDates.h"
#include "params/Parameters.h"
#include "params/TrevantorVariables.h"
#include "platform/Text.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace {

// A running plan's stop of this type holds no assignment to compare with, so CompareWithPlan
// leaves the order unmarked when it meets one.
constexpr int kNotServedStopType = 20;

// Translation keys indexed by OrderKind, so their order must follow the enum's values 0 to 4. A
// new kind needs its key at the same position, or its name comes out as "Undefined".
const std::array<const char*, 5> kKindNameKeys = {"Delivery", "Collection", "CollectionExclusiva",
                                                  "CollectionSuelta", "DeliverySuelta"};

// Copies numbers only. The destination keeps its own opening hours, which is why a full copy still
// has to assign the whole customer afterwards.
void CopyLocationIntegers(TLocationData& destination, const TLocationData& source)
{
    destination.reference = source.reference;
    destination.streetNumber = source.streetNumber;
    destination.country = source.country;
    destination.serviceMinutes = source.serviceMinutes;
    destination.parkingMinutes = source.parkingMinutes;
    destination.cleaningMinutes = source.cleaningMinutes;
    destination.productChangeMinutes = source.productChangeMinutes;
    destination.nodeIndex = source.nodeIndex;
    destination.cluster = source.cluster;
    destination.codeIndex = source.codeIndex;
    destination.cityIndex = source.cityIndex;
}

// Turns an index into an entry of the program-wide list, which keeps ownership. An unset index of
// -1, or one past the end, gives null, so callers test the result instead of the index.
const CWareHouse* WareHouseAt(int index)
{
    const CWareHouses& wareHouses = ModelContext().wareHouses;
    if (index < 0 || index >= wareHouses.GetSize())
        return nullptr;
    return wareHouses[index];
}

} // namespace

// Overrides some of the plan's built-in defaults with the user's parameters, so an order created
// after a parameter change can start out different from earlier ones.
COrder::COrder()
{
    const CUserParameters& parameters = UserParameters();
    plan.kind = parameters.DeliveryProblem == 1 ? ORDER_COLLECTION : ORDER_DELIVERY;
    plan.maximumMinutesFirstToLast = parameters.TiempoMaximoReparto;
    plan.minutesToChangeCity = parameters.TimeToChangeCity;
    lines.SetSize(0, 10);
}

// Leaves out the texts, opening hours, assigned windows and the line records themselves. Only the
// lines' header is taken, so a caller must bring the line records into step itself, as CopyPlan
// does.
void COrder::CopyPlanFields(const COrder& source)
{
    plan = source.plan;
    customer.postcodeIndex = source.customer.postcodeIndex;
    customer.reservedIndex = source.customer.reservedIndex;
    customer.province = source.customer.province;
    CopyLocationIntegers(customer.location, source.customer.location);
    lines.CopyHeader(source.lines);
}

COrder& COrder::operator=(const COrder& source)
{
    // Without this test a self-assignment would delete the lines below before they were copied.
    if (this == &source)
        return *this;
    CopyPlanFields(source);
    customer = source.customer;
    if (source.requirements.GetCount() > 0)
        requirements = source.requirements;
    wareHouse = source.wareHouse;
    // Lists are replaced rather than appended to: an order assigned over one that already had
    // fares or zones would otherwise carry both.
    rare = source.rare;

    lines.RemoveAllLines();
    // With customers in the lines the copies are inserted by time; otherwise they keep the
    // source's order. The target may therefore hold its lines in another order than the source.
    const bool lineMode = UserParameters().CustomerInOrderLines != 0;
    for (const COrderLine* line : source.lines) {
        // Each line is duplicated, so the two orders never share a line record. The list takes
        // over ownership in both branches.
        auto copy = std::make_unique<COrderLine>(*line);
        copy->SizeInformativeValues();
        if (lineMode)
            lines.InsertSortedByTime(std::move(copy));
        else
            lines.Add(copy.release());
    }
    relatedOrders = source.relatedOrders;
    informativeValues = source.informativeValues;
    // The copy gets an on-board record of its own. Orders of one pool may share a record, and a
    // change made through the copy must not reach them.
    if (source.onBoardLines)
        onBoardLines = std::make_shared<CTruckOrderLines>(*source.onBoardLines);
    for (int i = 0; i < kPermissionItems; ++i) {
        permissionLists[i] = source.permissionLists[i];
        permissionFlags[i] = source.permissionFlags[i];
    }
    // Every text, the fare id and the two zone texts included, so that split pieces and partition
    // copies are exported with them.
    texts = source.texts;
    alreadyExported = source.alreadyExported;
    realArrivalTime = source.realArrivalTime;
    reportedOverQueue = source.reportedOverQueue;
    realTimeWindows = source.realTimeWindows;
    return *this;
}

void COrder::DropEmptyParts()
{
    texts.DropEmpty();
    // Any is asked first so that the rare fields are read only when they exist. Assigning a fresh
    // holder is what lets go of the empty ones.
    if (rare.Any() && rare.Read().IsEmpty())
        rare = CHeldApart<TOrderRareFields>();
}

// Returns the order to the unplanned state, including its real-time load. The deactivated,
// changedByUser and assignmentChanged marks are left as they are.
void COrder::ClearAssignment()
{
    plan.assigned = 0;
    plan.assignedDriverRow = plan.assignedPairRow = -1;
    plan.assignedTrip = plan.assignedSubtrip = -1;
    for (int which : {ASSIGNED_DRIVER, ASSIGNED_ESCOBADO, ASSIGNED_TRUCK, ASSIGNED_TRAILER})
        SetText(which, {});
    plan.realTimeLoaded = false;
    plan.realTimeLoadPool = -1;
    onBoardLines.reset();
    plan.assignedLoadingWindow = CTimeWindow();
    // The window is cleared on the order's customer and on every line, so the result is right
    // whichever place CustomerInOrderLines makes the readers use.
    customer.assignedWindow = CTimeWindow();
    for (COrderLine* line : lines)
        line->customer.assignedWindow = CTimeWindow();
}

void COrder::MakeUpper()
{
    // Empty texts are skipped, so upper-casing writes only where there is something to change.
    for (int which : {ORDER_CODE, PREFIXED_RESOURCE, ASSIGNED_TRUCK, ASSIGNED_TRAILER,
                      ASSIGNED_DRIVER, ASSIGNED_ESCOBADO, PLATAFORMA_DISTRIBUCION_CODE})
        if (!Text(which).empty())
            SetText(which, trv::ToUpper(Text(which)));
    customer.location.MakeUpper();
    // Edit gives this order a warehouse copy of its own before the change, so orders sharing the
    // old copy keep their spelling.
    wareHouse.Edit().MakeUpper();
}

// ---- Queries ----------------------------------------------------------------------------------

bool COrder::IsLocated() const
{
    // Which places need a node depends on the loading mode. Mode 2 requires one for the order's
    // own warehouse copy. Mode 3 checks the warehouse only once an index is set, because without
    // one it is still to be picked from the ranking.
    const int loadingProblem = UserParameters().LoadingProblem;
    if (loadingProblem == 2 && wareHouse->location.nodeIndex < 0)
        return false;
    if (loadingProblem == 3 && plan.warehouseIndex >= 0) {
        // An index that no longer falls inside the warehouse list counts as not located, the same
        // as a warehouse without a node.
        const CWareHouse* loading = WareHouseAt(plan.warehouseIndex);
        if (!loading || loading->location.nodeIndex < 0)
            return false;
    }
    // With customers in the lines, the first line's node stands for the order. Otherwise the
    // customer needs both a node and a reference.
    if (UserParameters().CustomerInOrderLines)
        return lines.GetFirstLineNode() >= 0;
    return customer.location.nodeIndex >= 0 && customer.location.reference >= 0;
}

// Walks the warehouses ranked for a node and takes the first usable one. Here the rows of
// vehicleState are warehouses, not vehicles: the ranked warehouse index is passed on as the row to
// test.
const CWareHouse* COrder::FindRankedWarehouse(int pairRow, const CRemainingQuantities* vehicleState,
                                              int node, bool* stockOk) const
{
    CModelContext& context = ModelContext();
    const CWareHouseNearnessTable& table = context.wareHouses.GetNearnessTable();
    // A negative node means the caller has no preference, so the search starts from the order's
    // customer.
    if (node < 0)
        node = customer.location.nodeIndex;
    // The quantities are required even when stocks are not controlled: a null pointer ends the
    // search with no warehouse. The node must also lie inside the table before it is used as a
    // row.
    if (table.GetCount() == 0 || !vehicleState || node < 0 || node >= table.GetCount())
        return nullptr;
    const int warehouseClass =
        pairRow >= 0 && context.fleet ? context.fleet->GetWarehouseClass(pairRow) : 0;
    // The row depends on the node, this order and the vehicle's warehouse class. Class 0 stands in
    // when no pair or fleet is known.
    const CRankedWareHouses slots = table.GetRanked(node, plan.index, warehouseClass);
    const int width = slots.GetSize();
    if (width == 0)
        return nullptr;
    const bool controlStocks = UserParameters().ControlStocks != 0;
    // Negative slots are empty and are passed over. With slots 4, -1, 2 and stock control on,
    // warehouse 4 is tried, then 2. If neither holds enough, the code after the loop returns 2
    // with stockOk false.
    for (int i = 0; i < width; ++i) {
        const int wareHouse = slots[i];
        if (wareHouse < 0)
            continue;
        if (!controlStocks || LinesFitCapacity(*vehicleState, wareHouse))
            return WareHouseAt(wareHouse);
    }
    // Nothing fitted: the last ranked warehouse, with its stock short.
    if (controlStocks && stockOk)
        *stockOk = false;
    // Without stock control this is reached only when every slot was negative, so the result is
    // then null.
    return slots[width - 1] >= 0 ? WareHouseAt(slots[width - 1]) : nullptr;
}

// The single search behind the timetable and location queries. The result points into this order
// or the program-wide list, so it must not be deleted or kept beyond a change to either.
const CWareHouse* COrder::GetLoadingWarehouse(int pairRow, const CRemainingQuantities* vehicleState,
                                              int node, int* nodeOut, int chosenIndex,
                                              bool* stockOk, bool ignoreKind) const
{
    // Set before any early return, so the caller's flag is always defined. Only the ranked search
    // can lower it.
    if (stockOk)
        *stockOk = true;
    // A loose order normally ends here. With ignoreKind the caller asks where it would load if its
    // kind did not matter.
    if (!ignoreKind && IsLooseKind(plan.kind))
        return nullptr;
    const CWareHouse* found = nullptr;
    // In mode 3 the order's own copy replaces an indexed warehouse only when it has both opening
    // hours and a node; a half-filled copy is ignored.
    const bool copyUsable =
        wareHouse->location.openingHours.GetSize() > 0 && wareHouse->location.nodeIndex >= 0;
    switch (UserParameters().LoadingProblem) {
    case 2:
        found = &*wareHouse;
        break;
    case 3:
        // A chosenIndex from the caller outranks the plan's index: with 3 chosen and 7 in the
        // plan, entry 3 is looked up. A usable copy still wins over either. The ranking is
        // consulted only when both indexes are negative.
        if (plan.warehouseIndex >= 0 || chosenIndex >= 0) {
            found = WareHouseAt(chosenIndex >= 0 ? chosenIndex : plan.warehouseIndex);
            if (copyUsable)
                found = &*wareHouse;
        } else {
            found = FindRankedWarehouse(pairRow, vehicleState, node, stockOk);
        }
        break;
    case 4:
    // These modes know only the order's copy. A node of -1 means there is none, and the result
    // stays null.
    case 5:
        if (wareHouse->location.nodeIndex != -1)
            found = &*wareHouse;
        break;
    default:
        break;
    }
    // The output node is left untouched when no warehouse is found, so callers should give it a
    // starting value.
    if (found && nodeOut)
        *nodeOut = found->location.nodeIndex;
    return found;
}

// Tries the order's own hours, then the loading warehouse, the given default and finally the
// truck's base. The first that exists wins, even if a later one has wider hours.
const CTimeTable* COrder::GetLoadingTimeTable(int pairRow, const CRemainingQuantities* vehicleState,
                                              int node, int* nodeOut,
                                              const TLocationData* defaultLocation) const
{
    // This shortcut returns before any search, so nodeOut is not written on this path.
    if (wareHouse->location.openingHours.GetSize() > 0)
        return &wareHouse->location.openingHours;
    // The kind is respected here, so a loose order without hours of its own drops through to the
    // default location or the base.
    if (const CWareHouse* loading =
            GetLoadingWarehouse(pairRow, vehicleState, node, nodeOut, -1, nullptr, false))
        return &loading->location.openingHours;
    if (defaultLocation)
        return &defaultLocation->openingHours;
    const COrderFleetLookups* fleet = ModelContext().fleet;
    if (pairRow >= 0 && fleet)
        if (const TLocationData* base = fleet->GetTruckBase(pairRow))
            return &base->openingHours;
    return nullptr;
}

// Follows the same fallbacks as GetLoadingTimeTable but without the shortcut through the order's
// own hours. The output node is written only for a warehouse; after a fallback the caller reads
// the node from the returned location.
const TLocationData* COrder::GetLoadingLocation(int pairRow,
                                                const CRemainingQuantities* vehicleState, int node,
                                                int* nodeOut, const TLocationData* defaultLocation,
                                                bool* stockOk, bool ignoreKind) const
{
    if (const CWareHouse* loading =
            GetLoadingWarehouse(pairRow, vehicleState, node, nodeOut, -1, stockOk, ignoreKind))
        return &loading->location;
    if (defaultLocation)
        return defaultLocation;
    const COrderFleetLookups* fleet = ModelContext().fleet;
    return pairRow >= 0 && fleet ? fleet->GetTruckBase(pairRow) : nullptr;
}

int COrder::GetLoadingNode() const
{
    return GetLoadingNode(UserParameters().LoadingProblem);
}

// A quick answer without ranking or stock checks. Mode 3 looks only at the plan's warehouse index
// and gives -1 while that is unset; modes other than 2 and 3 start from the fleet's first base.
int COrder::GetLoadingNode(int loadingProblem) const
{
    switch (loadingProblem) {
    case 2:
        return wareHouse->location.nodeIndex;
    case 3: {
        const CWareHouse* loading = WareHouseAt(plan.warehouseIndex);
        return loading ? loading->location.nodeIndex : -1;
    }
    default: {
        const COrderFleetLookups* fleet = ModelContext().fleet;
        return fleet ? fleet->GetFirstBaseNode() : -1;
    }
    }
}

int COrder::GetNode() const
{
    return GetNode(UserParameters().CustomerInOrderLines);
}

// An order without lines fits anywhere. A row or product outside the table reads as 0, so a line
// with a positive volume then does not fit.
bool COrder::LinesFitCapacity(const CRemainingQuantities& vehicles, int vehicleIndex) const
{
    for (const COrderLine* line : lines)
        if (line->volume > vehicles.Get(vehicleIndex, line->productIndex))
            return false;
    return true;
}

// Reads the remainder again for each line, so several lines of one product add up: 10 left with
// lines of 4 and 3 leaves 3. Nothing stops the value going below zero, so test the fit first where
// that matters.
void COrder::TakeCapacity(CRemainingQuantities& vehicles, int vehicleIndex) const
{
    for (const COrderLine* line : lines)
        vehicles.Set(vehicleIndex, line->productIndex,
                     vehicles.Get(vehicleIndex, line->productIndex) - line->volume);
}

bool COrder::CanBeLeftUnserved() const
{
    return CanBeLeftUnserved(UserParameters().AllowToNoServeNonTodayOrders != 0);
}

bool COrder::CanBeLeftUnserved(bool futureOrdersMayWait) const
{
    // With the setting on, the day comparison alone decides; the order's own permission and its
    // assignment are not looked at.
    if (futureOrdersMayWait)
        return DaysFrom(ModelContext().planningDate, plan.toDay) < 0;
    // An order already given to a pair, or marked assigned, may not be dropped even when its
    // permission is set.
    return plan.mayStayUnserved && plan.assigned == 0 && plan.assignedPairRow < 0;
}

bool COrder::IsPlannable() const
{
    // An assignment blocks planning only with a positive subtrip. An order marked assigned whose
    // subtrip is still -1 stays plannable.
    if (plan.deactivated || (plan.assigned != 0 && plan.assignedSubtrip > 0))
        return false;
    return IsLocated() && plan.possibleRow >= 0;
}

bool COrder::TimeWindowsOverlap(const CTimeTable& table) const
{
    const CTimeTable& own = wareHouse->location.openingHours;
    // Compares the outer spans only, so gaps between windows inside a table do not count. Touching
    // ends overlap: 480 to 720 and 720 to 900 give true.
    return own.GetFirstStart() <= table.GetLastEnd() && table.GetFirstStart() <= own.GetLastEnd();
}

// Equal volumes keep the earliest line. An order without lines also gives position 0 with volume
// 0, so callers must check for lines before using the position.
int COrder::GetLargestVolumeLine(float& volume) const
{
    int position = 0;
    volume = 0;
    for (int i = 0; i < lines.GetSize(); ++i)
        if (i == 0 || lines[i]->volume > volume) {
            volume = lines[i]->volume;
            position = i;
        }
    return position;
}

int COrder::GetLargestCapacityTrailer() const
{
    CModelContext& context = ModelContext();
    if (!context.fleet)
        return -1;
    int best = -1;
    float bestCapacity = 0;
    for (int row = 0; row < context.fleet->GetPairCount(); ++row) {
        // Any rejection reason rules the pair out for this order. Without a rejection table every
        // pair is considered.
        if (context.rejections && context.rejections->GetMask(plan.index, row) != 0)
            continue;
        const float capacity = context.fleet->GetTrailerFirstCapacity(row);
        if (capacity < 0)
            continue;
        // Testing best first lets a pair with capacity 0 be chosen when nothing larger exists.
        // Ties keep the lower row: capacities -1, 20, 24, 24 give row 2.
        if (best < 0 || capacity > bestCapacity) {
            best = row;
            bestCapacity = capacity;
        }
    }
    return best;
}

// The range check comes first because the kind is a plain integer that may not match any key.
std::string COrder::GetOrderKindName(int kind)
{
    if (kind < 0 || kind >= static_cast<int>(kKindNameKeys.size()))
        return Translate("Undefined");
    return Translate(kKindNameKeys[static_cast<size_t>(kind)]);
}

void COrder::GetOrderKindNames(CSmartStringArray& names)
{
    names.SetSize(static_cast<int>(kKindNameKeys.size()));
    for (int kind = 0; kind < names.GetSize(); ++kind)
        names[kind] = GetOrderKindName(kind);
}

// ---- Assignment -------------------------------------------------------------------------------

void COrder::SetAssignment(int linePosition, int pairRow, const std::string& truckCode,
                           const std::string& trailerCode, const std::string& driverCode, int trip,
                           int subtrip, bool fixed, const CTimeWindow& customerWindow,
                           const CTimeWindow& deliveryLoadingWindow,
                           const CTimeWindow& collectionLoadingWindow, const std::string& planText)
{
    // Any call reactivates the order, even one that frees it through a trip or subtrip of 0.
    plan.deactivated = false;
    CTimeWindow customerAssigned = customerWindow;
    CTimeWindow deliveryLoading = deliveryLoadingWindow;
    CTimeWindow collectionLoading = collectionLoadingWindow;
    // Both numbers must be non-zero to count as assigned. Trip 2 with subtrip 0 leaves the order
    // free with blank windows, although the two numbers are still stored further down.
    if (trip != 0 && subtrip != 0) {
        plan.assigned = fixed ? 2 : 1;
    } else {
        plan.assigned = 0;
        customerAssigned = deliveryLoading = collectionLoading = CTimeWindow();
        if (plan.realTimeLoadPool < 0)
            plan.realTimeLoadPool = -1;
    }
    SetText(ASSIGNED_TRUCK, truckCode);
    SetText(ASSIGNED_TRAILER, trailerCode);

    const COrderFleetLookups* fleet = ModelContext().fleet;
    if (fleet && fleet->IsSweeperTrailer(pairRow)) {
        // A sweeper only picks up what others left: the order keeps its own driver.
        SetText(ASSIGNED_ESCOBADO, driverCode);
    } else if (!driverCode.empty()) {
        SetText(ASSIGNED_DRIVER, driverCode);
        plan.assignedDriverRow = fleet ? fleet->FindByDriverCode(driverCode) : -1;
    } else if (fleet) {
        // With no driver given, the pair's usual driver is taken. If the fleet has none for the
        // pair, the driver already on the order stays.
        std::string pairDriver;
        int driverRow = -1;
        if (fleet->GetPairDriver(pairRow, pairDriver, driverRow)) {
            SetText(ASSIGNED_DRIVER, std::move(pairDriver));
            plan.assignedDriverRow = driverRow;
        }
    }
    // Looked up from the texts just stored, so it must come after them. For a sweeper the search
    // therefore uses the order's own driver, and the resulting row can differ from the pairRow
    // passed in.
    plan.assignedPairRow = fleet
                               ? fleet->FindLorryDriver(Text(ASSIGNED_TRAILER),
                                                        Text(ASSIGNED_TRUCK), Text(ASSIGNED_DRIVER))
                               : -1;

    // The plan text serves only as a switch: the comparison itself reads the running plan.
    if (!planText.empty())
        CompareWithPlan(truckCode, trailerCode, driverCode, linePosition, trip);

    plan.assignedTrip = trip;
    plan.assignedSubtrip = subtrip;
    plan.assignedLoadingWindow = IsDelivery() ? deliveryLoading : collectionLoading;

    // The customer's window goes where the mode keeps customers. With customers in the lines, -1
    // means every line, a valid position means that line alone, and any other position writes
    // nothing.
    if (!UserParameters().CustomerInOrderLines) {
        customer.assignedWindow = customerAssigned;
    } else if (linePosition == -1) {
        for (COrderLine* line : lines)
            line->customer.assignedWindow = customerAssigned;
    } else if (linePosition >= 0 && linePosition < lines.GetSize()) {
        lines[linePosition]->customer.assignedWindow = customerAssigned;
    }
    plan.changedByUser = true;
}

// Grades the difference as 3 for other resources, 2 for another position and 1 for another trip;
// only the most serious is recorded.
void COrder::CompareWithPlan(const std::string& truckCode, const std::string& trailerCode,
                             const std::string& driverCode, int position, int trip)
{
    const CRunningPlan* runningPlan = ModelContext().runningPlan;
    // A mark already set is kept, so later assignments cannot lower or replace it until something
    // else resets it to 0.
    if (!runningPlan || plan.assignmentChanged != 0)
        return;
    TPlannedStop stop;
    if (!runningPlan->FindOrderStop(plan.index, stop) || stop.stopType == kNotServedStopType)
        return;
    const std::string newText = truckCode + trailerCode + driverCode;
    const std::string planText = stop.truckCode + stop.trailerCode + stop.driverCode;
    // Three empty codes skip the resource test. Positions are compared with an offset of one:
    // position 4 agrees with stopPosition 3, while 5 is marked as moved. A position or trip of 0
    // or less is not compared.
    if (!newText.empty() && newText != planText)
        plan.assignmentChanged = 3;
    else if (position > 0 && position != stop.stopPosition + 1)
        plan.assignmentChanged = 2;
    else if (trip > 0 && trip != stop.trip)
        plan.assignmentChanged = 1;
}

// ---- Additives --------------------------------------------------------------------------------

namespace {

// One rule as read from the source, kept as a pair until the number of rules is known and the
// line's two parallel arrays can be sized.
struct TAdditive
{
    int condition = 0;
    int result = 0;
};

// The records of the definition that pass the filter; none when it cannot be opened.
template <class Visit>
void ForEachOrderRecord(CFieldRecordSource& definitions, const std::string& definition,
                        const std::string& file, const std::string& filter, Visit visit)
{
    std::unique_ptr<CFieldRecord> record =
        definitions.Open(definition, {TFieldRecordMode::read, file, filter});
    if (!record)
        return;
    // A visitor returns false to stop early. When MoveNext fails the visitor is not called, and
    // the loop goes on until the source reports its end.
    while (!record->IsEOF())
        if (record->MoveNext() && !visit(*record))
            return;
}

std::string GroupFilter(const std::string& group)
{
    return "GROUP_ID=" + QuoteFilterValue(group);
}

} // namespace

// Works in two steps: find the group that belongs to the last line, then collect that group's
// rules. Each step falls back to the line's lastTripGroup when the more exact filter finds
// nothing.
void COrder::LoadAdditives(CFieldRecordSource& definitions, int sourceKind,
                           const std::string& importFile)
{
    if (!UserParameters().Tanks || lines.GetSize() == 0)
        return;
    std::string definition;
    std::string file;
    switch (sourceKind) {
    case 1:
        // Only this source kind reads a companion file; for the others the file name stays empty
        // and the definition alone names the source.
        file = OrderCompanionFile(importFile, ".add");
        if (file.empty())
            return;
        definition = "INT_ADDITIVES";
        break;
    case 2:
        definition = "EXT_ADDITIVES";
        break;
    case 3:
        definition = "CUSTOMER_ADDITIVES";
        break;
    default:
        return;
    }

    // The early return for orders without lines makes this index valid.
    COrderLine& line = *lines[lines.GetSize() - 1];
    const TFieldRead read;
    // Stops at the first matching record, because only its group is needed.
    auto firstGroup = [&](const std::string& filter, std::string& group) {
        bool found = false;
        ForEachOrderRecord(definitions, definition, file, filter, [&](CFieldRecord& record) {
            group = record.GetFieldString("GROUP_ID", "", 0, read);
            found = true;
            return false;
        });
        return found;
    };
    std::string group;
    // Identifies the line by order, product and both partition numbers. Partition 2 with product
    // partition 1 ends the filter with " AND PARTITION=2 AND PRODUCT_PARTITION=1".
    const std::string lineFilter = "ORDER_CODE=" + QuoteFilterValue(Text(ORDER_CODE)) +
                                   " AND PRODUCT=" + QuoteFilterValue(line.productName) +
                                   trv::FormatC(" AND PARTITION=%d AND PRODUCT_PARTITION=%d",
                                                plan.partitionNumber, line.partition);
    if (!firstGroup(lineFilter, group))
        firstGroup(GroupFilter(line.lastTripGroup), group);

    std::vector<TAdditive> additives;
    auto collect = [&](const std::string& filter) {
        ForEachOrderRecord(definitions, definition, file, filter, [&](CFieldRecord& record) {
            additives.push_back({record.GetFieldInt("INCOMPATIBLE_IF", 0, -1, -1, read),
                                 record.GetFieldInt("INCOMPATIBLE_THEN", 0, -1, -1, read)});
            return true;
        });
    };
    // The order code and partition stay in the filter because a group number alone may be used by
    // other orders: the export numbers groups from 0 within each order.
    collect("ORDER_CODE=" + QuoteFilterValue(Text(ORDER_CODE)) + " AND " + GroupFilter(group) +
            trv::FormatC(" AND PARTITION=%d", plan.partitionNumber));
    if (additives.empty())
        collect(GroupFilter(line.lastTripGroup));

    // Sizing happens even when nothing was found, so rules from an earlier load do not remain.
    // Both arrays keep the same length, which ExportAdditives relies on.
    line.additiveConditions.SetSize(static_cast<int>(additives.size()));
    line.additiveResults.SetSize(static_cast<int>(additives.size()));
    for (size_t i = 0; i < additives.size(); ++i) {
        line.additiveConditions[static_cast<int>(i)] = additives[i].condition;
        line.additiveResults[static_cast<int>(i)] = additives[i].result;
    }
    // The flag covers the whole order, so an empty last line does not lower it.
    if (!additives.empty())
        lines.header.hasAdditives = 1;
}

void COrder::ExportAdditives(CFieldRecord& record) const
{
    const TFieldWrite write;
    for (int i = 0; i < lines.GetSize(); ++i) {
        const COrderLine& line = *lines[i];
        for (int j = 0; j < line.additiveConditions.GetSize(); ++j) {
            // The same record object is reused, so it is emptied before each rule to keep earlier
            // values from carrying over.
            record.ClearRecord();
            record.SetFieldString("ORDER_CODE", Text(ORDER_CODE), -1, write);
            record.SetFieldInt("GROUP_ID", i, -1, -1, write);
            record.SetFieldString("PRODUCT", line.productName, -1, write);
            record.SetFieldInt("PARTITION", plan.partitionNumber, -1, -1, write);
            record.SetFieldInt("PRODUCT_PARTITION", line.partition, -1, -1, write);
            record.SetFieldInt("INCOMPATIBLE_IF", line.additiveConditions[j], -1, -1, write);
            record.SetFieldInt("INCOMPATIBLE_THEN", line.additiveResults[j], -1, -1, write);
            record.WriteRecord();
        }
    }
}

// ---- Permission lists -------------------------------------------------------------------------

void COrder::AddOrderResourceCodes(const CSmartSortNoRepeatStringArray& nonAllowedResources,
                                   const CSmartSortNoRepeatStringArray& nonAllowedDrivers,
                                   const CSmartSortNoRepeatStringArray& allowedResources,
                                   const CSmartSortNoRepeatStringArray& allowedDrivers)
{
    // The order of these four pointers fixes which list each source lands in, and must match the
    // PermissionList indexes used by GetPermissionList.
    const CSmartSortNoRepeatStringArray* sources[kPermissionItems] = {
        &nonAllowedResources, &nonAllowedDrivers, &allowedResources, &allowedDrivers};
    for (int i = 0; i < kPermissionItems; ++i) {
        // Emptied first, so despite the method's name a second call replaces the codes of the
        // first. Blank codes are dropped.
        permissionLists[i].SetSize(0);
        for (const std::string& code : *sources[i])
            if (!code.empty())
                permissionLists[i].Add(code);
    }
}

CSmartStringArray COrder::GetPermissionList(int list) const
{
    if (list < 0 || list >= kPermissionItems)
        return {};
    return permissionLists[list];
}

// ---- Partition copies -------------------------------------------------------------------------

void COrdersParticionesData::Build(std::span<const COrder* const> orders)
{
    // Three orders make six copies, and copy 4 is taken from order 1. With the parameter off the
    // count is 0 and both lists stay empty.
    m_partitions = UserParameters().Particiones != 0 ? static_cast<int>(orders.size()) : 0;
    m_orders.SetSize(0);
    m_values.SetSize(0);
    if (m_partitions == 0)
        return;
    for (int k = 0; k < 2 * m_partitions; ++k) {
        // The list owns the copy once it is added. It is filled by assignment because orders
        // cannot be copy-constructed.
        auto* copy = new COrder;
        copy->lines.SetSize(0, 1);
        *copy = *orders[static_cast<size_t>(k % m_partitions)];
        m_orders.Add(copy);
    }
    m_values.SetSize(m_partitions, 1);
}

int COrdersParticionesData::Reset()
{
    // Only the first half is touched; the second half keeps the indexes copied from the orders.
    // The second bound guards against a count larger than the list.
    for (int k = 0; k < m_partitions && k < m_orders.GetSize(); ++k) {
        m_orders[k]->plan.index = -1;
        m_orders[k]->plan.derivationIndex = -1;
    }
    for (int& value : m_values)
        value = -1;
    return m_values.GetSize();
}

int COrdersParticionesData::Rebuild()
{
    const COrders& orders = ModelContext().orders;
    // The span only views the program-wide list's pointers, so that list must not change while
    // Build runs. Reset has to follow, because Build copies the orders' real indexes.
    Build(std::span<const COrder* const>(orders.begin(), static_cast<size_t>(orders.GetSize())));
    Reset();
    return 1;
}

void COrdersParticionesData::CopyFromCurrent()
{
    CopyPlan(ModelContext().partitionCopies, *this);
}

void COrdersParticionesData::CopyToCurrent()
{
    CopyPlan(*this, ModelContext().partitionCopies);
}

// Transfers plan fields, lines and values but not texts, so an order newly added on the target
// side has no texts from its source.
void COrdersParticionesData::CopyPlan(const COrdersParticionesData& from,
                                      COrdersParticionesData& to)
{
    // Saving from or restoring to the program-wide instance itself needs no work.
    if (&from == &to)
        return;
    // Both sides normally hold the same copies; one built for another order count is brought to
    // the source's size rather than read or written past its end.
    while (to.m_orders.GetSize() > from.m_orders.GetSize())
        to.m_orders.RemoveAt(to.m_orders.GetSize() - 1);
    while (to.m_orders.GetSize() < from.m_orders.GetSize())
        to.m_orders.Add(new COrder);
    for (int k = 0; k < from.m_orders.GetSize(); ++k) {
        const COrder& source = *from.m_orders[k];
        COrder& target = *to.m_orders[k];
        target.CopyPlanFields(source);
        // The target's line records are reused: a saved state is put back at every restart.
        COrderLines& lines = target.lines;
        const int count = source.lines.GetSize();
        // Surplus lines go first, the common ones are overwritten in place, and missing ones are
        // created. From 5 lines to 3, two are removed and three overwritten; from 1 to 3, one is
        // overwritten and two are new.
        while (lines.GetSize() > count)
            lines.RemoveAt(lines.GetSize() - 1);
        for (int i = 0; i < lines.GetSize(); ++i)
            *lines[i] = *source.lines[i];
        for (int i = lines.GetSize(); i < count; ++i)
            lines.Add(new COrderLine(*source.lines[i]));
    }
    to.m_values.SetSize(from.m_values.GetSize());
    for (int i = 0; i < from.m_values.GetSize(); ++i)
        to.m_values[i] = from.m_values[i];
    to.m_partitions = from.m_partitions;
}

// ---- Exchange -----------------------------------------------------------------------------------

void COrder::SumLineTotals(int orderIndex, bool* hasBulk, bool* hasPacked)
{
    // Locals receive the results because CalculateFields needs both, while callers may pass null
    // for either.
    bool bulk = false;
    bool packed = false;
    lines.CalculateFields(bulk, packed, orderIndex);
    if (hasBulk)
        *hasBulk = bulk;
    if (hasPacked)
        *hasPacked = packed;
    TOrderLinesHeader& totals = lines.header;
    totals.totalQuantity = totals.totalVolume = totals.totalSurface = 0;
    for (int i = 0; i < lines.GetSize(); ++i) {
        COrderLine& line = *lines[i];
        // The day's quantities must be applied before the line is added, since the sums are taken
        // from the fields afterwards.
        line.ApplyDayQuantities();
        totals.totalQuantity += line.quantity;
        totals.totalVolume += line.volume;
        totals.totalSurface += line.surface;
    }
}

bool COrder::ExportToFetch(CFieldRecord& record, bool withLines, const TEntityRef& deliveryPoint)
{
    SumLineTotals(-1);
    // Worked out once, so the minutes taken off before writing and put back afterwards are the
    // same number.
    const int loadingMinutes = lines.GetLoadingMinutes(plan.warehouseIndex);
    const bool folds =
        plan.windowIsArrivalAndLeave && wareHouse->location.openingHours.GetSize() > 0;
    // The unfolding for the record is undone after it: the copy is shared again.
    const uint64_t stage = CWareHouseCopy::OpenStage();
    // Edit separates the warehouse copy from orders sharing it, so they never see the temporary
    // change. The stage is opened before this, so that ShareSince at the end covers the separated
    // copy.
    CTimeTable* loadingTable = folds ? &wareHouse.Edit().location.openingHours : nullptr;
    // Only the first window is changed. If it ends at 600 with 45 loading minutes already added,
    // the record gets 555.
    if (folds && plan.loadingWindowAdjusted) {
        (*loadingTable)[0].end -= loadingMinutes;
        plan.loadingWindowAdjusted = 0;
    }
    const bool written = TrevantorVariables().WriteEntity(
        withLines ? ENTITY_ORDER : ENTITY_ORDER_WITHOUT_LINES, *this, record, 0, deliveryPoint);
    // Covers both the window unfolded above and one never folded. The first returns from 555 to
    // 600; the second is written as 600 and ends at 645 afterwards. The mark prevents the minutes
    // being added twice.
    if (folds && !plan.loadingWindowAdjusted) {
        (*loadingTable)[0].end += loadingMinutes;
        plan.loadingWindowAdjusted = 1;
        lines.header.minutesAtWarehouse = 0;
    }
    wareHouse.ShareSince(stage);
    return written;
}

bool COrder::ExportCopyToFetch(CFieldRecord& record, bool withLines,
                               const TEntityRef& deliveryPoint) const
{
    // ExportToFetch changes totals, window and marks as it writes. Here those changes fall on the
    // scratch order and vanish with it.
    COrder scratch;
    scratch = *this;
    return scratch.ExportToFetch(record, withLines, deliveryPoint);
}
