// The start-up's look for a newer version against the loopback update site, and the whole chain
// the planner's Yes starts: packages verified and installed, the notice mailed, a restart.

#include "app/VersionCheck.h"

#include "BatchCompany.h"
#include "KLV/AppGlobals.h"
#include "KLV/Fetch.h"
#include "KLV/FileTypes.h"
#include "KLV/Folders.h"
#include "KLV/Translate.h"
#include "KLV/Utils.h"
#include "QtTestApplication.h"
#include "SpooledMail.h"
#include "UpdateSite.h"
#include "app/QtStartupUi.h"
#include "app/TrevantorApp.h"
#include "dialogs/DlgInfoActualizacion.h"
#include "platform/Process.h"
#include "platform/Profile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <string>

namespace {

const auto* const versionCheckPeers = UseNetPeers();

// The update question is a window: the binary's application is a widgets one from the start
// (the batch company's fixture would otherwise make a core application first).
class UpdateWidgetsEnvironment : public ::testing::Environment
{
  public:
    // Google Test calls this once before the first test runs, thus before a fixture is
    // constructed, which is what lets the widgets application come first.
    void SetUp() override { trv::test::EnsureApplication(); }
};
// Registered during static initialisation, ahead of the test run. Google Test takes ownership of
// the object, so it must not be deleted here.
const auto* const updateWidgets = ::testing::AddGlobalTestEnvironment(new UpdateWidgetsEnvironment);
using trv::test::UpdateSite;

// The splash as the check writes it.
class RecordingSplashUi : public StartupUi
{
  public:
    void SetSplashText(int line, const std::string& text) override
    {
        StartupUi::SetSplashText(line, text);
    }
    // The line is used as an index without a check, so only 0 to 3 are valid.
    void SetSplashTextColor(int line, unsigned colour) override { colours[line] = colour; }
    std::unique_ptr<MainFrame> CreateMainFrame(CTrevantorDoc&) override { return nullptr; }

    unsigned colours[4] = {};
};

// Sets the company to ACME and sends update requests to the local site for the length of one test.
class VersionCheckTest : public BatchCompanyTest
{
  protected:
    // The variable gets the site's address without its last character. The address must be
    // complete before a check runs, because the checks take it from the environment.
    VersionCheckTest()
        : siteAddress("TREVANTOR_UPDATE_SITE", site.Url().substr(0, site.Url().size() - 1))
    {
        trv::SetCompanyAlias("ACME");
        CFetch::ResetDefinitionFiles();
    }

    void PublishVersions(const std::string& text) const
    {
        site.Serve("ACME/ACME_LastVersion.txt", text);
    }

