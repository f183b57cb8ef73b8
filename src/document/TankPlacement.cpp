// The products in each tank of a trip, order by order, and the reduction of what the tanks could
// not take.

#include "document/TankPlacement.h"

#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "document/PlanDecoding.h"
#include "document/PlanSnapshot.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/Resources.h"
#include "model/Trailer.h"
#include "model/TruckTrips.h"
#include "params/Parameters.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr const char* kTrace = "CReports::ProductosLlevadosEnDepositos";

// One order that feeds a tank's product: the order, its line of that product and the position
// of that line among the order's lines.
struct TTankFeed
{
    COrder* order = nullptr;
    COrderLine* line = nullptr;
    int lineIndex = -1;
    int orderIndex = -1;
};

bool IsLineOfProduct(const COrderLine& line, const COrderLine& product)
{
    if (line.productIndex >= 0 && product.productIndex >= 0)
        return line.productIndex == product.productIndex;
    return line.productName == product.productName;
}

// The order's first line of the product that is no partition piece.
TTankFeed TankFeedOf(int orderIndex, const COrderLine& product)
{
    const COrders& orders = ModelContext().orders;
    if (orderIndex < 0 || orderIndex >= orders.GetSize())
        return {};
    COrder* order = orders[orderIndex];
    for (int index = 0; index < order->lines.GetSize(); ++index) {
        COrderLine* line = order->lines[index];
        if (line && line->partition == 0 && IsLineOfProduct(*line, product))
            return {order, line, index, orderIndex};
    }
    return {order, nullptr, -1, orderIndex};
}

// The product record's feeds in the record's order, each with its matching line; null lines are
// kept so the scan keeps that order. An index outside the order list is left out.
std::vector<TTankFeed> TankFeedsOf(const COrderLine& product)
{
    std::vector<TTankFeed> feeds;
    const int count = ModelContext().orders.GetSize();
    for (int order : product.orderIndexes)
        if (order >= 0 && order < count)
            feeds.push_back(TankFeedOf(order, product));
    return feeds;
}

const CTank* TrailerTank(const CTrailer* trailer, int position)
{
    if (!trailer || position < 0 || position >= trailer->tanks.GetSize())
        return nullptr;
    return trailer->tanks[position];
}

// The tank identifier the products output counts from 1; a tank read without identifiers
// counts by its position.
int ProductsTankId(const CTank& tank, int position)
{
    return (tank.identifier == kEmptyListItem ? position : tank.identifier) + 1;
}

float TruncateToReductionStep(float value, int step)
{
    return step > 0 ? std::trunc(value / static_cast<float>(step)) * static_cast<float>(step)
                    : value;
}

// The largest adjusted quantity above 0 and below `bound`, scanning the feeds in order up to the
// first one that is not below the bound; null when none qualifies.
COrderLine* LargestAdjustedBelow(const std::vector<TTankFeed>& feeds, float bound, bool bounded)
{
    COrderLine* kept = nullptr;
    for (const TTankFeed& feed : feeds) {
        if (!feed.line)
            continue;
        const float adjusted = feed.line->adjustedQuantity;
        if (bounded && adjusted >= bound)
            break;
        if (adjusted > 0 && (!kept || adjusted > kept->adjustedQuantity))
            kept = feed.line;
    }
    return kept;
}

