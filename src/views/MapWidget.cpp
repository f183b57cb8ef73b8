/*
 * Shows a pannable, zoomable map in a Qt widget and turns mouse and key input into view changes
 * and signals. One viewport maps between map units and pixels; it is matched to the widget's size
 * on access, so drawing and input go through Viewport() or SizedViewport(). Setters store state
 * and ask for a repaint, which paints the background, then the marks, then the owner's overlay,
 * then any frame being dragged. A left press fixes what a drag does (zoom, pick or pan), and moves
 * and the release follow that choice. viewChanged carries true when the mouse changed the view and
 * false otherwise.
 */
#include "views/MapWidget.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygonF>

#include <array>
#include <cmath>

using trv::map::CMapViewport;
using trv::map::TMapRect;

namespace {

const QColor kBackgroundColour(233, 238, 229);
const QColor kGraticuleColour(190, 200, 205);
const QColor kHighlightColour(255, 140, 0);
const QColor kPinColour(200, 30, 30);
const QColor kRouteColour(30, 90, 220, 200);
// A rectangle smaller than this is a click, not a zoom.
constexpr int kMinimumSelection = 4;

// The graticule's spacing in degrees for a visible span: the first of a round series giving at
// most ten lines.
double GraticuleStep(double spanDegrees)
{
    // Must stay in ascending order, since the first step that fits is taken. A span of 3 degrees
    // gives 15 lines at 0.2 and 6 at 0.5, so 0.5 is chosen.
    static constexpr std::array kSteps{0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1,  0.2, 0.5,
                                       1.0,   2.0,   5.0,   10.0, 15.0, 30.0, 45.0, 90.0};
    for (double step : kSteps)
        if (spanDegrees / step <= 10.0)
            return step;
    // Reached for a span above 900 degrees or one that is not a number.
    return kSteps.back();
}

// The scale bar's length: the longest round distance (1, 2 or 5 times a power of ten metres)
// drawn in at most this many pixels.
constexpr double kScaleBarMaxPixels = 120.0;

// At 4 m a pixel the limit is 480 m: the power is 100, 500 is too long, so the bar stands for 200
// m and is 50 pixels long. The argument must be above zero because of the logarithm; PaintScaleBar
// checks that first.
double ScaleBarMetres(double groundMetresPerPixel)
{
    const double most = groundMetresPerPixel * kScaleBarMaxPixels;
    const double power = std::pow(10.0, std::floor(std::log10(most)));
    for (double factor : {5.0, 2.0, 1.0})
        if (factor * power <= most)
            return factor * power;
    // Only for rounding in log10 or pow that leaves the power itself just above the limit.
    return power;
}

// 500 becomes "500 m" and 2000 becomes "2 km".
QString ScaleBarText(double metres)
{
    return metres >= 1000.0 ? QStringLiteral("%1 km").arg(metres / 1000.0)
                            : QStringLiteral("%1 m").arg(metres);
}

} // namespace

MapWidget::MapWidget(QWidget* parent) : MapWidget(TTileSettings{}, parent) {}

MapWidget::MapWidget(const TTileSettings& settings, QWidget* parent)
    : QWidget(parent), m_tiles(std::make_unique<CTileStore>(settings))
{
    // Without keyboard focus the Ctrl key would not reach keyPressEvent and could not start zoom
    // selection.
    setFocusPolicy(Qt::StrongFocus);
    // Qt then skips erasing the widget before a paint, so PaintViewport has to fill the whole area
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A tile missing from one paint appears through the repaint asked for here. Passing `this` as
    // context ends the connection with the widget.
    connect(m_tiles.get(), &CTileStore::tileArrived, this, [this] { update(); });
}

MapWidget::~MapWidget() = default;

// ---- Extent, centre, scale ----------------------------------------------------------------------

const CMapViewport& MapWidget::Viewport() const
{
    // Brings the viewport up to the widget's size on demand, even before a resize event has come.
    // A widget of zero width or height counts as one pixel, which keeps later divisions by the
    // size defined.
    if (m_viewport.Width() != std::max(1, width()) || m_viewport.Height() != std::max(1, height()))
        m_viewport.Resize(width(), height());
    return m_viewport;
}

