/*
 * Hosts the map widget as a view of the document and paints the plan, the zone and rule shapes and
 * the road editor's roads over it. Painting starts in the widget's overlay callback, which runs
 * DrawOnMap: a changed plan is read into m_plan, painted, and then fitted into the window. The
 * fits and the planner's own movements share the keep-extent flag, so a map he has moved is not
 * taken away from him by the next drawing. Mouse events reach the view only after InitMap, or
 * another caller, has run AdviseMapEvents. Degrees, map units and pixels are converted by the
 * widget, mostly through whole hundred-thousandths of a degree.
 */
#include "views/MapGuideView.h"

#include "KLV/CriticalSection.h"
#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "document/DocumentViews.h"
#include "document/MapZoneTools.h"
#include "document/PlanSelection.h"
#include "document/PlanSnapshot.h"
#include "document/TrevantorDoc.h"
#include "model/LookupTables.h"
#include "model/ModelContext.h"
#include "model/OrderLine.h"
#include "model/Orders.h"
#include "model/Resources.h"
#include "params/ParameterFiles.h"
#include "params/Parameters.h"
#include "routing/RoutingContext.h"
#include "views/MapViewFrame.h"
#include "views/MapWidget.h"

#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <limits>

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
    // The widget is created with this view as its parent, so Qt deletes it together with the view.
    // The mouse is not connected here: that waits for AdviseMapEvents.
    m_map->setObjectName(kMapControlName);
    m_map->setGeometry(rect());
    // The overlay runs inside the widget's paint, so whatever DrawOnMap does must bear being
    // repeated at each repaint.
    m_map->SetOverlay([this](QPainter& painter) { DrawOnMap(painter); });
    m_planPainter.SetRoadLegs(&m_roadLegs);
    // Arriving road legs only repaint the map. The painter already holds the address of
    // m_roadLegs, so the plan need not be read again.
    connect(&m_roadLegs, &trv::map::CRoadLegs::legsArrived, m_map, qOverload<>(&QWidget::update));
    // The rubber band of a zone follows the pointer without a button held.
    m_map->setMouseTracking(true);
}

CMapGuideView::~CMapGuideView()
{
    // The child widget is deleted later, by QWidget's destructor, when this class's members are
    // already gone. Its signals are cut first so that none runs a handler on them.
    UnadviseMapEvents();
}

// ---- Hooks --------------------------------------------------------------------------------------

void CMapGuideView::GetMapExtent(long extent[4])
{
    // These are pixels of the window from 0,0, not map units as in GetVisibleArea. Without a map
    // all four are 0, which CPrintMapping takes as a size that maps nothing.
    extent[0] = 0;
    extent[1] = 0;
    extent[2] = m_map ? m_map->width() : 0;
    extent[3] = m_map ? m_map->height() : 0;
}

// The scale counts units of 25 metres a pixel, and SetMapScale is the inverse: a resolution of 50
// metres a pixel reads as 2.0, and setting 2.0 gives 50 again. It is 0 when there is no map.
double CMapGuideView::GetMapScale()
{
    return m_map ? m_map->MetresPerPixel() / kMetresPerScaleUnit : 0.0;
}

void CMapGuideView::AdviseMapEvents()
{
    // The flag keeps a second call from connecting again; Qt would then deliver each event twice,
    // and one click would place two zone points.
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
    // Presses and releases both come this way, told apart by `down`. Zone editing needs both: a
    // press places a point, and a release with Ctrl adds the vertex that follows the mouse.
    connect(m_map, &MapWidget::mouseButton, this,
            [this](bool down, Qt::MouseButton button, Qt::KeyboardModifiers keys, QPoint at) {
                if (button == Qt::LeftButton)
                    EditZoneShapeClick(down, keys, at);
            });
    connect(m_map, &MapWidget::contextMenuRequested, this, &CMapGuideView::OnContextMenu);
    // The zone's shape follows the pointer first and the frame hears of the movement afterwards.
    connect(m_map, &MapWidget::mouseMoved, this, [this](Qt::MouseButtons buttons, QPoint at) {
        ZoneMouseMoved(at);
        if (Frame())
            Frame()->MapMouseMoved(buttons, at);
    });
}

void CMapGuideView::UnadviseMapEvents()
{
    if (!m_map || !m_eventsAdvised)
        return;
    m_eventsAdvised = false;
    // This cuts each connection from the widget to this view, the two of SetWayIndex among them.
    // AdviseMapEvents does not bring those two back; SetWayIndex has to be called again for that.
    disconnect(m_map, nullptr, this, nullptr);
}

// Runs its work once: it chooses the first extent from the routing nodes, then connects the
// events. The flag is set at the end, so a call made before the map exists leaves a later one free
// to do the work.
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
            // One missing coordinate is enough to leave a node out, so half a location cannot
            // stretch the box.
            if (node && node->x != kNotLocatedCoordinate && node->y != kNotLocatedCoordinate)
                box.Add(GeoToMapUnits({node->x, node->y}));
        }
    }
    // This test has to come before the one on `located`, because the box without nodes is not
    // located either. Only this branch places the control again, and PlaceMapControl marks the
    // extent as kept, so the plan's first drawing will not fit by itself.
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
    // Unless someone advised the events earlier, they are connected after the first fit, so view
    // changes caused by that fit do not reach the handlers here.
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
    // A zoom is the planner's choice. Without these two calls the next DrawOnMap could fit the
    // plan or a shape and undo it.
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
    // A newly placed control counts as a chosen view: the waiting shape fit is dropped and the
    // extent is kept from now on.
    RequestFitToShape(false);
    SetKeepExtent(true);
}

