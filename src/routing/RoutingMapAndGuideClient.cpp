/*
 * Runs road routing for distance matrices and single routes on a replaceable engine, and turns its
 * answers into legs, kilometres and minutes. EspabilaMatriz must open the road data first; until
 * it succeeds, calculations return false. CalcRoute is the common path: it applies road closures,
 * fills one of two route slots, sends the profile and starts the engine, which answers through the
 * On... callbacks. Callbacks and the waiting loop meet in shared flags for listed, cancelled and
 * busy. The same object holds the road editor database whose closures are built into the road
 * data.
 */
#include "routing/RoutingMapAndGuideClient.h"

#include "KLV/AppGlobals.h"
#include "KLV/Folders.h"
#include "KLV/Geodesy.h"
#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "params/Parameters.h"
#include "params/SpeedTable.h"
#include "platform/Dispatcher.h"
#include "platform/OleDate.h"
#include "platform/ProgramFolder.h"
#include "platform/Progress.h"
#include "platform/UserPrompt.h"
#include "routing/MatrixWorker.h"
#include "routing/RoadData.h"
#include "routing/RoadEditor.h"
#include "routing/RoutinoEngine.h"
#include "routing/SchNodesList.h"
#include "routing/StraightLineDistances.h"
#include "routing/WayIndex.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

// Speed table positions (TSpeedTable::speeds).
enum
{
    // The values index TSpeedTable::speeds directly, so their order is fixed by the table: a name
    // inserted or moved here would shift the speeds of those after it.
    MOTORWAY_FAST,
    MOTORWAY_SLOW,
    NATIONAL_FAST,
    NATIONAL_SLOW,
    COUNTRY_FAST,
    COUNTRY_SLOW,
    URBAN_FAST,
    URBAN_SLOW,
    COUNTRY_PATH,
    RESIDENT_AREAS_FAST,
    RESIDENT_AREAS_SLOW,
};

// Packs both coordinates into one map key, x in the high half and y in the low half, so two points
// share a key only when both coordinates are equal.
uint64_t PointKey(const TRoutingPoint& point)
{
    // The step through uint32_t stops sign extension: a y of -1 widened directly would fill the
    // high half with ones and wipe out x.
    return (static_cast<uint64_t>(static_cast<uint32_t>(point.x)) << 32) |
           static_cast<uint32_t>(point.y);
}

// The integer before and after the first comma of "x,y".
void ParsePoint(const std::string& text, TTimedPoint& point)
{
    const std::size_t comma = text.find(',');
    // Text without a comma leaves the point as the caller had it.
    if (comma == std::string::npos)
        return;
    // atoi stops at the first character that is not a digit and gives 0 for text without a number,
    // so "12,34" becomes 12 and 34.
    point.x = std::atoi(text.substr(0, comma).c_str());
    point.y = std::atoi(text.substr(comma + 1).c_str());
}

} // namespace

// Takes ownership of the engine. A null one is accepted, since EspabilaMatriz then creates a
// RoutinoEngine.
CRoutingMapAndGuide::CRoutingMapAndGuide(std::unique_ptr<RoutingEngine> engine)
    : m_pRouting(std::move(engine))
{
}

CRoutingMapAndGuide::~CRoutingMapAndGuide()
{
    // The engine was given a raw pointer to this object, which has to be withdrawn while the
    // object still exists.
    UnadviseEvents();
}

// Opens the road data, the road editor database and the event connection. A call after success
// returns true without doing anything, and a failed call changes nothing that stops a later one
// from trying again.
bool CRoutingMapAndGuide::EspabilaMatriz(const std::string& roadFolder,
                                         const std::string& planRoadEditorDb)
{
    TRV_TRACE(2, "CRoutingMapAndGuide::EspabilaMatriz", "Se realiza la acción EspabilaMatriz");
    if (m_bInitialised)
        return true;
    std::string folder = roadFolder;
    // An empty folder argument means the configured one.
    if (folder.empty()) {
        TRoutingConfiguration configuration;
        configuration.Read();
        folder = configuration.nodeGraphPath;
    }
    m_RoadFolder = folder;
    if (!m_pRouting)
        m_pRouting = std::make_unique<RoutinoEngine>();
    std::string error;
    // An engine that is already open is kept as it is, whatever folder was asked for.
    if (!m_pRouting->IsOpen() && !m_pRouting->Open(folder, error)) {
        // Without road data the matrices are straight lines, which they say themselves.
        if (!m_bNoRoadDataTraced)
            TRV_TRACE(1, "CRoutingMapAndGuide::EspabilaMatriz",
                      "Sin datos de carreteras en [%s]: %s", folder.c_str(), error.c_str());
        m_bNoRoadDataTraced = true;
        // Kept so that the reason for the failure can be read after the call; a later success
        // clears it.
        m_RoadDataProblem = error;
        return false;
    }
    m_RoadDataProblem.clear();
    ReleaseRoute(m_pMatrixRoute);
    ReleaseRoute(m_pSingleRoute);
    ReloadStreetModel(planRoadEditorDb);
    // Set only once the data is open, because the calculating methods test this flag before they
    // use the engine.
    m_bInitialised = 1;
    AdviseEvents();
    TRV_TRACE(2, "CRoutingMapAndGuide::EspabilaMatriz", "Se finaliza la acción EspabilaMatriz");
    return true;
}

// Closes the road data and goes back to the state before EspabilaMatriz, which can then open the
// same or another folder.
void CRoutingMapAndGuide::ReleaseRoadData()
{
    if (!m_bInitialised)
        return;
    // Has to run while m_bInitialised is still set, because KillAndReleaseEverything returns at
    // once without it and both routes would stay in the engine.
    KillAndReleaseEverything(TIPO_AMBOS, true);
    UnadviseEvents();
    m_pRouting->Close();
    m_bInitialised = 0;
    m_bNoRoadDataTraced = false;
    // These results belong to the data being closed and could be wrong for the next folder.
    m_PlacesOnRoads.clear();
    m_CheckedPoints.clear();
}

