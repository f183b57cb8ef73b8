/*
 * Turns the id of a menu command into a report on screen. OnReportCommand picks a handler by id
 * range, and the handlers end in one of two paths: RunViewerReport, which settles on a layout file
 * and runs the viewer dialog, or RunFormsReport, which writes the labels and start records and
 * opens a reports database. On both paths a report on the current plan has its output written
 * before anything is shown, while a historical one leaves the result tables alone. A cancelled
 * date question ends the command before the report opens.
 */
#include "reports/ReportMenuCommands.h"

#include "KLV/AppGlobals.h"
#include "KLV/CriticalSection.h"
#include "KLV/Fetch.h"
#include "KLV/FileTypes.h"
#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "document/DateChoice.h"
#include "document/DlgSetDate.h"
#include "document/DocumentViews.h"
#include "document/TrevantorDoc.h"
#include "document/WebExport.h"
#include "model/ModelContext.h"
#include "platform/Path.h"
#include "platform/Profile.h"
#include "platform/ProgramFolder.h"
#include "platform/UserPrompt.h"
#include "reports/CustomReport.h"
#include "reports/Reports.h"

#include <QThread>

#include <filesystem>

namespace {

// Entries of the customer's list are numbered from this id: 63004 reads section "4".
constexpr unsigned kFirstCustomerReport = 63000;
constexpr unsigned kFirstRoutesReport = 63750;
constexpr unsigned kLastRoutesReport = 63769;
constexpr unsigned kFirstSystemHistoricalDateKind = 63771;
// The pause a Windows report runtime needed after the tables were written, kept short.
constexpr unsigned long kTablesSettleMs = 500;

bool InRange(unsigned id, unsigned first, unsigned last)
{
    return id >= first && id <= last;
}

// An OLE date of 0.0 is a valid date (30 December 1899), so validity alone would take an unset day
// for a chosen one.
bool IsPlanningDaySet(const trv::OleDate& date)
{
    return date.IsValid() && date.GetValue() != 0.0;
}

std::string CustomerReportsDatabase()
{
    return trv::ResolvePathCase(trv::GetProgramFolder() + "reports/" + trv::GetCompanyName() +
                                "Reports_forms.mdb");
}

// Opens the definition for writing; false (traced) when it does not open.
bool OpenRecord(CFetch& fetch, const char* definition)
{
    // Init answers non-zero when the definition opened.
    if (fetch.Init(definition, "", "", FETCH_MODE_WRITE) != 0)
        return true;
    TRV_TRACE(1, "ReportMenus", "%s no se pudo abrir: %s", definition,
              fetch.m_strLastError.c_str());
    return false;
}

// A failed write is only traced and the record is closed all the same; the caller is not told and
// the report goes on.
void CloseRecord(CFetch& fetch, const char* definition)
{
    if (!fetch.WriteRecord())
        TRV_TRACE(1, "ReportMenus", "%s: no se pudo escribir el registro", definition);
    fetch.Close();
}

} // namespace

CReportMenuCommands::CReportMenuCommands(CTrevantorDoc& document, QWidget* parent)
    : m_document(document), m_parent(parent)
{
}

CDlgSetDate& CReportMenuCommands::DateDialog() const
{
    // Static, because the method returns a reference that has to outlive the call; all command
    // objects share this one.
    static CHeadlessDlgSetDate headless;
    if (m_dateDialog != nullptr)
        return *m_dateDialog;
    DocumentViews* views = m_document.Views();
    CDlgSetDate* dialog = views ? views->SetDateDialog() : nullptr;
    return dialog ? *dialog : headless;
}

// The ranges include both ends and do not overlap, so the order of the tests does not matter. An
// id in a gap, such as 62550, is traced and nothing else happens.
void CReportMenuCommands::OnReportCommand(unsigned id)
{
    if (InRange(id, 62400, 62500))
        OnCrystalActualReport(id);
    else if (InRange(id, 62600, 62700))
        OnCrystalHistoricalReport(id);
    else if (InRange(id, 63000, 63100))
        OnCustomActualReport(id);
    else if (InRange(id, 63200, 63300))
        OnCustomHistoricalReport(id);
    else if (InRange(id, 63400, 63500) || InRange(id, 63750, 63770))
        OnSystemActualReport(id);
    else if (InRange(id, 63600, 63700) || InRange(id, 63771, 63790))
        OnSystemHistoricalReport(id);
    else
        TRV_TRACE(1, "OnReportCommand", "Orden de informe desconocida %u", id);
}

