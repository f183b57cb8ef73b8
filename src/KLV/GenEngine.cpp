#include "KLV/GenEngine.h"

#include "KLV/Trace.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>

#define GEN_TRACE(level, method, ...)                                                              \
    WriteTrace("GenEngine.cpp", __LINE__, (method), (level), false, __VA_ARGS__)

namespace {

// Candidates of one local search round: all are evaluated from the round's start sequence, so
// the move taken does not depend on which thread evaluated what.
constexpr std::int64_t kRoundCandidates = 64;
// Rounds one team loop hands out: a round without a winner leaves the start sequence as it was,
// so the threads go on to the next round's candidates instead of waiting for its last one.
constexpr std::int64_t kMostBatchRounds = 8;
// Costs of the genes searched around the best gene that are remembered, so that a gene is not
// searched twice.
constexpr std::size_t kMostSearchedCosts = 256;
// Redraws of a second parent that came out the same gene as the first.
constexpr int kMostSecondParentDraws = 10000;
constexpr auto kIdleWait = std::chrono::milliseconds(500);
// The shortest runs of a gene a route-emptying pass tries: the long ones rarely go.
constexpr std::int64_t kMostRunsEmptied = 16;
// Focused pass rounds of one perturbation: each round searches around every change so far.
constexpr int kMostPerturbationRounds = 8;

int Scaled(int draw, int n)
{
    return static_cast<int>(static_cast<std::int64_t>(draw) * n / 32768);
}

bool PercentDraw(float percent, int draw)
{
    return percent > static_cast<float>(draw) * 0.0030517578125f;
}

std::int64_t IntegerSqrt(std::int64_t x)
{
    auto root = static_cast<std::int64_t>(std::sqrt(static_cast<double>(x)));
    while (root * root > x)
        --root;
    while ((root + 1) * (root + 1) <= x)
        ++root;
    return root;
}

// The batch's candidates at and past end are not evaluated any more.
void LowerEnd(std::atomic<std::int64_t>& end, std::int64_t value)
{
    for (std::int64_t seen = end.load(std::memory_order_relaxed);
         value < seen && !end.compare_exchange_weak(seen, value, std::memory_order_relaxed);)
        ;
}

} // namespace

std::pair<int, int> InterchangePair(std::int64_t k, int length)
{
    const std::int64_t n = length;
    const std::int64_t pairs = n * (n - 1) / 2;
    assert(k >= 0 && k < pairs);
    const std::int64_t x = (pairs - k) * 8 - 7;
    const std::int64_t d = (IntegerSqrt(x) - 1) / 2;
    const std::int64_t i = n - d - 2;
    const std::int64_t e = 2 * (d + 2);
    const std::int64_t j = n - (2 * (e - 3) * (e - 3) - (e - 5) * (e - 5) - x) / 8 - 1;
    assert(i >= 0 && i < j && j < n);
    return {static_cast<int>(i), static_cast<int>(j)};
}

int RankSelection(int n, int draw)
{
    const float h = static_cast<float>(n) * static_cast<float>(n + 1) / 2.0f;
    const auto k = std::trunc(h * static_cast<float>(draw) / 32768.0f);
    const float nn = static_cast<float>(n) * static_cast<float>(n + 1);
    const auto j =
        static_cast<int>(std::trunc((std::sqrt(4.0f * (nn - 2.0f * k) - 7.0f) + 1.0f) * 0.5f));
    // Single precision may land one rank outside for large populations.
    return std::clamp(n - j, 0, n - 1);
}

// ---- Construction ------------------------------------------------------------------------------

TGenEngine::TGenEngine(int threadCount) : m_team(threadCount) {}

TGenEngine::~TGenEngine()
{
    if (trv::GetCurrentStepEngine() == this)
        trv::SetCurrentStepEngine(nullptr);
}

void TGenEngine::Inicializa(std::unique_ptr<TPoblacion> populationA,
                            std::unique_ptr<TPoblacion> populationB, int geneLength, int itemBound,
                            bool firstGiven, const unsigned short* firstSequence)
{
    assert(populationA && populationB && geneLength >= 0);
    m_cache.Inicializa(geneLength);
    m_firstGiven = firstGiven;
    m_firstSequence = firstSequence;
    ++m_initialisations;
    {
        std::lock_guard gate(m_gateMutex);
        m_pauseCounter = 0;
    }
    m_itemBound = itemBound;
    m_random.Seed(m_seed);

    m_populationA = std::move(populationA);
    m_populationB = std::move(populationB);
    m_current = m_populationA.get();
    m_next = m_populationB.get();
    for (TPoblacion* population : {m_current, m_next}) {
        population->SetGeneLength(geneLength);
        population->SetEngine(this);
    }
    m_generation = 0;
    m_generationsRun = 0;

    // The first gene makes the workspaces, so it is made before there are any to share.
    m_workspaces.clear();
    m_first.reset(m_current->NuevoGen(nullptr));
    for (int t = 0; t < m_team.GetSize(); ++t)
        m_workspaces.push_back(m_first->NuevaEstructura());
    m_first->AssignWorkspace(m_workspaces[0]);
    m_best.reset(m_current->NuevoGen(nullptr));
    // Other threads re-evaluate the incumbent while the team evaluates in the thread
    // workspaces, so it has one of its own.
    m_incumbent.reset(m_current->NuevoGen(m_first->NuevaEstructura()));
    CreaGenesHilos();
    m_current->CreaGenes();

    TParametrosPoblacion bettersBlock = m_current->Parametros();
    bettersBlock.survivors = 0;
    bettersBlock.populationSize = 1;
    m_betters = CreaPoblacion(bettersBlock);
    m_betters->SetEngine(this);
    m_betters->CreaGenes();

    m_improved = 0;
    m_revalueRequest = 0;
    m_hookRequest = 0;
    m_current->Inicializa(true);
    m_paused = 0;
    // Made only now: on a large plan its genes would stand idle beside the first plan's tables.
    m_next->CreaGenes();
    m_next->CopiaDe(*m_current);
    {
        std::lock_guard lock(m_bestGeneLock);
        PublishBest();
        m_incumbent->Copia(*m_best);
        m_first->Copia(*m_best);
        m_betters->GetGen(0)->Copia(*m_best);
    }

    m_bestValue = TGen::kNotEvaluated;
    m_watchedValue = TGen::kNotEvaluated;
    m_improved = 1;
    m_lastBestImprovement = 0;
    m_lastWatchedImprovement = 0;
    StampImprovement();
    m_reseedCounter = 0;
    m_lastReseed = m_lastFullReseed = m_lastPartialReseed = 0;
    m_lastBadTribesReseed = m_lastGoodTribesReseed = 0;
    m_localSearchEnabled = 0;
    m_lastLocalSearchEnd = 0;
    m_lastLocalSearchStart = -1;
    m_passReference.clear();
    m_focus.clear();
    m_searchGenes.clear();
}

void TGenEngine::CreaGenesHilos()
{
    m_threadGenes.clear();
    for (int t = 0; t < m_team.GetSize(); ++t)
        m_threadGenes.emplace_back(m_current->NuevoGen(m_workspaces[t]));
}

void TGenEngine::ReiniciaEstructuras()
{
    m_nearItemsKnown = false;
    m_passReference.clear();
    m_searchGenes.clear();
    m_fruitlessPerturbations = 0;
    m_fruitlessInAll = 0;
    m_walk.clear();
    m_walkGate = 0;
    for (TPoblacion* population : {m_current, m_next, m_betters.get()})
        population->AsignaEstructuras();
    for (TGen* gene : {m_incumbent.get(), m_best.get(), m_first.get()})
        gene->Reinicia();
}

void TGenEngine::StampImprovement()
{
    m_lastImprovementTime = static_cast<std::int64_t>(std::time(nullptr));
}

// ---- Run loop ----------------------------------------------------------------------------------

int TGenEngine::GetNewPerGeneration() const
{
    return m_populationA ? m_populationA->GetSize() - m_populationA->GetSurvivors() : 0;
}

bool TGenEngine::StopRequested() const
{
    return m_current && m_current->GetStopFlag() != 0;
}

void TGenEngine::Wake()
{
    {
        std::lock_guard lock(m_idleMutex);
        ++m_wakeups;
    }
    m_idleWake.notify_all();
}

void TGenEngine::WaitIdle(const std::atomic<int>& running)
{
    std::unique_lock lock(m_idleMutex);
    const auto seen = m_wakeups;
    m_idleWake.wait_for(lock, kIdleWait, [&] { return !running.load() || m_wakeups != seen; });
}

void TGenEngine::WaitWhileRunning(const std::atomic<int>& running)
{
    while (running.load())
        WaitIdle(running);
}

void TGenEngine::Ejecuta(const std::atomic<int>& running)
{
    while (running.load()) {
        if (m_generationLimit > 0 && m_generationsRun.load() >= m_generationLimit)
            return;
        if (IsPaused() || StopRequested()) {
            WaitIdle(running);
            continue;
        }
        std::unique_lock step(m_generationLock);
        // A stop asked while this thread waited for the lock ends the loop before another
        // generation.
        if (!running.load())
            return;
        if (m_current->GetGen(0)->GetLength() == 0) {
            step.unlock();
            WaitIdle(running);
            continue;
        }
        if (m_revalueRequest) {
            m_revalueRequest = 0;
            PreparaGeneracion(1);
        }
        MutacionesGeneticas();
        ReseedTest();
        // A generation a stop cut short is not counted: it changed nothing but gene 0's search.
        const bool bred = Breed();
        Estadisticas();
        if (bred)
            CountGeneration();
        TraceProgress();
    }
}

void TGenEngine::TraceProgress()
{
    const auto now = std::chrono::steady_clock::now();
    if (now < m_nextProgressTrace)
        return;
    const bool first = m_nextProgressTrace == std::chrono::steady_clock::time_point{};
    m_nextProgressTrace = now + std::chrono::seconds(1);
    if (first)
        return;
    const TProgress progress = GetProgress();
    GEN_TRACE(2, "TGenEngine::Ejecuta", "Generations=%d Evaluations=%lld LocalSearches=%d Best=%f",
              progress.generations, static_cast<long long>(progress.evaluations),
              progress.localSearchPasses, static_cast<double>(progress.bestCost));
}