// The changing counterpart of Viewport(): the call matches the size first, so an extent or zoom is
// worked out for the current window.
CMapViewport& MapWidget::SizedViewport()
{
    Viewport();
    return m_viewport;
}

// While the widget is hidden its size may not be final, so the extent is also remembered and
// resizeEvent applies it again to each new size until the first paint.
void MapWidget::SetExtent(const TMapRect& extent)
{
    m_pendingExtent.reset();
    if (!isVisible())
        m_pendingExtent = extent;
    SizedViewport().SetExtent(extent);
    update();
    Q_EMIT viewChanged(false);
}

void MapWidget::SetCentre(int x, int y)
{
    // A newer request replaces the remembered extent; otherwise a resize before the first paint
    // would undo this centre.
    m_pendingExtent.reset();
    SizedViewport().SetCentre(x, y);
    update();
    Q_EMIT viewChanged(false);
}

void MapWidget::SetMetresPerPixel(double metresPerPixel)
{
    m_pendingExtent.reset();
    SizedViewport().SetMetresPerPixel(metresPerPixel);
    update();
    Q_EMIT viewChanged(false);
}

void MapWidget::ZoomIn()
{
    SizedViewport().Zoom(2.0);
    update();
    Q_EMIT viewChanged(false);
}

void MapWidget::ZoomOut()
{
    SizedViewport().Zoom(0.5);
    update();
    Q_EMIT viewChanged(false);
}

// repaint() paints before returning, while update() waits for the event loop and merges requests.
// Do not ask for an immediate refresh from within the overlay: it runs inside paintEvent and would
// recurse.
void MapWidget::Refresh(bool now)
{
    if (now)
        repaint();
    else
        update();
}

// The mode is read when the left button goes down, so changing it in the middle of a drag leaves
// that drag as it began.
void MapWidget::SetZoomSelection(bool on)
{
    m_zoomSelection = on;
    setCursor(on ? Qt::CrossCursor : Qt::ArrowCursor);
}

bool MapWidget::Convert(int fromSystem, int x, int y, int toSystem, int& outX, int& outY) const
{
    return Viewport().Convert(fromSystem, x, y, toSystem, outX, outY);
}

void MapWidget::HighlightPoint(const trv::map::TMapPoint& point)
{
    m_highlight = point;
    update();
}

// Pins add up, and the same point given twice is drawn twice; the highlight and the text mark hold
// one point each.
void MapWidget::PinPoint(const trv::map::TMapPoint& point)
{
    m_pins.push_back(point);
    update();
}

// An empty point removes the mark and its label together.
void MapWidget::ShowTextMark(const std::optional<trv::map::TMapPoint>& point, const QString& label)
{
    m_textMark = point;
    m_textMarkLabel = point ? label : QString();
    update();
}

// ---- Painting -----------------------------------------------------------------------------------

void MapWidget::PaintBackground(QPainter& painter, const QRect& target)
{
    // Painting the map needs the origin at the target's corner. The state is restored before the
    // attribution and scale bar, which place themselves by the target's own coordinates and would
    // otherwise be shifted twice.
    painter.save();
    painter.setClipRect(target, Qt::IntersectClip);
    painter.translate(target.topLeft());
    if (target.size() == size()) {
        PaintViewport(painter, Viewport());
    } else {
        // Another surface (a page): the same area at the target's size.
        CMapViewport viewport(target.width(), target.height());
        // A separate viewport takes the page's size, so printing leaves the view on screen as it
        // is.
        viewport.SetExtent(SizedViewport().VisibleArea());
        PaintViewport(painter, viewport);
    }
    painter.restore();
    if (m_tiles->Settings().Enabled()) {
        PaintAttribution(painter, target);
        PaintScaleBar(painter, target);
    }
}

void MapWidget::PaintViewport(QPainter& painter, const CMapViewport& viewport)
{
    // Also what shows in place of tiles that have not arrived.
    painter.fillRect(QRect(0, 0, viewport.Width(), viewport.Height()), kBackgroundColour);
    if (m_tiles->Settings().Enabled())
        PaintTiles(painter, viewport);
    else
        PaintGraticule(painter, viewport);
}

