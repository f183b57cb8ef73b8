/*
 * Ties the template id of each entity editor window, and of each tab page inside one, to the
 * function that builds its controls. RegisterEditorForms runs through them once, and nothing is
 * built at that point: only the builder is handed over.
 */
#include "dialogs/EditorForms.h"

#include "controls/GeneralDlg.h"
#include "dialogs/DaysOffTab.h"
#include "dialogs/DlgChooseLocation.h"
#include "dialogs/DlgEditDate.h"
#include "dialogs/DlgEditTank.h"
#include "dialogs/DlgEditTime.h"
#include "dialogs/DlgLocationTab.h"
#include "dialogs/DlgOrderLine.h"
#include "dialogs/DlgOrderLineTabDetails.h"
#include "dialogs/DlgProductsList.h"
#include "dialogs/OrdersTabDetails.h"
#include "dialogs/OrdersTabDetailsLines.h"
#include "dialogs/OrdersTabProducts.h"
#include "dialogs/OrdersTabTimes.h"
#include "dialogs/TrucksTabCosts.h"
#include "dialogs/TrucksTabDetails.h"
#include "dialogs/TrucksTabTanks.h"
#include "dialogs/TrucksTabTimes.h"
#include "dialogs/TrucksTabTransportCard.h"
#include "dialogs/ValuesListTab.h"
#include "dialogs/WareHouseTabRequirements.h"
#include "dialogs/WarehouseTabDetails.h"

void RegisterEditorForms()
{
    // Each line pairs a class's template id with its builder. The two must belong together, since
    // the methods of a window look up controls by the ids its own builder gives them.
    RegisterDialogForm(CDlgEditTime::kTemplateId, BuildEditTimeForm);
    RegisterDialogForm(CDlgEditDate::kTemplateId, BuildEditDateForm);
    RegisterDialogForm(CDlgChooseLocation::kTemplateId, BuildChooseLocationForm);
    RegisterDialogForm(COrdersTabDetails::kTemplateId, BuildOrdersTabDetailsForm);
    RegisterDialogForm(COrdersTabTimes::kTemplateId, BuildOrdersTabTimesForm);
    RegisterDialogForm(CWarehouseTabDetails::kTemplateId, BuildWarehouseTabDetailsForm);
    RegisterDialogForm(CWareHouseTabRequirements::kTemplateId, BuildWareHouseTabRequirementsForm);
    RegisterDialogForm(CDlgProductsList::kTemplateId, BuildProductsListForm);
    RegisterDialogForm(CTrucksTabDetails::kTemplateId, BuildTrucksTabDetailsForm);
    RegisterDialogForm(CTrucksTabTimes::kTemplateId, BuildTrucksTabTimesForm);
    RegisterDialogForm(CTrucksTabCosts::kTemplateId, BuildTrucksTabCostsForm);
    RegisterDialogForm(CTrucksTabTanks::kTemplateId, BuildTrucksTabTanksForm);
    RegisterDialogForm(CDlgEditTank::kTemplateId, BuildEditTankForm);
    RegisterDialogForm(CTrucksTabTransportCard::kTemplateId, BuildTrucksTabTransportCardForm);
    RegisterDialogForm(CDlgOrderLine::kTemplateId, BuildOrderLineForm);
    // A tab page has a template of its own, so registering the window that holds it is not enough;
    // the order line window and its details tab each need a line.
    RegisterDialogForm(CDlgOrderLineTabDetails::kTemplateId, BuildOrderLineTabDetailsForm);
    RegisterDialogForm(CDlgLocationTab::kTemplateId, BuildLocationTabForm);
    RegisterDialogForm(CDlgLocationTabTimes::kTemplateId, BuildLocationTabTimesForm);
    RegisterDialogForm(COrdersTabDetailsLines::kTemplateId, BuildOrdersTabDetailsLinesForm);
    RegisterDialogForm(COrdersTabProducts::kTemplateId, BuildOrdersTabProductsForm);
    RegisterDialogForm(CDaysOffTab::kTemplateId, BuildDaysOffTabForm);
    // The values lists are registered by one call of their own, so their template ids do not
    // appear here.
    RegisterValuesListForms();
}
