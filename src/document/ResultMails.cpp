// The plan's mails: the settings of "SMTP options", the message composed by type, the mail
// threads that deliver it one at a time while the planner goes on, and the outbox that keeps a
// mail that failed until a later try.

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
#include "platform/Dispatcher.h"
#include "platform/Path.h"
#include "platform/Profile.h"
#include "platform/ProgramFolder.h"
#include "platform/Text.h"
#include "platform/UserPrompt.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

// Composes the program's mails and delivers them on threads of their own, keeping those that fail.
// SendMail fills a TMailContent by type, builds a client for it and hands both to CMailDeliveries
// as a TMailJob. SendMailThreadProc then works under one process-wide lock: it retries the kept
// mails, delivers the new one, stores it in the outbox on failure and reports through the job's
// callback. An outbox entry is a folder with a text file and a copy of the attachment;
// OutboxMailText and ReadOutboxMail must agree on that text's format.
#define MAIL_TRACE(level, method, ...) TRV_TRACE(level, "CTrevantorDoc::" method, __VA_ARGS__)

namespace {

constexpr int kMailNormalPriority = 3;
constexpr const char* kMailerName = "Trevantor";
// Longest plan file name of a mail, before its extension: characters, and the bytes a file
// name may have on Linux.
constexpr std::size_t kMailFileNameCharacters = 255;
constexpr std::size_t kMailFileNameBytes = 255;

// Mails are delivered one at a time.
std::mutex& MailSendLock()
{
    // One mutex for the whole process, created on first use, so deliveries started from different
    // CMailDeliveries objects also wait for each other.
    static std::mutex lock;
    return lock;
}

// A snapshot of the mail section, passed by value so that a mail thread can compose without
// reading the configuration again.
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
    // The default passed here covers a missing key; the test below covers a key that is present
    // but empty.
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
    // Accepts 1 to 65535. A stored 0, -1 or 70000 leaves the default port in place and is traced.
    if (port > 0 && port <= std::numeric_limits<unsigned short>::max())
        settings.port = static_cast<unsigned short>(port);
    else
        MAIL_TRACE(1, "SendMail", "Puerto SMTP %d fuera de rango, se usa %d", port,
                   kMailDefaultPort);
    settings.login = MailText("UserLoging", kMailPlaceholderSender, file);
    settings.password = MailPasswordOf(MailText("UserPassword", kMailDefaultPassword, file));
    // Read without MailText because an empty value is meaningful here: no copy is sent.
    settings.ccSupport = trv::GetProfileString(kMailSection, "CCSupportEmail", "", file);
    settings.receiver = MailText("ReceiverEmail", kMailSupportAddress, file);
    return settings;
}

// The pieces between ";", in order: empty pieces and the built-in placeholder are no address.
std::vector<std::string> MailRecipients(const std::string& recipients)
{
    std::vector<std::string> addresses;
    std::size_t start = 0;
    // With "A; ;B" the pieces are "A", a blank and "B", and the result is A and B. The comparison
    // includes the size itself, so an empty text gives one empty piece, which is dropped.
    while (start <= recipients.size()) {
        // Without a further ";" find returns npos, and the minimum turns it into the end of the
        // text.
        const std::size_t end = std::min(recipients.find(';', start), recipients.size());
        const std::string_view piece =
            trv::Trim(std::string_view(recipients).substr(start, end - start));
        if (!piece.empty() && !trv::EqualsNoCase(piece, kMailSupportAddress))
            addresses.emplace_back(piece);
        start = end + 1;
    }
    return addresses;
}

// The receiver and the copies the configuration names.
std::string ConfiguredReceivers(const TMailSettingsRead& settings)
{
    // An empty copy address leaves a trailing ";", whose empty piece MailRecipients drops.
    return settings.receiver + ";" + settings.ccSupport;
}

// Must run before ApplyMailContent, because it empties the lists of recipients and attachments
// that the content then fills.
void ApplyMailSettings(MailClient& client, const TMailSettingsRead& settings)
{
    client.SetSMTPServer(settings.server, settings.port);
    client.SetSecurityType(settings.security);
    client.SetAuthenticate(true);
    client.SetLogin(settings.login);
    client.SetPassword(settings.password);
    client.SetSenderName(settings.userName);
    client.SetSenderMail(settings.userEmail);
    client.SetReplyTo(settings.userEmail);
    client.DelRecipients();
    client.DelCCRecipients();
    client.DelBCCRecipients();
    client.DelAttachments();
}

