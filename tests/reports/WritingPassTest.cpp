// The writing pass: which row writers run, the refusal of an unavoidable incompatibility, the
// progress and its Cancel, and the routes report.

#include "GenePlan.h"
#include "PlanReportsFixture.h"
#include "model/Trailer.h"
#include "platform/Progress.h"
#include "platform/UserPrompt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// What a pass told its progress, and when that progress answers Cancel.
struct PassProgressLog
{
    // One entry per call, so its size is the number of steps reported and back() is the last
    // position reached.
    std::vector<long long> positions;
    long long total = 0;
    // Cancelled from this many positions on; 0 never.
    std::size_t cancelAt = 0;
};

// A progress that logs what it is told, installed while it lives.
class CountingPassProgress : public trv::Progress
{
  public:
    // Installs itself while its members are initialised and keeps the progress that was there
    // before, so nested ones must end in reverse order.
    explicit CountingPassProgress(PassProgressLog& log)
        : m_log(log), m_previous(trv::InstallProgress(this))
    {
    }
    ~CountingPassProgress() override { trv::InstallProgress(m_previous); }

    void SetPosition(long long position, long long total) override
    {
        m_log.positions.push_back(position);
        m_log.total = total;
    }
    // Judged by the calls logged so far: with cancelAt 1 it answers false until the first position
    // is in, then true from there on.
    bool IsCancelled() const override
    {
        return m_log.cancelAt > 0 && m_log.positions.size() >= m_log.cancelAt;
    }

  private:
    // Owned by the views, not by the progress, so a test can still read it after the pass has
    // destroyed its dialog.
    PassProgressLog& m_log;
    trv::Progress* m_previous;
};

// Windows whose wait dialog is a logging progress.
class WaitDialogViews : public PlanRulesViews
{
  public:
    // The caller owns the result; destroying it puts the former progress back. Each opening leaves
    // a caption, which lets a test see how many dialogs a pass opened.
    std::unique_ptr<trv::Progress> OpenWaitDialog(const std::string& caption) override
    {
        captions.push_back(caption);
        return std::make_unique<CountingPassProgress>(log);
    }
    std::vector<std::string> captions;
    PassProgressLog log;
};

class WritingPassTest : public PlanReportsTest
{
  protected:
    WritingPassTest()
    {
        WriteDataIni(ColumnsDefinition("SCHEDULING_RESULT", {"DATE"}) +
                     ColumnsDefinition("CUSTOMER_SCHEDULING_RESULT", {"DATE"}) +
                     ColumnsDefinition("TANKS_SUMMARY", {"DATE"}));
    }

    // The writers a generation of `flags` for `row` called.
    std::vector<std::string> WriterCalls(CTrevantorDoc& document, unsigned flags, TGen* gene,
                                         int row = -1)
    {
        // Without a gene the request's plan stays null. The request holds only a raw pointer, so
        // this local must live until Generate returns.
        const TPlanSnapshotPtr plan = gene ? PlanOfGene(*gene) : nullptr;
        std::vector<std::string> calls;
        CReports reports(document);
        reports.RecordWriterCalls(&calls);
        TReportRequest request;
        request.date = trv::OleDate(2025, 3, 12);
        request.plan = plan.get();
        request.row = row;
        reports.Generate(flags, request);
        return calls;
    }
};

using Calls = std::vector<std::string>;

TEST_F(WritingPassTest, AnUnavoidableIncompatibilityStopsEveryWriterAndIsShown)
{
    struct IncompatibleCase
    {
        int type;
        bool refused;
    };
    const IncompatibleCase cases[] = {
        {STOP_UNLOAD, true},
        {STOP_DELIVERY, true},
        {STOP_LOAD, false},
        {STOP_DEPOT, false},
    };
    auto document = OpenPlan(12, true);
    // Each case marks a fresh copy of the incumbent, so the changed stop of one case never reaches
    // the next.
    for (const IncompatibleCase& test : cases) {
        SCOPED_TRACE(testing::Message() << "stop type " << test.type);
        const std::unique_ptr<TGen> gene = IncumbentCopy(*document);
        const int row = RowWithOrders(*gene);
        ASSERT_GE(row, 0);
        CTrip& trip = *OwnPairTrips(*gene, row).GetTrip(0);
        CStopPoint& stop = *std::find_if(trip.stops.begin(), trip.stops.end(),
                                         [](const CStopPoint& s) { return s.HasOrder(); });
        // All four cases set the same flag; the stop type alone decides whether the pass is
        // refused.
        stop.type = test.type;
        stop.subTripNumber = 2;
        stop.validFlags |= STOP_IMPOSSIBLE_INCOMPATIBILITY;

        // Made anew for each case, so its calls belong to this generation only.
        trv::RecordingUserPrompt prompt;
        const Calls calls = WriterCalls(*document, 0x08, gene.get());
        if (!test.refused) {
            EXPECT_TRUE(prompt.calls.empty());
            EXPECT_EQ(calls.front(), "GenerateTrips");
            continue;
        }
        EXPECT_TRUE(calls.empty());
        EXPECT_EQ(OutputLines("SCHEDULING_RESULT").size(), 1u) << "the header only";
        ASSERT_EQ(prompt.calls.size(), 1u);
        EXPECT_EQ(prompt.calls[0].key, "Mensaje Informativo Error Incompatibilidad Insalvable");
        const CLorryDriver& pair = *Resources().pairs[row];
        // The trip at index 0 is shown as trip 1, while the subtrip number 2 set above is shown
        // unchanged.
        const std::string line =
            "Vehicle " + pair.GetTrailer()->plate + ", driver " + pair.GetDriverName() +
            ", trip 1, subtrip 2: " + (stop.place ? stop.place->name : std::string()) + "\r\n";
        const std::string& text = prompt.calls[0].text;
        // Compares what follows the first line break, which leaves out the heading. Being an
        // equality, it also proves that no second stop is listed.
        EXPECT_EQ(text.substr(text.find('\n') + 1), line);
    }
}

