#pragma once

#include "document/MailClient.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The plan's mails on their way: each composed client is delivered by a thread of its own at
// the lowest priority, one delivery at a time program-wide, so the planner never waits for the
// mail server. A client stays in SmtpClients until its thread delivered it (or failed) and
// removed it. Mails may be started from any thread but a mail thread.
class CMailDeliveries
{
  public:
    CMailDeliveries() = default;
    // Waits for every delivery still running.
    ~CMailDeliveries();
    CMailDeliveries(const CMailDeliveries&) = delete;
    CMailDeliveries& operator=(const CMailDeliveries&) = delete;

    // Hands the client to a new mail thread; with `wait`, returns once that thread has ended.
    void Start(std::unique_ptr<MailClient> client, bool wait);
    // Returns once every mail thread started so far has ended.
    void WaitAll();
    // The clients not yet delivered.
    int ClientCount() const;

  private:
    friend int SendMailThreadProc(CMailDeliveries& deliveries, MailClient* client);

    struct TMailThread
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };
    void JoinEndedThreads();

    std::vector<std::unique_ptr<MailClient>> SmtpClients; // under the mail-list lock
    std::mutex m_threadsLock;
    std::vector<TMailThread> m_threads;
};

// A mail thread's work: under the program-wide mail-send lock, delivers the client's message,
// then removes the client from the list and deletes it. A delivery error is traced, not shown.
int SendMailThreadProc(CMailDeliveries& deliveries, MailClient* client);
