#include "dialogs/DlgLocator.h"

#include "KLV/Translate.h"
#include "KLV/Utils.h"
#include "QtTestApplication.h"
#include "RecordingMapSink.h"
#include "controls/DockPane.h"
#include "model/LookupTables.h"
#include "platform/UserPrompt.h"
#include "routing/Locator.h"
#include "routing/LocatorReview.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Host calls are written into one list of steps, so a test can check their order as well as their
// presence.
class RecordingHost : public LocatorDialogHost
{
  public:
    // Read afresh on each call, so a test can switch the optimiser on halfway through.
    bool HasOptimiser() const override { return optimiser; }
    void PauseAllTimers(bool pause) override { steps.push_back(pause ? "pause" : "resume"); }
    void RePlay() override { steps.push_back("replay"); }
    void ShowLocatorPane(bool show) override { steps.push_back(show ? "locator" : "-locator"); }
    void ShowInfoPane(bool show) override { steps.push_back(show ? "info" : "-info"); }
    void UpdateEngineData() override { steps.push_back("update"); }
    void SearchAddress(const std::string& country, const std::string& postcode,
                       const std::string& city, const std::string& street,
                       const std::string&) override
    {
        steps.push_back("search " + country + "|" + postcode + "|" + city + "|" + street);
    }
    std::string CompanyName() const override { return "ACME"; }
    bool optimiser = false;
    std::vector<std::string> steps;
};

// Fails the writes whose 0-based number is listed.
class FlakyWriter : public LocationRecordWriter
{
  public:
    // The vector is held by reference because the dialog gets a writer of its own from makeWriter,
    // and the records must still be there when that writer is gone.
    FlakyWriter(std::vector<std::string>& written, int failing)
        : m_written(written), m_failing(failing)
    {
    }
    bool Open() override { return true; }
    bool Write(const TLocatorExportRecord& record) override
    {
        // The counter also moves on for the failed write, so exactly one record is lost: with
        // failing 1, writes 0 and 2 succeed. With -1 no write matches and none fails.
        if (m_count++ == m_failing)
            return false;
        // The company is stored next to the code to show that the host's company name reaches each
        // record.
        m_written.push_back(record.code + "@" + record.company);
        return true;
    }
    void Close() override {}

  private:
    std::vector<std::string>& m_written;
    int m_failing;
    int m_count = 0;
};

// A free function, because the pane test needs it without having the fixture.
std::string RadioLabelOf(const CDlgLocator& dialog, int index)
{
    return qobject_cast<QRadioButton*>(dialog.GetDlgItem(CDlgLocator::kFilterIds[index]))
        ->text()
        .toStdString();
}

// The address is the same for each entry; key, name, status and position are what tells them
// apart.
CLocatorPossibleLocations Entry(const char* key, int status, double x, double y)
{
    CLocatorPossibleLocations entry;
    entry.key = key;
    entry.name = std::string("Name ") + key;
    entry.city = "Madrid";
    entry.postcode = "28001";
    entry.street = "C. Mayor 1";
    entry.status = status;
    entry.x = x;
    entry.y = y;
    return entry;
}

class LocatorDialogTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The dictionary is shared by the whole program, so it is emptied before this fixture's
        // one translation goes in, and again in TearDown. Both must happen before the dialog is
        // created for its labels to be predictable.
        trv::ResetDictionary();
        SetTranslation("Error", "Fallo");
        BuildCountryTable();
        RegisterLocatorForms();
        // Entries are added in the order A, B, C, D, so their indexes are 0 to 3; some tests use
        // locator.Entry(3) for D directly.
        locator.AddEntry() =
            Entry("A", kLocatorNotFound, kNotLocatedCoordinate, kNotLocatedCoordinate);
        locator.AddEntry() = Entry("B", kLocatorConfirmed, -3.5, 40.5);
        // The assignment yields the stored entry, not the temporary, so the reference can fill in
        // the saved position. It is used only until the next AddEntry.
        CLocatorPossibleLocations& isolated = locator.AddEntry() =
            Entry("C", kLocatorIsolated, kNotLocatedCoordinate, kNotLocatedCoordinate);
        isolated.savedX = -4.25;
        isolated.savedY = 41.75;
        // D has a position although its status is "not found", and it is the one entry with a
        // candidate. This lets the tests tell status, position and candidates apart.
        CLocatorPossibleLocations& ambiguous = locator.AddEntry() =
            Entry("D", kLocatorNotFound, -3.0, 40.0);
        TLocatorData& candidate = ambiguous.AddCandidate();
        candidate.street = "Gran Via";
        candidate.houseNumber = "7";
        candidate.city = "Madrid";
        candidate.postcode = "28013";
        candidate.longitude = -3.7;
        candidate.latitude = 40.42;
        dialog.SetLocator(&locator);
        dialog.SetMap(&map);
        dialog.SetHost(&host);
        // Replaces the question asked at an assignment: it keeps the text, hands back exportAnswer
        // through the reference, and a false return stands for Cancel.
        dialog.askExportLocation = [this](const std::string& text, int& exportAssigned) {
            questions.push_back(text);
            exportAssigned = exportAnswer;
            return confirm;
        };
        dialog.openFile = [this](const std::string& file) { opened.push_back(file); };
        ASSERT_TRUE(dialog.Create());
        list = dialog.Locations();
        ASSERT_NE(list, nullptr);
    }
    void TearDown() override { trv::ResetDictionary(); }

    std::string RadioText(int index) const { return RadioLabelOf(dialog, index); }
    // Rows are looked up by key because a filter or a refill can change them; GetRowData then
    // leads from the row to the entry's index in the locator.
    int RowOf(const char* key) const { return list->FindRow(key, 0); }
    // Picks the row of `first`, its first candidate, then adds the other rows to the selection.
    void SelectForAssignment(const char* first, const std::vector<const char*>& others)
    {
        // The order matters: selecting the first row alone fills the candidates list, the other
        // rows are then added, and the candidate is picked last. The candidates remain those of
        // the first entry.
        list->SelectOnlyRow(RowOf(first));
        ASSERT_EQ(dialog.Candidates()->GetItemCount(), 1);
        for (const char* key : others)
            list->SelectRow(RowOf(key));
        dialog.Candidates()->SelectOnlyRow(0);
    }

    // Members are constructed in the order they are declared, so this one creates the Qt
    // application before the dialog, which is a widget and cannot exist without it.
    struct ApplicationFirst
    {
        ApplicationFirst() { trv::test::EnsureApplication(); }
    } application;
    CLocator locator;
    RecordingMapSink map;
    RecordingHost host;
    trv::RecordingUserPrompt prompt;
    CDlgLocator dialog;
    // Points at a list belonging to the dialog; it is fetched after Create and is not owned here.
    CListCtrlLocations* list = nullptr;
    std::vector<std::string> questions;
    std::vector<std::string> opened;
    int exportAnswer = 0;
    bool confirm = true;
};

TEST_F(LocatorDialogTest, FilterRadioShowsItsStatusAndKeepsEveryCounter)
{
    EXPECT_EQ(list->GetColumnCount(), 9);
    EXPECT_EQ(dialog.Candidates()->GetColumnCount(), 8);
    ASSERT_EQ(list->GetItemCount(), 4);
    // The shipped English texts, "Error" the fixture's.
    const std::vector<std::string> labels = {
        "All(4)",       "Confirmed(1)", "Number(0)",  "Street(0)", "Post code and city(0)",
        "Ambiguous(0)", "Fallo(2)",     "Isolated(1)"};
    for (int index = 0; index < 8; ++index)
        EXPECT_EQ(RadioText(index), labels[static_cast<std::size_t>(index)]);
    // The isolated entry shows the position the router refused, in its status colour.
    EXPECT_EQ(list->GetItemText(RowOf("C"), kLocatorLongitudeColumn), "-4.250000");
    EXPECT_EQ(list->GetRowColor(RowOf("C")), MakeRgb(255, 0, 255));
    EXPECT_EQ(list->GetRowColor(RowOf("B")), MakeRgb(0, 170, 0));
    EXPECT_EQ(dialog.Title(), "");

    // Filter 6 is the "not found" status, which A and D have, hence two rows.
    qobject_cast<QRadioButton*>(dialog.GetDlgItem(CDlgLocator::kFilterIds[6]))->click();
    ASSERT_EQ(list->GetItemCount(), 2);
    for (int row = 0; row < 2; ++row)
        EXPECT_EQ(locator.Entry(list->GetRowData(row)).status, kLocatorNotFound);
    // The labels count the whole locator and not the filtered list, so they must read the same
    // after the click.
    for (int index = 0; index < 8; ++index)
        EXPECT_EQ(RadioText(index), labels[static_cast<std::size_t>(index)]);
    EXPECT_EQ(dialog.Title(), "Fallo(2)");
}

