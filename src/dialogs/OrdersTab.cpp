#include "dialogs/OrdersTab.h"

#include "KLV/Translate.h"
#include "controls/DataExchange.h"
#include "model/Orders.h"
#include "platform/UserPrompt.h"

namespace {

[[noreturn]] void RefuseOrderField(CDataExchange& exchange, const char* key,
                                   const std::string& text)
{
    trv::GetUserPrompt().ShowMessage(key, text, trv::MessageKind::Plain);
    exchange.Fail();
}

} // namespace

void DDV_UniqueOrderCode(CDataExchange& exchange, int codeId, const COrders& orders,
                         const std::string& code, int partition, int ownIndex)
{
    if (!exchange.saveAndValidate)
        return;
    int hit = orders.FindOrderByCodeAndPartition(code, partition, 0);
    if (hit >= 0 && hit == ownIndex)
        hit = orders.FindOrderByCodeAndPartition(code, partition, ownIndex + 1);
    if (hit < 0)
        return;
    exchange.PrepareCtrl(codeId);
    RefuseOrderField(exchange, "ErrorDuplicateOrder", Translate("ErrorDuplicateOrder"));
}

void DDV_IntRange(CDataExchange& exchange, int controlId, int value, int minimum, int maximum)
{
    if (!exchange.saveAndValidate || (value >= minimum && value <= maximum))
        return;
    exchange.PrepareCtrl(controlId);
    RefuseOrderField(exchange, "IntegerOutOfRange",
                     TranslateFormat("IntegerOutOfRange", minimum, maximum));
}
