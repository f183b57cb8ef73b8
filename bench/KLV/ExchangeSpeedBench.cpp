// The engine against the tools a planner would compare it with, both sides timed in the same
// iteration (processor time), each pair printing its ratio as a counter:
//   BM_ReadEveryFieldAsText   engine/awk   reading every field of every record as text
//   BM_ReadTypedFields        engine/awk   every field through its typed getter
//   BM_WriteThroughDefinition engine/ofstream  the same rows written through a definition (and
//                                              the allocations per value it made), fields
//                                              resolved once or named on every value
//   BM_XmlRepeatedRecords     40k/20k      an XML source of 40,000 records against 20,000
//   BM_DateTimeAllocations    allocations/value  dates and times read and written
// The peer of the reads is awk summing the length of every field. The source is a generated
// file of TRV_BENCH_ROWS records (1,000,000 unless set) of 20 ';'-separated fields, made once
// per run in the temporary folder.

#include "../support/BenchPasses.h"
#include "AllocationCounter.h"
#include "KLV/Fetch.h"
#include "ProcessorTime.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Sizes the layout, the generated rows, both definitions and the loops on either side. Raising it
// without adding entries to kLayout still compiles: the missing entries become zero, which is
// Column::Text.
constexpr int kColumns = 20;

// What each column holds, and the getter that reads it.
enum class Column
{
    // Text is the zero value, so it is also what a layout entry left out of kLayout would mean.
    Text,
    Int,
    Real,
    Date,
    Time,
};
// AppendValue writes by this table and ReadAll picks its getter by it, so changing an entry
// changes the file and the typed read together. Five of the twenty columns are dates or times (4,
// 5, 9, 10 and 16, counted from 0), the ones BM_DateTimeAllocations measures.
constexpr Column kLayout[kColumns] = {Column::Text, Column::Text, Column::Int,  Column::Real,
                                      Column::Date, Column::Time, Column::Int,  Column::Real,
                                      Column::Text, Column::Date, Column::Time, Column::Int,
                                      Column::Int,  Column::Real, Column::Text, Column::Int,
                                      Column::Time, Column::Real, Column::Int,  Column::Text};

int RowCount()
{
    const char* rows = std::getenv("TRV_BENCH_ROWS");
    // atoi gives 0 for text that does not begin with a number, so an unset, non-numeric, zero or
    // negative setting falls back to the default. The result is therefore at least 1, which
    // ReadAll's -1 relies on to stand apart.
    const int count = rows ? std::atoi(rows) : 0;
    return count > 0 ? count : 1000000;
}

double Seconds(Clock::duration duration)
{
    // A duration counted in double with the default period is in seconds and keeps the fraction,
    // where a cast to whole seconds would drop it.
    return std::chrono::duration<double>(duration).count();
}

