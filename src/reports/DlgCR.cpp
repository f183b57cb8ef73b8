/*
 * Loads one report into a modal dialog and shows it there. When the dialog opens with m_loadOnOpen
 * set, LoadReport checks the layout file, gets the SQL and the connection, reads all rows as text
 * and hands them to a report engine that draws into the viewer control. The engine comes from one
 * factory shared by all dialogs, or is a CDataTableEngine when none is set. Any step that fails
 * goes through Fail, which shows the message and drops engine and database, and the dialog then
 * cancels itself.
 */
#include "reports/DlgCR.h"

#include "KLV/AdoRecordset.h"
#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "controls/FormPlacement.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "platform/UserPrompt.h"
#include "reports/DataTableEngine.h"

#include <QMetaObject>
#include <QWidget>

#include <charconv>
#include <filesystem>
#include <variant>

namespace {

// Template 410 (698 by 396 dialog units) in pixels, the viewer keeping its margins.
constexpr QSize kDlgCRSize(1047, 644);
// Leaves 19 pixels free at the right (1047 - 1028) and 12 at the bottom (644 - 632).
constexpr QRect kViewerRect(0, 0, 1028, 632);
constexpr QSize kDlgCRMinimum(625, 200);

CDlgCR::EngineFactory& ReportEngineFactory()
{
    // A function-local static is built at its first use, so a factory can be set during the
    // start-up of another source file.
    static CDlgCR::EngineFactory factory;
    return factory;
}

void BuildDlgCRForm(QDialog& dialog)
{
    dialog.setWindowTitle(QStringLiteral("Dialog"));
    dialog.setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    dialog.resize(kDlgCRSize);
    Placed(dialog, CDlgCR::kViewerId, kViewerRect, new QWidget);
}

std::string NumberText(double value)
{
    // The shortest form that reads back as the same double takes at most 24 characters, so
    // to_chars cannot run out of room here. It ignores the locale: 2.50 gives "2.5" everywhere.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no terminating zero; result.ptr marks the end of the text.
    return std::string(buffer, result.ptr);
}

// A field's value as the report shows it; dates year-month-day, the time only when there is one.
std::string FieldText(const trv::FieldValue& value)
{
    if (const auto* text = std::get_if<std::string>(&value))
        return *text;
    if (const auto* number = std::get_if<std::int64_t>(&value))
        return std::to_string(*number);
    if (const auto* real = std::get_if<double>(&value))
        return NumberText(*real);
    if (const auto* flag = std::get_if<bool>(&value))
        return *flag ? "1" : "0";
    if (const auto* date = std::get_if<trv::OleDate>(&value)) {
        const bool dayOnly =
            date->GetHour() == 0 && date->GetMinute() == 0 && date->GetSecond() == 0;
        return date->Format(dayOnly ? "%Y-%m-%d" : "%Y-%m-%d %H:%M:%S");
    }
    // Any other alternative of the value gives an empty text, so the row still gets a cell for
    // this column.
    return {};
}

} // namespace

void RegisterDlgCRForm()
{
    RegisterDialogForm(CDlgCR::kTemplateId, BuildDlgCRForm);
}

CDlgCR::CDlgCR(QWidget* parent) : CGeneralDlg(kTemplateId, parent) {}

CDlgCR::~CDlgCR()
{
    // The engine goes before the database. Left to the compiler, members die in reverse order of
    // declaration, which would close the database first.
    m_engine.reset();
    m_database.reset();
}

void CDlgCR::SetEngineFactory(EngineFactory factory)
{
    // An empty function brings back the data-table engine for later loads.
    ReportEngineFactory() = std::move(factory);
}

bool CDlgCR::OnInitDialog()
{
    CGeneralDlg::OnInitDialog();
    SetMinTrackSize(kDlgCRMinimum);
    SetSizeLimitsOn(true);
    // Cancelled once the modal loop runs: a dialog closed while it is being shown would stay.
    if (m_loadOnOpen != 0 && !LoadReport())
        QMetaObject::invokeMethod(
            this, [this] { OnCancel(); }, Qt::QueuedConnection);
    return true;
}

void CDlgCR::OnOK()
{
    if (QWidget* viewer = GetDlgItem(kViewerId))
        viewer->hide();
    CGeneralDlg::OnOK();
}

