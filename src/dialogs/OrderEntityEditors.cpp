/*
 * Opens the order editor modally on the document's plan, in the flat or the tabbed layout as the
 * user parameters say, and reports whether anything was changed.
 */
#include "dialogs/OrderEntityEditors.h"

#include "KLV/Trace.h"
#include "dialogs/DlgEditOrderTab.h"
#include "params/Parameters.h"

#include <memory>

bool COrderEntityEditors::EditOrder(int order, const std::string& columnHeader)
{
    // The flat layout holds the same controls as the container's.
    RegisterDialogForm(CDlgEditOrderTab::kFlatTemplateId, [](QDialog& dialog) {
        BuildDialogForm(CGeneralPageContainerDlg::kTemplateId, dialog);
    });
    CDlgEditOrderTab editor(m_parent, UserParameters().FlatEditing != 0
                                          ? CDlgEditOrderTab::kFlatTemplateId
                                          : CGeneralPageContainerDlg::kTemplateId);
    editor.SetPlan(std::make_unique<CRecordEditorPlan>(m_document));
    // The editor counts records from 1, the caller from 0: order 4 is record 5.
    editor.SetCurrentRecord(order + 1);
    if (!columnHeader.empty())
        editor.SelectTabForField(columnHeader);
    // DoModal's result is not used; the return value comes from the editor's own record of
    // changes.
    editor.DoModal();
    return editor.ChangedSinceOpening();
}

void COrderEntityEditors::EditTruck(int pair)
{
    TRV_TRACE(1, "COrderEntityEditors::EditTruck", "Sin editor de camiones (fila %d)", pair);
}

void COrderEntityEditors::EditWarehouse(int warehouse)
{
    TRV_TRACE(1, "COrderEntityEditors::EditWarehouse", "Sin editor de almacenes (%d)", warehouse);
}
