#pragma once

#include "views/TileStore.h"
#include "views/TrevantorView.h"

class MapWidget;

// The route map the planner sees: the map hooks over our own map widget, which fills the view.
class CMapGuideView : public CTrevantorView
{
    Q_OBJECT

  public:
    // The object name of the map widget inside the view.
    static constexpr const char* kMapControlName = "1693";

    // Tiles as [MapView] of the configuration file sets them.
    CMapGuideView(CTrevantorDoc* document, CMapViewFrame* frame, QWidget* parent = nullptr);
    CMapGuideView(CTrevantorDoc* document, CMapViewFrame* frame, const TTileSettings& tiles,
                  QWidget* parent = nullptr);
    ~CMapGuideView() override;

    MapWidget* Map() const { return m_map; }
    // InitMap has run: the map takes routes and the batch start may begin.
    bool MapReady() const { return m_mapInitialised; }

    // The extent the print mapping divides by: the map window's in pixels.
    void GetMapExtent(long extent[4]) override;
    // In units of 25 m a pixel: 1 at street level.
    double GetMapScale() override;
    void AdviseMapEvents() override;
    void UnadviseMapEvents() override;
    void InitMap() override;
    void RefreshMap(bool now) override;
    void ZoomIn() override;
    void ZoomOut() override;
    void ToggleZoomSelection() override;
    void PlaceMapControl(const QRect& rect) override;
    void GetVisibleArea(long area[4]) override;
    void SetMapExtent(int left, int top, int right, int bottom) override;
    QWidget* GetControlUnknown() override;
    void PrintMapBackground(QPainter& painter, int x, int y, int width, int height) override;
    // 20 % margins; (0, 0, 0, 0) shows the [MapView] extent.
    void FitToRect(const trv::map::TMapRect& rect) override;
    void HighlightGeoPoint(const CDoublePoint& point, const std::string& name) override;
    void HighlightMapPoint(const trv::map::TMapPoint& point) override;
    void PinGeoPoint(const CDoublePoint& point, const std::string& name) override;
    void PinMapPoint(int x, int y) override;
    QPoint GeoToScreen(const CDoublePoint& point) override;
    CDoublePoint ScreenToGeo(int x, int y) override;
    trv::map::TMapPoint GeoToMapUnits(const CDoublePoint& point) override;
    CDoublePoint MapPointToGeo(const trv::map::TMapPoint& point) override;
    void EnsureVisible(const CDoublePoint& point, const std::string& name, double scale, bool mark,
                       bool force) override;
    void SetMapScale(double scale) override;
    bool ControlExists() const override { return m_map != nullptr; }
    bool ZoomSelectionMode() const override;

  private:
    void OnMapViewChanged(bool byUser);

    MapWidget* m_map = nullptr;
    bool m_mapInitialised = false;
    bool m_eventsAdvised = false;
};
