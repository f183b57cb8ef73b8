#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

// Periodic timers by id, as the main window's timers were: a timer fires every period until it
// is killed; arming an armed id restarts it with the new period. Ticks reach one handler on the
// thread that owns the service (the main thread).
class TimerService
{
  public:
    using Handler = std::function<void(unsigned id)>;

    virtual ~TimerService() = default;
    void SetHandler(Handler handler) { m_handler = std::move(handler); }
    virtual void SetTimer(unsigned id, int milliseconds) = 0;
    virtual void KillTimer(unsigned id) = 0;
    virtual bool IsArmed(unsigned id) const = 0;
    // The armed timers' periods, by id.
    virtual std::map<unsigned, int> ArmedTimers() const = 0;

  protected:
    void Fire(unsigned id) const
    {
        if (m_handler)
            m_handler(id);
    }

  private:
    Handler m_handler;
};

// Timers on the Qt event loop of the thread that made the service. Without an event loop
// (a headless tool before its application exists) timers are kept as armed but never fire.
class CQtTimerService : public QObject, public TimerService
{
  public:
    CQtTimerService() = default;
    ~CQtTimerService() override;

    void SetTimer(unsigned id, int milliseconds) override;
    void KillTimer(unsigned id) override;
    bool IsArmed(unsigned id) const override { return m_timers.contains(id); }
    std::map<unsigned, int> ArmedTimers() const override;

  protected:
    void timerEvent(QTimerEvent* event) override;

  private:
    struct TArmed
    {
        int periodMs = 0;
        int qtId = 0; // 0: no event loop to run it
    };
    std::map<unsigned, TArmed> m_timers;
};

// Timers on a clock the caller moves, for tests: Advance fires what falls due, in time order
// (ties in arming order), each periodic timer as many times as its period fits.
class CManualTimerService : public TimerService
{
  public:
    void SetTimer(unsigned id, int milliseconds) override;
    void KillTimer(unsigned id) override;
    bool IsArmed(unsigned id) const override;
    std::map<unsigned, int> ArmedTimers() const override;

    // Fires the timers due within the next `milliseconds`; the number of ticks.
    int Advance(std::int64_t milliseconds);
    // Fires the timer now, as the loop would when it falls due.
    void FireNow(unsigned id) { Fire(id); }
    // Every SetTimer call so far: id and period.
    const std::vector<std::pair<unsigned, int>>& Armings() const { return m_armings; }
    // Milliseconds until the timer falls due; -1 when it is not armed.
    std::int64_t DueIn(unsigned id) const;
    std::int64_t NowMs() const { return m_nowMs; }

  private:
    struct TArmed
    {
        unsigned id = 0;
        int periodMs = 0;
        std::int64_t dueMs = 0;
        std::uint64_t order = 0;
    };
    const TArmed* Find(unsigned id) const;
    // The index of the timer that falls due first by `untilMs`; -1 when none does.
    int NextDue(std::int64_t untilMs) const;

    std::vector<TArmed> m_timers;
    std::vector<std::pair<unsigned, int>> m_armings;
    std::int64_t m_nowMs = 0;
    std::uint64_t m_nextOrder = 0;
};