    // Must stay declared before siteAddress: members are built in declaration order, and the
    // initialiser of siteAddress calls site.Url().
    trv::test::UpdateSite site{"check"};
    trv::test::EnvironmentOverride siteAddress;
};

TEST_F(VersionCheckTest, ComparesEachPublishedVersionWithTheInstalledOne)
{
    const std::string file = program.Write(
        "versions.txt", "[NEWER]\nFILEVERSION1=5\nFILEVERSION2=10\n[EQUAL]\nFILEVERSION1=5\n"
                        "FILEVERSION2=9\nFILEVERSION3=9\nFILEVERSION4=9\n[LOWER]\nFILEVERSION1=4\n"
                        "[ZERO]\nFILEVERSION1=0\n[WORDS]\nFILEVERSION1=five\nFILEVERSION2=3\n");
    struct Case
    {
        const char* section;
        const char* installed;
        bool newer;
        // The text expected back, not what the file holds: when nothing newer is published the
        // installed version comes back, so LOWER with its 4 still expects 5.9.9.9.
        const char* published;
        const char* installedText;
        // Whether a line for the update question is expected. A section that is missing or
        // publishes 0 gives none, while an equal or older version still gives an OK line.
        bool line;
    };
    const Case cases[] = {
        {"NEWER", "5.9.9.9", true, "5.10.0.0", "5.9.9.9", true},
        {"EQUAL", "5.9.9.9", false, "5.9.9.9", "5.9.9.9", true},
        {"LOWER", "5.9.9.9", false, "5.9.9.9", "5.9.9.9", true},
        {"ZERO", "5.9.9.9", false, "5.9.9.9", "5.9.9.9", false},
        {"MISSING", "5.9.9.9", false, "5.9.9.9", "5.9.9.9", false},
        {"NEWER", "0.0.0.0", true, "5.10.0.0", " _ _ _ _ _ ", true},
        // A word reads 0: 0.3.0.0 is older than 5.9.9.9.
        {"WORDS", "5.9.9.9", false, "5.9.9.9", "5.9.9.9", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + " against " + c.installed);
        std::string published, installed, text;
        EXPECT_EQ(CompruebaVersion("Program", c.section, file, ParseFileVersion(c.installed),
                                   published, installed, text),
                  c.newer);
        EXPECT_EQ(published, c.published);
        EXPECT_EQ(installed, c.installedText);
        ASSERT_EQ(!text.empty(), c.line);
        if (c.line) {
            // The line begins with its status, which the update question reads.
            EXPECT_EQ(text.substr(0, 2), c.newer ? "KO" : "OK");
            EXPECT_THAT(text, ::testing::EndsWith("##"));
        }
    }
}

TEST_F(VersionCheckTest, TheCustomDataVersionFollowsItsInclude)
{
    const std::string custom = program.File("ACME/Configuration/CustomData.ini");
    const std::string absolute =
        program.Write("elsewhere.ini", "[VERSION]\nFILEVERSION1=3\nFILEVERSION2=4\n");
    // The relative name is found in the program's folder, where this file is written, and not
    // beside CustomData.ini in ACME/Configuration.
    program.Write("included.ini", "[VERSION]\nFILEVERSION1=1\nFILEVERSION2=2\n");
    for (const auto& [include, expected] :
         {std::pair<std::string, const char*>{"included.ini", "1.2.0.0"},
          {absolute, "3.4.0.0"},
          {"", " _ _ _ _ _ "}}) {
        SCOPED_TRACE(include);
        // The file's own version is set to 0 so that the version can come only from the include;
        // with an empty include there is none, and the placeholder is expected.
        trv::WriteProfileString("VERSION", "FILEVERSION1", "0", custom);
        trv::WriteProfileString("FILE", "INCLUDE", include, custom);
        // The keys have just been rewritten, so cached profile contents are dropped before the
        // version is read again.
        trv::ClearProfileCache();
        EXPECT_EQ(InstalledCustomDataVersion().InstalledText(), expected);
    }
    // INCLUDE is still empty from the last pass, so the 7 can come only from the file's own
    // section.
    trv::WriteProfileString("VERSION", "FILEVERSION1", "7", custom);
    trv::ClearProfileCache();
    EXPECT_EQ(InstalledCustomDataVersion().Text(), "7.0.0.0");
}

TEST_F(VersionCheckTest, TheVersionFileComesFromTheCompanysFolder)
{
    PublishVersions("[VERSION]\nFILEVERSION1=5\nFILEVERSION2=10\n");
    RecordingSplashUi ui;
    // Given in lower case on purpose: the check rewrites the caller's string to ACME, and the
    // paths asked of the site use the upper-case form.
    std::string alias = "acme";
    TVersionCheck check;
    EXPECT_EQ(CheckLastVersion(ui, alias, false, ParseFileVersion("5.9.9.9"), check), 1);
    EXPECT_EQ(alias, "ACME");
    EXPECT_EQ(check.versionFile, CreateTempFolder() + "ACME_LastVersion.txt");
    EXPECT_TRUE(std::filesystem::exists(check.versionFile));
    EXPECT_EQ(ui.SplashText(0), Translate("CheckingForUpdates"));
    // The heading and the executable's line; the custom data publishes nothing.
    EXPECT_EQ(std::count(check.updateText.begin(), check.updateText.end(), '#'), 4);
    EXPECT_EQ(check.newsFile, CreateTempFolder() + "whatsnew.txt");
    EXPECT_EQ(site.Asked(), R"(["ACME/ACME_LastVersion.txt", "ACME/whatsnew.txt"])");

    // A company the site has no file for: the 404 page is not kept, nothing is published.
    std::string other = "other";
    // A fresh result, so that nothing left from the successful check above can pass for an answer
    // about this company.
    TVersionCheck none;
    EXPECT_EQ(CheckLastVersion(ui, other, false, ParseFileVersion("5.9.9.9"), none), 0);
    EXPECT_FALSE(std::filesystem::exists(none.versionFile));
    EXPECT_TRUE(none.updateText.empty());
}

TEST_F(VersionCheckTest, SwitchedOffOrUnreachableTheStartGoesOn)
{
    PublishVersions("[VERSION]\nFILEVERSION1=9\n");
    SetKey("Config.ini", "Enviroment options", "CheckUpdates", "0");
    RecordingSplashUi ui;
    std::string alias = "ACME";
    TVersionCheck check;
    EXPECT_EQ(CheckLastVersion(ui, alias, false, ParseFileVersion("5.9.9.9"), check), 0);
    // Switched off means that no request is made at all, not that an answer is ignored: the site
    // holds a newer version and was asked for nothing.
    EXPECT_EQ(site.Asked(), "[]");
    EXPECT_TRUE(check.versionFile.empty());

    SetKey("Config.ini", "Enviroment options", "CheckUpdates", "1");
    // Shadows the fixture's address until the end of this test, then is undone first. Nothing is
    // expected to listen on loopback port 1, so the connection fails and the check must return 0.
    trv::test::EnvironmentOverride unreachable("TREVANTOR_UPDATE_SITE", "http://127.0.0.1:1");
    EXPECT_EQ(CheckLastVersion(ui, alias, false, ParseFileVersion("5.9.9.9"), check), 0);
    EXPECT_EQ(ui.SplashText(3), "Error conexión actualizaciones!");
    EXPECT_EQ(ui.colours[3], 0x0000FFu);
}

// The planner's answers to the update question, through the program's start-up.
class UpdateChainTest : public VersionCheckTest
{
  protected:
    // Order matters: ServeProgram uses the key, the custom package and the token, so they are made
    // before it is called.
    UpdateChainTest()
    {
        RegisterUpdateForms();
        SetKey("Empresa.ini", "AliasEmpresa", "Distribuciones Meseta", "ACME");
        // A short text in place of a real program, so a test can tell by its contents whether the
        // update replaced it.
        executable = program.Write("bin/trevantor", "old program");
        QtStartupUi::SetUpdatedProgram(executable,
                                       [this](const std::string& path) { restarted = path; });
        const std::string key = site.MakeKey("site");
        // The public side the installer checks against lies in the program's folder, so packages
        // signed with the "site" key verify.
        std::filesystem::copy_file(key, program.File("update-key.pem"));
        custom = site.Zip(
            {{"ACME/Configuration/CustomData.ini", "[VERSION]\nFILEVERSION1=1\nFILEVERSION2=2\n"}});
        // The process id keeps notices of another run out of the count of mails holding this
        // token.
        token = "update-" + std::to_string(::getpid()) + "@example.com";
        ServeProgram(NewProgram(), 0755);
        std::string password = "trv-secret";
        // Scrambled in place, because the settings hold the password in that form.
        ScrambleText(password.data(), static_cast<int>(password.size()));
        const std::pair<const char*, std::string> mail[] = {
            {"SMTPServer", "localhost"}, {"SMTPServerPort", NetPeers::Get("SMTP_STARTTLS_PORT")},
            {"Security", "1"},           {"UserLoging", "trv+update"},
            {"UserPassword", password},  {"UserEmail", "planner@example.com"},
        };
        for (const auto& [name, value] : mail)
            SetKey("Config.ini", "SMTP options", name, value);
    }
    // The path and callback are static and the callback captures this fixture, so they are cleared
    // before the fixture goes away.
    ~UpdateChainTest() override { QtStartupUi::SetUpdatedProgram({}, {}); }

