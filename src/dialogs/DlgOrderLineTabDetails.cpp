/*
 * Edits an order line on a tab page, working on member copies that Save writes back after Check
 * has read the controls. The page has two faces, fixed on opening by whether the line has
 * quantities per day: a table with one row per day, or single edits for items, factors and
 * amounts. While the user types, signal handlers recompute the dependent edits straight from the
 * control texts, and the members catch up at the next UpdateData(true). SetLine has to come before
 * the page is created, since OnInitDialog loads the line and sets up the split mode from it.
 */
#include "dialogs/DlgOrderLineTabDetails.h"

#include "KLV/Translate.h"
#include "controls/DataExchange.h"
#include "controls/FormPlacement.h"
#include "dialogs/OrdersTab.h"
#include "model/ModelContext.h"
#include "model/OrderLine.h"
#include "params/Parameters.h"
#include "params/TrevantorVariables.h"
#include "platform/Text.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableWidget>

#include <cstdlib>

namespace {

using LineDetails = CDlgOrderLineTabDetails;

constexpr int kLineDetailsMaxPartition = 9999;
constexpr int kLineDetailsNoWidth = 500;
constexpr int kLineDetailsMinutesDigits = 7;
constexpr int kLineDetailsDayMinutes = 1440;
constexpr int kLineItemsLabelId = 9201;
constexpr int kLineFactorDecimals = 4;

// The controls of a line's single quantities, hidden while it has quantities per day.
constexpr int kLineQuantityControls[] = {
    LineDetails::kQuantityId,    LineDetails::kVolumeId,       LineDetails::kItemsId,
    LineDetails::kFactorId,      LineDetails::kVolumeFactorId, LineDetails::kQuantityLabelId,
    LineDetails::kVolumeLabelId, LineDetails::kFactorTimesId,  LineDetails::kVolumeFactorTimesId,
    kLineItemsLabelId,
};
// Shown only where items are multiplied into quantities.
constexpr int kLineFactorControls[] = {LineDetails::kFactorId, LineDetails::kVolumeFactorId,
                                       LineDetails::kFactorTimesId,
                                       LineDetails::kVolumeFactorTimesId};

// Falls back to 500 characters when the variables give no positive width, so the name check does
// not run against a limit of zero.
int LineProductWidth()
{
    const int width = TrevantorVariables().GetMaxChars("PRODUCT");
    return width > 0 ? width : kLineDetailsNoWidth;
}

bool LineUsesFactors()
{
    return UserParameters().UsingMultiplicativeFactors != 0;
}

} // namespace

CDlgOrderLineTabDetails::CDlgOrderLineTabDetails() : CTab(kTemplateId) {}

// Just stores the pointer and the mode; controls already created are not refreshed. The line has
// to outlive the page, because OnItemsLeft and Save go back to it.
void CDlgOrderLineTabDetails::SetLine(COrderLine* line, bool splitMode)
{
    m_line = line;
    m_split = splitMode;
}

QTableWidget* CDlgOrderLineTabDetails::DayList() const
{
    return qobject_cast<QTableWidget*>(GetDlgItem(kDayListId));
}

// Reads the text on screen, not the member, so handlers see what was just typed. A missing edit,
// empty text or text without a leading number gives 0.
double CDlgOrderLineTabDetails::EditValue(int id) const
{
    const auto* edit = qobject_cast<const QLineEdit*>(GetDlgItem(id));
    return edit != nullptr ? std::atof(edit->text().toStdString().c_str()) : 0.0;
}

void CDlgOrderLineTabDetails::SetEditValue(int id, double value, int decimals)
{
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(id)))
        edit->setText(QString::fromStdString(decimals < 0 ? trv::FormatC("%g", value)
                                                          : trv::FormatC("%.*f", decimals, value)));
}

void CDlgOrderLineTabDetails::SetSplitInfo(const std::string& text)
{
    if (auto* info = qobject_cast<QLabel*>(GetDlgItem(kSplitInfoId)))
        info->setText(QString::fromStdString(text));
}

// Read from the edit itself, so the count is current even before Check has filled m_slices.
int CDlgOrderLineTabDetails::GetSliceCount() const
{
    const auto* edit = qobject_cast<const QLineEdit*>(GetDlgItem(kSlicesId));
    return edit != nullptr ? std::atoi(edit->text().toStdString().c_str()) : 0;
}

