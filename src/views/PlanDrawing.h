#pragma once

#include "KLV/Utils.h"
#include "document/VehicleTracking.h"
#include "model/Resources.h"
#include "views/MapGeometry.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QPointF>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

class QPainter;
class TPlanSnapshot;
struct TSnapshotStop;

namespace trv::map {

// What a stop shows on the map.
enum class TMarkerKind : std::uint8_t
{
    kNone,
    kPlain,    // a small dot by stop type
    kNumbered, // a disc with the running number of the order stops
};

struct TPlanStop
{
    TMapPoint at;
    ColorRef fill = 0; // numbered markers only
    std::int32_t number = 0;
    std::int32_t label = -1; // index into the list's label texts, -1 none
    std::uint8_t type = 0;
    TMarkerKind marker = TMarkerKind::kNone;
    bool pending = false; // an order still to do in a partly executed trip
};

struct TPlanSegment
{
    TMapPoint from;
    TMapPoint to;
    ColorRef color = 0;
    bool thin = false; // to or from a depot with "PintaDesdeHastaBase" 2
};

// How one build reads the plan.
struct TPlanDrawOptions
{
    int viewMode = 1;
    bool linesShown = true;
    bool namesShown = true;
    bool paper = false;
    // The parameters the drawing follows, read once per build.
    int paintOnlyCustomers = 0;
    int fromToBase = 1; // "PintaDesdeHastaBase"
    int schedulingTime = 0;
    int loadingProblem = 0;
    int lineWidth = 2; // "GrosorLinea", on paper
    int nodeCount = 0; // bounds a valid location
    // The document's tracked vehicles by pair row, shown on screen; null for none.
    const std::vector<TVehicleTrack>* vehicleTracks = nullptr;

    // The parameters and node count of the program.
    static TPlanDrawOptions FromProgram(int viewMode, bool linesShown, bool namesShown, bool paper);
};

// A tracked lorry's route: the vehicle icon sits on the point for the clock's minute.
struct TPlanVehicle
{
    int row = -1;
    std::vector<TTrackPoint> route; // degrees
};

// The published plan read once into map units, colours, marker kinds and label texts;
// paints transform and cull it without touching the engine again.
class CPlanRenderList
{
  public:
    void Clear();
    bool Empty() const { return stops.empty() && segments.empty(); }
    // Nothing was drawn while the box is still unlocated.
    const TMapBox& Box() const { return box; }

    // Every pair of the published plan but the fictitious ones, without labels.
    void AddAllLorries(const TPlanSnapshot& plan, const TPlanDrawOptions& options);
    // One pair row of the published plan; `trip` -1 for all its trips.
    void AddLorry(const TPlanSnapshot& plan, int row, bool labels, int trip,
                  const TPlanDrawOptions& options);

    std::vector<TPlanStop> stops;
    std::vector<TPlanSegment> segments;
    std::vector<std::string> labels;
    std::vector<TPlanVehicle> vehicles; // on screen only
    TMapBox box;
    // Markers are small while lines are shown.
    bool linesShown = true;
};

class CRoadLegs;

// Draws a render list; pens and fonts are kept between paints.
class CPlanPainter
{
  public:
    CPlanPainter();

    // The legs along the roads drawn in place of the straight segments they join (not owned);
    // null draws every segment straight.
    void SetRoadLegs(const CRoadLegs* legs) { m_roadLegs = legs; }

    // `toTarget` places a map point on the painter; only what may fall inside `visible` (map
    // units) is drawn. `zoomFactor` sets the labels' offset.
    void Paint(QPainter& painter, const CPlanRenderList& list, const TMapRect& visible,
               const std::function<QPointF(const TMapPoint&)>& toTarget, bool paper, int lineWidth,
               float zoomFactor = 1.0f);

    // Each tracked vehicle's icon (a plain mark without one) on its route point for `nowMinute`,
    // its side VehicleIconSide(mapScale). The route point chosen for each of the list's vehicles.
    std::vector<int> PaintVehicles(QPainter& painter, const CPlanRenderList& list,
                                   const std::function<QPointF(const TMapPoint&)>& toTarget,
                                   int nowMinute, const QPixmap& icon, double mapScale);

  private:
    // A marker disc drawn once per colour, size and outline and then copied: thousands of stops
    // repaint as blits.
    const QImage& Disc(ColorRef fill, double diameter);
    void DrawDisc(QPainter& painter, const QPointF& at, ColorRef fill, double diameter, bool paper);

    const CRoadLegs* m_roadLegs = nullptr;
    QFont m_labelFont;
    QFont m_numberFont;
    std::unordered_map<std::uint64_t, QImage> m_discs;
};

// The labels' font: Times New Roman (a metric-compatible serif where it is missing).
QFont MapLabelFont(int pixelSize);
// Black text on an opaque box whose top-left corner is `at`; light yellow unless told.
void DrawMapLabel(QPainter& painter, const QFont& font, const QPointF& at, const QString& text,
                  const QColor& box = QColor(251, 253, 159));

// The vehicle icon's side in pixels: smaller as the map zooms out, its default size far out.
int VehicleIconSide(double mapScale);

// A stop's day colour index from its arrival in minutes: day number mod 46, never negative.
int DayColorIndex(int arrivalMinutes);

} // namespace trv::map