TEST_F(LocatorDialogTest, SelectingShowsEntryAndCandidateOnTheMap)
{
    // A has neither a position nor a saved one, so the map is told there is nothing to show and
    // gets no centre. C has no position either, but its saved one is used.
    list->SelectOnlyRow(RowOf("A"));
    EXPECT_EQ(map.noPosition, 1);
    list->SelectOnlyRow(RowOf("C"));
    ASSERT_EQ(map.centres.size(), 1u);
    EXPECT_EQ(map.centres[0], std::make_pair(-4.25, 41.75));
    EXPECT_EQ(dialog.MarkLabel(), "Name C");

    list->SelectOnlyRow(RowOf("D"));
    ASSERT_EQ(dialog.Candidates()->GetItemCount(), 1);
    dialog.Candidates()->SelectOnlyRow(0);
    EXPECT_EQ(dialog.MarkLabel(), "Gran Via 7,28013 Madrid");
    // The candidate's own coordinates are shown, not the -3.0, 40.0 of entry D.
    EXPECT_EQ(map.centres.back(), std::make_pair(-3.7, 40.42));

    dialog.OnLocationDblClk();
    ASSERT_FALSE(host.steps.empty());
    // The search uses the address of the entry, C. Mayor 1, although the candidate in Gran Via is
    // the one selected.
    EXPECT_EQ(host.steps.back(), "search E|28001|Madrid|C. Mayor 1");
}

TEST_F(LocatorDialogTest, DoubleClickedCandidateConfirmsEverySelectedEntry)
{
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    SelectForAssignment("D", {"A", "C"});
    CListCtrlLocations* candidates = dialog.Candidates();
    // Pending layout work is done first, because the double click below is aimed at the centre of
    // a cell and needs its final rectangle.
    QCoreApplication::processEvents();
    QTest::mouseDClick(candidates->viewport(), Qt::LeftButton, {},
                       candidates->GetCellRect(0, 0).center());
    // With several entries selected the question names none of them; a single one gives its key
    // and name, as in "D-Name D".
    EXPECT_EQ(questions, std::vector<std::string>{""});
    for (const char* key : {"A", "C", "D"}) {
        const CLocatorPossibleLocations& entry = locator.Entry(list->GetRowData(RowOf(key)));
        EXPECT_EQ(entry.status, kLocatorConfirmed) << key;
        EXPECT_DOUBLE_EQ(entry.x, -3.7) << key;
        EXPECT_DOUBLE_EQ(entry.y, 40.42) << key;
    }
    // B was confirmed from the start and A, C and D join it, which makes 4.
    EXPECT_EQ(RadioText(1), "Confirmed(4)");
    EXPECT_EQ(candidates->GetItemCount(), 0);
    // exportAnswer is 0 here, so the positions were assigned without being exported and the
    // reminder is set.
    EXPECT_TRUE(dialog.AssignedNotExported());
    // Without an optimiser the derived data follow the change.
    EXPECT_EQ(host.steps, std::vector<std::string>{"update"});
}

TEST_F(LocatorDialogTest, CancelledAssignmentChangesNothingButEmptiesCandidates)
{
    confirm = false;
    SelectForAssignment("D", {});
    dialog.OnCandidateDblClk();
    EXPECT_EQ(questions, std::vector<std::string>{"D-Name D"});
    // The refusal leaves both status and position as the fixture set them, and the reminder stays
    // off because nothing was assigned.
    EXPECT_EQ(locator.Entry(3).status, kLocatorNotFound);
    EXPECT_DOUBLE_EQ(locator.Entry(3).x, -3.0);
    EXPECT_EQ(dialog.Candidates()->GetItemCount(), 0);
    EXPECT_FALSE(dialog.AssignedNotExported());
}

