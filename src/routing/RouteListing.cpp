/*
 * Turns the planned stops of trips into routing stations, has the provider calculate a road route
 * through them, and lists the resulting steps. CalcRoute drives the sequence: it clears the
 * previous output, converts degrees to routing coordinates and waits for the provider; then
 * ListRoute reads the steps back and the totals are shown. The steps go either to the view,
 * followed by drawing on the map, or as records to an export sink, with no drawing. The box of the
 * step points grows while ListRoute runs and must be complete before ShowRouteOnMap takes the map
 * extent from it.
 */
#include "routing/RouteListing.h"

#include "KLV/Fetch.h"
#include "KLV/Trace.h"
#include "routing/Routing.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace {

int ClampToInt(std::int64_t value)
{
    // Clamping comes before the cast, so 3000000000 becomes 2147483647 instead of wrapping to a
    // negative coordinate.
    return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

// A fifth of a difference, cut towards zero like the integer conversion of 0.2 x difference.
std::int64_t Margin(std::int64_t difference)
{
    return difference / 5;
}

std::string Format(const char* format, auto... values)
{
    // snprintf stops at the buffer size, so a longer text is cut to 95 characters rather than
    // overrunning.
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, format, values...);
    return buffer;
}

} // namespace

void TRouteBox::Include(int x, int y)
{
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::max(top, y);
    bottom = std::min(bottom, y);
}

TRouteBox TRouteBox::Widened() const
{
    // The order matters, because r is measured from the new l and b from the new t. A box from 0
    // to 100 both ways gets l = -20 and t = 120, then r = 100 + 120 / 5 = 124 and b = 0 - 120 / 5
    // = -24. A side shorter than 5 gets no margin on its first edge.
    const std::int64_t l = std::int64_t{left} - Margin(std::int64_t{right} - left);
    const std::int64_t t = std::int64_t{top} + Margin(std::int64_t{top} - bottom);
    const std::int64_t r = std::int64_t{right} + Margin(std::int64_t{right} - l);
    const std::int64_t b = std::int64_t{bottom} - Margin(t - bottom);
    return TRouteBox{ClampToInt(l), ClampToInt(t), ClampToInt(r), ClampToInt(b)};
}

int LeadingWholeNumber(std::string_view text)
{
    std::size_t at = 0;
    bool negative = false;
    // The sign is consumed only at the start; a sign with no digit after it still gives 0.
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        negative = text[at++] == '-';
    std::int64_t value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        value = value * 10 + (text[at] - '0');
        // Checked after each digit, so value never grows beyond about ten times INT_MAX and cannot
        // overflow its 64 bits, however long the digits run.
        if (value > INT_MAX)
            return negative ? INT_MIN : INT_MAX;
    }
    return static_cast<int>(negative ? -value : value);
}

void StepPoint(std::string_view coordinates, int& x, int& y)
{
    const std::size_t comma = coordinates.find(',');
    // Without a comma, substr up to npos takes the whole text: "12" gives x = 12 and y = 0.
    x = LeadingWholeNumber(coordinates.substr(0, comma));
    y = comma == std::string_view::npos ? 0 : LeadingWholeNumber(coordinates.substr(comma + 1));
}

std::string StepTimeText(const trv::OleDate& time)
{
    int year = -1, month = -1, day = -1, hour = -1, minute = -1, second = -1;
    // All six parts are reset together, so a failed GetParts leaves no mixture of real and missing
    // parts; the text is then "-1--1--1 -1:-1:-1".
    if (!time.IsValid() || !time.GetParts(year, month, day, hour, minute, second))
        year = month = day = hour = minute = second = -1;
    return Format("%02d-%02d-%02d %02d:%02d:%02d", day, month, year, hour, minute, second);
}

std::array<std::string, kRouteStepColumns> StepTexts(const TRouteStep& step)
{
    // The position in this array is the column in the indications list, so the order has to follow
    // the list. Leaving an element out would still compile, shifting the later texts and leaving
    // the last one empty.
    return {step.description,
            step.direction,
            step.road,
            StepTimeText(step.time),
            Format("%.2f", step.km),
            Format("%.2f", step.diffKm),
            step.coordinates,
            Format("%d", step.compass),
            Format("%d", step.map),
            step.symbol,
            step.comment,
            step.entryId,
            step.printPoint,
            Format("%d", step.restType),
            Format("%d", step.stayTime),
            Format("%d", step.diffAngle),
            Format("%d", step.entryType)};
}

