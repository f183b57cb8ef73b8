#pragma once

// A company of bulk trailers for the rejection passes: four compartment layouts (one with a
// lead compartment), half of the trailers tracking product groups against IF/THEN rules, and
// orders of one to four lines of many volumes, so that some cells fit and some do not. Only the
// values the compartment test reads are set; the same sizes always give the same company.

#include "containers/BoolTable.h"
#include "model/ModelContext.h"
#include "model/OrderLine.h"
#include "model/Orders.h"
#include "model/Resources.h"
#include "model/Trailer.h"
#include "params/Parameters.h"

#include <string>
#include <utility>
#include <vector>

namespace trv::test {

inline void BuildBulkCompany(int orderCount, int pairCount)
{
    CUserParameters& parameters = UserParameters();
    parameters.QuantitiesControl = parameters.Tanks = 1;
    CBoolTable& rules = ModelContext().tripsIncompatibilities.table;
    rules.Create(10, 10);
    for (const auto& [ifValue, thenValue] : {std::pair{1, 2}, {3, 4}, {5, 6}, {7, 8}})
        rules.SetBit(ifValue, thenValue);
    const std::vector<std::vector<float>> layouts = {{3000, 4000, 5000},
                                                     {2000, 2000, 3000, 3000, 4000},
                                                     {1000, 1500, 2000, 2500, 3000},
                                                     {8000, 6000}};
    CResources& fleet = Resources();
    for (int r = 0; r < pairCount; ++r) {
        CTruck* truck = fleet.trucks.GetOrAdd("T" + std::to_string(r));
        CTrailer* trailer = fleet.trailers.GetOrAdd("R" + std::to_string(r));
        trailer->inBulk = 1;
        trailer->ifThenUse = r % 2;
        trailer->mixBulk = r % 3 == 0 ? 1 : 0;
        for (const float capacity : layouts[static_cast<std::size_t>(r % 4)])
            trailer->tanks.AddTank(capacity, 0);
        if (r % 4 == 2)
            trailer->tanks.AddTank(3500, kBigTankValue);
        trailer->tanks.Prepare(0);
        trailer->capacity[0] = trailer->overloadedCapacity[0] = 1e6f;
        trailer->capacity[2] = trailer->overloadedCapacity[2] = 1e6f;
        trailer->capacity[1] = trailer->overloadedCapacity[1] =
            trailer->tanks.GetOverloadedCapacitySum();
        int existed = 0;
        fleet.pairs.Add(fleet.lorries.Add(truck, trailer), nullptr, existed);
    }
    for (int i = 0; i < orderCount; ++i) {
        COrder& order = *ModelContext().orders.AddOrder();
        order.plan.index = i;
        order.lines.header.totalQuantity = 10;
        for (int k = 0; k <= i % 4; ++k) {
            auto* line = new COrderLine;
            line->volume = static_cast<float>(500 + (i * 37 + k * 211) % 4000);
            line->productIndex = (i + k) % 3;
            line->mixBulk = k % 2;
            line->additiveConditions.Add(1 + (i + k) % 8);
            line->additiveResults.Add(1 + (i + 2 * k + 1) % 8);
            order.lines.Add(line);
            order.lines.header.totalVolume += line->volume;
        }
    }
}

} // namespace trv::test
