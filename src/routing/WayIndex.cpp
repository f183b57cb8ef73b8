/*
 * Turns OpenStreetMap XML into a compact road index, answers lookups on it and copies the XML with
 * closures written in. One small element scanner serves both reading and rewriting; it hands out
 * views into the whole text, which therefore stays in memory for the pass. Reading joins ways to
 * node coordinates after the scan, and the entries can be stored as text lines from which the
 * index class loads them. That class keeps them sorted by way id, which its search by id relies
 * on.
 */
#include "routing/WayIndex.h"

#include "platform/Text.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <numbers>
#include <sstream>
#include <string_view>

namespace {

// One markup element of the extract: its name ("way", "/way", "tag" ...), its text between
// the angle brackets and where it lies in the whole text.
struct TElement
{
    std::string_view name;
    std::string_view text;
    // The range [begin, end) includes both angle brackets, so `end` is where the next search
    // starts and where copying resumes after a dropped element.
    std::size_t begin = 0;
    std::size_t end = 0;
    bool selfClosing = false;
};

// The next element at or after `from`; false at the end of the text.
bool NextElement(std::string_view xml, std::size_t from, TElement& element)
{
    const std::size_t open = xml.find('<', from);
    if (open == std::string_view::npos)
        return false;
    const std::size_t close = xml.find('>', open + 1);
    if (close == std::string_view::npos)
        return false;
    element.begin = open;
    element.end = close + 1;
    element.text = xml.substr(open + 1, close - open - 1);
    element.selfClosing = !element.text.empty() && element.text.back() == '/';
    std::size_t nameEnd = 0;
    // A leading slash stops this loop at once, and the step below then takes the name with its
    // slash: "way id='5'" gives "way", "/way" gives "/way".
    while (nameEnd < element.text.size() && element.text[nameEnd] != ' ' &&
           element.text[nameEnd] != '\t' && element.text[nameEnd] != '\n' &&
           element.text[nameEnd] != '\r' && element.text[nameEnd] != '/')
        ++nameEnd;
    if (nameEnd == 0 && !element.text.empty() && element.text[0] == '/')
        nameEnd = std::min(element.text.size(), element.text.find_first_of(" \t\r\n>", 1));
    element.name = element.text.substr(0, nameEnd);
    return true;
}

// The value of an attribute (quoted with ' or "); empty when absent.
std::string_view Attribute(std::string_view element, std::string_view name)
{
    // A hit counts only with whitespace before it and '=' right after it. Looking for "id" in
    // "node uid='7' id='5'" thus passes over the end of "uid" and gives "5".
    for (std::size_t at = element.find(name); at != std::string_view::npos;
         at = element.find(name, at + 1)) {
        const bool wholeName = at > 0 && (element[at - 1] == ' ' || element[at - 1] == '\t' ||
                                          element[at - 1] == '\n' || element[at - 1] == '\r');
        const std::size_t equals = at + name.size();
        if (!wholeName || equals + 1 >= element.size() || element[equals] != '=')
            continue;
        const char quote = element[equals + 1];
        if (quote != '\'' && quote != '"')
            return {};
        const std::size_t end = element.find(quote, equals + 2);
        if (end == std::string_view::npos)
            return {};
        return element.substr(equals + 2, end - equals - 2);
    }
    return {};
}

// Takes an optional minus sign and digits only, and leaves `value` untouched on failure. At most
// 18 characters always fit a long long, so the loop needs no overflow check.
bool ReadWholeNumber(std::string_view text, long long& value)
{
    if (text.empty() || text.size() > 18)
        return false;
    long long parsed = 0;
    std::size_t at = text[0] == '-' ? 1 : 0;
    if (at == text.size())
        return false;
    for (; at < text.size(); ++at) {
        if (text[at] < '0' || text[at] > '9')
            return false;
        parsed = parsed * 10 + (text[at] - '0');
    }
    value = text[0] == '-' ? -parsed : parsed;
    return true;
}

bool IsOneOf(std::string_view value, std::initializer_list<std::string_view> words)
{
    return std::find(words.begin(), words.end(), value) != words.end();
}

// The access tags a closure overrides: the general one and those of the road vehicles.
bool IsAccessKey(std::string_view key)
{
    return IsOneOf(key, {"access", "vehicle", "motor_vehicle", "motorcar", "goods", "hgv"});
}

std::string ReadAll(std::istream& in)
{
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct TNodePoint
{
    long long id = 0;
    double longitude = 0.0;
    double latitude = 0.0;
};

// Metres between two points close together (equirectangular).
double Metres(double longitude1, double latitude1, double longitude2, double latitude2)
{
    constexpr double kEarthMetres = 6371000.0;
    constexpr double kRadians = std::numbers::pi / 180.0;
    // A degree of longitude shrinks with the cosine of the latitude: 0.001 degrees is about 111 m
    // northwards, but only about 56 m eastwards at latitude 60.
    const double x =
        (longitude2 - longitude1) * kRadians * std::cos((latitude1 + latitude2) / 2.0 * kRadians);
    const double y = (latitude2 - latitude1) * kRadians;
    return std::sqrt(x * x + y * y) * kEarthMetres;
}

// Metres from a point to a segment, in a plane scaled to the point's latitude.
double MetresToSegment(double longitude, double latitude, const std::pair<double, double>& a,
                       const std::pair<double, double>& b)
{
    const double scale = std::cos(latitude * std::numbers::pi / 180.0);
    const double ax = (a.first - longitude) * scale, ay = a.second - latitude;
    const double bx = (b.first - longitude) * scale, by = b.second - latitude;
    const double dx = bx - ax, dy = by - ay;
    const double length = dx * dx + dy * dy;
    // With the point as origin, `t` is the closest place on the segment, 0 at `a` and 1 at `b`; a
    // segment of zero length uses `a`. From (-1, 1) to (3, 1) the squared length is 16 and t = 4 /
    // 16 = 0.25, the place (0, 1).
    double t = length > 0.0 ? -(ax * dx + ay * dy) / length : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    // The cosine scaling is undone to get degrees again, because Metres applies its own; the test
    // avoids a division by zero at a pole.
    const double nearestLongitude = longitude + (ax + t * dx) / (scale > 0.0 ? scale : 1.0);
    const double nearestLatitude = latitude + ay + t * dy;
    return Metres(longitude, latitude, nearestLongitude, nearestLatitude);
}

} // namespace

// Collects nodes, ways and each way's node ids in one pass and resolves the ids only afterwards,
// so nodes may stand before or after the ways that use them.
bool ReadExtractWays(std::istream& extract, std::vector<TWayEntry>& ways)
{
    ways.clear();
    const std::string text = ReadAll(extract);
    const std::string_view xml(text);
    std::vector<TNodePoint> nodes;
    // Parallel to `ways`: entry w holds the node ids of ways[w], so both must grow together.
    std::vector<std::vector<long long>> references;
    bool osm = false;
    bool inWay = false;
    bool highway = false;
    TWayEntry way;
    std::vector<long long> wayNodes;
    TElement element;
    for (std::size_t at = 0; NextElement(xml, at, element); at = element.end) {
        const std::string_view name = element.name;
        if (name == "osm") {
            osm = true;
        } else if (name == "node") {
            TNodePoint node;
            double longitude = 0.0, latitude = 0.0;
            // A node with an unreadable or out-of-range value, NaN included, is left out, and
            // references to it are skipped later.
            if (ReadWholeNumber(Attribute(element.text, "id"), node.id) &&
                trv::TryParseDouble(Attribute(element.text, "lon"), longitude) &&
                trv::TryParseDouble(Attribute(element.text, "lat"), latitude) &&
                std::abs(longitude) <= 180.0 && std::abs(latitude) <= 90.0) {
                node.longitude = longitude;
                node.latitude = latitude;
                nodes.push_back(node);
            }
        } else if (name == "way") {
            way = TWayEntry{};
            wayNodes.clear();
            highway = false;
            // A self-closing way or one without a readable id never becomes current, so its
            // content is passed over.
            inWay = ReadWholeNumber(Attribute(element.text, "id"), way.id) && !element.selfClosing;
        } else if (inWay && name == "nd") {
            long long reference = 0;
            if (ReadWholeNumber(Attribute(element.text, "ref"), reference))
                wayNodes.push_back(reference);
        } else if (inWay && name == "tag") {
            const std::string_view key = Attribute(element.text, "k");
            const std::string_view value = Attribute(element.text, "v");
            // Tags only ever close a direction, so their order within the way does not matter.
            if (key == "highway")
                highway = true;
            else if (key == "oneway" && IsOneOf(value, {"yes", "true", "1"}))
                way.secondOpen = false;
            else if (key == "oneway" && IsOneOf(value, {"-1", "reverse"}))
                way.firstOpen = false;
            else if (IsAccessKey(key) && IsOneOf(value, {"no", "private"}))
                way.firstOpen = way.secondOpen = false;
        } else if (inWay && name == "/way") {
            inWay = false;
            if (highway) {
                ways.push_back(way);
                references.push_back(wayNodes);
            }
        }
    }
    std::sort(nodes.begin(), nodes.end(),
              [](const TNodePoint& a, const TNodePoint& b) { return a.id < b.id; });
    // The binary search needs the sort above. Points keep the order of the references, which is
    // what defines the first direction.
    for (std::size_t w = 0; w < ways.size(); ++w)
        for (long long reference : references[w]) {
            const auto found =
                std::lower_bound(nodes.begin(), nodes.end(), reference,
                                 [](const TNodePoint& node, long long id) { return node.id < id; });
            if (found != nodes.end() && found->id == reference)
                ways[w].points.emplace_back(found->longitude, found->latitude);
        }
    return osm;
}

// A way without points ends at its third semicolon, as in "12;1;0;", which the reader still
// accepts as four fields.
void WriteWayIndex(std::ostream& out, const std::vector<TWayEntry>& ways)
{
    for (const TWayEntry& way : ways) {
        out << way.id << ';' << (way.firstOpen ? 1 : 0) << ';' << (way.secondOpen ? 1 : 0) << ';';
        for (std::size_t i = 0; i < way.points.size(); ++i)
            out << (i > 0 ? " " : "") << trv::FormatDouble(way.points[i].first, 7) << ' '
                << trv::FormatDouble(way.points[i].second, 7);
        out << '\n';
    }
}

// One unreadable number or an odd count of them drops the whole line, so no entry is read in part.
std::vector<TWayEntry> ReadWayIndex(std::istream& in)
{
    std::vector<TWayEntry> ways;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string_view> fields;
        std::string_view rest(line);
        // The rest after the last semicolon is the last field, so a valid line has exactly three
        // semicolons. The fields are views into `line` and hold only until the next line is read.
        for (std::size_t semicolon; (semicolon = rest.find(';')) != std::string_view::npos;) {
            fields.push_back(rest.substr(0, semicolon));
            rest.remove_prefix(semicolon + 1);
        }
        fields.push_back(rest);
        TWayEntry way;
        if (fields.size() != 4 || !ReadWholeNumber(fields[0], way.id) ||
            (fields[1] != "0" && fields[1] != "1") || (fields[2] != "0" && fields[2] != "1"))
            continue;
        way.firstOpen = fields[1] == "1";
        way.secondOpen = fields[2] == "1";
        std::vector<double> numbers;
        bool numbersRead = true;
        std::string_view coordinates = fields[3];
        while (!coordinates.empty()) {
            const std::size_t blank = coordinates.find(' ');
            double value = 0.0;
            if (!trv::TryParseDouble(coordinates.substr(0, blank), value) ||
                !std::isfinite(value)) {
                numbersRead = false;
                break;
            }
            numbers.push_back(value);
            coordinates.remove_prefix(blank == std::string_view::npos ? coordinates.size()
                                                                      : blank + 1);
        }
        if (!numbersRead || numbers.size() % 2 != 0)
            continue;
        for (std::size_t i = 0; i < numbers.size(); i += 2)
            way.points.emplace_back(numbers[i], numbers[i + 1]);
        ways.push_back(std::move(way));
    }
    return ways;
}

