/*
 * Off-day windows are loaded or entered in a list, tied to a planning date and then asked how long
 * a minute inside a day off must wait. Windows hold calendar dates, and only once a reference date
 * is set do their day numbers, which the delay queries read, mean anything; loading or copying
 * therefore comes first, then merging, then the queries. Merging moves and joins windows, so each
 * keeps the records it came from, and writing and the duplicate check go by those. A lookup pass
 * indexes one table's codes and is found through a thread-local chain while windows are copied for
 * a customer.
 */
#include "model/DateTable.h"

#include "model/ModelDates.h"
#include "model/TimeWindow.h"
#include "model/WeekDay.h"
#include "platform/Text.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string_view>
#include <unordered_map>

namespace {

bool IsFriday(const trv::OleDate& date)
{
    // The day number counts Sunday as 1, so Friday is 6; reading it under another numbering would
    // extend the wrong windows over the weekend.
    const int weekDay = date.GetDayOfWeek();
    return trv::DayOfWeekFromNumber(weekDay, trv::WeekDayNumbering::SundayIsOne) ==
           trv::DayOfWeek::Friday;
}

std::string JoinDescriptions(const std::string& first, const std::string& second)
{
    if (first.empty())
        return second;
    if (second.empty())
        return first;
    return first + " - " + second;
}

bool SameDates(const trv::OleDate& start, const trv::OleDate& end, const trv::OleDate& otherStart,
               const trv::OleDate& otherEnd)
{
    return start == otherStart && end == otherEnd;
}

// Minutes from `minute` to the end of `lastDay`; a window reaching thousands of years ahead
// (a mistyped year in a days-off file) gives the longest delay there is, not an overflow.
int32_t MinutesToEndOfDay(int32_t lastDay, int32_t minute)
{
    // The last day is covered whole, hence the + 1. With last day 2 and minute 1500 the result is
    // 3 * 1440 - 1500 = 2820. The product is taken in 64 bits because a far-off day would overflow
    // 32 bits before the clamp could act.
    const std::int64_t minutes = (static_cast<std::int64_t>(lastDay) + 1) * MinutesPerDay -
                                 static_cast<std::int64_t>(minute);
    return static_cast<int32_t>(std::clamp<std::int64_t>(minutes, INT32_MIN, INT32_MAX));
}

} // namespace

void CDateWindow::Assign(const trv::OleDate& start, const trv::OleDate& end,
                         const std::string& text, const std::string& whom, int general)
{
    startDate = start;
    endDate = end;
    description = text;
    code = whom;
    generalMark = general;
    // GetRecords prefers kept records to the window's own dates, so records left from an earlier
    // use would be written in place of the new dates.
    m_records.clear();
}

void CDateWindow::CopyFrom(const CDateWindow& other)
{
    startDate = other.startDate;
    endDate = other.endDate;
    description = other.description;
    generalMark = other.generalMark;
    // The records go with the dates: without them a copied window whose end had been moved would
    // be written with the moved end.
    m_records = other.m_records;
}

void CDateWindow::SetReference(const trv::OleDate& reference)
{
    firstDay = DaysFrom(reference, startDate);
    // The original dates are recorded before the end moves. A window from Monday to Friday, with
    // that Monday as reference, gets days 0 to 6 instead of 0 to 4. Calling this again is
    // harmless, since the end is then a Sunday and moves no further.
    if (endDate.IsValid() && IsFriday(endDate)) {
        KeepRecord();
        endDate = endDate + 2.0;
    }
    lastDay = DaysFrom(reference, endDate);
}

std::vector<TDayOffRecord> CDateWindow::GetRecords() const
{
    if (!m_records.empty())
        return m_records;
    return {TDayOffRecord{startDate, endDate, description}};
}

void CDateWindow::KeepRecord()
{
    // Only the first call stores anything. A later one would see an end already moved or joined,
    // and recording that would lose the dates as given.
    if (m_records.empty())
        m_records.push_back(TDayOffRecord{startDate, endDate, description});
}

CDateWindow* CDateTable::NewWindow()
{
    auto* window = new CDateWindow();
    Add(window);
    return window;
}

void CDateTable::AddNewWindow(const trv::OleDate& start, const trv::OleDate& end,
                              const std::string& description, const std::string& code,
                              int generalMark)
{
    NewWindow()->Assign(start, end, description, code, generalMark);
}

