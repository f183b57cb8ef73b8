#pragma once

#include "platform/OleDate.h"
#include "routing/RoutingEngine.h"

#include <array>
#include <climits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CRouting;

// Bounding box of a route's step points in routing coordinates: left the smallest x, top the
// largest y, right the largest x, bottom the smallest y.
struct TRouteBox
{
    int left = INT_MAX;
    int top = -INT_MAX;
    int right = -INT_MAX;
    int bottom = INT_MAX;

    void Reset() { *this = TRouteBox{}; }
    bool IsEmpty() const { return left > right || bottom > top; }
    void Include(int x, int y);
    // The box with a fifth of its size as margin; the right and bottom margins are measured on
    // the box already widened to the left and at the top. Computed in 64 bits, clamped to int.
    TRouteBox Widened() const;
};

// One step of a listed route: the 17 elements the indications list shows.
struct TRouteStep
{
    std::string description;
    std::string direction;
    std::string road;
    trv::OleDate time;
    double km = 0.0;
    double diffKm = 0.0;
    std::string coordinates; // "x,y" in routing coordinates
    int compass = 0;
    int map = 0;
    std::string symbol;
    std::string comment;
    std::string entryId;
    std::string printPoint;
    int restType = 0;
    int stayTime = 0;
    int diffAngle = 0;
    int entryType = 0;
};

inline constexpr int kRouteStepColumns = 17;

// The leading whole number of `text`: an optional sign and decimal digits; 0 without digits.
int LeadingWholeNumber(std::string_view text);
// The x and y of a step's "x,y" text; text after a further comma is ignored.
void StepPoint(std::string_view coordinates, int& x, int& y);
// "%02d-%02d-%02d %02d:%02d:%02d" of day, month, year, hour, minute, second; all -1 when the
// date is not valid.
std::string StepTimeText(const trv::OleDate& time);
std::array<std::string, kRouteStepColumns> StepTexts(const TRouteStep& step);

// The totals of a route: "%.3f" of the kilometres and "%02d:%02d (%d)" of the minutes.
std::string RouteDistanceText(float km);
std::string RouteTimeText(int minutes);

// One station of a route: its name and its position in degrees, kept at full precision.
struct TRouteStation
{
    std::string name;
    double longitude = 0.0;
    double latitude = 0.0;
};

// A stop of a planned trip as the route sees it.
struct TPlanStop
{
    int type = 0;
    double longitude = 0.0;
    double latitude = 0.0;
    std::string name;
};

// Depot, load, unload, delivery, collection and the distribution platform's two stops are
// places the lorry drives to; rests, waits and returns are not.
bool IsRouteStationStop(int stopType);
// The stations of one trip, or of all trips in order when `trip` is -1.
std::vector<TRouteStation> StationsFromTrips(const std::vector<std::vector<TPlanStop>>& trips,
                                             int trip);

// Where a calculated route is drawn: the map view implements it.
class MapRouteSink
{
  public:
    virtual ~MapRouteSink() = default;
    virtual void DrawRoute(const std::vector<TRoutingPoint>& points) = 0;
    virtual void SetExtent(int left, int top, int right, int bottom) = 0;
    virtual void RemoveRoute() = 0;
    virtual void Refresh(int mode) = 0;
};

// One "ROUTES" record: a step of a planned route for the routes report.
struct TRouteRecord
{
    std::string plate;
    int trip = -1;
    trv::OleDate date;
    int stopId = 0;
    std::string description;
    std::string direction;
    std::string road;
    std::string time;
    float km = 0.0f;
};

// Where export mode writes its records (the data exchange engine in the program).
class RouteRecordSink
{
  public:
    virtual ~RouteRecordSink() = default;
    virtual bool Open() = 0;
    virtual void Write(const TRouteRecord& record) = 0;
    virtual void Close() = 0;
};
// Writes the "ROUTES" definition through the data exchange engine.
std::unique_ptr<RouteRecordSink> MakeFetchRouteSink();

// A pair's planned route: the stops of its trips in the best solution, the plate of its truck
// ("" without one) and the plan's date.
struct TPairRoute
{
    std::vector<std::vector<TPlanStop>> trips;
    std::string plate;
    trv::OleDate date;
};

// What the route pages show; the widgets implement it, tests record it.
class RouteView
{
  public:
    virtual ~RouteView() = default;
    virtual void ClearIndications() = 0;
    virtual void AddIndication(const std::array<std::string, kRouteStepColumns>& texts) = 0;
    virtual void ShowTotals(const std::string& distance, const std::string& time) = 0;
};

// The steps of the provider's listing: time, km, difference, point, road, bearing, turn and
// point type of each row.
std::vector<TRouteStep> StepsOfListing(const TJunctionListing& listing);

// A route calculation through the routing provider: stations in, steps listed or exported, the
// route drawn and its totals shown. A second call while one runs (a message pumped during the
// wait) answers 1 at once.
class CRouteCalculation
{
  public:
    CRouteCalculation(CRouting& routing, RouteView& view, MapRouteSink* map)
        : m_routing(routing), m_view(view), m_map(map)
    {
    }

    // The export's pair data: the plate ("" without truck), the trip and the plan's date.
    struct TExport
    {
        RouteRecordSink* sink = nullptr;
        std::string plate;
        int trip = -1;
        trv::OleDate date;
    };

    // 1 when a route was calculated (or one is running), 0 otherwise; fewer than two stations
    // never reach the provider.
    int CalcRoute(const std::vector<TRouteStation>& stations, const std::string& progressText,
                  const TExport* exportTo = nullptr);
    void ClearRouteOnMap();
    // The map arrives after the dialog; a route drawn on the map left keeps its flag, so the
    // next calculation removes it from the new map, which never had it.
    void SetMap(MapRouteSink* map) { m_map = map; }

    bool IsCalculating() const { return m_bCalculating; }
    bool RouteShown() const { return m_bRouteShown; }
    const TRouteBox& Box() const { return m_rcRoute; }

  private:
    void ListRoute(const TExport* exportTo);
    void ShowRouteOnMap(const std::vector<TRoutingPoint>& points);

    CRouting& m_routing;
    RouteView& m_view;
    MapRouteSink* m_map;
    TRouteBox m_rcRoute;
    bool m_bCalculating = false;
    bool m_bRouteShown = false;
};
