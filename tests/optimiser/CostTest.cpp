/*
 * Tests how cost totals are weighed into one figure, and how a journal of changes to such totals
 * is replayed, cut and summarised. The journal tests share a pattern: change the totals while the
 * journal records, stop it, then compare a shortcut with a plain Replay, a fresh recording or a
 * direct summary. Where totals are compared it is by their words, bit for bit, since float sums
 * depend on their order and 0 equals -0 as a number. The generators have fixed seeds, so a failure
 * can be met again.
 */
#include "optimiser/CostTotals.h"
#include "params/Parameters.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <functional>
#include <random>
#include <span>
#include <vector>

namespace {
// Every weight 0: a case switches on what it measures.
void ZeroWeights(CUserParameters& p)
{
    p.KmFactor = 0;
    p.CostFactor = 0;
    p.PntLate = p.PntDrive = p.PntWork = p.PntASAP = 0;
    p.CastigoSaltarseReglas = 0;
    p.ExtraPenaltiesFactor = 0;
    p.EqualizeHours = 0;
    p.WorkingFactor = 0;
}

// Row 1: step 60, every slope 1, every base value 60 times its segment.
void LatenessRow(CUserParameters& p)
{
    TPenaltyRow row;
    row.period = 60;
    // With these values the penalty equals the minutes late: 90 falls in segment 1, so its base 60
    // plus 30 minutes at slope 1 gives 90.
    for (int k = 0; k < kPenaltyPeriods; ++k) {
        row.rates[static_cast<std::size_t>(k)] = 1.0f;
        row.cumulative[static_cast<std::size_t>(k)] = 60.0f * static_cast<float>(k);
    }
    // The table holds this single row, and the cases ask GetPenalty for it as row 1, not 0.
    p.PenaltyTable.rows.assign(1, row);
}

struct CostCase
{
    const char* name;
    // Runs after the weights are zeroed, so it has to set both the factors under test and the
    // totals they apply to.
    std::function<void(CUserParameters&, TCostTotals&)> set;
    float expected;
};
} // namespace

// UserParameters() is state shared between tests, so it is reset on both sides: before, against
// what an earlier test left, and after, for the tests that follow.
class CostTest : public ::testing::Test
{
  protected:
    void SetUp() override { ResetUserParameters(); }
    void TearDown() override { ResetUserParameters(); }
};

