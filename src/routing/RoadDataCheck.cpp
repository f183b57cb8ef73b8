/*
 * Judges whether a folder's routing database can be used, by doing the risky work in a forked
 * child, so that a crash or a hang there costs the caller only a refusal. The child maps the four
 * files and digests them; unless the digest matches the last one found sound, it walks the
 * records' indices and then tries one route. Its verdict comes back through a pipe and its exit
 * status. Sound signatures are kept in a map under a mutex and in the folder's info file, and a
 * later check hands the kept one to its child for comparison.
 */
#include "routing/RoadDataCheck.h"

#include "KLV/Trace.h"
#include "platform/Profile.h"
#include "routing/RoadData.h"
#include "routing/RoutinoEngine.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <routino.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The library's record layouts (version 3), as CheckRoadDataFile knows their sizes.
constexpr std::size_t kNodesHead = 16;
// The walks read only the leading fields of a record: a node starts with its first segment; a
// segment with its two end nodes, the next segment and its way; a way with its name's offset; a
// turn relation with a segment, a node and a segment.
constexpr std::size_t kNodeSize = 12;
constexpr std::size_t kSegmentsHead = 12;
constexpr std::size_t kSegmentSize = 20;
constexpr std::size_t kWaysHead = 12;
constexpr std::size_t kWaySize = 16;
constexpr std::size_t kRelationsHead = 4;
constexpr std::size_t kRelationSize = 16;
// Stands in a segment's "next" field where the chain ends, so it is the one value there that may
// exceed the segment count.
constexpr std::uint32_t kNoSegment = 0xFFFFFFFFu;
// A walk and a first route take seconds even on a country's data; beyond this the child hangs.
constexpr int kCheckTimeoutMilliseconds = 300000;

