#pragma once

#include "KLV/Gen.h"
#include "model/TimeWindow.h"
#include "optimiser/BlockEnds.h"
#include "optimiser/CostTotals.h"
#include "optimiser/DayChanges.h"
#include "optimiser/DecodedSuffix.h"
#include "optimiser/DecodingSteps.h"
#include "optimiser/DriverDay.h"
#include "optimiser/DriverSlots.h"
#include "optimiser/EstructurasOptimizacionTrevantor.h"
#include "optimiser/RepairPass.h"
#include "optimiser/SegmentClosing.h"
#include "optimiser/Travel.h"
#include "optimiser/TravelMinutes.h"
#include "optimiser/TripClosing.h"
#include "optimiser/VehicleDay.h"
#include "optimiser/WaitForWindow.h"
#include "optimiser/WarehouseVisit.h"

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <vector>

class CDateTable;
class CDecodedPrefixes;
struct TDecodedSuffix;
class CDlgCheapest;
class COrder;
class CRejections;
class CTimeTable;
class CTruckTrips;
struct TLocationData;
struct TInsertionGenes;

// The planning gene. An item below the pair count L names a pair row (a vehicle separator);
// an item from L on names order item - L, an index from the order count N on naming a split
// piece of the workspace. Evaluate decodes the items into vehicles and trips in the gene's
// workspace and weighs the totals into the cost.
// How CTrevantorGen::ServeOrder serves. forced (the baseline's fixed orders only) puts the order
// where the planner did, joining the open trip even against the decision; newTrip opens a new
// trip for it instead of asking the decision.
struct TServe
{
    bool forced = false;
    bool newTrip = false;
};

class CTrevantorGen;

// The decoding steps the rule functions call back, taken by the gene.
class CGeneSteps final : public IDecodingSteps
{
  public:
    explicit CGeneSteps(CTrevantorGen& decoding) : gene(decoding) {}
    void CloseTrip(CTruckTrips& trips, int vehicle) override;
    void CloseSegmentForNight(CTruckTrips& trips, int vehicle) override;
    void UnloadCollectionForNight(CTruckTrips& trips, int vehicle) override;
    void StartVehicle(CTruckTrips& trips, int vehicle) override;
    void AccountEmptyLeg(CTruckTrips& trips, int vehicle, float km) override;
    ERefusedJoin RefusedJoin() const override;
    void DriveBackToCustomer(CTruckTrips& trips, int vehicle, const COrder& order) override;
    int ServeLine(CTruckTrips& trips, int vehicle, const COrder& order, int& reference,
                  const COrderLine* line) override;
    bool OrdersAheadAllow(TOrderTest allows, const void* context) override;

  private:
    CTrevantorGen& gene;
};

class CTrevantorGen : public TGen
{
  public:
    // A gene with a workspace of its own, outside any engine.
    CTrevantorGen();
    // A gene of engine: a new workspace when given one, else the engine's first thread's.
    CTrevantorGen(IGenEngine* engine, int length,
                  std::shared_ptr<TEstructurasOptimizacion> workspace);
    ~CTrevantorGen() override;

    std::shared_ptr<TEstructurasOptimizacion> NuevaEstructura() override;

    // ---- The framework's operations (GeneFramework.cpp) ------------------------------------
    // The usable separators, the plannable orders and their split pieces in a random order
    // drawn from the stream in use, then repaired and costed.
    void Azar() override;
    // Separators, plannable orders and the split pieces of the random pool, none twice.
    bool EsValido() const override;
    // RecolocaPedidos(3), spared where the sequence is a move of the evaluation reference that
    // it would leave as it is.
    void Repara() override;
    // The decoding tables again, sized to the current orders and pairs.
    void Reinicia() override;
    // The local search's move filters: with "ApuraHorarioFactoriaHastaElFinal" an order only
    // lands beside an order whose time table overlaps its own; over several days ("SchedulingTime"
    // 1) an interchange must keep the dates in order.
    bool AceptaInsercion(int from, int to) const override;
    bool AceptaIntercambio(int i, int j) const override;
    // Makes the sequence admissible: orders a block may not serve go to the block of their
    // pair, groups bound to one truck are kept together, and with shifts blocks move to the
    // front or the back. passes more passes are run while a group's pair rejects a member.
    void RecolocaPedidos(int passes);
    // Whether a repair would move anything in the items (they stay as they are), or in items
    // of the gene's length.
    bool RepairWouldMove();
    bool RepairWouldMove(const unsigned short* items, int length);

