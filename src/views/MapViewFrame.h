#pragma once

#include <QPoint>
#include <Qt>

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
};
