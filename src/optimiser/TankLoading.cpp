/*
 * Fits a truck's order lines into a trailer's compartments or onto its platforms, and charges the
 * overload. A CTrailerGen holds one trailer's compatibility states and compartment contents, and
 * Init must bind it to the trailer before a loading. LoadOrderInTanks runs a CTankLoader on that
 * state, which tries compartment combinations of growing size and commits the new states only when
 * every line has found a place. Save and Restore bring evaluations back to a common start.
 * ChargeOverloadAndCopyTanks uses the excess and the contents a loading leaves, so it comes after
 * one. The tank and platform checks both overwrite the lines' bytes as their pending marks.
 */
#include "optimiser/TankLoading.h"

#include "KLV/Trace.h"
#include "model/HourSpeeds.h"
#include "model/Resources.h"
#include "model/Trailer.h"
#include "model/TruckTrips.h"
#include "optimiser/EstructurasOptimizacionTrevantor.h"
#include "optimiser/PlanningProblem.h"

#include <algorithm>
#include <limits>

namespace {

// Slack for float sums, so that a line which exactly fills a combination is not refused over a
// rounding error.
constexpr float kTolerance = 0.01f;
constexpr const char* kLoadMethod = "LoadOrderInTanks";

// RemoveAt keeps the storage, so repeated loadings allocate nothing once grown.
void EmptyTank(CProductsInTank& tank)
{
    if (tank.GetSize() > 0)
        tank.RemoveAt(0, tank.GetSize());
    if (tank.quantities.GetSize() > 0)
        tank.quantities.RemoveAt(0, tank.quantities.GetSize());
    tank.tankPosition = -1;
}

void CopyTank(CProductsInTank& to, const CProductsInTank& from)
{
    EmptyTank(to);
    // A list filled without detail has lines but no quantities; its lines are copied with a
    // quantity of 0.
    for (int i = 0; i < from.GetSize(); ++i)
        to.AddLine(from[i], i < from.quantities.GetSize() ? from.quantities[i] : 0.0f);
    to.tankPosition = from.tankPosition;
}

// A source without lists holds nothing: the copy empties its compartments.
void CopyTankLoads(CSmartPtrArray<CProductsInTank>& to, const CSmartPtrArray<CProductsInTank>& from)
{
    for (int i = 0; i < to.GetSize(); ++i) {
        if (i < from.GetSize())
            CopyTank(*to[i], *from[i]);
        else
            EmptyTank(*to[i]);
    }
}

// Tests the values a compartment's state holds against the line's additive results. A missing line
// is compatible with any state.
bool Compatible(const TGroupState& ifValues, const COrderLine* line)
{
    if (!line)
        return true;
    const CSmartIntArray& thenValues = line->additiveResults;
    return TripsCompatible(static_cast<int>(ifValues.size()), ifValues.data(), thenValues.GetSize(),
                           thenValues.begin());
}

// Replaces the state by the line's additive conditions instead of adding to it; a missing line
// leaves it empty.
void TakeIfValues(TGroupState& state, const COrderLine* line)
{
    state.clear();
    if (line)
        state.assign(line->additiveConditions.begin(), line->additiveConditions.end());
}

// One run of the distribution over one trailer: the counters of the current attempt.
class CTankLoader
{
  public:
    CTankLoader(CTrailerGen& state, float reducePercent, CTruckOrderLines& lines,
                TTankLoadOptions options, float& excess, float& freeCapacity)
        : m_state(state), m_trailer(*state.trailer), m_tanks(state.trailer->tanks), m_lines(lines),
          m_detail(options.detail), m_oneProductOverloads(options.onlyOneProductOverload),
          m_excess(excess), m_free(freeCapacity), m_reduce(1.0f - reducePercent / 100.0f),
          m_lead(m_tanks.GetBigTank()), m_table(TripsIncompatibilitiesLoaded()),
          m_track(m_table && m_trailer.ifThenUse != 0),
          m_dedicated(m_tanks.dedicatedLoadGroups.GetSize() > 0)
    {
    }

    int Run();

  private:
    int PlacementPass(int size, bool leadFamily);
    int NextUnused(const CTankCombinations& combinations, int size, int after) const;
    // The load group a compartment is dedicated to (-1 any); false when the compartment lies
    // outside the trailer's compartment groups.
    bool DedicationOf(int tank, int& loadGroup) const;
    bool IsLastOfGroup(int line) const;
    bool UnusedDedicatedOutside(const uint8_t* combination, int size, int loadGroup) const;
    bool HasOpenCompartment(const uint8_t* combination, int size) const;
    // 1 accepted, 0 rejected, -1 the loading fails (a compartment outside the groups).
    int Accepts(int line, const uint8_t* combination, int size, bool leadFamily);
    void Place(int line, const uint8_t* combination, int size);
    bool Repair(int& scan);