    // Set when the fictitious pairs' trips are to be sorted (SortTripsByStartTime).
    bool tripsToSort = false;

    // ---- Construction by cheapest insertion (CCheapestInsertion) -----------------------------
    // Random in drip mode or when the population asks for random first genes, else by
    // cheapest insertion.
    void FabricaGenMejor() override;
    void CheapestInsertion() override;
    // Set while the gene is built: the pairs' fixed cost weighs 0 (or a hundredth of itself
    // with "UsarCosteForResourceUsedComoMinimo"), so that the first orders spread over the
    // fleet.
    int constructionMark = 0;

    // ---- Decoding tables: the repair's, the workspace's (TRepairTables) ---------------------
    // Frees the repair's tables and empties the workspace's other tables, sizes kept.
    void ResetGeneWorkspace();
    // Frees the repair's tables of the workspace in use (Repara sizes them again when it next
    // runs): for the genes of a search that has ended.
    void ReleaseRepairTables();
    // Mode 0 is the detail evaluation that leaves trips, stops and the unassigned list for the
    // views; any other mode only costs.
    float Evaluate(int mode) override;
    // Evaluate in its three steps, so that a decoding may go on from another gene's state:
    // the workspace at its start; the items on from where the decoding stands, reading none
    // from stop on (it may stop a little before, inside a vehicle's block or ahead of a driver
    // waiting for a lorry), to the end and the last block's close when stop lies past the
    // items; the close of every vehicle and the cost.
    static constexpr int kToTheEnd = std::numeric_limits<int>::max();
    void BeginDecoding(int mode);
    // BeginDecoding(1) for the vehicles of the pairs at rows alone, where the others' state is
    // never read (LoadPlanStateOf); false, nothing begun, where the whole start is needed.
    bool BeginDecodingOf(std::span<const int> rows);
    void DecodeUntil(int stop = kToTheEnd);
    float FinishDecoding();
    // Takes over the state of source's cost-only decoding, stopped by DecodeUntil where the
    // items it read are this gene's too; false (nothing taken) when it cannot be copied or when
    // source looked at items from its stop on.
    bool ResumeDecodingFrom(const CTrevantorGen& source);
    // A cost-only evaluation that goes on from where source's decoding stands (as
    // ResumeDecodingFrom), or from the start when that state cannot be taken over.
    float EvaluateCostFrom(const CTrevantorGen& source);
    // As EvaluateCostFrom, for items that are source's with one more right after source's
    // position after: the blocks that open behind it make the changes suffix recorded of a whole
    // decoding of source's items (RecordDecoding) instead of being decoded again.
    float EvaluateInsertionFrom(const CTrevantorGen& source, const TDecodedSuffix& suffix,
                                int after);
    // As EvaluateInsertionFrom without a decoding of the items ahead: only the block the item
    // goes into is decoded, every other block makes the changes suffix recorded (where the
    // plan's blocks decode alone, what a whole decoding gives, to the last bit). A plan of n
    // orders then costs a trial one vehicle's decoding instead of up to n orders'. The block
    // starts from the day places the blocks ahead left; a trial whose bookings could change a
    // later block's is decoded whole.
    // With ends, a trial at a block's last item goes on from that block's end kept there (taken
    // by the first such trial): only the item is decoded.
    float EvaluateInsertionAlone(const TDecodedSuffix& suffix, int after,
                                 CBlockEnds* ends = nullptr);
    // Keeps decodings of items' start (CDecodedPrefixes) for the cost-only evaluations that
    // follow, each going on from the one that stops furthest before its first item unlike them.
    void SetEvaluationReference(const unsigned short* items, int length) override;
    void ShareEvaluationReference(TGen& owner) override;
    // Whether the decoding read no item from where it was last asked to stop, so that another
    // may go on from it.
    bool ReadOnlyBeforeStop() const { return m_readAheadTo < m_stop; }
    // How a caller treats the places of the days lorry-drivers may work (TDayAvailability):
    // as a rule that ties the vehicles together, or replayed per block (TDecodedSuffix's
    // DayPlacesAt and LaterBookingsKept, as EvaluateInsertionAlone does).
    enum class EDayPlaces
    {
        Shared,
        ReplayedPerBlock,
    };
    // Whether each vehicle's block decodes from its own pair's state alone, whatever the blocks
    // before it did: every pair a lorry with a driver of its own, no truck, driver or trailer
    // shared, and none of the rules that tie vehicles together (TDecodedSuffix).
    bool BlocksDecodeAlone(EDayPlaces dayPlaces = EDayPlaces::Shared) const;
    // Its two halves: the rules and the workspace's tables, and the pairs and the orders put on
    // them, which stay as they are while the problem does.
    bool RulesLetBlocksDecodeAlone(EDayPlaces dayPlaces) const;
    bool PairsDecodeAlone() const;
    // A whole cost-only decoding whose changes to the totals go into suffix.
    float RecordDecoding(TDecodedSuffix& suffix);
    // Makes record, of items that differ from these only inside its block open (shift items
    // fewer there), the record of these: that block alone is decoded into scratch and put in
    // place of its recorded changes, the blocks behind move along and take the totals it leaves.
    // The same record as RecordDecoding's, to the bit; false (record unusable) where the block
    // does not decode alone as EvaluateInsertionAlone asks.
    bool RecordBlockChange(TDecodedSuffix& record, int open, int shift, TDecodedSuffix& scratch);
    // A block of a record that these items changed: its index in the record's opens, and how
    // many items more it holds.
    struct TBlockChange
    {
        int open = 0;
        int shift = 0;
    };
    // As RecordBlockChange for several blocks (rising) in one pass over the blocks behind them
    // and the closes.
    bool RecordBlockChanges(TDecodedSuffix& record, std::span<const TBlockChange> changes,
                            TDecodedSuffix& scratch);
    // The orders this decoding served on their default pair, whichever block they were in.
    int ServedElsewhere() const { return m_servedElsewhere; }

