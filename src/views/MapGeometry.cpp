/*
 * Converts between degrees, spherical Mercator map units and screen pixels, and works out the
 * extents and page scaling used to show and print the map. CMapViewport keeps a centre, a scale
 * and a pixel size, and its conversions and visible area are derived from these. Map y grows
 * northward while pixel y grows downward, so vertical formulas carry the opposite sign to
 * horizontal ones. Results that become integers go through Saturate, and the stored extents come
 * from profile files with fallbacks.
 */
#include "views/MapGeometry.h"

#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/Resources.h"
#include "model/Trailer.h"
#include "params/Parameters.h"
#include "platform/Profile.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace trv::map {

namespace {

constexpr double kDegreesToRadians = std::numbers::pi / 180.0;
// Street level: a few centimetres a pixel is as far as anyone zooms a road map.
constexpr double kMinMetresPerPixel = 0.05;
// The box guards: beyond this a coordinate is no place on the map.
constexpr int kBoxGuard = 10000000;

// Casting a double outside the int range is undefined in C++, so such values stop at the limits
// and NaN becomes 0. The cast drops the fraction towards zero, so callers wanting another rounding
// apply it first.
int Saturate(double value)
{
    if (!(value == value))
        return 0;
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}

} // namespace

double LongitudeToMapX(double longitude)
{
    return kEarthRadiusMetres * longitude * kDegreesToRadians;
}

// The projection runs to infinity at the poles, so the latitude is limited first; beyond the limit
// every latitude gives the same y.
double LatitudeToMapY(double latitude)
{
    const double clamped = std::clamp(latitude, -kMaxLatitude, kMaxLatitude);
    return kEarthRadiusMetres *
           std::log(std::tan(std::numbers::pi / 4.0 + clamped * kDegreesToRadians / 2.0));
}

double MapXToLongitude(double x)
{
    return x / kEarthRadiusMetres / kDegreesToRadians;
}

// Inverse of LatitudeToMapY within its latitude limit; any finite y gives a latitude between -90
// and 90.
double MapYToLatitude(double y)
{
    return (2.0 * std::atan(std::exp(y / kEarthRadiusMetres)) - std::numbers::pi / 2.0) /
           kDegreesToRadians;
}

TMapPoint GeoToMapUnits(const CDoublePoint& point)
{
    return {Saturate(std::round(LongitudeToMapX(point.x))),
            Saturate(std::round(LatitudeToMapY(point.y)))};
}

CDoublePoint MapUnitsToGeo(double x, double y)
{
    return {MapXToLongitude(x), MapYToLatitude(y)};
}

// Hundred-thousandths of a degree, truncated: 2.123456 gives 212345.
int DegreesToSystem4(double degrees)
{
    return Saturate(degrees * 100000.0);
}

// ---- CMapViewport ------------------------------------------------------------------------------

CMapViewport::CMapViewport(int widthPixels, int heightPixels)
{
    Resize(widthPixels, heightPixels);
}

// At least one pixel each way, because SetExtent divides by both sizes.
void CMapViewport::Resize(int widthPixels, int heightPixels)
{
    m_width = std::max(1, widthPixels);
    m_height = std::max(1, heightPixels);
}

// Centres on the extent and picks the coarser of the two scales so all of it fits: 1000 by 500
// units in a 100 by 100 window need 10 and 5 units a pixel, so 10 is used. An extent without width
// and height moves the centre and keeps the scale.
void CMapViewport::SetExtent(const TMapRect& extent)
{
    // Converted to double before adding or subtracting, as two large ints could overflow.
    m_centreX = (static_cast<double>(extent.left) + extent.right) / 2.0;
    m_centreY = (static_cast<double>(extent.top) + extent.bottom) / 2.0;
    const double width = std::abs(static_cast<double>(extent.right) - extent.left);
    const double height = std::abs(static_cast<double>(extent.top) - extent.bottom);
    if (width == 0 && height == 0)
        return;
    SetMetresPerPixel(std::max(width / m_width, height / m_height));
}

// Each edge is rounded outward, so the integer rectangle still covers the partly shown units at
// the border.
TMapRect CMapViewport::VisibleArea() const
{
    const double left = Left();
    const double top = Top();
    return {Saturate(std::floor(left)), Saturate(std::ceil(top)),
            Saturate(std::ceil(left + m_width * m_metresPerPixel)),
            Saturate(std::floor(top - m_height * m_metresPerPixel))};
}

void CMapViewport::SetCentre(double x, double y)
{
    m_centreX = x;
    m_centreY = y;
}

