/*
 * Runs routes and distance matrices on the Routino library from one engine thread. Public calls
 * post jobs to a queue that Loop works off in order; RunAndWait blocks the caller until its job
 * ends, while StartRoute and StartMatrix return at once and deliver their result later through the
 * dispatcher. Open must load the road data and SetProfile must accept a vehicle before Calculate
 * or CalculateRows can answer. All cancelling goes through one counter, generation_: work
 * remembers the value it began with and stops when it has moved on. Finished routes stay in
 * routes_, under their own lock, for the listing methods to read.
 */
#include "routing/RoutinoEngine.h"

#include "KLV/Trace.h"
#include "platform/Dispatcher.h"
#include "platform/OleDate.h"
#include "platform/Profile.h"
#include "platform/Text.h"
#include "routing/RoadData.h"
#include "routing/RoadDataCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <limits>
#include <map>
#include <numbers>
#include <routino.h>
#include <unistd.h>

namespace {

constexpr const char* kRoadsSection = "Roads";

std::string InfoPath(const std::string& folder)
{
    return folder + "/" + kRoadDataInfoFile;
}

// The engine whose route is being calculated: the library's progress callback carries no
// context, and only the engine thread calls into the library.
std::atomic<RoutingEngineEvents*> progressEvents{nullptr};
// A cancel moves the engine's generation on; the running route belongs to the one it started in.
const std::atomic<int>* progressGeneration = nullptr;
int progressStartedIn = 0;

// Returning 0 makes the library abandon the route, 1 lets it go on. The generation is tested
// first, so a cancelled route reports no further progress. The library gives a fraction: 0.5 is
// reported as 50 percent, and a listener that answers false stops the route too.
int ProgressCallback(double complete)
{
    if (progressGeneration != nullptr && progressGeneration->load() != progressStartedIn)
        return 0;
    RoutingEngineEvents* events = progressEvents.load();
    if (events != nullptr && !events->OnProgress(static_cast<int>(complete * 100.0)))
        return 0;
    return 1;
}

std::string ErrorDescription(int code)
{
    switch (code) {
    case ROUTINO_ERROR_NO_DATABASE:
    case ROUTINO_ERROR_NO_DATABASE_FILES:
        return "no road data";
    case ROUTINO_ERROR_BAD_DATABASE_FILES:
        return "the road data cannot be read";
    case ROUTINO_ERROR_NO_PROFILE:
    case ROUTINO_ERROR_NO_SUCH_PROFILE:
        return "no such vehicle profile";
    case ROUTINO_ERROR_PROFILE_DATABASE_ERR:
    case ROUTINO_ERROR_NOTVALID_PROFILE:
    case ROUTINO_ERROR_BAD_USER_PROFILE:
        return "the vehicle profile does not suit the road data";
    case ROUTINO_ERROR_NO_NEARBY_HIGHWAY:
        return "no road near a station";
    case ROUTINO_ERROR_PROGRESS_ABORTED:
        return "cancelled";
    default:
        // The codes from ROUTINO_ERROR_NO_ROUTE_1 up carry a number: NO_ROUTE_1 + 2 reads "no
        // route to station 3". That number counts from 0 at the start, so station 3 is the fourth
        // in the list.
        if (code > ROUTINO_ERROR_NO_ROUTE_1 - 1)
            return "no route to station " + std::to_string(code - ROUTINO_ERROR_NO_ROUTE_1 + 1);
        return "routing error";
    }
}

// A failed route's code as the planner reads a batch of legs (origin, destination, origin ...):
// twice the leg plus 1 when the station at fault is its origin; the library's own code when no
// station is at fault.
int FailedLegCode(int code, int failedStation)
{
    if (code == ROUTINO_ERROR_NONE || failedStation < 0)
        return code;
    // Station 2 starts leg 1 and gives 2 + 1 = 3; station 3 ends the same leg and gives 2. Station
    // 1 ends leg 0 and gives 0, so 0 here is a leg number and not success.
    return failedStation / 2 * 2 + (failedStation % 2 == 0 ? 1 : 0);
}

double ToDegrees(float radians)
{
    return static_cast<double>(radians) * 180.0 / std::numbers::pi;
}

// Indexed by the library's highway numbers, which start at 1, hence the empty first entry. The
// order has to follow the library's numbering, or speeds and preferences would be written under
// the wrong road class.
const char* const kHighwayNames[] = {"",          "motorway", "trunk",        "primary",
                                     "secondary", "tertiary", "unclassified", "residential",
                                     "service",   "track",    "cycleway",     "path",
                                     "steps",     "ferry"};
// Indexed by the library's property numbers in the same way, with entry 0 unused.
const char* const kPropertyNames[] = {"",       "paved",     "multilane",   "bridge",
                                      "tunnel", "footroute", "bicycleroute"};

// The package's profiles as plain values, read once: the library forgets them when our own
// profile file replaces its profiles.
std::map<std::string, Routino_UserProfile>& PackageProfiles()
{
    // Filled once by the first Open and only looked up by SetProfile afterwards, both on the
    // engine thread, so it needs no lock.
    static std::map<std::string, Routino_UserProfile> profiles;
    return profiles;
}

// The package profile with its likings taken out: every road the vehicle may use is preferred
// alike, and a property is neither sought nor avoided unless the profile bars roads with or
// without it. The quickest route is then the one of least time and the shortest the one of least
// distance, as the route's options ask.
Routino_UserProfile NeutralPreferences(Routino_UserProfile user)
{
    // A preference of 0 bars the class and must stay 0. Any other value becomes 1, so a class
    // liked at 0.2 counts as much as one liked at 0.9.
    for (int highway = 1; highway <= ROUTINO_HIGHWAY_FERRY; ++highway)
        if (user.highway[highway] > 0.0f)
            user.highway[highway] = 1.0f;
    // The ends 0 and 1 are bars and are kept. A value between them, such as 0.8, becomes 0.5,
    // which weighs roads with and without the property alike.
    for (int property = 1; property <= ROUTINO_PROPERTY_BICYCLEROUTE; ++property)
        if (user.props[property] > 0.0f && user.props[property] < 1.0f)
            user.props[property] = 0.5f;
    return user;
}

// The profile structure holds preferences as fractions and the XML wants percentages: 0.5 is
// written as 50.
std::string Percent(float preference)
{
    return trv::FormatDouble(static_cast<double>(preference) * 100.0, 1);
}

// One profile in the library's XML form. The library's own conversion from a user profile
// drops the one-way and turn rules, so the profile goes through its XML reader instead.
std::string ProfileXml(const std::string& name, const std::string& transport,
                       const Routino_UserProfile& user)
{
    // The loops below start at 1 because number 0 is no road class or property. Every class and
    // property is written out, so nothing is left to the reader's defaults.
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<routino-profiles>\n";
    xml += "<profile name=\"" + name + "\" transport=\"" + transport + "\">\n<speeds>\n";
    for (int highway = 1; highway <= ROUTINO_HIGHWAY_FERRY; ++highway)
        xml += std::string("<speed highway=\"") + kHighwayNames[highway] + "\" kph=\"" +
               trv::FormatDouble(user.speed[highway], 1) + "\" />\n";
    xml += "</speeds>\n<preferences>\n";
    for (int highway = 1; highway <= ROUTINO_HIGHWAY_FERRY; ++highway)
        xml += std::string("<preference highway=\"") + kHighwayNames[highway] + "\" percent=\"" +
               Percent(user.highway[highway]) + "\" />\n";
    xml += "</preferences>\n<properties>\n";
    for (int property = 1; property <= ROUTINO_PROPERTY_BICYCLEROUTE; ++property)
        xml += std::string("<property type=\"") + kPropertyNames[property] + "\" percent=\"" +
               Percent(user.props[property]) + "\" />\n";
    // One-way streets and turn restrictions are obeyed for every vehicle, whatever the package
    // profile says.
    xml += "</properties>\n<restrictions>\n<oneway obey=\"1\" />\n<turns obey=\"1\" />\n";
    xml += "<weight limit=\"" + trv::FormatDouble(user.weight, 2) + "\" />\n";
    xml += "<height limit=\"" + trv::FormatDouble(user.height, 2) + "\" />\n";
    xml += "<width limit=\"" + trv::FormatDouble(user.width, 2) + "\" />\n";
    xml += "<length limit=\"" + trv::FormatDouble(user.length, 2) + "\" />\n";
    xml += "</restrictions>\n</profile>\n</routino-profiles>\n";
    return xml;
}

} // namespace

