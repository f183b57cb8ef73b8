/*
 * Takes the program from its arguments to an open plan, and down again at exit. InitInstance works
 * in a fixed order, each step using what the earlier ones set: language, company, log, batch
 * checks, parameters, the single-instance rule, title, and then ProcessShellCommand, which makes
 * the document and its frame and opens the plan. A step that fails leaves through Stop, which
 * records the exit code and returns false. ExitInstance releases the web service, the frame and
 * the document, in that order.
 */
#include "app/TrevantorApp.h"

#include "KLV/AppGlobals.h"
#include "KLV/Folders.h"
#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "app/ConfigurationFiles.h"
#include "app/StartupUi.h"
#include "app/WebServices.h"
#include "document/BatchRun.h"
#include "document/PlanContainer.h"
#include "document/TimerService.h"
#include "document/TrevantorDoc.h"
#include "model/ModelContext.h"
#include "params/ParameterFiles.h"
#include "params/Parameters.h"
#include "params/Profiles.h"
#include "platform/DurableFile.h"
#include "platform/InstanceLock.h"
#include "platform/Path.h"
#include "platform/Profile.h"
#include "platform/ProgramFolder.h"
#include "platform/Text.h"
#include "platform/UserPrompt.h"
#include "reports/ReportOutputs.h"
#include "services/Smtp.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

// `method` has to be a string literal, because it is joined to the class name at compile time.
#define APP_TRACE(level, method, ...) TRV_TRACE(level, "CTrevantorApp::" method, __VA_ARGS__)

namespace {

constexpr const char* kInstanceMarker = "TrevantorAppName_Unico";
// Fixed English text, since it is shown when the captions that would translate it could not be
// loaded.
constexpr const char* kCaptionsUnreadable =
    "Unable to read the captions files. Please check the files.";
constexpr const char* kEnvironment = "Enviroment options";
constexpr std::size_t kSplashAliasCharacters = 27;

// "Config.ini" beside the program, whatever its letter case: the language and the data-set
// chooser are read there before "FileNames.ini" may name another configuration file.
std::string ProgramConfigFile()
{
    return trv::ResolvePathCase(trv::GetProgramFolder() + "Config.ini");
}

// Only the first character counts, so with "yY" both "Yes" and "y" pass; an empty text gives
// false.
bool FirstLetterIs(const std::string& text, const char* letters)
{
    return !text.empty() && std::string(letters).find(text[0]) != std::string::npos;
}

// The four parts of the build's version; missing parts are 0.
void VersionParts(unsigned parts[4])
{
    // The parts are cleared first because sscanf stops at the first one it cannot read: "4.2"
    // leaves 4, 2, 0, 0.
    parts[0] = parts[1] = parts[2] = parts[3] = 0;
    std::sscanf(TRV_VERSION, "%u.%u.%u.%u", &parts[0], &parts[1], &parts[2], &parts[3]);
}

bool IsFile(const std::string& path)
{
    std::error_code ignored;
    return std::filesystem::is_regular_file(path, ignored);
}

// The first argument from `first` on that is no flag: the plan file the command line opens.
// Flags start with "/" as absolute paths do: an absolute path counts as a file when a file is
// there. A batch run's own six words come first and are never the plan ("3" is its period);
// what follows them is the plan, there or not, so that a plan missing is said, not replaced.
std::string FileToOpen(const std::vector<std::string>& arguments, std::size_t first)
{
    for (std::size_t index = first; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        if (argument.starts_with('-'))
            continue;
        // With `first` at 0, "/AUTOOPT" is skipped for having no second slash, "/data/plan.dat" is
        // taken only if that file exists, and "plan.dat" is taken unchecked. With `first` above 0,
        // whatever does not start with "-" is taken.
        if (first > 0 || !argument.starts_with('/') ||
            (argument.find('/', 1) != std::string::npos && IsFile(argument)))
            return argument;
    }
    return {};
}

// The temporary files that killed runs left in the company's folders, where its definitions
// write their results ("../Outputs/StopPoints.txt"): a live run's stay.
void SweepCompanyTemporaries(const std::string& programFolder, const std::string& alias)
{
    const std::string company = trv::FindPathNoCase(programFolder + alias);
    if (company.empty())
        return;
    int removed = 0;
    // The empty entry stands for the company's own folder. A folder that is not found is passed
    // over.
    for (const char* folder : {"", "/Configuration", "/Outputs"}) {
        const std::string found = trv::FindPathNoCase(company + folder);
        if (!found.empty())
            removed += trv::RemoveStaleTemporariesIn(found);
    }
    if (removed > 0)
        APP_TRACE(2, "InitInstance", "Archivos temporales abandonados borrados: %d", removed);
}

// The one line a batch run that cannot open its plan prints.
void ReportUnreadablePlan(const std::string& file, const std::string& problem)
{
    // The parts are joined as "reason: file: problem", and the last one is left out when the
    // document gave no problem. The same line goes to the log and to the error stream.
    const std::string reason = std::string(BatchExitReason(kBatchExitPlanUnreadable)) + ": " +
                               file + (problem.empty() ? "" : ": " + problem);
    APP_TRACE(1, "ProcessShellCommand", "%s", reason.c_str());
    std::fprintf(stderr, "trevantor: %s\n", reason.c_str());
}

} // namespace

