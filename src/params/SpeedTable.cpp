/*
 * Reads and writes the eleven road-class speeds and two routing factors as INI keys. Position ties
 * everything together: kSpeedKeys, kSpeedDefaults and the table's speeds share one order, so a
 * change to one must be made in all three. Reading goes through CUserParameters::ReadParamInt,
 * while writing goes straight to the one file.
 */
#include "params/SpeedTable.h"

#include "KLV/IniFiles.h"
#include "KLV/Trace.h"
#include "params/ParameterFiles.h"
#include "params/Parameters.h"

namespace {

constexpr const char* kSpeedKeys[] = {"MotorwayFast",      "MotorwaySlow",     "NationalFast",
                                      "NationalSlow",      "CountryFast",      "CountrySlow",
                                      "UrbanFast",         "UrbanSlow",        "CountryPath",
                                      "ResidentAreasFast", "ResidentAreasSlow"};
constexpr int kSpeedDefaults[] = {110, 90, 60, 50, 55, 40, 30, 10, 10, 10, 10};
// The resident-area speeds hold the last two positions, so the plain loop of ReadSpeedTable can
// stop before them.
constexpr std::size_t kResidentFast = 9;
constexpr std::size_t kResidentSlow = 10;

const std::string& SpeedTableFileOrDefault(const std::string& file)
{
    return file.empty() ? SpeedTableFilePath : file;
}

std::int16_t ReadSpeed(const char* key, int absent, const std::string& file)
{
    return static_cast<std::int16_t>(
        CUserParameters::ReadParamInt("SpeedTable", key, file, absent));
}

} // namespace

void ReadSpeedTable(TSpeedTable& table, const std::string& file)
{
    const std::string& path = SpeedTableFileOrDefault(file);
    for (std::size_t i = 0; i < kResidentFast; ++i)
        table.speeds[i] = ReadSpeed(kSpeedKeys[i], kSpeedDefaults[i], path);

    std::int16_t residentFast = ReadSpeed("ResidentAreasFast", 10, path);
    // With "ResidentAreas" at 15 and neither newer key, both speeds become 15; with none of the
    // three keys, both are 10.
    if (residentFast == 10) {
        // Files written before the two resident-area speeds existed hold one for both.
        std::int16_t resident = ReadSpeed("ResidentAreas", 10, path);
        table.speeds[kResidentFast] = resident;
        table.speeds[kResidentSlow] = resident;
    } else {
        table.speeds[kResidentFast] = residentFast;
        table.speeds[kResidentSlow] = ReadSpeed("ResidentAreasSlow", 10, path);
    }

    table.shortestFastest =
        CUserParameters::ReadParamInt("RoutingParameters", "ShortestFastest", path, 100);
    table.tollFactor = CUserParameters::ReadParamInt("RoutingParameters", "TollFactor", path, 100);
    // Zero is kept, since it is the factor that selects the other motorway radio.
    if (table.tollFactor < 0)
        table.tollFactor = 100;
}

bool WriteSpeedTable(const TSpeedTable& table, const std::string& file)
{
    const std::string& path = SpeedTableFileOrDefault(file);
    bool written = true;
    // The write stands before the &&, so one failed key does not keep the later ones from being
    // written.
    for (std::size_t i = 0; i < table.speeds.size(); ++i)
        written = WriteIniInt(table.speeds[i], "SpeedTable", kSpeedKeys[i], path) && written;
    written =
        WriteIniInt(table.shortestFastest, "RoutingParameters", "ShortestFastest", path) && written;
    written = WriteIniInt(table.tollFactor, "RoutingParameters", "TollFactor", path) && written;
    // One trace covers the whole table, however many keys failed.
    if (!written)
        TRV_TRACE(1, "WriteSpeedTable", "No se ha podido escribir la tabla de velocidades en %s",
                  path.c_str());
    return written;
}
