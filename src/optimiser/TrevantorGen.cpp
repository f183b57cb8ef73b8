#include "optimiser/TrevantorGen.h"

#include "KLV/GenEngine.h"
#include "KLV/Translate.h"
#include "KLV/Utils.h"
#include "model/ModelContext.h"
#include "model/Resources.h"
#include "optimiser/DecodedPrefixes.h"
#include "optimiser/DecodedSuffix.h"
#include "optimiser/LineRoute.h"
#include "optimiser/PairAccess.h"
#include "optimiser/PlanState.h"
#include "optimiser/PlanningProblem.h"
#include "optimiser/TravelMinutes.h"
#include "optimiser/TripAdmission.h"
#include "optimiser/TripChecks.h"
#include "optimiser/TripFares.h"
#include "params/Parameters.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include <mutex>
#include <utility>

using pair_access::DriverRejected;
using pair_access::PairRejected;

namespace {
// Items are 16 bits: separators, orders and split pieces must all fit below this bound.
constexpr int kItemLimit = 65536;
// From this many nodes a matrix (over 30 MB of cells) no longer stays in the last-level cache
// between two legs and asking for legs early pays; below it the asking costs more than it saves
// (a 1,251-node plan evaluates 3 % faster without it, a 2,501-node one 4 % slower).
constexpr int kPrefetchNodes = 2048;
// From this many orders the orders' pictures (some 240 bytes each) no longer stay in the core's
// own cache between two evaluations and asking for them early pays; on a 100-order plan it
// costs 2-3 %.
constexpr int kPrefetchOrders = 256;
// The most orders of a vehicle's block asked for when the block opens.
constexpr int kBlockLookAhead = 32;
// A vehicle's day as every evaluation starts it: copied, it costs less than building each anew.
constexpr TVehicleDay kFreshDay{};

const CLorryDriver& Pair(int row)
{
    return *Resources().pairs[row];
}

// The problem's picture of the pair: what the decoding reads of a pair per block.
const TProblemPair& ProblemPair(int row)
{
    return PlanningProblem().Pair(row);
}

bool HasDriver(int row)
{
    return ProblemPair(row).hasDriver;
}

bool HasLorry(int row)
{
    return ProblemPair(row).hasLorry;
}

const CTruck* TruckOf(int row)
{
    return Pair(row).GetTruck();
}

int BaseNodeOf(int row)
{
    const TProblemPair& pair = ProblemPair(row);
    return pair.hasTruck ? pair.baseNode : -1;
}

// The pair's driver starts when its lorry last started: a truck it shares is not waited for.
bool StartsWithItsLorry(int row)
{
    const TProblemPair& pair = ProblemPair(row);
    return pair.workingWindow.startMinute == pair.lorryLastStart;
}

bool MayDrive(int driverRow, int lorryRow)
{
    const CDriverVehicleMatrix* matrix = Resources().driverVehicleMatrix;
    return matrix == nullptr || matrix->MayDrive(driverRow, lorryRow);
}

int32_t& Index(CTruckTrips& trips, int which)
{
    return trips.loadState.indexes[which];
}

bool IsSweeperGene(int row)
{
    const CTrailer* trailer = Pair(row).GetTrailer();
    return trailer && trailer->sweeper != 0;
}

// The order's volume or third quantity beyond what the vehicle's trailers (the towed one too)
// hold: a broken rule, whatever the trip carries. A listed order's figures come from the
// problem, a split piece's from its own lines.
// Inline: every order served asks it, in both of ServeOrder's variants.
// A template only because the slot type is private to the gene.
template <class TServed>
[[gnu::always_inline]] inline bool
ExceedsSecondCapacities(const TPlanningProblem& problem,
                        const TEstructurasOptimizacionTrevantor& workspace, int vehicle,
                        const TServed& served)
{
    const TProblemPair& pair = problem.Pair(vehicle);
    if (!pair.hasTrailer)
        return false;
    float capacities[2] = {pair.capacity[1], pair.capacity[2]};
    const std::vector<int>& towed = workspace.towedTrailerRows;
    if (vehicle >= 0 && static_cast<std::size_t>(vehicle) < towed.size())
        if (const int row = towed[static_cast<std::size_t>(vehicle)]; row >= 0)
            if (const TProblemPair& second = problem.Pair(row); second.hasTrailer)
                for (int i = 0; i < 2; ++i)
                    capacities[i] += second.capacity[i + 1];
    float amounts[2];
    if (served.piece) {
        amounts[0] = served.order->lines.header.totalVolume;
        amounts[1] = served.order->lines.header.totalSurface;
    } else {
        const TProblemOrder& listed = problem.Order(served.index);
        amounts[0] = listed.volume;
        amounts[1] = listed.surface;
    }
    // A capacity of 0 is one the fleet does not give, not a trailer that holds nothing.
    for (int i = 0; i < 2; ++i)
        if (capacities[i] > 0.0f && amounts[i] > capacities[i])
            return true;
    return false;
}

// With the first trip preloaded, an assigned order opening the trip starts at the planner's
// window there; a split piece's own object says whether it is assigned. Inline, as
// ExceedsSecondCapacities, and a template for the same reason.
template <class TServed>
[[gnu::always_inline]] inline void
StartAtAssignedWindow(const TPlanningProblem& problem, const TServed& served,
                      const TVehicleDay& day, TVehicleLoadState& state)
{
    const COrder& order = *served.order;
    const bool assigned =
        served.piece ? order.plan.assigned != 0 : problem.Order(served.index).assigned != 0;
    if (assigned && day.tripCustomers == 0 && order.customer.assignedWindow.start != kUnsetTime)
        state.currentTime = order.customer.assignedWindow.start;
}

// Asks the caches for every line of [begin, begin + bytes). Always inlined: the compiler finds that
// a function doing nothing but ask has no effect and drops its calls.
[[gnu::always_inline]] inline void PrefetchBytes(const void* begin, std::size_t bytes)
{
    const char* at = static_cast<const char*>(begin);
    for (std::size_t offset = 0; offset < bytes; offset += 64)
        __builtin_prefetch(at + offset);
    __builtin_prefetch(at + bytes - 1);
}

// The node the order of an item is served at, from the problem's array; -1 for a split piece,
// whose place the hints leave alone.
int ServedNodeOfItem(const TPlanningProblem& problem, int item, int pairs)
{
    const auto slot = static_cast<std::size_t>(item - pairs);
    return slot < problem.orders.size() ? problem.orders[slot].servedNode : -1;
}

// The vehicle's open trip closes and the order's trip opens at the clock. In detail the new
// trip starts at the truck's base, unless the last trip has not gone beyond its start yet.
// Inline: every order that opens a trip passes here, in both of ServeOrder's variants.
[[gnu::always_inline]] inline void OpenTripFor(CTrevantorGen& gene, CTruckTrips& trips, int vehicle,
                                               int orderIndex, TVehicleDay& day)
{
    TVehicleLoadState& state = trips.loadState;
    if (Index(trips, VEHICLE_TRIP_OPEN) == 1)
        gene.CloseTrip(trips, vehicle);
    Index(trips, VEHICLE_TRIP_OPEN) = 1;
    Index(trips, VEHICLE_TRIP_START) = state.currentTime;
    Index(trips, VEHICLE_TRIP_FIRST_ORDER) = orderIndex;
    // Counted alike in both modes: a trip already counted and still unused is taken.
    if (day.freshTrip)
        day.freshTrip = 0;
    else
        ++state.numberOfTrips;
    if (gene.evaluationMode != 0)
        return;
    CTrip* trip = trips.GetLastTrip();
    if (!trip || trip->GetStopCount() > 1) {
        trip = &trips.AddTrip();
        CStopPoint& depot = trip->AddStop();
        depot.type = depot.createdType = STOP_DEPOT;
        const CTruck* truck = TruckOf(vehicle);
        depot.place = truck ? &truck->base : nullptr;
        depot.start = depot.end = state.currentTime;
    }
    // The trip's vehicle, which its other stops take when the plan is finished.
    if (!trip->stops.empty())
        trip->stops.front().lorry = Pair(vehicle).lorry;
}
} // namespace

inline CTrevantorGen::TSlotOrder CTrevantorGen::SlotOrder(int slot) const
{
    const COrders& orders = ModelContext().orders;
    if (slot < 0)
        return {};
    if (slot < orders.GetSize())
        return {orders[slot], slot, false};
    const COrder* piece = Workspace().Get(slot - orders.GetSize());
    return {piece, piece ? piece->plan.index : -1, true};
}

int OptimiserOrderCount()
{
    return ModelContext().orders.GetSize();
}

CTrevantorGen::CTrevantorGen()
    : TGen(nullptr, 0, std::make_shared<TEstructurasOptimizacionTrevantor>())
{
}

CTrevantorGen::CTrevantorGen(IGenEngine* engine, int length,
                             std::shared_ptr<TEstructurasOptimizacion> workspace)
    : TGen(engine, length,
           workspace || (engine && engine->GetThreadCount() > 0)
               ? std::move(workspace)
               : std::make_shared<TEstructurasOptimizacionTrevantor>())
{
}

CTrevantorGen::~CTrevantorGen() = default;

void CTrevantorGen::SetEvaluationReference(const unsigned short* items, int length)
{
    if (!items) {
        m_prefixes.reset();
        m_repairReference.Clear();
        return;
    }
    m_repairReference.Set(items, length);
    if (!m_prefixes)
        m_prefixes = std::make_shared<CDecodedPrefixes>();
    m_prefixes->SetReference(items, length);
}

void CTrevantorGen::ShareEvaluationReference(TGen& owner)
{
    auto* other = dynamic_cast<CTrevantorGen*>(&owner);
    if (!other || other == this)
        return;
    if (!other->m_prefixes)
        other->m_prefixes = std::make_shared<CDecodedPrefixes>();
    m_prefixes = other->m_prefixes;
}

std::shared_ptr<TEstructurasOptimizacion> CTrevantorGen::NuevaEstructura()
{
    return std::make_shared<TEstructurasOptimizacionTrevantor>();
}

const COrder* CTrevantorGen::OrderOfItem(int item) const
{
    return OrderAtSlot(item - Resources().pairs.GetSize());
}

const COrder* CTrevantorGen::OrderAtSlot(int index) const
{
    return SlotOrder(index).order;
}

int CTrevantorGen::HomeRowOf(int pairRow) const
{
    const int own = ProblemPair(pairRow).driverPairRow;
    if (own >= 0 && own < Workspace().trips.GetPairCount())
        return own;
    return pairRow;
}

// ---- Evaluation -------------------------------------------------------------------------------