void CRoutingMapAndGuide::AdviseEvents()
{
    // m_bAdvised is set only when there is an engine, so UnadviseEvents can use the engine after
    // testing that flag alone.
    if (m_bAdvised || !m_pRouting)
        return;
    m_pRouting->SetEvents(this);
    m_bAdvised = true;
}

void CRoutingMapAndGuide::UnadviseEvents()
{
    if (!m_bAdvised)
        return;
    m_pRouting->SetEvents(nullptr);
    m_bAdvised = false;
}

// Cancels before releasing and sets the caller's slot to 0, which stands for no route. Late events
// carrying the old number then match neither slot in OnListed.
void CRoutingMapAndGuide::ReleaseRoute(int& slot)
{
    if (slot != 0 && m_pRouting) {
        m_pRouting->CancelRoute(slot);
        m_pRouting->ReleaseRoute(slot);
    }
    slot = 0;
}

// Stops the routes of the given kind: TIPO_RUTA is the matrix slot, TIPO_DISTANCIA the single one,
// TIPO_AMBOS both. With release false the slot keeps its number after the cancel; with true it is
// freed and zeroed.
int CRoutingMapAndGuide::KillAndReleaseEverything(int kind, bool release)
{
    TRV_TRACE(2, "CRoutingMapAndGuide::KillAndReleaseEverything",
              "Entro en la función KillAndReleaseEverything");
    if (!m_pRouting || !m_bInitialised)
        return 0;
    if (m_pMatrixRoute != 0 && (kind == TIPO_RUTA || kind == TIPO_AMBOS)) {
        if (!release) {
            m_pRouting->CancelRoute(m_pMatrixRoute);
            TRV_TRACE(2, "CRoutingMapAndGuide::KillAndReleaseEverything",
                      "Despues del CancelRouteCalculation iTipo==TIPO_RUTA || iTipo==TIPO_AMBOS");
        } else {
            ReleaseRoute(m_pMatrixRoute);
            TRV_TRACE(2, "CRoutingMapAndGuide::KillAndReleaseEverything",
                      "Despues del m_pRouteDist.Detach");
        }
    }
    if (m_pSingleRoute != 0 && (kind == TIPO_DISTANCIA || kind == TIPO_AMBOS)) {
        if (!release)
            m_pRouting->CancelRoute(m_pSingleRoute);
        else
            ReleaseRoute(m_pSingleRoute);
        TRV_TRACE(2, "CRoutingMapAndGuide::KillAndReleaseEverything",
                  "Despues del CancelRouteCalculation iTipo==TIPO_DISTANCIA || iTipo==TIPO_AMBOS");
    }
    // Applies to the engine as a whole, whatever kind was asked for.
    m_pRouting->CancelRouting();
    TRV_TRACE(2, "CRoutingMapAndGuide::KillAndReleaseEverything", "Despues del CancelRouting");
    // Ends WaitForRoute and makes OnProgress answer false. It stays set until CalcRoute clears it,
    // so a kill belongs before a new calculation and not after its start.
    m_bCancelled = 1;
    return 0;
}

void CRoutingMapAndGuide::HideProgress()
{
    trv::Progress& progress = trv::GetProgress();
    progress.SetCaption("");
    progress.SetPosition(0, 0);
}

// Leaves the object idle after an error: progress bar cleared, busy flag down and the listener's
// pending routes dropped.
void CRoutingMapAndGuide::Reset()
{
    HideProgress();
    m_bBusy = 0;
    if (m_pEvents != nullptr)
        m_pEvents->ClearPendingRoutes(true);
}

void CRoutingMapAndGuide::OnRouteResult(double metres, double units)
{
    m_fRouteKm = static_cast<float>(metres * 0.001);
    // A unit counts as ten seconds, and both the units and the minutes are cut to whole numbers:
    // 45.8 units become 45, then 450 seconds, then 7 minutes.
    m_nRouteMinutes = static_cast<int>(units) * 10 / 60;
}

// Reports an engine error either as a number to the listener or as a message to the user, and then
// ends the calculation. A cancel is not reported but ends it in the same way.
void CRoutingMapAndGuide::OnRouteError(int code, const std::string& text)
{
    if (code != RoutingEngine::kCancelCode) {
        // The error number is expected between the first two bars: "a|123|b" gives 123. With fewer
        // than two bars the part is empty and the whole text is shown instead.
        const std::size_t first = text.find('|');
        const std::size_t second =
            first == std::string::npos ? std::string::npos : text.find('|', first + 1);
        const std::string part = second == std::string::npos
                                     ? std::string()
                                     : text.substr(first + 1, second - first - 1);
        char* end = nullptr;
        const long number = part.empty() ? 0 : std::strtol(part.c_str(), &end, 10);
        // The whole part must be numeric; "12x" leaves end on the x and counts as text.
        if (!part.empty() && end != nullptr && *end == '\0') {
            m_nLastError = static_cast<int>(number);
            if (m_pEvents != nullptr)
                m_pEvents->OnRouteMessage(CRouteEvents::kRouteFailed, number);
        } else {
            trv::GetUserPrompt().ShowMessage("RoutingError", text, trv::MessageKind::Error);
        }
    }
    // Lets WaitForRoute return, since no listing will follow a failed route.
    m_bCancelled = 1;
    Reset();
}

// Called with the number of a finished route. Setting m_bRouteListed releases WaitForRoute; a
// matrix route is also passed on to the listener, while a single route is left for its caller to
// fetch.
void CRoutingMapAndGuide::OnListed(int route)
{
    TRV_TRACE(2, "CRoutingMapAndGuide::OnListed", "Antes poner Fin calculada Ruta");
    // A route released since it was started is no longer anybody's.
    if (route != m_pMatrixRoute && route != m_pSingleRoute)
        return;
    m_bRouteListed = 1;
    HideProgress();
    if (route == m_pMatrixRoute)
        GetRouteCalculated(route);
}

