// What an order derives after it is imported, edited or read again: totals, days, opening days,
// warehouse copy, indexes, relation chain, real-time state; the order of its lines; the checks
// between two orders and the merging of orders and lines.

#include "KLV/Fetch.h"
#include "KLV/Trace.h"
#include "KLV/Utils.h"
#include "model/ModelContext.h"
#include "model/ModelDates.h"
#include "model/Orders.h"
#include "model/WeekDay.h"
#include "params/Parameters.h"
#include "params/TrevantorVariables.h"
#include "platform/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

namespace {

constexpr int32_t kNoLimit = std::numeric_limits<int32_t>::max();
constexpr int kSpainCountry = 34;
constexpr int32_t kTeleportMinutes = 1439;
// These two bound a loading window in MergeOrder. In WindowsIncompatible they are only starting
// values, because no comparison is made there until real hours have replaced both.
constexpr int32_t kEarliestLoadingStart = -MinutesPerDay;
constexpr int32_t kLatestLoadingEnd = 10 * MinutesPerDay;
// Added by MeasureLineOrder to an order that has no loading node, so that it ranks behind measured
// ones while the chain length still tells two such orders apart.
constexpr double kNoLoadingNodeCost = 2147483648.0;
// The line keys' separator: a middle dot, one character.
constexpr const char* kKeySeparator = "\xC2\xB7";

// An invalid date and a zero date both count as not set, so callers can do day arithmetic after
// this one test.
bool IsSetDate(const trv::OleDate& date)
{
    return date.IsValid() && !IsZeroDate(date);
}

// The mask bit of a date's week day (bit 0 Monday).
bool IsOpenOn(int mask, const trv::OleDate& date, int dayOffset)
{
    // A Wednesday is 4 when Sunday is 1 and becomes 3 when Monday is 1, so bit 2 is tested. A mask
    // of 5 (bits 0 and 2) is therefore open on Mondays and Wednesdays.
    const int sundayIsOne = (date + dayOffset).GetDayOfWeek();
    const int mondayIsOne = trv::ConvertWeekDay(sundayIsOne, trv::WeekDayNumbering::SundayIsOne,
                                                trv::WeekDayNumbering::MondayIsOne);
    return (mask >> (mondayIsOne - 1)) & 1;
}

void ShiftWindow(CTimeWindow& window, int32_t minutes)
{
    window.start += minutes;
    window.end += minutes;
}

// The position of a text in a program-wide list, -1 for an empty text.
int32_t PositionOf(CDistinctTexts& list, const std::string& text)
{
    // The lookup adds a text the list does not hold yet, so deriving an order can make the
    // program-wide lists grow.
    return text.empty() ? -1 : list.FindOrAdd(text);
}

std::string LineKey(const COrderLine& line)
{
    return line.customer.location.code + kKeySeparator + line.productCode;
}

// Sorting keys of the lines' positions; the lines then take the sorted order.
std::vector<int> SortedPositions(std::vector<std::pair<int64_t, int>> keys)
{
    // Pairs compare by key and then by position, so equal keys keep their former order without a
    // stable sort: (480,0), (420,1), (480,2) gives the positions 1, 0, 2.
    std::sort(keys.begin(), keys.end());
    std::vector<int> positions;
    positions.reserve(keys.size());
    for (const auto& key : keys)
        positions.push_back(key.second);
    return positions;
}

} // namespace

// ---- Derivation ---------------------------------------------------------------------------------

