/*
 * Turns the benchmark's text format and its CSV tables of distances into plain structures. The
 * parsers take their lines from a LineReader, which skips blank lines and keeps the number that
 * errors are reported with, while Number and Integer convert the fields and refuse bad ones. The
 * first thing that does not fit throws VrptwFormatError, so a caller never receives a half-read
 * instance or table. The Read functions load a whole file and pass it to the matching Parse
 * function; for the CSV tables an absent file gives an empty map instead of an error.
 */
#include "VrptwInstance.h"

#include "KLV/DelimitedLine.h"
#include "platform/Text.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace vrptw {

namespace {

// Coordinates, demands and times beyond this are refused: scaled to hundredths they must still
// fit the engine's integer minutes.
constexpr double kLargestValue = 1e7;

// Runs of blanks and tabs count as one separator, so column alignment does not matter. The
// returned views point into the line's text, which must outlive them.
std::vector<std::string_view> Fields(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
            ++at;
        const std::size_t start = at;
        while (at < line.size() && line[at] != ' ' && line[at] != '\t')
            ++at;
        // Trailing blanks leave start at the end of the line with nothing after it, which must not
        // count as a field.
        if (at > start)
            fields.push_back(line.substr(start, at - start));
    }
    return fields;
}

// A piece of the file quoted in an error, cut short: a binary file has no useful lines.
std::string Quoted(std::string_view text)
{
    constexpr std::size_t kShown = 40;
    if (trv::Length(text) <= kShown)
        return "\"" + std::string(text) + "\"";
    return "\"" + trv::Left(text, kShown) + "...\"";
}

// Compares a prefix, not a whole word: CUST accepts a line starting "Cust No." as well as
// "CUSTOMER". Only the line is raised to upper case, so word must be given in capitals.
bool StartsWithWord(std::string_view line, std::string_view word)
{
    line = trv::Trim(line);
    if (line.size() < word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(line[i])) != word[i])
            return false;
    return true;
}

// The lines of a text one after the other with their numbers, blank lines skipped.
class LineReader
{
  public:
    // Neither the text nor the file name is copied: both must outlive the reader.
    LineReader(std::string_view text, const std::string& fileName)
        : m_text(text), m_fileName(fileName)
    {
    }

    // The next line that is not blank; false at the end of the text.
    bool Next(std::string_view& line)
    {
        while (m_at < m_text.size()) {
            std::size_t end = m_text.find('\n', m_at);
            if (end == std::string_view::npos)
                end = m_text.size();
            line = m_text.substr(m_at, end - m_at);
            // After a last line without a newline this lands one past the end of the text, which
            // the loop condition takes as finished.
            m_at = end + 1;
            ++m_lineNumber;
            // Files with CRLF line ends leave a carriage return once the line is cut at the
            // newline.
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            if (!trv::Trim(line).empty())
                return true;
        }
        // Past the last line: errors name the line where more was expected.
        m_lineNumber = m_lastLine + 1;
        return false;
    }

    // For lines that must be there: the end of the text is an error. The line is committed here,
    // so callers need Commit only after calling Next themselves.
    std::string_view Expect(const char* what)
    {
        std::string_view line;
        if (!Next(line))
            Fail(std::string("the file ends where ") + what + " was expected");
        m_lastLine = m_lineNumber;
        return line;
    }

    [[noreturn]] void Fail(const std::string& message) const
    {
        throw VrptwFormatError(m_fileName + ": line " + std::to_string(m_lineNumber) + ": " +
                               message);
    }

    void Commit() { m_lastLine = m_lineNumber; }

  private:
    std::string_view m_text;
    const std::string& m_fileName;
    std::size_t m_at = 0;
    int m_lineNumber = 0;
    int m_lastLine = 0;
};

// The argument what names the value in the error message; the line number comes from the reader's
// current line, so convert fields before reading on.
double Number(const LineReader& reader, std::string_view field, const char* what)
{
    double value = 0;
    if (!trv::TryParseDouble(field, value) || !std::isfinite(value))
        reader.Fail(std::string(what) + " " + Quoted(field) + " is not a number");
    // The limit is inclusive and applies to both signs. At 1e7 a value becomes 1e9 in hundredths,
    // below the 2,147,483,647 a 32-bit int can hold.
    if (std::fabs(value) > kLargestValue)
        reader.Fail(std::string(what) + " " + Quoted(field) + " is out of range");
    return value;
}

int Integer(const LineReader& reader, std::string_view field, const char* what)
{
    int value = 0;
    if (!trv::TryParseInt(field, value))
        reader.Fail(std::string(what) + " " + Quoted(field) + " is not a whole number");
    return value;
}

// Consumes the line whether or not it matches. The text in what serves both errors, the file
// ending early and another line being found, so it carries its own quotes where a literal word is
// meant.
void ExpectHeading(LineReader& reader, std::string_view word, const char* what)
{
    const std::string_view line = reader.Expect(what);
    if (!StartsWithWord(line, word))
        reader.Fail(std::string("expected ") + what + ", found " + Quoted(trv::Trim(line)));
}

} // namespace

