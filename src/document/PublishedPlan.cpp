#include "KLV/CriticalSection.h"
#include "KLV/Gen.h"
#include "KLV/Poblacion.h"
#include "KLV/Trace.h"
#include "document/DocumentLocks.h"
#include "document/IncumbentTrips.h"
#include "document/PlanDecoding.h"
#include "document/TrevantorDoc.h"
#include "document/VehicleTracking.h"
#include "document/WebExport.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/Resources.h"
#include "model/TruckTrips.h"
#include "optimiser/EngineRestart.h"
#include "optimiser/EstructurasOptimizacionTrevantor.h"
#include "optimiser/TrevantorEngine.h"
#include "optimiser/TrevantorGen.h"
#include "params/FetchFieldRecord.h"
#include "params/Parameters.h"
#include "platform/Progress.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>

namespace {

// A detail-decoded copy of the engine's incumbent read as a plan.
TPlanSnapshotPtr ReadIncumbentPlan(CTrevantorEngine& engine, std::int64_t generation)
{
    constexpr const char* kCaller = "CTrevantorDoc::PublishPlanSnapshot";
    std::shared_ptr<TGen> decoded;
    {
        const std::lock_guard<std::recursive_mutex> readers(engine.GetReadersLock());
        TGen* incumbent = engine.Incumbente(kCaller, false, true);
        decoded.reset(engine.GetBetters()->NuevoGen(incumbent->NuevaEstructura()));
        decoded->Copia(*incumbent);
    }
    // The detail decoding and the lists it leaves in the plan state are read together: no
    // other detail decoding may run in between.
    const std::lock_guard<std::recursive_mutex> full(engine.GetFullEvaluationLock());
    decoded->EvaluateCost(0);
    // The copy's decoding lives as long as the plan published from it.
    FitStopLists(static_cast<CTrevantorGen&>(*decoded).Workspace().trips);
    return BuildPlanSnapshot(std::move(decoded), generation);
}

} // namespace

bool CTrevantorDoc::PublishPlanSnapshot()
{
    CTrevantorEngine* engine = pEngine.load();
    if (engine == nullptr || bEngineRebuilding)
        return false;
    m_planSnapshot.store(ReadIncumbentPlan(*engine, ++m_snapshotGeneration));
    return true;
}

TPlanSnapshotPtr CTrevantorDoc::IncumbentPlanSnapshot()
{
    if (TPlanSnapshotPtr saved = SavePlanSnapshot())
        return saved;
    // The rebuilding flag belongs to the windows' thread; the engine's locks guard the copy.
    CTrevantorEngine* engine = pEngine.load();
    if (engine == nullptr)
        return nullptr;
    // Not published: it takes no place in the publishing count.
    return ReadIncumbentPlan(*engine, 0);
}

void CTrevantorDoc::PublishPlanSnapshot(std::shared_ptr<TPlanSnapshot> snapshot)
{
    snapshot->generation = ++m_snapshotGeneration;
    m_planSnapshot.store(std::move(snapshot));
}

CTrevantorDoc::CSavePlanScope::CSavePlanScope(CTrevantorDoc& document) : m_document(document)
{
    // A scope nested in one of this thread shares its plan; one opened while another thread
    // saves changes nothing.
    std::thread::id none;
    m_outermost =
        document.m_savePlanThread.compare_exchange_strong(none, std::this_thread::get_id());
}

CTrevantorDoc::CSavePlanScope::~CSavePlanScope()
{
    if (!m_outermost)
        return;
    m_document.m_savePlan.reset();
    m_document.m_saveStopPointsWritten = false;
    m_document.m_savePlanThread.store(std::thread::id());
}

bool CTrevantorDoc::ClaimSaveStopPoints()
{
    if (m_savePlanThread.load() != std::this_thread::get_id())
        return true;
    return !std::exchange(m_saveStopPointsWritten, true);
}

TPlanSnapshotPtr CTrevantorDoc::SavePlanSnapshot()
{
    if (m_savePlanThread.load() != std::this_thread::get_id())
        return nullptr;
    if (m_savePlan != nullptr)
        return m_savePlan;
    const CTrevantorEngine* engine = pEngine.load();
    if (engine == nullptr || bEngineRebuilding)
        return nullptr;
    // The plan published before goes first: it and the save's would otherwise be alive together.
    // A reader meanwhile finds none and, as before any publishing, has one read for it.
    m_planSnapshot.store(nullptr);
    PublishPlanSnapshot();
    m_savePlan = PlanSnapshot();
    return m_savePlan;
}

