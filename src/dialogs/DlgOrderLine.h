#pragma once

#include "controls/GeneralDlg.h"

#include <string>

class COrderLine;
class QDialog;

// The plain editor of one order line: name, partition, quantity, volume and both times, and the
// number of equal slices when the line is to be split. OK without a change and without slices
// ends as cancelled; with slices the line keeps its quantity and volume for the split.
class CDlgOrderLine : public CGeneralDlg
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 139;
    enum ControlId
    {
        kNameId = 1056,
        kQuantityId = 1059,
        kVolumeId = 1063,
        kCustomerMinutesId = 1065,
        kWarehouseMinutesId = 1068,
        kPartitionId = 1806,
        kSlicesId = 1881,
        kAuxiliaryTextId = 2157,
        kSlicesLabelId = 2159,
    };

    // `titleKey` (a dictionary key, may be empty) becomes the caption; the line is edited in
    // place on OK.
    CDlgOrderLine(const std::string& titleKey, COrderLine* line, QWidget* parent = nullptr);

    // The slice count typed (its integer value, 0 when empty), read on OK.
    int GetSliceCount() const { return m_sliceCount; }
    void OnOK() override;

  protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange& exchange) override;

  private:
    bool Changed() const;

    std::string m_titleKey;
    COrderLine* m_line;
    std::string m_name;
    double m_quantity = 0;
    double m_volume = 0;
    int m_partition = 0;
    int m_customerMinutes = 0;
    int m_warehouseMinutes = 0;
    std::string m_slices;
    int m_sliceCount = 0;
};

void BuildOrderLineForm(QDialog& dialog);