TEST_F(LocatorDialogTest, ExportWritesTheOthersWhenOneRecordFails)
{
    std::vector<std::string> written;
    // Giving A a position makes it exportable although its status is still "not found": the export
    // goes by position.
    locator.Entry(0).x = -1.0;
    locator.Entry(0).y = 39.0;
    dialog.makeWriter = [&written] { return std::make_unique<FlakyWriter>(written, 1); };
    // An assignment not exported sets the reminder.
    SelectForAssignment("D", {});
    dialog.OnCandidateDblClk();
    ASSERT_TRUE(dialog.AssignedNotExported());
    // With no row selected the export covers the whole locator, which the first prompt announces.
    list->clearSelection();

    static_cast<QPushButton*>(dialog.GetDlgItem(CDlgLocator::kExportId))->click();
    // Three located entries (C has none), the second write fails.
    EXPECT_EQ(written, (std::vector<std::string>{"A@ACME", "D@ACME"}));
    ASSERT_EQ(prompt.calls.size(), 2u);
    EXPECT_EQ(prompt.calls[0].key, "AllElementsWillBeExported");
    EXPECT_EQ(prompt.calls[1].key, "Se ha Producido un error exportando los datos");
    // One failed record is enough to keep the reminder, even though D itself was written.
    EXPECT_TRUE(dialog.AssignedNotExported());

    // A clean export of the selection clears the reminder.
    written.clear();
    prompt.calls.clear();
    dialog.makeWriter = [&written] { return std::make_unique<FlakyWriter>(written, -1); };
    list->SelectOnlyRow(RowOf("B"));
    dialog.OnExport();
    EXPECT_EQ(written, std::vector<std::string>{"B@ACME"});
    ASSERT_EQ(prompt.calls.size(), 2u);
    EXPECT_EQ(prompt.calls[0].key, "ExportSelectedElements");
    EXPECT_EQ(prompt.calls[1].key, "Se ha exportado todo correctamente");
    // The reminder is a single flag of the dialog and not kept per entry: exporting B alone clears
    // what the assignment of D had set.
    EXPECT_FALSE(dialog.AssignedNotExported());
}

TEST_F(LocatorDialogTest, ExportAnsweredAtAssignmentRunsSilently)
{
    std::vector<std::string> written;
    dialog.makeWriter = [&written] { return std::make_unique<FlakyWriter>(written, -1); };
    // The answer 1 exports at once, and just the entry assigned: B also has a position but is not
    // written. Neither the opening nor the closing prompt appears.
    exportAnswer = 1;
    SelectForAssignment("D", {});
    dialog.OnCandidateDblClk();
    EXPECT_EQ(written, std::vector<std::string>{"D@ACME"});
    EXPECT_TRUE(prompt.calls.empty());
    EXPECT_FALSE(dialog.AssignedNotExported());
}

TEST_F(LocatorDialogTest, CsvListIsWrittenAndOpened)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "trv_locator_csv";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "list.csv").string();
    // The second answer lies in a folder that is never created, so the file cannot be opened there
    // and the second call takes the error path.
    prompt.fileAnswers = {path, (folder / "missing" / "x.csv").string()};
    dialog.OnListCsv();
    ASSERT_EQ(prompt.fileRequests.size(), 1u);
    // Before any filter the title is empty, and so is the offered name's part (English program).
    EXPECT_EQ(prompt.fileRequests[0].defaultPath, "Locations .csv");
    // Binary mode keeps the line ends as written, so the text can be compared character by
    // character.
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    // rfind with position 0 can match only at the start, so this checks that the text begins with
    // four line feeds.
    EXPECT_EQ(text.str().rfind("\n\n\n\n", 0), 0u);
    std::vector<std::vector<std::string>> rows;
    for (int row = 0; row < list->GetItemCount(); ++row) {
        rows.emplace_back();
        for (int column = 0; column < list->GetColumnCount(); ++column)
            rows.back().push_back(list->GetItemText(row, column));
    }
    // The expected text is built from the cells as the list shows them, with the empty title of an
    // unfiltered list.
    EXPECT_EQ(text.str(), LocatorCsvText("", rows));
    EXPECT_EQ(opened, std::vector<std::string>{path});

    dialog.OnListCsv();
    ASSERT_FALSE(prompt.calls.empty());
    EXPECT_EQ(prompt.calls.back().key, "ErrorExportingExcel");
    // Still the one file from the first call: a failed export must not open anything.
    EXPECT_EQ(opened.size(), 1u);
    std::filesystem::remove_all(folder);
}

