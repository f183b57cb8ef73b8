/*
 * Routes the plan's segments along the roads on one worker thread and keeps the results for the
 * window's thread to draw. Request queues the segments not known yet, Work routes them one at a
 * time without holding the lock, and TakeRouted, posted back to the window's thread, files them in
 * m_legs, where Find reads them. The queue, the router and the finished legs are shared under
 * m_lock, while m_legs belongs to the window's thread alone. An epoch number ties every result to
 * the road data it was routed on.
 */
#include "views/RoadLegs.h"

#include "routing/RoutingMapAndGuideClient.h"
#include "views/PlanDrawing.h"

#include <QMetaObject>

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace trv::map {

namespace {

// Attempts at a leg that a cancel or a reload keeps cutting short.
constexpr int kMaximumAttempts = 3;

TMapRect BoxOf(const std::vector<TMapPoint>& points)
{
    TMapBox box;
    for (const TMapPoint& point : points)
        box.Add(point);
    return box.Rect();
}

TRoutingPoint RoutingPointOf(const TMapPoint& at)
{
    const CDoublePoint degrees = MapUnitsToGeo(at.x, at.y);
    return RoutingPointFromDegrees(degrees.x, degrees.y);
}

} // namespace

std::size_t CRoadLegs::TLegKeyHash::operator()(const TLegKey& key) const
{
    // x fills the high 32 bits and y the low ones. The step through uint32_t keeps a negative y
    // from spreading its sign over x's half: (1, -1) packs to 0x00000001FFFFFFFF.
    const auto pack = [](const TMapPoint& point) {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(point.x)) << 32) |
               static_cast<std::uint32_t>(point.y);
    };
    const std::hash<std::uint64_t> hash;
    // The multiplier makes the order of the ends count; with a plain xor the leg back would always
    // collide with the leg out.
    return hash(pack(key.from)) ^ (hash(pack(key.to)) * 0x9E3779B97F4A7C15ull);
}

CRoadLegs::CRoadLegs(QObject* parent) : QObject(parent) {}

CRoadLegs::~CRoadLegs()
{
    {
        // The flag is set under the lock so that the worker cannot test it, miss the change and
        // then sleep through the notification.
        const std::lock_guard<std::mutex> lock(m_lock);
        m_stop = true;
        m_queue.clear();
    }
    m_wake.notify_one();
    // The thread exists only once a Request had something to route. The join must end before the
    // members that Work uses are destroyed.
    if (m_worker.joinable())
        m_worker.join();
}

void CRoadLegs::SetRoads(TLegRouter router, const std::string& roadData)
{
    // Drop takes m_lock itself and the mutex is not recursive, so this comes before the lock
    // below.
    if (roadData != m_roadData) {
        Drop();
        m_roadData = roadData;
    }
    // Read before the router is moved away. An empty std::function gives false, which makes Find
    // and Request return at once.
    m_shown = static_cast<bool>(router);
    const std::lock_guard<std::mutex> lock(m_lock);
    m_router = std::move(router);
    if (!m_router)
        m_queue.clear();
}

void CRoadLegs::Drop()
{
    m_legs.clear();
    const std::lock_guard<std::mutex> lock(m_lock);
    m_queue.clear();
    m_routed.clear();
    // A leg in the worker's hands cannot be recalled, but it carries the number it started with:
    // begun at 3 and finished at 4, it is skipped by TakeRouted.
    ++m_epoch;
}

void CRoadLegs::Request(const CPlanRenderList& list)
{
    if (!m_shown)
        return;
    std::deque<TQueued> wanted;
    std::unordered_set<TLegKey, TLegKeyHash> queued;
    for (const TPlanSegment& segment : list.segments) {
        const TLegKey key{segment.from, segment.to};
        // Left out are segments without length, legs already answered (those without a road too)
        // and repeats within the list.
        if (key.from == key.to || m_legs.contains(key) || !queued.insert(key).second)
            continue;
        wanted.push_back({key, 0});
    }
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_queue = std::move(wanted);
        if (m_queue.empty())
            return;
        // Started at the first real need and kept for later requests, which only wake it.
        if (!m_worker.joinable())
            m_worker = std::thread([this] { Work(); });
    }
    m_wake.notify_one();
}

int CRoadLegs::Waiting() const
{
    const std::lock_guard<std::mutex> lock(m_lock);
    // The leg being routed has left m_queue and is not in m_routed yet, so it is counted apart.
    return static_cast<int>(m_queue.size() + m_routed.size()) + m_routing;
}

const TRoadLeg* CRoadLegs::Find(const TMapPoint& from, const TMapPoint& to) const
{
    if (!m_shown || m_legs.empty())
        return nullptr;
    const auto found = m_legs.find({from, to});
    // An entry without points records that the roads gave nothing, so the caller gets null as for
    // an unknown leg. A returned pointer lasts until the next Drop.
    return found == m_legs.end() || found->second.points.empty() ? nullptr : &found->second;
}

