// The plan's mails: settings, recipients and contents by type, the plan's own mail, and the
// mail threads that deliver one message at a time without holding up the planner.

#include "document/ResultMails.h"

#include "DocumentFixture.h"
#include "KLV/AppGlobals.h"
#include "KLV/Folders.h"
#include "KLV/Translate.h"
#include "KLV/Utils.h"
#include "NetPeers.h"
#include "RecordingMailClient.h"
#include "RunDocumentFixture.h"
#include "document/MailClient.h"
#include "model/ModelContext.h"
#include "platform/Dispatcher.h"
#include "platform/Text.h"
#include "platform/UserPrompt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kReceiver = "ops@acme.org";

// Answers the subject and text question without a window. It notes the proposed subject even when
// it then refuses, and a refusal leaves the caller's strings untouched.
class FakeMailTextDialog : public CDlgSMTPTextAndSubject
{
  public:
    bool DoModal(std::string& subject, std::string& text) override
    {
        proposed.push_back(subject);
        if (!accept)
            return false;
        // An empty answer stands for a user who keeps the proposed subject and fills in just the
        // text.
        if (!answerSubject.empty())
            subject = answerSubject;
        text = answerText;
        return true;
    }

    bool accept = true;
    std::string answerSubject;
    std::string answerText = "See the plan";
    std::vector<std::string> proposed;
};

std::string ScrambledMailPassword(std::string text)
{
    // Scrambles the by-value copy in place, so the length stays the same. The configuration holds
    // the password in this form, and the client must receive it in clear.
    ScrambleText(text.data(), static_cast<int>(text.size()));
    return text;
}

// The tests keep their document in a local variable, so it is destroyed before the peer and the
// dialog it was given, which are members here.
class ResultMailsTest : public DocumentTest
{
  protected:
    ResultMailsTest()
    {
        // The slash is deliberate: it cannot stand in a file name, and the copy kept with the
        // error report is named after the company.
        trv::SetCompanyName("Acme/North");
        trv::SetCompanyAlias("ACME");
        // The plan's definitions, so that its copies can be written.
        InstallProgramDefinitions();
        // File names are appended to this string directly, so it has to end in a separator.
        tempFolder = CreateTempFolder();
    }

    // A document dated 13 December 2026, mailing through the recording peer.
    std::unique_ptr<CTrevantorDoc> Open()
    {
        auto document = NewDocument();
        // One day later than the clock on purpose. The file names are expected to carry 20261213,
        // so their date comes from the clock and not from the planning date.
        ModelContext().planningDate = trv::OleDate(2026, 12, 14);
        document->SetClock([] { return LocalSeconds(2026, 12, 13, 10, 30); });
        document->SetMailClientFactory(peer.Factory());
        document->SetMailTextDialog(&dialog);
        return document;
    }

    // The keys, after a configured receiver.
    void WriteMailSettings(const std::string& keys)
    {
        // The keys fall into the same section as the receiver, so a caller passes bare key lines,
        // each with its own line end.
        WriteConfig("[SMTP options]\nReceiverEmail=" + std::string(kReceiver) + "\n" + keys);
    }

    // The one mail the peer got, once its thread ended.
    std::shared_ptr<TRecordedMail> OnlyMail(CTrevantorDoc& document)
    {
        // The delivery runs on its own thread, so the peer's list is complete only after this
        // wait.
        document.WaitForMails();
        const auto mails = peer.Mails();
        EXPECT_EQ(mails.size(), 1u);
        // Without a mail the caller gets an empty record, not a null pointer: its checks then fail
        // one by one instead of crashing the test.
        return mails.empty() ? std::make_shared<TRecordedMail>() : mails.front();
    }

    int PromptsOf(const std::string& key) const
    {
        return static_cast<int>(std::count_if(prompt.calls.begin(), prompt.calls.end(),
                                              [&](const auto& call) { return call.key == key; }));
    }

    RecordingMailPeer peer;
    FakeMailTextDialog dialog;
    trv::RecordingUserPrompt prompt;
    std::string tempFolder;
};

