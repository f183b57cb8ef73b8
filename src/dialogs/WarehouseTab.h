#pragma once

#include "controls/Tab.h"

#include <string>

class CDataExchange;
class CWareHouses;

// Base of the warehouse editor's pages.
class CWarehouseTab : public CTab
{
    Q_OBJECT

  public:
    using CTab::CTab;
};

// Saving: another warehouse of the list with this code (any letter case) refuses the exchange
// with "ErrorDuplicateWarehouse"; the warehouse at ownIndex (-1: none) is not another.
void DDV_UniqueWarehouseCode(CDataExchange& exchange, int codeId, const CWareHouses& warehouses,
                             const std::string& code, int ownIndex);
// Saving: a number outside minimum..maximum refuses the exchange with "FloatOutOfRange".
void DDV_FloatRange(CDataExchange& exchange, int controlId, double value, int minimum, int maximum);
