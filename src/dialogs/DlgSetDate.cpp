/*
 * Lets the user pick one day or a From and To day, and hands the answer back to the document.
 * CSetDateDialog copies the caller's values into a window before running it and copies them back
 * only after IDOK, so cancelling leaves them unchanged. In the one-day window the calendar is
 * handled apart from the data exchange: OnInitDialog sets its day and ReadChoice reads it. The
 * period window moves both of its dates through DoDataExchange.
 */
#include "dialogs/DlgSetDate.h"

#include "controls/FormPlacement.h"
#include "params/Parameters.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>
#include <utility>

namespace {

// A value of 0.0 counts as no date, even though it may be valid. The window's constructor starts
// with it, so a window without a proposal opens on tomorrow.
bool IsDateSet(const trv::OleDate& date)
{
    return date.IsValid() && date.GetValue() != 0.0;
}

QDate CalendarDay(const trv::OleDate& date)
{
    return QDate(date.GetYear(), date.GetMonth(), date.GetDay());
}

// The buttons are 80 wide with a gap of 10: an okLeft of 110 puts OK at 110 and Cancel at 200,
// ending at 280 in the 300 wide forms.
void AddOkCancel(QDialog& dialog, int top, int okLeft)
{
    auto* ok = new QPushButton("ButtonOK");
    ok->setDefault(true);
    Placed(dialog, IDOK, QRect(okLeft, top, 80, 25), ok);
    Placed(dialog, IDCANCEL, QRect(okLeft + 90, top, 80, 25), new QPushButton("ButtonCancel"));
}

void BuildSetDateForm(QDialog& dialog)
{
    using W = CSetDateWindow;
    dialog.setWindowTitle("SelectDate");
    dialog.resize(300, 300);
    Placed(dialog, W::kCalendarId, QRect(10, 10, 280, 200), new QCalendarWidget);
    Placed(dialog, W::kDaysLabelId, QRect(10, 222, 180, 22), new QLabel("SchedulingPeriod"));
    Placed(dialog, W::kDaysId, QRect(196, 220, 94, 24), new QLineEdit);
    // Takes the same place as the days label and edit. OnInitDialog never shows both, as this box
    // needs the pickOnly mode and the others need a different one.
    Placed(dialog, W::kOnlyGroupingId, QRect(10, 222, 280, 22), new QCheckBox("OnlyGrouping"));
    AddOkCancel(dialog, 262, 110);
}

void BuildSetDatePeriodForm(QDialog& dialog)
{
    using W = CDlgSetDatePeriod;
    dialog.setWindowTitle("SelectDateRange");
    dialog.resize(300, 120);
    (new QLabel("From:", &dialog))->setGeometry(10, 12, 80, 22);
    (new QLabel("To:", &dialog))->setGeometry(10, 44, 80, 22);
    for (const auto& [id, top] : {std::pair{W::kFromId, 12}, std::pair{W::kToId, 44}}) {
        auto* picker = new QDateEdit;
        // Qt's drop-down calendar has no "today" line to hide.
        picker->setCalendarPopup(true);
        Placed(dialog, id, QRect(100, top, 190, 22), picker);
    }
    AddOkCancel(dialog, 84, 110);
}

} // namespace

void RegisterSetDateForms()
{
    RegisterDialogForm(CSetDateWindow::kTemplateId, BuildSetDateForm);
    RegisterDialogForm(CDlgSetDatePeriod::kTemplateId, BuildSetDatePeriodForm);
}

// ---- One day --------------------------------------------------------------------------------

CSetDateWindow::CSetDateWindow(CDlgSetDate::EMode mode, QWidget* parent)
    : CGeneralDlg(kTemplateId, parent), m_mode(mode), m_chosenDate(0.0)
{
}

// Has to run before DoModal, because OnInitDialog works out the first day and the number of days
// from these members. The period is kept apart from m_days, which holds the answer.
void CSetDateWindow::Propose(const CDlgSetDate::TChoice& choice)
{
    m_chosenDate = choice.date;
    m_proposedPeriod = choice.periodDays;
    m_onlyGrouping = choice.checked ? 1 : 0;
}

CDlgSetDate::TChoice CSetDateWindow::Choice() const
{
    CDlgSetDate::TChoice choice;
    choice.date = m_chosenDate;
    choice.periodDays = m_days;
    choice.checked = m_onlyGrouping != 0;
    return choice;
}