// The negated test also turns away NaN, which would otherwise pass through the clamp; a rejected
// value leaves the scale as it was.
void CMapViewport::SetMetresPerPixel(double metresPerPixel)
{
    if (!(metresPerPixel > 0))
        return;
    m_metresPerPixel = std::clamp(metresPerPixel, kMinMetresPerPixel, kZoom0MetresPerPixel);
}

// A factor of 2 halves the metres per pixel and so enlarges the map; the centre stays where it is.
void CMapViewport::Zoom(double factor)
{
    if (factor > 0)
        SetMetresPerPixel(m_metresPerPixel / factor);
}

// The map follows the drag: moving right by 10 pixels at 2 metres a pixel shifts the centre 20
// metres west.
void CMapViewport::Pan(double dxPixels, double dyPixels)
{
    m_centreX -= dxPixels * m_metresPerPixel;
    m_centreY += dyPixels * m_metresPerPixel;
}

// Each tile level halves the metres per pixel, hence the base 2 logarithm. The nearest level is
// taken: a scale 3 times finer than level 0 gives 1.58, so level 2.
int CMapViewport::TileZoom() const
{
    const int zoom =
        static_cast<int>(std::lround(std::log2(kZoom0MetresPerPixel / m_metresPerPixel)));
    return std::clamp(zoom, 0, kMaxTileZoom);
}

double CMapViewport::MapToPixelX(double x) const
{
    return (x - Left()) / m_metresPerPixel;
}

double CMapViewport::MapToPixelY(double y) const
{
    return (Top() - y) / m_metresPerPixel;
}

double CMapViewport::PixelToMapX(double px) const
{
    return Left() + px * m_metresPerPixel;
}

double CMapViewport::PixelToMapY(double py) const
{
    return Top() - py * m_metresPerPixel;
}

// Goes through map units in two steps, so a new system needs one case in each switch. An unknown
// system on either side returns false and leaves the outputs untouched.
bool CMapViewport::Convert(int fromSystem, int x, int y, int toSystem, int& outX, int& outY) const
{
    double mapX = 0;
    double mapY = 0;
    switch (fromSystem) {
    case kPixels:
        mapX = PixelToMapX(x);
        mapY = PixelToMapY(y);
        break;
    case kMapUnits:
        mapX = x;
        mapY = y;
        break;
    case kDegrees100000:
        mapX = LongitudeToMapX(x / 100000.0);
        mapY = LatitudeToMapY(y / 100000.0);
        break;
    default:
        return false;
    }
    switch (toSystem) {
    case kPixels:
        // Floor keeps a point just left of the window outside it: -0.5 becomes pixel -1, where
        // truncation would give 0.
        outX = Saturate(std::floor(MapToPixelX(mapX)));
        outY = Saturate(std::floor(MapToPixelY(mapY)));
        return true;
    case kMapUnits:
        outX = Saturate(std::round(mapX));
        outY = Saturate(std::round(mapY));
        return true;
    case kDegrees100000:
        outX = DegreesToSystem4(MapXToLongitude(mapX));
        outY = DegreesToSystem4(MapYToLatitude(mapY));
        return true;
    default:
        return false;
    }
}

// ---- Fit ---------------------------------------------------------------------------------------

TMapRect AddFitMargins(const TMapRect& rect)
{
    // Widened in this order on purpose: the right and bottom margins are taken of the size the
    // left and top ones already widened.
    const auto widen = [](int side, double by) {
        return Saturate(static_cast<double>(side) +
                        static_cast<double>(static_cast<long long>(by)));
    };
    // For left 0, top 100, right 100, bottom 0 the margins are 20, 20, 24 and 24, giving -20, 120,
    // 124 and -24.
    TMapRect fitted;
    fitted.left = widen(rect.left, (static_cast<double>(rect.right) - rect.left) * -0.2);
    fitted.top = widen(rect.top, (static_cast<double>(rect.top) - rect.bottom) * 0.2);
    fitted.right = widen(rect.right, (static_cast<double>(rect.right) - fitted.left) * 0.2);
    fitted.bottom = widen(rect.bottom, (static_cast<double>(fitted.top) - rect.bottom) * -0.2);
    return fitted;
}

TMapRect ReadConfiguredMapViewExtent(const std::string& configurationFile)
{
    return {GetProfileInt("MapView", "Left", kDefaultMapViewExtent.left, configurationFile),
            GetProfileInt("MapView", "Top", kDefaultMapViewExtent.top, configurationFile),
            GetProfileInt("MapView", "Right", kDefaultMapViewExtent.right, configurationFile),
            GetProfileInt("MapView", "Bottom", kDefaultMapViewExtent.bottom, configurationFile)};
}

