// The upload of the plan's stops to the fleet service.

#include "reports/FleetUpload.h"

#include "KLV/TomTomWork.h"
#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "document/PlanCatalogue.h"
#include "document/PlanSnapshot.h"
#include "document/TrevantorDoc.h"
#include "model/Locations.h"
#include "model/OrderLine.h"
#include "model/Orders.h"
#include "model/Resources.h"
#include "model/StopPoint.h"
#include "model/Trip.h"
#include "params/Parameters.h"
#include "platform/Text.h"
#include "reports/OutputPairs.h"
#include "reports/Reports.h"

#include <mutex>
#include <span>
#include <utility>

namespace {

constexpr const char* kFleetUploadMethod = "CReports::GenerateTOMTOMWeb";

// Built on first use, which the language makes thread-safe, so a factory can be installed even
// while other static objects are still being constructed.
std::mutex& FleetViewFactoryLock()
{
    static std::mutex lock;
    return lock;
}

// Read or replace it only while holding FleetViewFactoryLock. It is empty until a factory is
// installed.
FleetUploadViewFactory& FleetViewFactory()
{
    static FleetUploadViewFactory factory;
    return factory;
}

// Degrees in millionths, truncated.
std::string FleetMicroDegrees(double degrees)
{
    // The cast drops the fraction towards zero: 2.5 degrees give "2500000", and -1.9 millionths
    // give "-1". The largest longitude, 180 degrees, is 180000000 and fits a 32-bit int.
    return trv::FormatC("%d", static_cast<int>(degrees * 1000000.0));
}

// The pair's identifier at the service: its GPS id, else its trailer's code.
std::string FleetVehicleId(const CLorryDriver& pair)
{
    return pair.gpsId.empty() ? pair.GetTrailerCode() : pair.gpsId;
}

// Copies out of the order and its stop what one request needs. An order without a located place is
// returned early with its coordinates and address unset; SendTrip recognises it by the located
// flag and does not send it.
TFleetOrder FleetOrderOf(const TSnapshotStop& stop, const COrder& order,
                         const std::string& streetless)
{
    TFleetOrder sent;
    sent.orderId = order.rare.Read().fleetServiceId;
    sent.orderType = stop.kind == STOP_COLLECTION ? "2" : "3";
    sent.text = order.customer.location.name;
    // Minutes are split into hours and minutes with leading zeros: 485 becomes "08:05".
    sent.time = trv::FormatC("%02d:%02d", stop.startMinute / 60, stop.startMinute % 60);
    sent.contact = order.Text(SERVICE_COMMENTS1) + order.Text(SERVICE_COMMENTS2);
    sent.realTimeServed = order.plan.realTimeServed;
    const TLocationData* place = stop.place;
    // A stop without a place counts as not located, which also protects the reads through the
    // pointer below.
    sent.located = place != nullptr && place->IsLocated();
    if (!sent.located)
        return sent;
    sent.latitude = FleetMicroDegrees(place->coordinates.latitude);
    sent.longitude = FleetMicroDegrees(place->coordinates.longitude);
    sent.city = place->city;
    // The caller's substitute text is used when the place has no street.
    sent.street = place->street.empty() ? streetless : place->street;
    sent.zip = place->postcode;
    return sent;
}

// Collects two things in one pass: the number of delivery and collection stops, which serves as
// the total of the progress display, and the orders found in the catalogue. The two are counted
// separately, so neither may be derived from the other.
TFleetTrip FleetTripOf(const TPlanSnapshot& plan, const TSnapshotTrip& trip,
                       const CPlanCatalogue& catalogue, std::string label,
                       const std::string& streetless)
{
    TFleetTrip sent;
    sent.label = std::move(label);
    for (const TSnapshotStop& stop : plan.TripStops(trip)) {
        if (stop.kind == STOP_DELIVERY || stop.kind == STOP_COLLECTION)
            ++sent.deliveryOrCollectionStops;
        // The catalogue is asked only about stop kinds that carry an order. A stop whose order it
        // does not find still counts above but adds nothing to send.
        const COrder* order = IsOrderStopType(stop.kind) ? catalogue.StopOrder(stop) : nullptr;
        if (order)
            sent.orders.push_back(FleetOrderOf(stop, *order, streetless));
    }
    return sent;
}

// A negative trip selects all trips of the pair, otherwise it is a zero-based index. The list is
// empty when the pair has no output work or the index is past its last trip.
std::vector<TFleetTrip> FleetTripsOf(const TPlanSnapshot& plan, int row,
                                     const CPlanCatalogue& catalogue, int trip,
                                     const std::string& streetless)
{
    std::vector<TFleetTrip> sent;
    if (!PairHasOutputWork(plan, row))
        return sent;
    const std::span<const TSnapshotTrip> trips = plan.PairTrips(row);
    const int count = static_cast<int>(trips.size());
    if (trip >= 0) {
        if (trip < count)
            sent.push_back(FleetTripOf(plan, trips[static_cast<std::size_t>(trip)], catalogue,
                                       trv::FormatC("%d/%d", trip + 1, 1), streetless));
        return sent;
    }
    // Labels count from one against the number of trips, so three trips become "1/3", "2/3" and
    // "3/3".
    for (int index = 0; index < count; ++index)
        sent.push_back(FleetTripOf(plan, trips[static_cast<std::size_t>(index)], catalogue,
                                   trv::FormatC("%d/%d", index + 1, count), streetless));
    return sent;
}

// The values are matched to the struct's members by position, so their order must follow its
// declaration. The result of TomTomLanguageByCountry serves the requests both as country and as
// initial language. Month and day are padded to two digits.
TFleetUploadAccount FleetAccountOf(const CTrevantorDoc& document)
{
    const CUserParameters& parameters = UserParameters();
    const trv::OleDate date = document.PlanningDate();
    return {parameters.UrlTomTomWork,
            parameters.CuentaTomTomWork,
            parameters.UserTomTomWork,
            parameters.PassTomTomWork,
            parameters.APIKEYTomTomWork,
            TomTomLanguageByCountry(parameters.CountryIDC),
            trv::FormatC("%04d-%02d-%02d", date.GetYear(), date.GetMonth(), date.GetDay())};
}

// The order the vehicle is on: the first confirmation of it that is still en route.
std::string FleetConfirmedOrder(const CSmartPtrArray<COrderConfirm>& confirmations,
                                const std::string& vehicle)
{
    for (const COrderConfirm* confirmation : confirmations)
        if (confirmation->ObjectNo == vehicle && confirmation->EnRoute != 0)
            return confirmation->OrderId;
    return {};
}

// One upload's requests with the account's values.
class CFleetRequests
{
  public:
    // Keeps references to the account and the view, so both must outlive this object. The language
    // is copied, since it is passed on separately from the account.
    CFleetRequests(const TFleetUploadAccount& account, CFleetUploadView& view)
        : m_account(account), m_view(view), m_language(account.country)
    {
    }

