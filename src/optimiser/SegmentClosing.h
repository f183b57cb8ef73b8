#pragma once

// What a trip segment costs when it ends at a warehouse or with the trip: its fare, the weight
// by tonne, the vehicle's efficiency and fill, and the different products on board.

class COrder;
struct TCheckScope;

// Whether the vehicle heads home as the segment ends: the efficiency of the way back is not
// charged.
enum class ESegmentEnd
{
    GoesOn,
    HeadsHome,
};

// What a served order adds to the segment the next warehouse (or the trip's close) ends: its
// quantity, the first leg's km, the fare's inputs.
void RecordSegmentService(TCheckScope& scope, const COrder& order, float legKm);
// The costs of the segment: its fare (for order, else the vehicle's last order), the weight by
// tonne, efficiency, fill and different products. Starts the next segment.
void CloseTripSegment(TCheckScope& scope, const COrder* order,
                      ESegmentEnd end = ESegmentEnd::GoesOn);
