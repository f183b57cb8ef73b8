#pragma once

#include "controls/Tab.h"

// The "SchedulingTime" page of the user parameters: one day or several, whether orders whose
// date has passed are planned, and whether the planning date is asked for (daily only). Its
// store only puts the values into the parameters; the dialog writes the files.
class CMultiDayParams : public CTab
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 452;
    static constexpr int kDailyId = 1462;
    static constexpr int kMultiDayId = 1468;
    static constexpr int kOutOfDateNoId = 1825;
    static constexpr int kOutOfDateYesId = 1456;
    static constexpr int kAskForDateId = 1704;

    CMultiDayParams();

    // Puts the page's values into the parameters; true when the horizon switched between
    // daily and multi-day planning.
    bool StoreOptions();
    bool SaveOptions() override;
    void UpdateControls() override;

  protected:
    bool OnInitDialog() override;
};

void RegisterMultiDayParamsForm();