// Turns the percentage of the current block into a position on the whole bar and tells the engine
// whether to go on: false asks it to stop.
bool CRoutingMapAndGuide::OnProgress(int percent)
{
    m_nProgress = percent;
    if (percent >= 0 && m_nProgressTotal > 0) {
        // With offset 200, slice 100 and total 400, a block that is 50 percent done gives (200 +
        // 50) * 100 / 400 = 62.
        const long long position =
            (static_cast<long long>(m_nProgressOffset) + percent * m_nProgressSlice / 100) * 100 /
            m_nProgressTotal;
        // The bar belongs to the main thread.
        trv::GetDispatcher().Post([position] { trv::GetProgress().SetPosition(position, 100); });
    }
    return m_bCancelled == 0;
}

// Blocks the caller until the route is listed or cancelled, but keeps running the dispatcher so
// that posted work such as progress updates is still handled. It sleeps only when nothing was
// waiting, which makes the argument the polling interval.
void CRoutingMapAndGuide::WaitForRoute(int sleepMilliseconds)
{
    while (!m_bRouteListed && !m_bCancelled) {
        if (trv::GetDispatcher().Pump() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(sleepMilliseconds));
    }
}

// Starts a route in the slot of its kind. False means it could not start or, with wait, that it
// ended without a listing. After a start without wait, true says only that the engine is working,
// and m_bBusy stays 1 until the result is collected, an error resets it or the caller clears it.
bool CRoutingMapAndGuide::CalcRoute(int kind, const std::vector<TRoutingPoint>& stations,
                                    const std::string& text, bool wait, int offset, int total)
{
    // A reference, so releasing and creating below update the member itself, which OnListed
    // compares with the number it receives.
    int& slot = kind == TIPO_RUTA ? m_pMatrixRoute : m_pSingleRoute;
    TRV_TRACE(2, "CRoutingMapAndGuide::CalcRoute", "Entro CalcRoute");
    m_bBusy = 1;
    // -1 means that no error number has arrived; GetRouteCalculated passes this value on when a
    // listing fails.
    m_nLastError = -1;
    if (!m_pRouting || !m_bInitialised) {
        // Expected without road data, and asked again at every refresh: said once.
        if (!m_bNoRouteTraced)
            TRV_TRACE(2, "CRoutingMapAndGuide::CalcRoute",
                      "pRouteLister es nulo: sin datos de carreteras no se calculan rutas");
        m_bNoRouteTraced = true;
        m_bBusy = 0;
        return false;
    }
    m_bNoRouteTraced = false;
    // Done before the route is created, because it may close and reopen the engine.
    ApplyRoadClosures();
    ReleaseRoute(slot);
    slot = m_pRouting->NewRoute();
    if (slot <= 0) {
        TRV_TRACE(1, "CRoutingMapAndGuide::CalcRoute", "Error creando nueva ruta");
        slot = 0;
        m_bBusy = 0;
        return false;
    }
    if (!m_pRouting->SetStations(slot, stations)) {
        TRV_TRACE(1, "CRoutingMapAndGuide::CalcRoute",
                  "La función m_pRouteLister->put_RouteStations ha devuelto error");
        m_bBusy = 0;
        return false;
    }
    if (!SetRouteOptions(slot)) {
        TRV_TRACE(1, "CRoutingMapAndGuide::CalcRoute",
                  "La funcion SetRouteOptions ha devuelto FALSE");
        m_bBusy = 0;
        return false;
    }
    // The callers' kill has left m_bCancelled at 1, which would end the wait at once and stop the
    // engine at its first progress call. The flags are reset before StartRoute so that nothing the
    // new route reports is overwritten.
    m_nProgress = 0;
    m_bRouteListed = 0;
    m_bCancelled = 0;
    trv::Progress& progress = trv::GetProgress();
    progress.SetCaption(text);
    // Offset 0 marks the first block of a series and sets the total against which the later blocks
    // are measured.
    if (offset == 0) {
        progress.SetPosition(0, 100);
        m_nProgressTotal = total;
    }
    // The total shrank during a series, so the bar is rescaled. m_nProgressOffset still holds the
    // previous block's offset here: 100 of 400 is 25, times 400 / 200 gives 50, which is 100 of
    // the new 200.
    if (total > 0 && total < m_nProgressTotal) {
        progress.SetPosition(static_cast<long long>(m_nProgressOffset) * 100 / m_nProgressTotal *
                                 (m_nProgressTotal / total),
                             100);
        m_nProgressTotal = total;
    }
    m_nProgressOffset = offset;
    TRV_TRACE(2, "CRoutingMapAndGuide::CalcRoute",
              "Realizamos el calculo de la ruta a través de la función "
              "m_pRouteLister->CalcRouteExtended");
    if (!m_pRouting->StartRoute(slot)) {
        TRV_TRACE(1, "CRoutingMapAndGuide::CalcRoute", "calculando distancia sincrona: %s",
                  "la ruta no existe");
        m_bBusy = 0;
        return false;
    }
    if (wait)
        WaitForRoute(100);
    TRV_TRACE(2, "CRoutingMapAndGuide::CalcRoute", "Salgo CalcRoute");
    // m_bCancelled covers both a kill and an engine error, since OnRouteError sets it too.
    if (wait && (m_bCancelled || !m_bRouteListed))
        return false;
    return true;
}

// Calculates a single route and returns once it is listed, after which GetRouteItinerary and
// GetRouteSteps can read it from its slot.
bool CRoutingMapAndGuide::CalcRouteAndWait(const std::vector<TRoutingPoint>& stations,
                                           const std::string& text)
{
    // Clears the matrix slot only; CalcRoute releases the single slot itself before filling it
    // again.
    KillAndReleaseEverything(TIPO_RUTA, true);
    HideProgress();
    // Started without wait so that the loop below can poll every millisecond instead of every 100,
    // which matters for short routes.
    if (!CalcRoute(TIPO_DISTANCIA, stations, text, false, 0, 100))
        return false;
    WaitForRoute(1);
    m_bBusy = 0;
    return m_bRouteListed && !m_bCancelled;
}

