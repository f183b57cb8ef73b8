/*
 * Draws a plan on the map in two stages. AddLorry walks one lorry's trips in a plan snapshot and
 * appends markers, line segments, label texts and vehicles to a CPlanRenderList; Paint then puts
 * segments, markers and labels on a painter through the caller's toTarget conversion, and
 * PaintVehicles adds the icons for a given minute. Colours, numbers and label texts are settled
 * while building, so a change of draw options needs Clear and a new build, while a pan or zoom
 * needs only another Paint. Screen and paper share this code and differ mainly in sizes.
 */
#include "views/PlanDrawing.h"

#include "document/PlanSnapshot.h"
#include "document/VehicleTracking.h"
#include "model/Resources.h"
#include "model/StopPoint.h"
#include "params/Parameters.h"
#include "routing/RoutingContext.h"
#include "views/RoadLegs.h"

#include <QColor>
#include <QFontMetrics>
#include <QLineF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>

namespace trv::map {

namespace {

constexpr ColorRef kBlack = MakeRgb(0, 0, 0);
constexpr ColorRef kBlue = MakeRgb(0, 0, 255);
constexpr ColorRef kRed = MakeRgb(255, 0, 0);
constexpr ColorRef kGreen = MakeRgb(0, 255, 0);
constexpr ColorRef kPendingPurple = MakeRgb(100, 0, 100);
constexpr ColorRef kThinGrey = MakeRgb(224, 224, 224);
constexpr int kDefaultIconSide = 32;

// A ColorRef holds red in its lowest byte, then green, then blue, so 0xFF0000 becomes QColor(0, 0,
// 255).
QColor ToPlanColour(ColorRef color)
{
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

// Delivery and Collection: the stops that count and carry labels on the map.
bool IsCustomerStop(int type)
{
    return type == STOP_DELIVERY || type == STOP_COLLECTION;
}

// The stop's location when it has one the node list knows.
const TLocationData* DrawablePlace(const TSnapshotStop& stop, int nodeCount)
{
    // A stop that fails this test gets no marker, label or line end in AddLorry; the line runs on
    // from the stop before it to the next drawable one.
    const TLocationData* place = stop.place;
    if (place == nullptr || place->nodeIndex < 0 || place->nodeIndex >= nodeCount)
        return nullptr;
    return place;
}

TMapPoint MapPointOf(const TLocationData& place)
{
    return GeoToMapUnits({place.coordinates.longitude, place.coordinates.latitude});
}

// The format takes a %s and then one or two %d; with one, b is passed but ignored. The result is
// cut at 511 characters, so a very long name loses the end of its text, counts included.
std::string Format(const char* format, const std::string& name, int a, int b = 0)
{
    char text[512];
    std::snprintf(text, sizeof text, format, name.c_str(), a, b);
    return text;
}

} // namespace

int DayColorIndex(int arrivalMinutes)
{
    // Minutes run on over midnight, 1440 to a day: minute 1500 is day 1. Adding the palette size
    // before the second remainder keeps the index from 0 to size - 1 for negative minutes too,
    // where % alone would give a negative one.
    const int day = arrivalMinutes / 1440;
    return ((day % kRoutePaletteSize) + kRoutePaletteSize) % kRoutePaletteSize;
}

// The icon shrinks as the scale grows and is held to 36: scale 2 gives min(36, 72) = 36, scale 10
// gives 14, scale 144 gives 1, and from 145 on the division yields 0. A scale below 1 counts as 1,
// which avoids a division by zero.
int VehicleIconSide(double mapScale)
{
    // Far out the side comes to 0, which stands for the icon's own default size.
    const int side = std::min(36, 144 / std::max(1, static_cast<int>(mapScale)));
    return side > 0 ? side : kDefaultIconSide;
}

// Reads the user parameters and the node count once, so a build works with one fixed set of
// values. vehicleTracks is not set here; a caller that wants vehicles in the list has to fill it
// in afterwards.
TPlanDrawOptions TPlanDrawOptions::FromProgram(int viewMode, bool linesShown, bool namesShown,
                                               bool paper)
{
    const CUserParameters& parameters = UserParameters();
    TPlanDrawOptions options;
    options.viewMode = viewMode;
    options.linesShown = linesShown;
    options.namesShown = namesShown;
    options.paper = paper;
    options.paintOnlyCustomers = parameters.PaintOnlyCustomers;
    options.fromToBase = parameters.PintaDesdeHastaBase;
    options.schedulingTime = parameters.SchedulingTime;
    options.loadingProblem = parameters.LoadingProblem;
    options.lineWidth = parameters.GrosorLinea;
    options.nodeCount = RoutingContext().nodes.GetSize();
    return options;
}

// ---- Building -----------------------------------------------------------------------------------

void CPlanRenderList::Clear()
{
    // Labels go together with the stops, since a stop holds its label as an index into that
    // vector. linesShown keeps its value until the next AddLorry.
    stops.clear();
    segments.clear();
    labels.clear();
    vehicles.clear();
    box = {};
}

// Trip -1 asks for all trips of a lorry, and labels stay off. Fictitious lorries are passed over
// here, so they show only when AddLorry is called for their row.
void CPlanRenderList::AddAllLorries(const TPlanSnapshot& plan, const TPlanDrawOptions& options)
{
    const int rows = static_cast<int>(plan.pairLooks.size());
    for (int row = 0; row < rows; ++row)
        if (!plan.pairLooks[static_cast<std::size_t>(row)].fictitious)
            AddLorry(plan, row, false, -1, options);
}

// Appends without clearing, so calls for several lorries add up in one list. A negative trip takes
// all trips, any other only that one. A row or trip out of range, a lorry without trips or one
// that is not drawable adds nothing.
void CPlanRenderList::AddLorry(const TPlanSnapshot& plan, int row, bool withLabels, int trip,
                               const TPlanDrawOptions& options)
{
    if (row < 0 || row >= static_cast<int>(plan.pairLooks.size()))
        return;
    const TPlanSnapshot::TPairLook& look = plan.pairLooks[static_cast<std::size_t>(row)];
    const std::span<const TSnapshotTrip> trips = plan.PairTrips(row);
    // One value serves the whole list: Paint sizes the markers by what the last call left here, so
    // lorries that share a list should be built with the same linesShown.
    linesShown = options.linesShown;
    const int tripCount = static_cast<int>(trips.size());
    if (tripCount == 0 || !look.drawable)
        return;
    if (trip >= tripCount)
        return;
    const bool onlyCustomers = options.paintOnlyCustomers != 0;
    const bool fictitious = look.fictitious;
    // Numbers take the place of lines: with this set the loop below adds no segments, so a
    // fictitious lorry appears as numbered discs even while lines are on.
    const bool numbered = !options.linesShown || fictitious;
    const bool labelsOn = withLabels && options.namesShown;
    const bool detailed = options.viewMode == 2 || options.viewMode == 4;
    const ColorRef lorryColor = look.lineColour;

    // Returns the index of the text, which the stop keeps; Paint takes a negative index as no
    // label.
    const auto addLabel = [this](std::string text) {
        labels.push_back(std::move(text));
        return static_cast<std::int32_t>(labels.size() - 1);
    };

    // The start: the selected (or first) trip's first located stop, or its first customer.
    bool hasPrevious = false;
    TMapPoint previous;
    int previousType = STOP_NONE;
    {
        const int startTrip = trip < 1 ? 0 : trip;
        const TSnapshotStop* start = nullptr;
        for (const TSnapshotStop& stop :
             plan.TripStops(trips[static_cast<std::size_t>(startTrip)])) {
            if (onlyCustomers ? IsCustomerStop(stop.kind) : stop.place != nullptr) {
                start = &stop;
                break;
            }
        }
        // If the stop found has no drawable place, no later one is tried: hasPrevious stays false
        // and the first line begins at the first stop the loop below can draw.
        if (start != nullptr && DrawablePlace(*start, options.nodeCount) != nullptr) {
            TPlanStop drawn;
            drawn.at = MapPointOf(*start->place);
            drawn.type = static_cast<std::uint8_t>(start->kind);
            drawn.marker = TMarkerKind::kPlain;
            drawn.pending = plan.StopPending(*start);
            if (labelsOn && IsCustomerStop(start->kind))
                drawn.label = addLabel(Format("%s (%d/%d)", start->place->name, 1, 1));
            stops.push_back(drawn);
            box.Add(drawn.at);
            previous = drawn.at;
            previousType = start->kind;
            hasPrevious = true;
        }
    }

    // The trips.
    int colorIndex = options.loadingProblem ? 2 : -1;
    // A colorIndex of -1 means that no palette entry was chosen, and its users fall back to the
    // entry of the row. The lorry's own colour lasts in the views that don't replace it; view 2
    // sets the pen anew at each drawn stop.
    ColorRef pen = lorryColor;
    if (onlyCustomers && detailed)
        pen = RoutePaletteColor(options.loadingProblem ? 2 : 0);
    const int firstTrip = std::max(trip, 0);
    const int lastTrip = trip < 0 ? tripCount - 1 : trip;
    const bool severalTrips = lastTrip > firstTrip;
    int tripCounter = 0;
    int orderStops = 0;
    for (int t = firstTrip; t <= lastTrip; ++t) {
        const std::span<const TSnapshotStop> current =
            plan.TripStops(trips[static_cast<std::size_t>(t)]);
        const int stopCount = static_cast<int>(current.size());
        bool newStart = false;
        int tripStopNumber = 0;
        // A trip that starts by loading or unloading counts from its second stop.
        const bool delayedCount = !onlyCustomers && t > firstTrip && stopCount > 0 &&
                                  IsLoadOrUnloadStopType(current[0].kind);
        // The counter feeds the labels and, in view 2, may pick the colour. When a second trip
        // opens with a loading stop, that stop is still handled with count 1 and the next one with
        // 2, so the leg to the loading point belongs to the trip before.
        if (!onlyCustomers && !delayedCount)
            ++tripCounter;
        for (int s = 0; s < stopCount; ++s) {
            const TSnapshotStop& stop = current[static_cast<std::size_t>(s)];
            if (onlyCustomers) {
                // newStart outlives the stops skipped below: raised at a trip's first stop or at a
                // depot, load or unload, it waits for the next drawable customer, which then opens
                // a new line. Customers on either side of a reload are therefore never joined.
                if (s == 0 && stop.kind != STOP_LOAD) {
                    ++tripCounter;
                    newStart = true;
                }
                if (stop.kind == STOP_DEPOT || stop.kind == STOP_LOAD || stop.kind == STOP_UNLOAD)
                    newStart = true;
                if (!IsCustomerStop(stop.kind))
                    continue;
            } else if (delayedCount && s == 1) {
                ++tripCounter;
            }
            const TLocationData* place = DrawablePlace(stop, options.nodeCount);
            if (place == nullptr)
                continue;
            const TMapPoint at = MapPointOf(*place);
            if (onlyCustomers && newStart) {
                if (options.viewMode == 2) {
                    // The first customer after a break fixes the day for the whole stretch: with
                    // customers at minutes 1430 and 1450 and no break between them, both keep the
                    // index of day 0.
                    colorIndex = DayColorIndex(stop.startMinute);
                    pen = RoutePaletteColor(colorIndex);
                }
                hasPrevious = false;
                newStart = false;
            }
            // The pen set here colours the leg that arrives at this stop, not the one that leaves
            // it. The order of the cases matters: colouring by stop type wins over colouring by
            // day or row, and the trip counter comes last.
            if (options.viewMode == 2) {
                if (onlyCustomers && options.loadingProblem)
                    pen = RoutePaletteColor(stop.kind == STOP_COLLECTION ? 1 : 4);
                else if (options.schedulingTime == 1)
                    pen = RoutePaletteColor(colorIndex >= 0 ? colorIndex : row);
                else
                    pen = RoutePaletteColor(tripCounter);
            }
            TPlanStop drawn;
            drawn.at = at;
            drawn.type = static_cast<std::uint8_t>(stop.kind);
            if (IsCustomerStop(stop.kind))
                ++tripStopNumber;
            if (numbered) {
                // orderStops runs on over the trips while tripStopNumber restarts with each: after
                // a first trip of three customers, the next customer has 4 on its disc and 1 in
                // its label. Customers without a drawable place have left the loop by now and use
                // up no number.
                if (IsCustomerStop(stop.kind))
                    ++orderStops;
                drawn.marker = TMarkerKind::kNumbered;
                drawn.number = orderStops;
                drawn.fill = look.ownMarkerColour
                                 ? look.markerColour
                                 : RoutePaletteColor(colorIndex >= 0 ? colorIndex : row);
            } else {
                if (hasPrevious) {
                    // A leg that touches a depot depends on fromToBase: 1 draws it like the
                    // others, 2 draws it thin, and other values leave it out. A leg into an
                    // unloading stop is drawn in full in each case, even straight from a depot.
                    const bool joined = options.fromToBase == 1 ||
                                        (previousType != STOP_DEPOT && stop.kind != STOP_DEPOT) ||
                                        stop.kind == STOP_UNLOAD;
                    if (joined)
                        segments.push_back({previous, at, pen, false});
                    else if (options.fromToBase == 2)
                        segments.push_back({previous, at, pen, true});
                }
                drawn.marker = TMarkerKind::kPlain;
                drawn.pending = plan.StopPending(stop);
            }
            if (labelsOn && IsCustomerStop(stop.kind)) {
                drawn.label = addLabel(
                    severalTrips ? Format("%s (%d/%d)", place->name, tripCounter, tripStopNumber)
                                 : Format("%s (%d)", place->name, tripStopNumber));
            }
            stops.push_back(drawn);
            box.Add(at);
            // Moved on even when the leg was left out, so the next line starts at this stop and
            // does not bridge the gap.
            previous = at;
            previousType = stop.kind;
            hasPrevious = true;
        }
    }
    const std::vector<TVehicleTrack>* tracks = options.vehicleTracks;
    // The tracks share their row numbers with pairLooks but may be fewer, hence the check against
    // their own size. Lorries without a tracked route get no entry, which is why each entry
    // carries its row.
    if (!options.paper && tracks != nullptr && row >= 0 && row < static_cast<int>(tracks->size()) &&
        !(*tracks)[static_cast<std::size_t>(row)].trackedRoute.empty())
        vehicles.push_back({row, (*tracks)[static_cast<std::size_t>(row)].trackedRoute});
}

// ---- Painting -----------------------------------------------------------------------------------

QFont MapLabelFont(int pixelSize)
{
    // The style hint lets Qt choose another serif font where this one is missing. The size is in
    // pixels, so it follows the painter's own units and not the device's resolution.
    QFont font("Times New Roman");
    font.setStyleHint(QFont::Serif);
    font.setPixelSize(pixelSize);
    return font;
}

// The box is measured from the text, with `at` as its top left corner. The painter keeps the new
// font and pen afterwards; Paint undoes that with its save and restore.
void DrawMapLabel(QPainter& painter, const QFont& font, const QPointF& at, const QString& text,
                  const QColor& box)
{
    const QFontMetrics metrics(font);
    const QRectF rect(at, QSizeF(metrics.horizontalAdvance(text), metrics.height()));
    painter.setFont(font);
    painter.fillRect(rect, box);
    painter.setPen(Qt::black);
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

// These sizes are only a start: Paint sets both again for screen or paper before it draws text
// with them.
CPlanPainter::CPlanPainter() : m_labelFont(MapLabelFont(15)), m_numberFont(MapLabelFont(12)) {}

namespace {

// Compares the segment's bounding box only, so it can pass a line that misses the view but doesn't
// drop one that crosses it. From (0, 0) to (10, 10) passes for x 6 to 12 and y 0 to 4, though the
// line is already at y 6 there. Map y grows upwards, so top is the larger value.
bool Intersects(const TMapRect& visible, const TMapPoint& a, const TMapPoint& b)
{
    return std::max(a.x, b.x) >= visible.left && std::min(a.x, b.x) <= visible.right &&
           std::max(a.y, b.y) >= visible.bottom && std::min(a.y, b.y) <= visible.top;
}

bool Overlaps(const TMapRect& visible, const TMapRect& box)
{
    return box.right >= visible.left && box.left <= visible.right && box.top >= visible.bottom &&
           box.bottom <= visible.top;
}

// The plain dot's colour by stop type; false for types without one.
bool PlainColor(const TPlanStop& stop, ColorRef& color)
{
    // color is left untouched when the type has no dot, and Paint then skips the stop.
    switch (stop.type) {
    case STOP_DEPOT:
        color = kBlue;
        return true;
    case STOP_LOAD:
    case STOP_UNLOAD:
        color = kRed;
        return true;
    case STOP_DELIVERY:
    case STOP_COLLECTION:
        color = stop.pending ? kPendingPurple : kGreen;
        return true;
    case STOP_RETURN:
        color = kGreen;
        return true;
    case STOP_DEACTIVATED:
        color = kBlack;
        return true;
    default:
        return false;
    }
}

} // namespace

// Keeps one picture for each colour and whole diameter, so that many equal markers cost one
// ellipse and then only copies. The key puts the size in the low 16 bits and the colour above
// them, so sizes must stay below 65536.
const QImage& CPlanPainter::Disc(ColorRef fill, double diameter)
{
    const int size = static_cast<int>(std::lround(diameter));
    const std::uint64_t key =
        (static_cast<std::uint64_t>(fill) << 16) | static_cast<unsigned>(size);
    auto found = m_discs.find(key);
    if (found != m_discs.end())
        return found->second;
    // One spare pixel on each side leaves room for the outline: diameter 20 gives a 22 by 22 image
    // with its centre at 11.
    QImage disc(size + 2, size + 2, QImage::Format_ARGB32_Premultiplied);
    disc.fill(Qt::transparent);
    {
        // The inner block ends this painter before the image is moved into the cache; a QImage
        // must not be moved while it is being painted on.
        QPainter onDisc(&disc);
        onDisc.setPen(QPen(Qt::black, 1));
        onDisc.setBrush(ToPlanColour(fill));
        onDisc.drawEllipse(QPointF((size + 2) / 2.0, (size + 2) / 2.0), size / 2.0, size / 2.0);
    }
    return m_discs.emplace(key, std::move(disc)).first->second;
}

void CPlanPainter::DrawDisc(QPainter& painter, const QPointF& at, ColorRef fill, double diameter,
                            bool paper)
{
    if (paper) {
        // Page units are far finer than the screen's pixels: drawn, not copied.
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(ToPlanColour(fill));
        painter.drawEllipse(at, diameter / 2, diameter / 2);
        return;
    }
    const QImage& disc = Disc(fill, diameter);
    painter.drawImage(QPointF(at.x() - disc.width() / 2.0, at.y() - disc.height() / 2.0), disc);
}

// The visible area is in map units, and toTarget is called only for what passes the test against
// it. lineWidth counts on paper only, and zoomFactor only shifts the labels. Segments, markers and
// labels are painted in that order, so later ones cover earlier ones.
void CPlanPainter::Paint(QPainter& painter, const CPlanRenderList& list, const TMapRect& visible,
                         const std::function<QPointF(const TMapPoint&)>& toTarget, bool paper,
                         int lineWidth, float zoomFactor)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);

