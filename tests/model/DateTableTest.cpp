/*
 * Checks how a date table reads, orders, merges, searches and writes days-off windows, with
 * records held in memory instead of files. Windows carry calendar dates first; a merge against the
 * planning date turns those into day numbers, stretches Friday ends over the weekend and joins
 * touching windows of one code. The delay lookups work on day numbers alone, so their tests set
 * these by hand. Writing goes back to the dates that were read, which is why several tests read,
 * merge and then write.
 */
#include "model/DateTable.h"

#include "MemoryFieldRecord.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// The planning date: Monday 1 January 2024. A function, not a global, so no date is built
// before the date code's own constants.
trv::OleDate PlanningDate()
{
    return trv::OleDate(2024, 1, 1);
}

// The planning date is day 0, so January(d) falls on day d - 1: 3 January is day 2. The expected
// day numbers in the tests follow from this.
trv::OleDate January(int day)
{
    return trv::OleDate(2024, 1, day);
}

// One days-off record as a definition holds it. Equality covers all four fields, so comparing
// lists of records also checks their order.
struct Record
{
    std::string code;
    trv::OleDate start;
    trv::OleDate end;
    std::string description;

    bool operator==(const Record& other) const
    {
        return code == other.code && start == other.start && end == other.end &&
               description == other.description;
    }
};

// Found by gtest through the argument's namespace, so a failed comparison prints readable records
// instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Record& record)
{
    return out << record.code << " " << record.start.FormatDayFirst() << "-"
               << record.end.FormatDayFirst() << " " << record.description;
}

using Rows = std::vector<CMemoryFieldRecord::Row>;

// Builds the rows through the same field numbers that the table reads by, so the tests do not
// depend on how a row is stored. ClearRecord comes after WriteRecord, so the next record starts
// empty.
Rows ToRows(const std::vector<Record>& records)
{
    Rows rows;
    CMemoryFieldRecord writer(&rows);
    for (const Record& record : records) {
        writer.SetFieldString(CDateTable::CodeField, record.code, -1, {});
        writer.SetFieldDate(CDateTable::StartDateField, record.start, {});
        writer.SetFieldDate(CDateTable::EndDateField, record.end, {});
        writer.SetFieldString(CDateTable::DescriptionField, record.description, -1, {});
        writer.WriteRecord();
        writer.ClearRecord();
    }
    return rows;
}

// A days-off definition held in memory: what is written can be read back.
class MemoryDefinition
{
  public:
    explicit MemoryDefinition(const std::vector<Record>& records = {})
    {
        // The table name has to be the one that Read asks for; under another name the records
        // would not be found.
        source.tables["INT_DAYOFF_ALL"] = ToRows(records);
    }

    // True while a record opened from the source is still held; a finished read must leave this
    // false.
    bool IsOpen() const { return source.openRecords > 0; }
    // Reads the rows back through a new reader on each call, so it can be called repeatedly and
    // starts at the first row. MoveNext comes before the first field is read, as the reader begins
    // ahead of the rows.
    std::vector<Record> Written()
    {
        std::vector<Record> records;
        CMemoryFieldRecord reader(&m_written);
        while (reader.MoveNext())
            records.push_back({reader.GetFieldString(CDateTable::CodeField, "", -1, {}),
                               reader.GetFieldDate(CDateTable::StartDateField, {}, {}),
                               reader.GetFieldDate(CDateTable::EndDateField, {}, {}),
                               reader.GetFieldString(CDateTable::DescriptionField, "", -1, {})});
        return records;
    }
    // Written rows pile up over successive writes, so a test that writes twice empties them in
    // between to see the second write alone.
    void ClearWritten() { m_written.clear(); }

  private:
    // Declared ahead of output, which is given its address: members are built in declaration order
    // and destroyed in reverse, so the rows outlive the record that writes into them.
    Rows m_written;

  public:
    CMemoryRecordSource source;
    CMemoryFieldRecord output{&m_written};
};

// Reads with an empty filter, so the whole definition is taken. The mark is given to the windows
// read.
int Read(CDateTable& table, MemoryDefinition& definition, bool skipDuplicates, int mark = 0)
{
    return table.ReadDaysOff(definition.source, "INT_DAYOFF_ALL", "plan.fstall", mark, "",
                             skipDuplicates);
}

