#pragma once

#include "KLV/Utils.h"
#include "params/VariableAccess.h"

// The rows of an entity grid as readers outside the window see them (the web service's tables):
// one row per item of the grid's collection, the item itself and the background its rows are
// painted with.
class GridRows
{
  public:
    virtual ~GridRows() = default;
    virtual int GetRowCount() const = 0;
    // The order, lorry-driver or warehouse at the index; a null reference outside the list.
    virtual TEntityRef GetRowEntity(int row) const = 0;
    virtual ColorRef GetRowBackColor(int row) const = 0;
};
