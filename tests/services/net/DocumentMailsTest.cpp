// The plan's mails through the program's mail client to the loopback mail server: the plan's
// own mail with its plan, the mails of the runs and reports, and a refused login.

#include "../../document/DocumentFixture.h"
#include "KLV/AppGlobals.h"
#include "KLV/Folders.h"
#include "KLV/Translate.h"
#include "KLV/Utils.h"
#include "NetPeers.h"
#include "SpooledMail.h"
#include "document/ResultMails.h"
#include "services/Smtp.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// The initialiser calls UseNetPeers during static initialisation, ahead of the tests below; the
// pointer itself is not read again here.
const auto* const documentMailPeers = UseNetPeers();

// Answers the plan's mail as the planner would.
class AnsweringMailText : public CDlgSMTPTextAndSubject
{
  public:
    explicit AnsweringMailText(std::string subject) : m_subject(std::move(subject)) {}
    // Counts the call and returns true, as if the text had been accepted; the first test checks
    // through `asked` that one send asks exactly once.
    bool DoModal(std::string& subject, std::string& text) override
    {
        ++asked;
        subject = m_subject;
        text = "The plan of the week";
        return true;
    }
    int asked = 0;

  private:
    std::string m_subject;
};

// Takes its own copy because ScrambleText works in place on the buffer. The configuration below
// holds the password in this scrambled form, so a plain one written there would not match what the
// other tests write.
std::string ScrambledPeerPassword(std::string text)
{
    ScrambleText(text.data(), static_cast<int>(text.size()));
    return text;
}

// Prepares the process state a mailing document depends on: trusted certificate, company names,
// definitions and temporary folder. Tests then write a configuration, create the document from it
// and look the results up in the server's spool by token and subject.
class DocumentMailsTest : public DocumentTest
{
  protected:
    DocumentMailsTest()
    {
        // Writing to a socket whose other end has closed raises SIGPIPE, which ends the process by
        // default. Ignored, it becomes an ordinary write error that the client can report.
        std::signal(SIGPIPE, SIG_IGN);
        ::setenv("SSL_CERT_FILE", NetPeers::SmtpTrusted().c_str(), 1);
        // The alias set next to the name shows up in the plan's file name, which the first test
        // expects to start with "ACME_".
        trv::SetCompanyName("Acme");
        trv::SetCompanyAlias("ACME");
        InstallProgramDefinitions();
        tempFolder = CreateTempFolder();
    }
    // The environment belongs to the whole process, so the trusted certificate is withdrawn before
    // another fixture or test runs in it.
    ~DocumentMailsTest() override { ::unsetenv("SSL_CERT_FILE"); }

    // The peer's STARTTLS listener and account; `token` is copied on every mail. The login
    // is "trv+document" so a refused login here never shows in the peer test's own log,
    // which runs at the same time in another process.
    std::unique_ptr<CTrevantorDoc> Open(const std::string& password)
    {
        // The configuration is written before the document is created. Security 1 goes with the
        // STARTTLS port here, while the plain loopback ports further down use 0.
        WriteMailConfig(NetPeers::Get("SMTP_STARTTLS_PORT"), 1, "planner@example.com", password);
        return NewMailingDocument();
    }

    // `sender` empty: the built-in placeholder.
    void WriteMailConfig(const std::string& port, int security, const std::string& sender,
                         const std::string& password = "trv-secret")
    {
        // An empty sender leaves the UserEmail line out altogether instead of writing an empty
        // value. The token as CCSupportEmail puts a searchable mark on mails whose subject does
        // not carry it, such as the one about rejected orders.
        WriteConfig("[SMTP options]\nSMTPServer=localhost\nSMTPServerPort=" + port +
                    "\nSecurity=" + std::to_string(security) +
                    "\nUserLoging=trv+document\nUserPassword=" + ScrambledPeerPassword(password) +
                    (sender.empty() ? "" : "\nUserEmail=" + sender) + "\nCCSupportEmail=" + token +
                    "\n");
    }

