/*
 * Shows a report's rows in a Qt table and prints them as PDF pages. A layout has to be opened
 * before SetReportSource accepts a viewer, and ViewReport then builds the widgets in it; parameter
 * fields are read at that moment, so they are filled earlier. The rows sit behind a shared
 * read-only pointer held by the engine, the table model and the print job, which saves copying
 * them. Printing measures the page once, and the page count and the drawing positions both come
 * from that measure.
 */
#include "reports/DataTableEngine.h"

#include "KLV/Translate.h"
#include "platform/Text.h"
#include "platform/UserPrompt.h"

#include <QFile>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <fstream>

namespace {

QString ToQt(const std::string& text)
{
    return QString::fromStdString(text);
}

std::string DayText(const trv::OleDate& date)
{
    return date.Format("%Y-%m-%d");
}

// ---- Pages ----------------------------------------------------------------------------------

// Where the parts of a printed page go, in the painter's units.
struct TPageGeometry
{
    int width = 0;
    int height = 0;
    int lineHeight = 0;
    int headerHeight = 0;
    // Used as a divisor, so it must stay at least 1.
    int rowsPerPage = 1;
};

// Dots per inch, used both for the writer and for the paint rectangle; the two must match or the
// geometry would not fit the page.
constexpr int kPrintResolution = 96;
constexpr int kTitlePixels = 16;
constexpr int kTextPixels = 10;
constexpr int kCellPadding = 4;

QFont PrintFont(int pixels, bool bold)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// Uses the fonts DrawPageHeader draws with. The height reserved here has to equal what that method
// uses up, so a line added to the header must be added in both places.
TPageGeometry MeasurePage(const TPrintedReport& report, const QRect& page)
{
    TPageGeometry geometry;
    geometry.width = page.width();
    geometry.height = page.height();
    const QFontMetrics title(PrintFont(kTitlePixels, true));
    const QFontMetrics text(PrintFont(kTextPixels, false));
    // With 3 parameter lines the header takes the title and 5 text lines: the three, the blank one
    // and the names.
    geometry.lineHeight = text.lineSpacing();
    // Title, parameter lines, a blank line and the column names.
    geometry.headerHeight =
        title.lineSpacing() +
        geometry.lineHeight * (static_cast<int>(report.parameterLines.size()) + 2);
    // With a height of 1000, a header of 80 and lines of 12, 920 / 12 gives 76 rows; the part line
    // left over stays blank. One row is the least, even when the parameter lines fill the page.
    geometry.rowsPerPage =
        std::max(1, (geometry.height - geometry.headerHeight) / geometry.lineHeight);
    return geometry;
}

int PageCountOf(const TPrintedReport& report, const TPageGeometry& geometry)
{
    const auto rows = static_cast<int>(report.data->RowCount());
    // Rounds up: 200 rows at 76 a page give (200 + 75) / 76 = 3 pages. A report without rows still
    // gets one page, which shows its header.
    return std::max(1, (rows + geometry.rowsPerPage - 1) / geometry.rowsPerPage);
}

void DrawCells(QPainter& painter, const std::vector<QString>& cells, int top,
               const TPageGeometry& geometry)
{
    // Without columns there is nothing to draw, and the division below would be by zero.
    if (cells.empty())
        return;
    // The columns share the width equally, whatever their content; a remainder stays blank at the
    // right, as 680 over 3 columns gives 226 each and leaves 2.
    const int columnWidth = geometry.width / static_cast<int>(cells.size());
    // Taken from the painter's current font, so the caller sets the font first; bold column names
    // are then shortened by their bold width.
    const QFontMetrics metrics(painter.font());
    for (std::size_t column = 0; column < cells.size(); ++column) {
        const QRect cell(static_cast<int>(column) * columnWidth, top, columnWidth,
                         geometry.lineHeight);
        // The padding is taken off the right side only, for the rectangle and for the shortened
        // text alike, so neighbouring columns do not touch.
        painter.drawText(
            cell.adjusted(0, 0, -kCellPadding, 0), Qt::AlignLeft | Qt::AlignVCenter,
            metrics.elidedText(cells[column], Qt::ElideRight, columnWidth - kCellPadding));
    }
}

// Title, parameters and column names; the top of the first row.
int DrawPageHeader(QPainter& painter, const TPrintedReport& report, const TPageGeometry& geometry)
{
    painter.setFont(PrintFont(kTitlePixels, true));
    const int titleHeight = QFontMetrics(painter.font()).lineSpacing();
    painter.drawText(QRect(0, 0, geometry.width, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     ToQt(report.title));
    int top = titleHeight;
    painter.setFont(PrintFont(kTextPixels, false));
    for (const std::string& line : report.parameterLines) {
        painter.drawText(QRect(0, top, geometry.width, geometry.lineHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, ToQt(line));
        top += geometry.lineHeight;
    }
    // The blank line between the parameters and the column names.
    top += geometry.lineHeight;
    painter.setFont(PrintFont(kTextPixels, true));
    std::vector<QString> names;
    for (const std::string& column : report.data->columns)
        names.push_back(ToQt(column));
    DrawCells(painter, names, top, geometry);
    // DrawPageRows sets no font of its own, so the regular one has to be back before the rows are
    // drawn.
    painter.setFont(PrintFont(kTextPixels, false));
    return top + geometry.lineHeight;
}

void DrawPageRows(QPainter& painter, const TReportData& data, std::size_t firstRow,
                  std::size_t endRow, int top, const TPageGeometry& geometry)
{
    // One set of cells is reused for each row; the end row is not drawn.
    std::vector<QString> cells(data.columns.size());
    for (std::size_t row = firstRow; row < endRow; ++row, top += geometry.lineHeight) {
        for (std::size_t column = 0; column < cells.size(); ++column)
            cells[column] = ToQt(data.Cell(row, column));
        DrawCells(painter, cells, top, geometry);
    }
}

} // namespace

// ---- Table model ------------------------------------------------------------------------------

CReportTableModel::CReportTableModel(std::shared_ptr<const TReportData> data, QObject* parent)
    : QAbstractTableModel(parent), m_data(std::move(data))
{
}

int CReportTableModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_data->RowCount());
}

int CReportTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_data->columns.size());
}

QVariant CReportTableModel::data(const QModelIndex& index, int role) const
{
    // Other roles get an empty value, which leaves fonts, colours and alignment to the view.
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    return ToQt(m_data->Cell(static_cast<std::size_t>(index.row()),
                             static_cast<std::size_t>(index.column())));
}

QVariant CReportTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // Rows are numbered from 1 for the reader, while the data counts from 0.
    if (orientation == Qt::Vertical)
        return section + 1;
    return ToQt(m_data->columns[static_cast<std::size_t>(section)]);
}

// ---- Parameter fields -------------------------------------------------------------------------

void CRecordedParameterField::AddCurrentRange(const trv::OleDate& start, const trv::OleDate& end,
                                              int)
{
    // Recorded as text at once, so a single day appears as the same date twice, with " - "
    // between. The bounds argument does not affect it.
    m_values.push_back(DayText(start) + " - " + DayText(end));
}

std::string CRecordedParameterField::Text() const
{
    std::string text;
    for (const std::string& value : m_values)
        text += (text.empty() ? "" : ", ") + value;
    return text;
}

// ---- Printing ---------------------------------------------------------------------------------

int PrintReportToPdf(const TPrintedReport& report, const std::string& path)
{
    // QPdfWriter reports no failure of its own: the file is checked before and after.
    if (!std::ofstream(path, std::ios::binary | std::ios::trunc))
        return 0;
    QPdfWriter writer(ToQt(path));
    // Resolution, page size and margins are set before the painter begins, and the paint rectangle
    // measured below depends on all three.
    writer.setResolution(kPrintResolution);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    writer.setTitle(ToQt(report.title));
    QPainter painter;
    if (!painter.begin(&writer))
        return 0;
    const TPageGeometry geometry =
        MeasurePage(report, writer.pageLayout().paintRectPixels(kPrintResolution));
    const int pages = PageCountOf(report, geometry);
    const std::size_t rows = report.data->RowCount();
    for (int page = 0; page < pages; ++page) {
        // The writer starts with its first page open, so a new one is needed only from the second
        // on.
        if (page > 0)
            writer.newPage();
        const int top = DrawPageHeader(painter, report, geometry);
        // With 76 rows a page and 200 rows, the third page starts at row 152 and stops at 200
        // rather than 228.
        const std::size_t first = static_cast<std::size_t>(page) * geometry.rowsPerPage;
        DrawPageRows(painter, *report.data, first,
                     std::min(rows, first + static_cast<std::size_t>(geometry.rowsPerPage)), top,
                     geometry);
    }
    // Ending the painter completes the document, so the size is checked only after it.
    painter.end();
    return QFile(ToQt(path)).size() > 0 ? pages : 0;
}

// ---- The engine -------------------------------------------------------------------------------

CDataTableEngine::CDataTableEngine() : m_data(std::make_shared<TReportData>()) {}

CDataTableEngine::~CDataTableEngine() = default;