// Takes the excess from the record's orders, largest adjusted quantity first, each step at most
// the parameter's share of that quantity; what nobody can absorb stays and is traced.
void ReduceTankExcess(const std::vector<TTankFeed>& feeds, float excess)
{
    const auto& parameters = UserParameters();
    const float share = parameters.PercentMaximoReducir * 0.01f;
    // A remainder this small is rounding, and a share of ever smaller quantities would chase it
    // for a long time.
    constexpr float kNegligible = 0.001f;
    constexpr int kMaximumSteps = 1000;
    float bound = 0;
    bool bounded = false;
    for (int step = 0; excess >= kNegligible && step < kMaximumSteps; ++step) {
        COrderLine* line = LargestAdjustedBelow(feeds, bound, bounded);
        if (!line)
            break;
        const float adjusted = line->adjustedQuantity;
        const float reduction = std::min(share * adjusted, excess);
        excess -= reduction;
        line->adjustedQuantity = std::max(
            0.0f, TruncateToReductionStep(adjusted - reduction, parameters.RedondeoReducir));
        const float volumeReduction = line->factor != 0 ? reduction / line->factor : 0.0f;
        line->adjustedVolume =
            std::max(0.0f, TruncateToReductionStep(line->adjustedVolume - volumeReduction,
                                                   parameters.RedondeoReducir));
        bound = adjusted;
        bounded = true;
    }
    if (excess >= kNegligible)
        TRV_TRACE(1, kTrace, "%s", TranslateFormat("NoReducidoTodoElExcedente", excess).c_str());
}

} // namespace

bool TanksAreReported()
{
    const auto& parameters = UserParameters();
    return parameters.QuantitiesControl != 0 && parameters.Tanks != 0;
}

// The volume every order line has still to place in the tanks of the trips, by order and line.
class CTankPlacement::CRemainingVolumes
{
  public:
    CRemainingVolumes()
    {
        const COrders& orders = ModelContext().orders;
        m_volumes.resize(static_cast<std::size_t>(orders.GetSize()));
        for (int order = 0; order < orders.GetSize(); ++order)
            for (const COrderLine* line : orders[order]->lines)
                m_volumes[static_cast<std::size_t>(order)].push_back(line ? line->volume : 0.0f);
    }

    // Null for an order or line outside the list.
    float* Find(int order, int line)
    {
        if (order < 0 || line < 0 || order >= static_cast<int>(m_volumes.size()))
            return nullptr;
        std::vector<float>& lines = m_volumes[static_cast<std::size_t>(order)];
        return line < static_cast<int>(lines.size()) ? &lines[static_cast<std::size_t>(line)]
                                                     : nullptr;
    }

  private:
    std::vector<std::vector<float>> m_volumes;
};

CTankPlacement::CTankPlacement(TWrite write)
    : m_write(std::move(write)), m_remaining(std::make_unique<CRemainingVolumes>())
{
}

CTankPlacement::~CTankPlacement() = default;

void CTankPlacement::PlaceTrip(CLorryDriver& pair, const CTrip& trip, int tripNumber)
{
    const CTrailer* trailer = pair.GetTrailer();
    int loaded = 0;
    for (const CProductsInTank* tank : trip.productsInTanks)
        loaded += tank ? 1 : 0;
    if (loaded > 0)
        TRV_TRACE(2, kTrace, "Tengo %d depositos con productos", loaded);
    for (const CProductsInTank* tank : trip.productsInTanks) {
        if (!tank)
            continue;
        const CTank* capacity = TrailerTank(trailer, tank->tankPosition);
        if (!capacity) {
            TRV_TRACE(1, kTrace, "El deposito %d no existe en el remolque %s", tank->tankPosition,
                      pair.GetTrailerPlate().c_str());
            continue;
        }
        TRV_TRACE(2, kTrace, "Tanque %d lleva %d productos\n", tank->tankPosition, tank->GetSize());
        const int tankId = ProductsTankId(*capacity, tank->tankPosition);
        for (int entry = 0; entry < tank->GetSize(); ++entry) {
            const float quantity =
                entry < tank->quantities.GetSize() ? tank->quantities[entry] : 0.0f;
            if (const COrderLine* product = (*tank)[entry])
                PlaceProduct(pair, capacity->capacity, tankId, tank->tankPosition, *product,
                             quantity, tripNumber);
        }
    }
}

