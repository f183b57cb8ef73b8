/*
 * Shows the unplanned demand per factory and product beside the load groups, and writes the user's
 * stock limits and group switches back to the model. A fill sums the order lines into m_rows and
 * gives each list row the index of its sum, which RowOf uses to get from a row back to its data. A
 * tick and a typed quantity both end in SetStock, which changes the order lines under a step lock
 * and then redraws the cell and tick from the row's key. Group ticks go straight to the group's
 * flag. OnInitDialog has to set columns and connections before the two fills.
 */
#include "dialogs/DlgProductsList.h"

#include "KLV/CriticalSection.h"
#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "controls/FormPlacement.h"
#include "controls/Popup.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "platform/Text.h"
#include "platform/UserPrompt.h"

#include <QPushButton>

namespace {

// Any edit kind other than 0 and 1 opens an edit box.
constexpr TEditType kEditBoxCell = 2;
// No limit is shown as an empty cell, and an empty cell reads back as no limit, so the value
// survives the trip through the list's text.
constexpr int kNoLimit = -1;

std::string StockText(int stock)
{
    return stock < 0 ? std::string() : trv::FormatInt(stock);
}

// The stock a "Quantity" text asks for; false when it is no number.
bool ReadQuantity(const std::string& text, int& stock)
{
    // Blank text is an answer, not an error: "  " gives -1 and true, "12" gives 12 and true, "abc"
    // gives false.
    if (trv::Trim(text).empty()) {
        stock = kNoLimit;
        return true;
    }
    return trv::TryParseInt(text, stock);
}

// Ascending by the column's texts, the refilled rows as one range.
void SortRows(CGeneralListCtrl& list, int column)
{
    list.EnableSorting(true);
    list.ClearGroupRanges();
    list.SetSortState(column, 1);
    list.Resort();
}

} // namespace

// ---- The lists -----------------------------------------------------------------------------

int CListCtrlProductos::EndInPlaceEdit()
{
    // The typed text is only announced here, not put in the cell. The receiver writes the cell
    // once it has accepted the value, so a refused text leaves the old one standing.
    if (GetPopupEdit() != nullptr)
        Q_EMIT QuantityTyped(GetEditRow(), GetPopupEdit()->text());
    return 0;
}

void CListCtrlProductos::SetRowChecked(int row, bool checked)
{
    if (row < 0 || row >= GetItemCount())
        return;
    // RowFlags gives a reference, so the assignment changes the row itself. The picture has to be
    // set along with the flag, 2 for ticked and 1 for unticked, or the two would disagree.
    std::uint16_t& flags = RowFlags(row);
    flags = checked ? (flags | kChecked) : (flags & ~kChecked);
    SetItemStateImage(row, checked ? 2 : 1);
}

// ---- The window ----------------------------------------------------------------------------

CDlgProductsList::CDlgProductsList(QWidget* parent) : CGeneralDlg(kTemplateId, parent) {}

CListCtrlProductos* CDlgProductsList::ProductsList() const
{
    return qobject_cast<CListCtrlProductos*>(GetDlgItem(kProductsId));
}

CListCtrlProductLoadGroups* CDlgProductsList::LoadGroupsList() const
{
    return qobject_cast<CListCtrlProductLoadGroups*>(GetDlgItem(kLoadGroupsId));
}

bool CDlgProductsList::OnInitDialog()
{
    CGeneralDlg::OnInitDialog();
    SetTitleText(Translate("ProductAvailability"));
    CListCtrlProductos* products = ProductsList();
    CListCtrlProductLoadGroups* groups = LoadGroupsList();
    if (products == nullptr || groups == nullptr)
        return true;
    // The widths are proportions: times ten they make sections of 20, 30, 30, 50, 30 and 30, which
    // are then fitted to the list's width.
    const int relativeWidths[] = {2, 3, 3, 5, 3, 3};
    products->SetColumns({{relativeWidths[0], 0, 2, ""},
                          {relativeWidths[1], 0, 0, "Factories"},
                          {relativeWidths[2], 0, 1, "ProductLoadGroup"},
                          {relativeWidths[3], 0, 0, "ProductName"},
                          {relativeWidths[4], 0, 1, "Demand"},
                          {relativeWidths[5], 0, 1, "Quantity"}});
    for (int column = 0; column < 6; ++column)
        products->header()->resizeSection(column, relativeWidths[column] * 10);
    products->FitColumnsToWidth();
    groups->SetColumns({{20, 0, 2, ""}, {125, 0, 2, "Group"}});
    connect(products, &CListCtrlProductos::QuantityTyped, this,
            [this](int row, const QString& text) { OnQuantityTyped(row, text); });
    connect(products, &CChkGeneralListCtrl::CheckChanged, this,
            [this](int row, int checked) { OnProductChecked(row, checked); });
    connect(groups, &CChkGeneralListCtrl::CheckChanged, this,
            [this](int row, int checked) { OnLoadGroupChecked(row, checked); });
    FillProductsList();
    FillLoadGroupsList();
    UpdateControls();
    return true;
}

void CDlgProductsList::FillProductsList()
{
    CListCtrlProductos* list = ProductsList();
    if (list == nullptr)
        return;
    // The sums and the list rows are replaced together, because the rows hold indexes into m_rows.
    // A pointer from RowOf does not outlive this assignment.
    m_rows = SumProductDemand(ModelContext().orders);
    list->DeleteAllRows();
    for (size_t k = 0; k < m_rows.size(); ++k) {
        const TProductKey& key = m_rows[k].key;
        // The last argument, k, is the row's data. It leads back to m_rows[k] wherever the sort
        // below puts the row.
        const int row = list->AddCheckRow(list->GetItemCount(), 0, "", true, key.AutoAssignable(),
                                          false, static_cast<int>(k));
        const std::string texts[] = {key.factory, key.loadGroup, key.productName,
                                     trv::FormatC("%.2f", m_rows[k].demand), StockText(key.stock)};
        // The texts begin at the factory column, so column 1 takes texts[0] and column 5 takes
        // texts[4]; the check column has no text.
        for (int column = kFactoryColumn; column <= kQuantityColumn; ++column)
            list->SetItemText(row, column, texts[column - kFactoryColumn]);
        list->SetCellData(row, kQuantityColumn, kEditBoxCell);
    }
    SortRows(*list, kProductColumn);
}

