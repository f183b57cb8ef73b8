#pragma once

#include <atomic>
#include <cstdint>

// The optimiser's thread team: a fixed team of threads that share the iterations of a loop,
// each member knowing its index (for its workspace and its scratch gene). Every parallel loop
// of the genetic search goes through it, so how its threads wait stays in one place.
//
// The calling thread is member 0; the others come from a pool the calling thread keeps for
// its later loops. Idle members spin only for a few microseconds, then, while the team's
// threads run freely, look for the next loop for a fifth of a millisecond yielding the
// processor between looks, and then sleep in the kernel; once other work holds the team's
// threads off their processors, they sleep right after the spin. Threads that spin or yield at
// each loop's end (as the OpenMP run time does for milliseconds unless its environment says
// otherwise) take the processor from the members still working, and from the caller's serial
// work between loops, whenever the machine carries other load.
class TThreadTeam
{
  public:
    enum class ESchedule
    {
        Static,  // contiguous blocks, one per member
        Dynamic, // one iteration at a time, rising, to whichever member is free; the last
                 // ones are left to members that finish them sooner
    };

    // Which members a loop waits for.
    enum class EJoin
    {
        Every,  // each member takes part in every loop and the loop ends when all have
        OnTime, // a member takes part only if it comes while the loop is still open; the loop
                // closes once its calling member has nothing left to do in it and waits only
                // for the members inside. A member the system has not run by then (its
                // processor busy with other work) holds nothing back. Static blocks go to the
                // members that come, in turn. A helper the system holds off its processor inside
                // a loop, clearly more than most members, stays out of the next ones for a while
                // (KLV/TeamSitOut.h); a loop of every member calls it back at once.
    };

    // A team of size members (at least 1).
    explicit TThreadTeam(int size);

    int GetSize() const { return m_size; }

    void SetJoin(EJoin join) { m_join = join; }

    // Runs start(thread) once on every member (on time: every member that comes), then
    // body(iteration, thread) for each iteration 0 .. count - 1, each exactly once; returns when
    // all are done. Static gives member t the t-th of the contiguous blocks (the first
    // count % size blocks one longer; on time, the blocks in turn to the members that come). A
    // loop started inside a member's body runs on that member alone. With end, a body may lower
    // *end to cut the loop short: iterations at and past it are no longer handed out (those
    // already handed out still run, so the body checks).
    template <class Start, class Body>
    void For(ESchedule schedule, std::int64_t count, Start&& start, Body&& body,
             const std::atomic<std::int64_t>* end = nullptr) const
    {
        struct TCalls
        {
            Start& start;
            Body& body;
        } calls{start, body};
        RunLoop(
            schedule, count, end, &calls,
            [](void* context, int thread) { static_cast<TCalls*>(context)->start(thread); },
            [](void* context, std::int64_t iteration, int thread) {
                static_cast<TCalls*>(context)->body(iteration, thread);
            });
    }

  private:
    using TStartFn = void (*)(void*, int);
    using TBodyFn = void (*)(void*, std::int64_t, int);
    void RunLoop(ESchedule schedule, std::int64_t count, const std::atomic<std::int64_t>* end,
                 void* context, TStartFn start, TBodyFn body) const;

    int m_size;
    EJoin m_join = EJoin::Every;
};
