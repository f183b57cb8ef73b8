#pragma once

// Applies a population's worker-thread priority (field 20, Win32 scale: -1 below normal, -2
// lowest, -15 idle) to the calling thread as a nice value. A thread may only lower its own
// priority: a priority at or above normal, or a refusal by the system, leaves it as it is.
// Apart from the population's header, so that a service thread lowers its own priority without
// seeing the search.
void SetWorkerThreadPriority(int priority);
