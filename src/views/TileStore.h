#pragma once

#include <QImage>
#include <QObject>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CRoadTileRenderer;

// Where the map's tiles come from: [MapView] of the configuration file. With neither a server
// nor a folder the map draws a plain background with a graticule and opens no connection.
struct TTileSettings
{
    // URL template with {z}, {x} and {y}; empty: no downloads.
    std::string server;
    // Tiles on disk as <folder>/<z>/<x>/<y>.png; read before the server.
    std::string folder;
    // Drawn in a corner of the map whenever tiles are drawn.
    std::string attribution;
    // Downloaded tiles are kept here, one folder per server template; tiles drawn from road
    // data, one folder per road data.
    std::string cacheFolder;
    // Road data the tiles are drawn from when neither a server nor a folder is configured.
    std::string roadData;

    bool Enabled() const { return !server.empty() || !folder.empty() || !roadData.empty(); }
    // Tiles not on disk are fetched or drawn by the store's workers.
    bool Produced() const { return !server.empty() || !roadData.empty(); }
    // The URL of one tile.
    std::string TileUrl(int z, int x, int y) const;
    // The cache file of one tile.
    std::string CacheFile(int z, int x, int y) const;

    // "TileServer", "TileFolder" and "TileAttribution" of [MapView]; the cache under
    // $XDG_CACHE_HOME/Trevantor/tiles. Without either source, the road data that
    // "NodeGraphPath" names, when there are some.
    static TTileSettings Read(const std::string& configurationFile);
    // Tiles drawn from the road data in `folder`, cached under $XDG_CACHE_HOME/Trevantor/roads.
    static TTileSettings FromRoadData(const std::string& folder);
};

// The tiles the map draws: held in memory on the GUI thread, read from the folder or the cache
// on first use, downloaded (or drawn from road data) otherwise by four workers, each arrival
// announced on the GUI thread.
class CTileStore : public QObject
{
    Q_OBJECT

  public:
    explicit CTileStore(TTileSettings settings, QObject* parent = nullptr);
    ~CTileStore() override;

    const TTileSettings& Settings() const { return m_settings; }

    // The tile when it is held or on disk; null otherwise, and its download is queued. Rows
    // outside the world have no tile; columns wrap around it.
    const QImage* Tile(int z, int x, int y);

    // Downloads queued or running.
    int PendingDownloads() const;
    // The roads the tiles are drawn from, once a worker has read them; null before, or without
    // road data.
    std::shared_ptr<const CRoadTileRenderer> Roads() const;

  Q_SIGNALS:
    void tileArrived(int z, int x, int y);

  private:
    struct TRequest
    {
        std::uint64_t key = 0;
        int z = 0;
        int x = 0;
        int y = 0;
    };
    // What the download workers share with the store. The workers hold it, not the store: a
    // worker stuck on a server that never answers outlives the store without touching it.
    struct TDownloads
    {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<TRequest> queue;
        std::unordered_set<std::uint64_t> pending;
        // Set (under the mutex) when the store goes; the store is told of nothing after.
        CTileStore* receiver = nullptr;
        int running = 0;
        // Read by the first worker that draws a tile.
        std::once_flag roadsRead;
        std::shared_ptr<const CRoadTileRenderer> roads;
    };

    static std::uint64_t Key(int z, int x, int y);
    void Remember(std::uint64_t key, QImage image);
    void Queue(std::uint64_t key, int z, int x, int y);
    static void RunWorker(std::shared_ptr<TDownloads> downloads, TTileSettings settings);
    static QImage Download(const TTileSettings& settings, const TRequest& request);
    static QImage Draw(TDownloads& downloads, const TTileSettings& settings,
                       const TRequest& request);
    void Arrived(std::uint64_t key, int z, int x, int y, QImage image);

    struct THeldTile
    {
        QImage image;
        std::uint64_t lastUse = 0;
    };

    TTileSettings m_settings;
    // GUI thread only.
    std::unordered_map<std::uint64_t, THeldTile> m_held;
    std::unordered_set<std::uint64_t> m_absent;
    std::uint64_t m_useClock = 0;

    std::shared_ptr<TDownloads> m_downloads;
    std::vector<std::thread> m_workers;
};
