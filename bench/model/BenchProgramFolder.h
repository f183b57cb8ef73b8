#pragma once

#include "KLV/Fetch.h"
#include "model/ModelContext.h"
#include "model/VariableBuilders.h"
#include "params/TrevantorVariables.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

// A scratch program folder holding the program's own definitions file, or one of the
// benchmark's (`definitions`, its text), and a clean catalogue; the import benchmarks run in
// one.
class BenchProgramFolder
{
  public:
    explicit BenchProgramFolder(const std::string& prefix, const std::string& definitions = {})
    {
        m_path = std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid()));
        std::filesystem::create_directories(m_path);
        if (definitions.empty())
            std::filesystem::copy_file(std::string(TRV_BENCH_PROGRAM_DIR) + "/Data.ini",
                                       m_path / "Data.ini",
                                       std::filesystem::copy_options::overwrite_existing);
        else
            std::ofstream(m_path / "Data.ini") << definitions;
        ::setenv("TREVANTOR_HOME", m_path.c_str(), 1);
        CFetch::ResetDefinitionFiles();
        ResetTrevantorVariables();
        InstallVariableBuilders(TrevantorVariables());
        TrevantorVariables().Init();
    }
    ~BenchProgramFolder()
    {
        ResetModelContext();
        ResetTrevantorVariables();
        std::filesystem::remove_all(m_path);
    }
    BenchProgramFolder(const BenchProgramFolder&) = delete;
    BenchProgramFolder& operator=(const BenchProgramFolder&) = delete;

    std::string File(const std::string& name) const { return (m_path / name).string(); }
    // The definition opened by hand on one of the folder's files, as the typed-reader loops
    // read it; null when it cannot be opened.
    std::unique_ptr<CFetch> OpenDirect(const std::string& definition, const std::string& file) const
    {
        auto fetch = std::make_unique<CFetch>();
        if (!fetch->Init(definition, "", "", FETCH_MODE_READ, File(file), "", "", 1, nullptr, "",
                         File("Data.ini")))
            return nullptr;
        return fetch;
    }

  private:
    std::filesystem::path m_path;
};

// Each iteration reads a definition to its end: `open` opens it (a record or the definition
// object itself; null when it cannot), `readOne` reads the current record and tells whether it
// came out whole, and every one of the `count` records must.
template <class Open, class ReadOne>
void ReadEveryRecord(benchmark::State& state, int count, Open open, ReadOne readOne)
{
    for (auto _ : state) {
        const auto records = open();
        if (!records) {
            state.SkipWithError("no definition");
            break;
        }
        int whole = 0;
        while (!records->IsEOF()) {
            if (!records->MoveNext())
                continue;
            whole += readOne(*records) ? 1 : 0;
        }
        if (whole != count)
            state.SkipWithError("records lost");
    }
    state.SetItemsProcessed(state.iterations() * count);
}
