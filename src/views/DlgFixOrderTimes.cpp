/*
 * Lets the user edit one day with an optional arrival and an optional leave time, and gives the
 * result back only when it is confirmed. CFixOrderTimesDialog::DoModal copies the caller's values
 * into the window's public members, runs the window and copies them back after IDOK. In between,
 * DoDataExchange links the members to the controls, while OnCommand and UpdateControls keep each
 * time editor enabled in step with its flag.
 */
#include "views/DlgFixOrderTimes.h"

#include "controls/FormPlacement.h"
#include "params/Parameters.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>

CFixOrderTimesWindow::CFixOrderTimesWindow(QWidget* parent) : CGeneralDlg(kTemplateId, parent)
{
    m_date = trv::OleDate(0.0);
}

bool CFixOrderTimesWindow::OnInitDialog()
{
    CGeneralDlg::OnInitDialog();
    if (auto* date = qobject_cast<QDateEdit*>(GetDlgItem(kDateId))) {
        date->setDisplayFormat("dd/MM/yyyy");
        // Only a plan over several days lets the day move.
        date->setEnabled(UserParameters().SchedulingTime == 1);
    }
    for (int id : {kArrivalId, kLeaveId})
        if (auto* time = qobject_cast<QTimeEdit*>(GetDlgItem(id)))
            time->setDisplayFormat("HH:mm");
    // The members were set before the window opened, so they go to the controls here;
    // UpdateControls then greys out the times whose flag is 0.
    UpdateData(false);
    UpdateControls();
    return true;
}

void CFixOrderTimesWindow::DoDataExchange(CDataExchange& exchange)
{
    CGeneralDlg::DoDataExchange(exchange);
    DDX_Check(exchange, kUseArrivalId, m_useArrival);
    DDX_Check(exchange, kUseLeaveId, m_useLeave);
    // Both exchanges name the same date control and the same m_date, so arrival and leave share
    // one day and differ only in their minutes. An arrival of 510 stands for 08:30.
    DDX_DateTimeChecked(exchange, kDateId, kArrivalId, m_date, m_arrival);
    DDX_DateTimeChecked(exchange, kDateId, kLeaveId, m_date, m_leave);
}

bool CFixOrderTimesWindow::OnCommand(int id)
{
    switch (id) {
    case kUseArrivalId:
        // The flag is flipped, not read from the check box. The two agree because OnInitDialog
        // starts them equal and each click flips both.
        m_useArrival = m_useArrival ? 0 : 1;
        UpdateControls();
        return true;
    case kUseLeaveId:
        m_useLeave = m_useLeave ? 0 : 1;
        UpdateControls();
        return true;
    default:
        return CGeneralDlg::OnCommand(id);
    }
}

void CFixOrderTimesWindow::UpdateControls()
{
    if (QWidget* arrival = GetDlgItem(kArrivalId))
        arrival->setEnabled(m_useArrival != 0);
    if (QWidget* leave = GetDlgItem(kLeaveId))
        leave->setEnabled(m_useLeave != 0);
}

bool CFixOrderTimesDialog::DoModal(TFixOrderTimesValues& values)
{
    CFixOrderTimesWindow window(m_parent);
    window.m_date = values.date;
    window.m_useArrival = values.startFixed ? 1 : 0;
    window.m_arrival = values.startMinute;
    window.m_useLeave = values.endFixed ? 1 : 0;
    window.m_leave = values.endMinute;
    // Any result other than IDOK leaves the caller's values untouched.
    if (window.DoModal() != IDOK)
        return false;
    // The minutes are copied back even when their flag is off, so a caller must look at startFixed
    // or endFixed before using them.
    values.date = window.m_date;
    values.startFixed = window.m_useArrival != 0;
    values.startMinute = window.m_arrival;
    values.endFixed = window.m_useLeave != 0;
    values.endMinute = window.m_leave;
    return true;
}

void BuildFixOrderTimesForm(QDialog& dialog)
{
    using W = CFixOrderTimesWindow;
    dialog.setWindowTitle("FixDeliveryTime");
    dialog.resize(300, 170);
    auto* dateLabel = new QLabel("Date:", &dialog);
    dateLabel->setGeometry(10, 12, 136, 22);
    auto* date = new QDateEdit;
    // The calendar shows no "today" line of its own.
    date->setCalendarPopup(true);
    // The ids and widget classes used here must match the GetDlgItem lookups and casts in
    // OnInitDialog; a mismatch gives null there and the control's setup is skipped without notice.
    Placed(dialog, W::kDateId, QRect(150, 12, 140, 22), date);
    Placed(dialog, W::kUseArrivalId, QRect(10, 44, 136, 22), new QCheckBox("ArrivalTime:"));
    Placed(dialog, W::kArrivalId, QRect(150, 44, 140, 22), new QTimeEdit);
    Placed(dialog, W::kUseLeaveId, QRect(10, 76, 136, 22), new QCheckBox("LeaveTime:"));
    Placed(dialog, W::kLeaveId, QRect(150, 76, 140, 22), new QTimeEdit);
    auto* ok = new QPushButton("ButtonOK");
    ok->setDefault(true);
    Placed(dialog, IDOK, QRect(120, 130, 80, 25), ok);
    Placed(dialog, IDCANCEL, QRect(210, 130, 80, 25), new QPushButton("ButtonCancel"));
}
