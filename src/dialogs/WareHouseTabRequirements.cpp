/*
 * Shows a warehouse's requirement values in a list and writes them back. OnInitDialog sets up the
 * columns, which Load needs before it can fill the rows; a double click marks the page modified,
 * and Save stores the list once the data exchange has passed.
 */
#include "dialogs/WareHouseTabRequirements.h"

#include "KLV/Translate.h"
#include "controls/CondicionantesListCtrl.h"
#include "controls/FormPlacement.h"
#include "model/ModelContext.h"
#include "model/WareHouses.h"

#include <QEvent>
#include <QGroupBox>

CWareHouseTabRequirements::CWareHouseTabRequirements() : CWarehouseTab(kTemplateId) {}

CCondicionantesListCtrl* CWareHouseTabRequirements::List() const
{
    return qobject_cast<CCondicionantesListCtrl*>(GetDlgItem(kListId));
}

bool CWareHouseTabRequirements::OnInitDialog()
{
    CWarehouseTab::OnInitDialog();
    CCondicionantesListCtrl* list = List();
    if (list == nullptr)
        return true;
    list->InitColumns(&ModelContext().requirementDefinitions, Translate("Requirement"));
    list->viewport()->installEventFilter(this);
    return true;
}

// The watched object is not compared, so a filter installed on another widget would make its
// double clicks count as changes too.
bool CWareHouseTabRequirements::eventFilter(QObject* watched, QEvent* event)
{
    // A double click opens a value's editor: the page counts as changed.
    if (event->type() == QEvent::MouseButtonDblClick)
        SetModified(true);
    return CWarehouseTab::eventFilter(watched, event);
}

void CWareHouseTabRequirements::Load(void* record)
{
    const auto* warehouse = static_cast<const CWareHouse*>(record);
    // With a null record the list keeps its rows, but the flags are still cleared.
    if (CCondicionantesListCtrl* list = List(); list != nullptr && warehouse != nullptr)
        list->ShowRequirementValues(warehouse->requirements);
    ClearFlags();
}

bool CWareHouseTabRequirements::Save(void* record)
{
    auto* warehouse = static_cast<CWareHouse*>(record);
    // Leaving here keeps both the modified mark and the warehouse's old values.
    if (warehouse == nullptr || !UpdateData(true))
        return false;
    ClearFlags();
    if (const CCondicionantesListCtrl* list = List())
        list->SaveRequirementValues(warehouse->requirements);
    return true;
}

void BuildWareHouseTabRequirementsForm(QDialog& dialog)
{
    using Page = CWareHouseTabRequirements;
    dialog.resize(576, 400);
    Placed(dialog, Page::kGroupId, QRect(4, 2, 568, 390), new QGroupBox("Requirements"));
    Placed(dialog, Page::kListId, QRect(12, 22, 552, 360), new CCondicionantesListCtrl);
}
