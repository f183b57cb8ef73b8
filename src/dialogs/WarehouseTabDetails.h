#pragma once

#include "dialogs/LocationFields.h"
#include "dialogs/TimeWindowsManager.h"
#include "dialogs/WarehouseTab.h"
#include "model/Locations.h"

#include <string>

class COrderPagesHost;
class CWareHouse;
class QDialog;

// A warehouse's place, minutes in the factory, opening times, docks and capacity reduction. In
// order mode it is the order editor's factory page: it loads from and saves into the order's own
// warehouse, and its look-ups take the requirement values of the editor's requirements page.
// Check reads and refuses; Save writes what Check read.
class CWarehouseTabDetails : public CWarehouseTab
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 499;
    enum ControlId
    {
        kCodeId = 1005,
        kNameId = 1007,
        kTownId = 1010,
        kMinutesId = 1016,
        kPostcodeId = 1020,
        kPhoneId = 1026,
        kCheckId = 1188,
        kFreeId = 1194,
        kDocksId = 1347,
        kDocksSpinId = 1349,
        kWarningId = 1386,
        kMinutesSpinId = 1391,
        kMoreId = 1524,
        kDetailsGroupId = 1604,
        kStreetId = 1647,
        kWindowListId = 1665,
        kAddId = 1713,
        kEditId = 1715,
        kDeleteId = 1718,
        kDocksLabelId = 1850,
        kTimesGroupId = 1852,
        kCapacityReductionId = 1881,
    };

    CWarehouseTabDetails();

    // Order mode: the record is an order and the page edits its warehouse; `host` (may be null)
    // is the order editor. Set before the page is created.
    void SetOrderMode(COrderPagesHost* host);
    bool IsOrderMode() const { return m_orderMode; }

    void Load(void* record) override;
    bool Check() override;
    bool Save(void* record) override;
    void SetOrderKindCaptions(bool delivery) override;

    // The code as last loaded or saved: the editor's record title.
    const std::string& GetCode() const { return m_shownCode; }
    // A code or name left in its edit looks the place up (once at a time).
    void LookUpLocation(bool byCode);

  protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange& exchange) override;
    void UpdateControls() override;

  private:
    // The record's warehouse; an order's own copy when it is to be written.
    const CWareHouse* WarehouseOf(void* record) const;
    CWareHouse* EditedWarehouseOf(void* record) const;
    // The edited warehouse's position in the list; -1 for none (order mode, a new one).
    int OwnWarehouseIndex() const;
    static bool DocksShown();
    void ConnectCommands();

    TLocationData m_location;
    CLocationFields m_fields;
    CTimeWindowsManager m_manager;
    int m_docks = -1;
    double m_capacityReduction = 0;
    std::string m_shownCode;
    bool m_orderMode = false;
    COrderPagesHost* m_host = nullptr;
    bool m_lookingUp = false;
};

// The details page's form.
void BuildWarehouseTabDetailsForm(QDialog& dialog);
// The ids of the page's address controls.
TLocationFieldIds WarehouseDetailsLocationIds();