void CDlgCR::OnSize(int width, int height)
{
    QWidget* viewer = GetDlgItem(kViewerId);
    if (viewer == nullptr)
        return;
    StretchToBottom(viewer, height, Reference());
    StretchToRight(viewer, width, Reference());
}

// Takes a text that is already translated; the key only names the message for the trace and the
// prompt. The result is false in every case, so a caller can end with "return Fail(...)".
bool CDlgCR::Fail(const char* key, const std::string& text)
{
    TRV_TRACE(1, "CDlgCR::LoadReport", "%s: %s", key, text.c_str());
    trv::GetUserPrompt().ShowMessage(key, text, trv::MessageKind::Plain);
    m_engine.reset();
    m_database.reset();
    return false;
}

// Appends the column names, then the cells row by row: with 3 columns, row 2 column 1 (from 0) is
// cells[7]. It needs an empty data, and a query without rows still gives the columns.
bool CDlgCR::RunSql(const std::string& sql, std::vector<std::string> parameters, TReportData& data)
{
    // The driver's own words follow the translated message: the planner reads no trace text.
    const auto failed = [&sql, this](const std::string& reason) {
        return Fail("DatabaseCannotExecute",
                    TranslateFormat("DatabaseCannotExecute", sql) + "\n" + reason);
    };
    try {
        // Declared inside the try, so it is already destroyed when the handler calls Fail, which
        // drops the connection it reads from.
        trv::AdoRecordset rows;
        rows.Open(sql, std::move(parameters), m_database->m_pConnection);
        for (std::size_t field = 0; field < rows.FieldCount(); ++field)
            data.columns.push_back(rows.Field(field).name);
        for (; !rows.IsEOF(); rows.MoveNext())
            for (std::size_t field = 0; field < rows.FieldCount(); ++field)
                data.cells.push_back(FieldText(rows.Value(field)));
    } catch (const trv::AdoError& failure) {
        return failed(failure.Description());
    }
    return true;
}

bool CDlgCR::LoadReport()
{
    m_reportPath = GetReportFileName();
    const std::string layout = trv::ResolvePathCase(m_reportPath);
    // With an error code the test does not throw: a missing file, a folder and an unreadable path
    // all end in the same message.
    if (std::error_code error; !std::filesystem::is_regular_file(layout, error))
        return Fail("FileCannotOpen", TranslateFormat("FileCannotOpen", m_reportPath));
    // The SQL first: completing it may ask the planner for dates.
    const std::string sql = GetSqlSentence();
    const std::string connection = GetConnection();
    if (sql.empty() || connection.empty())
        return Fail("EmptySentenceOrConnection", TranslateFormat("EmptySentenceOrConnection"));
    m_database = CreateAdoDB(connection);
    if (!m_database || !m_database->m_pConnection)
        return Fail("DatabaseCannotOpen",
                    TranslateFormat("DatabaseCannotOpen", trv::HideConnectionPassword(connection)) +
                        "\n" + (m_database ? m_database->m_strLastError : std::string()));
    TReportData data;
    // RunSql has already shown its message through Fail; a second one here would tell the planner
    // twice.
    if (!RunSql(sql, GetSqlParameters(), data))
        return false;
    const EngineFactory& factory = ReportEngineFactory();
    m_engine = factory ? factory() : std::make_unique<CDataTableEngine>();
    if (!m_engine)
        return Fail("ErrorSetReportSource", Translate("ErrorSetReportSource"));
    if (!m_engine->OpenReport(layout))
        return Fail(
            "CrystalDesignRunTimeApplicationOpenReportFailed",
            TranslateFormat("CrystalDesignRunTimeApplicationOpenReportFailed", m_reportPath));
    // Moves the rows into the engine; data must not be read after this line.
    m_engine->SetData(std::move(data));
    SetReportParameters(*m_engine);
    m_engine->SetParameterPrompting(IsPromptingEnabled());
    QWidget* viewer = GetDlgItem(kViewerId);
    if (viewer == nullptr || !m_engine->SetReportSource(*viewer))
        return Fail("ErrorSetReportSource", Translate("ErrorSetReportSource"));
    if (!m_engine->ViewReport())
        return Fail("ErrorViewReport", Translate("ErrorViewReport"));
    // The title comes last, so a load that failed earlier leaves the dialog's caption as it was.
    const std::string title = GetReportTitle();
    SetTitleText(title);
    m_engine->SetTitle(title);
    return true;
}
