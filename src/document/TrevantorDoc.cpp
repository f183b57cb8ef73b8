/*
 * Builds and tears down the planning document, resets it for a new plan and leads commands to
 * their handlers. The constructor loads the definitions and fills the handler table; the
 * dispatcher, the catalogue's navigation and the model hooks it installs are taken back through
 * the undo steps in m_installations. OnNewDocument makes the document the current one in g_pDoc,
 * empties the plan, and loads the parameters before the road data. OnCmdMsg runs a command at once
 * and PostCommand queues it, while UpdateCommandUi reads the same table for its state. The
 * remaining methods give a run its context, and those that need the window do nothing, or use a
 * fallback, when m_views is null.
 */
#include "document/TrevantorDoc.h"

#include "KLV/AppGlobals.h"
#include "KLV/Fetch.h"
#include "KLV/FileTypes.h"
#include "KLV/Folders.h"
#include "KLV/TomTomWork.h"
#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "document/AdditionalMenus.h"
#include "document/DocumentViews.h"
#include "document/QueuedDispatcher.h"
#include "document/ResultMails.h"
#include "document/TimerService.h"
#include "document/WebExport.h"
#include "model/EditorDefinitions.h"
#include "model/FleetNavigation.h"
#include "model/HourSpeeds.h"
#include "model/ModelContext.h"
#include "model/ModelDialogs.h"
#include "model/Resources.h"
#include "model/VariableBuilders.h"
#include "model/WeekDay.h"
#include "optimiser/EngineStart.h"
#include "optimiser/TrevantorEngine.h"
#include "params/FetchFieldRecord.h"
#include "params/ParameterFiles.h"
#include "params/Parameters.h"
#include "params/TrevantorVariables.h"
#include "platform/Path.h"
#include "platform/Profile.h"
#include "platform/ProgramFolder.h"
#include "platform/Text.h"
#include "platform/UserPrompt.h"
#include "routing/LocatorMapGuide.h"
#include "routing/RoutingContext.h"
#include "routing/RoutingMapAndGuideClient.h"
#include "routing/StraightLineDistances.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <string_view>
#include <system_error>
#include <utility>

// `method` must be a string literal, since it is joined to the class prefix when compiled.
#define DOC_TRACE(level, method, ...) TRV_TRACE(level, "CTrevantorDoc::" method, __VA_ARGS__)

namespace {

constexpr const char* kParameters = "Parameters";
constexpr const char* kEnvironment = "Enviroment options";

// The standard library may answer 0 when the number is unknown; the lower bound of 1 keeps the
// result usable as a thread count.
int ProcessorCount()
{
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// Ends in a slash, so callers append a file name directly. With the alias "X" it gives
// "X/Configuration/" below the program folder, without an alias "Configuration/".
std::string CompanyConfigurationFolder()
{
    const std::string alias = trv::GetCompanyAlias();
    return trv::GetProgramFolder() + (alias.empty() ? "" : alias + "/") + "Configuration/";
}

// The company's parameters file when it exists, else the program folder's "Params.ini".
std::string PlanParametersFile()
{
    const std::string alias = trv::GetCompanyAlias();
    if (!alias.empty()) {
        // The alias appears twice, in the folder and in the file name: "X" leads to
        // "X/Configuration/XParams.ini" below the program folder.
        const std::string company =
            trv::ResolvePathCase(CompanyConfigurationFolder() + alias + "Params.ini");
        // Whatever stands there: a folder in its place fails the load instead of passing the
        // program's parameters off as the company's.
        std::error_code ignored;
        // The overload with an error code does not throw; a path that cannot be examined counts as
        // absent and the program's file is used.
        if (std::filesystem::exists(company, ignored))
            return company;
    }
    // Returned whether or not the file exists; LoadPlanParameters deals with a missing one.
    return trv::ResolvePathCase(trv::GetProgramFolder() + "Params.ini");
}

// The initial m_clock of a document, in whole seconds of the system time.
std::int64_t SystemSeconds()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}

} // namespace

// ---- Construction and destruction ---------------------------------------------------------------

CTrevantorDoc::CUndoList::~CUndoList()
{
    // Undone in reverse order, so that a step which puts back an earlier value runs before the
    // steps installed ahead of it.
    for (auto step = m_steps.rbegin(); step != m_steps.rend(); ++step)
        (*step)();
}

