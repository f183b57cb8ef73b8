/*
 * Splits a distance and time matrix over worker processes that exchange data through numbered
 * files in one folder. The launching side cuts the nodes into row blocks and writes an input file
 * for each, holding origins, all nodes and the routing settings as text. RunMatrixWorker reads its
 * input, runs the routing engine, writes kilometres and minutes to its output file and reports
 * through a progress file. Each format has a writer and a reader here that must change together.
 * The readers check counts against the byte length before filling their vectors.
 */
#include "routing/MatrixWorker.h"

#include "KLV/Folders.h"
#include "platform/DurableFile.h"
#include "platform/Text.h"
#include "routing/RoutinoEngine.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Files hold little-endian words; so does every machine this program runs on.
static_assert(sizeof(float) == 4);

// Appends the four bytes as they lie in memory. Going through memcpy avoids alignment and aliasing
// trouble, and the zero bytes inside small numbers are kept because append is given a length.
void PutWord(std::string& out, int32_t value)
{
    char bytes[4];
    std::memcpy(bytes, &value, 4);
    out.append(bytes, 4);
}

void PutFloat(std::string& out, float value)
{
    char bytes[4];
    std::memcpy(bytes, &value, 4);
    out.append(bytes, 4);
}

// The caller must have checked that four bytes are available at data; nothing is checked here. The
// pointer needs no alignment.
int32_t GetWord(const char* data)
{
    int32_t value = 0;
    std::memcpy(&value, data, 4);
    return value;
}

// On failure to open, data keeps its old content and error names the path. Binary mode matters,
// since text mode could translate line-end bytes inside the words on some platforms.
bool ReadWholeFile(const std::string& path, std::string& data, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = path + ": cannot be opened";
        return false;
    }
    data.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}

// Replaced durably, so a reader sees the old file or the whole new one.
std::string Indexed(const std::string& folder, const char* prefix, int index)
{
    // Plain concatenation, so folder must already end in a separator: "tmp/", "Mx_In_" and 3 give
    // "tmp/Mx_In_3.dat".
    return folder + prefix + std::to_string(index) + ".dat";
}

// The parts are views into text, so they are valid only as long as its characters are. Empty parts
// are kept: "a,,b" gives three parts, a trailing separator adds an empty last one, and empty text
// gives a single empty part.
std::vector<std::string_view> SplitOn(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

bool ParseFlag(std::string_view value, bool& flag)
{
    // Anything but exactly 0 or 1 is refused and leaves flag as it was.
    if (value != "0" && value != "1")
        return false;
    flag = value == "1";
    return true;
}

// Needs exactly one speed for each road class, from 0 to 1000. On failure, the speeds parsed
// before the bad item have already been stored.
bool ParseSpeeds(std::string_view value, std::array<float, ROAD_CLASS_COUNT>& speeds)
{
    std::size_t road = 0;
    for (const std::string_view item : SplitOn(value, ',')) {
        double speed = 0.0;
        // The count is tested first, so a surplus item never indexes past the array. Writing
        // !(speed >= 0.0) also refuses NaN, which speed < 0.0 would let through.
        if (road == speeds.size() || !trv::TryParseDouble(item, speed) || !(speed >= 0.0) ||
            speed > 1000.0)
            return false;
        speeds[road++] = static_cast<float>(speed);
    }
    // Too few items end the loop normally and are caught here.
    return road == speeds.size();
}

// One "key=value" line of the settings into `routing`; false when the key is unknown or the
// value is not what it needs.
bool ParseRoutingLine(std::string_view key, std::string_view value, TMatrixRouting& routing)
{
    // Text values are copied into routing's own strings, so they outlive the text being parsed. A
    // new setting needs a branch here and a matching entry in FormatMatrixRouting, or the worker
    // will refuse the input.
    TEngineProfile& profile = routing.profile;
    if (key == "RoadFolder")
        routing.roadFolder = value;
    else if (key == "RoadEditorDb")
        routing.roadEditorDb = value;
    else if (key == "Vehicle")
        profile.vehicle = value;
    else if (key == "Speeds")
        return ParseSpeeds(value, profile.speeds);
    else if (key == "Quickest")
        return ParseFlag(value, profile.quickest);
    else if (key == "AllClasses")
        return ParseFlag(value, profile.allClasses);
    else if (key == "AvoidTolls")
        return ParseFlag(value, profile.avoidTolls);
    else if (key == "HazardousGoods")
        return ParseFlag(value, profile.hazardousGoods);
    else
        return false;
    return true;
}

} // namespace