void ApplyMailContent(MailClient& client, const TMailContent& mail)
{
    const std::vector<std::string> recipients = MailRecipients(mail.recipients);
    // Stops a mail without a usable address while it is being composed, before any delivery is
    // tried.
    if (recipients.empty())
        throw ECSmtp(419);
    for (const std::string& address : recipients)
        client.AddToRecipient(address);
    client.SetSubject(mail.subject);
    client.SetXPriority(kMailNormalPriority);
    client.SetXMailer(kMailerName);
    for (const std::string& line : mail.bodyLines)
        client.AppendBodyLine(line);
    if (!mail.attachment.empty())
        client.AttachFile(mail.attachment);
}

// The name cut to its limit in characters, and then in bytes for the last path component,
// never inside a character.
std::string CutMailFileName(const std::string& name)
{
    std::string cut = trv::Left(name, kMailFileNameCharacters);
    // The byte limit applies to the last path component, so the folder's length is left out of the
    // count.
    const std::size_t folderEnd = cut.rfind('/') == std::string::npos ? 0 : cut.rfind('/') + 1;
    // Leaves 251 bytes, because the caller appends the four-byte extension after the cut.
    const std::size_t limit = kMailFileNameBytes - 4; // ".opt"
    // Drops whole characters: a name of 200 two-byte letters takes 400 bytes and shrinks to 125
    // letters, or 250 bytes.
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
    // The exception puts the mail on the normal failure path, so SendMailThreadProc keeps it in
    // the outbox for a later try.
    void Deliver() override { throw ECSmtp("no mail client is installed"); }
};

} // namespace

// ---- The outbox -------------------------------------------------------------------------------

namespace {

constexpr const char* kOutboxMailFile = "mail.txt";

// A kept mail's folder name: its time and a count, so that names sort oldest first.
std::string NewOutboxEntryName()
{
    static std::atomic<unsigned> count{0};
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    // Zero padding makes text order equal to number order. The process id separates two programs
    // writing in the same millisecond, and the count separates two mails of one program.
    return trv::FormatC("%013lld-%d-%06u", static_cast<long long>(milliseconds.count()),
                        static_cast<int>(::getpid()), count++);
}

// Takes the next line only if it starts with the given name; the value is the rest of that line,
// unchanged. The headers must therefore be read in the order they were written.
bool ReadOutboxHeader(std::istream& in, std::string_view name, std::string& value)
{
    std::string line;
    if (!std::getline(in, line) || !line.starts_with(name))
        return false;
    value = line.substr(name.size());
    return true;
}

} // namespace

// Three header lines and a blank one, then each body line preceded by its size in bytes: "Hola" is
// written as a line "4" and a line "Hola". The size lets a body line contain line breaks of its
// own.
std::string OutboxMailText(const TMailContent& mail, const std::string& attachmentName)
{
    // A header holds one line.
    const auto oneLine = [](std::string text) {
        std::replace(text.begin(), text.end(), '\n', ' ');
        return text;
    };
    std::string text = "Subject: " + oneLine(mail.subject) + "\nTo: " + oneLine(mail.recipients) +
                       "\nAttachment: " + oneLine(attachmentName) + "\n\n";
    for (const std::string& line : mail.bodyLines)
        text += std::to_string(line.size()) + "\n" + line + "\n";
    return text;
}

// With the alias "ABC" the folder is "ABC/Outbox/" under the program folder; without an alias it
// is "Outbox/" directly under it.
std::string CompanyOutboxFolder()
{
    const std::string alias = trv::GetCompanyAlias();
    return trv::GetProgramFolder() + (alias.empty() ? "" : alias + "/") + "Outbox/";
}