CTrevantorApp::CTrevantorApp() : m_applicationName(GetExeBaseName())
{
    std::error_code ignored;
    // A failure to make the folder does not stop the construction: the error code overload reports
    // it without throwing.
    std::filesystem::create_directories(GetTempFolder(0) + "Trevantor", ignored);
}

CTrevantorApp::~CTrevantorApp() = default;

// Returning false lets InitInstance record the code and leave in one statement.
bool CTrevantorApp::Stop(int exitCode)
{
    m_exitCode = exitCode;
    return false;
}

std::string CTrevantorApp::GetExeVersion() const
{
    unsigned parts[4];
    VersionParts(parts);
    const std::string version = trv::FormatC("%u.%u.%u.%u", parts[0], parts[1], parts[2], parts[3]);
    APP_TRACE(2, "GetExeVersion", "%s %s", Translate("Version").c_str(), version.c_str());
    return version;
}

// Company and alias are stored both in the program-wide variables and in the platform layer. The
// file paths are loaded last because they are built from the alias; ParamsFilePath, for one, is
// wrong for the company until then.
void CTrevantorApp::SetCompany(const std::string& company)
{
    const std::string program = trv::GetProgramFolder();
    Company = company;
    CompanyAlias = CompanyAliasOf(company, program);
    trv::SetCompanyName(Company);
    trv::SetCompanyAlias(CompanyAlias);
    LoadFileNames(program, Company, CompanyAlias);
}

// A company on the command line is taken at once, without splash or password. Otherwise "Demos"
// decides: anything but exactly "YES" takes the default company, and "YES" opens the data-set
// chooser. False means the chooser was left or the password prompt did not succeed, and the start
// ends.
bool CTrevantorApp::ChooseCompany(const std::vector<std::string>& words)
{
    const std::string named = CompanyFromCommandLine(words);
    if (!named.empty()) {
        SetCompany(named);
        return true;
    }
    const std::string demos =
        trv::GetProfileString(kEnvironment, "Demos", "NO", ProgramConfigFile());
    if (demos != "YES") {
        m_ui->ShowSplash();
        SetCompany(DefaultCompanyOf(trv::GetProgramFolder()));
        return true;
    }
    std::string dataSet;
    if (!m_ui->ChooseDataSet(dataSet)) {
        m_ui->DestroySplash();
        return false;
    }
    m_ui->ShowSplash();
    SetCompany(dataSet);
    // Read after SetCompany, which makes ParamsFilePath point to the chosen data set. An empty
    // entry means no prompt.
    const std::string password =
        trv::GetProfileString("Parameters", "Password", "", trv::ResolvePathCase(ParamsFilePath));
    return password.empty() || m_ui->AskPassword(password);
}

