#include "KLV/Poblacion.h"

#include "KLV/GenRandom.h"
#include "KLV/Trace.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#define GEN_TRACE(level, method, ...)                                                              \
    WriteTrace("GenEngine.cpp", __LINE__, (method), (level), false, __VA_ARGS__)

namespace {

// A selection weight never exceeds this, so one far outlier cannot take all the weight.
constexpr float kMostWeight = 1e9f;
// Draws of a random gene of a cost not yet met, the last one kept whatever its cost.
constexpr int kMostDrawsPerGene = 12;
// Segment mutations of a gene seeded around gene 0: 1 up to this many, by position, so that
// the seeded genes lie at several distances from it.
constexpr int kMostSeedMutations = 4;

} // namespace

void TParametrosPoblacion::SetChildren(int children)
{
    survivors = std::clamp(populationSize - children, 0, std::max(populationSize, 0));
}

bool TParametrosPoblacion::Validate() const
{
    if (populationSize < 1) {
        GEN_TRACE(1, "TParametrosPoblacion::Validate",
                  "Population size %d refused: a population needs at least one gene",
                  populationSize);
        return false;
    }
    return true;
}

TPoblacion::TPoblacion(const TParametrosPoblacion& parameters) : m_parameters(parameters)
{
    m_parameters.populationSize = std::max(m_parameters.populationSize, 1);
    m_parameters.survivors = std::clamp(m_parameters.survivors, 0, m_parameters.populationSize);
}

// ---- Filling and weights ----------------------------------------------------------------------

void TPoblacion::Inicializa(bool loadFirst)
{
    const int size = GetSize();
    if (loadFirst)
        m_genes[0]->FabricaPrimerGen();
    else
        m_genes[0]->Azar();
    auto [k, draw] = m_parameters.identityStart == 0 && m_engine && m_engine->GetThreadCount() > 1
                         ? DrawSideBySide(1, loadFirst)
                         : std::pair{1, 1};
    for (; k < size; ++k, draw = 1) {
        TGen& gene = *m_genes[k];
        // Once the start is past its time the genes left are copies of the first: each drawn
        // gene costs a whole decoding.
        if (loadFirst && m_engine && m_engine->StartOverdue()) {
            gene.Copia(*m_genes[0]);
            continue;
        }
        if (m_parameters.identityStart != 0) {
            unsigned short* items = gene.GetItems();
            for (int i = 0; i < gene.GetLength(); ++i)
                items[i] = static_cast<unsigned short>(i);
            gene.SetCoste(0.0f);
            continue;
        }
        for (;; ++draw) {
            gene.Azar();
            if (!CostMetBefore(k) || draw >= kMostDrawsPerGene)
                break;
        }
    }
    if (m_engine) {
        if (TGen* first = m_engine->GetFirstGene())
            first->Copia(*m_genes[0]);
        if (TPoblacion* betters = m_engine->GetBetters(); betters && betters != this)
            betters->GetGen(0)->Copia(*m_genes[0]);
    }
    OrdenaBurbuja(size);
}

bool TPoblacion::CostMetBefore(int k) const
{
    const float cost = m_genes[k]->GetCoste();
    return std::any_of(m_genes.begin(), m_genes.begin() + k,
                       [cost](TGen* other) { return other->GetCoste() == cost; });
}

std::pair<int, int> TPoblacion::DrawSideBySide(int first, bool loadFirst)
{
    const int size = GetSize();
    if (first >= size)
        return {size, 1};
    // A random gene takes one number per item: gene k's draw begins where the draws of the genes
    // before it, once each, end.
    const int numbers = m_genes[first]->GetLength();
    TGenRandom& random = m_engine->GetRandom();
    std::vector<TGenRandom> starts;
    starts.reserve(static_cast<std::size_t>(size - first + 1));
    for (int k = first; k <= size; ++k) {
        starts.push_back(random);
        for (int n = 0; k < size && n < numbers; ++n)
            random.Next();
    }
    std::vector<TGenRandom> ends(starts.begin(), starts.end() - 1);
    std::vector<char> copied(ends.size(), 0);
    m_engine->ForEachGene(first, size, [&](int k, int thread) {
        TGen& gene = *m_genes[k];
        const auto at = static_cast<std::size_t>(k - first);
        if (loadFirst && m_engine->StartOverdue()) {
            gene.Copia(*m_genes[0]);
            copied[at] = 1;
            return;
        }
        gene.SetWorkspaceInUse(thread >= 0 ? m_engine->GetThreadWorkspace(thread).get() : nullptr);
        gene.SetRandomStream(&ends[at]);
        gene.Azar();
        gene.SetRandomStream(nullptr);
        gene.SetWorkspaceInUse(nullptr);
    });
    // In turn, a gene whose cost an earlier gene has would be drawn again, and one that took
    // another count of numbers would leave the genes after it other numbers: from there the
    // genes are drawn in turn.
    for (int k = first; k < size; ++k) {
        const auto at = static_cast<std::size_t>(k - first);
        if (copied[at])
            continue;
        if (ends[at] != starts[at + 1]) {
            random = starts[at];
            return {k, 1};
        }
        if (CostMetBefore(k)) {
            random = starts[at + 1];
            return {k, 2};
        }
    }
    random = starts.back();
    return {size, 1};
}

