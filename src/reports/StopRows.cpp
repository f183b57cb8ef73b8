// The rows of one stop: the scheduling result's row (catalogue first, then the report's own
// columns), the order file's row and the driver trip summary's load and unload rows.

#include "KLV/AppGlobals.h"
#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "KLV/Utils.h"
#include "document/PlanCatalogue.h"
#include "document/PlanSnapshot.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/Resources.h"
#include "model/StopPoint.h"
#include "model/Trailer.h"
#include "params/FetchFieldRecord.h"
#include "params/Parameters.h"
#include "params/TrevantorVariables.h"
#include "platform/Text.h"
#include "reports/Reports.h"

#include <pwd.h>
#include <string>
#include <unistd.h>

namespace {

// The login name of the process's user, at most 100 characters.
std::string ProcessUserName()
{
    // The effective user counts, not the real one. An account with no entry or no name gives an
    // empty string.
    const passwd* user = getpwuid(geteuid());
    std::string name = user && user->pw_name ? user->pw_name : "";
    return name.substr(0, 100);
}

trv::OleDate DatePlusMinutes(const trv::OleDate& date, int minutes)
{
    // The date counts in days, so minutes may run past midnight: 1500 is 1.04 days, which from
    // midnight lands at 01:00 on the next day.
    return date + minutes / 1440.0;
}

// A number of the "number" kind: the definition's decimals and decimal separator.
void SetNumber(CFetch& fetch, const char* name, double value)
{
    fetch.SetFieldFloat(name, 0, static_cast<float>(value));
}

// Goes out as text because SetNumber narrows to float, which would cost a coordinate most of its
// decimals.
void SetDouble20(CFetch& fetch, const char* name, double value)
{
    fetch.SetFieldString(name, trv::FormatC("%.20f", value));
}

// A time of day and the date it falls on, both empty when unset.
void SetTimeAndDate(CFetch& fetch, const char* timeName, const char* dateName,
                    const trv::OleDate& date, int minutes)
{
    fetch.SetFieldTimeOfDay(timeName, minutes);
    // An unset time leaves the date column untouched, so it is empty only if the caller cleared
    // the record before filling it.
    if (minutes != kUnsetTime)
        fetch.SetFieldDate(dateName, DatePlusMinutes(date, minutes));
}

bool SameDeliveryPoint(const TSnapshotStop* previous, const TSnapshotStop& stop)
{
    // A stop without a place matches nothing, so two stops that both lack one are not merged into
    // a visit.
    if (previous == nullptr || previous->place == nullptr || stop.place == nullptr)
        return false;
    // The pointer test settles the common case; the second test catches two separate location
    // objects that describe one address and point.
    return previous->place == stop.place || previous->place->IsSameAddressAndPoint(*stop.place);
}

// Two consecutive order stops at one delivery point are one visit: any two orders there, or in
// line mode (where each line names its own customer) two stops of the same order.
bool IsSameVisit(const TSnapshotStop* previous, const TSnapshotStop& stop)
{
    if (!SameDeliveryPoint(previous, stop))
        return false;
    return UserParameters().CustomerInOrderLines == 0 || previous->order == stop.order;
}

// The pair reported for a stop: the row's, or the pair of the lorry the stop was served with
// when that pair has the row's driver.
const CLorryDriver* ReportedPair(int row, const TSnapshotStop& stop)
{
    // A negative row has no pair; the check must come before the row is used as an index.
    if (row < 0)
        return nullptr;
    const CLorriesDrivers& pairs = Resources().pairs;
    const CLorryDriver* own = pairs[row];
    // Only a stop that names a lorry different from the row's needs the search below.
    if (stop.lorry == nullptr || stop.lorry == own->lorry)
        return own;
    int found = -1;
    // An empty plate takes the place of a missing trailer or truck. The driver code comes from the
    // row, so the search looks for the same driver with the stop's lorry.
    pairs.FindLorryDriver(stop.lorry->trailer ? stop.lorry->trailer->plate : "",
                          stop.lorry->truck ? stop.lorry->truck->plate : "", own->GetDriverCode(),
                          found);
    if (found < 0 || found >= pairs.GetSize())
        return own;
    const CLorryDriver* other = pairs[found];
    // The search went by driver code; here the pair must also hold a lorry and the very same
    // driver object. Otherwise the row's own pair is reported, as it is when nothing is found.
    return other->lorry && other->driver && other->driver == own->driver ? other : own;
}

// The order and its customer into the stop's row. A stop is one row: the order's line records
// would repeat it once per line (and the printed count would no longer be the file's). In line
// mode the customer written is the stop's delivery point.
void ExportOrderOfStop(CFieldRecord& record, const COrder& order, const TSnapshotStop& stop)
{
    TEntityRef deliveryPoint;
    if (stop.place)
        deliveryPoint = TEntityRef(*stop.place);
    // A reference into the shared user parameters, not a copy: the value changed below is what
    // code reading the parameter during the export sees.
    int& inLines = UserParameters().CustomerInOrderLines;
    const int kept = inLines;
    // Mode 1 is turned into 2 for the length of the export; 0 and other values pass through
    // unchanged. The kept value goes back straight afterwards, so the next stop is handled under
    // the user's own setting.
    if (inLines == 1)
        inLines = 2;
    order.ExportCopyToFetch(record, false, deliveryPoint);
    inLines = kept;
}

bool IsDeliveryWithLoad(const COrder& order, const TStopRowInputs& inputs)
{
    return order.IsDelivery() && inputs.loadStop != nullptr;
}

// The trip's stop where the order is loaded (delivery) or unloaded (other kinds).
const TSnapshotStop* WarehouseStopOf(const COrder& order, const TStopRowInputs& inputs)
{
    return order.IsDelivery() ? inputs.loadStop : inputs.unloadStop;
}

void SetFareColumns(CFetch& fetch, const COrder& order, const TStopRowInputs& inputs)
{
    // Three cases: a delivery with a load stop takes its figures from there, a delivery without
    // one writes nothing, and other orders use the unload stop if the trip has it. A delivery
    // never borrows the unload stop's figures.
    const bool delivery = IsDeliveryWithLoad(order, inputs);
    const TSnapshotStop* stop =
        delivery ? inputs.loadStop : (order.IsDelivery() ? nullptr : inputs.unloadStop);
    if (stop == nullptr)
        return;
    SetNumber(fetch, "TRIP_PURE_FARE_COST", stop->pureFareCost);
    if (delivery)
        SetNumber(fetch, "TRIP_PORCENTAJE_EFICIENCIA", stop->efficiencyPercent);
    // The test also guards the division. A fare cost of 120 over a quantity of 8 writes 15; with a
    // quantity of 0 both columns are left alone.
    if (stop->quantity > 0) {
        SetNumber(fetch, "TRIP_QUANTITY1", stop->quantity);
        SetNumber(fetch, "TRIP_FARE_COST_OVER_Q1", stop->fareCost / stop->quantity);
    }
    if (stop->volume > 0) {
        SetNumber(fetch, "TRIP_VOLUME", stop->volume);
        SetNumber(fetch, "TRIP_FARE_COST_OVER_VOLUME", stop->fareCost / stop->volume);
    }
    // The two kinds differ here: a delivery writes any surface other than zero, the others only a
    // positive one.
    if (delivery ? stop->surface != 0 : stop->surface > 0)
        SetNumber(fetch, "TRIP_SURFACE", stop->surface);
}

void SetDestinationColumns(CFetch& fetch, const COrder& order, int stopType)
{
    const bool platform =
        stopType == STOP_PLATFORM_COLLECTION || stopType == STOP_PLATFORM_DELIVERY;
    // At a platform the goods stop at the order's warehouse, so its location replaces the
    // customer's. The order must have a warehouse when the stop is of a platform type.
    const TLocationData& place = platform ? order.wareHouse->location : order.customer.location;
    fetch.SetFieldString("REAL_DESTINATION_NAME", place.name);
    fetch.SetFieldString("REAL_DESTINATION_CODE", place.code);
    fetch.SetFieldString("REAL_DESTINATION_CITY", place.city);
    fetch.SetFieldString("REAL_DESTINATION_PC", place.postcode);
    fetch.SetFieldString("REAL_DESTINATION_TYPE", platform ? "PLATAFORMA" : Translate("Customer"));
}

// The description of the day-off entry a pause stop refers to, else the type's name.
std::string PauseDescription(const TSnapshotStop& stop, const CLorryDriver* pair,
                             const COrder* order)
{
    // Stays null for other pause types, and when the pair, its driver or the order needed for the
    // lookup is absent; the type's name is then used.
    const CDateTable* table = nullptr;
    if (stop.kind == STOP_DAY_OFF && pair && pair->driver)
        table = &pair->driver->daysOff;
    else if (stop.kind == STOP_DAY_OFF_CUSTOMER && order)
        table = &order->customer.daysOff;
    // The stop stores only an index into the table, so one that is negative or past the end falls
    // back to the type's name instead of reading outside it.
    if (table && stop.offDayWindow >= 0 && stop.offDayWindow < table->GetSize())
        return (*table)[stop.offDayWindow]->description;
    return GetStopTypeName(stop.kind);
}

// "%d/%m/%Y " and the time of day of the arrival, nothing after the blank when unset.
std::string DateTimeText(const trv::OleDate& date, int arrival)
{
    std::string text = date.Format("%d/%m/%Y ");
    if (arrival == kUnsetTime)
        return text;
    // Folds the arrival into one day, also for negative values, where a single remainder would
    // stay negative: -30 gives 1410, printed as 23:30, and 1500 gives 60, printed as 01:00.
    const int minute = ((arrival % 1440) + 1440) % 1440;
    return text + trv::FormatC("%02d:%02d", minute / 60, minute % 60);
}

void SetWarehouseColumns(CFetch& fetch, CFieldRecord& record, const COrder& order,
                         const TStopRowInputs& inputs, const trv::OleDate& date)
{
    const TSnapshotStop* warehouse = WarehouseStopOf(order, inputs);
    // Without a matching load or unload stop in the trip, none of the warehouse columns is
    // written.
    if (warehouse == nullptr)
        return;
    // Code and name come from the place the trip really stops at, while the entity written next is
    // the order's own warehouse; the two need not be the same object.
    if (warehouse->place) {
        fetch.SetFieldString("WAREHOUSE_CODE", warehouse->place->code);
        fetch.SetFieldString("WAREHOUSE_NAME", warehouse->place->name);
    }
    TrevantorVariables().WriteEntity(ENTITY_WAREHOUSE, *order.wareHouse, record, 0);
    SetTimeAndDate(fetch, "ARRIVAL_TIME_TO_WAREHOUSE", "ARRIVAL_DATE_TO_WAREHOUSE", date,
                   warehouse->startMinute);
    SetTimeAndDate(fetch, "LEAVING_TIME_AFTER_WAREHOUSE", "LEAVING_DATE_AFTER_WAREHOUSE", date,
                   warehouse->endMinute);
    SetNumber(fetch, "KM_TO_WAREHOUSE", warehouse->km);
}

// The day a route station belongs to: the stop's leaving, else the leaving of the warehouse
// the order is loaded or unloaded at, else the zero date.
trv::OleDate StationDate(const trv::OleDate& date, const TSnapshotStop& stop, const COrder& order,
                         const TStopRowInputs& inputs)
{
    // Both times must be set before the stop's leaving is used. A leaving at minute 1450 puts the
    // station on the day after the scheduling date.
    if (stop.startMinute != kUnsetTime && stop.endMinute != kUnsetTime)
        return DatePlusMinutes(date, stop.endMinute);
    const TSnapshotStop* warehouse = WarehouseStopOf(order, inputs);
    if (warehouse && warehouse->endMinute != kUnsetTime)
        return DatePlusMinutes(date, warehouse->endMinute);
    return trv::OleDate(0.0);
}

// The trip's start and end, its service figures, the working day and the row's last trip.
void SetTripColumns(CFetch& fetch, const TStopRowInputs& inputs, const trv::OleDate& date)
{
    if (const TSnapshotStop* start = inputs.startStop) {
        // A trip that begins with a night's rest starts when the rest ends, so its end minute is
        // taken; with other kinds the start minute is.
        const bool slept = start->kind == STOP_SLEEPING || start->kind == STOP_SLEEP_OUT_HOME;
        SetTimeAndDate(fetch, "START_TRIP_TIME", "START_TRIP_DATE", date,
                       slept ? start->endMinute : start->startMinute);
        // Zero when the trip has no load stop or begins at it, since there is then no stretch
        // before loading to report.
        SetNumber(fetch, "START_TRIP_KM",
                  inputs.loadStop && inputs.loadStop != start ? inputs.loadStop->km : 0.0);
    }
    // The kilometre and service figures below belong to a finished trip and are written only when
    // it has an end stop.
    if (const TSnapshotStop* end = inputs.endStop) {
        SetTimeAndDate(fetch, "END_TRIP_TIME", "END_TRIP_DATE", date, end->startMinute);
        SetNumber(fetch, "END_TRIP_KM", end->km);
        const TSnapshotStop* last = inputs.lastOrderStop;
        const TSnapshotStop& stop = *inputs.stop;
        // Compared by place code, not by stop, so each stop at the place of the last order stop is
        // marked, not just the final one. A missing place on either side gives false.
        fetch.SetFieldBool("LAST_CUSTOMER_OF_TRIP", last && last->place && stop.place &&
                                                        last->place->code == stop.place->code);
        if (last) {
            // The index comes from the snapshot while the orders come from the model, so it is
            // checked at both ends before use.
            const COrder* lastOrder =
                ModelContext().orders.GetSize() > last->order && last->order >= 0
                    ? ModelContext().orders[last->order]
                    : nullptr;
            if (lastOrder)
                fetch.SetFieldString("GRUPO_ZONA_VIAJE", lastOrder->Text(GRUPO_ZONA));
        }
        SetNumber(fetch, "KM_TRIP", inputs.tripKm);
        SetNumber(fetch, "KM_SERVICE", inputs.serviceKm);
        SetNumber(fetch, "KM_PARTIAL_SERVICE", inputs.partialServiceKm);
        fetch.SetFieldTimeOfDay("TOTAL_TIME_SERVICE", inputs.serviceMinutes);
        fetch.SetFieldTimeOfDay("START_TIME_SERVICE", inputs.serviceStart);
        fetch.SetFieldTimeOfDay("END_TIME_SERVICE", inputs.serviceEnd);
        fetch.SetFieldDate("START_DATE_SERVICE", DatePlusMinutes(date, inputs.serviceStart));
        fetch.SetFieldDate("END_DATE_SERVICE", DatePlusMinutes(date, inputs.serviceEnd));
    }
    // Here -1 stands for a working day without a start, and neither column is touched; the end is
    // tested the same way on its own.
    if (inputs.dayStart != -1)
        SetTimeAndDate(fetch, "START_TIME", "START_DATE", date, inputs.dayStart);
    if (inputs.dayEnd != -1)
        SetTimeAndDate(fetch, "END_TIME", "END_DATE", date, inputs.dayEnd);
    fetch.SetFieldBool("LAST_TRIP", inputs.lastTrip);
    SetNumber(fetch, "KM_TO_RETURN_DEPOT", inputs.lorryKm);
}

} // namespace

