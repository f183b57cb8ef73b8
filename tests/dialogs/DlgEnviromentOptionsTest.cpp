// The environment options through their widgets: the general page's countries, language prompt
// and map-view buttons; the navigation page's defaults, account tests and status poll; the mail
// page's keys; the container's save rule; and the language dialog.

#include "dialogs/DlgEnviromentOptions.h"

#include "../document/DocumentFixture.h"
#include "KLV/TomTomWork.h"
#include "KLV/Translate.h"
#include "KLV/Utils.h"
#include "QtTestApplication.h"
#include "ShippedDictionaries.h"
#include "controls/CheckListCtrl.h"
#include "controls/ControlsForms.h"
#include "controls/GeneralListCtrl.h"
#include "controls/WindowUtils.h"
#include "dialogs/DlgLanguage.h"
#include "dialogs/DlgSMTPSendMail.h"
#include "dialogs/DlgTabCustomizeDialogs.h"
#include "dialogs/DlgTabOptions.h"
#include "dialogs/TomTomOptions.h"
#include "document/TimerService.h"
#include "model/LookupTables.h"
#include "params/ParameterTimers.h"
#include "params/TrevantorVariables.h"
#include "platform/Process.h"
#include "platform/UserPrompt.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using Env = CDlgEnviromentOptions;

// Base classes are constructed in the order they are listed, so naming this one first gives the
// fixture its application object before any other part of it could need a widget.
struct EnvironmentWidgetsFirst
{
    EnvironmentWidgetsFirst() { trv::test::EnsureApplication(); }
};

// Reading in binary keeps line ends as they are, so a rewrite that changes only those is noticed.
// A file that does not exist reads as an empty string, which lets a comparison also catch a file
// that appears.
std::string EnvironmentFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The map view as the general page's buttons see it.
class FakeMapViews : public DocumentRunViews
{
  public:
    // Counting the calls, rather than setting a flag, lets a test tell a second fit from the
    // first.
    void FitMapToStoredView() override { ++fits; }
    std::optional<TMapExtent> MapViewExtent() const override { return extent; }
    int fits = 0;
    std::optional<TMapExtent> extent;
};

// Each test works on its own small set of settings files. Choices are made through the widgets,
// OnOK or OnCancel ends the dialog, and the result is read back from the files or from freshly
// loaded parameters, so a value that changed only in memory does not pass for a stored one.
class DlgEnviromentOptionsTest : public EnvironmentWidgetsFirst, public DocumentTest
{
  protected:
    void SetUp() override
    {
        folder.Write("Languages/DIC.INI", "[Selected]\nLanguage=1\n[Languages]\n1=ENG\n2=ESP\n"
                                          "[Descriptions]\n1=English\n2=Español\n");
        folder.Write("Languages/English/Trevantor.eng", "[Strings]\nGeneral=General\n");
        folder.Write("Languages/Español/Trevantor.esp", "[Strings]\nGeneral=Generales\n");
        WriteConfig("[LOG]\nLevel=0\n");
        folder.Write("Params.ini", "[Parameters]\nCountryIDC=33\n");
        ParamsFilePath = folder.File("Params.ini");
        ColumnsFilePath = folder.File("Columns.ini");
        // The map calls country 33 "Francia", while the list is expected to show "France". The
        // difference reveals which source the names come from.
        folder.Write("map/Mapa.geo/Map.ini", "[Paises]\nEspaña=34\nFrancia=33\n");
        folder.Write("MapServ.cfg", "[Locator]\nMapPath0=" + folder.File("map") + "\n");
        previousFolder = fs::current_path();
        // From here on a relative path leads to the files just written. The earlier folder is kept
        // so that TearDown can return to it.
        fs::current_path(folder.Path());
        // Profile values are cached, so the cache is emptied once the files are in place and
        // before anything reads them. Values from an earlier test could otherwise answer for this
        // one.
        trv::ClearProfileCache();
        LoadDictionary(true);
        BuildCountryTable();
        document = NewDocument();
        UserParameters().Load(ParamsFilePath);
        RegisterControlsForms();
        RegisterEnvironmentOptionsForms();
        RegisterLanguageForm();
        // These two flags are global and outlive the test, so they are reset both here and in
        // TearDown.
        bTomTomWorkEnabled = 0;
        bTomTomWorkConnected = 0;
    }
    void TearDown() override
    {
        // The dialog refers to the document and its account test captures the fixture, so it is
        // destroyed while both still exist.
        dialog.reset();
        fs::current_path(previousFolder);
        bTomTomWorkEnabled = 0;
        bTomTomWorkConnected = 0;
    }