TEST_F(ResultMailsTest, SettingsOfTheConfigurationReachTheClient)
{
    struct TCase
    {
        const char* name;
        std::string keys;
        std::vector<std::string> recipients;
        TMailSecurity security;
        std::string password;
    };
    // A missing Security key and a stored -1 both give startTls. 0, 2 and 3 select their own
    // modes, and the unknown 7 falls to none, not back to the default.
    const std::vector<TCase> cases = {
        {"built-in values", "", {kReceiver}, TMailSecurity::startTls, ""},
        {"copies to support",
         "CCSupportEmail=a@x.org;b@x.org\n",
         {kReceiver, "a@x.org", "b@x.org"},
         TMailSecurity::startTls,
         ""},
        {"stored default security", "Security=-1\n", {kReceiver}, TMailSecurity::startTls, ""},
        {"no security", "Security=0\n", {kReceiver}, TMailSecurity::none, ""},
        {"TLS", "Security=2\n", {kReceiver}, TMailSecurity::tls, ""},
        {"auto", "Security=3\n", {kReceiver}, TMailSecurity::automatic, ""},
        {"unknown security", "Security=7\n", {kReceiver}, TMailSecurity::none, ""},
        {"stored password",
         "UserPassword=" + ScrambledMailPassword("s3cret") + "\n",
         {kReceiver},
         TMailSecurity::startTls,
         "s3cret"},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.name);
        WriteMailSettings(test.keys);
        // OnlyMail expects exactly one mail, so those of the previous case have to go first.
        peer.mails.clear();
        auto document = Open();
        document->SendMail(2, false, false);
        const auto mail = OnlyMail(*document);
        EXPECT_EQ(mail->recipients, test.recipients);
        EXPECT_EQ(mail->security, test.security);
        EXPECT_EQ(mail->password, test.password);
        // No case sets the server, port, login or sender, so from here on the built-in values are
        // checked, whatever the keys of the case.
        EXPECT_EQ(mail->server, "localhost");
        EXPECT_EQ(mail->port, 587);
        EXPECT_TRUE(mail->authenticate);
        EXPECT_EQ(mail->login, "trevantor@localhost.invalid");
        // Without a configured UserName the built-in name is followed by the company's; a
        // configured name is used as it stands, as the next test shows.
        EXPECT_EQ(mail->senderName, "Usuario Trevantor. Acme/North");
        EXPECT_EQ(mail->sender, "trevantor@localhost.invalid");
        EXPECT_EQ(mail->replyTo, "trevantor@localhost.invalid");
        EXPECT_EQ(mail->priority, 3);
        EXPECT_EQ(mail->mailer, "Trevantor");
        EXPECT_TRUE(mail->delivered);
    }
}

TEST_F(ResultMailsTest, EachTypeHasItsSubjectBodyAndRecipients)
{
    struct TCase
    {
        int type;
        std::string subject;
        std::string body;
        std::vector<std::string> recipients;
    };
    // All types get the same call below, with a subject, a text and two recipients. Types 5 and 6
    // take over the subject and the text, and just type 6 takes the recipients; the others use
    // their own texts and the configured receiver.
    const std::vector<TCase> cases = {
        {1,
         Translate("NonLocatedOrders_MailSubject"),
         Translate("NonLocatedOrders_MailText"),
         {kReceiver}},
        {2,
         Translate("NonPossibleOrders_MailSubject"),
         Translate("NonPossibleOrders_MailText"),
         {kReceiver}},
        {4, Translate("Error_MailSubject") + " ACME", Translate("Error_MailText"), {kReceiver}},
        {5, "Late", "line", {kReceiver}},
        {6, "Late", "line", {"d1@x.org", "d2@x.org"}},
        {9, "TREVANTOR. Error", "", {kReceiver}},
    };
    WriteMailSettings("UserName=Planner\n");
    auto document = Open();
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.type);
        peer.mails.clear();
        document->SendMail(test.type, false, false, "Late", "line", "d1@x.org;d2@x.org");
        const auto mail = OnlyMail(*document);
        EXPECT_EQ(mail->subject, test.subject);
        // The body has three entries: the text, an empty line and the automatic mail notice. An
        // empty text, as in type 9, still keeps its place.
        EXPECT_EQ(mail->body,
                  (std::vector<std::string>{test.body, "", Translate("AutomaticMail")}));
        EXPECT_EQ(mail->recipients, test.recipients);
        EXPECT_EQ(mail->senderName, "Planner");
        // This holds for type 4 too: its copy of the plan is written to the folder but not
        // attached.
        EXPECT_TRUE(mail->attachments.empty());
    }
    // The error report keeps a copy of the plan, named without the company's separator.
    EXPECT_TRUE(std::filesystem::is_regular_file(tempFolder + "Error_Acme_North_20261213.opt"));
}

