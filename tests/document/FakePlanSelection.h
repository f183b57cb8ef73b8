#pragma once

#include "document/PlanSelection.h"

#include <utility>
#include <vector>

// An info panel selection set by the test.
class FakePlanSelection : public PlanSelection
{
  public:
    bool ShowsData() const override { return showsData; }
    int GetSelectedOrders(std::vector<int>& selected) const override
    {
        selected = orders;
        return focusedOrder;
    }
    int GetSelectedResources(std::vector<int>& selected) const override
    {
        selected = pairs;
        return focusedPair;
    }
    bool GetFocusedOrderRow(int& trip, int& pair) const override
    {
        trip = focusedTrip;
        pair = focusedTripPair;
        return focusedIsOrderRow;
    }
    int GetPreviousToSelectedOrder() const override { return previousOrder; }
    bool SelectedOrdersAreMovable() const override { return movable; }

    // One order focused and selected alone; -1 clears the orders' selection.
    void SelectOrder(int order)
    {
        focusedOrder = order;
        orders = order >= 0 ? std::vector<int>{order} : std::vector<int>{};
    }
    // Several orders selected, none focused.
    void SelectOrders(std::vector<int> selected)
    {
        focusedOrder = -1;
        orders = std::move(selected);
    }
    // One pair focused and selected alone; -1 clears the pairs' selection.
    void SelectPair(int pair)
    {
        focusedPair = pair;
        pairs = pair >= 0 ? std::vector<int>{pair} : std::vector<int>{};
    }
    // The orders list focused on a row of `trip` of `pair`.
    void FocusTrip(int pair, int trip, bool orderRow = true)
    {
        focusedTripPair = pair;
        focusedTrip = trip;
        focusedIsOrderRow = orderRow;
    }

    bool showsData = true;
    int focusedOrder = -1;
    std::vector<int> orders;
    int focusedPair = -1;
    std::vector<int> pairs;
    bool focusedIsOrderRow = false;
    int focusedTrip = -1;
    int focusedTripPair = -1;
    int previousOrder = -1;
    bool movable = true;
};
