#pragma once

#include "model/ModelContext.h"
#include "model/Resources.h"
#include "model/TruckTrips.h"
#include "optimiser/OptimiserRecords.h"
#include "optimiser/PlanningProblem.h"

#include <cassert>
#include <vector>

// Short reads of the fleet and of a vehicle's decoding slots for the evaluation steps.
namespace pair_access {
inline const CLorryDriver& PairAt(int row)
{
    return *Resources().pairs[row];
}

// The pair's row of the planning problem, which the decoding reads instead of the fleet's
// objects.
inline const TProblemPair& ProblemPairAt(int row)
{
    const std::vector<TProblemPair>& pairs = PlanningProblem().pairs;
    assert(row >= 0 && static_cast<std::size_t>(row) < pairs.size() &&
           "the planning problem is rebuilt whenever the pairs change");
    return pairs[static_cast<std::size_t>(row)];
}

// The kilometre cost of the pair's truck and trailer together; 0 for what is absent.
inline float KmCostOf(int row)
{
    return ProblemPairAt(row).kmCost;
}

// The driver of the vehicle, else the person whose trips these are (a lorry-only pair).
inline const CDriver* DriverOf(const CTruckTrips& trips, int vehicle)
{
    if (const CDriver* driver = PairAt(vehicle).driver)
        return driver;
    const int home = trips.loadState.pairRow;
    return home >= 0 && home < Resources().pairs.GetSize() ? PairAt(home).driver : nullptr;
}

// The own pair row of the pair's driver; -1 for a pair without one.
inline int DriverOwnRow(int row)
{
    const CDriver* driver = PairAt(row).driver;
    if (!driver)
        return -1;
    return driver->pairRow >= 0 && driver->pairRow < Resources().pairs.GetSize() ? driver->pairRow
                                                                                 : row;
}

// The rejection tables address (order column, pair row); without them every pair may serve.
inline bool RowRejected(const CRejections& rejections, const CBoolTable& table, int order, int row)
{
    if (!rejections.MatricesExist() || order < 0 || order >= rejections.GetOrderCount() ||
        row < 0 || row >= rejections.GetRowCount())
        return false;
    return table.GetBit(order, row) != 0;
}

inline bool RowRejected(const CBoolTable& table, int order, int row)
{
    return RowRejected(ModelContext().rejectionModel, table, order, row);
}

// The decoding asks these per served order with the rejections at hand: one look-up fewer.
inline bool PairRejected(const CRejections& rejections, int order, int row)
{
    return RowRejected(rejections, rejections.GetAllRejections(), order, row);
}

inline bool DriverRejected(const CRejections& rejections, int order, int row)
{
    return RowRejected(rejections, rejections.GetDriverRejections(), order, row);
}

inline bool PairRejected(int order, int row)
{
    return PairRejected(ModelContext().rejectionModel, order, row);
}

inline bool DriverRejected(int order, int row)
{
    return DriverRejected(ModelContext().rejectionModel, order, row);
}

// The truck's speed ratio for travel times; 1 without a truck.
inline float SpeedRatioOf(int row)
{
    return ProblemPairAt(row).speedRatio;
}

inline int32_t& Slot(CTruckTrips& trips, int which)
{
    return trips.loadState.indexes[which];
}
} // namespace pair_access
