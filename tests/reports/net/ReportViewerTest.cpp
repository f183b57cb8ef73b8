// The report viewer through its widgets, on a definition whose connection opens a SQLite
// database over ODBC: the rows and title it shows, the loads that fail and close it, its margins
// when resized, a large result and the printed PDF.

#include "CustomReportFixture.h"
#include "DatabaseTableTest.h"
#include "KLV/Translate.h"
#include "QtTestApplication.h"
#include "ReportsFixture.h"
#include "platform/UserPrompt.h"
#include "reports/CustomReport.h"
#include "reports/DataTableEngine.h"
#include "reports/ReportForms.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Builds a CCustomReport from a definition file and a SQLite table, then judges it by its child
// widgets, which the tests find by object name. Definition() writes the report's ini file and
// returns the path the viewer is built with; Create() or DoModal() then loads it, so rows, company
// name and definition have to be in place before that call. Company name and translations are
// program-wide state, which the fixture resets around each test. A RecordingUserPrompt stands in
// for message boxes and file questions, so a test can read what the planner would have been told.
const auto* const viewerPeers = ::testing::AddGlobalTestEnvironment(new NetPeers);

// Reads through the model and not the painted cells, so rows scrolled out of sight count too. The
// table must already have a model; one without rows gives an empty vector.
std::vector<std::string> ShownRows(const QTableView& table)
{
    std::vector<std::string> rows;
    const QAbstractItemModel& model = *table.model();
    for (int row = 0; row < model.rowCount(); ++row) {
        std::string text;
        // The separator goes before each column but the first, so the cells Beta and 2 become
        // "Beta|2".
        for (int column = 0; column < model.columnCount(); ++column)
            text += (column ? "|" : "") + model.index(row, column).data().toString().toStdString();
        rows.push_back(text);
    }
    return rows;
}

// The program's output, empty when it cannot run.
std::string RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A program that cannot start, one still running after 60 seconds and one with a non-zero exit
    // code all give the same empty text, so callers must treat empty as failure.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput().toStdString();
}

class ReportViewerTest : public DatabaseTableTest
{
  protected:
    ReportViewerTest()
    {
        // Comes first because no QWidget may be built before the QApplication exists.
        trv::test::EnsureApplication();
        ResetProgramState();
        RegisterReportForms();
    }

    void SetUp() override
    {
        // The definition never selects Empresa; it is there for the company condition the viewer
        // adds. The tests insert by position, so the column order must stay.
        CreateTable("crv_", "Name VARCHAR(20), Amount INTEGER, Empresa VARCHAR(20)");
        trv::SetCompanyName("ACME");
        // The " %s" lets the argument of each message into the prompt's text, where the failure
        // test looks for a file name or a connection.
        for (const char* key : {"FileCannotOpen", "DatabaseCannotOpen", "DatabaseCannotExecute"})
            SetTranslation(key, std::string(key) + " %s");
        // A load whose layout file is missing fails with FileCannotOpen, so the definition's
        // default layout must exist. A single word is enough content for these tests.
        program.Write("Reports/Crystal/orders.rpt", "layout");
    }

    void TearDown() override
    {
        ResetProgramState();
        DatabaseTableTest::TearDown();
    }

    // A definition of the test's table with the [STRINGS] lines given after the defaults.
    std::string Definition(const std::string& strings = "")
    {
        // The first key wins: the lines given go before the defaults they replace.
        return program.Write("Reports/Custom/report.ini",
                             "[STRINGS]\n" + strings +
                                 "\nREPORT_TITLE=Deliveries\nREPORT_FILE_NAME=orders.rpt\n"
                                 "CONNECTION=" +
                                 m_connection + "\nSQL_SENTENCE1=SELECT Name, Amount FROM " +
                                 m_table + " CRT\n[PARAMETERS]\n1=REQUESTOR\n");
    }