    // The returned reference is good until the next Open, which replaces the dialog. A start page
    // of -1 leaves the general page in front.
    Env& Open(int startPage = -1, int presetRow = -1, DocumentRunViews* views = nullptr)
    {
        dialog = std::make_unique<Env>(*document, views, nullptr, [this](const TFleetAccount& a) {
            ++accountTests;
            std::this_thread::sleep_for(testDuration);
            return a.password == "good" ? 0 : 1101;
        });
        // The start page and the preset row are handed over before Create, so they are known when
        // the pages are built.
        dialog->SetStartPage(startPage);
        dialog->SetPresetRow(presetRow);
        // The fatal ASSERT form can be used only in a function returning void, and this one
        // returns the dialog.
        EXPECT_TRUE(dialog->Create());
        dialog->show();
        return *dialog;
    }
    std::string Config(const char* section, const char* key)
    {
        // The cache is emptied so that the value comes from the file as it is now. The fallback
        // "<missing>" tells an absent key from one stored with an empty value.
        trv::ClearProfileCache();
        return trv::GetProfileString(section, key, "<missing>", ConfigurationFile());
    }
    std::string Stored(const char* section, const char* key, const std::string& file)
    {
        trv::ClearProfileCache();
        return trv::GetProfileString(section, key, "<missing>", file);
    }
    std::vector<std::string> Files() const
    {
        std::vector<std::string> bytes;
        // The order is fixed, so two snapshots can be compared as whole lists. SetUp writes no
        // Columns.ini, so it counts as empty until something creates it.
        for (const char* name : {"Config.ini", "Params.ini", "Columns.ini", "Languages/DIC.INI"})
            bytes.push_back(EnvironmentFileBytes(folder.File(name)));
        return bytes;
    }
    template <typename Widget> static Widget& Item(const CGeneralDlg& page, int id)
    {
        auto* widget = qobject_cast<Widget*>(page.GetDlgItem(id));
        EXPECT_NE(widget, nullptr) << id;
        return *widget;
    }
    // Events are handled in slices of up to 10 ms until the condition holds or the time is up.
    // Nothing tells the caller which happened, so the condition is asserted afterwards. A
    // condition that stays false makes this a pause during which timers still fire.
    static void WaitFor(const std::function<bool()>& done, int milliseconds)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < milliseconds)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    int PromptsOf(const std::string& key) const
    {
        return static_cast<int>(
            std::count_if(prompt.calls.begin(), prompt.calls.end(),
                          [&key](const auto& call) { return call.key == key; }));
    }
    // Both halves are needed: the result says how the dialog ended, and being hidden shows that it
    // closed.
    bool Accepted() const { return dialog->result() == QDialog::Accepted && dialog->isHidden(); }

    fs::path previousFolder;
    // Declared before the dialog, so the document is destroyed after it.
    std::unique_ptr<CTrevantorDoc> document;
    std::unique_ptr<Env> dialog;
    trv::RecordingUserPrompt prompt;
    // Atomic because the account test runs on a thread other than the one that reads the count.
    std::atomic<int> accountTests{0};
    std::chrono::milliseconds testDuration{0};
};

// ---- General ------------------------------------------------------------------------------------