void TGenEngine::Generacion()
{
    if (m_current->GetGen(0)->GetLength() == 0)
        return;
    bool bred = false;
    {
        std::lock_guard step(m_generationLock);
        if (m_revalueRequest) {
            m_revalueRequest = 0;
            PreparaGeneracion(1);
        }
        MutacionesGeneticas();
        ReseedTest();
        if (m_hookRequest)
            PasoExtra();
        bred = Breed();
        Estadisticas();
    }
    if (bred)
        CountGeneration();
}

void TGenEngine::CountGeneration()
{
    ++m_generation;
    ++m_generationsRun;
}

void TGenEngine::ReseedTest()
{
    const int generation = m_generation.load();
    m_correctedGeneration = generation;
    if (m_lastWatchedImprovement <= m_lastLocalSearchStart)
        m_correctedGeneration += m_lastLocalSearchStart - m_lastLocalSearchEnd;
    // A re-seed decodes the whole population: under a stop it waits for the next generation.
    if (m_correctedGeneration - m_lastWatchedImprovement >=
            m_current->Parametros().stagnationForReseed &&
        !StopRequested())
        Bombea();
}

bool TGenEngine::Breed()
{
    if (!Reproduce())
        return false;
    Fusiona();
    std::swap(m_current, m_next);
    m_current->Ordena();
    return true;
}

// ---- Statistics and re-seeding
// -------------------------------------------------------------------

int TGenEngine::WatchedRank() const
{
    const TParametrosPoblacion& block = m_current->Parametros();
    const int rank = std::min(m_betters->GetSize() + block.watchedRankOffset, block.survivors);
    // With every gene a survivor the rank would name the slot past the last gene.
    return std::clamp(rank, 0, m_current->GetSize() - 1);
}

void TGenEngine::Estadisticas()
{
    constexpr const char* kMethod = "TGenEngine::Estadisticas";
    const float cost = m_current->GetGen(0)->GetCoste();
    if (m_bestValue > cost) {
        GEN_TRACE(3, kMethod, "Mejora. LastIncu=%f. NewIncu=%f", static_cast<double>(m_bestValue),
                  static_cast<double>(cost));
        m_bestValue = cost;
        m_lastBestImprovement = m_generation.load();
        StampImprovement();
        m_improved = 1;
    } else {
        m_improved = 0;
    }
    const int rank = WatchedRank();
    const float watched = m_current->GetGen(rank)->GetCoste();
    if (m_watchedValue > watched) {
        GEN_TRACE(3, kMethod,
                  "Mejora Variacion. Generación=%d. Pos=%d. LastVariacionValor=%f. "
                  "NewLastVariacionValor=%f. NewIncu=%f. Posamirar:%d. MejorGen:%f",
                  m_generation.load(), rank, static_cast<double>(m_watchedValue),
                  static_cast<double>(watched), static_cast<double>(cost), rank,
                  static_cast<double>(cost));
        m_watchedValue = watched;
        m_lastWatchedImprovement = m_generation.load();
    }
    if (m_improved || m_forcePublish) {
        std::lock_guard lock(m_bestGeneLock);
        PublishBest();
        m_forcePublish = 0;
    }
}

void TGenEngine::Bombea()
{
    constexpr const char* kMethod = "TGenEngine::Bombea";
    const TParametrosPoblacion& block = m_current->Parametros();
    const int generation = m_generation.load();
    GEN_TRACE(3, kMethod,
              "NumSteps: %d. NumStepsCorregidos: %d, StepIncu: %d. StepVariacion: %d, "
              "LastBombeoCompleto: %d, LastBombeo: %d...%d, LastBombeoParcial: %d, "
              "LastBombeoMalos: %d, LastBombeoBuenos: %d",
              generation, m_correctedGeneration, m_lastBestImprovement, m_lastWatchedImprovement,
              m_lastFullReseed, m_lastReseed, block.badTribesReseedCount, m_lastPartialReseed,
              m_lastBadTribesReseed, m_lastGoodTribesReseed);
    const int count = m_reseedCounter;
    {
        // Incumbente reads the betters, which a re-seed may extend.
        std::lock_guard lock(m_bestGeneLock);
        if (count == block.fullReseedCount) {
            m_current->Randomiza(true, false, false);
            m_lastFullReseed = generation;
        } else {
            const bool bad = count == block.badTribesReseedCount;
            const bool good = count == block.goodTribesReseedCount;
            m_current->Randomiza(false, bad, good);
            (bad    ? m_lastBadTribesReseed
             : good ? m_lastGoodTribesReseed
                    : m_lastPartialReseed) = generation;
        }
    }
    m_lastReseed = generation;
    m_bestValue = m_current->GetGen(0)->GetCoste();
    m_watchedValue = m_current->GetGen(WatchedRank())->GetCoste();
    GEN_TRACE(3, kMethod, "Nuevo LastVariacionValor: %f", static_cast<double>(m_watchedValue));
}

void TGenEngine::SetReseedAroundBest(bool on)
{
    for (TPoblacion* population : {m_populationA.get(), m_populationB.get()})
        if (population)
            population->SetReseedAroundBest(on);
}

void TGenEngine::ForEachGene(int first, int last, const std::function<void(int, int)>& body)
{
    const int priority = m_current ? m_current->Parametros().workerThreadPriority : 0;
    m_team.For(
        TThreadTeam::ESchedule::Dynamic, std::max(last - first, 0),
        [priority](int) { SetWorkerThreadPriority(priority); },
        [&](std::int64_t i, int thread) { body(first + static_cast<int>(i), thread); });
}

void TGenEngine::SeedAroundBest()
{
    m_current->SeedAroundGene0(1);
    m_next->CopiaDe(*m_current);
}

void TGenEngine::ResetForTotalReseed()
{
    m_lastLocalSearchStart = -1;
    m_lastLocalSearchEnd = 0;
    m_reseedCounter = 0;
    m_lastReseed = m_lastFullReseed = m_lastPartialReseed = 0;
    m_lastBadTribesReseed = m_lastGoodTribesReseed = 0;
}

// ---- Breeding
// ------------------------------------------------------------------------------------

int TGenEngine::ChildrenPerGeneration() const
{
    return std::max(m_current->GetSize() - m_current->GetSurvivors(), 1);
}

bool TGenEngine::IsDuplicate(const TGen& child, int slot, bool againstLowerSlots) const
{
    const float cost = child.GetCoste();
    const int survivors = m_current->GetSurvivors();
    if (m_current->BuscaCoste(cost, survivors).first)
        return true;
    if (!againstLowerSlots)
        return false;
    for (int k = survivors; k < slot; ++k)
        if (m_next->GetGen(k)->GetCoste() == cost)
            return true;
    return false;
}

bool TGenEngine::BreedChild(int slot, int thread, int& tries, bool againstLowerSlots)
{
    TGen& child = *m_next->GetGen(slot);
    child.SetWorkspaceInUse(m_workspaces[thread].get());
    child.SetRandomStream(&m_slotStreams[slot]);
    const TParametrosPoblacion& block = m_current->Parametros();
    const int size = m_current->GetSize();
    bool bred = true;
    if (block.breedingRetries <= 0) {
        child.Azar();
    } else {
        for (;;) {
            // Each try decodes a whole plan; on a large one many tries take longer than a stop
            // may wait.
            if (StopRequested()) {
                bred = false;
                break;
            }
            const TGen* parent1 = m_current->GetGen(RankSelection(size, child.Rand()));
            if (PercentDraw(block.mutationPercent, child.Rand())) {
                child.Copia(*parent1);
                child.MutacionSegmento();
            } else {
                if (PercentDraw(block.reversalPercent, child.Rand())) {
                    TGen& reversed = *m_threadGenes[thread];
                    reversed.Copia(*parent1);
                    std::reverse(reversed.GetItems(), reversed.GetItems() + reversed.GetLength());
                    parent1 = &reversed;
                }
                const TGen* parent2 = m_current->GetGen(RankSelection(size, child.Rand()));
                for (int draw = 0; parent2 == parent1 && draw < kMostSecondParentDraws; ++draw)
                    parent2 = m_current->GetGen(RankSelection(size, child.Rand()));
                const int length = parent1->GetLength();
                const int start = Scaled(child.Rand(), length);
                if (Scaled(child.Rand(), 2) == 0) {
                    const int end = std::min(start + Scaled(child.Rand(), 30), length - 1);
                    child.CruceDosPuntos(start, end, *parent1, *parent2);
                } else {
                    const int other = Scaled(child.Rand(), length);
                    child.CruceDosPuntos(std::min(start, other), std::max(start, other), *parent1,
                                         *parent2);
                }
            }
            if (!IsDuplicate(child, slot, againstLowerSlots))
                break;
            if (++tries >= block.breedingRetries) {
                child.Azar();
                break;
            }
        }
    }
    child.SetRandomStream(nullptr);
    child.SetWorkspaceInUse(nullptr);
    return bred;
}

bool TGenEngine::Reproduce()
{
    const int size = m_current->GetSize();
    const int survivors = m_current->GetSurvivors();
    if (survivors >= size)
        return true;
    if (static_cast<int>(m_slotStreams.size()) < size) {
        m_slotStreams.resize(static_cast<std::size_t>(size));
        m_slotTries.resize(static_cast<std::size_t>(size));
        m_slotBred = std::vector<std::atomic<bool>>(static_cast<std::size_t>(size));
    }
    const int generation = m_generation.load();
    for (int slot = survivors; slot < size; ++slot) {
        m_slotStreams[slot] = TGenRandom::ForChildSlot(m_seed, generation, slot);
        m_slotTries[slot] = 0;
        m_slotBred[slot].store(false, std::memory_order_relaxed);
    }
    m_firstUnsettled.store(survivors, std::memory_order_relaxed);
    const int priority = m_current->Parametros().workerThreadPriority;
    // A child's cost varies several-fold (a cache hit costs nothing), so fixed blocks leave
    // members idle while one finishes its block; handing out one child at a time does not. What
    // a slot breeds depends only on its own stream and the current population, never on the
    // member that breeds it.
    m_team.For(
        TThreadTeam::ESchedule::Dynamic, size - survivors,
        [priority](int) { SetWorkerThreadPriority(priority); },
        [&](std::int64_t i, int thread) {
            const int slot = survivors + static_cast<int>(i);
            // A slot left unbred stops the settling there, which tells the stop below.
            if (StopRequested() || !BreedChild(slot, thread, m_slotTries[slot], false))
                return;
            m_slotBred[slot].store(true);
            SettleBredSlots(thread);
        });
    SettleBredSlots(0);
    const bool complete = m_firstUnsettled.load() == size;
    assert(complete || StopRequested());
    return complete;
}