void CRoadLegs::Work()
{
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        // Without a router the worker sleeps even if legs are queued.
        m_wake.wait(lock, [this] { return m_stop || (!m_queue.empty() && m_router); });
        if (m_stop)
            return;
        TQueued leg = m_queue.front();
        m_queue.pop_front();
        // Router and epoch are copied under the lock, as SetRoads may replace both while this leg
        // is being routed.
        const TLegRouter router = m_router;
        const int epoch = m_epoch;
        ++m_routing;
        // Routing runs unlocked, so the window's thread can queue, drop and count meanwhile.
        lock.unlock();
        TRouted routed{leg.key, epoch, ELegRouting::kNoRoad, {}};
        routed.result = router(leg.key.from, leg.key.to, routed.points);
        lock.lock();
        --m_routing;
        if (routed.result == ELegRouting::kStopped) {
            // Attempts go 0 to 1 and 1 to 2 with a new place at the back, and the third stop gives
            // up. Such a leg gets no entry in m_legs, so a later Request may ask for it again.
            // After a drop it is not requeued, since it belongs to the old road data.
            if (++leg.attempts < kMaximumAttempts && epoch == m_epoch)
                m_queue.push_back(leg);
            continue;
        }
        m_routed.push_back(std::move(routed));
        // One posted call serves every leg finished before it runs; the flag keeps a fast worker
        // from flooding the event loop.
        if (!m_takePosted) {
            m_takePosted = true;
            QMetaObject::invokeMethod(
                this, [this] { TakeRouted(); }, Qt::QueuedConnection);
        }
    }
}

void CRoadLegs::TakeRouted()
{
    std::vector<TRouted> routed;
    int epoch = 0;
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        // The swap and the cleared flag share one lock: a leg finished just afterwards posts a new
        // call and is not left behind.
        routed.swap(m_routed);
        m_takePosted = false;
        epoch = m_epoch;
    }
    bool arrived = false;
    for (TRouted& leg : routed) {
        if (leg.epoch != epoch)
            continue;
        TRoadLeg& kept = m_legs[leg.key];
        if (leg.result != ELegRouting::kRouted || leg.points.size() < 2)
            continue; // kept empty: the straight segment stays, and it is not asked again
        kept.box = BoxOf(leg.points);
        kept.points = std::move(leg.points);
        arrived = true;
    }
    // Emitted once for the whole batch and with the lock released, so a connected slot may call
    // back into this object.
    if (arrived)
        Q_EMIT legsArrived();
}

// ---- The provider's roads ---------------------------------------------------------------------

TLegRouter ProviderLegRouter(CRoutingMapAndGuide& provider)
{
    return [&provider](const TMapPoint& from, const TMapPoint& to, std::vector<TMapPoint>& points) {
        std::vector<TRoutingPoint> road;
        bool stopped = false;
        points.clear();
        if (!provider.RoadPoints(RoutingPointOf(from), RoutingPointOf(to), road, stopped))
            return stopped ? ELegRouting::kStopped : ELegRouting::kNoRoad;
        // The road starts and ends where it meets the places' nearest streets: the places joined.
        points.reserve(road.size() + 2);
        points.push_back(from);
        // Road points come in hundred-thousandths of a degree: 250000 is 2.5 degrees.
        for (const TRoutingPoint& point : road)
            points.push_back(GeoToMapUnits({point.x / 100000.0, point.y / 100000.0}));
        points.push_back(to);
        // Where the road begins or ends exactly on a place, the joined point would appear twice.
        // If everything falls together in one point, TakeRouted treats the leg as having no road.
        points.erase(std::unique(points.begin(), points.end()), points.end());
        return ELegRouting::kRouted;
    };
}

std::string RoadDataKey(const CRoutingMapAndGuide& provider, const TWayClosures& closures)
{
    // A change in any of the three parts changes the key and makes SetRoads drop the legs. The
    // line breaks keep the key from being empty, so it differs from the one passed when the legs
    // are hidden.
    return provider.RoadFolder() + "\n" + std::to_string(provider.RoadDataPreparations()) + "\n" +
           ClosuresText(closures);
}

void RequestPlanLegs(CRoadLegs& legs, CRoutingMapAndGuide& provider, const TWayClosures& closures,
                     const CPlanRenderList& plan)
{
    if (!PlanDistancesOnRoads(provider)) {
        legs.SetRoads({}, {});
        return;
    }
    // The roads go first: Request does nothing while the legs are hidden, and a change of road
    // data would empty the queue it had just filled.
    legs.SetRoads(ProviderLegRouter(provider), RoadDataKey(provider, closures));
    legs.Request(plan);
}

} // namespace trv::map
