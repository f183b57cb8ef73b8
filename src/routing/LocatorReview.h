#pragma once

#include "routing/Locator.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CCheckedNodesList;
class CNode;
class CSchNodesList;

// What the review dialogs ask of the map view; the view implements it without linking them.
class MapMarkerSink
{
  public:
    virtual ~MapMarkerSink() = default;
    virtual void CenterOn(double longitude, double latitude) = 0;
    // A text mark with its label at the point (scale 1.0, both flags on).
    virtual void ShowTextMark(double longitude, double latitude, const std::string& label) = 0;
    // The point operation without a position: nothing to show.
    virtual void ShowNoPosition() = 0;
};

// ---- Node error dialog --------------------------------------------------------------------

// One message per unresolved node, as the dialog's caller prepares them.
std::vector<std::string> NodeErrorMessages(const CCheckedNodesList& checked,
                                           const CSchNodesList& nodes);
// The error column of an unresolved node's row.
std::string NodeErrorText(const CCheckedNodesList& checked, int index);
// A candidate's line: postcode (points as blanks when the node's postcode holds a blank), ","
// and city.
std::string NodeCandidateLine(const std::string& nodePostcode, const CNode& candidate);
// Cuts a candidate line at its first ","; false when the line holds none.
bool SplitCandidateLine(const std::string& line, std::string& postcode, std::string& city);

// ---- Address search -----------------------------------------------------------------------

// The registration code of a country number; empty outside the table.
std::string CountryShortCode(int country);
// A candidate typed as "latitude,longitude"; without a comma the longitude is 0.
TLocatorData CoordinateCandidate(const std::string& text);
// The same, only when each part is a number in degrees (latitude -90 to 90, longitude -180 to
// 180); none for anything else, so "abc,xyz" is refused rather than read as 0,0.
std::optional<TLocatorData> ParseCoordinateCandidate(const std::string& text);
// Country, postcode, city, suburb, street, number, longitude, latitude.
std::vector<std::string> AddressSearchRow(const TLocatorData& candidate);
enum AddressSearchColumn
{
    kSearchCountry,
    kSearchPostcode,
    kSearchCity,
    kSearchSuburb,
    kSearchStreet,
    kSearchNumber,
    kSearchLongitude,
    kSearchLatitude,
};
// The web map's query; `selectedRow` (an AddressSearchRow's texts) may be null. Every value is
// percent-encoded, the joints stay.
std::string WebMapQuery(const std::string& address, const std::string& postcode,
                        const std::string& city, const std::string& coordinates,
                        const std::vector<std::string>* selectedRow);
// The web map's endpoint: "WebMapUrl" of [Configuration] in the configuration file; empty (no
// web map) when it is not set.
std::string ReadWebMapUrl();
// The page for a query; empty when no endpoint is set.
std::string WebMapUrl(const std::string& endpoint, const std::string& query);
// A number read from a cell; 0 when it is none.
double CellNumber(const std::string& text);
// Centres the map on a result row and marks it; the mark's label.
std::string ShowSearchRowOnMap(const std::vector<std::string>& row, MapMarkerSink& map);

// ---- Locator dialog -----------------------------------------------------------------------

struct TRgbColour
{
    int red = 0;
    int green = 0;
    int blue = 0;
    bool operator==(const TRgbColour&) const = default;
};
TRgbColour LocatorStatusColour(int status);

// Code, type, name, country, postcode, city, street, longitude, latitude; status 1 shows the
// rejected position.
std::vector<std::string> LocatorRow(const CLocatorPossibleLocations& entry);
inline constexpr int kLocatorLongitudeColumn = 7;
inline constexpr int kLocatorLatitudeColumn = 8;
std::vector<std::string> LocatorHeader();
// Country, postcode, city, street, number, suburb, longitude, latitude.
std::vector<std::string> LocatorCandidateRow(const TLocatorData& candidate);

// Entries per status (index 1 to 7) and in all (index 0), whatever the filter.
using TLocatorCounts = std::array<int, 8>;
TLocatorCounts CountLocatorStatuses(const CLocator& locator);
// The entries the filter shows (0: all), in order.
std::vector<int> LocatorFilteredEntries(const CLocator& locator, int filter);
// The radio filters in template order: status and dictionary key of the label.
struct TLocatorFilter
{
    int status;
    const char* key;
};
inline constexpr std::array<TLocatorFilter, 8> kLocatorFilters = {{{0, "All"},
                                                                   {kLocatorConfirmed, "Confirmed"},
                                                                   {kLocatorNumber, "Number"},
                                                                   {kLocatorStreet, "Street"},
                                                                   {kLocatorCity, "CP-City"},
                                                                   {kLocatorAmbiguous, "Ambiguous"},
                                                                   {kLocatorNotFound, "Error"},
                                                                   {kLocatorIsolated, "Aislados"}}};
// "%s(%d)" with the translated key and the filter's count.
std::string LocatorFilterLabel(const TLocatorFilter& filter, const TLocatorCounts& counts);

// Marks the entry's located (else rejected) position; the mark's label, empty without one.
std::string ShowLocatorEntryOnMap(const CLocatorPossibleLocations& entry, MapMarkerSink& map);
std::string ShowCandidateOnMap(const TLocatorData& candidate, MapMarkerSink& map);

// The entries become confirmed at the point.
void AssignLocatorPosition(CLocator& locator, const std::vector<int>& entries, double longitude,
                           double latitude);

// One record of "LOCATIONS".
struct TLocatorExportRecord
{
    std::string code;
    std::string name;
    double longitude = 0;
    double latitude = 0;
    int type = 0;
    std::string city;
    std::string postcode;
    std::string street;
    std::string company;
};
class LocationRecordWriter
{
  public:
    virtual ~LocationRecordWriter() = default;
    virtual bool Open() = 0;
    virtual bool Write(const TLocatorExportRecord& record) = 0;
    virtual void Close() = 0;
};
// Writes the "LOCATIONS" definition through the fetch layer.
std::unique_ptr<LocationRecordWriter> MakeFetchLocationWriter();
// Writes every entry with a located position; false when the definition cannot be opened or
// any record write failed (the other records are still written).
bool ExportLocatorEntries(const CLocator& locator, const std::vector<int>& entries,
                          const std::string& company, LocationRecordWriter& writer);

// The list's CSV text (UTF-8): title, dashes, two empty lines, header and one line per row.
std::string LocatorCsvText(const std::string& title,
                           const std::vector<std::vector<std::string>>& rows);