// Each edge falls back on its own: the parameters file first, then the configuration file, then
// the built-in default.
TMapRect ReadMapViewExtent(const std::string& configurationFile, const std::string& parametersFile)
{
    TMapRect extent = ReadConfiguredMapViewExtent(configurationFile);
    if (parametersFile.empty())
        return extent;
    extent.left = GetProfileInt("MapView", "Left", extent.left, parametersFile);
    extent.top = GetProfileInt("MapView", "Top", extent.top, parametersFile);
    extent.right = GetProfileInt("MapView", "Right", extent.right, parametersFile);
    extent.bottom = GetProfileInt("MapView", "Bottom", extent.bottom, parametersFile);
    return extent;
}

// The tests are independent, so one point may move both sides of an axis. Each guard stops a side
// from being pushed outward past ten million units.
void TMapBox::Add(const TMapPoint& point)
{
    if (point.x < left && point.x >= -kBoxGuard)
        left = point.x;
    if (point.x > right && point.x <= kBoxGuard)
        right = point.x;
    if (point.y < bottom && point.y >= -kBoxGuard)
        bottom = point.y;
    if (point.y > top && point.y <= kBoxGuard)
        top = point.y;
    located = true;
}

// Boxes the located orders and the located truck bases. Order lines replace the order's own
// customer when customers are kept per line, and warehouses join when LoadingProblem is 2.
TMapRect CollectPlanBox(const std::function<TMapPoint(const CDoublePoint&)>& toMapUnits,
                        const std::string& configurationFile)
{
    TMapBox box;
    const auto add = [&](const TLocationData& location) {
        box.Add(toMapUnits({location.coordinates.longitude, location.coordinates.latitude}));
    };
    const CUserParameters& parameters = UserParameters();
    const COrders& orders = ModelContext().orders;
    for (int index = 0; index < orders.GetSize(); ++index) {
        const COrder& order = *orders[index];
        if (!order.IsLocated())
            continue;
        if (parameters.CustomerInOrderLines) {
            for (int line = 0; line < order.lines.GetSize(); ++line)
                add(order.lines[line]->customer.location);
        } else {
            add(order.customer.location);
        }
        if (parameters.LoadingProblem == 2)
            add(order.wareHouse->location);
    }
    const CLorriesDrivers& pairs = Resources().pairs;
    for (int row = 0; row < pairs.GetSize(); ++row) {
        // A row may hold no pair, and a pair may have no truck.
        const CTruck* truck = pairs[row] ? pairs[row]->GetTruck() : nullptr;
        if (truck && truck->base.IsLocated())
            add(truck->base);
    }
    // With nothing located the box has no meaningful sides, so the configured extent stands in.
    if (!box.located)
        return ReadConfiguredMapViewExtent(configurationFile);
    return box.Rect();
}

// ---- Printing ----------------------------------------------------------------------------------

TPageWindow PrintPageWindow(int deviceWidth, int deviceHeight, int quality)
{
    if (deviceWidth <= 0 || deviceHeight <= 0)
        return {quality, quality};
    // The longer side gets the quality and the other follows the device's proportions: quality
    // 1000 on 2100 by 2970 gives 707 by 1000. The product is taken in 64 bits to avoid overflow.
    const long long q = quality;
    if (deviceHeight >= deviceWidth)
        return {static_cast<int>(q * deviceWidth / deviceHeight), quality};
    return {quality, static_cast<int>(q * deviceHeight / deviceWidth)};
}

CPrintMapping::CPrintMapping(int mapWidth, int mapHeight, const TPageWindow& page)
{
    // A map of no size has nothing to scale: the page then holds the background only.
    if (mapWidth <= 0 || mapHeight <= 0)
        return;
    m_maps = true;
    const int cx = page.width;
    const int cy = page.height;
    m_byWidth = (cy / mapHeight) > (cx / mapWidth);
    if (m_byWidth) {
        m_scale = static_cast<double>(cx) / mapWidth;
        // Width fills the page and the spare height is split evenly: a 500 by 200 map on 1000 by
        // 1400 has scale 2 and offset 500.
        m_offset = (cy - mapHeight * m_scale) / 2.0;
    } else {
        m_scale = static_cast<double>(cy) / mapHeight;
        m_offset = (cx - mapWidth * m_scale) * 0.5;
    }
}

// The offset goes to the axis that does not set the scale. A map without size yields no point, so
// callers must test the result.
std::optional<TMapPoint> CPrintMapping::Map(int x, int y) const
{
    if (!m_maps)
        return std::nullopt;
    if (m_byWidth)
        return TMapPoint{Saturate(x * m_scale), Saturate(y * m_scale + m_offset)};
    return TMapPoint{Saturate(x * m_scale + m_offset), Saturate(y * m_scale)};
}

} // namespace trv::map
