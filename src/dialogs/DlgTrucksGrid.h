/*
 * Declares the grid page for lorry-driver pairs as a set of overrides that the CDlgGrid base works
 * with. Items are addressed by their index in the pair list, which Pair checks before use. The
 * same class serves two dialogs, and the dialog index given to the constructor tells the wizard
 * page from the other.
 */
#pragma once

#include "dialogs/DlgGrid.h"

class CLorryDriver;

// The lorry-driver pairs of the plan (dialog 2, or 3 on the start wizard's page), one row each.
class CDlgTrucksGrid : public CDlgGrid
{
    Q_OBJECT

  public:
    // The constructor registers the load menu under this id and OnFirstInit attaches it to the
    // button by the same id.
    static constexpr int kLoadMenuId = 501;

    CDlgTrucksGrid(CTrevantorDoc* document, int dialogIndex, QWidget* parent = nullptr);

    int GetItemCount() const override;
    TEntityRef GetItem(int index) const override;
    ColorRef GetItemColour(int index) const override;
    std::string GetTitle() const override;
    std::string GetFileName() const override;
    std::string GetSingularName() const override;
    std::string GetOnlyOneMessage() const override { return "ErrorOnlyOneResource"; }
    std::string GetDeleteQuestion() const override { return "QuestionDeleteResources"; }
    std::string GetSelectOneMessage() const override { return "ErrorSelectOneResource"; }
    unsigned GetRefreshMask() const override { return 2; }
    bool IsWizardPage() const override { return GetDialogIndex() == 3; }
    bool IsKeyColumn(KeyColumn which, const std::string& key) const override;

  protected:
    // The document hides its own grid.
    void OnClose() override;
    void FillItemRows(int index, int& rowCounter, int viewMode) override;
    bool DeleteItem(int index, bool& changed) override;
    int EditItem(int column) override;
    void SetItemsDeactivated(bool value, bool others) override;
    bool CanActivate() const override;
    bool CanDeactivate() const override;
    bool CanDelete() const override;
    void OnFirstInit() override;
    void OnColumnsReady() override;
    void OnShowPage() override;
    bool OnCommand(int id) override;

  private:
    // Returns null for an index outside the list; the pair still belongs to the resources.
    CLorryDriver* Pair(int index) const;
};