// A range of day numbers counted from the planning date, with both ends included: {2, 9} is eight
// days.
struct Days
{
    int first;
    int last;
    bool operator==(const Days&) const = default;
};

// Keeps the table's own order, so a comparison checks the order of the windows as well as their
// ranges.
std::vector<Days> DaysOf(const CDateTable& table)
{
    std::vector<Days> days;
    for (const CDateWindow* window : table)
        days.push_back({window->firstDay, window->lastDay});
    return days;
}

// Windows with days set by hand, as a merged calendar holds them.
CDateTable TableOfDays(std::initializer_list<Days> days)
{
    // Only the day numbers are set and the dates are left alone, so these tables suit the lookups
    // by day and not a merge, which works from dates. Windows stay in the order given, even when
    // that is not by date.
    CDateTable table;
    for (const Days& range : days) {
        CDateWindow* window = table.NewWindow();
        window->firstDay = range.first;
        window->lastDay = range.last;
    }
    return table;
}

// 3 January is a Wednesday, day 2, and 5 January a Friday, day 4. The Friday end stretches to
// Sunday, day 6, so the window starting on Monday, day 7, touches it and the two become days 2 to
// 9.
TEST(DateTable, FridayEndCoversTheWeekendAndJoinsTheNextMonday)
{
    CDateTable table;
    table.AddWindow(January(3), January(5), "Holiday", "D1", 0);
    table.AddWindow(January(8), January(10), "", "D1", 0);
    table.MergeWindows(PlanningDate());
    ASSERT_EQ(table.GetSize(), 1);
    EXPECT_EQ(DaysOf(table), (std::vector<Days>{{2, 9}}));
    EXPECT_EQ(table[0]->startDate, January(3));
    EXPECT_EQ(table[0]->endDate, January(10));
    EXPECT_EQ(table[0]->description, "Holiday");

    // Alone, the Wednesday-to-Friday window ends on the Sunday.
    CDateWindow window;
    window.Assign(January(3), January(5), "", "", 0);
    window.SetReference(PlanningDate());
    EXPECT_EQ(window.firstDay, 2);
    EXPECT_EQ(window.lastDay, 6);
    EXPECT_EQ(window.endDate, January(7));
    // Setting the reference again must not stretch the window further: the end is now a Sunday,
    // and only a Friday end moves.
    window.SetReference(PlanningDate());
    EXPECT_EQ(window.endDate, January(7));
}

TEST(DateTable, MergeJoinsOnlyTouchingWindowsOfOneCode)
{
    struct Case
    {
        const char* name;
        int secondStart;
        const char* secondCode;
        int expectedCount;
    };
    // The first window runs Tuesday 2 to Thursday 4 January.
    const Case cases[] = {
        {"starts on the last day", 4, "A", 1}, {"starts the day after", 5, "A", 1},
        {"starts two days after", 6, "A", 2},  {"other code", 5, "B", 2},
        {"code differs in case", 5, "a", 2},
    };
    // The first window covers days 1 to 3. A start on the 4th is day 3 and overlaps, the 5th is
    // day 4 and touches, and the 6th is day 5 and leaves day 4 free. The second window ends on a
    // Tuesday, so no weekend is added.
    for (const Case& test : cases) {
        CDateTable table;
        table.AddWindow(January(2), January(4), "", "A", 0);
        table.AddWindow(January(test.secondStart), January(16), "", test.secondCode, 0);
        table.MergeWindows(PlanningDate());
        EXPECT_EQ(table.GetSize(), test.expectedCount) << test.name;
    }
}

TEST(DateTable, JoinedWindowsCombineDescriptionsAndMarks)
{
    struct Case
    {
        const char* firstText;
        const char* secondText;
        int firstMark;
        int secondMark;
        const char* text;
        int mark;
    };
    // The separator appears only when both texts are present, so an empty one leaves no stray
    // dash. The joined mark is 1 only when both windows carry 1.
    const Case cases[] = {
        {"Easter", "Bridge", 1, 1, "Easter - Bridge", 1},
        {"", "Bridge", 1, 0, "Bridge", 0},
        {"Easter", "", 0, 1, "Easter", 0},
        {"", "", 0, 0, "", 0},
    };
    // Tuesday 2 to Wednesday 3 January is followed by Thursday the 4th, so the windows join by
    // touching alone, without the weekend rule.
    for (const Case& test : cases) {
        CDateTable table;
        table.AddWindow(January(2), January(3), test.firstText, "", test.firstMark);
        table.AddWindow(January(4), January(4), test.secondText, "", test.secondMark);
        table.MergeWindows(PlanningDate());
        ASSERT_EQ(table.GetSize(), 1);
        EXPECT_EQ(table[0]->description, test.text);
        EXPECT_EQ(table[0]->generalMark, test.mark);
    }
}