// Straight-line distance, unrounded and equal in both directions: points (0, 0) and (3, 4) are 5
// apart. The numbers index nodes directly and are not checked, so callers must pass existing
// nodes.
double VrptwInstance::Distance(int from, int to) const
{
    const VrptwNode& a = nodes[static_cast<std::size_t>(from)];
    const VrptwNode& b = nodes[static_cast<std::size_t>(to)];
    return std::hypot(a.x - b.x, a.y - b.y);
}

// The order of the reads is the file's layout: name, vehicle section with one line of two values,
// customer section, then one node per line until the text ends.
VrptwInstance ParseVrptwInstance(std::string_view text, const std::string& fileName)
{
    VrptwInstance instance;
    LineReader reader(text, fileName);
    instance.name = std::string(trv::Trim(reader.Expect("the instance name")));

    ExpectHeading(reader, "VEHICLE", "\"VEHICLE\"");
    ExpectHeading(reader, "NUMBER", "the vehicle heading");
    const auto fleet = Fields(reader.Expect("the fleet size and capacity"));
    if (fleet.size() != 2)
        reader.Fail("expected the fleet size and the capacity");
    instance.vehicles = Integer(reader, fleet[0], "the fleet size");
    instance.capacity = Number(reader, fleet[1], "the capacity");
    if (instance.vehicles <= 0)
        reader.Fail("the fleet size must be positive");
    if (instance.capacity <= 0)
        reader.Fail("the capacity must be positive");

    ExpectHeading(reader, "CUSTOMER", "\"CUSTOMER\"");
    ExpectHeading(reader, "CUST", "the customer heading");

    std::string_view line;
    while (reader.Next(line)) {
        // Committed before the fields are checked, so that if this is the last line, an error
        // about missing nodes points just after it.
        reader.Commit();
        const auto fields = Fields(line);
        if (fields.size() != 7)
            reader.Fail("expected 7 values, found " + std::to_string(fields.size()));
        VrptwNode node;
        node.id = Integer(reader, fields[0], "the node number");
        node.x = Number(reader, fields[1], "the x coordinate");
        node.y = Number(reader, fields[2], "the y coordinate");
        node.demand = Number(reader, fields[3], "the demand");
        node.ready = Number(reader, fields[4], "the ready time");
        node.due = Number(reader, fields[5], "the due date");
        node.service = Number(reader, fields[6], "the service time");
        // Numbers must run 0, 1, 2 and so on without gaps or repeats, because the rest of the
        // program uses a node's number as its index in nodes. The first row is therefore the
        // depot.
        if (node.id != static_cast<int>(instance.nodes.size()))
            reader.Fail("node " + std::to_string(node.id) + " where node " +
                        std::to_string(instance.nodes.size()) + " was expected");
        if (node.demand < 0 || node.service < 0 || node.ready < 0)
            reader.Fail("negative demand, ready time or service time");
        // Equal times are accepted: a window may be a single moment.
        if (node.due < node.ready)
            reader.Fail("the due date is before the ready time");
        instance.nodes.push_back(node);
    }
    // A depot and at least one customer are required. The loop has run to the end of the text, so
    // the error names the line after the last one read.
    if (instance.nodes.size() < 2)
        reader.Fail(instance.nodes.empty() ? "the file ends before the depot"
                                           : "the file ends before the first customer");
    return instance;
}

namespace {

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw VrptwFormatError(path + ": cannot be read");
    std::ostringstream contents;
    // An empty file inserts nothing and leaves an empty string, which the parsers then report as
    // ending where their first line was expected.
    contents << file.rdbuf();
    return std::move(contents).str();
}

// The fields of a CSV line, blanks around each trimmed.
std::vector<std::string> CsvFields(std::string_view line)
{
    struct Fields
    {
        // The list starts with one open field. Append extends the last field and CloseItem opens
        // another, so text that arrives in several pieces is joined into one field.
        std::vector<std::string> list{std::string()};
        void Append(std::string_view text) { list.back() += text; }
        void CloseItem() { list.emplace_back(); }
    } fields;
    // When the splitter returns false, the field still open at the end of the list is dropped.
    if (!SplitDelimitedLine(line, ",", "\"", fields))
        fields.list.pop_back();
    for (std::string& field : fields.list)
        field = std::string(trv::Trim(field));
    return fields.list;
}

// The position of a named column in a CSV header, or -1.
int ColumnIndex(const std::vector<std::string>& header, std::string_view name)
{
    // The match is exact, including case, and the first of two equal names wins.
    for (std::size_t i = 0; i < header.size(); ++i)
        if (header[i] == name)
            return static_cast<int>(i);
    return -1;
}

// The next row of a CSV table into fields, which must be as many as the header's; false at the end.
bool NextCsvRow(LineReader& reader, std::size_t columns, std::vector<std::string>& fields)
{
    std::string_view line;
    if (!reader.Next(line))
        return false;
    reader.Commit();
    fields = CsvFields(line);
    // Equal counts keep every column position found in the header within range for each row, so
    // callers index fields without a further check.
    if (fields.size() != columns)
        reader.Fail("expected " + std::to_string(columns) + " fields, found " +
                    std::to_string(fields.size()));
    return true;
}

} // namespace