bool CDlgOrderLineTabDetails::OnInitDialog()
{
    CTab::OnInitDialog();
    // The signals are connected even without a line, so handlers that use m_line must test it for
    // null.
    ConnectCommands();
    if (m_line == nullptr)
        return true;
    const COrderLine& line = *m_line;
    // Decided once here and relied on by Save: a true value means the array had at least one entry
    // when the page opened.
    m_perDay = line.quantitiesPerDay.GetSize() > 0;
    m_code = line.productCode;
    m_name = line.productName;
    m_quantity = line.quantity;
    m_volume = line.volume;
    m_surface = line.surface;
    m_partition = line.partition;
    m_items = line.items;
    m_factor = line.factor;
    m_volumeFactor = line.volumeFactor;
    m_customerMinutes = line.minutesAtCustomer;
    m_warehouseMinutes = line.minutesAtWarehouse;
    // With factors in use both amounts are products of the items, so they are shown but not typed.
    if (LineUsesFactors())
        for (int id : {kQuantityId, kVolumeId})
            if (QWidget* edit = GetDlgItem(id))
                edit->setEnabled(false);
    const bool times = UserParameters().TimesInOrderLines != 0;
    for (int id : {kCustomerMinutesId, kWarehouseMinutesId, kCustomerSpinId, kWarehouseSpinId})
        if (QWidget* control = GetDlgItem(id))
            control->setEnabled(times);
    UpdateData(false);
    // Must follow UpdateData(false), which writes the same two edits through DoDataExchange; this
    // second write gives them their four decimals.
    SetEditValue(kFactorId, m_factor, kLineFactorDecimals);
    SetEditValue(kVolumeFactorId, m_volumeFactor, kLineFactorDecimals);
    ShowQuantityControls(!m_perDay);
    if (m_perDay)
        ShowPerDayList();
    if (m_split) {
        for (int id : {kFactorId, kVolumeFactorId})
            if (QWidget* edit = GetDlgItem(id))
                edit->setEnabled(false);
        // The total is a volume: 48 items at a volume factor of 2.5 make 120. It stays 0 outside
        // split mode, which OnItemsTyped uses as its test for splitting. The first message shows
        // the whole total as remaining and 0 as split off.
        m_totalToSplit = static_cast<double>(line.volumeFactor) * line.items;
        SetSplitInfo(TranslateFormat("InfoParticionesDosCantidades", "2",
                                     trv::FormatC("%.02f", m_totalToSplit), "0"));
    }
    for (int id : {kSlicesId, kSlicesLabelId})
        if (QWidget* control = GetDlgItem(id))
            control->setVisible(m_split);
    if (auto* auxiliary = qobject_cast<QLabel*>(GetDlgItem(kAuxiliaryTextId)))
        auxiliary->setText(QString::fromStdString(line.auxiliaryText));
    // Comes last because filling the day list raises itemChanged, which ConnectCommands has tied
    // to SetModified(true); opening the page alone should not count as an edit.
    ClearFlags();
    return true;
}

// Works in two passes because the factor controls are in both lists: the first shows or hides the
// whole group, the second takes the factors away again when they are not in use. Swapping the
// passes would bring them back.
void CDlgOrderLineTabDetails::ShowQuantityControls(bool shown)
{
    for (int id : kLineQuantityControls)
        if (QWidget* control = GetDlgItem(id))
            control->setVisible(shown);
    if (!shown || LineUsesFactors())
        return;
    for (int id : kLineFactorControls)
        if (QWidget* control = GetDlgItem(id))
            control->setVisible(false);
}

void CDlgOrderLineTabDetails::ShowPerDayList()
{
    QTableWidget* list = DayList();
    if (list == nullptr)
        return;
    list->setVisible(true);
    list->setColumnCount(2);
    list->setHorizontalHeaderLabels(
        {QString::fromStdString(Translate("Day")), QString::fromStdString(Translate("Quantity"))});
    const CSmartFloatArray& quantities = m_line->quantitiesPerDay;
    list->setRowCount(quantities.GetSize());
    const trv::OleDate first = ModelContext().planningDate;
    // The row number is the day's offset from the planning date: row 0 is the planning date
    // itself, row 2 is two days later. Save uses the same number as index into quantitiesPerDay,
    // so the rows must stay in this order.
    for (int row = 0; row < quantities.GetSize(); ++row) {
        const trv::OleDate day = first + row;
        auto* date = new QTableWidgetItem(QString::fromStdString(
            trv::FormatC("%02d/%02d/%04d", day.GetDay(), day.GetMonth(), day.GetYear())));
        // The date follows from the row and Save reads only the quantity column, so the date cell
        // is locked.
        date->setFlags(date->flags() & ~Qt::ItemIsEditable);
        list->setItem(row, 0, date);
        list->setItem(row, 1,
                      new QTableWidgetItem(QString::fromStdString(
                          trv::FormatC("%.02f", static_cast<double>(quantities[row])))));
    }
}