void CMapGuideView::GetVisibleArea(long area[4])
{
    // Map units grow to the north, so area[1] is the larger y and area[3] the smaller, the
    // opposite of the pixel rectangle from GetMapExtent. Without a map the area is all zeros.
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
    // The mapping works from the size of the window to the size of the target alone. The position
    // x, y of the target is added when the picture is drawn.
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
        // A new QImage holds undefined pixels, so the background has to cover all of it. The inner
        // scope ends this painter before the picture is converted or drawn.
        QPainter onPicture(&picture);
        m_map->PaintBackground(onPicture, picture.rect());
    }
    // Only the picture of the map turns grey here. The plan is drawn by PrintPlan on the printer's
    // own painter and keeps its colours.
    if (UserParameters().ImpresionMapaBN)
        picture = picture.convertToFormat(QImage::Format_Grayscale8);
    // Map gives no value when nothing is mapped, so these dereferences depend on the Maps() test
    // and the early return above.
    const auto topLeft = *mapping.Map(0, 0);
    const auto bottomRight = *mapping.Map(m_map->width(), m_map->height());
    // QRect built from two points includes both corners, hence the -1. Corners mapped to 0,0 and
    // 800,600 give a rectangle that ends at 799,599 and is 800 by 600.
    painter.drawImage(QRect(QPoint(x + topLeft.x, y + topLeft.y),
                            QPoint(x + bottomRight.x - 1, y + bottomRight.y - 1)),
                      picture);
}

// An all-zero rectangle asks for the configured extent, which is shown without margins. Any other
// one is widened first: 0 to 1000 across becomes -200 to 1240, that is 200 on the left and then 20
// % of 1200 on the right.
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

void CMapGuideView::HighlightMapPoint(const trv::map::TMapPoint& point)
{
    if (m_map)
        m_map->HighlightPoint(point);
}

void CMapGuideView::PinGeoPoint(const CDoublePoint& point, const std::string& /*name*/)
{
    const trv::map::TMapPoint at = GeoToMapUnits(point);
    PinMapPoint(at.x, at.y);
}

void CMapGuideView::PinMapPoint(int x, int y)
{
    if (m_map)
        m_map->PinPoint({x, y});
}

// The point passes through whole hundred-thousandths of a degree, cut towards zero: 2.173456 goes
// in as 217345. Without a map the answer is 0,0, which is also the window's top left corner.
QPoint CMapGuideView::GeoToScreen(const CDoublePoint& point)
{
    int x = 0;
    int y = 0;
    if (m_map)
        m_map->Convert(trv::map::kDegrees100000, trv::map::DegreesToSystem4(point.x),
                       trv::map::DegreesToSystem4(point.y), trv::map::kPixels, x, y);
    return {x, y};
}

// The inverse of GeoToScreen, with the same steps of 0.00001 degrees, so 217345 comes back as
// 2.17345. A missing map or a failed conversion gives a default point.
CDoublePoint CMapGuideView::ScreenToGeo(int x, int y)
{
    int longitude = 0;
    int latitude = 0;
    if (!m_map ||
        !m_map->Convert(trv::map::kPixels, x, y, trv::map::kDegrees100000, longitude, latitude))
        return {};
    return {longitude * 0.00001, latitude * 0.00001};
}

// Within this class the plain name means this member and not trv::map::GeoToMapUnits. It cuts the
// degrees to five decimals first, so the two can differ by a few map units. Without a map it gives
// 0,0.
trv::map::TMapPoint CMapGuideView::GeoToMapUnits(const CDoublePoint& point)
{
    trv::map::TMapPoint units;
    if (m_map)
        m_map->Convert(trv::map::kDegrees100000, trv::map::DegreesToSystem4(point.x),
                       trv::map::DegreesToSystem4(point.y), trv::map::kMapUnits, units.x, units.y);
    return units;
}

CDoublePoint CMapGuideView::MapPointToGeo(const trv::map::TMapPoint& point)
{
    int longitude = 0;
    int latitude = 0;
    if (!m_map || !m_map->Convert(trv::map::kMapUnits, point.x, point.y, trv::map::kDegrees100000,
                                  longitude, latitude))
        return {};
    return {longitude * 0.00001, latitude * 0.00001};
}

// Moves the map only when it must: a point already in the window leaves the centre alone unless
// `force` is set. A scale of 0 means that the present one stays. CenterOn relies on both, with
// `force` true and scale 0.
void CMapGuideView::EnsureVisible(const CDoublePoint& point, const std::string& /*name*/,
                                  double scale, bool mark, bool force)
{
    if (!point.IsValid() || !m_map)
        return;
    const trv::map::TMapPoint at = GeoToMapUnits(point);
    const TMapRect area = m_map->VisibleArea();
    // The visible area is the one before the scale changes. The y tests run from bottom to top
    // because the top is the larger value in map units.
    if (force || at.x < area.left || at.x > area.right || at.y < area.bottom || at.y > area.top)
        m_map->SetCentre(at.x, at.y);
    if (scale != 0)
        SetMapScale(scale);
    if (mark)
        PinGeoPoint(point, {});
}

void CMapGuideView::CenterOn(double longitude, double latitude)
{
    EnsureVisible(CDoublePoint{longitude, latitude}, {}, 0, false, true);
}

void CMapGuideView::ShowTextMark(double longitude, double latitude, const std::string& label)
{
    const CDoublePoint point{longitude, latitude};
    if (m_map && point.IsValid())
        m_map->ShowTextMark(GeoToMapUnits(point), QString::fromStdString(label));
}

void CMapGuideView::ShowNoPosition()
{
    if (m_map)
        m_map->ShowTextMark(std::nullopt, {});
}

void CMapGuideView::SetMapScale(double scale)
{
    if (m_map)
        m_map->SetMetresPerPixel(scale * kMetresPerScaleUnit);
}

// Changes that the planner did not make are ignored. If they counted, a fit made by DrawOnMap
// would mark its own extent as kept and no later plan would be fitted.
void CMapGuideView::OnMapViewChanged(bool byUser)
{
    // The planner moved or zoomed the map: the next drawing keeps what he chose.
    if (!byUser)
        return;
    SetKeepExtent(true);
    RequestFitToShape(false);
}

