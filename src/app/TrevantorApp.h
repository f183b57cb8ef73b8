#pragma once

#include "app/CommandLine.h"

#include <memory>
#include <string>
#include <vector>

class CTrevantorDoc;
class CWebServices;
class MainFrame;
class StartupUi;

// Exit codes of the program.
inline constexpr int kExitNormal = 0;
// Start-up stopped early: captions unreadable, a chooser or the password left, a second
// instance, the shell command failed.
inline constexpr int kExitStartStopped = 1;
// The planning parameters cannot be loaded.
inline constexpr int kExitNoParameters = 255;

// The one application object: the program's start-up and shut-down, whether it runs with
// windows or unattended. Its InitInstance decides the company, the language, the configuration
// files, the trace, the parameters and the single-instance rule, then makes the plan document
// and its frame.
class CTrevantorApp
{
  public:
    // Takes the executable's name as the application name and makes the folder "Trevantor/"
    // that every instance shares in the user's temporary folder.
    CTrevantorApp();
    ~CTrevantorApp();
    CTrevantorApp(const CTrevantorApp&) = delete;
    CTrevantorApp& operator=(const CTrevantorApp&) = delete;

    // `arguments` are the words after the program's name. True to run the event loop; false
    // ends the program with ExitCode().
    bool InitInstance(const std::vector<std::string>& arguments, StartupUi& ui);
    // Undoes what the start-up set up for the whole process: the frame and the plan go. The
    // exit code of a normal end.
    int ExitInstance();
    // The starting dialog, unless switched off or a plan was just opened from a file. 1.
    int CheckWizard();
    // After the planner's new-plan command made a plan: it is no plan opened from a file, and
    // the starting dialog or the wizard follows (the start-up's own plan was the first).
    void OnNewPlanMade()
    {
        m_planOpenedFromFile = false;
        ClosingState = 1;
        NewPlanSeen = 1;
        CheckWizard();
    }
    // The matrices, the node list and the error list of the per-process folder, when
    // "DeleteTempFiles" of [Parameters] is not 0.
    void DeleteTempFiles() const;
    // The version as "major.minor.third.fourth", traced.
    std::string GetExeVersion() const;

    // Starts the web-service thread as the configuration sets it (the faces' StartWebServices);
    // ExitInstance stops it before the plan goes.
    void StartWebServiceThread();
    CWebServices* WebServices() const { return m_webServices.get(); }

    int ExitCode() const { return m_exitCode; }
    CTrevantorDoc* Document() const { return m_document.get(); }
    MainFrame* Frame() const { return m_frame.get(); }
    const std::string& ApplicationName() const { return m_applicationName; }

    // Program-wide values other parts read.
    std::string Company;
    std::string CompanyAlias;
    // The alias without a company file; left empty.
    std::string DefaultCompanyAlias;
    bool NoCompanyFile = false;
    bool BatchMode = false;
    int DemonstrationMode = 0;
    int ClosingState = 0;
    int NewPlanSeen = 0;
    CPascalCommandLine CommandLineWords;

  private:
    bool Stop(int exitCode);
    // The company, its alias and the configuration paths (step 9); false when a chooser or the
    // password was left.
    bool ChooseCompany(const std::vector<std::string>& words);
    void SetCompany(const std::string& company);
    std::string ProfileTitle(int languageId) const;
    void SetApplicationName(const std::string& name);
    bool ProcessShellCommand(const std::string& file);

    StartupUi* m_ui = nullptr;
    std::string m_applicationName;
    std::unique_ptr<CTrevantorDoc> m_document;
    std::unique_ptr<MainFrame> m_frame;
    std::unique_ptr<CWebServices> m_webServices;
    bool m_planOpenedFromFile = false;
    int m_exitCode = kExitNormal;
};