float CTrevantorGen::Evaluate(int mode)
{
    std::unique_lock<std::recursive_mutex> detailLock;
    if (mode == 0)
        if (auto* engine = dynamic_cast<TGenEngine*>(GetEngine()))
            detailLock = std::unique_lock(engine->GetFullEvaluationLock());
    const CDecodingLegs legs(Workspace().legView);
    const CTrevantorGen* resumeFrom = std::exchange(m_resumeFrom, nullptr);
    TReplay replay = std::exchange(m_replay, TReplay{});
    if (const TReplay alone = std::exchange(m_alone, TReplay{}); mode == 1 && alone.suffix)
        if (float cost = 0; EvaluateBlockAlone(*alone.suffix, alone.open, cost))
            return cost;
    if (mode == 1 && !resumeFrom && !replay.suffix && m_prefixes && GetMovesDecodedPerVehicle())
        if (const TDecodedSuffix* suffix = m_prefixes->ChangedBlocks(*this, m_changedBlocks))
            if (float cost = 0; EvaluateBlocksAlone(*suffix, m_changedBlocks, cost))
                return cost;
    if (!resumeFrom && mode != 0 && m_prefixes)
        resumeFrom = m_prefixes->Before(*this);
    if (mode == 0 || !resumeFrom || !ResumeDecodingFrom(*resumeFrom))
        BeginDecoding(mode);
    // A move leaves the reference's last blocks as they were: their changes are made again, and
    // so are the closes of the pairs whose blocks lie ahead of the move.
    bool move = false;
    if (mode == 1 && !replay.suffix && m_prefixes)
        if (const auto [suffix, open] = m_prefixes->After(*this); suffix) {
            replay = {suffix, open, 0};
            move = true;
        }
    if (mode == 1 && replay.suffix) {
        const int at = replay.suffix->opens[static_cast<std::size_t>(replay.open)].position;
        if (DecodeUntilBlock(at + replay.shift) && m_servedElsewhere == 0)
            return FinishWithSuffix(*replay.suffix, replay.open,
                                    move ? m_prefixes->UnchangedOpens(*this, *replay.suffix) : 0);
    }
    DecodeUntil();
    return FinishDecoding();
}

bool CTrevantorGen::DecodeUntilBlock(int at)
{
    if (position >= at)
        return false;
    DecodeUntil(at);
    if (m_block.open) {
        if (!ContinueVehicleBlock(at + 1))
            return false;
        ++position;
    }
    return position == at && !m_block.open;
}

bool CTrevantorGen::DecidingTotalsMatch(const TDecodedSuffix& suffix, int open) const
{
    const TCostTotals& totals = Workspace().costTotals;
    const TDecodedSuffix::TBlockOpen& from = suffix.opens[static_cast<std::size_t>(open)];
    for (std::size_t i = 0; i < from.deciding.size(); ++i)
        if (totals.Int(TDecodedSuffix::kDecidingTotals[i]) != from.deciding[i])
            return false;
    return true;
}

float CTrevantorGen::FinishWithSuffix(const TDecodedSuffix& suffix, int open, int keptBefore)
{
    TCostTotals& totals = Workspace().costTotals;
    if (!DecidingTotalsMatch(suffix, open)) {
        DecodeUntil();
        return FinishDecoding();
    }
    suffix.ReplayFromOpen(totals, open);
    CloseAllVehicles(&suffix, open, keptBefore);
    const float cost = ComputeCost();
    SetCoste(cost);
    evaluated = 1;
    return cost;
}

float CTrevantorGen::RecordDecoding(TDecodedSuffix& suffix)
{
    suffix.Clear();
    suffix.openOfRow.assign(static_cast<std::size_t>(Resources().pairs.GetSize()), -1);
    suffix.closes.resize(suffix.openOfRow.size());
    suffix.totalsAtClose.resize(suffix.closes.size() + 1);
    BeginDecoding(1);
    struct TRecording
    {
        CTrevantorGen& gene;
        TDecodedSuffix& suffix;
        TRecording(CTrevantorGen& g, TDecodedSuffix& s) : gene(g), suffix(s)
        {
            gene.m_recording = &suffix;
            suffix.journal.Start(gene.Workspace().costTotals);
        }
        ~TRecording()
        {
            suffix.journal.Stop();
            gene.m_recording = nullptr;
        }
    } recording(*this, suffix);
    DecodeUntil();
    suffix.itemsEnd = suffix.journal.Size();
    suffix.totalsAtItemsEnd = Workspace().costTotals.words;
    for (std::size_t row = 0; row < suffix.openOfRow.size(); ++row)
        if (suffix.openOfRow[row] < 0)
            suffix.unopenedRows.push_back(static_cast<int>(row));
    const float cost = FinishDecoding();
    if (!Workspace().dayAvailability.IsEmpty())
        suffix.daysAtEnd = Workspace().dayAvailability;
    return cost;
}

bool CTrevantorGen::RecordBlockChange(TDecodedSuffix& record, int open, int shift,
                                      TDecodedSuffix& scratch)
{
    const TBlockChange change{open, shift};
    return RecordBlockChanges(record, {&change, 1}, scratch);
}

bool CTrevantorGen::RecordBlockChanges(TDecodedSuffix& record,
                                       std::span<const TBlockChange> changes,
                                       TDecodedSuffix& scratch)
{
    if (changes.empty())
        return false;
    record.SetStretchesAside();
    const std::size_t oldItemsEnd = record.itemsEnd;
    BeginRecordUpdate(record, changes);
    Workspace().costTotals.words = record.opens[static_cast<std::size_t>(changes[0].open)].totals;
    // What the changed blocks so far booked a day more than recorded: the blocks behind them
    // have that many places fewer (the closes book none).
    std::vector<int32_t> booked(static_cast<std::size_t>(record.daysAtEnd.days), 0);
    for (std::size_t i = 0; i < changes.size(); ++i) {
        // A block decodes from the places the blocks ahead of it, changed ones too, left.
        if (i > 0) {
            RecordLaterBlocks(record, changes[i - 1].open + 1, changes[i].open, booked);
            record.TakePlaces(changes[i].open, changes[i].open + 1, booked);
        }
        if (const std::span<const int32_t> places = record.DayPlacesAt(changes[i].open);
            !places.empty())
            std::copy(places.begin(), places.end(), Workspace().dayAvailability.places.begin());
        if (!RecordBlockAlone(record, changes[i], scratch))
            return false;
        BookBlockDays(record, changes[i].open, booked);
    }
    RecordLaterBlocks(record, changes.back().open + 1, static_cast<int>(record.opens.size()),
                      booked);
    if (ClosesFollowItems(record, oldItemsEnd)) {
        RecordClosesInPlace(record, changes, scratch);
        return true;
    }
    // The recorded closes set aside, to be taken over from there.
    scratch.Clear();
    scratch.journal.Append(record.journal, record.itemsEnd, record.journal.Size());
    scratch.closes.resize(record.closes.size());
    for (std::size_t row = 0; row < record.closes.size(); ++row)
        scratch.closes[row] = {record.closes[row].first - oldItemsEnd,
                               record.closes[row].second - oldItemsEnd};
    scratch.openOfRow = record.openOfRow;
    record.journal.Rewind(record.itemsEnd);
    RecordCloses(scratch, changes, record);
    return true;
}

void CTrevantorGen::BeginRecordUpdate(const TDecodedSuffix& record,
                                      std::span<const TBlockChange> changes)
{
    // Only the changed blocks' pairs and those closed afresh read their state: the others' close
    // is taken from the record.
    m_decodedRows.assign(record.unopenedRows.begin(), record.unopenedRows.end());
    int shift = 0;
    for (const TBlockChange& change : changes) {
        const int at = record.opens[static_cast<std::size_t>(change.open)].position + shift;
        m_decodedRows.push_back(GetItems()[at]);
        shift += change.shift;
    }
    if (!BeginDecodingOf(m_decodedRows))
        BeginDecoding(1);
}

bool CTrevantorGen::RecordBlockAlone(TDecodedSuffix& record, const TBlockChange& change,
                                     TDecodedSuffix& scratch)
{
    const auto open = static_cast<std::size_t>(change.open);
    const bool lastBlock = open + 1 == record.opens.size();
    const int at = record.opens[open].position;
    const int row = GetItems()[at];
    TCostTotals& totals = Workspace().costTotals;
    position = at;
    scratch.Clear();
    m_recording = &scratch;
    scratch.journal.Start(totals);
    bool alone = false;
    if (!lastBlock) {
        alone = DecodeUntilBlock(record.opens[open + 1].position + change.shift) &&
                m_servedElsewhere == 0 && DecidingTotalsMatch(record, change.open + 1) &&
                record.LaterBookingsKept(row, Workspace().dayAvailability);
    } else {
        DecodeUntil();
        alone = m_servedElsewhere == 0;
    }
    scratch.journal.Stop();
    m_recording = nullptr;
    if (!alone || scratch.opens.size() != 1)
        return false;
    // The block's new changes in place of its recorded ones, the blocks behind moving along.
    const std::size_t begin = record.opens[open].change;
    const std::size_t end = lastBlock ? record.itemsEnd : record.opens[open + 1].change;
    record.journal.Replace(begin, end, scratch.journal);
    const std::size_t moved = scratch.journal.Size() - (end - begin);
    record.opens[open] = scratch.opens.front();
    record.opens[open].change = begin;
    for (std::size_t k = open + 1; k < record.opens.size(); ++k) {
        record.opens[k].position += change.shift;
        record.opens[k].change += moved;
    }
    record.itemsEnd += moved;
    return true;
}

void CTrevantorGen::BookBlockDays(TDecodedSuffix& record, int open, std::vector<int32_t>& booked)
{
    const auto days = static_cast<std::size_t>(record.daysAtEnd.days);
    if (days == 0)
        return;
    // The next block's recorded places lack every change's bookings; the end's already lack
    // those of the changes ahead.
    const auto next = static_cast<std::size_t>(open) + 1;
    const bool last = next == record.opens.size();
    const std::span<const int32_t> recorded =
        last ? std::span<const int32_t>() : record.DayPlacesAt(static_cast<int>(next));
    const std::vector<int32_t>& places = Workspace().dayAvailability.places;
    // Only this block's pair holds other days than recorded.
    const int row = GetItems()[record.opens[static_cast<std::size_t>(open)].position];
    for (std::size_t day = 0; day < days; ++day) {
        int32_t all = booked[day];
        if (last)
            all = record.daysAtEnd.places[day] + booked[day] - places[day];
        else if (!recorded.empty())
            all = recorded[day] - places[day];
        record.daysAtEnd.places[day] -= all - booked[day];
        booked[day] = all;
        record.daysAtEnd.holders[static_cast<std::size_t>(row) * days + day] =
            Workspace().dayAvailability.Holder(row, static_cast<int>(day));
    }
}

