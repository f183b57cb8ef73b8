// The update notice: when it goes, to whom, with which account and text, and that a failing
// server never ends the start-up.

#include "services/UpdateNotice.h"

#include "../document/RecordingMailClient.h"
#include "KLV/AppGlobals.h"
#include "KLV/Utils.h"
#include "NetPeers.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fstream>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The account every row starts from. It has neither a Security nor a UserPassword key, so the
// plain rows show what their absence gives: startTls and an empty password. Rows add keys by
// appending to this text, which works only while it ends in a newline and [SMTP options] is its
// last section.
const std::string kNoticeAccount = "[SMTP options]\nUserEmail=plant@example.com\n"
                                   "SMTPServer=mail.example.com\nSMTPServerPort=2525\n"
                                   "UserLoging=plant\nReceiverEmail=desk@example.com\n";

// ScrambleText works in place on a buffer of given length, so the text is taken by value and the
// caller's string stays as it was. The result is written behind "UserPassword=" and has to survive
// as the rest of that one line.
std::string ScrambledNoticePassword(std::string text)
{
    ScrambleText(text.data(), static_cast<int>(text.size()));
    return text;
}

// One row: the two files to write and the mail to expect. The receiver, security and password are
// compared only when `sent` is true; in the other rows they are fillers.
struct NoticeCase
{
    const char* name;
    std::string version;       // the downloaded version file
    std::string configuration; // the configuration file
    bool sent;
    std::string receiver;
    TMailSecurity security;
    std::string password;
};

// A loopback port nobody listens on.
unsigned short ClosedPort()
{
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so sin_port is 0 and bind lets the system pick a free port. getsockname then tells
    // which one, and closing the socket leaves it without a listener.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);
    // The port is in network byte order here; the configuration file needs it as an ordinary
    // number.
    return ntohs(address.sin_port);
}

} // namespace

TEST(UpdateNotice, GoesOnlyWhenWantedAndConfiguredWithTheAccountOfTheSettings)
{
    // The expected subject carries the company name and the expected sender name the alias, so
    // both are set before any case runs.
    trv::SetCompanyName("Acme North");
    trv::SetCompanyAlias("ACME");
    // Ends at the equals sign, so each row adds its own value, the refusing ones too.
    const std::string yes = "[CONFIGURATION]\nSEND_UPDATES=";
    const TMailSecurity startTls = TMailSecurity::startTls;
    const NoticeCase cases[] = {
        {"YES", yes + "YES\n", kNoticeAccount, true, "desk@example.com", startTls, ""},
        {"Y", yes + "Y\n", kNoticeAccount, true, "desk@example.com", startTls, ""},
        {"SI", yes + "SI\n", kNoticeAccount, true, "desk@example.com", startTls, ""},
        {"S", yes + "S\n", kNoticeAccount, true, "desk@example.com", startTls, ""},
        {"a missing key", "[CONFIGURATION]\n", kNoticeAccount, true, "desk@example.com", startTls,
         ""},
        {"NO", yes + "NO\n", kNoticeAccount, false, "", startTls, ""},
        {"yes in lower case", yes + "yes\n", kNoticeAccount, false, "", startTls, ""},
        {"the version file's receiver", yes + "YES\nRECEIVER=boss@example.com\n", kNoticeAccount,
         true, "boss@example.com", startTls, ""},
        {"no receiver configured", yes + "YES\n", "[SMTP options]\nUserEmail=plant@example.com\n",
         false, "", startTls, ""},
        {"no sender configured", yes + "YES\n", "[SMTP options]\nReceiverEmail=desk@example.com\n",
         false, "", startTls, ""},
        {"Security 3 is automatic", yes + "YES\n", kNoticeAccount + "Security=3\n", true,
         "desk@example.com", TMailSecurity::automatic, ""},
        {"Security 2 is TLS", yes + "YES\n", kNoticeAccount + "Security=2\n", true,
         "desk@example.com", TMailSecurity::tls, ""},
        {"Security 0 is none", yes + "YES\n", kNoticeAccount + "Security=0\n", true,
         "desk@example.com", TMailSecurity::none, ""},
        {"a stored password is unscrambled", yes + "YES\n",
         kNoticeAccount + "UserPassword=" + ScrambledNoticePassword("s3cret!") + "\n", true,
         "desk@example.com", TMailSecurity::startTls, "s3cret!"},
    };
    for (const NoticeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder and a new peer for each case, so the mail count below belongs to this case
        // alone.
        TemporaryFolder folder;
        // The unnamed stream is closed at the end of the statement, so the file is complete before
        // the notice reads it.
        std::ofstream(folder.File("version.ini")) << c.version;
        std::ofstream(folder.File("Config.ini")) << c.configuration;
        RecordingMailPeer peer;
        // The peer's factory stands in for the mail client, so the mail is recorded and can be
        // compared field by field.
        SendUpdateNoticeMail("Configuracion 7 | Ejecutable 3.2", folder.File("version.ini"),
                             folder.File("Config.ini"), peer.Factory());
        const auto mails = peer.Mails();
        // An ASSERT, since front() below needs one mail to be there; a wrong count ends the whole
        // test, not just this case.
        ASSERT_EQ(mails.size(), c.sent ? 1u : 0u);
        if (!c.sent)
            continue;
        const TRecordedMail& mail = *mails.front();
        EXPECT_TRUE(mail.delivered);
        // The whole list is compared: a RECEIVER in the version file replaces the configured
        // address and is not added to it.
        EXPECT_EQ(mail.recipients, std::vector<std::string>{c.receiver});
        EXPECT_EQ(mail.security, c.security);
        EXPECT_EQ(mail.password, c.password);
        EXPECT_EQ(mail.server, "mail.example.com");
        EXPECT_EQ(mail.port, 2525);
        EXPECT_TRUE(mail.authenticate);
        EXPECT_EQ(mail.login, "plant");
        EXPECT_EQ(mail.sender, "plant@example.com");
        EXPECT_EQ(mail.replyTo, "plant@example.com");
        EXPECT_EQ(mail.senderName, "Usuario Trevantor. ACME");
        EXPECT_EQ(mail.subject, "Actualizado al cliente [Acme North] nueva version");
        EXPECT_EQ(mail.mailer, "Trevantor");
        EXPECT_EQ(mail.priority, 3);
        EXPECT_EQ(mail.body, (std::vector<std::string>{"Detalle de la actualizacion:\n",
                                                       "Configuracion 7 | Ejecutable 3.2"}));
    }
}

TEST(UpdateNotice, AnUnreachableServerIsTracedAndTheStartUpGoesOn)
{
    TemporaryFolder folder;
    // The notice must be wanted and have both a sender and a receiver here. Otherwise it would be
    // skipped without trying the server, and no failure would be traced.
    std::ofstream(folder.File("version.ini")) << "[CONFIGURATION]\nSEND_UPDATES=YES\n";
    std::ofstream(folder.File("Config.ini"))
        << "[SMTP options]\nUserEmail=plant@example.com\nReceiverEmail=desk@example.com\n"
           "SMTPServer=127.0.0.1\nSMTPServerPort="
        << ClosedPort() << "\n";
    // Set up before the call, so that the line written during it is caught. No factory is passed
    // below, so the default mail client really tries the closed port.
    const TraceCapture trace;
    EXPECT_NO_THROW(
        SendUpdateNoticeMail("details", folder.File("version.ini"), folder.File("Config.ini")));
    EXPECT_EQ(trace.LinesWith("No se ha podido enviar el aviso de actualizacion").size(), 1u)
        << trace.Text();
}
