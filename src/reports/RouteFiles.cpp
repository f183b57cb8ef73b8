// The drivers' route files and the stop-point output.

#include "reports/Reports.h"

void CReports::WriteRouteFile(const std::string&, const trv::OleDate&, const CCustomer&, int) {}

void CReports::GeneraStopPointsOutput() {}
