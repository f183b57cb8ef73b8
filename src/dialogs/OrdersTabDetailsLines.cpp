/*
 * Shows an order's code, kind, deactivation, loading warehouse and lines on one page and writes
 * them back. Load copies the order into members and a working copy of the lines, then the exchange
 * moves the members to the controls. Check and Save run the same exchange the other way, where
 * validation can refuse, and Save touches the order once that has passed. The lines are handled by
 * the base class, whose controls have to be set up from OnInitDialog.
 */
#include "dialogs/OrdersTabDetailsLines.h"

#include "KLV/Translate.h"
#include "controls/DataExchange.h"
#include "controls/FormPlacement.h"
#include "controls/GeneralListCtrl.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/WareHouses.h"
#include "params/Parameters.h"
#include "params/TrevantorVariables.h"
#include "platform/Text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

constexpr int kLinesPageNoWidth = 500;
constexpr int kLinesPageMaxPartition = 9999;
constexpr int kKindItemExtraHeight = 2;
constexpr const char* kLinesPageWarehouseSeparator = " ,";

int LinesPageWidth(const char* key)
{
    // A width that is zero or negative counts as not configured, so 500 characters apply instead.
    const int width = TrevantorVariables().GetMaxChars(key);
    return width > 0 ? width : kLinesPageNoWidth;
}

} // namespace

COrdersTabDetailsLines::COrdersTabDetailsLines() : COrdersTabLines(kTemplateId) {}

bool COrdersTabDetailsLines::OnInitDialog()
{
    COrdersTabLines::OnInitDialog();
    FillKindChoice(kKindItemExtraHeight);
    FillWarehouseChoice(kLinesPageWarehouseSeparator);
    // QComboBox::activated and QCheckBox::clicked fire on user actions alone, so filling the
    // controls in Load triggers neither handler.
    if (auto* kinds = qobject_cast<QComboBox*>(GetDlgItem(kKindId)))
        connect(kinds, &QComboBox::activated, this, [this] { OnKindChanged(); });
    if (auto* deactivated = qobject_cast<QCheckBox*>(GetDlgItem(kDeactivatedId)))
        connect(deactivated, &QCheckBox::clicked, this, [this] {
            if (Host() != nullptr)
                Host()->MarkDeactivationChanged();
        });
    InitLines();
    return true;
}

void COrdersTabDetailsLines::OnKindChanged()
{
    // Kind 0 selects the delivery captions. m_kind stays behind until the next UpdateData(true),
    // so the kind is asked for through ChosenOrderKind.
    const int kind = ChosenOrderKind();
    if (Host() != nullptr)
        Host()->ApplyOrderKindCaptions(kind == 0);
    SetModified(true);
}

void COrdersTabDetailsLines::Load(void* record)
{
    auto* order = static_cast<COrder*>(record);
    if (order == nullptr)
        return;
    m_deactivated = order->plan.deactivated;
    m_code = m_shownCode = order->Text(ORDER_CODE);
    m_partition = order->plan.partitionNumber;
    m_kind = order->plan.kind;
    m_warehouse = order->wareHouse->GetCode();
    // The lines go into the working copy first, and the flags are cleared last, so a page just
    // loaded counts as unchanged.
    LoadLines(*order);
    UpdateData(false);
    ClearFlags();
}

void COrdersTabDetailsLines::DoDataExchange(CDataExchange& exchange)
{
    COrdersTabLines::DoDataExchange(exchange);
    DDX_Check(exchange, kDeactivatedId, m_deactivated);
    DDX_CBIndex(exchange, kKindId, m_kind);
    DDX_Text(exchange, kPartitionId, m_partition);
    DDV_IntRange(exchange, kPartitionId, m_partition, 0, kLinesPageMaxPartition);
    // Trimmed first: a code of blanks alone is no code.
    DDX_TrimmedText(exchange, kCodeId, m_code);
    DDV_FieldRequired(exchange, kCodeId, m_code);
    // The check gets the partition as well as the code, so m_partition has to be exchanged before
    // this line.
    DDV_UniqueOrderCode(exchange, kCodeId, ModelContext().orders, m_code, m_partition,
                        OwnOrderIndex());
    if (LoadingWarehouseChosen()) {
        // A code no warehouse has stays as it was, shown as the combo box's text.
        std::string typed = m_warehouse;
        DDX_ComboRequired(exchange, kWarehouseId, typed);
        if (exchange.saveAndValidate) {
            typed = std::string(trv::Trim(typed));
            DDV_ComboMaxChars(exchange, kWarehouseId, LinesPageWidth("WAREHOUSE_CODE"));
            // The text before the first separator is the code: "W1 ,North" has it at position 2
            // and leaves "W1". Text without a separator is taken whole.
            const size_t separator = typed.find(kLinesPageWarehouseSeparator);
            m_warehouse = separator == std::string::npos ? typed : typed.substr(0, separator);
        }
    }
    // Checked only when saving: limiting the edit would cut a wider stored code unseen.
    if (exchange.saveAndValidate)
        DDV_MaxChars(exchange, kCodeId, LinesPageWidth("ORDER_CODE"));
}