std::string RouteDistanceText(float km)
{
    return Format("%.3f", static_cast<double>(km));
}

std::string RouteTimeText(int minutes)
{
    // 125 minutes give "02:05 (125)"; the hours are not wrapped at a day, so 1500 gives "25:00
    // (1500)".
    return Format("%02d:%02d (%d)", minutes / 60, minutes % 60, minutes);
}

bool IsRouteStationStop(int stopType)
{
    return (stopType >= 1 && stopType <= 5) || stopType == 14 || stopType == 15;
}

std::vector<TRouteStation> StationsFromTrips(const std::vector<std::vector<TPlanStop>>& trips,
                                             int trip)
{
    std::vector<TRouteStation> stations;
    for (std::size_t t = 0; t < trips.size(); ++t) {
        // A trip is identified by its position in the outer vector; a number matching no position
        // gives an empty list, which CalcRoute answers with 0.
        if (trip != -1 && static_cast<int>(t) != trip)
            continue;
        for (const TPlanStop& stop : trips[t])
            if (IsRouteStationStop(stop.type))
                stations.push_back({stop.name, stop.longitude, stop.latitude});
    }
    return stations;
}

std::vector<TRouteStep> StepsOfListing(const TJunctionListing& listing)
{
    std::vector<TRouteStep> steps;
    steps.reserve(listing.size());
    double previousKm = 0.0;
    for (const TJunctionRow& junction : listing) {
        TRouteStep step;
        step.time = trv::OleDate(junction.row.time);
        step.km = junction.row.km;
        // The listing's kilometres are cumulative, so rows at 0, 12.5 and 20 give differences of
        // 0, 12.5 and 7.5.
        step.diffKm = junction.row.km - previousKm;
        step.coordinates = junction.row.point;
        step.road = junction.road;
        step.compass = junction.bearing;
        step.diffAngle = junction.turn;
        step.entryType = junction.pointType;
        previousKm = junction.row.km;
        steps.push_back(std::move(step));
    }
    return steps;
}

int CRouteCalculation::CalcRoute(const std::vector<TRouteStation>& stations,
                                 const std::string& progressText, const TExport* exportTo)
{
    // Tested before anything is cleared, so a nested call cannot wipe the box or the view the
    // running calculation is filling.
    if (m_bCalculating)
        return 1;
    m_bCalculating = true;
    ClearRouteOnMap();
    m_view.ClearIndications();
    m_rcRoute.Reset();
    if (stations.size() < 2) {
        // The flag has to drop on this exit too, or every later call would answer 1 without
        // calculating. The previous route is already gone from the view by now.
        m_bCalculating = false;
        return 0;
    }
    std::vector<TRoutingPoint> points;
    points.reserve(stations.size());
    for (const TRouteStation& station : stations) {
        int x = 0, y = 0;
        m_routing.GeoToRouting(station.longitude, station.latitude, x, y);
        points.push_back({x, y});
    }
    const bool calculated = m_routing.CalcRouteAndWait(points, progressText);
    if (calculated) {
        // A listing that fails or is empty does not change the result: the totals are still shown
        // and the answer is still 1.
        ListRoute(exportTo);
        m_view.ShowTotals(RouteDistanceText(m_routing.m_fRouteKm),
                          RouteTimeText(m_routing.m_nRouteMinutes));
    }
    m_bCalculating = false;
    return calculated ? 1 : 0;
}