void CTrevantorGen::RecordLaterBlocks(TDecodedSuffix& record, int first, int end,
                                      std::span<const int32_t> booked)
{
    TCostTotals& totals = Workspace().costTotals;
    const auto count = static_cast<int>(record.opens.size());
    record.TakePlaces(first, end, booked);
    // The totals as each of those blocks opens, each recorded one read before it is replaced,
    // and where they end (the next changed block's opening, or the last item's end), in one
    // replay of their changes (over the stretches worked out, a float total in one step).
    TTotalWords atEnd{};
    // Kept from one update to the next: a placement makes one or two.
    thread_local std::vector<std::size_t> marks;
    thread_local std::vector<const TTotalWords*> recorded;
    thread_local std::vector<TTotalWords*> at;
    marks.clear();
    recorded.clear();
    at.clear();
    for (int k = first; k < end; ++k) {
        TDecodedSuffix::TBlockOpen& later = record.opens[static_cast<std::size_t>(k)];
        marks.push_back(later.change);
        recorded.push_back(&later.totals);
        at.push_back(&later.totals);
    }
    marks.push_back(end < count ? record.opens[static_cast<std::size_t>(end)].change
                                : record.itemsEnd);
    recorded.push_back(end < count ? &record.opens[static_cast<std::size_t>(end)].totals
                                   : &record.totalsAtItemsEnd);
    at.push_back(end < count ? &atEnd : &record.totalsAtItemsEnd);
    record.ReplayThroughOpens(totals, first, marks, recorded, at);
}

namespace {
// Whether a pair whose block opened as recordedOpen (-1 none) closes as recorded.
bool CloseKept(int recordedOpen, std::span<const CTrevantorGen::TBlockChange> changes)
{
    return recordedOpen >= 0 &&
           std::none_of(changes.begin(), changes.end(),
                        [recordedOpen](const auto& c) { return c.open == recordedOpen; });
}
} // namespace

bool CTrevantorGen::ClosesFollowItems(const TDecodedSuffix& record, std::size_t oldItemsEnd)
{
    // The places before the items moved along.
    std::size_t next = oldItemsEnd;
    for (const auto& [begin, end] : record.closes) {
        if (begin != next)
            return false;
        next = end;
    }
    return next + record.itemsEnd - oldItemsEnd == record.journal.Size();
}

void CTrevantorGen::RecordClosesInPlace(TDecodedSuffix& record,
                                        std::span<const TBlockChange> changes,
                                        TDecodedSuffix& scratch)
{
    TCostTotals& totals = Workspace().costTotals;
    const int pairs = Resources().pairs.GetSize();
    // Where the next close now begins: the items moved it, and so does each close made again.
    std::size_t at = record.itemsEnd;
    for (int row = 0; row < pairs; ++row) {
        const auto slot = static_cast<std::size_t>(row);
        record.totalsAtClose[slot] = totals.words;
        const std::size_t length = record.closes[slot].second - record.closes[slot].first;
        const int recordedOpen = record.openOfRow[slot];
        if (CloseKept(recordedOpen, changes)) {
            record.journal.Replay(totals, at, at + length);
            record.closes[slot] = {at, at + length};
        } else {
            scratch.journal.Start(totals);
            CloseVehicleAtEnd(row);
            scratch.journal.Stop();
            record.journal.Replace(at, at + length, scratch.journal);
            record.closes[slot] = {at, at + scratch.journal.Size()};
        }
        at = record.closes[slot].second;
    }
    record.totalsAtClose[static_cast<std::size_t>(pairs)] = totals.words;
}

void CTrevantorGen::RecordCloses(const TDecodedSuffix& old, std::span<const TBlockChange> changes,
                                 TDecodedSuffix& fresh)
{
    TCostTotals& totals = Workspace().costTotals;
    const int pairs = Resources().pairs.GetSize();
    // Old's closes that follow one another are taken over in one piece.
    std::size_t runBegin = 0;
    std::size_t runEnd = 0;
    std::size_t size = fresh.journal.Size();
    const auto takeRun = [&] {
        if (runEnd > runBegin)
            fresh.journal.Append(old.journal, runBegin, runEnd);
        runBegin = runEnd = 0;
    };
    for (int row = 0; row < pairs; ++row) {
        const auto slot = static_cast<std::size_t>(row);
        const std::size_t first = size;
        fresh.totalsAtClose[slot] = totals.words;
        const int recordedOpen = old.openOfRow[slot];
        if (CloseKept(recordedOpen, changes)) {
            const auto [begin, end] = old.closes[slot];
            if (begin != runEnd)
                takeRun();
            if (runBegin == runEnd)
                runBegin = begin;
            runEnd = end;
            old.journal.Replay(totals, begin, end);
            size += end - begin;
        } else {
            takeRun();
            fresh.journal.Continue(totals);
            CloseVehicleAtEnd(row);
            fresh.journal.Stop();
            size = fresh.journal.Size();
        }
        fresh.closes[slot] = {first, size};
    }
    takeRun();
    fresh.totalsAtClose[static_cast<std::size_t>(pairs)] = totals.words;
}

bool CTrevantorGen::BlocksDecodeAlone(EDayPlaces dayPlaces) const
{
    return RulesLetBlocksDecodeAlone(dayPlaces) && PairsDecodeAlone();
}

bool CTrevantorGen::RulesLetBlocksDecodeAlone(EDayPlaces dayPlaces) const
{
    const TPlanningProblem& problem = PlanningProblem();
    const TEstructurasOptimizacionTrevantor& workspace = Workspace();
    const COptimiserPlanState& plan = OptimiserPlanState();
    return problem.rules.sweepers == ESweepers::None && workspace.splitPieces.GetSize() == 0 &&
           workspace.warehouseStocks.GetCount() == 0 && !workspace.wareHouses.HasCapacities() &&
           (dayPlaces != EDayPlaces::Shared || workspace.dayAvailability.IsEmpty()) &&
           workspace.specialCodeCount == 0 && workspace.indivisibleData.groups.empty() &&
           plan.relationGroupList.GetSize() == 0 &&
           !(problem.rules.samePieceSameMinute && !plan.ordersData.recordedMinutes.empty());
}

bool CTrevantorGen::PairsDecodeAlone() const
{
    const TPlanningProblem& problem = PlanningProblem();
    // An order the planner put on a pair is served on another vehicle than its block's.
    const int pairs = Resources().pairs.GetSize();
    for (const TProblemOrder& order : problem.orders)
        if (order.assignedPairRow >= 0)
            return false;
    std::vector<const void*> owned;
    owned.reserve(static_cast<std::size_t>(pairs) * 3);
    for (int row = 0; row < pairs; ++row) {
        const TProblemPair& pair = ProblemPair(row);
        if (!pair.hasLorry || !pair.hasDriver || pair.fictitious || pair.flags != 0 ||
            pair.towedClass != 0 || HomeRowOf(row) != row)
            return false;
        const CLorryDriver& resources = Pair(row);
        for (const void* part : {static_cast<const void*>(resources.GetTruck()),
                                 static_cast<const void*>(resources.GetTrailer()),
                                 static_cast<const void*>(resources.driver)})
            if (part)
                owned.push_back(part);
    }
    std::sort(owned.begin(), owned.end());
    return std::adjacent_find(owned.begin(), owned.end()) == owned.end();
}

float CTrevantorGen::EvaluateCostFrom(const CTrevantorGen& source)
{
    m_resumeFrom = &source;
    return EvaluateCost(1);
}

float CTrevantorGen::EvaluateInsertionFrom(const CTrevantorGen& source,
                                           const TDecodedSuffix& suffix, int after)
{
    if (const int open = suffix.FirstOpenAfter(after); open >= 0)
        m_replay = {&suffix, open, 1};
    return EvaluateCostFrom(source);
}

float CTrevantorGen::EvaluateInsertionAlone(const TDecodedSuffix& suffix, int after,
                                            CBlockEnds* ends)
{
    const int next = suffix.FirstOpenAfter(after);
    const int open = (next >= 0 ? next : static_cast<int>(suffix.opens.size())) - 1;
    if (open >= 0) {
        m_alone = {&suffix, open, 1};
        m_aloneEnds = ends;
        m_aloneAfter = after;
    }
    return EvaluateCost(1);
}

bool CTrevantorGen::EvaluateBlockAlone(const TDecodedSuffix& suffix, int open, float& cost)
{
    CBlockEnds* const ends = std::exchange(m_aloneEnds, nullptr);
    const auto next = static_cast<std::size_t>(open) + 1;
    // The item goes in right after the pair's position: the next pair stands one further on.
    const TChangedBlock block{open, suffix.opens[static_cast<std::size_t>(open)].position,
                              next < suffix.opens.size() ? suffix.opens[next].position + 1
                                                         : GetLength()};
    // The item right before the next pair: the block's end.
    if (!ends || m_aloneAfter + 2 != block.end)
        return EvaluateBlocksAlone(suffix, {&block, 1}, cost);
    const auto slot = static_cast<std::size_t>(open);
    if (const TBlockEnd* end = ends->Ready(slot))
        return EvaluateFromBlockEnd(suffix, block, *end, cost);
    m_capture = ends->Take(slot);
    if (m_capture) {
        const std::span<const int32_t> places = suffix.DayPlacesAt(open);
        m_capture->placesAtOpen.assign(places.begin(), places.end());
    }
    m_captureAt = m_capture ? m_aloneAfter : -1;
    m_captureFrom = block.at;
    m_captured = false;
    const bool done = EvaluateBlocksAlone(suffix, {&block, 1}, cost);
    if (m_capture) {
        if (m_captured)
            ends->Publish(slot);
        else
            ends->Refuse(slot);
    }
    m_capture = nullptr;
    m_captureAt = -1;
    return done;
}

void CTrevantorGen::BeginBlocksAlone(const TDecodedSuffix& suffix,
                                     std::span<const TChangedBlock> blocks)
{
    // Only the decoded blocks' pairs and those closed afresh read their state: the others'
    // is not loaded where the plan allows.
    m_decodedRows.assign(suffix.unopenedRows.begin(), suffix.unopenedRows.end());
    for (const TChangedBlock& block : blocks)
        m_decodedRows.push_back(GetItems()[block.at]);
    if (!BeginDecodingOf(m_decodedRows))
        BeginDecoding(1);
    // The blocks ahead, as they decoded.
    const int first = blocks.front().open;
    Workspace().costTotals.words = suffix.opens[static_cast<std::size_t>(first)].totals;
    if (const std::span<const int32_t> places = suffix.DayPlacesAt(first); !places.empty())
        std::copy(places.begin(), places.end(), Workspace().dayAvailability.places.begin());
    m_decodedAlone = blocks;
}

bool CTrevantorGen::FinishBlocksAlone(const TDecodedSuffix& suffix,
                                      std::span<const TChangedBlock> blocks, bool alone,
                                      float& cost)
{
    if (alone) {
        if (const int next = blocks.back().open + 1; next < static_cast<int>(suffix.opens.size()))
            suffix.ReplayFromOpen(Workspace().costTotals, next);
        CloseAllVehicles(&suffix, std::numeric_limits<int>::max());
    }
    m_decodedAlone = {};
    if (!alone)
        return false;
    cost = ComputeCost();
    SetCoste(cost);
    evaluated = 1;
    return true;
}

