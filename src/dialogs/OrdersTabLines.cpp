/*
 * Lets order pages add, edit and delete lines in a working copy, and split the order. InitLines
 * connects the controls, LoadLines fills the copy and hands its address to the manager, and
 * WriteLines puts it into the order on saving. Changes are reported through MarkChanged, which
 * decides whether the page counts as modified.
 */
#include "dialogs/OrdersTabLines.h"

#include "controls/GeneralListCtrl.h"
#include "model/Orders.h"

#include <QAbstractButton>
#include <QItemSelectionModel>

CGeneralListCtrl* COrdersTabLines::LinesList() const
{
    return qobject_cast<CGeneralListCtrl*>(GetDlgItem(kLinesListId));
}

void COrdersTabLines::InitLines()
{
    CGeneralListCtrl* list = LinesList();
    // Choosing rows for a command changes nothing on the page.
    if (list != nullptr && list->selectionModel() != nullptr)
        disconnect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this, nullptr);
    m_manager.InitColumns(list, this);
    // A split saves through the editor: the page must hold its change first.
    m_manager.SetOnLinesChanged([this] { MarkChanged(1, true); });
    const std::pair<int, void (COrdersTabLines::*)()> commands[] = {
        {kAddLineId, &COrdersTabLines::OnAddLine},
        {kEditLineId, &COrdersTabLines::OnEditLine},
        {kDeleteLineId, &COrdersTabLines::OnDeleteLines},
        {kSplitId, &COrdersTabLines::OnSplitOrder},
    };
    // id and command refer to the local array, so the lambda copies the member pointer to stay
    // valid after InitLines returns.
    for (const auto& [id, command] : commands)
        if (auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id)))
            connect(button, &QAbstractButton::clicked, this,
                    [this, command = command] { (this->*command)(); });
    if (list != nullptr)
        connect(list, &CGeneralListCtrl::Notify, this, [this](int code) {
            if (code == CGeneralListCtrl::kDoubleClickCode)
                OnEditLine();
        });
}

void COrdersTabLines::LoadLines(COrder& order)
{
    m_lines.CopyFrom(order.lines);
    m_manager.SetOrder(&m_lines, order.plan.kind, &order);
}

void COrdersTabLines::WriteLines(COrder& order) const
{
    order.lines.CopyFrom(m_lines);
    // Each copied line is stamped with this order's index, whatever index it carried in the
    // working copy.
    for (COrderLine* line : order.lines)
        line->orderIndex = order.plan.index;
}

void COrdersTabLines::MarkChanged(int result, bool relevantChange)
{
    // A result of 0 leaves both flags alone, even when relevantChange is true, as OnDeleteLines
    // passes it.
    if (result == 0)
        return;
    SetModified(true);
    if (relevantChange)
        SetRelevantChange();
}

void COrdersTabLines::OnAddLine()
{
    bool relevant = false;
    const int result = m_manager.AddLine(relevant);
    MarkChanged(result, relevant);
}

void COrdersTabLines::OnEditLine()
{
    bool relevant = false;
    const int result = m_manager.EditLine(relevant);
    MarkChanged(result, relevant);
}

void COrdersTabLines::OnDeleteLines()
{
    MarkChanged(m_manager.DeleteLines(), true);
}

void COrdersTabLines::OnSplitOrder()
{
    // No result is read here; the change is marked by the callback set in InitLines.
    m_manager.SplitOrder(GetContainer());
}