VrptwInstance ReadVrptwInstance(const std::string& path)
{
    return ParseVrptwInstance(ReadWholeFile(path), path);
}

std::map<std::string, BestKnown> ParseBestKnown(std::string_view text, const std::string& fileName)
{
    std::map<std::string, BestKnown> table;
    LineReader reader(text, fileName);
    const std::vector<std::string> header = CsvFields(reader.Expect("the header"));
    const auto column = [&](std::string_view name) { return ColumnIndex(header, name); };
    const int instanceColumn = column("instance");
    // Only this column is required. The others may be absent: their position is then -1 and their
    // values are never set.
    if (instanceColumn < 0)
        reader.Fail("no \"instance\" column");
    const int distanceColumn = column("bks_dist_distance");
    const int distanceVehiclesColumn = column("bks_dist_vehicles");
    const int hierarchicalColumn = column("bks_hier_distance");
    const int hierarchicalVehiclesColumn = column("bks_hier_vehicles");

    std::vector<std::string> fields;
    while (NextCsvRow(reader, header.size(), fields)) {
        // Creates the entry on first sight, so an instance whose other cells are all empty is
        // still in the table. A repeated name updates the same entry: filled cells overwrite,
        // empty ones keep the earlier value.
        BestKnown& row = table[fields[static_cast<std::size_t>(instanceColumn)]];
        auto number = [&](int at, std::optional<double>& value) {
            // An absent column or an empty cell leaves the optional untouched; anything else must
            // be a valid number or the whole parse fails. The header's own name for the column
            // goes into the message.
            if (at >= 0 && !fields[static_cast<std::size_t>(at)].empty())
                value = Number(reader, fields[static_cast<std::size_t>(at)],
                               header[static_cast<std::size_t>(at)].c_str());
        };
        auto integer = [&](int at, std::optional<int>& value) {
            if (at >= 0 && !fields[static_cast<std::size_t>(at)].empty())
                value = Integer(reader, fields[static_cast<std::size_t>(at)],
                                header[static_cast<std::size_t>(at)].c_str());
        };
        number(distanceColumn, row.distance);
        integer(distanceVehiclesColumn, row.distanceVehicles);
        number(hierarchicalColumn, row.hierarchicalDistance);
        integer(hierarchicalVehiclesColumn, row.hierarchicalVehicles);
    }
    return table;
}

std::map<std::string, BestKnown> ReadBestKnown(const std::string& folder)
{
    const std::filesystem::path path = std::filesystem::path(folder) / "BKS.csv";
    std::error_code error;
    // With the error code argument, a missing path or a failed lookup does not throw; it counts as
    // having no table.
    if (!std::filesystem::is_regular_file(path, error))
        return {};
    return ParseBestKnown(ReadWholeFile(path.string()), path.string());
}

std::map<std::string, double> ParsePeerDistances(std::string_view text, const std::string& fileName)
{
    std::map<std::string, double> table;
    LineReader reader(text, fileName);
    const std::vector<std::string> header = CsvFields(reader.Expect("the header"));
    const auto column = [&](std::string_view name) { return ColumnIndex(header, name); };
    const int instanceColumn = column("instance");
    const int distanceColumn = column("distance");
    // Both columns are required here, unlike in ParseBestKnown.
    if (instanceColumn < 0 || distanceColumn < 0)
        reader.Fail("no \"instance\" or \"distance\" column");
    std::vector<std::string> fields;
    while (NextCsvRow(reader, header.size(), fields)) {
        const std::string& distance = fields[static_cast<std::size_t>(distanceColumn)];
        // A row with an empty distance makes no entry, so looking the instance up finds nothing
        // instead of a zero. A repeated name keeps its last filled distance.
        if (!distance.empty())
            table[fields[static_cast<std::size_t>(instanceColumn)]] =
                Number(reader, distance, "distance");
    }
    return table;
}

// The table lies in a peers folder beside the instance folder and is named after it: for sets/S1/
// the file is in sets/peers and its name ends in -S1.csv.
std::map<std::string, double> ReadPeerDistances(const std::string& folder)
{
    std::filesystem::path set = std::filesystem::path(folder).lexically_normal();
    // A trailing slash makes the last path component empty: sets/S1/ must first become sets/S1 for
    // the name to be S1.
    if (set.filename().empty())
        set = set.parent_path();
    const std::string name = set.filename().string();
    // A root or a purely relative folder such as "." has no name to look a table up by, so the
    // result is empty.
    if (name.empty() || name == "." || name == "..")
        return {};
    const std::filesystem::path path = set.parent_path() / "peers" / ("vroom-" + name + ".csv");
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return {};
    return ParsePeerDistances(ReadWholeFile(path.string()), path.string());
}

} // namespace vrptw
