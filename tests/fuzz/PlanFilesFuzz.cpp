// A plan saved as several files, as an open reads it: the fuzzed bytes cut into members (a byte
// picks the member, two more give its length), written beside an empty plan file and opened by
// a headless plan. An open either succeeds with every class matrix in place or fails naming a
// member, and a failed open leaves an empty plan, never half of one.

#include "FuzzSupport.h"
#include "document/TrevantorDoc.h"
#include "model/ModelContext.h"
#include "params/ParameterFiles.h"
#include "routing/RoutingContext.h"

#include <array>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr std::array<const char*, 16> kMembers = {
    ".ini", ".ord", ".veh",   ".rej", ".nod", ".ttm",     "_0.dst", "_1.dst",
    ".gen", ".euc", "_0.dyc", ".coc", ".wrh", ".prd-wrh", ".far",   ".adri"};

// The program's definitions, dictionaries and penalty table in the target's folder, once.
CTrevantorDoc& Plan()
{
    static CTrevantorDoc* document = [] {
        const fs::path program = trv::fuzz::Folder();
        const auto options = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
        for (const char* file : {"Data.ini", "Languages", "TablaPen.txt", "Config.ini"})
            fs::copy(fs::path(TRV_FUZZ_PROGRAM_FILES) / file, program / file, options);
        PntTableFilePath = (program / "TablaPen.txt").string();
        auto* made = new CTrevantorDoc();
        made->OnNewDocument();
        return made;
    }();
    return *document;
}

} // namespace

TRV_FUZZ_TARGET(plan_files)
{
    CTrevantorDoc& document = Plan();
    const fs::path folder = trv::fuzz::Folder() / "plan";
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fs::create_directories(folder);
    std::string_view input = trv::fuzz::AsText(data, size);
    while (input.size() >= 3) {
        const char* member = kMembers[static_cast<unsigned char>(input[0]) % kMembers.size()];
        const std::size_t length = static_cast<unsigned char>(input[1]) |
                                   static_cast<std::size_t>(static_cast<unsigned char>(input[2]))
                                       << 8;
        input.remove_prefix(3);
        const std::string_view bytes = input.substr(0, length);
        input.remove_prefix(bytes.size());
        trv::fuzz::WriteFile("plan/p" + std::string(member), bytes);
    }
    const std::string plan = trv::fuzz::WriteFile("plan/p.trv", "");

    if (document.OnOpenDocument(plan)) {
        trv::fuzz::Outcome("opened");
        for (const auto& matrix : RoutingContext().matrices)
            TRV_FUZZ_CHECK(matrix != nullptr);
        return 0;
    }
    trv::fuzz::Outcome("refused: " + document.OpenProblem());
    TRV_FUZZ_CHECK(!document.OpenProblem().empty());
    TRV_FUZZ_CHECK(ModelContext().orders.GetSize() == 0);
    return 0;
}
