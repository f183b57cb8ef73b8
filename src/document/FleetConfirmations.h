#pragma once

#include "containers/SmartArray.h"

class COrders;
struct COrderConfirm;

// Gives each confirmation the "ORDER_CODE" of the first order (in list order) whose
// "WEBFLEETID" equals its id without regard to case; an id no order has stays as received.
void TranslateFleetOrderIds(const COrders& orders, CSmartPtrArray<COrderConfirm>& confirmations);
