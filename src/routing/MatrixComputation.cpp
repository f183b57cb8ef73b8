// The road matrix of a class: on the engine's thread, or split over worker processes.
#include "KLV/Folders.h"
#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "containers/BoolTable.h"
#include "params/ParameterFiles.h"
#include "platform/Dispatcher.h"
#include "platform/Process.h"
#include "platform/Profile.h"
#include "platform/ProgramFolder.h"
#include "platform/Progress.h"
#include "platform/Text.h"
#include "platform/UserPrompt.h"
#include "routing/MatrixWorker.h"
#include "routing/RoutingContext.h"
#include "routing/RoutingMapAndGuideClient.h"
#include "routing/StraightLineDistances.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace {

// Settings are looked up under exactly this spelling; with another one the calls below would
// return their fallbacks.
constexpr const char* kWorkerSection = "Enviroment options";
using Clock = std::chrono::steady_clock;

// Waits on the main thread, running what other threads posted to it.
void PumpAndSleep()
{
    // Sleeps only when nothing was waiting, so a backlog of posted calls is worked off without
    // pauses while an idle wait costs little processor time.
    if (trv::GetDispatcher().Pump() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// A routed cell as both paths store it: minutes corrected for starting and stopping; a cell
// without a route stays negative for the negative check.
void StoreRoutedCell(TDistanceCell& target, float km, int minutes)
{
    target.km = km;
    target.minutes = minutes;
    if (km > 0.0f && minutes > 0)
        ApplyStartStopCorrection(target);
}

} // namespace

// hardware_concurrency may return 0 when the number is unknown, hence the floor of one.
// TimePerMatrix is in seconds: the fallback 5 gives 5000 milliseconds, and a setting of 0 or less
// is raised to 1 second.
void TMatrixWorkerSettings::Read()
{
    const std::string file = ConfigurationFile();
    const int processors = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    workers = std::max(1, trv::GetProfileInt(kWorkerSection, "NumProcsMatrix", processors, file));
    allowanceMilliseconds =
        1000 * std::max(1, trv::GetProfileInt(kWorkerSection, "TimePerMatrix", 5, file));
}

// The time a worker's progress may stand still grows with the number of workers and with each
// restart so far. Four workers with an allowance of 5000 and no restarts get 4 * 5000 = 20000
// milliseconds; a restart adds four times restartStepMilliseconds.
long long TMatrixWorkerSettings::StallMilliseconds(int workerCount, int restarts) const
{
    return static_cast<long long>(workerCount) *
           (allowanceMilliseconds + static_cast<long long>(restarts) * restartStepMilliseconds);
}

// The folder and the program name are joined without a separator, so the folder has to end with
// one.
std::string CRoutingMapAndGuide::MatrixWorkerPath() const
{
    return m_MatrixWorkerPath.empty() ? trv::GetProgramFolder() + kMatrixWorkerProgram
                                      : m_MatrixWorkerPath;
}

// Takes positions in the node list, not node numbers, and maps them to matrix rows through
// m_MatrixRows. Null means that one of the two nodes has no row in this matrix, and callers have
// to skip the pair.
TDistanceCell* CRoutingMapAndGuide::MatrixCell(int origin, int destination)
{
    const int row = m_MatrixRows[static_cast<std::size_t>(origin)];
    const int column = m_MatrixRows[static_cast<std::size_t>(destination)];
    if (row < 0 || column < 0)
        return nullptr;
    return &m_pMatrix->Cell(row, column);
}

// Prepares the matrix and picks the source of its cells: the road engine or workers, or straight
// lines when there is no road data or the workers fail. True with the straight-line flag set is
// the result without road data. After failing workers the matrix is filled as well, but the result
// is false.
bool CRoutingMapAndGuide::CalculateMatrix(int highestRow, const std::vector<int>& nodes,
                                          CDistancesArray& matrix, const trv::OleDate& date,
                                          int routeMode, int vehicleType)
{
    m_nProgressSlice = m_nProgressTotal = highestRow;
    m_nProgressOffset = 0;
    // Only the addresses are kept: the engine's result handler and the output reader work through
    // them, so both objects must live until the calculation ends.
    m_pMatrix = &matrix;
    m_pNodes = &nodes;
    // The matrix honours the road editor's latest closures.
    ApplyRoadClosures();
    matrix.Free();
    matrix.SetRoutingValues(routeMode, vehicleType);
    // Rows are numbered from 0 to highestRow, which takes one more than the highest.
    matrix.Allocate(highestRow + 1);
    if (nodes.empty())
        return false;
    const CClasificacionNodos& partition = RoutingContext().partition;
    m_MatrixRows.clear();
    for (const int node : nodes) {
        const TTranslationEntry entry = partition.FindEntry(node);
        // One entry per node, in list order, so that positions stay aligned; -1 keeps the place of
        // a node without a usable row.
        m_MatrixRows.push_back(entry.Exists() && entry.row < matrix.GetNodeCount() ? entry.row
                                                                                   : -1);
    }
    matrix.SetDate(date);
    // A single node has nothing to route; its one cell gets the default value.
    if (nodes.size() == 1) {
        if (TDistanceCell* own = MatrixCell(0, 0))
            *own = TDistanceCell{};
        return true;
    }
    if (!m_pRouting || !m_bInitialised) {
        SayStraightLines(m_RoadDataProblem.empty() ? "no road data has been opened"
                                                   : m_RoadDataProblem);
        FillStraightLineMatrix(matrix, nodes);
        matrix.SetStraightLineFlag(1);
        return true;
    }
    // Reset for each matrix, since the flag is only ever raised further down and an old failure
    // would discard a good result.
    m_bWorkersFailed = false;
    const bool result = CalculateDistancesAndWriteDst(nodes, matrix, date);
    if (m_bWorkersFailed) {
        // Workers that kept failing leave the class to the straight line.
        SayStraightLines("the matrix workers failed (see the trace)");
        // Some blocks may already have been stored before the failure, so the matrix is emptied
        // and filled anew rather than left mixed.
        matrix.Free();
        matrix.Allocate(highestRow + 1);
        matrix.SetDate(date);
        FillStraightLineMatrix(matrix, nodes);
        matrix.SetStraightLineFlag(1);
        return false;
    }
    return result;
}

// Keeps the reason in m_StraightLinesReason, besides the trace, the progress caption and the
// warning to the user.
void CRoutingMapAndGuide::SayStraightLines(const std::string& reason)
{
    m_StraightLinesReason = reason;
    TRV_TRACE(1, "CRoutingMapAndGuide::CalculateMatrix",
              "Distancias en linea recta en lugar de carreteras: %s", reason.c_str());
    const std::string text = TranslateFormat("StraightLineDistancesUsed", reason);
    trv::GetProgress().SetCaption(text);
    trv::GetUserPrompt().ShowMessage("StraightLineDistancesUsed", text, trv::MessageKind::Warning);
}

// Runs one calculation from start to finish: places the nodes, lets the workers or the engine fill
// the cells, then repairs the pairs without a route. m_bCancelled is raised both by the user's
// cancel and by failures, so false covers either case.
bool CRoutingMapAndGuide::CalculateDistancesAndWriteDst(const std::vector<int>& nodes,
                                                        CDistancesArray& matrix,
                                                        const trv::OleDate& date)
{
    m_bBusy = 1;
    matrix.SetDate(date);
    KillAndReleaseEverything(TIPO_RUTA, true);
    trv::Progress& progress = trv::GetProgress();
    progress.SetCaption(Translate("DistanceArray_No_Num_MS5"));
    progress.SetPosition(0, 100);
    // Both flags must be down before the calculation starts, because the wait loops end on them.
    m_bMatrixDone = 0;
    m_bCancelled = 0;
    PlaceNodes(nodes, RoutingContext().nodes);
    const std::string program = MatrixWorkerPath();
    std::error_code ignored;
    // Execute permission alone would also accept a folder, where it means the right to enter; the
    // second test demands a real file. The error_code keeps that test from throwing.
    if (::access(program.c_str(), X_OK) == 0 &&
        std::filesystem::is_regular_file(program, ignored)) {
        TRV_TRACE(2, "CRoutingMapAndGuide::CalculateDistancesAndWriteDst", "Multicore");
        CalcMatrixMulticore(program);
    } else {
        TRV_TRACE(2, "CRoutingMapAndGuide::CalculateDistancesAndWriteDst", "MonoCore");
        CalcMatrixMonocore();
    }
    m_bBusy = 0;
    HideProgress();
    // After the bar is hidden, so that a caption saying which places got straight lines stays.
    if (!m_bCancelled) {
        // Every place is first taken to be on the roads; ComprobarNegativos then unmarks those
        // that got straight lines, so it has to come second.
        for (const int node : nodes)
            m_PlacesOnRoads[node] = true;
        ComprobarNegativos(nodes, m_pPendingNodes);
    }
    return m_bCancelled == 0;
}

// Asks the engine for the square matrix of all stations against themselves and waits. The wait
// ends through FillMatrixFromArrays, which raises m_bMatrixDone for a good result and m_bCancelled
// for one that does not fit.
void CRoutingMapAndGuide::CalcMatrixMonocore()
{
    if (!SetRouteOptions(0)) {
        TRV_TRACE(1, "CRoutingMapAndGuide::CalcMatrixMonocore",
                  "La funcion SetRouteOptions ha devuelto FALSE");
        m_bCancelled = 1;
        return;
    }
    // Events are connected before the start, so that the result cannot arrive with nobody
    // listening.
    AdviseEvents();
    if (!m_pRouting->StartMatrix(m_Stations, m_Stations)) {
        TRV_TRACE(1, "CRoutingMapAndGuide::CalcMatrixMonocore", "Error creando nueva ruta");
        m_bCancelled = 1;
        return;
    }
    m_nProgress = 0;
    bool cancelAsked = false;
    while (!m_bMatrixDone && !m_bCancelled) {
        // The engine answers a cancel with its error event, which ends the wait.
        if (!cancelAsked && trv::GetProgress().IsCancelled()) {
            cancelAsked = true;
            m_pRouting->CancelRouting();
        }
        PumpAndSleep();
    }
    m_Stations.clear();
}

void CRoutingMapAndGuide::OnMatrixResult(const std::vector<double>& metres,
                                         const std::vector<double>& units, int columns)
{
    FillMatrixFromArrays(metres, units, columns);
}

// Expects both arrays row by row, origin first. With three nodes the pair from origin 1 to
// destination 2 is at 1 * 3 + 2 = 5. Nothing is stored unless the column count matches the nodes
// and both arrays hold the full square.
void CRoutingMapAndGuide::FillMatrixFromArrays(const std::vector<double>& metres,
                                               const std::vector<double>& units, int columns)
{
    if (m_pMatrix == nullptr || m_pNodes == nullptr)
        return;
    const int count = static_cast<int>(m_pNodes->size());
    const std::size_t needed = static_cast<std::size_t>(count) * static_cast<std::size_t>(count);
    if (columns != count || metres.size() < needed || units.size() < needed) {
        TRV_TRACE(1, "CRoutingMapAndGuide::FillMatrixFromArrays",
                  "La matriz calculada no corresponde a los nodos");
        m_bCancelled = 1;
        return;
    }
    for (int origin = 0; origin < count; ++origin) {
        for (int destination = 0; destination < count; ++destination) {
            TDistanceCell* cell = MatrixCell(origin, destination);
            if (cell == nullptr)
                continue;
            const std::size_t at = static_cast<std::size_t>(origin) * count + destination;
            // Negative metres mean no route. The cell stays at -1 until ComprobarNegativos
            // replaces it.
            if (metres[at] < 0.0) {
                *cell = {-1.0f, -1};
                continue;
            }
            // The list may name a node twice. The distance between the two is set to 0, which also
            // keeps StoreRoutedCell from adding the start and stop correction.
            const bool sameNode = (*m_pNodes)[static_cast<std::size_t>(origin)] ==
                                  (*m_pNodes)[static_cast<std::size_t>(destination)];
            // Metres become kilometres: 12500 gives 12.5.
            StoreRoutedCell(*cell, sameNode ? 0.0f : static_cast<float>(metres[at] * 0.001),
                            UnitsToMinutes(units[at]));
        }
    }
    m_bMatrixDone = 1;
}

// Stores one worker's block of rows, each over all columns. The offset is the first row of the
// block and moves on only after success: with seven nodes in blocks of 4 and 3, the second call
// starts at 4 and fills rows 4 to 6.
bool CRoutingMapAndGuide::ReadMatrixOutput(const std::string& path, int rows, int& offset)
{
    const int columns = static_cast<int>(m_pNodes->size());
    std::vector<TMatrixOutputCell> cells;
    std::string error;
    if (offset < 0 || offset + rows > columns ||
        !ReadMatrixOutputFile(path, rows, columns, cells, error)) {
        TRV_TRACE(1, "CRoutingMapAndGuide::ReadMatrixOutput", "%s", error.c_str());
        return false;
    }
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            TDistanceCell* cell = MatrixCell(offset + row, column);
            if (cell == nullptr)
                continue;
            const TMatrixOutputCell& read =
                cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
                      static_cast<std::size_t>(column)];
            StoreRoutedCell(*cell, read.km, static_cast<int>(read.minutes));
        }
    }
    offset += rows;
    return true;
}

