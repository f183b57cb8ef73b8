#pragma once

#include "KLV/Geodesy.h"
#include "containers/SmartArray.h"
#include "model/Condicionantes.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CFieldRecord;

// Areas drawn on the map that impose a requirement value on every order whose customer lies
// inside them (orders in a town centre need a small truck, say). Zones belong to a company and
// live in the table "ZonasCondicionantes".

// A shape on the map; points are x longitude, y latitude in degrees.
class CFiguraGeometrica
{
  public:
    virtual ~CFiguraGeometrica() = default;
    virtual bool Contains(const CDoublePoint& point) const = 0;
    virtual std::unique_ptr<CFiguraGeometrica> Clone() const = 0;
};

// The map view's conversion of a point to screen coordinates.
using TPointToScreen = std::function<CDoublePoint(const CDoublePoint&)>;

class CCirculo : public CFiguraGeometrica
{
  public:
    CCirculo() = default;
    CCirculo(double centreLongitude, double centreLatitude, double radius)
        : longitude(centreLongitude), latitude(centreLatitude), radiusKm(radius)
    {
    }
    // The bound counts as inside.
    bool Contains(const CDoublePoint& point) const override;
    std::unique_ptr<CFiguraGeometrica> Clone() const override;
    // The radius in screen pixels at the map's current scale (0.009 degrees of latitude a km).
    double GetScreenRadius(const TPointToScreen& toScreen) const;

    double longitude = 0;
    double latitude = 0;
    double radiusKm = 0;
};

class CVectorNodos : public CSmartArray<CDoublePoint, CDoublePoint>
{
  public:
    // The vertices as a plain array, for drawing.
    std::vector<CDoublePoint> Copy() const;
};

class CPoligono : public CFiguraGeometrica
{
  public:
    // Even-odd rule; a point farther than "DistanciaMaximaTenerEnCuentaZonaCondicionantes" from
    // the first vertex is outside at the cost of one distance.
    bool Contains(const CDoublePoint& point) const override;
    std::unique_ptr<CFiguraGeometrica> Clone() const override;

    CVectorNodos vertices;
};

// The stored text of a polygon: "lon,lat|" per vertex in the C locale.
std::string FormatPolygonText(const CVectorNodos& vertices);
// Reads such a text; a last piece without its "|" still counts when it holds two numbers, and
// a malformed piece is skipped (traced).
void ParsePolygonText(std::string_view text, CVectorNodos& vertices);

enum ZoneKind : int
{
    ZONE_CIRCLE = 0,
    ZONE_POLYGON = 1, // any kind but 0 is read as a polygon
};

// One zone: its shape and the one requirement value orders inside it receive.
struct TZonaCondicionante
{
    TZonaCondicionante() = default;
    TZonaCondicionante(const TZonaCondicionante& other) { *this = other; }
    TZonaCondicionante& operator=(const TZonaCondicionante& other);

    bool Contains(const CDoublePoint& point) const { return shape && shape->Contains(point); }

    int kind = -1;                            // "TIPO_ZONA"
    double longitude = kNotLocatedCoordinate; // "COORDLON", the circle's centre
    double latitude = kNotLocatedCoordinate;  // "COORDLAT"
    std::unique_ptr<CFiguraGeometrica> shape; // "RADIO", "POLIGONO"
    int active = 1;                           // "ACTIVADO"
    int stored = 0;                           // written and its identifier read back
    int id = -1;                              // "ID"; -1 until read back
    std::string requirementName;              // "NOMBRE_CONDICIONANTE"
    std::string requirementText;              // "VALOR_CONDICIONANTE_TXT", for display
    TRequirementValues values;                // "VALOR_CONDICIONANTE"; others any value
};

// The program-wide zone list, in the order zones were added, and its table.
class CZonaCondicionante
{
  public:
    void AppendZone(const TZonaCondicionante& zone);
    // Nothing for a position outside the list.
    void RemoveAt(int position);
    void ClearZones() { m_zones.clear(); }
    int GetCount() const { return static_cast<int>(m_zones.size()); }
    TZonaCondicionante& GetZone(int position) { return *m_zones[static_cast<size_t>(position)]; }
    const TZonaCondicionante& GetZone(int position) const
    {
        return *m_zones[static_cast<size_t>(position)];
    }

    // ---- Orders -----------------------------------------------------------------------------
    // Every active zone's value into every order inside it, zones in list order.
    void CompruebaZonaCondicionante() const;
    // The zone's requirement taken from (`remove`) or given to every order inside it, active or
    // not. A requirement name that is no definition changes nothing.
    void Borra_ActivaZonaCondicionantes(const TZonaCondicionante& zone, bool remove) const;

    // ---- The company's table ----------------------------------------------------------------
    // The definitions file the table is reached through; empty: the program's.
    void SetDefinitionFile(std::string file) { m_definitionFile = std::move(file); }
    // The company's zones replace the list (left empty when the table cannot be read).
    void SearchInDatabase();
    // Writes a new zone; the list's last zone (the caller appended it) takes the identifier
    // read back and the stored flag. True when written.
    bool SaveNewZone(const TZonaCondicionante& zone);
    // Writes the zone again, by its identifier when it has one.
    bool UpdateZone(const TZonaCondicionante& zone);
    // Deletes the company's row of the zone: by identifier, else by name and centre.
    bool DeleteZone(const TZonaCondicionante& zone);
    // Sets the zone's fields and writes the record.
    bool WriteZone(CFieldRecord& record, const TZonaCondicionante& zone) const;
    // The highest identifier of the company's rows with the zone's name and centre; -1 when
    // none can be read.
    int ReadBackId(const TZonaCondicionante& zone) const;

  private:
    bool WriteRow(const TZonaCondicionante& zone, bool withId, const char* method);
    std::vector<std::unique_ptr<TZonaCondicionante>> m_zones;
    std::string m_definitionFile;
};