std::string CTrevantorApp::ProfileTitle(int languageId) const
{
    const std::string profile =
        GetProfileName(languageId, SystemProfilesDir + UserParameters().Profile + ".INI");
    return GetExeBaseName() + " " + profile;
}

void CTrevantorApp::SetApplicationName(const std::string& name)
{
    m_applicationName = name;
}

// Returns true with a document and a shown frame, or false with the reason in m_exitCode. `ui` is
// kept by pointer and used again by ProcessShellCommand and CheckWizard, so it must live through
// those calls.
bool CTrevantorApp::InitInstance(const std::vector<std::string>& arguments, StartupUi& ui)
{
    m_ui = &ui;
    m_exitCode = kExitNormal;
    BatchMode = false;
    const TClockReading now = ReadLocalClock();
    unsigned version[4];
    VersionParts(version);
    // The marker is set at once, but its answer is acted on only further down, when the parameters
    // and captions needed to judge and report it are loaded.
    const bool alreadyRunning = trv::CreateInstanceMarker(kInstanceMarker);
    CreateTempFolder();

    // Language: the captions of every message from here on.
    const std::string languageId = trv::GetProfileString(
        "Configuration", "LanguageID", std::to_string(GetLanguageID()), ProgramConfigFile());
    if (!SelectLanguage(false, languageId)) {
        trv::GetUserPrompt().ShowMessage(kCaptionsUnreadable, kCaptionsUnreadable,
                                         trv::MessageKind::Error);
        m_ui->DestroySplash();
        return Stop(kExitStartStopped);
    }
    LoadDictionary(false);
    SetTranslation("ApplicationName", m_applicationName);

    // Parsed before ChooseCompany, which looks for the company in these words.
    CommandLineWords = CPascalCommandLine();
    CommandLineWords.Parse(arguments);
    const std::vector<std::string>& words = CommandLineWords.Words();
    trv::SetCommandLineWords(words);
    // Drives the batch checks during the start; the program-wide BatchMode stays false until just
    // before the plan is opened.
    const bool batchWord = !words.empty() && words[0] == "/BATCH";
    if (!ChooseCompany(words))
        return Stop(kExitStartStopped);

    // After the company: the log's name may carry its alias.
    InitTrace(alreadyRunning, "");
    if (alreadyRunning)
        APP_TRACE(2, "InitInstance", "System Already Running");
    APP_TRACE(2, "InitInstance",
              "%04d/%02d/%02d %02d:%02d INICIO DE LA APLICACION TREVANTOR v.%d.%d.%d.%d", now.year,
              now.month, now.day, now.hour, now.minute, version[0], version[1], version[2],
              version[3]);
    // Each word is logged without its first character, so "/BATCH" appears as "BATCH".
    std::string slots;
    for (std::size_t index = 0; index < CPascalCommandLine::kMostWords; ++index)
        slots += (index > 0 ? " " : "") + trv::Mid(trv::GetCommandLineWord(index), 1);
    APP_TRACE(2, "InitInstance", "Parámetros: %s", slots.c_str());
    APP_TRACE(2, "InitInstance", "Empresa: %s", Company.c_str());
    APP_TRACE(2, "InitInstance", "Alias: %s", CompanyAlias.c_str());

    const std::string program = trv::GetProgramFolder();
    // Unattended, nobody can choose a company: one without its folder ends the run.
    if (batchWord) {
        const std::string folder = CompanyConfigurationFolder(program, CompanyAlias);
        if (Company.empty() || trv::FindPathNoCase(folder).empty()) {
            const std::string reason =
                Company.empty() ? std::string("no company to plan for: give it after /BATCH")
                                : "unknown company \"" + Company + "\": no folder " + folder;
            APP_TRACE(1, "InitInstance", "%s", reason.c_str());
            std::fprintf(stderr, "trevantor: %s\n", reason.c_str());
            return Stop(kBatchExitUnknownCompany);
        }
        // Unattended, a configuration read as defaults would plan something nobody asked for.
        for (const std::string& configuration : {ProgramConfigFile(), ConfigurationFile()}) {
            // Both files must be readable. The first one that is not ends the run, with its path
            // and state in the message.
            const trv::ProfileFileState state = trv::CheckProfileFile(configuration);
            if (state == trv::ProfileFileState::Readable)
                continue;
            const std::string reason = std::string(BatchExitReason(kBatchExitBadConfiguration)) +
                                       ": " + configuration + " " + trv::ProfileFileProblem(state);
            APP_TRACE(1, "InitInstance", "%s", reason.c_str());
            std::fprintf(stderr, "trevantor: %s\n", reason.c_str());
            return Stop(kBatchExitBadConfiguration);
        }
    }

    // The company's parameters may name another language.
    const int captionsLanguage = GetLanguageID();
    // Selected a second time with the same language, now that the company's paths are in place.
    SelectLanguage(false, std::to_string(captionsLanguage));
    NoCompanyFile = CompanyFilePath(program).empty();
    const std::string configuration = ConfigurationFile();
    // Stored as 1 or 0, where a value starting with "y" or "Y" turns it on.
    DemonstrationMode =
        FirstLetterIs(trv::GetProfileString(kEnvironment, "ModoDemo", "NO", configuration), "yY")
            ? 1
            : 0;
    APP_TRACE(2, "InitInstance", "Nombre de la aplicación: %s", m_applicationName.c_str());
    // This name turns the demonstration mode on whatever the setting says. The test has to come
    // before SetApplicationName, which replaces the bare name with a full title.
    if (m_applicationName == "TrevantorDemos") {
        DemonstrationMode = 1;
        APP_TRACE(2, "InitInstance", "Estoy en modo demo");
    }
    // A lambda because the line is written twice: here, and again if the default alias replaces
    // the company's below. An alias longer than 27 characters is cut.
    auto splashAlias = [&] {
        m_ui->SetSplashText(1, DemonstrationMode ? Translate("DemonstrationMode")
                                                 : trv::Left(CompanyAlias, kSplashAliasCharacters));
    };
    m_ui->SetSplashText(0, Translate("Initialising..."));
    splashAlias();
    m_ui->SetSplashText(2, GetExeVersion());

    std::error_code error;
    // From here on, relative paths start at the program folder.
    std::filesystem::current_path(program, error);
    // Without parameters there is nothing to plan with, so the start ends here. A batch run also
    // says so on the error stream.
    if (!UserParameters().Load()) {
        APP_TRACE(1, "InitInstance", "No se ha podido inicializar el archivo de parámetros %s",
                  ParamsFilePath.c_str());
        if (batchWord)
            std::fprintf(stderr, "trevantor: the planning parameters cannot be read from %s\n",
                         ParamsFilePath.c_str());
        m_ui->DestroySplash();
        return Stop(kExitNoParameters);
    }
    m_ui->SetupMenus(*this);
    // -1 stands for a country not chosen yet.
    if (UserParameters().CountryIDC == -1)
        m_ui->ChooseCountry();

    // Built after the parameters are loaded, because the profile's name is one of them.
    const std::string title = ProfileTitle(captionsLanguage);
    // A first title, for messages shown before the alias is settled; it is set again below.
    SetApplicationName(title + " - " +
                       (DemonstrationMode ? Translate("DemonstrationData") : Company));
    SetHelpFilePath();

    const std::string allowMultiple =
        trv::GetProfileString(kEnvironment, "AllowMultipleInstances", "NO", configuration);
    // A second instance goes on only if the setting starts with "y" or "Y"; by default it ends
    // here.
    if (alreadyRunning && !FirstLetterIs(allowMultiple, "yY")) {
        APP_TRACE(2, "InitInstance",
                  "System Already Running and Multiple Instances Not Allowed, Exit system");
        m_ui->DestroySplash();
        // Said where the planner looks: on screen, and on the terminal that started it.
        const std::string text = Translate("AlreadyRunning");
        std::fprintf(stderr, "trevantor: %s\n", text.c_str());
        trv::GetUserPrompt().ShowMessage("AlreadyRunning", text, trv::MessageKind::Warning);
        return Stop(kExitStartStopped);
    }

    // Without a company file the default alias takes over, for the title, the splash and the sweep
    // of temporary files. The paths that SetCompany loaded are not loaded again.
    if (NoCompanyFile) {
        CompanyAlias = DefaultCompanyAlias;
        trv::SetCompanyAlias(CompanyAlias);
        splashAlias();
    }
    // With company "North" and alias "N1" the title ends in "N1 (North)"; when both are the same,
    // only the alias is shown. Demonstration mode hides both.
    if (DemonstrationMode)
        SetApplicationName(title + " - " + Translate("DemonstrationData"));
    else if (!NoCompanyFile && CompanyAlias != Company)
        SetApplicationName(title + " - " + CompanyAlias + " (" + Company + ")");
    else
        SetApplicationName(title + " - " + CompanyAlias);

    // A batch run skips the update check, since the left side of the condition already fails.
    if (!batchWord && m_ui->CheckLastVersion(*this)) {
        m_ui->DestroySplash();
        return Stop(kExitStartStopped);
    }

    // The interface gets the name only now, once the title is final.
    m_ui->SetApplicationName(m_applicationName);
    EnableAcceleratorStripping();
    LoadUnits();
    SetHelpFilePath();
    m_ui->SetSplashText(0, Translate("CargandoMapas"));

    // A batch run starts the search behind its own words, so that none of them is taken for the
    // plan.
    const std::string file = FileToOpen(arguments, batchWord ? kBatchWords : 0);
    bool skipStartingDialog = false;
    // "/AUTOOPT" skips the starting dialog only when it comes with a plan that exists. Without one
    // the start goes on as an ordinary one.
    if (!words.empty() && words[0] == "/AUTOOPT" && !file.empty() && IsFile(file)) {
        skipStartingDialog = true;
    } else if (batchWord) {
        // Has to be set before ProcessShellCommand, which reads it for the document, the frame and
        // the error report.
        BatchMode = true;
        skipStartingDialog = true;
    }
    if (!ProcessShellCommand(file)) {
        APP_TRACE(1, "InitInstance", "ProcessShellCommand ha devuelto false");
        m_ui->DestroySplash();
        // ProcessShellCommand may fail after making the document and the frame, so they are
        // released here. The code returned tells a batch plan that could not be opened from other
        // failed starts.
        ExitInstance();
        return Stop(batchWord && !file.empty() ? kBatchExitPlanUnreadable : kExitStartStopped);
    }

    DeleteTempFiles();
    SweepCompanyTemporaries(program, CompanyAlias);
    m_ui->DestroySplash();
    // The order of the tests matters: when the dialog is skipped, CheckPreviousClose is not called
    // at all. Its answer -1 also leaves the starting dialog out.
    if (!skipStartingDialog && m_document->CheckPreviousClose() != -1)
        CheckWizard();
    m_frame->ShowMaximized();

    ModelContext().zones.SearchInDatabase();
    // Follows the search for zones, so that the list shows what was just loaded.
    m_ui->RefillZonesDialog();
    const std::string webServices =
        trv::Left(trv::GetProfileString(kEnvironment, "WebServices", "NO", configuration), 99);
    // This switch accepts "s" as well as "y" as its first letter, so both "Si" and "Yes" start the
    // service.
    if (FirstLetterIs(webServices, "SYsy"))
        m_ui->StartWebServices(*this);
    return true;
}

