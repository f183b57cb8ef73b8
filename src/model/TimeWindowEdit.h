#pragma once

#include "model/TimeWindow.h"

#include <array>
#include <string>
#include <vector>

// What the time-window editor and the opening-times list compute, apart from their widgets.
// A picker shows a minute of one day; the day-offset boxes say whether that minute lies on the
// day before or the day after the planning day.

// The day-offset boxes of the two ends; at most one of a pair is ticked.
struct TDayOffsetBoxes
{
    bool startBefore = false;
    bool startAfter = false;
    bool endBefore = false;
    bool endAfter = false;

    bool operator==(const TDayOffsetBoxes&) const = default;
};

// One end of the edited window: the window's stored minute, the picker's minute and the
// picker's minute when the editor was shown.
struct TEditedWindowEnd
{
    int storedMinute = 0;
    int controlMinute = 0;
    int shownMinute = 0;
};

// The picker minutes an end is shown with: a start past the day moves back one day, an end from
// the day's last minute on too (the whole day's 1440 shows as 00:00).
int StartPickerMinute(int controlMinute);
int EndPickerMinute(int controlMinute);

// The boxes as the editor opens: a stored minute before the day ticks "day before", one from
// the day's end on ticks "day after" unless both pickers show the same minute (the whole day).
TDayOffsetBoxes DayOffsetBoxesWhenShown(int storedStart, int storedEnd, int controlStart,
                                        int controlEnd);

// The minute of one end as edited: the stored minute while its picker is untouched, else the
// picker's minute on the stored minute's day; then moved by the end's boxes.
int ReadWindowEnd(const TEditedWindowEnd& end, bool dayBefore, bool dayAfter);
CTimeWindow ReadEditedWindow(const TEditedWindowEnd& start, const TEditedWindowEnd& end,
                             const TDayOffsetBoxes& boxes);
// The editor's answer: 00:00 to 00:00 means the whole day.
CTimeWindow EditorResult(const CTimeWindow& read);

// One column of an opening-times row: "(-1) " before a minute of the day before, "(+1) " after
// the day, then the minute of its day in the format.
std::string WindowEndText(int minute, const std::string& format);
// The two columns of a window's row; the whole day reads 00:00 and 00:00.
std::array<std::string, 2> TimeWindowRowTexts(const CTimeWindow& window, const std::string& format);
// The windows of the rows as a delete question lists them: "08:00 - 09:00, 14:00 - 16:00".
std::string TimeWindowsListText(const CTimeTable& table, const std::vector<int>& rows,
                                const std::string& format);
