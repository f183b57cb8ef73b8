/*
 * Finds the company to plan for and the places of its configuration files, without needing a
 * window. The steps build on one another: the company name gives the alias, the alias gives the
 * configuration folder, and LoadFileNames writes the resulting paths into program-wide variables.
 * Changing the company therefore means running LoadFileNames again, which sets each of those paths
 * anew.
 */
#include "app/StartUp.h"

#include "KLV/Fetch.h"
#include "params/ParameterFiles.h"
#include "platform/Path.h"
#include "platform/Profile.h"
#include "platform/Text.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

constexpr const char* kFileNames = "FileNames";

std::string CompanyFile(const std::string& programFolder)
{
    return trv::ResolvePathCase(trv::JoinPath(programFolder, "Empresa.ini"));
}

bool IsFile(const std::string& path)
{
    // With the error code overload a path that cannot be examined gives false instead of an
    // exception.
    std::error_code ignored;
    return std::filesystem::is_regular_file(path, ignored);
}

// One [FileNames] key: `base` + its value, or `fallback` when the key is empty or the file is
// missing. Values may use "\" and are found whatever their letter case.
class CFileNames
{
  public:
    explicit CFileNames(const std::string& programFolder)
        : m_file(trv::ResolvePathCase(trv::JoinPath(programFolder, "FileNames.ini"))),
          m_present(IsFile(m_file))
    {
    }

    // `base` is put before a relative value by plain concatenation, so it must end in "/". With
    // base "/opt/plan/", the value "Data\Cols.ini" gives "/opt/plan/Data/Cols.ini", while an
    // absolute value is taken as it is.
    std::string Path(const char* key, const std::string& base, const std::string& fallback) const
    {
        const std::string value =
            m_present ? trv::NormalizePath(trv::GetProfileString(kFileNames, key, "", m_file))
                      : std::string();
        if (value.empty())
            return trv::ResolvePathCase(fallback);
        return trv::ResolvePathCase(trv::IsAbsolutePath(value) ? value : base + value);
    }

    const std::string& File() const { return m_file; }

  private:
    std::string m_file;
    bool m_present;
};

std::string AsFolder(std::string path)
{
    // An empty path stays empty; adding the slash would turn it into the root folder.
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

} // namespace

std::string CompanyFromWords(const std::vector<std::string>& words,
                             const std::string& programFolder)
{
    // The word "/North+Plant" gives "North Plant". A second word of one character gives an empty
    // company, and "Empresa.ini" is not consulted then.
    if (words.size() >= 2 && words[0] == "/BATCH" && !words[1].empty()) {
        std::string company = trv::Mid(words[1], 1);
        std::replace(company.begin(), company.end(), '+', ' ');
        return company;
    }
    return trv::GetProfileString("Empresa", "Empresa", "", CompanyFile(programFolder));
}

std::string CompanyAliasOf(const std::string& company, const std::string& programFolder)
{
    if (company.empty())
        return {};
    return trv::GetProfileString("AliasEmpresa", company, company, CompanyFile(programFolder));
}

std::string CompanyConfigurationFolder(const std::string& programFolder, const std::string& alias)
{
    // The closing slash is part of the result, as LoadFileNames appends file names to it directly.
    return trv::JoinPath(trv::JoinPath(programFolder, alias), "Configuration") + "/";
}

void LoadFileNames(const std::string& programFolder, const std::string& alias)
{
    const std::string program = AsFolder(programFolder);
    const std::string company = CompanyConfigurationFolder(programFolder, alias);
    const CFileNames names(programFolder);
    CFetch::SetDataIniFile(names.File());

    // Values from "FileNames.ini" are relative to the program folder throughout this group, even
    // for files whose default place is the company's folder.
    PntTableFilePath = names.Path("PntTableFile", program, program + "TablaPen.txt");
    CustomPntTableFilePath =
        names.Path("CustomPntTableFile", program, company + "CustomTablaPen.txt");
    SchedulerIniFilePath = names.Path("SchedulerIniFile", program, program + "Config.ini");
    // The company's parameters carry its alias, as the plan loads them.
    ParamsFilePath = names.Path("SchedulerParamsIniFile", program, company + alias + "Params.ini");
    ShowParamsFilePath = names.Path("ShowParamsIniFile", program, company + "ShowParams.ini");
    // Resolved first, because it is the base of the two folders below. With ProfilesDir "Shared"
    // and no key for the user's profiles, these end up in "Shared/User/" under the program folder.
    const std::string profiles =
        AsFolder(names.Path("ProfilesDir", program, program + "Profiles/"));
    SystemProfilesDir = AsFolder(names.Path("SystemProfilesDir", profiles, profiles + "System/"));
    UserProfilesDir = AsFolder(names.Path("UserProfilesDir", profiles, profiles + "User/"));
    ColumnsFilePath = names.Path("ColumnsFile", program, company + "Columns.ini");
    SpeedTableFilePath = names.Path("SpeedTableFile", program, company + "SpeedTable.ini");
    CustomerLabelsFilePath = names.Path("CustomerLabelsFile", program, company + "Labels.ini");
    // No key names the maker's overrides: the company's copy, else the program's.
    OverrideParamsFilePath = trv::ResolvePathCase(company + "Params-Corvane.ini");
    if (!IsFile(OverrideParamsFilePath))
        OverrideParamsFilePath = trv::ResolvePathCase(program + "Params-Corvane.ini");
    // When neither copy is there the path is left empty, so a path that is set named an existing
    // file at this point.
    if (!IsFile(OverrideParamsFilePath))
        OverrideParamsFilePath.clear();
}
