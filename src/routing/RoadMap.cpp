/*
 * Turns an OpenStreetMap XML dump into straight road segments with a class and a shared name
 * number. Load captures the dump from the filedumper process and passes it to ReadDump, which goes
 * line by line: nodes are remembered by id, a way gathers its references and tags, and its closing
 * line produces the segments. Nodes must therefore come before the end of the ways that use them.
 * The attribute helpers read a single element's text and decode its character references.
 */
#include "routing/RoadMap.h"

#include "platform/Process.h"
#include "platform/Text.h"

#include <array>
#include <cmath>
#include <sstream>
#include <unordered_map>
#include <utility>

namespace {

struct TClassName
{
    std::string_view highway;
    ERoadClass roadClass;
};

// Matched whole against the value once "_link" is off; "living_street" shares the class of
// residential streets.
constexpr std::array kClassNames{
    TClassName{"motorway", ERoadClass::Motorway},
    TClassName{"trunk", ERoadClass::Trunk},
    TClassName{"primary", ERoadClass::Primary},
    TClassName{"secondary", ERoadClass::Secondary},
    TClassName{"tertiary", ERoadClass::Tertiary},
    TClassName{"unclassified", ERoadClass::Unclassified},
    TClassName{"residential", ERoadClass::Residential},
    TClassName{"living_street", ERoadClass::Residential},
    TClassName{"service", ERoadClass::Service},
    TClassName{"track", ERoadClass::Track},
};

// Expects a code up to 0x10FFFF, which DecodeReference checks beforehand. The first byte carries
// the length mark and the top bits, each later one six bits under 0x80: 0xE7 gives 0xC0 | 3 and
// 0x80 | 0x27, the bytes C3 A7.
void AppendUtf8(std::string& out, std::uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// One reference ("amp", "#231", "#xE7") into `out`; false when it is none of those.
bool DecodeReference(std::string_view reference, std::string& out)
{
    static constexpr std::array<std::pair<std::string_view, char>, 5> kNamed{
        {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}}};
    for (const auto& [name, character] : kNamed) {
        if (reference == name) {
            out += character;
            return true;
        }
    }
    if (reference.size() < 2 || reference[0] != '#')
        return false;
    const bool hex = reference[1] == 'x' || reference[1] == 'X';
    const std::string_view digits = reference.substr(hex ? 2 : 1);
    // Six digits at most keep the sum below 0x1000000, far from overflowing 32 bits. "#xE7" runs
    // 14, then 14 * 16 + 7 = 231, the same as "#231".
    if (digits.empty() || digits.size() > 6)
        return false;
    std::uint32_t code = 0;
    for (char digit : digits) {
        const int value = digit >= '0' && digit <= '9'          ? digit - '0'
                          : hex && digit >= 'a' && digit <= 'f' ? digit - 'a' + 10
                          : hex && digit >= 'A' && digit <= 'F' ? digit - 'A' + 10
                                                                : -1;
        if (value < 0)
            return false;
        code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(value);
    }
    // Zero, surrogate halves and numbers past the end of Unicode have no place in UTF-8 text, so
    // they are refused before anything is appended.
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return false;
    AppendUtf8(out, code);
    return true;
}

std::string DecodeXmlText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        // An ampersand that starts no known reference is copied as it stands, so "A & B; C" comes
        // through unchanged. Decoded text is not scanned again: "&amp;lt;" becomes "&lt;" and not
        // "<".
        const std::size_t end = text[at] == '&' ? text.find(';', at) : std::string_view::npos;
        if (end != std::string_view::npos &&
            DecodeReference(text.substr(at + 1, end - at - 1), out)) {
            at = end;
            continue;
        }
        out += text[at];
    }
    return out;
}

bool DumpId(std::string_view element, std::string_view name, long long& id)
{
    // The id is parsed as a double, which holds whole numbers exactly up to 2^53, about 9.007e15.
    // The bound stays just under that, so two different ids cannot round to one, and it also keeps
    // the cast in range. Fractions are refused; negative ids pass.
    double value = 0.0;
    if (!XmlAttributeNumber(element, name, value) || value != std::floor(value) ||
        std::abs(value) > 9e15)
        return false;
    id = static_cast<long long>(value);
    return true;
}

} // namespace

bool XmlAttributeText(std::string_view element, std::string_view name, std::string& value)
{
    for (std::size_t at = element.find(name); at != std::string_view::npos;
         at = element.find(name, at + 1)) {
        const std::size_t equals = at + name.size();
        // The name must follow a space, or start the text, and be followed at once by "=". Looking
        // for "id" in "<node uid='7' id='3'" thus skips the match inside "uid" and goes on to 3.
        const bool wholeName = at == 0 || element[at - 1] == ' ';
        if (!wholeName || equals + 1 >= element.size() || element[equals] != '=')
            continue;
        const char quote = element[equals + 1];
        if (quote != '\'' && quote != '"')
            return false;
        // The value ends at the same kind of quote that opened it, so the other kind may appear
        // inside, as in name="Rue de l'Eau".
        const std::size_t end = element.find(quote, equals + 2);
        if (end == std::string_view::npos)
            return false;
        value = DecodeXmlText(element.substr(equals + 2, end - equals - 2));
        return true;
    }
    return false;
}