    CTrailerGen& m_state;
    const CTrailer& m_trailer;
    const CTanks& m_tanks;
    CTruckOrderLines& m_lines;
    const bool m_detail;
    const bool m_oneProductOverloads;
    // This and the next field are the caller's own variables, so their values are visible outside
    // even when the loading fails part way.
    float& m_excess;
    float& m_free;
    // Share of a combination's capacity that may be planned: a reduction of 5 percent gives 0.95,
    // so 10000 counts as 9500.
    const float m_reduce;
    // The lead compartment, negative when the trailer has none; it decides whether Run makes the
    // preferred attempts first.
    const int m_lead;
    const bool m_table;
    // Whether lines are tested against the compartments' states. Contents are then kept even
    // without detail, because Repair must know which line it moves.
    const bool m_track;
    const bool m_dedicated;
    int m_freeCount = 0;
    // Volume of the lines still pending; a placement must leave at least this much capacity, less
    // its own line.
    float m_volumeLeft = 0;
    int m_linesLeft = 0;
    // Cleared when a line is refused by a dedication or a state, the refusals that make
    // PlacementPass turn to Repair.
    bool m_allCompatible = true;
    bool m_failed = false;
    // First compartment Repair may still empty. It only grows within an attempt, so the repairs of
    // one attempt come to an end.
    int m_repairFrom = 0;
};

// Makes up to one attempt per line with the lead compartment filled first, then one without that
// preference. With 3 lines, attempts 0 to 2 each start with a different line in the lead family
// and attempt 3 is the plain search; without a lead compartment only the plain search runs. Each
// attempt starts again from empty compartments and the initial states.
int CTankLoader::Run()
{
    m_excess = 0;
    if (!m_trailer.inBulk)
        return TANKS_FIT;
    const int tanks = m_tanks.GetSize();
    const int lines = m_lines.GetSize();
    // The arrays are indexed by compartment below, so their size must match the trailer's before
    // anything is placed.
    if (tanks != m_state.GetTankCount())
        m_state.Init(m_trailer);
    if (m_detail || m_track)
        m_state.MakeTankLoads();
    // These marks last for the whole run, not one attempt, so that a later attempt starts with a
    // line not yet tried.
    if (m_lead >= 0)
        m_state.leadTried.assign(static_cast<std::size_t>(lines), 0);
    const float capacity = m_trailer.overloadedCapacity[1];

    for (int attempt = 0;;) {
        m_freeCount = tanks;
        m_free = capacity;
        m_volumeLeft = m_lines.totalVolume;
        m_linesLeft = lines;
        // Volume over the overloaded capacity can't fit, except for a single line when one product
        // is allowed to overload.
        if (m_lines.totalVolume > capacity && (!m_oneProductOverloads || lines > 1))
            return TANKS_NO_FIT;
        // Compartments are not shared between lines, so there must be at least one for each.
        if (tanks < lines)
            return TANKS_NO_FIT;
        for (int i = 0; i < lines; ++i)
            m_lines.bytes[i] = 1;
        std::fill(m_state.used.begin(), m_state.used.end(), 0);
        m_state.leadLoadLimit = std::numeric_limits<float>::max();
        m_state.largestBoundedCapacity = 0;
        if (m_detail || m_track)
            for (CProductsInTank* tank : m_state.current)
                EmptyTank(*tank);
        // States changed by a failed attempt are discarded here; the committed ones are still
        // untouched at this point.
        if (m_table)
            m_state.working = m_state.initial;
        m_repairFrom = 0;

        int result = 0;
        bool leadPreferred = false;
        // A lone line allowed to overload is accepted without choosing compartments, so no
        // contents are recorded and no free capacity is reported.
        if (m_oneProductOverloads && lines == 1) {
            result = 1;
            m_free = 0;
        } else {
            if (m_lead >= 0 && attempt < lines) {
                int placed = 0;
                // Small combinations come first so that a line takes few compartments. The search
                // stops once fewer compartments are free than lines are pending, since each line
                // needs its own.
                for (int size = 1; size <= m_freeCount && m_freeCount >= m_linesLeft && !placed;
                     ++size)
                    placed = PlacementPass(size, true);
                if (m_failed)
                    return TANKS_NO_FIT;
                if (placed) {
                    m_state.leadTried[static_cast<std::size_t>(placed - 1)] = 1;
                    leadPreferred = true;
                } else if (lines > 1) {
                    ++attempt;
                    continue;
                }
                result = m_linesLeft == 0 ? 1 : 0;
            } else {
                // Jumps to the last attempt, so a failure of the plain search ends the run.
                attempt = std::max(attempt, lines);
            }
            for (int size = 1; !result && size <= m_freeCount && m_freeCount >= m_linesLeft; ++size)
                result = PlacementPass(size, false);
            if (m_failed)
                return TANKS_NO_FIT;
        }
        // Volume beyond the nominal capacities is offset by the capacity of the compartments left
        // free: an excess of 300 with 200 free leaves 300 - 200 = 100.
        m_excess = std::max(m_excess - m_free, 0.0f);
        ++attempt;
        if (!result) {
            if (m_lead < 0 || attempt > lines)
                return TANKS_NO_FIT;
            continue;
        }
        if (m_table)
            m_state.committed = m_state.working;
        // Only a load that never gave the lead compartment a line gave up the preference.
        return m_lead >= 0 && !leadPreferred ? TANKS_FIT_WITHOUT_LEAD : result;
    }
}

// Finds the next combination of this size, after the given index, whose compartments are all free;
// -1 when there is none. Passing -1 starts from the first.
int CTankLoader::NextUnused(const CTankCombinations& combinations, int size, int after) const
{
    const int count = combinations.GetCount(size);
    for (int index = after + 1; index < count; ++index) {
        const uint8_t* combination = combinations.Get(size, index);
        bool free = true;
        for (int k = 0; k < size && free; ++k)
            free = m_state.used[combination[k]] == 0;
        if (free)
            return index;
    }
    return -1;
}

// Goes from compartment to group and from group to load group. With compartment groups {0, 0, 1}
// and dedicated load groups {-1, 7}, compartment 2 is kept for load group 7 while 0 and 1 take
// any. A negative group also means any.
bool CTankLoader::DedicationOf(int tank, int& loadGroup) const
{
    loadGroup = -1;
    if (!m_dedicated)
        return true;
    const CSmartIntArray& groups = m_tanks.compartmentGroups;
    if (tank >= groups.GetSize())
        return false;
    const int group = groups[tank];
    if (group < 0)
        return true;
    if (group >= m_tanks.dedicatedLoadGroups.GetSize())
        return false;
    loadGroup = m_tanks.dedicatedLoadGroups[group];
    return true;
}

// Whether no other pending line shares this line's load group. The line must not be null; Accepts
// calls it only for lines with a load group.
bool CTankLoader::IsLastOfGroup(int line) const
{
    const int group = m_lines.lines[line]->loadGroupIndex;
    for (int other = 0; other < m_lines.GetSize(); ++other)
        if (other != line && m_lines.bytes[other] && m_lines.lines[other] &&
            m_lines.lines[other]->loadGroupIndex == group)
            return false;
    return true;
}

// Looks for a free compartment that is reserved for the load group and that the combination would
// leave unused.
bool CTankLoader::UnusedDedicatedOutside(const uint8_t* combination, int size, int loadGroup) const
{
    for (int tank = 0; tank < m_tanks.GetSize(); ++tank) {
        if (m_state.used[static_cast<std::size_t>(tank)] ||
            std::find(combination, combination + size, tank) != combination + size)
            continue;
        int dedicated = -1;
        if (DedicationOf(tank, dedicated) && dedicated == loadGroup)
            return true;
    }
    return false;
}

bool CTankLoader::HasOpenCompartment(const uint8_t* combination, int size) const
{
    for (int k = 0; k < size; ++k) {
        int dedicated = -1;
        if (DedicationOf(combination[k], dedicated) && dedicated < 0)
            return true;
    }
    return false;
}

// Applies the rules that don't depend on volume: first the dedicated compartments, then the
// compatibility of states. A line without a load group skips the dedication rules.
int CTankLoader::Accepts(int line, const uint8_t* combination, int size, bool leadFamily)
{
    const COrderLine* orderLine = m_lines.lines[line];
    const int loadGroup = orderLine ? orderLine->loadGroupIndex : -1;
    if (m_dedicated && loadGroup >= 0) {
        for (int k = 0; k < size; ++k) {
            int dedicated = -1;
            if (!DedicationOf(combination[k], dedicated)) {
                TRV_TRACE(1, kLoadMethod, "Compartment %d outside the compartment groups",
                          static_cast<int>(combination[k]));
                return -1;
            }
            // One compartment reserved for another load group rules out the whole combination: a
            // line of group 7 can't use a pair of which one is kept for 5.
            if (dedicated >= 0 && dedicated != loadGroup) {
                m_allCompatible = false;
                return 0;
            }
        }
        // The last line of a group keeps a free compartment dedicated to it from being passed
        // over for an open one.
        if (IsLastOfGroup(line) && (!leadFamily || size > 1) &&
            UnusedDedicatedOutside(combination, size, loadGroup) &&
            HasOpenCompartment(combination, size))
            return 0;
    }
    // Every compartment of the combination must suit the line, since the line may be spread over
    // all of them.
    if (m_track) {
        for (int k = 0; k < size; ++k)
            if (!Compatible(m_state.working[combination[k]], orderLine)) {
                m_allCompatible = false;
                return 0;
            }
    }
    return 1;
}

// Spreads the line over the combination in its order, filling each compartment up to its share,
// and updates the counters the next checks rely on. The caller must have checked capacity and
// acceptance.
void CTankLoader::Place(int line, const uint8_t* combination, int size)
{
    const float volume = m_lines.volumes[line];
    const COrderLine* orderLine = m_lines.lines[line];
    m_volumeLeft -= volume;
    m_lines.bytes[line] = 0;
    --m_linesLeft;
    float remaining = volume;
    // Compartments after the one that takes the last of the volume are not touched and stay free:
    // 7500 over compartments of 8000 and 5000 uses only the first.
    for (int k = 0; k < size && remaining > 0; ++k) {
        const int tank = combination[k];
        const CTank& compartment = *m_tanks[tank];
        m_state.used[static_cast<std::size_t>(tank)] = 1;
        // What the lead compartment receives becomes the limit for compartments with a negative
        // value. With 6000 in the lead, such a compartment of 8000 then takes at most 6000.
        if (tank == m_lead)
            m_state.leadLoadLimit = std::min(compartment.capacity, remaining);
        float share = compartment.capacity;
        if (compartment.value < 0) {
            // Remembered so that a combination with the lead compartment is later offered only to
            // lines larger than this.
            m_state.largestBoundedCapacity =
                std::max(m_state.largestBoundedCapacity, compartment.capacity);
            share = std::min(m_state.leadLoadLimit, compartment.capacity);
        }
        if (m_detail || m_track) {
            CProductsInTank& held = *m_state.current[tank];
            if (m_detail) {
                held.quantities.Add(std::min(share, remaining));
                held.tankPosition = tank;
            }
            // The tank lists name the lines they hold; they never change them.
            held.Add(const_cast<COrderLine*>(orderLine));
        }
        remaining -= share;
        --m_freeCount;
        // The whole compartment is gone for other lines even when it is partly filled, so its full
        // overloaded capacity is deducted, not the share.
        m_free -= compartment.overloadedCapacity;
        // Only with ifThenUse 1 does a line change the state of the compartment it enters. For
        // other nonzero values the lines are tested against the starting states, and a fixed
        // compartment keeps its state in every case.
        if (m_trailer.ifThenUse == 1 && m_table && !m_state.fixed[static_cast<std::size_t>(tank)])
            TakeIfValues(m_state.working[static_cast<std::size_t>(tank)], orderLine);
    }
    // The shares use the nominal capacity while acceptance used the overloaded one: 10300 in a
    // compartment of 10000 that may overload to 10500 is accepted and leaves 300 here.
    if (remaining > 0)
        m_excess += remaining;
}

// Places pending lines in free combinations of one size. For the lead family it stops at the first
// placement and returns the line's position plus one; otherwise it returns 1 only when no line is
// left. A return of 0 can still leave lines placed, and the next larger size continues from there.
int CTankLoader::PlacementPass(int size, bool leadFamily)
{
    const CTankCombinations& combinations =
        leadFamily ? m_tanks.GetBigTankCombinations() : m_tanks.GetCombinations();
    const int tanks = m_tanks.GetSize();
    const int lines = m_lines.GetSize();
    int scan = 0;
    while (scan < tanks) {
        int current = NextUnused(combinations, size, -1);
        if (current < 0)
            return 0;
        m_allCompatible = true;
        while (current >= 0 && m_linesLeft > 0) {
            const uint8_t* combination = combinations.Get(size, current);
            float capacity = 0;
            bool holdsLead = false;
            for (int k = 0; k < size; ++k) {
                const CTank& compartment = *m_tanks[combination[k]];
                // Compartments with a negative value count for no more than the lead compartment's
                // load, the same limit Place applies when it fills them.
                capacity += compartment.value < 0
                                ? std::min(m_state.leadLoadLimit, compartment.overloadedCapacity)
                                : compartment.overloadedCapacity;
                holdsLead = holdsLead || combination[k] == m_lead;
                // Place appends to the contents, so what an earlier loading left in these free
                // compartments has to go first.
                if (m_detail || m_track)
                    EmptyTank(*m_state.current[combination[k]]);
            }
            // A line entering the lead compartment must be larger than each limited compartment
            // already used: after one of 4000, a line of 3500 is refused. For other combinations
            // the threshold is 0, which still refuses a line without volume.
            const float threshold = holdsLead ? m_state.largestBoundedCapacity : 0.0f;
            capacity *= m_reduce;

            int chosen = -1;
            for (int line = 0; line < lines && chosen < 0; ++line) {
                if (!m_lines.bytes[line])
                    continue;
                // Only flagged lines may open an attempt in the lead family, and each of them once
                // per run.
                if (leadFamily &&
                    (!m_lines.flags[line] || m_state.leadTried[static_cast<std::size_t>(line)]))
                    continue;
                const float volume = m_lines.volumes[line];
                // The line must fit, and the capacity left must still hold the other pending
                // lines. With 30000 free and 24000 pending, putting 5000 into a combination of
                // 12000 would leave 18000 for 19000, so it is refused.
                if (capacity - volume < -kTolerance ||
                    (m_free - capacity) - (m_volumeLeft - volume) < -kTolerance ||
                    !(volume > threshold))
                    continue;
                const int accepted = Accepts(line, combination, size, leadFamily);
                // Compartment groups that don't cover the trailer would fail for every line, so
                // the whole run is given up instead of trying another line.
                if (accepted < 0) {
                    m_failed = true;
                    return 0;
                }
                if (accepted)
                    chosen = line;
            }
            if (chosen >= 0) {
                Place(chosen, combination, size);
                if (leadFamily)
                    return chosen + 1;
                // A placement changes the pending lines, the free capacity and perhaps the lead
                // limit, so the combinations already passed over are looked at again.
                current = NextUnused(combinations, size, -1);
            } else {
                current = NextUnused(combinations, size, current);
            }
        }
        // Moving contents helps only when a line was refused for compatibility or dedication; when
        // just the volumes don't fit, the pass ends here.
        if (m_linesLeft == 0 || m_allCompatible || !m_table)
            return m_linesLeft == 0 ? 1 : 0;
        if (!Repair(scan))
            return m_linesLeft == 0 ? 1 : 0;
    }
    return m_linesLeft == 0 ? 1 : 0;
}

// Moves the content of a used compartment to a free larger one that may take it, so that the
// compartment it leaves can take a pending line it is compatible with.
bool CTankLoader::Repair(int& scan)
{
    const int tanks = m_tanks.GetSize();
    for (int line = 0; line < m_lines.GetSize(); ++line) {
        if (!m_lines.bytes[line])
            continue;
        const COrderLine* pending = m_lines.lines[line];
        const float volume = m_lines.volumes[line];
        for (int j = m_repairFrom; j < tanks; ++j) {
            if (!m_state.used[static_cast<std::size_t>(j)] ||
                !Compatible(m_state.working[static_cast<std::size_t>(j)], pending))
                continue;
            const CTank& from = *m_tanks[j];
            // The emptied compartment must hold the pending line, and the free capacity together
            // with it must cover all the pending volume, which includes this line.
            if (from.overloadedCapacity * m_reduce - volume < -kTolerance ||
                (m_free + from.overloadedCapacity) - m_volumeLeft < -kTolerance)
                continue;
            // Without lists every compartment is empty: there is no content to move.
            CProductsInTank* content = m_state.HasTankLoads() ? m_state.current[j] : nullptr;
            const COrderLine* first = content && content->GetSize() > 0 ? (*content)[0] : nullptr;
            int fromDedicated = -1;
            if (!DedicationOf(j, fromDedicated))
                continue;
            // Receivers are sought only after the compartment being emptied, and not before the
            // place where the last repair stopped.
            for (int i = std::max(scan, j + 1); i < tanks; ++i) {
                if (m_state.used[static_cast<std::size_t>(i)])
                    continue;
                int toDedicated = -1;
                if (!DedicationOf(i, toDedicated))
                    continue;
                if (fromDedicated >= 0 && toDedicated >= 0 && first && first->loadGroupIndex >= 0)
                    continue;
                if (!Compatible(m_state.working[static_cast<std::size_t>(i)], first))
                    continue;
                if (content) {
                    CopyTank(*m_state.current[i], *content);
                    if (m_detail)
                        m_state.current[i]->tankPosition = i;
                    EmptyTank(*content);
                }
                // One compartment becomes free as the other is taken, so the number of free ones
                // stays the same and only the free capacity needs correcting.
                std::swap(m_state.used[static_cast<std::size_t>(i)],
                          m_state.used[static_cast<std::size_t>(j)]);
                // Moving a content from a compartment of 5000 to one of 8000 lowers the free
                // capacity by 3000.
                m_free += m_tanks[j]->overloadedCapacity - m_tanks[i]->overloadedCapacity;
                // The receiving compartment takes the pending line's state, as the loading has
                // always done; the moved content's own state is not carried over.
                if (m_trailer.ifThenUse == 1 && !m_state.fixed[static_cast<std::size_t>(i)])
                    TakeIfValues(m_state.working[static_cast<std::size_t>(i)], pending);
                // The next repair starts after the compartment just emptied, which PlacementPass
                // now offers to the pending lines.
                m_repairFrom = j + 1;
                scan = i;
                return true;
            }
        }
    }
    return false;
}

} // namespace

