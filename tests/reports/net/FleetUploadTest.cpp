// The upload of the plan to the fleet service against its loopback stand-in: the requests in
// their order, the log, the window over the three-bar dialog and the "GPS" command.

#include "reports/FleetUpload.h"

#include "FleetPeer.h"
#include "KLV/TomTomWork.h"
#include "KLV/Translate.h"
#include "KLV/Utils.h"
#include "KLV/WinHttpClient.h"
#include "NetPeers.h"
#include "OutputPlanFixture.h"
#include "QtTestApplication.h"
#include "controls/ControlsForms.h"
#include "controls/GeneralListCtrl.h"
#include "model/ModelContext.h"
#include "params/Parameters.h"
#include "reports/FleetUploadWindow.h"
#include "reports/ReportOutputs.h"
#include "reports/Reports.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <json/json.h>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// The window test needs a widget application before any test makes a plain one.
class FleetWidgetsEnvironment : public ::testing::Environment
{
  public:
    // googletest runs this before the first test, so the application exists whichever tests are
    // selected.
    void SetUp() override { trv::test::EnsureApplication(); }
};

// Both initialisers run before main, early enough for googletest to take the environment into its
// run. It also takes ownership of the object, so nothing here deletes it.
const auto* const fleetPeers = UseNetPeers();
const auto* const fleetWidgets = ::testing::AddGlobalTestEnvironment(new FleetWidgetsEnvironment);

// One request the stand-in received: its action and its values.
using FleetRequest = std::map<std::string, std::string>;

// A value of a query as it was before its encoding.
std::string FleetDecoded(const std::string& encoded)
{
    std::string text;
    for (std::size_t at = 0; at < encoded.size(); ++at) {
        // An escape needs two characters after the '%': "%41" becomes "A", while a "%4" at the end
        // of the text is copied as it stands.
        if (encoded[at] == '%' && at + 2 < encoded.size()) {
            text += static_cast<char>(std::stoi(encoded.substr(at + 1, 2), nullptr, 16));
            // Skips the two digits; the loop's own step passes the '%'.
            at += 2;
        } else {
            // In a query a plus sign stands for a space; a real plus arrives as %2B and is handled
            // by the branch above.
            text += encoded[at] == '+' ? ' ' : encoded[at];
        }
    }
    return text;
}

// Splits at '&' first and decodes each value afterwards, so an encoded '&' or '=' inside a value
// can't break a pair. A target "/x?action=a&objectno=12" gives action "a" and objectno "12".
FleetRequest FleetRequestValues(const std::string& target)
{
    FleetRequest values;
    std::istringstream query(target.substr(target.find('?') + 1));
    for (std::string pair; std::getline(query, pair, '&');) {
        const std::size_t equals = pair.find('=');
        values[pair.substr(0, equals)] = FleetDecoded(pair.substr(equals + 1));
    }
    return values;
}

// Records what the upload shows instead of showing it.
class RecordingFleetView : public CFleetUploadView
{
  public:
    void SetBarTask(int, int, const std::string&) override {}
    void StepBar(int) override {}
    // Keeps the texts of bar 2 only, the ones that name the trip being sent; labels of the other
    // bars are dropped.
    void SetLabel(int bar, const std::string& text) override
    {
        if (bar == 2)
            tripLabels.push_back(text);
    }
    void AddLogLine(ColorRef colour, const std::string& text) override
    {
        log.emplace_back(colour, text);
    }
    // Runs the upload at once on the calling thread, so the log is complete when this returns.
    void Run(const std::function<bool()>& upload) override { waited = upload(); }

    std::vector<std::pair<ColorRef, std::string>> log;
    std::vector<std::string> tripLabels;
    // What the upload returned: in these tests true after a refused order or a lost connection,
    // false after a clean run or when no vehicle has an identifier.
    bool waited = false;
};

// The vehicle list's reply: a header and one row per number, CR LF after each.
std::string FleetVehicleList(const std::vector<std::string>& numbers)
{
    // The numbers are quoted, so {"12"} gives the row "Truck";"12" after the header, and an empty
    // list gives the header alone.
    std::string reply = "\"objectname\";\"objectno\"\r\n";
    for (const std::string& number : numbers)
        reply += "\"Truck\";\"" + number + "\"\r\n";
    return reply;
}

