#include "KLV/GenTeam.h"

#include "KLV/TeamSitOut.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

std::int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// What a member of a dynamic loop tells the others, on a cache line of its own: when its
// current iteration should end and its mean time per iteration so far.
struct alignas(64) TMemberPace
{
    static constexpr std::int64_t kGone = INT64_MAX; // left the loop
    std::atomic<std::int64_t> busyUntil{0};
    std::atomic<std::int64_t> pace{0}; // 0 until an iteration is done
};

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
    TMemberPace* paces = nullptr;      // per member, for a dynamic loop of several members
    std::atomic<int> inLoop{0};        // members that have not left it early
    bool onTime = false;               // TThreadTeam::EJoin::OnTime
    std::atomic<int> nextBlock{0};     // a static loop's next block, when members come on time
    const std::atomic<std::int64_t>* end = nullptr; // lowered by the body to cut the loop short
};

// Where the loop's iterations end now.
std::int64_t LoopEnd(const TLoop& loop)
{
    return loop.end ? std::min(loop.count, loop.end->load(std::memory_order_relaxed)) : loop.count;
}

// How many iterations the other members still in the loop would finish, from their paces so
// far, before this member could finish one more. A member long past its expected end (held by
// a busy processor) counts for none.
std::int64_t IterationsOthersFinishFirst(const TLoop& loop, int thread, std::int64_t now,
                                         std::int64_t pace)
{
    std::int64_t iterations = 0;
    for (int k = 0; k < loop.members; ++k) {
        const std::int64_t busyUntil = loop.paces[k].busyUntil.load(std::memory_order_relaxed);
        const std::int64_t otherPace = loop.paces[k].pace.load(std::memory_order_relaxed);
        if (k == thread || busyUntil == TMemberPace::kGone || otherPace <= 0 ||
            busyUntil + otherPace / 2 < now)
            continue;
        iterations +=
            std::max<std::int64_t>(0, (now + pace - std::max(now, busyUntil)) / otherPace);
    }
    return iterations;
}

// Leaves the loop unless this member is the last one in it.
bool LeaveLoop(TLoop& loop)
{
    if (loop.inLoop.fetch_sub(1, std::memory_order_acq_rel) > 1)
        return true;
    loop.inLoop.fetch_add(1, std::memory_order_relaxed);
    return false;
}

// One iteration at a time to whichever member is free. A member slower than the others (its
// processor busy with other work, or slower) stops taking iterations once the others would
// finish all that are left before it finished one: a last iteration on the slowest member
// holds the whole loop back.
void RunDynamic(TLoop& loop, int thread)
{
    // Iterations per member left at which the others' paces are read: before, every member
    // surely has work, and reading them costs a cache miss per member.
    constexpr std::int64_t kTailWindow = 16;
    if (!loop.paces) {
        for (std::int64_t i;
             (i = loop.next.fetch_add(1, std::memory_order_relaxed)) < LoopEnd(loop);)
            loop.body(loop.context, i, thread);
        return;
    }
    TMemberPace& mine = loop.paces[thread];
    std::int64_t done = 0;
    std::int64_t firstStart = 0;
    for (;;) {
        const std::int64_t now = NowNs();
        const std::int64_t pace = done > 0 ? (now - firstStart) / done : 0;
        const std::int64_t left = LoopEnd(loop) - loop.next.load(std::memory_order_relaxed);
        if (left <= 0)
            break;
        if (pace > 0 && left <= kTailWindow * loop.members &&
            IterationsOthersFinishFirst(loop, thread, now, pace) >= left && LeaveLoop(loop))
            break;
        const std::int64_t i = loop.next.fetch_add(1, std::memory_order_relaxed);
        if (i >= LoopEnd(loop))
            break;
        if (done == 0)
            firstStart = now;
        mine.pace.store(pace, std::memory_order_relaxed);
        mine.busyUntil.store(now + pace, std::memory_order_relaxed);
        loop.body(loop.context, i, thread);
        ++done;
    }
    mine.busyUntil.store(TMemberPace::kGone, std::memory_order_relaxed);
}

// Set on pool threads and on a thread while it runs a loop, so that a loop inside a body runs
// on the member alone instead of raising a team of teams.
thread_local bool tInsideLoop = false;

// The static schedule's block-th contiguous block, run by thread.
void RunBlock(TLoop& loop, int block, int thread)
{
    const std::int64_t members = loop.members;
    std::int64_t size = loop.count / members;
    std::int64_t longer = loop.count % members;
    if (block < longer) {
        ++size;
        longer = 0;
    }
    const std::int64_t first = size * block + longer;
    for (std::int64_t i = first; i < first + size && i < LoopEnd(loop); ++i)
        loop.body(loop.context, i, thread);
}

