// The plan's mails: the settings of "SMTP options", the message composed by type, and the mail
// threads that deliver it one at a time while the planner goes on.

#include "document/ResultMails.h"

#include "KLV/AppGlobals.h"
#include "KLV/Folders.h"
#include "KLV/Poblacion.h"
#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "KLV/Utils.h"
#include "document/DocumentShared.h"
#include "document/TrevantorDoc.h"
#include "params/ParameterFiles.h"
#include "platform/Profile.h"
#include "platform/Text.h"
#include "platform/UserPrompt.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <exception>
#include <limits>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#define MAIL_TRACE(level, method, ...) TRV_TRACE(level, "CTrevantorDoc::" method, __VA_ARGS__)

namespace {

constexpr int kMailNormalPriority = 3;
constexpr const char* kMailerName = "The Bat! (v3.02) Professional";
// Longest plan file name of a mail, before its extension: characters, and the bytes a file
// name may have on Linux.
constexpr std::size_t kMailFileNameCharacters = 255;
constexpr std::size_t kMailFileNameBytes = 255;

// Mails are delivered one at a time; the list of clients changes briefly under its own lock.
// A mail thread takes them in that order.
std::mutex& MailSendLock()
{
    static std::mutex lock;
    return lock;
}

std::mutex& MailListLock()
{
    static std::mutex lock;
    return lock;
}

struct TMailSettingsRead
{
    std::string userName;
    std::string userEmail;
    std::string server;
    TMailSecurity security = TMailSecurity::startTls;
    unsigned short port = kMailDefaultPort;
    std::string login;
    std::string password;
    std::string ccSupport;
    std::string receiver;
};

// A text key; an empty value counts as missing.
std::string MailText(const char* key, const std::string& defaultValue, const std::string& file)
{
    std::string value = trv::GetProfileString(kMailSection, key, defaultValue, file);
    return value.empty() ? defaultValue : value;
}

TMailSettingsRead ReadMailSettings()
{
    const std::string file = ConfigurationFile();
    TMailSettingsRead settings;
    settings.userName = MailText("UserName", "Usuario Trevantor. " + trv::GetCompanyName(), file);
    settings.userEmail = MailText("UserEmail", kMailPlaceholderSender, file);
    settings.server = MailText("SMTPServer", kMailDefaultServer, file);
    settings.security = MailSecurityOf(trv::GetProfileInt(kMailSection, "Security", 1, file));
    const int port = trv::GetProfileInt(kMailSection, "SMTPServerPort", kMailDefaultPort, file);
    if (port > 0 && port <= std::numeric_limits<unsigned short>::max())
        settings.port = static_cast<unsigned short>(port);
    else
        MAIL_TRACE(1, "SendMail", "Puerto SMTP %d fuera de rango, se usa %d", port,
                   kMailDefaultPort);
    settings.login = MailText("UserLoging", kMailPlaceholderSender, file);
    settings.password = MailPasswordOf(MailText("UserPassword", kMailDefaultPassword, file));
    settings.ccSupport = trv::GetProfileString(kMailSection, "CCSupportEmail", "", file);
    settings.receiver = MailText("ReceiverEmail", kMailSupportAddress, file);
    return settings;
}

// Each piece between ";" as a recipient, in order; empty pieces are no address.
void AddMailRecipients(MailClient& client, const std::string& recipients)
{
    std::size_t start = 0;
    while (start <= recipients.size()) {
        const std::size_t end = std::min(recipients.find(';', start), recipients.size());
        const std::string_view piece =
            trv::Trim(std::string_view(recipients).substr(start, end - start));
        if (!piece.empty())
            client.AddToRecipient(std::string(piece));
        start = end + 1;
    }
}

// The name cut to its limit in characters, and then in bytes for the last path component,
// never inside a character.
std::string CutMailFileName(const std::string& name)
{
    std::string cut = trv::Left(name, kMailFileNameCharacters);
    const std::size_t folderEnd = cut.rfind('/') == std::string::npos ? 0 : cut.rfind('/') + 1;
    const std::size_t limit = kMailFileNameBytes - 4; // ".opt"
    while (cut.size() - folderEnd > limit)
        cut = trv::Left(cut, trv::Length(cut) - 1);
    return cut;
}

// Any failure of a mail thread's client, as one text.
std::string DeliveryFailure(const std::exception& error)
{
    if (const auto* mail = dynamic_cast<const ECSmtp*>(&error))
        return mail->Describe();
    return error.what();
}

// Stands in while the shell has installed no mail client: the mail is composed and traced, and
// its delivery fails.
class CMailClientMissing : public MailClient
{
  public:
    void SetSMTPServer(const std::string&, unsigned short) override {}
    void SetSecurityType(TMailSecurity) override {}
    void SetAuthenticate(bool) override {}
    void SetLogin(const std::string&) override {}
    void SetPassword(const std::string&) override {}
    void SetSenderName(const std::string&) override {}
    void SetSenderMail(const std::string&) override {}
    void SetReplyTo(const std::string&) override {}
    void SetSubject(const std::string&) override {}
    void SetXPriority(int) override {}
    void SetXMailer(const std::string&) override {}
    void DelRecipients() override {}
    void DelCCRecipients() override {}
    void DelBCCRecipients() override {}
    void DelAttachments() override {}
    void AddToRecipient(const std::string&) override {}
    void AppendBodyLine(const std::string&) override {}
    void AttachFile(const std::string&) override {}
    void Deliver() override { throw ECSmtp("no mail client is installed"); }
};

} // namespace

