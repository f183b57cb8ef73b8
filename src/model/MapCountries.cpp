/*
 * Turns a map's ini section into name and id pairs, and builds the path of the ini file under the
 * map data folder.
 */
#include "model/MapCountries.h"

#include "KLV/Folders.h"
#include "platform/Path.h"
#include "platform/Profile.h"

#include <cstdlib>

std::vector<TMapCountry> ReadMapCountries(const std::string& mapIniFile)
{
    std::vector<TMapCountry> countries;
    std::vector<std::string> entries;
    if (mapIniFile.empty())
        return countries;
    // The whole section: a fixed-size read would end in a cut name.
    if (!trv::GetProfileSection("Paises", mapIniFile, entries))
        return countries;
    countries.reserve(entries.size());
    for (const std::string& entry : entries) {
        // The first "=" splits the entry: "Spain=34" gives the name "Spain" and the id 34.
        // std::atoi gives 0 where no number leads the text.
        const std::size_t equals = entry.find('=');
        if (equals == std::string::npos)
            countries.push_back({std::string(), std::atoi(entry.c_str())});
        else
            countries.push_back({entry.substr(0, equals), std::atoi(entry.c_str() + equals + 1)});
    }
    return countries;
}

std::string MapCountriesFile()
{
    const std::string folder = GetMapDataPath();
    return folder.empty() ? std::string() : trv::JoinPath(folder, "Mapa.geo/Map.ini");
}