// Lists the route held in the single slot and hands back its number. Returns 0 on success and 1
// when there is no route or it cannot be listed.
int CRoutingMapAndGuide::GetRouteItinerary(int& route, TItinerary& itinerary)
{
    route = m_pSingleRoute;
    if (!m_pRouting || route == 0 || !m_pRouting->ListRoute(route, 2, itinerary))
        return 1;
    return 0;
}

// Compares the closures in the road editor database with those recorded in the road data and
// prepares the data again when they differ. Returns true when there is nothing to do or the
// closures cannot be applied, and false only when preparing or reopening fails.
bool CRoutingMapAndGuide::ApplyRoadClosures()
{
    if (!m_pRouting || m_RoadFolder.empty() || !m_RoadEditorDb.IsOpen())
        return true;
    std::map<long long, std::pair<bool, bool>> closures;
    if (!m_RoadEditorDb.ReadClosures(CRoadEditor::kFirstKind, closures))
        return true;
    const TRoadDataInfo info = ReadRoadDataInfo(m_RoadFolder);
    const std::string wanted = ClosuresText(closures);
    // Equal texts are the usual case and keep this cheap enough to run before each route. Without
    // a recorded extract there is nothing to prepare from.
    if (wanted == info.closures || info.extract.empty())
        return true;
    if (!IsXmlExtractFile(info.extract)) {
        // Remembers the refused set, so the trace appears once for each change of closures and not
        // at each route.
        if (wanted != m_ClosuresNotApplied)
            TRV_TRACE(1, "CRoutingMapAndGuide::ApplyRoadClosures",
                      "Cortes de carreteras no aplicados: [%s] no es un extracto OSM XML",
                      info.extract.c_str());
        m_ClosuresNotApplied = wanted;
        return true;
    }
    TRV_TRACE(2, "CRoutingMapAndGuide::ApplyRoadClosures",
              "Cortes de carreteras cambiados: se preparan de nuevo los datos de [%s]",
              m_RoadFolder.c_str());
    // Prepared beside the data in use and swapped in whole; the engine keeps the old files mapped
    // until it opens the new ones.
    std::string error;
    if (!PrepareRoadData(info.extract, m_RoadFolder, true, error, closures)) {
        TRV_TRACE(1, "CRoutingMapAndGuide::ApplyRoadClosures", "%s", error.c_str());
        return false;
    }
    ++m_nRoadDataPreparations;
    // Points checked on the old data may be cut off on the new.
    m_CheckedPoints.clear();
    m_pRouting->Close();
    if (!m_pRouting->Open(m_RoadFolder, error)) {
        TRV_TRACE(1, "CRoutingMapAndGuide::ApplyRoadClosures", "%s", error.c_str());
        return false;
    }
    return true;
}

// Same slot and return values as GetRouteItinerary, but lists the junctions.
int CRoutingMapAndGuide::GetRouteSteps(int& route, TJunctionListing& steps)
{
    route = m_pSingleRoute;
    if (!m_pRouting || route == 0 || !m_pRouting->ListJunctions(route, steps))
        return 1;
    return 0;
}

// Lists a finished matrix route and delivers it to the listener, or reports the failure after
// clearing the pending routes.
void CRoutingMapAndGuide::GetRouteCalculated(int route)
{
    if (m_pMatrixRoute == 0 && m_pSingleRoute == 0)
        return;
    TItinerary itinerary;
    if (!m_pRouting->ListRoute(route, 1, itinerary)) {
        TRV_TRACE(1, "CRoutingMapAndGuide::GetRouteCalculated",
                  "calculando distancia asíncrona: %s", "la ruta no tiene itinerario");
        if (m_pEvents != nullptr) {
            m_pEvents->ClearPendingRoutes(false);
            m_pEvents->OnRouteMessage(CRouteEvents::kRouteFailed, m_nLastError);
        }
        return;
    }
    // The message carries the address of a local itinerary, valid only during the call: the
    // listener has to read or copy it before returning.
    if (m_pMatrixRoute != 0 && m_pEvents != nullptr)
        m_pEvents->OnRouteMessage(CRouteEvents::kRouteListed,
                                  reinterpret_cast<std::intptr_t>(&itinerary));
}

// Writes the legs of an itinerary into trips from index first onwards, enlarging the list as
// needed, and returns the number of legs. Minutes and kilometres are differences between the two
// rows of a leg, as the rows hold running totals.
int CRoutingMapAndGuide::GetRouteValues(const TItinerary& itinerary, std::vector<TRouteLeg>& trips,
                                        std::size_t first)
{
    TRV_TRACE(2, "CRoutingMapAndGuide::GetRouteValues", "Recogidas las rutas calculadas");
    // The busy flag is lowered on this path too, because collecting the values is what ends a
    // matrix calculation.
    if (itinerary.empty()) {
        m_bBusy = 0;
        return 0;
    }
    double previousDate = itinerary[0].time;
    double previousKm = itinerary[0].km;
    std::size_t entry = first;
    // Rows counted from 1: rows 1-2 are the first leg, 3-4 the second and so on.
    for (std::size_t row = 1; row < itinerary.size(); ++row) {
        const double date = itinerary[row].time;
        const double km = itinerary[row].km;
        // Odd indexes end a leg and even ones start the next. With four rows and first = 5, row 1
        // fills trips[5], row 2 moves to entry 6, row 3 fills trips[6], and the result is 2.
        if ((row + 1) % 2 == 0) {
            if (trips.size() <= entry)
                trips.resize(entry + 1);
            // Times are in days. Rounding to seconds first keeps a difference a hair under 0.0625
            // at 5400 seconds, so 90 minutes do not become 89.
            const long long seconds = std::llround((date - previousDate) * 86400.0);
            trips[entry].minutes = static_cast<int>(seconds / 60);
            trips[entry].km = static_cast<float>(km - previousKm);
        } else {
            ++entry;
        }
        // Also updated on the starting rows, so whatever lies between two legs is counted in
        // neither.
        previousDate = date;
        previousKm = km;
    }
    TRV_TRACE(2, "CRoutingMapAndGuide::GetRouteValues",
              "Guardada la informacion de las rutas y tiempos en la lista de trayectos.");
    m_bBusy = 0;
    return static_cast<int>(itinerary.size() / 2);
}