    // ---- Decoding steps ---------------------------------------------------------------------
    // A vehicle's block from its separator at position: opened, then its items up to stop;
    // false while it is still open.
    void OpenVehicleBlock();
    bool ContinueVehicleBlock(int stop);
    // While the order at position is served, the caches fetch the leg from it to the next
    // item's order and the legs the trip checks will read for that order (read below stop
    // only); only on plans whose matrix leaves the caches, where it saves more than it costs.
    void PrefetchAhead(int orderIndex, int stop, const CTruckTrips& trips, int vehicle) const;
    // When a vehicle's block opens, the caches fetch its orders' pictures in the problem and the
    // legs between them all at once (read below stop only), so that their misses overlap
    // instead of coming one per order.
    void PrefetchBlockPictures() const;
    // The driver of trips takes (or resumes) the vehicle of pair row vehicle.
    void StartVehicle(CTruckTrips& trips, int vehicle, int count);
    void HandleLooseOrder(int item, int vehicle);
    // Slots name an order, or from the order count on a split piece (OrderAtSlot).
    void ServeOnDefaultPair(int slot, int vehicle);
    // 1 when the order is left unserved here.
    int DeferRelatedOrder(int order);
    // Serves the order on vehicle; 1 when it opened a new trip. A served order is one leg from
    // the vehicle's node and a stop there.
    int ServeOrder(int slot, int homeRow, CTruckTrips& trips, int& vehicle, TServe how = {});
    // ServeOrder's result for an order left unserved, after it opened a trip or not.
    int NotServed(CTruckTrips& trips, bool opened);
    // The new-trip decision's code for an order forced into the open trip unless newTrip.
    int ForcedDecisionCode(CTruckTrips& trips, int vehicle, const COrder& order, int newTrip);
    // In detail, a fixed order forced into a trip the decision would not let it join marks the
    // vehicle and its stop as badly assigned, with a line saying why when nothing else does.
    void WarnForcedJoin(CTruckTrips& trips, int homeRow, const COrder& order);
    // With stocks controlled: the served order's lines leave the stock of the warehouse its
    // trip loaded at; without one holding them, in detail, an order without a warehouse of
    // its own marks the vehicle and its stop as badly assigned.
    void TakeOrderStock(CTruckTrips& trips, const COrder& order);
    // Closes the open trip with its return leg to the base.
    void CloseTrip(CTruckTrips& trips, int vehicle, const TTripClose& how = {});
    // Closes every vehicle at the plan's end, in row order; the rows whose blocks open at or
    // after replay's block fromOpen, or before its block keptBefore, make the reference's changes
    // instead.
    void CloseAllVehicles(const TDecodedSuffix* replay = nullptr, int fromOpen = 0,
                          int keptBefore = 0);
    // CloseAllVehicles around the blocks decoded alone where replay's closes follow one another:
    // only the pairs that close afresh are visited, the recorded closes between them made in
    // runs, so that a trial's close costs what it changes rather than a step per pair. False
    // (nothing done) where the record does not allow it.
    bool CloseAroundAlone(const TDecodedSuffix& replay);
    void CloseVehicleAtEnd(int row);
    // Decodes the items before position and closes the block they end in; false when the
    // decoding does not stand there with no block open (it can still go on to the end).
    bool DecodeUntilBlock(int position);
    // The cost of a decoding standing at suffix's block open with the same items from there on,
    // whose blocks before keptBefore decoded the very items of suffix's.
    float FinishWithSuffix(const TDecodedSuffix& suffix, int open, int keptBefore = 0);
    // Whether the totals a decoding decides by stand as they stood at suffix's block open.
    bool DecidingTotalsMatch(const TDecodedSuffix& suffix, int open) const;
    // EvaluateInsertionAlone's decoding of the block open alone; false when the trial needs a
    // whole decoding after all.
    bool EvaluateBlockAlone(const TDecodedSuffix& suffix, int open, float& cost);
    // The cost of a trial that differs from suffix's sequence only in blocks, decoded each in
    // turn while every other block and pair makes its recorded changes; false when a decoded
    // block could change what those do (the trial needs a whole decoding after all).
    bool EvaluateBlocksAlone(const TDecodedSuffix& suffix, std::span<const TChangedBlock> blocks,
                             float& cost);
    // EvaluateBlocksAlone's start: the decoding begun for the blocks' pairs, the totals as the
    // first block opened; and its end once the blocks were decoded (alone: as recorded).
    void BeginBlocksAlone(const TDecodedSuffix& suffix, std::span<const TChangedBlock> blocks);
    bool FinishBlocksAlone(const TDecodedSuffix& suffix, std::span<const TChangedBlock> blocks,
                           bool alone, float& cost);
    // The trial at block's end from the end kept: false where it needs a decoding after all.
    bool EvaluateFromBlockEnd(const TDecodedSuffix& suffix, const TChangedBlock& block,
                              const TBlockEnd& end, float& cost);
    // Keeps where the decoding stands in m_capture, at its block's last item; and puts a kept
    // end's state of the block's vehicle, driver and day places back.
    void CaptureBlockEnd();
    void RestoreBlockEnd(const TBlockEnd& end);
    // One of those blocks, from its pair on: false when the blocks behind it would not decode
    // as recorded.
    bool DecodeBlockAlone(const TDecodedSuffix& suffix, const TChangedBlock& block);
    // RecordDecoding's note of the block opening at position.
    void NoteBlockOpen();
    // RecordBlockChanges' first step: the decoding begun for the changed blocks' pairs and those
    // no block opened (every pair where the plan does not allow that).
    void BeginRecordUpdate(const TDecodedSuffix& record, std::span<const TBlockChange> changes);
    // Its further steps: a changed block decoded into scratch from where the blocks
    // ahead left the totals and put in place of its recorded changes (false where it does not
    // decode alone); the record's blocks [first, end) as recorded, their places less booked a
    // day (empty: none), and the totals where they end; the closes, old's but for the pairs
    // whose close is made again.
    bool RecordBlockAlone(TDecodedSuffix& record, const TBlockChange& change,
                          TDecodedSuffix& scratch);
    // With days off: the days the changed block at open booked more than recorded added to
    // booked (those of the changed blocks ahead) and taken off the record's places at the end,
    // and its pair's holdings there made its own.
    void BookBlockDays(TDecodedSuffix& record, int open, std::vector<int32_t>& booked);
    void RecordLaterBlocks(TDecodedSuffix& record, int first, int end,
                           std::span<const int32_t> booked);
    void RecordCloses(const TDecodedSuffix& old, std::span<const TBlockChange> changes,
                      TDecodedSuffix& fresh);
    // Where the record's closes follow its items in row order up to the journal's end (as
    // recorded before the items' end moved from oldItemsEnd), the same made in place: the closes
    // made again take the place of their recorded changes, the others are only replayed.
    static bool ClosesFollowItems(const TDecodedSuffix& record, std::size_t oldItemsEnd);
    void RecordClosesInPlace(TDecodedSuffix& record, std::span<const TBlockChange> changes,
                             TDecodedSuffix& scratch);
    // What becomes of the baseline's workspace: with store it becomes the program-wide plan
    // state (the problem is pictured again first), with resetWorkspace it is emptied afterwards.
    struct TBaseline
    {
        bool store = false;
        bool resetWorkspace = false;
    };
    // The baseline of every evaluation: the workspace reset, the pre-assigned orders served as
    // fixed trips on their pairs (their places renumbered 1, 2, 3 ... per trip), real-time
    // loaded pools fixed and taken out of the search.
    void CalculateAssigned(const TBaseline& how);
    void CalculateAssigned() { CalculateAssigned(TBaseline{}); }
    // What a detail evaluation leaves for the views once decoded.
    void FinishPlanState();
    void SetStopLorries(CTruckTrips& trips, int row) const;
    // The workspace's totals weighed into grossCost and bonus; the cost.
    float ComputeCost();

