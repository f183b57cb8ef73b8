#include "model/ModelContext.h"
#include "model/Trailer.h"
#include "optimiser/TankLoading.h"
#include "params/Parameters.h"

#include <benchmark/benchmark.h>

#include <deque>

// Trial loadings of a 6-line order into a trailer of 6 compartments, one of them the lead,
// whose product groups are tracked against IF/THEN rules: the check the evaluation runs for
// every order that may join a bulk trip.
static void BM_LoadSixLinesIntoSixCompartments(benchmark::State& state)
{
    ResetUserParameters();
    ResetModelContext();
    CBoolTable& table = ModelContext().tripsIncompatibilities.table;
    table.Create(10, 10);
    for (const auto& [ifValue, thenValue] : {std::pair{1, 2}, {3, 4}, {5, 6}})
        table.SetBit(ifValue, thenValue);

    CTrailer trailer;
    for (const float capacity : {3000.0f, 4000.0f, 5000.0f, 6000.0f, 7000.0f})
        trailer.tanks.AddTank(capacity, 0);
    trailer.tanks.AddTank(8000, kBigTankValue);
    trailer.tanks.Prepare(0);
    trailer.inBulk = 1;
    trailer.ifThenUse = 1;
    trailer.capacity[1] = trailer.tanks.GetCapacitySum();
    trailer.overloadedCapacity[1] = trailer.tanks.GetOverloadedCapacitySum();
    CTrailerGen tanks;
    tanks.Init(trailer);

    // Each line's IF value forbids the next line's THEN value in the same compartment.
    std::deque<COrderLine> lines;
    CTruckOrderLines onBoard;
    int value = 1;
    for (const float volume : {6500.0f, 5500.0f, 4500.0f, 3500.0f, 2500.0f, 1500.0f}) {
        COrderLine& line = lines.emplace_back();
        line.volume = volume;
        line.additiveConditions.Add(value);
        line.additiveResults.Add(value + 1);
        ++value;
        onBoard.PlaceLineInTanks(&line, false, line.volume, 0);
    }

    float excess = 0;
    float free = 0;
    int fitted = 0;
    for (auto _ : state) {
        ClearUnfixedTankLoads(tanks);
        fitted += LoadOrderInTanks(tanks, 0, onBoard, {}, excess, free) != TANKS_NO_FIT;
    }
    state.counters["fitted"] =
        static_cast<double>(fitted) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
    ResetModelContext();
}
BENCHMARK(BM_LoadSixLinesIntoSixCompartments);