template <class WeightOf> void TPoblacion::CumulativeWeights(WeightOf weightOf)
{
    const int size = GetSize();
    float total = 0.0f;
    for (int i = 0; i < size; ++i)
        total += weightOf(*m_genes[i]);
    total *= 0.01f;
    float running = 0.0f;
    for (int i = 0; i < size; ++i) {
        running +=
            total == 0.0f ? 100.0f / static_cast<float>(size) : weightOf(*m_genes[i]) / total;
        m_genes[i]->SetPeso(running);
    }
}

void TPoblacion::PesosCuadraticos()
{
    CumulativeWeights([this](const TGen& gene) {
        const float distance = m_worstCost - gene.GetCoste();
        return std::min(distance * distance, kMostWeight);
    });
}

void TPoblacion::PesosLineales()
{
    CumulativeWeights(
        [this](const TGen& gene) { return std::min(m_worstCost - gene.GetCoste(), kMostWeight); });
}

// ---- Sorting and search -----------------------------------------------------------------------

void TPoblacion::OrdenaBurbuja(int passes)
{
    const int size = GetSize();
    for (int pass = 0; pass < passes; ++pass) {
        bool swapped = false;
        if (pass == 0)
            m_worstCost = m_genes[size - 1]->GetCoste();
        for (int j = size - 1; j > pass; --j) {
            if (pass == 0)
                m_worstCost = std::max(m_worstCost, m_genes[j - 1]->GetCoste());
            if (m_genes[j]->GetCoste() < m_genes[j - 1]->GetCoste()) {
                ExchangeGen(j, j - 1);
                swapped = true;
            }
        }
        if (!swapped)
            break;
    }
    if (m_engine)
        m_engine->PublishBest();
}

void TPoblacion::Ordena()
{
    const int size = GetSize();
    for (int i = GetSurvivors(); i < size; ++i) {
        auto [found, position] = BuscaCoste(m_genes[i]->GetCoste(), i);
        if (found && position != i)
            ++position;
        TGen* child = m_genes[i];
        for (int j = i; j > position; --j)
            m_genes[j] = m_genes[j - 1];
        m_genes[position] = child;
    }
    m_worstCost = m_genes[size - 1]->GetCoste();
}

std::pair<bool, int> TPoblacion::BuscaCoste(float cost, int n) const
{
    if (n <= 0)
        return {false, 0};
    auto costAt = [this](int index) { return m_genes[index]->GetCoste(); };
    if (cost >= costAt(n - 1))
        return {cost == costAt(n - 1), n};
    if (cost <= costAt(0))
        return {cost == costAt(0), 0};
    // Here c0 < cost < c(n-1), so mid - 1 and mid + 1 below stay inside 0 .. n - 1.
    int low = 0;
    int high = n - 1;
    while (low <= high) {
        const int mid = (low + high) / 2;
        const float atMid = costAt(mid);
        if (atMid > cost) {
            if (cost > costAt(mid - 1))
                return {false, mid};
            high = mid - 1;
        } else if (atMid < cost) {
            low = mid + 1;
            if (costAt(mid + 1) > cost)
                return {false, low};
        } else {
            return {true, mid};
        }
    }
    return {false, low};
}

// ---- Re-evaluation and re-seeding ---------------------------------------------------------------

void TPoblacion::Revalua()
{
    const int size = GetSize();
    for (int i = 0; i < size; ++i) {
        m_genes[i]->Repara();
        m_genes[i]->EvaluateCost(1);
    }
    if (!m_engine || !m_engine->IsPaused())
        OrdenaBurbuja(size);
    if (m_engine)
        m_engine->SetImproved();
}

