/*
 * Drives a real CSmtp client against a scripted server on the loopback address and compares two
 * things: the error id the client ends with and the command lines the server took in.
 * RunScriptCases works through tables of rows, starting a new peer for each and letting
 * OpenScriptedSession open and destroy one client before the received lines are compared. The
 * DIGEST-MD5 test stands apart, because the response holds a value the client chooses; it takes
 * the response apart and computes the expected hash from that value.
 */
#include "KLV/Base64.h"
#include "NetPeers.h"
#include "ScriptedSmtpPeer.h"
#include "services/MD5.h"
#include "services/Smtp.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <map>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <string>
#include <vector>

namespace {

// An aggregate with defaults: a row writes {} for user and pw in clear, or {"user", key64} to
// change the password and keep the security at none.
struct SmtpAccount
{
    std::string login = "user";
    std::string password = "pw";
    TMailSecurity security = TMailSecurity::none;
};

// Opens a session against the peer, then destroys the client (which says QUIT when connected);
// the error id, 0 when the session opened.
int OpenScriptedSession(unsigned short port, const SmtpAccount& account)
{
    // Some scripts close the connection while the client may still write. The default action of
    // SIGPIPE would end the whole test program; ignored, the write fails with an error the client
    // can handle.
    std::signal(SIGPIPE, SIG_IGN);
    int error = 0;
    CSmtp client;
    client.SetSMTPServer("127.0.0.1", port);
    client.SetLogin(account.login);
    client.SetPassword(account.password);
    client.SetSecurityType(account.security);
    client.SetWaitScale(0.075); // 20 seconds become 1.5
    try {
        client.OpenSession();
        EXPECT_TRUE(client.IsConnected());
    } catch (const ECSmtp& failure) {
        error = failure.GetErrorNum();
        EXPECT_FALSE(client.IsConnected());
    }
    // The client is destroyed on leaving, so its goodbye comes before the caller asks the peer
    // what it received.
    return error;
}

// The doubled backslashes put the four characters \r\n into the step, not the two bytes CR and LF;
// the other send steps are written in the same escaped form.
const std::string kGreet = "send 220 peer ready\\r\\n";

// Makes a send step from real bytes: CR and LF become their two-character escapes and the rest
// passes unchanged. A backslash in `text` is not doubled, so callers pass text without one.
std::string Send(const std::string& text)
{
    std::string escaped;
    for (const char c : text)
        escaped += c == '\r' ? "\\r" : c == '\n' ? "\\n" : std::string(1, c);
    return "send " + escaped;
}

// The CRAM-MD5 answer worked out apart from the client, with OpenSSL: HMAC-MD5 keyed with the
// password, in lowercase hex after the login and a blank, all in Base64. `challenge` is the
// decoded text, not the Base64 form the 334 reply carries.
std::string CramResponse(const std::string& login, const std::string& password,
                         const std::string& challenge)
{
    // Room for the largest digest OpenSSL has; HMAC sets `length` to the 16 bytes of MD5, and only
    // those are turned into hex.
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_md5(), password.data(), static_cast<int>(password.size()),
         reinterpret_cast<const unsigned char*>(challenge.data()), challenge.size(), mac, &length);
    std::string hex;
    char digits[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(digits, sizeof digits, "%02x", mac[i]);
        hex += digits;
    }
    return Base64Encode(login + ' ' + hex);
}

// One row of a table. `error` is 0 for a session that opened, and `received` must match the peer's
// lines exactly, in number and order, so a missing or extra QUIT fails the row.
struct ScriptCase
{
    const char* name;
    std::vector<std::string> script;
    SmtpAccount account;
    int error;
    std::vector<std::string> received;
};

// The checks are EXPECT, not ASSERT, so a failing row does not stop the later ones; the trace
// names the row.
void RunScriptCases(const std::vector<ScriptCase>& cases)
{
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSmtpPeer peer(c.script);
        EXPECT_EQ(OpenScriptedSession(peer.Port(), c.account), c.error);
        EXPECT_EQ(peer.Received(), c.received);
    }
}

} // namespace