    // Each client waits a quarter of the program's time: a silent server fails in 5 s.
    std::unique_ptr<CTrevantorDoc> NewMailingDocument()
    {
        auto document = NewDocument();
        document->SetMailClientFactory([] {
            auto client = std::make_unique<CSmtp>();
            client->SetWaitScale(0.25);
            return client;
        });
        // The document receives the address of a fixture member, so it must not outlive the
        // fixture. The tests keep their documents in locals, which are destroyed first.
        document->SetMailTextDialog(&dialog);
        return document;
    }

    // The one stored message with the token and the subject, read back into the folder.
    std::string OneSpooled(const std::string& subject)
    {
        // Each candidate is unpacked to compare its decoded subject, since the raw header may be
        // encoded. A search for the token alone can return several mails of the same process.
        std::vector<std::string> found;
        for (const std::string& path : SpooledWith(token)) {
            ReadBackMail(path, folder);
            if (SpooledBytes(folder.File("subject")) == subject)
                found.push_back(path);
        }
        // A fatal assertion cannot be used in a function that returns a value, so a wrong count is
        // recorded here and an empty string is returned when nothing matched.
        EXPECT_EQ(found.size(), 1u) << subject;
        if (found.empty())
            return {};
        // The loop left the folder with the parts of whichever message it read last. Reading the
        // match again lets callers inspect its body and attachments there after the call.
        ReadBackMail(found.front(), folder);
        return SpooledBytes(found.front());
    }

    // The process id keeps test processes that share the spool apart. Tests within one process
    // share the token, which is why OneSpooled compares the subject as well. It has the form of an
    // address so that it can also be a recipient.
    const std::string token = "document-" + std::to_string(::getpid()) + "@example.com";
    // Built from `token`, so it must stay declared after it: members are initialised in order of
    // declaration.
    AnsweringMailText dialog{"Week 12 " + token};
    std::string tempFolder;
    TemporaryFolder folder;
};

TEST_F(DocumentMailsTest, ThePlansMailArrivesWithItsPlan)
{
    ASSERT_NE(NetPeers::SmtpPort("SMTP_STARTTLS_PORT"), 0)
        << "the mail server did not start: /usr/bin/python3 needs the aiosmtpd module";
    auto document = Open("trv-secret");
    document->SendMail(3, false, true);
    // The spool and the client count are examined after this wait; before it, the mail could still
    // be on its way.
    document->WaitForMails();
    EXPECT_EQ(dialog.asked, 1);
    EXPECT_EQ(document->GetSmtpClientCount(), 0);
    // Besides returning the raw message, this call fills `folder` with the parts that the checks
    // below read.
    const std::string raw = OneSpooled("Week 12 " + token);
    ASSERT_FALSE(raw.empty());
    const std::string name = SpooledBytes(folder.File("attachment-0.name"));
    EXPECT_TRUE(name.starts_with("ACME_") && name.ends_with(".opt")) << name;
    // The attachment is compared with the file of the same name in the temporary folder. The path
    // is a plain concatenation, so `tempFolder` has to end with a separator.
    EXPECT_EQ(SpooledBytes(folder.File("attachment-0")), SpooledBytes(tempFolder + name));
    EXPECT_NE(SpooledBytes(folder.File("body")).find("The plan of the week"), std::string::npos);
}

TEST_F(DocumentMailsTest, TheRunsAndReportsMailsArriveWithTheirSubjectsAndRecipients)
{
    auto document = Open("trv-secret");
    document->SendMail(2, false, true);
    // The recipients are given separated by a semicolon and must come out as one To header, each
    // in angle brackets and separated by a comma.
    document->SendMail(6, false, true, "Trip 4 " + token, "Stops", "driver@example.com;" + token);
    document->WaitForMails();
    const std::string rejections = OneSpooled(Translate("NonPossibleOrders_MailSubject"));
    // The line breaks on both sides make this a match of the whole header: one more recipient, or
    // a different order, would fail it.
    EXPECT_NE(rejections.find("\r\nTo: <" + token + ">\r\n"), std::string::npos);
    EXPECT_NE(rejections.find("\r\nX-Mailer: Trevantor\r\n"), std::string::npos);
    EXPECT_NE(rejections.find("\r\nMessage-ID: <"), std::string::npos);
    const std::string trip = OneSpooled("Trip 4 " + token);
    EXPECT_NE(trip.find("\r\nTo: <driver@example.com>,<" + token + ">\r\n"), std::string::npos);
}