// The order of the calls matters. The catalogue is built before LoadDefinitionLists reads its
// dialog columns, and m_handlers already has one slot for each document command before the
// Register calls fill it. Route events are connected last, when the document is complete.
CTrevantorDoc::CTrevantorDoc(DocumentViews* views)
    : m_views(views), m_dispatcher(std::make_unique<CQueuedDispatcher>()),
      m_navigation(std::make_unique<CModelNavigation>()),
      m_routing(std::make_unique<CRoutingMapAndGuide>()), m_handlers(DocumentCommands().size()),
      m_threadCount(ProcessorCount()), m_clock(SystemSeconds),
      m_alive(std::make_shared<CTrevantorDoc*>(this)),
      m_reports(std::make_unique<CNullReportOutputs>()),
      m_mailDeliveries(std::make_unique<CMailDeliveries>())
{
    SetTimerService(std::make_unique<CQtTimerService>());
    // The capture runs InstallDispatcher at once, while the lambda is being made, and keeps the
    // dispatcher it replaced; only putting that one back waits for the undo.
    m_installations.Add([previous = trv::InstallDispatcher(m_dispatcher.get())] {
        trv::InstallDispatcher(previous);
    });
    BuildVariableCatalogue();
    CreateLocator();
    ReadRunSettings();
    m_userColors.Load(ConfigurationFile());
    ResetRunStateValues();
    DOC_TRACE(2, "CTrevantorDoc",
              "Fijamos la SchedulingDate con la fecha actual en el constructor");
    LoadDefinitionLists();
    RegisterFileTypes();
    ReadMatrixMethod();
    InstallModelHooks();
    // Cleared after the definitions have been loaded and the hooks installed, so a document just
    // built does not count as changed.
    SetModifiedFlag(false);
    OpenCalculatedFields();
    RegisterPlanRuleCommands();
    RegisterRunCommands();
    RegisterFileCommands();
    RegisterImportCommands();
    InstallPlanFileLinks();
    RegisterFinishCommands();
    RegisterManualAssignmentCommands();
    RegisterScheduleAssignmentCommands();
    RegisterViewCommands();
    RegisterToolCommands();
    RegisterMailCommands();
    RegisterCustomOutputCommands();
    SetAdditionalMenuHandler(nullptr);
    m_routing->SetRouteEvents(this);
}

CTrevantorDoc::~CTrevantorDoc()
{
    // Disconnected first, so that routing no longer holds a pointer to a document that is being
    // destroyed.
    m_routing->SetRouteEvents(nullptr);
    CloseCalculatedFields();
    LastResumeTime = 0;
    RunningTimeLimit = -1;
    // Destruction waits here until the web thread has ended. The joinable test is needed because
    // joining a thread already joined is an error.
    if (pWebThread && pWebThread->joinable())
        pWebThread->join();
    if (m_planOutput)
        m_planOutput->join();
    // The engine is stopped after the web thread and the plan output have been joined, and before
    // m_alive is let go.
    StopEngine(false);
    m_alive.reset();
    CTrevantorDoc* self = this;
    // Clears the global only if it still names this document; one that has taken its place in
    // OnNewDocument stays. The local copy is needed because the exchange overwrites its first
    // argument when the values differ.
    g_pDoc.compare_exchange_strong(self, nullptr);
}

// The catalogue through which imports, exports, calculated fields and grids reach the entities.
void CTrevantorDoc::BuildVariableCatalogue()
{
    CTrevantorVariables& catalogue = TrevantorVariables();
    // The builders have to be in place before Init runs on the catalogue.
    InstallVariableBuilders(catalogue);
    catalogue.Init();
    catalogue.SetEntityNavigation(m_navigation.get());
    // The catalogue is given a bare pointer to an object the document owns, so the undo step sets
    // it to null rather than leave it pointing at a destroyed one.
    m_installations.Add([] { TrevantorVariables().SetEntityNavigation(nullptr); });
}