bool COrdersTabDetailsLines::Check()
{
    return UpdateData(true);
}

bool COrdersTabDetailsLines::Save(void* record)
{
    auto* order = static_cast<COrder*>(record);
    // Validation runs again here, so Save does not rely on an earlier Check, and a refusal returns
    // before the order is touched.
    if (order == nullptr || !UpdateData(true))
        return false;
    ClearFlags();
    order->plan.deactivated = m_deactivated;
    order->SetText(ORDER_CODE, m_code);
    order->plan.partitionNumber = m_partition;
    order->plan.kind = m_kind;
    // When the page offers no warehouse choice, the order keeps the one it has.
    if (LoadingWarehouseChosen())
        order->wareHouse.Edit().location.code = m_warehouse;
    WriteLines(*order);
    m_shownCode = m_code;
    // Comes after the code and partition are stored, so the order list is told once the new values
    // are in place.
    ModelContext().orders.CodesChanged();
    return true;
}

// ---- The form ------------------------------------------------------------------------------

void BuildOrdersTabDetailsLinesForm(QDialog& dialog)
{
    using Page = COrdersTabDetailsLines;
    dialog.resize(576, 400);
    Placed(dialog, Page::kServiceGroupId, QRect(4, 2, 568, 76), new QGroupBox("Service"));
    Placed(dialog, 9221, QRect(12, 22, 100, 20), new QLabel("ServiceCode:"));
    Placed(dialog, Page::kCodeId, QRect(116, 22, 160, 22), new QLineEdit);
    Placed(dialog, 9222, QRect(280, 22, 10, 20), new QLabel(QStringLiteral("/")));
    Placed(dialog, Page::kPartitionId, QRect(292, 22, 50, 22), new QLineEdit);
    Placed(dialog, Page::kDeactivatedId, QRect(360, 22, 200, 22),
           new QCheckBox("DeactivatedOrder"));
    Placed(dialog, 9223, QRect(12, 48, 100, 20), new QLabel("ServiceType:"));
    Placed(dialog, Page::kKindId, QRect(116, 48, 160, 22), new QComboBox);
    Placed(dialog, Page::kWarehouseGroupId, QRect(4, 80, 568, 48),
           new QGroupBox("FactoryDetailsGroupLoading"));
    Placed(dialog, Page::kWarehouseLabelId, QRect(12, 100, 100, 20), new QLabel("FactoryCode:"));
    // Editable, so a stored code that matches no item can still be shown as text.
    Placed(dialog, Page::kWarehouseId, QRect(116, 98, 300, 22), new QComboBox)->setEditable(true);
    Placed(dialog, Page::kLinesGroupId, QRect(4, 130, 568, 266), new QGroupBox("OrderLineDetails"));
    Placed(dialog, Page::kLinesListId, QRect(12, 150, 456, 238), new CGeneralListCtrl);
    const std::pair<int, const char*> buttons[] = {{Page::kAddLineId, "ButtonAdd"},
                                                   {Page::kEditLineId, "ButtonEdit"},
                                                   {Page::kDeleteLineId, "ButtonDelete"},
                                                   {Page::kSplitId, "ButtonSplit"}};
    int top = 150;
    // The buttons step down by 30, giving tops of 150, 180, 210 and 240.
    for (const auto& [id, caption] : buttons) {
        Placed(dialog, id, QRect(474, top, 92, 25), new QPushButton(caption));
        top += 30;
    }
}
