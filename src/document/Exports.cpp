// The plan's orders and resources written back to files of the plan's own format.

#include "KLV/Folders.h"
#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "document/TrevantorDoc.h"
#include "model/FileChoice.h"
#include "model/ModelContext.h"
#include "model/Resources.h"
#include "params/FetchFieldRecord.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "platform/UserPrompt.h"

#include <string>
#include <vector>

#define DOC_TRACE(level, method, ...) TRV_TRACE(level, "CTrevantorDoc::" method, __VA_ARGS__)

namespace {

// `path` with its ".ord" made `suffix`; empty when the name holds no ".ord".
std::string CompanionPath(const std::string& path, const char* suffix)
{
    const std::size_t at = path.rfind(".ord");
    if (at == std::string::npos)
        return {};
    return path.substr(0, at) + suffix + path.substr(at + 4);
}

// The file the orders export proposes: the plan's orders file, unless that is this session's
// temporary copy (an opened plan's), which is removed at exit: its name then goes in the folder
// the planner last chose, else the program's data folder.
std::string ProposedOrdersExport(const std::string& ordersFile)
{
    const std::string temporary = GetTempFolder(1);
    if (ordersFile.empty() || !ordersFile.starts_with(temporary))
        return ordersFile;
    std::string folder = LastChosenFolder();
    if (folder.empty() || folder.starts_with(temporary))
        folder = ProgramDataFolder();
    return trv::JoinPath(folder, trv::GetPathFileName(ordersFile));
}

} // namespace

void CTrevantorDoc::OnPedidosSalvar()
{
    DOC_TRACE(2, "OnPedidosSalvar", "Se realiza la acción OnPedidosSalvar");
    const std::vector<std::string> chosen =
        COrders::SelectOrdersFile(1, false, ProposedOrdersExport(OrdersFileName), ".txt");
    if (chosen.empty()) {
        DOC_TRACE(1, "OnPedidosSalvar", "La función OrdersList.ChooseFile ha devuelto FALSE");
        return;
    }
    const std::string& path = chosen.front();
    CModelContext& model = ModelContext();
    const std::string warehouses = CompanionPath(path, ".wrh");
    if (!warehouses.empty()) {
        if (!model.wareHouses.SaveWareHouses(warehouses, model.planningDate, model.planningPeriod))
            DOC_TRACE(1, "OnPedidosSalvar", "No se ha podido escribir %s", warehouses.c_str());
        const std::string products = CompanionPath(path, ".prd-wrh");
        if (!model.wareHouses.SaveWareHouseProducts(products))
            DOC_TRACE(1, "OnPedidosSalvar", "No se ha podido escribir %s", products.c_str());
    }
    CFetchRecordSource definitions;
    if (model.orders.ExportOrders(definitions, path))
        trv::GetUserPrompt().ShowMessage("OrdersExported", Translate("OrdersExported"),
                                         trv::MessageKind::Information);
}

void CTrevantorDoc::OnResourcesSalvar()
{
    DOC_TRACE(2, "OnResourcesSalvar", "Se realiza la acción OnResourcesSalvar");
    std::string path;
    if (!Resources().SelectResourcesFile(1, false, ResourcesFileName, ".txt", path)) {
        DOC_TRACE(1, "OnResourcesSalvar", "La función Resources.ChooseFile ha devuelto FALSE");
        return;
    }
    CModelContext& model = ModelContext();
    CFetchRecordSource definitions;
    if (Resources().ExportResources(definitions, path, model.planningDate, model.planningPeriod))
        trv::GetUserPrompt().ShowMessage("ResourcesExported", Translate("ResourcesExported"),
                                         trv::MessageKind::Information);
}