TEST(DateTable, AddWindowKeepsStartOrderNewBeforeEqual)
{
    CDateTable table;
    // The result is the index where the window was placed. The second window starts on the same
    // day and goes in front, pushing the first to index 1; the earliest then moves both down, and
    // the latest lands at 3.
    EXPECT_EQ(table.AddWindow(January(10), January(11), "first", "", 0), 0);
    EXPECT_EQ(table.AddWindow(January(10), January(12), "second", "", 0), 0);
    EXPECT_EQ(table.AddWindow(January(2), January(3), "earliest", "", 0), 0);
    EXPECT_EQ(table.AddWindow(January(20), January(21), "latest", "", 0), 3);
    EXPECT_EQ(table[1]->description, "second");
    EXPECT_EQ(table[2]->description, "first");
    // The four windows share the empty code, so the search gives the first in table order. An
    // unknown code gives null.
    EXPECT_EQ(table.FindByCode(""), table[0]);
    EXPECT_EQ(table.FindByCode("X"), nullptr);
}

TEST(DateTable, CopyMatchingWindowsByCodePostcodeAndCity)
{
    CDateTable all;
    const char* codes[] = {"", "28", "2800", "28001", "8001", "madrid", "cust7", "Ab", "29"};
    // Single days three apart, under nine different codes, so the merge has nothing to join and
    // the copied windows can be matched to their codes one by one.
    for (int i = 0; i < 9; ++i)
        all.AddNewWindow(January(2 + 3 * i), January(2 + 3 * i), codes[i], codes[i], 1);

    CDateTable customer;
    // The empty code applies to this customer without any match. 28, 2800 and 28001 match as
    // beginnings of the postcode, while 8001 is only its ending and 29 differs. The city and the
    // customer code match whatever their letter case.
    all.CopyMatchingWindows(customer, "CUST7", "Madrid", "28001", PlanningDate());
    std::vector<std::string> copied;
    for (const CDateWindow* window : customer) {
        copied.push_back(window->code);
        // The source windows carry mark 1; the copies are reset to 0.
        EXPECT_EQ(window->generalMark, 0);
        EXPECT_NE(window->firstDay, -1); // merged for the reference date
    }
    EXPECT_EQ(copied, (std::vector<std::string>{"", "28", "2800", "28001", "madrid", "cust7"}));

    // A code matches the postcode's beginning only in its exact letter case.
    CDateTable lettered;
    all.CopyMatchingWindows(lettered, "C1", "Lisboa", "AB12", PlanningDate());
    ASSERT_EQ(lettered.GetSize(), 1);
    EXPECT_EQ(lettered[0]->code, "");
}