void CTrevantorDoc::CreateLocator()
{
    // Destroys the old locator before the new one is constructed; assignment alone would have both
    // alive for a moment.
    pLocator.reset();
    pLocator = std::make_unique<CLocatorMapGuide>();
    // A company without its own geocoding data is not an error: it is traced and the locator is
    // used as it is.
    if (!pLocator->UseCompanyGeocoding(CompanyConfigurationFolder()))
        DOC_TRACE(2, "CTrevantorDoc", "Sin nomenclátor de la empresa en %s",
                  CompanyConfigurationFolder().c_str());
}

void CTrevantorDoc::ReadRunSettings()
{
    const std::string oneByOne =
        trv::GetProfileString(kParameters, "OneByOne", "N", ConfigurationFile());
    // Off only for a value beginning with a capital N, which is also the default when the key is
    // missing.
    bOneByOne = !oneByOne.starts_with('N');
}

// Called by the constructor and again by OnNewDocument, so a new plan starts from the same values
// as a new document.
void CTrevantorDoc::ResetRunStateValues()
{
    bAskUser = 1;
    LastShownCost = 1e21f;
    bRefreshPending = 1;
    LastRefreshGeneration = -1000000;
    bRestartEngine = 0;
}

void CTrevantorDoc::LoadDefinitionLists()
{
    CFetchRecordSource definitions;
    CModelContext& model = ModelContext();
    model.requirementDefinitions.LoadDefinitions(definitions, true, nullptr, false);
    model.orderLineInfoDefinitions.LoadDefinitions(definitions, true, nullptr, false);
    CEditorDefinitions& editorLists = EditorDefinitions();
    editorLists.orderInfoDefinitions.LoadDefinitions(definitions, true, nullptr, false);
    editorLists.resourceInfoDefinitions.LoadDefinitions(definitions, true, nullptr, false);
    LoadHourSpeeds(definitions);

    // Put into capitals so that the tests below accept any case: "yes" and "si" both switch it on,
    // while "No", the default for a missing key, leaves it off.
    const std::string extended = trv::ToUpper(
        trv::GetProfileString(kEnvironment, "VariablesExtended", "No", ConfigurationFile()));
    DOC_TRACE(2, "CTrevantorDoc", "VariablesExtended=%s", extended.c_str());
    CTrevantorVariables& catalogue = TrevantorVariables();
    // The columns are reset before GetDialogColumns is asked for them below; the two lists of all
    // variables are loaded against that fresh state.
    catalogue.ResetDialogColumns(DIALOG_SERVICE_ORDERS);
    catalogue.ResetDialogColumns(DIALOG_SERVICE_RESOURCES);
    // Extended: every variable of the dialog's entities, else those the definition names.
    const bool everyVariable = extended.starts_with('Y') || extended.starts_with('S');
    editorLists.orderAllVariables.LoadDefinitions(
        definitions, false, catalogue.GetDialogColumns(DIALOG_SERVICE_ORDERS), everyVariable);
    editorLists.resourceAllVariables.LoadDefinitions(
        definitions, false, catalogue.GetDialogColumns(DIALOG_SERVICE_RESOURCES), everyVariable);
    int columns = 0;
    catalogue.LoadDialogColumns(DIALOG_SERVICE_WAREHOUSES, columns, false);
    LoadTripsIncompatibilities(definitions);
}

void CTrevantorDoc::RegisterFileTypes()
{
    // Plain pointers to literals, so the table can be constexpr; the descriptions are kept as keys
    // and translated at registration, in the language then in use.
    struct TFileType
    {
        const char* id;
        const char* descriptionKey;
        const char* extension;
    };
    // ".gen" and ".opt" are both the plan's type: the type lists both extensions.
    static constexpr TFileType kTypes[] = {
        {"Trevantor.Document", "ApplicationDocument", ".gen"},
        {"Trevantor.Document", "ApplicationDocument", ".opt"},
        {"Trevantor.Order", "ApplicationOrder", ".ord"},
        {"Trevantor.Warehouse", "ApplicationWarehouse", ".wrh"},
        {"Trevantor.Vehicle", "ApplicationVehicle", ".veh"},
    };
    // The program's icon: the resources carry none of their own.
    for (const TFileType& type : kTypes) {
        // A type that cannot be registered is traced and the loop goes on, so one failure does not
        // hold back the other types.
        if (!RegisterDocumentFileType(type.id, Translate(type.descriptionKey), type.extension, "",
                                      0))
            DOC_TRACE(1, "CTrevantorDoc", "No se ha podido registrar el tipo %s (%s)", type.id,
                      type.extension);
    }
}

