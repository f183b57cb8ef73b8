#pragma once

#include "KLV/Utils.h"
#include "controls/GeneralDlg.h"
#include "model/Rejections.h"

#include <string>
#include <vector>

class CGeneralListCtrl;
class CTrevantorDoc;
class EntityEditors;

// One listed order that cannot be scheduled, as the list shows it.
struct TNonPossibleRow
{
    std::string code;
    int partition = 1;
    // A warning rather than a refusal.
    bool warning = false;
    std::string customer;
    std::string reason;
};

// The rows of the orders (indices of the program-wide list) that have a reason not to be
// scheduled, in the given order; orders without one, or outside the list, are left out.
std::vector<TNonPossibleRow> NonPossibleRows(const std::vector<int>& orders);

// The orders that cannot be scheduled, each with its reason; a double-click opens the order in
// its editor, and OK after a save there asks the document to rebuild its engine.
class CDlgNonPossible : public CGeneralDlg
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 165;
    static constexpr int kListId = 1112;
    static constexpr ColorRef kRefusedColor = 0x000000FF;

    // document and editors may be null (no engine, no editor to open).
    CDlgNonPossible(CTrevantorDoc* document, EntityEditors* editors, QWidget* parent = nullptr);

    // Inputs, set before the window runs.
    std::vector<int> m_orders;
    int m_closeOnly = 0; // only a Close button

    bool OrderChanged() const { return m_orderChanged != 0; }
    CGeneralListCtrl* GetList() const;
    void OnOK() override;

  protected:
    bool OnInitDialog() override;

  private Q_SLOTS:
    void OnListNotify(int code, int row, int column, const QString& text);

  private:
    void EditRow(int row);

    CTrevantorDoc* m_document;
    EntityEditors* m_editors;
    int m_orderChanged = 0;
};

// The list the rejection passes show (installed as the model's non-possible dialog).
class CNonPossibleOrdersDialog : public CNonPossibleDialog
{
  public:
    CNonPossibleOrdersDialog(CTrevantorDoc* document, EntityEditors* editors,
                             QWidget* parent = nullptr)
        : m_document(document), m_editors(editors), m_parent(parent)
    {
    }
    bool Show(const std::vector<int>& orderIndexes, bool singleOrder) override;

  private:
    CTrevantorDoc* m_document;
    EntityEditors* m_editors;
    QWidget* m_parent;
};

void BuildNonPossibleForm(QDialog& dialog);