TEST_F(DlgEnviromentOptionsTest, CountriesAreNamedByTheTableAndTheFirstCanBeChosen)
{
    Env& options = Open();
    EXPECT_EQ(options.GetCurrentPage(), Env::kGeneralPage);
    QComboBox& countries = *options.GeneralPage()->Countries();
    ASSERT_EQ(countries.count(), 2);
    EXPECT_EQ(countries.itemText(0).toStdString(), "España");
    EXPECT_EQ(countries.itemText(1).toStdString(), "France");
    EXPECT_EQ(countries.currentIndex(), 1);

    // Row 0 is a real choice and must not be taken for "nothing selected". It stands for country
    // 34.
    countries.setCurrentIndex(0);
    options.OnOK();
    EXPECT_TRUE(Accepted());
    // A new object loaded from the file shows what was stored, whatever the shared parameters
    // hold.
    CUserParameters fresh;
    fresh.Load(ParamsFilePath);
    EXPECT_EQ(fresh.CountryIDC, 34);
    // The hidden checks keep what they loaded: "YES" for missing keys.
    EXPECT_EQ(Config("Enviroment options", "Starting dialog"), "YES");
    EXPECT_EQ(Config("Enviroment options", "Scheduling Params Step"), "YES");
}

TEST_F(DlgEnviromentOptionsTest, WithoutMapDataOnlyTheCurrentCountryIsListed)
{
    fs::remove(folder.File("MapServ.cfg"));
    // The removed file may still be in the cache, and the dialog would then go on listing its
    // countries.
    trv::ClearProfileCache();
    const struct
    {
        int current;
        int listed;
    } cases[] = {{33, 1}, {0, 0}, {999, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current);
        UserParameters().CountryIDC = c.current;
        QComboBox& countries = *Open().GeneralPage()->Countries();
        EXPECT_EQ(countries.count(), c.listed);
        // The expected row follows from the count: one entry gives row 0, and an empty list gives
        // -1, which is how a combo box says that nothing is selected. Countries 0 and 999 have no
        // name to list.
        EXPECT_EQ(countries.currentIndex(), c.listed - 1);
        dialog->OnCancel();
    }
}

TEST_F(DlgEnviromentOptionsTest, OkSelectsAnotherLanguageWhereTheStartReadsItAndOffersARestart)
{
    // The request for a restart is global. A destructor clears it even when a failed ASSERT leaves
    // the test early.
    struct TRestartCleared
    {
        ~TRestartCleared() { trv::ClearRestartRequest(); }
    } cleared;
    // "No" comes first because a request made by "Yes" would still stand in the second pass and
    // spoil the check that refusing makes none.
    for (const trv::PromptAnswer answer : {trv::PromptAnswer::No, trv::PromptAnswer::Yes}) {
        SCOPED_TRACE(static_cast<int>(answer));
        prompt.calls.clear();
        prompt.questionAnswers = {answer};
        QComboBox& languages = *Open().GeneralPage()->Languages();
        ASSERT_EQ(languages.count(), 2);
        // The other language is picked each time, so both passes make a real change: the first
        // goes from 1 to 2, the second from the stored 2 back to 1.
        languages.setCurrentIndex(languages.currentIndex() == 0 ? 1 : 0);
        EXPECT_EQ(PromptsOf("RunApplicationAgain"), 0) << "asked once, when the choice is kept";
        const std::string chosen = languages.currentIndex() == 1 ? "2" : "1";
        dialog->OnOK();
        EXPECT_EQ(PromptsOf("RunApplicationAgain"), 1);
        EXPECT_EQ(trv::RestartRequested(), answer == trv::PromptAnswer::Yes);
        // The texts change at once with either answer, so declining the restart does not undo the
        // choice.
        EXPECT_EQ(Translate("General"), chosen == "2" ? "Generales" : "General");
        // Every file the next start reads the language from names the choice.
        EXPECT_EQ(Stored("Parameters", "LanguageID", ParamsFilePath), chosen);
        EXPECT_EQ(Stored("Configuration", "LanguageID", ConfigurationFile()), chosen);
    }
}

