/*
 * Turns the outcome of locating addresses into what the review dialogs show and store: messages,
 * table rows, colours, filter counts, map marks, web map queries, CSV text and LOCATIONS records.
 * The free functions keep no state between calls, and AssignLocatorPosition alone changes the
 * locator. Rows travel as plain texts whose column order is the contract: AddressSearchRow and
 * LocatorRow build them, and WebMapQuery, ShowSearchRowOnMap and LocatorCsvText pick cells out by
 * number. An export opens its LocationRecordWriter first, writes one record per located entry and
 * closes it last.
 */
#include "routing/LocatorReview.h"

#include "KLV/Fetch.h"
#include "KLV/Translate.h"
#include "KLV/Utils.h"
#include "model/LookupTables.h"
#include "params/ParameterFiles.h"
#include "platform/Profile.h"
#include "platform/Text.h"
#include "routing/SchNodesList.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// "%f" fixes six decimals, so 40.4168 becomes "40.416800" in tables and export records alike.
std::string ReviewNumber(double value)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%f", value);
    return text;
}

// Takes its argument by value because UrlEncode works in place; the caller's text stays as it was.
std::string ReviewEncoded(std::string text)
{
    UrlEncode(text);
    return text;
}

// One coordinate equal to kNotLocatedCoordinate is enough to make the whole position missing.
bool ReviewHasPosition(double longitude, double latitude)
{
    return longitude != kNotLocatedCoordinate && latitude != kNotLocatedCoordinate;
}

