#pragma once

#include "dialogs/TrucksTab.h"

class QDialog;

// The driver's working window with its days, maximum driving and working times and lunch, the
// pair's available days and distance without driving, and the truck's ability. Check reads and
// refuses; Save writes what Check read.
class CTrucksTabTimes : public CTrucksTab
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 453;
    enum ControlId
    {
        kAvailableDaysId = 1347,
        kAvailableDaysSpinId = 1349,
        kStartId = 1471,
        kMaxWorkingId = 1484,
        kMaxDistanceId = 1815,
        kMaxDrivingId = 1834,
        kEndId = 1836,
        kLunchEndId = 1928,
        kLunchStartId = 1929,
        kLunchDurationId = 1931,
        kAvailableDaysLabelId = 2016,
        kStartBeforeId = 2025,
        kLunchBeforeId = 2027,
        kAbilityId = 2030,
        kEndAfterId = 2060,
        kAvailabilityHeadingId = 2176,
        kAbilityHeadingId = 2177,
        kWorkTimesHeadingId = 2178,
    };

    CTrucksTabTimes();

    void Load(void* record) override;
    bool Check() override;
    bool Save(void* record) override;

  protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange& exchange) override;

  private:
    void LoadDefaults();

    int m_maxDriving = 0;
    int m_maxWorking = 0;
    int m_start = 0;
    int m_end = 0;
    int m_lunchStart = 0;
    int m_lunchEnd = 0;
    int m_lunchDuration = 0;
    // Day offsets as loaded and the boxes that show them: start, end, lunch.
    int m_loadedOffsets[3] = {0, 0, 0};
    int m_dayBoxes[3] = {0, 0, 0};
    // Start, end, lunch start and lunch end were loaded unset.
    bool m_unset[4] = {false, false, false, false};
    int m_availableDays = 0;
    double m_ability = 1.0;
    double m_maxDistance = -1.0;
};

// The times page's form.
void BuildTrucksTabTimesForm(QDialog& dialog);