    // Counts from 1 up to `count` in a recursive query. The first row is unconditional, so `count`
    // must be at least 1. Names are padded to five digits: 7 gives '00007' and 20000 gives
    // '000020000' cut to its last five, '20000'. `company` is pasted between quotes and must not
    // contain one.
    void InsertRows(int count, const char* company = "ACME")
    {
        // One statement: 20,000 single inserts would each be a transaction.
        Run("INSERT INTO " + m_table +
            " WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            std::to_string(count) + ") SELECT 'Row ' || substr('0000' || i, -5, 5), i, '" +
            company + "' FROM n");
    }

    // Holds the definition, the layout, the PDF and its page images. The PDF test counts the files
    // here that start with "page-", so nothing else may use that prefix.
    trv::test::ProgramFolder program{"trv_viewer"};
};

TEST_P(ReportViewerTest, ShowsTheCompanysRowsUnderThePrefixedTitle)
{
    // Beta goes in before Alpha and the definition has no ORDER BY, so the expected rows follow
    // insertion order. The Rival row must not appear.
    Run("INSERT INTO " + m_table +
        " VALUES ('Beta', 2, 'ACME'), ('Alpha', 1, 'ACME'), "
        "('Other', 3, 'Rival')");
    CCustomReport viewer(Definition(), "Customized: ");
    ASSERT_TRUE(viewer.Create());
    // A true Create() does not by itself prove a load; the engine is null when one failed.
    ASSERT_NE(viewer.Engine(), nullptr);
    EXPECT_EQ(viewer.windowTitle().toStdString(), "Customized: Deliveries");
    const auto* table = viewer.findChild<QTableView*>("reportRows");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(ShownRows(*table), (std::vector<std::string>{"Beta|2", "Alpha|1"}));
    // Only the column's name matters, so the heading is compared without regard to case.
    EXPECT_EQ(table->model()->headerData(0, Qt::Horizontal).toString().toLower(), "name");
    const auto* parameters = viewer.findChild<QLabel*>("reportParameters");
    ASSERT_NE(parameters, nullptr);
    EXPECT_EQ(parameters->text().toStdString(), "1: ACME");
    EXPECT_EQ(viewer.findChild<QLabel*>("reportTitle")->text().toStdString(),
              "Customized: Deliveries");
}

TEST_P(ReportViewerTest, AnOrAndAnOrderOfTheReportStayWithinTheCompany)
{
    // Rival's amount of 3 satisfies Amount>=2. If the company condition were joined without
    // brackets, as in company AND Amount=1 OR Amount>=2, the second arm would let that row
    // through.
    Run("INSERT INTO " + m_table +
        " VALUES ('Beta', 2, 'ACME'), ('Alpha', 1, 'ACME'), ('Other', 3, 'Rival'), "
        "('Quote', 4, 'L''Horta')");
    const struct
    {
        const char* company;
        // Further lines for [STRINGS], which continue SQL_SENTENCE1. When they start with ORDER
        // BY, the company condition has to go ahead of them for the SQL to be valid.
        std::string pieces;
        std::vector<std::string> rows;
    } cases[] = {
        {"ACME",
         "SQL_SENTENCE2=WHERE Amount=1 OR Amount>=2\nSQL_SENTENCE3=ORDER BY Name",
         {"Alpha|1", "Beta|2"}},
        {"ACME", "SQL_SENTENCE2=ORDER BY Amount DESC", {"Beta|2", "Alpha|1"}},
        // A company that would end a pasted literal is only a value.
        {"L'Horta", "SQL_SENTENCE2=WHERE Amount>0 OR Amount<0", {"Quote|4"}},
        {"x' OR '1'='1", "", {}},
    };
    // Each turn rewrites the same report.ini, so the viewer of a case must load before the next
    // definition is written.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pieces);
        trv::SetCompanyName(c.company);
        // Built before the viewer, so that a failing load leaves its message here, and the
        // assertion below can print it.
        trv::RecordingUserPrompt prompt;
        CCustomReport viewer(Definition(c.pieces), "");
        ASSERT_TRUE(viewer.Create());
        ASSERT_NE(viewer.Engine(), nullptr)
            << (prompt.calls.empty() ? std::string() : prompt.calls[0].text);
        const auto* table = viewer.findChild<QTableView*>("reportRows");
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(ShownRows(*table), c.rows);
    }
}

