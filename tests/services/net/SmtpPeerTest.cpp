/*
 * Opens CSmtp sessions against two kinds of server, the shared loopback mail server and a scripted
 * peer, and checks how encryption, login and broken replies are handled. Both tests run a table of
 * cases, each with a new client that is destroyed before the results are read. The first compares
 * the error number, the commands in the trace and the new lines of the server's authentication
 * log, and looks for secrets in the trace. The second compares the error number with the commands
 * the scripted peer received.
 */
#include "KLV/Base64.h"
#include "NetPeers.h"
#include "ScriptedSmtpPeer.h"
#include "services/Smtp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

const auto* const smtpPeers = UseNetPeers();

// A file that cannot be opened gives no lines, so a log that does not exist yet counts as empty.
std::vector<std::string> FileLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

// The commands the client wrote, as the trace shows them.
std::vector<std::string> SentCommands(const TraceCapture& trace)
{
    std::vector<std::string> sent;
    for (const std::string& line : trace.LinesWith("sent: ")) {
        // Skips past the six characters of "sent: ", whatever the trace puts before them.
        std::string command = line.substr(line.find("sent: ") + 6);
        // Without a " [" in the line, rfind returns npos and erase would throw; the minimum turns
        // that into erasing nothing at the end.
        command.erase(std::min(command.rfind(" ["), command.size())); // the source position
        // The argument of EHLO is dropped, so the expected lists need not know which name the
        // client gives.
        sent.push_back(command.starts_with("EHLO ") ? "EHLO" : command);
    }
    return sent;
}

// One session to open and what it must leave behind. An `error` of 0 means that OpenSession threw
// nothing.
struct PeerCase
{
    const char* name;
    const char* portKey;
    const char* host;
    TMailSecurity security;
    std::string trusted; // SSL_CERT_FILE
    int error;
    std::vector<std::string> sent;
    std::vector<std::string> authLog; // the peer's new lines
};

} // namespace

TEST(SmtpPeer, TlsIsVerifiedBeforeAnyCredentialAndAuthenticationRunsInsideIt)
{
    ASSERT_NE(NetPeers::SmtpPort("SMTP_STARTTLS_PORT"), 0)
        << "the mail server did not start: /usr/bin/python3 needs the aiosmtpd module";
    std::signal(SIGPIPE, SIG_IGN);
    const std::string trusted = NetPeers::SmtpTrusted();
    const std::string otherOnly = NetPeers::Get("SMTP_OTHER_CERT");
    // EHLO appears twice because what the server said in clear no longer counts after the upgrade
    // and must be asked again. The two masked lines are the answers to AUTH LOGIN, the user name
    // and then the password.
    const std::vector<std::string> upgraded = {"EHLO", "STARTTLS", "EHLO", "AUTH LOGIN",
                                               "***",  "***",      "QUIT"};
    // The refused certificates show where each mode stops: after STARTTLS when upgrading, before
    // any command when TLS comes first. Their empty authentication logs confirm that no login
    // reached the server. Hosts given by name and by address cover both ways of matching a
    // certificate.
    const PeerCase cases[] = {
        {"STARTTLS then LOGIN",
         "SMTP_STARTTLS_PORT",
         "localhost",
         TMailSecurity::startTls,
         trusted,
         0,
         upgraded,
         {"LOGIN trv tls accepted"}},
        {"TLS from the start then PLAIN",
         "SMTP_TLS_PORT",
         "127.0.0.1",
         TMailSecurity::tls,
         trusted,
         0,
         {"EHLO", "AUTH PLAIN ***", "QUIT"},
         {"PLAIN trv tls accepted"}},
        {"automatic upgrades when offered",
         "SMTP_STARTTLS_PORT",
         "127.0.0.1",
         TMailSecurity::automatic,
         trusted,
         0,
         upgraded,
         {"LOGIN trv tls accepted"}},
        {"none stays in clear, where AUTH is not offered",
         "SMTP_STARTTLS_PORT",
         "localhost",
         TMailSecurity::none,
         trusted,
         0,
         {"EHLO", "QUIT"},
         {}},
        {"STARTTLS to an untrusted certificate",
         "SMTP_STARTTLS_PORT",
         "localhost",
         TMailSecurity::startTls,
         otherOnly,
         414,
         {"EHLO", "STARTTLS"},
         {}},
        {"TLS to an untrusted certificate",
         "SMTP_TLS_PORT",
         "localhost",
         TMailSecurity::tls,
         otherOnly,
         414,
         {},
         {}},
        {"TLS to a certificate for another name",
         "SMTP_OTHER_NAME_PORT",
         "localhost",
         TMailSecurity::tls,
         trusted,
         414,
         {},
         {}},
        {"TLS to another name's certificate by address",
         "SMTP_OTHER_NAME_PORT",
         "127.0.0.1",
         TMailSecurity::tls,
         trusted,
         414,
         {},
         {}},
    };
    for (const PeerCase& c : cases) {
        SCOPED_TRACE(c.name);
        ::setenv("SSL_CERT_FILE", c.trusted.c_str(), 1);
        // The log keeps growing across cases and test processes, so its length is noted first and
        // just the lines added after it are compared.
        const std::size_t authBefore = FileLines(NetPeers::SmtpAuthLog()).size();
        TraceCapture trace;
        int error = 0;
        {
            // The client is destroyed at the end of this block, so commands written while closing
            // are in the trace before it is compared.
            CSmtp client;
            client.SetSMTPServer(c.host, NetPeers::SmtpPort(c.portKey));
            client.SetSecurityType(c.security);
            client.SetLogin("trv");
            client.SetPassword("trv-secret");
            client.SetWaitScale(0.3);
            try {
                client.OpenSession();
            } catch (const ECSmtp& failure) {
                error = failure.GetErrorNum();
            }
        }
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(SentCommands(trace), c.sent);
        std::vector<std::string> authLog = FileLines(NetPeers::SmtpAuthLog());
        authLog.erase(authLog.begin(), authLog.begin() + static_cast<long>(authBefore));
        // Other tests log in at the same time under "trv+<name>".
        std::erase_if(authLog, [](const std::string& line) {
            // The leading space ties the match to the user field: "LOGIN trv+delivery tls
            // accepted" is dropped, while "LOGIN trv tls accepted" stays.
            return line.find(" trv+") != std::string::npos;
        });
        EXPECT_EQ(authLog, c.authLog);
        const std::string text = trace.Text();
        // The password is searched for in plain form, and both credentials as LOGIN and PLAIN
        // encode them. The PLAIN string contains NUL bytes, so its length is given: 1 + 3 + 1 + 10
        // = 15. Without it the string would end at the first NUL and be empty.
        for (const std::string& secret :
             {std::string("trv-secret"), Base64Encode("trv"), Base64Encode("trv-secret"),
              Base64Encode(std::string("\0trv\0trv-secret", 15))})
            EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    }
    ::unsetenv("SSL_CERT_FILE");
}

