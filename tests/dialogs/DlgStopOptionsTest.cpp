// The finish options window over fixture parameters and definitions files: what it offers and
// ticks, what OK stores and what "NotToAll" and Cancel leave.

#include "dialogs/DlgStopOptions.h"

#include "../document/DocumentFixture.h"
#include "QtTestApplication.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

namespace {

using SW = CStopOptionsWindow;

// Serves as the first base of the fixture, so the widget application exists before DocumentTest is
// constructed.
struct StopWidgetsFirst
{
    StopWidgetsFirst() { trv::test::EnsureApplication(); }
};

// Box ids and flags in the order the window writes them.
const std::vector<std::pair<int, bool TStopOptions::*>> kBoxes = {
    {SW::kSaveScheduleId, &TStopOptions::SaveSchedule},
    {SW::kUpdateReportsId, &TStopOptions::UpdateReports},
    {SW::kUpdateRoutesId, &TStopOptions::UpdateRoutes},
    {SW::kUpdateOutputId, &TStopOptions::UpdateOutput},
    {SW::kSaveScheduleWebId, &TStopOptions::SaveScheduleWeb},
    {SW::kUpdateGpsId, &TStopOptions::UpdateGPS},
    {SW::kProductStocksId, &TStopOptions::ProductStocks},
    {SW::kIntermediateOutputId, &TStopOptions::IntermediateOutput},
};

// "1" for each flag in the window's order, e.g. "10001000".
std::string Flags(const TStopOptions& options)
{
    std::string flags;
    for (const auto& [id, flag] : kBoxes)
        flags += options.*flag ? '1' : '0';
    return flags;
}

QAbstractButton* Box(SW& window, int id)
{
    return qobject_cast<QAbstractButton*>(window.GetDlgItem(id));
}

// What the window shows: boxes in sight and enabled, and their ticks.
struct TShown
{
    std::string usable;
    std::string ticked;
};

TShown Shown(SW& window)
{
    TShown shown;
    for (const auto& [id, flag] : kBoxes) {
        QAbstractButton* box = Box(window, id);
        // isVisibleTo tells whether the box would be seen if the window were shown, so it also
        // works on a window that was created but not opened. A greyed box is in sight yet counts
        // as unusable.
        shown.usable += box->isVisibleTo(&window) && box->isEnabled() ? '1' : '0';
        shown.ticked += box->isChecked() ? '1' : '0';
    }
    return shown;
}

std::string StopFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Runs `act` on the window once it shows modally; Cancel when `act` left it open.
void WhenStopWindowShows(std::function<void(SW&)> act)
{
    // The zero timer waits for the event loop that DoModal runs, so this helper has to be called
    // before DoModal. The fallback reject lets DoModal return when `act` closed nothing.
    QTimer::singleShot(0, [act] {
        auto* window = qobject_cast<SW*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        act(*window);
        if (window->isVisible())
            static_cast<QDialog*>(window)->reject();
    });
}

class DlgStopOptionsTest : public StopWidgetsFirst, public DocumentTest
{
  protected:
    void SetUp() override { RegisterStopOptionsForm(); }

    // A plan whose definitions file defines `definitions` (each opens for reading) and whose
    // parameters file holds `stopParameters` lines.
    void Install(const std::vector<const char*>& definitions, const std::string& stopParameters,
                 bool reportsDatabase)
    {
        std::string data = "[BOOL]\nDEFAULT=1,0\n[TIME]\nDEFAULT=hh:mm\n[DATE]\n"
                           "DEFAULT=DD/MM/YYYY\n[DECIMALS]\nDEFAULT=2\n";
        // "ROUTES", for example, adds a ROUTES_FORMAT section naming records.txt and a ROUTES
        // section with one field. The definitions share that one data file, written below.
        for (const char* name : definitions)
            data += std::string("[") + name + "_FORMAT]\nTYPE=ASCII\nSEPARATOR=;\n" +
                    "FILENAME=records.txt\n[" + name + "]\nCODE=1\n";
        folder.Write("Data.ini", data);
        folder.Write("records.txt", "1\n");
        folder.Write(
            "Params.ini",
            "[Parameters]\nSchedulingTime=1\n" +
                (stopParameters.empty() ? std::string() : "[StopParameters]\n" + stopParameters));
        // The cases of a test share one folder, so a database left by an earlier case would make
        // UpdateReports usable where it is expected off.
        std::filesystem::remove_all(folder.File("Reports"));
        if (reportsDatabase)
            folder.Write("Reports/reports_FORMS.mdb", "");
        // Cached profiles and definitions are dropped after the files are written and before the
        // document is built; otherwise it could start from the previous case's settings.
        trv::ClearProfileCache();
        CFetch::ResetDefinitionFiles();
        // Destroys the old document first; assigning straight away would build the new one while
        // the old still lived.
        document.reset();
        document = NewDocument();
    }