// The plan of the command line opened, else a new plan, in a document with its frame.
bool CTrevantorApp::ProcessShellCommand(const std::string& file)
{
    m_document = std::make_unique<CTrevantorDoc>();
    m_document->SetMailClientFactory([] { return std::make_unique<CSmtp>(); });
    // Mails that failed last time go first.
    m_document->SendKeptMails();
    m_document->SetReportOutputs(std::make_unique<CReportOutputs>(*m_document));
    // Null leaves the document with the timers it has.
    if (std::unique_ptr<TimerService> timers = m_ui->MakeTimers())
        m_document->SetTimerService(std::move(timers));
    m_frame = m_ui->CreateMainFrame(*m_document);
    MainFrame* frame = m_frame.get();
    m_document->SetMainWindowCommandSink([frame](unsigned id) { frame->OnMainWindowCommand(id); });
    // A new plan is made even when a file follows; opening the file then works on a document that
    // is already set up.
    if (!m_document->OnNewDocument())
        return false;
    // Set before the frame's OnCreate starts the batch timer and before the plan is opened, so
    // both find the document in batch mode.
    if (BatchMode)
        m_document->SetBatchMode(true);
    // The frame and its views first: a plan opened with its gene is shown and run in them.
    m_frame->OnCreate(*m_document, BatchMode);
    if (!file.empty()) {
        if (!m_document->OnOpenDocument(file)) {
            if (BatchMode)
                ReportUnreadablePlan(file, m_document->OpenProblem());
            return false;
        }
        m_document->SetPathName(file);
        // Set only after a successful opening; it keeps CheckWizard from offering the starting
        // dialog over the plan.
        m_planOpenedFromFile = true;
    }
    return true;
}

