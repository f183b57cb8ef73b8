/*
 * Edits when an order may be served: opening windows with weekdays, a preferred time window, and a
 * first and last date. Load copies the order into m_table and the other members and turns times
 * outside the day into offset ticks. Read reverses that, validating the controls and collecting
 * the window and weekday mask in an Accepted value. Check discards this value while Save stores
 * it, so both apply the same rules. The window manager works directly on m_table, and the order is
 * not written before Save.
 */
#include "dialogs/OrdersTabTimes.h"

#include "KLV/Translate.h"
#include "controls/DataExchange.h"
#include "controls/FormPlacement.h"
#include "controls/GeneralListCtrl.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "params/Parameters.h"
#include "platform/UserPrompt.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>

#include <cmath>

namespace {

constexpr int kDayMinutes = 1440;
// Ten days in minutes (10 * 1440), the end a start is compared with when neither a preferred end
// nor an opening window limits it.
constexpr int32_t kNoTableEnd = 14400;
// OleDate counts in days, so half a second is 0.5 / 86400; it absorbs rounding when comparing with
// zero.
constexpr double kHalfSecond = 0.5 / 86400.0;

bool IsZeroDate(const trv::OleDate& date)
{
    // Zero stands for no date on this page. An invalid date does not qualify.
    return date.IsValid() && std::fabs(date.GetValue()) < kHalfSecond;
}

bool OpeningDaysShown()
{
    return UserParameters().ControlDiasApertura != 0;
}

bool DatesShown()
{
    return UserParameters().SchedulingTime == 1;
}

} // namespace

COrdersTabTimes::COrdersTabTimes() : COrdersTab(kTemplateId) {}

bool COrdersTabTimes::OnInitDialog()
{
    COrdersTab::OnInitDialog();
    // The manager gets the address of m_table, so a later assignment to m_table must be followed
    // by Fill to reach the list.
    m_manager.m_timeTable = &m_table;
    m_manager.Init(qobject_cast<CGeneralListCtrl*>(GetDlgItem(kWindowListId)), "%H:%M", this);
    const bool dates = DatesShown();
    for (int id : {static_cast<int>(kDaysGroupId), static_cast<int>(kNoFirstDateId),
                   static_cast<int>(kNoLastDateId), static_cast<int>(kFirstDateId),
                   static_cast<int>(kLastDateId)})
        if (QWidget* control = GetDlgItem(id))
            control->setVisible(dates);
    // A first setting; Load decides again and also asks OpeningDaysShown.
    for (int id : kDayIds)
        if (QWidget* control = GetDlgItem(id))
            control->setVisible(dates);
    ConnectCommands();
    return true;
}

void COrdersTabTimes::ConnectCommands()
{
    auto button = [this](int id) { return qobject_cast<QAbstractButton*>(GetDlgItem(id)); };
    auto onClick = [&](int id, auto handler) {
        if (QAbstractButton* control = button(id))
            connect(control, &QAbstractButton::clicked, this, handler);
    };
    onClick(kAddId, [this] {
        if (m_manager.AddWindow(true) == 1)
            SetModified(true);
    });
    onClick(kEditId, [this] {
        if (m_manager.EditWindow(true))
            SetModified(true);
    });
    onClick(kDeleteId, [this] {
        if (m_manager.DeleteWindows(true) == 1)
            SetModified(true);
    });
    // Of the two day offsets of one time only one may be ticked.
    const std::pair<int, int> exclusive[] = {{kStartBeforeId, kStartAfterId},
                                             {kStartAfterId, kStartBeforeId},
                                             {kEndBeforeId, kEndAfterId},
                                             {kEndAfterId, kEndBeforeId}};
    // setChecked does not emit clicked, so clearing the partner box cannot bounce back through its
    // own handler.
    for (const auto& [id, other] : exclusive)
        onClick(id, [this, other = other] {
            if (auto* box = qobject_cast<QAbstractButton*>(GetDlgItem(other)))
                box->setChecked(false);
            SetModified(true);
        });
    // These boxes also decide which other controls are enabled, so UpdateControls follows at once.
    for (int id : {kStartEnabledId, kEndEnabledId, kNoFirstDateId, kNoLastDateId})
        onClick(id, [this] {
            SetModified(true);
            UpdateControls();
        });
    for (int id : kDayIds)
        onClick(id, [this] { SetModified(true); });
}