// Gives one key=value line per setting, in the form ParseMatrixRouting reads back. Values are not
// escaped, so a line break within one would split it; WriteMatrixInput checks the folder and
// database paths for that.
std::string FormatMatrixRouting(const TMatrixRouting& routing)
{
    const TEngineProfile& profile = routing.profile;
    std::string speeds;
    for (const float speed : profile.speeds)
        speeds += (speeds.empty() ? "" : ",") + trv::FormatDouble(speed, 3);
    const auto flag = [](bool on) { return on ? "1" : "0"; };
    return "RoadFolder=" + routing.roadFolder + "\nRoadEditorDb=" + routing.roadEditorDb +
           "\nVehicle=" + profile.vehicle + "\nSpeeds=" + speeds +
           "\nQuickest=" + flag(profile.quickest) + "\nAllClasses=" + flag(profile.allClasses) +
           "\nAvoidTolls=" + flag(profile.avoidTolls) +
           "\nHazardousGoods=" + flag(profile.hazardousGoods) + "\n";
}

// Starts from the defaults, so absent flags and an absent RoadEditorDb keep theirs. When a key
// occurs twice, the last line wins. On failure routing may be partly filled and should not be
// used.
bool ParseMatrixRouting(std::string_view text, TMatrixRouting& routing, std::string& error)
{
    routing = TMatrixRouting{};
    // The default vehicle is cleared so that a missing Vehicle line shows up as empty in the final
    // check instead of passing unnoticed.
    routing.profile.vehicle.clear();
    bool speedsGiven = false;
    for (const std::string_view line : SplitOn(text, '\n')) {
        // The text ends in a line break, so SplitOn yields an empty last part that is not an
        // error.
        if (line.empty())
            continue;
        // Only the first equals sign separates, so a path may contain further ones. The npos test
        // must come before the value is taken, since npos + 1 wraps to 0 and would give the whole
        // line.
        const std::size_t equals = line.find('=');
        const std::string_view key = line.substr(0, equals);
        if (equals == std::string_view::npos ||
            !ParseRoutingLine(key, line.substr(equals + 1), routing)) {
            error = "the routing settings' line \"" + std::string(line) + "\" is not understood";
            return false;
        }
        speedsGiven = speedsGiven || key == "Speeds";
    }
    if (routing.roadFolder.empty() || routing.profile.vehicle.empty() || !speedsGiven) {
        error = "the routing settings lack the road folder, the vehicle or the speeds";
        return false;
    }
    return true;
}

// Returns consecutive blocks that cover every node once, with sizes differing by at most one. Ten
// nodes for four workers give counts 3, 3, 2, 2 starting at 0, 3, 6, 8. No nodes give no blocks,
// and a worker count below one is taken as one.
std::vector<TMatrixBlock> SplitMatrixRows(int nodeCount, int workers)
{
    std::vector<TMatrixBlock> blocks;
    if (nodeCount <= 0)
        return blocks;
    workers = std::max(workers, 1);
    int perWorker = nodeCount / workers;
    int extra = nodeCount % workers;
    // With fewer nodes than workers, the surplus workers get no block: 3 nodes for 5 workers leave
    // a remainder of 3, so three blocks of one row each.
    if (perWorker == 0) {
        workers = extra;
        perWorker = 1;
        extra = 0;
    }
    int first = 0;
    for (int worker = 0; worker < workers; ++worker) {
        const int count = perWorker + (worker < extra ? 1 : 0);
        blocks.push_back({first, count});
        first += count;
    }
    return blocks;
}

std::string MatrixInputFile(const std::string& folder, int index)
{
    return Indexed(folder, "Mx_In_", index);
}

std::string MatrixOutputFile(const std::string& folder, int index)
{
    return Indexed(folder, "Mx_Out_", index);
}

std::string MatrixProgressFile(const std::string& folder, int index)
{
    return Indexed(folder, "Prog_", index);
}

// Layout: origin count, node count, the origins' x and y, all nodes' x and y, the settings'
// length, then their text. Two origins of five nodes put the length at byte 8 + 8 * 7 = 64 and the
// text at 68. Returns false without writing when the block lies outside nodes or the settings do
// not survive a round trip.
bool WriteMatrixInput(const std::string& path, const std::vector<TRoutingPoint>& nodes,
                      const TMatrixBlock& block, const TMatrixRouting& routing)
{
    // Formatted and parsed back before anything is written, so settings the worker would refuse,
    // such as an empty road folder or a speed out of range, fail here in the launching process.
    const std::string settings = FormatMatrixRouting(routing);
    TMatrixRouting check;
    std::string unused;
    // A value holding a line break would come back as another setting.
    if (block.first < 0 || block.count < 0 ||
        static_cast<std::size_t>(block.first) + static_cast<std::size_t>(block.count) >
            nodes.size() ||
        !ParseMatrixRouting(settings, check, unused) || check.roadFolder != routing.roadFolder ||
        check.roadEditorDb != routing.roadEditorDb)
        return false;
    std::string data;
    data.reserve(8 + 8 * (static_cast<std::size_t>(block.count) + nodes.size()));
    PutWord(data, block.count);
    PutWord(data, static_cast<int32_t>(nodes.size()));
    for (int origin = block.first; origin < block.first + block.count; ++origin) {
        PutWord(data, nodes[static_cast<std::size_t>(origin)].x);
        PutWord(data, nodes[static_cast<std::size_t>(origin)].y);
    }
    for (const TRoutingPoint& node : nodes) {
        PutWord(data, node.x);
        PutWord(data, node.y);
    }
    PutWord(data, static_cast<int32_t>(settings.size()));
    data += settings;
    return trv::WriteFileDurably(path, data);
}

