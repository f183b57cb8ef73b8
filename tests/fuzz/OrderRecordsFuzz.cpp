// Order records: a fuzzed orders file read through the catalogue by the order import, cut into
// pieces and periodic copies, and read again as an append that merges into what it read; dates,
// product types and order codes it cannot use are refused with their line.

#include "FetchFuzz.h"
#include "FuzzTarget.h"
#include "model/ModelContext.h"
#include "model/OrdersImport.h"
#include "model/OrdersNavigation.h"
#include "model/Resources.h"
#include "model/VariableBuilders.h"
#include "params/FetchFieldRecord.h"
#include "params/Parameters.h"
#include "params/TrevantorVariables.h"
#include "platform/Profile.h"

namespace {

constexpr std::string_view kOrderDefinitions =
    "[INT_ORDERS_FORMAT]\nTYPE=ASCII\nSEPARATOR=;\nKEY=ORDER_CODE\n"
    "[INT_ORDERS]\nORDER_CODE=1\nPARTITION_NUMBER=2\nCUSTOMER_CODE=3\nCUSTOMER_NAME=4\n"
    "PRODUCT_CODE=5\nPRODUCT_QUANTITY=6\nPRODUCT_VOLUME=7\nPRODUCT_NUMBER_OF_ITEMS=8\n"
    "PRODUCT_MULTIPLICATIVE1=9\nPRODUCT_MULTIPLICATIVE_VOLUME=10\nORDER_MAX_QUANTITY=11\n"
    "ORDER_MAX_VOLUME=12\nFREQUENCY=13\nFROM_DAY=14\nTO_DAY=15\nMARGIN=16\n"
    "ASSIGNED_TRUCK=17\nASSIGNED_TRIP=18\nPRODUCT_PARTITION=19\nDELETE_IF_EXISTS=20\n"
    "RELATION_CODE=21\nPRODUCT_TYPE=22\nPREFIXED_DAY=23\n";

} // namespace

TRV_FUZZ_TARGET(order_records)
{
    std::string_view input = trv::fuzz::AsText(data, size);
    const unsigned selector = trv::fuzz::TakeSelector(input);
    const std::string& definitions = trv::fuzz::Definitions(kOrderDefinitions);
    const std::string file = trv::fuzz::WriteFile("orders.ord", input);

    ResetUserParameters();
    ResetModelContext();
    ResetResources();
    trv::ClearProfileCache();
    ResetTrevantorVariables();
    CTrevantorVariables& catalogue = TrevantorVariables();
    InstallVariableBuilders(catalogue);
    catalogue.Init();
    COrdersNavigation navigation;
    catalogue.SetEntityNavigation(&navigation);

    CUserParameters& parameters = UserParameters();
    parameters.UsingMultiplicativeFactors = (selector & 1) != 0;
    parameters.CustomerInOrderLines = (selector & 2) != 0;
    parameters.UsarProductCodeAlAgregar = (selector & 4) != 0;
    parameters.SiempreAñadirPedidos = (selector & 8) != 0;
    if (selector & 16) {
        parameters.OrderMaxCapacity = 20;
        parameters.ProductMaxQuantity = 7;
    }

    CFetchRecordSource source(definitions);
    TOrdersImport request;
    request.file = file;
    request.planningDate = trv::OleDate(45000.0);
    CSmartStringArray messages;
    request.messages = &messages;
    COrders& orders = ModelContext().orders;
    for (const bool append : {false, true}) {
        request.append = append;
        orders.GeneralImport(source, request);
        // Every order stands at its own index, however the records were merged or cut.
        for (int i = 0; i < orders.GetSize(); ++i)
            TRV_FUZZ_CHECK(orders[i]->plan.index == i);
    }
    trv::fuzz::Outcome(orders.GetSize() > 0 ? "read orders" : "read no order");
    catalogue.SetEntityNavigation(nullptr);
    ResetTrevantorVariables();
    ResetModelContext();
    return 0;
}
