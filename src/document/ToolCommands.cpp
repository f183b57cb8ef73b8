/*
 * Runs the document's tool commands: it registers a handler for each command id, and those
 * handlers open tool windows and option dialogs, write the custom output, check the day's nodes
 * and run two wizards. Dialogs are reached through m_views->ToolDialogs(); when either pointer is
 * null, a dialog counts as cancelled and a window is not opened. The parameters dialog during a
 * run, and the requirements wizard, hold a CStepLock while they change what the search reads, and
 * bring the engine's data up to date before letting go. The custom output and the parameters
 * dialog also keep the document's timers paused from start to end.
 */
#include "KLV/CriticalSection.h"
#include "KLV/Fetch.h"
#include "KLV/FileTypes.h"
#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "document/DocumentShared.h"
#include "document/DocumentViews.h"
#include "document/RequirementFields.h"
#include "document/ToolDialogs.h"
#include "document/TrevantorDoc.h"
#include "document/WebExport.h"
#include "model/Condicionantes.h"
#include "model/ModelContext.h"
#include "model/Resources.h"
#include "optimiser/RunNodes.h"
#include "optimiser/TrevantorEngine.h"
#include "optimiser/WorkingTables.h"
#include "params/FetchFieldRecord.h"
#include "params/ParameterFiles.h"
#include "params/Parameters.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "platform/UserPrompt.h"
#include "routing/DistancesArray.h"
#include "routing/NodesCheck.h"
#include "routing/RoutingContext.h"

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

// The class prefix is joined to the method name by literal concatenation, so `method` has to be a
// string literal; a variable would not compile.
#define TOOL_TRACE(level, method, ...) TRV_TRACE(level, "CTrevantorDoc::" method, __VA_ARGS__)

namespace {

constexpr unsigned kTripInfoCommand = 117;
constexpr unsigned kStatisticsCommand = 32785;
constexpr unsigned kReportCommand = 32795;
constexpr unsigned kCheckNodesCommand = 32801;
constexpr unsigned kLanguageCommand = 32809;
constexpr unsigned kParametersCommand = 32811;
constexpr unsigned kConfigFileCommand = 32817;
constexpr unsigned kRequirementsWizardCommand = 32818;
constexpr unsigned kDataFileCommand = 32820;
constexpr unsigned kSearchCommand = 32835;
constexpr unsigned kWizardCommand = 32836;
constexpr unsigned kEnvironmentOptionsCommand = 32935;
constexpr unsigned kLegendCommand = 32985;
// OnEnviromentOptionsColumnsDialog tells these three ids apart by value: this one opens the
// columns page with no row selected, the next two select a row.
constexpr unsigned kDefaultColumnsPageCommand = 33338;
constexpr unsigned kFirstColumnsPageCommand = 33339;
constexpr unsigned kNextColumnsPageCommand = 33340;
// The environment options' general page and its columns page.
constexpr int kGeneralOptionsPage = 0;
constexpr int kColumnsOptionsPage = 2;
using document::kPlayCommand;

// The grid bits of RefreshGrids: every grid, and every grid with its columns.
constexpr unsigned kAllGrids = 15;
// Contains the four bits of kAllGrids (15) plus 16, 32 and 64, so it asks for at least everything
// the smaller mask does.
constexpr unsigned kAllGridsAndColumns = 127;
constexpr int kOrdersGridKind = 1;
constexpr int kResourcesGridKind = 3;
constexpr int kDatePageKind = 1;
constexpr int kGridPageKind = 3;
constexpr unsigned kDatePageFlags = 8;

// Two independent ways to qualify: QuantitiesControl and Tanks both set, or
// ApuraHorarioFactoriaHastaElFinal alone. The menu state and OnShowTripInfo both ask here, so the
// two cannot disagree.
bool TripInfoAllowed()
{
    const CUserParameters& parameters = UserParameters();
    return (parameters.QuantitiesControl != 0 && parameters.Tanks != 0) ||
           parameters.ApuraHorarioFactoriaHastaElFinal != 0;
}

// The loading problems that need the optimiser's data rebuilt when the planner switches to them.
bool NeedsReplay(int before, int after)
{
    // Going from 1 to 2 or from 2 to 3 gives true; staying at 2, or going from 3 to 1, gives false
    // and leaves the caller with the lighter rebuild.
    return after != before && (after == 2 || after == 3);
}

// Accepts both kinds of separator: "a/b\c.txt" gives "c.txt", a path without any comes back whole,
// and one that ends in a separator gives an empty text.
std::string AfterLastSeparator(const std::string& path)
{
    const std::size_t separator = path.find_last_of("/\\");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

// Fills in only the id and the two translated texts. Kind, flags, grid and launch command keep
// their defaults until the caller sets them through pages.back().
TWizardPage WizardPage(TWizardPageId id, const char* captionKey, const char* textKey)
{
    TWizardPage page;
    page.page = id;
    page.caption = Translate(captionKey);
    page.text = Translate(textKey);
    return page;
}

// The names are copied, so the list stays as it was when the same definitions object is loaded
// again; OnRequirementsWizard compares such a list from before with one from after.
std::vector<std::string> RequirementNames(const CListaCondicionantes& definitions)
{
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(definitions.GetSize()));
    for (int index = 0; index < definitions.GetSize(); ++index)
        names.push_back(definitions[index]->name);
    return names;
}

} // namespace