// Copied with memcpy because an offset into the file need not be aligned for a 32-bit load. It
// checks no bounds: the caller must know that at + 4 bytes are there. The value is read in the
// machine's own byte order.
std::uint32_t WordAt(std::string_view bytes, std::size_t at)
{
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// Signed, so that a damaged bin count can show up as negative and be refused. The bounds are the
// caller's duty, as with WordAt.
std::int16_t ShortAt(std::string_view bytes, std::size_t at)
{
    std::int16_t value = 0;
    std::memcpy(&value, bytes.data() + at, 2);
    return value;
}

// Whether `count` records of `recordSize` after `head` bytes fit in `bytes`.
bool RecordsFit(std::string_view bytes, std::size_t head, std::uint64_t count,
                std::size_t recordSize)
{
    // Dividing the room left avoids a product that could overflow, and the size test before it
    // keeps the subtraction from wrapping. With 52 bytes, a head of 12 and records of 20, 40 / 20
    // = 2: a count of 2 fits, 3 does not. Bytes left over are accepted.
    return bytes.size() >= head && (bytes.size() - head) / recordSize >= count;
}

// The counts from the first word of the nodes, segments and ways files; they are the bounds for
// every index that the walks follow.
struct RoadCounts
{
    std::uint32_t nodes = 0;
    std::uint32_t segments = 0;
    std::uint32_t ways = 0;
};

bool WalkNodes(std::string_view nodes, std::string_view segments, const RoadCounts& counts,
               std::string& reason)
{
    const std::int16_t latitudeBins = ShortAt(nodes, 8);
    const std::int16_t longitudeBins = ShortAt(nodes, 10);
    if (latitudeBins <= 0 || longitudeBins <= 0) {
        reason = "nodes.mem: impossible grid";
        return false;
    }
    // Both factors are positive by now, so widening keeps their values; the product is at most
    // 32767 * 32767. A grid of 2 by 3 has 6 bins and 7 offsets, which puts the first node record
    // at 16 + 28 = 44.
    const std::uint64_t bins = static_cast<std::uint64_t>(latitudeBins) * longitudeBins;
    const std::size_t records = kNodesHead + 4 * (bins + 1);
    if (!RecordsFit(nodes, kNodesHead, bins + 1, 4) ||
        !RecordsFit(nodes, records, counts.nodes, kNodeSize)) {
        reason = "nodes.mem: shorter than its header says";
        return false;
    }
    // The grid's offsets into the nodes never go back and end at the node count.
    std::uint32_t previous = 0;
    // Runs to bins inclusive, for the closing offset. With 3 bins and 5 nodes, the offsets 0, 2,
    // 2, 5 pass: the repeated 2 is an empty bin. 0, 3, 2, 5 stops at offset 2.
    for (std::uint64_t bin = 0; bin <= bins; ++bin) {
        const std::uint32_t offset = WordAt(nodes, kNodesHead + 4 * bin);
        if (offset < previous || offset > counts.nodes) {
            reason = "nodes.mem: grid offset " + std::to_string(bin) + " out of order";
            return false;
        }
        previous = offset;
    }
    if (previous != counts.nodes) {
        reason = "nodes.mem: the grid does not end at the last node";
        return false;
    }
    for (std::uint32_t node = 0; node < counts.nodes; ++node) {
        const std::uint32_t first = WordAt(nodes, records + kNodeSize * node);
        // Widened before the multiplication, since 20 times a large 32-bit index would wrap in 32
        // bits.
        const std::size_t segment = kSegmentsHead + kSegmentSize * std::size_t{first};
        // The range test must come first: it keeps the two reads after it inside the segments. A
        // node has to be one end of its own first segment, so an index that is in range but
        // belongs elsewhere is refused too.
        if (first >= counts.segments ||
            (WordAt(segments, segment) != node && WordAt(segments, segment + 4) != node)) {
            reason = "nodes.mem: node " + std::to_string(node) + " has a wrong first segment";
            return false;
        }
    }
    return true;
}

// Checks ranges alone. Segments chained in a circle pass here; a route that runs round them
// without end is left to the child's time limit.
bool WalkSegments(std::string_view segments, const RoadCounts& counts, std::string& reason)
{
    for (std::uint32_t segment = 0; segment < counts.segments; ++segment) {
        const std::size_t at = kSegmentsHead + kSegmentSize * std::size_t{segment};
        const std::uint32_t next = WordAt(segments, at + 8);
        if (WordAt(segments, at) >= counts.nodes || WordAt(segments, at + 4) >= counts.nodes ||
            (next != kNoSegment && next >= counts.segments) ||
            WordAt(segments, at + 12) >= counts.ways) {
            reason = "segments.mem: segment " + std::to_string(segment) + " points outside";
            return false;
        }
    }
    return true;
}

// The names fill the rest of the file after the way records. With 2 ways they start at 12 + 32 =
// 44, so a file of 60 bytes leaves 16 bytes and name offsets 0 to 15. A file without ways passes
// without names.
bool WalkWays(std::string_view ways, const RoadCounts& counts, std::string& reason)
{
    if (counts.ways == 0)
        return true;
    const std::size_t names = kWaysHead + kWaySize * std::size_t{counts.ways};
    // Cannot wrap: WalkRoadData has already made sure that the way records fit.
    const std::size_t namesSize = ways.size() - names;
    // A closing NUL means that a name starting at any offset within the block also ends within the
    // file.
    if (namesSize == 0 || ways.back() != '\0') {
        reason = "ways.mem: the names are cut";
        return false;
    }
    for (std::uint32_t way = 0; way < counts.ways; ++way) {
        if (WordAt(ways, kWaysHead + kWaySize * std::size_t{way}) >= namesSize) {
            reason = "ways.mem: way " + std::to_string(way) + " has no name";
            return false;
        }
    }
    return true;
}

// Takes its count from the relations file itself and checks the length here, unlike the segments
// and ways, which WalkRoadData measures beforehand. A count of zero is valid.
bool WalkRelations(std::string_view relations, const RoadCounts& counts, std::string& reason)
{
    const std::uint32_t count = WordAt(relations, 0);
    if (!RecordsFit(relations, kRelationsHead, count, kRelationSize)) {
        reason = "relations.mem: shorter than its header says";
        return false;
    }
    for (std::uint32_t relation = 0; relation < count; ++relation) {
        const std::size_t at = kRelationsHead + kRelationSize * std::size_t{relation};
        if (WordAt(relations, at) >= counts.segments || WordAt(relations, at + 4) >= counts.nodes ||
            WordAt(relations, at + 8) >= counts.segments) {
            reason = "relations.mem: turn relation " + std::to_string(relation) + " points outside";
            return false;
        }
    }
    return true;
}

// A read-only view of a whole file, unmapped when it goes.
class MappedFile
{
  public:
    // A file that is missing, empty or cannot be mapped raises no error: the view stays empty, and
    // WalkRoadData then refuses it as shorter than its header. The mapping outlives the
    // descriptor, which can be closed at once.
    explicit MappedFile(const std::string& path)
    {
        const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat status = {};
        if (descriptor < 0)
            return;
        if (::fstat(descriptor, &status) == 0 && status.st_size > 0) {
            size_ = static_cast<std::size_t>(status.st_size);
            void* start = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, descriptor, 0);
            // MAP_FAILED is not a null pointer, so it is turned into one: View and the destructor
            // test only for null.
            data_ = start == MAP_FAILED ? nullptr : static_cast<const char*>(start);
        }
        ::close(descriptor);
    }
    ~MappedFile()
    {
        if (data_ != nullptr)
            ::munmap(const_cast<char*>(data_), size_);
    }
    // A copy would unmap the same range a second time.
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    std::string_view View() const { return data_ ? std::string_view(data_, size_) : ""; }

  private:
    const char* data_ = nullptr;
    std::size_t size_ = 0;
};

