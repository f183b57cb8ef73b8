#pragma once

#include "model/ModelContext.h"
#include "model/Resources.h"
#include "model/TruckTrips.h"
#include "optimiser/OptimiserRecords.h"

// Short reads of the fleet and of a vehicle's decoding slots for the evaluation steps.
namespace pair_access {
inline const CLorryDriver& PairAt(int row)
{
    return *Resources().pairs[row];
}

// The kilometre cost of the pair's truck and trailer together; 0 for what is absent.
inline float KmCostOf(int row)
{
    const CLorryDriver& pair = PairAt(row);
    const CTruck* truck = pair.GetTruck();
    const CTrailer* trailer = pair.GetTrailer();
    return (truck ? truck->kmCost : 0.0f) + (trailer ? trailer->kmCost : 0.0f);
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
inline bool RowRejected(const CBoolTable& table, int order, int row)
{
    const CRejections& rejections = ModelContext().rejectionModel;
    if (!rejections.MatricesExist() || order < 0 || order >= rejections.GetOrderCount() ||
        row < 0 || row >= rejections.GetRowCount())
        return false;
    return table.GetBit(order, row) != 0;
}

inline bool PairRejected(int order, int row)
{
    return RowRejected(ModelContext().rejectionModel.GetAllRejections(), order, row);
}

inline bool DriverRejected(int order, int row)
{
    return RowRejected(ModelContext().rejectionModel.GetDriverRejections(), order, row);
}

// The truck's speed ratio for travel times; 1 without a truck.
inline float SpeedRatioOf(int row)
{
    const CTruck* truck = PairAt(row).GetTruck();
    return truck ? truck->ability : 1.0f;
}

inline int32_t& Slot(CTruckTrips& trips, int which)
{
    return trips.loadState.indexes[which];
}
} // namespace pair_access