// Decides whether a stop's scheduling row may go out: the order's customer needs a code and, in
// line mode, so does the customer of each line. One line without a code holds back the whole
// order; in line mode an order with no lines passes.
bool OrderIsWritten(const COrder& order)
{
    if (order.customer.location.code.empty())
        return false;
    if (UserParameters().CustomerInOrderLines == 0)
        return true;
    for (int line = 0; line < order.lines.GetSize(); ++line)
        if (order.lines[line]->customer.location.code.empty())
            return false;
    return true;
}

// Turns a trip number into one counted over the vehicle's day by adding the base kept for the
// pair's row: trip 2 with a base of 3 gives 5. The plain trip number is returned when there is no
// order, no pair, no warehouse stop or no leaving time from it.
int CReports::VehicleDayNumber(const TStopRowInputs& inputs, const CLorryDriver* pair,
                               const COrder* order) const
{
    const TSnapshotStop* warehouse = order ? WarehouseStopOf(*order, inputs) : nullptr;
    // The cast makes a negative row a huge number, so this one comparison rejects rows below zero
    // as well as rows past the end.
    if (pair == nullptr || warehouse == nullptr || warehouse->endMinute == kUnsetTime ||
        static_cast<std::size_t>(pair->row) >= m_vehicleDayBase.size())
        return inputs.tripNumber;
    return inputs.tripNumber +
           static_cast<int>(m_vehicleDayBase[static_cast<std::size_t>(pair->row)]);
}

