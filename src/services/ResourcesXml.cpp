/*
 * Builds an XML text listing lorry-drivers with their truck, trailer, driver and planned figures.
 * GeneraXMLVehiculos gets row numbers from SelectedRows, and AddResource writes one element per
 * row, handing over to AddTrips when trips are wanted. The same row number indexes both the
 * resource list and the plan snapshot, so codes and plates come from the first, figures and trips
 * from the second. The elements form a TinyXML tree that is printed once, at the end.
 */
#include "services/ResourcesXml.h"

#include "document/PlanSnapshot.h"
#include "model/Resources.h"
#include "model/StopPoint.h"
#include "model/Trailer.h"
#include "params/Parameters.h"
#include "platform/Text.h"

#include <span>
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

// Hours are not wrapped at a day, so long totals and times past midnight keep counting: 605 gives
// "10:05" and 1500 gives "25:00".
std::string HoursMinutes(int minutes)
{
    return trv::FormatC("%02d:%02d", minutes / 60, minutes % 60);
}

// A child element holding only its text, written "<NAME>text</NAME>" also when empty.
void AddText(TiXmlElement& parent, const char* name, const std::string& text)
{
    // LinkEndChild hands the node over to its parent, which deletes it later. The text node is
    // linked even for an empty string, because TinyXML prints an element without children as one
    // self-closed tag.
    auto* element = new TiXmlElement(name);
    element->LinkEndChild(new TiXmlText(text));
    parent.LinkEndChild(element);
}

// The returned pointer stays owned by the parent and serves only to add children, so it must not
// be deleted or used once the document is gone. The parent is a TiXmlNode so that the document
// itself can take the root.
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
    // Each search resumes one row past the last hit, so several pairs sharing a truck plate are
    // all returned. A negative result ends the loop, and a plate without a match gives an empty
    // list.
    for (int row = pairs.FindByTruckPlate(wanted, 0, pairs.GetSize(), true, false); row >= 0;
         row = pairs.FindByTruckPlate(wanted, row + 1, pairs.GetSize(), true, false))
        rows.push_back(row);
    return rows;
}

// Trips are numbered from 1 in snapshot order. A trip whose stops are all skipped still gets its
// TRIP element, with an empty STOPPOINTS.
void AddTrips(TiXmlElement& resource, const TPlanSnapshot& plan, int row)
{
    TiXmlElement* list = AddElement(resource, "TRIPS");
    const std::span<const TSnapshotTrip> trips = plan.PairTrips(row);
    for (std::size_t t = 0; t < trips.size(); ++t) {
        TiXmlElement* trip = AddElement(*list, "TRIP");
        AddText(*trip, "TRIP_NUMBER", trv::FormatC("%d", static_cast<int>(t) + 1));
        TiXmlElement* stops = AddElement(*trip, "STOPPOINTS");
        int number = 0;
        for (const TSnapshotStop& stop : plan.TripStops(trips[t])) {
            // The skip comes before the counter is raised, so the numbers written have no gaps:
            // kinds 1, 6, 2 become stops 1 and 2.
            if (IsSkippedStopType(stop.kind))
                continue;
            TiXmlElement* point = AddElement(*stops, "STOPPOINT");
            // The precision pads to at least two digits, so kind 5 is written "05".
            AddText(*point, "STOPPOINT_TYPE", trv::FormatC("%.02d", stop.kind));
            AddText(*point, "STOPPOINT_NUMBER", trv::FormatC("%d", ++number));
            AddText(*point, "KMS", trv::FormatC("%.02f", stop.km));
            AddText(*point, "STOPPOINT_TIME",
                    HoursMinutes(stop.startMinute) + "-" + HoursMinutes(stop.endMinute));
            AddText(*point, "STOPPOINT_NAME", stop.place != nullptr ? stop.place->name : "");
        }
    }
}

void AddResource(TiXmlElement& resources, const CLorryDriver& pair, const TPlanSnapshot& plan,
                 int row, bool withTrips)
{
    TiXmlElement* resource = AddElement(resources, "Resource");
    // A pair may lack a lorry, and a lorry its truck or trailer. A missing link gives null here
    // and empty texts below, so the elements are there for every resource.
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

    // A row outside the published plan shows zeros.
    const TSnapshotPair figuresOf =
        row < plan.PairCount() ? plan.pairs[static_cast<std::size_t>(row)] : TSnapshotPair{};
    TiXmlElement* figures = AddElement(*resource, "OPT_DATA");
    AddText(*figures, "TOTAL_KM", trv::FormatC("%.02f", figuresOf.evaluatedKm));
    // Two durations share one text: 90 and 20 minutes become "01:30 (00:20)".
    AddText(*figures, "EXTRA_WORKING_TIME",
            HoursMinutes(figuresOf.extraWorkingMinutes) + " (" +
                HoursMinutes(figuresOf.extraWorkingEndMinutes) + ")");
    AddText(*figures, "EXTRA_DRIVING_TIME", HoursMinutes(figuresOf.extraDrivingMinutes));
    AddText(*figures, "TIME_OUT_OF_TIME_WINDOWS", HoursMinutes(figuresOf.lateMinutes));
    AddText(*figures, "NUMBER_OF_TRIPS", trv::FormatC("%d", figuresOf.tripCount));
    AddText(*figures, "NUMBER_OF_LOADS", trv::FormatC("%d", figuresOf.loads));
    AddText(*figures, "NUMBER_OF_CUSTOMERS", trv::FormatC("%d", figuresOf.customers));
    TiXmlElement* shown = AddElement(*resource, "SHOW_DATA");
    AddText(*shown, "WORKING_TIME", HoursMinutes(figuresOf.workingMinutes));
    AddText(*shown, "DRIVING_TIME", HoursMinutes(figuresOf.drivingMinutes));
    // The pair's cost of the published plan, as the statistics and the status bar count it.
    AddText(*shown, "TOTAL_COST", trv::FormatC("%.02f", figuresOf.vehicleCost));
    if (withTrips)
        AddTrips(*resource, plan, row);
}

} // namespace

std::string GeneraXMLVehiculos(const std::string& truckPlate, bool withTrips,
                               const TPlanSnapshot* plan)
{
    TiXmlDocument document;
    // The declaration is linked before the root because XML allows nothing ahead of it.
    document.LinkEndChild(new TiXmlDeclaration("1.0", "utf-8", "yes"));
    TiXmlElement* root = AddElement(document, "Trevantor");
    root->SetAttribute("Version", UserParameters().ExeVersion);
    TiXmlElement* resources = AddElement(*root, "Resources");
    const CLorriesDrivers& pairs = Resources().pairs;
    if (plan != nullptr)
        for (const int row : SelectedRows(pairs, truckPlate))
            AddResource(*resources, *pairs[row], *plan, row, withTrips);
    TiXmlPrinter printer;
    printer.SetStreamPrinting();
    document.Accept(&printer);
    // The characters belong to the printer, so they are copied into the returned string before the
    // printer is destroyed.
    return printer.CStr();
}