// Degrees as the engine's fixed point; a coordinate beyond its range (the not-located mark) or not
// a number becomes INT_MIN, a point on no road.
static int FixedPointDegrees(double degrees)
{
    const double scaled = degrees * 100000.0;
    constexpr int outside = std::numeric_limits<int>::min();
    // The strict comparisons are both false for NaN, which therefore lands on the outside mark as
    // well. The cast cuts off towards zero: 2.5 becomes 250000 and -3.123456 becomes -312345,
    // about a metre of resolution.
    return scaled > outside && scaled < std::numeric_limits<int>::max() ? static_cast<int>(scaled)
                                                                        : outside;
}

// x is the longitude and y the latitude. The library's calls take latitude first, so each call to
// it swaps them back.
TRoutingPoint RoutingPointFromDegrees(double longitude, double latitude)
{
    return {FixedPointDegrees(longitude), FixedPointDegrees(latitude)};
}

bool WriteRoadDataInfo(const std::string& folder, const TRoadDataInfo& info)
{
    const std::string path = InfoPath(folder);
    bool written = trv::WriteProfileString(kRoadsSection, "Extract", info.extract, path);
    // The earlier result stands last in the condition so that this write is tried even when the
    // one before failed; the same holds for the anchor below.
    written = trv::WriteProfileString(kRoadsSection, "Closures", info.closures, path) && written;
    if (info.hasAnchor) {
        written = trv::WriteProfileString(kRoadsSection, "AnchorLongitude",
                                          trv::FormatDouble(info.anchorLongitude, 6), path) &&
                  written;
        written = trv::WriteProfileString(kRoadsSection, "AnchorLatitude",
                                          trv::FormatDouble(info.anchorLatitude, 6), path) &&
                  written;
    }
    return written;
}

