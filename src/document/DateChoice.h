#pragma once

#include "document/DlgSetDate.h"

class CTrevantorDoc;

// Stores what a date dialog chose in `mode`: the planning day with its days, also kept as
// "AvailableDays" in the parameters file; a report's one-day period; for a pair's starting day
// the warning when it comes before the planning day (the caller keeps the day). Then the
// real-time date check counts again from the new day. A day alone is the caller's: nothing is
// stored.
void StoreDateChoice(CTrevantorDoc& document, CDlgSetDate::EMode mode,
                     const CDlgSetDate::TChoice& choice);
