/*
 * Holds the process-wide paths of the parameter files and decides which file answers for a
 * parameter. The typed ReadParam methods of CUserParameters go through ChooseParamFile, which
 * sends a key to the override file when the planner may not change it and that file holds it, and
 * otherwise to the file the caller gave. IsAllowedParam settles the first half of that test. The
 * paths start empty and have to be set before parameters are read, since an empty override,
 * configuration or parameters path changes where values come from.
 */
#include "params/ParameterFiles.h"

#include "KLV/IniFiles.h"
#include "params/DictionaryBridge.h"
#include "params/Parameters.h"
#include "platform/Path.h"
#include "platform/Profile.h"
#include "platform/ProgramFolder.h"
#include "platform/Text.h"

#include <string_view>

std::string ParamsFilePath;
std::string OverrideParamsFilePath;
std::string ShowParamsFilePath;
std::string PntTableFilePath;
std::string CustomPntTableFilePath;
std::string SpeedTableFilePath;
std::string SchedulerIniFilePath;
std::string SystemProfilesDir;
std::string UserProfilesDir;
std::string CustomerLabelsFilePath;
std::string ColumnsFilePath;
std::string UserMenusFilePath;
std::string KeptFiltersFilePath;

void ResetParameterFilePaths()
{
    // A path added to this file has to join this list too, or it keeps its value from one test to
    // the next.
    for (std::string* path :
         {&ParamsFilePath, &OverrideParamsFilePath, &ShowParamsFilePath, &PntTableFilePath,
          &CustomPntTableFilePath, &SpeedTableFilePath, &SchedulerIniFilePath, &SystemProfilesDir,
          &UserProfilesDir, &CustomerLabelsFilePath, &ColumnsFilePath, &UserMenusFilePath,
          &KeptFiltersFilePath})
        path->clear();
}

std::string ConfigurationFile()
{
    if (!SchedulerIniFilePath.empty())
        return SchedulerIniFilePath;
    return trv::JoinPath(trv::GetProgramFolder(), "Config.ini");
}

std::string FileNamesEntryInFolder(const std::string& folder, const std::string& key,
                                   const std::string& defaultName)
{
    const std::string name = trv::GetProfileString("FileNames", key, defaultName,
                                                   trv::JoinPath(folder, "FileNames.ini"));
    // An entry that is present but blank also falls back to `defaultName`; joined as it is, it
    // would name no file in the folder.
    return trv::ResolvePathCase(trv::JoinPath(folder, name.empty() ? defaultName : name));
}

std::string ColumnsFileInFolder(const std::string& folder)
{
    return FileNamesEntryInFolder(folder, "ColumnsFile", "Columns.ini");
}

int GetLanguageID()
{
    if (!ParamsFilePath.empty()) {
        int id = trv::GetProfileInt("Parameters", "LanguageID", -1, ParamsFilePath);
        if (id != -1)
            return id;
    }
    int id = trv::GetProfileInt("Configuration", "LanguageID", -1, ConfigurationFile());
    if (id != -1)
        return id;
    return trv::ParseInt(trv::params::SelectedDictionaryLanguage());
}

// ---- The three-file rule -----------------------------------------------------------------

namespace {

// Cost keys the planner may always change, compared exactly (letter case included).
constexpr std::string_view kAlwaysAllowedKeys[] = {
    "KmFactor", "CostFactor",    "PntLate", "WorkingFactor",        "PntWork",
    "PntDrive", "EqualizeHours", "PntASAP", "ExtraPenaltiesFactor", "ClosePointsFactor"};

// The file a key is read from: the maker's override file when the key is not the planner's to
// change and that file holds it (an empty value included), else the given file.
const std::string& ChooseParamFile(const std::string& section, const std::string& key,
                                   const std::string& file)
{
    // An allowed key never reaches the override file, so a maker's value for KmFactor there has no
    // effect on reading.
    if (CUserParameters::IsAllowedParam(key) || OverrideParamsFilePath.empty())
        return file;
    // Only the presence of the key counts here. The caller reads the value again from the chosen
    // file, with its own type and default.
    std::string ignored;
    if (trv::FindProfileString(section, key, OverrideParamsFilePath, ignored))
        return OverrideParamsFilePath;
    return file;
}

} // namespace

bool CUserParameters::IsAllowedParam(const std::string& key)
{
    for (std::string_view allowed : kAlwaysAllowedKeys)
        if (key == allowed)
            return true;
    // A key missing from [Allowed Params] counts as 0, so a new key stays the maker's until
    // ShowParamsFilePath lists it with a nonzero number.
    return trv::GetProfileInt("Allowed Params", key, 0, ShowParamsFilePath) != 0;
}

std::string CUserParameters::ReadParamString(const std::string& section, const std::string& key,
                                             const std::string& file,
                                             const std::string& defaultValue)
{
    return ReadIniString(section, key, ChooseParamFile(section, key, file), defaultValue);
}

float CUserParameters::ReadParamFloat(const std::string& section, const std::string& key,
                                      const std::string& file, float defaultValue)
{
    return ReadIniFloat(section, key, ChooseParamFile(section, key, file), defaultValue);
}

int CUserParameters::ReadParamInt(const std::string& section, const std::string& key,
                                  const std::string& file, int defaultValue)
{
    return trv::GetProfileInt(section, key, defaultValue, ChooseParamFile(section, key, file));
}

int CUserParameters::GetDecimalPrecision(const std::string& file)
{
    // Going through ReadParamInt lets the maker's override file fix the precision; 2 applies when
    // the chosen file lacks the key.
    return ReadParamInt("Formats", "DecimalPrecision", file.empty() ? ParamsFilePath : file, 2);
}
