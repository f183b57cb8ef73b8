/*
 * Supplies the map with tiles from memory, a local folder, a disk cache or, failing those, worker
 * threads that download them or draw them from road data. Tile answers at once, with null for what
 * is not there yet, and queues the missing tile. A worker produces it, writes it to the cache and
 * posts it back; Arrived then remembers it and signals the map. Held and absent tiles are touched
 * only by the store's own methods on its thread, while the queue, the pending keys and the link
 * back to the store sit in a shared block under a mutex. Workers share ownership of that block and
 * can outlive the store.
 */
#include "views/TileStore.h"

#include "KLV/Trace.h"
#include "KLV/WinHttpClient.h"
#include "platform/Profile.h"
#include "platform/XdgFolders.h"
#include "routing/StraightLineDistances.h"
#include "views/RoadTiles.h"

#include <QFile>
#include <QMetaObject>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

// Four downloads at once, as polite tile servers ask of one client.
constexpr int kDownloadWorkers = 4;
// About 64 MB of decoded tiles: a full-HD window needs some 50.
constexpr std::size_t kHeldTiles = 256;
// How long a closing map waits for its downloads to end.
constexpr std::chrono::milliseconds kWorkerGrace{200};

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    // The search goes on after the inserted text, so a replacement that contains `from` is not
    // replaced again. `from` must not be empty, or the search would not come to an end.
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Road data prepared from an OpenStreetMap extract carry its licence's attribution.
constexpr const char* kRoadDataAttribution = "\u00a9 OpenStreetMap contributors";
// Changed whenever the roads are drawn differently, so older drawn tiles are not shown.
constexpr const char* kRoadStyleVersion = "roads-1";

// A stable name for a server template (the FNV-1a hash), so two servers never share tiles.
std::string TemplateFolderName(const std::string& server)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : server) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    // Sixteen hexadecimal digits and the terminator.
    char name[17];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
    return name;
}

// Road data whose files are there to draw from.
bool HasRoadData(const std::string& folder)
{
    // The error_code form reports a folder that cannot be read as false instead of throwing.
    std::error_code ignored;
    return !folder.empty() && std::filesystem::is_regular_file(folder + "/segments.mem", ignored);
}

// Drawn tiles belong to one preparation of the road data: a new one draws them anew.
std::string RoadDataIdentity(const std::string& folder)
{
    std::error_code ignored;
    const std::filesystem::path segments = folder + "/segments.mem";
    const auto size = std::filesystem::file_size(segments, ignored);
    const auto time =
        std::filesystem::last_write_time(segments, ignored).time_since_epoch().count();
    // The path, size, modification time and drawing style together; a change in any of them leads
    // to another cache folder. The canonical path lets two spellings of one folder share their
    // tiles.
    return std::filesystem::weakly_canonical(folder, ignored).string() + "|" +
           std::to_string(size) + "|" + std::to_string(time) + "|" + kRoadStyleVersion;
}

// Written aside and renamed, so a reader never sees half a tile.
template <typename Write>
void WriteTileFile(const std::string& path, std::uint64_t key, Write&& write)
{
    std::error_code failure;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), failure);
    const std::string partial = path + ".part" + std::to_string(key % 9973);
    write(partial);
    // Failures end in `failure` and go no further: the tile is then missing from the cache, but
    // the callers still return the image they have.
    std::filesystem::rename(partial, path, failure);
}

std::string TilePath(const std::string& folder, int z, int x, int y, const char* extension)
{
    return folder + "/" + std::to_string(z) + "/" + std::to_string(x) + "/" + std::to_string(y) +
           extension;
}

