#pragma once

// A plan built by hand for the report writers: pairs on their own truck and trailer, orders of
// one product line, and trips of order stops held in a detail gene's workspace, with what each
// tank carries.

#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/Resources.h"
#include "model/Trailer.h"
#include "model/TruckTrips.h"
#include "optimiser/EstructurasOptimizacionTrevantor.h"
#include "optimiser/TankLoading.h"
#include "optimiser/TrevantorGen.h"

#include <memory>
#include <string>
#include <vector>

class ReportPlan
{
  public:
    // A pair whose trailer has tanks of these capacities (in ascending order) and identifiers.
    CLorryDriver& AddPair(const std::string& plate, const std::vector<float>& tankCapacities = {},
                          const std::vector<int>& tankIds = {})
    {
        CResources& fleet = Resources();
        CTruck* truck = fleet.trucks.GetOrAdd(plate);
        CTrailer* trailer = fleet.trailers.GetOrAdd("R" + plate);
        trailer->inBulk = tankCapacities.empty() ? 0 : 1;
        for (std::size_t tank = 0; tank < tankCapacities.size(); ++tank) {
            const int position = trailer->tanks.AddTank(tankCapacities[tank], 0);
            if (tank < tankIds.size())
                trailer->tanks.SetTankIdentifier(position, tankIds[tank]);
        }
        int existed = 0;
        return *fleet.pairs.Add(fleet.lorries.Add(truck, trailer), nullptr, existed);
    }

    // An order of one line of the product; returns its index.
    int AddOrder(const std::string& code, float volume, const std::string& product = "GASOIL",
                 float adjustedQuantity = -1)
    {
        COrders& orders = ModelContext().orders;
        auto* order = new COrder();
        order->EditText(ORDER_CODE) = code;
        auto* line = new COrderLine();
        line->productName = product;
        line->productCode = product;
        line->volume = volume;
        line->quantity = volume;
        line->factor = 1;
        line->adjustedQuantity = adjustedQuantity < 0 ? volume : adjustedQuantity;
        line->adjustedVolume = line->adjustedQuantity;
        line->orderIndex = orders.GetSize();
        line->orderIndexes.Add(orders.GetSize());
        line->representedLines.Add(line);
        order->lines.Add(line);
        orders.Add(order);
        return orders.GetSize() - 1;
    }

    COrderLine& Line(int order) { return *ModelContext().orders[order]->lines[0]; }

    // A trip of the pair at `row`: a depot stop, one delivery per order, a depot stop. The stops
    // name no lorry, as the search's decoding leaves them.
    CTrip& AddTrip(int row, const std::vector<int>& orders)
    {
        CWorkspaceTrips& trips = Workspace().trips;
        while (trips.GetPairCount() <= row) {
            trips.AddPairPlan();
            trips.GetPairPlan(trips.GetPairCount() - 1)->ClearTrips();
        }
        CTrip& trip = trips.GetPairPlan(row)->AddTrip();
        AddStop(trip, STOP_DEPOT, -1);
        for (int order : orders)
            AddStop(trip, STOP_DELIVERY, order);
        AddStop(trip, STOP_DEPOT, -1);
        return trip;
    }

    // The trip's tank at `position` carries `quantity` of a product fed by the orders; one
    // order's product is that order's own line.
    void Load(CTrip& trip, int position, const std::vector<int>& orders, float quantity)
    {
        COrderLine* product = &Line(orders.front());
        if (orders.size() > 1) {
            auto merged = std::make_unique<COrderLine>(Line(orders.front()));
            merged->orderIndexes.SetSize(0);
            merged->representedLines.SetSize(0);
            for (int order : orders) {
                merged->orderIndexes.Add(order);
                merged->representedLines.Add(&Line(order));
            }
            product = merged.get();
            m_mergedLines.push_back(std::move(merged));
        }
        while (trip.productsInTanks.GetSize() <= position)
            trip.productsInTanks.Add(nullptr);
        if (!trip.productsInTanks[position]) {
            trip.productsInTanks[position] = new CProductsInTank();
            trip.productsInTanks[position]->tankPosition = position;
        }
        trip.productsInTanks[position]->AddLine(product, quantity);
    }

    // What the trailer's tanks last carried, in the workspace's loading state.
    void SetLastLoads(const CTrailer& trailer, const std::vector<std::vector<int>>& values)
    {
        TEstructurasOptimizacionTrevantor& workspace = Workspace();
        const CTrailers& fleet = Resources().trailers;
        while (workspace.trailerGens.GetSize() < fleet.GetSize())
            workspace.trailerGens.Add(new CTrailerGen());
        for (int index = 0; index < fleet.GetSize(); ++index)
            if (fleet[index] == &trailer)
                workspace.trailerGens[index]->committed = values;
    }

    TEstructurasOptimizacionTrevantor& Workspace() { return gene.Workspace(); }

    CTrevantorGen gene;

  private:
    static void AddStop(CTrip& trip, int type, int order)
    {
        CStopPoint& stop = trip.AddStop();
        stop.type = type;
        stop.order = order;
    }

    std::vector<std::unique_ptr<COrderLine>> m_mergedLines;
};
