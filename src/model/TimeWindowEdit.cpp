/*
 * Converts the two ends of a time window between stored minutes, which may lie on the day before
 * or after the planning day, and the minute of one day that a picker shows. On opening, picker
 * minutes and day-offset boxes are worked out; on reading, ReadEditedWindow sends both ends
 * through ReadWindowEnd, and EditorResult then settles the whole-day case. The text functions
 * format windows for list rows and questions and change nothing.
 */
#include "model/TimeWindowEdit.h"

#include "KLV/Utils.h"
#include "platform/Text.h"

int StartPickerMinute(int controlMinute)
{
    return controlMinute > MinutesPerDay ? controlMinute - MinutesPerDay : controlMinute;
}

int EndPickerMinute(int controlMinute)
{
    return controlMinute > MinutesPerDay - 1 ? controlMinute - MinutesPerDay : controlMinute;
}

TDayOffsetBoxes DayOffsetBoxesWhenShown(int storedStart, int storedEnd, int controlStart,
                                        int controlEnd)
{
    const bool wholeDayShown = controlStart == controlEnd;
    TDayOffsetBoxes boxes;
    boxes.startBefore = storedStart < 0;
    boxes.startAfter = storedStart >= MinutesPerDay && !wholeDayShown;
    boxes.endBefore = storedEnd < 0;
    boxes.endAfter = storedEnd >= MinutesPerDay && !wholeDayShown;
    return boxes;
}

int ReadWindowEnd(const TEditedWindowEnd& end, bool dayBefore, bool dayAfter)
{
    int minute = end.storedMinute;
    // Only a changed picker replaces the stored minute. Stored 1500 shown as 60 and changed to 120
    // becomes 1560, still on the next day until the boxes are applied.
    if (end.controlMinute != end.shownMinute) {
        minute = end.controlMinute;
        if (end.storedMinute < 0)
            minute -= MinutesPerDay;
        else if (end.storedMinute > MinutesPerDay)
            minute += MinutesPerDay;
    }
    if (minute < 0) {
        if (dayAfter)
            minute += 2 * MinutesPerDay;
        else if (!dayBefore)
            minute += MinutesPerDay;
        return minute;
    }
    // 60 and 1500 are both 01:00, and both become -1380, 01:00 of the day before.
    if (dayBefore)
        minute -= minute > MinutesPerDay ? 2 * MinutesPerDay : MinutesPerDay;
    if (dayAfter && minute < MinutesPerDay)
        minute += MinutesPerDay;
    // Exactly 1440 is kept without a box, because it is the planning day's closing midnight.
    if (minute > MinutesPerDay && !dayAfter)
        minute -= MinutesPerDay;
    return minute;
}

CTimeWindow ReadEditedWindow(const TEditedWindowEnd& start, const TEditedWindowEnd& end,
                             const TDayOffsetBoxes& boxes)
{
    return CTimeWindow(ReadWindowEnd(start, boxes.startBefore, boxes.startAfter),
                       ReadWindowEnd(end, boxes.endBefore, boxes.endAfter));
}

CTimeWindow EditorResult(const CTimeWindow& read)
{
    if (read.start == 0 && read.end == 0)
        return CTimeWindow(0, MinutesPerDay);
    return read;
}

std::string WindowEndText(int minute, const std::string& format)
{
    const char* dayMark = minute < 0 ? "(-1) " : minute > MinutesPerDay ? "(+1) " : "";
    return dayMark + MinutesToTimeText(minute, format);
}

std::array<std::string, 2> TimeWindowRowTexts(const CTimeWindow& window, const std::string& format)
{
    const bool wholeDay = window.start == 0 && window.end == MinutesPerDay;
    return {WindowEndText(window.start, format), WindowEndText(wholeDay ? 0 : window.end, format)};
}

std::string TimeWindowsListText(const CTimeTable& table, const std::vector<int>& rows,
                                const std::string& format)
{
    std::string text;
    for (int row : rows) {
        // A row outside the table is skipped without leaving a separator.
        if (row < 0 || row >= table.GetSize())
            continue;
        if (!text.empty())
            text += ", ";
        text += table[row].ToText(format, " - ");
    }
    return std::string(trv::Trim(text));
}
