#pragma once

#include "dialogs/OrdersTabLines.h"

#include <string>

class COrder;
class QDialog;

// The first page of the order editor when lines carry their own customer: the order's identity,
// kind, deactivation, loading warehouse and its lines. Check reads and refuses; Save writes what
// Check read, the lines with it.
class COrdersTabDetailsLines : public COrdersTabLines
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 560;
    enum ControlId
    {
        kDeactivatedId = 1064,
        kCodeId = 1251,
        kKindId = 1437,
        kServiceGroupId = 1604,
        kWarehouseGroupId = 1663,
        kPartitionId = 1806,
        kWarehouseLabelId = 1847,
        kWarehouseId = 1851,
        kLinesGroupId = 2175,
    };

    COrdersTabDetailsLines();

    void Load(void* record) override;
    bool Check() override;
    bool Save(void* record) override;

    // The code as last loaded or saved: the editor's record title.
    const std::string& GetCode() const { return m_shownCode; }

  protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange& exchange) override;

  private:
    void OnKindChanged();

    int m_deactivated = 0;
    std::string m_code;
    std::string m_shownCode;
    int m_partition = 0;
    int m_kind = 0;
    std::string m_warehouse;
};

// The details-and-lines page's form.
void BuildOrdersTabDetailsLinesForm(QDialog& dialog);
