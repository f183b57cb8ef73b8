// The planner's operations against an open plan, with and without a run: what each answers, the
// commands it queues and a call the closing program abandons.

#include "PlanServiceFixture.h"
#include "document/GridRows.h"
#include "services/WebServiceTexts.h"

#include <algorithm>
#include <cctype>

namespace {

// An orders grid of the rows it is given, each on a white background.
class ServedGridRows : public GridRows
{
  public:
    int GetRowCount() const override { return static_cast<int>(rows.size()); }
    TEntityRef GetRowEntity(int row) const override { return rows[static_cast<size_t>(row)]; }
    ColorRef GetRowBackColor(int) const override { return 0xFFFFFF; }

    std::vector<TEntityRef> rows;
};

class ServedGridViews : public PlanRulesViews
{
  public:
    GridRows* GridRowsOf(TGridKind kind) override
    {
        return kind == TGridKind::orders ? &orders : nullptr;
    }

    ServedGridRows orders;
};

TEST_F(PlanWebServiceOperationsTest, WithoutARunNothingStartsAndTheCountsAreStillGiven)
{
    auto document = Open(12);
    g_pDoc.store(document.get());
    const std::string counts = "|" + std::to_string(Resources().pairs.GetSize()) + "|12";
    Expect({
        {"check alive", CheckAliveCall(), "||2" + counts},
        {"start stop", StartStopCall(), "2"},
        {"still no run", CheckAliveCall(), "||2" + counts},
        {"trips lines", TripsLinesCall(), "[]"},
        {"orders grid", GridCalls(0), "-"},
        {"resources grid", GridCalls(1), "-"},
        {"warehouses grid", GridCalls(2), "-"},
        {"trucks menu, panel closed", TrucksMenuCall(0), "-"},
        {"trips menu, panel closed", TripsMenuCall(0, 0), "-"},
    });
    EXPECT_EQ(document->Engine(), nullptr);
}

TEST_F(PlanWebServiceOperationsTest, DuringARunTheStatusPausesAndTheIndicesAreChecked)
{
    now = LocalSeconds(2024, 3, 5, 9, 7);
    auto document = Open(200);
    ModelContext().planningDate = trv::OleDate(2024, 3, 5);
    // Started paused on a stored sequence, as a plan opened with its solution starts.
    document->SetLoadedSequence(StoredSequence());
    document->OnPlay();
    ASSERT_NE(document->Engine(), nullptr);
    g_pDoc.store(document.get());
    const int pairs = Resources().pairs.GetSize();
    const std::string counts = "|" + std::to_string(pairs) + "|200";
    Expect({
        {"paused", CheckAliveCall(), "05/03/2024|09:07|0" + counts},
        {"resume", StartStopCall(), "1"},
        {"running", CheckAliveCall(), "05/03/2024|09:07|1" + counts},
        {"pause", StartStopCall(), "0"},
        {"resume again", StartStopCall(), "1"},
        {"trips table -1", TripsTableCall(-1), "-"},
        {"trips table count", TripsTableCall(pairs), "-"},
        {"trips table 0", TripsTableCall(0), "Table"},
        {"vehicle choice -1", ChooseVehicleCall(-1), "-"},
        {"vehicle choice count", ChooseVehicleCall(200), "-"},
        {"vehicle choice 0", ChooseVehicleCall(0), "Table"},
        {"order data -1", OrderDataCall(-1), "-"},
        {"order data count", OrderDataCall(200), "-"},
        {"order data 0", OrderDataCall(0), "*"},
        {"trips lines", TripsLinesCall(), "*"},
        {"trips menu, panel closed", TripsMenuCall(0, 0), "-"},
    });
    const std::string every = Call(ResourcesXmlCall(""));
    EXPECT_NE(every.find("<Resources"), std::string::npos) << every;
    document->OnPlay(); // held still, so that both read the same plan
    const std::string plate = Resources().pairs[0]->GetTruckPlate();
    std::string lower = plate;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    ASSERT_NE(lower, plate);
    const std::string one = Call(ResourcesXmlCall(plate));
    EXPECT_NE(one, every);
    EXPECT_NE(one.find(plate), std::string::npos) << one;
    EXPECT_EQ(Call(ResourcesXmlCall(lower)), one);
    StopQuietly(*document);
}

TEST_F(PlanWebServiceOperationsTest, CallEventAnswersAtOnceAndTheCommandsRunInThatOrder)
{
    auto document = OpenPlan(8);
    g_pDoc.store(document.get());
    // Deactivated, then activated: run the other way round the order would stay deactivated.
    auto answers = std::async(std::launch::async, [this] {
        PlanSoapClient client;
        std::string text;
        for (const int command : {32805, 32804, 12345})
            text += client.Call(CallEventCall(command, 2), endpoint) + ",";
        return text;
    });
    // Answered while nothing of the commands ran: this thread serves nothing until then. A
    // command the plan has no use for is not taken.
    EXPECT_EQ(answers.get(), "1,1,0,");
    EXPECT_EQ(PendingExternalCommandCount(), 2);
    EXPECT_EQ(trv::GetDispatcher().Pump(), 2);
    EXPECT_EQ(PendingExternalCommandCount(), 0);
    EXPECT_EQ(ModelContext().orders[2]->plan.deactivated, 0);
    EXPECT_EQ(ModelContext().orders[2]->plan.changedByUser, 1);
}

TEST_F(PlanWebServiceOperationsTest, AWaitingCallIsAbandonedWhenTheServiceStops)
{
    auto answer = std::async(std::launch::async,
                             [this] { return PlanSoapClient().Call(CheckAliveCall(), endpoint); });
    // Nobody serves the main thread's queue: the stop must not wait for the call.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    operations.SetServing(false);
    EXPECT_EQ(answer.get(), "-");
    server.Stop();
}

TEST_F(PlanWebServiceOperationsTest, AnInstalledGridAnswersTheTextsOfItsRows)
{
    ServedGridViews gridViews;
    auto document = OpenStartedPlan<PlanRulesDocument>(&gridViews, 8, false, {});
    g_pDoc.store(document.get());
    gridViews.orders.rows = {*ModelContext().orders[0], *ModelContext().orders[1]};
    std::string columns;
    const int count = GetColumnsText(columns, 0);
    TColumnWidths widths(static_cast<size_t>(count), 0);
    const std::string rows = GetGridData(count, 0, gridViews.orders, widths);
    ASSERT_NE(rows.find(ModelContext().orders[1]->Text(ORDER_CODE)), std::string::npos) << rows;
    EXPECT_EQ(Call(OrdersGridDataCall()), rows);
    EXPECT_EQ(Call(GridCalls(1)), "-");
}

} // namespace