bool CTrevantorDoc::PublishOpenedPlan(std::string& problem)
{
    if (LoadedSequence.empty()) {
        problem = "the plan holds no sequence";
        return false;
    }
    if (pEngine.load() == nullptr) {
        std::unique_ptr<CTrevantorEngine> engine = BuildEngine();
        if (engine == nullptr) {
            problem = "the plan's engine could not start";
            return false;
        }
        AttachEngine(std::move(engine));
    }
    const TPlanSnapshotPtr plan = PlanSnapshot();
    const TGen* gene = plan ? DecodedGene(*plan) : nullptr;
    if (gene == nullptr || !std::equal(LoadedSequence.begin(), LoadedSequence.end(),
                                       gene->GetItems(), gene->GetItems() + gene->GetLength())) {
        problem = "the published plan is not the saved sequence";
        return false;
    }
    return true;
}

bool CTrevantorDoc::GeneratePlanOutput(int kind)
{
    // An output asked for now reads the incumbent of now, not the last refresh tick's.
    if (!PublishPlanSnapshot())
        return false;
    const TPlanSnapshotPtr plan = PlanSnapshot();
    return plan != nullptr && Reports().Generate(kind, PlanningDate(), "", *plan);
}

bool CTrevantorDoc::StartPlanOutput(int kind)
{
    if (m_planOutput)
        m_planOutput->join();
    m_planOutput.reset();
    if (UserParameters().LockOrdersToResourcesOnReportGenerate != 0)
        return GeneratePlanOutput(kind);
    if (!PublishPlanSnapshot())
        return false;
    // The thread reads the published plan it holds and the date of now: nothing the windows'
    // thread changes under it but the orders' values the outputs themselves write, as the web
    // export does.
    TPlanSnapshotPtr plan = PlanSnapshot();
    if (plan == nullptr || DecodedGene(*plan) == nullptr)
        return false;
    const trv::OleDate date = PlanningDate();
    ReportOutputs* reports = m_reports.get();
    m_planOutput =
        std::make_unique<CWebExportThread>([plan = std::move(plan), date, reports, kind] {
            TRV_TRACE(2, "CTrevantorDoc::StartPlanOutput", "Salida %d en su propio hilo", kind);
            return reports->Generate(kind, date, "", *plan) ? 1 : 0;
        });
    return true;
}

bool CTrevantorDoc::IsPlanOutputRunning()
{
    return m_planOutput && !m_planOutput->WaitFor(std::chrono::milliseconds(0));
}

int CTrevantorDoc::LocalSearchPasses() const
{
    const CTrevantorEngine* engine = pEngine.load();
    return engine != nullptr ? engine->GetProgress().localSearchPasses : 0;
}

void CTrevantorDoc::RemoveSearchItem(unsigned short item)
{
    CTrevantorEngine* engine = pEngine.load();
    if (engine == nullptr)
        return;
    const COrders& orders = ModelContext().orders;
    const int index = item - Resources().pairs.GetSize();
    if (index >= 0 && index < orders.GetSize())
        std::erase(m_ordersToReinsert, orders[index]);
    engine->QuitaElementoRenumera(item, true);
}

void CTrevantorDoc::InsertSearchOrderItem()
{
    CTrevantorEngine* engine = pEngine.load();
    const COrders& orders = ModelContext().orders;
    if (engine == nullptr || orders.GetSize() == 0)
        return;
    engine->InsertItems(1);
    m_ordersToReinsert.push_back(orders[orders.GetSize() - 1]);
}

void CTrevantorDoc::InsertSearchPairItem(int row)
{
    if (CTrevantorEngine* engine = pEngine.load()) {
        engine->InsertaElementos(1, row);
        engine->RebuildWorkingTables();
    }
}

TPlanSnapshotPtr CTrevantorDoc::CurrentPlanSnapshot()
{
    if (TPlanSnapshotPtr saved = SavePlanSnapshot())
        return saved;
    // While the search runs the windows read what was published; held still, it waits for
    // nobody, and its incumbent (perhaps just edited) is read at once.
    TPlanSnapshotPtr published = PlanSnapshot();
    if (published != nullptr && IsRunning() && !IsPaused())
        return published;
    // Stopped, the plan of the stop stands while its lists do.
    if (pEngine.load() == nullptr) {
        CheckStoppedPlan();
        return PlanSnapshot();
    }
    PublishPlanSnapshot();
    return PlanSnapshot();
}

TSnapshotNearest CTrevantorDoc::NearestPlanStop(double x, double y, double& maxDistance,
                                                int row) const
{
    const TPlanSnapshotPtr snapshot = PlanSnapshot();
    return snapshot ? ::NearestStop(*snapshot, x, y, maxDistance, row) : TSnapshotNearest{};
}

int CTrevantorDoc::NearestDeactivatedOrder(double x, double y) const
{
    const TPlanSnapshotPtr snapshot = PlanSnapshot();
    return snapshot ? ::NearestDeactivatedOrder(*snapshot, x, y) : -1;
}

std::vector<int> CTrevantorDoc::PairPlanOrders(int row) const
{
    const TPlanSnapshotPtr snapshot = PlanSnapshot();
    return snapshot ? SnapshotPairOrders(*snapshot, row, ModelContext().orders.GetSize())
                    : std::vector<int>{};
}