bool CTrevantorGen::EvaluateBlocksAlone(const TDecodedSuffix& suffix,
                                        std::span<const TChangedBlock> blocks, float& cost)
{
    // The day places are recorded as each block opened: a second block decoded would start
    // from places the first one may have changed.
    if (blocks.empty() || (blocks.size() > 1 && !suffix.daysAtEnd.IsEmpty()))
        return false;
    BeginBlocksAlone(suffix, blocks);
    TCostTotals& totals = Workspace().costTotals;
    if (m_capture) {
        m_capture->atOpen = totals.words;
        m_capture->changes.Start(totals);
    }
    bool alone = true;
    for (std::size_t i = 0; i < blocks.size() && alone; ++i) {
        // The blocks between two decoded ones make their recorded changes.
        if (i > 0)
            suffix.ReplayBetweenOpens(totals, blocks[i - 1].open + 1, blocks[i].open);
        position = blocks[i].at;
        // A decoding asked to stop at an item stands right after it, its block open.
        if (m_capture) {
            DecodeUntil(m_captureAt + 1);
            if (m_block.open && position == m_captureAt)
                CaptureBlockEnd();
        }
        alone = DecodeBlockAlone(suffix, blocks[i]);
    }
    if (m_capture)
        m_capture->changes.Stop();
    return FinishBlocksAlone(suffix, blocks, alone, cost);
}

void CTrevantorGen::CaptureBlockEnd()
{
    TBlockEnd& end = *m_capture;
    TEstructurasOptimizacionTrevantor& workspace = Workspace();
    end.changes.Stop();
    // What the end holds must not hang on the item that follows, nor on another vehicle.
    if (m_readAheadTo > position || m_servedElsewhere != 0 ||
        m_block.vehicle != m_block.firstVehicle || m_block.vehicle != m_block.driverRow)
        return;
    const CTruckTrips& trips = workspace.Trips(m_block.driverRow);
    end.load.CopyFrom(trips.loadState);
    end.tripTotals = trips.totals;
    end.source = &trips;
    if (const CTruckGen* truck = workspace.TruckStateOf(m_block.vehicle))
        end.truck = *truck;
    end.run = workspace.RunOf(trips);
    const auto row = static_cast<std::size_t>(m_block.vehicle);
    end.realTimeMark = row < workspace.realTimeMarks.size() ? workspace.realTimeMarks[row] : 0;
    end.waitingPenalty = workspace.waitingPenalty;
    const CDriver* driver = Pair(m_block.driverRow).driver;
    CDriversData& drivers = workspace.drivers;
    end.hasDriver = PlanningProblem().rules.ReadsDriverRecords() && driver && driver->index >= 0 &&
                    driver->index < drivers.GetSize();
    if (end.hasDriver)
        end.driver = *drivers[driver->index];
    end.driverCounters = drivers.counters;
    end.driversValue = drivers.value;
    const TDayAvailability& days = workspace.dayAvailability;
    end.places = days.places;
    const auto from = static_cast<std::ptrdiff_t>(row) * days.days;
    if (days.IsEmpty())
        end.holdings.clear();
    else
        end.holdings.assign(days.holders.begin() + from, days.holders.begin() + from + days.days);
    end.block = m_block;
    end.offset = position - m_captureFrom;
    end.readAheadOffset = m_readAheadTo < 0 ? -1 : m_readAheadTo - m_captureFrom;
    end.atEnd = workspace.costTotals.words;
    m_captured = true;
}

void CTrevantorGen::RestoreBlockEnd(const TBlockEnd& end)
{
    TEstructurasOptimizacionTrevantor& workspace = Workspace();
    CTruckTrips& trips = workspace.Trips(end.block.driverRow);
    trips.loadState.CopyFrom(end.load);
    if (TEntityRef& entity = trips.loadState.fareInputs.totalsEntity;
        entity.Get<CTruckTrips>() == end.source)
        entity = TEntityRef(trips);
    trips.totals = end.tripTotals;
    if (CTruckGen* truck = workspace.TruckStateOf(end.block.vehicle))
        *truck = end.truck;
    workspace.RunOf(trips) = end.run;
    const auto row = static_cast<std::size_t>(end.block.vehicle);
    if (row < workspace.realTimeMarks.size())
        workspace.realTimeMarks[row] = end.realTimeMark;
    workspace.waitingPenalty = end.waitingPenalty;
    CDriversData& drivers = workspace.drivers;
    if (end.hasDriver)
        *drivers[Pair(end.block.driverRow).driver->index] = end.driver;
    drivers.counters = end.driverCounters;
    drivers.value = end.driversValue;
    TDayAvailability& days = workspace.dayAvailability;
    if (!end.holdings.empty()) {
        // The places the block booked, from those the days have now.
        for (std::size_t day = 0; day < end.places.size(); ++day)
            days.places[day] -= end.placesAtOpen[day] - end.places[day];
        std::copy(end.holdings.begin(), end.holdings.end(),
                  days.holders.begin() + static_cast<std::ptrdiff_t>(row) * days.days);
    }
    m_block = end.block;
}

bool CTrevantorGen::EvaluateFromBlockEnd(const TDecodedSuffix& suffix, const TChangedBlock& block,
                                         const TBlockEnd& end, float& cost)
{
    const TDecodedSuffix::TBlockOpen& open = suffix.opens[static_cast<std::size_t>(block.open)];
    // The block decides as it did where the totals it decides by open as they did.
    TCostTotals kept;
    kept.words = end.atOpen;
    for (std::size_t i = 0; i < open.deciding.size(); ++i)
        if (kept.Int(TDecodedSuffix::kDecidingTotals[i]) != open.deciding[i])
            return EvaluateBlocksAlone(suffix, {&block, 1}, cost);
    // A booking reads only whether its day has a place left: an end kept where some day had a
    // place then and has none now, or the other way round, decodes again.
    const std::span<const int32_t> places = suffix.DayPlacesAt(block.open);
    if (places.size() != Workspace().dayAvailability.places.size() ||
        !std::equal(places.begin(), places.end(), end.placesAtOpen.begin(), end.placesAtOpen.end(),
                    [](int32_t now, int32_t then) { return (now > 0) == (then > 0); }))
        return EvaluateBlocksAlone(suffix, {&block, 1}, cost);
    BeginBlocksAlone(suffix, {&block, 1});
    end.changes.ReplayBetween(Workspace().costTotals, 0, end.changes.Size(), end.atOpen, end.atEnd);
    RestoreBlockEnd(end);
    position = block.at + end.offset;
    m_readAheadTo = end.readAheadOffset < 0 ? -1 : block.at + end.readAheadOffset;
    return FinishBlocksAlone(suffix, {&block, 1}, DecodeBlockAlone(suffix, block), cost);
}

bool CTrevantorGen::DecodeBlockAlone(const TDecodedSuffix& suffix, const TChangedBlock& block)
{
    const int next = block.open + 1;
    if (next >= static_cast<int>(suffix.opens.size())) {
        DecodeUntil();
        return m_servedElsewhere == 0;
    }
    return DecodeUntilBlock(block.end) && m_servedElsewhere == 0 &&
           DecidingTotalsMatch(suffix, next) &&
           suffix.LaterBookingsKept(GetItems()[block.at], Workspace().dayAvailability);
}

void CTrevantorGen::BeginDecoding(int mode)
{
    TEstructurasOptimizacionTrevantor& workspace = Workspace();
    assert(Resources().pairs.GetSize() + OptimiserOrderCount() + workspace.GetCount() <=
               kItemLimit &&
           "the engine start refuses problems whose items do not fit in 16 bits");
    evaluationMode = mode;
    if (mode == 0) {
        Repara();
        CalculateAssigned();
    }
    workspace.LoadPlanState(mode);
    BeginVehicleDays();
    if (PlanningProblem().rules.sweepers != ESweepers::None)
        ResetSweeperCrews(Workspace());
    ResetAdmissions(workspace);
    BeginAtFirstItem();
}

bool CTrevantorGen::BeginDecodingOf(std::span<const int> rows)
{
    TEstructurasOptimizacionTrevantor& workspace = Workspace();
    if (PlanningProblem().rules.sweepers != ESweepers::None ||
        workspace.vehicleRuns.size() != static_cast<std::size_t>(workspace.trips.GetPairCount()) ||
        !workspace.LoadPlanStateOf(rows))
        return false;
    evaluationMode = 1;
    BeginVehicleDaysOf(rows);
    ResetAdmissions(workspace, rows);
    BeginAtFirstItem();
    return true;
}

void CTrevantorGen::BeginAtFirstItem()
{
    position = 0;
    m_servedElsewhere = 0;
    m_block.open = false;
    m_stop = kToTheEnd;
    m_readAheadTo = -1;
}

void CTrevantorGen::DecodeUntil(int stop)
{
    const int pairs = Resources().pairs.GetSize();
    const unsigned short* items = GetItems();
    const int length = GetLength();
    m_stop = stop;
    const CDecodingLegs legs(Workspace().legView);
    const CModelDistances* distances = ModelContext().distances;
    m_prefetchLegs = distances && distances->GetFirstMatrixNodeCount() >= kPrefetchNodes;
    m_prefetchOrders = OptimiserOrderCount() >= kPrefetchOrders;
    m_prefetchCheckLegs = m_prefetchLegs && CheckLegsWorthFetching();
    if (m_block.open) {
        if (!ContinueVehicleBlock(stop))
            return;
        ++position;
    }
    for (; position < stop && position < length; ++position) {
        const int item = items[position];
        if (item >= pairs) {
            HandleLooseOrder(item, -1);
            continue;
        }
        if (!HasDriver(item))
            continue;
        if (HasLorry(item)) {
            if (m_recording) [[unlikely]]
                NoteBlockOpen();
            OpenVehicleBlock();
            if (!ContinueVehicleBlock(stop))
                return;
            continue;
        }
        // A driver waiting for a vehicle takes the lorry-only pair that follows, when allowed;
        // when that pair lies beyond stop the decoding stops ahead of the driver.
        if (position + 1 >= stop)
            return;
        const int next = position + 1 < length ? items[position + 1] : -1;
        if (next >= 0 && next < pairs && HasLorry(next) && !HasDriver(next) &&
            MayDrive(item, next)) {
            OpenVehicleBlock();
            if (!ContinueVehicleBlock(stop))
                return;
        }
    }
}

float CTrevantorGen::FinishDecoding()
{
    CloseAllVehicles();
    const float cost = ComputeCost();
    SetCoste(cost);
    if (evaluationMode == 0)
        FinishPlanState();
    evaluated = 1;
    return cost;
}

bool CTrevantorGen::ResumeDecodingFrom(const CTrevantorGen& source)
{
    const TEstructurasOptimizacionTrevantor& from = source.Workspace();
    TEstructurasOptimizacionTrevantor& to = Workspace();
    if (source.evaluationMode == 0 || source.constructionMark != constructionMark || &from == &to ||
        source.m_readAheadTo >= source.m_stop || !to.CopyDecodingState(from))
        return false;
    evaluationMode = source.evaluationMode;
    position = source.position;
    m_servedElsewhere = source.m_servedElsewhere;
    m_block = source.m_block;
    m_stop = source.m_stop;
    m_readAheadTo = source.m_readAheadTo;
    m_premiumWeighed = source.m_premiumWeighed;
    return true;
}

