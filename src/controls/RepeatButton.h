#pragma once

#include <QPushButton>
#include <QTimer>

// A push button that keeps sending its command while it is held: after a first delay, then at a
// quick pace, each repeat reaches the dialog's OnCommand with the button's id. Releasing it over
// the button still gives the ordinary click.
class CRepeatButton : public QPushButton
{
    Q_OBJECT

  public:
    static constexpr int kDelayTimerId = 32983;
    static constexpr int kRepeatTimerId = 32984;
    static constexpr int kDelayMilliseconds = 500;
    static constexpr int kRepeatMilliseconds = 50;

    explicit CRepeatButton(QWidget* parent = nullptr);

    // A tick of one of the two timers; a tick while the cursor is off the button is ignored,
    // the timers keep running so that repeating resumes when it comes back.
    void OnTimer(int timerId);
    bool IsTimerRunning(int timerId) const;

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void StopTimers();
    void SendCommand();

    QTimer m_delayTimer;
    QTimer m_repeatTimer;
};