    std::unique_ptr<CTrevantorDoc> document;
};

// Each row sets up files, parameters and conditions and expects two eight-character strings. A box
// that cannot be used is expected unticked even when its key is stored as 1: with a running engine
// "11011111" has UpdateRoutes off in both strings, and pausing the engine turns it on. With
// nothing stored, SaveSchedule, UpdateReports and SaveScheduleWeb start ticked if usable.
TEST_F(DlgStopOptionsTest, OffersOnlyWhatThePlanAndInstallationCanProduce)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> definitions;
        std::string stored;
        bool reportsDatabase;
        int webDatabase;
        int engine; // 0 none, 1 running, 2 paused
        bool customerResult;
        int tomTomFiles;
        bool fleetConnected;
        const char* usable; // in the order SaveSchedule .. IntermediateOutput
        const char* ticked;
    };
    // UpdateReports needs these three definitions and the reports database: without
    // DRIVER_TRIP_SUMMARY, or without the database, "11001000" becomes "10001000".
    const std::vector<const char*> reports = {"SCHEDULING_RESULT", "DRIVER_SUMMARY",
                                              "DRIVER_TRIP_SUMMARY"};
    const std::vector<const char*> everything = {
        "ROUTES",  "DRIVER_SUMMARY", "DRIVER_TRIP_SUMMARY", "SCHEDULING_RESULT",
        "TOM-TOM", "PRODUCT_STOCKS", "INTERMEDIATE_OUTPUT"};
    const std::string allStored =
        "SaveSchedule=1\nUpdateReports=1\nUpdateRoutes=1\nUpdateOutput=1\nSaveScheduleWeb=1\n"
        "UpdateGPS=1\nProductStocks=1\nIntermediateOutput=1\n";
    // The last row shows usable and ticked apart. The stored SaveSchedule=0 leaves its box usable
    // but unticked, SaveScheduleWeb has no stored key and starts ticked, and the fleet service
    // makes UpdateGPS usable with no TOM-TOM definition and TomTomFiles at 0.
    const Case cases[] = {
        {"nothing stored", reports, "", true, 1, 0, false, 0, false, "11001000", "11001000"},
        {"no reports database", reports, "", false, 1, 0, false, 0, false, "10001000", "10001000"},
        {"one report definition missing",
         {"SCHEDULING_RESULT", "DRIVER_SUMMARY"},
         "",
         true,
         1,
         0,
         false,
         0,
         false,
         "10001000",
         "10001000"},
        {"no engine", everything, allStored, true, 1, 0, true, 1, false, "11011111", "11011111"},
        {"running engine", everything, allStored, true, 1, 1, true, 1, false, "11011111",
         "11011111"},
        {"paused engine", everything, allStored, true, 1, 2, true, 1, false, "11111111",
         "11111111"},
        {"web database off though stored", everything, allStored, true, 0, 2, true, 1, false,
         "11110111", "11110111"},
        {"no customer result at load", everything, allStored, true, 1, 2, false, 1, false,
         "11101111", "11101111"},
        {"navigation files off", everything, allStored, true, 1, 2, true, 0, false, "11111011",
         "11111011"},
        {"fleet service connected",
         {},
         "UpdateGPS=1\nSaveSchedule=0\n",
         false,
         1,
         0,
         false,
         0,
         true,
         "10001100",
         "00001100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Install(c.definitions, c.stored, c.reportsDatabase);
        // Set after Install, so that building the document cannot overwrite these values.
        UserParameters().GrabarWebBDD = c.webDatabase;
        UserParameters().TomTomFiles = c.tomTomFiles;
        UserParameters().HasSchedulingResultDefinition = c.customerResult ? 1 : 0;
        const auto conditions = [&c] {
            // The probe supplies the rest of the conditions; the engine and fleet states are then
            // overwritten from the row. Engine 2 sets both engine flags, since a paused engine is
            // still present.
            TStopConditions found = ProbeStopConditions(nullptr);
            found.engine = c.engine != 0;
            found.enginePaused = c.engine == 2;
            found.fleetServiceConnected = c.fleetConnected;
            return found;
        };
        SW window(conditions);
        ASSERT_TRUE(window.Create());
        const TShown shown = Shown(window);
        EXPECT_EQ(shown.usable, c.usable);
        EXPECT_EQ(shown.ticked, c.ticked);
        // The customer's output is greyed, never hidden.
        EXPECT_TRUE(Box(window, SW::kUpdateOutputId)->isVisibleTo(&window));
    }
}