int CTrevantorDoc::TrackedPoint(int row) const
{
    if (row < 0 || row >= static_cast<int>(m_vehicleTracks.size()))
        return -1;
    const TClockReading clock = ModelContext().clock();
    return TrackPointAt(m_vehicleTracks[static_cast<std::size_t>(row)].trackedRoute,
                        clock.hour * 60 + clock.minute);
}

std::optional<TTripInfoContent> CTrevantorDoc::PublishedTripInfo(int row, int trip)
{
    const TPlanSnapshotPtr snapshot = CurrentPlanSnapshot();
    const CTruckTrips* plan = snapshot ? DecodedPairTrips(*snapshot, row) : nullptr;
    if (plan == nullptr)
        return std::nullopt;
    const CLorriesDrivers& pairs = Resources().pairs;
    const CLorryDriver* owner = row < pairs.GetSize() ? pairs[row] : nullptr;
    return BuildTripInfo(*plan, trip, DecodedTrips(*snapshot)->scope, TripPictureKindOfProgram(),
                         owner != nullptr ? owner->GetTrailer() : nullptr);
}

void CTrevantorDoc::SetVehicleTrack(int row, TVehicleTrack track)
{
    if (row < 0)
        return;
    if (row >= static_cast<int>(m_vehicleTracks.size()))
        m_vehicleTracks.resize(static_cast<std::size_t>(row) + 1);
    m_vehicleTracks[static_cast<std::size_t>(row)] = std::move(track);
}

void CTrevantorDoc::CalcVehicleTracking(int row, int referenceMinute)
{
    const CLorriesDrivers& pairs = Resources().pairs;
    if (row < 0 || row >= pairs.GetSize() || pairs[row] == nullptr)
        return;
    // The published plan holds still while the route is worked out over it.
    const TPlanSnapshotPtr snapshot = CurrentPlanSnapshot();
    const CTruckTrips* plan = snapshot ? DecodedPairTrips(*snapshot, row) : nullptr;
    if (plan == nullptr || plan->GetTripCount() == 0)
        return;
    const CLorryDriver& pair = *pairs[row];
    const TClockReading clock = ModelContext().clock();
    TTrackingRequest request;
    request.referenceMinute = referenceMinute;
    request.nowMinute = clock.hour * 60 + clock.minute;
    CFetchRecordSource definitions;
    request.report = ReadVehicleReport(definitions, pair.GetTrailerPlate());
    const auto nearest = [&snapshot, row](double longitude, double latitude, int& trip, int& stop) {
        double maxDistance = std::numeric_limits<double>::max();
        const TSnapshotNearest found =
            ::NearestStop(*snapshot, longitude, latitude, maxDistance, row);
        trip = found.trip;
        stop = found.stop;
        return found.row >= 0;
    };
    CRouting* provider = RoutingProvider();
    const auto leg = [provider](const CStopPoint& from, const CStopPoint& to,
                                const std::string& name, std::vector<TTrackPoint>& points) {
        RoutingTrackingLeg(provider, from, to, name, points);
    };
    TVehicleTrack track;
    TrackVehicle(pair, track, *plan, DecodedTrips(*snapshot)->scope, request, nearest, leg);
    SetVehicleTrack(row, std::move(track));
}

bool CTrevantorDoc::ProposePlaceOfOrder(int order, bool bringIn, CLateOrdersList& records)
{
    constexpr const char* kCaller = "CMainFrame::OnMensajeColaRecibido";
    CTrevantorEngine* engine = pEngine.load();
    if (engine == nullptr)
        return false;
    const CStepLock step(kCaller);
    const std::lock_guard<std::recursive_mutex> readers(engine->GetReadersLock());
    TGen& incumbent = DecodedIncumbent(*engine, kCaller);

    // Where the incumbent serves the order, read before the insertion hands the engine a new
    // best gene.
    int row = -1;
    int counter = -1;
    int trip = -1;
    int stop = -1;
    const CTruckTrips* pairTrips = TripsOf(incumbent).trips.FindOrderStop(order, row, counter)
                                       ? PairTripsOf(incumbent, row)
                                       : nullptr;
    const bool served =
        pairTrips != nullptr && pairTrips->FindOrderStopIndex(order, trip, stop) != nullptr;
    if (bringIn) {
        std::unique_ptr<TGen> copy(engine->GetBetters()->NuevoGen(incumbent.NuevaEstructura()));
        copy->Copia(incumbent);
        // No window may open while the search is held.
        trv::Progress silent;
        trv::Progress* previous = trv::InstallProgress(&silent);
        const CScopeExit restore([previous] { trv::InstallProgress(previous); });
        const int item = Resources().pairs.GetSize() + order;
        ProcesoCheapest(*this, static_cast<CTrevantorGen&>(*copy), 1, item, &records);
    } else {
        FillLateOrders(static_cast<CTrevantorGen&>(incumbent), order, records);
    }
    return served;
}