void CDlgOrderLineTabDetails::ConnectCommands()
{
    // textEdited fires for the user's typing but not for setText or clear. That matters because
    // the items and slices handlers clear each other's edit: with textChanged, clearing one would
    // run the other's handler and wipe what was being typed.
    auto onEdited = [this](int id, void (CDlgOrderLineTabDetails::*typed)()) {
        if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(id)))
            connect(edit, &QLineEdit::textEdited, this, [this, typed] { (this->*typed)(); });
    };
    onEdited(kItemsId, &CDlgOrderLineTabDetails::OnItemsTyped);
    onEdited(kSlicesId, &CDlgOrderLineTabDetails::OnSlicesTyped);
    if (auto* items = qobject_cast<QLineEdit*>(GetDlgItem(kItemsId)))
        connect(items, &QLineEdit::editingFinished, this, [this] { OnItemsLeft(); });
    const std::pair<int, int> factors[] = {{kFactorId, kQuantityId}, {kVolumeFactorId, kVolumeId}};
    // Leaving a factor recomputes only its own amount: a factor of 1.5 with 8 items gives 12.
    for (const auto& [factorId, amountId] : factors)
        if (auto* factor = qobject_cast<QLineEdit*>(GetDlgItem(factorId)))
            connect(factor, &QLineEdit::editingFinished, this,
                    [this, factorId = factorId, amountId = amountId] {
                        SetEditValue(amountId, EditValue(factorId) * EditValue(kItemsId), -1);
                    });
    const std::pair<int, int> spins[] = {{kCustomerSpinId, kCustomerMinutesId},
                                         {kWarehouseSpinId, kWarehouseMinutesId}};
    // Each bar drives its minutes edit one way, from 0 to 1440; a number typed into the edit does
    // not move the bar.
    for (const auto& [spinId, editId] : spins)
        if (auto* spin = qobject_cast<QScrollBar*>(GetDlgItem(spinId))) {
            spin->setRange(0, kLineDetailsDayMinutes);
            connect(spin, &QScrollBar::valueChanged, this, [this, editId = editId](int value) {
                if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(editId)))
                    edit->setText(QString::number(value));
            });
        }
    if (QTableWidget* list = DayList()) {
        // Hidden until ShowPerDayList shows it, so the commands must be connected before that
        // call, or a filled list would disappear again.
        list->setVisible(false);
        connect(list, &QTableWidget::itemChanged, this, [this] { SetModified(true); });
    }
}

// ---- Reactions -----------------------------------------------------------------------------

void CDlgOrderLineTabDetails::RecomputeAmounts()
{
    // Without factors the planner types the amounts themselves.
    if (!LineUsesFactors())
        return;
    const double items = EditValue(kItemsId);
    SetEditValue(kQuantityId, EditValue(kFactorId) * items, -1);
    SetEditValue(kVolumeId, EditValue(kVolumeFactorId) * items, -1);
}

// Typing items means splitting off one part, so a slice count is dropped. With a total of 120,
// typing 4 items at a volume factor of 2.5 makes a part of 10.00 and leaves 110.00; both figures
// follow each keystroke. The times wait for OnItemsLeft.
void CDlgOrderLineTabDetails::OnItemsTyped()
{
    if (auto* slices = qobject_cast<QLineEdit*>(GetDlgItem(kSlicesId)))
        slices->clear();
    const double part = EditValue(kItemsId) * EditValue(kVolumeFactorId);
    if (m_totalToSplit > 0)
        SetSplitInfo(TranslateFormat("InfoParticionesDosCantidades", "2",
                                     trv::FormatC("%.02f", m_totalToSplit - part),
                                     trv::FormatC("%.02f", part)));
    RecomputeAmounts();
    SetModified(true);
}

// The counterpart of OnItemsTyped: a slice count replaces the item count. With the items edit
// emptied, RecomputeAmounts reads 0 items and sets both amounts to 0 where factors are in use.
void CDlgOrderLineTabDetails::OnSlicesTyped()
{
    auto* slices = qobject_cast<QLineEdit*>(GetDlgItem(kSlicesId));
    auto* items = qobject_cast<QLineEdit*>(GetDlgItem(kItemsId));
    if (slices == nullptr)
        return;
    if (items != nullptr && !slices->text().isEmpty() && !items->text().isEmpty())
        items->clear();
    const int count = GetSliceCount();
    // The test also keeps the division from a zero count. A total of 120 in 4 slices is reported
    // as 30.00 each; with no positive count the previous message stays.
    if (count > 0)
        SetSplitInfo(TranslateFormat("InfoParticiones", trv::FormatC("%d", count),
                                     trv::FormatC("%.02f", m_totalToSplit / count)));
    RecomputeAmounts();
    SetModified(true);
}

