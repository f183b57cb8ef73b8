#pragma once

#include <string>

// The choice of the driver who takes a vehicle, over the pair list at a row. The plan views
// supply the window; tests install a fake.
class CDlgElegirConductor
{
  public:
    virtual ~CDlgElegirConductor() = default;

    // Shows the drivers for the pair at `row`, proposing `proposal`; false when cancelled, else
    // `chosen` holds the driver picked.
    virtual bool DoModal(int row, const std::string& proposal, std::string& chosen) = 0;
};
