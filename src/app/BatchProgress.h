#pragma once

#include "platform/Progress.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

// A batch run's progress on a terminal: once a second, one line saying which step of the run is
// under way, how far it got and for how long. Long work reports from the main thread, which is
// busy meanwhile, so a thread of its own writes the line.
class CBatchProgress : public trv::Progress
{
  public:
    using TClock = std::chrono::steady_clock;

    // Writes to `out` until destroyed, which ends the line.
    explicit CBatchProgress(std::FILE* out);
    ~CBatchProgress() override;
    CBatchProgress(const CBatchProgress&) = delete;
    CBatchProgress& operator=(const CBatchProgress&) = delete;

    void SetCaption(std::string_view caption) override;
    void SetPosition(long long position, long long total) override;

    // The line as it reads at `now`: "Making the first plan: 120 of 5000 (14 s)".
    std::string Line(TClock::time_point now) const;

  private:
    void Run();

    std::FILE* m_out;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::string m_caption;
    TClock::time_point m_captionSince = TClock::now();
    long long m_position = 0;
    long long m_total = 0;
    std::thread m_writer;
};
