#pragma once

#include "TestPaths.h"
#include "routing/RoadData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace trv::test {

// Road data prepared by our own preparation from the real extract of the shared evaluation data
// (osm/monaco.osm.pbf: Monaco and the French streets around it), once per test process, in a
// folder removed when the process ends.
class EvalRoads
{
  public:
    static std::string Extract() { return trv::test::EvalDir() + "/osm/monaco.osm.pbf"; }

    // The prepared folder; empty when the extract is missing or could not be prepared.
    static const std::string& Folder()
    {
        static EvalRoads roads;
        return roads.folder_;
    }

    static bool UnderCi()
    {
        const char* ci = std::getenv("CI");
        return ci != nullptr && std::string(ci) == "true";
    }

  private:
    EvalRoads()
    {
        if (!std::filesystem::is_regular_file(Extract()))
            return;
        const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                             ("trv_eval_roads_" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::string error;
        if (!PrepareRoadData(Extract(), folder.string(), true, error)) {
            ADD_FAILURE() << error;
            return;
        }
        folder_ = folder.string();
    }
    ~EvalRoads()
    {
        std::error_code ignored;
        if (!folder_.empty())
            std::filesystem::remove_all(folder_, ignored);
    }

    std::string folder_;
};

} // namespace trv::test

// Skips the test without the extract; under CI=true nothing may be skipped.
#define TRV_REQUIRE_EVAL_ROADS()                                                                   \
    do {                                                                                           \
        if (trv::test::EvalRoads::Folder().empty()) {                                              \
            if (trv::test::EvalRoads::UnderCi())                                                   \
                FAIL() << "no road data from " << trv::test::EvalRoads::Extract();                 \
            GTEST_SKIP() << "no extract " << trv::test::EvalRoads::Extract();                      \
        }                                                                                          \
    } while (false)