void COrdersTabTimes::UpdateControls()
{
    auto checked = [this](int id) {
        auto* box = qobject_cast<QAbstractButton*>(GetDlgItem(id));
        return box != nullptr && box->isChecked();
    };
    const bool start = checked(kStartEnabledId);
    const bool end = checked(kEndEnabledId);
    const bool dates = DatesShown();
    // A date picker needs both the dates setting and an unticked no-date box; each time picker and
    // its offsets follow their own box.
    const std::pair<int, bool> states[] = {
        {kStartId, start},
        {kStartBeforeId, start},
        {kStartAfterId, start},
        {kEndId, end},
        {kEndBeforeId, end},
        {kEndAfterId, end},
        {kNoFirstDateId, dates},
        {kNoLastDateId, dates},
        {kFirstDateId, dates && !checked(kNoFirstDateId)},
        {kLastDateId, dates && !checked(kNoLastDateId)},
    };
    for (const auto& [id, enabled] : states)
        if (QWidget* control = GetDlgItem(id))
            control->setEnabled(enabled);
    auto* list = qobject_cast<CGeneralListCtrl*>(GetDlgItem(kWindowListId));
    const bool selected = list != nullptr && list->selectionModel() != nullptr &&
                          list->selectionModel()->hasSelection();
    for (int id : {kEditId, kDeleteId})
        if (QWidget* control = GetDlgItem(id))
            control->setEnabled(selected);
}

void COrdersTabTimes::SetOrderKindCaptions(bool delivery)
{
    if (auto* group = qobject_cast<QGroupBox*>(GetDlgItem(kDaysGroupId)))
        group->setTitle(
            QString::fromStdString(Translate(delivery ? "DeliveryDays" : "CollectionDays")));
    if (auto* group = qobject_cast<QGroupBox*>(GetDlgItem(kTimesGroupId)))
        group->setTitle(
            QString::fromStdString(Translate(delivery ? "DeliveryTimes" : "CollectionTimes")));
}

void COrdersTabTimes::SetTimeTable(const CTimeTable& table)
{
    // m_table is assigned in place, so the manager's pointer stays valid. The order gets the new
    // table when Save runs.
    m_table = table;
    m_manager.Fill();
    SetModified(true);
}

// ---- Loading, checking, saving -------------------------------------------------------------

void COrdersTabTimes::Load(void* record)
{
    const auto* order = static_cast<const COrder*>(record);
    if (order == nullptr)
        return;
    m_loaded = order;
    m_table = order->customer.location.openingHours;
    m_manager.Fill();
    m_firstDate = order->plan.fromDay;
    m_lastDate = order->plan.toDay;
    const CTimeWindow& window = order->customer.location.deliveryWindow;
    m_start = window.start;
    m_end = window.end;
    // kUnsetTime must be ruled out before the range tests, or it could be taken for an offset. A
    // start of -60 ticks the day before, 1500 the day after, and exactly 1440 ticks neither.
    m_startEnabled = m_start != kUnsetTime ? 1 : 0;
    m_endEnabled = m_end != kUnsetTime ? 1 : 0;
    m_offsets[0] = m_startEnabled && m_start < 0 ? 1 : 0;
    m_offsets[1] = m_startEnabled && m_start > kDayMinutes ? 1 : 0;
    m_offsets[2] = m_endEnabled && m_end < 0 ? 1 : 0;
    m_offsets[3] = m_endEnabled && m_end > kDayMinutes ? 1 : 0;
    // Orders without dates show the planning date (today without one) in their pickers.
    trv::OleDate reference = ModelContext().planningDate;
    if (IsZeroDate(reference))
        reference = trv::OleDate::GetCurrentTime();
    // The flags are taken before the reference date replaces an empty one; the other way round an
    // empty date would no longer be recognised.
    m_noFirstDate = IsZeroDate(m_firstDate) ? 1 : 0;
    m_noLastDate = IsZeroDate(m_lastDate) ? 1 : 0;
    if (m_noFirstDate)
        m_firstDate = reference;
    if (m_noLastDate)
        m_lastDate = reference;
    const bool days = OpeningDaysShown();
    for (int day = 0; day < 7; ++day) {
        if (QWidget* box = GetDlgItem(kDayIds[day]))
            box->setVisible(days && DatesShown());
        // Bit d belongs to kDayIds[d]: a mask of 5 ticks days 0 and 2.
        if (days)
            m_days[day] = (m_table.weekDayMask >> day) & 1;
    }
    // The controls are filled first, since UpdateControls reads the check boxes rather than the
    // members.
    UpdateData(false);
    ClearFlags();
    UpdateControls();
}

