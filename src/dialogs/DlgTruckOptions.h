#pragma once

#include "controls/Tab.h"

class CTrevantorDoc;

// The default working rules of drivers and vehicles: driving time, working window, working time
// and available days are parameters; the local radius and the distance without driving exist
// only to be given to the fleet. Every value has a button that gives it to every driver or pair.
class CDlgTruckOptions : public CTab
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 363;
    static constexpr int kDrivingTimeId = 1834;
    static constexpr int kWindowFromId = 1471;
    static constexpr int kWindowToId = 1836;
    static constexpr int kWorkingTimeId = 1484;
    static constexpr int kAvailableDaysId = 1347;
    static constexpr int kAvailableDaysLabelId = 2139;
    static constexpr int kLocalRadiusId = 1814;
    static constexpr int kDistanceNoDriveId = 1815;
    static constexpr int kAssignDrivingId = 1359;
    static constexpr int kAssignWindowId = 1217;
    static constexpr int kAssignWorkingId = 1181;
    static constexpr int kAssignDaysId = 1804;
    static constexpr int kAssignRadiusId = 1221;
    static constexpr int kAssignDistanceId = 1222;
    static constexpr int kHeaderId = 1373;

    explicit CDlgTruckOptions(CTrevantorDoc& document);

    // Reads and checks the page, then keeps the working rules in the parameters and their file;
    // false, with nothing stored, when a value is refused.
    bool SaveOptions() override;
    bool Check() override;
    void OnOK() override;
    // Takes the size of the area, keeping its top-left corner.
    void FitToRect(const QRect& area) override;
    bool OnCommand(int id) override;
    void UpdateControls() override;

  protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange& exchange) override;

  private:
    void Assign(int buttonId);

    CTrevantorDoc& m_document;
    int m_drivingTime = 0;
    int m_windowFrom = 0;
    int m_windowTo = 0;
    int m_workingTime = 0;
    int m_availableDays = 0;
    int m_localRadius = 0;
    double m_distanceNoDrive = 0.0;
};

void RegisterTruckOptionsForm();