TEST_F(ResultMailsTest, MailToTheCustomerNeedsSenderAndReceiver)
{
    struct TCase
    {
        const char* name;
        const char* keys;
        bool sent;
    };
    const TCase cases[] = {
        {"nothing configured", "", false},
        {"sender only", "UserEmail=plan@acme.org\n", false},
        {"receiver only", "ReceiverEmail=ops@client.org\n", false},
        {"both", "UserEmail=plan@acme.org\nReceiverEmail=ops@client.org\n", true},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.name);
        // Written without WriteMailSettings, which would add a receiver and spoil the cases that
        // lack one.
        WriteConfig("[SMTP options]\n" + std::string(test.keys));
        peer.mails.clear();
        auto document = Open();
        // The third argument waits for the delivery, so the peer can be read at once. With the
        // sender or the receiver missing, not even a client is made.
        document->SendMail(5, true, true, "Late", "line");
        const auto mails = peer.Mails();
        ASSERT_EQ(mails.size(), test.sent ? 1u : 0u);
        if (test.sent) {
            EXPECT_EQ(mails.front()->recipients, std::vector<std::string>{"ops@client.org"});
            EXPECT_EQ(mails.front()->sender, "plan@acme.org");
        }
        EXPECT_EQ(document->GetSmtpClientCount(), 0);
    }
}

TEST_F(ResultMailsTest, ThePlansMailCarriesTheSavedPlanNamedAfterTheSubject)
{
    struct TCase
    {
        const char* name;
        std::string subject;
        std::string fileName;
    };
    const std::string longSubject(300, 'x');
    const std::string folderAndDate = tempFolder + "ACME_20261213 ";
    // Reserved characters become one space each, including the last one, so "a/b:c?" leaves a
    // space before the extension. An empty answer keeps the proposed subject, and the name then
    // ends at the date.
    const std::vector<TCase> cases = {
        {"reserved characters", "a/b:c?", "ACME_20261213 a b c .opt"},
        {"every reserved character", "1\\2/3:4?5*6\"7<8>9|0",
         "ACME_20261213 1 2 3 4 5 6 7 8 9 0.opt"},
        {"the proposed subject", "", "ACME_20261213.opt"},
        {"too long", longSubject,
         "ACME_20261213 " + longSubject.substr(0, 255 - folderAndDate.size()) + ".opt"},
    };
    WriteMailSettings("");
    auto document = Open();
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.name);
        peer.mails.clear();
        // The notice is counted per case, so the calls of the previous one have to go.
        prompt.calls.clear();
        dialog.answerSubject = test.subject;
        document->OnCmdMsg(33212);
        const auto mail = OnlyMail(*document);
        ASSERT_EQ(mail->attachments.size(), 1u);
        EXPECT_EQ(mail->attachments.front(), tempFolder + test.fileName);
        EXPECT_TRUE(std::filesystem::is_regular_file(mail->attachments.front()));
        EXPECT_EQ(mail->subject, test.subject.empty() ? "TREVANTOR ACME" : test.subject);
        EXPECT_EQ(mail->body.front(), "See the plan");
        // Told once the mail was sent, not before.
        trv::GetDispatcher().Pump();
        EXPECT_EQ(PromptsOf("MailSent"), 1);
    }
    // The case before it answered with 300 letters, yet the proposal is the standard one: an
    // answer does not become the next proposal.
    EXPECT_EQ(dialog.proposed.back(), "TREVANTOR ACME");
}

TEST_F(ResultMailsTest, AMailNotSentLeavesNoClientAndOnlyThePlansMailSaysSo)
{
    WriteMailSettings("");
    auto document = Open();
    // Refusing the dialog gives up the plan's mail, type 3, before anything is sent, and it is not
    // reported as an error.
    dialog.accept = false;
    document->SendMail(3, false, false);
    document->WaitForMails();
    EXPECT_EQ(document->GetSmtpClientCount(), 0);
    EXPECT_TRUE(prompt.calls.empty());

    // A client refusing a recipient: shown for the plan's mail only, traced always.
    dialog.accept = true;
    peer.refuseRecipients = true;
    const TraceCapture trace;
    document->SendMail(3, false, false);
    // Both mails fail on the refused recipient, but the single SendMailError counted below belongs
    // to the plan's mail; type 2 fails without a prompt.
    document->SendMail(2, false, false);
    document->WaitForMails();
    trv::GetDispatcher().Pump();
    EXPECT_EQ(PromptsOf("SendMailError"), 1);
    EXPECT_EQ(PromptsOf("MailSent"), 0);
    EXPECT_EQ(document->GetSmtpClientCount(), 0);
    // Nothing was ever delivered.
    for (const auto& mail : peer.Mails())
        EXPECT_FALSE(mail->delivered);
    const std::string text = trace.Text();
    EXPECT_NE(text.find("recipient refused"), std::string::npos) << text;
}