// The generated source, its definitions and the names of its fields.
class ExchangeSource
{
  public:
    // Builds everything up front: the data file first, then the definitions that describe it, then
    // the field names. The benchmarks reach this through Source() ahead of their loops, so none of
    // it is timed.
    ExchangeSource() : rows_(RowCount())
    {
        // The process id keeps two runs at the same moment from writing into, or removing, each
        // other's folder.
        folder_ = std::filesystem::temp_directory_path() /
                  ("trv_exchange_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        std::ofstream data(folder_ / "orders.csv", std::ios::binary);
        std::string line;
        for (int row = 0; row < rows_; ++row) {
            line.clear();
            for (int column = 0; column < kColumns; ++column) {
                if (column > 0)
                    line += ';';
                AppendValue(line, row, column);
            }
            line += '\n';
            data << line;
        }
        // Closing flushes the stream's buffer; the size taken on the next line would otherwise
        // miss the tail of the file.
        data.close();
        bytes_ = std::filesystem::file_size(folder_ / "orders.csv");

        // This stream closes when the constructor ends, so the definitions are complete on disk
        // before Source() can hand the object to a caller of Open.
        std::ofstream definitions(folder_ / "Data.ini");
        definitions << "[BOOL]\nDEFAULT=S,N\n[TIME]\nDEFAULT=HH:MM\n[DATE]\nDEFAULT=DD/MM/YYYY\n"
                       "[DECIMALS]\nDEFAULT=2\n[DEFAULT]\nDECIMAL_SEP=.\n"
                       "[ORDERS_FORMAT]\nTYPE=ASCII\nSEPARATOR=;\nFILENAME=orders.csv\n"
                       "[OUT_FORMAT]\nTYPE=ASCII\nSEPARATOR=;\nFILENAME=out.csv\n";
        // The definition read and the one written get the same fields, numbered from 1: F0=1 up to
        // F19=20. One list of names therefore serves both.
        for (const char* section : {"ORDERS", "OUT"}) {
            definitions << "[" << section << "]\n";
            for (int column = 0; column < kColumns; ++column)
                definitions << "F" << column << "=" << column + 1 << "\n";
        }
        for (int column = 0; column < kColumns; ++column)
            names_.push_back("F" + std::to_string(column));
    }
    // The other outputs of the benchmarks (out.csv, stream.csv, Xml.ini and the XML sources) are
    // written in this folder too, so they go with it when the static object is destroyed at exit.
    ~ExchangeSource() { std::filesystem::remove_all(folder_); }

    // The value depends on row and column alone, so the same row count gives the same file on each
    // run.
    static void AppendValue(std::string& line, int row, int column)
    {
        char text[32];
        // The factor of 7 sets columns of one kind apart within a row: in row 0 the whole numbers
        // of columns 2 and 6 are 14 and 42.
        const int n = row + column * 7;
        switch (kLayout[column]) {
        case Column::Text:
            // The remainder makes codes repeat after 100,000 rows: row 123456 gets ORD0023456 in
            // column 0.
            std::snprintf(text, sizeof text, column == 0 ? "ORD%07d" : "C%d", n % 100000);
            break;
        case Column::Int:
            std::snprintf(text, sizeof text, "%d", n % 1000);
            break;
        case Column::Real:
            // The fraction is not padded, so it has one or two digits: n = 105 gives 5.8 and n =
            // 110 gives 10.13.
            std::snprintf(text, sizeof text, "%d.%d", n % 100, n % 97);
            break;
        case Column::Date:
            // Days stop at 28 so that the date exists in every month. Row 30 of column 4 has n =
            // 58, which gives 03/11/2028.
            std::snprintf(text, sizeof text, "%02d/%02d/20%02d", n % 28 + 1, n % 12 + 1, n % 30);
            break;
        case Column::Time:
            // Hour and minute come from the same n and stay within 00:00 to 23:59: row 0 of column
            // 5 has n = 35 and gives 11:35.
            std::snprintf(text, sizeof text, "%02d:%02d", n % 24, n % 60);
            break;
        }
        line += text;
    }

    std::string Path(const char* name) const { return (folder_ / name).string(); }
    int Rows() const { return rows_; }
    std::uintmax_t Bytes() const { return bytes_; }
    const std::vector<std::string>& Names() const { return names_; }

    // The section name picks ORDERS or OUT out of the generated Data.ini. Callers take a result of
    // 0 as failure.
    int Open(CFetch& fetch, const char* name, int mode) const
    {
        return fetch.Init(name, "", "", mode, "", "", "", 1, nullptr, "", Path("Data.ini"));
    }

    // awk reading every field of the file; its processor time.
    double Awk() const
    {
        // Summing the lengths makes awk split each line and touch every field, as the text read
        // does by adding up sizes.
        const std::string command = "awk -F';' '{for(i=1;i<=NF;i++) s+=length($i)} END{print s}' " +
                                    Path("orders.csv") + " >/dev/null";
        // std::system waits for the command to end, so the second reading is taken when awk has
        // finished and the difference covers its whole run.
        const double start = ChildrenCpuSeconds();
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "awk failed\n");
        return ChildrenCpuSeconds() - start;
    }

  private:
    std::filesystem::path folder_;
    int rows_;
    std::uintmax_t bytes_ = 0;
    std::vector<std::string> names_;
};

ExchangeSource& Source()
{
    // Built on the first call and shared from then on, so the file is generated once however many
    // benchmarks are selected. Callers fetch it before their timed loop to keep that cost out of
    // the results.
    static ExchangeSource source;
    return source;
}

