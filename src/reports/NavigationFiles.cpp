// The navigation devices' itinerary files: one per vehicle or per trip, a record per located stop
// through the "TOM-TOM" definition.

#include "reports/NavigationFiles.h"

#include "KLV/Fetch.h"
#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "document/PlanSnapshot.h"
#include "document/TrevantorDoc.h"
#include "model/Locations.h"
#include "model/Resources.h"
#include "model/StopPoint.h"
#include "params/ParameterFiles.h"
#include "params/Parameters.h"
#include "platform/Path.h"
#include "platform/Profile.h"
#include "platform/ProgramFolder.h"
#include "platform/Text.h"
#include "platform/UserPrompt.h"
#include "reports/OutputPairs.h"
#include "reports/Reports.h"

#include <filesystem>
#include <span>
#include <system_error>

namespace {

constexpr const char* kItineraryDefinition = "TOM-TOM";
constexpr const char* kItineraryMethod = "CReports::GenerateTOMTOMFiles";

// A plate names a file inside the itinerary folder: no separator may take it elsewhere.
std::string PlateForFileName(std::string plate)
{
    for (char& character : plate)
        if (character == '/' || character == '\\')
            character = '_';
    return plate;
}

std::string ItineraryFolder()
{
    std::string folder =
        trv::GetProfileString("TomTom options", "OutputFolder", ".\\TomTom", ConfigurationFile());
    if (folder.starts_with('.'))
        folder = trv::GetProgramFolder() + "/" + folder;
    return trv::NormalizePath(folder);
}

// The definition opened for writing on `path`: the itinerary's own name replaces the
// definition's file, which only lends the base of the names.
bool OpenItinerary(CFetch& fetch, const std::string& path)
{
    if (!fetch.Init(kItineraryDefinition, "", "", FETCH_MODE_WRITE, "", "", "", 1, nullptr, "", "",
                    nullptr, 1) ||
        fetch.m_nKind != FETCH_KIND_ASCII)
        return false;
    fetch.m_mapFormat["FILENAME"] = path;
    fetch.m_nFolderFileKind = FETCH_KIND_ASCII;
    return fetch.OpenTextFile(FETCH_MODE_WRITE, path) != 0;
}

void ReportUnwritten(const std::string& path)
{
    TRV_TRACE(1, kItineraryMethod, "No se pudo escribir el itinerario %s", path.c_str());
    trv::GetUserPrompt().ShowMessage("Error_Abrir_Archivo",
                                     Translate("Error_Abrir_Archivo") + ": " + path,
                                     trv::MessageKind::Error);
}

// One record per located stop; the first and the last stop of the trip are kind 2 even when
// they are left out.
void WriteTripStops(CFetch& fetch, std::span<const TSnapshotStop> stops)
{
    const int last = static_cast<int>(stops.size()) - 1;
    for (int index = 0; index <= last; ++index) {
        fetch.ClearRecord();
        const TLocationData* place = stops[static_cast<size_t>(index)].place;
        if (!place || !place->IsLocated())
            continue;
        fetch.SetFieldString("TOM-TOM_LATITUDE", ItineraryCoordinate(place->coordinates.latitude));
        fetch.SetFieldString("TOM-TOM_LONGITUDE",
                             ItineraryCoordinate(place->coordinates.longitude));
        fetch.SetFieldString("TOM-TOM_NAME",
                             trv::FormatC("%s %s,%s %s", place->name.c_str(), place->street.c_str(),
                                          place->postcode.c_str(), place->city.c_str()));
        const int kind = index == 0 || index == last ? 2 : 0;
        // The devices' lines end in a separator: an empty last column puts it there, where a
        // separator inside the kind's value would be enclosed as text.
        fetch.SetFieldString("TOM-TOM_STOP_TYPE", trv::FormatC("%d", kind));
        fetch.SetFieldString("TOM-TOM_END", "");
        fetch.WriteRecord();
    }
}

// Writes the trips `first` .. `last` of the pair into one file.
void WriteItinerary(const std::string& path, const TPlanSnapshot& plan,
                    std::span<const TSnapshotTrip> trips)
{
    CFetch fetch;
    if (!OpenItinerary(fetch, path)) {
        ReportUnwritten(path);
        return;
    }
    for (const TSnapshotTrip& trip : trips)
        WriteTripStops(fetch, plan.TripStops(trip));
    if (!fetch.Close())
        ReportUnwritten(path);
}

} // namespace

std::string ItineraryCoordinate(double degrees)
{
    const std::string text = trv::FormatC("%f", degrees);
    const std::size_t point = text.find('.');
    if (point == std::string::npos)
        return text;
    return text.substr(0, point) + text.substr(point + 1, 5);
}

CItineraryNames::CItineraryNames(const std::string& folder, const std::string& definitionFile)
{
    const std::string path = trv::JoinPath(folder, definitionFile);
    const std::string name = trv::GetPathFileName(path);
    const std::size_t point = name.rfind('.');
    if (point == std::string::npos) {
        m_base = path;
        return;
    }
    m_base = path.substr(0, path.size() - name.size() + point);
    m_extension = name.substr(point + 1);
}

std::string CItineraryNames::Named(const std::string& suffix) const
{
    return m_extension.empty() ? m_base + suffix : m_base + suffix + "." + m_extension;
}

std::string CItineraryNames::VehicleFile(const std::string& plate) const
{
    return Named("-" + PlateForFileName(plate));
}

std::string CItineraryNames::TripFile(const std::string& plate, int tripNumber) const
{
    return Named(trv::FormatC("-%s-%02d", PlateForFileName(plate).c_str(), tripNumber));
}

void CReports::GenerateTOMTOMFiles()
{
    if (UserParameters().TomTomFiles == 0)
        return;
    CFetch probe;
    if (!probe.IsDefined(kItineraryDefinition) ||
        !probe.Init(kItineraryDefinition, "", "", FETCH_MODE_CONSULT, "", "", "", 1, nullptr, "",
                    "", nullptr, 1))
        return;
    const bool tripFiles = trv::GetProfileString("TomTom options", "OneTripOneFile", "YES",
                                                 ConfigurationFile()) == "YES";
    const std::string folder = ItineraryFolder();
    std::error_code ignored;
    std::filesystem::create_directory(folder, ignored);
    const CItineraryNames names(folder, probe.GetSetting("FILENAME"));
    probe.Close();

    ForEachOutputPair(m_document, [&](CLorryDriver& pair, const TPlanSnapshot& plan, int row) {
        const std::string plate = pair.GetTruckPlate();
        const std::span<const TSnapshotTrip> trips = plan.PairTrips(row);
        if (!tripFiles) {
            WriteItinerary(names.VehicleFile(plate), plan, trips);
            return;
        }
        for (std::size_t trip = 0; trip < trips.size(); ++trip)
            WriteItinerary(names.TripFile(plate, static_cast<int>(trip) + 1), plan,
                           trips.subspan(trip, 1));
    });
}
