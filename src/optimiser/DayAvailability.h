#pragma once

#include <cstdint>
#include <vector>

// Which lorry-drivers may work each day of a plan scheduled by days with days off: per day the
// places still free, and per pair and day the driver holding one. The run builds it once; each
// evaluation books places in its own copy.
struct TDayAvailability
{
    int days = 0;
    int pairs = 0;
    std::vector<int32_t> places;  // per day: lorry-drivers that may still work it
    std::vector<int32_t> holders; // per pair row and day: the driver holding a place, -1 none

    bool IsEmpty() const { return days == 0; }
    void Clear();
    // Sized for the pairs and days, every place free, nobody holding one.
    void Reset(int pairCount, int dayCount);
    // The driver index holding the pair's place on day; -1 none or outside the table.
    int32_t Holder(int row, int day) const;
    // The first day from `day` on where the pair holds a place, booking one for the driver on
    // the first day that has a free place when it holds none; -1 when no day is left, and `day`
    // itself for a pair or day outside the table (nothing to book).
    int BookFrom(int row, int day, int32_t driver);
};

// How many lorry-drivers may work day `day` of the plan (0 the planning date): usable pairs
// whose driver's calendar leaves the day open, none on the days the weekly rest closes.
int ComputeDayAvailability(int day);
// Fills the program-wide table for "AvailableDays" days with "SchedulingTime" 1 and "DayOff";
// empties it otherwise. Run by the engine's start before any evaluation.
void BuildDayAvailability();