// Reads every record, every field as text or through its typed getter; the records read.
int ReadAll(bool typed, std::size_t& sink)
{
    const ExchangeSource& source = Source();
    CFetch fetch;
    // The row count is positive, so -1 cannot equal it and the caller reports the failed open as a
    // short read.
    if (!source.Open(fetch, "ORDERS", FETCH_MODE_READ))
        return -1;
    const std::vector<std::string>& names = source.Names();
    const trv::OleDate noDate;
    int records = 0;
    while (!fetch.IsEOF()) {
        // An advance that yields no record goes back to the end test, without being counted or
        // having its fields read.
        if (!fetch.MoveNext())
            continue;
        ++records;
        for (int column = 0; column < kColumns; ++column) {
            const std::string& name = names[static_cast<std::size_t>(column)];
            if (!typed) {
                // Adding the sizes to the caller's sink gives every read a visible use, so the
                // compiler cannot drop the work being timed.
                sink += fetch.GetFieldString(name).size();
                continue;
            }
            switch (kLayout[column]) {
            case Column::Text:
                sink += fetch.GetFieldString(name).size();
                break;
            case Column::Int:
                sink += static_cast<std::size_t>(fetch.GetFieldInt(name));
                break;
            case Column::Real:
                // The generated numbers run from 0 to just under 100, which keeps this conversion
                // defined: a negative double has no valid conversion to an unsigned type.
                sink += static_cast<std::size_t>(fetch.GetFieldDouble(name));
                break;
            case Column::Date:
                sink += static_cast<std::size_t>(fetch.GetFieldDate(name, noDate).GetDay());
                break;
            case Column::Time:
                sink += static_cast<std::size_t>(fetch.GetFieldTime(name));
                break;
            }
        }
    }
    return records;
}

void ReadAgainstAwk(benchmark::State& state, bool typed)
{
    const ExchangeSource& source = Source();
    double engine = 0;
    double awk = 0;
    std::size_t sink = 0;
    for (auto _ : state) {
        // The span covers all of ReadAll: opening the definition, reading the records and
        // destroying the CFetch.
        const double start = ThreadCpuSeconds();
        const int records = ReadAll(typed, sink);
        engine += ThreadCpuSeconds() - start;
        awk += source.Awk();
        // A read that stopped early would look fast, so a wrong count ends the benchmark before
        // any ratio is set.
        if (records != source.Rows()) {
            state.SkipWithError("not every record was read");
            return;
        }
    }
    benchmark::DoNotOptimize(sink);
    // The ratio is taken from the totals, not averaged over iterations: 6 s against 4 s gives 1.5,
    // and a value below 1 means the engine used less processor time than awk.
    state.counters["engine/awk"] = engine / awk;
    state.counters["engine_cpu_s"] = engine / static_cast<double>(state.iterations());
    state.counters["awk_cpu_s"] = awk / static_cast<double>(state.iterations());
    state.counters["MB"] = static_cast<double>(source.Bytes()) / 1e6;
    // Items are records here, not fields, so the rate has to be multiplied by 20 to get values per
    // second.
    state.SetItemsProcessed(state.iterations() * source.Rows());
}

void BM_ReadEveryFieldAsText(benchmark::State& state)
{
    ReadAgainstAwk(state, false);
}
BENCHMARK(BM_ReadEveryFieldAsText)
    ->Iterations(trv::bench::FixedIterations(3))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_ReadTypedFields(benchmark::State& state)
{
    ReadAgainstAwk(state, true);
}
BENCHMARK(BM_ReadTypedFields)
    ->Iterations(trv::bench::FixedIterations(3))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same rows written through a definition and by a buffered std::ofstream loop joining the
