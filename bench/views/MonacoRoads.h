#pragma once

#include "routing/RoadData.h"

#include <filesystem>
#include <string>
#include <unistd.h>

namespace trv::bench {

// Road data prepared once per process from the shared evaluation data's Monaco extract; empty
// without it.
inline const std::string& MonacoRoads()
{
    static const std::string folder = [] {
        const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                           ("trv-bench-road-tiles-" + std::to_string(::getpid()));
        std::string error;
        if (!PrepareRoadData(std::string(TRV_EVAL_DIR) + "/osm/monaco.osm.pbf", path.string(), true,
                             error))
            return std::string();
        return path.string();
    }();
    return folder;
}

} // namespace trv::bench
