#include "reports/ReportForms.h"

#include "controls/GeneralDlg.h"
#include "reports/DlgCR.h"
#include "reports/DlgStatistics.h"

void RegisterReportForms()
{
    // The statistics window of a run.
    RegisterStatisticsForms();
    // The report viewer.
    RegisterDlgCRForm();
}