// ---- CTrailerGen ------------------------------------------------------------------------------

void CTrailerGen::Init(const CTrailer& bound)
{
    trailer = &bound;
    const CTanks& tanks = bound.tanks;
    const auto count = static_cast<std::size_t>(tanks.GetSize());
    for (std::vector<TGroupState>* states : {&committed, &working, &initial}) {
        states->assign(count, TGroupState{});
    }
    fixed.assign(count, 0);
    used.assign(count, 0);
    const std::vector<CSmartIntArray>& initialGroups = tanks.GetInitialGroupsPerTank();
    const CSmartIntArray& fixedGroups = tanks.GetInitialGroupPerTank();
    if (initialGroups.size() == count) {
        for (std::size_t i = 0; i < count; ++i) {
            committed[i].assign(initialGroups[i].begin(), initialGroups[i].end());
            working[i] = committed[i];
            fixed[i] = static_cast<int>(i) < fixedGroups.GetSize() &&
                       fixedGroups[static_cast<int>(i)] != 0;
        }
        initial = committed;
    }
    // The contents are dropped rather than emptied, because their number belongs to the previous
    // trailer; MakeTankLoads creates them again when a loading needs them.
    for (CSmartPtrArray<CProductsInTank>* loads : {&current, &saved})
        if (loads->GetSize() > 0)
            loads->RemoveAt(0, loads->GetSize());
    if (TSavedStart* start = m_saved.Held()) {
        start->committed.clear();
        start->working.clear();
    }
    // A start saved before this call no longer applies: until the next Save, Restore leaves the
    // committed and working states as they are.
    m_hasSaved = false;
    leadTried.clear();
    leadLoadLimit = std::numeric_limits<float>::max();
    largestBoundedCapacity = 0;
}

