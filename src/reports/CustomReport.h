#pragma once

#include "platform/OleDate.h"
#include "reports/DlgCR.h"
#include "reports/ReportEngine.h"

#include <string>
#include <vector>

class CDlgSetDate;

// A report definition file: the INI file naming a viewer report's layout, SQL, connection,
// title, parameters and labels. It completes the SQL and sets the parameters from the plan,
// asking the planner for a date or a period when the definition needs one (each at most once).
// Headless: the dates are asked through the document's date choice.
class CCustomReportDefinition
{
  public:
    CCustomReportDefinition(std::string definitionFile, std::string titlePrefix);

    // The title prefix with the translated "REPORT_TITLE"; the prefix keeps what was added.
    std::string GetReportTitle();
    // The SQL pieces joined, the placeholders replaced and the company condition added to the
    // report's own as a whole; empty when the planner cancels a date question.
    std::string GetSqlSentence();
    // The values bound to the '?' of the last sentence, in order: the company.
    const std::vector<std::string>& GetSqlParameters() const { return m_sqlParameters; }
    // The layout file under the Reports folder's "Crystal/".
    std::string GetReportFileName() const;
    void SetReportParameters(IReportParameters& report);
    bool IsPromptingEnabled() const;
    // The label file's labels added to `labels`.
    void LoadLabels(std::vector<std::string>& labels) const;
    std::string GetConnection() const;

    // False when the date (period) is needed and the planner cancels.
    bool AskRequestedDate();
    bool AskRequestedPeriod();
    void SetParameter(IReportParameters& report, int number, const std::string& name);

    // The date choice asked; none: the document's views', else the headless one.
    void SetDateDialog(CDlgSetDate* dialog) { m_dateDialog = dialog; }
    const std::string& GetDefinitionFile() const { return m_definitionFile; }
    const std::vector<std::string>& GetLabels() const { return m_labels; }

  private:
    std::string ReadString(const char* key, const char* defaultValue = "") const;
    std::string CrystalPath(const std::string& key) const;
    CDlgSetDate& DateDialog() const;
    bool SetDateParameter(IReportParameterField& field, const std::string& name);
    // Loads the labels when none are loaded yet; false when there are still none.
    bool EnsureLabels();

    std::string m_definitionFile;
    trv::OleDate m_requestedDate{0.0};
    trv::OleDate m_requestedFrom{0.0};
    trv::OleDate m_requestedTo{0.0};
    std::string m_titlePrefix;
    std::vector<std::string> m_labels;
    std::vector<std::string> m_sqlParameters;
    CDlgSetDate* m_dateDialog = nullptr;
};

// Adds the labels of a label file ("n=text" lines) to the list; a file that does not open shows
// "FileCannotOpen" and leaves the list as it was.
void LoadLabelFile(std::vector<std::string>& labels, const std::string& path);

// The viewer dialog whose every source comes from a report definition file.
class CCustomReport : public CDlgCR
{
    Q_OBJECT

  public:
    CCustomReport(const std::string& definitionFile, const std::string& titlePrefix,
                  QWidget* parent = nullptr);

    CCustomReportDefinition& Definition() { return m_definition; }

    std::string GetReportTitle() override { return m_definition.GetReportTitle(); }
    std::string GetSqlSentence() override { return m_definition.GetSqlSentence(); }
    std::vector<std::string> GetSqlParameters() override { return m_definition.GetSqlParameters(); }
    std::string GetReportFileName() override { return m_definition.GetReportFileName(); }
    void SetReportParameters(IReportParameters& report) override
    {
        m_definition.SetReportParameters(report);
    }
    bool IsPromptingEnabled() override { return m_definition.IsPromptingEnabled(); }
    void LoadLabels(std::vector<std::string>& labels) override { m_definition.LoadLabels(labels); }
    std::string GetConnection() override { return m_definition.GetConnection(); }

  private:
    CCustomReportDefinition m_definition;
};
