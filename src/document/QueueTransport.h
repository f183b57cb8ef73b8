#pragma once

#include <string>

// Sends a text message to another program's queue. The services give the real one; tests give
// one that records what was sent.
class QueueTransport
{
  public:
    virtual ~QueueTransport() = default;
    // 0 when sent, -1 when it could not be.
    virtual int SendQueueMessage(const std::string& destination, const std::string& label,
                                 const std::string& body) = 0;
};

// The listener of the order queue the frame owns; the frame stops it when it goes. Stopping
// returns once no further message will reach the frame.
class CQueueListener
{
  public:
    virtual ~CQueueListener() = default;
    virtual void StopListening() = 0;
};
