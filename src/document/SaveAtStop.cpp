// Finishing a run: the plan saved and the results produced as the finish options ask, the
// additional applications configured around saves, runs and loads, and the fleet-service upload.

#include "KLV/AppGlobals.h"
#include "KLV/CriticalSection.h"
#include "KLV/Folders.h"
#include "KLV/Gen.h"
#include "KLV/TomTomWork.h"
#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "document/AdditionalMenus.h"
#include "document/DlgStopOptions.h"
#include "document/DocumentViews.h"
#include "document/StopOptionsOffer.h"
#include "document/TrevantorDoc.h"
#include "document/WebExport.h"
#include "optimiser/TrevantorEngine.h"
#include "params/ParameterFiles.h"
#include "params/Parameters.h"
#include "platform/Path.h"
#include "platform/Profile.h"
#include "platform/ProgramFolder.h"
#include "platform/Text.h"
#include "platform/UserPrompt.h"

#include <ctime>
#include <memory>

#define SAVE_TRACE(level, method, ...) TRV_TRACE(level, "CTrevantorDoc::" method, __VA_ARGS__)

namespace {

constexpr unsigned kGpsCommand = 33325;
constexpr unsigned kCloseDocumentCommand = 32800;
constexpr unsigned kBackupMenuCommand = 33332;
constexpr unsigned kFirstBackupCommand = 33113;
// The slots take consecutive commands, so slot 1 is 33113 and slot 5 is 33117.
constexpr int kBackupSlots = 5;
// The report kinds are distinct powers of two, so kinds can be added together for one call.
constexpr int kWebOutputKind = 16;
constexpr int kProductStocksKind = 32;
constexpr int kIntermediateOutputKind = 64;
constexpr int kSchedulingOutputKind = 2;
constexpr int kReportsKind = 8;

// The report kind of step "results": 2 the scheduling output, 8 the report tables, 10 both.
int ResultsKind(const TStopOptions& options)
{
    const int kind = options.UpdateOutput ? kSchedulingOutputKind : 0;
    return options.UpdateReports ? kind + kReportsKind : kind;
}

// Shows the wait cursor while it lives.
class CWaitCursor
{
  public:
    explicit CWaitCursor(DocumentViews* views) : m_views(views)
    {
        // Without windows the views are null and the guard does nothing.
        if (m_views)
            m_views->ShowWaitCursor(true);
    }
    ~CWaitCursor()
    {
        if (m_views)
            m_views->ShowWaitCursor(false);
    }
    // A copy would switch the cursor off a second time when it is destroyed.
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

  private:
    // Not owned; the views have to outlive the guard.
    DocumentViews* m_views;
};

std::string ProgramRelative(const std::string& program)
{
    // The folder is put in front without adding a separator; an absolute path passes unchanged.
    return trv::IsAbsolutePath(program) ? program : trv::GetProgramFolder() + program;
}

} // namespace

// ---- The user menus file ------------------------------------------------------------------------

std::string UserMenusFile()
{
    // A path set in UserMenusFilePath wins over the entry in the file names.
    if (!UserMenusFilePath.empty())
        return UserMenusFilePath;
    return FileNamesEntryInFolder(trv::GetProgramFolder(), "UserMenusFile", "UserMenus.ini");
}

std::vector<std::string> ReadUserMenusSection(const std::string& section)
{
    std::vector<std::string> lines;
    // A failed read gives an empty list, so callers simply find no applications and need no error
    // path.
    if (!trv::GetProfileSection(section, UserMenusFile(), lines))
        lines.clear();
    return lines;
}

std::string UserMenusLineKey(const std::string& line)
{
    // Without an equals sign find returns npos, which as a length takes the whole line: the line
    // is then its own key.
    return line.substr(0, line.find('='));
}

std::string UserMenusLineValue(const std::string& line)
{
    // Only the first equals sign splits, so "APP1=tool.exe x=1" gives "tool.exe x=1". A line
    // without one has an empty value, whereas its key is the whole line.
    const std::size_t equals = line.find('=');
    return equals == std::string::npos ? std::string() : line.substr(equals + 1);
}

