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
        const int order = trv::CompareNoCase(left, right);
        return order != 0 ? order < 0 : left < right;
    });
    return files;
}

std::vector<std::string> CompanyAvailableReports()
{
    const std::string alias = trv::GetCompanyAlias();
    const std::string configuration = trv::GetProgramFolder() + alias + "/Configuration/";
    std::vector<std::string> lines;
    for (const std::string& owner : {trv::GetCompanyName(), alias}) {
        const std::string file = trv::FindPathNoCase(configuration + owner + "Reports.ini");
        if (!owner.empty() && !file.empty() &&
            trv::GetProfileSection("AvailableReports", file, lines))
            return lines;
    }
    return {};
}

std::string StandardReportsDatabase()
{
    return trv::ResolvePathCase(trv::GetProgramFolder() + "reports/Reports_forms.mdb");
}