void CDlgOrderLineTabDetails::OnItemsLeft()
{
    // A line of no items has no time per item: its times stay.
    if (m_line != nullptr && m_line->items > 0) {
        // Scales from the line's stored times, not from the edits, so leaving the field repeatedly
        // does not compound the share. With 4 items typed for a line of 10, the share is 0.4 and
        // 33 minutes become 13.2, cut to 13. Minutes typed by hand are replaced, and an unchanged
        // count gives the line's own times back.
        const double share = EditValue(kItemsId) / m_line->items;
        SetEditValue(kWarehouseMinutesId, static_cast<int>(m_line->minutesAtWarehouse * share), 0);
        SetEditValue(kCustomerMinutesId, static_cast<int>(m_line->minutesAtCustomer * share), 0);
    }
    RecomputeAmounts();
}

// ---- Checking and saving -------------------------------------------------------------------

void CDlgOrderLineTabDetails::DoDataExchange(CDataExchange& exchange)
{
    CTab::DoDataExchange(exchange);
    DDX_Text(exchange, kCodeId, m_code);
    DDX_Text(exchange, kNameId, m_name);
    if (exchange.saveAndValidate)
        DDV_MaxChars(exchange, kNameId, LineProductWidth());
    DDX_Text(exchange, kPartitionId, m_partition);
    DDV_IntRange(exchange, kPartitionId, m_partition, 0, kLineDetailsMaxPartition);
    DDX_Text(exchange, kQuantityId, m_quantity);
    DDX_Text(exchange, kVolumeId, m_volume);
    DDX_Text(exchange, kSurfaceId, m_surface);
    // Slices typed empty the items edit: no items then.
    const auto* items = qobject_cast<const QLineEdit*>(GetDlgItem(kItemsId));
    if (exchange.saveAndValidate && items != nullptr && items->text().trimmed().isEmpty())
        m_items = 0;
    else
        DDX_Text(exchange, kItemsId, m_items);
    DDX_Text(exchange, kFactorId, m_factor);
    DDX_Text(exchange, kVolumeFactorId, m_volumeFactor);
    for (const auto& [id, minutes] : {std::pair{kCustomerMinutesId, &m_customerMinutes},
                                      std::pair{kWarehouseMinutesId, &m_warehouseMinutes}}) {
        // The digits are counted before the text becomes an int: seven digits reach 9999999 at
        // most, which fits a 32-bit int.
        if (exchange.saveAndValidate)
            DDV_MaxDigits(exchange, id, kLineDetailsMinutesDigits);
        DDX_Text(exchange, id, *minutes);
    }
    DDX_Text(exchange, kSlicesId, m_slices);
}

bool CDlgOrderLineTabDetails::Check()
{
    return UpdateData(true);
}

// Runs Check itself, so it can be called without one before it, and a refusal leaves the line
// unwritten. The record is ignored because the line comes from SetLine.
bool CDlgOrderLineTabDetails::Save(void* record)
{
    Q_UNUSED(record);
    if (m_line == nullptr || !Check())
        return false;
    COrderLine& line = *m_line;
    line.productName = m_name;
    line.productCode = m_code;
    line.quantity = static_cast<float>(m_quantity);
    line.volume = static_cast<float>(m_volume);
    line.surface = static_cast<float>(m_surface);
    if (m_perDay) {
        QTableWidget* list = DayList();
        // Cells are read as they stand on screen; a row without a quantity item, or beyond the
        // array, leaves the stored value alone.
        for (int row = 0; list != nullptr && row < list->rowCount(); ++row)
            if (row < line.quantitiesPerDay.GetSize() && list->item(row, 1) != nullptr)
                line.quantitiesPerDay[row] =
                    static_cast<float>(std::atof(list->item(row, 1)->text().toStdString().c_str()));
        // The first day's quantity becomes the item count before ApplyDayQuantities runs. Index 0
        // exists because m_perDay was set from a non-empty array.
        line.items = line.quantitiesPerDay[0];
        line.ApplyDayQuantities();
    } else if (static_cast<float>(m_items) != line.items) {
        // Marked only when the count really differs. The comparison is made in float, as the line
        // stores it, so the wider double read from the edit does not look like a change by itself.
        line.changedByHand = 1;
        line.items = static_cast<float>(m_items);
    }
    line.factor = static_cast<float>(m_factor);
    line.volumeFactor = static_cast<float>(m_volumeFactor);
    line.minutesAtCustomer = m_customerMinutes;
    line.minutesAtWarehouse = m_warehouseMinutes;
    line.partition = m_partition;
    ClearFlags();
    return true;
}

