#pragma once

#include "dialogs/DlgGrid.h"

class COrder;

// The orders of the plan (dialog 0, or 1 on the start wizard's page), one row per order or, when
// the columns hold a line variable, per order line.
class CDlgOrdersGrid : public CDlgGrid
{
    Q_OBJECT

  public:
    static constexpr int kLoadMenuId = 569;
    static constexpr ColorRef kSpecialDeactivatedColour = MakeRgb(150, 150, 0);
    static constexpr ColorRef kSpecialColour = MakeRgb(230, 255, 0);
    static constexpr ColorRef kExportedColour = MakeRgb(0, 150, 150);

    CDlgOrdersGrid(CTrevantorDoc* document, int dialogIndex, QWidget* parent = nullptr);

    int GetItemCount() const override;
    TEntityRef GetItem(int index) const override;
    ColorRef GetItemColour(int index) const override;
    std::string GetTitle() const override;
    std::string GetFileName() const override;
    std::string GetSingularName() const override;
    std::string GetOnlyOneMessage() const override { return "ErrorOnlyOneOrderLine"; }
    std::string GetDeleteQuestion() const override;
    std::string GetSelectOneMessage() const override;
    unsigned GetRefreshMask() const override { return 1; }
    bool IsWizardPage() const override { return GetDialogIndex() == 1; }
    int GetLineCount(int index) const override;
    bool IsKeyColumn(KeyColumn which, const std::string& key) const override;
    // The orders page never holds the wizard back.
    bool CanProceed() override { return true; }

  protected:
    // The document hides its own grid.
    void OnClose() override;
    void FillItemRows(int index, int& rowCounter, int viewMode) override;
    bool DeleteItem(int index, bool& changed) override;
    bool DeleteSelectedLines(int index, const std::vector<int>& rows, bool& changed,
                             bool& itemRemoved) override;
    int GetEngineItem(int index) const override;
    void OnAfterDelete() override;
    int EditItem(int column) override;
    void SetItemsDeactivated(bool value, bool others) override;
    bool CanActivate() const override;
    bool CanDeactivate() const override;
    bool CanPrefix() const override;
    void OnPrefix() override;
    void OnFirstInit() override;
    void OnColumnsReady() override;
    void OnShowPage() override;
    bool OnCommand(int id) override;

  private:
    COrder* Order(int index) const;
    // Whether a selected row holds an order whose deactivation is `deactivated`.
    bool AnySelectedWithState(bool deactivated) const;
};
