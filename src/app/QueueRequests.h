#pragma once

#include <QByteArray>

#include <memory>
#include <string>
#include <vector>

class COrders;
class CTrevantorDoc;
class QueueTransport;

// One stop of a trip in a proposal row.
struct TQueueItem
{
    int minutes = 0;
    std::string orderCode;
    std::string customerName;
    std::string windows;
    std::string serviceTime;
};

// One trip of the serving vehicle in a proposal row.
struct TRetrasados
{
    std::string text;
    int number = 0;
    std::vector<TQueueItem> items;
};

// One proposal row, as the optimiser fills it.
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
    std::vector<TRetrasados> trips;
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

inline constexpr int kQueueConnectionTest = 666;

// The order a request names: its index (-1 none) and how many orders match.
struct TQueueOrderMatch
{
    int index = -1;
    int count = 0;
};
// Mode 0 the order list's pattern search (first match), 1 the order code, other modes the
// customer's phone number. An order is counted once however many of its lines match.
TQueueOrderMatch FindQueueOrder(const COrders& orders, int searchMode, const std::string& pattern);

// Answers the order questions that arrive through the queue, on the main thread.
class CQueueRequestHandler
{
  public:
    // `document` may be null (no plan open); the transport outlives the handler.
    CQueueRequestHandler(CTrevantorDoc* document, QueueTransport& transport);

    void SetDocument(CTrevantorDoc* document) { m_document = document; }
    // One request's text, 8-bit as the queue gives it; answers go out before it returns.
    void OnMensajeColaRecibido(const QByteArray& text);

  private:
    void Handle(TQueueRequest& request);
    void Reply(const TQueueRequest& request, const std::string& text);

    CTrevantorDoc* m_document = nullptr;
    QueueTransport& m_transport;
};
