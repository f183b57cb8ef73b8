#include "document/QueuedDispatcher.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>

#include <utility>

void CQueuedDispatcher::Post(std::function<void()> call)
{
    QMetaObject::invokeMethod(
        this,
        [this, call = std::move(call)] {
            ++m_ran;
            call();
        },
        Qt::QueuedConnection);
}

int CQueuedDispatcher::Pump()
{
    const int before = m_ran;
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    return m_ran - before;
}
