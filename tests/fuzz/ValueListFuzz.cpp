// A requirement's value list as typed, one value a line: whatever the text, every value is
// trimmed and has no line break, and there are never more values than lines.

#include "FuzzSupport.h"
#include "model/RequirementChanges.h"

#include <algorithm>
#include <string>

TRV_FUZZ_TARGET(value_list)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> values = SplitValueList(text);
    const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    TRV_FUZZ_CHECK(values.size() <= lines);
    TRV_FUZZ_CHECK(text.empty() == values.empty());
    for (const std::string& value : values) {
        TRV_FUZZ_CHECK(value.find_first_of("\r\n") == std::string::npos);
        TRV_FUZZ_CHECK(value.empty() || (value.front() != ' ' && value.back() != ' '));
    }
    return 0;
}