bool CSetDateWindow::OnInitDialog()
{
    CGeneralDlg::OnInitDialog();
    // An OleDate value counts days, with the time of day as the fraction. Rounding down and adding
    // one gives tomorrow at midnight: 45000.75 becomes 45000, then 45001.
    const trv::OleDate tomorrow(std::floor(trv::OleDate::GetCurrentTime().GetValue()) + 1.0);
    const trv::OleDate first = IsDateSet(m_chosenDate) ? m_chosenDate : tomorrow;
    // An empty caption keeps the title the form was built with.
    if (!m_title.empty())
        setWindowTitle(QString::fromStdString(m_title));
    if (auto* calendar = qobject_cast<QCalendarWidget*>(GetDlgItem(kCalendarId)))
        calendar->setSelectedDate(CalendarDay(first));
    const CUserParameters& parameters = UserParameters();
    const bool severalDays = parameters.SchedulingTime != 0;
    // The plan's own days when it has some ("SchedulingPeriod" of an opened plan), else the
    // parameters' default.
    const int planDays = m_proposedPeriod > 0 ? m_proposedPeriod : parameters.AvailableDays;
    // With SchedulingTime set and AvailableDays at 5, a proposed period of 3 gives 3, 0 gives 5
    // and -1 gives 1. With SchedulingTime at 0 the result is 1 whatever was proposed.
    m_days = severalDays && m_proposedPeriod != -1 ? planDays : 1;
    const bool dateOnly = m_mode == CDlgSetDate::EMode::pickOnly;
    // The pickOnly mode hides the edit even when m_days is above 1; Choice then returns that
    // number unedited.
    for (int id : {kDaysId, kDaysLabelId})
        if (QWidget* control = GetDlgItem(id))
            control->setVisible(severalDays && !dateOnly);
    if (QWidget* grouping = GetDlgItem(kOnlyGroupingId))
        grouping->setVisible(dateOnly);
    // Comes after the visibility is set, because DoDataExchange leaves out the days edit while it
    // is hidden.
    UpdateData(false);
    return true;
}

void CSetDateWindow::DoDataExchange(CDataExchange& exchange)
{
    CGeneralDlg::DoDataExchange(exchange);
    // Hidden, the edit keeps the one day it was given.
    if (QWidget* days = GetDlgItem(kDaysId); days != nullptr && !days->isHidden())
        DDX_Text(exchange, kDaysId, m_days);
    // Exchanged in both modes, so a proposed tick comes back unchanged when the box is hidden.
    DDX_Check(exchange, kOnlyGroupingId, m_onlyGrouping);
}

bool CSetDateWindow::ReadChoice()
{
    // A refused value ends the reading here, before the chosen date is touched.
    if (!UpdateData(true))
        return false;
    // Without a calendar the three parts keep their starting values, 1 January 1980.
    if (const auto* calendar = qobject_cast<QCalendarWidget*>(GetDlgItem(kCalendarId))) {
        const QDate day = calendar->selectedDate();
        m_year = day.year();
        m_month = day.month();
        m_day = day.day();
    }
    // A day that cannot be a date leaves the answer invalid, as the caller expects.
    m_chosenDate.SetDate(m_year, m_month, m_day);
    return true;
}

void CSetDateWindow::OnOK()
{
    // The base OnOK is skipped after a refused value, so the window stays open for a correction.
    if (!ReadChoice())
        return;
    CGeneralDlg::OnOK();
}

bool CSetDateDialog::DoModal(EMode mode, const std::string& caption, TChoice& choice)
{
    CSetDateWindow window(mode, m_parent);
    window.m_title = caption;
    window.Propose(choice);
    if (window.DoModal() != IDOK)
        return false;
    choice = window.Choice();
    return true;
}

bool CSetDateDialog::DoModalPeriod(trv::OleDate& from, trv::OleDate& to)
{
    CDlgSetDatePeriod window(m_parent);
    // The caller's dates replace the current time that the constructor put in both members.
    window.m_from = from;
    window.m_to = to;
    if (window.DoModal() != IDOK)
        return false;
    from = window.m_from;
    to = window.m_to;
    return true;
}

// ---- A period -------------------------------------------------------------------------------

CDlgSetDatePeriod::CDlgSetDatePeriod(QWidget* parent)
    : CGeneralDlg(kTemplateId, parent), m_from(trv::OleDate::GetCurrentTime()), m_to(m_from)
{
}

bool CDlgSetDatePeriod::OnInitDialog()
{
    CGeneralDlg::OnInitDialog();
    // Sets a fixed day, month, year order in place of the locale's own format; this changes the
    // display, not the stored date.
    for (int id : {kFromId, kToId})
        if (auto* picker = qobject_cast<QDateEdit*>(GetDlgItem(id)))
            picker->setDisplayFormat("dd/MM/yyyy");
    UpdateData(false);
    return true;
}

void CDlgSetDatePeriod::DoDataExchange(CDataExchange& exchange)
{
    CGeneralDlg::DoDataExchange(exchange);
    DDX_DateTime(exchange, kToId, m_to);
    DDX_DateTime(exchange, kFromId, m_from);
}
