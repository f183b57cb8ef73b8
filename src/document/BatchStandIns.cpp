// STAND-INS: the minimum of operations other work brings, so that a batch run works before they
// land. Each is marked; this whole file goes once the real ones are in.

#include "KLV/FileTypes.h"
#include "KLV/Trace.h"
#include "document/PlanFiles.h"
#include "document/TrevantorDoc.h"
#include "model/ModelContext.h"

// STAND-IN for the orders' import driver: mode 3 reads the warehouses and then the orders through
// the company's definitions, replacing what the plan held.
void CTrevantorDoc::PedidosImportar(int mode, bool append, bool askDate, const std::string& filter)
{
    TRV_TRACE(2, "CTrevantorDoc::PedidosImportar", "Se realiza la acción PedidosImportar");
    TRV_TRACE(2, "CTrevantorDoc::PedidosImportar", "Sustituto: modo %d, agregar %d, fecha %d", mode,
              append ? 1 : 0, askDate ? 1 : 0);
    CModelContext& model = ModelContext();
    CSmartStringArray orderErrors;
    if (mode == 3)
        model.wareHouses.GeneralImport(3, "", model.planningDate, orderErrors, false, false,
                                       model.planningPeriod);
    m_planFileLinks.selectOrders(mode, "", orderErrors, filter);
    ShowImportErrors(orderErrors, CSmartStringArray());
}

// STAND-IN for the resources' import driver: the company's definitions straight into the fleet.
void CTrevantorDoc::RecursosImportar(int mode, bool append)
{
    TRV_TRACE(2, "CTrevantorDoc::RecursosImportar", "Sustituto: modo %d, agregar %d", mode,
              append ? 1 : 0);
    CSmartStringArray resourceErrors;
    m_planFileLinks.selectResources(mode, "", resourceErrors, "");
    ShowImportErrors(CSmartStringArray(), resourceErrors);
}

// STAND-IN for the plan's close: only the clean-close mark.
void CTrevantorDoc::OnCloseDocument()
{
    TRV_TRACE(2, "CTrevantorDoc::OnCloseDocument", "Entro en el OnCloseDocument");
    WriteRegistryValue("Corvane Labs\\Trevantor", "OKClose", "OK");
    TRV_TRACE(2, "CTrevantorDoc::OnCloseDocument", "Salgo del OnCloseDocument");
}