void COrder::CalculateFields(const trv::OleDate& planningDate, bool computeIndexes, bool append,
                             bool import, CFetch* calculatedFields)
{
    // The steps build on each other: the day offsets come before the opening days, those before
    // the copy into the lines, and the texts before the indexes. A derivation may be repeated on
    // the same order, so steps that add to a value need a guard such as loadingWindowAdjusted.
    CModelContext& context = ModelContext();
    const CUserParameters& parameters = UserParameters();
    CTimeTable& customerHours = customer.location.openingHours;
    // Derivation rewrites the copy: the order's own from here on (shared again by the list).
    CWareHouse& loadingCopy = wareHouse.Edit();
    CTimeTable& loadingHours = loadingCopy.location.openingHours;

    plan.derivationIndex = plan.index;
    plan.numberOfLines = lines.GetSize();
    // An unset planning date leaves the service date as it was, which lets the order be derived
    // again without knowing the date.
    if (IsSetDate(planningDate))
        plan.serviceDate = planningDate;
    // Reset first, so that an index from an earlier derivation does not outlive a cleared driver
    // code.
    plan.sweeperDriverIndex = -1;
    if (context.fleet && !Text(ASSIGNED_ESCOBADO).empty())
        plan.sweeperDriverIndex = context.fleet->FindByDriverCode(Text(ASSIGNED_ESCOBADO));

    bool hasBulk = false;
    bool hasPacked = false;
    SumLineTotals(plan.index, &hasBulk, &hasPacked);
    if (parameters.CustomerInOrderLines && lines.GetSize() > 0)
        customer.location = lines[0]->customer.location;

    // The first loading window's end is moved from arrival to leave by adding the loading time and
    // the warehouse time. A window of 480 to 600 with 30 minutes of loading and 15 at the
    // warehouse ends at 645. The flag keeps a second derivation from adding them again.
    if (plan.windowIsArrivalAndLeave && loadingHours.GetSize() > 0) {
        if (!plan.loadingWindowAdjusted) {
            // An unset warehouse time adds nothing.
            const int32_t warehouseMinutes = loadingCopy.location.serviceMinutes == kUnsetTime
                                                 ? 0
                                                 : loadingCopy.location.serviceMinutes;
            loadingHours[0].end += lines.GetLoadingMinutes(plan.warehouseIndex) + warehouseMinutes;
            plan.loadingWindowAdjusted = 1;
        }
        // These minutes are now inside the window; left here they would be counted a second time.
        loadingCopy.location.serviceMinutes = 0;
        lines.header.minutesAtWarehouse = 0;
    }
    // 3 means both kinds, 1 bulk only, and 2 everything else, including an order for which neither
    // flag was raised.
    lineKinds = hasBulk && hasPacked ? 3 : (hasBulk ? 1 : 2);

    // A reversed range collapses to its first day, so the offsets computed below cannot come out
    // reversed.
    if (IsSetDate(plan.fromDay) && IsSetDate(plan.toDay) && plan.toDay < plan.fromDay)
        plan.toDay = plan.fromDay;
    const bool prefixed = IsSetDate(plan.prefixedDay);
    const bool serviceDateSet = IsSetDate(plan.serviceDate);
    if (prefixed && serviceDateSet)
        plan.prefixedDayOffset = DaysFrom(plan.serviceDate, plan.prefixedDay);
    if (serviceDateSet) {
        // A respected prefixed day pins both ends to one offset, and the from and to days are then
        // ignored. Otherwise each end is derived on its own, and a missing date leaves that end at
        // UnsetDay.
        if (parameters.RespectPreFixedServiceDate && prefixed) {
            customerHours.firstDay = customerHours.lastDay = plan.prefixedDayOffset;
        } else {
            auto dayOf = [&](const trv::OleDate& date) {
                return IsSetDate(date) ? DaysFrom(plan.serviceDate, date) : UnsetDay;
            };
            customerHours.firstDay = dayOf(plan.fromDay);
            customerHours.lastDay = dayOf(plan.toDay);
        }
    }
    // Needs the first and last day set above, since it moves them, and must run before they are
    // copied into the lines below.
    ApplyOpeningDays();

    if (plan.maximumCustomers < 1)
        plan.maximumCustomers = kNoLimit;
    if (plan.maximumSpecialCodes == 0)
        plan.maximumSpecialCodes = kNoLimit;

    customer.CalculateFields();
    UpdateWarehouseIndexes();
    if (const CWareHouse* source =
            context.wareHouses.GetSize() > plan.warehouseIndex && plan.warehouseIndex >= 0
                ? context.wareHouses[plan.warehouseIndex]
                : nullptr) {
        // The copy keeps its own hours and loading time: the order may narrow them.
        CTimeTable hours = loadingHours;
        // loadingHours refers into loadingCopy.location, so the assignment below overwrites the
        // hours as well. Hours and minutes are saved before it and put back after it.
        const int32_t minutes = loadingCopy.location.serviceMinutes;
        loadingCopy.location = source->location;
        loadingHours = hours;
        loadingCopy.location.serviceMinutes = minutes;
    }
    loadingCopy.CalculateFields(plan.serviceDate);
    // The thousands of the postcode: "28013" gives 28. "8001" and "08001" both give 8, so it does
    // not matter that the leading zero is only added further down. A postcode without leading
    // digits gives 0.
    warehouseProvince = std::atoi(loadingCopy.location.postcode.c_str()) / 1000;

    if (parameters.LoadingProblem == 0 || parameters.DeliveryProblem == 0)
        plan.kind = ORDER_DELIVERY;
    // Moves only the first window of one side, so that the visits can follow each other. For a
    // delivery whose loading ends at 600, a customer window of 480 to 540 becomes 1919 to 1979.
    // Deriving again finds 1919 past 600 and leaves it. For other orders the loading window is the
    // one that moves.
    if (parameters.Teletransporting && customerHours.GetSize() > 0 && loadingHours.GetSize() > 0) {
        if (IsDelivery()) {
            if (customerHours[0].start < loadingHours.GetLastEnd())
                ShiftWindow(customerHours[0], kTeleportMinutes);
        } else if (loadingHours.GetLastEnd() < customerHours.GetFirstStart()) {
            ShiftWindow(loadingHours[0], kTeleportMinutes);
        }
    }
    // DaysIncompatible reads the days of the lines too when customers are in the lines, so they
    // must agree with the order's own.
    for (COrderLine* line : lines) {
        line->customer.location.openingHours.firstDay = customerHours.firstDay;
        line->customer.location.openingHours.lastDay = customerHours.lastDay;
    }
    // Restores a lost leading zero: "8001" becomes "08001". This comes before LoadCustomerDaysOff,
    // which hands the postcode over for matching.
    if (parameters.CountryIDC == kSpainCountry) {
        for (std::string* postcode : {&customer.location.postcode, &loadingCopy.location.postcode})
            if (trv::Length(*postcode) == 4)
                *postcode = "0" + *postcode;
    }
    if (computeIndexes)
        CalculateIndexes();

    if (plan.realTimeServed) {
        plan.assigned = 1;
        CTimeWindow& window = customer.assignedWindow;
        // A window of 0 to 0 counts as unset too, so a served order without a real time gets one,
        // while a time already recorded is kept.
        const bool unset = window.IsUnset() || (window.start == 0 && window.end == 0);
        const TClockReading now = context.clock();
        const trv::OleDate& day = context.realTimeDate;
        // The clock's minute only means something when the real-time date is today. At 14:35 the
        // window becomes 875 to 875.
        if (unset && IsSetDate(day) && day.GetYear() == now.year && day.GetMonth() == now.month &&
            day.GetDay() == now.day) {
            const int32_t minute = now.hour * 60 + now.minute;
            window = CTimeWindow(minute, minute);
        }
    }
    if (plan.realTimeServed || plan.realTimeLoaded)
        context.realTimeMark = 1;
    if (context.rejections && context.rejections->MatricesExist())
        context.rejections->CheckRelatedOrders(plan.index);
    plan.groupOrderIndex =
        Text(GROUP_ORDER).empty() ? 0 : context.groupOrders.FindOrAdd(Text(GROUP_ORDER));

    // The result may be the order's own copy, a warehouse of the program's list or null; the
    // LoadingProblem 3 step below tells these apart.
    const CWareHouse* loading = MeasureDistanceToWarehouse();
    // While a saved plan is being loaded the calculated fields are not applied, unless the orders
    // are being appended or imported.
    if (calculatedFields && lines.GetSize() > 0 &&
        (append || import || !context.loadingSavedPlan)) {
        for (COrderLine* line : lines)
            line->ApplyCalculatedFields(*calculatedFields, *this);
    }
    // Done a second time because the calculated fields receive the order and may have changed the
    // texts the indexes come from. Repeating it is harmless to the relation chain, as
    // AddRelatedOrder skips orders already listed.
    if (computeIndexes)
        CalculateIndexes();
    if (!Text(ORDER_FARE_ID).empty())
        plan.fareTableIndex = context.fares.GetTableIndex(Text(ORDER_FARE_ID));
    // The search reads the customer's closed days from the order's own calendar.
    LoadCustomerDaysOff(context.orders.customerDaysOff, true,
                        IsSetDate(planningDate) ? planningDate : context.planningDate);

    // Reached when the copy lacks hours or a node and the program's warehouse stood in for it. The
    // copy takes its place on the map, but a service time of its own is kept. Comparing addresses
    // works because Edit already made the copy this order's own.
    if (parameters.LoadingProblem == 3 && loading && loading != &loadingCopy) {
        TLocationData& copy = loadingCopy.location;
        copy.reference = loading->location.reference;
        copy.nodeIndex = loading->location.nodeIndex;
        copy.coordinates = loading->location.coordinates;
        if (copy.serviceMinutes == kUnsetTime)
            copy.serviceMinutes = loading->location.serviceMinutes;
    }
    // Black is treated as no colour: the text is emptied, and plan.colour then keeps the value it
    // had.
    if (Text(SERVICE_COLOR) == "RGB(0,0,0)")
        SetText(SERVICE_COLOR, {});
    if (!Text(SERVICE_COLOR).empty())
        plan.colour = static_cast<int32_t>(ParseRgbText(Text(SERVICE_COLOR)));
    // Calculated fields read the order back, every text and list included.
    DropEmptyParts();
}

