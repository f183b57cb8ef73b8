#pragma once

#include <vector>

// What the planner has selected in the info panel of vehicles and orders: the rows of its
// trucks list (lorry-driver pairs) and of its orders list (orders, grouped by trip). The
// commands on a running plan act on it. The plan views supply the panel; tests install a fake.
// Every index is a row of the program-wide lists (order index, pair row); negative means none.
class PlanSelection
{
  public:
    virtual ~PlanSelection() = default;

    // Whether the panel shows a plan (it has been filled from an incumbent).
    virtual bool ShowsData() const = 0;

    // The order of the focused row of the orders list (negative: none); `selected` receives
    // every selected order, the focused one included.
    virtual int GetSelectedOrders(std::vector<int>& selected) const = 0;

    // The pair of the focused row of the trucks list (negative: none); `selected` receives
    // every selected pair.
    virtual int GetSelectedResources(std::vector<int>& selected) const = 0;

    // The focused row of the orders list: `pair` the pair the list shows, `trip` the index of
    // the trip the row belongs to (-1 when none). True only when the row is an order row; a
    // trip's own row gives its trip and false.
    virtual bool GetFocusedOrderRow(int& trip, int& pair) const = 0;

    // The order before the selected one in its trip (negative: none). The incumbent is read,
    // so the caller holds the engine's readers' lock.
    virtual int GetPreviousToSelectedOrder() const = 0;

    // True when no selected order is served or loaded in reality: the selection may be moved.
    virtual bool SelectedOrdersAreMovable() const = 0;

    // ---- Conveniences over the calls above -------------------------------------------------
    int SelectedOrder() const
    {
        std::vector<int> selected;
        return GetSelectedOrders(selected);
    }
    int SelectedPair() const
    {
        std::vector<int> selected;
        return GetSelectedResources(selected);
    }
    std::vector<int> SelectedOrders() const
    {
        std::vector<int> selected;
        GetSelectedOrders(selected);
        return selected;
    }
    std::vector<int> SelectedPairs() const
    {
        std::vector<int> selected;
        GetSelectedResources(selected);
        return selected;
    }
};
