/*
 * Merges numbered label lines into a list in the order they are read, each insertion shifting the
 * labels already at or after its position.
 */
#include "reports/LabelFile.h"

#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "platform/Text.h"

#include <set>

void AddLabelLines(std::vector<std::string>& labels, std::string_view text)
{
    std::set<std::string> seen;
    std::size_t repeats = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        const int number = trv::ParseInt(line.substr(0, equals));
        if (number < 1 || number > kMaxLabelNumber) {
            TRV_TRACE(1, "LoadLabelFile", "Etiqueta sin posición: %s", std::string(line).c_str());
            continue;
        }
        std::string label = Translate(trv::Trim(line.substr(equals + 1)));
        trv::ReplaceAllInPlace(label, "%s", "%%s");
        // The count is shared by all texts: for A, A, B, B the second A gets one blank, the second
        // B two.
        if (!seen.insert(label).second)
            label.append(++repeats, ' ');
        const auto position = static_cast<std::size_t>(number - 1);
        // Empty labels fill the gap up to the position: number 5 on an empty list first makes
        // four.
        if (position > labels.size())
            labels.resize(position);
        labels.insert(labels.begin() + static_cast<std::ptrdiff_t>(position), std::move(label));
    }
}
