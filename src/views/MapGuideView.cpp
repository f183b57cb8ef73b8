#include "views/MapGuideView.h"

#include "model/LookupTables.h"
#include "params/ParameterFiles.h"
#include "params/Parameters.h"
#include "routing/RoutingContext.h"
#include "views/MapViewFrame.h"
#include "views/MapWidget.h"

#include <QImage>
#include <QPainter>

using trv::map::TMapPoint;
using trv::map::TMapRect;

namespace {

// The scale unit of the hooks: 25 m a pixel.
constexpr double kMetresPerScaleUnit = 25.0;
// The box InitMap starts from without nodes.
constexpr TMapRect kNoNodesBox{0, 0, 200, 200};

} // namespace

CMapGuideView::CMapGuideView(CTrevantorDoc* document, CMapViewFrame* frame, QWidget* parent)
    : CMapGuideView(document, frame, TTileSettings::Read(ConfigurationFile()), parent)
{
}

CMapGuideView::CMapGuideView(CTrevantorDoc* document, CMapViewFrame* frame,
                             const TTileSettings& tiles, QWidget* parent)
    : CTrevantorView(document, frame, parent), m_map(new MapWidget(tiles, this))
{
    m_map->setObjectName(kMapControlName);
    m_map->setGeometry(rect());
    m_map->SetOverlay([this](QPainter& painter) { DrawOnMap(painter); });
}

CMapGuideView::~CMapGuideView()
{
    UnadviseMapEvents();
}

// ---- Hooks --------------------------------------------------------------------------------------

void CMapGuideView::GetMapExtent(long extent[4])
{
    extent[0] = 0;
    extent[1] = 0;
    extent[2] = m_map ? m_map->width() : 0;
    extent[3] = m_map ? m_map->height() : 0;
}

double CMapGuideView::GetMapScale()
{
    return m_map ? m_map->MetresPerPixel() / kMetresPerScaleUnit : 0.0;
}

void CMapGuideView::AdviseMapEvents()
{
    if (!m_map || m_eventsAdvised)
        return;
    m_eventsAdvised = true;
    connect(m_map, &MapWidget::viewChanged, this, &CMapGuideView::OnMapViewChanged);
    connect(m_map, &MapWidget::mousePressed, this, [this](Qt::MouseButton button, QPoint at) {
        if (Frame())
            Frame()->MapMousePressed(button, at);
    });
    connect(m_map, &MapWidget::mouseReleased, this, [this](Qt::MouseButton button, QPoint at) {
        if (Frame())
            Frame()->MapMouseReleased(button, at);
    });
    connect(m_map, &MapWidget::mouseMoved, this, [this](Qt::MouseButtons buttons, QPoint at) {
        if (Frame())
            Frame()->MapMouseMoved(buttons, at);
    });
}

void CMapGuideView::UnadviseMapEvents()
{
    if (!m_map || !m_eventsAdvised)
        return;
    m_eventsAdvised = false;
    disconnect(m_map, nullptr, this, nullptr);
}

void CMapGuideView::InitMap()
{
    if (m_mapInitialised || !m_map)
        return;
    const CSchNodesList& nodes = RoutingContext().nodes;
    trv::map::TMapBox box;
    if (nodes.GetSize() == 0) {
        box = {kNoNodesBox.left, kNoNodesBox.top, kNoNodesBox.right, kNoNodesBox.bottom, false};
    } else {
        for (int index = 0; index < nodes.GetSize(); ++index) {
            const CNode* node = nodes.GetNode(index);
            if (node && node->x != kNotLocatedCoordinate && node->y != kNotLocatedCoordinate)
                box.Add(GeoToMapUnits({node->x, node->y}));
        }
    }
    if (box.Rect() == kNoNodesBox) {
        PlaceMapControl(rect());
        FitToRect({});
    } else if (!box.located) {
        // Nodes without a location leave the box inverted: the configured extent instead.
        FitToRect({});
    } else {
        FitToRect(box.Rect());
    }
    BuildCountryTable();
    AdviseMapEvents();
    m_map->SetZoomSelection(false);
    m_mapInitialised = true;
}

void CMapGuideView::RefreshMap(bool now)
{
    if (m_map)
        m_map->Refresh(now);
}

void CMapGuideView::ZoomIn()
{
    if (!m_map)
        return;
    m_map->ZoomIn();
    SetKeepExtent(true);
    RequestFitToShape(false);
}

void CMapGuideView::ZoomOut()
{
    if (!m_map)
        return;
    m_map->ZoomOut();
    SetKeepExtent(true);
    RequestFitToShape(false);
}

void CMapGuideView::ToggleZoomSelection()
{
    if (m_map)
        m_map->SetZoomSelection(!m_map->ZoomSelection());
}

bool CMapGuideView::ZoomSelectionMode() const
{
    return m_map && m_map->ZoomSelection();
}

void CMapGuideView::PlaceMapControl(const QRect& rect)
{
    if (!m_map)
        return;
    m_map->setGeometry(rect);
    RequestFitToShape(false);
    SetKeepExtent(true);
}

void CMapGuideView::GetVisibleArea(long area[4])
{
    const TMapRect visible = m_map ? m_map->VisibleArea() : TMapRect{};
    area[0] = visible.left;
    area[1] = visible.top;
    area[2] = visible.right;
    area[3] = visible.bottom;
}

