#include "dialogs/EditorForms.h"

#include "controls/GeneralDlg.h"
#include "dialogs/DlgChooseLocation.h"
#include "dialogs/DlgEditDate.h"
#include "dialogs/DlgEditTime.h"
#include "dialogs/DlgOrderLine.h"
#include "dialogs/OrdersTabDetails.h"
#include "dialogs/OrdersTabTimes.h"

void RegisterEditorForms()
{
    RegisterDialogForm(CDlgEditTime::kTemplateId, BuildEditTimeForm);
    RegisterDialogForm(CDlgEditDate::kTemplateId, BuildEditDateForm);
    RegisterDialogForm(CDlgChooseLocation::kTemplateId, BuildChooseLocationForm);
    RegisterDialogForm(COrdersTabDetails::kTemplateId, BuildOrdersTabDetailsForm);
    RegisterDialogForm(COrdersTabTimes::kTemplateId, BuildOrdersTabTimesForm);
    RegisterDialogForm(CDlgOrderLine::kTemplateId, BuildOrderLineForm);
}