TEST(SmtpClient, RepliesAreFramedAndTheirFailuresNamed)
{
    // Each line is 102 bytes, so the loop stops after 197 lines with 20094. All begin with "250-",
    // which announces a further line, so the reply never reaches its end.
    std::string huge;
    while (huge.size() < 20000)
        huge += "250-" + std::string(96, 'x') + "\r\n";
    const SmtpAccount startTls{"user", "pw", TMailSecurity::startTls};
    const SmtpAccount automatic{"user", "pw", TMailSecurity::automatic};
    // The first row cuts "250-SIZE 1000" between "10" and "00", so the client has to join reads
    // before it looks for lines. QUIT is expected after 416, where the dialogue is still in step,
    // but not after 303, 400, 402 or 408 here.
    RunScriptCases({
        {"a reply split over three reads",
         {kGreet, "recv", "send 250-peer\\r\\n", "pause 0.1", "send 250-SIZE 10", "pause 0.1",
          "send 00\\r\\n250 HELP\\r\\n"},
         {},
         0,
         {"EHLO", "QUIT"}},
        {"a final line of the code alone",
         {kGreet, "recv", "send 250-peer\\r\\n250\\r\\n"},
         {},
         0,
         {"EHLO", "QUIT"}},
        {"a greeting refusing", {"send 554 go away\\r\\n"}, {}, 402, {}},
        {"closed in the middle of a reply",
         {kGreet, "recv", "send 250-peer\\r\\n", "close"},
         {},
         400,
         {"EHLO"}},
        {"silent", {"silent"}, {}, 402, {}},
        {"530 while authenticating ends without QUIT",
         {kGreet, "recv", "send 250-peer\\r\\n250 AUTH LOGIN\\r\\n", "recv",
          "send 530 5.7.0 Must issue STARTTLS first\\r\\n"},
         {},
         303,
         {"EHLO", "AUTH LOGIN"}},
        {"a reply larger than the buffer", {kGreet, "recv", Send(huge)}, {}, 408, {"EHLO"}},
        {"gone before the goodbye",
         {kGreet, "recv", "send 250 peer\\r\\n", "close"},
         {},
         0,
         {"EHLO"}},
        {"STARTTLS asked and not offered",
         {kGreet, "recv", "send 250-peer\\r\\n250 AUTH LOGIN\\r\\n"},
         startTls,
         416,
         {"EHLO", "QUIT"}},
        {"automatic without the offer stays in clear",
         {kGreet, "recv", "send 250 peer\\r\\n"},
         automatic,
         0,
         {"EHLO", "QUIT"}},
        {"none never upgrades",
         {kGreet, "recv", "send 250-peer\\r\\n250 STARTTLS\\r\\n"},
         {},
         0,
         {"EHLO", "QUIT"}},
    });
}

