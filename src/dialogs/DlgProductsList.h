#pragma once

#include "controls/CheckListCtrl.h"
#include "controls/GeneralDlg.h"
#include "model/ProductDemand.h"

#include <string>
#include <vector>

class QDialog;

// The products list: a ticked row's lines may be used by automatically assignable orders; its
// "Quantity" cell is edited in place. An accepted edit is handed to the owner, which decides
// what the cell shows.
class CListCtrlProductos : public CChkGeneralListCtrl
{
    Q_OBJECT

  public:
    using CChkGeneralListCtrl::CChkGeneralListCtrl;

    int EndInPlaceEdit() override;
    // Ticks or unticks the row without telling anyone.
    void SetRowChecked(int row, bool checked);

  Q_SIGNALS:
    void QuantityTyped(int row, const QString& text);
};

// The load groups: a ticked group's loads may be auto-assigned.
class CListCtrlProductLoadGroups : public CChkGeneralListCtrl
{
    Q_OBJECT

  public:
    using CChkGeneralListCtrl::CChkGeneralListCtrl;
};

// The product availability window: the unplanned demand per factory and product, the stock that
// automatically assignable orders may use of each, and the load groups switched on and off.
// Modeless; hiding it keeps it. The order lines and the load groups hold the values: a refill
// reads them again.
class CDlgProductsList : public CGeneralDlg
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 5108;
    enum ControlId
    {
        kCloseId = 2,
        kProductsId = 1805,
        kLoadGroupsId = 1806,
    };
    enum ProductColumn
    {
        kCheckColumn = 0,
        kFactoryColumn = 1,
        kLoadGroupColumn = 2,
        kProductColumn = 3,
        kDemandColumn = 4,
        kQuantityColumn = 5,
    };

    explicit CDlgProductsList(QWidget* parent = nullptr);

    void FillProductsList();
    void FillLoadGroupsList();
    // Writes every row whose "Quantity" no longer says its lines' stock.
    void StoreStock();
    // After an orders import: lines new to the rows take the stock of their factory and product.
    void StoreImportedStock();

    CListCtrlProductos* ProductsList() const;
    CListCtrlProductLoadGroups* LoadGroupsList() const;

    // Enter stores the stock and keeps the window; Escape hides it.
    void OnOK() override;
    void OnCancel() override;

  protected:
    bool OnInitDialog() override;

  private:
    void OnQuantityTyped(int row, const QString& text);
    void OnProductChecked(int row, int checked);
    void OnLoadGroupChecked(int row, int checked);
    // The row's lines take the stock; the cell and the tick show it.
    void SetStock(int row, int stock);
    TProductDemandRow* RowOf(int listRow);

    std::vector<TProductDemandRow> m_rows; // by the list rows' data
};

// The products list's form.
void BuildProductsListForm(QDialog& dialog);
