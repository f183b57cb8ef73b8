#include "reports/ReportForms.h"

#include "controls/GeneralDlg.h"

void RegisterReportForms() {}
