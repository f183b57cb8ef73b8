#pragma once

#include "KLV/Geodesy.h"

#include <QPoint>
#include <Qt>

class RuleShapeDialog;
class ZoneShapeDialog;

// What the map view asks of the main window that holds it.
class CMapViewFrame
{
  public:
    virtual ~CMapViewFrame() = default;

    // The info panel's pane exists (the display switches need it).
    virtual bool InfoPaneExists() const = 0;
    // The map's pointer buttons and moves, passed on unchanged for the zone tools.
    virtual void MapMousePressed(Qt::MouseButton button, const QPoint& position) = 0;
    virtual void MapMouseReleased(Qt::MouseButton button, const QPoint& position) = 0;
    virtual void MapMouseMoved(Qt::MouseButtons buttons, const QPoint& position) = 0;

    // ---- The map's context menu and zone tools (none until the windows exist) ----------------
    // The info pane is shown: it may show a service found on the map.
    virtual bool InfoPaneVisible() const { return false; }
    // Selects the pair in the info panel and refills it searching for the order.
    virtual void ShowServiceInInfoPanel(int /*row*/, int /*order*/) {}
    // The locator pane is shown with a location selected in its list.
    virtual bool LocatorHasSelection() const { return false; }
    // The locator's selected location takes the point.
    virtual void AssignPointToLocation(const CDoublePoint& /*point*/) {}
    // Opens a web address with the desktop's program for it.
    virtual void OpenWebAddress(const std::string& /*address*/) {}
    // A route the route dialog drew goes before the plan is drawn over it.
    virtual void ClearRouteOnMap() {}
    virtual ZoneShapeDialog* ZoneDialog() { return nullptr; }
    virtual RuleShapeDialog* RulesDialog() { return nullptr; }
};
