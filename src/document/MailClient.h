#pragma once

#include <stdexcept>
#include <string>

// What the plan's mail needs of a mail client: one message composed, then delivered to an SMTP
// server. The services layer implements it; the shell installs it in the document.

// A mail client's failure: the client's numbered reasons (100s sockets, 200s missing or invalid
// data, 300s an unexpected reply code, 400s the rest), or the document's own text with id 0.
class ECSmtp : public std::runtime_error
{
  public:
    explicit ECSmtp(int id) : std::runtime_error(TextOf(id)), m_id(id) {}
    // The id's text followed by what the server said.
    ECSmtp(int id, const std::string& serverReply)
        : std::runtime_error(TextOf(id) + ": " + serverReply), m_id(id)
    {
    }
    explicit ECSmtp(const std::string& description) : std::runtime_error(description) {}
    std::string Describe() const { return what(); }
    int GetErrorNum() const { return m_id; }

    // The English text of an id: empty for 0, "Undefined error id" for an unknown one.
    static std::string TextOf(int id);

  private:
    int m_id = 0;
};

// How the connection to the server is protected. `automatic` upgrades with STARTTLS when the
// server offers it and stays plain otherwise.
enum class TMailSecurity
{
    none,
    startTls,
    tls,
    automatic,
};

// The built-in values of "SMTP options". No account or address is built in: the placeholder
// sender and the support address also mark the settings as not yet configured.
inline constexpr const char* kMailSection = "SMTP options";
inline constexpr const char* kMailPlaceholderSender = "trevantor@localhost.invalid";
inline constexpr const char* kMailDefaultServer = "localhost";
inline constexpr const char* kMailSupportAddress = "support@localhost.invalid";
inline constexpr const char* kMailDefaultPassword = "";
inline constexpr int kMailDefaultPort = 587;

// The stored "Security": -1 is the stored form of the default (1); 3 ("Auto") leaves STARTTLS
// to the server's offer.
inline TMailSecurity MailSecurityOf(int stored)
{
    switch (stored) {
    case -1:
    case 1:
        return TMailSecurity::startTls;
    case 2:
        return TMailSecurity::tls;
    case 3:
        return TMailSecurity::automatic;
    default:
        return TMailSecurity::none;
    }
}

// The password as stored: only one the planner typed is scrambled.
std::string MailPasswordOf(const std::string& stored);

// One message. Setters may raise ECSmtp for a value the client refuses; Deliver raises it when
// the message could not be handed to the server. Destruction closes any connection.
class MailClient
{
  public:
    virtual ~MailClient() = default;

    virtual void SetSMTPServer(const std::string& host, unsigned short port) = 0;
    virtual void SetSecurityType(TMailSecurity security) = 0;
    virtual void SetAuthenticate(bool on) = 0;
    virtual void SetLogin(const std::string& login) = 0;
    virtual void SetPassword(const std::string& password) = 0;
    virtual void SetSenderName(const std::string& name) = 0;
    virtual void SetSenderMail(const std::string& address) = 0;
    virtual void SetReplyTo(const std::string& address) = 0;
    virtual void SetSubject(const std::string& subject) = 0;
    // 1 highest .. 5 lowest; 3 normal.
    virtual void SetXPriority(int priority) = 0;
    virtual void SetXMailer(const std::string& mailer) = 0;

    virtual void DelRecipients() = 0;
    virtual void DelCCRecipients() = 0;
    virtual void DelBCCRecipients() = 0;
    virtual void DelAttachments() = 0;
    virtual void AddToRecipient(const std::string& address) = 0;
    virtual void AppendBodyLine(const std::string& line) = 0;
    virtual void AttachFile(const std::string& path) = 0;

    // Sends the whole message.
    virtual void Deliver() = 0;
};

// The dialog in which the planner writes the subject and the text of the plan's mail. The
// dialogs library supplies the window; tests install a fake.
class CDlgSMTPTextAndSubject
{
  public:
    virtual ~CDlgSMTPTextAndSubject() = default;

    // `subject` holds the proposed subject on entry; false when cancelled, else both hold the
    // planner's answer.
    virtual bool DoModal(std::string& subject, std::string& text) = 0;
};