TEST_F(DlgEnviromentOptionsTest, TheMapViewButtonsWriteBothFilesAtOnce)
{
    FakeMapViews views;
    views.extent = TMapExtent{-100, 200, 300, -400};
    Env& options = Open(-1, -1, &views);
    const auto extentIn = [this](const std::string& file) {
        std::vector<std::string> values;
        for (const char* key : {"Left", "Top", "Right", "Bottom"})
            values.push_back(Stored("MapView", key, file));
        return values;
    };
    const std::vector<std::string> defaults = {"-1130419", "5459356", "444813", "4191195"};
    // The second press finds the defaults already stored and must still fit the map again, so the
    // fits are counted for each press.
    for (int press = 1; press <= 2; ++press) {
        Item<QAbstractButton>(*options.GeneralPage(), CDlgTabOptions::kDefaultViewId).click();
        EXPECT_EQ(views.fits, press);
        for (const std::string& file : {ConfigurationFile(), ParamsFilePath})
            EXPECT_EQ(extentIn(file), defaults) << file;
    }
    Item<QAbstractButton>(*options.GeneralPage(), CDlgTabOptions::kCurrentViewId).click();
    // Storing the current view only reads the extent. The map already shows it, so no third fit
    // takes place.
    EXPECT_EQ(views.fits, 2);
    // Kept after Cancel: the buttons act at once.
    options.OnCancel();
    const std::vector<std::string> shown = {"-100", "200", "300", "-400"};
    for (const std::string& file : {ConfigurationFile(), ParamsFilePath})
        EXPECT_EQ(extentIn(file), shown) << file;
}

// ---- Navigation files and the fleet service -----------------------------------------------------

TEST_F(DlgEnviromentOptionsTest, NavigationDefaultsAndAnEmptiedFolder)
{
    Env& options = Open(Env::kNavigationPage);
    const CTomTomOptions& page = *options.NavigationPage();
    // The configuration has no navigation section yet, so these are the values the page supplies
    // itself.
    EXPECT_TRUE(Item<QCheckBox>(page, CTomTomOptions::kOneTripOneFileId).isChecked());
    EXPECT_EQ(Item<QLineEdit>(page, CTomTomOptions::kFolderId).text(), "./TomTom");
    // The service is off: its account cannot be typed and nothing is tested.
    EXPECT_FALSE(Item<QLineEdit>(page, CTomTomOptions::kUrlId).isEnabled());
    EXPECT_FALSE(page.ShowsConnected());

    Item<QLineEdit>(page, CTomTomOptions::kFolderId).clear();
    Item<QCheckBox>(page, CTomTomOptions::kOneTripOneFileId).setChecked(false);
    options.OnOK();
    EXPECT_TRUE(Accepted());
    // The emptied folder is stored as an empty value. "<missing>" here would mean that the key was
    // left out, and "./TomTom" that the default had crept back.
    EXPECT_EQ(Config("TomTom options", "OutputFolder"), "");
    EXPECT_EQ(Config("TomTom options", "OneTripOneFile"), "NO");
    EXPECT_EQ(accountTests, 0);
}