TEST_F(ResultMailsTest, TheRejectionsAndTheRunMailThroughTheDocument)
{
    WriteMailSettings("");
    auto document = Open();
    // The model and the run reach the mails by different ways: a callback taking the mail type,
    // and the run's interface, whose MailError sends the mail about orders not located.
    ModelContext().sendMail(2);
    static_cast<IRunContext&>(*document).MailError("C1 has no coordinates");
    document->WaitForMails();
    const auto mails = peer.Mails();
    ASSERT_EQ(mails.size(), 2u);
    // The peer lists the mails in the order they were started, so the rejections come first.
    EXPECT_EQ(mails[0]->subject, Translate("NonPossibleOrders_MailSubject"));
    EXPECT_EQ(mails[1]->subject, Translate("NonLocatedOrders_MailSubject"));
}

TEST_F(ResultMailsTest, MailsAreDeliveredOneAtATimeAndNoneOutlivesTheDocument)
{
    // Without a hold a delivery could end before the next one starts, and an overlap would go
    // unseen.
    peer.hold = std::chrono::milliseconds(40);
    WriteMailSettings("");
    auto document = Open();

    // A caller who waits finds the mail delivered.
    document->SendMail(5, false, true, "Now", "text");
    ASSERT_EQ(peer.Mails().size(), 1u);
    EXPECT_TRUE(peer.Mails().front()->delivered);

    // Started together, delivered one after the other.
    document->SendMail(5, false, false, "A", "text");
    document->SendMail(5, false, false, "B", "text");
    document->WaitForMails();
    EXPECT_EQ(peer.mostAtOnce.load(), 1);
    for (const auto& mail : peer.Mails())
        EXPECT_TRUE(mail->delivered);

    // A failed delivery is traced and its client goes all the same.
    {
        const TraceCapture trace;
        peer.fail = true;
        document->SendMail(5, false, false, "C", "text");
        document->WaitForMails();
        EXPECT_EQ(document->GetSmtpClientCount(), 0);
        EXPECT_NE(trace.Text().find("550 mailbox unavailable"), std::string::npos);
        // Set back because the last mail of this test has to be delivered.
        peer.fail = false;
    }

    // The document goes only once the mail under way has been delivered.
    peer.hold = std::chrono::milliseconds(150);
    document->SendMail(5, false, false, "D", "text");
    // The hold keeps the delivery under way, so its client is still counted when the document is
    // released next.
    EXPECT_EQ(document->GetSmtpClientCount(), 1);
    document.reset();
    EXPECT_TRUE(peer.Mails().back()->delivered);
}

TEST_F(ResultMailsTest, ThePlaceholderIsNeverARecipientAndNoReceiverSendsNothing)
{
    struct TCase
    {
        const char* name;
        std::string keys;
        std::vector<std::string> recipients; // empty: no mail
    };
    // The placeholder is recognised in any letter case and after a blank. In the last case the
    // receiver and the second copy drop out, which leaves the first copy as the one recipient.
    const std::vector<TCase> cases = {
        {"nothing configured", "", {}},
        {"the placeholder as receiver", "ReceiverEmail=support@localhost.invalid\n", {}},
        {"the placeholder among the copies",
         "ReceiverEmail=Support@LocalHost.invalid\nCCSupportEmail=a@x.org; "
         "support@localhost.invalid\n",
         {"a@x.org"}},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.name);
        WriteConfig("[SMTP options]\n" + test.keys);
        peer.mails.clear();
        const TraceCapture trace;
        auto document = Open();
        document->SendMail(2, false, true);
        const auto mails = peer.Mails();
        // Unlike a mail to the customer, this one gets its client even without recipients; it then
        // ends undelivered, with the reason in the trace.
        ASSERT_EQ(mails.size(), 1u);
        EXPECT_EQ(mails.front()->delivered, !test.recipients.empty());
        if (!test.recipients.empty())
            EXPECT_EQ(mails.front()->recipients, test.recipients);
        else
            EXPECT_NE(trace.Text().find("No receiver is configured for the mail"),
                      std::string::npos);
    }
}

