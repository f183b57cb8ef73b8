// Trips that can share a loading get one group number in their orders.

#include "reports/Reports.h"

void CReports::CalcularNumerosDeAgrupacion() {}