// Draws the tiles that cover the visible area and returns false if one or more were missing. There
// are 2^z tiles along each axis, columns counted from the west edge and rows from the north: at z
// = 2 the map point (0, 0) lies in column 2, row 2. Rows are limited to the existing ones; columns
// go to the tile store as computed, even beyond the world's edges.
bool MapWidget::PaintTiles(QPainter& painter, const CMapViewport& viewport)
{
    using namespace trv::map;
    const int z = viewport.TileZoom();
    const double tileMetres = 2.0 * kWorldHalfMetres / static_cast<double>(1 << z);
    const TMapRect area = viewport.VisibleArea();
    const int firstColumn =
        static_cast<int>(std::floor((area.left + kWorldHalfMetres) / tileMetres));
    const int lastColumn =
        static_cast<int>(std::floor((area.right + kWorldHalfMetres) / tileMetres));
    const int firstRow =
        std::max(0, static_cast<int>(std::floor((kWorldHalfMetres - area.top) / tileMetres)));
    const int lastRow = std::min(
        (1 << z) - 1, static_cast<int>(std::floor((kWorldHalfMetres - area.bottom) / tileMetres)));
    bool complete = true;
    for (int row = firstRow; row <= lastRow; ++row) {
        const double top = kWorldHalfMetres - row * tileMetres;
        // Both edges are rounded, rather than one edge and a size, so neighbouring tiles share the
        // same pixel edge and leave no seams or overlaps.
        const int y0 = static_cast<int>(std::lround(viewport.MapToPixelY(top)));
        const int y1 = static_cast<int>(std::lround(viewport.MapToPixelY(top - tileMetres)));
        for (int column = firstColumn; column <= lastColumn; ++column) {
            const QImage* tile = m_tiles->Tile(z, column, row);
            if (tile == nullptr) {
                complete = false;
                continue;
            }
            const double left = -kWorldHalfMetres + column * tileMetres;
            const int x0 = static_cast<int>(std::lround(viewport.MapToPixelX(left)));
            const int x1 = static_cast<int>(std::lround(viewport.MapToPixelX(left + tileMetres)));
            const QRect cell(x0, y0, x1 - x0, y1 - y0);
            // A tile that already has the cell's size is drawn unscaled, which keeps its pixels
            // sharp.
            if (cell.size() == tile->size())
                painter.drawImage(cell.topLeft(), *tile);
            else
                painter.drawImage(cell, *tile);
        }
    }
    return complete;
}

void MapWidget::PaintGraticule(QPainter& painter, const CMapViewport& viewport)
{
    using namespace trv::map;
    const TMapRect area = viewport.VisibleArea();
    const double west = MapXToLongitude(area.left);
    const double east = MapXToLongitude(area.right);
    const double south = MapYToLatitude(area.bottom);
    const double north = MapYToLatitude(area.top);
    const double step = GraticuleStep(std::max(east - west, north - south));
    painter.save();
    painter.setPen(QPen(kGraticuleColour, 1));
    // Starts at the first multiple of the step inside the view: west 7.3 with step 0.5 gives 7.5.
    // Lines therefore stay on the same meridians while the map is panned.
    for (double longitude = std::ceil(west / step) * step; longitude <= east; longitude += step) {
        const int x =
            static_cast<int>(std::lround(viewport.MapToPixelX(LongitudeToMapX(longitude))));
        painter.drawLine(x, 0, x, viewport.Height());
    }
    for (double latitude = std::ceil(south / step) * step; latitude <= north; latitude += step) {
        // Converted line by line because equal steps of latitude are not equal distances on a
        // Mercator map.
        const int y = static_cast<int>(std::lround(viewport.MapToPixelY(LatitudeToMapY(latitude))));
        painter.drawLine(0, y, viewport.Width(), y);
    }
    painter.restore();
}

void MapWidget::PaintAttribution(QPainter& painter, const QRect& target)
{
    const QString text = QString::fromStdString(m_tiles->Settings().attribution);
    if (text.isEmpty())
        return;
    painter.save();
    const QFontMetrics metrics = painter.fontMetrics();
    QRect box = metrics.boundingRect(text).adjusted(-4, -2, 4, 2);
    box.moveBottomRight(target.bottomRight());
    painter.fillRect(box, QColor(255, 255, 255, 190));
    painter.setPen(Qt::black);
    painter.drawText(box, Qt::AlignCenter, text);
    painter.restore();
}