void CRoutingMapAndGuide::GeoToRouting(double x, double y, int& outX, int& outY)
{
    const TRoutingPoint point = RoutingPointFromDegrees(x, y);
    outX = point.x;
    outY = point.y;
}

// Calculates one origin and destination pair directly, without a route slot, progress or the busy
// flag. The cell holds -1 for both values whenever the result is false.
bool CRoutingMapAndGuide::CalculaDistanciaSincrona(double originX, double originY,
                                                   double destinationX, double destinationY,
                                                   TDistanceCell& cell)
{
    cell.km = -1.0f;
    cell.minutes = -1;
    if (!m_pRouting || !m_bInitialised) {
        TRV_TRACE(1, "CRoutingMapAndGuide::CalculaDistanciaSincrona",
                  "calculando distancia sincrona: %s", "sin datos de carreteras");
        return false;
    }
    if (KillAndReleaseEverything(TIPO_DISTANCIA, true) != 0)
        return false;
    // The synchronous cell reads the parameters' speed table, never the plan's speed file.
    const bool planFile = m_bPlanSpeedFile;
    m_bPlanSpeedFile = false;
    // The flag is put back straight after the profile is built and before any return, so a failure
    // here cannot change the speeds of later matrix routes.
    const bool optionsSet = SetRouteOptions(0);
    m_bPlanSpeedFile = planFile;
    double metres = 0.0;
    double units = 0.0;
    std::string error;
    if (!optionsSet ||
        !m_pRouting->CalculateSync({RoutingPointFromDegrees(originX, originY),
                                    RoutingPointFromDegrees(destinationX, destinationY)},
                                   metres, units, error)) {
        TRV_TRACE(1, "CRoutingMapAndGuide::CalculaDistanciaSincrona",
                  "calculando distancia sincrona: %s", error.c_str());
        m_pRouting->CancelRouting();
        return false;
    }
    cell.km = static_cast<float>(metres * 0.001);
    cell.minutes = UnitsToMinutes(std::floor(units));
    return true;
}

// Appends the points of a route to the list, with minutes stretched or squeezed to fit between
// start and end. If the route fails, nothing is appended.
void CRoutingMapAndGuide::CalcularTramoDosNodos(const std::vector<TRoutingPoint>& stations,
                                                std::vector<TTimedPoint>& points, int start,
                                                int end, const std::string& text)
{
    const int duration = end - start;
    KillAndReleaseEverything(TIPO_RUTA, true);
    TItinerary rows;
    // Waits for the listing, since the rows are read in the same expression. In this listing the
    // times are used as minutes, not as the days GetRouteValues expects.
    if (CalcRoute(TIPO_DISTANCIA, stations, text, true, 0, 100) &&
        m_pRouting->ListRoute(m_pSingleRoute, 3, rows) && !rows.empty()) {
        const int total = static_cast<int>(rows.back().time);
        for (std::size_t row = 0; row < rows.size(); ++row) {
            TTimedPoint point;
            if (row == 0) {
                point.minute = start;
            } else {
                const int elapsed = static_cast<int>(rows[row].time);
                // With start 600, end 660 and a total of 40, a row at 20 gets 600 + 20 * 60 / 40 =
                // 630, and the last row lands exactly on end. A total below 1 would divide by
                // zero, so the elapsed time is added unscaled.
                point.minute = total < 1 ? start + elapsed : start + elapsed * duration / total;
            }
            ParsePoint(rows[row].point, point);
            points.push_back(point);
        }
    }
    ReleaseRoute(m_pSingleRoute);
    m_bBusy = 0;
}

// Calculates one block of the matrix in the matrix slot, first clearing the single slot. Offset
// and total place the block on a progress bar shared by the series.
bool CRoutingMapAndGuide::CalculaDistanciaRealParaEuclideas(
    const std::vector<TRoutingPoint>& stations, bool wait, int offset, int slice, int total)
{
    KillAndReleaseEverything(TIPO_DISTANCIA, true);
    TRV_TRACE(2, "CRoutingMapAndGuide::CalculaDistanciaRealParaEuclideas",
              "Despues del Kill and release everything");
    // Only the first block sets the slice, so a shorter last block does not change the scale.
    if (offset == 0)
        m_nProgressSlice = slice;
    return CalcRoute(TIPO_RUTA, stations, Translate("ActualizaDistanciasEuclideas"), wait, offset,
                     total);
}

// Gives a node's routing point from the cache if CacheNodePoints stored it, otherwise by
// converting its degrees. False means the node is unknown or has no location.
bool CRoutingMapAndGuide::NodePoint(int node, const CSchNodesList& list, TRoutingPoint& point)
{
    if (node >= 0 && static_cast<std::size_t>(node) < m_NodePointCached.size() &&
        m_NodePointCached[static_cast<std::size_t>(node)]) {
        point = m_NodePoints[static_cast<std::size_t>(node)];
        return true;
    }
    const CNode* found = list.GetNode(node);
    if (found == nullptr || !found->HasPoint())
        return false;
    point = RoutingPointFromDegrees(found->x, found->y);
    return true;
}