// The map's order makes ids ascend, so equal closures give equal text. Way 5 closed in the first
// direction, 7 in neither and 9 in both give "5:1:0 9:1:1".
std::string ClosuresText(const TWayClosures& closures)
{
    std::string text;
    for (const auto& [id, closed] : closures) {
        if (!closed.first && !closed.second)
            continue;
        text += (text.empty() ? "" : " ") + std::to_string(id) + ':' + (closed.first ? '1' : '0') +
                ':' + (closed.second ? '1' : '0');
    }
    return text;
}

// Copies the text in stretches and edits only inside closed ways. The pair is taken as the way's
// whole one-way state: its own "oneway" tag is dropped, so a direction which that tag closed stays
// closed only if the pair closes it too. The copy is written even when the result is false.
bool WriteClosedExtract(std::istream& extract, std::ostream& out, const TWayClosures& closures)
{
    const std::string text = ReadAll(extract);
    const std::string_view xml(text);
    bool osm = false;
    // The closure of the way being copied; null outside a closed way.
    const std::pair<bool, bool>* closure = nullptr;
    // Text before this position has been written or dropped on purpose; text from here on is still
    // to be written.
    std::size_t copied = 0;
    TElement element;
    for (std::size_t at = 0; NextElement(xml, at, element); at = element.end) {
        if (element.name == "osm")
            osm = true;
        if (element.name == "way") {
            long long id = 0;
            const auto found = ReadWholeNumber(Attribute(element.text, "id"), id)
                                   ? closures.find(id)
                                   : closures.end();
            // A self-closing way has no "/way" element before which the new tag could go, so it is
            // copied unchanged.
            const bool closed = found != closures.end() && !element.selfClosing &&
                                (found->second.first || found->second.second);
            closure = closed ? &found->second : nullptr;
            continue;
        }
        if (closure == nullptr)
            continue;
        const bool both = closure->first && closure->second;
        if (element.name == "tag") {
            const std::string_view key = Attribute(element.text, "k");
            // The closure's own tag replaces the way's.
            if (key == "oneway" || (both && IsAccessKey(key))) {
                out << xml.substr(copied, element.begin - copied);
                copied = element.end;
            }
        } else if (element.name == "/way") {
            // The new tag goes just before the closing element, so copying resumes at that
            // element's beginning, not its end.
            out << xml.substr(copied, element.begin - copied);
            copied = element.begin;
            // With only the first direction closed the way can still be driven against its points,
            // hence "-1"; with only the second closed it is "yes".
            if (both)
                out << "<tag k=\"access\" v=\"no\"/>";
            else
                out << "<tag k=\"oneway\" v=\"" << (closure->second ? "yes" : "-1") << "\"/>";
            closure = nullptr;
        }
    }
    out << xml.substr(copied);
    return osm;
}