// Reads the layout of WriteMatrixInput. The points are read last, after every check, so origins
// and nodes stay empty on failure; routing may already have been changed by then.
bool ParseMatrixInput(const char* data, std::size_t size, std::vector<TRoutingPoint>& origins,
                      std::vector<TRoutingPoint>& nodes, TMatrixRouting& routing,
                      std::string& error)
{
    origins.clear();
    nodes.clear();
    if (size < 8) {
        error = "the input is shorter than its counts";
        return false;
    }
    const int32_t rows = GetWord(data);
    const int32_t count = GetWord(data + 4);
    // Origins are a block of the nodes, so there can never be more of them than nodes.
    if (rows < 0 || count < 0 || rows > count) {
        error = "the input's counts are impossible: " + std::to_string(rows) + " origins of " +
                std::to_string(count) + " nodes";
        return false;
    }
    const std::size_t points =
        8 + 8 * (static_cast<std::size_t>(rows) + static_cast<std::size_t>(count));
    // The value -1 stands for a file too short to hold the length word, which is then not read. A
    // negative length in the file takes the same path to the error below.
    const int32_t settingsSize = size >= points + 4 ? GetWord(data + points) : -1;
    const std::size_t expected =
        points + 4 + static_cast<std::size_t>(std::max<int32_t>(settingsSize, 0));
    // The length must match exactly, so trailing bytes are refused as well as missing ones.
    if (settingsSize < 0 || size != expected) {
        error = "the input holds " + std::to_string(size) + " bytes where its counts need " +
                (settingsSize < 0 ? "more" : std::to_string(expected));
        return false;
    }
    if (!ParseMatrixRouting(
            std::string_view(data + points + 4, static_cast<std::size_t>(settingsSize)), routing,
            error))
        return false;
    const char* at = data + 8;
    // The cursor is captured by reference and moves on with each point, so origins must be read
    // before nodes, as they lie in the file.
    const auto readPoints = [&at](std::vector<TRoutingPoint>& points, int32_t n) {
        points.resize(static_cast<std::size_t>(n));
        for (TRoutingPoint& point : points) {
            point.x = GetWord(at);
            point.y = GetWord(at + 4);
            at += 8;
        }
    };
    readPoints(origins, rows);
    readPoints(nodes, count);
    return true;
}

