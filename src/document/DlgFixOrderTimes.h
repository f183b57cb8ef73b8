#pragma once

#include "platform/OleDate.h"

// What the fixed-times dialog shows and answers: a day and two times within it, each fixed or
// left free.
struct TFixOrderTimesValues
{
    trv::OleDate date;
    bool startFixed = false;
    int startMinute = 0; // minutes from the day's midnight
    bool endFixed = false;
    int endMinute = 0;
};

// The dialog that pins an order's load or delivery times. The plan views supply the window;
// tests install a fake.
class CDlgFixOrderTimes
{
  public:
    virtual ~CDlgFixOrderTimes() = default;

    // Shows `values`; false when cancelled, else `values` holds the answer.
    virtual bool DoModal(TFixOrderTimesValues& values) = 0;
};