void CReports::WriteOutputFileRow(TReportOutput& slot, const TStopRowInputs& inputs,
                                  const CLorryDriver* pair, const COrder& order)
{
    // The order file has its own switch in the parameters, apart from whether the output could be
    // opened; both are needed for a row.
    if (UserParameters().OutputFileToImport == 0 || !slot.opened)
        return;
    CFetch& fetch = slot.fetch;
    // One record serves row after row, so without clearing it a row with no pair would keep the
    // resource and driver of the row before.
    fetch.ClearRecord();
    SetCommonColumns(fetch, m_schedulingDate, m_creationId);
    fetch.SetFieldInt("FICTITIOUS", pair && pair->fictitious ? 1 : 0);
    if (pair) {
        fetch.SetFieldString("RESOURCE_CODE", pair->GetTruckCode());
        fetch.SetFieldString("DRIVER_CODE", pair->GetDriverCode());
    }
    fetch.SetFieldDate("SERVICE_DATE", m_schedulingDate);
    fetch.SetFieldInt("ABSOLUTE_TRIP", inputs.absoluteTrip);
    fetch.SetFieldInt("TRIP", inputs.tripNumber);
    fetch.SetFieldString("ORDER_CODE", order.Text(ORDER_CODE));
    fetch.SetFieldTime("SERVICE_TIME", order.customer.location.openingHours.GetLastEnd());
    fetch.SetFieldTime("ARRIVAL_TIME", inputs.stop->startMinute);
    fetch.SetFieldString("CUSTOMER_CODE", order.customer.location.code);
    SetDouble20(fetch, "LONGITUDE_ORIGIN", order.wareHouse->location.coordinates.longitude);
    SetDouble20(fetch, "LATITUDE_ORIGIN", order.wareHouse->location.coordinates.latitude);
    SetDouble20(fetch, "LONGITUDE_DESTINATION", order.customer.location.coordinates.longitude);
    SetDouble20(fetch, "LATITUDE_DESTINATION", order.customer.location.coordinates.latitude);
    fetch.SetFieldTime("OUT_TIME", inputs.stop->endMinute);
    // A refused row does not stop the export: the member flag remembers it and the following stops
    // are still written.
    if (!fetch.WriteRecord())
        m_rowRefused = true;
}

