#pragma once

#include <string>

// Opening an entity's editor modally on one record, for the windows of other libraries (the info
// panel, the list of orders that cannot be scheduled): the entity editors implement it; tests
// install a fake. Each returns when the editor has closed.
class EntityEditors
{
  public:
    virtual ~EntityEditors() = default;

    // The order editor on the order (index in the program-wide list), opened on the page that
    // shows the field of the column headed `columnHeader` (empty: the first page); true when the
    // planner saved something there.
    virtual bool EditOrder(int order, const std::string& columnHeader) = 0;
    virtual void EditTruck(int pair) = 0;
    virtual void EditWarehouse(int warehouse) = 0;
};