void CMapGuideView::SetMapExtent(int left, int top, int right, int bottom)
{
    if (m_map)
        m_map->SetExtent({left, top, right, bottom});
}

QWidget* CMapGuideView::GetControlUnknown()
{
    return m_map;
}

void CMapGuideView::PrintMapBackground(QPainter& painter, int x, int y, int width, int height)
{
    if (!m_map)
        return;
    const QRect target(x, y, width, height);
    long extent[4] = {0, 0, 0, 0};
    GetMapExtent(extent);
    const trv::map::CPrintMapping mapping(static_cast<int>(extent[2] - extent[0]),
                                          static_cast<int>(extent[3] - extent[1]), {width, height});
    if (!mapping.Maps()) {
        // A map of no size has no scale to print at: the background only.
        m_map->PaintBackground(painter, target);
        return;
    }
    // The map as the window shows it, at its own resolution, scaled onto the page the way the
    // plan's points are.
    QImage picture(m_map->size(), QImage::Format_ARGB32_Premultiplied);
    {
        QPainter onPicture(&picture);
        m_map->PaintBackground(onPicture, picture.rect());
    }
    if (UserParameters().ImpresionMapaBN)
        picture = picture.convertToFormat(QImage::Format_Grayscale8);
    const auto topLeft = *mapping.Map(0, 0);
    const auto bottomRight = *mapping.Map(m_map->width(), m_map->height());
    painter.drawImage(QRect(QPoint(x + topLeft.x, y + topLeft.y),
                            QPoint(x + bottomRight.x - 1, y + bottomRight.y - 1)),
                      picture);
}

void CMapGuideView::FitToRect(const TMapRect& rect)
{
    if (!m_map)
        return;
    if (rect.IsZero()) {
        m_map->SetExtent(trv::map::ReadMapViewExtent(ConfigurationFile(), ParamsFilePath));
        return;
    }
    m_map->SetExtent(trv::map::AddFitMargins(rect));
}

void CMapGuideView::HighlightGeoPoint(const CDoublePoint& point, const std::string& /*name*/)
{
    HighlightMapPoint(GeoToMapUnits(point));
}

void CMapGuideView::HighlightMapPoint(const TMapPoint& point)
{
    if (m_map)
        m_map->HighlightPoint(point);
}

void CMapGuideView::PinGeoPoint(const CDoublePoint& point, const std::string& /*name*/)
{
    const TMapPoint at = GeoToMapUnits(point);
    PinMapPoint(at.x, at.y);
}

void CMapGuideView::PinMapPoint(int x, int y)
{
    if (m_map)
        m_map->PinPoint({x, y});
}

QPoint CMapGuideView::GeoToScreen(const CDoublePoint& point)
{
    int x = 0;
    int y = 0;
    if (m_map)
        m_map->Convert(trv::map::kDegrees100000, trv::map::DegreesToSystem4(point.x),
                       trv::map::DegreesToSystem4(point.y), trv::map::kPixels, x, y);
    return {x, y};
}

CDoublePoint CMapGuideView::ScreenToGeo(int x, int y)
{
    int longitude = 0;
    int latitude = 0;
    if (!m_map ||
        !m_map->Convert(trv::map::kPixels, x, y, trv::map::kDegrees100000, longitude, latitude))
        return {};
    return {longitude * 0.00001, latitude * 0.00001};
}

TMapPoint CMapGuideView::GeoToMapUnits(const CDoublePoint& point)
{
    TMapPoint units;
    if (m_map)
        m_map->Convert(trv::map::kDegrees100000, trv::map::DegreesToSystem4(point.x),
                       trv::map::DegreesToSystem4(point.y), trv::map::kMapUnits, units.x, units.y);
    return units;
}

CDoublePoint CMapGuideView::MapPointToGeo(const TMapPoint& point)
{
    int longitude = 0;
    int latitude = 0;
    if (!m_map || !m_map->Convert(trv::map::kMapUnits, point.x, point.y, trv::map::kDegrees100000,
                                  longitude, latitude))
        return {};
    return {longitude * 0.00001, latitude * 0.00001};
}

void CMapGuideView::EnsureVisible(const CDoublePoint& point, const std::string& /*name*/,
                                  double scale, bool mark, bool force)
{
    if (!point.IsValid() || !m_map)
        return;
    const TMapPoint at = GeoToMapUnits(point);
    const TMapRect area = m_map->VisibleArea();
    if (force || at.x < area.left || at.x > area.right || at.y < area.bottom || at.y > area.top)
        m_map->SetCentre(at.x, at.y);
    if (scale != 0)
        SetMapScale(scale);
    if (mark)
        PinGeoPoint(point, {});
}

void CMapGuideView::SetMapScale(double scale)
{
    if (m_map)
        m_map->SetMetresPerPixel(scale * kMetresPerScaleUnit);
}

void CMapGuideView::OnMapViewChanged(bool byUser)
{
    // The planner moved or zoomed the map: the next drawing keeps what he chose.
    if (!byUser)
        return;
    SetKeepExtent(true);
    RequestFitToShape(false);
}