    // The new program is this build's own executable: what the package installs must start.
    static std::string NewProgram()
    {
        return UpdateSite::Read(trv::test::ProgramDir() + "/trevantor");
    }

    // The program's package holding `program` with `mode`, signed by the site unless
    // `signedRight` is false, and the versions that publish it.
    void ServeProgram(const std::string& program, unsigned mode, bool signedRight = true)
    {
        const std::string binary =
            site.Zip({{"bin/trevantor", program}}, {{"bin/trevantor", mode}});
        for (const auto& [name, bytes] : {std::pair{"TrevantorConfigUpdatePack.zip", custom},
                                          std::pair{"TrevantorUpdatePack.zip", binary}}) {
            site.Serve(std::string("ACME/") + name, bytes);
            // With signedRight false the signature is made over the bytes plus an "x", so it
            // cannot match the package served. This holds for both packages, while the SHA256
            // values published below stay right, leaving the signature as the only mismatch.
            site.Serve(std::string("ACME/") + name + ".sig",
                       site.Sign("site", signedRight ? bytes : bytes + "x"));
        }
        PublishVersions(
            "[VERSION]\nFILEVERSION1=5\nFILEVERSION2=10\nSHA256=" + site.Sha256(binary) +
            "\n[CONFIG_VERSION]\nFILEVERSION1=1\nFILEVERSION2=2\nSHA256=" + site.Sha256(custom) +
            "\n[CONFIGURATION]\nSEND_UPDATES=YES\nRECEIVER=" + token + "\n");
    }