// Converts the located nodes, orders them so that near ones follow each other, and stores their
// points for NodePoint. Nodes without a location are skipped.
bool CRoutingMapAndGuide::CacheNodePoints(const std::vector<int>& nodes, const CSchNodesList& list)
{
    // Indexed by node number like the cache, so SpatialOrder can look a point up from the node
    // alone.
    std::vector<TRoutingPoint> converted(static_cast<std::size_t>(std::max(list.GetSize(), 0)));
    std::vector<int> located;
    // The box starts inside out so that the first located node sets all four sides.
    int left = INT_MAX;
    int top = INT_MAX;
    int right = INT_MIN;
    int bottom = INT_MIN;
    for (const int node : nodes) {
        const CNode* found = list.GetNode(node);
        if (found == nullptr || !found->HasPoint())
            continue;
        const TRoutingPoint point = RoutingPointFromDegrees(found->x, found->y);
        converted[static_cast<std::size_t>(node)] = point;
        located.push_back(node);
        left = std::min(left, point.x);
        right = std::max(right, point.x);
        top = std::min(top, point.y);
        bottom = std::max(bottom, point.y);
    }
    std::vector<int> ordered;
    // Without located nodes the box would still be inside out, so there is nothing to order.
    if (!located.empty())
        SpatialOrder(located, converted, ordered, left, top, right, bottom);
    trv::Progress& progress = trv::GetProgress();
    progress.SetCaption(Translate("AddingNodes"));
    m_nProgress = 0;
    const long long count = static_cast<long long>(ordered.size());
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        const std::size_t node = static_cast<std::size_t>(ordered[i]);
        m_nProgress = static_cast<int>(i);
        progress.SetPosition(static_cast<long long>(i), count);
        // Both vectors grow together, and new entries count as not cached until their own node is
        // stored.
        if (m_NodePoints.size() <= node) {
            m_NodePoints.resize(node + 1);
            m_NodePointCached.resize(node + 1, 0);
        }
        m_NodePoints[node] = converted[node];
        m_NodePointCached[node] = 1;
    }
    return true;
}

// Rebuilds m_Stations with exactly one point per node in the order given, so a station's index is
// also its row in the results.
void CRoutingMapAndGuide::PlaceNodes(const std::vector<int>& nodes, const CSchNodesList& list)
{
    m_Stations.clear();
    m_Stations.reserve(nodes.size());
    for (const int node : nodes) {
        TRoutingPoint point;
        if (!NodePoint(node, list, point)) {
            // The slot stays so the rows after it keep their places; the engine finds no road
            // there and the cells go to the straight line.
            TRV_TRACE(1, "CRoutingMapAndGuide::situarNodosMapGuide",
                      "Error buscando el nodo %d en la lista de nodos", node);
            point = RoutingPointFromDegrees(kNotLocatedCoordinate, kNotLocatedCoordinate);
        }
        m_Stations.push_back(point);
    }
}

// Tells whether a location can be used for routing. The answer is remembered by converted point,
// so nodes at the same place share it and a bad location is traced only at its first check.
bool CRoutingMapAndGuide::CheckAbnormalNode(double longitude, double latitude,
                                            const std::string& key, const std::string& name)
{
    if (!m_pRouting || !m_bInitialised)
        return false;
    const TRoutingPoint point = RoutingPointFromDegrees(longitude, latitude);
    const auto known = m_CheckedPoints.find(PointKey(point));
    if (known != m_CheckedPoints.end())
        return known->second;
    // Both modes of the check have to succeed; the second is skipped when the first fails.
    const bool routable = m_pRouting->CheckPoint(point, 0) && m_pRouting->CheckPoint(point, 1);
    if (!routable)
        TRV_TRACE(1, "CRoutingMapAndGuide::CheckAbnormalNode", "Error en esta localización %s-%s",
                  key.c_str(), name.c_str());
    m_CheckedPoints.emplace(PointKey(point), routable);
    return routable;
}

std::string CRoutingMapAndGuide::SpeedFile() const
{
    return m_bPlanSpeedFile ? GetTempFolder(1) + "Trevantor.vel" : std::string();
}

// Translates the speed table and the user's parameters into the engine's profile, without reading
// files or touching the engine.
TEngineProfile MakeRouteProfile(const TSpeedTable& table, const CUserParameters& parameters)
{
    TEngineProfile profile;
    // Type 1 is a heavy vehicle and 0 a car; any other value counts as a goods van.
    profile.vehicle = parameters.VehicleType == 1   ? "hgv"
                      : parameters.VehicleType == 0 ? "motorcar"
                                                    : "goods";
    // A 0 to 100 style preference is reduced to two choices: 49 gives the shortest route, 50 the
    // quickest.
    profile.quickest = table.shortestFastest >= 50;
    profile.allClasses = parameters.SaltarBloqueosCarreterasDefecto != 0;
    profile.avoidTolls = table.tollFactor <= 0;
    profile.hazardousGoods = parameters.MercanciasPeligrosas != 0;
    const auto speed = [&](int position) { return static_cast<float>(table.speeds[position]); };
    // The fast and slow variants of a table class go to two neighbouring road classes, so nine
    // table positions fill nine classes. The two resident-area speeds have no class left and are
    // not used.
    profile.speeds[ROAD_MOTORWAY] = speed(MOTORWAY_FAST);
    profile.speeds[ROAD_TRUNK] = speed(MOTORWAY_SLOW);
    profile.speeds[ROAD_PRIMARY] = speed(NATIONAL_FAST);
    profile.speeds[ROAD_SECONDARY] = speed(NATIONAL_SLOW);
    profile.speeds[ROAD_TERTIARY] = speed(COUNTRY_FAST);
    profile.speeds[ROAD_UNCLASSIFIED] = speed(COUNTRY_SLOW);
    profile.speeds[ROAD_RESIDENTIAL] = speed(URBAN_FAST);
    profile.speeds[ROAD_SERVICE] = speed(URBAN_SLOW);
    profile.speeds[ROAD_TRACK] = speed(COUNTRY_PATH);
    return profile;
}

