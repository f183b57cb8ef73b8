/*
 * Drives the tabbed editor for the plan's warehouses. LoadRecord hands the pages either a listed
 * warehouse or a blank one, and GetRecordForSave gives them the object to write to, adding it to
 * the list when the record is new. Saving and deleting both end in UpdatePlanWarehouses, which
 * repeats the steps that depend on the warehouse list in a fixed order: tables, order indexes,
 * rejections, grid.
 */
#include "dialogs/DlgEditWarehouseTab.h"

#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "dialogs/WareHouseTabRequirements.h"
#include "dialogs/WarehouseTabDetails.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/Resources.h"
#include "model/WareHouseChoice.h"
#include "params/Parameters.h"


const CGeneralPageContainerDlg::RecordTexts kWarehouseRecordTexts = {
    "FactoryDetails", "QuestionDeleteWarehouse", "Factory", "QuestionSaveNewWarehouse",
    "QuestionSaveWarehouse"};

CDlgEditWarehouseTab::CDlgEditWarehouseTab(QWidget* parent) : CGeneralPageContainerDlg(parent)
{
    SetRecordTexts(kWarehouseRecordTexts);
}

void CDlgEditWarehouseTab::CreatePages()
{
    m_details = new CWarehouseTabDetails;
    AddPage("Details", m_details, 0);
    AddPage("Requirements", new CWareHouseTabRequirements, 1);
    ShowPage(0);
}

void CDlgEditWarehouseTab::InitCaptionAndRange()
{
    SetSpinRange(GetRecordCount());
}

// ---- Records -------------------------------------------------------------------------------

int CDlgEditWarehouseTab::GetRecordCount()
{
    return ModelContext().wareHouses.GetSize();
}

void CDlgEditWarehouseTab::LoadRecord(int argument)
{
    CWareHouse scratch;
    CWareHouse* record = &scratch;
    const int index = GetCurrentRecord() - 1;
    if (index < 0 || index >= GetRecordCount()) {
        // A blank warehouse starts with the LoadTime parameter as its service time and a
        // requirement slot for each definition.
        scratch.location.serviceMinutes = UserParameters().LoadTime;
        scratch.requirements.Init(ModelContext().requirementDefinitions.GetSize());
        if (argument != 0)
            ShowFirstPageSoon();
        // Settles on one past the end: with 3 warehouses, record 9 gives index 8, which is out of
        // range, and the number becomes 4.
        SetCurrentRecord(GetRecordCount() + 1);
    } else {
        record = ModelContext().wareHouses[index];
    }
    for (int k = 0; k < GetPageCount(); ++k)
        GetPage(k)->Load(record);
}

void* CDlgEditWarehouseTab::GetRecordForSave()
{
    CWareHouses& warehouses = ModelContext().wareHouses;
    if (!IsNewRecord()) {
        const int index = GetCurrentRecord() - 1;
        return index >= 0 && index < warehouses.GetSize() ? warehouses[index] : nullptr;
    }
    // The warehouse joins the list before the pages have written to it. Its index is taken after
    // the add, so the third warehouse gets index 2 and record number 3.
    CWareHouse* warehouse = warehouses.AddWareHouse();
    warehouse->index = warehouses.GetSize() - 1;
    warehouse->requirements.Init(ModelContext().requirementDefinitions.GetSize());
    SetCurrentRecord(warehouse->index + 1);
    return warehouse;
}

void CDlgEditWarehouseTab::OnAfterSave(void* record)
{
    auto* warehouse = static_cast<CWareHouse*>(record);
    if (warehouse == nullptr)
        return;
    TRV_TRACE(2, "CDlgEditWarehouseTab::OnAfterSave", "Almacén %s guardado",
              warehouse->GetCode().c_str());
    // Done before the plan update so that the steps there work with the final upper-case texts.
    warehouse->MakeUpper();
    UpdatePlanWarehouses("CDlgEditWarehouseTab::OnAfterSave");
}

void CDlgEditWarehouseTab::DeleteRecord(int index)
{
    CWareHouses& warehouses = ModelContext().wareHouses;
    if (index < 0 || index >= warehouses.GetSize())
        return;
    warehouses.RemoveWareHouse(index);
    // As a save does: the optimiser must not keep the removed warehouse's tables.
    UpdatePlanWarehouses("CDlgEditWarehouseTab::DeleteRecord");
}

void CDlgEditWarehouseTab::RebuildWarehouseTables()
{
    ResetWareHouseGlobals();
}

void CDlgEditWarehouseTab::UpdatePlanWarehouses(const char* caller)
{
    // Held to the end of the function, so the tables, indexes and rejections change under one
    // lock.
    const PlanLock lock(Plan(), Plan().HasEngine(), caller);
    CModelContext& model = ModelContext();
    if (UserParameters().LoadingProblem == 3)
        RebuildWarehouseTables();
    // A removal can shift the warehouses behind it, so the orders look up their indexes again
    // before the rejections are worked out from them.
    model.orders.ResolveWarehouseIndexes();
    // Tables sized for another warehouse count are sized again before the pass.
    CRejections& rejections = model.rejectionModel;
    // Editing a warehouse keeps the count, so the existing tables are just filled again. Adding a
    // fourth to tables sized for 3 fails this test and has them built anew.
    if (rejections.MatricesExist() && rejections.GetWarehouseCount() == model.wareHouses.GetSize())
        rejections.SetRejections(false, -1, -1, true);
    else
        rejections.InitRejections(model.orders.GetSize(), Resources().pairs.GetSize(),
                                  model.wareHouses.GetSize(), false, false, true);
    Plan().UpdateRejectionsGrid();
}

// ---- Texts ---------------------------------------------------------------------------------

std::string CDlgEditWarehouseTab::GetRecordTitle()
{
    // Empty until CreatePages has made the details page.
    return m_details != nullptr ? m_details->GetCode() : std::string();
}
