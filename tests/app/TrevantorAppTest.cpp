// The one start-up, in the test's process with a face that records what a person would see:
// the company and trace, the batch and windowed paths, the single instance, the failures and
// their exit codes, the application's names and the program-wide objects.

#include "app/TrevantorApp.h"

#include "BatchCompany.h"
#include "KLV/Folders.h"
#include "app/ProgramObjects.h"
#include "app/StartupUi.h"
#include "platform/InstanceLock.h"
#include "platform/UserPrompt.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

using ::testing::HasSubstr;

// Starts the application object inside the test process with a user interface that opens no
// windows and records what it is asked. A test's words go to InitInstance, and the checks then
// read the recorder, the application object, the trace and the captured prompts. Tests that start
// more than once reset the process state in between, and the table-driven ones also copy the
// shipped files back. The last two tests use ProgramObjects alone and follow its log through
// construction, destruction and reset.
class RecordingUi : public StartupUi
{
  public:
    class Frame : public MainFrame
    {
      public:
        explicit Frame(RecordingUi& ui) : m_ui(ui) {}
        void ShowMaximized() override { m_ui.maximized = true; }
        void OnMainWindowCommand(unsigned) override {}

      private:
        RecordingUi& m_ui;
    };

    // With dataSet left empty this returns false, which is how a test plays a person who picks
    // nothing.
    bool ChooseDataSet(std::string& chosen) override
    {
        ++dataSetChoices;
        chosen = dataSet;
        return !chosen.empty();
    }
    bool CheckLastVersion(CTrevantorApp&) override
    {
        ++updateChecks;
        return false;
    }
    // A start goes on to the main frame after this answer of -1, as the windowed test shows.
    int RunStartingDialog(const std::vector<std::string>&, std::string&) override
    {
        ++startingDialogs;
        return -1;
    }
    void ShowSplash() override
    {
        // The base class still runs, because the tests ask it for the splash texts and whether the
        // splash is up. The flag set next stays true after the splash has closed.
        StartupUi::ShowSplash();
        splashShown = true;
    }
    std::unique_ptr<MainFrame> CreateMainFrame(CTrevantorDoc&) override
    {
        return std::make_unique<Frame>(*this);
    }

    std::string dataSet;
    int dataSetChoices = 0;
    int updateChecks = 0;
    int startingDialogs = 0;
    bool splashShown = false;
    bool maximized = false;
};

class TrevantorAppTest : public BatchCompanyTest
{
  protected:
    // A start on a new application object; the object stays for the checks.
    bool Start(const std::vector<std::string>& words)
    {
        app = std::make_unique<CTrevantorApp>();
        // The result is passed on without a check, so that failing starts can be tested too, with
        // app still there to give its exit code.
        return app->InitInstance(words, ui);
    }

    // The program's files as shipped, the state of the process as at its start.
    void RestoreProgram()
    {
        // Overwriting brings back files that a case edited or removed. Files that a case added are
        // not deleted by the copy.
        const auto options = std::filesystem::copy_options::recursive |
                             std::filesystem::copy_options::overwrite_existing;
        std::filesystem::copy(Repository() / "res", program.Path(), options);
        // Copied second, so a sample file wins over one of the same name from "res".
        std::filesystem::copy(Repository() / "samples" / "Program", program.Path(), options);
        Reset();
    }

    // Declared before app and so destroyed after it: the frame made through this object keeps a
    // reference to it.
    RecordingUi ui;
    std::unique_ptr<CTrevantorApp> app;
};

TEST_F(TrevantorAppTest, ABatchStartRunsUnattendedAndTracesItsCompany)
{
    ASSERT_TRUE(Start({"/BATCH", "/ACME", "/", "/", "/1"}));
    EXPECT_TRUE(app->BatchMode);
    EXPECT_TRUE(ModelContext().batchMode);
    ASSERT_NE(app->Document(), nullptr);
    EXPECT_TRUE(app->Document()->BatchMode());
    EXPECT_EQ(ui.updateChecks, 0);
    EXPECT_EQ(ui.startingDialogs, 0);
    EXPECT_FALSE(ui.splashShown);
    // A batch start still creates the main frame and shows it maximized; only the questions and
    // the splash are left out.
    EXPECT_TRUE(ui.maximized);
    const std::string trace = TraceText();
    EXPECT_THAT(trace, HasSubstr(" INICIO DE LA APLICACION TREVANTOR v.0.1.0.0"));
    // The words are joined with blanks after losing their slash, so the two empty slots leave
    // three blanks between ACME and 1.
    EXPECT_THAT(trace, HasSubstr("Parámetros: BATCH ACME   1"));
    EXPECT_THAT(trace, HasSubstr("Empresa: ACME ["));
    EXPECT_THAT(trace, HasSubstr("Alias: ACME ["));
    EXPECT_EQ(app->ExitInstance(), kExitNormal);
    // ExitInstance lets go of the document, so pointers taken from it earlier must not be used
    // past this point.
    EXPECT_EQ(app->Document(), nullptr);
}