TEST_F(DlgEnviromentOptionsTest, TheAccountIsTestedOnceTypingPausesOffTheGuiThread)
{
    bTomTomWorkEnabled = 1;
    // A slow answer makes the difference visible: a test run on the window's own thread would stop
    // its timers for these two seconds.
    testDuration = std::chrono::milliseconds(2000);
    Env& options = Open(Env::kNavigationPage);
    const CTomTomOptions& page = *options.NavigationPage();
    const std::pair<int, const char*> fields[] = {{CTomTomOptions::kUrlId, "https://fleet.test"},
                                                  {CTomTomOptions::kAccountId, "acme"},
                                                  {CTomTomOptions::kUserId, "planner"},
                                                  {CTomTomOptions::kApiKeyId, "key"}};
    for (const auto& [id, text] : fields)
        Item<QLineEdit>(page, id).setText(text);
    // Four of the five account fields are filled. The pause gives a test time to start, and none
    // may while the password is empty.
    WaitFor([] { return false; }, 700);
    EXPECT_EQ(page.AccountTests(), 0);

    // Quick typing in the fifth: one test, and the window goes on while it waits.
    for (const char* typed : {"g", "go", "goo", "good"})
        Item<QLineEdit>(page, CTomTomOptions::kPasswordId).setText(typed);
    // A tick every 50 ms measures whether the window stays alive. A test of 2000 ms leaves room
    // for about 40 ticks, so more than 20 allows for a slow machine and still rules out a blocked
    // thread.
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
    tick.start(50);
    // The limit covers the pause after typing and the two seconds of the test, with time to spare.
    // The wait ends as soon as the page shows the connection.
    WaitFor([&page] { return page.ShowsConnected(); }, 4000);
    // Four quick edits led to a single test, so each edit puts the test off instead of starting
    // its own.
    EXPECT_EQ(page.AccountTests(), 1);
    EXPECT_TRUE(page.ShowsConnected());
    EXPECT_GT(ticks, 20);
    // The picture alone: the flag waits for OK.
    EXPECT_EQ(bTomTomWorkConnected, 0);

    // Any test made while closing now answers at once and does not hold up the case.
    testDuration = std::chrono::milliseconds(0);
    options.OnOK();
    EXPECT_EQ(bTomTomWorkConnected, 1);
    CUserParameters fresh;
    fresh.Load(ParamsFilePath);
    EXPECT_EQ(fresh.PassTomTomWork, "good");
    EXPECT_EQ(fresh.UrlTomTomWork, "https://fleet.test");
}

TEST_F(DlgEnviromentOptionsTest, ThePollActsAtOnceAndCancelGivesItBack)
{
    auto timers = std::make_unique<CManualTimerService>();
    // The reference is taken before ownership passes to the document. Moving the pointer leaves
    // the service where it is, so the test can go on asking it.
    CManualTimerService& armed = *timers;
    document->SetTimerService(std::move(timers));
    // Cancelling comes first because it must leave the timer unarmed for the second pass. After OK
    // the timer stays armed, and the check following the click would then prove nothing.
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel);
        UserParameters().CompruebaEstadoServiciosWebfleet = 0;
        Env& options = Open(Env::kNavigationPage);
        Item<QCheckBox>(*options.NavigationPage(), CTomTomOptions::kPollId).click();
        // The click changes the parameter and arms the timer before the dialog is closed. Cancel
        // therefore has something to take back.
        EXPECT_EQ(UserParameters().CompruebaEstadoServiciosWebfleet, 1);
        EXPECT_TRUE(armed.IsArmed(kTimerFleetServicePoll));
        cancel ? options.OnCancel() : options.OnOK();
        EXPECT_EQ(UserParameters().CompruebaEstadoServiciosWebfleet, cancel ? 0 : 1);
        EXPECT_EQ(armed.IsArmed(kTimerFleetServicePoll), !cancel);
    }
}

// ---- Mail ---------------------------------------------------------------------------------------

TEST_F(DlgEnviromentOptionsTest, AMissingMailSectionShowsNothingAndOkWritesNothing)
{
    Env& options = Open(Env::kMailPage);
    const CDlgSMTPSendMail& page = *options.MailPage();
    for (int id : {1881, 1882, 1884, 1885, 1886, 1887, 1888, 1889})
        EXPECT_TRUE(Item<QLineEdit>(page, id).text().isEmpty()) << id;
    // With no stored security there is no selection, which differs from row 0, a value that can be
    // stored.
    EXPECT_EQ(Item<QComboBox>(page, CDlgSMTPSendMail::kSecurityId).currentIndex(), -1);
    options.OnOK();
    EXPECT_TRUE(Accepted());
    std::vector<std::string> mailKeys;
    trv::ClearProfileCache();
    // The section itself must not appear. Writing the empty fields back would create it and turn
    // "never set up" into "set up with nothing".
    EXPECT_FALSE(trv::GetProfileSection("SMTP options", ConfigurationFile(), mailKeys));
    EXPECT_TRUE(mailKeys.empty());
}