// Writes a row for a load or an unload stop and ignores other kinds, so callers may pass any stop.
void CReports::WriteTripSummaryRow(TReportOutput& slot, const TStopRowInputs& inputs)
{
    const TSnapshotStop& stop = *inputs.stop;
    if (!slot.opened || (stop.kind != STOP_LOAD && stop.kind != STOP_UNLOAD))
        return;
    CFetch& fetch = slot.fetch;
    fetch.ClearRecord();
    SetCommonColumns(fetch, m_schedulingDate, m_creationId);
    // A row below zero has no pair to index; the summary row still goes out, with the driver's
    // name left empty.
    if (inputs.row >= 0)
        fetch.SetFieldString("DRIVER_NAME", Resources().pairs[inputs.row]->GetDriverName());
    fetch.SetFieldInt("ABSOLUTE_TRIP_NUMBER", inputs.absoluteTrip);
    fetch.SetFieldInt("TRIP_NUMBER", inputs.tripNumber);
    // Each row fills only one of the two column sets, arrival, leaving and kilometres; the other
    // set stays as the clearing left it.
    const bool load = stop.kind == STOP_LOAD;
    fetch.SetFieldTimeOfDay(load ? "ARRIVAL_TIME_TO_LOAD" : "ARRIVAL_TIME_TO_UNLOAD",
                            stop.startMinute);
    fetch.SetFieldTimeOfDay(load ? "LEAVING_TIME_AFTER_LOAD" : "LEAVING_TIME_AFTER_UNLOAD",
                            stop.endMinute);
    SetNumber(fetch, load ? "KM_TO_LOAD" : "KM_TO_UNLOAD", stop.km);
    if (!fetch.WriteRecord())
        m_rowRefused = true;
}

