#include "KLV/GenEngine.h"
#include "KLV/Trace.h"
#include "model/Resources.h"
#include "model/StopPoint.h"
#include "optimiser/EstructurasOptimizacionTrevantor.h"
#include "optimiser/TrevantorEngine.h"
#include "optimiser/TrevantorGen.h"
#include "params/Parameters.h"

#include <memory>
#include <vector>

namespace {
// The first and last order items of one trip of the best gene.
struct TTripRun
{
    unsigned short first = 0;
    unsigned short last = 0;
};

bool ServesOrder(const CStopPoint& stop)
{
    switch (stop.type) {
    case STOP_DELIVERY:
    case STOP_COLLECTION:
    case STOP_PLATFORM_COLLECTION:
    case STOP_PLATFORM_DELIVERY:
        return stop.order >= 0;
    default:
        return false;
    }
}

// Every trip that serves orders, vehicle by vehicle in row order, as the run of its first
// to its last order item.
std::vector<TTripRun> TripRuns(const TEstructurasOptimizacionTrevantor& workspace)
{
    std::vector<TTripRun> runs;
    const int pairs = Resources().pairs.GetSize();
    for (int row = 0; row < workspace.trips.GetPairCount(); ++row) {
        const CTruckTrips& plan = workspace.Trips(row);
        for (int t = 0; t < plan.GetTripCount(); ++t) {
            const CTrip& trip = *plan.GetTrip(t);
            const CStopPoint* first = nullptr;
            const CStopPoint* last = nullptr;
            for (const CStopPoint& stop : trip.stops) {
                if (!ServesOrder(stop))
                    continue;
                if (!first)
                    first = &stop;
                last = &stop;
            }
            if (first)
                runs.push_back({static_cast<unsigned short>(pairs + first->order),
                                static_cast<unsigned short>(pairs + last->order)});
        }
    }
    return runs;
}
} // namespace

namespace {
bool& RefinementAlways()
{
    static bool always = false;
    return always;
}
} // namespace

void SetRefinementAlways(bool always)
{
    RefinementAlways() = always;
}

bool GetRefinementAlways()
{
    return RefinementAlways();
}

void CTrevantorPob::Refine()
{
    constexpr const char* kMethod = "CTrevantorPob::Refine";
    if (!UserParameters().ApuraHorarioFactoriaHastaElFinal && !GetRefinementAlways())
        return;
    auto* engine = dynamic_cast<TGenEngine*>(GetEngine());
    if (!engine || GetGeneSlots() == 0)
        return;

    // One detail evaluation of the best gene lays its trips out; the moves are costed quickly.
    const TGen& best = *GetGen(0);
    const int length = best.GetLength();
    std::unique_ptr<TGen> scratch(NuevoGen(nullptr));
    scratch->SetItems(best.GetItems(), length);
    scratch->EvaluateCost(0);
    const std::vector<TTripRun> runs =
        TripRuns(static_cast<const TEstructurasOptimizacionTrevantor&>(*scratch->GetWorkspace()));
    scratch.reset();
    WriteTrace("Refinement.cpp", __LINE__, kMethod, 3, false, "Trips to move: %d",
               static_cast<int>(runs.size()));

    // Candidate k: trip k / (2 L), its run starting at (k / 2) mod L, reversed when k is odd (a
    // run of one reversed is the same move).
    const auto span = static_cast<std::int64_t>(length) * 2;
    const std::int64_t count = static_cast<std::int64_t>(runs.size()) * span;
    engine->LocalSearchRounds(count, TThreadTeam::ESchedule::Dynamic,
                              [&runs, span, length](TGen& gene, std::int64_t k) {
                                  const TTripRun& run = runs[static_cast<std::size_t>(k / span)];
                                  const int to = static_cast<int>((k % span) / 2);
                                  const bool reversed = (k % 2) != 0;
                                  const int s = gene.Posicion(run.first);
                                  const int e = gene.Posicion(run.last);
                                  if (s >= length || e >= length || e < s || (reversed && s == e))
                                      return false;
                                  if (to >= s + length - e || (to >= s && to <= e))
                                      return false;
                                  if (!gene.AceptaInsercion(s, to))
                                      return false;
                                  gene.MueveSegmento(s, e, to, reversed);
                                  return true;
                              });
    engine->Estadisticas();
}
