#include "routing/RoadData.h"

#include "KLV/Trace.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "routing/RoadMap.h"
#include "routing/RoutinoEngine.h"
#include "routing/WayIndex.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string_view>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace {

struct RoadNode
{
    double longitude = 0.0;
    double latitude = 0.0;
    bool junction = false;
};

std::vector<RoadNode> ReadDumpNodes(std::istream& dump)
{
    std::vector<RoadNode> nodes;
    std::string line;
    while (std::getline(dump, line)) {
        const std::string_view text = trv::Trim(line);
        if (text.starts_with("<node ")) {
            RoadNode node;
            if (XmlAttributeNumber(text, "lat", node.latitude) &&
                XmlAttributeNumber(text, "lon", node.longitude) &&
                std::abs(node.latitude) <= 90.0 && std::abs(node.longitude) <= 180.0)
                nodes.push_back(node);
        } else if (!nodes.empty() && text.starts_with("<tag ") &&
                   text.find("routino:super") != std::string_view::npos) {
            nodes.back().junction = true;
        }
    }
    return nodes;
}

bool RunTool(const std::vector<std::string>& arguments, bool quiet, std::string& error)
{
    trv::SpawnOptions options;
    options.nullStandardStreams = quiet;
    const int process = trv::SpawnProcess(arguments, options);
    int exitCode = 0;
    if (process < 0) {
        error = arguments[0] + " cannot be started (is the road-network package installed?)";
        return false;
    }
    if (!trv::WaitForProcess(process, -1, &exitCode) || exitCode != 0) {
        error = arguments[0] + " failed with exit code " + std::to_string(exitCode);
        return false;
    }
    return true;
}

// The file layouts of the road-network library (version 3): a header of counts, then records of
// a fixed size; the ways' names follow their records.
constexpr std::uintmax_t kNodesHeader = 16;    // number, super-nodes, 4 x 16-bit bins
constexpr std::uintmax_t kNodeRecord = 12;     // first segment, 2 offsets, transports, flags
constexpr std::uintmax_t kSegmentsHeader = 12; // number, super-segments, normal segments
constexpr std::uintmax_t kSegmentRecord = 20;
constexpr std::uintmax_t kWaysHeader = 12; // number, highways, transports, properties
constexpr std::uintmax_t kWayRecord = 16;
constexpr std::uintmax_t kRelationsHeader = 4; // turn relations
constexpr std::uintmax_t kRelationRecord = 16;

std::uint32_t Word(std::string_view head, std::size_t at)
{
    std::uint32_t value = 0;
    std::memcpy(&value, head.data() + at, 4);
    return value;
}

std::int16_t HalfWord(std::string_view head, std::size_t at)
{
    std::int16_t value = 0;
    std::memcpy(&value, head.data() + at, 2);
    return value;
}

// The size a file's header promises; false when the header itself is cut or impossible.
bool ExpectedSize(std::string_view name, std::string_view head, std::uintmax_t& size,
                  bool& namesFollow)
{
    namesFollow = false;
    if (name == "nodes.mem") {
        if (head.size() < kNodesHeader || Word(head, 4) > Word(head, 0))
            return false;
        const std::int16_t latitudeBins = HalfWord(head, 8);
        const std::int16_t longitudeBins = HalfWord(head, 10);
        if (latitudeBins <= 0 || longitudeBins <= 0)
            return false;
        const std::uintmax_t bins =
            static_cast<std::uintmax_t>(latitudeBins) * static_cast<std::uintmax_t>(longitudeBins);
        size = kNodesHeader + 4 * (bins + 1) + kNodeRecord * Word(head, 0);
        return true;
    }
    if (name == "segments.mem") {
        if (head.size() < kSegmentsHeader || Word(head, 4) > Word(head, 0) ||
            Word(head, 8) > Word(head, 0))
            return false;
        size = kSegmentsHeader + kSegmentRecord * Word(head, 0);
        return true;
    }
    if (name == "ways.mem") {
        if (head.size() < kWaysHeader)
            return false;
        size = kWaysHeader + kWayRecord * Word(head, 0);
        namesFollow = Word(head, 0) > 0;
        return true;
    }
    if (name == "relations.mem") {
        if (head.size() < kRelationsHeader)
            return false;
        size = kRelationsHeader + kRelationRecord * Word(head, 0);
        return true;
    }
    return false;
}

