#pragma once

#include <string>
#include <vector>

// One country the map data offers: its name and its id (the international dialling code).
struct TMapCountry
{
    std::string name;
    int id = 0;
};

// The countries of section "Paises" of a map's "Map.ini", in file order. A line without "=" is
// an empty name whose id is the number the whole line starts with. Empty when the file or the
// section is missing.
std::vector<TMapCountry> ReadMapCountries(const std::string& mapIniFile);
// "Mapa.geo/Map.ini" under the map data folder; empty when no map data folder is configured.
std::string MapCountriesFile();