// ---- The mail threads ---------------------------------------------------------------------------

CMailDeliveries::~CMailDeliveries()
{
    WaitAll();
}

void CMailDeliveries::Start(std::unique_ptr<MailClient> client, bool wait)
{
    MailClient* delivered = client.get();
    {
        const std::lock_guard<std::mutex> list(MailListLock());
        SmtpClients.push_back(std::move(client));
    }
    auto ended = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([this, delivered, ended] {
        SetWorkerThreadPriority(-2);
        SendMailThreadProc(*this, delivered);
        ended->store(true);
    });
    if (wait) {
        thread.join();
        return;
    }
    const std::lock_guard<std::mutex> threads(m_threadsLock);
    JoinEndedThreads();
    m_threads.push_back({std::move(thread), std::move(ended)});
}

void CMailDeliveries::JoinEndedThreads()
{
    std::erase_if(m_threads, [](TMailThread& entry) {
        if (!entry.ended->load())
            return false;
        entry.thread.join();
        return true;
    });
}

void CMailDeliveries::WaitAll()
{
    std::vector<TMailThread> running;
    {
        const std::lock_guard<std::mutex> threads(m_threadsLock);
        running.swap(m_threads);
    }
    for (TMailThread& entry : running)
        entry.thread.join();
}

int CMailDeliveries::ClientCount() const
{
    const std::lock_guard<std::mutex> list(MailListLock());
    return static_cast<int>(SmtpClients.size());
}

int SendMailThreadProc(CMailDeliveries& deliveries, MailClient* client)
{
    const std::lock_guard<std::mutex> send(MailSendLock());
    try {
        client->Deliver();
    } catch (const std::exception& error) {
        // Nobody waits for the mail: the trace is where its failure is read.
        MAIL_TRACE(1, "SendMailThreadProc", "%s",
                   TranslateFormat("SendMailError", DeliveryFailure(error)).c_str());
    }
    const std::lock_guard<std::mutex> list(MailListLock());
    std::erase_if(deliveries.SmtpClients, [client](const std::unique_ptr<MailClient>& listed) {
        return listed.get() == client;
    });
    return 0;
}

// ---- Composing a mail ---------------------------------------------------------------------------

void CTrevantorDoc::RegisterMailCommands()
{
    SetCommandHandler(33212, {[this](unsigned) { OnSaveAndEmail(); }, {}});
}

void CTrevantorDoc::OnSaveAndEmail()
{
    MAIL_TRACE(2, "OnSaveAndEmail", "Se realiza la acción OnSaveAndEmail");
    SendMail(3, false, false);
}

void CTrevantorDoc::SetMailClientFactory(std::function<std::unique_ptr<MailClient>()> factory)
{
    m_mailClientFactory = std::move(factory);
}

int CTrevantorDoc::GetSmtpClientCount() const
{
    return m_mailDeliveries->ClientCount();
}

void CTrevantorDoc::WaitForMails()
{
    m_mailDeliveries->WaitAll();
}