bool FindAdditionalMenuLine(unsigned command, std::string& line)
{
    const std::vector<std::string> lines = ReadUserMenusSection("ADDITIONAL_MENUS_FILES_APPS");
    // A command below the first one wraps round to a huge unsigned position, so the test below
    // checks the lower bound on the command itself before the position is used.
    const std::size_t position = command - kFirstAdditionalMenuCommand;
    if (command < kFirstAdditionalMenuCommand || position >= lines.size()) {
        trv::GetUserPrompt().ShowMessage("ErrorNoFileAppForThisMenu",
                                         Translate("ErrorNoFileAppForThisMenu"),
                                         trv::MessageKind::Error);
        return false;
    }
    line = lines[position];
    return true;
}

void CRunProgramMenuHandler::OnAdditionalMenu(unsigned command)
{
    std::string line;
    // The user has already been shown the error by the lookup; a launch that fails further down is
    // only traced.
    if (!FindAdditionalMenuLine(command, line))
        return;
    const std::string program = UserMenusLineValue(line);
    if (!RunProgram(SW_SHOWNORMAL, NORMAL_PRIORITY_CLASS, ProgramRelative(program), "", false))
        TRV_TRACE(1, "CTrevantorApp::OnAdditionalMenu", "No se ha podido ejecutar %s",
                  program.c_str());
}

// ---- The finish options without a window -------------------------------------------------------

std::optional<TStopOptions> CHeadlessDlgStopOptions::DoModal()
{
    TStopOptions options = ReadStoredStopOptions(ParamsFilePath);
    // The user parameter replaces whatever the stored options say about the web output. A value is
    // returned in every case, so a save without windows is not cancelled here.
    options.SaveScheduleWeb = UserParameters().GrabarWebBDD != 0;
    return options;
}

// ---- Finishing a run ----------------------------------------------------------------------------

void CTrevantorDoc::RegisterFinishCommands()
{
    SetCommandHandler(kGpsCommand, {[this](unsigned) { OnGPS(); }, {}});
    SetCommandHandler(kCloseDocumentCommand, {[this](unsigned) { OnCloseDocument(); }, {}});
    // The submenu of the copies is always enabled.
    SetCommandHandler(kBackupMenuCommand, {[](unsigned) {}, {}});
    // Each handler captures its slot by value, because the loop variable is gone by the time a
    // command arrives.
    for (int slot = 1; slot <= kBackupSlots; ++slot)
        SetCommandHandler(kFirstBackupCommand + static_cast<unsigned>(slot - 1),
                          {[this, slot](unsigned) { LoadBackupCopy(slot); },
                           [this, slot](TCommandUi& ui) { ui = OnUpdateBackupCopy(slot); }});
}

void CTrevantorDoc::SetAdditionalMenuHandler(CAdditionalMenuHandler* handler)
{
    if (handler != nullptr) {
        m_menuHandler = handler;
        return;
    }
    if (!m_standInMenuHandler)
        m_standInMenuHandler = std::make_unique<CRunProgramMenuHandler>();
    m_menuHandler = m_standInMenuHandler.get();
}

