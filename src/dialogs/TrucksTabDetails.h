#pragma once

#include "dialogs/LocationFields.h"
#include "dialogs/TrucksTab.h"
#include "model/Locations.h"

#include <string>

class CLorryDriver;
class QDialog;

// The identity of a pair (truck and trailer codes and plates), its tracking identifier, the
// trailer's capacities, the truck's depot, the driver's number and name and the deactivated
// state. Check reads and refuses; Save writes what Check read.
class CTrucksTabDetails : public CTrucksTab
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 340;
    enum ControlId
    {
        kCapacity1Id = 1265,
        kCapacity2Id = 1266,
        kCapacity3Id = 1267,
        kDriverCodeId = 1046,
        kDriverNameId = 1047,
        kDeactivatedId = 1064,
        kGpsId = 1648,
        kTruckCodeId = 1941,
        kTruckPlateId = 1942,
        kTrailerCodeId = 1943,
        kTrailerPlateId = 1944,
        kNameLabelId = 2003,
        kVehicleHeadingId = 2175,
        kDepotHeadingId = 2176,
        kDriverHeadingId = 2177,
    };

    CTrucksTabDetails();

    void Load(void* record) override;
    bool Check() override;
    bool Save(void* record) override;
    void UpdateControls() override;

    // What a new record is created from, as last read.
    const std::string& TypedTruckPlate() const { return m_truckPlate; }
    const std::string& TypedTrailerPlate() const { return m_trailerPlate; }
    const std::string& TypedDriverName() const { return m_driverName; }

  protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange& exchange) override;

  private:
    void ShowIdentity();
    // True when the pair now holds another listed driver.
    bool RelinkDriver(CLorryDriver& pair);
    void SaveDepots(CLorryDriver& pair);
    // The depot takes the point of the planning node of its code, and its node index.
    void LocateDepot();

    int m_deactivated = 0;
    std::string m_truckCode;
    std::string m_truckPlate;
    std::string m_trailerCode;
    std::string m_trailerPlate;
    std::string m_gpsId;
    double m_capacities[3] = {0, 0, 0};
    std::string m_driverCode;
    std::string m_driverName;
    std::string m_loadedDriverCode;
    std::string m_loadedDriverName;
    std::string m_loadedDriverId;
    std::string m_loadedDepotCode;
    TLocationData m_depot;
    TLocationData m_endDepot;
    CLocationFields m_depotFields;
    CLocationFields m_endDepotFields;
};

// The details page's form.
void BuildTrucksTabDetailsForm(QDialog& dialog);
// The ids of the depot's and the end depot's address controls.
TLocationFieldIds TruckDepotIds();
TLocationFieldIds TruckEndDepotIds();