// Counts code points, so a title with accents gets a dash per character.
std::size_t ReviewUtf8Length(const std::string& text)
{
    // UTF-8 continuation bytes have the form 10xxxxxx and are left out, so "León" (five bytes)
    // counts 4.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// Quotes a cell only when it holds the separator ";" or a quote, and doubles inner quotes: a"b
// becomes "a""b". With decimalComma "2.170000" becomes "2,170000", which needs no quoting because
// the comma is not the separator.
std::string ReviewCsvCell(std::string cell, bool decimalComma)
{
    if (decimalComma)
        std::replace(cell.begin(), cell.end(), '.', ',');
    if (cell.find_first_of(";\"") == std::string::npos)
        return cell;
    std::string quoted = "\"";
    for (char c : cell) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

} // namespace

// Walks the unresolved nodes through FirstUnresolved and NextUnresolved, where a negative index
// ends the walk. An index without a node still gives a message, with blank postcode and city.
std::vector<std::string> NodeErrorMessages(const CCheckedNodesList& checked,
                                           const CSchNodesList& nodes)
{
    std::vector<std::string> messages;
    for (int index = checked.FirstUnresolved(nodes); index >= 0;
         index = checked.NextUnresolved(nodes, index)) {
        const CNode* node = nodes.GetNode(index);
        const std::string postcode = node ? std::string(trv::Trim(node->postcode)) : std::string();
        const std::string city = node ? std::string(trv::Trim(node->city)) : std::string();
        if (checked.GetCandidates(index) != nullptr)
            messages.push_back(Translate("PossiblesNodesFor") + " : " + postcode + "," + city);
        else
            messages.push_back(Translate("NoPossibleNodeFor") + " : " + postcode + " " + city);
    }
    return messages;
}

// A candidate list that exists but is empty reads the same as none.
std::string NodeErrorText(const CCheckedNodesList& checked, int index)
{
    const CSchNodesList* candidates = checked.GetCandidates(index);
    return Translate(candidates != nullptr && candidates->GetSize() > 0 ? "PossiblesNodesFor"
                                                                        : "NoPossibleNodeFor");
}

// A node typed as "28 001" gets its candidate "28.001" shown as "28 001", in the node's own
// notation. Only the postcode is trimmed and rewritten; the city is copied as it is.
std::string NodeCandidateLine(const std::string& nodePostcode, const CNode& candidate)
{
    std::string postcode(trv::Trim(candidate.postcode));
    if (nodePostcode.find(' ') != std::string::npos)
        std::replace(postcode.begin(), postcode.end(), '.', ' ');
    return postcode + "," + candidate.city;
}

// Takes apart what NodeCandidateLine joined. Cutting at the first comma leaves later commas in the
// city, and both outputs stay untouched when false is returned.
bool SplitCandidateLine(const std::string& line, std::string& postcode, std::string& city)
{
    const std::size_t comma = line.find(',');
    if (comma == std::string::npos)
        return false;
    postcode = std::string(trv::Trim(std::string_view(line).substr(0, comma)));
    city = std::string(trv::Trim(std::string_view(line).substr(comma + 1)));
    return true;
}

std::string CountryShortCode(int country)
{
    return std::string(trv::GetCountryEntry(country).code);
}

double CellNumber(const std::string& text)
{
    // The C locale's point whatever the environment's locale says.
    return trv::ParseDouble(text);
}

// Latitude comes first in the text: "40.4,-3.7" gives latitude 40.4 and longitude -3.7. The
// translated "CoordinateLocated" in the street marks the candidate as typed coordinates, and
// WebMapQuery recognises the row by that same text.
TLocatorData CoordinateCandidate(const std::string& text)
{
    TLocatorData candidate;
    const std::size_t comma = text.find(',');
    candidate.latitude = CellNumber(text.substr(0, comma));
    candidate.longitude = comma == std::string::npos ? 0.0 : CellNumber(text.substr(comma + 1));
    candidate.street = Translate("CoordinateLocated");
    candidate.country = -1;
    return candidate;
}

std::optional<TLocatorData> ParseCoordinateCandidate(const std::string& text)
{
    // Without a comma this is npos, and substr(0, npos) is the whole text, so a lone number is
    // read as the latitude.
    const std::size_t comma = text.find(',');
    double latitude = 0.0;
    double longitude = 0.0;
    if (!trv::TryParseDouble(text.substr(0, comma), latitude))
        return std::nullopt;
    if (comma != std::string::npos && !trv::TryParseDouble(text.substr(comma + 1), longitude))
        return std::nullopt;
    // The comparisons also refuse NaN.
    if (!(latitude >= -90.0 && latitude <= 90.0) || !(longitude >= -180.0 && longitude <= 180.0))
        return std::nullopt;
    // Supplies the street mark and the country -1; the coordinates it read leniently are then
    // replaced by the checked ones.
    TLocatorData candidate = CoordinateCandidate(text);
    candidate.latitude = latitude;
    candidate.longitude = longitude;
    return candidate;
}

// The order has to follow AddressSearchColumn, since readers of the row index it with those
// constants.
std::vector<std::string> AddressSearchRow(const TLocatorData& candidate)
{
    return {std::to_string(candidate.country),
            candidate.postcode,
            candidate.city,
            candidate.suburb,
            candidate.street,
            candidate.houseNumber,
            ReviewNumber(candidate.longitude),
            ReviewNumber(candidate.latitude)};
}

// Typed coordinates win over the selected row, and the row over the address fields. Parts are
// encoded one by one, because encoding the joined query would also turn the "+" and "," joints
// into escapes.
std::string WebMapQuery(const std::string& address, const std::string& postcode,
                        const std::string& city, const std::string& coordinates,
                        const std::vector<std::string>* selectedRow)
{
    if (!coordinates.empty()) {
        const std::size_t comma = coordinates.find(',');
        std::string query = ReviewEncoded(coordinates.substr(0, comma)) + ",+";
        if (comma != std::string::npos)
            query += ReviewEncoded(coordinates.substr(comma + 1));
        return query;
    }
    // The last column's index doubles as the length check: a row of fewer than eight cells is
    // passed over and the address fields are used.
    if (selectedRow != nullptr && selectedRow->size() > kSearchLatitude) {
        const std::vector<std::string>& row = *selectedRow;
        // A typed coordinate has no real street to search for, so its latitude and longitude are
        // sent instead.
        if (row[kSearchStreet] == Translate("CoordinateLocated"))
            return ReviewEncoded(row[kSearchLatitude]) + "+" + ReviewEncoded(row[kSearchLongitude]);
        return ReviewEncoded(row[kSearchStreet]) + "+" + ReviewEncoded(row[kSearchNumber]) + "+" +
               ReviewEncoded(row[kSearchCity]) + "+" + ReviewEncoded(row[kSearchSuburb]);
    }
    return ReviewEncoded(address) + "+" + ReviewEncoded(postcode) + "+" + ReviewEncoded(city);
}

std::string ReadWebMapUrl()
{
    return trv::GetProfileString("Configuration", "WebMapUrl", "", ConfigurationFile());
}

// Trailing slashes are dropped so that an endpoint with or without them gives the same page
// address. The query goes in unchanged and must already be encoded, as WebMapQuery returns it.
std::string WebMapUrl(const std::string& endpoint, const std::string& query)
{
    if (endpoint.empty())
        return {};
    std::string base = endpoint;
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base + "/maps?q=" + query + "&t=h";
}

// Positions are parsed back from the row's texts, so they carry the six decimals of ReviewNumber.
// A short row leaves the map untouched and gives an empty label.
std::string ShowSearchRowOnMap(const std::vector<std::string>& row, MapMarkerSink& map)
{
    if (row.size() <= kSearchLatitude)
        return {};
    const double longitude = CellNumber(row[kSearchLongitude]);
    const double latitude = CellNumber(row[kSearchLatitude]);
    map.CenterOn(longitude, latitude);
    const std::string label = row[kSearchStreet] + " " + row[kSearchSuburb] + ", " +
                              row[kSearchPostcode] + " " + row[kSearchCity];
    map.ShowTextMark(longitude, latitude, label);
    return label;
}

TRgbColour LocatorStatusColour(int status)
{
    switch (status) {
    case kLocatorIsolated:
        return {255, 0, 255};
    case kLocatorNotFound:
        return {255, 0, 0};
    case kLocatorAmbiguous:
        return {255, 127, 0};
    case kLocatorConfirmed:
        return {0, 170, 0};
    case kLocatorStreet:
        return {0, 170, 170};
    case kLocatorNumber:
        return {170, 170, 170};
    // Statuses without a case, kLocatorCity among them, are drawn in black.
    default:
        return {0, 0, 0};
    }
}

// Cells follow the titles of LocatorHeader, and the coordinates must stay in columns 7 and 8,
// where LocatorCsvText gives them a decimal comma. A category outside 0 to 3 is shown as a
// customer.
std::vector<std::string> LocatorRow(const CLocatorPossibleLocations& entry)
{
    static constexpr const char* kTypes[] = {"Customer", "Factory", "Depot", "Location"};
    const char* type =
        entry.category >= 0 && entry.category <= 3 ? kTypes[entry.category] : "Customer";
    const bool rejected = entry.status == kLocatorIsolated;
    return {entry.key,
            Translate(type),
            entry.name,
            std::to_string(entry.country),
            entry.postcode,
            entry.city,
            entry.street,
            ReviewNumber(rejected ? entry.savedX : entry.x),
            ReviewNumber(rejected ? entry.savedY : entry.y)};
}

std::vector<std::string> LocatorHeader()
{
    std::vector<std::string> header;
    for (const char* key :
         {"Code", "Type", "Name", "Country", "PostCode", "City", "Street", "Longitude", "Latitude"})
        header.push_back(Translate(key));
    return header;
}

// The suburb comes after the house number here, unlike in AddressSearchRow, so AddressSearchColumn
// does not fit these rows: column 3 is the street, not the suburb.
std::vector<std::string> LocatorCandidateRow(const TLocatorData& candidate)
{
    return {std::to_string(candidate.country),
            candidate.postcode,
            candidate.city,
            candidate.street,
            candidate.houseNumber,
            candidate.suburb,
            ReviewNumber(candidate.longitude),
            ReviewNumber(candidate.latitude)};
}

// An entry whose status lies outside 1 to 7 counts only in the total, so the single counts can add
// up to less than index 0.
TLocatorCounts CountLocatorStatuses(const CLocator& locator)
{
    TLocatorCounts counts{};
    counts[0] = locator.GetCount();
    for (int index = 0; index < locator.GetCount(); ++index) {
        const int status = locator.Entry(index).status;
        if (status >= 1 && status <= 7)
            ++counts[static_cast<std::size_t>(status)];
    }
    return counts;
}

// The result holds locator indexes, as AssignLocatorPosition and ExportLocatorEntries expect. They
// describe the statuses at the time of the call; after a status changes the list has to be built
// again.
std::vector<int> LocatorFilteredEntries(const CLocator& locator, int filter)
{
    std::vector<int> entries;
    for (int index = 0; index < locator.GetCount(); ++index)
        if (filter == 0 || locator.Entry(index).status == filter)
            entries.push_back(index);
    return entries;
}

// The filter's status is used directly as index into the counts, so it must lie between 0 and 7.
std::string LocatorFilterLabel(const TLocatorFilter& filter, const TLocatorCounts& counts)
{
    return Translate(filter.key) + "(" +
           std::to_string(counts[static_cast<std::size_t>(filter.status)]) + ")";
}

std::string ShowLocatorEntryOnMap(const CLocatorPossibleLocations& entry, MapMarkerSink& map)
{
    double longitude = entry.x;
    double latitude = entry.y;
    // The located position is preferred; the saved one is the fallback, taken as a pair so that no
    // mark mixes coordinates of both.
    if (!ReviewHasPosition(longitude, latitude)) {
        longitude = entry.savedX;
        latitude = entry.savedY;
    }
    if (!ReviewHasPosition(longitude, latitude)) {
        map.ShowNoPosition();
        return {};
    }
    map.CenterOn(longitude, latitude);
    map.ShowTextMark(longitude, latitude, entry.name);
    return entry.name;
}

std::string ShowCandidateOnMap(const TLocatorData& candidate, MapMarkerSink& map)
{
    if (!ReviewHasPosition(candidate.longitude, candidate.latitude)) {
        map.ShowNoPosition();
        return {};
    }
    map.CenterOn(candidate.longitude, candidate.latitude);
    const std::string label = candidate.street + " " + candidate.houseNumber + "," +
                              candidate.postcode + " " + candidate.city;
    map.ShowTextMark(candidate.longitude, candidate.latitude, label);
    return label;
}

// Indexes outside the locator are skipped, the others get the same point. The saved position is
// kept.
void AssignLocatorPosition(CLocator& locator, const std::vector<int>& entries, double longitude,
                           double latitude)
{
    for (int index : entries) {
        if (index < 0 || index >= locator.GetCount())
            continue;
        CLocatorPossibleLocations& entry = locator.Entry(index);
        entry.status = kLocatorConfirmed;
        entry.x = longitude;
        entry.y = latitude;
    }
}

namespace {

class FetchLocationWriter : public LocationRecordWriter
{
  public:
    bool Open() override { return m_fetch.Init("LOCATIONS", "", "", FETCH_MODE_WRITE) != 0; }
    bool Write(const TLocatorExportRecord& record) override
    {
        m_fetch.SetField("LOCATION_CODE", record.code);
        m_fetch.SetField("LOCATION_NAME", record.name);
        m_fetch.SetField("LOCATION_LONGITUDE", ReviewNumber(record.longitude));
        m_fetch.SetField("LOCATION_LATITUDE", ReviewNumber(record.latitude));
        m_fetch.SetField("LOCATION_TYPE", std::to_string(record.type));
        m_fetch.SetField("LOCATION_CITY", record.city);
        m_fetch.SetField("LOCATION_CP", record.postcode);
        m_fetch.SetField("LOCATION_STREET", record.street);
        m_fetch.SetField("LOCATION_COMPANY", record.company);
        const bool written = m_fetch.WriteRecord();
        // Cleared after a failed write too, so that no field of this record is carried into the
        // next.
        m_fetch.ClearRecord();
        return written;
    }
    void Close() override { m_fetch.Close(); }

  private:
    CFetch m_fetch;
};

} // namespace

std::unique_ptr<LocationRecordWriter> MakeFetchLocationWriter()
{
    return std::make_unique<FetchLocationWriter>();
}

// Indexes out of range and entries without a point are passed over without counting as failures,
// so an empty selection returns true. When Open fails, Close is not called.
bool ExportLocatorEntries(const CLocator& locator, const std::vector<int>& entries,
                          const std::string& company, LocationRecordWriter& writer)
{
    if (!writer.Open())
        return false;
    bool success = true;
    for (int index : entries) {
        if (index < 0 || index >= locator.GetCount())
            continue;
        const CLocatorPossibleLocations& entry = locator.Entry(index);
        if (!entry.HasPoint())
            continue;
        // Filled by position: the values must keep the field order of TLocatorExportRecord.
        TLocatorExportRecord record{entry.key,      entry.name,     entry.x,
                                    entry.y,        entry.category, entry.city,
                                    entry.postcode, entry.street,   company};
        // A failed record does not stop the others.
        if (!writer.Write(record))
            success = false;
    }
    writer.Close();
    return success;
}

std::string LocatorCsvText(const std::string& title,
                           const std::vector<std::vector<std::string>>& rows)
{
    std::string text = title + "\n" + std::string(ReviewUtf8Length(title), '-') + "\n\n\n";
    const std::vector<std::string> header = LocatorHeader();
    // The header puts ";" between cells, whereas the rows below end every cell with one, so a row
    // line closes with a separator.
    for (std::size_t column = 0; column < header.size(); ++column)
        text += (column ? ";" : "") + ReviewCsvCell(header[column], false);
    text += "\n";
    for (const std::vector<std::string>& row : rows) {
        for (std::size_t column = 0; column < row.size(); ++column) {
            const bool coordinate =
                column == kLocatorLongitudeColumn || column == kLocatorLatitudeColumn;
            text += ReviewCsvCell(row[column], coordinate) + ";";
        }
        text += "\n";
    }
    return text;
}