    // Returns true when the vehicle report could not be fetched or at least one order failed, and
    // false otherwise. An empty list is logged, but does not by itself change the result.
    bool Send(const std::vector<TFleetVehicle>& vehicles)
    {
        if (vehicles.empty())
            m_view.AddLogLine(kFleetLogRed, Translate("ErrorNoVehiculos"));
        m_view.SetBarTask(1, static_cast<int>(vehicles.size()), "");
        // The report must come first: SendVehicle looks each vehicle up in it. If the connection
        // fails here, the upload stops before any vehicle's orders have been cleared.
        if (!ReadVehicles()) {
            m_view.AddLogLine(kFleetLogRed, Translate("ErrorConexion"));
            return true;
        }
        // Fetched once for all vehicles and before the loop, because SendVehicle clears orders at
        // the service and still needs to know which one was en route.
        CTomTomWork::GetOrderStates(m_account.host, m_account.account, m_account.user,
                                    m_account.password, m_account.apiKey, m_language, m_account.day,
                                    m_confirmations, "");
        for (const TFleetVehicle& vehicle : vehicles) {
            SendVehicle(vehicle);
            m_view.StepBar(1);
        }
        // A failed order does not stop the loop; the flag gathers the failures of all vehicles and
        // is judged only here.
        if (!m_failed)
            return false;
        m_view.AddLogLine(kFleetLogBlack, Translate("FinalEnvio"));
        return true;
    }

