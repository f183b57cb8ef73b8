// JSON sources: the document flattened into records by path and read field by field.

#include "FetchFuzz.h"
#include "FuzzTarget.h"

namespace {

// JSON_DOS declares neither B nor ID, yet the target asks for all four fields under both
// definitions, so undeclared names are read too.
constexpr std::string_view kJsonDefinitions = "[JSON_FORMAT]\nTYPE=JSON\n"
                                              "[JSON]\nA=a\nB=b\nID=id\nQ=items.q\n"
                                              "[JSON_DOS_FORMAT]\nTYPE=JSON\nASCIIFORMAT=DOS\n"
                                              "[JSON_DOS]\nA=a\nQ=items.q\n";

} // namespace

TRV_FUZZ_TARGET(json_source)
{
    std::string_view input = trv::fuzz::AsText(data, size);
    const std::string& definitions = trv::fuzz::Definitions(kJsonDefinitions);
    // Must come before the source is written, since it strips the selector byte from the input.
    // Selectors 0, 4 and 8 pick JSON_DOS, 5 picks JSON.
    const char* name = trv::fuzz::TakeSelector(input) % 4 == 0 ? "JSON_DOS" : "JSON";
    const std::string source = trv::fuzz::WriteFile("source.json", input);
    CFetch fetch;
    if (trv::fuzz::OpenDefinition(fetch, name, source, definitions))
        trv::fuzz::ReadEveryRecord(fetch, {"A", "B", "ID", "Q"});
    return 0;
}
