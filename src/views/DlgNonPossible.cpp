/*
 * Lists the orders that have a rejection text, with the reason for each, and lets the user open
 * one for editing. Show creates the dialog, whose OnInitDialog fills the list from
 * NonPossibleRows, and then runs it modally if there is a row to show. A double click goes through
 * OnListNotify to EditRow, which finds the order again from the row's texts and records a saved
 * edit in m_orderChanged. OnOK uses that flag to ask the document for an engine restart.
 */
#include "views/DlgNonPossible.h"

#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "controls/DrawingUtils.h"
#include "controls/FormPlacement.h"
#include "controls/GeneralListCtrl.h"
#include "document/EntityEditors.h"
#include "document/TrevantorDoc.h"
#include "model/ModelContext.h"
#include "model/Orders.h"

#include <QPushButton>
#include <QTimer>

namespace {

// The list's own background.

} // namespace

// Indexes out of range and orders without a rejection text are skipped, so the result can be
// shorter than the input and a row number is not a position in `orders`. The input order is kept,
// and an index given twice gives two rows.
std::vector<TNonPossibleRow> NonPossibleRows(const std::vector<int>& orders)
{
    std::vector<TNonPossibleRow> rows;
    const COrders& list = ModelContext().orders;
    CRejections& rejections = ModelContext().rejectionModel;
    for (int index : orders) {
        if (index < 0 || index >= list.GetSize())
            continue;
        // Unless the call sets it to 0, the row counts as a warning: 0 is a refusal, and any other
        // value, including this initial -1, is a warning.
        int kind = -1;
        std::string reason = rejections.GetOrderRejectionText(index, kind);
        if (reason.empty())
            continue;
        const COrder& order = *list[index];
        TNonPossibleRow row;
        row.code = order.Text(ORDER_CODE);
        row.partition = order.plan.partitionNumber;
        row.warning = kind != 0;
        // The town tells apart customers of the same name.
        row.customer =
            JoinNameAndDetail(order.customer.location.city, order.customer.location.name, -1);
        row.reason = std::move(reason);
        rows.push_back(std::move(row));
    }
    return rows;
}

CDlgNonPossible::CDlgNonPossible(CTrevantorDoc* document, EntityEditors* editors, QWidget* parent)
    : CGeneralDlg(kTemplateId, parent), m_document(document), m_editors(editors)
{
}

CGeneralListCtrl* CDlgNonPossible::GetList() const
{
    return qobject_cast<CGeneralListCtrl*>(GetDlgItem(kListId));
}

// Reads m_orders and m_closeOnly, so both must be set before the dialog is created.
bool CDlgNonPossible::OnInitDialog()
{
    CGeneralDlg::OnInitDialog();
    CGeneralListCtrl* list = GetList();
    if (list == nullptr)
        return true;
    // EditRow reads the code and the partition back from columns 0 and 1, so moving these columns
    // means changing it too.
    list->SetColumns({{100, kColumnFormatAndText, kColumnAlignLeft, Translate("ServiceCode")},
                      {70, kColumnFormatAndText, kColumnAlignLeft, Translate("PartitionNumber")},
                      {100, kColumnFormatAndText, kColumnAlignLeft, Translate("Status")},
                      {200, kColumnFormatAndText, kColumnAlignLeft, Translate("CustomerDetails")},
                      {300, kColumnFormatAndText, kColumnAlignLeft, Translate("Reason")}});
    auto* ok = qobject_cast<QPushButton*>(GetDlgItem(IDOK));
    auto* cancel = qobject_cast<QPushButton*>(GetDlgItem(IDCANCEL));
    // A running search is not cancelled from here; but a Close button is the one way out of a
    // close-only list, so it stays.
    if (cancel && m_document && m_document->Engine() && !m_closeOnly)
        cancel->hide();
    // A close-only list hides OK and relabels the cancel button as Close, so a single button
    // remains.
    if (ok)
        ok->setVisible(!m_closeOnly);
    if (cancel)
        cancel->setText(
            QString::fromStdString(Translate(m_closeOnly ? "ButtonClose" : "ButtonCancel")));

    list->DeleteAllRows();
    const std::string warning = Translate("Warning");
    const std::string refused = Translate("NotScheduled");
    // Refused orders stand out in kRefusedColor, while warnings keep the default text colour.
    for (const TNonPossibleRow& row : NonPossibleRows(m_orders))
        list->AddRowFromArray({row.code, std::to_string(row.partition),
                               row.warning ? warning : refused, row.customer, row.reason},
                              row.warning ? kDefaultColor : kRefusedColor, kNoRowBackground);
    connect(list, &CGeneralListCtrl::Notify, this, &CDlgNonPossible::OnListNotify);
    // Nothing to show: the list closes as if OK had been pressed, once it is running.
    if (list->GetItemCount() == 0)
        QTimer::singleShot(0, this, [this] { OnOK(); });
    return true;
}