// Builds the entry in a ".tmp" folder and renames it when complete. Each step runs only while no
// error is set, and a failure removes the partial folder and returns false.
bool CMailOutbox::Keep(const TMailContent& mail) const
{
    namespace fs = std::filesystem;
    const fs::path entry = fs::path(m_folder) / NewOutboxEntryName();
    // Entries skips this extension, so a mail that is still being written is not picked up for
    // sending.
    const fs::path writing = entry.string() + ".tmp";
    std::error_code error;
    fs::create_directories(writing, error);
    std::string attachmentName;
    if (!error && !mail.attachment.empty()) {
        attachmentName = fs::path(mail.attachment).filename().string();
        // The entry holds its own copy, so a later try does not depend on the original file still
        // being there.
        fs::copy_file(mail.attachment, writing / attachmentName, error);
    }
    if (!error) {
        std::ofstream out(writing / kOutboxMailFile, std::ios::binary);
        out << OutboxMailText(mail, attachmentName);
        // Closed before the test below, so that a failure to write the last buffered bytes is
        // noticed too.
        out.close();
        if (!out)
            error = std::make_error_code(std::errc::io_error);
    }
    if (!error)
        fs::rename(writing, entry, error);
    if (error) {
        MAIL_TRACE(1, "KeepMail", "No se puede guardar el correo en %s: %s", m_folder.c_str(),
                   error.message().c_str());
        // This call overwrites the error, so the trace above has to come first.
        fs::remove_all(writing, error);
        return false;
    }
    MAIL_TRACE(2, "KeepMail", "Correo guardado en %s", entry.string().c_str());
    return true;
}

std::vector<std::string> CMailOutbox::Entries() const
{
    std::vector<std::string> entries;
    std::error_code error;
    // With an error code, a folder that does not exist yet gives an empty iteration instead of an
    // exception.
    for (const auto& item : std::filesystem::directory_iterator(m_folder, error)) {
        if (item.is_directory(error) && item.path().extension() != ".tmp")
            entries.push_back(item.path().string());
    }
    // The entries share one parent folder, so sorting the paths sorts the names, and the oldest
    // mail comes first.
    std::sort(entries.begin(), entries.end());
    return entries;
}

// The reverse of OutboxMailText. Any departure from the format gives nullopt, never a partly
// filled mail.
std::optional<TMailContent> ReadOutboxMail(std::string_view text, const std::string& entry)
{
    std::istringstream in{std::string(text)};
    TMailContent mail;
    std::string attachmentName;
    std::string blank;
    // The checks run from left to right, each reading the next line. The attachment name is joined
    // to the entry's folder below, so one with a slash, or "..", is refused.
    if (!ReadOutboxHeader(in, "Subject: ", mail.subject) ||
        !ReadOutboxHeader(in, "To: ", mail.recipients) ||
        !ReadOutboxHeader(in, "Attachment: ", attachmentName) || !std::getline(in, blank) ||
        !blank.empty() || attachmentName.find('/') != std::string::npos || attachmentName == "..")
        return std::nullopt;
    if (!attachmentName.empty())
        mail.attachment = (std::filesystem::path(entry) / attachmentName).string();
    for (std::string size; std::getline(in, size);) {
        char* end = nullptr;
        const unsigned long long length = std::strtoull(size.c_str(), &end, 10);
        // The size line must be a number to its end. One larger than the whole text cannot be
        // right and is refused before the buffer is allocated.
        if (size.empty() || *end != '\0' || length > text.size())
            return std::nullopt;
        std::string line(static_cast<std::size_t>(length), '\0');
        // Reads exactly that many bytes, line breaks included, and then requires the closing one.
        // A size of 0 is valid and gives an empty body line.
        if (!in.read(line.data(), static_cast<std::streamsize>(length)) || in.get() != '\n')
            return std::nullopt;
        mail.bodyLines.push_back(std::move(line));
    }
    return mail;
}