    TEstructurasOptimizacionTrevantor& Workspace() const
    {
        return *static_cast<TEstructurasOptimizacionTrevantor*>(GetWorkspaceInUse());
    }

    // ---- The vehicle's rule scope; travel, days and driving rules (Travel.h) ------------------
    // The vehicle of trips is driven by the pair at row vehicle.
    // Inline: every step of a leg asks for it.
    [[gnu::always_inline]] TVehicleDay& Day(const CTruckTrips& trips) const
    {
        return Workspace().RunOf(trips).day;
    }
    // The rule scope of the vehicle driven by the pair at row vehicle.
    TCheckScope RuleScope(CTruckTrips& trips, int vehicle) const
    {
        return RuleScope(trips, Workspace().RunOf(trips), vehicle);
    }
    // The same with the vehicle's run at hand.
    TCheckScope RuleScope(CTruckTrips& trips, TVehicleRun& run, int vehicle) const
    {
        TCheckScope scope{PlanningProblem(), Workspace(),        trips, run.trip, run.day,
                          vehicle,           evaluationMode == 0};
        scope.servedObject = m_serving.order;
        scope.servedIndex = m_serving.index;
        return scope;
    }
    // The decoding steps of the rule functions, taken by this gene.
    CGeneSteps Steps() { return CGeneSteps{*this}; }