// ---- Viewer reports ---------------------------------------------------------------------------

void CReportMenuCommands::OnCrystalActualReport(unsigned id)
{
    // The result tables are written for the planning day, so it must be set before they are
    // generated. The historical handler writes no tables and skips the question.
    if (EnsureSchedulingDate())
        RunViewerReport(id, kCurrentViewer, {});
}

void CReportMenuCommands::OnCrystalHistoricalReport(unsigned id)
{
    RunViewerReport(id, kHistoricalViewer, {});
}

bool CReportMenuCommands::EnsureSchedulingDate()
{
    // A day already set is kept without asking. Otherwise the dialog starts from the current
    // period length, and the choice reaches the document only when the planner accepts it.
    if (IsPlanningDaySet(ModelContext().planningDate))
        return true;
    CDlgSetDate::TChoice choice;
    choice.periodDays = ModelContext().planningPeriod;
    if (!DateDialog().DoModal(CDlgSetDate::EMode::schedulingDate, {}, choice))
        return false;
    StoreDateChoice(m_document, CDlgSetDate::EMode::schedulingDate, choice);
    return true;
}

bool CReportMenuCommands::RunViewerReport(unsigned id, int kind, const std::string& definitionFile)
{
    const bool historical = kind == kHistoricalViewer;
    std::string prefix;
    if (kind == kCustomerViewer)
        prefix = Translate("Customized: ");
    else if (historical)
        prefix = Translate("Historicals: ");
    std::string definition = definitionFile;
    if (definition.empty()) {
        // The id counts within the list as CompanyAvailableReports() filters it: with three files,
        // first to first + 2 are answered. Another filter or order here would change which file an
        // id opens.
        const unsigned first =
            historical ? kFirstHistoricalReportCommand : kFirstCurrentReportCommand;
        const std::vector<std::string> files = AllowedReportFiles(
            GetReportsFolder() + (historical ? kHistoricalReportsFolder : kCurrentReportsFolder),
            CompanyAvailableReports());
        // Both numbers are unsigned, so the lower bound is tested before the difference is taken;
        // below `first` it would wrap.
        if (id < first || id - first >= files.size()) {
            TRV_TRACE(2, "RunViewerReport", "Ningún informe responde a la orden %u", id);
            return false;
        }
        definition = files[id - first];
    }
    if (!historical) {
        // The layout file itself is read as a profile. Only the exact text TRUE selects the
        // customer tables; a missing entry gives the empty default and so the temporary ones.
        const std::string customer =
            trv::GetProfileString("STRINGS", "CUSTOMER_OUTPUT", "", definition);
        WriteResultTables(customer == "TRUE" ? kReportCustomer : kReportTemporary);
        // Whatever reads the tables sees them complete.
        QThread::msleep(kTablesSettleMs);
    }
    // The viewer lives on this stack frame, so a runner must not keep the reference after it
    // returns.
    CCustomReport viewer(definition, prefix, m_parent);
    if (m_viewerRunner)
        m_viewerRunner(viewer);
    else
        viewer.DoModal();
    // True says that the viewer was run; what came of the dialog is not looked at.
    return true;
}

void CReportMenuCommands::AskToPauseTheSearch()
{
    // Without an engine, or with the search already paused, there is nothing to interrupt and the
    // planner is not asked.
    if (m_document.Engine() == nullptr || m_document.IsPaused())
        return;
    // The running generation ends while the planner decides; the generation's step lock lowers
    // the flags again when the search goes on.
    if (IStepLockEngine* engine = trv::GetCurrentStepEngine())
        engine->SetPopulationStopFlags(1);
    TRV_TRACE(2, "WriteResultTables", "Se para en el PauseGenetic2");
    if (trv::GetUserPrompt().AskQuestion("PauseGenetic", Translate("PauseGenetic"), false,
                                         trv::PromptAnswer::Yes) == trv::PromptAnswer::Yes)
        m_document.OnPause();
}