// The button of the shown upload dialog; null while there is none.
QPushButton* UploadDialogButton()
{
    // Looks through the top-level widgets because the upload creates the dialog itself and hands
    // out no pointer. A dialog that exists but is hidden counts as none.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<CDlgTresProgresos*>(widget); dialog && dialog->isVisible())
            return qobject_cast<QPushButton*>(
                dialog->GetDlgItem(CDlgTresProgresos::kCancelButtonId));
    return nullptr;
}

// The same button serves for cancelling and for closing, so only its text tells whether the upload
// has ended.
bool IsCloseButton(const QPushButton& button)
{
    return button.text().toStdString() == Translate("ButtonClose");
}

// Points the upload at the loopback service under an account of the test's own, scripts the
// replies for that account and reads back the requests it received.
class FleetUploadTest : public OutputPlanTest
{
  protected:
    void SetUp() override
    {
        // Reset here and again in TearDown, since this state is global and would otherwise pass
        // from one test to the next.
        ResetTomTomWork();
        TomTomWorkCaFile = NetPeers::Get("HTTPS_CERT");
        // The process id and the test name make the account unique, so tests running side by side
        // don't see each other's replies or requests.
        account = "upload-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name();
        CUserParameters& parameters = UserParameters();
        parameters.UrlTomTomWork = "127.0.0.1:" + NetPeers::Get("HTTPS_PORT");
        parameters.CuentaTomTomWork = account;
        parameters.UserTomTomWork = "planner";
        parameters.PassTomTomWork = "secret";
        parameters.APIKEYTomTomWork = "key";
        // The day that the tests expect both in the order date and in the clearing request.
        ModelContext().planningDate = trv::OleDate(2026, 12, 11);
    }
    void TearDown() override { ResetTomTomWork(); }

    void Script(const trv::test::FleetReplies& replies)
    {
        trv::test::ScriptFleetReplies(account, replies);
    }

    std::vector<FleetRequest> Requests() const
    {
        std::vector<FleetRequest> requests;
        for (const std::string& target : trv::test::FleetRequestsOf(account))
            requests.push_back(FleetRequestValues(target));
        return requests;
    }

    // "action objectno orderid" of each request, for the order of the whole run.
    std::vector<std::string> RequestOutline() const
    {
        std::vector<std::string> outline;
        // A value the request lacks is inserted as empty text by operator[], which is why the
        // expected lines of the list requests end in two spaces.
        for (FleetRequest& request : Requests())
            outline.push_back(request["action"] + " " + request["objectno"] + " " +
                              request["orderid"]);
        return outline;
    }

    // An order at a place of its own with its id at the service.
    int FleetOrder(const std::string& id, double longitude, double latitude,
                   const std::string& street = "Main 1")
    {
        // Returns the index of the new order, which the trips refer to; the id is what the
        // requests and the log lines carry.
        const int order = AddMadeOrder("Customer " + id, longitude, latitude, street);
        OrderAt(order).rare.Edit().fleetServiceId = id;
        return order;
    }

    // The defaults of -1 ask for every pair and every trip. Collecting and sending both happen
    // inside Run, as one callback whose result ends up in waited.
    RecordingFleetView Upload(CTrevantorDoc& document, int row = -1, int trip = -1)
    {
        RecordingFleetView view;
        view.Run([&] { return SendFleetUpload(CollectFleetUpload(document, row, trip), view); });
        return view;
    }

    std::string account;
};

