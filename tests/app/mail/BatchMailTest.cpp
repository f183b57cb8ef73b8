// The program itself, planning a batch whose orders include one it cannot place: the mail of
// non-located orders leaves through the program's mail client and reaches the mail server.

#include "BatchCompany.h"
#include "KLV/Utils.h"
#include "NetPeers.h"
#include "SpooledMail.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <filesystem>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const auto* const batchMailPeers = UseNetPeers();

class BatchMailTest : public BatchCompanyTest
{
  protected:
    // The peer's account on `port`, a copy of every mail to `token`.
    void WriteMailSettings(const std::string& port, const std::string& token) const
    {
        std::string password = "trv-secret";
        ScrambleText(password.data(), static_cast<int>(password.size()));
        const std::pair<const char*, std::string> settings[] = {
            {"SMTPServer", "localhost"}, {"SMTPServerPort", port},   {"Security", "1"},
            {"UserLoging", "trv+batch"}, {"UserPassword", password}, {"CCSupportEmail", token},
        };
        for (const auto& [key, value] : settings)
            SetKey("Config.ini", "SMTP options", key, value);
    }

    int RunBatch(std::string& printed) const
    {
        return RunProgram("-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM SSL_CERT_FILE='" +
                              NetPeers::SmtpTrusted() + "'",
                          "/BATCH /ACME / / /G2 /Out.opt", printed);
    }

    std::string ProgramTrace() const
    {
        return trv::test::ReadFileBytes(program.File("Traces/Trevantor.log"));
    }

    std::size_t OutboxEntries() const
    {
        std::error_code error;
        std::size_t count = 0;
        for (const auto& entry :
             std::filesystem::directory_iterator(program.File("ACME/Outbox"), error))
            count += entry.is_directory() ? 1 : 0;
        return count;
    }

    // The first order's place made unknown: no coordinates, no address the gazetteer knows.
    void UnplaceFirstOrder() const
    {
        std::string orders = trv::test::ReadFileBytes(program.File("ACME/Orders.ord"));
        std::vector<std::string> fields;
        const std::size_t end = orders.find('\n');
        std::string first = orders.substr(0, end);
        std::size_t start = 0;
        for (std::size_t semicolon; (semicolon = first.find(';', start)) != std::string::npos;
             start = semicolon + 1)
            fields.push_back(first.substr(start, semicolon - start));
        fields.push_back(first.substr(start));
        fields[5] = "Nowhere";
        fields[6] = "00000";
        fields[7] = "Nowhere 1";
        fields[8] = "";
        fields[9] = "";
        std::string line;
        for (const std::string& field : fields)
            line += (line.empty() ? "" : ";") + field;
        program.Write("ACME/Orders.ord", line + orders.substr(end));
    }
};

} // namespace

TEST_F(BatchMailTest, TheBatchsMailReachesTheMailServer)
{
    ASSERT_NE(NetPeers::SmtpPort("SMTP_STARTTLS_PORT"), 0)
        << "the mail server did not start: /usr/bin/python3 needs the aiosmtpd module";
    const std::string token = "batch-" + std::to_string(::getpid()) + "@example.com";
    WriteMailSettings(NetPeers::Get("SMTP_STARTTLS_PORT"), token);
    SetKey("Config.ini", "SMTP options", "UserEmail", "planner@example.com");
    UnplaceFirstOrder();

    std::string printed;
    EXPECT_NE(RunBatch(printed), -1) << printed;
    const std::vector<std::string> stored = SpooledWith(token);
    ASSERT_EQ(stored.size(), 1u) << printed;
    const std::string raw = SpooledBytes(stored.front());
    EXPECT_NE(raw.find("\r\nTo: <" + token + ">\r\n"), std::string::npos);
    EXPECT_NE(raw.find("\r\nFrom: "), std::string::npos);
    EXPECT_NE(raw.find("\r\nX-Mailer: Trevantor\r\n"), std::string::npos);
    EXPECT_NE(raw.find("\r\nMessage-ID: <"), std::string::npos);
}

TEST_F(BatchMailTest, AFailedMailWaitsInTheOutboxAndTheNextStartSendsIt)
{
    ASSERT_NE(NetPeers::SmtpPort("SMTP_STARTTLS_PORT"), 0);
    const std::string token = "kept-" + std::to_string(::getpid()) + "@example.com";
    UnplaceFirstOrder();
    // A server that takes the connection and never greets: the batch ends all the same, its
    // mail given up after the greeting's wait and kept.
    const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ::getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length);
    ::listen(silent, 8);
    WriteMailSettings(std::to_string(ntohs(address.sin_port)), token);
    SetKey("Config.ini", "SMTP options", "Security", "0");

    std::string printed;
    EXPECT_NE(RunBatch(printed), -1) << printed;
    ::close(silent);
    EXPECT_THAT(ProgramTrace(), ::testing::HasSubstr("Server not responding"));
    EXPECT_EQ(OutboxEntries(), 1u);
    EXPECT_TRUE(SpooledWith(token).empty());

    // Then a server that refuses the placeholder sender: said so, and still kept.
    WriteMailSettings(NetPeers::Get("SMTP_STARTTLS_PORT"), token);
    EXPECT_NE(RunBatch(printed), -1) << printed;
    EXPECT_THAT(ProgramTrace(),
                ::testing::HasSubstr("Server returned error after sending MAIL FROM: 550 5.1.8"));
    EXPECT_EQ(OutboxEntries(), 2u);

    // A sender the server takes: the next start sends the kept mails, and the run its own.
    SetKey("Config.ini", "SMTP options", "UserEmail", "planner@example.com");
    EXPECT_NE(RunBatch(printed), -1) << printed;
    EXPECT_EQ(SpooledWith(token).size(), 3u) << printed;
    EXPECT_EQ(OutboxEntries(), 0u);
}