// Sends one stop to the outputs that want it and moves the trip's running counters on. The inputs
// carry state from stop to stop, so the stops must come in trip order with the same object.
void CReports::WriteStopRows(TReportOutput& scheduling, TReportOutput& outputFile,
                             TReportOutput& tripSummary, const TPlanSnapshot& plan,
                             TStopRowInputs& inputs)
{
    const TSnapshotStop& stop = *inputs.stop;
    if (stop.copied)
        return;
    // Unless the reports include stops, a stop without an order and any load or unload stop can
    // reach only the trip summary. Returning here also leaves the subtrip counters and
    // tripHasOrder untouched.
    if (!m_reportsWithStops && (stop.order < 0 || IsLoadOrUnloadStopType(stop.kind))) {
        WriteTripSummaryRow(tripSummary, inputs);
        return;
    }
    const COrder* order = CPlanCatalogue(plan).StopOrder(stop);
    // An index that leads to no order is only traced; from here on the stop is handled as one
    // without an order.
    if (stop.order >= 0) {
        if (order == nullptr)
            TRV_TRACE(1, "CReports::WriteStopRows", "Parada con pedido %d inexistente", stop.order);
    }
    // The trip counts towards the row's trip numbers whatever the outputs open.
    inputs.tripHasOrder = inputs.tripHasOrder || order != nullptr;
    const CLorryDriver* pair = ReportedPair(inputs.row, stop);
    if (scheduling.opened && (order || IsPauseStopType(stop.kind))) {
        WriteSchedulingRow(scheduling.fetch, plan, inputs, pair, order);
        // Counted after the call, so the row carries the current number and the next stop starts
        // one higher. The counters move even when WriteSchedulingRow holds the row back.
        ++inputs.subtrip;
        ++inputs.absoluteSubtrip;
    }
    // Depends neither on the scheduling output being open nor on OrderIsWritten; the order alone
    // is enough here.
    if (order)
        WriteOutputFileRow(outputFile, inputs, pair, *order);
}

