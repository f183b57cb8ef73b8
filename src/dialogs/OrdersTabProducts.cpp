/*
 * Edits an order's lines together with the product change minutes of its customer location. The
 * base class keeps the working copy of the lines, while m_changeMinutes travels through
 * DoDataExchange. Load fills both from the order, and Save reads the controls again before writing
 * both back. The scroll bar works by writing its value into the edit, from which the exchange
 * reads.
 */
#include "dialogs/OrdersTabProducts.h"

#include "controls/DataExchange.h"
#include "controls/FormPlacement.h"
#include "controls/GeneralListCtrl.h"
#include "controls/GeneralPageContainerDlg.h"
#include "model/Orders.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include <optional>

namespace {

constexpr int kProductChangeSpinMaximum = 1440;

} // namespace

COrdersTabProducts::COrdersTabProducts() : COrdersTabLines(kTemplateId) {}

bool COrdersTabProducts::OnInitDialog()
{
    COrdersTabLines::OnInitDialog();
    InitLines();
    if (auto* spin = qobject_cast<QScrollBar*>(GetDlgItem(kChangeSpinId))) {
        // The range is set before connecting, so a value change it might cause does not reach the
        // edit.
        spin->setRange(0, kProductChangeSpinMaximum);
        connect(spin, &QScrollBar::valueChanged, this, [this](int value) {
            if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(kChangeMinutesId)))
                edit->setText(QString::number(value));
        });
    }
    return true;
}

void COrdersTabProducts::UpdateControls()
{
    COrdersTabLines::UpdateControls();
    const CGeneralListCtrl* list = LinesList();
    // Edit, delete and split need a selected row that stands for a line; a missing list counts as
    // none. The add button is not among them.
    const bool lineRow = list != nullptr && GetManager().IsLineRow(list->GetFirstSelectedRow());
    for (int id : {kEditLineId, kDeleteLineId, kSplitId})
        if (QWidget* button = GetDlgItem(id))
            button->setEnabled(lineRow);
}

void COrdersTabProducts::Load(void* record)
{
    auto* order = static_cast<COrder*>(record);
    if (order == nullptr)
        return;
    LoadLines(*order);
    m_changeMinutes = order->customer.location.productChangeMinutes;
    UpdateData(false);
    ClearFlags();
}

void COrdersTabProducts::DoDataExchange(CDataExchange& exchange)
{
    COrdersTabLines::DoDataExchange(exchange);
    DDX_Text(exchange, kChangeMinutesId, m_changeMinutes);
}

bool COrdersTabProducts::Check()
{
    return UpdateData(true);
}

bool COrdersTabProducts::Save(void* record)
{
    auto* order = static_cast<COrder*>(record);
    if (order == nullptr || !UpdateData(true))
        return false;
    ClearFlags();
    CGeneralPageContainerDlg* container = GetContainer();
    // The optional makes the lock conditional yet keeps it until Save returns, so it covers both
    // writes. It is taken after UpdateData, so a refused entry returns without it.
    std::optional<CEditorStepLock> lock;
    if (container != nullptr)
        lock.emplace(container->Plan(), "COrdersTabProducts::Save");
    WriteLines(*order);
    order->customer.location.productChangeMinutes = m_changeMinutes;
    return true;
}

void BuildOrdersTabProductsForm(QDialog& dialog)
{
    using Page = COrdersTabProducts;
    dialog.resize(576, 400);
    Placed(dialog, Page::kLinesGroupId, QRect(4, 2, 568, 350), new QGroupBox("OrderLineDetails"));
    Placed(dialog, Page::kLinesListId, QRect(12, 22, 456, 322), new CGeneralListCtrl);
    const std::pair<int, const char*> buttons[] = {{Page::kAddLineId, "ButtonAdd"},
                                                   {Page::kEditLineId, "ButtonEdit"},
                                                   {Page::kDeleteLineId, "ButtonDelete"},
                                                   {Page::kSplitId, "ButtonSplit"}};
    int top = 22;
    for (const auto& [id, caption] : buttons) {
        Placed(dialog, id, QRect(474, top, 92, 25), new QPushButton(caption));
        top += 30;
    }
    Placed(dialog, 9231, QRect(12, 362, 200, 20), new QLabel("ChangeProductTimeMin:"));
    Placed(dialog, Page::kChangeMinutesId, QRect(216, 360, 60, 22), new QLineEdit);
    // A vertical scroll bar has its minimum at the top by default; inverted, larger values lie
    // upwards.
    Placed(dialog, Page::kChangeSpinId, QRect(276, 360, 16, 22), new QScrollBar)
        ->setInvertedAppearance(true);
}