TRoadDataInfo ReadRoadDataInfo(const std::string& folder)
{
    const std::string path = InfoPath(folder);
    TRoadDataInfo info;
    info.extract = trv::GetProfileString(kRoadsSection, "Extract", "", path);
    info.closures = trv::GetProfileString(kRoadsSection, "Closures", "", path);
    std::string longitude;
    std::string latitude;
    // The anchor counts only when both coordinates are present and both parse as numbers; one
    // alone is as good as none. CheckPoint asks hasAnchor before it uses them.
    info.hasAnchor = trv::FindProfileString(kRoadsSection, "AnchorLongitude", path, longitude) &&
                     trv::FindProfileString(kRoadsSection, "AnchorLatitude", path, latitude) &&
                     trv::TryParseDouble(longitude, info.anchorLongitude) &&
                     trv::TryParseDouble(latitude, info.anchorLatitude);
    return info;
}

// The library's handles. Once the engine is constructed they are touched only by jobs on the
// engine thread, which is why they have no lock. The profile is a pointer into the library's own
// list and is never freed here.
struct RoutinoEngine::Library
{
    Routino_Database* database = nullptr;
    Routino_Profile* profile = nullptr; // the library's own
    Routino_Translation* translation = nullptr;
    bool quickest = true;
};

// The thread enters Loop as soon as it is constructed, so the queue, its lock and its condition
// must already exist: they have to be declared before thread_ in the class.
RoutinoEngine::RoutinoEngine()
    : library_(std::make_unique<Library>()),
      events_(std::make_shared<std::atomic<RoutingEngineEvents*>>(nullptr)),
      thread_([this] { Loop(); })
{
}

void RoutinoEngine::Close()
{
    // Moving the generation on before queueing the job makes a running route or matrix stop early.
    // Otherwise the wait below would last until it had finished.
    ++generation_;
    // Unloading has to be a job of its own: on another thread it could take the data away under a
    // running route. Clearing the profile as well forces a new SetProfile after the next Open.
    RunAndWait([this] {
        if (library_->database != nullptr)
            Routino_UnloadDatabase(library_->database);
        library_->database = nullptr;
        library_->profile = nullptr;
    });
    opened_ = false;
}

RoutinoEngine::~RoutinoEngine()
{
    ++generation_;
    // The data are unloaded while the thread still takes jobs. Jobs that remain in the queue then
    // find no database and end with an error instead of routing.
    RunAndWait([this] {
        if (library_->database != nullptr)
            Routino_UnloadDatabase(library_->database);
        *library_ = Library{};
    });
    {
        // The flag is set under the queue's lock so that the thread cannot miss it between testing
        // its condition and going to sleep.
        const std::lock_guard<std::mutex> lock(jobsLock_);
        stop_ = true;
    }
    jobsReady_.notify_one();
    thread_.join();
    // Results already handed to the dispatcher share this holder and may run after the engine is
    // gone; they find null and return. It is cleared after the join because the last jobs may
    // still post results.
    events_->store(nullptr);
}

std::string RoutinoEngine::DataFolder()
{
    return "/usr/share/routino";
}

void RoutinoEngine::Loop()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> lock(jobsLock_);
            jobsReady_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
            // An empty queue here means stop_ was set. Jobs still waiting are run before the
            // thread ends, so a caller blocked in RunAndWait is always released.
            if (jobs_.empty())
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // The job runs outside the lock, so other threads can queue more work during a long route.
        job();
    }
}

void RoutinoEngine::Post(std::function<void()> job)
{
    {
        const std::lock_guard<std::mutex> lock(jobsLock_);
        jobs_.push_back(std::move(job));
    }
    jobsReady_.notify_one();
}

// Must not be called from a job: the engine thread would wait for a job only it can run. Capturing
// by reference is fine, since the caller's variables live until the wait ends. Jobs queued earlier
// run first, so the wait can include a whole matrix.
void RoutinoEngine::RunAndWait(const std::function<void()>& job)
{
    std::promise<void> done;
    Post([&] {
        job();
        done.set_value();
    });
    done.get_future().wait();
}

void RoutinoEngine::SetEvents(RoutingEngineEvents* events)
{
    // Results look the listener up when they are delivered, so a change here also applies to
    // results still waiting in the dispatcher.
    events_->store(events);
}

bool RoutinoEngine::Open(const std::string& folder, std::string& error)
{
    bool opened = false;
    RunAndWait([&] {
        Library& library = *library_;
        // The static results below are worked out once per process. A failure is kept too: later
        // calls to Open report it again without another attempt.
        static const int apiCheck = Routino_CheckAPIVersion();
        if (apiCheck != ROUTINO_ERROR_NONE) {
            error = "the road-network library does not match this program";
            return;
        }
        // Profiles and translations are the library's process-wide state: read once.
        static const int profilesRead = [] {
            const int read = Routino_ParseXMLProfiles((DataFolder() + "/profiles.xml").c_str());
            char** names = read == 0 ? Routino_GetProfileNames() : nullptr;
            for (char** name = names; name != nullptr && *name != nullptr; ++name) {
                Routino_UserProfile* user =
                    Routino_CreateUserProfileFromProfile(Routino_GetProfile(*name));
                // The structure is copied by value because both it and the name were allocated by
                // the library and are freed right here.
                if (user != nullptr)
                    PackageProfiles()[*name] = *user;
                std::free(user);
                std::free(*name);
            }
            std::free(names);
            return read;
        }();
        static const int translationsRead =
            Routino_ParseXMLTranslations((DataFolder() + "/translations.xml").c_str());
        if (profilesRead != 0 || translationsRead != 0) {
            error = "the road-network library's profiles cannot be read from " + DataFolder();
            return;
        }
        if (library.database != nullptr)
            Routino_UnloadDatabase(library.database);
        // Cleared before the checks: if one of them fails, later calls see that there is no
        // database and do not use the unloaded one.
        library.database = nullptr;
        // The library maps the files as they are: a cut one would crash the first route.
        if (!CheckRoadDataFolder(folder, error) || !CheckRoadDataSound(folder, error))
            return;
        library.database = Routino_LoadDatabase(folder.c_str(), nullptr);
        if (library.database == nullptr) {
            error = ErrorDescription(Routino_errno) + " in " + folder;
            return;
        }
        library.translation = Routino_GetTranslation("en");
        // A profile is validated against one database, so the one used with the earlier data is
        // dropped. SetProfile at the end of Open supplies the next.
        library.profile = nullptr;
        opened = true;
    });
    if (!opened) {
        opened_ = false;
        return false;
    }
    info_ = ReadRoadDataInfo(folder);
    opened_ = true;
    // A usable profile until the route options give their own.
    TEngineProfile defaults;
    // A speed of 0 means "keep the package's speed", so these defaults route with the vehicle's
    // own speeds.
    defaults.speeds.fill(0.0f);
    return SetProfile(defaults, error);
}

