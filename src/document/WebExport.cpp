/*
 * Supplies report outputs that only trace the request and produce nothing, and the thread and work
 * of the web export. CWebExportThread runs a function at low priority and publishes its exit code
 * under a lock, so another thread can wait for a limited time or join. ThreadWeb takes a snapshot
 * of the incumbent plan and hands it to the document's reports. EvaluatedIncumbentCopy gives a
 * caller its own costed copy of the incumbent, holding the engine's readers lock only while
 * copying.
 */
#include "document/WebExport.h"

#include "KLV/Gen.h"
#include "KLV/Poblacion.h"
#include "KLV/Trace.h"
#include "document/TrevantorDoc.h"
#include "model/ModelContext.h"
#include "optimiser/TrevantorEngine.h"

#include <memory>

namespace {

constexpr int kLowestPriority = -2;

} // namespace

// ---- Outputs the reports do not have yet ------------------------------------------------------

bool ReportOutputs::GenerateRoutesReport()
{
    TRV_TRACE(2, "CReports::GenerateRoutesReport", "Informe de rutas sin informes");
    return false;
}

void ReportOutputs::GeneraStopPointsOutput()
{
    TRV_TRACE(2, "CReports::GeneraStopPointsOutput", "Sin salida de paradas");
}

bool ReportOutputs::GenerateTOMTOMWeb(int row, int trip)
{
    TRV_TRACE(2, "CReports::GenerateTOMTOMWeb", "Envío al servicio de flota %d %d sin informes",
              row, trip);
    return false;
}

bool ReportOutputs::GenerateTOMTOMFiles()
{
    TRV_TRACE(2, "CReports::GenerateTOMTOMFiles", "Ficheros de navegadores sin informes");
    return false;
}

bool ReportOutputs::GenerateCustomOutput(const trv::OleDate&, int outputIndex, int vehicle,
                                         const TPlanSnapshot&, std::string& outputPath)
{
    TRV_TRACE(2, "CReports::Generate", "Salida personalizada %d del vehículo %d sin informes",
              outputIndex, vehicle);
    // Cleared so that the caller does not go on with a path left from an earlier output.
    outputPath.clear();
    return false;
}

bool ReportOutputs::GenerateTripOutput(int mode, const trv::OleDate&, const std::string& filter,
                                       int row, int trip, const TPlanSnapshot&)
{
    TRV_TRACE(2, "CReports::Generate", "Salida %d del vehículo %d viaje %d [%s] sin informes", mode,
              row, trip, filter.c_str());
    return false;
}

// ---- The null outputs ---------------------------------------------------------------------------

bool CNullReportOutputs::Generate(int kind, const trv::OleDate&, const std::string&,
                                  const TPlanSnapshot&)
{
    // Traced once per object, with the kind of the first call; later calls return false silently,
    // whatever their kind.
    std::call_once(m_generateTraced,
                   [kind] { TRV_TRACE(2, "CReports::Generate", "Salida %d sin informes", kind); });
    return false;
}

bool CNullReportOutputs::WriteSaturationIndexFiles()
{
    std::call_once(m_saturationTraced, [] {
        TRV_TRACE(2, "CReports::Generate", "Indices de saturacion sin informes");
    });
    return false;
}

// ---- The thread ---------------------------------------------------------------------------------

CWebExportThread::CWebExportThread(std::function<int()> work)
{
    // Started in the constructor's body, when the lock and the condition already exist. `work`
    // must not throw, as an exception leaving a thread function ends the program.
    m_thread = std::thread([this, work = std::move(work)] {
        SetWorkerThreadPriority(kLowestPriority);
        const int exitCode = work();
        const std::lock_guard<std::mutex> lock(m_lock);
        m_exitCode = exitCode;
        m_done = true;
        m_ended.notify_all();
    });
}

CWebExportThread::~CWebExportThread()
{
    // Destroying a std::thread that is still joinable ends the program, so the destructor blocks
    // until the work is over.
    join();
}

bool CWebExportThread::WaitFor(std::chrono::milliseconds wait)
{
    std::unique_lock<std::mutex> lock(m_lock);
    // The predicate covers spurious wake-ups and work that ended before the wait began. False
    // means that the time ran out.
    return m_ended.wait_for(lock, wait, [this] { return m_done; });
}

void CWebExportThread::join()
{
    // May be called again, as the destructor does after an explicit join.
    if (m_thread.joinable())
        m_thread.join();
}

int CWebExportThread::ExitCode() const
{
    const std::lock_guard<std::mutex> lock(m_lock);
    // Holds the work's result only once WaitFor has returned true or join has returned.
    return m_exitCode;
}

// ---- The work -----------------------------------------------------------------------------------

std::unique_ptr<TGen> EvaluatedIncumbentCopy(CTrevantorEngine& engine, const char* caller)
{
    std::unique_ptr<TGen> copy;
    {
        const std::lock_guard<std::recursive_mutex> readers(engine.GetReadersLock());
        TGen* incumbent = engine.Incumbente(caller, false, true);
        // Every population makes the same genes; the current one is swapped by each generation
        // without this lock, the betters' population never is.
        copy.reset(engine.GetBetters()->NuevoGen(incumbent->NuevaEstructura()));
        copy->Copia(*incumbent);
    }
    // Evaluated outside the lock: the copy belongs to this caller alone, so readers of the engine
    // are not held up by the costing.
    copy->EvaluateCost(0);
    return copy;
}

int ThreadWeb(CTrevantorDoc* document, const trv::OleDate& planningDate)
{
    CTrevantorEngine* engine = document->Engine();
    if (engine == nullptr)
        return 1;
    // The snapshot pointer is kept until the end, because Generate receives only a reference to
    // the plan.
    const TPlanSnapshotPtr plan = document->IncumbentPlanSnapshot();
    if (plan == nullptr)
        return 1;
    TRV_TRACE(2, "ThreadWeb", "Generando Salida a Web");
    document->Reports().Generate(ReportOutputs::kWebOutput, planningDate, "", *plan);
    TRV_TRACE(2, "ThreadWeb", "Salida a Web Generada");
    // Every path returns 1, so the exit code shows that the work ended and not whether an output
    // was written.
    return 1;
}