void CTrevantorDoc::ReadMatrixMethod()
{
    // Only the first letter counts, in either case: "RoutingServer" gives method 4, and any other
    // text, the default "Map&Guide" included, gives 3.
    const std::string method =
        trv::GetProfileString("Connection", "Methode", "Map&Guide", ConfigurationFile());
    if (method.starts_with('R') || method.starts_with('r')) {
        MatrixMethod = 4;
        DOC_TRACE(2, "CTrevantorDoc",
                  "El método para el cálculo de las matrices es mediante el servicio "
                  "RoutingServer");
        // The server mode is read for this method alone, with 2 when the key is missing; the other
        // path sets it to 0 so that no earlier mode stays behind.
        iRoutingServerMode =
            trv::GetProfileInt(kParameters, "RoutingServerMode", 2, ConfigurationFile());
        return;
    }
    MatrixMethod = 3;
    iRoutingServerMode = 0;
    DOC_TRACE(2, "CTrevantorDoc", "El método para el cálculo de las matrices es Map&Guide");
}

// Opens both definitions with the planning date and period the model holds at the moment of the
// call. A definition that cannot be opened leaves its pointer null.
void CTrevantorDoc::OpenCalculatedFields()
{
    const CModelContext& model = ModelContext();
    const std::string date = PlanDateText(model.planningDate);
    const std::string period = std::to_string(model.planningPeriod);
    auto open = [&](const char* name) {
        auto fetch = std::make_unique<CFetch>();
        if (!fetch->Init(name, date, period)) {
            DOC_TRACE(2, "CTrevantorDoc", "Sin definición %s", name);
            // Written out as a typed empty pointer because both returns of the lambda must have
            // the same type for it to be deduced; a bare nullptr would not compile.
            return std::unique_ptr<CFetch>();
        }
        return fetch;
    };
    m_calculatedOrderFields = open("CUSTOMER_CALCULATED_ORDER_FIELDS");
    m_calculatedResourceFields = open("CUSTOMER_CALCULATED_RESOURCE_FIELDS");
}

void CTrevantorDoc::CloseCalculatedFields()
{
    // Goes through pointers to the two members, so both are closed and released in the same way.
    // As they end up null, a second call finds nothing to do.
    for (std::unique_ptr<CFetch>* fetch : {&m_calculatedOrderFields, &m_calculatedResourceFields})
        if (*fetch) {
            (*fetch)->Close();
            fetch->reset();
        }
}

void CTrevantorDoc::InstallModelHooks()
{
    CModelContext& model = ModelContext();
    // The period is read from the model when the hook runs, not when it is installed, so setting
    // the date through it keeps the period then in force.
    model.setPlanningDate = [this](const trv::OleDate& date) {
        set_SchedulingDate(date, ModelContext().planningPeriod);
    };
    model.storeLoadGroups = [this] {
        if (m_views)
            m_views->StoreProductLoadGroups();
    };
    model.sendMail = [this](int kind) { SendMail(kind, false, false); };
    InstallFleetLookups();
    // The hooks above capture this document, while the model context is reached through a global
    // function. Clearing them keeps the context from calling into a document that is gone.
    m_installations.Add([] {
        CModelContext& context = ModelContext();
        context.setPlanningDate = nullptr;
        context.storeLoadGroups = nullptr;
        context.sendMail = nullptr;
    });
}

// ---- A new plan ---------------------------------------------------------------------------------