// ---- Commands -----------------------------------------------------------------------------------

void CTrevantorDoc::RegisterToolCommands()
{
    // Wraps a method without parameters as a handler and drops the command id. The empty second
    // member means there is no update step, so the command's state is what the general command
    // rules give.
    const auto plain = [this](void (CTrevantorDoc::*command)()) {
        return TCommandHandler{[this, command](unsigned) { (this->*command)(); }, {}};
    };
    // The update can only narrow the state: a command the general rules have disabled stays
    // disabled whatever the parameters say.
    SetCommandHandler(kTripInfoCommand,
                      {[this](unsigned) { OnShowTripInfo(); },
                       [](TCommandUi& ui) { ui.enabled = ui.enabled && TripInfoAllowed(); }});
    SetCommandHandler(kStatisticsCommand, plain(&CTrevantorDoc::OnStatistics));
    SetCommandHandler(kReportCommand, plain(&CTrevantorDoc::OnReport));
    // Unlike trip information, this update replaces the whole state with the result of
    // OnUpdateChecknodes, so nothing the general rules put there survives.
    SetCommandHandler(kCheckNodesCommand, {[this](unsigned) { OnChecknodes(); },
                                           [this](TCommandUi& ui) { ui = OnUpdateChecknodes(); }});
    SetCommandHandler(kLanguageCommand, plain(&CTrevantorDoc::OnLanguage));
    SetCommandHandler(kParametersCommand, plain(&CTrevantorDoc::OnSetparametersDialog));
    SetCommandHandler(kConfigFileCommand, plain(&CTrevantorDoc::OnMenufileConfigfile));
    SetCommandHandler(kRequirementsWizardCommand, plain(&CTrevantorDoc::OnRequirementsWizard));
    SetCommandHandler(kDataFileCommand, plain(&CTrevantorDoc::OnMenufileDatafile));
    SetCommandHandler(kSearchCommand, plain(&CTrevantorDoc::OnSearch));
    SetCommandHandler(kWizardCommand, plain(&CTrevantorDoc::OnOpenwizard));
    SetCommandHandler(kEnvironmentOptionsCommand, plain(&CTrevantorDoc::OnEnviromentOptions));
    SetCommandHandler(kLegendCommand, plain(&CTrevantorDoc::OnLegend));
    // The id is passed on here, because the handler chooses the row to select from it.
    SetCommandHandler(kDefaultColumnsPageCommand,
                      {[this](unsigned id) { OnEnviromentOptionsColumnsDialog(id); }, {}});
}

// ---- Tool windows -------------------------------------------------------------------------------