std::optional<TMailContent> CMailOutbox::Read(const std::string& entry)
{
    std::ifstream in(std::filesystem::path(entry) / kOutboxMailFile, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A file that could not be opened has its fail bit set without reaching the end, and gives no
    // mail.
    if (!in && !in.eof())
        return std::nullopt;
    return ReadOutboxMail(text, entry);
}

void CMailOutbox::Remove(const std::string& entry)
{
    std::error_code error;
    std::filesystem::remove_all(entry, error);
}

// ---- The mail threads ---------------------------------------------------------------------------

namespace {

// Sends the kept mails, oldest first. A server that fails a mail as such (a refused address)
// leaves it for later and goes on; one that cannot be reached stops the round.
void SendKeptMails(const CMailDeliveries& deliveries, const TMailJob& job)
{
    // A job without a composer or an outbox folder asks for no retry.
    if (!job.compose || job.outbox.empty())
        return;
    for (const std::string& entry : CMailOutbox(job.outbox).Entries()) {
        // Checked between mails, so a passed deadline ends the round but does not interrupt a
        // delivery under way.
        if (deliveries.GivingUp())
            return;
        const std::optional<TMailContent> mail = CMailOutbox::Read(entry);
        if (!mail) {
            MAIL_TRACE(1, "SendKeptMails", "Correo guardado ilegible: %s", entry.c_str());
            // The entry stays in the outbox and does not hold up the ones after it.
            continue;
        }
        try {
            // Each kept mail gets a client of its own. The entry is removed only after Deliver
            // returns, so one that throws leaves it in place.
            job.compose(*mail)->Deliver();
            CMailOutbox::Remove(entry);
            MAIL_TRACE(2, "SendKeptMails", "Correo guardado enviado: %s", mail->subject.c_str());
        } catch (const std::exception& error) {
            MAIL_TRACE(1, "SendKeptMails", "%s",
                       TranslateFormat("SendMailError", DeliveryFailure(error)).c_str());
            const auto* refused = dynamic_cast<const ECSmtp*>(&error);
            // Integer division keeps the round going for error numbers 300 to 399: 310 gives 3 and
            // goes on, 220 gives 2 and stops. An exception of another type stops it as well.
            if (refused == nullptr || refused->GetErrorNum() / 100 != 3)
                return;
        }
    }
}

} // namespace

// The threads hold a pointer to this object, so it must not go away before they have ended.
CMailDeliveries::~CMailDeliveries()
{
    WaitAll();
}

void CMailDeliveries::Start(TMailJob job, bool wait)
{
    // Counted before the thread exists, so a job that has been started is never missing from the
    // count.
    ++m_pending;
    auto ended = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([this, job = std::move(job), ended]() mutable {
        SetWorkerThreadPriority(-2);
        SendMailThreadProc(*this, job);
        // The client (and its connection) goes before the job counts as done.
        job = {};
        --m_pending;
        // The thread's last statement: once the flag is seen, joining the thread takes practically
        // no time. The flag is shared because both the thread and its list entry use it.
        ended->store(true);
    });
    // A waited job is joined here and never enters m_threads.
    if (wait) {
        thread.join();
        return;
    }
    const std::lock_guard<std::mutex> threads(m_threadsLock);
    // Ended threads are collected at each start, which keeps the list from growing over a long
    // session.
    JoinEndedThreads();
    m_threads.push_back({std::move(thread), std::move(ended)});
}

// The caller must hold m_threadsLock. Threads still running stay in the list.
void CMailDeliveries::JoinEndedThreads()
{
    std::erase_if(m_threads, [](TMailThread& entry) {
        if (!entry.ended->load())
            return false;
        entry.thread.join();
        return true;
    });
}

// True only while a WaitAll is in progress and its deadline has passed; with no deadline set,
// deliveries go on as usual.
bool CMailDeliveries::GivingUp() const
{
    const std::lock_guard<std::mutex> guard(m_giveUpLock);
    return m_giveUpAt && std::chrono::steady_clock::now() >= *m_giveUpAt;
}

// Sets a deadline after which no further delivery is begun, then joins the threads. A delivery
// already under way is still waited for, so the call can last longer than the deadline; a
// waitScale of 0.5 halves the time allowed.
void CMailDeliveries::WaitAll(double waitScale)
{
    {
        const std::lock_guard<std::mutex> guard(m_giveUpLock);
        m_giveUpAt = std::chrono::steady_clock::now() +
                     std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                         std::chrono::duration<double>(kExitWait) * waitScale);
    }
    std::vector<TMailThread> running;
    {
        const std::lock_guard<std::mutex> threads(m_threadsLock);
        // The list is taken over under the lock and joined outside it, so a Start on another
        // thread is not blocked meanwhile.
        running.swap(m_threads);
    }
    for (TMailThread& entry : running)
        entry.thread.join();
    const std::lock_guard<std::mutex> guard(m_giveUpLock);
    // Clears the deadline, so mails started after this wait are delivered normally.
    m_giveUpAt.reset();
}