bool CTrevantorDoc::OnNewDocument()
{
    // From here on, commands queued by PostCommand reach this document.
    g_pDoc.store(this);
    ReadThreadCount();
    CheckFleetService();
    SetModifiedFlag(false);

    ResetRunClock();
    m_title = Translate("TrevantorProgram");
    // Goes before the map is redrawn, so the map is drawn from the emptied plan.
    EmptyPlanCollections();
    if (m_views)
        m_views->RedrawMapView();
    ResetRunStateValues();

    DOC_TRACE(2, "OnNewDocument",
              "Fijamos la SchedulingDate con la fecha actual en el OnNewDocument");
    CModelContext& model = ModelContext();
    model.planningDate = trv::OleDate();
    model.planningPeriod = 0;
    // The sizes are read after EmptyPlanCollections, so the rejections are set up for the new plan
    // and not for the one just dropped.
    model.rejectionModel.InitRejections(model.orders.GetSize(), Resources().pairs.GetSize(),
                                        model.wareHouses.GetSize(), false, false, true);

    if (m_views) {
        m_views->CreateEntityGrids();
        // A live info panel's run panels go back to how a stopped run leaves them; a run that
        // still goes on (a plan opened during it) keeps its panels.
        if (m_views->ClearInfoPanel() && pEngine.load() == nullptr)
            StopStop();
    }
    BoolTables.SetSize(0);
    HideDockedDialogs();
    RefreshGrids(15, true);

    if (m_views)
        m_views->DeleteLegend();
    std::error_code error;
    // With the error code a failure gives an empty path instead of an exception, and WorkingFolder
    // is then empty.
    WorkingFolder = std::filesystem::current_path(error).string();
    CFetchRecordSource definitions;
    LoadTripsIncompatibilities(definitions);

    LoadPlanParameters();
    // A new plan routes with the speed table until a plan file brings its own speeds.
    m_routing->SetUsePlanSpeedFile(false);
    // The day's database comes after this call, because LoadDayRoadDatabase gives up unless the
    // provider is ready.
    OpenRoadData();
    LoadDayRoadDatabase();
    ResetLocator();
    ClearLastGeneralFilter();
    return true;
}

void CTrevantorDoc::CheckFleetService()
{
    const CUserParameters& parameters = UserParameters();
    CTomTomWork::CheckEnabled(parameters.UrlTomTomWork, parameters.UserTomTomWork,
                              parameters.PassTomTomWork, parameters.CuentaTomTomWork,
                              parameters.APIKEYTomTomWork);
}

void CTrevantorDoc::ReadThreadCount()
{
    const std::string configuration = trv::ResolvePathCase(trv::GetProgramFolder() + "Config.ini");
    const int processors = ProcessorCount();
    const int threads = trv::GetProfileInt(kEnvironment, "NumProcs", processors, configuration);
    // NumProcs set to 0 or below falls back to the processor count, as a missing key does. There
    // is no upper bound: 8 on a machine with 4 processors gives 8 threads.
    m_threadCount = threads < 1 ? processors : threads;
}

void CTrevantorDoc::ResetRunClock()
{
    AccumulatedRunSeconds = 0;
    RunSeconds = 0;
    LastChangeRunSeconds = 0;
    RunStartTime = 0;
    // The resume time starts at the present, while the other run times start at zero.
    LastResumeTime = Now();
}

// Emptied in place: the lists keep the hooks and definitions installed on them.
void CTrevantorDoc::EmptyPlanCollections()
{
    CModelContext& model = ModelContext();
    model.orders.RemoveAllOrders();
    model.wareHouses.RemoveAll();
    Resources().RemoveAll();
    BatchSaveName.clear();
    m_batchRunEnd = TBatchRunEnd();
    SolutionName.clear();
    CRoutingContext& routing = RoutingContext();
    // Matrices, routed pairs and nodes are emptied together, so no distance is left over for nodes
    // of the former plan.
    routing.ClearMatrices();
    routing.routedPairs.clear();
    routing.nodes.RemoveAll();
    PendingDistanceNodes.RemoveAll();
    PendingOrders.SetSize(0);
    LoadedSequence.clear();
    m_openedRun = {};
    m_planParametersCopy.clear();
    // A stopped plan goes with the lists it named.
    m_stoppedLists.reset();
    // A run still going on keeps its snapshot, in line with OnNewDocument, which then leaves its
    // info panels alone too.
    if (pEngine.load() == nullptr)
        m_planSnapshot.store(nullptr);
}