    // Segments: runs of one colour and style drawn at once, the black underline first. A leg
    // along the roads takes its segment's place in the run as the lines of its points, their
    // square caps closing the bends.
    const int width = paper ? lineWidth : 2;
    // Without any known leg the pointer stays null, which spares a lookup for each segment.
    const CRoadLegs* roads = m_roadLegs != nullptr && m_roadLegs->Shown() && m_roadLegs->Known() > 0
                                 ? m_roadLegs
                                 : nullptr;
    std::vector<QLineF> run;
    run.reserve(256);
    std::vector<QLineF> roadRun;
    const auto drawRun = [&](QPen pen) {
        if (!run.empty()) {
            painter.setPen(pen);
            painter.drawLines(run.data(), static_cast<int>(run.size()));
        }
        if (!roadRun.empty()) {
            pen.setCapStyle(Qt::SquareCap);
            painter.setPen(pen);
            painter.drawLines(roadRun.data(), static_cast<int>(roadRun.size()));
        }
    };
    // Painting the black lines of a whole run before its coloured ones keeps the outline of one
    // segment from cutting across its neighbour. On screen 4 under 2 leaves a black pixel on each
    // side; on paper a lineWidth of 10 gives 20 under 10. Thin lines are grey and narrow on screen
    // only.
    const auto flush = [&](ColorRef color, bool thin) {
        if (run.empty() && roadRun.empty())
            return;
        const bool thinOnScreen = thin && !paper;
        const int under = paper ? lineWidth * 2 : (thin ? 2 : 4);
        drawRun(QPen(Qt::black, under, Qt::SolidLine, Qt::FlatCap));
        drawRun(QPen(ToPlanColour(thinOnScreen ? kThinGrey : color), thinOnScreen ? 1 : width,
                     Qt::SolidLine, Qt::FlatCap));
        run.clear();
        roadRun.clear();
    };
    ColorRef runColor = 0;
    bool runThin = false;
    for (const TPlanSegment& segment : list.segments) {
        // A leg along the roads can bulge out of the box between its ends, so it is tested by its
        // own box and not by the two stops.
        const TRoadLeg* road = roads != nullptr ? roads->Find(segment.from, segment.to) : nullptr;
        if (road != nullptr ? !Overlaps(visible, road->box)
                            : !Intersects(visible, segment.from, segment.to))
            continue;
        // The run must be painted before its colour or style is replaced below. Segments outside
        // the view were skipped earlier and don't break a run.
        if ((!run.empty() || !roadRun.empty()) &&
            (segment.color != runColor || segment.thin != runThin))
            flush(runColor, runThin);
        runColor = segment.color;
        runThin = segment.thin;
        if (road == nullptr) {
            run.emplace_back(toTarget(segment.from), toTarget(segment.to));
            continue;
        }
        // Points within a pixel of the last one drawn add nothing but strokes.
        QPointF previous = toTarget(road->points.front());
        const std::size_t last = road->points.size() - 1;
        for (std::size_t index = 1; index <= last; ++index) {
            const QPointF next = toTarget(road->points[index]);
            // The distance is taken from the last point drawn, so short steps add up: at 0.4 each
            // along one axis, two are skipped and the third, at 1.2, is drawn. The final point is
            // kept at any distance, so the leg reaches its stop.
            if (index < last && (next - previous).manhattanLength() < 1.0)
                continue;
            roadRun.emplace_back(previous, next);
            previous = next;
        }
    }
    // The loop paints a run only when the next one differs, so the last is still waiting here.
    flush(runColor, runThin);