// What a lookup pass copies for each customer is what the walk of the table copies, in the same
// order: codes that match in several ways, repeated codes, letter cases, texts beyond ASCII.
TEST(DateTable, ALookupPassCopiesWhatTheWalkOfTheTableCopies)
{
    CDateTable all;
    const std::vector<std::string> codes = {"28",    "",       "MADRID", "c7",   "28001", "Ávila",
                                            "ávila", "madrid", "C7",     "2800", "M",     "28"};
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const int day = 2 + 3 * static_cast<int>(i);
        all.AddNewWindow(January(day), January(day), codes[i], codes[i], 1);
    }
    struct TCustomer
    {
        std::string code;
        std::string city;
        std::string postcode;
    };
    // The customers cover a code and city that both match, a postcode that is itself one of the
    // codes, an empty postcode, and empty code and city with a postcode that begins with the
    // letter code M.
    const std::vector<TCustomer> customers = {{"c7", "Madrid", "28001"}, {"C7", "mAdRiD", "2800"},
                                              {"x", "Ávila", "05001"},   {"x", "ÁVILA", "28"},
                                              {"m", "avila", ""},        {"", "", "M28"},
                                              {"c8", "Toledo", "45001"}};
    // The call is the same with or without a lookup pass, since a pass takes effect by merely
    // existing. Each result keeps the code and first day in copied order, so a reordered or
    // dropped repeat shows up.
    const auto copied = [&](const TCustomer& customer) {
        CDateTable copy;
        all.CopyMatchingWindows(copy, customer.code, customer.city, customer.postcode,
                                PlanningDate());
        std::vector<std::pair<std::string, int>> windows;
        for (const CDateWindow* window : copy)
            windows.emplace_back(window->code, window->firstDay);
        return windows;
    };
    // Filled before a pass exists, so these results come from walking the table and serve as the
    // reference for the rest of the test.
    std::vector<std::vector<std::pair<std::string, int>>> walked;
    for (const TCustomer& customer : customers)
        walked.push_back(copied(customer));
    // "28" twice, "", "MADRID", "c7", "28001", "madrid", "C7", "2800".
    ASSERT_EQ(walked[0].size(), 9u);

    CDateTable other;
    // The empty code would match each customer, so if the inner pass answered for the wrong table
    // the results would visibly differ.
    other.AddNewWindow(January(3), January(3), "", "", 1);
    const CDaysOffLookupPass pass(all);
    {
        // A pass over another table leaves this one's lookups to the pass above.
        const CDaysOffLookupPass inner(other);
        for (std::size_t i = 0; i < customers.size(); ++i)
            EXPECT_EQ(copied(customers[i]), walked[i]) << "customer " << i;
    }
    // The inner pass has ended here; the outer one must still answer for its own table.
    for (std::size_t i = 0; i < customers.size(); ++i)
        EXPECT_EQ(copied(customers[i]), walked[i]) << "customer " << i;
}

TEST(DateTable, DelayToAvailableFromStartIndex)
{
    // Minute 1500 is one hour into day 1, which the first window holds. It ends with day 2, so the
    // wait runs to minute 4320, the start of day 3: 2820 minutes. The second window begins on that
    // very day, but this lookup does not chain into it.
    const CDateTable table = TableOfDays({{1, 2}, {3, 5}});
    int delay = -1;
    int window = -1;
    int next = -1;
    EXPECT_EQ(table.DelayToAvailable(1500, 0, delay, window, next), 3);
    EXPECT_EQ(delay, 3 * 1440 - 1500);
    EXPECT_EQ(window, 0);
    EXPECT_EQ(next, 1);

    // Starting at index 1 leaves out the window that holds day 1, so nothing is found; the delay
    // is reset to 0 and the next index to -1. An index past the end or below zero also gives -1.
    EXPECT_EQ(table.DelayToAvailable(1500, 1, delay, window, next), -1);
    EXPECT_EQ(delay, 0);
    EXPECT_EQ(next, -1);
    EXPECT_EQ(table.DelayToAvailable(1500, 2, delay, window, next), -1);
    EXPECT_EQ(table.DelayToAvailable(1500, -1, delay, window, next), -1);

    // A minute before the planning date still counts as day 0.
    const CDateTable fromZero = TableOfDays({{0, 0}});
    EXPECT_EQ(fromZero.DelayToAvailable(-100, 0, delay, window, next), 3);
    // The wait runs to the end of day 0 and includes the minutes before the planning date: 1440 +
    // 100.
    EXPECT_EQ(delay, 1540);

    // A later window in table order that also holds the day gives the delay.
    const CDateTable nested = TableOfDays({{0, 4}, {1, 2}});
    // Both windows hold day 1. The first alone would give a wait until day 5, but the later one
    // sets the end at day 2, and the next index is then 2, one past the last window.
    EXPECT_EQ(nested.DelayToAvailable(1500, 0, delay, window, next), 3);
    EXPECT_EQ(delay, 3 * 1440 - 1500);
    EXPECT_EQ(window, 1);
    EXPECT_EQ(next, 2);

    // Callers that only want the answer pass one variable for every output.
    int shared = 0;
    // The three outputs then refer to the same variable, so the search has to keep its working
    // values elsewhere and must not read an output back.
    EXPECT_EQ(table.DelayToAvailable(1500, 0, shared, shared, shared), 3);
    EXPECT_EQ(CDateTable().DelayToAvailable(0, 0, shared, shared, shared), -1);
}

