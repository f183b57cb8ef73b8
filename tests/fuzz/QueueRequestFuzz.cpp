// A message from another system's queue: whatever it holds, the request is read as complete,
// incomplete (with its one answer) or empty, never half-read, and the proposal answer made from
// its fields carries at most six rows, lowest sort key first.

#include "FuzzSupport.h"
#include "app/QueueMessages.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

TRV_FUZZ_TARGET(queue_request)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The fields as the queue's reader must see them, character by character: empty ones do not
    // count.
    std::vector<std::string> fields;
    std::string field;
    for (const char c : text + '\t') {
        if (c != '\t') {
            field += c;
        } else if (!field.empty()) {
            fields.push_back(field);
            field.clear();
        }
    }

    TQueueRequest request;
    const bool incomplete = request.Parse(text);
    TRV_FUZZ_CHECK(incomplete == (!fields.empty() && fields.size() < 5));
    TRV_FUZZ_CHECK(incomplete == (request.replyText == "0\tMENSAJE INCOMPLETO"));
    TRV_FUZZ_CHECK(incomplete || request.replyText.empty());
    TRV_FUZZ_CHECK(!fields.empty() || request.IsEmpty());
    TRV_FUZZ_CHECK(fields.empty() || request.replyAddress == fields[0]);
    TRV_FUZZ_CHECK(fields.size() > 5 || request.outputs == 0);

    // One row per field, keyed by its first byte, with the field in a group of one stop.
    for (const std::string& value : fields) {
        TPackData row;
        row.sortKey = static_cast<unsigned char>(value[0]);
        row.orderCode = value;
        row.trips.push_back({value, static_cast<int>(value.size()), {{0, value, value, "", ""}}});
        request.rows.push_back(row);
    }
    std::vector<TPackData> sorted = request.rows;
    TQueueReply::SortRows(sorted);
    TRV_FUZZ_CHECK(
        std::is_sorted(sorted.begin(), sorted.end(), [](const TPackData& a, const TPackData& b) {
            return a.sortKey < b.sortKey;
        }));
    TQueueReply::Format(request);
    const std::size_t rows = std::min<std::size_t>(fields.size(), 6);
    TRV_FUZZ_CHECK(request.rows.empty());
    TRV_FUZZ_CHECK(request.replyText.rfind("1\t" + std::to_string(rows) + "\t", 0) == 0);

    trv::fuzz::Outcome(fields.empty()         ? "empty"
                       : incomplete           ? "incomplete"
                       : request.outputs != 0 ? "outputs"
                                              : "complete");
    return 0;
}