int CTrevantorDoc::SendMail(int type, bool toCustomer, bool wait, const std::string& subject,
                            const std::string& body, const std::string& recipients)
{
    MAIL_TRACE(2, "SendMail", "Entro en la función SendMail");
    const TMailSettingsRead settings = ReadMailSettings();
    std::string sentTo = kMailSupportAddress;
    if (!settings.ccSupport.empty())
        sentTo += ";" + settings.ccSupport;
    if (toCustomer) {
        sentTo = settings.receiver;
        if (settings.userEmail == kMailPlaceholderSender ||
            settings.receiver == kMailSupportAddress) {
            MAIL_TRACE(2, "SendMail", "Correo al cliente sin remitente o destinatario configurado");
            return 0;
        }
    }

    // The client joins the list only when it is handed to its thread: a mail that is not sent
    // leaves nothing behind.
    std::unique_ptr<MailClient> client =
        m_mailClientFactory ? m_mailClientFactory() : std::make_unique<CMailClientMissing>();
    std::string mailSubject;
    std::string mailBody;
    try {
        client->SetSMTPServer(settings.server, settings.port);
        client->SetSecurityType(settings.security);
        client->SetAuthenticate(true);
        client->SetLogin(settings.login);
        client->SetPassword(settings.password);
        client->SetSenderName(settings.userName);
        client->SetSenderMail(settings.userEmail);
        client->SetReplyTo(settings.userEmail);
        client->DelRecipients();
        client->DelCCRecipients();
        client->DelBCCRecipients();
        client->DelAttachments();
        AddMailRecipients(*client, sentTo);

        const std::tm today = document::LocalTime(Now());
        std::string planCopy;
        switch (type) {
        case 1:
            mailSubject = Translate("NonLocatedOrders_MailSubject");
            mailBody = Translate("NonLocatedOrders_MailText");
            break;
        case 2:
            mailSubject = Translate("NonPossibleOrders_MailSubject");
            mailBody = Translate("NonPossibleOrders_MailText");
            break;
        case 3: {
            const std::string alias = trv::GetCompanyAlias();
            const std::string proposed = "TREVANTOR " + alias;
            mailSubject = proposed;
            if (m_mailTextDialog == nullptr || !m_mailTextDialog->DoModal(mailSubject, mailBody)) {
                MAIL_TRACE(2, "SendMail", "Correo del plan cancelado");
                return 0;
            }
            std::string name =
                trv::FormatC("%s%s_%04d%02d%02d", GetTempFolder(1).c_str(), alias.c_str(),
                             today.tm_year + 1900, today.tm_mon + 1, today.tm_mday);
            if (mailSubject != proposed) {
                std::string inName = mailSubject;
                std::replace_if(
                    inName.begin(), inName.end(),
                    [](char c) {
                        return std::string_view("\\/:?*\"<>|").find(c) != std::string_view::npos;
                    },
                    ' ');
                name += " " + inName;
            }
            planCopy = CutMailFileName(name) + ".opt";
            // The planner is told the mail went: it must carry the plan.
            if (!SaveCopyTo(planCopy))
                throw ECSmtp("the plan could not be saved as " + planCopy);
            break;
        }
        case 4: {
            mailSubject = Translate("Error_MailSubject") + " " + trv::GetCompanyAlias();
            mailBody = Translate("Error_MailText");
            std::string company = trv::GetCompanyName();
            std::replace(company.begin(), company.end(), '/', '_');
            SaveCopyTo(trv::FormatC("%sError_%s_%04d%02d%02d.opt", GetTempFolder(1).c_str(),
                                    company.c_str(), today.tm_year + 1900, today.tm_mon + 1,
                                    today.tm_mday));
            break;
        }
        case 5:
            mailSubject = subject;
            mailBody = body;
            break;
        case 6:
            mailSubject = subject;
            mailBody = body;
            sentTo = recipients;
            client->DelRecipients();
            AddMailRecipients(*client, sentTo);
            break;
        default:
            mailSubject = "TREVANTOR. Error";
            break;
        }

        client->SetSubject(mailSubject);
        client->SetXPriority(kMailNormalPriority);
        client->SetXMailer(kMailerName);
        client->AppendBodyLine(mailBody);
        client->AppendBodyLine("");
        client->AppendBodyLine(Translate("AutomaticMail"));
        if (type == 3)
            client->AttachFile(planCopy);
    } catch (const ECSmtp& error) {
        const std::string text = TranslateFormat("SendMailError", error.Describe());
        if (type == 3)
            trv::GetUserPrompt().ShowMessage("SendMailError", text, trv::MessageKind::Error);
        MAIL_TRACE(1, "SendMail", "%s [%s]", text.c_str(), error.Describe().c_str());
        return 0;
    }

    m_mailDeliveries->Start(std::move(client), wait);
    MAIL_TRACE(2, "SendMail", "SendMail: Tipo: %d, Titulo: %s Enviado a %s/[%s]", type,
               mailSubject.c_str(), settings.userEmail.c_str(), sentTo.c_str());
    if (type == 3) {
        const std::string text = Translate("MailSuccessfully");
        trv::GetUserPrompt().ShowMessage("MailSuccessfully", text, trv::MessageKind::Information);
        MAIL_TRACE(2, "SendMail", "%s", text.c_str());
    }
    return 0;
}