float CTrevantorGen::ComputeCost()
{
    const TCost cost = WeighCostTotals(Workspace().costTotals, PlanningProblem().weights);
    grossCost = cost.gross;
    bonus = cost.bonus;
    return cost.Value();
}

void CTrevantorGen::OpenVehicleBlock()
{
    TEstructurasOptimizacionTrevantor& workspace = Workspace();
    const unsigned short* items = GetItems();

    const int blockRow = items[position];
    const int driverRow = HomeRowOf(blockRow);
    CTruckTrips& trips = workspace.Trips(driverRow);
    const int lastPair = Index(trips, VEHICLE_LAST_PAIR);
    if (lastPair >= 0 && lastPair != blockRow)
        CloseTrip(trips, lastPair, {.noRules = false});

    int vehicle = blockRow;
    if (!HasLorry(blockRow)) {
        vehicle = items[++position];
        Index(trips, VEHICLE_PREVIOUS_NODE) = Index(trips, VEHICLE_NODE);
        Index(trips, VEHICLE_NODE) = BaseNodeOf(vehicle);
    }
    workspace.towedTrailerRows[static_cast<std::size_t>(vehicle)] = -1;
    const int homeRow = ProblemPair(driverRow).flags == 0 ? driverRow : blockRow;

    const int32_t startClock = trips.loadState.currentTime;
    const int32_t startNode = Index(trips, VEHICLE_NODE);
    StartVehicle(trips, vehicle, 0);
    Index(trips, VEHICLE_LAST_PAIR) = vehicle;
    const int32_t vehicleClock = trips.loadState.currentTime;

    // A truck still busy with another driver's work makes this one wait for it.
    if (const CTruckGen* truckState = workspace.TruckStateOf(vehicle)) {
        const CTruckGen& state = *truckState;
        const bool waits =
            state.freeFrom != -1 && (state.lastUserRow < 0 || !HasDriver(state.lastUserRow) ||
                                     !StartsWithItsLorry(state.lastUserRow));
        if (waits) {
            trips.loadState.currentTime = std::max(state.freeFrom, vehicleClock);
            if (evaluationMode == 0)
                if (CTrip* trip = trips.GetLastTrip())
                    if (CStopPoint* stop = trip->GetLastStopPoint();
                        stop && stop->type == STOP_DEPOT)
                        stop->start = stop->end = trips.loadState.currentTime;
        }
    }

    if (m_prefetchOrders)
        PrefetchBlockPictures();
    m_block.open = true;
    m_block.driverRow = driverRow;
    m_block.homeRow = homeRow;
    m_block.vehicle = vehicle;
    m_block.firstVehicle = vehicle;
    m_block.count = 0;
    m_block.startClock = startClock;
    m_block.startNode = startNode;
    m_block.vehicleClock = vehicleClock;
}

bool CTrevantorGen::ContinueVehicleBlock(int stop)
{
    TEstructurasOptimizacionTrevantor& workspace = Workspace();
    const TDecodeRules& rules = PlanningProblem().rules;
    const unsigned short* items = GetItems();
    const int length = GetLength();
    const int pairs = Resources().pairs.GetSize();

    TOpenBlock& block = m_block;
    const int driverRow = block.driverRow;
    const int homeRow = block.homeRow;
    CTruckTrips& trips = workspace.Trips(driverRow);
    const TProblemPair& home = ProblemPair(homeRow);
    int& vehicle = block.vehicle;
    int& count = block.count;
    auto restoreStartIfIdle = [&] {
        if (count == 0 && Index(trips, VEHICLE_NODE) == block.startNode)
            trips.loadState.currentTime = block.startClock;
    };
    for (;;) {
        // Nothing from stop on is read: a decoding that goes on from here may hold more items.
        if (position + 1 >= stop)
            return false;
        if (position + 1 >= length)
            break;
        const int item = items[position + 1];
        if (item < pairs) {
            if (home.fictitious || home.flags != 0 || HasDriver(item) || !MayDrive(homeRow, item))
                break;
            ++position;
            if (const int towedClass = ProblemPair(item).towedClass; towedClass != 0) {
                const TProblemPair& towing = ProblemPair(vehicle);
                if (towing.hasTruck && towing.trailerHitch == towedClass)
                    workspace.towedTrailerRows[static_cast<std::size_t>(vehicle)] = item;
                continue;
            }
            restoreStartIfIdle();
            StartVehicle(trips, item, count);
            vehicle = item;
            continue;
        }
        if (home.fictitious &&
            workspace.costTotals.Int(COST_FICTITIOUS_SERVICES) >= rules.fictitiousServicesLimit)
            break;
        ++position;
        const int slot = item - pairs;
        const TSlotOrder served = SlotOrder(slot);
        const int orderIndex = served.index;
        if (orderIndex < 0)
            continue;

        const TBlockServing serving = BlockServing(served, slot);
        if (!serving.loose && serving.row != vehicle) {
            restoreStartIfIdle();
            StartVehicle(trips, serving.row, count);
            vehicle = serving.row;
        }
        if (serving.loose) {
            HandleLooseOrder(item, vehicle);
            StartVehicle(trips, vehicle, count + serving.counted);
            count += serving.counted;
            continue;
        }
        if (m_prefetchLegs)
            PrefetchAhead(orderIndex, stop, trips, vehicle);
        // A split piece is served as itself: its object, not its order's.
        {
            const TServingMark mark{m_serving, std::exchange(m_serving, served)};
            ServeOrderSteps<false>(served, homeRow, trips, vehicle, 0);
        }
        ++count;
    }

    if (trips.loadState.totalKm == 0.0f && trips.loadState.numberOfCustomers == 0)
        trips.loadState.currentTime = block.vehicleClock;
    restoreStartIfIdle();
    CloseTrip(trips, vehicle, {.freesTruck = count != 0, .toEndBase = true});
    block.open = false;
    return true;
}

CTrevantorGen::TBlockServing CTrevantorGen::BlockServing(const TSlotOrder& served, int slot)
{
    const TOpenBlock& block = m_block;
    TBlockServing result{.row = block.vehicle, .counted = 1};
    // Without rejection tables no pair is rejected and no mask is stored: the planner's pair
    // serves, and nothing else need be asked.
    CRejections& rejections = ModelContext().rejectionModel;
    if (rejections.MatricesExist()) {
        if (DriverRejected(rejections, served.index, block.driverRow))
            return {.row = block.vehicle, .loose = true, .counted = 0};
        if (!ServingWithRejections(rejections, served.index, result))
            return result;
    }
    // The slot's own order holds the planner's pair: a split piece has its own.
    const int assignedRow = served.piece ? served.order->plan.assignedPairRow
                                         : PlanningProblem().Order(slot).assignedPairRow;
    if (assignedRow >= 0 && assignedRow < Resources().pairs.GetSize() && assignedRow != result.row)
        result.row = assignedRow;
    return result;
}

bool CTrevantorGen::ServingWithRejections(CRejections& rejections, int orderIndex,
                                          TBlockServing& result)
{
    const TOpenBlock& block = m_block;
    const int vehicle = block.vehicle;
    // Only the stored masks are read: computing one here would cost every decoding.
    const uint32_t mask = rejections.GetRejectionMask(orderIndex, block.homeRow, false, false);
    // Asked only where it decides: most orders pass before it.
    const auto sweeperFits = [&] { return (mask & REJECT_NO_FIT) != 0 && IsSweeperGene(vehicle); };
    const auto mayChange = [&] {
        const float allowedChanges = static_cast<float>(OptimiserOrderCount()) *
                                     PlanningProblem().rules.preassignedChangesShare;
        const int changes = Workspace().costTotals.Int(COST_PREASSIGNED_CHANGES);
        return static_cast<float>(changes + 1) <= allowedChanges;
    };
    if (!PairRejected(rejections, orderIndex, vehicle)) {
        if ((mask & REJECT_PREFIXED_RESOURCE) == 0 || mayChange() || sweeperFits())
            return true;
        result.loose = true;
    } else if (sweeperFits()) {
        return true;
    } else if (!PairRejected(rejections, orderIndex, block.driverRow)) {
        result.row = block.driverRow;
    } else if (!PairRejected(rejections, orderIndex, block.firstVehicle)) {
        result.row = block.firstVehicle;
    } else {
        result.loose = true;
    }
    return false;
}

void CTrevantorGen::PrefetchAhead(int orderIndex, int stop, const CTruckTrips& trips,
                                  int vehicle) const
{
    const unsigned short* items = GetItems();
    const int limit = std::min(stop, GetLength());
    const int pairs = Resources().pairs.GetSize();
    if (position + 1 >= limit || items[position + 1] < pairs)
        return;
    const TPlanningProblem& problem = PlanningProblem();
    const int next = ServedNodeOfItem(problem, items[position + 1], pairs);
    if (next < 0)
        return;
    // A split piece is hinted at its order's node: a hint is never wrong, only wasted.
    const int served = problem.Order(orderIndex).servedNode;
    PrefetchMatrixLeg(served, next);
    if (m_prefetchCheckLegs)
        PrefetchCheckLegs(AdmissionOf(Workspace(), trips), vehicle, served, next);
}

