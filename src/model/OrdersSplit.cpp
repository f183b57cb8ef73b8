// Cutting an order that no vehicle carries whole: the order keeps what fits a trailer's
// capacities and a new piece of the same code takes the excess of one line.

#include "KLV/Trace.h"
#include "model/EnginePause.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/Resources.h"
#include "params/Parameters.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// The first line with the largest volume among those holding any, else the first line.
int ChooseSourceLine(const COrderLines& lines)
{
    int chosen = 0;
    float largest = 0;
    for (int i = 0; i < lines.GetSize(); ++i)
        if (lines[i]->volume > largest) {
            largest = lines[i]->volume;
            chosen = i;
        }
    return chosen;
}

// What the piece takes of the source line: whole items with multiplicative factors, else a
// share of the line's quantity and volume.
struct TCut
{
    float items = 0;
    float share = 0; // without factors: the part of the line's quantity and volume moved
};

TCut MeasureCut(const COrderLine& line, float excessQuantity, float excessVolume, bool factors)
{
    TCut cut;
    if (factors) {
        // The excess volume turned into quantity through the line's volume and quantity per
        // item; a line without a volume per item gives no volume term.
        const float volumeTerm = excessVolume > 0 && line.volumeFactor > 0
                                     ? excessVolume / line.volumeFactor * line.factor
                                     : 0.0f;
        const float amount = std::max(volumeTerm, excessQuantity);
        float needed = 0;
        if (line.factor > 0)
            needed = amount / line.factor;
        else if (line.volumeFactor > 0)
            needed = excessVolume / line.volumeFactor;
        TRV_TRACE(2, "COrders::SplitQuantity",
                  "Sobrecarga %f pLine->fMultiplicativeFactorQuantity1 %f, unidades %f, "
                  "totales %f",
                  amount, line.factor, std::trunc(needed + 1), line.items);
        // Never more than the line holds.
        cut.items = std::clamp(std::trunc(needed + 1), 0.0f, std::max(line.items, 0.0f));
        return cut;
    }
    // Items stand for the volume here: the excess moves as a share of the line, quantity and
    // volume alike, so that the two pieces hold what the order held.
    float share = 0;
    if (line.quantity > 0)
        share = excessQuantity / line.quantity;
    if (line.volume > 0)
        share = std::max(share, excessVolume / line.volume);
    cut.share = std::clamp(share, 0.0f, 1.0f);
    cut.items = std::max(line.items, 0.0f) * cut.share;
    return cut;
}

int MinutesOf(float items, int32_t minutes, float lineItems)
{
    // A line without items has no minutes per item.
    if (lineItems <= 0)
        return 0;
    return static_cast<int>(std::trunc(items * (static_cast<double>(minutes) / lineItems)));
}

} // namespace

void COrders::SplitQuantity(COrder* order, float capacityQuantity, float capacityVolume)
{
    if (!order || order->lines.GetSize() == 0)
        return;
    const CUserParameters& parameters = UserParameters();
    const bool factors = parameters.UsingMultiplicativeFactors != 0;
    const float excessVolume = std::max(order->lines.header.totalVolume - capacityVolume, 0.0f);
    const float excessQuantity =
        std::max(order->lines.header.totalQuantity - capacityQuantity, 0.0f);
    COrderLine& source = *order->lines[ChooseSourceLine(order->lines)];

    // The engine evaluates no gene while the list grows, and hears of the piece before it goes on.
    CEnginePause pause("COrders::SplitQuantity");
    COrder* piece = AddOrder();
    auto cutLine = std::make_unique<COrderLine>(source);
    TRV_TRACE(2, "COrders::SplitQuantity",
              "SplitOrder: Voy a partir la cantidad de una linea/producto %s %.2f %.2f",
              source.productCode.c_str(), source.quantity, source.volume);

    const TCut cut = MeasureCut(source, excessQuantity, excessVolume, factors);
    const float itemsBefore = source.items;
    cutLine->items = cut.items;
    cutLine->firstItemCount = itemsBefore;
    cutLine->minutesAtCustomer = MinutesOf(cut.items, source.minutesAtCustomer, itemsBefore);
    cutLine->minutesAtWarehouse = MinutesOf(cut.items, source.minutesAtWarehouse, itemsBefore);
    source.items = std::max(itemsBefore - cut.items, 0.0f);
    source.firstItemCount = std::max(source.firstItemCount - cutLine->firstItemCount, 0.0f);
    if (!factors) {
        const float quantity = source.quantity * cut.share;
        const float volume = source.volume * cut.share;
        cutLine->quantity = quantity;
        cutLine->volume = volume;
        source.quantity = std::max(source.quantity - quantity, 0.0f);
        source.volume = std::max(source.volume - volume, 0.0f);
    }

    const std::string& code = order->Text(ORDER_CODE);
    const int highest = GetMaxProductPartition(code, source.productName);
    cutLine->partition = highest + 1;
    if (source.partition == 0)
        source.partition = highest + 2;
    TRV_TRACE(2, "COrders::SplitQuantity",
              "SplitOrder: La linea original me ha quedado %s %.2f %.2f",
              source.productCode.c_str(), source.quantity, source.volume);
    order->CalculateFields(trv::OleDate(), false, false, true, nullptr);

    *piece = *order;
    piece->plan.index = GetSize() - 1;
    piece->lines.RemoveAllLines();
    piece->lines.pendingLine = std::move(cutLine);
    piece->lines.AddPendingLine();
    piece->plan.partitionNumber = GetMaxPartitionNumber(code) + 1;
    CodesChanged();
    piece->CalculateFields(trv::OleDate(), false, false, true, nullptr);

    if (CFleetEngine* engine = Resources().engine)
        engine->InsertItems(1);
}

bool COrders::SplitForLargestTrailer(int index)
{
    if (index < 0 || index >= GetSize())
        return false;
    const int row = ModelContext().rejectionModel.FindLargestRejectingRow(index);
    if (row < 0)
        return false;
    const CTrailer* trailer = Resources().pairs[row]->GetTrailer();
    SplitQuantity((*this)[index], trailer->capacity[0], trailer->capacity[1]);
    return true;
}

int COrders::PartirPedidosQuePuedenCaberSolos()
{
    TRV_TRACE(2, "COrders::PartirPedidosQuePuedenCaberSolos", "Entro Partir Pedidos (Para Partir)");
    int result = 0;
    // Pieces appended by the cuts are not visited.
    const int count = GetSize();
    for (int i = 0; i < count; ++i)
        if (SplitForLargestTrailer(i))
            result = 1;
    TRV_TRACE(2, "COrders::PartirPedidosQuePuedenCaberSolos", "Salgo Partir Pedidos");
    return result;
}