// ---- The plan -----------------------------------------------------------------------------------

namespace {

// The info panel's lorry and trip for modes 2 and 4 (-1 when none).
void SelectedLorryAndTrip(CTrevantorDoc& document, int mode, int& row, int& trip)
{
    row = -1;
    trip = -1;
    PlanSelection* selection =
        document.Views() != nullptr ? document.Views()->InfoPanelSelection() : nullptr;
    if (selection == nullptr)
        return;
    // The row comes from the panel's selected pair. The pair that GetFocusedOrderRow also reports
    // is dropped, and outside the trip mode the trip stays -1.
    row = selection->SelectedPair();
    if (mode == CTrevantorView::kSelectedTrip) {
        int pair = -1;
        selection->GetFocusedOrderRow(trip, pair);
    }
}

} // namespace

// Reads the current snapshot into m_plan for the view's mode. False means that m_plan was not
// touched; DrawOnMap then leaves the plan marked as changed, so the next paint tries again.
bool CMapGuideView::ReadPlan()
{
    // `published` refers into the snapshot, so this pointer has to live until the list is
    // complete.
    const TPlanSnapshotPtr snapshot = Document()->CurrentPlanSnapshot();
    if (snapshot == nullptr || snapshot->pairLooks.empty())
        return false;
    const TPlanSnapshot& published = *snapshot;
    const int mode = ViewMode();
    // The list is built on the side and moved into m_plan only when it is whole. An exception
    // halfway therefore leaves the old plan on the map and not a part of the new one.
    trv::map::CPlanRenderList plan;
    auto options = trv::map::TPlanDrawOptions::FromProgram(mode, LinesShown(), NamesShown(), false);
    options.vehicleTracks = &Document()->VehicleTracks();
    try {
        if (mode == kAllResources) {
            TRV_TRACE(2, "CTrevantorView::DrawAllTheTrips", "Entro Dibujando los viajes");
            ++m_planReads;
            plan.AddAllLorries(published, options);
        } else if (mode == kSelectedResource || mode == kSelectedTrip) {
            int row = -1;
            int trip = -1;
            SelectedLorryAndTrip(*Document(), mode, row, trip);
            ++m_planReads;
            // With no lorry selected nothing is added, yet the read counts as done: the empty list
            // replaces m_plan and the map shows no trips.
            if (row >= 0)
                plan.AddLorry(published, row, UserParameters().PaintOnlyCustomers == 0, trip,
                              options);
        }
    } catch (const std::exception& error) {
        // The map keeps what it showed.
        TRV_TRACE(1, "CMapGuideView::ReadPlan", "Error leyendo el plan: %s", error.what());
        return false;
    }
    m_plan = std::move(plan);
    // The legs are requested for what m_plan holds, so this has to follow the move.
    RequestRoadLegs();
    if (mode == kAllResources)
        TRV_TRACE(2, "CTrevantorView::DrawAllTheTrips", "Salgo Dibujando los viajes");
    return true;
}

// Asks for one repaint 100 ms from now, however many paints were refused meanwhile. `this` is the
// timer's context object, so Qt drops the call if the view is destroyed first.
void CMapGuideView::RedrawLater()
{
    constexpr int kRedrawRetryMs = 100;
    if (m_redrawPending)
        return;
    m_redrawPending = true;
    QTimer::singleShot(kRedrawRetryMs, this, [this] {
        // Cleared before the update, so that a paint refused once more can ask for another pass.
        m_redrawPending = false;
        if (m_map)
            m_map->update();
    });
}

void CMapGuideView::DrawAllTheTrips(QPainter& painter)
{
    // Marking the plan as changed makes DrawOnMap read it again and not repaint the old m_plan.
    SetPlanChanged(true);
    DrawOnMap(painter);
}

// Paints from the bottom up: shapes, the road editor's roads, the plan, the tracked vehicles and
// the label of the deactivated service. Only then does it decide on a fit, since a fit moves the
// map and causes another paint.
void CMapGuideView::DrawOnMap(QPainter& painter)
{
    if (!m_map || !Document())
        return;
    // Printing branches off before the overlay test and the drawing flag. PrintPlan makes its own
    // test of whether the plan can be read.
    if (Printing()) {
        PrintPlan(painter);
        return;
    }
    if (!OverlayAllowed()) {
        // The document's refresh redraws from inside its timer's work, where the overlay may not
        // read the plan: without a later pass the map stays bare for the whole run.
        RedrawLater();
        return;
    }
    SetDrawing(true);
    trv::map::TMapBox shapeBox;
    DrawShapes(painter, shapeBox);
    DrawRoadEditorWays(painter);

    const int mode = ViewMode();
    const bool planMode =
        mode == kAllResources || mode == kSelectedResource || mode == kSelectedTrip;
    bool planRead = false;
    if (PlanAvailable() && planMode) {
        if (Frame() != nullptr)
            Frame()->ClearRouteOnMap();
        // The mark is cleared only after a successful read. Repaints for a pan or an arrived leg
        // then reuse m_plan, and a failed read is repeated at the next paint.
        if (PlanChanged() && ReadPlan()) {
            SetPlanChanged(false);
            planRead = true;
        }
        const trv::map::CMapViewport& viewport = m_map->Viewport();
        const auto toPixel = [&viewport](const trv::map::TMapPoint& at) {
            return QPointF(viewport.MapToPixelX(at.x), viewport.MapToPixelY(at.y));
        };
        // PrintPlan uses the same painter but passes true and GrosorLinea where the window passes
        // false and 2.
        m_planPainter.Paint(painter, m_plan, viewport.VisibleArea(), toPixel, false, 2,
                            ZoomFactor());
        PaintTrackedVehicles(painter, toPixel);
    }
    if (!m_deactivatedLabel.empty()) {
        // The label's place is kept in map units and turned into pixels at each paint, so it stays
        // on its service while the map moves.
        const QPoint at = GeoToScreen(MapPointToGeo(m_deactivatedAt));
        trv::map::DrawMapLabel(painter, trv::map::MapLabelFont(15), at,
                               QString::fromStdString(m_deactivatedLabel), QColor(200, 200, 200));
    }
    // Cleared before the fits below, because they paint again and that paint must not find the
    // flag of this one.
    SetDrawing(false);

    // Fitting moves the map and paints again; the plan is not read again for it.
    const bool shapeFit = shapeBox.located && FitToShapeRequested();
    // In the two route modes with a plan available nothing is fitted, not even a shape that asked
    // for it.
    if (PlanAvailable() && (mode == kResourceRoute || mode == kTripRoute))
        return;
    // Outside the mode of all resources the fit is weighed at each paint, not just after a read,
    // and FitOnce stops the repetition. A shape that asked for a fit goes before the plan's box,
    // even when the extent is kept.
    if (PlanAvailable() && mode != kAllResources) {
        if (shapeFit)
            FitOnce(shapeBox.Rect());
        else if (!KeepExtent() && m_plan.Box().located)
            FitOnce(m_plan.Box().Rect());
        return;
    }
    // With all resources shown the plan is fitted only in the paint that read it. A requested
    // shape fit comes afterwards, so when both apply the shape decides what the window shows.
    if (planRead && !KeepExtent() && m_plan.Box().located)
        FitOnce(m_plan.Box().Rect());
    if (shapeFit)
        FitOnce(shapeBox.Rect());
}