TEST_P(ReportViewerTest, AFailedLoadShowsItsKeyAndCloses)
{
    const struct
    {
        const char* name;
        std::string strings;
        const char* key;
        // Text the message must contain. An empty string is found in any text, so those cases
        // check the key alone.
        std::string shown;
    } cases[] = {
        {"no layout", "REPORT_FILE_NAME=", "FileCannotOpen", "Reports/Crystal/"},
        {"missing layout", "REPORT_FILE_NAME=gone.rpt", "FileCannotOpen", "gone.rpt"},
        {"empty connection", "CONNECTION=", "EmptySentenceOrConnection", ""},
        {"cancelled date", "SQL_SENTENCE2=WHERE Name=REQUESTED_DATE", "EmptySentenceOrConnection",
         ""},
        {"connection fails", "CONNECTION=Driver=NoSuchDriver;Pwd=secret", "DatabaseCannotOpen",
         "Pwd=***"},
        {"sql fails", "SQL_SENTENCE1=SELECT Nothing FROM no_such_table CRT",
         "DatabaseCannotExecute", "no_such_table"},
    };
    for (const auto& failure : cases) {
        SCOPED_TRACE(failure.name);
        trv::RecordingUserPrompt prompt;
        ScriptedReportDates dates;
        // Affects only the case whose sentence holds REQUESTED_DATE; the cancelled question leaves
        // it without a usable sentence.
        dates.cancel = true;
        CCustomReport viewer(Definition(failure.strings), "");
        // Has to precede DoModal(), which does the loading. `dates` is declared before the viewer
        // and so outlives it.
        viewer.Definition().SetDateDialog(&dates);
        // Nobody presses a button here: DoModal() returns only because the failed load closes the
        // window itself.
        EXPECT_EQ(viewer.DoModal(), IDCANCEL);
        EXPECT_FALSE(viewer.isVisible());
        EXPECT_EQ(viewer.Engine(), nullptr) << "nothing half loaded";
        // Stops the case on any other count, since the lines below read calls[0].
        ASSERT_EQ(prompt.calls.size(), 1u);
        EXPECT_EQ(prompt.calls[0].key, failure.key);
        EXPECT_NE(prompt.calls[0].text.find(failure.shown), std::string::npos)
            << prompt.calls[0].text;
        // The password of the failing connection must be masked, as in "Pwd=***"; the other cases
        // pass this trivially.
        EXPECT_EQ(prompt.calls[0].text.find("secret"), std::string::npos);
    }
}

TEST_P(ReportViewerTest, ResizingKeepsTheTemplatesMargins)
{
    CCustomReport viewer(Definition(), "");
    ASSERT_TRUE(viewer.Create());
    const QWidget* area = viewer.GetDlgItem(CDlgCR::kViewerId);
    ASSERT_NE(area, nullptr);
    const QSize designed = viewer.size();
    // QRect::right() is x + width - 1, so this is one pixel more than the visible gap. The later
    // checks use the same formula, so the extra pixel cancels out.
    const int rightMargin = designed.width() - area->geometry().right();
    const int bottomMargin = designed.height() - area->geometry().bottom();
    viewer.show();
    // Grows, shrinks and returns to the designed size, so an error that adds up over several
    // resizes shows as well.
    for (const QSize size : {QSize(1400, 900), QSize(700, 300), designed}) {
        viewer.resize(size);
        // Lets pending resize and layout events run before the geometry is read.
        QApplication::processEvents();
        EXPECT_EQ(viewer.width() - area->geometry().right(), rightMargin);
        EXPECT_EQ(viewer.height() - area->geometry().bottom(), bottomMargin);
    }
    // The maximized size depends on the screen, so the check reads the viewer's own width and
    // height.
    viewer.showMaximized();
    QApplication::processEvents();
    EXPECT_EQ(viewer.width() - area->geometry().right(), rightMargin);
    EXPECT_EQ(viewer.height() - area->geometry().bottom(), bottomMargin);
}

