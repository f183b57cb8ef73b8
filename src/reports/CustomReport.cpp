/*
 * Turns a report definition file into what the viewer dialog asks for: title, layout path, SQL
 * with its bound value, labels and parameter fields. GetSqlSentence and SetReportParameters
 * resolve the same date names and share the answers kept in the m_requested members, so a date
 * given for one is reused by the other, whichever runs first. The plan supplies the scheduling
 * values. The document, when there is one, supplies the dates to propose and gets the chosen ones
 * back.
 */
#include "reports/CustomReport.h"

#include "KLV/AppGlobals.h"
#include "KLV/SqlDialect.h"
#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "document/DateChoice.h"
#include "document/DlgSetDate.h"
#include "document/DocumentViews.h"
#include "document/ReportMenus.h"
#include "document/TrevantorDoc.h"
#include "model/ModelContext.h"
#include "platform/Path.h"
#include "platform/Profile.h"
#include "platform/Text.h"
#include "platform/UserPrompt.h"
#include "reports/LabelFile.h"
#include "reports/ReportSql.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <utility>

namespace {

constexpr const char* kStrings = "STRINGS";
// Values of the requestor, labels and title pass a text buffer of this many characters.
constexpr std::size_t kMaxParameterChars = 32766;
// Both ends of a parameter's range included.
constexpr int kRangeBothEnds = 2;

// The requested dates start at 0.0, which stands for "not asked yet", so a valid date of value
// zero still counts as unset.
bool IsDateSet(const trv::OleDate& date)
{
    return date.IsValid() && date.GetValue() != 0.0;
}

// The fraction of the value is the time of day: 45000.75 becomes 45000.0.
trv::OleDate DayOf(const trv::OleDate& date)
{
    return trv::OleDate(std::floor(date.GetValue()));
}

std::string SqlDay(const trv::OleDate& date)
{
    return trv::CSqlDialect().DayLiteral(date.GetYear(), date.GetMonth(), date.GetDay());
}

bool Contains(const std::string& text, std::string_view word)
{
    return text.find(word) != std::string::npos;
}

// The number before the first '=' and the text after it; false for a line without '='.
bool SplitNumbered(const std::string& line, int& number, std::string& text)
{
    // Only the first '=' splits the line, so "3=STRING,a=b" gives 3 and "STRING,a=b".
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos)
        return false;
    number = trv::ParseInt(line.substr(0, equals));
    text = line.substr(equals + 1);
    return true;
}

std::string ParameterValue(const std::string& value)
{
    return trv::Left(value, kMaxParameterChars);
}

// The text after the first ',' of the name; empty without one.
std::string AfterComma(const std::string& name)
{
    // "STRING,a,b" gives "a,b": later commas belong to the value.
    const std::size_t comma = name.find(',');
    return comma == std::string::npos ? std::string() : name.substr(comma + 1);
}

// The plan's days; -1 while no planning day (and so no period) was set.
int SchedulingRange(const CModelContext& model)
{
    return IsDateSet(model.planningDate) ? model.planningPeriod : -1;
}

CTrevantorDoc* Document()
{
    // Can be null, so callers test it before use.
    return g_pDoc.load();
}

} // namespace

// ---- Label files ------------------------------------------------------------------------------

void LoadLabelFile(std::vector<std::string>& labels, const std::string& path)
{
    std::string bytes;
    if (!trv::ReadFileBytes(trv::ResolvePathCase(path), bytes)) {
        trv::GetUserPrompt().ShowMessage("FileCannotOpen", TranslateFormat("FileCannotOpen", path),
                                         trv::MessageKind::Plain);
        return;
    }
    AddLabelLines(labels, trv::DecodeFileText(bytes));
}

// ---- The definition ---------------------------------------------------------------------------

CCustomReportDefinition::CCustomReportDefinition(std::string definitionFile,
                                                 std::string titlePrefix)
    : m_definitionFile(std::move(definitionFile)), m_titlePrefix(std::move(titlePrefix))
{
}

std::string CCustomReportDefinition::ReadString(const char* key, const char* defaultValue) const
{
    return trv::GetProfileString(kStrings, key, defaultValue, m_definitionFile);
}

std::string CCustomReportDefinition::CrystalPath(const std::string& key) const
{
    // Definitions written on Windows name their files with '\\'.
    std::string name = ReadString(key.c_str());
    // A name such as "Plan\Cost.rpt" ends up as "Crystal/Plan/Cost.rpt" under the reports folder.
    std::replace(name.begin(), name.end(), '\\', '/');
    return GetReportsFolder() + "Crystal/" + name;
}

std::string CCustomReportDefinition::GetReportTitle()
{
    m_titlePrefix += Translate(ReadString("REPORT_TITLE"));
    return m_titlePrefix;
}

