// Releasing trips to the operation: which trips go, how they are marked and fixed, the filter
// that selects their output records, the output date; and the vehicles' real-time load.

#include "document/CustomOutputs.h"

#include "KLV/FetchFilter.h"
#include "PlanRulesFixture.h"
#include "document/IncumbentTrips.h"
#include "document/WebExport.h"
#include "model/ModelDialogs.h"
#include "model/Trailer.h"
#include "model/TruckTrips.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Checks what is released to the operation, by comparing the recorded output requests and the
// marks on the orders with the trips of the open plan. A command or CustomOutputTrip picks the
// trips, marks and fixes their orders, and hands a filter text to the report outputs, which
// RecordingTripOutputs replaces here. Other tests parse that filter and run it against made-up
// records, to show that it selects the right ones. The last tests cover the trailers' real-time
// load, from its import to its deletion.
struct TTripOutput
{
    int mode;
    double date;
    std::string filter;
    int row;
    int trip;
    bool operator==(const TTripOutput&) const = default;
};

// Keeps the arguments of the call instead of producing a report. It returns true, so the document
// carries on as after a successful output. The date is stored as its number, which lets whole
// entries be compared with ==.
class RecordingTripOutputs : public CNullReportOutputs
{
  public:
    bool GenerateTripOutput(int mode, const trv::OleDate& date, const std::string& filter, int row,
                            int trip, const TPlanSnapshot&) override
    {
        outputs.push_back({mode, date.GetValue(), filter, row, trip});
        return true;
    }

    std::vector<TTripOutput> outputs;
};

// A record made of name and value pairs for testing a parsed filter. A field that is not in the
// map reads as an empty string. The transparent std::less<> allows the lookup by string_view
// without building a string.
class FilterRecord : public CFetchFilterRecord
{
  public:
    explicit FilterRecord(std::map<std::string, std::string, std::less<>> fields)
        : m_fields(std::move(fields))
    {
    }
    std::string_view GetCurrentLine() const override { return {}; }
    void GetFieldValue(std::string_view name, std::string& value) override
    {
        const auto found = m_fields.find(name);
        value = found != m_fields.end() ? found->second : std::string();
    }

  private:
    std::map<std::string, std::string, std::less<>> m_fields;
};

// Returns the plan indexes of the marked orders in the order of the model's list. The tests
// compare them with a sorted list, so they rely on the indexes rising along that list.
std::vector<int> ExportedOrders()
{
    std::vector<int> exported;
    for (const COrder* order : ModelContext().orders)
        if (order->alreadyExported != 0)
            exported.push_back(order->plan.index);
    return exported;
}

// Takes its argument by value, so the caller's list keeps the trip order in which it was gathered.
std::vector<int> Sorted(std::vector<int> values)
{
    std::sort(values.begin(), values.end());
    return values;
}

class CustomOutputsTest : public PlanRulesTest
{
  protected:
    // The document takes ownership of the recorder, and outputs keeps a plain pointer to it. That
    // pointer is good only while the document lives; a further call points it to the new
    // document's recorder.
    std::unique_ptr<PlanRulesDocument> OpenOutputPlan(int orders = 12)
    {
        auto document = OpenPlan(orders);
        auto owned = std::make_unique<RecordingTripOutputs>();
        outputs = owned.get();
        document->SetReportOutputs(std::move(owned));
        return document;
    }

    RecordingTripOutputs* outputs = nullptr;
};