TEST_F(WritingPassTest, TheWritersRunForTheRowsAskedAndTheOpenTankOutputs)
{
    struct WritersCase
    {
        unsigned flags;
        int row;
        Calls calls;
    };
    // The unplanned lists belong to the whole plan (row -1) and are left out when one row is asked
    // for. The tank summary comes with 0x02 in both cases, and last.
    const WritersCase cases[] = {
        {0x08,
         -1,
         {"GenerateTrips", "WriteUnplannedOrders", "WriteUnplannedOrders", "WriteUnplannedOrders"}},
        {0x08, 1, {"GenerateTrips"}},
        {0x02,
         -1,
         {"GenerateTrips", "WriteUnplannedOrders", "WriteUnplannedOrders", "WriteUnplannedOrders",
          "WriteTanksSummary"}},
        {0x02, 0, {"GenerateTrips", "WriteTanksSummary"}},
    };
    auto document = OpenPlan(12, true, {3});
    for (const WritersCase& test : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << test.flags << " row " << test.row);
        EXPECT_EQ(WriterCalls(*document, test.flags, nullptr, test.row), test.calls);
    }
}

// Each reported trip and each unplanned order advances the bar once; after Cancel the unplanned
// lists are skipped and the tanks are still written.
TEST_F(WritingPassTest, TheProgressCountsTripsAndUnplannedOrdersAndCancelKeepsTheTanks)
{
    // Declared before the document, which is given a pointer to it, so it is destroyed after the
    // document.
    WaitDialogViews windows;
    auto document = OpenStartedPlan<PlanRulesDocument>(&windows, 12, true, {3, 7});
    const std::unique_ptr<TGen> gene = IncumbentCopy(*document);
    std::vector<char> served(12, 0);
    long long expected = 0;
    for (int row = 0; row < Resources().pairs.GetSize(); ++row) {
        const CTruckTrips& trips = *PairTripsOf(*gene, row);
        // A lone trip counts only with more than two stops, while two or more trips all count: one
        // trip of 2 stops adds 0, one of 3 stops adds 1, two trips add 2.
        if (trips.GetTripCount() > 1 ||
            (trips.GetTripCount() == 1 && trips.GetTrip(0)->GetStopCount() > 2))
            expected += trips.GetTripCount();
        for (int order : PairOrders(trips))
            served[static_cast<std::size_t>(order)] = 1;
    }
    // Each order that no row serves adds one step to the trips counted above.
    for (int order = 0; order < 12; ++order)
        expected += served[static_cast<std::size_t>(order)] ? 0 : 1;
    // With more than two steps due, a Cancel after the first really has something left to skip.
    ASSERT_GT(expected, 2);

    EXPECT_EQ(WriterCalls(*document, 0x02, gene.get()).size(), 5u);
    EXPECT_EQ(windows.captions, Calls{"Writing the results..."});
    EXPECT_EQ(windows.log.total, expected);
    // As many calls as steps, with the last one at the total: the bar ends full. The assertion
    // also keeps back() off an empty list.
    ASSERT_EQ(static_cast<long long>(windows.log.positions.size()), expected);
    EXPECT_EQ(windows.log.positions.back(), expected);

    // Clears cancelAt along with the positions, so the new limit has to be set after this line.
    windows.log = {};
    windows.log.cancelAt = 1;
    EXPECT_EQ(WriterCalls(*document, 0x02, gene.get()),
              (Calls{"GenerateTrips", "WriteTanksSummary"}));
    // Cancel answers true once the first position is logged, and no further step is reported after
    // it.
    EXPECT_EQ(windows.log.positions.size(), 1u);
}

} // namespace