void CMapGuideView::PaintTrackedVehicles(
    QPainter& painter, const std::function<QPointF(const trv::map::TMapPoint&)>& toPixel)
{
    if (m_plan.vehicles.empty())
        return;
    // The icon follows the clock at every paint, not only when the plan is read again.
    const TClockReading clock = ModelContext().clock();
    // The point each icon sits on is the document's to tell (TrackedPoint): the paint only draws.
    m_planPainter.PaintVehicles(painter, m_plan, toPixel, clock.hour * 60 + clock.minute,
                                VehicleIcon(), GetMapScale());
}

// Breaks the circle of a fit that repaints and a repaint that fits. The same rectangle is skipped
// while the map still shows the area the last fit ended with; if the map has moved since, the fit
// is made again.
void CMapGuideView::FitOnce(const TMapRect& rect)
{
    if (m_lastFit && *m_lastFit == rect && m_map->VisibleArea() == m_fittedArea)
        return;
    FitToRect(rect);
    m_lastFit = rect;
    // The area is read back from the map because the window rarely has the shape of the rectangle:
    // comparing with `rect` itself would almost always differ and fit again.
    m_fittedArea = m_map->VisibleArea();
}

// Draws the plan on a printed page from a list of its own, so m_plan and its changed mark stay as
// the window needs them. Tracked vehicles, shapes and edited roads belong to the window and are
// not printed.
void CMapGuideView::PrintPlan(QPainter& painter)
{
    TRV_TRACE(2, "CTrevantorView::OnDraw", "EMPIEZA PINTADO");
    // While a step section is entered the plan is not read, and the page goes without it.
    if (trv::GetStepCriticalSection().GetSections() != 0) {
        TRV_TRACE(2, "CTrevantorView::OnDraw", "ACABA PINTADO PRIMER RETURN");
        return;
    }
    if (!PlanAvailable())
        return;
    const TPlanSnapshotPtr snapshot = Document()->CurrentPlanSnapshot();
    if (snapshot == nullptr || snapshot->pairLooks.empty())
        return;
    const TPlanSnapshot& published = *snapshot;
    const int mode = ViewMode();
    const CUserParameters& parameters = UserParameters();
    const auto options =
        trv::map::TPlanDrawOptions::FromProgram(mode, LinesShown(), NamesShown(), true);
    trv::map::CPlanRenderList plan;
    std::string driverLabel;
    try {
        if (mode == kAllResources) {
            plan.AddAllLorries(published, options);
        } else if (mode == kSelectedResource || mode == kSelectedTrip) {
            PlanSelection* selection =
                Document()->Views() ? Document()->Views()->InfoPanelSelection() : nullptr;
            const std::vector<int> rows =
                selection ? selection->SelectedPairs() : std::vector<int>{};
            int trip = -1;
            // The focused trip is asked for only in the trip mode and with exactly one selected
            // row. Otherwise -1 goes on to AddLorry. The test of the row count also covers a
            // missing selection, whose rows are empty.
            if (rows.size() == 1 && mode != kSelectedResource) {
                int pair = -1;
                selection->GetFocusedOrderRow(trip, pair);
            }
            // The trip mode prints one trip of one lorry or nothing. The resource mode has no such
            // limit and prints each selected row.
            if (mode == kSelectedTrip && (rows.size() != 1 || trip < 0))
                return;
            const CLorriesDrivers& pairs = Resources().pairs;
            // The row comes from the panel, so it is checked against the pairs before it is used.
            // A code "D7" with the name "North" gives "D7 - North"; when both are equal the text
            // appears once.
            if (rows.size() == 1 && rows[0] >= 0 && rows[0] < pairs.GetSize() &&
                pairs[rows[0]]->driver != nullptr) {
                const CDriver& driver = *pairs[rows[0]]->driver;
                driverLabel =
                    driver.code != driver.name ? driver.code + " - " + driver.name : driver.code;
            }
            for (int row : rows)
                plan.AddLorry(published, row, parameters.PaintOnlyCustomers == 0, trip, options);
        }
    } catch (const std::exception& error) {
        TRV_TRACE(1, "CTrevantorView::OnDraw", "Error leyendo el plan: %s", error.what());
        return;
    }
    const QRect page = painter.window();
    long extent[4] = {0, 0, 0, 0};
    GetMapExtent(extent);
    const trv::map::CPrintMapping mapping(static_cast<int>(extent[2] - extent[0]),
                                          static_cast<int>(extent[3] - extent[1]),
                                          {page.width(), page.height()});
    if (mapping.Maps()) {
        const trv::map::CMapViewport& viewport = m_map->Viewport();
        m_planPainter.Paint(
            painter, plan, viewport.VisibleArea(),
            [&](const trv::map::TMapPoint& at) {
                // Points go through the window's pixels, cut to whole ones, and from there to the
                // page: 10.9 is taken as 10. The plan thus uses the same scaling as the picture
                // from PrintMapBackground.
                const auto onPage = mapping.Map(static_cast<int>(viewport.MapToPixelX(at.x)),
                                                static_cast<int>(viewport.MapToPixelY(at.y)));
                return onPage ? QPointF(onPage->x, onPage->y) : QPointF();
            },
            true, parameters.GrosorLinea, ZoomFactor());
    }
    if (!driverLabel.empty())
        trv::map::DrawMapLabel(painter, trv::map::MapLabelFont(150), QPointF(10, 10),
                               QString::fromStdString(driverLabel));
    // The fit comes after the painting and changes the window, not the page just drawn. It calls
    // FitToRect directly, so FitOnce does not remember it.
    if (!KeepExtent() && plan.Box().located)
        FitToRect(plan.Box().Rect());
    TRV_TRACE(2, "CTrevantorView::OnDraw", "ACABA PINTADO FINAL");
}

