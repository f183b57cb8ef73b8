/*
 * Keeps map zones, circles or polygons, that give requirement values to the orders whose customer
 * lies inside, and stores them in a table by company. SearchInDatabase fills the list,
 * CompruebaZonaCondicionante copies the values of its active zones into the orders, and
 * Borra_ActivaZonaCondicionantes applies or takes back a single zone. Both work on the shared
 * orders under a CStepLock. Points carry longitude in x and latitude in y throughout. List and
 * table change separately: AppendZone and RemoveAt touch only memory, while saving, updating and
 * deleting write rows, and SaveNewZone also puts the new row's id into the list.
 */
#include "model/ConditioningZones.h"

#include "KLV/AppGlobals.h"
#include "KLV/CriticalSection.h"
#include "KLV/Fetch.h"
#include "KLV/FetchFilter.h"
#include "KLV/Trace.h"
#include "KLV/Utils.h"
#include "model/CompanyTable.h"
#include "model/ModelContext.h"
#include "model/NoCombinable.h"
#include "params/FetchFieldRecord.h"
#include "params/Parameters.h"
#include "platform/Text.h"

#include <cmath>

// ---- Shapes -------------------------------------------------------------------------------------

bool CCirculo::Contains(const CDoublePoint& point) const
{
    // The centre is passed as longitude, latitude to match the x, y order of the point.
    return CNoCombinable::IsInRadius({point.x, point.y}, {longitude, latitude}, radiusKm);
}

std::unique_ptr<CFiguraGeometrica> CCirculo::Clone() const
{
    return std::make_unique<CCirculo>(*this);
}

// Projects the centre and a point radiusKm further north, and takes their vertical distance. A
// radius of 10 km moves the second point by 0.09 degrees of latitude.
double CCirculo::GetScreenRadius(const TPointToScreen& toScreen) const
{
    constexpr double kDegreesLatitudePerKm = 0.009;
    const CDoublePoint centre = toScreen({longitude, latitude});
    const CDoublePoint edge = toScreen({longitude, latitude + radiusKm * kDegreesLatitudePerKm});
    // Screen y may grow downwards, which would make the difference negative.
    return std::fabs(edge.y - centre.y);
}

std::vector<CDoublePoint> CVectorNodos::Copy() const
{
    std::vector<CDoublePoint> points;
    points.reserve(static_cast<size_t>(GetSize()));
    for (int i = 0; i < GetSize(); ++i)
        points.push_back((*this)[i]);
    return points;
}