// Builds the profile in four steps: copy the package's, even out its preferences, put in the
// caller's speeds, and pass the result through the library's XML reader. An unknown vehicle
// returns before anything is replaced, so the profile in use stays; a later failure leaves the
// engine without one, and Calculate then refuses every route.
bool RoutinoEngine::SetProfile(const TEngineProfile& profile, std::string& error)
{
    bool set = false;
    RunAndWait([&] {
        Library& library = *library_;
        const auto base = PackageProfiles().find(profile.vehicle);
        if (base == PackageProfiles().end()) {
            error =
                ErrorDescription(ROUTINO_ERROR_NO_SUCH_PROFILE) + " \"" + profile.vehicle + "\"";
            return;
        }
        Routino_UserProfile user = NeutralPreferences(base->second);
        for (int road = 0; road < ROAD_CLASS_COUNT; ++road) {
            // The road classes follow the library's highway numbering from motorway on.
            const int highway = ROUTINO_HIGHWAY_MOTORWAY + road;
            // Zero or a negative speed leaves the package's speed for that class.
            if (profile.speeds[road] > 0.0f)
                user.speed[highway] = profile.speeds[road];
            // Opens the road classes that the package bars for this vehicle. Without the switch a
            // barred class keeps its 0.
            if (profile.allClasses)
                user.highway[highway] = 1.0f;
        }
        // The process id keeps programs that run side by side from overwriting each other's file.
        const std::filesystem::path file =
            std::filesystem::temp_directory_path() /
            ("trevantor-profile-" + std::to_string(::getpid()) + ".xml");
        // The stream is a temporary, so the file is written out and closed at the end of this
        // statement, before the library reads it.
        std::ofstream(file) << ProfileXml("trevantor", profile.vehicle, user);
        // From here on library.profile points at freed memory. Every way out below therefore sets
        // it anew, to null on failure.
        Routino_FreeXMLProfiles();
        const int parsed = Routino_ParseXMLProfiles(file.c_str());
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
        Routino_Profile* made = parsed == 0 ? Routino_GetProfile("trevantor") : nullptr;
        if (made == nullptr) {
            error = ErrorDescription(ROUTINO_ERROR_BAD_USER_PROFILE);
            library.profile = nullptr;
            return;
        }
        // Without a database there is nothing to validate against and the profile is taken as it
        // is. Open calls SetProfile after loading, so its profile does get validated.
        if (library.database != nullptr &&
            Routino_ValidateProfile(library.database, made) != ROUTINO_ERROR_NONE) {
            error = ErrorDescription(Routino_errno);
            library.profile = nullptr;
            return;
        }
        library.profile = made;
        library.quickest = profile.quickest;
        set = true;
    });
    return set;
}

