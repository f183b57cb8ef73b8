/*
 * Holds the single routing context of the program and answers the model's distance questions from
 * it. CRoutingDistances keeps no data of its own: each call looks the context up again, so it
 * follows a replacement made by ResetRoutingContext.
 */
#include "routing/RoutingContext.h"

#include "model/ModelContext.h"

#include <algorithm>

namespace {

std::unique_ptr<CRoutingContext>& Instance()
{
    static std::unique_ptr<CRoutingContext> context = std::make_unique<CRoutingContext>();
    return context;
}

} // namespace

CDistancesArray* CRoutingContext::AddMatrix()
{
    // Class numbers index this list, so matrices must be added in class order. The returned
    // pointer survives growth of the vector, but not ClearMatrices.
    matrices.push_back(std::make_unique<CDistancesArray>());
    return matrices.back().get();
}

CBoolTable* CRoutingContext::AddRoutedPairsTable()
{
    routedPairs.push_back(std::make_unique<CBoolTable>());
    return routedPairs.back().get();
}

void CRoutingContext::ClearMatrices()
{
    matrices.clear();
    // Lowered with the clearing so that MatricesExist stops reporting matrices that are gone.
    matricesBuilt = false;
}

CRoutingContext& RoutingContext()
{
    return *Instance();
}

void ResetRoutingContext()
{
    // Destroys the old context, so references and matrix pointers taken earlier become invalid.
    Instance() = std::make_unique<CRoutingContext>();
}

bool CRoutingDistances::MatricesExist() const
{
    return RoutingContext().matricesBuilt;
}

bool CRoutingDistances::GetKmAndMinutes(int fromNode, int toNode, float& km, int& minutes) const
{
    return RoutingContext().GetKmAndMinutes(fromNode, toNode, km, minutes);
}

void CRoutingDistances::PrefetchLeg(int fromNode, int toNode) const
{
    // Only a hint to the processor; a leg without a cell is skipped.
    if (const TDistanceCell* cell = RoutingContext().FindCell(fromNode, toNode))
        __builtin_prefetch(cell);
}

bool CRoutingDistances::FillLegView(TLegView& view) const
{
    const CRoutingContext& context = RoutingContext();
    const std::vector<TTranslationEntry>& entries = context.partition.Entries();
    // The view borrows this array rather than copying it, so it must not outlive the context's
    // entries.
    view.entries = entries.data();
    view.entryCount = entries.size();
    view.entriesStamp = context.partition.EntriesStamp();
    view.matrices.resize(context.matrices.size());
    for (std::size_t c = 0; c < context.matrices.size(); ++c)
        view.matrices[c] = context.MatrixCells(static_cast<int32_t>(c));
    return true;
}

int CRoutingDistances::FindSpeedLevel(int speedLevelId) const
{
    const CRoutingContext& context = RoutingContext();
    if (context.matrices.empty() || context.matrices.front() == nullptr)
        return -1;
    const std::vector<int32_t>& levels = context.matrices.front()->Slots();
    const auto found = std::find(levels.begin(), levels.end(), speedLevelId);
    // Answers the position, not the id: with slots 4, 7, 9 the id 7 gives 1.
    return found == levels.end() ? -1 : static_cast<int>(found - levels.begin());
}

int CRoutingDistances::GetFirstMatrixNodeCount() const
{
    const CRoutingContext& context = RoutingContext();
    if (context.matrices.empty() || context.matrices.front() == nullptr)
        return 0;
    return context.matrices.front()->GetNodeCount();
}

void InstallRoutingDistances()
{
    // Static because the model context keeps its address after this function returns.
    static const CRoutingDistances distances;
    ModelContext().distances = &distances;
}