TEST_F(DlgEnviromentOptionsTest, MailKeysAreWrittenAsChanged)
{
    std::string scrambled = "old";
    // The text is scrambled in place over its three characters, so the file holds the password in
    // the form the page reads back.
    ScrambleText(scrambled.data(), 3);
    WriteConfig("[SMTP options]\nSMTPServer=smtp.acme.test\nUserEmail=old@acme.test\n"
                "UserPassword=" +
                scrambled + "\n");
    const struct
    {
        int security;
        const char* password;
        const char* storedSecurity;
    } cases[] = {{3, "abc", "3"}, {0, "abc", "0"}};
    // Both passes use the same file, so the second starts from what the first stored. This is why
    // the first finds the password "old" and the second "abc".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.security);
        Env& options = Open(Env::kMailPage);
        const CDlgSMTPSendMail& page = *options.MailPage();
        EXPECT_EQ(Item<QLineEdit>(page, CDlgSMTPSendMail::kPasswordId).text(),
                  c.security == 3 ? "old" : "abc");
        // Emptying the address removes its key instead of storing an empty value, as the check for
        // "<missing>" shows. The server is left alone and keeps its value.
        Item<QLineEdit>(page, CDlgSMTPSendMail::kUserEmailId).clear();
        Item<QLineEdit>(page, CDlgSMTPSendMail::kPasswordId).setText(c.password);
        Item<QComboBox>(page, CDlgSMTPSendMail::kSecurityId).setCurrentIndex(c.security);
        options.OnOK();
        EXPECT_TRUE(Accepted());
        EXPECT_EQ(Config("SMTP options", "Security"), c.storedSecurity);
        EXPECT_EQ(Config("SMTP options", "UserEmail"), "<missing>");
        EXPECT_EQ(Config("SMTP options", "SMTPServer"), "smtp.acme.test");
        // The stored text must differ from the typed one: the password goes into the file
        // scrambled.
        EXPECT_NE(Config("SMTP options", "UserPassword"), "abc");
        // The port takes digits only.
        QLineEdit& port = Item<QLineEdit>(page, CDlgSMTPSendMail::kPortId);
        port.setText("");
        // Key presses pass through the field's input check, which setText would bypass, so "25a"
        // loses its letter. The dialog has already been accepted, and this typing is not saved.
        QTest::keyClicks(&port, "25a");
        EXPECT_EQ(port.text(), "25");
    }
    EXPECT_EQ(
        Item<QLineEdit>(*Open(Env::kMailPage).MailPage(), CDlgSMTPSendMail::kPasswordId).text(),
        "abc");
}

// ---- The save rule -----------------------------------------------------------------------------

TEST_F(DlgEnviromentOptionsTest, ARefusingPageIsShownWithNothingWritten)
{
    const std::vector<std::string> before = Files();
    // Opening on the columns page makes the jump to the refusing mail page visible.
    Env& options = Open(Env::kColumnsPage);
    // A password the scrambling cannot keep, and a general change that must not be stored.
    Item<QLineEdit>(*options.MailPage(), CDlgSMTPSendMail::kPasswordId).setText("ñ");
    // This change is acceptable in itself. Its absence from the files shows that all pages are
    // asked before any of them stores.
    options.GeneralPage()->Countries()->setCurrentIndex(0);
    options.OnOK();
    EXPECT_FALSE(options.isHidden());
    EXPECT_EQ(options.GetCurrentPage(), Env::kMailPage);
    EXPECT_EQ(PromptsOf("PasswordCharactersNotAllowed"), 1);
    EXPECT_EQ(Files(), before);

    Item<QLineEdit>(*options.MailPage(), CDlgSMTPSendMail::kPasswordId).setText("abc");
    // The column page refuses a dialog left with one column.
    CDlgTabCustomizeDialogs& columns = *options.ColumnsPage();
    columns.SelectDialogRow(3);
    TVarsShowed& resources = *TrevantorVariables().GetDialogOptions(DIALOG_RESOURCES);
    // The reference leads into the shared variables, so the changes below act on the live columns.
    // The copy keeps their states for comparison after Cancel.
    const TVarsShowed kept = resources;
    columns.SelectDialogRow(0);
    // Column 0 is left out of the loop, so at most one column stays visible, which is too few for
    // the page to accept.
    for (int column = 1; column < resources.GetCount(); ++column)
        resources.states[column] = kColumnHidden;
    options.ShowPage(Env::kGeneralPage);
    options.OnOK();
    EXPECT_FALSE(options.isHidden());
    EXPECT_EQ(options.GetCurrentPage(), Env::kColumnsPage);
    EXPECT_EQ(PromptsOf("MoreThanOneColumnNeeded"), 1);
    EXPECT_EQ(Files(), before);

    // Two refused attempts have gone before, and Cancel must still bring back the country in
    // memory and every column state, besides leaving the files as they were.
    options.OnCancel();
    EXPECT_EQ(Files(), before);
    EXPECT_EQ(UserParameters().CountryIDC, 33);
    for (int column = 0; column < resources.GetCount(); ++column)
        EXPECT_EQ(resources.states[column], kept.states[column]) << column;
}

