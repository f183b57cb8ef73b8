#pragma once

#include <cstdint>
#include <istream>
#include <map>
#include <string>
#include <string_view>
#include <utility>

// Road data from an OpenStreetMap extract: the road-network library's planetsplitter writes the
// routing database into a folder, which then records the extract and an anchor point.

// The junction nearest the centre of the routable nodes, read from the routing database's dump
// as OSM XML (filedumper --dump-osm: one node per element, junctions tagged "routino:super").
// False when the dump holds no junction.
bool FindRoadDataAnchor(std::istream& dump, double& longitude, double& latitude);

// The formats of OpenStreetMap extracts, as their first bytes tell them (never their names).
enum class TExtractFormat
{
    xml,
    gzipXml, // XML compressed with gzip (".osm.gz")
    o5m,
    pbf, // anything else is read as PBF blocks
};

// The format of an extract that starts with `head` (its first few kilobytes, as they are): XML
// when an "<osm" element comes first after an optional byte-order mark, blanks, the "<?xml"
// declaration and comments; gzip when it has gzip's magic number (XML inside is told by
// ExtractFileFormat); o5m when it opens with 0xFF; PBF otherwise.
TExtractFormat ExtractFormatOf(std::string_view head);
// The same for a file; a gzip file is gzipXml only when what it holds is XML.
TExtractFormat ExtractFileFormat(const std::string& extract);

// Whether the extract is OpenStreetMap XML, plain or compressed (the only format closures are
// applied to).
bool IsXmlExtractFile(const std::string& extract);

// What the road data preparation says of an extract its parser would refuse.
inline constexpr const char* kDamagedExtract = "the extract is damaged or cut: download it again";

// Whether `in` (`size` bytes) is a sequence of whole OSM PBF blocks: each a 4-byte big-endian
// header length, a header naming its type and the size of its data, then that data; the first
// block the file's "OSMHeader". False, with where it breaks off, otherwise (a cut download).
bool CheckPbfBlocks(std::istream& in, std::uintmax_t size, std::string& reason);

// Puts the prepared folder `fresh` in the place of `folder` in one durable step (its files and
// the parent folder synced, the two folders exchanged by one rename), so that a crash leaves the
// old data or the new, never a mix; the old data are then removed.
bool ReplaceRoadDataFolder(const std::string& fresh, const std::string& folder, std::string& error);

// Prepares `folder` from `extract` and records both with the anchor (Roads.ini): beside it, then
// replacing it whole (ReplaceRoadDataFolder), the old data untouched when it fails. With `quiet`
// the tools' own output is dropped. False, with the reason in `error`, when a tool fails.
// An XML extract also gives the way index (WayIndex.h) and takes the closed ways re-tagged;
// other formats take no closures: they are traced.
bool PrepareRoadData(const std::string& extract, const std::string& folder, bool quiet,
                     std::string& error,
                     const std::map<long long, std::pair<bool, bool>>& closures = {});

// The files of the routing database, in the order the library loads them.
inline constexpr const char* kRoadDataFiles[] = {"nodes.mem", "segments.mem", "ways.mem",
                                                 "relations.mem"};

// Whether one file of the routing database is whole: `head` holds its first bytes (as many as
// there are, up to 16), `size` its length, which must be what its header's counts need as the
// library writes the file. False, with the reason, otherwise.
bool CheckRoadDataFile(std::string_view name, std::string_view head, std::uintmax_t size,
                       std::string& error);

// Every file of the routing database in `folder`, present and whole, checked before the library
// maps them (a cut file would crash it). False with a message naming the folder or the file and
// what to do.
bool CheckRoadDataFolder(const std::string& folder, std::string& error);