// With nothing stored the window starts at "11001000". Unticking SaveSchedule and ticking
// ProductStocks gives "01001010", which must come back from the answer, the file, the next opening
// and the headless answer.
TEST_F(DlgStopOptionsTest, OkStoresTheChoicesWhichTheNextOpeningAndTheHeadlessAnswerShow)
{
    Install({"SCHEDULING_RESULT", "DRIVER_SUMMARY", "DRIVER_TRIP_SUMMARY", "PRODUCT_STOCKS"}, "",
            true);
    UserParameters().GrabarWebBDD = 1;
    CStopOptionsDialog dialog([] { return ProbeStopConditions(nullptr); });
    WhenStopWindowShows([](SW& window) {
        Box(window, SW::kSaveScheduleId)->setChecked(false);
        Box(window, SW::kProductStocksId)->setChecked(true);
        Box(window, IDOK)->click();
    });
    const std::optional<TStopOptions> chosen = dialog.DoModal();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(Flags(*chosen), "01001010");
    // The eight keys in order, as 0 or 1.
    const std::string text = StopFileBytes(ParamsFilePath);
    // Searching onwards from the last hit makes the order of the keys part of the check, not just
    // their presence.
    std::size_t at = 0;
    for (const char* line :
         {"SaveSchedule=0", "UpdateReports=1", "UpdateRoutes=0", "UpdateOutput=0",
          "SaveScheduleWeb=1", "UpdateGPS=0", "ProductStocks=1", "IntermediateOutput=0"}) {
        const std::size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << " in\n" << text;
        at = found;
    }
    WhenStopWindowShows([](SW& window) { EXPECT_EQ(Shown(window).ticked, "01001010"); });
    EXPECT_FALSE(dialog.DoModal());
    CHeadlessDlgStopOptions headless;
    EXPECT_EQ(Flags(*headless.DoModal()), "01001010");
}

// NotToAll still gives an answer, while Cancel gives none. SaveSchedule, SaveScheduleWeb and
// ProductStocks start ticked and come back off, whereas the UpdateGPS tick made just before
// survives, hence "00000100". The file is compared once at the end, which covers both rounds.
TEST_F(DlgStopOptionsTest, NotToAllAndCancelWriteNothing)
{
    Install({"TOM-TOM", "PRODUCT_STOCKS"}, "SaveSchedule=1\nProductStocks=1\n", false);
    UserParameters().GrabarWebBDD = 1;
    UserParameters().TomTomFiles = 1;
    const std::string before = StopFileBytes(ParamsFilePath);
    CStopOptionsDialog dialog([] { return ProbeStopConditions(nullptr); });
    WhenStopWindowShows([](SW& window) {
        Box(window, SW::kUpdateGpsId)->setChecked(true);
        Box(window, SW::kNotToAllId)->click();
    });
    const std::optional<TStopOptions> chosen = dialog.DoModal();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(Flags(*chosen), "00000100");
    WhenStopWindowShows([](SW& window) {
        Box(window, SW::kSaveScheduleId)->setChecked(false);
        Box(window, IDCANCEL)->click();
    });
    EXPECT_FALSE(dialog.DoModal());
    EXPECT_EQ(StopFileBytes(ParamsFilePath), before);
}

// The changed case of folder and file matters where the file system tells letter cases apart. The
// first check shows that the database was not there beforehand.
TEST_F(DlgStopOptionsTest, ReportsDatabaseIsFoundWhateverItsLetterCase)
{
    EXPECT_FALSE(ReportsDatabaseExists());
    folder.Write("REPORTS/Reports_Forms.MDB", "");
    EXPECT_TRUE(ReportsDatabaseExists());
}

} // namespace