std::string CCustomReportDefinition::GetReportFileName() const
{
    return CrystalPath("REPORT_FILE_NAME");
}

std::string CCustomReportDefinition::GetConnection() const
{
    return ReadString("CONNECTION");
}

bool CCustomReportDefinition::IsPromptingEnabled() const
{
    // A missing key reads as "FALSE", so prompting is off unless the definition turns it on.
    const std::string value = ReadString("ENABLE_PROMPTING", "FALSE");
    if (value == "n")
        return false;
    return value.empty() || (value[0] != 'F' && value[0] != 'N' && value[0] != 'f');
}

void CCustomReportDefinition::LoadLabels(std::vector<std::string>& labels) const
{
    LoadLabelFile(labels, CrystalPath("LABEL_FILE_NAME"));
}

std::string CCustomReportDefinition::GetSqlSentence()
{
    std::string sql;
    // Pieces are numbered from 1 and the first empty one ends the sentence: with pieces 1, 2 and 4
    // present, only 1 and 2 are used.
    for (int piece = 1;; ++piece) {
        const std::string text = ReadString(("SQL_SENTENCE" + std::to_string(piece)).c_str());
        if (text.empty())
            break;
        // The space keeps the last word of one piece apart from the first word of the next.
        sql += " " + text;
    }
    const CModelContext& model = ModelContext();
    if (Contains(sql, "SCHEDULING_DATE"))
        trv::ReplaceAllInPlace(sql, "SCHEDULING_DATE", SqlDay(model.planningDate));
    if (Contains(sql, "SCHEDULING_RANGE"))
        trv::ReplaceAllInPlace(sql, "SCHEDULING_RANGE", std::to_string(SchedulingRange(model)));
    // A cancelled question returns before m_sqlParameters is set, so that list still belongs to
    // the last sentence completed. The test comes first so that the planner is asked only when the
    // SQL uses the date.
    if (Contains(sql, "REQUESTED_DATE")) {
        if (!AskRequestedDate())
            return {};
        trv::ReplaceAllInPlace(sql, "REQUESTED_DATE", SqlDay(m_requestedDate));
    }
    if (Contains(sql, "REQUESTED_RANGE_OF_DATES")) {
        if (!AskRequestedPeriod())
            return {};
        // Gives the two days joined by AND, so the definition has to supply the BETWEEN in front
        // of the placeholder.
        trv::ReplaceAllInPlace(sql, "REQUESTED_RANGE_OF_DATES",
                               SqlDay(m_requestedFrom) + " AND " + SqlDay(m_requestedTo));
    }
    if (Contains(sql, "CREATION_ID")) {
        const CTrevantorDoc* document = Document();
        trv::ReplaceAllInPlace(sql, "CREATION_ID",
                               std::to_string(document ? document->SelectedOutputIndex() : -1));
    }
    // The company is bound, never written into the statement.
    m_sqlParameters = {trv::GetCompanyName()};
    // The list has one value for the one '?' added here, so the definition's own pieces must not
    // bring another '?'.
    return AddReportCondition(sql, "CRT.Empresa=?");
}

// A dialog set through SetDateDialog comes first, then the one of the document's views. The
// headless one serves when the document, its views or their dialog is absent, so the caller gets a
// usable reference in each case.
CDlgSetDate& CCustomReportDefinition::DateDialog() const
{
    static CHeadlessDlgSetDate headless;
    if (m_dateDialog)
        return *m_dateDialog;
    CTrevantorDoc* document = Document();
    DocumentViews* views = document ? document->Views() : nullptr;
    CDlgSetDate* dialog = views ? views->SetDateDialog() : nullptr;
    return dialog ? *dialog : headless;
}

bool CCustomReportDefinition::AskRequestedDate()
{
    // An earlier answer is reused, which keeps the SQL and the parameter fields on the same day.
    if (IsDateSet(m_requestedDate))
        return true;
    CTrevantorDoc* document = Document();
    CDlgSetDate::TChoice choice;
    if (document) {
        trv::OleDate to;
        // The start of the scheduling period is the day proposed; its end is not needed for a
        // single date.
        document->GetSchedulingPeriodDates(choice.date, to);
    }
    if (!DateDialog().DoModal(CDlgSetDate::EMode::reportDate, {}, choice))
        return false;
    // Kept only after OK. A cancel leaves the member unset, so the next use asks again.
    m_requestedDate = choice.date;
    if (document)
        StoreDateChoice(*document, CDlgSetDate::EMode::reportDate, choice);
    return true;
}