// Must run on the engine thread. It places each station on a road, lets the library join them, and
// copies the listing into points, with distance and time running on from the start. Returns a
// library code; on failure points is empty and failedStation holds the index of the station at
// fault, or -1 when none is.
int RoutinoEngine::Calculate(const std::vector<TRoutingPoint>& stations, int generation,
                             bool reportProgress, std::vector<Point>& points, std::string& error,
                             int* failedStation)
{
    Library& library = *library_;
    points.clear();
    if (failedStation != nullptr)
        *failedStation = -1;
    if (library.database == nullptr || library.profile == nullptr) {
        error = ErrorDescription(ROUTINO_ERROR_NO_DATABASE);
        return ROUTINO_ERROR_NO_DATABASE;
    }
    if (stations.size() < 2) {
        error = "a route needs two stations";
        return ROUTINO_ERROR_BAD_OPTIONS;
    }
    if (stations.size() > kLibraryWaypoints)
        return CalculateInParts(stations, generation, reportProgress, points, error, failedStation);
    std::vector<Routino_Waypoint*> waypoints;
    waypoints.reserve(stations.size());
    int code = ROUTINO_ERROR_NONE;
    for (const TRoutingPoint& station : stations) {
        Routino_Waypoint* waypoint = Routino_FindWaypoint(
            library.database, library.profile, station.y / 100000.0, station.x / 100000.0);
        if (waypoint == nullptr) {
            // One waypoint is stored per station placed so far, so their number is the index of
            // the one that failed: with two placed, it is station 2.
            if (failedStation != nullptr)
                *failedStation = static_cast<int>(waypoints.size());
            code = ROUTINO_ERROR_NO_NEARBY_HIGHWAY;
            error = ErrorDescription(code) + " (" + std::to_string(station.x) + "," +
                    std::to_string(station.y) + ")";
            break;
        }
        waypoints.push_back(waypoint);
    }
    Routino_Output* output = nullptr;
    if (code == ROUTINO_ERROR_NONE) {
        const int options = (library.quickest ? ROUTINO_ROUTE_QUICKEST : ROUTINO_ROUTE_SHORTEST) |
                            ROUTINO_ROUTE_LIST_TEXT_ALL;
        // The callback gets no context from the library, so the state it needs is put in these
        // globals just for the duration of the call. That works because only one route runs at a
        // time.
        progressGeneration = &generation_;
        progressStartedIn = generation;
        progressEvents = reportProgress ? events_->load() : nullptr;
        output = Routino_CalculateRoute(library.database, library.profile, library.translation,
                                        waypoints.data(), static_cast<int>(waypoints.size()),
                                        options, ProgressCallback);
        progressEvents = nullptr;
        progressGeneration = nullptr;
        if (output == nullptr) {
            // A missing result must never pass for success. If the library names no error, the
            // first leg is taken as the one without a route.
            code = Routino_errno != ROUTINO_ERROR_NONE ? Routino_errno : ROUTINO_ERROR_NO_ROUTE_1;
            error = ErrorDescription(code);
            // "No route to waypoint n" counts the waypoints after the first from 1: the station
            // the route could not reach.
            const int unreached = code - ROUTINO_ERROR_NO_ROUTE_1 + 1;
            // NO_ROUTE_1 itself means station 1, NO_ROUTE_1 + 2 station 3. The upper limit keeps a
            // number past the last station from being reported as a station.
            if (failedStation != nullptr && code >= ROUTINO_ERROR_NO_ROUTE_1 &&
                unreached < static_cast<int>(stations.size()))
                *failedStation = unreached;
        }
    }
    for (Routino_Waypoint* waypoint : waypoints)
        std::free(waypoint);
    // The library gives the time in minutes (its header says seconds; its router agrees with
    // minutes).
    for (const Routino_Output* point = output; point != nullptr; point = point->next)
        points.push_back({ToDegrees(point->lon), ToDegrees(point->lat), point->dist,
                          point->time * 60.0, point->type == ROUTINO_POINT_WAYPOINT, point->type,
                          point->name != nullptr ? point->name : ""});
    // The names were copied into strings above, so the library's list can go.
    if (output != nullptr)
        Routino_DeleteRoute(output);
    return code;
}

// Splits a route that has more stations than the library takes at once. Neighbouring parts share
// one station, which keeps the road unbroken: with a limit of 5, nine stations run as 0 to 4 and 4
// to 8. Each part is within the limit, so Calculate does not come back here. If one part fails,
// the whole route does.
int RoutinoEngine::CalculateInParts(const std::vector<TRoutingPoint>& stations, int generation,
                                    bool reportProgress, std::vector<Point>& points,
                                    std::string& error, int* failedStation)
{
    points.clear();
    for (std::size_t first = 0; first + 1 < stations.size(); first += kLibraryWaypoints - 1) {
        const std::size_t end = std::min(stations.size(), first + kLibraryWaypoints);
        std::vector<Point> part;
        int partStation = -1;
        int code = Calculate({stations.begin() + static_cast<std::ptrdiff_t>(first),
                              stations.begin() + static_cast<std::ptrdiff_t>(end)},
                             generation, reportProgress, part, error, &partStation);
        if (code != ROUTINO_ERROR_NONE) {
            // The part counts its stations from 0, so its first station's position is added:
            // station 2 of the part that starts at 4 is station 6 of the route.
            if (failedStation != nullptr && partStation >= 0)
                *failedStation = partStation + static_cast<int>(first);
            // "No route to waypoint n" counts the waypoints of the whole route.
            if (code > ROUTINO_ERROR_NO_ROUTE_1)
                code += static_cast<int>(first);
            points.clear();
            return code;
        }
        // Each part starts at the station where the last one ended, which is listed once.
        const double km = points.empty() ? 0.0 : points.back().km;
        const double seconds = points.empty() ? 0.0 : points.back().seconds;
        for (std::size_t index = points.empty() ? 0 : 1; index < part.size(); ++index) {
            part[index].km += km;
            part[index].seconds += seconds;
            points.push_back(std::move(part[index]));
        }
    }
    return ROUTINO_ERROR_NONE;
}

// Mode 0 asks only for a road near the point; any other mode asks for a route from it to the
// anchor. Without road data or a profile the answer is false.
bool RoutinoEngine::CheckPoint(const TRoutingPoint& point, int mode)
{
    bool accepted = false;
    RunAndWait([&] {
        Library& library = *library_;
        if (library.database == nullptr || library.profile == nullptr)
            return;
        if (mode == 0) {
            Routino_Waypoint* waypoint = Routino_FindWaypoint(
                library.database, library.profile, point.y / 100000.0, point.x / 100000.0);
            accepted = waypoint != nullptr;
            std::free(waypoint);
            return;
        }
        // With no anchor there is nothing to route to, and refusing would reject every point of
        // such data.
        if (!info_.hasAnchor) {
            TRV_TRACE(1, "RoutinoEngine::CheckPoint",
                      "Los datos de carreteras no tienen punto de anclaje: punto aceptado");
            accepted = true;
            return;
        }
        std::vector<Point> points;
        std::string error;
        accepted =
            Calculate({point, RoutingPointFromDegrees(info_.anchorLongitude, info_.anchorLatitude)},
                      generation_.load(), false, points, error) == ROUTINO_ERROR_NONE;
    });
    return accepted;
}

