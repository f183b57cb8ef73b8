// One message on the wire, as a scripted mail server reads it: the header block, the body lines
// and the attachments, and the message's own failures.

#include "KLV/Base64.h"
#include "ScriptedSmtpPeer.h"
#include "services/Smtp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace {

// Holds the two dashes that open a delimiter line; two more at its end make the closing delimiter.
const std::string kBoundaryLine = "--__MESSAGE__ID__54yg6f6h6y456345";

// A server that takes one message from a client speaking in clear without AUTH.
std::vector<std::string> OneMessageScript(int recipients)
{
    std::vector<std::string> script = {"send 220 peer ready\\r\\n", "recv", "send 250 peer\\r\\n",
                                       "recv", "send 250 sender ok\\r\\n"};
    // One reply for each RCPT TO. The count must equal the recipients the client names, or the
    // later replies answer the wrong commands.
    for (int i = 0; i < recipients; ++i) {
        script.push_back("recv");
        script.push_back("send 250 recipient ok\\r\\n");
    }
    // The text may follow only after the 354, and the last 250 answers the dot that ends it.
    script.insert(script.end(),
                  {"recv", "send 354 go ahead\\r\\n", "data", "send 250 stored\\r\\n"});
    return script;
}

// Binary mode keeps the bytes as given. The temporary stream closes at the end of the statement,
// so the file is complete before the client reads it.
void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A file of `size` bytes (zeros; the encoding does not care).
void WriteSized(const std::string& path, std::uintmax_t size)
{
    // resize_file needs an existing file, so an empty one is made first; growing it then avoids
    // holding megabytes in memory.
    std::ofstream(path, std::ios::binary).close();
    std::filesystem::resize_file(path, size);
}

// True when `run` stands in `lines` as consecutive lines.
bool HasRun(const std::vector<std::string>& lines, const std::vector<std::string>& run)
{
    // An empty run is found at the start of any list that has lines. With no lines at all the
    // result is false, because begin and end are then the same.
    return std::search(lines.begin(), lines.end(), run.begin(), run.end()) != lines.end();
}

// The error of a row may come from `fill` or from the delivery, and `run` is looked for only when
// `fill` went through.
struct MessageCase
{
    const char* name;
    // Fills the message on a client that already has a sender and one To recipient.
    std::function<void(CSmtp&, const TemporaryFolder&)> fill;
    int error;
    // Lines that must follow each other on the wire.
    std::vector<std::string> run;
};

} // namespace

