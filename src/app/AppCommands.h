#pragma once

#include "document/DocumentCommands.h"

#include <functional>
#include <memory>
#include <optional>

class CAdditionalMenuHandler;
class CTrevantorDoc;
class QMenu;
class QPrinter;
class QWidget;
class ReportMenuCommands;

// The commands the application answers rather than the frame or the plan: the about box, the
// new plan and the report commands (the reports' own), the printer set-up, the recent files and
// the additional applications of the user menus.
class CAppCommands
{
  public:
    static constexpr unsigned kNewFile = 57600;
    static constexpr unsigned kFileSave = 57603;
    static constexpr unsigned kPrintSetup = 57606;
    static constexpr unsigned kFirstRecentFile = 57616;
    static constexpr unsigned kLastRecentFile = 57623;
    static constexpr unsigned kAbout = 57664;
    static constexpr unsigned kFirstAdditionalMenu = 63800;
    static constexpr unsigned kLastAdditionalMenu = 63850;

    // `window` is the parent of the dialogs.
    CAppCommands(CTrevantorDoc& document, CAdditionalMenuHandler& additionalMenus, QWidget* window);
    ~CAppCommands();
    CAppCommands(const CAppCommands&) = delete;
    CAppCommands& operator=(const CAppCommands&) = delete;

    // Runs the command when it is the application's; false for other ids, and for the report
    // commands while no reports are installed (the window then says they cannot run).
    bool OnCommand(unsigned id);
    // The command's state when it is the application's.
    std::optional<TCommandUi> CommandUi(unsigned id) const;
    // The reports' answer to the new-plan and report commands (owned by the caller, alive while
    // this lives); null until the reports install theirs.
    void SetReportMenus(ReportMenuCommands* reports) { m_reports = reports; }
    // What follows a new plan once it is made: the starting dialog or the wizard.
    void SetNewPlanFollowUp(std::function<void()> followUp)
    {
        m_newPlanFollowUp = std::move(followUp);
    }

    // A new, empty plan once the open one may go: a run is stopped first with the question Close
    // asks, the changes of a plan without a run are saved or given up.
    void OnFileNew();
    // The quick-access Save: the plan to its file, or to one the planner chooses.
    void OnFileSave();
    // The about box, modal.
    void OnAppAbout();
    // The page set-up of the program's printer, modal.
    void OnFilePrintSetup();
    // Fills the menu with the recent plans as items 57616 upwards, in their state.
    void FillRecentFileMenu(QMenu& menu);
    // Opens the recent plan of the item, once the open one may go as for a new plan.
    void OpenRecentFile(unsigned id);
    // The printer whose page the set-up chooses.
    QPrinter& Printer();

  private:
    CTrevantorDoc& m_doc;
    CAdditionalMenuHandler& m_additionalMenus;
    QWidget* m_window;
    ReportMenuCommands* m_reports = nullptr;
    std::function<void()> m_newPlanFollowUp;
    std::unique_ptr<QPrinter> m_printer;
};
