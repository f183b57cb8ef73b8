/*
 * Reads a tab-separated request into a TQueueRequest and writes the proposal answer into its
 * replyText. Parse comes first; once rows have been filled in, Format sorts them, writes those at
 * the front and empties the list. A proposal begins with 1, the notice for an incomplete request
 * with 0.
 */
#include "app/QueueMessages.h"

#include "platform/Text.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

constexpr const char* kIncomplete = "0\tMENSAJE INCOMPLETO";
constexpr std::size_t kMaxReplyRows = 6;

std::vector<std::string> SplitFields(const std::string& text)
{
    // Tabs next to each other give no empty field, so a field's position counts only the texts
    // that hold something: a, tab, tab, b gives a at 0 and b at 1.
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t tab = std::min(text.find('\t', start), text.size());
        if (tab > start)
            fields.push_back(text.substr(start, tab - start));
        start = tab + 1;
    }
    return fields;
}

// The C library's reading: a text without digits is 0. Out of range, the nearest int rather
// than whatever the conversion would make of it.
int ToInt(const std::string& text)
{
    const long value = std::strtol(text.c_str(), nullptr, 10);
    return static_cast<int>(
        std::clamp<long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

bool TQueueRequest::Parse(const std::string& text)
{
    const std::vector<std::string> fields = SplitFields(text);
    if (fields.empty())
        return false;
    replyAddress = fields[0];
    if (fields.size() > 1)
        searchText = fields[1];
    if (fields.size() > 2)
        propose = ToInt(fields[2]);
    if (fields.size() > 3)
        bringIn = ToInt(fields[3]);
    if (fields.size() > 4)
        searchMode = ToInt(fields[4]);
    // The sixth field is optional: a request of five is complete and asks for no outputs.
    outputs = fields.size() > 5 ? ToInt(fields[5]) : 0;
    // The fields that did arrive are stored by now, so the notice has a reply address to go to.
    if (fields.size() < 5) {
        replyText = kIncomplete;
        return true;
    }
    return false;
}

void TQueueReply::SortRows(std::vector<TPackData>& rows)
{
    // Stable, as the answer's order of equal rows is what the optimiser gave.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const TPackData& a, const TPackData& b) { return a.sortKey < b.sortKey; });
}

void TQueueReply::Format(TQueueRequest& request)
{
    SortRows(request.rows);
    // Counted after the sort, so the six rows kept are those with the lowest sort keys.
    const std::size_t count = std::min(request.rows.size(), kMaxReplyRows);
    std::string& text = request.replyText;
    text.clear();
    text += trv::FormatC("1\t%d\t", static_cast<int>(count));
    for (std::size_t i = 0; i < count; ++i) {
        const TPackData& row = request.rows[i];
        text +=
            trv::FormatC("%s\t%s\t%d\t%s\t%s\t%d\t%d\t%.02f\t%.02f\t%d\t%d", row.orderCode.c_str(),
                         row.pairCode.c_str(), row.pairRow, row.serviceTime.c_str(),
                         row.windows.c_str(), row.trip, row.stop, row.totalKm, row.totalCost,
                         row.solution, static_cast<int>(row.trips.size()));
        for (const TQueueGroup& trip : row.trips) {
            text += trv::FormatC("\t%s\t%d\t%d", trip.text.c_str(), trip.number,
                                 static_cast<int>(trip.items.size()));
            // The service time goes before the windows, unlike the record's order.
            for (const TQueueItem& item : trip.items)
                text += trv::FormatC("\t%d\t%s\t%s\t%s\t%s", item.minutes, item.orderCode.c_str(),
                                     item.customerName.c_str(), item.serviceTime.c_str(),
                                     item.windows.c_str());
        }
        // Closes the row. Groups and items begin with a tab and end without one, so a reader finds
        // their limits by the counts written before them.
        text += '\t';
    }
    request.rows.clear();
}
