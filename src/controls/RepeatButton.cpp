#include "controls/RepeatButton.h"

#include "controls/GeneralDlg.h"

#include <QCursor>
#include <QMouseEvent>

CRepeatButton::CRepeatButton(QWidget* parent) : QPushButton(parent)
{
    m_delayTimer.setInterval(kDelayMilliseconds);
    m_repeatTimer.setInterval(kRepeatMilliseconds);
    connect(&m_delayTimer, &QTimer::timeout, this, [this] { OnTimer(kDelayTimerId); });
    connect(&m_repeatTimer, &QTimer::timeout, this, [this] { OnTimer(kRepeatTimerId); });
}

void CRepeatButton::OnTimer(int timerId)
{
    if (!rect().contains(mapFromGlobal(QCursor::pos())))
        return;
    if (timerId == kDelayTimerId) {
        m_delayTimer.stop();
        m_repeatTimer.start();
        return;
    }
    if (timerId == kRepeatTimerId)
        SendCommand();
}

bool CRepeatButton::IsTimerRunning(int timerId) const
{
    if (timerId == kDelayTimerId)
        return m_delayTimer.isActive();
    if (timerId == kRepeatTimerId)
        return m_repeatTimer.isActive();
    return false;
}

void CRepeatButton::mousePressEvent(QMouseEvent* event)
{
    // A double click arrives here too (QWidget passes it on as a press).
    if (event->button() == Qt::LeftButton)
        m_delayTimer.start();
    QPushButton::mousePressEvent(event);
}

void CRepeatButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        StopTimers();
    QPushButton::mouseReleaseEvent(event);
}

void CRepeatButton::focusOutEvent(QFocusEvent* event)
{
    StopTimers();
    QPushButton::focusOutEvent(event);
}

void CRepeatButton::changeEvent(QEvent* event)
{
    // A button disabled while held (the last record reached) gets no release: it must not go
    // on sending commands.
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        StopTimers();
    QPushButton::changeEvent(event);
}

void CRepeatButton::hideEvent(QHideEvent* event)
{
    StopTimers();
    QPushButton::hideEvent(event);
}

void CRepeatButton::StopTimers()
{
    m_delayTimer.stop();
    m_repeatTimer.stop();
}

void CRepeatButton::SendCommand()
{
    bool ok = false;
    const int id = objectName().toInt(&ok);
    if (!ok || id <= 0)
        return;
    // The button may sit in a frame or a group inside its dialog.
    for (QWidget* ancestor = parentWidget(); ancestor != nullptr;
         ancestor = ancestor->parentWidget())
        if (auto* dialog = qobject_cast<CGeneralDlg*>(ancestor)) {
            dialog->OnCommand(id);
            return;
        }
}
