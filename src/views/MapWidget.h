#pragma once

#include "views/MapGeometry.h"
#include "views/TileStore.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

// The route map's own widget: a Web Mercator map over tiles, or a plain background with a
// graticule without them, that shows an extent, zooms, pans, converts coordinates, highlights
// and pins points, and paints its background on any painter. What is drawn over the background
// (the plan) comes through the overlay hook.
class MapWidget : public QWidget
{
    Q_OBJECT

  public:
    explicit MapWidget(QWidget* parent = nullptr);
    // With the tiles of `settings` (an empty one: the graticule).
    MapWidget(const TTileSettings& settings, QWidget* parent = nullptr);
    ~MapWidget() override;

    // ---- Extent, centre, scale -----------------------------------------------------------------
    // Shows the extent (map units, top > bottom) whole and centred.
    void SetExtent(const trv::map::TMapRect& extent);
    trv::map::TMapRect VisibleArea() const { return Viewport().VisibleArea(); }
    void SetCentre(int x, int y);
    double MetresPerPixel() const { return Viewport().MetresPerPixel(); }
    void SetMetresPerPixel(double metresPerPixel);
    // Doubles (in) or halves (out) the scale.
    void ZoomIn();
    void ZoomOut();
    void Refresh(bool now);
    // The viewport at the widget's current size (also while hidden, when Qt defers resizes).
    const trv::map::CMapViewport& Viewport() const;

    // ---- Rectangle zoom ------------------------------------------------------------------------
    bool ZoomSelection() const { return m_zoomSelection; }
    void SetZoomSelection(bool on);
    // With it on, a left drag with Shift held frames a rectangle (rectanglePicked) instead of
    // panning.
    void SetRectanglePicks(bool on) { m_rectanglePicks = on; }

    // ---- Conversions ---------------------------------------------------------------------------
    // Between 1 pixels, 3 map units and 4 degrees × 100000; false for another system.
    bool Convert(int fromSystem, int x, int y, int toSystem, int& outX, int& outY) const;

    // ---- Marks ---------------------------------------------------------------------------------
    void HighlightPoint(const trv::map::TMapPoint& point);
    void PinPoint(const trv::map::TMapPoint& point);
    std::optional<trv::map::TMapPoint> Highlighted() const { return m_highlight; }
    const std::vector<trv::map::TMapPoint>& Pins() const { return m_pins; }
    // The review's one labelled mark; none clears it.
    void ShowTextMark(const std::optional<trv::map::TMapPoint>& point, const QString& label);
    std::optional<trv::map::TMapPoint> TextMark() const { return m_textMark; }
    const QString& TextMarkLabel() const { return m_textMarkLabel; }
    // A calculated road route (map units), drawn under the pins; empty draws none.
    void SetRoute(std::vector<trv::map::TMapPoint> points);
    const std::vector<trv::map::TMapPoint>& Route() const { return m_route; }

    // ---- Painting ------------------------------------------------------------------------------
    // Paints the visible area's background (tiles or graticule, then the attribution) into
    // `target` of any painter.
    void PaintBackground(QPainter& painter, const QRect& target);
    // Called after the background and the marks of every on-screen paint.
    void SetOverlay(std::function<void(QPainter&)> overlay) { m_overlay = std::move(overlay); }
    CTileStore* Tiles() const { return m_tiles.get(); }

  Q_SIGNALS:
    // The view moved or zoomed; `byUser` when the planner did it with the pointer.
    void viewChanged(bool byUser);
    void contextMenuRequested(const QPoint& position);
    // Pointer buttons and moves, as received (widget coordinates).
    void mousePressed(Qt::MouseButton button, const QPoint& position);
    void mouseReleased(Qt::MouseButton button, const QPoint& position);
    void mouseMoved(Qt::MouseButtons buttons, const QPoint& position);
    // A button going down (`down`) or up, with the keys held then.
    void mouseButton(bool down, Qt::MouseButton button, Qt::KeyboardModifiers keys,
                     const QPoint& position);
    // A rectangle framed with Shift held (widget coordinates, normalised).
    void rectanglePicked(const QRect& pixels);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    void PaintViewport(QPainter& painter, const trv::map::CMapViewport& viewport);
    bool PaintTiles(QPainter& painter, const trv::map::CMapViewport& viewport);
    void PaintGraticule(QPainter& painter, const trv::map::CMapViewport& viewport);
    void PaintAttribution(QPainter& painter, const QRect& target);
    // A bar of a round distance in the lower left corner.
    void PaintScaleBar(QPainter& painter, const QRect& target);
    void PaintMarks(QPainter& painter);

    trv::map::CMapViewport& SizedViewport();

    mutable trv::map::CMapViewport m_viewport;
    // An extent asked for before the widget has its size (a plan opened before the window
    // shows): fitted again at each resize until the first paint.
    std::optional<trv::map::TMapRect> m_pendingExtent;
    std::unique_ptr<CTileStore> m_tiles;
    bool m_zoomSelection = false;
    bool m_rectanglePicks = false;
    std::optional<trv::map::TMapPoint> m_highlight;
    std::vector<trv::map::TMapPoint> m_pins;
    std::optional<trv::map::TMapPoint> m_textMark;
    QString m_textMarkLabel;
    std::vector<trv::map::TMapPoint> m_route;
    std::function<void(QPainter&)> m_overlay;
    // The pointer's drag: where it started and last was, whether it zooms to a rectangle or
    // picks one.
    std::optional<QPoint> m_dragStart;
    QPoint m_dragLast;
    bool m_dragSelects = false;
    bool m_dragPicks = false;
    bool m_dragMoved = false;
};
