#include "optimiser/DayAvailability.h"

#include "BlockEndChecks.h"
#include "OptimiserFixture.h"
#include "SameRecord.h"
#include "model/ModelContext.h"
#include "optimiser/DecodedSuffix.h"
#include "optimiser/PlanState.h"
#include "optimiser/PlanningProblem.h"
#include "optimiser/TrevantorGen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <random>
#include <vector>

namespace {
// Monday 7 December 2026 is day 0: day 5 is a Saturday, day 6 a Sunday.
void PlanFromAMonday()
{
    ModelContext().planningDate = trv::OleDate(2026, 12, 7);
}
} // namespace

TEST(DayAvailabilityTest, PlacesPerDayCountTheDriversWhoMayWorkIt)
{
    struct Case
    {
        const char* name;
        int weeklyRestMinutes;
        int day;
        int expectPlaces;
    };
    // Two usable pairs, the second driver off on day 2, and a fictitious pair that never counts.
    const Case cases[] = {
        {"a plain day", 0, 0, 2},
        {"a driver's day off", 0, 2, 1},
        {"a Saturday without weekly rest", 0, 5, 2},
        {"a rest of a day closes Sunday", 1440, 6, 0},
        {"but not Saturday", 1440, 5, 2},
        {"a rest just under two days rounds up to the weekend", 2 * 1440 - 60, 5, 0},
        {"and leaves Friday open", 2 * 1440 - 60, 4, 2},
        {"the next week's Sunday", 1440, 13, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COptimiserFixture fixture;
        PlanFromAMonday();
        fixture.AddPair();
        const int second = fixture.AddPair();
        Resources().pairs[fixture.AddPair()]->fictitious = 1;
        COptimiserFixture::AddDaysOff(Resources().pairs[second]->driver->daysOff, 2, 2);
        UserParameters().HorasDescansoSemanal = c.weeklyRestMinutes;
        EXPECT_EQ(ComputeDayAvailability(c.day), c.expectPlaces);
    }
}

TEST(DayAvailabilityTest, TheTableIsBuiltOnlyForPlansByDaysWithDaysOff)
{
    struct Case
    {
        int schedulingTime;
        int dayOff;
        int expectDays;
    };
    for (const Case& c : {Case{1, 1, 4}, Case{0, 1, 0}, Case{1, 0, 0}}) {
        SCOPED_TRACE(c.schedulingTime * 10 + c.dayOff);
        COptimiserFixture fixture;
        PlanFromAMonday();
        fixture.AddPair();
        UserParameters().SchedulingTime = c.schedulingTime;
        UserParameters().DayOff = c.dayOff;
        UserParameters().AvailableDays = 4;
        BuildDayAvailability();
        const TDayAvailability& table = OptimiserPlanState().dayAvailability;
        EXPECT_EQ(table.days, c.expectDays);
        EXPECT_EQ(table.places, std::vector<int32_t>(static_cast<std::size_t>(c.expectDays), 1));
        EXPECT_EQ(table.Holder(0, 0), -1);
    }
}

TEST(DayAvailabilityTest, APairBooksTheFirstDayWithAFreePlaceAndKeepsIt)
{
    TDayAvailability table;
    table.Reset(2, 3);
    table.places = {1, 0, 1};
    struct Step
    {
        int row;
        int day;
        int expectDay;
    };
    const Step steps[] = {
        {0, 0, 0},  // takes day 0's only place
        {1, 0, 2},  // day 0 is full and day 1 has none
        {0, 0, 0},  // a held place is kept, not booked again
        {1, 1, 2},  // the same from day 1
        {0, 1, -1}, // nothing is left from day 1 for the first pair
        {5, 1, 1},  // a pair outside the table books nothing
    };
    for (const Step& s : steps)
        EXPECT_EQ(table.BookFrom(s.row, s.day, 7), s.expectDay) << s.row << " from " << s.day;
    EXPECT_EQ(table.places, (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(table.Holder(1, 2), 7);
}

// Two vehicles, one place a day: the second vehicle's order waits for the next day.
TEST(DayAvailabilityTest, AVehicleWithoutAPlaceServesOnTheNextDayWithOne)
{
    struct Case
    {
        const char* name;
        int32_t opening; // -1 without windows; both vehicles arrive at 530
        int32_t expectSecondStart;
    };
    const Case cases[] = {
        {"at the order's opening, not its wait today on top", 600, 1440 + 600},
        {"arrived inside today's window", 500, 1440 + 500},
        {"at the day's start without windows", -1, 1440},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COptimiserFixture fixture;
        PlanFromAMonday();
        const int first = fixture.AddPair();
        const int second = fixture.AddPair();
        const int a = fixture.AddOrder(30, 40, first);
        const int b = fixture.AddOrder(30, 40, second);
        if (c.opening >= 0)
            for (int order : {a, b})
                OrderAt(order).customer.location.openingHours.InsertWindow(c.opening, 900);
        fixture.Finish();
        CUserParameters& p = UserParameters();
        p.SchedulingTime = 1;
        p.DayOff = 1;
        p.AvailableDays = 3;
        BuildDayAvailability();
        OptimiserPlanState().dayAvailability.places = {1, 1, 1};
        CTrevantorGen gene;
        const std::vector<unsigned short> items{
            static_cast<unsigned short>(first), fixture.OrderItem(a),
            static_cast<unsigned short>(second), fixture.OrderItem(b)};
        gene.SetItems(items.data(), static_cast<int>(items.size()));
        RebuildPlanningProblem();
        const float costOnly = gene.Evaluate(1);
        EXPECT_FLOAT_EQ(gene.Evaluate(0), costOnly);
        auto deliveryStart = [&](int row) {
            const CTruckTrips& trips = gene.Workspace().Trips(row);
            for (int t = 0; t < trips.GetTripCount(); ++t)
                for (const CStopPoint& stop : trips.GetTrip(t)->stops)
                    if (stop.type == STOP_DELIVERY)
                        return stop.start;
            return kUnsetTime;
        };
        EXPECT_EQ(DayOf(deliveryStart(first)), 0);
        EXPECT_EQ(deliveryStart(second), c.expectSecondStart);
    }
}

namespace {
// 48 random orders dealt at random to the first eight of twelve vehicles, with fewer places a
// day than vehicles.
std::vector<unsigned short> FewPlacesPlan(COptimiserFixture& fixture, std::mt19937& random)
{
    fixture.BuildRandom(48, 11, 150.0);
    PlanFromAMonday();
    CUserParameters& p = UserParameters();
    p.SchedulingTime = 1;
    p.DayOff = 1;
    p.AvailableDays = 5;
    BuildDayAvailability();
    OptimiserPlanState().dayAvailability.places = {4, 3, 3, 2, 2};
    RebuildPlanningProblem();

    const int pairs = fixture.PairCount();
    std::vector<std::vector<unsigned short>> blocks(static_cast<std::size_t>(pairs));
    for (int order = 0; order < ModelContext().orders.GetSize(); ++order)
        blocks[random() % 8].push_back(fixture.OrderItem(order));
    std::vector<unsigned short> start;
    for (int row = 0; row < pairs; ++row) {
        start.push_back(static_cast<unsigned short>(row));
        start.insert(start.end(), blocks[static_cast<std::size_t>(row)].begin(),
                     blocks[static_cast<std::size_t>(row)].end());
    }
    return start;
}

// The plan less one order taken at random, the order in item; false where the position drawn
// holds a vehicle.
bool WithoutARandomOrder(const std::vector<unsigned short>& plan, int pairs, std::mt19937& random,
                         std::vector<unsigned short>& rest, unsigned short& item)
{
    rest = plan;
    const auto at = std::uniform_int_distribution<std::size_t>(1, rest.size() - 1)(random);
    item = rest[at];
    if (item < pairs)
        return false;
    rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(at));
    return true;
}

// The block holding position.
int OpenAt(const TDecodedSuffix& record, int position)
{
    const int next = record.FirstOpenAfter(position);
    return (next >= 0 ? next : static_cast<int>(record.opens.size())) - 1;
}

} // namespace

// With few places a day, an order put at the end of a vehicle from where that vehicle's block stood
// at its last order costs what a whole decoding costs, also where a vehicle ahead changed the
// places the block opened with.
TEST(DayAvailabilityTest, AnOrderAtAVehiclesEndCostsFromItsKeptEndWhatAWholeDecodingCosts)
{
    COptimiserFixture fixture;
    std::mt19937 random(7);
    const std::vector<unsigned short> start = FewPlacesPlan(fixture, random);
    const int pairs = fixture.PairCount();
    CTrevantorGen recorder;
    recorder.constructionMark = 1;
    TDecodedSuffix suffix;
    int kept = 0;
    for (int insertion = 0; insertion < 100; ++insertion) {
        SCOPED_TRACE(insertion);
        std::vector<unsigned short> rest;
        unsigned short item = 0;
        if (!WithoutARandomOrder(start, pairs, random, rest, item))
            continue;
        recorder.SetItems(rest.data(), static_cast<int>(rest.size()));
        recorder.RecordDecoding(suffix);
        const int p =
            std::uniform_int_distribution<int>(0, static_cast<int>(rest.size()) - 1)(random);
        kept += trv::test::CompareBlockEnds(rest, item, p, suffix);
    }
    EXPECT_GT(kept, 0);
}

// Few places a day tie the vehicles together: a vehicle takes the first day with a place left.
// An order inserted into one vehicle, decoded alone with the others as a recorded whole decoding
// left them, costs what a whole decoding costs, also where the insertion moves the vehicle's
// days and so the places the vehicles behind it find.
TEST(DayAvailabilityTest, AnInsertionDecodedAloneCostsWhatAWholeDecodingCosts)
{
    COptimiserFixture fixture;
    std::mt19937 random(5);
    const std::vector<unsigned short> start = FewPlacesPlan(fixture, random);
    const int pairs = fixture.PairCount();

    CTrevantorGen recorder;
    CTrevantorGen trial;
    CTrevantorGen whole;
    TDecodedSuffix suffix;
    recorder.SetItems(start.data(), static_cast<int>(start.size()));
    recorder.RecordDecoding(suffix);
    ASSERT_FALSE(recorder.BlocksDecodeAlone());
    ASSERT_TRUE(recorder.BlocksDecodeAlone(CTrevantorGen::EDayPlaces::ReplayedPerBlock));
    // The places run out: a vehicle behind another may find its day full.
    ASSERT_NE(std::count(suffix.daysAtEnd.places.begin(), suffix.daysAtEnd.places.end(), 0), 0);

    for (int insertion = 0; insertion < 300; ++insertion) {
        SCOPED_TRACE(insertion);
        std::vector<unsigned short> rest;
        unsigned short item = 0;
        if (!WithoutARandomOrder(start, pairs, random, rest, item))
            continue;
        const auto n = static_cast<int>(rest.size());
        recorder.SetItems(rest.data(), n);
        recorder.RecordDecoding(suffix);
        const int position = std::uniform_int_distribution<int>(0, n - 1)(random);
        std::vector<unsigned short> inserted = rest;
        inserted.insert(inserted.begin() + position + 1, item);
        // A trial resets only the vehicles it reads: what the last evaluation of its workspace
        // left, a whole plan every other time, must not show.
        if (insertion % 2 == 0) {
            trial.SetItems(start.data(), n + 1);
            trial.Evaluate(1);
        }
        whole.SetItems(inserted.data(), n + 1);
        const float wholeCost = whole.Evaluate(1);
        // Replayed change by change, then carried over stretches of the record small enough
        // for this plan to hold many.
        for (const bool stretches : {false, true}) {
            if (stretches)
                suffix.PrepareStretches(8);
            trial.SetItems(inserted.data(), n + 1);
            EXPECT_EQ(trial.EvaluateInsertionAlone(suffix, position), wholeCost) << stretches;
            EXPECT_EQ(trial.Workspace().costTotals, whole.Workspace().costTotals) << stretches;
        }
    }
}

// The insertion keeps its record up to date block by block: a record made from the one before
// orders came into a block or left it is, to the bit, a whole recording, also where the block's
// days move the places of the vehicles behind it and where it is the last block; so is one made
// for several such blocks in one pass, each block's days moving the places of those behind it.
TEST(DayAvailabilityTest, ARecordMadeForChangedBlocksIsTheWholeRecording)
{
    COptimiserFixture fixture;
    std::mt19937 random(7);
    std::vector<unsigned short> full = FewPlacesPlan(fixture, random);
    // Places left at the end, where a block's days may move; the empty vehicles first, so that
    // the last block serves orders.
    OptimiserPlanState().dayAvailability.places = {6, 5, 5, 4, 4};
    std::rotate(full.begin(), std::find(full.begin(), full.end(), 8), full.end());
    const auto n = static_cast<int>(full.size());
    CTrevantorGen gene;
    TDecodedSuffix whole;
    gene.SetItems(full.data(), n);
    gene.RecordDecoding(whole);
    TDecodedSuffix fewer;
    TDecodedSuffix made;
    TDecodedSuffix scratch;
    // Blocks changed, and how many records at least are made (each block must decode alone).
    const std::array<std::pair<std::size_t, int>, 3> cases = {{{1, 50}, {2, 20}, {3, 8}}};
    for (const auto& [blocks, least] : cases) {
        SCOPED_TRACE(blocks);
        int madeCount = 0;
        int movedPlaces = 0;
        int lastBlock = 0;
        for (int change = 0; change < 200; ++change) {
            SCOPED_TRACE(change);
            std::vector<int> opens;
            while (opens.size() < blocks) {
                const auto open = std::uniform_int_distribution<int>(4, 11)(random);
                if (std::find(opens.begin(), opens.end(), open) == opens.end())
                    opens.push_back(open);
            }
            std::sort(opens.begin(), opens.end());
            // Some of each block's orders taken out, the blocks behind first.
            std::vector<CTrevantorGen::TBlockChange> changes(blocks);
            std::vector<unsigned short> rest = full;
            int removed = 0;
            for (std::size_t k = blocks; k-- > 0;) {
                const auto open = static_cast<std::size_t>(opens[k]);
                const int first = whole.opens[open].position + 1;
                const int end = open + 1 < whole.opens.size() ? whole.opens[open + 1].position : n;
                const int taken =
                    end == first ? 0 : std::uniform_int_distribution<int>(1, end - first)(random);
                rest.erase(rest.begin() + first, rest.begin() + first + taken);
                changes[k] = {opens[k], taken};
                removed += taken;
            }
            if (removed == 0)
                continue;
            gene.SetItems(rest.data(), n - removed);
            gene.RecordDecoding(fewer);
            // The orders come in, and leave again.
            gene.SetItems(full.data(), n);
            made = fewer;
            if (gene.RecordBlockChanges(made, changes, scratch)) {
                ++madeCount;
                ExpectSameRecord(made, whole);
                movedPlaces += made.daysAtEnd.places != fewer.daysAtEnd.places ? 1 : 0;
                lastBlock += opens.back() + 1 == static_cast<int>(whole.opens.size()) ? 1 : 0;
            }
            gene.SetItems(rest.data(), n - removed);
            made = whole;
            for (CTrevantorGen::TBlockChange& c : changes)
                c.shift = -c.shift;
            if (gene.RecordBlockChanges(made, changes, scratch))
                ExpectSameRecord(made, fewer);
        }
        EXPECT_GT(madeCount, least);
        EXPECT_GT(movedPlaces, 0);
        EXPECT_GT(lastBlock, 0);
    }
}

// Without days off, the blocks several moves changed are made in one pass: orders of two or three
// vehicles dealt again among them (blocks growing and shrinking, the last one among them) give,
// to the bit, a whole recording.
TEST(DayAvailabilityTest, ARecordMadeForSeveralChangedBlocksInOnePassIsTheWholeRecording)
{
    COptimiserFixture fixture;
    std::mt19937 random(9);
    fixture.BuildRandom(48, 11, 150.0);
    RebuildPlanningProblem();
    const int pairs = fixture.PairCount();
    std::vector<std::vector<unsigned short>> dealt(static_cast<std::size_t>(pairs));
    for (int order = 0; order < ModelContext().orders.GetSize(); ++order)
        dealt[random() % static_cast<unsigned>(pairs)].push_back(fixture.OrderItem(order));
    const auto itemsOf = [pairs](const std::vector<std::vector<unsigned short>>& blocks) {
        std::vector<unsigned short> items;
        for (int row = 0; row < pairs; ++row) {
            items.push_back(static_cast<unsigned short>(row));
            items.insert(items.end(), blocks[static_cast<std::size_t>(row)].begin(),
                         blocks[static_cast<std::size_t>(row)].end());
        }
        return items;
    };
    std::vector<unsigned short> items = itemsOf(dealt);
    CTrevantorGen gene;
    TDecodedSuffix record;
    gene.SetItems(items.data(), static_cast<int>(items.size()));
    gene.RecordDecoding(record);
    TDecodedSuffix made;
    TDecodedSuffix scratch;
    TDecodedSuffix whole;
    int madeCount = 0;
    int lastBlock = 0;
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        std::vector<int> rows(static_cast<std::size_t>(pairs));
        std::iota(rows.begin(), rows.end(), 0);
        std::shuffle(rows.begin(), rows.end(), random);
        rows.resize(2 + random() % 2);
        std::sort(rows.begin(), rows.end());
        std::vector<unsigned short> taken;
        for (int row : rows) {
            std::vector<unsigned short>& block = dealt[static_cast<std::size_t>(row)];
            taken.insert(taken.end(), block.begin(), block.end());
            block.clear();
        }
        std::shuffle(taken.begin(), taken.end(), random);
        for (unsigned short item : taken)
            dealt[static_cast<std::size_t>(rows[random() % rows.size()])].push_back(item);
        std::vector<CTrevantorGen::TBlockChange> changes;
        const std::vector<unsigned short> before = items;
        items = itemsOf(dealt);
        for (int row : rows) {
            const int open = record.openOfRow[static_cast<std::size_t>(row)];
            const int now = static_cast<int>(dealt[static_cast<std::size_t>(row)].size());
            const int end = open + 1 < static_cast<int>(record.opens.size())
                                ? record.opens[static_cast<std::size_t>(open) + 1].position
                                : static_cast<int>(before.size());
            changes.push_back(
                {open, now - (end - record.opens[static_cast<std::size_t>(open)].position - 1)});
        }
        gene.SetItems(items.data(), static_cast<int>(items.size()));
        CTrevantorGen wholeGene;
        wholeGene.SetItems(items.data(), static_cast<int>(items.size()));
        wholeGene.RecordDecoding(whole);
        made = record;
        if (gene.RecordBlockChanges(made, changes, scratch)) {
            ++madeCount;
            lastBlock += rows.back() == pairs - 1 ? 1 : 0;
            ExpectSameRecord(made, whole);
        }
        std::swap(record, whole);
    }
    EXPECT_GT(madeCount, 150);
    EXPECT_GT(lastBlock, 0);
}

// A record kept up to date in place keeps what its stretches do to the totals where that still
// holds: an order moved between two vehicles at a time, the record is a whole recording's and
// insertions into it cost what whole decodings cost, on stretches small enough for this plan to
// hold many.
TEST(DayAvailabilityTest, InsertionsIntoARecordUpdatedInPlaceCostWhatWholeDecodingsCost)
{
    COptimiserFixture fixture;
    std::mt19937 random(13);
    fixture.BuildRandom(48, 11, 150.0);
    RebuildPlanningProblem();
    const int pairs = fixture.PairCount();
    // Every order but the last dealt; the last is the one the trials insert.
    std::vector<std::vector<unsigned short>> dealt(static_cast<std::size_t>(pairs));
    const int orders = ModelContext().orders.GetSize();
    for (int order = 0; order + 1 < orders; ++order)
        dealt[random() % static_cast<unsigned>(pairs)].push_back(fixture.OrderItem(order));
    const unsigned short item = fixture.OrderItem(orders - 1);
    const auto itemsOf = [&dealt, pairs] {
        std::vector<unsigned short> items;
        for (int row = 0; row < pairs; ++row) {
            items.push_back(static_cast<unsigned short>(row));
            items.insert(items.end(), dealt[static_cast<std::size_t>(row)].begin(),
                         dealt[static_cast<std::size_t>(row)].end());
        }
        return items;
    };
    constexpr std::size_t kStretch = 8;
    std::vector<unsigned short> items = itemsOf();
    CTrevantorGen gene;
    CTrevantorGen trial;
    CTrevantorGen whole;
    TDecodedSuffix record;
    TDecodedSuffix scratch;
    gene.SetItems(items.data(), static_cast<int>(items.size()));
    gene.RecordDecoding(record);
    record.PrepareStretches(kStretch);
    int updated = 0;
    for (int round = 0; round < 120; ++round) {
        SCOPED_TRACE(round);
        const auto n = static_cast<int>(items.size());
        for (int t = 0; t < 4; ++t) {
            const int position = std::uniform_int_distribution<int>(0, n - 1)(random);
            std::vector<unsigned short> inserted = items;
            inserted.insert(inserted.begin() + position + 1, item);
            whole.SetItems(inserted.data(), n + 1);
            const float wholeCost = whole.Evaluate(1);
            trial.SetItems(inserted.data(), n + 1);
            EXPECT_EQ(trial.EvaluateInsertionAlone(record, position), wholeCost) << position;
        }
        // One order moved from a vehicle to another.
        const auto from = static_cast<std::size_t>(random() % static_cast<unsigned>(pairs));
        const auto to = static_cast<std::size_t>(random() % static_cast<unsigned>(pairs));
        if (from == to || dealt[from].empty())
            continue;
        const auto taken = random() % dealt[from].size();
        const unsigned short moved = dealt[from][taken];
        dealt[from].erase(dealt[from].begin() + static_cast<std::ptrdiff_t>(taken));
        dealt[to].insert(dealt[to].begin() +
                             static_cast<std::ptrdiff_t>(random() % (dealt[to].size() + 1)),
                         moved);
        std::vector<CTrevantorGen::TBlockChange> changes = {{record.openOfRow[from], -1},
                                                            {record.openOfRow[to], 1}};
        std::sort(changes.begin(), changes.end(),
                  [](const auto& a, const auto& b) { return a.open < b.open; });
        items = itemsOf();
        gene.SetItems(items.data(), static_cast<int>(items.size()));
        if (gene.RecordBlockChanges(record, changes, scratch)) {
            // The blocks behind the changes carried over the stretches the trials worked out.
            TDecodedSuffix recorded;
            whole.SetItems(items.data(), static_cast<int>(items.size()));
            whole.RecordDecoding(recorded);
            ExpectSameRecord(record, recorded);
            const std::array<int, 2> remade = {changes[0].open, changes[1].open};
            record.PrepareStretchesAfter(remade, kStretch);
            ++updated;
        } else {
            gene.RecordDecoding(record);
            record.PrepareStretches(kStretch);
        }
    }
    EXPECT_GT(updated, 60);
}
