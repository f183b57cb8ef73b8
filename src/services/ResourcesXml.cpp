#include "services/ResourcesXml.h"

#include "document/PlanSnapshot.h"
#include "model/Resources.h"
#include "model/StopPoint.h"
#include "model/Trailer.h"
#include "model/TruckTrips.h"
#include "params/Parameters.h"
#include "platform/Text.h"

#include <tinyxml.h>
#include <vector>

namespace {

// Stops that are no work for the client: breaks, waits, rests and the like.
bool IsSkippedStopType(int type)
{
    switch (type) {
    case 6:
    case 7:
    case 12:
    case 13:
    case 16:
    case 17:
    case 18:
    case 20:
        return true;
    default:
        return false;
    }
}

std::string HoursMinutes(int minutes)
{
    return trv::FormatC("%02d:%02d", minutes / 60, minutes % 60);
}

// A child element holding only its text, written "<NAME>text</NAME>" also when empty.
void AddText(TiXmlElement& parent, const char* name, const std::string& text)
{
    auto* element = new TiXmlElement(name);
    element->LinkEndChild(new TiXmlText(text));
    parent.LinkEndChild(element);
}

TiXmlElement* AddElement(TiXmlNode& parent, const char* name)
{
    auto* element = new TiXmlElement(name);
    parent.LinkEndChild(element);
    return element;
}

std::vector<int> SelectedRows(const CLorriesDrivers& pairs, const std::string& plate)
{
    std::vector<int> rows;
    if (plate.empty()) {
        for (int row = 0; row < pairs.GetSize(); ++row)
            rows.push_back(row);
        return rows;
    }
    const std::string wanted = trv::ToUpper(plate);
    for (int row = pairs.FindByTruckPlate(wanted, 0, pairs.GetSize(), true, false); row >= 0;
         row = pairs.FindByTruckPlate(wanted, row + 1, pairs.GetSize(), true, false))
        rows.push_back(row);
    return rows;
}

void AddTrips(TiXmlElement& resource, const CTruckTrips& trips)
{
    TiXmlElement* list = AddElement(resource, "TRIPS");
    for (int t = 0; t < trips.GetTripCount(); ++t) {
        TiXmlElement* trip = AddElement(*list, "TRIP");
        AddText(*trip, "TRIP_NUMBER", trv::FormatC("%d", t + 1));
        TiXmlElement* stops = AddElement(*trip, "STOPPOINTS");
        int number = 0;
        for (const CStopPoint& stop : trips.GetTrip(t)->stops) {
            if (IsSkippedStopType(stop.type))
                continue;
            TiXmlElement* point = AddElement(*stops, "STOPPOINT");
            AddText(*point, "STOPPOINT_TYPE", trv::FormatC("%.02d", stop.type));
            AddText(*point, "STOPPOINT_NUMBER", trv::FormatC("%d", ++number));
            AddText(*point, "KMS", trv::FormatC("%.02f", stop.km));
            AddText(*point, "STOPPOINT_TIME",
                    HoursMinutes(stop.start) + "-" + HoursMinutes(stop.end));
            AddText(*point, "STOPPOINT_NAME", stop.place != nullptr ? stop.place->name : "");
        }
    }
}

// `published`: the pair's figures of the published plan, which its late time and cost are.
void AddResource(TiXmlElement& resources, const CLorryDriver& pair, const CTruckTrips& trips,
                 const TSnapshotPair* published, bool withTrips)
{
    TiXmlElement* resource = AddElement(resources, "Resource");
    const CTruck* truck = pair.lorry != nullptr ? pair.lorry->truck : nullptr;
    const CTrailer* trailer = pair.lorry != nullptr ? pair.lorry->trailer : nullptr;
    TiXmlElement* truckElement = AddElement(*resource, "TRUCK");
    AddText(*truckElement, "TRUCK_CODE", truck != nullptr ? truck->code : "");
    AddText(*truckElement, "TRUCK_PLATE", truck != nullptr ? truck->plate : "");
    TiXmlElement* trailerElement = AddElement(*resource, "TRAILER");
    AddText(*trailerElement, "TRAILER_CODE", trailer != nullptr ? trailer->code : "");
    AddText(*trailerElement, "TRAILER_PLATE", trailer != nullptr ? trailer->plate : "");
    TiXmlElement* driver = AddElement(*resource, "DRIVER");
    AddText(*driver, "DRIVER_CODE", pair.driver != nullptr ? pair.driver->code : "");
    AddText(*driver, "DRIVER_NAME", pair.driver != nullptr ? pair.driver->name : "");

    const TVehicleLoadState& state = trips.loadState;
    TiXmlElement* figures = AddElement(*resource, "OPT_DATA");
    AddText(*figures, "TOTAL_KM", trv::FormatC("%.02f", state.totalKm));
    AddText(*figures, "EXTRA_WORKING_TIME",
            HoursMinutes(state.extraWorkingMinutes) + " (" +
                HoursMinutes(state.extraWorkingEndMinutes) + ")");
    AddText(*figures, "EXTRA_DRIVING_TIME", HoursMinutes(state.extraDrivingMinutes));
    AddText(*figures, "TIME_OUT_OF_TIME_WINDOWS",
            HoursMinutes(published ? published->lateMinutes : state.minutesOutOfWindows));
    AddText(*figures, "NUMBER_OF_TRIPS", trv::FormatC("%d", trips.GetTripCount()));
    AddText(*figures, "NUMBER_OF_LOADS", trv::FormatC("%d", state.numberOfLoads));
    AddText(*figures, "NUMBER_OF_CUSTOMERS", trv::FormatC("%d", state.numberOfCustomers));
    TiXmlElement* shown = AddElement(*resource, "SHOW_DATA");
    AddText(*shown, "WORKING_TIME", HoursMinutes(trips.totals.workingMinutes));
    AddText(*shown, "DRIVING_TIME", HoursMinutes(trips.totals.drivingMinutes));
    AddText(*shown, "TOTAL_COST",
            trv::FormatC("%.02f", published ? published->vehicleCost : trips.totals.totalCost));
    if (withTrips)
        AddTrips(*resource, trips);
}

} // namespace

std::string GeneraXMLVehiculos(const std::string& truckPlate, bool withTrips,
                               const TPlanSnapshot* plan)
{
    TiXmlDocument document;
    document.LinkEndChild(new TiXmlDeclaration("1.0", "utf-8", "yes"));
    TiXmlElement* root = AddElement(document, "Trevantor");
    root->SetAttribute("Version", UserParameters().ExeVersion);
    TiXmlElement* resources = AddElement(*root, "Resources");
    const CLorriesDrivers& pairs = Resources().pairs;
    const CWorkspaceTrips* decoded = plan != nullptr ? plan->DecodedTrips() : nullptr;
    if (decoded != nullptr) {
        CTruckTrips none;
        for (const int row : SelectedRows(pairs, truckPlate)) {
            const CTruckTrips* trips = PublishedPairTrips(plan, row);
            const TSnapshotPair* published =
                row < plan->PairCount() ? &plan->pairs[static_cast<std::size_t>(row)] : nullptr;
            AddResource(*resources, *pairs[row], trips != nullptr ? *trips : none, published,
                        withTrips);
        }
    }
    TiXmlPrinter printer;
    printer.SetStreamPrinting();
    document.Accept(&printer);
    return printer.CStr();
}
