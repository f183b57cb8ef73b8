#pragma once

#include <cstdint>
#include <ctime>
#include <string>

// Ids and small helpers that several of the document's files use, defined once.
namespace document {

// Timers and commands that more than one file sets or posts.
constexpr unsigned kRunningTimeStartTimer = 116;
constexpr unsigned kCloseCommand = 57602;
constexpr unsigned kPlayCommand = 32781;
// The backup period when the configuration names none.
constexpr int kDefaultBackupSeconds = 300;

// A regular file at `path`; an error reading it counts as none.
bool IsFile(const std::string& path);
// Straight-line distances are in effect for this plan.
bool StraightLines();
std::tm LocalTime(std::int64_t seconds);

} // namespace document