void COrdersTabTimes::DoDataExchange(CDataExchange& exchange)
{
    COrdersTab::DoDataExchange(exchange);
    // The check boxes come first because the time exchange below depends on the ticks read in the
    // same pass.
    DDX_Check(exchange, kStartEnabledId, m_startEnabled);
    DDX_Check(exchange, kEndEnabledId, m_endEnabled);
    const int offsetIds[4] = {kStartBeforeId, kStartAfterId, kEndBeforeId, kEndAfterId};
    for (int k = 0; k < 4; ++k)
        DDX_Check(exchange, offsetIds[k], m_offsets[k]);
    DDX_Check(exchange, kNoFirstDateId, m_noFirstDate);
    DDX_Check(exchange, kNoLastDateId, m_noLastDate);
    for (int day = 0; day < 7; ++day)
        DDX_Check(exchange, kDayIds[day], m_days[day]);
    DDX_DateTime(exchange, kFirstDateId, m_firstDate);
    DDX_DateTime(exchange, kLastDateId, m_lastDate);
    // When saving, an unticked time is skipped, so its picker is not read and m_start keeps its
    // former value. When showing, both pickers are filled.
    if (m_startEnabled || !exchange.saveAndValidate)
        DDX_TimeMinutes(exchange, kStartId, m_start);
    if (m_endEnabled || !exchange.saveAndValidate)
        DDX_TimeMinutes(exchange, kEndId, m_end);
    DDV_FromToDate(exchange, kFirstDateId, m_firstDate, m_lastDate, !m_noFirstDate, !m_noLastDate);
}

// Moves a time to the day before or after: 1380 becomes -60, and 60 becomes 1500. A time already
// past the opposite end moves two days, so 1500 with the day before gives -1380, which is 01:00 of
// the previous day. If both are set, the day before wins.
int32_t COrdersTabTimes::WithOffset(int32_t minutes, bool dayBefore, bool dayAfter)
{
    if (dayBefore)
        return minutes - (minutes > kDayMinutes ? 2 * kDayMinutes : kDayMinutes);
    if (dayAfter)
        return minutes + (minutes < 0 ? 2 * kDayMinutes : kDayMinutes);
    return minutes;
}

bool COrdersTabTimes::Read(Accepted& accepted)
{
    if (!UpdateData(true))
        return false;
    // The end to compare with is the preferred one, else the last end of the opening windows, else
    // kNoTableEnd. The fallback serves the comparison alone; the window then stores kUnsetTime as
    // its end.
    const int32_t end = m_endEnabled ? WithOffset(m_end, m_offsets[2] != 0, m_offsets[3] != 0)
                        : m_table.GetSize() == 0 ? kNoTableEnd
                                                 : m_table.GetLastEnd();
    accepted.window = CTimeWindow(kUnsetTime, m_endEnabled ? end : kUnsetTime);
    if (m_startEnabled) {
        const int32_t start = WithOffset(m_start, m_offsets[0] != 0, m_offsets[1] != 0);
        // An equal start and end is refused too. Start 600 with end 540 fails, but with the end
        // ticked as the day after it becomes 1980 and passes.
        if (start >= end) {
            trv::GetUserPrompt().ShowMessage("NotCongruentTime", Translate("NotCongruentTime"),
                                             trv::MessageKind::Plain);
            if (QWidget* picker = GetDlgItem(kStartId))
                picker->setFocus();
            return false;
        }
        accepted.window.start = start;
    }
    // Without the opening-days control the stored mask stays as it was.
    accepted.weekDayMask = m_table.weekDayMask;
    if (OpeningDaysShown()) {
        // Rebuilt from nothing so that unticked days drop out: days 0 and 2 give 1 | 4 = 5.
        accepted.weekDayMask = 0;
        for (int day = 0; day < 7; ++day)
            if (m_days[day])
                accepted.weekDayMask |= 1 << day;
    }
    return true;
}