  private:
    bool ReadVehicles()
    {
        std::string reply;
        // Only a failed connection ends the upload; with any other result the text received is
        // used as it is.
        if (CTomTomWork::GetVehicleReport(m_account.host, m_account.account, m_account.user,
                                          m_account.password, m_account.apiKey, m_language,
                                          m_vehicles, reply) == CTomTomWork::kConnectionFailed)
            return false;
        // Every number between two ';', also the last of a reply without a final line break.
        if (!m_vehicles.ends_with(';'))
            m_vehicles += ';';
        return true;
    }

    // Handles one vehicle in a fixed order: look it up, note its confirmed order, clear its orders
    // for the day, then send the trips. A vehicle missing from the report is skipped before
    // anything is cleared, and this does not count as a failure.
    void SendVehicle(const TFleetVehicle& vehicle)
    {
        m_view.SetBarTask(2, 0, TranslateFormat("EnviandoViajeWebFleet", " "));
        m_view.SetBarTask(3, 0, TranslateFormat("EnviandoTrayectoWebFleet", " "));
        m_view.SetLabel(1, TranslateFormat("TratandoID", vehicle.id));
        m_view.AddLogLine(kFleetLogBlue, TranslateFormat("TratandoIDLog", vehicle.id));
        // The separators on both sides force a whole match: the id 12 is not found in ";112;",
        // where a bare search would find it.
        if (m_vehicles.find(";" + vehicle.id + ";") == std::string::npos)
            return;
        const std::string confirmed = FleetConfirmedOrder(m_confirmations, vehicle.id);
        // Stands before the test for trips, so the request also goes out for a vehicle that has
        // none, and before SendTrip, so that the new orders are not cleared again.
        CTomTomWork::ClearOrders(m_account.host, m_account.account, m_account.user,
                                 m_account.password, m_account.apiKey, m_language, m_account.day,
                                 vehicle.id);
        m_view.AddLogLine(kFleetLogGreen, TranslateFormat("OKVehicleTomTom", vehicle.id));
        if (vehicle.trips.empty())
            return;
        m_view.SetBarTask(2, static_cast<int>(vehicle.trips.size()),
                          TranslateFormat("EnviandoViajeWebFleet", " "));
        for (const TFleetTrip& trip : vehicle.trips)
            SendTrip(vehicle.id, trip, confirmed);
    }

    // Sends the trip's located orders one after another. Orders that are not located are passed
    // over but still advance the label and the bar: with four orders, one of them not located,
    // three are sent and the number still reaches 4.
    void SendTrip(const std::string& vehicle, const TFleetTrip& trip, const std::string& confirmed)
    {
        m_view.SetLabel(2, TranslateFormat("EnviandoViajeWebFleet", trip.label));
        m_view.SetBarTask(3, trip.deliveryOrCollectionStops,
                          TranslateFormat("EnviandoTrayectoWebFleet", " "));
        m_view.AddLogLine(kFleetLogBlue, Translate("EnviandoTrayectosWebFleet"));
        int number = 0;
        for (const TFleetOrder& order : trip.orders) {
            if (order.located)
                SendOrder(vehicle, order, confirmed);
            m_view.SetLabel(3, TranslateFormat("EnviandoTrayectoWebFleet",
                                               trv::FormatC("%d/%d", ++number,
                                                            trip.deliveryOrCollectionStops)));
            m_view.StepBar(3);
        }
        m_view.StepBar(2);
        m_view.AddLogLine(kFleetLogGreen, Translate("TrayectosOKWebFleet"));
    }

    void SendOrder(const std::string& vehicle, const TFleetOrder& order,
                   const std::string& confirmed)
    {
        // A copy for each order, so m_language keeps its value whatever the call does with its
        // argument.
        std::string language = m_language;
        std::string reply;
        const int result = CTomTomWork::bSendOrder(
            m_account.host, m_account.account, m_account.user, m_account.password, m_account.apiKey,
            language, vehicle, order.orderId, order.orderType, order.latitude, order.longitude,
            m_account.country, order.city, order.street, order.zip, order.text, m_account.day,
            order.time, order.contact, reply, &order.realTimeServed, confirmed);
        if (result == 0) {
            m_view.AddLogLine(kFleetLogGreen, TranslateFormat("OKOrderTomTom", order.orderId));
            return;
        }
        // Remembered for the result of Send; the remaining orders are still tried.
        m_failed = true;
        // The service's own reply explains the failure; if it is empty, the connection message
        // takes its place.
        m_view.AddLogLine(kFleetLogRed, order.orderId + " " +
                                            (reply.empty() ? Translate("ErrorConexion") : reply));
    }