// The last point carries the totals. They come back as metres and 10-second units: 1.5 km in 90
// seconds gives 1500 and 9. On failure both outputs keep what the caller had in them.
bool RoutinoEngine::CalculateSync(const std::vector<TRoutingPoint>& stations, double& metres,
                                  double& units, std::string& error)
{
    int code = ROUTINO_ERROR_NONE;
    std::vector<Point> points;
    // The generation is read when the job starts, not when it is queued, so only a cancel during
    // the calculation stops it. StartRoute reads it earlier.
    RunAndWait([&] { code = Calculate(stations, generation_.load(), false, points, error); });
    if (code != ROUTINO_ERROR_NONE)
        return false;
    metres = points.back().km * 1000.0;
    units = points.back().seconds / 10.0;
    return true;
}

// Gives the whole line of the road, not just the stations, in the same fixed point the stations
// use. On failure points is left empty.
bool RoutinoEngine::CalculatePoints(const std::vector<TRoutingPoint>& stations,
                                    std::vector<TRoutingPoint>& points, bool& stopped)
{
    int code = ROUTINO_ERROR_NONE;
    std::vector<Point> route;
    std::string error;
    RunAndWait([&] { code = Calculate(stations, generation_.load(), false, route, error); });
    points.clear();
    // Closed between a preparation and the reopening of its data: worth asking again.
    stopped = code == ROUTINO_ERROR_PROGRESS_ABORTED || code == ROUTINO_ERROR_NO_DATABASE;
    if (code != ROUTINO_ERROR_NONE)
        return false;
    points.reserve(route.size());
    for (const Point& point : route)
        points.push_back(RoutingPointFromDegrees(point.lon, point.lat));
    return true;
}

int RoutinoEngine::NewRoute()
{
    const std::lock_guard<std::mutex> lock(routesLock_);
    // Numbers count upwards and a released one is not handed out again, so a job that finishes
    // late cannot write into another route's slot.
    routes_[++nextRoute_] = Route{};
    return nextRoute_;
}

bool RoutinoEngine::SetStations(int route, const std::vector<TRoutingPoint>& stations)
{
    const std::lock_guard<std::mutex> lock(routesLock_);
    const auto found = routes_.find(route);
    if (found == routes_.end())
        return false;
    found->second.stations = stations;
    // New stations make the old listing void; the listing methods refuse the route until it has
    // been calculated again.
    found->second.points.clear();
    found->second.done = false;
    return true;
}

// True only means that the route was queued; success or failure arrives as an event. False means
// the number is unknown, and then no event follows.
bool RoutinoEngine::StartRoute(int route)
{
    std::vector<TRoutingPoint> stations;
    {
        const std::lock_guard<std::mutex> lock(routesLock_);
        const auto found = routes_.find(route);
        if (found == routes_.end())
            return false;
        stations = found->second.stations;
    }
    // Read at the call, so a cancel that comes while the route still waits in the queue applies to
    // it as well.
    const int generation = generation_.load();
    Post([this, route, stations, generation] {
        std::vector<Point> points;
        std::string error;
        int failedStation = -1;
        const int code = Calculate(stations, generation, true, points, error, &failedStation);
        const int reported = FailedLegCode(code, failedStation);
        double metres = 0.0;
        double units = 0.0;
        if (code == ROUTINO_ERROR_NONE) {
            // The totals are taken before the points are moved into the route's slot below.
            metres = points.back().km * 1000.0;
            units = points.back().seconds / 10.0;
            const std::lock_guard<std::mutex> lock(routesLock_);
            const auto found = routes_.find(route);
            // The route may have been released while it was being calculated; its points are then
            // dropped.
            if (found != routes_.end()) {
                found->second.points = std::move(points);
                // The moment the calculation ended is the departure time from which RowOf counts
                // the arrival at each station.
                found->second.startDate = trv::OleDate::GetCurrentTime().GetValue();
                found->second.done = true;
            }
        }
        // The events reach the main thread as the control's did: result then listing, or error.
        std::shared_ptr<std::atomic<RoutingEngineEvents*>> events = events_;
        // Everything is captured by value and the engine itself is not, so this can still run
        // after the engine has been destroyed.
        trv::GetDispatcher().Post([events, code, reported, error, route, metres, units] {
            RoutingEngineEvents* sink = events->load();
            if (sink == nullptr)
                return;
            if (code == ROUTINO_ERROR_PROGRESS_ABORTED) {
                sink->OnRouteError(kCancelCode, "Route cancelled");
                return;
            }
            if (code != ROUTINO_ERROR_NONE) {
                // The text has three parts split by bars: a fixed word, the leg code and the
                // description. No road near station 2 gives "Route failed|3|no road near a station
                // (...)".
                sink->OnRouteError(code, "Route failed|" + std::to_string(reported) + "|" + error);
                return;
            }
            sink->OnRouteResult(metres, units);
            sink->OnListed(route);
        });
    });
    return true;
}

