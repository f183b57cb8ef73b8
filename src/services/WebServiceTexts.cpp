/*
 * Turns plan, order, vehicle and warehouse data into JSON-like answer texts, either tables that
 * begin with "data:" or a single entity's object. GetColumnsText loads a dialog's column set; the
 * table functions then resolve its visible columns once, write one object per row and raise the
 * caller's column widths as they go. MakeAnchosText turns those widths into percentages, so it has
 * to run after the rows are written. The entity functions walk the column set that is already
 * there and carry a prefix character which tells whether the next member opens the object or
 * follows another. Indexes outside their range give an empty list or an empty string, not an
 * error.
 */
#include "services/WebServiceTexts.h"

#include "KLV/Utils.h"
#include "document/GridRows.h"
#include "document/PlanCatalogue.h"
#include "document/PlanSnapshot.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/Rejections.h"
#include "model/Resources.h"
#include "model/StopPoint.h"
#include "model/WareHouses.h"
#include "params/Parameters.h"
#include "params/StateColors.h"
#include "params/TrevantorVariables.h"
#include "platform/Text.h"

#include <algorithm>
#include <functional>
#include <span>

// The field names have to match the members GetChooseVehicleData writes. The literal is split
// after \xAD because a hex escape takes in all the hex digits that follow it, and the "c" of
// "culo" is one.
const char* const kChooseVehicleColumns =
    "data:[{\"field\":\"ResourceName\",\"header\":\"Veh\xC3\xAD"
    "culo\"},{\"field\":\"DriverName\",\"header\":\"Conductor\"},{\"field\":\"RejectionReason\","
    "\"header\":\"Rechazo\"}]";

namespace {

constexpr int kNoColour = -1;
// The literal does not fit a signed int, so the cast gives the negative number -16777216.
// Comparisons have to use this constant, not the unsigned literal.
constexpr int kDefaultColour = static_cast<int>(0xFF000000);
constexpr int kWindowColour = 0xFFFFFF;
constexpr int kUserRejectionColour = 0x4B9623;
constexpr int kRejectionColour = 0xFF;

} // namespace

// Quote, backslash and control characters escaped, the rest copied in runs as it is.
void AppendQuoted(std::string& out, std::string_view text)
{
    out += '"';
    // `start` is the first byte not yet copied. For a"b the quote at 1 flushes "a", writes the
    // escape and moves start to 2; the append after the loop then adds "b".
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Without the cast, the bytes of UTF-8 letters would be negative where char is signed,
        // fall below 0x20 and be escaped one by one.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(text, start, i - start);
        start = i + 1;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += trv::FormatC("\\u%04X", static_cast<unsigned>(c));
        }
    }
    // When the text ends in an escaped character, start equals the size and this appends nothing.
    out.append(text, start, text.size() - start);
    out += '"';
}

