/*
 * Keeps one terminal line up to date from a writer thread while other threads set the caption and
 * position under the shared mutex. Destruction raises the stop flag, wakes the writer and joins
 * it.
 */
#include "app/BatchProgress.h"

#include "platform/Text.h"

namespace {
constexpr auto kPeriod = std::chrono::seconds(1);
} // namespace

// The thread starts during construction, which works because m_writer is declared last, after the
// mutex, condition and flag that Run uses.
CBatchProgress::CBatchProgress(std::FILE* out) : m_out(out), m_writer([this] { Run(); }) {}

CBatchProgress::~CBatchProgress()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_writer.join();
}

void CBatchProgress::SetCaption(std::string_view caption)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (caption == m_caption)
        return;
    m_caption = caption;
    m_captionSince = TClock::now();
    // Old counts must not appear under the new caption; with a zero total, Line leaves the "of"
    // part out.
    m_position = m_total = 0;
}

void CBatchProgress::SetPosition(long long position, long long total)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_position = position;
    m_total = total;
}

std::string CBatchProgress::Line(TClock::time_point now) const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_caption.empty())
        return std::string();
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(now - m_captionSince).count();
    std::string line = m_caption;
    if (m_total > 0)
        line += trv::FormatC(": %lld of %lld", m_position, m_total);
    return line + trv::FormatC(" (%lld s)", static_cast<long long>(seconds));
}

void CBatchProgress::Run()
{
    std::size_t written = 0;
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_wake.wait_for(lock, kPeriod, [this] { return m_stop; })) {
        // Line locks the same non-recursive mutex, so holding it here would deadlock.
        lock.unlock();
        const std::string line = Line(TClock::now());
        lock.lock();
        if (line.empty())
            continue;
        // Over the last line, blanks clearing what was longer.
        const std::size_t blanks = written > line.size() ? written - line.size() : 0;
        // After a 40-character line, a 35-character one is followed by 5 blanks.
        std::fprintf(m_out, "\r%s%s", line.c_str(), std::string(blanks, ' ').c_str());
        std::fflush(m_out);
        written = line.size();
    }
    if (written > 0) {
        std::fputc('\n', m_out);
        std::fflush(m_out);
    }
}