// Replaces each cell with negative minutes or kilometres by the straight-line estimate, then
// refuses those that touch a cut-off place. If the pairs (3,7) and (7,3) both fail, nodes 3 and 7
// end with a pending count of 2 each.
void CRoutingMapAndGuide::ComprobarNegativos(const std::vector<int>& nodes,
                                             std::vector<TPendingNode>* pending)
{
    const int count = static_cast<int>(nodes.size());
    // Keeps one entry per node and counts its failed cells; without a pending list nothing is
    // counted.
    const auto countPending = [pending](int node) {
        if (pending == nullptr)
            return;
        const auto found =
            std::find_if(pending->begin(), pending->end(),
                         [node](const TPendingNode& entry) { return entry.node == node; });
        if (found != pending->end())
            ++found->count;
        else
            pending->push_back({node, 1});
    };
    const CSchNodesList& list = RoutingContext().nodes;
    const double speed = StraightLineSpeed();
    std::vector<int> failing;
    std::vector<std::pair<int, int>> failedCells;
    for (int origin = 0; origin < count; ++origin) {
        for (int destination = 0; destination < count; ++destination) {
            TDistanceCell* cell = MatrixCell(origin, destination);
            if (cell == nullptr || (cell->minutes >= 0 && cell->km >= 0.0f))
                continue;
            const int a = nodes[static_cast<std::size_t>(origin)];
            const int b = nodes[static_cast<std::size_t>(destination)];
            // The estimate a straight-line class would hold, never a free trip.
            *cell = TDistanceCell{};
            const CNode* from = list.GetNode(a);
            const CNode* to = list.GetNode(b);
            // If either node is missing from the list there are no coordinates to measure, and the
            // cell keeps its default value.
            if (from != nullptr && to != nullptr)
                SetStraightLineCell(*m_pMatrix, m_MatrixRows[static_cast<std::size_t>(origin)],
                                    m_MatrixRows[static_cast<std::size_t>(destination)], from->x,
                                    from->y, to->x, to->y, speed);
            // The pair no longer counts as routed. The table is addressed by column, then row, and
            // may be smaller than the node numbers, hence the bounds test.
            if (m_pRoutedPairs != nullptr && b < m_pRoutedPairs->GetColumns() &&
                a < m_pRoutedPairs->GetRows())
                m_pRoutedPairs->ClearBit(b, a);
            m_bNegativeCells = 1;
            countPending(a);
            // A node that fails against itself is counted once, not twice.
            if (b != a)
                countPending(b);
            failing.push_back(a);
            failing.push_back(b);
            // Positions are kept, not node numbers, because MatrixCell takes positions; its result
            // was not null for these pairs, so the loop below can write through it directly.
            failedCells.emplace_back(origin, destination);
            TRV_TRACE(1, "CRoutingMapAndGuide::ComprobarNegativos",
                      "La distancia entre Los Nodos (%d,%d) esta mal, la dejamos para euclideas", a,
                      b);
        }
    }
    // Called once after all cells are seen, and also with no failures, since it rebuilds
    // m_CheckedNodes too.
    const std::vector<int> cutOff = ListUnroutableNodes(failing);
    // A straight line to a place the roads lead to but no longer reach (a closure cut it off)
    // would be shorter and quicker than the road it lost: its legs are refused instead.
    for (const auto& [origin, destination] : failedCells) {
        const int a = nodes[static_cast<std::size_t>(origin)];
        const int b = nodes[static_cast<std::size_t>(destination)];
        // The search needs sorted numbers, which cutOff has because it is collected in the order
        // of the sorted failing nodes. Only failed cells are refused; routed legs of the same
        // place keep their values.
        if (std::binary_search(cutOff.begin(), cutOff.end(), a) ||
            std::binary_search(cutOff.begin(), cutOff.end(), b))
            *MatrixCell(origin, destination) = TDistanceCell{kRefusedLegKm, kRefusedLegMinutes};
    }
}

