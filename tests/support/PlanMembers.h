#pragma once

// The members of plan archives, for tests that compare a saved plan with the one it came from.

#include "TempFolder.h"
#include "document/PlanContainer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace trv::test {

// Every plan component of the archive by its name, extracted into `folder` (made when missing).
inline std::map<std::string, std::string> ReadPlanMembers(const std::string& archive,
                                                          const std::filesystem::path& folder)
{
    std::filesystem::create_directories(folder);
    std::string reason;
    EXPECT_TRUE(ExtractPlanArchive(archive, folder.string() + "/", reason)) << reason;
    std::map<std::string, std::string> members;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        members[entry.path().filename().string()] = ReadFileBytes(entry.path());
    return members;
}

// The names of the members whose bytes differ or that only one of the plans holds, sorted.
inline std::vector<std::string> DifferingPlanMembers(const std::map<std::string, std::string>& a,
                                                     const std::map<std::string, std::string>& b)
{
    std::vector<std::string> names;
    for (const auto& [name, bytes] : a)
        if (!b.contains(name) || b.at(name) != bytes)
            names.push_back(name);
    for (const auto& [name, bytes] : b)
        if (!a.contains(name))
            names.push_back(name);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace trv::test
