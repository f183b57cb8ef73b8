#pragma once

#include "platform/Dispatcher.h"

#include <QObject>

#include <functional>

// Calls posted from other threads run on the event loop of the thread that made the dispatcher
// (the main thread), as the loop reaches them or when Pump is called.
class CQueuedDispatcher : public QObject, public trv::Dispatcher
{
  public:
    CQueuedDispatcher() = default;

    void Post(std::function<void()> call) override;
    int Pump() override;

  private:
    // Calls run so far; touched only on the dispatcher's thread.
    int m_ran = 0;
};