// same texts; the definition's fields resolved once (argument 1, as exporters do) or looked up
// by name on every value (0).
void BM_WriteThroughDefinition(benchmark::State& state)
{
    const bool resolved = state.range(0) != 0;
    const ExchangeSource& source = Source();
    // Texts of mixed lengths, some numeric, as an export of orders would hold.
    std::vector<std::string> values;
    // The texts are made before the timing and hold no ';' or quote, so plain joining gives a
    // valid row. Value 3 becomes "411" and value 4 "Value 4 of text".
    for (int value = 0; value < 97; ++value)
        values.push_back(value % 3 == 0 ? std::to_string(value * 137)
                                        : "Value " + std::to_string(value) + " of text");
    const std::vector<std::string>& names = source.Names();
    const int rows = source.Rows();
    double engine = 0;
    double stream = 0;
    long long allocations = 0;
    for (auto _ : state) {
        double start = ThreadCpuSeconds();
        // Counted over the whole block, so opening, resolving and closing are included. Spread
        // over the millions of values of a default run, that fixed part hardly shows.
        const long long allocationsBefore = AllocationCount();
        {
            // The inner scope destroys the CFetch before the clock is read again, so its cleanup
            // counts as engine time.
            CFetch fetch;
            if (!source.Open(fetch, "OUT", FETCH_MODE_WRITE)) {
                state.SkipWithError("the target could not be opened");
                return;
            }
            // Resolved in both variants, so the two differ only in which SetFieldString overload
            // the loop calls.
            std::vector<FetchOutputField> fields;
            for (const std::string& name : names)
                fields.push_back(fetch.ResolveOutputField(name));
            for (int row = 0; row < rows; ++row) {
                for (int column = 0; column < kColumns; ++column) {
                    // The text moves on by one with each row and column and wraps at 97: row 96,
                    // column 3 takes text 2. The stream loop below uses the same expression, which
                    // is what makes the two files comparable.
                    const std::string& value = values[static_cast<std::size_t>(row + column) % 97];
                    if (resolved)
                        fetch.SetFieldString(fields[static_cast<std::size_t>(column)], value);
                    else
                        fetch.SetFieldString(names[static_cast<std::size_t>(column)], value);
                }
                fetch.WriteRecord();
                fetch.ClearRecord();
            }
            // Closing explicitly gives a result to test, which a destructor could not return, and
            // keeps the final writing inside the measured time.
            if (!fetch.Close()) {
                state.SkipWithError("the target could not be written");
                return;
            }
        }
        engine += ThreadCpuSeconds() - start;
        allocations += AllocationCount() - allocationsBefore;
        start = ThreadCpuSeconds();
        {
            // Closed by the end of this scope, so the last flush is timed here as Close is on the
            // engine's side.
            std::ofstream out(source.Path("stream.csv"), std::ios::binary);
            std::string line;
            for (int row = 0; row < rows; ++row) {
                line.clear();
                for (int column = 0; column < kColumns; ++column) {
                    if (column > 0)
                        line += ';';
                    line += values[static_cast<std::size_t>(row + column) % 97];
                }
                line += '\n';
                out << line;
            }
        }
        stream += ThreadCpuSeconds() - start;
    }
    // Compares sizes, not contents, once after the loop. It catches a side that dropped rows or
    // fields and so did less work than the other.
    if (std::filesystem::file_size(source.Path("out.csv")) !=
        std::filesystem::file_size(source.Path("stream.csv")))
        state.SkipWithError("the two files differ in size");
    state.counters["engine/ofstream"] = engine / stream;
    state.counters["engine_cpu_s"] = engine / static_cast<double>(state.iterations());
    state.counters["ofstream_cpu_s"] = stream / static_cast<double>(state.iterations());
    // Averaged over all values written: 3 iterations of 1,000,000 rows make 60 million values, so
    // 6,000 allocations would show as 0.0001.
    state.counters["engine_allocations/value"] =
        static_cast<double>(allocations) /
        (static_cast<double>(state.iterations()) * rows * kColumns);
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_WriteThroughDefinition)
    ->ArgName("resolved")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(trv::bench::FixedIterations(3))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// An XML source of `records` repeated Order elements read through a definition; its time, or
// none when not every record was read.
std::optional<Clock::duration> ReadXml(const std::string& folder, int records)
{
    // The count is part of the name, so the two sizes compared do not overwrite each other's
    // source.
    const std::string file = folder + "/orders" + std::to_string(records) + ".xml";
    {
        // The scope closes the file before the engine opens it and before the clock starts, so
        // generating the XML is not part of the result.
        std::ofstream xml(file, std::ios::binary);
        xml << "<Root><Depot>North</Depot>";
        for (int record = 0; record < records; ++record)
            xml << "<Order><Id>O" << record << "</Id><Qty>" << record % 50
                << "</Qty><Line><Product>P" << record % 13 << "</Product></Line></Order>";
        xml << "</Root>";
    }
    // Elapsed time, unlike the thread processor time of the reads and writes above; opening the
    // source is included.
    const auto start = Clock::now();
    CFetch fetch;
    fetch.Init("XML_ORDERS", "", "", FETCH_MODE_READ, file, "", "", 1, nullptr, "",
               folder + "/Xml.ini");
    std::size_t sink = 0;
    int read = 0;
    while (!fetch.IsEOF()) {
        if (!fetch.MoveNext())
            continue;
        // The two fields lie at different depths, Root.Order.Id and Root.Order.Line.Product, so
        // both levels of the repeated element are read.
        sink += fetch.GetFieldString("ID").size() + fetch.GetFieldString("PRODUCT").size();
        ++read;
    }
    benchmark::DoNotOptimize(sink);
    // A source that was not read in full gives no time at all, so a partial read cannot pass for a
    // fast one.
    if (read != records)
        return std::nullopt;
    return Clock::now() - start;
}

