/*
 * Edits one order's code, priority, budget, customer address and loading warehouse. Load copies
 * the order into members and controls, and Save writes it back only after the whole exchange has
 * passed, so a refused entry leaves the order untouched. The address edits are handled by
 * m_fields, which works directly on m_location and must be bound before it is used. Look-ups, the
 * address check and kind changes reach the editor's other pages through the host; without a host
 * the page handles captions itself and skips the address check.
 */
#include "dialogs/OrdersTabDetails.h"

#include "KLV/AppGlobals.h"
#include "KLV/Translate.h"
#include "controls/DataExchange.h"
#include "controls/FormPlacement.h"
#include "controls/FormatEdit.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "params/Parameters.h"
#include "params/TrevantorVariables.h"
#include "platform/Text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>

namespace {

// Width limit used when ORDER_CODE has no positive width defined.
constexpr int kNoCodeWidth = 500;
constexpr int kMaxPriority = 100;
constexpr int kMaxPartition = 9999;
// Only the bar stops at 10; the priority edit accepts typed values up to kMaxPriority.
constexpr int kPrioritySpinMaximum = 10;
// FillWarehouseChoice builds the items with this text and WarehouseCodeOfItem splits them at it,
// so both must use the same constant.
constexpr const char* kWarehouseSeparator = " , ";

// The code the planner meant by a warehouse list item: the text before " , ".
std::string WarehouseCodeOfItem(const std::string& text)
{
    // Splits at the first separator: "W1 , North" gives "W1". A code typed alone has no separator
    // and is taken whole.
    const size_t separator = text.find(kWarehouseSeparator);
    return separator == std::string::npos ? text : text.substr(0, separator);
}

int OrderCodeWidth()
{
    const int width = TrevantorVariables().GetMaxChars("ORDER_CODE");
    return width > 0 ? width : kNoCodeWidth;
}

} // namespace

// Used both by the form builder and by the page when it binds the fields, so the controls created
// and the controls looked up have the same ids.
TLocationFieldIds OrderDetailsLocationIds()
{
    TLocationFieldIds ids;
    ids.code = 1005;
    ids.name = 1007;
    ids.town = 1010;
    ids.postcode = 1020;
    ids.street = 1647;
    ids.firstNumber = 1027;
    ids.check = 1287;
    ids.secondNumber = 1029;
    ids.extraText = 1026;
    return ids;
}

COrdersTabDetails::COrdersTabDetails() : COrdersTab(kTemplateId) {}

bool COrdersTabDetails::OnInitDialog()
{
    COrdersTab::OnInitDialog();
    const TLocationFieldIds ids = OrderDetailsLocationIds();
    // The fields keep pointers to m_location and this page; their operations do nothing until this
    // call.
    m_fields.Bind(&m_location, this, ids);
    // Only the code, name and postal parts of the address are marked relevant here, not the
    // service minutes, parking minutes or phone number.
    for (int id : {ids.code, ids.name, ids.town, ids.postcode, ids.street})
        SetRelevantControl(id);
    if (auto* spin = qobject_cast<QScrollBar*>(GetDlgItem(kPrioritySpinId))) {
        spin->setRange(0, kPrioritySpinMaximum);
        // The link runs one way: moving the bar overwrites the priority edit, while typing there
        // does not move the bar.
        connect(spin, &QScrollBar::valueChanged, this, [this](int value) {
            if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(kPriorityId)))
                edit->setText(QString::number(value));
        });
    }
    // editingFinished comes when the edit is left or Enter is pressed, not on each keystroke, so
    // the look-up sees a complete code.
    if (auto* code = qobject_cast<QLineEdit*>(GetDlgItem(ids.code)))
        connect(code, &QLineEdit::editingFinished, this, [this] { LookUpLocation(true); });
    if (auto* name = qobject_cast<QLineEdit*>(GetDlgItem(ids.name)))
        connect(name, &QLineEdit::editingFinished, this, [this] { LookUpLocation(false); });
    if (auto* check = qobject_cast<QPushButton*>(GetDlgItem(ids.check)))
        connect(check, &QPushButton::clicked, this, [this] { CheckLocation(); });
    // clicked comes from the planner's action and not from setChecked, so loading an order does
    // not mark its deactivation as changed.
    if (auto* deactivated = qobject_cast<QCheckBox*>(GetDlgItem(kDeactivatedId)))
        connect(deactivated, &QCheckBox::clicked, this, [this] {
            if (Host() != nullptr)
                Host()->MarkDeactivationChanged();
            SetModified(true);
        });
    // activated is likewise sent for the planner's choice only, so setting the index from code
    // does not run OnKindChanged.
    if (auto* kinds = qobject_cast<QComboBox*>(GetDlgItem(kKindId)))
        connect(kinds, &QComboBox::activated, this, [this] { OnKindChanged(); });
    FillKindChoice(0);
    FillWarehouseChoice(kWarehouseSeparator);
    // Planning with dates on a company installation offers the not-to-be-served flag; other
    // installations keep the form's own state.
    if (QWidget* notServed = GetDlgItem(kNotServedAllowedId); notServed && trv::HasCompanyFile())
        notServed->setVisible(UserParameters().SchedulingTime == 1);
    return true;
}

