#pragma once

#include "document/QueueTransport.h"

#include <string>

// The machine's message queues as the planner uses them: its own server queue, which clients
// write their requests to, and the clients' queues its answers go to. Queue names are "/name".
// Nothing here throws; failures are traced and given as results.
class CMSMQApiWrapper : public QueueTransport
{
  public:
    static constexpr const char* kServerQueueName = "/TrevantorServer";
    // What an unprivileged user may create without raising the system's limits.
    static constexpr long kMaxMessages = 10;
    static constexpr long kMaxMessageBytes = 8192;

    explicit CMSMQApiWrapper(std::string serverQueue = kServerQueueName);

    const std::string& ServerQueue() const { return m_serverQueue; }

    // Creates the server queue, which only this user may read or write: 0 when created, 1 when
    // it exists already, -1 otherwise.
    int CreateServerQueue() const;

    // Puts `body` into the queue `destination` without waiting: a missing or full queue, one
    // too small for the body, or a name that is not "/name" gives -1. The label has no place
    // in these queues and is dropped.
    int SendQueueMessage(const std::string& destination, const std::string& label,
                         const std::string& body) override;

  private:
    std::string m_serverQueue;
};

// A name the machine's queues take: "/" then 1 to 254 characters, none of them "/".
bool IsQueueName(const std::string& name);