    // Markers: sizes in pixels on screen, in page units on paper.
    const double plainSize = list.linesShown ? 6.0 : (paper ? 100.0 : 15.0);
    const double numberedSize = list.linesShown ? 6.0 : (paper ? lineWidth * 3.0 : 20.0);
    // On screen a disc of 20 gets digits of 12 pixels; one of 6 would get 3, and is raised to 8 to
    // stay readable.
    m_numberFont.setPixelSize(paper ? 75 : std::max(8, static_cast<int>(numberedSize * 0.6)));
    for (const TPlanStop& stop : list.stops) {
        if (stop.at.x < visible.left || stop.at.x > visible.right || stop.at.y < visible.bottom ||
            stop.at.y > visible.top)
            continue;
        const QPointF at = toTarget(stop.at);
        ColorRef color = 0;
        if (stop.marker == TMarkerKind::kPlain) {
            if (!PlainColor(stop, color))
                continue;
            DrawDisc(painter, at, color, stop.pending ? 20.0 : plainSize, paper);
        } else if (stop.marker == TMarkerKind::kNumbered) {
            const double radius = numberedSize / 2;
            // These stops keep a plain dot without a number, although AddLorry stored the current
            // count in them.
            if (stop.type == STOP_DEPOT || stop.type == STOP_LOAD || stop.type == STOP_UNLOAD) {
                DrawDisc(painter, at, stop.type == STOP_DEPOT ? kBlue : kRed, plainSize, paper);
                continue;
            }
            if (!IsCustomerStop(stop.type) && stop.type != STOP_RETURN)
                continue;
            DrawDisc(painter, at, stop.fill, numberedSize, paper);
            painter.setFont(m_numberFont);
            const QString number = QString::number(stop.number);
            // The cell is twice as wide as the disc, which leaves room for numbers broader than
            // it: radius 10 gives 40 by 40, moved down by 5.
            const QRectF cell(at.x() - radius * 2, at.y() - radius * 2 + radius / 2, radius * 4,
                              radius * 4);
            // Two white copies, one up and left and one down and right, give the black digits a
            // light edge against any fill.
            painter.setPen(Qt::white);
            painter.drawText(cell.translated(-1, -1), Qt::AlignCenter, number);
            painter.drawText(cell.translated(1, 1), Qt::AlignCenter, number);
            painter.setPen(Qt::black);
            painter.drawText(cell, Qt::AlignCenter, number);
        }
    }

