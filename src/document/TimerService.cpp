/*
 * Keeps periodic timers by id in two ways: on Qt's event loop, and on a clock that moves only
 * through Advance. The Qt service stores the Qt timer behind each id, and timerEvent maps a tick
 * back to the caller's id. In both, SetTimer kills the id first, so an id has at most one timer,
 * and ticks leave through Fire.
 */
#include "document/TimerService.h"

#include <QAbstractEventDispatcher>
#include <QTimerEvent>

#include <algorithm>

// ---- On the Qt event loop -----------------------------------------------------------------------

CQtTimerService::~CQtTimerService()
{
    for (const auto& [id, armed] : m_timers)
        if (armed.qtId != 0)
            killTimer(armed.qtId);
}

void CQtTimerService::SetTimer(unsigned id, int milliseconds)
{
    // Overwriting the entry alone would leave the old Qt timer running with no id to map it to.
    KillTimer(id);
    TArmed armed{std::max(milliseconds, 0), 0};
    // A timer armed without a dispatcher keeps qtId 0; it starts only if SetTimer is called again
    // once one exists.
    if (QAbstractEventDispatcher::instance(thread()) != nullptr)
        armed.qtId = startTimer(armed.periodMs, Qt::PreciseTimer);
    m_timers[id] = armed;
}

void CQtTimerService::KillTimer(unsigned id)
{
    const auto found = m_timers.find(id);
    if (found == m_timers.end())
        return;
    if (found->second.qtId != 0)
        killTimer(found->second.qtId);
    m_timers.erase(found);
}

std::map<unsigned, int> CQtTimerService::ArmedTimers() const
{
    std::map<unsigned, int> periods;
    for (const auto& [id, armed] : m_timers)
        periods[id] = armed.periodMs;
    return periods;
}

void CQtTimerService::timerEvent(QTimerEvent* event)
{
    for (const auto& [id, armed] : m_timers)
        if (armed.qtId == event->timerId()) {
            Fire(id);
            // Leave at once: the handler may have erased or replaced the entry this loop stands
            // on.
            return;
        }
}

// ---- On a clock the test moves ------------------------------------------------------------------

void CManualTimerService::SetTimer(unsigned id, int milliseconds)
{
    KillTimer(id);
    const int period = std::max(milliseconds, 0);
    m_timers.push_back({id, period, m_nowMs + period, m_nextOrder++});
    m_armings.emplace_back(id, period);
}

void CManualTimerService::KillTimer(unsigned id)
{
    std::erase_if(m_timers, [id](const TArmed& armed) { return armed.id == id; });
}

bool CManualTimerService::IsArmed(unsigned id) const
{
    return Find(id) != nullptr;
}

std::map<unsigned, int> CManualTimerService::ArmedTimers() const
{
    std::map<unsigned, int> periods;
    for (const TArmed& armed : m_timers)
        periods[armed.id] = armed.periodMs;
    return periods;
}

std::int64_t CManualTimerService::DueIn(unsigned id) const
{
    const TArmed* armed = Find(id);
    return armed ? armed->dueMs - m_nowMs : -1;
}

const CManualTimerService::TArmed* CManualTimerService::Find(unsigned id) const
{
    const auto found = std::find_if(m_timers.begin(), m_timers.end(),
                                    [id](const TArmed& armed) { return armed.id == id; });
    return found == m_timers.end() ? nullptr : &*found;
}

int CManualTimerService::NextDue(std::int64_t untilMs) const
{
    int next = -1;
    for (int index = 0; index < static_cast<int>(m_timers.size()); ++index) {
        const TArmed& armed = m_timers[index];
        if (armed.dueMs > untilMs)
            continue;
        if (next < 0 || armed.dueMs < m_timers[next].dueMs ||
            (armed.dueMs == m_timers[next].dueMs && armed.order < m_timers[next].order))
            next = index;
    }
    return next;
}

// With a 100 ms timer armed at 0, Advance(250) ticks at 100 and 200, returns 2 and leaves the
// clock at 250, so DueIn gives 50.
int CManualTimerService::Advance(std::int64_t milliseconds)
{
    const std::int64_t untilMs = m_nowMs + milliseconds;
    int ticks = 0;
    // Searched afresh after each tick, so a timer the handler arms within the window fires too.
    for (int index = NextDue(untilMs); index >= 0; index = NextDue(untilMs)) {
        TArmed& due = m_timers[index];
        // The id is copied and the next due time set before Fire, because a handler that changes
        // the list can invalidate the reference.
        const unsigned id = due.id;
        m_nowMs = due.dueMs;
        // The next tick is due one period on (at least 1 ms, so a 0 ms timer cannot spin).
        due.dueMs = m_nowMs + std::max(due.periodMs, 1);
        ++ticks;
        Fire(id); // may kill or re-arm any timer
    }
    m_nowMs = untilMs;
    return ticks;
}
