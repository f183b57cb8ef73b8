// Writing 100,000 records of 20 fields through a ';'-separated definition, next to reading the
// same file back through the same definition in the same run. Writing should stay within twice
// the time of reading: compare BM_FetchWrite20Fields with BM_FetchReadWritten20Fields.

#include "../support/BenchPasses.h"
#include "KLV/AppGlobals.h"
#include "KLV/Fetch.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Each benchmark builds its own WriteProgram, which lays out a folder with a definition, points
// process-wide settings at it and undoes them when it is destroyed. WriteAll sends records through
// the definition and ReadAll brings them back, so a write must have finished before a read starts.
// The environment variable, the static definition state and the folder name are shared by the
// whole process, so only one WriteProgram may live at a time.
constexpr int kRecords = 100000;
constexpr int kFields = 20;

class WriteProgram
{
  public:
    WriteProgram()
    {
        folder_ = std::filesystem::temp_directory_path() /
                  ("trv_fetch_write_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        std::ofstream data(folder_ / "Data.ini");
        data << "[BOOL]\nDEFAULT=1,0\n\n[TIME]\nDEFAULT=HH:MM\n\n[DATE]\nDEFAULT=DD/MM/YYYY\n\n"
                "[DECIMALS]\nDEFAULT=2\n\n[DEFAULT]\nDECIMAL_SEP=.\n\n"
                "[ROWS_FORMAT]\nTYPE=ASCII\nSEPARATOR=;\nFILENAME=rows.txt\n\n[ROWS]\n";
        for (int field = 0; field < kFields; ++field)
            data << "FIELD" << field << "=" << field + 1 << "\n";
        // Closed here so that the definitions are on disk before the settings below point at this
        // folder.
        data.close();

        const char* home = std::getenv("TREVANTOR_HOME");
        // Copied before setenv runs, as that call may invalidate the pointer getenv returned; an
        // unset variable is kept as an empty text.
        savedHome_ = home ? home : "";
        ::setenv("TREVANTOR_HOME", folder_.c_str(), 1);
        trv::SetCompanyAlias("");
        CFetch::ResetDefinitionFiles();
        CFetch::SetDataIniFile((folder_ / "FileNames.ini").string());

        for (int field = 0; field < kFields; ++field)
            names_.push_back("FIELD" + std::to_string(field));
        // Texts of mixed lengths, some numeric, as an export of orders would hold.
        for (int record = 0; record < 97; ++record)
            values_.push_back(record % 3 == 0 ? std::to_string(record * 137)
                                              : "Value " + std::to_string(record) + " of text");
    }

    ~WriteProgram()
    {
        // The settings are undone first and the folder goes last, so they do not point at a folder
        // already removed.
        CFetch::ResetDefinitionFiles();
        trv::ResetAppGlobals();
        ::setenv("TREVANTOR_HOME", savedHome_.c_str(), 1);
        std::filesystem::remove_all(folder_);
    }

    void WriteAll() const
    {
        CFetch fetch;
        fetch.Init("ROWS", "", "", FETCH_MODE_WRITE);
        for (int record = 0; record < kRecords; ++record) {
            // The offset gives neighbouring fields different texts: record 100, field 5 takes
            // index 105 % 97 = 8, "Value 8 of text". The divisor must stay equal to the number of
            // values the constructor makes.
            for (int field = 0; field < kFields; ++field)
                fetch.SetFieldString(names_[field],
                                     values_[static_cast<std::size_t>(record + field) % 97]);
            fetch.WriteRecord();
            // Cleared only after the write, so that no value carries over into the next record.
            fetch.ClearRecord();
        }
        fetch.Close();
    }

    std::size_t ReadAll() const
    {
        CFetch fetch;
        fetch.Init("ROWS");
        std::size_t characters = 0;
        while (!fetch.IsEOF()) {
            if (!fetch.MoveNext())
                continue;
            for (int field = 0; field < kFields; ++field)
                characters += fetch.GetFieldString(names_[field]).size();
        }
        fetch.Close();
        // Returned so that the caller can keep the reads from being optimised away.
        return characters;
    }

  private:
    std::filesystem::path folder_;
    std::string savedHome_;
    std::vector<std::string> names_;
    std::vector<std::string> values_;
};

void BM_FetchWrite20Fields(benchmark::State& state)
{
    WriteProgram program;
    for (auto _ : state)
        program.WriteAll();
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_FetchWrite20Fields)
    ->Iterations(trv::bench::FixedIterations(3))
    ->Unit(benchmark::kMillisecond);

void BM_FetchReadWritten20Fields(benchmark::State& state)
{
    WriteProgram program;
    // Written once, outside the timing. The write benchmark's file cannot be reused, as it was
    // removed with that benchmark's own WriteProgram.
    program.WriteAll();
    for (auto _ : state)
        benchmark::DoNotOptimize(program.ReadAll());
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_FetchReadWritten20Fields)
    ->Iterations(trv::bench::FixedIterations(3))
    ->Unit(benchmark::kMillisecond);

} // namespace