bool XmlAttributeNumber(std::string_view element, std::string_view name, double& value)
{
    std::string text;
    return XmlAttributeText(element, name, text) && trv::TryParseDouble(text, value);
}

ERoadClass RoadClassOf(std::string_view highway)
{
    // Slip roads take the class of their main road: "trunk_link" loses five characters and is
    // looked up as "trunk".
    if (highway.ends_with("_link"))
        highway.remove_suffix(5);
    for (const TClassName& entry : kClassNames) {
        if (entry.highway == highway)
            return entry.roadClass;
    }
    return ERoadClass::Path;
}

bool CRoadMap::ReadDump(std::istream& dump, std::string& error)
{
    // Emptied first, so a second reading replaces the first. After a refusal the segments of the
    // ways completed before that line remain.
    m_segments.clear();
    m_names.clear();
    std::unordered_map<long long, std::pair<double, double>> nodes;
    std::unordered_map<std::string, int> nameIndex;
    std::vector<long long> wayNodes;
    std::string highway;
    std::string name;
    bool inWay = false;
    std::string line;
    for (long long number = 1; std::getline(dump, line); ++number) {
        const std::string_view text = trv::Trim(line);
        const auto refuse = [&](const char* what) {
            error = "line " + std::to_string(number) + ": " + what;
            return false;
        };
        if (text.starts_with("<node ")) {
            long long id = 0;
            double latitude = 0.0;
            double longitude = 0.0;
            if (!DumpId(text, "id", id) || !XmlAttributeNumber(text, "lat", latitude) ||
                !XmlAttributeNumber(text, "lon", longitude) || std::abs(latitude) > 90.0 ||
                std::abs(longitude) > 180.0)
                return refuse("a node without its id, latitude and longitude");
            // Longitude is stored first, the order in which the segments take it; a repeated id
            // replaces the earlier position.
            nodes[id] = {longitude, latitude};
        } else if (text.starts_with("<way ")) {
            inWay = true;
            wayNodes.clear();
            highway.clear();
            name.clear();
        } else if (inWay && text.starts_with("<nd ")) {
            long long id = 0;
            if (!DumpId(text, "ref", id))
                return refuse("a way's node reference without its number");
            wayNodes.push_back(id);
        } else if (inWay && text.starts_with("<tag ")) {
            std::string key;
            // A tag without a key is passed over, whereas a node or reference that cannot be read
            // ends the whole reading.
            if (!XmlAttributeText(text, "k", key))
                continue;
            if (key == "highway")
                XmlAttributeText(text, "v", highway);
            else if (key == "name")
                XmlAttributeText(text, "v", name);
        } else if (inWay && text.starts_with("</way")) {
            inWay = false;
            // Ways without a highway value are not roads; leaving here also keeps their names out
            // of m_names.
            if (highway.empty())
                continue;
            int nameNumber = -1;
            if (!name.empty()) {
                // The size is taken before the name is added, so it is the index the name will
                // get. A name seen before keeps its number: ways called A, B, A get 0, 1, 0.
                const auto [entry, added] =
                    nameIndex.emplace(name, static_cast<int>(m_names.size()));
                if (added)
                    m_names.push_back(name);
                nameNumber = entry->second;
            }
            const ERoadClass roadClass = RoadClassOf(highway);
            // Consecutive references are paired, so n of them give up to n - 1 segments and a
            // single one gives none. A missing node drops the pairs on both sides and the gap is
            // not bridged: with 2 missing from 1, 2, 3, 4 just 3-4 remains.
            for (std::size_t at = 1; at < wayNodes.size(); ++at) {
                const auto from = nodes.find(wayNodes[at - 1]);
                const auto to = nodes.find(wayNodes[at]);
                if (from == nodes.end() || to == nodes.end())
                    continue;
                m_segments.push_back({from->second.first, from->second.second, to->second.first,
                                      to->second.second, roadClass, nameNumber});
            }
        }
    }
    return true;
}

bool CRoadMap::Load(const std::string& folder, std::string& error)
{
    std::string dump;
    if (!trv::CaptureProcessOutput({"filedumper", "--dir=" + folder, "--dump-osm"}, dump)) {
        error = "filedumper cannot read the road data in " + folder;
        return false;
    }
    std::istringstream stream(std::move(dump));
    if (!ReadDump(stream, error)) {
        error = folder + ": " + error;
        return false;
    }
    return true;
}