    // ---- Serving at the customer and scoring (ServeAtCustomer.cpp) ---------------------------
    // The order's stop: the leg, the wait, the service and its scores; with returning, the
    // leg back to where the goods came from. reference is the minute a fixed leg is timed from
    // (-1 none) and becomes the stop's last window end. 1 when served.
    // With a line (customers per line) the stop is that line's: its customer, its quantities.
    int ServeAtCustomer(CTruckTrips& trips, int vehicle, const COrder& order, int& reference,
                        bool returning, const COrderLine* line = nullptr);
    int ServiceMinutes(const CTruckTrips& trips, int vehicle, const COrder& order,
                       const TProblemOrder& served, const TLocationData& location,
                       const COrderLine* line = nullptr);
    void ServeQuantities(TCheckScope& scope, const COrder& order, const TLocationData& location,
                         bool returning, const COrderLine* line = nullptr);
    // A leg driven empty: a fictitious pair's km are taken back unless they count, any other's
    // count as empty km.
    void AccountEmptyLeg(CTruckTrips& trips, int vehicle, float km);
    // Sizes and zeroes the special-code counters when their penalty is on.
    void ResetSpecialCodeCounts();

    // ---- A lone vehicle outside any engine's plan (the line route's measurement) -------------
    // A cost-only workspace with the pair at row alone on the road: its trip open from the
    // truck's base at start, its day begun; the rule scope of its vehicle.
    TCheckScope StartLoneVehicle(int row, int32_t start);
    // The same again on a workspace the last start left and whose rows of the lone vehicle
    // alone were made again since (TEstructurasOptimizacionTrevantor::ResetPairs).
    TCheckScope RestartLoneVehicle(int row, int32_t start);
    // The rows a lone vehicle at row changes: its own and its driver's home pair.
    std::array<int, 2> LoneVehicleRows(int row) const;