// Creates the contents on first need, so loadings without detail or state tracking don't pay for
// them. Both lists are made together because Save and Restore copy between them by position.
void CTrailerGen::MakeTankLoads()
{
    if (HasTankLoads())
        return;
    for (CSmartPtrArray<CProductsInTank>* loads : {&current, &saved})
        for (int i = 0; i < GetTankCount(); ++i)
            loads->Add(new CProductsInTank());
}

void CTrailerGen::InitUnloadedGroups(const CTrailer& bound)
{
    unloadedGroups.Init(bound);
    // The trailer's own record is where every evaluation starts until a Save says otherwise.
    m_unloadedGroupsSaved = true;
}

// Keeps the present state as the start that Restore returns to. The compartment states matter only
// with the incompatibility table loaded, the contents with the table or detail, and the unloaded
// groups are kept in every case.
void CTrailerGen::Save(bool detail)
{
    const bool table = TripsIncompatibilitiesLoaded();
    TSavedStart& start = m_saved.Edit();
    if (table) {
        start.committed = committed;
        start.working = working;
        m_hasSaved = true;
    }
    if (table || detail)
        for (int i = 0; i < current.GetSize() && i < saved.GetSize(); ++i)
            CopyTank(*saved[i], *current[i]);
    start.unloadedGroups = unloadedGroups;
    m_unloadedGroupsSaved = true;
}

