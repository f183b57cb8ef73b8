// Messages through the loopback mail server (STARTTLS, LOGIN), read back by Python's email
// package as a receiver would.

#include "NetPeers.h"
#include "SpooledMail.h"
#include "services/Smtp.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const auto* const mailPeers = UseNetPeers();

// Mail lines end in CR LF, so the body is compared with the carriage returns removed and the
// expected text can use plain line feeds.
std::string WithoutCarriageReturns(std::string text)
{
    std::erase(text, '\r');
    return text;
}

// The fixed seed gives the same bytes on each run, so a failure can be repeated. The generator
// restarts at each call, so a shorter result is the beginning of a longer one. Bytes span 0 to
// 255, including NUL and line ends that a text path would damage.
std::string RandomBinary(std::size_t size)
{
    std::mt19937 random(155);
    std::string bytes(size, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random() & 0xff);
    return bytes;
}

// A client for the STARTTLS listener with the peer's account, trusting its certificate.
void ConnectToPeer(CSmtp& client)
{
    ::setenv("SSL_CERT_FILE", NetPeers::SmtpTrusted().c_str(), 1);
    client.SetSMTPServer("localhost", NetPeers::SmtpPort("SMTP_STARTTLS_PORT"));
    client.SetSecurityType(TMailSecurity::startTls);
    // The part after the plus sign lets SmtpPeerTest leave these logins out when it compares the
    // server's shared authentication log.
    client.SetLogin("trv+delivery");
    client.SetPassword("trv-secret");
    client.SetWaitScale(0.75);
}

} // namespace

TEST(MailDelivery, AMessageArrivesWholeAndReadsBackByteForByte)
{
    ASSERT_NE(NetPeers::SmtpPort("SMTP_STARTTLS_PORT"), 0)
        << "the mail server did not start: /usr/bin/python3 needs the aiosmtpd module";
    std::signal(SIGPIPE, SIG_IGN);
    TemporaryFolder folder;
    const std::string small = RandomBinary(54);
    const std::string large = RandomBinary(100 * 1024);
    // A name quotes cannot hold travels percent-encoded.
    const std::string planName = "Plan \xc3\x81vila \"7\".opt";
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before it is attached.
    std::ofstream(folder.File("small.bin"), std::ios::binary) << small;
    std::ofstream(folder.File(planName), std::ios::binary) << large;
    const std::string token = "roundtrip-" + std::to_string(::getpid()) + "@example.com";
    // The letter after \xb1 is written as \x61 because a hex escape takes in all hex digits that
    // follow: a plain "a" there would be read as part of the escape.
    const std::string subject = "Ruta \xc3\x81vila-Pe\xc3\xb1\x61randa";
    {
        // The block ends the client before the spool is read.
        CSmtp client;
        ConnectToPeer(client);
        client.SetSenderName("Planner");
        client.SetSenderMail("planner@example.com");
        client.SetReplyTo("planner@example.com");
        client.SetXMailer("Trevantor");
        client.SetXPriority(3);
        client.AddToRecipient("first@example.com");
        client.AddToRecipient(token);
        client.SetSubject(subject);
        client.AppendBodyLine("First line");
        // A line starting with a dot needs care in SMTP, where a lone dot ends the message: the
        // sender doubles the leading dot and the receiver removes one. It must read back with a
        // single dot.
        client.AppendBodyLine(".dotted line");
        client.AppendBodyLine("\xc3\x9altima l\xc3\xadnea");
        client.AttachFile(folder.File("small.bin"));
        client.AttachFile(folder.File(planName));
        ASSERT_NO_THROW(client.Deliver());
    }
    const std::vector<std::string> stored = SpooledWith(token);
    // Two recipients still make one stored message, because both belong to the same delivery.
    ASSERT_EQ(stored.size(), 1u);
    ReadBackMail(stored.front(), folder);

    // Compares names and order exactly, so adding, dropping or moving a header in the client fails
    // here.
    EXPECT_EQ(SpooledBytes(folder.File("headers")),
              "Date\nMessage-ID\nFrom\nX-Mailer\nReply-To\nX-Priority\nTo\nSubject\nMIME-Version\n"
              "Content-Type\n");
    const std::string raw = SpooledBytes(stored.front());
    EXPECT_NE(raw.find("\r\nTo: <first@example.com>,<" + token + ">\r\n"), std::string::npos);
    EXPECT_NE(
        raw.find("Content-Type: multipart/mixed; boundary=\"__MESSAGE__ID__54yg6f6h6y456345\""),
        std::string::npos);
    EXPECT_EQ(SpooledBytes(folder.File("subject")), subject);
    EXPECT_EQ(WithoutCarriageReturns(SpooledBytes(folder.File("body"))),
              "First line\n.dotted line\n\xc3\x9altima l\xc3\xadnea");
    EXPECT_EQ(SpooledBytes(folder.File("attachment-0.name")), "small.bin");
    EXPECT_EQ(SpooledBytes(folder.File("attachment-0")), small);
    EXPECT_EQ(SpooledBytes(folder.File("attachment-1.name")), planName);
    EXPECT_EQ(SpooledBytes(folder.File("attachment-1")), large);
    ::unsetenv("SSL_CERT_FILE");
}

TEST(MailDelivery, DeliveringTwiceSendsTwoMailsOverOneConnection)
{
    std::signal(SIGPIPE, SIG_IGN);
    const std::string token = "twice-" + std::to_string(::getpid()) + "@example.com";
    // Started before the client exists, so the trace holds its connection line.
    const TraceCapture trace;
    {
        CSmtp client;
        ConnectToPeer(client);
        client.SetSenderMail("planner@example.com");
        client.AddToRecipient(token);
        client.SetSubject("Twice");
        ASSERT_NO_THROW(client.Deliver());
        // The first delivery must leave the session open; the second then reuses it, which the
        // single "connecting to" line below confirms.
        EXPECT_TRUE(client.IsConnected());
        ASSERT_NO_THROW(client.Deliver());
    }
    EXPECT_EQ(SpooledWith(token).size(), 2u);
    EXPECT_EQ(trace.LinesWith("connecting to").size(), 1u);
    ::unsetenv("SSL_CERT_FILE");
}
