// What each tank of a bulk trailer carries, and the reduction of quantities a trip cannot take.

#include "KLV/FetchFilter.h"
#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "document/IncumbentTrips.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/Resources.h"
#include "model/Trailer.h"
#include "model/TruckTrips.h"
#include "params/FetchFieldRecord.h"
#include "params/Parameters.h"
#include "params/TrevantorVariables.h"
#include "reports/Reports.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Tanks are only known to plans that control quantities and fill tanks.
bool TanksAreReported()
{
    const auto& parameters = UserParameters();
    return parameters.QuantitiesControl != 0 && parameters.Tanks != 0;
}

// The volume every order line has still to place in the tanks of the trips, by order and line.
class CRemainingVolumes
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

// The orders a product of a tank comes from, in order; an index outside the order list is
// left out.
std::vector<int> TankFeedingOrders(const COrderLine& product)
{
    std::vector<int> orders;
    const int count = ModelContext().orders.GetSize();
    for (int order : product.orderIndexes)
        if (order >= 0 && order < count)
            orders.push_back(order);
    return orders;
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

// The distinct values in order of first appearance.
std::vector<int> DistinctLastLoads(const std::vector<int>& values)
{
    std::vector<int> distinct;
    for (int value : values)
        if (std::find(distinct.begin(), distinct.end(), value) == distinct.end())
            distinct.push_back(value);
    return distinct;
}

float TruncateToReductionStep(float value, int step)
{
    return step > 0 ? std::trunc(value / static_cast<float>(step)) * static_cast<float>(step)
                    : value;
}

// The product record's feeds, each with its matching line; null lines are kept so the scan
// keeps the record's order.
std::vector<TTankFeed> TankFeedsOf(const COrderLine& product)
{
    std::vector<TTankFeed> feeds;
    for (int order : TankFeedingOrders(product))
        feeds.push_back(TankFeedOf(order, product));
    return feeds;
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
        TRV_TRACE(1, "CReports::ProductosLlevadosEnDepositos", "%s",
                  TranslateFormat("NoReducidoTodoElExcedente", excess).c_str());
}

// The writer of one generation's tank outputs: the rows of "PRODUCTS_IN_TANKS_SUMMARY" or, without
// an open slot, the excess reduction. Lives for one call.
class CTankProducts
{
  public:
    CTankProducts(TReportOutput* slot, const trv::OleDate& schedulingDate,
                  const trv::OleDate& creationTime, int creationId)
        : m_fetch(slot && slot->opened ? &slot->fetch : nullptr), m_schedulingDate(schedulingDate),
          m_creationTime(creationTime), m_creationId(creationId)
    {
    }

    bool Writing() const { return m_fetch != nullptr; }

    // Places the products of every tank of the trip; `tripNumber` counts from 1.
    void PlaceTrip(CLorryDriver& pair, const CTrip& trip, int tripNumber)
    {
        const CTrailer* trailer = pair.GetTrailer();
        int loaded = 0;
        for (const CProductsInTank* tank : trip.productsInTanks)
            loaded += tank ? 1 : 0;
        if (loaded > 0)
            TRV_TRACE(2, "CReports::ProductosLlevadosEnDepositos",
                      "Tengo %d depositos con productos", loaded);
        for (const CProductsInTank* tank : trip.productsInTanks) {
            if (!tank)
                continue;
            const CTank* capacity = TrailerTank(trailer, tank->tankPosition);
            if (!capacity) {
                TRV_TRACE(1, "CReports::ProductosLlevadosEnDepositos",
                          "El deposito %d no existe en el remolque %s", tank->tankPosition,
                          pair.GetTrailerPlate().c_str());
                continue;
            }
            TRV_TRACE(2, "CReports::ProductosLlevadosEnDepositos", "Tanque %d lleva %d productos\n",
                      tank->tankPosition, tank->GetSize());
            for (int entry = 0; entry < tank->GetSize(); ++entry) {
                const float quantity =
                    entry < tank->quantities.GetSize() ? tank->quantities[entry] : 0.0f;
                if (const COrderLine* product = (*tank)[entry])
                    PlaceProduct(pair, *capacity, *tank, *product, quantity, tripNumber);
            }
        }
    }

    // The excess of every product of the trip's tanks: the volume its orders have left.
    void ReduceTrip(const CLorryDriver& pair, const CTrip& trip)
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
                    const float* left = m_remaining.Find(feed.orderIndex, feed.lineIndex);
                    if (left && *left > 0)
                        ReduceTankExcess(feeds, *left);
                }
            }
        }
    }

  private:
    void PlaceProduct(CLorryDriver& pair, const CTank& tank, const CProductsInTank& loads,
                      const COrderLine& product, float quantity, int tripNumber)
    {
        const std::vector<TTankFeed> feeds = TankFeedsOf(product);
        TRV_TRACE(2, "CReports::ProductosLlevadosEnDepositos",
                  "Lo que va en el deposito %d, viene de %d pedidos", loads.tankPosition,
                  static_cast<int>(feeds.size()));
        const TTankRow row{pair, ProductsTankId(tank, loads.tankPosition), tripNumber};
        if (feeds.empty()) {
            TRV_TRACE(1, "CReports::ProductosLlevadosEnDepositos",
                      "El producto %s del deposito %d no viene de ningun pedido",
                      product.productName.c_str(), loads.tankPosition);
            return;
        }
        if (feeds.size() == 1) {
            const TTankFeed& feed = feeds.front();
            WriteRow(row, feed,
                     product.representedLines.GetSize() > 0 ? product.representedLines[0]
                                                            : feed.line,
                     quantity);
            if (float* left = m_remaining.Find(feed.orderIndex, feed.lineIndex))
                *left -= quantity;
            return;
        }
        SharePlace(row, feeds, tank.capacity);
    }

    struct TTankRow
    {
        CLorryDriver& pair;
        int tankId;
        int tripNumber;
    };

    // A tank fed by several orders is filled up to its capacity, each order giving what it has
    // left, in the record's order.
    void SharePlace(const TTankRow& row, const std::vector<TTankFeed>& feeds, float capacity)
    {
        float amountLeft = capacity;
        for (const TTankFeed& feed : feeds) {
            float* left = m_remaining.Find(feed.orderIndex, feed.lineIndex);
            if (!left || *left <= 0)
                continue;
            const bool fills = amountLeft < *left;
            const float quantity = fills ? amountLeft : *left;
            *left -= quantity;
            amountLeft -= quantity;
            if (Writing()) {
                WriteRow(row, feed, feed.line, quantity);
                TRV_TRACE(2, "CReports::ProductosLlevadosEnDepositos", "Del pedido %d",
                          feed.orderIndex);
            }
            if (fills || amountLeft <= 0)
                return;
        }
    }

    void WriteRow(const TTankRow& row, const TTankFeed& feed, COrderLine* line, float quantity)
    {
        if (!Writing())
            return;
        CFetch& fetch = *m_fetch;
        fetch.ClearRecord();
        fetch.SetFieldDateTime("CURRENT_DATETIME", m_creationTime);
        fetch.SetFieldInt("TANK_ID", row.tankId);
        fetch.SetFieldInt("TRIP_NUMBER", row.tripNumber);
        fetch.SetFieldFloat("CANTIDAD", 0, quantity);
        CFetchFieldRecord record(fetch);
        CTrevantorVariables& catalogue = TrevantorVariables();
        feed.order->ExportToFetch(record, false);
        if (line)
            line->WriteLine(record);
        row.pair.CalculateFields(0);
        catalogue.WriteEntity(ENTITY_RESOURCE, row.pair, record, 0);
        if (CTrailer* trailer = row.pair.GetTrailer())
            catalogue.WriteEntity(ENTITY_TRAILER, *trailer, record, 0);
        if (CTruck* truck = row.pair.GetTruck())
            catalogue.WriteEntity(ENTITY_TRUCK, *truck, record, 0);
        if (row.pair.driver)
            catalogue.WriteEntity(ENTITY_DRIVER, *row.pair.driver, record, 0);
        SetCommonColumns(fetch, m_schedulingDate, m_creationId);
        fetch.WriteRecord();
    }

    CFetch* m_fetch;
    trv::OleDate m_schedulingDate;
    trv::OleDate m_creationTime;
    int m_creationId = 0;
    CRemainingVolumes m_remaining;
};