void CTrevantorGen::StartVehicle(CTruckTrips& trips, int vehicle, int count)
{
    TEstructurasOptimizacionTrevantor& workspace = Workspace();
    if (ProblemPair(vehicle).towedClass != 0)
        return;

    TVehicleLoadState& state = trips.loadState;
    const int lastPair = Index(trips, VEHICLE_LAST_PAIR);
    if (state.numberOfCustomers == Index(trips, VEHICLE_CUSTOMERS_AT_CHANGE)) {
        // Nothing served since the last change: the change never happened.
        state.currentTime = Index(trips, VEHICLE_CHANGE_MINUTE);
        if (CTruckGen* truckState = workspace.TruckStateOf(lastPair))
            truckState->freeFrom = truckState->savedFreeFrom;
    } else {
        Index(trips, VEHICLE_CHANGE_MINUTE) = state.currentTime;
    }

    const TDecodeRules& rules = PlanningProblem().rules;
    if (lastPair >= 0 && lastPair != vehicle &&
        state.numberOfCustomers > Index(trips, VEHICLE_CUSTOMERS_AT_CHANGE)) {
        workspace.towedTrailerRows[static_cast<std::size_t>(vehicle)] = -1;
        CloseTrip(trips, lastPair, {.freesTruck = count != 0});
        // A change that turns out to serve nothing goes back to here: the previous vehicle's
        // way home is driven, only the change itself is undone.
        Index(trips, VEHICLE_CHANGE_MINUTE) = state.currentTime;
        if (CTruckGen* truckState = workspace.TruckStateOf(vehicle))
            truckState->savedFreeFrom = truckState->freeFrom;
        trips.SetLorryCapacities(Pair(vehicle).lorry, workspace.trips.GetSizes());
        Index(trips, VEHICLE_PREVIOUS_NODE) = Index(trips, VEHICLE_NODE);
        Index(trips, VEHICLE_NODE) = BaseNodeOf(vehicle);
        workspace.costTotals.AddFloat(COST_MONEY, rules.vehicleChangeCost);
        trips.totals.vehicleCost += rules.vehicleChangeCost;
        state.currentTime += rules.vehicleChangeMinutes;
        Index(trips, VEHICLE_CUSTOMERS_AT_CHANGE) = state.numberOfCustomers;
        if (evaluationMode == 0)
            if (CTrip* trip = trips.GetLastTrip())
                if (CStopPoint* stop = trip->GetLastStopPoint())
                    stop->end = stop->start + rules.vehicleChangeMinutes;
    }

    // The truck's last user closes its trip before another driver takes it.
    CTruckGen* truckPointer = workspace.TruckStateOf(vehicle);
    if (!truckPointer)
        return;
    CTruckGen& truckState = *truckPointer;
    const int lastUser = truckState.lastUserRow;
    if (lastUser >= 0 && lastUser != vehicle && HasDriver(lastUser)) {
        CTruckTrips& userTrips = workspace.Trips(HomeRowOf(lastUser));
        if (&userTrips != &trips && Index(userTrips, VEHICLE_TRIP_OPEN) == 1)
            CloseTrip(userTrips, lastUser);
    }
    Index(trips, VEHICLE_LAST_PAIR) = vehicle;
    const bool sameStart =
        lastUser >= 0 && HasDriver(lastUser) && HasLorry(lastUser) && StartsWithItsLorry(lastUser);
    if (truckState.freeFrom != -1 && !sameStart)
        state.currentTime = std::max(state.currentTime, truckState.freeFrom);
}

void CTrevantorGen::HandleLooseOrder(int item, int vehicle)
{
    const COrder* order = OrderOfItem(item);
    if (!order)
        return;
    if (MayBeLeftOut(PlanningProblem().rules, *order) && DeferRelatedOrder(order->plan.index) == 1)
        return;
    ServeOnDefaultPair(item - Resources().pairs.GetSize(), vehicle);
}

void CTrevantorGen::ServeOnDefaultPair(int slot, int vehicle)
{
    const COrder* found = OrderAtSlot(slot);
    if (!found)
        return;
    const COrder& order = *found;
    const int orderIndex = order.plan.index;
    const int pairs = Resources().pairs.GetSize();
    const int defaultRow = order.plan.possibleRow;
    const int defaultDriverRow = order.plan.possibleDriverRow;
    if (defaultRow < 0 || defaultRow >= pairs || defaultDriverRow < 0 ||
        defaultDriverRow >= pairs) {
        if (evaluationMode == 0 && !order.plan.deactivated)
            OptimiserPlanState().unassignedOrders.push_back(orderIndex);
        return;
    }
    const int driverPair = HasDriver(defaultRow) ? defaultRow : defaultDriverRow;
    if (!HasDriver(driverPair))
        return;
    ++m_servedElsewhere;
    const int homeRow = HomeRowOf(driverPair);
    CTruckTrips& trips = Workspace().Trips(homeRow);
    if (vehicle >= 0 && vehicle == defaultRow)
        CloseTrip(trips, vehicle);
    StartVehicle(trips, defaultRow, 0);
    int serving = defaultRow;
    ServeOrder(slot, homeRow, trips, serving, {.newTrip = true});
    if (vehicle < 0)
        CloseTrip(trips, serving, {.toEndBase = true});
}

int CTrevantorGen::DeferRelatedOrder(int orderIndex)
{
    TEstructurasOptimizacionTrevantor& workspace = Workspace();
    const COrder& order = *ModelContext().orders[orderIndex];
    if (order.relatedOrders.GetSize() > 0 &&
        static_cast<std::size_t>(orderIndex) < workspace.ordersData.relatedOrdersHandled.size()) {
        uint8_t& handled =
            workspace.ordersData.relatedOrdersHandled[static_cast<std::size_t>(orderIndex)];
        if (handled)
            return 0;
        handled = 1;
    }
    if (order.plan.deactivated)
        return 1;
    if (evaluationMode == 0)
        OptimiserPlanState().unassignedOrders.push_back(orderIndex);
    return 1;
}

int CTrevantorGen::ServeOrder(int slot, int homeRow, CTruckTrips& trips, int& vehicle, TServe how)
{
    // Only the baseline forces its orders: the decoding's serving carries none of it.
    const int newTrip = how.newTrip ? 1 : 0;
    const TSlotOrder served = SlotOrder(slot);
    const TServingMark mark{m_serving, std::exchange(m_serving, served)};
    return how.forced ? ServeOrderSteps<true>(served, homeRow, trips, vehicle, newTrip)
                      : ServeOrderSteps<false>(served, homeRow, trips, vehicle, newTrip);
}

template <bool Forced>
int CTrevantorGen::ServeOrderSteps(const TSlotOrder& served, int homeRow, CTruckTrips& trips,
                                   int& vehicle, int newTrip)
{
    TEstructurasOptimizacionTrevantor& workspace = Workspace();
    if (!served.order)
        return 0;
    const COrder& order = *served.order;
    const int orderIndex = served.index;
    TVehicleLoadState& state = trips.loadState;
    const TPlanningProblem& problem = PlanningProblem();
    const TDecodeRules& rules = problem.rules;
    // The vehicle's run stays where it is while the order is served: one look-up.
    TVehicleRun& run = workspace.RunOf(trips);
    TVehicleDay& day = run.day;
    day.splitOrder = -1;
    if (!day.servedInDay)
        AdvanceFirstDeparture(trips, vehicle, order);
    if (rules.firstTripPreloaded != EFirstTripPreloaded::No)
        StartAtAssignedWindow(problem, served, day, state);
    // Past the days the home pair is available, an order that may wait is left for later.
    if (state.currentTime >= day.availableUntil &&
        MayBeLeftOut(rules, problem.Order(orderIndex), order)) {
        if (evaluationMode == 0 && !order.plan.deactivated)
            OptimiserPlanState().unassignedOrders.push_back(orderIndex);
        return 0;
    }

    const bool tripOpen = Index(trips, VEHICLE_TRIP_OPEN) == 1;
    int code = 1;
    if constexpr (Forced) {
        if (tripOpen)
            code = ForcedDecisionCode(trips, vehicle, order, newTrip);
    } else if (newTrip == 0 && tripOpen) {
        TCheckScope scope = RuleScope(trips, run, vehicle);
        CGeneSteps steps = Steps();
        code = ::NeedsWarehouseVisit(scope, steps, order);
    }
    int decision = code == 1 || code == 3 ? 1 : 0;
    if (ExceedsSecondCapacities(problem, workspace, vehicle, served))
        workspace.costTotals.AddFloat(COST_BROKEN_RULES, 1.0f);
    bool crewPlaced = false;
    if (rules.sweepers != ESweepers::None) {
        TCheckScope scope = RuleScope(trips, run, vehicle);
        CGeneSteps steps = Steps();
        crewPlaced = SweeperCrewStep(scope, steps, order, homeRow, decision, code);
        vehicle = scope.pairRow;
    }
    // A forced order opens a trip where it was told to, and otherwise joins the open one even
    // against the decision; only a vehicle without an open trip must open one.
    bool forcedJoin = false;
    if constexpr (Forced) {
        if (tripOpen) {
            forcedJoin = decision != 0 && newTrip == 0;
            decision = newTrip != 0 ? 1 : 0;
        }
    }
    // The rules of the vehicle the order is served by, from here on.
    TCheckScope scope = RuleScope(trips, run, vehicle);
    CGeneSteps steps = Steps();
    if (!crewPlaced)
        ::RestBeforeLineCustomers(scope, order);
    const bool opens = decision != 0;
    // Loading the evening before: a vehicle that already served today loads its next trip the
    // next day.
    if (opens && rules.loadingProblem == ELoadingProblem::OrderWarehouseWithoutLoadingVisit &&
        day.servedInDay && !::SleepThenLoad(scope, steps, order, DayOf(state.currentTime) + 1) &&
        order.plan.kind == ORDER_DELIVERY && rules.controlStocks)
        return 0;
    if (opens)
        OpenTripFor(*this, trips, vehicle, orderIndex, day);
    if (CTruckGen* truckState = workspace.TruckStateOf(vehicle))
        truckState->lastUserRow = vehicle;

    if (opens) {
        StartAdmissionTrip(scope);
        day.tripCustomers = 0;
        ++day.tripsOpened;
        if (day.dayStart == kUnsetTime) {
            day.dayStart = state.currentTime;
            day.kmAtDayStart = state.totalKm;
        }
        // With a loading problem every trip starts at a warehouse; without stock a delivery
        // stays unserved.
        if (rules.VisitsLoadingPoints() && ::GoToWarehouseAndLoad(scope, steps, order) < 0 &&
            order.plan.kind == ORDER_DELIVERY && rules.controlStocks)
            return NotServed(trips, opens);
    }
    CheckTripIncompatibilities(scope, order);
    int reference = -1;
    const int stopped = rules.customersPerLine
                            ? ::ServeOrderLines(scope, steps, homeRow, order, reference)
                            : ServeAtCustomer(trips, vehicle, order, reference, false);
    if (!stopped)
        return NotServed(trips, opens);
    day.freshTrip = 0;
    RecordAdmission(scope, order, opens ? ETripOpened::Yes : ETripOpened::No);
    if (forcedJoin && evaluationMode == 0)
        WarnForcedJoin(trips, homeRow, order);
    if (const TProblemOrder& picture = problem.Order(orderIndex);
        picture.delivery && picture.roundTrip) {
        reference = -1;
        ServeAtCustomer(trips, vehicle, order, reference, true);
    }
    // The preferred requirements the pairs miss (the vehicle's on the serving pair, the
    // driver's on his own) are taken from the premium, which weighs only with its factor.
    if (m_premiumWeighed) [[unlikely]] {
        const CRejections& rejections = ModelContext().rejectionModel;
        const int missed = rejections.GetPreferentRejection(orderIndex, vehicle) +
                           rejections.GetSecondPreferentRejection(orderIndex, homeRow);
        workspace.costTotals.AddFloat(COST_SAME_VEHICLE_PREMIUM, -static_cast<float>(missed));
    }
    if (rules.ChargesPerOrder())
        ChargeOrderFare(scope, order);
    if ((code == 4) != (day.leadRuleBroken != 0))
        MarkLeadCompartmentRule(trips, code == 4);
    // Stocks are known only for the listed warehouses orders load at (loading problem 3).
    if (rules.controlStocks && workspace.warehouseStocks.GetCount() > 0)
        TakeOrderStock(trips, order);
    if (problem.Pair(homeRow).fictitious)
        workspace.costTotals.AddInt(COST_FICTITIOUS_SERVICES, 1);
    ::MarkDriverOccupancy(scope, Index(trips, VEHICLE_TRIP_START));
    return opens ? 1 : 0;
}

