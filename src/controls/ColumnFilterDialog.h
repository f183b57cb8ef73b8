#pragma once

#include "containers/SmartArray.h"

#include <map>
#include <string>

class QWidget;

// The filter dialog a grid opens from a column's funnel, as the grid sees it: the column's
// distinct texts and its filter set (a text mapped to 1 shown or 0 hidden) go in; the dialog
// lets the user choose and, when the user confirms, writes the choice into the set. The entity
// editors provide the real dialog; a grid without one opens nothing.
class IColumnFilterDialog
{
  public:
    virtual ~IColumnFilterDialog() = default;
    // Modal. True when the user confirmed (the set then holds the choice); false leaves the set
    // as it was.
    virtual bool Run(QWidget* parent, const CSmartSortNoRepeatStringArray& values,
                     std::map<std::string, int>& filterSet) = 0;
};