void CTrevantorDoc::ToggleToolWindow(TDocumentWindow window)
{
    DocumentToolDialogs* dialogs = m_views ? m_views->ToolDialogs() : nullptr;
    if (dialogs == nullptr)
        return;
    // Read once, before anything changes, because the same value decides both the statistics
    // preparation and the direction of the toggle.
    const bool shown = m_views->IsWindowShown(window);
    // Statistics are completed only on the way to opening, and before the window is shown; closing
    // the window skips that work.
    if (!shown && window == TDocumentWindow::statistics) {
        CompleteStatistics();
        TOOL_TRACE(2, "OnStatistics", "Salgo acción OnCreate Stadistics");
    }
    dialogs->ShowToolWindow(window, !shown);
}

void CTrevantorDoc::OnShowTripInfo()
{
    // The conditions are tested again here because OnCmdMsg runs a handler without looking at the
    // command's enabled state.
    if (pEngine.load() == nullptr || !TripInfoAllowed())
        return;
    ToggleToolWindow(TDocumentWindow::tripInfo);
}

void CTrevantorDoc::OnStatistics()
{
    TOOL_TRACE(2, "OnStatistics", "Se realiza la acción OnStatistics");
    ToggleToolWindow(TDocumentWindow::statistics);
}

void CTrevantorDoc::OnSearch()
{
    TOOL_TRACE(2, "OnSearch", "Se realiza la acción OnSearch");
    ToggleToolWindow(TDocumentWindow::search);
}

void CTrevantorDoc::OnLegend()
{
    TOOL_TRACE(2, "OnLegend", "Se realiza la acción OnLegend");
    ToggleToolWindow(TDocumentWindow::legend);
}

// ---- The custom output --------------------------------------------------------------------------

void CTrevantorDoc::OnReport()
{
    TOOL_TRACE(2, "OnReport", "Se realiza la acción OnReport");
    GenerateCustomOutput(-1);
}

// Both outcomes run through to the last line, which lets the timers go on. An early return added
// between the two PauseAllTimers calls would leave them paused.
void CTrevantorDoc::GenerateCustomOutput(int vehicle)
{
    PauseAllTimers(true);
    // The output is written from this one snapshot, held until the method ends. When there is
    // none, the && below skips the report call and the error message is shown.
    const TPlanSnapshotPtr solution = IncumbentPlanSnapshot();
    std::string path;
    const bool written =
        solution && Reports().GenerateCustomOutput(PlanningDate(), m_selectedOutputIndex, vehicle,
                                                   *solution, path);
    if (written) {
        // The message carries the local time of the document's clock and only the file name, for
        // example "09:05" and the text, then the name on a second line.
        const std::time_t now = static_cast<std::time_t>(Now());
        std::tm local{};
        localtime_r(&now, &local);
        trv::GetUserPrompt().ShowMessage(
            "CustomOutputOK",
            trv::FormatC("%02d:%02d %s\n%s", local.tm_hour, local.tm_min,
                         Translate("CustomOutputOK").c_str(), AfterLastSeparator(path).c_str()),
            trv::MessageKind::Information);
    } else {
        // Nothing written must not pass for done.
        TOOL_TRACE(1, "GenerateCustomOutput", "No se ha generado la salida personalizada (%d)",
                   vehicle);
        trv::GetUserPrompt().ShowMessage("CustomOutputError", Translate("CustomOutputError"),
                                         trv::MessageKind::Error);
    }
    PauseAllTimers(false);
}

// ---- The day's nodes ----------------------------------------------------------------------------

TCommandUi CTrevantorDoc::OnUpdateChecknodes() const
{
    TCommandUi ui;
    // Orders or resource pairs alone are enough to check. The command is off while distances or
    // tracking are being calculated.
    const bool data = ModelContext().orders.GetSize() > 0 || Resources().pairs.GetSize() > 0;
    ui.enabled = data && !bCalculatingDistances && !bCalculatingTracking;
    return ui;
}