void COrder::LoadCustomerDaysOff(const CDateTable& program, bool keepExisting,
                                 const trv::OleDate& reference)
{
    const CUserParameters& parameters = UserParameters();
    if (parameters.SchedulingTime != 1 || parameters.DayOff == 0)
        return;
    // With keepExisting a filled calendar is left alone, which is how CalculateFields can call
    // this repeatedly. Without it the old windows are removed first, so that they do not mix with
    // the new ones.
    if (customer.daysOff.GetSize() > 0) {
        if (keepExisting)
            return;
        customer.daysOff.RemoveAll();
    }
    const TLocationData& place = customer.location;
    program.CopyMatchingWindows(customer.daysOff, place.code, place.city, place.postcode,
                                reference);
}

void COrder::ApplyOpeningDays()
{
    const CUserParameters& parameters = UserParameters();
    CTimeTable& hours = customer.location.openingHours;
    if (!parameters.ControlDiasApertura) {
        // Clearing the mask leaves no week-day restriction for whoever reads the hours later.
        hours.weekDayMask = 0;
        return;
    }
    // An empty mask means no restriction, not closed all week. With prefixed dates respected, the
    // days stay where they were put.
    const int mask = hours.weekDayMask & trv::AllWeekDaysMask;
    if (mask == 0 || parameters.RespectPreFixedServiceDate)
        return;
    if (IsSetDate(plan.fromDay) && hours.firstDay != UnsetDay) {
        // Moves the first day forward to an open one; plan.fromDay itself stays. With a Monday to
        // Friday mask (31) and a Saturday, two steps reach Monday and firstDay grows by 2. The
        // step limit ends the loop after one week.
        for (int moved = 0; moved < trv::DaysPerWeek && !IsOpenOn(mask, plan.fromDay, moved);)
            ++moved, ++hours.firstDay;
    }
    if (IsSetDate(plan.toDay) && hours.lastDay != UnsetDay) {
        // The same search backwards: with mask 31 a Sunday goes back two days to Friday. It stops
        // at day 0 even if that day is closed, so a lastDay of 1 can drop by one only and does not
        // turn into an undefined negative day.
        for (int moved = 0;
             moved > -trv::DaysPerWeek && hours.lastDay > 0 && !IsOpenOn(mask, plan.toDay, moved);)
            --moved, --hours.lastDay;
    }
}