TEST(SmtpClient, MechanismsAreChosenInTheirOwnOrderAndSecretsStayOutOfTheTrace)
{
    // Must exist before the rows run, since the checks at the end read what they traced.
    TraceCapture trace;
    const std::string challenge = "<1896.697170952@postoffice.example.net>";
    const std::string sendChallenge = Send("334 " + Base64Encode(challenge) + "\r\n");
    // The HMAC block of MD5 is 64 bytes: a key of 64 is used as it is, one of 65 is hashed first.
    // The two passwords stand on either side of that border.
    const std::string key64(64, 'k'), key65(65, 'k');
    const std::string mechanisms = "send 250-peer\\r\\n250 AUTH ";
    // The PLAIN text needs its length, 8 = 1 + 4 + 1 + 2, because a plain literal would end at its
    // leading null. The 8000-character login gives 408 like an oversized reply, but nothing of it
    // was sent, so QUIT still follows. Empty credentials count as errors only when AUTH is
    // offered, as the last row shows.
    RunScriptCases({
        {"LOGIN before PLAIN",
         {kGreet, "recv", mechanisms + "PLAIN LOGIN\\r\\n", "recv", "send 334 VXNlcm5hbWU6\\r\\n",
          "recv", "send 334 UGFzc3dvcmQ6\\r\\n", "recv", "send 235 ok\\r\\n"},
         {},
         0,
         {"EHLO", "AUTH LOGIN", Base64Encode("user"), Base64Encode("pw"), "QUIT"}},
        {"PLAIN alone",
         {kGreet, "recv", "send 250-peer\\r\\n250 AUTH=PLAIN\\r\\n", "recv", "send 235 ok\\r\\n"},
         {},
         0,
         {"EHLO", "AUTH PLAIN " + Base64Encode(std::string("\0user\0pw", 8)), "QUIT"}},
        {"PLAIN refused",
         {kGreet, "recv", mechanisms + "PLAIN\\r\\n", "recv", "send 535 no\\r\\n"},
         {},
         302,
         {"EHLO", "AUTH PLAIN " + Base64Encode(std::string("\0user\0pw", 8)), "QUIT"}},
        {"CRAM-MD5 with a 64-byte password",
         {kGreet, "recv", mechanisms + "CRAM-MD5\\r\\n", "recv", sendChallenge, "recv",
          "send 235 ok\\r\\n"},
         {"user", key64},
         0,
         {"EHLO", "AUTH CRAM-MD5", CramResponse("user", key64, challenge), "QUIT"}},
        {"CRAM-MD5 with a 65-byte password",
         {kGreet, "recv", mechanisms + "CRAM-MD5\\r\\n", "recv", sendChallenge, "recv",
          "send 235 ok\\r\\n"},
         {"user", key65},
         0,
         {"EHLO", "AUTH CRAM-MD5", CramResponse("user", key65, challenge), "QUIT"}},
        {"DIGEST-MD5 without a nonce",
         {kGreet, "recv", mechanisms + "DIGEST-MD5\\r\\n", "recv",
          Send("334 " + Base64Encode("realm=\"here\",qop=\"auth\"") + "\r\n")},
         {},
         207,
         {"EHLO", "AUTH DIGEST-MD5", "QUIT"}},
        {"a command longer than the buffer is not sent",
         {kGreet, "recv", mechanisms + "LOGIN\\r\\n", "recv", "send 334 VXNlcm5hbWU6\\r\\n"},
         {std::string(8000, 'u'), "pw"},
         408,
         {"EHLO", "AUTH LOGIN", "QUIT"}},
        {"none of the four",
         {kGreet, "recv", mechanisms + "GSSAPI NTLM\\r\\n"},
         {},
         417,
         {"EHLO", "QUIT"}},
        {"empty login",
         {kGreet, "recv", mechanisms + "LOGIN\\r\\n"},
         {"", "pw"},
         204,
         {"EHLO", "QUIT"}},
        {"empty password",
         {kGreet, "recv", mechanisms + "LOGIN\\r\\n"},
         {"user", ""},
         205,
         {"EHLO", "QUIT"}},
        {"no AUTH offered", {kGreet, "recv", "send 250 peer\\r\\n"}, {"", ""}, 0, {"EHLO", "QUIT"}},
    });
    const std::string text = trace.Text();
    // These two finds show that the trace did record the dialogue; without them an empty trace
    // would pass the search for secrets below.
    EXPECT_NE(text.find("AUTH LOGIN"), std::string::npos);
    EXPECT_NE(text.find("AUTH PLAIN ***"), std::string::npos);
    for (const std::string& secret :
         {Base64Encode("user"), Base64Encode("pw"), Base64Encode(std::string("\0user\0pw", 8)),
          key64, CramResponse("user", key64, challenge)})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
}