// ---- Zone and rule shapes -----------------------------------------------------------------------

namespace {

constexpr ColorRef kShapeRed = MakeRgb(255, 0, 0);

// The dialogs' shapes drawn on the map's painter; every point drawn widens the box.
class CPainterShapeCanvas : public MapShapeCanvas
{
  public:
    // The canvas keeps references only, so the painter, the view and the box must outlive it.
    // DrawShapes holds it as a local for one paint.
    CPainterShapeCanvas(QPainter& painter, CMapGuideView& view, trv::map::TMapBox& box)
        : m_painter(painter), m_view(view), m_box(box)
    {
    }

    void DrawCircle(const CCirculo& circle, ColorRef colour) override
    {
        const CDoublePoint centre{circle.longitude, circle.latitude};
        // A circle adds only its centre to the box; its radius does not count when the shape is
        // fitted.
        m_box.Add(m_view.GeoToMapUnits(centre));
        DrawCircleOnMap(m_painter, m_view, circle, centre, colour);
    }
    void DrawPolygon(const std::vector<CDoublePoint>& vertices, ColorRef colour) override
    {
        for (const CDoublePoint& vertex : vertices)
            m_box.Add(m_view.GeoToMapUnits(vertex));
        trv::map::DrawPolygonTranslucent(m_painter, ToScreen(m_view, vertices), colour);
    }
    void DrawText(const CDoublePoint& at, const std::string& text, int size) override
    {
        trv::map::DrawTextCentred(m_painter, text, m_view.GeoToScreen(at), size);
    }

    // The centre is passed apart from the circle because the shape being edited is drawn around
    // the editor's current point. The radius is measured in pixels through GeoToScreen and cut to
    // a whole number. A centre at 100,80 with radius 30 is passed on as corner 70,50 and size 60.
    static void DrawCircleOnMap(QPainter& painter, CMapGuideView& view, const CCirculo& circle,
                                const CDoublePoint& centre, ColorRef colour)
    {
        const QPoint at = view.GeoToScreen(centre);
        const int radius = static_cast<int>(circle.GetScreenRadius([&view](const CDoublePoint& p) {
            const QPoint pixel = view.GeoToScreen(p);
            return CDoublePoint{static_cast<double>(pixel.x()), static_cast<double>(pixel.y())};
        }));
        trv::map::DrawCircleTranslucent(painter, at.x() - radius, at.y() - radius, 2 * radius,
                                        colour);
    }
    static QPolygonF ToScreen(CMapGuideView& view, const std::vector<CDoublePoint>& vertices)
    {
        QPolygonF pixels;
        pixels.reserve(static_cast<qsizetype>(vertices.size()));
        for (const CDoublePoint& vertex : vertices)
            pixels << QPointF(view.GeoToScreen(vertex));
        return pixels;
    }

  private:
    QPainter& m_painter;
    CMapGuideView& m_view;
    trv::map::TMapBox& m_box;
};

} // namespace

void CMapGuideView::DrawShapes(QPainter& painter, trv::map::TMapBox& shapeBox)
{
    CPainterShapeCanvas canvas(painter, *this, shapeBox);
    // The zone dialog goes first: while it is shown the rules dialog's shape is not drawn.
    ZoneShapeDialog* zones = Frame() ? Frame()->ZoneDialog() : nullptr;
    if (zones != nullptr && zones->IsShown()) {
        TZoneShapeEditing& editing = zones->Editing();
        // A negative kind means that no shape is being drawn, so the selected zone is shown
        // through the canvas and widens shapeBox. The shapes below bypass the canvas, so the map
        // is not fitted under the planner's hand while he draws.
        if (editing.shapeKind < 0) {
            zones->DrawSelectedZone(canvas);
        } else if (const auto* circle = dynamic_cast<const CCirculo*>(editing.shape.get())) {
            CPainterShapeCanvas::DrawCircleOnMap(painter, *this, *circle, editing.currentPoint,
                                                 kShapeRed);
        } else if (const auto* polygon = dynamic_cast<const CPoligono*>(editing.shape.get())) {
            trv::map::DrawPolygonTranslucent(
                painter, CPainterShapeCanvas::ToScreen(*this, polygon->vertices.Copy()), kShapeRed);
        }
        return;
    }
    RuleShapeDialog* rules = Frame() ? Frame()->RulesDialog() : nullptr;
    if (rules != nullptr && rules->IsShown())
        rules->DrawSelectedRule(canvas);
}

