/*
 * Stands in for the provider, map, record writer and view around a route calculation, with no real
 * routing behind them. The provider hands back what the test scripted, while the three recorders
 * store or count what they are told. A test therefore fills in the script first and reads the
 * public fields afterwards.
 */
#pragma once

// Fakes of a route calculation's surroundings: a provider answering a scripted itinerary, and
// recording map and "ROUTES" writers.

#include "NullRouting.h"
#include "routing/RouteListing.h"
#include "routing/Routing.h"

#include <functional>
#include <string>
#include <vector>

// A provider that answers a scripted itinerary and totals; `during` runs inside the wait, as a
// message pumped there would.
class ScriptedRouting : public CNullRouting
{
  public:
    TItinerary itinerary;
    bool succeed = true;
    int calls = 0;
    std::vector<TRoutingPoint> lastStations;
    std::function<void()> during;

    void GeoToRouting(double x, double y, int& outX, int& outY) override
    {
        const TRoutingPoint point = RoutingPointFromDegrees(x, y);
        outX = point.x;
        outY = point.y;
    }
    int GetRouteItinerary(int& route, TItinerary& rows) override
    {
        route = 1;
        rows = itinerary;
        return 0;
    }
    bool CalcRouteAndWait(const std::vector<TRoutingPoint>& stations, const std::string&) override
    {
        ++calls;
        lastStations = stations;
        // Runs after the stations are recorded but before the totals are set, so the callback
        // still sees the previous totals.
        if (during)
            during();
        // Both totals are written even when `succeed` is false; 125 minutes is 2 h 5 min.
        m_fRouteKm = 12.3456f;
        m_nRouteMinutes = 125;
        return succeed;
    }
};

struct RecordingMap : MapRouteSink
{
    // Keeps the order across all four methods, while `drawn` and `extent` hold only the latest
    // values.
    std::vector<std::string> calls;
    std::vector<TRoutingPoint> drawn;
    TRouteBox extent;
    void DrawRoute(const std::vector<TRoutingPoint>& points) override
    {
        calls.push_back("draw");
        drawn = points;
    }
    void SetExtent(int l, int t, int r, int b) override
    {
        calls.push_back("extent");
        extent = {l, t, r, b};
    }
    void RemoveRoute() override { calls.push_back("remove"); }
    void Refresh(int mode) override { calls.push_back("refresh" + std::to_string(mode)); }
};

struct RecordingSink : RouteRecordSink
{
    std::vector<TRouteRecord> records;
    int opened = 0, closed = 0;
    // The comma operator counts the call and then yields true, so opening never fails.
    bool Open() override { return ++opened, true; }
    void Write(const TRouteRecord& record) override { records.push_back(record); }
    void Close() override { ++closed; }
};

struct RecordingView : RouteView
{
    std::vector<std::array<std::string, kRouteStepColumns>> rows;
    std::string distance, time;
    int cleared = 0;
    // Only counts: rows of an earlier filling stay in `rows` and later ones follow them.
    void ClearIndications() override { ++cleared; }
    void AddIndication(const std::array<std::string, kRouteStepColumns>& texts) override
    {
        rows.push_back(texts);
    }
    void ShowTotals(const std::string& d, const std::string& t) override
    {
        distance = d;
        time = t;
    }
};