// Kind 0 is a delivery, any other value gets the collection captions. With a host the captions are
// left to it.
void COrdersTabDetails::OnKindChanged()
{
    const int kind = ChosenOrderKind();
    if (Host() != nullptr)
        Host()->ApplyOrderKindCaptions(kind == 0);
    else
        SetOrderKindCaptions(kind == 0);
    SetModified(true);
}

void COrdersTabDetails::SetOrderKindCaptions(bool delivery)
{
    if (auto* group = qobject_cast<QGroupBox*>(GetDlgItem(kCustomerGroupId)))
        group->setTitle(QString::fromStdString(Translate(
            delivery ? "CustomerDetailsGroupDelivery" : "CustomerDetailsGroupCollection")));
    if (auto* group = qobject_cast<QGroupBox*>(GetDlgItem(kWarehouseGroupId)))
        group->setTitle(QString::fromStdString(
            Translate(delivery ? "FactoryDetailsGroupLoading" : "FactoryDetailsGroupUnloading")));
}

// ---- Loading, checking, saving -------------------------------------------------------------

void COrdersTabDetails::Load(void* record)
{
    // The caller must pass a COrder, as the cast is not checked. A null record leaves the page as
    // it was.
    const auto* order = static_cast<const COrder*>(record);
    if (order == nullptr)
        return;
    m_deactivated = m_loadedDeactivated = order->plan.deactivated;
    m_code = m_shownCode = order->Text(ORDER_CODE);
    m_partition = order->plan.partitionNumber;
    m_kind = order->plan.kind;
    m_notServedAllowed = order->plan.mayStayUnserved;
    m_priority = order->plan.priority;
    m_servedFactor = order->plan.servedFactor;
    m_budget = order->plan.budget;
    m_location = order->customer.location;
    m_warehouse = order->wareHouse->GetCode();
    // The warehouse text and the budget are not part of the loading exchange below, so they are
    // put into their controls here.
    if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(kWarehouseId));
        combo != nullptr && LoadingWarehouseChosen())
        combo->setEditText(QString::fromStdString(m_warehouse));
    if (auto* budget = qobject_cast<CFormatEdit*>(GetDlgItem(kBudgetId)))
        budget->SetValueAndRemember(m_budget);
    m_fields.Load();
    // An order a pre-assigned driver waits for keeps its deactivation while the search runs.
    if (QWidget* deactivated = GetDlgItem(kDeactivatedId))
        deactivated->setEnabled(!PlanHasEngine() || order->plan.assignedPairRow != -1 ||
                                order->Text(ASSIGNED_DRIVER).empty());
    UpdateData(false);
    // Cleared after the controls are filled, so that filling them does not count as an edit.
    ClearFlags();
}

