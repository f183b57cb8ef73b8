/*
 * Moves road speeds between the editing pages and their files. CSpeedProfile::Load picks the table
 * to read and remembers its path; Save reads that file again for comparison, asks
 * SpeedStoreTargets which files to write, and then writes them. The comparison must be read first,
 * since Save overwrites the file and may move the remembered path to the plan's table. The default
 * speeds by road level take a separate path, as CFetch records opened by one shared helper.
 */
#include "params/SpeedPages.h"

#include "KLV/AppGlobals.h"
#include "KLV/Fetch.h"
#include "KLV/Folders.h"
#include "KLV/Trace.h"
#include "KLV/Utils.h"
#include "params/ParameterFiles.h"
#include "params/Parameters.h"
#include "platform/Path.h"
#include "platform/Profile.h"

#include <algorithm>
#include <cmath>

std::optional<std::int16_t> SpeedFromBox(double kmh)
{
    // Truncating before the range test means -0.5 is accepted as 0 and 32767.9 as 32767, while
    // 32768 is refused. The negated test below also refuses NaN, for which both comparisons are
    // false.
    const double truncated = std::trunc(kmh);
    if (!(truncated >= 0 && truncated <= kMaxSpeedKmh))
        return std::nullopt;
    return static_cast<std::int16_t>(truncated);
}

int ShortestFastestOnSlider(int shortestFastest)
{
    return std::clamp(shortestFastest, 0, 100);
}

int MotorwaysRadioIndex(int tollFactor)
{
    return tollFactor != 0 ? 1 : 0;
}

// The way back does not restore the amount: a factor of 30 selects radio 1, which returns 100.
int TollFactorOfRadio(int index)
{
    return index == 1 ? 100 : 0;
}

// From the route dialog, a loaded plan gets its two files and the company none; without a plan it
// is the reverse. The parameters dialog writes the speed-table file in both cases.
TSpeedStoreTargets SpeedStoreTargets(const TSpeedStoreCase& store)
{
    TSpeedStoreTargets targets;
    targets.planSpeedFile = targets.planParameters = store.planLoaded;
    if (store.host == SpeedPageHost::ParametersDialog) {
        targets.companyParameters = !store.planLoaded || store.alsoCompanyFile;
        targets.speedTableFile = true;
    } else {
        // Without a plan file the new speeds would otherwise reach no file the routes read.
        targets.companyParameters = targets.speedTableFile = !store.planLoaded;
    }
    return targets;
}

TSpeedPageFiles ProcessSpeedPageFiles()
{
    const std::string temporary = CreateTempFolder();
    // The names are appended directly, so the folder has to end in a separator.
    return {temporary + "Trevantor.vel", temporary + "Trevantor.ini", {}, {}};
}

bool SameSpeedTable(const TSpeedTable& a, const TSpeedTable& b)
{
    return a.speeds == b.speeds && a.shortestFastest == b.shortestFastest &&
           a.tollFactor == b.tollFactor;
}

const TSpeedTable& CSpeedProfile::Load(bool planLoaded)
{
    // Cleared so that the plan table of an earlier Load is not kept when this one finds none.
    m_profilePath.clear();
    if (planLoaded &&
        trv::CheckProfileFile(m_files.planSpeedFile) == trv::ProfileFileState::Readable)
        m_profilePath = m_files.planSpeedFile;
    m_values = TSpeedTable{};
    ReadSpeedTable(m_values, m_profilePath.empty() ? m_files.speedTableFile : m_profilePath);
    // Only the loaded copy is clamped. Save compares with the raw file, so a stored 120 shown and
    // saved as 100 counts as a change.
    m_values.shortestFastest = ShortestFastestOnSlider(m_values.shortestFastest);
    return m_values;
}

namespace {

// The parameters dialog saves them in full at its own OK; the page writes its keys alone.
bool SaveSpeedPageParameters(CUserParameters& parameters, SpeedPageHost host,
                             const std::string& file)
{
    if (host == SpeedPageHost::ParametersDialog)
        return parameters.SaveRoutingParams(file);
    const std::string path = file.empty() ? ParamsFilePath : file;
    // Hundreds of keys: written in one replacement of the file.
    trv::ProfileWriteBatch batch(path);
    const bool saved = parameters.Save(path);
    // Commit stands first so that the batch is written even when Save reported a failure.
    return batch.Commit() && saved;
}

} // namespace