// A first route from the data's anchor to a point beside it, as the program's first matrix would
// start: damaged data that the walk let pass still crash here, in the child.
void RouteOnce(const std::string& folder)
{
    // Nothing is reported back: without an anchor, a profile or a waypoint the trial simply ends,
    // and only a crash or a hang counts against the data.
    const TRoadDataInfo info = ReadRoadDataInfo(folder);
    if (!info.hasAnchor || Routino_CheckAPIVersion() != ROUTINO_ERROR_NONE)
        return;
    Routino_Profile* profile = Routino_GetProfile("motorcar");
    // The fork carries over profiles the parent has already loaded, so the XML is parsed only when
    // this one is not found.
    if (profile == nullptr &&
        Routino_ParseXMLProfiles((RoutinoEngine::DataFolder() + "/profiles.xml").c_str()) == 0)
        profile = Routino_GetProfile("motorcar");
    Routino_Database* database = Routino_LoadDatabase(folder.c_str(), nullptr);
    if (profile == nullptr || database == nullptr ||
        Routino_ValidateProfile(database, profile) != ROUTINO_ERROR_NONE)
        return;
    // The second point lies 0.005 degrees further north and east, some 550 m in latitude, which
    // keeps the trial route short.
    Routino_Waypoint* waypoints[2] = {
        Routino_FindWaypoint(database, profile, info.anchorLatitude, info.anchorLongitude),
        Routino_FindWaypoint(database, profile, info.anchorLatitude + 0.005,
                             info.anchorLongitude + 0.005)};
    if (waypoints[0] != nullptr && waypoints[1] != nullptr) {
        Routino_Output* route = Routino_CalculateRoute(database, profile, nullptr, waypoints, 2,
                                                       ROUTINO_ROUTE_SHORTEST, nullptr);
        if (route != nullptr)
            Routino_DeleteRoute(route);
    }
    // free accepts null, so a waypoint that was not found needs no test of its own.
    std::free(waypoints[0]);
    std::free(waypoints[1]);
    Routino_UnloadDatabase(database);
}

// A 64-bit digest of the bytes: eight at a time, multiplied and rotated, so that one changed
// byte anywhere changes it. Not a cryptographic hash: it tells damage, not tampering.
std::uint64_t ContentDigest(std::string_view bytes)
{
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    // The length goes into the starting value, so it counts as well as the bytes.
    std::uint64_t digest = 0xCBF29CE484222325ull ^ bytes.size();
    std::size_t at = 0;
    // Whole words first, single bytes for the rest: 20 bytes make two words and four bytes.
    for (; at + 8 <= bytes.size(); at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes.data() + at, 8);
        // The multiplier is odd, so this step can be undone modulo 2^64, and so can the shift
        // below. Two states that differ therefore stay different through equal input, which is why
        // a single changed byte cannot cancel out.
        digest = ((digest ^ word) * kMultiplier);
        digest ^= digest >> 29;
    }
    for (; at < bytes.size(); ++at)
        digest = (digest ^ static_cast<unsigned char>(bytes[at])) * kMultiplier;
    return digest ^ (digest >> 32);
}