    // ---- Warehouse visits: what stays with the decoding (WarehouseVisit.h holds the rules) -----
    // The first order of a day that is a collection, or a pre-assigned order opening early,
    // lets the vehicle leave earlier by up to the parameter's minutes.
    void AdvanceFirstDeparture(CTruckTrips& trips, int vehicle, const COrder& order);
    // A load that fits only without the lead-compartment preference breaks a rule once per
    // vehicle; the mark goes when the vehicle's next order does not.
    void MarkLeadCompartmentRule(CTruckTrips& trips, bool broken);
    // The orders after the current item on this vehicle, up to its next separator, handed to
    // allows in turn until it refuses one; false when it did. The decoding counts them as read.
    bool OrdersAheadAllow(TOrderTest allows, const void* context);

    int evaluated = 0;
    int position = 0;
    float grossCost = 0;
    float bonus = 0;
    int evaluationMode = 1;

  private:
    // The order a slot names, looked up once for all the steps that serve it: its object (a
    // split piece's own) and its order's index in the list; a null object and -1 for none.
    struct TSlotOrder
    {
        const COrder* order = nullptr;
        int index = -1;
        bool piece = false;
    };
    // Always inlined where the decoding reads its items: it is asked once per item.
    [[gnu::always_inline]] TSlotOrder SlotOrder(int slot) const;
    // Marks the order being served for the rule scopes while it is; the outer one (an order
    // whose serving serves another) comes back after.
    struct TServingMark
    {
        TSlotOrder& now;
        TSlotOrder outer;
        ~TServingMark() { now = outer; }
    };
    // The row of the open block that serves the order at slot: the vehicle, the planner's pair,
    // the driver's own or the block's first one; loose when the block leaves it to another,
    // counted (1) when it counts for the block even so.
    struct TBlockServing
    {
        int row = -1;
        bool loose = false;
        int counted = 0;
    };
    TBlockServing BlockServing(const TSlotOrder& served, int slot);
    // BlockServing's steps with rejection tables: false when they leave the order loose or to
    // another row than the planner's pair.
    bool ServingWithRejections(CRejections& rejections, int orderIndex, TBlockServing& result);
    // ServeOrder's steps; a Forced order's decision is newTrip where the vehicle has a trip open.
    template <bool Forced>
    int ServeOrderSteps(const TSlotOrder& served, int homeRow, CTruckTrips& trips, int& vehicle,
                        int newTrip);
    int WarehouseDecision(CTruckTrips& trips, int vehicle, const COrder& order, bool query);
    void ResetWorkspaceForBaseline();
    // Each vehicle's day begins at its clock, and the special-code counters are zeroed.
    void BeginVehicleDays();
    // The same for the vehicles of rows (valid rows) alone.
    void BeginVehicleDaysOf(std::span<const int> rows);
    void BeginVehicleDay(int row);
    // The lone vehicle's trip opened at the truck's base at start; its trips.
    CTruckTrips& PlaceLoneVehicle(int row, int32_t start);
    // Where the decoding stands before its first item.
    void BeginAtFirstItem();
    // Sizes the decoding tables to the current orders and pairs when they differ.
    void EnsureDecodingTables();
    // The order of the list at that position of the sequence; null for a separator, a split
    // piece or a position outside the sequence.
    const COrder* ListedOrderAt(int position) const;
    // Set by SetEvaluationReference: what Repara knows of the moves' start.
    CRepairReference m_repairReference;
    // Set by EvaluateCostFrom for the one evaluation it runs.
    const CTrevantorGen* m_resumeFrom = nullptr;
    // A recorded decoding whose blocks from open on are this gene's, shift items further on;
    // set by EvaluateInsertionFrom for the one evaluation it runs.
    struct TReplay
    {
        const TDecodedSuffix* suffix = nullptr;
        int open = -1;
        int shift = 0;
    };
    TReplay m_replay;
    // Set by EvaluateInsertionAlone for the one evaluation it runs: the block decoded alone, and
    // the ends kept with the item's place.
    TReplay m_alone;
    CBlockEnds* m_aloneEnds = nullptr;
    int m_aloneAfter = -1;
    // While a trial at a block's end decodes it: the slot its end goes to once the decoding
    // stands at m_captureAt, the block's last item, and whether it went there.
    TBlockEnd* m_capture = nullptr;
    int m_captureAt = -1;
    int m_captureFrom = 0; // the block's pair's position
    bool m_captured = false;
    // While blocks are decoded alone, those blocks: the other recorded pairs close as recorded.
    std::span<const TChangedBlock> m_decodedAlone;
    // The blocks a move of the reference changed (CDecodedPrefixes::ChangedBlocks), and the
    // pairs whose state blocks decoded alone read: those no block opened and the blocks' own.
    std::vector<TChangedBlock> m_changedBlocks;
    std::vector<int> m_decodedRows;
    std::vector<int> m_aloneRows; // CloseAroundAlone's, rising
    // Set by SetEvaluationReference; shared by ShareEvaluationReference.
    std::shared_ptr<CDecodedPrefixes> m_prefixes;
    // Set while RecordDecoding runs.
    TDecodedSuffix* m_recording = nullptr;
    int m_servedElsewhere = 0;
    // While ServeOrder asks the decision for an order it will force into the open trip: a
    // refusal keeps its warnings for the order's stop.
    bool m_forcingJoin = false;
    friend class CGeneSteps; // answers RefusedJoin from it
    // Whether the same-vehicle premium weighs in this evaluation (its factor is not 0).
    bool m_premiumWeighed = false;
    using TOpenBlock = TOpenVehicleBlock;
    TOpenBlock m_block;
    TSlotOrder m_serving; // the order being served, for the rule scopes
    // Where the decoding was last asked to stop, and the furthest position a collection's look
    // at the orders after it has read (the sequence's end counting as read): a decoding that read
    // at or past its stop depends on items a gene going on from it need not share.
    int m_stop = kToTheEnd;
    int m_readAheadTo = -1;
    // Set by a decoding whose matrix is too large to stay in the caches (PrefetchAhead).
    bool m_prefetchLegs = false;
    // Set with it when a trip check reads legs worth fetching early (PrefetchCheckLegs).
    bool m_prefetchCheckLegs = false;
    // Set by a decoding of a plan whose orders' pictures do not stay in the caches: they are
    // asked for a vehicle's block at a time (PrefetchBlockPictures).
    bool m_prefetchOrders = false;

    // The order an item names (an order of the list or a split piece); null for none.
    const COrder* OrderOfItem(int item) const;
    // The order of a slot: an order of the list below its count, a split piece from there on.
    const COrder* OrderAtSlot(int slot) const;
    int HomeRowOf(int pairRow) const;
};

// The program-wide order list: the items' first N orders.
int OptimiserOrderCount();