// Hands back the status that CheckNodesAndPartition leaves in its reference argument; it starts at
// 0, and OnChecknodes takes 1 as the only success.
int CTrevantorDoc::CheckPlanNodes()
{
    CModelPlanLocations plan;
    TNodeCheckResult result;
    int status = 0;
    // In locator mode the indexes given stay and new points are numbered after them, so the
    // matrices measured between the given ones stay good: changed nodes come back as a
    // translation, and only a check without one clears the matrices' unset dates.
    TNodeCheckOptions options;
    options.keepIndexes = LocatorMode();
    CheckNodesAndPartition(*this, plan, status, result, options);
    // Each matrix is given the date it already has, so the call is there for what SetDate does
    // besides storing the value. The list may hold null entries, hence the test inside the loop.
    if (result.translation.empty())
        for (const std::unique_ptr<CDistancesArray>& matrix : RoutingContext().matrices)
            if (matrix)
                matrix->SetDate(matrix->GetDate());
    return status;
}

void CTrevantorDoc::OnChecknodes()
{
    TOOL_TRACE(2, "OnChecknodes", "Se realiza la acción OnChecknodes");
    DocumentToolDialogs* dialogs = m_views ? m_views->ToolDialogs() : nullptr;
    if (dialogs)
        dialogs->ShowWaitDialog(true);
    const int status = CheckPlanNodes();
    // The grids are refreshed and the wait dialog is taken down before the status is judged, so
    // the early return on an error leaves neither undone.
    RefreshGrids(kAllGrids, true);
    if (dialogs)
        dialogs->ShowWaitDialog(false);
    if (status != 1) {
        TOOL_TRACE(1, "OnChecknodes",
                   "OnChecknodes, La función CheckTodayNodes ha devuelto error (%d)", status);
        return;
    }
    trv::GetUserPrompt().ShowMessage("TodayNodesOK", Translate("TodayNodesOK"),
                                     trv::MessageKind::Information);
}

// ---- Option dialogs -----------------------------------------------------------------------------

void CTrevantorDoc::OnLanguage()
{
    TOOL_TRACE(2, "OnLanguage", "Se realiza la acción OnLanguage");
    DocumentToolDialogs* dialogs = m_views ? m_views->ToolDialogs() : nullptr;
    // A missing dialog provider and a cancelled dialog both end up as an empty optional, so one
    // test below covers the two.
    const std::optional<std::string> language = dialogs ? dialogs->LanguageDialog() : std::nullopt;
    if (!language)
        return;
    if (!SelectLanguage(true, *language))
        TOOL_TRACE(1, "OnLanguage", "No se ha podido cargar el idioma %s", language->c_str());
    AskToRestart();
}

void CTrevantorDoc::AskToRestart()
{
    // Any answer but Yes returns before a restart is requested, and the program simply goes on.
    if (trv::GetUserPrompt().AskQuestion("RunApplicationAgain", Translate("RunApplicationAgain"),
                                         false, trv::PromptAnswer::No) != trv::PromptAnswer::Yes)
        return;
    // The program starts again once it has closed as the planner's Exit closes it.
    trv::RequestRestart();
    if (m_views)
        m_views->CloseAsExit();
}

