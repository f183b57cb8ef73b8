// The time-window editor's arithmetic and the opening-times rows, without widgets.

#include "model/TimeWindowEdit.h"

#include <gtest/gtest.h>

namespace {

// The editor opened on a stored window and left as shown unless a case moves a picker: the
// boxes it opens with, and the window OK reads back.
TEST(TimeWindowEditTest, StoredWindowsOpenWithTheirBoxesAndReadBackUnchanged)
{
    struct Case
    {
        const char* name;
        int storedStart, storedEnd;
        TDayOffsetBoxes boxes;
        int pickerStart, pickerEnd;
    };
    const Case cases[] = {
        {"whole day", 0, 1440, {}, 0, 0},
        {"from the day before", -120, 480, {true, false, false, false}, 1320, 480},
        {"both on the day after", 1500, 1600, {false, true, false, true}, 60, 160},
        {"to midnight", 600, 1440, {false, false, false, true}, 600, 0},
        {"over midnight", 1320, 1560, {false, false, false, true}, 1320, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The pickers as the exchange fills them: into the day once.
        int start = StartPickerMinute(c.storedStart);
        int end = EndPickerMinute(c.storedEnd);
        start = start < 0 ? start + MinutesPerDay : start;
        end = end < 0 ? end + MinutesPerDay : end;
        EXPECT_EQ(start, c.pickerStart);
        EXPECT_EQ(end, c.pickerEnd);
        const TDayOffsetBoxes boxes =
            DayOffsetBoxesWhenShown(c.storedStart, c.storedEnd, start, end);
        EXPECT_EQ(boxes, c.boxes);
        const CTimeWindow read = EditorResult(
            ReadEditedWindow({c.storedStart, start, start}, {c.storedEnd, end, end}, boxes));
        EXPECT_EQ(read, CTimeWindow(c.storedStart, c.storedEnd));
    }
}

// One end moved in its picker: the new minute on the stored minute's day, then the boxes.
TEST(TimeWindowEditTest, AnEndMovedInItsPickerTakesItsBoxes)
{
    struct Case
    {
        int stored, shown, control;
        bool before, after;
        int expected;
    };
    const Case cases[] = {
        {1440, 0, 120, false, true, 1560}, // a new window's end, day after
        {1440, 0, 120, false, false, 120},
        {0, 0, 1320, true, false, -120}, // day before
        {-120, 1320, 1260, true, false, -180},
        {-120, 1320, 1260, false, false, 1260}, // the box cleared: back on the day
        {1500, 60, 90, false, true, 1530},
        {1500, 60, 90, false, false, 90},
        {-120, 1320, 1260, false, true, 2700},
        {480, 480, 480, true, false, -960}, // untouched picker, box ticked
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.stored << " " << c.control << " " << c.before << c.after);
        EXPECT_EQ(ReadWindowEnd({c.stored, c.control, c.shown}, c.before, c.after), c.expected);
    }
}

TEST(TimeWindowEditTest, MidnightToMidnightIsTheWholeDay)
{
    EXPECT_EQ(EditorResult(CTimeWindow(0, 0)), CTimeWindow(0, 1440));
    EXPECT_EQ(EditorResult(CTimeWindow(0, 60)), CTimeWindow(0, 60));
    EXPECT_EQ(EditorResult(CTimeWindow(-1440, 0)), CTimeWindow(-1440, 0));
}

TEST(TimeWindowEditTest, RowsMarkTheDayBeforeAndAfter)
{
    struct Case
    {
        int start, end;
        const char* startText;
        const char* endText;
    };
    const Case cases[] = {
        {0, 1440, "00:00", "00:00"},         {-60, 300, "(-1) 23:00", "05:00"},
        {1380, 1500, "23:00", "(+1) 01:00"}, {-1500, 0, "(-1) 23:00", "00:00"},
        {600, 1440, "10:00", "00:00"},       {1441, 2880, "(+1) 00:01", "(+1) 00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.end);
        const auto texts = TimeWindowRowTexts(CTimeWindow(c.start, c.end), "%H:%M");
        EXPECT_EQ(texts[0], c.startText);
        EXPECT_EQ(texts[1], c.endText);
    }
}

TEST(TimeWindowEditTest, TheDeleteQuestionListsTheChosenWindows)
{
    CTimeTable table;
    table.InsertWindow(480, 540);
    table.InsertWindow(600, 720);
    table.InsertWindow(840, 960);
    EXPECT_EQ(TimeWindowsListText(table, {0, 2}, "%H:%M"), "08:00 - 09:00, 14:00 - 16:00");
    EXPECT_EQ(TimeWindowsListText(table, {1}, "%H:%M"), "10:00 - 12:00");
    EXPECT_EQ(TimeWindowsListText(table, {7}, "%H:%M"), "");
}

} // namespace