TEST_F(DlgEnviromentOptionsTest, EveryPageIsStoredWhenAllAccept)
{
    Env& options = Open();
    options.GeneralPage()->Countries()->setCurrentIndex(0);
    // The check box and its parameter run opposite ways: no longer asking for file names is stored
    // as AutomaticLoad 1.
    Item<QCheckBox>(*options.GeneralPage(), CDlgTabOptions::kAskFileNamesId).setChecked(false);
    Item<QCheckBox>(*options.GeneralPage(), CDlgTabOptions::kFlatEditingId).setChecked(true);
    Item<QCheckBox>(*options.GeneralPage(), CDlgTabOptions::kStartingDialogId).setChecked(false);
    Item<QCheckBox>(*options.NavigationPage(), CTomTomOptions::kFilesId).setChecked(true);
    Item<QLineEdit>(*options.NavigationPage(), CTomTomOptions::kFolderId).setText("/srv/nav");
    Item<QLineEdit>(*options.MailPage(), CDlgSMTPSendMail::kServerId).setText("mail.test");
    Item<QLineEdit>(*options.MailPage(), CDlgSMTPSendMail::kPasswordId).setText("s3cret!");
    options.OnOK();
    ASSERT_TRUE(Accepted());

    CUserParameters fresh;
    fresh.Load(ParamsFilePath);
    EXPECT_EQ(fresh.CountryIDC, 34);
    EXPECT_EQ(fresh.AutomaticLoad, 1);
    EXPECT_EQ(fresh.FlatEditing, 1);
    EXPECT_EQ(fresh.TomTomFiles, 1);
    EXPECT_EQ(Config("Enviroment options", "Starting dialog"), "NO");
    EXPECT_EQ(Config("Enviroment options", "Scheduling Params Step"), "YES");
    EXPECT_EQ(Config("TomTom options", "OutputFolder"), "/srv/nav");
    // The box was not touched, yet its default is written out, so an accepted dialog stores the
    // full set and not just the differences.
    EXPECT_EQ(Config("TomTom options", "OneTripOneFile"), "YES");
    EXPECT_EQ(Config("SMTP options", "SMTPServer"), "mail.test");
    // The password is read back through the loader, which undoes the scrambling, so this checks
    // the round trip with digits and punctuation in it.
    EXPECT_EQ(LoadMailOptions(ConfigurationFile()).password, "s3cret!");
    EXPECT_EQ(Stored("Parameters", "LanguageID", ParamsFilePath), "1");
}

TEST_F(DlgEnviromentOptionsTest, OpenAndCancelLeavesEveryFileAsItWas)
{
    const std::vector<std::string> before = Files();
    for (const int page :
         std::initializer_list<int>{-1, Env::kNavigationPage, Env::kColumnsPage, Env::kMailPage}) {
        Env& options = Open(page);
        // Changes are made on pages that may not be in front, since Cancel has to discard those as
        // well, whichever page the dialog was opened on.
        options.GeneralPage()->Languages()->setCurrentIndex(1);
        Item<QCheckBox>(*options.NavigationPage(), CTomTomOptions::kFilesId).setChecked(true);
        options.OnCancel();
        EXPECT_EQ(Files(), before) << page;
    }
}