// Runs on the mail thread and holds the send lock to the end, callback included. An empty failure
// text stands for success throughout.
int SendMailThreadProc(CMailDeliveries& deliveries, TMailJob& job)
{
    const std::lock_guard<std::mutex> send(MailSendLock());
    SendKeptMails(deliveries, job);
    // A job that only retries the outbox carries no client and ends here.
    if (!job.client)
        return 0;
    std::string failure;
    // Past the deadline the mail is not tried, but it is kept and reported like a failed one.
    if (deliveries.GivingUp()) {
        failure = "the program ended before the mail was sent";
    } else {
        try {
            job.client->Deliver();
        } catch (const std::exception& error) {
            failure = DeliveryFailure(error);
        }
    }
    if (!failure.empty()) {
        // Nobody may wait for the mail: the trace is where its failure is read.
        MAIL_TRACE(1, "SendMailThreadProc", "%s",
                   TranslateFormat("SendMailError", failure).c_str());
        CMailOutbox(job.outbox).Keep(job.content);
    }
    if (job.done)
        job.done(failure);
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

// The factory is called once for each mail composed, on the caller's thread for a new mail and on
// a mail thread for a kept one, so it must work on both. Composers already made keep the factory
// they copied.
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

namespace {

// The plan's mail tells the planner how its delivery ended.
void TellPlanMailResult(const std::string& failure)
{
    if (failure.empty()) {
        trv::GetUserPrompt().ShowMessage("MailSent", Translate("MailSent"),
                                         trv::MessageKind::Information);
        return;
    }
    trv::GetUserPrompt().ShowMessage(
        "MailKeptInOutbox", TranslateFormat("MailKeptInOutbox", failure), trv::MessageKind::Error);
}

} // namespace

// The returned function owns copies of the settings and the factory, so it can run on a mail
// thread without touching the document. Later configuration changes do not reach it.
std::function<std::unique_ptr<MailClient>(const TMailContent&)> CTrevantorDoc::MailComposer() const
{
    return
        [settings = ReadMailSettings(), factory = m_mailClientFactory](const TMailContent& mail) {
            std::unique_ptr<MailClient> client =
                factory ? factory() : std::make_unique<CMailClientMissing>();
            ApplyMailSettings(*client, settings);
            ApplyMailContent(*client, mail);
            return client;
        };
}

// The job has no client, so the thread only goes through the outbox and no result is shown to the
// planner.
void CTrevantorDoc::SendKeptMails()
{
    TMailJob job;
    job.compose = MailComposer();
    job.outbox = CompanyOutboxFolder();
    m_mailDeliveries->Start(std::move(job), false);
}

// Returns 0 on every path, so success cannot be read from the result. Type 5 uses the given
// subject and body, type 6 the recipients as well; the other types ignore these arguments.
int CTrevantorDoc::SendMail(int type, bool toCustomer, bool wait, const std::string& subject,
                            const std::string& body, const std::string& recipients)
{
    MAIL_TRACE(2, "SendMail", "Entro en la función SendMail");
    const TMailSettingsRead settings = ReadMailSettings();
    TMailContent mail;
    mail.recipients = ConfiguredReceivers(settings);
    if (toCustomer) {
        mail.recipients = settings.receiver;
        // A customer mail goes to the receiver alone, without the copy, and is dropped while
        // either address still has its built-in value.
        if (settings.userEmail == kMailPlaceholderSender ||
            settings.receiver == kMailSupportAddress) {
            MAIL_TRACE(2, "SendMail", "Correo al cliente sin remitente o destinatario configurado");
            return 0;
        }
    }

    TMailJob job;
    job.compose = MailComposer();
    job.outbox = CompanyOutboxFolder();
    std::string mailBody;
    try {
        const std::tm today = document::LocalTime(Now());
        switch (type) {
        case 1:
            mail.subject = Translate("NonLocatedOrders_MailSubject");
            mailBody = Translate("NonLocatedOrders_MailText");
            break;
        case 2:
            mail.subject = Translate("NonPossibleOrders_MailSubject");
            mailBody = Translate("NonPossibleOrders_MailText");
            break;
        case 3: {
            const std::string alias = trv::GetCompanyAlias();
            const std::string proposed = "TREVANTOR " + alias;
            mail.subject = proposed;
            // Without a dialog, or when the planner cancels, the method ends before any file is
            // written.
            if (m_mailTextDialog == nullptr || !m_mailTextDialog->DoModal(mail.subject, mailBody)) {
                MAIL_TRACE(2, "SendMail", "Correo del plan cancelado");
                return 0;
            }
            // tm_year counts from 1900 and tm_mon from 0, hence the additions: 130 and 2 become
            // 2030 and 03.
            std::string name =
                trv::FormatC("%s%s_%04d%02d%02d", GetTempFolder(1).c_str(), alias.c_str(),
                             today.tm_year + 1900, today.tm_mon + 1, today.tm_mday);
            // The subject joins the file name only if the planner changed it. Characters that file
            // names may not accept become spaces, so "A/B" gives "A B".
            if (mail.subject != proposed) {
                std::string inName = mail.subject;
                std::replace_if(
                    inName.begin(), inName.end(),
                    [](char c) {
                        return std::string_view("\\/:?*\"<>|").find(c) != std::string_view::npos;
                    },
                    ' ');
                name += " " + inName;
            }
            // The extension is added after the cut, so a long subject cannot push it off.
            mail.attachment = CutMailFileName(name) + ".opt";
            // The planner is told the mail went: it must carry the plan.
            if (!SaveCopyTo(mail.attachment))
                throw ECSmtp("the plan could not be saved as " + mail.attachment);
            break;
        }
        case 4: {
            mail.subject = Translate("Error_MailSubject") + " " + trv::GetCompanyAlias();
            mailBody = Translate("Error_MailText");
            std::string company = trv::GetCompanyName();
            // A slash in the company's name would otherwise be taken as a folder separator in the
            // path below.
            std::replace(company.begin(), company.end(), '/', '_');
            SaveCopyTo(trv::FormatC("%sError_%s_%04d%02d%02d.opt", GetTempFolder(1).c_str(),
                                    company.c_str(), today.tm_year + 1900, today.tm_mon + 1,
                                    today.tm_mday));
            break;
        }
        case 5:
            mail.subject = subject;
            mailBody = body;
            break;
        case 6:
            mail.subject = subject;
            mailBody = body;
            mail.recipients = recipients;
            break;
        default:
            mail.subject = "TREVANTOR. Error";
            break;
        }
        mail.bodyLines = {mailBody, "", Translate("AutomaticMail")};
        // Composed here and not on the mail thread, so a problem with the recipients is known
        // before a job starts.
        job.client = job.compose(mail);
    } catch (const ECSmtp& error) {
        // The job was never started, so a mail that fails at this point is not put in the outbox.
        // Only the plan's mail shows a prompt; the others leave a trace.
        const std::string text = TranslateFormat("SendMailError", error.Describe());
        if (type == 3)
            trv::GetUserPrompt().ShowMessage("SendMailError", text, trv::MessageKind::Error);
        MAIL_TRACE(1, "SendMail", "%s [%s]", text.c_str(), error.Describe().c_str());
        return 0;
    }
    // Kept beside the client because the outbox needs the plain content if the delivery fails.
    job.content = mail;

    MAIL_TRACE(2, "SendMail", "SendMail: Tipo: %d, Titulo: %s Enviado a %s/[%s]", type,
               mail.subject.c_str(), settings.userEmail.c_str(), mail.recipients.c_str());
    if (type != 3) {
        m_mailDeliveries->Start(std::move(job), wait);
        return 0;
    }
    // The planner hears how the plan's mail ended, on the main thread.
    if (wait) {
        auto failure = std::make_shared<std::string>();
        job.done = [failure](const std::string& text) { *failure = text; };
        // Start joins the thread before it returns, so the callback has already written the text
        // that the next line reads.
        m_mailDeliveries->Start(std::move(job), true);
        TellPlanMailResult(*failure);
    } else {
        job.done = [](const std::string& failure) {
            // The callback runs on the mail thread, so the message is posted to the dispatcher
            // with its own copy of the failure text.
            trv::GetDispatcher().Post([failure] { TellPlanMailResult(failure); });
        };
        m_mailDeliveries->Start(std::move(job), false);
    }
    return 0;
}
