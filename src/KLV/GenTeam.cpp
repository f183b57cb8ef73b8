#include "KLV/GenTeam.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

// One loop handed to the members.
struct TLoop
{
    TThreadTeam::ESchedule schedule;
    std::int64_t count;
    int members;
    void* context;
    void (*start)(void*, int);
    void (*body)(void*, std::int64_t, int);
    std::atomic<std::int64_t> next{0}; // the dynamic schedule's next iteration
};

// Set on pool threads and on a thread while it runs a loop, so that a loop inside a body runs
// on the member alone instead of raising a team of teams.
thread_local bool tInsideLoop = false;

// noexcept: an exception leaving a member would leave the others on a loop that is gone.
void RunMember(TLoop& loop, int thread) noexcept
{
    loop.start(loop.context, thread);
    if (loop.schedule == TThreadTeam::ESchedule::Static) {
        const std::int64_t members = loop.members;
        std::int64_t size = loop.count / members;
        std::int64_t longer = loop.count % members;
        if (thread < longer) {
            ++size;
            longer = 0;
        }
        const std::int64_t first = size * thread + longer;
        for (std::int64_t i = first; i < first + size; ++i)
            loop.body(loop.context, i, thread);
        return;
    }
    for (;;) {
        const std::int64_t i = loop.next.fetch_add(1, std::memory_order_relaxed);
        if (i >= loop.count)
            return;
        loop.body(loop.context, i, thread);
    }
}

// Waits until value differs from seen and returns it: a short spin (a loop's members usually
// finish close together), then a sleep in the kernel, so an idle thread never holds a
// processor for long.
template <class T> T AwaitChange(const std::atomic<T>& value, T seen)
{
    constexpr auto kSpin = std::chrono::microseconds(20);
    const auto spinEnd = std::chrono::steady_clock::now() + kSpin;
    for (int round = 1;; ++round) {
        const T now = value.load(std::memory_order_acquire);
        if (now != seen)
            return now;
        if (round % 64 == 0 && std::chrono::steady_clock::now() >= spinEnd)
            break;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    for (;;) {
        value.wait(seen, std::memory_order_acquire);
        const T now = value.load(std::memory_order_acquire);
        if (now != seen)
            return now;
    }
}

// The helper threads of one calling thread, kept from loop to loop.
class TPool
{
  public:
    ~TPool()
    {
        m_stop = true;
        m_round.fetch_add(1, std::memory_order_release);
        m_round.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
    }

    void Run(TLoop& loop)
    {
        const int helpers = loop.members - 1;
        while (static_cast<int>(m_threads.size()) < helpers) {
            const int index = static_cast<int>(m_threads.size());
            m_threads.emplace_back([this, index, round = m_round.load()] { Serve(index, round); });
        }
        m_loop = &loop;
        m_pending.store(static_cast<int>(m_threads.size()), std::memory_order_relaxed);
        m_round.fetch_add(1, std::memory_order_release);
        m_round.notify_all();
        RunMember(loop, 0);
        // Every helper, member or not, has let go of the loop before it leaves this frame.
        for (int pending = m_pending.load(std::memory_order_acquire); pending != 0;)
            pending = AwaitChange(m_pending, pending);
    }

  private:
    void Serve(int index, unsigned round)
    {
        tInsideLoop = true;
        for (;;) {
            round = AwaitChange(m_round, round);
            if (m_stop)
                return;
            TLoop& loop = *m_loop;
            if (index + 1 < loop.members)
                RunMember(loop, index + 1);
            if (m_pending.fetch_sub(1, std::memory_order_acq_rel) == 1)
                m_pending.notify_one();
        }
    }

    std::vector<std::thread> m_threads;
    std::atomic<unsigned> m_round{0};
    std::atomic<int> m_pending{0};
    TLoop* m_loop = nullptr; // published by m_round
    bool m_stop = false;     // published by m_round
};

} // namespace

TThreadTeam::TThreadTeam(int size) : m_size(std::max(size, 1)) {}

void TThreadTeam::RunLoop(ESchedule schedule, std::int64_t count, void* context, TStartFn start,
                          TBodyFn body) const
{
    TLoop loop{schedule, count, tInsideLoop ? 1 : m_size, context, start, body};
    if (loop.members == 1) {
        RunMember(loop, 0);
        return;
    }
    thread_local TPool pool;
    tInsideLoop = true;
    pool.Run(loop);
    tInsideLoop = false;
}
