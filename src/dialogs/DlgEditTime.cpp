/*
 * Edits one window of a time table with two clock pickers and, for each, a pair of boxes that move
 * it to the day before or after. SetTable must come before the dialog opens: it keeps the stored
 * minutes next to the ones the pickers work on. OnInitDialog derives the boxes from the
 * difference, and on OK the pickers and boxes are joined into a window again, checked, and turned
 * into the result.
 */
#include "dialogs/DlgEditTime.h"

#include "KLV/Translate.h"
#include "controls/FormPlacement.h"
#include "platform/UserPrompt.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>

namespace {

using W = CDlgEditTime;

void AddTimeRow(QDialog& dialog, const char* label, int top, int pickerId, int beforeId,
                int afterId)
{
    (new QLabel(label, &dialog))->setGeometry(12, top + 2, 70, 22);
    auto* picker = new QTimeEdit;
    picker->setDisplayFormat("HH:mm");
    Placed(dialog, pickerId, QRect(86, top, 80, 24), picker);
    Placed(dialog, beforeId, QRect(178, top + 2, 100, 22), new QCheckBox("DiaAntes"));
    Placed(dialog, afterId, QRect(282, top + 2, 100, 22), new QCheckBox("DiaDespues"));
}

} // namespace

void BuildEditTimeForm(QDialog& dialog)
{
    dialog.setWindowTitle("EditServeTime");
    dialog.resize(392, 124);
    AddTimeRow(dialog, "TimeFrom:", 12, W::kStartId, W::kStartBeforeId, W::kStartAfterId);
    AddTimeRow(dialog, "TimeTo:", 46, W::kEndId, W::kEndBeforeId, W::kEndAfterId);
    auto* ok = new QPushButton("ButtonOK");
    ok->setDefault(true);
    Placed(dialog, IDOK, QRect(206, 88, 82, 26), ok);
    Placed(dialog, IDCANCEL, QRect(298, 88, 82, 26), new QPushButton("ButtonCancel"));
}

CDlgEditTime::CDlgEditTime(QWidget* parent) : CGeneralDlg(kTemplateId, parent) {}

void CDlgEditTime::SetTable(const CTimeTable& table, int index)
{
    m_table = table;
    m_index = index;
    // An index outside the table leaves the minutes as they were, though the table and the index
    // itself are kept.
    if (index < 0 || index >= m_table.GetSize())
        return;
    const CTimeWindow& window = m_table[index];
    m_storedStart = window.start;
    m_storedEnd = window.end;
    m_controlStart = window.start;
    // A whole day, 0 to 1440, gives the end picker 0, since a QTimeEdit stops at 23:59;
    // m_storedEnd keeps the 1440.
    m_controlEnd = window.start == 0 && window.end == MinutesPerDay ? 0 : window.end;
}

bool CDlgEditTime::OnInitDialog()
{
    if (!m_titleKey.empty())
        setWindowTitle(QString::fromStdString(m_titleKey));
    CGeneralDlg::OnInitDialog();
    for (int id : {kStartId, kEndId})
        if (auto* picker = qobject_cast<QTimeEdit*>(GetDlgItem(id)))
            picker->setDisplayFormat("HH:mm");
    // The pickers now show the minutes of their day.
    m_shownStart = m_controlStart;
    m_shownEnd = m_controlEnd;
    // Needs the control minutes already reduced to picker minutes, because the boxes come from
    // comparing them with the stored ones.
    SetBoxes(DayOffsetBoxesWhenShown(m_storedStart, m_storedEnd, m_controlStart, m_controlEnd));
    return true;
}

void CDlgEditTime::DoDataExchange(CDataExchange& exchange)
{
    CGeneralDlg::DoDataExchange(exchange);
    if (!exchange.saveAndValidate) {
        // Only the filling direction needs the reduction to a clock time; when saving, the pickers
        // supply one themselves.
        m_controlStart = StartPickerMinute(m_controlStart);
        m_controlEnd = EndPickerMinute(m_controlEnd);
    }
    DDX_TimeMinutes(exchange, kStartId, m_controlStart);
    DDX_TimeMinutes(exchange, kEndId, m_controlEnd);
    if (!exchange.saveAndValidate)
        return;
    const CTimeWindow window = ReadWindow();
    // Judged on the window with the boxes taken in, not on the bare clock times, so 22:00 to 02:00
    // depends on which day is ticked. Equal times pass.
    if (window.end < window.start) {
        trv::GetUserPrompt().ShowMessage("NotCongruentTime", Translate("NotCongruentTime"),
                                         trv::MessageKind::Plain);
        exchange.Fail();
    }
}

TDayOffsetBoxes CDlgEditTime::ReadBoxes() const
{
    auto ticked = [this](int id) {
        const auto* box = qobject_cast<const QCheckBox*>(GetDlgItem(id));
        return box != nullptr && box->isChecked();
    };
    // Filled by position, so the order must match the fields of TDayOffsetBoxes; a missing box
    // counts as unticked.
    return {ticked(kStartBeforeId), ticked(kStartAfterId), ticked(kEndBeforeId),
            ticked(kEndAfterId)};
}

void CDlgEditTime::SetBoxes(const TDayOffsetBoxes& boxes)
{
    const std::pair<int, bool> states[] = {{kStartBeforeId, boxes.startBefore},
                                           {kStartAfterId, boxes.startAfter},
                                           {kEndBeforeId, boxes.endBefore},
                                           {kEndAfterId, boxes.endAfter}};
    for (const auto& [id, ticked] : states)
        if (auto* box = qobject_cast<QCheckBox*>(GetDlgItem(id)))
            box->setChecked(ticked);
}

CTimeWindow CDlgEditTime::ReadWindow() const
{
    // Each end passes its stored minute, the picker's present one and the one first shown, which
    // lets an untouched picker be told from a changed one.
    return ReadEditedWindow({m_storedStart, m_controlStart, m_shownStart},
                            {m_storedEnd, m_controlEnd, m_shownEnd}, ReadBoxes());
}

void CDlgEditTime::OnOK()
{
    // Read before the base closes the dialog: the exchange has just filled the pickers' minutes.
    if (!UpdateData(true))
        return;
    m_result = EditorResult(ReadWindow());
    CGeneralDlg::OnOK();
}

bool CDlgEditTime::OnCommand(int id)
{
    static constexpr std::pair<int, int> kPairs[] = {{kStartBeforeId, kStartAfterId},
                                                     {kEndBeforeId, kEndAfterId}};
    for (const auto& [first, second] : kPairs) {
        if (id != first && id != second)
            continue;
        const auto* ticked = qobject_cast<QCheckBox*>(GetDlgItem(id));
        auto* other = qobject_cast<QCheckBox*>(GetDlgItem(id == first ? second : first));
        // Ticking one box clears its partner, while unticking leaves both off, meaning the same
        // day. If clearing raises a command of its own, that box arrives unticked and nothing more
        // happens.
        if (ticked != nullptr && other != nullptr && ticked->isChecked())
            other->setChecked(false);
        return true;
    }
    return CGeneralDlg::OnCommand(id);
}