// Tells which places caused the failures, records and reports them, and returns the cut-off ones:
// those the engine finds a road for although the fuller check rejects them. The argument may hold
// duplicates and is sorted in a copy. The engine must exist, as m_pRouting is used unchecked.
std::vector<int> CRoutingMapAndGuide::ListUnroutableNodes(std::vector<int> failing)
{
    std::sort(failing.begin(), failing.end());
    failing.erase(std::unique(failing.begin(), failing.end()), failing.end());
    const CSchNodesList& list = RoutingContext().nodes;
    // Of the nodes with a failed pair, those the roads do not reach are at fault; the others only
    // lost their pairs with them.
    std::vector<int> unroutable;
    std::vector<int> cutOff;
    for (const int node : failing) {
        const CNode* found = list.GetNode(node);
        if (found != nullptr && found->HasPoint() &&
            CheckAbnormalNode(found->x, found->y, std::to_string(node), found->city))
            continue;
        // Nodes that are unknown or have no point land here as well, but they cannot be cut off,
        // since there is no position to ask the engine about.
        unroutable.push_back(node);
        if (found != nullptr && found->HasPoint() &&
            m_pRouting->CheckPoint(RoutingPointFromDegrees(found->x, found->y), 0))
            cutOff.push_back(node);
    }
    // Failed pairs whose places all reach the roads elsewhere (a one-way street, a closed
    // bridge) still are straight lines: both places are named.
    const std::vector<int>& straight = unroutable.empty() ? failing : unroutable;
    for (const int node : straight)
        m_PlacesOnRoads[node] = false;
    // Rebuilt over the whole node list, not just this matrix's nodes. A node's number is its index
    // in that list, which is why the index can be searched among the unroutable numbers.
    m_CheckedNodes.RemoveAll();
    for (int index = 0; index < list.GetSize(); ++index)
        m_CheckedNodes.AppendChecked(
            list.GetNode(index), !std::binary_search(unroutable.begin(), unroutable.end(), index));
    // With only pairs at fault the places are marked above, but no message is shown.
    if (unroutable.empty())
        return cutOff;
    std::vector<std::string> lines;
    for (const int node : unroutable) {
        const CNode* found = list.GetNode(node);
        const bool lost = std::binary_search(cutOff.begin(), cutOff.end(), node);
        // The position is written latitude first, as y and then x.
        lines.push_back((found == nullptr
                             ? std::to_string(node)
                             : std::to_string(node) + ": " + found->postcode + " " + found->city +
                                   " (" + trv::FormatDouble(found->y, 5) + ", " +
                                   trv::FormatDouble(found->x, 5) + ")") +
                        (lost ? ": beside a road that no route reaches (a closure?); its legs are "
                                "refused"
                              : ": no road near it; straight lines"));
    }
    SayStraightLinesFor(lines);
    return cutOff;
}