// Works in one of two ways. During a run the search is held and the engine's data follow the new
// parameters; with no engine, or one that is not running, only the grids are refreshed. Cancelling
// the dialog changes nothing in either case, and the timers resume on both paths.
void CTrevantorDoc::OnSetparametersDialog()
{
    TOOL_TRACE(2, "OnSetparametersDialog", "Se realiza la acción OnSetparametersDialog");
    DocumentToolDialogs* dialogs = m_views ? m_views->ToolDialogs() : nullptr;
    PauseAllTimers(true);
    CTrevantorEngine* engine = pEngine.load();
    if (engine != nullptr && bRunning.load() != 0) {
        TOOL_TRACE(2, "OnSetparametersDialog", "Entro en el if chungo");
        TOOL_TRACE(2, "OnSetparametersDialog", "Antes del enterstep");
        // The search waits for the whole dialog: what it changes is read by every evaluation.
        const CStepLock step("CTrevantorDoc::OnSetparametersDialog");
        TOOL_TRACE(2, "OnSetparametersDialog", "Despues del EnterStep");
        // Copied before the dialog opens, since the dialog changes the same UserParameters object
        // and the old value would be lost for NeedsReplay.
        const int loadingProblem = UserParameters().LoadingProblem;
        TOOL_TRACE(2, "OnSetparametersDialog", "Antes del DoModal del UserParameters");
        if (dialogs && dialogs->UserParametersDialog()) {
            // A switch from 1 to 2 takes RePlay; any accepted change that leaves the loading
            // problem alone, or sets it to a value other than 2 or 3, takes ReconstruyeElementos
            // and refills the info panel.
            if (NeedsReplay(loadingProblem, UserParameters().LoadingProblem)) {
                RePlay(false, false);
            } else {
                engine->ReconstruyeElementos();
                if (m_views)
                    m_views->FillInfoPanel("CTrevantorDoc::OnSetparametersDialog");
            }
            // Follows both kinds of rebuild: the calculated order fields, the rejections and the
            // related elements are renewed while the search is still waiting.
            ModelContext().orders.CalculateFields(PlanningDate(), false, false,
                                                  CalculatedOrderFields());
            ModelContext().rejectionModel.SetRejections(false, -1, -1, true);
            InicializaRelacionadosEnElGen();
        }
    } else if (dialogs && dialogs->UserParametersDialog()) {
        // Uses the wider mask, so the columns are renewed along with the grids' contents.
        RefreshGrids(kAllGridsAndColumns, true);
    }
    PauseAllTimers(false);
}

void CTrevantorDoc::OnEnviromentOptions()
{
    TOOL_TRACE(2, "OnEnviromentOptions", "Se realiza la acción OnEnviromentOptions");
    if (DocumentToolDialogs* dialogs = m_views ? m_views->ToolDialogs() : nullptr)
        dialogs->EnvironmentOptionsDialog(kGeneralOptionsPage, -1);
}

void CTrevantorDoc::OnEnviromentOptionsColumnsDialog(unsigned id)
{
    TOOL_TRACE(2, "OnEnviromentOptionsColumnsDialog", "Se realiza la acción OnEnviromentOptions");
    DocumentToolDialogs* dialogs = m_views ? m_views->ToolDialogs() : nullptr;
    if (dialogs == nullptr)
        return;
    // The scheduled-resources row of the columns page; the loading problem 3 lists the factories
    // first.
    const int resourcesRow = UserParameters().LoadingProblem == 3 ? 6 : 5;
    // Stays at -1, no row selected, for an id that is neither of the two compared below, such as
    // the default columns command.
    int row = -1;
    if (id == kFirstColumnsPageCommand)
        row = resourcesRow;
    else if (id == kNextColumnsPageCommand)
        row = resourcesRow + 1;
    dialogs->EnvironmentOptionsDialog(kColumnsOptionsPage, row);
}

void CTrevantorDoc::OnMenufileConfigfile()
{
    TOOL_TRACE(2, "OnMenufileConfigfile", "Se realiza la acción OnMenufileConfigfile");
    OpenWithAssociatedProgram(ConfigurationFile());
}

void CTrevantorDoc::OnMenufileDatafile()
{
    TOOL_TRACE(2, "OnMenufileDatafile", "Se realiza la acción OnMenufileDatafile");
    OpenWithAssociatedProgram(CFetch::GetDataIniFile());
}

// ---- The start wizard ---------------------------------------------------------------------------

