// A report's label file, written by whoever installs the report: whatever its lines, the list
// grows by at most one label a line beyond the highest label number allowed, and no label keeps
// a line break.

#include "FuzzSupport.h"
#include "reports/LabelFile.h"

#include <string>
#include <string_view>
#include <vector>

TRV_FUZZ_TARGET(label_file)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> labels;
    AddLabelLines(labels, text);
    std::size_t lines = 1;
    for (char character : text)
        lines += character == '\n' ? 1 : 0;
    TRV_FUZZ_CHECK(labels.size() <= static_cast<std::size_t>(kMaxLabelNumber) + lines);
    for (const std::string& label : labels)
        TRV_FUZZ_CHECK(label.find('\n') == std::string::npos);
    trv::fuzz::Outcome(labels.empty() ? "none" : "labels");
    return 0;
}