std::vector<int> CRoutingMapAndGuide::StraightLinePlaces() const
{
    std::vector<int> straight;
    for (const auto& [node, onRoads] : m_PlacesOnRoads)
        if (!onRoads)
            straight.push_back(node);
    return straight;
}

void CRoutingMapAndGuide::SayStraightLinesFor(const std::vector<std::string>& lines)
{
    TRV_TRACE(1, "CRoutingMapAndGuide::ComprobarNegativos",
              "Nodos sin carretera, distancias en linea recta: %d", static_cast<int>(lines.size()));
    for (const std::string& line : lines)
        TRV_TRACE(1, "CRoutingMapAndGuide::ComprobarNegativos", "Sin carretera: %s", line.c_str());
    trv::GetProgress().SetCaption(Translate("NodesNotOnRoads"));
    trv::GetUserPrompt().ShowMessageList("NodesNotOnRoads", Translate("NodesNotOnRoads"), lines);
}

// Splits the rows over worker processes that exchange files with this one: an input, an output and
// a progress file per worker, told apart by its index. A watcher thread supervises the processes
// while this thread keeps pumping posted calls; the outputs are read only after the watcher has
// ended.
void CRoutingMapAndGuide::CalcMatrixMulticore(const std::string& program)
{
    const std::string folder = CreateTempFolder();
    const std::string roadEditorDb = m_RoadEditorDb.IsOpen() ? m_RoadEditorDb.Path() : "";
    TRV_TRACE(2, "CRoutingMapAndGuide::CalcMatrixMulticore", "Leyendo path RE: %s",
              roadEditorDb.c_str());
    const std::string speedFile = m_bPlanSpeedFile ? SpeedFile() : SpeedTableFilePath;
    TRV_TRACE(2, "CRoutingMapAndGuide::CalcMatrixMulticore", "Leyendo path Velocidades: %s",
              speedFile.c_str());
    // The workers route with what the engine here would: nothing of it is read again by them.
    const TMatrixRouting routing{m_RoadFolder, roadEditorDb, RouteProfile()};
    // Settings given beforehand are kept; otherwise they are read from the configuration for each
    // matrix.
    if (!m_bWorkerSettingsSet)
        m_WorkerSettings.Read();
    TRV_TRACE(2, "CRoutingMapAndGuide::CalcMatrixMulticore", "Procesadores Matrices=%d",
              m_WorkerSettings.workers);
    const std::vector<TMatrixBlock> blocks =
        SplitMatrixRows(static_cast<int>(m_Stations.size()), m_WorkerSettings.workers);
    // Clears files of an earlier run first, since an old progress or output file would pass for a
    // result of this one.
    EndWorkers(folder);
    std::vector<std::string> commandLines;
    {
        // The lock has its own scope because EndWorkers takes the same mutex, and locking it twice
        // on one thread would be an error.
        const std::lock_guard<std::mutex> lock(m_WorkersLock);
        for (std::size_t worker = 0; worker < blocks.size(); ++worker) {
            const int index = static_cast<int>(worker);
            // The input must be complete on disk before its worker starts. If one cannot be
            // written, the workers already running are ended below.
            if (!WriteMatrixInput(MatrixInputFile(folder, index), m_Stations, blocks[worker],
                                  routing)) {
                TRV_TRACE(1, "CRoutingMapAndGuide::CalcMatrixMulticore", "No se puede escribir %s",
                          MatrixInputFile(folder, index).c_str());
                m_bWorkersFailed = true;
                break;
            }
            char arguments[64];
            std::snprintf(arguments, sizeof arguments, "%d %d ", static_cast<int>(::getpid()),
                          index);
            // Process id, worker index, both quoted paths and the first row of the block, such as
            // 4120 1 "..." "..." 50. The line is kept so that the watcher can restart the worker
            // with the same task.
            commandLines.push_back(arguments + ("\"" + roadEditorDb + "\" \"" + speedFile + "\" " +
                                                std::to_string(blocks[worker].first)));
            m_WorkerProcesses.push_back(StartProcess(false, program, commandLines.back()));
        }
    }
    if (m_bWorkersFailed) {
        EndWorkers(folder);
        m_bCancelled = 1;
        return;
    }
    // Set before the thread exists, as the watcher reads both from its first round on.
    m_bStopWatcher = false;
    m_nWorkerRestarts = 0;
    std::thread watcher([this, commandLines] { CalcMatrixWatcherThread(commandLines); });
    bool stopAsked = false;
    // Waits for m_bMatrixDone alone, which the watcher raises last on each of its ways out. A
    // cancel therefore only asks the watcher to stop, and it ends the processes itself.
    while (!m_bMatrixDone) {
        if (!stopAsked && trv::GetProgress().IsCancelled()) {
            stopAsked = true;
            m_bStopWatcher = true;
        }
        PumpAndSleep();
    }
    watcher.join();
    // Progress the watcher posted last.
    trv::GetDispatcher().Pump();
    // The user's cancel holds even when the workers finished in the meantime.
    if (stopAsked)
        m_bCancelled = 1;
    int offset = 0;
    // Blocks are read in the order they were split, since the offset adds up their row counts. The
    // first unreadable output stops the loop and leaves the class to straight lines.
    for (std::size_t worker = 0; worker < blocks.size() && !m_bCancelled; ++worker) {
        if (!ReadMatrixOutput(MatrixOutputFile(folder, static_cast<int>(worker)),
                              blocks[worker].count, offset)) {
            m_bWorkersFailed = true;
            m_bCancelled = 1;
        }
    }
    // Only now, because it also deletes the output files just read.
    EndWorkers(folder);
    m_Stations.clear();
}