// Runs in both directions; the range, uniqueness and width checks act only when saving. The order
// of steps matters: the partition is read before the uniqueness test, which compares code and
// partition together. A refusal can leave earlier members already updated, which is why Save
// touches the order only after UpdateData succeeds.
void COrdersTabDetails::DoDataExchange(CDataExchange& exchange)
{
    COrdersTab::DoDataExchange(exchange);
    DDX_Text(exchange, kPriorityId, m_priority);
    DDV_IntRange(exchange, kPriorityId, m_priority, 0, kMaxPriority);
    DDX_Check(exchange, kDeactivatedId, m_deactivated);
    DDX_Check(exchange, kNotServedAllowedId, m_notServedAllowed);
    DDX_CBIndex(exchange, kKindId, m_kind);
    DDX_Text(exchange, kPartitionId, m_partition);
    DDV_IntRange(exchange, kPartitionId, m_partition, 0, kMaxPartition);
    // Trimmed first: a code of blanks alone is no code.
    DDX_TrimmedText(exchange, kCodeId, m_code);
    DDV_FieldRequired(exchange, kCodeId, m_code);
    // The order's own index is passed so that saving it under its unchanged code is not taken for
    // a duplicate.
    DDV_UniqueOrderCode(exchange, kCodeId, ModelContext().orders, m_code, m_partition,
                        OwnOrderIndex());
    m_fields.Exchange(exchange);
    // Checked only when saving: limiting the edit would cut a wider stored code unseen.
    if (exchange.saveAndValidate)
        DDV_MaxChars(exchange, kCodeId, OrderCodeWidth());
    m_fields.Validate(exchange);
    if (exchange.saveAndValidate) {
        // CFormatEdit and the warehouse list have no exchange call here, so their values are
        // fetched by hand, and only when saving.
        if (auto* budget = qobject_cast<CFormatEdit*>(GetDlgItem(kBudgetId)))
            m_budget = budget->GetValue();
        if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(kWarehouseId)))
            m_warehouse = WarehouseCodeOfItem(combo->currentText().toStdString());
    }
}

// Runs the saving exchange without writing to an order; the page's members do take over the typed
// values.
bool COrdersTabDetails::Check()
{
    return UpdateData(true);
}

bool COrdersTabDetails::Save(void* record)
{
    auto* order = static_cast<COrder*>(record);
    // A null record is refused before the exchange runs; otherwise a failed check has shown its
    // message and the order stays unchanged.
    if (order == nullptr || !UpdateData(true))
        return false;
    ClearFlags();
    order->plan.deactivated = m_deactivated;
    order->SetText(ORDER_CODE, m_code);
    order->plan.partitionNumber = m_partition;
    order->plan.kind = m_kind;
    order->plan.mayStayUnserved = m_notServedAllowed;
    order->plan.priority = m_priority;
    order->plan.servedFactor = m_servedFactor;
    // Must come after UpdateData, which brings the typed address into m_location, and before the
    // copy below. Otherwise an edited address would be stored with the identifier, node and point
    // of the old place.
    m_fields.ResetIfChanged();
    order->customer.location = m_location;
    // m_warehouse is read from the list in every planning mode, but only this one lets the planner
    // choose a warehouse. In the others the order keeps its own.
    if (LoadingWarehouseChosen())
        order->wareHouse.Edit().location.code = m_warehouse;
    order->plan.budget = static_cast<float>(m_budget);
    m_shownCode = m_code;
    // Told last, once the new code and partition are in the order.
    ModelContext().orders.CodesChanged();
    return true;
}

// Runs a look-up by code or by name, lending it the opening hours and requirements now shown on
// the other pages and handing the results back to them when a place was found. Without a match the
// other pages are not written to and nothing is marked as changed.
void COrdersTabDetails::LookUpLocation(bool byCode)
{
    // A look-up may ask the planner to choose a place; the focus then leaves the edit, which can
    // send editingFinished again and would start a second look-up inside the first.
    if (m_lookingUp)
        return;
    m_lookingUp = true;
    TRequirementValues requirements;
    // Sized to the requirement definitions of the model; with none defined the count stays 0 and
    // nothing is put back below.
    requirements.Init(ModelContext().requirementDefinitions.GetSize());
    if (Host() != nullptr) {
        Host()->CopyCustomerTimeTable(m_location.openingHours);
        Host()->CopyRequirementValues(requirements);
    }
    const int found = byCode ? m_fields.OnCodeChanged(0, &requirements)
                             : m_fields.OnNameChanged(0, &requirements);
    if (found == 1) {
        if (Host() != nullptr) {
            Host()->PutCustomerTimeTable(m_location.openingHours);
            if (requirements.GetCount() > 0)
                Host()->PutRequirementValues(requirements);
        }
        SetModified(true);
        SetRelevantChange();
    }
    // Every path past the guard has to reach this line, or later look-ups would be ignored.
    m_lookingUp = false;
}

