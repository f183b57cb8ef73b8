/*
 * Turns progress reports into changes of two labels and a bar, from whichever thread they come.
 * Caption and position calls act at once on the dialog's own thread; from another thread they are
 * queued and take effect when that thread's event loop runs. Positions travel as a percentage
 * through PostMessage and Dispatch to OnProgress. Cancelling clears an atomic flag that the work
 * has to poll.
 */
#include "controls/DlgWait.h"

#include "controls/ColorProgressBar.h"
#include "controls/FormPlacement.h"

#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QThread>

CDlgWait::CDlgWait(QWidget* parent, unsigned templateId) : CGeneralDlg(templateId, parent) {}

bool CDlgWait::OnGuiThread() const
{
    return QThread::currentThread() == thread();
}

void CDlgWait::SetCaption(std::string_view caption)
{
    // Copied because the queued call may run after the characters behind the view are gone.
    std::string text(caption);
    if (OnGuiThread()) {
        SetText(text);
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, text = std::move(text)] { SetText(text); }, Qt::QueuedConnection);
}

void CDlgWait::SetPosition(long long position, long long total)
{
    // A total of zero or less gives 0 rather than a division by zero; 50 of 200 gives 5000 / 200 =
    // 25.
    const long long percent = total > 0 ? position * 100 / total : 0;
    PostMessage(kProgressMessage, percent);
}

void CDlgWait::PostMessage(unsigned message, long long wParam)
{
    if (OnGuiThread()) {
        Dispatch(message, wParam);
        // Work on the GUI thread keeps the window alive between its steps.
        PumpPendingMessages();
        return;
    }
    // A worker reporting often sends the same percentage many times: queue each one once.
    if (message == kProgressMessage && m_lastPosted.exchange(wParam) == wParam)
        return;
    // m_lastPosted starts at -1, so a first report of 0 still gets through the test above.
    QMetaObject::invokeMethod(
        this, [this, message, wParam] { Dispatch(message, wParam); }, Qt::QueuedConnection);
}

void CDlgWait::Dispatch(unsigned message, long long wParam)
{
    if (message == kProgressMessage)
        OnProgress(wParam);
}

void CDlgWait::OnProgress(long long position)
{
    Q_ASSERT_X(OnGuiThread(), "CDlgWait::OnProgress", "widgets are touched on the GUI thread only");
    if (CColorProgressBar* bar = GetBar())
        bar->SetPos(static_cast<int>(position));
}

void CDlgWait::SetText(const std::string& text)
{
    Q_ASSERT_X(OnGuiThread(), "CDlgWait::SetText", "widgets are touched on the GUI thread only");
    // The cast yields null when the form has no such label, and the text is then dropped.
    if (auto* label = qobject_cast<QLabel*>(GetDlgItem(kTextId)))
        label->setText(QString::fromStdString(text));
}

void CDlgWait::SetDetail(const std::string& text)
{
    Q_ASSERT_X(OnGuiThread(), "CDlgWait::SetDetail", "widgets are touched on the GUI thread only");
    if (auto* label = qobject_cast<QLabel*>(GetDlgItem(kDetailId)))
        label->setText(QString::fromStdString(text));
}

CColorProgressBar* CDlgWait::GetBar() const
{
    return qobject_cast<CColorProgressBar*>(GetDlgItem(kBarId));
}

void CDlgWait::OnCancel()
{
    // Returning here leaves m_running set, so the work carries on as if nothing was pressed.
    if (m_cancelLocked)
        return;
    m_running = false;
    CGeneralDlg::OnCancel();
}

void CDlgWait::OnCancelButton()
{
    // Unlocking first lets the button past the test in OnCancel; the lock stays off afterwards.
    m_cancelLocked = false;
    OnCancel();
}

bool CDlgWait::OnCommand(int id)
{
    if (id == kCancelButtonId) {
        OnCancelButton();
        return true;
    }
    return CGeneralDlg::OnCommand(id);
}

void BuildWaitForm(QDialog& dialog)
{
    dialog.setWindowTitle("Waiting");
    dialog.resize(320, 130);
    Placed(dialog, CDlgWait::kTextId, QRect(10, 10, 300, 18), new QLabel("CheckingOneNode"));
    Placed(dialog, CDlgWait::kDetailId, QRect(10, 32, 300, 18), new QLabel);
    Placed(dialog, CDlgWait::kBarId, QRect(10, 58, 300, 20), new CColorProgressBar);
    auto* cancel = new QPushButton("ButtonCancel");
    // Enter must not press Cancel through the focused button.
    cancel->setAutoDefault(false);
    Placed(dialog, CDlgWait::kCancelButtonId, QRect(120, 92, 80, 25), cancel);
}