bool CDataTableEngine::OpenReport(const std::string& layoutPath)
{
    // The layout is not rendered: the report only needs it readable.
    std::string bytes;
    // The bytes are dropped after the check. A failed read leaves the path of an earlier layout in
    // place.
    if (!trv::ReadFileBytes(layoutPath, bytes))
        return false;
    m_layoutPath = layoutPath;
    return true;
}

void CDataTableEngine::SetData(TReportData data)
{
    // Puts a new table in place and leaves the old one as it was, so a model or print job that
    // holds the old one keeps valid rows.
    m_data = std::make_shared<const TReportData>(std::move(data));
}

void CDataTableEngine::SetTitle(const std::string& title)
{
    m_title = title;
    // The label exists only once the view is built; before that, BuildView picks up the stored
    // title.
    if (m_titleLabel)
        m_titleLabel->setText(ToQt(title));
}

IReportParameterField* CDataTableEngine::ParameterField(int number)
{
    // Fields are numbered from 1. A higher number not met before gets an empty field here, so
    // asking for one is enough to make it appear in ParameterLines.
    if (number < 1)
        return nullptr;
    return &m_parameters[number];
}

std::vector<std::string> CDataTableEngine::ParameterLines() const
{
    std::vector<std::string> lines;
    for (const auto& [number, field] : m_parameters)
        lines.push_back(std::to_string(number) + ": " + field.Text());
    return lines;
}

bool CDataTableEngine::SetReportSource(QWidget& viewer)
{
    // An empty path means no layout was opened successfully.
    if (m_layoutPath.empty())
        return false;
    m_viewer = &viewer;
    return true;
}

void CDataTableEngine::BuildView(QWidget& viewer)
{
    // Installing the layout on the viewer makes the viewer the parent of the widgets added to it,
    // so they are created without one and deleted with it.
    auto* layout = new QVBoxLayout(&viewer);
    layout->setContentsMargins(6, 6, 6, 6);
    auto* head = new QHBoxLayout;
    m_titleLabel = new QLabel(ToQt(m_title));
    m_titleLabel->setObjectName(QStringLiteral("reportTitle"));
    QFont titleFont = m_titleLabel->font();
    titleFont.setBold(true);
    m_titleLabel->setFont(titleFont);
    head->addWidget(m_titleLabel, 1);
    auto* print = new QPushButton(ToQt(Translate("MenuFilePrint")));
    print->setObjectName(QStringLiteral("printReport"));
    // The button is also the context object, so the connection ends when the button is destroyed.
    QObject::connect(print, &QPushButton::clicked, print, [this] { PrintAsked(); });
    head->addWidget(print);
    layout->addLayout(head);
    std::string parameters;
    // Joined once, at build time; the label does not follow fields changed afterwards.
    for (const std::string& line : ParameterLines())
        parameters += (parameters.empty() ? "" : "\n") + line;
    m_parametersLabel = new QLabel(ToQt(parameters));
    m_parametersLabel->setObjectName(QStringLiteral("reportParameters"));
    m_parametersLabel->setVisible(!parameters.empty());
    layout->addWidget(m_parametersLabel);
    m_table = new QTableView;
    m_table->setObjectName(QStringLiteral("reportRows"));
    // The table is the model's parent and deletes it.
    m_table->setModel(new CReportTableModel(m_data, m_table));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_table, 1);
}

bool CDataTableEngine::ViewReport()
{
    // An existing layout means the viewer is already filled, so a second call returns false and
    // adds nothing.
    if (!m_viewer || m_viewer->layout() != nullptr)
        return false;
    BuildView(*m_viewer);
    return true;
}

int CDataTableEngine::Print(const std::string& path) const
{
    // Takes the title, parameters and rows as they are now, so it works without a view.
    return PrintReportToPdf({m_title, ParameterLines(), m_data}, path);
}

void CDataTableEngine::PrintAsked() const
{
    trv::FileChoiceRequest request;
    request.key = "MenuFilePrint";
    request.title = Translate("MenuFilePrint");
    request.save = true;
    request.filter = "PDF (*.pdf)|*.pdf";
    request.defaultExtension = ".pdf";
    std::string path;
    // No path is proposed, so the headless prompt answers false here and nothing is printed.
    if (!trv::GetUserPrompt().ChooseFile(request, path))
        return;
    const int pages = Print(path);
    // Zero can only mean failure, since a report without rows still prints one page.
    if (pages == 0) {
        trv::GetUserPrompt().ShowMessage("FileCannotOpen", TranslateFormat("FileCannotOpen", path),
                                         trv::MessageKind::Plain);
        return;
    }
    trv::GetUserPrompt().ShowMessage("ReportPrintedPages",
                                     TranslateFormat("ReportPrintedPages", path, pages),
                                     trv::MessageKind::Information);
}
