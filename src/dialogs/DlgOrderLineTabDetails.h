#pragma once

#include "controls/Tab.h"

#include <string>

class COrderLine;
class QDialog;
class QTableWidget;

// The first page of the order-line editor: the product, its partition, items, factors,
// quantities and times, or its quantities per day; in split mode the part to split off or the
// number of equal slices. Check reads and refuses; Save writes what Check read into the line.
class CDlgOrderLineTabDetails : public CTab
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 555;
    enum ControlId
    {
        kQuantityId = 1059,
        kSurfaceId = 1060,
        kItemsId = 1062,
        kVolumeId = 1063,
        kFactorId = 1066,
        kVolumeFactorId = 1070,
        kNameId = 1649,
        kCustomerMinutesId = 1650,
        kWarehouseMinutesId = 1651,
        kCustomerSpinId = 1652,
        kWarehouseSpinId = 1653,
        kFactorTimesId = 1661,
        kCodeId = 1734,
        kPartitionId = 1806,
        kVolumeFactorTimesId = 1843,
        kSlicesId = 1881,
        kDayListId = 1932,
        kQuantityLabelId = 2137,
        kVolumeLabelId = 2138,
        kAuxiliaryTextId = 2157,
        kSlicesLabelId = 2160,
        kSplitInfoId = 2161,
    };

    CDlgOrderLineTabDetails();

    // The line edited (not owned) and the split mode; set before the page is created.
    void SetLine(COrderLine* line, bool splitMode);
    // The slice count typed: its integer value, 0 when empty.
    int GetSliceCount() const;

    bool Check() override;
    bool Save(void* record) override;

    // What typing does, as the edits' signals run it.
    void OnItemsTyped();
    void OnSlicesTyped();
    void OnItemsLeft();
    void RecomputeAmounts();

  protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange& exchange) override;

  private:
    void ShowPerDayList();
    void ShowQuantityControls(bool shown);
    void ConnectCommands();
    double EditValue(int id) const;
    void SetEditValue(int id, double value, int decimals);
    void SetSplitInfo(const std::string& text);
    QTableWidget* DayList() const;

    COrderLine* m_line = nullptr;
    bool m_split = false;
    bool m_perDay = false;
    std::string m_code;
    std::string m_name;
    double m_quantity = 0;
    double m_volume = 0;
    double m_surface = 0;
    double m_items = 0;
    double m_factor = 0;
    double m_volumeFactor = 0;
    int m_customerMinutes = 0;
    int m_warehouseMinutes = 0;
    int m_partition = 0;
    std::string m_slices;
    double m_totalToSplit = 0;
};

// The details page's form.
void BuildOrderLineTabDetailsForm(QDialog& dialog);