const CWareHouse* COrder::GetProblemLoadingWarehouse() const
{
    const CWareHouses& wareHouses = ModelContext().wareHouses;
    // The pointer returned is borrowed, either from this order's copy or from the program's list,
    // and the caller must not delete it. Null means the problem type or the order gives no loading
    // warehouse. Case 2 does not check the node, so callers must.
    switch (UserParameters().LoadingProblem) {
    case 2:
        return &*wareHouse;
    case 3:
        if (plan.warehouseIndex == -1)
            return nullptr;
        // The order's copy is preferred only when it has both hours and a node; otherwise the
        // program's warehouse at the same index is used, if that index exists.
        if (wareHouse->location.openingHours.GetSize() > 0 && wareHouse->location.nodeIndex >= 0)
            return &*wareHouse;
        return plan.warehouseIndex >= 0 && plan.warehouseIndex < wareHouses.GetSize()
                   ? wareHouses[plan.warehouseIndex]
                   : nullptr;
    case 4:
    case 5:
        return wareHouse->location.nodeIndex != -1 ? &*wareHouse : nullptr;
    default:
        return nullptr;
    }
}

const CWareHouse* COrder::MeasureDistanceToWarehouse()
{
    CModelContext& context = ModelContext();
    const CWareHouse* loading = GetProblemLoadingWarehouse();
    const CModelDistances* distances = context.distances;
    // When a node, the distances or the pair itself is missing, the kilometres and minutes keep
    // their earlier values. The warehouse is returned either way, since the caller needs it for
    // more than the distance.
    if (loading && loading->location.nodeIndex >= 0 && customer.location.nodeIndex >= 0 &&
        distances && distances->MatricesExist()) {
        float km = 0;
        int minutes = 0;
        if (distances->GetKmAndMinutes(loading->location.nodeIndex, customer.location.nodeIndex, km,
                                       minutes)) {
            plan.kmToWarehouse = km;
            plan.minutesToWarehouse = minutes;
        }
    }
    return loading;
}

void COrder::CalculateIndexes()
{
    CModelContext& context = ModelContext();
    TLocationData& place = customer.location;
    // Code and city are looked up even when empty, unlike the texts below, which give -1.
    place.codeIndex = context.customerCodes.FindOrAdd(place.code);
    place.cityIndex = context.cities.FindOrAdd(place.city);
    plan.specialCodeIndex = PositionOf(context.specialCodes, Text(SPECIAL_CODE));
    plan.tollZoneIndex = PositionOf(context.tollZones, Text(ZONA_PEAJE));
    plan.groupingIndex = PositionOf(context.groupingIndexes, Text(GROUPING_INDEX));
    plan.indivisibleGroupingIndex =
        PositionOf(context.indivisibleGroupings, Text(GROUPING_CODE_INDIVISIBLE));

    COrders& orders = context.orders;
    if (!Text(RELATION_CODE).empty()) {
        // The first order found with the code is the head of the chain and holds the list. If
        // orders 2 and 5 share a code, deriving 5 finds head 2, both get relatedOrderIndex 2, and
        // the list of order 2 holds 2 and 5.
        const int head = orders.FindOrderByRelationCode(Text(RELATION_CODE), 0);
        if (head < 0 || head == plan.index) {
            plan.relatedOrderIndex = -1;
        } else {
            COrder& first = *orders[head];
            plan.relatedOrderIndex = head;
            first.plan.relatedOrderIndex = head;
            first.AddRelatedOrder(plan.index);
            first.AddRelatedOrder(head);
        }
        // Raised for the whole order list and not lowered here, so one such order is enough.
        if (plan.sameVehicleType == 1 || plan.sameVehicleType == 3 || plan.sameVehicleType == 5)
            orders.sameVehicleRelation = 1;
    } else {
        plan.relatedOrderIndex = -1;
        plan.relationPosition = 1;
    }
    plan.partitionCodeIndex =
        plan.partitionNumber != 0 ? context.partitionedCodes.FindOrAdd(Text(ORDER_CODE)) : -1;
    DeriveRequirements();
}