bool COrdersTabTimes::Check()
{
    Accepted accepted;
    return Read(accepted);
}

bool COrdersTabTimes::Save(void* record)
{
    auto* order = static_cast<COrder*>(record);
    Accepted accepted;
    // Read comes before the first write, so a refusal leaves the order as it was.
    if (order == nullptr || !Read(accepted))
        return false;
    ClearFlags();
    CTimeTable& table = order->customer.location.openingHours;
    // The assignment brings m_table's own mask with it, so the accepted mask has to be set
    // afterwards.
    table = m_table;
    table.weekDayMask = accepted.weekDayMask;
    // With the no-date box ticked, the member may hold just the reference date from Load, so an
    // empty date is stored instead.
    order->plan.fromDay = m_noFirstDate ? trv::OleDate() : m_firstDate;
    order->plan.toDay = m_noLastDate ? trv::OleDate() : m_lastDate;
    order->customer.location.deliveryWindow = accepted.window;
    return true;
}

// ---- The form ------------------------------------------------------------------------------

void BuildOrdersTabTimesForm(QDialog& dialog)
{
    using Page = COrdersTabTimes;
    dialog.resize(576, 400);
    Placed(dialog, Page::kTimesGroupId, QRect(4, 2, 568, 190), new QGroupBox("DeliveryTimes"));
    Placed(dialog, Page::kWindowListId, QRect(12, 22, 300, 130), new CGeneralListCtrl);
    Placed(dialog, Page::kAddId, QRect(12, 158, 90, 25), new QPushButton("ButtonAdd"));
    Placed(dialog, Page::kEditId, QRect(106, 158, 90, 25), new QPushButton("ButtonEdit"));
    Placed(dialog, Page::kDeleteId, QRect(200, 158, 90, 25), new QPushButton("ButtonDelete"));
    Placed(dialog, 1876, QRect(324, 22, 200, 20), new QLabel("Preference"));
    const struct
    {
        int enabled;
        const char* caption;
        int picker;
        int before;
        int after;
        int top;
    } times[] = {
        {Page::kStartEnabledId, "From", Page::kStartId, Page::kStartBeforeId, Page::kStartAfterId,
         46},
        {Page::kEndEnabledId, "To", Page::kEndId, Page::kEndBeforeId, Page::kEndAfterId, 100},
    };
    for (const auto& time : times) {
        Placed(dialog, time.enabled, QRect(324, time.top, 60, 22), new QCheckBox(time.caption));
        Placed(dialog, time.picker, QRect(388, time.top, 80, 22), new QTimeEdit)
            ->setDisplayFormat("HH:mm");
        Placed(dialog, time.before, QRect(324, time.top + 24, 110, 20), new QCheckBox("DiaAntes"));
        Placed(dialog, time.after, QRect(438, time.top + 24, 120, 20), new QCheckBox("DiaDespues"));
    }
    Placed(dialog, Page::kDaysGroupId, QRect(4, 196, 568, 150), new QGroupBox("DeliveryDays"));
    Placed(dialog, Page::kNoFirstDateId, QRect(12, 216, 140, 22), new QCheckBox("NoStartDate"));
    Placed(dialog, Page::kFirstDateId, QRect(156, 216, 110, 22), new QDateEdit)
        ->setDisplayFormat("dd/MM/yyyy");
    Placed(dialog, Page::kNoLastDateId, QRect(12, 242, 140, 22), new QCheckBox("NoEndDate"));
    Placed(dialog, Page::kLastDateId, QRect(156, 242, 110, 22), new QDateEdit)
        ->setDisplayFormat("dd/MM/yyyy");
    const char* dayKeys[7] = {"dia_L", "dia_M", "dia_X", "dia_J", "dia_V", "dia_S", "dia_D"};
    // Columns are 60 apart, so the last box starts at 372 and ends at 428, inside the group.
    for (int day = 0; day < 7; ++day)
        Placed(dialog, Page::kDayIds[day], QRect(12 + 60 * day, 280, 56, 22),
               new QCheckBox(dayKeys[day]));
}