TEST_F(CostTest, TotalsWeighedByTheParameters)
{
    const CostCase cases[] = {
        {"KilometresAlone",
         [](CUserParameters& p, TCostTotals& t) {
             p.KmFactor = 1;
             p.KmFactorCorrection = 1;
             t.SetFloat(COST_KM, 123.5f);
             // Money and broken rules are filled in as well, with their weights at 0, to show that
             // they add nothing to the 123.5.
             t.SetFloat(COST_MONEY, 50.0f);
             t.SetFloat(COST_BROKEN_RULES, 2.0f);
         },
         123.5f},
        {"NinetyMinutesLate",
         [](CUserParameters& p, TCostTotals& t) {
             LatenessRow(p);
             p.PntLate = 3;
             // The row gives 90 for 90 minutes, and the weight 3 makes it 270.
             t.SetFloat(COST_LATENESS_PENALTY, p.PenaltyTable.GetPenalty(1, 90));
         },
         270.0f},
        {"LateBeyondTheRowContinuesTheLastSegment",
         [](CUserParameters& p, TCostTotals& t) {
             LatenessRow(p);
             p.PntLate = 1;
             // The minutes go in negative and the penalty comes out positive: 3000 minutes are 50
             // steps of 60, and at slope 1 they still cost 3000.
             t.SetFloat(COST_LATENESS_PENALTY, p.PenaltyTable.GetPenalty(1, -3000));
         },
         3000.0f},
        {"NothingServedPerQuantityFares",
         [](CUserParameters& p, TCostTotals& t) {
             // No quantity is set, so there is nothing to divide by. The expected 30 is the money
             // less the own return trips, 40 - 10, left undivided; the next two cases drop Fares
             // and then QuantitiesControl and expect the same.
             p.CostPerQuantity = p.QuantitiesControl = p.Fares = 1;
             p.CostFactor = 1;
             t.SetFloat(COST_MONEY, 40.0f);
             t.SetFloat(COST_OWN_RETURN_TRIPS, 10.0f);
         },
         30.0f},
        {"NothingServedPerQuantityWithoutFares",
         [](CUserParameters& p, TCostTotals& t) {
             p.CostPerQuantity = p.QuantitiesControl = 1;
             p.CostFactor = 1;
             t.SetFloat(COST_MONEY, 40.0f);
             t.SetFloat(COST_OWN_RETURN_TRIPS, 10.0f);
         },
         30.0f},
        {"NothingServedPerQuantityWithoutControl",
         [](CUserParameters& p, TCostTotals& t) {
             p.CostPerQuantity = 1;
             p.CostFactor = 1;
             t.SetFloat(COST_MONEY, 40.0f);
             t.SetFloat(COST_OWN_RETURN_TRIPS, 10.0f);
         },
         30.0f},
        {"NothingServedTimeRatio",
         [](CUserParameters& p, TCostTotals& t) {
             p.TimeRatio = 1;
             p.WorkingFactor = 2;
             // The correction comes off the work before the factor applies: (100 - 40) * 2 = 120.
             t.SetInt(COST_TIME_RATIO_WORK, 100);
             t.SetInt(COST_TIME_RATIO_CORRECTION, 40);
         },
         120.0f},
        {"PerQuantityMoney",
         [](CUserParameters& p, TCostTotals& t) {
             p.CostPerQuantity = 1;
             p.CostFactor = 1;
             t.SetFloat(COST_MONEY, 500.0f);
             // This is the float just below 1000; the money is still expected as 500, within the
             // few float steps that EXPECT_FLOAT_EQ allows.
             t.SetFloat(COST_QUANTITY1, 999.99994f);
         },
         500.0f},
        {"WorkingMinutesWithoutTimeRatio",
         [](CUserParameters& p, TCostTotals& t) {
             p.WorkingFactor = 3;
             p.WorkingFactorCorrection = 0.5f;
             // 100 minutes * 3 * 0.5 = 150, with the time ratio left off.
             t.SetInt(COST_WORKING_MINUTES, 100);
         },
         150.0f},
        {"CloseStopsAndCustomersAreBonus",
         [](CUserParameters& p, TCostTotals& t) {
             p.ClosePointsFactor = 2;
             p.SameLocationFactor = 5;
             p.TotalNumberOfCustomersBonusFactor = 1;
             // The expected -17 agrees with -(2 * 5 * 1 + 1 * (3 + 4)): the two location factors
             // multiply each other, and both customer totals count.
             t.SetInt(COST_SAME_LOCATION, 1);
             t.SetInt(COST_CUSTOMERS1, 3);
             t.SetInt(COST_CUSTOMERS2, 4);
         },
         -17.0f},
    };
    for (const CostCase& c : cases) {
        // ZeroWeights leaves some factors alone, the bonus ones among them, so this reset is what
        // clears the settings of the case before.
        ResetUserParameters();
        CUserParameters& parameters = UserParameters();
        ZeroWeights(parameters);
        TCostTotals totals;
        c.set(parameters, totals);
        const float cost = WeighCostTotals(totals, parameters).Value();
        // A division by a quantity of 0 would show here as infinity or NaN, apart from a merely
        // wrong figure.
        EXPECT_TRUE(std::isfinite(cost)) << c.name;
        EXPECT_FLOAT_EQ(cost, c.expected) << c.name;
    }
}

