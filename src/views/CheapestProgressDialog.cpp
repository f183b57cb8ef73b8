/*
 * Shows the progress of an insertion that may run on a thread other than the window's. OnStart,
 * OnProgress and OnEnd touch atomics at most and pass the widget work through Deliver to
 * ShowStart, ShowProgress and ShowEnd, which own the plain counters. Answers travel the other way:
 * OnCommand and OnCancel write atomics. One insertion may call OnStart for several lists before
 * OnEnd closes the run.
 */
#include "views/CheapestProgressDialog.h"

#include "KLV/Translate.h"
#include "controls/ColorProgressBar.h"
#include "controls/FormPlacement.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QThread>

#include <algorithm>
#include <cmath>

CheapestProgressDialog::CheapestProgressDialog(QWidget* parent) : CGeneralDlg(kTemplateId, parent)
{
}

CColorProgressBar* CheapestProgressDialog::OrdersBar() const
{
    return qobject_cast<CColorProgressBar*>(GetDlgItem(kOrdersBarId));
}

CColorProgressBar* CheapestProgressDialog::TimeBar() const
{
    return qobject_cast<CColorProgressBar*>(GetDlgItem(kTimeBarId));
}

void CheapestProgressDialog::Deliver(std::function<void()> update)
{
    // Queued even on the window's own thread, so updates run in the order they were posted. With
    // the dialog as context object, Qt drops calls still pending when it is destroyed.
    QMetaObject::invokeMethod(this, std::move(update), Qt::QueuedConnection);
    if (QThread::currentThread() == thread())
        PumpPendingMessages();
}

void CheapestProgressDialog::OnStart(int count, int seconds)
{
    // The first list of an insertion starts with the box cleared and no Cancel; a later list of
    // the same insertion keeps both.
    const bool first = !m_running.exchange(true);
    // Cleared before the update is queued: if ShowStart did it, the insertion could still read a
    // Cancel left from the previous run.
    if (first) {
        m_endProcess = false;
        m_cancelled = false;
    }
    Deliver([this, count, seconds, first] { ShowStart(count, seconds, first); });
}

void CheapestProgressDialog::OnProgress(int placed, double elapsedSeconds)
{
    // Whole seconds already completed: 12.7 gives 12, and a negative time counts as 0.
    const int seconds = static_cast<int>(std::floor(std::max(elapsedSeconds, 0.0)));
    Deliver([this, placed, seconds] { ShowProgress(placed, seconds); });
}

void CheapestProgressDialog::OnEnd()
{
    // Makes the next OnStart a first one again.
    m_running = false;
    Deliver([this] { ShowEnd(); });
}

void CheapestProgressDialog::SetText(int id, const std::string& text)
{
    if (auto* label = qobject_cast<QLabel*>(GetDlgItem(id)))
        label->setText(QString::fromStdString(text));
}

void CheapestProgressDialog::ShowStart(int count, int seconds, bool first)
{
    // The window is created on first use. If that fails, the later updates find it uninitialised
    // and do nothing.
    if (!IsInitialised() && !Create(parentWidget()))
        return;
    m_count = count;
    m_maximum = seconds;
    // No orders to place: the work is done, the bar full rather than a division by zero.
    if (CColorProgressBar* bar = OrdersBar()) {
        bar->SetRange(0, std::max(count, 0));
        bar->SetStep(1);
        bar->SetFraction(count > 0 ? 0.0f : 1.0f);
    }
    if (CColorProgressBar* bar = TimeBar()) {
        bar->SetRange(0, kTimeBarSeconds);
        bar->SetStep(1);
        bar->SetFraction(0.0f);
    }
    // Brings the box in line with m_endProcess, which OnStart has already cleared.
    if (first)
        if (auto* box = qobject_cast<QCheckBox*>(GetDlgItem(kEndProcessId)))
            box->setChecked(false);
    SetText(kOrdersTextId, std::string());
    SetText(kTimeTextId, std::string());
    // A window already on screen stays where the user moved it.
    if (isVisible())
        return;
    if (const QScreen* screen =
            parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
}

void CheapestProgressDialog::ShowProgress(int placed, int seconds)
{
    if (!IsInitialised())
        return;
    // placed counts the orders done, so the first shows 1; the seconds are shown begun.
    SetText(kOrdersTextId, TranslateFormat("AlreadyInsertedOrders", placed, m_count));
    SetText(kTimeTextId, TranslateFormat("MaximumAllowedTime", seconds + 1, m_maximum));
    if (CColorProgressBar* bar = OrdersBar())
        bar->SetFraction(m_count > 0 ? std::min(1.0f, static_cast<float>(placed) / m_count) : 1.0f);
    // The bar follows its fixed span, not m_maximum: 74 completed seconds give 75/300 = 0.25, and
    // from 299 on it stays full while the text counts on.
    if (CColorProgressBar* bar = TimeBar())
        bar->SetFraction(
            std::min(1.0f, static_cast<float>(seconds + 1) / static_cast<float>(kTimeBarSeconds)));
}

void CheapestProgressDialog::ShowEnd()
{
    if (IsInitialised())
        hide();
}

bool CheapestProgressDialog::OnCommand(int id)
{
    if (id != kEndProcessId)
        return CGeneralDlg::OnCommand(id);
    // Copied to the atomic here so that the insertion's thread never has to touch the widget.
    if (auto* box = qobject_cast<QCheckBox*>(GetDlgItem(kEndProcessId)))
        m_endProcess = box->isChecked();
    return true;
}

void CheapestProgressDialog::OnCancel()
{
    // Cleared before m_cancelled is set, so a thread that sees the cancellation does not also see
    // the old permission to run on.
    m_endProcess = false;
    m_cancelled = true;
    if (auto* box = qobject_cast<QCheckBox*>(GetDlgItem(kEndProcessId)))
        box->setChecked(false);
    CGeneralDlg::OnCancel();
}

void BuildCheapestProgressForm(QDialog& dialog)
{
    using D = CheapestProgressDialog;
    dialog.setWindowTitle("CheapestDlg");
    dialog.resize(380, 170);
    // The control types matter: the lookups cast to QLabel, QCheckBox or CColorProgressBar and
    // silently skip a control of another type.
    Placed(dialog, D::kOrdersTextId, QRect(10, 10, 360, 20), new QLabel("AlreadyInsertedOrders"));
    Placed(dialog, D::kOrdersBarId, QRect(10, 32, 360, 18), new CColorProgressBar);
    Placed(dialog, D::kTimeTextId, QRect(10, 60, 360, 20), new QLabel("MaximumAllowedTime"));
    Placed(dialog, D::kTimeBarId, QRect(10, 82, 360, 18), new CColorProgressBar);
    Placed(dialog, D::kEndProcessId, QRect(10, 112, 360, 22), new QCheckBox("EndProcess"));
    Placed(dialog, IDCANCEL, QRect(290, 135, 80, 25), new QPushButton("ButtonCancel"));
}
