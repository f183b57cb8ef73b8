#pragma once

// What the search dialog sets in the info panel before it refills it: the pair row to select
// and keep alone, or the order to find and follow. The plan views supply the panel; tests
// install a recording fake.
class InfoPanelSearch
{
  public:
    virtual ~InfoPanelSearch() = default;

    // Selects the pair's row of the trucks list, alone.
    virtual void SelectPairRow(int pair) = 0;
    // The order the next refill selects, with the pair that serves it.
    virtual void SetSearchedOrder(int order) = 0;
    // While set, every refill goes back to the searched order.
    virtual void SetFollowOrder(bool follow) = 0;
    // While set, a refill keeps the selected pair alone.
    virtual void SetSearchedResource(bool searched) = 0;
    // Refills the panel from the published plan; `caller` names who asked, for the trace.
    virtual void RefillPanel(const char* caller) = 0;
};