// Kind 3 lists every point of the road with the time elapsed since the start; any other kind lists
// only the stations, with date and time. False, with no rows, for a route that is unknown or not
// yet calculated.
bool RoutinoEngine::ListRoute(int route, int kind, TItinerary& rows)
{
    rows.clear();
    const std::lock_guard<std::mutex> lock(routesLock_);
    const auto found = routes_.find(route);
    if (found == routes_.end() || !found->second.done)
        return false;
    const Route& listed = found->second;
    for (const Point& point : listed.points) {
        if (kind != 3 && !point.station)
            continue;
        rows.push_back(RowOf(listed, point, kind == 3));
    }
    return true;
}

TItineraryRow RoutinoEngine::RowOf(const Route& route, const Point& point, bool elapsed)
{
    TItineraryRow row;
    // Elapsed time is in 10-second units. A date counts in days, so 5400 seconds add 5400 / 86400
    // = 0.0625, an hour and a half.
    row.time = elapsed ? point.seconds / 10.0 : route.startDate + point.seconds / 86400.0;
    row.km = point.km;
    const TRoutingPoint at = RoutingPointFromDegrees(point.lon, point.lat);
    row.point = std::to_string(at.x) + "," + std::to_string(at.y);
    return row;
}

// Lists the points where the driver has something to do, each with the road taken from there, its
// bearing and the turn into it. The last point leads nowhere, so its road, bearing and turn are
// left as they are by default; the first has a bearing but no turn.
bool RoutinoEngine::ListJunctions(int route, TJunctionListing& rows)
{
    rows.clear();
    const std::lock_guard<std::mutex> lock(routesLock_);
    const auto found = routes_.find(route);
    if (found == routes_.end() || !found->second.done)
        return false;
    const std::vector<Point>& points = found->second.points;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (!IsListedJunction(points, i))
            continue;
        TJunctionRow junction;
        junction.row = RowOf(found->second, points[i], false);
        junction.pointType = points[i].type;
        if (i + 1 < points.size()) {
            // Each point names the road that led to it: the road taken is the next one's. The
            // library leaves the bearings of this listing empty: they come from the points.
            junction.road = points[i + 1].road;
            // Bearings are measured to the direct neighbours in the full list, including points
            // that are not listed, so they show the road's direction at the junction itself.
            junction.bearing = BearingDegrees(points[i], points[i + 1]);
            if (i > 0)
                junction.turn =
                    TurnDegrees(BearingDegrees(points[i - 1], points[i]), junction.bearing);
        }
        rows.push_back(std::move(junction));
    }
    return true;
}

bool RoutinoEngine::IsListedJunction(const std::vector<Point>& points, std::size_t index)
{
    const Point& point = points[index];
    if (point.station)
        return true;
    // A plain node or a junction the route goes straight through is no step; a change of road
    // name is, whatever the library calls the point.
    const bool described = point.type >= ROUTINO_POINT_CHANGE;
    // The last point has no next one and so never counts as renamed.
    const bool renamed = index + 1 < points.size() && points[index + 1].road != point.road;
    return described || renamed;
}

// Clockwise from north, 0 to 359, treating the short stretch as flat. A degree of longitude
// shrinks with the cosine of the latitude: near latitude 60, 0.02 degrees east and 0.01 north are
// equally far, which gives 45. Two equal points have no direction and give 0.
int RoutinoEngine::BearingDegrees(const Point& from, const Point& to)
{
    const double east =
        (to.lon - from.lon) * std::cos((from.lat + to.lat) / 2.0 * std::numbers::pi / 180.0);
    const double north = to.lat - from.lat;
    if (east == 0.0 && north == 0.0)
        return 0;
    const int degrees =
        static_cast<int>(std::lround(std::atan2(east, north) * 180.0 / std::numbers::pi));
    // The arc tangent gives -180 to 180; west comes out as -90 and becomes 270.
    return (degrees + 360) % 360;
}

// Positive is a turn to the right, negative to the left, within -179 to 180. From 350 to 10 the
// difference is -340, which becomes 20; from 10 to 350 it is 340, which becomes -20. Turning right
// back gives 180 from either side.
int TurnDegrees(int fromBearing, int toBearing)
{
    int turn = (toBearing - fromBearing) % 360;
    if (turn > 180)
        turn -= 360;
    if (turn <= -180)
        turn += 360;
    return turn;
}

// The route number plays no part: every route and matrix started before this call is cancelled,
// whether running or still queued.
void RoutinoEngine::CancelRoute(int /*route*/)
{
    // One route runs at a time on the engine thread.
    ++generation_;
}

void RoutinoEngine::ReleaseRoute(int route)
{
    // Stops the calculation first, since its result would have no slot left to go to. Like any
    // cancel, this also ends other work under way.
    ++generation_;
    const std::lock_guard<std::mutex> lock(routesLock_);
    routes_.erase(route);
}

void RoutinoEngine::CancelRouting()
{
    ++generation_;
}

