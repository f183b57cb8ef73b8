/*
 * Hands calls from other threads to the dispatcher's own thread: each waits in a locked queue
 * until an event posted alongside it takes out the oldest and runs it.
 */
#include "document/QueuedDispatcher.h"

#include <QCoreApplication>
#include <QEvent>

#include <utility>

namespace {

QEvent::Type RunEventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

} // namespace

void CQueuedDispatcher::Post(std::function<void()> call)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_waiting.push_back(std::move(call));
    }
    QCoreApplication::postEvent(this, new QEvent(RunEventType()));
}

void CQueuedDispatcher::customEvent(QEvent* /*event*/)
{
    RunNext();
}

void CQueuedDispatcher::RunNext()
{
    std::function<void()> call;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_waiting.empty())
            return;
        call = std::move(m_waiting.front());
        m_waiting.pop_front();
    }
    // The lock is released by now, so the call may itself Post without deadlocking on the
    // non-recursive mutex.
    ++m_ran;
    call();
}

int CQueuedDispatcher::Pump()
{
    const int before = m_ran;
    QCoreApplication::sendPostedEvents(this, RunEventType());
    return m_ran - before;
}