TEST(CustomOutputFilterTest, EachReleaseSelectsItsRecords)
{
    struct Case
    {
        int row;
        int trip;
        std::string plate;
        int fixedTrip;
        std::string filter;
    };
    // Row -1 stands for all vehicles. Trips are counted from 0 in the arguments and from 1 in the
    // filter, so trip 2 gives TRIP_NUMBER=3. A fixed trip other than 0 is used unchanged and takes
    // precedence: 5 gives ASSIGNED_TRIP=5. A quote inside a plate is doubled, so that it does not
    // end the quoted text.
    const Case cases[] = {
        {-1, 0, "", 0, "(ASSIGNED_TRUCK>\"\" AND ORDER_ALREADY_EXPORTED<>0)"},
        {-1, 2, "", 0, "(TRIP_NUMBER=3)"},
        {1, 2, "PL-1", 5, "(TRAILER_PLATE=\"PL-1\" AND ASSIGNED_TRIP=5)"},
        {1, 2, "PL-1", 0, "(TRAILER_PLATE=\"PL-1\" AND TRIP_NUMBER=3)"},
        {0, 0, "AB \"1\"", 0, "(TRAILER_PLATE=\"AB \"\"1\"\"\" AND TRIP_NUMBER=1)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CustomOutputFilter(c.row, c.trip, c.plate, c.fixedTrip), c.filter) << c.filter;
}

TEST(CustomOutputFilterTest, APlateWithQuotesBlanksOrOperatorsSelectsOnlyItsOwnTrailer)
{
    // These plates would change the condition if they were read as part of it: with "X OR 1=1"
    // outside quotes, all records would match.
    const std::string plates[] = {"AB \"1\"", "X OR 1=1", "A AND TRIP_NUMBER=1", "\"", "PL<>7"};
    for (const std::string& plate : plates) {
        SCOPED_TRACE(plate);
        CFetchFilter filter;
        ASSERT_TRUE(filter.Parse(CustomOutputFilter(0, 0, plate, 0), {}));
        for (const std::string& other : plates) {
            FilterRecord record({{"TRAILER_PLATE", other}, {"TRIP_NUMBER", "1"}});
            // Test returns 0 for a record that the filter selects and 1 for one that it rejects.
            EXPECT_EQ(filter.Test(record), other == plate ? 0 : 1) << other;
        }
        // The right plate with trip number 2 must still be rejected, because trip 0 asks for
        // TRIP_NUMBER=1 and both conditions have to hold.
        FilterRecord laterTrip({{"TRAILER_PLATE", plate}, {"TRIP_NUMBER", "2"}});
        EXPECT_EQ(filter.Test(laterTrip), 1);
    }
}

TEST_F(CustomOutputsTest, FirstTripsOfAllVehiclesSkipThoseBelowTheirLimitsUnlessAlwaysOutput)
{
    auto document = OpenOutputPlan();
    const auto trips = TripsByPair(*document);
    // Takes the first vehicle that has trips; a vehicle without any would leave nothing to output
    // and prove nothing.
    const auto busy = std::find_if(trips.begin(), trips.end(),
                                   [](const auto& pairTrips) { return !pairTrips.empty(); });
    ASSERT_NE(busy, trips.end());
    const int always = static_cast<int>(busy - trips.begin());
    Resources().pairs[always]->exportWithFirstTrip = 1;
    // No first trip meets this efficiency.
    UserParameters().MinimoPorcentajeEficiencia = 1000;
    // The flagged vehicle is expected to release the orders of all its trips, whereas the next
    // test, which sets no flag, counts the first trip of the vehicles.
    std::vector<int> expected;
    for (const std::vector<int>& trip : *busy)
        expected.insert(expected.end(), trip.begin(), trip.end());

    ASSERT_TRUE(document->UpdateCommandUi(33202).enabled);
    document->OnCmdMsg(33202);
    EXPECT_EQ(ExportedOrders(), Sorted(expected));
    const std::string truck = Resources().pairs[always]->GetTruckCode();
    for (int order : expected) {
        EXPECT_EQ(OrderAt(order).Text(ASSIGNED_TRUCK), truck) << order;
        EXPECT_EQ(OrderAt(order).plan.assignedPairRow, always) << order;
    }
    const double date = ModelContext().planningDate.GetValue();
    // All the vehicles go out in a single request: row -1 and trip 0, with a filter that relies on
    // the marks and the truck just written to the orders.
    EXPECT_EQ(outputs->outputs,
              (std::vector<TTripOutput>{
                  {2, date, "(ASSIGNED_TRUCK>\"\" AND ORDER_ALREADY_EXPORTED<>0)", -1, 0}}));
    EXPECT_EQ(document->updates, std::vector<int>{1});
    // A count of 0 shows that the command left the step critical section as often as it entered
    // it; otherwise the section would stay held after the release.
    EXPECT_EQ(trv::GetStepCriticalSection().GetSections(), 0);
}

TEST_F(CustomOutputsTest, FirstTripsThatMeetTheirLimitsAreAllOutput)
{
    auto document = OpenOutputPlan();
    std::vector<int> expected;
    // Vehicles without trips are skipped, since front() on an empty vector is undefined.
    for (const auto& pairTrips : TripsByPair(*document))
        if (!pairTrips.empty())
            expected.insert(expected.end(), pairTrips.front().begin(), pairTrips.front().end());
    ASSERT_FALSE(expected.empty());

    document->OnCmdMsg(33202);
    EXPECT_EQ(ExportedOrders(), Sorted(expected));
}

// The info panel's focused order row releases its trip; the planner had fixed the trip's first
// order to trip 5, which its records then carry.
TEST_F(CustomOutputsTest, OneVehiclesTripKeepsTheTripNumberThePlannerFixed)
{
    auto document = OpenOutputPlan();
    const auto trips = TripsByPair(*document);
    int row = -1;
    // Looks for a first trip of at least two orders. With a single order, the test could not show
    // that the fixed number also reaches the orders after the fixed one.
    for (std::size_t r = 0; r < trips.size() && row < 0; ++r)
        if (!trips[r].empty() && trips[r].front().size() >= 2)
            row = static_cast<int>(r);
    ASSERT_GE(row, 0);
    const std::vector<int> trip = trips[static_cast<std::size_t>(row)].front();
    Resources().pairs[row]->GetTrailer()->plate = "AB \"1\"";
    // Only the first order is fixed by hand. The trip has index 0, so without this the filter
    // would ask for TRIP_NUMBER=1 instead of ASSIGNED_TRIP=5.
    COrder& fixed = OrderAt(trip.front());
    fixed.plan.changedByUser = 1;
    fixed.plan.assigned = 1;
    fixed.plan.assignedTrip = 5;

    Selection().FocusTrip(row, 0);
    document->OnCmdMsg(33201);
    ASSERT_EQ(outputs->outputs.size(), 1u);
    EXPECT_EQ(outputs->outputs[0].filter, "(TRAILER_PLATE=\"AB \"\"1\"\"\" AND ASSIGNED_TRIP=5)");
    EXPECT_EQ(outputs->outputs[0].row, row);
    EXPECT_EQ(outputs->outputs[0].trip, 0);
    // Every order of the output trip is marked, also those after the fixed one.
    EXPECT_EQ(ExportedOrders(), Sorted(trip));
    for (int order : trip)
        EXPECT_EQ(OrderAt(order).plan.assignedTrip, 5) << order;
    EXPECT_EQ(document->updates, std::vector<int>{1});
}

TEST_F(CustomOutputsTest, NoOrderRowOrATripWithoutStopsOutputsNothing)
{
    auto document = OpenOutputPlan();
    // The last argument leaves the selection without an order row, so the command has no trip to
    // release. The direct call that follows names trip index 40, which has no stops. Neither may
    // mark an order or refresh the views.
    Selection().FocusTrip(0, 0, false);
    document->OnCmdMsg(33201);
    document->CustomOutputTrip(0, 40);
    EXPECT_TRUE(outputs->outputs.empty());
    EXPECT_TRUE(ExportedOrders().empty());
    EXPECT_TRUE(document->updates.empty());
}

TEST_F(CustomOutputsTest, TheOutputDateComesFromTheDialogOnlyWhenAsked)
{
    struct Case
    {
        int schedulingTime;
        bool accept;
        bool checked;
        int shown;
        double date; // 0: nothing output
    };
    const double planning = trv::OleDate(2025, 3, 12).GetValue();
    const double picked = trv::OleDate(2026, 12, 14).GetValue();
    const double fixedDate = trv::OleDate(1980, 1, 1).GetValue();
    // With SchedulingTime 0 the planning date is used and no dialog appears. With 1 the dialog is
    // shown once: accepting gives the picked date, accepting with the box checked gives 1 January
    // 1980, and cancelling outputs nothing.
    const Case cases[] = {
        {0, true, false, 0, planning},
        {1, true, false, 1, picked},
        {1, true, true, 1, fixedDate},
        {1, false, false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.schedulingTime) + " " + std::to_string(c.accept) + " " +
                     std::to_string(c.checked));
        // A new plan in each pass starts without exported orders, so the marks found below come
        // from this case.
        auto document = OpenOutputPlan();
        // Flagging the vehicles lets their trips go out whatever their limits are, so the outcome
        // depends on the date dialog alone.
        for (CLorryDriver* pair : Resources().pairs)
            pair->exportWithFirstTrip = 1;
        UserParameters().SchedulingTime = c.schedulingTime;
        // Puts the dialog's counter back to its starting state, as shown is compared with the
        // count of this case only.
        ruleViews.dateDialog = RecordingDateDialog{};
        ruleViews.dateDialog.accept = c.accept;
        ruleViews.dateDialog.checked = c.checked;

        document->CustomOutputTrip(-1, 0);
        EXPECT_EQ(ruleViews.dateDialog.shown, c.shown);
        if (c.date == 0) {
            EXPECT_TRUE(outputs->outputs.empty());
            EXPECT_TRUE(ExportedOrders().empty());
            EXPECT_TRUE(document->updates.empty());
            continue;
        }
        ASSERT_EQ(outputs->outputs.size(), 1u);
        EXPECT_EQ(outputs->outputs[0].date, c.date);
        EXPECT_FALSE(ExportedOrders().empty());
    }
}

TEST_F(CustomOutputsTest, DeletingTheRealLoadEmptiesTheTrailersEntries)
{
    auto document = OpenOutputPlan(8);
    CTrailer& trailer = *Resources().pairs[1]->GetTrailer();
    // The command works on the selected vehicle's trailer, so the selection must be made before
    // the command's state is asked for.
    Selection().SelectPair(1);
    EXPECT_FALSE(document->UpdateCommandUi(33208).enabled);
    trailer.tanks.AddRealLoadLine("GASOIL", 100);
    // The load line and the flag are set by hand here, as no import runs. The command has to clear
    // both, and is disabled again once they are gone.
    trailer.realLoad = 1;
    ASSERT_TRUE(document->UpdateCommandUi(33208).enabled);

    document->OnCmdMsg(33208);
    EXPECT_EQ(trailer.tanks.GetInitialLoadCount(), 0);
    EXPECT_EQ(trailer.realLoad, 0);
    EXPECT_EQ(document->updates, std::vector<int>{1});
    EXPECT_FALSE(document->UpdateCommandUi(33208).enabled);
}

TEST_F(CustomOutputsTest, TheRealTimeLoadReadsWhatThePlannersFilterSelects)
{
    InstallProgramDefinitions();
    auto document = OpenOutputPlan(8);
    CLorriesDrivers& pairs = Resources().pairs;
    // The first field of a line in the file is matched with the truck's plate, so these two plates
    // tie one line to each vehicle.
    pairs[0]->GetTruck()->plate = "TP0";
    pairs[1]->GetTruck()->plate = "TP1";
    folder.Write("RealTimeLoad.txt", "TP0;DP0;GASOIL;100\nTP1;DP1;GASOIL;200\n");
    CRecordingFilterDialogFactory dialogs;
    // The first run cancels the filter dialog, which must stop the import before any load is
    // stored. The second run uses the condition and loads TP1 alone.
    dialogs.cancel = true;
    ASSERT_TRUE(document->UpdateCommandUi(33151).enabled);
    document->OnCmdMsg(33151);
    EXPECT_EQ(pairs[0]->GetTrailer()->tanks.GetInitialLoadCount(), 0);
    EXPECT_EQ(pairs[1]->GetTrailer()->tanks.GetInitialLoadCount(), 0);

    dialogs.cancel = false;
    dialogs.condition = "TRUCK_PLATE=\"TP1\"";
    document->OnCmdMsg(33151);
    // Two equal entries are expected, because the cancelled run created its dialog as well.
    EXPECT_EQ(dialogs.created,
              (std::vector<std::pair<int, bool>>(2, {FILTER_REAL_TIME_LOAD, true})));
    EXPECT_EQ(pairs[0]->GetTrailer()->tanks.GetInitialLoadCount(), 0);
    ASSERT_EQ(pairs[1]->GetTrailer()->tanks.GetInitialLoadCount(), 1);
    EXPECT_EQ(pairs[1]->GetTrailer()->realLoad, 1);
    EXPECT_EQ(trv::GetStepCriticalSection().GetSections(), 0);
}

} // namespace