TEST_P(ReportViewerTest, A20000RowResultIsOneModelInOneView)
{
    InsertRows(20000);
    CCustomReport viewer(Definition(), "");
    ASSERT_TRUE(viewer.Create());
    const QList<QTableView*> tables = viewer.findChildren<QTableView*>();
    ASSERT_EQ(tables.size(), 1);
    EXPECT_EQ(tables[0]->model()->rowCount(), 20000);
    // Index 19999 is the last row, so its name proves that the end of the result is loaded and in
    // order.
    EXPECT_EQ(tables[0]->model()->index(19999, 0).data().toString(), "Row 20000");
    // The limit covers the window's fixed controls and the view's own parts; a widget for each
    // cell would mean 40,000.
    EXPECT_LT(viewer.findChildren<QWidget*>().size(), 40) << "no widget per cell";
}

TEST_P(ReportViewerTest, ThePrintedPdfHoldsTheHeaderAndEveryRowOnTheAnnouncedPages)
{
    InsertRows(200);
    CCustomReport viewer(Definition(), "Customized: ");
    ASSERT_TRUE(viewer.Create());
    // With this text the announcement ends in ": 3 pages". Searching for ": 3 " with colon and
    // space keeps 13 or 30 from matching.
    SetTranslation("ReportPrintedPages", "%s: %d pages");
    trv::RecordingUserPrompt prompt;
    const std::string pdf = program.File("report.pdf");
    // The path the prompt hands back when printing asks for a file; it must be queued before the
    // click, which runs the printing.
    prompt.fileAnswers = {pdf};
    auto* print = viewer.findChild<QPushButton*>("printReport");
    ASSERT_NE(print, nullptr);
    QTest::mouseClick(print, Qt::LeftButton);
    ASSERT_EQ(prompt.calls.size(), 2u);
    EXPECT_EQ(prompt.calls[1].key, "ReportPrintedPages");
    EXPECT_NE(prompt.calls[1].text.find(": 3 "), std::string::npos) << prompt.calls[1].text;

    // The "-" sends the text to standard output, which RunTool() returns.
    const std::string text = RunTool("pdftotext", {QString::fromStdString(pdf), "-"});
    ASSERT_FALSE(text.empty()) << "pdftotext (poppler-utils) could not read the file";
    std::size_t at = 0;
    std::vector<std::string> expected;
    for (int row = 1; row <= 200; ++row) {
        char name[16];
        // Must build the same names as InsertRows(). "Row 00001" takes 9 characters and a
        // terminator, well within 16.
        std::snprintf(name, sizeof name, "Row %05d", row);
        expected.push_back(name);
    }
    for (const std::string& row : expected) {
        // Each search starts where the last row was found, so a row printed earlier than its
        // predecessor is missed and fails the test.
        at = text.find(row, at);
        ASSERT_NE(at, std::string::npos) << row << " missing or out of order";
    }
    const auto countOf = [&text](const std::string& word) {
        int count = 0;
        for (std::size_t found = text.find(word); found != std::string::npos;
             found = text.find(word, found + 1))
            ++count;
        return count;
    };
    EXPECT_EQ(countOf("Customized: Deliveries"), 3) << "the title heads every page";
    EXPECT_EQ(countOf("1: ACME"), 3) << "the parameters head every page";

    const std::string pages = program.File("page");
    // pdftoppm writes one image per page and appends a hyphen and the number to the prefix.
    // Counting them checks the announced 3 against the file itself; 20 dpi keeps the images small,
    // as only their number matters.
    RunTool("pdftoppm",
            {"-r", "20", "-png", QString::fromStdString(pdf), QString::fromStdString(pages)});
    int rendered = 0;
    for (const auto& entry : std::filesystem::directory_iterator(program.Path()))
        rendered += entry.path().filename().string().starts_with("page-") ? 1 : 0;
    EXPECT_EQ(rendered, 3);
}

// A TEST_P suite runs only for the values listed here; BackendName supplies the suffix of each
// test's name.
INSTANTIATE_TEST_SUITE_P(Databases, ReportViewerTest, ::testing::Values(Backend::SQLite),
                         BackendName);

} // namespace
