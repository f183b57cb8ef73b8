#pragma once

// The texts other systems exchange with the planner through the message queue: a request's
// fields and the proposal answer. No Qt and no plan: what arrives from outside is read here.

#include <string>
#include <vector>

// One stop of a group in a proposal row.
struct TQueueItem
{
    int minutes = 0;
    std::string orderCode;
    std::string customerName;
    std::string windows;
    std::string serviceTime;
};

// One group of stops in a proposal row.
struct TQueueGroup
{
    std::string text;
    int number = 0;
    std::vector<TQueueItem> items;
};

// One proposal row: where and when the order is served in one solution, and what that costs.
struct TPackData
{
    double sortKey = 0;
    std::string orderCode;
    std::string pairCode;
    int pairRow = 0;
    std::string serviceTime;
    std::string windows;
    int trip = 0;
    int stop = 0;
    double totalKm = 0;
    double totalCost = 0;
    int solution = 0;
    std::vector<TQueueGroup> trips;
};

// One request of another system about an order, and its answer.
struct TQueueRequest
{
    std::string replyAddress;
    std::string replyText;
    int searchMode = -1;
    int propose = 0;
    int bringIn = 0;
    std::string searchText;
    int outputs = 0;
    std::vector<TPackData> rows;

    // Fills the fields from the tab-separated text; true when the request is incomplete, and
    // then the reply text is already set. A text without fields counts as complete.
    bool Parse(const std::string& text);
    bool IsEmpty() const { return searchMode == -1 && replyAddress.empty(); }
};

namespace TQueueReply {
// Lowest sort key first; equal keys keep their order.
void SortRows(std::vector<TPackData>& rows);
// The proposal answer from at most six rows; the rows are emptied.
void Format(TQueueRequest& request);
} // namespace TQueueReply