int CDateTable::AddWindow(const trv::OleDate& start, const trv::OleDate& end,
                          const std::string& description, const std::string& code, int generalMark)
{
    int index = 0;
    // The walk relies on the list being in start order already. A window with an equal start goes
    // before those present: with starts on the 1st, 3rd and 3rd, a new one on the 3rd gets index
    // 1.
    while (index < m_count && start > m_items[index]->startDate)
        ++index;
    auto* window = new CDateWindow();
    window->Assign(start, end, description, code, generalMark);
    InsertAt(index, window);
    return index;
}

CDateWindow* CDateTable::FindByCode(const std::string& code) const
{
    // The comparison is exact, case included, and the first match in table order wins; null when
    // no window has the code.
    for (CDateWindow* window : *this)
        if (window->code == code)
            return window;
    return nullptr;
}

int CDateTable::ReadDaysOff(CFieldRecordSource& definitions, const std::string& definitionName,
                            const std::string& fileName, int generalMark, const std::string& filter,
                            bool skipDuplicates)
{
    const std::unique_ptr<CFieldRecord> definition = definitions.Open(
        definitionName, {.mode = TFieldRecordMode::read, .file = fileName, .filter = filter});
    if (!definition)
        return 0;
    const trv::OleDate zeroDate;
    while (!definition->IsEOF()) {
        // A record the filter passes over is no end: the code's windows may come later.
        if (!definition->MoveNext())
            continue;
        const trv::OleDate start = definition->GetFieldDate(StartDateField, zeroDate, {});
        const trv::OleDate end = definition->GetFieldDate(EndDateField, zeroDate, {});
        // Windows added earlier in this same loop count too, so a record repeated within the file
        // is also dropped. Only the dates are compared, not the code.
        const bool duplicate = skipDuplicates && HasDates(start, end);
        const std::string description = definition->GetFieldString(DescriptionField, {}, -1, {});
        const std::string code = definition->GetFieldString(CodeField, {}, -1, {});
        // Equal dates make a valid one-day window.
        if ((end > start || end == start) && !duplicate)
            AddWindow(start, end, description, code, generalMark);
    }
    return 1;
}

bool CDateTable::HasDates(const trv::OleDate& start, const trv::OleDate& end) const
{
    // A window whose end was moved or that absorbed others still has the dates it was read with.
    for (const CDateWindow* window : *this) {
        if (SameDates(window->startDate, window->endDate, start, end))
            return true;
        for (const TDayOffRecord& record : window->m_records)
            if (SameDates(record.startDate, record.endDate, start, end))
                return true;
    }
    return false;
}

int CDateTable::WriteDaysOff(CFieldRecord& definition, const std::string& code) const
{
    for (const CDateWindow* window : *this) {
        const std::string& recordCode = code.empty() ? window->code : code;
        // A joined window yields one row per original record, so the number of rows can exceed the
        // number of windows.
        for (const TDayOffRecord& record : window->GetRecords()) {
            definition.SetFieldString(CodeField, recordCode, -1, {});
            definition.SetFieldDate(StartDateField, record.startDate, {});
            definition.SetFieldDate(EndDateField, record.endDate, {});
            definition.SetFieldString(DescriptionField, record.description, -1, {});
            definition.WriteRecord();
            definition.ClearRecord();
        }
    }
    return 1;
}

