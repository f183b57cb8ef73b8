#pragma once

// A program folder for batch runs: the program's own files, the sample's program files over
// them and a small company cut from the sample one (its first orders and vehicles) under the
// alias asked for; the registry and the desktop's folders inside it.

#include "DocumentProcess.h"
#include "KLV/Trace.h"
#include "QtCoreTestApplication.h"
#include "TempFolder.h"
#include "TestPaths.h"
#include "app/ConfigurationFiles.h"
#include "app/QtStartupUi.h"
#include "document/TrevantorDoc.h"
#include "model/ModelContext.h"
#include "model/Resources.h"
#include "params/ParameterFiles.h"
#include "params/Parameters.h"
#include "platform/InstanceLock.h"
#include "platform/Profile.h"
#include "platform/Registry.h"
#include "routing/RoutingContext.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mqueue.h>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// The generations every test plans the sample company for, so that they share one kept plan:
// the third is the first with the local search.
inline constexpr int kSampleGenerations = 3;

class BatchCompanyTest : public ::testing::Test
{
  protected:
    BatchCompanyTest()
        : settings("XDG_CONFIG_HOME", program.File("desktop/config")),
          desktop("XDG_DATA_HOME", program.File("desktop/share")),
          // The desktop's MIME tools take about a second a call.
          tools("PATH", program.File("no-tools")),
          // The running instance's marker: each test's own, so parallel tests are no second
          // instance of each other.
          runtime("XDG_RUNTIME_DIR", program.File("runtime")),
          workingFolder(std::filesystem::current_path())
    {
        std::filesystem::create_directories(program.File("runtime"));
        // Windows of parallel tests, and the program the queue's own test starts, must not take
        // each other's requests: the windows started here answer on a queue of this process.
        QtStartupUi::SetServerQueueName(ServerQueue());
        trv::test::EnsureCoreApplication();
        Reset();
        const auto options = std::filesystem::copy_options::recursive |
                             std::filesystem::copy_options::overwrite_existing;
        std::filesystem::copy(Repository() / "res", program.Path(), options);
        std::filesystem::copy(Repository() / "samples" / "Program", program.Path(), options);
        WriteCompany("ACME");
    }
    ~BatchCompanyTest() override
    {
        // The kernel keeps a queue until it is unlinked, and a user may hold only a few.
        ::mq_unlink(ServerQueue().c_str());
        std::error_code ignored;
        std::filesystem::current_path(workingFolder, ignored);
        Reset();
    }

    static std::string ServerQueue() { return "/trv-test-" + std::to_string(::getpid()); }

    static std::filesystem::path Repository()
    {
        return std::filesystem::path(trv::test::TestDataDir()) / ".." / "..";
    }

    static void Reset()
    {
        ResetProgramState();
        ResetShellPaths();
        trv::ReleaseInstanceMarker();
        trv::ResetTrace();
    }

    // The sample company's files under `alias`, its first orders' lines and vehicles only.
    void WriteCompany(const std::string& alias, int orderLines = 10, int vehicles = 3) const
    {
        const std::filesystem::path sample = Repository() / "samples" / "Demo";
        const std::filesystem::path company = program.Path() / alias;
        std::filesystem::copy(sample, company, std::filesystem::copy_options::recursive);
        const std::filesystem::path configuration = company / "Configuration";
        std::filesystem::rename(configuration / "DemoParams.ini",
                                configuration / (alias + "Params.ini"));
        std::filesystem::rename(configuration / "DemoBatch.ini",
                                configuration / (alias + "Batch.ini"));
        program.Write(alias + "/Orders.ord", FirstLines(sample / "Orders.ord", orderLines));
        program.Write(alias + "/Fleet.veh", FirstLines(sample / "Fleet.veh", vehicles));
    }

    // The company `alias` made again by the sample generator on Monaco's places: its first order
    // lines and vehicles, as WriteCompany cuts the sample.
    void WriteMonacoCompany(const std::string& alias, int orderLines, int vehicles) const
    {
        const std::filesystem::path generated = program.Path() / "generated";
        const std::string command = "/usr/bin/python3 '" +
                                    (Repository() / "tools" / "make-sample-company.py").string() +
                                    "' --region monaco '" + generated.string() + "' > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const std::filesystem::path demo = generated / "Demo";
        // The places table too: the sample's would give its codes Madrid's places.
        for (const char* file : {"Warehouses.wrh", "Warehouses.prd-wrh", "CustomerDaysOff.csv",
                                 "Configuration/Gazetteer.csv", "Locations.csv"})
            std::filesystem::copy_file(demo / file, program.Path() / alias / file,
                                       std::filesystem::copy_options::overwrite_existing);
        program.Write(alias + "/Orders.ord", FirstLines(demo / "Orders.ord", orderLines));
        program.Write(alias + "/Fleet.veh", FirstLines(demo / "Fleet.veh", vehicles));
        std::filesystem::remove_all(generated);
    }

    // Roads asked for, on `folder`, with the matrix workers beside the program.
    void AskForRoads(const std::string& folder) const
    {
        SetKey("Config.ini", "DISTANCE", "Euclidean", "NO");
        SetKey("Config.ini", "Configuration", "NodeGraphPath", folder);
        SetKey("Config.ini", "Enviroment options", "NumProcsMatrix", "2");
        std::filesystem::copy_file(std::filesystem::path(trv::test::ProgramDir()) /
                                       "trevantor-matrix-worker",
                                   program.Path() / "trevantor-matrix-worker",
                                   std::filesystem::copy_options::overwrite_existing);
    }

