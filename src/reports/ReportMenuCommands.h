#pragma once

#include "document/ReportMenus.h"
#include "platform/OleDate.h"

#include <functional>
#include <string>

class CCustomReport;
class CDlgSetDate;
class CTrevantorDoc;
class QWidget;

// The report commands of the application's menus: viewer reports from the Reports folder
// (current and historical), the customer's own entries of "reports/user_reports.ini", and the
// forms reports of the reports databases, which get an automatic-start and a labels record and
// are opened with the program associated with them.
class CReportMenuCommands : public ReportMenuCommands
{
  public:
    // The kinds of viewer report.
    static constexpr int kCustomerViewer = 2;
    static constexpr int kCurrentViewer = 6;
    static constexpr int kHistoricalViewer = 7;

    explicit CReportMenuCommands(CTrevantorDoc& document, QWidget* parent = nullptr);

    void OnReportCommand(unsigned id) override;

    void OnCrystalActualReport(unsigned id);
    void OnCrystalHistoricalReport(unsigned id);
    void OnCustomActualReport(unsigned id);
    void OnCustomHistoricalReport(unsigned id);
    void OnSystemActualReport(unsigned id);
    void OnSystemHistoricalReport(unsigned id);

    // Shows a viewer report of `kind`: the definition given, else the file the id numbers in
    // the kind's folder. False when there is none or a question was cancelled.
    bool RunViewerReport(unsigned id, int kind, const std::string& definitionFile);
    // Runs forms report `kind` (0 to 5) on `file` (empty: the kind's database).
    void RunFormsReport(unsigned id, int kind, const std::string& file, const std::string& name);
    // False when the plan has no planning day and the planner cancels the question.
    bool EnsureSchedulingDate();
    void WriteReportAutomaticStart(unsigned id, const trv::OleDate& reportDate,
                                   const std::string& name);
    void WriteReportLabels();
    // A non-empty file, else the standard database or the company's.
    void OpenReportsForms(bool standard, const std::string& file);

    // How a file is handed to its associated program and how the viewer runs (tests record
    // them); empty: OpenWithAssociatedProgram and a modal dialog.
    using Opener = std::function<void(const std::string& file)>;
    using ViewerRunner = std::function<void(CCustomReport& viewer)>;
    void SetOpener(Opener opener) { m_opener = std::move(opener); }
    void SetViewerRunner(ViewerRunner runner) { m_viewerRunner = std::move(runner); }
    // The date choice asked; none: the document's views', else the headless one.
    void SetDateDialog(CDlgSetDate* dialog) { m_dateDialog = dialog; }

  private:
    // Writes the result tables of `flags`, asking first whether to pause a running search.
    void WriteResultTables(unsigned flags);
    // With a running search: its generation is told to end, then "PauseGenetic" asks whether
    // the search stays paused (Yes) or goes on while the tables are written (No).
    void AskToPauseTheSearch();
    bool AskReportDate(trv::OleDate& reportDate);
    CDlgSetDate& DateDialog() const;

    CTrevantorDoc& m_document;
    QWidget* m_parent;
    Opener m_opener;
    ViewerRunner m_viewerRunner;
    CDlgSetDate* m_dateDialog = nullptr;
};