bool CSpeedProfile::Save(const TSpeedTable& values, const TSpeedStoreCase& store,
                         CUserParameters& parameters)
{
    TSpeedTable stored;
    ReadSpeedTable(stored, m_profilePath.empty() ? m_files.speedTableFile : m_profilePath);
    const TSpeedStoreTargets targets = SpeedStoreTargets(store);
    if (targets.planParameters)
        SaveSpeedPageParameters(parameters, store.host, m_files.planParameters);
    if (targets.planSpeedFile) {
        // From here on the plan's table is the profile, even if Load had read the speed table; the
        // next Save compares with it.
        m_profilePath = m_files.planSpeedFile;
        WriteSpeedTable(values, m_profilePath);
    }
    if (targets.companyParameters)
        SaveSpeedPageParameters(parameters, store.host, m_files.companyParameters);
    if (targets.speedTableFile)
        WriteSpeedTable(values, m_files.speedTableFile);
    m_values = values;
    return !SameSpeedTable(values, stored);
}

// ---- Default speeds by road level -----------------------------------------------------------

TDefaultSpeedsFiles ProgramDefaultSpeedsFiles()
{
    const std::string program = GetExeFolder();
    const std::string alias = trv::GetCompanyAlias();
    // With an alias the records lie in its "Configuration" folder under the program; without one,
    // beside the program.
    const std::string company =
        alias.empty() ? program : trv::JoinPath(trv::JoinPath(program, alias), "Configuration");
    return {trv::ResolvePathCase(program + "Grafo.ini"),
            trv::ResolvePathCase(trv::JoinPath(company, "DefaultSpeeds.txt"))};
}

namespace {

constexpr const char* kDefaultSpeeds = "DEFAULT_SPEEDS";

bool OpenDefaultSpeeds(CFetch& fetch, int mode, const TDefaultSpeedsFiles& files)
{
    if (fetch.Init(kDefaultSpeeds, "", "", mode, files.records, "", "", 1, nullptr, "",
                   files.definitions) != 0)
        return true;
    TRV_TRACE(1, "DefaultSpeeds", "No se ha podido abrir %s de %s", kDefaultSpeeds,
              files.definitions.c_str());
    return false;
}

} // namespace

bool LoadDefaultSpeeds(TDefaultSpeeds& speeds, const TDefaultSpeedsFiles& files)
{
    CFetch fetch;
    if (!OpenDefaultSpeeds(fetch, FETCH_MODE_READ, files))
        return false;
    while (!fetch.IsEOF()) {
        if (!fetch.MoveNext())
            continue;
        fetch.GetFieldInt("VEHICLE_TYPE");
        const int level = fetch.GetFieldInt("ROAD_LEVEL");
        const double speed = fetch.GetFieldDouble("SPEED");
        // Level 1 goes to index 0 and level 5 to index 4; the test keeps the index inside the
        // array.
        if (level >= 1 && level <= kRoadLevels)
            speeds[static_cast<std::size_t>(level - 1)] = speed;
    }
    fetch.Close();
    return true;
}

bool SaveDefaultSpeeds(const TDefaultSpeeds& speeds, const TDefaultSpeedsFiles& files)
{
    CFetch fetch;
    if (!OpenDefaultSpeeds(fetch, FETCH_MODE_WRITE, files))
        return false;
    bool written = true;
    for (int level = 1; level <= kRoadLevels; ++level) {
        fetch.ClearRecord();
        fetch.SetFieldInt("VEHICLE_TYPE", 1);
        fetch.SetFieldInt("ROAD_LEVEL", level);
        // As typed: the engine's real writer pads to twenty decimals.
        fetch.SetField("SPEED", trv::FormatC("%g", speeds[static_cast<std::size_t>(level - 1)]));
        // A failed record does not stop the remaining levels.
        written = fetch.WriteRecord() && written;
    }
    // Close comes first so that it runs after a failed record too; its own failure also makes the
    // result false.
    return fetch.Close() != 0 && written;
}
