#pragma once

#include "routing/RoutingEngine.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The file in a road-data folder that records the extract it was prepared from and its anchor
// point (the junction nearest the extract's centre).
inline constexpr const char* kRoadDataInfoFile = "Roads.ini";
// The waypoints one route of the road-network library is given. Its arrays hold 99 (a 100th
// overruns them and crashes it), and a route of many waypoints, two of them close on one
// segment, crashed it after other routes; leg by leg it routes the same stations safely.
inline constexpr std::size_t kLibraryWaypoints = 2;

struct TRoadDataInfo
{
    std::string extract;
    bool hasAnchor = false;
    double anchorLongitude = 0.0;
    double anchorLatitude = 0.0;
    // The road editor's closures the data were prepared with (ClosuresText).
    std::string closures;
};

bool WriteRoadDataInfo(const std::string& folder, const TRoadDataInfo& info);
TRoadDataInfo ReadRoadDataInfo(const std::string& folder);

// The turn from one compass bearing to another, in (-180, 180]: right positive.
int TurnDegrees(int fromBearing, int toBearing);

// The road routing engine over the road-network library, on road data prepared by its
// planetsplitter. The library keeps global state, so every call into it runs on the engine's
// one thread; the engine's public operations may be called from the main thread.
class RoutinoEngine : public RoutingEngine
{
  public:
    RoutinoEngine();
    ~RoutinoEngine() override;
    RoutinoEngine(const RoutinoEngine&) = delete;
    RoutinoEngine& operator=(const RoutinoEngine&) = delete;

    void SetEvents(RoutingEngineEvents* events) override;
    bool Open(const std::string& folder, std::string& error) override;
    bool IsOpen() const override { return opened_.load(); }
    void Close() override;
    bool SetProfile(const TEngineProfile& profile, std::string& error) override;
    bool CheckPoint(const TRoutingPoint& point, int mode) override;
    bool CalculateSync(const std::vector<TRoutingPoint>& stations, double& metres, double& units,
                       std::string& error) override;
    bool CalculatePoints(const std::vector<TRoutingPoint>& stations,
                         std::vector<TRoutingPoint>& points, bool& stopped) override;
    int NewRoute() override;
    bool SetStations(int route, const std::vector<TRoutingPoint>& stations) override;
    bool StartRoute(int route) override;
    bool ListRoute(int route, int kind, TItinerary& rows) override;
    bool ListJunctions(int route, TJunctionListing& rows) override;
    void CancelRoute(int route) override;
    void ReleaseRoute(int route) override;
    void CancelRouting() override;
    bool CalculateMatrix(const std::vector<TRoutingPoint>& origins,
                         const std::vector<TRoutingPoint>& destinations,
                         std::vector<double>& metres, std::vector<double>& units,
                         const std::function<bool(int)>& rowsDone) override;
    bool StartMatrix(const std::vector<TRoutingPoint>& origins,
                     const std::vector<TRoutingPoint>& destinations) override;

    // Where the library's own profiles and translations are read from.
    static std::string DataFolder();

  private:
    struct Point
    {
        double lon = 0.0; // degrees
        double lat = 0.0;
        double km = 0.0;
        double seconds = 0.0;
        bool station = false;
        int type = 0;     // the library's kind of point
        std::string road; // the road that led to the point
    };
    struct Route
    {
        std::vector<TRoutingPoint> stations;
        std::vector<Point> points;
        double startDate = 0.0;
        bool done = false;
    };
    // A listed row of the point: its time as a date, or elapsed in 10-second units.
    static TItineraryRow RowOf(const Route& route, const Point& point, bool elapsed);
    // The compass bearing from one point to the next, in [0, 360).
    static int BearingDegrees(const Point& from, const Point& to);
    // Whether a junction listing shows the point: stations, described junctions, road changes.
    static bool IsListedJunction(const std::vector<Point>& points, std::size_t index);
    struct Library; // the library's handles, touched only on the engine thread

    // Runs `job` on the engine thread and waits for it.
    void RunAndWait(const std::function<void()>& job);
    void Post(std::function<void()> job);
    void Loop();
    // On the engine thread: the route through the stations; 0 or the library's error code.
    // Only asynchronous routes report progress (and may be stopped by its answer). A failure the
    // library pins on a station leaves that station's position in failedStation, else -1.
    int Calculate(const std::vector<TRoutingPoint>& stations, int generation, bool reportProgress,
                  std::vector<Point>& points, std::string& error, int* failedStation = nullptr);
    // A route of more stations than the library takes, as consecutive routes of as many as it
    // takes, joined.
    int CalculateInParts(const std::vector<TRoutingPoint>& stations, int generation,
                         bool reportProgress, std::vector<Point>& points, std::string& error,
                         int* failedStation);

    // On the engine thread: the matrix cells; false when stopped or without road data.
    bool CalculateRows(const std::vector<TRoutingPoint>& origins,
                       const std::vector<TRoutingPoint>& destinations, int generation,
                       std::vector<double>& metres, std::vector<double>& units,
                       const std::function<bool(int)>& rowsDone);

    std::unique_ptr<Library> library_;
    std::atomic<bool> opened_{false};
    // Moved on by every cancel; a route runs while the generation it started in holds.
    std::atomic<int> generation_{0};
    TRoadDataInfo info_;
    std::shared_ptr<std::atomic<RoutingEngineEvents*>> events_;

    std::mutex routesLock_;
    std::map<int, Route> routes_;
    int nextRoute_ = 0;

    std::mutex jobsLock_;
    std::condition_variable jobsReady_;
    std::deque<std::function<void()>> jobs_;
    bool stop_ = false;
    std::thread thread_;
};