TEST_F(TrevantorAppTest, AWindowedStartChecksForUpdatesAndOffersTheStartingDialog)
{
    ASSERT_TRUE(Start({"/EMPRESA", "/ACME"}));
    EXPECT_FALSE(app->BatchMode);
    EXPECT_FALSE(ModelContext().batchMode);
    EXPECT_EQ(ui.updateChecks, 1);
    EXPECT_EQ(ui.startingDialogs, 1);
    EXPECT_TRUE(ui.maximized);

    // Switched off, the starting dialog is not offered.
    app->ExitInstance();
    Reset();
    // This key works the other way round from its name: "yes" is the value that skips the dialog.
    SetKey("Config.ini", "Enviroment options", "Starting dialog", "yes");
    // A new recorder, because ui has already counted one dialog from the first start.
    RecordingUi quiet;
    app = std::make_unique<CTrevantorApp>();
    ASSERT_TRUE(app->InitInstance({"/EMPRESA", "/ACME"}, quiet));
    EXPECT_EQ(quiet.startingDialogs, 0);
}

// The splash shows when no company came with the command line: the alias cut to 27 characters
// and the version.
TEST_F(TrevantorAppTest, AStartWithoutACompanyShowsItsAliasOnTheSplash)
{
    // Thirty characters, three more than the splash shows: the text ends at "Z0".
    const std::string alias = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
    SetKey("Empresa.ini", "AliasEmpresa", "Distribuciones Meseta", alias);
    // The company's data are looked up by alias, so they have to exist under the new one before
    // the start.
    WriteCompany(alias);
    ASSERT_TRUE(Start({}));
    // The first flag says the splash was shown at some time, the second that it is closed again
    // when the start ends.
    EXPECT_TRUE(ui.splashShown);
    EXPECT_FALSE(ui.IsSplashShown());
    EXPECT_EQ(app->Company, "Distribuciones Meseta");
    EXPECT_EQ(app->CompanyAlias, alias);
    EXPECT_EQ(ui.SplashText(1), alias.substr(0, 27));
    EXPECT_EQ(ui.SplashText(2), "0.1.0.0");
}

TEST_F(TrevantorAppTest, ASecondInstanceEndsUnlessSeveralAreAllowed)
{
    // A descriptor opened separately conflicts with the application's own lock even inside one
    // process, so no second process is needed here.
    const int other =
        ::open(trv::InstanceMarkerPath("TrevantorAppName_Unico").c_str(), O_RDWR | O_CREAT, 0600);
    // LOCK_NB makes the test fail at once, not hang, if something else holds the marker.
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    std::string said;
    {
        trv::RecordingUserPrompt prompt;
        EXPECT_FALSE(Start({"/EMPRESA", "/ACME"}));
        ASSERT_FALSE(prompt.calls.empty());
        EXPECT_EQ(prompt.calls.back().key, "AlreadyRunning") << "said on screen";
        // Copied out because the recorder ends with this block, while the text is compared again
        // with the program's output below.
        said = prompt.calls.back().text;
    }
    EXPECT_EQ(app->ExitCode(), kExitStartStopped);
    EXPECT_EQ(app->Frame(), nullptr);
    const std::string trace = TraceText();
    EXPECT_THAT(trace, HasSubstr("INICIO DE LA APLICACION TREVANTOR"));
    EXPECT_THAT(
        trace, HasSubstr("System Already Running and Multiple Instances Not Allowed, Exit system"));

    // The program itself says so on its error output, then ends.
    Reset();
    std::string printed;
    // The lock taken above is still held, so the separate program is refused as well. It is the
    // setting below, not a freed marker, that lets the last start through.
    EXPECT_NE(RunProgram("-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM",
                         "/BATCH /ACME / / /G1 /Second.opt", printed),
              0);
    EXPECT_THAT(printed, HasSubstr("trevantor: " + said));

    Reset();
    SetKey("Config.ini", "Enviroment options", "AllowMultipleInstances", "yes");
    EXPECT_TRUE(Start({"/EMPRESA", "/ACME"}));
    ::close(other);
}

