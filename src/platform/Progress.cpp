/*
 * Keeps one process-wide atomic pointer to the current reporter; while it is null, callers share a
 * single silent instance.
 */
#include "platform/Progress.h"

#include <atomic>

namespace trv {

namespace {

std::atomic<Progress*> installedProgress{nullptr};

} // namespace

Progress& GetProgress()
{
    static Progress silent;
    Progress* progress = installedProgress.load();
    return progress ? *progress : silent;
}

Progress* InstallProgress(Progress* progress)
{
    return installedProgress.exchange(progress);
}

} // namespace trv
