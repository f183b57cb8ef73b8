#pragma once

#include "dialogs/DlgGrid.h"

// The warehouses of the plan (dialog 6): every warehouse in every view mode, edited only.
class CDlgWarehousesGrid : public CDlgGrid
{
    Q_OBJECT

  public:
    CDlgWarehousesGrid(CTrevantorDoc* document, int dialogIndex = 6, QWidget* parent = nullptr);

    int GetItemCount() const override;
    TEntityRef GetItem(int index) const override;
    std::string GetTitle() const override;
    std::string GetFileName() const override;
    std::string GetSingularName() const override;
    std::string GetOnlyOneMessage() const override { return "ErrorOnlyOneWarehouse"; }
    bool IsKeyColumn(KeyColumn which, const std::string& key) const override;

  protected:
    // The document hides its own grid.
    void OnClose() override;
    void FillItemRows(int index, int& rowCounter, int viewMode) override;
    int EditItem(int column) override;
    bool CanDelete() const override { return false; }
    void OnButtonsLaidOut() override;
};
