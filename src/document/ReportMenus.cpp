/*
 * Works out which report definition files a menu offers and where the report files lie under the
 * program folder. CompanyAvailableReports reads its lines from the file that
 * CompanyReportsListFile picks, and such lines are the filter AllowedReportFiles takes. No state
 * is kept between these calls, so a file's place in the list holds only while the folder and the
 * filter stay the same.
 */
#include "document/ReportMenus.h"

#include "KLV/AppGlobals.h"
#include "platform/Path.h"
#include "platform/Profile.h"
#include "platform/ProgramFolder.h"
#include "platform/Text.h"

#include <algorithm>
#include <filesystem>

namespace {

// The file name an "AvailableReports" line gives: the text before any "=label".
std::string ListedName(const std::string& line)
{
    // Without '=' find gives npos and substr keeps the whole line; "Loads.ini = Per day" gives
    // "Loads.ini".
    return std::string(trv::Trim(line.substr(0, line.find('='))));
}

bool IsListed(const std::vector<std::string>& available, const std::string& name)
{
    return std::any_of(available.begin(), available.end(), [&name](const std::string& line) {
        return trv::EqualsNoCase(ListedName(line), name);
    });
}

} // namespace

std::string GetReportsFolder()
{
    return trv::GetProgramFolder() + "Reports/";
}

std::vector<std::string> AllowedReportFiles(const std::string& folder,
                                            const std::vector<std::string>& available)
{
    std::vector<std::string> files;
    // A folder that cannot be opened sets this code instead of throwing, and the loop then runs
    // over nothing.
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator(trv::ResolvePathCase(folder), error)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file(error) &&
            trv::EqualsNoCase(entry.path().extension().string(), ".ini") &&
            (available.empty() || IsListed(available, name)))
            files.push_back(entry.path().string());
    }
    // The listing order is arbitrary here: name order keeps every report on its menu id.
    std::sort(files.begin(), files.end(), [](const std::string& left, const std::string& right) {
        // Paths equal but for letter case, such as "A.ini" and "a.ini", fall back to the exact
        // comparison, so their order is fixed too.
        const int order = trv::CompareNoCase(left, right);
        return order != 0 ? order < 0 : left < right;
    });
    return files;
}

std::string CompanyReportsListFile(const std::string& programFolder, const std::string& alias)
{
    const std::string folder = trv::JoinPath(trv::JoinPath(programFolder, alias), "Configuration");
    const std::string company = trv::GetCompanyName();
    // An empty company name would look for a bare "Reports.ini", so it goes straight to the alias
    // file.
    const std::string named = company.empty()
                                  ? std::string()
                                  : trv::FindPathNoCase(folder + "/" + company + "Reports.ini");
    return !named.empty() ? named : trv::ResolvePathCase(folder + "/" + alias + "Reports.ini");
}

std::vector<std::string> CompanyAvailableReports()
{
    std::vector<std::string> lines;
    // A failed read leaves no lines, which AllowedReportFiles takes as no filter: every report is
    // then offered, not none.
    if (!trv::GetProfileSection(
            "AvailableReports",
            CompanyReportsListFile(trv::GetProgramFolder(), trv::GetCompanyAlias()), lines))
        lines.clear();
    return lines;
}

std::string StandardReportsDatabase()
{
    return trv::ResolvePathCase(trv::GetProgramFolder() + "reports/Reports_forms.mdb");
}