namespace {

// finalize has to stand between the last update and the reading of the digest.
std::string Md5HexOf(const std::string& text)
{
    MD5 digest;
    digest.update(text.data(), text.size());
    digest.finalize();
    return digest.hex_digest();
}

// The fields of a DIGEST-MD5 response, quotes removed.
std::map<std::string, std::string> DigestFields(const std::string& response)
{
    std::map<std::string, std::string> fields;
    std::size_t start = 0;
    while (start < response.size()) {
        const std::size_t equals = response.find('=', start);
        std::size_t end;
        std::string value;
        // A quoted value runs to its closing quote, so a comma inside it does not cut it. The
        // ++end then steps past the quote, and both branches leave `end` on the separator.
        if (response[equals + 1] == '"') {
            end = response.find('"', equals + 2);
            value = response.substr(equals + 2, end - equals - 2);
            ++end;
        } else {
            end = response.find(',', equals);
            end = end == std::string::npos ? response.size() : end;
            value = response.substr(equals + 1, end - equals - 1);
        }
        fields[response.substr(start, equals - start)] = value;
        // Steps over the comma. In "nc=00000001,qop=auth" the first field has equals 2 and end 11,
        // so the value is 8 long and the next name starts at 12. After the last field `start` lies
        // beyond the size and the loop ends.
        start = end + 1;
    }
    return fields;
}

} // namespace

TEST(SmtpClient, DigestMd5AnswersTheChallengeWithAndWithoutRealm)
{
    for (const std::string realm : {"", "elwood.example.com"}) {
        SCOPED_TRACE(realm);
        const std::string challenge =
            (realm.empty() ? "" : "realm=\"" + realm + "\",") +
            "nonce=\"OA6MG9tEQGm2hh\",qop=\"auth\",charset=utf-8,algorithm=md5-sess";
        ScriptedSmtpPeer peer({kGreet, "recv", "send 250-peer\\r\\n250 AUTH DIGEST-MD5\\r\\n",
                               "recv", Send("334 " + Base64Encode(challenge) + "\r\n"), "recv",
                               "send 334 cnNwYXV0aD0x\\r\\n", "recv", "send 235 ok\\r\\n"});
        EXPECT_EQ(OpenScriptedSession(peer.Port(), {"chris", "secret"}), 0);
        const std::vector<std::string> received = peer.Received();
        // An ASSERT, because the indexes below need these lines: EHLO, AUTH, the response, the
        // empty answer to the second 334, and QUIT.
        ASSERT_EQ(received.size(), 5u);
        EXPECT_EQ(received[3], "");
        const std::string response = Base64Decode(received[2]);
        // Looked for in the raw text, since fields["realm"] gives "" both for an empty realm and
        // for one left out.
        EXPECT_EQ(response.find(",realm=") != std::string::npos, !realm.empty()) << response;
        auto fields = DigestFields(response);
        EXPECT_EQ(fields["charset"], "utf-8");
        EXPECT_EQ(fields["username"], "chris");
        EXPECT_EQ(fields["nonce"], "OA6MG9tEQGm2hh");
        EXPECT_EQ(fields["realm"], realm);
        EXPECT_EQ(fields["nc"], "00000001");
        EXPECT_EQ(fields["qop"], "auth");
        EXPECT_EQ(fields["digest-uri"], "smtp/127.0.0.1");
        // The client chooses this value, so only its form is checked here; the value itself goes
        // into the expected hash.
        const std::string cnonce = fields["cnonce"];
        EXPECT_EQ(cnonce.size(), 32u);
        EXPECT_EQ(cnonce.find_first_not_of("0123456789abcdef"), std::string::npos);
        // With md5-sess the hash of user, realm and password goes in as raw digest, not as hex
        // text, before the nonce and cnonce. Without a realm its place stays empty:
        // "chris::secret".
        MD5 inner;
        const std::string secret = "chris:" + realm + ":secret";
        inner.update(secret.data(), secret.size());
        inner.finalize();
        const std::string ha1 = Md5HexOf(inner.raw_digest() + ":OA6MG9tEQGm2hh:" + cnonce);
        const std::string ha2 = Md5HexOf("AUTHENTICATE:smtp/127.0.0.1");
        EXPECT_EQ(fields["response"],
                  Md5HexOf(ha1 + ":OA6MG9tEQGm2hh:00000001:" + cnonce + ":auth:" + ha2));
    }
}