void COrder::DeriveRequirements()
{
    if (requirements.GetCount() == 0)
        return;
    const CListaCondicionantes& definitions = ModelContext().requirementDefinitions;
    const CTrevantorVariablesKeys& keys = TrevantorVariables().GetKeySet(KEYS_ORDER);
    // Definition k fills slot k. The shorter of the two lists sets the limit, so neither is read
    // past its end.
    const int count = std::min(definitions.GetSize(), requirements.GetCount());
    for (int k = 0; k < count; ++k) {
        const std::string& name = definitions[k]->orderVariable;
        if (name.empty())
            continue;
        const int index = keys.FindVariable(name);
        if (index < 0)
            continue;
        const TVarKeyStruct& variable = *keys.GetVariable(index);
        // The address comes without a type, so variable.kind must decide how it is read below. A
        // slot whose variable cannot be found, or is of another kind, keeps its value.
        const void* field =
            variable.member ? variable.member->LocateRead(TEntityRef(*this)) : nullptr;
        if (!field)
            continue;
        switch (variable.kind) {
        case VAR_BOOL:
            requirements.SetValue(k, *static_cast<const int32_t*>(field) != 0 ? 1 : 0);
            break;
        case VAR_INT:
            requirements.SetValue(k, *static_cast<const int32_t*>(field));
            break;
        case VAR_FLOAT:
        case VAR_FLOAT_ALT_FORMAT: {
            // A slot holds an integer: the value rounded, never its bits.
            const double value = std::round(*static_cast<const float*>(field));
            // Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. The clamp comes
            // before the cast because converting a double outside the range of int is undefined.
            requirements.SetValue(
                k, static_cast<int>(std::clamp<double>(value, std::numeric_limits<int>::min(),
                                                       std::numeric_limits<int>::max())));
            break;
        }
        default:
            break;
        }
    }
}

int32_t COrder::GetRelationTimeLimit() const
{
    // With customers in the lines, the first line's hours stand for the order, so reordering the
    // lines can change this limit.
    const CTimeTable& hours = UserParameters().CustomerInOrderLines && lines.GetSize() > 0
                                  ? lines[0]->customer.location.openingHours
                                  : customer.location.openingHours;
    return hours.GetLimitMinute(ModelContext().multiDayPlanning, 0);
}

void COrder::AddRelatedOrder(int index)
{
    const COrders& orders = ModelContext().orders;
    // The first call lists the order itself, so a chain includes its own head. This happens even
    // if the index passed turns out to be out of range.
    if (relatedOrders.GetSize() == 0) {
        relatedOrders.Add(static_cast<unsigned>(plan.index));
        plan.relatedOrderIndex = plan.index;
    }
    if (index < 0 || index >= orders.GetSize())
        return;
    for (const unsigned listed : relatedOrders)
        if (static_cast<int>(listed) == index)
            return;
    const COrder& added = *orders[index];
    const int32_t limit = added.GetRelationTimeLimit();
    for (int i = 0; i < relatedOrders.GetSize(); ++i) {
        const int listedIndex = static_cast<int>(relatedOrders[i]);
        if (listedIndex >= orders.GetSize())
            continue;
        const COrder& listed = *orders[listedIndex];
        // Keeps the list sorted by relation position, then by time limit. With equal positions and
        // limits of 600 and 900 listed, an order with 720 goes between them; one equal in both
        // goes after those already there.
        if (listed.plan.relationPosition > added.plan.relationPosition ||
            (listed.plan.relationPosition == added.plan.relationPosition &&
             listed.GetRelationTimeLimit() > limit)) {
            relatedOrders.InsertAt(i, static_cast<unsigned>(index));
            return;
        }
    }
    relatedOrders.Add(static_cast<unsigned>(index));
}