void CDlgProductsList::FillLoadGroupsList()
{
    CListCtrlProductLoadGroups* list = LoadGroupsList();
    if (list == nullptr)
        return;
    list->DeleteAllRows();
    const CProductLoadGroups& groups = ModelContext().loadGroups;
    for (int k = 0; k < groups.GetSize(); ++k) {
        // Groups without a name get no row. Row numbers and group indexes can therefore differ,
        // and the sort mixes them further.
        if (groups[k]->name.empty())
            continue;
        const int row =
            list->AddCheckRow(list->GetItemCount(), 0, "", true, groups[k]->flag != 0, false, k);
        list->SetItemText(row, 1, groups[k]->name);
    }
    SortRows(*list, 1);
}

TProductDemandRow* CDlgProductsList::RowOf(int listRow)
{
    const CListCtrlProductos* list = ProductsList();
    if (list == nullptr || listRow < 0 || listRow >= list->GetItemCount())
        return nullptr;
    // The data, not the row number, is the index: after sorting, list row 0 may hold data 7 and so
    // stand for m_rows[7]. A row or index out of range gives null.
    const int index = list->GetRowData(listRow);
    return index >= 0 && index < static_cast<int>(m_rows.size()) ? &m_rows[size_t(index)] : nullptr;
}

void CDlgProductsList::SetStock(int row, int stock)
{
    TProductDemandRow* demand = RowOf(row);
    if (demand == nullptr)
        return;
    {
        // The lock covers just the change to the order lines and is released before the list is
        // redrawn.
        const CStepLock step("CDlgProductsList::StoreStock");
        SetRowStock(ModelContext().orders, *demand, stock);
    }
    CListCtrlProductos* list = ProductsList();
    // The text and the tick come from the row's key, not from the argument, so they show what the
    // row holds after the write.
    list->SetItemText(row, kQuantityColumn, StockText(demand->key.stock));
    list->SetRowChecked(row, demand->key.AutoAssignable());
}

void CDlgProductsList::OnQuantityTyped(int row, const QString& text)
{
    int stock = kNoLimit;
    if (!ReadQuantity(text.toStdString(), stock)) {
        // The cell keeps what it said: the row's lines keep their stock.
        trv::GetUserPrompt().ShowMessage(
            "ItsValueMustBeANumber", Translate("ItsValueMustBeANumber"), trv::MessageKind::Plain);
        return;
    }
    SetStock(row, stock);
}

void CDlgProductsList::OnProductChecked(int row, int checked)
{
    // Ticked: no limit; unticked: none of it.
    SetStock(row, checked != 0 ? kNoLimit : 0);
}

void CDlgProductsList::OnLoadGroupChecked(int row, int checked)
{
    const CListCtrlProductLoadGroups* list = LoadGroupsList();
    if (list == nullptr)
        return;
    CProductLoadGroups& groups = ModelContext().loadGroups;
    // The group is looked up by the name in the cell, since the list's order is not that of the
    // groups. A name that is no longer found changes nothing.
    const int index = groups.FindIndex(list->GetItemText(row, 1));
    if (index < 0)
        return;
    const CStepLock step("CDlgProductsList::OnLoadGroupChecked");
    groups[index]->flag = checked != 0 ? 1 : 0;
}

void CDlgProductsList::StoreStock()
{
    CListCtrlProductos* list = ProductsList();
    if (list == nullptr)
        return;
    // Rows whose text is no number are passed over without a message. The comparison raises
    // anything below -1 to -1, so "-5" on a row that already has no limit causes no write.
    for (int row = 0; row < list->GetItemCount(); ++row) {
        int stock = kNoLimit;
        const TProductDemandRow* demand = RowOf(row);
        if (demand != nullptr && ReadQuantity(list->GetItemText(row, kQuantityColumn), stock) &&
            std::max(stock, kNoLimit) != demand->key.stock)
            SetStock(row, stock);
    }
}

void CDlgProductsList::StoreImportedStock()
{
    const CStepLock step("CDlgProductsList::StoreStock");
    // This works on the rows as last filled. A refill before it would replace them with sums that
    // include the imported lines.
    const int written = GiveNewLinesRowStock(ModelContext().orders, m_rows);
    TRV_TRACE(2, "CDlgProductsList::StoreStock", "Stock de %d filas: %d líneas nuevas",
              static_cast<int>(m_rows.size()), written);
}

void CDlgProductsList::OnOK()
{
    StoreStock();
}

void CDlgProductsList::OnCancel()
{
    hide();
}

// ---- The form ------------------------------------------------------------------------------

void BuildProductsListForm(QDialog& dialog)
{
    using Window = CDlgProductsList;
    dialog.resize(640, 420);
    Placed(dialog, Window::kProductsId, QRect(8, 8, 460, 404), new CListCtrlProductos);
    Placed(dialog, Window::kLoadGroupsId, QRect(476, 8, 156, 404), new CListCtrlProductLoadGroups);
    // The button's rectangle lies inside that of the load groups list, so it is created hidden.
    Placed(dialog, Window::kCloseId, QRect(552, 388, 80, 24), new QPushButton("ButtonClose"))
        ->hide();
}