// The pair's own trips drive its truck; a stop of another pair's trip may name it too.
bool TruckIsUsed(const CWorkspaceTrips& plan, int row)
{
    const CTruckTrips* trips = row < plan.GetPairCount() ? plan.GetPairPlan(row) : nullptr;
    return (trips && trips->HasWork()) || plan.IsTruckInAnyTrip(row);
}

// One row per tank of every bulk trailer the plan uses, and per distinct value the tank last
// carried.
void WriteTankRows(CFetch& fetch, const TGen& gene, const trv::OleDate& schedulingDate,
                   int creationId)
{
    const CWorkspaceTrips& plan = GeneTripsOf(gene);
    const CLorriesDrivers& pairs = Resources().pairs;
    for (int row = 0; row < pairs.GetSize(); ++row) {
        const CTrailer* trailer = pairs[row]->GetTrailer();
        if (!trailer || trailer->inBulk == 0 || !TruckIsUsed(plan, row))
            continue;
        const std::vector<std::vector<int>> lastLoads = TankLastLoadsOf(gene, *trailer);
        for (int position = 0; position < trailer->tanks.GetSize(); ++position) {
            std::vector<int> values;
            if (position < static_cast<int>(lastLoads.size()))
                values = DistinctLastLoads(lastLoads[static_cast<std::size_t>(position)]);
            if (values.empty())
                values.push_back(0);
            for (int value : values) {
                fetch.ClearRecord();
                SetCommonColumns(fetch, schedulingDate, creationId);
                fetch.SetFieldString("TRAILER_PLATE", trailer->plate);
                fetch.SetFieldFloat("TANK_CAP1", 0, trailer->tanks[position]->capacity);
                fetch.SetFieldInt("TANK_ID", position);
                fetch.SetFieldInt("LAST_IF", value);
                fetch.WriteRecord();
            }
        }
    }
}

} // namespace

