#pragma once

#include "params/SpeedTable.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

class CUserParameters;

// What the two road-speed pages store, without their windows: the speed profile of the road
// classes (eleven speeds and the two routing factors) and the default speeds by road level.

// The fastest speed a table holds: its speeds are 16-bit.
inline constexpr int kMaxSpeedKmh = 32767;

// A box's km/h as the table stores it: truncated toward zero; none outside 0..kMaxSpeedKmh, so
// a large value is refused instead of wrapping.
std::optional<std::int16_t> SpeedFromBox(double kmh);
// "ShortestFastest" within the slider's 0..100.
int ShortestFastestOnSlider(int shortestFastest);
// The motorway radios: index 1 ("UseMotorways") for any toll factor but 0, and back.
int MotorwaysRadioIndex(int tollFactor);
int TollFactorOfRadio(int index);

// Who shows the speed-profile page: the user parameters dialog saves the full parameters
// itself at its OK, the route dialog saves nothing of its own.
enum class SpeedPageHost
{
    ParametersDialog,
    RouteDialog,
};

struct TSpeedStoreCase
{
    bool planLoaded = false; // the plan was read from a plan file
    SpeedPageHost host = SpeedPageHost::RouteDialog;
    bool alsoCompanyFile = false; // the parameters dialog's "save also to the company" box
};

// The files one store writes.
struct TSpeedStoreTargets
{
    bool planSpeedFile = false;
    bool planParameters = false;
    bool speedTableFile = false;
    bool companyParameters = false;
};

TSpeedStoreTargets SpeedStoreTargets(const TSpeedStoreCase& store);

struct TSpeedPageFiles
{
    std::string planSpeedFile;     // the plan's own table, saved inside the plan
    std::string planParameters;    // the plan's copy of the parameters
    std::string speedTableFile;    // empty: SpeedTableFilePath
    std::string companyParameters; // empty: ParamsFilePath
};

// The plan's "Trevantor.vel" and "Trevantor.ini" in this process's temporary folder (created
// here); the company's files from the parameters' paths.
TSpeedPageFiles ProcessSpeedPageFiles();

// The speed profile a page edits: the file it was read from and where a store writes it.
class CSpeedProfile
{
  public:
    explicit CSpeedProfile(TSpeedPageFiles files) : m_files(std::move(files)) {}

    // The plan's own table when the plan came from a plan file and has one, else the speed
    // table; "ShortestFastest" comes back within 0..100.
    const TSpeedTable& Load(bool planLoaded);
    // Writes `values` and the parameters where `store` says (the parameters dialog writes only
    // the routing keys: its own save writes the rest); true when any of the thirteen values
    // differs from what the profile's file held before.
    bool Save(const TSpeedTable& values, const TSpeedStoreCase& store, CUserParameters& parameters);

    // The file read and written as the profile; empty for the speed-table file.
    const std::string& ProfilePath() const { return m_profilePath; }
    const TSpeedTable& Values() const { return m_values; }
    const TSpeedPageFiles& Files() const { return m_files; }

  private:
    TSpeedPageFiles m_files;
    std::string m_profilePath;
    TSpeedTable m_values;
};

bool SameSpeedTable(const TSpeedTable& a, const TSpeedTable& b);

// ---- Default speeds by road level ("DEFAULT_SPEEDS") -------------------------------------------

inline constexpr int kRoadLevels = 5;
using TDefaultSpeeds = std::array<double, kRoadLevels>; // km/h of road levels 1 to 5

struct TDefaultSpeedsFiles
{
    std::string definitions; // where "DEFAULT_SPEEDS" is defined
    std::string records;     // the records' file when the definition names none
};

// "Grafo.ini" beside the program and "DefaultSpeeds.txt" in the company's configuration folder.
TDefaultSpeedsFiles ProgramDefaultSpeedsFiles();

// Puts each record's speed at its road level (a later record of a level wins; a level outside
// 1..5 is ignored). False, the speeds unchanged, when the definition does not open.
bool LoadDefaultSpeeds(TDefaultSpeeds& speeds, const TDefaultSpeedsFiles& files);
// Writes one record a level, vehicle type 1; false when the definition does not open or a record
// could not be written.
bool SaveDefaultSpeeds(const TDefaultSpeeds& speeds, const TDefaultSpeedsFiles& files);