void CTrevantorDoc::OnOpenwizard()
{
    TOOL_TRACE(2, "OnOpenwizard", "Se realiza la acción OnOpenwizard");
    CheckExtraActionsBeforeStart();
    std::vector<TWizardPage> pages;
    pages.push_back(
        WizardPage(TWizardPageId::welcome, "WizardWelcomeTittle", "WizardWelcomeDescription"));
    // This page is optional and moves the later ones along, so the steps below are taken from the
    // list's size instead of being fixed: orders is step 1 and resources 2 without it, 2 and 3
    // with it.
    if (UserParameters().AskForDate != 0) {
        pages.push_back(
            WizardPage(TWizardPageId::schedulingDate, "WizardSelectDate", "WizardSelectDateText"));
        pages.back().kind = kDatePageKind;
        pages.back().flags = kDatePageFlags;
    }
    // Has to be read before the page is pushed, when the size still equals the index the new page
    // will get.
    const int ordersStep = static_cast<int>(pages.size());
    pages.push_back(
        WizardPage(TWizardPageId::orders, "WizardViewingOrders", "WizardViewingOrdersText"));
    pages.back().kind = kGridPageKind;
    pages.back().gridKind = kOrdersGridKind;
    const int resourcesStep = static_cast<int>(pages.size());
    pages.push_back(WizardPage(TWizardPageId::resources, "WizardViewingResources",
                               "WizardViewingResourcesText"));
    pages.back().kind = kGridPageKind;
    pages.back().gridKind = kResourcesGridKind;
    pages.push_back(WizardPage(TWizardPageId::finish, "WizardLaunchScheduling", "WizardFinished"));
    pages.back().note = Translate("WizardCongratulations");
    pages.back().launchCommand = kPlayCommand;

    // The step numbers hold only while the wizard runs. RunWizard is modal, so the lines after it,
    // which set both steps back to -1 and clear the flag, run once the wizard has closed. Mind the
    // argument order: resources first, then orders.
    SetWizardSteps(resourcesStep, ordersStep);
    m_wizardOpen = true;
    if (DocumentToolDialogs* dialogs = m_views ? m_views->ToolDialogs() : nullptr)
        dialogs->RunWizard(pages);
    SetWizardSteps(-1, -1);
    m_wizardOpen = false;
}

// ---- The requirements wizard --------------------------------------------------------------------

void CTrevantorDoc::OnRequirementsWizard()
{
    TOOL_TRACE(2, "OnRequirementsWizard", "Se realiza la acción OnRequirementsWizard");
    DocumentToolDialogs* dialogs = m_views ? m_views->ToolDialogs() : nullptr;
    CListaCondicionantes& definitions = ModelContext().requirementDefinitions;
    // Taken before the dialog opens, because the wizard has already stored its new definitions by
    // the time it answers.
    const std::vector<std::string> before = RequirementNames(definitions);
    const std::optional<std::vector<int>> newPositions =
        dialogs ? dialogs->RequirementsWizard() : std::nullopt;
    if (!newPositions)
        return;

    // Evaluations read the definitions and the values: a running search waits for the change.
    const CStepLock step("CTrevantorDoc::OnRequirementsWizard");
    CFetchRecordSource source;
    // Brings the definitions in memory level with what the wizard stored; the names and the count
    // used below are those after the change.
    definitions.LoadDefinitions(source, true, nullptr, false);
    const std::vector<std::string> after = RequirementNames(definitions);
    const std::string file = CFetch::GetDataIniFile();
    // Fields are matched by name. With A, B, C before and A, C, D after, B's field is removed here
    // and D is left to AddMissingRequirementFields. A renamed requirement counts as one removed
    // and one added.
    for (const std::string& name : before)
        if (std::find(after.begin(), after.end(), name) == after.end())
            RemoveDefinitionField(name, file);
    AddMissingRequirementFields(before, definitions, file);

    // The number of requirements after the change, which can differ from the length of
    // newPositions, as that has one entry for each requirement before it. With A, B, C turned into
    // A, C, D the map is 0, -1, 1 and the count is 3.
    const int count = definitions.GetSize();
    COrders& orders = ModelContext().orders;
    for (int order = 0; order < orders.GetSize(); ++order)
        MoveRequirementValues(orders[order]->requirements, *newPositions, count);
    // Resource pairs keep requirement values by position just as orders do, so both must be moved
    // with the same map; moving one alone would set them against different definitions.
    CLorriesDrivers& pairs = Resources().pairs;
    for (int pair = 0; pair < pairs.GetSize(); ++pair)
        MoveRequirementValues(pairs[pair]->requirements, *newPositions, count);
    // Comes last, so that the engine takes over values already in their new positions, and still
    // under the step lock.
    if (pEngine.load() != nullptr)
        UpdateEngineData(true, 0, 1);

    // The plan's files were written with the columns before the wizard: read through the new
    // ones, a requirement would take the values of the field that moved onto its column. The
    // values in memory move instead, and a requirement the wizard added starts at "any value".
}