void CReports::WriteTanksSummary(TReportOutput& tanks, TReportOutput& productsInTanks,
                                 const TGen& gene)
{
    if (!TanksAreReported())
        return;
    // Year-month-day, as every date put into a filter: a day-month order would match another
    // day's rows.
    const std::string condition = "DATE=" + QuoteFilterValue(m_schedulingDate);
    if (tanks.opened) {
        tanks.fetch.DeleteData(condition);
        WriteTankRows(tanks.fetch, gene, m_schedulingDate, m_creationId);
    }
    ProductosLlevadosEnDepositos(&productsInTanks, gene, condition);
}

void CReports::ProductosLlevadosEnDepositos(TReportOutput* slot, const TGen& gene,
                                            const std::string& deletionCondition)
{
    if (!TanksAreReported())
        return;
    CTankProducts products(slot, m_schedulingDate, m_creationTime, m_creationId);
    if (products.Writing())
        slot->fetch.DeleteData(deletionCondition);
    const CWorkspaceTrips& plan = GeneTripsOf(gene);
    const CLorriesDrivers& pairs = Resources().pairs;
    for (int row = 0; row < pairs.GetSize() && row < plan.GetPairCount(); ++row) {
        CTruckTrips* trips = plan.GetPairPlan(row);
        if (!trips || !trips->HasWork())
            continue;
        CLorryDriver& pair = *pairs[row];
        for (int index = 0; index < trips->GetTripCount(); ++index) {
            const CTrip& trip = *trips->GetTrip(index);
            products.PlaceTrip(pair, trip, index + 1);
            if (products.Writing())
                continue;
            products.ReduceTrip(pair, trip);
            trips->ReduceQuantitiesAtExit(plan.scope, pair.lorry, index);
        }
    }
}