bool ReadMatrixInput(const std::string& path, std::vector<TRoutingPoint>& origins,
                     std::vector<TRoutingPoint>& nodes, TMatrixRouting& routing, std::string& error)
{
    std::string data;
    if (!ReadWholeFile(path, data, error))
        return false;
    if (!ParseMatrixInput(data.data(), data.size(), origins, nodes, routing, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

// Writes both counts, then the cells in the order given, kilometres before minutes. A cell count
// other than rows times columns is refused before the file is touched.
bool WriteMatrixOutput(const std::string& path, int rows, int columns,
                       const std::vector<TMatrixOutputCell>& cells)
{
    if (rows < 0 || columns < 0 ||
        cells.size() != static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns))
        return false;
    std::string data;
    data.reserve(8 + 8 * cells.size());
    PutWord(data, rows);
    PutWord(data, columns);
    for (const TMatrixOutputCell& cell : cells) {
        PutFloat(data, cell.km);
        PutFloat(data, cell.minutes);
    }
    return trv::WriteFileDurably(path, data);
}

// The caller passes the shape it asked for, so an output left from a matrix of another shape is
// refused. Cells are empty after any failure.
bool ParseMatrixOutput(const char* data, std::size_t size, int rows, int columns,
                       std::vector<TMatrixOutputCell>& cells, std::string& error)
{
    cells.clear();
    if (size < 8) {
        error = "the output is shorter than its counts";
        return false;
    }
    const int32_t fileRows = GetWord(data);
    const int32_t fileColumns = GetWord(data + 4);
    if (fileRows != rows || fileColumns != columns) {
        error = "the output holds " + std::to_string(fileRows) + " x " +
                std::to_string(fileColumns) + " cells where " + std::to_string(rows) + " x " +
                std::to_string(columns) + " were asked";
        return false;
    }
    if (rows < 0 || columns < 0) {
        error = "the output's counts are negative";
        return false;
    }
    // Compared in cells, so no product of the counts can wrap round to the file's length.
    const std::size_t count = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
    if ((size - 8) % 8 != 0 || count != (size - 8) / 8) {
        error = "the output holds " + std::to_string(size) + " bytes where " +
                std::to_string(rows) + " x " + std::to_string(columns) + " cells were expected";
        return false;
    }
    // The cells are filled as raw bytes, so TMatrixOutputCell must stay two adjacent floats with
    // kilometres first, matching what WriteMatrixOutput writes.
    cells.resize(count);
    // No cell: no copy (an empty vector's data may be null).
    if (count > 0)
        std::memcpy(cells.data(), data + 8, 8 * count);
    return true;
}

bool ReadMatrixOutputFile(const std::string& path, int rows, int columns,
                          std::vector<TMatrixOutputCell>& cells, std::string& error)
{
    std::string data;
    if (!ReadWholeFile(path, data, error))
        return false;
    if (!ParseMatrixOutput(data.data(), data.size(), rows, columns, cells, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

bool WriteMatrixProgress(const std::string& path, int progress)
{
    std::string data;
    PutWord(data, progress);
    return trv::WriteFileDurably(path, data);
}

// Returns -1 when the file cannot be opened or holds fewer than four bytes, so a poller can call
// this before the worker has reported anything.
int ReadMatrixProgress(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return -1;
    char bytes[4];
    const bool read = std::fread(bytes, 1, 4, file) == 4;
    std::fclose(file);
    return read ? GetWord(bytes) : -1;
}

// Six units make a minute. Adding a half before the cast rounds non-negative values to the nearest
// minute: 100 units are 16.67, plus 0.5 is 17.17, giving 17.
int UnitsToMinutes(double units)
{
    return static_cast<int>(units * (1.0 / 6.0) + 0.5);
}

// Returns 2 for a wrong argument count, 1 when input, engine or output fails, and 0 on success.
// The program id and worker number must match those used by the launching side, as they alone
// determine the file names.
int RunMatrixWorker(int argc, const char* const* argv)
{
    if (argc != 6) {
        std::fprintf(stderr,
                     "usage: %s <program id> <worker> <road-editor database> <speed file> "
                     "<first origin>\n",
                     argc > 0 ? argv[0] : kMatrixWorkerProgram);
        return 2;
    }
    const std::string folder = GetTempFolder(0) + "Trevantor" + argv[1] + "/";
    const int index = std::atoi(argv[2]);
    const std::string progressFile = MatrixProgressFile(folder, index);
    std::vector<TRoutingPoint> origins;
    std::vector<TRoutingPoint> nodes;
    TMatrixRouting routing;
    std::string error;
    if (!ReadMatrixInput(MatrixInputFile(folder, index), origins, nodes, routing, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // Reported once the input has been read, so 0 tells a running worker from the -1 of a missing
    // progress file.
    WriteMatrixProgress(progressFile, 0);
    RoutinoEngine engine;
    if (!engine.Open(routing.roadFolder, error) || !engine.SetProfile(routing.profile, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::vector<double> metres;
    std::vector<double> units;
    const int rows = static_cast<int>(origins.size());
    // Progress is scaled to at most 99: 7 of 20 rows give 7 * 99 / 20 = 34. The test on rows
    // avoids dividing by zero when there are no origins.
    engine.CalculateMatrix(origins, nodes, metres, units, [&](int done) {
        // 100 only once the output is written.
        WriteMatrixProgress(progressFile, rows > 0 ? done * 99 / rows : 99);
        return true;
    });
    std::vector<TMatrixOutputCell> cells(metres.size());
    for (std::size_t cell = 0; cell < cells.size(); ++cell) {
        // A negative distance from the engine marks the cell as having no result, stored as -1 in
        // both fields, so readers must test for it before adding values up.
        if (metres[cell] < 0.0) {
            cells[cell] = {-1.0f, -1.0f};
            continue;
        }
        // Minutes rounded here, so the reader's truncation keeps them.
        cells[cell] = {static_cast<float>(metres[cell] * 0.001),
                       static_cast<float>(UnitsToMinutes(units[cell]))};
    }
    if (!WriteMatrixOutput(MatrixOutputFile(folder, index), rows, static_cast<int>(nodes.size()),
                           cells)) {
        std::fprintf(stderr, "%s: cannot be written\n", MatrixOutputFile(folder, index).c_str());
        return 1;
    }
    // Must stay after the output has been written: a value above 99 then means the output file is
    // in place. The failure paths return earlier and leave the last progress value standing, so
    // the exit code has to be checked too.
    WriteMatrixProgress(progressFile, 101);
    return 0;
}
