/*
 * Writes rows to a new workbook with one sheet through libxlsxwriter. Open creates both, each
 * WriteRow or WriteTexts fills the next row from the top, and Close saves the file. The destructor
 * closes as well but drops the error, so a caller who needs to know whether the file was written
 * must call Close. The date and time formats belong to the open workbook and are forgotten with
 * it.
 */
#include "KLV/XlsxWriter.h"

#include <clocale>
#include <locale.h>
#include <xlsxwriter.h>

namespace trv {
namespace {

// The built-in number formats a spreadsheet program shows in the reader's own locale.
constexpr std::uint8_t kShortDateFormat = 14;
constexpr std::uint8_t kTimeFormat = 20;
constexpr std::uint8_t kDateTimeFormat = 22;

// The library prints the cells' numbers with the thread's locale, and a German one writes
// "10,29", which no reader takes for a number: its calls run in the C locale.
class CXlsxNumbersInCLocale
{
  public:
    // uselocale affects the calling thread alone and returns the locale it replaces, so the object
    // must end on the thread that created it.
    CXlsxNumbersInCLocale() : m_previous(uselocale(CLocale())) {}
    ~CXlsxNumbersInCLocale() { uselocale(m_previous); }
    CXlsxNumbersInCLocale(const CXlsxNumbersInCLocale&) = delete;
    CXlsxNumbersInCLocale& operator=(const CXlsxNumbersInCLocale&) = delete;

  private:
    static locale_t CLocale()
    {
        // Created once and kept for the life of the program, as any thread may be using it.
        static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        return locale;
    }
    locale_t m_previous;
};

} // namespace

CXlsxWriter::~CXlsxWriter()
{
    std::string ignored;
    Close(ignored);
}

bool CXlsxWriter::Open(const std::string& path, const std::string& sheet, std::string& error)
{
    // Finishes a workbook that is still open, since its only handle is overwritten next.
    std::string closing;
    Close(closing);
    m_workbook = workbook_new(path.c_str());
    if (!m_workbook) {
        error = path + ": the workbook cannot be created";
        return false;
    }
    // A null name lets the library choose its default one.
    m_worksheet = workbook_add_worksheet(m_workbook, sheet.empty() ? nullptr : sheet.c_str());
    if (!m_worksheet) {
        error = path + ": no sheet \"" + sheet + "\" can be added";
        // Closing is also what frees the workbook; the pointer is cleared so that Close does not
        // do it again.
        workbook_close(m_workbook);
        m_workbook = nullptr;
        return false;
    }
    m_path = path;
    m_row = 0;
    return true;
}

lxw_format* CXlsxWriter::DateTimeFormat(XlsxCellKind kind)
{
    // Points at the member for the kind, so each format is created on first use and then shared by
    // all rows of the workbook.
    lxw_format** format = kind == XlsxCellKind::Date   ? &m_dateFormat
                          : kind == XlsxCellKind::Time ? &m_timeFormat
                                                       : &m_dateTimeFormat;
    if (!*format) {
        *format = workbook_add_format(m_workbook);
        format_set_num_format_index(*format, kind == XlsxCellKind::Date   ? kShortDateFormat
                                             : kind == XlsxCellKind::Time ? kTimeFormat
                                                                          : kDateTimeFormat);
    }
    return *format;
}

bool CXlsxWriter::WriteRow(const std::vector<XlsxCell>& cells, std::string& error)
{
    if (!m_worksheet) {
        error = "no workbook is open";
        return false;
    }
    const CXlsxNumbersInCLocale numbers;
    for (std::size_t column = 0; column < cells.size(); ++column) {
        const XlsxCell& cell = cells[column];
        const auto col = static_cast<lxw_col_t>(column);
        lxw_error result = LXW_NO_ERROR;
        switch (cell.kind) {
        case XlsxCellKind::Empty:
            // Nothing is written, but the column still counts, so later cells keep their place.
            continue;
        case XlsxCellKind::Number:
            result = worksheet_write_number(m_worksheet, m_row, col, cell.number, nullptr);
            break;
        case XlsxCellKind::Boolean:
            result = worksheet_write_boolean(m_worksheet, m_row, col, cell.number != 0, nullptr);
            break;
        case XlsxCellKind::Text:
            result = worksheet_write_string(m_worksheet, m_row, col, cell.text.c_str(), nullptr);
            break;
        default:
            // Dates and times are stored as plain numbers; only the format makes them readable as
            // such.
            result = worksheet_write_number(m_worksheet, m_row, col, cell.number,
                                            DateTimeFormat(cell.kind));
            break;
        }
        if (result != LXW_NO_ERROR) {
            // Rows are counted from 0 here and from 1 in a spreadsheet. After an error m_row
            // stays, so the next call writes to the same row.
            error = m_path + ": row " + std::to_string(m_row + 1) + ": " + lxw_strerror(result);
            return false;
        }
    }
    ++m_row;
    return true;
}

bool CXlsxWriter::WriteTexts(const std::vector<std::string>& texts, std::string& error)
{
    std::vector<XlsxCell> cells(texts.size());
    for (std::size_t column = 0; column < texts.size(); ++column) {
        if (texts[column].empty())
            continue;
        cells[column].kind = XlsxCellKind::Text;
        cells[column].text = texts[column];
    }
    return WriteRow(cells, error);
}

bool CXlsxWriter::Close(std::string& error)
{
    if (!m_workbook)
        return true;
    // The library prints the collected numbers while closing, so the locale matters here too.
    const CXlsxNumbersInCLocale numbers;
    const lxw_error result = workbook_close(m_workbook);
    // Cleared before the result is looked at, because workbook_close frees the workbook even when
    // saving fails.
    m_workbook = nullptr;
    m_worksheet = nullptr;
    m_dateFormat = m_timeFormat = m_dateTimeFormat = nullptr;
    if (result != LXW_NO_ERROR) {
        error = m_path + ": " + lxw_strerror(result);
        return false;
    }
    return true;
}

} // namespace trv