    // Answers the update question with the button once it shows.
    void AnswerQuestion(int button)
    {
        // The question runs its own event loop inside the call under test, and the timer fires
        // there every 20 ms. Each call adds one more handler to the same timer, so calls within
        // one test must pass the same button.
        QObject::connect(&answer, &QTimer::timeout, [this, button] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* question = dynamic_cast<CDlgInfoActualizacion*>(modal)) {
                asked = true;
                qobject_cast<QPushButton*>(question->GetDlgItem(button))->click();
            } else if (auto* other = qobject_cast<QDialog*>(modal)) {
                // Nothing else may ask: a message here is a failure of the chain.
                unexpected += other->windowTitle().toStdString() + ";";
                // Closed rather than left open, so that an unexpected window fails the test
                // instead of hanging it.
                other->reject();
            }
        });
        answer.start(20);
    }

    QTimer answer;
    bool asked = false;
    std::string unexpected;
    trv::test::EnvironmentOverride trustedMail{"SSL_CERT_FILE", NetPeers::SmtpTrusted()};
    std::string executable;
    std::string restarted;
    std::string token;
    std::string custom;
};

TEST_F(UpdateChainTest, YesInstallsNotifiesAndRestarts)
{
    CTrevantorApp app;
    QtStartupUi ui(app);
    AnswerQuestion(IDOK);
    // False with kExitStartStopped means that the start ends here, because the updated program is
    // to take over.
    EXPECT_FALSE(app.InitInstance({}, ui));
    EXPECT_TRUE(asked);
    EXPECT_EQ(unexpected, "");
    EXPECT_EQ(app.ExitCode(), kExitStartStopped);
    EXPECT_EQ(restarted, executable);
    EXPECT_EQ(UpdateSite::Read(executable), NewProgram());
    // Installed runnable: it starts.
    EXPECT_NE(std::filesystem::status(executable).permissions() &
                  std::filesystem::perms::owner_exec,
              std::filesystem::perms::none);
    std::string printed;
    EXPECT_TRUE(trv::CaptureProcessOutput({executable, "--version"}, printed));
    EXPECT_THAT(printed, ::testing::MatchesRegex("trevantor [0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+\n"));
    EXPECT_THAT(UpdateSite::Read(program.File("ACME/Configuration/CustomData.ini")),
                ::testing::HasSubstr("FILEVERSION2=2"));
    // The custom data first, then the program.
    EXPECT_THAT(site.Asked(), ::testing::HasSubstr(R"("ACME/TrevantorConfigUpdatePack.zip", )"
                                                   R"("ACME/TrevantorConfigUpdatePack.zip.sig", )"
                                                   R"("ACME/TrevantorUpdatePack.zip")"));
    const std::vector<std::string> notices = SpooledWith(token);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_THAT(SpooledBytes(notices.front()),
                ::testing::HasSubstr("Configuracion 1.2.0.0 | Ejecutable 5.10.0.0 |"));
}