QImage LoadTile(const std::string& path)
{
    QImage image;
    // A missing file and one that cannot be decoded both give a null image, which sends Tile on to
    // its next source.
    if (!std::filesystem::exists(path) || !image.load(QString::fromStdString(path)))
        return QImage();
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

// ---- TTileSettings ------------------------------------------------------------------------------

std::string TTileSettings::TileUrl(int z, int x, int y) const
{
    // With zoom 3, column 4 and row 2, "{z}/{x}/{y}" becomes "3/4/2".
    std::string url = ReplaceAll(server, "{z}", std::to_string(z));
    url = ReplaceAll(url, "{x}", std::to_string(x));
    return ReplaceAll(url, "{y}", std::to_string(y));
}

std::string TTileSettings::CacheFile(int z, int x, int y) const
{
    return TilePath(cacheFolder, z, x, y, ".png");
}

TTileSettings TTileSettings::Read(const std::string& configurationFile)
{
    TTileSettings settings;
    settings.server = trv::GetProfileString("MapView", "TileServer", "", configurationFile);
    settings.folder = trv::GetProfileString("MapView", "TileFolder", "", configurationFile);
    settings.attribution =
        trv::GetProfileString("MapView", "TileAttribution", "", configurationFile);
    if (!settings.server.empty())
        settings.cacheFolder = trv::GetXdgUserFolder("XDG_CACHE_HOME", ".cache") +
                               "/Trevantor/tiles/" + TemplateFolderName(settings.server);
    // Road data is the last resort: a configured server or folder wins.
    if (settings.server.empty() && settings.folder.empty()) {
        const std::string roads = ConfiguredRoadDataFolder(configurationFile);
        if (HasRoadData(roads)) {
            // Set aside because FromRoadData replaces the whole settings; a configured attribution
            // then overrides the default one.
            const std::string attribution = settings.attribution;
            settings = FromRoadData(roads);
            if (!attribution.empty())
                settings.attribution = attribution;
        }
    }
    return settings;
}

TTileSettings TTileSettings::FromRoadData(const std::string& folder)
{
    // `server` stays empty, and that is what makes RunWorker draw these tiles instead of
    // downloading them.
    TTileSettings settings;
    settings.roadData = folder;
    settings.attribution = kRoadDataAttribution;
    settings.cacheFolder = trv::GetXdgUserFolder("XDG_CACHE_HOME", ".cache") + "/Trevantor/roads/" +
                           TemplateFolderName(RoadDataIdentity(folder));
    return settings;
}

// ---- CTileStore ---------------------------------------------------------------------------------

CTileStore::CTileStore(TTileSettings settings, QObject* parent)
    : QObject(parent), m_settings(std::move(settings)), m_downloads(std::make_shared<TDownloads>())
{
    if (!m_settings.Produced())
        return;
    // Both fields must be set before the first thread starts: a worker that finds no receiver ends
    // at once, and workers only ever lower `running`.
    m_downloads->receiver = this;
    m_downloads->running = kDownloadWorkers;
    for (int worker = 0; worker < kDownloadWorkers; ++worker)
        m_workers.emplace_back(RunWorker, m_downloads, m_settings);
}

CTileStore::~CTileStore()
{
    std::unique_lock lock(m_downloads->mutex);
    // A null receiver is the stop signal, and it also keeps a late worker from posting to a store
    // that is gone.
    m_downloads->receiver = nullptr;
    m_downloads->queue.clear();
    m_downloads->wake.notify_all();
    // Workers between two tiles end at once; one waiting on a server that does not answer is
    // left to end on its own rather than hold the window (or the program's exit) hostage.
    const bool ended = m_downloads->wake.wait_for(lock, kWorkerGrace,
                                                  [this] { return m_downloads->running == 0; });
    lock.unlock();
    for (std::thread& worker : m_workers) {
        // One of the two is required, since destroying a joinable std::thread ends the program.
        // After a full stop the join returns almost at once.
        if (ended)
            worker.join();
        else
            worker.detach();
    }
}

std::uint64_t CTileStore::Key(int z, int x, int y)
{
    // Zoom from bit 58, column from bit 29, row below. The coordinates have 29 bits each, and
    // Tile's limit of zoom 28 keeps them under 2^28, so the parts cannot overlap.
    return (static_cast<std::uint64_t>(z) << 58) | (static_cast<std::uint64_t>(x) << 29) |
           static_cast<std::uint64_t>(y);
}

// Tries the sources from cheapest to dearest: held tiles, the absent list, the folder, the cache
// and then the workers. The returned pointer leads into m_held, and a later call that remembers a
// tile may drop the image behind it.
const QImage* CTileStore::Tile(int z, int x, int y)
{
    if (!m_settings.Enabled() || z < 0 || z > 28)
        return nullptr;
    const int count = 1 << z;
    if (y < 0 || y >= count)
        return nullptr;
    // Columns wrap around the world, with the added count correcting C++'s negative remainder: at
    // zoom 2, -1 becomes 3 and 5 becomes 1. Rows do not wrap.
    x = ((x % count) + count) % count;
    const std::uint64_t key = Key(z, x, y);
    if (auto held = m_held.find(key); held != m_held.end()) {
        held->second.lastUse = ++m_useClock;
        return &held->second.image;
    }
    if (m_absent.count(key) != 0)
        return nullptr;
    QImage image;
    if (!m_settings.folder.empty()) {
        image = LoadTile(TilePath(m_settings.folder, z, x, y, ".png"));
        if (image.isNull())
            image = LoadTile(TilePath(m_settings.folder, z, x, y, ".jpg"));
    }
    if (image.isNull() && !m_settings.cacheFolder.empty())
        image = LoadTile(m_settings.CacheFile(z, x, y));
    if (!image.isNull()) {
        Remember(key, std::move(image));
        return &m_held.find(key)->second.image;
    }
    if (!m_settings.Produced()) {
        // Nothing can produce the tile later, so it is noted as absent and repaints do not search
        // the disk again.
        m_absent.insert(key);
        return nullptr;
    }
    Queue(key, z, x, y);
    return nullptr;
}

int CTileStore::PendingDownloads() const
{
    std::lock_guard lock(m_downloads->mutex);
    // A key stays pending from Queue until Arrived, so tiles being worked on and those posted but
    // not taken in count too.
    return static_cast<int>(m_downloads->pending.size());
}

void CTileStore::Remember(std::uint64_t key, QImage image)
{
    if (m_held.size() >= kHeldTiles) {
        // Drop the older half: cheaper than exact LRU and the window's tiles are all recent.
        std::vector<std::uint64_t> uses;
        uses.reserve(m_held.size());
        for (const auto& [heldKey, tile] : m_held)
            uses.push_back(tile.lastUse);
        std::nth_element(uses.begin(), uses.begin() + uses.size() / 2, uses.end());
        // Use stamps are distinct, so of 256 tiles the 128 older ones go and 128 stay.
        const std::uint64_t median = uses[uses.size() / 2];
        std::erase_if(m_held,
                      [median](const auto& entry) { return entry.second.lastUse < median; });
    }
    // Added after the clearing and with the newest stamp, so Tile can look it up straight
    // afterwards.
    m_held[key] = {std::move(image), ++m_useClock};
}

void CTileStore::Queue(std::uint64_t key, int z, int x, int y)
{
    {
        std::lock_guard lock(m_downloads->mutex);
        // The map asks again at each repaint; a key already pending is not queued twice.
        if (!m_downloads->pending.insert(key).second)
            return;
        m_downloads->queue.push_back({key, z, x, y});
    }
    m_downloads->wake.notify_all();
}

void CTileStore::RunWorker(std::shared_ptr<TDownloads> downloads, TTileSettings settings)
{
    for (;;) {
        TRequest request;
        {
            std::unique_lock lock(downloads->mutex);
            // Wakes for work or for the end. The end is tested first, so whatever is still queued
            // is abandoned.
            downloads->wake.wait(
                lock, [&] { return downloads->receiver == nullptr || !downloads->queue.empty(); });
            if (downloads->receiver == nullptr) {
                --downloads->running;
                // Wakes the destructor, which waits on this same condition for `running` to reach
                // 0.
                downloads->wake.notify_all();
                return;
            }
            request = downloads->queue.front();
            downloads->queue.pop_front();
        }
        // Done without the mutex, so workers run side by side and the map is not held up. A
        // failure is posted as a null image too, since Arrived must clear the pending key.
        QImage image = settings.server.empty() ? Draw(*downloads, settings, request)
                                               : Download(settings, request);
        // Posted under the lock: the store cannot go between the check and the post, and Qt
        // drops what was posted to it once it is gone.
        std::lock_guard lock(downloads->mutex);
        if (CTileStore* receiver = downloads->receiver) {
            QMetaObject::invokeMethod(
                receiver,
                [receiver, request, image = std::move(image)]() mutable {
                    receiver->Arrived(request.key, request.z, request.x, request.y,
                                      std::move(image));
                },
                Qt::QueuedConnection);
        }
    }
}

QImage CTileStore::Download(const TTileSettings& settings, const TRequest& request)
{
    const std::string url = settings.TileUrl(request.z, request.x, request.y);
    WinHttpClient client(url);
    client.m_strUserAgent = "Trevantor";
    std::string error;
    QImage image;
    // Only status 200 with bytes that decode as an image counts, so an error page is not written
    // to the cache.
    if (client.SendHttpRequest(error, "GET") && client.m_nStatusCode == 200) {
        image = QImage::fromData(reinterpret_cast<const uchar*>(client.m_pResponseBytes.data()),
                                 static_cast<int>(client.m_pResponseBytes.size()));
    }
    if (image.isNull()) {
        TRV_TRACE(2, "CTileStore::Download", "Tile %s not received (%ld) %s", url.c_str(),
                  client.m_nStatusCode, error.c_str());
        return image;
    }
    // Saves the bytes as received rather than encoding the image again.
    WriteTileFile(settings.CacheFile(request.z, request.x, request.y), request.key,
                  [&](const std::string& partial) {
                      std::ofstream file(partial, std::ios::binary);
                      file.write(client.m_pResponseBytes.data(),
                                 static_cast<std::streamsize>(client.m_pResponseBytes.size()));
                  });
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage CTileStore::Draw(TDownloads& downloads, const TTileSettings& settings,
                        const TRequest& request)
{
    // The first worker reads the roads while the others wait here. A failed load returns normally
    // and so counts as done: it is not tried again, and every tile then comes back null.
    std::call_once(downloads.roadsRead, [&] {
        CRoadMap roads;
        std::string error;
        if (!roads.Load(settings.roadData, error)) {
            TRV_TRACE(0, "CTileStore::Draw", "The map shows no roads: %s", error.c_str());
            return;
        }
        auto renderer = std::make_shared<const CRoadTileRenderer>(roads);
        // Roads() may read the pointer from another thread, so it is set under the mutex. The
        // caller must not hold that mutex already.
        std::lock_guard lock(downloads.mutex);
        downloads.roads = std::move(renderer);
    });
    std::shared_ptr<const CRoadTileRenderer> roads;
    {
        std::lock_guard lock(downloads.mutex);
        // Copying the pointer under the lock lets the rendering itself run unlocked in several
        // workers.
        roads = downloads.roads;
    }
    if (!roads)
        return QImage();
    QImage image = roads->Render(request.z, request.x, request.y);
    // The format is named because the temporary file's ending does not tell it.
    WriteTileFile(
        settings.CacheFile(request.z, request.x, request.y), request.key,
        [&](const std::string& partial) { image.save(QString::fromStdString(partial), "PNG"); });
    return image;
}

std::shared_ptr<const CRoadTileRenderer> CTileStore::Roads() const
{
    // Null until a worker has read the road data for its first drawn tile.
    std::lock_guard lock(m_downloads->mutex);
    return m_downloads->roads;
}

void CTileStore::Arrived(std::uint64_t key, int z, int x, int y, QImage image)
{
    {
        std::lock_guard lock(m_downloads->mutex);
        // Cleared for failures as well. Without this, a tile later dropped from memory could not
        // be queued again.
        m_downloads->pending.erase(key);
    }
    if (image.isNull()) {
        // Not asked again this session: a server that refuses a tile refuses it again.
        m_absent.insert(key);
        return;
    }
    // Remembered before the signal, so a slot that calls Tile finds the image. The signal carries
    // the wrapped column.
    Remember(key, std::move(image));
    Q_EMIT tileArrived(z, x, y);
}