// Returns false only when the user cancels the options; an output that fails still ends in true.
// The order matters: options, pause, plan file, outputs, additional applications, and last the
// message to the user.
bool CTrevantorDoc::SaveData(int noPause)
{
    // A run that ends by itself is saved without the options dialog, the pause question or the
    // closing message, unless bAskUser is set.
    const bool automatic = RunEndsByItself() && !bAskUser;
    const int askForSave = automatic ? 0 : bAskUser;
    SAVE_TRACE(2, "SaveData", "Salvar automaticamente=%d RunningTime=%d bAskForSave=%d",
               automatic ? 1 : 0, RunningTimeLimit, askForSave);
    TStopOptions options;
    if (automatic) {
        SAVE_TRACE(2, "SaveData", "Generar Sched-Result Salida Automática");
        options.UpdateOutput = true;
    } else {
        CHeadlessDlgStopOptions headless;
        // The headless options step in both when there are no views and when the views offer no
        // dialog.
        CDlgStopOptions* dialog =
            m_views && m_views->StopOptionsDialog() ? m_views->StopOptionsDialog() : &headless;
        const std::optional<TStopOptions> chosen = dialog->DoModal();
        // Cancelling leaves before the engine is paused or anything is written.
        if (!chosen)
            return false;
        options = *chosen;
    }

    CTrevantorEngine* engine = pEngine.load();
    // Pausing is considered only for the scheduling output, on an engine that is still running,
    // and when the caller passed 0 in noPause. If the user declines, the save goes on with the
    // search running.
    if (engine != nullptr && options.UpdateOutput && noPause == 0 && !engine->IsPaused()) {
        if (automatic) {
            OnPause();
        } else {
            SAVE_TRACE(2, "SaveData", "Se para en el PauseGenetic1");
            if (trv::GetUserPrompt().AskQuestion("PauseGenetic", Translate("PauseGenetic"), false,
                                                 trv::PromptAnswer::Yes) == trv::PromptAnswer::Yes)
                OnPause();
        }
    }

    const CWaitCursor wait(m_views);
    // Lives until the function returns, so it spans the plan file and all the outputs below.
    const CSavePlanScope savePlan(*this);
    if (options.SaveSchedule)
        OnFileSave();

    // The outputs read the save's one plan of the incumbent; the search may go on meanwhile.
    const trv::OleDate date = PlanningDate();
    TPlanSnapshotPtr solution;
    const auto generate = [&](int kind) {
        // The snapshot is taken by the first output that needs it and shared by the later ones, so
        // they agree with each other even if the search improves in between. While there is none,
        // each further output tries again.
        if (!solution)
            solution = IncumbentPlanSnapshot();
        if (!solution) {
            SAVE_TRACE(1, "SaveData", "Sin solución para la salida %d", kind);
            return false;
        }
        return Reports().Generate(kind, date, "", *solution);
    };
    // During a tracking calculation these three outputs are left out, but the results below are
    // still produced. Their success is not recorded.
    if (!bCalculatingTracking) {
        if (options.SaveScheduleWeb) {
            SAVE_TRACE(2, "SaveData", "Generando Salida a Web");
            generate(kWebOutputKind);
            SAVE_TRACE(2, "SaveData", "Salida a Web Generada");
        }
        if (options.ProductStocks)
            generate(kProductStocksKind);
        if (options.IntermediateOutput)
            generate(kIntermediateOutputKind);
    }
    // Stays false if nothing is generated. With UpdateOutput set the kind is at least 2, so false
    // at the closing message means that the generation failed.
    bool resultsWritten = false;
    if (const int kind = ResultsKind(options); kind != 0) {
        SAVE_TRACE(2, "SaveData", "Generando Reports iReportType=%d", kind);
        resultsWritten = generate(kind);
    }
    if (options.UpdateRoutes)
        Reports().GenerateRoutesReport();
    if (options.UpdateGPS)
        UploadTripsToFleetService();
    // Runs after the outputs, so the applications can find the files just written, and it runs
    // even if the results failed.
    CheckExtraActionsAfterSave();
    if (options.UpdateOutput) {
        // The lock covers only this write; the outputs above work from their snapshot and do not
        // hold up the search.
        const CStepLock step("CTrevantorDoc::SaveData");
        Reports().WriteSaturationIndexFiles();
    }

    if (options.UpdateOutput && !automatic) {
        if (resultsWritten) {
            // The message carries the local time padded to two digits, such as 09:05.
            const std::time_t now = static_cast<std::time_t>(Now());
            std::tm local{};
            localtime_r(&now, &local);
            trv::GetUserPrompt().ShowMessage("CustomOutputOK",
                                             trv::FormatC("%02d:%02d %s", local.tm_hour,
                                                          local.tm_min,
                                                          Translate("CustomOutputOK").c_str()),
                                             trv::MessageKind::Information);
        } else {
            trv::GetUserPrompt().ShowMessage("CustomOutputError", Translate("CustomOutputError"),
                                             trv::MessageKind::Error);
        }
    }
    return true;
}

void CTrevantorDoc::UploadTripsToFleetService()
{
    // The two ways are independent: the web upload needs the service enabled and connected, the
    // files only the user parameter, and one call may do both.
    if (bTomTomWorkEnabled && bTomTomWorkConnected)
        Reports().GenerateTOMTOMWeb(-1, -1);
    if (UserParameters().TomTomFiles != 0)
        Reports().GenerateTOMTOMFiles();
}