// Ends what still runs and deletes the exchange files. It can be called again, as the process list
// is emptied, but not by a thread that holds m_WorkersLock.
void CRoutingMapAndGuide::EndWorkers(const std::string& folder)
{
    const std::lock_guard<std::mutex> lock(m_WorkersLock);
    for (const int process : m_WorkerProcesses) {
        // An id of 0 belongs to a worker the watcher has already reaped.
        if (process <= 0)
            continue;
        if (!trv::WaitForProcess(process, 0)) {
            trv::TerminateProcess(process);
            // Waits up to a second so that the ended process is also collected.
            trv::WaitForProcess(process, 1000);
        }
    }
    m_WorkerProcesses.clear();
    for (const char* pattern : {"Mx_In_*", "Mx_Out_*", "Prog_*"})
        DeleteFiles(folder + pattern);
}

// A worker reports more than 100 once it is finished, and a missing value (-1) counts as 0. The
// average is a whole number: 101, 101 and 100 give 302 / 3 = 100, not done yet, while three times
// 101 is.
bool CRoutingMapAndGuide::MatrixWatchDone(const std::vector<int>& progress)
{
    if (progress.empty())
        return true;
    long long sum = 0;
    for (const int value : progress)
        sum += std::max(value, 0);
    return sum / static_cast<long long>(progress.size()) > 100;
}