// The parameters file of the company, else of the program folder; the second optimisation is
// switched off in the very file that is loaded, so the load cannot bring it back.
void CTrevantorDoc::LoadPlanParameters()
{
    // Set ahead of Load, which takes no path of its own.
    ParamsFilePath = PlanParametersFile();
    // Writing into a file that is no settings file would make it pass for one.
    const trv::ProfileFileState state = trv::CheckProfileFile(ParamsFilePath);
    // A missing file is accepted as well as a readable one; in any other state the file is left
    // untouched.
    if (state == trv::ProfileFileState::Readable || state == trv::ProfileFileState::Missing)
        trv::WriteProfileString(kParameters, "SegundaOptimizacion", "0", ParamsFilePath);
    m_planParametersRead = UserParameters().Load();
    if (!m_planParametersRead)
        DOC_TRACE(1, "OnNewDocument", "No se han podido leer los parámetros de %s",
                  ParamsFilePath.c_str());
    // Set in memory as well, which covers the cases where the file was not written or could not be
    // loaded.
    UserParameters().SegundaOptimizacion = 0;
    m_userColors.Load(ConfigurationFile());
}

// At the start and for every new plan, through the provider's one entry point, for the window and
// the batch alike; a folder named anew in the routing settings replaces the one open.
void CTrevantorDoc::OpenRoadData()
{
    TRoutingConfiguration configuration;
    configuration.Read();
    // On the first call no folder has been recorded, so nothing is released. Later, the same
    // folder keeps the data open, and a change from "/a" to "/b" releases the old data before the
    // new folder is opened below.
    if (!m_configuredRoadFolder.empty() && configuration.nodeGraphPath != m_configuredRoadFolder)
        m_routing->ReleaseRoadData();
    m_configuredRoadFolder = configuration.nodeGraphPath;
    // Without road data the provider traces why, once; matrices are then straight lines.
    m_routing->EspabilaMatriz(configuration.nodeGraphPath);
}

void CTrevantorDoc::LoadDayRoadDatabase()
{
    if (m_roadDatabaseMarker.empty())
        return;
    // Cleared before the provider is tested, so one marker leads to one attempt: if the road data
    // are missing now, the next new plan does not try again for it.
    m_roadDatabaseMarker.clear();
    if (!m_routing->IsReady()) {
        DOC_TRACE(1, "OnNewDocument", "Sin datos de carreteras: no se carga la base del día");
        return;
    }
    m_routing->ReloadStreetModel(DayRoadDatabase(PlanningDate()));
}

void CTrevantorDoc::ResetLocator()
{
    // The locator is emptied even without a window; only the panel's captions depend on the views.
    pLocator->RemoveAll();
    if (!m_views)
        return;
    // One caption for each key, in the order of the list, each starting with a count of zero, for
    // example the translation of "Error" followed by "(0)".
    std::vector<std::string> captions;
    for (const char* key :
         {"All", "Ambiguous", "Confirmed", "Error", "Aislados", "Street", "CP-City", "Number"})
        captions.push_back(Translate(key) + "(0)");
    m_views->ResetLocatorPanel(captions);
}

// ---- Commands
// -------------------------------------------------------------------------------------

void CTrevantorDoc::SetCommandHandler(unsigned id, TCommandHandler handler)
{
    // The index found here is valid for m_handlers too, because that table was sized from
    // DocumentCommands in the constructor. An unknown id gives a negative index and is only
    // traced.
    const int entry = FindDocumentCommand(id);
    if (entry < 0) {
        DOC_TRACE(1, "SetCommandHandler", "La orden %u no es del documento", id);
        return;
    }
    // Replaces whatever the slot held, so the last registration for an entry is the one that
    // counts.
    m_handlers[static_cast<std::size_t>(entry)] = std::move(handler);
}

bool CTrevantorDoc::OnCmdMsg(unsigned id)
{
    const int entry = FindDocumentCommand(id);
    // An unknown id and a known one without a handler are treated alike: traced, and answered with
    // false.
    if (entry < 0 || !m_handlers[static_cast<std::size_t>(entry)].run) {
        DOC_TRACE(2, "OnCmdMsg", "La orden %u no tiene manejador", id);
        return false;
    }
    // The enabled state is not consulted here, so a handler has to check its own conditions, as
    // OnShowTripInfo does. The id is passed along for handlers that tell several commands apart.
    m_handlers[static_cast<std::size_t>(entry)].run(id);
    return true;
}