void TGenEngine::SettleBredSlots(int thread)
{
    // One member at a time settles the longest run of bred slots above the settled ones, so
    // slots are settled in order whoever breeds them, while the others still breed. Every
    // operation is sequentially consistent: a member that marks a slot bred while another
    // settles either finds the settling free, or the settler finds its slot bred after letting
    // go, so no bred slot is left unsettled.
    const int size = m_current->GetSize();
    for (;;) {
        if (m_settling.exchange(true))
            return;
        int slot = m_firstUnsettled.load();
        bool cut = false;
        for (; slot < size && m_slotBred[slot].load(); ++slot)
            if (!SettleSlot(slot, thread)) {
                cut = true;
                break;
            }
        m_firstUnsettled.store(slot);
        m_settling.store(false);
        if (cut || slot >= size || !m_slotBred[slot].load())
            return;
    }
}

bool TGenEngine::SettleSlot(int slot, int thread)
{
    // Children bred at the same time cannot see each other: a child that repeats a lower
    // slot's is bred again from its own stream once every lower slot is settled, so the outcome
    // does not depend on the threads.
    const int retries = m_current->Parametros().breedingRetries;
    int& tries = m_slotTries[slot];
    if (retries <= 0 || tries >= retries || !IsDuplicate(*m_next->GetGen(slot), slot, true))
        return true;
    if (StopRequested())
        return false;
    if (++tries >= retries) {
        TGen& child = *m_next->GetGen(slot);
        child.SetWorkspaceInUse(m_workspaces[thread].get());
        child.SetRandomStream(&m_slotStreams[slot]);
        child.Azar();
        child.SetRandomStream(nullptr);
        child.SetWorkspaceInUse(nullptr);
        return true;
    }
    return BreedChild(slot, thread, tries, true);
}

void TGenEngine::Fusiona()
{
    const int size = m_current->GetSize();
    const int survivors = m_current->GetSurvivors();
    if (survivors < size / 2) {
        for (int i = 0; i < survivors; ++i)
            m_current->ExchangeGen(i, *m_next, i);
        return;
    }
    std::swap(m_current, m_next);
    for (int i = survivors; i < size; ++i)
        m_current->ExchangeGen(i, *m_next, i);
}

// ---- Local search
// ----------------------------------------------------------------------------------

void TGenEngine::MutacionesGeneticas()
{
    constexpr const char* kMethod = "TGenEngine::MutacionesGeneticas";
    TPoblacion& population = *m_current;
    TParametrosPoblacion& block = population.Parametros();
    block.localSearchStateB = 1;
    block.localSearchStateA = 0;
    if (StopRequested())
        return;
    const int generation = m_generation.load();
    const int stagnant = generation - m_lastBestImprovement;
    if (stagnant > block.localSearchStart)
        m_localSearchEnabled = 1;
    else if (!m_localSearchEnabled)
        return;
    if (stagnant < block.localSearchStep ||
        generation - m_lastLocalSearchEnd < block.localSearchStep)
        return;
    if (m_lastBestImprovement <= m_lastLocalSearchStart) {
        // Gene 0 is as good as its local search makes it.
        if (m_perturbation > 0 && PrepareNearItems())
            Perturb();
        else if (population.GetReseedAroundBest())
            SearchAroundBest();
        return;
    }

    GEN_TRACE(3, kMethod, "Entering the genetic mutations");
    m_fruitlessPerturbations = 0;
    m_walkGate = 0;
    m_localSearchPasses.fetch_add(1, std::memory_order_relaxed);
    m_lastLocalSearchStart = generation;
    auto bestCost = [&] { return m_current->GetGen(0)->GetCoste(); };
    const float before = bestCost();
    {
        const TGen& gene0 = *m_current->GetGen(0);
        if (m_focusedLocalSearch == EFocus::All)
            FocusOn(gene0, m_passReference);
        m_passReference.assign(gene0.GetItems(), gene0.GetItems() + gene0.GetLength());
    }
    Inserciones();
    GEN_TRACE(3, kMethod, "Fin Inserciones");
    const float afterInsertions = bestCost();
    Intercambios();
    EmptyRuns();
    m_focus.clear();
    GEN_TRACE(3, kMethod, "Fin Intercambios");
    const float afterInterchanges = bestCost();
    if (afterInterchanges != afterInsertions)
        m_lastBestImprovement = m_generation.load();
    m_lastLocalSearchEnd = m_generation.load();
    m_current->IntercambiosPersonalizados();
    GEN_TRACE(3, kMethod, "Fin Intercambios Inteligentes personalizados");
    const float afterCustom = bestCost();
    if (afterCustom != afterInterchanges) {
        m_lastBestImprovement = m_generation.load();
        m_lastLocalSearchEnd = m_generation.load();
    }
    GEN_TRACE(3, kMethod, "Salgo de Mutaciones genéticas");
    Estadisticas();
    m_current->AsignaEstructuras();
    GEN_TRACE(3, kMethod,
              "Antes: %0.0f Inserciones: %0.0f Intercambios: %0.0f Intercambios Int. Pers.: %0.0f",
              static_cast<double>(before), static_cast<double>(afterInsertions),
              static_cast<double>(afterInterchanges), static_cast<double>(afterCustom));
}

void TGenEngine::SearchAroundBest()
{
    TPoblacion& population = *m_current;
    const int size = population.GetSize();
    auto searched = [this](float cost) {
        return std::find(m_searchedCosts.begin(), m_searchedCosts.end(), cost) !=
               m_searchedCosts.end();
    };
    int target = 1;
    while (target < size && searched(population.GetGen(target)->GetCoste()))
        ++target;
    if (target >= size)
        return;
    auto remember = [this](float cost) {
        if (m_searchedCosts.size() >= kMostSearchedCosts)
            m_searchedCosts.erase(m_searchedCosts.begin());
        m_searchedCosts.push_back(cost);
    };
    remember(population.GetGen(target)->GetCoste());
    m_localSearchPasses.fetch_add(1, std::memory_order_relaxed);
    m_searchTarget = target;
    {
        const TGen& gene0 = *population.GetGen(0);
        FocusOn(
            *population.GetGen(target),
            std::vector<unsigned short>(gene0.GetItems(), gene0.GetItems() + gene0.GetLength()));
    }
    Inserciones();
    Intercambios();
    EmptyRuns();
    m_focus.clear();
    m_searchTarget = 0;
    remember(population.GetGen(target)->GetCoste());
    // A searched gene that ended better than gene 0 becomes gene 0: the statistics see the
    // improvement and gene 0's own local search runs again.
    population.OrdenaBurbuja(size);
    Estadisticas();
    m_lastLocalSearchEnd = m_generation.load();
    population.AsignaEstructuras();
}

template <class Move>
void TGenEngine::LocalSearchPass(std::int64_t count, TThreadTeam::ESchedule schedule, Move move,
                                 bool ownTrials)
{
    TPoblacion& population = *m_current;
    TGen& searched = *population.GetGen(m_searchTarget);
    population.SetLocalSearchRunning(1);
    const int length = searched.GetLength();
    std::vector<unsigned short> best(searched.GetItems(), searched.GetItems() + length);
    float bestCost = searched.GetCoste();
    std::int64_t counter = 0;
    const int children = ChildrenPerGeneration();
    const std::int64_t period = static_cast<std::int64_t>(children) * 10;
    const int threads = m_team.GetSize();

    // One thread's share of a batch of rounds, padded so threads do not share a cache line: its
    // candidates evaluated per round, and its cheapest strict improvement of the first round where
    // it found one (a later round's never counts: the batch ends with the first round that has a
    // winner).
    struct alignas(64) TThreadBest
    {
        float cost = 0.0f;
        std::int64_t candidate = -1;
        std::int64_t round = 0;
        std::array<std::int64_t, kMostBatchRounds> evaluated{};
        std::vector<unsigned short> items;

        void Clear()
        {
            candidate = -1;
            evaluated.fill(0);
        }

        // Whether candidate k of round at cost is taken before what this share holds: the lower
        // round, then the lower cost, then the lower candidate.
        bool TakenBefore(std::int64_t otherRound, float otherCost, std::int64_t k) const
        {
            if (candidate < 0 || otherRound != round)
                return candidate < 0 || otherRound < round;
            return otherCost < cost || (otherCost == cost && k < candidate);
        }
    };
    std::vector<TThreadBest> found(static_cast<std::size_t>(threads));
    for (int t = 0; t < threads; ++t)
        found[t].items.reserve(static_cast<std::size_t>(length));
    const std::vector<std::unique_ptr<TGen>>& genes = SearchGenes();

    auto takeIntoSearched = [&] {
        if (bestCost < searched.GetCoste()) {
            searched.SetItems(best.data(), length);
            searched.SetCoste(bestCost);
            if (m_searchTarget == 0)
                StampImprovement();
        }
        m_generation += static_cast<int>(counter / children);
        counter = 0;
        Estadisticas();
    };

    const int priority = population.Parametros().workerThreadPriority;
    for (std::int64_t first = 0; first < count && !population.GetStopFlag();) {
        const std::int64_t left = count - first;
        // A round of its own trials runs alone; static blocks would leave a batch's first round
        // to one thread.
        const bool alone = ownTrials && threads > 1 && std::min(kRoundCandidates, left) < threads;
        const std::int64_t rounds =
            alone || schedule == TThreadTeam::ESchedule::Static
                ? 1
                : std::min(kMostBatchRounds, (left + kRoundCandidates - 1) / kRoundCandidates);
        for (TThreadBest& threadBest : found)
            threadBest.Clear();
        const std::int64_t candidates = std::min(rounds * kRoundCandidates, left);
        std::atomic<std::int64_t> end{candidates};
        // Every candidate of the batch is a move of best: its cost is decoded from about
        // where the move begins.
        for (const std::unique_ptr<TGen>& gene : genes)
            gene->SetEvaluationReference(best.data(), length);
        const auto evaluate = [&](std::int64_t i, int thread) {
            if (i >= end.load(std::memory_order_relaxed) || population.GetStopFlag())
                return;
            TGen& candidate = *genes[thread];
            candidate.SetItems(best.data(), length);
            const std::int64_t k = first + i;
            if (!move(candidate, k))
                return;
            const std::int64_t round = i / kRoundCandidates;
            TThreadBest& mine = found[thread];
            ++mine.evaluated[round];
            const float cost = candidate.GetCoste();
            if (!(cost < bestCost) || !mine.TakenBefore(round, cost, k))
                return;
            mine.cost = cost;
            mine.candidate = k;
            mine.round = round;
            mine.items.assign(candidate.GetItems(), candidate.GetItems() + length);
            LowerEnd(end, (round + 1) * kRoundCandidates);
        };
        if (alone) {
            const TPlaceTrials trials{m_team, genes.data() + threads};
            m_placeTrials = &trials;
            for (std::int64_t i = 0; i < candidates; ++i)
                evaluate(i, 0);
            m_placeTrials = nullptr;
        } else {
            m_team.For(
                schedule, candidates, [priority](int) { SetWorkerThreadPriority(priority); },
                evaluate, &end);
        }
        const TThreadBest* winner = nullptr;
        for (const TThreadBest& threadBest : found)
            if (threadBest.candidate >= 0 &&
                (!winner ||
                 winner->TakenBefore(threadBest.round, threadBest.cost, threadBest.candidate)))
                winner = &threadBest;
        // The rounds in order, as if each had waited for the one before: the evaluations past
        // the winner's round are dropped, and a stop ends the pass before the next round.
        const std::int64_t lastRound = winner ? winner->round : rounds - 1;
        for (std::int64_t round = 0; round <= lastRound; ++round) {
            if (round > 0 && population.GetStopFlag())
                break;
            for (const TThreadBest& threadBest : found)
                counter += threadBest.evaluated[round];
            if (round == lastRound && winner) {
                best = winner->items;
                bestCost = winner->cost;
            }
            if (counter >= period)
                takeIntoSearched();
            first = std::min(first + kRoundCandidates, count);
        }
    }
    takeIntoSearched();
    population.SetLocalSearchRunning(0);
}