void CTrailerGen::Restore(bool detail)
{
    const bool table = TripsIncompatibilitiesLoaded();
    const TSavedStart& start = m_saved.Read();
    // With no Save since Init there is no start to return to, and copying would replace the states
    // by empty ones.
    if (table && m_hasSaved) {
        committed = start.committed;
        working = start.working;
    }
    if (table || detail)
        for (int i = 0; i < current.GetSize() && i < saved.GetSize(); ++i)
            CopyTank(*current[i], *saved[i]);
    // The evaluations only read the groups: once equal to the saved ones they stay so.
    if (!m_unloadedGroupsSaved) {
        unloadedGroups = start.unloadedGroups;
        m_unloadedGroupsSaved = true;
    }
}

// Takes over everything but the bound trailer, so both states should belong to trailers with the
// same compartments. If the source has no contents, those here are emptied, not kept.
void CTrailerGen::CopyStateFrom(const CTrailerGen& from)
{
    unloadedGroups = from.unloadedGroups;
    attachedTrailer = from.attachedTrailer;
    committed = from.committed;
    if (from.HasTankLoads())
        MakeTankLoads();
    CopyTankLoads(current, from.current);
    CopyTankLoads(saved, from.saved);
    working = from.working;
    fixed = from.fixed;
    initial = from.initial;
    used = from.used;
    leadTried = from.leadTried;
    leadLoadLimit = from.leadLoadLimit;
    largestBoundedCapacity = from.largestBoundedCapacity;
    m_saved = from.m_saved;
    m_unloadedGroupsSaved = from.m_unloadedGroupsSaved;
    m_hasSaved = from.m_hasSaved;
}

