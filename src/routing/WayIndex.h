#pragma once

#include "routing/RoadEditor.h"

#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// A road of an OpenStreetMap extract as the road editor sees it: its way id, whether a vehicle
// may drive it along its points (first direction) and against them (second direction), and
// its points in degrees.
struct TWayEntry
{
    long long id = 0;
    bool firstOpen = true;
    bool secondOpen = true;
    std::vector<std::pair<double, double>> points; // longitude, latitude
};

// The roads (ways tagged "highway") of an OpenStreetMap XML extract, with their one-way and
// access tags read per direction; ways whose points are missing keep the points found.
// False when the text holds no "<osm" element.
bool ReadExtractWays(std::istream& extract, std::vector<TWayEntry>& ways);

// The way index beside the road data: one line per way, "id;firstOpen;secondOpen;lon lat ...".
inline constexpr const char* kWayIndexFile = "ways.idx";
void WriteWayIndex(std::ostream& out, const std::vector<TWayEntry>& ways);
// Lines that do not read are skipped.
std::vector<TWayEntry> ReadWayIndex(std::istream& in);

// The closures the road editor stored, by way id: first and second direction closed.
using TWayClosures = std::map<long long, std::pair<bool, bool>>;

// The closures as one line ("id:first:second" joined by blanks), as the road data record them.
std::string ClosuresText(const TWayClosures& closures);

// Copies an OpenStreetMap XML extract with each closed way re-tagged: "access" "no" when both
// directions are closed, "oneway" "yes" or "-1" when one is; the way's own access and one-way
// tags give way to them. False when the text holds no "<osm" element.
bool WriteClosedExtract(std::istream& extract, std::ostream& out, const TWayClosures& closures);

// The way index of prepared road data: answers the road editor's segment description (a
// segment is a way id and 0) and finds the way nearest a point.
class CWayIndex : public SegmentDirections
{
  public:
    // Reads the index of the road data folder; false when it has none.
    bool Load(const std::string& folder);
    void Assign(std::vector<TWayEntry> ways);
    bool Empty() const { return m_ways.empty(); }

    bool Describe(int first, int second, bool& firstClosed, bool& secondClosed) override;
    // The way passing nearest the point (degrees) within `maxMetres`; 0 when none.
    long long Nearest(double longitude, double latitude, double maxMetres) const;
    // The way of that id; null when the index has none.
    const TWayEntry* Find(long long id) const;
    // The ways lying wholly inside the box (degrees), by id: a way that only crosses it is
    // left out, so a rectangle never closes road beyond what the planner framed.
    std::vector<long long> Within(double west, double south, double east, double north) const;

  private:
    std::vector<TWayEntry> m_ways; // sorted by id
};
