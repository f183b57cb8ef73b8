// The plan's mails through the program's mail client to the loopback mail server: the plan's
// own mail with its plan, the mails of the runs and reports, and a refused login.

#include "../../document/DocumentFixture.h"
#include "KLV/AppGlobals.h"
#include "KLV/Folders.h"
#include "KLV/Translate.h"
#include "KLV/Utils.h"
#include "NetPeers.h"
#include "SpooledMail.h"
#include "services/Smtp.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const auto* const documentMailPeers = UseNetPeers();

// Answers the plan's mail as the planner would.
class AnsweringMailText : public CDlgSMTPTextAndSubject
{
  public:
    explicit AnsweringMailText(std::string subject) : m_subject(std::move(subject)) {}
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

std::string ScrambledPeerPassword(std::string text)
{
    ScrambleText(text.data(), static_cast<int>(text.size()));
    return text;
}

class DocumentMailsTest : public DocumentTest
{
  protected:
    DocumentMailsTest()
    {
        std::signal(SIGPIPE, SIG_IGN);
        ::setenv("SSL_CERT_FILE", NetPeers::SmtpTrusted().c_str(), 1);
        trv::SetCompanyName("Acme");
        trv::SetCompanyAlias("ACME");
        InstallProgramDefinitions();
        tempFolder = CreateTempFolder();
    }
    ~DocumentMailsTest() override { ::unsetenv("SSL_CERT_FILE"); }

    // The peer's STARTTLS listener and account; `token` is copied on every mail. The login
    // is "trv+document" so a refused login here never shows in the peer test's own log,
    // which runs at the same time in another process.
    std::unique_ptr<CTrevantorDoc> Open(const std::string& password)
    {
        WriteConfig("[SMTP options]\nSMTPServer=localhost\nSMTPServerPort=" +
                    NetPeers::Get("SMTP_STARTTLS_PORT") +
                    "\nSecurity=1\nUserLoging=trv+document\nUserEmail=planner@example.com\n"
                    "UserPassword=" +
                    ScrambledPeerPassword(password) + "\nCCSupportEmail=" + token + "\n");
        auto document = NewDocument();
        document->SetMailClientFactory([] { return std::make_unique<CSmtp>(); });
        document->SetMailTextDialog(&dialog);
        return document;
    }

    // The one stored message with the token and the subject, read back into the folder.
    std::string OneSpooled(const std::string& subject)
    {
        std::vector<std::string> found;
        for (const std::string& path : SpooledWith(token)) {
            ReadBackMail(path, folder);
            if (SpooledBytes(folder.File("subject")) == subject)
                found.push_back(path);
        }
        EXPECT_EQ(found.size(), 1u) << subject;
        if (found.empty())
            return {};
        ReadBackMail(found.front(), folder);
        return SpooledBytes(found.front());
    }

    const std::string token = "document-" + std::to_string(::getpid()) + "@example.com";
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
    document->WaitForMails();
    EXPECT_EQ(dialog.asked, 1);
    EXPECT_EQ(document->GetSmtpClientCount(), 0);
    const std::string raw = OneSpooled("Week 12 " + token);
    ASSERT_FALSE(raw.empty());
    const std::string name = SpooledBytes(folder.File("attachment-0.name"));
    EXPECT_TRUE(name.starts_with("ACME_") && name.ends_with(".opt")) << name;
    EXPECT_EQ(SpooledBytes(folder.File("attachment-0")), SpooledBytes(tempFolder + name));
    EXPECT_NE(SpooledBytes(folder.File("body")).find("The plan of the week"), std::string::npos);
}

TEST_F(DocumentMailsTest, TheRunsAndReportsMailsArriveWithTheirSubjectsAndRecipients)
{
    auto document = Open("trv-secret");
    document->SendMail(2, false, true);
    document->SendMail(6, false, true, "Trip 4 " + token, "Stops", "driver@example.com;" + token);
    document->WaitForMails();
    const std::string rejections = OneSpooled(Translate("NonPossibleOrders_MailSubject"));
    EXPECT_NE(
        rejections.find("\r\nTo: <" + std::string(kMailSupportAddress) + ">,<" + token + ">\r\n"),
        std::string::npos);
    const std::string trip = OneSpooled("Trip 4 " + token);
    EXPECT_NE(trip.find("\r\nTo: <driver@example.com>,<" + token + ">\r\n"), std::string::npos);
}

TEST_F(DocumentMailsTest, ARefusedLoginIsTracedAndTheClientGoes)
{
    auto document = Open("wrong");
    const TraceCapture trace;
    document->SendMail(5, false, false, "Refused " + token, "text");
    document->WaitForMails();
    EXPECT_EQ(document->GetSmtpClientCount(), 0);
    const std::string expected = TranslateFormat("SendMailError", "Bad login or password");
    EXPECT_EQ(trace.LinesWith(expected).size(), 1u) << trace.Text();
    EXPECT_TRUE(SpooledWith("Refused " + token).empty());
}

} // namespace