TEST_F(LocatorDialogTest, ContinueOnlyWithAnOptimiser)
{
    // isVisible() is false for a child of a hidden window, so the dialog has to be shown for the
    // checks on the button to mean something.
    dialog.show();
    QWidget* next = dialog.GetDlgItem(CDlgLocator::kContinueId);
    EXPECT_FALSE(next->isVisible());
    dialog.OnContinue();
    EXPECT_TRUE(host.steps.empty());

    host.optimiser = true;
    // Refilling the list is what makes the button follow the host's answer; changing the flag
    // alone does not.
    dialog.FillList(0);
    EXPECT_TRUE(next->isVisible());
    static_cast<QPushButton*>(next)->click();
    // The timers are paused before the replay and released last, after the panes have been
    // swapped.
    EXPECT_EQ(host.steps,
              (std::vector<std::string>{"pause", "replay", "-locator", "info", "resume"}));
}

TEST_F(LocatorDialogTest, ResizingKeepsListsToTheEdgesAndButtonsAnchored)
{
    // The form is 1430 x 322: twice as wide and 100 higher.
    dialog.show();
    dialog.resize(2860, 422);
    QCoreApplication::processEvents();
    const QRect locations = list->geometry();
    const QRect candidates = dialog.Candidates()->geometry();
    // The locations end near the middle and the candidates begin at 1420, so both lists share the
    // added width.
    EXPECT_EQ(locations.width(), 1400);
    EXPECT_EQ(candidates.x(), 1420);
    // The 120 pixels at the right are kept free for the buttons, which start at 2746.
    EXPECT_EQ(candidates.x() + candidates.width(), 2860 - 120);
    for (const QRect& rect : {locations, candidates})
        EXPECT_EQ(rect.y() + rect.height(), 422 - 38);
    EXPECT_EQ(dialog.GetDlgItem(CDlgLocator::kExportId)->geometry(), QRect(2746, 360, 108, 26));
    EXPECT_EQ(dialog.GetDlgItem(CDlgLocator::kContinueId)->geometry().topLeft(), QPoint(2746, 104));
    // The filters keep their places at the left: the last one where the form put it.
    EXPECT_EQ(dialog.GetDlgItem(CDlgLocator::kFilterIds[7])->geometry(), QRect(1024, 392, 126, 22));
}

TEST_F(LocatorDialogTest, APositionFromOutsideGoesToTheSelectionAfterTheQuestion)
{
    // Nothing selected: no question, nothing changes.
    dialog.AssignPosition(2.0, 48.0);
    EXPECT_TRUE(questions.empty());
    list->SelectOnlyRow(RowOf("A"));
    list->SelectRow(RowOf("B"));
    dialog.AssignPosition(2.0, 48.0);
    // Two entries are selected, so the question text is empty, as with a candidate assigned to
    // several.
    EXPECT_EQ(questions, std::vector<std::string>{""});
    for (const char* key : {"A", "B"}) {
        const CLocatorPossibleLocations& entry = locator.Entry(list->GetRowData(RowOf(key)));
        EXPECT_EQ(entry.status, kLocatorConfirmed) << key;
        // B was already confirmed at -3.5 and is overwritten too: the selection decides, not the
        // status.
        EXPECT_DOUBLE_EQ(entry.x, 2.0) << key;
    }
    EXPECT_EQ(locator.Entry(3).status, kLocatorNotFound);
}

} // namespace

namespace {

TEST(LocatorPaneTest, PaneHostsTheDialogAndEnterOrEscKeepItOpen)
{
    trv::test::EnsureApplication();
    RegisterLocatorForms();
    // Declared before the pane, so the locator the dialog points to is destroyed after the pane.
    CLocator locator;
    auto* dialog = new CDlgLocator;
    dialog->SetLocator(&locator);
    CGeneralDockablePane pane;
    ASSERT_TRUE(pane.Create("LOCATOR", CDlgLocator::kTemplateId, dialog, nullptr, {}, 33562));
    EXPECT_EQ(pane.widget(), dialog);
    pane.show();
    // By default Qt dialogs react to Return and Escape by accepting or closing. Inside a pane that
    // would leave an empty frame, so both keys must have no such effect.
    QTest::keyClick(dialog, Qt::Key_Return);
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible());
    // With no entries the labels still carry their counters, here zero.
    EXPECT_EQ(RadioLabelOf(*dialog, 0), "All(0)");
}

} // namespace