// Polls the progress files until all workers are finished, one has used up its restarts or a stop
// is asked. Workers that end early or stall are started again with their old command line.
void CRoutingMapAndGuide::CalcMatrixWatcherThread(std::vector<std::string> commandLines)
{
    const std::string folder = GetTempFolder(1);
    const std::string program = MatrixWorkerPath();
    const std::size_t count = commandLines.size();
    std::vector<int> progress(count, -1);
    std::vector<Clock::time_point> lastMove(count, Clock::now());
    std::vector<int> restarts(count, 0);
    bool failed = false;
    while (!m_bStopWatcher && !failed) {
        for (std::size_t worker = 0; worker < count && !failed; ++worker) {
            const int index = static_cast<int>(worker);
            const int value = ReadMatrixProgress(MatrixProgressFile(folder, index));
            if (value != progress[worker]) {
                progress[worker] = value;
                lastMove[worker] = Clock::now();
            }
            // Finished: the process may now end without being taken for a failure.
            if (value > 100)
                continue;
            int& process = m_WorkerProcesses[worker];
            // A worker that ended without its output, or whose progress stopped moving.
            const bool ended = trv::WaitForProcess(process, 0);
            if (ended)
                process = 0; // reaped: its id may belong to another process from now on
            const bool stalled = Clock::now() - lastMove[worker] >
                                 std::chrono::milliseconds(m_WorkerSettings.StallMilliseconds(
                                     static_cast<int>(count), m_nWorkerRestarts));
            if (!ended && !stalled)
                continue;
            // The limit holds per worker, and one worker over it fails the whole matrix, since its
            // rows would be missing.
            if (restarts[worker] >= m_WorkerSettings.maximumRestarts) {
                TRV_TRACE(1, "CalcMatrixWatcherThread", "El proceso %d no termina la matriz",
                          index);
                failed = true;
                break;
            }
            TRV_TRACE(1, "CalcMatrixWatcherThread", "Reiniciando el proceso %d", index);
            const std::lock_guard<std::mutex> lock(m_WorkersLock);
            if (process > 0) {
                trv::TerminateProcess(process);
                trv::WaitForProcess(process, 1000);
            }
            // The old files go before the new start; otherwise the progress of the dead worker
            // would be read as that of its successor. The input file stays, as the new process
            // needs it.
            std::remove(MatrixProgressFile(folder, index).c_str());
            std::remove(MatrixOutputFile(folder, index).c_str());
            process = StartProcess(false, program, commandLines[worker]);
            ++restarts[worker];
            // Counted over all workers, so every one of them gets more time before it is taken for
            // stalled.
            ++m_nWorkerRestarts;
            // Back to the state of a fresh worker, with its full stall time ahead.
            progress[worker] = -1;
            lastMove[worker] = Clock::now();
        }
        if (failed)
            break;
        long long sum = 0;
        for (const int value : progress)
            sum += std::max(value, 0);
        const long long average = count == 0 ? 101 : sum / static_cast<long long>(count);
        // Posted because the progress bar belongs to the main thread. The cap keeps finished
        // workers' 101 within the bar; 101, 50, 0 and -1 show as 151 / 4 = 37.
        trv::GetDispatcher().Post(
            [average] { trv::GetProgress().SetPosition(std::min(average, 100LL), 100); });
        if (MatrixWatchDone(progress))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (failed)
        m_bWorkersFailed = true;
    // The cancel flag and the clean-up come before m_bMatrixDone, because the waiting thread goes
    // on as soon as it sees that flag.
    if (failed || m_bStopWatcher) {
        m_bCancelled = 1;
        EndWorkers(folder);
    }
    m_bMatrixDone = 1;
}
