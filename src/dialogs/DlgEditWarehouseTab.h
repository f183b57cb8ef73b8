#pragma once

#include "controls/GeneralPageContainerDlg.h"

#include <string>

class CWarehouseTabDetails;

// The record editor of the plan's warehouses: record n is the warehouse at index n - 1. Pages
// save into the live warehouse; a new warehouse joins the list when it is first saved.
class CDlgEditWarehouseTab : public CGeneralPageContainerDlg
{
    Q_OBJECT

  public:
    explicit CDlgEditWarehouseTab(QWidget* parent = nullptr);

    std::string GetRecordTitle() override;
    int GetRecordCount() override;
    void* GetRecordForSave() override;
    void LoadRecord(int argument) override;
    void DeleteRecord(int index) override;
    void OnAfterSave(void* record) override;
    void CreatePages() override;
    void InitCaptionAndRange() override;

  protected:
    // The optimiser's warehouse tables are built again (with "LoadingProblem" 3).
    virtual void RebuildWarehouseTables();

  private:
    // The plan catches up with the warehouse list: tables, orders' indexes, rejections, grid.
    void UpdatePlanWarehouses(const char* caller);

    CWarehouseTabDetails* m_details = nullptr;
};
