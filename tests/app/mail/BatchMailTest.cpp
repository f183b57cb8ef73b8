// The program itself, planning a batch whose orders include one it cannot place: the mail of
// non-located orders leaves through the program's mail client and reaches the mail server.

#include "BatchCompany.h"
#include "KLV/Utils.h"
#include "NetPeers.h"
#include "SpooledMail.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace {

const auto* const batchMailPeers = UseNetPeers();

class BatchMailTest : public BatchCompanyTest
{
  protected:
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
    std::string password = "trv-secret";
    ScrambleText(password.data(), static_cast<int>(password.size()));
    const std::pair<const char*, std::string> settings[] = {
        {"SMTPServer", "localhost"}, {"SMTPServerPort", NetPeers::Get("SMTP_STARTTLS_PORT")},
        {"Security", "1"},           {"UserLoging", "trv+batch"},
        {"UserPassword", password},  {"CCSupportEmail", token},
    };
    for (const auto& [key, value] : settings)
        SetKey("Config.ini", "SMTP options", key, value);
    UnplaceFirstOrder();

    std::string printed;
    const int exitCode = RunProgram("-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "
                                    "SSL_CERT_FILE='" +
                                        NetPeers::SmtpTrusted() + "'",
                                    "/BATCH /ACME / / /G2 /Out.opt", printed);
    EXPECT_NE(exitCode, -1) << printed;
    const std::vector<std::string> stored = SpooledWith(token);
    ASSERT_EQ(stored.size(), 1u) << printed;
    const std::string raw = SpooledBytes(stored.front());
    EXPECT_NE(raw.find("\r\nTo: <support@localhost.invalid>,<" + token + ">\r\n"),
              std::string::npos);
    EXPECT_NE(raw.find("\r\nFrom: "), std::string::npos);
    EXPECT_NE(raw.find("\r\nX-Mailer: "), std::string::npos);
}
