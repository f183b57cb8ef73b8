#pragma once

#include "KLV/Geodesy.h"
#include "document/PlanSnapshot.h"
#include "routing/LocatorReview.h"
#include "routing/RouteListing.h"
#include "routing/WayIndex.h"
#include "views/MapEvents.h"
#include "views/PlanDrawing.h"
#include "views/RoadLegs.h"
#include "views/TileStore.h"
#include "views/TrevantorView.h"

#include <array>
#include <functional>

class MapWidget;
class QMenu;

// The route map the planner sees: the map hooks over our own map widget, which fills the view.
class CMapGuideView : public CTrevantorView,
                      public MapMarkerSink,
                      public MapRouteSink,
                      public SelectedRoadSource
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

    // ---- The geocoding review's marks -----------------------------------------------------------
    void CenterOn(double longitude, double latitude) override;
    void ShowTextMark(double longitude, double latitude, const std::string& label) override;
    // No position to show: the last mark goes, so it is not taken for this place's.
    void ShowNoPosition() override;

    // The plan over the map: on screen from the render list, read again only after a redraw
    // request; on paper read afresh for the print.
    void DrawOnMap(QPainter& painter) override;
    // Mode 1: every lorry but the fictitious ones, fitted unless the extent is kept.
    void DrawAllTheTrips(QPainter& painter);
    const trv::map::CPlanRenderList& PlanRenderList() const { return m_plan; }
    // How often the plan has been read under the engine's readers' lock.
    int PlanReads() const { return m_planReads; }
    // The plan's legs along the roads, when its distances are on them.
    const trv::map::CRoadLegs& RoadLegs() const { return m_roadLegs; }

    // ---- The route dialog's route, in routing coordinates ---------------------------------------
    void DrawRoute(const std::vector<TRoutingPoint>& points) override;
    void SetExtent(int left, int top, int right, int bottom) override;
    void RemoveRoute() override;
    // 0 repaints when Qt next paints, any other value at once.
    void Refresh(int mode) override;

    // ---- The road editor's selection: the road nearest a left click, or every road inside a
    // rectangle framed with Shift held ----------------------------------------------------------
    // The roads a click or a rectangle selects from (not owned); null selects none.
    void SetWayIndex(const CWayIndex* ways);
    std::vector<TRoadSegment> SelectedSegments() override;
    void SelectRoadAt(const QPoint& at);
    // `pixels` in map coordinates; a rectangle without a road wholly inside it keeps the
    // selection, as a click far from every road does.
    void SelectRoadsIn(const QRect& pixels);
    const std::vector<long long>& SelectedWays() const { return m_selectedWays; }
    // The road editor's closures, drawn on their roads in a style of their own.
    void SetRoadClosures(TWayClosures closures);
    const TWayClosures& RoadClosures() const { return m_roadClosures; }

  private:
    void DrawRoadEditorWays(QPainter& painter);
    // The legs of the plan read last asked of the roads (hidden on straight lines).
    void RequestRoadLegs();

    const CWayIndex* m_ways = nullptr;
    std::vector<long long> m_selectedWays;
    TWayClosures m_roadClosures;
    QMetaObject::Connection m_roadClicks;
    QMetaObject::Connection m_roadRectangles;

  public:
    // ---- The map's events ----------------------------------------------------------------------
    // Context menu entries, in menu order.
    enum TContextEntry
    {
        kAssignPointToLocation,
        kWebMap,
        kFitAll,
        kFindService,
        kFindDeactivatedService,
    };
    // Fills the map's context menu for a click at `at` (map pixels): five entries with ids no
    // earlier menu used.
    void BuildContextMenu(QMenu& menu, const QPoint& at);
    // Carries out the entry of that id; an id of an earlier menu does nothing. False (aborted)
    // for "AssignPointToLocation", as the map expects of it.
    bool RunContextMenuPick(int id);
    const std::array<int, 5>& ContextMenuIds() const { return m_contextMenuIds; }
    const CDoublePoint& LastContextMenuPoint() const { return m_contextMenuPoint; }
    // The stop of the published plan nearest to a point in degrees.
    TSnapshotNearest CalculateTruckAndOrderForThisClick(const CDoublePoint& point,
                                                        double& maxDistance);
    // The zone dialog's shape edited by a left button going down or up at `at` (map pixels);
    // without it, the rule editor receives the click.
    void EditZoneShapeClick(bool down, Qt::KeyboardModifiers keys, const QPoint& at);
    // The rubber band of the zone being drawn follows the pointer.
    void ZoneMouseMoved(const QPoint& at);
    // The last deactivated service found: its label shows until the next menu.
    const std::string& DeactivatedServiceLabel() const { return m_deactivatedLabel; }

  private:
    void OnContextMenu(const QPoint& at);
    void FindService();
    void FindDeactivatedService();
    // Zone and rule shapes; widens `shapeBox` with what the dialogs draw.
    void DrawShapes(QPainter& painter, trv::map::TMapBox& shapeBox);
    // The tracked vehicles' icons at the clock's minute; their current points kept.
    void PaintTrackedVehicles(QPainter& painter,
                              const std::function<QPointF(const trv::map::TMapPoint&)>& toPixel);
    // Fits to `rect` unless it is the extent last fitted to (a fit repaints the map).
    void FitOnce(const trv::map::TMapRect& rect);
    // Reads the incumbent into the render list by view mode; false when nothing could be read.
    bool ReadPlan();
    void PrintPlan(QPainter& painter);
    // Paints the map again once the timer work or data step that refused the overlay is over.
    void RedrawLater();

    void OnMapViewChanged(bool byUser);

    MapWidget* m_map = nullptr;
    bool m_mapInitialised = false;
    bool m_eventsAdvised = false;
    bool m_redrawPending = false;
    trv::map::CPlanRenderList m_plan;
    trv::map::CRoadLegs m_roadLegs;
    trv::map::CPlanPainter m_planPainter;
    int m_planReads = 0;
    std::array<int, 5> m_contextMenuIds{-1, -1, -1, -1, -1};
    int m_nextMenuId = 40000;
    CDoublePoint m_contextMenuPoint;
    std::string m_deactivatedLabel;
    trv::map::TMapPoint m_deactivatedAt;
    std::optional<trv::map::TMapRect> m_lastFit;
    trv::map::TMapRect m_fittedArea;
};