// The four files' sizes and digests: a verdict holds while their contents stay.
std::string ContentSignature(const MappedFile* const files[4])
{
    std::string signature;
    // The index pairs each view with its name in kRoadDataFiles, so the caller's array must keep
    // that order.
    for (std::size_t index = 0; index < 4; ++index) {
        const std::string_view bytes = files[index]->View();
        // Sixteen hexadecimal digits and the closing NUL.
        char digest[17];
        std::snprintf(digest, sizeof digest, "%016llx",
                      static_cast<unsigned long long>(ContentDigest(bytes)));
        signature += std::string(kRoadDataFiles[index]) + ":" + std::to_string(bytes.size()) + ":" +
                     digest + ";";
    }
    return signature;
}

void Send(int channel, char kind, const std::string& text)
{
    // One write, with the kind as its first character for the parent to sort by. The parent reads
    // only after the child has ended, so a message must fit the pipe's buffer or the child would
    // block until the time limit. A signature takes about 200 bytes at most.
    const std::string message = kind + text;
    [[maybe_unused]] const ssize_t written = ::write(channel, message.data(), message.size());
}

// The child's whole work: the files' signature, then, unless it is the one found sound before,
// the walk and a first route. It sends "S<signature>" when the data are sound, "F<reason>" when
// the walk refused them; a crash of the route says itself.
[[noreturn]] void CheckInChild(const std::string& folder, const std::string& knownSound,
                               int channel)
{
    // Mapped here and not in the parent: if a file is cut while it is being read, the resulting
    // SIGBUS ends only the child.
    const MappedFile nodes(folder + "/nodes.mem");
    const MappedFile segments(folder + "/segments.mem");
    const MappedFile ways(folder + "/ways.mem");
    const MappedFile relations(folder + "/relations.mem");
    const MappedFile* const files[4] = {&nodes, &segments, &ways, &relations};
    const std::string signature = ContentSignature(files);
    if (signature == knownSound) {
        Send(channel, 'S', signature);
        ::_exit(0);
    }
    // The walk goes before the route because it can name the wrong record, while a crash leaves
    // only a signal number.
    std::string reason;
    if (!WalkRoadData(nodes.View(), segments.View(), ways.View(), relations.View(), reason)) {
        // The child leaves by _exit, so that exit handlers and stdio buffers copied from the
        // parent are not run or flushed a second time.
        Send(channel, 'F', reason);
        ::_exit(1);
    }
    RouteOnce(folder);
    Send(channel, 'S', signature);
    ::_exit(0);
}

// Guards the map in SoundFolders(). It is released before the info file is read or written, so
// file access does not hold up other threads.
std::mutex verdictsLock;
// Sound folders this process checked, with their contents' signatures.
std::map<std::string, std::string>& SoundFolders()
{
    static std::map<std::string, std::string> folders;
    return folders;
}

constexpr const char* kCheckSection = "Check";
constexpr const char* kSoundKey = "Sound";

std::string InfoFile(const std::string& folder)
{
    return folder + "/" + kRoadDataInfoFile;
}

// The signature last found sound: this process's, else the one the folder keeps.
std::string KnownSound(const std::string& folder)
{
    {
        const std::lock_guard<std::mutex> lock(verdictsLock);
        const auto known = SoundFolders().find(folder);
        if (known != SoundFolders().end())
            return known->second;
    }
    // An outdated signature does no harm: the child compares it with one made from the present
    // contents, and a mismatch only leads to a new walk.
    return trv::GetProfileString(kCheckSection, kSoundKey, "", InfoFile(folder));
}

void KeepSound(const std::string& folder, const std::string& signature)
{
    {
        const std::lock_guard<std::mutex> lock(verdictsLock);
        SoundFolders()[folder] = signature;
    }
    // Read before writing, so that a folder whose verdict has not changed is not written again.
    if (trv::GetProfileString(kCheckSection, kSoundKey, "", InfoFile(folder)) == signature)
        return;
    // A folder the program may not write is walked again by the next process; no harm.
    trv::WriteProfileString(kCheckSection, kSoundKey, signature, InfoFile(folder));
}

// Everything the child sent until it closed its end.
std::string ReadAll(int channel)
{
    std::string text;
    char buffer[4096];
    ssize_t length = 0;
    // read returns 0 only when no write end is open any more, so the parent must close its own
    // copy first. An interrupted read is repeated; another error ends the loop with what has
    // arrived.
    while ((length = ::read(channel, buffer, sizeof buffer)) > 0 || (length < 0 && errno == EINTR))
        if (length > 0)
            text.append(buffer, static_cast<std::size_t>(length));
    return text;
}