template int CTrevantorGen::ServeOrderSteps<true>(const TSlotOrder&, int, CTruckTrips&, int&, int);
template int CTrevantorGen::ServeOrderSteps<false>(const TSlotOrder&, int, CTruckTrips&, int&, int);

int CTrevantorGen::ForcedDecisionCode(CTruckTrips& trips, int vehicle, const COrder& order,
                                      int newTrip)
{
    if (newTrip != 0)
        return 1;
    // Refused or not, the order joins: the refusal's warnings stay for its stop.
    m_forcingJoin = true;
    TCheckScope scope = RuleScope(trips, vehicle);
    CGeneSteps steps = Steps();
    const int code = ::NeedsWarehouseVisit(scope, steps, order);
    m_forcingJoin = false;
    return code;
}

void CTrevantorGen::WarnForcedJoin(CTruckTrips& trips, int homeRow, const COrder& order)
{
    AdmissionOf(Workspace(), trips).vehicleFlags |= kWarningBadAssignment;
    CTrip* trip = trips.GetLastTrip();
    CStopPoint* stop = trip ? trip->GetLastStopPoint() : nullptr;
    if (!stop)
        return;
    stop->validFlags |= STOP_BAD_ASSIGNED;
    // What the admission checks found says it already.
    if (!stop->messages.empty())
        return;
    const int orderIndex = order.plan.index;
    const std::string reason =
        PairRejected(orderIndex, homeRow)
            ? TranslateFormat(
                  "ErrorAssignedWithRejection",
                  ModelContext().rejectionModel.GetRejectionTextOfPair(orderIndex, homeRow))
            : Translate("BadAsignedGenericMsg");
    stop->messages += TranslateFormat("BadAssignedMsg", reason);
    stop->messages += "\r\n";
}

void CTrevantorGen::TakeOrderStock(CTruckTrips& trips, const COrder& order)
{
    TEstructurasOptimizacionTrevantor& workspace = Workspace();
    const int warehouse = Index(trips, VEHICLE_TRIP_WAREHOUSE);
    if (warehouse >= 0 && warehouse < workspace.warehouseStocks.GetCount() &&
        order.LinesFitCapacity(workspace.warehouseStocks, warehouse)) {
        workspace.TakeStock(order, warehouse);
        return;
    }
    if (evaluationMode != 0 || order.plan.warehouseIndex >= 0)
        return;
    TVehicleDay& day = Day(trips);
    day.flags |= STOP_BAD_ASSIGNED_3;
    if (CTrip* trip = trips.GetLastTrip())
        if (CStopPoint* stop = trip->GetLastStopPoint())
            stop->validFlags |= STOP_BAD_ASSIGNED_3;
}

int CTrevantorGen::NotServed(CTruckTrips& trips, bool opened)
{
    if (!opened)
        return 0;
    // The trip opened for the order is counted and has served nobody: the next order that
    // opens one takes it, or the vehicle's final close uncounts it.
    TVehicleDay& day = Day(trips);
    day.freshTrip = 1;
    // Without a loading problem the opening made no visit: nothing happened in the trip, so
    // it is not open either, and the next trip starts where it would have.
    if (!PlanningProblem().rules.VisitsLoadingPoints()) {
        Index(trips, VEHICLE_TRIP_OPEN) = 0;
        --day.tripsOpened;
    }
    return 0;
}

void CTrevantorGen::CloseTrip(CTruckTrips& trips, int vehicle, const TTripClose& how)
{
    if (Index(trips, VEHICLE_TRIP_OPEN) != 1)
        return;
    TEstructurasOptimizacionTrevantor& workspace = Workspace();
    TCheckScope scope = RuleScope(trips, vehicle);
    const TDecodeRules& rules = scope.problem.rules;
    CGeneSteps steps = Steps();
    if (!rules.keepCollectionsOverNight)
        ::UnloadLastCollection(scope, steps, true);
    if (trips.loadState.onBoardLines.GetSize() > 0)
        TripLoadWarnings(scope, trips.loadState.onBoardLines);
    ::DriveHome(scope, steps, how);
    ::CloseTripSegment(scope, nullptr);
    Index(trips, VEHICLE_TRIP_OPEN) = 0;
    ::CountNightsOut(scope);
    if (how.lastOfPlan && rules.multiDay && trips.loadState.numberOfCustomers > 0)
        workspace.costTotals.AddInt(COST_END_MINUTES, trips.loadState.currentTime);
    if (CTruckGen* truckState = workspace.TruckStateOf(vehicle); truckState && how.freesTruck) {
        truckState->freeFrom = trips.loadState.currentTime + rules.driverChangeMinutes;
        truckState->savedFreeFrom = truckState->freeFrom;
    }
    ::MarkDriverOccupancy(scope, Index(trips, VEHICLE_TRIP_START));
}

void CTrevantorGen::CloseAllVehicles(const TDecodedSuffix* replay, int fromOpen, int keptBefore)
{
    if (replay && fromOpen == std::numeric_limits<int>::max() && !m_decodedAlone.empty() &&
        CloseAroundAlone(*replay))
        return;
    // Behind the decoded blocks, ahead of them where they follow the recorded items, and around
    // blocks decoded alone, the pairs that opened a block close as recorded; the others close
    // afresh from their own state.
    const std::span<const TChangedBlock> alone = m_decodedAlone;
    const auto asRecorded = [&](int recordedOpen) {
        return recordedOpen >= fromOpen || (recordedOpen >= 0 && recordedOpen < keptBefore) ||
               (!alone.empty() && recordedOpen >= 0 &&
                std::none_of(alone.begin(), alone.end(), [recordedOpen](const TChangedBlock& b) {
                    return b.open == recordedOpen;
                }));
    };
    const int pairs = Resources().pairs.GetSize();
    TCostTotals& totals = Workspace().costTotals;
    // Recorded closes that follow one another in the journal are made again together.
    int recordedFrom = -1;
    const auto closeRecorded = [&](int end) {
        if (recordedFrom >= 0)
            replay->ReplayCloses(totals, recordedFrom, end);
        recordedFrom = -1;
    };
    for (int row = 0; row < pairs; ++row) {
        const auto slot = static_cast<std::size_t>(row);
        if (replay && asRecorded(replay->openOfRow[slot])) {
            if (recordedFrom >= 0 && replay->closes[slot].first != replay->closes[slot - 1].second)
                closeRecorded(row);
            if (recordedFrom < 0)
                recordedFrom = row;
            continue;
        }
        closeRecorded(row);
        const std::size_t first = m_recording ? m_recording->journal.Size() : 0;
        if (m_recording) [[unlikely]]
            m_recording->totalsAtClose[slot] = totals.words;
        CloseVehicleAtEnd(row);
        if (m_recording) [[unlikely]]
            m_recording->closes[slot] = {first, m_recording->journal.Size()};
    }
    closeRecorded(pairs);
    if (m_recording) [[unlikely]]
        m_recording->totalsAtClose[static_cast<std::size_t>(pairs)] = totals.words;
}

bool CTrevantorGen::CloseAroundAlone(const TDecodedSuffix& replay)
{
    const auto pairs = static_cast<std::size_t>(Resources().pairs.GetSize());
    if (m_recording || !replay.closesFollow || replay.openOfRow.size() != pairs ||
        replay.closes.size() != pairs)
        return false;
    m_aloneRows.clear();
    for (const TChangedBlock& block : m_decodedAlone) {
        const std::size_t row = GetItems()[block.at];
        if (row >= pairs || replay.openOfRow[row] != block.open)
            return false;
        m_aloneRows.push_back(static_cast<int>(row));
    }
    std::sort(m_aloneRows.begin(), m_aloneRows.end());
    TCostTotals& totals = Workspace().costTotals;
    int from = 0;
    const auto closeAfresh = [&](int row) {
        if (from < row)
            replay.ReplayCloses(totals, from, row);
        CloseVehicleAtEnd(row);
        from = row + 1;
    };
    // Both lists rise, and no row is in both: an unopened row has no block.
    const std::vector<int>& unopened = replay.unopenedRows;
    auto next = unopened.begin();
    for (const int row : m_aloneRows) {
        for (; next != unopened.end() && *next < row; ++next)
            closeAfresh(*next);
        closeAfresh(row);
    }
    for (; next != unopened.end(); ++next)
        closeAfresh(*next);
    if (from < static_cast<int>(pairs))
        replay.ReplayCloses(totals, from, static_cast<int>(pairs));
    return true;
}

void CTrevantorGen::CloseVehicleAtEnd(int row)
{
    const TProblemPair& pair = ProblemPair(row);
    if (!pair.hasLorry || !pair.hasDriver || pair.flags != 0 || BaseNodeOf(row) < 0)
        return;
    CTruckTrips& trips = Workspace().Trips(HomeRowOf(row));
    const int last = Index(trips, VEHICLE_LAST_PAIR);
    // The way home keeps the driving rules unless the last order must unload the same day.
    const int lastOrder = Index(trips, VEHICLE_LAST_ORDER);
    const bool noRules = lastOrder < 0 || lastOrder >= OptimiserOrderCount() ||
                         PlanningProblem().Order(lastOrder).loadUnloadSameDay;
    const int vehicle = last >= 0 ? last : row;
    CloseTrip(trips, vehicle, {.lastOfPlan = true, .noRules = noRules});
    TCheckScope scope = RuleScope(trips, vehicle);
    CloseVehicleDay(scope, constructionMark != 0);
}

void CTrevantorGen::NoteBlockOpen()
{
    TDecodedSuffix& suffix = *m_recording;
    TDecodedSuffix::TBlockOpen open{.position = position,
                                    .change = suffix.journal.Size(),
                                    .totals = Workspace().costTotals.words};
    for (std::size_t i = 0; i < open.deciding.size(); ++i)
        open.deciding[i] = Workspace().costTotals.Int(TDecodedSuffix::kDecidingTotals[i]);
    const auto row = static_cast<std::size_t>(GetItems()[position]);
    if (row < suffix.openOfRow.size())
        suffix.openOfRow[row] = static_cast<int>(suffix.opens.size());
    suffix.opens.push_back(open);
    const std::vector<int32_t>& places = Workspace().dayAvailability.places;
    suffix.dayPlacesAtOpen.insert(suffix.dayPlacesAtOpen.end(), places.begin(), places.end());
}