// ---- Zone editing with the mouse ----------------------------------------------------------------

void CMapGuideView::EditZoneShapeClick(bool down, Qt::KeyboardModifiers keys, const QPoint& at)
{
    ZoneShapeDialog* zones = Frame() ? Frame()->ZoneDialog() : nullptr;
    const CDoublePoint point = ScreenToGeo(at.x(), at.y());
    // Unless a zone is being drawn, the click belongs to the rule editor, if that is shown. This
    // also catches the release that follows the press which finished a zone.
    if (zones == nullptr || !zones->IsShown() || !zones->Editing().drawingShape) {
        RuleShapeDialog* rules = Frame() ? Frame()->RulesDialog() : nullptr;
        if (rules != nullptr && rules->RuleEditorShown())
            rules->RuleEditorClick(point);
        return;
    }
    TZoneShapeEditing& editing = zones->Editing();
    const bool ctrl = (keys & Qt::ControlModifier) != 0;
    // The first event settles the kind for the whole drawing: with Ctrl it is 1, a polygon, and
    // without it 0, a circle. Later events use Ctrl only to tell one more vertex from the end.
    if (editing.shapeKind < 0)
        editing.shapeKind = ctrl ? 1 : 0;
    if (down) {
        if (editing.shapeKind == 0) {
            if (editing.firstPointPlaced == 0) {
                // The first press sets the centre with radius 0, and the rubber band lets
                // ZoneMouseMoved widen it. The second press fixes the radius as the great-circle
                // distance from the centre and ends the drawing.
                editing.shape = std::make_unique<CCirculo>(point.x, point.y, 0.0);
                editing.currentPoint = point;
                editing.firstPointPlaced = 1;
                editing.rubberBand = true;
            } else if (auto* circle = dynamic_cast<CCirculo*>(editing.shape.get())) {
                editing.drawingShape = false;
                circle->radiusKm =
                    GreatCircleDistanceKm({circle->longitude, circle->latitude}, point);
                zones->ShowSetZoneStep();
            }
        } else if (editing.firstPointPlaced == 0) {
            auto polygon = std::make_unique<CPoligono>();
            polygon->vertices.Add(point);
            editing.shape = std::move(polygon);
            editing.firstPointPlaced = 1;
            // There is no rubber band yet: with a single vertex the movement would drag the first
            // point away. The release with Ctrl adds a second one to drag.
            editing.rubberBand = false;
        } else if (auto* polygon = dynamic_cast<CPoligono*>(editing.shape.get())) {
            // The last vertex is the one on the pointer, so a press with Ctrl fixes it in place
            // and adds none. A press without Ctrl ends the polygon and keeps the vertices as they
            // are.
            if (ctrl) {
                if (polygon->vertices.GetSize() > 0)
                    polygon->vertices[polygon->vertices.GetSize() - 1] = point;
                editing.currentPoint = point;
                editing.rubberBand = false;
            } else {
                editing.rubberBand = false;
                zones->ShowSetZoneStep();
                editing.drawingShape = false;
            }
        }
    } else if (editing.shapeKind == 1 && ctrl) {
        if (auto* polygon = dynamic_cast<CPoligono*>(editing.shape.get());
            polygon != nullptr && polygon->vertices.GetSize() > 0) {
            // The vertex that follows the mouse.
            const CDoublePoint last = polygon->vertices[polygon->vertices.GetSize() - 1];
            // Doubling the last vertex gives the mouse one to carry. Ctrl press at A leaves [A],
            // its release [A, A], moving to B [A, B]; the next press fixes B and its release gives
            // [A, B, B].
            polygon->vertices.Add(last);
            editing.rubberBand = true;
        }
    }
    if (m_map)
        m_map->update();
}

void CMapGuideView::ZoneMouseMoved(const QPoint& at)
{
    ZoneShapeDialog* zones = Frame() ? Frame()->ZoneDialog() : nullptr;
    if (zones == nullptr || !zones->IsShown())
        return;
    TZoneShapeEditing& editing = zones->Editing();
    // Between a press and its release the rubber band of a polygon is off, so a small movement of
    // the hand does not shift the vertex just fixed.
    if (!editing.drawingShape || editing.firstPointPlaced == 0 || !editing.rubberBand)
        return;
    const CDoublePoint point = ScreenToGeo(at.x(), at.y());
    // A polygon's last vertex moves with the pointer; a circle keeps its centre and gets a new
    // radius.
    if (auto* polygon = dynamic_cast<CPoligono*>(editing.shape.get())) {
        if (polygon->vertices.GetSize() > 0)
            polygon->vertices[polygon->vertices.GetSize() - 1] = point;
    } else if (auto* circle = dynamic_cast<CCirculo*>(editing.shape.get())) {
        circle->radiusKm = GreatCircleDistanceKm({circle->longitude, circle->latitude}, point);
    }
    if (m_map)
        m_map->update();
}

// ---- Context menu -------------------------------------------------------------------------------

void CMapGuideView::BuildContextMenu(QMenu& menu, const QPoint& at)
{
    // The place is stored when the menu is built, and the picks work from it and not from where
    // the pointer is by then. Opening the menu also removes the label of the last deactivated
    // service found.
    m_contextMenuPoint = ScreenToGeo(at.x(), at.y());
    m_deactivatedLabel.clear();
    menu.clear();
    // The order of the keys has to match the constants that index m_contextMenuIds in
    // RunContextMenuPick.
    static constexpr const char* kKeys[5] = {"AssignPointToLocation", "Google Maps", "MenuFitAll",
                                             "MenuFindService", "MenuFindDeactivatedService"};
    for (int entry = 0; entry < 5; ++entry) {
        // Ids are counted on from menu to menu. If one menu holds 100 to 104, the next holds 105
        // to 109, and a late pick from the first matches nothing.
        const int id = m_nextMenuId++;
        m_contextMenuIds[entry] = id;
        QAction* action = menu.addAction(QString::fromStdString(Translate(kKeys[entry])));
        action->setData(id);
    }
}

