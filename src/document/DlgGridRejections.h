#pragma once

// The docked grid of which pair rejects which order, where the planner edits the user
// rejections. The entity editors supply the window; tests install a fake.
class CDlgGridRejections
{
  public:
    virtual ~CDlgGridRejections() = default;

    // Made once; hidden and shown again afterwards.
    virtual bool Exists() const = 0;
    virtual void Create() = 0;
    virtual bool IsVisible() const = 0;
    virtual void Show() = 0;
    // Resizes the grid to the orders and pairs and refills it.
    virtual void UpdateGrid() = 0;
    // Whether the user rejections differ from those last saved.
    virtual bool UserRejectionsChanged() const = 0;
    // Hides the grid, keeping the edited user rejections as saved when `save`.
    virtual void Close(bool save) = 0;
};
