#pragma once

#include "KLV/Geodesy.h"

#include <climits>
#include <functional>
#include <optional>
#include <string>

// The map's coordinates without Qt: Web Mercator metres as map units, the viewport that shows an
// extent in a window of pixels, the fit margins, the [MapView] extent and the print mapping.
// Map units grow to the east and to the north: a rectangle's top is its larger y.

namespace trv::map {

// The coordinate systems that cross the map's boundary as integers.
enum TCoordinateSystem : int
{
    kPixels = 1,
    kMapUnits = 3,
    kDegrees100000 = 4,
};

inline constexpr double kEarthRadiusMetres = 6378137.0;
// Half the width of the projected world.
inline constexpr double kWorldHalfMetres = 20037508.342789244;
// The latitude where the projected world is square.
inline constexpr double kMaxLatitude = 85.0511287798066;
inline constexpr int kTileSize = 256;
// Metres a pixel at tile zoom 0.
inline constexpr double kZoom0MetresPerPixel = 2.0 * kWorldHalfMetres / kTileSize;
inline constexpr int kMaxTileZoom = 19;

struct TMapPoint
{
    int x = 0;
    int y = 0;
    bool operator==(const TMapPoint&) const = default;
};

// A rectangle in map units, top > bottom.
struct TMapRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const TMapRect&) const = default;
    bool IsZero() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
};

// Degrees to metres and back on the spherical Mercator; latitudes beyond the square world are
// clamped to its edge.
double LongitudeToMapX(double longitude);
double LatitudeToMapY(double latitude);
double MapXToLongitude(double x);
double MapYToLatitude(double y);

// Degrees to map units, saturated to the int range (an unlocated 12345678.0 stays far outside
// every sensible box instead of overflowing).
TMapPoint GeoToMapUnits(const CDoublePoint& point);
CDoublePoint MapUnitsToGeo(double x, double y);

// Degrees × 100000, truncated towards zero and saturated.
int DegreesToSystem4(double degrees);

// The window of pixels that shows a part of the map: its centre in map units and its resolution.
class CMapViewport
{
  public:
    CMapViewport() = default;
    CMapViewport(int widthPixels, int heightPixels);

    void Resize(int widthPixels, int heightPixels);
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    // Shows the extent whole and centred; an empty extent keeps the resolution and only centres.
    void SetExtent(const TMapRect& extent);
    // The map units the window shows, rounded outwards.
    TMapRect VisibleArea() const;

    void SetCentre(double x, double y);
    double CentreX() const { return m_centreX; }
    double CentreY() const { return m_centreY; }

    // Resolution in metres a pixel, kept between street level and the whole world.
    double MetresPerPixel() const { return m_metresPerPixel; }
    void SetMetresPerPixel(double metresPerPixel);
    // Above 1 zooms in.
    void Zoom(double factor);
    // Moves the map with the pointer: the content follows (dx, dy) pixels.
    void Pan(double dxPixels, double dyPixels);

    // The tile zoom level nearest the resolution.
    int TileZoom() const;

    // Map units to pixels of the window and back (double precision).
    double MapToPixelX(double x) const;
    double MapToPixelY(double y) const;
    double PixelToMapX(double px) const;
    double PixelToMapY(double py) const;

    // One coordinate conversion between systems 1, 3 and 4; false for another system.
    bool Convert(int fromSystem, int x, int y, int toSystem, int& outX, int& outY) const;

  private:
    double Left() const { return m_centreX - m_width * 0.5 * m_metresPerPixel; }
    double Top() const { return m_centreY + m_height * 0.5 * m_metresPerPixel; }

    int m_width = 1;
    int m_height = 1;
    double m_centreX = 0;
    double m_centreY = 0;
    double m_metresPerPixel = kZoom0MetresPerPixel;
};

// The rectangle a fit asks for: 20 % of the size added on the left and top, 20 % of the widened
// size on the right and bottom, each step truncated.
TMapRect AddFitMargins(const TMapRect& rect);

// The [MapView] extent: "Left", "Top", "Right", "Bottom" of the configuration file, each then
// the default of the same key in the company's parameters file (empty path: not read).
TMapRect ReadMapViewExtent(const std::string& configurationFile, const std::string& parametersFile);
// The same keys of the configuration file alone.
TMapRect ReadConfiguredMapViewExtent(const std::string& configurationFile);
inline constexpr TMapRect kDefaultMapViewExtent{-1130419, 5459356, 444813, 4191195};

// The box a fit all or the first set-up collects, starting empty (inverted).
struct TMapBox
{
    int left = INT_MAX;
    int top = -INT_MAX;
    int right = -INT_MAX;
    int bottom = INT_MAX;
    bool located = false;

    // Widens the box with one-sided guards: a coordinate beyond ±10000000 map units moves only
    // the side it cannot spoil.
    void Add(const TMapPoint& point);
    TMapRect Rect() const { return {left, top, right, bottom}; }
};

// The box of the plan's located orders (their lines' places with "CustomerInOrderLines", their
// loading places with "LoadingProblem" 2) and the pairs' located truck bases; without any, the
// configured [MapView] extent.
TMapRect CollectPlanBox(const std::function<TMapPoint(const CDoublePoint&)>& toMapUnits,
                        const std::string& configurationFile);

// The page window of a print: its longer side `quality`, the device's aspect ratio.
struct TPageWindow
{
    int width = 0;
    int height = 0;
    bool operator==(const TPageWindow&) const = default;
};
TPageWindow PrintPageWindow(int deviceWidth, int deviceHeight, int quality);

// Maps the window's pixels onto the page window: scaled to fit, centred on the other axis.
class CPrintMapping
{
  public:
    // `mapWidth` × `mapHeight` pixels onto the page window; a zero size maps nothing.
    CPrintMapping(int mapWidth, int mapHeight, const TPageWindow& page);
    bool Maps() const { return m_maps; }
    // Null when nothing is mapped.
    std::optional<TMapPoint> Map(int x, int y) const;

  private:
    bool m_maps = false;
    bool m_byWidth = false;
    double m_scale = 0;
    double m_offset = 0;
};

} // namespace trv::map