// ---- The workspace's trailer states -----------------------------------------------------------

void ClearTrailerGens(TEstructurasOptimizacionTrevantor& workspace)
{
    if (workspace.trailerGens.GetSize() > 0)
        workspace.trailerGens.RemoveAt(0, workspace.trailerGens.GetSize());
}

// Adds one state per trailer in the order of the resources, so a trailer's position there is also
// the position of its state. The old states are removed first, and pointers to them must not be
// kept.
void BuildTrailerGens(TEstructurasOptimizacionTrevantor& workspace)
{
    ClearTrailerGens(workspace);
    // New states must go through one full restore before RestoreAllTrailerGens may skip its pass.
    workspace.trailerGroupsSaved = false;
    for (const CTrailer* trailer : Resources().trailers) {
        auto* state = new CTrailerGen();
        state->Init(*trailer);
        state->InitUnloadedGroups(*trailer);
        workspace.trailerGens.Add(state);
    }
}

void SaveAllTrailerGens(TEstructurasOptimizacionTrevantor& workspace, bool detail)
{
    for (CTrailerGen* state : workspace.trailerGens)
        state->Save(detail);
    workspace.trailerGroupsSaved = true;
}

void RestoreAllTrailerGens(TEstructurasOptimizacionTrevantor& workspace, bool detail)
{
    // Without tables or detail a restore copies only groups not yet saved: a pass over every
    // trailer's state, each on a cache line of its own, would change nothing.
    if (!detail && workspace.trailerGroupsSaved && !TripsIncompatibilitiesLoaded())
        return;
    for (CTrailerGen* state : workspace.trailerGens)
        state->Restore(detail);
    workspace.trailerGroupsSaved = true;
}