// A replay between two recorded points that makes again only the totals standing otherwise than
// recorded gives Replay's words to the bit, at its end and at every recorded point on the way:
// floats whose sums round by their order, additions of ±0 to -0 (one total is only ever added
// ±0), integers, sets amid the range, and a journal recorded on after a replay.
TEST(CostJournalTest, AReplayBetweenRecordedPointsIsTheWholeReplay)
{
    std::mt19937 random(11);
    TCostTotals recorded;
    CCostJournal journal;
    journal.Start(recorded);
    // marks[i] is a journal position and atMark[i] the totals' words at that position, so the two
    // must grow together.
    std::vector<std::size_t> marks;
    std::vector<std::array<uint32_t, COST_TOTAL_COUNT>> atMark;
    const auto record = [&](int changes) {
        for (int i = 0; i < changes; ++i) {
            const int total = std::uniform_int_distribution<int>(0, COST_TOTAL_COUNT - 1)(random);
            const int kind = std::uniform_int_distribution<int>(0, 99)(random);
            // Totals of even index are floats and odd ones integers; the changes below must keep
            // to that, as both kinds share the same array of words.
            const bool isFloat = total % 2 == 0;
            // One change in a hundred is a set, which cuts the total loose from whatever stood
            // before it.
            if (kind == 0 && isFloat)
                recorded.SetFloat(total, random() % 2 ? -0.0f : 3.0f);
            else if (kind == 0)
                recorded.SetInt(total, std::uniform_int_distribution<int>(-50, 50)(random));
            else if (isFloat && (kind < 15 || total == COST_BUDGET_PREMIUM))
                recorded.AddFloat(total, kind % 2 ? 0.0f : -0.0f);
            else if (isFloat)
                recorded.AddFloat(total,
                                  std::uniform_real_distribution<float>(-1e3f, 1e5f)(random));
            else
                recorded.AddInt(total, std::uniform_int_distribution<int>(-1000, 1000)(random));
            // Marks are taken after the change, the first at i = 0. So 4000 changes leave 42 of
            // them, at i = 0, 97, up to 3977.
            if (i % 97 == 0) {
                marks.push_back(journal.Size());
                atMark.push_back(recorded.words);
            }
        }
    };
    record(4000);
    journal.Stop();
    ASSERT_GT(marks.size(), 40U);

    int differed = 0;
    const auto expectWholeReplay = [&](std::size_t b, std::size_t e) {
        // Some totals as recorded at the start, the others moved off it.
        TCostTotals start;
        start.words = atMark[b];
        // -0 only on the float totals (even here): on an integer it would be INT_MIN.
        for (std::size_t total = 0; total < start.words.size(); ++total)
            if (uint32_t& word = start.words[total]; random() % 3 == 0) {
                // Adding 1 to 5 to the word moves a float by as many neighbouring values, a shift
                // small enough for rounding to swallow or keep. An even total gets -0 instead
                // about one time in four.
                word = random() % 4 || total % 2 ? word + static_cast<uint32_t>(random() % 5 + 1)
                                                 : std::bit_cast<uint32_t>(-0.0f);
                ++differed;
            }
        TCostTotals whole = start;
        journal.Replay(whole, marks[b], marks[e]);
        TCostTotals between = start;
        // The recorded words at both ends go in as well: a total that starts as recorded must end
        // as recorded, so its changes need not be made again.
        journal.ReplayBetween(between, marks[b], marks[e], atMark[b], atMark[e]);
        EXPECT_EQ(between.words, whole.words);
        // Through every mark on the way, each as a replay up to it.
        std::vector<TTotalWords> through(e - b + 1);
        std::vector<const TTotalWords*> recordedAt;
        std::vector<TTotalWords*> throughAt;
        for (std::size_t k = b; k <= e; ++k) {
            recordedAt.push_back(&atMark[k]);
            // These pointers stay valid because through got its full size beforehand and is not
            // resized.
            throughAt.push_back(&through[k - b]);
        }
        TCostTotals walked = start;
        journal.ReplayThroughMarks(walked, std::span(marks).subspan(b, e - b + 1), recordedAt,
                                   throughAt);
        EXPECT_EQ(walked.words, whole.words);
        TCostTotals stepped = start;
        for (std::size_t k = b; k <= e; ++k) {
            // At the first mark nothing is replayed yet, so the words expected there are those of
            // start itself.
            if (k > b)
                journal.Replay(stepped, marks[k - 1], marks[k]);
            EXPECT_EQ(through[k - b], stepped.words) << "mark " << k;
        }
        // The recorded words replaced by the walk's own, as a record updated in place.
        std::vector<TTotalWords> inPlace(atMark.begin() + static_cast<std::ptrdiff_t>(b),
                                         atMark.begin() + static_cast<std::ptrdiff_t>(e) + 1);
        std::vector<TTotalWords*> inPlaceAt;
        // The loop must take references, as the addresses kept are those of the elements in
        // inPlace.
        for (TTotalWords& words : inPlace)
            inPlaceAt.push_back(&words);
        TCostTotals walkedInPlace = start;
        // Each mark is read and written at the same address, so its recorded words must be used
        // before the walk's own replace them.
        journal.ReplayThroughMarks(
            walkedInPlace, std::span(marks).subspan(b, e - b + 1),
            std::vector<const TTotalWords*>(inPlaceAt.begin(), inPlaceAt.end()), inPlaceAt);
        EXPECT_EQ(inPlace, through);
    };
    for (int replay = 0; replay < 300; ++replay) {
        SCOPED_TRACE(replay);
        auto pick = std::uniform_int_distribution<std::size_t>(0, marks.size() - 1);
        std::size_t b = pick(random);
        std::size_t e = pick(random);
        // b must not lie after e, or e - b + 1 would wrap round. The two may be equal, which tests
        // an empty range.
        expectWholeReplay(std::min(b, e), std::max(b, e));
    }
    // Guards against an idle test: if nearly all totals started as recorded, the comparisons would
    // prove little.
    EXPECT_GT(differed, 1000);
    // Changes recorded after the index was made are not left out.
    const std::size_t indexed = marks.size();
    // Goes on at the end of the same journal, with the totals standing where Stop left them, so
    // that the older marks remain valid.
    journal.Continue(recorded);
    record(500);
    journal.Stop();
    // The range starts among the old marks and ends at the newest, so it crosses the point where
    // recording was taken up again.
    expectWholeReplay(indexed / 2, marks.size() - 1);
}

