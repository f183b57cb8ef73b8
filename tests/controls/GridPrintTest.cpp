// Printing the grid: pages of rows, the page scale following the grid's width, and a real job
// into a PDF read back with the poppler tools.

#include "ScreenshotCheck.h"
#include "TempFolder.h"
#include "WidgetTest.h"
#include "controls/GridCtrl.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <filesystem>
#include <string>

namespace {

// One fixed row of 20 and `rows` data rows of `height` in columns of `width`.
void Fill(CGridStore& grid, int rows, int height, int columns = 3, int width = 80)
{
    // The counts come first because heights, widths and texts are set on rows and columns that
    // must already exist. With rows = 0 only the fixed row 0 is left and the loop over the data
    // rows does not run.
    grid.SetColumnCount(columns);
    grid.SetRowCount(rows + 1);
    grid.SetFixedRowCount(1);
    grid.SetRowHeight(0, 20);
    for (int col = 0; col < columns; ++col) {
        grid.SetColumnWidth(col, width);
        grid.SetItemText(0, col, "Column " + std::to_string(col + 1));
    }
    for (int row = 1; row <= rows; ++row) {
        grid.SetRowHeight(row, height);
        for (int col = 0; col < columns; ++col)
            grid.SetItemText(row, col, "R" + std::to_string(row) + "C" + std::to_string(col + 1));
    }
}

// Page starts are indexes of data rows, and the fixed row 0 takes nothing from the height passed
// in. Rows of 20 on a page of 50 go two to a page, as a third would need 60, so the starts are 1,
// 3 and 5. At 60 three rows fit exactly. A first row of 70 fits on no page and still gets one,
// which gives 1, 2 and 4.
TEST(GridPrintPages, RowsFillPagesAndATallRowGetsAPageOfItsOwn)
{
    CGridStore grid;
    Fill(grid, 5, 20);
    EXPECT_EQ(grid.GetPrintPageStarts(50), (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(grid.GetPrintPageStarts(60), (std::vector<int>{1, 4}));
    grid.SetRowHeight(1, 70);
    EXPECT_EQ(grid.GetPrintPageStarts(50), (std::vector<int>{1, 2, 4}));
    // Only the fixed row remains, so there is no data row for a page to start with.
    grid.SetRowCount(1);
    EXPECT_TRUE(grid.GetPrintPageStarts(50).empty());
}

// The footer's date pinned, so the printed page can be compared with its reference.
class PrintedGrid : public CGridCtrl
{
  protected:
    std::string PrintDateText() const override { return "Sun 13 Dec 2026 10:00:00"; }
};

class GridPrintTest : public trv::test::WidgetTest
{
  protected:
    // findExecutable looks through the PATH and returns an empty string when the tool is not
    // there.
    static bool HaveTool(const char* name)
    {
        return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty();
    }
    // Returns the tool's standard output. The checks are EXPECT and not ASSERT, because an ASSERT
    // cannot be used in a function that returns a value; after a failure the caller still gets
    // whatever was written.
    static QString Run(const QString& program, const QStringList& arguments)
    {
        QProcess process;
        process.start(program, arguments);
        // The result is also false when the program could not be started, not just after 30
        // seconds.
        EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString();
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return QString::fromUtf8(process.readAllStandardOutput());
    }
    trv::test::TempFolder folder;
};

TEST_F(GridPrintTest, PageWidthFollowsTheGridSoAWiderGridPrintsSmaller)
{
    QImage paper(1000, 1414, QImage::Format_RGB32);
    QPainter painter(&paper);
    CGridCtrl narrow;
    CGridCtrl wide;
    Fill(narrow, 4, 20, 3, 100);
    Fill(wide, 4, 20, 6, 100);
    TGridPrintInfo info;
    ASSERT_TRUE(narrow.BeginPrinting(painter, info));
    ASSERT_TRUE(wide.BeginPrinting(painter, info));
    // The page is eight characters wider than the columns together. The margin measured on the
    // narrow grid is used for the wide one too, so the sums below also need both grids to have the
    // same character size.
    const int margin = 8 * narrow.GetPrintCharacterSize().width();
    ASSERT_GT(margin, 0);
    EXPECT_EQ(narrow.GetPrintLogicalPageSize().width(), 300 + margin);
    EXPECT_EQ(wide.GetPrintLogicalPageSize().width(), 600 + margin);
    // The page keeps the paper's proportions, so the scale is paper width over page width.
    EXPECT_EQ(wide.GetPrintLogicalPageSize().height(), (600 + margin) * 1414 / 1000);
    // Six character heights and the fixed row of 20 come off the page; what is left is for data
    // rows.
    EXPECT_EQ(wide.GetPrintPageHeight(), wide.GetPrintLogicalPageSize().height() -
                                             6 * wide.GetPrintCharacterSize().height() - 20);
    // Both BeginPrinting calls wrote to info, so it now describes the wide grid, whose four rows
    // take 80 in all and fit on one page.
    EXPECT_EQ(info.currentPage, 1);
    EXPECT_EQ(info.maxPage, 1);
}

TEST_F(GridPrintTest, GridWithOnlyFixedRowsDoesNotStart)
{
    PrintedGrid grid;
    Fill(grid, 0, 20);
    const std::filesystem::path file = folder.Path() / "empty.pdf";
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(file.string()));
    EXPECT_FALSE(grid.Print(printer));
    // The missing file shows that the refusal comes before any output is begun.
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(GridPrintTest, ThreePagePdfHasItsFootersAndItsFirstPageMatchesTheReference)
{
    if (!HaveTool("pdftoppm") || !HaveTool("pdftotext") || !HaveTool("pdfinfo")) {
        // getenv gives null for an unset variable, so the pointer is tested before a string is
        // made from it. Where CI is "true" a missing tool fails the test; elsewhere it is skipped.
        const char* ci = std::getenv("CI");
        if (ci != nullptr && std::string(ci) == "true")
            FAIL() << "poppler-utils is missing (tools/install-deps.sh installs it)";
        GTEST_SKIP() << "poppler-utils is missing";
    }
    QGuiApplication::setApplicationDisplayName("Trevantor");
    QDialog window;
    window.setWindowTitle("Orders");
    // The window becomes the parent and deletes the grid, so the test must not delete it.
    auto* grid = new PrintedGrid;
    grid->setParent(&window);
    // The character size goes into the margins and so into the page scale. A fixed font and pixel
    // size keep the page breaks and the reference image the same.
    QFont font("DejaVu Sans");
    font.setPixelSize(12);
    grid->SetFont(font);
    // Rows of 100 on a page of a little over 300: three rows a page, eight rows three pages.
    Fill(*grid, 8, 100);
    grid->SetItemBkColour(2, 1, MakeRgb(255, 230, 150));
    grid->SetSelectedRange(CCellRange{1, 0, 1, 2}); // never printed as selected

    const std::filesystem::path file = folder.Path() / "grid.pdf";
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    printer.setOutputFileName(QString::fromStdString(file.string()));
    ASSERT_TRUE(grid->Print(printer));
    // The display name belongs to the whole application, so it is set back for the tests that run
    // later.
    QGuiApplication::setApplicationDisplayName(QString());

    const QString pdf = QString::fromStdString(file.string());
    // The newline in the pattern keeps the 3 from matching as the first digit of a longer number.
    EXPECT_TRUE(Run("pdfinfo", {pdf}).contains(QRegularExpression("Pages:\\s+3\\n")));
    // The final "-" sends the text to standard output, which is what Run returns.
    const QString second = Run("pdftotext", {"-f", "2", "-l", "2", "-layout", pdf, "-"});
    EXPECT_TRUE(second.contains("Page 2 of 3")) << second.toStdString();
    // Rows 1 to 3 are on page 1, rows 4 to 6 on page 2 and rows 7 and 8 on page 3.
    EXPECT_TRUE(second.contains("R4C1")) << "page 2 starts with the fourth row";
    EXPECT_FALSE(second.contains("R3C1"));
    EXPECT_TRUE(second.contains("Column 2")) << "the fixed rows head every page";
    EXPECT_TRUE(second.contains("Orders"));
    EXPECT_TRUE(second.contains("Trevantor"));

    const QString prefix = QString::fromStdString((folder.Path() / "page").string());
    // With -singlefile the tool adds no page number to the prefix, so the image is found as
    // "page.png".
    Run("pdftoppm", {"-r", "60", "-f", "1", "-l", "1", "-png", "-singlefile", pdf, prefix});
    const QImage page(prefix + ".png");
    ASSERT_FALSE(page.isNull());
    trv::test::ExpectMatchesReference(page, "controls/GridPrintPage1.png");
}

} // namespace