// Runs the check in a child process: the contents' signature in `signature` when sound, the
// reason of a refusal in `reason`.
bool CheckInChildProcess(const std::string& folder, const std::string& knownSound,
                         std::string& signature, std::string& reason)
{
    int channel[2];
    // Close-on-exec keeps the pipe out of programs that other threads may start; a write end held
    // open there would keep ReadAll waiting.
    if (::pipe2(channel, O_CLOEXEC) != 0) {
        reason = "no pipe for the check: " + std::string(std::strerror(errno));
        return false;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        // Does not return, so the child cannot run on into the parent's code below.
        CheckInChild(folder, knownSound, channel[1]);
    }
    ::close(channel[1]);
    if (child < 0) {
        ::close(channel[0]);
        reason = "no process for the check: " + std::string(std::strerror(errno));
        return false;
    }
    int status = 0;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kCheckTimeoutMilliseconds);
    pid_t ended = 0;
    // Polls every 5 ms, as waitpid itself has no time limit: 0 means still running, the child's id
    // that it ended. The steady clock keeps the deadline free of changes to the system time.
    while ((ended = ::waitpid(child, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Past the deadline the child is killed and then waited for, which leaves no zombie and closes
    // its write end. `ended` stays 0, and the choice of reason below relies on that.
    if (ended == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    const std::string message = ReadAll(channel[0]);
    ::close(channel[0]);
    const char kind = message.empty() ? '\0' : message.front();
    // Exit status and message must agree; an "S" from a child that then ended badly is not enough.
    if (ended == child && WIFEXITED(status) && WEXITSTATUS(status) == 0 && kind == 'S') {
        signature = message.substr(1);
        return true;
    }
    // The walk's own reason comes first as the most exact. The timeout is tested before the
    // signal, because a child killed at the deadline also shows as ended by one.
    if (kind == 'F')
        reason = message.substr(1);
    else if (ended == 0)
        reason = "a first route on them did not end";
    else if (WIFSIGNALED(status))
        reason = "a first route on them crashed (signal " + std::to_string(WTERMSIG(status)) + ")";
    else
        reason = "a first route on them failed";
    return false;
}

} // namespace

bool WalkRoadData(std::string_view nodes, std::string_view segments, std::string_view ways,
                  std::string_view relations, std::string& reason)
{
    // Must precede the reads of the counts, which take the first four bytes of a file unchecked.
    if (nodes.size() < kNodesHead || segments.size() < kSegmentsHead || ways.size() < kWaysHead ||
        relations.size() < kRelationsHead) {
        reason = "a file is shorter than its header";
        return false;
    }
    const RoadCounts counts{WordAt(nodes, 0), WordAt(segments, 0), WordAt(ways, 0)};
    if (!RecordsFit(segments, kSegmentsHead, counts.segments, kSegmentSize) ||
        !RecordsFit(ways, kWaysHead, counts.ways, kWaySize)) {
        reason = "a file is shorter than its header says";
        return false;
    }
    // The first walk that refuses stops the rest, so `reason` tells of that one alone. The lengths
    // of nodes.mem and relations.mem are checked inside their own walks.
    return WalkSegments(segments, counts, reason) && WalkNodes(nodes, segments, counts, reason) &&
           WalkWays(ways, counts, reason) && WalkRelations(relations, counts, reason);
}

// `error` is set only on refusal. Even a folder already found sound costs a child process and a
// full read of its files, since the signature has to be made again; only the walk and the route
// are spared.
bool CheckRoadDataSound(const std::string& folder, std::string& error)
{
    std::string signature;
    std::string reason;
    if (!CheckInChildProcess(folder, KnownSound(folder), signature, reason)) {
        error = "the road data in " + folder + " are damaged (" + reason +
                "); prepare them again with trevantor-roads";
        TRV_TRACE(1, "CheckRoadDataSound", "%s", error.c_str());
        return false;
    }
    KeepSound(folder, signature);
    return true;
}

// Clears this process's verdicts only. The next check falls back on the signature kept in the
// folder, so unchanged files may still pass without a new walk.
void ForgetRoadDataVerdicts()
{
    const std::lock_guard<std::mutex> lock(verdictsLock);
    SoundFolders().clear();
}