bool COrder::ReadRecord(CFieldRecord& record)
{
    if (!TrevantorVariables().ReadEntity(ENTITY_ORDER, *this, record, 0, nullptr))
        return false;
    const CUserParameters& parameters = UserParameters();
    if (customer.location.serviceMinutes == kUnsetTime)
        customer.location.serviceMinutes = parameters.UnloadTime;
    // With LoadingProblem 3 the time stays unset, because CalculateFields then takes it from the
    // program's warehouse. Edit gives the order its own copy, so it is called only when there is
    // something to write.
    if (parameters.LoadingProblem != 3 && wareHouse->location.serviceMinutes == kUnsetTime)
        wareHouse.Edit().location.serviceMinutes = parameters.LoadTime;
    if (lines.GetSize() > 0) {
        COrderLine& last = *lines[lines.GetSize() - 1];
        if (parameters.LoadingProblem == 3 && last.customer.location.serviceMinutes == kUnsetTime)
            last.customer.location.serviceMinutes = parameters.UnloadTime;
        if (!last.lastUnloadGroup.empty())
            ModelContext().lastUnloadGroups.FindOrAdd(last.lastUnloadGroup);
    }
    // Must follow the block above, which works on the last line: after the inversion another line
    // would be last.
    InvertLines();
    // The read wrote every text and list the catalogue knows, most of them empty.
    DropEmptyParts();
    return true;
}

// ---- Line order ---------------------------------------------------------------------------------

void COrder::RederiveAfterLineOrder()
{
    // The unset date keeps the service date, and the null fetch skips the calculated fields
    // whatever the import flag says. A new derivation is needed because, with customers in the
    // lines, the order's location comes from its first line.
    CalculateFields(trv::OleDate(), false, false, true, nullptr);
}

void COrder::SortLinesByTime()
{
    // Lines with hours are sorted by the start of their first window; those without follow in
    // their present order. Each line lands in exactly one of the two lists, so together they form
    // the permutation ReorderLines asks for.
    std::vector<std::pair<int64_t, int>> timed;
    std::vector<int> untimed;
    for (int i = 0; i < lines.GetSize(); ++i) {
        const CTimeTable& hours = lines[i]->customer.location.openingHours;
        if (hours.GetSize() > 0)
            timed.emplace_back(hours[0].start, i);
        else
            untimed.push_back(i);
    }
    std::vector<int> positions = SortedPositions(std::move(timed));
    positions.insert(positions.end(), untimed.begin(), untimed.end());
    ReorderLines(positions);
    RederiveAfterLineOrder();
}

bool COrder::ReorderLines(const std::vector<int>& positions)
{
    // positions[i] is the present place of the line that goes to place i: {2, 0, 1} turns A, B, C
    // into C, A, B. The whole list is checked before anything moves, so a rejected one leaves the
    // lines untouched.
    const int count = lines.GetSize();
    std::vector<bool> taken(static_cast<size_t>(count), false);
    if (static_cast<int>(positions.size()) != count)
        return false;
    for (const int position : positions) {
        if (position < 0 || position >= count || taken[static_cast<size_t>(position)])
            return false;
        taken[static_cast<size_t>(position)] = true;
    }
    // The pointers are gathered apart first; writing straight into the list would overwrite lines
    // still to be moved.
    std::vector<COrderLine*> reordered;
    reordered.reserve(static_cast<size_t>(count));
    for (const int position : positions)
        reordered.push_back(lines[position]);
    for (int i = 0; i < count; ++i)
        lines[i] = reordered[static_cast<size_t>(i)];
    return true;
}

void COrder::ApplyLineOrder(const std::vector<int>& positions)
{
    // A list that is not a permutation of the lines would lose or repeat lines.
    if (!ReorderLines(positions)) {
        TRV_TRACE(1, "COrder::ApplyLineOrder",
                  "order %s: the new line order is not a permutation of its %d lines",
                  Text(ORDER_CODE).c_str(), lines.GetSize());
        return;
    }
    // Set only once the order has been accepted. ReordenaLineasPedidoConGenetico skips orders that
    // carry this mark.
    plan.linesOrderedBySortingEngine = 1;
    RederiveAfterLineOrder();
}

void COrder::GetLineKeys(CSmartStringArray& keys) const
{
    if (!UserParameters().CustomerInOrderLines)
        return;
    for (const COrderLine* line : lines)
        keys.Add(LineKey(*line));
}

void COrder::ReorderLinesByKeys(const CSmartStringArray& keys)
{
    const int count = lines.GetSize();
    // Keys saved while customers were not in the lines form an empty list, which fails this test
    // for an order that has lines.
    if (keys.GetSize() != count)
        return;
    std::vector<std::string> lineKeys;
    lineKeys.reserve(static_cast<size_t>(count));
    for (const COrderLine* line : lines)
        lineKeys.push_back(trv::ToUpper(LineKey(*line)));
    std::vector<int> positions;
    std::vector<bool> taken(static_cast<size_t>(count), false);
    for (const std::string& key : keys) {
        const std::string upper = trv::ToUpper(key);
        int found = -1;
        // Each line is taken once, so that a repeated key cannot drop a line.
        for (int i = 0; i < count && found < 0; ++i)
            if (!taken[static_cast<size_t>(i)] && lineKeys[static_cast<size_t>(i)] == upper)
                found = i;
        // One key without a line abandons the whole reordering, since a partial order would not be
        // a permutation.
        if (found < 0)
            return;
        taken[static_cast<size_t>(found)] = true;
        positions.push_back(found);
    }
    ApplyLineOrder(positions);
}

