/*
 * Feeds the plan's warehouses to the general grid, reading them from the model context at each
 * call so that no copy can go stale. Editing and closing are passed on to the document's side, and
 * the controls for other actions are hidden.
 */
#include "dialogs/DlgWarehousesGrid.h"

#include "KLV/Translate.h"
#include "document/EntityEditors.h"
#include "document/TrevantorDoc.h"
#include "model/ModelContext.h"
#include "model/WareHouses.h"

#include <algorithm>

CDlgWarehousesGrid::CDlgWarehousesGrid(CTrevantorDoc* document, int dialogIndex, QWidget* parent)
    : CDlgGrid(document, dialogIndex, parent)
{
}

int CDlgWarehousesGrid::GetItemCount() const
{
    return ModelContext().wareHouses.GetSize();
}

TEntityRef CDlgWarehousesGrid::GetItem(int index) const
{
    const CWareHouses& warehouses = ModelContext().wareHouses;
    // An index outside the list gives an empty reference instead of reaching past the end.
    return index >= 0 && index < warehouses.GetSize() ? TEntityRef(*warehouses[index])
                                                      : TEntityRef();
}

std::string CDlgWarehousesGrid::GetTitle() const
{
    return Translate("Factories");
}

std::string CDlgWarehousesGrid::GetFileName() const
{
    // The document keeps no warehouses file name of its own.
    return {};
}

std::string CDlgWarehousesGrid::GetSingularName() const
{
    return Translate("Factory");
}

bool CDlgWarehousesGrid::IsKeyColumn(KeyColumn which, const std::string& key) const
{
    return which == kCodeColumn && key == "WAREHOUSE_CODE";
}

void CDlgWarehousesGrid::FillItemRows(int index, int& rowCounter, int viewMode)
{
    Q_UNUSED(viewMode);
    FillRow(index, -1, rowCounter, kWindowColour);
}

int CDlgWarehousesGrid::EditItem(int column)
{
    Q_UNUSED(column);
    int row = -1;
    // A negative answer, meaning no focused item, becomes 0, so the first warehouse is edited. In
    // an empty plan the count test below stops that.
    const int item = std::max(GetFocusedItem(row), 0);
    if (Editors() != nullptr && item < GetItemCount())
        Editors()->EditWarehouse(item);
    return row;
}

void CDlgWarehousesGrid::OnButtonsLaidOut()
{
    for (int id : {kAddId, kActivateId, kDeactivateId, kDeleteId, kSaveAsId, kViewAllId,
                   kViewActiveId, kViewDeactivatedId})
        if (QWidget* control = GetDlgItem(id))
            control->hide();
}

void CDlgWarehousesGrid::OnClose()
{
    // With a document the base class's closing is skipped and the document's own handler takes
    // over.
    if (Document() == nullptr)
        CDlgGrid::OnClose();
    else
        Document()->OnGridWarehouses();
}