TEST_F(DlgEnviromentOptionsTest, TheColumnPageOpensOnThePresetRow)
{
    Env& options = Open(Env::kColumnsPage, 5);
    EXPECT_EQ(options.GetCurrentPage(), Env::kColumnsPage);
    EXPECT_EQ(options.ColumnsPage()->GetDialogRow(), 5);
    options.OnCancel();
}

// ---- The language dialog
// -------------------------------------------------------------------------

TEST_F(DlgEnviromentOptionsTest, TheLanguageDialogNeedsAChosenRow)
{
    folder.Write("Languages/DIC.INI",
                 "[Selected]\nLanguage=1\n[Languages]\n1=ENG\n[Descriptions]\n1=English\n");
    // SetUp has already read the language file with two entries, so the cached copy must go before
    // the dialog sees the shorter one.
    trv::ClearProfileCache();
    CDlgLanguage language;
    ASSERT_TRUE(language.Create());
    CGeneralListCtrl& list = *language.Languages();
    ASSERT_EQ(list.GetItemCount(), 1);
    EXPECT_EQ(list.GetFirstSelectedRow(), 0);

    list.DeselectFirstSelectedRow();
    language.OnOK();
    // Without a selected row, OK asks for one and neither accepts nor names a language, so a
    // caller cannot mistake the refusal for a choice.
    EXPECT_EQ(PromptsOf("MustSelectLanguage"), 1);
    EXPECT_NE(language.result(), QDialog::Accepted);
    EXPECT_TRUE(language.ChosenLanguage().empty());

    // The same dialog can be used after the refusal. It returns the language's number in the file,
    // "1", not its description.
    list.SelectOnlyRow(0);
    language.OnOK();
    EXPECT_EQ(language.result(), QDialog::Accepted);
    EXPECT_EQ(language.ChosenLanguage(), "1");
}

// ---- Texts
// ----------------------------------------------------------------------------------------

// Over a dictionary without them, the windows show their keys: each one is shipped.
TEST_F(DlgEnviromentOptionsTest, EveryKeyShownIsInBothShippedDictionaries)
{
    // These keys are listed by hand because the search through labels and buttons below does not
    // look at window titles or at prompts that have yet to appear.
    std::set<std::string> keys = {"EnviromentOptionsDialog",      "RunApplicationAgain",
                                  "PasswordCharactersNotAllowed", "MustSelectLanguage",
                                  "SelectTomTomOutputFolder",     "DialogLanguage"};
    Env& options = Open();
    CDlgLanguage language;
    ASSERT_TRUE(language.Create());
    // The casts give both entries the same type, without which the braced list could not be
    // deduced.
    for (const QWidget* window :
         {static_cast<QWidget*>(&options), static_cast<QWidget*>(&language)}) {
        // findChildren goes down through all levels, so labels on nested pages are collected
        // whether or not they are showing.
        for (const QLabel* label : window->findChildren<QLabel*>())
            keys.insert(label->text().toStdString());
        for (const QAbstractButton* button : window->findChildren<QAbstractButton*>())
            keys.insert(button->text().toStdString());
    }
    // The entries of a combo box are neither labels nor buttons, so the security choices are added
    // separately.
    const QComboBox& security = Item<QComboBox>(*options.MailPage(), CDlgSMTPSendMail::kSecurityId);
    for (int index = 0; index < security.count(); ++index)
        keys.insert(security.itemText(index).toStdString());
    // This caption is plain text on a button and has no entry in a dictionary.
    keys.erase(". . .");
    // The record count, hidden with the other record controls, is no key.
    keys.erase(Item<QLabel>(options, Env::kCountLabelId).text().toStdString());
    // This key is not among those listed by hand, so finding it proves that the windows were
    // really searched. With nothing collected, the comparison below could pass without checking
    // them.
    EXPECT_TRUE(keys.count("CheckServicesStatusWebfleet"));
    EXPECT_EQ(trv::test::KeysMissingFromShippedDictionaries(keys), std::vector<std::string>{});
}

} // namespace