void MapWidget::PaintScaleBar(QPainter& painter, const QRect& target)
{
    const CMapViewport& viewport = Viewport();
    // Viewport pixels per target pixel: a page of 2000 pixels for a window of 1000 gives 0.5, so
    // each page pixel stands for half the metres.
    const double scale = static_cast<double>(viewport.Width()) / std::max(1, target.width());
    // Web Mercator stretches distances by 1 / cos(latitude).
    const double latitude = trv::map::MapYToLatitude(viewport.CentreY()) * M_PI / 180.0;
    const double groundMetresPerPixel = viewport.MetresPerPixel() * scale * std::cos(latitude);
    // Written as a negation so that a value that is not a number is refused too, before the
    // logarithm in ScaleBarMetres.
    if (!(groundMetresPerPixel > 0.0))
        return;
    const double metres = ScaleBarMetres(groundMetresPerPixel);
    const int length = static_cast<int>(std::lround(metres / groundMetresPerPixel));
    const QString text = ScaleBarText(metres);
    painter.save();
    const QFontMetrics metrics = painter.fontMetrics();
    // As wide as the longer of bar and text, so a short bar does not cut off its label.
    const QRect box(target.left() + 6, target.bottom() - metrics.height() - 14,
                    std::max(length, metrics.horizontalAdvance(text)) + 8, metrics.height() + 10);
    painter.fillRect(box, QColor(255, 255, 255, 190));
    const int baseline = box.bottom() - 4;
    const int left = box.left() + 4;
    painter.setPen(QPen(Qt::black, 2));
    painter.drawLine(left, baseline, left + length, baseline);
    painter.drawLine(left, baseline - 5, left, baseline);
    painter.drawLine(left + length, baseline - 5, left + length, baseline);
    painter.drawText(QRect(left, box.top() + 1, box.width() - 8, metrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text);
    painter.restore();
}

// Replaces the previous route; an empty list removes it, and a single point draws nothing.
void MapWidget::SetRoute(std::vector<trv::map::TMapPoint> points)
{
    m_route = std::move(points);
    update();
}

// Draws in widget pixels, later marks over earlier ones. PaintBackground does not call it, so a
// page painted through that method carries no marks.
void MapWidget::PaintMarks(QPainter& painter)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const auto at = [this](const trv::map::TMapPoint& point) {
        return QPointF(Viewport().MapToPixelX(point.x), Viewport().MapToPixelY(point.y));
    };
    if (m_route.size() > 1) {
        QPolygonF line;
        line.reserve(static_cast<int>(m_route.size()));
        for (const trv::map::TMapPoint& point : m_route)
            line.append(at(point));
        painter.setPen(QPen(kRouteColour, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(line);
    }
    if (m_highlight) {
        painter.setPen(QPen(kHighlightColour, 3));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(at(*m_highlight), 10, 10);
    }
    for (const trv::map::TMapPoint& pin : m_pins) {
        // The tip touches the point: the stem rises 14 pixels and the head, of radius 6, is
        // centred 18 above it.
        const QPointF tip = at(pin);
        painter.setPen(QPen(Qt::black, 2));
        painter.drawLine(tip, tip - QPointF(0, 14));
        painter.setPen(QPen(Qt::white, 1.5));
        painter.setBrush(kPinColour);
        painter.drawEllipse(tip - QPointF(0, 18), 6, 6);
    }
    if (m_textMark) {
        const QPointF point = at(*m_textMark);
        painter.setPen(QPen(kHighlightColour, 3));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(point, 6, 6);
        const QFontMetrics metrics(painter.font());
        QRectF box = metrics.boundingRect(m_textMarkLabel);
        box.adjust(-3, -2, 3, 2);
        box.moveBottomLeft(point + QPointF(8, -8));
        painter.setPen(Qt::black);
        painter.setBrush(QColor(255, 255, 225));
        painter.drawRect(box);
        painter.drawText(box, Qt::AlignCenter, m_textMarkLabel);
    }
    painter.restore();
}

void MapWidget::paintEvent(QPaintEvent*)
{
    // By the first paint the size is settled; from here on a resize no longer brings back the
    // remembered extent.
    m_pendingExtent.reset();
    QPainter painter(this);
    PaintBackground(painter, rect());
    PaintMarks(painter);
    if (m_overlay)
        m_overlay(painter);
    if (m_dragStart && (m_dragSelects || m_dragPicks)) {
        painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(*m_dragStart, m_dragLast).normalized());
    }
}

// ---- Events -------------------------------------------------------------------------------------

void MapWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The viewport must have the new size before the extent is fitted to it. The remembered extent
    // is kept, as more resizes may come before the first paint.
    Viewport();
    if (m_pendingExtent) {
        m_viewport.SetExtent(*m_pendingExtent);
        Q_EMIT viewChanged(false);
    }
}

