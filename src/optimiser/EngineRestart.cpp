/*
 * Marks which items a saved sequence holds, then deactivates the freely usable pairs and plannable
 * orders without a mark. It changes the shared model directly, so it has to run before tables are
 * derived from it.
 */
#include "optimiser/EngineRestart.h"

#include "KLV/Trace.h"
#include "model/ModelContext.h"
#include "model/Resources.h"

#include <vector>

void NormalizaGenCargadoSolucionCalculada(int count, const unsigned short* items)
{
    // StartEngine passes a count of 0 when it has no usable sequence; going on would deactivate
    // every freely usable pair and plannable order.
    if (count <= 0 || items == nullptr)
        return;
    CLorriesDrivers& pairs = Resources().pairs;
    COrders& orders = ModelContext().orders;
    const int pairCount = pairs.GetSize();
    // Covers pairs and orders only; items of split pieces lie beyond the end and are ignored.
    std::vector<char> present(static_cast<std::size_t>(pairCount + orders.GetSize()), 0);
    for (int k = 0; k < count; ++k)
        if (items[k] < present.size())
            present[items[k]] = 1;
    for (int row = 0; row < pairCount; ++row) {
        CLorryDriver& pair = *pairs[row];
        if (!pair.IsFreelyUsable() || present[static_cast<std::size_t>(row)])
            continue;
        pair.SetDeactivated(true);
        TRV_TRACE(2, "NormalizaGenCargadoSolucionCalculada",
                  "Se ha desactivado el Recurso [%d] [%s]/[%s] por no estar en el gen inicial y si "
                  "en el calculado",
                  row, pair.GetDriverCode().c_str(), pair.GetTruckPlate().c_str());
    }
    for (int index = 0; index < orders.GetSize(); ++index) {
        COrder& order = *orders[index];
        if (!order.IsPlannable() || present[static_cast<std::size_t>(pairCount + index)])
            continue;
        order.plan.deactivated = 1;
        TRV_TRACE(2, "NormalizaGenCargadoSolucionCalculada",
                  "Se ha desactivado el pedido [%d] [%s] por no estar en el gen inicial y si en el "
                  "calculado",
                  index, order.Text(ORDER_CODE).c_str());
    }
}
