#pragma once

// A document benchmark's program folder of its own, the desktop's folders inside it and the Qt
// application a document needs; the folder goes with the object. Declared before the document,
// so the document is gone before its folder.

#include "params/ParameterFiles.h"

#include <QCoreApplication>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <unistd.h>

struct BenchProgramFolder
{
    explicit BenchProgramFolder(const std::string& stem)
        : root(std::filesystem::temp_directory_path() / (stem + std::to_string(::getpid()))),
          path(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin")
    {
        static int argc = 1;
        static char name[] = "bench_document";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            application = std::make_unique<QCoreApplication>(argc, argv);
        std::filesystem::create_directories(root);
        ::setenv("TREVANTOR_HOME", root.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root / "share").c_str(), 1);
        // The desktop's MIME tools take about a second a call: the document registers its file
        // types without them (`RestorePath` once it has).
        ::setenv("PATH", (root / "no-tools").c_str(), 1);
        PntTableFilePath = std::string(TRV_BENCH_PROGRAM_DIR) + "/TablaPen.txt";
    }
    ~BenchProgramFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    BenchProgramFolder(const BenchProgramFolder&) = delete;
    BenchProgramFolder& operator=(const BenchProgramFolder&) = delete;

    void RestorePath() const { ::setenv("PATH", path.c_str(), 1); }

    std::unique_ptr<QCoreApplication> application;
    std::filesystem::path root;
    std::string path;
};