TEST_F(UpdateChainTest, AFailedUpdateKeepsTheProgramSendsNoNoticeAndDoesNotRestart)
{
    struct Case
    {
        const char* name;
        std::string program;
        bool signedRight;
        const char* traced;
    };
    // The first package is signed correctly and fails only when the new program is tried with
    // --version; the second holds a working program and fails at its signature.
    const Case cases[] = {
        {"a program that does not start", "#!/bin/sh\nexit 3\n", true,
         "the new program ended with 3 on --version"},
        {"a package of another key", NewProgram(), false, "the signature does not verify"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServeProgram(c.program, 0755, c.signedRight);
        WriteRegistryValue("Corvane Labs\\Trevantor", "UpdateAskedVersion", "");
        CTrevantorApp app;
        QtStartupUi ui(app);
        app.CompanyAlias = "ACME";
        asked = false;
        AnswerQuestion(IDOK);
        EXPECT_FALSE(ui.CheckLastVersion(app));
        EXPECT_TRUE(asked);
        EXPECT_TRUE(restarted.empty());
        EXPECT_EQ(UpdateSite::Read(executable), "old program");
        // A backup left behind would mean that the old program was moved aside and not put back.
        EXPECT_FALSE(std::filesystem::exists(program.File("bin/trevantor.bak")));
        EXPECT_THAT(TraceText(), ::testing::HasSubstr(c.traced));
        EXPECT_THAT(TraceText(), ::testing::HasSubstr("sin aviso y sin reinicio"));
        EXPECT_TRUE(SpooledWith(token).empty());

        // The same version is not asked about again.
        asked = false;
        // The timer is still running, so a second question would be answered and would set asked
        // again.
        EXPECT_FALSE(ui.CheckLastVersion(app));
        EXPECT_FALSE(asked);
    }
}

TEST_F(UpdateChainTest, NoGoesOnWithoutUpdating)
{
    CTrevantorApp app;
    QtStartupUi ui(app);
    app.CompanyAlias = "ACME";
    AnswerQuestion(IDCANCEL);
    EXPECT_FALSE(ui.CheckLastVersion(app));
    EXPECT_TRUE(asked);
    EXPECT_TRUE(restarted.empty());
    EXPECT_EQ(UpdateSite::Read(executable), "old program");
    // The ending is common to both package names, so this shows that neither was downloaded after
    // the No.
    EXPECT_THAT(site.Asked(), ::testing::Not(::testing::HasSubstr("Pack.zip")));
    EXPECT_THAT(TraceText(), ::testing::HasSubstr("Sin actualizar a la última versión"));
}

TEST_F(VersionCheckTest, TheProgramsBatchStartAsksNothing)
{
    PublishVersions("[VERSION]\nFILEVERSION1=9\n");
    std::string printed;
    const int exitCode =
        RunProgram("-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM TREVANTOR_UPDATE_SITE='" +
                       site.Url().substr(0, site.Url().size() - 1) + "'",
                   "/BATCH /ACME / / /G2 /Out.opt", printed);
    // The run only has to give an exit code other than -1; what the test is about is that the site
    // was asked for nothing although version 9 is published.
    EXPECT_NE(exitCode, -1) << printed;
    EXPECT_EQ(site.Asked(), "[]");
}

} // namespace