const std::vector<std::unique_ptr<TGen>>& TGenEngine::SearchGenes()
{
    const int threads = m_team.GetSize();
    if (m_searchGenes.size() != 2 * static_cast<std::size_t>(threads)) {
        m_searchGenes.clear();
        for (int t = 0; t < 2 * threads; ++t) {
            m_searchGenes.emplace_back(m_current->NuevoGen(m_workspaces[t % threads]));
            // Every gene's evaluations start from the same best sequence.
            if (t > 0)
                m_searchGenes.back()->ShareEvaluationReference(*m_searchGenes.front());
        }
    }
    return m_searchGenes;
}

void TGenEngine::Inserciones()
{
    if (PrepareNearItems()) {
        NearInsertions();
        return;
    }
    const int length = m_current->GetGen(0)->GetLength();
    const std::int64_t count = static_cast<std::int64_t>(length) * length;
    LocalSearchPass(count, TThreadTeam::ESchedule::Dynamic, [length](TGen& gene, std::int64_t k) {
        const int from = static_cast<int>(k / length);
        const int to = static_cast<int>(k % length);
        if (from == to || !gene.AceptaInsercion(from, to))
            return false;
        gene.Inserta(from, to);
        return true;
    });
}

void TGenEngine::Intercambios()
{
    if (PrepareNearItems()) {
        NearInterchanges();
        return;
    }
    const int length = m_current->GetGen(0)->GetLength();
    const std::int64_t count = static_cast<std::int64_t>(length) * (length - 1) / 2;
    LocalSearchPass(count, TThreadTeam::ESchedule::Dynamic, [length](TGen& gene, std::int64_t k) {
        const auto [i, j] = InterchangePair(k, length);
        if (!gene.AceptaIntercambio(i, j))
            return false;
        gene.Intercambia(i, j);
        return true;
    });
}

bool TGenEngine::PrepareNearItems()
{
    if (m_localSearchNeighbours <= 0)
        return false;
    if (!m_nearItemsKnown) {
        // On a large plan the table takes seconds: under a stop it is made by a later pass, and
        // one the stop cut short is not kept.
        if (StopRequested())
            return false;
        const TGen& gene0 = *m_current->GetGen(0);
        m_nearItems = NearItems(gene0, m_localSearchNeighbours);
        m_reinsertionItems.clear();
        if (m_reinsertionPlaces != EReinsertionPlaces::Near && !StopRequested())
            m_reinsertionItems = ReinsertionNearItems(gene0, m_localSearchNeighbours);
        if (StopRequested()) {
            m_nearItems.clear();
            m_reinsertionItems.clear();
            return false;
        }
        const std::size_t shape = static_cast<std::size_t>(m_itemBound) *
                                  static_cast<std::size_t>(m_localSearchNeighbours);
        // A table of another shape than one row per item value would be read past its end.
        if (m_nearItems.size() != shape)
            m_nearItems.clear();
        if (m_nearItems.empty() || m_reinsertionItems.size() != shape)
            m_reinsertionItems.clear();
        m_nearItemsKnown = true;
    }
    return !m_nearItems.empty();
}

const unsigned short* TGenEngine::LocalSearchNearItems()
{
    return PrepareNearItems() ? m_nearItems.data() : nullptr;
}

TPlaceTables TGenEngine::ReinsertionPlaces() const
{
    if (m_reinsertionItems.empty())
        return {m_nearItems.data()};
    if (m_reinsertionPlaces == EReinsertionPlaces::Reinsertion)
        return {m_reinsertionItems.data()};
    return {m_nearItems.data(), m_reinsertionItems.data()};
}

namespace {
// The position an item at from goes to so that it ends right after (or right before) the item
// now at p, p != from.
int PositionBeside(int from, int p, bool after)
{
    if (after)
        return from < p ? p : p + 1;
    return from < p ? p - 1 : p;
}

bool IsSeparator(unsigned short item, const unsigned short* table, int near)
{
    return table[static_cast<std::size_t>(item) * near] == TGenEngine::kNoNearItem;
}

// Moves the count items from item on, all of item's run, into another run: right after near
// item slot / 2 of the chain's first item (slot even), or right before that of its last (odd).
// False when the chain leaves its run, or the place is in it or refused.
bool MoveChain(TGen& gene, unsigned short item, int count, int slot, const unsigned short* table,
               int near)
{
    const int length = gene.GetLength();
    const unsigned short* items = gene.GetItems();
    const int first = gene.Posicion(item);
    const int last = first + count - 1;
    if (last >= length)
        return false;
    for (int p = first; p <= last; ++p)
        if (IsSeparator(items[p], table, near))
            return false;
    const bool after = slot % 2 == 0;
    const unsigned short end = items[after ? first : last];
    const unsigned short other = table[static_cast<std::size_t>(end) * near + slot / 2];
    if (other == TGenEngine::kNoNearItem)
        return false;
    const int p = gene.Posicion(other);
    if (p >= length)
        return false;
    // Within its own run the single moves and interchanges already reorder a chain.
    bool crossesRun = false;
    for (int q = std::min(p, first); q <= std::max(p, last) && !crossesRun; ++q)
        crossesRun = IsSeparator(items[q], table, near);
    const int from = after ? first : last;
    if (!crossesRun || !gene.AceptaInsercion(from, PositionBeside(from, p, after)))
        return false;
    // other's position once the chain is out.
    const int rest = p < first ? p : p - count;
    gene.MueveSegmento(first, last, after ? rest + 1 : rest, false);
    return true;
}
} // namespace

std::vector<unsigned short> TGenEngine::SearchedItems() const
{
    const TGen& searched = *m_current->GetGen(m_searchTarget);
    std::vector<unsigned short> items;
    for (int p = 0; p < searched.GetLength(); ++p)
        if (InFocus(searched.GetItems()[p]))
            items.push_back(searched.GetItems()[p]);
    return items;
}

namespace {
constexpr int kNoNeighbour = -1;
constexpr int kNotInSequence = -2;

// Per item value, the items before and after it in the sequence (kNoNeighbour at its ends;
// kNotInSequence for a value it does not hold).
std::vector<std::pair<int, int>> NeighboursOf(const unsigned short* items, int length,
                                              std::size_t values)
{
    std::vector<std::pair<int, int>> around(values, {kNotInSequence, kNotInSequence});
    for (int p = 0; p < length; ++p)
        around[items[p]] = {p > 0 ? items[p - 1] : kNoNeighbour,
                            p + 1 < length ? items[p + 1] : kNoNeighbour};
    return around;
}
} // namespace

void TGenEngine::FocusOn(const TGen& gene, const std::vector<unsigned short>& reference)
{
    m_focus.clear();
    if (m_focusedLocalSearch == EFocus::None || reference.empty() || !PrepareNearItems())
        return;
    const int length = gene.GetLength();
    const unsigned short* items = gene.GetItems();
    std::size_t values = static_cast<std::size_t>(std::max(m_itemBound, 1));
    for (int p = 0; p < length; ++p)
        values = std::max(values, static_cast<std::size_t>(items[p]) + 1);
    for (unsigned short item : reference)
        values = std::max(values, static_cast<std::size_t>(item) + 1);
    const auto before = NeighboursOf(reference.data(), static_cast<int>(reference.size()), values);
    const auto now = NeighboursOf(items, length, values);
    const int near = m_localSearchNeighbours;
    const unsigned short* table = m_nearItems.data();
    const auto nearRow = [&](unsigned short item) {
        return item < static_cast<std::size_t>(m_itemBound) ? table + std::size_t{item} * near
                                                            : nullptr;
    };
    m_focus.assign(values, 0);
    // A run (a vehicle's items between separators) with a changed item is searched whole, its
    // separators with it; a changed item's near items may now take or give it a place.
    for (int first = 0; first < length;) {
        int end = first;
        bool changed = false;
        // A separator's neighbours change with its run's ends, which count themselves.
        auto isSeparator = [&](unsigned short item) {
            return !nearRow(item) || nearRow(item)[0] == kNoNearItem;
        };
        do {
            changed =
                changed || (!isSeparator(items[end]) && before[items[end]] != now[items[end]]);
            ++end;
        } while (end < length && !isSeparator(items[end]));
        if (changed)
            for (int p = first; p < std::min(end + 1, length); ++p)
                m_focus[items[p]] = 1;
        first = end;
    }
    for (int p = 0; p < length; ++p) {
        const unsigned short* row = nearRow(items[p]);
        if (before[items[p]] == now[items[p]] || !row)
            continue;
        for (int n = 0; n < near && row[n] != kNoNearItem; ++n)
            m_focus[row[n]] = 1;
    }
}