    const TFleetUploadAccount& m_account;
    CFleetUploadView& m_view;
    std::string m_language;
    // The vehicle report's text. After ReadVehicles it ends with ';', which the lookup in
    // SendVehicle relies on.
    std::string m_vehicles;
    CSmartPtrArray<COrderConfirm> m_confirmations;
    // Never reset, so an object of this class serves a single upload.
    bool m_failed = false;
};

} // namespace

// Stands in for a window by tracing the lines: red ones, the errors, at level 1 and all other
// colours at level 2.
void CTracedFleetUploadView::AddLogLine(ColorRef colour, const std::string& text)
{
    TRV_TRACE(colour == kFleetLogRed ? 1 : 2, kFleetUploadMethod, "%s", text.c_str());
}

// Replaces the previous factory. Installing an empty one brings back the traced view for later
// uploads.
void InstallFleetUploadViewFactory(FleetUploadViewFactory factory)
{
    const std::lock_guard<std::mutex> lock(FleetViewFactoryLock());
    FleetViewFactory() = std::move(factory);
}

// Gives the traced view in batch mode or when no factory is installed, otherwise whatever the
// factory makes.
std::unique_ptr<CFleetUploadView> MakeFleetUploadView(const CTrevantorDoc& document)
{
    FleetUploadViewFactory factory;
    {
        // Only the copy is made under the lock. The factory is called after its release, as the
        // mutex is not recursive and a factory that installed another one would otherwise block
        // itself.
        const std::lock_guard<std::mutex> lock(FleetViewFactoryLock());
        factory = FleetViewFactory();
    }
    if (document.BatchMode() || !factory)
        return std::make_unique<CTracedFleetUploadView>();
    return factory();
}

// A negative row takes every pair and a negative trip every trip. The result holds all that
// SendFleetUpload works from, so the requests need neither the document nor the plan.
TFleetUpload CollectFleetUpload(CTrevantorDoc& document, int row, int trip)
{
    TFleetUpload upload;
    upload.account = FleetAccountOf(document);
    // Translated here: the dictionary is loaded on the calling thread before the requests'
    // thread reads it.
    const std::string streetless = Translate("PORDEFECTO");
    // Held while copying: the trips belong to the snapshot.
    const TPlanSnapshotPtr plan = document.CurrentPlanSnapshot();
    // Gives the catalogue a snapshot to refer to when the document has none. It is static so that
    // it outlasts the catalogue.
    static const TPlanSnapshot kNoPlan;
    const CPlanCatalogue catalogue(plan ? *plan : kNoPlan);
    const CLorriesDrivers& pairs = Resources().pairs;
    for (int index = 0; index < pairs.GetSize(); ++index) {
        if (row >= 0 && index != row)
            continue;
        const std::string id = FleetVehicleId(*pairs[index]);
        // A pair with neither a GPS id nor a trailer code cannot be addressed at the service and
        // is left out.
        if (id.empty())
            continue;
        TFleetVehicle& vehicle = upload.vehicles.emplace_back();
        vehicle.id = id;
        // Relies on the catalogue having no rows when it was built on the empty snapshot, as plan
        // is null then. The vehicle stays in the list without trips, and SendVehicle still clears
        // its orders.
        if (catalogue.HasRows())
            vehicle.trips = FleetTripsOf(*plan, index, catalogue, trip, streetless);
    }
    return upload;
}

// Both arguments are used by reference for the duration of this call only; the request object ends
// with it.
bool SendFleetUpload(const TFleetUpload& upload, CFleetUploadView& view)
{
    return CFleetRequests(upload.account, view).Send(upload.vehicles);
}

// Collects everything on the calling thread first, then hands the sending to the view. The job
// captures the upload and the view by reference, so Run must not return before the job has
// finished.
void CReports::GenerateTOMTOMWeb(int row, int trip)
{
    const TFleetUpload upload = CollectFleetUpload(m_document, row, trip);
    const std::unique_ptr<CFleetUploadView> view = MakeFleetUploadView(m_document);
    view->Run([&upload, &view] { return SendFleetUpload(upload, *view); });
}
