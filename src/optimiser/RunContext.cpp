#include "optimiser/RunContext.h"

#include "platform/UserPrompt.h"

#include <algorithm>
#include <thread>

HeadlessRunContext::HeadlessRunContext(trv::OleDate date, int threads)
    : planningDate(date),
      threadCount(threads > 0 ? threads
                              : static_cast<int>(std::max(1u, std::thread::hardware_concurrency())))
{
}

bool HeadlessRunContext::ConfirmWarnings(const std::string& titleKey, const std::string& heading,
                                         const std::vector<std::string>& lines)
{
    trv::GetUserPrompt().ShowMessageList(titleKey, heading, lines);
    return warningsAccepted;
}
