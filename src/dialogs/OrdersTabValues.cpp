/*
 * Connects three pages of the order editor to value lists: requirements, additional information
 * and all variables. Each page supplies its base template with a hook that sets up the columns,
 * one that shows the record in the list and one that stores the list in the record. The record
 * arrives untyped and is taken to be a COrder. The requirements page can also exchange a value set
 * directly with a caller, without a record.
 */
#include "dialogs/OrdersTabValues.h"

#include "KLV/Translate.h"
#include "controls/CondicionantesListCtrl.h"
#include "model/EditorDefinitions.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "params/TrevantorVariables.h"

namespace {

COrder& OrderOfRecord(void* record)
{
    // The cast is unchecked, so the record must be a non-null pointer to a COrder.
    return *static_cast<COrder*>(record);
}

} // namespace

// ---- Requirements --------------------------------------------------------------------------

COrdersTabRequirements::COrdersTabRequirements() : TValuesListTab(kTemplateId, kListId, false) {}

void COrdersTabRequirements::InitList(CCondicionantesListCtrl& list)
{
    list.InitColumns(&ModelContext().requirementDefinitions, Translate("Requirement"));
}

void COrdersTabRequirements::Show(CCondicionantesListCtrl& list, void* record)
{
    list.ShowRequirementValues(OrderOfRecord(record).requirements);
}

void COrdersTabRequirements::Store(const CCondicionantesListCtrl& list, void* record)
{
    list.SaveRequirementValues(OrderOfRecord(record).requirements);
}

void COrdersTabRequirements::ShowValues(const TRequirementValues& values)
{
    if (CCondicionantesListCtrl* list = List())
        list->ShowRequirementValues(values);
    SetModified(true);
}

void COrdersTabRequirements::StoreValues(TRequirementValues& values) const
{
    // While there is no list, `values` keeps what the caller put in it.
    if (const CCondicionantesListCtrl* list = List())
        list->SaveRequirementValues(values);
}

// ---- Additional information ----------------------------------------------------------------

COrdersTabAditionalInfo::COrdersTabAditionalInfo() : TValuesListTab(kTemplateId, kListId, true) {}

void COrdersTabAditionalInfo::InitList(CCondicionantesListCtrl& list)
{
    list.InitColumns(&EditorDefinitions().orderInfoDefinitions, Translate("variable"));
}

void COrdersTabAditionalInfo::Show(CCondicionantesListCtrl& list, void* record)
{
    // These rows are texts, so the list gets an empty set in place of requirement values.
    list.ShowInformativeValues(EditorDefinitions().orderInfoDefinitions,
                               OrderOfRecord(record).informativeValues, TRequirementValues());
}

void COrdersTabAditionalInfo::Store(const CCondicionantesListCtrl& list, void* record)
{
    // Texts, not requirement slots: an empty slot set.
    TRequirementValues noSlots;
    list.SaveInformativeValues(EditorDefinitions().orderInfoDefinitions,
                               OrderOfRecord(record).informativeValues, noSlots);
}

// ---- All variables -------------------------------------------------------------------------

COrdersTabAllVariables::COrdersTabAllVariables() : TValuesListTab(kTemplateId, kListId, true) {}

void COrdersTabAllVariables::InitList(CCondicionantesListCtrl& list)
{
    list.InitColumns(&EditorDefinitions().orderAllVariables, Translate("variable"));
}

void COrdersTabAllVariables::Show(CCondicionantesListCtrl& list, void* record)
{
    // Without a column list for the service orders dialog there is nothing to show, and Store then
    // leaves the order untouched.
    if (const auto* keys = TrevantorVariables().GetDialogColumns(DIALOG_SERVICE_ORDERS))
        list.ShowAllVariables(*keys, OrderOfRecord(record), ENTITY_ORDER);
}

void COrdersTabAllVariables::Store(const CCondicionantesListCtrl& list, void* record)
{
    if (const auto* keys = TrevantorVariables().GetDialogColumns(DIALOG_SERVICE_ORDERS))
        list.SaveAllVariables(*keys, OrderOfRecord(record), ENTITY_ORDER, &ChangedRows());
}
