#pragma once

#include "containers/SmartArray.h"

#include <string>
#include <vector>

class CTrevantorGen;

// An order the evaluation found late, as the late-orders list shows it.
struct TLateOrder
{
    std::string orderCode;
    std::string name;
    int lateMinutes = 0; // past the end of its window, counted from its own day
    std::string arrival;
    std::string serviceDays;
};

// Where and when an order just tried in a gene is served, and which orders that gene serves
// late: texts ready for a list or a reply.
struct TRetrasados
{
    double cost = 0;
    std::string orderCode;
    // The evaluation's km, money and minutes out of the windows.
    double km = 0;
    double money = 0;
    int minutesOutOfWindows = 0;
    int pairRow = -1;
    std::string lorryText;
    int stop = -1;
    int trip = -1;
    std::string arrival;     // "dd/mm/yyyy-HH:MM"
    std::string serviceDays; // "dd/mm/yyyy|HH:MM-HH:MM#" per window of the first and last day
    std::vector<TLateOrder> lateOrders;
};

using CLateOrdersList = CSmartPtrArray<TRetrasados>;

// The arrival text of a minute from the planning day's midnight: the day's date and the time;
// empty for a stop without a time.
std::string LateArrivalText(int minute);
// The order's service days: per window of its first day "dd/mm/yyyy|HH:MM-HH:MM#" (or
// "dd/mm/yyyy|#" without windows), then the same for its last day when that is another day.
std::string ServiceDayPieces(int order);

// Appends to list where the gene's last detail evaluation serves order and which orders it
// serves late.
void FillLateOrders(const CTrevantorGen& gene, int order, CLateOrdersList& list);
// With the gene's tripsToSort set: each fictitious pair's trips in the order of their start
// minutes, permutations[row][old index] receiving the new position; the mark is cleared.
void SortTripsByStartTime(CTrevantorGen& gene, std::vector<std::vector<unsigned>>& permutations);
