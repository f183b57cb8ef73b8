#include "reports/ReportForms.h"

#include "controls/GeneralDlg.h"
#include "reports/DlgCR.h"

void RegisterReportForms()
{
    // The report viewer.
    RegisterDlgCRForm();
}
