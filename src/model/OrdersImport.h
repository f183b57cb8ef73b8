#pragma once

#include "containers/SmartArray.h"
#include "platform/OleDate.h"

#include <string>

// What one order import reads and where it reports.
struct TOrdersImport
{
    // 1 the plan's ".ord" ("INT_ORDERS"), 2 "EXT_ORDERS", 3 the company's "CUSTOMER_ORDERS",
    // 4 the internal database ("INT_ORDERSDB"); any other kind opens nothing.
    int sourceKind = 1;
    std::string file; // empty: the definition's own source
    trv::OleDate planningDate;
    int planningPeriod = 0;
    CSmartStringArray* messages = nullptr; // receives the required fields that came empty
    bool locate = false;                   // locate every order read at once
    int* removedCount = nullptr;           // raised per existing order the import deletes
    int recordsRead = 0;                   // out
    bool sourceOpened = false;             // out: the source opened (a replace emptied the list)
    bool append = false;                   // false replaces the orders
    // Appending, orders the list holds already (by code) are left as they are: their records are
    // read and not taken, and the list keeps the orders the source lacks.
    bool onlyNewOrders = false;
    int existingOrders = 0; // out: with onlyNewOrders, the codes of the source the list held
    std::string orderCode;  // not empty: only this order code is read
};

// What a record asks of the piece of its order code that it joins.
struct TPieceRecord
{
    std::string code;
    std::string productCode;
    float quantity = 0; // effective
    float volume = 0;   // effective
    float maximumQuantity = 0;
    float maximumVolume = 0;
    int frequency = 0;
    bool continuation = false;
    // The assignment the record gives: a piece must carry the same one to take it.
    std::string truck;
    std::string trailer;
    std::string driver;
    int trip = -1;
    int subtrip = -1;
};