void COrder::InvertLines()
{
    if (!UserParameters().CustomerInOrderLines || !plan.invertCustomers)
        return;
    std::vector<int> positions(static_cast<size_t>(lines.GetSize()));
    // Filling from the back gives {2, 1, 0} for three lines.
    std::iota(positions.rbegin(), positions.rend(), 0);
    ReorderLines(positions);
    // The request is used up here; left set, a second call would turn the lines back.
    plan.invertCustomers = 0;
}

int COrder::GetLineOrderingStart() const
{
    const CModelContext& context = ModelContext();
    switch (UserParameters().LoadingProblem) {
    case 2:
        return wareHouse->location.nodeIndex;
    case 3:
        return plan.warehouseIndex >= 0 && plan.warehouseIndex < context.wareHouses.GetSize()
                   ? context.wareHouses[plan.warehouseIndex]->location.nodeIndex
                   : -1;
    default:
        return context.fleet ? context.fleet->GetFirstBaseNode() : -1;
    }
}

void COrder::ReordenaLineasPedidoConGenetico()
{
    // A computed order is applied once, and one or no line needs none. Without an ordering engine
    // the lines stay as they are.
    const COrderLineOrdering* ordering = ModelContext().lineOrdering;
    if (lines.GetSize() <= 1 || plan.linesOrderedBySortingEngine || !ordering)
        return;
    std::vector<int> nodes;
    nodes.reserve(static_cast<size_t>(lines.GetSize()));
    // Nodes go in line order, so the positions returned refer to the present lines. ApplyLineOrder
    // rejects a result that is not a permutation.
    for (const COrderLine* line : lines)
        nodes.push_back(line->customer.location.nodeIndex);
    ApplyLineOrder(ordering->OrderLines(plan.index, GetLineOrderingStart(), nodes));
}

double COrder::MeasureLineChain(int loadingNode, std::span<const int> customerNodes)
{
    const CModelDistances* distances = ModelContext().distances;
    if (!distances)
        return 0;
    double total = 0;
    int from = loadingNode;
    for (const int to : customerNodes) {
        float km = 0;
        int minutes = 0;
        // Checked here rather than left to the matrices: a point without a node breaks the
        // chain whatever the distance source answers for -1.
        if (from >= 0 && to >= 0 && distances->GetKmAndMinutes(from, to, km, minutes))
            total += km;
        // Advances even after a leg that could not be measured, so a point without a node loses
        // the leg to it and the leg from it. For nodes 5, 8, -1, 9, 4 with 12 km from 5 to 8 and 7
        // km from 9 to 4, the total is 19.
        from = to;
    }
    return total;
}

double COrder::MeasureLineOrder(int loadingNode, std::span<const int> customerNodes)
{
    const double chain = MeasureLineChain(loadingNode, customerNodes);
    return loadingNode < 0 ? kNoLoadingNodeCost + chain : chain;
}

// ---- Merging --------------------------------------------------------------------------------

void COrder::MergeOrder(COrder& other)
{
    for (int i = 0; i < other.lines.GetSize(); ++i)
        lines.Add(other.lines[i]);
    // The lines now belong to this order: the other list lets them go without deleting them.
    for (int i = 0; i < other.lines.GetSize(); ++i)
        other.lines[i] = nullptr;
    other.lines.SetSize(0);
    lines.header.totalQuantity += other.lines.header.totalQuantity;

    // Only when this order has loading hours and the other has none: the outer ends of this
    // order's hours are limited to the range from -MinutesPerDay to ten days.
    if (wareHouse->location.openingHours.GetSize() > 0 &&
        other.wareHouse->location.openingHours.GetSize() == 0) {
        CTimeTable& loadingHours = wareHouse.Edit().location.openingHours;
        loadingHours[0].start = std::max(loadingHours[0].start, kEarliestLoadingStart);
        CTimeWindow& last = loadingHours[loadingHours.GetSize() - 1];
        last.end = std::min(last.end, kLatestLoadingEnd);
    }
    // The other order's customer hours replace this order's rather than being intersected with
    // them; without any, this order's remain.
    if (other.customer.location.openingHours.GetSize() > 0)
        customer.location.openingHours = other.customer.location.openingHours;
}

