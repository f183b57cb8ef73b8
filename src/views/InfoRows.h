#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// The rows of the info panel's two lists, built from plain values gathered under the engine's
// readers' lock and applied to the list controls after it is released. Nothing here knows Qt,
// so a test feeds a plan of a few lines and reads the rows back.

namespace info_rows {

// Colours are COLORREF values (0x00BBGGRR) as the list controls take them.
inline constexpr uint32_t kDefaultColor = 0xFF000000;
inline constexpr int32_t kNoBackground = -1;
inline constexpr uint32_t kGroupTotalsColor = 0xFF6666;
inline constexpr uint32_t kGlobalTotalsColor = 0x00FF0000;

struct TInfoGroup
{
    int id = 0;
    std::string title;
};

struct TInfoRow
{
    std::vector<std::string> texts;
    // Per column, the value the list sorts by where `numeric` is set.
    std::vector<float> values;
    std::vector<char> numeric;
    uint32_t textColor = kDefaultColor;
    int32_t backColor = kNoBackground;
    int image = -1;
    int rowData = -1; // the pair index, or L+1..L+3 for the rows outside the plan
    int group = 0;
    std::string tooltip;
};

struct TInfoSnapshot
{
    std::vector<TInfoGroup> groups;
    std::vector<TInfoRow> rows;
    // Rows sorted apart from the others (first and last row, inclusive): each group's pairs, so
    // a sort never moves a totals row.
    std::vector<std::pair<int, int>> sortRanges;
};

// ---- Trucks list ----------------------------------------------------------------------------

// One pair as the trucks list needs it; per shown column its text and, when numeric, its value.
struct TInfoPair
{
    std::vector<std::string> texts;
    std::vector<float> values;
    std::vector<char> numeric;
    // The pair's text of the grouping column when that column is kept for grouping only.
    std::string groupValue;
    uint32_t textColor = kDefaultColor;
    int32_t backColor = kNoBackground;
    bool deactivated = false;
    bool mixesOrderKinds = false;
    // -1 without a driver; else the pair the driver record designates as his own.
    int driverPairRow = -1;
    int tripCount = 0;
    int firstTripStops = 0;
    // The trips hold an order without a prefixed resource (kept by the evaluation).
    bool holdsUnprefixedOrder = false;
};

struct TTrucksOptions
{
    bool hideDeactivated = false;
    bool hideNotWorking = false;
    bool hideRepeatedDrivers = false;
    // [Configuration] "EstadisticasGlobales": anything but "NO" or "N" adds the statistics rows.
    std::string globalStatistics = "NO";
};

// The dictionary's texts, already translated by the caller.
struct TTrucksTexts
{
    std::string resources = "Recursos";
    std::string totals = "Totales";
    std::string globalTotals = "Totales Globales";
    std::string notPlanned = "No Planificados";
    std::string totalsRow = "Rpt_Totals";
    std::string minimum = "Minimum";
    std::string maximum = "Maximum";
    std::string median = "Median";
    std::string deviation = "Deviation";
    std::string deactivated = "Deactivated";
    std::string notScheduled = "NotScheduled";
    std::string notLocated = "NotLocated";
    std::string groupingKey; // the grouping key translated
};

struct TTrucksInput
{
    std::vector<TInfoPair> pairs;
    int columnCount = 0;
    // The grouping key's position among the shown columns; -1 when not grouped or not shown.
    int groupingColumn = -1;
    // Grouped by each pair's `groupValue` (a grouping column that is not shown).
    bool groupedByValue = false;
    TTrucksOptions options;
    TTrucksTexts texts;
    int deactivatedOrders = 0;
    int notScheduledOrders = 0;
    int notLocatedOrders = 0;
    int notLocatedDeactivatedOrders = 0;
    uint32_t notLocatedColor = kDefaultColor;
    // Formats a totals cell like the column's values; "%g" when unset.
    std::function<std::string(int column, float value)> formatValue;
};

// Whether the hide options leave the pair off the list (the grouping aside).
bool IsPairHidden(const TInfoPair& pair, int pairIndex, const TTrucksOptions& options);

// Statistics of one numeric column over the rows that have a value in it.
struct TColumnStatistics
{
    bool hasValue = false;
    float minimum = -1.0f;
    float maximum = -1.0f;
    float total = 0;
    float mean = 0;
    float deviation = 0;
};

// `rows` is the number of rows the means and deviations divide by, every row counted.
std::vector<TColumnStatistics> ComputeStatistics(const std::vector<const TInfoPair*>& pairs,
                                                 int columnCount, int rows);

bool WantsGlobalStatistics(const std::string& setting);

TInfoSnapshot BuildTrucksRows(const TTrucksInput& input);

// ---- Orders list ----------------------------------------------------------------------------

// One stop of a trip as the orders list needs it.
struct TInfoStop
{
    int kind = 0;
    int order = -1; // -1: the stop serves no order
    int orderLines = 1;
    int assignedTrip = -1; // the order's "ASSIGNED_TRIP"
    bool orderAssigned = false;
    bool servedInRealTime = false; // "REAL_TIME_SERVED" or "REAL_TIME_LOADED"
    std::vector<std::string> texts;
    uint32_t textColor = kDefaultColor;
    int32_t backColor = kNoBackground;
    std::string tooltip;
};

struct TInfoTrip
{
    bool mixesOrderKinds = false;
    std::vector<TInfoStop> stops;
};

struct TOrdersOptions
{
    bool hideAuxStopPoints = false;
    int oneLinePerTrip = 0; // 0, 1 or 2 (fictitious pairs only)
};

struct TOrdersInput
{
    int pairIndex = 0;
    int pairCount = 0;
    bool fictitious = false;
    std::vector<TInfoTrip> trips;    // in start-time order
    std::vector<char> orderStopOnly; // per shown column
    TOrdersOptions options;
    std::string tripKey = "Viaje";   // translated
    std::string tripsKey = "Viajes"; // translated
};

// The orders list's row arrays, one entry per row.
struct TOrdersRows
{
    TInfoSnapshot snapshot;
    std::vector<int> orders;
    std::vector<int> tripPositions;
    std::vector<int> kinds;
    // The stop a row shows, counted over all the pair's trips: rows and stops part where
    // auxiliary stops are hidden or one line stands for a trip.
    std::vector<int> stops;
};

TOrdersRows BuildTripRows(const TOrdersInput& input);
// The same written over `rows` of the last refill, whose rows keep their storage.
void BuildTripRows(const TOrdersInput& input, TOrdersRows& rows);

// One order outside the plan: its texts and its own colour as the background.
struct TOutsideOrder
{
    int order = -1;
    std::vector<std::string> texts;
    int32_t backColor = kNoBackground;
};

TOrdersRows BuildOutsideRows(const std::vector<TOutsideOrder>& orders, const std::string& title);

// ---- Route export ---------------------------------------------------------------------------

// "Rutas <plate>.csv" with "/" and control characters of the plate made "_".
std::string RouteExportFileName(const std::string& plate);
// The cells joined by ";", a cell holding ";", a quote or a line break quoted with doubled quotes.
std::string RouteExportLine(const std::vector<std::string>& cells);
// Writes one line per row; false when the file cannot be written.
bool WriteRouteExport(const std::string& path, const std::vector<TInfoRow>& rows);

} // namespace info_rows