void TPoblacion::Randomiza(bool full, bool bad, bool good)
{
    constexpr const char* kMethod = "TPoblacion::Randomiza";
    const int size = GetSize();
    TPoblacion* betters = m_engine ? m_engine->GetBetters() : nullptr;
    if (m_engine)
        m_engine->RaiseReseedCounter();

    if ((full || good) && betters) {
        const float best = m_genes[0]->GetCoste();
        bool known = false;
        for (int i = 0; i < betters->GetSize(); ++i)
            known = known || betters->GetGen(i)->GetCoste() == best;
        if (!known) {
            TGen* kept = betters->NuevoGen(nullptr);
            kept->Copia(*m_genes[0]);
            betters->AnadeGen(kept);
            betters->Ordena();
        }
        for (int i = 0; i < betters->GetSize(); ++i)
            GEN_TRACE(3, kMethod, "Betters %d: %f", i,
                      static_cast<double>(betters->GetGen(i)->GetCoste()));
    }

    const bool total = full && (!betters || betters->GetSize() <= m_parameters.mostKeptGoodGenes);
    int start = m_parameters.reseedBest == 0 ? 1 : 0;
    if (total) {
        start = 0;
        if (m_engine)
            m_engine->ResetForTotalReseed();
    }
    if (m_reseedAroundBest) {
        SeedAroundGene0(std::max(start, 1));
    } else {
        // Under a stop the genes not drawn yet stay as they were: each draw is a whole decoding.
        for (int i = start; i < size && !GetStopFlag(); ++i)
            m_genes[i]->Azar();
    }

    if (total) {
        GEN_TRACE(3, kMethod, "Del Todo");
        TGen* first = m_engine ? m_engine->GetFirstGene() : nullptr;
        if (m_parameters.randomFirstGene == 0 && first)
            m_genes[0]->Copia(*first);
    } else {
        if (bad)
            GEN_TRACE(3, kMethod, "IncluyeMalos");
        if (good) {
            GEN_TRACE(3, kMethod, "IncluyeBuenos");
            if (m_engine)
                m_engine->MarkLocalSearchEnd();
        }
        if ((bad || good) && betters) {
            const float best = m_genes[0]->GetCoste();
            int position = good ? 0 : 1;
            for (int i = 0; i < betters->GetSize() && position < size; ++i) {
                const TGen& better = *betters->GetGen(i);
                if (good || better.GetCoste() > best)
                    m_genes[position++]->Copia(better);
            }
        }
    }
    OrdenaBurbuja(size);
    TraceCosts();
}

void TPoblacion::SeedAroundGene0(int first)
{
    const int size = GetSize();
    first = std::max(first, 1);
    if (!m_engine) {
        for (int k = first; k < size; ++k) {
            m_genes[k]->Copia(*m_genes[0]);
            for (int moves = 1 + k % kMostSeedMutations; moves > 0; --moves)
                m_genes[k]->MutacionSegmento();
        }
        OrdenaBurbuja(size);
        return;
    }
    // A gene's draws are as many as its moves make, whatever they move: each gene takes the
    // stream where its turn would begin, and the genes are made side by side as one after the
    // other would make them.
    const int drawsPerMove = m_genes[0]->GetLength() < 2 ? 0 : TGen::kSegmentMutationDraws;
    TGenRandom& random = m_engine->GetRandom();
    std::vector<TGenRandom> streams;
    streams.reserve(static_cast<std::size_t>(size - first));
    for (int k = first; k < size; ++k) {
        streams.push_back(random);
        for (int draw = drawsPerMove * (1 + k % kMostSeedMutations); draw > 0; --draw)
            random.Next();
    }
    auto seed = [&](int k, int thread) {
        TGen& gene = *m_genes[k];
        gene.SetWorkspaceInUse(thread >= 0 ? m_engine->GetThreadWorkspace(thread).get() : nullptr);
        gene.SetRandomStream(&streams[static_cast<std::size_t>(k - first)]);
        gene.Copia(*m_genes[0]);
        // Past the start's time, or under a stop, the gene stays a copy: each move costs a whole
        // decoding.
        if (!m_engine->StartOverdue() && !GetStopFlag())
            for (int moves = 1 + k % kMostSeedMutations; moves > 0; --moves)
                gene.MutacionSegmento();
        gene.SetRandomStream(nullptr);
        gene.SetWorkspaceInUse(nullptr);
    };
    m_engine->ForEachGene(first, size, seed);
    OrdenaBurbuja(size);
}

