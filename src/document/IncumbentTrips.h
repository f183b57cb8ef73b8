#pragma once

#include <vector>

class CTrevantorEngine;
class CTrailer;
class CTrevantorGen;
class CWorkspaceTrips;
class CTrip;
class CTruckTrips;
class TEstructurasOptimizacionTrevantor;
class TGen;

// The incumbent decoded in detail, so that its workspace holds the trips the views show. The
// caller holds the engine's readers' lock (and the step lock when the search must not move on).
TGen& DecodedIncumbent(CTrevantorEngine& engine, const char* caller);
// Decodes `gene` in detail under the engine's full-evaluation lock: only such a decoding leaves
// the trips and their stops behind.
void DecodeInDetail(CTrevantorEngine& engine, TGen& gene);
const TEstructurasOptimizacionTrevantor& TripsOf(const TGen& gene);
// The trips of a detail-decoded gene, for readers that know no workspace.
const CWorkspaceTrips& WorkspaceTripsOf(const CTrevantorGen& gene);
// The trips of a detail-decoded gene with their order scope, for readers above the search.
const CWorkspaceTrips& GeneTripsOf(const TGen& gene);
// The pair's plan in the gene's workspace; null for a row the workspace lacks.
const CTruckTrips* PairTripsOf(const TGen& gene, int row);
// The orders of the plan's own list that the trip (or every trip of the pair) serves, each once,
// in visiting order; split pieces, partition copies and stops copied from other pairs are left
// out.
std::vector<int> TripOrders(const CTrip& trip);
std::vector<int> PairOrders(const CTruckTrips& trips);
// What each tank of the trailer last carried in the gene's workspace: the product-group values
// per tank; empty for a trailer the workspace holds no loading state of.
std::vector<std::vector<int>> TankLastLoadsOf(const TGen& gene, const CTrailer& trailer);