// Returns 1 on every path. The dialog is offered only if the setting is exactly "YES" and no plan
// came from a file. Choice 1 opens the file picked, 0 starts the wizard, and -1 keeps the new plan
// as it is.
int CTrevantorApp::CheckWizard()
{
    const std::string startingDialog = trv::Left(
        trv::GetProfileString(kEnvironment, "Starting dialog", "YES", ConfigurationFile()), 99);
    if (startingDialog != "YES" || m_planOpenedFromFile || !m_document)
        return 1;
    std::string file;
    // The dialog reads up to eight entries, though four are kept.
    const int choice = m_ui->RunStartingDialog(RecentFileList(8), file);
    if (choice == 1 && !file.empty()) {
        if (m_document->OnOpenDocument(file)) {
            m_document->SetPathName(file);
            m_planOpenedFromFile = true;
        }
        APP_TRACE(2, "CheckWizard", "Cargamos el archivo de solución %s", file.c_str());
    } else if (choice == 0) {
        APP_TRACE(2, "CheckWizard", "Iniciamos la aplicación con la ayuda del asistente");
        m_document->OnOpenwizard();
    }
    return 1;
}

void CTrevantorApp::DeleteTempFiles() const
{
    // The cleaning is off unless the setting is there with a value other than 0.
    if (trv::GetProfileInt("Parameters", "DeleteTempFiles", 0, ConfigurationFile()) == 0)
        return;
    const std::string folder = GetTempFolder(1);
    DeleteFiles(folder + "Distance_*.dat");
    DeleteFiles(folder + "Nodes.dat");
    DeleteFiles(folder + "Errors.txt");
}

void CTrevantorApp::StartWebServiceThread()
{
    // A second call keeps the service that is already running.
    if (m_webServices)
        return;
    m_webServices = std::make_unique<CWebServices>(ConfigurationFile());
    m_webServices->Start();
}

// Also called by InitInstance when the plan cannot be opened. Resetting an empty pointer does
// nothing, so it works at any stage and may be repeated. It returns the normal code and leaves the
// one recorded by Stop untouched.
int CTrevantorApp::ExitInstance()
{
    // The web service reads the plan: its thread ends first.
    m_webServices.reset();
    // The frame and the plan first: the program-wide objects they use go after this.
    m_frame.reset();
    m_document.reset();
    return kExitNormal;
}