void TGenEngine::NearInsertions()
{
    const std::vector<unsigned short> movers = SearchedItems();
    const auto moverCount = static_cast<std::int64_t>(movers.size());
    // Positions are bounded by the gene, not by the movers, which a focus makes fewer.
    const int length = m_current->GetGen(m_searchTarget)->GetLength();
    const int near = m_localSearchNeighbours;
    // Candidate k: mover k / (2 near); slot s = k mod (2 near) puts it right after (s even) or
    // right before its near item s / 2, or, for an item without near ones, s / 2 + 1 places
    // further on (s even) or back.
    const std::int64_t span = 2 * static_cast<std::int64_t>(near);
    const unsigned short* table = m_nearItems.data();
    // Past the single moves, candidate k moves the chain of 1 + k / singles items from mover
    // (k mod singles) / span on, to slot k mod span (MoveChain).
    const std::int64_t singles = moverCount * span;
    LocalSearchPass(singles * LocalSearchChains(), TThreadTeam::ESchedule::Dynamic,
                    [&movers, table, near, span, length, singles](TGen& gene, std::int64_t k) {
                        if (k >= singles)
                            return MoveChain(gene,
                                             movers[static_cast<std::size_t>(k % singles / span)],
                                             static_cast<int>(1 + k / singles),
                                             static_cast<int>(k % span), table, near);
                        const unsigned short item = movers[static_cast<std::size_t>(k / span)];
                        const int slot = static_cast<int>(k % span);
                        const int from = gene.Posicion(item);
                        const unsigned short* row = table + static_cast<std::size_t>(item) * near;
                        int to = 0;
                        if (row[0] == kNoNearItem) {
                            const int step = slot / 2 + 1;
                            to = slot % 2 == 0 ? from + step : from - step;
                        } else {
                            const unsigned short other = row[slot / 2];
                            if (other == kNoNearItem)
                                return false;
                            const int p = gene.Posicion(other);
                            if (p >= length)
                                return false;
                            to = PositionBeside(from, p, slot % 2 == 0);
                        }
                        if (from >= length || to < 0 || to >= length || to == from ||
                            !gene.AceptaInsercion(from, to))
                            return false;
                        gene.Inserta(from, to);
                        return true;
                    });
}

namespace {
// An interchange of segments between near items at positions a < b. Items without near ones
// (a problem's separators) bound the runs. Within one run the items after a up to b are
// reversed, so that a is followed by b (only for the first kind). Across runs the rest of a's
// run changes places with the rest of b's run: the part after b (first kind), or b and what
// follows it, so that a is followed by b (second kind). False when that changes nothing.
bool ExchangeRuns(TGen& gene, int a, int b, bool withB, const unsigned short* table, int near)
{
    const int length = gene.GetLength();
    unsigned short* items = gene.GetItems();
    auto runEnd = [&](int p) {
        while (p < length &&
               table[static_cast<std::size_t>(items[p]) * near] != TGenEngine::kNoNearItem)
            ++p;
        return p;
    };
    const int endA = runEnd(a + 1);
    if (endA > b) {
        if (withB || b == a + 1)
            return false;
        std::reverse(items + a + 1, items + b + 1);
    } else {
        const int startB = withB ? b : b + 1;
        const int endB = runEnd(b + 1);
        const int tailA = endA - (a + 1);
        const int tailB = endB - startB;
        if (tailA == 0 && tailB == 0)
            return false;
        // Tail A, the middle and tail B reversed as a whole, then piece by piece.
        std::reverse(items + a + 1, items + endB);
        std::reverse(items + a + 1, items + a + 1 + tailB);
        std::reverse(items + a + 1 + tailB, items + endB - tailA);
        std::reverse(items + endB - tailA, items + endB);
    }
    gene.Repara();
    gene.EvaluateCost(1);
    return true;
}
} // namespace

void TGenEngine::NearInterchanges()
{
    const std::vector<unsigned short> movers = SearchedItems();
    const int length = m_current->GetGen(m_searchTarget)->GetLength();
    const int near = m_localSearchNeighbours;
    const unsigned short* table = m_nearItems.data();
    const std::int64_t pairs = static_cast<std::int64_t>(movers.size()) * near;
    // Candidate k: kind k / pairs (0 a swap, 1 and 2 the kinds of ExchangeRuns) of the pair p =
    // k mod pairs, mover p / near and its near item p mod near. A pair near both ways is tried
    // once, from its lower item.
    LocalSearchPass(3 * pairs, TThreadTeam::ESchedule::Dynamic,
                    [&movers, table, near, length, pairs](TGen& gene, std::int64_t k) {
                        const std::int64_t kind = k / pairs;
                        const std::int64_t pair = k % pairs;
                        const unsigned short item = movers[static_cast<std::size_t>(pair / near)];
                        const unsigned short other =
                            table[static_cast<std::size_t>(item) * near + pair % near];
                        if (other == kNoNearItem)
                            return false;
                        const unsigned short* back = table + static_cast<std::size_t>(other) * near;
                        if (other < item && std::find(back, back + near, item) != back + near)
                            return false;
                        const int a = gene.Posicion(item);
                        const int b = gene.Posicion(other);
                        if (a >= length || b >= length)
                            return false;
                        const int i = std::min(a, b);
                        const int j = std::max(a, b);
                        if (!gene.AceptaIntercambio(i, j))
                            return false;
                        if (kind > 0)
                            return ExchangeRuns(gene, i, j, kind == 2, table, near);
                        gene.Intercambia(i, j);
                        return true;
                    });
}

