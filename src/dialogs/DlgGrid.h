#pragma once

#include "controls/GeneralDlg.h"
#include "controls/GridCtrl.h"
#include "document/GridRows.h"

#include <functional>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

class CTrevantorDoc;
class EntityEditors;
class QShowEvent;

// The grid of the entity grid dialogs: a double click on a data cell asks the dialog to edit the
// row's item; the header row does not.
class CGridInDlg : public CGridCtrl
{
    Q_OBJECT

  public:
    using CGridCtrl::CGridCtrl;
    bool OnCellDoubleClick(int row, int col) override;

  Q_SIGNALS:
    void editRequested(int column);
};

// The spreadsheet of one entity kind (template 541): one row per item, or per order line when
// the dialog's columns hold a line variable; the columns are the catalogue's customizable dialog
// `dialogIndex`. The derived grids say what the items are; this class fills the rows, filters,
// finds, switches the view modes (0 all, 1 active, 2 deactivated), keeps the column widths in
// the catalogue and runs activation, deletion and editing under the running search's step lock.
class CDlgGrid : public CGeneralDlg, public GridRows
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 541;
    static constexpr int kCloseId = 1;
    static constexpr int kSaveAsId = 1001;
    static constexpr int kEditId = 1002;
    static constexpr int kAddId = 1049;
    static constexpr int kActivateId = 1107;
    static constexpr int kDeactivateId = 1108;
    static constexpr int kPrefixId = 1109;
    static constexpr int kDeactivateOthersId = 1110;
    static constexpr int kDeleteId = 1236;
    static constexpr int kLoadId = 1612;
    static constexpr int kFindTextId = 1881;
    static constexpr int kFilteredId = 1906;
    static constexpr int kFindNextId = 2019;
    static constexpr int kFindPreviousId = 2020;
    static constexpr int kViewAllId = 2184;
    static constexpr int kViewActiveId = 2185;
    static constexpr int kViewDeactivatedId = 2186;
    static constexpr ColorRef kFoundColour = MakeRgb(51, 153, 255);
    static constexpr ColorRef kWindowColour = 0xFFFFFF;
    // Below this width only the activation buttons of the button row stay.
    static constexpr int kNarrowWidth = 700;

    // The five key columns, in the order the derived grid's tests are asked.
    enum KeyColumn
    {
        kCodeColumn,
        kPartitionColumn,
        kProductCodeColumn,
        kCustomerCodeColumn,
        kProductPartitionColumn,
        kKeyColumnCount,
    };

    CDlgGrid(CTrevantorDoc* document, int dialogIndex, QWidget* parent = nullptr);
    ~CDlgGrid() override;

    void SetEntityEditors(EntityEditors* editors) { m_editors = editors; }
    // The company has no company file (the shell says so).
    void SetNoCompanyFile(bool none) { m_noCompanyFile = none; }
    bool NoCompanyFile() const { return m_noCompanyFile; }
    CGridInDlg& Grid() { return m_grid; }
    const CGridInDlg& Grid() const { return m_grid; }
    int GetDialogIndex() const { return m_dialogIndex; }
    int GetViewMode() const { return m_viewMode; }
    bool ShowsLines() const { return m_showsLines; }
    int GetKeyColumn(KeyColumn which) const { return m_keyColumns[which]; }
    const std::vector<std::string>& GetColumnNames() const { return m_columnNames; }

    // Refills every row in the view mode (the stored mode is not changed).
    void FillGrid(int viewMode);
    void InitGridColumns(bool wizardPage);
    // Clears the selection and stores "-1" for every column.
    void ResetColumns();
    // Stores the current widths ("%d"), or "-1" for every column, in the catalogue.
    void StoreColumnWidths(bool reset);
    void ApplyColumnWidths();
    // Writes one row of item `index` (line -1 for a whole item) at the row counter; a row whose
    // text a column filter hides is abandoned and the counter stays.
    void FillRow(int index, int line, int& rowCounter, ColorRef colour);

    // The commands, also for the document and tests.
    void SetViewMode(int viewMode);
    void OnActivate();
    void OnDeactivate();
    void OnDeactivateOthers();
    void OnDelete();
    // Edits the focused item (column -1: no column's page).
    void EditFocusedItem(int column);
    void FindNext();
    void FindPrevious();
    void OnFilteredClicked();
    // The last find hit, (-1,-1) when none.
    CCellID GetLastFound() const { return m_lastFound; }

    // The item index of the single selected row (0 when the row holds no item), -1 when
    // several rows are selected; `row` gets the row.
    int GetFocusedItem(int& row) const;
    // The item index a data row holds, -1 for none.
    int RowItem(int row) const;
    // The line of its item a data row shows, -1 for a row of a whole item.
    int RowLine(int row) const;
    bool IsRowSelected(int row) const;

    // ---- What each kind answers ------------------------------------------------------------
    virtual int GetItemCount() const { return 0; }
    virtual TEntityRef GetItem(int index) const
    {
        Q_UNUSED(index);
        return {};
    }
    virtual ColorRef GetItemColour(int index) const
    {
        Q_UNUSED(index);
        return kWindowColour;
    }
    virtual std::string GetTitle() const { return {}; }
    virtual std::string GetFileName() const { return {}; }
    virtual std::string GetSingularName() const { return {}; }
    // Dictionary keys: the message when Edit meets several rows (formatted with "EditIt"), the
    // question before deleting, the message when Delete meets no row (formatted with
    // "DeleteIt").
    virtual std::string GetOnlyOneMessage() const { return {}; }
    virtual std::string GetDeleteQuestion() const { return {}; }
    virtual std::string GetSelectOneMessage() const { return {}; }
    virtual unsigned GetRefreshMask() const { return 0; }
    virtual bool IsWizardPage() const { return false; }
    virtual int GetLineCount(int index) const
    {
        Q_UNUSED(index);
        return 1;
    }
    // The key column tests on a variable key, in KeyColumn order.
    virtual bool IsKeyColumn(KeyColumn which, const std::string& key) const
    {
        Q_UNUSED(which);
        Q_UNUSED(key);
        return false;
    }

    // ---- GridRows ---------------------------------------------------------------------------
    int GetRowCount() const override { return GetItemCount(); }
    TEntityRef GetRowEntity(int row) const override;
    ColorRef GetRowBackColor(int row) const override;

    bool CanProceed() override { return GetItemCount() > 0; }
    void UpdateControls() override;

  protected:
    // The dialog message the derived grids use for a refused command.
    static void ShowMessage(const std::string& key, const std::string& text);

    virtual void OnShowPage() {}
    virtual void OnColumnsReady() {}
    virtual void OnFirstInit() {}
    virtual void FillItemRows(int index, int& rowCounter, int viewMode)
    {
        Q_UNUSED(index);
        Q_UNUSED(rowCounter);
        Q_UNUSED(viewMode);
    }
    // Deletes one item; false when the item was refused (nothing of it changed).
    virtual bool DeleteItem(int index, bool& changed)
    {
        Q_UNUSED(index);
        Q_UNUSED(changed);
        return true;
    }
    // Deletes what the selected `rows` of the item at `index` show and reports whether the
    // whole item went; false when refused. The base deletes the item.
    virtual bool DeleteSelectedLines(int index, const std::vector<int>& rows, bool& changed,
                                     bool& itemRemoved)
    {
        Q_UNUSED(rows);
        itemRemoved = DeleteItem(index, changed);
        return itemRemoved;
    }
    // Opens the item's editor; the grid row to show afterwards.
    virtual int EditItem(int column)
    {
        Q_UNUSED(column);
        return 0;
    }
    virtual void SetItemsDeactivated(bool value, bool others)
    {
        Q_UNUSED(value);
        Q_UNUSED(others);
    }
    virtual bool CanActivate() const { return true; }
    virtual bool CanDeactivate() const { return true; }
    virtual bool CanDeactivateOthers() const { return true; }
    virtual bool CanDelete() const { return true; }
    virtual void OnAfterDelete() {}
    // The search's items of the deleted items, highest first; none by default.
    virtual int GetEngineItem(int index) const
    {
        Q_UNUSED(index);
        return -1;
    }
    virtual void OnPrefix() {}
    virtual bool CanPrefix() const { return false; }
    // What Close does outside the wizard.
    virtual void OnClose() { CGeneralDlg::OnOK(); }
    // After every resize: the kind hides what it does not use.
    virtual void OnButtonsLaidOut() {}

    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange& exchange) override;
    bool OnCommand(int id) override;
    void OnSize(int width, int height) override;
    void OnOK() override;
    void OnCancel() override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    CTrevantorDoc* Document() const { return m_document; }
    // The catalogue's column of a shown column.
    int SetColumnOf(int column) const { return m_setColumns[static_cast<std::size_t>(column)]; }
    // The wizard that holds the page follows its completeness.
    void UpdateHost();
    EntityEditors* Editors() const { return m_editors; }
    // The item rows selected, bottom up; with `others` the rows not selected.
    std::vector<int> ActivationRows(bool others) const;
    // The rows holding an item whose selection state the test passes.
    bool AnySelectedItem(const std::function<bool(int index)>& test) const;
    bool m_done = false; // the automatic first load of a shown page ran

  private:
    void BuildHeader();
    void WriteEmptyRow();
    // The distinct texts written since the last merge go into each column's sorted list.
    void MergeDistinctValues();
    void EnsureDistinctSets();
    void RestoreSort();
    void LayoutButtons(int width, int height);
    void FinishEdit(int shownRow);
    void RunActivation(const char* name, bool value, bool others);
    // Deletes the items (with their selected rows), highest first, under the step lock and,
    // with a search, the timers' pause.
    void DeleteCollected(const std::map<int, std::vector<int>>& rowsOfItem);
    void CheckAssignmentsAfterDelete();
    void SetFindHit(int row, int col);
    void RefreshOwnKind();

    CTrevantorDoc* m_document;
    EntityEditors* m_editors = nullptr;
    CGridInDlg m_grid;
    int m_dialogIndex;
    int m_viewMode = 0;
    bool m_showsLines = false;
    int m_keyColumns[kKeyColumnCount] = {-1, -1, -1, -1, -1};
    std::vector<std::string> m_columnNames;
    // The catalogue's column of every shown column.
    std::vector<int> m_setColumns;
    std::vector<bool> m_numericColumns;
    // Per column the texts already in its distinct-value list, and those of this fill.
    std::vector<std::unordered_set<std::string>> m_distinctSeen;
    std::vector<std::vector<std::string>> m_distinctNew;
    // The texts of the row being written, before it is known to be shown.
    std::vector<std::string> m_rowTexts;
    CCellID m_lastFound;
    ColorRef m_savedFoundColour = kGridDefaultColour;
    bool m_findNextEnabled = true;
    bool m_findPreviousEnabled = false;
    bool m_noCompanyFile = false;
};