    // Labels: black on an opaque light yellow box beside the point.
    if (!list.labels.empty()) {
        m_labelFont.setPixelSize(paper ? 75 : 15);
        // The gap narrows as the zoom grows but stays between 1 and 3: zoom 1 gives 3, zoom 2
        // gives 1.5, zoom 5 gives 1. The floor of 0.001 avoids a division by zero.
        const double offset = std::max(1.0, std::min(3.0, 3.0 / std::max(zoomFactor, 0.001f)));
        for (const TPlanStop& stop : list.stops) {
            if (stop.label < 0 || stop.at.x < visible.left || stop.at.x > visible.right ||
                stop.at.y < visible.bottom || stop.at.y > visible.top)
                continue;
            DrawMapLabel(painter, m_labelFont, toTarget(stop.at) + QPointF(offset, offset),
                         QString::fromStdString(list.labels[stop.label]));
        }
    }
    painter.restore();
}

// Returns one track index for each vehicle in list order. A vehicle without a point at nowMinute
// still gets its negative index, so the result stays aligned with list.vehicles.
std::vector<int>
CPlanPainter::PaintVehicles(QPainter& painter, const CPlanRenderList& list,
                            const std::function<QPointF(const TMapPoint&)>& toTarget, int nowMinute,
                            const QPixmap& icon, double mapScale)
{
    std::vector<int> chosen;
    chosen.reserve(list.vehicles.size());
    const int side = VehicleIconSide(mapScale);
    for (const TPlanVehicle& vehicle : list.vehicles) {
        const int index = TrackPointAt(vehicle.route, nowMinute);
        chosen.push_back(index);
        if (index < 0)
            continue;
        const TTrackPoint& point = vehicle.route[static_cast<std::size_t>(index)];
        // Track points hold longitude in x and latitude in y, the order in which MapPointOf passes
        // them too.
        const QPointF at = toTarget(GeoToMapUnits({point.x, point.y}));
        const QRectF target(at.x() - side / 2.0, at.y() - side / 2.0, side, side);
        if (!icon.isNull()) {
            painter.drawPixmap(target, icon, QRectF(icon.rect()));
        } else {
            // Without a configured icon the vehicle still shows.
            painter.save();
            painter.setPen(QPen(Qt::black, 1));
            painter.setBrush(QColor(0, 0, 160));
            painter.drawRect(target);
            painter.restore();
        }
    }
    return chosen;
}

} // namespace trv::map