// Gives false only for the pick that assigns the point to a location, whether or not the locator
// had a selection. The other picks, an unknown id and a caught exception give true.
bool CMapGuideView::RunContextMenuPick(int id)
{
    try {
        if (id == m_contextMenuIds[kAssignPointToLocation]) {
            if (Frame() && Frame()->LocatorHasSelection())
                Frame()->AssignPointToLocation(m_contextMenuPoint);
            return false;
        }
        if (id == m_contextMenuIds[kFitAll])
            FitAll();
        else if (id == m_contextMenuIds[kFindService])
            FindService();
        else if (id == m_contextMenuIds[kFindDeactivatedService])
            FindDeactivatedService();
        else if (id == m_contextMenuIds[kWebMap] && Frame()) {
            // Without a configured web map the entry opens nothing.
            const std::string address = trv::map::WebMapAddress(m_contextMenuPoint);
            if (!address.empty())
                Frame()->OpenWebAddress(address);
        }
    } catch (const std::exception& error) {
        // The map stays as it was.
        TRV_TRACE(1, "CMapGuideView::XMapEvents", "Error en el menú del mapa: %s", error.what());
    }
    return true;
}

void CMapGuideView::OnContextMenu(const QPoint& at)
{
    QMenu menu(this);
    BuildContextMenu(menu, at);
    // exec waits for the planner and returns null when he closes the menu without a choice. The id
    // travels in the action's data, and the position has to be in screen coordinates.
    if (QAction* picked = menu.exec(m_map->mapToGlobal(at)))
        RunContextMenuPick(picked->data().toInt());
}

TSnapshotNearest CMapGuideView::CalculateTruckAndOrderForThisClick(const CDoublePoint& point,
                                                                   double& maxDistance)
{
    if (Document() == nullptr || Document()->Engine() == nullptr)
        return {};
    Document()->CurrentPlanSnapshot();
    return Document()->NearestPlanStop(point.x, point.y, maxDistance);
}

void CMapGuideView::FindService()
{
    if (!Document() || !Document()->Engine() || ViewMode() != kAllResources)
        return;
    // The largest double sets no limit on how far the service may be from the point.
    double maxDistance = std::numeric_limits<double>::max();
    const TSnapshotNearest found =
        CalculateTruckAndOrderForThisClick(m_contextMenuPoint, maxDistance);
    if (Frame() && Frame()->InfoPaneVisible() && found.row >= 0)
        Frame()->ShowServiceInInfoPanel(found.row, found.order);
    // Done whether or not a service was found: the next time the plan is read it may be fitted
    // again.
    SetKeepExtent(false);
}

void CMapGuideView::FindDeactivatedService()
{
    if (!Document() || !Document()->Engine())
        return;
    const COrders& orders = ModelContext().orders;
    Document()->CurrentPlanSnapshot();
    const int best =
        Document()->NearestDeactivatedOrder(m_contextMenuPoint.x, m_contextMenuPoint.y);
    // The index comes from the document and is used on the model's orders, so it is checked
    // against their number; a negative one means that nothing was found.
    if (best < 0 || best >= orders.GetSize())
        return;
    const COrder& order = *orders[best];
    double quantity = 0;
    double volume = 0;
    // Quantity and volume are summed over the order's lines. Lines of 2.5 and 1.5 with volumes 0.3
    // and 0.2 end the label with "(4.00 / 0.50)".
    for (int line = 0; line < order.lines.GetSize(); ++line) {
        quantity += order.lines[line]->quantity;
        volume += order.lines[line]->volume;
    }
    char text[1024];
    // snprintf cuts a longer text to 1023 characters and still ends it, so long names shorten the
    // label and do not overrun the buffer.
    std::snprintf(text, sizeof text, "%s, %s (%.2f / %.2f)", order.customer.location.name.c_str(),
                  order.customer.location.city.c_str(), quantity, volume);
    m_deactivatedLabel = text;
    m_deactivatedAt = GeoToMapUnits({order.customer.location.coordinates.longitude,
                                     order.customer.location.coordinates.latitude});
    if (m_map)
        m_map->update();
}

// ---- The route dialog's route ------------------------------------------------------------------

void CMapGuideView::DrawRoute(const std::vector<TRoutingPoint>& points)
{
    if (!m_map)
        return;
    // The points already are whole hundred-thousandths of a degree, so they go straight to
    // Convert. One that cannot be converted keeps its place in the route, so the order and the
    // count stay the same.
    std::vector<trv::map::TMapPoint> route(points.size());
    for (std::size_t i = 0; i < points.size(); ++i)
        m_map->Convert(trv::map::kDegrees100000, points[i].x, points[i].y, trv::map::kMapUnits,
                       route[i].x, route[i].y);
    m_map->SetRoute(std::move(route));
}

// Takes hundred-thousandths of a degree, where SetMapExtent takes map units: a left of 217345
// means 2.17345 degrees. Neither adds the margins of FitToRect.
void CMapGuideView::SetExtent(int left, int top, int right, int bottom)
{
    if (!m_map)
        return;
    TMapRect extent;
    m_map->Convert(trv::map::kDegrees100000, left, top, trv::map::kMapUnits, extent.left,
                   extent.top);
    m_map->Convert(trv::map::kDegrees100000, right, bottom, trv::map::kMapUnits, extent.right,
                   extent.bottom);
    m_map->SetExtent(extent);
}

void CMapGuideView::RemoveRoute()
{
    if (m_map)
        m_map->SetRoute({});
}

void CMapGuideView::Refresh(int mode)
{
    RefreshMap(mode != 0);
}

// ---- The road editor's selection ------------------------------------------------------------