bool CPoligono::Contains(const CDoublePoint& point) const
{
    const int count = vertices.GetSize();
    // An empty polygon contains nothing, and the distance test below needs a first vertex.
    if (count == 0)
        return false;
    // The distance is measured from the first vertex, not from the centre or the nearest edge. A
    // point at or beyond the limit counts as outside even when the outline surrounds it, so the
    // parameter has to exceed the extent of the zones in use.
    if (GreatCircleDistanceKm(point, vertices[0]) >=
        UserParameters().DistanciaMaximaTenerEnCuentaZonaCondicionantes)
        return false;
    // Even-odd rule: each edge crossed by a ray running from the point towards greater x flips the
    // result. For the square (0,0), (4,0), (4,4), (0,4) and the point (1,2), the left edge is met
    // at x 0, which is not beyond 1, and the right edge at x 4, which is, so one flip gives
    // inside.
    bool inside = false;
    // j trails i by one and starts at the last vertex, so the outline closes itself and the first
    // vertex need not be repeated at the end.
    for (int i = 0, j = count - 1; i < count; j = i++) {
        const CDoublePoint& a = vertices[i];
        const CDoublePoint& b = vertices[j];
        // The two y tests differ only when the edge spans the point's y, so a horizontal edge is
        // never divided by its zero height. The strict comparison on both ends also makes a vertex
        // shared by two edges count once when the outline passes through it.
        if ((point.y < a.y) != (point.y < b.y) &&
            point.x < (point.y - a.y) * (b.x - a.x) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

// The copy gets its own vertices, so editing one polygon leaves the other alone.
std::unique_ptr<CFiguraGeometrica> CPoligono::Clone() const
{
    auto copy = std::make_unique<CPoligono>();
    for (int i = 0; i < vertices.GetSize(); ++i)
        copy->vertices.Add(vertices[i]);
    return copy;
}

// Writes "x,y|" for each vertex, with a bar after the last one too; no vertices give an empty
// text. ParsePolygonText reads this form back.
std::string FormatPolygonText(const CVectorNodos& vertices)
{
    std::string text;
    for (int i = 0; i < vertices.GetSize(); ++i)
        text += trv::FormatDouble(vertices[i].x) + "," + trv::FormatDouble(vertices[i].y) + "|";
    return text;
}

// Appends to the vertices without clearing them, so the caller passes an empty vector for a fresh
// polygon.
void ParsePolygonText(std::string_view text, CVectorNodos& vertices)
{
    while (!text.empty()) {
        const size_t bar = text.find('|');
        const std::string_view piece = text.substr(0, bar);
        // Without a further bar the rest becomes empty and ends the loop. For "1,2|3,4|" the text
        // is empty after the second bar, so the closing bar adds no vertex.
        text = bar == std::string_view::npos ? std::string_view{} : text.substr(bar + 1);
        const size_t comma = piece.find(',');
        CDoublePoint vertex;
        // A piece counts only with a comma and two readable numbers. A bad one is traced and
        // dropped, and its neighbours are then joined directly.
        if (comma == std::string_view::npos ||
            !trv::TryParseDouble(trv::Trim(piece.substr(0, comma)), vertex.x) ||
            !trv::TryParseDouble(trv::Trim(piece.substr(comma + 1)), vertex.y)) {
            TRV_TRACE(1, "ParsePolygonText", "vertex \"%.*s\" skipped",
                      static_cast<int>(piece.size()), piece.data());
            continue;
        }
        vertices.Add(vertex);
    }
}

// ---- Zones --------------------------------------------------------------------------------------

TZonaCondicionante& TZonaCondicionante::operator=(const TZonaCondicionante& other)
{
    // Assigning a zone to itself would otherwise reset its values in Init before they are copied.
    if (this == &other)
        return *this;
    kind = other.kind;
    longitude = other.longitude;
    latitude = other.latitude;
    // The shape is cloned because each zone owns its own; a zone without a shape stays without
    // one.
    shape = other.shape ? other.shape->Clone() : nullptr;
    active = other.active;
    stored = other.stored;
    id = other.id;
    requirementName = other.requirementName;
    requirementText = other.requirementText;
    // CopyFrom copies only within both slot counts, so the target first takes the count of the
    // source. Init also clears old values that the source leaves undefined.
    values.Init(other.values.GetCount());
    values.CopyFrom(other.values, true);
    return *this;
}

// Stores a copy, which lets SearchInDatabase fill one zone object again for every record.
void CZonaCondicionante::AppendZone(const TZonaCondicionante& zone)
{
    m_zones.push_back(std::make_unique<TZonaCondicionante>(zone));
}

void CZonaCondicionante::RemoveAt(int position)
{
    // Positions outside the list are ignored. After a removal the later zones move down by one.
    if (position < 0 || position >= GetCount())
        return;
    m_zones.erase(m_zones.begin() + position);
}

// ---- Orders -------------------------------------------------------------------------------------

namespace {

CDoublePoint CustomerPoint(const COrder& order)
{
    const auto& coordinates = order.customer.location.coordinates;
    return {coordinates.longitude, coordinates.latitude};
}

} // namespace

// Applies every active zone to every order. Values are only added here; none is reset when a
// customer is no longer inside a zone.
void CZonaCondicionante::CompruebaZonaCondicionante() const
{
    // Without zones there is nothing to apply, so the lock is not taken.
    if (m_zones.empty())
        return;
    COrders& orders = ModelContext().orders;
    CStepLock lock("CZonaCondicionante::CompruebaZonaCondicionante");
    for (int i = 0; i < orders.GetSize(); ++i) {
        COrder& order = *orders[i];
        const CDoublePoint point = CustomerPoint(order);
        // Zones are applied in list order, so where two of them overlap and define the same
        // requirement, the later one wins.
        for (const auto& zone : m_zones)
            if (zone->active && zone->Contains(point))
                order.requirements.CopyFrom(zone->values, true);
    }
}

// Applies one zone to the orders inside it, or takes its requirement back. The zone's active flag
// is not consulted, so the caller decides. A requirement name without a definition changes nothing
// in either direction.
void CZonaCondicionante::Borra_ActivaZonaCondicionantes(const TZonaCondicionante& zone,
                                                        bool remove) const
{
    const int requirement = ModelContext().requirementDefinitions.FindByName(zone.requirementName);
    if (requirement < 0)
        return;
    COrders& orders = ModelContext().orders;
    CStepLock lock("CZonaCondicionante::Borra_ActivaZonaCondicionantes");
    for (int i = 0; i < orders.GetSize(); ++i) {
        COrder& order = *orders[i];
        if (!zone.Contains(CustomerPoint(order)))
            continue;
        // Applying copies every defined slot of the zone, while removing resets only the slot of
        // the named requirement.
        if (!remove)
            order.requirements.CopyFrom(zone.values, true);
        else if (requirement < order.requirements.GetCount())
            order.requirements.SetValue(requirement, kAnyRequirementValue);
    }
}

// ---- The company's table ------------------------------------------------------------------------

namespace {

constexpr const char* kZonesReadDefinition = "ZONASCONDICIONANTES_READ";
constexpr const char* kZonesWriteDefinition = "ZONASCONDICIONANTES_WRITE";

} // namespace

void CZonaCondicionante::SearchInDatabase()
{
    constexpr const char* kMethod = "CZonaCondicionante::SearchInDatabase";
    // The list is emptied before the table is opened, so a failed open leaves no zones rather than
    // the earlier ones.
    ClearZones();
    const CListaCondicionantes& definitions = ModelContext().requirementDefinitions;
    CFetchRecordSource source(m_definitionFile);
    std::unique_ptr<CFieldRecord> record =
        source.Open(kZonesReadDefinition,
                    {.mode = TFieldRecordMode::read, .filter = company_table::CompanyFilter()});
    TRV_TRACE(2, kMethod, "Abierta BD Zonas Condicionantes");
    if (!record) {
        TRV_TRACE(1, kMethod, "%s cannot be opened", kZonesReadDefinition);
        return;
    }
    TZonaCondicionante zone;
    // One slot per current definition; the requirement definitions must therefore be loaded before
    // the zones.
    zone.values.Init(definitions.GetSize());
    while (!record->IsEOF()) {
        // Without a record to read, control goes back to the end test.
        if (!record->MoveNext())
            continue;
        TRV_TRACE(2, kMethod, "Leído uno");
        // The same zone object serves all records, so the value of the previous one must go before
        // the next is merged.
        zone.values.ResetAll();
        zone.id = record->GetFieldInt("ID", -1, -1, -1, {});
        zone.longitude = record->GetFieldDouble("COORDLON", kNotLocatedCoordinate, {});
        zone.latitude = record->GetFieldDouble("COORDLAT", kNotLocatedCoordinate, {});
        zone.kind = record->GetFieldInt("TIPO_ZONA", -1, -1, -1, {});
        zone.requirementName = record->GetFieldString("NOMBRE_CONDICIONANTE", "", -1, {});
        zone.requirementText = record->GetFieldString("VALOR_CONDICIONANTE_TXT", "", -1, {});
        definitions.MergeValue(*record, definitions.FindByName(zone.requirementName), zone.values,
                               0);
        zone.active = record->GetFieldBool("ACTIVADO", 1, {}) != 0 ? 1 : 0;
        // Marks the zone as having a row in the table.
        zone.stored = 1;
        if (zone.kind == ZONE_CIRCLE) {
            zone.shape = std::make_unique<CCirculo>(zone.longitude, zone.latitude,
                                                    record->GetFieldDouble("RADIO", 0, {}));
        } else {
            // Any kind other than ZONE_CIRCLE, including a missing one read as -1, is loaded as a
            // polygon.
            auto polygon = std::make_unique<CPoligono>();
            ParsePolygonText(record->GetFieldString("POLIGONO", "", -1, {}), polygon->vertices);
            zone.shape = std::move(polygon);
        }
        AppendZone(zone);
    }
    TRV_TRACE(2, kMethod, "Voy a cerrar BD Zonas Condicionantes");
    record->Close();
}

namespace {

// Fills the columns common to new and updated rows. The ID is left to WriteRow, which knows
// whether it is wanted.
void WriteZoneFields(CFieldRecord& record, const TZonaCondicionante& zone)
{
    const CListaCondicionantes& definitions = ModelContext().requirementDefinitions;
    const TFieldWrite write;
    record.SetFieldDouble("COORDLON", zone.longitude, write);
    record.SetFieldDouble("COORDLAT", zone.latitude, write);
    record.SetFieldInt("TIPO_ZONA", zone.kind, -1, -1, write);
    record.SetFieldString("NOMBRE_CONDICIONANTE", zone.requirementName, -1, write);
    record.SetFieldString("VALOR_CONDICIONANTE_TXT", zone.requirementText, -1, write);
    definitions.WriteValue(record, zone.values, definitions.FindByName(zone.requirementName),
                           "VALOR_CONDICIONANTE");
    // Every polygon keeps its vertices, whatever its kind number says.
    const auto* polygon = dynamic_cast<const CPoligono*>(zone.shape.get());
    // A cast of a missing shape gives null, so a zone without one is written with an empty outline
    // and radius 0.
    const auto* circle = dynamic_cast<const CCirculo*>(zone.shape.get());
    record.SetFieldString("POLIGONO", polygon ? FormatPolygonText(polygon->vertices) : "", -1,
                          write);
    // The radius needs both the circle kind and a circle shape; otherwise 0 is stored.
    record.SetFieldDouble("RADIO", zone.kind == ZONE_CIRCLE && circle ? circle->radiusKm : 0,
                          write);
    // The company is the one in use at the time of writing, as the zone itself names none.
    record.SetFieldString("CLIENTE", trv::GetCompanyInUse(), -1, write);
    record.SetFieldBool("ACTIVADO", zone.active != 0, write);
}

} // namespace

// Writes into a record the caller has already opened; WriteRow is the path that goes through the
// company table.
bool CZonaCondicionante::WriteZone(CFieldRecord& record, const TZonaCondicionante& zone) const
{
    WriteZoneFields(record, zone);
    return record.WriteRecord();
}

bool CZonaCondicionante::WriteRow(const TZonaCondicionante& zone, bool withId, const char* method)
{
    return company_table::WriteRow(m_definitionFile, kZonesWriteDefinition, method,
                                   [&](CFieldRecord& record) {
                                       // A new zone is written without an ID, and SaveNewZone
                                       // reads it back afterwards. An update sets it only when it
                                       // is positive.
                                       if (withId && zone.id > 0)
                                           record.SetFieldInt("ID", zone.id, -1, -1, {});
                                       WriteZoneFields(record, zone);
                                   });
}

// Call this after AppendZone for the same zone: the id read back goes to the last zone of the
// list, not to the argument. With an empty list the row is written and no id is kept.
bool CZonaCondicionante::SaveNewZone(const TZonaCondicionante& zone)
{
    if (!WriteRow(zone, false, "CZonaCondicionante::SaveNewZone"))
        return false;
    if (!m_zones.empty()) {
        TZonaCondicionante& last = *m_zones.back();
        last.id = ReadBackId(zone);
        last.stored = 1;
    }
    return true;
}

bool CZonaCondicionante::UpdateZone(const TZonaCondicionante& zone)
{
    return WriteRow(zone, true, "CZonaCondicionante::UpdateZone");
}

// Finds the new row by company, requirement name and position, since the write itself returns no
// id. When several rows match, the highest id is taken.
int CZonaCondicionante::ReadBackId(const TZonaCondicionante& zone) const
{
    const std::string filter = company_table::CompanyFilter() + " AND NOMBRE_CONDICIONANTE=" +
                               QuoteFilterValue(zone.requirementName) + " AND " +
                               company_table::Near("COORDLON", zone.longitude) + " AND " +
                               company_table::Near("COORDLAT", zone.latitude);
    return company_table::HighestId(m_definitionFile, kZonesReadDefinition, filter);
}

bool CZonaCondicionante::DeleteZone(const TZonaCondicionante& zone)
{
    company_table::CDeleteStatement statement(m_definitionFile, kZonesWriteDefinition,
                                              "CZonaCondicionante::DeleteZone");
    // The id names one row. Without it the requirement name and position are used, which can match
    // several zones stored at the same place.
    if (zone.id > 0) {
        statement.Equals("ID", zone.id);
    } else {
        statement.EqualsText("NOMBRE_CONDICIONANTE", zone.requirementName);
        statement.Near("COORDLON", zone.longitude);
        statement.Near("COORDLAT", zone.latitude);
    }
    return statement.Execute();
}
