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

// Whether the trip's run of first .. last may move to start at to: both found in order, and to
// a place where the run is not already.
bool MovableRun(const TGen& gene, int s, int e, int to, bool reversed)
{
    const int length = gene.GetLength();
    if (s >= length || e >= length || e < s || (reversed && s == e))
        return false;
    if (to < 0 || to >= s + length - e || (to >= s && to <= e))
        return false;
    return gene.AceptaInsercion(s, to);
}

// Every trip to every place, both ways round: the square of the plan's length per pass.
void MoveTripsEverywhere(TGenEngine& engine, const std::vector<TTripRun>& runs, int length)
{
    // Candidate k: trip k / (2 L), its run starting at (k / 2) mod L, reversed when k is odd (a
    // run of one reversed is the same move).
    const auto span = static_cast<std::int64_t>(length) * 2;
    const std::int64_t count = static_cast<std::int64_t>(runs.size()) * span;
    engine.LocalSearchRounds(count, TThreadTeam::ESchedule::Dynamic,
                             [&runs, span](TGen& gene, std::int64_t k) {
                                 const TTripRun& run = runs[static_cast<std::size_t>(k / span)];
                                 const int to = static_cast<int>((k % span) / 2);
                                 const bool reversed = (k % 2) != 0;
                                 const int s = gene.Posicion(run.first);
                                 const int e = gene.Posicion(run.last);
                                 if (!MovableRun(gene, s, e, to, reversed))
                                     return false;
                                 gene.MueveSegmento(s, e, to, reversed);
                                 return true;
                             });
}

// Every trip only where its first order follows one of that order's near orders, or its last
// order comes right before one of its own, either way round: a fixed number of moves a trip,
// as the other neighbour passes, instead of one for every place of a long plan.
void MoveTripsBesideNear(TGenEngine& engine, const std::vector<TTripRun>& runs,
                         const unsigned short* table, int near, int length)
{
    // Candidate k: trip k / (4 near); in the rest r, reversed when r / (2 near) is odd, near
    // item (r mod 2 near) / 2 of the run's head (followed by it, r even) or of its tail
    // (preceding it, r odd).
    const std::int64_t span = 4 * static_cast<std::int64_t>(near);
    const std::int64_t count = static_cast<std::int64_t>(runs.size()) * span;
    engine.LocalSearchRounds(
        count, TThreadTeam::ESchedule::Dynamic,
        [&runs, table, near, span, length](TGen& gene, std::int64_t k) {
            const TTripRun& run = runs[static_cast<std::size_t>(k / span)];
            const std::int64_t rest = k % span;
            const bool reversed = rest / (2 * near) != 0;
            const bool afterHead = rest % 2 == 0;
            const int n = static_cast<int>((rest % (2 * near)) / 2);
            const unsigned short head = reversed ? run.last : run.first;
            const unsigned short tail = reversed ? run.first : run.last;
            const unsigned short other =
                table[static_cast<std::size_t>(afterHead ? head : tail) * near + n];
            if (other == TGenEngine::kNoNearItem)
                return false;
            const int s = gene.Posicion(run.first);
            const int e = gene.Posicion(run.last);
            const int p = gene.Posicion(other);
            if (p >= length || (p >= s && p <= e))
                return false;
            // The near item's place once the run is out of the sequence.
            const int left = p < s ? p : p - (e - s + 1);
            const int to = afterHead ? left + 1 : left;
            if (!MovableRun(gene, s, e, to, reversed))
                return false;
            gene.MueveSegmento(s, e, to, reversed);
            return true;
        });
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
    // Under a stop not even the best gene's detail evaluation starts: on a large plan it takes
    // seconds.
    if (!engine || GetGeneSlots() == 0 || GetStopFlag())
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

    if (const unsigned short* near = engine->LocalSearchNearItems())
        MoveTripsBesideNear(*engine, runs, near, engine->GetLocalSearchNeighbours(), length);
    else
        MoveTripsEverywhere(*engine, runs, length);
    engine->Estadisticas();
}
