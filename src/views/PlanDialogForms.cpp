/*
 * Pairs the template id of each plan dialog with the function that builds its form, one
 * RegisterDialogForm call for each. The calls don't depend on one another, so their order is free;
 * a further dialog needs its header included and a pair of its own.
 */
#include "views/PlanDialogForms.h"

#include "views/CheapestProgressDialog.h"
#include "views/DlgChooseAssign.h"
#include "views/DlgElegirPais.h"
#include "views/DlgFixOrderTimes.h"
#include "views/DlgInfo.h"
#include "views/DlgInfoResourceTrip.h"
#include "views/DlgLegend.h"
#include "views/DlgNonPossible.h"

void RegisterPlanDialogForms()
{
    RegisterDialogForm(CDlgChooseAssign::kTemplateId, BuildChooseAssignForm);
    RegisterDialogForm(CFixOrderTimesWindow::kTemplateId, BuildFixOrderTimesForm);
    RegisterDialogForm(CDlgInfo::kTemplateId, BuildInfoForm);
    RegisterDialogForm(CheapestProgressDialog::kTemplateId, BuildCheapestProgressForm);
    RegisterDialogForm(CDlgNonPossible::kTemplateId, BuildNonPossibleForm);
    RegisterDialogForm(CDlgElegirPais::kTemplateId, BuildElegirPaisForm);
    RegisterDialogForm(CDlgInfoResourceTrip::kTemplateId, BuildInfoResourceTripForm);
    RegisterDialogForm(CDlgLegend::kTemplateId, BuildLegendForm);
}