std::string FileHead(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    char bytes[16];
    file.read(bytes, sizeof bytes);
    return std::string(bytes,
                       static_cast<std::size_t>(std::max<std::streamsize>(file.gcount(), 0)));
}

} // namespace

bool CheckRoadDataFile(std::string_view name, std::string_view head, std::uintmax_t size,
                       std::string& error)
{
    std::uintmax_t expected = 0;
    bool namesFollow = false;
    if (!ExpectedSize(name, head, expected, namesFollow)) {
        error = "its header is cut short or impossible";
        return false;
    }
    // The ways' names follow their records: at least one byte of them.
    if (namesFollow ? size <= expected : size != expected) {
        error = "it holds " + std::to_string(size) + " bytes where its header needs " +
                (namesFollow ? "more than " : "") + std::to_string(expected);
        return false;
    }
    return true;
}

bool CheckRoadDataFolder(const std::string& folder, std::string& error)
{
    const std::string advice = "; prepare the road data again with trevantor-roads";
    std::error_code ignored;
    if (!std::filesystem::is_directory(folder, ignored)) {
        error = "there is no road data folder " + folder +
                " (prepare one with trevantor-roads and name it in \"NodeGraphPath\")";
        return false;
    }
    for (const char* name : kRoadDataFiles) {
        const std::filesystem::path path = std::filesystem::path(folder) / name;
        std::error_code sizeError;
        const std::uintmax_t size = std::filesystem::file_size(path, sizeError);
        if (sizeError || !std::filesystem::is_regular_file(path, ignored)) {
            error = "the road data file " + path.string() + " is missing" + advice;
            return false;
        }
        std::string reason;
        if (!CheckRoadDataFile(name, FileHead(path), size, reason)) {
            error = "the road data file " + path.string() + " is damaged: " + reason + advice;
            return false;
        }
    }
    return true;
}

namespace {

// PBF's limits: a block header of at most 64 KiB, its data of at most 32 MiB.
constexpr std::uint32_t kPbfHeaderLimit = 64 * 1024;
constexpr std::uint64_t kPbfDataLimit = 32 * 1024 * 1024;

// A protocol-buffer varint at `at`; false when it runs past the end or beyond 64 bits.
bool ReadVarint(std::string_view bytes, std::size_t& at, std::uint64_t& value)
{
    value = 0;
    for (int shift = 0; shift < 64 && at < bytes.size(); shift += 7) {
        const auto byte = static_cast<unsigned char>(bytes[at++]);
        value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0)
            return true;
    }
    return false;
}

// The type and data size of one block header; false when it is not one.
bool ReadPbfHeader(std::string_view header, std::string& type, std::uint64_t& dataSize)
{
    bool sized = false;
    for (std::size_t at = 0; at < header.size();) {
        std::uint64_t key = 0;
        std::uint64_t value = 0;
        if (!ReadVarint(header, at, key))
            return false;
        const std::uint64_t field = key >> 3;
        switch (key & 7) {
        case 0: // a varint: the data size is field 3
            if (!ReadVarint(header, at, value))
                return false;
            if (field == 3) {
                dataSize = value;
                sized = true;
            }
            break;
        case 2: // bytes: the type is field 1
            if (!ReadVarint(header, at, value) || value > header.size() - at)
                return false;
            if (field == 1)
                type.assign(header.substr(at, static_cast<std::size_t>(value)));
            at += static_cast<std::size_t>(value);
            break;
        default:
            return false;
        }
    }
    return sized && !type.empty();
}

} // namespace