namespace {
// The runs of items between separators (a vehicle's orders), as first and one-past-last
// positions, shortest first (equal lengths in sequence order); with a focus (by item value,
// non-empty) only the runs holding an item of it, and with longest above 0 only runs of at most
// that many items.
std::vector<std::pair<int, int>> RunsShortestFirst(const TGen& gene, const unsigned short* table,
                                                   int near, const std::vector<char>& focus,
                                                   int longest = 0)
{
    const int length = gene.GetLength();
    const unsigned short* items = gene.GetItems();
    std::vector<std::pair<int, int>> runs;
    for (int p = 0; p < length;) {
        if (IsSeparator(items[p], table, near)) {
            ++p;
            continue;
        }
        int q = p;
        bool focused = focus.empty();
        while (q < length && !IsSeparator(items[q], table, near)) {
            focused = focused || (items[q] < focus.size() && focus[items[q]] != 0);
            ++q;
        }
        if (focused && (longest <= 0 || q - p <= longest))
            runs.emplace_back(p, q);
        p = q;
    }
    std::stable_sort(runs.begin(), runs.end(), [](const auto& x, const auto& y) {
        return x.second - x.first < y.second - y.first;
    });
    return runs;
}

// The cheapest of the insertions from -> targets[i] on a gene holding start: whether one was
// accepted, and then its items and cost in chosen and chosenCost (the first of equal costs).
bool CheapestPlace(TGen& gene, const std::vector<unsigned short>& start, int from,
                   const std::vector<int>& targets, const TPlaceTrials* trials,
                   std::vector<unsigned short>& chosen, float& chosenCost)
{
    const int length = static_cast<int>(start.size());
    if (!trials) {
        bool placed = false;
        for (const int to : targets) {
            if (!gene.AceptaInsercion(from, to))
                continue;
            gene.Inserta(from, to);
            const float cost = gene.GetCoste();
            if (!placed || cost < chosenCost) {
                placed = true;
                chosenCost = cost;
                chosen.assign(gene.GetItems(), gene.GetItems() + length);
            }
            gene.SetItems(start.data(), length);
        }
        return placed;
    }
    // Each member keeps its cheapest trial; the lowest index breaks ties, as one after the
    // other would.
    struct alignas(64) TMemberBest
    {
        float cost = 0.0f;
        std::int64_t index = -1;
        std::vector<unsigned short> items;
    };
    std::vector<TMemberBest> best(static_cast<std::size_t>(trials->team.GetSize()));
    trials->team.For(
        TThreadTeam::ESchedule::Dynamic, static_cast<std::int64_t>(targets.size()), [](int) {},
        [&](std::int64_t i, int thread) {
            TGen& trial = *trials->genes[thread];
            trial.SetItems(start.data(), length);
            const int to = targets[static_cast<std::size_t>(i)];
            if (!trial.AceptaInsercion(from, to))
                return;
            trial.Inserta(from, to);
            TMemberBest& mine = best[static_cast<std::size_t>(thread)];
            const float cost = trial.GetCoste();
            if (mine.index < 0 || cost < mine.cost) {
                mine.cost = cost;
                mine.index = i;
                mine.items.assign(trial.GetItems(), trial.GetItems() + length);
            }
        });
    const TMemberBest* winner = nullptr;
    for (const TMemberBest& member : best)
        if (member.index >= 0 && (!winner || member.cost < winner->cost ||
                                  (member.cost == winner->cost && member.index < winner->index)))
            winner = &member;
    if (!winner)
        return false;
    chosen = winner->items;
    chosenCost = winner->cost;
    return true;
}

bool StopAsked(const TGen& gene)
{
    IGenEngine* engine = gene.GetEngine();
    const TPoblacion* population = engine ? engine->GetCurrentPopulation() : nullptr;
    return population && population->GetStopFlag() != 0;
}

// The places right before and after each near item of row (near of them) in start, but those of
// skipped, added to targets unless there already.
template <class Skipped>
void AddPlacesBeside(const std::vector<unsigned short>& start, int from, const unsigned short* row,
                     int near, Skipped skipped, std::vector<int>& targets)
{
    const int length = static_cast<int>(start.size());
    for (int n = 0; n < near && row[n] != TGenEngine::kNoNearItem; ++n) {
        if (skipped(row[n]))
            continue;
        const int there = ItemPosition(start.data(), length, row[n]);
        if (there == length)
            continue;
        for (const bool after : {true, false}) {
            const int to = PositionBeside(from, there, after);
            // Right after one item is right before the next: the same gene, costed once.
            if (to != from && std::find(targets.begin(), targets.end(), to) == targets.end())
                targets.push_back(to);
        }
    }
}

// The places beside the near items of item in both tables of places (AddPlacesBeside).
template <class Skipped>
void PlacesOf(const std::vector<unsigned short>& start, int from, const TPlaceTables& places,
              int near, Skipped skipped, std::vector<int>& targets)
{
    const auto row = static_cast<std::size_t>(start[static_cast<std::size_t>(from)]) * near;
    targets.clear();
    AddPlacesBeside(start, from, places.first + row, near, skipped, targets);
    if (places.second)
        AddPlacesBeside(start, from, places.second + row, near, skipped, targets);
}

// The cheapest ejection for the item at from on a gene holding start: it takes the place of one
// of its near items (first table, none of skipped), which goes to its cheapest place beside its
// own near items (PlacesOf). Whether one was accepted, and then its items and cost in chosen and
// chosenCost (the first of equal costs). The gene ends holding start.
template <class Skipped>
bool CheapestEjection(TGen& gene, const std::vector<unsigned short>& start, int from,
                      const TPlaceTables& places, int near, Skipped skipped,
                      const TPlaceTrials* trials, std::vector<unsigned short>& chosen,
                      float& chosenCost)
{
    const int length = static_cast<int>(start.size());
    const unsigned short* row =
        places.first + static_cast<std::size_t>(start[static_cast<std::size_t>(from)]) * near;
    std::vector<unsigned short> swapped;
    std::vector<unsigned short> placed;
    std::vector<int> targets;
    float placedCost = 0.0f;
    bool found = false;
    for (int n = 0; n < near && row[n] != TGenEngine::kNoNearItem; ++n) {
        const int at = ItemPosition(start.data(), length, row[n]);
        if (skipped(row[n]) || at == length)
            continue;
        gene.SetItems(start.data(), length);
        if (!gene.AceptaIntercambio(std::min(from, at), std::max(from, at)))
            continue;
        // The ejected item now stands where the placed one was.
        swapped = start;
        std::swap(swapped[static_cast<std::size_t>(from)], swapped[static_cast<std::size_t>(at)]);
        PlacesOf(swapped, from, places, near, skipped, targets);
        gene.SetItems(swapped.data(), length);
        if (CheapestPlace(gene, swapped, from, targets, trials, placed, placedCost) &&
            (!found || placedCost < chosenCost)) {
            found = true;
            chosen = placed;
            chosenCost = placedCost;
        }
    }
    gene.SetItems(start.data(), length);
    return found;
}

// Moves each item of run, in turn, to the cheapest place right before or after one of its near
// items of places, other than those of run still to move. False when an item finds no such
// place. The gene ends evaluated. With eject, an item whose cheapest place raises the cost by
// more than the whole gene cost at the start (a broken rule, not a detour) may instead take the
// place of a near item that fits elsewhere (CheapestEjection), when that is cheaper, and where
// neither keeps to the rules the answer is false at once.
bool RelocateEach(TGen& gene, const std::vector<unsigned short>& run, const TPlaceTables& places,
                  int near, const TPlaceTrials* trials, bool eject = false)
{
    const int length = gene.GetLength();
    std::vector<unsigned short> start;
    std::vector<unsigned short> chosen;
    std::vector<unsigned short> ejection;
    std::vector<int> targets;
    float chosenCost = 0.0f;
    float ejectionCost = 0.0f;
    const float startCost = eject ? gene.EvaluateCost(1) : 0.0f;
    float cost = startCost;
    for (std::size_t m = 0; m < run.size(); ++m) {
        // Each item costs an evaluation per place beside its near items: a stop refuses the
        // move here.
        if (StopAsked(gene))
            return false;
        const unsigned short item = run[m];
        auto inRun = [&](unsigned short other) {
            return std::find(run.begin() + static_cast<std::ptrdiff_t>(m), run.end(), other) !=
                   run.end();
        };
        start.assign(gene.GetItems(), gene.GetItems() + length);
        const auto at = std::find(start.begin(), start.end(), item);
        if (at == start.end())
            return false;
        const int from = static_cast<int>(at - start.begin());
        PlacesOf(start, from, places, near, inRun, targets);
        bool placed = CheapestPlace(gene, start, from, targets, trials, chosen, chosenCost);
        if (eject && (!placed || chosenCost - cost > startCost) &&
            CheapestEjection(gene, start, from, places, near, inRun, trials, ejection,
                             ejectionCost) &&
            (!placed || ejectionCost < chosenCost)) {
            placed = true;
            chosen.swap(ejection);
            chosenCost = ejectionCost;
        }
        // Where even an ejection breaks a rule the emptying cannot pay: the rest is not tried.
        if (!placed || (eject && chosenCost - cost > startCost))
            return false;
        gene.SetItems(chosen.data(), length);
        gene.SetCoste(chosenCost);
        cost = chosenCost;
    }
    return true;
}

// Empties the run at first .. end - 1 of gene: its items go to places beside near items
// outside the run (RelocateEach).
bool EmptyRun(TGen& gene, int first, int end, const TPlaceTables& places, int near,
              const TPlaceTrials* trials, bool eject = false)
{
    return RelocateEach(gene,
                        std::vector<unsigned short>(gene.GetItems() + first, gene.GetItems() + end),
                        places, near, trials, eject);
}
} // namespace

namespace {
// The run holding the item at position at (not a separator), as first and one-past-last
// positions.
std::pair<int, int> RunAt(const TGen& gene, int at, const unsigned short* table, int near)
{
    const int length = gene.GetLength();
    const unsigned short* items = gene.GetItems();
    int first = at;
    while (first > 0 && !IsSeparator(items[first - 1], table, near))
        --first;
    int end = at + 1;
    while (end < length && !IsSeparator(items[end], table, near))
        ++end;
    return {first, end};
}
} // namespace

bool EmptyRunOf(TGen& gene, unsigned short item, const unsigned short* table, int near,
                const TPlaceTrials* trials, const TPlaceTables* places, bool eject)
{
    const int at = gene.Posicion(item);
    if (at >= gene.GetLength() || IsSeparator(item, table, near))
        return false;
    const auto [first, end] = RunAt(gene, at, table, near);
    return EmptyRun(gene, first, end, places ? *places : TPlaceTables{table}, near, trials, eject);
}

bool OpenRunWith(TGen& gene, const std::vector<unsigned short>& moved, const unsigned short* table,
                 int near)
{
    const int length = gene.GetLength();
    unsigned short* items = gene.GetItems();
    int opened = -1;
    for (int p = 0; p < length && opened < 0; ++p)
        if (IsSeparator(items[p], table, near) &&
            (p + 1 == length || IsSeparator(items[p + 1], table, near)))
            opened = items[p];
    if (opened < 0)
        return false;
    std::vector<unsigned short> rest;
    std::vector<unsigned short> block;
    rest.reserve(static_cast<std::size_t>(length));
    for (int p = 0; p < length; ++p) {
        const bool isMoved = std::find(moved.begin(), moved.end(), items[p]) != moved.end();
        (isMoved ? block : rest).push_back(items[p]);
    }
    const auto at = std::find(rest.begin(), rest.end(), static_cast<unsigned short>(opened));
    rest.insert(at + 1, block.begin(), block.end());
    std::copy(rest.begin(), rest.end(), items);
    gene.Repara();
    gene.EvaluateCost(1);
    return true;
}

TGenEngine::EPerturbationKind TGenEngine::NextPerturbationKind()
{
    const int every = m_vehiclePerturbation;
    const int number = m_perturbations++;
    if (every <= 0)
        return EPerturbationKind::Relocate;
    // Of every 2 (every + 1) perturbations, one opens a vehicle and one empties one.
    const int phase = number % (2 * (every + 1));
    if (phase == every)
        return EPerturbationKind::OpenVehicle;
    if (phase == 2 * every + 1)
        return EPerturbationKind::EmptyVehicle;
    return EPerturbationKind::Relocate;
}

unsigned short ShortestRunOf(const TGen& gene, const std::vector<unsigned short>& items,
                             const unsigned short* table, int near)
{
    unsigned short chosen = items.front();
    int shortest = std::numeric_limits<int>::max();
    for (const unsigned short item : items) {
        const int at = gene.Posicion(item);
        if (at >= gene.GetLength() || IsSeparator(item, table, near))
            continue;
        const auto [first, end] = RunAt(gene, at, table, near);
        if (end - first < shortest) {
            shortest = end - first;
            chosen = item;
        }
    }
    return chosen;
}

unsigned short TGenEngine::EmptiedRunItem(const TGen& gene,
                                          const std::vector<unsigned short>& moved)
{
    const int near = m_localSearchNeighbours;
    const unsigned short* table = m_nearItems.data();
    switch (m_emptiedVehicle) {
    case EEmptiedVehicle::ShortestNear:
        return ShortestRunOf(gene, moved, table, near);
    case EEmptiedVehicle::ShortestDrawn: {
        const auto runs = RunsShortestFirst(gene, table, near, {});
        std::vector<unsigned short> drawn;
        for (int draw = 0; draw < kEmptiedVehicleDraws; ++draw) {
            const auto run =
                static_cast<std::size_t>(Scaled(m_random.Next(), static_cast<int>(runs.size())));
            drawn.push_back(gene.GetItems()[runs[run].first]);
        }
        return ShortestRunOf(gene, drawn, table, near);
    }
    default:
        return moved.front();
    }
}