TEST(SmtpMessage, EachMessageCaseOnTheWire)
{
    std::signal(SIGPIPE, SIG_IGN);
    // 54 bytes are 18 groups of three, so they give 72 Base64 characters without padding.
    const std::string piece54(54, 'Z');
    const std::string closing = kBoundaryLine + "--";
    std::vector<std::string> longTextRun;
    // Each line has its own letter, 'a' to 't', so a lost, doubled or swapped piece breaks the
    // run.
    for (int line = 0; line < 20; ++line)
        longTextRun.push_back(std::string(900, static_cast<char>('a' + line)));
    // The text ends in a line end, which leaves one empty line; the second stands before the
    // closing dot, as it does after any body.
    longTextRun.insert(longTextRun.end(), {"", "", "."});
    const MessageCase cases[] = {
        {"no body lines send one blank",
         [](CSmtp&, const TemporaryFolder&) {},
         0,
         {"Content-Transfer-Encoding: 8bit", "", " ", "", "."}},
        {"an empty subject keeps two blanks",
         [](CSmtp& client, const TemporaryFolder&) { client.SetSubject(""); },
         0,
         {"Subject:  ", "MIME-Version: 1.0"}},
        {"a 54-byte file is one full line and an empty one",
         [&](CSmtp& client, const TemporaryFolder& folder) {
             WriteBytes(folder.File("a.bin"), piece54);
             client.AttachFile(folder.File("a.bin"));
         },
         0,
         {"Content-Disposition: attachment; filename=\"a.bin\"", "", Base64Encode(piece54), "", "",
          closing, "", "."}},
        {"an empty file is one empty line",
         [](CSmtp& client, const TemporaryFolder& folder) {
             WriteBytes(folder.File("empty.bin"), "");
             client.AttachFile(folder.File("empty.bin"));
         },
         0,
         {"Content-Disposition: attachment; filename=\"empty.bin\"", "", "", "", closing, "", "."}},
        {"attachments just under the limit together",
         [](CSmtp& client, const TemporaryFolder& folder) {
             WriteSized(folder.File("first.bin"), 3 * 1024 * 1024);
             // Makes the sum 5243903, the largest that still passes. Each file alone is well below
             // it, so it is the total that counts.
             WriteSized(folder.File("second.bin"), 5243903 - 3 * 1024 * 1024);
             client.AttachFile(folder.File("first.bin"));
             client.AttachFile(folder.File("second.bin"));
         },
         0,
         {"", closing, "", "."}},
        {"attachments one byte over the limit",
         [](CSmtp& client, const TemporaryFolder& folder) {
             WriteSized(folder.File("first.bin"), 3 * 1024 * 1024);
             // One byte more than the row above, 5243904 together. The header of second.bin is
             // still expected on the wire, so the failure comes when the text is already under
             // way.
             WriteSized(folder.File("second.bin"), 5243904 - 3 * 1024 * 1024);
             client.AttachFile(folder.File("first.bin"));
             client.AttachFile(folder.File("second.bin"));
         },
         405,
         {"Content-Disposition: attachment; filename=\"second.bin\"", ""}},
        {"a missing file",
         [](CSmtp& client, const TemporaryFolder& folder) {
             client.AttachFile(folder.File("missing.bin"));
         },
         404,
         {}},
        {"a folder is no file",
         [](CSmtp& client, const TemporaryFolder& folder) { client.AttachFile(folder.File("")); },
         404,
         {}},
        {"the name follows the last slash or backslash",
         [&](CSmtp& client, const TemporaryFolder& folder) {
             // On Linux a backslash is an ordinary character of a file name, so this makes one
             // file with the whole string as its name, and the client has to cut it down to
             // week.opt.
             WriteBytes(folder.File("C:\\plans\\week.opt"), "x");
             client.AttachFile(folder.File("C:\\plans\\week.opt"));
         },
         0,
         {"Content-Type: application/octet-stream; name=\"week.opt\""}},
        {"a plan, a zip archive, says so",
         [&](CSmtp& client, const TemporaryFolder& folder) {
             // The four bytes that open a zip archive. The row above has the same extension but
             // other content and gets octet-stream, so the type follows the content.
             WriteBytes(folder.File("plan.opt"), std::string("PK\x03\x04", 4) + "rest");
             client.AttachFile(folder.File("plan.opt"));
         },
         0,
         {"Content-Type: application/zip; name=\"plan.opt\""}},
        {"no sender",
         [](CSmtp& client, const TemporaryFolder&) { client.SetSenderMail(""); },
         201,
         {}},
        {"no To recipient",
         [](CSmtp& client, const TemporaryFolder&) { client.DelRecipients(); },
         203,
         {}},
        {"a null address",
         [](CSmtp& client, const TemporaryFolder&) { client.AddToRecipient(""); },
         209,
         {}},
        {"an address that would leave its brackets",
         [](CSmtp& client, const TemporaryFolder&) {
             // Placed between < and > as it stands, this text would close the bracket, end the
             // line and add a second RCPT TO command, so it has to be refused with 209.
             client.AddToRecipient("b@example.com>\r\nRCPT TO:<c@example.com");
         },
         209,
         {}},
        {"priority 2",
         [](CSmtp& client, const TemporaryFolder&) { client.SetXPriority(2); },
         0,
         {"X-Priority: 2 (High)"}},
        {"priority 4",
         [](CSmtp& client, const TemporaryFolder&) { client.SetXPriority(4); },
         0,
         {"X-Priority: 4 (Low)"}},
        {"priority 7",
         [](CSmtp& client, const TemporaryFolder&) { client.SetXPriority(7); },
         0,
         {"X-Priority: 3 (Normal)"}},
        {"line ends inside a body line start new lines, never the message's end",
         [](CSmtp& client, const TemporaryFolder&) {
             // CR LF and a lone LF both start a new line. A line of one dot would end the message
             // in SMTP, so it goes out doubled as "..", and the MAIL FROM after it stays body
             // text.
             client.AppendBodyLine("one\r\n.\r\nMAIL FROM:<x@example.com>\ntwo");
         },
         0,
         {"", "one", "..", "MAIL FROM:<x@example.com>", "two", "", "."}},
        {"a body text longer than a block goes out whole",
         [](CSmtp& client, const TemporaryFolder&) {
             // All 20 lines go in with one call, 20 * 901 = 18020 bytes, and must come out like 20
             // separate lines.
             std::string text;
             for (int line = 0; line < 20; ++line)
                 text += std::string(900, static_cast<char>('a' + line)) + "\n";
             client.AppendBodyLine(text);
         },
         0, longTextRun},
        {"a long body line breaks at a character",
         [](CSmtp& client, const TemporaryFolder&) {
             // SMTP allows 998 bytes in a line before its CR LF. A cut there would fall between
             // the two bytes of the accented letter, so the line has to break at 997 and the
             // letter moves down whole. In the expected text "b" has its own literal, because the
             // hex escape would otherwise take it in as a digit.
             client.AppendBodyLine(std::string(997, 'a') + "\xc3\xa9" + "b");
         },
         0,
         {std::string(997, 'a'), "\xc3\xa9"
                                 "b"}},
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder and client for each row, so no file, recipient or setting carries over to
        // the next.
        TemporaryFolder folder;
        CSmtp client;
        client.SetAuthenticate(false);
        client.SetWaitScale(0.3);
        int error = 0;
        // Some rows are refused while the message is being filled, before there is any connection;
        // the others fail inside Deliver, in the second try.
        try {
            client.SetSenderMail("planner@example.com");
            client.AddToRecipient("a@example.com");
            client.SetSubject("Plan");
            c.fill(client, folder);
        } catch (const ECSmtp& refused) {
            error = refused.GetErrorNum();
        }
        // A refusal in `fill` ends the row here. No peer is started, since no client would ever
        // connect to it.
        if (error != 0) {
            EXPECT_EQ(error, c.error);
            continue;
        }
        ScriptedSmtpPeer peer(OneMessageScript(1));
        client.SetSMTPServer("127.0.0.1", peer.Port());
        try {
            client.Deliver();
        } catch (const ECSmtp& failure) {
            error = failure.GetErrorNum();
        }
        EXPECT_EQ(error, c.error);
        // Ends the dialogue before the peer is asked for its lines, so they are those of the whole
        // session.
        client.CloseSession();
        const std::vector<std::string> received = peer.Received();
        EXPECT_TRUE(HasRun(received, c.run)) << received.size() << " lines";
        // A message that failed inside its text is never ended, nor is a QUIT put in its text.
        if (error != 0) {
            EXPECT_EQ(std::count(received.begin(), received.end(), "."), 0);
        }
        // Ids below 400, such as 201 for no sender or 203 for no recipient, are left out of this
        // check.
        if (error >= 400) {
            EXPECT_EQ(std::count(received.begin(), received.end(), "QUIT"), 0);
        }
    }
}