TEngineProfile ReadRouteProfile(const std::string& speedFile)
{
    TSpeedTable table;
    // Gives each position a defined value before reading, so one that the read leaves alone counts
    // as 80.
    table.speeds.fill(80);
    ReadSpeedTable(table, speedFile);
    TRV_TRACE(3, "CRoutingMapAndGuide::SetRouteOptions",
              "ResidentAreas %d/%d sin clase de carretera equivalente",
              table.speeds[RESIDENT_AREAS_FAST], table.speeds[RESIDENT_AREAS_SLOW]);
    return MakeRouteProfile(table, UserParameters());
}

// Reads the profile afresh at each call, so changed speeds or parameters take effect with the next
// route.
TEngineProfile CRoutingMapAndGuide::RouteProfile()
{
    const TEngineProfile profile = ReadRouteProfile(SpeedFile());
    // The road data knows neither tolls nor hazardous-goods closures: say so once.
    if (profile.avoidTolls && !m_bTollTraced) {
        TRV_TRACE(1, "CRoutingMapAndGuide::SetRouteOptions",
                  "Evitar peajes no es posible con los datos de carreteras");
        m_bTollTraced = true;
    }
    // GetStateGroup shares this flag, so whichever of the two runs first gives the only trace.
    if (profile.hazardousGoods && !m_bHazardTraced) {
        TRV_TRACE(1, "CRoutingMapAndGuide::SetRouteOptions",
                  "Las restricciones de mercancías peligrosas no se aplican");
        m_bHazardTraced = true;
    }
    return profile;
}

// Sends the current profile to the engine. It applies to the engine and not to one route, which is
// why the argument is unused and CalculaDistanciaSincrona can pass 0.
bool CRoutingMapAndGuide::SetRouteOptions(int /*route*/)
{
    TRV_TRACE(2, "CRoutingMapAndGuide::SetRouteOptions", "SetRouteOptions");
    const TEngineProfile profile = RouteProfile();
    TRV_TRACE(2, "CRoutingMapAndGuide::SetRouteOptions", "Speeds y blocks tolls");
    std::string error;
    if (!m_pRouting || !m_pRouting->SetProfile(profile, error)) {
        trv::GetUserPrompt().ShowMessage("Error en set route options",
                                         "Error en set route options: " + error,
                                         trv::MessageKind::Error);
        return false;
    }
    return true;
}

// Appends the nodes to ordered by splitting the box into four quarters and recursing into each one
// that has nodes, so neighbours end up close together in the list. The box must contain the points
// of all the nodes.
void SpatialOrder(const std::vector<int>& nodes, const std::vector<TRoutingPoint>& points,
                  std::vector<int>& ordered, int x0, int y0, int x1, int y1)
{
    // The size test ends the recursion for nodes at the same point, which no split could separate;
    // they keep the order they came in.
    if (nodes.size() == 1 || (std::llabs(static_cast<long long>(x1) - x0) < 2 &&
                              std::llabs(static_cast<long long>(y1) - y0) < 2)) {
        ordered.insert(ordered.end(), nodes.begin(), nodes.end());
        return;
    }
    // Added as long long because two large int coordinates would overflow before the division.
    const int mx = static_cast<int>((static_cast<long long>(x0) + x1) / 2);
    const int my = static_cast<int>((static_cast<long long>(y0) + y1) / 2);
    std::vector<int> groups[4];
    for (const int node : nodes) {
        const TRoutingPoint& point = points[static_cast<std::size_t>(node)];
        // Bit 0 is the right half and bit 1 the upper y half. In a box from 0 to 7 the middle is
        // 3, so x = 3 goes left and x = 4 goes right.
        groups[(point.x > mx ? 1 : 0) + (point.y > my ? 2 : 0)].push_back(node);
    }
    // In the same order as the group numbers, and split at mx and mx + 1 to match the comparison
    // above, so each point stays inside its own rectangle.
    const int rectangles[4][4] = {
        {x0, y0, mx, my}, {mx + 1, y0, x1, my}, {x0, my + 1, mx, y1}, {mx + 1, my + 1, x1, y1}};
    for (int group = 0; group < 4; ++group)
        if (!groups[group].empty())
            SpatialOrder(groups[group], points, ordered, rectangles[group][0], rectangles[group][1],
                         rectangles[group][2], rectangles[group][3]);
}

namespace {

// Doubles as the full file name of the template, which is the suffix with no company in front.
constexpr const char* kRoadEditorSuffix = "_RE5.mdb";
constexpr const char* kAuthorName = "Trevantor";
constexpr const char* kAuthorDescription = "Cortar Carreteras";

bool FileExists(const std::string& path)
{
    // The error_code overload makes an unreadable path count as missing instead of throwing.
    std::error_code ignored;
    return !path.empty() && std::filesystem::is_regular_file(path, ignored);
}

// The database to open: the plan's, an existing company-name one, or the company alias's, made
// from the template (itself made when missing) without overwriting an existing one.
std::string ChooseRoadEditorDb(const std::string& planRoadEditorDb)
{
    const std::string folder = trv::GetProgramFolder() + "Configuration/";
    const std::string aliasDb = folder + trv::GetCompanyAlias() + kRoadEditorSuffix;
    const std::string templateDb = folder + kRoadEditorSuffix;
    const std::string companyName = trv::GetCompanyName();
    if (FileExists(planRoadEditorDb)) {
        TRV_TRACE(2, "CRoutingMapAndGuide::LookforStreetModel",
                  "Path BDD Editor desde Solucion Carreteras=[%s]", planRoadEditorDb.c_str());
        return planRoadEditorDb;
    }
    // Without a company name the name's database would be the template itself.
    const std::string nameDb = folder + companyName + kRoadEditorSuffix;
    if (!companyName.empty() && FileExists(nameDb)) {
        TRV_TRACE(2, "CRoutingMapAndGuide::LookforStreetModel",
                  "Path BDD Editor existente Carreteras=[%s]", nameDb.c_str());
        return nameDb;
    }
    std::error_code error;
    // Errors from here and from the copy are not examined; they show up when LookforStreetModel
    // fails to open the returned path.
    std::filesystem::create_directories(folder, error);
    if (!FileExists(templateDb)) {
        // The inner scope ends the life of this object before the template is copied.
        CRoadEditorDb made;
        made.Open(templateDb);
    }
    // With an empty alias both paths are the same file and there is nothing to copy.
    if (aliasDb != templateDb)
        std::filesystem::copy_file(templateDb, aliasDb,
                                   std::filesystem::copy_options::skip_existing, error);
    TRV_TRACE(2, "CRoutingMapAndGuide::LookforStreetModel",
              "Path BDD Editor No-Existía Carreteras=[%s]", aliasDb.c_str());
    return aliasDb;
}

} // namespace