void TGenEngine::EmptyRuns()
{
    if (!PrepareNearItems())
        return;
    const int near = m_localSearchNeighbours;
    const unsigned short* table = m_nearItems.data();
    TGen& searched = *m_current->GetGen(m_searchTarget);
    // Each emptying that pays opens the way to the next: passes go on while one does.
    for (;;) {
        const float before = searched.GetCoste();
        // A single run has nowhere else to go.
        if (RunsShortestFirst(searched, table, near, {}).size() < 2)
            return;
        const int longest = m_longestRunEmptied;
        const auto runs = static_cast<std::int64_t>(
            RunsShortestFirst(searched, table, near, m_focus, longest).size());
        if (runs == 0)
            return;
        // Candidate k: the k-th shortest run of the round's start sequence.
        LocalSearchPass(
            std::min(runs, kMostRunsEmptied), TThreadTeam::ESchedule::Dynamic,
            [this, table, near, longest](TGen& gene, std::int64_t k) {
                const auto runs = RunsShortestFirst(gene, table, near, m_focus, longest);
                if (k >= static_cast<std::int64_t>(runs.size()))
                    return false;
                const auto [first, end] = runs[static_cast<std::size_t>(k)];
                return EmptyRun(gene, first, end, ReinsertionPlaces(), near, PlaceTrials(),
                                m_emptyingEjection);
            },
            true);
        if (!(searched.GetCoste() < before) || m_current->GetStopFlag())
            return;
    }
}

int TGenEngine::ChainsAfterStall() const
{
    const bool longRun = m_longRunSeconds > 0.0 && m_knownRunningSeconds >= m_longRunSeconds;
    return longRun ? m_longRunChainsAfterStall : m_chainsAfterStall;
}

int TGenEngine::LocalSearchChains() const
{
    if (const int stall = ChainsAfterStall(); stall > 0)
        return m_fruitlessInAll >= stall ? m_localSearchChains : 1;
    const bool stalled = m_perturbationGrowth <= 0 || PerturbationStrength() > m_perturbation;
    return stalled ? m_localSearchChains : 1;
}

int TGenEngine::PerturbationStrength() const
{
    if (m_perturbationGrowth <= 0)
        return m_perturbation;
    const int step = m_fruitlessPerturbations / m_perturbationGrowth % kMostPerturbationSteps;
    return m_perturbation * (1 + step);
}

int TGenEngine::PerturbedCount() const
{
    const int strength = PerturbationStrength();
    if (!m_growthWithinNearItems)
        return strength;
    return std::min(strength, std::max(m_perturbation, m_localSearchNeighbours));
}

std::vector<unsigned short> TGenEngine::PerturbedItems(const TGen& gene, int count)
{
    const int near = m_localSearchNeighbours;
    const unsigned short* table = m_nearItems.data();
    std::vector<unsigned short> movable;
    for (int p = 0; p < gene.GetLength(); ++p)
        if (!IsSeparator(gene.GetItems()[p], table, near))
            movable.push_back(gene.GetItems()[p]);
    if (movable.size() < 2)
        return {};
    const int draw = m_random.Next();
    const unsigned short seed =
        movable[static_cast<std::size_t>(Scaled(draw, static_cast<int>(movable.size())))];
    std::vector<unsigned short> items{seed};
    // Breadth first from the seed, so that a strong perturbation stays one region of the plan.
    for (std::size_t from = 0; from < items.size() && static_cast<int>(items.size()) < count;
         ++from) {
        const unsigned short* row = table + static_cast<std::size_t>(items[from]) * near;
        for (int n = 0; n < near && row[n] != kNoNearItem && static_cast<int>(items.size()) < count;
             ++n)
            if (gene.Posicion(row[n]) < gene.GetLength() &&
                std::find(items.begin(), items.end(), row[n]) == items.end())
                items.push_back(row[n]);
    }
    return items;
}

void TGenEngine::FocusOnChanges(const TGen& gene, const std::vector<unsigned short>& reference)
{
    std::size_t values = static_cast<std::size_t>(std::max(m_itemBound, 1));
    for (unsigned short item : reference)
        values = std::max(values, static_cast<std::size_t>(item) + 1);
    for (int p = 0; p < gene.GetLength(); ++p)
        values = std::max(values, static_cast<std::size_t>(gene.GetItems()[p]) + 1);
    const auto before = NeighboursOf(reference.data(), static_cast<int>(reference.size()), values);
    const auto now = NeighboursOf(gene.GetItems(), gene.GetLength(), values);
    m_focus.assign(values, 0);
    for (int p = 0; p < gene.GetLength(); ++p) {
        const unsigned short item = gene.GetItems()[p];
        m_focus[item] = before[item] != now[item] ? 1 : 0;
    }
}

std::vector<unsigned short> TGenEngine::PerturbationStart() const
{
    if (!m_walk.empty())
        return m_walk;
    const TGen& gene0 = *m_current->GetGen(0);
    return {gene0.GetItems(), gene0.GetItems() + gene0.GetLength()};
}

int TGenEngine::StallWalk() const
{
    const double scaled = m_stallWalkPerSecond * m_knownRunningSeconds;
    return std::max(m_stallWalk, static_cast<int>(std::lround(scaled)));
}

bool TGenEngine::WalksInThisRun() const
{
    return m_stallWalk > 0 &&
           !(m_knownRunningSeconds > 0.0 && m_knownRunningSeconds < m_shortestWalkingRun);
}

bool TGenEngine::MayStartWalk(EPerturbationKind kind) const
{
    return WalksInThisRun() && m_walk.empty() && kind == EPerturbationKind::OpenVehicle &&
           m_walkGate + 1 >= StallWalk();
}

bool TGenEngine::PerturbationHopeless(float before, float after, float goal) const
{
    return m_perturbationCut > 0 &&
           after - goal > static_cast<float>(m_perturbationCut) * (before - after);
}

void TGenEngine::FollowWalk(EPerturbationKind kind, const TGen* trial, float bestCost)
{
    if (!WalksInThisRun())
        return;
    const float cost = trial ? trial->GetCoste() : std::numeric_limits<float>::max();
    auto walkFrom = [&] {
        m_walk.assign(trial->GetItems(), trial->GetItems() + trial->GetLength());
        m_walkCost = cost;
        m_walkFruitless = 0;
    };
    if (!m_walk.empty()) {
        if (cost < m_walkCost)
            walkFrom();
        else if (++m_walkFruitless >= StallWalk()) {
            m_walk.clear();
            m_walkGate = 0;
        }
        return;
    }
    if (cost < bestCost) {
        m_walkGate = 0;
        return;
    }
    // A cost above twice the plan's is a broken rule, not a detour.
    if (++m_walkGate >= StallWalk() && kind == EPerturbationKind::OpenVehicle &&
        cost < 2.0f * bestCost)
        walkFrom();
}

void TGenEngine::Perturb()
{
    TPoblacion& population = *m_current;
    const int size = population.GetSize();
    if (size < 2)
        return;
    const TGen& gene0 = *population.GetGen(0);
    const std::vector<unsigned short> reference = PerturbationStart();
    const int target = size - 1;
    TGen& trial = *population.GetGen(target);
    trial.SetItems(reference.data(), static_cast<int>(reference.size()));
    const std::vector<unsigned short> moved = PerturbedItems(trial, PerturbedCount());
    if (moved.empty())
        return;
    const float bestBefore = gene0.GetCoste();
    m_localSearchPasses.fetch_add(1, std::memory_order_relaxed);
    m_searchTarget = target;
    // The moves are forced: whatever they cost, the trial takes them.
    trial.SetCoste(std::numeric_limits<float>::max());
    const int near = m_localSearchNeighbours;
    const unsigned short* table = m_nearItems.data();
    const EPerturbationKind kind = NextPerturbationKind();
    const unsigned short emptied =
        kind == EPerturbationKind::EmptyVehicle ? EmptiedRunItem(trial, moved) : moved.front();
    const TPlaceTables places = ReinsertionPlaces();
    LocalSearchPass(
        1, TThreadTeam::ESchedule::Dynamic,
        [this, &moved, table, near, kind, emptied, &places](TGen& gene, std::int64_t) {
            switch (kind) {
            case EPerturbationKind::OpenVehicle:
                return OpenRunWith(gene, moved, table, near);
            case EPerturbationKind::EmptyVehicle:
                return EmptyRunOf(gene, emptied, table, near, PlaceTrials(), &places);
            default:
                return RelocateEach(gene, moved, places, near, PlaceTrials());
            }
        },
        true);
    const bool placed = trial.GetCoste() != std::numeric_limits<float>::max();
    if (!placed) {
        // No place for some item: the trial goes back to gene 0's sequence and cost.
        trial.Copia(gene0);
    } else {
        // The passes go on around every change so far while they pay and the trial may still
        // beat the plan it is kept against.
        const float goal = Walking() ? m_walkCost : bestBefore;
        const bool bounded = !MayStartWalk(kind);
        bool hopeless = false;
        for (int round = 0; round < kMostPerturbationRounds && !hopeless; ++round) {
            const float before = trial.GetCoste();
            FocusOnChanges(trial, reference);
            Inserciones();
            Intercambios();
            if (m_perturbationEmptying == EPerturbationEmptying::EveryRound)
                EmptyRuns();
            if (!(trial.GetCoste() < before) || population.GetStopFlag())
                break;
            hopeless = bounded && PerturbationHopeless(before, trial.GetCoste(), goal);
        }
        if (m_perturbationEmptying == EPerturbationEmptying::Once && !hopeless &&
            !population.GetStopFlag()) {
            FocusOnChanges(trial, reference);
            EmptyRuns();
        }
        m_focus.clear();
    }
    m_searchTarget = 0;
    FollowWalk(kind, placed ? &trial : nullptr, bestBefore);
    population.OrdenaBurbuja(size);
    if (population.GetGen(0)->GetCoste() < bestBefore)
        m_fruitlessPerturbations = 0;
    else {
        ++m_fruitlessPerturbations;
        ++m_fruitlessInAll;
    }
    Estadisticas();
    // A cheaper gene 0 is the trial's searched result: no whole pass follows it.
    m_lastLocalSearchStart = m_lastLocalSearchEnd = m_generation.load();
    population.AsignaEstructuras();
}

void TGenEngine::LocalSearchRounds(std::int64_t count, TThreadTeam::ESchedule schedule,
                                   const std::function<bool(TGen&, std::int64_t)>& move)
{
    LocalSearchPass(count, schedule, move);
}

// ---- The result ---------------------------------------------------------------------------------

void TGenEngine::PublishBest()
{
    std::lock_guard lock(m_bestGeneLock);
    m_best->Copia(*m_current->GetGen(0));
    m_bestChanged = 1;
}

void TGenEngine::EsperaPaso()
{
    std::lock_guard step(m_generationLock);
}