int COrder::AddOrMergeLine(const COrderLine& line)
{
    const CUserParameters& parameters = UserParameters();
    COrderLine copy = line;
    // Fixed before a merge can accumulate, so that the count describes the line as it first
    // arrived.
    if (copy.firstItemCount <= 0)
        copy.firstItemCount = copy.items;
    // The name stands in for a missing code, and must do so before FindLine searches by code.
    if (copy.productCode.empty())
        copy.productCode = copy.productName;
    int index = lines.FindLine(copy.productCode, copy.partition, copy.customer.location.code,
                               parameters.CustomerInOrderLines != 0);
    // An unknown line is inserted and a known one accumulates the new amounts. With
    // NuncaDuplicarLineas set, a known line stays as it is and the incoming amounts are not added.
    if (index < 0) {
        index = lines.InsertLine(std::make_unique<COrderLine>(copy));
    } else if (!parameters.NuncaDuplicarLineas) {
        lines[index]->Accumulate(copy);
    }
    if (index >= 0 && lines[index]->customer.location.serviceMinutes == kUnsetTime)
        lines[index]->customer.location.serviceMinutes = parameters.UnloadTime;
    return 1;
}

// ---- Checks between two orders ----------------------------------------------------------------

bool COrder::DaysIncompatible(const COrder& other, const CTimeTable& otherTable,
                              const CTimeTable& table) const
{
    // The check has a direction: this order's earliest last day against the other's latest first
    // day. Last days 3 and 2 give 2, first days 1 and 4 give 4, and 2 before 4 is incompatible.
    // Negative days are undefined and take no part.
    const bool inLines = UserParameters().CustomerInOrderLines != 0;
    auto defined = [](int32_t day) { return day >= 0; };
    int32_t last = -1;
    auto lower = [&](int32_t day) {
        if (defined(day))
            last = defined(last) ? std::min(last, day) : day;
    };
    lower(customer.location.openingHours.lastDay);
    lower(table.lastDay);
    if (inLines)
        for (const COrderLine* line : lines)
            lower(line->customer.location.openingHours.lastDay);
    int32_t first = -1;
    auto raise = [&](int32_t day) {
        if (defined(day))
            first = std::max(first, day);
    };
    raise(other.customer.location.openingHours.firstDay);
    raise(otherTable.firstDay);
    if (inLines)
        for (const COrderLine* line : other.lines)
            raise(line->customer.location.openingHours.firstDay);
    if (last >= 0 && last < first)
        return true;

    // Both pinned to one day, the same or an undefined one: the hours decide.
    auto pinnedDay = [&defined](const CTimeTable& a, const CTimeTable& b, int32_t& day) {
        if (a.firstDay != a.lastDay || b.firstDay != b.lastDay)
            return false;
        day = defined(a.firstDay) ? a.firstDay : b.firstDay;
        return !defined(a.firstDay) || !defined(b.firstDay) || a.firstDay == b.firstDay;
    };
    int32_t mine = -1;
    int32_t theirs = -1;
    if (!pinnedDay(table, customer.location.openingHours, mine) ||
        !pinnedDay(otherTable, other.customer.location.openingHours, theirs))
        return false;
    // Here this order's day can only be the later one, since the opposite case returned true
    // above. Hours of different days are not comparable, so no conflict is reported.
    if (defined(mine) && defined(theirs) && mine != theirs)
        return false;
    return WindowsIncompatible(other, otherTable, table);
}

bool COrder::WindowsIncompatible(const COrder& other, const CTimeTable& otherTable,
                                 const CTimeTable& table) const
{
    // Compares the latest start on the other side with the earliest end on this side. Starts of
    // 600 and 660 give 660, ends of 720 and 640 give 640, so the two are incompatible. Only the
    // first start and last end of a table count; gaps between its windows are ignored.
    const bool inLines = UserParameters().CustomerInOrderLines != 0;
    bool startSet = false;
    int32_t start = kEarliestLoadingStart;
    auto raise = [&](const CTimeTable& hours) {
        if (hours.GetSize() == 0)
            return;
        // The first real start replaces the initial value instead of being compared with it, so a
        // start below that value is kept.
        start = startSet ? std::max(start, hours[0].start) : hours[0].start;
        startSet = true;
    };
    raise(otherTable);
    raise(other.customer.location.openingHours);
    if (inLines)
        for (const COrderLine* line : other.lines)
            raise(line->customer.location.openingHours);
    bool endSet = false;
    int32_t end = kLatestLoadingEnd;
    auto lower = [&](const CTimeTable& hours) {
        if (hours.GetSize() == 0)
            return;
        end = endSet ? std::min(end, hours.GetLastEnd()) : hours.GetLastEnd();
        endSet = true;
    };
    lower(table);
    lower(customer.location.openingHours);
    if (inLines)
        for (const COrderLine* line : lines)
            lower(line->customer.location.openingHours);
    // A side without any hours cannot conflict, and an end equal to the start is still compatible.
    return startSet && endSet && end < start;
}