// Must run on the engine thread. Fills both arrays row by row, one row per origin: with 10
// destinations, origin 2 to destination 3 is cell 23. Cells without a route stay at -1, which
// tells them apart from a true distance of 0. False means there were no road data or the work was
// cut short; rows completed by then keep their values.
bool RoutinoEngine::CalculateRows(const std::vector<TRoutingPoint>& origins,
                                  const std::vector<TRoutingPoint>& destinations, int generation,
                                  std::vector<double>& metres, std::vector<double>& units,
                                  const std::function<bool(int)>& rowsDone)
{
    Library& library = *library_;
    const std::size_t columns = destinations.size();
    metres.assign(origins.size() * columns, -1.0);
    units.assign(origins.size() * columns, -1.0);
    if (library.database == nullptr || library.profile == nullptr)
        return false;
    // Each distinct point is placed on the roads once, not once per pair.
    std::map<std::pair<int, int>, Routino_Waypoint*> placed;
    // A point that lies near no road is remembered as null, so the search for it is not repeated
    // for each pair either.
    const auto place = [&](const TRoutingPoint& point) {
        const auto found = placed.find({point.x, point.y});
        if (found != placed.end())
            return found->second;
        Routino_Waypoint* waypoint = Routino_FindWaypoint(library.database, library.profile,
                                                          point.y / 100000.0, point.x / 100000.0);
        placed.emplace(std::make_pair(point.x, point.y), waypoint);
        return waypoint;
    };
    // The library's shorter listings read names it does not always have: the full one is safe.
    const int options = (library.quickest ? ROUTINO_ROUTE_QUICKEST : ROUTINO_ROUTE_SHORTEST) |
                        ROUTINO_ROUTE_LIST_TEXT_ALL;
    bool finished = true;
    for (std::size_t row = 0; row < origins.size() && finished; ++row) {
        Routino_Waypoint* origin = place(origins[row]);
        for (std::size_t column = 0; column < columns; ++column) {
            const std::size_t cell = row * columns + column;
            // Equal points are 0 apart without asking the library, even where no road is near
            // them.
            if (origins[row].x == destinations[column].x &&
                origins[row].y == destinations[column].y) {
                metres[cell] = 0.0;
                units[cell] = 0.0;
                continue;
            }
            Routino_Waypoint* destination = place(destinations[column]);
            if (origin == nullptr || destination == nullptr)
                continue;
            Routino_Waypoint* pair[2] = {origin, destination};
            Routino_Output* output = Routino_CalculateRoute(
                library.database, library.profile, library.translation, pair, 2, options, nullptr);
            // Distance and time add up along the listing, so only its last entry holds the totals.
            const Routino_Output* last = output;
            while (last != nullptr && last->next != nullptr)
                last = last->next;
            if (last != nullptr) {
                metres[cell] = static_cast<double>(last->dist) * 1000.0;
                // The library's minutes (see Calculate) in 10-second units.
                units[cell] = static_cast<double>(last->time) * 6.0;
            }
            if (output != nullptr)
                Routino_DeleteRoute(output);
        }
        // Routes in a matrix have no progress callback, so a cancel is noticed only here, once per
        // row. After a cancel rowsDone is no longer called.
        finished =
            generation_.load() == generation && (!rowsDone || rowsDone(static_cast<int>(row) + 1));
    }
    // Each waypoint is in the map once however many pairs used it, so it is freed once; freeing a
    // null entry does nothing.
    for (const auto& [point, waypoint] : placed)
        std::free(waypoint);
    return finished;
}

// The blocking form: rowsDone is called on the engine thread with the number of rows finished, and
// must not call back into a method that waits for that thread.
bool RoutinoEngine::CalculateMatrix(const std::vector<TRoutingPoint>& origins,
                                    const std::vector<TRoutingPoint>& destinations,
                                    std::vector<double>& metres, std::vector<double>& units,
                                    const std::function<bool(int)>& rowsDone)
{
    bool finished = false;
    RunAndWait([&] {
        finished =
            CalculateRows(origins, destinations, generation_.load(), metres, units, rowsDone);
    });
    return finished;
}

// The form that reports by events. Progress comes directly from the engine thread, while the
// result or the cancellation comes through the dispatcher. False, with no event to follow, when no
// road data are open.
bool RoutinoEngine::StartMatrix(const std::vector<TRoutingPoint>& origins,
                                const std::vector<TRoutingPoint>& destinations)
{
    if (!opened_.load())
        return false;
    const int generation = generation_.load();
    Post([this, origins, destinations, generation] {
        std::shared_ptr<std::atomic<RoutingEngineEvents*>> events = events_;
        const int rows = static_cast<int>(origins.size());
        // Shared so that the dispatcher's call keeps the arrays alive after this job has ended,
        // without copying them.
        auto metres = std::make_shared<std::vector<double>>();
        auto units = std::make_shared<std::vector<double>>();
        const bool finished =
            CalculateRows(origins, destinations, generation, *metres, *units, [&](int done) {
                RoutingEngineEvents* sink = events->load();
                // With no listener the work simply goes on; with one, its answer decides. After 3
                // of 8 rows it is told 37 percent.
                return sink == nullptr || sink->OnProgress(rows > 0 ? done * 100 / rows : 100);
            });
        const int columns = static_cast<int>(destinations.size());
        trv::GetDispatcher().Post([events, finished, metres, units, columns] {
            RoutingEngineEvents* sink = events->load();
            if (sink == nullptr)
                return;
            if (!finished) {
                sink->OnRouteError(kCancelCode, "Matrix cancelled");
                return;
            }
            sink->OnMatrixResult(*metres, *units, columns);
        });
    });
    return true;
}
