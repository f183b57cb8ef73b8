/*
 * Answers small questions about files, distance mode and local time for the document code.
 */
#include "document/DocumentShared.h"

#include "params/Parameters.h"

#include <filesystem>

namespace document {

bool IsFile(const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

bool StraightLines()
{
    return UserParameters().EuclideanInEffect == 1;
}

std::tm LocalTime(std::int64_t seconds)
{
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm local{};
    // The reentrant form fills our own struct, so concurrent callers share no buffer.
    localtime_r(&time, &local);
    return local;
}

} // namespace document