// The acceptance run: identifiers, registration, clearing before sending, the values of each
// order, and a refused order that the run survives.
TEST_F(FleetUploadTest, VehiclesAreClearedThenTheirOrdersSentInTripOrder)
{
    // No number is given for this pair, and its requests go out under RP0.
    const int byTrailer = AddMadePair("A");
    // The number 99 is missing from the vehicle list below, so this pair is neither cleared nor
    // sent, although its trip has an order.
    const int unregistered = AddMadePair("B", "99");
    // Registered but without orders: its vehicle is still cleared, and nothing is sent after that.
    const int lone = AddMadePair("C", "12");
    const int delivery = FleetOrder("WF-D", -7.8901, 12.3456, "");
    const int collection = FleetOrder("WF-C", 1.5, 2.5);
    const int unlocated = FleetOrder("WF-U", 3, 4);
    const int refused = FleetOrder("WF-R", 5, 6);
    // The two comments are joined without a separator; the space in "Ring twice" comes from the
    // first of them.
    OrderAt(delivery).EditText(SERVICE_COMMENTS1) = "Ring ";
    OrderAt(delivery).EditText(SERVICE_COMMENTS2) = "twice";
    // The third value is the time in minutes from midnight: 485 is 8 * 60 + 5, sent as 08:05.
    AddMadeTrip(byTrailer, {{STOP_DEPOT, -1, 470},
                            {STOP_DELIVERY, delivery, 485},
                            {STOP_COLLECTION, collection, 500},
                            {STOP_DELIVERY, unlocated, 520},
                            {STOP_DELIVERY, refused, 1500},
                            {STOP_RETURN, -1, 1560}});
    // A stop without a place is left out of the sending, and the order after it still goes.
    trips.GetPairPlan(byTrailer)->GetTrip(0)->stops[3].place = nullptr;
    AddMadeTrip(unregistered, {{STOP_DEPOT, -1}, {STOP_DELIVERY, collection}, {STOP_RETURN, -1}});
    AddMadeTrip(lone, {{STOP_DEPOT, -1}, {STOP_RETURN, -1}});
    // WF-U is never sent, so WF-R is the third order to go out and the refusal has to stand third
    // here.
    Json::Value sendReplies(Json::arrayValue);
    for (const char* reply : {"", "", "9126,order refused by the unit", ""})
        sendReplies.append(reply);
    Script({{"showVehicleReportExtern", FleetVehicleList({"3", "12", "RP0"})},
            {"sendDestinationOrderExtern", sendReplies}});
    CTrevantorDoc document;
    Publish(document);

    const RecordingFleetView view = Upload(document);

    EXPECT_EQ(RequestOutline(), (std::vector<std::string>{
                                    "showVehicleReportExtern  ",
                                    "showOrderReportExtern  ",
                                    "clearOrdersExtern RP0 ",
                                    "sendDestinationOrderExtern RP0 WF-D",
                                    "sendDestinationOrderExtern RP0 WF-C",
                                    "sendDestinationOrderExtern RP0 WF-R",
                                    "clearOrdersExtern 12 ",
                                }));
    std::vector<FleetRequest> requests = Requests();
    // Stops the test before the fixed indices below; the sends start at index 3, after two lists
    // and one clearing.
    ASSERT_EQ(requests.size(), 7u);
    FleetRequest& first = requests[3];
    EXPECT_EQ(first["ordertype"], "3");
    // Coordinates travel as whole millionths of a degree: 12.3456 becomes 12345600. FleetOrder
    // takes the longitude first, so -7.8901 is the longitude.
    EXPECT_EQ(first["latitude"], "12345600");
    EXPECT_EQ(first["longitude"], "-7890100");
    // The order was made with an empty street, for which the translated default text is sent.
    EXPECT_EQ(first["street"], Translate("PORDEFECTO"));
    EXPECT_EQ(first["orderdate"], "2026-12-11");
    EXPECT_EQ(first["ordertime"], "08:05");
    EXPECT_EQ(first["contact"], "Ring twice");
    EXPECT_EQ(first["ordertext"], "Customer WF-D");
    EXPECT_EQ(requests[4]["ordertype"], "2");
    // 1500 minutes are 25 hours: a time past midnight goes on counting and does not wrap to 01:00.
    EXPECT_EQ(requests[5]["ordertime"], "25:00");
    EXPECT_EQ(requests[2]["year"] + requests[2]["month"] + requests[2]["day"], "20261211");

    EXPECT_TRUE(view.waited);
    ASSERT_FALSE(view.log.empty());
    // The closing line comes last even though an order was refused on the way.
    EXPECT_EQ(view.log.back(), std::make_pair(kFleetLogBlack, Translate("FinalEnvio")));
    // Only the refused order may be red, so neither the unregistered vehicle nor the stop without
    // a place logs a red line.
    int redLines = 0;
    for (const auto& [colour, text] : view.log)
        if (colour == kFleetLogRed) {
            ++redLines;
            EXPECT_TRUE(text.starts_with("WF-R ")) << text;
        }
    EXPECT_EQ(redLines, 1);
}