// Only queues the command; the caller goes on without learning whether it was handled. If no
// document is current when the call runs, the command is dropped with a trace.
void PostCommand(unsigned id)
{
    // The document is looked up when the call runs: it may be replaced or closed meanwhile.
    trv::GetDispatcher().Post([id] {
        if (CTrevantorDoc* document = g_pDoc.load()) {
            document->OnCmdMsg(id);
            return;
        }
        DOC_TRACE(2, "PostCommand", "La orden %u no tiene documento", id);
    });
}

TCommandUi CTrevantorDoc::UpdateCommandUi(unsigned id) const
{
    const int entry = FindDocumentCommand(id);
    if (entry < 0)
        return {};
    const TCommandHandler& handler = m_handlers[static_cast<std::size_t>(entry)];
    // An entry without a handler gets the same default state as an unknown id.
    if (!handler.run)
        return {};
    const TDocumentCommand& command = DocumentCommands()[static_cast<std::size_t>(entry)];
    // Can be true only for a command that belongs to a window, and only when there are views to
    // ask.
    const bool shown = m_views && command.window != TDocumentWindow::none &&
                       m_views->IsWindowShown(command.window);
    TCommandUi ui = ApplyCommandRules(command, pEngine.load() != nullptr, shown);
    // Runs after the general rules and receives their result, so a handler's update may restrict
    // that state, as trip information does, or replace it, as the node check does.
    if (handler.update)
        handler.update(ui);
    return ui;
}

// ---- The run context ---------------------------------------------------------------------------

void CTrevantorDoc::SetBatchMode(bool batch)
{
    // The flag is kept in the model context, not in the document, so BatchMode and UnattendedMail
    // read the same value.
    ModelContext().batchMode = batch;
}

trv::OleDate CTrevantorDoc::PlanningDate() const
{
    return ModelContext().planningDate;
}

std::vector<int> CTrevantorDoc::PendingElements() const
{
    // Returns a copy, so the caller's list is not affected when PendingOrders changes later.
    return std::vector<int>(PendingOrders.begin(), PendingOrders.end());
}

bool CTrevantorDoc::BatchMode() const
{
    return ModelContext().batchMode;
}

// A batch run has nobody to answer: its errors are mailed.
bool CTrevantorDoc::UnattendedMail() const
{
    return ModelContext().batchMode;
}

bool CTrevantorDoc::MayMailErrors() const
{
    return ModelContext().errorMailArmed;
}

void CTrevantorDoc::SetMayMailErrors(bool may)
{
    ModelContext().errorMailArmed = may;
}

// The start-up's report of places without coordinates: the mail of non-located orders.
void CTrevantorDoc::MailError(const std::string& text)
{
    // The text goes to the trace only; SendMail is given just the kind of mail, 1.
    DOC_TRACE(2, "MailError", "Correo de pedidos sin localizar: %s", text.c_str());
    SendMail(1, false, false);
}

void CTrevantorDoc::ShowLocatorPane(bool show)
{
    if (m_views)
        m_views->ShowLocatorPane(show);
}

void CTrevantorDoc::ShowInfoPane(bool show)
{
    if (m_views)
        m_views->ShowInfoPane(show);
}

void CTrevantorDoc::ClearPendingRoutes()
{
    if (m_views)
        m_views->ClearPendingRoutes();
}

void CTrevantorDoc::PauseTimers(bool pause)
{
    PauseAllTimers(pause);
}

CRouting* CTrevantorDoc::RoutingProvider()
{
    // The document remains the owner; the pointer must not be deleted or kept beyond the
    // document's life.
    return m_routing.get();
}

bool CTrevantorDoc::RoutingProviderReady() const
{
    return m_routing->IsReady();
}

CLocator* CTrevantorDoc::Locator()
{
    return pLocator.get();
}

CNodeCheckUi* CTrevantorDoc::NodeCheckUi()
{
    // Null when there is no window, so callers must be ready to check nodes without a user
    // interface.
    return m_views ? m_views->NodeCheckUi() : nullptr;
}

bool CTrevantorDoc::ConfirmWarnings(const std::string& titleKey, const std::string& heading,
                                    const std::vector<std::string>& lines)
{
    // With a window, its own dialog decides; without one, the same title, heading and lines go to
    // the general user prompt, so the caller gets an answer either way.
    if (m_views)
        return m_views->ConfirmWarnings(titleKey, heading, lines);
    return trv::GetUserPrompt().ConfirmMessageList(titleKey, heading, lines, true);
}