bool CCustomReportDefinition::AskRequestedPeriod()
{
    // Both ends must be known; one alone leads to a new question.
    if (IsDateSet(m_requestedFrom) && IsDateSet(m_requestedTo))
        return true;
    CTrevantorDoc* document = Document();
    trv::OleDate from(0.0), to(0.0);
    if (document)
        document->GetSchedulingPeriodDates(from, to);
    // A period with one end missing is not proposed; today then stands for both ends.
    if (!IsDateSet(from) || !IsDateSet(to))
        from = to = trv::OleDate::GetCurrentTime();
    if (!DateDialog().DoModalPeriod(from, to))
        return false;
    m_requestedFrom = from;
    m_requestedTo = to;
    if (document)
        document->SetSchedulingPeriodDates(from, to);
    return true;
}

void CCustomReportDefinition::SetReportParameters(IReportParameters& report)
{
    std::vector<std::string> lines;
    trv::GetProfileSection("PARAMETERS", m_definitionFile, lines);
    // A line such as "2=REQUESTOR" gives the number of the report's field and the name of the
    // value to put in it.
    for (const std::string& line : lines) {
        int number = 0;
        std::string name;
        // A line without '=' names no field.
        if (SplitNumbered(line, number, name))
            SetParameter(report, number, name);
        else
            TRV_TRACE(1, "SetReportParameters", "%s: parámetro sin número: %s",
                      m_definitionFile.c_str(), line.c_str());
    }
}

bool CCustomReportDefinition::EnsureLabels()
{
    // An empty list counts as not loaded, so a file that gave no labels is read again on the next
    // call.
    if (m_labels.empty())
        LoadLabels(m_labels);
    return !m_labels.empty();
}

// A single day is passed as a range with equal ends. On a cancel the field is left untouched and
// the result is false; SetParameter does not pass that on, so the remaining parameters are still
// set.
bool CCustomReportDefinition::SetDateParameter(IReportParameterField& field,
                                               const std::string& name)
{
    trv::OleDate start(0.0), end(0.0);
    if (name == "SCHEDULING_DATE") {
        start = end = ModelContext().planningDate;
    } else if (name == "REQUESTED_DATE") {
        if (!AskRequestedDate())
            return false;
        start = end = m_requestedDate;
    } else if (name == "REQUESTED_RANGE_OF_DATES") {
        if (!AskRequestedPeriod())
            return false;
        start = m_requestedFrom;
        end = m_requestedTo;
    }
    field.AddCurrentRange(DayOf(start), DayOf(end), kRangeBothEnds);
    return true;
}

void CCustomReportDefinition::SetParameter(IReportParameters& report, int number,
                                           const std::string& name)
{
    IReportParameterField* field = report.ParameterField(number);
    if (field == nullptr) {
        TRV_TRACE(1, "SetParameter", "El informe no tiene el parámetro %d (%s)", number,
                  name.c_str());
        return;
    }
    // The first branch that fits wins. Some names are compared whole, others only searched for a
    // word, because they carry a value after a comma.
    if (name == "REQUESTOR") {
        field->SetCurrentValue(ParameterValue(trv::GetCompanyName()));
    } else if (Contains(name, "DATE")) {
        SetDateParameter(*field, name);
    } else if (name == "MULTILINGO") {
        EnsureLabels();
        // Called before the first value is added, since the field is about to receive one value
        // per label.
        field->AllowMultipleValues();
        // Works on a copy of each label, so m_labels keeps the text as loaded for the
        // CAPTION_NUMBER branch.
        for (std::string label : m_labels) {
            if (trv::Trim(label).empty())
                continue;
            // "50%%" becomes "50%".
            trv::ReplaceAllInPlace(label, "%%", "%");
            field->AddCurrentValue(ParameterValue(label));
        }
    } else if (Contains(name, "STRING")) {
        if (const std::string value = AfterComma(name); !value.empty())
            field->SetCurrentValue(value);
    } else if (Contains(name, "CAPTION_NUMBER")) {
        const std::string digits = AfterComma(name);
        if (digits.empty() || !EnsureLabels())
            return;
        const int label = trv::ParseInt(digits);
        // Labels are counted from 1 and the vector from 0, so "CAPTION_NUMBER,3" takes
        // m_labels[2]. A number below 2 or past the last label leaves the field without a value.
        if (label >= 2 && static_cast<std::size_t>(label) <= m_labels.size())
            field->SetCurrentValue(m_labels[static_cast<std::size_t>(label - 1)]);
    } else if (name == "REPORT_NAME") {
        // Reads the key itself, because GetReportTitle would return the prefix too and lengthen it
        // on the way.
        field->SetCurrentValue(ParameterValue(Translate(ReadString("REPORT_TITLE"))));
    }
}

// ---- The dialog -------------------------------------------------------------------------------

CCustomReport::CCustomReport(const std::string& definitionFile, const std::string& titlePrefix,
                             QWidget* parent)
    : CDlgCR(parent), m_definition(definitionFile, titlePrefix)
{
}