void TPoblacion::TraceCosts() const
{
    std::string line;
    char number[64];
    for (int i = 0; i < std::min(GetSize(), 10); ++i) {
        std::snprintf(number, sizeof number, "%f ", static_cast<double>(m_genes[i]->GetCoste()));
        line += number;
    }
    WriteTraceLine("GenEngine.cpp", __LINE__, "TPoblacion::Randomiza", 3, false, line.c_str());
}

// ---- Genes
// ----------------------------------------------------------------------------------------

void TPoblacion::CreaGenes()
{
    // The slot after the population that the first design kept spare is not created: nothing
    // reads it.
    const int size = GetSize();
    m_genes.SetSize(0);
    for (int i = 0; i < size; ++i)
        m_genes.Add(NuevoGen(nullptr));
}

void TPoblacion::CopiaDe(const TPoblacion& other)
{
    const int count = std::min(GetGeneSlots(), other.GetGeneSlots());
    for (int i = 0; i < count; ++i)
        m_genes[i]->Copia(*other.m_genes[i]);
}

void TPoblacion::AnadeGen(TGen* gene)
{
    m_genes.Add(gene);
    m_parameters.populationSize = m_genes.GetSize();
}

void TPoblacion::AsignaEstructuras()
{
    const int threads = m_engine ? m_engine->GetThreadCount() : 0;
    for (int i = 0; i < GetGeneSlots(); ++i) {
        TGen& gene = *m_genes[i];
        if (threads > 0 && !gene.HasOwnWorkspace())
            gene.AssignWorkspace(m_engine->GetThreadWorkspace(i % threads));
        gene.Reinicia();
    }
}

bool TPoblacion::AnadeElemento(unsigned short item)
{
    bool added = true;
    for (int i = 0; i < GetGeneSlots() && added; ++i)
        added = m_genes[i]->AnadeElemento(item, true, true, true);
    UpdateGeneLength();
    return added;
}

bool TPoblacion::QuitaElemento(unsigned short item)
{
    bool removed = true;
    for (int i = 0; i < GetGeneSlots() && removed; ++i)
        removed = m_genes[i]->QuitaElemento(item, true);
    UpdateGeneLength();
    return removed;
}

void TPoblacion::AnadeElementos(int count, const unsigned short* items)
{
    for (int i = 0; i < GetGeneSlots(); ++i)
        m_genes[i]->AnadeElementos(count, items, true);
    UpdateGeneLength();
}

void TPoblacion::QuitaElementos(int count, const unsigned short* items)
{
    for (int i = 0; i < GetGeneSlots(); ++i)
        m_genes[i]->QuitaElementos(true, count, items);
    UpdateGeneLength();
}

bool TPoblacion::QuitaYRenumera(unsigned short item)
{
    bool found = false;
    for (int i = 0; i < GetGeneSlots(); ++i)
        found = m_genes[i]->QuitaYRenumera(item) || found;
    UpdateGeneLength();
    return found;
}

void TPoblacion::Renumera(int k)
{
    for (int i = 0; i < GetGeneSlots(); ++i)
        m_genes[i]->Renumera(k);
    UpdateGeneLength();
}

void TPoblacion::ExchangeGen(int index, TPoblacion& other, int otherIndex)
{
    std::swap(m_genes[index], other.m_genes[otherIndex]);
}

void TPoblacion::ExchangeGen(int index, int otherIndex)
{
    std::swap(m_genes[index], m_genes[otherIndex]);
}

void TPoblacion::UpdateGeneLength()
{
    if (GetGeneSlots() > 0)
        m_parameters.geneLength = m_genes[0]->GetLength();
}

// ---- Thread priority
// ------------------------------------------------------------------------------

void SetWorkerThreadPriority(int priority)
{
    if (priority >= 0)
        return;
    // Win32's below-normal, lowest and idle steps spread over the nice range 5 .. 19.
    const int nice = std::min(19, -5 * priority);
    // Every parallel loop asks on every member: a thread asks the system once per nice value it
    // has not asked for yet (nothing else raises a thread's priority back), so a loop makes no
    // system call for it.
    thread_local int tAskedNice = INT_MIN;
    if (nice <= tAskedNice)
        return;
    tAskedNice = nice;
    const auto thread = static_cast<id_t>(gettid());
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, thread);
    if (errno != 0 || current >= nice)
        return;
    setpriority(PRIO_PROCESS, thread, nice); // a refusal leaves the thread as it is
}