// The vehicle list decides registration by whole numbers between ';'.
TEST_F(FleetUploadTest, AVehicleIsRegisteredOnlyUnderItsWholeNumber)
{
    const int row = AddMadePair("A", "12");
    AddMadeTrip(row,
                {{STOP_DEPOT, -1}, {STOP_DELIVERY, FleetOrder("WF-1", 1, 1)}, {STOP_RETURN, -1}});
    CTrevantorDoc document;
    Publish(document);
    // The last number of a reply without a final line break counts as well.
    const struct
    {
        // The second case holds 12 only as the start of 123, which a plain text search would take
        // for a match.
        std::string reply;
        bool cleared;
    } cases[] = {{FleetVehicleList({"3", "12"}), true},
                 {FleetVehicleList({"123"}), false},
                 {"\"objectname\";\"objectno\"\r\n\"Truck\";\"12\"", true}};
    for (const auto& test : cases) {
        Script({{"showVehicleReportExtern", test.reply}});
        Upload(document);
        // Both lists are asked for in any case; a registered vehicle adds its clearing and its one
        // order, making 4 instead of 2. The counts are per case, so they rely on the requests of
        // the case before being gone.
        EXPECT_EQ(RequestOutline().size(), test.cleared ? 4u : 2u) << test.reply;
    }
}

// No connection when the vehicles are asked for: the log says so and nothing else is asked.
TEST_F(FleetUploadTest, NoConnectionStopsAfterTheVehicleList)
{
    const int row = AddMadePair("A", "12");
    AddMadeTrip(row,
                {{STOP_DEPOT, -1}, {STOP_DELIVERY, FleetOrder("WF-1", 1, 1)}, {STOP_RETURN, -1}});
    // An object with a status in place of a reply text makes the request itself fail, here with
    // HTTP 503.
    Json::Value failure;
    failure["status"] = 503;
    Script({{"showVehicleReportExtern", failure}});
    CTrevantorDoc document;
    Publish(document);

    const RecordingFleetView view = Upload(document);

    EXPECT_EQ(RequestOutline(), std::vector<std::string>{"showVehicleReportExtern  "});
    EXPECT_TRUE(view.waited);
    // The connection error is the whole log: no closing line follows it.
    EXPECT_EQ(view.log, (std::vector<std::pair<ColorRef, std::string>>{
                            {kFleetLogRed, Translate("ErrorConexion")}}));
}

// Without any identifier nothing is cleared or sent; the lists are still asked for.
TEST_F(FleetUploadTest, PairsWithoutIdentifiersAreReportedAndSkipped)
{
    const int row = AddMadePair("A");
    // With the trailer's code gone as well as the number, nothing is left to identify the vehicle
    // by.
    Resources().pairs[row]->GetTrailer()->code.clear();
    AddMadeTrip(row,
                {{STOP_DEPOT, -1}, {STOP_DELIVERY, FleetOrder("WF-1", 1, 1)}, {STOP_RETURN, -1}});
    // The list holds an empty number on purpose: a pair without an identifier must not count as
    // registered by matching it.
    Script({{"showVehicleReportExtern", FleetVehicleList({""})}});
    CTrevantorDoc document;
    Publish(document);

    const RecordingFleetView view = Upload(document);

    EXPECT_EQ(RequestOutline(),
              (std::vector<std::string>{"showVehicleReportExtern  ", "showOrderReportExtern  "}));
    // Unlike the lost connection, this red line does not make the upload return true.
    EXPECT_FALSE(view.waited);
    EXPECT_EQ(view.log, (std::vector<std::pair<ColorRef, std::string>>{
                            {kFleetLogRed, Translate("ErrorNoVehiculos")}}));
}

// One trip asked of three: only its orders go, labelled as the only trip of the run.
TEST_F(FleetUploadTest, OneTripAskedSendsThatTripOnly)
{
    const int row = AddMadePair("A", "12");
    for (const char* id : {"WF-1", "WF-2", "WF-3"})
        AddMadeTrip(row,
                    {{STOP_DEPOT, -1}, {STOP_DELIVERY, FleetOrder(id, 1, 1)}, {STOP_RETURN, -1}});
    Script({{"showVehicleReportExtern", FleetVehicleList({"12"})}});
    CTrevantorDoc document;
    Publish(document);

    // Trips are asked for by index from 0, so 1 is the second trip, the one with WF-2.
    const RecordingFleetView view = Upload(document, row, 1);

    EXPECT_EQ(
        RequestOutline(),
        (std::vector<std::string>{"showVehicleReportExtern  ", "showOrderReportExtern  ",
                                  "clearOrdersExtern 12 ", "sendDestinationOrderExtern 12 WF-2"}));
    // In "2/1" the first number is the trip's place in the pair's plan and the second the count of
    // trips in this run.
    EXPECT_EQ(view.tripLabels,
              std::vector<std::string>{TranslateFormat("EnviandoViajeWebFleet", "2/1")});
    EXPECT_FALSE(view.waited);
}

