#pragma once

// A vehicle routing problem with time windows in the classic benchmark text format, and the
// best-known values tabled beside the files.

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vrptw {

// One node of the file: node 0 is the depot, whose window is the planning horizon.
struct VrptwNode
{
    int id = 0;
    double x = 0;
    double y = 0;
    double demand = 0;
    double ready = 0;
    double due = 0;
    double service = 0;
};

struct VrptwInstance
{
    std::string name;
    int vehicles = 0;
    double capacity = 0;
    // nodes[i].id == i; nodes[0] is the depot.
    std::vector<VrptwNode> nodes;

    int CustomerCount() const { return static_cast<int>(nodes.size()) - 1; }
    const VrptwNode& Depot() const { return nodes.front(); }
    // The exact Euclidean distance between two nodes.
    double Distance(int from, int to) const;
};

// A malformed input: its text names the file and the line.
class VrptwFormatError : public std::runtime_error
{
  public:
    using std::runtime_error::runtime_error;
};

// The instance in the text; fileName only names it in errors. Throws VrptwFormatError.
VrptwInstance ParseVrptwInstance(std::string_view text, const std::string& fileName);
// The instance in the file. Throws VrptwFormatError (an unreadable file included).
VrptwInstance ReadVrptwInstance(const std::string& path);

// What an instance is compared with. The distance-only value is the gap's reference; sets that
// table only the vehicles-first values have none.
struct BestKnown
{
    std::optional<double> distance;
    std::optional<int> distanceVehicles;
    std::optional<double> hierarchicalDistance;
    std::optional<int> hierarchicalVehicles;
    // A peer solver's distance on the instance (../peers/vroom-<set>.csv), when it lists it.
    std::optional<double> peerDistance;
};

// The rows of a best-known table by instance name; the columns are found by their header
// names ("instance", "bks_dist_distance" ...). An unreadable or malformed table throws
// VrptwFormatError.
std::map<std::string, BestKnown> ParseBestKnown(std::string_view text, const std::string& fileName);
// The table "BKS.csv" of the folder; an empty map when the folder has none.
std::map<std::string, BestKnown> ReadBestKnown(const std::string& folder);

// A peer solver's distances by instance name from its table (columns "instance" and
// "distance"; rows without a distance are left out). Throws VrptwFormatError when malformed.
std::map<std::string, double> ParsePeerDistances(std::string_view text,
                                                 const std::string& fileName);
// The peer table of an instance folder: "vroom-<folder name>.csv" in the folder "peers" beside
// it (../peers/vroom-solomon.csv for solomon/); an empty map when there is none.
std::map<std::string, double> ReadPeerDistances(const std::string& folder);

} // namespace vrptw
