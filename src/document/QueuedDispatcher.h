#pragma once

#include "platform/Dispatcher.h"

#include <QObject>

#include <deque>
#include <functional>
#include <mutex>

// Calls posted from other threads run on the event loop of the thread that made the dispatcher
// (the main thread), as the loop reaches them or when Pump is called.
class CQueuedDispatcher : public QObject, public trv::Dispatcher
{
  public:
    CQueuedDispatcher() = default;

    void Post(std::function<void()> call) override;
    int Pump() override;

  protected:
    // One event of the dispatcher's own type per posted call: it runs the oldest waiting call.
    void customEvent(QEvent* event) override;

  private:
    void RunNext();

    // The calls pass through our own lock rather than inside Qt's event: the hand-over between
    // threads stays visible to the thread checker, which does not see into Qt.
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_waiting;
    // Calls run so far; touched only on the dispatcher's thread.
    int m_ran = 0;
};