// A stretch of a journal replaced by another journal's changes is, index and all, the journal
// recorded with those changes there: stretches grown, shrunk, emptied, made from nothing, at the
// start and at the end, with sets and additions of ±0 among them.
TEST(CostJournalTest, AReplacedStretchIsTheJournalRecordedSo)
{
    // Changes drawn from seed, of each total's own kind: even totals floats, odd ones integers.
    const auto changes = [](unsigned seed, int count) {
        // The generator is made inside the returned function, so each call with the same seed and
        // count gives the same changes, whatever totals it is applied to.
        return [seed, count](TCostTotals& totals) {
            std::mt19937 random(seed);
            for (int i = 0; i < count; ++i) {
                const int total =
                    std::uniform_int_distribution<int>(0, COST_TOTAL_COUNT - 1)(random);
                const unsigned kind = random() % 20;
                if (kind == 0 && total % 2 == 0)
                    totals.SetFloat(total, 2.5f);
                else if (kind == 0)
                    totals.SetInt(total, 7);
                else if (total % 2 == 0)
                    totals.AddFloat(total, kind < 4 ? -0.0f : static_cast<float>(kind) * 1.5f);
                else
                    totals.AddInt(total, static_cast<int32_t>(kind) - 10);
            }
        };
    };
    // Records the parts one after another from fresh totals, and stops the journal before those
    // totals go out of scope.
    const auto recordOf = [](std::initializer_list<std::function<void(TCostTotals&)>> parts) {
        TCostTotals totals;
        CCostJournal journal;
        journal.Start(totals);
        for (const auto& part : parts)
            part(totals);
        journal.Stop();
        return journal;
    };
    struct TCase
    {
        const char* name;
        // Numbers of changes: before the stretch, in the stretch taken out, in the one put in, and
        // after it.
        int ahead, old, made, behind;
    };
    for (const TCase& c :
         {TCase{"grown", 400, 30, 90, 500}, TCase{"shrunk", 400, 90, 30, 500},
          TCase{"same length", 400, 60, 60, 500}, TCase{"emptied", 400, 60, 0, 500},
          TCase{"from nothing", 400, 0, 60, 500}, TCase{"at the start", 0, 50, 70, 600},
          TCase{"at the end", 600, 70, 50, 0}}) {
        SCOPED_TRACE(c.name);
        const auto ahead = changes(1, c.ahead);
        const auto behind = changes(2, c.behind);
        CCostJournal journal = recordOf({ahead, changes(3, c.old), behind});
        // Recorded from fresh totals and not from those after ahead, so what is put in has to be
        // the changes, not the sums they led to.
        const CCostJournal made = recordOf({changes(4, c.made)});
        // Each change takes one journal position, so the count of changes ahead is also where the
        // stretch begins. With old at 0 the range is empty and Replace only inserts.
        const auto begin = static_cast<std::size_t>(c.ahead);
        journal.Replace(begin, begin + static_cast<std::size_t>(c.old), made);
        EXPECT_TRUE(journal == recordOf({ahead, changes(4, c.made), behind}));
    }
}

