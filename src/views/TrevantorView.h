#pragma once

#include "KLV/Geodesy.h"
#include "views/MapGeometry.h"

#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <array>
#include <optional>
#include <string>

class CMapViewFrame;
class CTrevantorDoc;
class QPainter;
class QPrinter;

// The map view's commands.
enum TMapViewCommand : unsigned
{
    ID_ZOOM_IN = 32786,
    ID_ZOOM_OUT = 32787,
    ID_FIT = 32788,
    ID_MENU_SELECTOR = 32789,
    ID_NORMAL_VIEW = 32793,
    ID_TRUCK_VIEW = 32794,
    ID_ZOOM_BY4 = 32859,
    ID_ZOOM_BY2 = 32861,
    ID_ZOOM_BY3 = 32864,
    ID_ZOOM_BY1 = 32921,
    ID_ZOOM_BY5 = 32922,
    ID_SELECTOR = 32982,
    ID_ZOOM_SEL = 33137,
    ID_SHOW_NOT_LINES = 33147,
    ID_TRIP_VIEW = 33216,
    ID_SHOW_NOT_NAMES = 33262,
    ID_FILE_PRINT = 57607,
    ID_FILE_PRINT_DIRECT = 57608,
    ID_FILE_PRINT_PREVIEW = 57609,
};

// The base of the route map: view mode, display switches, zoom and fit commands, keys and
// printing. Everything that touches the map itself is a hook, empty here, that the map view
// implements.
class CTrevantorView : public QWidget
{
    Q_OBJECT

  public:
    // View modes.
    static constexpr int kAllResources = 1;
    static constexpr int kSelectedResource = 2;
    static constexpr int kResourceRoute = 3;
    static constexpr int kSelectedTrip = 4;
    static constexpr int kTripRoute = 5;

    // The commands go into the document's table when a document is given.
    CTrevantorView(CTrevantorDoc* document, CMapViewFrame* frame, QWidget* parent = nullptr);
    ~CTrevantorView() override;

    // ---- Map hooks ------------------------------------------------------------------------------
    // Extents are (left, top, right, bottom); points in degrees are (longitude, latitude).
    virtual void GetMapExtent(long extent[4]);
    virtual double GetMapScale() = 0;
    virtual void AdviseMapEvents() {}
    virtual void UnadviseMapEvents() {}
    virtual void InitMap() {}
    virtual void RefreshMap(bool /*now*/) {}
    virtual void ZoomIn() {}
    virtual void ZoomOut() {}
    virtual void ToggleZoomSelection() {}
    virtual void PlaceMapControl(const QRect& /*rect*/) {}
    virtual void GetVisibleArea(long area[4]);
    virtual void SetMapExtent(int /*left*/, int /*top*/, int /*right*/, int /*bottom*/) {}
    virtual QWidget* GetControlUnknown() { return nullptr; }
    virtual void PrintMapBackground(QPainter& /*painter*/, int /*x*/, int /*y*/, int /*width*/,
                                    int /*height*/)
    {
    }
    virtual void FitToRect(const trv::map::TMapRect& /*rect*/) {}
    virtual void HighlightGeoPoint(const CDoublePoint& /*point*/, const std::string& /*name*/) {}
    virtual void HighlightMapPoint(const trv::map::TMapPoint& /*point*/) {}
    virtual void PinGeoPoint(const CDoublePoint& /*point*/, const std::string& /*name*/) {}
    virtual void PinMapPoint(int /*x*/, int /*y*/) {}
    virtual QPoint GeoToScreen(const CDoublePoint& /*point*/) { return {}; }
    virtual CDoublePoint ScreenToGeo(int /*x*/, int /*y*/) { return {}; }
    virtual trv::map::TMapPoint GeoToMapUnits(const CDoublePoint& /*point*/) { return {}; }
    virtual CDoublePoint MapPointToGeo(const trv::map::TMapPoint& /*point*/) { return {}; }
    // Centres the map on the point when it lies outside the visible area, or always with force.
    virtual void EnsureVisible(const CDoublePoint& /*point*/, const std::string& /*name*/,
                               double /*scale*/, bool /*mark*/, bool /*force*/)
    {
    }
    virtual void SetMapScale(double /*scale*/) {}
    // The plan's drawing over the map comes with its own code; the base draws nothing yet.
    virtual void DrawOnMap(QPainter& /*painter*/) {}
    // ---- State ---------------------------------------------------------------------------------
    int ViewMode() const { return m_viewMode; }
    // Only the document's route commands set 3 and 5.
    void SetViewMode(int mode);
    bool LinesShown() const { return m_linesShown != 0; }
    bool NamesShown() const { return m_namesShown != 0; }
    bool KeepExtent() const { return m_keepExtent != 0; }
    void SetKeepExtent(bool keep) { m_keepExtent = keep ? 1 : 0; }
    bool FitToShapeRequested() const { return m_fitToShape != 0; }
    void RequestFitToShape(bool fit) { m_fitToShape = fit ? 1 : 0; }
    float ZoomFactor() const { return m_zoomFactor; }
    bool Printing() const { return m_printing != 0; }
    // The map server's version, 5.0: there is no separate server library to ask.
    int MapServerMajorVersion() const { return m_mapServerMajor; }
    int MapServerMinorVersion() const { return m_mapServerMinor; }
    const QPixmap& VehicleIcon() const { return m_vehicleIcon; }
    // Whether the map's window exists (the zoom commands need it).
    virtual bool ControlExists() const { return false; }
    // The map's rectangle zoom mode is on.
    virtual bool ZoomSelectionMode() const { return false; }