TEST_F(TrevantorAppTest, AStartThatCannotGoOnEndsWithItsCode)
{
    struct Case
    {
        const char* name;
        std::function<void()> prepare;
        std::vector<std::string> words;
        int exitCode;
        const char* traced;  // in the trace, when not null
        const char* message; // shown, when not null
    };
    // With no words and Demos set to YES the start asks for a data set, and the recorder's empty
    // answer ends it. In the last case ACME has no slash and is opened as a plan file, so it fails
    // with the same trace text as the missing plan.
    const Case cases[] = {
        {"captions unreadable",
         [&] { std::filesystem::remove_all(program.Path() / "Languages"); },
         {"/EMPRESA", "/ACME"},
         kExitStartStopped,
         nullptr,
         "Unable to read the captions files. Please check the files."},
        {"parameters unreadable",
         [&] { std::filesystem::remove(program.File("TablaPen.txt")); },
         {"/EMPRESA", "/ACME"},
         kExitNoParameters,
         "No se ha podido inicializar el archivo de parámetros",
         nullptr},
        {"data set not chosen",
         [&] { SetKey("Config.ini", "Enviroment options", "Demos", "YES"); },
         {},
         kExitStartStopped,
         nullptr,
         nullptr},
        {"missing plan",
         [] {},
         {"/AUTOOPT", "Missing.opt"},
         kExitStartStopped,
         "ProcessShellCommand ha devuelto false",
         nullptr},
        {"plain word taken as a plan",
         [] {},
         {"/EMPRESA", "ACME"},
         kExitStartStopped,
         "ProcessShellCommand ha devuelto false",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The files are restored before prepare runs; the other order would undo the damage the
        // case depends on.
        RestoreProgram();
        c.prepare();
        trv::RecordingUserPrompt prompt;
        EXPECT_FALSE(Start(c.words));
        EXPECT_EQ(app->ExitCode(), c.exitCode);
        // Null means that the case does not check the trace, not that the trace must be empty. The
        // same holds for the message.
        if (c.traced != nullptr) {
            EXPECT_THAT(TraceText(), HasSubstr(c.traced));
        }
        if (c.message != nullptr) {
            ASSERT_FALSE(prompt.calls.empty());
            // Only the first prompt is compared; later ones do not fail the case.
            EXPECT_EQ(prompt.calls.front().text, c.message);
        }
        // Ends the application while this round's prompt recorder still exists and before the next
        // round replaces the files.
        app.reset();
    }
}

// /AUTOOPT with an existing plan opens it without the previous-close check (which would mark
// this run as not closed cleanly) and without the starting dialog.
TEST_F(TrevantorAppTest, AnAutomaticOpenSkipsThePreviousCloseCheck)
{
    ASSERT_TRUE(Start({"/EMPRESA", "/ACME"}));
    const std::string plan = program.File("Plan.opt");
    ASSERT_TRUE(app->Document()->OnSaveDocument(plan));
    app->Document()->OnCloseDocument();
    app->ExitInstance();
    // The baseline: the first run closed its document and left the clean mark, so the last check
    // can only fail through the automatic start.
    ASSERT_TRUE(ClosedCleanly());
    Reset();

    RecordingUi automatic;
    app = std::make_unique<CTrevantorApp>();
    ASSERT_TRUE(app->InitInstance({"/AUTOOPT", plan}, automatic));
    EXPECT_EQ(automatic.startingDialogs, 0);
    // Checked while the second run is still open, which is when the skipped check would have left
    // its mark.
    EXPECT_TRUE(ClosedCleanly());
}

// Each case ends the application's name: the company, its alias and name when they differ,
// the demonstration's words, or the (empty) default alias without a company file.
TEST_F(TrevantorAppTest, TheApplicationNameSaysTheCompanyOrTheDemonstration)
{
    struct Case
    {
        const char* name;
        std::function<void()> prepare;
        std::vector<std::string> words;
        std::string ending;
    };
    // The alias of Distribuciones Meseta is Demo, so that case needs a company written under Demo.
    // Its name arrives as two words, which are joined with a blank.
    const Case cases[] = {
        {"company is its alias", [] {}, {"/EMPRESA", "/ACME"}, " - ACME"},
        {"alias and company differ",
         [&] { WriteCompany("Demo"); },
         {"/EMPRESA", "/Distribuciones", "/Meseta"},
         " - Demo (Distribuciones Meseta)"},
        {"demonstration",
         [&] { SetKey("Config.ini", "Enviroment options", "ModoDemo", "yes"); },
         {"/EMPRESA", "/ACME"},
         " - Demonstration data"},
        {"no company file",
         [&] { std::filesystem::remove(program.File("Empresa.ini")); },
         {"/EMPRESA", "/ACME"},
         " - "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RestoreProgram();
        c.prepare();
        ASSERT_TRUE(Start(c.words));
        // Only the two ends of the name are fixed; whatever stands between the program's name and
        // the company is left open.
        EXPECT_TRUE(app->ApplicationName().ends_with(c.ending)) << app->ApplicationName();
        EXPECT_TRUE(app->ApplicationName().starts_with(GetExeBaseName() + " "));
        app->ExitInstance();
        app.reset();
    }
}

TEST(ProgramObjectsTest, BuiltInTableOrderAndDestroyedInReverse)
{
    ProgramObjects objects;
    const std::vector<ProgramObjects::Row>& table = ProgramObjects::Table();
    // A copy, because Destroy adds its entries to the same log and the length at this point marks
    // where they begin.
    const std::vector<std::string> built = objects.ConstructionLog();
    ASSERT_EQ(built.size(), table.size());
    EXPECT_EQ(built.front(), "1 distance matrices: built by RoutingContext()");
    EXPECT_EQ(built.back(), "101 conditioning zones: held by ModelContext()");
    std::vector<std::string> holders;
    for (std::size_t index = 0; index < table.size(); ++index) {
        // The blank after the row number keeps row "1" from matching an entry of row "101".
        EXPECT_TRUE(built[index].starts_with(std::string(table[index].rows) + " "));
        // Inserting at the front reverses the order: rows A and then B give "~B", "~A". Rows that
        // are only held by another object get no entry, since they are not destroyed on their own.
        if (table[index].kind == ProgramObjects::RowKind::Built)
            holders.insert(holders.begin(), std::string("~") + table[index].holder);
    }
    // Every collection is empty and usable when the start-up begins.
    EXPECT_EQ(ModelContext().orders.GetSize(), 0);
    EXPECT_EQ(Resources().trucks.GetSize(), 0);
    EXPECT_EQ(RoutingContext().matrices.size(), 0u);
    EXPECT_EQ(objects.App().Company, "");

    objects.Destroy();
    const std::vector<std::string>& log = objects.ConstructionLog();
    // Skips the construction entries and compares the rest exactly, so an extra, absent or
    // misplaced destruction fails.
    EXPECT_EQ(std::vector<std::string>(log.begin() + static_cast<long>(built.size()), log.end()),
              holders);
}

TEST(ProgramObjectsTest, TwoBuildAndResetCyclesGiveEqualStates)
{
    ProgramObjects objects;
    const std::vector<std::string> first = objects.ConstructionLog();
    const int country = UserParameters().CountryIDC;
    // The second round shows that a reset leaves a state that can be changed and reset again with
    // the same result.
    for (int cycle = 0; cycle < 2; ++cycle) {
        // The four changes touch separate places: a global path, the company alias, the user
        // parameters and the application object. Reset has to reach each of them.
        ParamsFilePath = "changed.ini";
        trv::SetCompanyAlias("CHANGED");
        UserParameters().CountryIDC = -1;
        objects.App().Company = "CHANGED";
        objects.Reset();
        // Equality with the first log also shows that Reset begins the log again and does not
        // append to it.
        EXPECT_EQ(objects.ConstructionLog(), first);
        EXPECT_EQ(ParamsFilePath, "");
        EXPECT_EQ(trv::GetCompanyAlias(), "");
        EXPECT_EQ(UserParameters().CountryIDC, country);
        EXPECT_EQ(objects.App().Company, "");
    }
}

} // namespace