namespace {

// How far from a road a click still selects it.
constexpr int kRoadPickPixels = 12;

} // namespace

// Switches the road editor's selection on with an index and off with null. Only the pointer is
// kept, so the index has to live until another call replaces it. The selected ids belong to the
// old index and are dropped.
void CMapGuideView::SetWayIndex(const CWayIndex* ways)
{
    m_ways = ways;
    m_selectedWays.clear();
    // The old connections are cut before new ones are made; otherwise each call would add one more
    // and a click would be handled several times.
    disconnect(m_roadClicks);
    disconnect(m_roadRectangles);
    if (m_map == nullptr)
        return;
    m_map->SetRectanglePicks(ways != nullptr);
    if (ways == nullptr)
        return;
    m_roadClicks = connect(
        m_map, &MapWidget::mouseButton, this,
        [this](bool down, Qt::MouseButton button, Qt::KeyboardModifiers keys, const QPoint& at) {
            // Shift starts a rectangle instead.
            if (down && button == Qt::LeftButton && !keys.testFlag(Qt::ShiftModifier))
                SelectRoadAt(at);
        });
    m_roadRectangles =
        connect(m_map, &MapWidget::rectanglePicked, this, &CMapGuideView::SelectRoadsIn);
}

void CMapGuideView::SelectRoadAt(const QPoint& at)
{
    int longitude = 0;
    int latitude = 0;
    if (m_ways == nullptr || m_map == nullptr ||
        !m_map->Convert(trv::map::kPixels, at.x(), at.y(), trv::map::kDegrees100000, longitude,
                        latitude))
        return;
    const double degrees = 0.00001;
    // The reach is given in metres, so it follows the zoom: 12 pixels at 2 metres a pixel search
    // 24 metres around the click.
    const long long way = m_ways->Nearest(longitude * degrees, latitude * degrees,
                                          kRoadPickPixels * m_map->MetresPerPixel());
    // The index answers 0 when no road is near enough; a click beside the roads keeps the earlier
    // selection and mark.
    if (way == 0)
        return;
    m_selectedWays.assign(1, way);
    const trv::map::CMapViewport& viewport = m_map->Viewport();
    m_map->HighlightPoint({static_cast<int>(viewport.PixelToMapX(at.x())),
                           static_cast<int>(viewport.PixelToMapY(at.y()))});
}

void CMapGuideView::SelectRoadsIn(const QRect& pixels)
{
    if (m_ways == nullptr || m_map == nullptr)
        return;
    const CDoublePoint northWest = ScreenToGeo(pixels.left(), pixels.top());
    const CDoublePoint southEast = ScreenToGeo(pixels.right(), pixels.bottom());
    // Within takes west, south, east, north. Pixels grow downwards, so the rectangle's top is the
    // north: corners 2.1,41.5 and 2.2,41.4 are passed as 2.1, 41.4, 2.2, 41.5.
    std::vector<long long> ways =
        m_ways->Within(northWest.x, southEast.y, southEast.x, northWest.y);
    if (ways.empty())
        return;
    m_selectedWays = std::move(ways);
    m_map->update();
}

void CMapGuideView::SetRoadClosures(TWayClosures closures)
{
    // The same closures again would only repeat the request for the legs and the repaint.
    if (closures == m_roadClosures)
        return;
    m_roadClosures = std::move(closures);
    RequestRoadLegs();
    if (m_map != nullptr)
        m_map->update();
}

// Called after a new plan and after new closures, since the legs depend on both.
void CMapGuideView::RequestRoadLegs()
{
    if (Document() != nullptr)
        trv::map::RequestPlanLegs(m_roadLegs, Document()->RoutingClient(), m_roadClosures, m_plan);
}

void CMapGuideView::DrawRoadEditorWays(QPainter& painter)
{
    if (m_ways == nullptr || (m_roadClosures.empty() && m_selectedWays.empty()))
        return;
    const trv::map::CMapViewport& viewport = m_map->Viewport();
    const auto drawWay = [&](long long id, const QPen& pen) {
        // A closure or a selection may name a way that this index does not hold; it is passed
        // over.
        const TWayEntry* way = m_ways->Find(id);
        if (way == nullptr)
            return;
        QPolygonF line;
        // The points are projected in double precision and not through GeoToScreen, whose whole
        // pixels would make the roads look jagged.
        for (const auto& [longitude, latitude] : way->points)
            line << QPointF(viewport.MapToPixelX(trv::map::LongitudeToMapX(longitude)),
                            viewport.MapToPixelY(trv::map::LatitudeToMapY(latitude)));
        painter.setPen(pen);
        painter.drawPolyline(line);
    };
    // The same painter goes on to draw the plan, so its pen and its smoothing are put back at the
    // end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPen selected(QColor(30, 110, 255, 170), 8.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // The selection is drawn first, wide and translucent, and the narrower dashes of the closures
    // over it, so a road that is both shows both.
    for (long long id : m_selectedWays)
        drawWay(id, selected);
    // Closed roads: a dashed dark red over the road, whichever direction is closed.
    const QPen closed(QColor(170, 0, 0), 4.0, Qt::DashLine, Qt::FlatCap, Qt::RoundJoin);
    for (const auto& [id, directions] : m_roadClosures)
        if (directions.first || directions.second)
            drawWay(id, closed);
    painter.restore();
}

std::vector<TRoadSegment> CMapGuideView::SelectedSegments()
{
    // The road editor names a road by its way id and 0.
    std::vector<TRoadSegment> segments;
    segments.reserve(m_selectedWays.size());
    // Way ids are long long but a segment holds an int. An id such as 3000000000, above
    // 2147483647, is left out and not cut to another road's number, so the result can be shorter
    // than the selection.
    for (long long way : m_selectedWays)
        if (way > 0 && way <= std::numeric_limits<int>::max())
            segments.emplace_back(static_cast<int>(way), 0);
    return segments;
}