// ---- The form ------------------------------------------------------------------------------

void BuildOrderLineTabDetailsForm(QDialog& dialog)
{
    dialog.resize(500, 310);
    const std::pair<int, const char*> labels[] = {
        {9202, "ProductCode:"},
        {9203, "ProductName:"},
        {kLineItemsLabelId, "NumberOfItems:"},
        {LineDetails::kQuantityLabelId, "Quantity1:"},
        {LineDetails::kVolumeLabelId, "Volume:"},
        {9204, "Quantity3:"},
        {9205, "TimeInFactoryMin:"},
        {9206, "TimeInCustomerMin:"},
    };
    // The captions' column is as wide as the longest caption of the shipped languages.
    int top = 8;
    // Captions step by 26 from 8, while the edits below have fixed positions that match by hand:
    // the fifth caption lands at 8 + 4 × 26 = 112, the row of the volume edits. A caption inserted
    // in the array moves all later ones, and their edits must then be moved too.
    for (const auto& [id, caption] : labels) {
        Placed(dialog, id, QRect(8, top + 2, 180, 20), new QLabel(caption));
        top += 26;
    }
    Placed(dialog, LineDetails::kCodeId, QRect(192, 8, 150, 22), new QLineEdit);
    Placed(dialog, LineDetails::kNameId, QRect(192, 34, 200, 22), new QLineEdit);
    Placed(dialog, 9207, QRect(398, 36, 10, 20), new QLabel(QStringLiteral("/")));
    Placed(dialog, LineDetails::kPartitionId, QRect(410, 34, 50, 22), new QLineEdit);
    Placed(dialog, LineDetails::kItemsId, QRect(192, 60, 90, 22), new QLineEdit);
    Placed(dialog, LineDetails::kFactorId, QRect(192, 86, 90, 22), new QLineEdit);
    Placed(dialog, LineDetails::kFactorTimesId, QRect(286, 88, 14, 20), new QLabel("X"));
    Placed(dialog, LineDetails::kQuantityId, QRect(304, 86, 90, 22), new QLineEdit);
    Placed(dialog, LineDetails::kVolumeFactorId, QRect(192, 112, 90, 22), new QLineEdit);
    Placed(dialog, LineDetails::kVolumeFactorTimesId, QRect(286, 114, 14, 20), new QLabel("X"));
    Placed(dialog, LineDetails::kVolumeId, QRect(304, 112, 90, 22), new QLineEdit);
    Placed(dialog, LineDetails::kSurfaceId, QRect(192, 138, 90, 22), new QLineEdit);
    Placed(dialog, LineDetails::kWarehouseMinutesId, QRect(192, 164, 60, 22), new QLineEdit);
    // The inverted bar has its minimum at the bottom, so moving the handle up adds minutes.
    Placed(dialog, LineDetails::kWarehouseSpinId, QRect(252, 164, 16, 22), new QScrollBar)
        ->setInvertedAppearance(true);
    Placed(dialog, LineDetails::kCustomerMinutesId, QRect(192, 190, 60, 22), new QLineEdit);
    Placed(dialog, LineDetails::kCustomerSpinId, QRect(252, 190, 16, 22), new QScrollBar)
        ->setInvertedAppearance(true);
    // Covers the same area as the quantity and volume edits at x 304. That works because the page
    // shows either the list or those edits, never both.
    auto* days =
        Placed(dialog, LineDetails::kDayListId, QRect(304, 60, 188, 152), new QTableWidget);
    days->horizontalHeader()->setStretchLastSection(true);
    Placed(dialog, LineDetails::kSlicesLabelId, QRect(8, 222, 200, 20),
           new QLabel("SplitEqualNumberOfSlices"));
    Placed(dialog, LineDetails::kSlicesId, QRect(212, 220, 60, 22), new QLineEdit);
    Placed(dialog, LineDetails::kSplitInfoId, QRect(8, 248, 484, 20), new QLabel);
    Placed(dialog, LineDetails::kAuxiliaryTextId, QRect(8, 274, 484, 20), new QLabel);
}
