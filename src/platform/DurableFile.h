#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace trv {

// Replaces `target` so that a crash or a power cut at any moment leaves either the old file or
// the whole new one. `write` puts the new content into the file at the path it is given (a
// fresh name beside the target, on the same file system) by any means; then that file is
// flushed to disk, renamed over the target and the folder is flushed, so the rename survives
// too. An existing target's permissions are kept. False, with the temporary file removed, the
// target as it was and `reason` (when given) saying why, when `write` or any step fails.
bool ReplaceFileDurably(const std::string& target,
                        const std::function<bool(const std::string& temporary)>& write,
                        std::string* reason = nullptr);

// Removes the temporary files that replacements of `target` left beside it when their process was
// killed ("<target>.~<pid>.<n>" of a pid no longer running); a live process's file and every
// other name stay. ReplaceFileDurably does it before it writes; a plan's opening does it too.
// The count of files removed.
int RemoveStaleTemporaries(const std::string& target);

// Removes every temporary file in `folder` that a killed process left there: durable
// replacements ("<name>.~<pid>.<n>") and text outputs ("<name>.<pid>-<n>.tmp") of pids no longer
// running. The count of files removed.
int RemoveStaleTemporariesIn(const std::string& folder);

// ReplaceFileDurably with `bytes` as the new content.
bool WriteFileDurably(const std::string& target, std::string_view bytes,
                      std::string* reason = nullptr);

struct TDurableFile
{
    std::string target;
    std::string bytes;
};

// WriteFileDurably for each of `files` (distinct targets), each whole or not at all, with the
// disk's flushes overlapping: all are written, then flushed together, renamed, and each folder
// flushed once. For each file the reason it failed, empty when it was written.
std::vector<std::string> WriteFilesDurably(const std::vector<TDurableFile>& files);

} // namespace trv
