#include "dialogs/OrderEntityEditors.h"

#include "KLV/Trace.h"
#include "dialogs/DlgEditOrderTab.h"
#include "dialogs/DlgEditTruckTab.h"
#include "dialogs/DlgEditWarehouseTab.h"

#include <memory>

bool COrderEntityEditors::EditOrder(int order, const std::string& columnHeader)
{
    CDlgEditOrderTab editor(m_parent);
    editor.SetPlan(std::make_unique<CRecordEditorPlan>(m_document));
    editor.SetCurrentRecord(order + 1);
    // The header's variable decides the page; a requirement's or another value's column is
    // known by its name alone.
    const int key = CDlgEditOrderTab::OrderVariableKeyOfHeader(columnHeader);
    if (key >= 0)
        editor.OpenOnKey(key);
    else if (!columnHeader.empty())
        editor.SelectTabForField(columnHeader);
    editor.DoModal();
    return editor.ChangedSinceOpening();
}

void COrderEntityEditors::EditTruck(int pair)
{
    CDlgEditTruckTab editor(m_parent);
    editor.SetPlan(std::make_unique<CRecordEditorPlan>(m_document));
    editor.SetCurrentRecord(pair + 1);
    editor.DoModal();
}

void COrderEntityEditors::EditWarehouse(int warehouse)
{
    CDlgEditWarehouseTab editor(m_parent);
    editor.SetPlan(std::make_unique<CRecordEditorPlan>(m_document));
    editor.SetCurrentRecord(warehouse + 1);
    editor.DoModal();
}