void CRouteCalculation::ListRoute(const TExport* exportTo)
{
    int route = 0;
    TJunctionListing listing;
    if (m_routing.GetRouteSteps(route, listing) != 0 || listing.empty())
        return;
    // Export data without a sink is treated like no export, so the steps go to the view and the
    // map.
    RouteRecordSink* sink = exportTo != nullptr ? exportTo->sink : nullptr;
    if (sink != nullptr && !sink->Open()) {
        TRV_TRACE(1, "CDlgRoutingTabMapGuide::ListRoute", "%s", "no se puede escribir ROUTES");
        return;
    }
    const std::vector<TRouteStep> steps = StepsOfListing(listing);
    std::vector<TRoutingPoint> points;
    points.reserve(steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const TRouteStep& step = steps[i];
        int x = 0, y = 0;
        StepPoint(step.coordinates, x, y);
        // The box grows in export mode as well, although only the map drawing reads it here.
        m_rcRoute.Include(x, y);
        points.push_back({x, y});
        if (sink != nullptr) {
            TRouteRecord record;
            record.plate = exportTo->plate;
            record.trip = exportTo->trip;
            record.date = exportTo->date;
            // Stop ids are positions in the listing, counted from 0, so a record that fails to
            // write leaves a gap in the numbers.
            record.stopId = static_cast<int>(i);
            record.description = step.description;
            record.direction = step.direction;
            record.road = step.road;
            record.time = StepTimeText(step.time);
            // The report reads the kilometres as the list shows them, with two decimals.
            record.km = std::stof(Format("%.2f", step.km));
            sink->Write(record);
        } else {
            m_view.AddIndication(StepTexts(step));
        }
    }
    if (sink != nullptr)
        sink->Close();
    else
        ShowRouteOnMap(points);
}

void CRouteCalculation::ShowRouteOnMap(const std::vector<TRoutingPoint>& points)
{
    // Returning here leaves m_bRouteShown untouched, so ClearRouteOnMap does not try to remove a
    // route that was never drawn.
    if (m_map == nullptr || m_rcRoute.IsEmpty())
        return;
    const TRouteBox box = m_rcRoute.Widened();
    m_map->DrawRoute(points);
    m_map->SetExtent(box.left, box.top, box.right, box.bottom);
    m_map->Refresh(0);
    m_bRouteShown = true;
}

void CRouteCalculation::ClearRouteOnMap()
{
    if (!m_bRouteShown || m_map == nullptr)
        return;
    // Reached only while the flag says a route is drawn, which makes repeated clearing harmless.
    m_map->RemoveRoute();
    m_map->Refresh(1);
    m_bRouteShown = false;
}

namespace {

// Maps each TRouteRecord to the fields of one "ROUTES" record. The fetch object lives as long as
// the sink, so Open must succeed before Write, and Close ends the sequence.
class FetchRouteSink : public RouteRecordSink
{
  public:
    bool Open() override { return m_fetch.Init("ROUTES", "", "", FETCH_MODE_WRITE) != 0; }
    void Write(const TRouteRecord& record) override
    {
        m_fetch.SetFieldString("ROUTE_PLATE", record.plate);
        m_fetch.SetFieldInt("ROUTE_TRIP", record.trip);
        m_fetch.SetFieldDate("ROUTE_DATE", record.date);
        m_fetch.SetFieldInt("ROUTE_STOP_ID", record.stopId);
        m_fetch.SetFieldString("ROUTE_STOP_DESCRIPTION", record.description);
        m_fetch.SetFieldString("ROUTE_STOP_DIRECTION", record.direction);
        m_fetch.SetFieldString("ROUTE_STOP_ROUTE", record.road);
        m_fetch.SetFieldString("ROUTE_STOP_TIME", record.time);
        m_fetch.SetFieldFloat("ROUTE_STOP_KM", 0, record.km);
        // The report misses the step, the other steps are still written.
        if (!m_fetch.WriteRecord())
            TRV_TRACE(1, "CDlgRoutingTabMapGuide::AddRouteStep", "ROUTES: paso %d no escrito",
                      record.stopId);
        // Runs after a failed write too, so the next step does not start with this one's field
        // values.
        m_fetch.ClearRecord();
    }
    void Close() override { m_fetch.Close(); }

  private:
    CFetch m_fetch;
};

} // namespace

std::unique_ptr<RouteRecordSink> MakeFetchRouteSink()
{
    return std::make_unique<FetchRouteSink>();
}
