// An update package as the start-up unpacks it before moving it into place: every entry lands
// inside the staging folder, or the package is refused. Nothing may be written outside it.

#include "FuzzSupport.h"
#include "KLV/AutoUpdater.h"

#include <filesystem>
#include <set>
#include <string>

TRV_FUZZ_TARGET(update_package)
{
    namespace fs = std::filesystem;
    const std::string path = trv::fuzz::WriteFile("package.zip", trv::fuzz::AsText(data, size));
    const fs::path staging = trv::fuzz::Folder() / "install" / "staging";
    std::error_code ignored;
    fs::remove_all(trv::fuzz::Folder() / "install", ignored);
    const std::set<std::string> before = trv::fuzz::Listing(trv::fuzz::Folder());

    std::string reason;
    const bool extracted = ExtractPackage(path, staging.string(), reason);
    trv::fuzz::Outcome(extracted ? "extracted" : "refused: " + reason);
    for (const std::string& listed : trv::fuzz::Listing(trv::fuzz::Folder()))
        TRV_FUZZ_CHECK(before.count(listed) || listed.rfind(staging.string(), 0) == 0 ||
                       listed == (trv::fuzz::Folder() / "install").string());
    return 0;
}
