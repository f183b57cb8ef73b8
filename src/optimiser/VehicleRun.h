#pragma once

#include "optimiser/DriverSlots.h"
#include "optimiser/TripAdmission.h"
#include "optimiser/VehicleDay.h"

// One vehicle's decoding state in an evaluation, kept together so that a rule step finds it with
// one lookup: its day and journey, what the admission checks know of its open trip, and the crew
// a sweeper carries (held apart: only sweepers make it). One per home pair row in every
// workspace; each part is reset on its own at an evaluation's start. The load on board stays in
// the vehicle's trips (CTruckTrips), where the fares and the views read it.
struct TVehicleRun
{
    TVehicleDay day;
    TTripAdmission trip;
    CKeptApart<TSweeperCrew> crew;
};