void MapWidget::keyPressEvent(QKeyEvent* event)
{
    // Holding Ctrl repeats the key press, and repeats are ignored. The base class still gets the
    // event so that unused keys travel on to the parent.
    if (event->key() == Qt::Key_Control && !event->isAutoRepeat())
        SetZoomSelection(true);
    QWidget::keyPressEvent(event);
}

void MapWidget::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Control && !event->isAutoRepeat())
        SetZoomSelection(false);
    QWidget::keyReleaseEvent(event);
}

void MapWidget::mousePressEvent(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    // Sent for every button before any drag handling, so listeners also hear of clicks that start
    // no drag here.
    Q_EMIT mousePressed(event->button(), position);
    Q_EMIT mouseButton(true, event->button(), event->modifiers(), position);
    if (event->button() != Qt::LeftButton)
        return;
    m_dragStart = position;
    m_dragLast = position;
    // The kind of drag is settled once. Zoom selection wins over picking, picking needs Shift and
    // m_rectanglePicks, and anything else pans.
    m_dragSelects = m_zoomSelection;
    m_dragPicks =
        !m_dragSelects && m_rectanglePicks && event->modifiers().testFlag(Qt::ShiftModifier);
    m_dragMoved = false;
}

void MapWidget::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    Q_EMIT mouseMoved(event->buttons(), position);
    if (!m_dragStart)
        return;
    if (!m_dragSelects && !m_dragPicks) {
        // Pans by the step since the last move, so m_dragLast may only be advanced afterwards.
        // viewChanged waits for the release instead of firing on each move.
        const QPoint delta = position - m_dragLast;
        SizedViewport().Pan(delta.x(), delta.y());
    }
    m_dragMoved = m_dragMoved || position != *m_dragStart;
    m_dragLast = position;
    update();
}

void MapWidget::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    Q_EMIT mouseReleased(event->button(), position);
    Q_EMIT mouseButton(false, event->button(), event->modifiers(), position);
    if (event->button() != Qt::LeftButton || !m_dragStart)
        return;
    const QPoint start = *m_dragStart;
    // Ends the drag first, so the next paint no longer draws the dashed frame.
    m_dragStart.reset();
    // The rectangle includes both corner pixels: a drag from (10, 10) to (13, 13) is 4 by 4 and
    // counts as framed, one to (12, 12) does not. normalized() allows drags up or to the left.
    const QRect selected = QRect(start, position).normalized();
    const bool framed =
        selected.width() >= kMinimumSelection && selected.height() >= kMinimumSelection;
    // Picking reports widget pixels and leaves the view alone, so no viewChanged follows. The
    // update erases the frame even when it was too small.
    if (m_dragPicks) {
        if (framed)
            Q_EMIT rectanglePicked(selected);
        update();
        return;
    }
    if (m_dragSelects) {
        if (framed) {
            SizedViewport().SetExtent(
                {static_cast<int>(Viewport().PixelToMapX(selected.left())),
                 static_cast<int>(Viewport().PixelToMapY(selected.top())),
                 static_cast<int>(Viewport().PixelToMapX(selected.right())),
                 static_cast<int>(Viewport().PixelToMapY(selected.bottom()))});
            Q_EMIT viewChanged(true);
        }
        update();
        return;
    }
    // A plain click moved nothing and reports no change of view.
    if (m_dragMoved)
        Q_EMIT viewChanged(true);
}

void MapWidget::contextMenuEvent(QContextMenuEvent* event)
{
    Q_EMIT contextMenuRequested(event->pos());
}
