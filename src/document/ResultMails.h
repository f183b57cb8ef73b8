#pragma once

#include "document/MailClient.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// One mail as composed: what a later try needs to compose it again.
struct TMailContent
{
    std::string subject;
    std::string recipients; // ";" between addresses
    std::vector<std::string> bodyLines;
    std::string attachment; // a file, or empty
};

// The mails that could not be sent: each is kept as a folder of the company's outbox (its text
// and a copy of its attachment) until a later try sends it.
class CMailOutbox
{
  public:
    explicit CMailOutbox(std::string folder) : m_folder(std::move(folder)) {}

    // False (traced) when the mail could not be written.
    bool Keep(const TMailContent& mail) const;
    // The kept mails' folders, oldest first.
    std::vector<std::string> Entries() const;
    // None when the entry cannot be read.
    static std::optional<TMailContent> Read(const std::string& entry);
    static void Remove(const std::string& entry);

  private:
    std::string m_folder;
};

// A kept mail's file: its header lines, a blank line, then each body line after its length in
// bytes (a line may hold line breaks). The attachment is named, kept beside it.
std::string OutboxMailText(const TMailContent& mail, const std::string& attachmentName);
// The mail of such a text, kept in the folder `entry`; none when the text is not one.
std::optional<TMailContent> ReadOutboxMail(std::string_view text, const std::string& entry);

// "<program folder>/<alias>/Outbox/".
std::string CompanyOutboxFolder();

// What a mail thread is given: a composed mail and how to compose the kept ones again.
struct TMailJob
{
    // Null: only the kept mails are tried.
    std::unique_ptr<MailClient> client;
    TMailContent content;
    // A client for a kept mail, with the settings of when the job was made.
    std::function<std::unique_ptr<MailClient>(const TMailContent&)> compose;
    std::string outbox;
    // Run on the mail thread once the job's own mail is done: empty when it was sent, else why
    // not (it is then kept in the outbox).
    std::function<void(const std::string& failure)> done;
};

// The plan's mails on their way: each job is delivered by a thread of its own at the lowest
// priority, one delivery at a time program-wide, so the planner never waits for the mail server.
// Before its own mail a job sends the mails kept in the outbox; a mail that fails is kept there.
// Mails may be started from any thread but a mail thread.
class CMailDeliveries
{
  public:
    // How long the program's end waits for mails not begun yet: later ones are kept in the
    // outbox without a try. A mail under way ends within the client's own limit.
    static constexpr std::chrono::seconds kExitWait{60};

    CMailDeliveries() = default;
    // Waits for every delivery still running, as WaitAll does.
    ~CMailDeliveries();
    CMailDeliveries(const CMailDeliveries&) = delete;
    CMailDeliveries& operator=(const CMailDeliveries&) = delete;

    // Hands the job to a new mail thread; with `wait`, returns once that thread has ended.
    void Start(TMailJob job, bool wait);
    // Returns once every mail thread started so far has ended, within kExitWait (scaled by
    // `waitScale`, for tests) and the mail under way's own limit.
    void WaitAll(double waitScale = 1.0);
    // The jobs not yet done.
    int ClientCount() const { return m_pending.load(); }
    // Past the end's wait: mails not begun are only kept.
    bool GivingUp() const;

  private:
    struct TMailThread
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };
    void JoinEndedThreads();

    std::atomic<int> m_pending{0};
    std::mutex m_threadsLock;
    std::vector<TMailThread> m_threads;
    mutable std::mutex m_giveUpLock;
    std::optional<std::chrono::steady_clock::time_point> m_giveUpAt; // under m_giveUpLock
};

// A mail thread's work: under the program-wide mail-send lock, sends the kept mails, then the
// job's own; a failure is traced and the mail kept in the outbox.
int SendMailThreadProc(CMailDeliveries& deliveries, TMailJob& job);