    static std::string FirstLines(const std::filesystem::path& file, int count)
    {
        std::ifstream in(file, std::ios::binary);
        std::string text;
        std::string line;
        for (int index = 0; index < count && std::getline(in, line); ++index)
            text += line + "\n";
        return text;
    }

    // Sets one key of a file of the program folder and forgets the cached files.
    void SetKey(const std::string& file, const char* section, const char* key,
                const std::string& value) const
    {
        trv::WriteProfileString(section, key, value, program.File(file));
        trv::ClearProfileCache();
    }

    // The clean-close mark as the registry store holds it, whatever key it lies under.
    static bool ClosedCleanly()
    {
        const std::string store = trv::test::ReadFileBytes(trv::GetRegistryFilePath());
        return std::regex_search(store,
                                 std::regex(R"((^|\n)OKClose\s*=\s*"OK")", std::regex::icase));
    }

    // Runs the program itself with env's `environment` and the words; its exit code, -1 when it
    // did not end by itself. What it printed lands in `printed`.
    int RunProgram(const std::string& environment, const std::string& words,
                   std::string& printed) const
    {
        const std::string output = program.File("output.txt");
        const std::string command = "/usr/bin/timeout 300 /usr/bin/env " + environment + " '" +
                                    trv::test::ProgramDir() + "/trevantor' " + words + " > '" +
                                    output + "' 2>&1";
        const int status = std::system(command.c_str());
        printed = trv::test::ReadFileBytes(output);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The whole sample company, "Demo", planned on two threads.
    void WriteSampleCompany() const
    {
        WriteCompany("Demo", 1 << 20, 1 << 20);
        SetKey("Config.ini", "Enviroment options", "NumProcs", "2");
    }

    // The sample company planned by the program itself, headless and bounded by `generations`,
    // into `file` of the program folder; its exit code, what it printed in `printed`. CTest plans
    // it once for the tests that ask, in its setup test "sample.plan", which keeps the plan, the
    // company's result files and the printed text in the folder TRV_SAMPLE_PLAN names
    // (KeepSamplePlan); without them the test plans it itself. The same run gives the same plan:
    // the search is bounded by generations, not time.
    int PlanSampleByProgram(int generations, const std::string& file, std::string& printed) const
    {
        const std::filesystem::path kept = KeptSamplePlan(generations);
        if (!kept.empty() && std::filesystem::exists(kept.string() + ".txt")) {
            std::filesystem::copy_file(kept.string() + ".opt", program.File(file),
                                       std::filesystem::copy_options::overwrite_existing);
            // The result files the program's save wrote, as the run would leave them.
            std::filesystem::copy(kept.string() + "-Outputs", program.Path() / "Demo" / "Outputs",
                                  std::filesystem::copy_options::recursive |
                                      std::filesystem::copy_options::overwrite_existing);
            printed = trv::test::ReadFileBytes(kept.string() + ".txt");
            return 0;
        }
        return RunSamplePlan(generations, file, printed);
    }

    int RunSamplePlan(int generations, const std::string& file, std::string& printed) const
    {
        return RunProgram("-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM",
                          "/BATCH /Distribuciones+Meseta / / /G" + std::to_string(generations) +
                              " /" + file,
                          printed);
    }

    // Plans the sample afresh, as PlanSampleByProgram does, and keeps it for the other tests.
    void KeepSamplePlan(int generations) const
    {
        const std::filesystem::path kept = KeptSamplePlan(generations);
        ASSERT_FALSE(kept.empty()) << "TRV_SAMPLE_PLAN names no folder";
        // Never an earlier run's plan.
        std::filesystem::remove(kept.string() + ".txt");
        std::filesystem::remove(kept.string() + ".opt");
        std::string printed;
        ASSERT_EQ(RunSamplePlan(generations, "Demo.opt", printed), 0) << printed;
        std::filesystem::create_directories(kept.parent_path());
        std::filesystem::copy_file(program.File("Demo.opt"), kept.string() + ".opt",
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::remove_all(kept.string() + "-Outputs");
        std::filesystem::copy(program.Path() / "Demo" / "Outputs", kept.string() + "-Outputs",
                              std::filesystem::copy_options::recursive);
        // The printed text last: its presence says the plan is whole.
        program.Write("printed.txt", printed);
        std::filesystem::copy_file(program.File("printed.txt"), kept.string() + ".txt",
                                   std::filesystem::copy_options::overwrite_existing);
    }

    // The kept plan's path without its extension; empty when TRV_SAMPLE_PLAN is not set.
    static std::filesystem::path KeptSamplePlan(int generations)
    {
        const char* folder = std::getenv("TRV_SAMPLE_PLAN");
        if (folder == nullptr || *folder == '\0')
            return {};
        return std::filesystem::path(folder) / ("Demo-G" + std::to_string(generations));
    }

    static std::string TraceText()
    {
        trv::FlushTrace();
        return trv::test::ReadFileBytes(trv::GetTraceLogPath());
    }

    trv::test::ProgramFolder program{"trv_batch"};
    trv::test::EnvironmentOverride settings;
    trv::test::EnvironmentOverride desktop;
    trv::test::EnvironmentOverride tools;
    trv::test::EnvironmentOverride runtime;
    std::filesystem::path workingFolder;
};