// ---- Loading ------------------------------------------------------------------------------------

int LoadOrderInTanks(CTrailerGen& state, float reducePercent, CTruckOrderLines& lines,
                     TTankLoadOptions options, float& excess, float& freeCapacity)
{
    // The excess is set even when there is no trailer. The free capacity is written only once an
    // attempt starts, so without a trailer, or with one not in bulk, the caller's value stays.
    excess = 0;
    if (!state.trailer)
        return TANKS_NO_FIT;
    CTankLoader loader(state, reducePercent, lines, options, excess, freeCapacity);
    return loader.Run();
}

// Forgets what the loads left in the compartments that are not fixed. It applies only with
// ifThenUse 1, the case in which lines change the states.
void ClearUnfixedTankLoads(CTrailerGen& state)
{
    if (!state.trailer || state.trailer->ifThenUse != 1)
        return;
    for (std::size_t i = 0; i < state.working.size(); ++i) {
        if (i < state.fixed.size() && state.fixed[i])
            continue;
        state.working[i].clear();
        state.committed[i].clear();
        // The initial state has to go too: each attempt copies it over the working one, which
        // would bring the old values back.
        state.initial[i].clear();
    }
}

// ---- Platforms ----------------------------------------------------------------------------------

namespace {

// The first pending line the test accepts, taken off the pending ones; -1 none.
template <class Test> int TakeFirstPending(CTruckOrderLines& lines, Test accepts)
{
    for (int i = 0; i < lines.GetSize(); ++i) {
        if (!lines.bytes[i] || !lines.lines[i] || !accepts(*lines.lines[i]))
            continue;
        lines.bytes[i] = 0;
        return i;
    }
    return -1;
}

} // namespace