void CDlgNonPossible::OnListNotify(int code, int row, int /*column*/, const QString& /*text*/)
{
    if (code == CGeneralListCtrl::kDoubleClickCode)
        EditRow(row);
}

// Identifies the order by the code and partition shown in the row, not by an index kept from when
// the list was filled, so it still finds the order if its position in the model has changed.
void CDlgNonPossible::EditRow(int row)
{
    CGeneralListCtrl* list = GetList();
    if (list == nullptr || row < 0 || row >= list->GetItemCount())
        return;
    const std::string code = list->GetItemText(row, 0);
    // Undoes the std::to_string used when the row was added.
    const int partition = std::atoi(list->GetItemText(row, 1).c_str());
    const int order = ModelContext().orders.FindOrderByCodeAndPartition(code, partition, 0);
    // The order may no longer be found, or there may be no editor to open; either way the attempt
    // is traced and the list stays open.
    if (order < 0 || m_editors == nullptr) {
        TRV_TRACE(2, "CDlgNonPossible::EditRow", "No se puede editar el pedido %s/%d (índice %d)",
                  code.c_str(), partition, order);
        return;
    }
    // A save stays a change, whatever a later edit from the list does.
    if (m_editors->EditOrder(order, std::string()))
        m_orderChanged = 1;
}

// Asks for the restart before the base class closes the dialog, and only if an edit was saved, so
// pressing OK after merely reading the list leaves the engine alone.
void CDlgNonPossible::OnOK()
{
    if (m_orderChanged && m_document)
        m_document->RequestEngineRestart();
    CGeneralDlg::OnOK();
}

// Returns true when the dialog ends with anything but OK. A list with nothing to show, or a dialog
// that cannot be created, returns false just as OK does. On that early return the local dialog is
// destroyed, and with it the delayed OnOK that OnInitDialog queued for an empty list, because the
// timer is bound to the dialog.
bool CNonPossibleOrdersDialog::Show(const std::vector<int>& orderIndexes, bool singleOrder)
{
    CDlgNonPossible dialog(m_document, m_editors, m_parent);
    // Set before Create, which runs OnInitDialog; set later, they would have no effect on the rows
    // or the buttons.
    dialog.m_orders = orderIndexes;
    dialog.m_closeOnly = singleOrder ? 1 : 0;
    // Filled before it is shown: with nothing to list no window appears, as if OK had been
    // pressed.
    if (!dialog.Create(m_parent) || dialog.GetList() == nullptr ||
        dialog.GetList()->GetItemCount() == 0)
        return false;
    return dialog.DoModal() != IDOK;
}

// The buttons carry the standard IDOK and IDCANCEL ids, by which OnInitDialog finds them to hide
// or relabel them. OK is the default button, so Enter accepts the list.
void BuildNonPossibleForm(QDialog& dialog)
{
    using D = CDlgNonPossible;
    dialog.setWindowTitle("NonPossibleOrders");
    dialog.resize(640, 340);
    Placed(dialog, D::kListId, QRect(10, 10, 620, 280), new CGeneralListCtrl);
    auto* ok = new QPushButton("ButtonOK");
    ok->setDefault(true);
    Placed(dialog, IDOK, QRect(460, 305, 80, 25), ok);
    Placed(dialog, IDCANCEL, QRect(550, 305, 80, 25), new QPushButton("ButtonCancel"));
}
