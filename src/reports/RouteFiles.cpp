// The drivers' route files and the stop-point output.

#include "KLV/Fetch.h"
#include "KLV/Trace.h"
#include "document/PlanCatalogue.h"
#include "document/PlanSnapshot.h"
#include "document/TrevantorDoc.h"
#include "model/OrderLine.h"
#include "model/Resources.h"
#include "model/StopPoint.h"
#include "model/Trailer.h"
#include "model/Trip.h"
#include "params/FetchFieldRecord.h"
#include "params/ParameterFiles.h"
#include "params/TrevantorVariables.h"
#include "platform/DurableFile.h"
#include "platform/Path.h"
#include "platform/Profile.h"
#include "platform/ProgramFolder.h"
#include "platform/Text.h"
#include "reports/OutputPairs.h"
#include "reports/Reports.h"
#include "reports/RouteFileText.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

constexpr const char* kStopPointsName = "STOP_POINTS_OUTPUT";

// A driver code names a folder of its own: nothing that climbs out of the route folder.
bool IsSafeFolderName(const std::string& name)
{
    return name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

void MakeFolder(const std::string& folder)
{
    std::error_code ignored;
    std::filesystem::create_directory(folder, ignored);
}

// The file's content as key-by-key writes find it: none when missing, none (traced) when it is
// not a route file, so the writes replace it.
TRouteFileContent ExistingRouteFile(const std::string& path)
{
    TRouteFileContent content;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return content;
    std::ostringstream text;
    text << in.rdbuf();
    if (!ParseRouteFile(text.str(), content))
        TRV_TRACE(1, "CReports::WriteRouteFile", "%s no es un fichero de ruta: se reemplaza",
                  path.c_str());
    return content;
}

bool IsStationKey(const std::string& key)
{
    constexpr std::string_view kStation = "STATION";
    return key.size() > kStation.size() &&
           trv::EqualsNoCase(std::string_view(key).substr(0, kStation.size()), kStation) &&
           key.find_first_not_of("0123456789", kStation.size()) == std::string::npos;
}

// The stations of an earlier plan go: one this plan no longer has would send the driver to a
// customer nobody planned. What else the terminals keep in the file stays.
void DropStations(TRouteFileContent& content)
{
    for (TRouteFileSection& section : content)
        std::erase_if(section.keys, [](const auto& key) { return IsStationKey(key.first); });
}

} // namespace

// The stations each route file receives during one pass, in the order they were written: one
// file holds every stop of its driver's day, trip after trip. A large plan's pass holds tens of
// thousands of them up to the flush, so a station keeps its point and its name's end in the
// file's one buffer of names; the texts are made only as the file is written.
class CRouteFileBatch
{
  public:
    // The station of the next stop of the file: the last one again for the same visit.
    int NextStation(const std::string& path, bool sameVisit)
    {
        TRouteFile& file = m_files[path];
        if (!sameVisit || file.stations == 0)
            ++file.stations;
        return file.stations;
    }

    void Add(const std::string& path, const std::string& dateText, int station,
             const TGeoCoordinate& point, const std::string& name)
    {
        TRouteFile& file = m_files[path];
        // One path is one driver's day: its date is the same for every station.
        file.dateText = dateText;
        file.names += name;
        file.writes.push_back(
            {point.longitude, point.latitude, station, static_cast<unsigned>(file.names.size())});
    }

    // Each file gets the day's stations of this pass and no other. The files are made durable
    // a batch at a time: one by one, a large plan's thousands of them waited minutes on the disk.
    void Flush()
    {
        constexpr std::size_t kFilesPerBatch = 512;
        std::vector<trv::TDurableFile> texts;
        texts.reserve(std::min(m_files.size(), kFilesPerBatch));
        while (!m_files.empty()) {
            texts.clear();
            while (!m_files.empty() && texts.size() < kFilesPerBatch) {
                auto first = m_files.begin();
                texts.push_back({first->first, NewText(first->first, first->second)});
                m_files.erase(first);
            }
            WriteBatch(texts);
        }
    }

  private:
    struct TStationWrite
    {
        double longitude;
        double latitude;
        int station;
        unsigned nameEnd;
    };

    struct TRouteFile
    {
        std::string dateText;
        std::string names;
        std::vector<TStationWrite> writes;
        int stations = 0;
    };

