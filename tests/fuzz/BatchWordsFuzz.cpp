// A batch run's command-line words (one a line) and "Batch.ini"'s date keys (the first three
// lines): whatever they hold, a date is valid or not, never half-read, a running time is minutes
// or generations or refused, and a save name comes only with a running time and has no "+" left.

#include "FuzzSupport.h"
#include "document/BatchRun.h"

#include <string>
#include <string_view>
#include <vector>

TRV_FUZZ_TARGET(batch_words)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start <= text.size() && words.size() < 10) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        words.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    const trv::OleDate today(2024, 12, 11);
    const TBatchCommandLine line = ParseBatchWords(words, today);
    TRV_FUZZ_CHECK(line.runningTimeGiven || line.saveName.empty());
    TRV_FUZZ_CHECK(line.saveName.find('+') == std::string::npos);
    TRV_FUZZ_CHECK(!line.date.IsValid() || line.date.GetYear() >= 100);
    // Word 4: minutes or a generation count, never both, never negative; the whole minutes
    // the limit's rules read cover the exact running time.
    TRV_FUZZ_CHECK(line.runningTimeGiven || line.runningTimeValid);
    TRV_FUZZ_CHECK(line.runningTimeMs >= 0 && line.generationLimit >= 0);
    TRV_FUZZ_CHECK(line.generationLimit == 0 || line.runningTimeMs == 0);
    TRV_FUZZ_CHECK(static_cast<long long>(line.runningTimeMinutes) * 60000 >= line.runningTimeMs);
    TRV_FUZZ_CHECK(line.runningTimeValid || line.generationLimit == 0);
    const auto word = [&words](std::size_t index) {
        return index < words.size() ? std::string_view(words[index]) : std::string_view();
    };
    const trv::OleDate settings = BatchDateFromSettings(word(0), word(1), word(2), today);
    TRV_FUZZ_CHECK(!word(0).empty() || settings.IsValid());
    if (line.runningTimeGiven)
        trv::fuzz::Outcome(!line.runningTimeValid     ? "running time refused"
                           : line.generationLimit > 0 ? "generations"
                                                      : "minutes");
    trv::fuzz::Outcome(line.dateGiven ? (line.date.IsValid() ? "date" : "no date")
                                      : "date from the settings");
    return 0;
}