TEST_F(ResultMailsTest, AFailedMailIsKeptInTheOutboxAndSentAtTheNextSend)
{
    WriteMailSettings("");
    auto document = Open();
    // The subject serves as the mark by which the kept mail is found again below.
    dialog.answerSubject = "Week 12";
    peer.fail = true;
    document->OnCmdMsg(33212);
    document->WaitForMails();
    // Read from the failed mail: the attachment was already set when the delivery failed, so its
    // path gives the file to compare with the outbox copy.
    const std::string plan = peer.Mails().front()->attachments.front();
    trv::GetDispatcher().Pump();
    // A plan's mail that could be kept is announced as kept, and not as sent.
    EXPECT_EQ(PromptsOf("MailKeptInOutbox"), 1);
    EXPECT_EQ(PromptsOf("MailSent"), 0);
    const CMailOutbox outbox(CompanyOutboxFolder());
    ASSERT_EQ(outbox.Entries().size(), 1u);
    const std::string planName = std::filesystem::path(plan).filename().string();
    // The outbox keeps its own copy of the plan: the temporary one may go.
    EXPECT_EQ(trv::test::ReadFileBytes(std::filesystem::path(outbox.Entries().front()) / planName),
              trv::test::ReadFileBytes(plan));

    // The server is back: the kept mail goes too, whole, and leaves the outbox.
    peer.fail = false;
    peer.mails.clear();
    // An unrelated mail is enough to send the kept one as well. The call waits, and both are with
    // the peer when it returns.
    document->SendMail(5, false, true, "Next", "text");
    const auto mails = peer.Mails();
    ASSERT_EQ(mails.size(), 2u);
    // Looked up by subject, so the test does not depend on which of the two goes first.
    const auto kept = std::find_if(mails.begin(), mails.end(),
                                   [](const auto& mail) { return mail->subject == "Week 12"; });
    ASSERT_NE(kept, mails.end());
    const TRecordedMail& mail = **kept;
    EXPECT_EQ(mail.body,
              (std::vector<std::string>{"See the plan", "", Translate("AutomaticMail")}));
    EXPECT_EQ(mail.recipients, std::vector<std::string>{kReceiver});
    ASSERT_EQ(mail.attachments.size(), 1u);
    // Just the file name is compared, because the kept mail may carry the outbox copy from another
    // folder.
    EXPECT_EQ(std::filesystem::path(mail.attachments.front()).filename(), planName);
    EXPECT_TRUE(mails[0]->delivered && mails[1]->delivered);
    // The same outbox object listed one entry before, so Entries reads the current state and not
    // one taken at construction.
    EXPECT_TRUE(outbox.Entries().empty());
}

TEST_F(ResultMailsTest, TheEndWaitsBoundedAndKeepsTheMailsNotBegun)
{
    // Each mail holds the server for a while; the end's wait is far shorter than all of them.
    peer.hold = std::chrono::milliseconds(300);
    const trv::test::TempFolder outboxFolder("trv_outbox");
    CMailDeliveries deliveries;
    // Delivered one after the other, four mails would hold the server for 1.2 seconds. The
    // deliveries are used here without a document, so each job brings its own client and outbox
    // folder.
    for (int mail = 0; mail < 4; ++mail) {
        TMailJob job;
        job.client = peer.Factory()();
        job.content.subject = "Trip " + std::to_string(mail);
        job.content.recipients = kReceiver;
        job.outbox = outboxFolder.Path().string();
        deliveries.Start(std::move(job), false);
    }
    deliveries.WaitAll(0.0001);
    EXPECT_EQ(deliveries.ClientCount(), 0);
    const auto mails = peer.Mails();
    const auto sent = std::count_if(mails.begin(), mails.end(),
                                    [](const auto& mail) { return mail->delivered.load(); });
    // At most the mail already begun can still go out. The rest must be in the outbox, so that
    // none is lost or kept twice: 1 sent leaves 3 entries, and 0 sent leaves 4.
    EXPECT_LE(sent, 1);
    EXPECT_EQ(CMailOutbox(outboxFolder.Path().string()).Entries().size(),
              4u - static_cast<std::size_t>(sent));
}

} // namespace