TEST(DateTable, DelayToEndOfCoverageFollowsChainInTableOrder)
{
    int delay = -7;
    int window = -1;
    const CDateTable chain = TableOfDays({{0, 1}, {2, 4}});
    // Minute 600 is on day 0. The first window covers days 0 and 1 and the second carries on from
    // day 2 to 4, so coverage ends at 5 * 1440 = 7200, which is 6600 minutes away.
    EXPECT_EQ(chain.DelayToEndOfCoverage(600, delay, window), 3);
    EXPECT_EQ(delay, 6600);
    EXPECT_EQ(window, 1);

    const CDateTable reversed = TableOfDays({{2, 4}, {0, 1}});
    // The table is passed through once, in order. The window for days 2 to 4 comes up before the
    // coverage has reached it and is not revisited, so the end is that of day 1: 2880 - 600 =
    // 2280.
    EXPECT_EQ(reversed.DelayToEndOfCoverage(600, delay, window), 3);
    EXPECT_EQ(delay, 2280);
    EXPECT_EQ(window, 1);

    // A window to a mistyped year thousands of years ahead gives the longest delay there is.
    const CDateTable farAhead = TableOfDays({{0, 2191500}});
    // 2191500 days are more than 3.1 billion minutes, beyond a 32-bit integer, so the delay stops
    // at the largest value instead of wrapping to a negative one.
    EXPECT_EQ(farAhead.DelayToEndOfCoverage(600, delay, window), 3);
    EXPECT_EQ(delay, INT32_MAX);
    int next = -1;
    EXPECT_EQ(farAhead.DelayToAvailable(600, 0, delay, window, next), 3);
    EXPECT_EQ(delay, INT32_MAX);

    delay = -7;
    // Day 5 is the first day after the chain. Unlike DelayToAvailable, this lookup leaves the
    // delay as it was when nothing covers the minute, so callers must check the result first.
    EXPECT_EQ(chain.DelayToEndOfCoverage(5 * 1440, delay, window), -1);
    EXPECT_EQ(delay, -7);
    EXPECT_EQ(CDateTable().DelayToEndOfCoverage(0, delay, window), -1);
}

TEST(DateTable, FindFirstWindowFromReferenceDate)
{
    EXPECT_EQ(CDateTable().FindFirstWindowFrom(PlanningDate()), 0);

    CDateTable past;
    past.AddWindow(trv::OleDate(2023, 12, 4), trv::OleDate(2023, 12, 6), "", "", 0);
    past.AddWindow(trv::OleDate(2023, 12, 18), trv::OleDate(2023, 12, 20), "", "", 0);
    // With only past windows the result is 0, the same as for an empty table, so 0 alone does not
    // tell that a window reaches the reference date.
    EXPECT_EQ(past.FindFirstWindowFrom(PlanningDate()), 0);

    CDateTable mixed;
    mixed.AddWindow(trv::OleDate(2023, 12, 4), trv::OleDate(2023, 12, 6), "", "", 0);
    mixed.AddWindow(trv::OleDate(2023, 12, 27), January(2), "", "x", 0);
    mixed.AddWindow(January(10), January(10), "", "", 0);
    // The window from 27 December to 2 January began before the reference date but has not ended,
    // so it is the first one that counts.
    EXPECT_EQ(mixed.FindFirstWindowFrom(PlanningDate()), 1);
}

