#pragma once

#include "document/MailClient.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ssl_ctx_st;
struct ssl_st;

// One command of the dialogue with the server: its time-outs (seconds), the reply code it expects
// and the error raised when another code comes back.
struct TSmtpCommand
{
    int number;
    int sendTimeout;
    int receiveTimeout;
    int expectedCode;
    int errorId;
};

// The program's SMTP client over a non-blocking socket, in clear, with STARTTLS or over TLS from
// the start. Every wait is bounded by the command table, and a delivery as a whole by
// kMailTimeLimitSeconds; every failure is an ECSmtp with its id. One thread uses an object at a
// time.
class CSmtp : public MailClient
{
  public:
    static constexpr int kMailTimeLimitSeconds = 60;

    CSmtp();
    ~CSmtp() override;
    CSmtp(const CSmtp&) = delete;
    CSmtp& operator=(const CSmtp&) = delete;

    void SetSMTPServer(const std::string& host, unsigned short port) override;
    void SetSecurityType(TMailSecurity security) override;
    void SetAuthenticate(bool on) override;
    void SetLogin(const std::string& login) override;
    void SetPassword(const std::string& password) override;
    void SetSenderName(const std::string& name) override;
    void SetSenderMail(const std::string& address) override;
    void SetReplyTo(const std::string& address) override;
    void SetSubject(const std::string& subject) override;
    void SetXPriority(int priority) override;
    void SetXMailer(const std::string& mailer) override;
    void DelRecipients() override;
    void DelCCRecipients() override;
    void DelBCCRecipients() override;
    void DelAttachments() override;
    void AddToRecipient(const std::string& address) override;
    void AppendBodyLine(const std::string& line) override;
    void AttachFile(const std::string& path) override;
    // Sends the message, opening the connection when none is open; the connection stays open,
    // so delivering again sends the same message again over it.
    void Deliver() override;
    // The header block (and, with attachments, the head of the text part), as sent.
    std::string BuildHeaders() const;

    // Connects, reads the greeting, says EHLO, protects and authenticates as set.
    void OpenSession();
    // Says QUIT when connected and closes the socket.
    void CloseSession();
    bool IsConnected() const { return m_connected; }
    // Multiplies every time-out (tests shorten the waits with it).
    void SetWaitScale(double scale) { m_waitScale = scale; }

    static const TSmtpCommand* FindCommand(int number);

  private:
    void Connect();
    void WaitFor(short events, int seconds, int timeoutId) const;
    void SendEhlo();
    void UpgradeToTls();
    void SendQuitCommand();
    void Authenticate();
    void AuthLogin();
    void AuthPlain();
    void AuthCramMd5();
    void AuthDigestMd5();
    std::string Challenge() const;
    std::string PeerAddress() const;
    // Sends `text` as command `number` and reads its reply unless the command has none; `shown`
    // replaces the text in the trace log.
    void Command(int number, const std::string& text, const char* shown = nullptr);
    void WriteCommand(const TSmtpCommand& command, const std::string& text);
    void ReadReply(const TSmtpCommand& command);
    std::string ReadSocket(const TSmtpCommand& command);
    void SendMessage();
    void SendData(const std::string& block);
    void SendBody();
    void SendLines(const std::string& lines);
    void SendAttachment(const std::string& path, std::uintmax_t& totalBytes);
    void CreateTlsContext();
    void TlsHandshake();
    void TlsWrite(const TSmtpCommand& command, const std::string& text);
    std::string TlsRead(const TSmtpCommand& command);
    void FreeTls();

    std::string m_localHostName;
    std::string m_senderMail;
    std::string m_senderName;
    std::string m_subject;
    std::string m_mailer;
    std::string m_replyTo;
    std::string m_login;
    std::string m_password;
    std::string m_server;
    unsigned short m_port = 0;
    bool m_authenticate = true;
    int m_priority = 3;
    std::string m_reply;     // the last complete reply
    std::string m_ehloReply; // the last EHLO reply
    int m_socket = -1;
    bool m_connected = false;
    std::vector<std::string> m_to;
    std::vector<std::string> m_cc;
    std::vector<std::string> m_bcc;
    std::vector<std::string> m_attachments;
    std::vector<std::string> m_bodyLines;
    TMailSecurity m_security = TMailSecurity::none;
    ssl_ctx_st* m_tlsContext = nullptr;
    ssl_st* m_tls = nullptr;
    double m_waitScale = 1.0;
    // While delivering: when the mail's time is up.
    std::optional<std::chrono::steady_clock::time_point> m_deadline;
};