namespace {
bool IsAscii(std::string_view text)
{
    // Where char is signed, bytes from 0x80 up are negative and would pass the comparison without
    // the cast.
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// ASCII letters in lower case: two ASCII texts equal ignoring case fold alike.
std::string FoldedAscii(std::string_view text)
{
    std::string folded(text);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

// Head of this thread's chain of standing passes, linked through m_previous. Being thread-local,
// it needs no lock, and a pass is not seen from other threads.
thread_local const CDaysOffLookupPass* tInnermostPass = nullptr;
} // namespace

// The windows' positions by code. The index only narrows the windows down: each is still
// compared as the walk of the table compares it.
struct CDaysOffLookupPass::TIndex
{
    // Nested, not file-local: a member of file-local type warns in a unity build.
    struct TTextHash
    {
        using is_transparent = void;
        // Together with is_transparent and std::equal_to<>, this lets find take a string_view, so
        // trying each postcode prefix allocates no string.
        std::size_t operator()(std::string_view text) const
        {
            return std::hash<std::string_view>{}(text);
        }
    };
    using TPositionsByText =
        std::unordered_map<std::string, std::vector<int>, TTextHash, std::equal_to<>>;

    const CDateTable* table = nullptr;
    int windowCount = 0; // a table of another size changed since: it is walked
    // Compared for every customer: no code, or one not all ASCII (which an ASCII text never
    // equals ignoring case, and which a fold of ASCII letters would not find).
    std::vector<int> always;
    TPositionsByText byCode;       // for the postcode's prefixes, exactly
    TPositionsByText byFoldedCode; // for the city and the customer code, ignoring case

    void AddFound(const TPositionsByText& positions, std::string_view key,
                  std::vector<int>& found) const
    {
        if (const auto hit = positions.find(key); hit != positions.end())
            found.insert(found.end(), hit->second.begin(), hit->second.end());
    }
};

CDaysOffLookupPass::CDaysOffLookupPass(const CDateTable& table)
    : m_index(std::make_unique<TIndex>()), m_previous(tInnermostPass)
{
    m_index->table = &table;
    m_index->windowCount = table.GetSize();
    for (int position = 0; position < table.GetSize(); ++position) {
        const std::string& code = table[position]->code;
        if (code.empty() || !IsAscii(code)) {
            m_index->always.push_back(position);
            continue;
        }
        m_index->byCode[code].push_back(position);
        m_index->byFoldedCode[FoldedAscii(code)].push_back(position);
    }
    tInnermostPass = this;
}

CDaysOffLookupPass::~CDaysOffLookupPass()
{
    // This restores the head saved at construction, so nested passes must end in reverse order and
    // on the thread that created them.
    tInnermostPass = m_previous;
}

std::vector<int> CDaysOffLookupPass::Candidates(const CDateTable& table,
                                                const std::string& customerCode,
                                                const std::string& city,
                                                const std::string& postcode)
{
    const TIndex* index = nullptr;
    // The search goes from the innermost pass outwards and skips those over other tables, so
    // passes over different tables can be nested.
    for (const CDaysOffLookupPass* pass = tInnermostPass; pass && !index; pass = pass->m_previous)
        if (pass->m_index->table == &table)
            index = pass->m_index.get();
    std::vector<int> found;
    // Without a usable index every position is returned, which costs time but changes no result,
    // as the caller compares each window anyway. City and customer code must be ASCII because they
    // are looked up folded; the postcode is matched byte for byte and needs no such test.
    if (index == nullptr || index->windowCount != table.GetSize() || !IsAscii(city) ||
        !IsAscii(customerCode)) {
        found.resize(static_cast<std::size_t>(table.GetSize()));
        for (std::size_t position = 0; position < found.size(); ++position)
            found[position] = static_cast<int>(position);
        return found;
    }
    found = index->always;
    // A code matches when it is a prefix of the postcode, so each prefix is a key: "28013" tries
    // "2", "28", "280", "2801" and "28013". Empty codes are already in the list of windows always
    // compared.
    for (std::size_t length = 1; length <= postcode.size(); ++length)
        index->AddFound(index->byCode, std::string_view(postcode).substr(0, length), found);
    index->AddFound(index->byFoldedCode, FoldedAscii(city), found);
    index->AddFound(index->byFoldedCode, FoldedAscii(customerCode), found);
    // One window can be found by several keys, and a repeat would be copied twice. Rising
    // positions keep the copies in table order, which matters because merging compares neighbours
    // only.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

void CDateTable::CopyMatchingWindows(CDateTable& destination, const std::string& customerCode,
                                     const std::string& city, const std::string& postcode,
                                     const trv::OleDate& reference) const
{
    // Compared in place, without an upper-cased copy of each window's code per order.
    for (const int position : CDaysOffLookupPass::Candidates(*this, customerCode, city, postcode)) {
        const CDateWindow* window = (*this)[position];
        const bool concerns = window->code.empty() || postcode.starts_with(window->code) ||
                              trv::EqualsNoCase(window->code, city) ||
                              trv::EqualsNoCase(window->code, customerCode);
        if (!concerns)
            continue;
        CDateWindow* copy = destination.NewWindow();
        copy->Assign(window->startDate, window->endDate, window->description, window->code, 0);
        // This must follow Assign, which clears the records.
        copy->m_records = window->m_records;
    }
    destination.MergeWindows(reference);
}

void CDateTable::MergeWindows(const trv::OleDate& reference)
{
    // All windows get their days before any are compared, since the test below reads the days of
    // both neighbours.
    for (CDateWindow* window : *this)
        window->SetReference(reference);
    int i = 0;
    while (i < m_count - 1) {
        CDateWindow& first = *m_items[i];
        CDateWindow& second = *m_items[i + 1];
        // The next window may start on the day after the first ends or on that same day. A first
        // window ending on Friday, day 4, now reaches Sunday, day 6, so one starting on Monday,
        // day 7, joins it.
        const bool touching =
            first.lastDay == second.firstDay - 1 || first.lastDay == second.firstDay;
        if (!touching || first.code != second.code) {
            ++i;
            continue;
        }
        // Both windows must hold their records before the lists are combined; a window not yet
        // changed has none, and its dates would vanish from the written calendar.
        first.KeepRecord();
        second.KeepRecord();
        first.m_records.insert(first.m_records.end(), second.m_records.begin(),
                               second.m_records.end());
        first.endDate = second.endDate;
        first.description = JoinDescriptions(first.description, second.description);
        first.generalMark = (first.generalMark == 1 && second.generalMark != 0) ? 1 : 0;
        // The end date has changed, so the last day is recomputed. The index stays put after a
        // join, so the grown window is next compared with its new neighbour and a whole run
        // collapses into one.
        first.SetReference(reference);
        RemoveAt(i + 1);
    }
}

int CDateTable::FindFirstWindowFrom(const trv::OleDate& reference)
{
    if (m_count == 0)
        return 0;
    MergeWindows(reference);
    // A window already running counts: days -2 to 1 qualify through the last day.
    for (int i = 0; i < m_count; ++i)
        if (m_items[i]->firstDay >= 0 || m_items[i]->lastDay >= 0)
            return i;
    return 0;
}

int CDateTable::DelayToAvailable(int32_t minute, int startIndex, int32_t& delayMinutes,
                                 int& windowIndex, int& nextIndex) const
{
    const int32_t day = minute / MinutesPerDay;
    int32_t foundDelay = 0;
    int foundWindow = -1;
    int next = -1;
    int result = -1;
    // If the start window has not begun by this day, nothing is searched: the result is -1, the
    // delay 0 and the next index -1.
    if (startIndex >= 0 && startIndex < m_count && m_items[startIndex]->firstDay <= day) {
        next = startIndex + 1;
        // The loop goes on after a hit, so a later window covering the same day replaces the
        // earlier one. Minute 3000 is in day 2; a window ending on day 3 gives 4 * 1440 - 3000 =
        // 2760.
        for (int i = startIndex; i < m_count; ++i) {
            const CDateWindow& window = *m_items[i];
            if (!window.ContainsDay(day))
                continue;
            foundDelay = MinutesToEndOfDay(window.lastDay, minute);
            foundWindow = i;
            next = i == startIndex ? next : i + 1;
            result = 3;
        }
    }
    // Written once at the end: callers that want only the answer pass one variable for all.
    delayMinutes = foundDelay;
    nextIndex = next;
    // Without a hit the caller's window index keeps its value, unlike the delay and the next
    // index.
    if (result == 3)
        windowIndex = foundWindow;
    return result;
}

int CDateTable::DelayToEndOfCoverage(int32_t minute, int32_t& delayMinutes, int& windowIndex) const
{
    int32_t currentDay = minute / MinutesPerDay;
    int32_t chainEnd = -1;
    for (int i = 0; i < m_count; ++i) {
        const CDateWindow& window = *m_items[i];
        // Each hit moves the day looked for to the one after that window's end, so adjoining
        // windows chain even when different codes kept them from being merged. For minute 600 with
        // windows on days 0 to 1 and 2 to 4, the chain end goes to 2 and then 5, a delay of 5 *
        // 1440 - 600 = 6600. The single forward pass never returns to a window earlier in the
        // table, so the chain follows table order.
        if (window.ContainsDay(currentDay) && window.lastDay + 1 > chainEnd) {
            chainEnd = window.lastDay + 1;
            windowIndex = i;
            currentDay = chainEnd;
        }
    }
    if (chainEnd <= 0)
        return -1;
    delayMinutes = MinutesToEndOfDay(chainEnd - 1, minute);
    return 3;
}