void BM_XmlRepeatedRecords(benchmark::State& state)
{
    const ExchangeSource& source = Source();
    // An empty name leaves a trailing separator on the folder. The slash added to it later makes a
    // double one, which the file system treats as one.
    const std::string folder = source.Path("");
    // The temporary stream closes at the end of this statement, so the definitions are on disk
    // before ReadXml uses them.
    std::ofstream(folder + "/Xml.ini")
        << "[BOOL]\nDEFAULT=S,N\n[TIME]\nDEFAULT=HH:MM\n[DATE]\nDEFAULT=DD/MM/YYYY\n"
           "[XML_ORDERS_FORMAT]\nTYPE=XML\n[XML_ORDERS]\nDEPOT=Root.Depot\nID=Root.Order.Id\n"
           "QTY=Root.Order.Qty\nPRODUCT=Root.Order.Line.Product\n";
    Clock::duration small{};
    Clock::duration large{};
    for (auto _ : state) {
        const auto smallTime = ReadXml(folder, 20000);
        const auto largeTime = ReadXml(folder, 40000);
        if (!smallTime || !largeTime) {
            state.SkipWithError("not every XML record was read");
            return;
        }
        small += *smallTime;
        large += *largeTime;
    }
    state.counters["20k_s"] = Seconds(small) / static_cast<double>(state.iterations());
    state.counters["40k_s"] = Seconds(large) / static_cast<double>(state.iterations());
    // About 2 means the time grows in step with the records; about 4 would mean it grows with
    // their square, as when each record is searched for from the start.
    state.counters["40k/20k"] = Seconds(large) / Seconds(small);
}
BENCHMARK(BM_XmlRepeatedRecords)
    ->Iterations(trv::bench::FixedIterations(2))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Allocations made per date or time value once the first records have grown the buffers:
// read through GetFieldDate and GetFieldTime, and written through SetFieldDate and
// SetFieldTime.
void BM_DateTimeAllocations(benchmark::State& state)
{
    const ExchangeSource& source = Source();
    const std::vector<std::string>& names = source.Names();
    const trv::OleDate noDate;
    long long readAllocations = 0;
    long long writeAllocations = 0;
    long long values = 0;
    for (auto _ : state) {
        CFetch reader;
        CFetch writer;
        if (!source.Open(reader, "ORDERS", FETCH_MODE_READ) ||
            !source.Open(writer, "OUT", FETCH_MODE_WRITE)) {
            state.SkipWithError("the definitions could not be opened");
            return;
        }
        int record = 0;
        int sink = 0;
        while (!reader.IsEOF() && record < 20000) {
            if (!reader.MoveNext())
                continue;
            // Records 1 to 100 only warm the buffers and counting starts at record 101, so the
            // source needs more than 100 rows. At the limit of 20,000 records, 19,900 are counted
            // with five values each: 99,500 values.
            const bool counted = ++record > 100;
            for (int column = 0; column < kColumns; ++column) {
                const std::string& name = names[static_cast<std::size_t>(column)];
                if (kLayout[column] != Column::Date && kLayout[column] != Column::Time)
                    continue;
                const long long before = AllocationCount();
                if (kLayout[column] == Column::Date) {
                    const trv::OleDate date = reader.GetFieldDate(name, noDate);
                    // One reading ends the read span and starts the write span, so it has to sit
                    // between the getter and the setter.
                    const long long read = AllocationCount();
                    writer.SetFieldDate(name, date);
                    sink += date.GetDay();
                    if (counted) {
                        readAllocations += read - before;
                        writeAllocations += AllocationCount() - read;
                    }
                } else {
                    const int minutes = reader.GetFieldTime(name);
                    const long long read = AllocationCount();
                    writer.SetFieldTime(name, minutes);
                    sink += minutes;
                    if (counted) {
                        readAllocations += read - before;
                        writeAllocations += AllocationCount() - read;
                    }
                }
                values += counted ? 1 : 0;
            }
            // Outside both spans, so what writing the record allocates is not charged to the
            // setters.
            writer.WriteRecord();
            writer.ClearRecord();
        }
        benchmark::DoNotOptimize(sink);
    }
    state.counters["read_allocations/value"] =
        static_cast<double>(readAllocations) / static_cast<double>(values);
    state.counters["write_allocations/value"] =
        static_cast<double>(writeAllocations) / static_cast<double>(values);
}
// The result is a count, not a time, so repeating the pass would not make it more precise.
BENCHMARK(BM_DateTimeAllocations)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
