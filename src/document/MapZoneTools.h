#pragma once

#include "KLV/Geodesy.h"
#include "KLV/Utils.h"
#include "model/ConditioningZones.h"

#include <memory>
#include <string>
#include <vector>

// What the map offers the zone and rule dialogs to draw their shapes on it: translucent shapes
// and centred text at points in degrees. Every point drawn widens the box the map may fit to.
class MapShapeCanvas
{
  public:
    virtual ~MapShapeCanvas() = default;
    virtual void DrawCircle(const CCirculo& circle, ColorRef colour) = 0;
    virtual void DrawPolygon(const std::vector<CDoublePoint>& vertices, ColorRef colour) = 0;
    // At most 250 characters, centred on the point; `size` in points.
    virtual void DrawText(const CDoublePoint& at, const std::string& text, int size) = 0;
};

// The conditioning-zones dialog's shape as the map edits it with the mouse.
struct TZoneShapeEditing
{
    bool drawingShape = false;
    int firstPointPlaced = 0;
    bool rubberBand = false;
    // -1 none chosen yet, 0 circle, 1 polygon.
    int shapeKind = -1;
    CDoublePoint currentPoint;
    // A CCirculo or a CPoligono once the first point is placed.
    std::unique_ptr<CFiguraGeometrica> shape;
};

// The conditioning-zones dialog, as the map sees it. The dialog supplies it; tests a fake.
class ZoneShapeDialog
{
  public:
    virtual ~ZoneShapeDialog() = default;
    virtual bool IsShown() const = 0;
    virtual TZoneShapeEditing& Editing() = 0;
    // Draws the zone chosen in the dialog's list.
    virtual void DrawSelectedZone(MapShapeCanvas& canvas) = 0;
    // The shape is complete: the dialog moves to its next step.
    virtual void ShowSetZoneStep() = 0;
};

// The non-combinable rules dialog and its rule editor, as the map sees them.
class RuleShapeDialog
{
  public:
    virtual ~RuleShapeDialog() = default;
    virtual bool IsShown() const = 0;
    virtual void DrawSelectedRule(MapShapeCanvas& canvas) = 0;
    virtual bool RuleEditorShown() const = 0;
    // A button going down or up over the map, at that point in degrees.
    virtual void RuleEditorClick(const CDoublePoint& point) = 0;
};
