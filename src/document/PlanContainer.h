#pragma once

// The plan's containers as functions of their own, for the document, the tests and the fuzz
// target of the plan archive.

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

// A plan file is one zip when its extension is "opt", whatever its letter case.
bool IsZipPlanPath(const std::string& path);

// Replaces the archive durably with the components under `base` ("<folder>/Trevantor"): the
// known suffixes in their order, then the class matrices and pair tables, each under its bare
// name. False, the archive as it was and `reason` set, when it cannot be written.
bool WritePlanArchive(const std::string& archivePath, const std::string& base, std::string& reason);

// Extracts the archive's plan components into `folder` (existing, ending in "/") under their
// canonical names, whatever folder their names carry ("/" or "\"); other entries are skipped.
// False, with `reason`, when the archive cannot be read or an entry is corrupt or larger than
// `mostBytes`.
bool ExtractPlanArchive(const std::string& archivePath, const std::string& folder,
                        std::string& reason,
                        std::uint64_t mostBytes = std::numeric_limits<std::uint64_t>::max());

// The framework's recent-file list: the path first, at most four kept.
void AddToRecentFileList(const std::string& path);
// The first `count` entries that are set, most recent first.
std::vector<std::string> RecentFileList(std::size_t count = 4);