// noexcept: an exception leaving a member would leave the others on a loop that is gone.
void RunMember(TLoop& loop, int thread) noexcept
{
    loop.start(loop.context, thread);
    if (loop.schedule == TThreadTeam::ESchedule::Dynamic) {
        RunDynamic(loop, thread);
        return;
    }
    if (!loop.onTime) {
        RunBlock(loop, thread, thread);
        return;
    }
    // Members that come take the blocks in turn, so none is left to one that does not come.
    for (int block;
         (block = loop.nextBlock.fetch_add(1, std::memory_order_relaxed)) < loop.members;)
        RunBlock(loop, block, thread);
}

// Waits until value differs from seen and returns it: a short spin (a loop's members usually
// finish close together), then, on a machine that leaves the team its processors, looks that
// yield the processor for a fifth of a millisecond, then a sleep in the kernel. A generation's
// loops follow each other within microseconds of the last member's end, so the looks catch the
// next loop without a wake-up, which costs the waker tens of microseconds per member (an
// interrupt each on a virtual machine) and the member as long again. Where other work holds
// the team's threads off their processors, a member that yields keeps a processor busy while
// the caller works alone (the serial steps, the first plan between placements), and the system
// then leaves the caller beside that work instead of moving it to the processor the member
// would have freed: there the member sleeps right after the spin.
template <class T> T AwaitChange(const std::atomic<T>& value, T seen, bool machineLoaded)
{
    constexpr auto kSpin = std::chrono::microseconds(20);
    constexpr auto kYieldingLooks = std::chrono::microseconds(200);
    const auto start = std::chrono::steady_clock::now();
    for (int round = 1;; ++round) {
        const T now = value.load(std::memory_order_acquire);
        if (now != seen)
            return now;
        if (round % 64 == 0 && std::chrono::steady_clock::now() >= start + kSpin)
            break;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    while (!machineLoaded && std::chrono::steady_clock::now() < start + kYieldingLooks) {
        std::this_thread::yield();
        const T now = value.load(std::memory_order_acquire);
        if (now != seen)
            return now;
    }
    for (;;) {
        value.wait(seen, std::memory_order_acquire);
        const T now = value.load(std::memory_order_acquire);
        if (now != seen)
            return now;
    }
}

std::int64_t ThreadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// The wall and CPU time a thread spends inside a loop. The thread's CPU clock is a system call
// (microseconds on a virtual machine), so a member stops the wall clock as it leaves the loop
// and reads its CPU time after, when no one waits for it; the few instructions between count as
// run, never as held.
class TLoopClock
{
  public:
    TLoopClock() : m_wall(NowNs()), m_cpu(ThreadCpuNs()) {}

    void Stop() { m_end = NowNs(); }

    // Wall time until Stop, and how much of it the system held the thread off its processor.
    std::pair<std::int64_t, std::int64_t> WallAndHeld() const
    {
        const std::int64_t wall = m_end - m_wall;
        return {wall, std::max<std::int64_t>(0, wall - (ThreadCpuNs() - m_cpu))};
    }

  private:
    std::int64_t m_wall;
    std::int64_t m_cpu;
    std::int64_t m_end = 0;
};

// A forked child holds copies of its parent's thread handles but none of the threads: joining or
// detaching one fails and ends the child by abort, so the handles are kept and never destroyed.
void KeepHandles(std::vector<std::thread>& threads)
{
    static auto* const kept = new std::vector<std::thread>;
    std::move(threads.begin(), threads.end(), std::back_inserter(*kept));
    threads.clear();
}

// The helper threads of one calling thread, kept from loop to loop.
//
// A loop whose members come on time has a gate: the loop's round, a closed flag and the count
// of members inside. A helper enters while the gate is open on its round; the calling thread
// closes it once it has nothing more to do in the loop and waits only for those inside. A
// helper that comes after (held by a busy processor, or asleep) finds it closed or on another
// round and never touches the loop.
class TPool
{
  public:
    ~TPool()
    {
        if (::getpid() != m_process) {
            // None of the threads came with the fork; a lock one held then would stay held.
            KeepHandles(m_threads);
            return;
        }
        {
            std::lock_guard lock(m_sitOutMutex);
            m_stop = true;
        }
        m_sitOutEnd.notify_all();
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
        const std::uint64_t round = m_round.load(std::memory_order_relaxed) + 1u;
        m_gate.store(round << kRoundShift | (loop.onTime ? kOnTime : 0), std::memory_order_release);
        if (!loop.onTime)
            m_pending.store(static_cast<int>(m_threads.size()), std::memory_order_relaxed);
        m_round.fetch_add(1, std::memory_order_release);
        m_round.notify_all();
        if (!loop.onTime)
            EndSitOuts();
        TLoopClock clock;
        RunMember(loop, 0);
        clock.Stop();
        std::uint64_t gate = loop.onTime ? m_gate.fetch_or(kClosed, std::memory_order_acq_rel) : 0;
        m_callerShare.Add(clock.WallAndHeld());
        m_shares.Set(0, m_callerShare.PerMille());
        const bool loaded = Loaded(m_callerShare.PerMille());
        if (loop.onTime) {
            // Every member inside has let go of the loop before it leaves this frame.
            while ((gate & kInside) != 0)
                gate = AwaitChange(m_gate, gate, loaded);
            return;
        }
        // Every helper, member or not, has let go of the loop before it leaves this frame.
        for (int pending = m_pending.load(std::memory_order_acquire); pending != 0;)
            pending = AwaitChange(m_pending, pending, loaded);
    }

  private:
    static constexpr int kRoundShift = 32;
    static constexpr std::uint64_t kClosed = std::uint64_t{1} << 31;
    static constexpr std::uint64_t kOnTime = std::uint64_t{1} << 30;
    static constexpr std::uint64_t kInside = kOnTime - 1;

    // Whether a thread held off its processor for this share of its recent loop time, in
    // thousandths, tells of other work on the machine: a quiet one holds the team's threads
    // for a few thousandths.
    static bool Loaded(int heldPerMille) { return heldPerMille >= 100; }

    void Serve(int index, unsigned round)
    {
        tInsideLoop = true;
        TTeamSitOut sitOut;
        for (;;) {
            const unsigned seen =
                AwaitChange(m_round, round, Loaded(std::max(m_shares.Get(0), sitOut.HeldShare())));
            if (m_stop)
                return;
            round = seen;
            const std::uint64_t gate = m_gate.load(std::memory_order_acquire);
            // The gate moves to the next round before the round does: that loop is answered
            // once the round says so.
            if (static_cast<unsigned>(gate >> kRoundShift) != seen)
                continue;
            if ((gate & kOnTime) == 0) {
                TLoop& loop = *m_loop;
                if (index + 1 < loop.members)
                    RunMember(loop, index + 1);
                if (m_pending.fetch_sub(1, std::memory_order_acq_rel) == 1)
                    m_pending.notify_one();
                continue;
            }
            if (!Enter(gate))
                continue;
            TLoopClock clock;
            TLoop& loop = *m_loop;
            if (index + 1 < loop.members) {
                if (loop.paces)
                    loop.inLoop.fetch_add(1, std::memory_order_relaxed);
                RunMember(loop, index + 1);
            }
            clock.Stop();
            const int members = loop.members;
            const std::uint64_t left = m_gate.fetch_sub(1, std::memory_order_acq_rel) - 1;
            if ((left & kClosed) != 0 && (left & kInside) == 0)
                m_gate.notify_all();
            SitOut(sitOut.AfterLoop(clock.WallAndHeld(), index + 1, members, m_shares));
        }
    }

    // Stays out of the loops for length, or until the pool ends or a loop waits for every
    // helper.
    void SitOut(std::chrono::milliseconds length)
    {
        if (length.count() == 0)
            return;
        std::unique_lock lock(m_sitOutMutex);
        m_sitOutEnd.wait_for(lock, length, [this] {
            return m_stop || (m_gate.load(std::memory_order_acquire) & kOnTime) == 0;
        });
    }

    void EndSitOuts()
    {
        // Taken, so that a helper about to wait sees the new gate or gets the notification.
        {
            std::lock_guard lock(m_sitOutMutex);
        }
        m_sitOutEnd.notify_all();
    }

    // Enters the loop of gate's round while it is open.
    bool Enter(std::uint64_t gate)
    {
        const std::uint64_t round = gate >> kRoundShift;
        while ((gate >> kRoundShift) == round && (gate & kClosed) == 0)
            if (m_gate.compare_exchange_weak(gate, gate + 1, std::memory_order_acq_rel))
                return true;
        return false;
    }

    std::vector<std::thread> m_threads;
    std::atomic<unsigned> m_round{0};
    std::atomic<std::uint64_t> m_gate{0};
    std::atomic<int> m_pending{0};
    TLoop* m_loop = nullptr;         // published by m_round
    std::atomic<bool> m_stop{false}; // set under m_sitOutMutex, then published by m_round
    THeldShare m_callerShare;        // the calling thread's own
    THeldShares m_shares;
    std::mutex m_sitOutMutex;
    std::condition_variable m_sitOutEnd;
    const pid_t m_process = ::getpid();
};

} // namespace

TThreadTeam::TThreadTeam(int size) : m_size(std::max(size, 1)) {}

void TThreadTeam::RunLoop(ESchedule schedule, std::int64_t count,
                          const std::atomic<std::int64_t>* end, void* context, TStartFn start,
                          TBodyFn body) const
{
    TLoop loop{schedule, count, tInsideLoop ? 1 : m_size, context, start, body};
    loop.end = end;
    loop.onTime = m_join == EJoin::OnTime;
    if (loop.members == 1) {
        RunMember(loop, 0);
        return;
    }
    std::unique_ptr<TMemberPace[]> paces;
    if (schedule == ESchedule::Dynamic) {
        paces = std::make_unique<TMemberPace[]>(static_cast<std::size_t>(loop.members));
        loop.paces = paces.get();
        // On time, the members inside count themselves in as they enter.
        loop.inLoop.store(loop.onTime ? 1 : loop.members, std::memory_order_relaxed);
    }
    thread_local TPool pool;
    tInsideLoop = true;
    pool.Run(loop);
    tInsideLoop = false;
}