// A float total standing off the recording is carried over a stretch in one step only where that
// ends it as the stretch's changes made again would, to the bit: sums that climb through orders
// of magnitude, integer sums halfway between two floats (where only an even offset is kept),
// sixteenths at a grid of eighths, and terms of both signs.
TEST(CostJournalTest, ACarriedStretchEndsAsItsChangesMadeAgain)
{
    struct TCase
    {
        const char* name;
        float start;
        std::function<float(std::mt19937&)> term;
    };
    // 16776216 is 1000 below 2^24, beyond which floats are 2 apart and an odd sum falls halfway.
    // Near 1.5e6 they are 1/8 apart, so an odd number of sixteenths does the same there.
    const std::vector<TCase> cases = {
        {"climbing", 0.5f,
         [](std::mt19937& r) { return std::uniform_real_distribution<float>(0, 50)(r); }},
        {"integers halfway", 16776216.0f,
         [](std::mt19937& r) { return static_cast<float>(r() % 9 + 1); }},
        {"sixteenths", 1.5e6f,
         [](std::mt19937& r) { return static_cast<float>(r() % 40) / 16.0f; }},
        {"both signs", 1000.0f,
         [](std::mt19937& r) { return std::uniform_real_distribution<float>(-5, 5)(r); }},
    };
    constexpr int kStretch = 25;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 random(3);
        TCostTotals recorded;
        // Set before Start, so it is not a change in the journal, and position 0 goes with these
        // words.
        recorded.SetFloat(COST_MONEY, c.start);
        CCostJournal journal;
        journal.Start(recorded);
        std::vector<std::size_t> marks = {0};
        std::vector<TTotalWords> atMark = {recorded.words};
        for (int i = 1; i <= 3000; ++i) {
            recorded.AddFloat(COST_MONEY, c.term(random));
            if (i % kStretch == 0) {
                marks.push_back(journal.Size());
                atMark.push_back(recorded.words);
            }
        }
        journal.Stop();
        int carried = 0;
        int walked = 0;
        for (std::size_t s = 0; s + 1 < marks.size(); ++s) {
            const TChainShift shift =
                journal.SummariseTotal(COST_MONEY, marks[s], marks[s + 1], atMark[s][COST_MONEY]);
            const float from = std::bit_cast<float>(atMark[s][COST_MONEY]);
            // The gap to the next float away from zero. Offsets counted in it put the start
            // exactly on neighbouring floats, at whatever size the total has reached.
            const double step = std::abs(std::nextafter(from, 2 * from) - from);
            // Odd and even offsets, since halfway sums treat them differently, and 2^22 steps, far
            // enough to take many totals into another power of two.
            for (const double offset : {1.0, -1.0, 2.0, -2.0, 3.0, 64.0, -1001.0, 4096.0 * 1024}) {
                const auto start =
                    std::bit_cast<uint32_t>(static_cast<float>(from + offset * step));
                TCostTotals whole;
                whole.words = atMark[s];
                whole.words[COST_MONEY] = start;
                journal.Replay(whole, marks[s], marks[s + 1]);
                uint32_t word = 0;
                // A refusal is a valid answer, and word is not looked at then; what Carry does
                // accept must match the full replay to the bit.
                if (shift.Carry(start, atMark[s][COST_MONEY], atMark[s + 1][COST_MONEY], word)) {
                    ++carried;
                    EXPECT_EQ(word, whole.words[COST_MONEY]) << "stretch " << s << " " << offset;
                } else {
                    ++walked;
                }
            }
        }
        // Both outcomes must occur: a Carry that refused everything would pass the comparison
        // above without testing it.
        EXPECT_GT(carried, (carried + walked) / 4);
        EXPECT_GT(walked, 0);
    }
}

namespace {
TChainShift Shifted(int16_t exponent, double down, double up, bool tie)
{
    return {
        .down = down, .up = up, .exponent = exponent, .kind = TChainShift::kShifted, .tie = tie};
}

void ExpectSameShift(const TChainShift& actual, const TChainShift& expected)
{
    // A failed ASSERT leaves only this helper, and the calling test goes on. For kinds other than
    // kShifted the remaining fields are not compared.
    ASSERT_EQ(actual.kind, expected.kind);
    if (expected.kind != TChainShift::kShifted)
        return;
    EXPECT_EQ(actual.exponent, expected.exponent);
    EXPECT_EQ(actual.down, expected.down);
    EXPECT_EQ(actual.up, expected.up);
    EXPECT_EQ(actual.tie, expected.tie);
}
} // namespace

