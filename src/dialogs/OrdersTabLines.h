#pragma once

#include "dialogs/DlgManagerOL.h"
#include "dialogs/OrdersTab.h"
#include "model/OrderLine.h"

class COrder;
class CGeneralListCtrl;

// Base of the order pages that list the order's lines: a working copy of the lines, the lines
// manager on list 1258 and the add, edit, delete and split buttons. The copy reaches the order
// when the page saves.
class COrdersTabLines : public COrdersTab
{
    Q_OBJECT

  public:
    enum LinesControlId
    {
        kEditLineId = 1002,
        kAddLineId = 1049,
        kSplitId = 1051,
        kDeleteLineId = 1058,
        kLinesListId = 1258,
    };

    using COrdersTab::COrdersTab;

    CDlgManagerOL& GetManager() { return m_manager; }
    const COrderLines& GetLines() const { return m_lines; }
    CGeneralListCtrl* LinesList() const;

    void OnAddLine();
    void OnEditLine();
    void OnDeleteLines();
    void OnSplitOrder();

  protected:
    // Builds the list's columns and connects the buttons; from OnInitDialog.
    void InitLines();
    // The order's lines into the working copy and the list.
    void LoadLines(COrder& order);
    // The working copy into the order.
    void WriteLines(COrder& order) const;

  private:
    void MarkChanged(int result, bool relevantChange);

    COrderLines m_lines;
    CDlgManagerOL m_manager;
};
