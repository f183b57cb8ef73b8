// The runtime's server functions: each hands the request's fields to the operations installed
// in the context and copies the answer into memory the context owns, which lives until the
// answer is sent.

#include "services/WebServiceOperations.h"
#include "services/WebServiceServer.h"
#include "soapH.h"

namespace {

WebServiceOperations& OperationsOf(soap* context)
{
    return WebServiceOperationsOf(context);
}

// No value gives a null pointer, which leaves the element out of the answer; an empty text gives a
// one-byte copy holding just the terminator, so the two stay distinct.
char* ContextText(soap* context, const std::optional<std::string>& text)
{
    if (!text)
        return nullptr;
    char* copy = static_cast<char*>(soap_malloc(context, text->size() + 1));
    // std::string::copy writes no terminator, hence the extra byte requested above and the
    // explicit zero below.
    text->copy(copy, text->size());
    copy[text->size()] = '\0';
    return copy;
}

// The table object and its three texts belong to the same context and are released with it, so
// nothing here is deleted by hand. Each text becomes null on its own, so a table may go out with
// only some of them.
WSTrevantorTable* ContextTable(soap* context, const std::optional<WebServiceTable>& table)
{
    if (!table)
        return nullptr;
    WSTrevantorTable* copy = soap_new_WSTrevantorTable(context);
    copy->Columns = ContextText(context, table->columns);
    copy->Data = ContextText(context, table->data);
    copy->Anchos = ContextText(context, table->widths);
    return copy;
}

// Date and hour may be null on their own, while the three numbers are filled whenever there is a
// status at all.
WSTrevantor_CheckAlive_VO* ContextStatus(soap* context,
                                         const std::optional<WebServiceStatus>& status)
{
    if (!status)
        return nullptr;
    WSTrevantor_CheckAlive_VO* copy = soap_new_WSTrevantor_CheckAlive_VO(context);
    copy->sDate = ContextText(context, status->date);
    copy->sHour = ContextText(context, status->hour);
    copy->iStatus = status->status;
    copy->iResources = status->resources;
    copy->iOrders = status->orders;
    copy->soap = context;
    return copy;
}

// Keeps a field that arrived as null apart from one that arrived empty, so the operation can tell
// the two cases.
std::optional<std::string> RequestText(const char* text)
{
    if (text == nullptr)
        return std::nullopt;
    return std::string(text);
}

} // namespace

// The operation's result travels in iRunning; SOAP_OK says only that the call was answered.
int WSTrevantorStartStop(soap* context, int& iRunning)
{
    iRunning = OperationsOf(context).StartStop();
    return SOAP_OK;
}

int WSTrevantorCheckAlive(soap* context, WSTrevantor_CheckAlive_VO*& Salida)
{
    Salida = ContextStatus(context, OperationsOf(context).CheckAlive());
    return SOAP_OK;
}

int WSTrevantorGetResourcesData(soap* context, char* sTruckPlate, int bTrips, char*& sXmlInfo)
{
    // The optional returned by the operation is a temporary that lives until the end of this
    // statement, long enough for ContextText to copy its text.
    sXmlInfo = ContextText(
        context, OperationsOf(context).GetResourcesData(RequestText(sTruckPlate), bTrips));
    return SOAP_OK;
}

int WSTrevantorGetScheduledTrucksTable(soap* context, WSTrevantorTable*& Table)
{
    // A nullopt becomes a null Table and the call still returns SOAP_OK; the other table functions
    // follow the same pattern.
    Table = ContextTable(context, OperationsOf(context).GetScheduledTrucksTable());
    return SOAP_OK;
}

int WSTrevantorGetScheduledTripsTable(soap* context, int ElemNum, WSTrevantorTable*& Table)
{
    Table = ContextTable(context, OperationsOf(context).GetScheduledTripsTable(ElemNum));
    return SOAP_OK;
}

int WSTrevantorGetOrdersGrid(soap* context, WSTrevantorTable*& Table)
{
    Table = ContextTable(context, OperationsOf(context).GetOrdersGrid());
    return SOAP_OK;
}

int WSTrevantorGetResourcesGrid(soap* context, WSTrevantorTable*& Table)
{
    Table = ContextTable(context, OperationsOf(context).GetResourcesGrid());
    return SOAP_OK;
}

int WSTrevantorGetWarehousesGrid(soap* context, WSTrevantorTable*& Table)
{
    Table = ContextTable(context, OperationsOf(context).GetWarehousesGrid());
    return SOAP_OK;
}

int WSTrevantorGetChooseVehicleTable(soap* context, int OrderNum, WSTrevantorTable*& Table)
{
    Table = ContextTable(context, OperationsOf(context).GetChooseVehicleTable(OrderNum));
    return SOAP_OK;
}

int WSTrevantorGetScheduledTrucksPopupMenu(soap* context, int ElemNum, char*& Menu)
{
    Menu = ContextText(context, OperationsOf(context).GetScheduledTrucksPopupMenu(ElemNum));
    return SOAP_OK;
}

int WSTrevantorGetScheduledTripsPopupMenu(soap* context, int ElemNum, int OrderNum, char*& Menu)
{
    // Both arguments are ints, so swapping them would compile unnoticed; keep the order the
    // operation declares.
    Menu =
        ContextText(context, OperationsOf(context).GetScheduledTripsPopupMenu(ElemNum, OrderNum));
    return SOAP_OK;
}

int WSTrevantorCallEvent(soap* context, int Command, int ElemNum, int VehicleNum, int& Return)
{
    // Three ints again, in the operation's order. Its result reaches the client in Return, with
    // SOAP_OK whatever the value.
    Return = OperationsOf(context).CallEvent(Command, ElemNum, VehicleNum);
    return SOAP_OK;
}

int WSTrevantorGetTripsLines(soap* context, char*& TripsLines)
{
    TripsLines = ContextText(context, OperationsOf(context).GetTripsLines());
    return SOAP_OK;
}

int WSTrevantorGetOrderData(soap* context, int ElemNum, char*& Data)
{
    // ElemNum is passed on as received; which numbers have data is for the operation to decide,
    // and a nullopt from it becomes a null Data.
    Data = ContextText(context, OperationsOf(context).GetOrderData(ElemNum));
    return SOAP_OK;
}

int WSTrevantorGetResourceData(soap* context, int ElemNum, char*& Data)
{
    Data = ContextText(context, OperationsOf(context).GetResourceData(ElemNum));
    return SOAP_OK;
}

int WSTrevantorGetWarehouseData(soap* context, int ElemNum, char*& Data)
{
    Data = ContextText(context, OperationsOf(context).GetWarehouseData(ElemNum));
    return SOAP_OK;
}
