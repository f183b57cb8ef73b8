// A plan's zip as an open reads it: only known component names extracted into a fresh folder,
// whatever folder or letter case the entries carry, then the plan's own binary components read
// back (".gen", ".euc", ".dyc", the [Info] of ".ini"). Nothing may be written outside the folder.

#include "FuzzSupport.h"
#include "containers/BoolTable.h"
#include "document/PlanContainer.h"
#include "document/PlanFiles.h"
#include "optimiser/SolutionSequence.h"
#include "platform/Profile.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kMostEntryBytes = 8 << 20;

} // namespace

TRV_FUZZ_TARGET(plan_archive)
{
    const std::string path = trv::fuzz::WriteFile("plan.opt", trv::fuzz::AsText(data, size));
    const fs::path target = trv::fuzz::Folder() / "open" / "plan";
    std::error_code ignored;
    fs::remove_all(trv::fuzz::Folder() / "open", ignored);
    fs::create_directories(target);
    const std::set<std::string> before = trv::fuzz::Listing(trv::fuzz::Folder());

    std::string reason;
    const bool extracted = ExtractPlanArchive(path, target.string() + "/", reason, kMostEntryBytes);
    trv::fuzz::Outcome(extracted ? "extracted" : "refused: " + reason);
    for (const auto& entry : fs::directory_iterator(target, ignored)) {
        const std::string name = entry.path().filename().string();
        TRV_FUZZ_CHECK(PlanComponentName(name) == name);
        TRV_FUZZ_CHECK(entry.is_regular_file() && !entry.is_symlink());
        const std::string file = entry.path().string();
        std::vector<unsigned short> items;
        if (name == "Trevantor.gen" && ReadSolutionSequenceFile(file, items))
            TRV_FUZZ_CHECK(items.size() <= 65536);
        TRoadDistanceSums sums;
        if (name == "Trevantor.euc")
            ReadRoadDistanceSums(file, sums);
        if (name == "Trevantor.ini") {
            trv::ClearProfileCache();
            const TPlanRun run = ReadPlanRunInfo(file);
            TRV_FUZZ_CHECK(std::isfinite(run.incumbentCost) && std::isfinite(run.firstGeneCost));
        }
        CBoolTable table;
        if (name.size() > 4 && name.substr(name.size() - 4) == ".dyc" && table.Load(file) &&
            table.GetRows() > 0 && table.GetColumns() > 0)
            (void)table.GetBit(table.GetColumns() - 1, table.GetRows() - 1);
    }
    trv::OleDate date;
    if (ParseSchedulingDateText(trv::fuzz::AsText(data, std::min<std::size_t>(size, 8)), date))
        TRV_FUZZ_CHECK(PlanDateText(date) == trv::fuzz::AsText(data, 8));
    // Only the fresh folder gained files.
    for (const std::string& listed : trv::fuzz::Listing(trv::fuzz::Folder()))
        TRV_FUZZ_CHECK(before.count(listed) || listed.rfind(target.string(), 0) == 0);
    return 0;
}