TGen* TGenEngine::Incumbente(const char* caller, bool reevaluate, bool update)
{
    GEN_TRACE(2, "TGenEngine::Incumbente", "Called by: %s", caller);
    std::lock_guard readers(m_readersLock);
    std::lock_guard best(m_bestGeneLock);
    if (m_bestChanged && update) {
        const TGen& better = *m_betters->GetGen(0);
        if (better.GetCoste() >= m_best->GetCoste())
            m_incumbent->Copia(*m_best);
        else if (m_incumbent->GetCoste() >= better.GetCoste())
            m_incumbent->Copia(better);
        m_bestChanged = 0;
        if (reevaluate) {
            std::lock_guard full(m_fullEvaluationLock);
            m_incumbent->Repara();
            m_incumbent->EvaluateCost(0);
        }
    }
    return m_incumbent.get();
}

bool TGenEngine::ImponeGen(const unsigned short* items, int count)
{
    TGen& gene0 = *m_current->GetGen(0);
    // Checked on a scratch gene first: a sequence that is not a permutation of the genes'
    // values would make every crossover with gene 0 write outside its child.
    TGen& check = *m_threadGenes[0];
    check.SetItems(items, count);
    if (count != gene0.GetLength() || !check.EsValido()) {
        GEN_TRACE(1, "TGenEngine::ImponeGen",
                  "Sequence of %d items refused: the genes hold %d distinct items below %d", count,
                  gene0.GetLength(), m_itemBound);
        return false;
    }
    gene0.SetItems(items, count);
    gene0.Repara();
    gene0.EvaluateCost(1);
    PublishBest();
    return true;
}

void TGenEngine::Revalora()
{
    TCriticalSection& section = trv::GetStepCriticalSection();
    section.EnterStepFunc(this, "TGenEngine::Revalora");
    m_current->Revalua();
    m_next->Revalua();
    {
        std::lock_guard readers(m_readersLock);
        std::lock_guard best(m_bestGeneLock);
        for (TGen* gene : {m_first.get(), m_best.get(), m_incumbent.get()}) {
            gene->Repara();
            gene->EvaluateCost(1);
        }
    }
    m_betters->Revalua();
    m_bestValue = TGen::kNotEvaluated;
    m_cache.Vacia();
    m_nearItemsKnown = false;
    m_passReference.clear();
    m_searchGenes.clear();
    m_fruitlessPerturbations = 0;
    m_fruitlessInAll = 0;
    m_walk.clear();
    m_walkGate = 0;
    section.LeaveStepFunc("TGenEngine::Revalora");
    PublishBest();
}

// ---- Item changes
// ---------------------------------------------------------------------------------

void TGenEngine::FollowGeneLength()
{
    m_cache.SetKeyLength(m_current->GetGen(0)->GetLength());
}

bool TGenEngine::AnadeElemento(unsigned short item, bool revalue)
{
    if (!m_current->AnadeElemento(item))
        return false;
    m_next->AnadeElemento(item);
    FollowGeneLength();
    {
        std::lock_guard lock(m_bestGeneLock);
        m_incumbent->AnadeElemento(item, true, true, true);
        m_best->AnadeElemento(item, true, true, true);
        CreaGenesHilos();
        PublishBest();
    }
    m_first->AnadeElemento(item, true, true, true);
    m_betters->AnadeElemento(item);
    ReiniciaEstructuras();
    Wake();
    if (revalue)
        Revalora();
    return true;
}

bool TGenEngine::QuitaElemento(unsigned short item)
{
    if (!m_current->QuitaElemento(item))
        return false;
    m_next->QuitaElemento(item);
    {
        std::lock_guard lock(m_bestGeneLock);
        m_incumbent->QuitaElemento(item, true);
        m_best->QuitaElemento(item, true);
        CreaGenesHilos();
        PublishBest();
    }
    m_first->QuitaElemento(item, true);
    m_betters->QuitaElemento(item);
    FollowGeneLength();
    ReiniciaEstructuras();
    return true;
}

void TGenEngine::AnadeElementos(int count, const unsigned short* items)
{
    if (count <= 0)
        return;
    m_current->AnadeElementos(count, items);
    m_next->AnadeElementos(count, items);
    FollowGeneLength();
    {
        std::lock_guard lock(m_bestGeneLock);
        m_incumbent->AnadeElementos(count, items, true);
        m_best->AnadeElementos(count, items, true);
        CreaGenesHilos();
        PublishBest();
    }
    m_first->AnadeElementos(count, items, true);
    m_betters->AnadeElementos(count, items);
    ReiniciaEstructuras();
    Wake();
    Revalora();
}

void TGenEngine::QuitaElementos(int count, const unsigned short* items)
{
    if (count <= 0)
        return;
    m_current->QuitaElementos(count, items);
    m_next->QuitaElementos(count, items);
    {
        std::lock_guard lock(m_bestGeneLock);
        m_incumbent->QuitaElementos(true, count, items);
        m_best->QuitaElementos(true, count, items);
        CreaGenesHilos();
        PublishBest();
    }
    m_first->QuitaElementos(true, count, items);
    m_betters->QuitaElementos(count, items);
    FollowGeneLength();
    ReiniciaEstructuras();
}

bool TGenEngine::QuitaElementoRenumera(unsigned short item, bool rebuildThreadGenes)
{
    if (item >= m_itemBound)
        return false;
    --m_itemBound;
    bool found = m_current->QuitaYRenumera(item);
    found = m_next->QuitaYRenumera(item) || found;
    if (found)
        FollowGeneLength();
    {
        std::lock_guard lock(m_bestGeneLock);
        m_incumbent->QuitaYRenumera(item);
        m_best->QuitaYRenumera(item);
        if (rebuildThreadGenes)
            CreaGenesHilos();
        PublishBest();
    }
    m_first->QuitaYRenumera(item);
    m_betters->QuitaYRenumera(item);
    ReiniciaEstructuras();
    return found;
}

void TGenEngine::InsertaElementos(int count, int at)
{
    if (count <= 0)
        return;
    m_itemBound += count;
    const int bound = m_itemBound;
    for (int i = 0; i < count; ++i)
        AnadeElemento(static_cast<unsigned short>(bound - 1 - i), false);
    if (at != -1) {
        for (int value = at; value < at + count; ++value) {
            m_current->Renumera(value);
            m_next->Renumera(value);
            std::lock_guard lock(m_bestGeneLock);
            for (TGen* gene : {m_incumbent.get(), m_best.get(), m_first.get()})
                gene->Renumera(value);
            m_betters->Renumera(value);
        }
    }
    {
        std::lock_guard lock(m_bestGeneLock);
        CreaGenesHilos();
        PublishBest();
    }
    ReiniciaEstructuras();
}

// ---- Evaluation gate and pause
// ----------------------------------------------------------------------

TGenEngine::TProgress TGenEngine::GetProgress() const
{
    TProgress progress;
    progress.generations = m_generationsRun.load();
    for (const TEvaluationCounters& counters : m_counters)
        progress.evaluations += counters.evaluations.load(std::memory_order_relaxed);
    progress.localSearchPasses = m_localSearchPasses.load(std::memory_order_relaxed);
    progress.bestCost = m_best ? m_best->GetCoste() : TGen::kNotEvaluated;
    return progress;
}

TGenEngine::TEvaluationCounters& TGenEngine::ThreadCounters()
{
    static std::atomic<int> nextLine{0};
    thread_local const int line = nextLine.fetch_add(1, std::memory_order_relaxed) % kCounterLines;
    return m_counters[static_cast<std::size_t>(line)];
}

int TGenEngine::InFlight() const
{
    int inFlight = 0;
    for (const TEvaluationCounters& counters : m_counters)
        inFlight += counters.inFlight.load();
    return inFlight;
}

void TGenEngine::EnterEvaluation()
{
    TEvaluationCounters& mine = ThreadCounters();
    mine.evaluations.fetch_add(1, std::memory_order_relaxed);
    // Every evaluation of every team thread passes here, so the common case takes no lock: count
    // in, then look for a pause. A pause counts itself in before it looks at the evaluations in
    // flight (both sequentially consistent), so one of the two always sees the other.
    if (m_pauseCounter.load() == 0) {
        mine.inFlight.fetch_add(1);
        if (m_pauseCounter.load() == 0)
            return;
        LeaveEvaluation();
    }
    std::unique_lock lock(m_gateMutex);
    const auto self = std::this_thread::get_id();
    // The gate's holder evaluates freely: it changed the data and waits for nobody.
    m_gateChanged.wait(lock, [&] { return m_pauseCounter.load() == 0 || m_gateOwner == self; });
    mine.inFlight.fetch_add(1);
}

void TGenEngine::LeaveEvaluation()
{
    ThreadCounters().inFlight.fetch_sub(1);
    // Only a pause waits for the evaluations in flight to drain.
    if (m_pauseCounter.load() == 0)
        return;
    {
        std::lock_guard lock(m_gateMutex);
    }
    m_gateChanged.notify_all();
}

bool TGenEngine::EntraPausa()
{
    std::unique_lock lock(m_gateMutex);
    if (m_paused.load())
        return false;
    ++m_pauseCounter;
    const auto self = std::this_thread::get_id();
    if (m_gateDepth == 0 || m_gateOwner != self)
        m_gateChanged.wait(lock, [&] { return m_gateDepth == 0 && InFlight() == 0; });
    m_gateOwner = self;
    ++m_gateDepth;
    return true;
}

void TGenEngine::SalePausa(bool taken)
{
    if (!taken)
        return;
    {
        std::lock_guard lock(m_gateMutex);
        assert(m_gateDepth > 0 && m_gateOwner == std::this_thread::get_id());
        --m_pauseCounter;
        if (--m_gateDepth == 0)
            m_gateOwner = std::thread::id();
    }
    m_gateChanged.notify_all();
}

int TGenEngine::GetPauseCounter() const
{
    return m_pauseCounter.load();
}

int TGenEngine::GetEvaluationsInFlight() const
{
    return InFlight();
}

void TGenEngine::SetPaused(bool paused)
{
    {
        std::lock_guard lock(m_gateMutex);
        m_paused = paused ? 1 : 0;
    }
    Wake();
}

void TGenEngine::SetPopulationStopFlags(int value)
{
    for (TPoblacion* population : {m_populationA.get(), m_populationB.get()})
        if (population)
            population->SetStopFlag(value);
    if (value == 0)
        Wake();
}
