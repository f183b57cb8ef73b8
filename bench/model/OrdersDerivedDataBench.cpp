#include "model/ConditioningZones.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "params/Parameters.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

// Kilometres between nodes laid out on a line, one every 3 km.
class CLineDistances : public CModelDistances
{
  public:
    bool MatricesExist() const override { return true; }
    bool GetKmAndMinutes(int from, int to, float& km, int& minutes) const override
    {
        // Nodes 2 and 5 are 9 km apart, and the minutes equal the kilometres, which amounts to a
        // steady 60 km/h. The distance is symmetric, and zero from a node to itself.
        km = 3.0f * static_cast<float>(std::abs(from - to));
        minutes = static_cast<int>(km);
        return true;
    }
    int FindSpeedLevel(int) const override { return -1; }
};

// Answers the order list's question about returns with a constant yes, so the derivation runs with
// that setting on without a real engine.
class CReturnsOn : public COrderListEngineHooks
{
  public:
    bool ReturnSetting() const override { return true; }
};

// A list as an import leaves it: three lines per order, 600 customers, zones of compatibility,
// return candidates at shared places and every tenth order in a real-time pool.
void FillDerivedOrders(int count)
{
    CModelContext& context = ModelContext();
    for (int i = 0; i < 4; ++i)
        context.wareHouses.AddWareHouse()->location.code = "W" + std::to_string(i);
    for (int i = 0; i < count; ++i) {
        COrder* order = context.orders.AddOrder();
        order->plan.index = i;
        order->EditText(ORDER_CODE) = "ORDER-" + std::to_string(i);
        order->plan.kind = i % 3 == 0 ? ORDER_COLLECTION : ORDER_DELIVERY;
        TLocationData& place = order->customer.location;
        place.code = "CUSTOMER-" + std::to_string(i % 600);
        // Node 0 is kept for the warehouses, so customers take nodes 1 to 600. Orders 0 and 600
        // share node 1, the same code and the same coordinates, which is what gives places with
        // several orders.
        place.nodeIndex = 1 + i % 600;
        place.coordinates.longitude = -3.7 + 0.001 * (i % 600);
        place.coordinates.latitude = 40.4;
        order->wareHouse.Edit().location.code = "W" + std::to_string(i % 4);
        order->wareHouse.Edit().location.nodeIndex = 0;
        order->EditText(ZONA_COMPATIBILIDAD) = "ZONE-" + std::to_string(i % 50);
        // Every seventh order refuses the zone after its own: order 7 is in ZONE-7 and refuses
        // ZONE-8. The modulo wraps ZONE-49 to ZONE-0, so the refused zone is always one of the 50
        // names in use.
        if (i % 7 == 0)
            order->rare.Edit().incompatibleZones.Add("ZONE-" + std::to_string((i + 1) % 50));
        order->requirements.Init(context.requirementDefinitions.GetSize());
        // Every tenth order is assigned to pair row 0 or 10. Those in row 0 are also marked as
        // loaded in pool 5: order 20 is loaded, while order 30 is assigned to row 10 without a
        // pool.
        if (i % 10 == 0) {
            order->plan.assignedPairRow = i % 20;
            order->plan.assignedDriverRow = 0;
            order->plan.realTimeLoaded = i % 20 == 0 ? 1 : 0;
            order->plan.realTimeLoadPool = i % 20 == 0 ? 5 : 0;
            order->plan.assignedTrip = 1;
        }
        for (int l = 0; l < 3; ++l) {
            auto* line = new COrderLine;
            line->productName = "PRODUCT " + std::to_string((i + l) % 40);
            line->productCode = "P" + std::to_string((i + l) % 40);
            line->quantity = 1000.0f + static_cast<float>(l);
            line->volume = 1.0f + static_cast<float>(l);
            // The line takes the whole delivery place, so this has to come after the code, node
            // and coordinates are filled in.
            line->customer.location = place;
            order->lines.Add(line);
        }
    }
    // The definition is added before the zones because their values are sized by the number of
    // definitions, and slot 0 is written for each zone.
    CCondicionante* definition = context.requirementDefinitions.NewElement();
    definition->name = "CRANE";
    definition->type = REQ_TYPE_EQUAL;
    for (int z = 0; z < 20; ++z) {
        TZonaCondicionante zone;
        zone.kind = ZONE_CIRCLE;
        // The centres run from -3.7 to -3.13 on the same latitude as the customers, who run from
        // -3.7 to about -3.1, so the zones lie along the line of delivery places.
        zone.longitude = -3.7 + 0.03 * z;
        zone.latitude = 40.4;
        zone.shape = std::make_unique<CCirculo>(zone.longitude, zone.latitude, 1.0);
        zone.requirementName = "CRANE";
        zone.values.Init(context.requirementDefinitions.GetSize());
        zone.values.SetValue(0, z);
        context.zones.AppendZone(zone);
    }
}

// The whole derivation the optimiser's start runs: returns on, 20 zones, pools.
void CalculateOrderListFields(benchmark::State& state)
{
    ResetUserParameters();
    ResetModelContext();
    UserParameters().LoadingProblem = 2;
    CLineDistances distances;
    CReturnsOn engine;
    // The context keeps the addresses of these two locals, so they must outlive every calculation.
    // The reset at the end of the function runs while both still exist.
    ModelContext().distances = &distances;
    ModelContext().orderListEngine = &engine;
    FillDerivedOrders(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // The return marks are cleared so that each round starts from the same state, and the
        // pause keeps this walk over the list out of the measured time.
        state.PauseTiming();
        for (COrder* order : ModelContext().orders)
            order->lines.header.hasReturnOrder = 0;
        state.ResumeTiming();
        ModelContext().orders.CalculateFields(trv::OleDate(), false, false);
        benchmark::DoNotOptimize(ModelContext().orders.totalQuantity);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    ResetModelContext();
}
BENCHMARK(CalculateOrderListFields)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