TEST(DateTable, ReadDaysOffKeepsValidRecordsInDateOrder)
{
    MemoryDefinition definition({
        {"D1", January(10), January(12), "later"},
        {"D1", January(3), January(3), "one day"},
        {"D2", January(5), January(4), "ends before it starts"},
        {"D3", trv::OleDate::Invalid(), January(4), "invalid start"},
    });
    CDateTable table;
    // Records with an invalid date, or an end before their start, are passed over without failing
    // the read. The other two arrive out of order and are sorted by start.
    EXPECT_EQ(Read(table, definition, false, 1), 1);
    EXPECT_FALSE(definition.IsOpen());
    ASSERT_EQ(table.GetSize(), 2);
    EXPECT_EQ(table[0]->description, "one day");
    EXPECT_EQ(table[1]->description, "later");
    EXPECT_EQ(table[1]->code, "D1");
    EXPECT_EQ(table[1]->generalMark, 1);
    EXPECT_EQ(table[1]->firstDay, -1); // days come with the merge

    CDateTable untouched;
    untouched.AddWindow(January(1), January(1), "", "", 0);
    // A definition that cannot be opened gives 0 and leaves the windows already in the table
    // alone.
    EXPECT_EQ(untouched.ReadDaysOff(definition.source, "MISSING", "", 0, "", true), 0);
    EXPECT_EQ(untouched.GetSize(), 1);
}

TEST(DateTable, ReadingTwiceWithSkipDuplicatesAddsNothing)
{
    MemoryDefinition definition({
        {"", January(3), January(5), "Friday end"},
        {"", January(8), January(9), "touches it"},
        {"", January(20), January(21), "alone"},
    });
    CDateTable table;
    Read(table, definition, true, 1);
    ASSERT_EQ(table.GetSize(), 3);
    Read(table, definition, true, 1);
    EXPECT_EQ(table.GetSize(), 3);

    // Also after the planning date moved an end and joined two windows.
    table.FindFirstWindowFrom(PlanningDate());
    ASSERT_EQ(table.GetSize(), 2);
    // Neither joined record exists as a window of its own now, yet both must still be recognised
    // as already read.
    Read(table, definition, true, 1);
    EXPECT_EQ(table.GetSize(), 2);

    // Without skipping, the three records are added next to the two merged windows: 2 + 3 = 5.
    // They are not joined until the next merge.
    Read(table, definition, false, 1);
    EXPECT_EQ(table.GetSize(), 5);
}

TEST(DateTable, WrittenCalendarGivesTheReadDatesBack)
{
    const std::vector<Record> records = {
        {"D1", January(3), January(5), "Friday end"},
        {"D1", January(8), January(9), "joined"},
        {"D2", January(15), January(16), "own"},
    };
    MemoryDefinition definition(records);
    CDateTable table;
    Read(table, definition, false);
    table.FindFirstWindowFrom(PlanningDate());
    ASSERT_EQ(table.GetSize(), 2); // the planner sees one window for D1, ending on the 9th
    EXPECT_EQ(table[0]->endDate, January(9));

    EXPECT_EQ(table.WriteDaysOff(definition.output, ""), 1);
    // Two windows give three records: the joined one is written as the records it came from, with
    // the Friday end on the 5th and not the stretched Sunday.
    EXPECT_EQ(definition.Written(), records);

    // The written records read back into the same calendar.
    MemoryDefinition copy(definition.Written());
    CDateTable reread;
    Read(reread, copy, false);
    reread.FindFirstWindowFrom(PlanningDate());
    // Calendars are compared by day numbers, which only exist after the merge, so the table read
    // again has to be merged against the same planning date.
    EXPECT_EQ(DaysOf(reread), DaysOf(table));

    // A code given to the writer replaces the windows' own.
    definition.ClearWritten();
    table.WriteDaysOff(definition.output, "DRIVER9");
    ASSERT_EQ(definition.Written().size(), 3u);
    EXPECT_EQ(definition.Written()[2].code, "DRIVER9");
}

TEST(DateTable, EditedWindowWritesItsNewDates)
{
    CDateTable table;
    table.AddWindow(January(3), January(5), "old", "D1", 0);
    table.MergeWindows(PlanningDate());
    CDateWindow edited;
    edited.Assign(January(16), January(17), "new", "ignored", 1);
    // CopyFrom takes the dates and the description but keeps the window's own code, so the code
    // given to the edited window has no effect.
    table[0]->CopyFrom(edited);
    EXPECT_EQ(table[0]->code, "D1");
    EXPECT_EQ(table[0]->firstDay, 2); // days wait for the next merge

    MemoryDefinition definition;
    // An edited window must be written with its new dates, not with those it was first added with,
    // and this holds before another merge has run.
    table.WriteDaysOff(definition.output, "");
    EXPECT_EQ(definition.Written(), (std::vector<Record>{{"D1", January(16), January(17), "new"}}));
}

} // namespace
