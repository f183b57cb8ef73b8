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
    // Downloaded tiles are kept here, one folder per server template.
    std::string cacheFolder;

    bool Enabled() const { return !server.empty() || !folder.empty(); }
    // The URL of one tile.
    std::string TileUrl(int z, int x, int y) const;
    // The cache file of one tile.
    std::string CacheFile(int z, int x, int y) const;

    // "TileServer", "TileFolder" and "TileAttribution" of [MapView]; the cache under
    // $XDG_CACHE_HOME/Trevantor/tiles.
    static TTileSettings Read(const std::string& configurationFile);
};

// The tiles the map draws: held in memory on the GUI thread, read from the folder or the cache
// on first use, downloaded otherwise by four workers, each arrival announced on the GUI thread.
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
    };

    static std::uint64_t Key(int z, int x, int y);
    void Remember(std::uint64_t key, QImage image);
    void Queue(std::uint64_t key, int z, int x, int y);
    static void RunWorker(std::shared_ptr<TDownloads> downloads, TTileSettings settings);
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
