#include "views/InfoPlanRead.h"

#include "KLV/Translate.h"
#include "document/PlanSnapshot.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/Rejections.h"
#include "model/Resources.h"
#include "model/StopPoint.h"
#include "model/Trailer.h"
#include "model/TruckTrips.h"
#include "params/ParameterFiles.h"
#include "params/Parameters.h"
#include "params/StateColors.h"
#include "params/TrevantorVariables.h"
#include "platform/Profile.h"

#include <algorithm>
#include <cstdlib>

namespace info_plan {
namespace {

// Catalogue kinds whose caption is a definition's own name, shown as it is.
bool IsUntranslatedKind(int kind)
{
    return kind == 10 || kind == 11 || kind == 20 || kind == 25;
}

bool IsOrderColumnKind(int entityKind)
{
    return entityKind == ENTITY_ORDER || entityKind == ENTITY_ORDER_LINE ||
           entityKind == ENTITY_CUSTOMER;
}

// Empty entities of every kind a column may show, to ask the catalogue whether it is numeric.
struct TPrototypes
{
    CTruck truck;
    CTrailer trailer;
    CDriver driver;
    CLorry lorry{&truck, &trailer};
    CLorryDriver pair{&lorry, &driver};
    CTruckTrips trips;
    COrder order;
    CStopPoint stop;
    TLocationData location;
};

// The set's column of the dialog's shown column `shown`; -1 past the last.
std::vector<int> ShownSetColumns(int dialog)
{
    std::vector<int> columns;
    const CTrevantorVariables& catalogue = TrevantorVariables();
    const TTrevantorVariablesShowed* set = catalogue.GetDialogColumns(dialog);
    if (set == nullptr)
        return columns;
    for (int column = 0; column < set->GetColumnCount(); ++column)
        if (catalogue.GetShownColumnVariable(dialog, column) != nullptr)
            columns.push_back(column);
    return columns;
}

std::string TextOf(int dialog, int column, const TEntityRef& entity, int& numeric,
                   const TEntityRef& first = {}, const TEntityRef& second = {},
                   const TEntityRef& third = {})
{
    return TrevantorVariables().GetColumnText(dialog, column, entity, numeric, -1, first, second,
                                              third);
}

// The set's column holding the grouping key (shown or kept for grouping only); -1 for none.
int GroupingSetColumn()
{
    const CTrevantorVariables& catalogue = TrevantorVariables();
    const std::string& key = catalogue.m_strGroupByKey;
    const TTrevantorVariablesShowed* set = catalogue.GetDialogColumns(kTrucksDialog);
    if (key.empty() || set == nullptr)
        return -1;
    for (int column = 0; column < set->GetColumnCount(); ++column)
        if (const TVarKeyStruct* v = set->GetVariable(column); v && v->GetKeyName() == key)
            return column;
    return -1;
}

// Clears a pair or stop of the last refill but for the storage of its texts, written over next.
void ResetKeepingStorage(info_rows::TInfoPair& shown)
{
    std::vector<std::string> texts = std::move(shown.texts);
    shown = info_rows::TInfoPair();
    shown.texts = std::move(texts);
}

void ResetKeepingStorage(info_rows::TInfoStop& shown)
{
    std::vector<std::string> texts = std::move(shown.texts);
    shown = info_rows::TInfoStop();
    shown.texts = std::move(texts);
}

bool HoldsUnprefixedOrder(const CTruckTrips& plan, const TOrderScope& scope)
{
    for (int t = 0; t < plan.GetTripCount(); ++t)
        for (const CStopPoint& stop : plan.GetTrip(t)->stops)
            if (IsOrderStopType(stop.type) && stop.HasOrder())
                if (const COrder* order = scope.Resolve(stop.order);
                    order && order->Text(PREFIXED_RESOURCE).empty())
                    return true;
    return false;
}

} // namespace

std::vector<TInfoColumn> ReadColumns(int dialog)
{
    std::vector<TInfoColumn> columns;
    const CTrevantorVariables& catalogue = TrevantorVariables();
    const TTrevantorVariablesShowed* set = catalogue.GetDialogColumns(dialog);
    if (set == nullptr)
        return columns;
    TPrototypes empty;
    for (int column : ShownSetColumns(dialog)) {
        const TVarKeyStruct& v = *set->GetVariable(column);
        TInfoColumn info;
        info.setColumn = column;
        info.key = v.GetKeyName();
        info.caption = IsUntranslatedKind(v.kind) ? v.captionKey : Translate(v.captionKey);
        int numeric = 0;
        if (dialog == kTrucksDialog)
            TextOf(dialog, column, empty.pair, numeric, empty.trips);
        else
            TextOf(dialog, column, empty.stop, numeric, empty.location, empty.order, empty.pair);
        info.numeric = numeric != 0;
        info.orderStopOnly =
            dialog == kOrdersDialog && IsOrderColumnKind(set->GetColumnEntityKind(column));
        columns.push_back(std::move(info));
    }
    return columns;
}

std::vector<int> StoredWidths(int dialog, int columnCount)
{
    CSmartStringArray texts;
    TrevantorVariables().GetShownColumnWidths(dialog, texts);
    std::vector<int> widths;
    if (texts.GetSize() != columnCount)
        return widths;
    for (int column = 0; column < columnCount; ++column) {
        const std::string& text = texts[column];
        widths.push_back(text.empty() ? -1 : std::atoi(text.c_str()));
    }
    return widths;
}

info_rows::TTrucksInput TrucksSettings(const std::vector<TInfoColumn>& columns)
{
    info_rows::TTrucksInput input;
    TrucksSettings(columns, input);
    return input;
}

void TrucksSettings(const std::vector<TInfoColumn>& columns, info_rows::TTrucksInput& input)
{
    std::vector<info_rows::TInfoPair> kept = std::move(input.pairs);
    input = info_rows::TTrucksInput();
    input.pairs = std::move(kept);
    input.columnCount = static_cast<int>(columns.size());
    const CUserParameters& parameters = UserParameters();
    input.options.hideDeactivated = parameters.HideDeactivated != 0;
    input.options.hideNotWorking = parameters.HideNotWorking != 0;
    input.options.hideRepeatedDrivers = parameters.HideRepeatedDrivers != 0;
    input.options.globalStatistics =
        trv::GetProfileString("Configuration", "EstadisticasGlobales", "NO", ConfigurationFile());
    info_rows::TTrucksTexts& texts = input.texts;
    for (std::string* text :
         {&texts.resources, &texts.totals, &texts.globalTotals, &texts.notPlanned, &texts.totalsRow,
          &texts.minimum, &texts.maximum, &texts.median, &texts.deviation, &texts.deactivated,
          &texts.notScheduled, &texts.notLocated})
        *text = Translate(*text);
    const std::string& key = TrevantorVariables().m_strGroupByKey;
    if (GroupingSetColumn() >= 0) {
        texts.groupingKey = Translate(key);
        input.groupedByValue = true;
    }
    // Totals are written like the column's own values.
    std::vector<int> setColumns;
    for (const TInfoColumn& column : columns)
        setColumns.push_back(column.setColumn);
    input.formatValue = [setColumns](int column, float value) {
        std::string text;
        TrevantorVariables().ConvertScheduledResourcesValue(setColumns[column], value, text);
        return text;
    };
}

void ReadPairs(const TPlanSnapshot& snapshot, const CWorkspaceTrips& trips,
               const TStateColors& colors, info_rows::TTrucksInput& input)
{
    const CTrevantorVariables& catalogue = TrevantorVariables();
    const CLorriesDrivers& pairs = Resources().pairs;
    const std::vector<int> setColumns = ShownSetColumns(kTrucksDialog);
    const int groupColumn = input.groupedByValue ? GroupingSetColumn() : -1;
    CTruckTrips none;
    // The pairs of the last refill are written over: their vectors and texts keep their storage.
    input.pairs.resize(static_cast<size_t>(pairs.GetSize()));
    for (int row = 0; row < pairs.GetSize(); ++row) {
        CLorryDriver& pair = *pairs[row];
        CTruckTrips* found = row < trips.GetPairCount() ? trips.GetPairPlan(row) : nullptr;
        // Its summary was completed when the plan was published.
        CTruckTrips& plan = found ? *found : none;
        info_rows::TInfoPair& shown = input.pairs[static_cast<size_t>(row)];
        ResetKeepingStorage(shown);
        shown.deactivated = pair.deactivated != 0;
        shown.driverPairRow = pair.driver ? pair.driver->pairRow : -1;
        shown.tripCount = plan.GetTripCount();
        shown.firstTripStops = shown.tripCount > 0 ? plan.GetTrip(0)->GetStopCount() : 0;
        shown.holdsUnprefixedOrder = HoldsUnprefixedOrder(plan, trips.scope);
        for (int t = 0; t < shown.tripCount && !shown.mixesOrderKinds; ++t)
            shown.mixesOrderKinds = plan.TripMixesOrderKinds(t, trips.scope);
        shown.textColor = pair.GetStateColor(plan.GetTripsView(), colors);
        shown.backColor = pair.resourceRgb;
        shown.texts.resize(setColumns.size());
        shown.values.assign(setColumns.size(), 0.0f);
        shown.numeric.assign(setColumns.size(), 0);
        for (size_t column = 0; column < setColumns.size(); ++column) {
            int numeric = 0;
            std::string& text = shown.texts[column];
            text = TextOf(kTrucksDialog, setColumns[column], pair, numeric, plan);
            if (numeric && !text.empty()) {
                float value = 0;
                catalogue.ConvertScheduledResourcesValue(setColumns[column], value, text);
                shown.values[column] = value;
                shown.numeric[column] = 1;
            }
        }
        if (groupColumn >= 0) {
            int numeric = 0;
            shown.groupValue = TextOf(kTrucksDialog, groupColumn, pair, numeric, plan);
        }
    }

    const std::vector<int>& notLocated = ModelContext().rejectionModel.GetNotLocatedOrders();
    const COrders& orders = ModelContext().orders;
    input.deactivatedOrders = static_cast<int>(snapshot.deactivatedOrders.size());
    input.notScheduledOrders = static_cast<int>(snapshot.unassignedOrders.size());
    input.notLocatedOrders = static_cast<int>(notLocated.size());
    input.notLocatedDeactivatedOrders =
        static_cast<int>(std::count_if(notLocated.begin(), notLocated.end(), [&orders](int order) {
            return order >= 0 && order < orders.GetSize() && orders[order]->plan.deactivated != 0;
        }));
    input.notLocatedColor = colors.ByKey("NotLocated");
}

info_rows::TOrdersInput ReadTrips(const CWorkspaceTrips& trips, int pairRow,
                                  const std::vector<TInfoColumn>& columns,
                                  const TStateColors& colors)
{
    info_rows::TOrdersInput input;
    ReadTrips(trips, pairRow, columns, colors, input);
    return input;
}

void ReadTrips(const CWorkspaceTrips& trips, int pairRow, const std::vector<TInfoColumn>& columns,
               const TStateColors& colors, info_rows::TOrdersInput& input)
{
    // The trips and stops of the last refill are written over, keeping their storage.
    std::vector<info_rows::TInfoTrip> kept = std::move(input.trips);
    std::vector<char> orderStopOnly = std::move(input.orderStopOnly);
    input = info_rows::TOrdersInput();
    orderStopOnly.clear();
    input.orderStopOnly = std::move(orderStopOnly);
    const CLorriesDrivers& pairs = Resources().pairs;
    input.pairIndex = pairRow;
    input.pairCount = pairs.GetSize();
    input.options.hideAuxStopPoints = UserParameters().HideAuxStopPoints != 0;
    input.options.oneLinePerTrip = UserParameters().OneLinePerTrip;
    input.tripKey = Translate("Viaje");
    input.tripsKey = Translate("Viajes");
    for (const TInfoColumn& column : columns)
        input.orderStopOnly.push_back(column.orderStopOnly ? 1 : 0);
    if (pairRow < 0 || pairRow >= pairs.GetSize() || pairRow >= trips.GetPairCount())
        return;
    CLorryDriver& pair = *pairs[pairRow];
    input.fictitious = pair.fictitious != 0;
    const CTruckTrips& plan = *trips.GetPairPlan(pairRow);
    input.trips = std::move(kept);
    input.trips.resize(static_cast<size_t>(plan.GetTripCount()));
    for (int t = 0; t < plan.GetTripCount(); ++t) {
        info_rows::TInfoTrip& trip = input.trips[static_cast<size_t>(t)];
        trip.mixesOrderKinds = plan.TripMixesOrderKinds(t, trips.scope);
        std::vector<CStopPoint>& stops = plan.GetTrip(t)->stops;
        trip.stops.resize(stops.size());
        for (size_t position = 0; position < stops.size(); ++position) {
            CStopPoint& stop = stops[position];
            info_rows::TInfoStop& shown = trip.stops[position];
            ResetKeepingStorage(shown);
            shown.kind = stop.type;
            shown.order = stop.order;
            COrder* order = stop.HasOrder() ? trips.scope.Resolve(stop.order) : nullptr;
            if (order != nullptr) {
                shown.orderLines = order->plan.numberOfLines;
                shown.assignedTrip = order->plan.assignedTrip;
                shown.orderAssigned = order->plan.assigned != 0;
                shown.servedInRealTime =
                    order->plan.realTimeServed != 0 || order->plan.realTimeLoaded != 0;
            }
            const TEntityRef location =
                stop.place ? TEntityRef(const_cast<TLocationData&>(*stop.place)) : TEntityRef();
            const TEntityRef orderRef = order ? TEntityRef(*order) : TEntityRef();
            shown.texts.resize(columns.size());
            for (size_t column = 0; column < columns.size(); ++column) {
                int numeric = 0;
                std::string& text = shown.texts[column];
                text = TextOf(kOrdersDialog, columns[column].setColumn, stop, numeric, location,
                              orderRef, pair);
                stop.GetFieldText(text, columns[column].key, pair.driver, trips.scope);
            }
            const auto [text, back] = stop.GetColors(pair.driver, trips.scope, colors);
            shown.textColor = static_cast<uint32_t>(text);
            shown.backColor = back;
            shown.tooltip = stop.messages;
        }
    }
}

std::vector<int> OutsideOrders(const TPlanSnapshot& snapshot, TOutsideList list)
{
    switch (list) {
    case TOutsideList::deactivated:
        return snapshot.DeactivatedOrderIndexes();
    case TOutsideList::notScheduled:
        return {snapshot.unassignedOrders.begin(), snapshot.unassignedOrders.end()};
    case TOutsideList::notLocated:
        break;
    }
    return ModelContext().rejectionModel.GetNotLocatedOrders();
}

std::vector<info_rows::TOutsideOrder> ReadOutsideOrders(const std::vector<int>& orderIndexes,
                                                        const std::vector<TInfoColumn>& columns)
{
    std::vector<info_rows::TOutsideOrder> rows;
    const COrders& orders = ModelContext().orders;
    CTrevantorVariables& catalogue = TrevantorVariables();
    // Outside the plan a stop has no day: its date columns stay empty.
    catalogue.SetSchedulingDate(trv::OleDate());
    for (int index : orderIndexes) {
        if (index < 0 || index >= orders.GetSize())
            continue;
        COrder& order = *orders[index];
        CStopPoint stop;
        stop.type = STOP_NOT_SCHEDULED;
        stop.order = index;
        stop.place = &order.customer.location;
        stop.quantity = order.lines.header.totalQuantity;
        stop.volume = order.lines.header.totalVolume;
        stop.surface = order.lines.header.totalSurface;
        info_rows::TOutsideOrder& row = rows.emplace_back();
        row.order = index;
        row.backColor = order.plan.colour;
        for (const TInfoColumn& column : columns) {
            int numeric = 0;
            row.texts.push_back(TextOf(kOrdersDialog, column.setColumn, stop, numeric,
                                       order.customer.location, order));
        }
    }
    catalogue.SetSchedulingDate(ModelContext().planningDate);
    return rows;
}

} // namespace info_plan