void CTrevantorDoc::OnGPS()
{
    SAVE_TRACE(2, "OnGPS", "Se realiza la acción OnGPS");
    // Remembers who paused, so that a run already paused by the user is not restarted at the end.
    bool pausedHere = false;
    if (CTrevantorEngine* engine = pEngine.load(); engine != nullptr && !engine->IsPaused()) {
        engine->SetPopulationStopFlags(1);
        OnPause();
        pausedHere = true;
    }
    // The timers stand still only during the upload and go on before the search does.
    PauseAllTimers(true);
    UploadTripsToFleetService();
    PauseAllTimers(false);
    if (pausedHere)
        OnPlay();
}

// ---- Additional applications --------------------------------------------------------------------

void CTrevantorDoc::CheckExtraActionsAfterSave()
{
    RunExtraActions("AFTER_SAVE", "ExtraApplicationLaunch", true, true);
}

void CTrevantorDoc::CheckExtraActionsBeforeStart()
{
    RunExtraActions("BEFORE_START", "ExtraApplicationLaunchBeforeStart", true, false);
}

void CTrevantorDoc::CheckExtraActionsBeforeLoad()
{
    // With asking switched off SHOW_MSG is not read, so the empty question key is never used.
    RunExtraActions("BEFORE_LOAD", "", false, false);
}

// The sections are read whole: a long one keeps every application paired with its name.
void CTrevantorDoc::RunExtraActions(const char* moment, const char* questionKey, bool mayAsk,
                                    bool traced)
{
    const std::string company = trv::GetCompanyName();
    if (traced)
        SAVE_TRACE(2, "CheckExtraActionsAfterSave",
                   "Entro en la función CheckExtraActionsAfterSave soy la empresa %s",
                   company.c_str());
    std::vector<std::string> applications;
    std::vector<std::string> names;
    {
        const CWaitCursor wait(m_views);
        // The two sections are matched by position: line i of the names belongs to line i of the
        // applications.
        applications = ReadUserMenusSection("ADDITIONAL_MENUS_FILES_APPS");
        names = ReadUserMenusSection("ADDITIONAL_MENUS_NAMES");
    }
    const std::string file = UserMenusFile();
    if (traced)
        SAVE_TRACE(2, "CheckExtraActionsAfterSave",
                   "Voy a leer del archivo %s las acciones extras, soy la empresa %s", file.c_str(),
                   company.c_str());
    for (std::size_t i = 0; i < applications.size(); ++i) {
        // The key names the settings section: "APP1=tool.exe" is configured in "APP1_CONFIG".
        const std::string section = UserMenusLineKey(applications[i]) + "_CONFIG";
        // An application without an entry for this moment reads as 0 and is skipped.
        if (trv::GetProfileInt(section, moment, 0, file) == 0)
            continue;
        // Where asking is allowed, a missing SHOW_MSG counts as 1, so the user is asked unless it
        // is set to 0.
        const int showMessage = mayAsk ? trv::GetProfileInt(section, "SHOW_MSG", 1, file) : 0;
        // With fewer names than applications the name stays empty, but the application still runs.
        const std::string name = i < names.size() ? UserMenusLineValue(names[i]) : std::string();
        if (traced)
            SAVE_TRACE(2, "CheckExtraActionsAfterSave",
                       "Tengo una acción de despues de grabar %s, soy la empresa %s", name.c_str(),
                       company.c_str());
        if (showMessage != 0) {
            std::string question = TranslateFormat(questionKey, name);
            // If the formatted text comes back empty, the question is put together from the plain
            // translation and the name.
            if (question.empty())
                question = Translate(questionKey) + " " + name;
            // Declining skips this application only; the loop goes on with the next.
            if (trv::GetUserPrompt().AskQuestion(questionKey, question, false,
                                                 trv::PromptAnswer::Yes) != trv::PromptAnswer::Yes)
                continue;
        }
        if (traced)
            SAVE_TRACE(2, "CheckExtraActionsAfterSave",
                       "Voy a ejecutar la acción %s porque bShowMsg: %d o pregunta, soy la "
                       "empresa %s",
                       name.c_str(), showMessage, company.c_str());
        // The command carries the position in the whole section, skipped applications included.
        // FindAdditionalMenuLine subtracts the same base to reach the line, so counting only the
        // applications that run would launch the wrong one.
        m_menuHandler->OnAdditionalMenu(kFirstAdditionalMenuCommand + static_cast<unsigned>(i));
    }
}