void CReports::WriteSchedulingRow(CFetch& fetch, const TPlanSnapshot& plan, TStopRowInputs& inputs,
                                  const CLorryDriver* pair, const COrder* order)
{
    const TSnapshotStop& stop = *inputs.stop;
    const CPlanCatalogue catalogue(plan);
    // Two stops of one visit share their subtrip and the first one's kilometres.
    const bool sameVisit = order && IsSameVisit(inputs.previousOrderStop, stop);
    // A repeated stop takes the kilometres kept from the visit's first stop, so both rows show the
    // same distance whatever the second stop holds.
    const float km = sameVisit ? inputs.visitKm : stop.km;
    if (order) {
        // Undoes the increment made after the previous row. If the first stop had subtrip 2, the
        // counter now stands at 3, goes back to 2 for this row and is raised to 3 again
        // afterwards. The absolute subtrip is not taken back and keeps counting.
        if (sameVisit)
            --inputs.subtrip;
        // Updated only after the comparison above. A stop without an order leaves it alone, so a
        // pause between two stops at one place does not split the visit. The pointer is kept for
        // later calls, so the plan's stops must stay alive and in place meanwhile.
        inputs.previousOrderStop = &stop;
        // Carrying the value on, not stop.km, lets a third or fourth stop of the visit still show
        // the first one's kilometres.
        inputs.visitKm = km;
    }
    // Looked up once and kept in the member for later rows; an empty result is tried again on the
    // next row.
    if (m_fetchUser.empty())
        m_fetchUser = ProcessUserName();
    const std::string company = trv::GetCompanyName();
    CFetchFieldRecord record(fetch);
    CTrevantorVariables& variables = TrevantorVariables();
    // Must come before the first column is set: many columns below are written only under a
    // condition and would otherwise show the previous stop's values.
    fetch.ClearRecord();
    fetch.SetFieldDate("DATE", m_schedulingDate);
    fetch.SetFieldString("EMPRESA", company);
    fetch.SetFieldInt("CREATION_ID", m_creationId);
    fetch.SetFieldBool("SEGUNDA_OPTIMIZACION", UserParameters().SegundaOptimizacion != 0);
    fetch.SetFieldString("FETCH_USER", m_fetchUser);
    // The lorry that served the stop comes before the pair's own. It can differ from the pair's
    // when ReportedPair found no better match, and then trailer and truck come from the stop while
    // driver and resource come from the pair.
    const CLorry* lorry = stop.lorry ? stop.lorry : (pair ? pair->lorry : nullptr);
    if (pair) {
        variables.WriteEntity(ENTITY_RESOURCE, *pair, record, 0);
        if (lorry && lorry->trailer)
            variables.WriteEntity(ENTITY_TRAILER, *lorry->trailer, record, 0);
        if (lorry && lorry->truck) {
            variables.WriteEntity(ENTITY_TRUCK, *lorry->truck, record, 0);
            SetNumber(fetch, "BASE_REAL_LONGITUDE", lorry->truck->base.coordinates.longitude);
            SetNumber(fetch, "BASE_REAL_LATITUDE", lorry->truck->base.coordinates.latitude);
        }
        if (pair->driver)
            variables.WriteEntity(ENTITY_DRIVER, *pair->driver, record, 0);
    }
    // Gets km and not stop.km, so the catalogue's columns agree with KM_TO_CUSTOMER when a visit
    // spans several stops.
    catalogue.WriteStopColumns(stop, km, record);
    if (pair) {
        fetch.SetFieldString("DRIVER_ID", pair->GetDriverCode());
        // The publishing completed the row's summary once; each stop only writes it.
        catalogue.WriteLorryTotalsColumns(pair->row, record);
        catalogue.WriteTripTotalsColumns(pair->row, record);
        // The longitude alone tells whether the position is known; when it is not, both columns
        // stay empty and the marker value does not reach the report.
        if (pair->realPosition.longitude != kNotLocatedCoordinate) {
            SetDouble20(fetch, "POSICION_REAL_LONGITUDE", pair->realPosition.longitude);
            SetDouble20(fetch, "POSICION_REAL_LATITUDE", pair->realPosition.latitude);
        }
    }
    if (order) {
        ExportOrderOfStop(record, *order, stop);
        fetch.SetFieldString("WAREHOUSE_DESCRIPTION",
                             JoinNameAndDetail(order->wareHouse->location.code,
                                               order->wareHouse->location.name,
                                               fetch.GetMaxChars("LOAD_POINT", 1)));
    }
    fetch.SetFieldInt("LINE_CREATION_ID", m_creationId);
    fetch.SetFieldString("DATE_TIME", DateTimeText(m_schedulingDate, stop.startMinute));
    // Set a second time after the entity and order exports, so the company name is the value that
    // stands if one of them wrote to this column.
    fetch.SetFieldString("EMPRESA", company);
    fetch.SetFieldInt("ABSOLUTE_TRIP_NUMBER", inputs.absoluteTrip);
    fetch.SetFieldInt("POS_MINUTES", inputs.positioningMinutes);
    SetNumber(fetch, "POS_KM", inputs.positioningKm);
    fetch.SetFieldInt("TRIP_NUMBER", inputs.tripNumber);
    fetch.SetFieldInt("ABSOLUTE_SUBTRIP_NUMBER", inputs.absoluteSubtrip);
    fetch.SetFieldInt("SUBTRIP_NUMBER", inputs.subtrip);
    if (order)
        SetWarehouseColumns(fetch, record, *order, inputs, m_schedulingDate);
    fetch.SetFieldInt("TRIP_VEHICLE_DAY_NUMBER", VehicleDayNumber(inputs, pair, order));
    fetch.SetFieldInt(
        "TRIP_TRAILER",
        inputs.trip >= 0
            ? TripTrailerNumber(plan.pairs[static_cast<std::size_t>(inputs.row)].firstTrip +
                                inputs.trip)
            : 0);
    SetNumber(fetch, "TRIP_FARE_COST", inputs.tripFareCost);
    if (order)
        SetFareColumns(fetch, *order, inputs);
    // Both times must be set; a stop with only one of them leaves all four columns empty.
    if (stop.startMinute != kUnsetTime && stop.endMinute != kUnsetTime) {
        SetTimeAndDate(fetch, "ARRIVAL_TIME_TO_CUSTOMER", "ARRIVAL_DATE_TO_CUSTOMER",
                       m_schedulingDate, stop.startMinute);
        SetTimeAndDate(fetch, "LEAVING_TIME_FROM_CUSTOMER", "LEAVING_DATE_FROM_CUSTOMER",
                       m_schedulingDate, stop.endMinute);
    }
    SetNumber(fetch, "KM_TO_CUSTOMER", km);
    fetch.SetFieldBool("VIAJE_BUENO_PRIMERO", inputs.goodFirstTrip);
    fetch.SetFieldBool("COMPLETO_SEGURO", inputs.completeAndSafe);
    // The route station is handed over while the row is still being filled, so it does not wait on
    // whether the row itself is written. The flag tells the route writer that this stop repeats
    // the previous visit.
    if (pair && order)
        WriteRouteFile(pair->GetDriverCode(), StationDate(m_schedulingDate, stop, *order, inputs),
                       order->customer, sameVisit);
    // The text is looked at only when the stop has flags set, and an empty message leaves the
    // column unwritten.
    if (stop.validFlags != 0 && !plan.Message(stop).empty())
        fetch.SetFieldString("STOP_POINT_WARNING_TEXT", plan.Message(stop));
    SetTripColumns(fetch, inputs, m_schedulingDate);
    fetch.SetFieldInt("STOP_POINT_TYPE", stop.kind);
    if (order)
        SetDestinationColumns(fetch, *order, stop.kind);
    // Must follow the order's export: a pause that has an order would otherwise show that order's
    // code and customer. The code is built from the type's name and the counters, so trip 2 and
    // subtrip 3 end in "02-03".
    if (IsPauseStopType(stop.kind)) {
        fetch.SetFieldString("ORDER_CODE",
                             trv::FormatC("%s %02d-%02d", GetStopTypeName(stop.kind).c_str(),
                                          inputs.tripNumber, inputs.subtrip));
        fetch.SetFieldString("CUSTOMER_CODE", "");
        fetch.SetFieldString("CUSTOMER_NAME", "");
        fetch.SetFieldString("STOP_POINT_DESCRIPTION", PauseDescription(stop, pair, order));
    }
    fetch.SetFieldBool("MAS_DE_UNA_ZONA", inputs.moreThanOneZone);
    fetch.SetFieldDateTime("CURRENT_DATETIME", m_creationTime);
    // The conditions are tested from left to right, so the write is tried only for an order that
    // passes OrderIsWritten, and only a failed try marks a refusal. A row held back by the first
    // two tests is not counted as refused.
    if (order && OrderIsWritten(*order) && !fetch.WriteRecord())
        m_rowRefused = true;
}