// Opens the road editor database and sets up the symbol layers. Returns at once when already
// loaded; after a failed open the loaded flag stays false, so the next call tries again.
void CRoutingMapAndGuide::LookforStreetModel(bool showAllSymbols,
                                             const std::string& planRoadEditorDb)
{
    if (m_bStreetModelLoaded)
        return;
    const std::string path = ChooseRoadEditorDb(planRoadEditorDb);
    m_RoadsLayer.symbolLayers.clear();
    m_RoadsLayer.symbolLayerMask = showAllSymbols ? 956 : 128;
    for (int symbolLayer :
         showAllSymbols ? std::vector<int>{4, 8, 16, 32, 64, 128, 256} : std::vector<int>{128})
        m_RoadsLayer.symbolLayers[symbolLayer] = 2.0;
    TRV_TRACE(2, "CRoutingMapAndGuide::LookforStreetModel", "Antes de put_tablepath");
    if (!m_RoadEditorDb.Open(path)) {
        TRV_TRACE(1, "CRoutingMapAndGuide::LookforStreetModel", "Arrancando RoadEditor %s: %s",
                  path.c_str(), m_RoadEditorDb.LastError().c_str());
        return;
    }
    TRV_TRACE(2, "CRoutingMapAndGuide::LookforStreetModel", "Despues de put_TablePath");
    GetStateGroup(showAllSymbols);
    m_bStreetModelLoaded = true;
}

// Drops the current database and opens the one that applies now. The loaded flag must be cleared
// first, or LookforStreetModel would return without opening anything.
void CRoutingMapAndGuide::ReloadStreetModel(const std::string& planRoadEditorDb)
{
    m_RoadEditorDb.Release();
    m_bStreetModelLoaded = false;
    // Author numbers belong to one database, so the old one cannot be carried over.
    m_nAuthorId = -1;
    LookforStreetModel(UserParameters().MostrarTodosSimbolosCarreteras != 0, planRoadEditorDb);
}

// Prepares the settings of an open database: attributes, author and reference date.
void CRoutingMapAndGuide::GetStateGroup(bool showAllSymbols)
{
    if (!m_RoadEditorDb.IsOpen())
        return;
    TRoadEditorSettings& settings = m_RoadEditorDb.Settings();
    EnableSegmentAttributes(settings, m_RoadsLayer, showAllSymbols);
    if (UserParameters().MercanciasPeligrosas != 0 && !m_bHazardTraced) {
        // The road data carries no truck attribute sets to add.
        TRV_TRACE(1, "CRoutingMapAndGuide::GetStateGroup",
                  "Mercancias peligrosas: los datos de carreteras no tienen atributos de camion");
        m_bHazardTraced = true;
    }
    m_nAuthorId = m_RoadEditorDb.FindAuthor(kAuthorName);
    // The author is added only when the search finds none, so reopening a database reuses the same
    // entry. A number still negative after this is traced and stored as it is.
    if (m_nAuthorId < 0)
        m_nAuthorId = m_RoadEditorDb.AddAuthor(kAuthorName, kAuthorDescription);
    if (m_nAuthorId < 0)
        TRV_TRACE(1, "CRoutingMapAndGuide::GetStateGroup", "%s: %s", kAuthorName,
                  m_RoadEditorDb.LastError().c_str());
    // Taken once, when the database is opened, and not renewed by later routes.
    settings.referenceDate = trv::OleDate::GetCurrentTime().GetValue();
    settings.authorId = static_cast<int>(m_nAuthorId);
    m_bStreetModelLoaded = true;
}

// Switches the listed attributes off in the settings and, only when all symbols are shown, gives
// them and some others a style in the layer. The two attribute lists are separate.
void CRoutingMapAndGuide::EnableSegmentAttributes(TRoadEditorSettings& settings, TRoadsLayer& layer,
                                                  bool showAllSymbols)
{
    for (int attribute : {5, 6, 45, 46, 47})
        settings.attributes[attribute] = false;
    if (!showAllSymbols)
        return;
    // Creates or updates the style and returns a reference, so a caller can refine it further.
    // Without a name the style keeps the one it has.
    const auto switchOn = [&](int attribute, const char* name = "") -> TSegmentAttributeStyle& {
        TSegmentAttributeStyle& style = layer.attributes[attribute];
        style.on = true;
        style.scale = 5.0;
        if (*name != '\0')
            style.name = name;
        return style;
    };
    for (int attribute : {45, 46, 47})
        switchOn(attribute);
    switchOn(71, "CLOSEDHZRDGOODS");
    switchOn(72, "EXPLOSIVES");
    switchOn(73, "CLOSEDH2O");
    for (int attribute : {77, 78}) {
        TSegmentAttributeStyle& style = switchOn(attribute);
        style.colour = 11145471;
        style.width = 150;
        style.pattern = 0;
        style.size = 1.2;
    }
    switchOn(5);
    switchOn(6);
}