    // The keys go in as they were written: the route name first, then each station's point and
    // name (a station written again for the same visit replaces its values where they stand).
    static std::string NewText(const std::string& path, const TRouteFile& file)
    {
        TRouteFileContent content = ExistingRouteFile(path);
        DropStations(content);
        if (!file.writes.empty())
            SetRouteFileKey(content, "CLIENT", "ROUTENAME", file.dateText);
        std::size_t nameStart = 0;
        for (const TStationWrite& write : file.writes) {
            const std::string key = "STATION" + std::to_string(write.station);
            SetRouteFileKey(content, "COORDINATES", key,
                            trv::FormatC("%f,%f", write.longitude, write.latitude));
            SetRouteFileKey(
                content, "DESCRIPTION", key,
                std::string_view(file.names).substr(nameStart, write.nameEnd - nameStart));
            nameStart = write.nameEnd;
        }
        return RouteFileText(content);
    }

    static void WriteBatch(const std::vector<trv::TDurableFile>& texts)
    {
        const std::vector<std::string> reasons = trv::WriteFilesDurably(texts);
        for (std::size_t i = 0; i < texts.size(); ++i)
            if (!reasons[i].empty())
                TRV_TRACE(1, "CReports::WriteRouteFile", "No se pudo escribir %s: %s",
                          texts[i].target.c_str(), reasons[i].c_str());
    }

    std::map<std::string, TRouteFile> m_files;
};

CReports::~CReports()
{
    FlushRouteFiles();
}

void CReports::FlushRouteFiles()
{
    if (m_routeFiles)
        m_routeFiles->Flush();
}

std::string RouteFilesFolder()
{
    const std::string folder =
        trv::NormalizePath(trv::GetProfileString("PDA", "Path", "", ConfigurationFile()));
    if (folder.empty() || trv::IsAbsolutePath(folder))
        return folder;
    return trv::JoinPath(trv::GetProgramFolder(), folder);
}

void CReports::WriteRouteFile(const std::string& driverCode, const trv::OleDate& date,
                              const CCustomer& customer, bool sameVisit)
{
    const std::string folder = RouteFilesFolder();
    if (folder.empty() || driverCode.empty())
        return;
    if (!IsSafeFolderName(driverCode)) {
        TRV_TRACE(1, "CReports::WriteRouteFile", "Codigo de conductor no valido como carpeta: %s",
                  driverCode.c_str());
        return;
    }
    const std::string driverFolder = trv::JoinPath(folder, driverCode);
    MakeFolder(folder);
    MakeFolder(driverFolder);
    // An unset date goes into the zero date's file, as a station without times does.
    const trv::OleDate day = date.IsValid() ? date : trv::OleDate();
    const std::string dateText =
        trv::FormatC("%02d%02d%04d", day.GetDay(), day.GetMonth(), day.GetYear());
    const std::string path = trv::JoinPath(driverFolder, dateText + ".BCR");
    if (!m_routeFiles)
        m_routeFiles = std::make_shared<CRouteFileBatch>();
    const int station = m_routeFiles->NextStation(path, sameVisit);
    m_routeFiles->Add(path, dateText, station, customer.location.coordinates,
                      customer.location.name);
}

void CReports::GeneraStopPointsOutput()
{
    if (!m_document.ClaimSaveStopPoints()) {
        TRV_TRACE(2, "CReports::GeneraStopPointsOutput", "%s ya escrita en este grabado",
                  kStopPointsName);
        return;
    }
    const bool withPauses =
        trv::GetProfileInt("Parameters", "ReportsWithStops", 0, ParamsFilePath) != 0;
    CFetch fetch;
    if (!fetch.IsDefined(kStopPointsName) || !fetch.Init(kStopPointsName, "", "", FETCH_MODE_WRITE))
        return;
    int rows = 0;
    CTrevantorVariables& variables = TrevantorVariables();
    CFetchFieldRecord record(fetch);
    ForEachOutputPair(m_document, [&](CLorryDriver& pair, const TPlanSnapshot& plan, int row) {
        const CPlanCatalogue catalogue(plan);
        if (!catalogue.HasRows())
            return;
        pair.CalculateFields(0);
        for (const TSnapshotTrip& trip : plan.PairTrips(row))
            for (const TSnapshotStop& stop : plan.TripStops(trip)) {
                fetch.ClearRecord();
                if (!withPauses && IsPauseStopType(stop.kind))
                    continue;
                catalogue.WriteStopColumns(stop, stop.km, record);
                if (stop.place)
                    variables.WriteEntity(ENTITY_LOCATION, *stop.place, record, 0);
                WritePairColumns(pair, record);
                catalogue.WriteTripTotalsColumns(row, record);
                catalogue.WriteLorryTotalsColumns(row, record);
                fetch.WriteRecord();
                ++rows;
            }
    });
    if (!fetch.Close()) {
        TRV_TRACE(1, "CReports::GeneraStopPointsOutput", "%s no se pudo completar",
                  kStopPointsName);
        return;
    }
    TRV_TRACE(2, "CReports::GeneraStopPointsOutput", "%s escrita: %d filas", kStopPointsName, rows);
}
