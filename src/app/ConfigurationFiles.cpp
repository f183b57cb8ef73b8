/*
 * Works out where the configuration files of a company lie and reads a few settings from them. The
 * company comes from the command line or the company file, its alias gives the configuration
 * folder, and LoadFileNames turns both into the global path variables and the shared ShellPaths.
 * It first takes each path from "FileNames.ini" or a default, then tries substitutes for certain
 * files that do not exist. Units and the help file are looked up separately, through
 * ConfigurationFile().
 */
#include "app/ConfigurationFiles.h"

#include "KLV/Fetch.h"
#include "KLV/FileTypes.h"
#include "KLV/Folders.h"
#include "KLV/Translate.h"
#include "controls/GeneralDlg.h"
#include "model/Condicionantes.h"
#include "params/ParameterFiles.h"
#include "platform/Path.h"
#include "platform/Profile.h"
#include "platform/ProgramFolder.h"
#include "platform/Text.h"

#include <algorithm>

namespace {

constexpr const char* kFileNames = "FileNames";
// Where the registry stand-in keeps the paths a machine sets for all its companies.
constexpr const char* kMakerKey = "Corvane Labs\\Trevantor";
constexpr std::size_t kRegistryPathMost = 256;

ShellPaths g_shellPaths;

// Relative paths are tested under the program folder, which must end in a separator because the
// two are simply concatenated.
bool Exists(const std::string& path, const std::string& programFolder)
{
    if (path.empty())
        return false;
    return !trv::FindPathNoCase(trv::IsAbsolutePath(path) ? path : programFolder + path).empty();
}

// A path found whatever its letter case; a relative one from the program folder, and given back
// relative.
std::string FoundCase(const std::string& path, const std::string& programFolder)
{
    if (trv::IsAbsolutePath(path))
        return trv::ResolvePathCase(path);
    // The search needs the full path, but the caller gets the part after the program folder, in
    // the letter case found on disk. A file that is not found comes back merely normalized, still
    // relative.
    const std::string found = trv::FindPathNoCase(programFolder + path);
    if (found.starts_with(programFolder))
        return found.substr(programFolder.size());
    return trv::NormalizePath(path);
}

std::string AsFolder(std::string path)
{
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

// The registry stand-in's path value, at most 256 characters; empty when missing.
std::string RegistryPath(const char* valueName)
{
    std::string value;
    if (!ReadRegistryValue(trv::RegistryRoot::CurrentUser, kMakerKey, valueName, value))
        return {};
    // A value of 256 characters or more is cut to 255: one of 300 loses its last 45.
    if (value.size() >= kRegistryPathMost)
        value.resize(kRegistryPathMost - 1);
    return trv::NormalizePath(value);
}

// One [FileNames] key read with an empty default; nothing without the file.
class CFileNames
{
  public:
    // When the search finds no file, m_file is empty, which is what Present tests.
    CFileNames(const std::string& programFolder)
        : m_program(programFolder),
          m_file(trv::FindPathNoCase(trv::JoinPath(programFolder, "FileNames.ini")))
    {
    }

    bool Present() const { return !m_file.empty(); }
    const std::string& File() const { return m_file; }

    std::string Value(const char* key) const
    {
        return trv::NormalizePath(trv::GetProfileString(kFileNames, key, "", m_file));
    }

    // `base` + the key's value, or `fallback` when the value is empty.
    std::string Under(const char* key, const std::string& base, const std::string& fallback) const
    {
        // `base` must end in a separator: "Data/Pen.txt" under "/opt/app/" gives
        // "/opt/app/Data/Pen.txt". The fallback is used as it stands, without `base`, so callers
        // pass it complete.
        const std::string value = Value(key);
        if (value.empty())
            return trv::ResolvePathCase(fallback);
        return trv::ResolvePathCase(trv::IsAbsolutePath(value) ? value : base + value);
    }

    // The key's value as written (relative values stay relative), or `fallback`.
    std::string Unchanged(const char* key, const std::string& fallback) const
    {
        const std::string value = Value(key);
        // A relative value stays relative to the program folder, so later checks of these paths
        // must supply that folder, as Exists does.
        return value.empty() ? trv::ResolvePathCase(fallback) : FoundCase(value, m_program);
    }

  private:
    std::string m_program;
    std::string m_file;
};

} // namespace

ShellPaths& GetShellPaths()
{
    return g_shellPaths;
}

void ResetShellPaths()
{
    g_shellPaths = ShellPaths();
}

std::string CompanyFromCommandLine(const std::vector<std::string>& words)
{
    // Words past the end read as empty, so the branches below need no length checks.
    auto word = [&](std::size_t index) {
        return index < words.size() ? words[index] : std::string();
    };
    std::string company;
    if (word(0) == "/BATCH" && !word(1).empty()) {
        company = trv::Mid(word(1), 1);
    } else if (word(0) == "/EMPRESA" && !word(1).empty()) {
        // Up to five words form the name, each losing its leading character. "/EMPRESA /One /Two"
        // gives "One Two" and three trailing blanks from the absent words, which the final trim
        // removes.
        for (std::size_t index = 1; index <= 5; ++index)
            company += (index > 1 ? " " : "") + trv::Mid(word(index), 1);
    } else {
        return {};
    }
    // A plus sign stands for a blank, so "/One+Two" yields "One Two" from a single word. Replacing
    // before trimming also drops pluses at either end.
    std::replace(company.begin(), company.end(), '+', ' ');
    return std::string(trv::Trim(company));
}

std::string CompanyFilePath(const std::string& programFolder)
{
    return trv::FindPathNoCase(trv::JoinPath(programFolder, "Empresa.ini"));
}

std::string DefaultCompanyOf(const std::string& programFolder)
{
    return trv::GetProfileString("Empresa", "Empresa", "", CompanyFilePath(programFolder));
}

std::string CompanyAliasOf(const std::string& company, const std::string& programFolder)
{
    if (company.empty())
        return {};
    // The company name is both the key and the default, so a company without an entry is its own
    // alias.
    return trv::GetProfileString("AliasEmpresa", company, company, CompanyFilePath(programFolder));
}

std::string CompanyConfigurationFolder(const std::string& programFolder, const std::string& alias)
{
    // The closing separator lets callers append file names directly.
    return trv::JoinPath(trv::JoinPath(programFolder, alias), "Configuration") + "/";
}

void LoadFileNames(const std::string& programFolder, const std::string& company,
                   const std::string& alias)
{
    const std::string exe = AsFolder(programFolder);
    const std::string conf = CompanyConfigurationFolder(programFolder, alias);
    const CFileNames names(exe);
    const std::string fileNames = trv::JoinPath(exe, "FileNames.ini");
    // Both settings get a usable path even when the search finds nothing: the expected place in
    // the program folder.
    CFetch::SetDataIniFile(names.Present() ? names.File() : fileNames);
    SetRequirementsFile(names.Present() ? names.File() : fileNames);

    ShellPaths& shell = GetShellPaths();
    const std::string params = conf + alias + "Params.ini";
    // Both branches share the same default locations; the file only lets single keys redirect
    // them. Paths read with Under are joined to their base, while those read with Unchanged may
    // stay relative.
    if (names.Present()) {
        PntTableFilePath = names.Under("PntTableFile", exe, exe + "TablaPen.txt");
        CustomPntTableFilePath =
            names.Under("CustomPntTableFile", exe, conf + "CustomTablaPen.txt");
        SchedulerIniFilePath = names.Under("SchedulerIniFile", exe, exe + "Config.ini");
        ParamsFilePath = names.Under("SchedulerParamsIniFile", exe, params);
        ShowParamsFilePath = names.Under("ShowParamsIniFile", exe, conf + "ShowParams.ini");
        shell.profilesFolder = AsFolder(names.Under("ProfilesDir", exe, exe + "Profiles/"));
        // The system and user folders are relative to the profiles folder, not to the program, so
        // that folder has to be settled first.
        SystemProfilesDir = AsFolder(names.Under("SystemProfilesDir", shell.profilesFolder,
                                                 shell.profilesFolder + "System/"));
        UserProfilesDir = AsFolder(
            names.Under("UserProfilesDir", shell.profilesFolder, shell.profilesFolder + "User/"));
        shell.profilesDefinition = names.Unchanged("ProfilesDefinition", "Profile.def");
        ColumnsFilePath = names.Unchanged("ColumnsFile", conf + "Columns.ini");
        shell.filters = names.Unchanged("FiltersFile", conf + "Filters.ini");
        SpeedTableFilePath = names.Unchanged("SpeedTableFile", conf + "SpeedTable.ini");
        UserMenusFilePath = names.Under("UserMenusFile", exe, conf + "UserMenus.ini");
        CustomerLabelsFilePath = names.Unchanged("CustomerLabelsFile", conf + "Labels.ini");
    } else {
        PntTableFilePath = trv::ResolvePathCase(exe + "TablaPen.txt");
        CustomPntTableFilePath = trv::ResolvePathCase(conf + "CustomTablaPen.txt");
        SchedulerIniFilePath = trv::ResolvePathCase(exe + "Config.ini");
        ParamsFilePath = trv::ResolvePathCase(params);
        ShowParamsFilePath = trv::ResolvePathCase(conf + "ShowParams.ini");
        shell.profilesFolder = trv::ResolvePathCase(exe + "Profiles/");
        SystemProfilesDir = AsFolder(trv::ResolvePathCase(exe + "Profiles/System/"));
        UserProfilesDir = AsFolder(trv::ResolvePathCase(exe + "Profiles/User/"));
        shell.profilesDefinition = "Profile.def";
        ColumnsFilePath = trv::ResolvePathCase(conf + "Columns.ini");
        shell.filters = trv::ResolvePathCase(conf + "Filters.ini");
        SpeedTableFilePath = trv::ResolvePathCase(conf + "SpeedTable.ini");
        UserMenusFilePath = trv::ResolvePathCase(conf + "UserMenus.ini");
        CustomerLabelsFilePath = trv::ResolvePathCase(conf + "Labels.ini");
    }
    shell.hourSpeeds = trv::ResolvePathCase(conf + "HourSpeeds.txt");
    // No key names the maker's overrides: the company's copy, else the program's.
    OverrideParamsFilePath = trv::ResolvePathCase(conf + "Params-Corvane.ini");
    if (!Exists(OverrideParamsFilePath, exe))
        OverrideParamsFilePath = trv::ResolvePathCase(exe + "Params-Corvane.ini");
    // An empty path, rather than the name of a missing file, tells that neither copy exists.
    if (!Exists(OverrideParamsFilePath, exe))
        OverrideParamsFilePath.clear();

    // Files that do not exist: the company's copies beside the program, the machine's paths of
    // the registry, and last the alias's files.
    auto besideProgram = [&](std::string& path, const char* name) {
        // The company name is a prefix of the file name: for company "One", "Columns.ini" becomes
        // "OneColumns.ini" in the program folder. The path changes only if that copy exists, so
        // otherwise the original default remains.
        if (!Exists(path, exe) && Exists(exe + company + name, exe))
            path = trv::ResolvePathCase(exe + company + name);
    };
    auto fromRegistry = [&](std::string& path, const char* valueName) {
        if (Exists(path, exe))
            return;
        const std::string configured = RegistryPath(valueName);
        // A missing registry value arrives empty, which Exists rejects, so the path is left as it
        // was.
        if (Exists(configured, exe))
            path = configured;
    };
    auto aliasFile = [&](std::string& path, const char* name) {
        // Unlike the two helpers above, this one does not check its replacement, so the path may
        // still name a missing file afterwards. Callers must be ready for that.
        if (!Exists(path, exe))
            path = trv::ResolvePathCase(conf + alias + name);
    };
    besideProgram(CustomPntTableFilePath, "CustomTablaPen.txt");
    fromRegistry(ParamsFilePath, "PathParams");
    besideProgram(ShowParamsFilePath, "ShowParams.ini");
    // The order sets the priority: the company's copy beside the program is tried first, and the
    // alias's file is taken only if that also fails.
    aliasFile(ShowParamsFilePath, "ShowParams.ini");
    besideProgram(ColumnsFilePath, "Columns.ini");
    besideProgram(shell.filters, "Filters.ini");
    // Taken after the substitution above, so it names the filters file finally chosen.
    KeptFiltersFilePath = shell.filters;
    besideProgram(UserMenusFilePath, "UserMenus.ini");
    aliasFile(UserMenusFilePath, "UserMenus.ini");
    fromRegistry(SpeedTableFilePath, "PathSpeeds");
}

void LoadUnits()
{
    const std::string file = ConfigurationFile();
    auto unit = [&](const char* key) {
        return trv::GetProfileString("Configuration", key, "", file);
    };
    const std::string time = unit("TimeUnit");
    // One "TimeUnit" key fills the last two arguments; a unit without a key is passed as an empty
    // string.
    SetUnitNames(unit("SpeedUnit"), unit("WeightUnit"), unit("PressureUnit"),
                 unit("ShortDistanceUnit"), unit("LongDistanceUnit"), unit("CurrencyUnit"),
                 unit("TemperatureUnit"), unit("VolumeUnit"), time, time);
}

void SetHelpFilePath()
{
    const std::string exe = trv::GetProgramFolder();
    const std::string name = GetExeBaseName() + ".chm";
    // In order of preference: the configured path, then the program folder, then its HELP folder.
    // With a base name of "trevantor" the last two are "trevantor.chm" and "HELP/trevantor.chm".
    const std::string candidates[] = {
        trv::NormalizePath(trv::GetProfileString("HELP", "CHM_PATH", "", ConfigurationFile())),
        exe + name,
        exe + "HELP/" + name,
    };
    for (const std::string& candidate : candidates) {
        if (candidate.empty())
            continue;
        const std::string found = trv::FindPathNoCase(candidate);
        if (!found.empty()) {
            // This calls the overload that takes a path, not this function again. The first file
            // found ends the search; if none is found, the help path is left untouched.
            SetHelpFilePath(found);
            return;
        }
    }
}