    // ---- Operations ----------------------------------------------------------------------------
    // The map fitted to the plan's located places, or to [MapView] without any.
    void FitAll();
    // Before a run and after a rebuild: no fit to shape, then fit all.
    void ResetLayout();
    // The first set-up: the map, then the map server's version.
    void OnInitialUpdate();
    // A command of the view; false when the id is not one of them.
    bool RunCommand(unsigned id);
    // Redraws the map and the view at once; the plan is read again at the next paint.
    void Redraw();
    // The plan may be read: an engine runs and its data are not being rebuilt.
    bool PlanAvailable() const;
    // Overlays may be drawn on screen: the GUI is outside the step lock, no print runs, no
    // timer is busy and no drawing is under way.
    bool OverlayAllowed() const;

    // ---- Printing ------------------------------------------------------------------------------
    // The page as printed: the background over the page window and, while a run shows a plan,
    // the plan. `deviceSize` is the device's printable size in device pixels.
    void PaintPage(QPainter& painter, const QSize& deviceSize);
    // One page on the printer.
    void PrintTo(QPrinter& printer);
    // The program's printer, whose page set-up the map's prints keep (not owned); without it
    // each print starts from a landscape page of its own.
    void SetPrinter(QPrinter* printer) { m_printer = printer; }
    // Where a pixel of the map lands on the page window; null when the map has no size.
    std::optional<trv::map::TMapPoint> MapPixelToPage(int x, int y,
                                                      const trv::map::TPageWindow& page);

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    CTrevantorDoc* Document() const { return m_document; }
    CMapViewFrame* Frame() const { return m_frame; }
    // Whether a redraw asked for the plan to be read again since the last read.
    bool PlanChanged() const { return m_planChanged; }
    void SetPlanChanged(bool changed) { m_planChanged = changed; }
    // Guards drawing against a nested paint.
    void SetDrawing(bool drawing) { m_drawing = drawing ? 1 : 0; }
    bool Drawing() const { return m_drawing != 0; }

  private:
    void RegisterCommands();
    void UnregisterCommands();
    void SetMode(int mode);
    void ApplyZoomFactor();
    bool EngineExists() const;
    void OnFilePrint(bool direct);
    void OnFilePrintPreview();

    CTrevantorDoc* m_document = nullptr;
    CMapViewFrame* m_frame = nullptr;
    int m_drawing = 0;
    bool m_planChanged = true;
    int m_printing = 0;
    int m_viewMode = kAllResources;
    int m_linesShown = 1;
    int m_namesShown = 1;
    int m_keepExtent = 0;
    int m_fitToShape = 0;
    float m_zoomFactor = 1.0f;
    QPixmap m_vehicleIcon;
    QPrinter* m_printer = nullptr;
    int m_mapServerMajor = 5;
    int m_mapServerMinor = 0;
};