TEST(SmtpPeer, InsideTlsRepliesStayBoundedAndAClosedServerEndsOnlyItsExchange)
{
    std::signal(SIGPIPE, SIG_IGN);
    const std::string certificate = NetPeers::SmtpCertificate();
    ASSERT_FALSE(certificate.empty());
    // The scripted peer needs the private key too, taken from the folder that holds the
    // certificate.
    const std::string key =
        (std::filesystem::path(certificate).parent_path() / "smtp-key.pem").string();
    ::setenv("SSL_CERT_FILE", certificate.c_str(), 1);
    std::string huge;
    // Adds 104 characters a time, so it stops after 193 lines at 20072. Each line starts with
    // "250-", which announces another one, so the reply never reaches its final line.
    while (huge.size() < 20000)
        huge += "250-" + std::string(96, 'x') + "\\r\\n";
    // The exchange shared by all cases: greeting, EHLO, the STARTTLS offer, the upgrade and the
    // second EHLO, now inside TLS. The case's own steps follow as the answer to that EHLO.
    const std::vector<std::string> upgrade = {"send 220 peer ready\\r\\n",
                                              "recv",
                                              "send 250-peer\\r\\n250 STARTTLS\\r\\n",
                                              "recv",
                                              "send 220 go ahead\\r\\n",
                                              "tls " + certificate + " " + key,
                                              "recv"};
    struct Case
    {
        const char* name;
        std::vector<std::string> rest;
        int error;
        std::vector<std::string> received;
    };
    // The endings differ in whether the reply was complete. After "250 peer" the session is open,
    // so the server leaving is no error; after "250-peer" more lines are due, so the same close
    // fails with 414. The oversized reply fails with 408 while the connection still works, so QUIT
    // still arrives.
    const Case cases[] = {
        {"a reply larger than the buffer",
         {"send " + huge},
         408,
         {"EHLO", "STARTTLS", "EHLO", "QUIT"}},
        {"gone before the goodbye",
         {"send 250 peer\\r\\n", "close"},
         0,
         {"EHLO", "STARTTLS", "EHLO"}},
        {"closed in the middle of a reply",
         {"send 250-peer\\r\\n", "close"},
         414,
         {"EHLO", "STARTTLS", "EHLO"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> script = upgrade;
        script.insert(script.end(), c.rest.begin(), c.rest.end());
        // Each case gets its own peer, created before the client because the client needs its
        // port.
        ScriptedSmtpPeer peer(script);
        int error = 0;
        {
            CSmtp client;
            client.SetSMTPServer("localhost", peer.Port());
            client.SetSecurityType(TMailSecurity::startTls);
            client.SetWaitScale(0.075);
            try {
                client.OpenSession();
            } catch (const ECSmtp& failure) {
                error = failure.GetErrorNum();
            }
        }
        EXPECT_EQ(error, c.error);
        // Compared after the client is gone, so a QUIT sent while closing is part of the list.
        EXPECT_EQ(peer.Received(), c.received);
    }
    ::unsetenv("SSL_CERT_FILE");
}