// A tank fed by one order takes the tank's quantity of it; one fed by several is filled up to its
// capacity, each order giving what it has left, in the record's order.
void CTankPlacement::PlaceProduct(CLorryDriver& pair, float capacity, int tankId, int tankPosition,
                                  const COrderLine& product, float quantity, int tripNumber)
{
    const std::vector<TTankFeed> feeds = TankFeedsOf(product);
    TRV_TRACE(2, kTrace, "Lo que va en el deposito %d, viene de %d pedidos", tankPosition,
              static_cast<int>(feeds.size()));
    if (feeds.empty()) {
        TRV_TRACE(1, kTrace, "El producto %s del deposito %d no viene de ningun pedido",
                  product.productName.c_str(), tankPosition);
        return;
    }
    const auto place = [&](const TTankFeed& feed, COrderLine* line, float placed) {
        if (m_write)
            m_write({pair, tankId, tripNumber, feed.order, feed.orderIndex, line, placed});
    };
    if (feeds.size() == 1) {
        const TTankFeed& feed = feeds.front();
        place(feed,
              product.representedLines.GetSize() > 0 ? product.representedLines[0] : feed.line,
              quantity);
        if (float* left = m_remaining->Find(feed.orderIndex, feed.lineIndex))
            *left -= quantity;
        return;
    }
    float amountLeft = capacity;
    for (const TTankFeed& feed : feeds) {
        float* left = m_remaining->Find(feed.orderIndex, feed.lineIndex);
        if (!left || *left <= 0)
            continue;
        const bool fills = amountLeft < *left;
        const float placed = fills ? amountLeft : *left;
        *left -= placed;
        amountLeft -= placed;
        if (m_write) {
            place(feed, feed.line, placed);
            TRV_TRACE(2, kTrace, "Del pedido %d", feed.orderIndex);
        }
        if (fills || amountLeft <= 0)
            return;
    }
}

void CTankPlacement::ReduceTrip(const CLorryDriver& pair, const CTrip& trip)
{
    if (UserParameters().PercentMaximoReducir <= 0)
        return;
    for (const CProductsInTank* tank : trip.productsInTanks) {
        if (!tank || !TrailerTank(pair.GetTrailer(), tank->tankPosition))
            continue;
        for (const COrderLine* product : *tank) {
            if (!product)
                continue;
            const std::vector<TTankFeed> feeds = TankFeedsOf(*product);
            for (const TTankFeed& feed : feeds) {
                const float* left = m_remaining->Find(feed.orderIndex, feed.lineIndex);
                if (left && *left > 0)
                    ReduceTankExcess(feeds, *left);
            }
        }
    }
}

namespace {

// Each trip of the pairs with work, with its pair and its number among the pair's trips.
template <typename Visit> void ForEachWorkingTrip(const CWorkspaceTrips& plan, Visit&& visit)
{
    const CLorriesDrivers& pairs = Resources().pairs;
    for (int row = 0; row < pairs.GetSize() && row < plan.GetPairCount(); ++row) {
        CTruckTrips* trips = plan.GetPairPlan(row);
        if (!trips || !trips->HasWork())
            continue;
        for (int index = 0; index < trips->GetTripCount(); ++index)
            visit(*pairs[row], *trips, index);
    }
}

} // namespace

void ReduceTankExcesses(const CWorkspaceTrips& plan)
{
    if (!TanksAreReported())
        return;
    CTankPlacement placement;
    ForEachWorkingTrip(plan, [&](CLorryDriver& pair, CTruckTrips& trips, int index) {
        const CTrip& trip = *trips.GetTrip(index);
        placement.PlaceTrip(pair, trip, index + 1);
        placement.ReduceTrip(pair, trip);
        // Writes the order lines only, never the trips.
        trips.ReduceQuantitiesAtExit(plan.scope, pair.lorry, index);
    });
}

void PlaceTankProducts(const TPlanSnapshot& plan, const CTankPlacement::TWrite& write)
{
    const CWorkspaceTrips* trips = DecodedTrips(plan);
    if (trips == nullptr)
        return;
    CTankPlacement placement(write);
    ForEachWorkingTrip(*trips, [&](CLorryDriver& pair, const CTruckTrips& pairTrips, int index) {
        placement.PlaceTrip(pair, *pairTrips.GetTrip(index), index + 1);
    });
}
