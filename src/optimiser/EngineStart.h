#pragma once

#include "KLV/GenEngine.h"
#include "KLV/Poblacion.h"
#include "optimiser/CheapestInsertion.h"
#include "optimiser/DataIntegrity.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class CTrevantorEngine;
class CTrevantorGen;
class IRunContext;

// The items of a plan's genes are 16-bit: pairs, then orders, then partition copies.
inline constexpr int kMostPlanningItems = 65536;

// The search's parameter block as every engine start builds it: the block's own initial values
// overwritten from section "Algoritmo Genetico" of `configFile`, and gene 0 kept in a partial
// re-seed whatever the file says.
TParametrosPoblacion ReadGeneticParameters(const std::string& configFile);
// The same from "Config.ini" in the program folder.
TParametrosPoblacion ReadGeneticParameters();

// The construction's order of the orders, key "Orden insercion" of section "Algoritmo
// Genetico": 1 the date and cluster list, anything else (0, the default) the date list
// sorted again by capacity.
EInsertionOrder ReadInsertionOrder(const std::string& configFile);
EInsertionOrder ReadInsertionOrder();

// The places an insertion tries, key "Vecinos insercion" of section "Algoritmo Genetico": the
// count of nearest placed orders beside which an order is tried; 0 (the default, and any
// negative value) every position.
int ReadInsertionNeighbours(const std::string& configFile);
int ReadInsertionNeighbours();
// Key "Pedidos plan grande" of the same section: the orders from which a plan is large; 0 (the
// default, and any negative value) no plan is.
int ReadLargePlanOrders(const std::string& configFile);
// The insertion's neighbours on a plan of orders: on a large plan key "Vecinos insercion plan
// grande" when above 0, else "Vecinos insercion".
int ReadInsertionNeighbours(const std::string& configFile, int orders);
// Key "Inicios insercion" of the same section: 1 lets the insertion try only the starts of the
// vehicles serving a near order (SetInsertionNearStartsOnly); 0 (the default, and any other
// value) the start of every vehicle in use.
bool ReadInsertionNearStartsOnly(const std::string& configFile);
bool ReadInsertionNearStartsOnly();
// Key "Ampliacion insercion" of the same section: how the places an order is tried at widen once
// those beside its near orders fail: 1 every vehicle's ends and the places beside more near
// orders first (EInsertionWidening::EndsAndNearer); 2 the same with the starts of the short
// vehicles only (EndsShortStartsAndNearer); 0 (the default, and any other value) every position
// at once.
EInsertionWidening ReadInsertionWidening(const std::string& configFile);
// The local search's neighbourhoods, key "Vecinos busqueda local" of the same section: the
// count of nearest orders beside which an order is moved and with which it is interchanged;
// 0 (the default, and any negative value) every insertion and interchange of the gene.
int ReadLocalSearchNeighbours(const std::string& configFile);
int ReadLocalSearchNeighbours();
// Key "Poblacion desde el mejor" of the same section: 1 makes the first population and every
// re-seed copies of the best gene moved by segment mutations, and lets the local search, once
// the best gene's own passes find nothing, go on with the best gene not searched yet; 0 (the
// default, and any other value) random genes, and the best gene's local search alone.
bool ReadSearchAroundBest(const std::string& configFile);
bool ReadSearchAroundBest();
// Key "Busqueda local enfocada" of the same section: which local search passes move only the
// orders around what changed (TGenEngine::EFocus): 1 those of a gene searched around the best
// gene, 2 gene 0's own too, 3 as 2 on large plans ("Pedidos plan grande") and none on the
// others; 0 (the default, and any other value) none. Without the plan's orders 3 reads as none.
TGenEngine::EFocus ReadFocusedLocalSearch(const std::string& configFile);
TGenEngine::EFocus ReadFocusedLocalSearch();
TGenEngine::EFocus ReadFocusedLocalSearch(const std::string& configFile, int orders);
// Key "Vecinos por horario" of the same section: 1 makes an order's near orders those nearest by
// travel minutes, forced waits and unavoidable lateness (NearByWindows), 2 only on large plans
// ("Pedidos plan grande"); 0 (the default, and any other value) those nearest by the km both
// ways. Returns the orders from which a plan's near orders weigh the windows (0: none).
int ReadNearByWindows(const std::string& configFile);
int ReadNearByWindows();
// Key "Perturbacion" of the same section: with k above 0 and near orders, once the best gene's
// local search finds nothing more, each generation moves k near orders of it elsewhere and
// searches around them (TGenEngine::SetPerturbation); 0 (the default, and any negative value)
// none.
int ReadPerturbation(const std::string& configFile);
int ReadPerturbation();
// Key "Perturbacion vehiculos" of the same section: with n above 0, after every n relocating
// perturbations one moves its orders into an empty vehicle, and after n more one empties the
// vehicle of its drawn order into the others (TGenEngine::SetVehiclePerturbation); 0 (the
// default, and any negative value) only relocates.
int ReadVehiclePerturbation(const std::string& configFile);
int ReadVehiclePerturbation();
// Key "Vehiculo vaciado" of the same section: the vehicle the emptying perturbation empties
// (TGenEngine::SetEmptiedVehicle): 1 the one of fewest orders among those serving the
// perturbation's orders, 2 the one of fewest orders of 3 drawn; 0 (the default, and any other
// value) the vehicle of its drawn order.
TGenEngine::EEmptiedVehicle ReadEmptiedVehicle(const std::string& configFile);
// Key "Reinsercion por horario" of the same section: 1 lets the perturbations and the emptying
// of vehicles also place an order beside its nearest by windows (TGenEngine::SetReinsertionPlaces,
// NearByWindows) where the near orders go by km, 2 only there; 0 (the default, and any other
// value) beside its near orders only.
TGenEngine::EReinsertionPlaces ReadReinsertionPlaces(const std::string& configFile);
// Key "Perturbacion creciente" of the same section: with n above 0, after every n perturbations
// in a row that leave the best gene as it was, the next ones move "Perturbacion" orders more
// (TGenEngine::SetPerturbationGrowth); 0 (the default) always "Perturbacion" orders.
int ReadPerturbationGrowth(const std::string& configFile);
// The same on a plan of orders: with key "Perturbacion creciente pedidos" above 0, a plan of more
// orders than it waits as many times more perturbations (a plan twice as large, twice as many);
// 0 (the default) the count as written whatever the plan.
int ReadPerturbationGrowth(const std::string& configFile, int orders);
// Key "Perturbacion creciente tope" of the same section: 1 lets a grown perturbation move no more
// orders than "Vecinos busqueda local" (or "Perturbacion" when more) (TGenEngine::
// SetGrowthWithinNearItems); 0 (the default, and any other value) up to 4 times "Perturbacion".
bool ReadGrowthWithinNearItems(const std::string& configFile);
// Key "Cadenas busqueda local" of the same section: the local search also moves chains of up to
// this many consecutive orders of a vehicle into another (TGenEngine::SetLocalSearchChains); 1
// (the default, and any value below) single orders only.
int ReadLocalSearchChains(const std::string& configFile);
// Key "Vaciado pedidos maximo" of the same section: the local search tries to empty only
// vehicles of at most this many orders (TGenEngine::SetLongestRunEmptied); 0 (the default)
// every vehicle.
int ReadLongestRunEmptied(const std::string& configFile);
// Key "Vaciado con expulsion" of the same section: 1 lets an order of a vehicle the local search
// empties whose cheapest place breaks a rule take the place of one of its near orders, which goes
// to its own cheapest place (TGenEngine::SetEmptyingEjection); 0 (the default, and any other
// value) every order goes to its cheapest place.
bool ReadEmptyingEjection(const std::string& configFile);
// Key "Vehiculo abierto tras estancamiento" of the same section: with n above 0, once n
// perturbations have left the best gene as it was, the perturbations go on from a plan with a
// vehicle opened, each result kept when cheaper, until n in a row are not
// (TGenEngine::SetStallWalk); 0 (the default, and any negative value) always from the best gene.
int ReadStallWalk(const std::string& configFile);
// Key "Vehiculo abierto ejecucion minima" of the same section (seconds per 100 orders): on a plan
// of orders, a run known at its start to last less than that starts no such walk
// (TGenEngine::SetShortestWalkingRun); 0 (the default, and any negative value) every run walks.
double ReadShortestWalkingRun(const std::string& configFile, int orders);
// Key "Vehiculo abierto tras estancamiento por segundo" of the same section (perturbations per
// second of a plan of 100 orders): the walk's count per second of a run known at its start, fewer
// on a plan of more orders (TGenEngine::SetStallWalkPerSecond); 0 (the default, and any negative
// value) the count alone.
double ReadStallWalkPerSecond(const std::string& configFile, int orders);
// Key "Cadenas tras estancamiento" of the same section: with n above 0, the chains run only once
// n perturbations have left the best gene as it was, then on every pass
// (TGenEngine::SetChainsAfterStall); 0 (the default, and any negative value) while the
// perturbations have grown.
int ReadChainsAfterStall(const std::string& configFile);
// Keys "Cadenas ejecucion larga" (seconds per 100 orders) and "Cadenas tras estancamiento ejecucion
// larga" of the same section: on a plan of orders, a run known at its start to last at least that
// many seconds per 100 orders waits for the second count of perturbations instead
// (TGenEngine::SetLongRunChains); 0 (the default, and any negative value): no run is long.
struct TLongRunChains
{
    double seconds = 0.0;
    int chainsAfterStall = 0;
};
TLongRunChains ReadLongRunChains(const std::string& configFile, int orders);
// Key "Hilos a tiempo" of the same section: 1 lets each parallel loop of the search wait only
// for the threads that came while it was open (TGenEngine::SetThreadsJoinOnTime); 0 (the
// default, and any other value) for every thread.
bool ReadThreadsJoinOnTime(const std::string& configFile);
bool ReadThreadsJoinOnTime();
// Key "Vaciado tras perturbacion" of the same section: when the search after each perturbation
// empties vehicles (TGenEngine::SetPerturbationEmptying): 1 never, 2 once after its rounds of
// moves; 0 (the default, and any other value) after the moves of every round.
TGenEngine::EPerturbationEmptying ReadPerturbationEmptying(const std::string& configFile);
TGenEngine::EPerturbationEmptying ReadPerturbationEmptying();
// Key "Poda tras perturbacion" of the same section: with n above 0, the search after a
// perturbation gives up once the trial is farther above the plan to beat than n times what its
// last round gained (TGenEngine::SetPerturbationCut); 0 (the default, and any negative value)
// searches while the rounds pay.
int ReadPerturbationCut(const std::string& configFile);