void COrdersTabDetails::CheckLocation()
{
    // Without an editor there is no plan to check against.
    if (Host() == nullptr || m_fields.Check(0, Host()->RunContext()) != 1)
        return;
    SetModified(true);
    SetRelevantChange();
}

// ---- The form ------------------------------------------------------------------------------

void BuildOrdersTabDetailsForm(QDialog& dialog)
{
    using Page = COrdersTabDetails;
    dialog.resize(576, 400);
    Placed(dialog, Page::kServiceGroupId, QRect(4, 2, 568, 124), new QGroupBox("Service"));
    Placed(dialog, 9001, QRect(12, 20, 110, 20), new QLabel("ServiceCode:"));
    Placed(dialog, Page::kCodeId, QRect(126, 20, 150, 22), new QLineEdit);
    Placed(dialog, 1861, QRect(280, 20, 10, 20), new QLabel("/"));
    Placed(dialog, Page::kPartitionId, QRect(292, 20, 50, 22), new QLineEdit);
    Placed(dialog, Page::kDeactivatedId, QRect(360, 20, 200, 22),
           new QCheckBox("DeactivatedOrder"));
    Placed(dialog, 9002, QRect(12, 46, 110, 20), new QLabel("ServiceType:"));
    Placed(dialog, Page::kKindId, QRect(126, 46, 150, 22), new QComboBox);
    Placed(dialog, Page::kNotServedAllowedId, QRect(360, 46, 200, 22),
           new QCheckBox("NotBeServedAllowed"));
    Placed(dialog, 9003, QRect(12, 72, 110, 20), new QLabel("OrderPriority:"));
    Placed(dialog, Page::kPriorityId, QRect(126, 72, 44, 22), new QLineEdit);
    // A QScrollBar is vertical by default with its minimum at the top; inverted, the higher
    // priorities are at the top.
    Placed(dialog, Page::kPrioritySpinId, QRect(170, 72, 16, 22), new QScrollBar)
        ->setInvertedAppearance(true);
    Placed(dialog, 9004, QRect(200, 72, 100, 20), new QLabel("OrderBudget:"));
    Placed(dialog, Page::kBudgetId, QRect(300, 72, 100, 22), new CFormatEdit);

    Placed(dialog, Page::kCustomerGroupId, QRect(4, 130, 568, 190),
           new QGroupBox("CustomerDetailsGroupDelivery"));
    const TLocationFieldIds ids = OrderDetailsLocationIds();
    // Each row pairs an edit's id with its caption, and the order here is the order on the form.
    // Rows are 21 pixels apart from 148, so the eighth starts at 295 and ends at 315, just inside
    // the group's lower edge at 320. A further row would not fit without moving the warehouse
    // group.
    const std::pair<int, const char*> rows[] = {
        {ids.code, "CustomerCode:"},
        {ids.name, "CustomerName:"},
        {ids.town, "Town:"},
        {ids.postcode, "PostCode:"},
        {ids.street, "Address1:"},
        {ids.firstNumber, "TimeInCustomerMin:"},
        {ids.secondNumber, "ParkingTimeInCustomerMin:"},
        {ids.extraText, "PhoneNumber:"},
    };
    // The captions' column is as wide as the longest caption of the shipped languages.
    int top = 148;
    // Caption ids are counted up from here, 9010 to 9017 for the eight rows, clear of 9001 to 9004
    // above.
    int label = 9010;
    for (const auto& [id, caption] : rows) {
        Placed(dialog, label++, QRect(12, top, 270, 20), new QLabel(caption));
        Placed(dialog, id, QRect(286, top, 190, 20), new QLineEdit);
        top += 21;
    }
    Placed(dialog, ids.check, QRect(484, 148, 80, 24), new QPushButton("ButtonCheck"));

    Placed(dialog, Page::kWarehouseGroupId, QRect(4, 324, 568, 52),
           new QGroupBox("FactoryDetailsGroupLoading"));
    Placed(dialog, Page::kWarehouseLabelId, QRect(12, 344, 270, 20), new QLabel("FactoryCode:"));
    // Has to be editable: Load sets the code with setEditText, which does nothing on a fixed list,
    // and the planner may type a code that is not listed.
    Placed(dialog, Page::kWarehouseId, QRect(286, 344, 190, 22), new QComboBox)->setEditable(true);
}
