// Field evaluation in the read loop: a definition of 50 fields (20 columns of a ';'-separated
// file and 30 computed from them) read over 1,000, 10,000 and 100,000 records. The time per
// field read (the items rate) must stay flat as the records grow: expressions are classified
// once per Init and each read only evaluates.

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

// The row writer spells out columns 1 to 11 and fills from 12 up to this number, so it must not
// drop below 11.
constexpr int kFieldsColumns = 20;

// Entry i becomes field Fi. The expressions name columns whose content must suit them: C3 and C4
// whole numbers, C5 and C6 decimals, C7 a text, C8 a letter from A to D, C9 a time and C10 a date.
const char* const kComputed[] = {
    "+\"ID-\"+C1+\"-\"+C2",
    "SUMINT(C3,C4)",
    "SUBINT(C4,7)",
    "MULTINT(C3,3)",
    "DIVINT(C4,C3)",
    "MOD(C4,7)",
    "SUMFLOAT(C5,C6)",
    "MULTFLOAT(C6,1.5)",
    "DIVFLOAT(C5,C6)",
    "MID(C7,2,3)",
    "RIGHT(C7,2)",
    "POS(C7,B)",
    "SUBST(C7,B,x)",
    "ISDIFF(C8,A,x)",
    "ENUM(C8,A,B,C,D)",
    "BINENUM(C8,A,B,C,D)",
    "CASE(C8,(A,B,CASE_DEFAULT),(=first,=second,=other))",
    "IF_THEN(C3>50,=high,=low)",
    "IF_THEN(C8=\"A\" AND C3<20,C7,=none)",
    "SUMTIME(C9,30)",
    "SUBTIMEMINUTES(C9,C3)",
    "TIMETOINT(C9)",
    "SUMDAYS(C10,5)",
    "DAY_NUMBER(C10)",
    "WEEK_FROM_DATE(C10)",
    "GET_MONTH(C10)",
    "SUMWORKINGDAYS(C10,3)",
    "NUM_TO_TEXT(C11)",
    "RGB(C3,C4,0)",
    "VALUE=constant",
};
// Taken from the array, so an added expression gets its field and its reads without another
// change.
constexpr int kComputedCount = static_cast<int>(sizeof kComputed / sizeof kComputed[0]);

// A program folder with the definition and a source file of `records` lines.
class FieldsProgram
{
  public:
    explicit FieldsProgram(int records)
    {
        folder_ =
            std::filesystem::temp_directory_path() /
            ("trv_fields_bench_" + std::to_string(::getpid()) + "_" + std::to_string(records));
        std::filesystem::create_directories(folder_);
        std::ofstream data(folder_ / "Data.ini");
        data << "[BOOL]\nDEFAULT=1,0\n\n[TIME]\nDEFAULT=HH:MM\n\n[DATE]\nDEFAULT=DD/MM/YYYY\n\n"
                "[ROWS_FORMAT]\nTYPE=ASCII\nSEPARATOR=;\nFILENAME=rows.txt\n\n[ROWS]\n";
        for (int column = 1; column <= kFieldsColumns; ++column) {
            data << "C" << column << "=" << column << "\n";
            // Names are collected in the order the fields are defined, and the benchmark reads
            // exactly this list: a field left out of it would be defined but not measured.
            names_.push_back("C" + std::to_string(column));
        }
        for (int index = 0; index < kComputedCount; ++index) {
            data << "F" << index << "=" << kComputed[index] << "\n";
            names_.push_back("F" + std::to_string(index));
        }
        data.close();

        std::ofstream rows(folder_ / "rows.txt");
        const char* letters[] = {"A", "B", "C", "D"};
        for (int record = 0; record < records; ++record) {
            // Record 100 gives CODE100;3;12;103;2.25;1.5;ABCDEFG;A;4:40;20/02/2024;0.000. The
            // added constants keep values usable: C3 is at least 1 and C6 at least 1.5 because
            // DIVINT and DIVFLOAT divide by them, and days 10 to 27 exist in every month.
            rows << "CODE" << record << ';' << record % 97 << ';' << record % 89 + 1 << ';'
                 << record % 113 + 3 << ';' << record % 7 << ".25;" << record % 5 + 1 << ".5;"
                 << "ABCDEFG;" << letters[record % 4] << ';' << (record % 20 + 4) << ':'
                 << (record % 6) * 10 << ';' << (record % 18 + 10) << "/0" << record % 9 + 1
                 << "/2024;" << record % 50 << ".000";
            // No expression refers to these columns; they widen the line and are read as plain
            // fields.
            for (int column = 12; column <= kFieldsColumns; ++column)
                rows << ";text" << column;
            rows << '\n';
        }
        rows.close();

        const char* home = std::getenv("TREVANTOR_HOME");
        // Copied before setenv, which may invalidate the pointer getenv returned.
        savedHome_ = home ? home : "";
        ::setenv("TREVANTOR_HOME", folder_.c_str(), 1);
        // Definition files are cached across the process, so those of an earlier record count must
        // be dropped before this folder is used.
        CFetch::ResetDefinitionFiles();
        CFetch::SetDataIniFile((folder_ / "FileNames.ini").string());
    }

    ~FieldsProgram()
    {
        // The cached definitions and globals are reset first and the folder goes last, once
        // nothing set up here points to it.
        CFetch::ResetDefinitionFiles();
        trv::ResetAppGlobals();
        ::setenv("TREVANTOR_HOME", savedHome_.c_str(), 1);
        std::filesystem::remove_all(folder_);
    }

    const std::vector<std::string>& Names() const { return names_; }

  private:
    std::filesystem::path folder_;
    std::string savedHome_;
    std::vector<std::string> names_;
};

// Every field of every record through the typed text reader, as an import reads them.
void BM_FetchFieldReads(benchmark::State& state)
{
    const int records = static_cast<int>(state.range(0));
    // Built before the loop, so it is not timed. The library may call this function several times
    // to settle the iteration count, and each call makes and removes the files again.
    FieldsProgram program(records);
    long long reads = 0;
    for (auto _ : state) {
        // Opening is kept out of the time so that only the read loop is measured. The CFetch is
        // destroyed at the end of the iteration, with the timer running again.
        state.PauseTiming();
        CFetch fetch;
        if (!fetch.Init("ROWS")) {
            state.SkipWithError("the definition does not open");
            return;
        }
        state.ResumeTiming();
        while (!fetch.IsEOF()) {
            if (!fetch.MoveNext())
                continue;
            for (const std::string& name : program.Names()) {
                benchmark::DoNotOptimize(fetch.GetFieldString(name));
                // Counts fields, not records: 1,000 records of 50 fields make 50,000 reads per
                // iteration.
                ++reads;
            }
        }
    }
    state.SetItemsProcessed(reads);
    // The inverted rate is time divided by reads: 50,000 reads in 0.1 s show as 2 microseconds per
    // field.
    state.counters["time_per_field"] = benchmark::Counter(
        static_cast<double>(reads), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FetchFieldReads)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

} // namespace
