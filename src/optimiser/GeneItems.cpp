/*
 * Collects the numbers a random gene may be drawn from, in three runs of one number space: pair
 * rows, orders shifted by the pair count, and split pieces shifted by the order count as well.
 * FillRandomPool walks the model's tables and asks HasSplitPiece about the last run, so both take
 * the same limit on partitions.
 */
#include "optimiser/GeneItems.h"

#include "model/ModelContext.h"
#include "model/Resources.h"

#include <algorithm>

void FillRandomPool(std::vector<unsigned short>& pool)
{
    pool.clear();
    const CLorriesDrivers& pairs = Resources().pairs;
    const COrders& orders = ModelContext().orders;
    const int pairCount = pairs.GetSize();
    const int orderCount = orders.GetSize();
    // Marks the pairs already in the pool.
    std::vector<char> inPool(static_cast<std::size_t>(pairCount), 0);
    for (int row = 0; row < pairCount; ++row) {
        if (!pairs[row]->IsFreelyUsable())
            continue;
        pool.push_back(static_cast<unsigned short>(row));
        inPool[static_cast<std::size_t>(row)] = 1;
    }
    for (int index = 0; index < orderCount; ++index) {
        const COrder& order = *orders[index];
        if (!order.IsPlannable())
            continue;
        // With 3 pairs and 5 orders, the order at index 2 becomes item 5, and its split piece,
        // added further down, item 10.
        pool.push_back(static_cast<unsigned short>(pairCount + index));
        // A pair the optimiser does not use freely stands behind the orders it serves.
        const int row = order.plan.possibleRow;
        // Several orders may name the same pair; the mark keeps it from entering the pool twice.
        if (row < pairCount && !inPool[static_cast<std::size_t>(row)]) {
            pool.push_back(static_cast<unsigned short>(row));
            inPool[static_cast<std::size_t>(row)] = 1;
        }
    }
    const int partitions = std::min(ModelContext().partitionCopies.GetPartitionCount(), orderCount);
    for (int index = 0; index < partitions; ++index)
        if (HasSplitPiece(index))
            pool.push_back(static_cast<unsigned short>(pairCount + orderCount + index));
}

bool HasSplitPiece(int orderIndex)
{
    const COrders& orders = ModelContext().orders;
    const int partitions =
        std::min(ModelContext().partitionCopies.GetPartitionCount(), orders.GetSize());
    if (orderIndex < 0 || orderIndex >= partitions)
        return false;
    const COrder& order = *orders[orderIndex];
    return order.IsPlannable() && order.lines.header.maySplit;
}
