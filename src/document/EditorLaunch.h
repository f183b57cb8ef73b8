#pragma once

// Opens the entity editors for windows of other libraries (the info panel, the list of orders
// that cannot be scheduled); the entity editors implement it, tests install a fake.
class EditorLaunch
{
  public:
    virtual ~EditorLaunch() = default;

    // Opens the order editor modally on the order at `orderIndex` of the program-wide list;
    // true when the planner saved something there.
    virtual bool EditOrder(int orderIndex) = 0;
};