// Takes lines off the lower platform one by one, onto the ramp, the upper deck and under the deck,
// and returns true as soon as the length left fits. The weight limit is checked before the length,
// so a short but heavy load is still refused.
bool FitsOnPlatforms(const CTrailerGen& state, float totalQuantity, CTruckOrderLines& lines,
                     int passes)
{
    if (!state.trailer)
        return false;
    const CTrailer& trailer = *state.trailer;
    for (int i = 0; i < lines.GetSize(); ++i)
        lines.bytes[i] = 1;
    float lengthLeft = lines.totalLength;
    float onRamp = 0;
    // Weight allowed off the ramp. With a capacity of 20000 and a ramp maximum of 2000 it is
    // 18000; for a total of 19500, a line of 1600 may go on the ramp because 17900 remains.
    const float limit = trailer.capacity[0] - static_cast<float>(trailer.maximumRampWeight);
    const auto lower = static_cast<float>(trailer.lowerDeckLength);
    // A vehicle that fits on the ramp leaves the lower platform.
    auto rampTest = [&](const COrderLine& line) { return limit >= totalQuantity - line.quantity; };
    auto takeOnRamp = [&](int taken) {
        if (taken < 0)
            return;
        lengthLeft -= static_cast<float>(lines.lines[taken]->length);
        onRamp = lines.lines[taken]->quantity;
    };

    if (trailer.sweeper != 0) {
        // Each pass may take one more line; here neither the line's own weight nor its scoopable
        // mark is tested, unlike in the ramp step below.
        for (int pass = 0; pass < passes; ++pass) {
            takeOnRamp(TakeFirstPending(lines, rampTest));
            if (totalQuantity - onRamp > limit)
                return false;
            if (lengthLeft <= lower)
                return true;
        }
        if (totalQuantity - onRamp > limit)
            return false;
    }
    if (trailer.maximumRampWeight != 0)
        takeOnRamp(TakeFirstPending(lines, [&](const COrderLine& line) {
            return line.quantity <= static_cast<float>(trailer.maximumRampWeight) &&
                   line.scoopable != 0 && rampTest(line);
        }));
    // Without a line on the ramp the whole load counts against the limit.
    if (totalQuantity - onRamp > limit)
        return false;
    if (lengthLeft <= lower)
        return true;
    if (trailer.upperDeckMaximumHeight != 0) {
        // A line goes up only if both its height and its length fit the upper deck, and at most
        // one is taken.
        const int taken = TakeFirstPending(lines, [&](const COrderLine& line) {
            return line.height <= trailer.upperDeckMaximumHeight &&
                   line.length <= trailer.upperDeckLength;
        });
        if (taken >= 0)
            lengthLeft -= static_cast<float>(lines.lines[taken]->length);
        // With an upper deck the lower platform is measured by its own length, not by the one used
        // above.
        if (lengthLeft <= static_cast<float>(trailer.lowerDeckLengthWithUpper))
            return true;
    }
    float lowerLeft = lower;
    if (trailer.underDeckMaximumHeight != 0) {
        const int taken = TakeFirstPending(lines, [&](const COrderLine& line) {
            return line.height <= trailer.underDeckMaximumHeight;
        });
        if (taken >= 0) {
            lowerLeft -= static_cast<float>(lines.lines[taken]->length);
            lengthLeft -= static_cast<float>(lines.lines[taken]->length);
        }
    }
    return lengthLeft <= lowerLeft;
}

// Returns 1 when the load fits with the given passes, 2 when it needs one more, and 0 when it
// doesn't fit. The passes count only for a trailer with a sweeper, so for others the second call
// can't change the answer. Each call marks the lines as pending again.
int FitsOnPlatformLevels(const CTrailerGen& state, float totalQuantity, CTruckOrderLines& lines,
                         int passes)
{
    if (FitsOnPlatforms(state, totalQuantity, lines, passes))
        return 1;
    if (FitsOnPlatforms(state, totalQuantity, lines, passes + 1))
        return 2;
    return 0;
}

// ---- Overload -----------------------------------------------------------------------------------

float ChargeOverloadAndCopyTanks(TEstructurasOptimizacionTrevantor& workspace,
                                 const CTrailerGen& state, float excess,
                                 const TTripLoadTotals& trip, CTruckTrips* detailTrips)
{
    float charge = 0;
    // Amounts over the trailer's capacities are charged only when the tanks also report an excess.
    // With an excess of 300 and 20500 delivered against a capacity of 20000, the others being
    // within theirs, 800 units are charged.
    if (excess > 0 && state.trailer) {
        const float* capacity = state.trailer->capacity;
        const float over = excess + std::max(trip.delivered[0] - capacity[0], 0.0f) +
                           std::max(trip.delivered[1] - capacity[1], 0.0f) +
                           std::max(trip.collected[0] - capacity[0], 0.0f) +
                           std::max(trip.collected[1] - capacity[1], 0.0f);
        charge = over * PlanningProblem().rules.overloadCostPerUnit;
        // The charge is already in the workspace's totals here; the returned value is the same
        // amount, so adding it there again would count it twice.
        workspace.costTotals.AddFloat(COST_EXTRA_PENALTIES, charge);
    }
    CTrip* target = detailTrips ? detailTrips->GetLastTrip() : nullptr;
    if (!target)
        return charge;
    CSmartPtrArray<CProductsInTank>& tanks = target->productsInTanks;
    for (int i = 0; i < state.GetTankCount(); ++i) {
        const CProductsInTank* held = state.HasTankLoads() ? state.current[i] : nullptr;
        // Only a loading with detail sets the position, so contents tracked just for compatibility
        // count as empty here.
        const bool holds = held && held->GetSize() > 0 && held->tankPosition >= 0;
        const int at = holds ? held->tankPosition : i;
        // The trip's list is indexed by compartment, so it is filled up with null entries until
        // the position exists.
        while (tanks.GetSize() <= at)
            tanks.Add(nullptr);
        if (holds) {
            if (!tanks[at])
                tanks[at] = new CProductsInTank();
            tanks[at]->Copy(*held);
        } else if (tanks[at]) {
            // A trip loaded before may still show an earlier content, which must not remain for a
            // compartment that is now empty.
            tanks[at]->Clear();
        }
    }
    return charge;
}