// Works on its own CReports instead of going through CReportOutputs, so the tables written here do
// not appear in WrittenTargets().
void CReportMenuCommands::WriteResultTables(unsigned flags)
{
    AskToPauseTheSearch();
    TReportRequest request;
    request.date = ModelContext().planningDate;
    // -1 stands for no creation, as it does for the web output in CReportOutputs::Generate.
    request.creationId = -1;
    CReports(m_document).Generate(flags, request);
}

// ---- Customer and system reports --------------------------------------------------------------

void CReportMenuCommands::OnCustomActualReport(unsigned id)
{
    const std::string list =
        trv::ResolvePathCase(trv::GetProgramFolder() + "reports/user_reports.ini");
    const std::string section = std::to_string(id - kFirstCustomerReport);
    std::vector<std::string> lines;
    // Serves as the test that the entry exists; the lines read are not used, since each value is
    // fetched by its key below.
    if (!trv::GetProfileSection(section, list, lines)) {
        TRV_TRACE(2, "OnCustomActualReport", "%s no tiene la entrada %s", list.c_str(),
                  section.c_str());
        return;
    }
    const std::string type = trv::GetProfileString(section, "TYPE", "", list);
    // A missing FILENAME has to stay empty: OpenReportsForms takes an empty name as the sign to
    // use the company's database, and with the folder put in front it would no longer be empty.
    std::string file = trv::GetProfileString(section, "FILENAME", "", list);
    // An entry may name its file with Windows separators and in any letter case.
    if (!file.empty())
        file = trv::ResolvePathCase(trv::NormalizePath(GetReportsFolder() + file));
    // The types are compared letter by letter, so "rpt" counts as unknown. ACCESS entries run as
    // forms kind 2, RPT entries in the viewer.
    if (type == "ACCESS")
        RunFormsReport(id, 2, file, trv::GetProfileString(section, "REPORT_NAME", "", list));
    else if (type == "RPT")
        RunViewerReport(id, kCustomerViewer, file);
    else
        TRV_TRACE(2, "OnCustomActualReport", "Entrada %s de tipo desconocido \"%s\"",
                  section.c_str(), type.c_str());
}

void CReportMenuCommands::OnCustomHistoricalReport(unsigned id)
{
    // Kind 3 asks for a day, writes no result tables and opens the company's database.
    RunFormsReport(id, 3, {}, {});
}

void CReportMenuCommands::OnSystemActualReport(unsigned id)
{
    if (!EnsureSchedulingDate())
        return;
    // 63750 to 63769 run as the routes report, kind 4. The other ids that arrive here, 63400 to
    // 63500 and 63770, run as kind 0.
    RunFormsReport(id, InRange(id, kFirstRoutesReport, kLastRoutesReport) ? 4 : 0, {}, {});
}

void CReportMenuCommands::OnSystemHistoricalReport(unsigned id)
{
    // RunFormsReport treats kinds 1 and 5 alike: both ask for a day, write no tables and open the
    // standard database.
    RunFormsReport(id, id <= kFirstSystemHistoricalDateKind ? 5 : 1, {}, {});
}

bool CReportMenuCommands::AskReportDate(trv::OleDate& reportDate)
{
    CDlgSetDate::TChoice choice;
    trv::OleDate from;
    // The dialog is offered the second date of the scheduling period; `from` only fills the other
    // output.
    m_document.GetSchedulingPeriodDates(from, choice.date);
    if (!DateDialog().DoModal(CDlgSetDate::EMode::reportDate, Translate("SelectDateReport"),
                              choice))
        return false;
    StoreDateChoice(m_document, CDlgSetDate::EMode::reportDate, choice);
    // Read back from the document after the choice is stored, so the report gets the date the
    // document now holds and not the raw answer of the dialog.
    m_document.GetSchedulingPeriodDates(from, reportDate);
    return true;
}