bool CheckPbfBlocks(std::istream& in, std::uintmax_t size, std::string& reason)
{
    std::uintmax_t at = 0;
    for (int block = 0; at < size; ++block) {
        unsigned char length[4] = {};
        if (size - at < 4 || !in.read(reinterpret_cast<char*>(length), 4)) {
            reason = "cut at byte " + std::to_string(at);
            return false;
        }
        const std::uint32_t headerSize = (std::uint32_t{length[0]} << 24) |
                                         (std::uint32_t{length[1]} << 16) |
                                         (std::uint32_t{length[2]} << 8) | length[3];
        if (headerSize == 0 || headerSize > kPbfHeaderLimit || headerSize > size - at - 4) {
            reason = "no block header at byte " + std::to_string(at);
            return false;
        }
        std::string header(headerSize, '\0');
        in.read(header.data(), headerSize);
        std::string type;
        std::uint64_t dataSize = 0;
        if (!in || !ReadPbfHeader(header, type, dataSize) || dataSize > kPbfDataLimit ||
            (block == 0 && type != "OSMHeader")) {
            reason = "no block header at byte " + std::to_string(at);
            return false;
        }
        at += 4 + headerSize;
        if (dataSize > size - at) {
            reason = "cut at byte " + std::to_string(size) + " inside the block at byte " +
                     std::to_string(at - 4 - headerSize);
            return false;
        }
        at += dataSize;
        in.seekg(static_cast<std::streamoff>(at));
    }
    return true;
}

bool FindRoadDataAnchor(std::istream& dump, double& longitude, double& latitude)
{
    const std::vector<RoadNode> nodes = ReadDumpNodes(dump);
    if (nodes.empty())
        return false;
    const auto [west, east] =
        std::minmax_element(nodes.begin(), nodes.end(), [](const RoadNode& a, const RoadNode& b) {
            return a.longitude < b.longitude;
        });
    const auto [south, north] =
        std::minmax_element(nodes.begin(), nodes.end(), [](const RoadNode& a, const RoadNode& b) {
            return a.latitude < b.latitude;
        });
    const double centreLongitude = (west->longitude + east->longitude) / 2.0;
    const double centreLatitude = (south->latitude + north->latitude) / 2.0;
    // Nearness on the plane of degrees is enough to pick a point every route can reach.
    double best = std::numeric_limits<double>::max();
    for (const RoadNode& node : nodes) {
        const double dx = node.longitude - centreLongitude;
        const double dy = node.latitude - centreLatitude;
        if (node.junction && dx * dx + dy * dy < best) {
            best = dx * dx + dy * dy;
            longitude = node.longitude;
            latitude = node.latitude;
        }
    }
    return best != std::numeric_limits<double>::max();
}

