// Printing the grid: the grid is drawn in its own units with the page's width following the
// total column width, so a wider grid prints smaller; every page repeats the fixed rows between
// a header (application and window title) and a footer (page number and date).

#include "controls/GridCtrl.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>

#include <ctime>

namespace {

// Prints the grid through a QPainter in three steps that share the m_print members. BeginPrinting
// measures the font, fixes the logical page size and splits the rows into pages; PrintPage then
// draws one page from those results, and EndPrinting drops the font and page starts. Print runs
// this sequence for a whole QPrinter job, passing the page number and the current drawing area
// along in a TGridPrintInfo.
constexpr int kPrintFontHeight = 9;
constexpr char kCharacterSample[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSATUVWXYZ";
constexpr int kCharacterSampleLength = 52;

// One line of text in the rectangle, vertically centred, cut with an ellipsis.
void DrawLine(QPainter& painter, const QRect& rect, int alignment, const QString& text)
{
    // The metrics come from the painter's current font, so callers set the font before calling.
    const QFontMetrics metrics(painter.font(), painter.device());
    const QString shown = metrics.elidedText(text, Qt::ElideRight, rect.width());
    painter.drawText(rect, alignment | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

QFont BoldCopy(const QFont& font)
{
    QFont bold = font;
    bold.setWeight(QFont::Bold);
    return bold;
}

} // namespace

// Prepares the state PrintPage reads. It returns false, with nothing changed, when there is no row
// below the fixed ones or the device has no area, which would otherwise lead to a division by zero
// below.
bool CGridCtrl::BeginPrinting(QPainter& painter, TGridPrintInfo& info)
{
    QPaintDevice* device = painter.device();
    if (GetRowCount() <= GetFixedRowCount() || device == nullptr || device->width() <= 0 ||
        device->height() <= 0)
        return false;
    // Sized in the grid's units: the page mapping scales it with the cells.
    m_printFont = QFont(QStringLiteral("Times New Roman"));
    m_printFont.setPixelSize(kPrintFontHeight);
    m_printFont.setWeight(QFont::Normal);
    const QFontMetrics metrics(m_printFont, device);
    m_printCharWidth =
        metrics.horizontalAdvance(QString::fromLatin1(kCharacterSample, kCharacterSampleLength)) /
        kCharacterSampleLength;
    m_printCharHeight = metrics.height();
    m_printPaperSize = QSize(device->width(), device->height());
    // Eight characters cover both side margins. With a total width of 400 and a character width of
    // 5 the page is 440 units wide; on paper of 2000 by 3000 pixels it becomes 660 high, so both
    // axes scale alike. The product is taken in 64 bits because it can exceed an int.
    const int logicalWidth = GetTotalWidth() + 8 * m_printCharWidth;
    const int logicalHeight =
        static_cast<int>(static_cast<long long>(logicalWidth) * m_printPaperSize.height() /
                         m_printPaperSize.width());
    m_printLogicalSize = QSize(logicalWidth, logicalHeight);
    // Six text lines are set aside: two for the header, one blank, two for the footer and one
    // spare above it. With 660 units, a character height of 11 and a header of 20, 574 remain for
    // data rows.
    m_printPageHeight = logicalHeight - 6 * m_printCharHeight - GetHeaderHeight();
    // Each entry is the first row of a page. A row taller than the page is not split.
    m_printPageStarts = GetPrintPageStarts(m_printPageHeight);
    info.maxPage = static_cast<int>(m_printPageStarts.size());
    info.currentPage = 1;
    return true;
}

void CGridCtrl::PrintPage(QPainter& painter, TGridPrintInfo& info)
{
    // The page starts are empty before BeginPrinting and after EndPrinting, so nothing is drawn
    // then.
    if (painter.device() == nullptr || m_printPageStarts.empty())
        return;
    m_printing = true;
    painter.save();
    painter.setFont(m_printFont);
    const int charWidth = m_printCharWidth;
    const int charHeight = m_printCharHeight;
    const QSize logical = m_printLogicalSize;
    // Four characters of margin on the left, and as many on the right by the page width.
    painter.setWindow(-4 * charWidth, 0, logical.width(), logical.height());
    painter.setViewport(0, 0, m_printPaperSize.width(), m_printPaperSize.height());
    // Width 0 makes a cosmetic pen: one device pixel, however much the page is scaled.
    painter.setPen(QPen(Qt::black, 0));

    // The area is relative to the painter's current origin, which moves down the page with each
    // translate; its width leaves out both margins.
    info.drawRect = QRect(0, 0, logical.width() - 8 * charWidth, 2 * charHeight);
    PrintPageHeader(painter, info);
    painter.translate(0, 3 * charHeight); // the header and a blank line
    info.drawRect.setHeight(GetHeaderHeight());
    PrintHeaderRows(painter, info);
    painter.translate(0, GetHeaderHeight());

    const int page = info.currentPage;
    // A page number out of range still gets its header, fixed rows and footer, but no data rows.
    if (page >= 1 && page <= static_cast<int>(m_printPageStarts.size())) {
        const int first = m_printPageStarts[static_cast<std::size_t>(page - 1)];
        // The end is exclusive: the next page's first row, or the row count on the last page. With
        // starts 1 and 29, page 1 prints rows 1 to 28.
        const int end = page < static_cast<int>(m_printPageStarts.size())
                            ? m_printPageStarts[static_cast<std::size_t>(page)]
                            : GetRowCount();
        int top = 0;
        for (int row = first; row < end; ++row) {
            const int height = GetRowHeight(row);
            int x = 0;
            for (int col = 0; col < GetColumnCount(); ++col) {
                const QRect rect(x, top, GetColumnWidth(col), height);
                DrawCell(painter, row, col, rect);
                // Drawn after the cell, so that the cell's own painting cannot cover the lines.
                DrawPrintGridLines(painter, row, col, rect, row == first);
                x += GetColumnWidth(col);
            }
            top += height;
        }
    }

    // The footer sits at the bottom of the page (the page mapping stays).
    painter.setWorldTransform(QTransform());
    painter.translate(0, logical.height() - 2 * charHeight);
    info.drawRect = QRect(0, 0, logical.width() - 8 * charWidth, 2 * charHeight);
    PrintPageFooter(painter, info);
    painter.restore();
    m_printing = false;
}

// Each cell draws only its bottom and right edges, so neighbours don't double a line; row 0 adds
// the top edge and column 0 the left one. Bit 1 of the grid lines selects the horizontal lines,
// bit 2 the vertical ones.
void CGridCtrl::DrawPrintGridLines(QPainter& painter, int row, int col, const QRect& rect,
                                   bool firstPrintedRow) const
{
    const int lines = GetGridLines();
    painter.setPen(QPen(Qt::black, 0));
    if (lines & 1) {
        // QRect's right() is left + width - 1, so starting one unit further left meets the
        // previous cell's right edge.
        painter.drawLine(col == 0 ? rect.left() : rect.left() - 1, rect.bottom(), rect.right(),
                         rect.bottom());
        if (row == 0)
            painter.drawLine(rect.left(), rect.top(), rect.right(), rect.top());
    }
    if (lines & 2) {
        painter.drawLine(rect.right(), firstPrintedRow ? rect.top() : rect.top() - 1, rect.right(),
                         rect.bottom());
        if (col == 0)
            painter.drawLine(rect.left(), rect.top(), rect.left(), rect.bottom());
    }
}

void CGridCtrl::PrintHeaderRows(QPainter& painter, TGridPrintInfo& /*info*/)
{
    // PrintPage calls this with the flag already set and still has data rows to draw, so the
    // earlier value is put back instead of false.
    const bool wasPrinting = m_printing;
    m_printing = true;
    painter.save();
    painter.setFont(m_printFont);
    int y = 0;
    for (int row = 0; row < GetFixedRowCount(); ++row) {
        const int height = GetRowHeight(row);
        int x = 0;
        for (int col = 0; col < GetColumnCount(); ++col) {
            const QRect rect(x, y, GetColumnWidth(col), height);
            DrawHeaderCell(painter, row, col, rect);
            DrawPrintGridLines(painter, row, col, rect, row == 0);
            x += GetColumnWidth(col);
        }
        y += height;
    }
    painter.restore();
    m_printing = wasPrinting;
}

void CGridCtrl::PrintPageHeader(QPainter& painter, TGridPrintInfo& info)
{
    painter.save();
    painter.setFont(BoldCopy(m_printFont));
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.setPen(Qt::black);
    const QRect& rect = info.drawRect;
    DrawLine(painter, rect, Qt::AlignRight, QGuiApplication::applicationDisplayName());
    // The nearest ancestor with a title supplies it; if none has one, the text stays empty.
    QString title;
    for (const QWidget* window = parentWidget(); window != nullptr && title.isEmpty();
         window = window->parentWidget())
        title = window->windowTitle();
    DrawLine(painter, rect, Qt::AlignHCenter, title);
    painter.setPen(QPen(Qt::black, 0));
    painter.drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
    painter.restore();
}

void CGridCtrl::PrintPageFooter(QPainter& painter, TGridPrintInfo& info)
{
    painter.save();
    const QRect& rect = info.drawRect;
    painter.drawLine(rect.left(), rect.top(), rect.right(), rect.top());
    painter.setFont(BoldCopy(m_printFont));
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.setPen(Qt::black);
    // Half a character lower, to keep the text clear of the rule above it.
    const QRect text = rect.translated(0, m_printCharHeight / 2);
    DrawLine(painter, text, Qt::AlignLeft,
             QStringLiteral("Page %1 of %2").arg(info.currentPage).arg(info.maxPage));
    DrawLine(painter, text, Qt::AlignRight, QString::fromStdString(PrintDateText()));
    painter.restore();
}

void CGridCtrl::EndPrinting(QPainter& /*painter*/, TGridPrintInfo& /*info*/)
{
    m_printFont = QFont();
    m_printPageStarts.clear();
}

std::string CGridCtrl::PrintDateText() const
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[128];
    // strftime returns 0 when the text does not fit, which gives an empty string.
    const std::size_t length = std::strftime(text, sizeof text, "%c", &local);
    return std::string(text, length);
}

bool CGridCtrl::Print(QPrinter& printer)
{
    // Checked before the printer is opened: a job without data rows leaves no empty document.
    if (GetRowCount() <= GetFixedRowCount())
        return false;
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    TGridPrintInfo info;
    if (!BeginPrinting(painter, info)) {
        painter.end();
        return false;
    }
    bool printed = true;
    for (int page = 1; page <= info.maxPage; ++page) {
        // The painter's begin already opened the first page, so three pages need two newPage
        // calls. A failure stops the loop, but the clean-up below still runs.
        if (page > 1 && !printer.newPage()) {
            printed = false;
            break;
        }
        info.currentPage = page;
        PrintPage(painter, info);
    }
    EndPrinting(painter, info);
    // end() comes first so that the short-circuit cannot skip it after a failed page.
    return painter.end() && printed;
}