// The "GPS" command of the document runs the same upload through the reports it was given.
TEST_F(FleetUploadTest, TheGpsCommandUploadsThroughTheDocument)
{
    const int row = AddMadePair("A", "12");
    AddMadeTrip(row,
                {{STOP_DEPOT, -1}, {STOP_DELIVERY, FleetOrder("WF-1", 1, 1)}, {STOP_RETURN, -1}});
    Script({{"showVehicleReportExtern", FleetVehicleList({"12"})}});
    CTrevantorDoc document;
    // The document takes ownership of the outputs and needs them before OnGPS, which reaches the
    // upload through them.
    document.SetReportOutputs(std::make_unique<CReportOutputs>(document));
    Publish(document);
    // Both switches are set before the command, so that it finds the service enabled and
    // connected.
    bTomTomWorkEnabled = 1;
    bTomTomWorkConnected = 1;

    document.OnGPS();

    // The sending is the last step of a run, so finding it there shows that the command went all
    // the way through.
    EXPECT_EQ(RequestOutline().back(), "sendDestinationOrderExtern 12 WF-1");
}

// The window: the log lines in their colours, the GUI thread answering meanwhile, and the wait
// for the Close button after a refused order.
TEST_F(FleetUploadTest, TheWindowShowsTheColouredLogAndClosesOnItsButton)
{
    const int row = AddMadePair("A", "12");
    AddMadeTrip(row,
                {{STOP_DEPOT, -1}, {STOP_DELIVERY, FleetOrder("WF-1", 1, 1)}, {STOP_RETURN, -1}});
    // Refusing the only order makes the window stay open until its button is pressed, which gives
    // the timer below time to read the log.
    Script({{"showVehicleReportExtern", FleetVehicleList({"12"})},
            {"sendDestinationOrderExtern", "9126,refused"}});
    CTrevantorDoc document;
    Publish(document);
    RegisterControlsForms();
    // Makes the upload open the real dialog instead of a recording view; the empty factory
    // installed at the end undoes this for later tests.
    InstallFleetUploadWindow();

    // Ticks of the GUI thread while the upload runs, before its button reads Close.
    int ticksDuringUpload = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // A tick counts only while the dialog is visible and its button does not yet read Close,
        // so the wait at the end adds nothing.
        if (QPushButton* button = UploadDialogButton(); button && !IsCloseButton(*button))
            ++ticksDuringUpload;
    });
    ticker.start(1);
    std::vector<std::pair<ColorRef, std::string>> shown;
    QTimer closer;
    // Polls until the upload has ended. GenerateTOMTOMWeb does not return before the button is
    // pressed, so this has to happen from a timer.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        QPushButton* button = UploadDialogButton();
        if (!button || !IsCloseButton(*button))
            return;
        // Stopped before the click, so that the handler can't run a second time while the dialog
        // closes.
        closer.stop();
        const CGeneralListCtrl& log = *qobject_cast<CDlgTresProgresos*>(button->window())->GetLog();
        // Copied out before the click, because the dialog and its list may be gone once it has
        // closed.
        for (int line = 0; line < log.GetItemCount(); ++line)
            shown.emplace_back(log.GetRowColor(line), log.GetItemText(line, 0));
        QTest::mouseClick(button, Qt::LeftButton);
    });
    closer.start(10);

    // Asks for all pairs and trips and blocks until the timer above presses Close.
    CReports(document).GenerateTOMTOMWeb(-1, -1);
    ticker.stop();
    InstallFleetUploadViewFactory({});

    // Timers fire only when the GUI thread handles events, so a single tick proves that the upload
    // did not block it.
    EXPECT_GT(ticksDuringUpload, 0);
    // At least four lines are due: the vehicle being handled, its registration, the refusal and
    // the end. This also guards the indexing below.
    ASSERT_GE(shown.size(), 4u);
    EXPECT_EQ(shown.front(), std::make_pair(kFleetLogBlue, TranslateFormat("TratandoIDLog", "12")));
    EXPECT_EQ(shown[1], std::make_pair(kFleetLogGreen, TranslateFormat("OKVehicleTomTom", "12")));
    EXPECT_EQ(shown.back(), std::make_pair(kFleetLogBlack, Translate("FinalEnvio")));
    // The refusal is searched for rather than indexed, as its place between the registration and
    // the closing line isn't fixed by this test.
    EXPECT_NE(std::find_if(shown.begin(), shown.end(),
                           [](const auto& line) {
                               return line.first == kFleetLogRed &&
                                      line.second.starts_with("WF-1 ");
                           }),
              shown.end());
}

} // namespace
