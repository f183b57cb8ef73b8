/*
 * Replaces the sending of mail with in-memory records that a test can read while deliveries run on
 * several threads. The peer's factory creates a record, lists it in the peer and hands it to a new
 * client; the setters then fill that record, and Deliver works on the peer's shared counters
 * before marking it delivered. Records are shared by peer and client, so they outlast the client
 * that wrote them. The peer itself is held by reference and must outlive the factory's function
 * and its clients.
 */
#pragma once

// A mail client that records the message composed on it and a peer that plays the mail
// server: it counts deliveries, holds each one for a while, fails them when told and notes the
// most deliveries it saw at once.

#include "document/MailClient.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct TRecordedMail
{
    std::string server;
    unsigned short port = 0;
    TMailSecurity security = TMailSecurity::none;
    bool authenticate = false;
    std::string login;
    std::string password;
    std::string senderName;
    std::string sender;
    std::string replyTo;
    std::string subject;
    int priority = 0;
    std::string mailer;
    std::vector<std::string> recipients;
    std::vector<std::string> body;
    std::vector<std::string> attachments;
    // Atomic because a test may poll it while another thread delivers. The other fields are plain:
    // a reader that sees true here also sees what the delivering thread composed before.
    std::atomic<bool> delivered{false};
};

class RecordingMailPeer
{
  public:
    // The document's maker of clients: each client records into a mail of this peer.
    std::function<std::unique_ptr<MailClient>()> Factory();

    // Returns a copy of the list taken under the lock, so the caller can walk it while the factory
    // adds more. The records themselves are still the live ones.
    std::vector<std::shared_ptr<TRecordedMail>> Mails()
    {
        const std::lock_guard<std::mutex> guard(lock);
        return mails;
    }

    std::mutex lock;
    std::vector<std::shared_ptr<TRecordedMail>> mails;
    // Deliver reads this without the lock, so set it before deliveries start.
    std::chrono::milliseconds hold{0};
    std::atomic<bool> fail{false};
    // Raised by the composition: a setter refuses its value.
    std::atomic<bool> refuseRecipients{false};
    std::atomic<int> delivering{0};
    std::atomic<int> mostAtOnce{0};
};

class RecordingMailClient : public MailClient
{
  public:
    RecordingMailClient(RecordingMailPeer& peer, std::shared_ptr<TRecordedMail> mail)
        : m_peer(peer), m_mail(std::move(mail))
    {
    }

    void SetSMTPServer(const std::string& host, unsigned short port) override
    {
        m_mail->server = host;
        m_mail->port = port;
    }
    void SetSecurityType(TMailSecurity security) override { m_mail->security = security; }
    void SetAuthenticate(bool on) override { m_mail->authenticate = on; }
    void SetLogin(const std::string& login) override { m_mail->login = login; }
    void SetPassword(const std::string& password) override { m_mail->password = password; }
    void SetSenderName(const std::string& name) override { m_mail->senderName = name; }
    void SetSenderMail(const std::string& address) override { m_mail->sender = address; }
    void SetReplyTo(const std::string& address) override { m_mail->replyTo = address; }
    void SetSubject(const std::string& subject) override { m_mail->subject = subject; }
    void SetXPriority(int priority) override { m_mail->priority = priority; }
    void SetXMailer(const std::string& mailer) override { m_mail->mailer = mailer; }
    void DelRecipients() override { m_mail->recipients.clear(); }
    void DelCCRecipients() override {}
    void DelBCCRecipients() override {}
    void DelAttachments() override { m_mail->attachments.clear(); }
    void AddToRecipient(const std::string& address) override
    {
        // Checked before the address is stored, so a refused recipient leaves the list as it was.
        if (m_peer.refuseRecipients)
            throw ECSmtp("recipient refused");
        m_mail->recipients.push_back(address);
    }
    void AppendBodyLine(const std::string& line) override { m_mail->body.push_back(line); }
    void AttachFile(const std::string& path) override { m_mail->attachments.push_back(path); }

    void Deliver() override
    {
        // The incremented value is this delivery's own view of the overlap: the second of two
        // overlapping deliveries gets 2.
        const int now = ++m_peer.delivering;
        int most = m_peer.mostAtOnce.load();
        // Raises the maximum without a lock. A failed exchange reloads most: with now 3 and most
        // 1, another thread storing 2 makes this retry and store 3, while one storing 4 ends the
        // loop.
        while (now > most && !m_peer.mostAtOnce.compare_exchange_weak(most, now)) {
        }
        std::this_thread::sleep_for(m_peer.hold);
        // Lowered before the failure check, so a delivery that throws does not stay counted as
        // running.
        --m_peer.delivering;
        if (m_peer.fail)
            throw ECSmtp("550 mailbox unavailable");
        m_mail->delivered = true;
    }

  private:
    RecordingMailPeer& m_peer;
    std::shared_ptr<TRecordedMail> m_mail;
};

inline std::function<std::unique_ptr<MailClient>()> RecordingMailPeer::Factory()
{
    return [this] {
        auto mail = std::make_shared<TRecordedMail>();
        {
            // The lock covers just the list, as clients may be made on several threads at once.
            const std::lock_guard<std::mutex> guard(lock);
            mails.push_back(mail);
        }
        return std::make_unique<RecordingMailClient>(*this, mail);
    };
}
