#pragma once

#include "dialogs/LocationFields.h"
#include "dialogs/OrdersTab.h"
#include "model/Locations.h"

#include <string>

class COrder;
class QDialog;

// The order's identity, kind, deactivation, priority, budget and customer point, and the
// loading warehouse's code when every order names its own. Check reads and refuses; Save
// writes what Check read.
class COrdersTabDetails : public COrdersTab
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 334;
    enum ControlId
    {
        kBudgetId = 1023,
        kPriorityId = 1031,
        kDeactivatedId = 1064,
        kNotServedAllowedId = 1069,
        kCodeId = 1251,
        kKindId = 1437,
        kServiceGroupId = 1604,
        kCustomerGroupId = 1606,
        kPrioritySpinId = 1657,
        kWarehouseGroupId = 1663,
        kPartitionId = 1806,
        kWarehouseLabelId = 1847,
        kWarehouseId = 1851,
    };

    COrdersTabDetails();

    void Load(void* record) override;
    bool Check() override;
    bool Save(void* record) override;
    void SetOrderKindCaptions(bool delivery) override;

    // The code as last loaded or saved: the editor's record title.
    const std::string& GetCode() const { return m_shownCode; }
    // A code or name left in its edit looks the place up (once at a time).
    void LookUpLocation(bool byCode);
    // The address's node check ("ButtonCheck"); a changed point marks a relevant change.
    void CheckLocation();

  protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange& exchange) override;

  private:
    void OnKindChanged();

    int m_deactivated = 0;
    int m_loadedDeactivated = 0;
    std::string m_code;
    std::string m_shownCode;
    int m_partition = 0;
    int m_kind = 0;
    int m_notServedAllowed = 0;
    int m_priority = 0;
    int m_servedFactor = 0;
    double m_budget = 0;
    std::string m_warehouse;
    TLocationData m_location;
    CLocationFields m_fields;
    bool m_lookingUp = false;
};

// The details page's form.
void BuildOrdersTabDetailsForm(QDialog& dialog);
// The ids of the page's address controls.
TLocationFieldIds OrderDetailsLocationIds();
