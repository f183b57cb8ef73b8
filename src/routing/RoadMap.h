#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

// The roads of prepared road data as the map draws them: every segment of the routing database
// with its road class and name, read from the database's own OpenStreetMap dump.

// Road classes from the widest down; the map gives each its width and colour.
enum class ERoadClass : std::uint8_t
{
    Motorway,
    Trunk,
    Primary,
    Secondary,
    Tertiary,
    Unclassified,
    Residential,
    Service,
    Track,
    Path,
};
inline constexpr int kRoadClassCount = 10;

// The class of an OpenStreetMap "highway" value ("motorway_link" is a motorway); paths, steps,
// cycleways and whatever else is not for lorries fall under Path.
ERoadClass RoadClassOf(std::string_view highway);

struct TRoadMapSegment
{
    // Ends in degrees.
    double longitude1 = 0.0;
    double latitude1 = 0.0;
    double longitude2 = 0.0;
    double latitude2 = 0.0;
    ERoadClass roadClass = ERoadClass::Path;
    // Index into Names(); -1 for a road without a name.
    int name = -1;
};

class CRoadMap
{
  public:
    // Reads a dump (one element a line, as the road-network tools write it): nodes with their
    // "lat" and "lon", ways with two or more "nd" references and their "highway" and "name"
    // tags. Ways whose nodes are missing keep the segments between nodes that are there. False,
    // with the line in `error`, when a way or node element cannot be read.
    bool ReadDump(std::istream& dump, std::string& error);
    // The roads of the road data in `folder`, dumped by the road-network tools.
    bool Load(const std::string& folder, std::string& error);

    const std::vector<TRoadMapSegment>& Segments() const { return m_segments; }
    const std::string& Name(int index) const { return m_names[static_cast<std::size_t>(index)]; }
    int NameCount() const { return static_cast<int>(m_names.size()); }

  private:
    std::vector<TRoadMapSegment> m_segments;
    std::vector<std::string> m_names;
};

// The text of `name='...'` (or double quotes) in one element, with the XML character references
// and the five named entities decoded; false when the attribute is absent or unterminated.
bool XmlAttributeText(std::string_view element, std::string_view name, std::string& value);
// The attribute as a number; false when absent or not one.
bool XmlAttributeNumber(std::string_view element, std::string_view name, double& value);
