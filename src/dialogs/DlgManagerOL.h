#pragma once

#include <functional>
#include <string>
#include <vector>

class CGeneralListCtrl;
class CGeneralPageContainerDlg;
class COrder;
class COrderLine;
class COrderLines;
class CRecordEditorPlan;
class QWidget;

// The plan's step lock for one scope when the editor's plan has an engine.
class CEditorStepLock
{
  public:
    CEditorStepLock(CRecordEditorPlan& plan, const char* name);
    ~CEditorStepLock();
    CEditorStepLock(const CEditorStepLock&) = delete;
    CEditorStepLock& operator=(const CEditorStepLock&) = delete;

  private:
    CRecordEditorPlan& m_plan;
    const char* m_name;
    bool m_taken;
};

// The lines list of an order page and its commands: add, edit, delete and split. Not a window:
// the page owns it, hands it the page's working copy of the lines at each load and copies that
// copy back into the order when it saves. Only a split writes through the order editor itself.
class CDlgManagerOL
{
  public:
    // Builds the columns of the order lines' customizable dialog on the page's list.
    void InitColumns(CGeneralListCtrl* list, QWidget* parent);
    // The page's working copy of the order's lines; `collection` is the order kind (non-zero: a
    // collection, which counts only when the plan both loads and delivers).
    void SetOrder(COrderLines* lines, int collection, COrder* order);
    // A split changed the lines: the page marks itself modified before the editor saves.
    void SetOnLinesChanged(std::function<void()> handler) { m_onLinesChanged = std::move(handler); }

    void FillList();
    // 1 when a line was added or replaced; `relevantChange` takes the line editor's flag.
    int AddLine(bool& relevantChange);
    // 1 when the selected line changed.
    int EditLine(bool& relevantChange);
    // 1 when lines were deleted.
    int DeleteLines();
    // Splits a line by quantity or into equal slices, or moves lines to a new partition of the
    // order through `container`. 0 only when refused for per-day quantities.
    int SplitOrder(CGeneralPageContainerDlg* container);
    // Runs the line editor over `line`: the tabbed one when lines carry times, customers or
    // factors, else the plain dialog. True on OK; `slices` takes the slice count typed.
    bool EditLineDialog(const char* titleKey, COrderLine& line, bool* relevantChange, int& slices,
                        bool splitMode);

    // Row `row` shows a line (not the totals row).
    bool IsLineRow(int row) const;
    int GetTimeColumn() const { return m_timeColumn; }
    bool IsCollection() const { return m_collection != 0; }
    COrder* GetOrder() const { return m_order; }

  private:
    std::vector<int> SelectedLines() const;
    std::vector<std::string> RowTexts(const COrderLine& line, std::vector<bool>& numeric) const;
    void ResetTimeCaption();
    bool ByCustomer() const;
    int FindIdentity(const COrderLine& line, int except) const;
    int SplitQuantity(CGeneralPageContainerDlg& container, int index);
    void MoveToNewPartition(CGeneralPageContainerDlg& container, const std::vector<int>& selected);
    void LinesChanged(CGeneralPageContainerDlg& container);
    int HighestPartition(const std::string& productName) const;

    COrderLines* m_lines = nullptr;
    QWidget* m_parent = nullptr;
    CGeneralListCtrl* m_list = nullptr;
    COrder* m_order = nullptr; // as loaded; may be the editor's scratch order of a new record
    std::string m_orderCode;   // the loaded order's code, kept past its scratch order
    int m_initialised = 0;
    int m_collection = 0;
    int m_timeColumn = -1;
    std::vector<int> m_columns; // the catalogue's column of each list column
    bool m_incompatibilityColumns = false;
    std::function<void()> m_onLinesChanged;
};