TEST_F(DocumentMailsTest, ARefusedLoginIsTracedAndTheClientGoes)
{
    auto document = Open("wrong");
    // The capture starts before the send, so the error line cannot be missed.
    const TraceCapture trace;
    document->SendMail(5, false, false, "Refused " + token, "text");
    document->WaitForMails();
    EXPECT_EQ(document->GetSmtpClientCount(), 0);
    // Goes through the translation key instead of spelling the sentence out, so the check follows
    // whatever wording the key gives.
    const std::string expected = TranslateFormat("SendMailError", "Bad login or password");
    EXPECT_EQ(trace.LinesWith(expected).size(), 1u) << trace.Text();
    EXPECT_TRUE(SpooledWith("Refused " + token).empty());
}

// A loopback port: listening without ever greeting, or (`listening` false) with nobody there.
class LoopbackPort
{
  public:
    explicit LoopbackPort(bool listening)
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        // The port stays zero, which asks the system for a free one; getsockname then tells which
        // number was given.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        // A listening socket completes connections from its backlog without accept, so a client
        // connects and then waits for a greeting that never comes. Closing the socket instead
        // leaves a port number where a connection is refused.
        if (listening) {
            ::listen(m_socket, 8);
        } else {
            ::close(m_socket);
            // Tells the destructor that the descriptor is already closed; closing the number again
            // could hit a descriptor opened since.
            m_socket = -1;
        }
    }
    ~LoopbackPort()
    {
        if (m_socket != -1)
            ::close(m_socket);
    }
    std::string Port() const { return std::to_string(m_port); }

  private:
    int m_socket = -1;
    int m_port = 0;
};

TEST_F(DocumentMailsTest, AServerDownSilentOrRefusingSaysWhyAndTheMailIsSentAtTheNextTry)
{
    ASSERT_NE(NetPeers::SmtpPort("SMTP_STARTTLS_PORT"), 0);
    // Both ports are held outside the loop, so the silent one keeps listening until all cases are
    // done.
    const LoopbackPort down(false);
    const LoopbackPort silent(true);
    struct Case
    {
        // The name also goes into the subjects, so the mails of one case are not taken for those
        // of another.
        const char* name;
        std::string port;
        int security;
        const char* sender;
        // The reason expected inside the translated SendMailError line, which must appear exactly
        // once.
        const char* said;
    };
    const Case cases[] = {
        {"down", down.Port(), 0, "planner@example.com",
         "The mail server refused the connection or cannot be reached"},
        {"silent", silent.Port(), 0, "planner@example.com", "Server not responding"},
        {"refusing the placeholder domain", NetPeers::Get("SMTP_STARTTLS_PORT"), 1, "",
         "Server returned error after sending MAIL FROM: 550 5.1.8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteMailConfig(c.port, c.security, c.sender);
        auto document = NewMailingDocument();
        const TraceCapture trace;
        document->SendMail(5, false, true, std::string("Kept ") + c.name + " " + token, "text");
        EXPECT_EQ(trace.LinesWith(TranslateFormat("SendMailError", c.said)).size(), 1u)
            << trace.Text();
        // A fresh outbox object over the company's folder sees what is stored there: the failed
        // mail must be its one entry.
        EXPECT_EQ(CMailOutbox(CompanyOutboxFolder()).Entries().size(), 1u);

        // The next mail, to a server that takes it, sends the kept one first.
        document = Open("trv-secret");
        document->SendMail(5, false, true, std::string("Next ") + c.name + " " + token, "text");
        EXPECT_FALSE(OneSpooled(std::string("Kept ") + c.name + " " + token).empty());
        EXPECT_FALSE(OneSpooled(std::string("Next ") + c.name + " " + token).empty());
        // Sending the kept mail must also remove it. The next case relies on this, as it expects
        // exactly one entry after its own failure.
        EXPECT_TRUE(CMailOutbox(CompanyOutboxFolder()).Entries().empty());
    }
}

} // namespace
