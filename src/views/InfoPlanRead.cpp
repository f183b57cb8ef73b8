/*
 * Copies what the info panel shows out of the plan snapshot, the variables catalogue and the model
 * into the plain structs that info_rows turns into rows. For the trucks list, ReadColumns gives
 * the columns, TrucksSettings sets up the input and ReadPairs then fills its pairs; ReadTrips does
 * settings and data of the orders list in one call. Cell texts come from the shared catalogue
 * through TextOf, which wants a column of the dialog's set, while the structs are indexed by shown
 * position; TInfoColumn::setColumn and ShownSetColumns link the two. The overloads that take an
 * existing input refill it and reuse its storage.
 */
#include "views/InfoPlanRead.h"

#include "KLV/Translate.h"
#include "document/PlanCatalogue.h"
#include "document/PlanSnapshot.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/Rejections.h"
#include "model/Resources.h"
#include "model/StopPoint.h"
#include "params/ParameterFiles.h"
#include "params/Parameters.h"
#include "params/StateColors.h"
#include "params/TrevantorVariables.h"
#include "platform/Profile.h"

#include <algorithm>
#include <cstdlib>
#include <span>

namespace info_plan {
namespace {

// Catalogue kinds whose caption is a definition's own name, shown as it is.
bool IsUntranslatedKind(int kind)
{
    return kind == 10 || kind == 11 || kind == 20 || kind == 25;
}

// Picks the columns whose value belongs to an order. ReadColumns turns this into orderStopOnly,
// and BuildTripRows blanks such cells on stops whose kind carries no order.
bool IsOrderColumnKind(int entityKind)
{
    return entityKind == ENTITY_ORDER || entityKind == ENTITY_ORDER_LINE ||
           entityKind == ENTITY_CUSTOMER;
}

// The set's column of the dialog's shown column `shown`; -1 past the last.
std::vector<int> ShownSetColumns(int dialog)
{
    // The index in the result is the shown position and the value is the set's column. With set
    // columns 0 to 3 and column 1 not shown the result is {0, 2, 3}, so shown column 1 reads set
    // column 2. A dialog without a set gives an empty list.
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

// `numeric` is an output: callers start it at 0 and take any other value as a number column. The
// trucks list passes a pair and its trips; the orders list passes a stop followed by its place,
// order and pair.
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
    // Searches the whole set, not just the shown columns, since the list may be grouped by a
    // column it doesn't show. The first column with the key wins.
    for (int column = 0; column < set->GetColumnCount(); ++column)
        if (const TVarKeyStruct* v = set->GetVariable(column); v && v->GetKeyName() == key)
            return column;
    return -1;
}

// Clears a pair or stop of the last refill but for the storage of its texts, written over next.
void ResetKeepingStorage(info_rows::TInfoPair& shown)
{
    // The texts are moved out first because assigning a fresh pair would drop them. The other
    // members go back to their defaults, so nothing of the previous refill survives in a field the
    // caller doesn't write.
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

} // namespace

std::vector<TInfoColumn> ReadColumns(int dialog)
{
    std::vector<TInfoColumn> columns;
    const CTrevantorVariables& catalogue = TrevantorVariables();
    const TTrevantorVariablesShowed* set = catalogue.GetDialogColumns(dialog);
    if (set == nullptr)
        return columns;
    // Uses the same list of columns as ReadPairs, so position n here and texts[n] of a pair speak
    // of the same column.
    for (int column : ShownSetColumns(dialog)) {
        const TVarKeyStruct& v = *set->GetVariable(column);
        TInfoColumn info;
        info.setColumn = column;
        info.key = v.GetKeyName();
        info.caption = IsUntranslatedKind(v.kind) ? v.captionKey : Translate(v.captionKey);
        // Whether a column holds numbers is learnt by formatting it once for empty entities: the
        // text is dropped and only the flag is kept.
        int numeric = 0;
        if (dialog == kTrucksDialog) {
            const TPairEntities empty = EmptyPairEntities();
            TextOf(dialog, column, empty.pair, numeric, empty.trips);
        } else {
            const TStopEntities empty = EmptyStopEntities();
            TextOf(dialog, column, empty.stop, numeric, empty.place, empty.order, empty.pair);
        }
        info.numeric = numeric != 0;
        // Stays false for the trucks list, whose rows are pairs and not stops.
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
    // Widths are matched to columns by position alone, so a list of another length can't be
    // assigned and is dropped whole.
    if (texts.GetSize() != columnCount)
        return widths;
    for (int column = 0; column < columnCount; ++column) {
        const std::string& text = texts[column];
        // Texts "120" and "" give 120 and -1. A text that doesn't start with a number gives 0, not
        // -1.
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
    // The pairs are set aside while everything else returns to its defaults, grouping flag and
    // outside counts included. Until ReadPairs rewrites them they still hold the previous refill,
    // and they stay so when it returns false.
    std::vector<info_rows::TInfoPair> kept = std::move(input.pairs);
    input = info_rows::TTrucksInput();
    input.pairs = std::move(kept);
    input.columnCount = static_cast<int>(columns.size());
    const CUserParameters& parameters = UserParameters();
    input.options.hideDeactivated = parameters.HideDeactivated != 0;
    input.options.hideNotWorking = parameters.HideNotWorking != 0;
    input.options.hideRepeatedDrivers = parameters.HideRepeatedDrivers != 0;
    // Without a stored setting the value is "NO", which WantsGlobalStatistics reads as off: only
    // the totals row is then built.
    input.options.globalStatistics =
        trv::GetProfileString("Configuration", "EstadisticasGlobales", "NO", ConfigurationFile());
    info_rows::TTrucksTexts& texts = input.texts;
    // Each text is replaced by the translation of its own value, so the input must come fresh from
    // the reset above; a second pass would look up texts that are already translated.
    for (std::string* text :
         {&texts.resources, &texts.totals, &texts.globalTotals, &texts.notPlanned, &texts.totalsRow,
          &texts.minimum, &texts.maximum, &texts.median, &texts.deviation, &texts.deactivated,
          &texts.notScheduled, &texts.notLocated})
        *text = Translate(*text);
    const std::string& key = TrevantorVariables().m_strGroupByKey;
    // Grouping needs a column of the set that carries the key. When none does, the input isn't
    // marked as grouped by value and ReadPairs reads no group values.
    if (GroupingSetColumn() >= 0) {
        texts.groupingKey = Translate(key);
        input.groupedByValue = true;
    }
    // Totals are written like the column's own values.
    std::vector<int> setColumns;
    // Copied into the formatter by value, because the formatter is stored in `input` and outlives
    // both this function and possibly `columns`.
    for (const TInfoColumn& column : columns)
        setColumns.push_back(column.setColumn);
    // `column` is a shown position and must be below the number of columns, which holds for
    // callers that stay under columnCount. The text starts empty and comes back as the output;
    // ReadPairs uses the same conversion the other way, passing a filled text to get its number.
    input.formatValue = [setColumns](int column, float value) {
        std::string text;
        TrevantorVariables().ConvertScheduledResourcesValue(setColumns[column], value, text);
        return text;
    };
}

bool ReadPairs(const TPlanSnapshot& snapshot, const TStateColors& colors,
               info_rows::TTrucksInput& input)
{
    const CPlanCatalogue catalogue(snapshot);
    // Leaves before `input` is touched, so false means that neither pairs nor counts were
    // refreshed.
    if (!catalogue.HasRows())
        return false;
    const CTrevantorVariables& variables = TrevantorVariables();
    const CLorriesDrivers& pairs = Resources().pairs;
    const std::vector<int> setColumns = ShownSetColumns(kTrucksDialog);
    // Looked up again rather than passed along, but only if TrucksSettings marked the input as
    // grouped; both calls must therefore see the same grouping key.
    const int groupColumn = input.groupedByValue ? GroupingSetColumn() : -1;
    // The pairs of the last refill are written over: their vectors and texts keep their storage.
    input.pairs.resize(static_cast<size_t>(pairs.GetSize()));
    // One row number serves the resources, the snapshot, the catalogue and input.pairs alike. No
    // pair is skipped here: hiding is left to IsPairHidden, so that a pair's index stays its row
    // in the resources.
    for (int row = 0; row < pairs.GetSize(); ++row) {
        const CLorryDriver& pair = *pairs[row];
        const std::span<const TSnapshotTrip> trips = snapshot.PairTrips(row);
        info_rows::TInfoPair& shown = input.pairs[static_cast<size_t>(row)];
        ResetKeepingStorage(shown);
        shown.deactivated = pair.deactivated != 0;
        // -1 equals no row, so with hideRepeatedDrivers on, a pair without a driver is hidden as
        // well.
        shown.driverPairRow = pair.driver ? pair.driver->pairRow : -1;
        shown.tripCount = static_cast<int>(trips.size());
        shown.firstTripStops = trips.empty() ? 0 : trips.front().stopCount;
        shown.holdsUnprefixedOrder = catalogue.HoldsUnprefixedOrder(row);
        shown.mixesOrderKinds =
            std::any_of(trips.begin(), trips.end(), [&snapshot](const TSnapshotTrip& trip) {
                return snapshot.TripMixesOrderKinds(trip);
            });
        shown.textColor = catalogue.PairStateColor(row, colors);
        shown.backColor = pair.resourceRgb;
        shown.texts.resize(setColumns.size());
        // Values and flags are zeroed for each column, as the loop below writes them only for
        // cells that hold a number.
        shown.values.assign(setColumns.size(), 0.0f);
        shown.numeric.assign(setColumns.size(), 0);
        const TPairEntities entities = catalogue.Pair(row);
        for (size_t column = 0; column < setColumns.size(); ++column) {
            int numeric = 0;
            std::string& text = shown.texts[column];
            text =
                TextOf(kTrucksDialog, setColumns[column], entities.pair, numeric, entities.trips);
            // An empty cell of a number column keeps its flag at 0, so ComputeStatistics passes
            // over it instead of taking it for a zero that could become the minimum.
            if (numeric && !text.empty()) {
                float value = 0;
                variables.ConvertScheduledResourcesValue(setColumns[column], value, text);
                shown.values[column] = value;
                shown.numeric[column] = 1;
            }
        }
        // The grouping column may not be among the shown ones, so its text is read on its own and
        // not taken from shown.texts.
        if (groupColumn >= 0) {
            int numeric = 0;
            shown.groupValue =
                TextOf(kTrucksDialog, groupColumn, entities.pair, numeric, entities.trips);
        }
    }

    // The orders not located come from the model, while the other two counts come from the
    // snapshot.
    const std::vector<int>& notLocated = ModelContext().rejectionModel.GetNotLocatedOrders();
    const COrders& orders = ModelContext().orders;
    input.deactivatedOrders = static_cast<int>(snapshot.deactivatedOrders.size());
    input.notScheduledOrders = static_cast<int>(snapshot.unassignedOrders.size());
    input.notLocatedOrders = static_cast<int>(notLocated.size());
    // Counted apart because AddOutsideRows subtracts it to show how many of the orders not located
    // are still active. An index outside the order list isn't counted as deactivated.
    input.notLocatedDeactivatedOrders =
        static_cast<int>(std::count_if(notLocated.begin(), notLocated.end(), [&orders](int order) {
            return order >= 0 && order < orders.GetSize() && orders[order]->plan.deactivated != 0;
        }));
    input.notLocatedColor = colors.ByKey("NotLocated");
    return true;
}

info_rows::TOrdersInput ReadTrips(const TPlanSnapshot& snapshot, int pairRow,
                                  const std::vector<TInfoColumn>& columns,
                                  const TStateColors& colors)
{
    info_rows::TOrdersInput input;
    ReadTrips(snapshot, pairRow, columns, colors, input);
    return input;
}

void ReadTrips(const TPlanSnapshot& snapshot, int pairRow, const std::vector<TInfoColumn>& columns,
               const TStateColors& colors, info_rows::TOrdersInput& input)
{
    // The trips and stops of the last refill are written over, keeping their storage.
    std::vector<info_rows::TInfoTrip> kept = std::move(input.trips);
    // Emptied but not freed: the flags are appended again below, and old ones left in front would
    // shift each flag to a wrong column.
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
    const CPlanCatalogue catalogue(snapshot);
    // The row must exist both in the resources and in the snapshot, whose counts are checked
    // separately. On this exit the input has its options, texts and pair count but no trips, since
    // `kept` hasn't been put back yet.
    if (pairRow < 0 || pairRow >= pairs.GetSize() || pairRow >= snapshot.PairCount() ||
        !catalogue.HasRows())
        return;
    input.fictitious = pairs[pairRow]->fictitious != 0;
    const std::span<const TSnapshotTrip> trips = snapshot.PairTrips(pairRow);
    // Given back only after the checks, so that trips of a previously shown pair can't appear
    // under this one.
    input.trips = std::move(kept);
    input.trips.resize(trips.size());
    for (int t = 0; t < static_cast<int>(trips.size()); ++t) {
        const TSnapshotTrip& trip = trips[static_cast<size_t>(t)];
        info_rows::TInfoTrip& shownTrip = input.trips[static_cast<size_t>(t)];
        // A reused trip isn't reset as its stops are, so whatever BuildTripRows reads of a trip
        // has to be written here on each refill.
        shownTrip.mixesOrderKinds = snapshot.TripMixesOrderKinds(trip);
        const std::span<const TSnapshotStop> stops = snapshot.TripStops(trip);
        shownTrip.stops.resize(stops.size());
        for (int position = 0; position < static_cast<int>(stops.size()); ++position) {
            const TSnapshotStop& stop = stops[static_cast<size_t>(position)];
            info_rows::TInfoStop& shown = shownTrip.stops[static_cast<size_t>(position)];
            ResetKeepingStorage(shown);
            shown.kind = stop.kind;
            shown.order = stop.order;
            // Not const, because its reasons are moved into the tooltip at the end of the loop.
            TStopRowLook look = catalogue.StopLook(pairRow, t, position, colors);
            shown.orderLines = look.orderLines;
            shown.assignedTrip = look.assignedTrip;
            shown.orderAssigned = look.orderAssigned;
            shown.servedInRealTime = look.servedInRealTime;
            const TStopEntities entities = catalogue.Stop(pairRow, t, position);
            shown.texts.resize(columns.size());
            // The number flag is ignored here: rows of the orders list carry no values and have no
            // totals.
            for (size_t column = 0; column < columns.size(); ++column) {
                int numeric = 0;
                std::string& text = shown.texts[column];
                text = TextOf(kOrdersDialog, columns[column].setColumn, entities.stop, numeric,
                              entities.place, entities.order, entities.pair);
                // Has to follow TextOf, which assigns the whole text. It is told the column by its
                // key, not by its position.
                catalogue.FinishStopText(pairRow, t, position, columns[column].key, text);
            }
            shown.textColor = look.textColor;
            shown.backColor = look.backColor;
            shown.tooltip = std::move(look.reasons);
        }
    }
}

std::vector<int> OutsideOrders(const TPlanSnapshot& snapshot, TOutsideList list)
{
    // The list of orders not located leaves the switch and is served by the return after it, which
    // also gives the function a result on every path.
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
    // Not const like elsewhere, since the scheduling date of the shared catalogue is changed for
    // the length of the loop.
    CTrevantorVariables& catalogue = TrevantorVariables();
    // Outside the plan a stop has no day: its date columns stay empty.
    catalogue.SetSchedulingDate(trv::OleDate());
    for (int index : orderIndexes) {
        // Unknown indexes are skipped, so there may be fewer rows than indexes. Callers have to
        // identify a row by its `order`, not by its position.
        if (index < 0 || index >= orders.GetSize())
            continue;
        COrder& order = *orders[index];
        // A temporary stop stands in for the one the plan doesn't have, so the same columns can be
        // formatted as for planned stops. It points into the order's customer and lives for one
        // pass of the loop only.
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
            // No pair is passed, as an order outside the plan has none; that argument keeps its
            // empty default.
            row.texts.push_back(TextOf(kOrdersDialog, column.setColumn, stop, numeric,
                                       order.customer.location, order));
        }
    }
    // The date is shared by later readers of the catalogue, so it must be put back on every way
    // out. A return added inside the loop would leave them with the empty date.
    catalogue.SetSchedulingDate(ModelContext().planningDate);
    return rows;
}

} // namespace info_plan
