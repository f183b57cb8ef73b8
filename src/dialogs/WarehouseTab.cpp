/*
 * Checks warehouse fields during a saving data exchange and refuses bad input by showing a message
 * and failing the exchange.
 */
#include "dialogs/WarehouseTab.h"

#include "KLV/Translate.h"
#include "controls/DataExchange.h"
#include "model/WareHouses.h"
#include "platform/UserPrompt.h"

namespace {

[[noreturn]] void RefuseWarehouseField(CDataExchange& exchange, int controlId, const char* key,
                                       const std::string& text)
{
    // Must come before Fail, which does not return.
    exchange.PrepareCtrl(controlId);
    trv::GetUserPrompt().ShowMessage(key, text, trv::MessageKind::Plain);
    exchange.Fail();
}

} // namespace

void DDV_UniqueWarehouseCode(CDataExchange& exchange, int codeId, const CWareHouses& warehouses,
                             const std::string& code, int ownIndex)
{
    if (!exchange.saveAndValidate)
        return;
    // A hit on the warehouse itself may hide a later duplicate: with ownIndex 2 and a hit at 2,
    // the search resumes at 3. With ownIndex -1 any hit refuses.
    int hit = warehouses.FindWareHouse(code);
    if (hit >= 0 && hit == ownIndex)
        hit = warehouses.FindWareHouse(code, ownIndex + 1);
    if (hit >= 0)
        RefuseWarehouseField(exchange, codeId, "ErrorDuplicateWarehouse",
                             Translate("ErrorDuplicateWarehouse"));
}

void DDV_FloatRange(CDataExchange& exchange, int controlId, double value, int minimum, int maximum)
{
    // Both bounds are allowed. A NaN fails both comparisons and is refused.
    if (!exchange.saveAndValidate || (value >= minimum && value <= maximum))
        return;
    RefuseWarehouseField(exchange, controlId, "FloatOutOfRange",
                         TranslateFormat("FloatOutOfRange", minimum, maximum));
}