// Key "Evaluacion por vehiculo" of the same section: 1 costs the local search's moves by
// decoding only the vehicles they change (SetMovesDecodedPerVehicle); 0 (the default, and any
// other value) from the decoding stopped before each move's first item.
bool ReadMovesDecodedPerVehicle(const std::string& configFile);
bool ReadMovesDecodedPerVehicle();

// The item bound of a plan: pairs + orders + partition copies.
int PlanningItemBound(int pairs, int orders, int partitionCopies);
// Whether the plan's items fit in 16 bits; when not, the person is told ("TooManyPlanningItems").
bool CheckPlanningItemBound(int pairs, int orders, int partitionCopies);

// ---- Start-up and teardown -----------------------------------------------------------------

// Builds the run's engine from the plan: the search block, the data check, nodes and distances,
// every derived table the evaluation reads, the gene length, and the two populations. `count`
// and `items` are the sequence saved with the plan (0 and none for a new plan); a sequence of
// another length than the genes', or not a set of distinct items below the item bound, is
// dropped. No engine when the start cannot go on; a plan whose items do not fit in 16 bits is
// refused before anything changes.
std::unique_ptr<CTrevantorEngine> StartEngine(IRunContext& context, int count,
                                              const unsigned short* items);

// Whether the first plan's deadline (SetConstructionDeadline) has passed: the start then makes
// only what the first plan needs, and the plan is what the insertion cut at once gives.
bool ConstructionOverdue();

// Gives the allocator's free pages back to the system where a plan of `items` is large enough
// for them to matter: the trim walks every thread's arena, which on a small plan costs its
// search more than it gives back.
void ReleaseFreeMemoryOfLargePlan(std::size_t items);

// The program-wide order tables of a run: partition copies, orders, indivisible groups.
void BuildRunOrderTables();

// After the run loop has ended: the run's tables freed, the engine taken from the step lock and
// deleted, the holder emptied.
void DestroyEngine(std::unique_ptr<CTrevantorEngine>& holder);