namespace {

// "name":"value"
void AppendPair(std::string& out, std::string_view name, std::string_view value)
{
    AppendQuoted(out, name);
    out += ':';
    AppendQuoted(out, value);
}

// prefix "name":"value"
void AppendMember(std::string& out, char prefix, std::string_view name, std::string_view value)
{
    // A '{' as prefix lets the member open its object; a ',' puts it after an earlier one.
    out += prefix;
    AppendPair(out, name, value);
}

// The length in characters of a UTF-8 text.
int CharacterCount(std::string_view text)
{
    return static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) {
        // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so "Vehículo"
        // counts 8 characters in its 9 bytes.
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// ,"NAME":"#RRGGBB"
void AppendColour(std::string& out, const char* name, int colour)
{
    // The name goes in unescaped, so it must be a plain word. The leading comma means that the
    // object already has a member, the ID that opens the row.
    out += trv::FormatC(",\"%s\":\"#%s\"", name, ColorToHex(static_cast<ColorRef>(colour)).c_str());
}

void AppendBackground(std::string& out, int colour)
{
    // For these three values the member is left out altogether, so a row without BKGCOLOR has no
    // background of its own.
    if (colour != kNoColour && colour != kDefaultColour && colour != kWindowColour)
        AppendColour(out, "BKGCOLOR", colour);
}

// Opens a row object: "[" or "," before it, then {"ID":id.
void OpenRow(std::string& out, bool first, int id)
{
    // `first` must be true for exactly one row, as that row also opens the list. The object stays
    // open: the caller adds its members and the closing brace.
    out += first ? '[' : ',';
    out += trv::FormatC("{\"ID\":%d", id);
}

// Closes the list: "data:[]" when nothing was written.
void CloseList(std::string& out, bool empty)
{
    // The opening bracket comes from the first OpenRow, so a list without rows still lacks it
    // here.
    if (empty)
        out += '[';
    out += ']';
}

// A dialog's visible columns with the member names their values stand under, worked out once
// per table rather than once per cell.
struct TShownColumns
{
    // The three lists run in parallel: entry k of each belongs to the same visible column.
    // `columns` keeps the index within the dialog, which differs from k once a hidden column has
    // been passed.
    std::vector<int> columns;
    std::vector<std::string> names;
    std::vector<std::string> keys;
};

TShownColumns ShownColumns(int dialog, int columnCount)
{
    TShownColumns shown;
    for (int column = 0; column < columnCount; ++column) {
        const TVarKeyStruct* v = TrevantorVariables().GetShownColumnVariable(dialog, column);
        if (v == nullptr)
            continue;
        shown.columns.push_back(column);
        // The key goes in before the name because the name is built from keys.back().
        shown.keys.push_back(v->GetKeyName());
        shown.names.push_back(GetColumnFieldName(shown.keys.back(), v->GetCaption()));
    }
    return shown;
}

// The published stop whose values go through its own finish after the catalogue's text.
struct TStopTexts
{
    // A null catalogue means that the row is not a stop and its values stay as they were read.
    const CPlanCatalogue* catalogue = nullptr;
    int row = -1;
    int trip = -1;
    int stop = -1;
};

// A figure the published plan holds for a column, in place of the catalogue's: false for a
// column it has none for.
using TPublishedFigure = std::function<bool(const std::string& key, std::string& value)>;

// The members of one row: one per visible column of the dialog, each raising its width.
void AppendRowMembers(std::string& out, int dialog, const TShownColumns& shown,
                      TColumnWidths& widths, const TEntityRef& entity, int line,
                      const TEntityRef& first = {}, const TEntityRef& second = {},
                      const TEntityRef& third = {}, const TStopTexts& stopTexts = {},
                      const TPublishedFigure& published = {})
{
    const CTrevantorVariables& catalogue = TrevantorVariables();
    std::string value;
    for (size_t k = 0; k < shown.columns.size(); ++k) {
        const int column = shown.columns[k];
        int notApplicable = 0;
        int numeric = 0;
        // The two flags are only there to receive the call's outputs; the row text does not use
        // them.
        value = catalogue.GetVariableText(dialog, column, entity, notApplicable, numeric, line,
                                          first, second, third);
        // The order counts: the catalogue's text comes first, the stop's finish may rework it, and
        // a published figure replaces the result. The width is measured last, on the text that is
        // really sent.
        if (stopTexts.catalogue != nullptr)
            stopTexts.catalogue->FinishStopText(stopTexts.row, stopTexts.trip, stopTexts.stop,
                                                shown.keys[k], value);
        // The result is not needed: for a column without a published figure the value is left as
        // it is.
        if (published)
            published(shown.keys[k], value);
        // Widths are indexed by dialog column, not by k, and the list grows on demand, so the
        // caller can pass it in empty.
        if (static_cast<size_t>(column) >= widths.size())
            widths.resize(static_cast<size_t>(column) + 1);
        int& width = widths[static_cast<size_t>(column)];
        // Widths only rise, so a list passed through several tables keeps the widest value of them
        // all.
        width = std::max(width, CharacterCount(value));
        AppendMember(out, ',', shown.names[k], value);
    }
}

bool IsIdle(std::span<const TSnapshotTrip> trips)
{
    // A single trip with one stop or none still counts as idle; two trips do not, whatever their
    // stops.
    return trips.empty() || (trips.size() == 1 && trips.front().stopCount <= 1);
}

// The info panel's rules: a driver of several pairs once, idle vehicles when asked.
bool IsHiddenPair(const CLorryDriver& pair, int row, std::span<const TSnapshotTrip> trips)
{
    const CUserParameters& parameters = UserParameters();
    // The driver's pairRow names the one row that stays visible. With this setting on, a pair
    // without a driver is hidden too.
    if (parameters.HideRepeatedDrivers != 0 &&
        (pair.driver == nullptr || pair.driver->pairRow != row))
        return true;
    // Either setting hides only pairs that are idle: a deactivated vehicle that still has work in
    // the plan stays in the table. HideNotWorking applies whether or not the pair is deactivated.
    const bool hideIdle = (parameters.HideDeactivated != 0 && pair.deactivated != 0) ||
                          parameters.HideNotWorking != 0;
    return hideIdle && IsIdle(trips);
}

// The member of one column of an entity's data text, skipped for a paired column.
bool AppendEntityMember(std::string& out, char& prefix, int dialog, int column,
                        const TEntityRef& entity, int line)
{
    const TVarKeyStruct* v = TrevantorVariables().GetShownColumnVariable(dialog, column);
    // Nothing is written and the prefix stays as it was, so the next member can still open the
    // object.
    if (v == nullptr || v->name.empty())
        return false;
    int notApplicable = 0;
    int numeric = 0;
    const std::string value =
        TrevantorVariables().GetVariableText(dialog, column, entity, notApplicable, numeric, line);
    // The member is named by the variable's own name, not by GetColumnFieldName as in the tables.
    AppendMember(out, prefix, v->name, value);
    prefix = ',';
    return true;
}

// Writes a nested member where it stands: it opens the object when it comes first.
void AppendNested(std::string& out, char& prefix, const std::string& member)
{
    // The member must begin with a comma, as the texts of GetRequirementsText and
    // GetInformativeValuesText do. As first member ",REQUIREMENTS:{}" becomes "{REQUIREMENTS:{}";
    // later it is added unchanged.
    if (prefix == '{') {
        out += '{';
        out += std::string_view(member).substr(1); // no leading comma in a fresh object
        prefix = ',';
        return;
    }
    out += member;
}

int ColumnCountOf(int dialog)
{
    const TTrevantorVariablesShowed* set = TrevantorVariables().GetDialogColumns(dialog);
    // Without a column set the count is 0, so the loops over columns do not run and the set is not
    // touched.
    return set != nullptr ? set->GetColumnCount() : 0;
}

} // namespace

// ---- Tables ---------------------------------------------------------------------------------

std::string GetColumnFieldName(const std::string& key, const std::string& caption)
{
    // Columns under these two keys would share one member name, so the caption tells them apart:
    // the caption "Peso" gives "OIV_Peso".
    if (key == "ORDER_INFORMATIVE_VALUES")
        return "OIV_" + caption;
    if (key == "ORDER_REQUIREMENTS")
        return "OR_" + caption;
    return key;
}

int GetColumnsText(std::string& text, int dialog)
{
    CTrevantorVariables& catalogue = TrevantorVariables();
    int count = 0;
    catalogue.LoadDialogColumns(dialog, count, false);
    // The count the load reported is replaced by that of the set itself. It includes hidden
    // columns, since the callers' loops go by column index and skip those themselves.
    count = ColumnCountOf(dialog);
    text = "data:";
    bool first = true;
    for (int column = 0; column < count; ++column) {
        const TVarKeyStruct* v = catalogue.GetShownColumnVariable(dialog, column);
        if (v == nullptr)
            continue;
        const std::string caption = v->GetCaption();
        text += first ? "[{" : ",{";
        // The same function names the row members in ShownColumns, which is what ties a header to
        // its values; change the naming only there.
        AppendPair(text, "field", GetColumnFieldName(v->GetKeyName(), caption));
        AppendMember(text, ',', "header", caption);
        text += '}';
        first = false;
    }
    CloseList(text, first);
    return count;
}

std::string GetGridData(int columnCount, int dialog, const GridRows& grid, TColumnWidths& widths)
{
    std::string text = "data:";
    // When the dialog shows line variables, an order gives one row per line: three lines make
    // three rows, and an order without lines makes none. Otherwise each entity gives one row, read
    // with line -1.
    const bool byLine = TrevantorVariables().DialogShowsLineVariables(dialog);
    const TShownColumns shown = ShownColumns(dialog, columnCount);
    // About a short value and its name per cell: the text grows in place, not by copies.
    text.reserve(static_cast<size_t>(grid.GetRowCount()) * (shown.columns.size() + 1) * 40);
    int written = 0;
    for (int row = 0; row < grid.GetRowCount(); ++row) {
        const TEntityRef entity = grid.GetRowEntity(row);
        if (entity.IsNull())
            continue;
        std::string background;
        AppendBackground(background, static_cast<int>(grid.GetRowBackColor(row)));
        const COrder* order = entity.Get<COrder>();
        // In a by-line dialog an entity that is not an order has no lines and so gives no row.
        const int lines = byLine ? (order != nullptr ? order->lines.GetSize() : 0) : 1;
        for (int line = 0; line < lines; ++line) {
            // The ID is the running number of the rows written, not the grid's row, so skipped
            // entities leave no gap and the lines of one order get different IDs.
            OpenRow(text, written == 0, written);
            text += background;
            AppendRowMembers(text, dialog, shown, widths, entity, byLine ? line : -1);
            text += '}';
            ++written;
        }
    }
    CloseList(text, written == 0);
    return text;
}

std::string PublishedHoursMinutes(int minutes)
{
    // Hours do not wrap at a day: 135 minutes give "02:15" and 1500 give "25:00".
    return trv::FormatC("%02d:%02d", minutes / 60, minutes % 60);
}

namespace {

// The vehicle's late time and cost as the published plan counted them: the decoding's own
// counters hold other things (waits before a window, costs it never sums per vehicle).
TPublishedFigure PublishedPairFigure(const TSnapshotPair& figures)
{
    // The function holds a reference to the figures, so it must not outlive the plan they belong
    // to. Here it is used up within one AppendRowMembers call.
    return [&figures](const std::string& key, std::string& value) {
        if (key == "TIME_OUT_OF_TIME_WINDOWS")
            value = PublishedHoursMinutes(figures.lateMinutes);
        else if (key == "TOTAL_COST")
            value = trv::FormatC("%.2f", figures.vehicleCost);
        else
            return false;
        return true;
    };
}

} // namespace

std::string GetScheduledResourcesTable(const TPlanSnapshot* plan, const TStateColors& colors,
                                       int columnCount, TColumnWidths& widths)
{
    std::string text = "data:";
    bool empty = true;
    if (plan == nullptr) {
        CloseList(text, empty);
        return text;
    }
    const CLorriesDrivers& pairs = Resources().pairs;
    const TShownColumns shown = ShownColumns(DIALOG_SCHEDULED_RESOURCES, columnCount);
    const CPlanCatalogue catalogue(*plan);
    for (int row = 0; row < pairs.GetSize(); ++row) {
        const CLorryDriver& pair = *pairs[row];
        if (IsHiddenPair(pair, row, plan->PairTrips(row)))
            continue;
        const TPairEntities entities = catalogue.Pair(row);
        // The ID is the pair's row in the resources, so hidden pairs leave gaps in the numbering,
        // unlike in the grid's table.
        OpenRow(text, empty, row);
        const uint32_t state = catalogue.PairStateColor(row, colors);
        // A state colour of 0 stands for none, and the member is left out.
        if (state != 0)
            AppendColour(text, "COLOR", static_cast<int>(state));
        AppendBackground(text, pair.resourceRgb);
        // The resources may hold more pairs than the plan. A row past the plan's count gets an
        // empty function, so its values stay those of the catalogue.
        AppendRowMembers(text, DIALOG_SCHEDULED_RESOURCES, shown, widths, entities.pair, -1,
                         entities.trips, {}, {}, {},
                         row < plan->PairCount()
                             ? PublishedPairFigure(plan->pairs[static_cast<std::size_t>(row)])
                             : TPublishedFigure());
        text += '}';
        empty = false;
    }
    CloseList(text, empty);
    return text;
}

std::string GetScheduledOrdersTable(const TPlanSnapshot* plan, const TStateColors& colors, int row,
                                    int columnCount, TColumnWidths& widths)
{
    std::string text = "data:";
    // The row must exist both in the plan and in the resources. The null test has to stay first,
    // since the last condition builds a catalogue from the plan.
    if (plan == nullptr || row < 0 || row >= plan->PairCount() ||
        row >= Resources().pairs.GetSize() || !CPlanCatalogue(*plan).HasRows()) {
        CloseList(text, true);
        return text;
    }
    const CPlanCatalogue catalogue(*plan);
    const TShownColumns shown = ShownColumns(DIALOG_SCHEDULED_TRIPS, columnCount);
    int written = 0;
    const std::span<const TSnapshotTrip> trips = plan->PairTrips(row);
    // The stops of all the vehicle's trips form one list whose IDs run on: with trips of 2 and 3
    // stops, the second trip starts at ID 2.
    for (int t = 0; t < static_cast<int>(trips.size()); ++t)
        for (int s = 0; s < trips[static_cast<std::size_t>(t)].stopCount; ++s) {
            const TStopRowLook look = catalogue.StopLook(row, t, s, colors);
            OpenRow(text, written == 0, written);
            // A negative index means the stop has no order to point to, so NORDER is left out.
            if (look.orderIndex >= 0)
                text += trv::FormatC(",\"NORDER\":%d", look.orderIndex);
            if (look.textColor != 0)
                AppendColour(text, "COLOR", static_cast<int>(look.textColor));
            AppendBackground(text, look.backColor);
            const TStopEntities entities = catalogue.Stop(row, t, s);
            // Besides the stop itself, the row's variables may read its place, order and pair. The
            // last argument has each value go through the stop's finish.
            AppendRowMembers(text, DIALOG_SCHEDULED_TRIPS, shown, widths, entities.stop, -1,
                             entities.place, entities.order, entities.pair,
                             {&catalogue, row, t, s});
            text += '}';
            ++written;
        }
    CloseList(text, written == 0);
    return text;
}

std::string GetChooseVehicleData(int order)
{
    std::string text = "data:[";
    CModelContext& model = ModelContext();
    const CLorriesDrivers& pairs = Resources().pairs;
    if (order < 0 || order >= model.orders.GetSize())
        return text + "]";
    // Every pair is listed, rejected or not; the reason and the colour tell them apart.
    for (int row = 0; row < pairs.GetSize(); ++row) {
        const uint32_t mask =
            model.rejectionModel.ComputeRejectionMask(order, row, false, false, true, 0);
        std::string reason;
        int colour = kDefaultColour;
        // Being assigned to another vehicle does not count as a rejection by itself: with only
        // that bit set, the reason stays empty and the colour is the default.
        if ((mask & ~REJECT_ASSIGNED_OTHER) != 0) {
            // The user's own rejection is left out of the text and shown by its colour, which wins
            // over the general one when both kinds apply.
            reason = model.rejectionModel.GetRejectionText(
                mask & ~(REJECT_USER | REJECT_ASSIGNED_OTHER), order, row, false);
            colour = (mask & REJECT_USER) != 0 ? kUserRejectionColour : kRejectionColour;
        }
        const CLorryDriver& pair = *pairs[row];
        text += trv::FormatC("{\"ID\":%d", row);
        AppendColour(text, "COLOR", colour);
        AppendMember(text, ',', "ResourceName", pair.GetTrailerCode());
        AppendMember(text, ',', "DriverName", pair.GetDriverName());
        AppendMember(text, ',', "RejectionReason", reason);
        text += "},";
    }
    return text + "]";
}

std::string MakeAnchosText(TColumnWidths& widths)
{
    long sum = 0;
    for (int& width : widths) {
        // The limits are applied to the caller's list itself and before the sum, so the shares are
        // taken from the limited widths and one very long text cannot squeeze the other columns.
        width = std::clamp(width, 5, 20);
        sum += width;
    }
    std::string text = "[";
    for (const int width : widths)
        text += trv::FormatC("%ld,", (width * 200L / sum + 1) / 2);
    return text + "]";
}

// ---- One entity -----------------------------------------------------------------------------

std::string GetRequirementsText(const TRequirementValues& values)
{
    const CListaCondicionantes& definitions = ModelContext().requirementDefinitions;
    // The leading comma is what AppendNested expects: it keeps it after another member and drops
    // it at the start of an object.
    std::string text = ",REQUIREMENTS:{";
    for (int i = 0; i < definitions.GetDefinitionCount(); ++i) {
        AppendPair(text, definitions.GetDefinitionName(i), definitions.GetValueText(values, i));
        text += ',';
    }
    return text + "}";
}

std::string GetInformativeValuesText(const CSmartStringArray& values,
                                     const CVariableDefinitionList* definitions)
{
    std::string text = ",INFORMATIVE_VALUES:{";
    // Without definitions the member is still written, with an empty object.
    const int count = definitions != nullptr ? definitions->GetDefinitionCount() : 0;
    for (int i = 0; i < count; ++i) {
        // The definitions decide which members appear: with three definitions and two values, the
        // third is written as an empty text.
        AppendPair(text, definitions->GetDefinitionName(i),
                   i < values.GetSize() ? std::string_view(values[i]) : std::string_view());
        text += ',';
    }
    return text + "}";
}

std::string GetWarehouseDataText(int index)
{
    const CWareHouses& warehouses = ModelContext().wareHouses;
    // An unknown index gives an empty string, which differs from the empty object of a warehouse
    // with no columns to show.
    if (index < 0 || index >= warehouses.GetSize())
        return {};
    CWareHouse& warehouse = *warehouses[index];
    std::string text = "data:[";
    char prefix = '{';
    // The nested member holds all the requirements at once, so further columns of that name are
    // passed over.
    bool requirementsWritten = false;
    for (int column = 0; column < ColumnCountOf(DIALOG_SERVICE_WAREHOUSES); ++column) {
        const TVarKeyStruct* v =
            TrevantorVariables().GetShownColumnVariable(DIALOG_SERVICE_WAREHOUSES, column);
        if (v != nullptr && v->name == "WAREHOUSE_REQUIREMENTS") {
            if (!requirementsWritten)
                AppendNested(text, prefix, GetRequirementsText(warehouse.requirements));
            requirementsWritten = true;
            continue;
        }
        AppendEntityMember(text, prefix, DIALOG_SERVICE_WAREHOUSES, column, warehouse, -1);
    }
    // A prefix that is still '{' means no member was written, so the brace is added here to give
    // "data:[{}]".
    if (prefix == '{')
        text += '{';
    return text + "}]";
}

std::string GetResourceDataText(int row)
{
    const CLorriesDrivers& pairs = Resources().pairs;
    if (row < 0 || row >= pairs.GetSize())
        return {};
    CLorryDriver& pair = *pairs[row];
    // The definitions are the same for every column, so they are looked up once, before the loop.
    const CVariableDefinitionList* information =
        TrevantorVariables().GetKeySet(KEYS_RESOURCE).GetDefinitionList(VAR_RESOURCE_INFO);
    std::string text = "data:[";
    char prefix = '{';
    for (int column = 0; column < ColumnCountOf(DIALOG_SERVICE_RESOURCES); ++column) {
        const TVarKeyStruct* v =
            TrevantorVariables().GetShownColumnVariable(DIALOG_SERVICE_RESOURCES, column);
        if (v != nullptr && v->name == "RESOURCE_REQUIREMENTS")
            AppendNested(text, prefix, GetRequirementsText(pair.requirements));
        else if (v != nullptr && v->name == "RESOURCE_INFORMATIVE_VALUES")
            AppendNested(text, prefix,
                         GetInformativeValuesText(pair.informativeValues, information));
        else
            AppendEntityMember(text, prefix, DIALOG_SERVICE_RESOURCES, column, pair, -1);
    }
    if (prefix == '{')
        text += '{';
    return text + "}]";
}

// The order's object with its members where their columns stand, then "Lines" with one object
// per line when the set has line columns. An order without lines still writes its object once.
std::string GetOrderDataText(int index)
{
    const COrders& orders = ModelContext().orders;
    if (index < 0 || index >= orders.GetSize())
        return {};
    COrder& order = *orders[index];
    const CTrevantorVariables& catalogue = TrevantorVariables();
    const CVariableDefinitionList* information =
        TrevantorVariables().GetKeySet(KEYS_ORDER).GetDefinitionList(VAR_ORDER_INFO);
    const int columns = ColumnCountOf(DIALOG_SERVICE_ORDERS);
    const TTrevantorVariablesShowed* set = catalogue.GetDialogColumns(DIALOG_SERVICE_ORDERS);
    // The set may be null, but then there are 0 columns and this is not called.
    auto isLineColumn = [set](int column) {
        return set->GetColumnEntityKind(column) == ENTITY_ORDER_LINE;
    };
    // Starts at the column count, which means no line columns. Visible columns before the one
    // found go into the order's object; from it on, all go into the line objects, so the order of
    // the set matters.
    int firstLineColumn = columns;
    for (int column = 0; column < columns; ++column)
        if (catalogue.GetShownColumnVariable(DIALOG_SERVICE_ORDERS, column) != nullptr &&
            isLineColumn(column)) {
            firstLineColumn = column;
            break;
        }

    std::string text = "data:[";
    char prefix = '{';
    // Works on the shared text and prefix, so each call continues the object that is open at that
    // moment, be it the order's or a line's.
    auto appendColumns = [&](int from, int to, int line) {
        for (int column = from; column < to; ++column) {
            const TVarKeyStruct* v =
                catalogue.GetShownColumnVariable(DIALOG_SERVICE_ORDERS, column);
            if (v != nullptr && v->name == "ORDER_REQUIREMENTS")
                AppendNested(text, prefix, GetRequirementsText(order.requirements));
            else if (v != nullptr && v->name == "ORDER_INFORMATIVE_VALUES")
                AppendNested(text, prefix,
                             GetInformativeValuesText(order.informativeValues, information));
            else
                AppendEntityMember(text, prefix, DIALOG_SERVICE_ORDERS, column, order, line);
        }
    };
    // The order's own members, read with its first line.
    appendColumns(0, firstLineColumn, order.lines.GetSize() > 0 ? 0 : -1);
    if (firstLineColumn < columns) {
        // If the order has no members of its own, this also opens its object.
        AppendNested(text, prefix, ",Lines:[");
        for (int line = 0; line < order.lines.GetSize(); ++line) {
            char linePrefix = '{';
            // appendColumns reads `prefix`, so each line's object borrows it with a fresh '{'
            // while linePrefix keeps the order's. It is put back after the line; otherwise the
            // order's object would be continued with the line's state.
            std::swap(prefix, linePrefix);
            appendColumns(firstLineColumn, columns, line);
            // A line whose columns wrote nothing still gets its empty object, so the objects in
            // "Lines" match the order's lines one to one.
            if (prefix == '{')
                text += '{';
            text += "},";
            prefix = linePrefix;
        }
        text += ']';
    }
    if (prefix == '{')
        text += '{';
    return text + "}]";
}
