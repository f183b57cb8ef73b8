#pragma once

#include "app/QueueMessages.h"

#include <QByteArray>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class COrders;
class CTrevantorDoc;
class QTimer;
class QueueTransport;
struct TRetrasados;

// The row of one optimiser record: sorted by the solution's cost; the orders that solution
// serves late form its one group (none when it serves none late).
TPackData PackRow(const TRetrasados& record);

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

// Answers the order questions that arrive through the queue, on the main thread. A new order
// is given time to be worked into the plan without blocking the main thread: a 100-ms timer
// checks the search's progress, and requests arriving meanwhile are held and answered one at a
// time, in their order of arrival, once the wait is over. Requests are held the same way while
// the outputs a request asked for are written (on a thread of their own), and a request that
// brings an order into the plan waits while a modal dialog is open.
class CQueueRequestHandler
{
  public:
    // Generations a new order is given before its answer.
    static constexpr int kNewOrderGenerations = 1500;
    static constexpr int kWaitStepMs = 100;

    // `document` may be null (no plan open); the transport outlives the handler.
    CQueueRequestHandler(CTrevantorDoc* document, QueueTransport& transport);
    ~CQueueRequestHandler();

    // Another document ends the wait without an answer (its order was the old plan's); the
    // requests held are answered on the new one.
    void SetDocument(CTrevantorDoc* document);
    // One request's text, 8-bit as the queue gives it. Answered before it returns unless a new
    // order is being waited for, which answers it later.
    void OnMensajeColaRecibido(const QByteArray& text);
    // Whether a modal dialog is open; none set: never.
    void SetModalCheck(std::function<bool()> modalOpen) { m_modalOpen = std::move(modalOpen); }
    // A new order's wait is going on.
    bool IsWaiting() const { return m_wait != nullptr; }
    std::size_t HeldRequests() const { return m_held.size(); }

  private:
    struct TNewOrderWait;

    void Process(const QByteArray& text);
    void AnswerHeld();
    // The request must wait before it is handled: outputs are being written, or it brings an
    // order into the plan while a modal dialog is open.
    bool MustWait(const QByteArray& text);
    void Handle(TQueueRequest& request);
    void Reply(const TQueueRequest& request, const std::string& text);
    void StartWait(const TQueueRequest& request, int order);
    // One look at the wait: true while it goes on.
    bool WaitGoesOn();
    void OnWaitStep();
    void EndWait();
    // The waited order's index now; -1 when it has left the list.
    static int WaitedOrder(const TNewOrderWait& wait);
    // Under the step and readers' locks: the order's rows, its place and the answer.
    void AnswerWithPlace(TQueueRequest& request, int order);

    CTrevantorDoc* m_document = nullptr;
    QueueTransport& m_transport;
    std::unique_ptr<TNewOrderWait> m_wait;
    std::deque<QByteArray> m_held;
    // A request is being handled: one arriving from a nested event loop waits its turn.
    bool m_busy = false;
    std::unique_ptr<QTimer> m_timer;
    std::function<bool()> m_modalOpen;
    // Looks again at the held requests while the first must wait.
    std::unique_ptr<QTimer> m_heldTimer;
};