// Kinds 1, 3 and 5 ask for a day and generate nothing; 0 and 2 write the temporary tables for the
// planning day; 4 generates the routes report. Kinds 2 and 3 fall back to the company's database,
// the others to the standard one. The database is opened last, when the records and tables are in
// place.
void CReportMenuCommands::RunFormsReport(unsigned id, int kind, const std::string& file,
                                         const std::string& name)
{
    // Written before the date question, so a cancelled command still leaves fresh labels but no
    // start record.
    WriteReportLabels();
    trv::OleDate reportDate = ModelContext().planningDate;
    const bool asksDate = kind == 1 || kind == 3 || kind == 5;
    if (asksDate && !AskReportDate(reportDate))
        return;
    WriteReportAutomaticStart(id, reportDate, name);
    if (kind == 4) {
        // The routes report is the reports' own; the document reaches it through its outputs.
        m_document.Reports().GenerateRoutesReport();
    } else if (!asksDate) {
        WriteResultTables(kReportTemporary);
    }
    OpenReportsForms(kind != 2 && kind != 3, file);
}

void CReportMenuCommands::WriteReportAutomaticStart(unsigned id, const trv::OleDate& reportDate,
                                                    const std::string& name)
{
    constexpr const char* kDefinition = "REPORT_AUTOMATIC_START";
    CFetch fetch;
    if (!OpenRecord(fetch, kDefinition))
        return;
    fetch.SetFieldString("NOMBRE_APLICACION", "StartAction");
    // The menu id itself is the action stored, 63402 for instance, so renumbering the commands
    // also changes what this record holds.
    fetch.SetFieldInt("START_ACTION", static_cast<int>(id));
    fetch.SetFieldDate("FECHA_INFORME", reportDate);
    fetch.SetFieldBool("AUTOMATIC_START", true);
    fetch.SetFieldString("EMPRESA", trv::GetCompanyName());
    fetch.SetFieldString("NOMBRE_INFORME", name);
    CloseRecord(fetch, kDefinition);
}

void CReportMenuCommands::WriteReportLabels()
{
    constexpr const char* kDefinition = "REPORT_LABELS";
    CFetch fetch;
    if (!OpenRecord(fetch, kDefinition))
        return;
    const std::string company = trv::GetCompanyName();
    const std::string companyFile = trv::FindPathNoCase(trv::GetProgramFolder() + "Empresa.ini");
    fetch.SetFieldInt("LABEL_ID", 1);
    fetch.SetFieldString("ETIQUETA_PEDIDO", Translate("Service"));
    fetch.SetFieldString("ETIQUETA_CONDUCTOR", Translate("Driver"));
    fetch.SetFieldString("ETIQUETA_CONDUCTORES", Translate("Drivers"));
    fetch.SetFieldString("ETIQUETA_CAMION", Translate("Resource"));
    fetch.SetFieldString("ETIQUETA_CLIENTE", Translate("Customer"));
    fetch.SetFieldString("ETIQUETA_EMPRESA", company);
    // Without an Empresa.ini the header stays empty; otherwise it is the entry under the company's
    // own name.
    fetch.SetFieldString("CABECERA_EMPRESA",
                         companyFile.empty()
                             ? std::string()
                             : trv::GetProfileString("Descripcion Demo", company, "", companyFile));
    CloseRecord(fetch, kDefinition);
}

void CReportMenuCommands::OpenReportsForms(bool standard, const std::string& file)
{
    const std::string database =
        !file.empty() ? file : (standard ? StandardReportsDatabase() : CustomerReportsDatabase());
    // The overload with an error code answers false instead of throwing when the path cannot be
    // examined. A folder of that name is refused too.
    if (std::error_code error; !std::filesystem::is_regular_file(database, error)) {
        TRV_TRACE(1, "OpenReportsForms", "No existe la base de informes %s", database.c_str());
        trv::GetUserPrompt().ShowMessage(
            "FileCannotOpen", TranslateFormat("FileCannotOpen", database), trv::MessageKind::Plain);
        return;
    }
    // Comes before the search for an associated program, so an installed opener works on a machine
    // that has none.
    if (m_opener) {
        m_opener(database);
        return;
    }
    if (GetAssociatedProgram(database).empty()) {
        trv::GetUserPrompt().ShowMessage("NoProgramForReportsDatabase",
                                         TranslateFormat("NoProgramForReportsDatabase", database),
                                         trv::MessageKind::Information);
        return;
    }
    OpenWithAssociatedProgram(database);
}