// A missing file leaves the current entries in place; an empty one gives true and an empty index.
bool CWayIndex::Load(const std::string& folder)
{
    std::ifstream in(std::filesystem::path(folder) / kWayIndexFile);
    if (!in)
        return false;
    Assign(ReadWayIndex(in));
    return true;
}

// Sorts by id as Find needs. The sort is stable, so of several entries with one id Find returns
// the first given.
void CWayIndex::Assign(std::vector<TWayEntry> ways)
{
    m_ways = std::move(ways);
    std::stable_sort(m_ways.begin(), m_ways.end(),
                     [](const TWayEntry& a, const TWayEntry& b) { return a.id < b.id; });
}

// Leaves both outputs untouched when it returns false. The index stores open flags and the caller
// wants closed ones, hence the negation.
bool CWayIndex::Describe(int first, int second, bool& firstClosed, bool& secondClosed)
{
    const TWayEntry* found = Find(first);
    if (second != 0 || found == nullptr)
        return false;
    firstClosed = !found->firstOpen;
    secondClosed = !found->secondOpen;
    return true;
}

// The search gives the first entry not below the wanted id, so equality must still be tested. The
// pointer is valid only until the next Assign or Load.
const TWayEntry* CWayIndex::Find(long long id) const
{
    const auto way = std::lower_bound(
        m_ways.begin(), m_ways.end(), id,
        [](const TWayEntry& entry, long long wanted) { return entry.id < wanted; });
    return way != m_ways.end() && way->id == id ? &*way : nullptr;
}

