// What each tank of a bulk trailer carries, and the reduction of quantities a trip cannot take.

#include "reports/Reports.h"

void CReports::WriteTanksSummary(TReportOutput&, TReportOutput&, const TGen&) {}

void CReports::ProductosLlevadosEnDepositos(TReportOutput*, const TGen&, const std::string&) {}
