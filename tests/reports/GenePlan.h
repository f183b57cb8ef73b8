#pragma once

// A gene the test owns, read as the document reads the plan it publishes.

#include "KLV/Gen.h"
#include "document/PlanDecoding.h"
#include "document/PlanSnapshot.h"

#include <memory>

// The gene is borrowed: it outlives the plan. Reading completes the trips' summaries in it.
inline TPlanSnapshotPtr PlanOfGene(TGen& gene)
{
    return BuildPlanSnapshot(std::shared_ptr<TGen>(&gene, [](TGen*) {}), 1);
}