// Borders count as inside. Testing the points is enough, since a box holding both ends of a
// straight segment holds all of it. Ways without points are excluded first, because all_of is true
// for an empty range.
std::vector<long long> CWayIndex::Within(double west, double south, double east, double north) const
{
    const auto inside = [&](const std::pair<double, double>& point) {
        return point.first >= west && point.first <= east && point.second >= south &&
               point.second <= north;
    };
    std::vector<long long> ways;
    for (const TWayEntry& way : m_ways)
        if (!way.points.empty() && std::all_of(way.points.begin(), way.points.end(), inside))
            ways.push_back(way.id);
    return ways;
}

// Measures every segment of every way, so a way with fewer than two points is never found.
long long CWayIndex::Nearest(double longitude, double latitude, double maxMetres) const
{
    long long nearest = 0;
    double best = maxMetres;
    for (const TWayEntry& way : m_ways)
        for (std::size_t i = 0; i + 1 < way.points.size(); ++i) {
            const double metres =
                MetresToSegment(longitude, latitude, way.points[i], way.points[i + 1]);
            // Equality counts, so a way exactly at maxMetres is accepted, and of two equally near
            // ways the later in id order wins.
            if (metres <= best) {
                best = metres;
                nearest = way.id;
            }
        }
    return nearest;
}
