#pragma once

#include <cstdint>

// The optimiser's thread team: a fixed team of threads that share the iterations of a loop,
// each member knowing its index (for its workspace and its scratch gene). Every parallel loop
// of the genetic search goes through it, so how its threads wait stays in one place.
//
// The calling thread is member 0; the others come from a pool the calling thread keeps for
// its later loops. Idle members spin only for a few microseconds, then look for the next loop
// for a fifth of a millisecond yielding the processor between looks, and then sleep in the
// kernel:
// threads that spin for milliseconds at each loop's end (as the OpenMP run time does unless
// its environment says otherwise) take the processor from the members still working whenever
// the machine carries other load, and a loop then takes many times longer.
class TThreadTeam
{
  public:
    enum class ESchedule
    {
        Static,  // contiguous blocks, one per member
        Dynamic, // one iteration at a time, rising, to whichever member is free; the last
                 // ones are left to members that finish them sooner
    };

    // A team of size members (at least 1).
    explicit TThreadTeam(int size);

    int GetSize() const { return m_size; }

    // Runs start(thread) once on every member, then body(iteration, thread) for each iteration
    // 0 .. count - 1, each exactly once; returns when all are done. Static gives member t the
    // t-th of the contiguous blocks (the first count % size blocks one longer). A loop started
    // inside a member's body runs on that member alone.
    template <class Start, class Body>
    void For(ESchedule schedule, std::int64_t count, Start&& start, Body&& body) const
    {
        struct TCalls
        {
            Start& start;
            Body& body;
        } calls{start, body};
        RunLoop(
            schedule, count, &calls,
            [](void* context, int thread) { static_cast<TCalls*>(context)->start(thread); },
            [](void* context, std::int64_t iteration, int thread) {
                static_cast<TCalls*>(context)->body(iteration, thread);
            });
    }

  private:
    using TStartFn = void (*)(void*, int);
    using TBodyFn = void (*)(void*, std::int64_t, int);
    void RunLoop(ESchedule schedule, std::int64_t count, void* context, TStartFn start,
                 TBodyFn body) const;

    int m_size;
};