// Needs no server: BuildHeaders returns the block as text, and the test reads it line by line.
TEST(SmtpMessage, TheHeaderBlockKeepsItsOrderAndEncodesWhatIsNotPlainText)
{
    CSmtp client;
    client.SetSenderName("Ana Peña");
    client.SetSenderMail("planner@example.com");
    client.SetReplyTo("replies@example.com");
    client.SetXMailer("Mailer");
    client.AddToRecipient("a@example.com");
    client.AddToRecipient("b@example.com");
    // The line end and the "Bcc:" after it must stay inside the subject. If they got through as
    // they are, Bcc would show up among the names collected below.
    client.SetSubject("Ruta \xc3\x81vila\r\nBcc: c@example.com");
    const std::string headers = client.BuildHeaders();
    std::vector<std::string> names;
    // Takes one line per turn and counts on CR LF after each of them, the last included, because
    // `start` moves on from the position found.
    for (std::size_t start = 0; start < headers.size();) {
        const std::size_t end = headers.find("\r\n", start);
        const std::string line = headers.substr(start, end - start);
        // A line that begins with a blank continues the field above it and has no name of its own.
        if (!line.empty() && line[0] != ' ')
            names.push_back(line.substr(0, line.find(':')));
        start = end + 2;
    }
    const std::vector<std::string> order = {"Date",
                                            "Message-ID",
                                            "From",
                                            "X-Mailer",
                                            "Reply-To",
                                            "X-Priority",
                                            "To",
                                            "Subject",
                                            "MIME-Version",
                                            "Content-type",
                                            "Content-Transfer-Encoding"};
    // The whole list is compared, so a field too many, such as a Bcc, fails as surely as a wrong
    // order.
    EXPECT_EQ(names, order);
    // Unique to the message, at the sender's domain.
    EXPECT_TRUE(std::regex_search(
        headers, std::regex(R"(\r\nMessage-ID: <\d+\.[0-9a-f]{24}@example\.com>\r\n)")))
        << headers;
    // Builds the block a second time. Both may fall in the same second and carry the same date, so
    // the difference has to come from the Message-ID; the first 200 characters are enough to show
    // it.
    EXPECT_NE(client.BuildHeaders().substr(0, 200), headers.substr(0, 200));
    EXPECT_NE(headers.find("\r\nTo: <a@example.com>,<b@example.com>\r\n"), std::string::npos);
    // Only the name is put in Base64 as an encoded word; the address stays outside it in plain
    // text. The leading CR LF in these searches ties each field to the start of a line.
    EXPECT_NE(headers.find("\r\nFrom: =?UTF-8?B?" + Base64Encode("Ana Peña") +
                           "?= <planner@example.com>\r\n"),
              std::string::npos);
    EXPECT_NE(headers.find("\r\nX-Mailer: Mailer\r\n"), std::string::npos);
    // "5 Mar 2024 09:07:03 +0100": two-digit time fields and the zone.
    const std::string date = headers.substr(0, headers.find("\r\n"));
    // regex_match has to cover the whole line, unlike the regex_search above, so a weekday before
    // the day or a zone name after the offset would fail.
    EXPECT_TRUE(std::regex_match(date, std::regex(R"(Date: \d{1,2} [A-Z][a-z]{2} \d{4} )"
                                                  R"(\d{2}:\d{2}:\d{2} [+-]\d{4})")))
        << date;
}
