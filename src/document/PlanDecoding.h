#pragma once

#include "document/PlanSnapshot.h"

#include <memory>

class CTrevantorGen;
class CTruckTrips;
class CWorkspaceTrips;
class TGen;

// The search's objects a published plan was read from. They are the document's own: its
// commands that work on the decoded trips themselves (the catalogue seam, the report
// preparation, the tank placement, the trip window, tracking) reach them here; above the
// document the build refuses this header and the plan is read from the snapshot's figures.
struct TPlanDecoding
{
    std::shared_ptr<const TGen> gene; // null for trips made without a gene
    std::shared_ptr<const CWorkspaceTrips> trips;
};

// Null for a snapshot built from figures alone.
const CWorkspaceTrips* DecodedTrips(const TPlanSnapshot& plan);
const TGen* DecodedGene(const TPlanSnapshot& plan);
// The decoded plan of the pair at `row`; null without decoded trips or such a row.
const CTruckTrips* DecodedPairTrips(const TPlanSnapshot& plan, int row);
// Keeps the trips, and the gene that holds them when there is one, alive with the snapshot.
void KeepDecodedTrips(TPlanSnapshot& plan, std::shared_ptr<const CWorkspaceTrips> trips,
                      std::shared_ptr<const TGen> gene = nullptr);

// ---- Publishing ---------------------------------------------------------------------------------

// The one publish function: completes each pair's summary in the decoded plan the caller owns,
// then reads every pair's trips and stops, the tank loads, the trips' and pairs' figures, late,
// unassigned and deactivated orders. `customerInLines` places orders as the map does.
void ReadPlanSnapshot(CWorkspaceTrips& decoded, bool customerInLines, TPlanSnapshot& snapshot);

// Gives back the room the decoding grew the stop lists by beyond their stops (a fifth of it at
// 1,000 orders), for a decoding kept with its plan and only read from then on; no pointer into
// its stops may be held.
void FitStopLists(CWorkspaceTrips& decoded);

// The totals of a detail-decoded gene, as the windows and the batch's summary show them.
TSnapshotTotals ReadPlanTotals(const CTrevantorGen& gene);

// The snapshot of a detail-decoded gene the caller owns: it keeps the gene alive with its trips.
// The caller holds the full-evaluation lock since the decoding, whose lists it reads.
TPlanSnapshotPtr BuildPlanSnapshot(std::shared_ptr<TGen> decoded, std::int64_t generation);
