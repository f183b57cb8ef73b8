#pragma once

#include "routing/WayIndex.h"
#include "views/MapGeometry.h"

#include <QObject>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

class CRoutingMapAndGuide;

namespace trv::map {

class CPlanRenderList;

// A leg of the plan along the roads: its points in map units from one stop to the next, and
// their box for culling.
struct TRoadLeg
{
    std::vector<TMapPoint> points;
    TMapRect box;
};

enum class ELegRouting : std::uint8_t
{
    kRouted,
    kNoRoad,  // the roads cannot give it: the straight segment stays
    kStopped, // cut short by a cancel or a reload: asked again
};

// Routes one leg between two places (map units) into `points`, the places included.
using TLegRouter = std::function<ELegRouting(const TMapPoint& from, const TMapPoint& to,
                                             std::vector<TMapPoint>& points)>;

// The plan's legs along the roads, kept per pair of places. The legs are routed on a worker
// thread of their own; the window's thread only queues them, takes them in and reads them.
class CRoadLegs : public QObject
{
    Q_OBJECT

  public:
    explicit CRoadLegs(QObject* parent = nullptr);
    // Waits for the leg being routed.
    ~CRoadLegs() override;
    CRoadLegs(const CRoadLegs&) = delete;
    CRoadLegs& operator=(const CRoadLegs&) = delete;

    // The router of later legs and the road data it routes on (their folder, preparation and
    // closures): other road data drop every leg. An empty router hides the legs: the plan's
    // distances are straight lines.
    void SetRoads(TLegRouter router, const std::string& roadData);
    // The list's legs not known yet replace what waits to be routed.
    void Request(const CPlanRenderList& list);
    // Forgets every leg and what waits.
    void Drop();

    // The leg from one place to the next; null while it is not routed, when the roads cannot
    // give it, or while the legs are hidden.
    const TRoadLeg* Find(const TMapPoint& from, const TMapPoint& to) const;
    bool Shown() const { return m_shown; }
    // Legs known (routed or not routable), and those waiting or being routed.
    int Known() const { return static_cast<int>(m_legs.size()); }
    int Waiting() const;

  Q_SIGNALS:
    // Routed legs were taken in: the map draws them at its next paint.
    void legsArrived();

  private:
    struct TLegKey
    {
        TMapPoint from;
        TMapPoint to;
        bool operator==(const TLegKey&) const = default;
    };
    struct TLegKeyHash
    {
        std::size_t operator()(const TLegKey& key) const;
    };
    struct TQueued
    {
        TLegKey key;
        int attempts = 0;
    };
    struct TRouted
    {
        TLegKey key;
        int epoch = 0;
        ELegRouting result = ELegRouting::kNoRoad;
        std::vector<TMapPoint> points;
    };

    void Work();
    // On the window's thread: the legs the worker finished.
    void TakeRouted();

    // The window's thread's own.
    std::unordered_map<TLegKey, TRoadLeg, TLegKeyHash> m_legs;
    std::string m_roadData;
    bool m_shown = false;

    // Shared with the worker.
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    TLegRouter m_router;
    std::deque<TQueued> m_queue;
    std::vector<TRouted> m_routed;
    int m_epoch = 0;   // moved on by every drop: what was routed before is not taken in
    int m_routing = 0; // legs being routed now
    bool m_takePosted = false;
    bool m_stop = false;
    std::thread m_worker;
};

// The provider's roads as a router; the provider must outlive the legs that use it.
TLegRouter ProviderLegRouter(CRoutingMapAndGuide& provider);
// What names the provider's road data with the road editor's closures.
std::string RoadDataKey(const CRoutingMapAndGuide& provider, const TWayClosures& closures);
// The plan's legs asked of the provider's roads when the plan's distances are on them; hidden
// otherwise.
void RequestPlanLegs(CRoadLegs& legs, CRoutingMapAndGuide& provider, const TWayClosures& closures,
                     const CPlanRenderList& plan);

} // namespace trv::map