// Two neighbouring stretches' shifts make one only where a single step carries a total over both
// exactly: shifts on one grid take the tighter bounds, a set wins over everything, additions of
// ±0 give way to a shift; on a journal the shift made of its halves' is the whole range's
// summary, through orders of magnitude, sums halfway, ±0 added and sets.
TEST(CostJournalTest, NeighbouringShiftsMakeTheShiftOfBoth)
{
    using S = TChainShift;
    // The default value stands for a stretch that does not change the total at all, and joining it
    // to another shift leaves that one as it was.
    const S untouched{};
    const S zeros{.kind = S::kZeroAdds};
    const S set{.kind = S::kSetAmid};
    const S walk{.kind = S::kWalk};
    const S low = Shifted(10, 3, 5, false);
    const S high = Shifted(10, 1, 8, true);
    struct TCase
    {
        const char* name;
        S first;
        S second;
        S both;
    };
    // low and high join to the smaller of each bound, min(3, 1) = 1 and min(5, 8) = 5, and to a
    // tie if either has one. Different exponents give a walk. A set wins even over a walk, on
    // either side, because the total after it no longer depends on where it started.
    const std::vector<TCase> cases = {
        {"one grid", low, high, Shifted(10, 1, 5, true)},
        {"one grid, other way", high, low, Shifted(10, 1, 5, true)},
        {"two grids", low, Shifted(11, 3, 5, false), walk},
        {"untouched first", untouched, low, low},
        {"untouched after", low, untouched, low},
        {"zeros first", zeros, low, low},
        {"zeros after", low, zeros, low},
        {"zeros twice", zeros, zeros, zeros},
        {"zeros untouched", zeros, untouched, zeros},
        {"untouched zeros", untouched, zeros, zeros},
        {"untouched twice", untouched, untouched, untouched},
        {"set first", set, low, set},
        {"set after", low, set, set},
        {"set after a walk", walk, set, set},
        {"walk after a set", set, walk, set},
        {"walk first", walk, low, walk},
        {"walk after", low, walk, walk},
        {"walk after zeros", zeros, walk, walk},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectSameShift(S::Then(c.first, c.second), c.both);
    }

    std::mt19937 random(5);
    TCostTotals recorded;
    recorded.SetFloat(COST_MONEY, 0.5f);
    CCostJournal journal;
    journal.Start(recorded);
    std::vector<std::size_t> marks = {0};
    std::vector<uint32_t> atMark = {recorded.words[COST_MONEY]};
    for (int i = 1; i <= 6000; ++i) {
        const int kind = static_cast<int>(random() % 100);
        // The set puts the total 1216 below 2^24, so the whole numbers added later carry it over
        // to where floats are 2 apart and sums fall halfway.
        if (kind == 0)
            recorded.SetFloat(COST_MONEY, 16776000.0f);
        else if (kind < 10)
            recorded.AddFloat(COST_MONEY, kind % 2 ? 0.0f : -0.0f);
        else if (recorded.Float(COST_MONEY) > 1e6f)
            recorded.AddFloat(COST_MONEY, static_cast<float>(random() % 9 + 1));
        else
            recorded.AddFloat(COST_MONEY, std::uniform_real_distribution<float>(0, 50)(random));
        if (i % 20 == 0) {
            marks.push_back(journal.Size());
            atMark.push_back(recorded.words[COST_MONEY]);
        }
    }
    journal.Stop();
    const auto summary = [&](std::size_t from, std::size_t to) {
        // The summary also needs the total's recorded word at its start, so each range must pass
        // the word of its own first mark.
        return journal.SummariseTotal(COST_MONEY, marks[from], marks[to], atMark[from]);
    };
    std::array<int, 5> kinds{};
    int ties = 0;
    for (std::size_t s = 0; s + 4 < marks.size(); ++s) {
        SCOPED_TRACE(s);
        // Joining the summaries of two neighbours must give exactly what one pass over both gives,
        // bounds included.
        const S both = S::Then(summary(s, s + 1), summary(s + 1, s + 2));
        ExpectSameShift(both, summary(s, s + 2));
        // Joins two joined pairs, so a result of Then must itself be fit to be joined again.
        ExpectSameShift(S::Then(both, S::Then(summary(s + 2, s + 3), summary(s + 3, s + 4))),
                        summary(s, s + 4));
        // The kind serves as an index, so the array's size must stay above the largest value of
        // the enumeration.
        ++kinds[both.kind];
        ties += both.kind == S::kShifted && both.tie ? 1 : 0;
    }
    // Shows that the recording really led to these three outcomes; otherwise the comparisons could
    // have passed on one kind alone.
    for (const S::EKind kind : {S::kShifted, S::kSetAmid, S::kWalk})
        EXPECT_GT(kinds[kind], 0) << kind;
    EXPECT_GT(ties, 0);
}