namespace {

// What an extract's format is told from.
constexpr std::size_t kExtractHeadSize = 4096;

// `text` without the blanks in front.
std::string_view SkipBlanks(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

// `text` after its leading "<?...?>" declarations and "<!--...-->" comments, blanks skipped.
std::string_view SkipXmlProlog(std::string_view text)
{
    for (text = SkipBlanks(text);;) {
        std::size_t end = std::string_view::npos;
        if (text.starts_with("<?"))
            end = text.find("?>");
        else if (text.starts_with("<!--"))
            end = text.find("-->");
        else
            return text;
        if (end == std::string_view::npos)
            return {};
        text = SkipBlanks(text.substr(end + (text[1] == '?' ? 2 : 3)));
    }
}

bool IsXmlHead(std::string_view head)
{
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (head.starts_with(kByteOrderMark))
        head.remove_prefix(kByteOrderMark.size());
    const std::string_view element = SkipXmlProlog(head);
    return element.starts_with("<osm") &&
           (element.size() == 4 ||
            std::string_view(" \t\r\n>/").find(element[4]) != std::string_view::npos);
}

// The first bytes of a file; with `gunzip`, of what the gzip file holds.
std::string ExtractHead(const std::string& path, bool gunzip)
{
    std::string head(kExtractHeadSize, '\0');
    if (gunzip) {
        gzFile file = ::gzopen(path.c_str(), "rb");
        if (file == nullptr)
            return {};
        const int read = ::gzread(file, head.data(), static_cast<unsigned>(head.size()));
        ::gzclose(file);
        head.resize(read > 0 ? static_cast<std::size_t>(read) : 0);
        return head;
    }
    std::ifstream file(path, std::ios::binary);
    file.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(file.gcount()));
    return head;
}

// The byte-order mark and blanks before an XML extract's first "<", which the road-network
// tools' parser does not take.
std::size_t XmlLead(std::string_view head)
{
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    const std::size_t mark = head.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
    const std::size_t first = head.find_first_not_of(" \t\r\n", mark);
    return first == std::string_view::npos ? head.size() : first;
}

// An XML extract, plain or compressed with gzip (zlib reads plain files as they are), written
// to `target` as plain XML that starts at its first "<"; false when it is cut or damaged.
bool UnpackXml(const std::string& source, const std::string& target)
{
    gzFile in = ::gzopen(source.c_str(), "rb");
    std::ofstream out(target, std::ios::binary);
    if (in == nullptr || !out) {
        if (in != nullptr)
            ::gzclose(in);
        return false;
    }
    std::vector<char> buffer(1 << 20);
    bool first = true;
    int read = 0;
    while ((read = ::gzread(in, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0) {
        const std::string_view chunk(buffer.data(), static_cast<std::size_t>(read));
        const std::size_t lead = first ? XmlLead(chunk) : 0;
        first = false;
        out.write(chunk.data() + lead, static_cast<std::streamsize>(chunk.size() - lead));
    }
    int error = Z_OK;
    ::gzerror(in, &error);
    ::gzclose(in);
    return read == 0 && (error == Z_OK || error == Z_STREAM_END) && static_cast<bool>(out);
}

// Beside an XML extract's road data: the index of its ways as the extract tags them.
void WriteWayIndexOf(const std::string& extract, const std::string& folder)
{
    std::ifstream in(extract, std::ios::binary);
    std::vector<TWayEntry> ways;
    ReadExtractWays(in, ways);
    std::ofstream out(std::filesystem::path(folder) / kWayIndexFile, std::ios::binary);
    WriteWayIndex(out, ways);
}

// The extract before the road-network tools see it: a file, not empty, and, when it is XML,
// holding ways (the binary formats are compressed; their roads are judged by planetsplitter).
bool CheckExtract(const std::string& extract, std::string& error)
{
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(extract, ignored)) {
        error = "there is no extract " + extract +
                ": give the path of an OpenStreetMap extract (.osm.pbf, .osm or .o5m)";
        return false;
    }
    if (std::filesystem::file_size(extract, ignored) == 0) {
        error = "the extract " + extract + " is empty: download it again";
        return false;
    }
    const TExtractFormat format = ExtractFileFormat(extract);
    if (format == TExtractFormat::o5m || format == TExtractFormat::gzipXml)
        return true;
    std::ifstream file(extract, std::ios::binary);
    if (format == TExtractFormat::pbf) {
        std::string reason;
        if (CheckPbfBlocks(file, std::filesystem::file_size(extract, ignored), reason))
            return true;
        error = std::string(kDamagedExtract) + " (" + extract + ": " + reason + ")";
        return false;
    }
    std::string line;
    while (std::getline(file, line))
        if (line.find("<way") != std::string::npos)
            return true;
    error = "the extract " + extract + " holds no ways, so no roads: take an extract of a region";
    return false;
}

// The extract under a name whose ending tells the road-network tools its format (they go by
// names): itself when it has one, else a link to it in `scratch`.
std::string NamedForTools(const std::string& extract, TExtractFormat format,
                          const std::filesystem::path& scratch)
{
    const char* ending = format == TExtractFormat::xml   ? ".osm"
                         : format == TExtractFormat::o5m ? ".o5m"
                                                         : ".pbf";
    if (extract.ends_with(ending))
        return extract;
    const std::filesystem::path link = scratch / (std::string("extract") + ending);
    std::error_code ignored;
    std::filesystem::create_symlink(std::filesystem::absolute(extract, ignored), link, ignored);
    return link.string();
}

} // namespace

TExtractFormat ExtractFormatOf(std::string_view head)
{
    if (head.size() >= 2 && static_cast<unsigned char>(head[0]) == 0x1F &&
        static_cast<unsigned char>(head[1]) == 0x8B)
        return TExtractFormat::gzipXml;
    if (IsXmlHead(head))
        return TExtractFormat::xml;
    if (!head.empty() && static_cast<unsigned char>(head[0]) == 0xFF)
        return TExtractFormat::o5m;
    return TExtractFormat::pbf;
}

TExtractFormat ExtractFileFormat(const std::string& extract)
{
    const TExtractFormat format = ExtractFormatOf(ExtractHead(extract, false));
    if (format != TExtractFormat::gzipXml)
        return format;
    // Only XML comes compressed as a whole; anything else in gzip is no extract the tools read.
    return IsXmlHead(ExtractHead(extract, true)) ? TExtractFormat::gzipXml : TExtractFormat::pbf;
}

bool IsXmlExtractFile(const std::string& extract)
{
    const TExtractFormat format = ExtractFileFormat(extract);
    return format == TExtractFormat::xml || format == TExtractFormat::gzipXml;
}

namespace {

bool SyncPath(const std::filesystem::path& path, int flags)
{
    const int descriptor = ::open(path.c_str(), flags | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    const bool synced = ::fsync(descriptor) == 0;
    ::close(descriptor);
    return synced;
}

// Every file of `folder`, then the folder itself, on the disk.
bool SyncFolder(const std::filesystem::path& folder)
{
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        if (entry.is_regular_file(ignored) && !SyncPath(entry.path(), O_RDONLY))
            return false;
    return SyncPath(folder, O_RDONLY | O_DIRECTORY);
}

// A folder path without a trailing separator, so that a sibling's name can be made from it.
std::filesystem::path FolderPath(const std::string& folder)
{
    std::filesystem::path path = std::filesystem::absolute(folder).lexically_normal();
    if (!path.has_filename())
        path = path.parent_path();
    return path;
}

std::string SystemError(const char* what, const std::filesystem::path& path)
{
    return std::string(what) + " " + path.string() + ": " + std::strerror(errno);
}

} // namespace

bool ReplaceRoadDataFolder(const std::string& fresh, const std::string& folder, std::string& error)
{
    const std::filesystem::path target = FolderPath(folder);
    const std::filesystem::path source = FolderPath(fresh);
    if (!SyncFolder(source)) {
        error = SystemError("cannot write to the disk", source);
        return false;
    }
    std::error_code ignored;
    if (std::filesystem::exists(target, ignored)) {
        // One step: the old folder and the new one trade places.
        if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0) {
            error = SystemError("cannot put the new road data in place of", target);
            return false;
        }
    } else if (::rename(source.c_str(), target.c_str()) != 0) {
        error = SystemError("cannot put the new road data in", target);
        return false;
    }
    if (!SyncPath(target.parent_path(), O_RDONLY | O_DIRECTORY)) {
        error = SystemError("cannot write to the disk", target.parent_path());
        return false;
    }
    // The old data, now under the fresh folder's name.
    std::filesystem::remove_all(source, ignored);
    return true;
}

namespace {

// Prepares the routing database of `extract` into the empty folder `fresh`.
bool PrepareInto(const std::string& extract, const std::filesystem::path& fresh, bool quiet,
                 std::string& error, const std::map<long long, std::pair<bool, bool>>& closures)
{
    std::error_code ignored;
    // planetsplitter's intermediate files go to a folder of their own, removed however it ends.
    const std::filesystem::path scratch = fresh / "trevantor-roads.tmp";
    std::filesystem::create_directories(scratch, ignored);
    const std::string dirOption = "--dir=" + fresh.string();
    const TExtractFormat format = ExtractFileFormat(extract);
    const bool xml = format == TExtractFormat::xml || format == TExtractFormat::gzipXml;
    // Compressed XML, or XML after a byte-order mark or blanks, is read as a plain copy from its
    // first "<": the tools' parser takes nothing else, and the closures and the way index read
    // it as text.
    std::string plain = extract;
    if (format == TExtractFormat::gzipXml ||
        (format == TExtractFormat::xml && XmlLead(ExtractHead(extract, false)) > 0)) {
        plain = (scratch / "extract.osm").string();
        if (!UnpackXml(extract, plain)) {
            std::filesystem::remove_all(scratch, ignored);
            error =
                std::string(kDamagedExtract) + " (" + extract + ": its compressed data are cut)";
            return false;
        }
    }
    std::string split = NamedForTools(plain, xml ? TExtractFormat::xml : format, scratch);
    if (!closures.empty() && xml) {
        // The road-network tools read the closures as the extract's own tags.
        split = (scratch / "closed.osm").string();
        std::ifstream in(plain, std::ios::binary);
        std::ofstream out(split, std::ios::binary);
        WriteClosedExtract(in, out, closures);
    } else if (!closures.empty()) {
        TRV_TRACE(1, "PrepareRoadData", "%zu tramos cerrados no aplicados: %s no es OSM XML",
                  closures.size(), extract.c_str());
    }
    const bool splitDone =
        RunTool({"planetsplitter", dirOption, "--tmpdir=" + scratch.string(), split}, quiet, error);
    if (xml)
        WriteWayIndexOf(plain, fresh.string());
    std::filesystem::remove_all(scratch, ignored);
    if (!splitDone) {
        error = "no road data could be made from " + extract + " (" + error +
                "): the extract holds no roads a vehicle can use, or is not an OpenStreetMap "
                "extract";
        return false;
    }
    std::string dump;
    if (!trv::CaptureProcessOutput({"filedumper", dirOption, "--dump-osm"}, dump)) {
        error = "filedumper cannot read the prepared road data in " + fresh.string();
        return false;
    }
    TRoadDataInfo info;
    info.extract = std::filesystem::weakly_canonical(extract, ignored).string();
    if (xml)
        info.closures = ClosuresText(closures);
    std::istringstream stream(dump);
    info.hasAnchor = FindRoadDataAnchor(stream, info.anchorLongitude, info.anchorLatitude);
    if (!info.hasAnchor) {
        error = "the extract holds no road junction: " + extract +
                "; take an extract of a region with roads";
        return false;
    }
    if (!WriteRoadDataInfo(fresh.string(), info)) {
        error = "cannot write " + fresh.string() + "/" + kRoadDataInfoFile;
        return false;
    }
    return true;
}

} // namespace

bool PrepareRoadData(const std::string& extract, const std::string& folder, bool quiet,
                     std::string& error, const std::map<long long, std::pair<bool, bool>>& closures)
{
    if (!CheckExtract(extract, error))
        return false;
    // Prepared beside the folder, which keeps its old data until the new ones replace it whole.
    const std::filesystem::path target = FolderPath(folder);
    const std::filesystem::path fresh = target.string() + ".preparing";
    std::error_code ignored;
    std::filesystem::create_directories(target.parent_path(), ignored);
    std::filesystem::remove_all(fresh, ignored);
    std::filesystem::create_directories(fresh, ignored);
    const bool prepared = PrepareInto(extract, fresh, quiet, error, closures) &&
                          ReplaceRoadDataFolder(fresh.string(), target.string(), error);
    std::filesystem::remove_all(fresh, ignored);
    return prepared;
}