void CTrevantorGen::PrefetchBlockPictures() const
{
    const unsigned short* items = GetItems();
    const int pairs = Resources().pairs.GetSize();
    const int limit = std::min({m_stop, GetLength(), position + 1 + kBlockLookAhead});
    // The orders' pictures, which every step reads, their customers' places, which the trip
    // check and the leg read, and the legs between consecutive customers, which the trip check
    // reads first for each order. The orders' objects are left alone: the serving reads what it
    // needs of a listed order from its picture.
    const TPlanningProblem& problem = PlanningProblem();
    int from = -1;
    for (int at = position + 1; at < limit && items[at] >= pairs; ++at) {
        if (const auto slot = static_cast<std::size_t>(items[at] - pairs);
            slot < problem.orders.size()) {
            const TProblemOrder& listed = problem.orders[slot];
            PrefetchBytes(&listed, sizeof(TProblemOrder));
            __builtin_prefetch(&problem.places[static_cast<std::size_t>(listed.place)]);
        }
        const int node = ServedNodeOfItem(problem, items[at], pairs);
        if (from >= 0 && node >= 0)
            PrefetchMatrixLeg(from, node);
        from = node;
    }
}

void CTrevantorGen::BeginVehicleDays()
{
    BeginVehicleDaysOf(Workspace().AllRows());
}

void CTrevantorGen::BeginVehicleDaysOf(std::span<const int> rows)
{
    TEstructurasOptimizacionTrevantor& workspace = Workspace();
    workspace.vehicleRuns.resize(static_cast<std::size_t>(workspace.trips.GetPairCount()));
    m_premiumWeighed = PlanningProblem().rules.sameVehiclePremiumFactor != 0.0f;
    for (const int row : rows)
        BeginVehicleDay(row);
    ResetSpecialCodeCounts();
}

void CTrevantorGen::BeginVehicleDay(int row)
{
    TEstructurasOptimizacionTrevantor& workspace = Workspace();
    const TPlanningProblem& problem = PlanningProblem();
    const TVehicleLoadState& state = workspace.Trips(row).loadState;
    TVehicleDay& day = workspace.vehicleRuns[static_cast<std::size_t>(row)].day;
    day = kFreshDay;
    day.Begin(state.currentTime, problem.rules.mayDelayDeparture);
    day.dayOffset = state.dayIndex;
    if (row < Resources().pairs.GetSize())
        day.availableUntil = problem.Pair(row).availableDays * kMinutesPerDay;
    day.segmentStartKm = day.kmAtLastService = state.tripKm;
    // The trip the plan's fixed orders used is not there for the taking.
    day.freshTrip = state.numberOfCustomers == 0 ? 1 : 0;
}

void CTrevantorGen::ResetWorkspaceForBaseline()
{
    TEstructurasOptimizacionTrevantor& workspace = Workspace();
    workspace.Reset();
    for (int row = 0; row < workspace.trips.GetPairCount(); ++row) {
        CTruckTrips& trips = workspace.Trips(row);
        TVehicleLoadState& state = trips.loadState;
        if (state.currentTime == kUnsetTime)
            state.currentTime = state.dayIndex * kMinutesPerDay;
        std::fill(std::begin(state.indexes), std::end(state.indexes), -1);
        Index(trips, VEHICLE_NODE) = state.baseNode;
        Index(trips, VEHICLE_CHANGE_MINUTE) = state.currentTime;
        Index(trips, VEHICLE_CUSTOMERS_AT_CHANGE) = 0;
        Index(trips, VEHICLE_TRIP_OPEN) = 0;
    }
    // The pre-assigned orders are served from each vehicle's start, not from the days an
    // earlier evaluation of this workspace left.
    BeginVehicleDays();
    if (evaluationMode == 0)
        OptimiserPlanState().unassignedOrders.clear();
}

void CTrevantorGen::FinishPlanState()
{
    TEstructurasOptimizacionTrevantor& workspace = Workspace();
    for (int row = 0; row < workspace.trips.GetPairCount(); ++row) {
        CTruckTrips& trips = workspace.Trips(row);
        trips.totals.endTime = trips.loadState.currentTime;
        SetStopLorries(trips, row);
    }
}

// Each stop is served with the vehicle its trip was opened with (a driver may take another
// pair's lorry for a trip); trips opened without one keep the vehicle of the trip before.
void CTrevantorGen::SetStopLorries(CTruckTrips& trips, int row) const
{
    const CLorry* lorry = row < Resources().pairs.GetSize() ? Pair(row).lorry : nullptr;
    for (int t = 0; t < trips.GetTripCount(); ++t) {
        CTrip& trip = *trips.GetTrip(t);
        if (!trip.stops.empty() && trip.stops.front().lorry != nullptr)
            lorry = trip.stops.front().lorry;
        for (CStopPoint& stop : trip.stops)
            if (stop.lorry == nullptr && stop.escobaCopy == 0)
                stop.lorry = lorry;
    }
}

void CTrevantorGen::AdvanceFirstDeparture(CTruckTrips& trips, int vehicle, const COrder& order)
{
    const int32_t advance = PlanningProblem().rules.collectionAdvanceMinutes;
    if (advance < 1)
        return;
    TVehicleLoadState& state = trips.loadState;
    const int32_t dayStart = state.currentTime;
    const CTimeTable& table = order.customer.location.openingHours;
    const bool early = order.plan.kind == ORDER_COLLECTION ||
                       (order.plan.assignedPairRow >= 0 &&
                        (table.GetSize() > 0 ? table.GetFirstStart() : -1440) - advance < dayStart);
    if (!early)
        return;
    state.currentTime = dayStart - advance;
    Index(trips, VEHICLE_TRIP_START) = state.currentTime;
    TVehicleDay& day = Day(trips);
    day.departureMinute = day.earliestDeparture = state.currentTime;
    if (const CTruckGen* truck = Workspace().TruckStateOf(vehicle); truck && truck->freeFrom != -1)
        state.currentTime = std::max(state.currentTime, truck->freeFrom);
    if (evaluationMode == 0)
        if (CTrip* trip = trips.GetLastTrip(); trip && !trip->stops.empty()) {
            trip->stops.front().start -= advance;
            trip->stops.front().end -= advance;
        }
}

void CTrevantorGen::MarkLeadCompartmentRule(CTruckTrips& trips, bool broken)
{
    TVehicleDay& day = Day(trips);
    if (broken == (day.leadRuleBroken != 0))
        return;
    // The rule counts once per vehicle, however many orders break it.
    Workspace().costTotals.AddFloat(COST_BROKEN_RULES, broken ? 1.0f : -1.0f);
    day.leadRuleBroken = broken ? 1 : 0;
    if (broken)
        day.flags |= STOP_BAD_ASSIGNED_4;
    else
        day.flags &= ~static_cast<uint32_t>(STOP_BAD_ASSIGNED_4);
    if (evaluationMode != 0)
        return;
    if (CTrip* trip = trips.GetLastTrip()) {
        if (broken) {
            if (CStopPoint* stop = trip->GetLastStopPoint())
                stop->validFlags |= STOP_BAD_ASSIGNED_4;
        } else {
            for (CStopPoint& stop : trip->stops)
                stop.validFlags &= ~STOP_BAD_ASSIGNED_4;
        }
    }
}

void CGeneSteps::CloseTrip(CTruckTrips& trips, int vehicle)
{
    gene.CloseTrip(trips, vehicle);
}

void CGeneSteps::CloseSegmentForNight(CTruckTrips& trips, int vehicle)
{
    TCheckScope scope = gene.RuleScope(trips, vehicle);
    ::CloseTripSegment(scope, nullptr);
}

void CGeneSteps::UnloadCollectionForNight(CTruckTrips& trips, int vehicle)
{
    TCheckScope scope = gene.RuleScope(trips, vehicle);
    ::UnloadLastCollection(scope, *this, true);
}

void CGeneSteps::StartVehicle(CTruckTrips& trips, int vehicle)
{
    gene.StartVehicle(trips, vehicle, 0);
}

void CGeneSteps::AccountEmptyLeg(CTruckTrips& trips, int vehicle, float km)
{
    gene.AccountEmptyLeg(trips, vehicle, km);
}

ERefusedJoin CGeneSteps::RefusedJoin() const
{
    return gene.m_forcingJoin ? ERefusedJoin::KeepWarnings : ERefusedJoin::ForgetWarnings;
}

void CGeneSteps::DriveBackToCustomer(CTruckTrips& trips, int vehicle, const COrder& order)
{
    int reference = -1;
    gene.ServeAtCustomer(trips, vehicle, order, reference, true);
}

int CGeneSteps::ServeLine(CTruckTrips& trips, int vehicle, const COrder& order, int& reference,
                          const COrderLine* line)
{
    return gene.ServeAtCustomer(trips, vehicle, order, reference, false, line);
}

bool CGeneSteps::OrdersAheadAllow(TOrderTest allows, const void* context)
{
    return gene.OrdersAheadAllow(allows, context);
}

bool CTrevantorGen::OrdersAheadAllow(TOrderTest allows, const void* context)
{
    const int pairs = Resources().pairs.GetSize();
    const unsigned short* items = GetItems();
    bool allowed = true;
    int i = position + 1;
    for (; i < GetLength() && items[i] >= pairs; ++i) {
        const COrder* next = OrderOfItem(items[i]);
        if (next && !allows(*next, context)) {
            allowed = false;
            break;
        }
    }
    m_readAheadTo = std::max(m_readAheadTo, i);
    return allowed;
}

void CTrevantorGen::ResetGeneWorkspace()
{
    ReleaseRepairTables();
    Workspace().Reset();
}

TCheckScope CTrevantorGen::StartLoneVehicle(int row, int32_t start)
{
    TEstructurasOptimizacionTrevantor& workspace = Workspace();
    workspace.LoadPlanState(1);
    CTruckTrips& trips = PlaceLoneVehicle(row, start);
    BeginVehicleDays();
    ResetAdmissions(workspace);
    return RuleScope(trips, row);
}

TCheckScope CTrevantorGen::RestartLoneVehicle(int row, int32_t start)
{
    TEstructurasOptimizacionTrevantor& workspace = Workspace();
    CTruckTrips& trips = PlaceLoneVehicle(row, start);
    for (const int pair : LoneVehicleRows(row))
        if (pair >= 0 && pair < workspace.trips.GetPairCount()) {
            BeginVehicleDay(pair);
            ResetAdmissions(workspace, {&pair, 1});
        }
    ResetSpecialCodeCounts();
    return RuleScope(trips, row);
}

std::array<int, 2> CTrevantorGen::LoneVehicleRows(int row) const
{
    return {row, HomeRowOf(row)};
}

CTruckTrips& CTrevantorGen::PlaceLoneVehicle(int row, int32_t start)
{
    evaluationMode = 1;
    CTruckTrips& trips = Workspace().Trips(HomeRowOf(row));
    TVehicleLoadState& state = trips.loadState;
    state.currentTime = start;
    std::fill(std::begin(state.indexes), std::end(state.indexes), -1);
    const CTruck* truck = Pair(row).GetTruck();
    Index(trips, VEHICLE_NODE) = truck ? truck->base.nodeIndex : -1;
    Index(trips, VEHICLE_LAST_PAIR) = row;
    Index(trips, VEHICLE_TRIP_OPEN) = 1;
    Index(trips, VEHICLE_TRIP_START) = start;
    Index(trips, VEHICLE_CHANGE_MINUTE) = start;
    return trips;
}
